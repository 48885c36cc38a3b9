// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

// The drawn marks of Japanese marking and the program's small motifs.
namespace pictures {

// まる as a teacher draws it: one brush stroke, counter-clockwise, not quite closing.
void brushCircle(QPainter& p, QPointF centre, qreal radius, qreal width, const QColor& colour);

// はなまる: a spiral circle ringed by looping petals, all of one pen.
void hanamaru(QPainter& p, QPointF centre, qreal radius, qreal penWidth, const QColor& colour);

// A smiling face that says "never mind, once more".
void friendlyFace(QPainter& p, QPointF centre, qreal radius);

// A hundred-square grid with its header row and column; digits only when cells are big enough.
struct GridLook {
    QColor line{90, 90, 90};
    QColor rowHeader{255, 214, 170};
    QColor columnHeader{196, 236, 196};
    QColor corner{246, 146, 40};
    bool digits = true;
    int filled = 0;  // cells coloured as answered, in reading order
};
void gridMotif(QPainter& p, const QRectF& r, const GridLook& look);

// A four-pointed twinkle.
void sparkle(QPainter& p, QPointF centre, qreal radius, const QColor& colour);

}  // namespace pictures
