// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/module1.h"
#include "squares/squareset.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// What is kept of a drill: who, when, which sheet, how long, what went wrong and how it ended.
// Plain data, shared by every store (the family's file and a school's server).
namespace records {

// How a run ended. The numbers are stored: never renumber.
enum class Ending : int {
    Passed = 1,     // every problem answered with no wrong answer
    Mistakes = 2,   // every problem answered, some after a wrong answer
    TimedOut = 3,   // the 50-minute limit stopped it
    Abandoned = 4,  // left with the back icon part-way
};

// Where a run came from. Stored numbers too.
enum class Source : int {
    Screen = 1,  // a drill on screen with a new set
    Repeat = 2,  // a drill on screen with the set of an earlier run
    Paper = 3,   // a printed sheet done on paper, entered afterwards
};

// One problem: for a hundred-square unit the column header (a) and row header (b); for a
// hundred-problem unit numa, numb and opkind as the record holds them (a division is divisor
// and quotient).
struct Fact {
    int a = 0;
    int b = 0;
    int op = 0;  // 1 +, 2 −, 3 ×, 4 ÷
    bool operator==(const Fact&) const = default;
};

// Every number of a problem, a header or a cell lies within 0..maxFactNumber; a store gives
// back nothing beyond it, and the school's server keeps nothing beyond it either.
inline constexpr int maxFactNumber = 99;
// A drill stops itself at 50 minutes; no run is longer than this.
inline constexpr int maxRunSeconds = 60 * 60;
// Whether a problem is one this program asks: both numbers in range, an operation 1..4.
bool valid(const Fact& fact);

// A problem set, enough to rebuild the sheet exactly.
struct Sheet {
    int unit = 0;
    // Hundred squares: the headers, and the cell number (x + 10 y) of problem k at cells[k - 1].
    std::array<std::int16_t, 10> colhead{};
    std::array<std::int16_t, 10> rowhead{};
    std::array<std::int8_t, 100> cells{};
    // Hundred problems: problem k at problems[k - 1].
    std::array<Fact, 100> problems{};

    bool isSquares() const { return unit >= 1 && unit <= 14; }
    bool operator==(const Sheet&) const = default;
};

// The set the record holds now, for the given unit.
Sheet capture(const Module1& m, int unit);
// Writes a kept set back into the record, as makeset would have left it: for hundred squares
// colhead, rowhead, numa, numb, cellx, celly; for hundred problems numa, numb, opkind only.
void apply(const Sheet& sheet, Module1& m);
// The hundred-square window's order[x][y] (the k of each cell) of a kept set, as makeset
// leaves it.
squares::Order order(const Sheet& sheet);
// Whether a kept set can be drilled: a unit 1..20, for hundred squares headers in range and
// every cell once, for hundred problems every problem valid. A store gives back only valid
// sheets, or an empty one (unit 0) when what it held was damaged.
bool valid(const Sheet& sheet);

// The operation of a hundred-square unit, as Fact::op.
int squaresOp(int unit);
// Problem k of the set the record holds, for the given unit.
Fact factAt(const Module1& m, int unit, int k);

struct Run {
    QString id;               // made on the machine that ran it; unique across machines
    qint64 child = 0;         // Child::id; 0 is the guest ("ゲスト")
    QDateTime started;        // local date and time the drill started
    int unit = 0;             // 1..20
    int problems = 0;         // probcount: 100, 50, 30, 20 or 10
    bool large = false;       // large display
    int seconds = 0;          // elapsed time as the clock showed it
    int wrongCount = 0;       // problems that had at least one wrong answer
    std::vector<Fact> wrong;  // those problems, in the order asked
    Ending ending = Ending::Passed;
    Source source = Source::Screen;
    QString repeatOf;  // Source::Repeat: the id of the run whose sheet was used
    QString sheetNo;   // the number printed on the sheet, for a paper run; else empty
    Sheet sheet;
    // Tenths of a second each problem took, from the previous right answer (or the start) to
    // its own, in the order asked: the problems answered right, so every one a finished run
    // asks. Empty for a paper run and for a run kept before drills timed their problems.
    std::vector<int> cellTimes;
    qint64 seq = 0;  // the store's own order of keeping; set by the store

    bool finished() const { return ending == Ending::Passed || ending == Ending::Mistakes; }
};

// The slack of a run's problem times against its clock: the clock counts whole seconds of the
// time of day and ticks just after each, the problems are timed to the millisecond.
inline constexpr int cellTimesSlackSeconds = 2;

// The problems k a drill of `problems` problems asks of a sheet, in the order asked: the last
// `problems` of the set, less those a hundred-square unit leaves out. Empty for an empty sheet.
std::vector<int> askedProblems(const Sheet& sheet, int problems);

// Whether every value of a run read back is one this program keeps: unit 1..20, a count of
// 10, 20, 30, 50 or 100, seconds 0..maxRunSeconds, a wrong count within the count, no more
// wrong problems than that count and each valid, a sheet valid or empty; problem times none,
// or one for each problem asked (at most that many for a run not finished), each and their
// sum within the run's seconds and cellTimesSlackSeconds. Nothing else is computed with.
bool withinRanges(const Run& run);
// The problem times' part of it, for a store that keeps a run whose times alone are damaged.
bool cellTimesWithin(const Run& run);

// A new Run::id: 128 random bits from the system's source, as 32 hex digits, so that runs made
// on two machines never share one and no machine can guess another's.
QString newRunId();

inline constexpr qint64 guestId = 0;  // the child runs are kept under when no name is picked

struct Child {
    qint64 id = 0;
    QString name;
    int grade = 1;  // 1..6
};

// Target time in seconds of a hundred squares of 100 problems for a grade (1–2: 2:00, 3–4:
// 1:30, 5–6: 1:20), scaled by the problem count for other counts and rounded to the second.
// Units 4, 5, 7 and 8 ask fewer than their probcount: pass squares::barmax(unit, probcount) to
// scale by what was asked. A grade outside 1..6 counts as the nearest one.
int targetSeconds(int grade, int problems);

}  // namespace records
