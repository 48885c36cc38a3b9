// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/module1.h"
#include "shell/sheetnumber.h"

namespace sheetnumber {

// Writes the set of the number into the record, exactly as a drill or print run makes it:
// unitno, and the problem arrays (and headers for a hundred-square unit).
void makeset(const Number& n, Module1& m);

}  // namespace sheetnumber
