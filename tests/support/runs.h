// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "problems/problemset.h"
#include "records/run.h"
#include "shell/module1.h"
#include "squares/squareset.h"
#include "support/fakes.h"

// A run as a drill would keep it, with a real set drawn by the unit's makeset.
inline records::Run makeRun(qint64 child, int unit, int problems, records::Ending ending,
                            int seconds, const QDateTime& started, std::uint64_t seed = 1) {
    Module1 m;
    m.unitno = static_cast<std::int16_t>(unit);
    // The default seed makes two calls for one unit draw the same set; a test that needs different
    // sets passes its own seed.
    SeededRandom rng(seed);
    if (unit <= squares::lastUnit) {
        squares::Order order{};
        squares::makeset(m, rng, order);
    } else {
        problems::makeset(m, rng);
    }
    records::Run r;
    r.id = records::newRunId();
    r.child = child;
    r.started = started;
    r.unit = unit;
    r.problems = problems;
    r.seconds = seconds;
    r.ending = ending;
    r.sheet = records::capture(m, unit);
    if (ending == records::Ending::Mistakes) {
        // The set ends at index 100, so a run of 30 problems begins at k = 71 and its mistakes are
        // 71 and 72. Both lie in the set only when problems is at least 2.
        const int k = 101 - problems;
        // A squares unit has one operation for the whole sheet, while the other units keep one for
        // each index.
        const int op = unit <= squares::lastUnit ? records::squaresOp(unit) : m.opkind[k];
        r.wrong = {{m.numa[k], m.numb[k], op}, {m.numa[k + 1], m.numb[k + 1], op}};
        r.wrongCount = 2;
    }
    return r;
}
