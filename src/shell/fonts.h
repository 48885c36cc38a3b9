// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

class QWidget;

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

// A font sized in pixels from its point size, so it keeps its place against the twip layout;
// `scale` is the factor of a window drawn smaller to fit the screen.
QFont font(const Spec& spec, double scale = 1);

// Whether the IPA faces, or any other face with Japanese glyphs, are installed.
bool japaneseInstalled();

// What the program says when none is: in Japanese and in English, since without the fonts the
// Japanese shows as boxes; it names the Debian packages to install.
QString missingMessage();

// After the window's first paint, so that start-up never waits for the font database: when no
// Japanese face is installed, shows the message, without blocking the windows behind it.
void checkAfterFirstPaint(QWidget* window);

}  // namespace fonts
