// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The windows name the classic Japanese system faces. Linux has none of them, so each is
// replaced by the IPA face of the same metrics (fixed-width Latin letters included).
namespace fonts {

inline constexpr const char* mincho = "ＭＳ 明朝";
inline constexpr const char* pMincho = "ＭＳ Ｐ明朝";
inline constexpr const char* gothic = "ＭＳ ゴシック";

enum class Face { Mincho, PMincho, Gothic };

struct Spec {
    Face face = Face::Mincho;
    double points = 9;
    bool bold = false;
};

// Must run before the first window is made; a named face that is installed is kept.
void installSubstitutes();

// The face's family name as the windows ask for it.
const char* family(Face face);

// A font sized in pixels from its point size, so it keeps its place against the twip layout.
QFont font(const Spec& spec);

}  // namespace fonts
