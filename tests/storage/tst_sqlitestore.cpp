// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/codec.h"
#include "storage/sqlitestore.h"
#include "support/runs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace records;

namespace records {
// How QCOMPARE shows a fault that differs.
char* toString(const Result& r) {
    // Qt Test frees the returned array itself after printing, so it has to come from
    // QTest::toString. The function sits in namespace records because argument-dependent lookup
    // finds it there for a Result.
    return QTest::toString(QStringLiteral("fault %1 %2").arg(int(r.fault)).arg(r.detail));
}
}  // namespace records

// Run and Fault travel through QTest::addColumn and QFETCH as QVariant payloads, which needs them
// known to the meta-type system. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(records::Run)
Q_DECLARE_METATYPE(records::Fault)

namespace {

// A local time with whole seconds. Tests derive their other starts from it with addSecs and
// addDays, so the order and spacing of runs can be read from the offsets.
const QDateTime monday(QDate(2026, 4, 6), QTime(16, 30, 5));

// A second, plain connection to look at the file as it is, beside the store.
class Peek {
public:
    // Each object takes a connection name of its own from the counter, because addDatabase
    // replaces a connection that already has the name. SQLite creates a missing file on first
    // write, which the hand-made database tests rely on. An open that fails shows later, as a
    // false exec or an invalid value.
    explicit Peek(const QString& path) : name_(QStringLiteral("peek-%1").arg(++made_)) {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
    }
    // The handle used for closing is a temporary and is gone before removeDatabase runs; Qt warns
    // about a connection that is still in use if a copy is alive then.
    ~Peek() {
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Gives the first column of the first row. A query that fails or has no row gives an invalid
    // QVariant, and toInt turns that into 0, so a comparison against 0 alone would not tell the
    // two apart.
    QVariant value(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(name_));
        if (!q.exec(sql) || !q.next()) return {};
        return q.value(0);
    }
    // Takes one statement per call, since the SQLite driver does not run several at once.
    bool exec(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(name_));
        return q.exec(sql);
    }

private:
    QString name_;
    static inline int made_ = 0;
};

// A path that cannot be opened as a file, such as a folder, gives the hash of no bytes. For a
// folder the comparison therefore says nothing about its contents, which need a check of their
// own.
QByteArray hashOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Whether this machine lets us mount in a mount namespace of our own.
bool canMount() {
    QProcess p;
    // The exit code of mount is saved in r before the clean-up commands, so the shell reports
    // whether mounting worked and not whether rmdir did.
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
             QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("d=$(mktemp -d) && mount -t tmpfs -o size=64k "
                            "tmpfs \"$d\"; r=$?; umount \"$d\"; "
                            "rmdir \"$d\"; exit $r")});
    // Also false when unshare is not installed, when it is refused, or when the trial takes over
    // ten seconds; the callers then skip their test.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Runs the writer in a mount namespace of its own after `setup` (sh), so a mount it makes is
// gone when it ends and never touches the machine's.
QStringList writerInNamespace(const QString& setup, const QStringList& steps) {
    QStringList quoted;
    // Single quotes keep a step with blanks in it, such as a whole mount command, one argument of
    // the writer. A step must therefore hold no single quote itself.
    for (const QString& s : steps) quoted.append(QLatin1Char('\'') + s + QLatin1Char('\''));
    QProcess p;
    // The && keeps the writer from running at all if the setup fails, so it never works on a
    // folder that was not mounted. With exec the writer takes the shell's place, and the process
    // waited for is the writer itself.
    p.start(QStringLiteral("unshare"),
            {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
             QStringLiteral("sh"), QStringLiteral("-c"),
             setup + QStringLiteral(" && exec ") + QStringLiteral(RECORDS_WRITER) +
                 QLatin1Char(' ') + quoted.join(QLatin1Char(' '))});
    p.waitForFinished(60000);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Passed on as a warning so that a failed mount or command can be read in the test log beside
    // the check it made fail.
    if (!err.isEmpty()) qWarning().noquote() << err;
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads the number after the first "count " line, six characters in: "count 46" gives 46. Without
// such a line, for instance when the writer never ran, the result is -1, which no expected count
// matches.
int countOf(const QStringList& lines) {
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("count "))) return l.mid(6).toInt();
    return -1;
}

}  // namespace

// Qt Test calls init before and cleanup after every test function, and again for each row of a
// _data function, so no case sees another's file. Slots ending in _data supply the rows that the
// slot of the same name fetches.
class SqliteStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyEndingLeavesItsRow_data();
    void everyEndingLeavesItsRow();
    void keepingTheSameRunTwiceChangesNothing();
    void orderIsTheStoresEvenWhenTheClockGoesBack();
    void aMissingFileIsMade();
    void aFileOfTheFirstVersionOpens();
    void aDamagedFileIsMovedAside_data();
    void aDamagedFileIsMovedAside();
    void aFolderThatCannotBeWrittenKeepsTheRunForLater_data();
    void aFolderThatCannotBeWrittenKeepsTheRunForLater();
    void aFolderMadeReadOnlyWhileOpen();
    void aRunThatCannotBeWrittenWaitsOnTheDiskForTheNextOpening_data();
    void aRunThatCannotBeWrittenWaitsOnTheDiskForTheNextOpening();
    void aJournalLeftBehindIsMergedOnce();
    void aFullDisk();
    void twoConnectionsWriteAtOnce();
    void twoProgramsWriteAtOnce();
    void aConnectionServesOnlyItsOwnThread();
    void aDamagedRowStillShowsItsTime();
    void aRowThatCannotBeReadIsLeftOutAndTold_data();
    void aRowThatCannotBeReadIsLeftOutAndTold();
    void names();
    void removingANameRemovesItsRuns();
    void aPlanIsKeptAndCountsOnlyLaterRuns();
    void aPlanOfTheFourthVersionOpens();
    void targetsAreKeptReplacedAndRefused();
    void aPaperRunKeepsItsSheetNumber();

private:
    // Held by pointer so that each case can have a fresh folder; destroying the object deletes the
    // folder and what is in it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void SqliteStoreTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Only the path is set here. No file exists until a store or a Peek makes one, so each test
    // decides what the store finds.
    path_ = dir_->filePath(QStringLiteral("records.sqlite"));
    // Runs that wait where the file's folder cannot be written go here, not to the home's.
    qputenv("XDG_STATE_HOME", dir_->filePath(QStringLiteral("state")).toUtf8());
}

void SqliteStoreTest::cleanup() {
    // A folder left immutable by a failed case could not be removed.
    QProcess::execute(QStringLiteral("chattr"),
                      {QStringLiteral("-R"), QStringLiteral("-i"), dir_->path()});
    dir_.reset();
}

void SqliteStoreTest::everyEndingLeavesItsRow_data() {
    QTest::addColumn<Run>("run");
    // The leading arguments are child, unit, number of problems, ending, seconds and start, as the
    // checks on the stored rows show.
    Run passed = makeRun(0, 1, 100, Ending::Passed, 95, monday);
    Run mistakes = makeRun(0, 14, 50, Ending::Mistakes, 61, monday.addSecs(600), 2);
    mistakes.large = true;
    Run timedOut = makeRun(0, 20, 30, Ending::TimedOut, 3000, monday.addSecs(1200), 3);
    // The list of wrong facts and its count are separate fields and are stored separately, so a
    // run changed by hand needs both set.
    timedOut.wrong = {{55, 9, 2}};
    timedOut.wrongCount = 1;
    Run abandoned = makeRun(0, 15, 100, Ending::Abandoned, 12, monday.addSecs(1800), 4);
    Run repeat = makeRun(0, 5, 100, Ending::Passed, 40, monday.addDays(1), 5);
    repeat.source = Source::Repeat;
    // Every row runs on a fresh file, so the run named here is not in it. The reference must come
    // back all the same.
    repeat.repeatOf = passed.id;
    // Started in another zone than the machine's: the local date and time stay as they were.
    Run abroad = makeRun(
        0, 12, 100, Ending::Passed, 70,
        QDateTime(QDate(2026, 4, 7), QTime(23, 59, 59, 250), Qt::OffsetFromUTC, 9 * 3600), 6);
    QTest::newRow("passed") << passed;
    QTest::newRow("finished with wrong answers") << mistakes;
    QTest::newRow("timed out") << timedOut;
    QTest::newRow("left part-way") << abandoned;
    QTest::newRow("a repeat") << repeat;
    QTest::newRow("another zone") << abroad;
    // A drill on screen that timed each problem, the slowest a whole minute.
    Run timed = makeRun(0, 2, 100, Ending::Passed, 95, monday.addDays(2), 7);
    // Times are in tenths of a second, so 600 is the whole minute. The sum is 99 * 3 + 600 = 897,
    // or 89.7 seconds, which fits within the run's 95; times that do not fit the run are dropped
    // on reading.
    for (int k = 0; k < 100; ++k) timed.cellTimes.push_back(k == 50 ? 600 : 3);
    QTest::newRow("each problem timed") << timed;
    Run givenUp = makeRun(0, 16, 30, Ending::Abandoned, 20, monday.addDays(3), 8);
    // Two times for thirty problems are allowed because the run was abandoned. They add up to 181
    // tenths, 18.1 seconds, within the 20 of the run.
    givenUp.cellTimes = {31, 150};
    QTest::newRow("left part-way, two problems timed") << givenUp;
}

void SqliteStoreTest::everyEndingLeavesItsRow() {
    QFETCH(Run, run);
    {
        // The inner block ends this store before the next one opens, so what is read below can
        // only have come from the disk.
        SqliteStore store(path_);
        QVERIFY(store.keep(run));
        QCOMPARE(store.runCount(0), 1);
    }
    SqliteStore again(path_);  // read back from the file, not from memory
    const QList<Run> got = again.runs(0, run.unit, run.problems);
    QCOMPARE(got.size(), 1);
    const Run& r = got[0];
    QCOMPARE(r.id, run.id);
    QCOMPARE(r.child, run.child);
    QCOMPARE(r.started, run.started);
    // Two QDateTime values are equal when they mean the same instant, even in different zones.
    // Comparing date and time separately catches a start that was converted to the machine's zone.
    QCOMPARE(r.started.date(), run.started.date());
    QCOMPARE(r.started.time(), run.started.time());
    QCOMPARE(r.unit, run.unit);
    QCOMPARE(r.problems, run.problems);
    QCOMPARE(r.large, run.large);
    QCOMPARE(r.seconds, run.seconds);
    QCOMPARE(r.wrongCount, run.wrongCount);
    QVERIFY(r.wrong == run.wrong);
    QCOMPARE(r.ending, run.ending);
    QCOMPARE(r.finished(), run.finished());
    QCOMPARE(r.source, run.source);
    QCOMPARE(r.repeatOf, run.repeatOf);
    QVERIFY(r.sheet == run.sheet);
    QVERIFY(r.cellTimes == run.cellTimes);
    QVERIFY(r.seq > 0);
    QCOMPARE(again.latest(0)->id, run.id);
    // Asks for a problem count the run does not have: 50 if it had 100, otherwise 100. Runs of one
    // unit with different problem counts must not be mixed.
    QVERIFY(again.runs(0, run.unit, run.problems == 100 ? 50 : 100).isEmpty());
    QVERIFY(again.runs(1, run.unit, run.problems).isEmpty());
    QVERIFY(again.takeNotice().isEmpty());
    // The stored numbers are the ones the enum promises never to change.
    Peek peek(path_);
    // Read through the plain connection, because the store would translate the number back and
    // hide a change made the same way in writing and reading.
    QCOMPARE(peek.value(QStringLiteral("SELECT ending FROM run")).toInt(),
             static_cast<int>(run.ending));
}

void SqliteStoreTest::keepingTheSameRunTwiceChangesNothing() {
    SqliteStore store(path_);
    Run r = makeRun(0, 1, 100, Ending::Passed, 95, monday);
    QVERIFY(store.keep(r));
    const qint64 seq = store.latest(0)->seq;
    // The id stays the same and only the seconds change. A second keep of a known id reports
    // success but must leave the row at 95 seconds, both from this store and from another
    // connection.
    r.seconds = 10;
    QVERIFY(store.keep(r));
    SqliteStore other(path_);
    QVERIFY(other.keep(r));
    const QList<Run> all = store.allRuns();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all[0].seconds, 95);
    // An unchanged seq shows that the row was left alone and not deleted and inserted again, which
    // would move the run to the end of the order.
    QCOMPARE(all[0].seq, seq);
}

void SqliteStoreTest::orderIsTheStoresEvenWhenTheClockGoesBack() {
    SqliteStore store(path_);
    // Filled in the order of keeping, which is the reverse of the order of the start times.
    // Sorting by start would give exactly the opposite list.
    QStringList kept;
    for (int i = 0; i < 5; ++i) {
        // Each run starts a day before the one kept before it.
        Run r = makeRun(0, 1, 100, Ending::Passed, 90 + i, monday.addDays(-i), i);
        kept.append(r.id);
        QVERIFY(store.keep(r));
    }
    QStringList got;
    qint64 lastSeq = 0;
    for (const Run& r : store.runs(0, 1, 100)) {
        got.append(r.id);
        // Strictly rising, and because lastSeq begins at 0 the first number must be above 0 as
        // well.
        QVERIFY(r.seq > lastSeq);
        lastSeq = r.seq;
    }
    QCOMPARE(got, kept);
    // The run kept last started four days before the first one, and it is still the latest.
    QCOMPARE(store.latest(0)->id, kept.last());
}

void SqliteStoreTest::aMissingFileIsMade() {
    // Neither a nor b exists yet, so the store has to make the folders as well as the file.
    const QString deep = dir_->filePath(QStringLiteral("a/b/records.sqlite"));
    {
        SqliteStore store(deep);
        QVERIFY(!QFileInfo::exists(deep));  // nothing touched before the first call
        QVERIFY(store.open());
        QVERIFY(store.takeNotice().isEmpty());
        const QList<Child> kids = store.children();
        // A new file is not without names: the guest is there from the start, so a run can be kept
        // before anyone adds a child.
        QCOMPARE(kids.size(), 1);
        QCOMPARE(kids[0].id, guestId);
        QCOMPARE(kids[0].name, QStringLiteral("ゲスト"));
    }
    Peek peek(deep);
    QCOMPARE(peek.value(QStringLiteral("PRAGMA user_version")).toInt(), SqliteStore::schemaVersion);
    // WAL mode is recorded in the database file, so a connection that never asked for it sees it
    // too.
    QCOMPARE(peek.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    // An empty file, as a crash right after creating one leaves it, is started like a new one.
    const QString empty = dir_->filePath(QStringLiteral("empty.sqlite"));
    // The temporary QFile is closed at the end of the statement, leaving a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    SqliteStore store(empty);
    QVERIFY(store.keep(makeRun(0, 1, 100, Ending::Passed, 95, monday)));
    QVERIFY(store.takeNotice().isEmpty());
}

void SqliteStoreTest::aFileOfTheFirstVersionOpens() {
    // The first schema as it was released, written by hand: later versions must read it.
    {
        Peek v1(path_);
        // One statement per entry, run in order. The two children go in before any run, since a
        // run refers to its child, and the version is set last, when everything it stands for is
        // in place.
        const char* const ddl[] = {
            "PRAGMA journal_mode = WAL",
            "CREATE TABLE child (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
            " name_key TEXT NOT NULL UNIQUE, grade INTEGER NOT NULL CHECK (grade BETWEEN 1 AND 6))",
            "CREATE TABLE run (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,"
            " child INTEGER NOT NULL REFERENCES child(id) ON DELETE CASCADE, started TEXT NOT NULL,"
            " unit INTEGER NOT NULL, problems INTEGER NOT NULL, large INTEGER NOT NULL,"
            " seconds INTEGER NOT NULL, wrong_count INTEGER NOT NULL, wrong BLOB NOT NULL,"
            " ending INTEGER NOT NULL, source INTEGER NOT NULL, repeat_of TEXT, sheet BLOB NOT "
            "NULL)",
            "CREATE INDEX run_track ON run (child, unit, problems, seq)",
            "INSERT INTO child VALUES (0, 'ゲスト', 'ゲスト', 1)",
            "INSERT INTO child VALUES (1, 'はなこ', 'はなこ', 2)",
            "PRAGMA application_id = 1752787821",
            "PRAGMA user_version = 1",
        };
        // On failure the message is the statement itself. The text is decoded as UTF-8 because of
        // the Japanese names.
        for (const char* sql : ddl) QVERIFY2(v1.exec(QString::fromUtf8(sql)), sql);
    }
    // Its child, unit, problems and seconds are repeated as literals in the INSERT below, so the
    // two must be changed together.
    const Run old = makeRun(1, 12, 30, Ending::Mistakes, 33, monday);
    {
        // A connection of its own, because Peek offers no bound values and the blobs need them.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v1"));
        db.setDatabaseName(path_);
        QVERIFY(db.open());
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO run (id, child, started, unit, problems, large, "
                           "seconds, wrong_count, wrong, ending, source, repeat_of, sheet) "
                           "VALUES (?, 1, ?, 12, 30, 0, 33, 2, ?, 2, 1, NULL, ?)"));
        q.addBindValue(old.id);
        // The offset is written out, so the time expected below, 16:30:05, does not depend on the
        // zone of the machine that runs the test.
        q.addBindValue(QStringLiteral("2026-04-06T16:30:05.000+09:00"));
        q.addBindValue(encodeFacts(old.wrong));
        q.addBindValue(encodeSheet(old.sheet));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // Assigning an empty query releases the statement, and the block's end releases db. Both
        // must be gone before removeDatabase, or Qt warns that the connection is still in use.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v1"));

    SqliteStore store(path_);
    // Opening is what brings the file up to date. The user must not hear of it, so no notice may
    // be left behind.
    QVERIFY(store.open());
    QVERIFY(store.takeNotice().isEmpty());
    QCOMPARE(store.children().size(), 2);
    const QList<Run> got = store.runs(1, 12, 30);
    QCOMPARE(got.size(), 1);
    QVERIFY(got[0].sheet == old.sheet);
    QVERIFY(got[0].wrong == old.wrong);
    QCOMPARE(got[0].started.time(), QTime(16, 30, 5));
    QVERIFY(got[0].cellTimes.empty());  // kept before drills timed their problems
    // Thirty problems at one second each, 30 seconds in all. Keeping it shows that the upgraded
    // table takes the times a first-version row has no column for.
    Run timed = makeRun(1, 12, 30, Ending::Passed, 30, monday.addDays(1));
    timed.cellTimes.assign(30, 10);
    QVERIFY(store.keep(timed));
    QCOMPARE(store.runCount(1), 2);
    QVERIFY(store.runs(1, 12, 30).last().cellTimes == timed.cellTimes);
    // The tables written by hand above have no place for targets, so this passes only if the
    // upgrade added one. The key is child 1 with 30 problems, the value 40 seconds.
    QVERIFY(store.keepTargets({{}, {{{1, 30}, 40}}}));
    QCOMPARE(store.targets().child.at({1, 30}), 40);
    Peek peek(path_);
    QCOMPARE(peek.value(QStringLiteral("PRAGMA user_version")).toInt(), SqliteStore::schemaVersion);
}

void SqliteStoreTest::aDamagedFileIsMovedAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<Fault>("says");
    QTest::newRow("random bytes") << "random" << Fault::MovedAside;
    QTest::newRow("cut short") << "truncate" << Fault::MovedAside;
    QTest::newRow("pages overwritten") << "scribble" << Fault::MovedAside;
    // The file is moved aside like the others, but the fault differs, so the user can be told that
    // it is newer and not that it is damaged.
    QTest::newRow("a newer schema") << "newer" << Fault::Newer;
    QTest::newRow("another program's database") << "foreign" << Fault::MovedAside;
    QTest::newRow("a folder where the file should be") << "folder" << Fault::MovedAside;
}

void SqliteStoreTest::aDamagedFileIsMovedAside() {
    QFETCH(QString, damage);
    QFETCH(Fault, says);
    if (damage == QLatin1String("random")) {
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, '\0');
        // The fixed seed gives the same bytes on every run. fillRange counts in 32-bit words,
        // hence 65536 / 4 = 16384.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        f.write(bytes);
    } else if (damage == QLatin1String("folder")) {
        // Makes a folder under the database's own name. The file put inside gives the test
        // something that must survive the move.
        QVERIFY(QDir().mkpath(path_));
        QFile inside(path_ + QStringLiteral("/photo.png"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
    } else if (damage == QLatin1String("foreign")) {
        // A sound SQLite file with none of the store's tables. The block's end closes the
        // connection before the file is hashed.
        Peek p(path_);
        QVERIFY(p.exec(QStringLiteral("CREATE TABLE photos (x)")));
    } else {
        {
            SqliteStore store(path_);
            // Enough rows to give the file many pages to cut or overwrite. The unit runs from 1 to
            // 20 and starts over: i = 19 gives 20, i = 20 gives 1.
            for (int i = 0; i < 300; ++i)
                QVERIFY(store.keep(makeRun(0, 1 + i % 20, 100, Ending::Passed, 90, monday, i)));
        }
        // With no write-ahead log left, the main file holds every row, and SQLite has nothing from
        // which it could make good the damage done next.
        QVERIFY(!QFileInfo::exists(path_ + QStringLiteral("-wal")));  // checkpointed on close
        QFile f(path_);
        if (damage == QLatin1String("truncate")) {
            QVERIFY(f.resize(f.size() / 2));
        } else if (damage == QLatin1String("scribble")) {
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Two pages of old runs in the middle, which adding a run never reads.
            f.seek(f.size() / 2 / 4096 * 4096);
            // The offset is half the size rounded down to a page start. A file of 49 pages has
            // 200704 bytes; half is 100352, which is page 24, offset 98304. From there 8192 bytes
            // cover exactly two pages of 4096.
            f.write(QByteArray(8192, '\x5a'));
        } else {
            // The one case left is "newer": the tables stay intact and only the version number is
            // raised beyond what this store knows.
            Peek p(path_);
            QVERIFY(p.exec(QStringLiteral("PRAGMA user_version = 99")));
        }
    }
    // Taken after the damage is complete and before the store first looks, so the comparison below
    // proves that the file was moved and not altered.
    const QByteArray before = hashOf(path_);

    SqliteStore store(path_);
    // The first call finds the bad file, moves it aside and starts a new one, and still keeps the
    // run it was given. Bad old data must never cost a new run.
    QVERIFY(store.keep(makeRun(0, 1, 100, Ending::Passed, 80, monday)));
    const QList<Result> notice = store.takeNotice();
    QCOMPARE(notice.size(), 1);
    QCOMPARE(notice[0].fault, says);
    // Folders are listed as well as files, because in the "folder" case the thing moved aside is
    // itself a folder.
    const QStringList aside = QDir(dir_->path())
                                  .entryList({QStringLiteral("records-old-*.sqlite")},
                                             QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(aside.size(), 1);
    const QString old = dir_->filePath(aside[0]);
    QCOMPARE(notice[0].detail, old);
    QCOMPARE(hashOf(old), before);
    if (damage == QLatin1String("folder"))
        QVERIFY(QFileInfo::exists(old + QStringLiteral("/photo.png")));
    // Only the new run is there: the store starts empty and brings nothing over from the file it
    // set aside.
    QCOMPARE(store.allRuns().size(), 1);
    QVERIFY(store.takeNotice().isEmpty());  // said once
}

void SqliteStoreTest::aFolderThatCannotBeWrittenKeepsTheRunForLater_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("immutable folder") << "chattr";
    QTest::newRow("folder path taken by a file") << "file";
}

void SqliteStoreTest::aFolderThatCannotBeWrittenKeepsTheRunForLater() {
    QFETCH(QString, how);
    const QString folder = dir_->filePath(QStringLiteral("data"));
    const QString path = folder + QStringLiteral("/records.sqlite");
    if (how == QLatin1String("chattr")) {
        QVERIFY(QDir().mkpath(folder));
        // As root, permission bits are not enforced; an immutable folder refuses even root.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
            QSKIP("the file system here does not support chattr +i");
    } else {
        // An empty file stands where the folder should be, so the folder can be neither made nor
        // entered.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    SqliteStore store(path);
    const Run first = makeRun(0, 1, 100, Ending::Passed, 95, monday);
    // The keep reports failure, yet the run is not lost: it counts as pending. The detail names
    // the folder and not the database file, since the folder is what the user has to put right.
    const Result r = store.keep(first);
    QCOMPARE(r.fault, Fault::CannotWrite);
    QCOMPARE(r.detail, folder);
    QCOMPARE(store.pending(), 1);
    // Reading still answers, with the run held in memory, and says why once.
    QCOMPARE(store.runs(0, 1, 100).size(), 1);
    QCOMPARE(store.latest(0)->id, first.id);
    QCOMPARE(store.runCount(0), 1);
    // The waiting run goes through the same selection as stored ones, so it must not turn up under
    // another problem count.
    QVERIFY(store.runs(0, 1, 50).isEmpty());
    const QList<Result> told = store.takeNotice();
    QCOMPARE(told.size(), 1);
    // The notice is the very result that keep returned. The reads after it fail for the same
    // reason but must not raise it again.
    QCOMPARE(told[0], r);
    QCOMPARE(store.allRuns().size(), 1);
    QVERIFY(store.takeNotice().isEmpty());

    if (how == QLatin1String("chattr")) {
        QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder}), 0);
    } else {
        // QFile::remove works here only because the "folder" is a file in this case.
        QVERIFY(QFile::remove(folder));
    }
    // The next keep that succeeds also writes what was waiting, and writes it first. That is why
    // the reread below finds the earlier run at index 0.
    QVERIFY(store.keep(makeRun(0, 1, 100, Ending::Passed, 90, monday.addDays(1))));
    QCOMPARE(store.pending(), 0);
    SqliteStore reread(path);
    const QList<Run> got = reread.runs(0, 1, 100);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].id, first.id);
}

void SqliteStoreTest::aFolderMadeReadOnlyWhileOpen() {
    if (!canMount()) QSKIP("no mount namespace here (needs root and unshare)");
    const QString d = dir_->path();
    // Binding the folder onto itself makes it a mount point, so it alone can be turned read-only.
    // The remaining arguments are steps for the writer: keep three, close, remount read-only, try
    // two, remount writable, keep one, count.
    const QStringList out = writerInNamespace(
        QStringLiteral("mount --bind '%1' '%1'").arg(d),
        {path_, QStringLiteral("keep"), QStringLiteral("3"), QStringLiteral("a"),
         // A mount with files open for writing cannot turn read-only: the store closes first.
         QStringLiteral("close"), QStringLiteral("sh"),
         QStringLiteral("mount -o remount,bind,ro %1").arg(d), QStringLiteral("keep"),
         QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("sh"),
         QStringLiteral("mount -o remount,bind,rw %1").arg(d), QStringLiteral("keep"),
         QStringLiteral("1"), QStringLiteral("c"), QStringLiteral("count")});
    QVERIFY2(out.contains(QStringLiteral("ok a-3")), qPrintable(out.join('\n')));
    QVERIFY2(out.filter(QStringLiteral("fail b-")).size() == 2, qPrintable(out.join('\n')));
    // Only the end of the line is compared: the fault number followed by the folder, the same
    // detail that keep gives in the test above.
    QVERIFY(out.filter(QStringLiteral("fail b-1"))
                .first()
                .endsWith(QStringLiteral(" fault %1 %2").arg(int(Fault::CannotWrite)).arg(d)));
    QVERIFY(out.contains(QStringLiteral("ok c-1")));
    // Three, then two that had to wait, then one: 3 + 2 + 1 = 6.
    QCOMPARE(countOf(out), 6);  // the two that failed were kept with the next
}

void SqliteStoreTest::aRunThatCannotBeWrittenWaitsOnTheDiskForTheNextOpening_data() {
    QTest::addColumn<QString>("immutable");  // made so, which refuses even root
    QTest::addColumn<bool>("beside");        // whether the run waits beside the file
    // With only the file immutable, the folder still takes new files and the journal can lie
    // beside the database.
    QTest::newRow("the file") << "records.sqlite" << true;
    // An immutable folder takes no new file, so the journal has to go under the state folder that
    // init sets through XDG_STATE_HOME.
    QTest::newRow("its folder") << "." << false;
}

// The program ends while the file cannot be written: the run is on the disk all the same, and
// in the file at the next opening that can write it, once.
void SqliteStoreTest::aRunThatCannotBeWrittenWaitsOnTheDiskForTheNextOpening() {
    QFETCH(QString, immutable);
    QFETCH(bool, beside);
    const QString folder = dir_->filePath(QStringLiteral("data"));
    const QString path = folder + QStringLiteral("/records.sqlite");
    const QString target = QDir(folder).filePath(immutable);
    const Run early = makeRun(0, 1, 100, Ending::Passed, 95, monday);
    const Run late = makeRun(0, 1, 100, Ending::Passed, 90, monday.addDays(1));
    {
        SqliteStore store(path);
        QVERIFY(store.keep(early));
        // Closing makes the next keep open the file again, this time with the flag in place.
        store.close();
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), target}) != 0)
            QSKIP("the file system here does not support chattr +i");
        QVERIFY(!store.keep(late));
        const Waiting w = store.waiting();
        // All of it is in the journal and nothing is only in memory, which is what lets the run
        // outlive the program. The path of the journal is then checked against the place expected
        // for this row.
        QCOMPARE(w.journaled, 1);
        QCOMPARE(w.inMemory, 0);
        QVERIFY2(w.journal.startsWith(beside ? folder : dir_->filePath(QStringLiteral("state"))),
                 qPrintable(w.journal));
        QVERIFY(QFileInfo::exists(w.journal));
        QCOMPARE(store.latest(0)->id, late.id);
        // Another program reading meanwhile sees the waiting run too.
        SqliteStore other(path);
        QCOMPARE(other.latest(0)->id, late.id);
    }
    // Both stores are gone by now, so the only thing that can carry the late run to the next
    // opening is the journal on the disk.
    QCOMPARE(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), target}), 0);
    SqliteStore next(path);
    QCOMPARE(next.runCount(0), 2);
    QCOMPARE(next.waiting().count(), 0);
    // Counted in the table itself, because the store's own answers include runs that are still
    // waiting and would say 2 even if nothing had been merged.
    QCOMPARE(Peek(path).value(QStringLiteral("SELECT count(*) FROM run")).toInt(), 2);
    const QList<Run> got = next.runs(0, 1, 100);
    QCOMPARE(got[1].id, late.id);
    QCOMPARE(got[1].seconds, 90);
    // Both possible places are checked whatever the row, since a journal left in either would be
    // merged again later. Listing a folder that does not exist gives an empty list.
    QVERIFY(QDir(folder).entryList({QStringLiteral("*.journal")}).isEmpty());
    QVERIFY(QDir(dir_->filePath(QStringLiteral("state/hyakumasu")))
                .entryList({QStringLiteral("*.journal")})
                .isEmpty());
}

// A journal that another program left: its runs go in once, a line a crash cut short goes,
// and a line of a later version stays for that version.
void SqliteStoreTest::aJournalLeftBehindIsMergedOnce() {
    Run already = makeRun(0, 2, 100, Ending::Passed, 70, monday);
    Run waiting = makeRun(0, 2, 100, Ending::Mistakes, 80, monday.addSecs(600));
    waiting.source = Source::Paper;
    // A field that only some runs have; it must survive the way through the JSON line as well as
    // the way into the table.
    waiting.sheetNo = QStringLiteral("3F7KX2");
    Run timed = makeRun(0, 2, 100, Ending::Passed, 75, monday.addSecs(1200), 3);
    timed.cellTimes.assign(100, 7);
    {
        SqliteStore store(path_);
        QVERIFY(store.keep(already));
    }
    const QByteArray later = R"({"v":2,"id":"from-a-later-version"})";
    QFile journal(path_ + QStringLiteral(".journal"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    // Five pieces: a run the file already has, a line of a later version, two new runs, and the
    // first 40 bytes of a run with no line end. The odd ones stand between and after the good
    // ones, so stopping at the first bad line would lose runs.
    journal.write(runJson(already) + '\n' + later + '\n' + runJson(waiting) + '\n' +
                  runJson(timed) + '\n' + runJson(waiting).left(40));
    // Closing flushes the buffered bytes; the store reads the file through a handle of its own.
    journal.close();

    SqliteStore store(path_);
    const QList<Run> got = store.runs(0, 2, 100);
    // One run from before and two from the journal. The first journal line has the id of a stored
    // run and must not add a fourth.
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[1].id, waiting.id);
    QCOMPARE(got[1].sheetNo, waiting.sheetNo);
    QVERIFY(got[2].cellTimes == timed.cellTimes);
    QCOMPARE(Peek(path_).value(QStringLiteral("SELECT count(*) FROM run")).toInt(), 3);
    QVERIFY(journal.open(QIODevice::ReadOnly));
    // Only the line of the later version is left, byte for byte with its line end. The merged
    // lines, the known run and the cut one are gone.
    QCOMPARE(journal.readAll(), later + '\n');
}

void SqliteStoreTest::aFullDisk() {
    if (!canMount()) QSKIP("no mount namespace here (needs root and unshare)");
    const QString d = dir_->filePath(QStringLiteral("small"));
    // The folder serves as the mount point, so it has to exist before the setup command runs.
    QVERIFY(QDir().mkpath(d));
    const QString file = d + QStringLiteral("/records.sqlite");
    // The file system holds 1 MiB, 1048576 bytes, and the filler asks for 2000000, so it takes
    // whatever is left after the first five runs. Its own error is expected and hidden. Removing
    // the filler makes room again for the last run.
    const QStringList out = writerInNamespace(
        QStringLiteral("mount -t tmpfs -o size=1m tmpfs '%1'").arg(d),
        {file, QStringLiteral("keep"), QStringLiteral("5"), QStringLiteral("a"),
         QStringLiteral("sh"),
         QStringLiteral("head -c 2000000 /dev/zero > %1/filler 2>/dev/null").arg(d),
         QStringLiteral("keep"), QStringLiteral("40"), QStringLiteral("b"), QStringLiteral("sh"),
         QStringLiteral("rm %1/filler").arg(d), QStringLiteral("keep"), QStringLiteral("1"),
         QStringLiteral("c"), QStringLiteral("count")});
    const QString all = out.join('\n');
    QVERIFY2(out.contains(QStringLiteral("ok a-5")), qPrintable(all));
    const QStringList failed = out.filter(QStringLiteral("fail b-"));
    // Some of the forty may still fit into space the database already has, so the test asks for at
    // least one failure and not for forty.
    QVERIFY2(!failed.isEmpty(), qPrintable(all));
    // The line ends right after the blank behind the number, which means that a full disk carries
    // no detail.
    QVERIFY2(failed.first().endsWith(QStringLiteral(" fault %1 ").arg(int(Fault::DiskFull))),
             qPrintable(failed.first()));
    QVERIFY2(out.contains(QStringLiteral("ok c-1")), qPrintable(all));
    // 5 + 40 + 1 = 46: those that failed were written along with the last run.
    QCOMPARE(countOf(out), 46);
}

namespace {

// Makes its store inside run, so the connection is opened and used on the same thread. The public
// fields are plain members written by that thread, so they may be read only after wait has
// returned true.
class Writer : public QThread {
public:
    Writer(QString path, QString tag, int n)
        : path_(std::move(path)), tag_(std::move(tag)), n_(n) {}
    int failures = 0;
    QString lastMessage;

protected:
    void run() override {
        SqliteStore store(path_);
        for (int k = 0; k < n_; ++k) {
            Run r = makeRun(0, 1, 100, Ending::Passed, 60 + k, monday.addSecs(k), k);
            // Both writers build their runs from the same arguments, so the id is set by hand: a0
            // to a199 and b0 to b199 never meet, and no run is dropped as a repeat of another.
            r.id = tag_ + QString::number(k);
            const Result kept = store.keep(r);
            if (!kept) {
                ++failures;
                lastMessage = QStringLiteral("fault %1 %2").arg(int(kept.fault)).arg(kept.detail);
            }
        }
    }

private:
    QString path_, tag_;
    int n_;
};

}  // namespace

void SqliteStoreTest::twoConnectionsWriteAtOnce() {
    // The file does not exist yet, so the two threads also compete to create it and its tables.
    Writer a(path_, QStringLiteral("a"), 200), b(path_, QStringLiteral("b"), 200);
    a.start();
    b.start();
    QVERIFY(a.wait(60000));
    QVERIFY(b.wait(60000));
    // A busy database must be waited for inside the store; a single keep that gives up fails the
    // test, with the last message shown.
    QVERIFY2(a.failures == 0 && b.failures == 0, qPrintable(a.lastMessage + b.lastMessage));
    SqliteStore store(path_);
    QCOMPARE(store.runCount(0), 400);
}

// A store opened on one thread and then asked on another: the other thread reads nothing and
// writes nothing, and says so; the run it handed over waits, as for a full disk, and the
// store's own thread keeps it.
void SqliteStoreTest::aConnectionServesOnlyItsOwnThread() {
    SqliteStore store(path_);
    QVERIFY(store.keep(makeRun(0, 1, 100, Ending::Passed, 90, monday)));
    // A start value the store cannot give, so the 0 checked below must have come from the call on
    // the other thread.
    int countElsewhere = -1;
    Result keptElsewhere;
    // Announced beforehand, because Qt Test also fails the test if the expected message does not
    // arrive.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("asked on another thread")));
    std::unique_ptr<QThread> other(QThread::create([&] {
        countElsewhere = store.runCount(0);
        keptElsewhere = store.keep(makeRun(0, 1, 100, Ending::Passed, 80, monday));
    }));
    // Qt's SQL classes only warn when a connection is used from the wrong thread. Turning that
    // warning into a failure proves that the store refuses before it touches the connection.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QSqlDatabase")));
    other->start();
    // The lambda writes to locals of this function by reference, so the thread must have ended
    // before they are read or go out of scope.
    QVERIFY(other->wait(30000));
    QCOMPARE(countElsewhere, 0);
    QVERIFY(!keptElsewhere);
    // The plain connection shows that the second run is not in the file yet. The store's next
    // call, back on its own thread, writes it and counts 2.
    QCOMPARE(Peek(path_).value(QStringLiteral("SELECT count(*) FROM run")).toInt(), 1);
    QCOMPARE(store.runCount(0), 2);
}

void SqliteStoreTest::twoProgramsWriteAtOnce() {
    const QString go = dir_->filePath(QStringLiteral("go"));
    QProcess a, b;
    for (QProcess* p : {&a, &b})
        p->start(QStringLiteral(RECORDS_WRITER),
                 {path_, QStringLiteral("wait"), go, QStringLiteral("keep"), QStringLiteral("150"),
                  p == &a ? QStringLiteral("a") : QStringLiteral("b")});
    // Both programs must be running before the go file appears, so that one does not finish its
    // work before the other begins.
    QVERIFY(a.waitForStarted() && b.waitForStarted());
    QFile(go).open(QIODevice::WriteOnly);
    QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
    for (QProcess* p : {&a, &b}) {
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(!out.contains(QLatin1String("fail")), qPrintable(out));
        // Every keep has to report success, so waiting runs that are written later do not count as
        // good enough here.
        QCOMPARE(out.count(QLatin1String("ok ")), 150);
    }
    SqliteStore store(path_);
    QCOMPARE(store.allRuns().size(), 300);
}

void SqliteStoreTest::aDamagedRowStillShowsItsTime() {
    SqliteStore store(path_);
    const Run r = makeRun(0, 3, 100, Ending::Mistakes, 77, monday);
    QVERIFY(store.keep(r));
    {
        Peek peek(path_);
        // There is one row, so no WHERE is needed. Only the two blobs are changed; the time and
        // the number of mistakes lie in columns of their own.
        QVERIFY(peek.exec(QStringLiteral("UPDATE run SET sheet = x'0103ffff', wrong = x'02'")));
    }
    const QList<Run> got = store.runs(0, 3, 100);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].seconds, 77);
    // The count is still 2 although the list of wrong facts is now empty: it is read from its own
    // column and not worked out from the list.
    QCOMPARE(got[0].wrongCount, 2);
    QVERIFY(got[0].wrong.empty());
    QCOMPARE(got[0].sheet.unit, 0);  // not offered again as a sheet
    QVERIFY(!valid(got[0].sheet));
    // Times that cannot be read, or do not fit the run, leave it without them.
    Run timed = makeRun(0, 3, 100, Ending::Passed, 60, monday.addDays(1), 2);
    // A hundred times 6 tenths is exactly the 60 seconds of the run, so the times are accepted
    // until they are damaged below.
    timed.cellTimes.assign(100, 6);
    QVERIFY(store.keep(timed));
    // The last two decode well but do not fit the run: 99 times for 100 finished problems, and 100
    // times 7 tenths, which is 70 seconds in a run of 60.
    const QList<QByteArray> damaged{QByteArray("\x01\x05", 2), QByteArray("\x02\x06\x00", 3),
                                    encodeCellTimes(std::vector<int>(99, 6)),
                                    encodeCellTimes(std::vector<int>(100, 7))};
    for (const QByteArray& bytes : damaged) {
        QVERIFY(Peek(path_).exec(QStringLiteral("UPDATE run SET cell_times = x'%1' WHERE id = '%2'")
                                     .arg(QString::fromLatin1(bytes.toHex()), timed.id)));
        // A new store for each piece of damage, so nothing read earlier can stand in for what is
        // in the file now.
        const QList<Run> back = SqliteStore(path_).runs(0, 3, 100);
        QCOMPARE(back.size(), 2);
        QVERIFY2(back[1].cellTimes.empty(), bytes.toHex().constData());
        QCOMPARE(back[1].seconds, 60);
    }
}

void SqliteStoreTest::aRowThatCannotBeReadIsLeftOutAndTold_data() {
    QTest::addColumn<QString>("damage");
    // Numbers that must be taken neither for an ending nor for a source. addRow builds a row name
    // from each, since row names have to differ.
    for (int v : {0, 5, -1}) {
        QTest::addRow("ending %d", v) << QStringLiteral("ending = %1").arg(v);
        QTest::addRow("source %d", v) << QStringLiteral("source = %1").arg(v);
    }
    // SQLite does not enforce column types: text that is no number stays text in an INTEGER
    // column, so such a row can really occur.
    QTest::newRow("ending as text") << "ending = 'passed'";
    QTest::newRow("a start that is no date") << "started = 'yesterday'";
    QTest::newRow("a start without its time") << "started = '2026-04-06'";
    // Well formed, but February has no 30th day; checking the shape of the text alone would let it
    // through.
    QTest::newRow("no such day") << "started = '2026-02-30T16:30:05.000+09:00'";
}

// What another program (or a hand) wrote into a row is never taken for an ending, a source or
// a date: the run is left out, the others read, and the notice says so once.
void SqliteStoreTest::aRowThatCannotBeReadIsLeftOutAndTold() {
    QFETCH(QString, damage);
    const Run good = makeRun(0, 3, 100, Ending::Passed, 70, monday);
    const Run bad = makeRun(0, 3, 100, Ending::Mistakes, 77, monday.addSecs(600), 2);
    {
        SqliteStore store(path_);
        QVERIFY(store.keep(good));
        QVERIFY(store.keep(bad));
    }
    {
        Peek peek(path_);
        // The row supplies the whole assignment, and the id limits it to the second run.
        QVERIFY(peek.exec(QStringLiteral("UPDATE run SET %1 WHERE id = '%2'").arg(damage, bad.id)));
    }
    SqliteStore store(path_);
    const QList<Run> got = store.runs(0, 3, 100);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].id, good.id);
    QVERIFY(!store.run(bad.id));
    QCOMPARE(store.allRuns().size(), 1);
    // The detail is the number of rows left out, here one, however many calls came across it.
    QCOMPARE(store.takeNotice(), QList<Result>{Result::fail(Fault::Unreadable, "1")});
    QVERIFY(store.takeNotice().isEmpty());  // said once, though read again above
    // Still kept in the file as it was, and more runs are kept beside it.
    QVERIFY(store.keep(makeRun(0, 3, 100, Ending::Passed, 60, monday.addDays(1), 3)));
    QCOMPARE(store.runs(0, 3, 100).size(), 2);
    // The count includes the row that cannot be read, since it is still in the file: runs gives 2
    // where runCount gives 3.
    QCOMPARE(store.runCount(0), 3);
    QVERIFY(store.takeNotice().isEmpty());
}

void SqliteStoreTest::names() {
    SqliteStore store(path_);
    qint64 hanako = -1, taro = -1;
    QVERIFY(store.addChild(QStringLiteral("はなこ"), 1, &hanako));
    QVERIFY(store.addChild(QStringLiteral("　たろう "), 3, &taro));  // kept without the blanks
    // Real children get rising ids above 0.
    QVERIFY(hanako > 0 && taro > hanako);
    const auto names = [&store] {
        QStringList n;
        for (const Child& c : store.children())
            n.append(QStringLiteral("%1/%2").arg(c.name).arg(c.grade));
        return n;
    };
    const QStringList start = {QStringLiteral("ゲスト/1"), QStringLiteral("はなこ/1"),
                               QStringLiteral("たろう/3")};
    QCOMPARE(names(), start);

    // Refused, with nothing changed.
    struct Bad {
        qint64 id;  // -1: adding
        QString name;
        int grade;
        Fault fault;
    };
    // In order: no name, a name in use, a line break, 21 characters, grade 7, renaming to a name
    // in use, only a wide blank, grade 0, another name for the guest, and an id nobody has.
    const Bad bad[] = {{-1, QString(), 1, Fault::NameRefused},
                       {-1, QStringLiteral("たろう"), 1, Fault::NameRefused},
                       {-1, QStringLiteral("ＨＡＮＡ\n"), 1, Fault::NameRefused},
                       {-1, QString(21, QChar(u'あ')), 1, Fault::NameRefused},
                       {-1, QStringLiteral("じろう"), 7, Fault::GradeRefused},
                       {taro, QStringLiteral("はなこ"), 3, Fault::NameRefused},
                       {taro, QStringLiteral("\u3000"), 3, Fault::NameRefused},
                       {taro, QStringLiteral("たろう"), 0, Fault::GradeRefused},
                       {guestId, QStringLiteral("おきゃくさん"), 1, Fault::GuestFixed},
                       {999, QStringLiteral("だれか"), 1, Fault::NoSuchName}};
    for (const Bad& b : bad) {
        const Result r =
            b.id < 0 ? store.addChild(b.name, b.grade) : store.renameChild(b.id, b.name, b.grade);
        QCOMPARE(r.fault, b.fault);
        // A name refused by the name rules carries the rules' own words.
        QCOMPARE(r.detail.isEmpty(), b.fault != Fault::NameRefused);
    }
    QCOMPARE(store.removeChild(guestId).fault, Fault::GuestFixed);
    QCOMPARE(names(), start);

    // Keeping one's own name must not count as a clash with a name in use, or the grade could
    // never be changed alone.
    QVERIFY(store.renameChild(taro, QStringLiteral("たろう"), 4));  // the grade only
    QVERIFY(store.renameChild(hanako, QStringLiteral("はな"), 2));
    // The guest's name is fixed but the grade is not, so a rename that leaves the name as it is
    // goes through.
    QVERIFY(store.renameChild(guestId, QStringLiteral("ゲスト"), 5));
    QCOMPARE(names(), (QStringList{QStringLiteral("ゲスト/5"), QStringLiteral("はな/2"),
                                   QStringLiteral("たろう/4")}));
    // A name given up can be taken again.
    QVERIFY(store.addChild(QStringLiteral("はなこ"), 1));
}

void SqliteStoreTest::removingANameRemovesItsRuns() {
    SqliteStore store(path_);
    qint64 a = -1, b = -1;
    QVERIFY(store.addChild(QStringLiteral("あ"), 1, &a));
    QVERIFY(store.addChild(QStringLiteral("い"), 1, &b));
    for (int i = 0; i < 3; ++i)
        QVERIFY(store.keep(makeRun(a, 1, 100, Ending::Passed, 90, monday, i)));
    // A run of the other child, to show that removing one name takes only that name's runs.
    QVERIFY(store.keep(makeRun(b, 1, 100, Ending::Passed, 90, monday)));
    QCOMPARE(store.runCount(a), 3);
    QVERIFY(store.removeChild(a));
    QCOMPARE(store.runCount(a), 0);
    QCOMPARE(store.runCount(b), 1);
    QCOMPARE(store.allRuns().size(), 1);
    // A run finished under a name removed meanwhile (by another copy) is kept as the guest's.
    QVERIFY(store.keep(makeRun(a, 1, 100, Ending::Passed, 80, monday.addDays(1))));
    QCOMPARE(store.runCount(guestId), 1);
    // Ids are never given again, so an old run id cannot come back to a new name.
    qint64 c = -1;
    QVERIFY(store.addChild(QStringLiteral("う"), 1, &c));
    QVERIFY(c > b);
}

// The family's targets: kept across openings, replaced, cleared with 0, refused whole when one
// entry makes no sense, and a child's own gone with the child.
void SqliteStoreTest::targetsAreKeptReplacedAndRefused() {
    qint64 a = -1, b = -1;
    TargetEdits want;
    {
        SqliteStore store(path_);
        QVERIFY(store.addChild(QStringLiteral("あ"), 1, &a));
        QVERIFY(store.addChild(QStringLiteral("い"), 3, &b));
        QCOMPARE(store.targets(), TargetEdits{});
        TargetEdits first;
        first.grade = {{{1, 100}, 180}, {{1, 10}, 15}};
        first.child = {{{a, 10}, 20}, {{b, 20}, 25}, {{guestId, 10}, 30}};
        QVERIFY(store.keepTargets(first));
        // Edits are laid over what is stored. A 0 clears the 100-problem target of grade 1 and the
        // one of child b, 14 replaces 15, and the targets of child a and the guest stay because
        // they are not mentioned.
        TargetEdits second;
        second.grade = {{{1, 100}, 0}, {{1, 10}, 14}};
        second.child = {{{b, 20}, 0}};
        QVERIFY(store.keepTargets(second));
        want.grade = {{{1, 10}, 14}};
        want.child = {{{a, 10}, 20}, {{guestId, 10}, 30}};
    }
    SqliteStore store(path_);
    QCOMPARE(store.targets(), want);

    struct Refusal {
        const char* name;
        TargetEdits edits;
        Fault fault;
    };
    const TargetEdits good{{{{2, 100}, 100}}, {}};
    // Each entry breaks one rule. 50 * 60 = 3000 seconds is itself refused, so a target has to lie
    // below the limit. The id a + b + 100 is higher than both ids given out, so it belongs to
    // nobody.
    const Refusal refusals[] = {
        {"minus a minute", {{{{2, 100}, -60}}, {}}, Fault::SettingsWrong},
        {"99 minutes", {{{{2, 100}, 99 * 60}}, {}}, Fault::SettingsWrong},
        {"the 50-minute limit", {{{{2, 100}, 50 * 60}}, {}}, Fault::SettingsWrong},
        {"grade 7", {{{{7, 100}, 60}}, {}}, Fault::GradeRefused},
        {"no problems", {{{{2, 0}, 60}}, {}}, Fault::SettingsWrong},
        {"a child's 99 minutes", {{}, {{{a, 10}, 99 * 60}}}, Fault::SettingsWrong},
        {"no such child", {{}, {{{a + b + 100, 10}, 60}}}, Fault::NoSuchName},
    };
    for (const auto& r : refusals) {
        TargetEdits edits = r.edits;
        // Puts a sound entry beside the bad one to show that the whole edit is refused. insert
        // leaves an existing key alone, so where the bad entry is already for grade 2 with 100
        // problems, it stays as it is.
        edits.grade.insert(good.grade.begin(), good.grade.end());
        const Result got = store.keepTargets(edits);
        QVERIFY2(got.fault == r.fault, r.name);
        QCOMPARE(got.detail.isEmpty(), r.fault != Fault::SettingsWrong);
        QVERIFY2(store.targets() == want, r.name);  // nothing of it was kept
    }

    // The guest's target has to outlive this; only the entries under the removed child's id go.
    QVERIFY(store.removeChild(a));
    want.child.erase({a, 10});
    QCOMPARE(store.targets(), want);
}

// One plan per child: kept with the store's last run, read back whole, replaced by a new plan,
// refused when it makes no sense, and gone with its child.
void SqliteStoreTest::aPlanIsKeptAndCountsOnlyLaterRuns() {
    SqliteStore store(path_);
    qint64 a = -1;
    QVERIFY(store.addChild(QStringLiteral("あ"), 2, &a));
    const Run before = makeRun(a, 1, 100, Ending::Passed, 100, monday);
    QVERIFY(store.keep(before));
    QVERIFY(!store.plan(a));

    Plan plan;
    plan.child = a;
    plan.unit = 1;
    plan.problems = 100;
    plan.sheet = before.sheet;
    plan.sheetRun = before.id;
    plan.sheetNo = QStringLiteral("3F7KX2");
    plan.targetSeconds = 50;
    plan.start = monday.date();
    // keepPlan writes back into the plan it is given: the id, and in afterSeq the seq of the last
    // run kept so far. Runs up to that number belong to the time before the plan.
    QVERIFY(store.keepPlan(plan));
    QVERIFY(plan.id > 0);
    QCOMPARE(plan.afterSeq, store.runs(a, 1, 100).last().seq);
    Run on = before;
    // A copy would otherwise carry the id of the first run and be ignored as already kept.
    on.id = newRunId();
    on.started = monday.addDays(1);
    QVERIFY(store.keep(on));
    const auto back = store.plan(a);
    QVERIFY(back);
    QVERIFY(back->sheet == before.sheet);
    QCOMPARE(back->sheetRun, before.id);
    QCOMPARE(back->sheetNo, plan.sheetNo);
    QCOMPARE(back->days, defaultPlanDays);
    QCOMPARE(back->targetSeconds, 50);
    QCOMPARE(back->start, monday.date());
    // The list holds both runs, but only the one with a seq above afterSeq counts, so done is 1.
    // It was started on the day passed in as today.
    const auto p = progress(*back, store.runs(a, 1, 100), monday.date().addDays(1));
    QCOMPARE(p.done, 1);
    QVERIFY(p.doneToday);
    QCOMPARE(store.run(before.id)->seconds, 100);
    QVERIFY(!store.run(QStringLiteral("no such run")));

    // Refused, and the plan in place stays.
    const std::pair<void (*)(Plan&), Fault> refusals[] = {
        {[](Plan& x) { x.unit = 21; }, Fault::PlanRefused},
        {[](Plan& x) { x.days = 0; }, Fault::PlanRefused},
        {[](Plan& x) { x.targetSeconds = 0; }, Fault::PlanRefused},
        {[](Plan& x) { x.sheet = Sheet{}; }, Fault::NoPlanSheet},
        {[](Plan& x) { x.problems = 64; }, Fault::PlanRefused}};
    for (const auto& [change, fault] : refusals) {
        // Starts from a plan that is accepted and spoils a single field, so the fault can only
        // come from that field.
        Plan bad = plan;
        change(bad);
        const Result r = store.keepPlan(bad);
        QCOMPARE(r.fault, fault);
        QCOMPARE(r.detail.isEmpty(), fault != Fault::PlanRefused);
        QCOMPARE(store.plan(a)->id, plan.id);
    }

    Plan next = plan;
    next.days = 7;
    next.sheetNo.clear();  // a sheet no number makes
    QVERIFY(store.keepPlan(next));
    QCOMPARE(store.plan(a)->days, 7);
    QVERIFY(store.plan(a)->sheetNo.isEmpty());
    // One more run has been kept since the first plan, so the new plan starts counting after it.
    QVERIFY(next.afterSeq > plan.afterSeq);
    QVERIFY(store.endPlan(a));
    QVERIFY(!store.plan(a));
    // The plan was just ended, so it is kept once more to have something that removing the child
    // must take along.
    QVERIFY(store.keepPlan(next));
    QVERIFY(store.removeChild(a));
    QVERIFY(!store.plan(a));
}

// A plan kept by the file's version 4, before a plan kept its sheet's number: the file is
// upgraded in place when opened, the plan goes on without a number, a new one keeps its number.
void SqliteStoreTest::aPlanOfTheFourthVersionOpens() {
    qint64 a = -1;
    const Run before = makeRun(1, 1, 100, Ending::Passed, 100, monday);
    {
        SqliteStore store(path_);
        QVERIFY(store.addChild(QStringLiteral("あ"), 2, &a));
        // The run above was built for child 1 before any child existed, so the first id given out
        // has to be 1.
        QCOMPARE(a, before.child);
        QVERIFY(store.keep(before));
    }
    {
        // The plan table as version 4 made it, and a plan in it.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("v4"));
        db.setDatabaseName(path_);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The file was made by the current store, so it is taken back by hand: the newer column
        // goes and the version number is lowered to match.
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE plan DROP COLUMN sheet_no")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 4")));
        // With after_seq at 0, the run already in the file lies after the plan's start, and so the
        // progress below comes to 1.
        q.prepare(
            QStringLiteral("INSERT INTO plan (child, unit, problems, sheet, sheet_run, days, "
                           "target, start, after_seq) VALUES (?, 1, 100, ?, ?, 14, 90, "
                           "'2026-04-06', 0)"));
        q.addBindValue(a);
        q.addBindValue(encodeSheet(before.sheet));
        q.addBindValue(before.id);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // The statement has to be released before the connection is closed and removed, as with
        // the first-version file above.
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("v4"));

    SqliteStore store(path_);
    const auto old = store.plan(a);
    QVERIFY(old);
    QVERIFY(store.takeNotice().isEmpty());
    QVERIFY(old->sheet == before.sheet);
    QVERIFY(old->sheetNo.isEmpty());
    QCOMPARE(progress(*old, store.runs(a, 1, 100), monday.date()).done, 1);
    QCOMPARE(Peek(path_).value(QStringLiteral("PRAGMA user_version")).toInt(),
             SqliteStore::schemaVersion);
    // The loaded plan is kept again with a number, which works only if the upgrade really put the
    // column back.
    Plan numbered = *old;
    numbered.sheetNo = QStringLiteral("3F7KX2");
    QVERIFY(store.keepPlan(numbered));
    QCOMPARE(store.plan(a)->sheetNo, numbered.sheetNo);
}

void SqliteStoreTest::aPaperRunKeepsItsSheetNumber() {
    SqliteStore store(path_);
    Run paper = makeRun(0, 3, 100, Ending::Mistakes, 140, monday);
    paper.source = Source::Paper;
    paper.sheetNo = QStringLiteral("3F7KX2");
    QVERIFY(store.keep(paper));
    // A run without a sheet number beside one with it, so a number carried over from the row read
    // before would show.
    Run screen = makeRun(0, 3, 100, Ending::Passed, 120, monday.addSecs(60));
    QVERIFY(store.keep(screen));
    store.close();
    SqliteStore again(path_);
    const QList<Run> got = again.runs(0, 3, 100);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0].source, Source::Paper);
    QCOMPARE(got[0].sheetNo, QStringLiteral("3F7KX2"));
    QVERIFY(got[1].sheetNo.isEmpty());
}

// Runs with a QCoreApplication, so the tests need no display. The moc file has to be included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(SqliteStoreTest)
#include "tst_sqlitestore.moc"
