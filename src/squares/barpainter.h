// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "squares/progressbar.h"

class QPainter;

// What a drill window's surface shows of the progress bar: nothing until the first drawing,
// then the last drawing, repainted whenever the window is.
struct DrillBar {
    bool drawn = false;
    int rightcount = 0;
    int barmax = 1;

    // pixelsPerUnit turns the window's drawing units into logical pixels.
    void paint(QPainter& painter, double pixelsPerUnit) const;
};
