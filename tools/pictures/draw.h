// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

// Colours, fonts and small drawing helpers shared by every picture, so that the tiles, marks and
// how-to pages look like one family.
namespace pictures {

namespace colour {
inline const QColor window{192, 208, 200};  // back colour of every window but the sheet
inline const QColor ink{58, 50, 44};
inline const QColor paper{255, 253, 243};
inline const QColor marking{224, 36, 40};  // a teacher's red pen
inline const QColor blue{62, 120, 212};
inline const QColor navy{36, 56, 104};
inline const QColor sky{214, 232, 252};
inline const QColor orange{246, 146, 40};
inline const QColor leaf{78, 166, 84};
inline const QColor pink{236, 112, 150};
inline const QColor violet{146, 98, 200};
inline const QColor sun{255, 214, 80};
inline const QColor backButton{192, 192, 255};
inline const QColor caption{64, 104, 176};

// The unit strips, one colour per operation.
inline const QColor addition{192, 255, 192};
inline const QColor subtraction{255, 224, 192};
inline const QColor multiplication{255, 255, 192};
inline const QColor division{255, 192, 192};

// Cells of the drill grid.
inline const QColor cellAsked{255, 255, 170};
inline const QColor cellSolved{176, 240, 250};
inline const QColor cellRetried{255, 192, 204};
}  // namespace colour

namespace family {
inline const QString gothic = QStringLiteral("IPAGothic");
inline const QString propGothic = QStringLiteral("IPAPGothic");
inline const QString mincho = QStringLiteral("IPAMincho");
}  // namespace family

QFont font(const QString& family, int pixelSize);

struct TextStyle {
    QColor fill = colour::ink;
    qreal weight = 0;  // extra stroke in the fill colour: the IPA faces have no bold
    QColor outline = Qt::transparent;
    qreal outlineWidth = 0;
    QColor rim = Qt::transparent;  // a second border outside the outline
    qreal rimWidth = 0;
};

// Lines split at '\n', placed in box by align; lineStep 0 takes the font's line spacing.
QPainterPath textPath(const QString& text, const QFont& font, const QRectF& box,
                      Qt::Alignment align = Qt::AlignCenter, qreal lineStep = 0);
void drawPathText(QPainter& p, const QPainterPath& path, const TextStyle& style);
void drawText(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
              const TextStyle& style, Qt::Alignment align = Qt::AlignCenter, qreal lineStep = 0);
// Hinted glyphs: crisper than outlines at small sizes.
void plainText(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
               const QColor& colour, Qt::Alignment align = Qt::AlignCenter);

void roundBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill,
              const QColor& border = Qt::transparent, qreal borderWidth = 0);
// A round box lifted off the page by a flat shadow below and to the right.
void liftedBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& border,
               qreal borderWidth, qreal lift = 3);
// A classic raised button face filling r edge to edge.
void raisedTile(QPainter& p, const QRectF& r, const QColor& face, qreal bevel = 2);
void sunkenBox(QPainter& p, const QRectF& r, const QColor& face);

// bend > 0 curves the shaft to the left of its direction, as a fraction of its length.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width,
           qreal bend = 0);
// A round number badge, the page's way of tying a step to a place in a sketch.
void badge(QPainter& p, QPointF centre, qreal radius, const QString& label, const QColor& colour);
// A dashed round ring around the place a step talks about.
void highlight(QPainter& p, const QRectF& r, const QColor& colour, qreal width = 3);

QColor mix(const QColor& a, const QColor& b, qreal t);

}  // namespace pictures
