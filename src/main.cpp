#include "shell/clock.h"
#include "shell/fonts.h"
#include "shell/forms.h"
#include "shell/module1.h"
#include "shell/picturestore.h"
#include "shell/random.h"
#include "teacher/teacherwindow.h"
#include "windows.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The windows decide when the program ends, not the last closed widget.
    QApplication::setQuitOnLastWindowClosed(false);
    fonts::installSubstitutes();
    // The teacher's view of a school's server instead of the children's windows.
    if (QCoreApplication::arguments().contains(QStringLiteral("--teacher"))) return runTeacher();

    Module1 module;
    SystemClock clock;
    TimerRandom random;
    PictureStore pictures;
    Forms forms(module, pictures, clock, random);
    defineWindows(forms);
    forms.show(FormId::Form1);
    return QApplication::exec();
}
