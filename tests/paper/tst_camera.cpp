// SPDX-License-Identifier: GPL-3.0-or-later
#include "corpus.h"
#include "paper/cameraframe.h"
#include "paper/sheetreader.h"
#include "paper/sheetwatch.h"
#include "recordwindows/cameracapture.h"
#include "recordwindows/faulttext.h"
#include "shell/fonts.h"
#include "support/fits.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <map>
#include <random>

namespace {
using State = paper::SheetWatch::State;

// A document camera's frame: the photo of a sheet, as tall as the frame, on the desk.
QImage frameOf(const QImage& photo, QPointF shift = {}, QSize size = QSize(1920, 1080)) {
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(QColor(95, 90, 85));
    QPainter p(&frame);
    // The width follows the photo's own proportions, so a picture that comes out 760 wide lands at
    // x = (1920 - 760) / 2 = 580 before the shift. What the shift pushes past the frame's edge is
    // cut off.
    const QImage tall = photo.scaledToHeight(size.height(), Qt::SmoothTransformation);
    p.drawImage(QPointF((size.width() - tall.width()) / 2.0, 0) + shift, tall);
    return frame;
}

// The numbers are handed to the maker when the sheets are filled, and first is compared again with
// what the reader finds in the taken picture.
struct Photos {
    sheetnumber::Number first{6, false, 2024}, second{18, true, 77};
    QImage a, b;
};

// Two sheets photographed, made once for all cases.
const Photos& photos() {
    // The pictures are made on the first call and shared from then on, so no case may change them.
    static const Photos made = [] {
        Photos p;
        corpus::Maker maker;
        // One generator with a fixed seed serves both pictures, a before b. An extra draw for the
        // first sheet would therefore change the second one too.
        std::mt19937 rng(21);
        p.a = frameOf(
            corpus::Maker::looks(maker.filled(rng, 170, p.first).page, corpus::Look::Photo, rng));
        p.b = frameOf(
            corpus::Maker::looks(maker.filled(rng, 170, p.second).page, corpus::Look::Photo, rng));
        return p;
    }();
    return made;
}

// What a frame of a script shows: a sheet, the desk alone, half a sheet, or a sheet sliding.
QImage scripted(const QString& what, int step) {
    const Photos& p = photos();
    if (what == QLatin1String("a")) return p.a;
    if (what == QLatin1String("b")) return p.b;
    // The crop is the middle 1080 columns, since (1920 - 1080) / 2 = 420, and already has the
    // frame's height, so frameOf does not resize it. Step 0 puts it back at x = 420; step 7 puts
    // it at x = 840, with its right edge just at 1920 and its last 28 rows cut off.
    if (what == QLatin1String("slide"))
        return frameOf(p.a.copy(420, 0, 1080, 1080), QPointF(60.0 * step, 4.0 * step));
    // Every other word ends up here, so a misspelt one in a script shows the bare desk and raises
    // no error.
    QImage desk(p.a.size(), QImage::Format_RGB32);
    desk.fill(QColor(95, 90, 85));
    // The upper 540 rows are drawn where they lie in the full frame, and the lower 540 stay desk.
    if (what == QLatin1String("half")) {
        QPainter painter(&desk);
        painter.drawImage(QPointF(0, 0), p.a.copy(0, 0, p.a.width(), p.a.height() / 2));
    }
    return desk;
}

// Builds a frame in the layout asked for, carrying only the picture's brightness except in the
// default case, which keeps its colours. If the frame cannot be mapped the result is an invalid
// frame, which the caller has to check for.
QVideoFrame videoFrameOf(const QImage& picture, QVideoFrameFormat::PixelFormat format) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QVideoFrame frame(QVideoFrameFormat(picture.size(), format));
    if (!frame.map(QVideoFrame::WriteOnly)) return {};
    const int w = picture.width(), h = picture.height();
    for (int y = 0; y < h; ++y) {
        const uchar* in = grey.constScanLine(y);
        // A row in the frame may be longer than the picture is wide, so each row's start is worked
        // out from bytesPerLine and the picture is not copied in one piece.
        uchar* out = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
        switch (format) {
            case QVideoFrameFormat::Format_NV12:
            case QVideoFrameFormat::Format_Y8:
                std::copy_n(in, w, out);
                break;
            case QVideoFrameFormat::Format_YUYV:
            case QVideoFrameFormat::Format_UYVY: {
                // Both formats use two bytes a pixel and differ only in which comes first. For x =
                // 3 the brightness goes to byte 6 in YUYV and to byte 7 in UYVY; the other byte
                // gets 128, the neutral colour value.
                const bool yFirst = format == QVideoFrameFormat::Format_YUYV;
                for (int x = 0; x < w; ++x) {
                    out[2 * x + (yFirst ? 0 : 1)] = in[x];
                    out[2 * x + (yFirst ? 1 : 0)] = 128;
                }
                break;
            }
            // This copies four bytes a pixel just as Format_RGB32 holds them, so a format added to
            // the test that is laid out otherwise needs a case of its own.
            default:
                std::copy_n(rgb.constScanLine(y), 4 * w, out);
                break;
        }
    }
    // NV12 keeps colour in a second plane with half as many rows, each w bytes long because the
    // two colour values alternate. Left unfilled, it would hold undefined colour.
    if (format == QVideoFrameFormat::Format_NV12)
        for (int y = 0; y < h / 2; ++y)
            std::fill_n(frame.bits(1) + qsizetype(y) * frame.bytesPerLine(1), w, uchar(128));
    // The frame is mapped for writing, and that has to end before a reader can map it.
    frame.unmap();
    return frame;
}

}  // namespace

// Qt Test runs initTestCase first and then the other slots, calling each once for every row of the
// _data slot that bears its name.
class TestCamera : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void framesAreWatchedForASheetHeldStill_data();
    void framesAreWatchedForASheetHeldStill();
    void cameraFramesAreReadInTheFormatsCamerasSend_data();
    void cameraFramesAreReadInTheFormatsCamerasSend();
    void aMachineWithoutACameraIsToldSo();
    void cameraFaultsAreToldEachInItsOwnWords_data();
    void cameraFaultsAreToldEachInItsOwnWords();
};

// The substitute fonts go in before photos() first makes the pictures. Both must show their marks,
// or the rows that expect no take could pass for the wrong reason; if this fails, none of the
// other cases is run.
void TestCamera::initTestCase() {
    fonts::installSubstitutes();
    QVERIFY(paper::findMarksIn(photos().a));
    QVERIFY(paper::findMarksIn(photos().b));
}

// A script of frames, a tenth of a second apart: "a*8" is eight frames of the first sheet
// lying still. The sheet is taken when held still long enough, once, and the next one only
// after the first has gone.
void TestCamera::framesAreWatchedForASheetHeldStill_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("takes");
    QTest::addColumn<int>("last");  // State
    // Frames start at 0 ms, so twelve span 1100 ms. The rows together place the time needed
    // between the 600 ms of "a*7", which is still Holding, and the 900 ms of "a*10", which is
    // taken.
    QTest::newRow("held still") << "a*12" << 1 << int(State::Taken);
    QTest::newRow("not long enough") << "a*7" << 0 << int(State::Holding);
    QTest::newRow("no sheet") << "desk*12" << 0 << int(State::NoSheet);
    QTest::newRow("half a sheet") << "half*12" << 0 << int(State::NoSheet);
    QTest::newRow("moving") << "slide*8" << 0 << int(State::Moving);
    QTest::newRow("slid, then still") << "slide*5 a*10" << 1 << int(State::Taken);
    QTest::newRow("a stack, one after another")
        << "a*10 desk*4 b*10 desk*4 a*10" << 3 << int(State::Taken);
    // No bare desk comes between the sheets here: the sliding alone must free the watch for the
    // second take.
    QTest::newRow("the next sheet slid over") << "a*10 slide*4 b*10" << 2 << int(State::Taken);
    // A gap of one frame must not count as the sheet having gone, whereas the four desk frames in
    // the stack above do.
    QTest::newRow("marks lost for a frame") << "a*10 desk a*10" << 1 << int(State::Taken);
}

void TestCamera::framesAreWatchedForASheetHeldStill() {
    QFETCH(QString, script);
    QFETCH(int, takes);
    QFETCH(int, last);
    paper::SheetWatch watch;
    int taken = 0;
    qint64 ms = 0;
    State state = State::NoSheet;
    // Marks are searched for once per distinct picture, and a search that found none is kept as
    // well. Sliding frames differ by step, so their key carries it, as in "slide3".
    std::map<QString, std::optional<paper::MarkQuad>> found;
    for (const QString& part : script.split(u' ')) {
        const QStringList what = part.split(u'*');
        const int n = what.size() > 1 ? what[1].toInt() : 1;
        // The step starts again at 0 with each part of the script, but ms runs on, so the watch
        // sees one unbroken stretch of time.
        for (int i = 0; i < n; ++i, ms += 100) {
            const bool still = what[0] != QLatin1String("slide");
            const QString key = what[0] + (still ? QString() : QString::number(i));
            if (!found.count(key)) found[key] = paper::findMarksIn(scripted(what[0], i));
            state = watch.see(found[key], QSizeF(1920, 1080), ms);
            // Take has to be counted frame by frame, because the rows expect the state to have
            // moved on to Taken by the end.
            if (state == State::Take) ++taken;
        }
    }
    QCOMPARE(taken, takes);
    QCOMPARE(int(state), last);
}

// The window fed the camera's frames: the sheet held still is taken once, in full, and the
// picture taken is read as the sheet it shows whatever the frame's pixel format.
void TestCamera::cameraFramesAreReadInTheFormatsCamerasSend_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("YUYV (USB cameras)") << int(QVideoFrameFormat::Format_YUYV);
    QTest::newRow("UYVY") << int(QVideoFrameFormat::Format_UYVY);
    QTest::newRow("NV12") << int(QVideoFrameFormat::Format_NV12);
    QTest::newRow("Y8") << int(QVideoFrameFormat::Format_Y8);
    QTest::newRow("BGRX") << int(QVideoFrameFormat::Format_BGRX8888);
}

void TestCamera::cameraFramesAreReadInTheFormatsCamerasSend() {
    QFETCH(int, format);
    const QVideoFrame frame = videoFrameOf(photos().a, QVideoFrameFormat::PixelFormat(format));
    QVERIFY(frame.isValid());
    CameraCapture w;
    w.show();
    QSignalSpy taken(&w, &CameraCapture::taken);
    // Sixteen frames with times made up by the loop, not read from a clock. They run well past the
    // moment of taking, so a second take of the same sheet would show in the counts below.
    for (qint64 ms = 0; ms <= 1500; ms += 100) {
        w.see(frame, ms);
        QVERIFY(w.settle(10000));
    }
    QCOMPARE(taken.count(), 1);
    QCOMPARE(w.takenCount(), 1);
    QVERIFY(w.status->text().contains(QStringLiteral("とりました")));
    // takeFirst also removes the signal from the spy. The count of 1 after takeNow below is thus
    // the new signal alone, while takenCount goes on to 2.
    const QImage picture = taken.takeFirst().at(0).value<QImage>();
    QCOMPARE(picture.size(), photos().a.size());
    const paper::DigitReader digits;
    const paper::Reading r = paper::SheetReader(digits).read(picture);
    // The sheet must be there before its number is looked at in the next line.
    QVERIFY2(r.sheet, qPrintable(r.error));
    QCOMPARE(r.sheet->number, photos().first);
    // By hand, the same sheet again.
    QVERIFY(w.takeNow());
    QCOMPARE(taken.count(), 1);
    QCOMPARE(w.takenCount(), 2);
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
    // The file name does not carry the pixel format, so only one row writes the picture; otherwise
    // each row would overwrite the one before.
    if (const QString shots = qEnvironmentVariable("SHOTS");
        !shots.isEmpty() && format == int(QVideoFrameFormat::Format_YUYV))
        w.grab().save(QDir(shots).filePath(
            QStringLiteral("camera-taken-%1.png").arg(qApp->devicePixelRatio())));
}

// Here there is no camera: the window says so, offers to try again, and takes nothing.
void TestCamera::aMachineWithoutACameraIsToldSo() {
    if (!QMediaDevices::videoInputs().isEmpty()) QSKIP("this machine has a camera");
    CameraCapture w;
    w.show();
    QCOMPARE(w.fault(), CameraFault::NoCamera);
    QCOMPARE(w.status->text(), cameraFaultText(CameraFault::NoCamera));
    QCOMPARE(w.cameraBox->count(), 0);
    QVERIFY(!w.cameraBox->isEnabled());
    QVERIFY(!w.takeButton->isEnabled());
    // Called directly, past the disabled button, taking must still be refused.
    QVERIFY(!w.takeNow());
    QVERIFY(w.retryButton->isEnabled());
    // The fault is checked right after the click with no event loop in between, so the new attempt
    // must have its result by the time click() returns.
    w.retryButton->click();
    QCOMPARE(w.fault(), CameraFault::NoCamera);
    QCOMPARE(w.status->text(), cameraFaultText(CameraFault::NoCamera));
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
    if (const QString shots = qEnvironmentVariable("SHOTS"); !shots.isEmpty())
        w.grab().save(QDir(shots).filePath(
            QStringLiteral("camera-none-%1.png").arg(qApp->devicePixelRatio())));
}

// What the camera says, and what the machine says of its device, to the fault told.
void TestCamera::cameraFaultsAreToldEachInItsOwnWords_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("fault");
    const QString none = QStringLiteral("/dev/no-such-camera");
    const QString here = QDir::temp().filePath(QStringLiteral("camera"));
    QTest::newRow("busy") << "Device '/dev/video0' is busy" << here << true
                          << int(CameraFault::Busy);
    QTest::newRow("busy, in the system's words")
        << "Error starting streaming on device '/dev/video0'. (Device or resource busy)" << here
        << true << int(CameraFault::Busy);
    QTest::newRow("no permission")
        << "Could not open device '/dev/video0' for reading and writing. (Permission denied)"
        << here << true << int(CameraFault::NoPermission);
    QTest::newRow("unplugged, no longer listed")
        << "Failed to allocate a buffer" << here << false << int(CameraFault::Gone);
    // The device still counts as connected here, so Gone cannot come from that flag as it does in
    // the row above.
    QTest::newRow("its device file gone")
        << "Could not read from resource." << none << true << int(CameraFault::Gone);
    QTest::newRow("silent, a device that is no camera")
        << ""
        << "/dev/null" << true << int(CameraFault::Broken);
    QTest::newRow("anything else")
        << "Internal data stream error." << here << true << int(CameraFault::Broken);
}

void TestCamera::cameraFaultsAreToldEachInItsOwnWords() {
    QFETCH(QString, error);
    QFETCH(QString, device);
    QFETCH(bool, connected);
    QFETCH(int, fault);
    QCOMPARE(int(cameraFaultOf(error, device, connected)), fault);
    // One text for each fault, none shared.
    const QList<CameraFault> all{CameraFault::NoCamera, CameraFault::Busy, CameraFault::Gone,
                                 CameraFault::NoPermission, CameraFault::Broken};
    // A set drops duplicates: if two faults shared a text, it would hold 4 entries against the 5
    // in the list. A new fault has to be added to that list by hand to be covered.
    QSet<QString> texts;
    for (const CameraFault f : all) texts.insert(cameraFaultText(f));
    QCOMPARE(texts.size(), all.size());
    // A null and an empty QString compare equal, so this catches a fault with either.
    QVERIFY(!texts.contains(QString()));
    QVERIFY(cameraFaultText(CameraFault::None).isEmpty());
}

QTEST_MAIN(TestCamera)
#include "tst_camera.moc"
