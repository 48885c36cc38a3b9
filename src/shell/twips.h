// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

#include <cmath>

// Window geometry is laid out in twips (1440 to the inch). The screen is taken at 96 logical
// pixels to the inch, so 15 twips make one logical pixel and 20 twips one point; fonts are sized
// in pixels from the same rule so that text keeps its place against the boxes at any DPI.
namespace twips {

inline constexpr double perInch = 1440.0;
inline constexpr double perPixel = 15.0;
inline constexpr double perPoint = 20.0;

// A place and size in twips, as the layout tables give them.
struct Rect {
    double left;
    double top;
    double width;
    double height;
};

inline int toPixels(double t) {
    return static_cast<int>(std::lround(t / perPixel));
}

// Converting the corners rather than the size keeps neighbouring boxes edge to edge.
inline QRect toPixels(const Rect& r) {
    const int x = toPixels(r.left);
    const int y = toPixels(r.top);
    return QRect(x, y, toPixels(r.left + r.width) - x, toPixels(r.top + r.height) - y);
}

inline QSize toPixels(double width, double height) {
    return {toPixels(width), toPixels(height)};
}

// Font size in points to pixel size, at least one pixel.
inline int fontPixels(double points) {
    const long px = std::lround(points * perPoint / perPixel);
    return px < 1 ? 1 : static_cast<int>(px);
}

}  // namespace twips
