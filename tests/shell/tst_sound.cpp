// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/form10.h"
#include "shell/form11.h"
#include "shell/soundloader.h"
#include "shell/systemsettings.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sound.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Plays a script of answers into a drill: W a wrong answer, R a right one, * right answers to
// the end of the drill, B the personal-best moment.
void playScript(DrillForm* f, const QString& script) {
    // Letters are played strictly in order, and any other character is passed over. The star reads
    // curno afresh after each answer and stops once it passes 100, which is also where a drill of
    // 30 problems ends.
    for (QChar c : script) {
        if (c == QLatin1Char('W')) answer(f, QStringLiteral("x"));
        if (c == QLatin1Char('R')) answer(f, rightAnswer(f));
        if (c == QLatin1Char('B')) f->playBest();
        if (c == QLatin1Char('*'))
            while (f->curno <= 100) answer(f, rightAnswer(f));
    }
}

// An administrator's file, found through XDG_CONFIG_DIRS.
void writeSystemFile(const QString& folder, const QByteArray& text) {
    // mkpath creates the missing parent folders too, so the caller can pass a folder that does not
    // exist yet.
    QDir().mkpath(folder + QStringLiteral("/hyakumasu"));
    QFile file(folder + QStringLiteral("/hyakumasu/hyakumasu.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile closes as it goes out of scope, so the text is on disk when the function returns.
    file.write(text);
}

}  // namespace

// Checks which sounds a drill asks for and who may silence them. A RecordingPlayer stands where
// the real player would and keeps one letter for each sound; the choice object, opened from a
// ChoiceFile, decides whether it is asked at all. Opening the same ChoiceFile again plays the part
// of a program restart. The remaining cases cover a sound module that cannot be loaded, the
// settings file for the whole machine, and the menu's switch.
class TestSound : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void theDrillAsksForTheRightSound_data();
    void theDrillAsksForTheRightSound();
    void aDrillWithNoPlayerIsSilent();
    void aMissingSoundModuleLeavesTheProgramSilent();
    void theChoiceIsRememberedAndTheSchoolCanLockItOff();
    void systemSettingsAreReadFromTheFirstFolderThatHasThem_data();
    void systemSettingsAreReadFromTheFirstFolderThatHasThem();
    void theMenuSwitchStandsInTheFreeSpaceAndSwitches();
    void theMenuSwitchCannotTurnOnWhatTheSchoolTurnedOff();
};

void TestSound::theDrillAsksForTheRightSound_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("menumode");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");  // a pattern over the letters played

    const int f8 = int(FormId::Form8), f10 = int(FormId::Form10);
    QTest::newRow("right") << f8 << 1 << 1 << true << true << "R"
                           << "^r$";
    QTest::newRow("wrong, then right") << f8 << 1 << 1 << true << true << "WR"
                                       << "^wr$";
    // With 30 problems the fanfare takes the place of the thirtieth chime: 29 times r, then p.
    QTest::newRow("no miss: the last is the fanfare") << f8 << 1 << 1 << true << true << "*"
                                                      << "^r{29}p$";
    // Unit 5 leaves problems out; the last kept one still ends with the fanfare.
    QTest::newRow("no miss, problems left out") << f8 << 5 << 1 << true << true << "*"
                                                << "^r+p$";
    // The miss on the second problem adds a w but leaves the problem open, so 1 + 29 right answers
    // follow in all, and the last sounds like the others.
    QTest::newRow("a miss: no fanfare") << f8 << 1 << 1 << true << true << "RW*"
                                        << "^rwr{29}$";
    QTest::newRow("hundred problems, no miss") << f10 << 15 << 1 << true << true << "*"
                                               << "^r{29}p$";
    QTest::newRow("hundred problems, wrong") << f10 << 17 << 1 << true << true << "W"
                                             << "^w$";
    QTest::newRow("personal best after the fanfare") << f10 << 15 << 1 << true << true << "*B"
                                                     << "^r{29}pb$";
    // The script goes through each kind of sound, so none of them can slip past the switch.
    QTest::newRow("off") << f8 << 1 << 1 << false << true << "WR*B"
                         << "^$";
    QTest::newRow("off for the whole machine") << f10 << 15 << 1 << true << false << "WR*B"
                                               << "^$";
    // A print run has no answers to type, hence the empty script.
    QTest::newRow("print run, squares") << f8 << 1 << 2 << true << true << ""
                                        << "^$";
    QTest::newRow("print run, problems") << f10 << 15 << 3 << true << true << ""
                                         << "^$";
}

void TestSound::theDrillAsksForTheRightSound() {
    QFETCH(int, window);
    QFETCH(int, unit);
    QFETCH(int, menumode);
    QFETCH(bool, on);
    QFETCH(bool, allowed);
    QFETCH(QString, script);
    QFETCH(QString, expected);

    Program p;
    RecordingPlayer player;
    ChoiceFile file;
    // This first object is gone at the end of the statement, so the one opened next has to read
    // the choice back from the file.
    file.open()->setOn(on);
    const auto choice = file.open(allowed);
    p.forms.setSound(&player, choice.get());

    // These fields are normally filled by the menu and the unit window, which are skipped here, so
    // they must be set before the drill window is shown.
    p.m.menumode = static_cast<std::int16_t>(menumode);
    p.m.sizemode = 1;
    p.m.unitno = static_cast<std::int16_t>(unit);
    p.m.probcount = static_cast<std::int16_t>(menumode == 1 ? 30 : 100);
    // Form8 and Form10 are both DrillForms, so one script player serves either.
    auto* f = qobject_cast<DrillForm*>(p.forms.show(FormId(window)));
    QVERIFY(f);
    if (menumode == 1) {
        f->Command1_Click();
        playScript(f, script);
    } else {
        // The print run starts itself and hands over to the worksheet window.
        QTRY_VERIFY(p.forms.loaded(FormId::Form12));
    }
    // Patterns match anywhere in a string by default; the ^ and $ in each row make them cover
    // everything that was played, so an extra sound fails too.
    QVERIFY2(QRegularExpression(expected).match(player.played).hasMatch(),
             qPrintable(QStringLiteral("played \"%1\"").arg(player.played)));
}

void TestSound::aDrillWithNoPlayerIsSilent() {
    // No player, or a player with no choice: the drill runs as always.
    for (bool withPlayer : {false, true}) {
        Program p;
        RecordingPlayer player;
        // The first round attaches nothing; the second attaches a player without a choice, which
        // has to count as silence and not as permission.
        if (withPlayer) p.forms.setSound(&player, nullptr);
        auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
        f->Command1_Click();
        playScript(f, QStringLiteral("W*"));
        // 101 is one past the last problem, so the drill really ran to its end.
        QCOMPARE(f->curno, 101);
        QVERIFY(f->Image2->isVisible());
        QCOMPARE(player.played, QString());
    }
}

void TestSound::aMissingSoundModuleLeavesTheProgramSilent() {
    QTemporaryDir dir;
    const QString notAModule = dir.filePath(QStringLiteral("hyakumasu_sound.so"));
    QFile file(notAModule);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    // Closed before the loader sees it, so that the loader finds the full text and not an empty
    // file.
    file.close();
    // Two ways to fail, tried in one list: a path where nothing exists, and a file that exists but
    // is no library.
    SoundLoader sounds({dir.filePath(QStringLiteral("missing.so")), notAModule});
    // Asking for a sound before load() must be harmless.
    sounds.play(Sound::Right);
    sounds.load();
    QVERIFY(!sounds.ready());

    Program p;
    ChoiceFile choices;
    const auto choice = choices.open();
    // A new choice starts as on, so the drill does ask for its sounds and it is the loader that
    // has to swallow them.
    p.forms.setSound(&sounds, choice.get());
    auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
    f->Command1_Click();
    playScript(f, QStringLiteral("W*"));
    QCOMPARE(f->curno, 101);
}

void TestSound::theChoiceIsRememberedAndTheSchoolCanLockItOff() {
    ChoiceFile file;
    {
        const auto fresh = file.open();
        QVERIFY(fresh->on());
        QVERIFY(!fresh->locked());
        // The block ends right after this, so the object is gone before the file is opened again.
        fresh->setOn(false);
    }
    QVERIFY2(!file.open()->on(), "the choice did not survive a restart");
    file.open()->setOn(true);
    QVERIFY(file.open()->on());

    const auto locked = file.open(false);
    QVERIFY(locked->locked());
    QVERIFY(!locked->on());
    // While locked, on() stays false whichever way it is set.
    locked->setOn(false);
    locked->setOn(true);
    QVERIFY(!locked->on());
    // A lock lifted later finds the child's own choice unchanged.
    QVERIFY(file.open()->on());
}

void TestSound::systemSettingsAreReadFromTheFirstFolderThatHasThem_data() {
    QTest::addColumn<QByteArray>("first");  // empty: that folder has no file
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("no file") << QByteArray() << QByteArray() << true;
    QTest::newRow("false") << QByteArray() << QByteArray("[sound]\nenabled=false\n") << false;
    // The value is read without regard to capitals.
    QTest::newRow("no, in capitals")
        << QByteArray("[sound]\nenabled=NO\n") << QByteArray() << false;
    QTest::newRow("off") << QByteArray("[sound]\nenabled = off\n") << QByteArray() << false;
    QTest::newRow("0") << QByteArray("[sound]\nenabled=0\n") << QByteArray() << false;
    QTest::newRow("true") << QByteArray("[sound]\nenabled=true\n") << QByteArray() << true;
    // The first file found ends the search even if it says nothing about sound. The default of
    // true then applies, and the "false" in the second folder is not consulted.
    QTest::newRow("other groups only")
        << QByteArray("[school]\nname=x\n") << QByteArray("[sound]\nenabled=false\n") << true;
    QTest::newRow("the first folder wins")
        << QByteArray("[sound]\nenabled=true\n") << QByteArray("[sound]\nenabled=false\n") << true;
}

void TestSound::systemSettingsAreReadFromTheFirstFolderThatHasThem() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, allowed);

    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    // An empty text creates neither file nor folder, so the search has to pass over a folder that
    // does not exist.
    if (!first.isEmpty()) writeSystemFile(a, first);
    if (!second.isEmpty()) writeSystemFile(b, second);
    // A relative entry is not a folder to read: it would be the working folder's.
    const QByteArray old = qgetenv("XDG_CONFIG_DIRS");
    // The list reads: a relative entry, an empty one between the two colons, then the two real
    // folders in order of precedence.
    qputenv("XDG_CONFIG_DIRS", ("relative::" + a + QLatin1Char(':') + b).toUtf8());
    const bool got = systemsettings::flag(QStringLiteral("sound/enabled"), true);
    const QString path = systemsettings::path();
    // Put back before the comparisons, because a failing QCOMPARE leaves the function at once and
    // would let the changed variable reach later cases.
    qputenv("XDG_CONFIG_DIRS", old);
    QCOMPARE(got, allowed);
    if (first.isEmpty() && second.isEmpty()) QCOMPARE(path, QString());
}

void TestSound::theMenuSwitchStandsInTheFreeSpaceAndSwitches() {
    Program p;
    ChoiceFile file;
    const auto choice = file.open();
    // There is no player here: the switch works on the choice alone.
    p.forms.setSound(nullptr, choice.get());
    auto* menu = p.show<Form11>(FormId::Form11);
    QPushButton* s = menu->soundSwitch;
    QCOMPARE(s->accessibleName(), QStringLiteral("おと"));
    const twips::Rect r = ui::placeOf(s);
    // The free space is given in twips, 2400 wide and 615 high; the switch may be smaller but must
    // not stick out on any side.
    QVERIFY(r.left >= 6240 && r.left + r.width <= 8640);
    QVERIFY(r.top >= 7560 && r.top + r.height <= 8175);
    // Only direct children are compared, since their geometry is in the same coordinates as the
    // switch's.
    for (QWidget* other : menu->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != s) QVERIFY(!other->geometry().intersects(s->geometry()));
    QVERIFY(s->isEnabled());
    QVERIFY(s->isChecked());
    const QImage onFace = s->grab().toImage();

    QTest::mouseClick(s, Qt::LeftButton);
    QVERIFY(!choice->on());
    QVERIFY(!s->isChecked());
    QVERIFY2(s->grab().toImage() != onFace, "off looks like on");
    // Opened a second time while the first object is still alive: the press must have been written
    // at once, not on closing.
    QVERIFY(!file.open()->on());
    // Loaded afresh, as after a restart, the menu shows what was chosen.
    p.forms.unload(FormId::Form11);
    // Lets pending events run, deferred deletions among them, before the menu is loaded again. The
    // pointer s belongs to the unloaded menu and is not used below.
    QTest::qWait(0);
    menu = p.show<Form11>(FormId::Form11);
    QVERIFY(!menu->soundSwitch->isChecked());
    QTest::keyClick(menu->soundSwitch, Qt::Key_Space);
    QVERIFY(choice->on());
    QVERIFY(menu->soundSwitch->isChecked());
}

void TestSound::theMenuSwitchCannotTurnOnWhatTheSchoolTurnedOff() {
    Program p;
    ChoiceFile file;
    const auto choice = file.open(false);
    RecordingPlayer player;
    p.forms.setSound(&player, choice.get());
    auto* menu = p.show<Form11>(FormId::Form11);
    QPushButton* s = menu->soundSwitch;
    QVERIFY(!s->isChecked());
    QVERIFY(!s->isEnabled());
    // A disabled button ignores both mouse and keyboard, and each is tried because either could
    // toggle it.
    QTest::mouseClick(s, Qt::LeftButton);
    QTest::keyClick(s, Qt::Key_Space);
    QVERIFY(!choice->on());
    QVERIFY(!s->isChecked());
    // Opened without the lock, the file still gives the choice it started with, so the lock itself
    // was never stored as the child's own.
    QVERIFY(file.open()->on());
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
