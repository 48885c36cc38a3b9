// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/schoolconfig.h"
#include "storage/store.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Sends a school machine's waiting runs to the server from a thread of its own, with its own
// connections to the outbox file and to the server: at start, whenever a run is kept, and
// every interval while the server is away. Nothing here ever waits for the network on the
// caller's thread.
namespace records {

class SchoolSync {
public:
    struct Status {
        bool connected = false;  // the last round reached the server and sent all it could
        QString message;         // Japanese, for a person; empty when all is well
        int waiting = 0;         // runs not yet on the server
        qint64 sent = 0;         // runs the server took since start
        // Runs the server refused for their data since start; they stay on the machine.
        qint64 refused = 0;
        QString refusedWhy;  // the last refusal's message
        qint64 rounds = 0;
    };

    SchoolSync(SchoolConfig config, QString outboxPath,
               std::chrono::milliseconds interval = std::chrono::minutes(1));
    ~SchoolSync();
    SchoolSync(const SchoolSync&) = delete;
    SchoolSync& operator=(const SchoolSync&) = delete;

    void start();
    void stop();
    // Asks for a round now.
    void wake();
    // Asks for a round and waits until it has ended; false on timeout.
    bool syncNow(std::chrono::milliseconds timeout);
    Status status() const;

private:
    void loop();

    const SchoolConfig config_;
    const QString outboxPath_;
    const std::chrono::milliseconds interval_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool woken_ = true;  // the first round runs at once
    qint64 started_ = 0;
    Status status_;
    std::thread thread_;
};

}  // namespace records
