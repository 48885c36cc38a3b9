// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSizeF>

// Keeping a window on a screen that may be smaller than the window: the room is the screen's
// available area (panels left out), the frame what the window manager adds around the inner
// area. Sizes are in logical pixels.
namespace screenfit {

// The one factor, at most 1, by which the inner area must be drawn for it and its frame to fit
// the room; 1 when it fits as it is.
double factor(QSizeF inner, QMargins frame, QSize room);

// Where the frame's top-left corner goes: centred in the room, but never above or left of it,
// so that the title bar stays on the screen whatever the size.
QPoint framePlace(QSize inner, QMargins frame, QRect room);

// Whether a window enlarged by `enlarge` still shows larger than as designed once fitted to the
// room. When not, the enlargement has no room and the window keeps its designed size.
bool enlargementShows(QSizeF designed, double enlarge, QMargins frame, QSize room);

}  // namespace screenfit
