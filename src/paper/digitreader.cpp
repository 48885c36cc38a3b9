// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in until the trained reader lands: it reads nothing, so every cell stays for the
// teacher to mark.
#include "paper/digitreader.h"

namespace paper {

double CellRead::probabilityOf(const QString&) const {
    return 0;
}

DigitReader::DigitReader() = default;

bool DigitReader::ready() const {
    return false;
}

CellRead DigitReader::read(const cv::Mat&) const {
    return {};
}

}  // namespace paper
