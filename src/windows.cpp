// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows.h"

#include "problems/form10.h"
#include "sheets/form12.h"
#include "shell/form1.h"
#include "shell/form11.h"
#include "shell/form6.h"
#include "shell/form9.h"
#include "squares/form8.h"

// Registers one maker for each FormId and builds no window itself: a form's constructor runs only
// when its lambda is called, with the Forms given then.
void defineWindows(Forms& forms) {
    forms.define(FormId::Form1, [](Forms& f) { return new Form1(f); });
    forms.define(FormId::Form11, [](Forms& f) { return new Form11(f); });
    forms.define(FormId::Form6, [](Forms& f) { return new Form6(f); });
    forms.define(FormId::Form9, [](Forms& f) { return new Form9(f); });
    forms.define(FormId::Form8, [](Forms& f) { return new Form8(f); });
    forms.define(FormId::Form10, [](Forms& f) { return new Form10(f); });
    // A maker keeps no pointer to what it returns, so calling it twice makes two windows.
    forms.define(FormId::Form12, [](Forms& f) { return new Form12(f); });
}
