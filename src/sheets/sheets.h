// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sheets/drawing.h"
#include "shell/module1.h"

// The two worksheets, drawn from the problem set in the shared record.
namespace sheets {

inline constexpr Bgr headerBlue = 0xC00000;
inline constexpr Bgr valueRed = 0x0000C0;
inline constexpr Bgr black = 0x000000;

// How many problems a sheet of the set holds: the last 20 or 10 of the hundred for a sheet of 20
// or 10, the whole hundred for every other count.
int printed(const Module1& m);
// Whether problem k is on the sheet. A hundred-square sheet marks the cells of the others "×", as
// it marks the problems a unit leaves out; a hundred-problem sheet leaves their lines empty.
bool onSheet(const Module1& m, int k);

// The hundred-square sheet: the grid, then headers and marks, then (answer view) the values.
void hyou(Drawing& d);
void suuji(Drawing& d, const Module1& m);
void suuji2(Drawing& d, const Module1& m);

// The hundred-problem sheet in five columns of twenty lines; viewmode 2 adds the answers.
void suuji3(Drawing& d, const Module1& m, int viewmode);

// Whether problem k gets a line on the hundred-problem sheet.
bool getsLine(const Module1& m, int k);

// The line of problem k, such as 56÷7＝ or, with the answer, 56÷7＝8.
QString lineText(const Module1& m, int k, bool withAnswer);

// The operation named above a hundred-square sheet; empty for units without one.
QString operationName(int unitno);

}  // namespace sheets
