// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/schoolconfig.h"
#include "storage/outbox.h"
#include "storage/schoolsync.h"
#include "storage/store.h"

#include <memory>

// The store of a school machine: names are the class's names from the server, runs are kept
// in the machine's outbox file at once and sent to the server in the background.
namespace records {

class SchoolStore : public Store {
public:
    // sending false: a second store on the same outbox that only reads (a records window).
    SchoolStore(SchoolConfig config, QString outboxPath,
                std::chrono::milliseconds interval = std::chrono::minutes(1), bool sending = true);
    ~SchoolStore() override;

    // Opens the outbox and starts sending. A failure here still leaves a working drill.
    Result open();
    SchoolSync& sync() { return sync_; }
    const SchoolConfig& config() const { return config_; }

    QList<Child> children() override;
    Result addChild(const QString& name, int grade, qint64* id = nullptr) override;
    Result renameChild(qint64 id, const QString& name, int grade) override;
    Result removeChild(qint64 id) override;
    int runCount(qint64 child) override;
    Result keep(const Run& run) override;
    PlanStore* plans() override { return nullptr; }  // plans stay with a family's file
    QList<Run> runs(qint64 child, int unit, int problems) override;
    QList<Run> allRuns() override;
    std::optional<Run> latest(qint64 child) override;
    // What the sending thread last had to say (a server away, a refused login), and runs of
    // the outbox that could not be read, once.
    QList<Result> takeNotice() override;

private:
    SchoolConfig config_;
    Outbox box_;
    SchoolSync sync_;
    bool sending_;
    Result lastNotice_;
    qint64 refusedSeen_ = 0;
    int unreadableSeen_ = 0;
};

// The store of this machine: a school's when the system settings name one, else the
// family's file. Settings that cannot be used give the family's file and say why in outcome.
// Reads the settings, so it belongs after the first window, off the GUI thread.
std::unique_ptr<Store> openMachineStore(Result& outcome, bool sending = true);

}  // namespace records
