// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "paper/digitreader.h"
#include "paper/layout.h"
#include "shell/sheetnumber.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <opencv2/core/mat.hpp>

#include <array>
#include <optional>
#include <vector>

// Reads one page: finds the printed sheet in it by its corner marks and QR code, straightens
// it, cuts every answer cell and marks it against the answer the sheet's number gives. A cell
// is called right or wrong only when the digit reader is sure enough; everything else is left
// for the teacher.
namespace paper {

enum class Mark { Right, Wrong, Empty, Unsure };
const char* markName(Mark m);

// Below these the reader's word is not taken (set on the benchmark's calibration sheets, seed
// 11, apart from the sheets it reports on). A wrong answer's number is kept as read, so a
// reading that may have lost a digit of touching ones ("122" read "12") is not taken below
// the higher bar.
inline constexpr double rightAbove = 0.90;   // probability of the expected answer
inline constexpr double wrongAbove = 0.999;  // confidence in a reading that is not the answer
// The whole-cell network reads without cutting, so it sees what a cut loses: the cut reader's
// word for the answer stands only while the whole cell does not rule the answer out, and the
// whole cell's word alone is taken at a bar of its own.
inline constexpr double wholeVeto = 0.02;        // below this the answer is ruled out
inline constexpr double wholeRightAbove = 0.80;  // the whole cell's alone
inline constexpr double bothRightAbove = 0.50;   // each reader's, when both say the answer
// Ink left out beside the writing, taken for the cell's edge or a speck, may have been a digit
// (a 1 written along the cell's line): from a piece this tall (of the cell's height), the
// answer with that digit lost must be read as surely as the cut reader alone once had to.
inline constexpr double leftOutNoted = 0.10;
inline constexpr double rightAboveLeftOut = 0.97;
inline constexpr double wholeVetoLeftOut = 0.05;
inline constexpr double wholeRightAboveLeftOut = 0.90;
inline constexpr double bothRightAboveLeftOut = 0.90;
// A wrong answer is called by the cut reader's strict rule (as many digits as the answer, the
// whole cell ruling the answer out too), or when both readers read the same other number
// surely and both rule the answer out. Both see the same ink, so a digit lost before either
// saw it (taken for the cell's edge, run into a neighbour) is lost to both: a reading that is
// the answer with digits left out ("8" where 18 is wanted) is never called wrong, nor one
// where specks or a piece of ink beside the writing were left out, nor writing against the
// cell's left or right line (in an empty cell, a neighbour's digit written over it).
inline constexpr double agreedWrongAbove = 0.60;  // each reader's confidence in its reading
inline constexpr double agreedRuledOut = 0.05;    // each reader's P(answer) at most
inline constexpr double timeAbove = 0.90;         // confidence in each number of the time box

struct MarkedCell {
    AnswerCell cell;
    QString read;  // the digits read, "" when none
    Mark mark = Mark::Unsure;
};

struct MarkedSheet {
    sheetnumber::Number number;
    std::vector<MarkedCell> cells;
    std::optional<int> seconds;  // from the time box, when it is read with confidence
    cv::Mat straight;            // the page straightened, 8 px to the mm, from the sheet's top left
};

// The straightened page: pixels per twip, and the place of a sheet's rectangle on it.
inline constexpr double pixelsPerMm = 8;
inline constexpr double pixelsPerTwip = pixelsPerMm * 25.4 / 1440;

struct Reading {
    std::optional<MarkedSheet> sheet;
    QString error;  // a Japanese sentence when no sheet was read
};

class SheetReader {
public:
    explicit SheetReader(const DigitReader& digits) : digits_(digits) {}
    Reading read(const QImage& page) const;
    Reading read(const cv::Mat& grey) const;
    // A sheet of that number, which may have been printed before the sheets carried their marks:
    // found by what it prints; a page that is not the number's sheet is read by its marks.
    Reading read(const QImage& page, const sheetnumber::Number& typed) const;
    Reading read(const cv::Mat& grey, const sheetnumber::Number& typed) const;

private:
    // The sheet of the number, found in `work` (the page scaled by `scale`) by `toWork`, the
    // homography from the sheet's twips: straightened, cut and marked.
    Reading cut(const cv::Mat& grey, const cv::Mat& toWork, double scale,
                const sheetnumber::Number& number) const;
    const DigitReader& digits_;
};

// Where the sheet's four corner marks stand in a picture (8-bit grey), in its pixels: the
// sheet's top left, top right, bottom right and bottom left, found as read() finds them, its
// number read and checked. Nothing when read() would find no sheet there.
std::optional<std::array<QPointF, 4>> findMarks(const QImage& grey);
// The page as the finding works on it: grey, scaled down to a working size (the scale given in
// `scale`), divided by its paper's own brightness so that shade and uneven light fall away.
cv::Mat workPage(const cv::Mat& grey, double* scale);
// A picture's grey pixels, copied.
cv::Mat greyMat(const QImage& image);

// A cell's mark from the digit reader's reading.
Mark markOf(const CellRead& read, const QString& expected);

// A grid cell read from its cut on the straightened page (`inside` the part clear of its
// lines; `left`, `right` its neighbours' in the same row, empty where there is none). Writing
// of a neighbour's that reaches over the shared line is painted out and the cell read again,
// when that writing lies almost all in the neighbour's square and reaches deep into it; ink
// through the line that may be the cell's own is left, and the cell stays unsure.
CellRead readGridCell(const DigitReader& digits, const cv::Mat& page, const cv::Rect& cut,
                      const cv::Rect& inside, const cv::Rect& left, const cv::Rect& right);

}  // namespace paper
