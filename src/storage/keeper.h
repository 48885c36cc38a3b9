// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"
#include "records/targets.h"
#include "shell/worker.h"
#include "storage/store.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace records {

// Keeps the runs and names through a store that lives on a thread of its own, so that a slow
// disk, a locked file or a server that hangs never holds up a window: every question is
// answered later, on the asker's thread, and only while the asker still exists. The store is
// made, used and dropped on that thread alone. The child chosen at the menu is remembered for
// the next start.
class Keeper : public QObject {
    Q_OBJECT
public:
    // Makes the store; runs on the keeper's thread. A failure is told in outcome; a null store
    // is made again at the next use. What the store notices later it says through takeNotice.
    using Opener = std::function<std::unique_ptr<Store>(Result& outcome)>;

    explicit Keeper(Opener opener, QObject* parent = nullptr);
    // Keeps everything already handed over before it stops, waiting for it a few seconds at
    // the most: what a store that hangs has not taken by then is not waited for.
    ~Keeper() override;

    // Starts the thread and opens the store there; nothing happens before the first call.
    void open();
    // Waits until everything handed over so far is done and its results delivered. For tests
    // and benchmarks: a window never waits.
    void flush();

    // Every question asked so far that waits for a server is given up: the one under way
    // ends at once (answered with Fault::Cancelled), those behind it are not sent.
    void cancel();
    // At the end: every wait on a server ends now and none begins; runs still go to the disk.
    void endNetwork();

    // The names as last read from the store, in the order added, the guest first.
    QList<Child> children() const { return children_; }
    // The school's targets, its settings file read once off the window's thread at open;
    // none until then (schoolTargetsRead says when).
    const SchoolTargets& schoolTargets() const { return school_; }
    // Who is practising: a Child::id, or 0 for the guest.
    qint64 child() const { return child_; }
    void setChild(qint64 id);
    // The chosen child's name, or "ゲスト".
    QString childName() const;

    // Asks work(store) on the store's thread, then answer(result) on context's thread; failed
    // stands for the result when no store can be opened. Nothing is answered once context is
    // gone.
    template <class T>
    void ask(const QObject* context, std::function<T(Store&)> work, T failed,
             std::function<void(T)> answer);

    // The names are read back after each change, before done is called.
    void addChild(const QString& name, int grade, const QObject* context,
                  std::function<void(Result, qint64 id)> done);
    void renameChild(qint64 id, const QString& name, int grade, const QObject* context,
                     std::function<void(Result)> done);
    // Takes every run of the child with it; the guest practises next if it was the chosen one.
    void removeChild(qint64 id, const QObject* context, std::function<void(Result)> done);
    void runCount(qint64 id, const QObject* context, std::function<void(int)> done);

    // Hands a finished or left drill over to be kept; run.id must be set. A run that cannot be
    // kept now (a file another program holds, a full disk) waits where the store keeps such
    // runs and is tried again every retryAfter while the program runs.
    void keep(const Run& run);
    static constexpr std::chrono::seconds retryAfter{15};
    // At the end: what was handed over and is not in the store yet, asked of the store for at
    // most `bound`. A store that does not answer in time leaves what the keeper knows: the
    // runs handed over that were not kept, waiting nobody can say where.
    Waiting waitingAtEnd(std::chrono::milliseconds bound);
    // The child's plan and where it stands on the day; none when the child has none.
    struct PlanToday {
        Plan plan;
        PlanProgress progress;
    };
    void planOf(qint64 id, QDate today, const QObject* context,
                std::function<void(std::optional<PlanToday>)> done);

    static QString guestName();

signals:
    void childrenChanged();
    void schoolTargetsRead();
    // The chosen child changed (picked, removed, or restored from the last start).
    void childChanged(qint64 id);
    // Something a person must be told: a file moved aside, a store that cannot be opened.
    void problem(const records::Result& fault);
    // A run could not be kept, and nothing told through problem says why; journal is the
    // file it waits in, or empty when it waits only in memory.
    void notKept(const records::Result& why, const QString& journal);
    // A run was kept (ok) or could not be (!ok).
    void kept(const QString& runId, bool ok);
    // A kept run is faster than every earlier passed run of its child, unit and problem
    // count; beaten is the fastest of those.
    void personalBest(const QString& runId, int seconds, int beaten);

private:
    // What only the keeper's thread touches. Its jobs hold it rather than the keeper, so that a
    // thread let go at the end never reaches into a keeper that is gone.
    struct Side;
    // Runs work with the store, or without one when it cannot be opened; what the store has to
    // say besides comes back in faults.
    static void withStore(Side& side, const std::function<void(Store*)>& work,
                          QList<Result>& faults);
    // A change to the names, answered with the names as they stand after it.
    void changeNames(const QObject* context, std::function<Result(Store&, qint64& id)> change,
                     std::function<void(Result, qint64 id)> done);
    void refreshed(const QList<Child>& list);
    void keepLater(const Run& run);
    void choose(qint64 id);

    std::shared_ptr<Side> side_;
    Worker worker_{QStringLiteral("records"), QThread::LowPriority};
    bool opened_ = false;
    QList<Child> children_;
    SchoolTargets school_;
    qint64 child_ = 0;
    bool restored_ = false;
    QSet<QString> unkept_;  // runs handed over and not kept yet
};

template <class T>
void Keeper::ask(const QObject* context, std::function<T(Store&)> work, T failed,
                 std::function<void(T)> answer) {
    open();
    // What the store had to say is told even when the asker has gone meanwhile.
    QPointer<const QObject> asker(context);
    worker_.ask(
        this,
        [side = side_, work = std::move(work), failed = std::move(failed)]() mutable {
            std::pair<T, QList<Result>> got{std::move(failed), {}};
            withStore(
                *side,
                [&](Store* s) {
                    if (s) got.first = work(*s);
                },
                got.second);
            return got;
        },
        [this, asker, answer = std::move(answer)](std::pair<T, QList<Result>> got) {
            // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
            for (const Result& r : got.second) emit problem(r);
            if (asker) answer(std::move(got.first));
        });
}

}  // namespace records
