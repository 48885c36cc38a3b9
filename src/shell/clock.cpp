#include "shell/clock.h"

QTime SystemClock::timeOfDay() const {
    return QTime::currentTime();
}

QDateTime SystemClock::dateTime() const {
    return QDateTime::currentDateTime();
}
