// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <opencv2/core/mat.hpp>

#include <array>
#include <vector>

namespace paper {

struct CellRead {
    bool empty = false;     // no ink worth reading
    QString digits;         // the best reading, "" when empty
    double confidence = 0;  // 0..1: how sure `digits` is what is written
    // 0..1: how likely the cell holds exactly `answer` (e.g. "12"); used to call right/wrong.
    double probabilityOf(const QString& answer) const;
    std::vector<std::array<float, 10>> positions;  // per written digit, left to right
};

class DigitReader {
public:
    DigitReader();  // loads the model from the Qt resource :/paper/digits.onnx
    bool ready() const;
    // cell: 8-bit grey (CV_8UC1), dark ink on light paper, the inside of one answer cell cut
    // from the straightened page at about 8 px per mm (a few px of the cell's border may remain).
    CellRead read(const cv::Mat& cell) const;
};

}  // namespace paper
