// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/fonts.h"
#include "shell/forms.h"
#include "shell/module1.h"
#include "shell/picturestore.h"
#include "support/fakes.h"
#include "windows.h"

#include <QStringList>

// The whole program's windows on one record, with a clock and a random source the test
// controls, and the end of the program and the picture reports caught instead of acted on.
struct Program {
    Module1 m;
    FakeClock clock;
    SeededRandom random;
    QStringList reported;
    PictureStore pictures{[this](const QString& file, const QString& folder) {
        reported << file + QLatin1Char('|') + folder;
    }};
    Forms forms{m, pictures, clock, random};
    int ended = 0;

    Program() {
        defineWindows(forms);
        forms.setEndHandler([this] { ++ended; });
    }
    template <class F>
    F* show(FormId id) {
        return qobject_cast<F*>(forms.show(id));
    }
    int visibleCount() const {
        int n = 0;
        for (FormId id : {FormId::Form1, FormId::Form6, FormId::Form8, FormId::Form9,
                          FormId::Form10, FormId::Form11, FormId::Form12})
            if (forms.loaded(id) && forms.loaded(id)->isVisible()) ++n;
        return n;
    }
};
