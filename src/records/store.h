// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QList>
#include <QString>

#include <optional>

// Where runs and names are kept. The family's machine keeps them in a SQLite file; a school
// puts its server behind the same interface. Every call may fail (a full disk, a server that
// is away): failures come back as a Japanese message for a person, never as an exception.
namespace records {

struct Result {
    bool ok = true;
    QString message;  // Japanese, for a person, when !ok
    explicit operator bool() const { return ok; }
    static Result fail(const QString& why) { return {false, why}; }
};

// Why a name cannot be used; empty when it can. Trims nothing: the caller shows what was typed.
QString nameProblem(const QString& name, const QList<Child>& existing, qint64 ignoreId = -1);

class Store {
public:
    virtual ~Store() = default;

    // Names, in the order they were added.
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
};

}  // namespace records
