// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/form8.h"

#include "shell/form6.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"

namespace {
using fonts::Face;

// Adds to the drill window a ten by ten grid with headings, and supplies the problems that fill
// it. The base window calls makeset at a start, then solved and nextProblem for a right answer,
// and finished at the end. Problems are numbered in the order asked, and squares::cellOf maps each
// to its cell. leftOut, order and curno belong to the set in the shared record, so makeset renews
// them together.
constexpr double columnLeft[10] = {1320, 1800, 2280, 2760, 3240, 3840, 4320, 4800, 5280, 5760};
// Both axes step evenly, 480 across and 360 down, except for a wider step after the fifth place
// (600 and 480), so the grid reads as four blocks of five by five.
constexpr double rowTop[10] = {4320, 4680, 5040, 5400, 5760, 6240, 6600, 6960, 7320, 7680};
constexpr double headerTop = 3960;
constexpr double rowHeaderLeft = 720;
constexpr double headerWidth = 495, headerHeight = 255;
// Each size exceeds the regular step (480 and 360) by 15, so neighbouring cells overlap slightly
// instead of leaving a gap.
constexpr double cellWidth = 495, cellHeight = 375;

using largedisplay::all;
using largedisplay::box;
using largedisplay::moves;
// The back icon only moves, keeping its picture's size. The how-to-use icon is unstretched: its
// frame, where a click counts, grows around a picture that keeps its size.
constexpr largedisplay::Control largeList[] = {
    {"Command1", 0, all}, {"Label1", 4, all}, {"Label2", 100, all}, {"Label3", 20, all},
    {"Label4", 0, all},   {"Label5", 0, all}, {"Text1", 0, all},    {"Image1", 0, moves},
    {"Image2", 0, box},   {"Image3", 0, box}, {"Image4", 0, box},   {"Shape1", 0, box},
    {"Shape2", 0, box},   {"Best", 2, all},   {"Outcome", 3, all},  {"PlanDay", 0, all},
};

constexpr DrillForm::Layout drillLayout = {
    .heading = {2520, 240, 7335, 495},
    .rightPicture = {8040, 3600, 3495, 4455},
    .passPicture = {7200, 3600, 4455, 4455},
    .answerClearMs = 10,
    .largeList = largeList,
};
}  // namespace

Form8::Form8(Forms& f) : DrillForm(f, FormId::Form8, drillLayout) {
    Image4 = new ui::ImageBox(this, QStringLiteral("Image4"), {10320, 1080, 975, 975}, false);
    Image4->setAccessibleName(QStringLiteral("つかいかた"));
    connect(Image4, &ui::ImageBox::clicked, this, &Form8::Image4_Click);
    const ui::LabelStyle headerStyle = {.font = {Face::Mincho, 14.25, true},
                                        .align = Qt::AlignCenter};
    for (int x = 0; x < 10; ++x) {
        Label3[x] = ui::makeLabel(this, QStringLiteral("Label3(%1)").arg(x),
                                  {columnLeft[x], headerTop, headerWidth, headerHeight},
                                  QStringLiteral("?"), headerStyle);
        Label3[10 + x] = ui::makeLabel(this, QStringLiteral("Label3(%1)").arg(10 + x),
                                       {rowHeaderLeft, rowTop[x], headerWidth, headerHeight},
                                       QStringLiteral("?"), headerStyle);
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Cells count along the rows from 0: column 3 of row 2 is 23.
            const int i = x + 10 * y;
            Label2[i] = ui::makeLabel(this, QStringLiteral("Label2(%1)").arg(i),
                                      {columnLeft[x], rowTop[y], cellWidth, cellHeight}, {},
                                      {.font = {Face::Mincho, 14.25, false},
                                       .align = Qt::AlignCenter,
                                       .back = drillgrid::ahead,
                                       .border = true});
        }
    }
}

void Form8::Form_Load() {
    Image4->setPicture(forms.pictures.load(picturefiles::howTo), QStringLiteral("つかいかた"));
    DrillForm::Form_Load();
}

void Form8::Image4_Click() {
    showHowTo(*this, 8, "4");
}

void Form8::clearGrid() {
    for (QLabel* cell : Label2) cell->clear();
    for (QLabel* header : Label3) header->setText(QStringLiteral("?"));
}

// Each step needs the one before: the numbers decide which problems are left out, these decide the
// first curno, and showprob and paintgrid work from curno.
void Form8::makeset() {
    clearGrid();
    // A fixed set is taken over in place of a drawn one, with no call to setSource.
    if (const Module1* s = fixedSet()) {
        squares::takeSet(*s, m, order);
    } else {
        squares::makeset(m, setSource(), order);
    }
    leftOut = leftOutOf(m);
    for (int c = 0; c < 10; ++c) {
        Label3[c]->setText(QString::number(m.colhead[c]));
        // Unit 14 keeps its row headings hidden as ? until finished writes them.
        Label3[10 + c]->setText(m.unitno == 14 ? QStringLiteral("?")
                                               : QString::number(m.rowhead[c]));
    }
    curno = drillgrid::skipLeftOut(drillgrid::firstAsked(m.probcount), leftOut);
    showprob();
    paintgrid();
    Label1[2]->setText(QString::fromUtf8(squares::sign(m.unitno)));
}

void Form8::showprob() {
    if (curno > 100) return;
    const int a = m.numa[curno];
    const int b = m.numb[curno];
    // With 7 and 8 stored, a division shows 56 and 7; another unit shows 7 and 8.
    if (m.unitno == 14) {
        // A division shows its dividend, in the display and in the cell being asked.
        Label1[0]->setText(QString::number(a * b));
        Label1[1]->setText(QString::number(a));
        Label2[squares::cellOf(m, curno)]->setText(QString::number(a * b));
    } else {
        Label1[0]->setText(QString::number(a));
        Label1[1]->setText(QString::number(b));
    }
}

drillgrid::Mask Form8::leftOutOf(const Module1& record) {
    drillgrid::Mask out{};
    for (int k = 1; k <= 100; ++k)
        out[k] = squares::excluded(record.unitno, record.numa[k], record.numb[k]);
    return out;
}

void Form8::paintgrid() {
    const drillgrid::Colours c = drillgrid::colours(m.probcount, curno, mark, leftOut);
    // Colours are indexed by problem and labels by cell, hence the mapping.
    for (int k = 1; k <= 100; ++k) ui::setBack(Label2[squares::cellOf(m, k)], c[k]);
}

QString Form8::answerOf(int k) const {
    return squares::expectedText(m.unitno, m.numa[k], m.numb[k]);
}

// Relies on expected still holding the answer to problem k, which text1_KeyPress has just set.
void Form8::solved(int k) {
    // A division keeps its dividend in the cell.
    if (m.unitno != 14) Label2[squares::cellOf(m, k)]->setText(expected);
}

void Form8::nextProblem() {
    // The caller has already added 1 to curno. If all remaining problems are left out it becomes
    // 101: showprob then returns at once and no cell is coloured as current.
    curno = drillgrid::skipLeftOut(curno, leftOut);
    showprob();
    paintgrid();
}

int Form8::barTotal() const {
    return squares::barmax(m.unitno, m.probcount);
}

void Form8::finished() {
    // For units other than 14 this rewrites what makeset already put there.
    for (int y = 0; y < 10; ++y) Label3[10 + y]->setText(QString::number(m.rowhead[y]));
}
