// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/colours.h"

#include <array>
#include <cstdint>

// Progress through a drill of problems 1..100 and the colours of their cells, shared by both
// drill windows.
namespace drillgrid {

inline constexpr Bgr notAsked = 0x606060;         // not asked, or left out by the unit
inline constexpr Bgr rightFirstTime = 0xFFFFD0;   // answered with no wrong answer
inline constexpr Bgr rightAfterWrong = 0xFFD0FF;  // answered after a wrong answer
inline constexpr Bgr current = 0xC0FFFF;          // being asked
inline constexpr Bgr ahead = 0xE0E0E0;            // still to come

// Per problem k = 1..100 (index 0 unused).
using Marks = std::array<std::int16_t, 101>;  // 1 no wrong answer yet, 2 had one
using Mask = std::array<bool, 101>;           // problems the unit leaves out
using Colours = std::array<Bgr, 101>;

// The first problem a drill of probcount problems asks.
inline int firstAsked(int probcount) {
    return 101 - probcount;
}

// The first problem from curno on that is not left out; 101 when none is.
int skipLeftOut(int curno, const Mask& leftOut);

// Every cell's background with problem curno being asked (101: the drill is over).
Colours colours(int probcount, int curno, const Marks& mark, const Mask& leftOut);

}  // namespace drillgrid
