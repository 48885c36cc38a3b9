// SPDX-License-Identifier: GPL-3.0-or-later
// Run by print_cups.sh, which sets up the printer queue: HYAKUMASU_PRINTED names the folder
// where the PDF printer leaves what it prints.
#include "sheets/sheets.h"
#include "squares/squareset.h"
#include "support/pdf.h"
#include "support/sheet.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTest>

namespace {

QStringList printedFiles() {
    return QDir(qEnvironmentVariable("HYAKUMASU_PRINTED"))
        .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

// Waits for the PDF printer to finish the one new file, and returns its path.
QString nextPrinted(const QStringList& before) {
    const QDir dir(qEnvironmentVariable("HYAKUMASU_PRINTED"));
    for (int i = 0; i < 300; ++i) {
        QStringList now = printedFiles();
        for (const QString& f : before) now.removeAll(f);
        if (now.size() == 1) {
            const QString path = dir.filePath(now.first());
            // Finished once pdfinfo can read it.
            if (pdf::pages(path) > 0) return path;
        }
        QTest::qWait(100);
    }
    return {};
}

QString printed(Form12* f) {
    const QStringList before = printedFiles();
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    return nextPrinted(before);
}

}  // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void printsOnTheDefaultPrinter_data();
    void printsOnTheDefaultPrinter();
    void aFailingPrinterSaysSoAndGivesTheWindowBack();
    void withoutAPrinterSaysSoAndGivesTheWindowBack();
};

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
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QStringLiteral("印刷できませんでした")),
             qPrintable(asked.first()));
    QVERIFY(buttonsVisible(f));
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
        for (const char* caption : {"印刷", "問題表示", "答え表示"})
            QVERIFY2(!t.contains(QString::fromUtf8(caption)), caption);
    }
    // The printer's own conversion may keep some digits as shapes without text, so the answers
    // are looked for in the printed picture: red values on the square sheet, longer lines of
    // black text on the problem sheet.
    const QImage problemPage = pdf::page(problems), answerPage = pdf::page(answers);
    if (menumode == 2) {
        QCOMPARE(pdf::pixelsOf(problemPage, pdf::Ink::Red), 0);
        QVERIFY(pdf::pixelsOf(answerPage, pdf::Ink::Red) > 1000);
        QVERIFY(pdf::pixelsOf(problemPage, pdf::Ink::Blue) > 100);
    } else {
        const int problemInk = pdf::pixelsOf(problemPage, pdf::Ink::Dark);
        const int answerInk = pdf::pixelsOf(answerPage, pdf::Ink::Dark);
        QVERIFY2(answerInk > problemInk * 1.15,
                 qPrintable(QStringLiteral("%1 %2").arg(problemInk).arg(answerInk)));
    }

    // At physical size: the sheet's 11 squares of 700 twips across the top grid line are
    // 7700 twips, 5.35 inches, wide on paper.
    const QImage fine = pdf::page(problems, 144);
    if (menumode == 2) {
        int darkest = 0, left = -1, right = -1;
        for (int y = 0; y < fine.height() / 2; ++y) {
            int run = 0, first = -1, last = -1;
            for (int x = 0; x < fine.width(); ++x)
                if (fine.pixelColor(x, y).lightness() < 100) {
                    if (first < 0) first = x;
                    last = x;
                    ++run;
                }
            if (run > darkest) {
                darkest = run;
                left = first;
                right = last;
            }
        }
        const double inches = double(right - left) / 144;
        QVERIFY2(qAbs(inches - 7700.0 / 1440) < 0.03, qPrintable(QString::number(inches)));
    }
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
    QCOMPARE(asked, QStringList{QStringLiteral("プリンターが見つかりません。")});
    QVERIFY(buttonsVisible(f));
}

QTEST_MAIN(TestPrintCups)
#include "tst_print_cups.moc"
