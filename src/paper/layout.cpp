// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/layout.h"

#include "sheets/numberedset.h"
#include "sheets/sheetmarks.h"
#include "sheets/sheets.h"
#include "squares/squareset.h"

#include <algorithm>

namespace paper {

namespace {
// The grid as the hundred-square sheet draws it.
constexpr double square = 700, firstColumn = 1450, firstRow = 1100;
// The inside of a square, clear of its border; and how far beyond it a square is cut, so that
// its lines are on the cut whole and writing that crosses them shows.
constexpr double squareInset = 35, beyondInside = 100;
// The list: five columns of twenty lines, 16 pt, half-width digits and full-width signs.
constexpr double listLeft = 200, columnStep = 2000, lineStep = 400, em = 16 * 20;
// From the end of "＝" to the first digit, and what is kept clear of the next column.
constexpr double afterEquals = 100, beforeNextColumn = 120;

double textWidth(const QString& s) {
    double w = 0;
    for (const QChar c : s) w += c.unicode() < 0x80 ? em / 2 : em;
    return w;
}
}  // namespace

Module1 setOf(const sheetnumber::Number& n) {
    Module1 m;
    m.menumode = n.list ? 3 : 2;
    m.probcount = static_cast<std::int16_t>(n.count);
    sheetnumber::makeset(n, m);
    return m;
}

std::vector<AnswerCell> answerCells(const sheetnumber::Number& n) {
    const Module1 m = setOf(n);
    std::vector<AnswerCell> cells;
    if (!n.list) {
        for (int k = 1; k <= 100; ++k) {
            // The unit's own gaps and, on a sheet of 20 or 10, the problems not on it: "×".
            if (squares::excluded(m.unitno, m.numa[k], m.numb[k]) || !sheets::onSheet(m, k))
                continue;
            const double left = firstColumn + square * m.cellx[k];
            const double top = firstRow + square * m.celly[k];
            const QRectF inside(left + squareInset, top + squareInset, square - 2 * squareInset,
                                square - 2 * squareInset);
            cells.push_back(
                {m.celly[k] + 1, m.cellx[k] + 1,
                 QString::number(squares::answer(m.unitno, m.numa[k], m.numb[k])), inside,
                 inside.adjusted(-beyondInside, -beyondInside, beyondInside, beyondInside), k});
        }
        std::sort(cells.begin(), cells.end(), [](const AnswerCell& a, const AnswerCell& b) {
            return std::pair(a.row, a.col) < std::pair(b.row, b.col);
        });
        return cells;
    }
    int line = 1;
    for (int k = 1; k <= 100; ++k) {
        if (!sheets::getsLine(m, k) || !sheets::onSheet(m, k)) continue;
        const int c = (line - 1) / 20;
        const int r = line - 20 * c;
        const QString problem = sheets::lineText(m, k, false);
        const QString answer = sheets::lineText(m, k, true).mid(problem.size());
        const double x = listLeft + columnStep * c + textWidth(problem) + afterEquals;
        const double right = listLeft + columnStep * (c + 1) - beforeNextColumn;
        const double y = lineStep * r;
        const QRectF place(x, y - 40, right - x, lineStep);
        // A long answer runs on towards the next column: read up to its first character.
        cells.push_back(
            {r, c + 1, answer, place, place.adjusted(0, 0, beforeNextColumn - 20, 0), k});
        ++line;
    }
    return cells;
}

QRectF namePlace() {
    constexpr double border = 60;
    return sheetmarks::nameBox.adjusted(-border, -border, border, border);
}

}  // namespace paper
