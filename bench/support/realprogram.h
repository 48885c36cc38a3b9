// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/clock.h"
#include "shell/forms.h"
#include "shell/picturestore.h"
#include "shell/random.h"
#include "squares/form8.h"
#include "windows.h"

#include <sys/resource.h>

// The program's windows on the real clock and random source, as the benchmarks run them.
struct RealProgram {
    Module1 m;
    SystemClock clock;
    TimerRandom random;
    PictureStore pictures{[](const QString&, const QString&) {}};
    Forms forms{m, pictures, clock, random};

    RealProgram() { defineWindows(forms); }

    // A hundred-square drill of unit 1, started.
    Form8* startedDrill() {
        m.menumode = 1;
        m.sizemode = 1;
        m.unitno = 1;
        m.probcount = 100;
        auto* drill = qobject_cast<Form8*>(forms.show(FormId::Form8));
        drill->Command1_Click();
        return drill;
    }
};

// CPU the process has used so far, user and system, in seconds.
inline double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
