#include "windows.h"

#include "draw.h"
#include "marks.h"
#include "pictures.h"

#include <array>

namespace pictures {

namespace {
constexpr qreal kCaptionHeight = 22;
constexpr qreal kFrame = 2;

// The unit selection window is laid out in twips; 15 make a pixel.
constexpr qreal px(qreal twips) {
    return twips / 15.0;
}

struct UnitStrip {
    const char16_t* caption;
    int operation;  // 0 + , 1 -, 2 x, 3 /
    qreal top;
    qreal width;
    const char16_t* wideCount;  // rows with a single fixed-count button
};

constexpr std::array<UnitStrip, 14> kStrips = {{
    {u"たし算　きほん", 0, 480, 9735, u"64"},
    {u"ひき算　きほん", 1, 960, 9735, u"55"},
    {u"たし算　くりあがり", 0, 1440, 9735, u"36"},
    {u"ひき算　くりさがり", 1, 1920, 9735, u"45"},
    {u"たし算　１ケタ＋１ケタ", 0, 2400, 11655, nullptr},
    {u"たし算　１？＋１ケタ", 0, 2880, 11655, nullptr},
    {u"ひき算　１？－１ケタ", 1, 3360, 11655, nullptr},
    {u"たし算　２ケタ＋１ケタ", 0, 3840, 11655, nullptr},
    {u"ひき算　２ケタ－１ケタ", 1, 4320, 11655, nullptr},
    {u"かけ算　１ケタ×１ケタ", 2, 4800, 11655, nullptr},
    {u"わり算", 3, 5280, 11655, nullptr},
    {u"たし算　２ケタ＋２ケタ", 0, 6360, 6855, nullptr},
    {u"ひき算　２ケタ－２ケタ", 1, 6840, 6855, nullptr},
    {u"かけ算　２ケタ×１ケタ", 2, 7320, 6855, nullptr},
}};
constexpr int kDivisionRow = 10;
constexpr qreal kStripLeft = 120;
constexpr qreal kRowHeight = 375;
constexpr qreal kSheetStripWidth = 6855;
constexpr qreal kCountLefts[3] = {4080, 5040, 6000};
constexpr qreal kCountWidth = 855;
constexpr qreal kWideWidth = 2775;
constexpr const char16_t* kCounts[3] = {u"100", u"50", u"30"};

// Mixed units: a block of buttons with no strip of their own.
struct BlockButton {
    qreal left, top, height;
    const char16_t* caption;
};
constexpr std::array<BlockButton, 17> kBlock = {{
    {6960, 480, 855, u"100"},
    {7920, 480, 855, u"50"},
    {8880, 480, 855, u"30"},
    {6960, 1440, 855, u"100"},
    {7920, 1440, 855, u"50"},
    {8880, 1440, 855, u"30"},
    {6960, 2400, 1335, u"100"},
    {7920, 2400, 1335, u"50"},
    {8880, 2400, 1335, u"30"},
    {6960, 3840, 855, u"100"},
    {7920, 3840, 855, u"50"},
    {8880, 3840, 855, u"30"},
    {6960, 4800, 855, u"100"},
    {7920, 4800, 855, u"50"},
    {8880, 4800, 855, u"30"},
    {9840, 2400, 3255, u"100"},
    {10800, 2400, 3255, u"50"},
}};

QColor operationColour(int operation) {
    switch (operation) {
        case 0:
            return colour::addition;
        case 1:
            return colour::subtraction;
        case 2:
            return colour::multiplication;
        default:
            return colour::division;
    }
}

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

void unitWindow(QPainter& p, bool sheet) {
    p.fillRect(QRectF(0, 0, kWindowWidth, kWindowHeight), colour::window);
    const QFont labelFont = font(family::gothic, 16);
    for (std::size_t row = 0; row < kStrips.size(); ++row) {
        const UnitStrip& s = kStrips[row];
        const QRectF band = units::strip(int(row), sheet);
        p.fillRect(band, operationColour(s.operation));
        plainText(p, band.adjusted(6, 0, 0, 0), QString::fromUtf16(s.caption), labelFont, Qt::black,
                  Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (std::size_t row = 0; row < kStrips.size(); ++row) {
        const UnitStrip& s = kStrips[row];
        const qreal top = px(s.top);
        if (s.wideCount) {
            greyButton(p, units::wideOrHundred(int(row), sheet), QString::fromUtf16(s.wideCount),
                       15);
            continue;
        }
        if (sheet) {
            if (int(row) != kDivisionRow)
                greyButton(p, units::wideOrHundred(int(row), true), QStringLiteral("100"), 15);
            continue;
        }
        for (int i = 0; i < 3; ++i)
            greyButton(p, QRectF(px(kCountLefts[i]), top, px(kCountWidth), px(kRowHeight)),
                       QString::fromUtf16(kCounts[i]), 15);
    }
    if (!sheet) {
        for (const BlockButton& b : kBlock)
            greyButton(p, QRectF(px(b.left), px(b.top), px(kCountWidth), px(b.height)),
                       QString::fromUtf16(b.caption), 15);
    }
    greyButton(p, units::backButton(), QStringLiteral("もどる"), 18, colour::backButton);
    placed(p, units::howToIcon(), kHelpSize, helpTile);
}

// The drill shown a quarter of the way through: row by row, two answers needed a second try.
constexpr int kColumnHeads[10] = {3, 8, 1, 6, 5, 9, 0, 7, 2, 4};
constexpr int kRowHeads[10] = {6, 2, 7, 0, 9, 4, 1, 8, 5, 3};
constexpr int kAskedCell = 24;  // 7 + 5
constexpr int kRetriedCells[] = {6, 15};
constexpr QPointF kGridOrigin{14, 178};
constexpr qreal kCellWidth = 36;
constexpr qreal kCellHeight = 30;
constexpr qreal kCellGap = 2;
constexpr qreal kQuarterGap = 6;

QRectF drillCell(int row, int column) {
    // Row and column -1 are the headers.
    const auto offset = [](int i, qreal size) {
        if (i < 0) return 0.0;
        return size + kQuarterGap + i * (size + kCellGap) + (i >= 5 ? kQuarterGap - kCellGap : 0);
    };
    return QRectF(kGridOrigin.x() + offset(column, kCellWidth),
                  kGridOrigin.y() + offset(row, kCellHeight), kCellWidth, kCellHeight);
}

void drillWindow(QPainter& p) {
    p.fillRect(QRectF(0, 0, kWindowWidth, kWindowHeight), colour::window);

    const QRectF start = drill::startButton();
    raisedTile(p, start, colour::buttonGrey, 3);
    placed(p, start.adjusted(3, 3, -3, -3), kStartSize, startFace);

    drawText(p, QRectF(150, 6, 360, 38), QStringLiteral("ロッカム百ます"),
             font(family::propGothic, 30), {.fill = colour::blue, .weight = 0.8});
    plainText(p, drill::clock(), QStringLiteral("0:00:00"), font(family::gothic, 22), Qt::black);

    placed(p, drill::howToIcon(), kHelpSize, helpTile);
    placed(p, drill::backIcon(), kBackSize, backTile);

    const QRectF frame = drill::problem();
    roundBox(p, frame, 16, QColor(200, 200, 200), QColor(140, 140, 140), 2);
    drawText(p, QRectF(frame.left() + 24, frame.top(), 260, frame.height()),
             QStringLiteral("7 ＋ 5 ＝"), font(family::gothic, 44),
             {.fill = Qt::black, .weight = 1}, Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF answer = drill::answerBox();
    sunkenBox(p, answer, Qt::white);
    p.fillRect(QRectF(answer.left() + 14, answer.top() + 10, 3, answer.height() - 20), Qt::black);

    // A thin cylinder: light top, darker foot.
    const QRectF bar(frame.left(), frame.bottom() + 8, frame.width(), 14);
    const qreal done = bar.width() * kAskedCell / 100.0;
    const QColor bands[] = {QColor(250, 250, 250), QColor(222, 222, 222), QColor(190, 190, 190)};
    const QColor fill[] = {QColor(150, 200, 255), QColor(70, 140, 230), QColor(40, 96, 180)};
    for (int i = 0; i < 3; ++i) {
        const QRectF slice(bar.left(), bar.top() + i * bar.height() / 3, bar.width(),
                           bar.height() / 3);
        p.fillRect(slice, bands[i]);
        p.fillRect(QRectF(slice.left(), slice.top(), done, slice.height()), fill[i]);
    }
    p.save();
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    p.restore();

    const QFont headFont = font(family::gothic, 20);
    const QFont cellFont = font(family::gothic, 18);
    const QRectF corner = drillCell(-1, -1);
    p.fillRect(corner, QColor(246, 146, 40));
    plainText(p, corner, QStringLiteral("＋"), headFont, Qt::white);
    for (int i = 0; i < 10; ++i) {
        const QRectF column = drillCell(-1, i);
        const QRectF row = drillCell(i, -1);
        p.fillRect(column, Qt::white);
        p.fillRect(row, Qt::white);
        plainText(p, column, QString::number(kColumnHeads[i]), headFont, Qt::black);
        plainText(p, row, QString::number(kRowHeads[i]), headFont, Qt::black);
    }
    for (int k = 0; k < 100; ++k) {
        const int r = k / 10;
        const int c = k % 10;
        const QRectF cell = drillCell(r, c);
        QColor back = colour::cellWaiting;
        if (k < kAskedCell) back = colour::cellSolved;
        if (k == kAskedCell) back = colour::cellAsked;
        for (const int retried : kRetriedCells)
            if (k == retried) back = colour::cellRetried;
        p.fillRect(cell, back);
        if (k < kAskedCell)
            plainText(p, cell, QString::number(kRowHeads[r] + kColumnHeads[c]), cellFont,
                      Qt::black);
    }

    placed(p, drill::markPicture(), kMarkSize, rightMark);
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

namespace units {
QRectF strip(int row, bool sheet) {
    const UnitStrip& s = kStrips[std::size_t(row)];
    return QRectF(px(kStripLeft), px(s.top), px(sheet ? kSheetStripWidth : s.width),
                  px(kRowHeight));
}
QRectF stripWords(int row) {
    const QRectF band = strip(row, false);
    return QRectF(band.left(), band.top(), px(kCountLefts[0]) - 4 - band.left(), band.height());
}
QRectF countButtons(int row) {
    const QRectF band = strip(row, false);
    return QRectF(px(kCountLefts[0]), band.top(), px(kCountLefts[2] + kCountWidth - kCountLefts[0]),
                  band.height());
}
QRectF wideOrHundred(int row, bool sheet) {
    const bool wide = sheet || kStrips[std::size_t(row)].wideCount;
    return QRectF(px(kCountLefts[0]), px(kStrips[std::size_t(row)].top),
                  px(wide ? kWideWidth : kCountWidth), px(kRowHeight));
}
QRectF mixedBlock() {
    return QRectF(px(6960), px(480), px(11655 - 6960), px(5655 - 480));
}
QRectF backButton() {
    return QRectF(px(9960), px(7560), px(1695), px(615));
}
QRectF howToIcon() {
    return QRectF(px(10320), px(6600), 65, 57);
}
int divisionRow() {
    return kDivisionRow;
}
}  // namespace units

namespace drill {
QRectF startButton() {
    return QRectF(12, 12, 105, 41);
}
QRectF problem() {
    return QRectF(130, 80, 400, 66);
}
QRectF answerBox() {
    return QRectF(420, 88, 96, 50);
}
QRectF clock() {
    return QRectF(270, 44, 120, 28);
}
QRectF grid() {
    return drillCell(-1, -1).united(drillCell(9, 9));
}
QRectF markPicture() {
    return QRectF(512, 196, 240, 300);
}
QRectF backIcon() {
    return QRectF(674, 14, 105, 33);
}
QRectF howToIcon() {
    return QRectF(598, 10, 65, 57);
}
}  // namespace drill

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

Sketch drawWindowSketch(QPainter& p, QPointF topLeft, qreal scale, WindowKind kind) {
    Sketch s;
    s.scale = scale;
    s.outer = QRectF(topLeft, QSizeF(kWindowWidth * scale + 2 * kFrame,
                                     kWindowHeight * scale + kCaptionHeight + 2 * kFrame));
    s.origin = topLeft + QPointF(kFrame, kFrame + kCaptionHeight);

    p.fillRect(s.outer.translated(3, 3), QColor(0, 0, 0, 45));
    p.fillRect(s.outer, QColor(90, 110, 140));
    captionBar(
        p, QRectF(topLeft + QPointF(kFrame, kFrame), QSizeF(kWindowWidth * scale, kCaptionHeight)));

    p.save();
    p.translate(s.origin);
    p.scale(scale, scale);
    p.setClipRect(QRectF(0, 0, kWindowWidth, kWindowHeight));
    switch (kind) {
        case WindowKind::UnitsPractice:
            unitWindow(p, false);
            break;
        case WindowKind::UnitsSheet:
            unitWindow(p, true);
            break;
        case WindowKind::Drill:
            drillWindow(p);
            break;
        case WindowKind::Worksheet:
            worksheetWindow(p);
            break;
    }
    p.restore();
    return s;
}

}  // namespace pictures
