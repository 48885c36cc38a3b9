// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/plan.h"
#include "records/run.h"

#include <QString>

class Forms;

// The same sheet again: a kept run's or a plan's sheet drilled on screen, and a printed
// sheet's answers shown again from its number. Each takes the place of the windows shown.
namespace records {

// False, and nothing changed, when the run holds no sheet that can be drilled.
bool openRepeat(Forms& forms, const Run& run);
bool openPlanDrill(Forms& forms, const Plan& plan);
// The worksheet of the number in its answer view; a Japanese reason when the number is wrong,
// else empty.
QString openAnswerSheet(Forms& forms, const QString& number);

}  // namespace records
