// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheets.h"

#include "problems/problemset.h"
#include "squares/squareset.h"

namespace sheets {

namespace {
constexpr double square = 700;
constexpr double gridLeft = 750, gridTop = 400;
constexpr double gridRight = 8450, gridBottom = 8100;
constexpr double firstColumn = 1450, firstRow = 1100;
constexpr double headerTextTop = 500, headerTextLeft = 800;
constexpr double textInset = 50;    // a one-digit number's left from its square's left
constexpr double digitWidth = 100;  // half-width digit at 20 pt
constexpr double largePoints = 20, threeDigitPoints = 18;
constexpr double linePoints = 16;

// Every number of the square sheet has a blank before it, in the place of a sign.
QString signed_(int v) {
    return QLatin1Char(' ') + QString::number(v);
}

// The left of a number's text in a square whose left is squareLeft.
double numberLeft(double squareLeft, int v) {
    // Moves the text left by one digit width for each digit after the first, so that the units
    // line up: in a square at 1450, 7 starts at 1500, 12 at 1400 and 100 at 1300.
    const int extraDigits = v >= 100 ? 2 : v >= 10 ? 1 : 0;
    return squareLeft + textInset - digitWidth * extraDigits;
}

// From firstUnit on each problem carries its own operation in opkind; for the units below it, the
// unit's rule gives one operation for all problems.
int operationOf(const Module1& m, int k) {
    if (m.unitno >= problems::firstUnit) return m.opkind[k];
    switch (squares::rule(m.unitno).op) {
        case squares::Op::Add:
            return problems::Add;
        case squares::Op::Sub:
            return problems::Sub;
        case squares::Op::Mul:
            return problems::Mul;
        case squares::Op::Div:
            break;
    }
    return problems::Div;
}
}  // namespace

int printed(const Module1& m) {
    return m.probcount == 10 || m.probcount == 20 ? m.probcount : 100;
}

// Problems count from 1, so a sheet of 20 holds 81 to 100 and a sheet of 10 holds 91 to 100.
bool onSheet(const Module1& m, int k) {
    return k > 100 - printed(m);
}

// Twelve lines each way bound eleven squares: one for the headers and ten for the problems. The
// offsets make the first and last lines meet the grid's edges: 700 * 1 - 300 = 400 and 700 * 12 -
// 300 = 8100 down, 750 and 8450 across.
void hyou(Drawing& d) {
    d.setColour(black);
    for (int j = 1; j <= 12; ++j) {
        d.line(gridLeft, square * j - 300, gridRight, square * j - 300);
        d.line(square * j + 50, gridTop, square * j + 50, gridBottom);
    }
}

void suuji(Drawing& d, const Module1& m) {
    d.setFontSize(largePoints);
    d.setColour(headerBlue);
    for (int h = 0; h < 10; ++h) {
        const int col = m.colhead[h];
        // A header of 100 or more is not drawn, so its square stays empty; the row headers follow
        // the same rule.
        if (col < 100)
            d.text(numberLeft(firstColumn + square * h, col), headerTextTop, signed_(col));
        const int row = m.rowhead[h];
        if (row < 100) d.text(numberLeft(gridLeft, row), firstRow + 100 + square * h, signed_(row));
    }
    d.setColour(black);
    // Problems run from 1 to 100, while the headers above run from 0; cellx and celly count
    // squares from the first problem column and row.
    for (int k = 1; k <= 100; ++k) {
        if (squares::excluded(m.unitno, m.numa[k], m.numb[k]) || !onSheet(m, k))
            d.text(firstColumn + textInset + square * m.cellx[k],
                   firstRow + 100 + square * m.celly[k], QStringLiteral("×"));
    }
}

// Draws "×" in the same cells as suuji, so the two must keep the same test, or a cell could hold
// both a mark and a value.
void suuji2(Drawing& d, const Module1& m) {
    d.setFontSize(largePoints);
    for (int k = 1; k <= 100; ++k) {
        const double left = firstColumn + square * m.cellx[k];
        const double top = firstRow + 100 + square * m.celly[k];
        if (squares::excluded(m.unitno, m.numa[k], m.numb[k]) || !onSheet(m, k)) {
            d.setColour(black);
            d.text(left + textInset, top, QStringLiteral("×"));
            continue;
        }
        const int v = squares::answer(m.unitno, m.numa[k], m.numb[k]);
        d.setColour(valueRed);
        // Three digits get a smaller font to fit the square. The size is set for each value, since
        // the one before may have changed it.
        d.setFontSize(v >= 100 ? threeDigitPoints : largePoints);
        d.text(numberLeft(left, v), top, signed_(v));
    }
}

// Unit 15 takes sums up to 10 and unit 16 those above, so 4+6 gets a line only in 15 and 4+7 only
// in 16. In these two units a problem that is neither Add nor Sub gets no line.
bool getsLine(const Module1& m, int k) {
    const int a = m.numa[k], b = m.numb[k], op = m.opkind[k];
    switch (m.unitno) {
        case 4:
        case 5:
        case 7:
        case 8:
            return !squares::excluded(m.unitno, a, b);
        case 15:
            return (op == problems::Add && a + b <= 10) || (op == problems::Sub && a >= b);
        case 16:
            return (op == problems::Add && a + b > 10) || (op == problems::Sub && a - b < 10);
        default:
            return true;
    }
}

// Shown numbers, sign and answer all come from the same a, b and op, which keeps the printed line
// and its answer in step.
QString lineText(const Module1& m, int k, bool withAnswer) {
    const int a = m.numa[k], b = m.numb[k], op = operationOf(m, k);
    QString s = QString::number(problems::firstShown(a, b, op)) +
                QString::fromUtf8(problems::wideSign(op)) +
                QString::number(problems::secondShown(a, b, op)) + QStringLiteral("＝");
    if (withAnswer) s += QString::number(problems::answer(a, b, op));
    return s;
}

void suuji3(Drawing& d, const Module1& m, int viewmode) {
    d.setFontSize(linePoints);
    d.setColour(black);
    int n = 1;
    for (int k = 1; k <= 100; ++k) {
        const int c = (n - 1) / 20;
        const double x = 200 + 2000 * c;
        const double y = 400 * (n - 20 * c);
        if (getsLine(m, k) && onSheet(m, k)) {
            d.text(x, y, lineText(m, k, viewmode == 2));
            ++n;
        }
    }
}

QString operationName(int unitno) {
    if (unitno >= 1 && unitno <= 6) return QStringLiteral("たし算");
    if (unitno >= 7 && unitno <= 11) return QStringLiteral("ひき算");
    if (unitno >= 12 && unitno <= 13) return QStringLiteral("かけ算");
    return {};
}

}  // namespace sheets
