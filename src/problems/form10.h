#pragma once

#include "shell/controls.h"
#include "shell/forms.h"

// The hundred-problem drill window.
class Form10 : public FormBase {
    Q_OBJECT
public:
    explicit Form10(Forms& forms);
    void Form_Load() override;
    void Image1_Click();

    ui::ImageBox* Image1;  // back icon, to the unit selection
};
