// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/clocktimer.h"

#include "shell/clock.h"

namespace {
// Lands the tick safely after the second has turned, within the platform's timer slack.
constexpr int pastTheSecondMs = 2;
}  // namespace

ClockTimer::ClockTimer(const Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), timer_(this) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ClockTimer::fire);
}

void ClockTimer::setInterval(int ms) {
    interval_ = ms;
    if (ms == 0) {
        timer_.stop();
        return;
    }
    timer_.start(ms);
}

void ClockTimer::fire() {
    if (interval_ == 0) return;
    emit timeout();
    // The tick's handler may have stopped or restarted the clock.
    // cppcheck-suppress knownConditionTrueFalse
    if (interval_ != 0 && !timer_.isActive()) scheduleNext();
}

void ClockTimer::scheduleNext() {
    const int msec = clock_.timeOfDay().msec();
    timer_.start(1000 - msec + pastTheSecondMs);
}
