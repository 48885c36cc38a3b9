#include "shell/clock.h"
#include "shell/fonts.h"
#include "shell/forms.h"
#include "shell/module1.h"
#include "shell/picturestore.h"
#include "shell/random.h"
#include "shell/soundchoice.h"
#include "shell/soundloader.h"
#include "windows.h"

#include <QApplication>
#include <QTimer>

namespace {
constexpr int soundsAfterMs = 300;
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The windows decide when the program ends, not the last closed widget.
    QApplication::setQuitOnLastWindowClosed(false);
    fonts::installSubstitutes();

    Module1 module;
    SystemClock clock;
    TimerRandom random;
    PictureStore pictures;
    Forms forms(module, pictures, clock, random);
    defineWindows(forms);
    const auto soundChoice = SoundChoice::ofMachine();
    SoundLoader sounds(SoundLoader::besideProgram());
    forms.setSound(&sounds, soundChoice.get());
    forms.show(FormId::Form1);
    // The audio server is reached once the splash stands, well before a drill can start.
    QTimer::singleShot(soundsAfterMs, &app, [&sounds] { sounds.load(); });
    return QApplication::exec();
}
