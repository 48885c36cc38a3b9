// SPDX-License-Identifier: GPL-3.0-or-later
// The records window on a family-sized and a school-sized file: from making the window to its
// first full paint (the median of nine), on 20,000 runs (40 children, 250 days, two runs a
// day), and the same for a child with a run on each of 365 days.
#include "records/testruns.h"
#include "recordwindows/recordswindow.h"
#include "shell/fonts.h"
#include "storage/sqlitestore.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Notes when a part of the window was last painted. The graph lays itself out once more after
// its first paint, so the window is whole when the graph and the table have been painted and
// nothing has been painted for a while.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(const QElapsedTimer& clock) : clock_(clock) {}
    int painted = 0;
    qint64 last = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            seen_.insert(watched);
            painted = static_cast<int>(seen_.size());
            last = clock_.elapsed();
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    QSet<QObject*> seen_;
};

}  // namespace

class BenchRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openWindow_data();
    void openWindow();

private:
    qint64 openAndPaint(qint64 child);
    QTemporaryDir dir_;
    std::unique_ptr<records::SqliteStore> store_;
    std::unique_ptr<records::Keeper> keeper_;  // what the window reads through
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
    keeper_ = std::make_unique<records::Keeper>(
        [path = dir_.filePath("records.sqlite")](records::Result& outcome) {
            auto s = std::make_unique<records::SqliteStore>(path);
            outcome = s->open();
            return std::unique_ptr<records::Store>(std::move(s));
        });
    keeper_->open();
    keeper_->flush();
    // The first window of the process also loads the graph's fonts and styles.
    qInfo("first records window of the process: %lld ms",
          static_cast<long long>(openAndPaint(children_.value(3))));
}

void BenchRecords::openWindow_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("one of 40 children, 20,000 runs in the file") << 0;
    QTest::newRow("365 days of one child") << 1;
}

void BenchRecords::openWindow() {
    QFETCH(int, which);
    const qint64 child = which == 0 ? children_.value(17) : yearChild_;
    QList<qint64> times;
    for (int i = 0; i < 9; ++i) times << openAndPaint(child);
    std::sort(times.begin(), times.end());
    QTest::setBenchmarkResult(static_cast<qreal>(times[times.size() / 2]),
                              QTest::WalltimeMilliseconds);
    // To look at: the window as measured.
    if (const QByteArray out = qgetenv("RECORDS_SHOT"); !out.isEmpty()) {
        records::RecordsWindow w(*keeper_, child);
        QTRY_VERIFY(!w.busy());
        w.show();
        w.grab().save(QStringLiteral("%1-%2.png").arg(QString::fromUtf8(out)).arg(which));
    }
}

// Milliseconds from making the window to the last paint of its first showing.
qint64 BenchRecords::openAndPaint(qint64 child) {
    QElapsedTimer clock;
    clock.start();
    PaintSeen paint(clock);
    records::RecordsWindow w(*keeper_, child);
    w.chartView->viewport()->installEventFilter(&paint);
    w.table->viewport()->installEventFilter(&paint);
    w.show();
    while (w.busy() || paint.painted < 2 || clock.elapsed() - paint.last < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return paint.last;
}

QTEST_MAIN(BenchRecords)
#include "bench_records.moc"
