// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/result.h"
#include "records/run.h"

#include <QByteArrayView>
#include <QDate>
#include <QIODevice>
#include <QList>
#include <QTime>

#include <span>
#include <vector>

// Every run of every child as CSV for a spreadsheet: UTF-8 with a byte-order mark (so that a
// spreadsheet in Japan reads it as UTF-8), a header row of Japanese column names, one row per
// run, CRLF line ends, fields quoted where they hold a comma, a quote or a line break. A text
// that a spreadsheet could take for a formula (= + - @, in ASCII or full width, after any
// spaces, or a leading tab or line break) gets a leading ' so that a name cannot run as one.
// The unit is named and the count written as a child counts it ("100もん").
namespace records {

// The columns, in order.
QStringList csvHeader();

// Writes to `out`, which must be open for writing; fails with NotWritten when it cannot write.
// A run of a child missing from `children` is written under "ゲスト".
Result writeCsv(QIODevice& out, const QList<Run>& runs, const QList<Child>& children);

// What the CSV writes of a run, and no more: what a store reads a run into when the CSV is all
// that is wanted of it (a whole Run holds a sheet of 1.4 KB).
struct CsvRun {
    QString id;
    qint64 child = guestId;
    QDate date;  // the start's wall-clock date and time, as Run::started gives them
    QTime time;
    int unit = 0;
    int problems = 0;
    bool large = false;
    int seconds = 0;
    int wrongCount = 0;
    std::vector<Fact> wrong;
    Ending ending = Ending::Passed;
    Source source = Source::Screen;
};

// The same file's bytes, as writeCsv writes them for the same runs.
QByteArray csvBytes(const QList<CsvRun>& runs, const QList<Child>& children);

// The same for rows whose texts stay where a store read them (a year of a class is ten
// thousand ids and lists, each made and freed for nothing): the id as its UTF-8 bytes, the
// missed facts a span; both must stay valid until the bytes are made.
struct CsvRow {
    QByteArrayView id;
    qint64 child = guestId;
    QDate date;
    QTime time;
    int unit = 0;
    int problems = 0;
    bool large = false;
    int seconds = 0;
    int wrongCount = 0;
    std::span<const Fact> wrong;
    Ending ending = Ending::Passed;
    Source source = Source::Screen;
};
QByteArray csvBytes(const std::vector<CsvRow>& rows, const QList<Child>& children);

}  // namespace records
