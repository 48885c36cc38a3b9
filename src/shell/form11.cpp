// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/form11.h"

#include "shell/namechoice.h"
#include "shell/numberpad.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"
#include "shell/soundchoice.h"

namespace {
// Drives the main menu: four ways of working, the choice of a child's name, records, and switches
// for sound and number pad. The constructor builds all controls from the tables here and connects
// them, then lets showSound(), showPad() and fillNames() set their state. These three read the
// shared choice objects, which may be absent, and draw everything anew; click handlers change a
// choice and leave the display to them. Choosing a way of working stores its two modes and moves
// on to Form9.
struct WayOfWorking {
    const char* caption;
    double top;
    std::int16_t menumode;
    std::int16_t sizemode;
};
// The position in this table is also the button's index and the one Command1_Click() receives, so
// a row carries its caption and its modes together.
constexpr WayOfWorking ways[] = {
    {"パソコン学習　大", 2640, 1, 2},
    {"パソコン学習　小", 3600, 1, 1},
    {"百マス印刷", 4560, 2, 1},
    {"計算百問印刷", 5520, 3, 1},
};
constexpr double wayLeft = 1080;
constexpr double wayWidth = 4575;
// The rows start 960 apart, which leaves a gap of 225 between buttons. Today's sheet keeps the
// step: 5520 + 960 = 6480.
constexpr double wayHeight = 735;
constexpr Bgr wayBack = 0xE0FFE0;
constexpr fonts::Spec wayFont = {fonts::Face::Mincho, 24, true};
constexpr twips::Rect logoPlace = {1320, 120, 9495, 2955};
constexpr twips::Rect endPlace = {9960, 7560, 1695, 615};
constexpr fonts::Spec endFont = {fonts::Face::Mincho, 15.75, true};

// Names and records, in the free area: x 6240..11640, y 3240..5280, and below it the records
// button in line with the last way of working.
constexpr twips::Rect nameLabelPlace = {6240, 3240, 1695, 495};
constexpr twips::Rect gradePlace = {8085, 3240, 3540, 495};
constexpr twips::Rect nameBoxPlace = {6240, 3780, 5385, 615};
constexpr fonts::Spec nameLabelFont = {fonts::Face::Mincho, 15.75, true};
constexpr fonts::Spec nameBoxFont = {fonts::Face::Mincho, 18, true};
struct NameButton {
    const char* caption;
    double left;
};
// The order is relied on: the constructor connects 0 to adding, 1 to renaming and 2 to removing,
// and fillNames() enables them by the same indices. The last button ends at 9930 + 1695 = 11625,
// the right edge of the name box.
constexpr NameButton nameButtons[] = {{"ふやす", 6240}, {"なおす", 8085}, {"けす", 9930}};
constexpr double nameButtonTop = 4560;
constexpr double nameButtonWidth = 1695;
constexpr double nameButtonHeight = 615;
// Blue is in the high byte: C0 of blue with full green and red is a light yellow.
constexpr Bgr nameButtonBack = 0xC0FFFF;
constexpr twips::Rect recordsPlace = {6240, 5520, wayWidth, wayHeight};
// Today's sheet of a plan, under the ways of working, in line with them.
constexpr twips::Rect todayPlace = {wayLeft, 6480, wayWidth, wayHeight};
constexpr Bgr todayBack = 0xC0E0FF;  // light orange
// Under the records button, in line with today's sheet: a quiet word, not an alarm.
constexpr twips::Rect statusPlace = {6240, 6480, 5400, 735};
constexpr fonts::Spec statusFont = {fonts::Face::Gothic, 10.5, false};

QString gradeText(int grade) {
    return QStringLiteral("%1ねんせい").arg(grade);
}
// In the free space left of "おわり", on its line and of its height.
constexpr twips::Rect soundPlace = {6600, 7560, 1935, 615};
constexpr Bgr soundOnBack = 0xC0FFFF;  // light yellow
// Left of "おと", on the same line.
constexpr twips::Rect padPlace = {4080, 7560, 2400, 615};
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

    NameLabel = ui::makeLabel(this, QStringLiteral("NameLabel"), nameLabelPlace,
                              QStringLiteral("なまえ"), {.font = nameLabelFont});
    GradeLabel = ui::makeLabel(this, QStringLiteral("GradeLabel"), gradePlace, {},
                               {.font = nameLabelFont, .align = Qt::AlignRight | Qt::AlignTop});
    NameBox = new QComboBox(this);
    NameBox->setObjectName(QStringLiteral("NameBox"));
    NameBox->setAccessibleName(QStringLiteral("なまえ"));
    ui::place(NameBox, nameBoxPlace);
    ui::setFont(NameBox, nameBoxFont);
    // On Linux a combo box is read out by its value; its name comes from the label's relation.
    NameLabel->setBuddy(NameBox);
    for (int i = 0; i < int(NameButtons.size()); ++i) {
        NameButtons[i] = new ui::GraphicalButton(
            this, QStringLiteral("NameButtons(%1)").arg(i),
            {nameButtons[i].left, nameButtonTop, nameButtonWidth, nameButtonHeight},
            QString::fromUtf8(nameButtons[i].caption), nameButtonBack, nameLabelFont);
    }
    NameButtons[0]->setAccessibleName(QStringLiteral("なまえを ふやす"));
    NameButtons[1]->setAccessibleName(QStringLiteral("なまえを なおす"));
    NameButtons[2]->setAccessibleName(QStringLiteral("なまえを けす"));
    RecordsButton = new ui::GraphicalButton(this, QStringLiteral("RecordsButton"), recordsPlace,
                                            QStringLiteral("きろく"), wayBack, wayFont);
    TodayButton = new ui::GraphicalButton(this, QStringLiteral("TodayButton"), todayPlace,
                                          QStringLiteral("きょうの もんだい"), todayBack, wayFont);
    // Stays hidden until fillNames() finds that there is a sheet to offer.
    TodayButton->hide();
    RecordsStatus = ui::makeLabel(this, QStringLiteral("RecordsStatus"), statusPlace, {},
                                  {.font = statusFont, .align = Qt::AlignLeft | Qt::AlignVCenter});
    RecordsStatus->setStyleSheet(QStringLiteral("color: #505050;"));
    RecordsStatus->hide();
    // Without a name choice nothing is connected here, and fillNames() shows the guest entry with
    // the buttons disabled.
    if (NameChoice* names = forms.nameChoice()) {
        // With names as the context the connection ends when either the button or names is
        // destroyed, so the lambda does not run with a dangling pointer to it.
        connect(NameButtons[0], &QPushButton::clicked, names, [this, names] { names->add(this); });
        connect(NameButtons[1], &QPushButton::clicked, names,
                [this, names] { names->rename(this); });
        connect(NameButtons[2], &QPushButton::clicked, names,
                [this, names] { names->remove(this); });
        connect(RecordsButton, &QPushButton::clicked, names, &NameChoice::openRecords);
        connect(TodayButton, &QPushButton::clicked, names, &NameChoice::openToday);
        // activated comes only from the user's own choice, not from setCurrentIndex(), so
        // refilling the box does not choose again.
        connect(NameBox, &QComboBox::activated, names, [this, names](int index) {
            // The id is carried as item data, so two children of the same name are still told
            // apart.
            names->choose(NameBox->itemData(index).toLongLong());
            // The same child again changes nothing, and the box shows it as before.
            fillNames();
        });
        connect(names, &NameChoice::changed, this, &Form11::fillNames);
    }
    soundSwitch = new ui::GraphicalButton(this, QStringLiteral("soundSwitch"), soundPlace, {},
                                          soundOnBack, endFont);
    soundSwitch->setAccessibleName(QStringLiteral("おと"));
    // Must come before showSound(), since setChecked() does nothing on a button that is not
    // checkable.
    soundSwitch->setCheckable(true);
    connect(soundSwitch, &QPushButton::clicked, this, &Form11::soundClick);
    showSound();
    padSwitch = new ui::GraphicalButton(this, QStringLiteral("padSwitch"), padPlace,
                                        QStringLiteral("すうじ ボタン"), soundOnBack, endFont);
    padSwitch->setCheckable(true);
    connect(padSwitch, &QPushButton::clicked, this, &Form11::padClick);
    showPad();
    fillNames();
}

// The button has already toggled itself when this runs. showPad() sets it again from the stored
// choice, so the two agree even when there is no choice to change.
void Form11::padClick() {
    if (PadChoice* c = forms.padChoice()) c->setChosen(!c->chosen());
    showPad();
}

void Form11::showPad() {
    const PadChoice* c = forms.padChoice();
    // A touch screen always has the pad: there is nothing to switch then.
    const bool touch = PadChoice::touchScreen();
    // A touch screen overrules the stored choice, which is left untouched.
    const bool on = touch || (c && c->chosen());
    padSwitch->setChecked(on);
    // setBackColour() must come first: it writes a fresh style sheet, so the rule added next
    // neither gets lost nor piles up over repeated calls. Being later, the added rule wins over
    // the button's own disabled colour.
    padSwitch->setBackColour(on ? soundOnBack : colours::buttonGrey);
    padSwitch->setStyleSheet(padSwitch->styleSheet() +
                             QStringLiteral("QPushButton:disabled { color: #787878;"
                                            " border-style: solid; }"));
    // Can be pressed only when there is a choice to store and no touch screen that settles it.
    padSwitch->setEnabled(c && !touch);
    // The caption stays the same in both states, so a screen reader learns the state from here.
    padSwitch->setAccessibleDescription(on ? QStringLiteral("あり") : QStringLiteral("なし"));
}

// Rebuilds the whole name area from the current choice: box, grade, buttons and status. It runs at
// construction, after each pick and whenever names reports a change, so it must not depend on what
// was shown before.
void Form11::fillNames() {
    const NameChoice* names = forms.nameChoice();
    const QList<NameChoice::Name> list = names ? names->names() : QList<NameChoice::Name>{};
    const qint64 chosen = names ? names->chosen() : 0;
    // Keeps the box from sending index changes while it is emptied and filled; the block ends with
    // the function.
    const QSignalBlocker quiet(NameBox);
    NameBox->clear();
    GradeLabel->clear();
    // An empty list still gives the box one entry, with the id 0.
    if (list.isEmpty()) NameBox->addItem(QStringLiteral("ゲスト"), 0);
    for (const NameChoice::Name& c : list) {
        NameBox->addItem(c.name, c.id);
        if (c.id == chosen) {
            // The entry just added is the last one, hence count() - 1. If no id matches the chosen
            // one, the box stays on its first entry and the grade stays empty.
            NameBox->setCurrentIndex(NameBox->count() - 1);
            // The entry with id 0 shows no grade.
            if (c.id != 0) GradeLabel->setText(gradeText(c.grade));
        }
    }
    NameButtons[0]->setEnabled(names != nullptr);
    NameButtons[1]->setEnabled(names && names->changeable());
    NameButtons[2]->setEnabled(names && names->changeable());
    // Without a name choice the three buttons stay visible but disabled; with one, namesHere()
    // decides whether they appear at all.
    for (ui::GraphicalButton* b : NameButtons) b->setVisible(!names || names->namesHere());
    const QString status = names ? names->status() : QString();
    RecordsStatus->setText(status);
    RecordsStatus->setAccessibleName(status);
    // An empty status hides the label altogether.
    RecordsStatus->setVisible(!status.isEmpty());
    RecordsButton->setEnabled(names != nullptr);
    TodayButton->setVisible(names && names->todayOffered());
}

// Like padClick(), flips the stored choice if there is one, then draws the button from what is
// stored rather than from its own toggled state.
void Form11::soundClick() {
    if (SoundChoice* c = forms.soundChoice()) c->setOn(!c->on());
    showSound();
}

void Form11::showSound() {
    const SoundChoice* c = forms.soundChoice();
    // Without a sound choice the switch reads as off and is disabled below.
    const bool on = c && c->on();
    soundSwitch->setChecked(on);
    soundSwitch->setText(on ? QStringLiteral("おと　あり") : QStringLiteral("おと　なし"));
    // Again before the added rule, because it replaces the style sheet.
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
    // Both modes are written before Form9 is shown, so code that runs while it opens already finds
    // them. The first button stores 1 and 2, the second 1 and 1.
    m.menumode = ways[index].menumode;
    m.sizemode = ways[index].sizemode;
    forms.show(FormId::Form9);
    forms.unload(FormId::Form11);
}

void Form11::Command2_Click() {
    forms.end();
}
