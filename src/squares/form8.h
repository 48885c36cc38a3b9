// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "squares/drillform.h"
#include "squares/squareset.h"

// The hundred-square drill of units 1 to 14: the grid with its headers, one problem at a time,
// the clock and the progress bar. In a print run it makes the set and hands over at once.
class Form8 : public DrillForm {
    Q_OBJECT
public:
    explicit Form8(Forms& forms);
    void Form_Load() override;
    void Image4_Click();

    ui::ImageBox* Image4;             // how-to-use icon
    std::array<QLabel*, 20> Label3;   // column headers 0..9, row headers 10..19
    std::array<QLabel*, 100> Label2;  // grid cells, row by row

    squares::Order order{};     // presentation number of each cell
    drillgrid::Mask leftOut{};  // problems of the set the unit leaves out, fixed for a drill

    void showprob();
    void paintgrid();

    QString answerOf(int k) const override;

protected:
    void clearGrid() override;
    void makeset() override;
    void solved(int k) override;
    void nextProblem() override;
    int barTotal() const override;
    void finished() override;

private:
    static drillgrid::Mask leftOutOf(const Module1& record);
};
