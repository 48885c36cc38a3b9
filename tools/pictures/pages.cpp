// SPDX-License-Identifier: GPL-3.0-or-later
#include "draw.h"
#include "marks.h"
#include "pictures.h"
#include "screen.h"
#include "windows.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {
constexpr int kBodyPixels = 18;
// From one line's top to the next. Both richText and boxHeight use it, so a box grows in step with
// its text.
constexpr qreal kLineStep = 25;
constexpr qreal kBadgeRadius = 14;
constexpr qreal kSketchBadgeRadius = 12;
// Just below the title strip, whose lower copy ends at y = 63.
constexpr QPointF kSketchAt{14, 70};
constexpr qreal kColumnGap = 16;

// One colour per step number, the same on the step's box and on its badge in the sketch.
QColor stepColour(int number) {
    static const QColor colours[] = {QColor(234, 92, 60),  QColor(56, 116, 210),
                                     QColor(52, 156, 82),  QColor(146, 92, 200),
                                     QColor(222, 76, 136), QColor(214, 130, 16)};
    // Numbers start at 1; 0 would give index -1. After six the colours repeat, so 7 looks like 1.
    return colours[(number - 1) % 6];
}
// Notes carry a star and this colour in place of a number, in the column and in the sketch alike,
// so a reader can match the two.
const QColor kNoteColour(232, 150, 20);
const QString kNoteMark = QStringLiteral("★");

// Fills the whole page with paper, so it has to run before anything else is drawn.
void pageBase(QPainter& p, const QString& title) {
    const QRectF all(QPointF(0, 0), kPageSize);
    p.fillRect(all, colour::paper);
    p.save();
    p.setPen(QPen(QColor(150, 178, 166), 3));
    p.setBrush(Qt::NoBrush);
    // Half of the 3-pixel pen falls on either side of the line; moving in by 1.5 keeps the frame's
    // full width on the page.
    p.drawRect(all.adjusted(1.5, 1.5, -1.5, -1.5));
    p.restore();

    const QRectF strip(10, 10, all.width() - 20, 50);
    // The darker copy goes first and 3 pixels lower, so it shows as a rim under the strip.
    roundBox(p, strip.translated(0, 3), 16, QColor(48, 92, 170));
    roundBox(p, strip, 16, QColor(92, 150, 226));
    const QRectF pill(20, 19, 118, 32);
    roundBox(p, pill, 16, Qt::white);
    drawText(p, pill, QStringLiteral("つかいかた"), font(family::propGothic, 19),
             {.fill = colour::blue, .weight = 0.8});
    drawText(p, QRectF(152, strip.top(), 460, strip.height()), title, font(family::propGothic, 26),
             {.fill = Qt::white, .weight = 1, .outline = colour::navy, .outlineWidth = 2},
             Qt::AlignLeft | Qt::AlignVCenter);

    // The four operations as little balls: the program's colours, a cheerful full stop.
    const QColor balls[] = {colour::addition, colour::subtraction, colour::multiplication,
                            colour::division};
    const char16_t* signs[] = {u"＋", u"－", u"×", u"÷"};
    for (int i = 0; i < 4; ++i) {
        // Centres 34 apart leave 4 pixels between balls that measure 28 plus a 2-pixel outline.
        // The last centre is 28 from the strip's right end.
        const QPointF c(strip.right() - 130 + i * 34, strip.center().y());
        p.save();
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(balls[i]);
        p.drawEllipse(c, 14, 14);
        p.restore();
        drawText(p, QRectF(c.x() - 14, c.y() - 14, 28, 29), QString::fromUtf16(signs[i]),
                 font(family::gothic, 20), {.fill = colour::navy, .weight = 1});
    }
}

// Text with the words in 「」 picked out in the step's colour: they are what to look for on
// screen.
void richText(QPainter& p, QPointF topLeft, const QString& text, const QFont& f,
              const QColor& emphasis) {
    // Lines break only at a newline, so the caller must cut the text to fit its box. A line is
    // drawn as a row of runs, and x carries the end of one run over to the start of the next.
    const QFontMetricsF fm(f);
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        qreal x = topLeft.x();
        const qreal top = topLeft.y() + i * kLineStep;
        // Starts afresh on every line, so a quotation that runs over a line break would lose its
        // colour there.
        bool quoted = false;
        QString run;
        // Draws with the style that quoted selects at that moment, so the branches below must call
        // it before they change the flag.
        const auto flush = [&] {
            if (run.isEmpty()) return;
            const qreal width = fm.horizontalAdvance(run);
            const QPainterPath path =
                textPath(run, f, QRectF(x, top, width, kLineStep), Qt::AlignLeft | Qt::AlignTop);
            if (quoted)
                drawPathText(p, path, {.fill = emphasis.darker(115), .weight = 0.9});
            else
                drawPathText(p, path, {.fill = colour::ink, .weight = 0.3});
            x += width;
            run.clear();
        };
        for (const QChar c : lines[i]) {
            // The brackets themselves stay in plain ink. In 「はじめ」を the opening bracket is drawn
            // first, then はじめ in colour, then 」を as one plain run.
            if (c == u'「') {
                run += c;
                flush();
                quoted = true;
            } else if (c == u'」') {
                flush();
                quoted = false;
                run += c;
            } else {
                run += c;
            }
        }
        // Draws what is left after the last bracket, or the whole line if it has none.
        flush();
    }
}

qreal boxHeight(const QString& text) {
    // The last line has no newline after it, hence the 1; an empty text still counts as one line.
    const qsizetype lines = text.count(u'\n') + 1;
    // The 18 is 9 pixels above the text and 9 below. One line gives 43, raised to the 44 that a
    // badge with its margins takes; two lines give 68 and four give 118.
    return std::max<qreal>(2 * kBadgeRadius + 16, 18 + lines * kLineStep);
}

// A step of the page: its badge, its words, its colour. Returns where it sits.
QRectF stepBox(QPainter& p, QPointF topLeft, qreal width, const QString& label, const QString& text,
               const QColor& accent) {
    const QRectF box(topLeft, QSizeF(width, boxHeight(text)));
    liftedBox(p, box, 12, Qt::white, accent, 2.5, 3);
    badge(p, QPointF(box.left() + 8 + kBadgeRadius, box.top() + 8 + kBadgeRadius), kBadgeRadius,
          label, accent);
    // The text starts 48 pixels in, 12 past the badge, and 9 down, which is half of the 18 that
    // boxHeight allows.
    richText(p, QPointF(box.left() + 2 * kBadgeRadius + 20, box.top() + 9), text,
             font(family::propGothic, kBodyPixels), accent);
    return box;
}

// Limits each coordinate to the rectangle's range. A point outside lands on the nearest edge or
// corner; a point inside comes back unchanged, which pointAt sees as a distance of zero.
QPointF nearestOnEdge(const QRectF& r, QPointF from) {
    return QPointF(std::clamp(from.x(), r.left(), r.right()),
                   std::clamp(from.y(), r.top(), r.bottom()));
}

// Rings a part of the sketch and ties it to a badge placed nearby (both in window pixels).
void pointAt(QPainter& p, const Sketch& s, const QRectF& target, QPointF badgeAt,
             const QString& label, const QColor& accent) {
    // The margin is added after the change to page pixels, so it stays 2.5 whatever the scale of
    // the sketch.
    const QRectF ring = s.at(target).adjusted(-2.5, -2.5, 2.5, 2.5);
    // The wider white ring goes underneath and leaves a pale rim, so the coloured one stands out
    // on any window colour.
    highlight(p, ring, Qt::white, 5);
    highlight(p, ring, accent, 3);
    const QPointF centre = s.at(badgeAt);
    const QPointF end = nearestOnEdge(ring.adjusted(-2, -2, 2, 2), centre);
    const QPointF d = end - centre;
    const qreal length = std::hypot(d.x(), d.y());
    // At 20 pixels or less the badge is close enough to need no arrow. The test also keeps d /
    // length from dividing by zero when the badge stands inside the ring.
    if (length > kSketchBadgeRadius + 8) {
        // Starts 10 pixels from the centre, inside the badge's radius of 12. The badge is drawn
        // last and covers the arrow's tail, so no gap shows between them.
        const QPointF start = centre + d / length * (kSketchBadgeRadius - 2);
        arrow(p, start, end, Qt::white, 5.5);
        arrow(p, start, end, accent, 3);
    }
    badge(p, centre, kSketchBadgeRadius, label, accent);
}

// Takes label and colour from the number just as StepColumn::step does, so a badge and its step
// match.
void pointAt(QPainter& p, const Sketch& s, const QRectF& target, QPointF badgeAt, int number) {
    pointAt(p, s, target, badgeAt, QString::number(number), stepColour(number));
}

// The steps, stacked down the page to the right of the sketch.
class StepColumn {
public:
    // The first box is level with the sketch's top and 16 pixels to its right. The painter is held
    // by reference and must outlive the column.
    StepColumn(QPainter& p, const Sketch& s, qreal gap = 10)
        : p_(p), left_(s.outer.right() + kColumnGap), top_(s.outer.top()), gap_(gap) {}

    QRectF step(int number, const QString& text) {
        return add(QString::number(number), text, stepColour(number));
    }
    QRectF note(const QString& text) { return add(kNoteMark, text, kNoteColour); }

private:
    QRectF add(const QString& label, const QString& text, const QColor& accent) {
        // Boxes stop 14 pixels short of the page's right side, the same margin the sketch has on
        // the left.
        const qreal width = kPageSize.width() - 14 - left_;
        const QRectF box = stepBox(p_, QPointF(left_, top_), width, label, text, accent);
        // Moves the start of the next box down, so the order of calls is the order on the page.
        // The caller chooses texts and a gap that fit the page's height.
        top_ = box.bottom() + gap_;
        return box;
    }

    QPainter& p_;
    qreal left_;
    qreal top_;
    qreal gap_;
};

// A white panel under the sketch for a legend or a picture story.
QRectF underPanel(QPainter& p, const Sketch& s, const QString& heading) {
    // Takes the height the sketch leaves, from 12 pixels below it to 10 above the page's end, so a
    // taller sketch makes a lower panel.
    const QRectF panel(s.outer.left(), s.outer.bottom() + 12, s.outer.width(),
                       kPageSize.height() - 10 - (s.outer.bottom() + 12));
    liftedBox(p, panel, 12, Qt::white, QColor(150, 178, 166), 2, 3);
    // A heading uses the panel's top 32 pixels; without one that space is free for the caller's
    // drawing.
    if (!heading.isEmpty())
        drawText(p, QRectF(panel.left() + 14, panel.top() + 6, panel.width() - 28, 26), heading,
                 font(family::propGothic, 17), {.fill = colour::ink, .weight = 0.5},
                 Qt::AlignLeft | Qt::AlignVCenter);
    return panel;
}

void chip(QPainter& p, const QRectF& r, const QColor& fill, const QString& text) {
    roundBox(p, r, 8, fill, fill.darker(135), 2);
    drawText(p, r, text, font(family::propGothic, 17), {.fill = colour::ink, .weight = 0.5});
}

void printer(QPainter& p, const QRectF& r) {
    p.save();
    // The parts are painted back to front: the body covers the foot of this sheet, and the printed
    // sheet then overlaps the body by 4 pixels, so it seems to come out of it.
    const QRectF sheetIn(r.left() + r.width() * 0.22, r.top(), r.width() * 0.56, r.height() * 0.4);
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(sheetIn);
    const QRectF body(r.left(), r.top() + r.height() * 0.3, r.width(), r.height() * 0.45);
    roundBox(p, body, 7, QColor(120, 150, 196), QColor(70, 96, 140), 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 230, 120));
    p.drawEllipse(QPointF(body.right() - 10, body.top() + 10), 3.5, 3.5);
    const QRectF sheetOut(r.left() + r.width() * 0.18, body.bottom() - 4, r.width() * 0.64,
                          r.bottom() - body.bottom() + 4);
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(sheetOut);
    p.restore();
    // The grid's height gives way on a short sheet. With r 60 high the sheet is 0.25 * 60 + 4 =
    // 19, so the grid is 16 wide and 11 high.
    gridMotif(p,
              QRectF(sheetOut.center().x() - 8, sheetOut.top() + 6, 16,
                     std::min<qreal>(16, sheetOut.height() - 8)),
              {.digits = false});
}

}  // namespace

void pageUnitsPractice(QPainter& p, const QString& screens) {
    const Screen units = Screen::load(screens, QStringLiteral("page-units-practice"));
    pageBase(p, QStringLiteral("けいさんを えらんで れんしゅう"));
    const Sketch s = drawScreenSketch(p, kSketchAt, 0.56, units);

    // The strip "たし算　２ケタ＋２ケタ" and its three buttons.
    const QRectF counts = units.controls(QStringLiteral("Command1"), 11, 13);
    QRectF words = units.control(QStringLiteral("Label1(5)"));
    // Ends the ring around the words 4 window pixels before the buttons, which get a ring of their
    // own. Only the right edge moves.
    words.setRight(counts.left() - 4);
    // Badge places are window pixels picked for this window's layout, so they need another look
    // when the window changes. The shared y of 538 puts badges 1 and 2 in one row.
    pointAt(p, s, words, QPointF(130, 538), 1);
    pointAt(p, s, counts, QPointF(364, 538), 2);
    pointAt(p, s, units.controls(QStringLiteral("Command1"), 34, 50), QPointF(560, 452), kNoteMark,
            kNoteColour);
    // The star above has no number, so the count goes on from 2 to 3 here and in the column.
    pointAt(p, s, units.control(QStringLiteral("Command2")), QPointF(626, 524), 3);

    StepColumn steps(p, s);
    steps.step(1, QStringLiteral("やりたい けいさんの\n"
                                 "おびを えらぼう。"));
    steps.step(2, QStringLiteral("もんだいの かず\n"
                                 "「100」「50」「30」の\n"
                                 "どれかを おすと\n"
                                 "はじまるよ。"));
    steps.note(
        QStringLiteral("みぎの ボタンは\n"
                       "いろいろな けいさんが\n"
                       "まざって でる\n"
                       "「ごちゃまぜ」だよ。"));
    steps.step(3, QStringLiteral("「もどる」を おすと\n"
                                 "メニューに もどるよ。"));

    const QRectF panel = underPanel(p, s, QStringLiteral("おびの いろで けいさんが わかるよ。"));
    // One strip of each operation gives its colour.
    const char16_t* strips[] = {u"Label1(0)", u"Label1(6)", u"Label1(11)", u"Label1(13)"};
    // Matched to strips by position: the first name is drawn on the colour of the first strip, so
    // both lists must keep one order.
    const char16_t* names[] = {u"たし算", u"ひき算", u"かけ算", u"わり算"};
    // Takes off 14 pixels at either side and three gaps of 10. A panel 500 wide gives (500 - 28 -
    // 30) / 4 = 110.5 per chip.
    const qreal chipWidth = (panel.width() - 28 - 3 * 10) / 4;
    for (int i = 0; i < 4; ++i)
        chip(p, QRectF(panel.left() + 14 + i * (chipWidth + 10), panel.top() + 40, chipWidth, 36),
             units.back(QString::fromUtf16(strips[i])), QString::fromUtf16(names[i]));
}

void pageUnitsSheet(QPainter& p, const QString& screens) {
    const Screen units = Screen::load(screens, QStringLiteral("page-units-squaresheet"));
    pageBase(p, QStringLiteral("百ますの プリントを つくろう"));
    const Sketch s = drawScreenSketch(p, kSketchAt, 0.56, units);

    const QRectF hundred = units.control(QStringLiteral("Command1(11)"));
    // One button stands for all the sheets. The badge takes its x from the button's centre, so the
    // arrow runs straight up.
    pointAt(p, s, hundred, QPointF(hundred.center().x(), 538), 1);
    const QRectF division = units.control(QStringLiteral("Label1(13)"));
    pointAt(p, s, division, QPointF(division.right() + 70, division.center().y()), kNoteMark,
            kNoteColour);
    pointAt(p, s, units.control(QStringLiteral("Command2")), QPointF(626, 524), 3);

    StepColumn steps(p, s);
    steps.step(1, QStringLiteral("つくりたい けいさんの\n"
                                 "ボタンを おそう。"));
    // This step has no badge in the sketch, as it speaks of the sheet's window; its number appears
    // in the picture story instead.
    steps.step(2, QStringLiteral("百ますの シートが\n"
                                 "でて くるよ。\n"
                                 "シートの がめんで\n"
                                 "「印刷」を おすと\n"
                                 "いんさつ できるよ。"));
    steps.note(
        QStringLiteral("わり算の シートは\n"
                       "ないよ。"));
    steps.step(3, QStringLiteral("「もどる」を おすと\n"
                                 "メニューに もどるよ。"));

    // The story of a sheet: press, see it, print it.
    const QRectF panel = underPanel(p, s, {});
    const QFont captionFont = font(family::propGothic, 16);
    const qreal third = panel.width() / 3;
    const qreal art = panel.top() + 10;
    const auto caption = [&](int i, const QString& text) {
        // Captions sit 30 pixels above the panel's end, one to a third, where the art's height
        // leaves them room.
        drawText(p, QRectF(panel.left() + i * third, panel.bottom() - 30, third, 24), text,
                 captionFont, {.fill = colour::ink, .weight = 0.4});
    };
    // The 46 is 10 above the art, 30 for the caption and 6 between them.
    const qreal artHeight = panel.height() - 46;
    const QPointF c0(panel.left() + third / 2, art + artHeight / 2);
    // The button itself, at a size that still reads.
    const QImage button = units.crop(QStringLiteral("Command1(11)"));
    // Fits the button into a box 30 high, enlarging it if need be. With third = 160, a 60 by 20
    // button has 124 by 30 to fill and becomes 90 by 30.
    const QSizeF shown = QSizeF(button.size()).scaled(third - 36, 30, Qt::KeepAspectRatio);
    const QRectF face(c0 - QPointF(shown.width() / 2, shown.height() / 2), shown);
    p.drawImage(face, button);
    badge(p, face.topLeft(), 10, QStringLiteral("1"), stepColour(1));
    caption(0, QStringLiteral("ボタンを おす"));

    const QPointF c1(panel.left() + third * 1.5, art + artHeight / 2);
    // At most 56 pixels and less in a low panel, so the square does not run into its caption.
    const qreal g = std::min<qreal>(artHeight, 56);
    p.fillRect(QRectF(c1.x() - g / 2 + 3, c1.y() - g / 2 + 3, g, g), QColor(0, 0, 0, 40));
    gridMotif(p, QRectF(c1.x() - g / 2, c1.y() - g / 2, g, g), {.digits = false});
    badge(p, QPointF(c1.x() - g / 2 - 4, c1.y() - g / 2 + 4), 10, QStringLiteral("2"),
          stepColour(2));
    caption(1, QStringLiteral("シートが でる"));

    const QPointF c2(panel.left() + third * 2.5, art + artHeight / 2);
    printer(p, QRectF(c2.x() - 34, c2.y() - artHeight / 2 + 2, 68, artHeight - 2));
    caption(2, QStringLiteral("いんさつ できる"));

    // The arrows cross the borders between the thirds, from 22 pixels before to 18 after, level
    // with the middle of the art.
    for (int i = 0; i < 2; ++i) {
        const qreal x = panel.left() + third * (i + 1);
        arrow(p, QPointF(x - 22, c0.y()), QPointF(x + 18, c0.y()), kNoteColour, 4);
    }
}

void pageDrill(QPainter& p, const QString& screens) {
    const Screen drill = Screen::load(screens, QStringLiteral("page-drill"));
    const Screen waiting = Screen::load(screens, QStringLiteral("page-drill-waiting"));
    pageBase(p, QStringLiteral("百ますけいさんに ちょうせん！"));
    const Sketch s = drawScreenSketch(p, kSketchAt, 0.5, drill);
    // The start button hides while a drill runs: it is shown in its place, as it stands before.
    const QRectF start = waiting.control(QStringLiteral("Command1"));
    p.drawImage(s.at(start), waiting.crop(QStringLiteral("Command1")));

    // Joins both sets of labels into one rectangle, so a single ring goes round the lot.
    const QRectF grid = drill.controls(QStringLiteral("Label3"), 0, 19)
                            .united(drill.controls(QStringLiteral("Label2"), 0, 99));
    pointAt(p, s, start, QPointF(start.center().x(), start.bottom() + 40), 1);
    const QRectF answer = drill.control(QStringLiteral("Text1"));
    pointAt(p, s, answer, QPointF(answer.right() + 44, answer.center().y()), 2);
    const QRectF mark = drill.control(QStringLiteral("Image2"));
    pointAt(p, s, mark, QPointF(mark.left() - 38, mark.top() + 60), 3);
    pointAt(p, s, grid, QPointF(grid.right() + 38, grid.bottom() - 60), 4);
    const QRectF back = drill.control(QStringLiteral("Image1"));
    // Number 5 is left out of the sketch: its step is about the pass mark, which is drawn inside
    // the step's own box.
    pointAt(p, s, back, QPointF(back.left() - 36, back.center().y() + 4), 6);

    // Six boxes of 44, 68, 93, 68, 68 and 44 pixels make 385; gaps of 8 bring the column to 425,
    // where the usual 10 would need 435.
    StepColumn steps(p, s, 8);
    steps.step(1, QStringLiteral("「はじめ」を おそう。"));
    steps.step(2, QStringLiteral("こたえを いれて\n"
                                 "「エンターキー」を おそう。"));
    steps.step(3, QStringLiteral("あかい まるは せいかい！\n"
                                 "つぎの もんだいに すすむよ。\n"
                                 "ちがったら もういちど やろう。"));
    steps.step(4, QStringLiteral("ますが どんどん\n"
                                 "うまって いくよ。"));
    const QRectF pass = steps.step(5, QStringLiteral("まちがえずに ぜんぶ\n"
                                                     "できたら「ごうかく」！"));
    // The box of two lines is 68 high, so the mark is 58 square with 5 pixels above and below. The
    // words must be short enough to leave it that room at the right.
    const qreal passSide = pass.height() - 10;
    placed(p, QRectF(pass.right() - 10 - passSide, pass.top() + 5, passSide, passSide), kPassSize,
           passMark);
    steps.step(6, QStringLiteral("「もどる」で まえの がめんへ。"));

    // The cells in the window's own colours.
    const QRectF panel = underPanel(p, s, QStringLiteral("ますの いろ"));
    struct Entry {
        const char16_t* role;
        const char16_t* text;
    };
    // The role is the key for cellColour and the text is what the reader sees. The loop below
    // counts to 5, so it must change along with this list.
    const Entry entries[] = {{u"current", u"いまの もんだい"},
                             {u"rightFirstTime", u"できた"},
                             {u"rightAfterWrong", u"なおして できた"},
                             {u"ahead", u"まだ"},
                             {u"notAsked", u"こんかいは やらない"}};
    const qreal half = (panel.width() - 28) / 2;
    for (int i = 0; i < 5; ++i) {
        // Fills two columns row by row. Entry 4 goes to column 0, row 2, at 34 + 58 = 92 pixels
        // down, so the panel must be at least 116 high to hold its cell.
        const QPointF at(panel.left() + 14 + (i % 2) * half, panel.top() + 34 + (i / 2) * 29);
        const QRectF cell(at.x(), at.y(), 36, 24);
        p.fillRect(cell, drill.cellColour(QString::fromUtf16(entries[i].role)));
        p.save();
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell);
        p.restore();
        // Starting 2 pixels higher and being 28 high puts the words' middle level with that of the
        // 24-pixel cell.
        drawText(p, QRectF(at.x() + 46, at.y() - 2, half - 50, 28),
                 QString::fromUtf16(entries[i].text), font(family::propGothic, 17),
                 {.fill = colour::ink, .weight = 0.4}, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void pageWorksheet(QPainter& p, const QString& screens) {
    const Screen problems = Screen::load(screens, QStringLiteral("page-worksheet"));
    const Screen answers = Screen::load(screens, QStringLiteral("page-worksheet-answers"));
    // The window shows lists of problems too, with the same buttons: the title fits both.
    pageBase(p, QStringLiteral("シートを いんさつ しよう"));
    const Sketch s = drawScreenSketch(p, kSketchAt, 0.56, problems);

    // The badges stand in the blank strip between the sheet and the buttons.
    const auto leftOf = [](const QRectF& r) { return QPointF(r.left() - 54, r.center().y()); };
    // The numbers follow the order of use, not that of the control names: Command2 is step 1 and
    // Command1 is step 3.
    const QRectF showProblems = problems.control(QStringLiteral("Command2"));
    const QRectF showAnswers = problems.control(QStringLiteral("Command3"));
    const QRectF print = problems.control(QStringLiteral("Command1"));
    const QRectF back = problems.control(QStringLiteral("Image1"));
    pointAt(p, s, showProblems, leftOf(showProblems), 1);
    pointAt(p, s, showAnswers, leftOf(showAnswers), 2);
    pointAt(p, s, print, leftOf(print), 3);
    pointAt(p, s, back, leftOf(back), 4);

    StepColumn steps(p, s);
    steps.step(1, QStringLiteral("「問題表示」を おすと\n"
                                 "もんだいが でるよ。\n"
                                 "ボタンは きいろに なるよ。"));
    steps.step(2, QStringLiteral("「答え表示」を おすと\n"
                                 "こたえも でるよ。"));
    steps.step(3, QStringLiteral("「印刷」を おすと\n"
                                 "いま でている シートを\n"
                                 "いんさつ するよ。"));
    // Placed straight after the printing step it belongs to; it has no star in the sketch.
    steps.note(
        QStringLiteral("プリンターが ないときは\n"
                       "PDFファイルに のこせるよ。"));
    steps.step(4, QStringLiteral("「もどる」で けいさんを\n"
                                 "えらぶ がめんへ。"));

    // The two views side by side, each with its button lit as the window lights it: a corner
    // of the real sheet, big enough to read.
    const QRectF panel = underPanel(p, s, {});
    const QRectF sheet = problems.drawing();
    // The sheet is taken to be 11 columns wide, a header and ten more, with square cells, since
    // this width also sets the height of the corner.
    const qreal cell = sheet.width() / 11;
    const QRectF corner(sheet.topLeft(), QSizeF(4 * cell, 3 * cell));
    const qreal half = panel.width() / 2;
    const qreal cornerHeight = panel.height() - 20;
    // The 1000 is only a width too large to matter, so the height decides: a 4 by 3 corner at 90
    // high becomes 120 wide.
    const QSizeF cornerSize = corner.size().scaled(1000, cornerHeight, Qt::KeepAspectRatio);
    const QFont captionFont = font(family::propGothic, 16);
    const auto view = [&](int i, const Screen& shown, const QString& button, const QString& text) {
        // The corner starts 14 pixels into its half and is centred from top to bottom; button and
        // caption share what is left at the right.
        const QRectF at(
            QPointF(panel.left() + 14 + i * half, panel.center().y() - cornerSize.height() / 2),
            cornerSize);
        p.fillRect(at.translated(3, 3), QColor(0, 0, 0, 40));
        // copy needs whole pixels, and toAlignedRect rounds outward, so no part of the corner is
        // cut off.
        p.drawImage(at, shown.image().copy(corner.toAlignedRect()));
        const qreal right = panel.left() + (i + 1) * half - 12;
        const QImage face = shown.crop(button);
        const QSizeF faceSize = QSizeF(face.size()) * 0.8;
        // Centres the button in the space beside the corner. If that runs from 150 to 300 and the
        // button is 80 wide, it starts at 150 + (150 - 80) / 2 = 185.
        const QPointF faceAt(at.right() + (right - at.right() - faceSize.width()) / 2,
                             at.top() + 4);
        p.drawImage(QRectF(faceAt, faceSize), face);
        drawText(p,
                 QRectF(at.right() + 4, faceAt.y() + faceSize.height() + 4, right - at.right() - 4,
                        2 * 22),
                 text, captionFont, {.fill = colour::ink, .weight = 0.4}, Qt::AlignCenter, 22);
    };
    // Sheet and button are cut from the same picture in each view, so the lit button agrees with
    // the sheet beside it.
    view(0, problems, QStringLiteral("Command2"), QStringLiteral("もんだいが\nでる"));
    view(1, answers, QStringLiteral("Command3"), QStringLiteral("こたえも\nでる"));
}

}  // namespace pictures
