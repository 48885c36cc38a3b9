// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "squares/drillform.h"
#include "support/program.h"

#include <QTest>

// Opens a drill window for practice on screen with the given unit and count.
template <class F>
F* openDrill(Program& p, FormId id, int unit, int probcount, int sizemode = 1) {
    p.m.menumode = 1;
    p.m.sizemode = static_cast<std::int16_t>(sizemode);
    p.m.unitno = static_cast<std::int16_t>(unit);
    p.m.probcount = static_cast<std::int16_t>(probcount);
    return p.show<F>(id);
}

inline QString rightAnswer(const DrillForm* f) {
    return f->answerOf(f->curno);
}

// Types into the box, presses Enter, and lets the box be cleared as its timer would.
inline void answer(DrillForm* f, const QString& text, Qt::Key enter = Qt::Key_Return) {
    QTest::keyClicks(f->Text1, text);
    QTest::keyClick(f->Text1, enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    f->Timer1_Timer();
}

inline Bgr backOf(const QWidget* w) {
    const QColor c = w->palette().color(QPalette::Window);
    return rgb(c.red(), c.green(), c.blue());
}

inline QColor pixel(QWidget* w, int x, int y) {
    return w->grab().toImage().pixelColor(x, y);
}
