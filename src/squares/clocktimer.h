// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

class Clock;

// The drill clock's timer. Asked for ticks "every millisecond", it ticks once at once and then
// just after each whole second of the time of day: the clock's text and its time limit change
// only there, so the window shows the same as with millisecond ticks while staying idle.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    ClockTimer(const Clock& clock, QObject* parent);

    // 0: no ticks. Any other interval: ticks as described above.
    void setInterval(int ms);
    int interval() const { return interval_; }

signals:
    void timeout();

private:
    void fire();
    void scheduleNext();

    const Clock& clock_;
    QTimer timer_;
    int interval_ = 0;
};
