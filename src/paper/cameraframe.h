// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

class QVideoFrame;

namespace paper {

// A camera's frame as 8-bit grey, the way pages are read: for the formats cameras send, the
// brightness is taken as it comes (the Y plane, or every other byte of packed YUV), without a
// colour conversion. A null image when the frame cannot be read.
QImage greyOf(const QVideoFrame& frame);

}  // namespace paper
