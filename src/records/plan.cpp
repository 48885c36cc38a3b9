// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/plan.h"

#include "shell/unitselect.h"

#include <algorithm>
#include <set>

namespace records {

namespace {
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
    if (targetSeconds < 1 || targetSeconds >= limitSeconds)
        return QStringLiteral("めあての じかんは 1びょうから 49ふん59びょう までです。");
    return {};
}

int halfOf(int firstDaySeconds) {
    return std::max(1, (firstDaySeconds + 1) / 2);
}

bool onPlan(const Plan& plan, const Run& run) {
    return run.child == plan.child && run.unit == plan.unit && run.problems == plan.problems &&
           (run.seq == 0 || run.seq > plan.afterSeq) && run.finished() && run.sheet == plan.sheet;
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
        if (!p.bestSeconds || r.seconds < p.bestSeconds) p.bestSeconds = r.seconds;
        if (r.ending == Ending::Passed && r.seconds <= plan.targetSeconds) p.targetMet = true;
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
