#include "shell/form11.h"

#include "shell/picturefiles.h"
#include "shell/picturestore.h"
#include "shell/soundchoice.h"

namespace {
struct WayOfWorking {
    const char* caption;
    double top;
    std::int16_t menumode;
    std::int16_t sizemode;
};
constexpr WayOfWorking ways[] = {
    {"パソコン学習　大", 2640, 1, 2},
    {"パソコン学習　小", 3600, 1, 1},
    {"百マス印刷", 4560, 2, 1},
    {"計算百問印刷", 5520, 3, 1},
};
constexpr double wayLeft = 1080;
constexpr double wayWidth = 4575;
constexpr double wayHeight = 735;
constexpr Bgr wayBack = 0xE0FFE0;
constexpr fonts::Spec wayFont = {fonts::Face::Mincho, 24, true};
constexpr twips::Rect logoPlace = {1320, 120, 9495, 2955};
constexpr twips::Rect endPlace = {9960, 7560, 1695, 615};
constexpr fonts::Spec endFont = {fonts::Face::Mincho, 15.75, true};
// In the free space left of "おわり", on its line and of its height.
constexpr twips::Rect soundPlace = {6600, 7560, 1935, 615};
constexpr Bgr soundOnBack = 0xC0FFFF;  // light yellow
}  // namespace

Form11::Form11(Forms& f) : FormBase(f, FormId::Form11) {
    Image2 = new ui::ImageBox(this, QStringLiteral("Image2"), logoPlace, false);
    Image2->setAccessibleName(QStringLiteral("ロッカム百ます"));
    for (int i = 0; i < int(Command1.size()); ++i) {
        const auto& w = ways[i];
        Command1[i] = new ui::GraphicalButton(this, QStringLiteral("Command1(%1)").arg(i),
                                              {wayLeft, w.top, wayWidth, wayHeight},
                                              QString::fromUtf8(w.caption), wayBack, wayFont);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command2 = new ui::GraphicalButton(this, QStringLiteral("Command2"), endPlace,
                                       QStringLiteral("おわり"), colours::backButton, endFont);
    connect(Command2, &QPushButton::clicked, this, &Form11::Command2_Click);
    soundSwitch = new ui::GraphicalButton(this, QStringLiteral("soundSwitch"), soundPlace, {},
                                          soundOnBack, endFont);
    soundSwitch->setAccessibleName(QStringLiteral("おと"));
    soundSwitch->setCheckable(true);
    connect(soundSwitch, &QPushButton::clicked, this, &Form11::soundClick);
    showSound();
}

void Form11::soundClick() {
    if (SoundChoice* c = forms.soundChoice()) c->setOn(!c->on());
    showSound();
}

void Form11::showSound() {
    const SoundChoice* c = forms.soundChoice();
    const bool on = c && c->on();
    soundSwitch->setChecked(on);
    soundSwitch->setText(on ? QStringLiteral("おと　あり") : QStringLiteral("おと　なし"));
    soundSwitch->setBackColour(on ? soundOnBack : colours::buttonGrey);
    // Flat and faint when it cannot be pressed, unlike a switch the child turned off.
    soundSwitch->setStyleSheet(soundSwitch->styleSheet() +
                               QStringLiteral("QPushButton:disabled { color: #787878;"
                                              " border-style: solid; }"));
    // Turned off for the whole machine, or no sound at all: nothing to switch.
    soundSwitch->setEnabled(c && !c->locked());
}

void Form11::Form_Load() {
    Image2->setPicture(forms.pictures.load(picturefiles::logo));
}

void Form11::Command1_Click(int index) {
    m.menumode = ways[index].menumode;
    m.sizemode = ways[index].sizemode;
    forms.show(FormId::Form9);
    forms.unload(FormId::Form11);
}

void Form11::Command2_Click() {
    forms.end();
}
