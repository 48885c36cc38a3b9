// SPDX-License-Identifier: GPL-3.0-or-later
// The class's plan on the school's server and the teacher's board that follows it, on a server
// of the test's own: a plan made shows its days, unit and count (paper runs of its sheet only);
// another class's teacher neither sees nor changes it; ended, the board is back on the
// fortnight; a server that refuses while it is made says so and keeps the board; every text
// whole.
#include "recordwindows/classboard.h"
#include "recordwindows/classplandialog.h"
#include "recordwindows/teacherwindow.h"
#include "shell/sheetnumber.h"
#include "storage/keeper.h"
#include "storage/pgstore.h"
#include "support/fits.h"
#include "support/pgcluster.h"
#include "support/rawlogin.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUuid>

using namespace records;

namespace {

const QDate kDay(2026, 6, 15);
const QString kClass = QStringLiteral("3年2組");
const QString kOther = QStringLiteral("3年3組");

Run makeRun(qint64 child, QDate day, int seconds, int unit = 12, int problems = 100) {
    Run r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.child = child;
    r.started = QDateTime(day, QTime(9, 10));
    r.unit = unit;
    r.problems = problems;
    r.seconds = seconds;
    r.ending = Ending::Passed;
    r.sheet.unit = unit;
    return r;
}

Run paperRun(qint64 child, QDate day, int seconds, const QString& sheetNo) {
    Run r = makeRun(child, day, seconds);
    r.source = Source::Paper;
    r.sheetNo = sheetNo;
    return r;
}

bool settled(const TeacherWindow& w) {
    return QTest::qWaitFor([&] { return !w.waiting(); }, 20000);
}

}  // namespace

class ClassPlanBoardTest : public QObject {
    Q_OBJECT

    PgCluster pg;
    std::unique_ptr<PgStore> store;
    std::unique_ptr<Keeper> keeper;
    std::unique_ptr<TeacherWindow> window;
    qint64 taro = 0, hanako = 0;
    QDate now = kDay;  // the window's today, from the night test on
    const QString sheet = sheetnumber::encode({12, false, 4242, 100});
    const QString otherSheet = sheetnumber::encode({12, false, 4243, 100});

    template <typename W>
    W* find(QWidget* in, const QString& accessible) {
        for (W* w : in->findChildren<W*>())
            if (w->accessibleName() == accessible) return w;
        return nullptr;
    }
    QPushButton* button(QWidget* in, const QString& caption) {
        return find<QPushButton>(in, caption);
    }
    ClassPlanDialog* openDialog() {
        QPushButton* b = button(window.get(), QStringLiteral("クラスの けいかく"));
        if (!b) return nullptr;
        b->click();
        return window->findChild<ClassPlanDialog*>();
    }
    // The form filled: the unit by its caption, the first day, the days, the sheet's number.
    void fill(ClassPlanDialog* d, QDate first, int days, const QString& number) {
        auto* unit = find<QComboBox>(d, QStringLiteral("けいかくの もんだい"));
        unit->setCurrentIndex(unit->findData(QPoint(12, 100)));
        find<QDateEdit>(d, QStringLiteral("けいかくの はじめの ひ"))->setDate(first);
        find<QSpinBox>(d, QStringLiteral("けいかくの ひにち"))->setValue(days);
        find<QLineEdit>(d, QStringLiteral("プリントの ばんごう"))->setText(number);
    }
    QString planLabel() {
        return window->findChild<QLabel*>(QStringLiteral("クラスの けいかくの ようす"))->text();
    }
    QString cell(const QString& name, QDate day) {
        const ClassBoard& b = window->board()->board();
        const int d = int(b.days.indexOf(day));
        for (const BoardRow& row : b.rows)
            if (row.child.name == name && d >= 0)
                return row.cells[d].present() ? QString::number(row.cells[d].seconds)
                                              : QStringLiteral("-");
        return QStringLiteral("none");
    }

private slots:
    void initTestCase() {
        QString why;
        QVERIFY2(pg.start(&why), qPrintable(why));
        QVERIFY(
            pg.admin(QStringLiteral("CREATE ROLE m LOGIN PASSWORD 'pm' IN ROLE hyakumasu_machine;"
                                    "CREATE ROLE t LOGIN PASSWORD 'pt' IN ROLE hyakumasu_teacher;"
                                    "CREATE ROLE m2 LOGIN PASSWORD 'pm2' IN ROLE hyakumasu_machine;"
                                    "CREATE ROLE t2 LOGIN PASSWORD 'pt2' IN ROLE hyakumasu_teacher;"
                                    "INSERT INTO classes (name, machine_role, teacher_role) VALUES "
                                    "('3年2組', 'm', 't'), ('3年3組', 'm2', 't2');")));
        pg.writeLogins(
            {{"m", "m", "pm"}, {"t", "t", "pt"}, {"m2", "m2", "pm2"}, {"t2", "t2", "pt2"}});
        store = std::make_unique<PgStore>(SchoolConfig{"t", kClass, "verify-full"}, "teacher");
        QVERIFY(store->open());
        QVERIFY(store->addChild(QStringLiteral("たろう"), 3, &taro));
        QVERIFY(store->addChild(QStringLiteral("はなこ"), 3, &hanako));
        PgStore machine(SchoolConfig{"m", kClass, "verify-full"}, "machine");
        // Before the plan, on its days: screen runs, a paper run of its sheet and one of
        // another, and a run of another unit.
        QVERIFY(machine.keep(makeRun(taro, kDay.addDays(-5), 150)));
        QVERIFY(machine.keep(makeRun(taro, kDay.addDays(-2), 140)));
        QVERIFY(machine.keep(makeRun(taro, kDay, 120)));
        QVERIFY(machine.keep(paperRun(hanako, kDay.addDays(-1), 110, sheet)));
        QVERIFY(machine.keep(paperRun(hanako, kDay, 90, otherSheet)));
        QVERIFY(machine.keep(makeRun(hanako, kDay, 60, 1, 100)));

        keeper = std::make_unique<Keeper>(
            teacherOpener(SchoolConfig{"t", kClass, "verify-full"}, "teacher-window"));
        window = std::make_unique<TeacherWindow>(*keeper);
        window->today = [] { return kDay; };
        window->board()->setPeriod(kDay.addDays(-13), kDay);
        window->confirm = [](const QString&) { return true; };
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(settled(*window));
        QVERIFY(!window->board()->plan());
        QCOMPARE(planLabel(), QStringLiteral("クラスの けいかくは ありません。"));
        QVERIFY(fits::wholeAndKept(window.get(), "class-plan-none"));
    }

    // A number mistyped is said in the dialog, in the worksheet window's words, and nothing is
    // asked of the server.
    void aMistypedSheetNumberIsSaid() {
        ClassPlanDialog* d = openDialog();
        QVERIFY(d);
        QString typo = sheet;
        typo[1] = typo[1] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        fill(d, kDay.addDays(-2), 14, typo);
        button(d, QStringLiteral("つくる"))->click();
        QString why;
        QVERIFY(!sheetnumber::decode(typo, &why));
        QCOMPARE(d->problem(), why);
        QVERIFY(!window->waiting());
        QCOMPARE(pg.value(QStringLiteral("SELECT count(*) FROM class_plans")), QStringLiteral("0"));
        d->reject();
        QTRY_VERIFY(!window->findChild<ClassPlanDialog*>());
    }

    // Made from the board: the board is on the plan's days, its unit and count, paper runs of
    // its sheet only, and says where the plan stands; other days can be chosen and one press
    // brings the plan's back.
    void aPlanMadeShowsItsDays() {
        ClassPlanDialog* d = openDialog();
        QVERIFY(d);
        fill(d, kDay.addDays(-2), 14, QStringLiteral("no. ") + sheet.toLower());
        QVERIFY(fits::wholeAndKept(d, "class-plan-dialog"));
        button(d, QStringLiteral("つくる"))->click();
        QVERIFY(settled(*window));
        QTRY_VERIFY(!window->findChild<ClassPlanDialog*>());
        QCOMPARE(
            pg.value(QStringLiteral("SELECT concat_ws(' ', unit, problems, sheet_no, "
                                    "first_day, days, made_by) FROM class_plans")),
            QStringLiteral("12 100 %1 %2 14 t").arg(sheet, kDay.addDays(-2).toString(Qt::ISODate)));
        ClassBoardView* board = window->board();
        QVERIFY(board->plan());
        QCOMPARE(board->from(), kDay.addDays(-2));
        QCOMPARE(board->to(), kDay);
        QCOMPARE(board->board().track, (Track{12, 100}));
        QCOMPARE(planLabel(),
                 QStringLiteral("けいかく 3にちめ（14にちの うち）　プリント %1").arg(sheet));
        QCOMPARE(cell(QStringLiteral("たろう"), kDay), QStringLiteral("120"));
        QCOMPARE(cell(QStringLiteral("はなこ"), kDay.addDays(-1)), QStringLiteral("110"));
        QCOMPARE(cell(QStringLiteral("はなこ"), kDay), QStringLiteral("-"));  // another sheet
        QCOMPARE(board->tracks(), (QList<Track>{{12, 100}}));
        QVERIFY(fits::wholeAndKept(window.get(), "class-plan-board"));

        // Another period chosen on the board's own fields.
        find<QDateEdit>(board, QStringLiteral("ボードの はじめ"))->setDate(kDay.addDays(-13));
        QVERIFY(settled(*window));
        QVERIFY(!board->followsPlan());
        QCOMPARE(cell(QStringLiteral("はなこ"), kDay), QStringLiteral("90"));
        QPushButton* back = button(board, QStringLiteral("けいかくの ひにちに もどる"));
        QVERIFY(back && back->isVisible());
        QCOMPARE(back->text(), QStringLiteral("けいかく 3にちめ（14にちの うち）に もどる"));
        QVERIFY(fits::wholeAndKept(window.get(), "class-plan-other-days"));
        back->click();
        QVERIFY(settled(*window));
        QVERIFY(board->followsPlan());
        QCOMPARE(board->from(), kDay.addDays(-2));
        QVERIFY(!back->isVisible());
        // Read again with everything else, it stays on the plan.
        window->reload();
        QVERIFY(settled(*window));
        QVERIFY(board->followsPlan());
    }

    // Left open overnight, at the new day (on its timer, or activated after a sleep past
    // midnight) the board on the plan's days goes on to the plan's next day, its today with it,
    // and the day page that showed today shows the new day; dates the teacher chose stay.
    void theNextMorningMovesOn() {
        window->today = [this] { return now; };
        window->checkDay();  // the fields were made on the machine's own day
        QVERIFY(settled(*window));
        ClassBoardView* board = window->board();
        auto* day = find<QDateEdit>(window.get(), QStringLiteral("ひづけ"));
        auto* periodTo = find<QDateEdit>(window.get(), QStringLiteral("おわりの ひ"));
        QCOMPARE(day->date(), kDay);
        QVERIFY(board->followsPlan());
        QVERIFY(planLabel().startsWith(QStringLiteral("けいかく 3にちめ")));
        periodTo->setDate(kDay.addDays(-3));
        QVERIFY(settled(*window));

        now = kDay.addDays(1);
        QEvent activated(QEvent::WindowActivate);
        QCoreApplication::sendEvent(window.get(), &activated);
        QVERIFY(settled(*window));
        QCOMPARE(day->date(), now);
        QCOMPARE(periodTo->date(), kDay.addDays(-3));
        QVERIFY(board->followsPlan());
        QCOMPARE(board->to(), now);
        QCOMPARE(board->board().days.last(), now);
        QVERIFY2(planLabel().startsWith(QStringLiteral("けいかく 4にちめ")),
                 qPrintable(planLabel()));
        QCOMPARE(cell(QStringLiteral("たろう"), kDay), QStringLiteral("120"));
        QVERIFY(fits::wholeAndKept(window.get(), "class-plan-next-day"));

        // Days the teacher chose stay; the way back names the plan's new day.
        board->setPeriod(kDay.addDays(-13), kDay.addDays(-6));
        window->showBoard(board->from(), board->to());
        QVERIFY(settled(*window));
        auto* tick = window->findChild<QTimer*>(QStringLiteral("dayTick"));
        QVERIFY(tick);
        tick->setInterval(10);
        now = kDay.addDays(2);
        QTRY_COMPARE(day->date(), now);
        tick->setInterval(std::chrono::seconds(30));
        QVERIFY(settled(*window));
        QCOMPARE(board->from(), kDay.addDays(-13));
        QCOMPARE(board->to(), kDay.addDays(-6));
        QCOMPARE(button(board, QStringLiteral("けいかくの ひにちに もどる"))->text(),
                 QStringLiteral("けいかく 5にちめ（14にちの うち）に もどる"));

        now = kDay;
        window->checkDay();
        window->followPlan();
        QVERIFY(settled(*window));
        QCOMPARE(day->date(), kDay);
        QCOMPARE(board->to(), kDay);
    }

    // Only the class's teacher and machines see the plan; nobody else changes it.
    void anotherClassCannotSeeOrChangeIt_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("state");  // expected SQLSTATE, empty: works
        QTest::addColumn<int>("rows");
        QTest::newRow("own teacher reads") << "t"
                                           << "SELECT * FROM class_plans"
                                           << "" << 1;
        QTest::newRow("own machine reads") << "m"
                                           << "SELECT * FROM class_plans"
                                           << "" << 1;
        QTest::newRow("own machine changes") << "m"
                                             << "UPDATE class_plans SET days = 3"
                                             << "42501" << 0;
        QTest::newRow("own machine ends") << "m"
                                          << "DELETE FROM class_plans"
                                          << "42501" << 0;
        QTest::newRow("other teacher reads") << "t2"
                                             << "SELECT * FROM class_plans"
                                             << "" << 0;
        QTest::newRow("other machine reads") << "m2"
                                             << "SELECT * FROM class_plans"
                                             << "" << 0;
        QTest::newRow("other teacher changes") << "t2"
                                               << "UPDATE class_plans SET days = 3"
                                               << "" << 0;
        QTest::newRow("other teacher ends") << "t2"
                                            << "DELETE FROM class_plans"
                                            << "" << 0;
        QTest::newRow("other teacher makes ours")
            << "t2"
            << "INSERT INTO class_plans (class_id, unit, problems, first_day, days) SELECT "
               "1, 1, 100, '2026-06-01', 5 ON CONFLICT (class_id) DO UPDATE SET days = 5"
            << "42501" << 0;
        QTest::newRow("own teacher moves it to another class")
            << "t"
            << "UPDATE class_plans SET class_id = 2"
            << "42501" << 0;
        QTest::newRow("own teacher writes who made it")
            << "t"
            << "UPDATE class_plans SET made_by = 't2', made_at = '2000-01-01'"
            << "" << 1;
    }
    void anotherClassCannotSeeOrChangeIt() {
        QFETCH(QString, login);
        QFETCH(QString, sql);
        QFETCH(QString, state);
        QFETCH(int, rows);
        QCOMPARE(pg.value(QStringLiteral("SELECT id FROM classes WHERE name = '3年2組'")),
                 QStringLiteral("1"));
        RawLogin l(login);
        QVERIFY(l.ok());
        int got = -1;
        QCOMPARE(l.exec(sql, &got), state);
        if (state.isEmpty()) QCOMPARE(got, rows);
        // The plan as the teacher made it, and who made it the server's word.
        QCOMPARE(pg.value(QStringLiteral("SELECT concat_ws(' ', class_id, days, made_by, "
                                         "made_at > now() - interval '1 hour') FROM class_plans")),
                 QStringLiteral("1 14 t t"));
        PgStore other(SchoolConfig{"t2", kOther, "verify-full"}, "other-teacher");
        QVERIFY(other.open());
        const Answer<std::optional<ClassPlan>> theirs = other.classPlan();
        QVERIFY(theirs.result);
        QVERIFY(!theirs.value);
    }

    // A server that refuses while the plan is made or ended: said, in the dialog and on the
    // window, and the board stays as it was.
    void aRefusalKeepsTheBoard_data() {
        QTest::addColumn<QString>("rights");  // taken from the teachers meanwhile
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("said");
        QTest::newRow("making") << "INSERT, UPDATE"
                                << "つくる"
                                << "けいかくを つくれませんでした。";
        QTest::newRow("ending") << "DELETE"
                                << "けいかくを やめる"
                                << "けいかくを やめられませんでした。";
    }
    void aRefusalKeepsTheBoard() {
        QFETCH(QString, rights);
        QFETCH(QString, press);
        QFETCH(QString, said);
        QVERIFY(pg.admin(
            QStringLiteral("REVOKE %1 ON class_plans FROM hyakumasu_teacher").arg(rights)));
        ClassPlanDialog* d = openDialog();
        QVERIFY(d);
        fill(d, kDay, 30, QString());
        button(d, press)->click();
        QVERIFY(settled(*window));
        QVERIFY(
            pg.admin(QStringLiteral("GRANT %1 ON class_plans TO hyakumasu_teacher").arg(rights)));
        QVERIFY2(window->message().startsWith(said), qPrintable(window->message()));
        QVERIFY(window->message().contains(QStringLiteral("けんりが ありません")));
        QCOMPARE(d->problem(), window->message());
        QVERIFY(button(d, press)->isEnabled());
        QCOMPARE(window->board()->from(), kDay.addDays(-2));
        QCOMPARE(window->board()->plan()->days, 14);
        QVERIFY(planLabel().startsWith(QStringLiteral("けいかく 3にちめ")));
        QCOMPARE(pg.value(QStringLiteral("SELECT days FROM class_plans")), QStringLiteral("14"));
        QVERIFY(fits::wholeAndKept(d, "class-plan-refused"));
        d->reject();
        QTRY_VERIFY(!window->findChild<ClassPlanDialog*>());
    }

    // Ended after the teacher says so: gone from the server, the board back on the fortnight.
    void endedTheBoardGoesBackToTheFortnight() {
        ClassPlanDialog* d = openDialog();
        QVERIFY(d);
        QString asked;
        window->confirm = [&asked](const QString& q) {
            asked = q;
            return false;
        };
        button(d, QStringLiteral("けいかくを やめる"))->click();
        QVERIFY(!asked.isEmpty());
        QVERIFY(!window->waiting());
        QCOMPARE(pg.value(QStringLiteral("SELECT count(*) FROM class_plans")), QStringLiteral("1"));
        window->confirm = [](const QString&) { return true; };
        button(d, QStringLiteral("けいかくを やめる"))->click();
        QVERIFY(settled(*window));
        QTRY_VERIFY(!window->findChild<ClassPlanDialog*>());
        QCOMPARE(pg.value(QStringLiteral("SELECT count(*) FROM class_plans")), QStringLiteral("0"));
        ClassBoardView* board = window->board();
        QVERIFY(!board->plan());
        QCOMPARE(board->from(), kDay.addDays(-13));
        QCOMPARE(board->to(), kDay);
        QCOMPARE(cell(QStringLiteral("はなこ"), kDay), QStringLiteral("90"));
        QCOMPARE(planLabel(), QStringLiteral("クラスの けいかくは ありません。"));
        QVERIFY(!button(board, QStringLiteral("けいかくの ひにちに もどる"))->isVisible());

        // Without a plan, the fortnight up to today moves on at the new day.
        now = kDay.addDays(1);
        window->checkDay();
        QVERIFY(settled(*window));
        QCOMPARE(board->from(), kDay.addDays(-12));
        QCOMPARE(board->to(), now);
        QCOMPARE(board->board().days.last(), now);
        QCOMPARE(cell(QStringLiteral("はなこ"), kDay), QStringLiteral("90"));
        now = kDay;
        window->checkDay();
        QVERIFY(settled(*window));
        QCOMPARE(board->to(), kDay);
    }

    // A plan over: the board shows its days and says that it is over.
    void aPlanOverSaysSo() {
        ClassPlanDialog* d = openDialog();
        QVERIFY(d);
        fill(d, kDay.addDays(-20), 7, QString());
        button(d, QStringLiteral("つくる"))->click();
        QVERIFY(settled(*window));
        QCOMPARE(window->board()->from(), kDay.addDays(-20));
        QCOMPARE(window->board()->to(), kDay.addDays(-14));
        QVERIFY2(planLabel().contains(QStringLiteral("おわりました")), qPrintable(planLabel()));
        QVERIFY(fits::wholeAndKept(window.get(), "class-plan-over"));
    }

    // A server of version 4 before its upgrade has no plans: the board shows its period and
    // says no fault; after upgrade-5.sql the plan is there to make.
    void aServerBeforeItsUpgrade() {
        QVERIFY(pg.admin(QStringLiteral("DROP TABLE class_plans")));
        window->reload();
        QVERIFY(settled(*window));
        QVERIFY(!window->board()->plan());
        QVERIFY2(window->message().isEmpty(), qPrintable(window->message()));
        ClassPlanDialog* d = openDialog();
        QVERIFY(d);
        fill(d, kDay, 14, QString());
        button(d, QStringLiteral("つくる"))->click();
        QVERIFY(settled(*window));
        QVERIFY(window->message().contains(QStringLiteral("ふるい かたち")));
        d->reject();
        // The step from version 4, which also brings the problems' times.
        QVERIFY(pg.admin(QStringLiteral("UPDATE schema_version SET version = 4")));
        QVERIFY2(pg.psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/upgrade-5.sql")),
                 qPrintable(pg.output()));
        d = openDialog();
        QVERIFY(d);
        fill(d, kDay, 14, QString());
        button(d, QStringLiteral("つくる"))->click();
        QVERIFY(settled(*window));
        QVERIFY(window->board()->plan());
        QVERIFY(planLabel().startsWith(QStringLiteral("けいかく 1にちめ")));
    }

    void cleanupTestCase() {
        window.reset();
        keeper.reset();
        store.reset();
        QVERIFY(pg.stop());
    }
};

QTEST_MAIN(ClassPlanBoardTest)
#include "tst_classplanboard.moc"
