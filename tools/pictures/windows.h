// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "screen.h"

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

// The program's windows on the how-to pages: its own pictures of them (Screen), each in a frame
// with its caption bar, shrunk onto the page.
namespace pictures {

// Where a sketch sits on its page, to point the page's callouts at its parts.
struct Sketch {
    QPointF origin;  // page position of the window's inner top-left corner
    qreal scale = 1;
    QRectF outer;  // the whole sketch with frame and caption

    QPointF at(QPointF window) const { return origin + window * scale; }
    QRectF at(const QRectF& window) const {
        return QRectF(at(window.topLeft()), window.size() * scale);
    }
};

// The window's picture in its frame, the frame's top-left at topLeft.
Sketch drawScreenSketch(QPainter& p, QPointF topLeft, qreal scale, const Screen& screen);
}  // namespace pictures
