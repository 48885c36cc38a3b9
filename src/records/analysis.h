// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// What the records window and the drill show of kept runs, worked out without a widget.
namespace records {

// Whether two runs are counted against each other: the same child, unit and problem count.
bool sameTrack(const Run& a, const Run& b);

// The time a run beat, when it is a personal best: it passed, and it is faster than every
// earlier passed run in `earlier` on its track (other children, units and counts in `earlier`
// are ignored). A tie is not a best; runs with wrong answers, timed out or left part-way
// neither are bests nor count as times to beat. The first passed run of a track beats no time
// and so is not a best: it sets the first time to beat. The run itself in `earlier` (by id) is
// skipped, so `earlier` may be the store's runs read after keeping it. Paper runs are written,
// not typed: they are never bests and never times to beat.
std::optional<int> personalBest(const Run& run, const QList<Run>& earlier);

// personalBest of each run against the runs before it in the list (one track, oldest first).
QList<bool> personalBests(const QList<Run>& track);

// One point of the graph of time per day.
struct DayPoint {
    QDate day;            // local date the runs started
    int seconds = 0;      // the day's best finished run: fastest passed, else fastest finished
    qint64 seq = 0;       // that run's Run::seq
    bool passed = false;  // that run had no wrong answer
    bool best = false;    // a personal best was set that day (the point is then that best)
    int wrongRuns = 0;    // finished runs that day with wrong answers
};

// The graph of one track (oldest first, as a store gives it): one point per local day that
// has a finished run, in date order. Timed-out, part-way and paper runs give no point (the
// graph marks paper runs apart).
QList<DayPoint> graphSeries(const QList<Run>& track);

// How often each fact of a hundred-square unit went wrong, on a 10 × 10 grid. Each axis is by
// header value where the unit's headers of that kind are exactly ten values (0–9, 10–19,
// 1–10), else by the header's ones digit 0–9 (units 3, 6, 10, 11, 13: carrying and borrowing
// happen in the ones). Cells are by value, not by place on the sheet, since a set shuffles its
// headers.
struct HeatMap {
    std::array<int, 100> counts{};   // counts[col + 10 * row]
    std::array<int, 10> colValue{};  // header value of each column (a ones digit when colOnes)
    std::array<int, 10> rowValue{};
    bool colOnes = false;
    bool rowOnes = false;
    int max = 0;  // the largest count, 0 when nothing went wrong

    int at(int col, int row) const { return counts[col + 10 * row]; }
};

// nullopt for a hundred-problem unit. Runs of other units in `runs` are ignored.
std::optional<HeatMap> heatMap(int unit, const QList<Run>& runs);

// How a run ended, for a table: "ぜんぶ せいかい", "まちがい あり", "じかん ぎれ", "とちゅうで
// やめた".
QString endingText(Ending ending);

// Elapsed seconds as the drill clock shows them, "0:01:05", for files a spreadsheet reads as a
// duration; a window shows history::shortTime.
QString clockText(int seconds);

}  // namespace records
