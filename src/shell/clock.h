// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QTime>

#include <chrono>

// The time of day, injected so that tests can replay a long drill or midnight.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QTime timeOfDay() const = 0;
    // The local date and time, for what is kept of a drill.
    virtual QDateTime dateTime() const { return {QDate::currentDate(), timeOfDay()}; }
    // A reading of a clock that only goes forward, whatever the time of day is set to: how
    // long a drill took is the difference of two.
    virtual std::chrono::milliseconds steady() const = 0;
};

class SystemClock final : public Clock {
public:
    QTime timeOfDay() const override;
    QDateTime dateTime() const override;
    std::chrono::milliseconds steady() const override;
};
