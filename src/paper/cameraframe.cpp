// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/cameraframe.h"

#include <QVideoFrame>

#include <algorithm>

namespace paper {

// Gives a frame's brightness as a grey image by one of two routes: where the first plane holds it
// at a fixed spacing, the frame is mapped and copied row by row; otherwise Qt converts it. The
// result has its own pixels, so it outlasts the mapping.
QImage greyOf(const QVideoFrame& source) {
    // Mapping needs a non-const frame; this copy shares the source's pixels.
    QVideoFrame frame = source;
    const int w = frame.width(), h = frame.height();
    if (!frame.isValid() || w <= 0 || h <= 0) return {};
    using F = QVideoFrameFormat;
    const F::PixelFormat format = frame.pixelFormat();
    // Where each row's brightness bytes stand: from `first`, every `step` bytes.
    int first = 0, step = 0;
    switch (format) {
        case F::Format_YUV420P:
        case F::Format_YUV422P:
        case F::Format_YV12:
        case F::Format_NV12:
        case F::Format_NV21:
        case F::Format_IMC1:
        case F::Format_IMC2:
        case F::Format_IMC3:
        case F::Format_IMC4:
        case F::Format_Y8:
            step = 1;
            break;
        case F::Format_YUYV:
            step = 2;
            break;
        // Brightness comes second in each byte pair here, at offsets 1, 3, 5.
        case F::Format_UYVY:
            first = 1;
            step = 2;
            break;
        default:
            break;
    }
    if (step == 0) {
        // RGB, 16-bit and compressed frames: Qt's own conversion.
        const QImage image = frame.toImage();
        return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_Grayscale8);
    }
    if (!frame.map(QVideoFrame::ReadOnly)) return {};
    QImage out(w, h, QImage::Format_Grayscale8);
    const uchar* plane = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    // The last byte read must lie within the row: UYVY 640 wide needs 1 + 2 * 639 + 1 = 1280
    // bytes.
    if (!plane || stride < first + step * (w - 1) + 1) {
        frame.unmap();
        return {};
    }
    for (int y = 0; y < h; ++y) {
        // Rows may be padded, so each starts by stride, not by width.
        const uchar* in = plane + qsizetype(y) * stride + first;
        uchar* row = out.scanLine(y);
        if (step == 1) {
            std::copy_n(in, w, row);
        } else {
            for (int x = 0; x < w; ++x) row[x] = in[x * step];
        }
    }
    frame.unmap();
    return out;
}

}  // namespace paper
