// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/firstpaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
// Runs a piece of work once after a window's first paint: a filter owned by the window waits for
// that event, queues the work and deletes itself.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, QObject* context, std::function<void()> then)
        : QObject(window), context_(context), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Removed at once, since deletion comes later and a second paint could queue the work
            // again.
            watched->removeEventFilter(this);
            // Queued behind the paint, so the window is on the screen before the work runs.
            if (context_) QTimer::singleShot(0, context_.data(), then_);
            deleteLater();
        }
        // Lets the window handle its paint as usual.
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> then_;
};
}  // namespace

void afterFirstPaint(QWidget* window, QObject* context, std::function<void()> then) {
    new FirstPaint(window, context, std::move(then));
}
