// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/form10.h"
#include "shell/form11.h"
#include "shell/form9.h"
#include "shell/numberpad.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/fits.h"
#include "support/sound.h"

#include <QApplication>
#include <QPointingDevice>
#include <QScreen>
#include <QTest>

#include <map>
#include <memory>

namespace {

// A touch screen plugged in for one test and unplugged at its end (or earlier, by reset()).
struct TouchScreen {
    // The device lives as long as this struct, so its place in a test decides when the screen is
    // there. For a pad that comes with the window, it has to be made before the window opens.
    std::unique_ptr<QPointingDevice> device{QTest::createTouchDevice()};
    QPointingDevice* get() const { return device.get(); }
    void unplug() { device.reset(); }
};

// The point is in the pad's own coordinates, because the tests send their events to the pad and
// not to a single key.
QPoint centreOf(const NumberPad* pad, int key) {
    return pad->Keys[key]->geometry().center();
}

// Taps keys one after another: digits, 'e' erase, '=' enter.
void tap(QPointingDevice* device, NumberPad* pad, const QString& keys) {
    for (QChar c : keys) {
        // The result is an index into the pad's Keys. Any other character has a digitValue of -1,
        // which is no key, so callers must translate letters such as R first.
        const int key = c == QLatin1Char('e')   ? NumberPad::Erase
                        : c == QLatin1Char('=') ? NumberPad::Enter
                                                : c.digitValue();
        // Each statement sends its own event, as the temporary sequence is delivered when it is
        // destroyed: first the press, then the release.
        QTest::touchEvent(pad, device).press(0, centreOf(pad, key), pad);
        QTest::touchEvent(pad, device).release(0, centreOf(pad, key), pad);
    }
}

// The drills with the pad chosen by the family, on a machine without a touch screen.
struct PadProgram {
    Program p;
    ChoiceFile file;
    std::unique_ptr<PadChoice> choice;
    RecordingPlayer player;
    // Has to stand after file, since members are initialised in the order of their declaration and
    // this one calls file.open().
    std::unique_ptr<SoundChoice> sound = file.open();
    explicit PadProgram(bool chosen) {
        choice = std::make_unique<PadChoice>(
            std::make_unique<QSettings>(file.path(), QSettings::IniFormat));
        // Set before the choice is handed to the forms, so a window opened afterwards finds it as
        // the test wants it.
        choice->setChosen(chosen);
        p.forms.setPadChoice(choice.get());
        p.forms.setSound(&player, sound.get());
    }
};

// Each control's place in the window's designed pixels: what a window drawn smaller to make
// room keeps.
std::map<QString, QRectF> designOf(const FormBase* window) {
    std::map<QString, QRectF> out;
    // Direct children only, because the geometry of a deeper child is relative to its own parent
    // and could not be compared in the window's terms.
    for (const QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRectF r = w->geometry();
        // Dividing by the fit undoes the shrinking: a control designed at 88 and drawn at half
        // size stands at 44, and 44 / 0.5 gives 88 again.
        out[w->objectName()] = QRectF(r.topLeft() / window->fit(), r.size() / window->fit());
    }
    return out;
}

// Returns the names of the controls in a that lie elsewhere in b, or an empty string if none do. A
// control found only in b is not reported.
QString movedApart(const std::map<QString, QRectF>& a, const std::map<QString, QRectF>& b) {
    QString out;
    for (const auto& [name, r] : a) {
        const auto it = b.find(name);
        // A control missing from b is compared with an empty rectangle at 0, 0, so it shows up as
        // moved.
        const QRectF d = it == b.end() ? QRectF() : it->second;
        // Drawn places are whole pixels, so dividing them back can be off by a little; 2 pixels
        // are allowed for that.
        if (std::abs(r.x() - d.x()) > 2 || std::abs(r.y() - d.y()) > 2 ||
            std::abs(r.width() - d.width()) > 2 || std::abs(r.height() - d.height()) > 2)
            out += name + QLatin1Char(' ');
    }
    return out;
}

}  // namespace

// A drill window gets its pad from a plugged-in touch screen or from the saved choice, and the
// tests set up one, the other or both before they open the window. Input then goes to the pad as
// touch or mouse events, or to the answer box as keys, and the box, curno and mark show what came
// of it.
class TestNumberPad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void thePadComesWithATouchScreenOrTheFamilysChoice_data();
    void thePadComesWithATouchScreenOrTheFamilysChoice();
    void keysAreAtLeastTwelveMillimetres();
    void thePadStandsBesideTheWindowAndFollowsIt_data();
    void thePadStandsBesideTheWindowAndFollowsIt();
    void tapsTypeAsTheKeysDo_data();
    void tapsTypeAsTheKeysDo();
    void tapsAnswerWithTheSameSounds();
    void oneKeyAtATime_data();
    void oneKeyAtATime();
    void thePadNeverTakesTheKeyboard();
    void anUnpluggedTouchScreenLeavesThePadToTheDrill();
    void touchesOnButtonsAreClicks_data();
    void touchesOnButtonsAreClicks();
    void theMenuSwitchIsRememberedAndLockedOnATouchScreen();
};

void TestNumberPad::thePadComesWithATouchScreenOrTheFamilysChoice_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("menumode");
    QTest::addColumn<bool>("touch");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("pad");
    // The forms travel through the table as plain numbers and are turned back into a FormId in the
    // test.
    const int f8 = int(FormId::Form8), f10 = int(FormId::Form10);
    QTest::newRow("no touch screen, not chosen") << f8 << 1 << false << false << false;
    QTest::newRow("chosen, hundred squares") << f8 << 1 << false << true << true;
    QTest::newRow("chosen, hundred problems") << f10 << 1 << false << true << true;
    QTest::newRow("touch screen, not chosen") << f8 << 1 << true << false << true;
    QTest::newRow("touch screen, hundred problems") << f10 << 1 << true << false << true;
    // A print run goes straight to the worksheet: nothing to type.
    QTest::newRow("print run") << f8 << 2 << true << true << false;
}

void TestNumberPad::thePadComesWithATouchScreenOrTheFamilysChoice() {
    QFETCH(int, window);
    QFETCH(int, menumode);
    QFETCH(bool, touch);
    QFETCH(bool, chosen);
    QFETCH(bool, pad);
    std::unique_ptr<TouchScreen> screen;
    // Plugged in before the window opens, since the window looks for a touch screen then.
    if (touch) screen = std::make_unique<TouchScreen>();
    PadProgram pp(chosen);
    const auto id = FormId(window);
    // Each window is opened with a unit of its own: 1 for the hundred squares, 15 for the hundred
    // problems.
    auto* f = openDrill<DrillForm>(pp.p, id, id == FormId::Form8 ? 1 : 15, 100);
    if (menumode != 1) {
        pp.p.m.menumode = static_cast<std::int16_t>(menumode);
        // openDrill has already opened the window as a practice run. It is unloaded and shown
        // again so that it loads with the print mode set.
        pp.p.forms.unload(id);
        pp.p.forms.show(id);
        QTRY_VERIFY(pp.p.forms.loaded(FormId::Form12));
        // The earlier pointer belongs to the unloaded window, so it is fetched anew. The drill may
        // be gone by now; if it is still there, it must have no pad.
        f = pp.p.forms.loadedAs<DrillForm>(id);
        QVERIFY(!f || !f->pad());
        return;
    }
    QVERIFY(f);
    QCOMPARE(f->pad() != nullptr, pad);
    if (pad) {
        QVERIFY(f->pad()->isVisible());
        // Leaving the window takes the pad with it.
        QPointer<NumberPad> gone = f->pad();
        f->Image1_Click();
        // The QPointer turns null when the pad is destroyed. Waiting leaves room for a deletion
        // that is put off to the event loop.
        QTRY_VERIFY(gone.isNull());
    }
}

void TestNumberPad::keysAreAtLeastTwelveMillimetres() {
    PadProgram pp(true);
    auto* f = openDrill<Form8>(pp.p, FormId::Form8, 1, 100);
    const QScreen* screen = f->screen();
    // The screen's own measure: its logical pixels across its width in millimetres.
    const double pixelsPerMm = screen->geometry().width() / screen->physicalSize().width();
    for (const QPushButton* key : f->pad()->Keys) {
        QVERIFY2(key->width() >= 12 * pixelsPerMm && key->height() >= 12 * pixelsPerMm,
                 qPrintable(key->text()));
        // The labels have to fit on their keys as well; the names of those cut off go into the
        // failure message.
        QVERIFY2(fits::cutTexts(f->pad()).isEmpty(),
                 qPrintable(fits::cutTexts(f->pad()).join(',')));
    }
    // Keys side by side never touch.
    const auto& k = f->pad()->Keys;
    // Checks one neighbour to the side and one above or below: 7 against 8, and 7 against 4.
    QVERIFY(!k[7]->geometry().intersects(k[8]->geometry()));
    QVERIFY(!k[7]->geometry().intersects(k[4]->geometry()));
}

void TestNumberPad::thePadStandsBesideTheWindowAndFollowsIt_data() {
    QTest::addColumn<int>("sizemode");
    QTest::newRow("normal display") << 1;
    QTest::newRow("large display") << 2;
}

void TestNumberPad::thePadStandsBesideTheWindowAndFollowsIt() {
    QFETCH(int, sizemode);
    std::map<QString, QRectF> without;
    {
        // The window without a pad is measured in a scope of its own, so it is gone before the
        // second one is placed on the screen.
        PadProgram plain(false);
        without = designOf(openDrill<Form8>(plain.p, FormId::Form8, 1, 100, sizemode));
    }
    PadProgram pp(true);
    auto* f = openDrill<Form8>(pp.p, FormId::Form8, 1, 100, sizemode);
    NumberPad* pad = f->pad();
    QVERIFY(pad && pad->isVisible());
    // Nothing of the window moves for the pad; on a small screen it is drawn smaller to make
    // room, all by one factor.
    const QString moved = movedApart(without, designOf(f));
    QVERIFY2(moved.isEmpty(), qPrintable(moved));
    const QRect room = f->screen()->availableGeometry();
    // Frames are compared and not just contents, so that title bars and borders count too.
    QVERIFY(room.contains(pad->frameGeometry()));
    QVERIFY(!pad->frameGeometry().intersects(f->frameGeometry()));
    QVERIFY(pad->frameGeometry().left() > f->frameGeometry().right());
    // The pair stands centred where the window alone stood centred.
    const int leftGap = f->frameGeometry().left() - room.left();
    const int rightGap = room.right() - pad->frameGeometry().right();
    QVERIFY2(std::abs(leftGap - rightGap) <= 24,
             qPrintable(QStringLiteral("%1 %2").arg(leftGap).arg(rightGap)));

    f->move(f->pos() + QPoint(-40, 30));
    // The pad follows in answer to the window's move, which may reach it only through the event
    // loop, so the test waits.
    QTRY_COMPARE(pad->frameGeometry().top(), f->frameGeometry().top());
    QVERIFY(pad->frameGeometry().left() > f->frameGeometry().right());
    // Moved to the screen's right edge, the window has the pad at its left.
    f->move(room.right() - f->frameGeometry().width() + 1, room.top());
    // The window's frame now ends on the last free pixel: in a room from 0 to 999, a frame 400
    // wide is put at 999 - 400 + 1 = 600. Nothing is left at its right, so the pad has to change
    // sides.
    QTRY_VERIFY(pad->frameGeometry().right() < f->frameGeometry().left());

    // The how-to pictures hide the window, and the pad with it; back, both are there again.
    pp.p.forms.hide(FormId::Form8);
    // Hidden, not destroyed: the same pad pointer is used again after the window is shown.
    QVERIFY(!pad->isVisible());
    pp.p.forms.show(FormId::Form8);
    QVERIFY(pad->isVisible());
}

void TestNumberPad::tapsTypeAsTheKeysDo_data() {
    // R stands for the right answer to the problem then on show and x for a wrong one; the other
    // characters are taps as in tap().
    QTest::addColumn<QString>("taps");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("moved");  // problems the drill moved on by
    QTest::newRow("digits") << "1234567890"
                            << "1234567890" << 0;
    QTest::newRow("erase") << "12e3"
                           << "13" << 0;
    QTest::newRow("erase an empty box") << "ee4"
                                        << "4" << 0;
    QTest::newRow("wrong answer") << "x="
                                  << "" << 0;
    QTest::newRow("right answer") << "R="
                                  << "" << 1;
    QTest::newRow("two right answers") << "R=R="
                                       << "" << 2;
}

void TestNumberPad::tapsTypeAsTheKeysDo() {
    QFETCH(QString, taps);
    QFETCH(QString, box);
    QFETCH(int, moved);
    // No choice file is used here, so the touch screen alone brings the pad.
    TouchScreen touch;
    Program p;
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 100);
    QVERIFY(f->pad());
    // Before the start the box is not there, and taps type nothing.
    tap(touch.get(), f->pad(), QStringLiteral("12"));
    QVERIFY(f->Text1->text().isEmpty());
    f->Command1_Click();
    const int first = f->curno;
    // Kept because curno moves on with a right answer, while the mark looked at in the end is that
    // of the first problem.
    const int asked = first;
    for (QChar c : taps) {
        if (c == QLatin1Char('R')) {
            // Looked up at each R, so the second one in R=R= answers the second problem.
            tap(touch.get(), f->pad(), rightAnswer(f));
        } else if (c == QLatin1Char('x')) {
            tap(touch.get(), f->pad(), QStringLiteral("99999"));
        } else {
            tap(touch.get(), f->pad(), QString(c));
            // The box is emptied after an Enter, as its timer would.
            if (c == QLatin1Char('=')) f->Timer1_Timer();
        }
    }
    QCOMPARE(f->Text1->text(), box);
    // Unit 1 leaves no problem out, so each right answer moves curno by exactly 1.
    QCOMPARE(f->curno - first, moved);
    // A wrong answer marks the problem as Enter on the keyboard does.
    QCOMPARE(f->mark[asked], taps.startsWith(QLatin1Char('x')) ? 2 : 1);
}

void TestNumberPad::tapsAnswerWithTheSameSounds() {
    // The same drill answered once from the keyboard and once from the pad sounds the same.
    QString byKeys, byTaps;
    // The pad is there in both rounds, and only the way of typing differs, so a difference in
    // sound can come only from that.
    for (bool pad : {false, true}) {
        TouchScreen touch;
        PadProgram pp(true);
        auto* f = openDrill<Form10>(pp.p, FormId::Form10, 15, 30);
        f->Command1_Click();
        const auto say = [&](const QString& text) {
            if (!pad) return answer(f, text);
            // One string for the digits and the Enter, just as the keyboard helper types both in
            // one call.
            tap(touch.get(), f->pad(), text + QLatin1Char('='));
            f->Timer1_Timer();
        };
        // A wrong answer first, so that the record holds the sound for it as well as those for
        // right answers.
        say(QStringLiteral("99999"));
        while (f->curno <= 100) say(rightAnswer(f));
        (pad ? byTaps : byKeys) = pp.player.played;
        QVERIFY(f->curno > 100);
    }
    // The problems may differ between the rounds, but the run of wrong and right answers is the
    // same, and so must the sounds be.
    QCOMPARE(byTaps, byKeys);
    QVERIFY(byTaps.startsWith(QLatin1Char('w')));
}

void TestNumberPad::oneKeyAtATime_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("box");
    // p<id><key> press, r<id> release, k<key> the keyboard, m<key> a mouse press, u mouse up,
    // w a long wait; two presses in one bracket land together.
    QTest::newRow("two keys at once: the first") << "[p13p25]r1r2"
                                                 << "3";
    QTest::newRow("a second finger while one is held") << "p13p25r2r1"
                                                       << "3";
    // The first finger has been lifted before the second lands, so both keys count: 3, then 5.
    QTest::newRow("a second finger after the first lifts") << "p13r1p25r2"
                                                           << "35";
    QTest::newRow("held long: no repeat") << "p17wr1"
                                          << "7";
    // The tap types when the finger lands and not when it lifts, so the 3 stands before the 4 from
    // the keyboard.
    QTest::newRow("a key typed during a tap") << "p13k4r1"
                                              << "34";
    // A mouse press counts as a second finger and is refused while the first is down.
    QTest::newRow("the mouse while a finger is held") << "p13m5ur1"
                                                      << "3";
    QTest::newRow("a mouse click") << "m8u"
                                   << "8";
    // Finger 1 types 1, and finger 2 on the 2 is refused. Then finger 1 comes down on erase and
    // stays there through the long wait, which leaves the box empty.
    QTest::newRow("erase held long erases one") << "p11p22r2r1p1ewr1"
                                                << "";
}

void TestNumberPad::oneKeyAtATime() {
    QFETCH(QString, script);
    QFETCH(QString, box);
    TouchScreen touch;
    Program p;
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 100);
    f->Command1_Click();
    NumberPad* pad = f->pad();
    const auto keyOf = [](QChar c) {
        return c == QLatin1Char('e') ? int(NumberPad::Erase) : c.digitValue();
    };
    // Each touch point held, with where it is, so that a later event can list it as held.
    std::map<int, QPoint> held;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('[') || c == QLatin1Char('p')) {
            // Held in a variable so that several presses gather in one event. It is sent when the
            // sequence goes out of scope, at the end of this branch.
            auto seq = QTest::touchEvent(pad, touch.get());
            // A touch event lists all the fingers on the screen, so those already down are named
            // as unmoved.
            for (const auto& [id, at] : held) seq.stationary(id);
            const bool together = c == QLatin1Char('[');
            if (together) ++i;
            do {
                // i stands on a p here, with the finger's number and the key right behind it. Each
                // round takes these three characters.
                const int id = script[i + 1].digitValue();
                const QPoint at = centreOf(pad, keyOf(script[i + 2]));
                seq.press(id, at, pad);
                held[id] = at;
                i += 3;
            } while (together && script[i] == QLatin1Char('p'));
            // The loop has already gone past the press, and the for loop steps on once more, so
            // one step is taken back. After a bracket i stands on the closing one, which that step
            // is meant to skip.
            if (!together) --i;
        } else if (c == QLatin1Char('r')) {
            const int id = script[++i].digitValue();
            auto seq = QTest::touchEvent(pad, touch.get());
            for (const auto& [other, at] : held)
                if (other != id) seq.stationary(other);
            // The finger lifts where it came down. It is forgotten only afterwards, since the
            // place is read from the map here.
            seq.release(id, held[id], pad);
            held.erase(id);
        } else if (c == QLatin1Char('k')) {
            QTest::keyClick(f->Text1, script[++i].toLatin1());
        } else if (c == QLatin1Char('m')) {
            QTest::mousePress(pad, Qt::LeftButton, {}, centreOf(pad, keyOf(script[++i])));
        } else if (c == QLatin1Char('u')) {
            // Without a position the release comes at the centre of the pad, so it need not be
            // over the pressed key.
            QTest::mouseRelease(pad, Qt::LeftButton);
        } else if (c == QLatin1Char('w')) {
            QTest::qWait(700);  // longer than any key repeat waits
        }
    }
    QCOMPARE(f->Text1->text(), box);
    // Once every finger and button is up, no key may be left looking pressed, the refused ones
    // included.
    for (const QPushButton* key : pad->Keys) QVERIFY(!key->isDown());
}

void TestNumberPad::thePadNeverTakesTheKeyboard() {
    TouchScreen touch;
    Program p;
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 100);
    f->Command1_Click();
    // The drill needs the keyboard first, or the checks below would have no focus to see lost.
    QApplication::setActiveWindow(f);
    QTRY_COMPARE(QApplication::focusWidget(), f->Text1);
    tap(touch.get(), f->pad(), QStringLiteral("1"));
    QTest::mouseClick(f->pad(), Qt::LeftButton, {}, centreOf(f->pad(), 2));
    QCOMPARE(QApplication::focusWidget(), f->Text1);
    QVERIFY(QApplication::activeWindow() != f->pad());
    // This flag tells the window system not to give the pad the focus when it is touched or
    // clicked.
    QVERIFY(f->pad()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Sent to whichever widget has the focus. The 3 arrives in the box after the touched 1 and the
    // clicked 2 only if the focus has stayed there.
    QTest::keyClick(QApplication::focusWidget(), '3');
    QCOMPARE(f->Text1->text(), QStringLiteral("123"));
}

void TestNumberPad::anUnpluggedTouchScreenLeavesThePadToTheDrill() {
    // Held by pointer so that the screen can be unplugged in the middle of the test and plugged in
    // again later.
    auto touch = std::make_unique<TouchScreen>();
    Program p;
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 100);
    f->Command1_Click();
    tap(touch->get(), f->pad(), QStringLiteral("4"));
    touch.reset();
    QVERIFY(!PadChoice::touchScreen());
    // An open window keeps the pad it has; losing the screen matters only for the next one.
    QVERIFY(f->pad() && f->pad()->isVisible());
    // The mouse, and the keyboard, still type.
    QTest::mouseClick(f->pad(), Qt::LeftButton, {}, centreOf(f->pad(), 5));
    QTest::keyClick(f->Text1, '6');
    // One digit from each source: 4 by touch before the unplugging, then 5 by mouse and 6 by
    // keyboard.
    QCOMPARE(f->Text1->text(), QStringLiteral("456"));
    // The next window has none.
    f->Image1_Click();
    auto* next = openDrill<Form8>(p, FormId::Form8, 1, 100);
    QVERIFY(!next->pad());
    // Plugged in again while the window stands: the pad comes with the next start.
    touch = std::make_unique<TouchScreen>();
    // The start looks for a touch screen again, so a window opened without a pad can still gain
    // one here.
    next->Command1_Click();
    QVERIFY(next->pad() && next->pad()->isVisible());
    tap(touch->get(), next->pad(), QStringLiteral("7"));
    QCOMPARE(next->Text1->text(), QStringLiteral("7"));
}

void TestNumberPad::touchesOnButtonsAreClicks_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("opens");
    // The first word names the window to open, the second the control to touch in it; the number
    // is the form that must be loaded afterwards.
    QTest::newRow("menu: practice") << "Form11 Command1(1)" << int(FormId::Form9);
    QTest::newRow("unit selection: a unit") << "Form9 Command1(0)" << int(FormId::Form8);
    QTest::newRow("drill: start") << "Form8 Command1" << int(FormId::Form8);
    QTest::newRow("drill: back icon") << "Form8 Image1" << int(FormId::Form9);
}

void TestNumberPad::touchesOnButtonsAreClicks() {
    QFETCH(QString, control);
    QFETCH(int, opens);
    TouchScreen touch;
    Program p;
    // The windows are shown directly and not reached through the menu, so the values the menu and
    // the unit selection would have left are set by hand.
    p.m.menumode = 1;
    p.m.sizemode = 1;
    p.m.unitno = 1;
    p.m.probcount = 100;
    const QStringList parts = control.split(QLatin1Char(' '));
    const FormId from = parts[0] == QStringLiteral("Form11")  ? FormId::Form11
                        : parts[0] == QStringLiteral("Form9") ? FormId::Form9
                                                              : FormId::Form8;
    FormBase* window = p.forms.show(from);
    QVERIFY(window);
    auto* w = window->findChild<QWidget*>(parts[1]);
    QVERIFY(w);
    // The touch is aimed at the window, at the spot where the control lies, so the finger has to
    // find its control as it would on a real screen.
    const QPoint at = w->mapTo(window, w->rect().center());
    QTest::touchEvent(window, touch.get()).press(0, at, window);
    QTest::touchEvent(window, touch.get()).release(0, at, window);
    QTRY_VERIFY(p.forms.loaded(FormId(opens)));
    // The start button stays in its own window, which was loaded before the touch too. That the
    // drill has begun is seen from the answer box.
    if (parts[1] == QStringLiteral("Command1") && from == FormId::Form8) {
        auto* f = p.forms.loadedAs<Form8>(FormId::Form8);
        QVERIFY(f->Text1->isVisible());  // the drill has started
        QCOMPARE(f->curno > 0, true);
    } else {
        // The other controls lead elsewhere, and the window they were touched in must be gone.
        QVERIFY(!p.forms.loaded(from));
    }
}

void TestNumberPad::theMenuSwitchIsRememberedAndLockedOnATouchScreen() {
    ChoiceFile file;
    // Each call makes a new PadChoice on the same file, so a value can pass from one to the next
    // only by being saved.
    const auto open = [&] {
        return std::make_unique<PadChoice>(
            std::make_unique<QSettings>(file.path(), QSettings::IniFormat));
    };
    {
        // Declared before the Program, so it outlives the menu that holds a pointer to it.
        auto choice = open();
        QVERIFY(!choice->chosen());  // off at first
        Program p;
        p.forms.setPadChoice(choice.get());
        auto* menu = p.show<Form11>(FormId::Form11);
        QVERIFY(menu->padSwitch->isEnabled());
        QVERIFY(!menu->padSwitch->isChecked());
        QCOMPARE(menu->padSwitch->text(), QStringLiteral("すうじ ボタン"));
        // In free space: clear of every other control of the menu.
        for (const QWidget* w : menu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != menu->padSwitch && w->isVisible())
                QVERIFY2(!w->geometry().intersects(menu->padSwitch->geometry()),
                         qPrintable(w->objectName()));
        QVERIFY(fits::cutTexts(menu).isEmpty());
        QTest::mouseClick(menu->padSwitch, Qt::LeftButton);
        QVERIFY(menu->padSwitch->isChecked());
    }
    // The first choice is gone by now and its QSettings has written the file, so this one reads
    // what the click on the switch saved.
    auto again = open();
    QVERIFY(again->chosen());  // remembered
    // Turned off again, so that a switch shown on below can come only from the touch screen.
    again->setChosen(false);
    TouchScreen touch;
    Program p;
    p.forms.setPadChoice(again.get());
    auto* menu = p.show<Form11>(FormId::Form11);
    // On a touch screen the pad is always there: shown on, nothing to switch.
    QVERIFY(menu->padSwitch->isChecked());
    QVERIFY(!menu->padSwitch->isEnabled());
}

// Makes a full QApplication, which these widgets and touch events need.
QTEST_MAIN(TestNumberPad)
#include "tst_numberpad.moc"
