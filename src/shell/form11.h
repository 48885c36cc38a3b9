// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/controls.h"
#include "shell/forms.h"

#include <QComboBox>

#include <array>

// The main menu: the four ways of working and the end of the program.
class Form11 : public FormBase {
    Q_OBJECT
public:
    explicit Form11(Forms& forms);
    void Form_Load() override;
    void Command1_Click(int index);
    void Command2_Click();
    void soundClick();
    void padClick();

    ui::ImageBox* Image2;                          // logo
    std::array<ui::GraphicalButton*, 4> Command1;  // ways of working
    ui::GraphicalButton* Command2;                 // "おわり": ends the program

    // Who practises, in the free area right of the ways of working.
    QLabel* NameLabel;                                // "なまえ"
    QLabel* GradeLabel;                               // the chosen child's grade
    QComboBox* NameBox;                               // the names, "ゲスト" first
    std::array<ui::GraphicalButton*, 3> NameButtons;  // add, rename, remove a name
    ui::GraphicalButton* RecordsButton;               // "きろく": the records window
    ui::GraphicalButton* TodayButton;                 // "きょうの もんだい": a plan's sheet
    QLabel* RecordsStatus;                            // runs waiting to be sent, if any

    ui::GraphicalButton* soundSwitch;  // "おと": sound on or off
    ui::GraphicalButton* padSwitch;    // "すうじ ボタン": the drills' number pad

private:
    void fillNames();
    void showSound();
    void showPad();
};
