// SPDX-License-Identifier: GPL-3.0-or-later
// Writes training cells for the whole-cell reader (tools/paper/train_cells.py): the corpus's
// sheets, written in faces the benchmark never uses, made to look like scans and photos, read
// back as the program reads them, and each written cell's input to that network saved with
// what is written in it.
//     hyakumasu_cellset FILE SHEETS SEED [--held-out]
// (with --held-out in the benchmark's own faces, for the training script's report only)
// FILE gets one record per written cell: the digits' count, three digits (0 past the count),
// whether the page is a photo, then 32 x 96 bytes of ink (255 the darkest).
#include "corpus.h"
#include "paper/sheetreader.h"

#include <QApplication>

#include <opencv2/core/utility.hpp>

#include <cmath>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    cv::setNumThreads(1);  // the training script runs several side by side
    const QStringList args = QApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: hyakumasu_cellset FILE SHEETS SEED\n", stderr);
        return 2;
    }
    std::FILE* out = std::fopen(args[1].toLocal8Bit().constData(), "wb");
    if (!out) return 1;
    const int sheets = args[2].toInt();
    std::mt19937 rng(args[3].toUInt());
    // The faces tools/paper/train_digits.py trains on, as Qt names their families.
    const bool heldOut = args.contains(QStringLiteral("--held-out"));
    corpus::Maker maker(
        heldOut ? QStringList()
                : QStringList{"Because We Build", "Because We Connect", "Because We Create",
                              "Because We Learn", "Because We Mentor", "Because We Organize",
                              "Dancing Script", "Kaushan Script", "Z003", "Andika", "kiloji",
                              "Kristi", "Nanum Brush Script", "NanumBarunpen", "DejaVu Sans",
                              "Liberation Sans", "M PLUS 1", "femkeklaver"});
    std::fprintf(stderr, "faces: %s\n", qPrintable(maker.faces().join(QStringLiteral(", "))));
    const paper::DigitReader digits;
    const paper::SheetReader reader(digits);
    const double dpis[] = {150, 200, 300}, photoDpis[] = {140, 170, 200};
    int written = 0;
    for (int i = 0; i < sheets; ++i) {
        const bool photo = i % 2 == 1;
        const corpus::Look look = photo ? corpus::Look::Photo : corpus::Look::Scan;
        const double dpi = photo ? photoDpis[i / 2 % 3] : dpis[i / 2 % 3];
        const corpus::Sheet s = maker.filled(rng, dpi);
        const paper::Reading r = reader.read(corpus::Maker::looks(s.page, look, rng));
        if (!r.sheet || !(r.sheet->number == s.number)) continue;
        const cv::Mat& page = r.sheet->straight;
        for (std::size_t c = 0; c < s.cells.size() && c < r.sheet->cells.size(); ++c) {
            const QString& truth = s.cells[c].written;
            if (truth.isEmpty() || truth.size() > 3) continue;
            const QRectF& t = r.sheet->cells[c].cell.place;
            const double k = paper::pixelsPerTwip;
            const cv::Rect place =
                cv::Rect(int(std::lround(t.left() * k)), int(std::lround(t.top() * k)),
                         int(std::lround(t.width() * k)), int(std::lround(t.height() * k))) &
                cv::Rect(cv::Point(), page.size());
            const paper::CellRead read = digits.read(page(place).clone());
            if (read.empty || read.wholeInput.empty()) continue;
            unsigned char head[5] = {static_cast<unsigned char>(truth.size()), 0, 0, 0,
                                     static_cast<unsigned char>(photo)};
            for (qsizetype j = 0; j < truth.size(); ++j)
                head[1 + j] = static_cast<unsigned char>(truth[j].digitValue());
            cv::Mat bytes;
            read.wholeInput.convertTo(bytes, CV_8U, 255);
            std::fwrite(head, 1, sizeof head, out);
            for (int y = 0; y < bytes.rows; ++y) std::fwrite(bytes.ptr(y), 1, bytes.cols, out);
            ++written;
        }
    }
    std::fclose(out);
    std::fprintf(stderr, "%d cells\n", written);
    return 0;
}
