// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/drillgrid.h"

namespace drillgrid {

// Moves through a drill's problems: skipLeftOut finds the next one to ask, testing the bound first
// so the mask is not read past 100, and colours derives the cell backgrounds from the progress.
int skipLeftOut(int curno, const Mask& leftOut) {
    while (curno <= 100 && leftOut[curno]) ++curno;
    return curno;
}

Colours colours(int probcount, int curno, const Marks& mark, const Mask& leftOut) {
    Colours c;
    c.fill(ahead);
    const int first = firstAsked(probcount);
    for (int k = 1; k < first; ++k) c[k] = notAsked;
    for (int k = first; k < curno && k <= 100; ++k)
        c[k] = mark[k] == 2 ? rightAfterWrong : rightFirstTime;
    if (curno <= 100) c[curno] = current;
    // Runs last, so left-out cells override the colours set above.
    for (int k = 1; k <= 100; ++k)
        if (leftOut[k]) c[k] = notAsked;
    return c;
}

}  // namespace drillgrid
