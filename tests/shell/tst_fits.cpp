// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the program's windows whole, in each state that shows other texts, at the normal
// and the large display; CTest runs it once more at twice the scale.
#include "problems/form10.h"
#include "sheets/form12.h"
#include "shell/form11.h"
#include "shell/form9.h"
#include "shell/namechoice.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/fits.h"

#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

// Names as long as a class list holds them, a plan offered, the name changeable.
class Names final : public NameChoice {
public:
    // The second name is the longer one, and chosen() returns the 1 that stands first in its
    // entry, so the windows have to find room for it.
    QList<Name> names() const override {
        return {{0, QStringLiteral("ゲスト"), 1}, {1, QStringLiteral("わたなべ ひなた"), 6}};
    }
    qint64 chosen() const override { return 1; }
    bool todayOffered() const override { return true; }
    bool changeable() const override { return true; }
    void choose(qint64) override {}
    void add(QWidget*) override {}
    void rename(QWidget*) override {}
    void remove(QWidget*) override {}
    void openRecords() override {}
    void openToday() override {}
};

// With HYAKUMASU_SHOTS set to a folder, each state looked at is saved there.
void keepShot(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("HYAKUMASU_SHOTS");
    // The widget is rendered into a picture rather than copied from the screen. Saving does not
    // create folders, so the folder has to exist beforehand.
    if (!folder.isEmpty()) w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The drill's problem digits and grid headers keep the size and font they were designed with,
// a box lower than the font's line: their glyphs stand whole in it, so they are not counted.
QStringList cutTexts(const QWidget* window) {
    QStringList cut = fits::cutTexts(window);
    if (!qobject_cast<const DrillForm*>(window)) return cut;
    // The opening bracket ends the control's name, so a text of a control called Label10, say,
    // would still be reported.
    cut.removeIf([](const QString& c) {
        return c.startsWith(QStringLiteral("Label1(")) || c.startsWith(QStringLiteral("Label3("));
    });
    return cut;
}

// A macro, because QVERIFY2 fails by returning from the function it stands in: from a helper
// function the test would carry on with its next state. Pending events are handled first so that
// the window has settled, and the picture is saved before the check so that a failing state can be
// looked at too.
#define VERIFY_WHOLE(window, state)                                                \
    do {                                                                           \
        QApplication::processEvents();                                             \
        keepShot(window, state);                                                   \
        const QStringList cut = cutTexts(window);                                  \
        QVERIFY2(cut.isEmpty(), qPrintable(QString(state) + QStringLiteral(": ") + \
                                           cut.join(QStringLiteral(", "))));       \
    } while (false)

}  // namespace

class Fits : public QObject {
    Q_OBJECT
private slots:
    // Runs before the first test, so each window is built and measured with the substitute fonts
    // in place.
    void initTestCase() { fonts::installSubstitutes(); }

    // Qt Test does not run a slot ending in _data as a test, so this one only serves as a table
    // for others to share.
    void sizes_data() {
        QTest::addColumn<int>("sizemode");
        QTest::newRow("normal") << 1;
        QTest::newRow("large") << 2;
    }

    void menuAndUnitSelection_data() { sizes_data(); }
    void menuAndUnitSelection() {
        QFETCH(int, sizemode);
        Program p;
        Names names;
        p.forms.setNameChoice(&names);
        p.m.sizemode = static_cast<std::int16_t>(sizemode);
        auto* menu = p.show<Form11>(FormId::Form11);
        VERIFY_WHOLE(menu, QStringLiteral("menu-%1").arg(sizemode));
        p.forms.unload(FormId::Form11);
        // The display size is varied for mode 1 alone. Modes 2 and 3 are looked at in the normal
        // size in both rows, and only the name of the saved picture differs.
        for (const int menumode : {1, 2, 3}) {
            p.m.menumode = static_cast<std::int16_t>(menumode);
            p.m.sizemode = static_cast<std::int16_t>(menumode == 1 ? sizemode : 1);
            auto* units = p.show<Form9>(FormId::Form9);
            VERIFY_WHOLE(units, QStringLiteral("units-%1-%2").arg(menumode).arg(sizemode));
            // Unloaded each time, so that no window made for the previous mode is still there when
            // the next one is shown.
            p.forms.unload(FormId::Form9);
        }
    }

    void drills_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("sizemode");
        for (const int unit : {14, 20})
            for (const int sizemode : {1, 2})
                QTest::addRow("unit %d, size %d", unit, sizemode) << unit << sizemode;
    }
    void drills() {
        QFETCH(int, unit);
        QFETCH(int, sizemode);
        Program p;
        // Units 14 and 20 are chosen to cover both drill windows: 14 opens Form8 and 20 opens
        // Form10.
        const FormId id = unit >= 15 ? FormId::Form10 : FormId::Form8;
        auto* f = openDrill<DrillForm>(p, id, unit, 30, sizemode);
        const QString name = QStringLiteral("drill-%1-%2").arg(unit).arg(sizemode);
        // Set before the first look, so the plan day's text is measured in all three states.
        f->setPlanDay(14);
        VERIFY_WHOLE(f, name + QStringLiteral("-waiting"));
        // The start of the drill is taken from this clock, so it has to be set before the click.
        p.clock.now = QTime(9, 0, 0);
        QTest::mouseClick(f->Command1, Qt::LeftButton);
        answer(f, QStringLiteral("x"));
        VERIFY_WHOLE(f, name + QStringLiteral("-drilling"));
        // Twelve wrong answers here and the one before make 13, which gives the count two digits
        // in the closing words.
        for (int wrong = 0; wrong < 12; ++wrong) {
            answer(f, rightAnswer(f));
            answer(f, QStringLiteral("x"));
        }
        // 49 minutes 59 seconds after the start. The timer's slot is called by hand, so the test
        // need not wait for a tick.
        p.clock.now = QTime(9, 49, 59);
        f->Timer2_Timer();
        while (f->curno <= 100) answer(f, rightAnswer(f));
        f->compareWith(49 * 60 + 59 - 59);  // the longest of the words
        // The time just reached, 2999 seconds, against a best of 2998. The comparison above was
        // made with 2940, hence the 59 seconds slower expected below.
        f->showBest(49 * 60 + 59, 49 * 60 + 58);
        VERIFY_WHOLE(f, name + QStringLiteral("-ended"));
        // The words of the end stand clear of everything else the window shows then.
        for (const QWidget* added :
             {static_cast<QWidget*>(f->Outcome[0]), static_cast<QWidget*>(f->Outcome[1]),
              static_cast<QWidget*>(f->PlanDay)})
            for (const QWidget* other : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (other != added && other->isVisible())
                    QVERIFY2(
                        !other->geometry().intersects(added->geometry()),
                        qPrintable(added->objectName() + QLatin1Char(' ') + other->objectName()));
        QCOMPARE(f->Outcome[0]->text(), QStringLiteral("まちがい 13こ"));
        QCOMPARE(f->Outcome[1]->text(), QStringLiteral("まえより 59びょう おそい"));
    }

    void worksheet_data() {
        QTest::addColumn<int>("menumode");
        QTest::newRow("squares") << 2;
        QTest::newRow("list") << 3;
    }
    void worksheet() {
        QFETCH(int, menumode);
        Program p;
        p.m.menumode = static_cast<std::int16_t>(menumode);
        p.m.sizemode = 1;
        p.m.unitno = 13;
        p.m.probcount = 100;
        auto* drill = p.forms.show(FormId::Form8);
        QVERIFY(drill);
        // The sheet window is not asked for here: showing the drill in these modes brings it up,
        // possibly only once events are handled, so the test polls for it.
        QTRY_VERIFY(p.forms.loaded(FormId::Form12));
        auto* sheet = p.forms.loadedAs<Form12>(FormId::Form12);
        const QString name = QStringLiteral("sheet-%1").arg(menumode);
        VERIFY_WHOLE(sheet, name);
        // The second state has a two-digit count, the box ticked and the printing text made
        // visible by hand, so that these are measured as well.
        sheet->count->setValue(12);
        sheet->otherSheets->setChecked(true);
        sheet->printing->show();
        sheet->Command3_Click();
        VERIFY_WHOLE(sheet, name + QStringLiteral("-set"));
    }
};

QTEST_MAIN(Fits)
#include "tst_fits.moc"
