// SPDX-License-Identifier: GPL-3.0-or-later
// Run by sound_pulse.sh, which starts the audio server these cases need, or none.
#include "shell/form11.h"
#include "shell/soundloader.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sound.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

// The streams playing on the server, one line each.
QStringList sinkInputs() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0) return {};
    return QString::fromUtf8(pactl.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What the program would show besides its own windows: a dialog or a message box.
int dialogsShown() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w)) ++n;
    return n;
}

// A whole drill with one miss, played to its end.
void playDrill(Program& p) {
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    f->Command1_Click();
    answer(f, QStringLiteral("x"));
    while (f->curno <= 100) answer(f, rightAnswer(f));
    QCOMPARE(f->rightcount, 30);
    QVERIFY(f->Image2->isVisible());
}

}  // namespace

class TestSoundPulse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void aRightAnswerOpensAStream();
    void aServerThatGoesAwayLeavesTheDrillRunning();
    void noServerAtAll();
};

void TestSoundPulse::aRightAnswerOpensAStream() {
    Program p;
    ChoiceFile file;
    const auto choice = file.open();
    SoundLoader sounds({QStringLiteral(HYAKUMASU_SOUND_MODULE)});
    p.forms.setSound(&sounds, choice.get());
    sounds.load();
    QTRY_VERIFY_WITH_TIMEOUT(sounds.ready(), 5000);
    QCOMPARE(sinkInputs().size(), 0);

    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    f->Command1_Click();
    answer(f, rightAnswer(f));
    QTRY_VERIFY_WITH_TIMEOUT(!sinkInputs().isEmpty(), 3000);

    // Off, the next answers open nothing new once the chime has ended.
    choice->setOn(false);
    QTRY_VERIFY_WITH_TIMEOUT(sinkInputs().isEmpty(), 5000);
    answer(f, rightAnswer(f));
    answer(f, QStringLiteral("x"));
    QTest::qWait(300);
    QCOMPARE(sinkInputs().size(), 0);
}

void TestSoundPulse::aServerThatGoesAwayLeavesTheDrillRunning() {
    const int server = qEnvironmentVariableIntValue("PULSE_PID");
    QVERIFY2(server > 0, "PULSE_PID not set");
    Program p;
    ChoiceFile file;
    const auto choice = file.open();
    SoundLoader sounds({QStringLiteral(HYAKUMASU_SOUND_MODULE)});
    p.forms.setSound(&sounds, choice.get());
    sounds.load();
    QTRY_VERIFY_WITH_TIMEOUT(sounds.ready(), 5000);
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    f->Command1_Click();
    answer(f, rightAnswer(f));
    QVERIFY(::kill(server, SIGKILL) == 0);
    QTest::qWait(200);
    while (f->curno <= 100) {
        answer(f, QStringLiteral("x"));
        answer(f, rightAnswer(f));
        QTest::qWait(0);
    }
    QCOMPARE(f->rightcount, 30);
    QCOMPARE(dialogsShown(), 0);
    playDrill(p);
}

void TestSoundPulse::noServerAtAll() {
    QVERIFY(sinkInputs().isEmpty());
    Program p;
    ChoiceFile file;
    const auto choice = file.open();
    SoundLoader sounds({QStringLiteral(HYAKUMASU_SOUND_MODULE)});
    p.forms.setSound(&sounds, choice.get());
    sounds.load();
    QTest::qWait(300);
    QVERIFY(!sounds.ready());
    playDrill(p);
    QCOMPARE(dialogsShown(), 0);
    // The menu still offers the switch: a server may be there at the next start.
    auto* menu = p.show<Form11>(FormId::Form11);
    QVERIFY(menu->soundSwitch->isEnabled());
}

QTEST_MAIN(TestSoundPulse)
#include "tst_sound_pulse.moc"
