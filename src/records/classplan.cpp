// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/classplan.h"

#include "records/history.h"
#include "shell/sheetnumber.h"

namespace records {

// Checks a class plan, tells which of its days to show and how far along it is, and picks the runs
// that count for it. Typed sheet numbers are read through sheetnumber::decode in checking, keeping
// and matching alike, so the three agree on what is readable. A plan should pass classPlanProblem
// before planRuns gets it, because planRuns takes an unreadable number as no sheet named and lets
// paper runs of other sheets in.
QString keptSheetNo(const QString& typed) {
    const std::optional<sheetnumber::Number> n = sheetnumber::decode(typed);
    return n ? sheetnumber::encode(*n) : QString();
}

QString classPlanProblem(const ClassPlan& plan) {
    if (plan.unit < 1 || plan.unit > 20) return QStringLiteral("その もんだいは ありません。");
    // The unit is tested first, so offersCount is asked only about units 1 to 20.
    if (!offersCount(plan.unit, plan.problems))
        return QStringLiteral("その もんだいに その かずは ありません。");
    if (plan.days < 1 || plan.days > maxPlanDays)
        return QStringLiteral("ひにちは 1から %1にち までです。").arg(maxPlanDays);
    if (!plan.first.isValid()) return QStringLiteral("はじめの ひを えらんでください。");
    if (plan.sheetNo.trimmed().isEmpty()) return {};
    QString why;
    const std::optional<sheetnumber::Number> n = sheetnumber::decode(plan.sheetNo, &why);
    if (!n) return why;
    // A plan of 50 or 30 prints the whole hundred, which carries the hundred's number.
    if (n->unit != plan.unit || n->count != printedCount(plan.problems))
        return QStringLiteral("その プリントの ばんごうは「%1」の プリントです。")
            .arg(history::unitCaption(n->unit, n->count));
    return {};
}

PlanDays planDays(const ClassPlan& plan, QDate today) {
    if (today < plan.first) return {plan.first, plan.first};
    // The last day is the first plus days - 1: 14 days from the 1st end on the 14th, and from then
    // on the range stays put.
    return {plan.first, std::min(today, plan.last())};
}

QString planStanding(const ClassPlan& plan, QDate today) {
    if (today < plan.first)
        return QStringLiteral("けいかくは %1がつ%2にちから です")
            .arg(plan.first.month())
            .arg(plan.first.day());
    if (today > plan.last())
        return QStringLiteral("けいかく（%1にち）は おわりました").arg(plan.days);
    // The first day is day 1, hence the added one.
    return QStringLiteral("けいかく %1にちめ（%2にちの うち）")
        .arg(plan.first.daysTo(today) + 1)
        .arg(plan.days);
}

QList<Run> planRuns(const ClassPlan& plan, const QList<Run>& runs) {
    const std::optional<sheetnumber::Number> sheet = sheetnumber::decode(plan.sheetNo);
    const QList<int> counts = countsOf(plan.problems);
    // The printed sheet of 50 or 30 carries the hundred's number: the same set, its whole count.
    auto ofSheet = [&](const Run& r) {
        const std::optional<sheetnumber::Number> n = sheetnumber::decode(r.sheetNo);
        // `sheet` is read without a test here, so callers must check it first. The count is held
        // against the run's own, so a hundred done for a plan of 50 still matches.
        return n && n->unit == sheet->unit && n->list == sheet->list && n->seed == sheet->seed &&
               n->count == r.problems;
    };
    QList<Run> out;
    for (const Run& r : runs) {
        if (r.unit != plan.unit) continue;
        const bool paper = r.source == Source::Paper;
        if (r.problems != plan.problems && !(paper && counts.contains(r.problems))) continue;
        // Testing `sheet` first keeps ofSheet from reading an empty optional.
        if (sheet && paper && !ofSheet(r)) continue;
        out << r;
    }
    return out;
}

}  // namespace records
