// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "paper/sheetwatch.h"
#include "recordwindows/camerafault.h"
#include "shell/worker.h"

#include <QCameraDevice>
#include <QElapsedTimer>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QWidget>

#include <memory>
#include <optional>

class QCamera;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QVideoSink;

// The camera's live picture, with the sheet's corners outlined where it is found.
class CameraPicture : public QWidget {
    Q_OBJECT
public:
    explicit CameraPicture(QWidget* parent = nullptr);
    void showFrame(const QImage& frame, const std::optional<paper::MarkQuad>& marks, bool still);
    void clear();
    const QImage& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage frame_;
    std::optional<paper::MarkQuad> marks_;
    bool still_ = false;
};

// "カメラで よむ": sheets laid one after another under a document camera. Each is taken once
// it is found in the picture and held still, or by hand, and handed on to be read. Frames are
// looked at off the window's thread, the newest one when the last is done; the window never
// waits for one.
class CameraCapture : public QWidget {
    Q_OBJECT
public:
    explicit CameraCapture(QWidget* parent = nullptr);
    ~CameraCapture() override;

    // A frame from the camera (or a test), seen at ms on a clock that only goes forward.
    void see(const QVideoFrame& frame, qint64 ms);
    // Takes the newest frame looked at; false when there is none yet.
    bool takeNow();
    // Opens the camera chosen in the list again, after a fault.
    void restart();

    paper::SheetWatch::State state() const { return state_; }
    CameraFault fault() const { return fault_; }
    int takenCount() const { return taken_; }
    // Waits until the frames given so far are looked at (for tests).
    bool settle(int timeoutMs);

    QComboBox* cameraBox;      // which camera, when there are several
    QPushButton* retryButton;  // "もう いちど"
    CameraPicture* picture;
    QLabel* status;
    QCheckBox* autoTake;      // "うごかなく なったら とる"
    QPushButton* takeButton;  // "いま とる"
    QLabel* countLabel;
    QPushButton* closeButton;  // "おわる"

signals:
    // A picture taken, 8-bit grey at the camera's full size.
    void taken(const QImage& picture);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    struct Look {
        QImage full;                           // grey, the frame's own size
        QImage preview;                        // grey, at most paper::watchLongSide long
        std::optional<paper::MarkQuad> marks;  // in the preview's pixels
        qint64 ms = 0;
        int faults = 0;  // as many faults before it
    };
    void lookNext();
    void arrived(Look look);
    void listCameras();
    void open(const QCameraDevice& device);
    void stop();
    void failed(CameraFault fault);
    CameraFault faultOf(const QString& words) const;  // of the camera open
    void say();
    void take(const QImage& picture);

    QMediaDevices devices_;
    QMediaCaptureSession session_;
    std::unique_ptr<QCamera> camera_;
    QVideoSink* sink_;
    // A camera that sends nothing for a while, without a word: busy, or gone.
    QTimer* silence_;
    QElapsedTimer clock_;
    Worker worker_{QStringLiteral("camera")};
    bool looking_ = false;
    std::optional<std::pair<QVideoFrame, qint64>> nextFrame_;
    QImage newest_;  // the newest frame looked at, full size
    paper::SheetWatch watch_;
    paper::SheetWatch::State state_ = paper::SheetWatch::State::NoSheet;
    CameraFault fault_ = CameraFault::None;
    int taken_ = 0;
    bool shownTaken_ = false;  // the sheet in view was taken
    // Counts the faults: a frame sent before the last one is not looked at.
    int faults_ = 0;
};
