// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/form9.h"

#include "shell/form6.h"
#include "shell/largedisplay.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"

namespace {
constexpr fonts::Spec labelFont = {fonts::Face::Mincho, 15.75, true};
constexpr fonts::Spec buttonFont = {fonts::Face::Mincho, 18, true};
constexpr fonts::Spec backFont = {fonts::Face::Mincho, 15.75, true};

using largedisplay::all;
using largedisplay::box;
constexpr largedisplay::Control largeList[] = {
    {"Command1", unitselect::buttonCount, all},
    {"Command2", 0, all},
    {"Command3", unitselect::smallCount, all},
    {"Label1", unitselect::labelCount, all},
    // Unstretched: the frame, where a click counts, grows around a picture of its own size.
    {"Image1", 0, box},
};
}  // namespace

Form9::Form9(Forms& f) : FormBase(f, FormId::Form9) {
    for (int i = 0; i < unitselect::labelCount; ++i) {
        const auto& l = unitselect::labels[i];
        Label1[i] =
            ui::makeLabel(this, QStringLiteral("Label1(%1)").arg(i), l.place,
                          QString::fromUtf8(l.caption), {.font = labelFont, .back = l.colour});
    }
    // Made after the labels, so the buttons lie over the strips' right-hand ends.
    for (int i = 0; i < unitselect::buttonCount; ++i) {
        const auto& b = unitselect::buttons[i];
        Command1[i] =
            new ui::GraphicalButton(this, QStringLiteral("Command1(%1)").arg(i), b.place,
                                    QString::fromUtf8(b.caption), colours::buttonGrey, buttonFont);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    for (int i = 0; i < unitselect::smallCount; ++i) {
        const auto& b = unitselect::smallButtons[i];
        Command3[i] =
            new ui::GraphicalButton(this, QStringLiteral("Command3(%1)").arg(i), b.place,
                                    QString::fromUtf8(b.caption), colours::buttonGrey, buttonFont);
        connect(Command3[i], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    }
    Command2 = new ui::GraphicalButton(this, QStringLiteral("Command2"), unitselect::backButton,
                                       QStringLiteral("もどる"), colours::backButton, backFont);
    connect(Command2, &QPushButton::clicked, this, &Form9::Command2_Click);
    Image1 = new ui::ImageBox(this, QStringLiteral("Image1"), unitselect::howToIcon, false);
    Image1->setAccessibleName(QStringLiteral("つかいかた"));
    connect(Image1, &ui::ImageBox::clicked, this, &Form9::Image1_Click);
}

void Form9::Form_Load() {
    Image1->setPicture(forms.pictures.load(picturefiles::howTo), QStringLiteral("つかいかた"));
    const unitselect::Layout layout = unitselect::layoutFor(m.menumode);
    for (int i = 0; i < unitselect::buttonCount; ++i) {
        twips::Rect r = unitselect::buttons[i].place;
        r.width = layout.buttonWidth[i];
        ui::place(Command1[i], r);
        Command1[i]->setVisible(layout.visible[i]);
    }
    for (int i = 0; i < unitselect::smallCount; ++i) {
        ui::place(Command3[i], unitselect::smallButtons[i].place);
        Command3[i]->setVisible(layout.smallVisible[i]);
    }
    for (int i = 0; i < unitselect::labelCount; ++i) {
        twips::Rect r = unitselect::labels[i].place;
        r.width = layout.labelWidth[i];
        ui::place(Label1[i], r);
    }
    // After the layout: it scales the widths the way of working has set.
    kaizou();
}

void Form9::kaizou() {
    largedisplay::enlarge(*this, largeList);
}

void Form9::Command1_Click(int index) {
    open(unitselect::buttons[index]);
}

void Form9::Command3_Click(int index) {
    open(unitselect::smallButtons[index]);
}

void Form9::open(const unitselect::UnitButton& b) {
    m.unitno = b.unit;
    m.probcount = b.probcount;
    forms.show(m.unitno >= 15 ? FormId::Form10 : FormId::Form8);
    forms.unload(FormId::Form9);
}

void Form9::Command2_Click() {
    forms.show(FormId::Form11);
    forms.unload(FormId::Form9);
}

void Form9::Image1_Click() {
    showHowTo(*this, 9, "3");
}
