// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/clock.h"
#include "shell/random.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// A date and time of day that only move when a test moves them. Its steady clock follows the
// time of day as that moves on (past midnight too), unless the test sets it: then the time of
// day can be set back while the steady clock goes on.
class FakeClock final : public Clock {
public:
    QTime now{10, 0, 0};
    QDate today{2026, 4, 8};
    std::optional<std::chrono::milliseconds> steadyNow;
    QTime timeOfDay() const override { return now; }
    QDateTime dateTime() const override { return {today, now}; }
    std::chrono::milliseconds steady() const override {
        constexpr qint64 day = 24 * 60 * 60 * 1000;
        moved_ += std::chrono::milliseconds((seen_.msecsTo(now) + day) % day);
        seen_ = now;
        return steadyNow.value_or(moved_);
    }

private:
    mutable QTime seen_ = now;
    mutable std::chrono::milliseconds moved_{0};
};

// A repeatable generator (splitmix64 from a fixed seed) whose reseeds change nothing, so that
// a failing case can be replayed; it logs "R" per reseed and "n" per value when asked to.
class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed = 1) : state_(seed) {}
    void reseed() override {
        if (logging) log += QLatin1Char('R');
    }
    double next() override {
        if (logging) log += QLatin1Char('n');
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
    bool logging = false;
    QString log;

private:
    std::uint64_t state_;
};

// Gives the listed values in turn, logging reseeds and values as "R" and "n".
class ScriptedRandom final : public Random {
public:
    explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
    void reseed() override { log += QLatin1Char('R'); }
    double next() override {
        log += QLatin1Char('n');
        return pos_ < values_.size() ? values_[pos_++] : 0.0;
    }
    bool exhausted() const { return pos_ == values_.size(); }
    QString log;

private:
    std::vector<double> values_;
    std::size_t pos_ = 0;
};
