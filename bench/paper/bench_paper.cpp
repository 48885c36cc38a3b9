// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a corpus of our own filled-in sheets (tools/paper) and prints the figures teachers
// need: sheets found, wrong answers marked right, right answers marked wrong, cells left
// unsure, the time box, and how long a stack of sheets and one photo take; then the same for
// sheets printed before the marks, read with their numbers typed.
//     bench_paper [SHEETS] [SEED] [FOLDER]   (SHEETS scans and as many photos, with marks and
//     without; 30 more for the PDF; the pictures no sheet was read from saved in FOLDER)
#include "corpus.h"
#include "paper/markfiles.h"
#include "paper/sheetreader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
struct Tally {
    int sheets = 0, found = 0;
    int wrongCells = 0, wrongMarkedRight = 0, wrongMarkedWrong = 0, wrongDigitsKept = 0;
    int rightCells = 0, rightMarkedWrong = 0, rightMarkedRight = 0;
    int emptyCells = 0, emptyMarkedRightOrWrong = 0, emptyMarkedEmpty = 0;
    int cells = 0, unsure = 0;
    int times = 0, timesRead = 0, timesWrong = 0;
    std::vector<double> msecs;
    QStringList errors;

    void add(const corpus::Sheet& s, const paper::Reading& r, double ms) {
        ++sheets;
        msecs.push_back(ms);
        if (s.seconds) ++times;
        if (!r.sheet || !(r.sheet->number == s.number)) {
            errors << (r.sheet ? QStringLiteral("wrong number") : r.error);
            return;
        }
        ++found;
        if (s.seconds && r.sheet->seconds)
            (*r.sheet->seconds == *s.seconds ? timesRead : timesWrong)++;
        if (!s.seconds && r.sheet->seconds) ++timesWrong;
        for (std::size_t i = 0; i < s.cells.size() && i < r.sheet->cells.size(); ++i) {
            const corpus::Cell& t = s.cells[i];
            const paper::MarkedCell& m = r.sheet->cells[i];
            ++cells;
            unsure += m.mark == paper::Mark::Unsure;
            if (corpus::isWrong(t.kind)) {
                ++wrongCells;
                wrongMarkedRight += m.mark == paper::Mark::Right;
                if (m.mark == paper::Mark::Wrong) {
                    ++wrongMarkedWrong;
                    wrongDigitsKept += m.read == t.written;
                }
            } else if (corpus::isRight(t.kind)) {
                ++rightCells;
                rightMarkedWrong += m.mark == paper::Mark::Wrong;
                rightMarkedRight += m.mark == paper::Mark::Right;
            } else {
                ++emptyCells;
                emptyMarkedRightOrWrong +=
                    m.mark == paper::Mark::Right || m.mark == paper::Mark::Wrong;
                emptyMarkedEmpty += m.mark == paper::Mark::Empty;
            }
        }
    }
};

double percent(int part, int whole) {
    return whole ? 100.0 * part / whole : 0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* name, const Tally& t, double foundGoal) {
    std::printf("-- %s: %d sheets\n", name, t.sheets);
    std::printf("  sheets found, number read:     %6.1f %%  (goal %s %.0f %%)\n",
                percent(t.found, t.sheets), foundGoal >= 100 ? "=" : ">=", foundGoal);
    std::printf("  wrong answers marked right:    %6.2f %%  of %d wrong cells (goal <= 0.5 %%)\n",
                percent(t.wrongMarkedRight, t.wrongCells), t.wrongCells);
    std::printf("  right answers marked wrong:    %6.2f %%  of %d right cells (goal <= 0.5 %%)\n",
                percent(t.rightMarkedWrong, t.rightCells), t.rightCells);
    std::printf("  cells left unsure:             %6.1f %%  of %d cells (goal <= 10 %%)\n",
                percent(t.unsure, t.cells), t.cells);
    std::printf(
        "  right marked right:            %6.1f %%;  wrong marked wrong: %.1f %% (digits "
        "kept %.1f %%)\n",
        percent(t.rightMarkedRight, t.rightCells), percent(t.wrongMarkedWrong, t.wrongCells),
        percent(t.wrongDigitsKept, t.wrongMarkedWrong));
    std::printf("  empty marked empty:            %6.1f %%;  empty marked right or wrong: %d\n",
                percent(t.emptyMarkedEmpty, t.emptyCells), t.emptyMarkedRightOrWrong);
    std::printf("  time box read:                 %6.1f %%  of %d written; read wrong: %d\n",
                percent(t.timesRead, t.times), t.times, t.timesWrong);
    std::printf("  one page read and marked:      %6.0f ms median\n", median(t.msecs));
    QStringList errors = t.errors;
    errors.removeDuplicates();
    for (const QString& e : errors)
        std::printf("  not read: %s (%lld)\n", qPrintable(e), t.errors.count(e));
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int sheets = args.size() > 1 ? args[1].toInt() : 30;
    std::mt19937 rng(args.size() > 2 ? args[2].toUInt() : 7);
    // Pictures no sheet was read from, to look at.
    const QString failures = args.size() > 3 ? args[3] : QString();
    corpus::Maker maker;
    const paper::DigitReader digits;
    const paper::SheetReader reader(digits);
    std::printf("digit reader %s; handwriting faces: %s; OpenCV threads: %d\n",
                digits.ready() ? "loaded" : "NOT LOADED (every cell stays unsure)",
                qPrintable(maker.faces().join(QStringLiteral(", "))), cv::getNumThreads());

    Tally scans, photos;
    const double dpis[] = {150, 200, 300}, photoDpis[] = {140, 170, 200};
    // Sheets of each look, with their marks or, printed before them, read with their numbers.
    const auto readAll = [&](bool marks, Tally& scanned, Tally& photographed) {
        for (int i = 0; i < sheets; ++i) {
            for (const corpus::Look look : {corpus::Look::Scan, corpus::Look::Photo}) {
                // A photo's page comes out at 4 to 8 pixels to the mm.
                const double dpi = look == corpus::Look::Scan ? dpis[i % 3] : photoDpis[i % 3];
                const corpus::Sheet s = maker.filled(rng, dpi, std::nullopt, marks);
                const QImage picture = corpus::Maker::looks(s.page, look, rng);
                QElapsedTimer clock;
                clock.start();
                const paper::Reading r =
                    marks ? reader.read(picture) : reader.read(picture, s.number);
                (look == corpus::Look::Scan ? scanned : photographed)
                    .add(s, r, clock.nsecsElapsed() / 1e6);
                if (!r.sheet && !failures.isEmpty())
                    picture.save(QStringLiteral("%1/%2%3-%4.png")
                                     .arg(failures, marks ? "" : "old-")
                                     .arg(i)
                                     .arg(look == corpus::Look::Scan ? "scan" : "photo"));
            }
        }
    };
    readAll(true, scans, photos);
    report("scans (150, 200, 300 dpi; PNG)", scans, 100);
    std::fflush(stdout);
    report("photos from above (tilt <= 20 deg, turn <= 15 deg, uneven light and a shadow, JPEG)",
           photos, 98);

    // A copier's stack: 30 sheets at 300 dpi in one PDF, read page by page as --mark does.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stack.pdf"));
    std::vector<corpus::Sheet> stack;
    {
        QPdfWriter pdf(file);
        pdf.setResolution(300);
        QPainter p(&pdf);
        for (int i = 0; i < 30; ++i) {
            stack.push_back(maker.filled(rng, 300));
            if (i) pdf.newPage();
            p.drawImage(0, 0, corpus::Maker::looks(stack.back().page, corpus::Look::Scan, rng));
        }
    }
    // Timed as the command line reads it, pages side by side.
    std::FILE* lines = std::tmpfile();
    QElapsedTimer clock;
    clock.start();
    const int status = paper::markFiles({file}, lines);
    const double total = clock.nsecsElapsed() / 1e9;
    std::rewind(lines);
    int found = 0;
    char line[1 << 16];
    while (std::fgets(line, sizeof line, lines))
        found += std::strstr(line, "\"sheet\":") != nullptr;
    std::fclose(lines);
    std::printf(
        "-- 30 sheets in one 300 dpi PDF, as --mark reads it: %.1f s (goal < 10 s on 2 "
        "cores), %d of 30 found, exit %d\n",
        total, found, status);
    std::fflush(stdout);

    Tally oldScans, oldPhotos;
    readAll(false, oldScans, oldPhotos);
    report("sheets printed without marks, number typed: scans", oldScans, 100);
    report("sheets printed without marks, number typed: photos", oldPhotos, 98);
    return 0;
}
