// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QString>

// Texts the records window and its sheet show of a unit and a time.
namespace records::history {

// "1:05": minutes and seconds, short enough for a graph's axis and a table.
QString shortTime(int seconds);

// The unit's name as the unit selection shows it; a mixed unit, which has no label there, by the
// kinds of problems it mixes.
QString unitName(int unit);

// "64もん": how many problems a drill of that unit and count asks, as a child counts them.
QString countText(int unit, int problems);

// The unit and the count together, "わり算　30もん", for lists and tables.
QString unitCaption(int unit, int problems);

// How a run was done, for a table: "かみ 6H5S8Z" (a paper run, its sheet's number when it was
// typed), "おなじ" (the sheet of an earlier run again), empty for a new sheet on screen.
QString wayText(const Run& r);

// How many problems a drill of that unit and count asks.
int askedCount(int unit, int problems);

// A problem as the child saw it, "7 × 8"; a division is kept as divisor and quotient, so it
// reads "56 ÷ 7".
QString factText(const Fact& f);

}  // namespace records::history
