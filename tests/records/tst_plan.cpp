// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/plan.h"
#include "sheets/numberedset.h"

#include <QTest>

using namespace records;

namespace {

Sheet sheetOf(int unit, int seed) {
    Sheet s;
    s.unit = unit;
    for (int i = 0; i < 10; ++i) {
        s.colhead[i] = static_cast<std::int16_t>((i + seed) % 10);
        s.rowhead[i] = static_cast<std::int16_t>((i * 3 + seed) % 10);
    }
    for (int k = 0; k < 100; ++k) s.cells[k] = static_cast<std::int8_t>((k * 7 + seed) % 100);
    return s;
}

struct Fortnight {
    Plan plan;
    QList<Run> runs;
    qint64 seq = 10;

    Fortnight() {
        plan.child = 2;
        plan.unit = 1;
        plan.problems = 100;
        plan.sheet = sheetOf(1, 4);
        plan.days = 14;
        plan.targetSeconds = 120;
        plan.start = QDate(2026, 12, 1);
        plan.afterSeq = seq;
    }
    Run& run(int day, int hour, int seconds, Ending ending = Ending::Passed) {
        Run r;
        r.child = plan.child;
        r.unit = plan.unit;
        r.problems = plan.problems;
        r.sheet = plan.sheet;
        r.seconds = seconds;
        r.ending = ending;
        r.started = QDateTime(plan.start.addDays(day), QTime(hour, 0));
        r.seq = ++seq;
        runs.append(r);
        return runs.last();
    }
};

// The set of a number, as a sheet drawn for a plan or a paper run keeps it.
Sheet sheetOf(const sheetnumber::Number& n) {
    Module1 m;
    sheetnumber::makeset(n, m);
    return capture(m, n.unit);
}

}  // namespace

Q_DECLARE_METATYPE(sheetnumber::Number)

class TestPlan : public QObject {
    Q_OBJECT
private slots:
    // Fourteen days played with two runs on some days and some days missed: each day with a run
    // counts once, missed days are still to do, and the plan ends on the fourteenth day done.
    void aFortnightWithMissedDaysAndTwoRunsADay() {
        Fortnight f;
        const QList<int> played = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15, 16};
        int expectedDone = 0;
        for (int day = 0; day <= 16; ++day) {
            const QDate today = f.plan.start.addDays(day);
            if (played.contains(day)) {
                f.run(day, 7, 200 - day * 5, day % 3 ? Ending::Passed : Ending::Mistakes);
                if (day % 2) f.run(day, 19, 190 - day * 5);
                ++expectedDone;
            }
            const auto p = progress(f.plan, f.runs, today);
            QCOMPARE(p.done, expectedDone);
            QCOMPARE(p.toGo, 14 - expectedDone);
            QCOMPARE(p.over, expectedDone == 14);
            QCOMPARE(p.doneToday, played.contains(day));
        }
        const auto end = progress(f.plan, f.runs, f.plan.start.addDays(17));
        QCOMPARE(end.firstDaySeconds, 200);
        QCOMPARE(end.bestSeconds, 190 - 15 * 5);
        QVERIFY(end.targetMet);
    }

    // What does not count: another sheet, child, unit or count, a run left part-way or timed
    // out, and a run kept before the plan was made, even when the clock says later.
    void onlyTheSheetsFinishedRunsCount() {
        Fortnight f;
        f.run(0, 8, 100);
        const Run base = f.runs.last();
        f.runs.clear();
        auto add = [&](auto change) {
            Run r = base;
            r.seq = ++f.seq;
            change(r);
            f.runs.append(r);
        };
        add([](Run& r) { r.sheet = sheetOf(1, 5); });
        add([](Run& r) { r.child = 3; });
        add([](Run& r) { r.problems = 50; });
        add([](Run& r) { r.ending = Ending::Abandoned; });
        add([](Run& r) { r.ending = Ending::TimedOut; });
        add([&](Run& r) {
            r.seq = f.plan.afterSeq;
            r.started = r.started.addDays(3);
        });
        QCOMPARE(progress(f.plan, f.runs, f.plan.start.addDays(4)).done, 0);
        add([](Run& r) { r.source = Source::Paper; });
        QCOMPARE(progress(f.plan, f.runs, f.plan.start).done, 1);
    }

    // A plan of 50 or 30 prints the whole hundred: a hundred of its sheet done on paper is its
    // day, but a hundred's time is no time to beat for 50. On screen only its own count counts.
    void aPrintedHundredIsThePlansDay_data() {
        QTest::addColumn<int>("planned");
        QTest::addColumn<int>("problems");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<bool>("timed");
        const int paper = int(Source::Paper);
        const int screen = int(Source::Screen);
        QTest::newRow("50: its own on screen") << 50 << 50 << screen << true << true;
        QTest::newRow("50: a hundred on paper") << 50 << 100 << paper << true << false;
        QTest::newRow("50: a hundred on screen") << 50 << 100 << screen << false << false;
        QTest::newRow("50: 30 on paper") << 50 << 30 << paper << false << false;
        QTest::newRow("30: a hundred on paper") << 30 << 100 << paper << true << false;
        QTest::newRow("20: its own on paper") << 20 << 20 << paper << true << true;
        QTest::newRow("20: a hundred on paper") << 20 << 100 << paper << false << false;
        QTest::newRow("100: 50 on paper") << 100 << 50 << paper << false << false;
    }
    void aPrintedHundredIsThePlansDay() {
        QFETCH(int, planned);
        QFETCH(int, problems);
        QFETCH(int, source);
        QFETCH(bool, counts);
        QFETCH(bool, timed);
        Fortnight f;
        f.plan.problems = planned;
        Run& r = f.run(0, 8, 60);
        r.problems = problems;
        r.source = Source(source);
        const auto p = progress(f.plan, f.runs, f.plan.start);
        QCOMPARE(p.done, counts ? 1 : 0);
        QCOMPARE(p.doneToday, counts);
        QCOMPARE(p.bestSeconds, timed ? 60 : 0);
        QCOMPARE(p.targetMet, timed);
    }

    // The clock set back: a run dated before the plan's start still counts once kept after it.
    void aClockSetBackStillCounts() {
        Fortnight f;
        f.run(-3, 9, 150);
        const auto p = progress(f.plan, f.runs, f.plan.start);
        QCOMPARE(p.done, 1);
        QVERIFY(!p.doneToday);
    }

    void refusedPlans_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("problems");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("ok");
        QTest::newRow("usual") << 1 << 100 << 14 << 120 << true;
        QTest::newRow("unit 0") << 0 << 100 << 14 << 120 << false;
        QTest::newRow("unit 21") << 21 << 100 << 14 << 120 << false;
        QTest::newRow("unit 4 with 50") << 4 << 50 << 14 << 120 << false;
        QTest::newRow("unit 20 with 30") << 20 << 30 << 14 << 120 << false;
        QTest::newRow("unit 20 with 50") << 20 << 50 << 14 << 120 << true;
        QTest::newRow("unit 6 with 20") << 6 << 20 << 14 << 24 << true;
        QTest::newRow("unit 16 with 10") << 16 << 10 << 14 << 12 << true;
        QTest::newRow("unit 1 with 10") << 1 << 10 << 14 << 12 << true;
        QTest::newRow("unit 4 with 10, not offered") << 4 << 10 << 14 << 12 << false;
        QTest::newRow("unit 6 with 40") << 6 << 40 << 14 << 48 << false;
        QTest::newRow("no days") << 1 << 100 << 0 << 120 << false;
        QTest::newRow("too many days") << 1 << 100 << 61 << 120 << false;
        QTest::newRow("no target") << 1 << 100 << 14 << 0 << false;
        QTest::newRow("target at the limit") << 1 << 100 << 14 << 3000 << false;
    }
    void refusedPlans() {
        QFETCH(int, unit);
        QFETCH(int, problems);
        QFETCH(int, days);
        QFETCH(int, target);
        QFETCH(bool, ok);
        QCOMPARE(planProblem(unit, problems, days, target).isEmpty(), ok);
    }

    // The number today's sheet carries: the plan's own when its set is the plan's sheet, of the
    // kind and count the plan prints; nothing where no number makes the sheet printed.
    void theNumberTheSheetCarries_data() {
        using N = sheetnumber::Number;
        QTest::addColumn<N>("drawn");  // the sheet's set
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("problems");
        QTest::addColumn<N>("printed");  // unit 0: none
        const N grid{12, false, 4711, 100};
        const QString gridNo = sheetnumber::encode(grid);
        QTest::newRow("a grid") << grid << gridNo << 100 << grid;
        QTest::newRow("a grid of 50 prints the hundred") << grid << gridNo << 50 << grid;
        QTest::newRow("a grid of 20") << grid << gridNo << 20 << N{12, false, 4711, 20};
        QTest::newRow("a list of the grid's unit prints the grid")
            << grid << sheetnumber::encode({12, true, 4711, 100}) << 100 << grid;
        QTest::newRow("a list") << N{17, true, 9, 100} << sheetnumber::encode({17, true, 9, 100})
                                << 100 << N{17, true, 9, 100};
        QTest::newRow("a grid numbered only as a list")
            << N{14, true, 5, 100} << sheetnumber::encode({14, true, 5, 100}) << 100 << N{};
        QTest::newRow("no sheet of 20 for the unit")
            << N{4, false, 5, 100} << sheetnumber::encode({4, false, 5, 100}) << 20 << N{};
        QTest::newRow("another seed's number")
            << grid << sheetnumber::encode({12, false, 4712, 100}) << 100 << N{};
        QTest::newRow("another unit's number")
            << grid << sheetnumber::encode({11, false, 4711, 100}) << 100 << N{};
        QString damaged = gridNo;
        damaged[5] = damaged[5] == QLatin1Char('2') ? QLatin1Char('3') : QLatin1Char('2');
        QTest::newRow("a damaged number") << grid << damaged << 100 << N{};
        QTest::newRow("no number") << grid << QString() << 100 << N{};
    }
    void theNumberTheSheetCarries() {
        QFETCH(sheetnumber::Number, drawn);
        QFETCH(QString, kept);
        QFETCH(int, problems);
        QFETCH(sheetnumber::Number, printed);
        Plan plan;
        plan.unit = drawn.unit;
        plan.problems = problems;
        plan.sheet = sheetOf(drawn);
        plan.sheetNo = kept;
        const auto got = printedNumber(plan);
        QCOMPARE(got.has_value(), printed.unit != 0);
        if (got) QCOMPARE(sheetnumber::encode(*got), sheetnumber::encode(printed));
    }

    // A kept sheet's number is known from a paper run of that sheet, and checked against it.
    void aSheetsNumberFromItsPaperRun() {
        const sheetnumber::Number n{3, false, 77, 100};
        const Sheet sheet = sheetOf(n);
        Run screen;
        screen.sheet = sheet;  // a repeat of the paper run: its sheet, no number
        Run other;
        other.source = Source::Paper;
        other.sheet = sheetOf({3, false, 78, 100});
        other.sheetNo = sheetnumber::encode({3, false, 78, 100});
        Run lying = other;  // a number that is not its sheet's, as a damaged row may hold
        lying.sheet = sheet;
        Run paper = other;
        paper.sheet = sheet;
        paper.sheetNo = sheetnumber::encode(n);
        QVERIFY(numberOf(sheet, {screen, other, lying}).isEmpty());
        QCOMPARE(numberOf(sheet, {screen, other, lying, paper}), sheetnumber::encode(n));
        QVERIFY(rebuilds(n, sheet));
        QVERIFY(!rebuilds({3, false, 78, 100}, sheet));
    }

    void halfTheFirstDay() {
        QCOMPARE(halfOf(181), 91);
        QCOMPARE(halfOf(1), 1);
    }
};

QTEST_APPLESS_MAIN(TestPlan)
#include "tst_plan.moc"
