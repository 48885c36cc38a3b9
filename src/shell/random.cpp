// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/random.h"

#include <chrono>
#include <cmath>

namespace {
std::uint64_t timerReading() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}
}  // namespace

int Random::draw(int lo, int hi) {
    return static_cast<int>(std::floor(next() * (hi - lo + 1))) + lo;
}

TimerRandom::TimerRandom() : state_(timerReading()) {}

void TimerRandom::reseed() {
    state_ ^= timerReading() * 0xD1B54A32D192ED03ULL;
}

double splitmixUnit(std::uint64_t& state) {
    // The top 53 bits give every double in [0, 1) on an even grid; 1 itself is never reached.
    return static_cast<double>(splitmix(state) >> 11) * 0x1.0p-53;
}

double TimerRandom::next() {
    return splitmixUnit(state_);
}
