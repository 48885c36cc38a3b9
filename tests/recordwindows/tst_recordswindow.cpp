// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/recordswindow.h"

#include "records/testruns.h"
#include "shell/fonts.h"
#include "storage/sqlitestore.h"
#include "support/fits.h"
#include "support/mounts.h"
#include "support/pdf.h"
#include "support/stalledfile.h"
#include "support/systemfile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLegend>
#include <QLegendMarker>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using records::Ending;
using records::Fact;
using testruns::day;
using testruns::run;

namespace {

// Finds a chart series by its object name, not its legend label. A missing series and a series
// without points both give an empty list, so a test that expects points also shows that the series
// exists. The cast is unchecked: the chart may hold only line and scatter kinds, which share
// QXYSeries.
QList<QPointF> pointsOf(records::RecordsWindow& w, const char* name) {
    for (QAbstractSeries* s : w.chartView->chart()->series())
        if (s->objectName() == QLatin1String(name)) return static_cast<QXYSeries*>(s)->points();
    return {};
}

// Reads the label texts of the first axis in that direction. The chart must already have such an
// axis, and it must be a QCategoryAxis, since neither first() nor the cast checks.
QStringList labelsOf(records::RecordsWindow& w, Qt::Orientation o) {
    return static_cast<QCategoryAxis*>(w.chartView->chart()->axes(o).first())->categoriesLabels();
}

// A family's file with two children: たろう (grade 1) and はなこ (grade 3). The test writes
// through store; the window reads through the keeper.
struct Family {
    // Declared first because store and keeper both take their path from it while they are built.
    // Members are destroyed in reverse order, so the folder is removed after both have let go of
    // the database file.
    QTemporaryDir dir;
    std::unique_ptr<records::SqliteStore> store;
    // The keeper gets a function that opens a second SqliteStore on the same file, so what the
    // test writes reaches the window through the database and not through a shared object. The
    // path is captured by value, and the result of open() goes back through outcome.
    records::Keeper keeper{[path = dir.filePath("records.sqlite")](records::Result& outcome) {
        auto s = std::make_unique<records::SqliteStore>(path);
        outcome = s->open();
        return std::unique_ptr<records::Store>(std::move(s));
    }};
    qint64 taro = 0;
    qint64 hanako = 0;

    // The ids are filled in by addChild. The checks work in a constructor because a failing
    // QVERIFY records the failure and then does a plain return.
    Family() : store(std::make_unique<records::SqliteStore>(dir.filePath("records.sqlite"))) {
        QVERIFY(store->addChild(QStringLiteral("たろう"), 1, &taro));
        QVERIFY(store->addChild(QStringLiteral("はなこ"), 3, &hanako));
    }
    // A failing check here marks the test as failed but returns only from this helper, not from
    // the test that called it.
    void keep(const records::Run& r) { QVERIFY2(store->keep(r), "run kept"); }
};

// たろう's unit 1 of 100 over five days: a faster run with a wrong answer loses to a pass on
// day 1, day 2 beats day 1, day 3 has no finished run, day 4 has only a run with wrong
// answers, day 5 is a new best.
void taroWeek(Family& f) {
    // Seven runs in all, a number that other tests count on: the size of runs(), the rows of the
    // CSV and the message after an export. A run added here changes those expectations too.
    const qint64 t = f.taro;
    f.keep(run(t, day(1, 7), 1, 100, 150));
    f.keep(run(t, day(1, 18), 1, 100, 140, Ending::Mistakes, {{7, 8, 1}}));
    f.keep(run(t, day(2), 1, 100, 130));
    // At 40 seconds this would be the fastest of the week. It must give no point at all, like the
    // timed-out run after it, so the graph goes from x = 1 straight to x = 3.
    f.keep(run(t, day(3), 1, 100, 40, Ending::Abandoned, {{3, 5, 1}}));
    f.keep(run(t, day(3, 19), 1, 100, 3000, Ending::TimedOut));
    f.keep(run(t, day(4), 1, 100, 160, Ending::Mistakes, {{7, 8, 1}, {9, 9, 1}}));
    f.keep(run(t, day(5), 1, 100, 125));
}

// Until everything the window asked of the records is answered and shown.
bool settled(records::RecordsWindow& w) {
    // Runs the event loop until the window has neither an open question to the records nor an
    // export under way, for at most ten seconds. On timeout it returns false, so callers wrap it
    // in QVERIFY and look at the window only afterwards.
    return QTest::qWaitFor([&w] { return !w.busy() && !w.exporting(); }, 10000);
}

// Reads the file back with Python's csv module, so quoting is judged by another program's reader.
// utf-8-sig drops the byte order mark and newline='' leaves line ends to the csv module. The rows
// come back as JSON, which Python writes in plain ASCII by default, so the locale cannot spoil the
// Japanese text.
QList<QStringList> readCsv(const QString& file) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import csv, json, sys\n"
                             "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                             "    print(json.dumps(list(csv.reader(f))))\n"),
              file});
    // If Python is missing or fails, its output is empty and so is the list returned. The caller's
    // check of the row count then fails.
    py.waitForFinished(30000);
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray()) cells << c.toString();
        rows << cells;
    }
    return rows;
}

}  // namespace

// Each test builds its own Family, and with it a fresh folder and database, so the tests do not
// depend on one another's order. A slot ending in _data supplies the rows for the slot of the same
// name without that ending.
class TestRecordsWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once, before the first test, so the fonts are in place before any
    // window measures or draws text.
    void initTestCase() {
        fonts::installSubstitutes();
        // Before any thread starts, so that the threads writing files see the test's mounts.
        mounts::privateNamespace();
    }
    void opensOnTheChildsLatestRunAndFollowsTheChoice();
    void unitListPutsTheChildsPlayedUnitsFirst();
    void graphHasEachDaysBestTheTargetAndTheBests();
    void aClockSetBackKeepsGraphAndTableInOrder();
    void targetsComeFromTheSchoolTheFamilyAndTheChild();
    void aTargetThatCannotBeIsAskedAgain_data();
    void aTargetThatCannotBeIsAskedAgain();
    void tableRowsReadAsTheChildSawThem_data();
    void tableRowsReadAsTheChildSawThem();
    void gridCountsTheFactsThatWentWrong_data();
    void gridCountsTheFactsThatWentWrong();
    void mixedUnitsListTheMissedProblemsInstead();
    void noRunsYetSaysSo();
    void legendNamesEveryMarkWholeOnScreenAndPaper();
    void recordSheetPrintsGraphAndTableOnAsManyPagesAsItNeeds();
    void noPrinterOffersThePdfInstead();
    void exportWritesEveryRunOfEveryChild();
    void exportThatCannotBeWrittenSaysSo_data();
    void exportThatCannotBeWrittenSaysSo();
    void exportToAStalledFileLeavesTheWindowAnswering_data();
    void exportToAStalledFileLeavesTheWindowAnswering();
    void windowLooksRight();
    void everyTextWholeAndNoDrillsWhereNoneCanBeRun();
    void theMenuOpensItShownAndGoneWhenClosed();
};

// はなこ's runs go unit 12, unit 4, unit 12, so the window must open on the latest kind and gather
// both of its runs around the other one between them.
void TestRecordsWindow::opensOnTheChildsLatestRunAndFollowsTheChoice() {
    Family f;
    taroWeek(f);
    f.keep(run(f.hanako, day(2), 12, 50, 70));
    f.keep(run(f.hanako, day(3), 4, 100, 55));
    f.keep(run(f.hanako, day(4), 12, 50, 65));

    records::RecordsWindow w(f.keeper, f.hanako);
    QVERIFY(settled(w));
    QCOMPARE(w.windowTitle(), QStringLiteral("きろく"));
    QCOMPARE(w.unit(), 12);
    QCOMPARE(w.problems(), 50);
    // Two of her three runs: only those with the shown unit and count are listed.
    QCOMPARE(w.runs().size(), 2);
    QCOMPARE(w.childBox->currentText(), QStringLiteral("はなこ"));
    QVERIFY(w.unitBox->currentText().startsWith(QStringLiteral("かけ算　１ケタ×１ケタ")));

    // Choosing a name sends new questions to the records, so each choice is followed by settled()
    // before its outcome is checked.
    w.childBox->setCurrentIndex(w.childBox->findText(QStringLiteral("たろう")));
    QVERIFY(settled(w));
    QCOMPARE(w.child(), f.taro);
    QCOMPARE(w.unit(), 1);
    QCOMPARE(w.runs().size(), 7);

    // Another unit and count of the same child: unit 4 asks its own 64.
    w.childBox->setCurrentIndex(w.childBox->findText(QStringLiteral("はなこ")));
    // Chosen without waiting for the answer about the child. The later choice has to win: unit 4
    // is expected below, not はなこ's latest, unit 12.
    w.unitBox->setCurrentIndex(w.unitBox->findText(QStringLiteral("64もん"), Qt::MatchEndsWith));
    QVERIFY(settled(w));
    QCOMPARE(w.unit(), 4);
    // The run is kept under a count of 100 although the list says 64もん, so problems() gives the
    // kept count and not the number in the label.
    QCOMPARE(w.problems(), 100);
    QCOMPARE(w.runs().size(), 1);
    // The guest can be chosen even though this family has no guest run.
    QVERIFY(w.childBox->findText(QStringLiteral("ゲスト")) >= 0);
}

// The list's texts, a line for a separator.
QStringList unitList(const QComboBox* box) {
    // QComboBox marks a separator by the text "separator" in the accessible description role,
    // which is what tells it from an entry here. Separators count as items, so their places in the
    // result match the box's own indexes.
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << (box->itemData(i, Qt::AccessibleDescriptionRole).toString() ==
                          QLatin1String("separator")
                      ? QStringLiteral("---")
                      : box->itemText(i));
    return items;
}

void TestRecordsWindow::unitListPutsTheChildsPlayedUnitsFirst() {
    Family f;
    taroWeek(f);
    f.keep(run(f.hanako, day(2), 12, 50, 70));
    f.keep(run(f.hanako, day(3), 4, 100, 55));
    records::RecordsWindow w(f.keeper, f.hanako);
    QVERIFY(settled(w));
    QStringList items = unitList(w.unitBox);
    // Latest first: unit 4 was run on day 3 and unit 12 on day 2. たろう's unit 1 must not be above
    // the line, since the list is for はなこ.
    QCOMPARE(items.mid(0, 3),
             (QStringList{"たし算　きほん　64もん", "かけ算　１ケタ×１ケタ　50もん", "---"}));
    // Every unit and count once, the mixed ones by name.
    QCOMPARE(items.count(QStringLiteral("---")), 1);
    // A set drops repeats, so equal sizes mean that no text occurs twice; a played pair is not
    // repeated below the line. The single separator found just before is counted on both sides.
    QCOMPARE(QSet<QString>(items.begin(), items.end()).size(), items.size());
    QVERIFY(items.size() > 45);
    QVERIFY(items.contains(QStringLiteral("たし算・ひき算・かけ算・わり算　100もん")));
    for (const QString& item : items)
        QVERIFY2(!item.contains(QStringLiteral("ユニット")), qPrintable(item));
    QCOMPARE(w.unitBox->currentText(), QStringLiteral("たし算　きほん　64もん"));  // the latest
    // Its popup is a list of twenty rows that scrolls, not as tall as every pair.
    w.show();
    w.unitBox->showPopup();
    QWidget* popup = w.unitBox->view()->window();
    QTRY_VERIFY(popup->isVisible());
    // Room for one row more than twenty, plus 20 pixels for the frame. With rows of 18 pixels, for
    // example, the limit would be 21 × 18 + 20 = 398.
    QVERIFY2(popup->height() <= 21 * w.unitBox->view()->sizeHintForRow(0) + 20,
             qPrintable(QString::number(popup->height())));
    w.unitBox->hidePopup();

    // Another child, another list; an unplayed unit chosen stays below the line.
    w.childBox->setCurrentIndex(w.childBox->findData(f.taro));
    QVERIFY(settled(w));
    items = unitList(w.unitBox);
    QCOMPARE(items.mid(0, 2), (QStringList{"たし算　１ケタ＋１ケタ　100もん", "---"}));
    // たろう has no run of unit 14. Choosing it may move the selection but not the entry: the list
    // read before the choice must equal the one read after it.
    w.unitBox->setCurrentIndex(w.unitBox->findText(QStringLiteral("わり算　30もん")));
    QVERIFY(settled(w));
    QCOMPARE(w.unit(), 14);
    QCOMPARE(unitList(w.unitBox), items);
}

void TestRecordsWindow::graphHasEachDaysBestTheTargetAndTheBests() {
    Family f;
    taroWeek(f);
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));

    // x counts days from the first; day 3 had no finished run.
    const QList<QPointF> line = {{0, 150}, {1, 130}, {3, 160}, {4, 125}};
    // Day 1 stands at 150, not at the quicker 140 that had a wrong answer. Day 4 has no clean run,
    // so its 160 with mistakes still gives the line a point.
    QCOMPARE(pointsOf(w, "time"), line);
    // The two kinds of mark share out the line's points: days 1, 2 and 5 are clean and day 4 is
    // not. Together they have as many points as the line.
    QCOMPARE(pointsOf(w, "clean"), (QList<QPointF>{{0, 150}, {1, 130}, {4, 125}}));
    QCOMPARE(pointsOf(w, "wrong"), (QList<QPointF>{{3, 160}}));
    // The first pass, 150, is no best because there was nothing to beat. 130 beats 150 and 125
    // beats 130, while the 160 of day 4 beats nothing.
    QCOMPARE(pointsOf(w, "best"), (QList<QPointF>{{1, 130}, {4, 125}}));

    // Grade 1: two minutes, across the whole graph.
    const QList<QPointF> target = pointsOf(w, "target");
    QCOMPARE(target.size(), 2);
    QCOMPARE(target[0].y(), 120.0);
    QCOMPARE(target[1].y(), 120.0);
    // The runs lie between x = 0 and x = 4, and the target line must reach past both ends.
    QVERIFY(target[0].x() < 0 && target[1].x() > 4);

    const QStringList days = labelsOf(w, Qt::Horizontal);
    QVERIFY2(days.contains(QStringLiteral("11/1")) && days.contains(QStringLiteral("11/5")),
             qPrintable(days.join(' ')));
    const QStringList times = labelsOf(w, Qt::Vertical);
    QVERIFY2(times.contains(QStringLiteral("2:00")), qPrintable(times.join(' ')));
    QVERIFY(!w.empty->isVisible());
    // 125 seconds are written as 2:05. The 40 seconds of the run left part-way must not count as
    // the best.
    QVERIFY(w.summary->text().contains(QStringLiteral("じこベスト 2:05")));
    QVERIFY(w.summary->text().contains(QStringLiteral("もくひょう 2:00")));

    // Grade 3 aims at a minute and a half, and a count of 50 at half of that.
    f.keep(run(f.hanako, day(1), 1, 50, 50));
    w.showChild(f.hanako);
    QVERIFY(settled(w));
    // 90 seconds for 100 problems, so 90 × 50 / 100 = 45 for 50.
    QCOMPARE(pointsOf(w, "target").value(0).y(), 45.0);
}

// The graph, the summary and a new plan aim at the nearest target: the child's own, the
// family's table, the school's, today's.
void TestRecordsWindow::targetsComeFromTheSchoolTheFamilyAndTheChild() {
    Family f;
    f.keep(run(f.taro, day(1), 6, 10, 16));
    f.keep(run(f.hanako, day(1), 6, 10, 11));
    // The school gives grade 1 thirteen seconds for ten problems and gives grade 2 a time that is
    // refused. The object lives until the test ends, because its 13 seconds are expected again
    // once the family's edits are emptied.
    const SystemFile school("[targets]\ngrade1.10 = 0:13\ngrade2 = 99:00\n");
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    QCOMPARE(w.problems(), 10);
    // The school's 13 and not today's 12, which would be the 120 seconds for 100 cut down to ten
    // problems.
    QCOMPARE(w.targetTime(), 13);
    QCOMPARE(pointsOf(w, "target").value(0).y(), 13.0);
    QVERIFY(w.summary->text().contains(QStringLiteral("もくひょう 0:13")));
    // The 99 minutes are told, and grade 2 keeps today's 12 s for ten.
    QVERIFY(w.summary->text().contains(QStringLiteral("よめない")));
    QVERIFY(!w.targetButton->isHidden());

    QList<records::TargetOffer> offers;
    // Takes the place of the dialog. Returning true hands in the answer and false cancels. Being
    // asked again, with or without a reason, is answered with a cancel so that the test cannot go
    // round forever; the single offer checked below then shows that the first answer was accepted.
    w.askTargets = [&](const records::TargetOffer& o, const QString& why,
                       records::TargetAnswer& a) {
        offers << o;
        if (!why.isEmpty() || offers.size() > 1) return false;
        a.grades[0] = QStringLiteral("0:15");
        a.grades[2] = QStringLiteral("");  // grade 3 was today's: empty changes nothing
        a.own = QStringLiteral("0:20");
        return true;
    };
    w.targetClick();
    QVERIFY(settled(w));
    QCOMPARE(offers.size(), 1);
    QCOMPARE(offers[0].count, QStringLiteral("10もん"));
    // The times for grades 1 to 6 at ten problems. Grade 1 has the school's 13, grade 2 falls back
    // to 12 because its school time was refused, and grade 3 has 90 × 10 / 100 = 9.
    QCOMPARE(offers[0].grades, (std::array<int, 6>{13, 12, 9, 9, 8, 8}));
    // Zero means that the child has no target of its own yet.
    QCOMPARE(offers[0].own, 0);
    QCOMPARE(offers[0].schoolProblems.size(), 1);
    QVERIFY(offers[0].schoolProblems[0].contains(QStringLiteral("grade2")));
    records::TargetEdits kept;
    // Only what changed is stored: grade 1 for ten problems, and たろう's own for ten. The emptied
    // box of grade 3 and the untouched ones leave no entry, so those grades go on following the
    // school or today's values.
    kept.grade = {{{1, 10}, 15}};
    kept.child = {{{f.taro, 10}, 20}};
    QCOMPARE(f.store->targets(), kept);
    // The child's own 20 goes before the family's 15 for the grade and the school's 13, even
    // though it is the slowest of the three.
    QCOMPARE(w.targetTime(), 20);
    QCOMPARE(pointsOf(w, "target").value(0).y(), 20.0);
    QVERIFY(w.summary->text().contains(QStringLiteral("もくひょう 0:20")));

    std::optional<records::PlanOffer> plan;
    // Notes what would be offered and cancels, so no plan is made. The check follows planClick()
    // without a wait, so the question must have been asked by the time that call returns.
    w.askPlan = [&](const records::PlanOffer& o, int&, bool&) {
        plan = o;
        return false;
    };
    w.planClick();
    QVERIFY(plan && plan->ownTarget);
    // Despite its name, gradeTarget carries the child's own target here; ownTarget tells the two
    // cases apart.
    QCOMPARE(plan->gradeTarget, 20);

    // はなこ, grade 3, aims at the table's; emptied boxes give the school's and today's back.
    w.showChild(f.hanako);
    QVERIFY(settled(w));
    QCOMPARE(w.targetTime(), 9);
    w.showChild(f.taro);
    QVERIFY(settled(w));
    // The new function below counts the offers to know when to cancel, so the list has to start
    // empty again.
    offers.clear();
    w.askTargets = [&](const records::TargetOffer& o, const QString&, records::TargetAnswer& a) {
        offers << o;
        if (offers.size() > 1) return false;
        // The boxes arrive holding the values in force, 0:15 and 0:20, and emptying them removes
        // the stored entries. With nothing left in the store, the target falls back to the
        // school's 13.
        a.grades[0].clear();
        a.own.clear();
        return true;
    };
    w.targetClick();
    QVERIFY(settled(w));
    QCOMPARE(offers.value(0).own, 20);
    QCOMPARE(f.store->targets(), records::TargetEdits{});
    QCOMPARE(w.targetTime(), 13);
}

void TestRecordsWindow::aTargetThatCannotBeIsAskedAgain_data() {
    QTest::addColumn<int>("box");  // a grade 1..6, or 0 for the child's own
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("told");
    QTest::newRow("no time") << 1 << "0:00"
                             << "1ねんせい: もくひょうは";
    QTest::newRow("99 minutes") << 1 << "99:00"
                                << "1ねんせい: もくひょうは";
    // 50:00 is 3000 seconds, the time at which a run ends as timed out. The limit itself is
    // already refused as a target, so a target has to lie below it.
    QTest::newRow("the time limit") << 4 << "50:00"
                                    << "4ねんせい: もくひょうは";
    QTest::newRow("words") << 3 << "はやく"
                           << "「はやく」は じかんに なりません";
    // Seconds past 59 are not carried over: 1:75 is refused and not taken as 2:15.
    QTest::newRow("seconds past 59") << 0 << "1:75"
                                     << "たろうさん: 「1:75」";
    // A bare 0 can be read as a time but cannot be a target, so it gets the message about targets
    // and not the one for text that is no time.
    QTest::newRow("the child's zero") << 0 << "0"
                                      << "たろうさん: もくひょうは";
}

// Two rounds: the first hands in one wrong box, the second must come back with the reason and with
// what was typed, and is cancelled. After that nothing may have been stored.
void TestRecordsWindow::aTargetThatCannotBeIsAskedAgain() {
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, told);
    Family f;
    f.keep(run(f.taro, day(1), 1, 100, 100));
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    QStringList whys;
    QString shownAgain;
    w.askTargets = [&](const records::TargetOffer&, const QString& why, records::TargetAnswer& a) {
        whys << why;
        if (!why.isEmpty()) {
            // Boxes 1 to 6 are grades kept at indexes 0 to 5, hence the minus one; box 0 is the
            // child's own.
            shownAgain = box ? a.grades[static_cast<std::size_t>(box - 1)] : a.own;
            return false;
        }
        // This fills the box of grade 2, which no data row uses. A row for box 2 would overwrite
        // it and leave no good answer beside the wrong one.
        a.grades[1] = QStringLiteral("3:00");  // good, but not kept while another box is wrong
        (box ? a.grades[static_cast<std::size_t>(box - 1)] : a.own) = typed;
        return true;
    };
    w.targetClick();
    QVERIFY(settled(w));
    QCOMPARE(whys.size(), 2);
    QVERIFY2(whys[1].contains(told), qPrintable(whys[1]));
    QCOMPARE(shownAgain, typed);  // what was typed is there to mend
    // All or nothing: even the valid 3:00 for grade 2 is not stored when another box is refused.
    QCOMPARE(f.store->targets(), records::TargetEdits{});
    QCOMPARE(w.targetTime(), 120);
}

void TestRecordsWindow::aClockSetBackKeepsGraphAndTableInOrder() {
    Family f;
    // Kept in this order; the clock went back two days before the second run.
    f.keep(run(f.taro, day(10), 1, 100, 150));
    f.keep(run(f.taro, day(8), 1, 100, 140));
    f.keep(run(f.taro, day(11), 1, 100, 145));
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));

    const QList<QPointF> line = pointsOf(w, "time");
    QCOMPARE(line.size(), 3);
    // Strictly rising, so the line never runs backwards and no two points share a day.
    for (int i = 1; i < line.size(); ++i) QVERIFY(line[i - 1].x() < line[i].x());
    // x = 0 is the earliest day by the clock, day 8, and not the day of the run that was kept
    // first.
    QCOMPARE(line[0], QPointF(0, 140));
    // Newest kept first, whatever the clock said.
    QCOMPARE(w.model->text(0, 0), QStringLiteral("2026/11/11 7:05"));
    QCOMPARE(w.model->text(1, 0), QStringLiteral("2026/11/8 7:05"));
    QCOMPARE(w.model->text(2, 0), QStringLiteral("2026/11/10 7:05"));
    // The second run is faster than the first kept pass: a best, on its own day.
    QCOMPARE(pointsOf(w, "best"), (QList<QPointF>{{0, 140}}));
}

void TestRecordsWindow::tableRowsReadAsTheChildSawThem_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("problems");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("source");
    QTest::addColumn<QStringList>("row");
    // Enum values travel through the data table as int, which needs no metatype of their own, and
    // the test casts them back.
    const int screen = int(records::Source::Screen);
    QTest::newRow("passed") << 1 << 100 << 95 << int(Ending::Passed) << screen
                            << QStringList{"2026/11/3 7:05",
                                           "たし算　１ケタ＋１ケタ",
                                           "100もん",
                                           "1:35",
                                           "0",
                                           "ぜんぶ せいかい",
                                           ""};
    // The record says 100 problems and the row must say 64もん, the number this unit really asks.
    QTest::newRow("unit 4 asks 64")
        << 4 << 100 << 61 << int(Ending::Mistakes) << screen
        << QStringList{
               "2026/11/3 7:05", "たし算　きほん", "64もん", "1:01", "1", "まちがい あり", ""};
    QTest::newRow("timed out") << 14 << 30 << 3000 << int(Ending::TimedOut) << screen
                               << QStringList{"2026/11/3 7:05", "わり算", "30もん", "50:00", "1",
                                              "じかん ぎれ",    ""};
    QTest::newRow("left part-way") << 17 << 50 << 9 << int(Ending::Abandoned) << screen
                                   << QStringList{"2026/11/3 7:05",
                                                  "たし算・ひき算　１ケタ",
                                                  "50もん",
                                                  "0:09",
                                                  "1",
                                                  "とちゅうで やめた",
                                                  ""};
    QTest::newRow("on paper") << 3 << 100 << 130 << int(Ending::Passed)
                              << int(records::Source::Paper)
                              << QStringList{"2026/11/3 7:05",
                                             "たし算　２ケタ＋１ケタ",
                                             "100もん",
                                             "2:10",
                                             "0",
                                             "ぜんぶ せいかい",
                                             "かみ"};
    QTest::newRow("the same sheet again")
        << 12 << 50 << 70 << int(Ending::Mistakes) << int(records::Source::Repeat)
        << QStringList{
               "2026/11/3 7:05", "かけ算　１ケタ×１ケタ", "50もん", "1:10", "1", "まちがい あり",
               "おなじ"};
}

void TestRecordsWindow::tableRowsReadAsTheChildSawThem() {
    QFETCH(int, unit);
    QFETCH(int, problems);
    QFETCH(int, seconds);
    QFETCH(int, ending);
    QFETCH(int, source);
    QFETCH(QStringList, row);
    Family f;
    std::vector<Fact> wrong;
    // Every run that did not pass gets exactly one wrong fact, which is where the 1 in the fifth
    // column of those rows comes from; passed runs show 0.
    if (ending != int(Ending::Passed)) wrong.push_back({2, 3, 1});
    records::Run r = run(f.taro, day(3), unit, problems, seconds, Ending(ending), wrong);
    // Set after run() has built the record, because the source is not among the arguments given to
    // it here.
    r.source = records::Source(source);
    f.keep(r);
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    QCOMPARE(w.model->rowCount(), 1);
    QStringList shown;
    for (int c = 0; c < w.model->columnCount(); ++c) shown << w.model->text(0, c);
    QCOMPARE(shown, row);
    QCOMPARE(w.table->model()->headerData(5, Qt::Horizontal).toString(),
             QStringLiteral("おわりかた"));
    // Every cell's text whole in its column.
    w.show();
    for (int c = 0; c < w.model->columnCount(); ++c) {
        const QFontMetrics fm(w.table->font());
        // Eight pixels are added to the width of the text as room for the cell's margins. Measured
        // with the table's own font, so the fonts must be the same on every machine for this to
        // mean anything.
        QVERIFY2(fm.horizontalAdvance(row[c]) + 8 <= w.table->columnWidth(c), qPrintable(row[c]));
    }
}

void TestRecordsWindow::gridCountsTheFactsThatWentWrong_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QList<Fact>>("wrong");
    // col and row are positions in the grid, counted from 0, and not the numbers in the problem.
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    // Headers of ten numbers stand for themselves; wider ranges go by their ones digit.
    QTest::newRow("unit 1, 7 + 8 twice")
        << 1 << QList<Fact>{{7, 8, 1}, {7, 8, 1}, {3, 5, 1}} << 7 << 8 << 2;
    QTest::newRow("unit 2, 14 + 6") << 2 << QList<Fact>{{14, 6, 1}} << 4 << 6 << 1;
    // 23 + 47 and 33 + 17 are different problems with the same ones digits, 3 and 7, so both fall
    // into one cell and it counts 2.
    QTest::newRow("unit 6, 23 + 47 by ones")
        << 6 << QList<Fact>{{23, 47, 1}, {33, 17, 1}} << 3 << 7 << 2;
    // The headers of this unit start at 1, so a number sits one place lower: 10 is at column 9 and
    // 1 is at row 0.
    QTest::newRow("unit 12, 10 × 1") << 12 << QList<Fact>{{10, 1, 3}} << 9 << 0 << 1;
}

void TestRecordsWindow::gridCountsTheFactsThatWentWrong() {
    QFETCH(int, unit);
    QFETCH(QList<Fact>, wrong);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(int, count);
    Family f;
    // Spread over two runs, one of them left part-way: what went wrong there counts too.
    const std::vector<Fact> first(wrong.begin(), wrong.begin() + 1);
    // The list of wrong facts must hold at least one, since the first goes to one run and the
    // remainder to the other. With a single fact the second run is kept without any.
    const std::vector<Fact> rest(wrong.begin() + 1, wrong.end());
    f.keep(run(f.taro, day(1), unit, 100, 200, Ending::Abandoned, first));
    f.keep(run(f.taro, day(2), unit, 100, 200, Ending::Mistakes, rest));
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    w.show();
    QVERIFY(w.missGrid->isVisible());
    QCOMPARE(w.missGrid->misses().at(col, row), count);
    QCOMPARE(w.missGrid->misses().max, count);
    // The cells must add up to the number of facts given, so a fact that was dropped, or one
    // counted in a second cell, shows up even when the expected cell is right.
    int total = 0;
    for (int n : w.missGrid->misses().counts) total += n;
    QCOMPARE(total, static_cast<int>(wrong.size()));
}

void TestRecordsWindow::mixedUnitsListTheMissedProblemsInstead() {
    Family f;
    // A division is kept as divisor and quotient: {6, 4, 4} stands for 6 × 4 = 24 and is asked as
    // 24 ÷ 6. It occurs in both runs and the addition only in the first, hence 2 and 1 in the
    // note.
    f.keep(run(f.taro, day(1), 16, 100, 300, Ending::Mistakes, {{7, 8, 1}, {6, 4, 4}}));
    f.keep(run(f.taro, day(2), 16, 100, 290, Ending::Mistakes, {{6, 4, 4}}));
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    w.show();
    QVERIFY(!w.missGrid->isVisible());
    // The division is shown as asked: 24 ÷ 6, most missed first.
    QCOMPARE(w.missNote->text().split('\n').value(0), QStringLiteral("24 ÷ 6　…　2かい"));
    QCOMPARE(w.missNote->text().split('\n').value(1), QStringLiteral("7 ＋ 8　…　1かい"));
}

void TestRecordsWindow::noRunsYetSaysSo() {
    Family f;
    records::RecordsWindow w(f.keeper, f.hanako);
    QVERIFY(settled(w));
    // isVisible() is false for every child of a window that has not been shown, so the window must
    // be up before the notice can be checked.
    w.show();
    QVERIFY(w.empty->isVisible());
    QCOMPARE(w.empty->text(), QStringLiteral("まだ きろくが ありません"));
    QVERIFY(pointsOf(w, "time").isEmpty());
    QCOMPARE(w.model->rowCount(), 0);
    // Draws the whole window once, so that painting a graph and a table without any data is
    // exercised as well.
    QVERIFY(!w.grab().isNull());
}

// The legend's entries as drawn: the texts of its items, which the chart shortens when room
// runs out.
QStringList legendTexts(records::RecordsWindow& w) {
    // Walks the tree of legend items with a queue, since the texts lie at some depth below the
    // legend. Graphics items are not QObjects, so dynamic_cast picks out the texts. Hidden ones
    // are skipped because they are not drawn.
    QStringList shown;
    QList<QGraphicsItem*> items = w.chartView->chart()->legend()->childItems();
    while (!items.isEmpty()) {
        QGraphicsItem* item = items.takeFirst();
        items += item->childItems();
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            shown << text->toPlainText();
    }
    return shown;
}

void TestRecordsWindow::legendNamesEveryMarkWholeOnScreenAndPaper() {
    Family f;
    taroWeek(f);
    // A paper run is added because たろう's week has none, and without it the paper mark would be
    // absent from the legend.
    records::Run paper = run(f.taro, day(6), 1, 100, 118);
    paper.source = records::Source::Paper;
    f.keep(paper);
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    w.show();
    // The legend is laid out to the size it is drawn at, so shortening shows only once the window
    // is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList names;
    for (QLegendMarker* m : w.chartView->chart()->legend()->markers())
        if (m->isVisible()) names << m->label();
    // The target, the line, clean runs, runs with mistakes, bests and paper runs.
    QCOMPARE(names.size(), 6);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QStringList shown = legendTexts(w);
    // The item tree and the list of markers need not have the same order, so both are sorted
    // before they are compared.
    shown.sort();
    names.sort();
    QCOMPARE(shown, names);

    const QString file = f.dir.filePath("legend.pdf");
    {
        // The writer finishes the file when it is destroyed, so it has its own block and is gone
        // before the file is read.
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QVERIFY(w.printSheet(pdf));
    }
    // pdftotext splits words at the blanks; every word of every entry is on the page.
    const QString text = pdf::text(file, 1);
    for (const QString& name : names)
        for (const QString& word : name.split(QLatin1Char(' ')))
            QVERIFY2(text.contains(word), qPrintable(word));
    // An ellipsis on the page would mean that a text was shortened to fit.
    QVERIFY(!text.contains(QStringLiteral("…")));
}

void TestRecordsWindow::recordSheetPrintsGraphAndTableOnAsManyPagesAsItNeeds() {
    Family f;
    // Two runs a day for 40 days make 80 rows. Both series get a second faster each day, the clean
    // one from 199 down to 160, and the evening run is always ten seconds quicker but has a
    // mistake.
    for (int d = 1; d <= 40; ++d) {
        f.keep(run(f.taro, day(d, 7), 1, 100, 200 - d, Ending::Passed));
        f.keep(run(f.taro, day(d, 18), 1, 100, 190 - d, Ending::Mistakes, {{7, 8, 1}}));
    }
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    const QString file = f.dir.filePath("sheet.pdf");
    {
        QPdfWriter pdf(file);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(1200);
        QVERIFY(w.printSheet(pdf));
    }
    // With RECORDS_PDF set to a path, the sheet is copied there to be looked at. QFile::copy does
    // not replace a file that already exists.
    if (const QByteArray keep = qgetenv("RECORDS_PDF"); !keep.isEmpty()) QFile::copy(file, keep);
    // 80 rows do not fit under the graph on one page.
    QVERIFY2(pdf::pages(file) >= 2, qPrintable(QString::number(pdf::pages(file))));
    const QString text = pdf::text(file);
    // The newest and the oldest row are both looked for, so the table has to run on to its end
    // over the pages. Day 40 counted from 1 November is 10 December.
    for (const QString& s :
         {QStringLiteral("たろうさんの きろく"), QStringLiteral("１ケタ＋１ケタ"),
          QStringLiteral("おわりかた"), QStringLiteral("2026/12/10 18:05"),
          QStringLiteral("2026/11/1 7:05"), QStringLiteral("もくひょう"), QStringLiteral("11/1")})
        QVERIFY2(text.contains(s), qPrintable(s));
    // The target's red dashes run across the graph, beside the grid's red cell.
    const QImage page = pdf::page(file, 50);
    // The graph is in the left two thirds of the page's upper third and the grid in the rest of
    // it. Red is counted in each part alone, so one cannot make up for the other.
    const QImage graph = page.copy(0, 0, page.width() * 2 / 3, page.height() / 3);
    QVERIFY(pdf::pixelsOf(graph, pdf::Ink::Red) > 40);
    QVERIFY(pdf::pixelsOf(page.copy(page.width() * 2 / 3, 0, page.width() / 3, page.height() / 3),
                          pdf::Ink::Red) > 10);
}

void TestRecordsWindow::noPrinterOffersThePdfInstead() {
    Family f;
    taroWeek(f);
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    w.show();
    QStringList asked;
    const QString file = f.dir.filePath("instead.pdf");
    // Takes the place of the question to the user, notes the reason given and agrees to the PDF.
    w.offerPdf = [&](const QString& why) {
        asked << why;
        return true;
    };
    w.choosePdfPath = [&] { return file; };
    QTest::mouseClick(w.printButton, Qt::LeftButton);
    // Checked before the event loop runs again, so the notice must appear within the click itself
    // and not only when the search for a printer ends.
    QVERIFY(w.printing->isVisible());
    // The comparison is with a whole list, so the question must have been asked once and for this
    // reason.
    QTRY_COMPARE(asked, QStringList{QStringLiteral("プリンターが見つかりません。")});
    QVERIFY(!w.printing->isVisible());
    QVERIFY(settled(w));
    QCOMPARE(pdf::pages(file), 1);
    QVERIFY(pdf::text(file).contains(QStringLiteral("たろうさんの きろく")));
    // The notice was on screen while the printer was looked for, and it must not find its way onto
    // the sheet.
    QVERIFY(!pdf::text(file).contains(QStringLiteral("いんさつ しています")));
}

void TestRecordsWindow::exportWritesEveryRunOfEveryChild() {
    Family f;
    taroWeek(f);
    f.keep(run(f.hanako, day(2), 12, 50, 70));
    // The guest is no child added to the family, but its runs belong in the export too.
    f.keep(run(records::guestId, day(3), 15, 30, 80, Ending::Mistakes, {{7, 8, 1}}));
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    const QString file = f.dir.filePath("みんなの きろく.csv");
    QString told;
    w.chooseCsvPath = [&] { return file; };
    w.tell = [&](const QString& m) { told = m; };
    QTest::mouseClick(w.exportButton, Qt::LeftButton);
    QVERIFY(settled(w));

    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The byte order mark is checked on the raw bytes because readCsv drops it. Spreadsheet
    // programs use it to recognise UTF-8.
    QVERIFY(raw.read(3) == QByteArray("\xEF\xBB\xBF"));
    const QList<QStringList> rows = readCsv(file);
    // A heading, then seven runs of たろう, one of はなこ and one of the guest. The window shows only
    // one child and one unit, but the export does not follow that choice.
    QCOMPARE(rows.size(), 1 + 9);
    QStringList names;
    for (qsizetype i = 1; i < rows.size(); ++i) names << rows[i].value(0);
    QCOMPARE(names.count(QStringLiteral("たろう")), 7);
    QCOMPARE(names.count(QStringLiteral("はなこ")), 1);
    QCOMPARE(names.count(QStringLiteral("ゲスト")), 1);
    QVERIFY(told.contains(QStringLiteral("9")));
}

void TestRecordsWindow::exportThatCannotBeWrittenSaysSo_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder that is not there") << "missing"
                                                << "フォルダー";
    // Last week's file fills the disk: the export may not take its place.
    QTest::newRow("a full disk holding an older file") << "full"
                                                       << "いっぱい";
}

void TestRecordsWindow::exportThatCannotBeWrittenSaysSo() {
    QFETCH(QString, place);
    QFETCH(QString, why);
    Family f;
    taroWeek(f);
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    QString file = f.dir.filePath("no-such-folder/きろく.csv");
    const QByteArray older("older\r\n");
    const QString folder = f.dir.filePath("full");
    if (place == "full") {
        QVERIFY(QDir().mkpath(folder));
        // The limit leaves the filesystem about one memory page, which the older file's few bytes
        // take up. The mount needs the private namespace made in initTestCase; where that is not
        // to be had, the row is skipped.
        if (!mounts::tmpfs(folder, "size=4k")) QSKIP("no filesystem of the test's own");
        file = QDir(folder).filePath("きろく.csv");
        QFile old(file);
        // The file is closed at the end of this block, so the older contents are on the disk
        // before the export starts.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(older) == older.size());
    }
    QString told;
    w.chooseCsvPath = [&] { return file; };
    w.tell = [&](const QString& m) { told = m; };
    w.exportCsv();
    QVERIFY(settled(w));
    QVERIFY2(told.contains(QStringLiteral("かきだせませんでした")) && told.contains(why),
             qPrintable(told));
    if (place == "full") {
        QFile old(file);
        QVERIFY(old.open(QIODevice::ReadOnly));
        // A failed export must leave the earlier file byte for byte as it was, so the new one may
        // not be written over it in place.
        QCOMPARE(old.readAll(), older);
        // An open file keeps a filesystem busy, so it is closed before unmounting. The unmounting
        // has to come before the test ends, when the temporary folder is deleted.
        old.close();
        mounts::unmount(folder);
    } else {
        QVERIFY(!QFile::exists(file));
    }
}

void TestRecordsWindow::exportToAStalledFileLeavesTheWindowAnswering_data() {
    QTest::addColumn<bool>("pdf");  // the record sheet as PDF for want of a printer; else CSV
    QTest::addColumn<bool>("closed");
    QTest::newRow("CSV, the window stays open") << false << false;
    QTest::newRow("CSV, the window closed meanwhile") << false << true;
    QTest::newRow("PDF, the window stays open") << true << false;
    QTest::newRow("PDF, the window closed meanwhile") << true << true;
}

// The file takes no byte until the test lets it: the window goes on answering meanwhile, and
// the file is written whole once it can be, even when the window is gone by then.
void TestRecordsWindow::exportToAStalledFileLeavesTheWindowAnswering() {
    QFETCH(bool, pdf);
    QFETCH(bool, closed);
    Family f;
    taroWeek(f);
    // Held by pointer so that the window can be destroyed in the middle of the export, while the
    // family and its keeper live on.
    auto w = std::make_unique<records::RecordsWindow>(f.keeper, f.taro);
    QVERIFY(settled(*w));
    const QString path = f.dir.filePath(pdf ? "きろく.pdf" : "きろく.csv");
    StalledFile file(path);
    QVERIFY(file.made());
    QString told;
    w->chooseCsvPath = [&] { return path; };
    w->choosePdfPath = [&] { return path; };
    w->offerPdf = [](const QString&) { return true; };
    w->tell = [&](const QString& m) { told = m; };
    if (pdf) {
        w->show();
        QTest::mouseClick(w->printButton, Qt::LeftButton);
        // The PDF comes only after the search for a printer and two questions, so the test waits
        // until the export has begun. exportCsv() needs no such wait here.
        QTRY_VERIFY_WITH_TIMEOUT(w->exporting(), 10000);
    } else {
        w->exportCsv();
    }
    // Waits until the records have been read, so that only the writing of the file is still open.
    QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 10000);
    bool answered = false;
    // A timer of zero fires as soon as the event loop gets round to it. If the window's thread
    // were stuck in a write to the stalled file, the flag would stay false past the 500
    // milliseconds.
    QTimer::singleShot(0, w.get(), [&] { answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 500);
    QVERIFY2(!file.gaveUp(), "the window waited for the file");
    QVERIFY(w->exporting());
    // No message yet, since success may be told only when the file is really written.
    QVERIFY(told.isEmpty());
    // The window goes before the file is read, so the bytes below can only come from work that
    // does not need the window.
    if (closed) w.reset();
    const QByteArray bytes = file.bytes();
    if (pdf) {
        QVERIFY(bytes.startsWith("%PDF"));
        // Both the start and the end mark of a PDF are looked for, because a file cut short would
        // have only the first.
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
    } else {
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // A heading and たろう's seven runs. trimmed() takes off the last line break, which would
        // otherwise count as one more line.
        QCOMPARE(bytes.trimmed().split('\n').size(), 1 + 7);
    }
    if (!closed) {
        QVERIFY(settled(*w));
        // A written CSV is reported with its number of runs; a written PDF is not reported at all.
        QCOMPARE(told, pdf ? QString() : QStringLiteral("7かいぶんの きろくを かきだしました。"));
    }
}

void TestRecordsWindow::windowLooksRight() {
    Family f;
    taroWeek(f);
    // はなこ: a month of unit 12 of 100, the times falling, a few wrong facts on some days.
    for (int d = 1; d <= 30; ++d) {
        std::vector<Fact> wrong;
        // Every fourth day has two wrong facts and every seventh has another, so day 28 has all
        // three. The other days pass.
        if (d % 4 == 0) wrong = {{7, 8, 3}, {6, 9, 3}};
        if (d % 7 == 0) wrong.push_back({8, 7, 3});
        // A falling time with a fixed scatter of 0 to 16 seconds, the same at each run of the
        // test. Day 1 gives 150 - 2 + 3 = 151 and day 30 gives 150 - 60 + 5 = 95.
        f.keep(run(f.hanako, day(d), 12, 100, 150 - d * 2 + (d * 37) % 17,
                   wrong.empty() ? Ending::Passed : Ending::Mistakes, wrong));
    }
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QByteArray out = qgetenv("RECORDS_SHOT");
    for (qint64 child : {f.taro, f.hanako}) {
        w.childBox->setCurrentIndex(w.childBox->findData(child));
        QVERIFY(settled(w));
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        // Compared in device-independent pixels, because on a scaled screen the picture has more
        // real pixels than the window's size says.
        QCOMPARE(shot.deviceIndependentSize().toSize(), w.size());
        // The controls stay inside the window and clear of one another.
        const QList<QWidget*> parts = {w.childBox,    w.unitBox,      w.printButton, w.exportButton,
                                       w.closeButton, w.chartView,    w.missGrid,    w.summary,
                                       w.table,       w.repeatButton, w.planButton,  w.planOnly,
                                       w.paperButton, w.targetButton};
        for (QWidget* a : parts) {
            // geometry() is relative to the parent, so this check and the next one hold only for
            // widgets placed directly in the window. One put inside another container would need
            // its position mapped first.
            QVERIFY2(w.rect().contains(a->geometry()), qPrintable(a->objectName()));
            for (QWidget* b : parts)
                if (a != b)
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(a->objectName() + " " + b->objectName()));
        }
        // With RECORDS_SHOT set, each child's picture is saved under that prefix and the child's
        // id.
        if (!out.isEmpty()) shot.save(QStringLiteral("%1-%2.png").arg(out).arg(child));
    }
}

// Every label and button whole, with and without a plan, its unit shown or another; a window
// that cannot drill offers neither the repeat nor the plan.
void TestRecordsWindow::everyTextWholeAndNoDrillsWhereNoneCanBeRun() {
    Family f;
    taroWeek(f);
    records::Run paper = run(f.taro, day(6), 1, 100, 118);
    paper.source = records::Source::Paper;
    f.keep(paper);
    // The newest run is of another unit and kept last, so the window has a long-named unit with
    // data to show.
    f.keep(run(f.taro, day(6), 20, 100, 400, Ending::Mistakes, {{7, 8, 3}}));
    records::RecordsWindow w(f.keeper, f.taro);
    QVERIFY(settled(w));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString shots = qEnvironmentVariable("RECORDS_SHOT");
    // Checks one state of the window: pending layout and paint events are run first, then no text
    // may be cut. The pixel ratio is part of the picture's name, so runs at different scales do
    // not overwrite each other.
    const auto look = [&](const char* state) {
        QCoreApplication::processEvents();
        QVERIFY2(fits::cutTexts(&w).isEmpty(),
                 qPrintable(state + (": " + fits::cutTexts(&w).join(", "))));
        if (!shots.isEmpty())
            w.grab().save(
                QStringLiteral("%1-%2-%3.png").arg(shots, state).arg(qApp->devicePixelRatio()));
    };
    look("latest");
    // The plan is made for the unit on show, so unit 1 is brought up first. The status text
    // further down names that unit.
    w.showUnit(1, 100);
    QVERIFY(settled(w));
    QVERIFY(w.makePlan(14, false));
    QVERIFY(settled(w));
    look("plan");
    QVERIFY(!w.todayButton->isHidden());
    // The longest unit name while the plan's is another.
    w.showUnit(20, 100);
    QVERIFY(settled(w));
    QVERIFY(!w.planStatus->isHidden());
    QVERIFY(w.planStatus->text().contains(QStringLiteral("たし算　１ケタ＋１ケタ　100もん")));
    look("plan-elsewhere");

    w.offerDrills(false);
    QVERIFY(w.repeatButton->isHidden());
    QVERIFY(w.planButton->isHidden());
    QVERIFY(w.todayButton->isHidden());
    // Showing another unit fills the window anew, and that must not bring the plan button back.
    w.showUnit(1, 100);
    QVERIFY(settled(w));
    QVERIFY(w.planButton->isHidden());
    look("no-drills");
    // A paper run can still be kept there, but no answer sheet is offered that nothing prints.
    QStringList offered;
    // Set up before the click because a modal dialog keeps click() from returning. The timer fires
    // in the dialog's own event loop, notes the button texts and rejects the dialog, which lets
    // the test go on.
    QTimer::singleShot(0, &w, [&] {
        QDialog* d = nullptr;
        QTRY_VERIFY((d = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        for (const QPushButton* b : d->findChildren<QPushButton*>()) offered << b->text();
        d->reject();
    });
    w.paperButton->click();
    // The whole list is compared, so a further button, such as one for an answer sheet, would fail
    // the test.
    QCOMPARE(offered, (QStringList{"のこす", "プリントを よみこむ", "やめる"}));
}

void TestRecordsWindow::theMenuOpensItShownAndGoneWhenClosed() {
    Family f;
    taroWeek(f);
    // A QPointer turns null when its widget is deleted, which is how the end of the test can tell
    // that the window is gone.
    QPointer<QWidget> w = records::RecordsWindow::open(f.keeper, f.taro);
    QVERIFY(w);
    auto* records = qobject_cast<records::RecordsWindow*>(w.data());
    QVERIFY(records);
    QVERIFY(settled(*records));
    QVERIFY(records->isVisible());
    QCOMPARE(records->windowTitle(), QStringLiteral("きろく"));
    QCOMPARE(records->runs().size(), 7);
    // Opened again on a name added meanwhile.
    qint64 jiro = 0;
    QVERIFY(f.store->addChild(QStringLiteral("じろう"), 2, &jiro));
    f.keep(run(jiro, day(9), 12, 50, 70));
    // じろう was added after the window had read its list of names, so reopening must read the names
    // again before it can choose him.
    records->reopen(jiro);
    QVERIFY(settled(*records));
    QCOMPARE(records->child(), jiro);
    QCOMPARE(records->childBox->currentText(), QStringLiteral("じろう"));
    QCOMPARE(records->unit(), 12);
    // "もどる" closes it, and a closed window is gone.
    QTest::mouseClick(records->closeButton, Qt::LeftButton);
    // Waits with the event loop running, since the deletion may come after the click has returned.
    // From here on the plain pointer must not be used any more; only the QPointer tells the truth.
    QTRY_VERIFY(w.isNull());
}

// Written out instead of using QTEST_MAIN because the environment has to be set before
// QApplication is built, which may already read it. The temporary home is made before the
// application and so outlives it.
int main(int argc, char** argv) {
    // The tests' own home, so nothing lands in the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    // A print server that is not there: no printer, whatever the machine has.
    qputenv("CUPS_SERVER", (home.path() + "/no-cups.sock").toUtf8());
    QApplication app(argc, argv);
    TestRecordsWindow t;
    // Gives the number of failed tests as the exit status, so zero means that none failed.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_recordswindow.moc"
