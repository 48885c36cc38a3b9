// SPDX-License-Identifier: GPL-3.0-or-later
#include "marks.h"

#include "draw.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {
// Angles are radians. With y growing downward, a growing angle turns clockwise on screen, so the
// spiral below subtracts to turn the other way.
QPointF polar(QPointF centre, qreal radius, qreal angle) {
    return centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
}

// The same digits every run, so the pictures do not change between runs.
constexpr int kColumnDigits[10] = {3, 8, 1, 6, 4, 9, 0, 7, 2, 5};
constexpr int kRowDigits[10] = {6, 2, 7, 0, 9, 4, 1, 8, 5, 3};
}  // namespace

// Samples the stroke's path at 361 points, sets an edge half the local width to either side, and
// fills the band between. A pen stroke would have one width from end to end.
void brushCircle(QPainter& p, QPointF centre, qreal radius, qreal width, const QColor& colour) {
    constexpr int kSteps = 360;
    constexpr qreal kStartDegrees = 236;  // upper left, where the pen goes down
    constexpr qreal kSweepDegrees = 396;  // a little past the start
    QPolygonF outer;
    QPolygonF inner;
    qreal startWidth = 0;
    for (int i = 0; i <= kSteps; ++i) {
        const qreal s = qreal(i) / kSteps;
        // Subtracting turns the stroke counter-clockwise. It ends at 236 - 396 = -160 degrees, 36
        // degrees beyond its start.
        const qreal a = qDegreesToRadians(kStartDegrees - kSweepDegrees * s);
        // The hand drifts inward as it comes round, so the ends pass each other.
        const qreal r = radius * (1.0 + 0.025 * std::sin(2 * a + 0.6) - 0.13 * std::pow(s, 4));
        // Pressed on at the start, lifted off at the end.
        const qreal press = std::min<qreal>(1.0, 0.75 + s * 5);
        // Full width up to s = 0.8, then a straight fall: 0.6 at s = 0.9 and 0.2 at s = 1, so the
        // tail thins without vanishing.
        const qreal lift = s > 0.8 ? 1.0 - (s - 0.8) / 0.2 * 0.8 : 1.0;
        const qreal w = width * press * lift * (1.0 + 0.08 * std::sin(3 * a));
        if (i == 0) startWidth = w;
        const QPointF u(std::cos(a) * 1.03, std::sin(a));
        outer << centre + u * (r + w / 2);
        inner << centre + u * (r - w / 2);
    }
    // The inner edge is added backwards, so the polygon goes out along one side and home along the
    // other.
    QPolygonF stroke = outer;
    for (auto it = inner.crbegin(); it != inner.crend(); ++it) stroke << *it;

    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The last 36 degrees can lie over the first. Winding fill keeps the overlap solid, where the
    // odd-even rule would leave a hole.
    p.drawPolygon(stroke, Qt::WindingFill);
    const qreal a0 = qDegreesToRadians(kStartDegrees);
    // Rounds the blunt start. This is the loop's radius at s = 0, where the drift term is zero, so
    // the wobble and the 1.03 stretch must be changed in both places.
    const QPointF start = centre + QPointF(std::cos(a0) * 1.03, std::sin(a0)) * radius *
                                       (1.0 + 0.025 * std::sin(2 * a0 + 0.6));
    p.drawEllipse(start, startWidth / 2, startWidth / 2);
    p.restore();
}

void hanamaru(QPainter& p, QPointF centre, qreal radius, qreal penWidth, const QColor& colour) {
    QPainterPath spiral;
    {
        constexpr int kSteps = 400;
        constexpr qreal kTurns = 2.6;
        const qreal start = qDegreesToRadians(-100.0);
        for (int i = 0; i <= kSteps; ++i) {
            const qreal s = qreal(i) / kSteps;
            const qreal a = start - s * kTurns * 2 * M_PI;
            // The radius grows from 0.12 to 0.40 of the whole over 2.6 turns, so the coils lie
            // about 0.108 radius apart; a wider pen would merge them.
            const QPointF at = polar(centre, radius * (0.12 + 0.28 * s), a);
            if (i == 0)
                spiral.moveTo(at);
            else
                spiral.lineTo(at);
        }
    }

    QPainterPath petals;
    {
        // A trochoid wrapped round a circle, looping backwards at its outer points: each loop is a
        // petal.
        constexpr int kPetals = 8;
        constexpr int kSteps = 1800;
        // The line runs between 0.68 - 0.26 = 0.42 radius, just clear of the spiral's 0.40, and
        // 0.68 + 0.26 = 0.94 at the tips. Half the pen width is added to that.
        const qreal base = radius * 0.68;
        const qreal swell = radius * 0.26;
        const qreal loop = radius * 0.32;
        const qreal turn = -M_PI / 2;
        for (int i = 0; i <= kSteps; ++i) {
            const qreal t = 2 * M_PI * i / kSteps;
            const QPointF u(std::cos(t + turn), std::sin(t + turn));
            // v is u turned a quarter, the direction of travel. At a tip the loop term goes back
            // at 8 * 0.32 = 2.56 radius per unit of t against 0.94 forward, so the line crosses
            // itself.
            const QPointF v(-u.y(), u.x());
            const QPointF at = centre + u * (base + swell * std::cos(kPetals * t)) +
                               v * (-loop * std::sin(kPetals * t));
            if (i == 0)
                petals.moveTo(at);
            else
                petals.lineTo(at);
        }
        // A whole number of petals brings the last point back to the first; closing gives a join
        // there, not two line ends.
        petals.closeSubpath();
    }

    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(spiral);
    p.drawPath(petals);
    p.restore();
}

void friendlyFace(QPainter& p, QPointF c, qreal r) {
    const QColor skin(255, 226, 132);
    const QColor line(176, 108, 52);
    p.save();
    p.setPen(QPen(line, r * 0.07));
    p.setBrush(skin);
    p.drawEllipse(c, r, r);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 150, 150, 150));
    p.drawEllipse(c + QPointF(-0.56 * r, 0.2 * r), 0.17 * r, 0.11 * r);
    p.drawEllipse(c + QPointF(0.56 * r, 0.2 * r), 0.17 * r, 0.11 * r);

    // Eyes closed in a smile.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line.darker(130), r * 0.085, Qt::SolidLine, Qt::RoundCap));
    for (const qreal side : {-1.0, 1.0}) {
        const QPointF eye = c + QPointF(side * 0.34 * r, -0.1 * r);
        // drawArc counts sixteenths of a degree, counter-clockwise from three o'clock: 20 to 160
        // degrees is the top of the ellipse, so the eye arches upward.
        const QRectF arc(eye.x() - 0.14 * r, eye.y() - 0.1 * r, 0.28 * r, 0.24 * r);
        p.drawArc(arc, 20 * 16, 140 * 16);
    }

    // An open smile with a tongue.
    QPainterPath mouth;
    const QRectF lips(c.x() - 0.3 * r, c.y() + 0.08 * r, 0.6 * r, 0.5 * r);
    mouth.moveTo(lips.left(), lips.top() + lips.height() * 0.25);
    mouth.cubicTo(lips.left() + lips.width() * 0.3, lips.top() + lips.height() * 0.32,
                  lips.right() - lips.width() * 0.3, lips.top() + lips.height() * 0.32,
                  lips.right(), lips.top() + lips.height() * 0.25);
    mouth.cubicTo(lips.right() - lips.width() * 0.05, lips.bottom(),
                  lips.left() + lips.width() * 0.05, lips.bottom(), lips.left(),
                  lips.top() + lips.height() * 0.25);
    p.setPen(QPen(line.darker(130), r * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(196, 72, 64));
    p.drawPath(mouth);
    // The tongue spans 0.43 r to 0.69 r below the centre but the mouth ends near 0.49 r, so the
    // clip leaves just its top. The clip must go before the drop is drawn, as that lies outside
    // the mouth.
    p.setClipPath(mouth);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 140, 150));
    p.drawEllipse(QPointF(c.x(), lips.bottom() - 0.02 * r), 0.17 * r, 0.13 * r);
    p.setClipping(false);

    // A drop of sweat: an "oops", not a scolding.
    QPainterPath drop;
    const QPointF tip = c + QPointF(0.78 * r, -0.78 * r);
    const qreal d = 0.16 * r;
    drop.moveTo(tip);
    drop.cubicTo(tip + QPointF(-d * 0.2, d * 1.2), tip + QPointF(-d * 1.3, d * 1.9),
                 tip + QPointF(0, d * 2.2));
    drop.cubicTo(tip + QPointF(d * 1.3, d * 1.9), tip + QPointF(d * 0.2, d * 1.2), tip);
    p.setPen(QPen(QColor(70, 140, 210), r * 0.04));
    p.setBrush(QColor(170, 214, 255));
    p.drawPath(drop);
    p.restore();
}

void gridMotif(QPainter& p, const QRectF& r, const GridLook& look) {
    const qreal cw = r.width() / 11;
    const qreal ch = r.height() / 11;
    const auto cell = [&](int row, int column) {
        return QRectF(r.left() + column * cw, r.top() + row * ch, cw, ch);
    };
    p.save();
    p.fillRect(r, Qt::white);
    p.fillRect(cell(0, 0), look.corner);
    for (int i = 1; i <= 10; ++i) {
        p.fillRect(cell(0, i), look.columnHeader);
        p.fillRect(cell(i, 0), look.rowHeader);
    }
    // k counts answer cells in reading order: k = 23 is row 3, column 4. The last filled cell
    // takes the asked colour even where the pattern says retried, as k = 11 does with filled = 12.
    // Above 100, no cell gets the asked colour.
    for (int k = 0; k < look.filled && k < 100; ++k) {
        const QColor c = k == look.filled - 1 ? colour::cellAsked
                         : k % 7 == 4         ? colour::cellRetried
                                              : colour::cellSolved;
        p.fillRect(cell(1 + k / 10, 1 + k % 10), c);
    }

    // Lines come after the fills, which would otherwise cover part of their width.
    p.setPen(QPen(look.line, std::max<qreal>(1, cw / 14)));
    for (int i = 0; i <= 11; ++i) {
        p.drawLine(QPointF(r.left() + i * cw, r.top()), QPointF(r.left() + i * cw, r.bottom()));
        p.drawLine(QPointF(r.left(), r.top() + i * ch), QPointF(r.right(), r.top() + i * ch));
    }
    // The quarters and the headers stand out as on a real sheet.
    p.setPen(QPen(look.line, std::max<qreal>(1.5, cw / 7)));
    for (const int i : {1, 6}) {
        p.drawLine(QPointF(r.left() + i * cw, r.top()), QPointF(r.left() + i * cw, r.bottom()));
        p.drawLine(QPointF(r.left(), r.top() + i * ch), QPointF(r.right(), r.top() + i * ch));
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.restore();

    // Cells under 9 pixels get no digits: a 56-pixel grid has cells of about 5.
    if (!look.digits || ch < 9) return;
    const QFont digitFont = font(family::gothic, qRound(ch * 0.72));
    drawText(p, cell(0, 0), QStringLiteral("＋"), digitFont, {.fill = Qt::white, .weight = 0.8});
    for (int i = 0; i < 10; ++i) {
        plainText(p, cell(0, i + 1), QString::number(kColumnDigits[i]), digitFont, colour::ink);
        plainText(p, cell(i + 1, 0), QString::number(kRowDigits[i]), digitFont, colour::ink);
    }
}

void sparkle(QPainter& p, QPointF c, qreal r, const QColor& colour) {
    QPainterPath star;
    // A straight side would pass 0.5 r out on both axes. With this control point the curve's
    // middle is at 0.25 r + 0.5 * 0.22 r = 0.36 r, which hollows the sides.
    const qreal waist = r * 0.22;
    star.moveTo(c + QPointF(0, -r));
    star.quadTo(c + QPointF(waist, -waist), c + QPointF(r, 0));
    star.quadTo(c + QPointF(waist, waist), c + QPointF(0, r));
    star.quadTo(c + QPointF(-waist, waist), c + QPointF(-r, 0));
    star.quadTo(c + QPointF(-waist, -waist), c + QPointF(0, -r));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(star);
    p.restore();
}

}  // namespace pictures
