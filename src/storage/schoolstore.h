// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/schoolconfig.h"
#include "shell/worker.h"
#include "storage/outbox.h"
#include "storage/schoolsync.h"
#include "storage/store.h"
#include "storage/teacherqueries.h"

#include <chrono>
#include <functional>
#include <memory>

// The store of a school machine: names are the class's names from the server, runs are kept
// in the machine's outbox file at once and sent to the server in the background. A child
// changes seats, so her runs are read from the server, with this machine's runs that are not
// there yet added. The guest is nobody the teacher knows: its runs stay on the machine.
namespace records {

class Interrupt;
class PgStore;

class SchoolStore : public Store {
public:
    // sending false: a second store on the same outbox that only reads (a records window).
    SchoolStore(SchoolConfig config, QString outboxPath,
                std::chrono::milliseconds interval = std::chrono::minutes(1), bool sending = true);
    ~SchoolStore() override;

    // Opens the outbox and starts sending. A failure here still leaves a working drill. With
    // settings that cannot be used, nothing is sent: the runs wait for them to be mended.
    Result open();
    SchoolSync& sync() { return sync_; }
    const SchoolConfig& config() const { return config_; }
    // Whether the last read of a child's runs had to do without the server (away, or slower
    // than readLimit): what it gave may lack runs played on other machines.
    bool partial() const override { return partial_; }
    // How long a read waits for the server before it answers with this machine's runs alone.
    static constexpr std::chrono::seconds readLimit{3};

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
    std::optional<Run> run(const QString& id) override;
    // What the sending thread last had to say (a server away, a refused login), and runs of
    // the outbox that could not be read, once.
    QList<Result> takeNotice() override;
    std::shared_ptr<Interrupt> interrupt() const override { return interrupt_; }

private:
    // The server's connection for reads, on a thread of its own so that a read can be given
    // up on; one read at a time, and none begins while a given-up one still hangs.
    struct Reader;
    template <class T>
    Answer<T> fromServer(std::function<Answer<T>(PgStore&)> work, T none);

    SchoolConfig config_;
    QString className_;  // the class whose runs and names these are
    // The store's, its sender's and its reader's server connections: the one who made the
    // store's, else its own.
    std::shared_ptr<Interrupt> interrupt_;
    Outbox box_;
    SchoolSync sync_;
    bool sending_;
    Result lastNotice_;
    qint64 refusedSeen_ = 0;
    int unreadableSeen_ = 0;
    bool partial_ = false;
    std::shared_ptr<Reader> reader_;
    Worker readWorker_;
};

// The store of this machine: a school's when the system settings name one, else the
// family's file. Settings that cannot be used still give the school's, and say why in outcome.
// Reads the settings, so it belongs after the first window, off the GUI thread.
std::unique_ptr<Store> openMachineStore(Result& outcome, bool sending = true);

}  // namespace records
