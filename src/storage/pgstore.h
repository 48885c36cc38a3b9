// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/schoolconfig.h"
#include "storage/connection.h"
#include "storage/interrupt.h"
#include "storage/store.h"
#include "storage/teacherqueries.h"

#include <QDate>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <chrono>
#include <memory>

// A school's PostgreSQL server behind the program's store interface, through Qt's QPSQL
// driver. One object is one connection, used on the thread that made it. Every statement is
// prepared; a lost connection is closed and opened again on the next call.
namespace records {

// What the program knows how to read and write on the server.
inline constexpr int kSchoolSchemaVersion = 7;

class PgStore : public Store, public TeacherQueries {
public:
    // The connection name must be unique in the process.
    // purpose names its connection, which belongs to the thread that makes the store.
    // interrupt: what gives up its waits from other threads; none given, the one of the store
    // being made on this thread (Interrupt::ambient()), else its own.
    PgStore(SchoolConfig config, const QString& purpose,
            std::shared_ptr<Interrupt> interrupt = nullptr);
    ~PgStore() override;
    PgStore(const PgStore&) = delete;
    PgStore& operator=(const PgStore&) = delete;

    // Connects, checks the schema version and finds the class. Safe to call again.
    Result open() override;
    bool isOpen() const override { return classId_ != 0; }
    void close();
    // Closes a connection that is done with for now: the next call opens a new one at once.
    void release();
    // Whether a call on a closed connection opens it again (a window turns this off and
    // connects only when asked, so that a server that is away never holds it up).
    void setReconnect(bool on) { reconnect_ = on; }
    const SchoolConfig& config() const { return config_; }
    // The class found at open(), 0 while closed, and the connection, on its own thread: for
    // what listens to the class's channel on a store of its own.
    int classId() const { return classId_; }
    QSqlDatabase database() const { return connection_.db(); }
    std::shared_ptr<Interrupt> interrupt() const override { return interrupt_; }

    QList<Child> children() override;
    Result addChild(const QString& name, int grade, qint64* id = nullptr) override;
    Result renameChild(qint64 id, const QString& name, int grade) override;
    Result removeChild(qint64 id) override;
    int runCount(qint64 child) override;
    // DataRefused when the run itself is refused (it will never be kept), its detail the part
    // refused (see Fault::DataRefused); any other fault may pass, and the run is sent again
    // later. A run of the same id is kept once in its class; another class's ids are not
    // this class's, so sending one tells nothing of them.
    Result keep(const Run& run) override;
    PlanStore* plans() override { return nullptr; }  // plans stay with a family's file
    QList<Run> runs(qint64 child, int unit, int problems) override;
    QList<Run> allRuns() override;
    std::optional<Run> latest(qint64 child) override;
    std::optional<Run> run(const QString& id) override;
    // The same, with why the server could not answer: an empty answer is then not the truth.
    Answer<QList<Run>> unitRuns(qint64 child, int unit, int problems);
    Answer<std::optional<Run>> latestRun(qint64 child);
    Answer<std::optional<Run>> runById(const QString& id);
    // How many runs (or names) were left out of what was read because they could not be read
    // (a row the administrator wrote around the server's checks, with a value this program
    // never writes), each told once.
    QList<Result> takeNotice() override;

    // The teacher's questions, all on the configured class.
    Answer<QList<Child>> names() override;
    Answer<QList<NamedRun>> day(QDate date) override;
    Answer<QList<NamedRun>> between(QDate from, QDate to) override;
    Answer<QList<NamedRun>> timedBetween(QDate from, QDate to) override;
    Answer<QList<Run>> childRuns(qint64 child) override;
    Answer<QList<Run>> childRuns(qint64 child, QDate from, QDate to) override;
    Answer<QList<FactCount>> mostMissed(QDate from, QDate to, int limit) override;
    // The same counted from each run's row, as a server whose checks do not all hold is asked.
    Answer<QList<FactCount>> mostMissedByRows(QDate from, QDate to, int limit);
    Answer<CsvFile> csv(QDate from, QDate to) override;
    // The same through between(): the rows one by one, each read as a run.
    Answer<CsvFile> csvByRows(QDate from, QDate to);
    Answer<std::optional<ClassPlan>> classPlan() override;
    Result keepClassPlan(const ClassPlan& plan) override;
    Result endClassPlan() override;

private:
    // Open, or why not.
    Result ensureOpen();
    Result check(const QSqlDatabase& db);
    // The class's runs of from..to as the columns give them.
    Answer<QList<NamedRun>> period(QDate from, QDate to, const char* columns);
    // What the statement's failure means; a lost connection is closed.
    Result failed(const PgStatement& q);
    // The same for the class's plan, whose table a server before its upgrade lacks.
    Result planFailed(const PgStatement& q);
    // A query on this store's connection, read forward only.
    PgStatement query() const;
    // The statement prepared and run, unless the store is asked to stop.
    bool prepare(PgStatement& q, const QString& sql);
    bool perform(PgStatement& q);
    Result execute(PgStatement& q);
    // rows gets how many rows the server gave, those left out included.
    Answer<QList<Run>> fetchRuns(PgStatement& q, int* rows = nullptr);
    // The run of the row, or nullopt and the row counted for takeNotice().
    std::optional<Run> read(const PgStatement& q);
    // Counts a row left out for takeNotice(), once however often it is read.
    void skip(const QString& row);

    SchoolConfig config_;
    Connection connection_;
    int classId_ = 0;
    // Why the connection is closed (the last opening, or the connection lost since), told
    // again while it is not tried anew.
    Result closedWhy_;
    QSet<QString> skipped_;
    int untold_ = 0;
    bool reconnect_ = true;
    std::shared_ptr<Interrupt> interrupt_;
    std::shared_ptr<Interrupt::Line> line_;
    bool stoppedNow_ = false;
    bool unprepared_ =
        false;  // the last prepare failed  // the last statement was refused or cut short by a stop
    std::chrono::steady_clock::time_point lastTry_{};
};

}  // namespace records
