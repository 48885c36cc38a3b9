// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/store.h"

#include <QDateTime>

#include <numeric>

// Runs made to measure for the records tests and benchmarks: a valid sheet of the unit, a
// start time, a time on the clock and what went wrong.
namespace testruns {

inline records::Sheet sheetFor(int unit) {
    records::Sheet s;
    s.unit = unit;
    std::iota(s.cells.begin(), s.cells.end(), std::int8_t{0});
    for (int i = 0; i < 10; ++i) {
        s.colhead[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
        s.rowhead[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i);
    }
    for (std::size_t k = 0; k < s.problems.size(); ++k)
        s.problems[k] = {static_cast<int>(k % 9) + 1, static_cast<int>(k % 7) + 1,
                         static_cast<int>(k % 4) + 1};
    return s;
}

inline records::Run run(qint64 child, const QDateTime& started, int unit, int problems, int seconds,
                        records::Ending ending = records::Ending::Passed,
                        std::vector<records::Fact> wrong = {}) {
    records::Run r;
    r.id = records::newRunId();
    r.child = child;
    r.started = started;
    r.unit = unit;
    r.problems = problems;
    r.seconds = seconds;
    r.wrongCount = static_cast<int>(wrong.size());
    r.wrong = std::move(wrong);
    r.ending = ending;
    r.sheet = sheetFor(unit);
    return r;
}

// A morning of the test month.
inline QDateTime day(int d, int hour = 7, int minute = 5) {
    return QDateTime(QDate(2026, 11, 1).addDays(d - 1), QTime(hour, minute));
}

}  // namespace testruns
