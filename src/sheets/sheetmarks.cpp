// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheetmarks.h"

#include "shell/fonts.h"
#include "shell/twips.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace sheetmarks {

namespace {
// The rectangle starts at x but keeps the box's full height, so labels at different places in one
// box are centred on the same line.
void label(QPainter& p, const QFont& font, double x, const QRectF& box, const QString& text) {
    p.setFont(font);
    p.drawText(QRectF(x, box.top(), box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text);
}
}  // namespace

bool paint(QPainter& p, const QString& code) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString(code.toLatin1().constData(), 1, QR_ECLEVEL_H, QR_MODE_8, 1),
        &QRcode_free);
    // libqrencode moves to a larger version when the text does not fit, and version 2 is already
    // 25 modules wide, which would overrun the place kept for the code. Returning before save()
    // leaves the painter untouched.
    if (!qr || qr->width != qrModules) return false;
    p.save();
    // From here on coordinates, pen widths and font sizes are in twips.
    p.scale(1 / twips::perPixel, 1 / twips::perPixel);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const QPointF& c : markCentres)
        p.drawRect(QRectF(c.x() - markSide / 2, c.y() - markSide / 2, markSide, markSide));
    // Modules are stored row by row, one byte each; only the lowest bit says black, the others are
    // flags. Column 3 starts at 10222 + 3 * 36 = 10330.
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                p.drawRect(QRectF(qrTopLeft.x() + x * qrModule, qrTopLeft.y() + y * qrModule,
                                  qrModule, qrModule));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, twips::perPixel));
    for (const QRectF& box : {nameBox, dateBox, timeBox}) p.drawRect(box);
    QFont font(QString::fromUtf8(fonts::gothic));
    font.setPixelSize(int(labelPoints * twips::perPoint));
    const double inset = 80;
    label(p, font, nameBox.left() + inset, nameBox, QStringLiteral("なまえ"));
    label(p, font, dateBox.left() + inset, dateBox, QStringLiteral("ひづけ"));
    label(p, font, timeBox.left() + inset, timeBox, QStringLiteral("じかん"));
    label(p, font, minutesField.right() + 20, timeBox, QStringLiteral("ふん"));
    label(p, font, secondsField.right() + 20, timeBox, QStringLiteral("びょう"));
    p.restore();
    return true;
}

}  // namespace sheetmarks
