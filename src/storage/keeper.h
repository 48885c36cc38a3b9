// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"
#include "storage/store.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace records {

// Keeps the runs and names through a store that lives on a thread of its own, so that a slow
// disk or a locked file never holds up a drill. Runs are handed over and kept in the
// background; names, asked for at the main menu, are changed and read back while the caller
// waits. The child chosen at the menu is remembered for the next start.
class Keeper : public QObject {
    Q_OBJECT
public:
    // Makes the store; runs on the keeper's thread. A failure is told in outcome; a null store
    // is made again at the next use. What the store notices later it says through takeNotice.
    using Opener = std::function<std::unique_ptr<Store>(Result& outcome)>;

    explicit Keeper(Opener opener, QObject* parent = nullptr);
    // Keeps everything already handed over before it stops.
    ~Keeper() override;

    // Starts the thread and opens the store there; nothing happens before the first call.
    void open();
    // Waits until everything handed over so far is done and its results delivered.
    void flush();

    // The names as last read from the store, in the order added, the guest first.
    QList<Child> children() const { return children_; }
    // Who is practising: a Child::id, or 0 for the guest.
    qint64 child() const { return child_; }
    void setChild(qint64 id);
    // The chosen child's name, or "ゲスト".
    QString childName() const;

    Result addChild(const QString& name, int grade, qint64* id = nullptr);
    Result renameChild(qint64 id, const QString& name, int grade);
    // Takes every run of the child with it; the guest practises next if it was the chosen one.
    Result removeChild(qint64 id);
    int runCount(qint64 id);

    // Hands a finished or left drill over to be kept; run.id must be set.
    void keep(const Run& run);
    // The child's plan and where it stands on the day; none when the child has none.
    struct PlanToday {
        Plan plan;
        PlanProgress progress;
    };
    std::optional<PlanToday> planOf(qint64 id, QDate today);

    static QString guestName();

signals:
    void childrenChanged();
    // The chosen child changed (picked, removed, or restored from the last start).
    void childChanged(qint64 id);
    // Something a person must be told: a record that could not be kept, a file moved aside.
    void problem(const QString& message);
    // A run was kept (ok) or could not be (!ok).
    void kept(const QString& runId, bool ok);
    // A kept run is faster than every earlier passed run of its child, unit and problem
    // count; beaten is the fastest of those.
    void personalBest(const QString& runId, int seconds, int beaten);

private:
    struct Side;  // what only the keeper's thread touches
    template <class T, class F>
    T call(T failed, F&& f);
    void post(std::function<void()> f);
    void refreshed(const QList<Child>& list);
    void choose(qint64 id);

    Opener opener_;
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;  // lives on thread_; what posted work runs against
    std::unique_ptr<Side> side_;
    QList<Child> children_;
    qint64 child_ = 0;
    bool restored_ = false;
};

}  // namespace records
