// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/listener.h"

#include "storage/pgstore.h"

#include <QMetaObject>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <mutex>

namespace records {

QString classChannel(int classId) {
    return QStringLiteral("hyakumasu_class_%1").arg(classId);
}

// What only the listener's thread touches, but for the receiver, which the window's thread
// takes away as the listener goes.
struct RunListener::Side {
    explicit Side(SchoolConfig c) : config(std::move(c)) {}
    SchoolConfig config;
    std::unique_ptr<PgStore> store;
    QObject* context = nullptr;  // on the listener's thread: the driver's signal lands here
    QTimer* tick = nullptr;
    bool live = false;
    bool told = false;  // whether the window has heard a state yet
    Result last;

    std::mutex mutex;
    RunListener* receiver = nullptr;

    // f(listener) on the listener's own thread, unless it is gone by then.
    template <class F>
    void tell(F f) {
        const std::lock_guard lock(mutex);
        if (!receiver) return;
        RunListener* to = receiver;
        QMetaObject::invokeMethod(
            to, [to, f = std::move(f)] { f(to); }, Qt::QueuedConnection);
    }

    void state(const Result& now) {
        if (told && bool(now) == bool(last) && now.fault == last.fault) return;
        told = true;
        last = now;
        tell([now](RunListener* r) { emit r->listening(now); });
    }

    void drop(const Result& why) {
        live = false;
        if (store) {
            if (QSqlDriver* d = store->database().driver())
                d->unsubscribeFromNotification(classChannel(store->classId()));
            store->close();
        }
        state(why);
    }

    void listen() {
        if (!store) {
            store = std::make_unique<PgStore>(config, QStringLiteral("listener"));
            store->setReconnect(false);
        }
        const Result opened = store->open();
        if (!opened) return drop(opened);
        QSqlDatabase db = store->database();
        QSqlDriver* driver = db.driver();
        const int classId = store->classId();
        if (!driver || !driver->subscribeToNotification(classChannel(classId)))
            return drop(
                Result::fail(Fault::ServerAway, driver ? driver->lastError().text() : QString()));
        QObject::disconnect(driver, nullptr, context, nullptr);
        QObject::connect(driver,
                         qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(
                             &QSqlDriver::notification),
                         context,
                         [this, classId](const QString& name, QSqlDriver::NotificationSource,
                                         const QVariant& payload) {
                             if (name != classChannel(classId)) return;
                             // "class id": anything else, or another class's, is no run of ours.
                             const QString text = payload.toString();
                             const qsizetype space = text.indexOf(u' ');
                             if (space <= 0 || text.left(space) != QString::number(classId)) return;
                             const QString id = text.mid(space + 1);
                             if (id.isEmpty() || id.size() > 64) return;
                             tell([id](RunListener* r) { emit r->arrived(id); });
                         });
        live = true;
        state(Result{});
    }

    // A live connection is checked, a dropped one made again.
    void check() {
        if (!live) return listen();
        QSqlQuery q(store->database());
        if (!q.prepare(QStringLiteral("SELECT 1")) || !q.exec())
            drop(Result::fail(Fault::ServerAway, q.lastError().text()));
    }
};

RunListener::RunListener(SchoolConfig config, QObject* parent)
    : QObject(parent), side_(std::make_shared<Side>(std::move(config))) {
    side_->receiver = this;
}

RunListener::~RunListener() {
    {
        const std::lock_guard lock(side_->mutex);
        side_->receiver = nullptr;
    }
    // The store goes on its own thread; a server that hangs is not waited for long.
    worker_.post([side = side_] {
        delete side->tick;
        side->tick = nullptr;
        side->store.reset();
    });
    worker_.end(std::chrono::seconds(2));
}

void RunListener::start() {
    worker_.post([side = side_, home = worker_.home()] {
        if (side->tick) return;
        side->context = home;
        side->tick = new QTimer(home);
        side->tick->setInterval(retry);
        QObject::connect(side->tick, &QTimer::timeout, home, [side] { side->check(); });
        side->tick->start();
        side->listen();
    });
}

}  // namespace records
