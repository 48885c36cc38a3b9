// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clock.h"

QTime SystemClock::timeOfDay() const {
    return QTime::currentTime();
}
