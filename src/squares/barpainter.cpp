// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/barpainter.h"

#include "shell/controls.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// A box drawn from point to point covers both corner pixels, so a box of no width is still a
// one-pixel stroke. Each box lies inside the one before, so filling draws the same bar as
// outlining, without the gaps rounding leaves between outlines.
void fillBox(QPainter& p, const progressbar::Box& b, double scale) {
    const auto px = [scale](double v) { return static_cast<int>(std::lround(v * scale)); };
    const QPoint a(px(std::min(b.x1, b.x2)), px(std::min(b.y1, b.y2)));
    const QPoint z(px(std::max(b.x1, b.x2)), px(std::max(b.y1, b.y2)));
    p.fillRect(QRect(a, z), ui::toColor(b.colour));
}
}  // namespace

void DrillBar::paint(QPainter& painter, double pixelsPerUnit) const {
    if (!drawn) return;
    for (const auto& pass : progressbar::passes(rightcount, barmax)) {
        fillBox(painter, pass.track, pixelsPerUnit);
        fillBox(painter, pass.done, pixelsPerUnit);
    }
}
