// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/drillclock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace drillclock {

namespace {
// Measures a drill from two times of day and turns durations into text. tick subtracts the stored
// start from the current time, and advance copies the result into the shared record and tests the
// limit there. No state is kept here, so the caller must hold the Start for the whole drill.
constexpr int secondsPerDay = 24 * 60 * 60;
}

Start startAt(const QTime& now) {
    return {now.hour(), now.minute(), now.second()};
}

Tick tick(const Start& start, const QTime& now) {
    Tick t{};
    t.esec = now.second() - start.second;
    t.emin = now.minute() - start.minute;
    t.ehour = now.hour() - start.hour;
    // From 9:59:50 to 10:00:05 the parts are 1, -59 and -45, which sum to 15 seconds; the borrows
    // below then turn them into 0 minutes and 15 seconds.
    int seconds = t.ehour * 3600 + t.emin * 60 + t.esec;
    // Past midnight the raw difference is negative: the day that began belongs to the drill.
    if (seconds < 0) seconds += secondsPerDay;
    t.elapsed = double(seconds) / secondsPerDay;
    t.text = timeText(t.elapsed);
    if (t.emin < 0) t.emin += 60;
    if (t.esec < 0) {
        t.esec += 60;
        t.emin -= 1;
    }
    return t;
}

bool advance(Module1& m, const Start& start, const QTime& now, QString& text) {
    const Tick t = tick(start, now);
    m.esec = static_cast<std::int16_t>(t.esec);
    m.emin = static_cast<std::int16_t>(t.emin);
    m.ehour = static_cast<std::int16_t>(t.ehour);
    m.elapsed = t.elapsed;
    text = t.text;
    return m.emin == m.limitmin;
}

long shownSeconds(double days) {
    // Rounding recovers the whole second, since a fraction of a day is rarely exact in a double.
    return std::lround(days * secondsPerDay);
}

int keptSeconds(long shown, qint64 steadyMs) {
    const qint64 steady = std::max<qint64>(0, steadyMs) / 1000;
    // The clock shows whole seconds of the time of day and ticks just after each.
    constexpr qint64 slack = 2;
    // 75 shown against 76900 ms (76 s) keeps 75; 3675 shown against the same keeps 76.
    if (std::abs(shown - steady) <= slack) return static_cast<int>(shown);
    return static_cast<int>(steady);
}

QString timeText(double days) {
    return secondsText(shownSeconds(days));
}

QString secondsText(long seconds) {
    const long total = std::max(seconds, 0L);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString shortText(long seconds) {
    const long total = std::max(seconds, 0L);
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace drillclock
