// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "squares/drillform.h"

// The hundred-problem drill of units 15 to 20: one mixed problem at a time, each solved
// problem written into a small grid of 100 cells.
class Form10 : public DrillForm {
    Q_OBJECT
public:
    explicit Form10(Forms& forms);

    std::array<QLabel*, 100> Label2;  // result grid; the cell of problem k is Label2(k - 1)

    QString answerOf(int k) const override;

protected:
    void clearGrid() override;
    void makeset() override;
    void solved(int k) override;
    void nextProblem() override;
    int barTotal() const override;

private:
    void showProblem();
    void colourCells();
};
