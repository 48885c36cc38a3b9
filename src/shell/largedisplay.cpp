// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/largedisplay.h"

#include "shell/controls.h"
#include "shell/forms.h"
#include "shell/screenfit.h"

#include <algorithm>

namespace largedisplay {

namespace {
void scale(QWidget* w, unsigned scaled) {
    twips::Rect r = ui::placeOf(w);
    if (scaled & L) r.left *= factor;
    if (scaled & T) r.top *= factor;
    if (scaled & W) r.width *= factor;
    if (scaled & H) r.height *= factor;
    // A property not named keeps its value: the back icon keeps its picture's size.
    ui::place(w, r);
    if (scaled & F) ui::setFontPoints(w, ui::fontPointsOf(w) * factor);
}
}  // namespace

void enlarge(FormBase& form, std::span<const Control> list) {
    if (form.m.sizemode != 2) return;
    // A screen on which the enlarged window, fitted, would come out no larger than the normal
    // one has no room for large display: the window keeps its designed size.
    if (!screenfit::enlargementShows(form.designedPixels(), factor, form.forms.frame(),
                                     form.forms.room().size()))
        return;
    form.setInnerSize(form.innerWidth() * factor, form.innerHeight() * factor);
    form.setUnitTwips(form.unitTwips() * factor);
    for (const Control& c : list) {
        const QString name = QString::fromUtf8(c.name);
        for (int i = 0; i < std::max(c.count, 1); ++i) {
            const QString n = c.count == 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(i);
            QWidget* w = form.findChild<QWidget*>(n, Qt::FindDirectChildrenOnly);
            if (!w) {
                qWarning("largedisplay: Form%d has no control %s", numberOf(form.id()),
                         qPrintable(n));
                continue;
            }
            scale(w, c.scaled);
        }
    }
}

double fullScreenFactor(QSizeF inner, QSize screen, int side) {
    if (inner.isEmpty() || screen.isEmpty()) return 1;
    const double across = std::max(1, screen.width() - side) / inner.width();
    const double down = screen.height() / inner.height();
    // Below a whole pixel's rounding, so that the window never rounds up past the screen.
    return std::max(std::min(across, down) - 1e-6, 0.1);
}

}  // namespace largedisplay
