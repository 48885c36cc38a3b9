// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a roster file: one of 100,000 lines (refused for its length, every line read and
// checked), and the longest one accepted, 1,000 names against a class of 1,000, half of them
// there already. Prints "what: median ms"; not a test, so nothing is asserted.
#include "records/rostercsv.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace records;

namespace {

double medianMs(int times, const std::function<void()>& what) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        what();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// "こ00001", a name a line: 100,000 of them stay under the file size limit.
QByteArray lines(int from, int count) {
    QByteArray out("なまえ\n");
    for (int i = from; i < from + count; ++i)
        out += QStringLiteral("こ%1\n").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray huge = lines(0, 100000);
    QList<Child> none;
    const double hugeMs = medianMs(5, [&] {
        const RosterImport r = readRoster(huge, 1, none);
        if (!r.refused.contains(QStringLiteral("まで"))) std::puts("not refused for its names");
    });
    std::printf("100,000 lines (%lld bytes), refused: %.1f ms\n",
                static_cast<long long>(huge.size()), hugeMs);

    QList<Child> classOf;
    for (int i = 0; i < kRosterMaxNames; ++i)
        classOf.push_back(
            {i + 1, QStringLiteral("こ%1").arg(i + kRosterMaxNames / 2, 5, 10, QLatin1Char('0')),
             3});
    const QByteArray full = lines(0, kRosterMaxNames);
    const double fullMs = medianMs(9, [&] {
        const RosterImport r = readRoster(full, 1, classOf);
        if (r.rows.size() != kRosterMaxNames / 2) std::puts("unexpected rows");
    });
    std::printf("1,000 names against a class of 1,000: %.1f ms\n", fullMs);
    return 0;
}
