// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/module1.h"

#include <QString>

#include <array>
#include <cstdint>

class Random;

// The hundred-square units 1 to 14: header ranges, operation, and the units that leave some
// problems out of the drill.
namespace squares {

inline constexpr int firstUnit = 1;
inline constexpr int lastUnit = 14;

enum class Op { Add, Sub, Mul, Div };

struct UnitRule {
    int colLo, colHi;  // column headers drawn from
    int rowLo, rowHi;  // row headers drawn from
    Op op;
    int kept;  // problems the unit asks when it leaves some out, else 0
};

const UnitRule& rule(int unit);

// The sign shown between the operands.
const char* sign(int unit);

// Whether the unit leaves the problem of column header a and row header b out of the drill.
bool excluded(int unit, int a, int b);

// The expected answer; a division's answer is the row header.
int answer(int unit, int a, int b);
QString expectedText(int unit, int a, int b);

// Total the progress bar measures against: the kept count, or the problem count.
int barmax(int unit, int probcount);

// order[x][y]: the number 1..100 under which the cell in column x, row y is asked.
using Order = std::array<std::array<std::int16_t, 10>, 10>;

// Draws the headers and the presentation order, and writes the problem list into the record:
// colhead, rowhead, numa, numb, cellx, celly for k = 1..100.
void makeset(Module1& m, Random& rng, Order& order);

// The set another record holds, taken as makeset would have left it, with its order.
void takeSet(const Module1& from, Module1& m, Order& order);

// Cell number 0..99 of problem k, row by row from the top left.
inline int cellOf(const Module1& m, int k) {
    return m.cellx[k] + 10 * m.celly[k];
}

}  // namespace squares
