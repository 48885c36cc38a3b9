// SPDX-License-Identifier: GPL-3.0-or-later
// The drill windows and the main menu against a real SQLite file in a temporary folder: what
// each ending leaves, the names, the personal best and the faults a family's machine meets.
#include "problems/form10.h"
#include "recordwindows/childdialog.h"
#include "recordwindows/faulttext.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/wiring.h"
#include "shell/form11.h"
#include "shell/form9.h"
#include "shell/sheetnumber.h"
#include "squares/form8.h"
#include "storage/sqlitestore.h"
#include "support/drill.h"
#include "support/keeping.h"
#include "support/keptprogram.h"
#include "support/mounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include <sys/mount.h>

namespace {

using records::Ending;

struct Kept : KeptProgram {
    qint64 addChild(const QString& name, int grade = 2) {
        qint64 id = -1;
        const records::Result r = keeping::addChild(wiring.keeper, name, grade, &id);
        if (!r) qWarning("fault %d %s", int(r.fault), qPrintable(r.detail));
        return id;
    }
};

void tickAt(Program& p, DrillForm* f, QTime t) {
    p.clock.now = t;
    f->Timer2_Timer();
}

// Answers every problem left, the clock first moved to `end`; `wrong` wrong answers go to the
// first problems asked.
void finish(Program& p, DrillForm* f, QTime end, int wrong = 0) {
    tickAt(p, f, end);
    for (int i = 0; i < wrong; ++i) {
        answer(f, QStringLiteral("x"));
        answer(f, rightAnswer(f));
    }
    while (f->curno <= 100) answer(f, rightAnswer(f));
}

records::Run passedRun(qint64 child, int unit, int problems, int seconds,
                       Ending ending = Ending::Passed) {
    records::Run r;
    r.id = records::newRunId();
    r.child = child;
    r.started = QDateTime(QDate(2026, 4, 1), QTime(9, 0));
    r.unit = unit;
    r.problems = problems;
    r.seconds = seconds;
    r.ending = ending;
    return r;
}

QRect pixels(const twips::Rect& r) {
    return twips::toPixels(r);
}

}  // namespace

class Keeping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void init() { QSettings(QStringLiteral("hyakumasu"), QStringLiteral("hyakumasu")).clear(); }

    void everyEndingLeavesItsRow_data();
    void everyEndingLeavesItsRow();
    void aDrillAcrossMidnightKeepsItsStartDayAndClockTime();
    void aClockSetMidDrillKeepsTheDrillsOwnTime_data();
    void aClockSetMidDrillKeepsTheDrillsOwnTime();
    void eachProblemsTimeIsKept_data();
    void eachProblemsTimeIsKept();
    void printRunsAreNotKept();
    void theStoreOpensOnlyAfterTheFirstWindowIsPainted();

    void namesAreAddedRenamedAndRemovedWithTheirRuns();
    void badNamesAreRefusedAndNothingChanges_data();
    void badNamesAreRefusedAndNothingChanges();
    void theChosenNameIsRememberedForTheNextStart();

    void personalBestIsAnnouncedOnlyWhenFasterAndClean_data();
    void personalBestIsAnnouncedOnlyWhenFasterAndClean();
    void personalBestCoversNoControl_data();
    void personalBestCoversNoControl();

    void theMenuKeepsEveryControlAndAddsOnlyInItsFreeArea();
    void theRecordsButtonShowsThePractisingChildsRuns();

    void aReadOnlyFolderIsSaidAndTheNextRunTriesAgain();
    void aCorruptFileIsMovedAsideAndSaid();
    void aFileHeldByAnotherProgramHoldsUpNoWindow();
    void aRunGivenUpOnIsKeptOnceTheFileIsFree();
    void runsNotWrittenAtTheEndAreSaidAndKeptForTheNextStart_data();
    void runsNotWrittenAtTheEndAreSaidAndKeptForTheNextStart();
    void aFolderWhereTheFileShouldBeIsMovedAsideAndSaidOnce();
};

void Keeping::everyEndingLeavesItsRow_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("probcount");
    QTest::addColumn<int>("sizemode");
    QTest::addColumn<QString>("how");  // passed, mistakes, timeout, back, close
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("wrong");
    QTest::newRow("passed") << 1 << 30 << 1 << "passed" << int(Ending::Passed) << 65 << 0;
    QTest::newRow("passed, large") << 12 << 50 << 2 << "passed" << int(Ending::Passed) << 65 << 0;
    QTest::newRow("wrong answers")
        << 7 << 100 << 1 << "mistakes" << int(Ending::Mistakes) << 65 << 2;
    QTest::newRow("hundred problems, wrong answers")
        << 15 << 30 << 1 << "mistakes" << int(Ending::Mistakes) << 65 << 3;
    QTest::newRow("50 minutes") << 1 << 100 << 1 << "timeout" << int(Ending::TimedOut) << 3000 << 1;
    QTest::newRow("back icon part-way")
        << 14 << 50 << 1 << "back" << int(Ending::Abandoned) << 65 << 1;
    QTest::newRow("title bar part-way")
        << 18 << 100 << 1 << "close" << int(Ending::Abandoned) << 65 << 1;
    QTest::newRow("program ended behind the how-to pictures")
        << 3 << 30 << 1 << "end" << int(Ending::Abandoned) << 65 << 2;
}

void Keeping::everyEndingLeavesItsRow() {
    QFETCH(int, unit);
    QFETCH(int, probcount);
    QFETCH(int, sizemode);
    QFETCH(QString, how);
    QFETCH(int, ending);
    QFETCH(int, seconds);
    QFETCH(int, wrong);
    Kept k;
    const qint64 child = k.addChild(QStringLiteral("はなこ"));
    k.wiring.keeper.setChild(child);
    const FormId id = unit >= 15 ? FormId::Form10 : FormId::Form8;
    auto* f = openDrill<DrillForm>(k.p, id, unit, probcount, sizemode);
    k.p.clock.today = QDate(2026, 5, 1);
    k.p.clock.now = QTime(16, 20, 5);
    f->Command1_Click();
    const records::Sheet sheet = records::capture(k.p.m, unit);
    // The wrong answers' problems, in the order asked.
    std::vector<records::Fact> facts;
    for (int i = 0; i < wrong; ++i) {
        const int c = f->curno;
        facts.push_back(
            unit >= 15 ? records::Fact{k.p.m.numa[c], k.p.m.numb[c], k.p.m.opkind[c]}
                       : records::Fact{k.p.m.numa[c], k.p.m.numb[c], records::squaresOp(unit)});
        answer(f, QStringLiteral("0x"));
        answer(f, rightAnswer(f));
    }
    QPointer<DrillForm> window = f;
    if (how == "passed" || how == "mistakes") {
        finish(k.p, f, QTime(16, 20, 5).addSecs(seconds));
    } else if (how == "timeout") {
        tickAt(k.p, f, QTime(17, 10, 5));
        QVERIFY(k.p.forms.loaded(FormId::Form9));
    } else {
        tickAt(k.p, f, QTime(16, 21, 10));
        if (how == "back") {
            QTest::mouseClick(f->Image1, Qt::LeftButton);
        } else if (how == "close") {
            f->close();
        } else {
            // As when the session ends: every window goes, the hidden drill too.
            QTest::mouseClick(static_cast<Form8*>(f)->Image4, Qt::LeftButton);
            QVERIFY(!f->isVisible());
            k.p.forms.end();
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<records::Run> runs = k.stored();
    QCOMPARE(runs.size(), 1);
    const records::Run& r = runs.first();
    QCOMPARE(r.child, child);
    QCOMPARE(r.started, QDateTime(QDate(2026, 5, 1), QTime(16, 20, 5)));
    QCOMPARE(r.unit, unit);
    QCOMPARE(r.problems, probcount);
    QCOMPARE(r.large, sizemode == 2);
    QCOMPARE(r.seconds, seconds);
    QCOMPARE(int(r.ending), ending);
    QCOMPARE(r.wrongCount, wrong);
    QCOMPARE(r.wrong, facts);
    QCOMPARE(r.sheet, sheet);
    QCOMPARE(r.source, records::Source::Screen);
    // Kept once: nothing more when the window goes.
    if (window) k.p.forms.unload(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(k.stored().size(), 1);
}

void Keeping::aDrillAcrossMidnightKeepsItsStartDayAndClockTime() {
    Kept k;
    auto* f = openDrill<Form8>(k.p, FormId::Form8, 2, 30);
    k.p.clock.today = QDate(2026, 12, 31);
    k.p.clock.now = QTime(23, 59, 30);
    f->Command1_Click();
    k.p.clock.today = QDate(2027, 1, 1);
    finish(k.p, f, QTime(0, 0, 40));
    QCOMPARE(f->Label4->text(), QStringLiteral("0:01:10"));
    const QList<records::Run> runs = k.stored();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].started, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    QCOMPARE(runs[0].seconds, 70);
    QCOMPARE(runs[0].child, records::guestId);
}

void Keeping::aClockSetMidDrillKeepsTheDrillsOwnTime_data() {
    QTest::addColumn<int>("set");  // seconds the time of day is set by, 21 s into the drill
    QTest::newRow("not set") << 0;
    QTest::newRow("set back 30 s") << -30;
    QTest::newRow("set back past the start's hour") << -3600;
    QTest::newRow("set on 5 minutes") << 300;
}

// The time of day is set while the child drills: the drill's clock follows it, as it always
// has, but the run keeps the 46 s the drill took, by the steady clock, and so do its problems.
void Keeping::aClockSetMidDrillKeepsTheDrillsOwnTime() {
    using std::chrono::seconds;
    QFETCH(int, set);
    Kept k;
    QPointer<Form8> f = openDrill<Form8>(k.p, FormId::Form8, 2, 30);
    k.p.clock.now = QTime(10, 0, 0);
    k.p.clock.steadyNow = seconds(1000);
    f->Command1_Click();
    for (int i = 0; i < 5; ++i) answer(f, rightAnswer(f));
    k.p.clock.steadyNow = seconds(1020);
    tickAt(k.p, f, QTime(10, 0, 20));
    k.p.clock.steadyNow = seconds(1021);
    tickAt(k.p, f, QTime(10, 0, 21).addSecs(set));
    k.p.clock.steadyNow = seconds(1046);
    QVERIFY(f);
    finish(k.p, f, QTime(10, 0, 46).addSecs(set));
    const QList<records::Run> runs = k.stored();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].seconds, 46);
    QCOMPARE(runs[0].ending, Ending::Passed);
    QVERIFY(records::withinRanges(runs[0]));
    int tenths = 0;
    for (const int t : runs[0].cellTimes) tenths += t;
    QCOMPARE(tenths, 460);
}

void Keeping::eachProblemsTimeIsKept_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("probcount");
    QTest::addColumn<int>("gap");  // ms between right answers; 0: 0.8 to 1.8 s in turn
    QTest::newRow("hundred squares, across midnight") << 12 << 30 << 0;
    QTest::newRow("a unit that leaves problems out") << 4 << 100 << 0;
    QTest::newRow("hundred problems") << 17 << 20 << 0;
    // Each gap rounded alone would come to 110 s against the clock's 105.
    QTest::newRow("1.05 s apart, no rounding piled up") << 1 << 100 << 1050;
}

// From the start, then from each right answer, to the next right answer, a wrong one between
// counting in its problem's time; one for each problem asked, kept with the run.
void Keeping::eachProblemsTimeIsKept() {
    QFETCH(int, unit);
    QFETCH(int, probcount);
    QFETCH(int, gap);
    Kept k;
    auto* f =
        openDrill<DrillForm>(k.p, unit >= 15 ? FormId::Form10 : FormId::Form8, unit, probcount);
    k.p.clock.today = QDate(2026, 5, 1);
    k.p.clock.now = QTime(23, 59, 50);
    f->Command1_Click();
    std::vector<int> expected;
    QTime t = k.p.clock.now;
    int elapsed = 0, shown = 0;  // ms, and tenths told so far
    for (int i = 0; f->curno <= 100; ++i) {
        const int ms = gap ? gap : 800 + 250 * (i % 5);
        t = t.addMSecs(ms);
        tickAt(k.p, f, t);
        if (i == 3) answer(f, QStringLiteral("x"));
        answer(f, rightAnswer(f));
        elapsed += ms;
        expected.push_back((elapsed + 50) / 100 - shown);
        shown += expected.back();
    }
    QCOMPARE(int(expected.size()), unit >= 15 ? probcount : squares::barmax(unit, probcount));
    const QList<records::Run> runs = k.stored();
    QCOMPARE(runs.size(), 1);
    QVERIFY(runs[0].cellTimes == expected);
    QVERIFY(records::withinRanges(runs[0]));
    // A drill given up part-way keeps the times of the problems answered.
    f->Command1_Click();
    t = t.addSecs(5);
    tickAt(k.p, f, t);
    answer(f, rightAnswer(f));
    f->close();
    const QList<records::Run> again = k.stored();
    QCOMPARE(again.size(), 2);
    QVERIFY((again[1].cellTimes == std::vector<int>{50}));
}

void Keeping::printRunsAreNotKept() {
    Kept k;
    k.p.m.menumode = 2;
    k.p.m.sizemode = 1;
    k.p.m.unitno = 3;
    k.p.m.probcount = 100;
    k.p.forms.show(FormId::Form8);
    QTRY_VERIFY(k.p.forms.loaded(FormId::Form12));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(k.stored().isEmpty());
}

void Keeping::theStoreOpensOnlyAfterTheFirstWindowIsPainted() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    std::atomic<bool> opened{false};
    std::atomic<bool> painted{false};
    std::atomic<bool> openedBeforePaint{false};
    RecordsWiring wiring([&](records::Result& outcome) -> std::unique_ptr<records::Store> {
        openedBeforePaint = !painted;
        opened = true;
        return sqliteAt(path)(outcome);
    });
    Program p;
    wiring.attach(p.forms);
    FormBase* first = p.forms.show(FormId::Form1);
    wiring.openAfterFirstPaint(first);
    QVERIFY(!opened);
    QVERIFY(!QFile::exists(path));
    first->grab();  // a paint, as the screen would ask for
    painted = true;
    QTRY_VERIFY(opened);
    QVERIFY(!openedBeforePaint);
    wiring.keeper.flush();
    QVERIFY(QFile::exists(path));
}

void Keeping::namesAreAddedRenamedAndRemovedWithTheirRuns() {
    Kept k;
    auto* menu = k.p.show<Form11>(FormId::Form11);
    QCOMPARE(menu->NameBox->accessibleName(), QStringLiteral("なまえ"));
    QCOMPARE(menu->NameBox->currentText(), QStringLiteral("ゲスト"));
    QVERIFY(!menu->NameButtons[1]->isEnabled());  // the guest keeps its name
    QVERIFY(!menu->NameButtons[2]->isEnabled());

    // Add through the dialog: the new name is the one practising.
    QTest::mouseClick(menu->NameButtons[0], Qt::LeftButton);
    QPointer<ChildDialog> dialog = menu->findChild<ChildDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    dialog->name->setText(QStringLiteral("たろう"));
    dialog->grade->setCurrentIndex(2);
    QTest::mouseClick(dialog->ok, Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(menu->NameBox->currentText(), QStringLiteral("たろう"));
    QCOMPARE(menu->GradeLabel->text(), QStringLiteral("3ねんせい"));
    const qint64 taro = k.wiring.keeper.child();
    QVERIFY(taro != records::guestId);

    // Rename, grade too.
    QTest::mouseClick(menu->NameButtons[1], Qt::LeftButton);
    dialog = menu->findChild<ChildDialog*>();
    QCOMPARE(dialog->name->text(), QStringLiteral("たろう"));
    QCOMPARE(dialog->grade->currentIndex(), 2);
    dialog->name->setText(QStringLiteral("たろうくん"));
    dialog->grade->setCurrentIndex(3);
    QTest::mouseClick(dialog->ok, Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(menu->NameBox->currentText(), QStringLiteral("たろうくん"));
    QCOMPARE(menu->GradeLabel->text(), QStringLiteral("4ねんせい"));

    // Three runs of his and one of the guest's.
    for (int i = 0; i < 3; ++i) k.wiring.keeper.keep(passedRun(taro, 1, 100, 90 + i));
    k.wiring.keeper.keep(passedRun(records::guestId, 1, 100, 80));
    k.wiring.keeper.flush();

    // Removing asks first and says how many runs go; "やめる" changes nothing.
    // The question comes once the runs are counted, the menu never waiting for it.
    const auto question = [&] {
        QTest::mouseClick(menu->NameButtons[2], Qt::LeftButton);
        const auto asked = [&] { return menu->findChild<QMessageBox*>("RemoveNameQuestion"); };
        return QTest::qWaitFor(asked) ? QPointer<QMessageBox>(asked()) : nullptr;
    };
    QPointer<QMessageBox> ask = question();
    QVERIFY(ask && ask->isVisible());
    QVERIFY2(ask->text().contains(QStringLiteral("たろうくん")), qPrintable(ask->text()));
    QVERIFY2(ask->text().contains(QStringLiteral("3かい")), qPrintable(ask->text()));
    QTest::mouseClick(ask->findChild<QPushButton*>("keep"), Qt::LeftButton);
    QTRY_VERIFY(!ask);
    QCOMPARE(k.stored().size(), 4);
    QCOMPARE(k.wiring.keeper.child(), taro);

    ask = question();
    QTest::mouseClick(ask->findChild<QPushButton*>("remove"), Qt::LeftButton);
    QTRY_VERIFY(!ask);
    QTRY_COMPARE(menu->NameBox->currentText(), QStringLiteral("ゲスト"));
    QCOMPARE(k.wiring.keeper.child(), records::guestId);
    QCOMPARE(menu->NameBox->count(), 1);
    const QList<records::Run> left = k.stored();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].child, records::guestId);
}

void Keeping::badNamesAreRefusedAndNothingChanges_data() {
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << false << QString();
    QTest::newRow("blanks") << false << QStringLiteral(" 　 ");
    QTest::newRow("21 characters") << false << QString(21, QChar(u'あ'));
    QTest::newRow("a control character") << false << QStringLiteral("たろ\tう");
    QTest::newRow("already there") << false << QStringLiteral("じろう");
    QTest::newRow("renamed to another's name") << true << QStringLiteral("じろう");
    QTest::newRow("renamed to blanks") << true << QStringLiteral("  ");
}

void Keeping::badNamesAreRefusedAndNothingChanges() {
    QFETCH(bool, rename);
    QFETCH(QString, name);
    Kept k;
    k.addChild(QStringLiteral("じろう"));
    const qint64 hana = k.addChild(QStringLiteral("はな"));
    k.wiring.keeper.setChild(hana);
    records::SqliteStore reader(k.path);
    const QList<records::Child> before = reader.children();
    auto* menu = k.p.show<Form11>(FormId::Form11);
    QTest::mouseClick(menu->NameButtons[rename ? 1 : 0], Qt::LeftButton);
    QPointer<ChildDialog> dialog = menu->findChild<ChildDialog*>();
    dialog->name->setText(name);
    QTest::mouseClick(dialog->ok, Qt::LeftButton);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->problem->isVisible());
    QVERIFY(!dialog->problem->text().isEmpty());
    QCOMPARE(dialog->name->text(), name);  // what was typed stays, to be mended
    QCOMPARE(reader.children().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(reader.children()[i].name, before[i].name);
        QCOMPARE(reader.children()[i].grade, before[i].grade);
    }
    QCOMPARE(menu->NameBox->currentText(), QStringLiteral("はな"));
    if (qEnvironmentVariableIsSet("HYAKUMASU_SHOTS"))
        dialog->grab().save(QDir(qEnvironmentVariable("HYAKUMASU_SHOTS"))
                                .filePath(QStringLiteral("name-%1.png")
                                              .arg(QTest::currentDataTag())
                                              .replace(QLatin1Char(' '), QLatin1Char('-'))));
    QTest::mouseClick(dialog->cancel, Qt::LeftButton);
    QTRY_VERIFY(!dialog);
}

void Keeping::theChosenNameIsRememberedForTheNextStart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    qint64 ken = 0;
    {
        RecordsWiring wiring(sqliteAt(path));
        wiring.keeper.open();
        wiring.keeper.flush();
        keeping::addChild(wiring.keeper, QStringLiteral("けん"), 1, &ken);
        keeping::addChild(wiring.keeper, QStringLiteral("ゆい"), 5);
        Program p;
        wiring.attach(p.forms);
        auto* menu = p.show<Form11>(FormId::Form11);
        const int index = menu->NameBox->findText(QStringLiteral("けん"));
        menu->NameBox->setCurrentIndex(index);
        emit menu->NameBox->activated(index);
        QCOMPARE(wiring.keeper.child(), ken);
    }
    {
        RecordsWiring wiring(sqliteAt(path));
        Program p;
        wiring.attach(p.forms);
        auto* menu = p.show<Form11>(FormId::Form11);
        QCOMPARE(menu->NameBox->currentText(), QStringLiteral("ゲスト"));  // not read yet
        wiring.keeper.open();
        wiring.keeper.flush();
        QCOMPARE(wiring.keeper.child(), ken);
        QCOMPARE(menu->NameBox->currentText(), QStringLiteral("けん"));
        QCOMPARE(menu->GradeLabel->text(), QStringLiteral("1ねんせい"));
        QVERIFY(keeping::removeChild(wiring.keeper, ken));
    }
    {
        // The remembered name is gone: the guest practises.
        RecordsWiring wiring(sqliteAt(path));
        wiring.keeper.open();
        wiring.keeper.flush();
        QCOMPARE(wiring.keeper.child(), records::guestId);
    }
}

void Keeping::personalBestIsAnnouncedOnlyWhenFasterAndClean_data() {
    QTest::addColumn<QList<int>>("earlier");  // seconds of earlier passed runs; negative: wrong
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<QString>("beaten");  // empty: no announcement
    QTest::newRow("faster") << QList<int>{70, 65, 80} << 64 << 0 << "1:05";
    QTest::newRow("a tie") << QList<int>{65} << 65 << 0 << "";
    QTest::newRow("slower") << QList<int>{65} << 66 << 0 << "";
    QTest::newRow("faster but a wrong answer") << QList<int>{65} << 50 << 1 << "";
    QTest::newRow("the first passed run") << QList<int>{} << 60 << 0 << "";
    QTest::newRow("runs with wrong answers are no time to beat")
        << QList<int>{-40, 65} << 60 << 0 << "1:05";
}

void Keeping::personalBestIsAnnouncedOnlyWhenFasterAndClean() {
    QFETCH(QList<int>, earlier);
    QFETCH(int, seconds);
    QFETCH(int, wrong);
    QFETCH(QString, beaten);
    Kept k;
    const qint64 mai = k.addChild(QStringLiteral("まい"));
    k.wiring.keeper.setChild(mai);
    for (int s : earlier)
        k.wiring.keeper.keep(
            passedRun(mai, 5, 100, std::abs(s), s < 0 ? Ending::Mistakes : Ending::Passed));
    // Faster runs of another child and of another count are not this child's to beat.
    k.wiring.keeper.keep(passedRun(records::guestId, 5, 100, 10));
    k.wiring.keeper.keep(passedRun(mai, 5, 50, 10));
    auto* f = openDrill<Form8>(k.p, FormId::Form8, 5, 100);
    QSignalSpy announced(f, &DrillForm::personalBest);
    k.p.clock.now = QTime(8, 0, 0);
    f->Command1_Click();
    finish(k.p, f, QTime(8, 0, 0).addSecs(seconds), wrong);
    k.wiring.keeper.flush();
    QCOMPARE(f->Best[0]->isVisible(), !beaten.isEmpty());
    QCOMPARE(f->Best[1]->isVisible(), !beaten.isEmpty());
    QCOMPARE(announced.size(), beaten.isEmpty() ? 0 : 1);
    if (!beaten.isEmpty()) {
        QCOMPARE(f->Best[0]->text(), QStringLiteral("じこベスト！"));
        QCOMPARE(f->Best[1]->text(), QStringLiteral("まえは\n") + beaten);
        QCOMPARE(announced[0][0].toInt(), seconds);
        QCOMPARE(announced[0][1].toInt(), QTime(0, 0).secsTo(QTime::fromString(beaten, "m:ss")));
        // The next drill starts without it.
        QTRY_VERIFY(f->Command1->isVisible());
        f->Command1_Click();
        QVERIFY(!f->Best[0]->isVisible() && !f->Best[1]->isVisible());
    }
}

void Keeping::personalBestCoversNoControl_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("sizemode");
    QTest::newRow("hundred squares") << 1 << 1;
    QTest::newRow("hundred squares, large") << 1 << 2;
    QTest::newRow("hundred problems") << 16 << 1;
    QTest::newRow("hundred problems, large") << 16 << 2;
}

void Keeping::personalBestCoversNoControl() {
    QFETCH(int, unit);
    QFETCH(int, sizemode);
    Kept k;
    k.wiring.keeper.keep(passedRun(records::guestId, unit, 30, 500));
    const FormId id = unit >= 15 ? FormId::Form10 : FormId::Form8;
    auto* f = openDrill<DrillForm>(k.p, id, unit, 30, sizemode);
    QMap<QString, QRect> before;
    for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before[w->objectName()] = w->geometry();
    k.p.clock.now = QTime(8, 0, 0);
    f->Command1_Click();
    finish(k.p, f, QTime(8, 1, 40));
    k.wiring.keeper.flush();
    QVERIFY(f->Best[0]->isVisible());
    // The window draws its bar, pictures and grid where they always were.
    const QRect freeSpot =
        pixels({6000 * (sizemode == 2 ? 1.25 : 1), 1440 * (sizemode == 2 ? 1.25 : 1),
                4200 * (sizemode == 2 ? 1.25 : 1), 615 * (sizemode == 2 ? 1.25 : 1)});
    for (QLabel* b : f->Best) {
        QVERIFY2(freeSpot.adjusted(-1, -1, 1, 1).contains(b->geometry()),
                 qPrintable(b->objectName()));
        QVERIFY(b->fontMetrics().boundingRect(b->geometry(), Qt::AlignCenter, b->text()).width() <=
                b->width());
    }
    for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QCOMPARE(w->geometry(), before.value(w->objectName()));
        if (w == f->Best[0] || w == f->Best[1] || !w->isVisible()) continue;
        for (QLabel* b : f->Best)
            QVERIFY2(!b->geometry().intersects(w->geometry()), qPrintable(w->objectName()));
    }
    // Clear of the progress bar too, which lies below the problem frame's top.
    QVERIFY(f->Best[0]->geometry().bottom() < f->Shape1->geometry().top());
    if (qEnvironmentVariableIsSet("HYAKUMASU_SHOTS"))
        f->grab().save(QDir(qEnvironmentVariable("HYAKUMASU_SHOTS"))
                           .filePath(QStringLiteral("best-%1-%2.png").arg(unit).arg(sizemode)));
}

void Keeping::theMenuKeepsEveryControlAndAddsOnlyInItsFreeArea() {
    Kept k;
    k.addChild(QStringLiteral("さくら"), 4);
    auto* menu = k.p.show<Form11>(FormId::Form11);
    // As designed: the logo, the four ways of working and "おわり".
    QCOMPARE(menu->Image2->geometry().topLeft(), pixels({1320, 120, 0, 0}).topLeft());
    const char* ways[] = {"パソコン学習　大", "パソコン学習　小", "百マス印刷", "計算百問印刷"};
    const double tops[] = {2640, 3600, 4560, 5520};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(menu->Command1[i]->geometry(), pixels({1080, tops[i], 4575, 735}));
        QCOMPARE(menu->Command1[i]->text(), QString::fromUtf8(ways[i]));
        QCOMPARE(menu->Command1[i]->backColour(), Bgr(0xE0FFE0));
    }
    QCOMPARE(menu->Command2->geometry(), pixels({9960, 7560, 1695, 615}));
    QCOMPARE(menu->Command2->text(), QStringLiteral("おわり"));
    QCOMPARE(menu->RecordsButton->geometry(), pixels({6240, 5520, 4575, 735}));
    QCOMPARE(menu->RecordsButton->text(), QStringLiteral("きろく"));
    QCOMPARE(menu->RecordsButton->font(), menu->Command1[3]->font());
    QCOMPARE(menu->RecordsButton->backColour(), Bgr(0xE0FFE0));

    const QRect freeArea = pixels({6240, 3240, 5400, 2040});
    const QList<QWidget*> added = {menu->NameLabel,      menu->GradeLabel,
                                   menu->NameBox,        menu->NameButtons[0],
                                   menu->NameButtons[1], menu->NameButtons[2]};
    const QList<QWidget*> old = {menu->Image2,       menu->Command1[0], menu->Command1[1],
                                 menu->Command1[2],  menu->Command1[3], menu->Command2,
                                 menu->RecordsButton};
    for (QWidget* w : added) {
        QVERIFY2(freeArea.contains(w->geometry()), qPrintable(w->objectName()));
        for (QWidget* o : old)
            QVERIFY2(!w->geometry().intersects(o->geometry()), qPrintable(o->objectName()));
    }
    QCOMPARE(menu->NameButtons[0]->text(), QStringLiteral("ふやす"));
    QCOMPARE(menu->NameButtons[1]->text(), QStringLiteral("なおす"));
    QCOMPARE(menu->NameButtons[2]->text(), QStringLiteral("けす"));

    // The ways of working still go on to the unit selection, and "きろく" opens the records.
    QTest::mouseClick(menu->RecordsButton, Qt::LeftButton);
    QVERIFY(k.wiring.recordsWindow());
    k.wiring.recordsWindow()->close();
    if (qEnvironmentVariableIsSet("HYAKUMASU_SHOTS")) {
        menu->NameBox->setCurrentIndex(1);
        emit menu->NameBox->activated(1);
        menu->grab().save(
            QDir(qEnvironmentVariable("HYAKUMASU_SHOTS")).filePath(QStringLiteral("menu.png")));
    }
    QTest::mouseClick(menu->Command1[1], Qt::LeftButton);
    QVERIFY(k.p.forms.loaded(FormId::Form9));
    QCOMPARE(k.p.m.menumode, 1);
    QCOMPARE(k.p.m.sizemode, 1);
}

void Keeping::theRecordsButtonShowsThePractisingChildsRuns() {
    Kept k;
    const qint64 aoi = k.addChild(QStringLiteral("あおい"));
    k.addChild(QStringLiteral("そら"));
    k.wiring.keeper.setChild(aoi);
    const auto drill = [&] {
        auto* f = openDrill<Form8>(k.p, FormId::Form8, 4, 100);
        f->Command1_Click();
        finish(k.p, f, QTime(10, 2, 0));
        k.p.forms.unload(FormId::Form8);
        k.wiring.keeper.flush();
    };
    drill();
    auto* menu = k.p.show<Form11>(FormId::Form11);
    QTest::mouseClick(menu->RecordsButton, Qt::LeftButton);
    QPointer<records::RecordsWindow> w =
        qobject_cast<records::RecordsWindow*>(k.wiring.recordsWindow());
    QVERIFY(w && w->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 20000);
    QCOMPARE(w->child(), aoi);
    QCOMPARE(w->unit(), 4);
    QCOMPARE(w->runs().size(), 1);
    // Closed, another drill, opened again: the new run is there.
    w->close();
    QTRY_VERIFY(!w);
    drill();
    QTest::mouseClick(menu->RecordsButton, Qt::LeftButton);
    w = qobject_cast<records::RecordsWindow*>(k.wiring.recordsWindow());
    QVERIFY(w && w->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 20000);
    QCOMPARE(w->runs().size(), 2);
    // Pressed again while open: still one window.
    QTest::mouseClick(menu->RecordsButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList tops = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(tops.begin(), tops.end(),
                           [](QWidget* t) {
                               return qobject_cast<records::RecordsWindow*>(t) && t->isVisible();
                           }),
             1);
}

void Keeping::aReadOnlyFolderIsSaidAndTheNextRunTriesAgain() {
    // A file where the folder should be cannot be written into, by root either.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("hyakumasu"));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = folder + QStringLiteral("/records.sqlite");
    KeptProgram program(path);
    auto& wiring = program.wiring;
    auto& p = program.p;
    QSignalSpy kept(&wiring.keeper, &records::Keeper::kept);
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    f->Command1_Click();
    finish(p, f, QTime(10, 1, 0));
    wiring.keeper.flush();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0][1].toBool(), false);
    QVERIFY(wiring.notice() && wiring.notice()->isVisible());
    // The folder to mend, and that the run was not kept but the drill goes on.
    // The folder to mend, where the run waits meanwhile, and that the drill goes on.
    const QStringList said = wiring.notice()->message().split(QLatin1Char('\n'));
    const QString where =
        QStringLiteral("「%1」に かきこめません。").arg(QDir::toNativeSeparators(folder));
    const QString spare = QDir::homePath() + QStringLiteral("/.local/state/hyakumasu/");
    QVERIFY2(said.size() == 2 && said[0] == where && said[1].contains(where) &&
                 said[1].startsWith(QStringLiteral("きろくを まだ ファイルに いれられません。")) &&
                 said[1].contains(QStringLiteral("きろくは「") + spare) &&
                 said[1].contains(QStringLiteral("れんしゅうは いつもどおり できます")),
             qPrintable(said.join(QLatin1Char('|'))));
    QVERIFY(!wiring.notice()->isModal());
    QVERIFY(wiring.notice()->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(f->Image3->isVisible());
    QTRY_VERIFY(f->Command1->isVisible());

    // Mended before the next run: that run is kept.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
    p.clock.now = QTime(10, 5, 0);
    f->Command1_Click();
    QVERIFY(f->Text1->isVisible());
    finish(p, f, QTime(10, 6, 0));
    wiring.keeper.flush();
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept[1][1].toBool(), true);
    records::SqliteStore reader(path);
    QCOMPARE(reader.runs(records::guestId, 1, 30).size(), 2);
}

void Keeping::aCorruptFileIsMovedAsideAndSaid() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    QFile junk(path);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, '\x5a'));
    junk.close();
    KeptProgram program(path);
    auto& wiring = program.wiring;
    auto& p = program.p;
    QVERIFY(wiring.notice() && wiring.notice()->isVisible());
    QVERIFY(!wiring.notice()->message().isEmpty());
    // A new file took its place and keeps the next drill.
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    f->Command1_Click();
    finish(p, f, QTime(10, 1, 0));
    wiring.keeper.flush();
    records::SqliteStore reader(path);
    QCOMPARE(reader.allRuns().size(), 1);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).size() >= 2);
}

// Another program holding the file in an exclusive transaction for some seconds.
bool hold(QProcess& holder, const QString& path, int seconds) {
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys, time\n"
                                 "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                 "db.execute('BEGIN EXCLUSIVE')\n"
                                 "print('held', flush=True)\n"
                                 "time.sleep(float(sys.argv[2]))\n"
                                 "db.execute('COMMIT')\n"),
                  path, QString::number(seconds)});
    return holder.waitForReadyRead(10000) && holder.readLine().trimmed() == "held";
}

// A run the store gave up on, with nothing kept after it, is kept once the file is free.
void Keeping::aRunGivenUpOnIsKeptOnceTheFileIsFree() {
    Kept k;
    k.wiring.keeper.open();
    k.wiring.keeper.flush();
    QProcess holder;
    QVERIFY(hold(holder, k.path, 25));  // longer than the store waits for a writer
    QSignalSpy kept(&k.wiring.keeper, &records::Keeper::kept);
    k.wiring.keeper.keep(passedRun(records::guestId, 1, 100, 80));
    QTRY_VERIFY_WITH_TIMEOUT(!kept.isEmpty(), 40000);
    QCOMPARE(kept.takeFirst().at(1).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(holder.state() == QProcess::NotRunning, 40000);
    // Whoever opens the file first puts the waiting run in; the keeper says so at its next try.
    QTRY_COMPARE_WITH_TIMEOUT(k.stored().size(), 1, 40000);
    QTRY_VERIFY_WITH_TIMEOUT(!kept.isEmpty(), 20000);
    QCOMPARE(kept.takeFirst().at(1).toBool(), true);
    QCOMPARE(k.stored().size(), 1);
}

void Keeping::aFileHeldByAnotherProgramHoldsUpNoWindow() {
    Kept k;
    // Another program holds the file in a transaction of its own for 40 seconds, longer than the
    // store waits for a writer: the runs it gave up on are tried again, and land once the file
    // is let go, with nothing more done.
    QProcess holder;
    QVERIFY(hold(holder, k.path, 40));

    // The longest the windows went without handling an event, and the longest one step took.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(20);
    connect(&tick, &QTimer::timeout, &tick,
            [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    tick.start();
    qint64 longestStep = 0;
    const auto step = [&longestStep](const std::function<void()>& what) {
        QElapsedTimer t;
        t.start();
        what();
        longestStep = std::max(longestStep, t.elapsed());
        QTest::qWait(100);
    };

    // A drill played through and ended: its run waits for the file.
    auto* f = openDrill<Form8>(k.p, FormId::Form8, 4, 100);
    step([&] { f->Command1_Click(); });
    step([&] { finish(k.p, f, QTime(10, 2, 0)); });
    QTRY_VERIFY(f->Command1->isVisible());
    step([&] { k.p.forms.unload(FormId::Form8); });
    // The menu and the records window answer, the window saying that the records are coming.
    Form11* menu = nullptr;
    step([&] { menu = k.p.show<Form11>(FormId::Form11); });
    step([&] { QTest::mouseClick(menu->RecordsButton, Qt::LeftButton); });
    QPointer<records::RecordsWindow> w =
        qobject_cast<records::RecordsWindow*>(k.wiring.recordsWindow());
    QVERIFY(w && w->isVisible());
    QVERIFY(w->busy());
    QVERIFY(w->loading->isVisible());
    QCOMPARE(w->loading->text(), QStringLiteral("よみこみちゅう…"));
    // Not "no records yet" before they have answered, and nothing to act on.
    QCOMPARE(w->empty->text(), QStringLiteral("よみこみちゅう…"));
    QVERIFY(!w->planButton->isEnabled() && !w->repeatButton->isEnabled());
    step([&] { w->unitBox->setCurrentIndex(w->unitBox->currentIndex() + 1); });
    step([&] { w->planOnly->toggle(); });
    // A sheet done on paper is handed over too, and the window does not wait for it.
    step([&] { QVERIFY(w->keepPaper(sheetnumber::encode({3, false, 77}), 90, 0).isEmpty()); });
    QVERIFY(w->busy());
    step([&] { QTest::mouseClick(w->closeButton, Qt::LeftButton); });
    QTRY_VERIFY(!w);
    step([&] { QTest::mouseClick(menu->RecordsButton, Qt::LeftButton); });
    w = qobject_cast<records::RecordsWindow*>(k.wiring.recordsWindow());
    QVERIFY(w && w->busy());
    step([&] { w->close(); });
    // A new name waits with its dialog, which cannot be left while the name is on its way.
    step([&] { QTest::mouseClick(menu->NameButtons[0], Qt::LeftButton); });
    QPointer<ChildDialog> dialog = menu->findChild<ChildDialog*>();
    QVERIFY(dialog);
    dialog->name->setText(QStringLiteral("けい"));
    step([&] { QTest::mouseClick(dialog->ok, Qt::LeftButton); });
    QCOMPARE(dialog->problem->text(), QStringLiteral("ちょっと まってね…"));
    QVERIFY(!dialog->cancel->isEnabled());
    step([&] { dialog->reject(); });
    QVERIFY(dialog && dialog->isVisible());
    // Another drill meanwhile answers as always.
    auto* again = openDrill<Form8>(k.p, FormId::Form8, 4, 100);
    step([&] { again->Command1_Click(); });
    for (int i = 0; i < 10; ++i) step([&] { answer(again, rightAnswer(again)); });
    step([&] { finish(k.p, again, QTime(10, 9, 0)); });
    QTRY_VERIFY(again->Command1->isVisible());
    QVERIFY2(holder.state() == QProcess::Running, "the file was let go too early to tell");

    // Once the file is let go, the three runs are in it and a records window shows them.
    QTRY_VERIFY_WITH_TIMEOUT(holder.state() == QProcess::NotRunning, 60000);
    QCOMPARE(holder.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(k.stored().size(), 3, 60000);
    // The new name lands too, and is the one chosen; the guest's runs are looked at below.
    const auto named = [&k] {
        const QList<records::Child> names = k.wiring.keeper.children();
        return std::any_of(names.begin(), names.end(), [](const records::Child& c) {
            return c.name == QStringLiteral("けい");
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(named(), 60000);
    QTRY_VERIFY(k.wiring.keeper.child() != records::guestId);
    k.wiring.keeper.setChild(records::guestId);
    k.p.forms.unload(FormId::Form8);
    menu = k.p.show<Form11>(FormId::Form11);
    step([&] { QTest::mouseClick(menu->RecordsButton, Qt::LeftButton); });
    w = qobject_cast<records::RecordsWindow*>(k.wiring.recordsWindow());
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 60000);
    QVERIFY(!w->loading->isVisible());
    QVERIFY(w->planButton->isEnabled());
    tick.stop();
    QCOMPARE(w->unit(), 4);
    QCOMPARE(w->runs().size(), 2);
    QCOMPARE(k.stored().size(), 3);
    // A window that waited on the file would stand still for the store's 5 s writer wait; a
    // sanitized build on a busy machine can take half a second to lay out a window.
    QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));
    QVERIFY2(longestStep < 2000, qPrintable(QString::number(longestStep)));
}

namespace {
// What the program says at its end, the box closed as a person would; empty when it says
// nothing.
QString saidAtTheEnd(const std::function<void()>& end) {
    QString said;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, &look, [&said] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->objectName() == QLatin1String("WaitingAtEnd") && box->isVisible()) {
                said = box->text();
                box->button(QMessageBox::Ok)->click();
            }
    });
    look.start();
    end();
    return said;
}
}  // namespace

void Keeping::runsNotWrittenAtTheEndAreSaidAndKeptForTheNextStart_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("runs");
    QTest::newRow("folder made read-only") << "read-only" << 3;
    QTest::newRow("file held by another program") << "held" << 1;
}

// Drills whose runs cannot go into the file, and the program ends before it can: it says how
// many wait and where, ends without waiting for the file, and the next start has them all.
void Keeping::runsNotWrittenAtTheEndAreSaidAndKeptForTheNextStart() {
    QFETCH(QString, how);
    QFETCH(int, runs);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/records.sqlite");
    const bool readOnly = how == QLatin1String("read-only");
    // Mounted before the keeper's thread starts, which then sees it.
    if (readOnly && !mounts::tmpfs(folder, "size=1m"))
        QSKIP("no mount namespace here (needs root)");
    auto wiring = std::make_unique<RecordsWiring>(sqliteAt(path));
    auto p = std::make_unique<Program>();
    wiring->attach(p->forms);
    wiring->keeper.open();
    wiring->keeper.flush();
    QProcess holder;
    if (readOnly) {
        // A mount with a file open for writing cannot turn read-only: the store lets go first.
        wiring->keeper.ask<bool>(
            this,
            [](records::Store& s) {
                static_cast<records::SqliteStore&>(s).close();
                return true;
            },
            false, [](bool) {});
        wiring->keeper.flush();
        QCOMPARE(mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, "size=1m"),
                 0);
    } else {
        // Longer than the store waits for a writer, which then gives up on the run.
        QVERIFY(hold(holder, path, 30));
    }
    QSignalSpy kept(&wiring->keeper, &records::Keeper::kept);
    auto* f = openDrill<Form8>(*p, FormId::Form8, 1, 30);
    for (int i = 0; i < runs; ++i) {
        p->clock.now = QTime(10, 10 * i, 0);
        f->Command1_Click();
        finish(*p, f, QTime(10, 10 * i + 1, 0));
        QTRY_VERIFY(f->Command1->isVisible());
    }
    if (readOnly) QTRY_COMPARE(kept.size(), runs);

    QElapsedTimer ending;
    ending.start();
    const QString said = saidAtTheEnd([&] {
        p.reset();
        wiring.reset();
    });
    QVERIFY2(ending.elapsed() < 16000, qPrintable(QString::number(ending.elapsed())));
    QVERIFY2(
        said.startsWith(
            QStringLiteral("まだ ファイルに はいって いない きろくが %1こ あります。").arg(runs)),
        qPrintable(said));
    if (readOnly)
        QVERIFY2(said.contains(QStringLiteral("「%1/.local/state/hyakumasu/records.sqlite-")
                                   .arg(QDir::homePath())),
                 qPrintable(said));

    if (readOnly) {
        QCOMPARE(
            mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT, "size=1m"),
            0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(holder.state() == QProcess::NotRunning, 40000);
    }
    // The next start.
    {
        RecordsWiring again(sqliteAt(path));
        again.keeper.open();
        again.keeper.flush();
    }
    records::SqliteStore reader(path);
    QCOMPARE(reader.runs(records::guestId, 1, 30).size(), runs);
    QCOMPARE(reader.waiting().count(), 0);
    if (readOnly) mounts::unmount(folder);
}

void Keeping::aFolderWhereTheFileShouldBeIsMovedAsideAndSaidOnce() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    QVERIFY(QDir().mkpath(path));
    KeptProgram program(path);
    auto& wiring = program.wiring;
    auto& p = program.p;
    const QStringList aside =
        QDir(dir.path())
            .entryList({QStringLiteral("records-old-*.sqlite")}, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(aside.size(), 1);
    QVERIFY(wiring.notice() && wiring.notice()->isVisible());
    QCOMPARE(wiring.notice()->message(),
             faultText(records::Result::fail(records::Fault::MovedAside, dir.filePath(aside[0]))));
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    f->Command1_Click();
    finish(p, f, QTime(10, 1, 0));
    wiring.keeper.flush();
    QCOMPARE(wiring.notice()->message().count(QLatin1Char('\n')), 0);
    records::SqliteStore reader(path);
    QCOMPARE(reader.allRuns().size(), 1);
}

int main(int argc, char** argv) {
    // Nothing of the tests may reach the real home's settings or data.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    QApplication app(argc, argv);
    Keeping test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keeping.moc"
