// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/notices.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace notices {

namespace {
// Watches the program's windows only while a notice stands, so that it costs nothing otherwise.
class Keeper : public QObject {
public:
    static Keeper& instance() {
        static QPointer<Keeper> keeper;
        if (!keeper) keeper = new Keeper(qApp);
        return *keeper;
    }

    void add(QMessageBox* box) {
        std::erase_if(boxes_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
        if (boxes_.empty()) qApp->installEventFilter(this);
        boxes_.emplace_back(box);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Show && type != QEvent::WindowActivate) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Window)
            // After the caller has raised its window. A window manager raises a window again
            // when it activates it, which comes later, once the window is on the screen; Qt does
            // not pass a new transient parent on to a window already shown, so the message is
            // raised instead.
            QTimer::singleShot(0, this, &Keeper::lift);
        return false;
    }

private:
    using QObject::QObject;

    void lift() {
        std::erase_if(boxes_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
        if (boxes_.empty()) {
            qApp->removeEventFilter(this);
            return;
        }
        for (const QPointer<QMessageBox>& box : boxes_)
            if (box->isVisible()) box->raise();
    }

    std::vector<QPointer<QMessageBox>> boxes_;
};
}  // namespace

QMessageBox* show(const QString& text, QMessageBox::Icon icon) {
    auto* box = new QMessageBox(icon, QStringLiteral("ロッカム百ます"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the splash and the drills keep running while the message stands.
    box->setModal(false);
    box->show();
    Keeper::instance().add(box);
    return box;
}

}  // namespace notices
