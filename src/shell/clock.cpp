#include "shell/clock.h"

QTime SystemClock::timeOfDay() const {
    return QTime::currentTime();
}
