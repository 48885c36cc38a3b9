// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/controls.h"
#include "shell/forms.h"

#include <cstdint>

// The how-to-use pictures: one explanation page for the window it was opened from, and
// "もどる" back to that window as it was left.
class Form6 : public FormBase {
    Q_OBJECT
public:
    explicit Form6(Forms& forms);
    void Form_Load() override;
    void Command1_Click();

    ui::ImageBox* Image3;           // the page picture
    ui::GraphicalButton* Command1;  // "もどる"

protected:
    // The title bar's close button does what "もどる" does, so the caller is not left hidden.
    void closeEvent(QCloseEvent* event) override;
};

// A how-to-use icon's click: records where to return and which page to show, shows the
// pictures and hides, without unloading, the calling window.
void showHowTo(FormBase& caller, std::int16_t helpfrom, const char* helppage);

// For a window about to be unloaded while hidden under the pictures: they go with it, as
// their "もどる" would have nothing to return to.
void closeHowToOver(const FormBase& caller);
