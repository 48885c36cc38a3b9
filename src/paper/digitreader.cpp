// SPDX-License-Identifier: GPL-3.0-or-later
#include "digitreader.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

namespace paper {

namespace {

constexpr int kInput = 28;
constexpr int kBox = 20;
constexpr int kNoDigit = 10;
constexpr int kMaxDigits = 3;
constexpr int kWholeH = 32, kWholeW = 96, kWholeInk = 24, kWholeInkW = 88;
// How much likelier a mark is taken to be no digit than the network says. It learnt from
// about one input in five that was no digit, where a child's cell holds far fewer: without
// this, a digit of a hand it never saw is dropped as a mark (set on the benchmark's
// calibration sheets, which are not the sheets it reports on).
constexpr double kNoDigitPrior = 0.01;

// Ink 0..1 against the paper's own level, so that a grey scan and a dim photo read alike. The
// training script measures ink the same way; the two must stay equal.
cv::Mat inkOf(const cv::Mat& grey) {
    int hist[256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) ++hist[row[x]];
    }
    // The 80th percentile, interpolated between neighbours as numpy's percentile does it.
    const auto at = [&](size_t rank) {
        size_t seen = 0;
        for (int level = 0; level < 256; ++level) {
            seen += size_t(hist[level]);
            if (seen > rank) return double(level);
        }
        return 255.0;
    };
    const double rank = 0.8 * double(grey.total() - 1);
    const size_t low = size_t(rank);
    const double bg =
        at(low) + (rank - double(low)) * (at(std::min(low + 1, grey.total() - 1)) - at(low));
    const double scale = std::max(bg * 0.75, 40.0);
    cv::Mat ink;
    grey.convertTo(ink, CV_32F, -1.0 / scale, bg / scale);
    cv::threshold(ink, ink, 1.0, 1.0, cv::THRESH_TRUNC);
    cv::max(ink, 0.0, ink);
    return ink;
}

// One digit's ink, its box cut and neighbours masked off, into the network's input: the longer
// side 20 px, centred by its box in 28 x 28, the darkest ink 1.
cv::Mat normalise(const cv::Mat& ink) {
    const double s = double(kBox) / std::max(ink.rows, ink.cols);
    const int nw = std::max(1, int(ink.cols * s + 0.5));
    const int nh = std::max(1, int(ink.rows * s + 0.5));
    cv::Mat small;
    cv::resize(ink, small, cv::Size(nw, nh), 0, 0, cv::INTER_AREA);
    cv::Mat out = cv::Mat::zeros(kInput, kInput, CV_32F);
    small.copyTo(out(cv::Rect((kInput - nw) / 2, (kInput - nh) / 2, nw, nh)));
    double mx = 0;
    cv::minMaxLoc(out, nullptr, &mx);
    if (mx > 0) out /= mx;
    return out;
}

// A set of connected pieces of ink taken as one written mark.
struct Group {
    cv::Rect box;
    std::vector<int> labels;
    int area = 0;
};

bool overlapsAcross(const Group& a, const Group& b) {
    const int lo = std::max(a.box.x, b.box.x);
    const int hi = std::min(a.box.x + a.box.width, b.box.x + b.box.width);
    return hi - lo >= 0.5 * std::min(a.box.width, b.box.width);
}

struct Guess {
    std::array<float, 11> p{};
    int best() const { return int(std::max_element(p.begin(), p.begin() + 10) - p.begin()); }
    float digitMass() const { return 1.0f - p[kNoDigit]; }
};

}  // namespace

struct DigitReader::Net {
    mutable std::mutex lock;
    mutable cv::dnn::Net dnn;
    mutable cv::dnn::Net whole;  // empty when the whole-cell network is missing
};

DigitReader::DigitReader() {
    QFile file(QStringLiteral(":/paper/digits.onnx"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    try {
        auto net = std::make_unique<Net>();
        net->dnn = cv::dnn::readNetFromONNX(bytes.constData(), size_t(bytes.size()));
        if (!net->dnn.empty()) net_ = std::move(net);
    } catch (const cv::Exception&) {
        // A damaged model leaves the reader not ready; the caller says so.
    }
    QFile wholeFile(QStringLiteral(":/paper/cells.onnx"));
    if (!net_ || !wholeFile.open(QIODevice::ReadOnly)) return;
    const QByteArray whole = wholeFile.readAll();
    try {
        net_->whole = cv::dnn::readNetFromONNX(whole.constData(), size_t(whole.size()));
    } catch (const cv::Exception&) {
        net_->whole = cv::dnn::Net();  // read by its cuts alone
    }
}

DigitReader::~DigitReader() = default;

bool DigitReader::ready() const {
    return net_ != nullptr;
}

std::array<float, 11> DigitReader::classify(const cv::Mat& input28) const {
    std::array<float, 11> out{};
    if (!net_) return out;
    const int shape[] = {1, 1, kInput, kInput};
    cv::Mat blob(4, shape, CV_32F);
    input28.reshape(1, 1).copyTo(cv::Mat(1, kInput * kInput, CV_32F, blob.ptr<float>()));
    const std::lock_guard hold(net_->lock);
    net_->dnn.setInput(blob);
    const cv::Mat prob = net_->dnn.forward();
    for (int i = 0; i < 11; ++i) out[size_t(i)] = prob.ptr<float>()[i];
    return out;
}

std::array<float, 34> DigitReader::classifyWhole(const cv::Mat& input) const {
    std::array<float, 34> out{};
    if (!net_ || net_->whole.empty()) return out;
    const int shape[] = {1, 1, kWholeH, kWholeW};
    cv::Mat blob(4, shape, CV_32F);
    input.reshape(1, 1).copyTo(cv::Mat(1, kWholeH * kWholeW, CV_32F, blob.ptr<float>()));
    const std::lock_guard hold(net_->lock);
    net_->whole.setInput(blob);
    const cv::Mat prob = net_->whole.forward();
    for (int i = 0; i < 34; ++i) out[size_t(i)] = prob.ptr<float>()[i];
    return out;
}

double CellRead::wholeProbabilityOf(const QString& answer) const {
    if (!whole || answer.isEmpty() || answer.size() > kMaxDigits) return 0.0;
    double p = wholeLength[size_t(answer.size())];
    for (qsizetype i = 0; i < answer.size(); ++i) {
        const int d = answer[i].digitValue();
        if (d < 0) return 0.0;
        p *= wholeDigits[size_t(i)][size_t(d)];
    }
    return p;
}

double CellRead::probabilityOf(const QString& answer) const {
    if (empty) return answer.isEmpty() ? confidence : 0.0;
    if (answer.isEmpty() || answer.size() > kMaxDigits) return 0.0;
    std::vector<int> want;
    for (const QChar c : answer) {
        if (c.digitValue() < 0) return 0.0;
        want.push_back(c.digitValue());
    }
    // Summed over the ways of cutting each mark that give as many digits as the answer.
    const auto from = [&](const auto& self, size_t mark, size_t at) -> double {
        if (mark == marks.size()) return at == want.size() ? 1.0 : 0.0;
        double p = 0;
        for (const Cut& cut : marks[mark]) {
            if (at + cut.digits.size() > want.size() || cut.likelihood <= 0) continue;
            double q = cut.likelihood;
            for (size_t j = 0; j < cut.digits.size(); ++j) q *= cut.digits[j][size_t(want[at + j])];
            if (q > 0) p += q * self(self, mark + 1, at + cut.digits.size());
        }
        return p;
    };
    return std::min(1.0, strayInk * from(from, 0, 0));
}

CellRead DigitReader::read(const cv::Mat& cellIn) const {
    CellRead r;
    if (cellIn.empty() || cellIn.rows < 8 || cellIn.cols < 8) {
        r.empty = true;
        r.confidence = 0;  // nothing to look at is no proof of an empty cell
        return r;
    }
    cv::Mat cell;
    if (cellIn.channels() == 3)
        cv::cvtColor(cellIn, cell, cv::COLOR_BGR2GRAY);
    else if (cellIn.depth() != CV_8U)
        cellIn.convertTo(cell, CV_8U);
    else
        cell = cellIn;

    cv::Mat ink = inkOf(cell);
    cv::Mat mask, labels, stats, centroids;
    int n = 0;
    const auto label = [&] {
        cv::threshold(ink, mask, 0.3, 255, cv::THRESH_BINARY);
        mask.convertTo(mask, CV_8U);
        n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    };
    label();

    bool lineLeft = false, lineRight = false;
    // The cell's ruled lines, where the cut holds them: columns (rows) near a side inked along
    // nearly all the cell's height (width). The cell is read inside them; writing that crosses a
    // line keeps its part on this side.
    {
        const int band = std::max(3, int(0.2 * std::min(cell.cols, cell.rows)));
        const auto lines = [&](int length, int across, auto count, auto solid, int& low, int& high,
                               int& lowOuter, int& highOuter) {
            std::vector<int> inked(static_cast<size_t>(across)), full(inked);
            for (int i = 0; i < across; ++i) {
                inked[size_t(i)] = count(i);
                full[size_t(i)] = solid(i);
            }
            const auto isLine = [&](int i) { return inked[size_t(i)] >= 0.85 * length; };
            const auto isFringe = [&](int i) { return full[size_t(i)] >= 0.7 * length; };
            for (int i = std::min(band, across) - 1; i >= 0; --i)
                if (isLine(i)) {
                    int j = i + 1;
                    while (j < i + 3 && isFringe(j)) ++j;
                    low = j;
                    for (lowOuter = i; lowOuter > 0 && isLine(lowOuter - 1);) --lowOuter;
                    break;
                }
            for (int i = std::max(0, across - band); i < across; ++i)
                if (isLine(i)) {
                    int j = i - 1;
                    while (j > i - 3 && isFringe(j)) --j;
                    high = j;
                    for (highOuter = i; highOuter < across - 1 && isLine(highOuter + 1);)
                        ++highOuter;
                    break;
                }
        };
        // Faint and a pixel askew as a photo gives them: ink at all, a pixel either side.
        cv::Mat across, down;
        cv::dilate(ink, across, cv::Mat::ones(1, 3, CV_8U));
        cv::dilate(ink, down, cv::Mat::ones(3, 1, CV_8U));
        across = across >= 0.15f;
        down = down >= 0.15f;
        int left = 0, right = cell.cols - 1, top = 0, bottom = cell.rows - 1;
        int leftOuter = -1, rightOuter = -1, unused = -1;
        lines(
            cell.rows, cell.cols, [&](int x) { return cv::countNonZero(across.col(x)); },
            [&](int x) { return cv::countNonZero(mask.col(x)); }, left, right, leftOuter,
            rightOuter);
        lines(
            cell.cols, cell.rows, [&](int y) { return cv::countNonZero(down.row(y)); },
            [&](int y) { return cv::countNonZero(mask.row(y)); }, top, bottom, unused, unused);
        // A stroke through the left or right line: ink on both its sides, in nearly the same
        // rows (a slanted stroke crosses askew).
        const auto through = [&](int inner, int outer, int step) {
            if (outer - step < 0 || outer - step >= cell.cols) return false;
            const auto inked = [&](const cv::Mat& m, int x0, int dx, int y) {
                for (int x = x0; x != x0 + 2 * dx; x += dx)
                    for (int v = std::max(0, y - 3); v <= std::min(cell.rows - 1, y + 3); ++v)
                        if (m.at<uchar>(v, x)) return true;
                return false;
            };
            int rows = 0;
            for (int y = top + 4; y <= bottom - 4; ++y)  // clear of where the lines cross
                rows += inked(across, inner, step, y) && inked(mask, outer, -step, y);
            return rows >= 3;
        };
        r.throughLeftLine = left > 0 && leftOuter >= 0 && through(left, leftOuter - 2, 1);
        r.throughRightLine =
            right < cell.cols - 1 && rightOuter >= 0 && through(right, rightOuter + 2, -1);
        r.inkAtSide = r.throughLeftLine || r.throughRightLine;
        if (right - left < 8 || bottom - top < 8) {
            r.empty = true;
            r.confidence = 0;
            return r;
        }
        lineLeft = left > 0;
        lineRight = right < cell.cols - 1;
        if (left > 0 || right < cell.cols - 1 || top > 0 || bottom < cell.rows - 1) {
            const cv::Rect inside(left, top, right - left + 1, bottom - top + 1);
            ink = ink(inside).clone();
            cell = cell(inside);
            label();
        }
    }

    int W = cell.cols;
    const int H = cell.rows;
    const int side = std::min(W, H);
    const int band = std::max(3, int(0.12 * side));
    const auto boxOf = [&](int i) {
        return cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                        stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    };
    std::vector<Group> groups;
    bool strayInk = false;
    // What is left of a line the cut did not find whole (a corner, a line askew): ink lying
    // almost all within a thin band along the edge, short or running along it.
    const auto isEdge = [&](int i) {
        const cv::Rect box = boxOf(i);
        // A line the cut holds whole but askew, too much to be found above.
        if ((box.height >= 0.85 * H && box.width <= band &&
             (box.x < band || box.x + box.width > W - band)) ||
            (box.width >= 0.85 * W && box.height <= band &&
             (box.y < band || box.y + box.height > H - band)))
            return true;
        const bool touches =
            box.x <= 1 || box.y <= 1 || box.x + box.width >= W - 1 || box.y + box.height >= H - 1;
        if (!touches) return false;
        // A sliver of a line along the side it touches.
        if ((box.height <= 3 && (box.y <= 1 || box.y + box.height >= H - 1)) ||
            (box.width <= 2 && (box.x <= 1 || box.x + box.width >= W - 1)))
            return true;
        const cv::Mat mine = labels(box) == i;
        cv::Mat inner = cv::Mat::zeros(H, W, CV_8U);
        if (W > 2 * band && H > 2 * band)
            inner(cv::Rect(band, band, W - 2 * band, H - 2 * band)).setTo(255);
        if (cv::countNonZero(mine & inner(box)) >= 0.3 * stats.at<int>(i, cv::CC_STAT_AREA))
            return false;
        const bool along = box.height >= 0.85 * H || box.width >= 0.85 * W;
        return along || std::max(box.width, box.height) < 0.35 * side;
    };
    // Writing that runs out of the cut at its left or right, where no line bounds the cell,
    // may have lost a digit there (what comes in from the lines above or below does not count).
    const auto atSide = [&](int i) {
        const cv::Rect box = boxOf(i);
        const double middle = box.y + box.height / 2.0;
        return ((box.x <= 1 && !lineLeft) || (box.x + box.width >= W - 1 && !lineRight)) &&
               box.height >= 0.3 * H && box.height < 0.85 * H && box.width >= 2 &&
               middle > 0.25 * H && middle < 0.75 * H;
    };
    // The slant of the writing, from each mark's own moments (so that digits written higher
    // or lower than their neighbours do not count as slant); the cell is sheared upright, so
    // that slanted digits that overlap across come apart and each reads as the network knows it.
    double mu11 = 0, mu02 = 0;
    bool dropped = false;
    for (int i = 1; i < n; ++i) {
        if (stats.at<int>(i, cv::CC_STAT_AREA) < 6) continue;
        if (atSide(i)) r.inkAtSide = true;
        const cv::Rect box = boxOf(i);
        if (isEdge(i)) {
            ink.setTo(0, labels == i);
            dropped = true;
            if (box.height < 0.85 * H && box.width < 0.85 * W)
                r.leftOutHeight = std::max(r.leftOutHeight, double(box.height) / H);
            continue;
        }
        if (box.x <= 1 || box.x + box.width >= W - 1) r.writingAtSide = true;
        if (box.height < 0.18 * H) continue;
        const cv::Moments m = cv::moments(labels(box) == i, true);
        mu11 += m.mu11;
        mu02 += m.mu02;
    }
    const double slant = mu02 > 0 ? std::clamp(mu11 / mu02, -0.6, 0.6) : 0.0;
    if (std::abs(slant) > 0.05) {
        const int pad = int(std::ceil(std::abs(slant) * H / 2)) + 2;
        const cv::Matx23d upright(1, slant, -pad - slant * H / 2.0, 0, 1, 0);
        cv::Mat straight;
        cv::warpAffine(ink, straight, upright, cv::Size(W + 2 * pad, H),
                       cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
        ink = straight;
        W = ink.cols;
        label();
    } else if (dropped) {
        label();
    }
    for (int i = 1; i < n; ++i) {
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        if (area < 6) continue;  // noise of the scan
        groups.push_back({boxOf(i), {i}, area});
    }

    // Pieces of one digit (a broken stroke, a 5's flag, a 4 drawn in two strokes) lie one above
    // the other; digits of a number lie side by side.
    std::sort(groups.begin(), groups.end(),
              [](const Group& a, const Group& b) { return a.box.x < b.box.x; });
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < groups.size() && !merged; ++a)
            for (size_t b = a + 1; b < groups.size() && !merged; ++b)
                if (overlapsAcross(groups[a], groups[b])) {
                    groups[a].box |= groups[b].box;
                    groups[a].labels.insert(groups[a].labels.end(), groups[b].labels.begin(),
                                            groups[b].labels.end());
                    groups[a].area += groups[b].area;
                    groups.erase(groups.begin() + long(b));
                    merged = true;
                }
    }
    // Dots and specks: too small to be a digit at this scale, or small beside the other marks.
    int tallest = 0;
    for (const Group& g : groups) tallest = std::max(tallest, g.box.height);
    std::erase_if(groups, [&](const Group& g) {
        const bool tiny = std::max(g.box.width, g.box.height) < 0.18 * H ||
                          std::max(g.box.width, g.box.height) < 0.4 * tallest;
        strayInk = strayInk || tiny;
        if (tiny) r.leftOutHeight = std::max(r.leftOutHeight, double(g.box.height) / H);
        return tiny;
    });
    if (groups.empty()) {
        r.empty = true;
        r.confidence = strayInk ? 0.9 : 0.99;
        return r;
    }

    // The marks together, as the whole-cell network learnt them: their ink alone, 24 px high
    // (or 88 wide, when wider), centred in 32 x 96.
    {
        cv::Mat own = cv::Mat::zeros(ink.size(), CV_8U);
        cv::Rect box = groups.front().box;
        for (const Group& g : groups) {
            box |= g.box;
            for (int l : g.labels) own |= labels == l;
        }
        r.inkAspect = double(box.width) / std::max(1, box.height);
        cv::dilate(own, own, cv::Mat::ones(3, 3, CV_8U));
        cv::Mat piece;
        ink(box).copyTo(piece, own(box));
        const double s = std::min(double(kWholeInk) / box.height, double(kWholeInkW) / box.width);
        const int nw = std::clamp(int(box.width * s + 0.5), 1, kWholeW);
        const int nh = std::clamp(int(box.height * s + 0.5), 1, kWholeH);
        cv::Mat small;
        cv::resize(piece, small, cv::Size(nw, nh), 0, 0, cv::INTER_AREA);
        r.wholeInput = cv::Mat::zeros(kWholeH, kWholeW, CV_32F);
        small.copyTo(r.wholeInput(cv::Rect((kWholeW - nw) / 2, (kWholeH - nh) / 2, nw, nh)));
        double mx = 0;
        cv::minMaxLoc(r.wholeInput, nullptr, &mx);
        if (mx > 0) r.wholeInput /= mx;
        if (net_ && !net_->whole.empty()) {
            const auto out = classifyWhole(r.wholeInput);
            r.whole = true;
            std::copy(out.begin(), out.begin() + 4, r.wholeLength.begin());
            for (size_t j = 0; j < 3; ++j)
                std::copy(out.begin() + 4 + 10 * long(j), out.begin() + 14 + 10 * long(j),
                          r.wholeDigits[j].begin());
            const auto count = std::max_element(r.wholeLength.begin(), r.wholeLength.end()) -
                               r.wholeLength.begin();
            r.wholeConfidence = r.wholeLength[size_t(count)];
            for (size_t j = 0; j < size_t(count); ++j) {
                const auto& d = r.wholeDigits[j];
                const auto best = std::max_element(d.begin(), d.end());
                r.wholeRead += QChar(u'0' + int(best - d.begin()));
                r.wholeConfidence *= *best;
            }
        }
    }

    const auto guess = [&](const Group& g, cv::Rect part) {
        cv::Mat own = cv::Mat::zeros(part.size(), CV_8U);
        for (int l : g.labels) own |= labels(part) == l;
        cv::dilate(own, own, cv::Mat::ones(3, 3, CV_8U));
        cv::Mat piece;
        ink(part).copyTo(piece, own);
        // A part cut between touching digits keeps only its own columns' ink; trim it to it.
        cv::Mat nz;
        cv::findNonZero(piece > 0.3f, nz);
        if (nz.empty()) {
            Guess none;
            none.p[kNoDigit] = 1;
            return none;
        }
        const cv::Rect tight = cv::boundingRect(nz);
        // Read as drawn and with its strokes a pixel thinner, and take the mean: a face the
        // network never saw is misread surely far less often by both views at once.
        const cv::Mat view = normalise(piece(tight));
        cv::Mat thin;
        cv::erode(view, thin, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2, 2)));
        const auto drawn = classify(view);
        const auto thinner = classify(thin);
        Guess mean;
        for (size_t c = 0; c < mean.p.size(); ++c) mean.p[c] = 0.5f * (drawn[c] + thinner[c]);
        return mean;
    };

    // Each group is no digit (crossed out, scribbled), one digit, or two or three touching
    // ones. How likely each is comes from how much the network takes each piece for a digit at
    // all, never from which digit: a digit of a face it knows less is no reason to cut it.
    for (const Group& g : groups) {
        std::vector<CellRead::Cut> cuts;
        double total = 0;
        for (int k = 1; k <= kMaxDigits; ++k) {
            if (k > 1 && g.box.width < 0.35 * k * g.box.height) break;
            CellRead::Cut cut;
            double mass = 1;
            int x0 = g.box.x;
            for (int j = 0; j < k; ++j) {
                int x1 = g.box.x + g.box.width;
                if (j < k - 1) {
                    // Cut where the fewest ink pixels stand, near the even split.
                    const int aim = g.box.x + g.box.width * (j + 1) / k;
                    const int reach = std::max(1, g.box.width / (4 * k));
                    double least = 1e9;
                    for (int x = std::max(x0 + 2, aim - reach);
                         x <= aim + reach && x < g.box.x + g.box.width - 2; ++x) {
                        const double column =
                            cv::sum(ink(cv::Rect(x, g.box.y, 1, g.box.height)))[0];
                        if (column < least) {
                            least = column;
                            x1 = x;
                        }
                    }
                }
                const Guess p = guess(g, cv::Rect(x0, g.box.y, x1 - x0, g.box.height));
                const double m = p.digitMass();
                mass *= m;
                std::array<float, 10> given{};
                for (size_t d = 0; d < 10; ++d) given[d] = m > 0 ? float(p.p[d] / m) : 0.0f;
                cut.digits.push_back(given);
                if (k == 1) {
                    CellRead::Cut none;
                    none.likelihood = kNoDigitPrior * p.p[kNoDigit];
                    total += none.likelihood;
                    cuts.push_back(std::move(none));
                }
                x0 = x1;
            }
            cut.likelihood = mass;
            total += mass;
            // A mark as wide as it is tall is seldom one digit, however the network reads
            // it: two touching digits it reads as one (a 1 run into a 9) must stay in doubt.
            if (k == 1) {
                const double aspect = double(g.box.width) / std::max(1, g.box.height);
                total += mass * std::clamp((aspect - 0.9) / 0.15, 0.0, 1.0);
            }
            cuts.push_back(std::move(cut));
        }
        for (CellRead::Cut& c : cuts) c.likelihood = total > 0 ? c.likelihood / total : 0.0;
        r.marks.push_back(std::move(cuts));
    }
    if (strayInk) r.strayInk = 0.97;

    // The best reading: each mark cut its likeliest way, each digit its likeliest value.
    double countSure = r.strayInk;
    for (const auto& cuts : r.marks) {
        const auto best = std::max_element(
            cuts.begin(), cuts.end(),
            [](const auto& a, const auto& b) { return a.likelihood < b.likelihood; });
        countSure *= best->likelihood;
        for (const auto& d : best->digits) {
            r.positions.push_back(d);
            r.digits += QChar(u'0' + int(std::max_element(d.begin(), d.end()) - d.begin()));
        }
    }
    r.countCertainty = countSure;
    if (r.digits.isEmpty()) {
        // Ink, but nothing that reads as a number: for the teacher to look at.
        r.confidence = 0;
        return r;
    }
    r.confidence = r.positions.size() > size_t(kMaxDigits) ? 0.0 : r.probabilityOf(r.digits);
    return r;
}

}  // namespace paper
