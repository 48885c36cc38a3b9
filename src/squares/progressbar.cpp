// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/progressbar.h"

#include <cmath>

namespace progressbar {

std::array<Pass, passCount> passes(int rightcount, int barmax) {
    std::array<Pass, passCount> out{};
    const double doneRight = left + double(rightcount) / double(barmax) * length;
    for (int i = 0; i < passCount; ++i) {
        // 3.14, not pi: the boxes' heights are as the bar has always been drawn.
        const double s = std::sin(90 * 3.14 * (25 - i) / 4500);
        const double top = middle + halfHeight * s;
        const double bottom = middle - halfHeight * s;
        out[i].track = {left, top, left + length, bottom, rgb(5 * i + 50, 5 * i + 50, 5 * i + 50)};
        out[i].done = {left, top, doneRight, bottom, rgb(5 * i + 50, 3 * i + 150, 255)};
    }
    return out;
}

}  // namespace progressbar
