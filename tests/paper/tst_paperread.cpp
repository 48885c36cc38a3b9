// SPDX-License-Identifier: GPL-3.0-or-later
#include "corpus.h"
#include "paper/layout.h"
#include "paper/markfiles.h"
#include "paper/pages.h"
#include "paper/sheetreader.h"
#include "sheets/sheetmarks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
// Tests the reading of practice sheets from pictures, both by calling the reader directly and by
// running the built program with --mark and parsing its JSON lines. One corpus maker, created
// before the tests run, prints or fills in a sheet from its number; the picture is then aged as a
// scan or photo, cropped, smudged or put together with another. Whatever is read is compared with
// what the maker says was written, through one shared cell check. That check fails the test but
// returns only from itself, so its callers ask whether the test has failed before they go on. The
// random generators have fixed seeds, so a row uses the same seed on each run.
constexpr double dpi = 150;

// The checksum PNG chunks carry, worked bit by bit from the lowest bit: it starts with all bits
// set and is inverted at the end.
std::uint32_t crc32(const QByteArray& data) {
    std::uint32_t c = 0xFFFFFFFF;
    for (const char ch : data) {
        // Through an unsigned byte, since char may be signed: 0x89 would otherwise widen to
        // 0xFFFFFF89 and flip the upper 24 bits too.
        c ^= std::uint8_t(ch);
        // The mask 0 - (c & 1) is all ones when the lowest bit is set and zero when it is not, so
        // the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
}

// PNG stores its numbers with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
QByteArray bigEndian(std::uint32_t v) {
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    // The length is given because zero bytes are common here, and a plain C string would end at
    // the first one.
    return QByteArray(bytes, 4);
}

// A PNG whose header says 20,000 × 20,000: nothing past the header is ever needed.
QByteArray hugePngHeader() {
    // Four bytes of width, four of height and five more make the 13 that the chunk's length states
    // below. The literal needs its explicit 5, as it holds zero bytes.
    const QByteArray ihdr =
        "IHDR" + bigEndian(20000) + bigEndian(20000) + QByteArray("\x08\x00\x00\x00\x00", 5);
    // Sixteen zeros are no valid compressed data, so the size has to be refused from the header:
    // decoding the pixels would fail in another way.
    const QByteArray idat = "IDAT" + QByteArray(16, '\0');
    // A chunk's length counts its data alone, while its checksum covers the type and the data.
    // Both are right here, so that the size is what the reader objects to.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr + bigEndian(crc32(ihdr)) +
           bigEndian(16) + idat + bigEndian(crc32(idat));
}

// The page at 150 dpi, its own marks in place, on a sheet of white of its own size.
QImage withCode(const QString& code) {
    // A4 in millimetres turned into pixels, fractions cut off: 210 / 25.4 × 150 gives 1240 and 297
    // / 25.4 × 150 gives 1753.
    QImage page(int(210 / 25.4 * dpi), int(297 / 25.4 * dpi), QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved before scaling, so the 20 are pixels of the picture; after the scaling they would be
    // 31.25.
    p.translate(20, 20);
    // The marks are painted in units of 1/96 inch, each 150 / 96 = 1.5625 pixels here.
    p.scale(dpi / 96, dpi / 96);
    sheetmarks::paint(p, code);
    return page;
}

sheetnumber::Number number(int unit, bool list, std::uint32_t seed, int count = 100) {
    return {unit, list, seed, count};
}
// Every answer cell in the sheet's order with its answer, and none called the opposite of what
// the child wrote.
void checkCells(const paper::MarkedSheet& read, const corpus::Sheet& s) {
    // The sizes come first because the loop uses one index for both lists. On a failure QCOMPARE
    // leaves this function only, not the test that called it.
    QCOMPARE(read.cells.size(), s.cells.size());
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        const paper::MarkedCell& got = read.cells[i];
        const corpus::Cell& truth = s.cells[i];
        // The last three texts go in with one call, so a percent sign in what was written is not
        // taken for another place to fill.
        const QString where = QStringLiteral("row %1 col %2, %3 \"%4\" marked %5")
                                  .arg(truth.cell.row)
                                  .arg(truth.cell.col)
                                  .arg(QString::fromLatin1(corpus::kindName(truth.kind)),
                                       truth.written, QString::fromLatin1(markName(got.mark)));
        // Compares position and expected answer index by index, so cells that are all there but in
        // another order fail too.
        QCOMPARE(std::tuple(got.cell.row, got.cell.col, got.cell.expected),
                 std::tuple(truth.cell.row, truth.cell.col, truth.cell.expected));
        // Only the opposite verdict fails: a wrong answer may come back as wrong, empty or unsure,
        // and a right one below likewise as anything but wrong.
        if (corpus::isWrong(truth.kind))
            QVERIFY2(got.mark != paper::Mark::Right, qPrintable(where));
        if (corpus::isRight(truth.kind))
            QVERIFY2(got.mark != paper::Mark::Wrong, qPrintable(where));
        // An empty cell is held to more: any verdict on an answer, even "wrong", means that
        // something was seen where nothing is written.
        if (truth.kind == corpus::Kind::Empty)
            QVERIFY2(got.mark == paper::Mark::Empty || got.mark == paper::Mark::Unsure,
                     qPrintable(where));
        // A cell marked wrong must also be read exactly: 12 read as 17 fails even where both are
        // wrong answers.
        if (got.mark == paper::Mark::Wrong) QCOMPARE(got.read, truth.written);
    }
}
}  // namespace

// Qt Test runs the private slots in the order declared, initTestCase before the others, and calls
// a slot once for each row that its namesake ending in _data adds. The folder and the maker are
// shared by all of them.
class TestPaperRead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void badInputGetsItsOwnError_data();
    void badInputGetsItsOwnError();
    void filledSheetsAreReadBackWithTheirCells_data();
    void filledSheetsAreReadBackWithTheirCells();
    void commandLineExitsByWhatWasRead();
    void heavyPencilIsNoSecondSheet();
    void oldSheetsAreReadWithTheirNumber_data();
    void oldSheetsAreReadWithTheirNumber();
    void oldSheetsWithoutTheirNumber_data();
    void oldSheetsWithoutTheirNumber();
    void aMarkedSheetWithANumberTyped();

private:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Deleted with its contents when the test object goes, so files made through path() need no
    // cleaning up.
    QTemporaryDir dir;
    // Empty until initTestCase fills it. The tests use it without checking, which holds because Qt
    // Test runs none of them once initTestCase has failed.
    std::unique_ptr<corpus::Maker> maker;
};

void TestPaperRead::initTestCase() {
    QVERIFY(dir.isValid());
    maker = std::make_unique<corpus::Maker>();
}

using MakeFile = std::function<QString(TestPaperRead*, corpus::Maker&)>;
// A test column holds only types known to Qt's meta-type system, so the function type is declared
// as one before the column and QFETCH below use it.
Q_DECLARE_METATYPE(MakeFile)

void TestPaperRead::badInputGetsItsOwnError_data() {
    // Rows carry a function that makes the file, not the file itself, so the costly ones, such as
    // the PDF of 500 pages, are made only when their row runs.
    QTest::addColumn<MakeFile>("make");
    // A piece of the expected message, looked for anywhere in the error text; it has to be one
    // that tells this error from the others.
    QTest::addColumn<QString>("error");
    // Gives the path, or an empty string when the image can't be written, which the test turns
    // into a failure before it starts the program.
    const auto save = [](const QImage& image, const QString& name) {
        const QString file = QDir::temp().filePath(name);
        return image.save(file) ? file : QString();
    };
    // The rows' functions are called after this function has returned, so they must capture this
    // number and the save helper by value; references would dangle.
    const sheetnumber::Number grid = number(5, false, 4711);
    // The path is not empty, so it passes the test's check that a file was made and reaches the
    // program as a missing file.
    QTest::newRow("no file") << MakeFile([](auto*, auto&) {
        return QStringLiteral("/nonexistent/page.png");
    }) << QStringLiteral("ありません");
    QTest::newRow("not a picture") << MakeFile([](auto*, auto&) {
        const QString file = QDir::temp().filePath(QStringLiteral("paper-notes.txt"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("a list of names\n");
        return file;
    }) << QStringLiteral("PDF でも");
    // Starts as a PDF does, but the page tree it names is never defined. It must be called
    // damaged, not a file of an unknown kind as the text file above.
    QTest::newRow("damaged PDF") << MakeFile([](auto*, auto&) {
        const QString file = QDir::temp().filePath(QStringLiteral("paper-damaged.pdf"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\ngarbage\n");
        return file;
    }) << QStringLiteral("こわれて");
    QTest::newRow("PDF of 500 pages") << MakeFile([](auto*, auto&) {
        const QString file = QDir::temp().filePath(QStringLiteral("paper-500.pdf"));
        QPdfWriter pdf(file);
        pdf.setResolution(72);
        QPainter p(&pdf);
        for (int i = 0; i < 500; ++i) {
            // The writer opens with a page already there, so a new one is begun only from the
            // second number on; otherwise there would be 501.
            if (i) pdf.newPage();
            p.drawText(100, 100, QString::number(i + 1));
        }
        // On return the painter is destroyed before the writer, which finishes the PDF before the
        // program is given its path.
        return file;
    }) << QStringLiteral("おおすぎます（500");
    QTest::newRow("20,000 × 20,000 picture") << MakeFile([](auto*, auto&) {
        const QString file = QDir::temp().filePath(QStringLiteral("paper-huge.png"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(hugePngHeader());
        return file;
    }) << QStringLiteral("20000 × 20000");
    // An even light grey with nothing on it: a picture that opens without trouble but holds no
    // sheet.
    QTest::newRow("no sheet in the picture") << MakeFile([save](auto*, auto&) {
        QImage blank(1200, 1700, QImage::Format_Grayscale8);
        blank.fill(200);
        return save(blank, QStringLiteral("paper-blank.png"));
    }) << QStringLiteral("みつかりません");
    // Keeps the top 45 of every 100 pixel rows. The answer must be that part of the sheet is
    // missing, not that there is no sheet.
    QTest::newRow("half a sheet") << MakeFile([save, grid](auto*, corpus::Maker& m) {
        const QImage page = m.printed(grid, dpi);
        return save(page.copy(0, 0, page.width(), page.height() * 45 / 100),
                    QStringLiteral("paper-half.png"));
    }) << QStringLiteral("ぜんぶが");
    QTest::newRow("two sheets in one picture") << MakeFile([save, grid](auto*, corpus::Maker& m) {
        const QImage a = m.printed(grid, dpi), b = m.printed(number(17, true, 99), dpi);
        QImage both(a.width() * 2, a.height(), QImage::Format_Grayscale8);
        QPainter p(&both);
        p.drawImage(0, 0, a);
        p.drawImage(a.width(), 0, b);
        // Painting has to end before the image is saved, here and in the rows below.
        p.end();
        return save(both, QStringLiteral("paper-two.png"));
    }) << QStringLiteral("2まい");
    // The same sheet twice, the code of the right one painted over: a single readable code must
    // not make the picture pass as one sheet.
    QTest::newRow("two sheets, one code smudged")
        << MakeFile([save, grid](auto*, corpus::Maker& m) {
               const QImage a = m.printed(grid, dpi);
               QImage both(a.width() * 2, a.height(), QImage::Format_Grayscale8);
               QPainter p(&both);
               p.drawImage(0, 0, a);
               p.drawImage(a.width(), 0, a);
               // Places on the sheet are counted in 1/1440 inch, each 150 / 1440 ≈ 0.104 pixels,
               // and the printed page begins 4.2 mm, about 24.8 pixels, inside the picture.
               const double px = dpi / 1440, margin = 4.2 / 25.4 * dpi;
               // The second sheet starts one picture width further right, so that width is added
               // across but not down.
               const QPointF at = sheetmarks::qrTopLeft * px + QPointF(margin + a.width(), margin);
               p.fillRect(QRectF(at, QSizeF(sheetmarks::qrSide * px, sheetmarks::qrSide * px)),
                          QColor(90, 90, 90));
               p.end();
               return save(both, QStringLiteral("paper-two-smudged.png"));
           })
        << QStringLiteral("2まい");
    QTest::newRow("upside down") << MakeFile([save, grid](auto*, corpus::Maker& m) {
        return save(m.printed(grid, dpi).transformed(QTransform().rotate(180)),
                    QStringLiteral("paper-upside-down.png"));
    }) << QStringLiteral("さかさま");
    QTest::newRow("sideways") << MakeFile([save, grid](auto*, corpus::Maker& m) {
        return save(m.printed(grid, dpi).transformed(QTransform().rotate(90)),
                    QStringLiteral("paper-sideways.png"));
    }) << QStringLiteral("よこむき");
    QTest::newRow("number smudged") << MakeFile([save, grid](auto*, corpus::Maker& m) {
        QImage page = m.printed(grid, dpi);
        QPainter p(&page);
        // Pencil over most of the code, its finder squares left.
        const double px = dpi / 1440;
        const QPointF at = sheetmarks::qrTopLeft * px + QPointF(4.2 / 25.4 * dpi, 4.2 / 25.4 * dpi);
        const double side = sheetmarks::qrSide * px;
        // The patch starts 30% in from the left and the top and runs to the far edges. QR finder
        // squares stand in every corner but the lower right, so the strips left over let the code
        // still be found but not read.
        p.fillRect(QRectF(at.x() + side * 0.3, at.y() + side * 0.3, side * 0.7, side * 0.7),
                   QColor(90, 90, 90));
        p.end();
        return save(page, QStringLiteral("paper-smudged.png"));
    }) << QStringLiteral("よめません");
    QTest::newRow("check character wrong") << MakeFile([save, grid](auto*, auto&) {
        QString code = sheetnumber::encode(grid);
        // Swaps in Z, or Y where Z already stands, so that the character differs whatever the
        // number encodes to.
        code[5] = code[5] == u'Z' ? u'Y' : u'Z';
        // Drawn by withCode, which takes the text as it is, whereas the maker's pages start from a
        // number and so carry its proper code.
        return save(withCode(code), QStringLiteral("paper-check.png"));
    }) << QStringLiteral("ただしく");
}

// Each bad input says what is wrong in a line of its own, and the command ends with 3.
void TestPaperRead::badInputGetsItsOwnError() {
    QFETCH(MakeFile, make);
    QFETCH(QString, error);
    const QString file = make(this, *maker);
    QVERIFY(!file.isEmpty());
    QProcess program;
    program.start(QStringLiteral(PROGRAM), {QStringLiteral("--mark"), file});
    QVERIFY(program.waitForFinished(60000));
    // Without trimming, the newline at the end would count as a second, empty line. No output at
    // all also splits into one empty line; the file name compared below catches that.
    const QList<QByteArray> lines = program.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(o.value(QStringLiteral("file")).toString(), file);
    QVERIFY2(o.value(QStringLiteral("error")).toString().contains(error), lines[0].constData());
    QVERIFY(!o.contains(QStringLiteral("cells")));
    QCOMPARE(program.exitCode(), paper::somePageUnread);
}

void TestPaperRead::filledSheetsAreReadBackWithTheirCells_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("list");
    // Kept as a plain int, which a column takes without further declaration; the test casts it
    // back and also uses it in the seed.
    QTest::addColumn<int>("look");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<int>("count");
    QTest::newRow("hundred squares, scan at 150 dpi")
        << 13 << false << int(corpus::Look::Scan) << 150.0 << 100;
    QTest::newRow("hundred squares, photo")
        << 4 << false << int(corpus::Look::Photo) << 200.0 << 100;
    QTest::newRow("hundred problems, scan at 300 dpi")
        << 19 << true << int(corpus::Look::Scan) << 300.0 << 100;
    QTest::newRow("hundred problems, photo")
        << 16 << true << int(corpus::Look::Photo) << 200.0 << 100;
    QTest::newRow("20 squares, scan at 200 dpi")
        << 9 << false << int(corpus::Look::Scan) << 200.0 << 20;
    QTest::newRow("10 problems, photo") << 15 << true << int(corpus::Look::Photo) << 200.0 << 10;
}

// A written sheet is found, its number read, every answer cell given in the sheet's order with
// its answer, and no cell called the opposite of what the child wrote.
void TestPaperRead::filledSheetsAreReadBackWithTheirCells() {
    QFETCH(int, unit);
    QFETCH(bool, list);
    QFETCH(int, look);
    QFETCH(double, resolution);
    QFETCH(int, count);
    // The seed comes from the row, 13 × 31 + look for the first, so a failing row can be repeated
    // alone. The generator goes from filling in the sheet to aging the picture, so the order of
    // those two calls shapes the result.
    std::mt19937 rng(std::uint32_t(unit * 31 + look));
    const corpus::Sheet s = maker->filled(rng, resolution, number(unit, list, 1234, count));
    const QImage picture = corpus::Maker::looks(s.page, corpus::Look(look), rng);
    const paper::DigitReader digits;
    const paper::Reading r = paper::SheetReader(digits).read(picture);
    QVERIFY2(r.sheet, qPrintable(r.error));
    QCOMPARE(r.sheet->number, s.number);
    QVERIFY(int(s.cells.size()) <= count);
    checkCells(*r.sheet, s);
    // A failed check in checkCells has returned only from there; without this line the test would
    // carry on with cells that don't match.
    if (QTest::currentTestFailed()) return;
    // A time left unread is accepted, but one that is given must be the time written on the sheet.
    if (r.sheet->seconds) QCOMPARE(r.sheet->seconds, s.seconds);
}

// Every page of every file, in order, one line each; 0 only when all were read, 2 for a
// command without files.
void TestPaperRead::commandLineExitsByWhatWasRead() {
    const QString good = path(QStringLiteral("good.png"));
    const sheetnumber::Number n = number(7, false, 321);
    QVERIFY(maker->printed(n, dpi).save(good));
    const QString twoPages = path(QStringLiteral("two.pdf"));
    {
        // The block ends the painter and then the writer, so the PDF is complete before the
        // program opens it.
        const QImage page = maker->printed(number(20, true, 5), dpi);
        QPdfWriter pdf(twoPages);
        // At the picture's own resolution one unit of the PDF is one pixel, so the page is drawn
        // at its true size.
        pdf.setResolution(int(dpi));
        QPainter p(&pdf);
        p.drawImage(0, 0, page);
        pdf.newPage();
        // This page has the marks and no printed sheet, yet the run below expects 0: a page counts
        // as read once its sheet is known, whatever its cells show.
        p.drawImage(0, 0, withCode(sheetnumber::encode(n)));
    }
    const auto run = [](const QStringList& args, QList<QByteArray>* lines) {
        QProcess program;
        program.start(QStringLiteral(PROGRAM), args);
        program.waitForFinished(60000);
        *lines = program.readAllStandardOutput().trimmed().split('\n');
        return program.exitCode();
    };
    QList<QByteArray> lines;
    QCOMPARE(run({QStringLiteral("--mark"), good}, &lines), 0);
    QCOMPARE(lines.size(), 1);
    // Compared as raw bytes, since parsing would hide the order of the keys and the spacing, which
    // this fixes as part of the output. Pages, rows and columns count from 1.
    QVERIFY2(lines[0].startsWith("{\"file\":\"" + good.toUtf8() + "\",\"page\":1,\"sheet\":\"" +
                                 sheetnumber::encode(n).toUtf8() +
                                 "\",\"cells\":[{\"row\":1,\"col\":1,"
                                 "\"expected\":"),
             lines[0].left(200).constData());
    const QJsonObject o = QJsonDocument::fromJson(lines[0]).object();
    const QJsonArray cells = o.value(QStringLiteral("cells")).toArray();
    QCOMPARE(qsizetype(cells.size()), qsizetype(paper::answerCells(n).size()));
    for (const QJsonValue& c : cells) {
        const QString mark = c.toObject().value(QStringLiteral("mark")).toString();
        QVERIFY(QStringList({"right", "wrong", "empty", "unsure"}).contains(mark));
    }
    QVERIFY(!o.contains(QStringLiteral("seconds")));  // the time box is empty

    const QString tiff = path(QStringLiteral("scan.tif"));
    QVERIFY(QImage(good).save(tiff));
    QCOMPARE(run({QStringLiteral("--mark"), twoPages, tiff}, &lines), 0);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("page")).toInt(), 2);
    QCOMPARE(QJsonDocument::fromJson(lines[2]).object().value(QStringLiteral("sheet")).toString(),
             sheetnumber::encode(n));

    // A missing file doesn't stop the run: the good one still gets its line, the missing one a
    // line too, and only the exit code tells that something went unread.
    QCOMPARE(run({QStringLiteral("--mark"), good, path(QStringLiteral("none.png"))}, &lines),
             paper::somePageUnread);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(run({QStringLiteral("--mark")}, &lines), 2);
}

// Cells blackened as hard as the corner marks, as a child's pencil may, are writing on this
// sheet, not the marks of another.
void TestPaperRead::heavyPencilIsNoSecondSheet() {
    const sheetnumber::Number n = number(3, false, 8);
    QImage page = maker->printed(n, dpi);
    QPainter p(&page);
    const double px = dpi / 1440, margin = 4.2 / 25.4 * dpi;
    const auto cells = paper::answerCells(n);
    // Every ninth cell, so 0, 9, 18 and on: enough dark squares, spread over the sheet, to be
    // mistaken for corner marks.
    for (std::size_t i = 0; i < cells.size(); i += 9) {
        const QPointF c = cells[i].place.center() * px + QPointF(margin, margin);
        // Exactly the size of a corner mark and centred in the cell, so size and blackness alone
        // can't tell the two apart.
        const double side = sheetmarks::markSide * px;
        p.fillRect(QRectF(c.x() - side / 2, c.y() - side / 2, side, side), Qt::black);
    }
    p.end();
    const paper::DigitReader digits;
    const paper::Reading r = paper::SheetReader(digits).read(page);
    QVERIFY2(r.sheet, qPrintable(r.error));
    QCOMPARE(r.sheet->number, n);
}

void TestPaperRead::oldSheetsAreReadWithTheirNumber_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("list");
    QTest::addColumn<int>("look");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<int>("count");
    QTest::newRow("hundred squares, scan at 200 dpi")
        << 10 << false << int(corpus::Look::Scan) << 200.0 << 100;
    QTest::newRow("hundred squares, photo")
        << 6 << false << int(corpus::Look::Photo) << 200.0 << 100;
    QTest::newRow("10 squares, photo") << 2 << false << int(corpus::Look::Photo) << 200.0 << 10;
    // A line a pixel wide and faint: the frame's outline broken, only the squares to go by.
    QTest::newRow("hundred squares, photo at 140 dpi")
        << 1 << false << int(corpus::Look::Photo) << 140.0 << 100;
    QTest::newRow("hundred problems, scan at 150 dpi")
        << 18 << true << int(corpus::Look::Scan) << 150.0 << 100;
    QTest::newRow("hundred problems, photo")
        << 17 << true << int(corpus::Look::Photo) << 200.0 << 100;
    QTest::newRow("20 problems, photo") << 13 << true << int(corpus::Look::Photo) << 200.0 << 20;
}

// A sheet printed without the marks, read with its number typed: found by what it prints,
// its cells cut from the same layout, no time where it has no time box.
void TestPaperRead::oldSheetsAreReadWithTheirNumber() {
    QFETCH(int, unit);
    QFETCH(bool, list);
    QFETCH(int, look);
    QFETCH(double, resolution);
    QFETCH(int, count);
    std::mt19937 rng(std::uint32_t(unit * 17 + look));
    const corpus::Sheet s =
        maker->filled(rng, resolution, number(unit, list, 4321, count), /*marks=*/false);
    const QImage picture = corpus::Maker::looks(s.page, corpus::Look(look), rng);
    const paper::DigitReader digits;
    const paper::SheetReader reader(digits);
    // Without the number the sheet must not be found; otherwise the reading below could succeed
    // without using the number typed.
    QVERIFY(!reader.read(picture).sheet);
    const paper::Reading r = reader.read(picture, s.number);
    QVERIFY2(r.sheet, qPrintable(r.error));
    QCOMPARE(r.sheet->number, s.number);
    checkCells(*r.sheet, s);
    if (QTest::currentTestFailed()) return;
    // A cut beside the cells would find written ones empty, and read few as written.
    int written = 0, readAsWritten = 0;
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        if (s.cells[i].written.isEmpty()) continue;
        ++written;
        // A cell read exactly as written adds one, any other adds nothing.
        readAsWritten += r.sheet->cells[i].read == s.cells[i].written;
        // Stricter than checkCells, which lets a written answer pass as empty.
        QVERIFY2(
            r.sheet->cells[i].mark != paper::Mark::Empty,
            qPrintable(
                QStringLiteral("row %1 col %2").arg(s.cells[i].cell.row).arg(s.cells[i].cell.col)));
    }
    // At least half must be read as written, reckoned without fractions: 45 of 90 is enough, 45 of
    // 91 is not.
    QVERIFY2(2 * readAsWritten >= written,
             qPrintable(QStringLiteral("%1 of %2").arg(readAsWritten).arg(written)));
    QVERIFY(!r.sheet->seconds);
}

void TestPaperRead::oldSheetsWithoutTheirNumber_data() {
    QTest::addColumn<QString>("picture");  // of a grid or of a list
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // The test fills in its sheets with these same units and seeds; a change here has to be made
    // there too, or the rows about another sheet's number lose their meaning.
    const QString grid = sheetnumber::encode(number(5, false, 77));
    const QString list = sheetnumber::encode(number(19, true, 77));
    QString badCheck = grid;
    badCheck[5] = badCheck[5] == u'Z' ? u'Y' : u'Z';
    const QString sheet = QStringLiteral("--sheet");
    QTest::newRow("no number given")
        << "grid" << QStringList() << paper::somePageUnread << QStringLiteral("みつかりません");
    QTest::newRow("check character wrong")
        << "grid" << QStringList{sheet, badCheck} << 2 << QStringLiteral("ただしく");
    QTest::newRow("a list's number for a grid")
        << "grid" << QStringList{sheet, list} << paper::somePageUnread
        << QStringLiteral("けいさん百もんの プリントですが");
    QTest::newRow("a grid's number for a list")
        << "list" << QStringList{sheet, grid} << paper::somePageUnread
        << QStringLiteral("ひょうが ありません");
    // Same unit and kind, only the seed differs, so the layout fits and just the printed numbers
    // can give it away.
    QTest::newRow("another grid's number")
        << "grid" << QStringList{sheet, sheetnumber::encode(number(5, false, 9999))}
        << paper::somePageUnread << QStringLiteral("ちがいます");
    // For a list the same mistake ends in the "not found" message, where a grid says that the
    // number differs.
    QTest::newRow("another list's number")
        << "list" << QStringList{sheet, sheetnumber::encode(number(19, true, 9999))}
        << paper::somePageUnread << QStringLiteral("みつかりません");
}

// A number that is wrong, of the other kind of sheet or of another sheet gives an error and no
// cells, at the command line as a line of its own (a bad check character as a bad option).
void TestPaperRead::oldSheetsWithoutTheirNumber() {
    QFETCH(QString, picture);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    // Only the kind is taken from the row. The generator always starts from 5, so rows of one kind
    // use the same sheet and may write to the same file name.
    const bool list = picture == QStringLiteral("list");
    std::mt19937 rng(5);
    const corpus::Sheet s = maker->filled(rng, dpi, number(list ? 19 : 5, list, 77), false);
    const QString file = path(picture + QStringLiteral("-old.png"));
    QVERIFY(corpus::Maker::looks(s.page, corpus::Look::Scan, rng).save(file));
    QProcess program;
    program.start(QStringLiteral(PROGRAM),
                  QStringList{QStringLiteral("--mark")} + options + QStringList{file});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), exitCode);
    const QByteArray out = program.readAllStandardOutput().trimmed();
    // A bad option is refused before any page is read: nothing on standard output, the message as
    // plain text on the error output, and so no JSON to check.
    if (exitCode == 2) {
        QVERIFY(out.isEmpty());
        QVERIFY(QString::fromUtf8(program.readAllStandardError()).contains(error));
        return;
    }
    const QList<QByteArray> lines = out.split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(lines[0]).object();
    QVERIFY2(o.value(QStringLiteral("error")).toString().contains(error), lines[0].constData());
    QVERIFY(!o.contains(QStringLiteral("cells")));
}

// A sheet with marks read with a number typed: its own number found by what it prints, its time
// box read as ever; another number typed, its marks give its own.
void TestPaperRead::aMarkedSheetWithANumberTyped() {
    std::mt19937 rng(11);
    const sheetnumber::Number n = number(9, false, 2468);
    corpus::Sheet s;
    // A filled sheet may come without a time, so more are made until one has it. The generator
    // stays outside the loop; started afresh inside, it would give the same sheet for ever.
    do {
        s = maker->filled(rng, 200, n);
    } while (!s.seconds);
    const QImage picture = corpus::Maker::looks(s.page, corpus::Look::Scan, rng);
    const paper::DigitReader digits;
    const paper::SheetReader reader(digits);
    const paper::Reading own = reader.read(picture, n);
    QVERIFY2(own.sheet, qPrintable(own.error));
    QCOMPARE(own.sheet->number, n);
    checkCells(*own.sheet, s);
    if (QTest::currentTestFailed()) return;
    // Compared with a reading without a number, not with the time written, so that only a
    // difference made by the typed number fails here.
    QCOMPARE(own.sheet->seconds, reader.read(picture).sheet->seconds);
    // The same unit with another seed: the marks must win over the number typed, without an error.
    const paper::Reading other = reader.read(picture, number(9, false, 1357));
    QVERIFY2(other.sheet, qPrintable(other.error));
    QCOMPARE(other.sheet->number, n);
}

// Supplies main with the application object that drawing text needs. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(TestPaperRead)
#include "tst_paperread.moc"
