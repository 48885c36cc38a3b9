// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <QtTest>

#include "paper/digitreader.h"
#include "paper/drawncell.h"
#include "paper/sheetreader.h"

Q_DECLARE_METATYPE(drawncell::Style)

// The confidence above which a sheet's marking trusts a reading: bench_digits sets it.
constexpr double kSure = 0.99;

namespace {
// Two squares of a row of the grid at 8 px to the mm, as the straightened page holds them, a
// number written in each; `crossing` 1: the left one's last digit runs over the line between
// them, -1: the right one's first digit does, `across` of that digit's width beyond the line.
struct TwoSquares {
    static constexpr int square = 99, margin = 10, inset = 5, beyond = 14;
    cv::Mat page;
    cv::Rect inside(int which) const {
        return {margin + which * square + inset, margin + inset, square - 2 * inset,
                square - 2 * inset};
    }
    cv::Rect cut(int which) const {
        const cv::Rect r = inside(which);
        return {r.x - beyond, r.y - beyond, r.width + 2 * beyond, r.height + 2 * beyond};
    }
};

TwoSquares twoSquares(const QString& left, const QString& right, int crossing, double across,
                      int face) {
    TwoSquares t;
    constexpr int s = TwoSquares::square, m = TwoSquares::margin;
    QImage img(2 * s + 2 * m, s + 2 * m, QImage::Format_Grayscale8);
    img.fill(QColor(236, 236, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawncell::faces();
    QFont font(QStringLiteral("DkgHandwriting"));
    font.setBold(face % 2 == 1);
    font.setItalic(face >= 2);
    font.setPixelSize(50);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double line = m + s;  // the line between the two squares
    for (int which = 0; which < 2; ++which) {
        const QString& text = which == 0 ? left : right;
        const QRectF bounds = fm.tightBoundingRect(text);
        QPointF origin(m + which * s + s / 2.0 - bounds.center().x(),
                       m + s / 2.0 - bounds.center().y());
        if (crossing == 1 && which == 0) {
            const QRectF last = fm.tightBoundingRect(text.right(1));
            origin.setX(line + across * last.width() - last.right() -
                        fm.horizontalAdvance(text.chopped(1)));
        } else if (crossing == -1 && which == 1) {
            const QRectF first = fm.tightBoundingRect(text.left(1));
            origin.setX(line - across * first.width() - first.left());
        }
        p.setPen(QColor(60, 60, 60));
        p.drawText(origin, text);
    }
    p.setPen(QPen(QColor(30, 30, 30), 2));
    for (int i = 0; i <= 2; ++i) p.drawLine(QPointF(m + i * s, 0), QPointF(m + i * s, s + 2 * m));
    for (int i = 0; i <= 1; ++i)
        p.drawLine(QPointF(0, m + i * s), QPointF(2 * s + 2 * m, m + i * s));
    p.end();
    t.page = cv::Mat(img.height(), img.width(), CV_8UC1);
    for (int y = 0; y < img.height(); ++y)
        std::copy_n(img.constScanLine(y), img.width(), t.page.ptr<uchar>(y));
    cv::GaussianBlur(t.page, t.page, cv::Size(0, 0), 0.6);
    return t;
}
}  // namespace

class TestDigitReader : public QObject {
    Q_OBJECT
    paper::DigitReader reader;

private slots:
    void initTestCase() {
        QVERIFY(reader.ready());
        QVERIFY2(drawncell::faces() == 4, "fonts-dkg-handwriting (tools/setup --test)");
    }

    void reads_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<drawncell::Style>("style");
        drawncell::Style plain;
        auto with = [&](auto change) {
            drawncell::Style s = plain;
            change(s);
            return s;
        };
        QTest::newRow("empty") << QString() << plain;
        QTest::newRow("empty, a stray dot") << QString() << with([](auto& s) { s.dot = true; });
        QTest::newRow("empty, the cell's edge")
            << QString() << with([](auto& s) { s.border = true; });
        for (const char* n : {"0", "1", "4", "7", "9", "12", "18", "45", "81", "99", "100", "365"})
            QTest::newRow(n) << QString::fromLatin1(n) << plain;
        QTest::newRow("36, the cell's edge")
            << QStringLiteral("36") << with([](auto& s) { s.border = true; });
        QTest::newRow("27, a stray dot")
            << QStringLiteral("27") << with([](auto& s) { s.dot = true; });
        QTest::newRow("56, faint pencil")
            << QStringLiteral("56") << with([](auto& s) { s.lead = 150; });
        QTest::newRow("8, small and low") << QStringLiteral("8") << with([](auto& s) {
            s.height = 0.4;
            s.dy = 0.15;
        });
        QTest::newRow("63, slanted, blurred, noisy") << QStringLiteral("63") << with([](auto& s) {
            s.slant = -0.25;
            s.blur = 1.3;
            s.noise = 10;
        });
        QTest::newRow("13, slanted, touching")
            << QStringLiteral("13") << with([](auto& s) { s.slant = 0.3; });
        QTest::newRow("83, slanted back")
            << QStringLiteral("83") << with([](auto& s) { s.slant = -0.15; });
        QTest::newRow("5 crossed out, then 6")
            << QStringLiteral("6") << with([](auto& s) { s.crossed = QStringLiteral("5"); });
        QTest::newRow("14 crossed out, then 15")
            << QStringLiteral("15") << with([](auto& s) { s.crossed = QStringLiteral("14"); });
    }

    // In every face of the held-out family: a cell misread is never read surely, one without a
    // correction is not misread at all, and the wrong
    // answers children write next to the right one (off by one, off by ten, swapped) are never
    // surely there.
    void reads() {
        QFETCH(QString, written);
        QFETCH(drawncell::Style, style);
        for (int face = 0; face < 4; ++face) {
            style.face = face;
            const paper::CellRead r =
                reader.read(drawncell::draw(written, style, unsigned(face + 1)));
            const QString where = QStringLiteral("face %1: read \"%2\" at %3")
                                      .arg(face)
                                      .arg(r.digits)
                                      .arg(r.confidence);
            if (written.isEmpty()) {
                QVERIFY2(r.empty && r.positions.empty(), qPrintable(where));
                QVERIFY2(r.probabilityOf(QStringLiteral("0")) == 0, qPrintable(where));
                continue;
            }
            QVERIFY2(!r.empty, qPrintable(where));
            if (r.digits != written) {
                QVERIFY2(r.confidence < kSure, qPrintable(where));
            }
            // Without a correction in the cell, every face of the table is read as written.
            if (style.crossed.isEmpty()) QVERIFY2(r.digits == written, qPrintable(where));
            QCOMPARE(r.probabilityOf(QString()), 0.0);
            const int v = written.toInt();
            QString swapped = written;
            std::reverse(swapped.begin(), swapped.end());
            for (const QString& other :
                 {QString::number(v + 1), QString::number(std::max(0, v - 1)),
                  QString::number(v + 10), swapped}) {
                if (other != written)
                    QVERIFY2(r.probabilityOf(other) < kSure, qPrintable(where + " for " + other));
            }
        }
    }

    // Two digits run together are one mark: however the network takes it, the cell is never
    // marked right for its second digit alone (the answer a child's off-by-ten misses).
    void touchingDigitsAreNotOneDigit() {
        for (double spacing : {-0.04, -0.08, -0.12, -0.2})
            for (const char* n : {"19", "17", "14", "11", "12", "13"}) {
                for (int face = 0; face < 4; ++face) {
                    drawncell::Style s;
                    s.face = face;
                    s.spacing = spacing;
                    const QString written = QString::fromLatin1(n);
                    const paper::CellRead r = reader.read(drawncell::draw(written, s, 7));
                    const QString where = QStringLiteral("%1 in face %2, spacing %3: read \"%4\"")
                                              .arg(written)
                                              .arg(face)
                                              .arg(spacing)
                                              .arg(r.digits);
                    QVERIFY2(paper::markOf(r, written.right(1)) != paper::Mark::Right,
                             qPrintable(where));
                }
            }
    }

    // A wrong answer both readers read alike is marked wrong, whatever its length, so that
    // fewer cells wait for the teacher; but a reading that is the answer with a digit left out
    // is what a digit lost before either reader saw it (taken for the cell's edge) leaves, and
    // a right answer must never be marked wrong for it. Nor is ink against the cell's line: in
    // an empty cell that is a neighbour's last digit written wholly over the line, which both
    // readers read alike and surely.
    void wrongWhenBothReadersAgree_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("againstLine");
        QTest::addColumn<bool>("wrong");
        const auto row = [](const char* name, const char* written, const char* answer,
                            bool againstLine, bool wrong) {
            QTest::newRow(name) << QString::fromLatin1(written) << QString::fromLatin1(answer)
                                << againstLine << wrong;
        };
        row("off by one", "17", "18", false, true);
        row("off by ten, longer", "16", "6", false, true);
        row("off by one, shorter", "9", "10", false, true);
        row("swapped", "61", "16", false, true);
        row("the 1 of 18 lost", "8", "18", false, false);
        row("the 1 of 91 lost", "9", "91", false, false);
        row("a neighbour's 4 against the left line", "4", "188", true, false);
        row("a neighbour's 5 against the left line", "5", "384", true, false);
    }
    void wrongWhenBothReadersAgree() {
        QFETCH(QString, written);
        QFETCH(QString, answer);
        QFETCH(bool, againstLine);
        QFETCH(bool, wrong);
        for (int face = 0; face < 4; ++face) {
            drawncell::Style s;
            s.face = face;
            if (againstLine) {
                s.crossing = -1;  // the lines drawn, the digit's left end on the left one
                s.across = 0;
            }
            const paper::CellRead r = reader.read(drawncell::draw(written, s, 5));
            const paper::Mark mark = paper::markOf(r, answer);
            const QString where = QStringLiteral("face %1: read \"%2\" (%3), whole \"%4\" (%5): %6")
                                      .arg(face)
                                      .arg(r.digits)
                                      .arg(r.confidence)
                                      .arg(r.wholeRead)
                                      .arg(r.wholeConfidence)
                                      .arg(QString::fromLatin1(paper::markName(mark)));
            QVERIFY2(mark == (wrong ? paper::Mark::Wrong : paper::Mark::Unsure), qPrintable(where));
        }
    }

    // A number run across the cell's line: the digit beyond it is not lost to a reading of
    // fewer digits (an "18" marked right for 8, a "128" for 12); at most the cell is unsure.
    void digitAcrossTheLine_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<int>("crossing");
        QTest::addColumn<QString>("fewer");
        QTest::newRow("18, its 1 across the left line") << QStringLiteral("18") << -1 << "8";
        QTest::newRow("128, its 8 across the right line") << QStringLiteral("128") << 1 << "12";
        QTest::newRow("45, its 5 across the right line") << QStringLiteral("45") << 1 << "4";
    }
    void digitAcrossTheLine() {
        QFETCH(QString, written);
        QFETCH(int, crossing);
        QFETCH(QString, fewer);
        for (double across : {0.3, 0.5, 0.7})
            for (int face = 0; face < 4; ++face) {
                drawncell::Style s;
                s.face = face;
                s.crossing = crossing;
                s.across = across;
                const paper::CellRead r = reader.read(drawncell::draw(written, s, 3));
                const QString where = QStringLiteral("face %1, %2 beyond the line: read \"%3\"")
                                          .arg(face)
                                          .arg(across)
                                          .arg(r.digits);
                QVERIFY2(paper::markOf(r, fewer) != paper::Mark::Right, qPrintable(where));
                const paper::Mark asWritten = paper::markOf(r, written);
                QVERIFY2(asWritten == paper::Mark::Right || asWritten == paper::Mark::Unsure,
                         qPrintable(where));
            }
    }

    // Writing that runs over the line between two squares: the square it came from stays unsure
    // (its digit over there may be lost to it), while the other square, whose own number is
    // whole, is read without the neighbour's ink and marked.
    void writingOverTheSharedLine_data() {
        QTest::addColumn<int>("crossing");
        QTest::addColumn<double>("across");
        for (double across : {0.1, 0.15})
            QTest::addRow("the left square's 5, %.2f over", across) << 1 << across;
        for (double across : {0.3, 0.5}) {
            QTest::addRow("the left square's 5, %.2f over", across) << 1 << across;
            QTest::addRow("the right square's 1, %.2f over", across) << -1 << across;
        }
    }
    void writingOverTheSharedLine() {
        QFETCH(int, crossing);
        QFETCH(double, across);
        const QString left = QStringLiteral("25");
        const QString right = crossing == 1 ? QStringLiteral("36") : QStringLiteral("18");
        for (int face = 0; face < 4; ++face) {
            const TwoSquares t = twoSquares(left, right, crossing, across, face);
            const paper::CellRead l =
                paper::readGridCell(reader, t.page, t.cut(0), t.inside(0), {}, t.inside(1));
            const paper::CellRead r =
                paper::readGridCell(reader, t.page, t.cut(1), t.inside(1), t.inside(0), {});
            const QString where = QStringLiteral("face %1: left read \"%2\", right \"%3\"")
                                      .arg(face)
                                      .arg(l.digits, r.digits);
            // The square the digit crossed from is never right for what stays inside it.
            const paper::CellRead& from = crossing == 1 ? l : r;
            const QString rest = crossing == 1 ? QStringLiteral("2") : QStringLiteral("8");
            QVERIFY2(paper::markOf(from, rest) != paper::Mark::Right, qPrintable(where));
            const paper::Mark whole = paper::markOf(from, crossing == 1 ? left : right);
            QVERIFY2(whole == paper::Mark::Right || whole == paper::Mark::Unsure,
                     qPrintable(where));
            // The other square's own number is read, the neighbour's ink left out.
            const paper::CellRead& other = crossing == 1 ? r : l;
            const QString own = crossing == 1 ? right : left;
            if (crossing == 1 && across <= 0.15) {
                QVERIFY2(!other.inkAtSide, qPrintable(where));
                QVERIFY2(paper::markOf(other, own) == paper::Mark::Right, qPrintable(where));
            }
            QVERIFY2(paper::markOf(other, own) != paper::Mark::Wrong, qPrintable(where));
        }
    }

    // What a caller may hand over by mistake gives no reading, never a sure one.
    void oddInput() {
        const auto r1 = reader.read(cv::Mat());
        QVERIFY(r1.empty && r1.confidence == 0);
        const auto r2 = reader.read(cv::Mat(3, 200, CV_8UC1, cv::Scalar(255)));
        QVERIFY(r2.confidence == 0);
        const auto r3 = reader.read(cv::Mat(80, 100, CV_8UC1, cv::Scalar(20)));  // all dark
        QVERIFY(r3.confidence < 0.9 || r3.empty);
        cv::Mat colour;
        cv::cvtColor(drawncell::draw(QStringLiteral("42"), {}), colour, cv::COLOR_GRAY2BGR);
        QCOMPARE(reader.read(colour).digits, QStringLiteral("42"));
    }
};

QTEST_MAIN(TestDigitReader)
#include "tst_digitreader.moc"
