// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/form10.h"
#include "shell/fonts.h"
#include "shell/form1.h"
#include "shell/form11.h"
#include "shell/form9.h"
#include "shell/forms.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"
#include "shell/twips.h"
#include "squares/form8.h"
#include "support/program.h"
#include "windows.h"

#include <QApplication>
#include <QFontInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Renders the widget off screen, children included, and reads one pixel of the result. The point
// is counted in image pixels, which equal widget coordinates only while the device pixel ratio is
// 1.
QColor pixelAt(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

}  // namespace

// Drives the windows through a fresh Program in each case: its fields in p.m hold the way of
// working and the chosen unit, and p.forms loads, finds and unloads the windows. Cases either
// start at one window with those fields set by hand, or click from window to window as a user
// would. A click that moves on unloads the window it came from, so a pointer to that window is
// finished with and the next one is looked up by its FormId. A slot ending in _data supplies the
// rows for the slot of the same name.
class ShellWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void namedFacesResolveToIpaFaces_data();
    void namedFacesResolveToIpaFaces();
    void everyWindowSharesTheLook_data();
    void everyWindowSharesTheLook();
    void splashHandsOverToTheMenuAfterTwoSeconds();
    void splashIgnoresClicksAndKeys();
    void menuButtonsRecordBothFields_data();
    void menuButtonsRecordBothFields();
    void unitSelectionOffersTheButtonsOfTheWayOfWorking_data();
    void unitSelectionOffersTheButtonsOfTheWayOfWorking();
    void unitButtonsOpenTheirDrillWindow_data();
    void unitButtonsOpenTheirDrillWindow();
    void morePanelOpensOverTheWindowAndCloses();
    void backButtonsReturn();
    void owariEndsTheProgram();
    void closingTheLastVisibleWindowEndsTheProgram();
    void buttonFacesShowTheirColourOnEveryStyle_data();
    void buttonFacesShowTheirColourOnEveryStyle();
    void everyPictureDecodesAtItsSize_data();
    void everyPictureDecodesAtItsSize();
    void missingPicturesAreReportedOnceAndSurvived();
};

void ShellWindows::initTestCase() {
    // Qt Test runs this once before the first case. The substitutes have to be in place before a
    // window or a QFont asks for one of the named faces.
    fonts::installSubstitutes();
}

void ShellWindows::namedFacesResolveToIpaFaces_data() {
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("mincho") << QString(fonts::mincho) << "IPAMincho";
    QTest::newRow("p mincho") << QString(fonts::pMincho) << "IPAPMincho";
    QTest::newRow("gothic") << QString(fonts::gothic) << "IPAGothic";
}

// QFontInfo reports the face that was really matched, while QFont::family would just repeat the
// name asked for.
void ShellWindows::namedFacesResolveToIpaFaces() {
    QFETCH(QString, named);
    QFETCH(QString, resolved);
    const QFont font(named);
    QCOMPARE(QFontInfo(font).family(), resolved);
    const QFontMetrics metrics(font);
    // A matching family name does not prove that the glyphs exist, so a sample of kana, kanji,
    // full-width digits and signs is looked up one by one. The 16-bit unicode() value is enough
    // because these characters all lie in the basic plane.
    for (QChar c : QStringLiteral("ロッカム百ます算１？＋－×÷"))
        QVERIFY2(metrics.inFontUcs4(c.unicode()), qPrintable(QString(c)));
}

void ShellWindows::everyWindowSharesTheLook_data() {
    QTest::addColumn<int>("form");
    QTest::newRow("Form1") << int(FormId::Form1);
    QTest::newRow("Form11") << int(FormId::Form11);
    QTest::newRow("Form9") << int(FormId::Form9);
    QTest::newRow("Form8") << int(FormId::Form8);
    QTest::newRow("Form10") << int(FormId::Form10);
}

void ShellWindows::everyWindowSharesTheLook() {
    QFETCH(int, form);
    Program p;
    // The window is shown directly, without the menu that normally writes these fields. 1 and 1 is
    // what the "normal practice" button records.
    p.m.menumode = 1;
    p.m.sizemode = 1;
    FormBase* w = p.forms.show(FormId(form));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("ロッカム百ます"));
    QCOMPARE(w->size(), QSize(792, 560));
    QVERIFY(!w->windowIcon().isNull());
    QCOMPARE(pixelAt(w, {1, 1}), QColor(192, 208, 200));
    // The window's own font, which any text without a font of its own falls back on.
    const bool splash = FormId(form) == FormId::Form1;
    // The splash is the one window of the five with the proportional face; the other four use
    // plain mincho.
    QCOMPARE(w->font().family(), QString::fromUtf8(splash ? fonts::pMincho : fonts::mincho));
    QCOMPARE(w->font().pixelSize(), twips::fontPixels(9));
}

void ShellWindows::splashHandsOverToTheMenuAfterTwoSeconds() {
    Program p;
    auto* splash = p.show<Form1>(FormId::Form1);
    QVERIFY(splash->Timer1->isActive());
    // The interval is compared exactly here, so the wait of 3000 ms below needs to prove only that
    // the tick comes, with a second to spare.
    QCOMPARE(splash->Timer1->interval(), 2000);
    QVERIFY(!splash->Image2->pixmap().isNull());
    QVERIFY(!splash->Image1->pixmap().isNull());
    QCOMPARE(splash->Image1->geometry(), QRect(256, 152, 225, 289));

    QSignalSpy tick(splash->Timer1, &QTimer::timeout);
    QVERIFY(tick.wait(3000));
    // The tick has unloaded the splash, so from here on its pointer must not be used and the
    // checks ask p.forms instead.
    QVERIFY(!p.forms.loaded(FormId::Form1));
    QVERIFY(p.forms.loaded(FormId::Form11)->isVisible());
    QCOMPARE(p.visibleCount(), 1);
    QCOMPARE(p.m.menumode, 0);  // the menu records nothing by itself
}

void ShellWindows::splashIgnoresClicksAndKeys() {
    Program p;
    auto* splash = p.show<Form1>(FormId::Form1);
    // Qt Test delivers the click straight to the widget named. The point 300, 300 lies inside
    // Image1, yet this click reaches the window itself, and the next one covers the picture.
    QTest::mouseClick(splash, Qt::LeftButton, {}, {300, 300});
    QTest::mouseClick(splash->Image1, Qt::LeftButton);
    QTest::keyClick(splash, Qt::Key_Return);
    QTest::keyClick(splash, Qt::Key_Escape);
    // Comparing pointers shows that the same splash is still loaded, not a second one loaded in
    // its place.
    QCOMPARE(p.forms.loaded(FormId::Form1), splash);
    QVERIFY(splash->isVisible());
    QVERIFY(!p.forms.loaded(FormId::Form11));
}

void ShellWindows::menuButtonsRecordBothFields_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("sizemode");
    // Only this button asks for sizemode 2. The practice buttons share menumode 1 and differ in
    // size alone, while the two sheets differ in menumode.
    QTest::newRow("large practice") << 0 << "パソコン学習　大" << 1 << 2;
    QTest::newRow("normal practice") << 1 << "パソコン学習　小" << 1 << 1;
    QTest::newRow("square sheet") << 2 << "百マス印刷" << 2 << 1;
    QTest::newRow("problem sheet") << 3 << "計算百問印刷" << 3 << 1;
}

void ShellWindows::menuButtonsRecordBothFields() {
    QFETCH(int, index);
    Program p;
    // Left over from an earlier choice: every press must write both fields.
    p.m.menumode = 9;
    // No row expects menumode 9, and three of the four rows expect sizemode 1, so a field that a
    // press failed to write would still show its old value.
    p.m.sizemode = 2;
    auto* menu = p.show<Form11>(FormId::Form11);
    QTEST(menu->Command1[index]->text(), "caption");
    // The buttons are 64 pixels apart and 49 high. Index 3, for example, starts at 176 + 192 = 368
    // and ends at 417.
    QCOMPARE(menu->Command1[index]->geometry(), QRect(72, 176 + 64 * index, 305, 49));
    QTest::mouseClick(menu->Command1[index], Qt::LeftButton);
    QTEST(int(p.m.menumode), "menumode");
    QTEST(int(p.m.sizemode), "sizemode");
    QVERIFY(!p.forms.loaded(FormId::Form11));
    QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
    QCOMPARE(p.visibleCount(), 1);
}

void ShellWindows::unitSelectionOffersTheButtonsOfTheWayOfWorking_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("hundredWidth");  // pixels of the first unit's "100" button
    QTest::addColumn<int>("labelWidth");    // pixels of the "わり算" strip
    // The way of working decides both how many unit buttons are offered and how wide they are:
    // practice shows 51 narrow ones, the sheets 13 or 20 with a "100" button of 185 pixels.
    QTest::newRow("practice") << 1 << 51 << 57 << 777;
    QTest::newRow("square sheet") << 2 << 13 << 185 << 457;
    QTest::newRow("problem sheet") << 3 << 20 << 185 << 777;
}

void ShellWindows::unitSelectionOffersTheButtonsOfTheWayOfWorking() {
    QFETCH(int, menumode);
    Program p;
    p.m.menumode = menumode;
    p.m.sizemode = 1;
    auto* units = p.show<Form9>(FormId::Form9);
    int visible = 0;
    // isVisible adds 0 or 1, and is true only if the window around the button is shown as well.
    // Command3 and Command5 hold further buttons, which this count leaves out.
    for (auto* b : units->Command1) visible += b->isVisible();
    QTEST(visible, "visible");
    QTEST(units->Command1[2]->width(), "hundredWidth");
    QTEST(units->Label1[13]->width(), "labelWidth");
    // The strips stay in view in each way of working, even where most of the unit buttons are
    // hidden.
    for (auto* l : units->Label1) QVERIFY(l->isVisible());
    QVERIFY(units->Command2->isVisible());
    QVERIFY(!units->Image1->pixmap().isNull());
    QCOMPARE(units->Image1->pos(), QPoint(688, 440));
    // The strips show their colour: addition green at the first strip's left end.
    QCOMPARE(pixelAt(units, {10, 34}), QColor(192, 255, 192));
}

void ShellWindows::unitButtonsOpenTheirDrillWindow_data() {
    QTest::addColumn<int>("menumode");
    // One running number covers three button arrays laid end to end: first Command1, then
    // Command3, then Command5. The test function takes it apart again.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("probcount");
    QTest::addColumn<int>("form");
    QTest::newRow("division 30") << 1 << 33 << 14 << 30 << int(FormId::Form8);
    QTest::newRow("unit 17 middle") << 1 << 42 << 17 << 50 << int(FormId::Form10);
    QTest::newRow("unit 18 right") << 1 << 44 << 18 << 30 << int(FormId::Form10);
    QTest::newRow("unit 20 fifty") << 1 << 50 << 20 << 50 << int(FormId::Form10);
    // The rows that use the designed buttons of a printing mode expect 100 problems, whereas
    // practice rows take the count from the button.
    QTest::newRow("square sheet 55") << 2 << 14 << 7 << 100 << int(FormId::Form8);
    QTest::newRow("problem sheet 64") << 3 << 0 << 4 << 100 << int(FormId::Form8);
    QTest::newRow("problem sheet unit 20") << 3 << 49 << 20 << 100 << int(FormId::Form10);
    // The "20" and "10" buttons come after the designed ones.
    const int small = unitselect::buttonCount;
    // small + 0 is the first entry of Command3, small + 5 the sixth, and so on.
    QTest::newRow("unit 6 twenty") << 1 << small + 0 << 6 << 20 << int(FormId::Form8);
    QTest::newRow("unit 13 ten") << 1 << small + 5 << 13 << 10 << int(FormId::Form8);
    QTest::newRow("unit 16 ten") << 1 << small + 9 << 16 << 10 << int(FormId::Form10);
    QTest::newRow("square sheet unit 1 twenty") << 2 << small + 10 << 1 << 20 << int(FormId::Form8);
    QTest::newRow("square sheet unit 12 ten") << 2 << small + 21 << 12 << 10 << int(FormId::Form8);
    QTest::newRow("problem sheet unit 15 twenty")
        << 3 << small + 6 << 15 << 20 << int(FormId::Form10);
    // Then the panel's, each row a unit's "20" and "10".
    const int panel = small + unitselect::smallCount;
    // Even offsets are a row's "20" and odd ones its "10". Offset 12 is therefore the "20" of the
    // seventh row, and offset 21 the "10" of the eleventh.
    QTest::newRow("panel unit 1 ten") << 1 << panel + 1 << 1 << 10 << int(FormId::Form8);
    QTest::newRow("panel division twenty") << 1 << panel + 12 << 14 << 20 << int(FormId::Form8);
    QTest::newRow("panel unit 20 ten") << 1 << panel + 21 << 20 << 10 << int(FormId::Form10);
}

void ShellWindows::unitButtonsOpenTheirDrillWindow() {
    QFETCH(int, menumode);
    QFETCH(int, index);
    QFETCH(int, form);
    Program p;
    p.m.menumode = menumode;
    p.m.sizemode = 1;
    auto* units = p.show<Form9>(FormId::Form9);
    // A negative result means the index belongs to an earlier array. Index 33 makes both negative
    // and picks Command1[33]; buttonCount + 5 gives small = 5 with panel still negative, so
    // Command3[5]; buttonCount + smallCount + 12 gives panel = 12, so Command5[12].
    const int small = index - unitselect::buttonCount, panel = small - unitselect::smallCount;
    // The buttons of the panel are hidden until it is opened, so this has to come before the
    // visibility check.
    if (panel >= 0) QTest::mouseClick(units->Command4, Qt::LeftButton);
    QPushButton* button = small < 0   ? units->Command1[index]
                          : panel < 0 ? units->Command3[small]
                                      : units->Command5[panel];
    // Each way of working hides the buttons it does not offer, so a row that pairs an index with
    // the wrong menumode stops here and not at a confusing later check.
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QTEST(int(p.m.unitno), "unit");
    QTEST(int(p.m.probcount), "probcount");
    QVERIFY(!p.forms.loaded(FormId::Form9));
    QVERIFY(p.forms.loaded(FormId(form))->isVisible());
    QCOMPARE(p.visibleCount(), 1);
}

// The panel of more "20" and "10" opens over the window and closes as a menu does, and a press
// on it never reaches the buttons it covers.
void ShellWindows::morePanelOpensOverTheWindowAndCloses() {
    Program p;
    p.m.menumode = 1;
    p.m.sizemode = 1;
    auto* units = p.show<Form9>(FormId::Form9);
    // Leaves the panel open with its buttons on show, so that each way of closing it below starts
    // from the same state.
    const auto open = [&] {
        QTest::mouseClick(units->Command4, Qt::LeftButton);
        QVERIFY(units->Frame1->isVisible());
        for (auto* b : units->Command5) QVERIFY(b->isVisible());
    };
    QVERIFY(!units->Frame1->isVisible());
    open();
    QTest::mouseClick(units->Command4, Qt::LeftButton);  // the opener again
    QVERIFY(!units->Frame1->isVisible());
    open();
    QTest::keyClick(units, Qt::Key_Escape);
    QVERIFY(!units->Frame1->isVisible());
    // Escape may close just the panel; the window that received the key has to stay.
    QVERIFY(units->isVisible());
    open();
    // On the panel's margin, above a unit button it covers: nothing is opened, it stays open.
    const QPoint margin = units->Frame1->geometry().topLeft() + QPoint(3, 3);
    // childAt returns the topmost child at a point. Getting the panel back, and not a unit button,
    // shows that the panel is stacked above what it covers and that 3 pixels in is clear of its
    // own buttons.
    QWidget* under = units->childAt(margin);
    QCOMPARE(under, static_cast<QWidget*>(units->Frame1));
    // The click position must be in the coordinates of the widget clicked, hence the mapping from
    // the window's.
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(units, margin));
    QVERIFY(units->Frame1->isVisible());
    // Still the value a new Program starts with: the click did not fall through to a unit button.
    QCOMPARE(p.m.unitno, 0);
    // Beside it, on the window: it closes.
    QTest::mouseClick(units, Qt::LeftButton, {}, QPoint(4, units->height() - 4));
    QVERIFY(!units->Frame1->isVisible());
    QVERIFY(units->isVisible());
    // Not when printing: those sheets have their own buttons.
    for (int mode : {2, 3}) {
        // Unloading first makes the next show load the window anew under the changed menumode. The
        // old pointer ends here and is replaced below.
        p.forms.unload(FormId::Form9);
        p.m.menumode = static_cast<std::int16_t>(mode);
        units = p.show<Form9>(FormId::Form9);
        QVERIFY(!units->Command4->isVisible());
    }
}

void ShellWindows::backButtonsReturn() {
    Program p;
    auto* menu = p.show<Form11>(FormId::Form11);
    QTest::mouseClick(menu->Command1[1], Qt::LeftButton);
    // One button for each kind of drill window: 31 leads to Form8 and 46 to Form10. Each round
    // ends back at the unit window, where the next one starts.
    for (int index : {31, 46}) {
        // Looked up again in each round, because opening a drill unloads the unit window.
        auto* units = p.forms.loadedAs<Form9>(FormId::Form9);
        QTest::mouseClick(units->Command1[index], Qt::LeftButton);
        FormBase* drill = p.forms.loaded(index == 31 ? FormId::Form8 : FormId::Form10);
        // The drill is held as a FormBase, since its type changes with the round, so its picture
        // is found by object name.
        auto* back = drill->findChild<ui::ImageBox*>(QStringLiteral("Image1"));
        QCOMPARE(back->geometry(), QRect(672, 16, 105, 33));
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
        QCOMPARE(p.visibleCount(), 1);
    }
    auto* units = p.forms.loadedAs<Form9>(FormId::Form9);
    QCOMPARE(units->Command2->text(), QStringLiteral("もどる"));
    QTest::mouseClick(units->Command2, Qt::LeftButton);
    QVERIFY(p.forms.loaded(FormId::Form11)->isVisible());
    QCOMPARE(p.visibleCount(), 1);
    // The problem choice stays in place after going back.
    QCOMPARE(p.m.unitno, 19);
    // Both values date from the last round, index 46. Neither the way back to the units nor the
    // one to the menu resets them.
    QCOMPARE(p.m.probcount, 100);
    // Each step back takes one window away and shows another, which must not be mistaken for
    // closing the last visible window.
    QCOMPARE(p.ended, 0);
}

void ShellWindows::owariEndsTheProgram() {
    Program p;
    auto* menu = p.show<Form11>(FormId::Form11);
    QCOMPARE(menu->Command2->text(), QStringLiteral("おわり"));
    QTest::mouseClick(menu->Command2, Qt::LeftButton);
    // ended is a count: the button ends the program once, and the menu going away with it must not
    // add a second time.
    QCOMPARE(p.ended, 1);
    QVERIFY(!p.forms.loaded(FormId::Form11));
    QCOMPARE(p.visibleCount(), 0);
}

void ShellWindows::closingTheLastVisibleWindowEndsTheProgram() {
    for (FormId id : {FormId::Form1, FormId::Form11, FormId::Form9, FormId::Form8}) {
        // A new Program for each window, so that its count of endings starts at zero.
        Program p;
        p.m.menumode = 1;
        // close() takes the same path as the close button of the window frame, unlike
        // p.forms.unload.
        p.forms.show(id)->close();
        QCOMPARE(p.ended, 1);
        QCOMPARE(p.visibleCount(), 0);
    }
}

void ShellWindows::buttonFacesShowTheirColourOnEveryStyle_data() {
    QTest::addColumn<QString>("style");
    // The rows depend on the machine: one for each style that this Qt installation offers.
    for (const QString& key : QStyleFactory::keys()) QTest::newRow(qPrintable(key)) << key;
}

void ShellWindows::buttonFacesShowTheirColourOnEveryStyle() {
    QFETCH(QString, style);
    // QApplication takes ownership of the style and keeps it, so the cases that run after this one
    // use the last style tried.
    QApplication::setStyle(QStyleFactory::create(style));
    Program p;
    auto* menu = p.show<Form11>(FormId::Form11);
    // A single picture of the whole menu serves both checks, which is why the button positions are
    // taken in the menu's coordinates.
    const QImage image = menu->grab().toImage();
    // Near the left end of the face, clear of bevel and text.
    QCOMPARE(image.pixelColor(menu->Command1[0]->geometry().topLeft() + QPoint(8, 24)),
             QColor(224, 255, 224));
    QCOMPARE(image.pixelColor(menu->Command2->geometry().topLeft() + QPoint(8, 20)),
             QColor(192, 192, 255));
}

void ShellWindows::everyPictureDecodesAtItsSize_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");  // an empty size: any size within the picture window's room
    const struct {
        const char* file;
        // The {} entries give a default QSize of -1 by -1, which isValid() rejects; that is how
        // the test tells a page from a picture of fixed size.
        QSize size;
    } pictures[] = {
        {picturefiles::logo, {633, 197}},  {picturefiles::right, {225, 289}},
        {picturefiles::wrong, {225, 289}}, {picturefiles::pass, {297, 297}},
        {picturefiles::start, {99, 35}},   {picturefiles::back, {105, 33}},
        {picturefiles::howTo, {65, 57}},   {picturefiles::pageUnitsPractice, {}},
        {picturefiles::pageDrill, {}},     {picturefiles::pageUnitsSquareSheet, {}},
        {picturefiles::pageSheet, {}},
    };
    for (const auto& pic : pictures)
        QTest::newRow(pic.file) << QString::fromUtf8(pic.file) << pic.size;
}

void ShellWindows::everyPictureDecodesAtItsSize() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QImageReader reader(PictureStore::path(file.toUtf8().constData()));
    // format() is empty when the file is absent or no decoder recognises it, so a missing GIF
    // plugin shows up here, before the picture is read.
    QCOMPARE(reader.format(), QByteArray("gif"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    if (size.isValid()) {
        QCOMPARE(image.size(), size);
    } else {
        // A page starts at 16, 16 in the picture window and must stay clear of its "もどる".
        QVERIFY(image.width() <= 780 && image.height() <= 520);
        // From 16, 16 the upper limits let a page reach 796, 536 at the furthest. The lower limits
        // turn away a page that decodes but is far too small.
        QVERIFY(image.width() >= 600 && image.height() >= 400);
    }
}

void ShellWindows::missingPicturesAreReportedOnceAndSurvived() {
    QTemporaryDir empty;
    // The working folder belongs to the whole process and the pictures are looked for beneath it,
    // so it is remembered here and put back at the end for later cases.
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(empty.path()));
    {
        Program p;
        auto* splash = p.show<Form1>(FormId::Form1);
        QVERIFY(splash->Image2->pixmap().isNull());
        // Calls the timer's handler directly to spare the two seconds of waiting.
        splash->Timer1_Timer();
        auto* menu = p.forms.loadedAs<Form11>(FormId::Form11);
        QVERIFY(menu->isVisible());
        QCOMPARE(p.reported.size(), 1);
        // A report is the file name, a bar and the absolute folder searched. The first picture
        // asked for is the one named.
        QCOMPARE(p.reported.first(),
                 QStringLiteral("ロゴ.gif|") + QDir(empty.path()).absoluteFilePath("pas1h"));

        // An icon without its picture still says what it does and still works.
        QTest::mouseClick(menu->Command1[1], Qt::LeftButton);
        auto* units = p.forms.loadedAs<Form9>(FormId::Form9);
        QCOMPARE(units->Image1->text(), QStringLiteral("つかいかた"));
        QTest::mouseClick(units->Command1[2], Qt::LeftButton);
        auto* drill = p.forms.loadedAs<Form8>(FormId::Form8);
        QCOMPARE(drill->Image1->text(), QStringLiteral("もどる"));
        QTest::mouseClick(drill->Image1, Qt::LeftButton);
        QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
        // Two more windows have opened without their pictures since the first report, and still
        // nothing was added.
        QCOMPARE(p.reported.size(), 1);
    }
    QVERIFY(QDir::setCurrent(home));
}

QTEST_MAIN(ShellWindows)
#include "tst_shell_windows.moc"
