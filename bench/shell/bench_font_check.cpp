// SPDX-License-Identifier: GPL-3.0-or-later
// What the check for Japanese fonts costs and when it runs: the time from the start to the
// splash's first paint, then how long the check itself takes after it (the font database is
// already loaded by then, for the splash's own text).
#include "realprogram.h"
#include "shell/fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    RealProgram program;
    FormBase* splash = program.forms.show(FormId::Form1);

    struct Watch : QObject {
        QElapsedTimer* since;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            const double painted = double(since->nsecsElapsed()) / 1e6;
            QElapsedTimer check;
            check.start();
            const bool found = fonts::japaneseInstalled();
            std::printf("first paint of the splash: %.1f ms after start\n", painted);
            std::printf("font check after it: %.3f ms (Japanese face %s)\n",
                        double(check.nsecsElapsed()) / 1e6, found ? "found" : "missing");
            QCoreApplication::exit(0);
            return false;
        }
    } watch;
    watch.since = &sinceStart;
    splash->installEventFilter(&watch);
    return QApplication::exec();
}
