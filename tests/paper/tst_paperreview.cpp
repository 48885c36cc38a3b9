// SPDX-License-Identifier: GPL-3.0-or-later
#include "corpus.h"
#include "recordwindows/cameracapture.h"
#include "recordwindows/paperreview.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/spacedlabel.h"
#include "recordwindows/wiring.h"
#include "scan/wire.h"
#include "sheets/numberedset.h"
#include "shell/fonts.h"
#include "storage/sqlitestore.h"
#include "support/fits.h"
#include "support/keptprogram.h"
#include "support/program.h"
#include "support/scanners.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <random>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <signal.h>

namespace {
using paper::Mark;

Mark afterClick(Mark m) {
    return m == Mark::Right ? Mark::Wrong : m == Mark::Wrong ? Mark::Empty : Mark::Right;
}

void clickCell(PaperSheetView* view, int cell) {
    QTest::mouseClick(view, Qt::LeftButton, {}, view->placeOf(cell).center().toPoint());
}

// With HYAKUMASU_SHOTS set to a folder, the window is saved there to look at.
void keepShot(QWidget* w, const char* name) {
    const QString folder = qEnvironmentVariable("HYAKUMASU_SHOTS");
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    if (!folder.isEmpty())
        w->grab().save(folder + QStringLiteral("/x%1-").arg(scale) + QLatin1String(name));
}

// The label's lines, as wide as it is shown, break only at its spaces: every word whole.
bool wholeWords(const QLabel* label) {
    const auto* spaced = dynamic_cast<const SpacedLabel*>(label);
    if (!spaced) return false;
    const QRegularExpression gaps(QStringLiteral("\\s+"));
    QStringList shown;
    const int width = label->contentsRect().width() - 2 * label->margin();
    for (const QString& line : spaced->lines(width)) shown << line.split(gaps, Qt::SkipEmptyParts);
    return shown == label->text().split(gaps, Qt::SkipEmptyParts);
}

// Clicks the cell until it shows the mark; false when it never does.
bool markAs(PaperSheetView* view, int cell, Mark m) {
    for (int i = 0; i < 4 && view->cells()[std::size_t(cell)].mark != m; ++i) clickCell(view, cell);
    return view->cells()[std::size_t(cell)].mark == m;
}

// A camera's frame of the picture, as many cameras send it (blue, green, red, a spare byte).
QVideoFrame videoFrameOf(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(rgb.size(), QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), 4 * rgb.width(),
                    frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0));
    frame.unmap();
    return frame;
}

// The ink in the name box shown, from 0 (white) to 1.
double inkOf(const QLabel* box) {
    const QImage image = box->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += 1 - image.pixelColor(x, y).valueF();
    return ink / std::max(1, image.width() * image.height());
}
}  // namespace

class TestPaperReview : public QObject {
    Q_OBJECT
private slots:
    void opensWithinItsScreen();
    void aStackIsCheckedAndKeptSheetBySheet();
    void theRecordsWindowKeepsAConfirmedSheetWithItsWrongProblems();
    void sheetsTakenByTheCameraComeAsPages();
    void theNameWrittenOnASheetIsShownBesideTheChildChosen();
    void aSheetWithoutMarksIsReadWithItsTypedNumber();
    void aScannedOrTakenPageWithoutMarksIsReadWithItsNumber_data();
    void aScannedOrTakenPageWithoutMarksIsReadWithItsNumber();
    void aScannerFeedsTheReaderAndSaysItsFaults_data();
    void aScannerFeedsTheReaderAndSaysItsFaults();
    void theScannerIsChosenWhenThereAreSeveral_data();
    void theScannerIsChosenWhenThereAreSeveral();
    void quittingMidScanEndsTheProgramAndTheScan_data();
    void quittingMidScanEndsTheProgramAndTheScan();

private:
    TestScanners scanners_;
};

// On a screen smaller than the window would like (the test's 800 × 600, a school laptop's
// 1366 × 768), it opens no taller than the screen, so its buttons at the bottom can be reached.
void TestPaperReview::opensWithinItsScreen() {
    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}}, 1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY2(w.height() <= w.screen()->availableGeometry().height(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(w.height())
                            .arg(w.screen()->availableGeometry().height())));
    QVERIFY(w.geometry().bottom() <= w.screen()->availableGeometry().bottom());
}

// Two sheets and a page with none: the first sheet shown with its cells, unsure ones first;
// kept only with every cell decided and a time, as a run of the child chosen whose wrong
// problems are the cells marked wrong or empty; then the next sheet, the bad page said.
void TestPaperReview::aStackIsCheckedAndKeptSheetBySheet() {
    fonts::installSubstitutes();
    corpus::Maker maker;
    QTemporaryDir dir;
    const sheetnumber::Number first{6, false, 2024}, second{18, true, 77};
    const QString a = dir.filePath(QStringLiteral("a.png")),
                  b = dir.filePath(QStringLiteral("b.jpg"));
    const QString blank = dir.filePath(QStringLiteral("blank.png"));
    QVERIFY(maker.printed(first, 150).save(a));
    QVERIFY(maker.printed(second, 150).save(b));
    QImage white(600, 800, QImage::Format_Grayscale8);
    white.fill(255);
    QVERIFY(white.save(blank));

    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}, {2, QStringLiteral("いとう"), 3}}, 2);
    w.show();
    QCOMPARE(w.childBox->currentText(), QStringLiteral("いとう"));
    QVERIFY(!w.keepButton->isEnabled());
    QSignalSpy kept(&w, &PaperReviewWindow::confirmed);
    w.read({a, blank, b});
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->cells().empty(), 20000);
    QVERIFY(w.keepButton->isEnabled());
    QVERIFY(w.status->text().contains(sheetnumber::encode(first)));
    QCOMPARE(w.view->cells().size(), paper::answerCells(first).size());
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));

    PaperSheetView* view = w.view;
    const Mark before = view->cells()[0].mark;
    clickCell(view, 0);
    QCOMPARE(view->cells()[0].mark, afterClick(before));
    QCOMPARE(view->chosen(), 0);
    // Unsure cells are visited first, each group in the sheet's order.
    const std::vector<int> order = view->visitOrder();
    QCOMPARE(order.size(), view->cells().size());
    bool pastUnsure = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool unsure = view->cells()[std::size_t(order[i])].mark == Mark::Unsure;
        QVERIFY(!(unsure && pastUnsure));
        pastUnsure = pastUnsure || !unsure;
        if (i > 0 && (view->cells()[std::size_t(order[i - 1])].mark == Mark::Unsure) == unsure)
            QVERIFY(order[i - 1] < order[i]);
    }
    if (!order.empty() && view->cells()[std::size_t(order.front())].mark == Mark::Unsure) {
        QVERIFY(w.keep().contains(QStringLiteral("わからない")));
        QCOMPARE(kept.count(), 0);
    }

    QVERIFY(markAs(view, 0, Mark::Wrong));
    QVERIFY(markAs(view, 1, Mark::Empty));
    for (int i = 2; i < int(view->cells().size()); ++i) QVERIFY(markAs(view, i, Mark::Right));
    w.minutes->setValue(0);
    w.seconds->setValue(0);
    QVERIFY(w.keep().contains(QStringLiteral("じかん")));
    w.minutes->setValue(1);
    w.seconds->setValue(35);
    w.childBox->setCurrentIndex(0);
    const std::vector<paper::MarkedCell> cells = view->cells();
    QVERIFY(w.keep().isEmpty());
    QCOMPARE(kept.count(), 1);
    const auto run = kept.takeFirst().at(0).value<PaperReviewWindow::Confirmed>();
    QCOMPARE(run.child, qint64(1));
    QCOMPARE(run.number, first);
    QCOMPARE(run.seconds, 95);
    Module1 m;
    sheetnumber::makeset(first, m);
    const std::vector<records::Fact> wrong{records::factAt(m, 6, cells[0].cell.problem),
                                           records::factAt(m, 6, cells[1].cell.problem)};
    QVERIFY(run.wrong == wrong);

    // The next sheet comes, and the page without one is said.
    QTRY_VERIFY_WITH_TIMEOUT(w.status->text().contains(sheetnumber::encode(second)), 20000);
    QCOMPARE(view->cells().size(), paper::answerCells(second).size());
    QTRY_VERIFY_WITH_TIMEOUT(w.status->text().contains(QStringLiteral("みつかりません")), 20000);
    QVERIFY(w.status->text().contains(QStringLiteral("blank.png")));
    QTest::keyClick(&w, Qt::Key_PageDown);
    QVERIFY(view->cells().empty());
    QVERIFY(!w.keepButton->isEnabled());
    QVERIFY(!w.keep().isEmpty());
    QCOMPARE(kept.count(), 0);
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
}

// From the paper dialog of "きろく" to the review window, and a sheet confirmed there to a
// paper run in the family's file, its wrong problems with it.
void TestPaperReview::theRecordsWindowKeepsAConfirmedSheetWithItsWrongProblems() {
    KeptProgram program;
    auto& wiring = program.wiring;
    records::RecordsWindow w(wiring.keeper, records::guestId);
    w.show();
    QVERIFY(QTest::qWaitFor([&w] { return !w.busy(); }, 10000));

    QTimer::singleShot(0, [] {
        auto* read =
            QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("readPaper"));
        if (read) read->click();
    });
    w.paperClick();
    PaperReviewWindow* review = nullptr;
    QTRY_VERIFY((review = w.findChild<PaperReviewWindow*>()) != nullptr);
    QCOMPARE(review->childBox->currentData().toLongLong(), records::guestId);

    corpus::Maker maker;
    const sheetnumber::Number n{12, false, 99};
    const QString file = program.dir.filePath(QStringLiteral("sheet.png"));
    QVERIFY(maker.printed(n, 150).save(file));
    review->read({file});
    QTRY_VERIFY_WITH_TIMEOUT(!review->view->cells().empty(), 20000);
    for (int i = 0; i < int(review->view->cells().size()); ++i)
        QVERIFY(markAs(review->view, i, i == 4 ? Mark::Wrong : Mark::Right));
    review->minutes->setValue(2);
    const int problem = review->view->cells()[4].cell.problem;
    QVERIFY(review->keep().isEmpty());
    QVERIFY(QTest::qWaitFor([&w] { return !w.busy(); }, 10000));
    wiring.keeper.flush();

    const QList<records::Run> runs = program.stored();
    QCOMPARE(runs.size(), 1);
    const records::Run& r = runs[0];
    QCOMPARE(r.source, records::Source::Paper);
    QCOMPARE(r.sheetNo, sheetnumber::encode(n));
    QCOMPARE(r.seconds, 120);
    QCOMPARE(r.wrongCount, 1);
    Module1 m;
    sheetnumber::makeset(n, m);
    QVERIFY(r.wrong == std::vector<records::Fact>{records::factAt(m, 12, problem)});
}

// "カメラで よむ" opens the camera's window, one at a time; each sheet it takes, laid one after
// another under it, comes into the review as a page of its own.
void TestPaperReview::sheetsTakenByTheCameraComeAsPages() {
    fonts::installSubstitutes();
    corpus::Maker maker;
    std::mt19937 rng(28);
    const sheetnumber::Number first{6, false, 2024}, second{18, true, 77};
    const auto photo = [&](const sheetnumber::Number& n) {
        QImage frame(1920, 1080, QImage::Format_RGB32);
        frame.fill(QColor(95, 90, 85));
        const QImage sheet =
            corpus::Maker::looks(maker.filled(rng, 170, n).page, corpus::Look::Photo, rng)
                .scaledToHeight(1080, Qt::SmoothTransformation);
        QPainter(&frame).drawImage((1920 - sheet.width()) / 2, 0, sheet);
        return videoFrameOf(frame);
    };
    QImage empty(1920, 1080, QImage::Format_RGB32);
    empty.fill(QColor(95, 90, 85));
    const QVideoFrame a = photo(first), b = photo(second), desk = videoFrameOf(empty);

    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}}, 1);
    w.show();
    w.cameraButton->click();
    auto* camera = w.findChild<CameraCapture*>(QStringLiteral("CameraCapture"));
    QVERIFY(camera);
    QVERIFY(camera->isVisible());
    QCOMPARE(camera->windowTitle(), w.cameraButton->text());
    w.cameraButton->click();
    QCOMPARE(w.findChildren<CameraCapture*>().size(), 1);

    qint64 ms = 0;
    const auto lay = [&](const QVideoFrame& frame, int frames) {
        for (int i = 0; i < frames; ++i, ms += 100) {
            camera->see(frame, ms);
            if (!camera->settle(10000)) return false;
        }
        return true;
    };
    QVERIFY(lay(a, 10) && lay(desk, 4) && lay(b, 10));
    QCOMPARE(camera->takenCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(w.status->text().contains(sheetnumber::encode(first)), 20000);
    QVERIFY(w.status->text().contains(QStringLiteral("カメラ の 1 ページめ")));
    QCOMPARE(w.view->cells().size(), paper::answerCells(first).size());
    w.nextSheet();
    QTRY_VERIFY_WITH_TIMEOUT(w.status->text().contains(sheetnumber::encode(second)), 20000);
    QVERIFY(w.status->text().contains(QStringLiteral("カメラ の 2 ページめ")));
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
    if (const QString shots = qEnvironmentVariable("SHOTS"); !shots.isEmpty()) {
        w.grab().save(QDir(shots).filePath(
            QStringLiteral("review-camera-%1.png").arg(qApp->devicePixelRatio())));
        camera->grab().save(QDir(shots).filePath(
            QStringLiteral("camera-over-review-%1.png").arg(qApp->devicePixelRatio())));
    }
    camera->close();
    QTRY_VERIFY(w.findChildren<CameraCapture*>().isEmpty());
}

// The sheet's name box, cut from the page straightened, stands beside the child chosen: with
// the name as written on it; none for a page where no sheet with its marks is found. The
// child chosen stays the teacher's choice.
void TestPaperReview::theNameWrittenOnASheetIsShownBesideTheChildChosen() {
    fonts::installSubstitutes();
    corpus::Maker maker;
    QTemporaryDir dir;
    constexpr double dpi = 150;
    const sheetnumber::Number n{6, false, 2024};
    QImage named = maker.printed(n, dpi);
    {
        // A name in thick strokes, where the box is on the printed page (4.2 mm in).
        QPainter p(&named);
        const double perTwip = dpi / 1440, margin = 4.2 / 25.4 * dpi;
        const QRectF box = paper::namePlace();
        p.setPen(QPen(Qt::black, 6));
        const QPointF at(margin + (box.left() + 900) * perTwip,
                         margin + (box.center().y()) * perTwip);
        for (int i = 0; i < 4; ++i)
            p.drawLine(at + QPointF(i * 45, -20), at + QPointF(i * 45 + 25, 20));
    }
    QImage white(600, 800, QImage::Format_Grayscale8);
    white.fill(255);
    const QString withName = dir.filePath(QStringLiteral("named.png")),
                  without = dir.filePath(QStringLiteral("plain.png")),
                  blank = dir.filePath(QStringLiteral("blank.png"));
    QVERIFY(named.save(withName));
    QVERIFY(maker.printed(n, dpi).save(without));
    QVERIFY(white.save(blank));

    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}, {2, QStringLiteral("いとう"), 3}}, 2);
    w.show();
    QVERIFY(!w.nameBox->isVisible());
    w.read({blank, withName, without});
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->cells().empty(), 20000);
    QVERIFY(w.nameBox->isVisible());
    QVERIFY(!w.nameBox->pixmap().isNull());
    // Beside the child chooser, as wide as the box is on paper for its height.
    QCOMPARE(w.nameBox->parentWidget(), w.childBox->parentWidget());
    QVERIFY(std::abs(w.nameBox->geometry().center().y() - w.childBox->geometry().center().y()) <
            w.childBox->height());
    const QRectF box = paper::namePlace();
    QVERIFY(std::abs(double(w.nameBox->pixmap().width()) / w.nameBox->pixmap().height() -
                     box.width() / box.height()) < 0.1);
    QCOMPARE(w.childBox->currentText(), QStringLiteral("いとう"));
    const double writtenInk = inkOf(w.nameBox);
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
    if (const QString shots = qEnvironmentVariable("SHOTS"); !shots.isEmpty())
        w.grab().save(QDir(shots).filePath(
            QStringLiteral("review-namebox-%1.png").arg(qApp->devicePixelRatio())));
    w.nextSheet();
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->cells().empty(), 20000);
    QVERIFY(w.nameBox->isVisible());
    QVERIFY2(writtenInk > inkOf(w.nameBox) + 0.01,
             qPrintable(QStringLiteral("%1 %2").arg(writtenInk).arg(inkOf(w.nameBox))));
    QCOMPARE(w.childBox->currentText(), QStringLiteral("いとう"));
    w.nextSheet();
    QVERIFY(w.view->cells().empty());
    QVERIFY(!w.nameBox->isVisible());
    QVERIFY(w.status->text().contains(QStringLiteral("blank.png")));
}

// A page without marks asks for its number: a mistyped one is refused in words, one of the
// other kind of sheet says so, and with its own the sheet is read and shown like any other.
void TestPaperReview::aSheetWithoutMarksIsReadWithItsTypedNumber() {
    fonts::installSubstitutes();
    corpus::Maker maker;
    QTemporaryDir dir;
    const sheetnumber::Number n{3, false, 555};
    const QString file = dir.filePath(QStringLiteral("old.png"));
    QVERIFY(maker.printed(n, 150, /*marks=*/false).save(file));

    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}}, 1);
    w.show();
    QVERIFY(w.numberRow->isHidden());
    w.read({file});
    QTRY_VERIFY_WITH_TIMEOUT(w.numberRow->isVisible(), 20000);
    QVERIFY(w.numberPage->text().contains(QStringLiteral("old.png")));
    QVERIFY(w.status->text().contains(QStringLiteral("みつかりません")));
    QVERIFY(w.view->cells().empty());
    // As wide as a screen of 800, and of a school laptop: the prompt breaks only at its spaces.
    for (const int width : {800, 1366}) {
        w.resize(width, w.height());
        w.layout()->activate();
        QVERIFY2(wholeWords(w.numberPage), qPrintable(w.numberPage->text()));
        QVERIFY2(wholeWords(w.status), qPrintable(w.status->text()));
        keepShot(&w, qPrintable(QStringLiteral("paper-review-number-%1.png").arg(width)));
    }
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));

    QString mistyped = sheetnumber::encode(n);
    mistyped[5] = mistyped[5] == u'Z' ? u'Y' : u'Z';
    w.numberField->setText(mistyped);
    QTest::mouseClick(w.numberButton, Qt::LeftButton);
    QVERIFY(w.numberPage->text().contains(QStringLiteral("ちがいます")));
    QVERIFY2(wholeWords(w.numberPage), qPrintable(w.numberPage->text()));
    QVERIFY(w.numberButton->isEnabled());  // nothing was read

    w.numberField->setText(sheetnumber::encode({19, true, 555}));
    QTest::keyClick(w.numberField, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(w.numberPage->text().contains(QStringLiteral("けいさん百もん")),
                             20000);
    QVERIFY(w.view->cells().empty());
    QVERIFY(w.numberRow->isVisible());

    w.numberField->setText(sheetnumber::printed(n));
    QTest::mouseClick(w.numberButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->cells().empty(), 20000);
    QCOMPARE(w.view->cells().size(), paper::answerCells(n).size());
    QVERIFY(w.numberRow->isHidden());
    keepShot(&w, "paper-review-old-read.png");
    QVERIFY(w.status->text().contains(sheetnumber::encode(n)));
    QVERIFY(!w.status->text().contains(QStringLiteral("みつかりません")));
    QVERIFY(w.keepButton->isEnabled());
}

void TestPaperReview::aScannedOrTakenPageWithoutMarksIsReadWithItsNumber_data() {
    QTest::addColumn<bool>("camera");   // else scanned
    QTest::addColumn<bool>("crowded");  // a blank page before it holds all there is room for
    QTest::newRow("scanned") << false << false;
    QTest::newRow("taken by the camera") << true << false;
    QTest::newRow("scanned after a blank page, no room") << false << true;
}

// Such a page is no file to open again: its picture is kept for its number while there is
// room, and read again from it off the window's thread.
void TestPaperReview::aScannedOrTakenPageWithoutMarksIsReadWithItsNumber() {
    QFETCH(bool, camera);
    QFETCH(bool, crowded);
    fonts::installSubstitutes();
    corpus::Maker maker;
    QTemporaryDir dir;
    const sheetnumber::Number n{3, false, 555};
    const QImage old =
        maker.printed(n, 150, /*marks=*/false).convertToFormat(QImage::Format_Grayscale8);
    QImage blank(old.size(), QImage::Format_Grayscale8);
    blank.fill(255);
    const auto pixels = [](const QImage& grey) {
        QByteArray out;
        for (int y = 0; y < grey.height(); ++y)
            out.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
        return out;
    };
    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}}, 1);
    if (crowded) w.keptPictureBytes = old.sizeInBytes();
    w.show();
    const int at = crowded ? 2 : 1;
    const QString name = camera ? QStringLiteral("カメラ の 1 ページめ")
                                : QStringLiteral("スキャナー の %1 ページめ").arg(at);
    if (camera) {
        w.readPicture(old.convertToFormat(QImage::Format_RGB32));
    } else {
        // A scanning process of the test's own, giving the pages as hyakumasu-scan does.
        QByteArray says = scan::helloMessage() + scan::dpiMessage(150);
        if (crowded) says += scan::pageMessage(1, blank.width(), blank.height(), pixels(blank));
        says += scan::pageMessage(at, old.width(), old.height(), pixels(old)) +
                scan::endMessage(scan::Fault::None);
        w.scanHelper = dir.filePath(QStringLiteral("scan"));
        QFile out(w.scanHelper + QStringLiteral(".out"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(says);
        out.close();
        QFile script(w.scanHelper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ncat \"$0.out\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        w.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.scanButton->isEnabled(), 30000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(w.status->text().contains(name), 20000);
    QVERIFY(w.numberRow->isVisible());
    QVERIFY(w.view->cells().empty());
    if (crowded) {
        // The blank page waits for its number; the sheet after it was not kept, and says so.
        QVERIFY(w.numberPage->text().contains(QStringLiteral("スキャナー の 1 ページめ")));
        const QString line = w.status->text().split(u'\n').filter(name).value(0);
        QVERIFY2(line.contains(QStringLiteral("もういちど スキャンしてください")),
                 qPrintable(w.status->text()));
        keepShot(&w, "paper-review-scanned-no-room.png");
        QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
        return;
    }
    QVERIFY(w.numberPage->text().contains(name));
    keepShot(&w, camera ? "paper-review-camera-number.png" : "paper-review-scanned-number.png");
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
    w.numberField->setText(sheetnumber::printed(n));
    QTest::mouseClick(w.numberButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->cells().empty(), 20000);
    QCOMPARE(w.view->cells().size(), paper::answerCells(n).size());
    QVERIFY(w.numberRow->isHidden());
    QVERIFY(w.status->text().contains(sheetnumber::encode(n)));
    QVERIFY(w.status->text().contains(name.left(name.indexOf(u' '))));
    QVERIFY(w.keepButton->isEnabled());
}

void TestPaperReview::aScannerFeedsTheReaderAndSaysItsFaults_data() {
    QTest::addColumn<QByteArray>("conf");  // "" for no scanner at all
    QTest::addColumn<bool>("stop");        // "やめる" pressed mid-page
    QTest::addColumn<int>("pages");        // read and found to hold no sheet
    QTest::addColumn<QString>("said");
    QTest::newRow("a feeder of ten blank pages")
        << QByteArray("test-picture \"Solid white\"\n") << false << 10
        << QStringLiteral("スキャナーから 10 まい よみました。");
    const auto status = [](const char* code) {
        return "read-status-code \"" + QByteArray(code) + "\"\n";
    };
    QTest::newRow("in use elsewhere") << status("SANE_STATUS_DEVICE_BUSY") << false << 0
                                      << QStringLiteral("ほかで つかわれています");
    QTest::newRow("feeder empty") << status("SANE_STATUS_NO_DOCS") << false << 0
                                  << QStringLiteral("スキャナーに かみが ありません");
    QTest::newRow("jammed") << status("SANE_STATUS_JAMMED") << false << 0
                            << QStringLiteral("かみが つまりました");
    // Installed without its scanning process.
    QTest::newRow("no scanning process")
        << QByteArray("-") << false << 0 << QStringLiteral("スキャンが とちゅうで とまりました");
    QTest::newRow("no scanner") << QByteArray() << false << 0
                                << QStringLiteral("スキャナーが みつかりません");
    QTest::newRow("unplugged mid-scan")
        << QByteArray("read-status-code \"SANE_STATUS_IO_ERROR\"\n") << false << 0
        << QStringLiteral("とちゅうで スキャナーと つながらなく なりました");
    QTest::newRow("stopped") << QByteArray(
                                    "read-limit true\nread-limit-size 4096\n"
                                    "read-delay true\nread-delay-duration 100000\n")
                             << true << 0 << QStringLiteral("スキャンを やめました。");
}

// Scanned pages go the files' way: each read for a sheet, a page without one said; the end or
// the fault is said in words, and nothing is kept.
void TestPaperReview::aScannerFeedsTheReaderAndSaysItsFaults() {
    QFETCH(QByteArray, conf);
    QFETCH(bool, stop);
    QFETCH(int, pages);
    QFETCH(QString, said);
    if (conf.isEmpty())
        scanners_.none();
    else
        scanners_.use(conf);
    fonts::installSubstitutes();
    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}}, 1);
    w.scanHelper = conf == "-" ? QStringLiteral("/nonexistent/hyakumasu-scan")
                               : QStringLiteral(HYAKUMASU_SCAN_HELPER);
    w.show();
    QSignalSpy kept(&w, &PaperReviewWindow::confirmed);
    QVERIFY(w.scanButton->isEnabled());
    QVERIFY(!w.stopScan->isVisible());
    w.scanButton->click();
    QVERIFY(!w.scanButton->isEnabled());
    QVERIFY(!w.filesButton->isEnabled());
    QVERIFY(w.stopScan->isVisible());
    QVERIFY(w.scanProgress->isVisible());
    if (stop) {
        QTRY_VERIFY_WITH_TIMEOUT(w.scanProgress->value() > 0, 10000);
        QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
        w.stopScan->click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(w.scanButton->isEnabled(), 30000);
    QVERIFY2(w.status->text().contains(said), qPrintable(w.status->text()));
    QVERIFY(!w.stopScan->isVisible());
    QVERIFY(w.filesButton->isEnabled());
    for (int i = 1; i <= 11; ++i)
        QCOMPARE(w.status->text().contains(QStringLiteral("スキャナー の %1 ページめ").arg(i)),
                 i <= pages);
    QVERIFY(w.view->cells().empty());
    QVERIFY(!w.keepButton->isEnabled());
    QCOMPARE(kept.count(), 0);
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
}

void TestPaperReview::theScannerIsChosenWhenThereAreSeveral_data() {
    QTest::addColumn<int>("devices");
    QTest::newRow("two") << 2;
    QTest::newRow("one, the one chosen before gone") << 1;
}

// With several scanners a chooser stands beside "スキャナーで よむ"; the one chosen scans, and is
// chosen again in the next window. With one there is nothing to choose: it scans.
void TestPaperReview::theScannerIsChosenWhenThereAreSeveral() {
    QFETCH(int, devices);
    scanners_.use("test-picture \"Solid white\"\nnumber_of_devices " + QByteArray::number(devices) +
                  "\n");
    fonts::installSubstitutes();
    QTemporaryDir dir;
    // The scanning process, its arguments noted.
    const QString helper = dir.filePath(QStringLiteral("scan"));
    {
        QFile script(helper);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" >> \"$0.args\"\nexec '" HYAKUMASU_SCAN_HELPER
                     "' \"$@\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const auto lastScan = [&helper] {
        QFile args(helper + QStringLiteral(".args"));
        return args.open(QIODevice::ReadOnly) ? args.readAll().trimmed().split('\n').last()
                                              : QByteArray();
    };
    const auto scanned = [&](PaperReviewWindow& w) {
        w.scanButton->click();
        QVERIFY(!w.scannerBox->isEnabled());
        if (w.scannerBox->isVisible()) {
            keepShot(&w, "paper-review-scanning-chosen.png");
            QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.scanButton->isEnabled(), 30000);
        QVERIFY2(w.status->text().contains(QStringLiteral("スキャナーから 1 まい")) ||
                     w.status->text().contains(QStringLiteral("スキャナーから 10 まい")),
                 qPrintable(w.status->text()));
    };
    {
        PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}}, 1);
        w.scanHelper = helper;
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(w.scannerBox->count(), devices, 10000);
        QCOMPARE(lastScan(), QByteArray("--list"));
        QCOMPARE(w.scannerBox->isVisible(), devices > 1);
        if (devices > 1) {
            // Side by side with the button, in the row's free room.
            QVERIFY(w.scannerBox->geometry().left() > w.scanButton->geometry().right());
            QVERIFY(std::abs(w.scannerBox->geometry().center().y() -
                             w.scanButton->geometry().center().y()) < 4);
            QCOMPARE(w.scannerBox->currentData().toString(), QStringLiteral("test:0"));
            QVERIFY(w.scannerBox->itemText(1).contains(QStringLiteral("test:1")));
            QVERIFY(w.scannerBox->itemText(1).contains(QStringLiteral("frontend-tester")));
            keepShot(&w, "paper-review-scanners.png");
            QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
            w.scannerBox->setFocus();
            QTest::keyClick(w.scannerBox, Qt::Key_Down);
            QCOMPARE(w.scannerBox->currentData().toString(), QStringLiteral("test:1"));
        }
        scanned(w);
        QVERIFY2(lastScan().contains("--device test:" + QByteArray::number(devices - 1)),
                 lastScan().constData());
    }
    PaperReviewWindow again({{1, QStringLiteral("あおき"), 2}}, 1);
    again.scanHelper = helper;
    again.show();
    // Pressed before the scanners are known, the scan waits for them.
    scanned(again);
    QCOMPARE(again.scannerBox->count(), devices);
    QCOMPARE(again.scannerBox->currentData().toString(),
             QStringLiteral("test:%1").arg(devices - 1));
    QVERIFY2(lastScan().contains("--device test:" + QByteArray::number(devices - 1)),
             lastScan().constData());
}

void TestPaperReview::quittingMidScanEndsTheProgramAndTheScan_data() {
    QTest::addColumn<QByteArray>("when");
    QTest::newRow("mid-page of a slow scanner") << QByteArray("slow");
    QTest::newRow("after a page was read, the feeder still going") << QByteArray("read");
}

// The program quit while the scanner works: it ends within seconds, and the scanning process
// with it. Run as a program of its own (this test's binary, see quitMidScan below).
void TestPaperReview::quittingMidScanEndsTheProgramAndTheScan() {
    QFETCH(QByteArray, when);
    scanners_.use(when == "slow" ? QByteArray("read-limit true\nread-limit-size 4096\n"
                                              "read-delay true\nread-delay-duration 100000\n")
                                 : QByteArray("test-picture \"Solid white\"\n"
                                              "read-limit true\nread-limit-size 65536\n"
                                              "read-delay true\nread-delay-duration 20000\n"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HYAKUMASU_TEST_QUIT_MID_SCAN"), QString::fromLatin1(when));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardOutput()).contains('\n'), 60000);
    const qint64 scanning = said.trimmed().toLongLong();
    QVERIFY2(scanning > 0, said.constData());
    QElapsedTimer clock;
    clock.start();
    QVERIFY(program.state() == QProcess::NotRunning || program.waitForFinished(10000));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(scanning), 0) == -1 && errno == ESRCH, 3000);
}

namespace {
// The program's end as it quits: the window scanning, then gone with the application. Says
// the scanning process's id on its output first.
int quitMidScan(int argc, char** argv, const QByteArray& when) {
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    auto w = std::make_unique<PaperReviewWindow>(
        std::vector<records::Child>{{1, QStringLiteral("あおき"), 2}}, 1);
    w->scanHelper = QStringLiteral(HYAKUMASU_SCAN_HELPER);
    w->show();
    w->scanButton->click();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const bool ready =
            when == "slow" ? w->scanProgress->value() > 0
                           : w->status->text().contains(QStringLiteral("スキャナー の 1 ページめ"));
        if (!ready) return;
        poll.stop();
        const auto pid = w->findChild<paper::ScanJob*>(QStringLiteral("scanJob"))->processId();
        std::printf("%lld\n", static_cast<long long>(pid));
        std::fflush(stdout);
        app.quit();
    });
    poll.start(20);
    const int status = app.exec();
    w.reset();
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    const QByteArray quit = qgetenv("HYAKUMASU_TEST_QUIT_MID_SCAN");
    if (!quit.isEmpty()) return quitMidScan(argc, argv, quit);
    // The scanner chosen is remembered in a folder of the test's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPaperReview test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_paperreview.moc"
