// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/fonts.h"

#include "shell/twips.h"

namespace fonts {

namespace {
struct Substitute {
    const char* named;
    const char* replacement;
};
constexpr Substitute substitutes[] = {
    {mincho, "IPAMincho"},
    {pMincho, "IPAPMincho"},
    {gothic, "IPAGothic"},
};
}  // namespace

void installSubstitutes() {
    // Qt turns to a substitute only when the named family is not installed. Asking the font
    // database first would load it before the first window could show.
    for (const auto& s : substitutes)
        QFont::insertSubstitution(QString::fromUtf8(s.named), QString::fromUtf8(s.replacement));
}

const char* family(Face face) {
    switch (face) {
        case Face::PMincho:
            return pMincho;
        case Face::Gothic:
            return gothic;
        case Face::Mincho:
            break;
    }
    return mincho;
}

QFont font(const Spec& spec) {
    QFont f(QString::fromUtf8(family(spec.face)));
    f.setPixelSize(twips::fontPixels(spec.points));
    f.setBold(spec.bold);
    return f;
}

}  // namespace fonts
