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
// of where a unit's "30" stands, where its row or block line has free room in that way of
// working: on screen the bottom label rows and the block's top two lines; for a hundred-square
// sheet every row, the block being hidden; for a hundred-problem sheet the same as on screen.
struct SmallButton {
    std::int16_t unit;
    std::int16_t probcount;
    const char* caption;
    twips::Rect place;
    std::uint8_t modes;  // bit m - 1 for each menumode m that shows it
};

namespace detail {
inline constexpr std::uint8_t onScreen = 1, squareSheet = 2, problemSheet = 4;
constexpr SmallButton small(std::int16_t unit, std::int16_t count, double left, double top,
                            double height, std::uint8_t modes) {
    return {unit, count, count == 20 ? "20" : "10", {left, top, 855, height}, modes};
}
constexpr SmallButton sheetRow(std::int16_t unit, std::int16_t count, double top) {
    return small(unit, count, count == 20 ? 6960 : 7920, top, rowHeight, squareSheet);
}
inline constexpr std::uint8_t bottomRows = onScreen | squareSheet | problemSheet;
inline constexpr std::uint8_t blockTop = onScreen | problemSheet;
}  // namespace detail

inline constexpr int smallCount = 22;
inline constexpr std::array<SmallButton, smallCount> smallButtons = {{
    detail::small(6, 20, 6960, 6360, rowHeight, detail::bottomRows),  // 0
    detail::small(6, 10, 7920, 6360, rowHeight, detail::bottomRows),
    detail::small(11, 20, 6960, 6840, rowHeight, detail::bottomRows),  // 2
    detail::small(11, 10, 7920, 6840, rowHeight, detail::bottomRows),
    detail::small(13, 20, 6960, 7320, rowHeight, detail::bottomRows),  // 4
    detail::small(13, 10, 7920, 7320, rowHeight, detail::bottomRows),
    detail::small(15, 20, 9840, 480, 855, detail::blockTop),  // 6
    detail::small(15, 10, 10800, 480, 855, detail::blockTop),
    detail::small(16, 20, 9840, 1440, 855, detail::blockTop),  // 8
    detail::small(16, 10, 10800, 1440, 855, detail::blockTop),
    detail::sheetRow(1, 20, 2400),  // 10
    detail::sheetRow(1, 10, 2400),
    detail::sheetRow(2, 20, 2880),  // 12
    detail::sheetRow(2, 10, 2880),
    detail::sheetRow(9, 20, 3360),  // 14
    detail::sheetRow(9, 10, 3360),
    detail::sheetRow(3, 20, 3840),  // 16
    detail::sheetRow(3, 10, 3840),
    detail::sheetRow(10, 20, 4320),  // 18
    detail::sheetRow(10, 10, 4320),
    detail::sheetRow(12, 20, 4800),  // 20
    detail::sheetRow(12, 10, 4800),
}};

// The units whose rows have no room for "20" and "10" on screen get them in a panel, opened by
// Command4 in the free strip under "わり算" and laid over the window while open, so that nothing
// under it moves.
namespace morepanel {
inline constexpr twips::Rect opener = {4080, 5745, 2775, 525};
inline constexpr double left = 4080, top = 705, pad = 120, pitch = 435, labelWidth = 4815;
inline constexpr std::array<std::int16_t, 11> units = {1, 2, 9, 3, 10, 12, 14, 17, 18, 19, 20};
inline constexpr double width = pad + labelWidth + 2 * (105 + 855) + pad;
inline constexpr double height = 2 * pad + units.size() * pitch - (pitch - rowHeight);
inline constexpr twips::Rect frame = {left, top, width, height};
constexpr twips::Rect label(std::size_t row) {
    return {left + pad, top + pad + row * pitch, labelWidth, rowHeight};
}
constexpr twips::Rect button(std::size_t row, int count) {
    return {left + pad + labelWidth + (count == 20 ? 105 : 105 + 960), top + pad + row * pitch, 855,
            rowHeight};
}
}  // namespace morepanel

// The label row of a hundred-square unit, 1 to 14.
constexpr std::size_t labelOf(int unit) {
    constexpr std::array<std::size_t, 15> rows = {0, 2, 3, 4, 0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    return rows[static_cast<std::size_t>(unit)];
}

// Names of the mixed units, which have no label of their own: the rows their problems mix.
inline constexpr std::array<const char*, 6> mixedNames = {
    "たし算・ひき算　きほん", "たし算・ひき算　くりあがり",
    "たし算・ひき算　１ケタ", "たし算・ひき算　２ケタ",
    "かけ算・わり算",         "たし算・ひき算・かけ算・わり算"};

// Whether the unit selection gives the unit with that problem count for practice on screen.
constexpr bool offers(int unit, int probcount) {
    for (const auto& b : buttons)
        if (b.unit == unit && b.probcount == probcount) return true;
    for (const auto& b : smallButtons)
        if ((b.modes & detail::onScreen) && b.unit == unit && b.probcount == probcount) return true;
    if (probcount == 20 || probcount == 10)
        for (const auto u : morepanel::units)
            if (u == unit) return true;
    return false;
}

inline constexpr twips::Rect backButton = {9960, 7560, 1695, 615};
inline constexpr twips::Rect howToIcon = {10320, 6600, 975, 855};

// What a way of working shows: which buttons, and the widths of buttons and labels.
struct Layout {
    std::array<bool, buttonCount> visible;
    std::array<double, buttonCount> buttonWidth;
    std::array<double, labelCount> labelWidth;
    std::array<bool, smallCount> smallVisible;  // the "20" and "10" buttons
    bool morePanel;                             // the opener of the panel of more of them
};

Layout layoutFor(int menumode);

}  // namespace unitselect
