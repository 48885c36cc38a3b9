// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

// Reads the digits a child wrote in one answer cell of a paper sheet. Each written digit is cut
// from the cell and given to a small network (data/paper/digits.onnx, made by
// tools/paper/train_digits.py) that also knows marks that are no digit, such as a crossed-out
// answer; the reader says how sure it is, so that a caller marks a cell only where that is high.
namespace paper {

struct CellRead {
    bool empty = false;     // no ink worth reading
    QString digits;         // the best reading, "" when empty
    double confidence = 0;  // 0..1: how sure `digits` is what is written
    // 0..1: how likely the cell holds exactly `answer` (e.g. "12"), over every way the cell's
    // ink may be cut into as many digits; used to call right/wrong.
    double probabilityOf(const QString& answer) const;
    std::vector<std::array<float, 10>> positions;  // per digit of `digits`, left to right
    // 0..1: how sure the reader is of the number of digits in `digits` (touching digits split,
    // marks dropped as crossed out).
    double countCertainty = 1;

    // One way to read one mark: as no digit, one digit, or touching digits cut apart; how
    // likely that way is, and each digit's probabilities given that it is a digit.
    struct Cut {
        double likelihood = 0;
        std::vector<std::array<float, 10>> digits;
    };
    std::vector<std::vector<Cut>> marks;  // left to right
    double strayInk = 1;                  // below 1 when specks were left out
    // Writing runs into the cell's left or right edge: a digit may be lost beyond it, so the
    // cell is never called right or wrong.
    bool inkAtSide = false;
    // Of those, strokes through the cell's left or right ruled line.
    bool throughLeftLine = false, throughRightLine = false;
    // Read with a ruled line taken out, so that a digit through it is whole: the line's pixels
    // are guessed, so such a reading may say the answer is there but never that it is not.
    bool acrossLine = false;
    // The tallest piece of ink left out as a bit of the cell's edge or a speck (whole ruled
    // lines aside), of the cell's height: 0 when none. A digit taken for one is lost.
    double leftOutHeight = 0;
    // Kept writing touches the cell's left or right line (or the cut's side, where none was
    // found): in an empty cell, a neighbour's last or first digit written wholly over the line,
    // read surely as a digit by both networks.
    bool writingAtSide = false;
    // The kept writing's box, width over height: how many digits its ink has room for.
    double inkAspect = 0;

    // The whole cell read at once, without cutting (data/paper/cells.onnx): how many digits
    // (0 for ink that is no number) and each place's digit, from the left.
    bool whole = false;  // false when that network is missing or the cell is empty
    std::array<float, 4> wholeLength{};
    std::array<std::array<float, 10>, 3> wholeDigits{};
    double wholeProbabilityOf(const QString& answer) const;
    QString wholeRead;           // its likeliest reading ("" when it takes the ink for none)
    double wholeConfidence = 0;  // how likely that reading is
    cv::Mat wholeInput;          // what that network sees: 32 x 96, ink 1 on paper 0
};

class DigitReader {
public:
    DigitReader();  // loads the model from the Qt resource :/paper/digits.onnx
    ~DigitReader();
    DigitReader(const DigitReader&) = delete;
    DigitReader& operator=(const DigitReader&) = delete;
    bool ready() const;
    // cell: 8-bit grey (CV_8UC1), dark ink on light paper, the inside of one answer cell cut
    // from the straightened page at about 8 px per mm (a few px of the cell's border may remain).
    // One reader runs one cell at a time; threads that read in parallel each make their own.
    CellRead read(const cv::Mat& cell) const;

    // The network's eleven outputs (digits 0..9, then "no digit") for one normalised input.
    std::array<float, 11> classify(const cv::Mat& input28) const;
    // The whole-cell network's 34 outputs (4 lengths, then 3 x 10 digits) for one input.
    std::array<float, 34> classifyWhole(const cv::Mat& input) const;

private:
    struct Net;
    std::unique_ptr<Net> net_;
};

}  // namespace paper
