// SPDX-License-Identifier: GPL-3.0-or-later
// One whole hundred-square set per iteration, with the real timer-mixed random source and all
// its reseeds. Run with -median 9 for a steady figure per unit.
#include "shell/module1.h"
#include "shell/random.h"
#include "squares/squareset.h"

#include <QTest>

class BenchSquareSet : public QObject {
    Q_OBJECT
private slots:
    void makeset_data() {
        QTest::addColumn<int>("unit");
        for (int unit = squares::firstUnit; unit <= squares::lastUnit; ++unit)
            QTest::addRow("unit %d", unit) << unit;
    }
    void makeset() {
        QFETCH(int, unit);
        Module1 m;
        m.unitno = static_cast<std::int16_t>(unit);
        TimerRandom rng;
        squares::Order order{};
        QBENCHMARK {
            squares::makeset(m, rng, order);
        }
    }
};

QTEST_APPLESS_MAIN(BenchSquareSet)
#include "bench_squareset.moc"
