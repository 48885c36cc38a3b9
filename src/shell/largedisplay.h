// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QSizeF>

#include <span>

class FormBase;

// "パソコン学習　大": a window, its drawing and the controls of its list come up 1.25 times larger.
// Each enlarging window keeps its list as a table; the scaling itself is here, once.
namespace largedisplay {

inline constexpr double factor = 1.25;  // the one factor, for everything

// What a list entry scales.
enum Property : unsigned { L = 1, T = 2, W = 4, H = 8, F = 16 };
inline constexpr unsigned moves = L | T;
inline constexpr unsigned box = L | T | W | H;
inline constexpr unsigned all = box | F;

struct Control {
    const char* name;  // the control, or the array's name
    int count;         // 0 a single control; n the array name(0) to name(n - 1)
    unsigned scaled;   // Property bits
};

// With sizemode 2: the inner area and the drawing scale grow by the factor, and each listed
// control in the properties its entry names, from its twip rectangle and font size as they
// stand. Any other sizemode leaves the window as designed, and so does a screen with no room for
// a window larger than the normal one. Runs once, from Form_Load.
void enlarge(FormBase& form, std::span<const Control> list);

// Full screen: the largest factor at which a window of `inner` designed pixels, with `side`
// pixels beside it for its number pad, fits the screen; every window its own, larger or smaller.
double fullScreenFactor(QSizeF inner, QSize screen, int side = 0);

}  // namespace largedisplay
