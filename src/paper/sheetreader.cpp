// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/sheetreader.h"

#include "sheets/sheetmarks.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <zbar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace paper {

const char* markName(Mark m) {
    switch (m) {
        case Mark::Right:
            return "right";
        case Mark::Wrong:
            return "wrong";
        case Mark::Empty:
            return "empty";
        case Mark::Unsure:
            break;
    }
    return "unsure";
}

namespace {
// Whether `read` is `answer` with one or more of its digits left out.
bool answerShortened(const QString& read, const QString& answer) {
    if (read.size() >= answer.size()) return false;
    qsizetype at = 0;
    for (const QChar c : answer)
        if (at < read.size() && read[at] == c) ++at;
    return at == read.size();
}
}  // namespace

Mark markOf(const CellRead& read, const QString& expected) {
    if (read.empty) return Mark::Empty;
    if (read.inkAtSide) return Mark::Unsure;
    const double p = read.probabilityOf(expected);
    const double q = read.wholeProbabilityOf(expected);
    const bool leftOut = read.leftOutHeight >= leftOutNoted;
    const double cutBar = leftOut ? rightAboveLeftOut : rightAbove;
    if (!read.whole) {
        if (p >= cutBar) return Mark::Right;
        if (read.acrossLine) return Mark::Unsure;
    } else {
        if ((p >= cutBar && q >= (leftOut ? wholeVetoLeftOut : wholeVeto)) ||
            q >= (leftOut ? wholeRightAboveLeftOut : wholeRightAbove) ||
            std::min(p, q) >= (leftOut ? bothRightAboveLeftOut : bothRightAbove))
            return Mark::Right;
        if (read.acrossLine) return Mark::Unsure;
        if (!read.digits.isEmpty() && read.digits != expected && read.digits == read.wholeRead &&
            read.confidence >= agreedWrongAbove && read.wholeConfidence >= agreedWrongAbove &&
            std::max(p, q) <= agreedRuledOut && read.strayInk >= 1 && !leftOut &&
            !read.writingAtSide && !answerShortened(read.digits, expected))
            return Mark::Wrong;
        if (q > 1 - wrongAbove) return Mark::Unsure;
    }
    // Called wrong only as long as the answer: the network is surest where it errs on ink that
    // is no number (a cell's edge, a smudge), and such ink seldom comes as many digits as the
    // answer has.
    if (!read.digits.isEmpty() && read.digits != expected &&
        read.digits.size() == expected.size() && read.confidence >= wrongAbove &&
        p <= 1 - wrongAbove)
        return Mark::Wrong;
    return Mark::Unsure;
}

namespace {

// The ink through the ruled line between a cell and its neighbour, each piece the neighbour's
// writing or the cell's own.
struct Crossing {
    cv::Rect strip;      // on the page: from the cell's middle to the neighbour's
    int lo = 0, hi = 0;  // the line's columns in the strip
    double paper = 255;
    cv::Mat labels;  // the strip's pieces of ink, a stroke through the line kept whole
    std::vector<int> neighbours, own;
    bool doubt = false;  // a piece through the line that may be either
};

std::optional<Crossing> crossingAt(const cv::Mat& page, const cv::Rect& inside,
                                   const cv::Rect& neighbour) {
    const bool onLeft = neighbour.x < inside.x;
    const int from = std::min(inside.x, neighbour.x) + inside.width / 2;
    const int to = std::max(inside.x, neighbour.x) + inside.width / 2;
    // Clear of the lines above and below, a page a little askew included.
    const cv::Rect strip = cv::Rect(from, inside.y + 3, to - from, inside.height - 6) &
                           cv::Rect(cv::Point(), page.size());
    if (strip.width < 20 || strip.height < 20) return std::nullopt;
    const cv::Mat grey = page(strip);
    // Ink against the paper's own level, as the digit reader measures it.
    cv::Mat levels = grey.clone().reshape(1, 1);
    cv::sort(levels, levels, cv::SORT_EVERY_ROW | cv::SORT_ASCENDING);
    const double paper = levels.at<uchar>(0, int(0.8 * double(levels.cols - 1)));
    const double scale = std::max(0.75 * paper, 40.0);
    const cv::Mat ink = grey < paper - 0.3 * scale;
    cv::Mat faint;
    cv::dilate(grey < paper - 0.15 * scale, faint, cv::Mat::ones(1, 3, CV_8U));
    // The line: columns of the gap between the two squares inked along nearly all the strip,
    // and the ink that fringes them.
    const int h = strip.height;
    const int gapFrom =
        (onLeft ? neighbour.x + neighbour.width : inside.x + inside.width) - strip.x;
    const int gapTo = (onLeft ? inside.x : neighbour.x) - strip.x;
    int lo = -1, hi = -1;
    for (int x = std::max(0, gapFrom - 3); x <= std::min(strip.width - 1, gapTo + 3); ++x)
        if (cv::countNonZero(faint.col(x)) >= 0.85 * h) {
            if (lo < 0) lo = x;
            hi = x;
        }
    if (lo < 0) return std::nullopt;
    while (lo > 2 && cv::countNonZero(ink.col(lo - 1)) >= 0.7 * h) --lo;
    while (hi < strip.width - 3 && cv::countNonZero(ink.col(hi + 1)) >= 0.7 * h) ++hi;
    if (hi - lo > 8 || lo < 2 || hi > strip.width - 3) return std::nullopt;  // writing along it
    // The line taken out, a stroke through it kept whole: inked across it only in the rows
    // where ink meets it from both sides (a few rows apart, as a slanted stroke crosses).
    cv::Mat joined = ink.clone();
    const auto meets = [&](int y, int x) {
        for (int v = std::max(0, y - 3); v <= std::min(h - 1, y + 3); ++v)
            if (ink.at<uchar>(v, x) || ink.at<uchar>(v, x + (x < lo ? -1 : 1))) return true;
        return false;
    };
    for (int y = 0; y < h; ++y)
        joined.row(y).colRange(lo, hi + 1).setTo(meets(y, lo - 1) && meets(y, hi + 1) ? 255 : 0);
    cv::Mat labels;
    const int n = cv::connectedComponents(joined, labels, 8, CV_32S);
    // Each piece's ink on the cell's side and the neighbour's, and how far it reaches into each.
    const auto count = static_cast<size_t>(n);
    std::vector<int> mine(count), theirs(count), intoMine(count), intoTheirs(count), touches(count);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < strip.width; ++x) {
            const int l = labels.at<int>(y, x);
            if (l == 0 || (x >= lo && x <= hi)) continue;
            const bool cellSide = onLeft ? x > hi : x < lo;
            const int depth = x < lo ? lo - x : x - hi;
            if (depth <= 2) touches[size_t(l)] = 1;
            (cellSide ? mine : theirs)[size_t(l)]++;
            int& reach = (cellSide ? intoMine : intoTheirs)[size_t(l)];
            reach = std::max(reach, depth);
        }
    Crossing c{strip, lo, hi, paper, labels, {}, {}, false};
    for (int l = 1; l < n; ++l) {
        const auto i = size_t(l);
        // Writing that keeps off the line, and the cell's own that reaches it but no further.
        if (!touches[i] || theirs[i] == 0 || mine[i] + theirs[i] < 6) continue;
        // A piece is the writing of the square that holds nearly all of it and that it reaches
        // deep into; one with a fair share on each side may be either (both cells stay unsure).
        const auto holds = [&](int near, int far, int intoNear, int intoFar) {
            return near >= 4 * far && intoNear >= 0.15 * inside.width &&
                   intoFar <= 0.2 * inside.width;
        };
        if (holds(theirs[i], mine[i], intoTheirs[i], intoMine[i]))
            c.neighbours.push_back(l);
        else if (holds(mine[i], theirs[i], intoMine[i], intoTheirs[i]))
            c.own.push_back(l);
        else
            c.doubt = true;
    }
    return c;
}

cv::Mat piecesOf(const Crossing& c, const std::vector<int>& pieces) {
    cv::Mat mask = cv::Mat::zeros(c.labels.size(), CV_8U);
    for (const int l : pieces) mask.setTo(255, c.labels == l);
    return mask;
}

// The cut (from `page`, at `cut`) with the neighbour's writing through the line painted out;
// nothing when there is none, or when ink through the line may be the cell's own.
std::optional<cv::Mat> withoutNeighbours(const cv::Mat& page, const cv::Mat& cell,
                                         const cv::Rect& cut, const cv::Rect& inside,
                                         const cv::Rect& neighbour) {
    const std::optional<Crossing> c = crossingAt(page, inside, neighbour);
    if (!c || c->doubt || !c->own.empty() || c->neighbours.empty()) return std::nullopt;
    cv::Mat theirs = piecesOf(*c, c->neighbours);
    cv::dilate(theirs, theirs, cv::Mat::ones(3, 3, CV_8U));
    theirs.colRange(c->lo, c->hi + 1).setTo(0);  // the line stays
    const cv::Rect both = c->strip & cut;
    cv::Mat out = cell.clone();
    out(both - cut.tl()).setTo(cv::Scalar(c->paper), theirs(both - c->strip.tl()));
    return out;
}

// The cell with its own writing through the line to the neighbour read whole: the cut widened
// to take that writing in, the line's own pixels and everything else beyond it painted out.
std::optional<cv::Mat> acrossTheLine(const cv::Mat& page, const cv::Rect& cut,
                                     const cv::Rect& inside, const cv::Rect& neighbour) {
    const std::optional<Crossing> c = crossingAt(page, inside, neighbour);
    if (!c || c->doubt || c->own.empty()) return std::nullopt;
    const bool onLeft = neighbour.x < inside.x;
    const cv::Mat own = piecesOf(*c, c->own);
    cv::Rect reach = cut;
    {
        cv::Mat at;
        cv::findNonZero(own, at);
        reach |= cv::boundingRect(at) + c->strip.tl();
    }
    reach = cv::Rect(reach.x - 4, reach.y, reach.width + 8, reach.height) &
            cv::Rect(cv::Point(), page.size());
    cv::Mat near;
    cv::dilate(own, near, cv::Mat::ones(3, 3, CV_8U));
    cv::Mat view = page(reach).clone();
    const int lineFrom = c->strip.x + c->lo, lineTo = c->strip.x + c->hi;
    for (int y = 0; y < view.rows; ++y)
        for (int x = 0; x < view.cols; ++x) {
            const int px = reach.x + x, py = reach.y + y;
            const bool onLine = px >= lineFrom && px <= lineTo;
            const bool beyond = onLeft ? px < lineFrom : px > lineTo;
            if (!onLine && !beyond) continue;
            const int sx = px - c->strip.x, sy = py - c->strip.y;
            const bool inStrip = sx >= 0 && sy >= 0 && sx < own.cols && sy < own.rows;
            // Above and below the strip the squares' own lines run on beyond it.
            if (!inStrip && !onLine) continue;
            const bool keep = inStrip && (onLine ? own.at<uchar>(sy, sx) : near.at<uchar>(sy, sx));
            if (!keep) view.at<uchar>(y, x) = uchar(c->paper);
        }
    return view;
}

}  // namespace

CellRead readGridCell(const DigitReader& digits, const cv::Mat& page, const cv::Rect& cut,
                      const cv::Rect& inside, const cv::Rect& left, const cv::Rect& right) {
    CellRead r = digits.read(page(cut).clone());
    // Ink left out at the cell's edge may be a digit through a line the reader took for none.
    const bool through = r.throughLeftLine || r.throughRightLine;
    if (!through && r.leftOutHeight < leftOutNoted) return r;
    cv::Mat cell = page(cut).clone();
    bool painted = false;
    for (const bool onLeft : {true, false})
        if ((onLeft ? r.throughLeftLine : r.throughRightLine) && !(onLeft ? left : right).empty())
            if (auto out = withoutNeighbours(page, cell, cut, inside, onLeft ? left : right)) {
                cell = std::move(*out);
                painted = true;
            }
    if (painted) {
        const CellRead again = digits.read(cell);
        if (!again.inkAtSide) return again;
    }
    // The cell's own digit through one of its lines: read whole, that line taken out.
    if (r.throughLeftLine && r.throughRightLine) return painted ? digits.read(cell) : r;
    std::optional<cv::Mat> view;
    int sides = 0;
    for (const bool onLeft : {true, false}) {
        const cv::Rect& neighbour = onLeft ? left : right;
        if (neighbour.empty() || (through && onLeft != r.throughLeftLine)) continue;
        if (auto v = acrossTheLine(page, cut, inside, neighbour)) {
            view = std::move(v);
            ++sides;
        }
    }
    if (sides == 1) {
        CellRead whole = digits.read(*view);
        whole.acrossLine = true;
        if (!whole.inkAtSide) return whole;
    }
    return painted ? digits.read(cell) : r;
}

namespace {

// Pages are searched at this size at most: the QR code's modules keep four pixels or more.
constexpr int workLongSide = 2400;

QString noSheet() {
    return QStringLiteral("プリントが みつかりません。");
}

// The page divided by its paper's own brightness, so that shade and uneven light fall away
// and ink is dark on white everywhere.
cv::Mat flattened(const cv::Mat& grey) {
    const double f = 512.0 / std::max(grey.cols, grey.rows);
    cv::Mat small, background;
    cv::resize(grey, small, cv::Size(), f, f, cv::INTER_AREA);
    cv::dilate(small, small, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(31, 31)));
    cv::GaussianBlur(small, small, cv::Size(31, 31), 0);
    cv::resize(small, background, grey.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat out;
    cv::divide(grey, cv::max(background, 1), out, 255.0, CV_8U);
    return out;
}

std::array<cv::Point2f, 4> twipCorners(QPointF topLeft, double side) {
    const auto x = float(topLeft.x()), y = float(topLeft.y()), s = float(side);
    return {cv::Point2f(x, y), cv::Point2f(x + s, y), cv::Point2f(x + s, y + s),
            cv::Point2f(x, y + s)};
}

cv::Point2f through(const cv::Mat& h, QPointF p) {
    std::vector<cv::Point2f> in{cv::Point2f(float(p.x()), float(p.y()))}, out;
    cv::perspectiveTransform(in, out, h);
    return out[0];
}

struct Square {
    cv::Point2f centre;
    double side;
};

// Solid, roughly square blobs with sides between lo and hi pixels, largest first.
std::vector<Square> solidSquares(const cv::Mat& ink, double lo, double hi) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(ink, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::vector<Square> out;
    for (const auto& c : contours) {
        const double area = cv::contourArea(c);
        if (area < lo * lo || area > hi * hi) continue;
        const cv::RotatedRect r = cv::minAreaRect(c);
        const double boxArea = double(r.size.width) * r.size.height;
        const double aspect = r.size.width / std::max(1.0f, r.size.height);
        if (boxArea <= 0 || area / boxArea < 0.8 || aspect < 0.6 || aspect > 1 / 0.6) continue;
        // Solid inside too: a QR code's finder square is a ring round a hole.
        const cv::Rect box = cv::boundingRect(c);
        cv::Mat inside = cv::Mat::zeros(box.size(), CV_8UC1);
        cv::drawContours(inside, std::vector<std::vector<cv::Point>>{c}, 0, 255, cv::FILLED,
                         cv::LINE_8, cv::noArray(), 0, -box.tl());
        const double inked = cv::countNonZero(inside & ink(box));
        if (inked < 0.85 * cv::countNonZero(inside)) continue;
        const cv::Moments m = cv::moments(c);
        out.push_back({cv::Point2f(float(m.m10 / m.m00), float(m.m01 / m.m00)), std::sqrt(area)});
    }
    std::sort(out.begin(), out.end(),
              [](const Square& a, const Square& b) { return a.side > b.side; });
    return out;
}

struct Found {
    cv::Mat homography;  // sheet twips to the page's pixels
    QString code;
};

struct Code {
    std::string text;
    std::array<cv::Point2f, 4> corners;  // the code's own top left, top right, bottom right, left
};

// The QR codes on the page, read by zbar (Debian's OpenCV finds codes but decodes none).
std::vector<Code> qrCodes(const cv::Mat& page) {
    using namespace zbar;  // its C interface, in a namespace when included from C++
    const cv::Mat dense = page.isContinuous() ? page : page.clone();
    const std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
        zbar_image_scanner_create(), &zbar_image_scanner_destroy);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    const std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(),
                                                                             &zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(dense.cols), unsigned(dense.rows));
    zbar_image_set_data(image.get(), dense.data, dense.total(), nullptr);
    std::vector<Code> out;
    if (zbar_scan_image(scanner.get(), image.get()) <= 0) return out;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image.get()); s;
         s = zbar_symbol_next(s)) {
        if (zbar_symbol_get_loc_size(s) != 4) continue;
        Code c;
        c.text = zbar_symbol_get_data(s);
        // zbar goes round the code from its top left, down its left side first.
        constexpr std::array<unsigned, 4> order{0, 3, 2, 1};
        for (std::size_t i = 0; i < 4; ++i)
            c.corners[i] = cv::Point2f(float(zbar_symbol_get_loc_x(s, order[i])),
                                       float(zbar_symbol_get_loc_y(s, order[i])));
        out.push_back(std::move(c));
    }
    return out;
}

std::array<cv::Point2f, 4> markTwips() {
    std::array<cv::Point2f, 4> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = cv::Point2f(float(sheetmarks::markCentres[i].x()),
                             float(sheetmarks::markCentres[i].y()));
    return out;
}

// The code where the marks say it stands, drawn large and upright on a patch of its own and
// read there (a code too small for zbar on the whole page), its corners brought back.
std::vector<Code> codeThroughMarks(const cv::Mat& page, const cv::Mat& marks) {
    constexpr double module = 8, quiet = 4 * module;
    const double perTwip = module / sheetmarks::qrModule;
    cv::Mat toPatch = cv::Mat::eye(3, 3, CV_64F);
    toPatch.at<double>(0, 0) = toPatch.at<double>(1, 1) = perTwip;
    toPatch.at<double>(0, 2) = quiet - sheetmarks::qrTopLeft.x() * perTwip;
    toPatch.at<double>(1, 2) = quiet - sheetmarks::qrTopLeft.y() * perTwip;
    const cv::Mat pageToPatch = toPatch * marks.inv();
    const int size = int(sheetmarks::qrModules * module + 2 * quiet);
    cv::Mat patch;
    cv::warpPerspective(page, patch, pageToPatch, cv::Size(size, size), cv::INTER_CUBIC,
                        cv::BORDER_REPLICATE);
    std::vector<Code> codes = qrCodes(patch);
    // A blurred code (a photo's few pixels to a module) reads better cut to black and white,
    // and sharpened first.
    if (codes.empty()) {
        cv::Mat cut;
        cv::threshold(patch, cut, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        codes = qrCodes(cut);
    }
    if (codes.empty()) {
        cv::Mat soft, sharp;
        cv::GaussianBlur(patch, soft, cv::Size(0, 0), module / 2);
        cv::addWeighted(patch, 2.5, soft, -1.5, 0, sharp);
        cv::threshold(sharp, sharp, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        codes = qrCodes(sharp);
    }
    const cv::Mat back = pageToPatch.inv();
    for (Code& c : codes) {
        std::vector<cv::Point2f> in(c.corners.begin(), c.corners.end()), out;
        cv::perspectiveTransform(in, out, back);
        std::copy(out.begin(), out.end(), c.corners.begin());
    }
    return codes;
}

// Four solid squares that stand as the corner marks do, in the picture's clockwise order from
// its top left: whichever way up the sheet lies, one of their four turns is the sheet's.
std::optional<std::array<cv::Point2f, 4>> markLikeQuad(const std::vector<Square>& squares) {
    const std::size_t n = std::min<std::size_t>(squares.size(), 40);
    const QPointF top = sheetmarks::markCentres[1] - sheetmarks::markCentres[0];
    const double across = std::hypot(top.x(), top.y()) / sheetmarks::markSide;
    std::optional<std::array<cv::Point2f, 4>> best;
    double bestScore = 0.35;
    std::vector<cv::Point2f> hull;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            for (std::size_t c = b + 1; c < n; ++c)
                for (std::size_t d = c + 1; d < n; ++d) {
                    const std::array<const Square*, 4> q{&squares[a], &squares[b], &squares[c],
                                                         &squares[d]};
                    double lo = q[0]->side, hi = q[0]->side, mean = 0;
                    for (const Square* s : q) {
                        lo = std::min(lo, s->side);
                        hi = std::max(hi, s->side);
                        mean += s->side / 4;
                    }
                    if (hi > 1.6 * lo) continue;
                    std::vector<cv::Point2f> pts{q[0]->centre, q[1]->centre, q[2]->centre,
                                                 q[3]->centre};
                    cv::convexHull(pts, hull, false);  // clockwise as the picture shows it (y down)
                    if (hull.size() != 4) continue;
                    double score = 0;
                    for (std::size_t i = 0; i < 4; ++i) {
                        const double edge = cv::norm(hull[i] - hull[(i + 1) % 4]) / mean;
                        score = std::max(score, std::abs(std::log(edge / across)));
                    }
                    if (score < bestScore) {
                        bestScore = score;
                        std::array<cv::Point2f, 4> out{};
                        // From the corner nearest the picture's top left.
                        std::size_t first = 0;
                        for (std::size_t i = 1; i < 4; ++i)
                            if (hull[i].x + hull[i].y < hull[first].x + hull[first].y) first = i;
                        for (std::size_t i = 0; i < 4; ++i) out[i] = hull[(first + i) % 4];
                        best = out;
                    }
                }
    return best;
}

QString twoSheets() {
    return QStringLiteral("1まいの えに プリントが 2まい あります。1まいずつ よみこんでください。");
}

QString unreadableNumber() {
    return QStringLiteral(
        "プリントの ばんごう（QR コード）が よめません。ばんごうを てで いれてください。");
}

QString halfSheet() {
    return QStringLiteral(
        "プリントの ぜんぶが うつっていません。かどの しるしが 4つとも うつるように "
        "してください。");
}

// The sheet's QR code and corner marks on the page (work scale); an error when not found.
std::optional<Found> findSheet(const cv::Mat& page, QString* error) {
    cv::Mat ink;
    cv::threshold(page, ink, 128, 255, cv::THRESH_BINARY_INV);
    const double longSide = std::max(page.cols, page.rows);
    const std::vector<Square> squares = solidSquares(ink, longSide / 250, longSide / 20);
    const auto twips = markTwips();
    std::array<cv::Point2f, 4> marks{};
    // First the marks, then the code where they say it is: a small patch to read rather than
    // the whole page, and a code too small for zbar on the page is read too.
    std::vector<Code> codes;
    const auto quad = markLikeQuad(squares);
    for (std::size_t turn = 0; quad && turn < 4 && codes.empty(); ++turn) {
        for (std::size_t i = 0; i < 4; ++i) marks[i] = (*quad)[(i + turn) % 4];
        codes = codeThroughMarks(page, cv::getPerspectiveTransform(twips.data(), marks.data()));
    }
    if (codes.empty()) {
        // Then the code on the whole page, and each mark the square nearest where it puts it.
        codes = qrCodes(page);
        if (codes.size() >= 2) {
            *error = twoSheets();
            return std::nullopt;
        }
        if (codes.empty()) {
            std::vector<cv::Point2f> seen;
            *error =
                quad || cv::QRCodeDetector().detect(page, seen) ? unreadableNumber() : noSheet();
            return std::nullopt;
        }
        // The code is small: its perspective, carried across the page, would throw the
        // guesses off, so only its affine part is used.
        const auto& corners = codes[0].corners;
        const auto qrTwips = twipCorners(sheetmarks::qrTopLeft, sheetmarks::qrSide);
        const std::array<cv::Point2f, 3> qrThree{qrTwips[0], qrTwips[1], qrTwips[3]};
        const std::array<cv::Point2f, 3> seenThree{corners[0], corners[1], corners[3]};
        cv::Mat byQr = cv::Mat::eye(3, 3, CV_64F);
        cv::getAffineTransform(qrThree.data(), seenThree.data()).copyTo(byQr.rowRange(0, 2));
        const double side =
            cv::norm(corners[1] - corners[0]) / sheetmarks::qrSide * sheetmarks::markSide;
        const double radius = 0.2 * cv::norm(through(byQr, sheetmarks::markCentres[2]) -
                                             through(byQr, sheetmarks::markCentres[0])) +
                              3 * side;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const cv::Point2f predicted = through(byQr, sheetmarks::markCentres[i]);
            double best = radius;
            bool found = false;
            for (const Square& s : squares) {
                const double d = cv::norm(s.centre - predicted);
                if (d < best && s.side > 0.5 * side && s.side < 1.8 * side) {
                    best = d;
                    marks[i] = s.centre;
                    found = true;
                }
            }
            if (!found) {
                *error = halfSheet();
                return std::nullopt;
            }
        }
    }
    const auto& corners = codes[0].corners;
    const double angle =
        std::atan2(corners[1].y - corners[0].y, corners[1].x - corners[0].x) * 180 / M_PI;
    if (std::abs(angle) > 135) {
        *error = QStringLiteral("プリントが さかさまです。むきを なおして よみこんでください。");
        return std::nullopt;
    }
    if (std::abs(angle) > 45) {
        *error = QStringLiteral("プリントが よこむきです。むきを なおして よみこんでください。");
        return std::nullopt;
    }
    const cv::Mat h = cv::getPerspectiveTransform(twips.data(), marks.data());
    // Another sheet's marks beside these: two sheets in the picture, the second one's code not
    // read. Squares of the marks' size outside this sheet count; bold writing inside it does not.
    double side = 0;
    for (const cv::Point2f& m : marks) {
        const auto at = std::min_element(squares.begin(), squares.end(),
                                         [&m](const Square& a, const Square& b) {
                                             return cv::norm(a.centre - m) < cv::norm(b.centre - m);
                                         });
        side += at->side / 4;
    }
    const cv::Mat toSheet = h.inv();
    const QRectF near = sheetmarks::extent.adjusted(-1000, -1000, 1000, 1000);
    const auto beside = std::count_if(squares.begin(), squares.end(), [&](const Square& s) {
        const cv::Point2f t = through(toSheet, QPointF(s.centre.x, s.centre.y));
        return s.side > 0.75 * side && s.side < 1.33 * side && !near.contains(t.x, t.y);
    });
    if (beside >= 3) {
        *error = twoSheets();
        return std::nullopt;
    }
    // The code must stand where the marks say: four marks of another sheet, or a blob taken
    // for one, do not.
    const auto qrTwips = twipCorners(sheetmarks::qrTopLeft, sheetmarks::qrSide);
    const double qrPixels = cv::norm(corners[1] - corners[0]);
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF c(qrTwips[i].x, qrTwips[i].y);
        if (cv::norm(through(h, c) - corners[i]) > 0.25 * qrPixels) {
            *error = noSheet();
            return std::nullopt;
        }
    }
    return Found{h, QString::fromStdString(codes[0].text)};
}

cv::Rect pixelsOf(const QRectF& twips, const cv::Size& page) {
    const cv::Rect r(int(std::lround(twips.left() * pixelsPerTwip)),
                     int(std::lround(twips.top() * pixelsPerTwip)),
                     int(std::lround(twips.width() * pixelsPerTwip)),
                     int(std::lround(twips.height() * pixelsPerTwip)));
    return r & cv::Rect(cv::Point(), page);
}

// A number of the time box, when read with confidence; 0 for an empty field.
std::optional<int> timeField(const DigitReader& digits, const cv::Mat& field, bool* empty) {
    const CellRead r = digits.read(field);
    *empty = r.empty;
    if (r.empty) return 0;
    if (r.digits.isEmpty() || r.confidence < timeAbove) return std::nullopt;
    bool ok = false;
    const int v = r.digits.toInt(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

}  // namespace

std::optional<std::array<QPointF, 4>> findMarks(const QImage& grey) {
    if (grey.isNull()) return std::nullopt;
    double work = 1;
    QString error;
    const std::optional<Found> found = findSheet(workPage(greyMat(grey), &work), &error);
    if (!found || !sheetnumber::decode(found->code, &error)) return std::nullopt;
    std::array<QPointF, 4> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const cv::Point2f p = through(found->homography, sheetmarks::markCentres[i]);
        out[i] = QPointF(p.x / work, p.y / work);
    }
    return out;
}

cv::Mat greyMat(const QImage& image) {
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    return cv::Mat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                   std::size_t(grey.bytesPerLine()))
        .clone();
}

cv::Mat workPage(const cv::Mat& grey, double* scale) {
    const double work = std::min(1.0, double(workLongSide) / std::max(grey.cols, grey.rows));
    cv::Mat small;
    if (work < 1)
        cv::resize(grey, small, cv::Size(), work, work, cv::INTER_AREA);
    else
        small = grey;
    *scale = work;
    return flattened(small);
}

Reading SheetReader::read(const QImage& page) const {
    if (page.isNull()) return {std::nullopt, noSheet()};
    return read(greyMat(page));
}

Reading SheetReader::read(const cv::Mat& grey) const {
    if (grey.empty() || grey.type() != CV_8UC1) return {std::nullopt, noSheet()};
    double work = 1;
    QString error;
    const cv::Mat flat = workPage(grey, &work);
    const std::optional<Found> found = findSheet(flat, &error);
    if (!found) return {std::nullopt, error};
    QString why;
    const std::optional<sheetnumber::Number> number = sheetnumber::decode(found->code, &why);
    if (!number)
        return {std::nullopt, QStringLiteral("プリントの ばんごう「%1」が ただしく ありません。%2")
                                  .arg(found->code, why)};
    return cut(grey, found->homography, work, *number);
}

Reading SheetReader::cut(const cv::Mat& grey, const cv::Mat& toWork, double work,
                         const sheetnumber::Number& number) const {
    // Sheet twips to the straightened page's pixels, and that page from the whole picture.
    cv::Mat toPage = cv::Mat::eye(3, 3, CV_64F);
    toPage.at<double>(0, 0) = toPage.at<double>(1, 1) = 1 / work;
    cv::Mat fromStraight = cv::Mat::eye(3, 3, CV_64F);
    fromStraight.at<double>(0, 0) = fromStraight.at<double>(1, 1) = 1 / pixelsPerTwip;
    const cv::Mat m = toPage * toWork * fromStraight;
    const cv::Size size(int(sheetmarks::extent.width() * pixelsPerTwip),
                        int(sheetmarks::extent.height() * pixelsPerTwip));
    cv::Mat straight;
    cv::warpPerspective(grey, straight, m, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                        cv::BORDER_REPLICATE);
    straight = flattened(straight);

    MarkedSheet sheet;
    sheet.number = number;
    const std::vector<AnswerCell> cells = answerCells(number);
    // A grid's neighbours in a row, by their column.
    const auto beside = [&](const AnswerCell& cell, int step) {
        for (const AnswerCell& other : cells)
            if (other.row == cell.row && other.col == cell.col + step)
                return pixelsOf(other.place, size);
        return cv::Rect();
    };
    for (const AnswerCell& cell : cells) {
        const cv::Rect area = pixelsOf(cell.cut, size);
        const CellRead r = number.list
                               ? digits_.read(straight(area).clone())
                               : readGridCell(digits_, straight, area, pixelsOf(cell.place, size),
                                              beside(cell, -1), beside(cell, 1));
        const Mark mark = markOf(r, cell.expected);
        // A right mark is the answer read, by whichever reader was sure of it.
        sheet.cells.push_back({cell,
                               mark == Mark::Right   ? cell.expected
                               : mark == Mark::Empty ? QString()
                                                     : r.digits,
                               mark});
    }
    bool minutesEmpty = false, secondsEmpty = false;
    const auto minutes = timeField(
        digits_, straight(pixelsOf(sheetmarks::minutesField, size)).clone(), &minutesEmpty);
    const auto seconds = timeField(
        digits_, straight(pixelsOf(sheetmarks::secondsField, size)).clone(), &secondsEmpty);
    if (minutes && seconds && !secondsEmpty && *seconds < 60)
        sheet.seconds = *minutes * 60 + *seconds;
    else if (minutes && !minutesEmpty && secondsEmpty)
        sheet.seconds = *minutes * 60;
    sheet.straight = straight;
    return {std::move(sheet), {}};
}

}  // namespace paper
