// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/controls.h"
#include "shell/forms.h"

#include <QTimer>

// The splash: the logo and a picture for two seconds, then the main menu.
class Form1 : public FormBase {
    Q_OBJECT
public:
    explicit Form1(Forms& forms);
    void Form_Load() override;
    void Timer1_Timer();

    ui::ImageBox* Image2;  // logo
    ui::ImageBox* Image1;  // picture below the logo
    QTimer* Timer1;        // hands over to the main menu
};
