// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/markfiles.h"
#include "recordwindows/teacherwindow.h"
#include "recordwindows/wiring.h"
#include "shell/clock.h"
#include "shell/commandline.h"
#include "shell/fonts.h"
#include "shell/forms.h"
#include "shell/japanese.h"
#include "shell/module1.h"
#include "shell/numberpad.h"
#include "shell/picturestore.h"
#include "shell/random.h"
#include "shell/soundchoice.h"
#include "shell/soundloader.h"
#include "storage/schoolstore.h"
#include "windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

namespace {
constexpr int soundsAfterMs = 300;
}

int main(int argc, char* argv[]) {
    // Every run read is given its local time; without TZ the C library looks at /etc/localtime
    // again for each one (a year of a class's runs: 30-45 ms of its CSV, 4 ms with this).
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    const commandline::Reading reading = commandline::readArguments(argc, argv);
    if (reading.exitCode) return *reading.exitCode;
    // Paper sheets read and marked for the command line: no window, no display.
    if (!reading.choices.mark.isEmpty()) {
        if (!reading.choices.sheet) {
            QCoreApplication app(argc, argv);
            return paper::markFiles(reading.choices.mark);
        }
        // A sheet without marks is found by its printed problems, drawn for the comparison in
        // the sheet's own face: that needs fonts, not a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        fonts::installSubstitutes();
        return paper::markFiles(reading.choices.mark, stdout, reading.choices.sheet);
    }
    QApplication app(argc, argv);
    japanese::install(app);
    // The windows decide when the program ends, not the last closed widget.
    QApplication::setQuitOnLastWindowClosed(false);
    fonts::installSubstitutes();
    // The teacher's view of a school's server instead of the children's windows.
    if (reading.choices.teacher) return runTeacher();

    Module1 module;
    SystemClock clock;
    TimerRandom random;
    PictureStore pictures;
    // Made before the windows and gone after them, so that a drill open at the end is kept.
    RecordsWiring records([](records::Result& outcome) -> std::unique_ptr<records::Store> {
        return records::openMachineStore(outcome);  // a school's server, or the family's file
    });
    Forms forms(module, pictures, clock, random);
    records.attach(forms);
    defineWindows(forms);
    forms.setFullScreen(Forms::fullScreenByMachine());
    SoundLoader sounds(SoundLoader::besideProgram());
    std::unique_ptr<SoundChoice> soundChoice;
    std::unique_ptr<PadChoice> padChoice;
    FormBase* splash = forms.show(FormId::Form1);
    records.openAfterFirstPaint(splash);
    if (splash) fonts::checkAfterFirstPaint(splash);
    // The choice and the audio server once the splash stands, well before the menu or a drill.
    QTimer::singleShot(soundsAfterMs, &app, [&] {
        soundChoice = SoundChoice::ofMachine();
        forms.setSound(&sounds, soundChoice.get());
        padChoice = PadChoice::ofUser();
        forms.setPadChoice(padChoice.get());
        sounds.load();
    });
    return QApplication::exec();
}
