// SPDX-License-Identifier: GPL-3.0-or-later
// What keeping a drill costs the GUI thread: the last Enter of a drill, which ends it and hands
// the run over, timed with the records kept in a SQLite file and with nothing kept; the
// difference is the keeping. Also what the store's own thread spends on one run.
// Usage: bench_keep [RUNS]
#include "recordwindows/wiring.h"
#include "squares/form8.h"
#include "storage/sqlitestore.h"
#include "support/drill.h"
#include "support/keptprogram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of each last Enter over `runs` drills of unit 1 with 30 problems.
std::vector<double> lastEnters(Program& p, int runs) {
    std::vector<double> ms;
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    for (int i = 0; i < runs; ++i) {
        f->Command1_Click();
        while (f->curno < 100) answer(f, rightAnswer(f));
        QTest::keyClicks(f->Text1, rightAnswer(f));
        QElapsedTimer t;
        t.start();
        f->text1_KeyPress(13);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        f->Timer1_Timer();
        QCoreApplication::processEvents();
    }
    return ms;
}

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const QString path = home.filePath(QStringLiteral("records.sqlite"));

    std::vector<double> bare;
    {
        Program p;
        bare = lastEnters(p, runs);
    }
    std::vector<double> keeping;
    std::vector<double> handOver;
    {
        KeptProgram program(path);
        auto& wiring = program.wiring;
        auto& p = program.p;
        keeping = lastEnters(p, runs);
        wiring.keeper.flush();
        // The handing over alone, as the window does it: the sheet captured, the run queued.
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            records::Run r;
            r.id = records::newRunId();
            r.started = QDateTime::currentDateTime();
            r.unit = p.m.unitno;
            r.problems = p.m.probcount;
            r.sheet = records::capture(p.m, p.m.unitno);
            wiring.keeper.keep(r);
            handOver.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        wiring.keeper.flush();
    }
    // What the store's thread does per run: the earlier runs for the personal best, and the
    // write; this is what the GUI thread would wait for if it kept the run itself.
    std::vector<double> writes;
    {
        records::SqliteStore store(path);
        const QList<records::Run> sample = store.allRuns();
        for (int i = 0; i < runs && !sample.isEmpty(); ++i) {
            records::Run r = sample[i % sample.size()];
            r.id = records::newRunId();
            QElapsedTimer t;
            t.start();
            store.runs(r.child, r.unit, r.problems);
            store.keep(r);
            writes.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    const double withKeeping = median(keeping), without = median(bare);
    std::printf(
        "last Enter of a drill, median of %d: %.3f ms keeping the run, %.3f ms keeping "
        "nothing; keeping costs the GUI thread %.3f ms\n",
        runs, withKeeping, without, withKeeping - without);
    std::printf("handing one run over (sheet captured, run queued): median %.3f ms\n",
                median(handOver));
    std::printf("on the store's thread, reading the earlier runs and writing one: median %.3f ms\n",
                median(writes));
    return 0;
}
