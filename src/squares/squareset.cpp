// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/squareset.h"

#include "shell/random.h"

#include <algorithm>

namespace squares {

namespace {
// Keeps the fixed rules of the fourteen units and builds a drill's set from them. makeset draws
// ten distinct column and row headers within the unit's ranges, numbers the hundred cells in
// random order, then turns that numbering round into lists indexed by problem number. takeSet
// copies such lists from another record and rebuilds the order from them. All hundred problems are
// made even in units that leave some out; excluded only tells which ones those are.
constexpr std::array<UnitRule, lastUnit + 1> rules = {{
    {},                            // no unit 0
    {0, 9, 0, 9, Op::Add, 0},      // 1
    {10, 19, 0, 9, Op::Add, 0},    // 2
    {20, 90, 0, 9, Op::Add, 0},    // 3
    {0, 9, 0, 9, Op::Add, 64},     // 4: sums up to 10
    {0, 9, 0, 9, Op::Add, 36},     // 5: sums from 11
    {10, 90, 10, 90, Op::Add, 0},  // 6
    {0, 9, 0, 9, Op::Sub, 55},     // 7: no negative difference
    {10, 19, 0, 9, Op::Sub, 45},   // 8: differences up to 9
    {10, 19, 0, 9, Op::Sub, 0},    // 9
    {20, 99, 0, 9, Op::Sub, 0},    // 10
    {50, 99, 10, 49, Op::Sub, 0},  // 11
    {1, 10, 1, 10, Op::Mul, 0},    // 12
    {10, 99, 1, 10, Op::Mul, 0},   // 13
    {1, 10, 1, 10, Op::Div, 0},    // 14
}};

// Draws until the value differs from every header already drawn.
std::int16_t distinctDraw(Random& rng, bool reseed, int lo, int hi, const std::int16_t* earlier,
                          int count) {
    // With count 0 the search runs over nothing, so the first draw is always taken. The loop ends
    // only if the range holds more values than count, so every header range needs at least ten.
    for (;;) {
        if (reseed) rng.reseed();
        const auto v = static_cast<std::int16_t>(rng.draw(lo, hi));
        if (std::find(earlier, earlier + count, v) == earlier + count) return v;
    }
}
}  // namespace

const UnitRule& rule(int unit) {
    // Out-of-range units take the nearest rule: 0 gets unit 1's and 20 gets unit 14's. The empty
    // entry at index 0 is never returned.
    return rules[std::clamp(unit, firstUnit, lastUnit)];
}

const char* sign(int unit) {
    switch (rule(unit).op) {
        case Op::Add:
            return "＋";
        case Op::Sub:
            return "－";
        case Op::Mul:
            return "×";
        case Op::Div:
            break;
    }
    return "÷";
}

bool excluded(int unit, int a, int b) {
    // The limits must agree with the kept counts in the table. In unit 4 both headers run through
    // all of 0 to 9, and 1 + 2 + ... + 8 = 36 pairs exceed 10, which leaves 64.
    switch (unit) {
        case 4:
            return a + b > 10;
        case 5:
            return a + b < 11;
        case 7:
            return a < b;
        case 8:
            return a - b > 9;
        default:
            return false;
    }
}

int answer(int unit, int a, int b) {
    switch (rule(unit).op) {
        case Op::Add:
            return a + b;
        case Op::Sub:
            return a - b;
        case Op::Mul:
            return a * b;
        case Op::Div:
            break;
    }
    return b;
}

QString expectedText(int unit, int a, int b) {
    return QString::number(answer(unit, a, b));
}

int barmax(int unit, int probcount) {
    const int kept = rule(unit).kept;
    return kept ? kept : probcount;
}

void makeset(Module1& m, Random& rng, Order& order) {
    const UnitRule& r = rule(m.unitno);
    // Column and row headers alternate; only the column draws are reseeded.
    for (int c = 0; c < 10; ++c) {
        m.colhead[c] = distinctDraw(rng, true, r.colLo, r.colHi, m.colhead.data(), c);
        m.rowhead[c] = distinctDraw(rng, false, r.rowLo, r.rowHi, m.rowhead.data(), c);
    }
    // The order sweep compares each new cell with every cell filled before it.
    std::array<std::int16_t, 100> drawn{};
    // A hundred distinct draws from 1 to 100 use every number once. The last cell accepts only the
    // one number left, so it may take many draws.
    int filled = 0;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const std::int16_t v = distinctDraw(rng, true, 1, 100, drawn.data(), filled);
            drawn[filled++] = v;
            order[x][y] = v;
        }
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // If the cell in column 3, row 2 has number 57, entry 57 gets colhead[3], rowhead[2]
            // and the cell (3, 2), which cellOf gives as 23. Index 0 of the lists is not written.
            const int k = order[x][y];
            m.numa[k] = m.colhead[x];
            m.numb[k] = m.rowhead[y];
            m.cellx[k] = static_cast<std::int16_t>(x);
            m.celly[k] = static_cast<std::int16_t>(y);
        }
    }
}

void takeSet(const Module1& from, Module1& m, Order& order) {
    m.colhead = from.colhead;
    m.rowhead = from.rowhead;
    m.numa = from.numa;
    m.numb = from.numb;
    m.cellx = from.cellx;
    m.celly = from.celly;
    // Needs cellx and celly to name a different cell for each k, or some entries of order keep
    // their old numbers.
    for (int k = 1; k <= 100; ++k) order[m.cellx[k]][m.celly[k]] = static_cast<std::int16_t>(k);
}

}  // namespace squares
