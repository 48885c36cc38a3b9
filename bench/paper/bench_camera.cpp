// SPDX-License-Identifier: GPL-3.0-or-later
// A document camera's frames as the camera window looks at them: how often the sheet is found
// in a photo of the corpus laid on a desk, and how long one frame takes, from the camera's
// YUYV bytes to the sheet's corners, at 1080p and at 4K, and for a frame with no sheet.
//
//     bench_camera [PHOTOS] [SEED]
#include "corpus.h"
#include "paper/cameraframe.h"
#include "paper/sheetwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {
QImage frameOf(const QImage& photo, QSize size) {
    QImage frame(size, QImage::Format_Grayscale8);
    frame.fill(92);
    if (photo.isNull()) return frame;
    const QImage tall = photo.scaledToHeight(size.height(), Qt::SmoothTransformation);
    QPainter(&frame).drawImage((size.width() - tall.width()) / 2, 0, tall);
    return frame;
}

QVideoFrame yuyvOf(const QImage& grey) {
    QVideoFrame frame(QVideoFrameFormat(grey.size(), QVideoFrameFormat::Format_YUYV));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < grey.height(); ++y) {
        uchar* out = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        for (int x = 0; x < grey.width(); ++x) {
            out[2 * x] = grey.constScanLine(y)[x];
            out[2 * x + 1] = 128;
        }
    }
    frame.unmap();
    return frame;
}

struct Tally {
    int found = 0, total = 0;
    std::vector<double> ms;
    void print(const char* what) {
        std::sort(ms.begin(), ms.end());
        const auto at = [this](double q) { return ms[std::size_t(q * double(ms.size() - 1))]; };
        std::printf(
            "%-22s found %3d of %3d   per frame: median %5.0f ms, 90th %5.0f ms, most %5.0f ms\n",
            what, found, total, at(0.5), at(0.9), ms.back());
    }
};

void look(Tally& t, const QImage& grey) {
    const QVideoFrame frame = yuyvOf(grey);
    QElapsedTimer clock;
    clock.start();
    const bool found = bool(paper::findMarksIn(paper::greyOf(frame)));
    t.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    t.found += found;
    ++t.total;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = args.size() > 1 ? args[1].toInt() : 40;
    std::mt19937 rng(args.size() > 2 ? args[2].toUInt() : 7);
    corpus::Maker maker;
    Tally hd, uhd, desk;
    for (int i = 0; i < photos; ++i) {
        const QImage photo =
            corpus::Maker::looks(maker.filled(rng, 170).page, corpus::Look::Photo, rng);
        look(hd, frameOf(photo, QSize(1920, 1080)));
        look(uhd, frameOf(photo, QSize(3840, 2160)));
        if (i % 4 == 0) look(desk, frameOf({}, QSize(1920, 1080)));
    }
    hd.print("1080p, a sheet");
    uhd.print("4K, a sheet");
    desk.print("1080p, the desk alone");
    return 0;
}
