// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

// A class's names from a spreadsheet's CSV file: a name in the first column, a grade 1..6 in
// the second if there is one, an optional header row. UTF-8 (with or without a byte-order
// mark) or Shift_JIS, as older spreadsheets in Japan write it.
namespace records {

struct RosterRow {
    int line = 0;  // 1-based, for messages
    QString name;
    int grade = 1;
};

struct RosterImport {
    QString refused;        // the whole file could not be read; Japanese, for a person
    QList<RosterRow> rows;  // the names that can be added, in the file's order
    QStringList already;    // names of the file the class has already, as the class writes them
    QStringList problems;   // one Japanese line per row left out for a fault of its own
};

inline constexpr qsizetype kRosterMaxBytes = 1 << 20;
// The most names one file may hold: more is not one class's list.
inline constexpr int kRosterMaxNames = 1000;

// Lines read so far of the file's lines; called now and then, from the reading thread.
using RosterProgress = std::function<void(qsizetype done, qsizetype total)>;

// existing: the class's names now, so that a name already there is counted, not added.
RosterImport readRoster(const QByteArray& bytes, int defaultGrade, const QList<Child>& existing,
                        const RosterProgress& progress = {});

}  // namespace records
