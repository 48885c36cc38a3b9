// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/colours.h"
#include "shell/twips.h"

#include <array>
#include <cstdint>

// The unit selection's buttons and labels as data, and which of them each way of working offers.
namespace unitselect {

inline constexpr int buttonCount = 51;
inline constexpr int labelCount = 14;

struct UnitButton {
    std::int16_t unit;       // unit recorded in unitno
    std::int16_t probcount;  // count recorded in probcount
    const char* caption;
    twips::Rect place;  // as designed for practice on screen
};

struct UnitLabel {
    const char* caption;
    Bgr colour;
    twips::Rect place;
};

namespace colour {
inline constexpr Bgr addition = 0xC0FFC0;
inline constexpr Bgr subtraction = 0xC0E0FF;
inline constexpr Bgr multiplication = 0xC0FFFF;
inline constexpr Bgr division = 0xC0C0FF;
}  // namespace colour

inline constexpr double labelLeft = 120;
inline constexpr double rowHeight = 375;

inline constexpr std::array<UnitLabel, labelCount> labels = {{
    {"たし算　きほん", colour::addition, {labelLeft, 480, 9735, rowHeight}},
    {"たし算　くりあがり", colour::addition, {labelLeft, 1440, 9735, rowHeight}},
    {"たし算　１ケタ＋１ケタ", colour::addition, {labelLeft, 2400, 11655, rowHeight}},
    {"たし算　１？＋１ケタ", colour::addition, {labelLeft, 2880, 11655, rowHeight}},
    {"たし算　２ケタ＋１ケタ", colour::addition, {labelLeft, 3840, 11655, rowHeight}},
    {"たし算　２ケタ＋２ケタ", colour::addition, {labelLeft, 6360, 6855, rowHeight}},
    {"ひき算　きほん", colour::subtraction, {labelLeft, 960, 9735, rowHeight}},
    {"ひき算　くりさがり", colour::subtraction, {labelLeft, 1920, 9735, rowHeight}},
    {"ひき算　１？－１ケタ", colour::subtraction, {labelLeft, 3360, 11655, rowHeight}},
    {"ひき算　２ケタ－１ケタ", colour::subtraction, {labelLeft, 4320, 11655, rowHeight}},
    {"ひき算　２ケタ－２ケタ", colour::subtraction, {labelLeft, 6840, 6855, rowHeight}},
    {"かけ算　１ケタ×１ケタ", colour::multiplication, {labelLeft, 4800, 11655, rowHeight}},
    {"かけ算　２ケタ×１ケタ", colour::multiplication, {labelLeft, 7320, 6855, rowHeight}},
    {"わり算", colour::division, {labelLeft, 5280, 11655, rowHeight}},
}};

namespace detail {
// A single wide button of a unit with a fixed problem count.
constexpr UnitButton single(std::int16_t unit, const char* caption, double top) {
    return {unit, 100, caption, {4080, top, 2775, rowHeight}};
}
// The "100", "50", "30" buttons of a label row.
constexpr UnitButton row(std::int16_t unit, std::int16_t count, double top) {
    const double left = count == 100 ? 4080 : count == 50 ? 5040 : 6000;
    const char* caption = count == 100 ? "100" : count == 50 ? "50" : "30";
    return {unit, count, caption, {left, top, 855, rowHeight}};
}
// A button of the right-hand block of mixed units.
constexpr UnitButton block(std::int16_t unit, std::int16_t count, double left, double top,
                           double height) {
    const char* caption = count == 100 ? "100" : count == 50 ? "50" : "30";
    return {unit, count, caption, {left, top, 855, height}};
}
}  // namespace detail

inline constexpr std::array<UnitButton, buttonCount> buttons = {{
    detail::single(4, "64", 480),  // 0
    detail::single(5, "36", 1440),
    detail::row(1, 100, 2400),  // 2
    detail::row(1, 50, 2400),
    detail::row(1, 30, 2400),
    detail::row(2, 100, 2880),  // 5
    detail::row(2, 50, 2880),
    detail::row(2, 30, 2880),
    detail::row(3, 100, 3840),  // 8
    detail::row(3, 50, 3840),
    detail::row(3, 30, 3840),
    detail::row(6, 100, 6360),  // 11
    detail::row(6, 50, 6360),
    detail::row(6, 30, 6360),
    detail::single(7, "55", 960),  // 14
    detail::single(8, "45", 1920),
    detail::row(9, 100, 3360),  // 16
    detail::row(9, 50, 3360),
    detail::row(9, 30, 3360),
    detail::row(10, 100, 4320),  // 19
    detail::row(10, 50, 4320),
    detail::row(10, 30, 4320),
    detail::row(11, 100, 6840),  // 22
    detail::row(11, 50, 6840),
    detail::row(11, 30, 6840),
    detail::row(12, 100, 4800),  // 25
    detail::row(12, 50, 4800),
    detail::row(12, 30, 4800),
    detail::row(13, 100, 7320),  // 28
    detail::row(13, 50, 7320),
    detail::row(13, 30, 7320),
    detail::row(14, 100, 5280),  // 31
    detail::row(14, 50, 5280),
    detail::row(14, 30, 5280),
    detail::block(15, 100, 6960, 480, 855),  // 34
    detail::block(15, 50, 7920, 480, 855),
    detail::block(15, 30, 8880, 480, 855),
    detail::block(16, 100, 6960, 1440, 855),  // 37
    detail::block(16, 50, 7920, 1440, 855),
    detail::block(16, 30, 8880, 1440, 855),
    // Units 17 and 18 number their "30" button before the "50" one.
    detail::block(17, 100, 6960, 2400, 1335),  // 40
    detail::block(17, 30, 8880, 2400, 1335),
    detail::block(17, 50, 7920, 2400, 1335),
    detail::block(18, 100, 6960, 3840, 855),  // 43
    detail::block(18, 30, 8880, 3840, 855),
    detail::block(18, 50, 7920, 3840, 855),
    detail::block(19, 100, 6960, 4800, 855),  // 46
    detail::block(19, 50, 7920, 4800, 855),
    detail::block(19, 30, 8880, 4800, 855),
    detail::block(20, 100, 9840, 2400, 3255),  // 49
    detail::block(20, 50, 10800, 2400, 3255),
}};

// The "20" and "10" buttons, Command3: for a first sheet of one or two rows. They stand right
// of a unit's "30" where its row or block line has free room: the bottom label rows and the
// block's top two lines; the other rows run into the block or the window's edge.
inline constexpr int smallCount = 10;

namespace detail {
constexpr UnitButton small(std::int16_t unit, std::int16_t count, double left, double top,
                           double height) {
    return {unit, count, count == 20 ? "20" : "10", {left, top, 855, height}};
}
}  // namespace detail

inline constexpr std::array<UnitButton, smallCount> smallButtons = {{
    detail::small(6, 20, 6960, 6360, rowHeight),  // 0
    detail::small(6, 10, 7920, 6360, rowHeight),
    detail::small(11, 20, 6960, 6840, rowHeight),  // 2
    detail::small(11, 10, 7920, 6840, rowHeight),
    detail::small(13, 20, 6960, 7320, rowHeight),  // 4
    detail::small(13, 10, 7920, 7320, rowHeight),
    detail::small(15, 20, 9840, 480, 855),  // 6
    detail::small(15, 10, 10800, 480, 855),
    detail::small(16, 20, 9840, 1440, 855),  // 8
    detail::small(16, 10, 10800, 1440, 855),
}};

// Whether some button of the unit selection gives the unit with that problem count.
constexpr bool offers(int unit, int probcount) {
    for (const auto& b : buttons)
        if (b.unit == unit && b.probcount == probcount) return true;
    for (const auto& b : smallButtons)
        if (b.unit == unit && b.probcount == probcount) return true;
    return false;
}

inline constexpr twips::Rect backButton = {9960, 7560, 1695, 615};
inline constexpr twips::Rect howToIcon = {10320, 6600, 975, 855};

// What a way of working shows: which buttons, and the widths of buttons and labels.
struct Layout {
    std::array<bool, buttonCount> visible;
    std::array<double, buttonCount> buttonWidth;
    std::array<double, labelCount> labelWidth;
    // The "20" and "10" buttons: on-screen practice only, since a printed sheet is always
    // the whole hundred.
    std::array<bool, smallCount> smallVisible;
};

Layout layoutFor(int menumode);

}  // namespace unitselect
