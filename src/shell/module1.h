// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The record of choices and figures that every window shares for the whole run. It has no
// behaviour: windows read and write the fields directly. One instance is owned by the
// application and handed to each window by reference; nothing of it is ever stored on disk.
struct Module1 {
    // Problem arrays are declared 1..202 as in the original record; only 1..100 are used.
    using ProblemArray = std::array<std::int16_t, 203>;

    double elapsed = 0;          // elapsed drill time as a day fraction, shown on the clock
    std::int16_t esec = 0;       // seconds part of the elapsed drill time
    std::int16_t emin = 0;       // minutes part of the elapsed drill time, compared with limitmin
    std::int16_t ehour = 0;      // hours part of the elapsed drill time
    std::int16_t limitmin = 0;   // minutes after which a drill window gives up (50)
    std::int16_t sizemode = 0;   // display size: 1 normal, 2 large
    QString helppage;            // how-to-use page to show, in decimal digits: "3", "4", "5"
    std::int16_t helpfrom = 0;   // window to show again after the picture window: 8, 9, 12
    std::int16_t unitno = 0;     // the selected unit, 1..20
    std::int16_t probcount = 0;  // problems a drill asks: 100, 50, 30, 20 or 10
    std::int16_t menumode = 0;   // way of working: 1 on screen, 2 square sheet, 3 problem sheet
    QString sheetno;  // number printed on the sheet of the set just made; empty for other sets

    std::array<std::int16_t, 10> colhead{};  // column headers of the grid, left to right
    std::array<std::int16_t, 10> rowhead{};  // row headers of the grid, top to bottom
    ProblemArray numa{};                     // first operand of problem k (divisor of a division)
    ProblemArray numb{};                     // second operand of problem k (quotient of a division)
    ProblemArray cellx{};   // grid column 0..9 of problem k of a hundred-square set
    ProblemArray celly{};   // grid row 0..9 of problem k of a hundred-square set
    ProblemArray opkind{};  // operation of problem k of a hundred-problem set: 1 + 2 - 3 × 4 ÷
};
