// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Colours are written 0xBBGGRR: red in the low byte.
using Bgr = std::uint32_t;

constexpr int redOf(Bgr c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int greenOf(Bgr c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(Bgr c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr Bgr rgb(int r, int g, int b) {
    return static_cast<Bgr>(r & 0xFF) | static_cast<Bgr>(g & 0xFF) << 8 |
           static_cast<Bgr>(b & 0xFF) << 16;
}

namespace colours {
inline constexpr Bgr windowBack = 0xC8D0C0;  // pale grey-green of every window but the sheet
inline constexpr Bgr sheetBack = 0xFFFFFF;   // the worksheet window
inline constexpr Bgr buttonGrey = 0xC0C0C0;
inline constexpr Bgr backButton = 0xFFC0C0;  // light blue of "おわり" and "もどる"
}  // namespace colours
