// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sheets/form12.h"
#include "shell/form9.h"
#include "squares/drillform.h"
#include "support/program.h"

#include <QTest>

// A print run as the unit selection starts it: the unit's button, then the drill window's
// first timer tick, which hands over to the worksheet.
// A button index from unitselect::buttonCount on is a "20" or "10" button, Command3.
inline Form12* printRun(Program& p, int menumode, int buttonIndex) {
    p.m.menumode = static_cast<std::int16_t>(menumode);
    p.m.sizemode = 1;
    auto* units = p.show<Form9>(FormId::Form9);
    QTest::mouseClick(buttonIndex < unitselect::buttonCount
                          ? units->Command1[buttonIndex]
                          : units->Command3[buttonIndex - unitselect::buttonCount],
                      Qt::LeftButton);
    auto* drill =
        qobject_cast<DrillForm*>(p.forms.loaded(p.m.unitno >= 15 ? FormId::Form10 : FormId::Form8));
    if (!drill || !drill->Timer3->isActive()) return nullptr;
    drill->Timer3_Timer();
    return p.forms.loadedAs<Form12>(FormId::Form12);
}

inline bool buttonsVisible(const Form12* f) {
    return f->Command1->isVisible() && f->Command2->isVisible() && f->Command3->isVisible() &&
           f->Image1->isVisible() && f->Image2->isVisible();
}
