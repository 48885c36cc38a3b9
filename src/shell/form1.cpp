// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/form1.h"

#include "shell/picturefiles.h"
#include "shell/picturestore.h"

namespace {
// Shows two unstretched pictures for a while, then gives way to Form11. The constructor builds the
// controls but leaves the timer stopped; Form_Load() fills in the pictures and starts it, and its
// timeout shows the next form before unloading this one.
constexpr twips::Rect logoPlace = {1320, 120, 9495, 2955};
constexpr twips::Rect picturePlace = {3840, 2280, 3375, 4335};
constexpr int splashMs = 2000;
}  // namespace

Form1::Form1(Forms& f) : FormBase(f, FormId::Form1) {
    ui::setFont(this, {fonts::Face::PMincho, 9, false});
    Image2 = new ui::ImageBox(this, QStringLiteral("Image2"), logoPlace, false);
    Image1 = new ui::ImageBox(this, QStringLiteral("Image1"), picturePlace, false);
    Image2->setAccessibleName(QStringLiteral("ロッカム百ます"));
    Image1->setAccessibleName(QStringLiteral("せいかいの まる"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(splashMs);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
}

void Form1::Form_Load() {
    Image2->setPicture(forms.pictures.load(picturefiles::logo));
    Image1->setPicture(forms.pictures.load(picturefiles::right));
    // Started here, so time between construction and loading does not shorten the display.
    Timer1->start();
}

void Form1::Timer1_Timer() {
    forms.show(FormId::Form11);
    forms.unload(FormId::Form1);
}
