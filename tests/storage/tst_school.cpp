// SPDX-License-Identifier: GPL-3.0-or-later
// A school's server, for real: a cluster of the test's own, the shipped schema and roles, and
// the machines' stores sending to it from their threads.
#include "records/codec.h"
#include "records/csvexport.h"
#include "records/schoolconfig.h"
#include "storage/keeper.h"
#include "storage/outbox.h"
#include "storage/pgstore.h"
#include "storage/schoolstore.h"
#include "support/pgcluster.h"
#include "support/rawlogin.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLibrary>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>
#include <tuple>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace records;

namespace records {
// How QCOMPARE shows a fault that differs.
char* toString(const Result& r) {
    // QCOMPARE finds this overload through the namespace of Result, which is why it stands in
    // records and not beside the other helpers. QTest::toString returns a fresh buffer that the
    // test library deletes after printing, so a pointer into a temporary string must not be
    // returned here.
    return QTest::toString(QStringLiteral("fault %1 %2").arg(int(r.fault)).arg(r.detail));
}
}  // namespace records

// Lets a Result travel in a test table: faults_data has a column of this type and faults() fetches
// it. The declaration has to stand outside any namespace and before the first use of the type in a
// table.
Q_DECLARE_METATYPE(records::Result)
using namespace std::chrono_literals;

namespace {

// Texts of the two classes as initTestCase writes them into the classes table; the SQL there
// spells them out again, so both places must change together. Class A belongs to m_a and t_a,
// class B to m_b and t_b.
const QString kClassA = QStringLiteral("1くみ");
const QString kClassB = QStringLiteral("2くみ");

// Returns the bytes by value, so a caller can write faultOf(r).constData() inside one check: the
// temporary lives until that whole statement has ended, and the message is read before then.
QByteArray faultOf(const Result& r) {
    return QStringLiteral("fault %1 %2").arg(int(r.fault)).arg(r.detail).toUtf8();
}

// The expression is evaluated once and its Result kept, so a call that sends something can stand
// in it and the message tells the fault of that same call. On failure QVERIFY2 returns from the
// enclosing function, so it fits functions returning void; inside a lambda it would leave the
// lambda alone, and the test would go on.
#define QVERIFY_OK(expr)                           \
    do {                                           \
        const Result got_ = (expr);                \
        QVERIFY2(got_, faultOf(got_).constData()); \
    } while (false)

SchoolConfig school(const QString& service, const QString& cls = kClassA) {
    return {service, cls, QStringLiteral("verify-full")};
}

// A complete squares run that the server's checks accept, for a test to change in one point. Each
// call makes a new id, so two runs are never taken for the same one unless a test copies the id.
// The sheet is the same at each call, which the pooler test relies on when it compares a run's
// sheet with that of makeRun(0, 0).
Run makeRun(qint64 child, int seconds,
            QDateTime started = QDateTime(QDate(2026, 12, 1), QTime(9, 5, 7))) {
    Run r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.child = child;
    r.started = started;
    r.unit = 1;
    r.problems = 100;
    r.seconds = seconds;
    r.wrongCount = 2;
    // Two facts, each written as two numbers and an operation. They go with the wrongCount of 2
    // above: the server refuses a run that lists more facts than it counts wrong, so a test that
    // changes the list sets the count too.
    r.wrong = {{3, 4, 1}, {9, 8, 1}};
    r.ending = Ending::Mistakes;
    r.sheet.unit = 1;
    for (int i = 0; i < 10; ++i) {
        // Columns count up and rows count down, so a sheet that came back with the two swapped
        // would not compare equal.
        r.sheet.colhead[i] = std::int16_t(i);
        r.sheet.rowhead[i] = std::int16_t(9 - i);
    }
    // The cells are the numbers 99 down to 0, each once. The server's check refuses a sheet that
    // names a cell twice, so this must stay a permutation.
    for (int k = 0; k < 100; ++k) r.sheet.cells[k] = std::int8_t(99 - k);
    return r;
}

// The administrator holding the runs table, so that every statement on it waits: a server
// that answers, slowly.
class HeldRuns {
public:
    // Opens a connection of its own under a random name, so it does not touch those of the stores
    // under test. The host is the cluster's directory, which the client library takes as the place
    // of a local socket. If opening fails, the query is made on an invalid database, its
    // statements fail, and ok() answers false instead of the constructor stopping the test.
    explicit HeldRuns(const PgCluster& pg) : name_(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setConnectOptions(QStringLiteral("host=%1;port=%2;user=postgres;dbname=hyakumasu")
                                 .arg(pg.path())
                                 .arg(pg.port()));
        QSqlQuery q(db.open() ? db : QSqlDatabase());
        // LOCK TABLE works only inside a transaction, so BEGIN comes first and the transaction is
        // left open on purpose: the lock lasts until release() rolls it back. ACCESS EXCLUSIVE is
        // the mode that conflicts even with a plain SELECT, so readers wait too.
        ok_ = q.exec(QStringLiteral("BEGIN")) &&
              q.exec(QStringLiteral("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE"));
    }
    ~HeldRuns() {
        // The connection is closed before its name is removed. The handle that release() uses is
        // local to it and gone by then; Qt warns and breaks the queries of a connection that is
        // removed while a handle is still in use.
        release();
        QSqlDatabase::removeDatabase(name_);
    }
    bool ok() const { return ok_; }
    void release() {
        // The false keeps the lookup from opening a closed connection again. A test may therefore
        // release the lock in its middle, and the destructor's second call finds the connection
        // closed and does nothing.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }

private:
    QString name_;
    bool ok_ = false;
};

}  // namespace

// What version 3 added to the checks, taken away again, as a database of version 2 has them.
QString versionTwoChecks() {
    // The order inside the text matters: the constraints go first and the functions last, because
    // the server will not drop a function that a constraint still uses. The primary key goes back
    // to the id alone; since version 3 it is the id together with the class. The text ends with a
    // semicolon, so another statement can follow it directly.
    return QStringLiteral(
        "ALTER TABLE runs DROP CONSTRAINT runs_started_check, DROP CONSTRAINT "
        "runs_repeat_of_check, DROP CONSTRAINT runs_sheet_check, DROP CONSTRAINT "
        "runs_wrong_count_problems, DROP CONSTRAINT runs_wrong_check, DROP CONSTRAINT "
        "runs_seconds_check, ADD CONSTRAINT runs_seconds_check CHECK (seconds >= 0), DROP "
        "CONSTRAINT runs_pkey, ADD PRIMARY KEY (id); ALTER TABLE children DROP CONSTRAINT "
        "children_name_check, ADD CONSTRAINT children_name_check CHECK (length(name) BETWEEN 1 AND "
        "20); DROP FUNCTION hyakumasu_sheet_ok(jsonb), hyakumasu_sheet_ok(bytea), "
        "hyakumasu_facts_ok, hyakumasu_numbers_ok, "
        "hyakumasu_fact_ok, hyakumasu_number_ok, hyakumasu_name_ok;");
}

// One server cluster serves all the tests. initTestCase starts it and makes roles, classes and
// children, and the slots then run in the order they are written. Runs that a test leaves behind
// stay on the server, so a later test counts by its own ids, by a day of its own, or as a
// difference from a count taken first. PgStore talks to the server directly, while SchoolStore
// keeps a run in an outbox file and sends it from a thread. Tests that bend the schema, the logins
// or the time zone put them back.
class SchoolTest : public QObject {
    Q_OBJECT

    PgCluster pg;
    // Holds the outbox files and is deleted with the test object. The server's data does not live
    // here.
    QTemporaryDir local;
    // Ids given by the server when initTestCase adds the children, 0 until then. The value 0 is
    // also the guest's id, so a test that ran after a failed setup would be sending guest runs.
    qint64 taro = 0;
    qint64 hanako = 0;
    qint64 jiro = 0;  // class B

    // One file for each machine name. Two stores given the same name share their waiting runs,
    // which the restart and mending tests do on purpose, one store after the other; other tests
    // need a name of their own.
    QString outbox(const QString& machine) const { return local.filePath(machine + ".sqlite"); }
    int serverCount(const QString& where = QStringLiteral("true")) {
        // The condition is pasted into the SQL as it stands, so text values bring their own
        // quotes. The count is the administrator's and takes in the runs of both classes.
        return pg.value("SELECT count(*) FROM runs WHERE " + where).toInt();
    }
    // The logins, with "hung" at a port that takes a connection and never answers.
    void loginsWithHung(int port) {
        // The tests written after the first use of this list need machine_a and teacher_a from it.
        // The logins with a wrong password and with an empty port are not in it; faults(), which
        // needs them, is written earlier.
        pg.writeLogins({{"hung", "m_a", "pa", port},
                        {"machine_a", "m_a", "pa"},
                        {"teacher_a", "t_a", "ta"},
                        {"teacher_b", "t_b", "tb"},
                        {"nopass", "m_c", ""}});
    }

private slots:
    void initTestCase() {
        QString why;
        QVERIFY2(pg.start(&why), qPrintable(why));
        // Each login inherits its rights from a group role of the shipped schema, so the tests
        // measure those rights and not ones granted here. The classes are inserted in this order
        // on purpose: class A becomes id 1 and class B id 2, and much of the SQL further down
        // names them by these numbers.
        QVERIFY2(
            pg.admin(QStringLiteral("CREATE ROLE m_a LOGIN PASSWORD 'pa' IN ROLE hyakumasu_machine;"
                                    "CREATE ROLE m_b LOGIN PASSWORD 'pb' IN ROLE hyakumasu_machine;"
                                    "CREATE ROLE m_c LOGIN PASSWORD 'pc' IN ROLE hyakumasu_machine;"
                                    "CREATE ROLE t_a LOGIN PASSWORD 'ta' IN ROLE hyakumasu_teacher;"
                                    "CREATE ROLE t_b LOGIN PASSWORD 'tb' IN ROLE hyakumasu_teacher;"
                                    "INSERT INTO classes (name, machine_role, teacher_role) VALUES "
                                    "('1くみ', 'm_a', 't_a'), ('2くみ', 'm_b', 't_b');")),
            qPrintable(pg.output()));
        // The first three logins work. The other three each fail in their own way for faults(): an
        // empty password, a password that is not the role's, and a port picked because nothing
        // listens on it.
        pg.writeLogins({
            {"machine_a", "m_a", "pa"},
            {"teacher_a", "t_a", "ta"},
            {"teacher_b", "t_b", "tb"},
            {"nopass", "m_c", ""},
            {"wrongpass", "m_b", "nope"},
            {"away", "m_a", "pa", PgCluster::freePort()},
        });
        // The names are added through the program as each class's own teacher, because a teacher
        // may not write names into another class. The ids come back through the pointer, and the
        // rest of the tests use them.
        PgStore teacher(school("teacher_a"), "setup-a");
        QVERIFY_OK(teacher.open());
        QVERIFY(teacher.addChild(QStringLiteral("たろう"), 1, &taro));
        QVERIFY(teacher.addChild(QStringLiteral("はなこ"), 2, &hanako));
        PgStore teacherB(school("teacher_b", kClassB), "setup-b");
        QVERIFY_OK(teacherB.open());
        QVERIFY(teacherB.addChild(QStringLiteral("じろう"), 3, &jiro));
    }

    // What a run is on the machine comes back from the server field by field.
    void roundTrip() {
        PgStore machine(school("machine_a"), "trip");
        QVERIFY_OK(machine.open());
        // Two seconds before midnight on the last day of a month: a shift by a time zone in either
        // direction would change the time, and most would move the date and the month too, so the
        // comparison of the start below cannot pass by luck.
        Run r = makeRun(hanako, 95, QDateTime(QDate(2026, 11, 30), QTime(23, 59, 58)));
        r.large = true;
        // Times are in tenths of a second. Ten problems at 40 and ninety at 5 make 850, or 85
        // seconds, which fits in the run's 95; the server refuses times that add up to more than
        // the run took, beyond a small slack.
        for (int k = 0; k < 100; ++k) r.cellTimes.push_back(k % 10 == 0 ? 40 : 5);
        r.source = Source::Repeat;
        r.repeatOf = QStringLiteral("earlier");
        QVERIFY(machine.keep(r));
        QVERIFY(machine.keep(r));  // again: nothing changes
        Run p = makeRun(0, 300);
        // The second form of a sheet: a unit with a list of problems instead of a grid. The sheet
        // is emptied first, so no headers or cells from makeRun stay in it and the comparison
        // after reading covers the list alone. It is a guest run, which PgStore sends when told
        // to; holding the guest's runs back is the work of SchoolStore.
        p.unit = 17;
        p.problems = 50;
        p.sheet = {};
        p.sheet.unit = 17;
        for (int k = 0; k < 100; ++k) p.sheet.problems[k] = {k % 9 + 1, k % 7 + 2, k % 4 + 1};
        QVERIFY(machine.keep(p));

        const QList<Run> back = machine.runs(hanako, 1, 100);
        QCOMPARE(back.size(), 1);
        Run b = back.front();
        QVERIFY(b.seq > 0);
        // The server gives each run a number of its own on arrival, which the run did not have on
        // the machine.
        b.seq = 0;
        QCOMPARE(b.started, r.started);  // the machine's wall clock, not shifted by a zone
        QVERIFY(b.id == r.id && b.child == r.child && b.unit == r.unit && b.large);
        QCOMPARE(b.seconds, 95);
        QVERIFY(b.wrong == r.wrong);
        QVERIFY(b.sheet == r.sheet);
        QCOMPARE(b.repeatOf, r.repeatOf);
        QCOMPARE(int(b.source), int(Source::Repeat));
        QVERIFY(b.cellTimes == r.cellTimes);
        // The teacher's period without the times, and with them (and their sheets) for the
        // board; a run without times has no sheet read for it either way.
        PgStore teacher(school("teacher_a"), "trip-teacher");
        const QDate day = r.started.date();
        const Answer<QList<NamedRun>> light = teacher.between(day, day);
        const Answer<QList<NamedRun>> timed = teacher.timedBetween(day, day);
        QVERIFY_OK(light.result);
        QVERIFY_OK(timed.result);
        // A run that is not found comes back as an empty Run, which has no times and no sheet
        // either. The check of 95 seconds on the timed list shows that the run was really found
        // there.
        const auto find = [&r](const QList<NamedRun>& runs) {
            for (const NamedRun& n : runs)
                if (n.run.id == r.id) return n.run;
            return Run{};
        };
        QVERIFY(find(light.value).cellTimes.empty());
        QCOMPARE(find(light.value).sheet.unit, 0);
        QVERIFY(find(timed.value).cellTimes == r.cellTimes);
        QVERIFY(find(timed.value).sheet == r.sheet);
        QCOMPARE(find(timed.value).seconds, 95);
        QVERIFY(teacher.runById(r.id).value->cellTimes == r.cellTimes);
        const QList<Run> guest = machine.runs(0, 17, 50);
        QCOMPARE(guest.size(), 1);
        QVERIFY(guest.front().sheet == p.sheet);
        QCOMPARE(serverCount(QStringLiteral("id = '%1'").arg(r.id)), 1);
    }

    // Two machines of one class, each with a child, and both sending one child's runs at the
    // same moment: every run once, under the right name.
    void twoMachinesTwoChildren() {
        // Earlier tests have left runs on the server, so this test counts from here. Each of the
        // two machines sends 30, which makes 60 more.
        const int before = serverCount();
        SchoolStore one(school("machine_a"), outbox("one"), 1h);
        SchoolStore two(school("machine_a"), outbox("two"), 1h);
        QVERIFY(one.open());
        QVERIFY(two.open());
        // The names come from the server in a round of sending and are kept on the machine, so
        // children() can list them only after one. Both stores log in as the same machine role and
        // thus belong to the same class.
        QVERIFY(one.sync().syncNow(20s));
        QVERIFY(two.sync().syncNow(20s));
        QStringList names;
        for (const Child& c : one.children()) names << c.name;
        QVERIFY2(
            names.contains(QStringLiteral("たろう")) && names.contains(QStringLiteral("はなこ")),
            qPrintable(names.join(',')));
        QVERIFY(!names.contains(QStringLiteral("じろう")));  // another class's name

        QList<Run> sentByOne, sentByTwo;
        for (int i = 0; i < 30; ++i) {
            sentByOne << makeRun(taro, 100 + i, QDateTime(QDate(2026, 12, 2), QTime(10, i)));
            // Machine two alternates between the children, 15 runs each, while machine one sends
            // 30 for taro. That gives the 45 and 15 counted at the end. The two use different
            // hours of the same day, a day no earlier test uses.
            sentByTwo << makeRun(i % 2 ? taro : hanako, 200 + i,
                                 QDateTime(QDate(2026, 12, 2), QTime(11, i)));
            QVERIFY(one.keep(sentByOne.back()));
            QVERIFY(two.keep(sentByTwo.back()));
        }
        // The threads do not check the result, because a failed check may only leave a function on
        // the test's own thread. The two calls after the joins do that, and they also pick up what
        // a round begun too early may have left.
        std::thread a([&] { one.sync().syncNow(30s); });
        std::thread b([&] { two.sync().syncNow(30s); });
        a.join();
        b.join();
        QVERIFY(one.sync().syncNow(30s));
        QVERIFY(two.sync().syncNow(30s));
        QCOMPARE(one.sync().status().waiting, 0);
        QCOMPARE(two.sync().status().waiting, 0);
        QCOMPARE(serverCount(), before + 60);

        // An outbox copied to a second machine sends nothing twice.
        QVERIFY(two.keep(sentByOne.front()));
        QVERIFY(two.sync().syncNow(30s));
        QCOMPARE(serverCount(), before + 60);

        PgStore teacher(school("teacher_a"), "teacher-view");
        const QList<NamedRun> day = teacher.day(QDate(2026, 12, 2)).value;
        int taroRuns = 0, hanakoRuns = 0;
        for (const NamedRun& n : day) {
            taroRuns += n.name == QStringLiteral("たろう");
            hanakoRuns += n.name == QStringLiteral("はなこ");
        }
        QCOMPARE(taroRuns, 45);
        QCOMPARE(hanakoRuns, 15);
        const QList<FactCount> missed =
            teacher.mostMissed(QDate(2026, 12, 2), QDate(2026, 12, 2), 5).value;
        // Each of the 60 runs carries the same two facts from makeRun, so there are exactly two
        // entries and each is counted 60 times.
        QVERIFY(missed.size() == 2);
        QCOMPARE(missed.front().count, 60);
    }

    // The server goes away in the middle of a drill and comes back: the run waits on the
    // machine and arrives once.
    void serverStoppedDuringDrill() {
        SchoolStore machine(school("machine_a"), outbox("drill"), 1h);
        QVERIFY(machine.open());
        const Run first = makeRun(taro, 111);
        QVERIFY(machine.keep(first));
        QVERIFY(machine.sync().syncNow(20s));
        QVERIFY(machine.sync().status().connected);

        QVERIFY2(pg.stop(), qPrintable(pg.output()));
        const Run during = makeRun(taro, 122);
        QVERIFY(machine.keep(during));
        // syncNow answers that the round has ended in time, not that it reached the server: it is
        // true here with the server stopped. What the round achieved is read from status(), where
        // the fault says ServerAway and the one unsent run is still waiting.
        QVERIFY(machine.sync().syncNow(20s));
        SchoolSync::Status s = machine.sync().status();
        QVERIFY(!s.connected);
        QCOMPARE(s.fault, Result::fail(Fault::ServerAway));
        QCOMPARE(s.waiting, 1);
        // Two runs, although the first was already sent: the outbox keeps a run after the server
        // has it, so the machine can still show its own history when the server is away.
        QCOMPARE(machine.allRuns().size(), 2);           // kept on the machine all the same
        QCOMPARE(machine.children().size() >= 2, true);  // names still there

        QVERIFY2(pg.startServer(), qPrintable(pg.output()));
        QVERIFY(machine.sync().syncNow(20s));
        s = machine.sync().status();
        QVERIFY2(s.connected, faultOf(s.fault).constData());
        QCOMPARE(s.waiting, 0);
        // A further round after the successful one, so the count of exactly 2 below also shows
        // that nothing is sent a second time.
        QVERIFY(machine.sync().syncNow(20s));
        QCOMPARE(serverCount(QStringLiteral("id IN ('%1', '%2')").arg(first.id, during.id)), 2);
    }

    // A child changes seats: what she played on one machine is her history on the next, with
    // the runs still waiting there added once each; without the server the machine's own runs
    // show and the answer says it may lack some.
    void aChildsRunsFollowHerToAnotherMachine() {
        SchoolStore one(school("machine_a"), outbox("follow-one"), 1h);
        SchoolStore two(school("machine_a"), outbox("follow-two"), 1h);
        QVERIFY(one.open());
        QVERIFY(two.open());
        Run first = makeRun(hanako, 66, QDateTime(QDate(2026, 12, 3), QTime(9, 0)));
        // No other test keeps runs of unit 5 for hanako, so the sizes checked below are exact,
        // although earlier tests left runs of hers in other units.
        first.unit = 5;
        first.problems = 50;
        first.ending = Ending::Passed;
        Run paper = first;
        paper.id = newRunId();
        paper.started = first.started.addSecs(600);
        paper.source = Source::Paper;
        paper.sheetNo = QStringLiteral("3F7KX2");
        QVERIFY(one.keep(first));
        QVERIFY(one.keep(paper));
        QVERIFY(one.sync().syncNow(20s));
        QCOMPARE(
            pg.value(QStringLiteral("SELECT sheet_no FROM runs WHERE id = '%1'").arg(paper.id)),
            QStringLiteral("3F7KX2"));

        // Machine two never kept these two runs, so they can only come from the server. runs()
        // takes the child, the unit and the number of problems; the same question with 30 problems
        // must find none.
        QList<Run> seen = two.runs(hanako, 5, 50);
        QVERIFY(!two.partial());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].id, first.id);
        QCOMPARE(seen[0].seconds, 66);
        QCOMPARE(seen[1].sheetNo, QStringLiteral("3F7KX2"));
        QCOMPARE(two.latest(hanako)->id, paper.id);
        QVERIFY(two.run(first.id).has_value());  // "the same sheet again" finds it
        QVERIFY(two.run(first.id)->sheet == first.sheet);
        QVERIFY(two.runs(hanako, 5, 30).isEmpty());

        QVERIFY(pg.stop());
        Run away = first;
        away.id = newRunId();
        away.started = first.started.addDays(1);
        QVERIFY(two.keep(away));
        QVERIFY(two.sync().syncNow(20s));
        // What machine two read from the server a moment ago is not stored on it, so with the
        // server stopped it shows only the run it kept itself. partial() turns true to say that
        // the answer may lack runs, and latest() must set it just as runs() does.
        seen = two.runs(hanako, 5, 50);
        QVERIFY(two.partial());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].id, away.id);
        QCOMPARE(two.latest(hanako)->id, away.id);
        QVERIFY(two.partial());

        QVERIFY(pg.startServer());
        QVERIFY(two.sync().syncNow(20s));
        QCOMPARE(two.sync().status().waiting, 0);
        // The third run is now both in this machine's outbox and on the server. The two lists are
        // joined by id, so it appears once. Without that, four runs would come back here.
        seen = two.runs(hanako, 5, 50);
        QVERIFY(!two.partial());
        QStringList ids;
        for (const Run& r : seen) ids << r.id;
        QCOMPARE(ids, (QStringList{first.id, paper.id, away.id}));  // each once, server's order
        QCOMPARE(one.runs(hanako, 5, 50).size(), 3);
        QCOMPARE(one.latest(hanako)->id, away.id);
    }

    // The guest is nobody the teacher knows: its runs stay on the machine that played them.
    void theGuestsRunsStayOnTheMachine() {
        SchoolStore machine(school("machine_a"), outbox("guest"), 1h);
        QVERIFY(machine.open());
        Run guest = makeRun(guestId, 88);
        guest.unit = 6;
        QVERIFY(machine.keep(guest));
        QVERIFY(machine.sync().syncNow(20s));
        QVERIFY(machine.sync().status().connected);
        // Nothing waiting and nothing on the server: the guest's run is not counted as unsent, or
        // the machine would report a run waiting for ever. The machine still finds it, and the
        // answer is not partial, as there is nothing to ask the server about a guest.
        QCOMPARE(machine.sync().status().waiting, 0);
        QCOMPARE(serverCount(QStringLiteral("id = '%1'").arg(guest.id)), 0);
        QCOMPARE(machine.runs(guestId, 6, 100).size(), 1);
        QCOMPARE(machine.latest(guestId)->id, guest.id);
        QVERIFY(!machine.partial());
    }

    // A database of the first version is brought up by the upgrade scripts in order, each
    // once; until then the machines are told it is old ("older schema" above).
    void anOldDatabaseIsUpgraded() {
        QVERIFY(pg.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE oldform")));
        const QString db = QStringLiteral("oldform");
        QVERIFY(
            pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/tests/storage/schema-3.sql"), db));
        // The starting file is a schema of version 3, so it is taken apart down to version 1. The
        // trigger goes before its function and the function before the column it fills, as each
        // depends on the next.
        QVERIFY(pg.psql(db, QStringLiteral("DROP TRIGGER runs_machine ON runs; DROP FUNCTION "
                                           "runs_machine(); ALTER TABLE runs DROP COLUMN machine; "
                                           "ALTER TABLE runs DROP COLUMN sheet_no; UPDATE "
                                           "schema_version SET version = 1; ") +
                                versionTwoChecks()));
        // Each step, and what shows that it was made.
        const std::pair<int, const char*> steps[] = {
            {2,
             "SELECT count(*) FROM information_schema.columns WHERE table_name = 'runs' AND "
             "column_name = 'sheet_no'"},
            {3,
             "SELECT count(*) FROM information_schema.columns WHERE table_name = 'runs' AND "
             "column_name = 'machine'"},
            {4, "SELECT count(*) FROM pg_partitioned_table WHERE partrelid = 'runs'::regclass"},
            {5,
             "SELECT count(*) FROM pg_constraint WHERE conrelid = 'runs'::regclass AND conname = "
             "'runs_cell_times_check' AND convalidated"},
            {6, "SELECT count(*) FROM pg_tables WHERE tablename = 'class_months'"},
            {7,
             "SELECT count(*) FROM information_schema.columns WHERE table_name = 'class_months' "
             "AND column_name = 'facts'"}};
        // The scripts are run one by one in the order of their versions. After each, a query that
        // can only answer 1 if the step was really made is asked, and then the same script is run
        // again and must fail, which shows that a script refuses a database already at its
        // version.
        for (const auto& [version, made] : steps) {
            const QString upgrade =
                QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-%1.sql").arg(version);
            QVERIFY2(pg.psqlFile(upgrade, db), qPrintable(pg.output()));
            QCOMPARE(pg.value(QLatin1String(made), db), QStringLiteral("1"));
            QVERIFY(!pg.psqlFile(upgrade, db));  // a second time changes nothing
        }
        QCOMPARE(pg.value(QStringLiteral("SELECT max(version) FROM schema_version"), db),
                 QString::number(kSchoolSchemaVersion));
        // Six steps from version 1 leave seven rows, so each step added its own row and the
        // refused second runs added none.
        QCOMPARE(pg.value(QStringLiteral("SELECT count(*) FROM schema_version"), db),
                 QStringLiteral("7"));
    }

    // A restarted program sends what the last one left waiting.
    void waitingRunsSentAtStart() {
        Run left = makeRun(hanako, 140);
        left.cellTimes.assign(100, 12);
        {
            // The outbox is opened, filled and closed inside this block, before the store opens
            // the same file, as when one program ends and the next starts. Each run is stored with
            // the name of its class. The 100 times of 12 tenths make 120 seconds, within the run's
            // 140.
            Outbox box(outbox("restart"), "restart-before");
            QVERIFY(box.open());
            QVERIFY(box.add(kClassA, left));
        }
        SchoolStore machine(school("machine_a"), outbox("restart"), 1h);
        QVERIFY(machine.open());
        QVERIFY(machine.sync().syncNow(20s));
        QCOMPARE(machine.sync().status().waiting, 0);
        QCOMPARE(serverCount(QStringLiteral("id = '%1'").arg(left.id)), 1);
        // The problems' times went through the outbox's text to the server.
        QCOMPARE(pg.value(QStringLiteral("SELECT encode(cell_times, 'hex') FROM runs WHERE id = "
                                         "'%1'")
                              .arg(left.id)),
                 QString::fromLatin1(encodeCellTimes(left.cellTimes).toHex()));
    }

    // A run the server refuses for what it holds (here a name the teacher has removed) stays
    // on the machine, is said once, and is not sent again and again.
    void refusedRunStaysOnTheMachine() {
        SchoolStore machine(school("machine_a"), outbox("refused"), 1h);
        QVERIFY(machine.open());
        // No child has this id, so the server's reference to the children fails for good and
        // sending again could not help. The round therefore counts the run as refused and no
        // longer as waiting, while allRuns() still has it.
        const Run gone = makeRun(987654, 90);
        QVERIFY(machine.keep(gone));
        QVERIFY(machine.sync().syncNow(20s));
        const SchoolSync::Status s = machine.sync().status();
        QCOMPARE(s.refused, 1);
        QCOMPARE(s.refusedWhy.fault, Fault::DataRefused);
        QVERIFY(!s.refusedWhy.detail.isEmpty());  // the server's own words
        QCOMPARE(s.waiting, 0);
        QCOMPARE(machine.allRuns().size(), 1);
        // Taking the notices also empties them, so the same refusal is not shown to the person
        // again. The count of refused runs in status() is separate and stays at 1 after another
        // round.
        QCOMPARE(machine.takeNotice(), QList<Result>{s.refusedWhy});
        QVERIFY(machine.takeNotice().isEmpty());  // said once
        QVERIFY(machine.sync().syncNow(20s));
        QCOMPARE(machine.sync().status().refused, 1);
        QCOMPARE(serverCount(QStringLiteral("id = '%1'").arg(gone.id)), 0);
    }

    void machineRights_data() {
        QTest::addColumn<QString>("sql");
        // 42501 is the server's code for a missing right. Reading another class is not an error
        // but finds no rows, so those cases expect success with 0 rows, and the two kinds of
        // answer must not be mixed up when a row is added.
        QTest::addColumn<QString>("state");  // expected SQLSTATE, empty: works
        QTest::addColumn<int>("rows");
        QTest::newRow("update a run") << "UPDATE runs SET seconds = 1"
                                      << "42501" << 0;
        QTest::newRow("delete a run") << "DELETE FROM runs"
                                      << "42501" << 0;
        QTest::newRow("add a name") << "INSERT INTO children (class_id, name) SELECT id, 'x' "
                                       "FROM classes"
                                    << "42501" << 0;
        // The class is named once through the classes table and once as the bare number 2. The
        // machine cannot see class B in that table, so the first half finds no row and by itself
        // would insert nothing and succeed; the second half makes sure that a row is really tried.
        QTest::newRow("run into another class")
            << "INSERT INTO runs (id, class_id, started, unit, problems, large, seconds, "
               "wrong_count, ending, source) SELECT 'sneak', id, now(), 1, 100, false, 1, 0, 1, "
               "1 FROM classes WHERE name = '2くみ' UNION ALL SELECT 'sneak', 2, now(), 1, 100, "
               "false, 1, 0, 1, 1"
            << "42501" << 0;
        QTest::newRow("another class's names") << "SELECT * FROM children WHERE class_id = 2"
                                               << "" << 0;
        QTest::newRow("another class's runs") << "SELECT * FROM runs WHERE class_id = 2"
                                              << "" << 0;
        QTest::newRow("another class") << "SELECT * FROM classes WHERE id = 2"
                                       << "" << 0;
        // Exactly taro and hanako. This holds because tests that add further names to class A
        // either remove them again or are written further down.
        QTest::newRow("own names") << "SELECT * FROM children"
                                   << "" << 2;
        QTest::newRow("write a class's month")
            << "INSERT INTO class_months (class_id, month, runs, csv) VALUES (1, '2020-02-01', 0, "
               "'')"
            << "42501" << 0;
        QTest::newRow("drop a class's month") << "DELETE FROM class_months"
                                              << "42501" << 0;
        QTest::newRow("build the months") << "SELECT hyakumasu_build_months()"
                                          << "42501" << 0;
        QTest::newRow("another class's months") << "SELECT * FROM class_months WHERE class_id = 2"
                                                << "" << 0;
        QTest::newRow("a period's CSV")
            << "SELECT * FROM hyakumasu_period_csv(1, '2020-01-01', '2030-01-01')"
            << "42501" << 0;
        QTest::newRow("a period's missed facts")
            << "SELECT * FROM hyakumasu_period_missed(1, '2020-01-01', '2030-01-01')"
            << "42501" << 0;
    }
    void machineRights() {
        QFETCH(QString, sql);
        QFETCH(QString, state);
        QFETCH(int, rows);
        // Puts one run and one kept month into class B, so that finding 0 rows means they are
        // hidden and not that there are none. The slot runs once for each table row, and ON
        // CONFLICT lets the second and later times pass.
        QVERIFY(pg.admin(QStringLiteral("INSERT INTO runs (id, class_id, child_id, started, unit, "
                                        "problems, large, seconds, "
                                        "wrong_count, ending, source) VALUES ('b-run', 2, %1, "
                                        "'2026-12-01 08:00', 1, 100, false, 1, 0, 1, "
                                        "1) ON CONFLICT DO NOTHING; INSERT INTO class_months "
                                        "VALUES (2, '2020-01-01', 1, '\\x00') ON CONFLICT DO "
                                        "NOTHING")
                             .arg(jiro)));
        RawLogin m("machine_a");
        QVERIFY(m.ok());
        int got = -1;
        QCOMPARE(m.exec(sql, &got), state);
        if (state.isEmpty()) QCOMPARE(got, rows);
        // Whatever the statement answered, the data is looked at too: class B still has its one
        // run, so nothing was deleted or slipped in, and no run of class A took the value 1 of the
        // attempted update. The run of class B has 1 second itself, hence the class in the second
        // condition.
        QCOMPARE(serverCount(QStringLiteral("class_id = 2")), 1);
        QCOMPARE(serverCount(QStringLiteral("seconds = 1 AND class_id = 1")), 0);
    }

    void teacherRights() {
        RawLogin t("teacher_a");
        QVERIFY(t.ok());
        QCOMPARE(t.exec("UPDATE runs SET seconds = 1"), QStringLiteral("42501"));
        QCOMPARE(t.exec("INSERT INTO children (class_id, name) VALUES (2, 'x')"),
                 QStringLiteral("42501"));
        int rows = -1;
        QCOMPARE(t.exec("SELECT * FROM runs WHERE class_id = 2", &rows), QString());
        QCOMPARE(rows, 0);
        QCOMPARE(t.exec("UPDATE class_months SET runs = 0"), QStringLiteral("42501"));
        QCOMPARE(t.exec("SELECT * FROM class_months WHERE class_id = 2", &rows), QString());
        QCOMPARE(rows, 0);
        // Asked of another class, the period's questions see what the teacher sees: nothing
        // of its runs, nor of its kept months.
        for (const char* asked :
             {"SELECT 1 FROM hyakumasu_period_csv(2, '2020-01-01', '2030-01-01') WHERE "
              "run_count > 0 OR bytes IS NOT NULL",
              "SELECT 1 FROM hyakumasu_period_missed(2, '2020-01-01', '2030-01-01') WHERE "
              "counts IS NOT NULL OR lists IS NOT NULL"}) {
            QCOMPARE(t.exec(QLatin1String(asked), &rows), QString());
            QCOMPARE(rows, 0);
        }
        // The teacher's own class: names kept, a removed name takes its runs along.
        PgStore teacher(school("teacher_a"), "teacher-rights");
        qint64 id = 0;
        QVERIFY(teacher.addChild(QStringLiteral("さぶろう"), 1, &id));
        // The same name in the same class a second time is refused. The rename after it must work
        // with the id that the first call gave.
        QVERIFY(!teacher.addChild(QStringLiteral("さぶろう"), 1));
        QVERIFY(teacher.renameChild(id, QStringLiteral("しろう"), 2));
        PgStore machine(school("machine_a"), "teacher-rights-m");
        QVERIFY(machine.keep(makeRun(id, 100)));
        QCOMPARE(teacher.runCount(id), 1);
        // The machine's login may not remove a name while the teacher's may, and the name's run
        // goes with it. The count of 1 before shows that there was a run to lose.
        QVERIFY(!machine.removeChild(id));
        QVERIFY(teacher.removeChild(id));
        QCOMPARE(serverCount(QStringLiteral("child_id = %1").arg(id)), 0);
        // A valid login asking for a class that is not its own: opening already fails, so no later
        // call could read or write in the wrong class.
        PgStore other(school("teacher_a", kClassB), "teacher-other");
        QVERIFY(!other.open());
    }

    // Each fault: a clear message, the run kept on the machine, and sent once it is mended.
    void faults_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("breakSql");
        QTest::addColumn<QString>("mendSql");
        // The whole Result is compared, kind and detail, so the detail a person is shown, such as
        // the service, the class or the version found, is part of the test. breakSql and mendSql
        // are run as the administrator; an empty mendSql marks a fault that lies in the settings
        // and that no statement to the server can mend.
        QTest::addColumn<Result>("fault");
        QTest::newRow("wrong service") << "nosuch" << kClassA << ""
                                       << "" << Result::fail(Fault::NoService, "nosuch");
        QTest::newRow("no password") << "nopass" << kClassA << ""
                                     << "" << Result::fail(Fault::LoginRefused);
        QTest::newRow("wrong password") << "wrongpass" << kClassA << ""
                                        << "" << Result::fail(Fault::LoginRefused);
        QTest::newRow("server away") << "away" << kClassA << ""
                                     << "" << Result::fail(Fault::ServerAway);
        // A class that exists but belongs to another login gives the same answer as one that does
        // not exist at all, the row below. A machine thus cannot find out which classes there are.
        QTest::newRow("another class") << "machine_a" << kClassB << ""
                                       << "" << Result::fail(Fault::NoClass, kClassB);
        QTest::newRow("unknown class") << "machine_a"
                                       << "9くみ"
                                       << ""
                                       << "" << Result::fail(Fault::NoClass, "9くみ");
        const QString mendVersion =
            QStringLiteral("UPDATE schema_version SET version = %1").arg(kSchoolSchemaVersion);
        const QString newer = QString::number(kSchoolSchemaVersion + 1);
        QTest::newRow("older schema")
            << "machine_a" << kClassA << "UPDATE schema_version SET version = 1" << mendVersion
            << Result::fail(Fault::SchemaOld, "1");
        // A server not yet given the problems' times would refuse every run that has them.
        QTest::newRow("version 4, before the problems' times")
            << "machine_a" << kClassA << "UPDATE schema_version SET version = 4" << mendVersion
            << Result::fail(Fault::SchemaOld, "4");
        QTest::newRow("version 5, before the class months")
            << "machine_a" << kClassA << "UPDATE schema_version SET version = 5" << mendVersion
            << Result::fail(Fault::SchemaOld, "5");
        // A server without the period's functions could answer no CSV.
        QTest::newRow("version 6, before the period's functions")
            << "machine_a" << kClassA << "UPDATE schema_version SET version = 6" << mendVersion
            << Result::fail(Fault::SchemaOld, "6");
        QTest::newRow("newer schema")
            << "machine_a" << kClassA << "UPDATE schema_version SET version = " + newer
            << mendVersion << Result::fail(Fault::SchemaNew, newer);
        QTest::newRow("rights taken away")
            << "machine_a" << kClassA << "REVOKE INSERT ON runs FROM hyakumasu_machine"
            << "GRANT INSERT ON runs TO hyakumasu_machine" << Result::fail(Fault::NoRights);
        QTest::newRow("no schema")
            << "machine_a" << kClassA << "ALTER TABLE schema_version RENAME TO old_version"
            << "ALTER TABLE old_version RENAME TO schema_version" << Result::fail(Fault::NoSchema);
    }
    void faults() {
        QFETCH(QString, service);
        QFETCH(QString, cls);
        QFETCH(QString, breakSql);
        QFETCH(QString, mendSql);
        QFETCH(Result, fault);
        if (!breakSql.isEmpty()) QVERIFY(pg.admin(breakSql));
        // A file for each row of the table, named after it, so that a run left waiting by one
        // fault cannot be sent or counted in the next.
        const QString file = outbox(QStringLiteral("fault-") + QTest::currentDataTag());
        Run r = makeRun(taro, 77);
        {
            SchoolStore machine(school(service, cls), file, 1h);
            QVERIFY(machine.open());
            QVERIFY(machine.keep(r));
            QVERIFY(machine.sync().syncNow(30s));
            const SchoolSync::Status s = machine.sync().status();
            QVERIFY(!s.connected);
            // The store works as usual for the drill: it opens, keeps the run and lists it, and
            // the fault shows only in status(). The version, the rights and the class are thus
            // judged when the sender connects, and the run is not marked as refused but goes on
            // waiting.
            QCOMPARE(s.fault, fault);
            QCOMPARE(s.waiting, 1);
            QCOMPARE(machine.allRuns().size(), 1);
        }
        if (mendSql.isEmpty()) return;
        QVERIFY(pg.admin(mendSql));
        // A new store on the same file, after the block above has closed the first one, so this
        // also shows that a run survives the restart of a program that never reached the server.
        SchoolStore machine(school(service, cls), file, 1h);
        QVERIFY(machine.open());
        QVERIFY(machine.sync().syncNow(30s));
        QCOMPARE(machine.sync().status().waiting, 0);
        QCOMPARE(serverCount(QStringLiteral("id = '%1'").arg(r.id)), 1);
    }

    // A server that takes the connection and never answers holds only the sending thread.
    void hungServerHoldsNoDrill() {
        QTcpServer hung;
        // Port 0 lets the system choose a free one. The system completes the connection for a
        // listening socket by itself, so the client gets through and then waits for an answer that
        // this test never writes.
        QVERIFY(hung.listen(QHostAddress::LocalHost, 0));
        loginsWithHung(hung.serverPort());
        SchoolStore machine(school("hung"), outbox("hung"), 1h);
        QVERIFY(machine.open());
        const qint64 rounds = machine.sync().status().rounds;
        // Waits until the sending thread has really connected. Without this, the runs below could
        // be kept before the thread had got stuck, and the test would prove nothing.
        // waitForNewConnection is there because it watches the socket without needing an event
        // loop.
        QTRY_VERIFY(hung.hasPendingConnections() || hung.waitForNewConnection(100));
        for (int i = 0; i < 5; ++i) QVERIFY(machine.keep(makeRun(taro, 100 + i)));
        // Still stuck in its connection, which gives up only after seconds.
        QCOMPARE(machine.sync().status().rounds, rounds);
        QCOMPARE(machine.allRuns().size(), 5);
        // A child's history waits for it a few seconds at most, then once more not at all.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(machine.runs(taro, 1, 100).size(), 5);
        QVERIFY(machine.partial());
        // The first question may wait for the server for a few seconds before it answers with the
        // machine's own five runs. The second is held to half a second, so the store has to
        // remember that the server did not answer instead of trying it again at once.
        QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        clock.restart();
        QVERIFY(machine.latest(taro).has_value());
        QVERIFY(machine.partial());
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    }

    // Ending the program while a round waits on such a server takes two seconds at most; the
    // run waits in the outbox and goes at the next start.
    void hungServerHoldsTheEndTwoSecondsAtMost() {
        QTcpServer hung;
        QVERIFY(hung.listen(QHostAddress::LocalHost, 0));
        loginsWithHung(hung.serverPort());
        const QString file = outbox(QStringLiteral("hung-end"));
        {
            // Names already there: the start waits for none.
            Outbox box(file, "hung-end-names");
            QVERIFY(box.open());
            QVERIFY(box.setRoster(kClassA, {{taro, QStringLiteral("たろう"), 1}}));
        }
        const Run r = makeRun(taro, 133);
        QElapsedTimer clock;
        {
            SchoolStore machine(school("hung"), file, 1h);
            QVERIFY(machine.open());
            QTRY_VERIFY(hung.hasPendingConnections() || hung.waitForNewConnection(100));
            QVERIFY(machine.keep(r));
            // Started as the last thing in the block, so what is measured is the store's
            // destructor, which has to stop a thread that is waiting on the network. Keeping the
            // run and opening the store are not counted.
            clock.start();
        }
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        SchoolStore again(school("machine_a"), file, 1h);
        QVERIFY(again.open());
        QVERIFY(again.sync().syncNow(20s));
        QCOMPARE(serverCount(QStringLiteral("id = '%1'").arg(r.id)), 1);
    }

    // Every connection gives up on a server that went silent and on a statement that runs too
    // long, on both ends: what the server was told, and the machine's own socket.
    void everyConnectionHasItsTimeLimits() {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            // The options are the ones the program itself builds from its settings, so a limit
            // lost there shows here. The connection is a plain one because the test needs its
            // driver's handle, which the stores do not give out.
            db.setConnectOptions(school("machine_a").connectOptions());
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            const auto shown = [&db](const QString& setting) {
                QSqlQuery q(db);
                return q.exec(QStringLiteral("SHOW ") + setting) && q.next() ? q.value(0).toString()
                                                                             : QString();
            };
            // The first list is what the server's session says of itself, the second the options
            // of this machine's socket, with the same numbers. A silent peer is noticed after 10
            // idle seconds and three probes 5 seconds apart, 25 seconds in all, and data sent but
            // not acknowledged is given up after 20,000 milliseconds. Each end needs its own
            // settings, as either one can vanish.
            const QList<std::pair<QString, QString>> server{{"statement_timeout", "20s"},
                                                            {"tcp_keepalives_idle", "10"},
                                                            {"tcp_keepalives_interval", "5"},
                                                            {"tcp_keepalives_count", "3"},
                                                            {"tcp_user_timeout", "20000"}};
            for (const auto& [setting, value] : server) QCOMPARE(shown(setting), value);

            const QVariant handle = db.driver()->handle();
            // The handle is a pointer inside a QVariant, and the code below reads it without a
            // typed conversion. The type's name is checked first because it differs between
            // releases of the driver, and reading another type this way would give a wild pointer.
            QVERIFY(qstrcmp(handle.typeName(), "pg_conn*") == 0 ||
                    qstrcmp(handle.typeName(), "PGconn*") == 0);
            // The function is looked up in the client library by name while the test runs, so the
            // test need not be linked with it or include its header. The library stays loaded
            // after the temporary QLibrary is gone, so the pointer remains good; if the lookup
            // fails it is null, which the next line catches.
            const auto socketOf = reinterpret_cast<int (*)(const void*)>(
                QLibrary(QStringLiteral("pq"), 5).resolve("PQsocket"));
            QVERIFY(socketOf);
            const int fd = socketOf(*static_cast<void* const*>(handle.constData()));
            const QList<std::tuple<int, int, int>> machine{{SOL_SOCKET, SO_KEEPALIVE, 1},
                                                           {IPPROTO_TCP, TCP_KEEPIDLE, 10},
                                                           {IPPROTO_TCP, TCP_KEEPINTVL, 5},
                                                           {IPPROTO_TCP, TCP_KEEPCNT, 3},
                                                           {IPPROTO_TCP, TCP_USER_TIMEOUT, 20000}};
            for (const auto& [level, option, value] : machine) {
                int got = -1;
                socklen_t size = sizeof got;
                QCOMPARE(::getsockopt(fd, level, option, &got, &size), 0);
                QCOMPARE(got, value);
            }
        }
        // Outside the block, where the database handle and the queries made from it have ended;
        // the name can only be removed cleanly then.
        QSqlDatabase::removeDatabase(name);
    }

    // A statement the server is slow to answer ends at its limit, says so, and leaves the
    // connection working.
    void aStatementEndsAtItsTimeLimit() {
        SchoolConfig c = school("teacher_a");
        // One second in place of the usual limit, so the test need not wait for long. It has to be
        // set before the store is made, as the store takes its settings from this copy.
        c.statementLimit = 1s;
        PgStore teacher(c, "limit");
        QVERIFY_OK(teacher.open());
        HeldRuns held(pg);
        QVERIFY(held.ok());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(teacher.childRuns(taro).result.fault, Fault::TimedOut);
        // The lower bound shows that the limit ended the statement and not some error that came at
        // once; it leaves a tenth of a second for the two clocks to differ. The upper bound shows
        // that it did not wait for the lock, which is still held here.
        QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 5000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(teacher.isOpen());
        held.release();
        // The same store and connection as before. Only the statement was given up, so with the
        // lock released the same question must now be answered.
        QVERIFY_OK(teacher.childRuns(taro).result);
    }

    // A question that waits for a slow server, and the one behind it, are given up at once
    // when the person says so; the next is answered as ever.
    void aWaitIsCancelledAtOnce() {
        // The keeper calls this function to make its store and reports the outcome through the
        // reference. The first flush() waits until that is done, so that the questions below meet
        // an open store and the time measured later does not include connecting.
        Keeper keeper([](Result& outcome) -> std::unique_ptr<Store> {
            auto s = std::make_unique<PgStore>(school("teacher_a"), "cancel");
            outcome = s->open();
            return s;
        });
        keeper.open();
        keeper.flush();
        QObject asker;
        QList<Result> answers;
        const auto ask = [&] {
            // The question runs on the store and the answer comes back to the asker through the
            // event loop, which is why the test has to wait with macros that run that loop. The
            // NoStore value is the answer in case there is no store to ask.
            keeper.ask<Result>(
                &asker,
                [this](Store& s) { return dynamic_cast<PgStore&>(s).childRuns(taro).result; },
                Result::fail(Fault::NoStore), [&answers](const Result& r) { answers << r; });
        };
        HeldRuns held(pg);
        QVERIFY(held.ok());
        // Asked twice on purpose. The first question is held at the server by the lock, the second
        // has not started and stands behind it. Cancelling must end both, although only the first
        // has a statement to stop.
        ask();
        ask();
        // Gives the first question time to reach the lock. That no answer has come by then shows
        // that it is really waiting when cancel() is called.
        QTest::qWait(300);
        QVERIFY(answers.isEmpty());
        QElapsedTimer clock;
        clock.start();
        keeper.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 5000);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        for (const Result& r : answers) QCOMPARE(r.fault, Fault::Cancelled);
        held.release();
        // The third question goes to the same keeper. It shows that cancelling ends only what was
        // asked before it and does not leave the keeper refusing everything after.
        ask();
        QTRY_COMPARE(answers.size(), 3);
        QVERIFY_OK(answers[2]);
    }

    // Settings a school's machine may have: a family's file names no school; a school's with a
    // wrong value stays a school's and says which key is wrong. Words and keys in any case.
    void config_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("school");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("tls");
        // The class name may have 40 characters. The character used takes three bytes in the file,
        // so a limit counted in bytes would already refuse the name of 40.
        const QString long40 = QString(40, QChar(u'あ')), long41 = QString(41, QChar(u'あ'));
        QTest::newRow("family") << "[other]\nx=1\n"
                                << false << ""
                                << "";
        QTest::newRow("school") << "[school]\nservice=hyakumasu\nclass=3年2組\ntls=require\n"
                                << true << ""
                                << "require";
        QTest::newRow("tls by default") << "[school]\nservice=hyakumasu\nclass=3年2組\n"
                                        << true << ""
                                        << "verify-full";
        QTest::newRow("words and keys in capitals")
            << "[School]\nService=hyakumasu\nCLASS=3年2組\nTLS=REQUIRE\n"
            << true << ""
            << "require";
        QTest::newRow("class of 40") << "[school]\nservice=s\nclass=" + long40 + "\n"
                                     << true << ""
                                     << "verify-full";
        // A service with a blank in it would read as the service x followed by a further
        // connection option, so it is refused as a wrong value. The file still counts as a
        // school's.
        QTest::newRow("options in the service")
            << "[school]\nservice=\"x host=evil.example\"\nclass=a\n"
            << true << "の service が ただしく ありません"
            << "verify-full";
        QTest::newRow("no service") << "[school]\nclass=a\n"
                                    << true << "の service が ありません"
                                    << "verify-full";
        QTest::newRow("no class") << "[school]\nservice=s\n"
                                  << true << "の class が ありません"
                                  << "verify-full";
        QTest::newRow("class of 41") << "[school]\nservice=s\nclass=" + long41 + "\n"
                                     << true << "の class が ながすぎます（40もじ まで）"
                                     << "verify-full";
        // The wrong word is reported and also left in the tls field as written; it is the problem
        // text that makes the settings unusable. It is not quietly replaced by the default.
        QTest::newRow("bad tls") << "[school]\nservice=s\nclass=a\ntls=disable\n"
                                 << true << "の tls は"
                                 << "disable";
    }
    void config() {
        QFETCH(QString, text);
        QFETCH(bool, school);
        QFETCH(QString, problem);
        QFETCH(QString, tls);
        QTemporaryDir first, second;
        // Only the last of the three places has the file. The search must therefore go on past a
        // directory without one and past an entry that is not an absolute path, in the order in
        // which the variable lists them.
        QDir(second.path()).mkpath("hyakumasu");
        QFile f(second.filePath("hyakumasu/hyakumasu.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        qputenv("XDG_CONFIG_DIRS", (first.path() + ":relative:" + second.path()).toUtf8());
        QString why;
        const std::optional<SchoolConfig> c = loadSchoolConfig(&why);
        // Taken away before the first check, since a failed check returns at once and would
        // otherwise leave later tests reading this directory.
        qunsetenv("XDG_CONFIG_DIRS");
        QCOMPARE(c.has_value(), school);
        // The message also names the file, whose path changes from run to run, so only its fixed
        // part is looked for. With no problem expected, the message must be empty.
        QVERIFY2(problem.isEmpty() ? why.isEmpty() : why.contains(problem), qPrintable(why));
        if (!school) return;
        QCOMPARE(c->problem, why);
        QCOMPARE(c->usable(), problem.isEmpty());
        QCOMPARE(c->tls, tls);
        if (c->usable()) QVERIFY(c->className == "3年2組" || c->className.size() == 40);
    }

    // A row the administrator wrote by hand with what the program never writes: left out of
    // every read, the class's other runs still read, and said once.
    void aServerRowThatCannotBeReadIsLeftOut_data() {
        QTest::addColumn<QString>("breakSql");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("source");
        // The start comes with its own SQL quotes, because it is pasted into the statement as it
        // stands. The ending and the source are numbers and need none.
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("mendSql");
        QTest::newRow("ending 5") << "ALTER TABLE runs DROP CONSTRAINT runs_ending_check"
                                  << "5"
                                  << "1"
                                  << "'2027-01-15 10:00'"
                                  << "ALTER TABLE runs ADD CONSTRAINT runs_ending_check CHECK "
                                     "(ending BETWEEN 1 AND 4)";
        QTest::newRow("source 0") << "ALTER TABLE runs DROP CONSTRAINT runs_source_check"
                                  << "1"
                                  << "0"
                                  << "'2027-01-15 10:00'"
                                  << "ALTER TABLE runs ADD CONSTRAINT runs_source_check CHECK "
                                     "(source BETWEEN 1 AND 3)";
        QTest::newRow("a start of infinity")
            << "ALTER TABLE runs DROP CONSTRAINT runs_started_check"
            << "1"
            << "1"
            << "'infinity'"
            << "ALTER TABLE runs ADD CONSTRAINT runs_started_check CHECK (isfinite(started)) NOT "
               "VALID";
    }
    void aServerRowThatCannotBeReadIsLeftOut() {
        QFETCH(QString, breakSql);
        QFETCH(QString, ending);
        QFETCH(QString, source);
        QFETCH(QString, started);
        QFETCH(QString, mendSql);
        PgStore machine(school("machine_a"), "unreadable-m");
        PgStore teacher(school("teacher_a"), "unreadable-t");
        // The quarter of a second is there to be compared: the start must come back to the
        // millisecond, not cut to whole seconds.
        const QDateTime day(QDate(2027, 1, 15), QTime(9, 30, 1, 250));
        const Run good = makeRun(hanako, 60, day);
        QVERIFY(machine.keep(good));
        if (!breakSql.isEmpty()) QVERIFY2(pg.admin(breakSql), qPrintable(pg.output()));
        // Mended whatever the outcome, so the next case starts from the shipped schema.
        const auto mend = qScopeGuard([&] {
            pg.admin(QStringLiteral("DELETE FROM runs WHERE id IN ('by-hand', '%1')").arg(good.id));
            if (!mendSql.isEmpty()) pg.admin(mendSql);
        });
        QVERIFY2(pg.admin(QStringLiteral("INSERT INTO runs (id, class_id, child_id, started, unit, "
                                         "problems, large, seconds, wrong_count, ending, source) "
                                         "SELECT 'by-hand', id, %1, %2, 1, 100, false, 50, 0, "
                                         "%3, %4 FROM classes WHERE name = '1くみ'")
                              .arg(hanako)
                              .arg(started, ending, source)),
                 qPrintable(pg.output()));
        const QList<Run> got = machine.runs(hanako, 1, 100);
        QVERIFY(!got.isEmpty());
        for (const Run& r : got) QVERIFY(r.id != QLatin1String("by-hand"));
        QVERIFY(std::any_of(got.begin(), got.end(), [&](const Run& r) {
            return r.id == good.id && r.started == day && r.started.time() == day.time();
        }));
        // The detail is the number of rows left out, here one. allRuns() meets the same row again
        // on the next line and leaves it out too, yet the notices stay empty: a store tells of a
        // row once and not at each reading.
        QCOMPARE(machine.takeNotice(), QList<Result>{Result::fail(Fault::ServerUnreadable, "1")});
        // Only one row of class A may be missing from what the machine reads, so one bad row must
        // not cost the rest of the list.
        QCOMPARE(machine.allRuns().size(), serverCount(QStringLiteral("class_id = 1")) - 1);
        QVERIFY(machine.takeNotice().isEmpty());  // said once
        const Answer<QList<NamedRun>> today = teacher.day(day.date());
        QVERIFY_OK(today.result);
        QCOMPARE(today.value.size(), 1);
        QCOMPARE(today.value.front().run.id, good.id);
        const QList<Run> child = teacher.childRuns(hanako).value;
        QVERIFY(std::none_of(child.begin(), child.end(),
                             [](const Run& r) { return r.id == QLatin1String("by-hand"); }));
        // The teacher has a store of its own and has been told nothing yet, so it gets its own
        // notice for the same row.
        QVERIFY(!teacher.takeNotice().isEmpty());
    }

    // Times stored around the server's check: where the times are read (the board's period,
    // a run by its id) the row is left out and told; the views without them show the run.
    void aRowsDamagedTimesAreLeftOutWhereTheyAreRead_data() {
        QTest::addColumn<QString>("times");
        QTest::newRow("cut short") << "'\\x0105'";
        QTest::newRow("another form") << "'\\x020500'";
        QTest::newRow("past the run's seconds") << "'\\x01ffff'";
        QTest::newRow("one time for a run of 100") << "'\\x010500'";
    }
    void aRowsDamagedTimesAreLeftOutWhereTheyAreRead() {
        QFETCH(QString, times);
        const QDateTime day(QDate(2027, 1, 20), QTime(9, 0));
        PgStore machine(school("machine_a"), "times-m");
        Run good = makeRun(hanako, 60, day);
        // A hundred times of 6 tenths add up to the run's 60 seconds, so the run is accepted as it
        // is sent and only the later change makes its times unreadable.
        good.cellTimes.assign(100, 6);
        QVERIFY_OK(machine.keep(good));
        // The check would refuse the damaged value, so it is taken away for this test. The guard
        // writes it out again in full, with the rule that a run on paper, source 3, has no times;
        // this text must follow the schema if the check changes there.
        QVERIFY(pg.admin(QStringLiteral("ALTER TABLE runs DROP CONSTRAINT runs_cell_times_check")));
        const auto mend = qScopeGuard([&] {
            pg.admin(QStringLiteral("DELETE FROM runs WHERE id = '%1'").arg(good.id));
            pg.admin(
                QStringLiteral("ALTER TABLE runs ADD CONSTRAINT runs_cell_times_check CHECK "
                               "(cell_times IS NULL OR (source <> 3 AND "
                               "hyakumasu_cell_times_ok(cell_times, seconds, problems)))"));
        });
        QVERIFY2(pg.admin(QStringLiteral("UPDATE runs SET cell_times = %1 WHERE id = '%2'")
                              .arg(times, good.id)),
                 qPrintable(pg.output()));
        PgStore teacher(school("teacher_a"), "times-t");
        // This reading does not ask for the times, so it cannot notice the damage: the run is
        // listed and no notice is made. The same days read with times then leave it out.
        const Answer<QList<NamedRun>> light = teacher.between(day.date(), day.date());
        QVERIFY_OK(light.result);
        QCOMPARE(light.value.size(), 1);
        QVERIFY(teacher.takeNotice().isEmpty());
        const Answer<QList<NamedRun>> timed = teacher.timedBetween(day.date(), day.date());
        QVERIFY_OK(timed.result);
        QVERIFY(timed.value.isEmpty());
        QVERIFY(!teacher.runById(good.id).value);
        // Two readings met the damaged row, the timed period and the run by its id, and one notice
        // came of it.
        QCOMPARE(teacher.takeNotice(), QList<Result>{Result::fail(Fault::ServerUnreadable, "1")});
    }

    // The same on the machine: a run in the outbox whose text cannot be read.
    void anOutboxRunThatCannotBeReadIsLeftOut() {
        const QString file = outbox(QStringLiteral("unreadable"));
        const Run good = makeRun(taro, 80);
        const Run bad = makeRun(taro, 81);
        {
            SchoolStore machine(school("machine_a"), file, 1h, false);
            QVERIFY(machine.open());
            QVERIFY(machine.keep(good));
            QVERIFY(machine.keep(bad));
        }
        {
            // Changes the file from outside, through a connection of its own, after the block
            // above has closed the store. The run is stored as text, and the ending makeRun gives
            // is written there as 2; 5 is no ending. The count of one changed row shows that the
            // id was found.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "by-hand");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            q.prepare(
                QStringLiteral("UPDATE outbox SET run = replace(run, '\"ending\":2', "
                               "'\"ending\":5') WHERE id = ?"));
            q.addBindValue(bad.id);
            QVERIFY(q.exec());
            QCOMPARE(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase("by-hand");
        SchoolStore machine(school("machine_a"), file, 1h, false);
        QVERIFY(machine.open());
        const QList<Run> got = machine.allRuns();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.front().id, good.id);
        // For a child with a name the server's runs are joined in, so this list has no fixed size
        // and only the two ids are looked at. The fault here is Unreadable, the machine's own, and
        // not ServerUnreadable.
        QStringList ids;  // the server's runs of his, and this machine's good one
        for (const Run& r : machine.runs(taro, 1, 100)) ids << r.id;
        QVERIFY(ids.contains(good.id) && !ids.contains(bad.id));
        QCOMPARE(machine.takeNotice(), QList<Result>{Result::fail(Fault::Unreadable, "1")});
        QVERIFY(machine.takeNotice().isEmpty());
    }

    // What no program of ours sends, the server refuses from a machine: each bad row alone,
    // the same row with the program's own values taken.
    void theServerRefusesWhatTheProgramNeverSends_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");  // SQL; empty: the program's own
        QTest::addColumn<QString>("state");  // expected SQLSTATE, empty: kept
        // Sheets in the program's compact form, as SQL, each bad one a good one changed.
        Sheet squares;
        // A sheet that passes each check, so that a case made from it by changing one byte can
        // fail only for that byte. Headers 0 to 9 are small enough for one byte each, though two
        // are used, which the case of 256 relies on.
        squares.unit = 1;
        for (int i = 0; i < 10; ++i) squares.colhead[i] = squares.rowhead[i] = std::int16_t(i);
        for (int k = 0; k < 100; ++k) squares.cells[k] = std::int8_t(k);
        Sheet problems;
        problems.unit = 19;
        problems.problems.fill({7, 8, 4});
        const auto bytes = [](QByteArray b) {
            return "'\\x" + QString::fromLatin1(b.toHex()) + "'";
        };
        const QByteArray square = encodeSheet(squares);
        const QByteArray problem = encodeSheet(problems);
        // Takes the bytes by value, so the good sheet stays as it is for the next case.
        const auto changed = [](QByteArray b, int at, char to) {
            b[at] = to;
            return b;
        };
        QTest::newRow("the program's own") << ""
                                           << ""
                                           << "";
        QTest::newRow("a squares sheet") << "sheet" << bytes(square) << "";
        QTest::newRow("a problems sheet") << "sheet" << bytes(problem) << "";
        QTest::newRow("no sheet") << "sheet"
                                  << "NULL"
                                  << "";
        // 23514 is the server's code for a row that breaks a check. Expecting that very code tells
        // a refusal by the checks from a statement that is wrong in itself or lacks a right.
        QTest::newRow("wrong as a scalar") << "wrong"
                                           << "'5'"
                                           << "23514";
        QTest::newRow("wrong as an object") << "wrong"
                                            << R"('{"a":[1,2,3]}')"
                                            << "23514";
        QTest::newRow("the largest int") << "wrong"
                                         << "'[[2147483647,2,4]]'"
                                         << "23514";
        QTest::newRow("a fraction") << "wrong"
                                    << "'[[7.5,2,4]]'"
                                    << "23514";
        QTest::newRow("a number as text") << "wrong"
                                          << R"('[["7",2,4]]')"
                                          << "23514";
        QTest::newRow("operation 5") << "wrong"
                                     << "'[[7,2,5]]'"
                                     << "23514";
        QTest::newRow("a fact of four") << "wrong"
                                        << "'[[7,2,4,1]]'"
                                        << "23514";
        // The row's wrong_count is 2, so three facts are one too many, although each of them is a
        // good fact by itself. The opposite is allowed: a run on paper has a count and no facts.
        QTest::newRow("more facts than the wrong count") << "wrong"
                                                         << "'[[1,1,1],[2,2,1],[3,3,1]]'"
                                                         << "23514";
        QTest::newRow("a sheet of one byte") << "sheet" << bytes("\x01") << "23514";
        QTest::newRow("a sheet of another format")
            << "sheet" << bytes(changed(square, 0, 2)) << "23514";
        QTest::newRow("a sheet with a byte more") << "sheet" << bytes(square + '\0') << "23514";
        QTest::newRow("a sheet of 99 cells") << "sheet" << bytes(square.chopped(1)) << "23514";
        // A form byte and a unit byte come first, then twenty headers of two bytes, so the cells
        // begin at byte 42 and byte 43 is the second cell. Setting it to 0 repeats the first cell,
        // and 100 is one past the last. Byte 3 is the high half of the first header: 1 there makes
        // 0 into 256.
        QTest::newRow("a cell twice") << "sheet" << bytes(changed(square, 43, 0)) << "23514";
        QTest::newRow("a cell of 100") << "sheet" << bytes(changed(square, 43, 100)) << "23514";
        QTest::newRow("a header of 256") << "sheet" << bytes(changed(square, 3, 1)) << "23514";
        QTest::newRow("a header of 100") << "sheet" << bytes(changed(square, 2, 100)) << "23514";
        QTest::newRow("a squares sheet of unit 15")
            << "sheet" << bytes(changed(square, 1, 15)) << "23514";
        QTest::newRow("a sheet of unit 99") << "sheet" << bytes(changed(problem, 1, 99)) << "23514";
        // A problem takes five bytes, two for each number and one for the operation, so cutting
        // five leaves 99 whole problems. The first one starts at byte 2, which puts its operation
        // at byte 6.
        QTest::newRow("a problems sheet of 99") << "sheet" << bytes(problem.chopped(5)) << "23514";
        QTest::newRow("a problem of operation 5")
            << "sheet" << bytes(changed(problem, 6, 5)) << "23514";
        QTest::newRow("unit 99") << "unit"
                                 << "99"
                                 << "23514";
        QTest::newRow("40 problems") << "problems"
                                     << "40"
                                     << "23514";
        // The first sheets of a first-grader.
        QTest::newRow("10 problems") << "problems"
                                     << "10"
                                     << "";
        QTest::newRow("20 problems") << "problems"
                                     << "20"
                                     << "";
        QTest::newRow("seconds below 0") << "seconds"
                                         << "-1"
                                         << "23514";
        // One second past the longest run that is kept, which is 3600 seconds.
        QTest::newRow("seconds past an hour") << "seconds"
                                              << "3601"
                                              << "23514";
        QTest::newRow("more wrong than asked") << "wrong_count"
                                               << "31"
                                               << "23514";
        QTest::newRow("a start of infinity") << "started"
                                             << "'infinity'"
                                             << "23514";
        QTest::newRow("a long repeat id") << "repeat_of"
                                          << "repeat('x', 65)"
                                          << "23514";
        // Problem times of the 30 problems in 60 seconds, and 2 seconds of slack.
        const QByteArray times = encodeCellTimes(std::vector<int>(30, 20));
        QTest::newRow("problem times as the program writes them")
            << "cell_times" << bytes(times) << "";
        QTest::newRow("more times than problems")
            << "cell_times" << bytes(encodeCellTimes(std::vector<int>(31, 1))) << "23514";
        QTest::newRow("times past the run's seconds and the slack")
            << "cell_times" << bytes(encodeCellTimes(std::vector<int>(30, 21))) << "23514";
        QTest::newRow("times of another form")
            << "cell_times" << bytes(changed(times, 0, 2)) << "23514";
        QTest::newRow("times cut short") << "cell_times" << bytes(times.chopped(1)) << "23514";
        // A run without times has NULL there. An empty value is refused, so that there is one way
        // to say it and a reader need not ask for both.
        QTest::newRow("no bytes for no times") << "cell_times"
                                               << "''::bytea"
                                               << "23514";
    }
    void theServerRefusesWhatTheProgramNeverSends() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, state);
        // A row the server takes, in SQL text, with the one column under test replaced or added
        // below. The map keeps its keys sorted and gives keys and values in the same order, so the
        // two lists joined into the statement always match.
        QMap<QString, QString> row = {
            {"id", "'" + newRunId() + "'"},
            {"class_id", "(SELECT id FROM classes WHERE name = '1くみ')"},
            {"child_id", QString::number(taro)},
            {"started", "'2027-02-01 10:00'"},
            {"unit", "1"},
            {"problems", "30"},
            {"large", "false"},
            {"seconds", "60"},
            {"wrong_count", "2"},
            {"wrong", "'[[3,4,1],[9,8,1]]'"},
            {"ending", "2"},
            {"source", "1"},
            {"repeat_of", "NULL"},
            {"sheet", "NULL"},
        };
        if (!column.isEmpty()) row[column] = value;
        RawLogin m("machine_a");
        QVERIFY(m.ok());
        const QString sql = QStringLiteral("INSERT INTO runs (%1) VALUES (%2)")
                                .arg(row.keys().join(", "), row.values().join(", "));
        // Sent with the machine's own login and without the program's code, so it is the server
        // alone that judges the row. The count afterwards, by an id made for this row, shows that
        // a refused row left nothing behind.
        QCOMPARE(m.exec(sql), state);
        QCOMPARE(serverCount("id = " + row["id"]), state.isEmpty() ? 1 : 0);
    }

    // The program's own path: a refusal is told in Japanese by the part refused, never in the
    // server's words, and stays refused for good.
    void aRefusalNamesThePartRefused_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("part");
        // 5000 seconds is past the limit of 3600. The rest of the run is as makeRun gives it, so
        // only one part is wrong in each case and the answer must name that part.
        QTest::newRow("a time past an hour") << 5000 << 1 << "time";
        QTest::newRow("unit 99") << 60 << 99 << "unit";
    }
    void aRefusalNamesThePartRefused() {
        QFETCH(int, seconds);
        QFETCH(int, unit);
        QFETCH(QString, part);
        // The direct store, without an outbox, because here keep() itself returns the server's
        // answer. Through the outbox the same refusal would come later, in the sender's status.
        PgStore machine(school("machine_a"), "refusal-part");
        Run r = makeRun(taro, seconds);
        r.unit = unit;
        QCOMPARE(machine.keep(r), Result::fail(Fault::DataRefused, part));
    }

    // One name rule on both sides: what the program takes the server keeps, what it refuses
    // the server refuses too, counted the same way.
    void oneRuleForNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        QString voiced, emoji;
        // Both texts are 40 units long in memory but count as 20 characters. A letter with its
        // voicing mark written apart joins into one, and an emoji outside the basic plane takes
        // two units. A limit counted in units would refuse both.
        for (int i = 0; i < 20; ++i) voiced += QStringLiteral("か\u3099");
        for (int i = 0; i < 20; ++i) emoji += QStringLiteral("\U0001F338");
        QTest::newRow("20 characters") << QString(20, QChar(u'ゆ')) << true;
        QTest::newRow("21 characters") << QString(21, QChar(u'ゆ')) << false;
        QTest::newRow("20 voiced marks written apart") << voiced << true;
        QTest::newRow("20 emoji") << emoji << true;
        QTest::newRow("21 emoji") << emoji + QStringLiteral("\U0001F338") << false;
        // This and the next cases hold characters that are not seen themselves but turn the
        // direction of the text or break a line around them, so a name with one could upset the
        // list it is shown in.
        QTest::newRow("a right-to-left override") << QStringLiteral("ゆき\u202Eこ") << false;
        QTest::newRow("a first-strong isolate") << QStringLiteral("ゆき\u2068こ") << false;
        QTest::newRow("an Arabic letter mark") << QStringLiteral("ゆき\u061Cこ") << false;
        QTest::newRow("a left-to-right mark") << QStringLiteral("ゆき\u200Eこ") << false;
        QTest::newRow("an escape") << QStringLiteral("ゆき\x1b[31m") << false;
        QTest::newRow("a C1 control") << QStringLiteral("ゆき\u0085") << false;
        QTest::newRow("a line separator") << QStringLiteral("ゆき\u2028こ") << false;
        QTest::newRow("ideographic blanks") << QStringLiteral("\u3000\u3000") << false;
        QTest::newRow("a zero-width space alone") << QStringLiteral("\u200B") << false;
    }
    void oneRuleForNames() {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QCOMPARE(nameProblem(name, {}).isEmpty(), taken);
        // Any further name would break tests that count the class's children, so the class is
        // brought back to its two names on whatever way the function is left.
        const auto gone = qScopeGuard([&] {
            pg.admin(QStringLiteral("DELETE FROM children WHERE class_id = 1 AND id NOT IN "
                                    "(%1, %2)")
                         .arg(taro)
                         .arg(hanako));
        });
        // The program: the name kept, or refused in its own words before the server hears it.
        {
            PgStore teacher(school("teacher_a"), "names-program");
            const Result r = teacher.addChild(name, 1);
            if (taken) QVERIFY2(r, faultOf(r).constData());
            if (!taken) QCOMPARE(r.fault, Fault::NameRefused);
        }
        // The same name is added again below. Without this, a good name would be refused there for
        // being taken already, and the test would blame the name rule for it.
        QVERIFY(pg.admin(QStringLiteral("DELETE FROM children WHERE class_id = 1 AND id NOT IN "
                                        "(%1, %2)")
                             .arg(taro)
                             .arg(hanako)));
        // Straight to the server as the teacher, past the program's own check.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "names-raw");
            db.setConnectOptions(QStringLiteral("service=teacher_a"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(
                q.prepare(QStringLiteral("INSERT INTO children (class_id, name) VALUES (1, ?)")));
            q.addBindValue(name);
            const bool kept = q.exec();
            QVERIFY2(kept == taken, qPrintable(q.lastError().text()));
            // A refused name must fail by the check for names. Another code would mean that the
            // server turned it down for some other reason and that the two rules are not shown to
            // agree.
            if (!kept) QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("23514"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("names-raw"));
    }

    // A run id of another class is no conflict in this one: the insert answers as for a new
    // id, so nothing tells which ids another class holds, and the run is kept.
    void anotherClassesRunIdTellsNothing() {
        const QString theirs = newRunId();
        QVERIFY(pg.admin(QStringLiteral("INSERT INTO runs (id, class_id, child_id, started, unit, "
                                        "problems, large, seconds, wrong_count, ending, source) "
                                        "VALUES ('%1', 2, %2, now(), 1, 100, false, 1, 0, 1, 1)")
                             .arg(theirs)
                             .arg(jiro)));
        const auto gone = qScopeGuard(
            [&] { pg.admin(QStringLiteral("DELETE FROM runs WHERE id = '%1'").arg(theirs)); });
        RawLogin m("machine_a");
        QVERIFY(m.ok());
        const QString insert = QStringLiteral(
            "INSERT INTO runs (id, class_id, child_id, started, unit, problems, large, seconds, "
            "wrong_count, ending, source) VALUES ('%1', 1, %2, '2026-12-01 09:05:07', 1, 100, "
            "false, 70, 0, 1, 1)");
        // The id is already used in class B, yet the insert is answered just as the one after it
        // with an id never used. That works because the id is unique only within its class.
        QCOMPARE(m.exec(insert.arg(theirs).arg(taro)), QString());
        QCOMPARE(m.exec(insert.arg(newRunId()).arg(taro)), QString());
        // The program's path keeps a run of that id in its class too, once.
        PgStore machine(school("machine_a"), "their-id");
        Run r = makeRun(hanako, 71);
        r.id = theirs;
        // Class A already has a row of this id from the insert above, so both calls are taken as a
        // repeat and add nothing. Two rows in all is one for each class, and the one of class B is
        // untouched.
        QVERIFY_OK(machine.keep(r));
        QVERIFY_OK(machine.keep(r));
        QCOMPARE(serverCount(QStringLiteral("id = '%1'").arg(theirs)), 2);
        QCOMPARE(serverCount(QStringLiteral("id = '%1' AND class_id = 2").arg(theirs)), 1);
        QVERIFY(machine.run(theirs).has_value());
        pg.admin(QStringLiteral("DELETE FROM runs WHERE id = '%1' AND class_id = 1").arg(theirs));
    }

    // Rows the administrator stored around the checks: left out of the teacher's views and of
    // the pupil's history, each said once, the class's other runs read and counted.
    void rowsAroundTheChecksAreLeftOutAndTold_data() {
        QTest::addColumn<QString>("constraint");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("wrong as a scalar") << "runs_wrong_check"
                                           << "wrong"
                                           << "'5'";
        QTest::newRow("the largest int") << "runs_wrong_check"
                                         << "wrong"
                                         << "'[[2147483647,2,4]]'";
        QTest::newRow("a fact as an object") << "runs_wrong_check"
                                             << "wrong"
                                             << R"('[{"a":1}]')";
        QTest::newRow("a sheet of another shape") << "runs_sheet_check"
                                                  << "sheet"
                                                  << "'\\x0102'";
        QTest::newRow("unit 99") << "runs_unit_check"
                                 << "unit"
                                 << "99";
        QTest::newRow("seconds 99999") << "runs_seconds_check"
                                       << "seconds"
                                       << "99999";
        QTest::newRow("more wrong than asked") << "runs_wrong_count_problems"
                                               << "wrong_count"
                                               << "31";
    }
    void rowsAroundTheChecksAreLeftOutAndTold() {
        QFETCH(QString, constraint);
        QFETCH(QString, column);
        QFETCH(QString, value);
        const QDateTime day(QDate(2027, 3, 1), QTime(9, 0));
        PgStore machine(school("machine_a"), "around-m");
        Run good = makeRun(hanako, 60, day);
        good.problems = 30;
        QVERIFY_OK(machine.keep(good));
        // The text of the check is read from the server before it is dropped, and the guard puts
        // back exactly that. The test then needs no copy of the rules and follows the schema when
        // they change.
        const QString definition =
            pg.value(QStringLiteral("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE "
                                    "conname = '%1' AND conrelid = 'runs'::regclass")
                         .arg(constraint));
        QVERIFY(!definition.isEmpty());
        QVERIFY2(pg.admin(QStringLiteral("ALTER TABLE runs DROP CONSTRAINT %1").arg(constraint)),
                 qPrintable(pg.output()));
        const QString bad = newRunId();
        // The guard needs both the name of the check and the id of the bad row. It deletes the two
        // runs first, since the check could not be added again while a row breaks it.
        const auto mend = qScopeGuard([&] {
            pg.admin(QStringLiteral("DELETE FROM runs WHERE id IN ('%1', '%2')").arg(bad, good.id));
            pg.admin(QStringLiteral("ALTER TABLE runs ADD CONSTRAINT %1 %2")
                         .arg(constraint, definition));
        });
        QMap<QString, QString> row = {{"id", "'" + bad + "'"},
                                      {"class_id", "1"},
                                      {"child_id", QString::number(hanako)},
                                      {"started", "'2027-03-01 10:00'"},
                                      {"unit", "1"},
                                      {"problems", "30"},
                                      {"large", "false"},
                                      {"seconds", "50"},
                                      {"wrong_count", "1"},
                                      {"wrong", "'[[7,8,1]]'"},
                                      {"ending", "2"},
                                      {"source", "1"}};
        row[column] = value;
        QVERIFY2(pg.admin(QStringLiteral("INSERT INTO runs (%1) VALUES (%2)")
                              .arg(row.keys().join(", "), row.values().join(", "))),
                 qPrintable(pg.output()));

        PgStore teacher(school("teacher_a"), "around-t");
        const Answer<QList<NamedRun>> today = teacher.day(day.date());
        QVERIFY_OK(today.result);
        // Both runs are on this day and only the good one is listed. The summary after it gives
        // two facts counted once each, which are those of the good run; a fact of the bad row
        // would make a third.
        QCOMPARE(today.value.size(), 1);
        QCOMPARE(today.value.front().run.id, good.id);
        // The summary of missed problems still answers, with the good run's alone.
        const Answer<QList<FactCount>> missed = teacher.mostMissed(day.date(), day.date(), 10);
        QVERIFY_OK(missed.result);
        QCOMPARE(missed.value.size(), 2);
        for (const FactCount& c : missed.value) QVERIFY(valid(c.fact) && c.count == 1);
        // The day and the summary both passed over the bad row, and the teacher is told of it
        // once.
        QCOMPARE(teacher.takeNotice(), QList<Result>{Result::fail(Fault::ServerUnreadable, "1")});

        // The pupil's history, on a machine reading the server.
        SchoolStore pupil(school("machine_a"), outbox("around"), 1h, false);
        QVERIFY(pupil.open());
        const QList<Run> history = pupil.runs(hanako, 1, 30);
        QVERIFY(!pupil.partial());
        QVERIFY(std::none_of(history.begin(), history.end(),
                             [&](const Run& r) { return r.id == bad; }));
        QVERIFY(std::any_of(history.begin(), history.end(),
                            [&](const Run& r) { return r.id == good.id; }));
        // The latest run is the latest that can be read, not none.
        QCOMPARE(pupil.latest(hanako)->id, good.id);
        QCOMPARE(pupil.takeNotice(), QList<Result>{Result::fail(Fault::ServerUnreadable, "1")});
        pupil.runs(hanako, 1, 30);
        QVERIFY(pupil.takeNotice().isEmpty());  // said once
    }

    // The year's CSV, read as one value the server makes, is the file that reading the runs
    // one by one writes: awkward names and ids (a formula's sign, a comma, a quote), the guest,
    // runs on paper and again, the first and last instants of the period and those just
    // outside, in a zone that never moves its clocks and in one that does (where a start in
    // the gap is left out, and told).
    void theCsvIsTheFileTheRowsWrite_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("notices");
        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << 0;
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << 1;
    }
    void theCsvIsTheFileTheRowsWrite() {
        QFETCH(QByteArray, zone);
        QFETCH(int, notices);
        // The zone of the whole process is changed, so it is stored first and put back by the
        // guard. tzset makes the C library read the variable again. The stores are made after the
        // change, so that they work in the new zone from the start.
        const QByteArray oldZone = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const auto back = qScopeGuard([&] {
            pg.admin(
                QStringLiteral("DELETE FROM runs WHERE started >= '2027-03-26' AND started "
                               "< '2027-04-03'"));
            qputenv("TZ", oldZone);
            tzset();
        });
        PgStore teacher(school("teacher_a"), "csv-t");
        QVERIFY_OK(teacher.open());
        qint64 yuki = 0;
        // The slot runs twice and the name is not removed in between, so the second time it is
        // looked up instead of added; adding it again would be refused as taken.
        for (const Child& c : teacher.names().value)
            if (c.name == QStringLiteral("=ゆき,\"2\"")) yuki = c.id;
        if (yuki == 0) QVERIFY_OK(teacher.addChild(QStringLiteral("=ゆき,\"2\""), 4, &yuki));
        const QDate first(2027, 3, 27), last(2027, 3, 31);
        const auto at = [](QDate d, int h, int m, int s, int ms = 0) {
            return QDateTime(d, QTime(h, m, s, ms));
        };
        QList<Run> runs;
        Run r = makeRun(taro, 95, at(first, 0, 0, 0));
        runs << r;
        // The last millisecond of the period, and a length of zero seconds; the guest's run below
        // has the longest length, 3600.
        r = makeRun(yuki, 0, at(last, 23, 59, 59, 999));
        r.id = QStringLiteral("=1,\"a\"");
        r.large = true;
        runs << r;
        r = makeRun(0, 3600, at(first.addDays(1), 12, 0, 0));  // the guest
        r.ending = Ending::TimedOut;
        runs << r;
        r = makeRun(hanako, 300, at(first.addDays(2), 9, 30, 0));
        r.unit = 17;
        r.problems = 50;
        r.sheet = {};
        r.sheet.unit = 17;
        for (int k = 0; k < 100; ++k) r.sheet.problems[k] = {k % 9 + 1, k % 7 + 2, k % 4 + 1};
        r.wrong = {{6, 3, 4}, {8, 2, 3}, {0, 5, 1}};
        r.wrongCount = 3;
        runs << r;
        r = makeRun(hanako, 70, at(first.addDays(3), 10, 0, 0));  // on paper: the count alone
        r.source = Source::Paper;
        r.sheetNo = QStringLiteral("0042");
        r.wrong = {};
        r.wrongCount = 4;
        runs << r;
        // Starts at the same instant as the run on paper before it. Both ways of making the file
        // must settle such a tie in the same order, or the bytes would differ.
        r = makeRun(taro, 61, at(first.addDays(3), 10, 0, 0));  // the same start
        r.source = Source::Repeat;
        r.repeatOf = runs.front().id;
        r.wrong = {};
        r.wrongCount = 0;
        r.ending = Ending::Passed;
        runs << r;
        // Ids that are read eight bytes at a time, with a byte that makes the cell quoted in
        // each place: in the second eight, as the last of them, in the tail shorter than eight.
        const char* const oddIds[] = {"abcdefgh\rabcdefgh", "abcdefghijklmno\"", "abcdefghi,klmnop",
                                      "abcdefghijklmnopq\n"};
        int oddAt = 0;
        for (const char* id : oddIds) {
            r = makeRun(hanako, 40 + oddAt, at(first.addDays(1), 13, 0, oddAt));
            r.id = QString::fromUtf8(id);
            ++oddAt;
            runs << r;
        }
        // One millisecond before the period begins, and below it the first instant after its last
        // day. Neither may be in the file, while the runs exactly at both ends must be.
        r = makeRun(taro, 80, at(first.addDays(-1), 23, 59, 59, 999));  // outside
        runs << r;
        r = makeRun(taro, 80, at(last.addDays(1), 0, 0, 0));
        runs << r;
        PgStore machine(school("machine_a"), "csv-m");
        for (const Run& run : runs) QVERIFY_OK(machine.keep(run));
        // 02:30 of the last Sunday in March, which Berlin skips, and is kept as sent.
        QVERIFY2(
            pg.admin(
                QStringLiteral(
                    "INSERT INTO runs (id, class_id, child_id, started, unit, problems, large, "
                    "seconds, wrong_count, wrong, ending, source) VALUES ('gap', 1, %1, "
                    "'2027-03-28 02:30', 1, 100, false, 90, 0, '[]', 1, 1)")
                    .arg(taro)),
            qPrintable(pg.output()));

        const Answer<QList<NamedRun>> rows = teacher.between(first, last);
        QVERIFY_OK(rows.result);
        QList<Run> read;
        for (const NamedRun& n : rows.value) read << n.run;
        // Six runs made one by one, four with odd ids and the one in the gap make 11. In Berlin
        // the gap's run is left out and told, which leaves 10; Tokyo has no gap, so all 11 stay.
        QCOMPARE(read.size(), 6 + oddAt + 1 - notices);
        QBuffer before;
        QVERIFY(before.open(QIODevice::WriteOnly));
        QVERIFY_OK(writeCsv(before, read, teacher.names().value));
        QCOMPARE(teacher.takeNotice().size(), notices);

        // A store tells of a row only once, and the other one has told already. A new one is
        // needed to see that making the file as one value gives the same notice.
        PgStore fresh(school("teacher_a"), "csv-fresh");  // nothing told yet
        const Answer<CsvFile> file = fresh.csv(first, last);
        QVERIFY_OK(file.result);
        QCOMPARE(file.value.runs, int(read.size()));
        // The files are compared byte by byte. The lines below then look at a few cells by
        // themselves, because two files that were wrong in the same way would be equal as well.
        QCOMPARE(file.value.bytes, before.data());
        QCOMPARE(fresh.takeNotice().size(), notices);
        // A cell that begins with an equals sign gets an apostrophe before it, so a spreadsheet
        // shows it as text and does not reckon it. A quote inside a cell is doubled, and the cell
        // is put in quotes because of its comma.
        QVERIFY(before.data().contains("\"'=ゆき,\"\"2\"\"\",4,"));
        QVERIFY(before.data().contains("\"'=1,\"\"a\"\"\"\r\n"));
        QVERIFY(before.data().contains(",\"abcdefghi,klmnop\"\r\n"));
        QVERIFY(before.data().contains(",\"abcdefgh\rabcdefgh\"\r\n"));
    }

    // The most-missed facts counted from the lists the server sends are those it counts from
    // each run's row: a fact missed in several units, the same numbers by another sign, a
    // run of many facts, ties cut by the limit.
    void theMostMissedAreCountedAsTheRowsCountThem() {
        const QDate first(2027, 5, 10), last(2027, 5, 14);
        // The test through the transaction pooler uses 10 May 2027 as well and expects exactly its
        // own 30 runs there, so these runs must not stay.
        const auto back = qScopeGuard([&] {
            pg.admin(QStringLiteral(
                "DELETE FROM runs WHERE started >= '2027-05-09' AND started < '2027-05-16'"));
        });
        PgStore machine(school("machine_a"), "missed-m");
        const std::vector<std::vector<Fact>> lists = {
            {{3, 4, 1}, {9, 8, 1}},
            {{3, 4, 1}},
            {{3, 4, 2}, {7, 7, 3}},
            {{3, 4, 1}, {7, 7, 3}, {0, 0, 3}, {9, 9, 3}, {8, 6, 3}, {12, 3, 4}},
            {{7, 7, 3}},
        };
        int n = 0;
        // Five lists for each of three children, the guest among them, make 15 runs. A run's unit
        // is 1 if its first fact has operation 1, otherwise 17. So the fact 7, 7, 3 is counted six
        // times in unit 17 and three times in unit 1, as two entries.
        for (const qint64 child : {taro, hanako, qint64(0)})
            for (const std::vector<Fact>& wrong : lists) {
                Run r = makeRun(child, 60, QDateTime(first.addDays(n % 5), QTime(9, n % 60)));
                r.unit = wrong.front().op == 1 ? 1 : 17;
                r.wrong = wrong;
                r.wrongCount = int(wrong.size());
                QVERIFY_OK(machine.keep(r));
                ++n;
            }
        Run outside = makeRun(taro, 60, QDateTime(last.addDays(1), QTime(0, 0)));
        QVERIFY_OK(machine.keep(outside));
        PgStore teacher(school("teacher_a"), "missed-t");
        // A limit of 3 falls among facts with equal counts: after 9 and 6 there are several with
        // 3. Both ways of counting must break the tie alike to give the same third entry. With 50
        // nothing is cut.
        for (const int limit : {1, 3, 50}) {
            const Answer<QList<FactCount>> got = teacher.mostMissed(first, last, limit);
            const Answer<QList<FactCount>> rows = teacher.mostMissedByRows(first, last, limit);
            QVERIFY_OK(got.result);
            QVERIFY_OK(rows.result);
            QCOMPARE(got.value.size(), rows.value.size());
            for (int i = 0; i < got.value.size(); ++i) {
                const FactCount& a = got.value[i];
                const FactCount& b = rows.value[i];
                QCOMPARE(std::tuple(a.unit, a.fact.a, a.fact.b, a.fact.op, a.count),
                         std::tuple(b.unit, b.fact.a, b.fact.b, b.fact.op, b.count));
            }
        }
        const QList<FactCount> top = teacher.mostMissed(first, last, 1).value;
        QCOMPARE(top.size(), 1);
        // The fact 3, 4, 1 is in three of the five lists, and all three are of unit 1, so three
        // children make 9. The same numbers with operation 2 are another fact and do not add to
        // it.
        QCOMPARE(std::tuple(top[0].unit, top[0].fact.a, top[0].fact.b, top[0].count),
                 std::tuple(1, 3, 4, 9));
    }

    // A class's ended months, kept by the maintenance, read as their runs do: before it and
    // after, with a run sent late into a kept month, a name removed with its runs, a month
    // emptied at once. The guest, a month with no runs and months cut by the period's ends.
    void theKeptMonthsReadAsTheirRuns() {
        // The day is asked of the server, because it is the server that decides which months have
        // ended. The machine's own clock could be on the other side of midnight.
        const QDate today = QDate::fromString(pg.value("SELECT current_date"), Qt::ISODate);
        const QDate month(today.year(), today.month(), 1);
        const QDate first = month.addMonths(-5);
        const auto iso = [](QDate d) { return d.toString(Qt::ISODate); };
        const auto back = qScopeGuard([&] {
            // Ended months are cleared completely. In the month still running only runs with this
            // test's ids are deleted, since other runs may rightly be there.
            pg.admin(QStringLiteral("DELETE FROM runs WHERE started >= '%1' AND (started < '%2' "
                                    "OR id LIKE 'kept-%' OR lower(id) LIKE 'cafe%')")
                         .arg(iso(first), iso(month)));
        });
        // Kept only while every check holds: one an earlier case left NOT VALID is checked.
        QVERIFY2(pg.admin(QStringLiteral(
                     "DO $$ DECLARE c name; BEGIN FOR c IN SELECT conname FROM pg_constraint WHERE "
                     "conrelid = 'runs'::regclass AND NOT convalidated LOOP EXECUTE "
                     "format('ALTER TABLE runs VALIDATE CONSTRAINT %I', c); END LOOP; END $$")),
                 qPrintable(pg.output()));
        QCOMPARE(pg.value("SELECT hyakumasu_runs_checked()"), QStringLiteral("t"));
        // Makes the tables for the months from five back up to this one, so that each run below
        // lies in a month's own table. The later step that empties one such table by its name
        // needs it to exist.
        QVERIFY2(pg.admin(QStringLiteral("SELECT hyakumasu_add_months('%1', '%2')")
                              .arg(iso(first), iso(month))),
                 qPrintable(pg.output()));
        PgStore teacher(school("teacher_a"), "kept-t");
        qint64 sakura = 0;
        QVERIFY_OK(teacher.addChild(QStringLiteral("さくら"), 2, &sakura));
        PgStore machine(school("machine_a"), "kept-m");
        int made = 0;
        QString lastId;
        const auto keep = [&](qint64 child, QDate day, QTime time,
                              std::vector<Fact> wrong = {{3, 4, 1}}) {
            // The length grows by one second with each run, so no two lines of the file are alike
            // and a run exchanged for another would show.
            Run r = makeRun(child, 60 + made, QDateTime(day, time));
            // Ids of the program's own form (sent as their bytes) and others (as text), the
            // same hex digits in capitals among them.
            const QString hex = QStringLiteral("cafe%1").arg(made, 28, 16, QLatin1Char('0'));
            r.id = made % 3 == 0   ? QStringLiteral("kept-%1").arg(made)
                   : made % 3 == 1 ? hex
                                   : hex.toUpper();
            ++made;
            lastId = r.id;
            r.wrong = std::move(wrong);
            r.wrongCount = int(r.wrong.size());
            return machine.keep(r);
        };
        // Month by month from five months back; none of class A's three months back.
        QVERIFY_OK(keep(taro, first, QTime(0, 0)));
        QVERIFY_OK(keep(0, first.addDays(9), QTime(9, 0), {{9, 8, 1}, {3, 4, 1}}));
        QVERIFY_OK(keep(hanako, first.addDays(20), QTime(10, 0), {}));
        // The last millisecond of the oldest month, as the first run above is at its first
        // instant: both ends of a month must fall into it and not into its neighbour.
        QVERIFY_OK(keep(taro, month.addMonths(-4).addDays(-1), QTime(23, 59, 59, 999)));
        QVERIFY_OK(keep(sakura, month.addMonths(-4).addDays(3), QTime(9, 0), {{7, 7, 3}}));
        QVERIFY_OK(keep(taro, month.addMonths(-4).addDays(3), QTime(9, 0)));
        // Class B alone has a run three months back. The month then has a kept row for one class
        // and none for the other, and the run must not show up in the file of class A.
        QVERIFY(pg.admin(QStringLiteral("INSERT INTO runs (id, class_id, child_id, started, unit, "
                                        "problems, large, seconds, wrong_count, ending, source) "
                                        "VALUES ('kept-b', 2, %1, '%2 08:00', 1, 100, false, 1, "
                                        "0, 1, 1)")
                             .arg(jiro)
                             .arg(iso(month.addMonths(-3)))));
        QVERIFY_OK(keep(hanako, month.addMonths(-2).addDays(5), QTime(8, 0), {{6, 3, 4}}));
        QVERIFY_OK(keep(sakura, month.addMonths(-2).addDays(6), QTime(8, 0)));
        QVERIFY_OK(keep(0, month.addMonths(-1), QTime(7, 0), {}));
        QVERIFY_OK(keep(taro, month, QTime(6, 0)));
        QVERIFY_OK(keep(0, month, QTime(6, 0), {{9, 8, 1}}));

        const std::pair<QDate, QDate> periods[] = {
            {first, month.addMonths(1).addDays(-1)},                           // all, today's too
            {first.addDays(9), month.addDays(-1)},                             // cut at the start
            {first.addDays(9), month.addMonths(-2).addDays(5)},                // cut at both ends
            {month.addMonths(-4), month.addMonths(-1).addDays(-1)},            // ended months only
            {month.addMonths(-3), month.addMonths(-2).addDays(-1)},            // a month of none
            {month.addMonths(-4).addDays(3), month.addMonths(-4).addDays(3)},  // one day
            {month.addMonths(-4).addDays(2), month.addMonths(-2).addDays(9)},  // none cut off
        };
        std::vector<QByteArray> live;
        // Empty when the CSV and the most-missed facts of each period are what the rows give.
        const auto differs = [&](bool record) -> QString {
            int i = 0;
            for (const auto& [from, to] : periods) {
                const Answer<CsvFile> got = teacher.csv(from, to);
                const Answer<CsvFile> rows = teacher.csvByRows(from, to);
                const QString at = iso(from) + QLatin1Char(' ') + iso(to);
                if (!got.result || !rows.result) return at + QStringLiteral(": failed");
                if (got.value.bytes != rows.value.bytes || got.value.runs != rows.value.runs)
                    return at + QStringLiteral(": CSV\n") + QString::fromUtf8(got.value.bytes) +
                           QStringLiteral("\nrows\n") + QString::fromUtf8(rows.value.bytes);
                if (record) live.push_back(got.value.bytes);
                if (got.value.bytes != live[std::size_t(i++)]) return at + QStringLiteral(": live");
                const QList<FactCount> missed = teacher.mostMissed(from, to, 50).value;
                const QList<FactCount> byRows = teacher.mostMissedByRows(from, to, 50).value;
                const auto key = [](const FactCount& c) {
                    return std::tuple(c.unit, c.fact.a, c.fact.b, c.fact.op, c.count);
                };
                if (missed.size() != byRows.size()) return at + QStringLiteral(": missed");
                for (int k = 0; k < missed.size(); ++k)
                    if (key(missed[k]) != key(byRows[k])) return at + QStringLiteral(": missed");
            }
            return {};
        };
        const QString ended =
            QStringLiteral("started >= '%1' AND started < '%2'").arg(iso(first), iso(month));
        // Both texts list the class and the month in the same form, so comparing them shows a kept
        // month without runs just as well as runs whose month was not kept.
        const QString keptMonths =
            QStringLiteral(
                "SELECT string_agg(class_id || ' ' || month, ',' ORDER BY class_id, month) FROM "
                "class_months WHERE month >= '%1'")
                .arg(iso(first));
        const QString runMonths = QStringLiteral(
                                      "SELECT string_agg(DISTINCT class_id || ' ' || "
                                      "date_trunc('month', started)::date, ',') "
                                      "FROM runs WHERE ") +
                                  ended;
        const auto maintain = [&] {
            return pg.admin(QStringLiteral("SELECT hyakumasu_maintain()"));
        };

        // Recorded before the maintenance has run, so these files are made from the runs
        // themselves. They are what the kept months must give after it.
        QCOMPARE(differs(true), QString());
        QVERIFY2(maintain(), qPrintable(pg.output()));
        QVERIFY(!pg.value(keptMonths).isEmpty());
        QCOMPARE(pg.value(keptMonths), pg.value(runMonths));
        QCOMPARE(differs(false), QString());
        // Asked of the kept rows: one made to say otherwise shows.
        const QString marked =
            QStringLiteral("class_id = 1 AND month = '%1'").arg(iso(month.addMonths(-4)));
        QVERIFY(pg.admin("UPDATE class_months SET runs = 0, csv = '' WHERE " + marked));
        // A month the period cuts, but none of its runs, is taken whole.
        QVERIFY(teacher.csv(month.addMonths(-4).addDays(2), month.addMonths(-4).addDays(19))
                    .value.runs == 0);
        // With the false row gone the month is read from its runs again, so the files must be as
        // recorded even before any maintenance.
        QVERIFY(pg.admin("DELETE FROM class_months WHERE " + marked));
        QCOMPARE(differs(false), QString());

        // Sent late into a kept month: the month reads live, the run in it.
        const QString twoBack = QStringLiteral(
                                    "SELECT count(*) FROM class_months WHERE class_id "
                                    "= 1 AND month = '%1'")
                                    .arg(iso(month.addMonths(-2)));
        QCOMPARE(pg.value(twoBack), QStringLiteral("1"));
        QVERIFY_OK(keep(taro, month.addMonths(-2).addDays(1), QTime(12, 0)));
        // Keeping the late run has itself removed the month's row; no maintenance ran in between.
        // A row left there would give a file without that run. The recorded files no longer hold
        // after this, so they are made anew.
        QCOMPARE(pg.value(twoBack), QStringLiteral("0"));
        live.clear();
        QCOMPARE(differs(true), QString());
        QVERIFY(live.front().contains(lastId.toLatin1()));
        // A name removed takes its runs, and its months' rows.
        QVERIFY2(maintain(), qPrintable(pg.output()));
        QCOMPARE(pg.value(twoBack), QStringLiteral("1"));
        // She had runs four months back and two months back. Both months lose their row together
        // with her runs, and the maintenance after it makes them again from what is left.
        QVERIFY_OK(teacher.removeChild(sakura));
        QCOMPARE(pg.value(QStringLiteral("SELECT count(*) FROM class_months WHERE class_id = 1 "
                                         "AND month IN ('%1', '%2')")
                              .arg(iso(month.addMonths(-4)), iso(month.addMonths(-2)))),
                 QStringLiteral("0"));
        live.clear();
        QCOMPARE(differs(true), QString());
        QVERIFY2(maintain(), qPrintable(pg.output()));
        QCOMPARE(pg.value(keptMonths), pg.value(runMonths));
        QCOMPARE(differs(false), QString());
        // A month emptied at once keeps nothing.
        QVERIFY(pg.admin(
            QStringLiteral("TRUNCATE runs_%1").arg(month.addMonths(-1).toString("yyyy_MM"))));
        // Emptying one month's table leaves no kept month at all in the range, not only that one
        // gone. The server then reads everything from the runs until the next maintenance, and the
        // files must still agree with the rows.
        QCOMPARE(pg.value(keptMonths), QString());
        live.clear();
        QCOMPARE(differs(true), QString());
    }

    // The checks' step from version 2: old rows kept (a lost sheet the old form of none), a
    // check an old row fails left for new rows only and said, the rest validated.
    void theChecksUpgradeKeepsOldRows() {
        const QString db = QStringLiteral("oldchecks");
        QVERIFY(pg.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE oldchecks")));
        QVERIFY(
            pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/tests/storage/schema-3.sql"), db));
        // Back to version 2: its checks, no sender kept.
        QVERIFY2(
            pg.psql(db, versionTwoChecks() +
                            QStringLiteral(
                                " DROP TRIGGER runs_machine ON runs; DROP FUNCTION runs_machine; "
                                "ALTER TABLE runs DROP COLUMN machine; DELETE FROM schema_version "
                                "WHERE version = 3; INSERT INTO classes (name, machine_role, "
                                "teacher_role) VALUES ('1くみ', 'm_a', 't_a')")),
            qPrintable(pg.output()));
        const QString insert = QStringLiteral(
            "INSERT INTO runs (id, class_id, started, unit, problems, large, seconds, "
            "wrong_count, wrong, ending, source, sheet) VALUES ('%1', 1, '2026-05-01', 1, 100, "
            "false, 60, 0, %2, 1, 1, %3)");
        // Two rows that version 2 took and version 3 would not: a sheet in the old form that stood
        // for none, and a wrong list that is only a number. The first can be turned into what it
        // meant, NULL; the second can only be left as it is.
        QVERIFY(pg.psql(db, insert.arg("lost-sheet", "'[]'", "'{\"unit\":0,\"problems\":[]}'")));
        QVERIFY(pg.psql(db, insert.arg("scalar", "'5'", "NULL")));
        const QString upgrade = QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-3.sql");
        QVERIFY2(pg.psqlFile(upgrade, db), qPrintable(pg.output()));
        QVERIFY2(pg.output().contains("runs_wrong_check"), qPrintable(pg.output()));
        QCOMPARE(pg.value("SELECT count(*) FROM runs", db), QStringLiteral("2"));
        QCOMPARE(pg.value("SELECT sheet IS NULL FROM runs WHERE id = 'lost-sheet'", db),
                 QStringLiteral("t"));
        // One check alone is left unvalidated, the one the old row breaks. The script must also
        // have said so in its output, which the line further up looks for, so that the
        // administrator learns of it.
        QCOMPARE(pg.value("SELECT string_agg(conname, ',' ORDER BY conname) FROM pg_constraint "
                          "WHERE NOT convalidated",
                          db),
                 QStringLiteral("runs_wrong_check"));
        // A check marked NOT VALID passes over the rows already there but still holds for new
        // ones. The same list that was kept above is refused now, and so is the old form of an
        // empty sheet.
        QVERIFY(!pg.psql(db, insert.arg("scalar-2", "'5'", "NULL")));
        QVERIFY(!pg.psql(db, insert.arg("unit-0", "'[]'", "'{\"unit\":0,\"problems\":[]}'")));
        QVERIFY(pg.psql(db, insert.arg("fine", "'[]'", "NULL")));
        // The columns are listed in the order they have in the table. The key is now the id with
        // the class, which is what lets two classes hold the same id.
        QCOMPARE(pg.value("SELECT string_agg(a.attname, ',' ORDER BY a.attnum) FROM pg_index i "
                          "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
                          "ANY(i.indkey) WHERE i.indrelid = 'runs'::regclass AND i.indisprimary",
                          db),
                 QStringLiteral("id,class_id"));
    }

    // The step to version 4 on a database holding runs: every run kept with its order of
    // arrival and its sender, a sheet in the compact form the program itself writes, a row
    // that failed a check before kept and left NOT VALID, the months made, and the runs read
    // back through the program.
    void theCityUpgradeKeepsEveryRun() {
        const QString db = QStringLiteral("city");
        QVERIFY(pg.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE city")));
        QVERIFY(
            pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/tests/storage/schema-3.sql"), db));
        const Run squares = makeRun(0, 61);
        Run problems = makeRun(0, 62);
        problems.unit = 17;
        problems.sheet = {};
        problems.sheet.unit = 17;
        for (int k = 0; k < 100; ++k)
            problems.sheet.problems[k] = {k % 9 + 1, k % 7 + 2, k % 4 + 1};
        const QString insert = QStringLiteral(
            "INSERT INTO runs (id, class_id, started, unit, problems, large, seconds, wrong_count, "
            "wrong, ending, source, sheet) VALUES ('%1', 1, '%2', %3, 100, false, 60, 0, %4, 1, 1, "
            "%5)");
        QVERIFY2(
            pg.psql(db, QStringLiteral("INSERT INTO classes (name, machine_role, teacher_role) "
                                       "VALUES ('1くみ', 'm_a', 't_a')")),
            qPrintable(pg.output()));
        // In version 3 a sheet is stored as JSON, so the program's own text form is used here. The
        // script has to turn it into the compact bytes, and the comparison with encodeSheet
        // further down shows that it writes them exactly as the program does.
        QVERIFY2(pg.psql(db, insert.arg("squares", "2025-05-01 10:00", "1", "'[]'",
                                        "'" + QString::fromUtf8(sheetJson(squares.sheet)) + "'")),
                 qPrintable(pg.output()));
        // Half a second before the end of February, so that a start rounded up on the way into the
        // months would land the run in March's table.
        QVERIFY(pg.psql(db, insert.arg("problems", "2026-02-28 23:59:59.5", "17", "'[]'",
                                       "'" + QString::fromUtf8(sheetJson(problems.sheet)) + "'")));
        QVERIFY(pg.psql(db, insert.arg("no-sheet", "2026-03-01", "1", "'[]'", "NULL")));
        // Rows of a version that checked less, stored around the checks.
        QVERIFY(pg.psql(db, QStringLiteral("ALTER TABLE runs DROP CONSTRAINT runs_wrong_check, "
                                           "DROP CONSTRAINT runs_sheet_check, DROP CONSTRAINT "
                                           "runs_started_check")));
        QVERIFY(pg.psql(db, insert.arg("scalar", "2026-03-02", "1", "'5'", "NULL")));
        QVERIFY(pg.psql(db, insert.arg("bad-sheet", "2026-03-03", "1", "'[]'", "'[1,2]'")));
        // A start of infinity belongs to no month. It has to go to the table for the rest, or the
        // row would have no place in the new form.
        QVERIFY(pg.psql(db, insert.arg("endless", "infinity", "1", "'[]'", "NULL")));
        // Taken before the step and compared after it: the id, the number given on arrival and the
        // sender of each run. The rows are copied into a new table, where the numbers could easily
        // be given anew and the sender overwritten by the trigger.
        const QString before = pg.value(
            "SELECT string_agg(id || ' ' || seq || ' ' || machine, ',' ORDER BY id) FROM runs", db);

        QVERIFY2(pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-4.sql"), db),
                 qPrintable(pg.output()));
        QVERIFY2(
            pg.output().contains("runs_wrong_check") && pg.output().contains("runs_sheet_check"),
            qPrintable(pg.output()));
        QCOMPARE(pg.value("SELECT max(version) FROM schema_version", db), QStringLiteral("4"));
        // The new table has the old one's triggers: the sender kept, the class's channel told.
        QCOMPARE(pg.value("SELECT string_agg(tgname, ',' ORDER BY tgname) FROM pg_trigger WHERE "
                          "tgrelid = 'runs'::regclass AND NOT tgisinternal",
                          db),
                 QStringLiteral("runs_machine,runs_notify"));
        QCOMPARE(pg.value("SELECT string_agg(id || ' ' || seq || ' ' || machine, ',' ORDER BY id) "
                          "FROM runs",
                          db),
                 before);
        QCOMPARE(pg.value("SELECT encode(sheet, 'hex') FROM runs WHERE id = 'squares'", db),
                 QString::fromLatin1(encodeSheet(squares.sheet).toHex()));
        QCOMPARE(pg.value("SELECT encode(sheet, 'hex') FROM runs WHERE id = 'problems'", db),
                 QString::fromLatin1(encodeSheet(problems.sheet).toHex()));
        QCOMPARE(pg.value("SELECT string_agg(conname, ',' ORDER BY conname) FROM pg_constraint "
                          "WHERE conrelid = 'runs'::regclass AND NOT convalidated",
                          db),
                 QStringLiteral("runs_sheet_check,runs_started_check,runs_wrong_check"));
        // Each run in its month, the endless one where no month is; a new run after the old.
        QCOMPARE(pg.value("SELECT string_agg(id || ' ' || tableoid::regclass, ',' ORDER BY id) "
                          "FROM runs WHERE id IN ('squares', 'problems', 'endless')",
                          db),
                 QStringLiteral("endless runs_other,problems runs_2026_02,squares runs_2025_05"));
        QVERIFY(pg.psql(db, insert.arg("new", "2026-03-04", "1", "'[]'", "NULL")));
        // The numbering has to go on after the largest number copied. If it began again from 1,
        // the new run would sort before the old ones.
        QCOMPARE(pg.value("SELECT seq > (SELECT max(seq) FROM runs WHERE id <> 'new') FROM runs "
                          "WHERE id = 'new'",
                          db),
                 QStringLiteral("t"));
        QVERIFY(!pg.psql(db, insert.arg("scalar-2", "2026-03-05", "1", "'5'", "NULL")));
        QVERIFY(
            !pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-4.sql"), db));
    }

    // The step to version 5 on a database of version 4 holding runs: every run kept as it
    // was, none with times, and from then on times kept and checked.
    void theTimesUpgradeKeepsEveryRun() {
        const QString db = QStringLiteral("five");
        QVERIFY(pg.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE five")));
        QVERIFY(
            pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/tests/storage/schema-3.sql"), db));
        QVERIFY(pg.psql(db, QStringLiteral("INSERT INTO classes (name, machine_role, teacher_role) "
                                           "VALUES ('1くみ', 'm_a', 't_a')")));
        const Run squares = makeRun(0, 61);
        const QString insert = QStringLiteral(
            "INSERT INTO runs (id, class_id, started, unit, problems, large, seconds, wrong_count, "
            "wrong, ending, source, sheet) VALUES ('%1', 1, '%2', 1, 30, false, 60, 0, '[]', 1, "
            "%3, %4)");
        QVERIFY(pg.psql(db, insert.arg("squares", "2026-05-01 10:00", "1",
                                       "'" + QString::fromUtf8(sheetJson(squares.sheet)) + "'")));
        QVERIFY(pg.psql(db, insert.arg("paper", "2026-05-02 10:00", "3", "NULL")));
        QVERIFY2(pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-4.sql"), db),
                 qPrintable(pg.output()));
        // As a server of version 4 was before this step.
        QVERIFY(pg.psql(db, QStringLiteral("ALTER TABLE runs DROP COLUMN cell_times; DROP FUNCTION "
                                           "hyakumasu_cell_times_ok")));
        const QString all = QStringLiteral(
            "SELECT string_agg(id || ' ' || seq || ' ' || machine || ' ' || "
            "coalesce(encode(sheet, 'hex'), '-'), ',' ORDER BY id) FROM runs");
        const QString before = pg.value(all, db);
        QVERIFY(!before.isEmpty());

        const QString upgrade = QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-5.sql");
        QVERIFY2(pg.psqlFile(upgrade, db), qPrintable(pg.output()));
        QCOMPARE(pg.value("SELECT max(version) FROM schema_version", db), QStringLiteral("5"));
        QCOMPARE(pg.value(all, db), before);
        QCOMPARE(pg.value("SELECT count(*) FROM runs WHERE cell_times IS NOT NULL", db),
                 QStringLiteral("0"));
        // The new check is valid from the start, because no old run has times and so none can
        // break it.
        QCOMPARE(pg.value("SELECT convalidated FROM pg_constraint WHERE conrelid = "
                          "'runs'::regclass AND conname = 'runs_cell_times_check'",
                          db),
                 QStringLiteral("t"));
        const QString timed = QStringLiteral(
            "INSERT INTO runs (id, class_id, started, unit, problems, large, seconds, wrong_count, "
            "wrong, ending, source, cell_times) VALUES ('%1', 1, '2026-05-03 10:00', 1, 30, false, "
            "60, 0, '[]', 1, %2, '\\x%3')");
        const QString good = QString::fromLatin1(encodeCellTimes(std::vector<int>(30, 20)).toHex());
        QVERIFY2(pg.psql(db, timed.arg("timed", "1", good)), qPrintable(pg.output()));
        // The same times that were taken a line before are refused for source 3, a run on paper,
        // which was not timed problem by problem. Below, 30 times of 30 tenths are 90 seconds in a
        // run of 60.
        QVERIFY(!pg.psql(db, timed.arg("on-paper", "3", good)));
        QVERIFY(!pg.psql(
            db, timed.arg("too-long", "1",
                          QString::fromLatin1(encodeCellTimes(std::vector<int>(30, 30)).toHex()))));
        QVERIFY(!pg.psqlFile(upgrade, db));  // a second time changes nothing
    }

    // The steps to versions 6 and 7 on a database of version 5 holding runs: every run kept
    // as it was, the checks known by their names, the ended months' rows built of them, a run
    // sent late into one dropping its row, and the months kept anew with their facts counted.
    void theMonthsUpgradeKeepsEveryRun() {
        const QString db = QStringLiteral("six");
        QVERIFY(pg.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE six")));
        QVERIFY(
            pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/tests/storage/schema-3.sql"), db));
        QVERIFY(pg.psql(db, QStringLiteral("INSERT INTO classes (name, machine_role, teacher_role) "
                                           "VALUES ('1くみ', 'm_a', 't_a')")));
        QVERIFY2(pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-4.sql"), db),
                 qPrintable(pg.output()));
        QVERIFY2(pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-5.sql"), db),
                 qPrintable(pg.output()));
        const QDate today = QDate::fromString(pg.value("SELECT current_date", db), Qt::ISODate);
        const QDate month(today.year(), today.month(), 1);
        // Makes the tables for the last two months and this one, so the runs below go each into a
        // month of its own and the step has ended months to build rows from.
        QVERIFY(pg.psql(
            db, QStringLiteral("SELECT hyakumasu_add_months('%1', '%2')")
                    .arg(month.addMonths(-2).toString(Qt::ISODate), month.toString(Qt::ISODate))));
        const QString insert = QStringLiteral(
            "INSERT INTO runs (id, class_id, started, unit, problems, large, seconds, wrong_count, "
            "wrong, ending, source) VALUES ('%1', 1, '%2 10:00', 1, 30, false, 60, %3, '%4', 1, "
            "1)");
        const std::pair<const char*, QDate> runs[] = {{"two-back", month.addMonths(-2)},
                                                      {"one-back", month.addMonths(-1)},
                                                      {"one-back-2", month.addMonths(-1)},
                                                      {"today", month}};
        for (const auto& [id, day] : runs)
            QVERIFY2(pg.psql(db, insert.arg(QLatin1String(id), day.toString(Qt::ISODate), "1",
                                            "[[3, 4, 1]]")),
                     qPrintable(pg.output()));
        const QString all = QStringLiteral(
            "SELECT string_agg(id || ' ' || seq || ' ' || machine || ' ' || tableoid::regclass, "
            "',' "
            "ORDER BY id) FROM runs");
        const QString before = pg.value(all, db);

        const QString upgrade = QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-6.sql");
        // Each step refuses a server of any other version.
        QVERIFY(
            !pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-7.sql"), db));
        QCOMPARE(pg.value(all, db), before);
        QVERIFY2(pg.psqlFile(upgrade, db), qPrintable(pg.output()));
        QCOMPARE(pg.value("SELECT max(version) FROM schema_version", db), QStringLiteral("6"));
        QCOMPARE(pg.value(all, db), before);
        // The checks upgrade-4.sql named apart are known again: what a view asks needs no
        // check of each row, and the months are kept.
        QCOMPARE(pg.value("SELECT hyakumasu_runs_checked()", db), QStringLiteral("t"));
        // A row for each ended month, of its runs; none for this month.
        QCOMPARE(pg.value("SELECT string_agg(month || ' ' || runs || ' ' || (missed IS NOT NULL), "
                          "',' ORDER BY month) FROM class_months",
                          db),
                 QStringLiteral("%1 1 true,%2 2 true")
                     .arg(month.addMonths(-2).toString(Qt::ISODate),
                          month.addMonths(-1).toString(Qt::ISODate)));
        // A run without a wrong fact, sent into the month before this one. That month's row
        // disappears and the one of two months back stays. It also gives the month a third run,
        // while the number of missed facts stays at two.
        QVERIFY2(
            pg.psql(db, insert.arg("late", month.addMonths(-1).toString(Qt::ISODate), "0", "[]")),
            qPrintable(pg.output()));
        QCOMPARE(pg.value("SELECT string_agg(month::text, ',') FROM class_months", db),
                 month.addMonths(-2).toString(Qt::ISODate));
        QVERIFY(!pg.psqlFile(upgrade, db));  // a second time changes nothing

        // The step to version 7 (refused before 6 ran, tested above on a server of 5): the
        // runs as they were, each ended month kept anew, its CSV the same bytes as before and
        // its missed facts counted: [[3, 4, 1]] of unit 1 once two months back, twice (the
        // late run missed none) one month back.
        QVERIFY(pg.psql(db, QStringLiteral("SELECT hyakumasu_maintain()")));
        const QString kept = QStringLiteral(
            "SELECT string_agg(month || ' ' || runs || ' ' || md5(csv), ',' ORDER BY month) FROM "
            "class_months");
        const QString keptBefore = pg.value(kept, db);
        const QString runsBefore = pg.value(all, db);
        // One comma means two months. The maintenance has made the dropped row again, so the step
        // to version 7 really has two rows to keep anew.
        QCOMPARE(keptBefore.count(QLatin1Char(',')), 1);
        const QString seven = QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-7.sql");
        QVERIFY2(pg.psqlFile(seven, db), qPrintable(pg.output()));
        QCOMPARE(pg.value("SELECT max(version) FROM schema_version", db), QStringLiteral("7"));
        QCOMPARE(pg.value(all, db), runsBefore);
        QCOMPARE(pg.value(kept, db), keptBefore);
        QCOMPARE(pg.value("SELECT string_agg(encode(facts, 'hex'), ',' ORDER BY month) FROM "
                          "class_months",
                          db),
                 QStringLiteral("0103040100000001,0103040100000002"));
        QVERIFY(!pg.psqlFile(seven, db));  // a second time changes nothing
    }

    // A machine holds no connection of the server's between its sending rounds.
    void aMachineLetsGoBetweenRounds() {
        SchoolStore machine(school("machine_a"), outbox("let-go"), 1h);
        QVERIFY(machine.open());
        QVERIFY(machine.keep(makeRun(taro, 41)));
        QVERIFY(machine.sync().syncNow(20s));
        QCOMPARE(machine.sync().status().waiting, 0);
        QCOMPARE(machine.runs(taro, 1, 100).isEmpty(), false);
        // Counts all connections of the machine's login, not just this store's, so it relies on
        // earlier tests having closed their stores, which end with their blocks. The administrator
        // asks under another login and is not counted.
        const QString held =
            QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = 'm_a'");
        // A backend ends a moment after its client has gone.
        for (int i = 0; i < 40 && pg.value(held) != QLatin1String("0"); ++i) QTest::qWait(50);
        QCOMPARE(pg.value(held), QStringLiteral("0"));
    }

    // Behind a pooler with the setting, the sender keeps its one connection to the pooler
    // from round to round; a pooler restarted between rounds costs the next round a new
    // connection, not its runs. Without the setting each round connects anew.
    void aMachineBehindThePoolerKeepsItsConnection_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("kept");
        QTest::newRow("pooler = YES") << "pooler = YES\n" << true;
        QTest::newRow("no setting") << "" << false;
    }
    void aMachineBehindThePoolerKeepsItsConnection() {
        QFETCH(QString, setting);
        QFETCH(bool, kept);
        QString why;
        QVERIFY2(pg.startPooler({{"m_a", "pa"}}, &why), qPrintable(why));
        // Also writes the list of logins anew, because the one for this test names a pooler that
        // no longer runs. The guard is made before anything else can fail.
        const auto back = qScopeGuard([&] {
            pg.stopPooler();
            loginsWithHung(PgCluster::freePort());
        });
        pg.writeLogins(
            {{"machine_a", "m_a", "pa"}, {"pooled_machine", "m_a", "pa", pg.poolerPort()}});
        QTemporaryDir etc;
        QFile f(etc.filePath("hyakumasu.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The settings go through a real file and its reader, so the word YES in capitals and the
        // blanks around the equals sign are part of the test.
        f.write(("[school]\nservice=pooled_machine\nclass=" + kClassA + "\n" + setting).toUtf8());
        f.close();
        const std::optional<SchoolConfig> config = readSchoolConfig(f.fileName(), &why);
        QVERIFY(config && config->usable());
        // Counts lines in the pooler's own log, which tells of each new client. The test compares
        // differences only, as opening the store has already logged in.
        const auto loggedIn = [&] { return int(pg.poolerLog().count("login attempt")); };
        // The two cases take different files, the name ending in the first letters of the setting
        // or in nothing, so no run is carried from one to the other.
        SchoolStore machine(*config, outbox("kept" + setting.left(3)), 1h);
        QVERIFY(machine.open());  // the names, in a round that sends nothing and lets go
        const int before = loggedIn();
        QStringList ids;
        // A failed check inside this function leaves only the function, and the test goes on; the
        // count of runs on the server at the end still catches a run that did not arrive. The
        // fault converts to true when there is none.
        const auto sendOne = [&] {
            Run r = makeRun(taro, 60 + int(ids.size()));
            ids << r.id;
            QVERIFY(machine.keep(r));
            QVERIFY(machine.sync().syncNow(20s));
            const SchoolSync::Status s = machine.sync().status();
            QVERIFY2(s.waiting == 0 && s.fault, faultOf(s.fault).constData());
        };
        for (int round = 0; round < 3; ++round) sendOne();
        const int rounds = loggedIn() - before;  // a run kept may take two rounds to send
        // Three runs over a kept connection cost one login. Without the setting each round logs
        // in, and there may be more rounds than runs, so only the lower bound is certain.
        if (kept)
            QCOMPARE(rounds, 1);
        else
            QVERIFY2(rounds >= 3, qPrintable(QString::number(rounds)));

        QVERIFY(pg.restartPooler());
        sendOne();
        // One login before the restart and one after it. The kept connection is dead by then, and
        // the sender has to notice that, connect again and still send the run in the same call.
        // All four runs must be there in either case.
        if (kept) QCOMPARE(loggedIn() - before, 2);
        QCOMPARE(serverCount(QStringLiteral("id IN ('%1')").arg(ids.join("', '"))), 4);
    }

    // Through a transaction pooler that shares two server connections among the machine and
    // the teacher, statement by statement: the sending and every question of the teacher's
    // work, with the same answers as straight to the server.
    void aTransactionPoolerCarriesEveryStatement() {
        QString why;
        QVERIFY2(pg.startPooler({{"m_a", "pa"}, {"t_a", "ta"}}, &why), qPrintable(why));
        const auto back = qScopeGuard([&] {
            pg.stopPooler();
            loginsWithHung(PgCluster::freePort());
        });
        pg.writeLogins({{"machine_a", "m_a", "pa"},
                        {"teacher_a", "t_a", "ta"},
                        {"pooled_machine", "m_a", "pa", pg.poolerPort()},
                        {"pooled_teacher", "t_a", "ta", pg.poolerPort()}});
        const QDate day(2027, 5, 10);
        SchoolStore machine(school("pooled_machine"), outbox("pooled"), 1h);
        QVERIFY(machine.open());
        PgStore teacher(school("pooled_teacher"), "pooled-t");
        PgStore direct(school("teacher_a"), "pooled-direct");
        QVERIFY_OK(teacher.open());
        QList<QString> ids;
        for (int i = 0; i < 30; ++i) {
            // Each third run is taro's and the rest hanako's, so 10 and 20, which the checks of
            // their lists below expect.
            Run r = makeRun(i % 3 ? hanako : taro, 50 + i, QDateTime(day, QTime(9, i)));
            ids << r.id;
            QVERIFY(machine.keep(r));
        }
        // Two of the teacher's windows ask while the machine sends: the statements of one
        // login take turns on the server's connections.
        std::atomic<bool> sending = true;
        std::mutex failed;
        Result failure;
        const auto ask = [&] {
            // Each thread makes a store of its own, because a database connection of Qt may be
            // used only on the thread that made it. At least ten rounds are asked even if the
            // sending ends early, so the two logins do meet.
            PgStore t(school("pooled_teacher"), "pooled-t-thread");
            for (int asked = 0; sending || asked < 10; ++asked)
                for (const Result& r : {t.day(day).result, t.mostMissed(day, day, 5).result})
                    if (!r) {
                        // The threads only note a failure, under the lock as there are two of
                        // them, and the test's own thread checks it after they have ended. A
                        // failed check may not be made here.
                        const std::lock_guard lock(failed);
                        failure = r;
                    }
        };
        std::thread one(ask), two(ask);
        // The result is stored and checked only after the joins. A check at this place could
        // return while the threads still run, and destroying a running thread ends the whole
        // program. The flag is cleared first, since the threads go on until they see it.
        const bool synced = machine.sync().syncNow(20s);
        sending = false;
        one.join();
        two.join();
        QVERIFY(synced);
        QVERIFY2(failure, faultOf(failure).constData());
        const SchoolSync::Status s = machine.sync().status();
        QVERIFY2(s.waiting == 0 && s.refused == 0, faultOf(s.fault).constData());
        QCOMPARE(serverCount(QStringLiteral("id IN ('%1')").arg(ids.join("', '"))), 30);

        // Compares ids and seconds in their order, so the same runs in another order would also
        // count as different.
        const auto same = [](const QList<Run>& a, const QList<Run>& b) {
            QStringList x, y;
            for (const Run& r : a) x << r.id + QString::number(r.seconds);
            for (const Run& r : b) y << r.id + QString::number(r.seconds);
            return x == y;
        };
        const Answer<QList<NamedRun>> pooledDay = teacher.day(day);
        QVERIFY_OK(pooledDay.result);
        QCOMPARE(pooledDay.value.size(), 30);
        QCOMPARE(pooledDay.value.size(), direct.day(day).value.size());
        QVERIFY(same(teacher.childRuns(hanako, day, day).value,
                     direct.childRuns(hanako, day, day).value));
        QCOMPARE(teacher.childRuns(hanako, day, day).value.size(), 20);
        QVERIFY(
            same(teacher.childRuns(taro, day, day).value, direct.childRuns(taro, day, day).value));
        // Each of the 30 runs has the same two facts, so both are counted 30 times. This needs the
        // day to hold no other runs, which is why the test of the most missed facts clears it.
        QCOMPARE(teacher.mostMissed(day, day, 10).value.size(), 2);
        QCOMPARE(teacher.mostMissed(day, day, 10).value.front().count, 30);
        QCOMPARE(teacher.names().value.size(), direct.names().value.size());
        QCOMPARE(teacher.latestRun(hanako).value->id, direct.latestRun(hanako).value->id);
        QVERIFY(teacher.runById(ids.front()).value.has_value());
        // The pupil's history through the pooler too, with the sheet.
        const QList<Run> history = machine.runs(hanako, 1, 100);
        QVERIFY(!machine.partial());
        QVERIFY(std::any_of(history.begin(), history.end(), [&](const Run& r) {
            // The second run is hanako's, as 1 does not divide by 3. Its sheet is compared with a
            // newly made one, which works because makeRun gives the same sheet each time.
            return r.id == ids[1] && r.sheet == makeRun(0, 0).sheet;
        }));
    }

    // Stopping the server is a check of its own, so a server that cannot be stopped fails the run.
    // It comes after the last test, when the stores, which live inside the tests, have let go of
    // it.
    void cleanupTestCase() { QVERIFY(pg.stop()); }
};

QTEST_GUILESS_MAIN(SchoolTest)
#include "tst_school.moc"
