// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Every form a run takes outside memory, and the one place that turns it into each and back:
// the family's file (compact bytes), a school machine's outbox (a whole run as JSON) and the
// school's server (JSON columns, and the start as text). Every reader checks what it reads and
// gives nullopt for anything this program would not have written; nothing is cast unchecked.
namespace records {

// The compact stored forms of a sheet and of a list of facts, the same in every store. Each
// starts with a format byte, so a later form can be read beside this one. Numbers are
// little-endian 16-bit; a fact is a, b, op in 5 bytes.
//   sheet, hundred squares:  1, unit, colhead ×10, rowhead ×10, cells ×100 (1 byte each)
//   sheet, hundred problems: 1, unit, fact ×100
//   facts:                   1, fact ×n
QByteArray encodeSheet(const Sheet& sheet);
// nullopt for a damaged or unknown form, or a sheet that is not valid().
std::optional<Sheet> decodeSheet(const QByteArray& bytes);

QByteArray encodeFacts(const std::vector<Fact>& facts);
std::optional<std::vector<Fact>> decodeFacts(const QByteArray& bytes);

// A run's problem times (Run::cellTimes) in every store: 1, then each time as an unsigned
// 16-bit number of tenths. No times are no bytes (a NULL column, no key).
QByteArray encodeCellTimes(const std::vector<int>& tenths);
// nullopt for another form, an odd length or more than 100 times; empty bytes are no times.
std::optional<std::vector<int>> decodeCellTimes(const QByteArray& bytes);

// Compact JSON: the wrong problems and the sheet go to the server in jsonb columns, and a whole
// run waits in the machine's outbox in this form.
QByteArray factsJson(const std::vector<Fact>& facts);  // [[a,b,op],...]
// nullopt unless an array of at most 100 valid() problems [a,b,op] of whole numbers.
std::optional<std::vector<Fact>> factsFromJson(const QByteArray& json);

// {"unit":u,"col":[10],"row":[10],"cells":[100]} or {"unit":u,"problems":[[a,b,op] ×100]}
QByteArray sheetJson(const Sheet& sheet);
// nullopt for text that is no sheet, a key more or less, an array of another length, a number
// that is not whole or out of range, or a sheet that is not valid().
std::optional<Sheet> sheetFromJson(const QByteArray& json);

// The problem times go in as their compact form in base64 ("cellTimes"), absent when none.
QByteArray runJson(const Run& run);
// nullopt when the text is not a run this program wrote: not JSON, another version, no id, an
// unreadable start, an ending or source outside its enum. A damaged list of wrong problems,
// sheet or problem times is left empty, as every store gives them, and the run still read.
std::optional<Run> runFromJson(const QByteArray& json);

// When a run started, as every store writes it: ISO 8601 with milliseconds and the offset from
// UTC, so the local date and time it was stay whatever the zone later, as in
// 2026-04-06T16:30:05.250+09:00. A column without a zone (the server's timestamp) keeps the
// wall clock and drops the offset.
QString stampText(const QDateTime& t);
// Reads that form and every earlier one: without milliseconds, without an offset (the local
// time), with "Z", and PostgreSQL's own text of a timestamp (a blank for the T, up to
// microseconds). nullopt for anything else, a date or time that does not exist included.
std::optional<QDateTime> stampFrom(const QString& text);

// The stored numbers of the enums; nullopt for a number the enum does not have.
std::optional<Ending> endingFrom(int stored);
std::optional<Source> sourceFrom(int stored);

}  // namespace records
