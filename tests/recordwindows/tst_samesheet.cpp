// SPDX-License-Identifier: GPL-3.0-or-later
// The same sheet again, against a real SQLite file: a kept run drilled again, a plan's sheet
// offered on the main menu, a sheet done on paper entered from its number, and that number's
// answer sheet shown again.
#include "paper/pages.h"
#include "paper/sheetreader.h"
#include "problems/form10.h"
#include "records/history.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/repeat.h"
#include "recordwindows/wiring.h"
#include "sheets/form12.h"
#include "sheets/numberedset.h"
#include "shell/form11.h"
#include "shell/sheetnumber.h"
#include "squares/form8.h"
#include "storage/sqlitestore.h"
#include "support/drill.h"
#include "support/fits.h"
#include "support/keeping.h"
#include "support/keptprogram.h"
#include "support/pdf.h"
#include "support/systemfile.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXYSeries>

#include <memory>

using namespace records;

namespace {

using Kept = KeptProgram;

// The problems in the order a drill asks them, answering each right.
QList<Fact> playThrough(DrillForm* f, const Module1& m) {
    QList<Fact> asked;
    while (f->curno <= 100) {
        asked.append({m.numa[f->curno], m.numb[f->curno], m.opkind[f->curno]});
        answer(f, rightAnswer(f));
    }
    return asked;
}

// Answers every problem right, the clock showing `seconds` at the last answer.
void playIn(DrillForm* f, FakeClock& clock, int seconds) {
    const QTime started = clock.now;
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    while (f->curno <= 100) {
        if (f->curno == 100) {
            clock.now = started.addSecs(seconds);
            f->Timer2_Timer();
        }
        answer(f, rightAnswer(f));
    }
}

// Until everything the window asked of the records is answered and shown.
bool settled(RecordsWindow& w) {
    return QTest::qWaitFor([&w] { return !w.busy(); }, 10000);
}

// With HYAKUMASU_SHOTS set to a folder, a window is saved there to look at.
void keepShot(QWidget* w, const char* name) {
    const QString folder = qEnvironmentVariable("HYAKUMASU_SHOTS");
    if (!folder.isEmpty()) w->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

QXYSeries* series(RecordsWindow& w, const char* name) {
    for (QAbstractSeries* s : w.chartView->chart()->series())
        if (s->objectName() == QLatin1String(name)) return static_cast<QXYSeries*>(s);
    return nullptr;
}

}  // namespace

class SameSheet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        fonts::installSubstitutes();
        // A print server that is not there: no printer, whatever the machine has.
        qputenv("CUPS_SERVER", QFile::encodeName(QDir::temp().filePath("no-cups.sock")));
    }
    void init() { QSettings(QStringLiteral("hyakumasu"), QStringLiteral("hyakumasu")).clear(); }

    void aRepeatAsksTheSameProblemsInTheSameOrder_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("count");
        QTest::newRow("unit 1, 100") << 1 << 100;
        QTest::newRow("unit 5, its 36") << 5 << 100;
        QTest::newRow("unit 14, 30") << 14 << 30;
        QTest::newRow("unit 17, 50") << 17 << 50;
    }
    void aRepeatAsksTheSameProblemsInTheSameOrder() {
        QFETCH(int, unit);
        QFETCH(int, count);
        Kept k;
        const FormId id = unit >= 15 ? FormId::Form10 : FormId::Form8;
        auto* first = openDrill<DrillForm>(k.p, id, unit, count);
        QTest::mouseClick(first->Command1, Qt::LeftButton);
        const QList<Fact> asked = playThrough(first, k.p.m);
        const QList<Run> kept = k.stored();
        QCOMPARE(kept.size(), 1);

        // The records window asks for the run chosen in its table.
        RecordsWindow w(k.wiring.keeper, guestId);
        QVERIFY(settled(w));
        QSignalSpy repeat(&w, &RecordsWindow::repeatRequested);
        w.table->selectRow(0);
        w.repeatChosen();
        QCOMPARE(repeat.size(), 1);
        QCOMPARE(repeat[0][0].toString(), kept[0].id);

        // Another set in the record meanwhile: the repeat does not depend on what is left there.
        auto* other = openDrill<DrillForm>(k.p, id, unit, count);
        QTest::mouseClick(other->Command1, Qt::LeftButton);
        QVERIFY(openRepeat(k.p.forms, kept[0]));
        auto* again = k.p.forms.loadedAs<DrillForm>(id);
        QVERIFY(again && again != other);
        QTest::mouseClick(again->Command1, Qt::LeftButton);
        QCOMPARE(playThrough(again, k.p.m), asked);
        // A second start of the same window repeats the sheet once more.
        QTest::qWait(0);
        again->Timer4_Timer();
        QTest::mouseClick(again->Command1, Qt::LeftButton);
        QCOMPARE(playThrough(again, k.p.m), asked);

        const QList<Run> all = k.stored();
        const auto repeats = std::count_if(all.begin(), all.end(), [&](const Run& r) {
            return r.source == Source::Repeat && r.repeatOf == kept[0].id &&
                   r.sheet == kept[0].sheet && r.ending == Ending::Passed;
        });
        QCOMPARE(repeats, 2);
    }

    // A plan on a kept run's sheet: today's sheet on the menu while it runs, a drill of that
    // sheet counted as a day done, the graph of that sheet alone.
    void aPlanOffersTodaysSheetOnTheMenu() {
        Kept k;
        qint64 child = -1;
        QVERIFY(keeping::addChild(k.wiring.keeper, QStringLiteral("はなこ"), 2, &child));
        k.wiring.keeper.setChild(child);
        auto* menu = k.p.show<Form11>(FormId::Form11);
        QVERIFY(menu->TodayButton->isHidden());
        k.p.forms.unload(FormId::Form11);

        auto* drill = openDrill<Form8>(k.p, FormId::Form8, 3, 100);
        QTest::mouseClick(drill->Command1, Qt::LeftButton);
        k.p.clock.now = QTime(10, 3, 0);
        playThrough(drill, k.p.m);
        auto* another = openDrill<Form8>(k.p, FormId::Form8, 3, 100);
        QTest::mouseClick(another->Command1, Qt::LeftButton);
        playThrough(another, k.p.m);
        const QList<Run> before = k.stored();
        QCOMPARE(before.size(), 2);

        RecordsWindow w(k.wiring.keeper, child);
        QVERIFY(settled(w));
        QSignalSpy changed(&w, &RecordsWindow::planChanged);
        w.table->selectRow(1);  // the older of the two, newest first
        QVERIFY(w.makePlan(14, true));
        QVERIFY(settled(w));
        QCOMPARE(changed.size(), 1);
        QVERIFY(w.plan());
        QVERIFY(w.plan()->sheet == before[0].sheet);
        QCOMPARE(w.plan()->targetSeconds, halfOf(before[0].seconds));
        QVERIFY(!w.planOnly->isHidden());
        QCOMPARE(w.runs().size(), 1);  // the plan's sheet alone
        QVERIFY(w.planStatus->text().contains(QStringLiteral("0にち できた")));
        w.planOnly->setChecked(false);
        QCOMPARE(w.runs().size(), 2);

        menu = k.p.show<Form11>(FormId::Form11);
        QTRY_VERIFY(!menu->TodayButton->isHidden());
        QVERIFY(!menu->TodayButton->geometry().intersects(menu->Command1[3]->geometry()));
        keepShot(menu, "menu-today.png");
        QTest::mouseClick(menu->TodayButton, Qt::LeftButton);
        auto* today = k.p.forms.loadedAs<Form8>(FormId::Form8);
        QVERIFY(today && today->fixedSet());
        QVERIFY(capture(*today->fixedSet(), before[0].sheet.unit) == before[0].sheet);
        QCOMPARE(int(k.p.m.unitno), 3);
        QTest::mouseClick(today->Command1, Qt::LeftButton);
        playThrough(today, k.p.m);
        k.wiring.keeper.flush();
        w.reopen(child);
        QVERIFY(settled(w));
        QVERIFY2(w.planStatus->text().contains(QStringLiteral("1にち できた　あと 13にち")),
                 qPrintable(w.planStatus->text()));
        QCOMPARE(w.runs().size(), 3);
        w.planOnly->setChecked(true);
        QCOMPARE(w.runs().size(), 2);  // the first run of the sheet and today's
        // A paper run of another sheet, kept while the plan's sheet alone is shown, is seen.
        QVERIFY(w.keepPaper(sheetnumber::printed({3, false, 5}), 150, 3).isEmpty());
        QVERIFY(settled(w));
        QVERIFY(!w.planOnly->isChecked());
        QVERIFY(std::any_of(w.runs().begin(), w.runs().end(),
                            [](const Run& r) { return r.source == Source::Paper; }));
        QVERIFY2(w.note->text().contains(QStringLiteral("のこしました")),
                 qPrintable(w.note->text()));
        w.showUnit(3, 100);
        QVERIFY(settled(w));
        keepShot(&w, "records-plan.png");

        // Ended only when the question is answered yes; then the menu no longer offers it.
        QStringList asked;
        bool yes = false;
        w.confirm = [&](const QString& question, const QString&, const QString&) {
            asked << question;
            return yes;
        };
        w.planClick();
        QVERIFY(settled(w));
        QVERIFY(w.plan());
        yes = true;
        w.planClick();
        QVERIFY(settled(w));
        QCOMPARE(asked, QStringList(2, QStringLiteral("けいかくを やめますか？")));
        QVERIFY(!w.plan());
        QVERIFY(w.todayButton->isHidden());
        k.p.forms.unload(FormId::Form8);
        menu = k.p.show<Form11>(FormId::Form11);
        QVERIFY(menu->TodayButton->isHidden());
    }

    // The plan dialog names the sheet (and its number where one makes it), the unit and both
    // targets; the plan takes the one chosen. A time on paper is no time to halve.
    void thePlanDialogSaysWhatThePlanIs_data() {
        QTest::addColumn<QString>("from");  // the run planned on: "screen", "paper" or none
        QTest::newRow("a run's sheet") << "screen";
        QTest::newRow("a sheet done on paper") << "paper";
        QTest::newRow("a new sheet") << "";
    }
    void thePlanDialogSaysWhatThePlanIs() {
        QFETCH(QString, from);
        const bool withRun = from == QLatin1String("screen");
        Kept k;
        int half = 0;
        if (withRun) {
            auto* drill = openDrill<Form8>(k.p, FormId::Form8, 12, 100);
            QTest::mouseClick(drill->Command1, Qt::LeftButton);
            playThrough(drill, k.p.m);
            half = halfOf(k.stored().value(0).seconds);
        }
        RecordsWindow w(k.wiring.keeper, guestId);
        QVERIFY(settled(w));
        w.showUnit(12, 100);
        QVERIFY(settled(w));
        const sheetnumber::Number onPaper{12, false, 321, 100};
        if (from == QLatin1String("paper")) {
            QVERIFY(w.keepPaper(sheetnumber::encode(onPaper), 150, 0).isEmpty());
            QVERIFY(settled(w));
        }
        QMap<QString, QString> shown;
        QStringList cut;
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(top);
                if (!d || !d->isVisible()) continue;
                for (const char* name : {"sheet", "unit"})
                    shown[name] = d->findChild<QLabel*>(name)->text();
                for (const char* name : {"gradeTarget", "halfTarget"}) {
                    auto* b = d->findChild<QRadioButton*>(name);
                    shown[name] = b->text() + (b->isEnabled() ? "" : " (off)");
                }
                cut = fits::cutTexts(d);
                if (withRun) d->findChild<QRadioButton*>("halfTarget")->setChecked(true);
                keepShot(d, qPrintable(QStringLiteral("plan-dialog-%1.png")
                                           .arg(from.isEmpty() ? QStringLiteral("new") : from)));
                d->accept();
            }
        });
        w.planClick();
        QVERIFY(settled(w));
        QVERIFY(w.plan());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QCOMPARE(shown["unit"], QStringLiteral("かけ算　１ケタ×１ケタ　100もん"));
        QCOMPARE(shown["gradeTarget"], QStringLiteral("がくねんの もくひょう　2:00"));
        if (withRun) {
            QVERIFY2(shown["sheet"].contains(QStringLiteral("に やった もんだい")),
                     qPrintable(shown["sheet"]));
            QVERIFY(!shown["sheet"].contains(QStringLiteral("No. ")));
            QCOMPARE(
                shown["halfTarget"],
                QStringLiteral("はじめの じかんの はんぶん　%1").arg(history::shortTime(half)));
            QCOMPARE(w.plan()->targetSeconds, half);
        } else if (from == QLatin1String("paper")) {
            QCOMPARE(shown["sheet"].section(QStringLiteral("に やった もんだい"), 1),
                     QStringLiteral("（%1）").arg(sheetnumber::printed(onPaper)));
            QVERIFY(shown["halfTarget"].endsWith(QStringLiteral("(off)")));
            QCOMPARE(w.plan()->sheetNo, sheetnumber::encode(onPaper));
            QCOMPARE(w.plan()->targetSeconds, 120);
        } else {
            QVERIFY2(shown["sheet"].contains(QStringLiteral("No. ")), qPrintable(shown["sheet"]));
            QVERIFY(shown["halfTarget"].endsWith(QStringLiteral("(off)")));
            QCOMPARE(w.plan()->targetSeconds, 120);
        }

        // Today's sheet, then its answers, in one job; here saved as PDF for want of a printer.
        QVERIFY(!w.todayButton->isHidden());
        const QString file = k.dir.filePath(QStringLiteral("today.pdf"));
        w.offerPdf = [](const QString&) { return true; };
        w.choosePdfPath = [&] { return file; };
        QTest::mouseClick(w.todayButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 15000);
        QCOMPARE(pdf::pages(file), 2);
        const QString problems = pdf::text(file, 1), answers = pdf::text(file, 2);
        QVERIFY2(problems.contains(QStringLiteral("1にちめ")), qPrintable(problems));
        QVERIFY(!problems.contains(QStringLiteral("こたえ")));
        QVERIFY(answers.contains(QStringLiteral("こたえ")));
        const auto digits = [](const QString& t) {
            return std::count_if(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
        };
        QVERIFY(digits(answers) > digits(problems) + 100);
    }

    // A paper run typed with a wrong number keeps what was typed and marks only the number.
    void aMistypedNumberKeepsWhatWasTyped() {
        Kept k;
        RecordsWindow w(k.wiring.keeper, guestId);
        QVERIFY(settled(w));
        const QString right = sheetnumber::printed({3, false, 77});
        QString wrongNumber = right;
        wrongNumber[5] = wrongNumber[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QStringList seen;
        int round = 0;
        std::function<void()> fill = [&] {
            QDialog* d = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* one = qobject_cast<QDialog*>(top); one && one->isVisible()) d = one;
            if (!d) return QTimer::singleShot(10, fill);
            auto* number = d->findChild<QLineEdit*>("number");
            auto* minutes = d->findChild<QSpinBox*>("minutes");
            auto* secs = d->findChild<QSpinBox*>("seconds");
            auto* wrong = d->findChild<QSpinBox*>("wrong");
            auto* problem = d->findChild<QLabel*>("problem");
            seen << QStringLiteral("%1 %2:%3 %4 %5 %6")
                        .arg(number->text())
                        .arg(minutes->value())
                        .arg(secs->value())
                        .arg(wrong->value())
                        .arg(problem ? QStringLiteral("problem") : QStringLiteral("-"))
                        .arg(number->styleSheet().isEmpty() ? QStringLiteral("plain")
                                                            : QStringLiteral("marked"));
            if (round++ == 0) {
                number->setText(wrongNumber);
                minutes->setValue(1);
                secs->setValue(35);
                wrong->setValue(2);
            } else {
                keepShot(d, "paper-mistyped.png");
                number->setText(right);
            }
            d->accept();
            if (round < 2) QTimer::singleShot(10, fill);
        };
        QTimer::singleShot(0, fill);
        w.paperClick();
        QVERIFY(settled(w));
        QCOMPARE(seen, (QStringList{QStringLiteral(" 0:0 0 - plain"),
                                    wrongNumber + QStringLiteral(" 1:35 2 problem marked")}));
        const QList<Run> all = k.stored();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].seconds, 95);
        QCOMPARE(all[0].wrongCount, 2);
        QVERIFY(!w.note->isHidden());
        QCOMPARE(w.note->text(), QStringLiteral("のこしました　%1　1:35").arg(right));
    }

    // A plan whose sheet cannot be read any more says so, and the menu offers nothing.
    void aPlanWhoseSheetIsGoneSaysSo() {
        Kept k;
        RecordsWindow w(k.wiring.keeper, guestId);
        QVERIFY(settled(w));
        QVERIFY(w.makePlan(14, false));  // no run yet: a new sheet of the unit
        QVERIFY(settled(w));
        QVERIFY(valid(w.plan()->sheet));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "damage");
            db.setDatabaseName(k.path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("UPDATE plan SET sheet = x'00'")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        w.reopen(guestId);
        QVERIFY(settled(w));
        QVERIFY(w.planStatus->text().contains(QStringLiteral("もう ありません")));
        QCOMPARE(w.planButton->text(), QStringLiteral("けいかくを やめる"));
        auto* menu = k.p.show<Form11>(FormId::Form11);
        QVERIFY(menu->TodayButton->isHidden());
    }

    // Today's sheet carries the marks of the plan's number wherever a number makes its sheet: a
    // sheet drawn for the plan, a sheet done on paper. Read back, the page gives that number,
    // and kept as a paper run it counts for the plan. A sheet drilled on screen, and a grid no
    // number has, print as before.
    void todaysSheetCarriesThePlansNumber_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("problems");
        QTest::addColumn<QString>("from");  // "", "paper" or "screen": the run planned on
        QTest::addColumn<bool>("marked");
        QTest::newRow("a new grid") << 12 << 100 << "" << true;
        QTest::newRow("a new grid of 20") << 1 << 20 << "" << true;
        QTest::newRow("a new list") << 16 << 100 << "" << true;
        // A plan of 50 or 30 prints the whole hundred: done on paper, the hundred is its day.
        QTest::newRow("a new grid of 50") << 10 << 50 << "" << true;
        QTest::newRow("a new grid of 30") << 12 << 30 << "" << true;
        QTest::newRow("a new list of 50") << 17 << 50 << "" << true;
        QTest::newRow("a new list of 30") << 17 << 30 << "" << true;
        QTest::newRow("a sheet done on paper") << 3 << 100 << "paper" << true;
        QTest::newRow("a sheet drilled on screen") << 12 << 100 << "screen" << false;
        QTest::newRow("a grid numbered only as a list") << 14 << 100 << "" << false;
    }
    void todaysSheetCarriesThePlansNumber() {
        QFETCH(int, unit);
        QFETCH(int, problems);
        QFETCH(QString, from);
        QFETCH(bool, marked);
        Kept k;
        if (from == QLatin1String("screen")) {
            auto* drill = openDrill<Form8>(k.p, FormId::Form8, unit, problems);
            QTest::mouseClick(drill->Command1, Qt::LeftButton);
            playThrough(drill, k.p.m);
        }
        RecordsWindow w(k.wiring.keeper, guestId);
        QVERIFY(settled(w));
        w.showUnit(unit, problems);
        QVERIFY(settled(w));
        const sheetnumber::Number onPaper{unit, false, 77, problems};
        if (from == QLatin1String("paper")) {
            QVERIFY(w.keepPaper(sheetnumber::encode(onPaper), 150, 0).isEmpty());
            QVERIFY(settled(w));
        }
        QVERIFY(w.makePlan(14, false));
        QVERIFY(settled(w));
        QVERIFY(w.plan());
        if (from == QLatin1String("paper"))
            QCOMPARE(w.plan()->sheetNo, sheetnumber::encode(onPaper));
        QCOMPARE(w.plan()->sheetNo.isEmpty(), from == QLatin1String("screen"));

        const QString file = k.dir.filePath(QStringLiteral("today.pdf"));
        {
            QPdfWriter pdf(file);
            QPainter p(&pdf);
            QVERIFY(w.paintToday(p, pdf, 0));
            QVERIFY(pdf.newPage());
            QVERIFY(w.paintToday(p, pdf, 1));
        }
        if (const QString shots = qEnvironmentVariable("HYAKUMASU_SHOTS"); !shots.isEmpty())
            QFile::copy(file, QStringLiteral("%1/today-%2.pdf").arg(shots).arg(unit));
        QString why;
        const auto pages = paper::openPages(file, &why);
        QVERIFY2(pages && pages->count() == 2, qPrintable(why));
        const paper::DigitReader digits;
        const paper::SheetReader reader(digits);
        const paper::Reading problemsPage = reader.read(pages->page(0, &why));
        QCOMPARE(problemsPage.sheet.has_value(), marked);
        QVERIFY(!reader.read(pages->page(1, &why)).sheet);  // the answers carry no marks
        if (!marked) {
            QVERIFY(!pdf::text(file, 1).contains(QStringLiteral("No.")));
            return;
        }
        const sheetnumber::Number read = problemsPage.sheet->number;
        QCOMPARE(read, *printedNumber(*w.plan()));
        QVERIFY(rebuilds(read, w.plan()->sheet));
        QCOMPARE(read.list, unit >= 15);
        const int printed = problems == 50 || problems == 30 ? 100 : problems;
        QCOMPARE(read.count, printed);
        QCOMPARE(problemsPage.sheet->cells.size(), std::size_t(history::askedCount(unit, printed)));
        QVERIFY(pdf::text(file, 1).contains(sheetnumber::printed(read)));
        // The page says to do what it holds.
        QVERIFY(pdf::text(file, 1).contains(history::countText(unit, printed)));

        w.planOnly->setChecked(true);
        QVERIFY(w.keepPaper(sheetnumber::encode(read), 140, 0).isEmpty());
        QVERIFY(settled(w));
        // A sheet done on paper before the plan was made is not one of its days.
        QVERIFY2(w.planStatus->text().contains(QStringLiteral("1にち できた")),
                 qPrintable(w.planStatus->text()));
        // The next day the menu's drill of the plan knows that day done.
        k.p.clock.today = k.p.clock.today.addDays(1);
        auto* menu = k.p.show<Form11>(FormId::Form11);
        QTRY_VERIFY(!menu->TodayButton->isHidden());
        QTest::mouseClick(menu->TodayButton, Qt::LeftButton);
        DrillForm* drill = unit >= 15
                               ? static_cast<DrillForm*>(k.p.forms.loadedAs<Form10>(FormId::Form10))
                               : k.p.forms.loadedAs<Form8>(FormId::Form8);
        QVERIFY(drill);
        QCOMPARE(drill->PlanDay->text(), QStringLiteral("けいかく 2にちめ"));
    }

    void paperRuns_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<bool>("kept");
        const QString unit3 = sheetnumber::encode({3, false, 77});
        const QString unit4 = sheetnumber::encode({4, true, 9});
        QString changed = unit3;
        changed[2] = changed[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QTest::newRow("as printed") << sheetnumber::printed({3, false, 77}) << 95 << 2 << true;
        QTest::newRow("no mistakes") << unit3 << 80 << 0 << true;
        QTest::newRow("a character changed") << changed << 95 << 0 << false;
        QTest::newRow("too short") << unit3.left(5) << 95 << 0 << false;
        QTest::newRow("a letter not used")
            << QStringLiteral("O") + unit3.mid(1) << 95 << 0 << false;
        QTest::newRow("no time") << unit3 << 0 << 0 << false;
        QTest::newRow("fifty minutes") << unit3 << 3000 << 0 << true;
        QTest::newRow("over fifty minutes") << unit3 << 3001 << 0 << false;
        QTest::newRow("negative wrong") << unit3 << 95 << -1 << false;
        QTest::newRow("more wrong than problems") << unit3 << 95 << 101 << false;
        QTest::newRow("unit 4: all its 64 wrong") << unit4 << 95 << 64 << true;
        QTest::newRow("unit 4: 65 wrong") << unit4 << 95 << 65 << false;
    }
    void paperRuns() {
        QFETCH(QString, number);
        QFETCH(int, seconds);
        QFETCH(int, wrong);
        QFETCH(bool, kept);
        Kept k;
        RecordsWindow w(k.wiring.keeper, guestId);
        QVERIFY(settled(w));
        QCOMPARE(w.keepPaper(number, seconds, wrong).isEmpty(), kept);
        QVERIFY(settled(w));
        const QList<Run> all = k.stored();
        QCOMPARE(all.size(), kept ? 1 : 0);
        if (!kept) return;
        const Run& p = all[0];
        const auto n = sheetnumber::decode(number);
        QCOMPARE(p.source, Source::Paper);
        QCOMPARE(p.sheetNo, sheetnumber::encode(*n));
        QCOMPARE(p.seconds, seconds);
        QCOMPARE(p.wrongCount, wrong);
        QCOMPARE(p.ending, wrong ? Ending::Mistakes : Ending::Passed);
        Module1 m;
        sheetnumber::makeset(*n, m);
        QVERIFY(p.sheet == capture(m, n->unit));
        // Shown on the graph with its own mark, not as a day's best.
        QCOMPARE(w.unit(), n->unit);
        QCOMPARE(series(w, "paper")->count(), 1);
        QCOMPARE(series(w, "time")->count(), 0);
    }

    // The records window, opened from the menu through its library, asks the program's windows
    // for the drill and for the answer sheet; the program answers and the window steps aside.
    void theRecordsWindowReachesTheWindows() {
        Kept k;
        auto* drill = openDrill<Form8>(k.p, FormId::Form8, 2, 50);
        QTest::mouseClick(drill->Command1, Qt::LeftButton);
        playThrough(drill, k.p.m);
        const QList<Run> kept = k.stored();
        k.p.forms.unload(FormId::Form8);
        k.p.show<Form11>(FormId::Form11);
        k.wiring.openRecords();
        QPointer<QWidget> window = k.wiring.recordsWindow();
        QVERIFY(window);
        QVERIFY(QMetaObject::invokeMethod(window, "repeatRequested", Q_ARG(QString, kept[0].id)));
        QTRY_VERIFY(k.p.forms.loadedAs<Form8>(FormId::Form8));
        auto* again = k.p.forms.loadedAs<Form8>(FormId::Form8);
        QVERIFY(again && again->fixedSet() &&
                capture(*again->fixedSet(), kept[0].sheet.unit) == kept[0].sheet);
        QTRY_VERIFY(!window || !window->isVisible());

        k.wiring.openRecords();
        window = k.wiring.recordsWindow();
        const QString number = sheetnumber::encode({9, false, 31});
        QVERIFY(QMetaObject::invokeMethod(window, "answerSheetRequested", Q_ARG(QString, number)));
        QVERIFY(k.p.forms.loadedAs<Form12>(FormId::Form12));
        QCOMPARE(k.p.m.sheetno, number);
    }

    // A first-grader's ten cells end with how the time stands against her target: her grade's
    // for ten, until the family gives her one of her own.
    void tenCellsSayHowTheTargetStands() {
        Kept k;
        qint64 child = 0;
        QVERIFY(keeping::addChild(k.wiring.keeper, QStringLiteral("はなこ"), 1, &child));
        k.wiring.keeper.setChild(child);
        auto* drill = openDrill<Form8>(k.p, FormId::Form8, 1, 10);
        const struct {
            int ownTarget;  // 0: none
            int seconds;
            const char* said;
        } runs[] = {{0, 11, "もくひょう 0:12 クリア！"},
                    {0, 12, "もくひょう 0:12 クリア！"},
                    {0, 15, "もくひょうまで あと 3びょう"},
                    {20, 95, "もくひょうまで あと 1:15"}};
        for (const auto& run : runs) {
            if (run.ownTarget) {
                SqliteStore family(k.path);
                QVERIFY(family.open());
                TargetEdits edits = family.targets();
                edits.child[{child, 10}] = run.ownTarget;
                QVERIFY(family.keepTargets(edits));
            }
            playIn(drill, k.p.clock, run.seconds);
            k.wiring.keeper.flush();
            QVERIFY(drill->Outcome[2]->isVisible());
            QCOMPARE(drill->Outcome[2]->text(), QString::fromUtf8(run.said));
            QVERIFY(fits::detail::labelFits(drill->Outcome[2]));
            drill->Timer4_Timer();
        }
    }

    // A school's own target, read once at the start, is the one the drill's end measures by.
    void theSchoolsTargetIsTheOneAimedAt() {
        const SystemFile school("[targets]\ngrade1.10 = 0:20\n");
        Kept k;
        auto* drill = openDrill<Form8>(k.p, FormId::Form8, 1, 10);
        playIn(drill, k.p.clock, 15);
        k.wiring.keeper.flush();
        QCOMPARE(drill->Outcome[2]->text(), QStringLiteral("もくひょう 0:20 クリア！"));
    }

    // A repeat says how its time stands against the last run of the sheet and goes back to the
    // records; a plan's drill says its day and goes back to the menu.
    void repeatsAndPlansSayWhereTheyStandAndGoBack() {
        Kept k;
        auto* drill = openDrill<Form8>(k.p, FormId::Form8, 2, 50);
        playIn(drill, k.p.clock, 70);
        k.wiring.keeper.flush();
        QCOMPARE(drill->Outcome[0]->text(), QStringLiteral("まちがい なし"));
        QVERIFY(!drill->Outcome[1]->isVisible());  // a new sheet: nothing to compare with
        // The guest aims at the first grade's target: 1:00 for 50.
        QCOMPARE(drill->Outcome[2]->text(), QStringLiteral("もくひょうまで あと 10びょう"));
        // Another sheet of the same unit and count, played later, is not the one to beat.
        drill->Timer4_Timer();
        playIn(drill, k.p.clock, 40);
        k.wiring.keeper.flush();
        QVERIFY(!drill->Outcome[1]->isVisible());
        const QList<Run> kept = k.stored();
        QCOMPARE(kept.size(), 2);

        k.p.forms.unload(FormId::Form8);
        k.p.show<Form11>(FormId::Form11);
        k.wiring.repeat(kept[0].id);
        QTRY_VERIFY(k.p.forms.loadedAs<Form8>(FormId::Form8));
        auto* again = k.p.forms.loadedAs<Form8>(FormId::Form8);
        QVERIFY(!again->PlanDay->isVisible());
        playIn(again, k.p.clock, 58);
        k.wiring.keeper.flush();
        QVERIFY(again->Outcome[1]->isVisible());
        QCOMPARE(again->Outcome[1]->text(), QStringLiteral("まえより 12びょう はやい"));
        // Against the repeat just kept, the latest run of that sheet.
        again->Timer4_Timer();
        playIn(again, k.p.clock, 61);
        k.wiring.keeper.flush();
        QCOMPARE(again->Outcome[1]->text(), QStringLiteral("まえより 3びょう おそい"));
        QTest::mouseClick(again->Image1, Qt::LeftButton);
        QVERIFY(!k.p.forms.loaded(FormId::Form8));
        QVERIFY(!k.p.forms.loaded(FormId::Form9));
        QVERIFY(k.p.forms.loaded(FormId::Form11)->isVisible());
        QVERIFY(k.wiring.recordsWindow() && k.wiring.recordsWindow()->isVisible());
        delete k.wiring.recordsWindow();

        RecordsWindow w(k.wiring.keeper, guestId);
        QVERIFY(settled(w));
        w.table->selectRow(0);
        QVERIFY(w.makePlan(14, true));
        QVERIFY(settled(w));
        k.p.forms.unload(FormId::Form11);  // the menu asks again when it is made
        // Twice on the first day, then on the next.
        int played = 0;
        for (const int day : {1, 1, 2}) {
            auto* menu = k.p.show<Form11>(FormId::Form11);
            QTRY_VERIFY(!menu->TodayButton->isHidden());
            QTest::mouseClick(menu->TodayButton, Qt::LeftButton);
            auto* today = k.p.forms.loadedAs<Form8>(FormId::Form8);
            QVERIFY(today && today->fixedSet());
            QVERIFY(today->PlanDay->isVisible());
            QCOMPARE(today->PlanDay->text(), QStringLiteral("けいかく %1にちめ").arg(day));
            playIn(today, k.p.clock, 50);
            k.wiring.keeper.flush();
            QTest::mouseClick(today->Image1, Qt::LeftButton);
            QVERIFY(!k.p.forms.loaded(FormId::Form9));
            QVERIFY(k.p.forms.loaded(FormId::Form11)->isVisible());
            if (++played == 2) k.p.clock.today = k.p.clock.today.addDays(1);
        }

        // A sheet done on paper is no time to beat: its first drill on screen says nothing.
        QVERIFY(w.keepPaper(sheetnumber::printed({3, false, 5}), 150, 0).isEmpty());
        QVERIFY(settled(w));
        const QList<Run> all = k.stored();
        const auto paper = std::find_if(all.begin(), all.end(),
                                        [](const Run& r) { return r.source == Source::Paper; });
        QVERIFY(paper != all.end());
        QVERIFY(openRepeat(k.p.forms, *paper));
        auto* onScreen = k.p.forms.loadedAs<Form8>(FormId::Form8);
        QVERIFY(onScreen);
        playIn(onScreen, k.p.clock, 100);
        k.wiring.keeper.flush();
        QVERIFY(onScreen->Outcome[0]->isVisible());
        QVERIFY(!onScreen->Outcome[1]->isVisible());
    }

    // The answers of a printed sheet, shown again from its number alone.
    void theAnswerSheetOfANumber() {
        Kept k;
        k.p.show<Form11>(FormId::Form11);
        const sheetnumber::Number n{17, true, 4242};
        QVERIFY(
            openAnswerSheet(k.p.forms, QStringLiteral("no. ") + sheetnumber::encode(n)).isEmpty());
        auto* sheet = k.p.forms.loadedAs<Form12>(FormId::Form12);
        QVERIFY(sheet);
        QVERIFY(!k.p.forms.loaded(FormId::Form11));
        QCOMPARE(sheet->viewmode, 2);
        QCOMPARE(sheet->sheetNo->text(), sheetnumber::printed(n));
        Module1 m;
        sheetnumber::makeset(n, m);
        QCOMPARE(k.p.m.numa, m.numa);
        QCOMPARE(k.p.m.opkind, m.opkind);
        QCOMPARE(int(k.p.m.menumode), 3);
        sheet->count->setValue(3);
        sheet->otherSheets->setChecked(true);
        keepShot(sheet, "answer-sheet.png");
        QVERIFY(!openAnswerSheet(k.p.forms, QStringLiteral("ABC")).isEmpty());
    }
};

QTEST_MAIN(SameSheet)
#include "tst_samesheet.moc"
