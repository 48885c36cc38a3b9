// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/module1.h"
#include "shell/screenfit.h"
#include "shell/sheetnumber.h"
#include "shell/twips.h"
#include "shell/unitselect.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {
// Strict comparisons make rectangles that only share an edge count as apart. A button from 4080
// with width 855 ends at 4935, so one starting at exactly 4935 would not overlap it.
bool overlap(const twips::Rect& a, const twips::Rect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}
}  // namespace

using unitselect::buttons;

// Checks tables and arithmetic only, with no window opened. QTest runs the private slots as tests
// and pairs each one with the slot of the same name plus "_data", so renaming a test means
// renaming its data slot too.
class ShellLogic : public QObject {
    Q_OBJECT
private slots:
    void startValuesAreZeroAndEmpty();
    void unitButtonsRecordTheirUnitAndCount_data();
    void unitButtonsRecordTheirUnitAndCount();
    void everyUnitOneToTwentyHasButtons();
    void visibleButtonsPerWayOfWorking_data();
    void visibleButtonsPerWayOfWorking();
    void printWaysSetTheirWidths();
    void smallCountsStandInFreeRoomRightOfTheirThirty();
    void twipsConvertAtFifteenPerPixel_data();
    void twipsConvertAtFifteenPerPixel();
    void aWindowFitsItsRoomByOneFactor_data();
    void aWindowFitsItsRoomByOneFactor();
    void theTitleBarStaysInTheRoom_data();
    void theTitleBarStaysInTheRoom();
    void largeDisplayNeedsRoomToShow_data();
    void largeDisplayNeedsRoomToShow();
};

void ShellLogic::startValuesAreZeroAndEmpty() {
    const Module1 m;
    QCOMPARE(m.menumode, 0);
    QCOMPARE(m.sizemode, 0);
    QCOMPARE(m.unitno, 0);
    QCOMPARE(m.probcount, 0);
    QCOMPARE(m.limitmin, 0);
    QCOMPARE(m.helpfrom, 0);
    QVERIFY(m.helppage.isEmpty());
    QCOMPARE(m.elapsed, 0.0);
    QCOMPARE(m.esec + m.emin + m.ehour, 0);
    // Generic in both container and element, since the arrays checked below need not share an
    // element type.
    const auto allZero = [](const auto& a) {
        return std::all_of(a.begin(), a.end(), [](auto v) { return v == 0; });
    };
    QVERIFY(allZero(m.colhead) && allZero(m.rowhead));
    QVERIFY(allZero(m.numa) && allZero(m.numb) && allZero(m.cellx) && allZero(m.celly) &&
            allZero(m.opkind));
    QCOMPARE(int(m.numa.size()), 203);  // indexes 1..202 usable
}

// One row per unit as the unit selection is drawn: the buttons' indexes for the counts 100, 50
// and 30 (or the single fixed-count button), their lefts, top and height.
void ShellLogic::unitButtonsRecordTheirUnitAndCount_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("probcount");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    // The four units with one fixed count. The caption is that count, while the count recorded is
    // 100 for each: button 0 reads "64" but must carry unit 4 and 100.
    struct Single {
        int index, unit;
        const char* caption;
        double top;
    };
    // The width of 2775 spans the three columns of the other rows: 4080 + 2775 = 6855, which is
    // also where a "30" at 6000 with width 855 ends.
    for (const Single s : {Single{0, 4, "64", 480}, Single{14, 7, "55", 960},
                           Single{1, 5, "36", 1440}, Single{15, 8, "45", 1920}}) {
        QTest::addRow("button %d", s.index)
            << s.index << s.unit << 100 << QString(s.caption) << 4080.0 << s.top << 2775.0 << 375.0;
    }

    // An index of -1 means the unit has no button for that count, and the left given with it is
    // then unused.
    struct Triple {
        int unit;
        int i100, i50, i30;
        double l100, l50, l30, top, width, height;
    };
    // Indexes do not always run left to right: for units 17 and 18 the "30" has a lower index than
    // the "50" (41 against 42, 44 against 45). Together with the four single buttons the rows name
    // each index from 0 to 50 once.
    const Triple rows[] = {
        {1, 2, 3, 4, 4080, 5040, 6000, 2400, 855, 375},
        {2, 5, 6, 7, 4080, 5040, 6000, 2880, 855, 375},
        {9, 16, 17, 18, 4080, 5040, 6000, 3360, 855, 375},
        {3, 8, 9, 10, 4080, 5040, 6000, 3840, 855, 375},
        {10, 19, 20, 21, 4080, 5040, 6000, 4320, 855, 375},
        {12, 25, 26, 27, 4080, 5040, 6000, 4800, 855, 375},
        {14, 31, 32, 33, 4080, 5040, 6000, 5280, 855, 375},
        {6, 11, 12, 13, 4080, 5040, 6000, 6360, 855, 375},
        {11, 22, 23, 24, 4080, 5040, 6000, 6840, 855, 375},
        {13, 28, 29, 30, 4080, 5040, 6000, 7320, 855, 375},
        {15, 34, 35, 36, 6960, 7920, 8880, 480, 855, 855},
        {16, 37, 38, 39, 6960, 7920, 8880, 1440, 855, 855},
        {17, 40, 42, 41, 6960, 7920, 8880, 2400, 855, 1335},
        {18, 43, 45, 44, 6960, 7920, 8880, 3840, 855, 855},
        {19, 46, 47, 48, 6960, 7920, 8880, 4800, 855, 855},
        {20, 49, 50, -1, 9840, 10800, 0, 2400, 855, 3255},
    };
    // Splits each unit's row into one test row per button, so a failure names the button's index.
    // Unit 20 yields two rows, the others three.
    for (const Triple& r : rows) {
        const int index[] = {r.i100, r.i50, r.i30};
        const double left[] = {r.l100, r.l50, r.l30};
        const int count[] = {100, 50, 30};
        for (int c = 0; c < 3; ++c) {
            if (index[c] < 0) continue;
            QTest::addRow("button %d", index[c])
                << index[c] << r.unit << count[c] << QString::number(count[c]) << left[c] << r.top
                << r.width << r.height;
        }
    }
}

// QTEST looks up the expected column by the type of its first argument, so unit and count are cast
// to int and the caption made a QString to match the declared columns.
void ShellLogic::unitButtonsRecordTheirUnitAndCount() {
    QFETCH(int, index);
    const auto& b = buttons[index];
    QTEST(int(b.unit), "unit");
    QTEST(int(b.probcount), "probcount");
    QTEST(QString::fromUtf8(b.caption), "caption");
    QTEST(b.place.left, "left");
    QTEST(b.place.top, "top");
    QTEST(b.place.width, "width");
    QTEST(b.place.height, "height");
}

// Twenty distinct integers with least 1 and greatest 20 can only be 1 to 20 without a gap, so
// these three comparisons suffice.
void ShellLogic::everyUnitOneToTwentyHasButtons() {
    std::set<int> units;
    for (const auto& b : buttons) units.insert(b.unit);
    QCOMPARE(int(units.size()), 20);
    QCOMPARE(*units.begin(), 1);
    QCOMPARE(*units.rbegin(), 20);
}

void ShellLogic::visibleButtonsPerWayOfWorking_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<std::set<int>>("smallUnits");  // units with a "20" and a "10" in place
    QList<int> all;
    for (int i = 0; i < unitselect::buttonCount; ++i) all << i;
    // In practice the other units' buttons stand in the way. Unit 1's "20" would start at 6960 in
    // the row at 2400, where unit 17's "100" is. Units 6, 11 and 13 lie below unit 19, which ends
    // at 5655, and units 15 and 16 end above unit 20, which starts at 2400.
    const std::set<int> freeRows = {6, 11, 13, 15, 16};
    QTest::newRow("practice") << 1 << all << freeRows;
    // Only units 1 to 13 are shown here, so the columns from 6960 on are empty and all nine of
    // these units that have a "30" get small buttons. Units 4, 5, 7 and 8 have a single fixed
    // count and get none.
    QTest::newRow("square sheet") << 2 << QList<int>{0, 1, 2, 5, 8, 11, 14, 15, 16, 19, 22, 25, 28}
                                  << std::set<int>{1, 2, 3, 6, 9, 10, 11, 12, 13};
    QTest::newRow("problem sheet")
        << 3
        << QList<int>{0, 1, 2, 5, 8, 11, 14, 15, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49}
        << freeRows;
}

// Compares the layout for one way of working with the expected row, then checks the small buttons
// against the buttons that this layout shows, not against the whole table.
void ShellLogic::visibleButtonsPerWayOfWorking() {
    QFETCH(int, menumode);
    QFETCH(QList<int>, visible);
    const auto layout = unitselect::layoutFor(menumode);
    QList<int> shown;
    for (int i = 0; i < unitselect::buttonCount; ++i)
        if (layout.visible[i]) shown << i;
    QCOMPARE(shown, visible);
    // "20" and "10" where the way of working leaves room beside a unit's buttons, each button
    // clear of every other one shown; a printed one has a sheet of its own.
    QFETCH(std::set<int>, smallUnits);
    // Sum of the small counts shown for each unit. As the small buttons are 20 or 10, a sum of 30
    // stands for one of each, and a lone "20" or "10" fails.
    std::map<int, int> counts;
    for (int i = 0; i < unitselect::smallCount; ++i) {
        if (!layout.smallVisible[i]) continue;
        const auto& s = unitselect::smallButtons[i];
        counts[s.unit] += s.probcount;
        for (int j : shown) {
            twips::Rect b = buttons[j].place;
            // The layout may widen a button beyond its place in the table. A printed "100" grows
            // from 855 to 2775 and covers the columns of the hidden "50" and "30", so the overlap
            // must be tested with the layout's width.
            b.width = layout.buttonWidth[j];
            QVERIFY2(!overlap(s.place, b), buttons[j].caption);
        }
        // The second argument tells the problem sheet (3) from the square sheet (2). Practice
        // prints nothing and is left out.
        if (menumode > 1) QVERIFY(sheetnumber::hasSheet(s.unit, menumode == 3, s.probcount));
    }
    std::set<int> small;
    for (const auto& [unit, sum] : counts) {
        QCOMPARE(sum, 30);
        small.insert(unit);
    }
    QCOMPARE(small, smallUnits);
    QCOMPARE(layout.morePanel, menumode == 1);
    // Practice shows several counts per unit, so the one-button rule below holds for the two
    // printing ways only.
    if (menumode == 1) return;
    // Printing offers one 100-problem button per unit.
    std::set<int> units;
    for (int i : shown) {
        QCOMPARE(int(buttons[i].probcount), 100);
        units.insert(buttons[i].unit);
    }
    // Equal sizes mean that no unit appears twice among the shown buttons.
    QCOMPARE(int(units.size()), int(shown.size()));
}

// The widths are checked for hidden buttons too, since the layout fills its arrays for every index
// tested here.
void ShellLogic::printWaysSetTheirWidths() {
    const auto practice = unitselect::layoutFor(1);
    for (int i = 0; i < unitselect::buttonCount; ++i)
        QCOMPARE(practice.buttonWidth[i], buttons[i].place.width);
    QCOMPARE(practice.labelWidth[13], 11655.0);

    const auto square = unitselect::layoutFor(2);
    for (double w : square.buttonWidth) QCOMPARE(w, 2775.0);
    for (double w : square.labelWidth) QCOMPARE(w, 6855.0);

    const auto problem = unitselect::layoutFor(3);
    for (int i = 0; i <= 48; ++i) QCOMPARE(problem.buttonWidth[i], 2775.0);
    // Unit 20 starts at 9840, further right than the others, so the usual 2775 would reach 12615,
    // past the window's width of 11880.
    QCOMPARE(problem.buttonWidth[49], 1815.0);
    for (int i = 0; i < unitselect::labelCount; ++i)
        QCOMPARE(problem.labelWidth[i], unitselect::labels[i].place.width);
    // Unit 20's button ends where the widest strips end.
    QCOMPARE(buttons[49].place.left + problem.buttonWidth[49], 11655.0);
}

// A point is 20 twips and a pixel 15, so pixels are points times 4/3: 15.75 gives 21. The enlarged
// row is the one that needs rounding: 34.6875 points give 46.25, hence 46.
void ShellLogic::twipsConvertAtFifteenPerPixel_data() {
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("pixels");
    QTest::newRow("9 pt") << 9.0 << 12;
    QTest::newRow("15.75 pt") << 15.75 << 21;
    QTest::newRow("27.75 pt") << 27.75 << 37;
    QTest::newRow("48 pt") << 48.0 << 64;
    QTest::newRow("27.75 pt enlarged") << 27.75 * 1.25 << 46;
}

void ShellLogic::twipsConvertAtFifteenPerPixel() {
    QFETCH(double, points);
    QTEST(twips::fontPixels(points), "pixels");
    QCOMPARE(twips::toPixels(11880, 8400), QSize(792, 560));
    // Boxes that touch in twips still touch in pixels, whatever the rounding.
    const QRect a = twips::toPixels(twips::Rect{120, 480, 918.75, 468.75});
    // Starts where the first box ends: 120 + 918.75 = 1038.75 twips, or 69.25 pixels, so the
    // shared edge falls between pixels. QRect::right() is the last pixel inside, hence the + 1 in
    // the comparison.
    const QRect b = twips::toPixels(twips::Rect{1038.75, 480, 918.75, 468.75});
    QCOMPARE(a.right() + 1, b.left());
}

namespace {
// Left, top, right, bottom: the frame adds 2 pixels across and 21 down, so an inner area of 792 x
// 560 takes up 794 x 581.
const QMargins openboxFrame(1, 20, 1, 1);
}

// The factor is the smaller of the two ratios of room less frame to inner size, capped at 1. The
// how-to row is too large both ways: 798 / 813 is about 0.982 and 579 / 593 about 0.976, so the
// height decides.
void ShellLogic::aWindowFitsItsRoomByOneFactor_data() {
    QTest::addColumn<QSizeF>("inner");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<double>("factor");
    QTest::newRow("fits as it is") << QSizeF(792, 560) << QSize(800, 600) << 1.0;
    QTest::newRow("fits to the pixel") << QSizeF(798, 579) << QSize(800, 600) << 1.0;
    QTest::newRow("how-to pictures, too tall") << QSizeF(813, 593) << QSize(800, 600) << 579 / 593.;
    QTest::newRow("large, too wide") << QSizeF(990, 700) << QSize(800, 1000) << 798 / 990.;
    QTest::newRow("scale factor 2 on 1280 x 1024")
        << QSizeF(792, 560) << QSize(640, 512) << 638 / 792.;
    // With no room the ratio would be negative; the factor stops at 0.1 so that a window of some
    // size remains.
    QTest::newRow("no room at all") << QSizeF(792, 560) << QSize(0, 0) << 0.1;
}

void ShellLogic::aWindowFitsItsRoomByOneFactor() {
    QFETCH(QSizeF, inner);
    QFETCH(QSize, room);
    QFETCH(double, factor);
    const double f = screenfit::factor(inner, openboxFrame, room);
    QVERIFY2(qAbs(f - factor) < 1e-4, qPrintable(QString::number(f)));
    // A window at full size need not touch the room's edge, and one held at 0.1 does not fit, so
    // neither can meet the checks below.
    if (factor == 1 || factor == 0.1) return;
    // The window as it will be drawn, rounded to pixels, with its frame: inside, and touching.
    const int width = int(std::lround(inner.width() * f)) + 2;
    // For the how-to row 593 shrinks to 579, and 21 for the frame gives exactly 600, while the
    // width comes to 794 + 2 = 796 of 800: inside both ways and touching one.
    const int height = int(std::lround(inner.height() * f)) + 21;
    QVERIFY(width <= room.width() && height <= room.height());
    QVERIFY(width == room.width() || height == room.height());
}

// The expected point is the frame's corner, not the inner area's. Centred: (1024 - 794) / 2 = 115
// and (768 - 581) / 2 = 93.5, cut to 93. Below the panel, 73 is added to the room's top of 40. A
// frame too large for the room starts at the room's own corner, which keeps the title bar in
// reach.
void ShellLogic::theTitleBarStaysInTheRoom_data() {
    QTest::addColumn<QSize>("inner");
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QPoint>("frame");
    QTest::newRow("centred") << QSize(792, 560) << QRect(0, 0, 1024, 768) << QPoint(115, 93);
    QTest::newRow("below a panel at the top")
        << QSize(792, 560) << QRect(0, 40, 1024, 728) << QPoint(115, 113);
    QTest::newRow("larger than the room")
        << QSize(990, 700) << QRect(30, 40, 800, 560) << QPoint(30, 40);
}

void ShellLogic::theTitleBarStaysInTheRoom() {
    QFETCH(QSize, inner);
    QFETCH(QRect, room);
    QTEST(screenfit::framePlace(inner, openboxFrame, room), "frame");
}

// Large display counts as showing once the window can be drawn at all larger than normal, not only
// at the full 1.25. At 800 x 600 the thin frame leaves 798 for 792, which is enough; the thicker
// one leaves exactly 792, so nothing would change.
void ShellLogic::largeDisplayNeedsRoomToShow_data() {
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("shows");
    QTest::newRow("1024 x 768") << openboxFrame << QSize(1024, 768) << true;
    QTest::newRow("800 x 600, a hair larger") << openboxFrame << QSize(800, 600) << true;
    QTest::newRow("800 x 600 with a thicker frame")
        << QMargins(4, 28, 4, 4) << QSize(800, 600) << false;
    // Rooms are in scaled pixels: 1366 / 1.25 is about 1093, and (768 - 40) / 1.25 about 582. Less
    // 21 for the frame that leaves 561 for 560, just enough; the 68-pixel panel leaves 539.
    QTest::newRow("1366 x 768 at 125 %, 40-pixel panel")
        << openboxFrame << QSize(1093, 582) << true;
    QTest::newRow("1366 x 768 at 125 %, 68-pixel panel")
        << openboxFrame << QSize(1093, 560) << false;
    QTest::newRow("1280 x 1024 at 200 %") << openboxFrame << QSize(640, 512) << false;
}

void ShellLogic::largeDisplayNeedsRoomToShow() {
    QFETCH(QMargins, frame);
    QFETCH(QSize, room);
    QTEST(screenfit::enlargementShows(QSizeF(792, 560), 1.25, frame, room), "shows");
}

namespace {}  // namespace

// Ties the table of small buttons to the main one, so moving a unit's "30" means moving its "20"
// and "10" with it.
void ShellLogic::smallCountsStandInFreeRoomRightOfTheirThirty() {
    for (int i = 0; i < unitselect::smallCount; ++i) {
        const auto& s = unitselect::smallButtons[i];
        QVERIFY(s.probcount == 20 || s.probcount == 10);
        QCOMPARE(QString::fromUtf8(s.caption), QString::number(s.probcount));
        // Beside the unit's "30", one button step further per smaller count, same height.
        const auto thirty = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) {
            return b.unit == s.unit && b.probcount == 30;
        });
        // Must come before the iterator is used below: a small button for a unit without a "30"
        // would leave it at the end.
        QVERIFY(thirty != buttons.end());
        QCOMPARE(s.place.top, thirty->place.top);
        QCOMPARE(s.place.height, thirty->place.height);
        QCOMPARE(s.place.width, thirty->place.width);
        // One step is 960: a button's 855 and a gap of 105. For unit 6, with its "30" at 6000, the
        // "20" stands at 6960 and the "10" at 7920.
        QCOMPARE(s.place.left, thirty->place.left + (s.probcount == 20 ? 960 : 1920));
        QVERIFY(s.place.left + s.place.width <= 11880 && s.place.top + s.place.height <= 8400);
        QVERIFY(!overlap(s.place, unitselect::backButton));
        QVERIFY(!overlap(s.place, unitselect::howToIcon));
        // On screen nothing of the window lies under it (the sheets' layouts: above).
        if (!(s.modes & 1)) continue;
        // Tested against the whole table at its own widths, as practice shows every button.
        for (const auto& b : buttons) QVERIFY2(!overlap(s.place, b.place), s.caption);
        // Looking only at earlier entries tests each pair once and keeps a button from being
        // compared with itself.
        for (int j = 0; j < i; ++j) QVERIFY(!overlap(s.place, unitselect::smallButtons[j].place));
        QVERIFY(unitselect::offers(s.unit, s.probcount));
    }
    // The panel's opener lies in free room; the panel holds its rows, and every unit with a
    // choice of count gets "20" and "10" on screen in one place or the other.
    namespace more = unitselect::morepanel;
    for (const auto& b : buttons) QVERIFY(!overlap(more::opener, b.place));
    for (const auto& l : unitselect::labels) QVERIFY(!overlap(more::opener, l.place));
    // Unlike overlap, this allows shared edges: a rectangle that fills the frame exactly is still
    // inside.
    const auto inside = [](const twips::Rect& r, const twips::Rect& f) {
        return r.left >= f.left && r.top >= f.top && r.left + r.width <= f.left + f.width &&
               r.top + r.height <= f.top + f.height;
    };
    QVERIFY(inside(more::frame, {0, 0, 11880, 8400}));
    QVERIFY(!overlap(more::frame, more::opener));
    for (std::size_t row = 0; row < more::units.size(); ++row)
        for (int count : {20, 10}) QVERIFY(inside(more::button(row, count), more::frame));
    for (const auto& b : buttons) {
        if (b.probcount != 30) continue;
        QVERIFY(unitselect::offers(b.unit, 20));
        QVERIFY(unitselect::offers(b.unit, 10));
    }
    // Unit 14 has a "30" but no free room beside it in practice, so its "10" has to come from the
    // panel.
    QVERIFY(unitselect::offers(14, 30));
    QVERIFY(unitselect::offers(14, 10));
    // The refusals: unit 4 has one fixed count, and unit 20 has only "100" and "50".
    QVERIFY(!unitselect::offers(4, 20));
    QVERIFY(!unitselect::offers(20, 30));
}

// Runs without an application object, so tests added here must not create widgets or use fonts or
// screens.
QTEST_APPLESS_MAIN(ShellLogic)
#include "tst_shell_logic.moc"
