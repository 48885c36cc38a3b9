// SPDX-License-Identifier: GPL-3.0-or-later
#include "draw.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pictures {

// Draws a picture's text, boxes, arrows and markers with the caller's QPainter. Text goes one of
// two ways: drawText has textPath lay out glyph outlines and drawPathText paint them with borders,
// while plainText leaves the layout to Qt. Both check first that the font covers the text, and end
// the run if it does not. Borders, bevels and shadows come from painting the larger area first and
// the smaller over it, so the order of the fills matters. Pen, brush and font changes sit between
// save and restore, so the painter comes back as it was.
QFont font(const QString& family, int pixelSize) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

namespace {
// A picture with a box where a letter should be is worse than no picture: stop the run.
void requireGlyphs(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    bool covered = true;
    // Goes by whole code points, so a character stored as two UTF-16 units is checked as one. Line
    // breaks are skipped because they need no glyph.
    for (const char32_t c : text.toUcs4())
        if (c != U'\n' && !fm.inFontUcs4(c)) covered = false;
    if (covered) return;
    std::fprintf(stderr, "makepictures: %s has no glyph for some of \"%s\"\n",
                 qPrintable(font.family()), qPrintable(text));
    std::exit(1);
}
}  // namespace

QPainterPath textPath(const QString& text, const QFont& font, const QRectF& box,
                      Qt::Alignment align, qreal lineStep) {
    requireGlyphs(font, text);
    const QFontMetricsF fm(font);
    const QStringList lines = text.split(u'\n');
    const qreal step = lineStep > 0 ? lineStep : fm.lineSpacing();
    // Centring on ascent+descent puts the middle of kana on the middle of the box.
    const qreal height = step * (lines.size() - 1) + fm.ascent() + fm.descent();
    qreal top = box.top();
    if (align & Qt::AlignVCenter) top = box.center().y() - height / 2;
    if (align & Qt::AlignBottom) top = box.bottom() - height;

    QPainterPath path;
    // With the default odd-even rule, places where contours overlap would become holes.
    path.setFillRule(Qt::WindingFill);
    for (int i = 0; i < lines.size(); ++i) {
        const qreal width = fm.horizontalAdvance(lines[i]);
        qreal x = box.left();
        if (align & Qt::AlignHCenter) x = box.center().x() - width / 2;
        if (align & Qt::AlignRight) x = box.right() - width;
        // addText wants the baseline, so the ascent is added to the line's top.
        path.addText(x, top + fm.ascent() + i * step, font, lines[i]);
    }
    return path;
}

void drawPathText(QPainter& p, const QPainterPath& path, const TextStyle& style) {
    p.save();
    p.setBrush(Qt::NoBrush);
    const auto stroke = [&](const QColor& c, qreal width) {
        p.strokePath(path, QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    // A stroke is centred on the glyph's edge, so only half its width shows outside; hence the
    // doubling. Weight 1, outline 3 and rim 2 give strokes of 11, 7 and 1, which leave 2 of rim
    // and 3 of outline visible. The widest must go first.
    if (style.rimWidth > 0)
        stroke(style.rim, 2 * (style.outlineWidth + style.rimWidth) + style.weight);
    if (style.outlineWidth > 0) stroke(style.outline, 2 * style.outlineWidth + style.weight);
    if (style.weight > 0) stroke(style.fill, style.weight);
    p.fillPath(path, style.fill);
    p.restore();
}

void drawText(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
              const TextStyle& style, Qt::Alignment align, qreal lineStep) {
    drawPathText(p, textPath(text, font, box, align, lineStep), style);
}

void plainText(QPainter& p, const QRectF& box, const QString& text, const QFont& font,
               const QColor& colour, Qt::Alignment align) {
    requireGlyphs(font, text);
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, int(align), text);
    p.restore();
}

void roundBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& border,
              qreal borderWidth) {
    p.save();
    // Half the border lies on each side of the path, so moving in by half keeps its outer edge on
    // r.
    const qreal inset = borderWidth / 2;
    // Qt draws a pen of width 0 as a one-pixel line, so no border needs NoPen.
    p.setPen(borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.restore();
}

void liftedBox(QPainter& p, const QRectF& r, qreal radius, const QColor& fill, const QColor& border,
               qreal borderWidth, qreal lift) {
    // The shadow goes down first and reaches past r by lift on the right and bottom, so the caller
    // needs room there.
    roundBox(p, r.translated(lift, lift), radius, QColor(0, 0, 0, 40));
    roundBox(p, r, radius, fill, border, borderWidth);
}

void raisedTile(QPainter& p, const QRectF& r, const QColor& face, qreal bevel) {
    p.save();
    p.setPen(Qt::NoPen);
    // Each fill leaves a strip of the last one showing: a dark pixel line at the right and bottom,
    // a light bevel at the top and left, a darker one opposite. With bevel 2, a 40 by 20 tile
    // keeps a face of 35 by 15.
    p.fillRect(r, face.darker(190));
    const QRectF inner = r.adjusted(0, 0, -1, -1);
    p.fillRect(inner, face.lighter(135));
    p.fillRect(inner.adjusted(bevel, bevel, 0, 0), face.darker(135));
    p.fillRect(inner.adjusted(bevel, bevel, -bevel, -bevel), face);
    p.restore();
}

void sunkenBox(QPainter& p, const QRectF& r, const QColor& face) {
    p.save();
    // The reverse of a raised tile: dark edges at the top and left, light ones at the bottom and
    // right, each one unit wide, so the face starts two units in.
    p.fillRect(r, QColor(128, 128, 128));
    p.fillRect(r.adjusted(1, 1, 0, 0), QColor(255, 255, 255));
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(64, 64, 64));
    p.fillRect(r.adjusted(2, 2, -1, -1), QColor(212, 212, 212));
    p.fillRect(r.adjusted(2, 2, -2, -2), face);
    p.restore();
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width, qreal bend) {
    const QPointF d = to - from;
    const qreal length = std::hypot(d.x(), d.y());
    // Shorter arrows have no usable direction, and a length of 0 would divide by zero below.
    if (length < 1) return;
    const QPointF normal(d.y() / length, -d.x() / length);
    // The curve itself bends half as far as its control point: length 100 and bend 0.2 put the
    // control 20 to the side and the curve's middle 10.
    const QPointF control = (from + to) / 2 + normal * bend * length;

    // The head points along the curve's last tangent, and the shaft stops inside it.
    QPointF tangent = to - control;
    tangent /= std::hypot(tangent.x(), tangent.y());
    const QPointF side(-tangent.y(), tangent.x());
    const qreal headLength = width * 3.4;
    const qreal headHalf = width * 2.3;
    const QPointF base = to - tangent * headLength;

    p.save();
    QPainterPath shaft(from);
    // Ends inside the head, whose base is a full headLength back, so the round cap neither shows
    // at the tip nor leaves a gap.
    shaft.quadTo(control, to - tangent * headLength * 0.6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shaft);
    QPolygonF head;
    head << to << base + side * headHalf << base - side * headHalf;
    // Rounds the head's corners and carries the tip past the target by 0.3 of the width.
    p.setPen(QPen(colour, width * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPolygon(head);
    p.restore();
}

void badge(QPainter& p, QPointF centre, qreal radius, const QString& label, const QColor& colour) {
    p.save();
    p.setPen(QPen(Qt::white, radius * 0.22));
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
    p.restore();
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // The label goes through the glyph check too, so a character the font lacks ends the run.
    drawText(p, box, label, font(family::gothic, qRound(radius * 1.35)),
             {.fill = Qt::white, .weight = radius * 0.1});
}

void highlight(QPainter& p, const QRectF& r, const QColor& colour, qreal width) {
    p.save();
    QPen pen(colour, width, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin);
    // Dash lengths count in pen widths: at width 3, 6.6 on and 4.8 off, and the round caps narrow
    // the visible gap to 1.8.
    pen.setDashPattern({2.2, 1.6});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Never more than half the shorter side: a ring 12 high gets radius 6.
    const qreal radius = std::min<qreal>(10, std::min(r.width(), r.height()) / 2);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// t of 0 gives a and 1 gives b; values outside that range can leave 0 to 255. Red 58 and 214 at
// 0.25 give 97. Alpha is not carried over, so the result is opaque.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    const auto blend = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(blend(a.red(), b.red()), blend(a.green(), b.green()), blend(a.blue(), b.blue()));
}

}  // namespace pictures
