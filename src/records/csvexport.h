// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/result.h"
#include "records/run.h"

#include <QIODevice>
#include <QList>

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

}  // namespace records
