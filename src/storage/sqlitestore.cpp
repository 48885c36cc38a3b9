// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/sqlitestore.h"

#include "records/codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <functional>

namespace records {

namespace {

// SQLite's primary result codes that change what we do.
enum Code {
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoErr = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADb = 26,
    Perm = 3,
    Constraint = 19
};

// SQLite itself waits up to this long inside a statement for another program's lock; the sleeps
// and retries in write() and open() come on top of it.
constexpr int busyMs = 5000;
constexpr qint64 applicationId = 0x68796b6d;  // marks the file as ours
// The limit of pending_, which keep() fills only with runs the journal would not take; at the
// limit the oldest makes room for the newest.
constexpr std::size_t maxPending = 1000;

// SQLite's extended codes carry the primary code in their low byte, so the mask brings them back
// to the enum above: 517, a busy snapshot, & 0xff gives 5, Busy. An error without a numeric code,
// an empty one included, gives -1 and so matches no case.
int code(const QSqlError& e) {
    bool ok = false;
    const int c = e.nativeErrorCode().toInt(&ok);
    return ok ? (c & 0xff) : -1;
}

// These two codes mean the content itself is bad, so waiting cannot help: openOnce() and write()
// answer them by moving the file aside.
bool damaged(const QSqlError& e) {
    const int c = code(e);
    return c == Corrupt || c == NotADb;
}

// These two pass by themselves when the other connection is done, so they are the codes that
// write() and open() try again for.
bool busy(const QSqlError& e) {
    const int c = code(e);
    return c == Busy || c == Locked;
}

// Turns a driver error into a fault the user can be told about, with the folder as the detail
// where the place is the trouble. Corrupt and NotADb have no case of their own: write() and the
// queries of openOnce() test for damage first and move the file aside instead.
Result failure(const QSqlError& e, const QString& folder) {
    switch (code(e)) {
        case Full:
            return Result::fail(Fault::DiskFull);
        case ReadOnly:
        case Perm:
        case CantOpen:
        case IoErr:
            return Result::fail(Fault::CannotWrite, folder);
        case Busy:
        case Locked:
            return Result::fail(Fault::InUse);
        case Constraint:
            // Only a name can clash: another copy of the program just added the same one.
            return Result::fail(Fault::NameTaken);
        default:
            return Result::fail(Fault::Driver, e.text());
    }
}

// Each step takes the file from version i to i + 1; a later version appends a step.
const char* const step1[] = {
    "CREATE TABLE child ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL,"
    " name_key TEXT NOT NULL UNIQUE,"
    " grade INTEGER NOT NULL CHECK (grade BETWEEN 1 AND 6))",
    "CREATE TABLE run ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " id TEXT NOT NULL UNIQUE,"
    " child INTEGER NOT NULL REFERENCES child(id) ON DELETE CASCADE,"
    " started TEXT NOT NULL,"
    " unit INTEGER NOT NULL,"
    " problems INTEGER NOT NULL,"
    " large INTEGER NOT NULL,"
    " seconds INTEGER NOT NULL,"
    " wrong_count INTEGER NOT NULL,"
    " wrong BLOB NOT NULL,"
    " ending INTEGER NOT NULL,"
    " source INTEGER NOT NULL,"
    " repeat_of TEXT,"
    " sheet BLOB NOT NULL)",
    "CREATE INDEX run_track ON run (child, unit, problems, seq)",
};

// Version 2: the number of a printed sheet done on paper, and one plan per child.
const char* const step2[] = {
    "ALTER TABLE run ADD COLUMN sheet_no TEXT",
    "CREATE TABLE plan ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " child INTEGER NOT NULL UNIQUE REFERENCES child(id) ON DELETE CASCADE,"
    " unit INTEGER NOT NULL,"
    " problems INTEGER NOT NULL,"
    " sheet BLOB NOT NULL,"
    " sheet_run TEXT,"
    " days INTEGER NOT NULL,"
    " target INTEGER NOT NULL,"
    " start TEXT NOT NULL,"
    " after_seq INTEGER NOT NULL)",
};

// Version 3: the family's targets, for a grade and count or a child's own for a count.
const char* const step3[] = {
    "CREATE TABLE grade_target ("
    " grade INTEGER NOT NULL CHECK (grade BETWEEN 1 AND 6),"
    " problems INTEGER NOT NULL CHECK (problems BETWEEN 1 AND 100),"
    " seconds INTEGER NOT NULL CHECK (seconds BETWEEN 1 AND 2999),"
    " PRIMARY KEY (grade, problems))",
    "CREATE TABLE child_target ("
    " child INTEGER NOT NULL REFERENCES child(id) ON DELETE CASCADE,"
    " problems INTEGER NOT NULL CHECK (problems BETWEEN 1 AND 100),"
    " seconds INTEGER NOT NULL CHECK (seconds BETWEEN 1 AND 2999),"
    " PRIMARY KEY (child, problems))",
};

// Version 4: each problem's time of a drill on screen (none for runs kept before).
const char* const step4[] = {
    "ALTER TABLE run ADD COLUMN cell_times BLOB",
};

// Version 5: the number whose set is a plan's sheet, so that its printed sheet carries it.
const char* const step5[] = {
    "ALTER TABLE plan ADD COLUMN sheet_no TEXT",
};

// readRun() takes the columns by their place in this list, from seq at 0 to cell_times at 15, and
// select() takes the id at 1. A new column goes at the end, with its index added in readRun().
const QString runColumns = QStringLiteral(
    "seq, id, child, started, unit, problems, large, seconds, wrong_count, wrong, ending, "
    "source, repeat_of, sheet, sheet_no, cell_times");

// nullopt for a row whose start, ending or source cannot be read.
std::optional<Run> readRun(const QSqlQuery& q) {
    // These three are read before anything else because a run makes no sense without them; the
    // blobs further down have an empty value to fall back on, these have none.
    const std::optional<QDateTime> started = stampFrom(q.value(3).toString());
    const std::optional<Ending> ending = endingFrom(q.value(10).toInt());
    const std::optional<Source> source = sourceFrom(q.value(11).toInt());
    if (!started || !ending || !source) return std::nullopt;
    Run r;
    r.seq = q.value(0).toLongLong();
    r.id = q.value(1).toString();
    r.child = q.value(2).toLongLong();
    r.started = *started;
    r.unit = q.value(4).toInt();
    r.problems = q.value(5).toInt();
    r.large = q.value(6).toInt() != 0;
    r.seconds = q.value(7).toInt();
    r.wrongCount = q.value(8).toInt();
    // A damaged row still shows its time; only what cannot be read is left out.
    r.wrong = decodeFacts(q.value(9).toByteArray()).value_or(std::vector<Fact>{});
    r.ending = *ending;
    r.source = *source;
    // NULL reads back as an empty string, the counterpart of merge(), which writes an empty
    // repeatOf or sheetNo as NULL.
    r.repeatOf = q.value(12).toString();
    r.sheet = decodeSheet(q.value(13).toByteArray()).value_or(Sheet{});
    r.sheetNo = q.value(14).toString();
    r.cellTimes = decodeCellTimes(q.value(15).toByteArray()).value_or(std::vector<int>{});
    // Damaged times leave the run without them, as a damaged sheet leaves it without one.
    if (!cellTimesWithin(r)) r.cellTimes.clear();
    return r;
}

// The gate of keep(). Ending and source go through the same conversions readRun() uses, so a run
// that could not be read back is never written. Zero seconds and zero wrong answers are allowed,
// zero problems are not.
bool plausible(const Run& r) {
    return !r.id.isEmpty() && r.started.isValid() && r.unit >= 1 && r.unit <= 20 &&
           r.problems > 0 && r.problems <= 100 && r.seconds >= 0 && r.wrongCount >= 0 &&
           endingFrom(static_cast<int>(r.ending)) && sourceFrom(static_cast<int>(r.source));
}

}  // namespace

// What the body of a write() returns to have its transaction rolled back; nullopt means commit.
// The error inside may be empty: keepTargets() stops that way when a child is gone, though no
// statement failed.
struct SqliteStore::Failure {
    QSqlError error;
};

QString SqliteStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/records.sqlite");
}

SqliteStore::SqliteStore(QString path)
    : path_(std::move(path)),
      connection_(QStringLiteral("QSQLITE"), QStringLiteral("records")),
      journal_(path_) {}

QSqlDatabase SqliteStore::db() const {
    return connection_.db();
}

SqliteStore::~SqliteStore() {
    close();
}

void SqliteStore::close() {
    QSqlDatabase d = db();
    if (d.isOpen()) d.close();
}

void SqliteStore::notice(const Result& fault) {
    notices_.append(fault);
}

// Hands the notices over and leaves the list empty, so each is told once.
QList<Result> SqliteStore::takeNotice() {
    return std::exchange(notices_, {});
}

// Called at the head of the other operations, so it returns at once when the file is open already.
// Otherwise it repeats openOnce() while again_ says that another attempt can help, then merges
// what waits in the journal and in memory.
Result SqliteStore::open() {
    if (db().isOpen()) return {};
    Result r;
    // A file moved aside is followed by a fresh start; another program making the file at
    // the same moment is waited for.
    for (int attempt = 1; attempt <= 8; ++attempt) {
        // Cleared for each attempt, since openOnce() and what it calls set it only when a retry
        // makes sense; a value left from the attempt before would repeat a hopeless one.
        again_ = Again::No;
        r = openOnce();
        if (r || again_ == Again::No) break;
        close();
        // Two programs that collided must not wait in step and collide again.
        if (again_ == Again::Busy)
            QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(40));
    }
    if (!r) {
        // openOnce() can fail with the connection already open, for example in migrate(). Left
        // open, it would make the next open() return success on a file that was never brought up
        // to date.
        close();
        return r;
    }
    // What waits from an earlier run of the program goes in now; a file still held only
    // delays it to the next keep.
    merge(1);
    // Found damaged while writing and moved aside: the fresh file is opened.
    return db().isOpen() ? Result{} : open();
}

// For the reading methods, which have no Result to return: a failure becomes a notice and the
// caller goes on with what it has without the file.
bool SqliteStore::openForReading() {
    const Result r = open();
    // Said once, not at every call that finds the file still away.
    if (!r && r != unreadable_) notice(r);
    // A success is stored too, so a file that fails, comes back and fails again in the same way is
    // reported a second time.
    unreadable_ = r;
    return r.ok();
}

// Notes for open() and keep() why another attempt is worth making. A real fault is passed on as it
// is; an ok one becomes CannotOpen, so that the caller still gets a failure when the attempts run
// out.
Result SqliteStore::tryAgain(Again why, Result fault) {
    again_ = why;
    return fault ? Result::fail(Fault::CannotOpen, path_) : fault;
}

Result SqliteStore::openOnce() {
    const QFileInfo info(path_);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) return Result::fail(Fault::CannotWrite, folder);
    // A folder where the file should be is as unreadable as a damaged file.
    if (info.isDir()) {
        const Result moved = moveAside(Aside::Damaged);
        return moved ? tryAgain(Again::Aside) : moved;
    }
    // Random bytes are found by their first 16 bytes before SQLite reads any of it.
    if (info.exists() && info.size() > 0) {
        // A SQLite header is 100 bytes long, so a file of 1 to 99 bytes cannot be a database. An
        // empty file is let through, as SQLite takes it for a new one, and a file that cannot be
        // read here is left for the open below to report.
        QFile f(path_);
        if (f.open(QIODevice::ReadOnly) &&
            (info.size() < 100 || f.read(16) != QByteArray("SQLite format 3\0", 16))) {
            f.close();
            const Result moved = moveAside(Aside::Damaged);
            return moved ? tryAgain(Again::Aside) : moved;
        }
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return Result::fail(Fault::NoDriver, QStringLiteral("libqt6sql6-sqlite"));
    QSqlDatabase d = db();
    if (!d.isValid()) return Result::fail(Fault::CannotOpen, path_);  // not on its own thread
    d.setDatabaseName(path_);
    // Connect options count only when set before the connection is opened.
    d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    if (!d.open()) {
        if (busy(d.lastError())) return tryAgain(Again::Busy);
        return failure(d.lastError(), folder);
    }

    QSqlQuery q(db());
    // Gives the first value of the first row, or nullopt when the statement fails or has no row.
    // It shares q with the code around it, so that failed() can be given q.lastError() afterwards.
    const auto scalar = [&q](const char* sql) -> std::optional<QVariant> {
        if (!q.exec(QString::fromLatin1(sql)) || !q.next()) return std::nullopt;
        return q.value(0);
    };
    const auto asideFor = [this, &q](Aside why) {
        q = QSqlQuery();  // the connection closes before its file moves
        const Result moved = moveAside(why);
        return moved ? tryAgain(Again::Aside) : moved;
    };
    // Sorts an error of the checks below: busy is tried again, damage moves the file aside and
    // starts afresh, and the rest goes back to the caller as a fault.
    const auto failed = [&](const QSqlError& e) {
        if (busy(e)) return tryAgain(Again::Busy);
        return damaged(e) ? asideFor(Aside::Damaged) : failure(e, folder);
    };
    // One statement, so one snapshot: another program may be making the file right now.
    if (!q.exec(QStringLiteral("SELECT (SELECT user_version FROM pragma_user_version),"
                               " (SELECT application_id FROM pragma_application_id),"
                               " (SELECT count(*) FROM sqlite_master)")) ||
        !q.next())
        return failed(q.lastError());
    const int version = q.value(0).toInt();
    const qint64 app = q.value(1).toLongLong();
    const int tables = q.value(2).toInt();
    // Ends the read once its three values are copied out; a statement still in progress would
    // stand in the way of the change of journal mode below.
    q.finish();
    // schemaVersion equals the number of steps in migrate(), five here, so a file at version 6 was
    // written by a later program. It is moved aside whole, since no step leads back down.
    if (version > schemaVersion) return asideFor(Aside::Newer);
    // A new file has version 0, mark 0 and no tables, and passes. Another program's mark, or
    // tables without a version, shows a file that is not ours, and the steps must not run on it.
    if ((app != 0 && app != applicationId) || (version == 0 && tables > 0))
        return asideFor(Aside::Foreign);
    if (tables > 0) {
        // A file cut short or damaged inside: checked once per opening, before it is trusted.
        const auto check = scalar("PRAGMA quick_check");
        if (!check) return failed(q.lastError());
        if (check->toString() != QLatin1String("ok")) return asideFor(Aside::Damaged);
    }
    // Readers never wait for a writer. Every commit reaches the disk before keep() returns, so
    // a power cut loses no finished run; it costs well under a millisecond per run.
    if (!scalar("PRAGMA journal_mode = WAL")) return failed(q.lastError());
    q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    return migrate();
}

// Renames the file, or a folder in its place, within its own folder and leaves the path free for a
// new one. An ok Result means the path is free; what happened is then in aside_ and among the
// notices. If the rename fails, the old file stays where it is and the caller gets Damaged.
Result SqliteStore::moveAside(Aside why) {
    close();
    const QFileInfo info(path_);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    // For records.sqlite the name is records-old-, the time stamp and .sqlite; a second file moved
    // within the same second gets -2 after the stamp. The loop ends at the first name not taken,
    // so an earlier file set aside is not overwritten.
    for (int n = 1;; ++n) {
        aside = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                QStringLiteral("-old-") + stamp +
                (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QLatin1Char('.') +
                info.suffix();
        if (!QFileInfo::exists(aside)) break;
    }
    const bool moved = info.isDir() ? QDir().rename(path_, aside) : QFile::rename(path_, aside);
    if (!moved) return Result::fail(Fault::Damaged, path_);
    // The journal beside it belongs to the old file and goes with it.
    QFile::rename(path_ + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    // The shared memory file is only an index of the journal, which SQLite builds again when it
    // needs it.
    QFile::remove(path_ + QStringLiteral("-shm"));
    aside_ = Result::fail(why == Aside::Newer ? Fault::Newer : Fault::MovedAside, aside);
    notice(aside_);
    return {};
}

Result SqliteStore::migrate() {
    using Step = bool (*)(QSqlQuery&);
    static const Step steps[] = {
        [](QSqlQuery& q) {
            for (const char* sql : step1)
                if (!q.exec(QString::fromLatin1(sql))) return false;
            // The guest is part of the first step, so each file has this row from the start;
            // renameChild() and removeChild() count on its fixed id.
            const QString guest = QStringLiteral("ゲスト");
            q.prepare(QStringLiteral(
                "INSERT INTO child (id, name, name_key, grade) VALUES (?, ?, ?, 1)"));
            q.addBindValue(guestId);
            q.addBindValue(guest);
            q.addBindValue(nameKey(guest));
            return q.exec();
        },
        [](QSqlQuery& q) {
            for (const char* sql : step2)
                if (!q.exec(QString::fromLatin1(sql))) return false;
            return true;
        },
        [](QSqlQuery& q) {
            for (const char* sql : step3)
                if (!q.exec(QString::fromLatin1(sql))) return false;
            return true;
        },
        [](QSqlQuery& q) {
            for (const char* sql : step4)
                if (!q.exec(QString::fromLatin1(sql))) return false;
            return true;
        },
        [](QSqlQuery& q) {
            for (const char* sql : step5)
                if (!q.exec(QString::fromLatin1(sql))) return false;
            return true;
        },
    };
    // A step appended without raising schemaVersion, or the reverse, fails to compile instead of
    // running past the array or leaving a step out.
    static_assert(std::size(steps) == schemaVersion);
    return write([](QSqlDatabase& db) -> std::optional<Failure> {
        QSqlQuery q(db);
        // Read again under the write lock: another program may have just made the file.
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return Failure{q.lastError()};
        const int from = q.value(0).toInt();
        if (from >= schemaVersion) return std::nullopt;
        // steps[v] leads from version v to v + 1: a file at version 3 runs steps[3] and steps[4]
        // and ends at 5, a new one starts at steps[0].
        for (int v = from; v < schemaVersion; ++v)
            if (!steps[v](q)) return Failure{q.lastError()};
        if (!q.exec(QStringLiteral("PRAGMA application_id = %1").arg(applicationId)) ||
            !q.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)))
            return Failure{q.lastError()};
        return std::nullopt;
    });
}

// Runs body in one write transaction, waiting for another writer and trying again a few
// times.
template <class Body>
Result SqliteStore::write(Body body, int tries) {
    const QString folder = QFileInfo(path_).absolutePath();
    QSqlDatabase d = db();
    QSqlError last;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(40));
        // BEGIN IMMEDIATE takes the write lock before the body reads anything. What the body reads
        // then stays true until the commit, and another writer is met here, before any work is
        // done, not halfway through.
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            last = q.lastError();
            if (busy(last)) continue;
            break;
        }
        // The body may run once per attempt, so it must set anew whatever it hands out by
        // reference, as keepTargets() does with gone. It must not commit or roll back itself.
        std::optional<Failure> f = body(d);
        if (!f && q.exec(QStringLiteral("COMMIT"))) return {};
        last = f ? f->error : q.lastError();
        // Needed after a failed commit as well as a failed body: a transaction left open would
        // make the next BEGIN on this connection fail.
        q.exec(QStringLiteral("ROLLBACK"));
        if (!busy(last)) break;
    }
    if (damaged(last)) {
        // Found damaged while writing: start afresh, and the caller tries again.
        const Result moved = moveAside(Aside::Damaged);
        return moved ? tryAgain(Again::Aside, aside_) : moved;
    }
    const Result r = failure(last, folder);
    // migrate() runs through here, and this tells the loop in open() that its failure was only
    // another program's lock.
    if (busy(last)) again_ = Again::Busy;
    return r;
}

QList<Child> SqliteStore::children() {
    QList<Child> list;
    if (!openForReading()) return list;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id, name, grade FROM child ORDER BY id"))) return list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt()});
    return list;
}

// The name is checked against a list read before the transaction, which gives the user the exact
// reason. If another program adds the same name in between, the UNIQUE name_key refuses the insert
// and failure() turns that into NameTaken.
Result SqliteStore::addChild(const QString& name, int grade, qint64* id) {
    if (grade < 1 || grade > 6) return Result::fail(Fault::GradeRefused);
    if (Result r = open(); !r) return r;
    const QString problem = nameProblem(name, children());
    if (!problem.isEmpty()) return Result::fail(Fault::NameRefused, problem);
    qint64 made = -1;
    const Result r = write([&](QSqlDatabase& db) -> std::optional<Failure> {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO child (name, name_key, grade) VALUES (?, ?, ?)"));
        q.addBindValue(name.trimmed());
        q.addBindValue(nameKey(name));
        q.addBindValue(grade);
        if (!q.exec()) return Failure{q.lastError()};
        made = q.lastInsertId().toLongLong();
        return std::nullopt;
    });
    // id is written only after the commit, so on a failure the caller's variable keeps its old
    // value.
    if (r && id) *id = made;
    return r;
}

Result SqliteStore::renameChild(qint64 id, const QString& name, int grade) {
    if (grade < 1 || grade > 6) return Result::fail(Fault::GradeRefused);
    if (Result r = open(); !r) return r;
    const QList<Child> all = children();
    const auto it =
        std::find_if(all.begin(), all.end(), [id](const Child& c) { return c.id == id; });
    if (it == all.end()) return Result::fail(Fault::NoSuchName);
    // The guest's grade may change but not its name. The comparison is with the text as given,
    // before trimming, so even a space added at the end is refused.
    if (id == guestId && name != it->name) return Result::fail(Fault::GuestFixed);
    const QString problem = nameProblem(name, all, id);
    if (!problem.isEmpty()) return Result::fail(Fault::NameRefused, problem);
    return write([&](QSqlDatabase& db) -> std::optional<Failure> {
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("UPDATE child SET name = ?, name_key = ?, grade = ? WHERE id = ?"));
        q.addBindValue(name.trimmed());
        q.addBindValue(nameKey(name));
        q.addBindValue(grade);
        q.addBindValue(id);
        if (!q.exec()) return Failure{q.lastError()};
        return std::nullopt;
    });
}

Result SqliteStore::removeChild(qint64 id) {
    if (id == guestId) return Result::fail(Fault::GuestFixed);
    if (Result r = open(); !r) return r;
    return write([id](QSqlDatabase& db) -> std::optional<Failure> {
        QSqlQuery q(db);
        // Runs go before the child they refer to, and both in one transaction, so no failure
        // leaves a child with half her runs. Her plan and targets follow by ON DELETE CASCADE.
        for (const char* sql :
             {"DELETE FROM run WHERE child = ?", "DELETE FROM child WHERE id = ?"}) {
            q.prepare(QString::fromLatin1(sql));
            q.addBindValue(id);
            if (!q.exec()) return Failure{q.lastError()};
        }
        return std::nullopt;
    });
}

int SqliteStore::runCount(qint64 child) {
    // The file is opened first because opening merges what waits, and because unwritten() can drop
    // the runs already in the file only while it is open. In the other order a run could be
    // counted both as held and as a row.
    const bool readable = openForReading();
    const std::vector<Run> notYet = unwritten();
    const auto held = std::count_if(notYet.begin(), notYet.end(),
                                    [child](const Run& r) { return r.child == child; });
    if (!readable) return static_cast<int>(held);
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT count(*) FROM run WHERE child = ?"));
    q.addBindValue(child);
    return static_cast<int>(held) + (q.exec() && q.next() ? q.value(0).toInt() : 0);
}

// Secures the run in the journal, or in memory if that fails, and then tries to bring all that
// waits into the file. A fault other than BadRun therefore does not mean that the run is lost: it
// waits for a later merge.
Result SqliteStore::keep(const Run& run) {
    if (!plausible(run)) return Result::fail(Fault::BadRun);
    // On the disk before the file is tried: a file held longer than the program runs, or a
    // program ended while it waits, loses nothing.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    if (!journal_.add(run)) {
        const bool held = std::any_of(pending_.begin(), pending_.end(),
                                      [&run](const Run& p) { return p.id == run.id; });
        if (!held) {
            // Bounded, so a store that never comes back cannot eat the memory.
            if (pending_.size() >= maxPending) pending_.erase(pending_.begin());
            pending_.push_back(run);
        }
    }
    // open() returns early on an open file without touching again_, so a value from an earlier
    // call would otherwise cause a needless second flush. That second flush comes only after a
    // damaged file was moved aside, and writes to the fresh one.
    again_ = Again::No;
    Result r = flush();
    if (!r && again_ == Again::Aside) r = flush();
    return r;
}

Result SqliteStore::flush() {
    if (Result r = open(); !r) return r;
    const Result r = merge(writeTries);
    if (r || again_ == Again::Aside) return r;
    // The next keep opens the file afresh: a folder made writable again is then seen.
    close();
    return r;
}

// Writes the journal's runs and those in memory in one transaction, all or none. With nothing
// waiting it is ok without touching the file, as when the merge inside open() has already done the
// work of flush().
Result SqliteStore::merge(int tries) {
    const QList<Run> journaled = journal_.runs();
    std::vector<Run> all(journaled.begin(), journaled.end());
    for (const Run& p : pending_)
        if (std::none_of(all.begin(), all.end(), [&p](const Run& r) { return r.id == p.id; }))
            all.push_back(p);
    if (all.empty()) return {};
    const Result r = write(
        [&all](QSqlDatabase& db) -> std::optional<Failure> {
            QSqlQuery q(db);
            // Conflicting ids are skipped, so repeating a merge after a crash between commit and
            // journal removal adds nothing twice. A run whose child is no longer in the table goes
            // under id 0 instead of failing the foreign key, which would hold back the whole
            // batch.
            q.prepare(QStringLiteral(
                "INSERT INTO run (id, child, started, unit, problems, large, seconds, "
                "wrong_count, wrong, ending, source, repeat_of, sheet, sheet_no, cell_times) "
                "VALUES (?, COALESCE((SELECT id FROM child WHERE id = ?), 0), ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (id) DO NOTHING"));
            // The values are bound by position, so their order must follow the column list above.
            // The statement is prepared once and run again for each run.
            for (const Run& r : all) {
                q.addBindValue(r.id);
                q.addBindValue(r.child);
                q.addBindValue(stampText(r.started));
                q.addBindValue(r.unit);
                q.addBindValue(r.problems);
                q.addBindValue(r.large ? 1 : 0);
                q.addBindValue(r.seconds);
                q.addBindValue(r.wrongCount);
                q.addBindValue(encodeFacts(r.wrong));
                q.addBindValue(static_cast<int>(r.ending));
                q.addBindValue(static_cast<int>(r.source));
                q.addBindValue(r.repeatOf.isEmpty() ? QVariant() : QVariant(r.repeatOf));
                q.addBindValue(encodeSheet(r.sheet));
                q.addBindValue(r.sheetNo.isEmpty() ? QVariant() : QVariant(r.sheetNo));
                q.addBindValue(r.cellTimes.empty() ? QVariant(QMetaType::fromType<QByteArray>())
                                                   : QVariant(encodeCellTimes(r.cellTimes)));
                if (!q.exec()) return Failure{q.lastError()};
            }
            return std::nullopt;
        },
        tries);
    if (!r) return r;
    // Once in the file, and only then, out of the journal: each run is in the file once
    // (by its id) whoever wrote it.
    QSet<QString> ids;
    // Only the ids read at the start are removed, so a run added to the journal since then stays
    // there for the next merge.
    for (const Run& j : journaled) ids.insert(j.id);
    journal_.remove(ids);
    pending_.clear();
    return r;
}

// The runs kept but not yet in the file, the journal's first and then those in memory. With the
// file closed the list cannot be compared with it and is returned whole.
std::vector<Run> SqliteStore::unwritten() {
    std::vector<Run> notYet;
    const QList<Run> journaled = journal_.runs();
    notYet.insert(notYet.end(), journaled.begin(), journaled.end());
    notYet.insert(notYet.end(), pending_.begin(), pending_.end());
    if (notYet.empty() || !db().isOpen()) return notYet;
    // A run another program wrote meanwhile, or one the journal could not let go of.
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT 1 FROM run WHERE id = ?"));
    // A lookup that fails counts as not there, so a doubtful run is still shown and not silently
    // left out.
    std::erase_if(notYet, [&q](const Run& r) {
        q.addBindValue(r.id);
        const bool there = q.exec() && q.next();
        q.finish();
        return there;
    });
    return notYet;
}

Waiting SqliteStore::waiting() {
    Waiting w;
    for (const Run& r : unwritten()) {
        const bool inMemory = std::any_of(pending_.begin(), pending_.end(),
                                          [&r](const Run& p) { return p.id == r.id; });
        ++(inMemory ? w.inMemory : w.journaled);
    }
    if (w.journaled > 0) w.journal = journal_.where();
    return w;
}

// The common path of the reading methods: rows that match where, then the waiting runs that
// pendingToo lets through. The two conditions must say the same, one in SQL and one in code. If
// the file cannot be opened, the waiting runs alone are the answer.
QList<Run> SqliteStore::select(const QString& where, const QVariantList& values,
                               const std::function<bool(const Run&)>& pendingToo) {
    QList<Run> list;
    if (openForReading()) {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ") + runColumns + QStringLiteral(" FROM run ") + where);
        for (const QVariant& v : values) q.addBindValue(v);
        int unreadable = 0;
        if (q.exec())
            while (q.next()) {
                if (std::optional<Run> r = readRun(q)) {
                    list.append(std::move(*r));
                } else if (const QString id = q.value(1).toString(); !skipped_.contains(id)) {
                    skipped_.insert(id);
                    ++unreadable;
                }
            }
        // Said once for each such row, not at every read that passes it again.
        if (unreadable > 0) notice(Result::fail(Fault::Unreadable, QString::number(unreadable)));
    }
    // Runs not written yet are shown too, after the written ones, as the newest.
    for (const Run& p : unwritten()) {
        if (!pendingToo(p)) continue;
        // The list grows as the loop runs, so this also keeps a run single when the journal and
        // the memory both hold it.
        const bool shown =
            std::any_of(list.begin(), list.end(), [&p](const Run& r) { return r.id == p.id; });
        if (!shown) list.append(p);
    }
    return list;
}

QList<Run> SqliteStore::runs(qint64 child, int unit, int problems) {
    return select(QStringLiteral("WHERE child = ? AND unit = ? AND problems = ? ORDER BY seq"),
                  {child, unit, problems}, [&](const Run& r) {
                      return r.child == child && r.unit == unit && r.problems == problems;
                  });
}

QList<Run> SqliteStore::allRuns() {
    return select(QStringLiteral("ORDER BY seq"), {}, [](const Run&) { return true; });
}

std::optional<Run> SqliteStore::latest(qint64 child) {
    // The query gives at most the newest written run, and select() puts waiting ones after it.
    // With run 7 in the file, A in the journal and B in memory the list is 7, A, B, and back()
    // gives B.
    const QList<Run> some = select(QStringLiteral("WHERE child = ? ORDER BY seq DESC LIMIT 1"),
                                   {child}, [child](const Run& r) { return r.child == child; });
    if (some.isEmpty()) return std::nullopt;
    return some.back();
}

std::optional<Run> SqliteStore::run(const QString& id) {
    const QList<Run> one =
        select(QStringLiteral("WHERE id = ?"), {id}, [&id](const Run& r) { return r.id == id; });
    if (one.isEmpty()) return std::nullopt;
    return one.front();
}

// nullopt stands both for a child without a plan and for a file that cannot be read; in the second
// case openForReading() has left a notice.
std::optional<Plan> SqliteStore::plan(qint64 child) {
    if (!openForReading()) return std::nullopt;
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("SELECT id, child, unit, problems, sheet, sheet_run, days, target, "
                       "start, after_seq, sheet_no FROM plan WHERE child = ?"));
    q.addBindValue(child);
    if (!q.exec() || !q.next()) return std::nullopt;
    Plan p;
    p.id = q.value(0).toLongLong();
    p.child = q.value(1).toLongLong();
    p.unit = q.value(2).toInt();
    p.problems = q.value(3).toInt();
    // A sheet that cannot be read leaves an empty one, which the window offers to replace.
    p.sheet = decodeSheet(q.value(4).toByteArray()).value_or(Sheet{});
    p.sheetRun = q.value(5).toString();
    p.days = q.value(6).toInt();
    p.targetSeconds = q.value(7).toInt();
    p.start = QDate::fromString(q.value(8).toString(), Qt::ISODate);
    p.afterSeq = q.value(9).toLongLong();
    p.sheetNo = q.value(10).toString();
    return p;
}

// Replaces the child's plan, if there is one. The checks come before the file is opened, so a
// refused plan changes nothing on disk.
Result SqliteStore::keepPlan(Plan& plan) {
    if (const QString why = planProblem(plan.unit, plan.problems, plan.days, plan.targetSeconds);
        !why.isEmpty())
        return Result::fail(Fault::PlanRefused, why);
    if (!valid(plan.sheet) || plan.sheet.unit != plan.unit) return Result::fail(Fault::NoPlanSheet);
    if (Result r = open(); !r) return r;
    qint64 made = -1, after = 0;
    const Result r = write([&](QSqlDatabase& db) -> std::optional<Failure> {
        QSqlQuery q(db);
        // The highest run number so far, 0 when there are none, marks where the plan begins. It is
        // read under the same write lock as the insert, so no run can slip in between: with 42 as
        // the highest, any run written later gets 43 or more, as AUTOINCREMENT does not reuse
        // numbers.
        if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM run")) || !q.next())
            return Failure{q.lastError()};
        after = q.value(0).toLongLong();
        // child is UNIQUE in plan, so the old plan has to go before the new one comes. A failed
        // insert rolls this back too, and the old plan stays.
        q.prepare(QStringLiteral("DELETE FROM plan WHERE child = ?"));
        q.addBindValue(plan.child);
        if (!q.exec()) return Failure{q.lastError()};
        q.prepare(QStringLiteral(
            "INSERT INTO plan (child, unit, problems, sheet, sheet_run, days, target, start, "
            "after_seq, sheet_no) VALUES ((SELECT id FROM child WHERE id = ?), ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)"));
        q.addBindValue(plan.child);
        q.addBindValue(plan.unit);
        q.addBindValue(plan.problems);
        q.addBindValue(encodeSheet(plan.sheet));
        q.addBindValue(plan.sheetRun.isEmpty() ? QVariant() : QVariant(plan.sheetRun));
        q.addBindValue(plan.days);
        q.addBindValue(plan.targetSeconds);
        q.addBindValue(plan.start.toString(Qt::ISODate));
        q.addBindValue(after);
        q.addBindValue(plan.sheetNo.isEmpty() ? QVariant() : QVariant(plan.sheetNo));
        if (!q.exec()) return Failure{q.lastError()};
        made = q.lastInsertId().toLongLong();
        return std::nullopt;
    });
    // The caller's plan gets its new id and starting point only once they are committed.
    if (r) {
        plan.id = made;
        plan.afterSeq = after;
    }
    return r;
}

Result SqliteStore::endPlan(qint64 child) {
    if (Result r = open(); !r) return r;
    return write([child](QSqlDatabase& db) -> std::optional<Failure> {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM plan WHERE child = ?"));
        q.addBindValue(child);
        if (!q.exec()) return Failure{q.lastError()};
        return std::nullopt;
    });
}

TargetEdits SqliteStore::targets() {
    TargetEdits t;
    if (!openForReading()) return t;
    QSqlQuery q(db());
    // Rows are checked as they are written; one out of range all the same is left out.
    if (q.exec(QStringLiteral("SELECT grade, problems, seconds FROM grade_target")))
        while (q.next())
            if (targetProblem(q.value(2).toInt()).isEmpty())
                t.grade[{q.value(0).toInt(), q.value(1).toInt()}] = q.value(2).toInt();
    if (q.exec(QStringLiteral("SELECT child, problems, seconds FROM child_target")))
        while (q.next())
            if (targetProblem(q.value(2).toInt()).isEmpty())
                t.child[{q.value(0).toLongLong(), q.value(1).toInt()}] = q.value(2).toInt();
    return t;
}

// Applies a set of edits as a whole: all are checked before the file is opened and written in one
// transaction, so one bad entry leaves every target as it was. Seconds of 0 stand for removing a
// target.
Result SqliteStore::keepTargets(const TargetEdits& changes) {
    const auto refused = [](int count, int seconds) {
        if (count < 1 || count > 100)
            return QStringLiteral("もんだいの かずは 1から 100 までです。");
        // 0 is let through before targetProblem() sees it, because here it is the request to
        // delete and not a time.
        return seconds == 0 ? QString() : targetProblem(seconds);
    };
    for (const auto& [key, seconds] : changes.grade) {
        if (key.first < 1 || key.first > 6) return Result::fail(Fault::GradeRefused);
        if (const QString why = refused(key.second, seconds); !why.isEmpty())
            return Result::fail(Fault::SettingsWrong, why);
    }
    for (const auto& [key, seconds] : changes.child)
        if (const QString why = refused(key.second, seconds); !why.isEmpty())
            return Result::fail(Fault::SettingsWrong, why);
    if (Result r = open(); !r) return r;
    bool gone = false;
    const Result r = write([&](QSqlDatabase& db) -> std::optional<Failure> {
        QSqlQuery q(db);
        // Reset inside the body because write() may run it again after a busy attempt, and the
        // child may be found the next time.
        gone = false;
        for (const auto& [key, seconds] : changes.grade) {
            q.prepare(
                seconds == 0
                    ? QStringLiteral("DELETE FROM grade_target WHERE grade = ? AND problems = ?")
                    : QStringLiteral("INSERT OR REPLACE INTO grade_target (grade, "
                                     "problems, seconds) VALUES (?, ?, ?)"));
            q.addBindValue(key.first);
            q.addBindValue(key.second);
            if (seconds != 0) q.addBindValue(seconds);
            if (!q.exec()) return Failure{q.lastError()};
        }
        for (const auto& [key, seconds] : changes.child) {
            if (seconds == 0) {
                q.prepare(
                    QStringLiteral("DELETE FROM child_target WHERE child = ? AND problems = ?"));
                q.addBindValue(key.first);
                q.addBindValue(key.second);
                if (!q.exec()) return Failure{q.lastError()};
                continue;
            }
            // A child removed meanwhile: nothing to keep the target under.
            q.prepare(
                QStringLiteral("INSERT OR REPLACE INTO child_target (child, problems, "
                               "seconds) SELECT id, ?, ? FROM child WHERE id = ?"));
            q.addBindValue(key.second);
            q.addBindValue(seconds);
            q.addBindValue(key.first);
            if (!q.exec()) return Failure{q.lastError()};
            // The insert selects its row from child, so an id that is gone inserts nothing and
            // raises no error. Returning a Failure rolls back the edits already made, and its
            // empty error is not busy, so write() does not try again.
            if (q.numRowsAffected() == 0) {
                gone = true;
                return Failure{q.lastError()};
            }
        }
        return std::nullopt;
    });
    // gone takes precedence, since r would then only hold the general driver fault made from an
    // empty error.
    return gone ? Result::fail(Fault::NoSuchName) : r;
}

}  // namespace records
