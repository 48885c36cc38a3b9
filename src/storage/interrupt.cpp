// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/interrupt.h"

#include "storage/libpq.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <sys/socket.h>

#include <thread>

namespace records {

namespace {

using Pq = Libpq;

// Stops database work from another thread, first by asking the server and then by shutting the
// socket. An Interrupt keeps the stop flags and weak references to its Lines; each Line guards its
// connection's cancel handle, socket and running statement with a mutex of its own. The
// connection's thread calls attach after opening and detach before closing, and holds a Statement
// around each command. This thread-local pointer carries the current Interrupt to code that asks
// for ambient.
thread_local std::shared_ptr<Interrupt> current;

}  // namespace

void Interrupt::cancel() {
    // The live lines are gathered under the lock and called after it is released, so the group's
    // mutex is never held while a line's is taken. A line made later is not in this list but finds
    // the flag through stopped().
    std::vector<std::shared_ptr<Line>> lines;
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        for (const std::weak_ptr<Line>& l : lines_)
            if (auto one = l.lock()) lines.push_back(std::move(one));
    }
    for (const auto& one : lines) one->cancel();
}

void Interrupt::resume() {
    const std::lock_guard lock(mutex_);
    // Lifts a cancel only: after end(), stopped() stays true.
    cancelled_ = false;
}

void Interrupt::end() {
    std::vector<std::shared_ptr<Line>> lines;
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        for (const std::weak_ptr<Line>& l : lines_)
            if (auto one = l.lock()) lines.push_back(std::move(one));
    }
    // Unlike cancel, this gives no grace time and cuts idle connections too.
    for (const auto& one : lines) one->cut();
}

bool Interrupt::stopped() const {
    const std::lock_guard lock(mutex_);
    return cancelled_ || ended_;
}

bool Interrupt::ended() const {
    const std::lock_guard lock(mutex_);
    return ended_;
}

// self must be the pointer that owns this object: the line keeps its group alive through it, while
// the group holds the line weakly, so neither keeps the other for ever. Expired entries are
// dropped here, so the list does not grow with each reconnection.
std::shared_ptr<Interrupt::Line> Interrupt::line(const std::shared_ptr<Interrupt>& self) {
    auto made = std::make_shared<Line>(self);
    const std::lock_guard lock(mutex_);
    std::erase_if(lines_, [](const std::weak_ptr<Line>& l) { return l.expired(); });
    lines_.push_back(made);
    return made;
}

std::shared_ptr<Interrupt> Interrupt::ambient() {
    return current;
}

Interrupt::Ambient::Ambient(std::shared_ptr<Interrupt> interrupt)
    : before_(std::exchange(current, std::move(interrupt))) {}

Interrupt::Ambient::~Ambient() {
    // Ambients nest: each puts back what it found, so they must end in reverse order on the thread
    // that made them.
    current = std::move(before_);
}

Interrupt::Line::~Line() = default;

void Interrupt::Line::attach(const QSqlDatabase& db) {
    const Pq& pq = Pq::get();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type by libpq's struct or by its typedef.
    const char* type = handle.typeName();
    if (!pq.found || !type || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        return;
    PGconn* conn = *static_cast<PGconn* const*>(handle.constData());
    if (!conn) return;
    // The cancel object holds its own copy of what it needs to reach the server, so a cancelling
    // thread may still use it after the connection has closed. Shared ownership frees it when the
    // last user lets go.
    std::shared_ptr<void> canceller(pq.getCancel(conn), [free = pq.freeCancel](void* c) {
        if (c) free(static_cast<PGcancel*>(c));
    });
    const std::lock_guard lock(mutex_);
    canceller_ = std::move(canceller);
    socket_ = pq.socket(conn);
}

void Interrupt::Line::detach() {
    const std::lock_guard lock(mutex_);
    canceller_.reset();
    // A timer still waiting in cancel finds -1 and leaves alone a descriptor that may by then
    // belong to something else.
    socket_ = -1;
}

Interrupt::Line::Statement::Statement(Line& line) : line_(line) {
    const std::lock_guard lock(line_.mutex_);
    line_.busy_ = true;
    // The number tells one statement from the next for the delayed cut. busy_ is a single flag, so
    // statements on a line must not overlap.
    ++line_.statements_;
}

Interrupt::Line::Statement::~Statement() {
    const std::lock_guard lock(line_.mutex_);
    line_.busy_ = false;
}

void Interrupt::Line::cancel() {
    std::shared_ptr<void> canceller;
    quint64 statement = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!busy_) return;
        canceller = canceller_;
        statement = statements_;
    }
    // The server is asked to stop the statement; one that hangs never answers, so the asking
    // is let go, and the connection cut if the statement still runs a moment later.
    if (canceller)
        std::thread([canceller] {
            char why[256];
            // This call blocks while it contacts the server, hence a thread of its own. Its
            // outcome is not used: the timer below decides by whether the statement still runs.
            Pq::get().cancel(static_cast<PGcancel*>(canceller.get()), why, sizeof why);
        }).detach();
    // self keeps the line alive through the wait. If statement 7 was cancelled and 8 has begun by
    // the time it ends, the numbers differ and 8 is left running.
    std::thread([self = shared_from_this(), statement] {
        std::this_thread::sleep_for(cutAfter);
        const std::lock_guard lock(self->mutex_);
        if (self->busy_ && self->statements_ == statement && self->socket_ >= 0)
            ::shutdown(self->socket_, SHUT_RDWR);
    }).detach();
}

// The connection's thread closes the socket only after detach(), under the same lock: the
// socket shut here is always this connection's.
void Interrupt::Line::cut() {
    const std::lock_guard lock(mutex_);
    if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
}

}  // namespace records
