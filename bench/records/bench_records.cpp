// SPDX-License-Identifier: GPL-3.0-or-later
// The records window on a family-sized and a school-sized file: from making the window to its
// first full paint, on 20,000 runs (40 children, 250 days, two runs a day), and the same for a
// child with a run on each of 365 days.
#include "records/recordswindow.h"
#include "records/sqlitestore.h"
#include "records/testruns.h"
#include "shell/fonts.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Counts paints of the graph, so the measure ends when the graph has been drawn.
class PaintSeen : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) seen = true;
        return false;
    }
};

}  // namespace

class BenchRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openWindow_data();
    void openWindow();

private:
    void openAndPaint(qint64 child);
    QTemporaryDir dir_;
    std::unique_ptr<records::SqliteStore> store_;
    QList<qint64> children_;
    qint64 yearChild_ = 0;
};

void BenchRecords::initTestCase() {
    fonts::installSubstitutes();
    store_ = std::make_unique<records::SqliteStore>(dir_.filePath("records.sqlite"));
    QElapsedTimer t;
    t.start();
    for (int c = 0; c < 40; ++c) {
        qint64 id = 0;
        QVERIFY(store_->addChild(QStringLiteral("こども%1").arg(c + 1), 1 + c % 6, &id));
        children_ << id;
    }
    const QDateTime start(QDate(2025, 4, 7), QTime(7, 30));
    for (int d = 0; d < 250; ++d)
        for (qint64 child : children_)
            for (int k = 0; k < 2; ++k) {
                const int seconds = 200 - d / 4 + (static_cast<int>(child) * 7 + d * 13 + k) % 30;
                std::vector<records::Fact> wrong;
                if ((d + k + child) % 3 == 0)
                    wrong.push_back({(d + k) % 10, static_cast<int>(child % 10), 1});
                QVERIFY(store_->keep(testruns::run(
                    child, start.addDays(d).addSecs(k * 36000), 1, 100, seconds,
                    wrong.empty() ? records::Ending::Passed : records::Ending::Mistakes, wrong)));
            }
    QVERIFY(store_->addChild(QStringLiteral("まいにち"), 2, &yearChild_));
    for (int d = 0; d < 365; ++d)
        QVERIFY(store_->keep(testruns::run(yearChild_, start.addDays(d), 1, 100, 180 - d / 5)));
    qInfo("made the file: %d runs in %lld ms", static_cast<int>(store_->allRuns().size()),
          static_cast<long long>(t.elapsed()));
    // The first window of the process also loads the graph's fonts and styles.
    t.restart();
    openAndPaint(children_.value(3));
    qInfo("first records window of the process: %lld ms", static_cast<long long>(t.elapsed()));
}

void BenchRecords::openWindow_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("one of 40 children, 20,000 runs in the file") << 0;
    QTest::newRow("365 days of one child") << 1;
}

void BenchRecords::openWindow() {
    QFETCH(int, which);
    const qint64 child = which == 0 ? children_.value(17) : yearChild_;
    QBENCHMARK {
        openAndPaint(child);
    }
    // To look at: the window as measured.
    if (const QByteArray out = qgetenv("RECORDS_SHOT"); !out.isEmpty()) {
        records::RecordsWindow w(*store_, child);
        w.show();
        w.grab().save(QStringLiteral("%1-%2.png").arg(QString::fromUtf8(out)).arg(which));
    }
}

void BenchRecords::openAndPaint(qint64 child) {
    PaintSeen paint;
    records::RecordsWindow w(*store_, child);
    w.chartView->viewport()->installEventFilter(&paint);
    w.show();
    while (!paint.seen) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QTEST_MAIN(BenchRecords)
#include "bench_records.moc"
