// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/result.h"
#include "records/schoolconfig.h"
#include "shell/worker.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// Hears, through the server's own notifications, that a machine has sent a run to the class,
// on a connection and a thread of its own, so that the window's questions never wait behind
// it nor it behind them. The notification carries only the run's id and class: the run is read
// by whoever is told, through its own rights. A connection that drops is said and made again
// every `retry` until it is back.
namespace records {

// The channel a class's runs are told on: from the class's number alone, never from a name.
QString classChannel(int classId);

class RunListener : public QObject {
    Q_OBJECT
public:
    explicit RunListener(SchoolConfig config, QObject* parent = nullptr);
    ~RunListener() override;
    RunListener(const RunListener&) = delete;
    RunListener& operator=(const RunListener&) = delete;

    // Connects and listens; nothing happens before.
    void start();
    // How often a dropped connection is tried again, and a live one checked.
    static constexpr std::chrono::milliseconds retry{1000};

signals:
    // A run was sent to the class.
    void arrived(const QString& runId);
    // Listening (ok), or not and why; said when it changes.
    void listening(const records::Result& state);

private:
    struct Side;
    std::shared_ptr<Side> side_;
    Worker worker_{QStringLiteral("listener"), QThread::LowPriority};
};

}  // namespace records
