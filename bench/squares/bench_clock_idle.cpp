// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a hundred-square drill with the real clock and no key pressed for a while (10 s unless
// given in seconds as the first argument), then prints the process's CPU use over that time
// and how late after each turn of the second the clock showed the new second.
#include "realprogram.h"
#include "shell/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    RealProgram program;
    Form8* drill = program.startedDrill();

    std::vector<int> lateMs;
    QObject::connect(drill->Timer2, &ClockTimer::timeout,
                     [&] { lateMs.push_back(QTime::currentTime().msec()); });

    // Let the first second settle before measuring.
    QTimer::singleShot(1100, [&] {
        lateMs.clear();
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, [&, cpu0, wall] {
            const double cpu = cpuSeconds() - cpu0;
            const double elapsed = double(wall.elapsed()) / 1000;
            std::sort(lateMs.begin(), lateMs.end());
            std::printf("running drill, no key: %.3f%% of one core over %.1f s\n",
                        100 * cpu / elapsed, elapsed);
            std::printf("clock ticks: %zu; new second shown after %d ms (median), %d ms (worst)\n",
                        lateMs.size(), lateMs.empty() ? -1 : lateMs[lateMs.size() / 2],
                        lateMs.empty() ? -1 : lateMs.back());
            QApplication::quit();
        });
    });
    return QApplication::exec();
}
