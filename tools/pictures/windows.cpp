#include "windows.h"

#include "draw.h"
#include "marks.h"
#include "pictures.h"

namespace pictures {

namespace {
constexpr qreal kCaptionHeight = 22;
constexpr qreal kFrame = 2;

void greyButton(QPainter& p, const QRectF& r, const QString& caption, int pixelSize,
                const QColor& face = colour::buttonGrey) {
    raisedTile(p, r, face);
    plainText(p, r, caption, font(family::gothic, pixelSize), Qt::black);
}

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
        const QRectF box(bar.right() - 20 * (3 - i) - 2, bar.top() + 4, 17, bar.height() - 8);
        raisedTile(p, box, QColor(214, 214, 214), 1);
    }
}

constexpr int kSheetColumnHeads[10] = {4, 9, 2, 7, 0, 5, 8, 1, 6, 3};
constexpr int kSheetRowHeads[10] = {7, 3, 0, 8, 5, 1, 9, 6, 2, 4};

void worksheetWindow(QPainter& p) {
    p.fillRect(QRectF(0, 0, kWindowWidth, kWindowHeight), colour::sheet);
    drawText(p, QRectF(24, 10, 140, 40), QStringLiteral("たし算"), font(family::propGothic, 28),
             {.fill = Qt::black, .weight = 0.6}, Qt::AlignLeft | Qt::AlignVCenter);
    drawText(p, QRectF(180, 10, 320, 40), QStringLiteral("ロッカム百ます"),
             font(family::propGothic, 28), {.fill = colour::blue, .weight = 0.6});

    const QRectF sheet = worksheet::sheet();
    const qreal cell = sheet.width() / 11;
    p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), cell), colour::cellHeader);
    p.fillRect(QRectF(sheet.left(), sheet.top(), cell, sheet.height()), colour::cellHeader);
    const QFont digits = font(family::gothic, 24);
    plainText(p, QRectF(sheet.left(), sheet.top(), cell, cell), QStringLiteral("＋"), digits,
              Qt::black);
    for (int i = 0; i < 10; ++i) {
        plainText(p, QRectF(sheet.left() + (i + 1) * cell, sheet.top(), cell, cell),
                  QString::number(kSheetColumnHeads[i]), digits, Qt::black);
        plainText(p, QRectF(sheet.left(), sheet.top() + (i + 1) * cell, cell, cell),
                  QString::number(kSheetRowHeads[i]), digits, Qt::black);
    }
    p.save();
    for (int i = 0; i <= 11; ++i) {
        const bool heavy = i == 0 || i == 1 || i == 6 || i == 11;
        p.setPen(QPen(Qt::black, heavy ? 2.5 : 1));
        const qreal x = sheet.left() + i * cell;
        const qreal y = sheet.top() + i * cell;
        p.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom()));
        p.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
    }
    p.restore();

    greyButton(p, worksheet::showProblems(), QStringLiteral("問題表示"), 22,
               colour::multiplication);
    greyButton(p, worksheet::showAnswers(), QStringLiteral("答え表示"), 22);
    placed(p, worksheet::howToIcon(), kHelpSize, helpTile);
    placed(p, worksheet::backIcon(), kBackSize, backTile);
    raisedTile(p, worksheet::print(), QColor(192, 240, 192), 3);
    drawText(p, worksheet::print(), QStringLiteral("印刷"), font(family::gothic, 40),
             {.fill = Qt::black, .weight = 0.8});
}
}  // namespace

namespace worksheet {
QRectF sheet() {
    return QRectF(24, 60, 462, 462);
}
QRectF showProblems() {
    return QRectF(560, 64, 200, 54);
}
QRectF showAnswers() {
    return QRectF(560, 130, 200, 54);
}
QRectF print() {
    return QRectF(560, 416, 200, 110);
}
QRectF backIcon() {
    return QRectF(655, 226, 105, 33);
}
QRectF howToIcon() {
    return QRectF(570, 214, 65, 57);
}
}  // namespace worksheet

Sketch drawWindowFrame(QPainter& p, QPointF topLeft, qreal scale, QSizeF inner) {
    Sketch s;
    s.scale = scale;
    s.outer = QRectF(topLeft, QSizeF(inner.width() * scale + 2 * kFrame,
                                     inner.height() * scale + kCaptionHeight + 2 * kFrame));
    s.origin = topLeft + QPointF(kFrame, kFrame + kCaptionHeight);

    p.fillRect(s.outer.translated(3, 3), QColor(0, 0, 0, 45));
    p.fillRect(s.outer, QColor(90, 110, 140));
    captionBar(p, QRectF(topLeft + QPointF(kFrame, kFrame),
                         QSizeF(inner.width() * scale, kCaptionHeight)));
    return s;
}

Sketch drawScreenSketch(QPainter& p, QPointF topLeft, qreal scale, const Screen& screen) {
    const Sketch s = drawWindowFrame(p, topLeft, scale, screen.size());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(s.origin, screen.size() * scale), screen.image());
    p.restore();
    return s;
}

Sketch drawWorksheetSketch(QPainter& p, QPointF topLeft, qreal scale) {
    const Sketch s = drawWindowFrame(p, topLeft, scale, QSizeF(kWindowWidth, kWindowHeight));
    p.save();
    p.translate(s.origin);
    p.scale(scale, scale);
    p.setClipRect(QRectF(0, 0, kWindowWidth, kWindowHeight));
    worksheetWindow(p);
    p.restore();
    return s;
}

}  // namespace pictures
