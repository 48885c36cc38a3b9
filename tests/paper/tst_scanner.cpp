// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/scanner.h"
#include "support/scanners.h"

#include <QSet>
#include <QTest>

#include <chrono>
#include <cmath>
#include <thread>

using paper::ScanFault;
using paper::ScanSource;
Q_DECLARE_METATYPE(ScanFault)
Q_DECLARE_METATYPE(ScanSource)

namespace {
// Every page until the end or a fault.
struct Scanned {
    std::vector<QImage> pages;
    ScanFault fault = ScanFault::None;
};

Scanned scanAll(paper::ScanSession& s, paper::ScanProgress& progress) {
    Scanned out;
    for (int i = 0; i < 20; ++i) {
        const QImage page = s.next(progress, &out.fault);
        if (page.isNull()) break;
        out.pages.push_back(page);
    }
    return out;
}
}  // namespace

class TestScanner : public QObject {
    Q_OBJECT
private slots:
    void pagesArriveWholeInGrey_data();
    void pagesArriveWholeInGrey();
    void faultsAreSaidAndNoPageIsHalfGiven_data();
    void faultsAreSaidAndNoPageIsHalfGiven();
    void aFaultAfterSomePagesKeepsThemAndGivesNoMore();
    void oneSessionAtATime();
    void cancelStopsAPageMidway();

private:
    TestScanners scanners_;
};

void TestScanner::pagesArriveWholeInGrey_data() {
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<ScanSource>("source");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pages");
    QTest::newRow("glass, 300 dpi offered") << QByteArray() << ScanSource::Glass << 300 << 1;
    QTest::newRow("feeder of ten") << QByteArray() << ScanSource::Feeder << 300 << 10;
    QTest::newRow("either: the loaded feeder") << QByteArray() << ScanSource::Either << 300 << 10;
    QTest::newRow("at most 250 dpi")
        << QByteArray("resolution_max 250.0\n") << ScanSource::Glass << 250 << 1;
    QTest::newRow("300 not on the steps")
        << QByteArray("resolution_quant 7.0\n") << ScanSource::Glass << 295 << 1;
    QTest::newRow("600 dpi and up only")
        << QByteArray("resolution_min 600.0\n") << ScanSource::Glass << 600 << 1;
}

// Grey at the resolution chosen, over the whole 100 mm glass, each page whole.
void TestScanner::pagesArriveWholeInGrey() {
    QFETCH(QByteArray, conf);
    QFETCH(ScanSource, source);
    QFETCH(int, dpi);
    QFETCH(int, pages);
    scanners_.use(conf);
    paper::ScanSession s;
    QCOMPARE(s.fault(), ScanFault::None);
    QCOMPARE(s.scanners().size(), std::size_t(1));
    QCOMPARE(s.open({}, source), ScanFault::None);
    QCOMPARE(s.dpi(), dpi);
    paper::ScanProgress progress;
    const Scanned got = scanAll(s, progress);
    QCOMPARE(got.fault, ScanFault::None);
    QCOMPARE(int(got.pages.size()), pages);
    const int side = int(100 / 25.4 * dpi);
    for (const QImage& page : got.pages) {
        QCOMPARE(page.format(), QImage::Format_Grayscale8);
        QVERIFY2(std::abs(page.width() - side) <= 1 && std::abs(page.height() - side) <= 1,
                 qPrintable(QStringLiteral("%1×%2").arg(page.width()).arg(page.height())));
        QCOMPARE(qRound(page.dotsPerMeterX() * 0.0254), dpi);
        // The colour pattern in grey: several shades, not a blank page.
        QSet<int> shades;
        for (int i = 0; i < page.width() && i < page.height(); ++i)
            shades.insert(qGray(page.pixel(i, i)));
        QVERIFY2(shades.size() >= 3, qPrintable(QString::number(shades.size())));
    }
    QCOMPARE(progress.permille.load(), 1000);
}

void TestScanner::faultsAreSaidAndNoPageIsHalfGiven_data() {
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<ScanFault>("fault");
    QTest::newRow("unplugged") << QByteArray("SANE_STATUS_IO_ERROR") << ScanFault::DeviceGone;
    QTest::newRow("busy") << QByteArray("SANE_STATUS_DEVICE_BUSY") << ScanFault::Busy;
    QTest::newRow("jammed") << QByteArray("SANE_STATUS_JAMMED") << ScanFault::Jammed;
    QTest::newRow("cover open") << QByteArray("SANE_STATUS_COVER_OPEN") << ScanFault::Failed;
    QTest::newRow("ends before the page does")
        << QByteArray("SANE_STATUS_EOF") << ScanFault::DeviceGone;
}

// The scanner's every read says so: no page, and the fault it is.
void TestScanner::faultsAreSaidAndNoPageIsHalfGiven() {
    QFETCH(QByteArray, status);
    QFETCH(ScanFault, fault);
    scanners_.use("read-status-code \"" + status + "\"\n");
    paper::ScanSession s;
    QCOMPARE(s.open({}, ScanSource::Feeder), ScanFault::None);
    paper::ScanProgress progress;
    const Scanned got = scanAll(s, progress);
    QCOMPARE(got.fault, fault);
    QVERIFY(got.pages.empty());
    QCOMPARE(s.pages(), 0);
}

void TestScanner::aFaultAfterSomePagesKeepsThemAndGivesNoMore() {
    scanners_.use({});
    paper::ScanSession s;
    QCOMPARE(s.open({}, ScanSource::Feeder), ScanFault::None);
    paper::ScanProgress progress;
    ScanFault f = ScanFault::Failed;
    QVERIFY(!s.next(progress, &f).isNull());
    QVERIFY(!s.next(progress, &f).isNull());
    QVERIFY(s.setOption("read-return-value", "SANE_STATUS_IO_ERROR"));
    QVERIFY(s.next(progress, &f).isNull());
    QCOMPARE(f, ScanFault::DeviceGone);
    QCOMPARE(s.pages(), 2);

    // No scanner at all.
    scanners_.none();
    paper::ScanSession empty;  // not while s is open
    QCOMPARE(empty.fault(), ScanFault::Busy);
}

// SANE is one per process: a second session waits its turn, and one with no scanner says so.
void TestScanner::oneSessionAtATime() {
    scanners_.use({});
    {
        paper::ScanSession first;
        QCOMPARE(first.fault(), ScanFault::None);
        paper::ScanSession second;
        QCOMPARE(second.fault(), ScanFault::Busy);
        QCOMPARE(second.open({}, ScanSource::Glass), ScanFault::Busy);
        ScanFault f = ScanFault::None;
        paper::ScanProgress progress;
        QVERIFY(second.next(progress, &f).isNull());
        QCOMPARE(f, ScanFault::Busy);
    }
    scanners_.none();
    paper::ScanSession s;
    QCOMPARE(s.fault(), ScanFault::None);
    QVERIFY(s.scanners().empty());
    QCOMPARE(s.open({}, ScanSource::Either), ScanFault::NoScanner);
    ScanFault f = ScanFault::None;
    paper::ScanProgress progress;
    QVERIFY(s.next(progress, &f).isNull());
    QCOMPARE(f, ScanFault::NoScanner);
}

// A slow scanner, cancelled a moment into its page: the page is not given, and soon.
void TestScanner::cancelStopsAPageMidway() {
    scanners_.use(
        "read-limit true\nread-limit-size 4096\nread-delay true\n"
        "read-delay-duration 100000\n");
    paper::ScanSession s;
    QCOMPARE(s.open({}, ScanSource::Feeder), ScanFault::None);
    paper::ScanProgress progress;
    std::thread canceller([&progress] {
        while (progress.permille == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        progress.cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    ScanFault f = ScanFault::None;
    const QImage page = s.next(progress, &f);
    canceller.join();
    QVERIFY(page.isNull());
    QCOMPARE(f, ScanFault::Cancelled);
    QCOMPARE(s.pages(), 0);
    QVERIFY(progress.permille < 1000);
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
}

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
