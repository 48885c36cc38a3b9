// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/form10.h"

#include "problems/problemset.h"
#include "support/drill.h"

#include <QTest>

namespace {

// Plays the hundred-cell drill form through clicks, typed answers and direct calls of its timer
// methods, and checks what its widgets show. Each test opens its own Program, so nothing carries
// over between tests. A click on Command1 starts a run; each right answer then moves curno on
// until it passes 100. Problem numbers count from 1 in curno, mark and the problem lists, while
// Label2 counts from 0, so problem k belongs to Label2[k - 1]. Shorter runs use the end of the
// grid, not its start.
Form10* openDrill(Program& p, int unit, int probcount) {
    return openDrill<Form10>(p, FormId::Form10, unit, probcount);
}

// Puts a chosen problem in place of problem k, for the cases a random set may not hold.
void setProblem(Form10* f, int k, int a, int b, int op) {
    // k counts from 1. A caller that checks the display has to replace a problem before the form
    // reaches it.
    f->m.numa[k] = static_cast<std::int16_t>(a);
    f->m.numb[k] = static_cast<std::int16_t>(b);
    f->m.opkind[k] = static_cast<std::int16_t>(op);
}

}  // namespace

class TestForm10 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void controlsStandWhereTheTableSays_data();
    void controlsStandWhereTheTableSays();
    void loadsWaitingWithItsDesignCaptions();
    void thirtyProblemsAskTheLastThirty();
    void everyUnitAndCountPlaysToTheEnd_data();
    void everyUnitAndCountPlaysToTheEnd();
    void problemsShowAsTheChildReadsThem_data();
    void problemsShowAsTheChildReadsThem();
    void wrongThenRightTurnsTheCellPink();
    void exactTextOnly_data();
    void exactTextOnly();
    void waitingAfterARunKeepsItsGrid();
};

void TestForm10::controlsStandWhereTheTableSays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("start") << "Command1" << QRect(24, 24, 105, 41);
    QTest::newRow("heading") << "Label5" << QRect(160, 16, 489, 33);
    QTest::newRow("back icon") << "Image1" << QRect(672, 16, 105, 33);
    QTest::newRow("clock") << "Label4" << QRect(200, 96, 161, 41);
    QTest::newRow("answer box") << "Text1" << QRect(440, 152, 105, 65);
    QTest::newRow("right or wrong") << "Image2" << QRect(552, 256, 225, 289);
    QTest::newRow("pass") << "Image3" << QRect(496, 256, 289, 289);
    // The cell rows fit a pitch of 48 by 24 pixels with 8 more after the fifth column and the
    // fifth row. Label2(99), in column 9 and row 9 counted from 0, stands at 8 + 9 * 48 + 8 = 448
    // and 296 + 9 * 24 + 8 = 520.
    QTest::newRow("first cell") << "Label2(0)" << QRect(8, 296, 49, 25);
    QTest::newRow("sixth column") << "Label2(5)" << QRect(256, 296, 49, 25);
    QTest::newRow("sixth row") << "Label2(50)" << QRect(8, 424, 49, 25);
    QTest::newRow("last cell") << "Label2(99)" << QRect(448, 520, 49, 25);
}

void TestForm10::controlsStandWhereTheTableSays() {
    QFETCH(QString, name);
    Program p;
    Form10* f = openDrill(p, 15, 100);
    auto* w = f->findChild<QWidget*>(name);
    QVERIFY(w);
    QTEST(w->geometry(), "pixels");
    QVERIFY(!f->findChild<QWidget*>(QStringLiteral("Image4")));  // no how-to-use icon here
}

void TestForm10::loadsWaitingWithItsDesignCaptions() {
    Program p;
    // Command1 is not clicked in this test, so the checks see the form just as opening leaves it:
    // captions set but hidden, and the grid blank.
    Form10* f = openDrill(p, 20, 100);
    QCOMPARE(p.m.limitmin, 50);
    QCOMPARE(f->runmode, 1);
    QCOMPARE(f->Timer1->interval(), 1);
    QCOMPARE(f->Label1[0]->text(), QStringLiteral("888"));
    QCOMPARE(f->Label1[2]->text(), QStringLiteral("＋"));
    QCOMPARE(f->Label1[3]->text(), QStringLiteral("＝"));
    for (QLabel* l : f->Label1) QVERIFY(!l->isVisible());
    for (QLabel* cell : f->Label2) {
        QCOMPARE(cell->text(), QString());
        QCOMPARE(backOf(cell), drillgrid::ahead);
    }
    QVERIFY(f->Command1->isVisible());
}

void TestForm10::thirtyProblemsAskTheLastThirty() {
    Program p;
    Form10* f = openDrill(p, 18, 30);
    p.m.cellx[7] = 3;  // a hundred-problem set leaves the square set's fields alone
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QCOMPARE(p.m.cellx[7], 3);
    // A run of n problems starts at 101 - n, here 101 - 30 = 71, so that it ends on problem 100
    // whatever its length.
    QCOMPARE(f->curno, 71);
    for (int k = 1; k <= 70; ++k) QCOMPARE(backOf(f->Label2[k - 1]), drillgrid::notAsked);
    QCOMPARE(backOf(f->Label2[70]), drillgrid::current);
    // Each right answer lengthens the done part by 250 twips.
    for (int i = 1; i <= 30; ++i) {
        answer(f, rightAnswer(f));
        QCOMPARE(progressbar::passes(f->rightcount, f->barmax)[0].done.x2, 800.0 + 250 * i);
    }
    QCOMPARE(f->barmax, 30);
    QCOMPARE(f->curno, 101);
    // At 15 twips to the pixel, x 550 is 8250 twips. The done part ends at 8050 after 29 answers
    // and at 8300 after 30, so this spot is reached only by the last step.
    QCOMPARE(pixel(f, 550, 233), QColor(175, 225, 255));
    QCOMPARE(f->Timer2->interval(), 0);
    // A run without a mistake ends with Image3 in place of Image2; wrongThenRightTurnsTheCellPink
    // checks the opposite case.
    QVERIFY(f->Image3->isVisible());
    QVERIFY(!f->Image2->isVisible());
}

void TestForm10::everyUnitAndCountPlaysToTheEnd_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("probcount");
    for (int unit = 15; unit <= 20; ++unit)
        for (int count : {100, 50, 30})
            QTest::addRow("unit %d of %d", unit, count) << unit << count;
    // These two rows add run lengths outside the three used in the loop.
    QTest::newRow("unit 15 of 20") << 15 << 20;
    QTest::newRow("unit 16 of 10") << 16 << 10;
}

void TestForm10::everyUnitAndCountPlaysToTheEnd() {
    QFETCH(int, unit);
    QFETCH(int, probcount);
    Program p;
    Form10* f = openDrill(p, unit, probcount);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    int answered = 0;
    // The second condition allows one answer too many and then stops, so a form that never
    // finishes fails the count check below instead of looping forever.
    while (f->curno <= 100 && answered <= probcount) {
        // Kept because a right answer moves curno on, and the checks below are about the problem
        // just answered.
        const int k = f->curno;
        answer(f, rightAnswer(f));
        ++answered;
        QCOMPARE(f->Label2[k - 1]->text(),
                 problems::cellCaption(p.m.numa[k], p.m.numb[k], p.m.opkind[k]));
        QCOMPARE(backOf(f->Label2[k - 1]), drillgrid::rightFirstTime);
    }
    QCOMPARE(answered, probcount);
    QCOMPARE(f->rightcount, probcount);
    QVERIFY(!f->Text1->isVisible());
    // With the run over, a digit typed at the form must not find its way into the hidden answer
    // box.
    QTest::keyClicks(f, QStringLiteral("7"));
    QCOMPARE(f->Text1->text(), QString());
}

void TestForm10::problemsShowAsTheChildReadsThem_data() {
    // a and b are the operands as stored, which for a division are the divisor and the quotient: 7
    // and 8 are shown as 56 ÷ 7.
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("shown");  // first, sign, second
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("cell");
    QTest::newRow("addition") << 38 << 7 << 1 << QStringList{"38", "＋", "7"} << "45"
                              << "38+7";
    QTest::newRow("zero difference") << 5 << 5 << 2 << QStringList{"5", "－", "5"} << "0"
                                     << "5-5";
    QTest::newRow("product") << 6 << 9 << 3 << QStringList{"6", "×", "9"} << "54"
                             << "6×9";
    QTest::newRow("division") << 7 << 8 << 4 << QStringList{"56", "÷", "7"} << "8"
                              << "56÷7";
}

void TestForm10::problemsShowAsTheChildReadsThem() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, op);
    QFETCH(QStringList, shown);
    Program p;
    Form10* f = openDrill(p, 20, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // Problem 2 is replaced while problem 1 is still being asked, so the answer on the next line
    // brings the replacement onto the screen.
    setProblem(f, 2, a, b, op);
    answer(f, rightAnswer(f));
    QCOMPARE(f->curno, 2);
    QCOMPARE(f->Label1[0]->text(), shown[0]);
    // Label1 holds the sign at index 2 and the second number at index 1, while shown lists them in
    // reading order.
    QCOMPARE(f->Label1[2]->text(), shown[1]);
    QCOMPARE(f->Label1[1]->text(), shown[2]);
    QTEST(rightAnswer(f), "answer");
    answer(f, rightAnswer(f));
    QTEST(f->Label2[1]->text(), "cell");
}

void TestForm10::wrongThenRightTurnsTheCellPink() {
    Program p;
    Form10* f = openDrill(p, 19, 50);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const int k = f->curno;
    answer(f, QString());  // Enter on an empty box is a wrong answer
    QCOMPARE(f->curno, k);
    QCOMPARE(f->mark[k], 2);
    // A wrong answer writes no caption in any cell; the problem's caption comes with the right
    // answer.
    for (int j = 1; j <= 100; ++j) QCOMPARE(f->Label2[j - 1]->text(), QString());
    QCOMPARE(backOf(f->Label2[k - 1]), drillgrid::current);
    QVERIFY(!f->Image2->pixmap().isNull());
    answer(f, rightAnswer(f));
    QCOMPARE(backOf(f->Label2[k - 1]), drillgrid::rightAfterWrong);
    while (f->curno <= 100) answer(f, rightAnswer(f));
    // One mistake in the run is enough to keep Image3 away at the end, even though each problem
    // was answered rightly in the end.
    QVERIFY(!f->Image3->isVisible());
    QVERIFY(f->Image2->isVisible());
}

void TestForm10::exactTextOnly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("right");
    QTest::newRow("8") << "8" << true;
    QTest::newRow("leading zero") << "08" << false;
    QTest::newRow("leading blank") << " 8" << false;
    QTest::newRow("full-width") << "８" << false;
}

void TestForm10::exactTextOnly() {
    QFETCH(QString, typed);
    Program p;
    Form10* f = openDrill(p, 19, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // Problem 1 is already being asked, so the test relies on the answer being judged from the
    // lists when it is entered.
    setProblem(f, 1, 7, 8, 4);  // 56 ÷ 7
    // Inserted as text rather than typed as keys, so the blank and the full-width digit reach the
    // box unchanged.
    f->Text1->insertPlainText(typed);
    QTest::keyClick(f->Text1, Qt::Key_Return);
    // Called directly so that the test need not wait for the timer. A rejected answer leaves curno
    // at 1.
    f->Timer1_Timer();
    QTEST(f->curno == 2, "right");
}

void TestForm10::waitingAfterARunKeepsItsGrid() {
    Program p;
    Form10* f = openDrill(p, 17, 30);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    while (f->curno <= 100) answer(f, rightAnswer(f));
    // Takes the finished form back to waiting without running the timer; the grid must survive
    // this step.
    f->Timer4_Timer();
    QVERIFY(f->Command1->isVisible());
    QCOMPARE(backOf(f->Label2[0]), drillgrid::notAsked);
    QCOMPARE(backOf(f->Label2[99]), drillgrid::rightFirstTime);
    QCOMPARE(f->Label2[99]->text(),
             problems::cellCaption(p.m.numa[100], p.m.numb[100], p.m.opkind[100]));
    // A new run clears the grid and draws a new set.
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QCOMPARE(f->Label2[99]->text(), QString());
    QCOMPARE(backOf(f->Label2[99]), drillgrid::ahead);
}

QTEST_MAIN(TestForm10)
#include "tst_form10.moc"
