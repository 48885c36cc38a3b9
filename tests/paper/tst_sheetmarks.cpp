// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/pages.h"
#include "paper/sheetreader.h"
#include "sheets/form12.h"
#include "support/pdf.h"
#include "support/sheet.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Prints one problem sheet twice, bare through printPage and marked through pages(), and holds the
// two PDFs against each other. The comparison goes from words to pixels, and then the marked file
// goes through the sheet reader. savePages turns the recorded pictures into the second PDF and
// returns a failure text that is empty on success. dark sets the one ink threshold used for both
// images. The two files live in a temporary directory that goes away with the test.
QString savePages(const std::vector<QPicture>& pages, const QString& file) {
    return PrintJob::savePdf(file, QStringLiteral("marks"), int(pages.size()),
                             [&pages](QPainter& painter, QPagedPaintDevice&, int page) {
                                 const QPicture& p = pages[std::size_t(page)];
                                 painter.scale(p.logicalDpiX() / 96.0, p.logicalDpiY() / 96.0);
                                 painter.drawPicture(0, 0, p);
                                 return true;
                             });
}

bool dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 160;
}
}  // namespace

class TestSheetMarks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void marksMoveNothingOnTheSheet_data();
    void marksMoveNothingOnTheSheet();
};

void TestSheetMarks::marksMoveNothingOnTheSheet_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<int>("button");
    QTest::newRow("hundred squares, unit 5") << 2 << 1;
    QTest::newRow("hundred squares, unit 13") << 2 << 28;
    QTest::newRow("hundred problems, unit 14") << 3 << 31;
    QTest::newRow("hundred problems, unit 17") << 3 << 40;
}

// The problem page as printed before the marks and with them: every word at the same place,
// the marks' ink touching none of the sheet's, only the boxes' captions added; the answer
// pages stay bare; and the marked page, read back, gives the sheet's own number.
void TestSheetMarks::marksMoveNothingOnTheSheet() {
    QFETCH(int, menumode);
    QFETCH(int, button);
    Program p;
    Form12* f = printRun(p, menumode, button);
    QVERIFY(f);
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.pdf"));
    {
        // The block ends the writer's life before bare.pdf is read below, so the file is complete
        // by then.
        QPdfWriter writer(bare);
        writer.setResolution(1200);
        QVERIFY(f->printPage(writer));
    }
    // Set after the bare print. Two copies give four pages, with the answers on pages 3 and 4.
    f->count->setValue(2);
    const QString marked = dir.filePath(QStringLiteral("marked.pdf"));
    const QString failure = savePages(f->pages(), marked);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(pdf::pages(marked), 4);

    const std::vector<pdf::Word> before = pdf::words(bare);
    QVERIFY(before.size() > 20);
    std::vector<pdf::Word> after;
    // The allowance of five extra words is the number of captions expected below: 30 bare words
    // would let 35 through.
    for (const pdf::Word& w : pdf::words(marked)) {
        // pdftotext runs the pages together; the first page's words come first.
        if (after.size() >= before.size() + 5) break;
        after.push_back(w);
    }
    QStringList added;
    for (const pdf::Word& w : after) {
        const bool kept = std::any_of(before.begin(), before.end(), [&](const pdf::Word& b) {
            return b.text == w.text && qAbs(b.xMin - w.xMin) < 0.01 && qAbs(b.yMin - w.yMin) < 0.01;
        });
        if (!kept) added << w.text;
    }
    QCOMPARE(added, (QStringList{QStringLiteral("なまえ"), QStringLiteral("ひづけ"),
                                 QStringLiteral("じかん"), QStringLiteral("ふん"),
                                 QStringLiteral("びょう")}));
    for (int page : {3, 4}) QVERIFY(!pdf::text(marked, page).contains(QStringLiteral("なまえ")));

    const QImage a = pdf::page(bare, 100), b = pdf::page(marked, 100);
    QCOMPARE(a.size(), b.size());
    // Looks at a square of 2 * reach + 1 pixels a side, 25 pixels for reach 2. It does no bounds
    // check, so the loops below stay two pixels inside the image.
    const auto inkNear = [&a](int x, int y, int reach) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (dark(a, x + dx, y + dy)) return true;
        return false;
    };
    int addedInk = 0;
    for (int y = 2; y < a.height() - 2; ++y)
        for (int x = 2; x < a.width() - 2; ++x) {
            if (dark(a, x, y))
                QVERIFY2(dark(b, x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            // What gets past this line is ink found only on the marked page.
            if (!dark(b, x, y) || dark(a, x, y)) continue;
            ++addedInk;
            QVERIFY2(!inkNear(x, y, 2),
                     qPrintable(QStringLiteral("mark touches the sheet at %1,%2").arg(x).arg(y)));
        }
    // Without this floor, a page with no marks at all would pass the touching check with nothing
    // to test.
    QVERIFY(addedInk > 1000);

    QString why;
    const auto pages = paper::openPages(marked, &why);
    QVERIFY2(pages, qPrintable(why));
    const paper::DigitReader digits;
    const paper::Reading r = paper::SheetReader(digits).read(pages->page(0, &why));
    QVERIFY2(r.sheet, qPrintable(r.error));
    QCOMPARE(sheetnumber::encode(r.sheet->number), p.m.sheetno);
    // Page indexes start at 0 here but at 1 in pdf::text, so index 2 is page 3, the first answer
    // page, which must yield no sheet.
    QVERIFY(!paper::SheetReader(digits).read(pages->page(2, &why)).sheet);
}

QTEST_MAIN(TestSheetMarks)
#include "tst_sheetmarks.moc"
