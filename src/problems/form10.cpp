#include "problems/form10.h"

#include "shell/picturefiles.h"
#include "shell/picturestore.h"

namespace {
constexpr twips::Rect backPlace = {10080, 240, 1575, 495};
}

Form10::Form10(Forms& f) : FormBase(f, FormId::Form10) {
    Image1 = new ui::ImageBox(this, QStringLiteral("Image1"), backPlace, false);
    connect(Image1, &ui::ImageBox::clicked, this, &Form10::Image1_Click);
}

void Form10::Form_Load() {
    Image1->setPicture(forms.pictures.load(picturefiles::back), QStringLiteral("もどる"));
}

void Form10::Image1_Click() {
    forms.show(FormId::Form9);
    forms.unload(FormId::Form10);
}
