// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/form8.h"

#include "shell/form9.h"
#include "support/drill.h"

#include <QTest>

namespace {

// Plays the hundred-squares drill through its window and checks what it shows after each step: the
// problem, the cell colours, the bar, the clock and the closing pictures. A test builds a Program,
// opens the drill on it, clicks the start button and answers until curno passes 100, which is the
// end of the drill. The state lies partly in the window and partly in the Program's m, and both
// are read. Time comes from the Program's clock, and timer handlers are called directly, so
// minutes pass without waiting.
Form8* openDrill(Program& p, int unit, int probcount) {
    return openDrill<Form8>(p, FormId::Form8, unit, probcount);
}

// k is a problem's number in the order of asking, from 1 to 100, and not an index into Label2.
// cellOf turns it into the index of the cell where that problem stands.
Bgr cellColour(const Form8* f, int k) {
    return backOf(f->Label2[squares::cellOf(f->m, k)]);
}

}  // namespace

// Qt Test runs a slot once for each row its _data twin adds. Drill state never passes from one row
// to the next, because the Program is a local of the test.
class TestForm8 : public QObject {
    Q_OBJECT
private slots:
    // Runs once ahead of the tests, so the fonts are in place before the first window is laid out.
    void initTestCase() { fonts::installSubstitutes(); }
    void controlsStandWhereTheTableSays_data();
    void controlsStandWhereTheTableSays();
    void loadsWaiting();
    void aWholeDrillOfRightAnswersEndsWithThePassPicture_data();
    void aWholeDrillOfRightAnswersEndsWithThePassPicture();
    void wrongThenRightTurnsTheCellPink();
    void anythingButTheExactDigitsIsWrong_data();
    void anythingButTheExactDigitsIsWrong();
    void enterPressedManyTimesNeverSkipsAProblem();
    void divisionShowsTheDividendAndHidesTheRowHeaders();
    void keypadEnterAnswersAndTheInputMethodIsOff();
    void keysAfterTheEndReachNoBox();
    void startsAgainAfterThePause();
    void clockCountsAndGivesUpAtTheLimit();
    void progressBarIsDrawnAndSurvivesARepaint();
    void backIconReturnsToTheUnitSelection();
    void backIconAndLimitGoWhereTheDrillWasOpenedFrom();
    void theEndSaysTheMistakesAndTheTimeAgainstTheLastRun_data();
    void theEndSaysTheMistakesAndTheTimeAgainstTheLastRun();
    void timeAgainstTheLastRun_data();
    void timeAgainstTheLastRun();
    void aPlansDrillSaysItsDayFromTheStart();
};

void TestForm8::controlsStandWhereTheTableSays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("start") << "Command1" << QRect(24, 24, 105, 41);
    QTest::newRow("heading") << "Label5" << QRect(168, 16, 489, 33);
    QTest::newRow("clock") << "Label4" << QRect(200, 96, 161, 41);
    QTest::newRow("clock frame") << "Shape2" << QRect(168, 96, 225, 41);
    QTest::newRow("problem frame") << "Shape1" << QRect(48, 144, 513, 81);
    QTest::newRow("first operand") << "Label1(0)" << QRect(56, 152, 97, 65);
    // The indexes of Label1 do not run from left to right: 0 is the first operand, 2 the sign, 1
    // the second operand and 3 the equals sign.
    QTest::newRow("sign") << "Label1(2)" << QRect(152, 152, 97, 65);
    QTest::newRow("second operand") << "Label1(1)" << QRect(248, 152, 97, 65);
    QTest::newRow("equals") << "Label1(3)" << QRect(344, 152, 97, 65);
    QTest::newRow("answer box") << "Text1" << QRect(440, 152, 105, 65);
    QTest::newRow("column header 5") << "Label3(5)" << QRect(256, 264, 33, 17);
    QTest::newRow("row header 5") << "Label3(15)" << QRect(48, 416, 33, 17);
    QTest::newRow("first cell") << "Label2(0)" << QRect(88, 288, 33, 25);
    // The cells step by 32 across and 24 down, with 8 more on the way to the second half. Cell 55
    // lies at 88 + 5 * 32 + 8 = 256 and 288 + 5 * 24 + 8 = 416; the same sum with 9 steps puts
    // cell 99 at 384 and 512.
    QTest::newRow("quarter cell") << "Label2(55)" << QRect(256, 416, 33, 25);
    QTest::newRow("last cell") << "Label2(99)" << QRect(384, 512, 33, 25);
    QTest::newRow("right or wrong") << "Image2" << QRect(536, 240, 233, 297);
    QTest::newRow("pass") << "Image3" << QRect(480, 240, 297, 297);
    QTest::newRow("back icon") << "Image1" << QRect(672, 16, 105, 33);
    QTest::newRow("how-to-use icon") << "Image4" << QRect(688, 72, 65, 57);
}

void TestForm8::controlsStandWhereTheTableSays() {
    QFETCH(QString, name);
    Program p;
    Form8* f = openDrill(p, 1, 100);
    // Looks the control up by its object name, index in brackets included, so renaming a control
    // breaks its row.
    auto* w = f->findChild<QWidget*>(name);
    QVERIFY(w);
    QTEST(w->geometry(), "pixels");
}

void TestForm8::loadsWaiting() {
    Program p;
    Form8* f = openDrill(p, 1, 100);
    // These are the minutes after which the drill gives up, as the clock test shows.
    QCOMPARE(p.m.limitmin, 50);
    QCOMPARE(f->runmode, 1);
    QVERIFY(f->Command1->isVisible());
    QVERIFY(!f->Command1->icon().isNull());
    QCOMPARE(f->Label5->text(), QStringLiteral("ロッカム百ます"));
    QCOMPARE(f->Label4->text(), QStringLiteral("0:00:00"));
    QCOMPARE(f->Label1[3]->text(), QStringLiteral("＝"));
    // The headers are not given away before the start; the real numbers come with the click on
    // Command1.
    for (QLabel* h : f->Label3) QCOMPARE(h->text(), QStringLiteral("?"));
    for (QLabel* l : f->Label1) QVERIFY(!l->isVisible());
    QVERIFY(!f->Text1->isVisible());
    QVERIFY(!f->Image3->isVisible());
    // The interval tells whether the clock runs: 0 while waiting, 1 after the start and 0 again at
    // the end.
    QCOMPARE(f->Timer2->interval(), 0);
    QVERIFY(!f->Timer1->isActive() && !f->Timer3->isActive() && !f->Timer4->isActive());
    QCOMPARE(pixel(f, 100, 233), QColor(192, 208, 200));  // no bar yet
}

void TestForm8::aWholeDrillOfRightAnswersEndsWithThePassPicture_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("probcount");
    QTest::addColumn<int>("asked");
    // Indexed by unit, with an unused 0 in front. Units 4, 5, 7 and 8 ask only part of the square:
    // 64, 36, 55 and 45 problems.
    const int kept[] = {0, 100, 100, 100, 64, 36, 100, 55, 45, 100, 100, 100, 100, 100, 100};
    for (int unit = 1; unit <= 14; ++unit)
        QTest::addRow("unit %d", unit) << unit << 100 << kept[unit];
    QTest::newRow("unit 1 of 50") << 1 << 50 << 50;
    QTest::newRow("unit 13 of 30") << 13 << 30 << 30;
    QTest::newRow("unit 14 of 30") << 14 << 30 << 30;
    QTest::newRow("unit 6 of 20") << 6 << 20 << 20;
    QTest::newRow("unit 13 of 10") << 13 << 10 << 10;
}

void TestForm8::aWholeDrillOfRightAnswersEndsWithThePassPicture() {
    QFETCH(int, unit);
    QFETCH(int, probcount);
    QFETCH(int, asked);
    Program p;
    Form8* f = openDrill(p, unit, probcount);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QVERIFY(!f->Command1->isVisible());
    QVERIFY(f->Text1->isVisible());
    QCOMPARE(f->Timer2->interval(), 1);
    const int first = f->curno;
    // A shorter drill uses the tail of the numbering, so it still ends at 100: 30 problems start
    // at 71. In a unit that leaves problems out, the first one asked may come later than that.
    QVERIFY(first >= 101 - probcount);
    QCOMPARE(cellColour(f, first), drillgrid::current);
    int darkAtStart = 0;
    for (int k = 1; k <= 100; ++k) darkAtStart += cellColour(f, k) == drillgrid::notAsked;
    // Cells outside the drill are dark from the start: 50 of them for 50 problems, 64 for unit 5
    // with its 36.
    QCOMPARE(darkAtStart, 100 - asked);

    int answered = 0;
    while (f->curno <= 100) {
        const int k = f->curno;
        const QString want = rightAnswer(f);
        answer(f, want);
        ++answered;
        // Only growth is asked for here, not k + 1, because some units skip problems on the way.
        QVERIFY(f->curno > k);
        QCOMPARE(cellColour(f, k), drillgrid::rightFirstTime);
        // Unit 14 is division. Its cells hold the dividend and not the typed answer, so it has a
        // test of its own.
        if (unit != 14) QCOMPARE(f->Label2[squares::cellOf(p.m, k)]->text(), want);
        // Also stops the loop if the drill should ask more than its share.
        QVERIFY(answered <= asked);
    }
    QCOMPARE(answered, asked);
    QCOMPARE(f->rightcount, asked);
    QCOMPARE(f->Timer2->interval(), 0);
    QVERIFY(!f->Text1->isVisible());
    for (QLabel* l : f->Label1) QVERIFY(!l->isVisible());
    QVERIFY(f->Image3->isVisible());
    QVERIFY(!f->Image3->pixmap().isNull());
    QVERIFY(!f->Image2->isVisible());
    // This timer measures the pause after which the start button returns; until then the button
    // stays hidden.
    QVERIFY(f->Timer4->isActive());
    QVERIFY(!f->Command1->isVisible());
    // The bar is full.
    QCOMPARE(pixel(f, 550, 233), QColor(175, 225, 255));
}

void TestForm8::wrongThenRightTurnsTheCellPink() {
    Program p;
    Form8* f = openDrill(p, 12, 30);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const int k = f->curno;
    answer(f, QStringLiteral("999"));
    QCOMPARE(f->curno, k);
    QCOMPARE(cellColour(f, k), drillgrid::current);  // a wrong answer alone changes no cell
    QVERIFY(f->Image2->isVisible());
    QVERIFY(!f->Image2->pixmap().isNull());
    // The box turns pink with a wrong answer and goes back to white with the next right one.
    QCOMPARE(f->Text1->palette().color(QPalette::Base), QColor(255, 208, 255));
    answer(f, rightAnswer(f));
    QCOMPARE(cellColour(f, k), drillgrid::rightAfterWrong);
    QCOMPARE(f->Text1->palette().color(QPalette::Base), QColor(255, 255, 255));
    while (f->curno <= 100) answer(f, rightAnswer(f));
    // One miss anywhere in the drill costs the pass picture, and Image2 stays in its place.
    QVERIFY(!f->Image3->isVisible());
    QVERIFY(f->Image2->isVisible());
    QCOMPARE(cellColour(f, k), drillgrid::rightAfterWrong);
}

void TestForm8::anythingButTheExactDigitsIsWrong_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::newRow("empty") << QString() << false;
    // %1 stands for the right answer, which is known only once the drill has started. With 56 the
    // rows become a blank and 56, 56 and a blank, and 056.
    QTest::newRow("leading blank") << QStringLiteral(" %1") << false;
    QTest::newRow("trailing blank") << QStringLiteral("%1 ") << false;
    QTest::newRow("leading zero") << QStringLiteral("0%1") << false;
    // A marker and not the text itself: the test builds the full-width digits from the right
    // answer.
    QTest::newRow("full-width digits") << QStringLiteral("full") << true;
    QTest::newRow("letters") << QStringLiteral("abc") << false;
    QTest::newRow("thousands of characters") << QString(5000, QLatin1Char('7')) << true;
}

void TestForm8::anythingButTheExactDigitsIsWrong() {
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    Program p;
    Form8* f = openDrill(p, 6, 100);  // every answer has two or three digits
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const int k = f->curno;
    const QString right = rightAnswer(f);
    // Only texts with the placeholder are filled in; the others are taken as they stand.
    QString text = typed.contains(QLatin1String("%1")) ? typed.arg(right) : typed;
    if (typed == QLatin1String("full")) {
        text.clear();
        // U+FF10 is the full-width zero and the other digits follow it, so 7 becomes U+FF17.
        for (QChar c : right) text += QChar(0xFF10 + c.digitValue());
    }
    if (paste) {
        // Puts the text in at one go, as a paste does, and not key by key.
        f->Text1->insertPlainText(text);
        QTest::keyClick(f->Text1, Qt::Key_Return);
        // Fires the timer that empties the box, so that the right answer below starts from
        // nothing.
        f->Timer1_Timer();
    } else {
        answer(f, text);
    }
    QCOMPARE(f->curno, k);
    // 2 marks a problem that was answered wrong.
    QCOMPARE(f->mark[k], 2);
    QVERIFY(f->missed);
    QCOMPARE(f->Text1->text(), QString());
    QVERIFY(f->Text1->isVisible());
    answer(f, right);
    // Unit 6 asks all 100 problems, so the next one is exactly k + 1.
    QCOMPARE(f->curno, k + 1);
}

void TestForm8::enterPressedManyTimesNeverSkipsAProblem() {
    Program p;
    Form8* f = openDrill(p, 1, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const int k = f->curno;
    // Faster than the box is cleared: each Enter finds the line breaks of the ones before.
    QTest::keyClicks(f->Text1, rightAnswer(f));
    // The first Enter takes the right answer and moves on. The 29 after it fall on the new problem
    // without its digits, so they mark it wrong and go no further.
    for (int i = 0; i < 30; ++i) QTest::keyClick(f->Text1, Qt::Key_Return);
    QCOMPARE(f->curno, k + 1);
    QCOMPARE(f->mark[k + 1], 2);
    f->Timer1_Timer();
    // The same again with the box emptied after each Enter: 30 empty answers, and still no step
    // forward.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(f->Text1, Qt::Key_Return);
        f->Timer1_Timer();
    }
    QCOMPARE(f->curno, k + 1);
    QCOMPARE(f->rightcount, 1);
}

void TestForm8::divisionShowsTheDividendAndHidesTheRowHeaders() {
    Program p;
    Form8* f = openDrill(p, 14, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const int k = f->curno;
    // The dividend is the product. With a = 6 and b = 7 the window shows 42 ÷ 6, the answer is 7,
    // and the cell reads 42 both before and after it.
    const int a = p.m.numa[k], b = p.m.numb[k];
    QCOMPARE(f->Label1[0]->text(), QString::number(a * b));
    QCOMPARE(f->Label1[2]->text(), QStringLiteral("÷"));
    QCOMPARE(f->Label1[1]->text(), QString::number(a));
    QCOMPARE(f->Label2[squares::cellOf(p.m, k)]->text(), QString::number(a * b));
    // In division the row headers stay hidden during the drill, while the column headers are shown
    // from the start.
    for (int y = 0; y < 10; ++y) QCOMPARE(f->Label3[10 + y]->text(), QStringLiteral("?"));
    for (int x = 0; x < 10; ++x) QCOMPARE(f->Label3[x]->text(), QString::number(p.m.colhead[x]));
    answer(f, QString::number(b));
    QCOMPARE(f->Label2[squares::cellOf(p.m, k)]->text(), QString::number(a * b));
    while (f->curno <= 100) answer(f, rightAnswer(f));
    // The drill has to be over for this: the last answer is what uncovers the row headers.
    for (int y = 0; y < 10; ++y)
        QCOMPARE(f->Label3[10 + y]->text(), QString::number(p.m.rowhead[y]));
}

void TestForm8::keypadEnterAnswersAndTheInputMethodIsOff() {
    Program p;
    Form8* f = openDrill(p, 2, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // With an input method on, digits could arrive as full-width characters, and those count as
    // wrong.
    QCOMPARE(f->Text1->inputMethodQuery(Qt::ImEnabled).toBool(), false);
    const int k = f->curno;
    // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return; both have to
    // answer.
    answer(f, rightAnswer(f), Qt::Key_Enter);
    QCOMPARE(f->curno, k + 1);
}

void TestForm8::keysAfterTheEndReachNoBox() {
    Program p;
    Form8* f = openDrill(p, 5, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    while (f->curno <= 100) answer(f, rightAnswer(f));
    QVERIFY(!f->Text1->isVisible());
    // The keys go to the window itself, since the box is hidden. They must neither fill it nor
    // move curno on from 101.
    QTest::keyClicks(f, QStringLiteral("12"));
    QTest::keyClick(f, Qt::Key_Return);
    QCOMPARE(f->Text1->text(), QString());
    QCOMPARE(f->curno, 101);
}

void TestForm8::startsAgainAfterThePause() {
    Program p;
    Form8* f = openDrill(p, 1, 30);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const auto firstHeaders = p.m.colhead;
    // One wrong answer first, so that the second start has a miss and a picture to clear away.
    answer(f, QStringLiteral("x"));
    while (f->curno <= 100) answer(f, rightAnswer(f));
    QCOMPARE(f->Timer4->interval(), 2000);
    // Called directly in place of waiting out the two seconds.
    f->Timer4_Timer();
    QVERIFY(f->Command1->isVisible());
    QVERIFY(!f->Timer4->isActive());
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // 101 - 30 = 71, the same first problem as before.
    QCOMPARE(f->curno, 71);
    QCOMPARE(f->rightcount, 0);
    QVERIFY(!f->missed);
    QVERIFY(!f->Image2->isVisible());
    for (int k = 71; k <= 100; ++k) {
        // The current problem has a colour of its own, so it is left out of the comparison.
        if (k != f->curno) QCOMPARE(cellColour(f, k), drillgrid::ahead);
        QCOMPARE(f->Label2[squares::cellOf(p.m, k)]->text(), QString());
    }
    // A second start draws new headers, so the same square is not asked twice over.
    QVERIFY(p.m.colhead != firstHeaders);
}

void TestForm8::clockCountsAndGivesUpAtTheLimit() {
    Program p;
    p.clock.now = QTime(10, 0, 30);
    Form8* f = openDrill(p, 3, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // From 10:00:30 to 10:01:45 are 75 seconds, shown as 0:01:15.
    p.clock.now = QTime(10, 1, 45);
    f->Timer2_Timer();
    QCOMPARE(f->Label4->text(), QStringLiteral("0:01:15"));
    QCOMPARE(p.m.emin, 1);
    QCOMPARE(p.m.esec, 15);
    // 49 minutes and 59 seconds: one second short of the limit, so the drill must still stand.
    p.clock.now = QTime(10, 50, 29);
    f->Timer2_Timer();
    QCOMPARE(p.forms.loaded(FormId::Form8), f);
    // Exactly 50 minutes is already the limit. The drill is unloaded by the next call, so f is not
    // used after it.
    p.clock.now = QTime(10, 50, 30);
    f->Timer2_Timer();
    QVERIFY(!p.forms.loaded(FormId::Form8));
    QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
    QCOMPARE(p.visibleCount(), 1);
}

void TestForm8::progressBarIsDrawnAndSurvivesARepaint() {
    Program p;
    Form8* f = openDrill(p, 5, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // Empty: a stroke at the left end, the grey track beyond it.
    QCOMPARE(pixel(f, 53, 233), QColor(175, 225, 255));
    QCOMPARE(pixel(f, 300, 233), QColor(175, 175, 175));
    // Dark along the top and bottom edges: a cylinder.
    QVERIFY(pixel(f, 300, 228).red() < 100);
    QVERIFY(pixel(f, 300, 239).red() < 100);
    QCOMPARE(pixel(f, 300, 226), QColor(192, 208, 200));
    for (int i = 0; i < 18; ++i) answer(f, rightAnswer(f));
    // 18 of unit 5's 36: half way, at 4550 twips.
    QCOMPARE(pixel(f, 300, 233), QColor(175, 225, 255));
    // At 15 twips to the pixel, 4550 twips are 303.3 pixels: 302 still lies in the filled part and
    // 305 beyond it.
    QCOMPARE(pixel(f, 302, 233), QColor(175, 225, 255));
    QCOMPARE(pixel(f, 305, 233), QColor(175, 175, 175));
    // Showing the window again makes it paint afresh, so the bar has to be drawn from the drill's
    // state and not just once when an answer comes.
    f->hide();
    f->show();
    f->repaint();
    QCOMPARE(pixel(f, 300, 233), QColor(175, 225, 255));
}

void TestForm8::backIconReturnsToTheUnitSelection() {
    Program p;
    Form8* f = openDrill(p, 9, 50);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    answer(f, rightAnswer(f));
    QTest::mouseClick(f->Image1, Qt::LeftButton);
    QVERIFY(!p.forms.loaded(FormId::Form8));
    QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
    // Going back keeps the unit that was chosen.
    QCOMPARE(p.m.unitno, 9);
}

void TestForm8::backIconAndLimitGoWhereTheDrillWasOpenedFrom() {
    // Both ways out, the icon and the time limit, have to take the same road back.
    for (const bool byLimit : {false, true}) {
        Program p;
        p.clock.now = QTime(9, 0, 0);
        Form8* f = openDrill(p, 2, 100);
        int backs = 0;
        // Replaces the usual way back to Form9 for this one window.
        f->setBack([&] {
            ++backs;
            p.forms.show(FormId::Form11);
        });
        QTest::mouseClick(f->Command1, Qt::LeftButton);
        if (byLimit) {
            p.clock.now = QTime(9, 50, 0);
            f->Timer2_Timer();
        } else {
            QTest::mouseClick(f->Image1, Qt::LeftButton);
        }
        // Run once and not twice, though leaving the drill also unloads it.
        QCOMPARE(backs, 1);
        QVERIFY(!p.forms.loaded(FormId::Form8));
        QVERIFY(!p.forms.loaded(FormId::Form9));
        QVERIFY(p.forms.loaded(FormId::Form11)->isVisible());
    }
}

void TestForm8::theEndSaysTheMistakesAndTheTimeAgainstTheLastRun_data() {
    // Places count from 0, so 29 is the last of 30 problems. A place named twice is answered wrong
    // twice there and still counts as one mistake.
    QTest::addColumn<QList<int>>("wrongAt");  // answers typed wrong, by their place in the drill
    QTest::addColumn<QString>("said");
    QTest::newRow("none") << QList<int>{} << "まちがい なし";
    QTest::newRow("one") << QList<int>{4} << "まちがい 1こ";
    QTest::newRow("three, the last among them") << QList<int>{0, 7, 29} << "まちがい 3こ";
    QTest::newRow("one problem missed twice") << QList<int>{5, 5} << "まちがい 1こ";
}

void TestForm8::theEndSaysTheMistakesAndTheTimeAgainstTheLastRun() {
    QFETCH(QList<int>, wrongAt);
    QFETCH(QString, said);
    Program p;
    p.clock.now = QTime(9, 0, 0);
    Form8* f = openDrill(p, 1, 30);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    for (QLabel* l : f->Outcome) QVERIFY(!l->isVisible());
    // Too early: nothing has ended yet.
    f->compareWith(90);
    QVERIFY(!f->Outcome[1]->isVisible());
    // In unit 1 with 30 problems, place 0 is curno 71 and place 29 is curno 100. A wrong answer
    // leaves curno where it is, so i and the problem stay in step.
    for (int i = 0; f->curno <= 100; ++i) {
        for (int w : wrongAt)
            if (w == i) answer(f, QStringLiteral("x"));
        QVERIFY(!f->Outcome[0]->isVisible());
        if (f->curno == 100) {
            // Set before the last answer, so the drill ends at 78 seconds. Against an earlier 90
            // that is 12 seconds faster.
            p.clock.now = QTime(9, 1, 18);
            f->Timer2_Timer();
        }
        answer(f, rightAnswer(f));
    }
    QVERIFY(f->Outcome[0]->isVisible());
    QCOMPARE(f->Outcome[0]->text(), said);
    QVERIFY(!f->Outcome[1]->isVisible());
    // The earlier time is handed over after the end, apart from the mistakes, which are already
    // shown.
    f->compareWith(90);
    QVERIFY(f->Outcome[1]->isVisible());
    QCOMPARE(f->Outcome[1]->text(), QStringLiteral("まえより 12びょう はやい"));
    // A new start says nothing of the drill before, and an answer about it comes too late.
    f->Timer4_Timer();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    for (QLabel* l : f->Outcome) QVERIFY(!l->isVisible());
    // The new drill is running, so a comparison arriving now must not appear in it.
    f->compareWith(60);
    QVERIFY(!f->Outcome[1]->isVisible());
}

void TestForm8::timeAgainstTheLastRun_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("earlier");
    QTest::addColumn<QString>("said");
    QTest::newRow("faster") << 66 << 78 << "まえより 12びょう はやい";
    QTest::newRow("slower") << 80 << 75 << "まえより 5びょう おそい";
    QTest::newRow("the same") << 61 << 61 << "まえと おなじ じかん";
    // 135 - 70 = 65 seconds. From a minute on, the difference is written as minutes and seconds,
    // 1:05; below that it is plain seconds.
    QTest::newRow("a minute and more") << 70 << 135 << "まえより 1:05 はやい";
    QTest::newRow("one second") << 59 << 58 << "まえより 1びょう おそい";
}

void TestForm8::timeAgainstTheLastRun() {
    QFETCH(int, seconds);
    QFETCH(int, earlier);
    // Needs no window: the text depends on the two times alone, this run's first and the earlier
    // one second.
    QTEST(DrillForm::againstText(seconds, earlier), "said");
}

void TestForm8::aPlansDrillSaysItsDayFromTheStart() {
    Program p;
    Form8* f = openDrill(p, 3, 100);
    QVERIFY(!f->PlanDay->isVisible());
    f->setPlanDay(3);
    QVERIFY(f->PlanDay->isVisible());
    QCOMPARE(f->PlanDay->text(), QStringLiteral("けいかく 3にちめ"));
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    while (f->curno <= 100) answer(f, rightAnswer(f));
    QVERIFY(f->PlanDay->isVisible());
    // Day 0 means no plan, and the label goes away again.
    f->setPlanDay(0);
    QVERIFY(!f->PlanDay->isVisible());
}

QTEST_MAIN(TestForm8)
#include "tst_form8.moc"
