// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/random.h"

#include <QString>

#include <cstdint>
#include <optional>

// A short number printed on a worksheet, from which the exact sheet can be made again: the unit,
// the kind of sheet, its count and a seed for the unit's own set generator, in six characters of an
// alphabet without the look-alikes 0/O and 1/I, the last a check character (Luhn mod 32) that
// catches any one character changed and most neighbours swapped.
//
// The numbers stay valid only while the set generators draw in the same way: a change to a
// makeset must come with a new number format.
namespace sheetnumber {

inline constexpr int length = 6;
inline constexpr std::uint32_t seedCount = 1u << 19;

struct Number {
    int unit = 0;
    bool list = false;       // a list of problems rather than the hundred-square grid
    std::uint32_t seed = 0;  // below seedCount
    int count = 100;         // problems on the sheet: the last `count` of the set
    bool operator==(const Number&) const = default;
};

// Whether a unit is printed on that kind of sheet: every unit as a list, units 1 to 13 as a
// grid too; sheets of 20 and 10 problems for the units whose selection offers them.
bool hasSheet(int unit, bool list, int count = 100);

// Six characters, for example "3F7KX2".
QString encode(const Number& n);
// How the number is printed on a sheet: "No. 3F7KX2".
QString printed(const Number& n);

// Reads a typed number: case, blanks, hyphens and a leading "No." are forgiven. On a mistake
// gives nothing and, when asked, a Japanese reason a parent can act on.
std::optional<Number> decode(const QString& typed, QString* why = nullptr);

// A new number for a unit, kind and count of sheet, drawn from the program's random source.
Number draw(int unit, bool list, Random& rng, int count = 100);

// A generator whose values depend only on its seed: a reseed mixes in nothing, so the same
// seed always gives the same set.
class FixedRandom final : public Random {
public:
    explicit FixedRandom(std::uint64_t seed) : state_(seed) {}
    void reseed() override {}
    double next() override;

private:
    std::uint64_t state_;
};

// The generator a number's set is drawn with, for the unit's own makeset.
FixedRandom generatorOf(const Number& n);

}  // namespace sheetnumber
