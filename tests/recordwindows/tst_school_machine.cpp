// SPDX-License-Identifier: GPL-3.0-or-later
// Two school machines as a child meets them, through the real windows: the class's names on
// the main menu, drills kept and sent, the server stopped during a drill and its run sent once
// it is back. Each machine has its own settings and data folders; the server is the test's own.
#include "recordwindows/recordswindow.h"
#include "recordwindows/wiring.h"
#include "shell/form11.h"
#include "squares/form8.h"
#include "storage/schoolstore.h"
#include "support/drill.h"
#include "support/fits.h"
#include "support/keeping.h"
#include "support/pgcluster.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// One machine: its own system settings folder naming the school, and its own data folder.
struct Machine {
    QTemporaryDir etc;
    QTemporaryDir home;

    void use() const {
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(etc.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    }
    // No service: a family's machine.
    explicit Machine(const QString& service) {
        if (service.isEmpty()) return;
        write(QStringLiteral("service=%1\nclass=3年2組\ntls=verify-full\n").arg(service));
    }
    // The school's part of the settings, as the administrator wrote it.
    void write(const QString& school) const {
        QDir(etc.path()).mkpath("hyakumasu");
        QFile f(etc.filePath("hyakumasu/hyakumasu.conf"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(("[school]\n" + school).toUtf8());
    }
};

// The program on one machine: the records thread opens the machine's store as main does.
struct Running {
    RecordsWiring wiring{
        [](records::Result& outcome) { return records::openMachineStore(outcome); }};
    Program p;
    Running() {
        wiring.attach(p.forms);
        wiring.keeper.open();
        wiring.keeper.flush();
    }
    QStringList menuNames() {
        auto* menu = p.show<Form11>(FormId::Form11);
        QStringList names;
        for (int i = 0; i < menu->NameBox->count(); ++i) names << menu->NameBox->itemText(i);
        return names;
    }
    qint64 idOf(const QString& name) {
        for (const records::Child& c : wiring.keeper.children())
            if (c.name == name) return c.id;
        return -1;
    }
    // A whole unit-1 drill of 30 problems, with one wrong answer unless told otherwise.
    void drill(QTime start, int seconds = 70, bool mistake = true) {
        auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
        p.clock.today = QDate(2026, 9, 1);
        p.clock.now = start;
        f->Command1_Click();
        p.clock.now = start.addSecs(seconds);
        f->Timer2_Timer();
        if (mistake) answer(f, QStringLiteral("x"));
        while (f->curno <= 100) answer(f, rightAnswer(f));
        wiring.keeper.flush();
    }
};

// The server hung rather than gone: its postmaster and every backend stopped, so that a
// connection is accepted by the kernel and then never answered. Thawed when it goes.
class Frozen {
public:
    explicit Frozen(const QString& clusterDir) {
        QFile pidFile(clusterDir + QStringLiteral("/data/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) return;
        const qint64 postmaster = pidFile.readLine().trimmed().toLongLong();
        if (postmaster <= 0) return;
        pids_ << postmaster;
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(postmaster)});
        pgrep.waitForFinished();
        for (const QByteArray& line : pgrep.readAllStandardOutput().split('\n'))
            if (line.trimmed().toLongLong() > 0) pids_ << line.trimmed().toLongLong();
        for (const qint64 pid : pids_) ::kill(static_cast<pid_t>(pid), SIGSTOP);
    }
    ~Frozen() { thaw(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;
    void thaw() {
        for (const qint64 pid : pids_) ::kill(static_cast<pid_t>(pid), SIGCONT);
        pids_.clear();
    }
    bool frozen() const { return !pids_.isEmpty(); }

private:
    QList<qint64> pids_;
};

// The longest time the window's thread went without turning its event loop, measured by a
// timer that should fire every 20 ms.
class Stalls : public QObject {
public:
    Stalls() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (clock_.isValid())
                longest_ = std::max(longest_, clock_.restart());
            else
                clock_.start();
        });
        timer_.start();
    }
    qint64 longest() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// How long one action of a person took before the window could take the next.
template <class F>
qint64 msOf(F&& action) {
    QElapsedTimer t;
    t.start();
    action();
    QCoreApplication::processEvents();
    return t.elapsed();
}

// The window as it stands, into $HYAKUMASU_SHOTS when set, to look at.
void shot(QWidget* w, const QString& name) {
    if (qEnvironmentVariableIsSet("HYAKUMASU_SHOTS"))
        w->grab().save(QDir(qEnvironmentVariable("HYAKUMASU_SHOTS")).filePath(name + ".png"));
}

}  // namespace

class SchoolMachineTest : public QObject {
    Q_OBJECT

    PgCluster pg;

    int serverRuns(const QString& name) {
        return pg
            .value(QStringLiteral("SELECT count(*) FROM runs r JOIN children c ON c.id = "
                                  "r.child_id WHERE c.name = '%1'")
                       .arg(name))
            .toInt();
    }

private slots:
    void initTestCase() {
        fonts::installSubstitutes();
        QString why;
        QVERIFY2(pg.start(&why), qPrintable(why));
        QVERIFY(pg.admin(QStringLiteral(
            "CREATE ROLE m LOGIN PASSWORD 'pm' IN ROLE hyakumasu_machine;"
            "CREATE ROLE t LOGIN PASSWORD 'pt' IN ROLE hyakumasu_teacher;"
            "INSERT INTO classes (name, machine_role, teacher_role) VALUES ('3年2組', 'm', 't');"
            "INSERT INTO children (class_id, name, grade) VALUES (1, 'たろう', 3), (1, 'はなこ', "
            "3);")));
        pg.writeLogins({{"machine", "m", "pm"}});
    }

    void twoMachinesTwoChildrenAndAStoppedServer() {
        Machine one(QStringLiteral("machine")), two(QStringLiteral("machine"));

        one.use();
        {
            Running r;
            QCOMPARE(r.menuNames(), (QStringList{"ゲスト", "たろう", "はなこ"}));
            QVERIFY(
                !keeping::addChild(r.wiring.keeper, QStringLiteral("じろう"), 1));  // the teacher's
            r.wiring.keeper.setChild(r.idOf(QStringLiteral("たろう")));
            r.drill(QTime(9, 0));
            QTRY_COMPARE_WITH_TIMEOUT(serverRuns(QStringLiteral("たろう")), 1, 20000);
        }

        two.use();
        {
            Running r;
            QCOMPARE(r.menuNames(), (QStringList{"ゲスト", "たろう", "はなこ"}));
            r.wiring.keeper.setChild(r.idOf(QStringLiteral("はなこ")));
            r.drill(QTime(9, 5));
            QTRY_COMPARE_WITH_TIMEOUT(serverRuns(QStringLiteral("はなこ")), 1, 20000);

            // The server goes away while the third drill runs; the run waits on the machine.
            QVERIFY(pg.stop());
            r.drill(QTime(9, 10));
            QVERIFY(pg.startServer());
            // The next drill's sending takes the waiting run along, once.
            r.drill(QTime(9, 15));
            QTRY_COMPARE_WITH_TIMEOUT(serverRuns(QStringLiteral("はなこ")), 3, 20000);
        }
        // Started again with the server there: names from the machine's copy, nothing twice.
        {
            Running r;
            QCOMPARE(r.menuNames(), (QStringList{"ゲスト", "たろう", "はなこ"}));
            QTest::qWait(300);
            QCOMPARE(serverRuns(QStringLiteral("はなこ")), 3);
            QCOMPARE(pg.value("SELECT count(*) FROM runs").toInt(), 4);
        }
    }

    // With the server hung, the machine starts to its menu, changes name and plays a drill as
    // quickly as ever; the run reaches the server once it wakes.
    void aHungServerHoldsUpNoWindow() {
        Machine three(QStringLiteral("machine"));
        three.use();
        { Running first; }  // the class's names, kept on the machine
        const int before = serverRuns(QStringLiteral("たろう"));

        Frozen frozen(pg.path());
        QVERIFY(frozen.frozen());
        Stalls stalls;
        QElapsedTimer started;
        started.start();
        RecordsWiring wiring(
            [](records::Result& outcome) { return records::openMachineStore(outcome); });
        Program p;
        wiring.attach(p.forms);
        Form11* menu = nullptr;
        QVERIFY(msOf([&] {
                    menu = p.show<Form11>(FormId::Form11);
                    wiring.keeper.open();
                }) < 500);
        QVERIFY(menu && menu->isVisible());
        QVERIFY(started.elapsed() < 3000);

        // The names come from the machine's copy once the server has been given up on.
        QTRY_VERIFY_WITH_TIMEOUT(menu->NameBox->findText(QStringLiteral("たろう")) >= 0, 20000);
        const int taro = menu->NameBox->findText(QStringLiteral("たろう"));
        QVERIFY(msOf([&] {
                    menu->NameBox->setCurrentIndex(taro);
                    emit menu->NameBox->activated(taro);
                }) < 500);
        QCOMPARE(menu->NameBox->currentText(), QStringLiteral("たろう"));

        auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
        p.clock.today = QDate(2026, 9, 2);
        p.clock.now = QTime(9, 0);
        QVERIFY(msOf([&] { f->Command1_Click(); }) < 500);
        p.clock.now = QTime(9, 1);
        f->Timer2_Timer();
        QVERIFY(msOf([&] {
                    while (f->curno <= 100) answer(f, rightAnswer(f));
                }) < 500);
        QVERIFY(msOf([&] { f->Image1_Click(); }) < 500);
        QVERIFY(p.forms.loaded(FormId::Form9));
        QVERIFY2(stalls.longest() < 500, qPrintable(QString::number(stalls.longest())));

        frozen.thaw();
        QTRY_COMPARE_WITH_TIMEOUT(serverRuns(QStringLiteral("たろう")), before + 1, 90000);
        wiring.keeper.flush();
        QTest::qWait(300);
        QCOMPARE(serverRuns(QStringLiteral("たろう")), before + 1);
    }

    // Wrong settings leave a school's machine a school's: it says which key is wrong and why,
    // keeps the child's run, and sends it once the settings are mended.
    void wrongSettingsKeepTheRunsForTheSchool_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("said");
        QTest::newRow("class too long")
            << "service=machine\nclass=" + QString(41, QChar(u'あ')) + "\ntls=verify-full\n"
            << "の class が ながすぎます（40もじ まで）";
        QTest::newRow("tls") << "service=machine\nclass=3年2組\ntls=never\n"
                             << "の tls は";
        QTest::newRow("no service") << "class=3年2組\ntls=verify-full\n"
                                    << "の service が ありません";
        QTest::newRow("pooler") << "service=machine\nclass=3年2組\npooler=sometimes\n"
                                << "の pooler は yes か no に してください";
    }
    void wrongSettingsKeepTheRunsForTheSchool() {
        QFETCH(QString, settings);
        QFETCH(QString, said);
        Machine machine(QStringLiteral("machine"));
        machine.use();
        { Running first; }  // the class's names, kept on the machine
        const int before = serverRuns(QStringLiteral("たろう"));
        machine.write(settings);
        {
            Running r;
            QTRY_VERIFY(r.wiring.school());
            QTRY_VERIFY(r.wiring.notice());
            const QString message = r.wiring.notice()->message();
            QVERIFY2(message.contains(said) && message.contains(QStringLiteral("のこして")),
                     qPrintable(message));
            QCOMPARE(r.menuNames(), (QStringList{"ゲスト", "たろう", "はなこ"}));
            r.wiring.keeper.setChild(r.idOf(QStringLiteral("たろう")));
            r.drill(QTime(13, 0));
            QTest::qWait(500);
            QCOMPARE(serverRuns(QStringLiteral("たろう")), before);
        }
        machine.write(QStringLiteral("Service=machine\nclass=3年2組\nTLS=VERIFY-FULL\n"));
        Running mended;
        QTRY_COMPARE_WITH_TIMEOUT(serverRuns(QStringLiteral("たろう")), before + 1, 20000);
        QVERIFY(!mended.wiring.notice() || mended.wiring.notice()->isHidden());
    }

    // With the server hung while a run is being sent and a child's runs read, the program ends
    // within two seconds; the run waits in the outbox and reaches the server at the next start.
    // The same with the sender's connection kept from round to round.
    void quittingWaitsForNoHungServer_data() {
        QTest::addColumn<QString>("more");
        QTest::newRow("let go") << "";
        QTest::newRow("kept") << "pooler=yes\n";
    }
    void quittingWaitsForNoHungServer() {
        QFETCH(QString, more);
        Machine four(QStringLiteral("machine"));
        four.write(QStringLiteral("service=machine\nclass=3年2組\ntls=verify-full\n") + more);
        four.use();
        const int before = serverRuns(QStringLiteral("たろう"));
        auto running = std::make_unique<Running>();
        running->wiring.keeper.setChild(running->idOf(QStringLiteral("たろう")));
        running->drill(QTime(14, 0));  // the sender and the reader have their connections
        QTRY_COMPARE_WITH_TIMEOUT(serverRuns(QStringLiteral("たろう")), before + 1, 20000);

        Frozen frozen(pg.path());
        QVERIFY(frozen.frozen());
        running->drill(QTime(14, 5));
        QTest::qWait(300);  // the sender's round is held by the server
        QElapsedTimer clock;
        clock.start();
        running.reset();
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

        frozen.thaw();
        Running again;
        QTRY_COMPARE_WITH_TIMEOUT(serverRuns(QStringLiteral("たろう")), before + 2, 30000);
    }

    // The names are the teacher's on a school machine: no button there to change them.
    void nameButtonsOnlyWhereNamesAreKept_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("offered");
        QTest::newRow("family") << QString() << true;
        QTest::newRow("school") << QStringLiteral("machine") << false;
    }
    void nameButtonsOnlyWhereNamesAreKept() {
        QFETCH(QString, service);
        QFETCH(bool, offered);
        Machine machine(service);
        machine.use();
        Running r;
        auto* menu = r.p.show<Form11>(FormId::Form11);
        QTRY_COMPARE(r.wiring.school(), !offered);
        QCoreApplication::processEvents();
        for (const ui::GraphicalButton* b : menu->NameButtons)
            QCOMPARE(b->isVisibleTo(menu), offered);
        QVERIFY(menu->RecordsStatus->isHidden());
    }

    // A child changes seats: on the second machine her best, her records and the same sheet
    // again come from what she played on the first. With the server away the machine says
    // that runs wait and that the records may lack some, and says nothing once all is sent.
    void herRecordsFollowHerToAnotherSeat() {
        Machine one(QStringLiteral("machine")), two(QStringLiteral("machine"));
        one.use();
        {
            Running r;
            r.wiring.keeper.setChild(r.idOf(QStringLiteral("はなこ")));
            r.drill(QTime(10, 0), 66, false);
            QTRY_VERIFY_WITH_TIMEOUT(
                pg.value("SELECT count(*) FROM runs WHERE seconds = 66").toInt() == 1, 20000);
        }
        two.use();
        Running r;
        const qint64 hanako = r.idOf(QStringLiteral("はなこ"));
        r.wiring.keeper.setChild(hanako);
        QSignalSpy best(&r.wiring.keeper, &records::Keeper::personalBest);
        r.drill(QTime(10, 30), 60, false);
        QCOMPARE(best.size(), 1);
        QCOMPARE(best[0][2].toInt(), 66);  // what she did on the first machine

        r.wiring.openRecords();
        auto* w = qobject_cast<records::RecordsWindow*>(r.wiring.recordsWindow());
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 20000);
        r.wiring.keeper.flush();
        QCOMPARE(w->childBox->count(), 1);  // no classmate offered
        QCOMPARE(w->childBox->currentText(), QStringLiteral("はなこ"));
        QString fromOne;
        for (const records::Run& run : w->runs())
            if (run.seconds == 66) fromOne = run.id;
        QVERIFY(!fromOne.isEmpty());
        QVERIFY(w->partial->isHidden());
        QVERIFY2(fits::cutTexts(w).isEmpty(), qPrintable(fits::cutTexts(w).join(", ")));
        shot(w, QStringLiteral("school-records"));
        r.wiring.repeat(fromOne);
        r.wiring.keeper.flush();
        QVERIFY(!r.wiring.notice() || r.wiring.notice()->isHidden());
        QVERIFY(r.p.forms.loaded(FormId::Form8));

        QVERIFY(pg.stop());
        r.drill(QTime(11, 0));
        auto* menu = r.p.show<Form11>(FormId::Form11);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->RecordsStatus->isHidden(), 10000);
        QCOMPARE(menu->RecordsStatus->text(),
                 QStringLiteral("きろくを おくるのを まって います（1かいぶん）"));
        QVERIFY2(fits::cutTexts(menu).isEmpty(), qPrintable(fits::cutTexts(menu).join(", ")));
        shot(menu, QStringLiteral("school-menu-waiting"));
        r.wiring.openRecords();
        w = qobject_cast<records::RecordsWindow*>(r.wiring.recordsWindow());
        QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 20000);
        QTRY_VERIFY(!w->partial->isHidden());
        QCOMPARE(w->partial->text(),
                 QStringLiteral("ぜんぶの きろくは でて いないかも しれません"));
        QVERIFY(std::any_of(w->runs().begin(), w->runs().end(),
                            [](const records::Run& run) { return run.seconds == 70; }));
        QVERIFY2(fits::cutTexts(w).isEmpty(), qPrintable(fits::cutTexts(w).join(", ")));
        shot(w, QStringLiteral("school-records-partial"));
        w->close();

        QVERIFY(pg.startServer());
        r.drill(QTime(11, 10));  // its sending takes the waiting run along
        menu = r.p.show<Form11>(FormId::Form11);
        QTRY_VERIFY_WITH_TIMEOUT(menu->RecordsStatus->isHidden(), 20000);
        QCOMPARE(pg.value("SELECT count(*) FROM runs WHERE started::time = '11:00'").toInt(), 1);
    }

    void cleanupTestCase() { QVERIFY(pg.stop()); }
};

QTEST_MAIN(SchoolMachineTest)
#include "tst_school_machine.moc"
