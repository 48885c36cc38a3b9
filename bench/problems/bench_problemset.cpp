// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/problemset.h"
#include "shell/module1.h"
#include "shell/random.h"

#include <QTest>

// One whole hundred-problem set per iteration, with the timer-read reseed before every draw.
class ProblemSetBench : public QObject {
    Q_OBJECT
private slots:
    void makeset_data();
    void makeset();
};

void ProblemSetBench::makeset_data() {
    QTest::addColumn<int>("unit");
    for (int unit = problems::firstUnit; unit <= problems::lastUnit; ++unit) {
        QTest::addRow("unit %d", unit) << unit;
    }
}

void ProblemSetBench::makeset() {
    QFETCH(int, unit);
    TimerRandom rng;
    Module1 m;
    m.unitno = static_cast<std::int16_t>(unit);
    QBENCHMARK {
        problems::makeset(m, rng);
    }
}

QTEST_GUILESS_MAIN(ProblemSetBench)
#include "bench_problemset.moc"
