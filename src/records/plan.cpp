// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/plan.h"

#include "sheets/numberedset.h"
#include "sheets/sheets.h"
#include "shell/unitselect.h"

#include <algorithm>
#include <set>

namespace records {

namespace {
// Decides whether a plan may be made, which runs count for it and how far it has come, working
// from the arguments and keeping nothing between calls. progress passes the runs through onPlan,
// which matches child, unit, count, order and sheet. numberOf and printedNumber give back a number
// only after rebuilds has made its set and found it equal to the sheet.
constexpr int limitSeconds = 50 * 60;
}

bool offersCount(int unit, int problems) {
    return unitselect::offers(unit, problems);
}

QString planProblem(int unit, int problems, int days, int targetSeconds) {
    if (unit < 1 || unit > 20) return QStringLiteral("その たんげんは ありません。");
    if (!offersCount(unit, problems))
        return QStringLiteral("その たんげんに その もんだいの かずは ありません。");
    if (days < 1 || days > maxPlanDays)
        return QStringLiteral("にっすうは 1から %1 までです。").arg(maxPlanDays);
    // The limit itself is refused: 50 * 60 is 3000, so 2999 seconds, the 49:59 of the message, is
    // the longest target.
    if (targetSeconds < 1 || targetSeconds >= limitSeconds)
        return QStringLiteral("めあての じかんは 1びょうから 49ふん59びょう までです。");
    return {};
}

// Rounds up: 61 seconds give 62 / 2 = 31. A time of 0 gives 0, raised to 1, the smallest target
// planProblem takes.
int halfOf(int firstDaySeconds) {
    return std::max(1, (firstDaySeconds + 1) / 2);
}

int printedCount(int problems) {
    Module1 m;
    m.probcount = static_cast<std::int16_t>(problems);
    return sheets::printed(m);
}

int printedCount(const Plan& plan) {
    return printedCount(plan.problems);
}

QList<int> countsOf(int problems) {
    const int printed = printedCount(problems);
    return printed == problems ? QList<int>{problems} : QList<int>{problems, printed};
}

QList<int> countsOf(const Plan& plan) {
    return countsOf(plan.problems);
}

bool onPlan(const Plan& plan, const Run& run) {
    // The printed count is taken from paper alone: where a plan of 50 prints 100, a paper run of
    // 100 counts and a screen run of 100 does not.
    const bool count = run.problems == plan.problems ||
                       (run.source == Source::Paper && run.problems == printedCount(plan));
    return run.child == plan.child && run.unit == plan.unit && count &&
           (run.seq == 0 || run.seq > plan.afterSeq) && run.finished() && run.sheet == plan.sheet;
}

bool rebuilds(const sheetnumber::Number& number, const Sheet& sheet) {
    if (number.unit != sheet.unit) return false;
    Module1 m;
    sheetnumber::makeset(number, m);
    return capture(m, number.unit) == sheet;
}

QString numberOf(const Sheet& sheet, const QList<Run>& runs) {
    for (const Run& r : runs) {
        if (r.sheetNo.isEmpty() || !(r.sheet == sheet)) continue;
        // The number is decoded and encoded again, so the text returned has encode's form,
        // whatever way it was kept in the run.
        const auto n = sheetnumber::decode(r.sheetNo);
        if (n && rebuilds(*n, sheet)) return sheetnumber::encode(*n);
    }
    return {};
}

std::optional<sheetnumber::Number> printedNumber(const Plan& plan) {
    const auto kept = sheetnumber::decode(plan.sheetNo);
    if (!kept) return std::nullopt;
    // The number of the sheet printed: the same seed, the plan's kind and count of sheet.
    const sheetnumber::Number n{kept->unit, !plan.sheet.isSquares(), kept->seed,
                                printedCount(plan)};
    // hasSheet goes first, so that rebuilds makes no set for a unit, kind and count that have no
    // sheet.
    if (!sheetnumber::hasSheet(n.unit, n.list, n.count) || !rebuilds(n, plan.sheet))
        return std::nullopt;
    return n;
}

PlanProgress progress(const Plan& plan, const QList<Run>& runs, QDate today) {
    PlanProgress p;
    std::set<QDate> days;
    QDate first;
    for (const Run& r : runs) {
        if (!onPlan(plan, r)) continue;
        const QDate d = r.started.date();
        days.insert(d);
        if (d == today) p.doneToday = true;
        // A paper run of another count has marked its day as done by now, but must not reach the
        // times below.
        if (r.problems != plan.problems) continue;
        if (!p.bestSeconds || r.seconds < p.bestSeconds) p.bestSeconds = r.seconds;
        if (r.ending == Ending::Passed && r.seconds <= plan.targetSeconds) p.targetMet = true;
        // Runs come in any order, so an earlier date starts the first day again: 70 seconds on the
        // 5th, then 90 on the 4th, leave 90.
        if (!first.isValid() || d < first) {
            first = d;
            p.firstDaySeconds = r.seconds;
        } else if (d == first && (!p.firstDaySeconds || r.seconds < p.firstDaySeconds)) {
            p.firstDaySeconds = r.seconds;
        }
    }
    p.done = static_cast<int>(days.size());
    p.toGo = std::max(0, plan.days - p.done);
    p.over = p.toGo == 0;
    return p;
}

}  // namespace records
