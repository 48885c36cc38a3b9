// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/names.h"
#include "records/plan.h"
#include "records/result.h"
#include "records/run.h"
#include "records/targets.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Where runs and names are kept. The family's machine keeps them in a SQLite file; a school
// puts its server behind the same interface. Every call may fail (a full disk, a server that
// is away): failures come back as a kind of fault with its detail, never as an exception.
namespace records {

class Interrupt;

// Plans, in a store that keeps them: one a child at the most.
class PlanStore {
public:
    virtual ~PlanStore() = default;
    virtual std::optional<Plan> plan(qint64 child) = 0;
    // Keeps a new plan for plan.child in place of any earlier one; sets plan.id, and afterSeq
    // to the last run kept so far.
    virtual Result keepPlan(Plan& plan) = 0;
    virtual Result endPlan(qint64 child) = 0;
    // The family's own targets, kept beside the plans.
    virtual TargetEdits targets() = 0;
    // Keeps every entry of `changes`; an entry of 0 seconds goes back to the grade's target.
    virtual Result keepTargets(const TargetEdits& changes) = 0;
};

// Runs handed to a store that are not in it yet: in a journal on the disk, put in at the next
// start, or only in memory, lost when the program ends.
struct Waiting {
    int journaled = 0;
    QString journal;  // the file they wait in
    int inMemory = 0;
    int count() const { return journaled + inMemory; }
};

class Store {
public:
    virtual ~Store() = default;

    // Names, in the order they were added; the guest (id 0, "ゲスト") first. A name is kept
    // without its leading and trailing blanks. The guest cannot be renamed or removed, but
    // its grade can change.
    virtual QList<Child> children() = 0;
    virtual Result addChild(const QString& name, int grade, qint64* id = nullptr) = 0;
    virtual Result renameChild(qint64 id, const QString& name, int grade) = 0;
    // Removes the name and every run kept under it.
    virtual Result removeChild(qint64 id) = 0;
    virtual int runCount(qint64 child) = 0;

    // Keeps one run; run.id must be set. Keeping the same id again changes nothing.
    virtual Result keep(const Run& run) = 0;

    // The runs of one child, unit and problem count, oldest first (in the order kept, so a
    // clock set back never scrambles them).
    virtual QList<Run> runs(qint64 child, int unit, int problems) = 0;
    // Every run of every child, for export, in the order kept.
    virtual QList<Run> allRuns() = 0;
    // The child's latest run, if any.
    virtual std::optional<Run> latest(qint64 child) = 0;

    // One kept run by its id; a store may find it faster than among all its runs.
    virtual std::optional<Run> run(const QString& id) {
        for (const Run& r : allRuns())
            if (r.id == id) return r;
        return std::nullopt;
    }

    // Whether the last read of a child's runs may lack some (a school's server that did not
    // answer): a best or a graph from it is not the whole truth.
    virtual bool partial() const { return false; }

    // The store's plans, or none when it keeps no plans (a school's machines do not).
    virtual PlanStore* plans() = 0;

    // What a person must be told that is not the answer to one call (an old file moved aside,
    // a store that could not be opened), in the order it happened; each is given once.
    virtual QList<Result> takeNotice() { return {}; }

    // What keep() took and the store does not hold yet.
    virtual Waiting waiting() { return {}; }

    // What gives up the store's waits on the network from another thread; none for a store
    // that never waits on one.
    virtual std::shared_ptr<Interrupt> interrupt() const { return nullptr; }
};

}  // namespace records
