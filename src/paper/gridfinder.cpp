// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/gridfinder.h"

#include "paper/layout.h"
#include "paper/sheetreader.h"
#include "sheets/drawing.h"
#include "sheets/sheetmarks.h"
#include "sheets/sheets.h"
#include "shell/fonts.h"
#include "shell/module1.h"
#include "shell/twips.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace paper {

namespace {
// The grid as the hundred-square sheet draws it: eleven squares a side.
constexpr double gridLeft = 750, gridTop = 400, square = 700;
constexpr int squares = 11;
constexpr double gridSide = squares * square;

// Sheets are compared with their printed problems at this scale (about 4.5 px to the mm):
// a printed digit keeps some 20 pixels.
constexpr double comparePerTwip = 0.08;
// How far a printed problem may stand from where the first guess puts it, in compared pixels.
constexpr int slack = 8;
// A printed piece is seen where it matches the number's own this well (normalised correlation),
// and the sheet is the number's when this share of its pieces is seen. On corpus sheets the
// number's own pieces all match above 0.8; another sheet's seldom reach 0.5, a fifth of them
// at most (the "×" of a grid that stand alike).
constexpr double likeAbove = 0.5;
constexpr double shareAbove = 0.8;

QString noOldSheet() {
    return QStringLiteral("プリントが みつかりません。");
}

QString otherKind(bool numberIsList) {
    return numberIsList ? QStringLiteral(
                              "ばんごうは けいさん百もんの プリントですが、えは "
                              "百ますの プリントです。ばんごうを たしかめてください。")
                        : QStringLiteral(
                              "ばんごうは 百ますの プリントですが、えに 百ますの "
                              "ひょうが ありません。ばんごうを たしかめてください。");
}

QString otherSheet(const sheetnumber::Number& n) {
    return QStringLiteral(
               "えの プリントは ばんごう「%1」の プリントと ちがいます。"
               "ばんごうを たしかめてください。")
        .arg(sheetnumber::encode(n));
}

cv::Mat scaling(double f) {
    cv::Mat m = cv::Mat::eye(3, 3, CV_64F);
    m.at<double>(0, 0) = m.at<double>(1, 1) = f;
    return m;
}

// The page seen through `toPage` (compared pixels to the page's), as large as the template.
cv::Mat straightened(const cv::Mat& flat, const cv::Mat& toPage, cv::Size size) {
    cv::Mat out;
    cv::warpPerspective(flat, out, toPage, size, cv::INTER_AREA | cv::WARP_INVERSE_MAP,
                        cv::BORDER_CONSTANT, 255);
    return out;
}

struct Likeness {
    double share = 0;                        // of the printed pieces, those seen
    std::vector<cv::Point2f> printed, seen;  // where each printed piece is, and where it was seen
};

// How much the straightened page looks like the printed problems, piece by piece: each inked
// piece of the template sought a little around its place. Handwriting is not in the template,
// so it counts only where it covers print.
Likeness likeness(const cv::Mat& straight, const cv::Mat& print,
                  const std::vector<cv::Rect>& pieces) {
    Likeness out;
    int counted = 0;
    for (const cv::Rect& piece : pieces) {
        const cv::Mat want = print(piece);
        cv::Scalar mean, dev;
        cv::meanStdDev(want, mean, dev);
        if (dev[0] < 10) continue;  // nothing printed there
        const cv::Rect around = cv::Rect(piece.x - slack, piece.y - slack, piece.width + 2 * slack,
                                         piece.height + 2 * slack) &
                                cv::Rect(cv::Point(), straight.size());
        if (around.width < piece.width || around.height < piece.height) continue;
        cv::Mat result;
        cv::matchTemplate(straight(around), want, result, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(result, nullptr, &best, nullptr, &at);
        if (!std::isfinite(best)) best = 0;
        ++counted;
        if (best > likeAbove) {
            out.printed.emplace_back(float(piece.x + piece.width / 2.0),
                                     float(piece.y + piece.height / 2.0));
            out.seen.emplace_back(float(around.x + at.x + piece.width / 2.0),
                                  float(around.y + at.y + piece.height / 2.0));
        }
    }
    if (counted) out.share = double(out.printed.size()) / counted;
    return out;
}

// The printed pieces compared: the headers and "×" of a grid, one square each; the problems of
// a list, each line's text.
std::vector<cv::Rect> piecesOf(const sheetnumber::Number& n) {
    std::vector<cv::Rect> out;
    const auto pixels = [](double x, double y, double w, double h) {
        return cv::Rect(int(x * comparePerTwip), int(y * comparePerTwip), int(w * comparePerTwip),
                        int(h * comparePerTwip));
    };
    if (!n.list) {
        // Every square: those left for answers are blank in the template and not compared.
        for (int r = 0; r < squares; ++r)
            for (int c = 0; c < squares; ++c)
                out.push_back(pixels(gridLeft + c * square + 60, gridTop + r * square + 60,
                                     square - 120, square - 120));
        return out;
    }
    for (const AnswerCell& cell : answerCells(n)) {
        // The problem's text ends where its answer begins.
        const double left = 200 + 2000 * (cell.col - 1);
        const double top = 400.0 * cell.row;
        out.push_back(pixels(left - 40, top - 20, cell.place.left() - left, 400));
    }
    return out;
}

// The grid's corners from its squares' own outlines, when the frame's outline runs into print
// or writing beside it (a small photo's title above the grid): the squares alike in size, and
// of the four furthest along the diagonals, each one's outer corner.
std::optional<std::array<cv::Point2f, 4>> frameOfSquares(
    const std::vector<std::vector<cv::Point>>& contours, std::size_t pixels) {
    struct Seen {
        const std::vector<cv::Point>* outline;
        cv::Point2f centre;
        double area;
    };
    std::vector<Seen> seen;
    for (const auto& c : contours) {
        const double area = cv::contourArea(c);
        if (area < 0.0002 * double(pixels) || area > 0.02 * double(pixels)) continue;
        const cv::RotatedRect r = cv::minAreaRect(c);
        const double box = double(r.size.width) * r.size.height;
        const double aspect = r.size.width / std::max(1.0f, r.size.height);
        if (box <= 0 || area / box < 0.8 || aspect < 0.6 || aspect > 1 / 0.6) continue;
        seen.push_back({&c, r.center, area});
    }
    if (seen.size() < 40) return std::nullopt;
    std::vector<double> areas;
    for (const Seen& s : seen) areas.push_back(s.area);
    std::nth_element(areas.begin(), areas.begin() + std::ptrdiff_t(areas.size() / 2), areas.end());
    const double typical = areas[areas.size() / 2];
    std::erase_if(
        seen, [typical](const Seen& s) { return s.area < 0.5 * typical || s.area > 2 * typical; });
    if (seen.size() < 40) return std::nullopt;
    const std::array<cv::Point2f, 4> towards{cv::Point2f(-1, -1), cv::Point2f(1, -1),
                                             cv::Point2f(1, 1), cv::Point2f(-1, 1)};
    std::array<cv::Point2f, 4> q{};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto along = [&](cv::Point2f p) { return towards[k].dot(p); };
        const Seen& corner = *std::max_element(
            seen.begin(), seen.end(),
            [&](const Seen& a, const Seen& b) { return along(a.centre) < along(b.centre); });
        double best = -1e18;
        for (const cv::Point& p : *corner.outline) {
            const double d = along(cv::Point2f(float(p.x), float(p.y)));
            if (d > best) {
                best = d;
                q[k] = cv::Point2f(float(p.x), float(p.y));
            }
        }
    }
    return q;
}

// Four corners of the largest ink outline that looks like a square frame, clockwise from the
// one nearest the picture's top left.
std::vector<std::array<cv::Point2f, 4>> frames(const cv::Mat& flat) {
    cv::Mat ink;
    cv::threshold(flat, ink, 170, 255, cv::THRESH_BINARY_INV);
    // A small photo's lines are faint and a pixel wide: darker than their own surroundings.
    cv::Mat faint;
    cv::adaptiveThreshold(flat, faint, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 15,
                          12);
    ink |= faint;
    cv::dilate(ink, ink, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    std::vector<std::vector<cv::Point>> contours;
    // Every outline, not only the outermost: a photo's paper edge may stand round the grid.
    cv::findContours(ink, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::sort(contours.begin(), contours.end(),
              [](const auto& a, const auto& b) { return cv::contourArea(a) > cv::contourArea(b); });
    std::vector<std::array<cv::Point2f, 4>> out;
    const double least = 0.04 * flat.total();
    for (std::size_t i = 0; i < std::min<std::size_t>(contours.size(), 8); ++i) {
        std::vector<cv::Point> hull;
        cv::convexHull(contours[i], hull);
        if (cv::contourArea(hull) < least) break;
        // The corners: the hull's points furthest along each diagonal, a frame turned by less
        // than 45 degrees having one there each.
        std::array<cv::Point2f, 4> q{};
        const std::array<cv::Point2f, 4> towards{cv::Point2f(-1, -1), cv::Point2f(1, -1),
                                                 cv::Point2f(1, 1), cv::Point2f(-1, 1)};
        for (std::size_t k = 0; k < 4; ++k) {
            double best = -1e18;
            for (const cv::Point& p : hull) {
                const double d = towards[k].x * p.x + towards[k].y * p.y;
                if (d > best) {
                    best = d;
                    q[k] = cv::Point2f(float(p.x), float(p.y));
                }
            }
        }
        // Roughly square, as a grid seen from above is.
        const double top = cv::norm(q[1] - q[0]), right = cv::norm(q[2] - q[1]),
                     bottom = cv::norm(q[3] - q[2]), left = cv::norm(q[0] - q[3]);
        const double lo = std::min({top, right, bottom, left}),
                     hi = std::max({top, right, bottom, left});
        if (lo < 0.5 * hi) continue;
        out.push_back(q);
    }
    if (const auto byCells = frameOfSquares(contours, flat.total())) out.push_back(*byCells);
    return out;
}

// Whether the frame holds the grid's inner lines: dark along each line between crossings, and
// light inside the squares' corners.
bool hasInnerLines(const cv::Mat& straight) {
    cv::Mat dark;
    cv::erode(straight, dark, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    int onLine = 0, lines = 0, clear = 0, corners = 0;
    const auto at = [&](double x, double y) {
        return dark.at<uchar>(std::clamp(int(y * comparePerTwip), 0, dark.rows - 1),
                              std::clamp(int(x * comparePerTwip), 0, dark.cols - 1));
    };
    for (int j = 1; j < squares; ++j)
        for (int i = 0; i < squares; ++i) {
            const double along = i * square + square / 2, across = j * square;
            onLine += (at(gridLeft + along, gridTop + across) < 200) +
                      (at(gridLeft + across, gridTop + along) < 200);
            lines += 2;
        }
    for (int r = 0; r < squares; ++r)
        for (int c = 0; c < squares; ++c) {
            clear += at(gridLeft + c * square + 120, gridTop + r * square + 120) > 200;
            ++corners;
        }
    return onLine > 0.8 * lines && clear > 0.6 * corners;
}

const std::array<cv::Point2f, 4>& gridCorners() {
    const auto p = [](double x, double y) {
        return cv::Point2f(float(x * comparePerTwip), float(y * comparePerTwip));
    };
    static const std::array<cv::Point2f, 4> corners{
        p(gridLeft, gridTop), p(gridLeft + gridSide, gridTop),
        p(gridLeft + gridSide, gridTop + gridSide), p(gridLeft, gridTop + gridSide)};
    return corners;
}

cv::Size compareSize() {
    return cv::Size(int(sheetmarks::extent.width() * comparePerTwip),
                    int(sheetmarks::extent.height() * comparePerTwip));
}

// Whether the page holds a hundred-square grid, whichever sheet's.
bool gridIn(const cv::Mat& flat) {
    for (const auto& frame : frames(flat))
        if (hasInnerLines(
                straightened(flat, cv::getPerspectiveTransform(gridCorners().data(), frame.data()),
                             compareSize())))
            return true;
    return false;
}

// The grid's homography: compared pixels to the page's pixels, whichever way up it lies.
std::optional<cv::Mat> findGrid(const cv::Mat& flat, const cv::Mat& print,
                                const sheetnumber::Number& n, bool* gridSeen) {
    const std::vector<cv::Rect> pieces = piecesOf(n);
    const cv::Size size(print.cols, print.rows);
    const auto& corners = gridCorners();
    std::optional<cv::Mat> best;
    double bestLike = 0;
    for (const auto& frame : frames(flat)) {
        for (std::size_t turn = 0; turn < 4; ++turn) {
            std::array<cv::Point2f, 4> seen{};
            for (std::size_t i = 0; i < 4; ++i) seen[i] = frame[(i + turn) % 4];
            const cv::Mat h = cv::getPerspectiveTransform(corners.data(), seen.data());
            const cv::Mat straight = straightened(flat, h, size);
            if (!hasInnerLines(straight)) break;  // the same frame each turn
            *gridSeen = true;
            const Likeness like = likeness(straight, print, pieces);
            if (like.share <= bestLike) continue;
            bestLike = like.share;
            // Each printed piece where it was seen makes the homography finer than the frame's
            // corners, which a pencil line beside them pulls.
            cv::Mat fine;
            if (like.printed.size() >= 12) {
                std::vector<cv::Point2f> onPage;
                cv::perspectiveTransform(like.seen, onPage, h);
                fine = cv::findHomography(like.printed, onPage, cv::RANSAC, 3);
            }
            best = fine.empty() ? h : fine;
        }
    }
    if (bestLike < shareAbove) return std::nullopt;
    return best;
}

// A list's homography at one size of the page, by the features of its printed problems
// matched in it.
std::optional<cv::Mat> listAt(const cv::Mat& flat, double longSide, const cv::Mat& print,
                              const std::vector<cv::KeyPoint>& printedKeys,
                              const cv::Mat& printedDesc, const std::vector<cv::Rect>& pieces) {
    const double f = std::min(1.0, longSide / std::max(flat.cols, flat.rows));
    cv::Mat small;
    cv::resize(flat, small, cv::Size(), f, f, cv::INTER_AREA);
    std::vector<cv::KeyPoint> pageKeys;
    cv::Mat pageDesc;
    cv::ORB::create(12000)->detectAndCompute(small, cv::noArray(), pageKeys, pageDesc);
    if (pageDesc.empty()) return std::nullopt;
    std::vector<std::vector<cv::DMatch>> pairs;
    cv::BFMatcher(cv::NORM_HAMMING).knnMatch(printedDesc, pageDesc, pairs, 2);
    std::vector<cv::Point2f> from, to;
    for (const auto& m : pairs) {
        if (m.size() < 2 || m[0].distance > 0.8 * m[1].distance) continue;
        from.push_back(printedKeys[std::size_t(m[0].queryIdx)].pt);
        to.push_back(pageKeys[std::size_t(m[0].trainIdx)].pt);
    }
    if (from.size() < 12) return std::nullopt;
    std::vector<uchar> inliers;
    cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 4, inliers, 5000);
    if (h.empty() || cv::countNonZero(inliers) < 12) return std::nullopt;
    h = scaling(1 / f) * h;
    const Likeness like = likeness(straightened(flat, h, print.size()), print, pieces);
    if (like.share < shareAbove) return std::nullopt;
    if (like.printed.size() >= 8) {
        std::vector<cv::Point2f> onPage;
        cv::perspectiveTransform(like.seen, onPage, h);
        const cv::Mat fine = cv::findHomography(like.printed, onPage, cv::RANSAC, 3);
        if (!fine.empty()) return fine;
    }
    return h;
}

// A list's homography: the page tried at a few sizes, for the features' scales to meet the
// template's (a scan is mostly the sheet; a photo's sheet fills less of it).
std::optional<cv::Mat> findList(const cv::Mat& flat, const cv::Mat& print,
                                const sheetnumber::Number& n) {
    std::vector<cv::KeyPoint> printedKeys;
    cv::Mat printedDesc;
    cv::ORB::create(3000)->detectAndCompute(print, cv::noArray(), printedKeys, printedDesc);
    if (printedDesc.empty()) return std::nullopt;
    const std::vector<cv::Rect> pieces = piecesOf(n);
    for (const double longSide : {1600.0, 2100.0, 1250.0}) {
        auto h = listAt(flat, longSide, print, printedKeys, printedDesc, pieces);
        if (h) return h;
    }
    return std::nullopt;
}
}  // namespace

cv::Mat printedProblems(const sheetnumber::Number& n, double pixelsPerTwip) {
    Module1 m = setOf(n);
    sheets::Drawing d;
    if (n.list) {
        sheets::suuji3(d, m, 1);
    } else {
        sheets::hyou(d);
        sheets::suuji(d, m);
    }
    QImage image(int(sheetmarks::extent.width() * pixelsPerTwip),
                 int(sheetmarks::extent.height() * pixelsPerTwip), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(pixelsPerTwip, pixelsPerTwip);
        QFont font;
        // The face the sheet is printed in, whether or not the windows' substitutes are set.
        font.setFamilies({QString::fromUtf8(fonts::mincho), QStringLiteral("IPAMincho")});
        for (const sheets::Item& item : d.items()) {
            if (const auto* line = std::get_if<sheets::Line>(&item)) {
                p.setPen(QPen(Qt::black, twips::perPixel));
                p.drawLine(QPointF(line->x1, line->y1), QPointF(line->x2, line->y2));
            } else {
                const auto& text = std::get<sheets::Text>(item);
                font.setPixelSize(int(text.points * twips::perPoint));
                p.setFont(font);
                p.setPen(Qt::black);
                const QFontMetricsF metrics(font, p.device());
                p.drawText(QPointF(text.x, text.y + metrics.ascent()), text.text);
            }
        }
    }
    return cv::Mat(image.height(), image.width(), CV_8UC1, image.bits(),
                   std::size_t(image.bytesPerLine()))
        .clone();
}

std::optional<cv::Mat> findOldSheet(const cv::Mat& flat, const sheetnumber::Number& n,
                                    QString* error) {
    const cv::Mat print = printedProblems(n, comparePerTwip);
    bool gridSeen = false;
    std::optional<cv::Mat> h;
    if (n.list) {
        // A grid in the picture is the other kind of sheet, whatever else it holds.
        if (gridIn(flat)) {
            *error = otherKind(true);
            return std::nullopt;
        }
        h = findList(flat, print, n);
        if (!h) {
            *error = noOldSheet();
            return std::nullopt;
        }
    } else {
        h = findGrid(flat, print, n, &gridSeen);
        if (!h) {
            *error = gridSeen ? otherSheet(n) : otherKind(false);
            return std::nullopt;
        }
    }
    return *h * scaling(comparePerTwip);
}

Reading SheetReader::read(const QImage& page, const sheetnumber::Number& typed) const {
    if (page.isNull()) return read(page);
    return read(greyMat(page), typed);
}

Reading SheetReader::read(const cv::Mat& grey, const sheetnumber::Number& typed) const {
    if (grey.empty() || grey.type() != CV_8UC1) return read(grey);
    // What the number prints first: the marks' search fails slowly on a page without them, and
    // a sheet with them prints its grid or problems as well. Only another sheet than the number
    // (its own number in its code) is left to its marks.
    double work = 1;
    const cv::Mat flat = workPage(grey, &work);
    QString error;
    if (const std::optional<cv::Mat> h = findOldSheet(flat, typed, &error))
        return cut(grey, *h, work, typed);
    Reading byMarks = read(grey);
    if (byMarks.sheet) return byMarks;
    return {std::nullopt, error};
}

}  // namespace paper
