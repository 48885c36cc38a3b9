// SPDX-License-Identifier: GPL-3.0-or-later
#include "corpus.h"

#include "sheets/form12.h"
#include "sheets/numberedset.h"
#include "sheets/sheetmarks.h"
#include "support/program.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace corpus {

namespace {
// Handwriting-like faces from Debian's font packages (fonts-dkg-handwriting, fonts-humor-sans,
// fonts-comic-neue, fonts-klee, fonts-nanum-extra, fonts-breip); those not installed are skipped.
const char* const handFaces[] = {"DkgHandwriting", "Humor Sans",       "Comic Neue",
                                 "Klee One",       "Nanum Pen Script", "Breip"};
// Page sizes in pixels come from mm / mmPerInch * dpi cut to whole pixels: at 300 dpi, 2480 by
// 3507.
constexpr double a4Width = 210, a4Height = 297, mmPerInch = 25.4;

// Each draw advances the caller's generator, so adding, dropping or reordering calls changes
// everything drawn after them from the same seed.
double uniform(std::mt19937& rng, double a, double b) {
    return std::uniform_real_distribution<double>(a, b)(rng);
}
// Gives 0 to n - 1, both ends included; n must be at least 1, or the distribution has an invalid
// range.
int pick(std::mt19937& rng, int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
}

// A view, not a copy: the matrix uses the image's own pixels, so the image must outlive it. The
// stride is passed because Qt pads rows to four bytes. Expects 8-bit grey.
cv::Mat matOf(QImage& grey) {
    return cv::Mat(grey.height(), grey.width(), CV_8UC1, grey.bits(),
                   std::size_t(grey.bytesPerLine()));
}
// Copies row by row because the two row strides can differ; the result no longer depends on the
// matrix.
QImage imageOf(const cv::Mat& m) {
    QImage out(m.cols, m.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < m.rows; ++y) std::memcpy(out.scanLine(y), m.ptr(y), std::size_t(m.cols));
    return out;
}

// Builds the text a child would write for expected answer v. Right ends in the default case and
// gives v itself, so filled() can call this for correct cells too.
QString wrongAnswer(Kind kind, int v, const std::vector<int>& others, std::mt19937& rng) {
    switch (kind) {
        case Kind::OffByOne:
            // Zero can only go up, which keeps the answer from turning negative; the same holds
            // below for v under 10, so 7 becomes 17 while 12 becomes 2 or 22.
            return QString::number(v == 0 || pick(rng, 2) ? v + 1 : v - 1);
        case Kind::OffByTen:
            return QString::number(v < 10 || pick(rng, 2) ? v + 10 : v - 10);
        case Kind::Swapped: {
            QString s = QString::number(v);
            // Reversing must give a different number without a leading zero: 12 becomes 21, but 7,
            // 11 and 10 fall through to v + 1.
            if (s.size() >= 2 && s[0] != s[s.size() - 1] && s[s.size() - 1] != u'0') {
                std::reverse(s.begin(), s.end());
                return s;
            }
            return QString::number(v + 1);
        }
        case Kind::Neighbour:
            // Picks another cell's answer, so others must not be empty. The tries are limited
            // because a sheet could hold the same answer everywhere; then v + 1 stands in.
            for (int tries = 0; tries < 20; ++tries) {
                const int o = others[std::size_t(pick(rng, int(others.size())))];
                if (o != v) return QString::number(o);
            }
            return QString::number(v + 1);
        default:
            return QString::number(v);
    }
}

// Pencil digits in the box (page pixels), each drawn a little differently.
void write(QPainter& p, const QRectF& box, const QString& digits, const QString& face, int grey,
           std::mt19937& rng, double fill = 1) {
    QFont font(face);
    const double height = box.height() * uniform(rng, 0.6, 0.85) * fill;
    font.setPixelSize(std::max(4, int(height)));
    const QFontMetricsF fm(font);
    double width = 0;
    // 0.95 is the middle of the 0.85 to 1.05 advance used below, so this estimates the written
    // width before the random steps are drawn.
    for (const QChar c : digits) width += fm.horizontalAdvance(c) * 0.95;
    // Digits wider than the box start at its left edge and run over on the right.
    double x = box.left() + std::max(0.0, (box.width() - width) * uniform(rng, 0.15, 0.6));
    const QRectF ink = fm.tightBoundingRect(digits);
    // The ink rectangle is measured from a baseline at 0, so its centre is taken off to centre the
    // ink itself: ink from -20 to 0 puts the baseline 10 below the box's middle, before the
    // jitter.
    const double baseline =
        box.center().y() - ink.center().y() + uniform(rng, -0.08, 0.08) * height;
    const double pen = std::max(0.8, height * uniform(rng, 0.02, 0.07));
    for (const QChar c : digits) {
        QPainterPath path;
        // The glyph is placed at the origin so that turning, slanting and scaling work around its
        // own baseline start; the translate, set first, acts on the points last. Save and restore
        // keep one digit's distortion from adding to the next.
        path.addText(0, 0, font, QString(c));
        p.save();
        p.translate(x, baseline + uniform(rng, -0.06, 0.06) * height);
        p.rotate(uniform(rng, -9, 9));
        p.shear(uniform(rng, -0.2, 0.1), 0);
        p.scale(uniform(rng, 0.85, 1.15), uniform(rng, 0.85, 1.1));
        p.setPen(QPen(QColor(grey, grey, grey), pen, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor(grey, grey, grey));
        p.drawPath(path);
        p.restore();
        x += fm.horizontalAdvance(c) * uniform(rng, 0.85, 1.05);
    }
}
}  // namespace

// The text goes into the truth file as the cell's kind. There is no default case, so a compiler
// that checks switches can point out a new Kind without a name.
const char* kindName(Kind k) {
    switch (k) {
        case Kind::Right:
            return "right";
        case Kind::OffByOne:
            return "off by one";
        case Kind::OffByTen:
            return "off by ten";
        case Kind::Swapped:
            return "swapped";
        case Kind::Neighbour:
            return "neighbour";
        case Kind::Empty:
            return "empty";
        case Kind::Corrected:
            break;
    }
    return "corrected";
}

// Kept out of the header so that users of Maker need not include the program's windows. The sheet
// stays null until the first printed() call, and is then reused.
struct Maker::Windows {
    Program program;
    Form12* sheet = nullptr;
};

// Keeps the wanted faces that are installed. A caller's list with none installed ends at the
// fallback below, not at the corpus's own faces.
Maker::Maker(const QStringList& faces) : windows_(std::make_unique<Windows>()) {
    fonts::installSubstitutes();
    const QStringList families = QFontDatabase::families();
    QStringList wanted = faces;
    if (wanted.isEmpty())
        for (const char* f : handFaces) wanted << QString::fromLatin1(f);
    for (const QString& f : wanted)
        if (families.contains(f)) faces_ << f;
    // filled() picks a face at random from this list, so it must never be empty.
    if (faces_.isEmpty()) faces_ << QStringLiteral("DejaVu Sans");
}

// Defined here, where Windows is complete, because unique_ptr needs the full type to delete it.
Maker::~Maker() = default;

QImage Maker::printed(const sheetnumber::Number& n, double dpi, bool marks) {
    Program& p = windows_->program;
    // The set, mode and number are put into the program before the window is first shown. Later
    // calls change the number only through the window's own field.
    if (!windows_->sheet) {
        p.m.menumode = n.list ? 3 : 2;
        p.m.probcount = static_cast<std::int16_t>(n.count);
        sheetnumber::makeset(n, p.m);
        p.m.sheetno = sheetnumber::encode(n);
        windows_->sheet = p.show<Form12>(FormId::Form12);
    }
    Form12* f = windows_->sheet;
    // Enters the number as a user would, on the first call too, so each page takes the same path
    // through the window. Only the first of its pages is drawn.
    f->numberField->setText(sheetnumber::encode(n));
    f->numberClick();
    const QPicture page = f->pages().front();
    QImage image(int(a4Width / mmPerInch * dpi), int(a4Height / mmPerInch * dpi),
                 QImage::Format_Grayscale8);
    // Must be set before painting: the painter takes the device's resolution from it, and the
    // picture is scaled to that when played. At 300 dpi this is 11811.
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A printer's margin: the page's content starts about 4 mm in.
    painter.translate(4.2 / mmPerInch * dpi, 4.2 / mmPerInch * dpi);
    // Makes up for a picture recorded at a base resolution other than 96 dpi; at 96 the factor is
    // 1.
    painter.scale(page.logicalDpiX() / 96.0, page.logicalDpiY() / 96.0);
    painter.drawPicture(0, 0, page);
    if (!marks) {
        // The marks stand only where the sheet draws nothing: painted out, the page is the
        // sheet as it was printed before them.
        painter.resetTransform();
        // Back to the same margin, now in 1440ths of an inch, the unit of the mark positions. The
        // pad of 40 is about 8 pixels at 300 dpi, enough to take in softened edges.
        painter.translate(4.2 / mmPerInch * dpi, 4.2 / mmPerInch * dpi);
        painter.scale(dpi / 1440, dpi / 1440);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        constexpr double pad = 40;
        for (const QPointF& c : sheetmarks::markCentres)
            painter.drawRect(QRectF(
                c.x() - sheetmarks::markSide / 2 - pad, c.y() - sheetmarks::markSide / 2 - pad,
                sheetmarks::markSide + 2 * pad, sheetmarks::markSide + 2 * pad));
        const double quiet = sheetmarks::qrQuiet * sheetmarks::qrModule;
        painter.drawRect(QRectF(
            sheetmarks::qrTopLeft.x() - quiet - pad, sheetmarks::qrTopLeft.y() - quiet - pad,
            sheetmarks::qrSide + 2 * quiet + 2 * pad, sheetmarks::qrSide + 2 * quiet + 2 * pad));
        // One rectangle from the name box's corner to the time box's opposite corner, so whatever
        // lies between them is painted out too.
        painter.drawRect(QRectF(sheetmarks::nameBox.topLeft(), sheetmarks::timeBox.bottomRight())
                             .adjusted(-pad, -pad, pad, pad));
    }
    return image;
}

// Prints the sheet, then writes on it cell by cell, recording in each Cell exactly what was drawn.
// All choices come from rng in a fixed order, so the same state, faces and arguments repeat them.
Sheet Maker::filled(std::mt19937& rng, double dpi, std::optional<sheetnumber::Number> number,
                    bool marks) {
    Sheet s;
    s.marks = marks;
    if (number) {
        s.number = *number;
    } else {
        // Most sheets of a hundred, some of 20 and of 10 where the unit has them.
        constexpr int counts[] = {100, 100, 100, 100, 20, 10};
        // Unit, kind and count are drawn again together until such a sheet exists. The seed is
        // drawn after that, so rejected tries do not use one up.
        do {
            s.number.list = pick(rng, 2) == 1;
            s.number.unit = 1 + pick(rng, 20);
            s.number.count = counts[pick(rng, 6)];
        } while (!sheetnumber::hasSheet(s.number.unit, s.number.list, s.number.count));
        s.number.seed = std::uint32_t(pick(rng, int(sheetnumber::seedCount)));
    }
    s.page = printed(s.number, dpi, marks);
    // The margin must equal the one in printed(), or the writing would miss its boxes. At 300 dpi
    // it is about 49.6 pixels, so a box 1440 twips from the left starts near 349.6.
    const double toPx = dpi / 1440.0, margin = 4.2 / mmPerInch * dpi;
    const auto place = [&](const QRectF& twips) {
        return QRectF(margin + twips.left() * toPx, margin + twips.top() * toPx,
                      twips.width() * toPx, twips.height() * toPx);
    };
    // Collected before any writing, since a Neighbour mistake may borrow the answer of a cell
    // further on.
    std::vector<int> answers;
    for (const paper::AnswerCell& c : paper::answerCells(s.number))
        answers.push_back(c.expected.toInt());
    QPainter p(&s.page);
    p.setRenderHint(QPainter::Antialiasing);
    // One child's hand for the sheet: a face, a pressure.
    const QString face = faces_[pick(rng, int(faces_.size()))];
    s.face = face;
    const int grey = int(uniform(rng, 20, 110));
    for (const paper::AnswerCell& c : paper::answerCells(s.number)) {
        Cell cell{c, {}, Kind::Right};
        const double r = uniform(rng, 0, 1);
        // The limits add up, so each kind's share is the gap to the one before: 68% right, 5% off
        // by one, 4% off by ten, 3% swapped, 3% neighbour, 10% empty, 7% corrected. An r of 0.78
        // gives Swapped.
        cell.kind = r < 0.68   ? Kind::Right
                    : r < 0.73 ? Kind::OffByOne
                    : r < 0.77 ? Kind::OffByTen
                    : r < 0.80 ? Kind::Swapped
                    : r < 0.83 ? Kind::Neighbour
                    : r < 0.93 ? Kind::Empty
                               : Kind::Corrected;
        const int v = c.expected.toInt();
        const QRectF box = place(c.place);
        if (cell.kind == Kind::Corrected) {
            // An answer rubbed out, a faint trace left, and the right one written over it.
            write(p, box, wrongAnswer(Kind::OffByOne, v, answers, rng), face,
                  int(uniform(rng, 200, 225)), rng);
            cell.written = c.expected;
        } else if (cell.kind != Kind::Empty) {
            cell.written = wrongAnswer(cell.kind, v, answers, rng);
        }
        // An Empty cell still has no text here, so nothing is drawn, but it is recorded all the
        // same.
        if (!cell.written.isEmpty()) write(p, box, cell.written, face, grey, rng);
        s.cells.push_back(cell);
    }
    // About four sheets in five get a time, from 60 to 299 seconds: 2 and 5 are stored as 125.
    // Otherwise seconds stays unset.
    if (pick(rng, 5) > 0 && marks) {
        const int minutes = 1 + pick(rng, 4), seconds = pick(rng, 60);
        write(p, place(sheetmarks::minutesField), QString::number(minutes), face, grey, rng);
        write(p, place(sheetmarks::secondsField), QString::number(seconds), face, grey, rng);
        s.seconds = minutes * 60 + seconds;
    }
    return s;
}

QImage Maker::looks(const QImage& paper, Look look, std::mt19937& rng) {
    // May still share pixels with the caller's image; the non-const bits() in matOf() detaches it.
    // The copy has to live as long as the page matrix.
    QImage copy = paper.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat page = matOf(copy);
    cv::Mat out;
    if (look == Look::Scan) {
        // On the glass a little askew, the lid's shade at the edges.
        const cv::Mat r = cv::getRotationMatrix2D(
            cv::Point2f(float(page.cols) / 2, float(page.rows) / 2), uniform(rng, -1.5, 1.5), 1);
        // The size stays that of the page, so turned corners are cut off and the bared ones filled
        // with light grey.
        cv::warpAffine(page, out, r, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 235);
    } else {
        // From above, by hand: the page turned, tilted away, on a desk, in a room's light.
        const double w = page.cols, h = page.rows;
        // A 3:4 upright picture as tall as the page's longer side: 1653 by 2338 gives 1753 by
        // 2338.
        const cv::Size canvas(int(std::max(w, h) * 0.75), int(std::max(w, h) * 1.0));
        const double fit = uniform(rng, 0.62, 0.8) * canvas.height / h;
        const double turn = uniform(rng, -15, 15) * M_PI / 180;
        const double tilt = uniform(rng, 0, 20) * M_PI / 180;
        // At the full 20 degrees the far edge shrinks to about 0.81 of its length.
        const double far = 1 - std::sin(tilt) * 0.55;  // the far edge shorter
        std::vector<cv::Point2f> from{{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
        std::vector<cv::Point2f> to;
        const int side = pick(rng, 4);
        for (int i = 0; i < 4; ++i) {
            double x = (from[std::size_t(i)].x - w / 2) * fit;
            double y = (from[std::size_t(i)].y - h / 2) * fit * std::cos(tilt);
            // Corners run clockwise from the top left, so sides 0 to 3 are top, bottom, left and
            // right. A far top or bottom edge shortens in x, a far left or right one in y.
            const bool isFar = (side == 0 && i < 2) || (side == 1 && i >= 2) ||
                               (side == 2 && (i == 0 || i == 3)) ||
                               (side == 3 && (i == 1 || i == 2));
            if (isFar) {
                if (side < 2)
                    x *= far;
                else
                    y *= far;
            }
            // Turned about the page's middle, then moved to the canvas's. The corner order must
            // match the source list, as the transform pairs them by index.
            to.emplace_back(float(canvas.width / 2.0 + x * std::cos(turn) - y * std::sin(turn)),
                            float(canvas.height / 2.0 + x * std::sin(turn) + y * std::cos(turn)));
        }
        const cv::Mat hm = cv::getPerspectiveTransform(from, to);
        out = cv::Mat(canvas, CV_8UC1, cv::Scalar(uniform(rng, 60, 140)));
        // The transparent border leaves pixels outside the page alone, so the desk grey filled in
        // before shows around it.
        cv::warpPerspective(page, out, hm, canvas, cv::INTER_AREA, cv::BORDER_TRANSPARENT);
        // Light from one side, darker towards the other.
        cv::Mat light(canvas, CV_32F);
        const double a = uniform(rng, 0, 2 * M_PI), low = uniform(rng, 0.5, 0.8);
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x) {
                // Distance along the light's direction, 0.5 at the centre. Corners can pass 1,
                // hence the clamp below. With low at 0.6, the centre gets 0.8 of full light.
                const double t = ((x - canvas.width / 2.0) * std::cos(a) +
                                  (y - canvas.height / 2.0) * std::sin(a)) /
                                     std::max(canvas.width, canvas.height) +
                                 0.5;
                light.at<float>(y, x) = float(low + (1 - low) * std::clamp(t, 0.0, 1.0));
            }
        // And the shadow of a hand or of the camera's arm.
        const cv::Point2d shadow(uniform(rng, 0, canvas.width), uniform(rng, 0, canvas.height));
        const double reach = uniform(rng, 0.1, 0.3) * canvas.width, depth = uniform(rng, 0, 0.35);
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x) {
                const double d2 = (x - shadow.x) * (x - shadow.x) + (y - shadow.y) * (y - shadow.y);
                // A soft round shadow multiplied into the light: with depth 0.35 the factor is
                // 0.65 at its centre and about 0.79 at distance reach.
                light.at<float>(y, x) *= float(1 - depth * std::exp(-d2 / (2 * reach * reach)));
            }
        cv::Mat f;
        out.convertTo(f, CV_32F);
        out = cv::Mat();
        cv::multiply(f, light, f);
        f.convertTo(out, CV_8U);
        cv::GaussianBlur(out, out, cv::Size(3, 3), uniform(rng, 0.4, 1.0));
    }
    // Signed 16-bit, because half the noise is negative and 8-bit pixels would lose it. It is
    // drawn from OpenCV's own generator, not from rng.
    cv::Mat noise(out.size(), CV_16S);
    cv::randn(noise, 0, look == Look::Scan ? 3 : 6);
    cv::Mat wide;
    out.convertTo(wide, CV_16S);
    wide += noise;
    // Saturates instead of wrapping, so 250 plus 9 becomes 255 and not a dark speck.
    wide.convertTo(out, CV_8U);
    return imageOf(out);
}

}  // namespace corpus
