// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/module1.h"

#include <QString>
#include <QTime>

// The drill clock: elapsed time from the start's hour, minute and second, and the time limit.
namespace drillclock {

struct Start {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

Start startAt(const QTime& now);

struct Tick {
    int esec;        // seconds part, 0..59
    int emin;        // minutes part, compared with the limit
    int ehour;       // hours part, as the raw difference
    double elapsed;  // days
    QString text;    // "0:00:15"
};

Tick tick(const Start& start, const QTime& now);

// One tick of a drill window's clock: the elapsed figures go into the shared record. True when
// the minutes part has reached the record's limit and the drill is to be given up.
bool advance(Module1& m, const Start& start, const QTime& now, QString& text);

// A time value in days as hours without leading zero, then two-digit minutes and seconds.
QString timeText(double days);
// The same for whole seconds, "0:01:05"; a negative count reads as 0. Only the drill clock and
// files meant for spreadsheets use this form.
QString secondsText(long seconds);
// Whole seconds as every other text shows a time: minutes and two-digit seconds, "1:05",
// "62:10"; a negative count reads as 0.
QString shortText(long seconds);
// The seconds a time value in days shows on the clock.
long shownSeconds(double days);

// A drill's time to keep: the seconds the clock showed, which follows the time of day, while
// they agree with the steady clock's milliseconds within the clock's own slack of a tick;
// else (the time of day was set meanwhile) the steady clock's whole seconds.
int keptSeconds(long shown, qint64 steadyMs);

}  // namespace drillclock
