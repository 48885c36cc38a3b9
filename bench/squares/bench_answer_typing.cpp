// SPDX-License-Identifier: GPL-3.0-or-later
// Types, then pastes, long texts into the answer box of a running hundred-square drill and
// prints the CPU each took, per text and per character, so that a cost that grows with the
// length shows as a per-character figure that grows too. The lengths may be given as arguments
// (1000 and 10000 unless given).
#include "realprogram.h"
#include "shell/fonts.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void report(const char* how, int length, double cpu) {
    std::printf("%-7s %6d characters: %8.3f s of CPU, %7.1f us per character\n", how, length, cpu,
                1e6 * cpu / length);
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    std::vector<int> lengths;
    for (int i = 1; i < argc; ++i)
        if (const int n = std::atoi(argv[i]); n > 0) lengths.push_back(n);
    if (lengths.empty()) lengths = {1000, 10000};

    RealProgram program;
    Form8* drill = program.startedDrill();
    QApplication::processEvents();

    for (int length : lengths) {
        // Each key is handled and painted before the next, as a window keeping up would.
        drill->Text1->clear();
        double cpu0 = cpuSeconds();
        for (int i = 0; i < length; ++i) {
            QTest::keyClick(drill->Text1, char('0' + i % 10));
            QApplication::processEvents();
        }
        report("typed", length, cpuSeconds() - cpu0);

        drill->Text1->clear();
        QApplication::clipboard()->setText(QString(length, QLatin1Char('7')));
        cpu0 = cpuSeconds();
        QTest::keyClick(drill->Text1, Qt::Key_V, Qt::ControlModifier);
        QApplication::processEvents();
        // A few keys after the paste: what the child types next must not wait either.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(drill->Text1, '1');
            QApplication::processEvents();
        }
        report("pasted", length, cpuSeconds() - cpu0);
        if (drill->Text1->text().size() != length + 10)
            std::printf("the box holds %lld characters, not %d\n",
                        static_cast<long long>(drill->Text1->text().size()), length + 10);
    }
    return 0;
}
