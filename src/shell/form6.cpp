// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/form6.h"

#include "shell/picturefiles.h"
#include "shell/picturestore.h"

#include <QCloseEvent>

namespace {
constexpr double windowWidth = 12195, windowHeight = 8895;  // inner area, in twips
constexpr twips::Rect picturePlace = {240, 240, 615, 615};
constexpr twips::Rect backPlace = {10320, 8280, 1572, 495};
constexpr fonts::Spec backFont = {fonts::Face::Gothic, 18, true};

struct Page {
    int page;
    int menumode;  // 0: any
    const char* file;
};
// Page 3 with menumode 3 has no picture: the window shows only "もどる".
constexpr Page pages[] = {
    {3, 1, picturefiles::pageUnitsPractice},
    {3, 2, picturefiles::pageUnitsSquareSheet},
    {4, 0, picturefiles::pageDrill},
    {5, 0, picturefiles::pageSheet},
};

// The windows that carry a how-to-use icon, and so the ones helpfrom can name.
constexpr FormId callers[] = {FormId::Form8, FormId::Form9, FormId::Form12};

const char* pageFile(int page, int menumode) {
    for (const Page& p : pages)
        if (p.page == page && (p.menumode == 0 || p.menumode == menumode)) return p.file;
    return nullptr;
}
}  // namespace

Form6::Form6(Forms& f) : FormBase(f, FormId::Form6, windowWidth, windowHeight) {
    Image3 = new ui::ImageBox(this, QStringLiteral("Image3"), picturePlace, false);
    Image3->setAccessibleName(QStringLiteral("つかいかたの せつめい"));
    Command1 = new ui::GraphicalButton(this, QStringLiteral("Command1"), backPlace,
                                       QStringLiteral("もどる"), colours::buttonGrey, backFont);
    connect(Command1, &QPushButton::clicked, this, &Form6::Command1_Click);
}

void Form6::Form_Load() {
    if (const char* file = pageFile(m.helppage.toInt(), m.menumode)) {
        Image3->setPicture(forms.pictures.load(file));
        Image3->show();
    }
}

void Form6::Command1_Click() {
    for (FormId caller : callers)
        if (numberOf(caller) == m.helpfrom) forms.show(caller);
    forms.unload(FormId::Form6);
    // Whatever helpfrom named, the program must not go on with no window to see.
    if (!forms.anyVisible()) forms.end();
}

void Form6::closeEvent(QCloseEvent* event) {
    event->accept();
    Command1_Click();
}

void showHowTo(FormBase& caller, std::int16_t helpfrom, const char* helppage) {
    caller.m.helpfrom = helpfrom;
    caller.m.helppage = QString::fromUtf8(helppage);
    // Shown first, loaded while the caller still stands; the caller stays loaded behind it.
    if (!caller.forms.show(FormId::Form6)) return;
    caller.forms.hide(caller.id());
}

void closeHowToOver(const FormBase& caller) {
    if (caller.forms.loaded(FormId::Form6) && caller.m.helpfrom == numberOf(caller.id()))
        caller.forms.unload(FormId::Form6);
}
