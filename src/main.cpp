// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clock.h"
#include "shell/commandline.h"
#include "shell/fonts.h"
#include "shell/forms.h"
#include "shell/japanese.h"
#include "shell/module1.h"
#include "shell/picturestore.h"
#include "shell/random.h"
#include "windows.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const commandline::Reading reading = commandline::readArguments(argc, argv);
    if (reading.exitCode) return *reading.exitCode;
    QApplication app(argc, argv);
    japanese::install(app);
    // The windows decide when the program ends, not the last closed widget.
    QApplication::setQuitOnLastWindowClosed(false);
    fonts::installSubstitutes();

    Module1 module;
    SystemClock clock;
    TimerRandom random;
    PictureStore pictures;
    Forms forms(module, pictures, clock, random);
    defineWindows(forms);
    if (FormBase* splash = forms.show(FormId::Form1)) fonts::checkAfterFirstPaint(splash);
    return QApplication::exec();
}
