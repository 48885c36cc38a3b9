#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

// Small drawings of the program's windows for the how-to pages. Window contents are drawn in
// the window's own pixels (792 x 560) and shrunk onto the page.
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

enum class WindowKind { UnitsPractice, UnitsSheet, Drill, Worksheet };

// Frame, caption bar and shrunken contents, with the frame's top-left at topLeft.
Sketch drawWindowSketch(QPainter& p, QPointF topLeft, qreal scale, WindowKind kind);

// Places in window pixels that the pages point at.
namespace units {
// Rows count from the top of the window.
QRectF strip(int row, bool sheet);
QRectF stripWords(int row);    // the part of a strip left of its buttons
QRectF countButtons(int row);  // "100" "50" "30" side by side
QRectF wideOrHundred(int row, bool sheet);
QRectF mixedBlock();
QRectF backButton();
QRectF howToIcon();
int divisionRow();
}  // namespace units

namespace drill {
QRectF startButton();
QRectF answerBox();
QRectF problem();
QRectF grid();
QRectF markPicture();
QRectF backIcon();
QRectF howToIcon();
QRectF clock();
}  // namespace drill

namespace worksheet {
QRectF sheet();
QRectF showProblems();
QRectF showAnswers();
QRectF print();
QRectF backIcon();
QRectF howToIcon();
}  // namespace worksheet

}  // namespace pictures
