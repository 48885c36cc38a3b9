// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The random source of the problem sets, injected so that tests can fix a sequence.
class Random {
public:
    virtual ~Random() = default;
    // Mixes a reading of the high-resolution timer into the current state. Never restarts a
    // fixed sequence, so reseeds within one timer tick still give fresh values.
    virtual void reseed() = 0;
    // The next value r, 0 <= r < 1.
    virtual double next() = 0;
    // A whole number from lo to hi inclusive: Int(r × (hi − lo + 1)) + lo.
    int draw(int lo, int hi);
};

// One step of splitmix64 over the state, as a value in [0, 1) from its top 53 bits.
double splitmixUnit(std::uint64_t& state);

// splitmix64 over a 64-bit state; the timer reading is folded in by xor before the step.
class TimerRandom final : public Random {
public:
    TimerRandom();
    void reseed() override;
    double next() override;

private:
    std::uint64_t state_;
};
