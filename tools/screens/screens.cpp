// Usage: hyakumasu_screens OUTDIR
// Plays the windows into typical states with a fixed random source and clock and saves each as
// OUTDIR/<state>.png. Run it from the repository root, where the pictures are.
#include "problems/form10.h"
#include "squares/form8.h"
#include "support/drill.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <functional>

namespace {

Form8* drill(Program& p, int unit, int probcount) {
    auto* f = openDrill<Form8>(p, FormId::Form8, unit, probcount);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    return f;
}

Form10* problemDrill(Program& p, int unit, int probcount) {
    auto* f = openDrill<Form10>(p, FormId::Form10, unit, probcount);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    return f;
}

void tickAt(DrillForm* f, Program& p, QTime t) {
    p.clock.now = t;
    f->Timer2_Timer();
}

struct State {
    const char* name;
    std::function<QWidget*(Program&)> play;
};

const State states[] = {
    {"form8-waiting",
     [](Program& p) {
         p.m.menumode = 1;
         p.m.sizemode = 1;
         p.m.unitno = 1;
         p.m.probcount = 100;
         return p.forms.show(FormId::Form8);
     }},
    {"form8-progress",
     [](Program& p) {
         Form8* f = drill(p, 1, 100);
         for (int i = 0; i < 40; ++i) {
             if (i % 9 == 4) answer(f, QStringLiteral("0"));
             answer(f, rightAnswer(f));
         }
         answer(f, QStringLiteral("1"));
         tickAt(f, p, QTime(10, 3, 25));
         return f;
     }},
    {"form8-finished-pass",
     [](Program& p) {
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
    {"form10-progress",
     [](Program& p) {
         Form10* f = problemDrill(p, 20, 100);
         for (int i = 0; i < 57; ++i) {
             if (i % 11 == 3) answer(f, QStringLiteral("1"));
             answer(f, rightAnswer(f));
         }
         tickAt(f, p, QTime(10, 4, 9));
         return f;
     }},
    {"form10-finished-pass",
     [](Program& p) {
         Form10* f = problemDrill(p, 19, 30);
         while (f->curno <= 100) answer(f, rightAnswer(f));
         tickAt(f, p, QTime(10, 1, 2));
         return f;
     }},
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens"));
    QDir().mkpath(out.path());
    for (const State& s : states) {
        Program p;
        QWidget* w = s.play(p);
        QApplication::processEvents();
        const QString file = out.filePath(QString::fromUtf8(s.name) + QStringLiteral(".png"));
        if (!w->grab().save(file)) return 1;
        qInfo("%s", qPrintable(file));
    }
    return 0;
}
