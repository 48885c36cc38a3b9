// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/connection.h"
#include "storage/journal.h"
#include "storage/store.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

// The family's store: one SQLite file, by default "records.sqlite" in the user's data folder.
// Opened at the first call, not by the constructor, so the program can make it before its
// first window and touch the disk only after. One object is one connection, used from the
// thread that first calls it; two objects (or two programs) on one file may write at once.
//
// Faults lose nothing: a file that is not a store of ours (random bytes, cut short, made by a
// newer version) is moved aside under a dated name beside it and a new one is started, and
// takeNotice() says where the old one is; so is a folder where the file should be. Every run
// goes into the journal beside the file (storage/journal.h) before the file is tried, and out
// of it once in the file: a run that cannot be written now (a read-only folder, a full disk, a
// file another program holds) waits there, is written with the next keep() or the next
// opening, by this program or another, and is among the runs read meanwhile. Only when the
// journal cannot be written either does a run wait in memory. A run whose row cannot be read
// (a date-time, ending or source this program never writes) is left out of what is read, and
// takeNotice() says so.
namespace records {

class SqliteStore final : public Store, public PlanStore {
public:
    static constexpr int schemaVersion = 5;

    static QString defaultPath();
    explicit SqliteStore(QString path = defaultPath());
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const QString& path() const { return path_; }
    // Opens now if not open; every other call does this itself.
    Result open();
    // Closes the file; the next call opens it again.
    void close();
    // Runs that keep() could not write yet.
    int pending() { return waiting().count(); }

    QList<Child> children() override;
    Result addChild(const QString& name, int grade, qint64* id = nullptr) override;
    Result renameChild(qint64 id, const QString& name, int grade) override;
    Result removeChild(qint64 id) override;
    int runCount(qint64 child) override;
    Result keep(const Run& run) override;
    QList<Run> runs(qint64 child, int unit, int problems) override;
    QList<Run> allRuns() override;
    std::optional<Run> latest(qint64 child) override;
    QList<Result> takeNotice() override;
    std::optional<Run> run(const QString& id) override;
    Waiting waiting() override;
    PlanStore* plans() override { return this; }
    std::optional<Plan> plan(qint64 child) override;
    Result keepPlan(Plan& plan) override;
    Result endPlan(qint64 child) override;
    TargetEdits targets() override;
    Result keepTargets(const TargetEdits& changes) override;

private:
    enum class Aside { Damaged, Newer, Foreign };
    // Why a failed step may be tried again at once.
    enum class Again { No, Aside, Busy };
    struct Failure;

    Result openOnce();
    bool openForReading();
    // Fails with `fault` (none while a retry is still to come) and says why again.
    Result tryAgain(Again why, Result fault = {});
    Result moveAside(Aside why);
    Result migrate();
    static constexpr int writeTries = 4;
    template <class Body>
    Result write(Body body, int tries = writeTries);
    Result flush();
    // Writes what waits in the journal and in memory.
    Result merge(int tries);
    // The runs waiting that the file does not have.
    std::vector<Run> unwritten();
    QList<Run> select(const QString& where, const QVariantList& values,
                      const std::function<bool(const Run&)>& pendingToo);
    void notice(const Result& fault);

    QString path_;
    // On the thread that made the store, the only one it serves.
    Connection connection_;
    QSqlDatabase db() const;
    Journal journal_;
    std::vector<Run> pending_;  // not even in the journal
    QList<Result> notices_;
    Result unreadable_;      // the last opening failure told through notice()
    Result aside_;           // where the last file moved aside went
    QSet<QString> skipped_;  // runs left out because they could not be read, told once
    Again again_ = Again::No;
};

}  // namespace records
