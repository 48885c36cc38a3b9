// SPDX-License-Identifier: GPL-3.0-or-later
// The digit reader on cells it never saw: a handwriting face left out of its training, drawn
// with random pencil, size, place, slant, blur, noise, the cell's edge and stray dots. Each cell
// is checked against a known answer as a sheet's marking does: the child wrote it (right), or
// wrote a typical wrong one (off by one or ten, digits swapped, a neighbour's answer), or nothing.
// Prints, for each confidence threshold, how the cells would be marked, and the cells per second.
//   bench_digits [cells] [grid.png]   (default 3000 cells; the grid shows the first 48 read)
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "paper/digitreader.h"
#include "paper/drawncell.h"

namespace {

enum class Truth { Right, Wrong, Empty };

struct Case {
    cv::Mat cell;
    QString expected;
    QString written;
    Truth truth;
    paper::CellRead read;
};

QString wrongFor(int answer, std::mt19937& rng) {
    for (;;) {
        int w = answer;
        switch (rng() % 4) {
            case 0:
                w = answer + (rng() % 2 ? 1 : -1);
                break;
            case 1:
                w = answer + (rng() % 2 ? 10 : -10);
                break;
            case 2: {
                QString s = QString::number(answer);
                std::reverse(s.begin(), s.end());
                w = s.toInt();
                break;
            }
            default:
                w = int(rng() % 100);
                break;
        }
        if (w >= 0 && w != answer) return QString::number(w);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 3000;
    paper::DigitReader reader;
    if (!reader.ready() || drawncell::faces() != 4) {
        std::fprintf(stderr, "no model or no fonts-dkg-handwriting\n");
        return 1;
    }
    std::mt19937 rng(2121);
    std::vector<Case> cases;
    for (int i = 0; i < count; ++i) {
        const int kind = int(rng() % 20);
        const int answer = kind < 6    ? int(rng() % 10)
                           : kind < 18 ? 10 + int(rng() % 90)
                                       : 100 + int(rng() % 900);
        drawncell::Style style = drawncell::randomStyle(rng);
        Case c;
        c.expected = QString::number(answer);
        const int what = int(rng() % 10);
        QString written;
        if (what < 6) {
            c.truth = Truth::Right;
            written = c.expected;
        } else if (what < 9) {
            c.truth = Truth::Wrong;
            written = wrongFor(answer, rng);
        } else {
            c.truth = Truth::Empty;
        }
        if (!written.isEmpty() && rng() % 12 == 0) style.crossed = wrongFor(answer, rng);
        c.written = written;
        c.cell = drawncell::draw(written, style, unsigned(i + 1));
        cases.push_back(std::move(c));
    }

    QElapsedTimer clock;
    clock.start();
    for (Case& c : cases) c.read = reader.read(c.cell);
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("cells: %d, read in %.0f ms: %.0f cells per second (one thread)\n", count, ms,
                count / (ms / 1000));
    // Of that, the whole-cell network's own share: each written cell's input read again.
    clock.restart();
    int wholes = 0;
    for (const Case& c : cases)
        if (c.read.whole) {
            (void)reader.classifyWhole(c.read.wholeInput);
            ++wholes;
        }
    if (wholes)
        std::printf("of which the whole-cell network: %.2f ms a cell\n",
                    clock.nsecsElapsed() / 1e6 / wholes);

    int readRight = 0, written = 0;
    for (const Case& c : cases)
        if (c.truth != Truth::Empty) {
            ++written;
            readRight += c.read.digits == c.written;
        }
    int nRight = 0, nWrong = 0, nEmpty = 0;
    for (const Case& c : cases)
        (c.truth == Truth::Right ? nRight : c.truth == Truth::Wrong ? nWrong : nEmpty)++;
    std::printf("cells: %d right, %d wrong, %d empty\n", nRight, nWrong, nEmpty);
    // Two ways to call a cell wrong: the reading itself is sure and is not the answer, or the
    // answer is surely not what is written (whatever the reading).
    for (const bool byAnswer : {false, true}) {
        std::printf(byAnswer ? "wrong when P(answer) <= 1 - threshold:\n"
                             : "wrong when the reading is sure and not the answer:\n");
        std::printf("%9s %14s %14s %14s %10s %14s\n", "threshold", "wrong->right", "right->wrong",
                    "empty->marked", "unsure", "written->empty");
        for (double t : {0.5, 0.7, 0.8, 0.9, 0.95, 0.98, 0.99}) {
            int wrongAsRight = 0, rightAsWrong = 0, emptyMarked = 0, unsure = 0, writtenAsEmpty = 0;
            for (const Case& c : cases) {
                const paper::CellRead& r = c.read;
                const double p = r.probabilityOf(c.expected);
                const bool read = !r.empty && !r.digits.isEmpty();
                const char* mark = "unsure";
                if (r.empty && r.confidence >= t)
                    mark = "empty";
                else if (p >= t)
                    mark = "right";
                else if (byAnswer ? read && p <= 1 - t
                                  : read && r.confidence >= t && r.digits != c.expected)
                    mark = "wrong";
                const QLatin1StringView m(mark);
                unsure += m == QLatin1String("unsure");
                if (c.truth == Truth::Wrong && m == QLatin1String("right")) ++wrongAsRight;
                if (c.truth == Truth::Right && m == QLatin1String("wrong")) ++rightAsWrong;
                if (c.truth == Truth::Empty && m != QLatin1String("empty") &&
                    m != QLatin1String("unsure"))
                    ++emptyMarked;
                if (c.truth != Truth::Empty && m == QLatin1String("empty")) ++writtenAsEmpty;
            }
            std::printf("%9.2f %13.2f%% %13.2f%% %13.2f%% %9.1f%% %13.2f%%\n", t,
                        100.0 * wrongAsRight / std::max(1, nWrong),
                        100.0 * rightAsWrong / std::max(1, nRight),
                        100.0 * emptyMarked / std::max(1, nEmpty), 100.0 * unsure / count,
                        100.0 * writtenAsEmpty / std::max(1, written));
        }
    }
    if (argc > 2) {
        std::vector<cv::Mat> rows, row;
        for (size_t i = 0; i < std::min<size_t>(48, cases.size()); ++i) {
            cv::Mat tile(130, 130, CV_8UC1, cv::Scalar(255));
            cases[i].cell.copyTo(tile(cv::Rect(0, 0, std::min(130, cases[i].cell.cols),
                                               std::min(100, cases[i].cell.rows))));
            const QString label =
                QStringLiteral("%1 %2")
                    .arg(cases[i].read.empty ? QStringLiteral("-") : cases[i].read.digits)
                    .arg(cases[i].read.confidence, 0, 'f', 2);
            cv::putText(tile, label.toStdString(), cv::Point(2, 122), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                        cv::Scalar(0), 1);
            row.push_back(tile);
            if (row.size() == 8) {
                cv::Mat r;
                cv::hconcat(row, r);
                rows.push_back(r);
                row.clear();
            }
        }
        cv::Mat grid;
        cv::vconcat(rows, grid);
        cv::imwrite(argv[2], grid);
    }
    std::printf("written cells read exactly as written: %.2f %%\n",
                100.0 * readRight / std::max(1, written));
    return 0;
}
