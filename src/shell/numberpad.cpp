// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/numberpad.h"

#include "shell/colours.h"
#include "shell/controls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QTouchEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {
const QString chosenKey = QStringLiteral("pad/on");

constexpr double keyMillimetres = 13;  // a child's fingertip, with a little to spare over 12
constexpr int gapToWindow = 8;
constexpr int minimumSide = 40;
constexpr Bgr digitBack = 0xFFFFFF;
constexpr Bgr eraseBack = 0xC0C0FF;  // light red, as "おわり"
constexpr Bgr enterBack = 0xE0FFE0;  // as the ways of working

// Where each key stands, in keys: column, row, width in keys. The last rows hold 0 and erase,
// then "こたえる" across the whole pad.
struct Place {
    int column, row, span;
};
constexpr Place places[12] = {
    {0, 3, 2},                        // 0
    {0, 2, 1}, {1, 2, 1}, {2, 2, 1},  // 1 2 3
    {0, 1, 1}, {1, 1, 1}, {2, 1, 1},  // 4 5 6
    {0, 0, 1}, {1, 0, 1}, {2, 0, 1},  // 7 8 9
    {2, 3, 1},                        // erase
    {0, 4, 3},                        // enter
};
constexpr int columns = 3, rows = 5;
}  // namespace

PadChoice::PadChoice(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings)), chosen_(settings_->value(chosenKey, false).toBool()) {}

std::unique_ptr<PadChoice> PadChoice::ofUser() {
    auto user = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("hyakumasu"), QStringLiteral("choices"));
    user->setFallbacksEnabled(false);
    return std::make_unique<PadChoice>(std::move(user));
}

void PadChoice::setChosen(bool on) {
    if (on == chosen_) return;
    chosen_ = on;
    settings_->setValue(chosenKey, on);
    settings_->sync();
}

bool PadChoice::touchScreen() {
    const auto devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* d) {
        return d->type() == QInputDevice::DeviceType::TouchScreen;
    });
}

int NumberPad::keySide(const QScreen* screen) {
    // Qt counts these dots in the logical pixels the pad is laid out in, whatever the scale.
    double dpi = screen ? screen->physicalDotsPerInch() : 0;
    if (!(dpi > 0) || !std::isfinite(dpi)) dpi = 96;
    int side = static_cast<int>(std::ceil(keyMillimetres / 25.4 * dpi));
    // A screen that misreports its size gets keys a finger can still hit, and a pad that fits.
    const int most = screen ? std::max(minimumSide, screen->availableGeometry().height() / 7) : 200;
    return std::clamp(side, minimumSide, most);
}

NumberPad::NumberPad(QWidget* anchor, QWidget* box)
    : QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint),
      anchor_(anchor),
      box_(box) {
    setObjectName(QStringLiteral("NumberPad"));
    setWindowTitle(QStringLiteral("すうじ"));
    setAccessibleName(QStringLiteral("すうじ ボタン"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::NoFocus);
    QPalette p = palette();
    p.setColor(QPalette::Window, ui::toColor(colours::windowBack));
    setPalette(p);
    setAutoFillBackground(true);

    const int side = keySide(anchor ? anchor->screen() : QGuiApplication::primaryScreen());
    const int gap = std::max(4, side / 8);
    const int margin = std::max(6, side / 5);
    for (int k = 0; k < int(Keys.size()); ++k) {
        const QString caption = k < 10       ? QString::number(k)
                                : k == Erase ? QStringLiteral("←")
                                             : QStringLiteral("こたえる");
        const Bgr back = k < 10 ? digitBack : k == Erase ? eraseBack : enterBack;
        auto* b = new ui::GraphicalButton(this, QStringLiteral("Key(%1)").arg(k), {}, caption, back,
                                          {fonts::Face::Gothic, 12, true});
        if (k == Erase) b->setAccessibleName(QStringLiteral("けす"));
        b->setFocusPolicy(Qt::NoFocus);
        // The pad itself tells which key a finger or the mouse is on.
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        const Place& pl = places[k];
        b->setGeometry(margin + pl.column * (side + gap), margin + pl.row * (side + gap),
                       pl.span * side + (pl.span - 1) * gap, side);
        QFont f = b->font();
        f.setPixelSize(k == Enter ? side * 2 / 5 : side * 11 / 20);
        b->setFont(f);
        Keys[k] = b;
    }
    setFixedSize(2 * margin + columns * side + (columns - 1) * gap,
                 2 * margin + rows * side + (rows - 1) * gap);
    if (anchor) anchor->installEventFilter(this);
}

NumberPad::~NumberPad() {
    if (anchor_) anchor_->removeEventFilter(this);
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

int NumberPad::sideWidth() const {
    const int frame = isVisible() ? frameGeometry().width() - width() : 8;
    return width() + frame + gapToWindow;
}

void NumberPad::follow() {
    if (!anchor_) return;
    QWidget* a = anchor_;
    QWidget* top = a->window();
    if (top != a && top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    const QRect at =
        a->isWindow() ? a->frameGeometry() : QRect(a->mapToGlobal(QPoint()), a->size());
    const QScreen* screen = a->screen();
    const QRect room = screen ? screen->availableGeometry() : at;
    const QSize outer = isVisible() ? frameGeometry().size() : size() + QSize(8, 28);
    int x = at.right() + 1 + gapToWindow;
    if (x + outer.width() > room.right() + 1) {
        const int left = at.left() - gapToWindow - outer.width();
        // No room either side: at the screen's edge, over the window's corner.
        x = left >= room.left() ? left : room.right() + 1 - outer.width();
    }
    const int y =
        std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    move(x, y);
    // Before the window manager has framed the pad, a move may place its inside there.
    if (const QPoint off = QPoint(x, y) - frameGeometry().topLeft(); !off.isNull())
        move(pos() + off);
}

void NumberPad::appear() {
    if (!anchor_) return;
    standOver(anchor_->window());
    show();
    follow();
    followLater();
}

void NumberPad::standOver(QWidget* top) {
    // A window manager reads whom the pad belongs to when it is mapped, so this comes first.
    // Over a window full screen, which keeps itself above ordinary windows, the pad must stay
    // on top as well.
    const bool onTop = top != anchor_.data();
    if (onTop != bool(windowFlags() & Qt::WindowStaysOnTopHint))
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    winId();
    if (windowHandle() && top->windowHandle())
        windowHandle()->setTransientParent(top->windowHandle());
}

bool NumberPad::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::Show:
            if (watched == anchor_.data()) appear();
            break;
        case QEvent::Hide:
            if (watched == anchor_.data()) {
                release();
                hide();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ParentChange:
            if (isVisible() || e->type() == QEvent::ParentChange) {
                follow();
                followLater();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, e);
}

void NumberPad::followLater() {
    // The window's own handler of the event may move it again, as when its frame is measured.
    if (followPending_) return;
    followPending_ = true;
    QTimer::singleShot(0, this, [this] {
        followPending_ = false;
        if (isVisible()) follow();
    });
}

int NumberPad::keyAt(QPoint p) const {
    for (int k = 0; k < int(Keys.size()); ++k)
        if (Keys[k]->geometry().contains(p)) return k;
    return -1;
}

bool NumberPad::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            const auto* t = static_cast<QTouchEvent*>(e);
            for (const QEventPoint& point : t->points()) {
                if (point.state() == QEventPoint::Pressed && held_ < 0) {
                    // Two fingers landing together: the first listed is the one pressed.
                    if (const int k = keyAt(point.position().toPoint()); k >= 0) {
                        heldPoint_ = point.id();
                        press(k);
                    }
                } else if (point.state() == QEventPoint::Released && held_ >= 0 &&
                           point.id() == heldPoint_) {
                    release();
                }
            }
            if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel) release();
            // Taken here, so that no mouse press is made up from it as well.
            e->accept();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton && held_ < 0) {
                if (const int k = keyAt(m->position().toPoint()); k >= 0) {
                    heldPoint_ = -1;
                    press(k);
                }
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (held_ >= 0 && heldPoint_ < 0) release();
            return true;
        case QEvent::Close:
            // The pad goes with its window, not on its own.
            e->ignore();
            return true;
        default:
            return QWidget::event(e);
    }
}

void NumberPad::press(int key) {
    held_ = key;
    Keys[key]->setDown(true);
    type(key);
}

void NumberPad::release() {
    if (held_ >= 0) Keys[held_]->setDown(false);
    held_ = -1;
    heldPoint_ = -1;
}

void NumberPad::type(int key) {
    QPointer<QWidget> box = box_;
    // Only where the keyboard would type: a box that is shown, while a drill runs.
    if (!box || !box->isVisible() || !box->isEnabled()) return;
    int code = Qt::Key_0 + key;
    QString text = QString::number(key);
    if (key == Erase) {
        code = Qt::Key_Backspace;
        text = QStringLiteral("\b");
    } else if (key == Enter) {
        code = Qt::Key_Return;
        text = QStringLiteral("\r");
    }
    QKeyEvent down(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &down);
    if (!box) return;
    QKeyEvent up(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(box, &up);
}
