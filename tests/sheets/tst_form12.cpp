// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/form12.h"

#include "sheets/numberedset.h"
#include "sheets/sheets.h"
#include "shell/form9.h"
#include "shell/sheetnumber.h"
#include "squares/form8.h"
#include "support/mounts.h"
#include "support/pdf.h"
#include "support/sheet.h"

#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Prints the window's page to a PDF file, as a printer would get it.
QString printToPdf(Form12* f, const QTemporaryDir& dir, const QString& name) {
    const QString file = dir.filePath(name);
    QPdfWriter writer(file);
    writer.setResolution(1200);
    // A failed print gives a null path, so a helper that reads the file gets no name to open and
    // the caller's comparison has to notice it.
    return f->printPage(writer) ? file : QString();
}

}  // namespace

// Qt Test runs each private slot as a test, once per row of the matching _data slot where there is
// one. The tests share only the settings made in initTestCase. Each builds its own Program, lets
// printRun press a button of a menu to reach Form12, then drives the real widgets and compares the
// window, the set held in p.m and the text read back from written PDFs.
class TestForm12 : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test. What it sets belongs to the whole process, so
    // it has to be in place before a Program is built.
    void initTestCase() {
        fonts::installSubstitutes();
        // Before any thread starts, so that the thread writing files sees the test's mounts.
        mounts::privateNamespace();
        // A print server where none listens: no printer, and the machine's own never asked.
        qputenv("CUPS_SERVER", QFile::encodeName(noServer.filePath(QStringLiteral("cups.sock"))));
    }
    void aPrintRunHandsOverToTheSheet_data();
    void aPrintRunHandsOverToTheSheet();
    void viewsSwitchAndRedrawFromAClearedDrawing();
    void theSheetIsPaintedOnTheWindow();
    void printedPageHoldsTheViewShown_data();
    void printedPageHoldsTheViewShown();
    void printedSheetHasItsLaidOutSize_data();
    void printedSheetHasItsLaidOutSize();
    void noPrinterOffersAPdfAndBringsTheButtonsBack();
    void aPdfThatCannotBeSavedIsSaidAndLeavesNoFile_data();
    void aPdfThatCannotBeSavedIsSaidAndLeavesNoFile();
    void backIconReturnsToTheUnitSelection();
    void aPrintedSheetCarriesTheNumberOfItsSet_data();
    void aPrintedSheetCarriesTheNumberOfItsSet();
    void aSetOfSheetsPrintsProblemsThenAnswers_data();
    void aSetOfSheetsPrintsProblemsThenAnswers();
    void aTypedNumberBringsItsSheetBack_data();
    void aTypedNumberBringsItsSheetBack();

private:
    // A member, so that the folder exists until the last test is done. Nothing creates cups.sock
    // in it, which is what keeps the server path dead.
    QTemporaryDir noServer;
};

// The operation column is the text expected in Label1: the name of the arithmetic for a square
// sheet (menumode 2) and empty for a problem sheet (menumode 3).
void TestForm12::aPrintRunHandsOverToTheSheet_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("operation");
    QTest::newRow("square sheet, unit 1") << 2 << 2 << "たし算";
    QTest::newRow("square sheet, unit 7") << 2 << 14 << "ひき算";
    QTest::newRow("square sheet, unit 13") << 2 << 28 << "かけ算";
    QTest::newRow("problem sheet, unit 4") << 3 << 0 << "";
    QTest::newRow("problem sheet, unit 14") << 3 << 31 << "";
    QTest::newRow("problem sheet, unit 20") << 3 << 49 << "";
    // Indexes from buttonCount up reach the choices that differ in how many problems the sheet
    // holds. These two rows make sure that the chosen count gets as far as the printed number.
    QTest::newRow("square sheet of 20, unit 1") << 2 << unitselect::buttonCount + 10 << "たし算";
    QTest::newRow("problem sheet of 10, unit 16") << 3 << unitselect::buttonCount + 9 << "";
}

void TestForm12::aPrintRunHandsOverToTheSheet() {
    QFETCH(int, menumode);
    QFETCH(int, button);
    Program p;
    Form12* f = printRun(p, menumode, button);
    QVERIFY(f);
    QVERIFY(f->isVisible());
    // The forms passed on the way must be unloaded, not just hidden. Together with the count of
    // one visible window this shows that the run leaves Form12 alone on the screen.
    QVERIFY(!p.forms.loaded(FormId::Form8) && !p.forms.loaded(FormId::Form10));
    QCOMPARE(p.visibleCount(), 1);
    QCOMPARE(f->viewmode, 1);
    // QTEST takes the expected value from the current row's column of that name, so the same line
    // serves both kinds of sheet.
    QTEST(f->Label1->text(), "operation");
    QCOMPARE(f->Label2->text(), QStringLiteral("ロッカム百ます"));
    // The button of the view shown has the face 0xC0FFFF and the other view's button 0xC0C0C0.
    // After a click on Command3 the two are swapped, as the next test checks.
    QCOMPARE(f->Command2->backColour(), 0xC0FFFFu);
    QCOMPARE(f->Command3->backColour(), 0xC0C0C0u);
    QCOMPARE(f->Command1->backColour(), 0xC0FFC0u);
    QVERIFY(buttonsVisible(f));
    QVERIFY(!f->sheet.items().empty());
    // The printed number brings back the sheet's count with its problems.
    const auto n = sheetnumber::decode(f->sheetNo->text());
    QVERIFY(n);
    QCOMPARE(n->count, sheets::printed(p.m));
    QCOMPARE(n->list, menumode == 3);
}

void TestForm12::viewsSwitchAndRedrawFromAClearedDrawing() {
    Program p;
    Form12* f = printRun(p, 2, 5);
    // The number of drawn items stands for the drawing: the answer view has more of them than the
    // problem view, and a redraw that did not clear first would add to the count on each click.
    const auto atLoad = f->sheet.items().size();
    const auto setAtLoad = p.m.numa;
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    const auto answers = f->sheet.items().size();
    QCOMPARE(f->viewmode, 2);
    QCOMPARE(f->Command3->backColour(), 0xC0FFFFu);
    QCOMPARE(f->Command2->backColour(), 0xC0C0C0u);
    QVERIFY(answers > atLoad);
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    QCOMPARE(f->sheet.items().size(), answers);  // drawn once, not twice over
    QTest::mouseClick(f->Command2, Qt::LeftButton);
    // Going back has to give exactly the count seen at load. A larger one would mean that answers
    // were left on the problem view.
    QCOMPARE(f->sheet.items().size(), atLoad);
    QCOMPARE(f->Command2->backColour(), 0xC0FFFFu);
    QVERIFY(p.m.numa == setAtLoad);  // the set is never made again here
}

void TestForm12::theSheetIsPaintedOnTheWindow() {
    Program p;
    Form12* f = printRun(p, 2, 2);
    // A pixel is 15 twips here, so 400 twips fall in pixel row 26 (26.7) and 750 twips in column
    // 50. The points at 100 are 1500 twips along, between two lines of squares 700 twips wide, so
    // only the line under test can colour them.
    const QImage image = f->grab().toImage();
    // The top grid line at 400 twips, from 750 to 8450 twips.
    QCOMPARE(image.pixelColor(100, 26), QColor(Qt::black));
    // White straight below the line shows that it is one pixel thick and has not spread into the
    // next row.
    QCOMPARE(image.pixelColor(100, 27), QColor(Qt::white));
    QCOMPARE(image.pixelColor(50, 100), QColor(Qt::black));  // a vertical line at 750
    // Hiding and showing forces a fresh paint, so the lines must come from the kept drawing and
    // not from something painted once at load.
    f->hide();
    f->show();
    QCOMPARE(f->grab().toImage().pixelColor(100, 26), QColor(Qt::black));
}

void TestForm12::printedPageHoldsTheViewShown_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("button");
    QTest::newRow("square sheet") << 2 << 19;
    QTest::newRow("problem sheet") << 3 << 43;
}

void TestForm12::printedPageHoldsTheViewShown() {
    QFETCH(int, menumode);
    QFETCH(int, button);
    Program p;
    Form12* f = printRun(p, menumode, button);
    QTemporaryDir dir;
    const QString problems = printToPdf(f, dir, QStringLiteral("problems.pdf"));
    // Checked after each print, because the buttons must be usable again once the page is made,
    // whichever view was printed.
    QVERIFY(buttonsVisible(f));
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    const QString answers = printToPdf(f, dir, QStringLiteral("answers.pdf"));
    QVERIFY(buttonsVisible(f));
    QCOMPARE(pdf::pages(problems), 1);
    QCOMPARE(pdf::pages(answers), 1);

    // An answer of the set: a line's ending, or the value of a cell.
    const int k = 1;
    // The flag of lineText chooses between the line with its answer (true) and the bare problem
    // (false). For a problem sheet the first must be on the answer page only, the second on the
    // problem page.
    const QString answerText =
        menumode == 3 ? sheets::lineText(p.m, k, true)
                      : QString::number(squares::answer(p.m.unitno, p.m.numa[k], p.m.numb[k]));
    // Blanks are taken out so that the comparisons do not depend on where the text extraction puts
    // gaps between characters. A string looked for in the result must therefore hold no plain
    // blank itself.
    const QString problemText = pdf::text(problems).remove(QLatin1Char(' '));
    const QString answerTextPrinted = pdf::text(answers).remove(QLatin1Char(' '));
    for (const QString& t : {problemText, answerTextPrinted}) {
        QVERIFY(t.contains(QStringLiteral("ロッカム百ます")));
        // These captions belong to the window's controls. Both views are checked, as either could
        // let a control slip onto the paper.
        for (const char* caption : {"印刷", "問題表示", "答え表示", "もどる", "つかいかた"})
            QVERIFY2(!t.contains(QString::fromUtf8(caption)), caption);
        if (menumode == 2) QVERIFY(t.contains(QStringLiteral("ひき算")));
    }
    if (menumode == 3) {
        QVERIFY(answerTextPrinted.contains(answerText));
        QVERIFY(!problemText.contains(answerText));
        QVERIFY(problemText.contains(sheets::lineText(p.m, k, false)));
    } else {
        // The problem view holds the 20 headers as numbers; the answer view adds 100 values.
        const auto numbers = [](const QString& file) {
            int n = 0;
            // toInt gives 0 for a word that is no number, so a real "0" has to be asked for by its
            // text. Without that, a header or an answer of zero would be missed and the totals of
            // 20 and 120 would not come out.
            for (const auto& w : pdf::words(file)) n += w.text.toInt() > 0 || w.text == "0";
            return n;
        };
        QCOMPARE(numbers(problems), 20);
        QCOMPARE(numbers(answers), 120);
    }
}

void TestForm12::printedSheetHasItsLaidOutSize_data() {
    QTest::addColumn<double>("fit");
    QTest::newRow("window as designed") << 1.0;
    QTest::newRow("window drawn smaller for a small screen") << 0.6;
}

void TestForm12::printedSheetHasItsLaidOutSize() {
    QFETCH(double, fit);
    Program p;
    Form12* f = printRun(p, 2, 2);  // unit 1: every header one digit
    f->setFit(fit);
    // Taken after setFit, so it is the shrunken place when fit is 0.6. The print may change the
    // layout while it works but has to put this one back.
    const QRect title = f->Label2->geometry();
    QTemporaryDir dir;
    const QString file = printToPdf(f, dir, QStringLiteral("sheet.pdf"));
    // The window is drawn as before the print.
    QCOMPARE(f->Label2->geometry(), title);
    QCOMPARE(f->fit(), fit);
    QVERIFY(pdf::text(file).contains(QStringLiteral("ロッカム百ます")));
    std::vector<pdf::Word> digits;
    for (const auto& w : pdf::words(file))
        if (w.text.size() == 1 && w.text[0].isDigit()) digits.push_back(w);
    QCOMPARE(int(digits.size()), 20);
    // The headers across the top share the smallest yMin. A digit within 2 points of it is a
    // column header and the others run down the side, which gives ten of each.
    const auto top = std::min_element(digits.begin(), digits.end(), [](auto& a, auto& b) {
                         return a.yMin < b.yMin;
                     })->yMin;
    std::vector<double> columnX, rowY;
    for (const auto& w : digits) {
        if (qAbs(w.yMin - top) < 2)
            columnX.push_back(w.xMin);
        else
            rowY.push_back(w.yMin);
    }
    QCOMPARE(int(columnX.size()), 10);
    // Once sorted, last minus first spans the nine gaps between ten headers. Left edges can be
    // compared because each header is a single digit; a wider number would start further to the
    // left.
    std::sort(columnX.begin(), columnX.end());
    std::sort(rowY.begin(), rowY.end());
    // Nine squares of 700 twips are 315 points on paper, across and down.
    QVERIFY2(qAbs(columnX.back() - columnX.front() - 315) < 1.5,
             qPrintable(QString::number(columnX.back() - columnX.front())));
    // At 20 twips to the point, 9 x 700 = 6300 twips make 315 points. If the window's fit of 0.6
    // leaked into the print the span would be 189, far outside the tolerance of 1.5.
    QVERIFY2(qAbs(rowY.back() - rowY.front() - 315) < 1.5,
             qPrintable(QString::number(rowY.back() - rowY.front())));
    // 20-point digits: about as tall as their point size.
    QVERIFY(digits[0].yMax - digits[0].yMin > 14 && digits[0].yMax - digits[0].yMin < 26);
}

void TestForm12::noPrinterOffersAPdfAndBringsTheButtonsBack() {
    Program p;
    Form12* f = printRun(p, 3, 40);
    QTemporaryDir dir;
    QStringList asked;
    bool buttonsHiddenWhileAsked = false;
    // The hooks stand in for the dialogs, which would otherwise wait for a user. Returning true
    // accepts the offer of a PDF, and choosePdfPath then names the file.
    f->offerPdf = [&](const QString& why) {
        asked << why;
        buttonsHiddenWhileAsked = !buttonsVisible(f);
        return true;
    };
    f->choosePdfPath = [&] { return dir.filePath(QStringLiteral("saved.pdf")); };
    // The click returns while the search for a printer is still going on, so the notice can be
    // examined here, before the event loop runs again.
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // Said while the printer is looked for, in free space: it covers no control.
    QVERIFY(f->printing->isVisible());
    // Only visible direct children of the form are compared, since their geometry is in the form's
    // own coordinates. Widgets nested deeper use their parent's and could not be compared this
    // way.
    for (QWidget* w : f->findChildren<QWidget*>())
        if (w != f->printing && w->isVisible() && w->parentWidget() == f)
            QVERIFY2(!w->geometry().intersects(f->printing->geometry()),
                     qPrintable(w->objectName()));
    // QTRY_COMPARE keeps the event loop running until the answer arrives or its time is up; a
    // plain QCOMPARE would look too early.
    QTRY_COMPARE(asked, QStringList{QStringLiteral("プリンターが見つかりません。")});
    QVERIFY(!f->printing->isVisible());
    QVERIFY(!buttonsHiddenWhileAsked);
    QVERIFY(buttonsVisible(f));
    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    QTRY_VERIFY(QFile::exists(saved));
    QCOMPARE(pdf::pages(saved), 1);
    QVERIFY(!pdf::text(saved).contains(QStringLiteral("いんさつ")));

    // Declining leaves nothing behind and the window as it was.
    f->offerPdf = [&](const QString& why) {
        asked << why;
        return false;
    };
    // A path is still on offer, so a save made in spite of the refusal would show up as
    // declined.pdf.
    f->choosePdfPath = [&] { return dir.filePath(QStringLiteral("declined.pdf")); };
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // The list still holds the reason from the first click, so two entries mean that this click
    // asked exactly once.
    QTRY_COMPARE(asked.size(), 2);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("declined.pdf"))));
    QVERIFY(buttonsVisible(f));
}

// The why column is only a piece of the message. Both rows that run out of space expect the same
// words, whether the first write fails or a later one, and the read-only folder expects others.
void TestForm12::aPdfThatCannotBeSavedIsSaidAndLeavesNoFile_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("why");
    QTest::newRow("a device that is always full") << "/dev/full"
                                                  << "いっぱい";
    QTest::newRow("a read-only folder") << "read-only"
                                        << "かきこめ";
    // The disk takes the first 4 KiB of the sheet and refuses the rest.
    QTest::newRow("a disk that fills up while the sheet is written") << "tiny"
                                                                     << "いっぱい";
}

void TestForm12::aPdfThatCannotBeSavedIsSaidAndLeavesNoFile() {
    QFETCH(QString, place);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString path = place;
    bool mounted = false;
    if (place == "read-only") {
        // The read-only folder is a mount where possible. Otherwise write permission is taken from
        // the folder instead, which does not hold root back, so as root the row is skipped rather
        // than failed.
        mounted = mounts::tmpfs(dir.path(), "size=64k", true);
        if (!mounted && geteuid() == 0) QSKIP("root may write to any folder it cannot mount");
        if (!mounted)
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        path = dir.filePath(QStringLiteral("sheet.pdf"));
    } else if (place == "tiny") {
        mounted = mounts::tmpfs(dir.path(), "size=4k");
        // Without a mount there is no small disk to fill, and no permission setting could imitate
        // one, so the row cannot run.
        if (!mounted) QSKIP("no filesystem of the test's own");
        path = dir.filePath(QStringLiteral("sheet.pdf"));
    }
    Program p;
    Form12* f = printRun(p, 2, 4);
    QStringList told;
    f->offerPdf = [](const QString&) { return true; };
    f->choosePdfPath = [&] { return path; };
    f->tell = [&](const QString& message) { told << message; };
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QTRY_COMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(path) && told.first().contains(why), qPrintable(told.first()));
    QVERIFY(buttonsVisible(f));
    // Hidden files are listed too, so that a half-written temporary file would be found. For
    // /dev/full the path lies outside this folder and the listing would prove nothing. The check
    // comes before the unmount, which would uncover the folder beneath.
    if (place != "/dev/full") QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), {});
    if (mounted) mounts::unmount(dir.path());
    // Write permission is given back so that QTemporaryDir can remove its folder when it goes out
    // of scope.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestForm12::backIconReturnsToTheUnitSelection() {
    Program p;
    Form12* f = printRun(p, 2, 8);
    QTest::mouseClick(f->Image1, Qt::LeftButton);
    // The form is unloaded by its own icon's click, so f must not be used from here on.
    QVERIFY(!p.forms.loaded(FormId::Form12));
    auto* units = p.forms.loadedAs<Form9>(FormId::Form9);
    QVERIFY(units->isVisible());
    QCOMPARE(p.m.menumode, 2);
    // All unit buttons exist on the form whatever the menu. Counting the visible ones shows that
    // it came back in the square-sheet mode, with 13 units to choose from.
    int visible = 0;
    for (auto* b : units->Command1) visible += b->isVisible();
    QCOMPARE(visible, 13);
}

namespace {
// Compares what defines a set and passes over the rest: opkind counts from unit 15 up, cell places
// and headers below that, and numa and numb for both. The unit numbers are compared first, so
// testing a.unitno alone is enough to choose the branch.
bool sameSet(const Module1& a, const Module1& b) {
    return a.unitno == b.unitno && a.numa == b.numa && a.numb == b.numb &&
           (a.unitno >= 15 ? a.opkind == b.opkind
                           : a.cellx == b.cellx && a.celly == b.celly && a.colhead == b.colhead &&
                                 a.rowhead == b.rowhead);
}

// The sheet number on a page of a PDF, as printed: "No. " and six characters.
QString numberOn(const QString& file, int page) {
    // The class leaves out the digits 0 and 1. When nothing matches, captured(1) is empty, so a
    // page without a number fails the caller's comparison. Pages count from 1.
    static const QRegularExpression no(QStringLiteral("No\\.\\s*([2-9A-Z]{6})"));
    return no.match(pdf::text(file, page)).captured(1);
}
}  // namespace

void TestForm12::aPrintedSheetCarriesTheNumberOfItsSet_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("button");
    QTest::newRow("square sheet, unit 5") << 2 << 1;
    QTest::newRow("square sheet, unit 13") << 2 << 28;
    QTest::newRow("problem sheet, unit 14") << 3 << 31;
    QTest::newRow("problem sheet, unit 17") << 3 << 40;
}

// The number shown and printed on the sheet makes exactly the set the sheet shows.
void TestForm12::aPrintedSheetCarriesTheNumberOfItsSet() {
    QFETCH(int, menumode);
    QFETCH(int, button);
    Program p;
    Form12* f = printRun(p, menumode, button);
    QVERIFY(f);
    const auto n = sheetnumber::decode(p.m.sheetno);
    QVERIFY2(n, qPrintable(p.m.sheetno));
    QCOMPARE(n->unit, int(p.m.unitno));
    QCOMPARE(n->list, menumode == 3);
    // Starting from an empty module shows that the number alone is enough to make the set, with
    // nothing carried over from the window's state.
    Module1 again;
    sheetnumber::makeset(*n, again);
    QVERIFY(sameSet(again, p.m));
    QCOMPARE(f->sheetNo->text(), sheetnumber::printed(*n));
    QVERIFY(f->sheetNo->isVisible());
    // Outside the sheet's own layout: the top band's left corner, clear of the labels.
    QVERIFY(!f->sheetNo->geometry().intersects(f->Label1->geometry()));
    QTemporaryDir dir;
    const QString file = printToPdf(f, dir, QStringLiteral("sheet.pdf"));
    QCOMPARE(numberOn(file, 1), p.m.sheetno);
    // The count and the choice are the window's, not the paper's.
    const QString text = pdf::text(file);
    f->numberField->setText(QStringLiteral("3F7K"));
    for (const char* caption : {"まいすう", "おなじ", "ちがう", "ばんごう", "つくる", "3F7K"})
        QVERIFY2(!text.contains(QString::fromUtf8(caption)), caption);
}

void TestForm12::aSetOfSheetsPrintsProblemsThenAnswers_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("same");
    QTest::newRow("square sheets, the same") << 2 << 19 << true;
    QTest::newRow("square sheets, different") << 2 << 19 << false;
    QTest::newRow("problem sheets, the same") << 3 << 43 << true;
    QTest::newRow("problem sheets, different") << 3 << 43 << false;
}

// Three sheets: three problem pages, then three answer pages with the same numbers in the same
// order, each answer page holding the answers of its own set; the window keeps its own sheet.
void TestForm12::aSetOfSheetsPrintsProblemsThenAnswers() {
    QFETCH(int, menumode);
    QFETCH(int, button);
    QFETCH(bool, same);
    Program p;
    Form12* f = printRun(p, menumode, button);
    QVERIFY(f);
    // A count of one gives just the page shown. The choice between same and different sheets has
    // no meaning then, so it stays disabled until the count is raised.
    QCOMPARE(f->pages().size(), std::size_t(1));
    QVERIFY(!f->sameSheet->isEnabled());
    f->count->setValue(3);
    QVERIFY(f->sameSheet->isEnabled());
    (same ? f->sameSheet : f->otherSheets)->setChecked(true);
    // Kept because pages() has to draw other sets and the answer view in order to record them, and
    // must leave the window's number and drawing as they were.
    const QString shownNumber = f->sheetNo->text();
    const auto itemsBefore = f->sheet.items().size();

    const std::vector<QPicture> pages = f->pages();
    QCOMPARE(pages.size(), std::size_t(6));
    QCOMPARE(f->sheetNo->text(), shownNumber);
    QCOMPARE(f->sheet.items().size(), itemsBefore);
    QVERIFY(buttonsVisible(f));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("set.pdf"));
    // savePdf returns an empty string on success and otherwise the reason. It calls the painter
    // function with pages counted from 0, unlike the PDF helpers below.
    const QString failure =
        PrintJob::savePdf(file, QStringLiteral("set"), int(pages.size()),
                          [&pages](QPainter& painter, QPagedPaintDevice&, int page) {
                              // The painter is scaled from 96 units per inch to the picture's own
                              // resolution: a picture recorded at 96 dpi keeps its size and one at
                              // 192 dpi is drawn with a factor of 2.
                              painter.scale(pages[std::size_t(page)].logicalDpiX() / 96.0,
                                            pages[std::size_t(page)].logicalDpiY() / 96.0);
                              painter.drawPicture(0, 0, pages[std::size_t(page)]);
                              return true;
                          });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(pdf::pages(file), 6);
    QStringList numbers;
    for (int page = 1; page <= 6; ++page) numbers << numberOn(file, page);
    // The last three numbers are those of the answer pages. Equality in order means that answer
    // page 4 belongs to problem page 1, 5 to 2 and 6 to 3.
    QCOMPARE(numbers.mid(3), numbers.mid(0, 3));
    QCOMPARE(numbers[0], p.m.sheetno);
    // removeDuplicates returns how many entries it took out, and works on a copy here. Six pages
    // with one shared number lose 5; three different numbers, each on two pages, lose 3.
    QCOMPARE(QStringList(numbers).removeDuplicates(), same ? 5 : 3);
    for (int page = 1; page <= 3; ++page) {
        Module1 set;
        // The expected content is made again from the number printed on the page, so each page is
        // held against its own set and not against the one in the window.
        sheetnumber::makeset(*sheetnumber::decode(numbers[page - 1]), set);
        const QString problems = pdf::text(file, page).remove(QLatin1Char(' '));
        const QString answers = pdf::text(file, page + 3).remove(QLatin1Char(' '));
        if (menumode == 3) {
            QVERIFY(problems.contains(sheets::lineText(set, 1, false)));
            QVERIFY(!problems.contains(sheets::lineText(set, 1, true)));
            QVERIFY(answers.contains(sheets::lineText(set, 1, true)));
        } else {
            // The column headers of the page's own set, left to right.
            QString headers;
            // The headers are joined without gaps because blanks were removed from the page text:
            // 3, 7 and 1 are looked for as 371.
            for (int c = 0; c < 10; ++c) headers += QString::number(set.colhead[c]);
            QVERIFY(problems.contains(headers));
            QVERIFY(answers.contains(headers));
        }
    }
}

void TestForm12::aTypedNumberBringsItsSheetBack_data() {
    QTest::addColumn<int>("menumode");  // of the sheet shown before
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why");  // empty: the number's sheet is shown
    const sheetnumber::Number grid{7, false, 1234}, list{18, true, 99};
    const sheetnumber::Number gridOf10{2, false, 77, 10}, listOf20{15, true, 5, 20};
    QString wrongCheck = sheetnumber::encode(grid);
    // The last of the six characters is swapped for A, or for B if it is A already, so the result
    // differs from the true number whatever that is, yet keeps its length and reaches the check
    // for mistyping.
    wrongCheck[5] = wrongCheck[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTest::newRow("a grid's number as printed") << 2 << sheetnumber::printed(grid) << "";
    // Six small letters or digits with a blank in the middle, to show that case and gaps do not
    // matter when a number is typed.
    QTest::newRow("a list's number, small letters and blanks, from a grid")
        << 2 << sheetnumber::encode(list).toLower().insert(3, QLatin1Char(' ')) << "";
    QTest::newRow("a grid's number from a list") << 3 << sheetnumber::encode(grid) << "";
    QTest::newRow("a grid of 10's number") << 2 << sheetnumber::encode(gridOf10) << "";
    QTest::newRow("a list of 20's number") << 2 << sheetnumber::encode(listOf20) << "";
    QTest::newRow("one character mistyped")
        << 2 << wrongCheck << "ばんごうが ちがいます。もういちど みてください。";
    QTest::newRow("too short") << 3 << "3F7K"
                               << "プリントの ばんごうは 6もじです。";
    QTest::newRow("nothing typed") << 2 << ""
                                   << "プリントの ばんごうは 6もじです。";
}

void TestForm12::aTypedNumberBringsItsSheetBack() {
    QFETCH(int, menumode);
    QFETCH(QString, typed);
    QFETCH(QString, why);
    Program p;
    Form12* f = printRun(p, menumode, 5);
    QVERIFY(f);
    QStringList told;
    f->tell = [&told](const QString& message) { told << message; };
    // The answer view is chosen first so that both outcomes can be told apart: a refused number
    // must leave viewmode at 2, an accepted one must set it back to 1.
    f->Command3_Click();
    const Module1 before = p.m;
    const QString numberBefore = f->sheetNo->text();
    const auto itemsBefore = f->sheet.items().size();
    f->numberField->setText(typed);
    QTest::mouseClick(f->numberButton, Qt::LeftButton);
    if (!why.isEmpty()) {
        QCOMPARE(told, QStringList{why});
        // A refusal must change nothing: the set, the printed number, the view and the drawing are
        // all compared with what was kept before the click.
        QVERIFY(sameSet(p.m, before));
        QCOMPARE(f->sheetNo->text(), numberBefore);
        QCOMPARE(f->viewmode, 2);
        QCOMPARE(f->sheet.items().size(), itemsBefore);
        QCOMPARE(f->numberField->text(), typed);  // to be mended, not typed again
        return;
    }
    QVERIFY(told.isEmpty());
    const auto n = sheetnumber::decode(typed);
    QVERIFY(n);
    Module1 again;
    sheetnumber::makeset(*n, again);
    QVERIFY(sameSet(p.m, again));
    // The kind of sheet follows the number and not the menu the user came from, so a list's number
    // typed over a grid also changes menumode.
    QCOMPARE(int(p.m.menumode), n->list ? 3 : 2);
    QCOMPARE(int(p.m.probcount), n->count);
    QCOMPARE(p.m.sheetno, sheetnumber::encode(*n));
    QCOMPARE(f->sheetNo->text(), sheetnumber::printed(*n));
    QCOMPARE(f->Label1->text(), n->list ? QString() : sheets::operationName(n->unit));
    // Its problems, to be printed: the view and the buttons' faces as at load.
    QCOMPARE(f->viewmode, 1);
    QCOMPARE(f->Command2->backColour(), 0xC0FFFFu);
    QCOMPARE(f->Command3->backColour(), 0xC0C0C0u);
    QVERIFY(f->numberField->text().isEmpty());
    QTemporaryDir dir;
    const QString file = printToPdf(f, dir, QStringLiteral("again.pdf"));
    QCOMPARE(numberOn(file, 1), sheetnumber::encode(*n));
    // Enter in the field does the same.
    f->numberField->setText(QStringLiteral("x"));
    QTest::keyClick(f->numberField, Qt::Key_Return);
    QCOMPARE(told.size(), 1);
}

// Makes the main function that runs the slots. The moc file has to be included after it because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestForm12)
#include "tst_form12.moc"
