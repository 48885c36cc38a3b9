// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clock.h"

QTime SystemClock::timeOfDay() const {
    return QTime::currentTime();
}

QDateTime SystemClock::dateTime() const {
    return QDateTime::currentDateTime();
}

// The clock's starting point is arbitrary, so one reading means nothing alone; fractions of a
// millisecond are cut off.
std::chrono::milliseconds SystemClock::steady() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}
