// SPDX-License-Identifier: GPL-3.0-or-later
// The class's plan as the board follows it: what may be made, the days the board shows, where
// the plan stands in words, and which runs count for it.
#include "records/classplan.h"

#include "shell/sheetnumber.h"

#include <QTest>

using namespace records;

namespace {

// The first day of the plans made here. The rows of theBoardsDays count from it, and one of them
// spells it out as "6がつ1にちから", so another date here needs other words there.
const QDate kFirst(2026, 6, 1);

// The defaults make a plan that classPlanProblem accepts, so a row of whatMayBeMade can spoil one
// thing at a time. theBoardsDays leans on the 14 days too: its last day is kFirst + 13, and its
// words name 14.
ClassPlan plan(int unit = 1, int problems = 100, int days = 14, QString sheet = {}) {
    ClassPlan p;
    p.unit = unit;
    p.problems = problems;
    p.days = days;
    p.first = kFirst;
    p.sheetNo = std::move(sheet);
    return p;
}

// The seed tells apart two sheets of one unit and count: number(1) and number(1, 100, 8) must
// differ, while two calls with the same arguments must give the same string, as a plan and its run
// each make their own.
QString number(int unit, int count = 100, std::uint32_t seed = 7) {
    return sheetnumber::encode({unit, false, seed, count});
}

// Fields not set here, such as the child and the start, stay as Run leaves them. The serial gives
// each run an id of its own, by which whichRunsCount tells which ones were kept.
Run run(int unit, int problems, Source source, QString sheetNo = {}) {
    static int serial = 0;
    Run r;
    r.id = QString::number(++serial);
    r.unit = unit;
    r.problems = problems;
    r.source = source;
    r.sheetNo = std::move(sheetNo);
    return r;
}

}  // namespace

// Qt Test calls each slot once for every row of the slot of the same name ending in _data. A
// QFETCH must name its column and type exactly as addColumn did.
class TestClassPlan : public QObject {
    Q_OBJECT
private slots:
    void whatMayBeMade_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("problems");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("problem");  // a part of the words; empty: it may be made
        QTest::newRow("fortnight") << 1 << 100 << 14 << QString() << true << QString();
        QTest::newRow("one day") << 1 << 100 << 1 << QString() << true << QString();
        QTest::newRow("sixty days") << 1 << 100 << 60 << QString() << true << QString();
        // 0 and 61 lie just outside the 1 to 60 days accepted above; both are refused in words
        // that name the limit.
        QTest::newRow("no days") << 1 << 100 << 0 << QString() << true << "60にち";
        QTest::newRow("sixty-one days") << 1 << 100 << 61 << QString() << true << "60にち";
        QTest::newRow("no unit") << 0 << 100 << 14 << QString() << true << "ありません";
        QTest::newRow("unit 21") << 21 << 100 << 14 << QString() << true << "ありません";
        QTest::newRow("count not offered") << 1 << 37 << 14 << QString() << true << "かず";
        QTest::newRow("no first day") << 1 << 100 << 14 << QString() << false << "はじめ";
        QTest::newRow("sheet of the plan") << 1 << 100 << 14 << number(1) << true << QString();
        QTest::newRow("sheet typed loosely")
            << 1 << 100 << 14 << "No. " + number(1).toLower() << true << QString();
        QTest::newRow("blank sheet") << 1 << 100 << 14 << "   " << true << QString();
        // A plan of 50 takes the number of a sheet of 100, since that is what it prints. A plan of
        // 20 prints its own sheet, so it refuses the hundred's number and takes number(1, 20).
        QTest::newRow("50 with the hundred it prints")
            << 1 << 50 << 14 << number(1) << true << QString();
        QTest::newRow("20 with a hundred") << 1 << 20 << 14 << number(1) << true << "100もん";
        QTest::newRow("20 with its own sheet")
            << 1 << 20 << 14 << number(1, 20) << true << QString();
        QTest::newRow("sheet of another unit")
            << 1 << 100 << 14 << number(2) << true << "の プリントです";
        // The third character becomes A, or B where it was A already, so the typo differs from the
        // real number whatever encode gave.
        QString typo = number(1);
        typo[2] = typo[2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QString why;  // the worksheet window's own words
        // The words must not be empty: whatMayBeMade reads an empty `problem` as a plan that may
        // be made, and the row would then expect the opposite.
        QVERIFY(!sheetnumber::decode(typo, &why) && !why.isEmpty());
        QTest::newRow("sheet number mistyped") << 1 << 100 << 14 << typo << true << why;
    }
    void whatMayBeMade() {
        QFETCH(int, unit);
        QFETCH(int, problems);
        QFETCH(int, days);
        QFETCH(QString, sheet);
        QFETCH(bool, first);
        QFETCH(QString, problem);
        ClassPlan p = plan(unit, problems, days, sheet);
        if (!first) p.first = {};
        const QString got = classPlanProblem(p);
        // Every string contains the empty one, so a plan that may be made is compared exactly;
        // with contains() a refusal would pass as well.
        if (problem.isEmpty()) {
            QCOMPARE(got, QString());
        } else {
            QVERIFY2(got.contains(problem), qPrintable(got));
        }
    }

    void theSheetIsKeptAsPrinted() {
        QCOMPARE(keptSheetNo("no. " + number(3).toLower()), number(3));
        // With nothing typed, or something that can't be read as a number, what is kept is empty.
        QCOMPARE(keptSheetNo(QString()), QString());
        QCOMPARE(keptSheetNo(QStringLiteral("??")), QString());
    }

    void theBoardsDays_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("standing");
        // Before the plan starts both ends are its first day, so the board has one day rather than
        // a range that runs backwards.
        QTest::newRow("before the first day")
            << kFirst.addDays(-3) << kFirst << kFirst << "6がつ1にちから";
        QTest::newRow("first day")
            << kFirst << kFirst << kFirst << "けいかく 1にちめ（14にちの うち）";
        // The day's number is the days since the first plus one: kFirst + 2 is day 3, and the
        // board runs from the first day to today.
        QTest::newRow("third day") << kFirst.addDays(2) << kFirst << kFirst.addDays(2)
                                   << "けいかく 3にちめ（14にちの うち）";
        QTest::newRow("last day") << kFirst.addDays(13) << kFirst << kFirst.addDays(13)
                                  << "けいかく 14にちめ（14にちの うち）";
        // Once the plan is over the board stays at its last day, kFirst + 13, though today is
        // kFirst + 20.
        QTest::newRow("over") << kFirst.addDays(20) << kFirst << kFirst.addDays(13)
                              << "おわりました";
    }
    void theBoardsDays() {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, standing);
        const PlanDays d = planDays(plan(), today);
        QCOMPARE(d.from, from);
        QCOMPARE(d.to, to);
        const QString words = planStanding(plan(), today);
        QVERIFY2(words.contains(standing), qPrintable(words));
    }

    // A sheet named: paper runs of that sheet only; screen runs by unit and count.
    void whichRunsCount() {
        const QString sheet = number(1);
        const QList<Run> runs{
            run(1, 100, Source::Screen),       run(1, 100, Source::Repeat),
            run(1, 100, Source::Paper, sheet), run(1, 100, Source::Paper, number(1, 100, 8)),
            run(1, 100, Source::Paper),        run(2, 100, Source::Screen),
            run(1, 50, Source::Screen),        run(2, 100, Source::Paper, number(2)),
        };
        const QList<Run> named = planRuns(plan(1, 100, 14, sheet), runs);
        // Kept are both screen runs and the paper run of this sheet, in the order given. The paper
        // runs with seed 8 or no number fall out, as do unit 2 and the 50.
        QCOMPARE(named.size(), 3);
        QCOMPARE(named[0].id, runs[0].id);
        QCOMPARE(named[1].id, runs[1].id);
        QCOMPARE(named[2].id, runs[2].id);
        // None named: every run of the unit and count.
        const QList<Run> any = planRuns(plan(), runs);
        // The first five runs: without a named sheet, a paper run's number, or its lack of one,
        // makes no difference.
        QCOMPARE(any.size(), 5);
    }

    // A plan of 50 or 30 prints the whole hundred: its sheet done on paper and read back is the
    // plan's day, by the hundred's number when the plan names its sheet. On screen only the
    // plan's own count counts.
    void aPrintedHundredCounts_data() {
        QTest::addColumn<int>("planned");
        QTest::addColumn<bool>("named");
        QTest::addColumn<int>("problems");
        // The source travels as an int and is cast back to Source where the run is made.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("sheetNo");
        QTest::addColumn<bool>("counts");
        const int paper = int(Source::Paper);
        const int screen = int(Source::Screen);
        QTest::newRow("50: its own on screen") << 50 << false << 50 << screen << "" << true;
        QTest::newRow("50: a hundred on paper") << 50 << false << 100 << paper << "" << true;
        QTest::newRow("50: a hundred on screen") << 50 << false << 100 << screen << "" << false;
        QTest::newRow("50: 30 on paper") << 50 << false << 30 << paper << "" << false;
        QTest::newRow("30: a hundred on paper") << 30 << false << 100 << paper << "" << true;
        QTest::newRow("20: a hundred on paper") << 20 << false << 100 << paper << "" << false;
        QTest::newRow("100: 50 on paper") << 100 << false << 50 << paper << "" << false;
        QTest::newRow("50 named: the printed hundred")
            << 50 << true << 100 << paper << number(1, 100) << true;
        QTest::newRow("50 named: another sheet's hundred")
            << 50 << true << 100 << paper << number(1, 100, 8) << false;
        QTest::newRow("50 named: a hundred of no number")
            << 50 << true << 100 << paper << "" << false;
        QTest::newRow("50 named: a sheet of 20")
            << 50 << true << 20 << paper << number(1, 20) << false;
        QTest::newRow("30 named: the printed hundred")
            << 30 << true << 100 << paper << number(1, 100) << true;
    }
    void aPrintedHundredCounts() {
        QFETCH(int, planned);
        QFETCH(bool, named);
        QFETCH(int, problems);
        QFETCH(int, source);
        QFETCH(QString, sheetNo);
        QFETCH(bool, counts);
        // A named plan always gets the number of a hundred, even when it is a plan of 50 or 30.
        const ClassPlan p = plan(1, planned, 14, named ? number(1) : QString());
        // The plan itself must be allowed, or the row would test one that can't exist. A named row
        // of 20 would stop here, as 20 refuses a hundred's number.
        QVERIFY(classPlanProblem(p).isEmpty());
        const QList<Run> got = planRuns(p, {run(1, problems, Source(source), sheetNo)});
        QCOMPARE(got.size(), counts ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestClassPlan)
#include "tst_classplan.moc"
