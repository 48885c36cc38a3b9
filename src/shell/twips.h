// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <QSizeF>

#include <cmath>

// Window geometry is laid out in twips (1440 to the inch). The screen is taken at 96 logical
// pixels to the inch, so 15 twips make one logical pixel and 20 twips one point; fonts are sized
// in pixels from the same rule so that text keeps its place against the boxes at any DPI.
// A window drawn smaller to fit a small screen passes its factor as `scale`.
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

inline int scaledPixels(double t, double scale) {
    return static_cast<int>(std::lround(t * scale / perPixel));
}

inline int toPixels(double t) {
    return scaledPixels(t, 1);
}

// Converting the corners rather than the size keeps neighbouring boxes edge to edge.
inline QRect toPixels(const Rect& r, double scale = 1) {
    const int x = scaledPixels(r.left, scale);
    const int y = scaledPixels(r.top, scale);
    return QRect(x, y, scaledPixels(r.left + r.width, scale) - x,
                 scaledPixels(r.top + r.height, scale) - y);
}

inline QSize toPixels(double width, double height) {
    return {toPixels(width), toPixels(height)};
}

inline QSize toPixels(QSizeF size, double scale) {
    return {scaledPixels(size.width(), scale), scaledPixels(size.height(), scale)};
}

// Font size in points to pixel size, at least one pixel.
inline int fontPixels(double points, double scale = 1) {
    const long px = std::lround(points * scale * perPoint / perPixel);
    return px < 1 ? 1 : static_cast<int>(px);
}

}  // namespace twips
