// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/form9.h"

#include "shell/form6.h"
#include "shell/largedisplay.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// Offers units with their problem counts and hands the chosen pair to a drill window through the
// shared record. The constructor makes the controls from the unitselect tables; Form_Load then
// sets widths and visibility for the current menumode and enlarges the result last. The click
// handlers for a unit turn their index into a table entry and meet in open(), which writes the
// choice before it shows the next window. The extra panel is a group of controls that showPanel
// switches together, with Frame1's visibility as its only open or closed state.
constexpr fonts::Spec labelFont = {fonts::Face::Mincho, 15.75, true};
constexpr fonts::Spec buttonFont = {fonts::Face::Mincho, 18, true};
constexpr fonts::Spec backFont = {fonts::Face::Mincho, 15.75, true};
constexpr Bgr panelBack = 0xF0F0F0;
constexpr Bgr panelBorder = 0x808080;
constexpr Bgr mixedColour = 0xE0E0E0;

// A unit's strip colour and caption, as its label row has them; the mixed units have none.
std::pair<QString, Bgr> unitStrip(int unit) {
    // Units from 15 up are looked up by their distance from 15, so unit 15 takes mixedNames[0]. A
    // unit below 1 has no entry in either table and must not be passed.
    if (unit >= 1 && unit <= 14) {
        const auto& l = unitselect::labels[unitselect::labelOf(unit)];
        return {QString::fromUtf8(l.caption), l.colour};
    }
    return {QString::fromUtf8(unitselect::mixedNames[static_cast<std::size_t>(unit - 15)]),
            mixedColour};
}

using largedisplay::all;
using largedisplay::box;
// The names repeat the object names given in the constructor, so a control renamed there must be
// renamed here too. A count of 0 marks a control whose name carries no index.
constexpr largedisplay::Control largeList[] = {
    {"Command1", unitselect::buttonCount, all},
    {"Command2", 0, all},
    {"Command3", unitselect::smallCount, all},
    {"Label1", unitselect::labelCount, all},
    {"Command4", 0, all},
    {"Frame1", 0, all},
    {"Label2", Form9::panelRows, all},
    {"Command5", 2 * Form9::panelRows, all},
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
        // The index is captured by value, as the loop variable is gone by the time of a click.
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

    namespace more = unitselect::morepanel;
    Command4 =
        new ui::GraphicalButton(this, QStringLiteral("Command4"), more::opener,
                                QStringLiteral("20もん・10もん"), colours::buttonGrey, backFont);
    connect(Command4, &QPushButton::clicked, this, &Form9::Command4_Click);
    // Made last, so that the open panel lies over everything it covers.
    Frame1 = new ui::Shape(
        this, QStringLiteral("Frame1"), more::frame,
        {.border = panelBorder, .fill = ui::Shape::Fill::Solid, .fillColour = panelBack});
    // Presses on the open panel must not reach the buttons it covers.
    Frame1->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    for (int row = 0; row < panelRows; ++row) {
        // The row number ties strip, buttons and unit together: Command5_Click finds the unit
        // again from the same table.
        const int unit = more::units[static_cast<std::size_t>(row)];
        const auto [caption, colour] = unitStrip(unit);
        Label2[row] = ui::makeLabel(this, QStringLiteral("Label2(%1)").arg(row), more::label(row),
                                    caption, {.font = labelFont, .back = colour});
        for (int i = 0; i < 2; ++i) {
            const int count = i == 0 ? 20 : 10;
            // A reference to the array's slot, so the assignment below fills the member itself.
            // Row 1 with i = 1 gives slot 3, the "10" of the second row.
            auto*& b = Command5[2 * row + i];
            b = new ui::GraphicalButton(this, QStringLiteral("Command5(%1)").arg(2 * row + i),
                                        more::button(row, count), QString::number(count),
                                        colours::buttonGrey, buttonFont);
            // The face shows a bare number, the same in each row; the spoken name adds the unit to
            // tell them apart.
            b->setAccessibleName(caption + QStringLiteral("　") + QString::number(count));
            connect(b, &QPushButton::clicked, this,
                    [this, index = 2 * row + i] { Command5_Click(index); });
        }
    }
    // Child widgets would otherwise appear together with the window.
    showPanel(false);
}

void Form9::Form_Load() {
    Image1->setPicture(forms.pictures.load(picturefiles::howTo), QStringLiteral("つかいかた"));
    const unitselect::Layout layout = unitselect::layoutFor(m.menumode);
    for (int i = 0; i < unitselect::buttonCount; ++i) {
        // A copy of the designed place: the width alone comes from the layout, and the table stays
        // as it is for the next load.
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
        // Strips change only in width here; unlike the buttons, none is hidden.
        twips::Rect r = unitselect::labels[i].place;
        r.width = layout.labelWidth[i];
        ui::place(Label1[i], r);
    }
    Command4->setVisible(layout.morePanel);
    showPanel(false);
    // After the layout: it scales the widths the way of working has set.
    kaizou();
}

void Form9::kaizou() {
    largedisplay::enlarge(*this, largeList);
}

void Form9::Command1_Click(int index) {
    open(unitselect::buttons[index].unit, unitselect::buttons[index].probcount);
}

void Form9::Command3_Click(int index) {
    open(unitselect::smallButtons[index].unit, unitselect::smallButtons[index].probcount);
}

// The same button opens and closes, going by what is on the screen, so a panel closed by Escape or
// a press beside it opens again at the first click.
void Form9::Command4_Click() {
    showPanel(!Frame1->isVisible());
}

// Undoes the numbering of the constructor: index 5 is row 2 (5 / 2) and odd, so the third unit
// with 10 problems; index 4 is the same unit with 20.
void Form9::Command5_Click(int index) {
    open(unitselect::morepanel::units[static_cast<std::size_t>(index / 2)], index % 2 ? 10 : 20);
}

void Form9::showPanel(bool shown) {
    Frame1->setVisible(shown);
    for (QLabel* l : Label2) l->setVisible(shown);
    for (auto* b : Command5) b->setVisible(shown);
    // Moves the keyboard to the panel's first "20", as the focus was on something outside it.
    if (shown) Command5[0]->setFocus();
}

void Form9::keyPressEvent(QKeyEvent* e) {
    // Escape is used up by closing the panel; with the panel closed it goes on to the base class
    // like other keys.
    if (e->key() == Qt::Key_Escape && Frame1->isVisible()) return showPanel(false);
    FormBase::keyPressEvent(e);
}

// A press beside the open panel closes it, as a menu closes.
void Form9::mousePressEvent(QMouseEvent* e) {
    // A press that the frame does not accept is passed up to the window by Qt, so the position has
    // to be checked before closing. Both sides are in the window's coordinates.
    if (Frame1->isVisible() && !Frame1->geometry().contains(e->pos())) showPanel(false);
    FormBase::mousePressEvent(e);
}

// The record is filled first, because show() runs the next window's Form_Load before it returns.
// Unit 14 leads to Form8, unit 15 to Form10. Unloading comes last and deletes this window only
// later, so the handler that called here can still finish.
void Form9::open(int unit, int probcount) {
    m.unitno = unit;
    m.probcount = probcount;
    forms.show(m.unitno >= 15 ? FormId::Form10 : FormId::Form8);
    forms.unload(FormId::Form9);
}

void Form9::Command2_Click() {
    forms.show(FormId::Form11);
    forms.unload(FormId::Form9);
}

// The 9 must equal numberOf(FormId::Form9), by which Form6 finds the window to return to. Page "3"
// is combined with menumode to choose the picture. This window is hidden but stays loaded, so
// Form_Load does not run again on return.
void Form9::Image1_Click() {
    showHowTo(*this, 9, "3");
}
