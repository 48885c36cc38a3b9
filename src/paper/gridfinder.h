// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/sheetnumber.h"

#include <QString>

#include <opencv2/core/mat.hpp>

#include <optional>

// Sheets printed before they carried corner marks and a QR code: found by what every such sheet
// prints, given the number typed for it. A hundred-square sheet by its grid (the outer frame,
// then every inner line where the frame puts it, and the printed headers to tell which way up
// it lies); a list of problems by its printed problems, matched against the sheet the number
// makes. Either is then compared with the number's own printed headers or problems, so that a
// number of another sheet finds nothing.
namespace paper {

// The sheet in a page (grey, evenly lit as SheetReader flattens it): the homography from the
// sheet's twips to the page's pixels, or nothing and a Japanese sentence.
std::optional<cv::Mat> findOldSheet(const cv::Mat& flat, const sheetnumber::Number& n,
                                    QString* error);

// The sheet's printed problem view (grid, headers and "×", or the list of problems) drawn in
// black on white at `pixelsPerTwip`, the size of the sheet's extent.
cv::Mat printedProblems(const sheetnumber::Number& n, double pixelsPerTwip);

}  // namespace paper
