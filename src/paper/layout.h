// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/module1.h"
#include "shell/sheetnumber.h"

#include <QRectF>
#include <QString>

#include <vector>

// Where a printed problem sheet wants its answers written, rebuilt from its number.
namespace paper {

struct AnswerCell {
    int row = 0;  // counted from 1 as the sheet prints them: the grid's row, or a problem's line
    int col = 0;  // the grid's column, or the column of problems
    QString expected;
    QRectF place;     // in the sheet's twips, the inside of the cell
    QRectF cut;       // what is read: the place and, on the grid, its lines and a little beyond
    int problem = 0;  // k of the set (Module1's arrays): the problem the cell answers
};

// The sheet's problems, as the number makes them.
Module1 setOf(const sheetnumber::Number& n);

// Every cell a child answers in, row by row for the grid, line by line for a list.
std::vector<AnswerCell> answerCells(const sheetnumber::Number& n);

// The sheet's "なまえ" box with its border, where the child writes their name.
QRectF namePlace();

}  // namespace paper
