// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/schoolstore.h"

namespace records {

namespace {

// Serves a school machine's names and runs from the local outbox, narrowed to the configured
// class, while a separate sync object works on the same outbox path. open() starts the sync,
// keep() wakes it after adding a run, and the destructor stops it. Names are read-only here, so
// the three editing calls all refuse with one message.
QString outboxConnection() {
    static int next = 0;  // made on the GUI thread only
    return QStringLiteral("hyakumasu-school-outbox-%1").arg(++next);
}

Result teachersNames() {
    return Result::fail(QStringLiteral("なまえは せんせいが きめます。せんせいに いってね。"));
}

}  // namespace

SchoolStore::SchoolStore(SchoolConfig config, QString outboxPath,
                         std::chrono::milliseconds interval)
    : config_(config), box_(outboxPath, outboxConnection()), sync_(config, outboxPath, interval) {}

SchoolStore::~SchoolStore() {
    // Stopped in the body, while every member still exists.
    sync_.stop();
}

Result SchoolStore::open() {
    const Result r = box_.open();
    // Started even when the box failed to open; the caller still gets that failure.
    sync_.start();
    return r;
}

QList<Child> SchoolStore::children() {
    return QList<Child>{{guestId, QStringLiteral("ゲスト"), 1}} + box_.roster(config_.className);
}

QString SchoolStore::takeNotice() {
    const QString now = sync_.status().message;
    // Each change is told once. An emptied message is remembered too, so the same trouble coming
    // back later is told again.
    if (now == lastNotice_) return {};
    lastNotice_ = now;
    return now;
}
Result SchoolStore::addChild(const QString&, int, qint64*) {
    return teachersNames();
}
Result SchoolStore::renameChild(qint64, const QString&, int) {
    return teachersNames();
}
Result SchoolStore::removeChild(qint64) {
    return teachersNames();
}
int SchoolStore::runCount(qint64 child) {
    return box_.count(config_.className, child);
}

Result SchoolStore::keep(const Run& run) {
    const Result r = box_.add(config_.className, run);
    sync_.wake();
    return r;
}

QList<Run> SchoolStore::runs(qint64 child, int unit, int problems) {
    return box_.runs(config_.className, child, unit, problems);
}

QList<Run> SchoolStore::allRuns() {
    return box_.all(config_.className);
}

std::optional<Run> SchoolStore::latest(qint64 child) {
    QList<Run> r = box_.all(config_.className);
    // Runs come in the order kept, so the first match from the back is the latest.
    for (auto it = r.crbegin(); it != r.crend(); ++it)
        if (it->child == child) return *it;
    return std::nullopt;
}

}  // namespace records
