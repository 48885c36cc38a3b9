// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"
#include "shell/sheetnumber.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// A plan: one sheet done day after day, first aiming at no mistakes, then at speed, so that the
// falling time shows the child's progress rather than an easier or harder sheet.
namespace records {

inline constexpr int defaultPlanDays = 14;
inline constexpr int maxPlanDays = 60;

struct Plan {
    qint64 id = 0;
    qint64 child = 0;
    int unit = 0;
    int problems = 100;
    Sheet sheet;       // the one sheet of the plan
    QString sheetRun;  // the run whose sheet it is; empty for a sheet drawn for the plan
    QString sheetNo;   // a number whose set is the sheet; empty when none is known
    int days = defaultPlanDays;
    int targetSeconds = 0;
    QDate start;          // local day the plan was made
    qint64 afterSeq = 0;  // only runs kept after this one count, whatever the clock said
};

// Why a plan cannot be made; empty when it can. Japanese, for the parent.
QString planProblem(int unit, int problems, int days, int targetSeconds);

// Whether the unit offers the count on screen (the unit selection's buttons).
bool offersCount(int unit, int problems);

// The other target a plan may take: half the first day's time, never below one second.
int halfOf(int firstDaySeconds);

// How many problems the printed sheet of a count holds: a worksheet of 50 or 30 holds the whole
// hundred, so the child does the hundred on paper.
int printedCount(int problems);
int printedCount(const Plan& plan);

// The counts whose runs may be a plan's: its own, and its printed sheet's.
QList<int> countsOf(int problems);
QList<int> countsOf(const Plan& plan);

// Whether a run counts for the plan: the plan's child, unit, count and sheet, finished, and kept
// after the plan was made (or not written yet). Paper runs of the sheet count too, also of the
// whole printed sheet of a plan of 50 or 30.
bool onPlan(const Plan& plan, const Run& run);

// Whether the number's set is exactly the sheet.
bool rebuilds(const sheetnumber::Number& number, const Sheet& sheet);

// The number of a kept run (a paper run: drills on screen draw sets no number makes) whose set
// is exactly the sheet; empty when no run knows one.
QString numberOf(const Sheet& sheet, const QList<Run>& runs);

// The number the plan's printed sheet carries: of the plan's kind and count of sheet, its set
// the plan's sheet. Nothing for a plan whose sheet no number makes, or that prints a sheet no
// number has (a hundred-square grid of a unit numbered only as a list).
std::optional<sheetnumber::Number> printedNumber(const Plan& plan);

struct PlanProgress {
    int done = 0;            // days with at least one run of the plan
    int toGo = 0;            // days still to do
    bool doneToday = false;  // a run of the plan today already
    bool over = false;       // every day done
    // Times only of runs of the plan's count: a hundred done on paper is no time for 50.
    int bestSeconds = 0;      // fastest run of the plan; 0 before the first
    int firstDaySeconds = 0;  // best of the first day; 0 before it
    bool targetMet = false;   // a run without a mistake at or under the target
};

// Where the plan stands today, from the child's runs in any order.
PlanProgress progress(const Plan& plan, const QList<Run>& runs, QDate today);

}  // namespace records
