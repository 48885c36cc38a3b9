// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/board.h"
#include "records/plan.h"
#include "records/run.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The class's plan, kept on the school's server: the whole class does one unit and count day
// after day from a first day, and the teacher's board follows those days.
namespace records {

struct ClassPlan {
    int unit = 0;
    int problems = 100;
    QString sheetNo;  // the sheet every child does, as printed ("6H5S8Z"); empty: any sheet
    QDate first;
    int days = defaultPlanDays;
    QString madeBy;  // the server's login that made it
    QDateTime madeAt;
    QDate last() const { return first.addDays(days - 1); }
    Track track() const { return {unit, problems}; }
};

// Why the plan cannot be made; empty when it can. A sheet number is checked as the worksheet
// window checks a typed one, and must be of the plan's unit and of the count printed for it
// (the hundred for a plan of 50 or 30). Japanese, for the teacher.
QString classPlanProblem(const ClassPlan& plan);

// The number as it is kept: the six characters, whatever blanks or "No." were typed; empty
// when none was typed or it cannot be read.
QString keptSheetNo(const QString& typed);

// The days the board shows for the plan: the first day to today, never past the last day;
// before the first day, that day alone.
struct PlanDays {
    QDate from, to;
};
PlanDays planDays(const ClassPlan& plan, QDate today);

// Where the plan stands today, in plain words: "けいかく 3にちめ（14にちの うち）". The unit and
// count are the board's own to show.
QString planStanding(const ClassPlan& plan, QDate today);

// The runs that count for the plan: its unit and count, and on paper also the whole printed
// sheet of a plan of 50 or 30 (its time compares only with the hundred's); when the plan names
// a sheet, a paper run only of that sheet, by the hundred's number too. A screen run's sheet is
// not read for the board, so it counts by unit and count.
QList<Run> planRuns(const ClassPlan& plan, const QList<Run>& runs);

}  // namespace records
