// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/unitselect.h"

#include <algorithm>

namespace unitselect {

namespace {
// The "50" and "30" buttons of every label row: no way of printing offers a smaller count.
constexpr int smallerCounts[] = {3,  4,  6,  7,  17, 18, 9,  10, 20, 21,
                                 26, 27, 32, 33, 12, 13, 23, 24, 29, 30};
// Mixed units' "50" and "30" buttons.
constexpr int mixedSmallerCounts[] = {35, 36, 38, 39, 41, 42, 44, 45, 47, 48, 50};
constexpr int divisionHundred = 31;
constexpr int firstMixed = 34;
constexpr int mixedUnit20Hundred = 49;
constexpr double printWidth = 2775;
constexpr double squareSheetLabelWidth = 6855;
constexpr double unit20PrintWidth = 1815;
}  // namespace

Layout layoutFor(int menumode) {
    Layout l{};
    for (int i = 0; i < buttonCount; ++i) {
        l.visible[i] = true;
        l.buttonWidth[i] = buttons[i].place.width;
    }
    for (int i = 0; i < labelCount; ++i) l.labelWidth[i] = labels[i].place.width;
    for (int i = 0; i < smallCount; ++i)
        l.smallVisible[i] =
            menumode >= 1 && menumode <= 3 && (smallButtons[i].modes >> (menumode - 1) & 1);
    l.morePanel = menumode == 1;

    if (menumode == 2) {
        // A hundred-square sheet: one 100-problem button per unit 1 to 13.
        for (int i : smallerCounts) l.visible[i] = false;
        l.visible[divisionHundred] = false;
        for (int i = firstMixed; i < buttonCount; ++i) l.visible[i] = false;
        l.labelWidth.fill(squareSheetLabelWidth);
        l.buttonWidth.fill(printWidth);
    } else if (menumode == 3) {
        // A hundred-problem sheet: one 100-problem button per unit 1 to 20.
        for (int i : smallerCounts) l.visible[i] = false;
        for (int i : mixedSmallerCounts) l.visible[i] = false;
        std::fill(l.buttonWidth.begin(), l.buttonWidth.begin() + mixedUnit20Hundred, printWidth);
        l.buttonWidth[mixedUnit20Hundred] = unit20PrintWidth;
    }
    return l;
}

}  // namespace unitselect
