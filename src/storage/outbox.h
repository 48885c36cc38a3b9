// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/connection.h"
#include "storage/store.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A school machine's own SQLite file: every run is written here first and waits until the
// server has it; the class's names are kept here too, so a machine that starts while the
// server is away still shows them. One object is one connection, for one thread.
namespace records {

class Outbox {
public:
    // Stays: kept on this machine alone, never sent (the guest's runs).
    enum class State : int { Waiting = 0, Sent = 1, Refused = 2, Stays = 3 };

    // purpose names its connection, which belongs to the thread that makes the outbox.
    Outbox(QString path, const QString& purpose);
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    Result open();

    // Keeps the run, as waiting unless told otherwise; the same id again changes nothing.
    Result add(const QString& className, const Run& run, State state = State::Waiting);
    QList<Run> waiting(const QString& className, int limit);
    int waitingCount(const QString& className);
    Result mark(const QString& id, State state);

    Result setRoster(const QString& className, const QList<Child>& children);
    QList<Child> roster(const QString& className);
    // The class whose names were kept last; empty when none were.
    QString lastClass();

    // This machine's runs of the class, in the order kept.
    QList<Run> runs(const QString& className, qint64 child, int unit, int problems);
    QList<Run> all(const QString& className);
    int count(const QString& className, qint64 child);
    // Runs left out of what was read because their text could not be read, so far.
    int unreadable() const { return int(unreadable_.size()); }

private:
    Result cannotKeep() const;
    QList<Run> select(const QString& where, const QVariantList& values, int limit = -1);

    QString path_;
    Connection connection_;
    QSqlDatabase db() const;
    QSet<QString> unreadable_;
};

}  // namespace records
