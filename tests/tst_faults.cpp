// SPDX-License-Identifier: GPL-3.0-or-later
// Faults a family's machine may have or a child may cause, across the windows: broken or
// missing pictures, windows closed through the title bar, a drill across midnight, and a flood
// of keys. None may crash, hang, leave an invisible process, or lose the drill in progress.
#include "problems/form10.h"
#include "shell/form1.h"
#include "shell/form11.h"
#include "shell/picturefiles.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the body with the working directory in a folder whose pictures are as set up.
template <class Setup, class Body>
void withPictures(Setup setup, Body body) {
    QTemporaryDir dir;
    // Kept so that the last line can leave the temporary folder before dir is destroyed and
    // removes it.
    const QString home = QDir::currentPath();
    QDir(dir.path()).mkdir(QString::fromUtf8(picturefiles::folder));
    setup(QDir(dir.filePath(QString::fromUtf8(picturefiles::folder))));
    QVERIFY(QDir::setCurrent(dir.path()));
    // A check that fails inside body returns from body only, so the working directory is still
    // restored afterwards.
    body();
    QVERIFY(QDir::setCurrent(home));
}

// Every way through the program: splash, menu, both drills to the end, and a sheet.
void playEverything(Program& p) {
    auto* splash = p.show<Form1>(FormId::Form1);
    // Calling the slot stands in for waiting on the splash's timer; the main menu is loaded once
    // it returns.
    splash->Timer1_Timer();
    auto* menu = p.forms.loadedAs<Form11>(FormId::Form11);
    QTest::mouseClick(menu->Command1[1], Qt::LeftButton);
    for (FormId id : {FormId::Form8, FormId::Form10}) {
        // Both windows are driven through their common base DrillForm; unit 1 belongs to the
        // hundred squares and unit 19 to the hundred problems.
        auto* f = id == FormId::Form8 ? openDrill<DrillForm>(p, id, 1, 30)
                                      : openDrill<DrillForm>(p, id, 19, 30);
        QCOMPARE(f->Command1->text(), QStringLiteral("はじめ"));  // still a start button
        QTest::mouseClick(f->Command1, Qt::LeftButton);
        // One wrong answer first, so that the drill passes through its wrong-answer path as well
        // as the right one before it is finished.
        answer(f, QStringLiteral("x"));
        while (f->curno <= 100) answer(f, rightAnswer(f));
        QVERIFY(f->Timer4->isActive());
        f->Image1_Click();
    }
    Form12* sheet = printRun(p, 2, 2);
    QVERIFY(sheet);
    QTest::mouseClick(sheet->Command3, Qt::LeftButton);
    QVERIFY(buttonsVisible(sheet));
}

}  // namespace

// Each test builds its own Program, so no window, clock or report carries over from one row to the
// next. Time passes only by setting the fake clock and calling the timer slots directly.
class Faults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void brokenPicturesAreReportedOnceAndSurvived_data();
    void brokenPicturesAreReportedOnceAndSurvived();
    void closingAnyWindowLeavesNoInvisibleProgram_data();
    void closingAnyWindowLeavesNoInvisibleProgram();
    void aDrillAcrossMidnightKeepsCounting();
    void aFloodOfKeysIsOneWrongAnswer();
    void aLongLineKeepsEveryCharacter_data();
    void aLongLineKeepsEveryCharacter();
};

void Faults::brokenPicturesAreReportedOnceAndSurvived_data() {
    QTest::addColumn<QByteArray>("content");  // what each picture file holds; empty: no file
    QTest::newRow("all missing") << QByteArray();
    QTest::newRow("not pictures") << QByteArray("this is not a picture\n");
    // The length is given because the data holds zero bytes: without it the array would end after
    // 7 of the 12 bytes, at the first of them.
    QTest::newRow("cut-off GIFs") << QByteArray("GIF89a\x10\x00\x10\x00\xf7\x00", 12);
}

void Faults::brokenPicturesAreReportedOnceAndSurvived() {
    QFETCH(QByteArray, content);
    withPictures(
        [&](const QDir& folder) {
            // Leaves the folder there but empty, which is the "all missing" row.
            if (content.isEmpty()) return;
            for (const char* file : picturefiles::all) {
                QFile f(folder.filePath(QString::fromUtf8(file)));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(content);
            }
        },
        [&] {
            Program p;
            playEverything(p);
            // Every picture is broken and many windows are opened, yet there is one report for the
            // whole program. It has the form file|folder, as Program's handler joins them, and
            // names the first picture that failed.
            QCOMPARE(p.reported.size(), 1);
            QVERIFY(p.reported.first().startsWith(QStringLiteral("ロゴ.gif|")));
            QVERIFY(p.reported.first().endsWith(QStringLiteral("/pas1h")));
        });
}

void Faults::closingAnyWindowLeavesNoInvisibleProgram_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("midDrill");
    QTest::newRow("splash") << int(FormId::Form1) << false;
    QTest::newRow("main menu") << int(FormId::Form11) << false;
    QTest::newRow("unit selection") << int(FormId::Form9) << false;
    QTest::newRow("hundred squares, drilling") << int(FormId::Form8) << true;
    QTest::newRow("hundred problems, drilling") << int(FormId::Form10) << true;
    QTest::newRow("worksheet") << int(FormId::Form12) << false;
}

void Faults::closingAnyWindowLeavesNoInvisibleProgram() {
    QFETCH(int, window);
    QFETCH(bool, midDrill);
    Program p;
    p.m.menumode = 1;
    p.m.sizemode = 1;
    // The windows are shown directly here, without openDrill, so the unit must already suit them:
    // 20 is on the problems side of the 15 at which printRun changes windows, 3 on the squares
    // side.
    p.m.unitno = window == int(FormId::Form10) ? 20 : 3;
    p.m.probcount = 100;
    QWidget* w = nullptr;
    if (window == int(FormId::Form12)) {
        w = printRun(p, 3, 49);
    } else {
        w = p.forms.show(FormId(window));
        // The cast holds because midDrill is true only in the rows for Form8 and Form10, which are
        // both drill forms.
        if (midDrill) QTest::mouseClick(static_cast<DrillForm*>(w)->Command1, Qt::LeftButton);
    }
    QVERIFY(w);
    QVERIFY(w->close());
    QCOMPARE(p.visibleCount(), 0);
    // The end handler must run exactly once: 0 would leave a program running with no window, and 2
    // would mean it was ended twice.
    QCOMPARE(p.ended, 1);
}

void Faults::aDrillAcrossMidnightKeepsCounting() {
    Program p;
    // Set before the drill starts, since the elapsed time is counted from here.
    p.clock.now = QTime(23, 59, 30);
    auto* f = openDrill<Form8>(p, FormId::Form8, 12, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    answer(f, rightAnswer(f));
    p.clock.now = QTime(0, 0, 15);
    f->Timer2_Timer();
    // From 23:59:30 to 0:00:15 the plain difference is 15 - 86370 = -86355 seconds; a day's 86400
    // added gives the 45 shown.
    QCOMPARE(f->Label4->text(), QStringLiteral("0:00:45"));
    p.clock.now = QTime(0, 49, 29);
    f->Timer2_Timer();
    QCOMPARE(f->Label4->text(), QStringLiteral("0:49:59"));
    // At 49:59, one second below the limit, the drill must still be open with its right answer
    // counted.
    QCOMPARE(p.forms.loaded(FormId::Form8), f);
    QCOMPARE(f->rightcount, 1);
    // Fifty minutes after the start, as on any other day.
    p.clock.now = QTime(0, 49, 30);
    f->Timer2_Timer();
    // The drill window is gone by now, so it is looked up through forms and f is not used again.
    QVERIFY(!p.forms.loaded(FormId::Form8));
    QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
}

void Faults::aFloodOfKeysIsOneWrongAnswer() {
    Program p;
    auto* f = openDrill<Form10>(p, FormId::Form10, 18, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const int k = f->curno;
    QTest::keyClicks(f->Text1, QString(3000, QLatin1Char('9')));
    QTest::keyClick(f->Text1, Qt::Key_Return);
    // Enter alone does not finish the judging; the slot is called here so that the test need not
    // wait for the timer.
    f->Timer1_Timer();
    // All 3000 keys make one answer: the drill stays on problem k, marks it and empties the box,
    // so the right answer typed next moves on by exactly one.
    QCOMPARE(f->curno, k);
    QCOMPARE(f->mark[k], 2);
    QCOMPARE(f->Text1->text(), QString());
    answer(f, rightAnswer(f));
    QCOMPARE(f->curno, k + 1);
}

// "L" stands for a line of 300 nines, far longer than the box shows, "%1" for the right answer.
void Faults::aLongLineKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<int>("key");  // pressed after typing, with Ctrl when it is Key_A
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("whole");  // the text judged at Enter
    QTest::addColumn<bool>("right");
    // The nines come first and stay, so the text is wrong although it ends in the right answer; a
    // box that dropped the early characters would accept it.
    QTest::newRow("the answer after a long line") << "L%1" << false << 0 << 0 << ""
                                                  << "L%1" << false;
    // With a three-digit answer 303 characters are typed and 300 erased, which leaves the answer.
    // Had the box cut the line short, the erasing would eat into the answer.
    QTest::newRow("a long line erased back to the answer") << "%1L" << false << 300 << 0 << ""
                                                           << "%1" << true;
    QTest::newRow("a long line pasted, then erased") << "%1L" << true << 300 << 0 << ""
                                                     << "%1" << true;
    // The table cannot write an answer without its last digit, so whole says "%1" and the test
    // takes one character off.
    QTest::newRow("erased one too many") << "%1L" << false << 301 << 0 << ""
                                         << "%1" << false;
    QTest::newRow("Home, then the answer in front")
        << "L" << false << 0 << int(Qt::Key_Home) << "%1"
        << "%1L" << false;
    // Typing over the selection replaces all 300 nines, so only the answer is left to be judged.
    QTest::newRow("all selected, then the answer over it")
        << "L" << false << 0 << int(Qt::Key_A) << "%1"
        << "%1" << true;
}

void Faults::aLongLineKeepsEveryCharacter() {
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(int, backspaces);
    QFETCH(int, key);
    QFETCH(QString, after);
    QFETCH(QString, whole);
    QFETCH(bool, right);
    Program p;
    auto* f = openDrill<Form8>(p, FormId::Form8, 6, 100);  // answers of two or three digits
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const int k = f->curno;
    // Taken before anything is entered, because a right answer moves the drill on to another
    // problem.
    const QString answerText = rightAnswer(f);
    const auto expand = [&](QString s) {
        return s.replace(QLatin1String("L"), QString(300, QLatin1Char('9')))
            .replace(QLatin1String("%1"), answerText);
    };
    if (paste) {
        // The paste puts the whole line in with one key press, a different way into the box from
        // typing it character by character.
        QApplication::clipboard()->setText(expand(typed));
        QTest::keyClick(f->Text1, Qt::Key_V, Qt::ControlModifier);
    } else
        QTest::keyClicks(f->Text1, expand(typed));
    for (int i = 0; i < backspaces; ++i) QTest::keyClick(f->Text1, Qt::Key_Backspace);
    if (key)
        QTest::keyClick(f->Text1, Qt::Key(key),
                        key == Qt::Key_A ? Qt::ControlModifier : Qt::NoModifier);
    QTest::keyClicks(f->Text1, expand(after));
    QString judged = expand(whole);
    // Only the row with 301 backspaces comes here. The answer has at least two digits, so what is
    // left is not empty.
    if (backspaces > 300) judged.chop(1);
    // Compared before Enter, because judging empties the box whether the answer was right or
    // wrong.
    QCOMPARE(f->Text1->text(), judged);
    QTest::keyClick(f->Text1, Qt::Key_Return);
    f->Timer1_Timer();
    QCOMPARE(f->curno, right ? k + 1 : k);
    QCOMPARE(f->Text1->text(), QString());
}

QTEST_MAIN(Faults)
#include "tst_faults.moc"
