// SPDX-License-Identifier: GPL-3.0-or-later
// Run by print_cups.sh, which starts a print server of the test's own: HYAKUMASU_PRINTED names
// the folder where its queue leaves each job as a PDF file.
#include "records/testruns.h"
#include "recordwindows/recordswindow.h"
#include "sheets/numberedset.h"
#include "sheets/printjob.h"
#include "sheets/sheets.h"
#include "shell/sheetnumber.h"
#include "squares/squareset.h"
#include "storage/sqlitestore.h"
#include "support/pdf.h"
#include "support/sheet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QStringList printedFiles() {
    return QDir(qEnvironmentVariable("HYAKUMASU_PRINTED"))
        .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

QStringList newFiles(const QStringList& before) {
    QStringList now = printedFiles();
    for (const QString& f : before) now.removeAll(f);
    return now;
}

// Waits for the queue to finish the one new file, and returns its path.
QString nextPrinted(const QStringList& before) {
    const QDir dir(qEnvironmentVariable("HYAKUMASU_PRINTED"));
    for (int i = 0; i < 300; ++i) {
        const QStringList now = newFiles(before);
        if (now.size() == 1) {
            const QString path = dir.filePath(now.first());
            if (pdf::pages(path) > 0) return path;
        }
        QTest::qWait(100);
    }
    return {};
}

// Presses "印刷" once the last print is past its guard against a second press.
QString printed(Form12* f) {
    for (int i = 0; i < 100 && !f->printJob->ready(); ++i) QTest::qWait(50);
    const QStringList before = printedFiles();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    return nextPrinted(before);
}

// A print server on a free loopback port that takes connections and never says a word: the
// system completes each connection into the listener's queue, and nobody reads it.
class SilentServer {
public:
    SilentServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }
    // Whether someone connected.
    bool called() const {
        const int client = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK);
        if (client < 0) return false;
        close(client);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void printsOnTheDefaultPrinter_data();
    void printsOnTheDefaultPrinter();
    void tenQuickPressesPrintOnce();
    void aFewPagesGoAsOneJob();
    void aSilentServerIsSaidWhileTheWindowAnswers();
    void goingBackWhilePrintingLeavesNothingBehind();
    void aFailingPrinterSaysSoAndGivesTheWindowBack();
    void withoutAPrinterSaysSoAndGivesTheWindowBack();
    void theRecordSheetGoesAsOneJob();
    void fortySheetsGoAsOneJobOfEightyPages();
};

// Forty different sheets with their answers: one job of 80 pages, the 40 problem sheets first,
// then each answer sheet with its problem sheet's number and its own set's answers.
void TestPrintCups::fortySheetsGoAsOneJobOfEightyPages() {
    Program p;
    Form12* f = printRun(p, 3, 40);  // unit 17 as a list: every line holds its own answer
    QVERIFY(f);
    f->count->setValue(Form12::maxSheets);
    f->otherSheets->setChecked(true);
    QStringList asked;
    f->offerPdf = [&](const QString& why) {
        asked << why;
        return false;
    };
    const QString file = printed(f);
    QVERIFY2(!file.isEmpty(), qPrintable(asked.join(' ')));
    QCOMPARE(pdf::pages(file), 80);
    static const QRegularExpression no(QStringLiteral("No\\.\\s*([2-9A-Z]{6})"));
    QStringList numbers;
    for (int page = 1; page <= 80; ++page) numbers << no.match(pdf::text(file, page)).captured(1);
    QCOMPARE(numbers.mid(40), numbers.mid(0, 40));
    QCOMPARE(numbers[0], p.m.sheetno);
    QCOMPARE(QStringList(numbers).removeDuplicates(), 40);
    for (int page : {1, 17, 40}) {
        Module1 set;
        const auto n = sheetnumber::decode(numbers[page - 1]);
        QVERIFY2(n, qPrintable(numbers[page - 1]));
        sheetnumber::makeset(*n, set);
        QVERIFY(pdf::text(file, page)
                    .remove(QLatin1Char(' '))
                    .contains(sheets::lineText(set, 2, false)));
        QVERIFY(pdf::text(file, page + 40)
                    .remove(QLatin1Char(' '))
                    .contains(sheets::lineText(set, 2, true)));
    }
    QVERIFY(buttonsVisible(f));
    QVERIFY(asked.isEmpty());
}

void TestPrintCups::theRecordSheetGoesAsOneJob() {
    QTemporaryDir dir;
    records::SqliteStore store(dir.filePath(QStringLiteral("records.sqlite")));
    qint64 child = 0;
    QVERIFY(store.addChild(QStringLiteral("たろう"), 2, &child));
    // Enough runs for the table to go on over a second page.
    for (int d = 1; d <= 40; ++d)
        QVERIFY(store.keep(testruns::run(child, testruns::day(d), 1, 100, 200 - d)));
    records::Keeper keeper(
        [path = dir.filePath(QStringLiteral("records.sqlite"))](records::Result& outcome) {
            auto s = std::make_unique<records::SqliteStore>(path);
            outcome = s->open();
            return std::unique_ptr<records::Store>(std::move(s));
        });
    records::RecordsWindow w(keeper, child);
    QTRY_VERIFY(!w.busy());
    w.show();
    QStringList asked;
    w.offerPdf = [&](const QString& why) {
        asked << why;
        return false;
    };
    const QStringList before = printedFiles();
    QTest::mouseClick(w.printButton, Qt::LeftButton);
    const QString file = nextPrinted(before);
    QVERIFY2(!file.isEmpty(), qPrintable(asked.join(' ')));
    QCOMPARE(pdf::pages(file), 2);
    const QString text = pdf::text(file);
    QVERIFY(text.contains(QStringLiteral("たろうさんの きろく")));
    QVERIFY(text.contains(QStringLiteral("2026/11/1 7:05")));
    QVERIFY(asked.isEmpty());
}

void TestPrintCups::aFailingPrinterSaysSoAndGivesTheWindowBack() {
    QVERIFY2(!QPrinterInfo::defaultPrinter().isNull(), "no default printer set up");
    Program p;
    Form12* f = printRun(p, 3, 22);
    QStringList asked;
    f->offerPdf = [&](const QString& why) {
        asked << why;
        return false;
    };
    const QStringList before = printedFiles();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QTRY_COMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QStringLiteral("印刷できませんでした")),
             qPrintable(asked.first()));
    QVERIFY(buttonsVisible(f));
    QVERIFY(!f->printing->isVisible());
    QTest::qWait(1500);
    QCOMPARE(printedFiles(), before);
}

void TestPrintCups::printsOnTheDefaultPrinter_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("button");
    QTest::newRow("hundred-square sheet, unit 3") << 2 << 8;
    QTest::newRow("hundred-problem sheet, unit 19") << 3 << 46;
}

void TestPrintCups::printsOnTheDefaultPrinter() {
    QFETCH(int, menumode);
    QFETCH(int, button);
    QVERIFY2(!QPrinterInfo::defaultPrinter().isNull(), "no default printer set up");
    Program p;
    Form12* f = printRun(p, menumode, button);
    QVERIFY(f);
    f->offerPdf = [](const QString& why) {
        qWarning("printing failed: %s", qPrintable(why));
        return false;
    };

    const QString problems = printed(f);
    QVERIFY2(!problems.isEmpty(), "nothing came out of the printer");
    QVERIFY(buttonsVisible(f));
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    const QString answers = printed(f);
    QVERIFY2(!answers.isEmpty(), "nothing came out of the printer");
    QVERIFY(buttonsVisible(f));

    QCOMPARE(pdf::pages(problems), 1);
    QCOMPARE(pdf::pages(answers), 1);
    const QString problemText = pdf::text(problems).remove(QLatin1Char(' '));
    const QString answerText = pdf::text(answers).remove(QLatin1Char(' '));
    for (const QString& t : {problemText, answerText}) {
        QVERIFY(t.contains(QStringLiteral("ロッカム百ます")));
        if (menumode == 2) QVERIFY(t.contains(QStringLiteral("たし算")));
        for (const char* caption : {"印刷", "問題表示", "答え表示", "いんさつ"})
            QVERIFY2(!t.contains(QString::fromUtf8(caption)), caption);
    }
    // The print filters may keep some digits as shapes without text, so the answers are looked
    // for in the printed picture: red values on the square sheet, longer lines of black text on
    // the problem sheet.
    const QImage problemPage = pdf::page(problems), answerPage = pdf::page(answers);
    if (menumode == 2) {
        QCOMPARE(pdf::pixelsOf(problemPage, pdf::Ink::Red), 0);
        QVERIFY(pdf::pixelsOf(answerPage, pdf::Ink::Red) > 1000);
        QVERIFY(pdf::pixelsOf(problemPage, pdf::Ink::Blue) > 100);
    } else {
        // Ink the answers add to the lines; the problem page's own marks (corners, its number's
        // code, the boxes) are not on the answer page, so only new ink counts.
        QCOMPARE(answerPage.size(), problemPage.size());
        int added = 0, kept = 0;
        for (int y = 0; y < answerPage.height(); ++y)
            for (int x = 0; x < answerPage.width(); ++x) {
                if (answerPage.pixelColor(x, y).lightness() >= 128) continue;
                const bool before = problemPage.pixelColor(x, y).lightness() < 128;
                added += !before;
                kept += before;
            }
        QVERIFY2(added > kept * 0.15, qPrintable(QStringLiteral("%1 %2").arg(kept).arg(added)));
    }

    // At physical size: the sheet's 11 squares of 700 twips across the top grid line are
    // 7700 twips, 5.35 inches, wide on paper.
    const QImage fine = pdf::page(problems, 144);
    if (menumode == 2) {
        int darkest = 0, left = -1, right = -1;
        // The longest unbroken dark line of the upper half: the grid's top line, not the row
        // through the page's corner marks or its number's code beside it.
        for (int y = 0; y < fine.height() / 2; ++y) {
            int first = -1;
            for (int x = 0; x <= fine.width(); ++x) {
                const bool dark = x < fine.width() && fine.pixelColor(x, y).lightness() < 100;
                if (dark && first < 0) first = x;
                if (dark || first < 0) continue;
                if (x - first > darkest) {
                    darkest = x - first;
                    left = first;
                    right = x - 1;
                }
                first = -1;
            }
        }
        const double inches = double(right - left) / 144;
        QVERIFY2(qAbs(inches - 7700.0 / 1440) < 0.03, qPrintable(QString::number(inches)));
    }
}

void TestPrintCups::tenQuickPressesPrintOnce() {
    Program p;
    Form12* f = printRun(p, 2, 8);
    QStringList asked;
    f->offerPdf = [&](const QString& why) {
        asked << why;
        return false;
    };
    const QStringList before = printedFiles();
    // A child's ten quick presses, all within a second.
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(f->Command1, Qt::LeftButton);
        QTest::qWait(50);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!newFiles(before).isEmpty() && !f->printJob->busy(), 30000);
    QTest::qWait(2000);  // a second job would be out by now
    const int jobs = int(newFiles(before).size());
    qInfo("jobs per ten quick presses: %d", jobs);
    QCOMPARE(jobs, 1);
    QCOMPARE(asked, QStringList());

    // A press just after the page went to the printer is dropped; a later one prints again.
    const QStringList one = printedFiles();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QTRY_VERIFY(!f->printJob->busy());
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QVERIFY(!f->printing->isVisible());
    QTest::qWait(PrintJob::repeatGuardMsecs + 200);
    QCOMPARE(newFiles(one).size(), 1);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(newFiles(one).size(), 2, 20000);
}

void TestPrintCups::aFewPagesGoAsOneJob() {
    PrintJob job(QStringLiteral("ロッカム百ます"));
    QList<PrintJob::Outcome> outcomes;
    connect(&job, &PrintJob::finished, this,
            [&](PrintJob::Outcome outcome, const QString&) { outcomes << outcome; });
    const QStringList before = printedFiles();
    const auto paint = [](QPainter& painter, QPagedPaintDevice&, int page) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(24);
        painter.setFont(font);
        painter.drawText(QPointF(0, painter.fontMetrics().ascent()),
                         QStringLiteral("page%1").arg(page + 1));
        return true;
    };
    QVERIFY(job.print(3, paint));
    QVERIFY(!job.print(3, paint));  // under way: dropped
    QTRY_COMPARE(outcomes, QList<PrintJob::Outcome>{PrintJob::Outcome::Printed});
    const QString file = nextPrinted(before);
    QVERIFY(!file.isEmpty());
    QCOMPARE(pdf::pages(file), 3);
    for (int page = 1; page <= 3; ++page)
        QCOMPARE(pdf::text(file, page).trimmed(), QStringLiteral("page%1").arg(page));
    // On the queue's paper, inside its margins: a quarter inch at the left and top.
    QVERIFY(pdf::run(QStringLiteral("pdfinfo"), {file}).contains(QStringLiteral("(A4)")));
    const auto words = pdf::words(file);
    QVERIFY(!words.empty());
    QVERIFY2(qAbs(words.front().xMin - 18) < 3, qPrintable(QString::number(words.front().xMin)));
    QTest::qWait(1000);
    QCOMPARE(newFiles(before).size(), 1);
}

void TestPrintCups::aSilentServerIsSaidWhileTheWindowAnswers() {
    const SilentServer silent;
    QVERIFY(silent.port() > 0);
    const QByteArray ownServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(silent.port()));

    Program p;
    Form12* f = printRun(p, 2, 8);
    QStringList asked;
    f->offerPdf = [&](const QString& why) {
        asked << why;
        return false;
    };
    QElapsedTimer clock;
    qint64 lastTick = 0, longestPause = 0;
    QTimer ticks;
    ticks.setInterval(20);
    connect(&ticks, &QTimer::timeout, this, [&] {
        longestPause = std::max(longestPause, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    clock.start();
    ticks.start();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QVERIFY(f->printing->isVisible());
    // The window answers while the server keeps silent.
    QTest::qWait(500);
    QTest::mouseClick(f->Command3, Qt::LeftButton);
    QCOMPARE(f->viewmode, 2);
    QCOMPARE(f->Command3->backColour(), 0xC0FFFFu);
    QVERIFY(f->printing->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 30000);
    const qint64 saidAfter = clock.elapsed();
    ticks.stop();
    qputenv("CUPS_SERVER", ownServer);

    QCOMPARE(asked, QStringList{QStringLiteral("プリンターの サーバーが こたえません。")});
    QVERIFY(silent.called());
    QVERIFY(buttonsVisible(f));
    QVERIFY(!f->printing->isVisible());
    qInfo("silent print server: said after %lld ms; longest pause of the window %lld ms", saidAfter,
          longestPause);
    // A window held by the server would pause for seconds; a 20 ms timer keeps its pace.
    QVERIFY2(longestPause < 1000, qPrintable(QString::number(longestPause)));
}

void TestPrintCups::goingBackWhilePrintingLeavesNothingBehind() {
    const SilentServer silent;
    const QByteArray ownServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", "127.0.0.1:" + QByteArray::number(silent.port()));
    Program p;
    Form12* f = printRun(p, 3, 22);
    int asked = 0;
    f->offerPdf = [&](const QString&) { return ++asked, false; };
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QTest::qWait(200);
    QTest::mouseClick(f->Image1, Qt::LeftButton);  // the window is gone while the server is silent
    QVERIFY(!p.forms.loaded(FormId::Form12));
    QTest::qWait(6000);  // past the time the answer would have come
    qputenv("CUPS_SERVER", ownServer);
    QCOMPARE(asked, 0);
    QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
}

void TestPrintCups::withoutAPrinterSaysSoAndGivesTheWindowBack() {
    QVERIFY2(QPrinterInfo::defaultPrinter().isNull(), "a default printer is still set");
    Program p;
    Form12* f = printRun(p, 2, 11);
    QStringList asked;
    f->offerPdf = [&](const QString& why) {
        asked << why;
        return false;
    };
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QTRY_COMPARE(asked, QStringList{QStringLiteral("プリンターが見つかりません。")});
    QVERIFY(buttonsVisible(f));
}

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"
