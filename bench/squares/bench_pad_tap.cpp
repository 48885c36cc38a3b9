// SPDX-License-Identifier: GPL-3.0-or-later
// A tap on the number pad of a running hundred-square drill to what it shows: a digit tapped
// until the answer box has painted it, and "こたえる" tapped on a right answer until the mark
// (or, at the end, the pass picture) has been painted. Prints the median and the slowest of each,
// in milliseconds, over the taps (100 unless given as the argument).
#include "realprogram.h"
#include "shell/fonts.h"
#include "shell/numberpad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// Counts the paints of one widget, so that a tap is timed to the screen, not to the handler.
class Paints : public QObject {
public:
    explicit Paints(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) w->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return QObject::eventFilter(watched, e);
    }
};

double tapUntilPainted(QPointingDevice* device, NumberPad* pad, int key, Paints& paints) {
    const QPoint at = pad->Keys[key]->geometry().center();
    const int before = paints.count;
    QElapsedTimer t;
    t.start();
    QTest::touchEvent(pad, device).press(0, at, pad);
    // Bounded, so that a tap that paints nothing shows as a 2 s figure instead of a hang.
    while (paints.count == before && t.elapsed() < 2000) QApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QTest::touchEvent(pad, device).release(0, at, pad);
    return ms;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-30s median %6.2f ms, slowest %6.2f ms (%zu taps)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    fonts::installSubstitutes();
    const int taps = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 100;
    std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());

    RealProgram program;
    Form8* drill = program.startedDrill();
    NumberPad* pad = drill->pad();
    if (!pad) {
        std::printf("no number pad on a touch screen\n");
        return 1;
    }
    QApplication::processEvents();
    Paints box{drill->Text1->viewport()};
    // The last right answer of a drill without a miss shows the pass picture instead.
    Paints mark{drill->Image2, drill->Image3};

    std::vector<double> digit, enter;
    for (int i = 0; i < taps && drill->curno <= 100; ++i) {
        drill->Text1->clear();
        QApplication::processEvents();
        const QString answer = drill->answerOf(drill->curno);
        for (QChar c : answer)
            digit.push_back(tapUntilPainted(touch.get(), pad, c.digitValue(), box));
        enter.push_back(tapUntilPainted(touch.get(), pad, NumberPad::Enter, mark));
        drill->Timer1_Timer();
    }
    report("digit to the box painted", digit);
    report("こたえる to the mark painted", enter);
    return 0;
}
