// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/screenfit.h"

#include <algorithm>

namespace screenfit {

namespace {
// Below a whole pixel's rounding, so that a fitted size never rounds up past the room.
constexpr double margin = 1e-6;
}  // namespace

double factor(QSizeF inner, QMargins frame, QSize room) {
    if (inner.isEmpty()) return 1;
    const double across = (room.width() - frame.left() - frame.right()) / inner.width();
    const double down = (room.height() - frame.top() - frame.bottom()) / inner.height();
    const double f = std::min(across, down);
    if (f >= 1) return 1;
    // A room with no space at all still gets a window that can be seen and moved.
    return std::max(f - margin, 0.1);
}

QPoint framePlace(QSize inner, QMargins frame, QRect room) {
    const int outerWidth = inner.width() + frame.left() + frame.right();
    const int outerHeight = inner.height() + frame.top() + frame.bottom();
    return {room.left() + std::max(0, (room.width() - outerWidth) / 2),
            room.top() + std::max(0, (room.height() - outerHeight) / 2)};
}

bool enlargementShows(QSizeF designed, double enlarge, QMargins frame, QSize room) {
    return enlarge * factor(designed * enlarge, frame, room) > 1;
}

}  // namespace screenfit
