// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/form10.h"
#include "shell/form9.h"
#include "shell/largedisplay.h"
#include "squares/form8.h"
#include "support/drill.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Opens the unit selection and two drill windows in normal and large display, and checks place,
// size and letters control by control. openWindow fills p.m before showing the window, since the
// layout is settled on loading. The large window is measured against a normal one from a second
// Program, and the normal one against a design that was built but never loaded. Places are
// compared in twips first, where 1.25 applies without rounding, and then in the pixels made from
// them.
FormBase* openWindow(Program& p, FormId id, int sizemode) {
    p.m.menumode = 1;
    p.m.sizemode = static_cast<std::int16_t>(sizemode);
    p.m.unitno = id == FormId::Form10 ? 20 : 1;
    p.m.probcount = 100;
    return p.forms.show(id);
}

// The window as built, before its Form_Load has run.
std::unique_ptr<FormBase> designOf(Program& p, FormId id) {
    switch (id) {
        case FormId::Form8:
            return std::make_unique<Form8>(p.forms);
        case FormId::Form10:
            return std::make_unique<Form10>(p.forms);
        // Any other id gets Form9, so a new row in addWindows needs its own case here.
        default:
            return std::make_unique<Form9>(p.forms);
    }
}

QList<QWidget*> controlsOf(const FormBase* f) {
    QList<QWidget*> controls;
    // Unnamed children are left out because the tests find each control's partner in the other
    // window by its name.
    for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->objectName().isEmpty()) controls << w;
    return controls;
}

// False for anything that is not an ImageBox, as the cast then gives null.
bool unstretched(const QWidget* w) {
    const auto* box = qobject_cast<const ui::ImageBox*>(w);
    return box && !box->stretched();
}

// The back icon of a drill window: moved, never resized.
bool onlyMoves(const FormBase* f, const QWidget* w) {
    return f->id() != FormId::Form9 && w->objectName() == QLatin1String("Image1");
}

// Both tests take their rows from here, so a window added once is checked in both displays.
void addWindows() {
    QTest::addColumn<int>("form");
    QTest::newRow("unit selection") << int(FormId::Form9);
    QTest::newRow("hundred squares") << int(FormId::Form8);
    QTest::newRow("hundred problems") << int(FormId::Form10);
}

}  // namespace

class LargeDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void everyControlGrowsInWhatItsListNames_data() { addWindows(); }
    void everyControlGrowsInWhatItsListNames();
    void normalDisplayMovesNothing_data() { addWindows(); }
    void normalDisplayMovesNothing();
    void hundredProblemWindowMeasures();
    void progressBarGrowsWithTheControlsAroundIt();
};

void LargeDisplay::everyControlGrowsInWhatItsListNames() {
    QFETCH(int, form);
    // A control missing from the window is a fault of its list.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("largedisplay")));
    // sizemode belongs to a Program, so the two displays need one each.
    Program normalProgram, largeProgram;
    FormBase* normal = openWindow(normalProgram, FormId(form), 1);
    FormBase* large = openWindow(largeProgram, FormId(form), 2);
    // The normal window of 792 by 560 pixels, times 1.25.
    QCOMPARE(large->size(), QSize(990, 700));
    QCOMPARE(large->unitTwips(), 1.25);

    const QList<QWidget*> controls = controlsOf(large);
    // With equal counts, and each name looked up below, no control can be missing from either
    // window.
    QCOMPARE(controls.size(), controlsOf(normal).size());
    for (QWidget* w : controls) {
        const QString name = w->objectName();
        const QWidget* n = normal->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(n, qPrintable(name));
        const twips::Rect was = ui::placeOf(n);
        const twips::Rect now = ui::placeOf(w);
        // Exact comparison works here: 1.25 has an exact binary form and the same product is
        // formed on both sides.
        QVERIFY2(now.left == was.left * 1.25 && now.top == was.top * 1.25, qPrintable(name));
        // Pixels come from rounding the grown twips, not from multiplying pixels that were already
        // rounded.
        QCOMPARE(w->pos(), twips::toPixels(now).topLeft());
        if (onlyMoves(large, w)) {
            QCOMPARE(w->size(), n->size());
        } else {
            QVERIFY2(now.width == was.width * 1.25 && now.height == was.height * 1.25,
                     qPrintable(name));
            QCOMPARE(w->geometry(), twips::toPixels(now));
        }
        QCOMPARE(ui::fontPointsOf(w), ui::fontPointsOf(n) * 1.25);
        // Where no point size is known there is nothing to derive the pixels from, so only the
        // points are compared.
        if (ui::fontPointsOf(n) > 0)
            QCOMPARE(w->font().pixelSize(), twips::fontPixels(ui::fontPointsOf(w)));
        // A picture shown at its own size keeps it; its frame, which took the picture's size
        // at load, grows from there unless it only moves.
        if (unstretched(w)) {
            const auto* box = static_cast<const ui::ImageBox*>(w);
            const QSize picture = box->pixmap().size();
            QVERIFY2(!picture.isEmpty(), qPrintable(name));
            QCOMPARE(picture, static_cast<const ui::ImageBox*>(n)->pixmap().size());
            const double grown = onlyMoves(large, w) ? 1 : 1.25;
            // At 15 twips to the pixel, a picture 100 pixels wide takes 1500 twips, or 1875 in a
            // frame that grows.
            QCOMPARE(now.width, picture.width() * twips::perPixel * grown);
            QCOMPARE(now.height, picture.height() * twips::perPixel * grown);
        }
    }
}

void LargeDisplay::normalDisplayMovesNothing() {
    QFETCH(int, form);
    Program p;
    FormBase* f = openWindow(p, FormId(form), 1);
    // Built directly and never shown, so it still has the places and fonts of the design.
    const auto design = designOf(p, FormId(form));
    QCOMPARE(f->size(), QSize(792, 560));
    QCOMPARE(f->unitTwips(), 1.0);
    for (QWidget* w : controlsOf(f)) {
        const QWidget* d = design->findChild<QWidget*>(w->objectName());
        const twips::Rect was = ui::placeOf(d);
        const twips::Rect now = ui::placeOf(w);
        QVERIFY2(now.left == was.left && now.top == was.top, qPrintable(w->objectName()));
        // Unstretched boxes take their picture's size.
        if (!unstretched(w))
            QVERIFY2(now.width == was.width && now.height == was.height,
                     qPrintable(w->objectName()));
        QCOMPARE(w->font().pixelSize(), d->font().pixelSize());
    }
    // Null for the unit selection, which skips these checks.
    if (auto* drill = qobject_cast<DrillForm*>(f)) {
        // The two pictures every display size needs.
        QVERIFY(!drill->Command1->icon().isNull());
        // The icon stands in for the caption, so no text may remain beside it.
        QCOMPARE(drill->Command1->text(), QString());
        QVERIFY(!drill->Image1->pixmap().isNull());
    }
}

void LargeDisplay::hundredProblemWindowMeasures() {
    Program p;
    auto* f = static_cast<Form10*>(openWindow(p, FormId::Form10, 2));
    // The last cell, where an error in step or scale would add up most. 8400 / 15 = 560 and 9750 /
    // 15 = 650, while the width of 918.75 / 15 = 61.25 rounds to 61.
    const twips::Rect cell = ui::placeOf(f->Label2[99]);
    QCOMPARE(cell.left, 8400.0);
    QCOMPARE(cell.top, 9750.0);
    QCOMPARE(cell.width, 918.75);
    QCOMPARE(cell.height, 468.75);
    QCOMPARE(f->Label2[99]->geometry(), QRect(560, 650, 61, 31));
    QCOMPARE(ui::fontPointsOf(f->Label1[0]), 60.0);
    // 60 points at 96 pixels to 72 points are 80 pixels.
    QCOMPARE(f->Label1[0]->font().pixelSize(), 80);
    // 27.75 × 1.25 = 34.6875 points: 46.25 pixels, rounded to whole pixels.
    QCOMPARE(ui::fontPointsOf(f->Label4), 34.6875);
    QCOMPARE(f->Label4->font().pixelSize(), 46);
    // Only the position has grown; the back icon keeps its size.
    QCOMPARE(f->Image1->geometry(), QRect(840, 20, 105, 33));
}

// The bar is checked by the colours of single pixels on and just beyond its edges, first at the
// start of the drill and then when it is finished.
void LargeDisplay::progressBarGrowsWithTheControlsAroundIt() {
    Program p;
    Form10* f = openDrill<Form10>(p, FormId::Form10, 17, 30, 2);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // 1000 to 10375 twips across, 4275 to 4475 down: pixels 67 to 692 and 285 to 298.
    const QColor back(192, 208, 200), done(175, 225, 255), track(175, 175, 175);
    const int middle = 292;
    QCOMPARE(pixel(f, 66, middle), back);
    // The left end is already filled at the first problem, while the pixel at 300 is still bare
    // track.
    QCOMPARE(pixel(f, 67, middle), done);
    QCOMPARE(pixel(f, 300, middle), track);
    QCOMPARE(pixel(f, 692, middle), track);
    QCOMPARE(pixel(f, 693, middle), back);
    QCOMPARE(pixel(f, 300, 284), back);
    // The top and bottom rows of the bar are its dark outline, and the rows just outside show the
    // window's background again.
    QVERIFY(pixel(f, 300, 285).red() < 100);
    QVERIFY(pixel(f, 300, 298).red() < 100);
    QCOMPARE(pixel(f, 300, 299), back);
    // Between the problem frame above and the grid below, as in the design.
    QVERIFY(f->Shape1->geometry().bottom() < 285);
    QVERIFY(f->Label2[0]->geometry().top() > 298);
    while (f->curno <= 100) answer(f, rightAnswer(f));
    // When the last problem is done the filling reaches the right end, and the next pixel stays
    // background.
    QCOMPARE(pixel(f, 692, middle), done);
    QCOMPARE(pixel(f, 693, middle), back);
}

QTEST_MAIN(LargeDisplay)
#include "tst_largedisplay.moc"
