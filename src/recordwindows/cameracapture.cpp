// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/cameracapture.h"

#include "paper/cameraframe.h"
#include "paper/sheetreader.h"
#include "recordwindows/faulttext.h"
#include "recordwindows/spacedlabel.h"

#include <QCamera>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

using State = paper::SheetWatch::State;

CameraPicture::CameraPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cameraPicture"));
    setAccessibleName(QStringLiteral("カメラの え"));
    setMinimumSize(480, 360);
}

// The marks must be in this frame's own pixels, as paintEvent scales both by one factor. The flag
// still only picks the colour of the outline.
void CameraPicture::showFrame(const QImage& frame, const std::optional<paper::MarkQuad>& marks,
                              bool still) {
    frame_ = frame;
    marks_ = marks;
    still_ = still;
    update();
}

void CameraPicture::clear() {
    frame_ = {};
    marks_.reset();
    update();
}

void CameraPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 40));
    if (frame_.isNull()) return;
    // The smaller ratio keeps the whole frame in view, and what is left over stays dark grey. A
    // 960 × 720 frame in a 480 × 400 widget gives min(0.5, 0.556) = 0.5, so it is drawn 480 × 360
    // at (0, 20).
    const double s = std::min(width() / double(frame_.width()), height() / double(frame_.height()));
    const QPointF at((width() - frame_.width() * s) / 2, (height() - frame_.height() * s) / 2);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(at, QSizeF(frame_.width() * s, frame_.height() * s)), frame_);
    if (!marks_) return;
    QPainterPath outline;
    for (std::size_t i = 0; i < marks_->size(); ++i) {
        const QPointF c = at + (*marks_)[i] * s;
        if (i == 0)
            outline.moveTo(c);
        else
            outline.lineTo(c);
    }
    outline.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    // Green once the sheet is held still, orange until then.
    p.setPen(QPen(still_ ? QColor(0, 170, 70) : QColor(240, 140, 0), 4));
    p.drawPath(outline);
}

CameraCapture::CameraCapture(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("CameraCapture"));
    setWindowTitle(QStringLiteral("カメラで よむ"));
    auto* top = new QHBoxLayout;
    auto* cameraLabel = new QLabel(QStringLiteral("カメラ"), this);
    cameraBox = new QComboBox(this);
    cameraBox->setObjectName(QStringLiteral("cameraBox"));
    cameraBox->setAccessibleName(QStringLiteral("カメラ"));
    retryButton = new QPushButton(QStringLiteral("もう いちど"), this);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    top->addWidget(cameraLabel);
    top->addWidget(cameraBox, 1);
    top->addWidget(retryButton);
    picture = new CameraPicture(this);
    status = new SpacedLabel(this);
    status->setObjectName(QStringLiteral("status"));
    // Height for two lines is kept, so that a short message does not give its space back to the
    // picture.
    status->setMinimumHeight(2 * status->fontMetrics().lineSpacing());
    auto* bottom = new QHBoxLayout;
    autoTake = new QCheckBox(QStringLiteral("うごかなく なったら とる"), this);
    autoTake->setObjectName(QStringLiteral("autoTake"));
    autoTake->setChecked(true);
    takeButton = new QPushButton(QStringLiteral("いま とる"), this);
    takeButton->setObjectName(QStringLiteral("takeButton"));
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("countLabel"));
    closeButton = new QPushButton(QStringLiteral("おわる"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    bottom->addWidget(autoTake);
    bottom->addWidget(takeButton);
    bottom->addSpacing(12);
    bottom->addWidget(countLabel, 1);
    bottom->addWidget(closeButton);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(picture, 1);
    column->addWidget(status);
    column->addLayout(bottom);
    resize(760, 640);

    sink_ = new QVideoSink(this);
    session_.setVideoSink(sink_);
    clock_.start();
    silence_ = new QTimer(this);
    silence_->setSingleShot(true);
    // Five seconds without a frame count as a fault. Each frame starts the wait again, and stop()
    // ends it.
    silence_->setInterval(5000);
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        silence_->start();
        see(frame, clock_.elapsed());
    });
    connect(silence_, &QTimer::timeout, this, [this] {
        // Nothing was said by the camera, so the fault is worked out from the device alone.
        // faultOf reads camera_, hence the check.
        if (camera_) failed(faultOf(QString()));
    });
    connect(&devices_, &QMediaDevices::videoInputsChanged, this, &CameraCapture::listCameras);
    // activated comes from the user's choice and not from changes made in code, so refilling the
    // box in listCameras does not open the camera again.
    connect(cameraBox, &QComboBox::activated, this, [this] { restart(); });
    connect(retryButton, &QPushButton::clicked, this, &CameraCapture::restart);
    connect(takeButton, &QPushButton::clicked, this, [this] { takeNow(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(autoTake, &QCheckBox::toggled, this, &CameraCapture::say);
    // This may open a camera at once, so it comes after the sink, the timer and their connections
    // are in place.
    listCameras();
    say();
}

CameraCapture::~CameraCapture() {
    stop();
}

void CameraCapture::closeEvent(QCloseEvent* e) {
    // The camera is let go as soon as the window goes, for other programs to use.
    stop();
    QWidget::closeEvent(e);
}

void CameraCapture::listCameras() {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    // Noted before clear() empties the box. The camera in use goes before the entry shown, so the
    // list comes back to what is really running.
    const QByteArray chosen =
        camera_ ? camera_->cameraDevice().id() : cameraBox->currentData().toByteArray();
    cameraBox->clear();
    for (const QCameraDevice& c : cameras) cameraBox->addItem(c.description(), c.id());
    cameraBox->setEnabled(cameras.size() > 1);
    // A choice that is no longer listed leaves the box on its first entry.
    if (const int i = cameraBox->findData(chosen); i >= 0) cameraBox->setCurrentIndex(i);
    if (camera_) {
        // The camera in use was unplugged.
        if (cameraBox->findData(camera_->cameraDevice().id()) < 0) failed(CameraFault::Gone);
        // A camera that still runs is left alone, whatever else was plugged in or out.
        return;
    }
    if (cameras.isEmpty()) {
        failed(CameraFault::NoCamera);
        return;
    }
    // One connected after a fault, or at the start: used at once.
    if (fault_ == CameraFault::None || fault_ == CameraFault::NoCamera ||
        fault_ == CameraFault::Gone)
        restart();
}

void CameraCapture::restart() {
    // The old camera is let go first, even when the same one is opened again. The box keeps an id
    // rather than a device, so the device is looked up among those connected now.
    stop();
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    const QByteArray id = cameraBox->currentData().toByteArray();
    const auto at = std::find_if(cameras.begin(), cameras.end(),
                                 [&id](const QCameraDevice& c) { return c.id() == id; });
    if (at == cameras.end()) {
        failed(cameras.isEmpty() ? CameraFault::NoCamera : CameraFault::Gone);
        return;
    }
    open(*at);
}

void CameraCapture::open(const QCameraDevice& device) {
    fault_ = CameraFault::None;
    camera_ = std::make_unique<QCamera>(device);
    connect(camera_.get(), &QCamera::errorOccurred, this,
            [this](QCamera::Error error, const QString& words) {
                // After stop() camera_ is empty, and faultOf would have nothing to read.
                if (error != QCamera::NoError && camera_) failed(faultOf(words));
            });
    session_.setCamera(camera_.get());
    // The watch starts over, so that frames from the camera before do not count towards a sheet
    // under this one.
    watch_.reset();
    camera_->start();
    // Started along with the camera, so that one which sends not even a first frame is noticed
    // too.
    silence_->start();
    say();
}

CameraFault CameraCapture::faultOf(const QString& words) const {
    // Needs the camera still open: callers work out the fault first and then pass it to failed(),
    // whose stop() empties camera_.
    const QByteArray id = camera_->cameraDevice().id();
    const auto cameras = QMediaDevices::videoInputs();
    const bool listed = std::any_of(cameras.begin(), cameras.end(),
                                    [&id](const QCameraDevice& c) { return c.id() == id; });
    return cameraFaultOf(words, QString::fromUtf8(id), listed);
}

// May be called with no camera open and more than once, as closing the window and then destroying
// it does.
void CameraCapture::stop() {
    silence_->stop();
    if (!camera_) return;
    session_.setCamera(nullptr);
    camera_->stop();
    // Deleted later: its error may be what brought us here.
    camera_.release()->deleteLater();
}

void CameraCapture::failed(CameraFault fault) {
    stop();
    // Makes any look still with the worker out of date: it carries the old count, and arrived()
    // drops it.
    ++faults_;
    fault_ = fault;
    picture->clear();
    // With no newest picture say() turns takeButton off and takeNow() refuses, so nothing from
    // before the fault can be taken.
    newest_ = {};
    state_ = State::NoSheet;
    say();
}

void CameraCapture::see(const QVideoFrame& frame, qint64 ms) {
    // Only the newest frame waits: the ones between are let go.
    nextFrame_.emplace(frame, ms);
    lookNext();
}

void CameraCapture::lookNext() {
    // One frame at a time is with the worker, and its answer calls here again. If frames 2, 3 and
    // 4 come while 1 is looked at, each replaces the one before in nextFrame_, and 4 is looked at
    // next.
    if (looking_ || !nextFrame_) return;
    looking_ = true;
    auto [frame, ms] = std::move(*nextFrame_);
    nextFrame_.reset();
    // The work gets its own copies of the frame, the time and the fault count and touches no
    // member, so the window's thread can go on changing them without a lock.
    worker_.ask(
        this,
        [frame, ms, faults = faults_] {
            Look look;
            look.ms = ms;
            look.faults = faults;
            look.full = paper::greyOf(frame);
            // A frame that gives no grey picture still comes back as an answer, so that looking_
            // is cleared; arrived() then ignores it.
            if (look.full.isNull()) return look;
            const auto marks = paper::findMarksIn(look.full);
            // The picture shown needs no more pixels than a screen gives it.
            constexpr int shown = 960;
            // Shrinks but does not enlarge: 1920 × 1080 gives 960 / 1920 = 0.5 and a preview of
            // 960 × 540, while 640 × 480 is capped at 1 and shown as it is.
            const double f =
                std::min(1.0, double(shown) / std::max(look.full.width(), look.full.height()));
            look.preview = f < 1 ? look.full.scaled(int(std::lround(look.full.width() * f)),
                                                    int(std::lround(look.full.height() * f)),
                                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 : look.full;
            if (marks) {
                // Taken from the rounded sizes and not from f, so that the corners fit the preview
                // on each axis. For 1000 × 333, f is 0.96 and the height 319.68 becomes 320, so fy
                // is about 0.961.
                const double fx = double(look.preview.width()) / look.full.width();
                const double fy = double(look.preview.height()) / look.full.height();
                look.marks.emplace();
                for (std::size_t i = 0; i < marks->size(); ++i)
                    (*look.marks)[i] = QPointF((*marks)[i].x() * fx, (*marks)[i].y() * fy);
            }
            return look;
        },
        [this](Look look) {
            // Cleared before lookNext(), which returns at once while it is set.
            looking_ = false;
            arrived(std::move(look));
            lookNext();
        });
}

void CameraCapture::arrived(Look look) {
    // The count was copied when the look began, so a look begun before a fault can neither bring
    // its picture back nor clear the fault.
    if (look.full.isNull() || look.faults != faults_) return;
    // A frame sent since the last fault: the camera works again.
    fault_ = CameraFault::None;
    newest_ = look.full;
    state_ = watch_.see(look.marks, look.preview.size(), look.ms);
    // The sheet has gone or is being moved, so the words about a taken sheet end here and the next
    // one gets its own.
    if (state_ == State::NoSheet || state_ == State::Moving) shownTaken_ = false;
    picture->showFrame(look.preview, look.marks,
                       state_ == State::Holding || state_ == State::Take || state_ == State::Taken);
    // With the box unticked, Take changes just the outline and the words, and the sheet waits for
    // takeNow().
    if (state_ == State::Take && autoTake->isChecked()) take(look.full);
    say();
}

bool CameraCapture::takeNow() {
    if (newest_.isNull()) {
        status->setText(QStringLiteral("まだ カメラの えが ありません。"));
        return false;
    }
    // The watch is told of a picture taken by hand, since arrived() acts on its Take state and
    // could otherwise take the same sheet a second time.
    watch_.took();
    take(newest_);
    say();
    return true;
}

// The count and the flag are set before the signal, so a slot that asks takenCount() gets a number
// with this picture in it.
void CameraCapture::take(const QImage& picture) {
    ++taken_;
    shownTaken_ = true;
    emit taken(picture);
}

bool CameraCapture::settle(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Both have to be empty, because a look that ends starts the waiting one. False is returned
    // when the time runs out first.
    while ((looking_ || nextFrame_) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !looking_ && !nextFrame_;
}

void CameraCapture::say() {
    takeButton->setEnabled(!newest_.isNull());
    retryButton->setEnabled(fault_ != CameraFault::None);
    countLabel->setText(QStringLiteral("とった まい: %1").arg(taken_));
    // A fault's words go before all others, as the sheet's state means little without a working
    // camera. After that the order is no sheet, sheet already taken, then what to do with the
    // sheet in view.
    if (fault_ != CameraFault::None) {
        status->setText(cameraFaultText(fault_));
        return;
    }
    if (state_ == State::NoSheet) {
        status->setText(QStringLiteral(
            "プリントを カメラの したに おいてください。かどの しるしが 4つとも うつるように "
            "してください。"));
    } else if (shownTaken_) {
        status->setText(QStringLiteral("とりました。つぎの プリントを おいてください。"));
    } else if (autoTake->isChecked()) {
        status->setText(QStringLiteral("プリントが みつかりました。うごかさないで ください。"));
    } else {
        status->setText(
            QStringLiteral("プリントが みつかりました。「いま とる」を おしてください。"));
    }
}
