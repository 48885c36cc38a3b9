// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/colours.h"

#include <QString>

#include <variant>
#include <vector>

// What a worksheet draws, kept as a list of lines and texts in twips rather than as pixels, so
// that the window repaints from it and a printer reproduces it at its own resolution.
namespace sheets {

struct Line {
    double x1, y1, x2, y2;
    Bgr colour;
};

// A text whose top-left corner stands at x, y.
struct Text {
    double x, y;
    double points;
    Bgr colour;
    QString text;
};

using Item = std::variant<Line, Text>;

// The drawing procedures keep a pen as they go: a font size and a drawing colour that stay
// until changed, as a window's drawing state does.
class Drawing {
public:
    void clear() {
        items_.clear();
        points_ = 9;
        colour_ = 0;
    }
    void setFontSize(double points) { points_ = points; }
    void setColour(Bgr colour) { colour_ = colour; }
    double fontSize() const { return points_; }
    Bgr colour() const { return colour_; }

    void line(double x1, double y1, double x2, double y2) {
        items_.push_back(Line{x1, y1, x2, y2, colour_});
    }
    void text(double x, double y, const QString& s) {
        items_.push_back(Text{x, y, points_, colour_, s});
    }

    const std::vector<Item>& items() const { return items_; }

private:
    std::vector<Item> items_;
    double points_ = 9;
    Bgr colour_ = 0;
};

}  // namespace sheets
