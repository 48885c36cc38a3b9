// SPDX-License-Identifier: GPL-3.0-or-later
// The store's costs on the GUI thread, on a real file in a temporary folder:
//  - keeping one run into a file that already holds 20,000 (median and 95th percentile);
//  - on a file of 40 children × 250 days × 2 runs plus one child with 365 days × 2: opening
//    it, and what the records window needs for that child (names, latest run, the runs of one
//    unit and count, graph series, personal bests, heat map);
//  - exporting every run as CSV.
// Prints "what: median ms"; not a test, so nothing is asserted.
#include "records/analysis.h"
#include "records/csvexport.h"
#include "storage/sqlitestore.h"
#include "support/runs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace records;

namespace {

struct Figures {
    double median = 0, p95 = 0;
};

Figures measure(int times, const std::function<void()>& what) {
    std::vector<double> ms;
    ms.reserve(times);
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        what();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

void report(const char* what, const Figures& f) {
    std::printf("%-58s %8.3f ms median, %8.3f ms 95th percentile\n", what, f.median, f.p95);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.sqlite"));
    const QDateTime first(QDate(2025, 4, 1), QTime(16, 0));

    // Sets are drawn once and reused: drawing them is not what is measured.
    std::vector<Run> templates;
    for (int unit : {1, 12, 15}) {
        for (const Ending e : {Ending::Passed, Ending::Mistakes})
            templates.push_back(makeRun(0, unit, 100, e, 100, first, unit));
    }
    SqliteStore store(path);
    std::vector<qint64> kids;
    for (int c = 1; c <= 41; ++c) {
        qint64 id = 0;
        store.addChild(QStringLiteral("こども%1").arg(c), 1 + c % 6, &id);
        kids.push_back(id);
    }
    QElapsedTimer filling;
    filling.start();
    int n = 0;
    for (int c = 0; c < 41; ++c) {
        const int days = c == 40 ? 365 : 250;
        for (int d = 0; d < days; ++d) {
            for (int k = 0; k < 2; ++k) {
                // The 365-day child does unit 1; the others spread over three units.
                Run r = templates[c == 40 ? k : (n % 3) * 2 + k];
                r.id = newRunId();
                r.child = kids[c];
                r.started = first.addDays(d).addSecs(600 * k);
                r.seconds = 150 - d % 60 + k;
                store.keep(r);
                ++n;
            }
        }
    }
    std::printf("filled %d runs in %.1f s (%lld KiB)\n", n, filling.elapsed() / 1000.0,
                QFileInfo(path).size() / 1024);

    Run one = templates[1];
    one.child = kids[0];
    report("keep one run (file of 20,730 runs)", measure(201, [&] {
               one.id = newRunId();
               store.keep(one);
           }));
    store.close();

    report("open the file (integrity check included)", measure(15, [&] {
               SqliteStore s(path);
               s.open();
           }));
    SqliteStore reader(path);
    reader.open();
    const qint64 child = kids[40];
    QList<Run> track;
    report("names + latest run + runs of 365 days (730 runs)", measure(15, [&] {
               reader.children();
               reader.latest(child);
               track = reader.runs(child, 1, 100);
           }));
    report("graph series + personal bests + heat map of those", measure(15, [&] {
               graphSeries(track);
               personalBests(track);
               heatMap(1, track);
           }));
    std::printf("  (%lld runs, %lld graph points)\n", static_cast<long long>(track.size()),
                static_cast<long long>(graphSeries(track).size()));
    report("CSV export of every run", measure(5, [&] {
               QBuffer out;
               out.open(QIODevice::WriteOnly);
               writeCsv(out, reader.allRuns(), reader.children());
           }));
    return 0;
}
