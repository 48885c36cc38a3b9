// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/analysis.h"
#include "records/run.h"
#include "records/targets.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The class at a glance: children × days of one unit and count, each cell the day's best time
// against the child's target, the class's figures per day, who needs help and why. Worked out
// from the runs alone, so that the window, its page and the tests see the same board.
namespace records {

// How a time stands against the child's target.
enum class Against {
    None,  // no time, or no target
    Met,   // at or under the target
    Near,  // over it by 20 % at the most
    Far,   // further
};
Against against(int seconds, int target);

// Which drills a board compares: one unit and count.
struct Track {
    int unit = 0;
    int problems = 0;
    bool operator==(const Track&) const = default;
};

struct BoardCell {
    int seconds = -1;  // the day's fastest finished run of the track; -1: none that day
    int wrong = 0;     // that run's wrong answers
    bool paper = false;
    // No run of the track that day, but its whole printed sheet done on paper (a hundred for
    // 50 or 30): the day is done, and its time is no time of the track's.
    bool printedSheet = false;
    Against mark = Against::None;
    bool present() const { return seconds >= 0; }
};

struct BoardRow {
    Child child;
    int target = 0;          // seconds; 0 when the child has none
    QList<BoardCell> cells;  // one per ClassBoard::days
    // The last day's time, when the child practised then.
    std::optional<int> today;
    // Seconds faster from the first day with a time to the last one; none with fewer than two.
    std::optional<int> improvement;
};

// The class's figures of a day, over the children with a time that day.
struct DayFigures {
    int count = 0;
    double median = 0;
    double mean = 0;
    double spread = 0;  // standard deviation, in seconds
};

struct ClassBoard {
    QDate from, to;     // to is never after the day the board was made
    QList<QDate> days;  // every day in from..to on which the class practised anything, and to
    Track track;
    QList<BoardRow> rows;       // the class's children, the guest left out
    QList<DayFigures> figures;  // one per day
};

// The tracks of finished runs among `runs`, the most practised first (then by unit and count).
QList<Track> boardTracks(const QList<Run>& runs);

// The board of `track` over from..to, cut at today: a run dated after today (a machine whose
// clock is ahead) or outside the days is left out, and the runs may come in any order.
ClassBoard makeBoard(const QList<Child>& children, const QList<Run>& runs, QDate from, QDate to,
                     QDate today, Track track, const Targets& targets);

enum class BoardSort {
    Name,         // by name
    Today,        // the fastest last day first, those without a time after
    Improvement,  // the most seconds faster first, those without after
};
// The rows' order for a sort, as indexes into board.rows; ties keep the class's order.
QList<int> boardOrder(const ClassBoard& board, BoardSort sort);

// Why a child is on the list of who needs help.
enum class HelpReason {
    NoFaster,      // not faster over the last five days with a time
    MoreMistakes,  // faster over those days, but with more wrong answers
    Absent,        // missed the class's last two practice days or more
    Fact,          // a fact missed on three days or more
};

struct HelpEntry {
    qint64 child = 0;
    QString name;
    HelpReason reason = HelpReason::NoFaster;
    int days = 0;          // Absent: days missed in a row; Fact: days the fact was missed
    QList<Fact> facts;     // Fact: those missed on three days or more, the most days first
    QString text() const;  // the reason in words a teacher reads at a glance
};

// Who needs help on the board's days, in the class's order, each reason an entry. Facts are
// counted over every unit in `runs`; times over the board's track.
QList<HelpEntry> whoNeedsHelp(const ClassBoard& board, const QList<Run>& runs);

// The class's missed facts of a hundred-square unit over the board's days, as the records
// window's grid; nullopt for a hundred-problem unit.
std::optional<HeatMap> classMisses(const ClassBoard& board, const QList<Run>& runs);

// A row of a hundred-square sheet, or a line (one problem) of a hundred-problem sheet, and the
// time the class takes on it.
struct SlowRow {
    int row = -1;           // hundred squares: the row header's number; else -1
    Fact fact;              // hundred problems: the line's problem
    double seconds = 0;     // the class's median of each child's mean seconds a problem on it
    int children = 0;       // children whose runs timed it
    QString label() const;  // "7 の ぎょう" or "56÷7＝"
    QString text() const;   // the label and "1もん 2.4びょう"
};

// The rows (or lines) of the board's track that take the class longest, the slowest first, at
// most `most`; empty without finished screen runs with problem times. Each child counts once,
// by the mean of its problems' times on the row over the board's days, and the class by the
// median of those, so one child stalling does not make a row the class's; a row only one child
// was timed on is left out when another has more. A run's first problem is left out: its time
// holds the start as well.
QList<SlowRow> slowRows(const ClassBoard& board, const QList<Run>& runs, int most = 5);

}  // namespace records
