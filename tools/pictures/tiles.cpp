// SPDX-License-Identifier: GPL-3.0-or-later
#include "draw.h"
#include "marks.h"
#include "pictures.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <QVector>

namespace pictures {

namespace {
// Seven characters, matching the seven colours logo() passes in. Each must be a single UTF-16
// unit, because colourfulTitle() cuts the text up with mid(i, 1).
constexpr const char16_t* kTitle = u"ロッカム百ます";

// Each letter of the name in its own colour, all sharing one white border and one dark rim, so
// neighbours never paint over each other's border.
void colourfulTitle(QPainter& p, const QRectF& box, const QFont& f,
                    const QVector<QColor>& colours) {
    const QString text = QString::fromUtf16(kTitle);
    const QPainterPath whole = textPath(text, f, box, Qt::AlignCenter);
    const QFontMetricsF fm(f);
    // Where the first letter starts when the whole text is centred by its advance. The letters are
    // placed one by one from here, to land on the white shape drawn from the whole text.
    const qreal left = box.center().x() - fm.horizontalAdvance(text) / 2;

    p.save();
    // The shadow goes down first, 3 right and 4 down. Its outline of 7.5 is the white border's 5
    // plus the rim's 2.5, so that it matches the bordered word and not the bare letters.
    p.translate(3, 4);
    const QColor shadow = mix(colour::paper, colour::navy, 0.3);
    drawPathText(p, whole, {.fill = shadow, .outline = shadow, .outlineWidth = 7.5});
    p.restore();
    // Border and rim are drawn once for the whole word, before any coloured letter. Drawn letter
    // by letter, each border would cut into the letter before it.
    drawPathText(p, whole,
                 {.fill = Qt::white,
                  .outline = Qt::white,
                  .outlineWidth = 5,
                  .rim = colour::navy,
                  .rimWidth = 2.5});

    // Each letter gets a box as wide as its own advance, and x moves on by the same amount. The
    // colours wrap round, so an eighth letter would take the first colour again; the list must not
    // be empty.
    qreal x = left;
    for (int i = 0; i < text.size(); ++i) {
        const QString letter = text.mid(i, 1);
        const qreal advance = fm.horizontalAdvance(letter);
        const QPainterPath glyph =
            textPath(letter, f, QRectF(x, box.top(), advance, box.height()), Qt::AlignCenter);
        drawPathText(p, glyph, {.fill = colours[i % colours.size()], .weight = 1.5});
        x += advance;
    }
}

// A card on the window colour: the marks sit on it like a stamp on a page.
void card(QPainter& p, QSize size, const QColor& border) {
    p.fillRect(QRect(QPoint(0, 0), size), colour::window);
    // The box leaves 5 pixels at the left and top but 7 at the right and bottom. On the 225 wide
    // mark it runs from 5 to 218.
    liftedBox(p, QRectF(5, 5, size.width() - 12, size.height() - 12), 18, colour::paper, border,
              3.5, 3);
}
}  // namespace

void placed(QPainter& p, const QRectF& target, QSize size, void (*picture)(QPainter&)) {
    p.save();
    p.translate(target.topLeft());
    // The two axes scale separately: a 99 by 35 picture in a 198 by 35 target gets factors 2 and
    // 1. The translation comes first so that it stays in page units; the clip comes after the
    // scaling, so it is given in the picture's own pixels and keeps the drawing inside target.
    // Neither side of size may be 0.
    p.scale(target.width() / size.width(), target.height() / size.height());
    p.setClipRect(QRectF(0, 0, size.width(), size.height()));
    picture(p);
    p.restore();
}

void logo(QPainter& p) {
    const QRectF all(QPointF(0, 0), kLogoSize);
    p.fillRect(all, colour::window);
    // The windows lay a picture or the menu buttons over the logo's lower part, so the banner
    // keeps to the upper part and leaves the rest in the window colour.
    const QRectF banner(0, 0, all.width(), 140);
    // On the 633 wide logo this box runs from (4, 4) to (625, 132). The light line after it runs
    // from (11, 11) to (618, 125), 7 pixels inside on every side.
    liftedBox(p, banner.adjusted(4, 4, -8, -8), 22, colour::paper, QColor(96, 152, 220), 4, 4);
    roundBox(p, banner.adjusted(11, 11, -15, -15), 16, Qt::transparent, QColor(200, 222, 246), 2);

    // The grid motif, tilted as if a sheet had been dropped on the banner.
    p.save();
    const QRectF grid(30, 24, 92, 92);
    // Moving to the centre (76, 70), turning and moving back tilts the grid about its own middle.
    // A bare rotate would swing it about the painter's origin. The shadow and the white sheet are
    // drawn inside the same transform, so they tilt with it.
    p.translate(grid.center());
    p.rotate(-7);
    p.translate(-grid.center());
    p.fillRect(grid.adjusted(-3, -3, 8, 8).translated(2, 2), QColor(36, 56, 104, 60));
    p.fillRect(grid.adjusted(-5, -5, 5, 5), Qt::white);
    gridMotif(p, grid, {.filled = 37});
    p.restore();

    colourfulTitle(
        p, QRectF(150, 14, 460, 78), font(family::propGothic, 62),
        {QColor(238, 84, 70), QColor(246, 150, 36), QColor(90, 180, 80), QColor(60, 130, 220),
         QColor(226, 40, 60), QColor(236, 104, 160), QColor(140, 96, 210)});

    const QRectF pill(210, 94, 340, 32);
    // A radius of 16 is half the pill's height of 32, which makes the ends half circles.
    roundBox(p, pill, 16, QColor(255, 236, 150), QColor(240, 190, 70), 2.5);
    drawText(p, pill, QStringLiteral("たのしく けいさん れんしゅう"), font(family::propGothic, 20),
             {.fill = QColor(120, 72, 20), .weight = 0.8});

    sparkle(p, QPointF(160, 24), 11, QColor(255, 196, 40));
    sparkle(p, QPointF(604, 30), 9, QColor(120, 190, 250));
    sparkle(p, QPointF(584, 112), 8, QColor(250, 140, 170));
    sparkle(p, QPointF(176, 114), 7, QColor(130, 200, 120));
}

void rightMark(QPainter& p) {
    card(p, kMarkSize, QColor(244, 176, 176));
    sparkle(p, QPointF(38, 40), 11, QColor(255, 200, 60));
    sparkle(p, QPointF(190, 52), 8, QColor(255, 170, 190));
    sparkle(p, QPointF(186, 182), 10, QColor(255, 200, 60));
    brushCircle(p, QPointF(111, 112), 74, 21, colour::marking);
    drawText(p, QRectF(0, 204, 219, 56), QStringLiteral("せいかい！"), font(family::propGothic, 42),
             {.fill = colour::marking, .weight = 1.6, .outline = Qt::white, .outlineWidth = 3});
}

void wrongMark(QPainter& p) {
    card(p, kMarkSize, QColor(164, 196, 236));
    friendlyFace(p, QPointF(110, 104), 68);
    drawText(p, QRectF(0, 186, 219, 48), QStringLiteral("もういちど"), font(family::propGothic, 36),
             {.fill = colour::blue, .weight = 1.4, .outline = Qt::white, .outlineWidth = 3});
    // This box starts at 230 while the one above ends at 234. The lines of text share those 4
    // pixels, and this one is painted on top.
    drawText(p, QRectF(0, 230, 219, 38), QStringLiteral("がんばろう！"),
             font(family::propGothic, 27),
             {.fill = colour::orange, .weight = 1.2, .outline = Qt::white, .outlineWidth = 2});
}

void passMark(QPainter& p) {
    card(p, kPassSize, QColor(246, 190, 96));
    hanamaru(p, QPointF(146, 110), 98, 6, colour::marking);

    // A ribbon across the foot, notched at both ends.
    const QRectF band(22, 214, 248, 46);
    QPolygonF ribbon;
    // Clockwise from the top left, with an extra point at mid height on each side, pulled in by
    // 12. The band runs from 22 to 270, so the notches reach in to x = 34 and x = 258.
    ribbon << band.topLeft() << band.topRight() << QPointF(band.right() - 12, band.center().y())
           << band.bottomRight() << band.bottomLeft()
           << QPointF(band.left() + 12, band.center().y());
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    // The shadow is the same polygon moved by (2, 3), and has to be painted before the ribbon that
    // covers most of it.
    p.drawPolygon(ribbon.translated(2, 3));
    p.setBrush(QColor(240, 96, 120));
    p.drawPolygon(ribbon);
    p.setBrush(QColor(255, 140, 160));
    // The light strip runs from x = 36 to x = 256, just between the tips of the notches.
    p.drawRect(QRectF(band.left() + 14, band.top() + 4, band.width() - 28, 5));
    p.restore();
    drawText(
        p, band, QStringLiteral("ごうかく！"), font(family::propGothic, 31),
        {.fill = Qt::white, .weight = 1.4, .outline = QColor(190, 50, 80), .outlineWidth = 1.5});
    drawText(p, QRectF(0, 258, 291, 26), QStringLiteral("よくできました"),
             font(family::propGothic, 20), {.fill = QColor(200, 60, 90), .weight = 0.8});

    sparkle(p, QPointF(34, 34), 12, QColor(255, 200, 60));
    sparkle(p, QPointF(260, 36), 10, QColor(255, 170, 190));
    sparkle(p, QPointF(262, 186), 9, QColor(255, 200, 60));
    sparkle(p, QPointF(30, 190), 8, QColor(120, 190, 250));
}

void startFace(QPainter& p) {
    const QRectF all(QPointF(0, 0), kStartSize);
    p.fillRect(all, QColor(246, 132, 30));
    roundBox(p, QRectF(3, 2, all.width() - 6, 13), 6, QColor(255, 176, 96));

    QPolygonF play;
    play << QPointF(12, 9) << QPointF(27, 17.5) << QPointF(12, 26);
    p.save();
    // The triangle is drawn twice. The dark pen, 4 wide, reaches 2 pixels outside the outline; the
    // white pen, 2 wide, then covers the inner one, leaving a dark rim 1 pixel wide.
    p.setPen(QPen(QColor(176, 70, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(play);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(play);
    p.restore();

    drawText(p, QRectF(30, 0, 66, all.height()), QStringLiteral("はじめ"),
             font(family::propGothic, 23),
             {.fill = Qt::white, .weight = 1.2, .outline = QColor(176, 70, 0), .outlineWidth = 2});
}

void backTile(QPainter& p) {
    const QRectF all(QPointF(0, 0), kBackSize);
    raisedTile(p, all, colour::backButton);

    // A fat arrow pointing left, rounded so it looks soft.
    QPolygonF shape;
    // The arrow is symmetrical about y = 16.5, half the tile's height of 33: its head spans 6 to
    // 27 and its shaft 12 to 21. Change the points in pairs to keep it level.
    shape << QPointF(8, 16.5) << QPointF(20, 6) << QPointF(20, 12) << QPointF(33, 12)
          << QPointF(33, 21) << QPointF(20, 21) << QPointF(20, 27);
    p.save();
    // Wide white pen first, narrow blue pen second, so that a white rim 1 pixel wide is left round
    // the blue arrow. The round joins soften its corners.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(shape);
    p.setPen(QPen(colour::blue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour::blue);
    p.drawPolygon(shape);
    p.restore();

    drawText(p, QRectF(36, 0, 64, all.height()), QStringLiteral("もどる"),
             font(family::propGothic, 20), {.fill = colour::navy, .weight = 0.9});
}

void helpTile(QPainter& p) {
    const QRectF all(QPointF(0, 0), kHelpSize);
    raisedTile(p, all, QColor(255, 236, 170));
    const QPointF centre(32.5, 21);
    p.save();
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(colour::leaf);
    // The disc spans y = 6 to 36, which keeps it clear of the caption's box starting at 38.
    p.drawEllipse(centre, 15, 15);
    p.restore();
    drawText(p, QRectF(centre.x() - 15, centre.y() - 15, 30, 31), QStringLiteral("？"),
             font(family::gothic, 24), {.fill = Qt::white, .weight = 1.4});
    plainText(p, QRectF(0, 38, all.width(), 16), QStringLiteral("つかいかた"),
              font(family::propGothic, 12), QColor(96, 60, 10));
}

void appIcon(QPainter& p) {
    const QRectF tile(8, 8, 240, 240);
    // The shadow lies 4 lower than the tile and ends at y = 252, still inside the 256 pixel icon.
    roundBox(p, tile.translated(0, 4), 46, QColor(40, 90, 60, 70));
    roundBox(p, tile, 46, QColor(124, 198, 136), QColor(70, 150, 90), 5);
    roundBox(p, tile.adjusted(18, 18, -18, -18), 22, Qt::white);
    gridMotif(p, QRectF(36, 36, 154, 154), {.filled = 34});

    // The badge comes last because it covers the grid's lower right corner: the grid ends at 190
    // and the disc starts at 122. With half of its 7 wide pen it reaches 241.5, inside the tile's
    // edge at 248.
    const QPointF badgeCentre(180, 180);
    p.save();
    p.setPen(QPen(Qt::white, 7));
    p.setBrush(colour::marking);
    p.drawEllipse(badgeCentre, 58, 58);
    p.restore();
    drawText(p, QRectF(badgeCentre.x() - 58, badgeCentre.y() - 58, 116, 118), QStringLiteral("百"),
             font(family::gothic, 78), {.fill = Qt::white, .weight = 2.5});
}

}  // namespace pictures
