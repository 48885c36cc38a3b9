// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/form10.h"
#include "shell/form11.h"
#include "shell/form6.h"
#include "shell/numberpad.h"
#include "shell/systemsettings.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/fits.h"
#include "support/sound.h"
#include "support/systemfile.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// Checks the full-screen mode, in which a window becomes a child of one backdrop that fills the
// screen and is scaled up to fit it. Each test builds its own Program, writes the choices into the
// shared record and only then shows a form. The scaling test records a window's layout in its
// plain form and compares it with the full-screen one, while the others press F11 or move between
// forms and check that the window, the drill and the number pad carry on. Key presses go to a
// window activated just before, and that is the backdrop while full screen is on.
FormBase* openWindow(Program& p, FormId id, int sizemode) {
    p.m.menumode = 1;
    p.m.sizemode = static_cast<std::int16_t>(sizemode);
    // The two drill windows serve different units, so Form10 gets one of its own, 17, and the
    // other forms share unit 3.
    p.m.unitno = id == FormId::Form10 ? 17 : 3;
    p.m.probcount = 100;
    return p.forms.show(id);
}

using Layout = std::map<QString, QRect>;
// Takes the direct children only, so positions are relative to the form itself and do not change
// when it moves onto the backdrop. The name is the key, so controls without one are left out.
Layout layoutOf(const FormBase* f) {
    Layout out;
    for (const QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->objectName().isEmpty()) out[w->objectName()] = w->geometry();
    return out;
}

// Every control where it stood as designed, all scaled by one factor, to a pixel's rounding.
QString scaledApart(const Layout& designed, const Layout& shown, double k) {
    // Returns the names of the controls out of place, so an empty string means that all is well. A
    // control wrong in several measures is named once for each.
    QString out;
    for (const auto& [name, d] : designed) {
        const auto it = shown.find(name);
        // A missing control ends the comparison at once. One that exists only in the shown layout
        // goes unnoticed, since the loop follows the designed one.
        if (it == shown.end()) return name + QStringLiteral(" is gone");
        const QRect s = it->second;
        const double want[4] = {d.x() * k, d.y() * k, d.width() * k, d.height() * k};
        const int got[4] = {s.x(), s.y(), s.width(), s.height()};
        // The designed value was itself rounded to a pixel, an error that grows by k, and the
        // shown one is rounded once more, hence 1 + k. With k = 2, a designed 101 may be shown
        // anywhere from 199 to 205.
        for (int i = 0; i < 4; ++i)
            if (std::abs(want[i] - got[i]) > 1 + k) out += name + QLatin1Char(' ');
    }
    return out;
}

}  // namespace

class TestFullScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void eachWindowFillsTheScreenCentred_data();
    void eachWindowFillsTheScreenCentred();
    void f11SwitchesAndSwitchesBack();
    void aDrillRunsOnAcrossF11();
    void movingOnKeepsTheBackdrop();
    void theNumberPadStandsBesideTheWindow();
    void theMachineSettingStartsFullScreen_data();
    void theMachineSettingStartsFullScreen();
};

void TestFullScreen::eachWindowFillsTheScreenCentred_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("sizemode");
    // The form travels as an int and is turned back into a FormId in the test.
    QTest::newRow("menu") << int(FormId::Form11) << 1;
    QTest::newRow("unit selection") << int(FormId::Form9) << 1;
    QTest::newRow("unit selection, large") << int(FormId::Form9) << 2;
    QTest::newRow("hundred squares") << int(FormId::Form8) << 1;
    QTest::newRow("hundred squares, large") << int(FormId::Form8) << 2;
    QTest::newRow("hundred problems, large") << int(FormId::Form10) << 2;
    QTest::newRow("how-to pictures") << int(FormId::Form6) << 1;
}

void TestFullScreen::eachWindowFillsTheScreenCentred() {
    QFETCH(int, form);
    QFETCH(int, sizemode);
    const auto id = FormId(form);
    Layout designed;
    double plainFit = 1;
    {
        // The plain program lives only in this block and is gone before the full-screen one is
        // built. The layout is a copy, so it outlasts the form.
        Program plain;
        FormBase* f = openWindow(plain, id, sizemode);
        designed = layoutOf(f);
        // A plain window may already have a scale of its own, so the expected factor is the
        // quotient of the two: a fit of 3 against a plain 1.5 would mean controls twice as large.
        plainFit = f->fit();
    }
    Program p;
    // Switched on before the form is shown, so this covers opening in full screen;
    // f11SwitchesAndSwitchesBack covers changing over with a window open.
    p.forms.setFullScreen(true);
    FormBase* f = openWindow(p, id, sizemode);
    QVERIFY(f);
    QWidget* backdrop = p.forms.backdrop();
    QVERIFY(backdrop && backdrop->isVisible());
    QVERIFY(backdrop->isFullScreen());
    QCOMPARE(f->window(), backdrop);
    const QSize screen = backdrop->size();
    QCOMPARE(screen, f->screen()->geometry().size());
    // Centred, on the screen, and as large as fits: one side meets the screen's edges.
    const QRect r = f->geometry();
    QVERIFY(backdrop->rect().contains(r));
    // QRect::right() is the last pixel inside, left + width - 1, so one more is taken off. On a
    // screen 800 wide, a window from 100 to 699 has 100 free on both sides.
    QVERIFY(std::abs(r.left() - (screen.width() - r.right() - 1)) <= 1);
    QVERIFY(std::abs(r.top() - (screen.height() - r.bottom() - 1)) <= 1);
    QVERIFY2(r.width() >= screen.width() - 2 || r.height() >= screen.height() - 2,
             qPrintable(QStringLiteral("%1x%2").arg(r.width()).arg(r.height())));
    // This expects a screen larger than the window's designed size; on a smaller one the fit could
    // not exceed 1.
    QVERIFY(f->fit() > 1);
    // At its own scale: every control where it stood, in the same proportion.
    const QString apart = scaledApart(designed, layoutOf(f), f->fit() / plainFit);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
    QStringList cut = fits::cutTexts(f);
    // The drill's digits and grid headers stand in boxes lower than their font's line by
    // design, their glyphs whole.
    if (qobject_cast<const DrillForm*>(f))
        cut.removeIf([](const QString& c) {
            return c.startsWith(QStringLiteral("Label1(")) ||
                   c.startsWith(QStringLiteral("Label3("));
        });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char(','))));
}

void TestFullScreen::f11SwitchesAndSwitchesBack() {
    Program p;
    FormBase* f = openWindow(p, FormId::Form8, 1);
    // Kept so that the way back can be checked against the exact place and size.
    const QRect before = f->geometry();
    QApplication::setActiveWindow(f);
    QTest::keyClick(f, Qt::Key_F11);
    QVERIFY(p.forms.fullScreen());
    QCOMPARE(f->window(), p.forms.backdrop());
    QVERIFY(f->isVisible());
    // The form is now a child of the backdrop, so the window to activate is the one that holds it.
    QApplication::setActiveWindow(f->window());
    QTest::keyClick(f, Qt::Key_F11);
    QVERIFY(!p.forms.fullScreen());
    QVERIFY(f->isWindow());
    QVERIFY(f->isVisible());
    // The backdrop is hidden on leaving full screen but still exists, so it can be asked about.
    QVERIFY(!p.forms.backdrop()->isVisible());
    QCOMPARE(f->fit(), 1.0);
    QCOMPARE(f->geometry(), before);
}

void TestFullScreen::aDrillRunsOnAcrossF11() {
    Program p;
    auto* f = openDrill<Form10>(p, FormId::Form10, 17, 100);
    f->Command1_Click();
    answer(f, rightAnswer(f));
    QApplication::setActiveWindow(f);
    // Focus may arrive only after events have been handled, so this waits for it before typing.
    QTRY_COMPARE(QApplication::focusWidget(), f->Text1);
    // Left without Enter, so the switch happens in the middle of an answer.
    QTest::keyClicks(f->Text1, QStringLiteral("4"));
    const int asked = f->curno;
    QTest::keyClick(f->Text1, Qt::Key_F11);
    QVERIFY(p.forms.fullScreen());
    // Nothing of the drill is lost: the problem, the half-typed answer, the typing.
    QCOMPARE(f->curno, asked);
    QCOMPARE(f->Text1->text(), QStringLiteral("4"));
    QTRY_COMPARE(QApplication::focusWidget(), f->Text1);
    // Sent to whatever has the focus rather than to Text1 by name, so it works only if typing
    // really goes on there. It also removes the 4, which would otherwise stand in front of the
    // next answer.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    answer(f, rightAnswer(f));
    QCOMPARE(f->curno, asked + 1);
    // The test sets this clock by hand, so the display must read exactly three seconds however
    // long the run takes.
    p.clock.now = p.clock.now.addSecs(3);
    f->Timer2_Timer();
    QCOMPARE(f->Label4->text(), QStringLiteral("0:00:03"));
    QTest::keyClick(f->Text1, Qt::Key_F11);
    QVERIFY(f->isWindow());
    answer(f, rightAnswer(f));
    // One problem was answered in full screen and one after leaving it, so the drill has moved on
    // by two.
    QCOMPARE(f->curno, asked + 2);
}

void TestFullScreen::movingOnKeepsTheBackdrop() {
    Program p;
    p.forms.setFullScreen(true);
    auto* menu = p.show<Form11>(FormId::Form11);
    QWidget* backdrop = p.forms.backdrop();
    menu->Command1_Click(1);
    // Lets the change of windows finish before the new one is looked up.
    QCoreApplication::processEvents();
    FormBase* units = p.forms.loaded(FormId::Form9);
    QVERIFY(units && units->isVisible());
    QCOMPARE(units->window(), backdrop);
    QVERIFY(backdrop->isVisible());
    // The how-to pictures over a hidden drill, on the same backdrop, and back.
    p.m.unitno = 3;
    p.m.probcount = 100;
    auto* drill = p.show<Form8>(FormId::Form8);
    // The drill is already up when the unit selection goes, so a form stands on the backdrop
    // throughout.
    p.forms.unload(FormId::Form9);
    showHowTo(*drill, 8, "4");
    QCoreApplication::processEvents();
    FormBase* howTo = p.forms.loaded(FormId::Form6);
    QVERIFY(howTo && howTo->isVisible() && !drill->isVisible());
    QCOMPARE(howTo->window(), backdrop);
    QVERIFY(backdrop->isVisible());
    // F11 on the pictures takes the hidden drill out with them, and back in.
    QApplication::setActiveWindow(howTo);
    QTest::keyClick(howTo, Qt::Key_F11);
    // Both forms become windows of their own, but the drill stays hidden: the switch must not
    // bring it out in front of the pictures.
    QVERIFY(howTo->isWindow() && drill->isWindow() && !drill->isVisible());
    QApplication::setActiveWindow(howTo->window());
    QTest::keyClick(howTo, Qt::Key_F11);
    QCOMPARE(drill->window(), backdrop);
    // The drill is shown again before the pictures are unloaded, in the same order as above.
    p.forms.show(FormId::Form8);
    p.forms.unload(FormId::Form6);
    QCoreApplication::processEvents();
    QVERIFY(drill->isVisible() && backdrop->isVisible());
    // The end of the program leaves no backdrop behind.
    p.forms.end();
    // The backdrop may close only once events are handled, so this waits instead of checking at
    // once.
    QTRY_VERIFY(!backdrop->isVisible());
}

void TestFullScreen::theNumberPadStandsBesideTheWindow() {
    Program p;
    ChoiceFile file;
    PadChoice choice(std::make_unique<QSettings>(file.path(), QSettings::IniFormat));
    choice.setChosen(true);
    // The pad's choice and the full-screen mode are both set before the drill opens, since the
    // window has to leave room for the pad when it is placed.
    p.forms.setPadChoice(&choice);
    p.forms.setFullScreen(true);
    auto* f = openDrill<Form8>(p, FormId::Form8, 3, 100, 2);
    NumberPad* pad = f->pad();
    QVERIFY(pad && pad->isVisible());
    // The form is a child of the backdrop and the pad is measured in screen coordinates, so the
    // form's corner is mapped to the screen before the two are compared.
    const QRect window(f->mapToGlobal(QPoint()), f->size());
    const QRect screen = f->screen()->geometry();
    QVERIFY(screen.contains(pad->frameGeometry()));
    QVERIFY(pad->frameGeometry().left() > window.right());
    // The window and its pad together stand centred.
    const int leftGap = window.left() - screen.left();
    const int rightGap = screen.right() - pad->frameGeometry().right();
    // The two outer gaps may differ by up to 24 pixels, so this checks that the pair is centred as
    // a whole and not to the pixel.
    QVERIFY2(std::abs(leftGap - rightGap) <= 24,
             qPrintable(QStringLiteral("%1 %2").arg(leftGap).arg(rightGap)));
    // Out of full screen, the pad follows.
    QApplication::setActiveWindow(f->window());
    QTest::keyClick(f, Qt::Key_F11);
    QVERIFY(pad->isVisible());
    // Level with it, to the frame the test platform may or may not draw.
    QTRY_VERIFY(std::abs(pad->frameGeometry().top() - f->frameGeometry().top()) <= 4);
    QVERIFY(pad->frameGeometry().left() > f->frameGeometry().right());
}

void TestFullScreen::theMachineSettingStartsFullScreen_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("full");
    QTest::newRow("true") << QByteArray("[display]\nfullscreen=true\n") << true;
    QTest::newRow("yes, spaced") << QByteArray("[display]\nfullscreen = yes \n") << true;
    QTest::newRow("false") << QByteArray("[display]\nfullscreen=false\n") << false;
    // The key counts only under its own group; the same name under [sound] changes nothing.
    QTest::newRow("another group") << QByteArray("[sound]\nfullscreen=true\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    // Contents that cannot be read as settings give the same result as no setting, an ordinary
    // window.
    QTest::newRow("junk") << QByteArray("\x01\xff[[[\n=\n") << false;
}

void TestFullScreen::theMachineSettingStartsFullScreen() {
    QFETCH(QByteArray, file);
    QFETCH(bool, full);
    // A named object, so that the file stays in place until the end of the test, while the next
    // line reads the setting.
    const SystemFile machine(file);
    QCOMPARE(Forms::fullScreenByMachine(), full);
}

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
