// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/scanner.h"
#include "scan/wire.h"
#include "support/scanners.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>

#include <signal.h>

using paper::ScanFault;
using paper::ScanSource;
Q_DECLARE_METATYPE(ScanSource)

namespace {
// Every page until the end, and how it ended; during() is told of each progress.
struct Scanned {
    std::vector<QImage> pages;
    ScanFault fault = ScanFault::Failed;
    int lastPermille = -1;
    bool ended = false;
};

Scanned scanAll(paper::ScanJob& job, ScanSource source,
                const std::function<void(int page, int permille)>& during = {},
                const QString& device = {}) {
    Scanned out;
    QObject context;
    QObject::connect(&job, &paper::ScanJob::pageScanned, &context,
                     [&out](const QImage& p) { out.pages.push_back(p); });
    QObject::connect(&job, &paper::ScanJob::progress, &context, [&](int page, int permille) {
        out.lastPermille = permille;
        if (during) during(page, permille);
    });
    QObject::connect(&job, &paper::ScanJob::scanEnded, &context, [&out](ScanFault f, int pages) {
        out.fault = f;
        out.ended = pages == int(out.pages.size());
    });
    job.start(source, device);
    QTest::qWaitFor([&job] { return !job.running(); }, 30000);
    QTest::qWait(0);  // the end is told once the process is gone
    return out;
}

bool gone(qint64 pid) {
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// A slow scanner: a page takes minutes.
const QByteArray slow =
    "read-limit true\nread-limit-size 4096\nread-delay true\nread-delay-duration 100000\n";

const QString helper = QStringLiteral(HYAKUMASU_SCAN_HELPER);
// Time for the process to exit after its end, where its exit status is checked: a sanitized
// build on a busy machine can take longer than the program's moment, and is not hung.
constexpr int slowExit = 10'000;
}  // namespace

class TestScanner : public QObject {
    Q_OBJECT
private slots:
    void pagesArriveWholeInGrey_data();
    void pagesArriveWholeInGrey();
    void faultsAreSaidAndNoPageIsHalfGiven_data();
    void faultsAreSaidAndNoPageIsHalfGiven();
    void aBrokenProcessGivesOnlyWholePages_data();
    void aBrokenProcessGivesOnlyWholePages();
    void aProcessKilledMidScanKeepsItsWholePages();
    void stoppingEndsTheProcessSoon_data();
    void stoppingEndsTheProcessSoon();
    void theScannersAreListedAndTheOneNamedScans_data();
    void theScannersAreListedAndTheOneNamedScans();

private:
    TestScanners scanners_;
    QTemporaryDir fakes_;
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
    paper::ScanJob job(helper);
    job.graceMs = slowExit;
    const Scanned got = scanAll(job, source);
    QCOMPARE(got.fault, ScanFault::None);
    QVERIFY(got.ended);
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
    QCOMPARE(got.lastPermille, 1000);
    QCOMPARE(job.exitCode(), 0);
}

void TestScanner::faultsAreSaidAndNoPageIsHalfGiven_data() {
    QTest::addColumn<QByteArray>("status");  // "" for no scanner at all
    QTest::addColumn<ScanFault>("fault");
    QTest::newRow("no scanner") << QByteArray() << ScanFault::NoScanner;
    QTest::newRow("unplugged") << QByteArray("SANE_STATUS_IO_ERROR") << ScanFault::DeviceGone;
    QTest::newRow("busy") << QByteArray("SANE_STATUS_DEVICE_BUSY") << ScanFault::Busy;
    QTest::newRow("feeder empty") << QByteArray("SANE_STATUS_NO_DOCS") << ScanFault::FeederEmpty;
    QTest::newRow("jammed") << QByteArray("SANE_STATUS_JAMMED") << ScanFault::Jammed;
    QTest::newRow("cover open") << QByteArray("SANE_STATUS_COVER_OPEN") << ScanFault::Failed;
    QTest::newRow("ends before the page does")
        << QByteArray("SANE_STATUS_EOF") << ScanFault::DeviceGone;
}

// The scanner's every read says so: no page, and the fault it is; then the process exits at
// once, even where the scanner's cancel would never return.
void TestScanner::faultsAreSaidAndNoPageIsHalfGiven() {
    QFETCH(QByteArray, status);
    QFETCH(ScanFault, fault);
    if (status.isEmpty())
        scanners_.none();
    else
        scanners_.use("read-status-code \"" + status + "\"\n");
    // Loaded before ours, which a sanitized build would otherwise refuse.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + ":verify_asan_link_order=0");
    qputenv("LD_PRELOAD", HANGING_CANCEL);
    paper::ScanJob job(helper);
    job.graceMs = slowExit;
    QElapsedTimer clock;
    clock.start();
    const Scanned got = scanAll(job, ScanSource::Feeder);
    qunsetenv("LD_PRELOAD");
    qputenv("ASAN_OPTIONS", asan);
    QCOMPARE(got.fault, fault);
    QVERIFY(got.pages.empty());
    QCOMPARE(job.pages(), 0);
    QCOMPARE(job.exitCode(), 0);
    QVERIFY2(clock.elapsed() < slowExit, qPrintable(QString::number(clock.elapsed())));
}

void TestScanner::aBrokenProcessGivesOnlyWholePages_data() {
    QTest::addColumn<QByteArray>("says");  // what a stand-in for the process writes
    QTest::addColumn<bool>("hangs");       // then waits, saying nothing more
    QTest::addColumn<int>("pages");        // whole pages given before it broke
    const QByteArray hello = scan::helloMessage() + scan::dpiMessage(300);
    const QByteArray page1 = scan::pageMessage(1, 3, 2, "abcdef");
    const QByteArray page2 = scan::pageMessage(2, 3, 2, "abcdef");
    QTest::newRow("not there") << QByteArray() << false << 0;
    QTest::newRow("no greeting") << QByteArray("hello\n") << false << 0;
    QTest::newRow("another version") << QByteArray("hyakumasu-scan 2\n") << false << 0;
    QTest::newRow("dies mid-page") << hello + page1 + page2.left(page2.size() - 2) << false << 1;
    QTest::newRow("a picture shorter than told")
        << hello + "page 1 14\nP5\n3 2\n255\nabc" << false << 0;
    QTest::newRow("a picture of another size")
        << hello + "page 1 17\nP5\n2 2\n255\nabcdef" << false << 0;
    QTest::newRow("a page before the scanner is open")
        << scan::helloMessage() + page1 + scan::endMessage(ScanFault::None) << false << 0;
    QTest::newRow("pages out of order")
        << hello + page2 + scan::endMessage(ScanFault::None) << false << 0;
    QTest::newRow("a page too large to be one") << hello + "page 1 9999999999\n" << true << 0;
    QTest::newRow("an endless line") << hello + QByteArray(200, 'x') << true << 0;
    QTest::newRow("a word that is no message") << hello + page1 + "paper 2\n" << false << 1;
    QTest::newRow("an end that is no kind") << hello + "end oops\n" << false << 0;
    QTest::newRow("more after the end")
        << hello + page1 + scan::endMessage(ScanFault::None) + "progress 2 10\n"
        << false << 1;
    QTest::newRow("exits without its end") << hello + page1 << false << 1;
    QTest::newRow("a scanner told mid-scan")
        << hello + page1 + scan::scannerMessage(QStringLiteral("test:0"), QStringLiteral("x"))
        << false << 1;
    QTest::newRow("silent after its greeting") << hello << true << 0;
    QTest::newRow("silent mid-page") << hello + page1 + page2.left(20) << true << 1;
}

// Whatever the process does wrong, the scan ends as broken, soon, with the pages it gave
// whole and none of the rest.
void TestScanner::aBrokenProcessGivesOnlyWholePages() {
    QFETCH(QByteArray, says);
    QFETCH(bool, hangs);
    QFETCH(int, pages);
    QString program = fakes_.filePath(QStringLiteral("missing"));
    if (!says.isEmpty() || hangs) {
        program = fakes_.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QFile out(program + QStringLiteral(".out"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(says);
        out.close();
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ncat \"$0.out\"\n" + QByteArray(hangs ? "exec sleep 60\n" : ""));
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    paper::ScanJob job(program);
    job.silenceMs = 500;
    QElapsedTimer clock;
    clock.start();
    const Scanned got = scanAll(job, ScanSource::Feeder);
    QCOMPARE(got.fault, ScanFault::Broken);
    QVERIFY(got.ended);
    QCOMPARE(int(got.pages.size()), pages);
    for (const QImage& p : got.pages) {
        QCOMPARE(p.size(), QSize(3, 2));
        QCOMPARE(p.pixelColor(2, 1), QColor(int('f'), int('f'), int('f')));
    }
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

// Unplugged from the program's side: the process killed after its first page.
void TestScanner::aProcessKilledMidScanKeepsItsWholePages() {
    scanners_.use(
        "read-limit true\nread-limit-size 65536\nread-delay true\n"
        "read-delay-duration 2000\n");
    paper::ScanJob job(helper);
    qint64 pid = 0;
    const Scanned got = scanAll(job, ScanSource::Feeder, [&](int page, int permille) {
        if (page == 2 && permille > 0 && !pid) {
            pid = job.processId();
            ::kill(pid_t(pid), SIGKILL);
        }
    });
    QVERIFY(pid > 0);
    QCOMPARE(got.fault, ScanFault::Broken);
    QVERIFY2(!got.pages.empty() && got.pages.size() <= 2,
             qPrintable(QString::number(got.pages.size())));
    QVERIFY(gone(pid));
}

void TestScanner::stoppingEndsTheProcessSoon_data() {
    QTest::addColumn<bool>("stubborn");   // a process that minds neither its input nor SIGTERM
    QTest::addColumn<bool>("destroyed");  // the job destroyed mid-scan, as at quit
    QTest::addColumn<bool>("listing");    // asking for the scanners, not scanning
    QTest::newRow("やめる") << false << false << false;
    QTest::newRow("やめる, a process that will not stop") << true << false << false;
    QTest::newRow("quit mid-scan") << false << true << false;
    QTest::newRow("quit mid-scan, a process that will not stop") << true << true << false;
    QTest::newRow("quit while listing, a process that will not stop") << true << true << true;
}

// A slow scanner stopped a moment into its page: no page, and the process gone within
// seconds, however it behaves.
void TestScanner::stoppingEndsTheProcessSoon() {
    QFETCH(bool, stubborn);
    QFETCH(bool, destroyed);
    QFETCH(bool, listing);
    scanners_.use(slow);
    QString program = helper;
    if (stubborn) {
        program = fakes_.filePath(QStringLiteral("stubborn"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\ntrap '' TERM\nprintf 'hyakumasu-scan 1\\ndpi 300\\n"
            "progress 1 1\\n'\nexec sleep 60 </dev/null\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    auto job = std::make_unique<paper::ScanJob>(program);
    QSignalSpy ended(job.get(), &paper::ScanJob::scanEnded);
    QSignalSpy progress(job.get(), &paper::ScanJob::progress);
    if (listing)
        job->list();
    else
        job->start(ScanSource::Feeder);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 10000);
    const qint64 pid = job->processId();
    QElapsedTimer clock;
    clock.start();
    if (destroyed) {
        job.reset();
        // A listing holds no scanner to let go of: it is not waited for.
        QVERIFY2(clock.elapsed() < (listing ? 500 : 3000),
                 qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(gone(pid), 3000);
        return;
    }
    job->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(ended[0][0].value<ScanFault>(), ScanFault::Cancelled);
    QCOMPARE(ended[0][1].toInt(), 0);
    QVERIFY(!job->running());
    QVERIFY(gone(pid));
    if (!stubborn) QCOMPARE(job->exitCode(), 0);  // it stopped the scan itself
}

void TestScanner::theScannersAreListedAndTheOneNamedScans_data() {
    QTest::addColumn<int>("devices");  // of the test backend; 0 for no backend at all
    QTest::addColumn<QString>("device");
    QTest::addColumn<ScanFault>("fault");
    QTest::newRow("two, the second named") << 2 << QStringLiteral("test:1") << ScanFault::None;
    QTest::newRow("two, one no longer there")
        << 2 << QStringLiteral("test:7") << ScanFault::NoScanner;
    QTest::newRow("none") << 0 << QString() << ScanFault::NoScanner;
}

// Listing scans nothing and tells every scanner by its name and its label; a scan of the one
// named takes that one, and one that is gone is no scanner.
void TestScanner::theScannersAreListedAndTheOneNamedScans() {
    QFETCH(int, devices);
    QFETCH(QString, device);
    QFETCH(ScanFault, fault);
    if (devices == 0)
        scanners_.none();
    else
        scanners_.use("number_of_devices " + QByteArray::number(devices) + "\n");
    paper::ScanJob lister(helper);
    lister.graceMs = slowExit;
    QSignalSpy listed(&lister, &paper::ScanJob::scannersListed);
    lister.list();
    QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 10000);
    const auto found = listed[0][0].value<QList<paper::Scanner>>();
    QCOMPARE(found.size(), devices);
    for (int i = 0; i < devices; ++i) {
        QCOMPARE(found[i].device, QStringLiteral("test:%1").arg(i));
        QCOMPARE(found[i].label, QStringLiteral("Noname frontend-tester"));
    }
    QTRY_VERIFY(!lister.running());
    QCOMPARE(lister.exitCode(), 0);

    paper::ScanJob job(helper);
    job.graceMs = slowExit;
    const Scanned got = scanAll(job, ScanSource::Glass, {}, device);
    QCOMPARE(got.fault, fault);
    QCOMPARE(int(got.pages.size()), fault == ScanFault::None ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
