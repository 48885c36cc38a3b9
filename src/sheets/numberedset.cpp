// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/numberedset.h"

#include "problems/problemset.h"
#include "squares/squareset.h"

namespace sheetnumber {

// The random generator comes from the number alone, and the unit decides whether problems or
// squares fill the record; the squares' order is discarded.
void makeset(const Number& n, Module1& m) {
    m.unitno = static_cast<std::int16_t>(n.unit);
    FixedRandom rng = generatorOf(n);
    if (n.unit >= problems::firstUnit) {
        problems::makeset(m, rng);
    } else {
        squares::Order order{};
        squares::makeset(m, rng, order);
    }
}

}  // namespace sheetnumber
