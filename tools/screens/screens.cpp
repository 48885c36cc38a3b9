// SPDX-License-Identifier: GPL-3.0-or-later
// Usage: hyakumasu_screens OUTDIR
// Plays the windows into typical states with a fixed random source and clock and saves each as
// OUTDIR/<state>.png, with OUTDIR/<state>.json giving the place, visibility, caption and face
// colour of every control, in the PNG's pixels, so that the how-to pages can point at them. Run
// it from the repository root, where the pictures are.
#include "problems/form10.h"
#include "shell/form9.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>

namespace {

// Opens the drill and presses Command1. The waiting states call openDrill() alone, so this click
// is what sets a drill under way apart from one not yet begun.
Form8* drill(Program& p, int unit, int probcount, int sizemode = 1) {
    auto* f = openDrill<Form8>(p, FormId::Form8, unit, probcount, sizemode);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    return f;
}

Form10* problemDrill(Program& p, int unit, int probcount, int sizemode = 1) {
    auto* f = openDrill<Form10>(p, FormId::Form10, unit, probcount, sizemode);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    return f;
}

// Mode and size are written to p.m before show(), so that they are already in place when the
// window opens.
Form9* units(Program& p, int menumode, int sizemode = 1) {
    p.m.menumode = static_cast<std::int16_t>(menumode);
    p.m.sizemode = static_cast<std::int16_t>(sizemode);
    return p.show<Form9>(FormId::Form9);
}

// The pictures window over the unit selection or a drill, as its icon opens it.
QWidget* howTo(Program& p, ui::ImageBox* icon) {
    // The click is handled before mouseClick() returns, so Form6 can be looked up straight
    // afterwards.
    QTest::mouseClick(icon, Qt::LeftButton);
    return p.forms.loaded(FormId::Form6);
}

// Sets the clock first and then calls the timer's handler directly. The window thus shows a time
// that depends on t and not on how long the run really takes.
void tickAt(DrillForm* f, Program& p, QTime t) {
    p.clock.now = t;
    f->Timer2_Timer();
}

Form8* drillUnderWay(Program& p, int sizemode) {
    Form8* f = drill(p, 1, 100, sizemode);
    for (int i = 0; i < 40; ++i) {
        // At i = 4, 13, 22 and 31 a "0" goes in ahead of the right answer, to show squares that
        // took a second try. The right answer is asked for afresh after it.
        if (i % 9 == 4) answer(f, QStringLiteral("0"));
        answer(f, rightAnswer(f));
    }
    // No right answer follows this entry, so the picture catches the drill just after it.
    answer(f, QStringLiteral("1"));
    tickAt(f, p, QTime(10, 3, 25));
    return f;
}

Form10* problemsUnderWay(Program& p, int sizemode) {
    Form10* f = problemDrill(p, 20, 100, sizemode);
    for (int i = 0; i < 57; ++i) {
        // The extra "1" goes in at i = 3, 14, 25, 36 and 47.
        if (i % 11 == 3) answer(f, QStringLiteral("1"));
        answer(f, rightAnswer(f));
    }
    tickAt(f, p, QTime(10, 4, 9));
    return f;
}

// One picture to take. name becomes the base name of both output files, so it must be unique or a
// later state overwrites an earlier one. play returns the window to save, or null, on which main()
// gives up.
struct State {
    const char* name;
    std::function<QWidget*(Program&)> play;
};

// main() plays each entry in a Program of its own, so an entry must set up all it needs and can't
// build on the one before. Some plays appear under both a form and a page name, which gives each
// use its own files.
const State states[] = {
    {"form9-practice", [](Program& p) { return units(p, 1); }},
    {"form9-squaresheet", [](Program& p) { return units(p, 2); }},
    {"form9-problemsheet", [](Program& p) { return units(p, 3); }},
    {"form9-large", [](Program& p) { return units(p, 1, 2); }},
    {"form9-morepanel",
     [](Program& p) {
         Form9* f = units(p, 1);
         f->Command4_Click();
         return f;
     }},
    {"form9-morepanel-large",
     [](Program& p) {
         Form9* f = units(p, 1, 2);
         f->Command4_Click();
         return f;
     }},
    {"form8-waiting", [](Program& p) { return openDrill<Form8>(p, FormId::Form8, 1, 100); }},
    {"form8-progress", [](Program& p) { return drillUnderWay(p, 1); }},
    {"form8-large", [](Program& p) { return drillUnderWay(p, 2); }},
    {"form8-finished-pass",
     [](Program& p) {
         // Opened with 30 problems, yet the loop runs until curno passes 100: curno, not the
         // number of problems asked, tells when the drill is over.
         Form8* f = drill(p, 3, 30);
         while (f->curno <= 100) answer(f, rightAnswer(f));
         tickAt(f, p, QTime(10, 1, 58));
         return f;
     }},
    {"form8-finished-missed",
     [](Program& p) {
         Form8* f = drill(p, 7, 100);
         answer(f, QStringLiteral("99"));
         while (f->curno <= 100) {
             // Here the tick comes before each answer, so the clock already stands at 10:02:07
             // when the last one ends the drill. In the passing state above, the tick comes after
             // the end.
             tickAt(f, p, QTime(10, 2, 7));
             answer(f, rightAnswer(f));
         }
         return f;
     }},
    {"form8-unit14",
     [](Program& p) {
         Form8* f = drill(p, 14, 100);
         for (int i = 0; i < 12; ++i) answer(f, rightAnswer(f));
         tickAt(f, p, QTime(10, 0, 48));
         return f;
     }},
    {"form10-progress", [](Program& p) { return problemsUnderWay(p, 1); }},
    {"form10-large", [](Program& p) { return problemsUnderWay(p, 2); }},
    {"form10-finished-pass",
     [](Program& p) {
         Form10* f = problemDrill(p, 19, 30);
         while (f->curno <= 100) answer(f, rightAnswer(f));
         tickAt(f, p, QTime(10, 1, 2));
         return f;
     }},
    // The worksheet while a print is under way, with what it says meanwhile.
    {"form12-printing",
     [](Program& p) {
         // printRun() can give null. The null is passed on, so that main() reports the state by
         // name.
         Form12* f = printRun(p, 2, 11);
         if (f) f->printing->show();
         return f;
     }},
    {"form6-units-practice", [](Program& p) { return howTo(p, units(p, 1)->Image1); }},
    {"form6-units-squaresheet", [](Program& p) { return howTo(p, units(p, 2)->Image1); }},
    {"form6-units-problemsheet", [](Program& p) { return howTo(p, units(p, 3)->Image1); }},
    {"form6-drill", [](Program& p) { return howTo(p, drillUnderWay(p, 1)->Image4); }},

    // What the how-to pages are drawn from (tools/pictures): the windows as a child meets them.
    {"page-units-practice", [](Program& p) { return units(p, 1); }},
    {"page-units-squaresheet", [](Program& p) { return units(p, 2); }},
    {"page-drill-waiting", [](Program& p) { return openDrill<Form8>(p, FormId::Form8, 1, 100); }},
    {"page-drill",
     [](Program& p) {
         Form8* f = drill(p, 1, 100);
         for (int i = 0; i < 24; ++i) {
             if (i == 6 || i == 15) answer(f, QStringLiteral("0"));
             answer(f, rightAnswer(f));
         }
         tickAt(f, p, QTime(10, 2, 14));
         // Typed as keys and not sent through answer(), so that the digits are still in Text1 when
         // the picture is taken.
         QTest::keyClicks(f->Text1, rightAnswer(f));  // being typed
         return f;
     }},
    // The hundred-square sheet of the button the unit selection's page points at.
    {"page-worksheet", [](Program& p) { return printRun(p, 2, 11); }},
    {"page-worksheet-answers",
     [](Program& p) {
         Form12* f = printRun(p, 2, 11);
         if (f) QTest::mouseClick(f->Command3, Qt::LeftButton);
         return f;
     }},
};

// QColor::name() gives "#rrggbb", which Screen turns back into a colour through QColor's string
// constructor.
QString colourName(Bgr c) {
    return ui::toColor(c).name();
}

// Every control of the window, by name, in the window's pixels.
QJsonObject describe(const QWidget* window) {
    QJsonObject controls;
    // Direct children only, because geometry() is relative to the parent: for these it is already
    // in the window's pixels, while a deeper widget would need mapping.
    for (const QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->objectName().isEmpty()) continue;
        const QRect g = w->geometry();
        QJsonObject c{{"x", g.x()},
                      {"y", g.y()},
                      {"width", g.width()},
                      {"height", g.height()},
                      {"visible", w->isVisibleTo(window)}};
        // A label gets "back" only if it fills its own background. Without that key Screen::back()
        // stops the run, so a page can't ask for the colour of a see-through label.
        if (const auto* b = qobject_cast<const ui::GraphicalButton*>(w)) {
            c["text"] = b->text();
            c["back"] = colourName(b->backColour());
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            c["text"] = l->text();
            if (l->autoFillBackground()) c["back"] = l->palette().color(QPalette::Window).name();
        }
        controls[w->objectName()] = c;
    }
    // Screen::load() compares this width and height with the PNG's. They agree at a device pixel
    // ratio of 1; at 2, grab() would give a picture twice as wide and high.
    QJsonObject all{
        {"width", window->width()},
        {"height", window->height()},
        {"controls", controls},
        {"cellColours", QJsonObject{{"current", colourName(drillgrid::current)},
                                    {"rightFirstTime", colourName(drillgrid::rightFirstTime)},
                                    {"rightAfterWrong", colourName(drillgrid::rightAfterWrong)},
                                    {"ahead", colourName(drillgrid::ahead)},
                                    {"notAsked", colourName(drillgrid::notAsked)}}},
    };
    // The worksheet draws its sheet itself: where its lines lie, to show parts of it.
    if (const auto* sheet = qobject_cast<const Form12*>(window)) {
        // Grows round every line of the sheet. normalized() turns lines that run leftwards or
        // upwards into rectangles of positive size. A level line has no height but still has
        // width, so it isn't null and the union counts it.
        QRectF lines;
        for (const sheets::Item& item : sheet->sheet.items())
            if (const auto* l = std::get_if<sheets::Line>(&item))
                lines |= QRectF(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2)).normalized();
        const QRectF px(lines.topLeft() / twips::perPixel, lines.size() / twips::perPixel);
        // With no lines the key is left out, and Screen::drawing() then stops the run instead of
        // returning an empty place.
        if (!lines.isNull())
            all["drawing"] = QJsonObject{
                {"x", px.x()}, {"y", px.y()}, {"width", px.width()}, {"height", px.height()}};
    }
    return all;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Needs the QApplication, and comes before the first window so that every state is drawn with
    // the same substitutes.
    fonts::installSubstitutes();
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens"));
    QDir().mkpath(out.path());
    for (const State& s : states) {
        // A fresh Program for each state, so no answers, modes or clock time carry over. It lasts
        // to the end of this pass, and w is used only within it.
        Program p;
        QWidget* w = s.play(p);
        if (!w) {
            qCritical("%s: no window", s.name);
            return 1;
        }
        // Lets events still waiting after the play be handled before the window is grabbed.
        QApplication::processEvents();
        const QString base = out.filePath(QString::fromUtf8(s.name));
        // A failed write ends the run with status 1. The pairs saved for earlier states stay in
        // the folder.
        if (!w->grab().save(base + QStringLiteral(".png"))) return 1;
        QFile json(base + QStringLiteral(".json"));
        if (!json.open(QIODevice::WriteOnly) || json.write(QJsonDocument(describe(w)).toJson()) < 0)
            return 1;
        qInfo("%s.png", qPrintable(base));
    }
    return 0;
}
