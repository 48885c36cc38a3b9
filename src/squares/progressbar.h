// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/colours.h"

#include <array>

// The cylinder-like progress bar: 26 boxes, each flatter and lighter than the one before,
// the track first and the done part over it. Coordinates are the window's drawing units.
namespace progressbar {

inline constexpr int passCount = 26;
inline constexpr double left = 800;
inline constexpr double length = 7500;
inline constexpr double middle = 3500;
inline constexpr double halfHeight = 80;

struct Box {
    double x1, y1, x2, y2;  // corners, as drawn from point to point
    Bgr colour;
};

struct Pass {
    Box track;
    Box done;
};

std::array<Pass, passCount> passes(int rightcount, int barmax);

}  // namespace progressbar
