// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/schoolsync.h"

#include "storage/outbox.h"
#include "storage/pgstore.h"

#include <QSqlDatabase>

#include <atomic>

namespace records {

namespace {

QString connectionName(const char* what) {
    static std::atomic<int> next{0};
    return QStringLiteral("hyakumasu-sync-%1-%2").arg(QLatin1String(what)).arg(++next);
}

// How many runs one round reads from the outbox at a time.
constexpr int kBatch = 200;

}  // namespace

SchoolSync::SchoolSync(SchoolConfig config, QString outboxPath, std::chrono::milliseconds interval)
    : config_(std::move(config)), outboxPath_(std::move(outboxPath)), interval_(interval) {}

SchoolSync::~SchoolSync() {
    stop();
}

void SchoolSync::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { loop(); });
}

void SchoolSync::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SchoolSync::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

bool SchoolSync::syncNow(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A round already under way may have read the outbox before the caller's last write.
    const qint64 target = started_ + 1;
    woken_ = true;
    changed_.notify_all();
    return changed_.wait_for(lock, timeout, [&] { return status_.rounds >= target || stop_; });
}

SchoolSync::Status SchoolSync::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void SchoolSync::loop() {
    {
        Outbox box(outboxPath_, connectionName("outbox"));
        PgStore server(config_, connectionName("server"));
        const Result boxOpen = box.open();
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait_for(lock, interval_, [&] { return stop_ || woken_; });
                if (stop_) break;
                woken_ = false;
                ++started_;
            }
            Status s;
            if (!boxOpen) {
                s.message = boxOpen.message;
            } else if (!server.isOpen() && !server.open()) {
                s.message = server.last().message;
            } else {
                const QList<Child> roster = server.children();
                if (server.last()) box.setRoster(config_.className, roster);
                bool lost = !server.isOpen();
                QString boxFault;
                qint64 sent = 0;
                for (QList<Run> batch; !lost;) {
                    batch = box.waiting(config_.className, kBatch);
                    if (batch.isEmpty()) break;
                    for (const Run& r : batch) {
                        Result marked;
                        if (server.keep(r)) {
                            marked = box.mark(r.id, Outbox::State::Sent);
                            ++sent;
                        } else if (server.lastRefusedRun()) {
                            // Kept here for good; sending it again would be refused again.
                            marked = box.mark(r.id, Outbox::State::Refused);
                            ++s.refused;
                            s.refusedWhy = server.last().message;
                        } else {
                            lost = true;
                            break;
                        }
                        // An outbox that cannot be written would hand the same runs back for
                        // ever: wait for the next round instead.
                        if (!marked) {
                            boxFault = marked.message;
                            lost = true;
                            break;
                        }
                    }
                    if (batch.size() < kBatch) break;
                }
                s.connected = !lost || !boxFault.isEmpty();
                if (lost) s.message = boxFault.isEmpty() ? server.last().message : boxFault;
                s.sent = sent;
            }
            s.waiting = boxOpen ? box.waitingCount(config_.className) : 0;
            {
                std::lock_guard lock(mutex_);
                s.sent += status_.sent;
                s.refused += status_.refused;
                if (s.refusedWhy.isEmpty()) s.refusedWhy = status_.refusedWhy;
                s.rounds = status_.rounds + 1;
                status_ = s;
            }
            changed_.notify_all();
        }
    }
}

}  // namespace records
