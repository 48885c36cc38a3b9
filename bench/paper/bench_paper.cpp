// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a corpus of our own filled-in sheets (tools/paper) and prints the figures teachers
// need: sheets found, wrong answers marked right, right answers marked wrong, cells left
// unsure, the time box, and how long a stack of sheets and one photo take; then the same for
// sheets printed before the marks, read with their numbers typed.
//     bench_paper [SHEETS] [SEED] [FOLDER]   (SHEETS scans and as many photos, with marks and
//     without; 30 more for the PDF; the pictures no sheet was read from saved in FOLDER)
// With BENCH_PAPER_CAUSES set it also says why cells were left unsure, and where; with
// BENCH_PAPER_CELLS=FILE it writes every cell's two readings to FILE, one line each, to set the
// thresholds on (calibration sheets only: seed 11).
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
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {
// Why cells were left unsure, and where: counted per cause and per trait of the cell, so that
// the reader's weakest spot shows.
struct Causes {
    // Trait name, then value, then a pair: cells left unsure and cells seen. The second number is
    // what the first is a share of when printed.
    std::map<std::string, std::map<std::string, std::pair<int, int>>> traits;  // unsure, all
    std::map<std::string, int> why;

    // Called for sure and unsure cells alike. A value met for the first time starts at 0 and 0, so
    // three calls with true, false, true leave 2 and 3, printed as 66.7 % of 3.
    void count(const std::string& trait, const std::string& value, bool unsure) {
        auto& c = traits[trait][value];
        c.first += unsure;
        ++c.second;
    }
    void print(const char* name) const {
        std::printf("  -- why %s cells were unsure\n", name);
        // The causes are shares of the unsure cells alone, so their sum has to be known before the
        // first one is printed.
        int all = 0;
        for (const auto& [k, n] : why) all += n;
        for (const auto& [k, n] : why)
            std::printf("     %-52s %5d  %5.1f %%\n", k.c_str(), n, all ? 100.0 * n / all : 0);
        for (const auto& [trait, values] : traits)
            for (const auto& [v, c] : values)
                std::printf("     unsure by %-10s %-28s %5.1f %% of %d\n", trait.c_str(), v.c_str(),
                            c.second ? 100.0 * c.first / c.second : 0, c.second);
    }
};

// Turns a place on the sheet, in twips, into pixels of the straightened page. Left and width are
// rounded separately, so the right edge can differ by a pixel from its own rounding: left 10.4 and
// width 20.4 give 10 + 20 = 30, though 30.8 rounds to 31.
cv::Rect pixelsOf(const QRectF& twips, const cv::Size& page) {
    const double k = paper::pixelsPerTwip;
    const cv::Rect r(int(std::lround(twips.left() * k)), int(std::lround(twips.top() * k)),
                     int(std::lround(twips.width() * k)), int(std::lround(twips.height() * k)));
    // Clipping to the page keeps the cut valid for cv::Mat, which throws on a rectangle reaching
    // outside. A place wholly off the page becomes an empty rectangle.
    return r & cv::Rect(cv::Point(), page);
}

// The cause of one unsure cell, from its reading read again.
std::string causeOf(const paper::CellRead& r, const QString& written, bool right) {
    // A right answer and a wrong one have different bars to clear, so the same reading can get a
    // different cause depending on which it was.
    const double need = right ? paper::rightAbove : paper::wrongAbove;
    // The first cause that fits is returned, and later tests lean on earlier ones: past the
    // comparison with what was written, there is one position for each written digit and the
    // digits agree.
    if (r.empty) return "read as empty";
    if (r.digits.isEmpty()) return "ink read as no number";
    if (r.positions.size() > std::size_t(written.size())) return "more digits than written";
    if (r.positions.size() < std::size_t(written.size())) return "fewer digits than written";
    if (r.digits != written) return "as many digits, misread";
    // The probability of the written digits alone, taking their number as given: "42" read with
    // 0.9 for the 4 and 0.8 for the 2 gives 0.72. Indexing by digitValue needs the written text to
    // hold nothing but digits.
    double digits = 1;
    for (qsizetype i = 0; i < written.size(); ++i)
        digits *= r.positions[std::size_t(i)][std::size_t(written[i].digitValue())];
    // Dividing takes the stray ink factor back out. With P 0.9 and a factor of 0.9 the quotient is
    // 1, so the specks alone kept the reading under the bar.
    if (r.strayInk < 1 && r.probabilityOf(written) / r.strayInk >= need)
        return "read right, but specks were left out";
    // The digits would clear the bar by themselves, so the doubt must come from how the ink was
    // cut into digits.
    if (digits >= need) {
        // The mark least sure of its cut, and the cut that competes with its best.
        double least = 2;
        std::string rival = "?";
        for (const auto& cuts : r.marks) {
            std::vector<paper::CellRead::Cut> sorted = cuts;
            std::sort(sorted.begin(), sorted.end(),
                      [](const auto& a, const auto& b) { return a.likelihood > b.likelihood; });
            // Only a mark with a runner-up can say what competes with its best cut. The start
            // value of 2 lets in the first such mark whose likelihood is below 2; after that only
            // a less certain one replaces it.
            if (sorted.size() < 2 || sorted[0].likelihood >= least) continue;
            least = sorted[0].likelihood;
            const std::size_t a = sorted[0].digits.size(), b = sorted[1].digits.size();
            // The runner-up is compared with the best by how many digits it holds: none means the
            // mark might not be a digit, and 2 against 1 means one digit might be two that touch.
            rival = b == 0  ? "a mark may be no digit"
                    : b > a ? "a digit may be touching digits"
                            : "touching digits may be fewer";
        }
        return "read right, count unsure: " + rival;
    }
    if (r.countCertainty >= 0.999) return "read right, a digit unsure (count sure)";
    return "read right, both a digit and the count unsure";
}
// Sums up one kind of picture by comparing each mark with what was really written. Every compared
// cell falls into exactly one of the wrong, right and empty groups, so those three counts add up
// to cells.
struct Tally {
    int sheets = 0, found = 0;
    int wrongCells = 0, wrongMarkedRight = 0, wrongMarkedWrong = 0, wrongDigitsKept = 0;
    int rightCells = 0, rightMarkedWrong = 0, rightMarkedRight = 0;
    int emptyCells = 0, emptyMarkedRightOrWrong = 0, emptyMarkedEmpty = 0;
    int cells = 0, unsure = 0;
    int times = 0, timesRead = 0, timesWrong = 0;
    std::vector<double> msecs;
    QStringList errors;
    Causes right, wrong;
    // Per cell read again: P(answer), whether it is marked wrong, and what it is in truth.
    struct Seen {
        double p;
        // Both flags are the marks given, not the truth: empty here means a written cell that was
        // marked empty.
        bool markedWrong, empty;
        int truth;  // 0 empty, 1 right, 2 wrong
    };
    std::vector<Seen> seen;
    // Null means no lines are written, which is also what a failed fopen leaves.
    std::FILE* cellLines = nullptr;
    const char* look = "";

    // Adds one sheet, s being the truth and r what was read from its picture. Cells are compared
    // only when the sheet was found, so the cell figures say nothing about sheets that were not.
    void add(const corpus::Sheet& s, const paper::Reading& r, double ms, double dpi,
             const paper::DigitReader& digits) {
        ++sheets;
        msecs.push_back(ms);
        // Counted before the sheet is known to be found, so a written time on an unread sheet
        // lowers the share of times read.
        if (s.seconds) ++times;
        // A sheet read under another number counts as not found, as its cells would be checked
        // against the wrong answers.
        if (!r.sheet || !(r.sheet->number == s.number)) {
            errors << (r.sheet ? QStringLiteral("wrong number") : r.error);
            return;
        }
        ++found;
        if (s.seconds && r.sheet->seconds)
            (*r.sheet->seconds == *s.seconds ? timesRead : timesWrong)++;
        // A time read from a box left blank is an error too, though the sheet is not among those
        // counted in times.
        if (!s.seconds && r.sheet->seconds) ++timesWrong;
        // Cells are paired by index, so both lists must run in the same order; the shorter one
        // ends the loop.
        for (std::size_t i = 0; i < s.cells.size() && i < r.sheet->cells.size(); ++i) {
            const corpus::Cell& t = s.cells[i];
            const paper::MarkedCell& m = r.sheet->cells[i];
            ++cells;
            unsure += m.mark == paper::Mark::Unsure;
            if (cellLines) {
                const cv::Rect place = pixelsOf(m.cell.cut, r.sheet->straight.size());
                // The cell is read afresh because the line needs the whole CellRead. This happens
                // after the sheet's time was taken, so it does not add to the page figures.
                const paper::CellRead a = digits.read(r.sheet->straight(place).clone());
                const QString& whole = a.wholeRead;
                const double wholeP = a.wholeConfidence;
                std::fprintf(
                    cellLines,
                    "%s %d %s %s %s %s %.6g %.6g %.6g %s %.6g %d %d %.4g %.4g %.4g %.4g %d %s\n",
                    look,
                    corpus::isRight(t.kind)   ? 1
                    : corpus::isWrong(t.kind) ? 2
                                              : 0,
                    qPrintable(m.cell.expected), t.written.isEmpty() ? "-" : qPrintable(t.written),
                    paper::markName(m.mark), a.digits.isEmpty() ? "-" : qPrintable(a.digits),
                    a.probabilityOf(m.cell.expected), a.confidence,
                    a.wholeProbabilityOf(m.cell.expected),
                    whole.isEmpty() ? "-" : qPrintable(whole), wholeP, int(a.empty),
                    int(a.inkAtSide), a.strayInk, a.countCertainty, a.leftOutHeight, a.inkAspect,
                    int(a.marks.size()), corpus::kindName(t.kind));
            }
            // Blank cells are left out, so the traits, the causes and the seen list cover written
            // cells only.
            if (!t.written.isEmpty() && qEnvironmentVariableIsSet("BENCH_PAPER_CAUSES")) {
                const bool isRight = corpus::isRight(t.kind);
                Causes& c = isRight ? right : wrong;
                const bool u = m.mark == paper::Mark::Unsure;
                const cv::Rect place = pixelsOf(m.cell.cut, r.sheet->straight.size());
                c.count("face", s.face.toStdString(), u);
                c.count("dpi", std::to_string(int(dpi)), u);
                c.count("digits", std::to_string(t.written.size()), u);
                c.count("cell", std::to_string(place.width) + "x" + std::to_string(place.height),
                        u);
                c.count("kind", corpus::kindName(t.kind), u);
                const paper::CellRead again = digits.read(r.sheet->straight(place).clone());
                c.count("specks", again.strayInk < 1 ? "left out" : "none", u);
                // Only unsure cells get a cause, while the traits above count every written cell
                // to have something to compare with.
                if (u) ++c.why[causeOf(again, t.written, isRight)];
                seen.push_back({again.probabilityOf(m.cell.expected), m.mark == paper::Mark::Wrong,
                                m.mark == paper::Mark::Empty, isRight ? 1 : 2});
            }
            if (corpus::isWrong(t.kind)) {
                ++wrongCells;
                wrongMarkedRight += m.mark == paper::Mark::Right;
                if (m.mark == paper::Mark::Wrong) {
                    ++wrongMarkedWrong;
                    // Counted only among wrong answers marked wrong, which is therefore the whole
                    // its percentage is taken of.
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

// An empty group gives 0 rather than a division by zero.
double percent(int part, int whole) {
    return whole ? 100.0 * part / whole : 0;
}

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the middle two: 3 for 1, 2, 3, 4.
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
    // Wrong times are printed as a plain count because they can include sheets where no time was
    // written.
    std::printf("  time box read:                 %6.1f %%  of %d written; read wrong: %d\n",
                percent(t.timesRead, t.times), t.times, t.timesWrong);
    std::printf("  one page read and marked:      %6.0f ms median\n", median(t.msecs));
    // The copy without duplicates gives each message once; the full list still supplies how often
    // it came up.
    QStringList errors = t.errors;
    errors.removeDuplicates();
    for (const QString& e : errors)
        std::printf("  not read: %s (%lld)\n", qPrintable(e), t.errors.count(e));
    if (qEnvironmentVariableIsSet("BENCH_PAPER_CAUSES")) {
        t.right.print("right");
        t.wrong.print("wrong");
        std::printf("  -- had a right answer needed P(answer) >= T (written cells only)\n");
        // Replays the marking with another bar for right, keeping the empty and wrong marks as
        // they were given. A wrong answer with P 0.93 counts as marked right at 0.9; at 0.95 it
        // turns unsure, unless it had been marked wrong.
        for (const double th : {0.5, 0.8, 0.9, 0.95, 0.97, 0.98, 0.99, 0.995}) {
            int wrongRight = 0, wrongs = 0, unsure = 0;
            for (const auto& c : t.seen) {
                wrongs += c.truth == 2;
                const bool right = !c.empty && c.p >= th;
                wrongRight += c.truth == 2 && right;
                unsure += !right && !c.markedWrong && !c.empty;
            }
            std::printf("     T %.3f: wrong marked right %5.2f %%, unsure %5.1f %% of written\n",
                        th, percent(wrongRight, wrongs), percent(unsure, int(t.seen.size())));
        }
    }
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int sheets = args.size() > 1 ? args[1].toInt() : 30;
    // One generator feeds the whole run in order, so a seed repeats the same sheets only with the
    // same SHEETS; another count also changes the PDF stack and the unmarked sheets.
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
    // Both tallies write to one file, told apart by the look at the start of each line. The
    // tallies for unmarked sheets get no file, so their cells are not written.
    if (qEnvironmentVariableIsSet("BENCH_PAPER_CELLS")) {
        scans.cellLines = photos.cellLines =
            std::fopen(qgetenv("BENCH_PAPER_CELLS").constData(), "w");
        scans.look = "scan";
        photos.look = "photo";
    }
    // Taken in turn by sheet index: scans 0, 1, 2, 3 are made at 150, 200, 300 and 150 dpi.
    const double dpis[] = {150, 200, 300}, photoDpis[] = {140, 170, 200};
    // Sheets of each look, with their marks or, printed before them, read with their numbers.
    const auto readAll = [&](bool marks, Tally& scanned, Tally& photographed) {
        for (int i = 0; i < sheets; ++i) {
            for (const corpus::Look look : {corpus::Look::Scan, corpus::Look::Photo}) {
                // A photo's page comes out at 4 to 8 pixels to the mm.
                const double dpi = look == corpus::Look::Scan ? dpis[i % 3] : photoDpis[i % 3];
                const corpus::Sheet s = maker.filled(rng, dpi, std::nullopt, marks);
                const QImage picture = corpus::Maker::looks(s.page, look, rng);
                // Started once the picture is made, and read before add begins its work, so only
                // the reading is timed.
                QElapsedTimer clock;
                clock.start();
                const paper::Reading r =
                    marks ? reader.read(picture) : reader.read(picture, s.number);
                (look == corpus::Look::Scan ? scanned : photographed)
                    .add(s, r, clock.nsecsElapsed() / 1e6, dpi, digits);
                // A sheet read under a wrong number is not saved, as it did yield a sheet. The
                // folder must already exist, since QImage::save does not create it. Unmarked photo
                // 3 becomes old-3-photo.png.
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
        // The block matters: at its end the painter goes first and then the writer, which
        // completes the PDF before markFiles opens it.
        QPdfWriter pdf(file);
        // At 300 units to the inch a 300 dpi page is drawn one pixel to one unit.
        pdf.setResolution(300);
        QPainter p(&pdf);
        for (int i = 0; i < 30; ++i) {
            stack.push_back(maker.filled(rng, 300));
            // The writer starts with a page open, so 30 sheets need 29 new ones.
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
    // The file was just written, so its position is at the end; without this the loop would read
    // nothing.
    std::rewind(lines);
    int found = 0;
    char line[1 << 16];
    // Counts lines that name a sheet, without checking the number against the stack.
    while (std::fgets(line, sizeof line, lines))
        found += std::strstr(line, "\"sheet\":") != nullptr;
    std::fclose(lines);
    std::printf(
        "-- 30 sheets in one 300 dpi PDF, as --mark reads it: %.1f s (goal < 10 s on 2 "
        "cores), %d of 30 found, exit %d\n",
        total, found, status);
    std::fflush(stdout);

    // Fresh tallies keep these sheets out of the figures already reported.
    Tally oldScans, oldPhotos;
    readAll(false, oldScans, oldPhotos);
    report("sheets printed without marks, number typed: scans", oldScans, 100);
    report("sheets printed without marks, number typed: photos", oldPhotos, 98);
    return 0;
}
