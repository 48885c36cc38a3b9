// SPDX-License-Identifier: GPL-3.0-or-later
// The board's pages: one for each child's home, and the class across one sheet of paper.
#include "records/history.h"
#include "recordwindows/classboard.h"
#include "recordwindows/recordswindow.h"
#include "shell/fonts.h"

#include <QMap>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace records;

namespace {

// Sizes on paper in millimetres, whatever the device's resolution.
struct Paper {
    // Built from the vertical resolution and used for widths as well as heights: at 300 dpi, 300 /
    // 25.4 gives about 11.8 dots to the millimetre.
    double dots;  // per millimetre
    explicit Paper(const QPaintDevice& d) : dots(d.logicalDpiY() / 25.4) {}
    double operator()(double mm) const { return mm * dots; }
    // The height is given in millimetres and set in pixels, which replaces the 9 asked of the font
    // helper. The floor of 1 is there because Qt refuses a pixel size of zero or less.
    QFont font(double mm, bool bold = false) const {
        QFont f = fonts::font({fonts::Face::Gothic, 9, bold});
        f.setPixelSize(std::max(1, int(std::lround(mm * dots))));
        return f;
    }
};

QString periodText(const ClassBoard& b) {
    return QStringLiteral("%1 から %2 まで")
        .arg(b.from.toString(QStringLiteral("yyyy/MM/dd")),
             b.to.toString(QStringLiteral("yyyy/MM/dd")));
}

}  // namespace

// Paints one child's sheet from the top down, with y carrying the next free height. The page
// number counts through the name order, not through board.rows, so it goes through byName first. A
// number out of range returns false before anything is drawn. The device is only asked for its
// size and resolution; starting a new sheet is left to the caller.
bool BoardPages::paintHome(QPainter& p, QPagedPaintDevice& device, int page) const {
    const ClassBoard& board_ = board;
    const QList<int> byName = boardOrder(board_, BoardSort::Name);
    if (page < 0 || page >= byName.size()) return false;
    const BoardRow& row = board_.rows[byName[page]];
    const Paper mm(device);
    const double w = device.width(), h = device.height();
    double y = 0;
    p.setPen(Qt::black);
    p.setFont(mm.font(8, true));
    p.drawText(QRectF(0, y, w, mm(12)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 さんの れんしゅう").arg(row.child.name));
    y += mm(13);
    p.setFont(mm.font(4.5));
    p.drawText(
        QRectF(0, y, w, mm(7)), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("%1　%2").arg(history::unitCaption(board_.track.unit, board_.track.problems),
                                     periodText(board_)));
    y += mm(10);

    // The graph: each day's best against the target line.
    const QRectF graph(mm(14), y, w - mm(16), mm(80));
    // The scale covers the target and the slowest time but never less than 60 seconds, so an empty
    // period still gets an axis and the division by top in at() is never by zero.
    int top = std::max(60, row.target);
    for (const BoardCell& c : row.cells) top = std::max(top, c.seconds);
    // Headroom above the highest value: 60 becomes 69, and the axis is then labelled at 0, 34 and
    // 69 seconds.
    top = int(top * 1.15);
    p.setPen(QPen(Qt::gray, mm(0.3)));
    p.drawRect(graph);
    const int days = int(row.cells.size());
    // Turns a day's index and its seconds into a point on the graph. Paper y grows downwards,
    // hence the subtraction from the bottom. Three days fall on the left edge, the middle and the
    // right edge; a single day goes to the centre, since days - 1 would divide by zero.
    auto at = [&](int d, int seconds) {
        const double x =
            days > 1 ? graph.left() + graph.width() * d / (days - 1) : graph.center().x();
        return QPointF(x, graph.bottom() - graph.height() * seconds / top);
    };
    p.setFont(mm.font(3.2));
    for (int s : {0, top / 2, top}) {
        const QPointF pt = at(0, s);
        p.drawText(QRectF(0, pt.y() - mm(3), mm(13), mm(6)), Qt::AlignRight | Qt::AlignVCenter,
                   history::shortTime(s));
    }
    for (int d = 0; d < days; ++d)
        p.drawText(QRectF(at(d, 0).x() - mm(6), graph.bottom() + mm(1), mm(12), mm(5)),
                   Qt::AlignCenter,
                   QStringLiteral("%1/%2").arg(board_.days[d].month()).arg(board_.days[d].day()));
    // A target of zero or less counts as none: no dashed line and no caption.
    if (row.target > 0) {
        p.setPen(QPen(QColor(0x20, 0x80, 0x20), mm(0.5), Qt::DashLine));
        p.drawLine(QPointF(graph.left(), at(0, row.target).y()),
                   QPointF(graph.right(), at(0, row.target).y()));
        p.drawText(QRectF(graph.right() - mm(42), at(0, row.target).y() - mm(6), mm(40), mm(5)),
                   Qt::AlignRight, QStringLiteral("めあて %1").arg(history::shortTime(row.target)));
    }
    // Days without a time are skipped, so the line runs straight from one practised day to the
    // next. The first point has to move, not draw, or the line would start at the paper's corner.
    QPainterPath line;
    bool started = false;
    // -1 means no time in the period, which chooses the sentence under the graph.
    int best = -1;
    p.setPen(QPen(QColor(0x20, 0x40, 0xc0), mm(0.6)));
    for (int d = 0; d < days; ++d) {
        const BoardCell& c = row.cells[d];
        if (!c.present()) continue;
        if (best < 0 || c.seconds < best) best = c.seconds;
        started ? line.lineTo(at(d, c.seconds)) : line.moveTo(at(d, c.seconds));
        started = true;
    }
    p.drawPath(line);
    // Set only after the path is drawn, as a brush would fill the area the path encloses.
    p.setBrush(QColor(0x20, 0x40, 0xc0));
    for (int d = 0; d < days; ++d)
        if (row.cells[d].present()) p.drawEllipse(at(d, row.cells[d].seconds), mm(1), mm(1));
    // The painter may go on to another child's page, where a brush left set would fill the graph's
    // frame.
    p.setBrush(Qt::NoBrush);
    y = graph.bottom() + mm(10);

    p.setPen(Qt::black);
    p.setFont(mm.font(5.5));
    p.drawText(
        QRectF(0, y, w, mm(9)), Qt::AlignLeft | Qt::AlignVCenter,
        best < 0 ? QStringLiteral("この きかんは まだ れんしゅうして いません")
                 : QStringLiteral("いちばん はやかった じかん　%1").arg(history::shortTime(best)));
    y += mm(12);

    // The facts to practise: those the child missed most over the days shown.
    QMap<std::tuple<int, int, int>, int> missed;
    // Counted by operation and both numbers in their order, so a fact and its swapped form stay
    // apart. The unit and count of a run are not looked at here.
    for (const Run& r : runs)
        if (r.child == row.child.id)
            for (const Fact& f : r.wrong) ++missed[{f.op, f.a, f.b}];
    QList<std::pair<int, Fact>> often;
    // The key holds the operation first, while Fact takes it last.
    for (auto it = missed.cbegin(); it != missed.cend(); ++it)
        often.push_back({it.value(), Fact{std::get<1>(it.key()), std::get<2>(it.key()),
                                          std::get<0>(it.key())}});
    // The map hands the facts over in key order and the stable sort keeps that order among equal
    // counts, so the same runs give the same list.
    std::stable_sort(often.begin(), often.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    p.drawText(QRectF(0, y, w, mm(9)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("れんしゅう したい もんだい"));
    y += mm(10);
    p.setFont(mm.font(5));
    if (often.isEmpty()) {
        p.drawText(QRectF(mm(6), y, w, mm(8)), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("まちがえた もんだいは ありません"));
        y += mm(9);
    }
    // At most twelve facts, four to a line: the sixth, i = 5, stands second on the second line.
    for (int i = 0; i < std::min<qsizetype>(often.size(), 12); ++i) {
        const double x = mm(6) + (i % 4) * (w - mm(6)) / 4;
        p.drawText(QRectF(x, y + (i / 4) * mm(9), (w - mm(6)) / 4, mm(8)),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1（%2かい）")
                       .arg(history::factText(often[i].second))
                       .arg(often[i].first));
    }
    // Moves past the lines used: five facts make ceil(5 / 4.0) = 2 lines, 18 mm. An empty list
    // adds nothing, its sentence having moved y already.
    y += mm(9) * std::ceil(std::min<qsizetype>(often.size(), 12) / 4.0);

    // The parent's signature at the foot of the page.
    const double foot = std::max(y + mm(20), h - mm(25));
    // The foot is 25 mm above the paper's end, or 20 mm below the facts where they reach further
    // down.
    p.setFont(mm.font(5));
    p.drawText(QRectF(w * 0.4, foot - mm(9), w * 0.6, mm(8)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("おうちの かたの サイン"));
    p.setPen(QPen(Qt::black, mm(0.3)));
    p.drawLine(QPointF(w * 0.4, foot + mm(8)), QPointF(w, foot + mm(8)));
    return true;
}

// Lays out one table whose rows are the dates, the children by name and the three figures, all
// placed through box(). Shades go down first, then text, and the grid last so that no shade covers
// its lines.
bool BoardPages::paintClass(QPainter& p, QPagedPaintDevice& device) const {
    const ClassBoard& board_ = board;
    const Paper mm(device);
    const double w = device.width(), h = device.height();
    p.setPen(Qt::black);
    p.setFont(mm.font(6, true));
    p.drawText(QRectF(0, 0, w, mm(9)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("クラスの ようす　%1")
                   .arg(history::unitCaption(board_.track.unit, board_.track.problems)));
    p.setFont(mm.font(3.5));
    p.drawText(QRectF(0, 0, w, mm(9)), Qt::AlignRight | Qt::AlignVCenter, periodText(board_));
    const QList<int> order = boardOrder(board_, BoardSort::Name);
    const int rows = int(order.size()) + 3 + 1;  // the header, the children, the figures
    const int days = int(board_.days.size());
    const double top = mm(11);
    // The rows that take the class longest, in a line above the key, when there are any.
    QStringList slow;
    for (const SlowRow& row : slowRows(board_, runs)) slow << row.text();
    const double slowH = slow.isEmpty() ? 0 : mm(6);
    // Rows are 7 mm high until they no longer fit. With 30 children there are 34 rows; on 190 mm
    // of height without the slow line, (190 - 11 - 8) / 34 gives about 5 mm.
    const double rowH = std::min(mm(7), (h - top - mm(8) - slowH) / rows);
    const double nameW = std::min(mm(40), w * 0.18);
    // With no days the width is zero instead of a division by zero; the letter size then falls to
    // the floor of one pixel below.
    const double cellW = days > 0 ? (w - nameW) / days : 0;
    // Every row and every day on the one page: the letters shrink with the cells.
    const double letters = std::min(rowH * 0.62, cellW * 0.30);
    QFont small = p.font();
    small.setPixelSize(std::max(1, int(letters)));
    p.setFont(small);
    // Row 0 is the header and column -1 the names; days count from column 0.
    auto box = [&](int r, int c) {
        return c < 0 ? QRectF(0, top + r * rowH, nameW, rowH)
                     : QRectF(nameW + c * cellW, top + r * rowH, cellW, rowH);
    };
    p.setPen(QPen(Qt::gray, 0));
    for (int d = 0; d < days; ++d)
        p.drawText(box(0, d), Qt::AlignCenter,
                   QStringLiteral("%1/%2").arg(board_.days[d].month()).arg(board_.days[d].day()));
    int r = 1;
    for (int index : order) {
        const BoardRow& row = board_.rows[index];
        p.setPen(Qt::black);
        // Measured with the painter's current font, so the small font must be set before this; a
        // long name ends in an ellipsis.
        p.drawText(box(r, -1).adjusted(mm(1), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(row.child.name, Qt::ElideRight, int(nameW - mm(1))));
        for (int d = 0; d < days; ++d) {
            const BoardCell& c = row.cells[d];
            // Filled for days without a time too, and before the text, which it would otherwise
            // cover.
            p.fillRect(box(r, d), boardShade(c.mark));
            // A time wins over a printed sheet: "かみ" appears only while the day has no time.
            if (c.present())
                p.drawText(
                    box(r, d), Qt::AlignCenter,
                    history::shortTime(c.seconds) + (c.paper ? QStringLiteral("か") : QString()));
            else if (c.printedSheet)
                p.drawText(box(r, d), Qt::AlignCenter, QStringLiteral("かみ"));
        }
        ++r;
    }
    static const QStringList figureNames{QStringLiteral("まんなか"), QStringLiteral("へいきん"),
                                         QStringLiteral("ばらつき")};
    // r runs on from the last child, and after this loop it equals the number of rows, which the
    // grid below relies on.
    for (int f = 0; f < 3; ++f, ++r) {
        p.drawText(box(r, -1).adjusted(mm(1), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   figureNames[f]);
        for (int d = 0; d < days; ++d) {
            const DayFigures& fig = board_.figures[d];
            if (fig.count == 0) continue;
            // The order must match figureNames: median, mean, spread.
            const double v = f == 0 ? fig.median : f == 1 ? fig.mean : fig.spread;
            p.drawText(box(r, d), Qt::AlignCenter, history::shortTime(int(std::lround(v))));
        }
    }
    p.setPen(QPen(Qt::gray, 0));
    for (int i = 1; i <= r; ++i) p.drawLine(QPointF(0, top + i * rowH), QPointF(w, top + i * rowH));
    // One line more than there are days, to close the right edge.
    for (int d = 0; d <= days; ++d)
        p.drawLine(QPointF(nameW + d * cellW, top), QPointF(nameW + d * cellW, top + r * rowH));
    p.setFont(mm.font(3));
    p.setPen(Qt::black);
    // Sits directly on top of the key, in the 6 mm taken off the rows' height above.
    if (!slow.isEmpty())
        p.drawText(QRectF(0, h - mm(6) - slowH, w, slowH), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("じかんが かかった ぎょう: ") + slow.join(QStringLiteral("、")));
    p.drawText(QRectF(0, h - mm(6), w, mm(6)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("みどり: めあてに とどいた　きいろ: あと すこし（2わり まで）　"
                              "あか: まだ とおい　「か」: かみで やった"));
    return true;
}
