// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures are read at the moment they are needed from this folder, relative to the working
// directory; the names are the files' own.
namespace picturefiles {
inline constexpr const char* folder = "pas1h";

inline constexpr const char* logo = "ロゴ.gif";
inline constexpr const char* right = "正解1.gif";
inline constexpr const char* wrong = "不正解1.gif";
inline constexpr const char* pass = "合格1.gif";
inline constexpr const char* start = "はじめ.gif";
inline constexpr const char* back = "bo_me.gif";
inline constexpr const char* howTo = "bo_tukai.gif";
inline constexpr const char* pageUnitsPractice = "setumei3.gif";
inline constexpr const char* pageDrill = "setumei4.gif";
inline constexpr const char* pageUnitsSquareSheet = "setumei5.gif";
inline constexpr const char* pageSheet = "setumei6.gif";

inline constexpr const char* all[] = {logo,      right,
                                      wrong,     pass,
                                      start,     back,
                                      howTo,     pageUnitsPractice,
                                      pageDrill, pageUnitsSquareSheet,
                                      pageSheet};
}  // namespace picturefiles
