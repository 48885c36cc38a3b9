// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/schoolconfig.h"
#include "shell/worker.h"
#include "storage/store.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>

// Sends a school machine's waiting runs to the server from a thread of its own, with its own
// connections to the outbox file and to the server: at start, whenever a run is kept, and
// every interval while the server is away. Nothing here ever waits for the network on the
// caller's thread, and stopping waits for it two seconds at most.
namespace records {

class Interrupt;

class SchoolSync {
public:
    struct Status {
        bool connected = false;  // the last round reached the server and sent all it could
        Result fault;            // what went wrong in the last round, if anything
        int waiting = 0;         // runs not yet on the server
        qint64 sent = 0;         // runs the server took since start
        // Runs the server refused for their data since start; they stay on the machine.
        qint64 refused = 0;
        Result refusedWhy;  // the last refusal
        qint64 rounds = 0;
    };

    // interrupt: what gives up the sender's waits on the server; none given, its own.
    SchoolSync(SchoolConfig config, QString outboxPath,
               std::chrono::milliseconds interval = std::chrono::minutes(1),
               std::shared_ptr<Interrupt> interrupt = nullptr);
    ~SchoolSync();
    SchoolSync(const SchoolSync&) = delete;
    SchoolSync& operator=(const SchoolSync&) = delete;

    void start();
    // Cuts the sender's connection and waits at most a second for the round under way; what
    // it has not sent by then stays in the outbox for the next start.
    void stop();
    // Asks for a round now.
    void wake();
    // Asks for a round and waits until it has ended; false on timeout, or as soon as the
    // interrupt ends.
    bool syncNow(std::chrono::milliseconds timeout);
    Status status() const;

private:
    struct Sender;  // the connections and the round's timer, all on the worker's thread
    struct Shared;  // with the worker's jobs, which may outlive this object
    static void roundIfAsked(Shared& shared);

    const SchoolConfig config_;
    const QString outboxPath_;
    const std::chrono::milliseconds interval_;
    const std::shared_ptr<Interrupt> interrupt_;
    std::shared_ptr<Shared> shared_;
    std::atomic<bool> started_ = false;
    Worker worker_;
};

}  // namespace records
