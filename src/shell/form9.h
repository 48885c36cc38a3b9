// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/controls.h"
#include "shell/forms.h"
#include "shell/unitselect.h"

#include <array>

// The unit selection: a unit and a problem count, then the drill window of the unit.
class Form9 : public FormBase {
    Q_OBJECT
public:
    explicit Form9(Forms& forms);
    void Form_Load() override;
    void Command1_Click(int index);
    void Command2_Click();
    void Command3_Click(int index);
    void Command4_Click();  // opens or closes the panel of more "20" and "10"
    void Command5_Click(int index);
    void Image1_Click();

    std::array<QLabel*, unitselect::labelCount> Label1;                  // unit strips
    std::array<ui::GraphicalButton*, unitselect::buttonCount> Command1;  // unit and count
    std::array<ui::GraphicalButton*, unitselect::smallCount> Command3;   // "20" and "10"
    ui::GraphicalButton* Command2;                                       // "もどる" to the menu
    ui::ImageBox* Image1;                                                // how-to-use icon
    ui::GraphicalButton* Command4;                                       // "20もん・10もん"
    // The panel it opens: a unit strip and its "20" and "10" per row (row * 2, then + 1).
    static constexpr int panelRows = static_cast<int>(unitselect::morepanel::units.size());
    ui::Shape* Frame1;
    std::array<QLabel*, panelRows> Label2;
    std::array<ui::GraphicalButton*, 2 * panelRows> Command5;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void kaizou();  // large display
    void open(int unit, int probcount);
    void showPanel(bool shown);
};
