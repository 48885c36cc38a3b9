#pragma once

#include <QDateTime>
#include <QTime>

// The time of day, injected so that tests can replay a long drill or midnight.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QTime timeOfDay() const = 0;
    // The local date and time, for what is kept of a drill.
    virtual QDateTime dateTime() const { return {QDate::currentDate(), timeOfDay()}; }
};

class SystemClock final : public Clock {
public:
    QTime timeOfDay() const override;
    QDateTime dateTime() const override;
};
