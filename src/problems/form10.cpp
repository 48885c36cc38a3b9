// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/form10.h"

#include "problems/problemset.h"

namespace {
// Columns step by 720 and rows by 360, 15 less than a cell's width and height, so neighbouring
// borders overlap. After the fifth column and fifth row the step is 120 larger, which leaves a gap
// of 105 that splits the grid into four blocks of 5 by 5.
constexpr double cellLeft[10] = {120, 840, 1560, 2280, 3000, 3840, 4560, 5280, 6000, 6720};
constexpr double cellTop[10] = {4440, 4800, 5160, 5520, 5880, 6360, 6720, 7080, 7440, 7800};
constexpr double cellWidth = 735, cellHeight = 375;

using largedisplay::all;
using largedisplay::box;
using largedisplay::moves;
// The back icon only moves, keeping its picture's size.
constexpr largedisplay::Control largeList[] = {
    {"Command1", 0, all}, {"Label1", 4, all},  {"Label2", 100, all}, {"Label4", 0, all},
    {"Label5", 0, all},   {"Text1", 0, all},   {"Image1", 0, moves}, {"Image2", 0, box},
    {"Image3", 0, box},   {"Shape1", 0, box},  {"Shape2", 0, box},   {"Best", 2, all},
    {"Outcome", 3, all},  {"PlanDay", 0, all},
};

constexpr DrillForm::Layout drillLayout = {
    .heading = {2400, 240, 7335, 495},
    .rightPicture = {8280, 3840, 3375, 4335},
    .passPicture = {7440, 3840, 4335, 4335},
    .answerClearMs = 1,
    .largeList = largeList,
};
}  // namespace

Form10::Form10(Forms& f) : DrillForm(f, FormId::Form10, drillLayout) {
    Label1[0]->setText(QStringLiteral("888"));
    Label1[1]->setText(QStringLiteral("888"));
    Label1[2]->setText(QStringLiteral("＋"));
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            // Cells run row by row from 0 while problems count from 1, so problem 11 belongs to
            // index 10, the first cell of the second row.
            const int i = 10 * r + c;
            Label2[i] = ui::makeLabel(this, QStringLiteral("Label2(%1)").arg(i),
                                      {cellLeft[c], cellTop[r], cellWidth, cellHeight}, {},
                                      {.font = {fonts::Face::Mincho, 12, false},
                                       .align = Qt::AlignCenter,
                                       .back = drillgrid::ahead,
                                       .border = true});
        }
    }
}

void Form10::clearGrid() {
    for (QLabel* cell : Label2) cell->clear();
}

void Form10::makeset() {
    clearGrid();
    // A fixed set takes the place of drawing; either way m holds the problems before anything is
    // shown.
    if (const Module1* s = fixedSet())
        problems::takeSet(*s, m);
    else
        problems::makeset(m, setSource());
    // Must be set before the two calls below, since both read curno.
    curno = drillgrid::firstAsked(m.probcount);
    colourCells();
    showProblem();
}

void Form10::showProblem() {
    // Problems are filled for 1 to 100 only; past the last one the labels keep their text.
    if (curno > 100) return;
    const int a = m.numa[curno], b = m.numb[curno], op = m.opkind[curno];
    // A division is stored as divisor and quotient: numa 7 and numb 8 show as 56 ÷ 7.
    Label1[0]->setText(QString::number(problems::firstShown(a, b, op)));
    Label1[1]->setText(QString::number(problems::secondShown(a, b, op)));
    Label1[2]->setText(QString::fromUtf8(problems::wideSign(op)));
}

void Form10::colourCells() {
    const drillgrid::Colours c = drillgrid::colours(m.probcount, curno, mark, {});
    // The colours are indexed by problem number, hence the shift by one for the cell.
    for (int k = 1; k <= 100; ++k) ui::setBack(Label2[k - 1], c[k]);
}

QString Form10::answerOf(int k) const {
    // For a division this is numb, so the stored pair 7 and 8 expects "8".
    return problems::expectedText(m.numa[k], m.numb[k], m.opkind[k]);
}

void Form10::solved(int k) {
    Label2[k - 1]->setText(problems::cellCaption(m.numa[k], m.numb[k], m.opkind[k]));
}

// Relies on curno having been moved on already; it is only read here.
void Form10::nextProblem() {
    showProblem();
    colourCells();
}

int Form10::barTotal() const {
    return m.probcount;
}
