// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/repeat.h"

#include "sheets/form12.h"
#include "sheets/numberedset.h"
#include "shell/forms.h"
#include "shell/sheetnumber.h"
#include "squares/drillform.h"

namespace records {

namespace {
// The program's own windows; the picture window goes with the one it stands over.
void leaveWindows(Forms& forms) {
    for (FormId id : {FormId::Form6, FormId::Form11, FormId::Form9, FormId::Form8, FormId::Form10,
                      FormId::Form12})
        forms.unload(id);
}

bool openDrill(Forms& forms, const Sheet& sheet, int problems, bool large, const QString& runId) {
    // Both checks stand before anything is touched, so a refusal here leaves the shown windows and
    // the shared Module1 as they were.
    if (!valid(sheet) || !offersCount(sheet.unit, problems)) return false;
    leaveWindows(forms);
    Module1& m = forms.m;
    m.menumode = 1;
    m.sizemode = large ? 2 : 1;
    m.unitno = static_cast<std::int16_t>(sheet.unit);
    m.probcount = static_cast<std::int16_t>(problems);
    auto* drill =
        qobject_cast<DrillForm*>(forms.show(sheet.isSquares() ? FormId::Form8 : FormId::Form10));
    if (!drill) return false;
    // The sheet goes into a copy. The shared module keeps just the mode, size, unit and count set
    // above, while the drill gets the copy together with the run's id.
    Module1 set = m;
    apply(sheet, set);
    drill->fixSet(set, runId);
    return true;
}
}  // namespace

bool openRepeat(Forms& forms, const Run& run) {
    return openDrill(forms, run.sheet, run.problems, run.large, run.id);
}

bool openPlanDrill(Forms& forms, const Plan& plan) {
    // A plan drills at the ordinary size, so sizemode becomes 1 here, where openRepeat sets 2 for
    // a run done large.
    return openDrill(forms, plan.sheet, plan.problems, false, plan.sheetRun);
}

QString openAnswerSheet(Forms& forms, const QString& number) {
    QString why;
    const auto n = sheetnumber::decode(number, &why);
    if (!n) return why;
    leaveWindows(forms);
    Module1& m = forms.m;
    m.menumode = n->list ? 3 : 2;
    m.sizemode = 1;
    m.probcount = static_cast<std::int16_t>(n->count);
    sheetnumber::makeset(*n, m);
    // The number is encoded again from what was decoded, so the sheet carries one spelling of it
    // however it was typed.
    m.sheetno = sheetnumber::encode(*n);
    auto* sheet = qobject_cast<Form12*>(forms.show(FormId::Form12));
    if (sheet) sheet->Command3_Click();
    return {};
}

}  // namespace records
