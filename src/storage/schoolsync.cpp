// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/schoolsync.h"

#include "storage/interrupt.h"
#include "storage/outbox.h"
#include "storage/pgstore.h"

#include <QSqlDatabase>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace records {

namespace {

// How many runs one round reads from the outbox at a time.
constexpr int kBatch = 200;

}  // namespace

// The outbox and the server as connections of the worker's thread, and the timer of the rounds
// while nothing asks for one: made, used and removed there.
struct SchoolSync::Sender {
    Sender(const SchoolConfig& config, const QString& outboxPath,
           std::chrono::milliseconds interval, Shared& shared,
           const std::shared_ptr<Interrupt>& interrupt)
        : config_(config),
          shared_(shared),
          box(outboxPath, QStringLiteral("sync-outbox")),
          server(config, QStringLiteral("sync-server"), interrupt),
          boxOpen(box.open()) {
        timer.setInterval(interval);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { round(); });
        letGo.setSingleShot(true);
        QObject::connect(&letGo, &QTimer::timeout, &letGo, [this] { server.release(); });
    }
    void round();
    // Sends what waits, connecting first if need be; adds what it sent to s.
    void send(Status& s);
    // A kept connection that carried no run for ten rounds is let go: a machine left on
    // after school holds nothing, and a pooler's client_idle_timeout above it only ends the
    // connections of machines that went away without a word.
    std::chrono::steady_clock::duration idleLimit() const {
        return 10 * timer.intervalAsDuration();
    }

    const SchoolConfig config_;
    Shared& shared_;
    Outbox box;
    PgStore server;
    const Result boxOpen;
    QTimer timer;
    QTimer letGo;  // the kept connection's end, while no round uses it
    std::chrono::steady_clock::time_point carried{};  // the kept connection's last run sent
};

struct SchoolSync::Shared {
    mutable std::mutex mutex;
    Status status;
    // A round is asked for and has not begun: one round answers every ask before it.
    std::atomic<bool> asked = true;     // the first round runs at once
    std::atomic<bool> stopped = false;  // no round begins after it
    std::unique_ptr<Sender> sender;     // the worker's thread only
};

SchoolSync::SchoolSync(SchoolConfig config, QString outboxPath, std::chrono::milliseconds interval,
                       std::shared_ptr<Interrupt> interrupt)
    : config_(std::move(config)),
      outboxPath_(std::move(outboxPath)),
      interval_(interval),
      interrupt_(interrupt ? std::move(interrupt) : std::make_shared<Interrupt>()),
      shared_(std::make_shared<Shared>()),
      worker_(QStringLiteral("school")) {}

SchoolSync::~SchoolSync() {
    stop();
}

void SchoolSync::start() {
    if (started_.exchange(true)) return;
    worker_.post([shared = shared_, config = config_, path = outboxPath_, interval = interval_,
                  interrupt = interrupt_] {
        shared->sender = std::make_unique<Sender>(config, path, interval, *shared, interrupt);
        roundIfAsked(*shared);
    });
}

void SchoolSync::stop() {
    if (!started_ || shared_->stopped.exchange(true)) return;
    // A statement under way ends at once; only a connection being made cannot be cut short.
    interrupt_->end();
    worker_.post([shared = shared_] { shared->sender.reset(); });
    worker_.end(std::chrono::seconds(1));
}

void SchoolSync::wake() {
    if (!shared_->asked.exchange(true) && started_ && !shared_->stopped)
        worker_.post([shared = shared_] { roundIfAsked(*shared); });
}

bool SchoolSync::syncNow(std::chrono::milliseconds timeout) {
    if (shared_->stopped) return true;
    if (!started_) return false;
    // A round already under way may have read the outbox before the caller's last write: the
    // round asked for here begins after it.
    wake();
    const auto until = std::chrono::steady_clock::now() + timeout;
    constexpr std::chrono::milliseconds slice{50};
    while (!worker_.finish(slice))
        if (interrupt_->ended() || std::chrono::steady_clock::now() >= until) return false;
    return true;
}

SchoolSync::Status SchoolSync::status() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->status;
}

void SchoolSync::roundIfAsked(Shared& shared) {
    if (shared.sender && shared.asked.exchange(false)) shared.sender->round();
}

void SchoolSync::Sender::send(Status& s) {
    Result opened;
    if (!server.isOpen() && !(opened = server.open())) {
        s.fault = opened;
        return;
    }
    const Answer<QList<Child>> roster = server.names();
    if (roster.result) box.setRoster(config_.className, roster.value);
    bool lost = !server.isOpen();
    Result why = roster.result;  // why the round stopped early, when it did
    Result boxFault;
    for (QList<Run> batch; !lost;) {
        batch = box.waiting(config_.className, kBatch);
        if (batch.isEmpty()) break;
        for (const Run& r : batch) {
            Result marked;
            const Result sentOne = server.keep(r);
            if (sentOne) {
                marked = box.mark(r.id, Outbox::State::Sent);
                ++s.sent;
            } else if (sentOne.fault == Fault::DataRefused) {
                // Kept here for good; sending it again would be refused again.
                marked = box.mark(r.id, Outbox::State::Refused);
                ++s.refused;
                s.refusedWhy = sentOne;
            } else {
                why = sentOne;
                lost = true;
                break;
            }
            // An outbox that cannot be written would hand the same runs back for ever: wait
            // for the next round instead.
            if (!marked) {
                boxFault = marked;
                lost = true;
                break;
            }
        }
        if (batch.size() < kBatch) break;
    }
    s.connected = !lost || !boxFault;
    if (lost) s.fault = boxFault ? why : boxFault;
}

void SchoolSync::Sender::round() {
    if (shared_.stopped) return;
    shared_.asked = false;
    letGo.stop();
    Status s;
    if (!boxOpen) {
        s.fault = boxOpen;
    } else {
        // A connection kept since the last round may have been dropped meanwhile by the
        // pooler or the server: its first statement tells, and the round connects again at
        // once. The server keeps a run of the same id once, so a run sent twice is kept once.
        const bool kept = server.isOpen();
        send(s);
        if (kept && !server.isOpen() && s.fault.fault != Fault::Cancelled && !shared_.stopped) {
            s.connected = false;
            s.fault = {};
            send(s);
        }
    }
    // A city's thousands of machines hold no connection of the server's between rounds; one
    // that goes through a pooler keeps its own while it carries runs.
    const auto now = std::chrono::steady_clock::now();
    if (config_.pooler && s.sent > 0) carried = now;
    if (config_.pooler && server.isOpen() && now - carried < idleLimit())
        letGo.start(std::chrono::duration_cast<std::chrono::milliseconds>(idleLimit()));
    else
        server.release();
    s.waiting = boxOpen ? box.waitingCount(config_.className) : 0;
    {
        std::lock_guard lock(shared_.mutex);
        const Status& was = shared_.status;
        s.sent += was.sent;
        s.refused += was.refused;
        if (s.refusedWhy) s.refusedWhy = was.refusedWhy;
        s.rounds = was.rounds + 1;
        shared_.status = s;
    }
    // The next round an interval after this one, unless asked for sooner.
    timer.start();
}

}  // namespace records
