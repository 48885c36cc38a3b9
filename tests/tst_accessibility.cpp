// SPDX-License-Identifier: GPL-3.0-or-later
// Every control a child can press, look at or type into has a Japanese name for assistive
// technology, including those that show only a picture.
#include "problems/form10.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sheet.h"

#include <QAccessible>
#include <QTest>

namespace {

// The names of the visible buttons, pictures and answer boxes of a window that have none.
QStringList unnamed(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QPushButton*>(w) || qobject_cast<ui::ImageBox*>(w) ||
                             qobject_cast<ui::AnswerBox*>(w);
        // Hidden controls are passed over, so each state has to be brought on screen before its
        // window is handed in.
        if (!control || !w->isVisible()) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // A name of blanks counts as none. A control without an object name still adds an empty
        // entry, so the comparison with an empty list fails for it too.
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty()) out << w->objectName();
    }
    return out;
}

}  // namespace

class Accessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void everyControlHasAName_data();
    void everyControlHasAName();
};

void Accessibility::everyControlHasAName_data() {
    QTest::addColumn<QString>("state");
    // These strings select the branches of everyControlHasAName. One that matches no branch ends
    // in the last, which opens the how-to page.
    for (const char* s : {"splash", "menu", "units", "drill answered", "drill finished",
                          "problems drill", "sheet", "how-to page"})
        QTest::newRow(s) << QString(s);
}

void Accessibility::everyControlHasAName() {
    QFETCH(QString, state);
    Program p;
    p.m.menumode = 1;
    p.m.sizemode = 1;
    QWidget* w = nullptr;
    if (state == "splash") {
        w = p.forms.show(FormId::Form1);
    } else if (state == "menu") {
        w = p.forms.show(FormId::Form11);
    } else if (state == "units") {
        w = p.forms.show(FormId::Form9);
    } else if (state.startsWith("drill")) {
        // Serves both "drill answered" and "drill finished"; "problems drill" does not start with
        // this word and has its own branch.
        auto* f = openDrill<Form8>(p, FormId::Form8, 1, 30);
        QTest::mouseClick(f->Command1, Qt::LeftButton);
        answer(f, QStringLiteral("x"));
        if (state == "drill finished") {
            while (f->curno <= 100) answer(f, rightAnswer(f));
            // The timer's slot is called directly, so the finished state is reached without
            // waiting for the timer to fire.
            f->Timer4_Timer();
        }
        w = f;
    } else if (state == "problems drill") {
        auto* f = openDrill<Form10>(p, FormId::Form10, 20, 50);
        QTest::mouseClick(f->Command1, Qt::LeftButton);
        answer(f, rightAnswer(f));
        w = f;
    } else if (state == "sheet") {
        // printRun sets menumode itself, replacing the 1 set above, and returns null when the
        // drill does not hand over to the worksheet.
        w = printRun(p, 2, 2);
    } else {
        auto* units = p.show<Form9>(FormId::Form9);
        QTest::mouseClick(units->Image1, Qt::LeftButton);
        w = p.forms.loaded(FormId::Form6);
    }
    // A window that did not open is null here and must stop the test before unnamed() uses it.
    QVERIFY(w);
    QCOMPARE(unnamed(w), QStringList());
}

QTEST_MAIN(Accessibility)
#include "tst_accessibility.moc"
