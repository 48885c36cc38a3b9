#pragma once

#include "screen.h"

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

// The program's windows on the how-to pages: each in a frame with its caption bar, shrunk onto
// the page. The windows that exist are the program's own pictures of them (Screen); the
// worksheet window is still drawn by hand, in its own pixels (792 x 560).
namespace pictures {

inline constexpr qreal kWindowWidth = 792;
inline constexpr qreal kWindowHeight = 560;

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

// Frame and caption bar of a window whose inner area is inner, the frame's top-left at topLeft;
// the inner area is left for the caller.
Sketch drawWindowFrame(QPainter& p, QPointF topLeft, qreal scale, QSizeF inner);
Sketch drawScreenSketch(QPainter& p, QPointF topLeft, qreal scale, const Screen& screen);
Sketch drawWorksheetSketch(QPainter& p, QPointF topLeft, qreal scale);

// Places in the worksheet sketch that its page points at, in window pixels.
namespace worksheet {
QRectF sheet();
QRectF showProblems();
QRectF showAnswers();
QRectF print();
QRectF backIcon();
QRectF howToIcon();
}  // namespace worksheet

}  // namespace pictures
