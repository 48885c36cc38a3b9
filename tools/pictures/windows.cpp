// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows.h"

#include "draw.h"
#include "marks.h"

namespace pictures {

namespace {
// Caption and frame are in page units and are not multiplied by a sketch's scale, so they keep the
// same thickness however far the window is shrunk.
constexpr qreal kCaptionHeight = 22;
constexpr qreal kFrame = 2;

void captionBar(QPainter& p, const QRectF& bar) {
    p.fillRect(bar, colour::caption);
    p.fillRect(QRectF(bar.left(), bar.top(), bar.width(), bar.height() / 2),
               colour::caption.lighter(112));
    const QRectF icon(bar.left() + 5, bar.top() + 4, bar.height() - 8, bar.height() - 8);
    gridMotif(p, icon, {.digits = false});
    plainText(p, bar.adjusted(icon.width() + 12, 0, 0, 0), QStringLiteral("ロッカム百ます"),
              font(family::propGothic, 13), Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    // Minimise, maximise, close.
    for (int i = 0; i < 3; ++i) {
        // Counted from the right edge, the boxes start at 62, 42 and 22. Each is 17 wide, which
        // leaves gaps of 3 and a margin of 5 after the last.
        const QRectF box(bar.right() - 20 * (3 - i) - 2, bar.top() + 4, 17, bar.height() - 8);
        raisedTile(p, box, QColor(214, 214, 214), 1);
    }
}

// Frame and caption bar of a window whose inner area is inner; the inner area is left for the
// caller.
Sketch drawWindowFrame(QPainter& p, QPointF topLeft, qreal scale, QSizeF inner) {
    Sketch s;
    s.scale = scale;
    // An inner area of 400 by 300 at scale 0.5 gives an outer size of 204 by 176, with origin 2
    // right of and 24 below topLeft.
    s.outer = QRectF(topLeft, QSizeF(inner.width() * scale + 2 * kFrame,
                                     inner.height() * scale + kCaptionHeight + 2 * kFrame));
    s.origin = topLeft + QPointF(kFrame, kFrame + kCaptionHeight);

    p.fillRect(s.outer.translated(3, 3), QColor(0, 0, 0, 45));
    p.fillRect(s.outer, QColor(90, 110, 140));
    captionBar(p, QRectF(topLeft + QPointF(kFrame, kFrame),
                         QSizeF(inner.width() * scale, kCaptionHeight)));
    return s;
}
}  // namespace

Sketch drawScreenSketch(QPainter& p, QPointF topLeft, qreal scale, const Screen& screen) {
    const Sketch s = drawWindowFrame(p, topLeft, scale, screen.size());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn at the same origin and scale that Sketch::at() uses, so a control's rectangle from
    // screen maps onto its place in the sketch.
    p.drawImage(QRectF(s.origin, screen.size() * scale), screen.image());
    p.restore();
    return s;
}

}  // namespace pictures
