// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/problemset.h"
#include "sheets/sheets.h"
#include "squares/squareset.h"
#include "support/fakes.h"

#include <QTest>

namespace {

// A record holding a fresh set of the unit, as the drill window makes it for a print run.
Module1 setOf(int unit, std::uint64_t seed = 7) {
    // The set depends on the unit and the seed alone: nothing is carried over from another record,
    // so a test can call this once per unit and compare several drawings of the same set.
    Module1 m;
    // The unit goes into the record before either makeset runs, because neither takes it as an
    // argument.
    m.unitno = static_cast<std::int16_t>(unit);
    SeededRandom rng(seed);
    if (unit >= problems::firstUnit) {
        problems::makeset(m, rng);
    } else {
        // The squares' makeset asks for an order to fill in. Nothing here reads it afterwards, so
        // it ends with this call.
        squares::Order order{};
        squares::makeset(m, rng, order);
    }
    return m;
}

// Copies the texts of one colour in the order they were drawn. Colour is what the tests use to
// tell headers, values and marks apart, and they then pair the result by index with the problems
// of the set, so the drawing order has to be kept.
std::vector<sheets::Text> texts(const sheets::Drawing& d, Bgr colour) {
    std::vector<sheets::Text> out;
    for (const auto& item : d.items())
        if (const auto* t = std::get_if<sheets::Text>(&item); t && t->colour == colour)
            out.push_back(*t);
    return out;
}

int lines(const sheets::Drawing& d) {
    int n = 0;
    for (const auto& item : d.items()) n += std::holds_alternative<sheets::Line>(item);
    return n;
}

// Both views share the first two calls, and the answers are appended to them by suuji2. That makes
// the problem view a prefix of the answer view, which answerViewDrawsOverExactlyTheProblemView
// checks item by item.
sheets::Drawing squareSheet(const Module1& m, bool answers) {
    sheets::Drawing d;
    sheets::hyou(d);
    sheets::suuji(d, m);
    if (answers) sheets::suuji2(d, m);
    return d;
}

bool sameItems(const sheets::Item& a, const sheets::Item& b) {
    // Comparing the alternatives first lets the code below read b as the same type as a; std::get
    // would throw if b held the other one.
    if (a.index() != b.index()) return false;
    if (const auto* la = std::get_if<sheets::Line>(&a)) {
        const auto& lb = std::get<sheets::Line>(b);
        return la->x1 == lb.x1 && la->y1 == lb.y1 && la->x2 == lb.x2 && la->y2 == lb.y2 &&
               la->colour == lb.colour;
    }
    // Whatever is not a line is taken to be a text. A further kind of item would need its own
    // branch above, or this std::get throws.
    const auto& ta = std::get<sheets::Text>(a);
    const auto& tb = std::get<sheets::Text>(b);
    return ta.x == tb.x && ta.y == tb.y && ta.points == tb.points && ta.colour == tb.colour &&
           ta.text == tb.text;
}

}  // namespace

class TestSheets : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slot ending in _data first and then calls the slot of the same name without
    // the ending once for each row, so the two names must stay in step.
    void squareSheetCounts_data();
    void squareSheetCounts();
    void squareSheetPlacesEveryNumberInItsSquare_data();
    void squareSheetPlacesEveryNumberInItsSquare();
    void gridLinesRunAlongTheSquares();
    void answerViewDrawsOverExactlyTheProblemView();
    void problemSheetLines_data();
    void problemSheetLines();
    void lineTexts_data();
    void lineTexts();
    void operationNames();
    void smallSheetsHoldTheirProblemsOnly_data();
    void smallSheetsHoldTheirProblemsOnly();
};

void TestSheets::squareSheetCounts_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("marks");
    for (int unit = 1; unit <= 13; ++unit) {
        // The number of cells that get no answer. Unit 4 loses 36 and keeps 64, unit 5 the
        // reverse; unit 7 loses 45 and keeps 55, unit 8 the reverse. The line counts in
        // problemSheetLines_data are the same figures taken from 100, so a change to one table
        // needs the other changed too.
        const int marks = unit == 4 ? 36 : unit == 5 ? 64 : unit == 7 ? 45 : unit == 8 ? 55 : 0;
        QTest::addRow("unit %d", unit) << unit << marks;
    }
}

void TestSheets::squareSheetCounts() {
    QFETCH(int, unit);
    QFETCH(int, marks);
    const Module1 m = setOf(unit);
    const sheets::Drawing problems = squareSheet(m, false);
    // Twelve vertical and twelve horizontal lines close off eleven squares each way: one for the
    // headers and ten for the problems.
    QCOMPARE(lines(problems), 24);
    QCOMPARE(int(texts(problems, sheets::headerBlue).size()), 20);
    QCOMPARE(int(texts(problems, sheets::black).size()), marks);
    // No answer may show on the sheet handed out for solving.
    QCOMPARE(int(texts(problems, sheets::valueRed).size()), 0);

    const sheets::Drawing answers = squareSheet(m, true);
    // Marks and values share the hundred cells between them: in unit 4, 36 marks leave 64 values.
    QCOMPARE(int(texts(answers, sheets::valueRed).size()), 100 - marks);
    // The answer view marks the same cells once more.
    QCOMPARE(int(texts(answers, sheets::black).size()), 2 * marks);
}

void TestSheets::squareSheetPlacesEveryNumberInItsSquare_data() {
    QTest::addColumn<int>("unit");
    // Unit 1 reaches the check for zeros below, units 4 and 7 have cells without an answer, and
    // unit 13 has products of three digits, which are set smaller.
    for (int unit : {1, 4, 6, 7, 12, 13}) QTest::addRow("unit %d", unit) << unit;
}

void TestSheets::squareSheetPlacesEveryNumberInItsSquare() {
    QFETCH(int, unit);
    const Module1 m = setOf(unit);
    const sheets::Drawing d = squareSheet(m, true);
    // The left edge of a number moves one half-width digit (100 twips at 20 pt) left for each
    // digit after the first, so that the number with its leading blank stays centred.
    const auto left = [](double squareLeft, int v) {
        // For the square at 1450, a 7 starts at 1500, a 42 at 1400 and a 990 at 1300.
        return squareLeft + 50 - 100 * (v >= 100 ? 2 : v >= 10 ? 1 : 0);
    };
    const auto headers = texts(d, sheets::headerBlue);
    for (int h = 0; h < 10; ++h) {
        // Headers are drawn in pairs, column h and then row h, so the columns stand at the even
        // indices and the rows at the odd ones.
        const auto& col = headers[2 * h];
        QCOMPARE(col.text, QStringLiteral(" ") + QString::number(m.colhead[h]));
        QCOMPARE(col.x, left(1450 + 700 * h, m.colhead[h]));
        QCOMPARE(col.y, 500.0);
        QCOMPARE(col.points, 20.0);
        const auto& row = headers[2 * h + 1];
        QCOMPARE(row.text, QStringLiteral(" ") + QString::number(m.rowhead[h]));
        QCOMPARE(row.x, left(750, m.rowhead[h]));
        QCOMPARE(row.y, 1200.0 + 700 * h);
    }
    const auto values = texts(d, sheets::valueRed);
    // k runs over the problems and i over the values drawn. An excluded problem has no value, so i
    // moves on only after the skip; otherwise each later value would be compared with the wrong
    // problem.
    int i = 0;
    for (int k = 1; k <= 100; ++k) {
        if (squares::excluded(unit, m.numa[k], m.numb[k])) continue;
        const int v = squares::answer(unit, m.numa[k], m.numb[k]);
        const auto& t = values[i++];
        QCOMPARE(t.text, QStringLiteral(" ") + QString::number(v));
        // cellx and celly count from 0, and the problem squares begin one square right of and
        // below the headers: 750 + 700 = 1450 across, 500 + 700 = 1200 down.
        QCOMPARE(t.x, left(1450 + 700 * m.cellx[k], v));
        QCOMPARE(t.y, 1200.0 + 700 * m.celly[k]);
        // From 100 up a value drops to 18 points, while its left edge still moves by the 100 twips
        // a digit that fit 20 points.
        QCOMPARE(t.points, v >= 100 ? 18.0 : 20.0);
    }
    if (unit == 1) {
        // Zero is a number like any other: a header and, for 0 + 0, a value.
        QVERIFY(std::any_of(headers.begin(), headers.end(),
                            [](const auto& t) { return t.text == QLatin1String(" 0"); }));
        QVERIFY(std::any_of(values.begin(), values.end(),
                            [](const auto& t) { return t.text == QLatin1String(" 0"); }));
    }
    for (const auto& mark : texts(d, sheets::black)) QCOMPARE(mark.text, QStringLiteral("×"));
}

void TestSheets::gridLinesRunAlongTheSquares() {
    sheets::Drawing d;
    sheets::hyou(d);
    std::vector<double> xs, ys;
    for (const auto& item : d.items()) {
        const auto& l = std::get<sheets::Line>(item);
        QCOMPARE(l.colour, sheets::black);
        // Equal x at both ends means a vertical line; the rest are taken as horizontal and must
        // span the full width.
        if (l.x1 == l.x2) {
            xs.push_back(l.x1);
            QCOMPARE(l.y1, 400.0);
            QCOMPARE(l.y2, 8100.0);
        } else {
            ys.push_back(l.y1);
            QCOMPARE(l.x1, 750.0);
            QCOMPARE(l.x2, 8450.0);
        }
    }
    QCOMPARE(int(xs.size()), 12);
    QCOMPARE(int(ys.size()), 12);
    // The lines are expected from left to right and from top to bottom. The last ones, j = 11,
    // fall on 750 + 7700 = 8450 and 400 + 7700 = 8100, just where the lines of the other direction
    // end.
    for (int j = 0; j < 12; ++j) {
        QCOMPARE(xs[j], 750.0 + 700 * j);
        QCOMPARE(ys[j], 400.0 + 700 * j);
    }
}

void TestSheets::answerViewDrawsOverExactlyTheProblemView() {
    // Unit 5 has 64 marked cells and unit 13 none, so the comparison covers a drawing with marks
    // and one without.
    for (int unit : {5, 13}) {
        const Module1 m = setOf(unit);
        const auto problems = squareSheet(m, false).items();
        const auto answers = squareSheet(m, true).items();
        // Shows that the answers added something, and keeps the index below within both lists.
        QVERIFY(answers.size() > problems.size());
        for (std::size_t i = 0; i < problems.size(); ++i)
            QVERIFY(sameItems(problems[i], answers[i]));
    }
}

void TestSheets::problemSheetLines_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("count");
    for (int unit : {1, 2, 3, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        QTest::addRow("unit %d", unit) << unit << 100;
    // These four units leave problems out. The list closes up over them, where the grid marks
    // their cells instead.
    QTest::newRow("unit 4") << 4 << 64;
    QTest::newRow("unit 5") << 5 << 36;
    QTest::newRow("unit 7") << 7 << 55;
    QTest::newRow("unit 8") << 8 << 45;
}

void TestSheets::problemSheetLines() {
    QFETCH(int, unit);
    QFETCH(int, count);
    const Module1 m = setOf(unit);
    for (int viewmode : {1, 2}) {
        sheets::Drawing d;
        sheets::suuji3(d, m, viewmode);
        const auto lines = texts(d, sheets::black);
        // This has to come before the loop: with more lines than problems, the search for the next
        // k would run past the end of the set.
        QCOMPARE(int(lines.size()), count);
        // Packed: line n in column (n - 1) / 20, twenty to a column, in the order of the set.
        int n = 0, k = 0;
        for (const auto& line : lines) {
            ++n;
            // Moves k to the next problem that gets a line. Since k starts at 0, problem 1 is the
            // first one tried; n counts printed lines and falls behind k wherever a problem is
            // left out.
            do ++k;
            while (!sheets::getsLine(m, k));
            const int c = (n - 1) / 20;
            QCOMPARE(line.x, 200.0 + 2000 * c);
            QCOMPARE(line.y, 400.0 * (n - 20 * c));
            QCOMPARE(line.points, 16.0);
            QCOMPARE(line.text, sheets::lineText(m, k, viewmode == 2));
        }
        if (count == 100) {
            QCOMPARE(lines.back().x, 8200.0);
            QCOMPARE(lines.back().y, 8000.0);
        }
        // The size and colour are state of the drawing itself, so whatever is drawn next starts
        // from what suuji3 leaves behind.
        QCOMPARE(d.fontSize(), 16.0);
        QCOMPARE(d.colour(), sheets::black);
    }
}

void TestSheets::lineTexts_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("answer");
    // A division is stored as its divisor and its answer, and the dividend is their product: 3 and
    // 9 give 27÷3＝9. In this row and the next two op is 0, and the unit alone settles the sign.
    QTest::newRow("square division") << 14 << 3 << 9 << 0 << "27÷3＝"
                                     << "27÷3＝9";
    QTest::newRow("three-digit product") << 13 << 99 << 10 << 0 << "99×10＝"
                                         << "99×10＝990";
    QTest::newRow("zero difference") << 7 << 6 << 6 << 0 << "6－6＝"
                                     << "6－6＝0";
    // In the mixed units opkind picks the operation: 4 divides, so 7 and 8 become 56÷7＝8, and 1
    // adds.
    QTest::newRow("mixed division") << 19 << 7 << 8 << 4 << "56÷7＝"
                                    << "56÷7＝8";
    QTest::newRow("mixed addition") << 20 << 90 << 9 << 1 << "90＋9＝"
                                    << "90＋9＝99";
}

void TestSheets::lineTexts() {
    QFETCH(int, unit);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, op);
    Module1 m;
    m.unitno = static_cast<std::int16_t>(unit);
    m.numa[1] = static_cast<std::int16_t>(a);
    m.numb[1] = static_cast<std::int16_t>(b);
    m.opkind[1] = static_cast<std::int16_t>(op);
    // QTEST compares with the column of that name in the current row.
    QTEST(sheets::lineText(m, 1, false), "problem");
    QTEST(sheets::lineText(m, 1, true), "answer");
}

void TestSheets::operationNames() {
    const QString names[] = {"たし算", "ひき算", "かけ算"};
    for (int unit = 1; unit <= 20; ++unit) {
        const QString want = unit <= 6    ? names[0]
                             : unit <= 11 ? names[1]
                             : unit <= 13 ? names[2]
                                          : QString();
        // From unit 14 on no name is expected. A null and an empty string compare equal here, so
        // either will pass.
        QCOMPARE(sheets::operationName(unit), want);
    }
}

void TestSheets::smallSheetsHoldTheirProblemsOnly_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("probcount");
    QTest::addColumn<int>("onSheet");
    QTest::newRow("grid of 10") << 1 << 10 << 10;
    QTest::newRow("grid of 20") << 12 << 20 << 20;
    QTest::newRow("list of 10") << 16 << 10 << 10;
    QTest::newRow("list of 20, grid unit") << 6 << 20 << 20;
    // A plan of 30 prints the hundred, as every sheet did before there were smaller ones.
    QTest::newRow("grid, plan of 30") << 2 << 30 << 100;
    QTest::newRow("list, plan of 50") << 17 << 50 << 100;
}

// The cells of the problems left out are marked "×" in both views, only the sheet's own get an
// answer; a list holds only its own lines, from the first, in the set's order.
void TestSheets::smallSheetsHoldTheirProblemsOnly() {
    QFETCH(int, unit);
    QFETCH(int, probcount);
    QFETCH(int, onSheet);
    Module1 m = setOf(unit);
    // Set after the hundred problems are made: the count only chooses how many of them the sheet
    // shows.
    m.probcount = static_cast<std::int16_t>(probcount);
    // A small sheet takes the end of the set: 10 problems are numbers 91 to 100, 20 are 81 to 100,
    // and a full sheet starts at 1.
    const int first = 101 - onSheet;
    if (unit <= 13) {
        const auto at = [&](int k) {
            // 1500 is the square's left edge of 1450 plus the 50 that a single digit gets, so a
            // mark stands where a one-digit value would.
            return std::pair{1500.0 + 700 * m.cellx[k], 1200.0 + 700 * m.celly[k]};
        };
        const auto marks = texts(squareSheet(m, false), sheets::black);
        QCOMPARE(int(marks.size()), 100 - onSheet);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            QCOMPARE(marks[i].text, QStringLiteral("×"));
            // Mark i belongs to problem i + 1 because the left-out problems are the first of the
            // set. This holds for the grid units in the table, which have no excluded cells; a
            // unit such as 4 would add marks of its own.
            QCOMPARE(std::pair(marks[i].x, marks[i].y), at(static_cast<int>(i) + 1));
        }
        const auto values = texts(squareSheet(m, true), sheets::valueRed);
        QCOMPARE(int(values.size()), onSheet);
        for (int k = first; k <= 100; ++k) {
            const auto& v = values[static_cast<std::size_t>(k - first)];
            // Only the height is compared, since x also shifts with the number of digits.
            QCOMPARE(v.y, at(k).second);
            QCOMPARE(v.text.trimmed().toInt(), squares::answer(unit, m.numa[k], m.numb[k]));
        }
    }
    for (int viewmode : {1, 2}) {
        sheets::Drawing d;
        sheets::suuji3(d, m, viewmode);
        const auto lines = texts(d, sheets::black);
        QCOMPARE(int(lines.size()), onSheet);
        // The list starts at the top of the page, although its first line may be problem 91.
        QCOMPARE(lines.front().y, 400.0);
        for (int k = first; k <= 100; ++k)
            QCOMPARE(lines[static_cast<std::size_t>(k - first)].text,
                     sheets::lineText(m, k, viewmode == 2));
    }
}

// No application object is created. The tests read the items of a drawing and open no window,
// which a test with widgets could not do here.
QTEST_APPLESS_MAIN(TestSheets)
#include "tst_sheets.moc"
