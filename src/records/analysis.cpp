// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/analysis.h"

#include "squares/drillclock.h"

#include "squares/squareset.h"

#include <tuple>

#include <map>

namespace records {

// Works out personal bests, a per-day series of times and a ten-by-ten count of wrong facts from
// lists of runs, keeping no state between calls. personalBest scans a list for the time one run
// beat, while personalBests walks a list once and gives one flag per run. graphSeries reads those
// flags by index as it folds the runs into days. heatMap settles its axes from the unit's header
// ranges before it places a fact.
bool sameTrack(const Run& a, const Run& b) {
    return a.child == b.child && a.unit == b.unit && a.problems == b.problems;
}

namespace {
// Whether a run takes part in the personal bests at all, as a best or as a time to beat.
// Writing on paper is not typing: paper times do neither.
bool countsForBest(const Run& r) {
    return r.ending == Ending::Passed && r.source != Source::Paper;
}
}  // namespace

std::optional<int> personalBest(const Run& run, const QList<Run>& earlier) {
    if (!countsForBest(run)) return std::nullopt;
    std::optional<int> fastest;
    for (const Run& e : earlier) {
        // Without the emptiness test, a run that has no id would skip all other runs without one
        // as if they were itself.
        if (!run.id.isEmpty() && e.id == run.id) continue;
        if (countsForBest(e) && sameTrack(run, e) && (!fastest || e.seconds < *fastest))
            fastest = e.seconds;
    }
    // After passed times of 70 and 65, a run of 60 returns 65 and a run of 65 returns nothing.
    if (fastest && run.seconds < *fastest) return fastest;
    return std::nullopt;
}

QList<bool> personalBests(const QList<Run>& track) {
    QList<bool> bests;
    bests.reserve(track.size());
    // One pass per track: the fastest passed time so far of each child, unit and count.
    std::map<std::tuple<qint64, int, int>, int> fastest;
    for (const Run& r : track) {
        bool best = false;
        if (countsForBest(r)) {
            const auto key = std::make_tuple(r.child, r.unit, r.problems);
            const auto it = fastest.find(key);
            if (it == fastest.end()) {
                fastest.emplace(key, r.seconds);
            } else if (r.seconds < it->second) {
                // Passed times of 70, 65, 65 and 60 on one track give false, true, false, true.
                best = true;
                it->second = r.seconds;
            }
        }
        // Runs that cannot be bests get a false too, so the flags stay in step with `track`, which
        // graphSeries relies on.
        bests.append(best);
    }
    return bests;
}

QList<DayPoint> graphSeries(const QList<Run>& track) {
    const QList<bool> bests = personalBests(track);
    std::map<QDate, DayPoint> days;
    for (qsizetype i = 0; i < track.size(); ++i) {
        const Run& r = track[i];
        if (!r.finished() || r.source == Source::Paper) continue;
        const QDate day = r.started.date();
        auto [it, fresh] = days.try_emplace(day);
        DayPoint& p = it->second;
        const bool passed = r.ending == Ending::Passed;
        // A new point holds 0 seconds, which no time could undercut, hence the test of `fresh`. A
        // pass in 90 replaces a run with mistakes in 60; of two equal times the earlier run stays.
        if (fresh || (passed && !p.passed) || (passed == p.passed && r.seconds < p.seconds)) {
            p.day = day;
            p.seconds = r.seconds;
            p.seq = r.seq;
            p.passed = passed;
        }
        if (bests[i]) p.best = true;
        if (!passed) ++p.wrongRuns;
    }
    QList<DayPoint> series;
    series.reserve(static_cast<qsizetype>(days.size()));
    for (const auto& [day, p] : days) series.append(p);
    return series;
}

std::optional<HeatMap> heatMap(int unit, const QList<Run>& runs) {
    if (unit < squares::firstUnit || unit > squares::lastUnit) return std::nullopt;
    const squares::UnitRule& rule = squares::rule(unit);
    HeatMap h;
    h.colOnes = rule.colHi - rule.colLo + 1 != 10;
    h.rowOnes = rule.rowHi - rule.rowLo + 1 != 10;
    for (int i = 0; i < 10; ++i) {
        h.colValue[i] = h.colOnes ? i : rule.colLo + i;
        h.rowValue[i] = h.rowOnes ? i : rule.rowLo + i;
    }
    const auto place = [](int v, int lo, bool ones) {
        // The second remainder keeps a negative value within 0 to 9: -3 gives 7.
        return ones ? ((v % 10) + 10) % 10 : v - lo;
    };
    for (const Run& r : runs) {
        if (r.unit != unit) continue;
        for (const Fact& f : r.wrong) {
            const int col = place(f.a, rule.colLo, h.colOnes);
            const int row = place(f.b, rule.rowLo, h.rowOnes);
            // A value outside a ten-value axis must go: column 12 of row 0 would otherwise count
            // as column 2 of row 1.
            if (col < 0 || col > 9 || row < 0 || row > 9) continue;
            const int n = ++h.counts[col + 10 * row];
            if (n > h.max) h.max = n;
        }
    }
    return h;
}

QString endingText(Ending ending) {
    switch (ending) {
        case Ending::Passed:
            return QStringLiteral("ぜんぶ せいかい");
        case Ending::Mistakes:
            return QStringLiteral("まちがい あり");
        case Ending::TimedOut:
            return QStringLiteral("じかん ぎれ");
        case Ending::Abandoned:
            return QStringLiteral("とちゅうで やめた");
    }
    return {};
}

QString clockText(int seconds) {
    return drillclock::secondsText(seconds);
}

}  // namespace records
