// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/module1.h"
#include "squares/drillclock.h"
#include "squares/drillgrid.h"
#include "squares/progressbar.h"
#include "squares/squareset.h"
#include "support/fakes.h"

#include <QTest>

#include <algorithm>
#include <set>

// Checks the squares drill's rules as plain functions, with no window: drawing a set of headers
// and its order, which problems a unit leaves out, answers and signs, the grid's colours, the
// clock and the progress bar. A slot ending in _data fills a table, and the slot of the same name
// then runs once for each of its rows, fetching the columns by name and type. Chance enters
// through a generator handed to makeset, so a script can fix each draw. Nothing is kept in the
// class between slots, so they can run alone or in any order.
class SquaresLogic : public QObject {
    Q_OBJECT
private slots:
    void setsKeepTheUnitsRanges_data();
    void setsKeepTheUnitsRanges();
    void reseedsBeforeColumnAndOrderDrawsOnly();
    void excludedProblems_data();
    void excludedProblems();
    void answersAndSigns_data();
    void answersAndSigns();
    void cellColoursFollowTheDrill_data();
    void cellColoursFollowTheDrill();
    void leftOutProblemsAreSkippedUpTo101();
    void clockArithmetic_data();
    void clockArithmetic();
    void keptTime_data();
    void keptTime();
    void barLengthAndShading_data();
    void barLengthAndShading();
};

void SquaresLogic::setsKeepTheUnitsRanges_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("colLo");
    QTest::addColumn<int>("colHi");
    QTest::addColumn<int>("rowLo");
    QTest::addColumn<int>("rowHi");
    QTest::addColumn<int>("kept");  // problems the drill asks
    // The last column follows from which pairs a unit leaves out. Of the 100 sums of 0-9 and 0-9,
    // 36 are above 10, so unit 4 asks 64 and unit 5 the other 36. In unit 7 the column must not be
    // below the row: 10 + 9 + ... + 1 = 55 pairs. In unit 8 the last digit of the column must be
    // below the row: 0 + 1 + ... + 9 = 45 pairs.
    const int rows[][6] = {
        {1, 0, 9, 0, 9, 100},     {2, 10, 19, 0, 9, 100},    {3, 20, 90, 0, 9, 100},
        {4, 0, 9, 0, 9, 64},      {5, 0, 9, 0, 9, 36},       {6, 10, 90, 10, 90, 100},
        {7, 0, 9, 0, 9, 55},      {8, 10, 19, 0, 9, 45},     {9, 10, 19, 0, 9, 100},
        {10, 20, 99, 0, 9, 100},  {11, 50, 99, 10, 49, 100}, {12, 1, 10, 1, 10, 100},
        {13, 10, 99, 1, 10, 100}, {14, 1, 10, 1, 10, 100},
    };
    for (const auto& r : rows)
        QTest::addRow("unit %d", r[0]) << r[0] << r[1] << r[2] << r[3] << r[4] << r[5];
}

void SquaresLogic::setsKeepTheUnitsRanges() {
    QFETCH(int, unit);
    QFETCH(int, colLo);
    QFETCH(int, colHi);
    QFETCH(int, rowLo);
    QFETCH(int, rowHi);
    QFETCH(int, kept);
    SeededRandom rng(unit);
    Module1 m;
    m.unitno = static_cast<std::int16_t>(unit);
    std::set<int> colsSeen, rowsSeen;
    for (int run = 0; run < 300; ++run) {
        squares::Order order{};
        squares::makeset(m, rng, order);
        const std::set<int> cols(m.colhead.begin(), m.colhead.end());
        const std::set<int> rows(m.rowhead.begin(), m.rowhead.end());
        // A set drops duplicates, so a size of 10 shows that no header appears twice along one
        // side. The same number may still head both a column and a row, as the two sides are drawn
        // apart.
        QCOMPARE(int(cols.size()), 10);
        QCOMPARE(int(rows.size()), 10);
        QVERIFY(*cols.begin() >= colLo && *cols.rbegin() <= colHi);
        QVERIFY(*rows.begin() >= rowLo && *rows.rbegin() <= rowHi);
        colsSeen.insert(cols.begin(), cols.end());
        rowsSeen.insert(rows.begin(), rows.end());

        // The order is a permutation, and the problem list follows it cell by cell.
        std::set<int> numbers, cells;
        int asked = 0;
        for (int x = 0; x < 10; ++x) {
            for (int y = 0; y < 10; ++y) {
                const int k = order[x][y];
                numbers.insert(k);
                QCOMPARE(int(m.cellx[k]), x);
                QCOMPARE(int(m.celly[k]), y);
                QCOMPARE(m.numa[k], m.colhead[x]);
                QCOMPARE(m.numb[k], m.rowhead[y]);
            }
        }
        // A hundred different integers with smallest 1 and largest 100 must be each of 1 to 100
        // once, so these three checks together prove the permutation.
        QCOMPARE(int(numbers.size()), 100);
        QCOMPARE(*numbers.begin(), 1);
        QCOMPARE(*numbers.rbegin(), 100);
        for (int k = 1; k <= 100; ++k) {
            cells.insert(squares::cellOf(m, k));
            // Excluded problems keep their number and cell in the set; they are only not asked.
            // The count of asked ones must therefore be the same for each set of a unit, whatever
            // headers were drawn, and barmax must give that count as the bar's full length for 100
            // problems. An asked subtraction must also never go below zero.
            asked += !squares::excluded(unit, m.numa[k], m.numb[k]);
            if (!squares::excluded(unit, m.numa[k], m.numb[k]) &&
                squares::rule(unit).op == squares::Op::Sub)
                QVERIFY(m.numa[k] >= m.numb[k]);
        }
        QCOMPARE(int(cells.size()), 100);
        QCOMPARE(asked, kept);
        QCOMPARE(squares::barmax(unit, 100), kept);
    }
    // Over many sets every value of the range turns up, not only round ones.
    QCOMPARE(int(colsSeen.size()), colHi - colLo + 1);
    QCOMPARE(int(rowsSeen.size()), rowHi - rowLo + 1);
}

void SquaresLogic::reseedsBeforeColumnAndOrderDrawsOnly() {
    // Digits d come from r = (d + 0.5) / 10; order numbers k from r = (k - 0.5) / 100.
    const auto digit = [](int d) { return (d + 0.5) / 10; };
    // The script lists draws in the order makeset takes them: a column, then its row, index by
    // index. Values sit in the middle of their interval, 0.35 for digit 3 and 0.115 for order
    // number 12, so rounding cannot push one to its neighbour. The repeated 3s force one redraw of
    // a column and one of a row.
    std::vector<double> script = {digit(3), digit(3),   // column 0, row 0
                                  digit(3), digit(4),   // column 1: 3 again, then 4
                                  digit(3), digit(5)};  // row 1: 3 again, then 5
    // The digits still free after the first two indexes: 3 and 4 are used up among the columns, 3
    // and 5 among the rows. With no repeat among them, the remaining eight indexes cost exactly
    // two draws each.
    const int moreCols[] = {0, 1, 2, 5, 6, 7, 8, 9};
    const int moreRows[] = {0, 1, 2, 4, 6, 7, 8, 9};
    for (int c = 0; c < 8; ++c) {
        script.push_back(digit(moreCols[c]));
        script.push_back(digit(moreRows[c]));
    }
    script.push_back(0.005);  // order 1
    script.push_back(0.005);  // order 1 again: drawn anew
    for (int k = 2; k <= 100; ++k) script.push_back((k - 0.5) / 100);

    ScriptedRandom rng(script);
    Module1 m;
    m.unitno = 1;
    squares::Order order{};
    squares::makeset(m, rng, order);
    QVERIFY(rng.exhausted());

    // In this log a column draw and an order draw are written Rn and a row draw n alone. Index 0
    // gives Rnn; index 1 gives Rn twice for its two column draws, then nn for its two row draws;
    // the eight others give Rnn. The order takes 101 draws, 100 numbers and the one repeat. That
    // makes 123 draws, the length of the script.
    QString expected = QStringLiteral("Rnn") + QStringLiteral("RnRn") + QStringLiteral("nn");
    for (int c = 2; c < 10; ++c) expected += QStringLiteral("Rnn");
    for (int i = 0; i < 101; ++i) expected += QStringLiteral("Rn");
    QCOMPARE(rng.log, expected);

    QCOMPARE(m.colhead[0], 3);
    QCOMPARE(m.colhead[1], 4);
    QCOMPARE(m.rowhead[1], 5);
    QCOMPARE(m.colhead[9], 9);
    // The sweep runs along each row, then down.
    QCOMPARE(order[0][0], 1);
    QCOMPARE(order[1][0], 2);
    QCOMPARE(order[0][1], 11);
    QCOMPARE(order[9][9], 100);
    QCOMPARE(int(m.cellx[12]), 1);
    QCOMPARE(int(m.celly[12]), 1);
}

void SquaresLogic::excludedProblems_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("left");
    // Each unit that leaves problems out gets one pair on either side of its limit: a sum of 10
    // belongs to unit 4 and 11 to unit 5, and 5 - 5 = 0 is still asked in unit 7. Unit 8 asks 13 -
    // 7, where 3 is less than 7, and leaves out 15 - 3, which unit 9 asks.
    QTest::newRow("4: 5 + 5") << 4 << 5 << 5 << false;
    QTest::newRow("4: 6 + 5") << 4 << 6 << 5 << true;
    QTest::newRow("5: 6 + 5") << 5 << 6 << 5 << false;
    QTest::newRow("5: 5 + 5") << 5 << 5 << 5 << true;
    QTest::newRow("7: 5 - 5") << 7 << 5 << 5 << false;
    QTest::newRow("7: 3 - 5") << 7 << 3 << 5 << true;
    QTest::newRow("8: 13 - 7") << 8 << 13 << 7 << false;
    QTest::newRow("8: 15 - 3") << 8 << 15 << 3 << true;
    QTest::newRow("9: 15 - 3") << 9 << 15 << 3 << false;
    QTest::newRow("1: 9 + 9") << 1 << 9 << 9 << false;
}

void SquaresLogic::excludedProblems() {
    QFETCH(int, unit);
    QFETCH(int, a);
    QFETCH(int, b);
    QTEST(squares::excluded(unit, a, b), "left");
}

void SquaresLogic::answersAndSigns_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("sign");
    QTest::newRow("addition") << 6 << 90 << 90 << "180"
                              << "＋";
    QTest::newRow("zero difference") << 7 << 4 << 4 << "0"
                                     << "－";
    QTest::newRow("difference") << 11 << 50 << 49 << "1"
                                << "－";
    QTest::newRow("product") << 13 << 99 << 10 << "990"
                             << "×";
    // For division, a and b are the headers and not the two numbers of the problem: the expected
    // text is b itself, 8, and not 7 divided by 8.
    QTest::newRow("division answers the row header") << 14 << 7 << 8 << "8"
                                                     << "÷";
}

void SquaresLogic::answersAndSigns() {
    QFETCH(int, unit);
    QFETCH(int, a);
    QFETCH(int, b);
    QTEST(squares::expectedText(unit, a, b), "answer");
    QTEST(QString::fromUtf8(squares::sign(unit)), "sign");
}

void SquaresLogic::cellColoursFollowTheDrill_data() {
    QTest::addColumn<int>("probcount");
    QTest::addColumn<int>("curno");
    QTest::addColumn<QList<int>>("wrongOnes");  // problems answered after a wrong answer
    QTest::addColumn<QList<int>>("leftOut");
    QTest::newRow("start of 30") << 30 << 71 << QList<int>{} << QList<int>{};
    QTest::newRow("start of 50") << 50 << 51 << QList<int>{} << QList<int>{};
    QTest::newRow("half of 100, two wrong") << 100 << 51 << QList<int>{3, 50} << QList<int>{};
    QTest::newRow("over") << 30 << 101 << QList<int>{100} << QList<int>{};
    // Problem 12 is both the current one and left out. It must show as not asked, so being left
    // out goes before being current.
    QTest::newRow("left out") << 100 << 12 << QList<int>{} << QList<int>{1, 5, 12, 99};
}

void SquaresLogic::cellColoursFollowTheDrill() {
    QFETCH(int, probcount);
    QFETCH(int, curno);
    QFETCH(QList<int>, wrongOnes);
    QFETCH(QList<int>, leftOut);
    drillgrid::Marks mark;
    // Problems not reached yet are marked 1 as well, so a colouring that looked at the marks
    // alone, without the current number, would show them as answered.
    mark.fill(1);
    for (int k : wrongOnes) mark[k] = 2;
    drillgrid::Mask mask{};
    for (int k : leftOut) mask[k] = true;
    const drillgrid::Colours c = drillgrid::colours(probcount, curno, mark, mask);
    for (int k = 1; k <= 100; ++k) {
        Bgr want = drillgrid::ahead;
        // The order of these branches is the rule. With 30 problems the first asked is 101 - 30 =
        // 71, so 1 to 70 are not asked whatever their mark. When curno is 101 no cell is current,
        // and 71 to 100 all show as answered.
        if (k < 101 - probcount || leftOut.contains(k))
            want = drillgrid::notAsked;
        else if (k < curno)
            want = wrongOnes.contains(k) ? drillgrid::rightAfterWrong : drillgrid::rightFirstTime;
        else if (k == curno)
            want = drillgrid::current;
        QVERIFY2(c[k] == want, qPrintable(QStringLiteral("problem %1").arg(k)));
    }
}

void SquaresLogic::leftOutProblemsAreSkippedUpTo101() {
    drillgrid::Mask mask{};
    for (int k : {1, 2, 3, 98, 99, 100}) mask[k] = true;
    QCOMPARE(drillgrid::skipLeftOut(1, mask), 4);
    QCOMPARE(drillgrid::skipLeftOut(4, mask), 4);
    // Problems 98 to 100 are all left out, so the skip runs off the end and answers 101, the
    // number that also means the drill is over. Asking again at 101 must stay there.
    QCOMPARE(drillgrid::skipLeftOut(98, mask), 101);
    QCOMPARE(drillgrid::skipLeftOut(101, mask), 101);
    QCOMPARE(drillgrid::firstAsked(30), 71);
}

void SquaresLogic::clockArithmetic_data() {
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("emin");
    QTest::addColumn<int>("esec");
    QTest::addColumn<QString>("shortText");  // the same time in every other window
    QTest::newRow("fresh") << QTime(10, 0, 30) << QTime(10, 0, 30) << "0:00:00" << 0 << 0 << "0:00";
    QTest::newRow("across the hour")
        << QTime(10, 59, 50) << QTime(11, 0, 5) << "0:00:15" << 0 << 15 << "0:15";
    QTest::newRow("just before the limit")
        << QTime(10, 0, 30) << QTime(10, 50, 29) << "0:49:59" << 49 << 59 << "49:59";
    QTest::newRow("at the limit") << QTime(10, 0, 30) << QTime(10, 50, 30) << "0:50:00" << 50 << 0
                                  << "50:00";
    // The two texts treat the hour differently. The 4507 seconds from 9:05:00 to 10:20:07 give
    // 1:15:07 with emin 15, the minutes within the hour, while the short text lets the minutes run
    // on to 75:07.
    QTest::newRow("over an hour") << QTime(9, 5, 0) << QTime(10, 20, 7) << "1:15:07" << 15 << 7
                                  << "75:07";
    QTest::newRow("past midnight")
        << QTime(23, 59, 50) << QTime(0, 0, 10) << "0:00:20" << 0 << 20 << "0:20";
    QTest::newRow("limit past midnight")
        << QTime(23, 10, 0) << QTime(0, 0, 0) << "0:50:00" << 50 << 0 << "50:00";
}

void SquaresLogic::clockArithmetic() {
    QFETCH(QTime, start);
    QFETCH(QTime, now);
    const drillclock::Tick t = drillclock::tick(drillclock::startAt(start), now);
    QTEST(t.text, "text");
    QTEST(t.emin, "emin");
    QTEST(t.esec, "esec");
    QVERIFY(t.elapsed >= 0);
    QTEST(drillclock::shortText(drillclock::shownSeconds(t.elapsed)), "shortText");
    QCOMPARE(drillclock::shortText(-5), QStringLiteral("0:00"));
}

// The clock's seconds while the steady clock agrees within a tick's slack, else the steady
// clock's: the time of day set during the drill makes no time.
void SquaresLogic::keptTime_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<qint64>("steadyMs");
    QTest::addColumn<int>("kept");
    QTest::newRow("alike") << 95 << qint64(95'000) << 95;
    QTest::newRow("the clock a tick behind") << 94 << qint64(95'900) << 94;
    QTest::newRow("the clock two ahead") << 97 << qint64(95'000) << 97;
    QTest::newRow("set on 3 s") << 98 << qint64(95'000) << 95;
    // The clock's count is just under a whole day, 86,400 - 50, as a start later than now reads as
    // a pass through midnight. It is far from the steady 95.4 seconds, so the steady count is
    // kept, cut down to 95.
    QTest::newRow("set back past the hour") << 86'350 << qint64(95'400) << 95;
    QTest::newRow("set back 30 s") << 65 << qint64(95'000) << 95;
    QTest::newRow("nothing measured yet") << 0 << qint64(0) << 0;
}

void SquaresLogic::keptTime() {
    QFETCH(int, shown);
    QFETCH(qint64, steadyMs);
    QTEST(drillclock::keptSeconds(shown, steadyMs), "kept");
}

void SquaresLogic::barLengthAndShading_data() {
    QTest::addColumn<int>("rightcount");
    QTest::addColumn<int>("barmax");
    QTest::addColumn<double>("doneRight");
    // The bar runs from 800 to 8300, which is 7500 wide. Half of it, 18 of 36, ends at 800 + 3750
    // = 4550, and one of 30 at 800 + 250 = 1050.
    QTest::newRow("empty") << 0 << 100 << 800.0;
    QTest::newRow("half of unit 5") << 18 << 36 << 4550.0;
    QTest::newRow("one of 30") << 1 << 30 << 1050.0;
    QTest::newRow("full") << 45 << 45 << 8300.0;
}

void SquaresLogic::barLengthAndShading() {
    QFETCH(int, rightcount);
    QFETCH(int, barmax);
    QFETCH(double, doneRight);
    const auto passes = progressbar::passes(rightcount, barmax);
    for (const auto& p : passes) {
        QCOMPARE(p.track.x1, 800.0);
        QCOMPARE(p.track.x2, 8300.0);
        QCOMPARE(p.done.x2, doneRight);
        // Each box is centred on the bar's middle line and lies inside the one before.
        QCOMPARE(p.track.y1 + p.track.y2, 7000.0);
    }
    // Here y1 is the larger edge. The first box runs from 3580 to 3420, 160 high, and as y1 falls
    // the two edges close in on 3500, where the last box has no height left. Its colours go from
    // dark outside to light in the middle.
    for (int i = 1; i < progressbar::passCount; ++i)
        QVERIFY(passes[i].track.y1 < passes[i - 1].track.y1);
    QVERIFY(qAbs(passes[0].track.y1 - 3580) < 0.01);
    QCOMPARE(passes[25].track.y1, 3500.0);
    QCOMPARE(passes[0].track.colour, rgb(50, 50, 50));
    QCOMPARE(passes[0].done.colour, rgb(50, 150, 255));
    QCOMPARE(passes[25].track.colour, rgb(175, 175, 175));
    QCOMPARE(passes[25].done.colour, rgb(175, 225, 255));
}

QTEST_APPLESS_MAIN(SquaresLogic)
#include "tst_squares_logic.moc"
