// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/result.h"
#include "records/run.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Runs not yet in the records file, on the disk all the same: one line of JSON per run in a
// small file beside it ("records.sqlite.journal"), or in the user's state folder when that
// folder cannot be written. Each line is written whole and reaches the disk before add()
// returns, so a run survives a program that ends, a crash or a power cut. Any number of
// stores and programs may use one journal at once: every change holds the file's lock, and a
// file replaced meanwhile is opened again. Every call may come from any thread.
namespace records {

class Journal {
public:
    explicit Journal(const QString& recordsPath);

    // Adds the run unless its id is there already; where tells the file it is in.
    Result add(const Run& run, QString* where = nullptr) const;
    // Every run waiting, in both places, oldest start first.
    QList<Run> runs() const;
    // Takes the runs with these ids out; a file left empty goes.
    void remove(const QSet<QString>& ids) const;
    // The file runs wait in now: the first place that has one, else the usual place.
    QString where() const;
    QStringList places() const { return {beside_, spare_}; }

    // $XDG_STATE_HOME/hyakumasu, or ~/.local/state/hyakumasu.
    static QString spareFolder();

private:
    QString beside_;
    QString spare_;
};

}  // namespace records
