#include "records/schoolstore.h"
#include "records/wiring.h"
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
    // Made before the windows and gone after them, so that a drill open at the end is kept.
    RecordsWiring records([](records::Result& outcome) -> std::unique_ptr<records::Store> {
        return records::openMachineStore(outcome);  // a school's server, or the family's file
    });
    Forms forms(module, pictures, clock, random);
    forms.setRecordsWiring(&records);
    records.showRecordsWith([] {
        records::Result outcome;
        return records::openMachineStore(outcome, false);
    });
    defineWindows(forms);
    records.openAfterFirstPaint(forms.show(FormId::Form1));
    return QApplication::exec();
}
