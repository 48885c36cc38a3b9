// SPDX-License-Identifier: GPL-3.0-or-later
// The class board worked out from runs: each day's best against the child's target, paper
// runs, the day's figures, the sorts, who needs help and why, the class's missed facts; a
// class with no runs, one run, 40 children over 60 days, runs in any order and clocks set
// wrong.
#include "records/board.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <random>

using namespace records;

Q_DECLARE_METATYPE(QList<records::Run>)

namespace {

const QDate kToday(2026, 6, 26);
const Track kTrack{12, 100};  // grade 3's target: 1:30

int serial = 0;

Run run(qint64 child, QDate day, int seconds, std::vector<Fact> wrong = {},
        Source source = Source::Screen, Track track = kTrack) {
    Run r;
    r.id = QString::number(++serial);
    r.seq = serial;
    r.child = child;
    r.started = QDateTime(day, QTime(9, 0).addSecs(serial % 3600));
    r.unit = track.unit;
    r.problems = track.problems;
    r.seconds = seconds;
    r.wrongCount = int(wrong.size());
    r.wrong = std::move(wrong);
    r.ending = r.wrong.empty() ? Ending::Passed : Ending::Mistakes;
    r.source = source;
    return r;
}

// A finished run on screen of `track` that asks cell k - 1 as problem k, headers 1..10, the
// hundred problems' problem k being (2 + k % 5) + 3; each problem asked takes tenthsOf(k).
Run timedRun(qint64 child, QDate day, const std::function<int(int)>& tenthsOf,
             Track track = kTrack) {
    Run r = run(child, day, 0, {}, Source::Screen, track);
    r.sheet.unit = track.unit;
    for (int i = 0; i < 10; ++i) {
        r.sheet.colhead[std::size_t(i)] = std::int16_t(i + 1);
        r.sheet.rowhead[std::size_t(i)] = std::int16_t(i + 1);
    }
    for (int k = 1; k <= 100; ++k) {
        r.sheet.cells[std::size_t(k - 1)] = std::int8_t(k - 1);
        r.sheet.problems[std::size_t(k - 1)] = {2 + k % 5, 3, 1};
    }
    long sum = 0;
    for (const int k : askedProblems(r.sheet, r.problems)) {
        r.cellTimes.push_back(tenthsOf(k));
        sum += r.cellTimes.back();
    }
    r.seconds = int((sum + 9) / 10);
    return r;
}

// Each problem of row header h takes h seconds.
int byRow(int k) {
    return 10 * ((k - 1) / 10 + 1);
}

QList<Child> kids(int n) {
    QList<Child> out{{guestId, QStringLiteral("ゲスト"), 1}};
    for (int i = 1; i <= n; ++i)
        out.push_back({i, QStringLiteral("こ%1").arg(i, 2, 10, QChar('0')), 3});
    return out;
}

ClassBoard board(const QList<Child>& children, const QList<Run>& runs,
                 QDate from = kToday.addDays(-13), QDate to = kToday) {
    return makeBoard(children, runs, from, to, kToday, kTrack, Targets{});
}

QList<int> seconds(const BoardRow& row) {
    QList<int> out;
    for (const BoardCell& c : row.cells) out << c.seconds;
    return out;
}

QStringList reasons(const QList<HelpEntry>& help) {
    QStringList out;
    for (const HelpEntry& e : help) out << QStringLiteral("%1: %2").arg(e.name, e.text());
    return out;
}

}  // namespace

class BoardTest : public QObject {
    Q_OBJECT
private slots:
    void againstTheTarget_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("mark");
        QTest::newRow("under") << 80 << 90 << int(Against::Met);
        QTest::newRow("at") << 90 << 90 << int(Against::Met);
        QTest::newRow("a second over") << 91 << 90 << int(Against::Near);
        QTest::newRow("20 % over") << 120 << 100 << int(Against::Near);
        QTest::newRow("past 20 %") << 121 << 100 << int(Against::Far);
        QTest::newRow("no time") << -1 << 90 << int(Against::None);
        QTest::newRow("no target") << 80 << 0 << int(Against::None);
    }
    void againstTheTarget() {
        QFETCH(int, seconds);
        QFETCH(int, target);
        QFETCH(int, mark);
        QCOMPARE(int(against(seconds, target)), mark);
    }

    // Nobody has practised: every child a row of one empty day (today), no figures, nobody
    // listed, no missed facts.
    void aClassWithNoRuns() {
        const ClassBoard b = board(kids(3), {});
        QCOMPARE(b.days, QList<QDate>{kToday});
        QCOMPARE(b.rows.size(), 3);  // the guest left out
        for (const BoardRow& row : b.rows) {
            QCOMPARE(seconds(row), QList<int>{-1});
            QVERIFY(!row.today && !row.improvement);
            QCOMPARE(row.target, 90);
        }
        QCOMPARE(b.figures.size(), 1);
        QCOMPARE(b.figures[0].count, 0);
        QVERIFY(records::whoNeedsHelp(b, {}).isEmpty());
        QVERIFY(boardTracks({}).isEmpty());
        QCOMPARE(classMisses(b, {})->max, 0);
        // A period that ends before it begins is an empty board, not a crash.
        QVERIFY(board(kids(2), {}, kToday, kToday.addDays(-3)).days.isEmpty());
    }

    void aChildWithOneRun() {
        const QList<Run> runs{run(1, kToday.addDays(-2), 95)};
        const ClassBoard b = board(kids(2), runs);
        QCOMPARE(b.days, (QList<QDate>{kToday.addDays(-2), kToday}));
        QCOMPARE(seconds(b.rows[0]), (QList<int>{95, -1}));
        QCOMPARE(int(b.rows[0].cells[0].mark), int(Against::Near));
        QVERIFY(!b.rows[0].today && !b.rows[0].improvement);  // one time: no change to tell
        QCOMPARE(b.figures[0].count, 1);
        QCOMPARE(b.figures[0].median, 95.0);
        QCOMPARE(b.figures[0].mean, 95.0);
        QCOMPARE(b.figures[0].spread, 0.0);
        QCOMPARE(boardTracks(runs), QList<Track>{kTrack});
    }

    // The day's best is the fastest finished run of the board's unit and count; a run left
    // part-way, another unit, another count and the guest's runs give none; a paper run is
    // marked as paper, and of two as fast the typed one stands.
    void theDaysBest() {
        const QDate d = kToday.addDays(-1);
        Run left = run(1, d, 50);
        left.ending = Ending::Abandoned;
        const QList<Run> runs{run(1, d, 100, {{7, 8, 3}}),
                              run(1, d, 88),
                              left,
                              run(1, d, 40, {}, Source::Screen, {12, 50}),
                              run(1, d, 30, {}, Source::Screen, {3, 100}),
                              run(0, d, 20),
                              run(2, d, 120, {}, Source::Paper),
                              run(3, d, 99, {}, Source::Paper),
                              run(3, d, 99)};
        const ClassBoard b = board(kids(3), runs);
        QCOMPARE(b.rows[0].cells[0].seconds, 88);
        QCOMPARE(int(b.rows[0].cells[0].mark), int(Against::Met));
        QVERIFY(b.rows[1].cells[0].paper);
        QCOMPARE(int(b.rows[1].cells[0].mark), int(Against::Far));
        QVERIFY(!b.rows[2].cells[0].paper);
        QCOMPARE(b.figures[0].count, 3);
        // The most practised first, then by unit and count.
        QCOMPARE(boardTracks(runs), (QList<Track>{kTrack, {3, 100}, {12, 50}}));
    }

    // On a board of 50, the hundred its worksheet prints, done on paper, is the child's day
    // without a time: no mark, no figure, nothing to beat. The hundred done on screen, or 30
    // on paper, is not the day; on a board of 20, whose sheet is its own, a hundred is nothing.
    void aPrintedHundredIsTheDayWithoutATime_data() {
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("problems");
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("day");
        const int paper = int(Source::Paper);
        const int screen = int(Source::Screen);
        QTest::newRow("50: a hundred on paper") << 50 << 100 << paper << true;
        QTest::newRow("30: a hundred on paper") << 30 << 100 << paper << true;
        QTest::newRow("50: a hundred on screen") << 50 << 100 << screen << false;
        QTest::newRow("50: 30 on paper") << 50 << 30 << paper << false;
        QTest::newRow("20: a hundred on paper") << 20 << 100 << paper << false;
    }
    void aPrintedHundredIsTheDayWithoutATime() {
        QFETCH(int, track);
        QFETCH(int, problems);
        QFETCH(int, source);
        QFETCH(bool, day);
        const Track t{1, track};
        const ClassBoard b =
            makeBoard(kids(2), {run(1, kToday, 70, {}, Source(source), {1, problems})},
                      kToday.addDays(-13), kToday, kToday, t, Targets{});
        const BoardCell& c = b.rows[0].cells.back();
        QCOMPARE(c.printedSheet, day);
        QVERIFY(!c.present());
        QCOMPARE(int(c.mark), int(Against::None));
        QCOMPARE(b.figures.back().count, 0);
        QVERIFY(!b.rows[0].today);
        QVERIFY(!b.rows[1].cells.back().printedSheet);
    }

    void theDaysFigures_data() {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<double>("median");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("spread");
        QTest::newRow("even") << QList<int>{120, 60, 100, 80} << 90.0 << 90.0 << std::sqrt(500.0);
        QTest::newRow("odd") << QList<int>{70, 300, 80} << 80.0 << 150.0 << std::sqrt(33800.0 / 3);
        QTest::newRow("alike") << QList<int>{90, 90} << 90.0 << 90.0 << 0.0;
    }
    void theDaysFigures() {
        QFETCH(QList<int>, times);
        QFETCH(double, median);
        QFETCH(double, mean);
        QFETCH(double, spread);
        QList<Run> runs;
        for (int i = 0; i < times.size(); ++i) runs << run(i + 1, kToday, times[i]);
        const ClassBoard b = board(kids(int(times.size()) + 1), runs);
        QCOMPARE(b.figures.back().count, times.size());
        QCOMPARE(b.figures.back().median, median);
        QCOMPARE(b.figures.back().mean, mean);
        QVERIFY(std::abs(b.figures.back().spread - spread) < 1e-9);
    }

    // Runs from machines whose clocks are wrong: a run dated after today, or before the
    // period, is not on the board; runs that arrive out of order give the same board.
    void clocksSetWrong() {
        QList<Run> runs{run(1, kToday.addDays(-3), 100),
                        run(1, kToday.addDays(-1), 90),
                        run(1, kToday, 85),
                        run(1, kToday.addDays(2), 10),
                        run(2, kToday.addDays(-400), 10),
                        run(2, kToday.addDays(-1), 70)};
        const ClassBoard b = board(kids(2), runs);
        QCOMPARE(b.days, (QList<QDate>{kToday.addDays(-3), kToday.addDays(-1), kToday}));
        QCOMPARE(seconds(b.rows[0]), (QList<int>{100, 90, 85}));
        QCOMPARE(*b.rows[0].today, 85);
        QCOMPARE(*b.rows[0].improvement, 15);
        QCOMPARE(seconds(b.rows[1]), (QList<int>{-1, 70, -1}));
        // A board asked to end after today ends today.
        QCOMPARE(board(kids(2), runs, kToday.addDays(-5), kToday.addDays(5)).to, kToday);
        std::mt19937 shuffle(7);
        std::shuffle(runs.begin(), runs.end(), shuffle);
        const ClassBoard again = board(kids(2), runs);
        for (int i = 0; i < 2; ++i) QCOMPARE(seconds(again.rows[i]), seconds(b.rows[i]));
    }

    // Name, today's time and improvement; those without a value after those with one, ties
    // in the class's order.
    void sorts() {
        QList<Child> children{{1, QStringLiteral("さくら"), 3},
                              {2, QStringLiteral("あきら"), 3},
                              {3, QStringLiteral("たろう"), 3},
                              {4, QStringLiteral("いちろう"), 3}};
        const QList<Run> runs{run(1, kToday.addDays(-1), 120), run(1, kToday, 80),
                              run(2, kToday.addDays(-1), 100), run(2, kToday, 95),
                              run(3, kToday.addDays(-1), 70),  run(4, kToday, 80)};
        const ClassBoard b = board(children, runs);
        QCOMPARE(boardOrder(b, BoardSort::Name), (QList<int>{1, 3, 0, 2}));
        QCOMPARE(boardOrder(b, BoardSort::Today), (QList<int>{0, 3, 1, 2}));
        QCOMPARE(boardOrder(b, BoardSort::Improvement), (QList<int>{0, 1, 2, 3}));
    }

    void whoNeedsHelp_data() {
        QTest::addColumn<QList<Run>>("runs");
        QTest::addColumn<QStringList>("listed");
        const QDate d = kToday;
        auto days = [&](qint64 child, const QList<int>& times) {
            QList<Run> out;
            for (int i = 0; i < times.size(); ++i)
                out << run(child, d.addDays(i - int(times.size()) + 1), times[i]);
            return out;
        };
        // Child 2 practises every day, so that each day is one the class practised.
        const QList<Run> steady = days(2, {100, 98, 96, 94, 92, 90});
        QTest::newRow("faster") << steady + days(1, {100, 99, 98, 97, 96}) << QStringList{};
        QTest::newRow("no faster over five days")
            << steady + days(1, {90, 95, 92, 90, 99})
            << QStringList{"こ01: この 5かい はやく なって いません"};
        QTest::newRow("four days are too few to tell")
            << steady + days(1, {90, 95, 92, 90}) << QStringList{};
        QList<Run> careless = steady;
        careless << run(1, d.addDays(-2), 100, {{1, 2, 1}}) << run(1, d.addDays(-1), 90)
                 << run(1, d, 80, {{2, 3, 1}, {3, 4, 1}});
        QTest::newRow("faster with more mistakes")
            << careless << QStringList{"こ01: はやく なったけれど まちがいが ふえました"};
        QTest::newRow("absent the last two days")
            << steady + days(1, {100, 99, 98, 97}).mid(0, 2)
            << QStringList{"こ01: 2かい つづけて やすんで います"};
        QTest::newRow("absent once")
            << steady + days(1, {100, 99, 98, 97}).mid(0, 3) << QStringList{};
        QList<Run> facts = steady;
        for (int i = 0; i < 3; ++i)
            facts << run(1, d.addDays(-i), 80, {{7, 8, 3}, {6, 7, 3}}, Source::Screen, {14, 100});
        facts << run(1, d.addDays(-4), 80, {{7, 8, 3}}) << run(1, d, 85, {{9, 9, 3}})
              << run(1, d, 86, {{9, 9, 3}});  // one day twice is one day
        QTest::newRow("facts missed on three days")
            << facts << QStringList{"こ01: 「7 × 8」、「6 × 7」を 4にち まちがえました"};
    }
    void whoNeedsHelp() {
        QFETCH(QList<Run>, runs);
        QFETCH(QStringList, listed);
        const ClassBoard b = board(kids(2), runs);
        QCOMPARE(reasons(records::whoNeedsHelp(b, runs)), listed);
    }

    void classMissedFacts() {
        const QList<Run> runs{run(1, kToday, 100, {{7, 8, 3}, {6, 7, 3}}),
                              run(2, kToday, 100, {{7, 8, 3}}), run(0, kToday, 100, {{7, 8, 3}}),
                              run(1, kToday.addDays(-30), 100, {{7, 8, 3}})};
        const std::optional<HeatMap> m = classMisses(board(kids(2), runs), runs);
        QVERIFY(m);
        QCOMPARE(m->max, 2);  // the guest's and last month's not counted
        ClassBoard problems = board(kids(2), runs);
        problems.track = {15, 100};
        QVERIFY(!classMisses(problems, runs));
    }

    // The rows that take the class longest, from the problems' times of its drills on screen.
    void slowRows_data() {
        QTest::addColumn<QList<Run>>("runs");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("problems");
        QTest::addColumn<QStringList>("rows");
        const QStringList byHeader{QStringLiteral("10 の ぎょう　1もん 10.0びょう"),
                                   QStringLiteral("9 の ぎょう　1もん 9.0びょう"),
                                   QStringLiteral("8 の ぎょう　1もん 8.0びょう"),
                                   QStringLiteral("7 の ぎょう　1もん 7.0びょう"),
                                   QStringLiteral("6 の ぎょう　1もん 6.0びょう")};
        QTest::newRow("the slowest row first, five at most")
            << QList<Run>{timedRun(1, kToday, byRow)} << 12 << 100 << byHeader;
        // By the mean over children the row of 2 would come first, at 21.3 seconds.
        QTest::newRow("one child stalling does not make a row the class's")
            << QList<Run>{timedRun(1, kToday, byRow), timedRun(2, kToday, byRow),
                          timedRun(3, kToday,
                                   [](int k) { return k > 10 && k <= 20 ? 600 : byRow(k); })}
            << 12 << 100 << byHeader;
        // Counted by run, the child's three runs would make the row of 10 the class's at 30 s.
        const auto slowTen = [](int k) { return k > 90 ? 300 : byRow(k); };
        QTest::newRow("a child counts once, by the mean of its runs")
            << QList<Run>{timedRun(1, kToday, slowTen), timedRun(1, kToday.addDays(-1), slowTen),
                          timedRun(1, kToday.addDays(-2), slowTen), timedRun(2, kToday, byRow),
                          timedRun(3, kToday, byRow)}
            << 12 << 100 << byHeader;
        QTest::newRow("the first problem holds the start and is left out")
            << QList<Run>{timedRun(1, kToday, [](int k) { return k == 1 ? 3000 : byRow(k); })} << 12
            << 100 << byHeader;
        const auto slowFirst = [](int k) { return k <= 10 ? 600 : 10; };
        Run paper = timedRun(1, kToday, slowFirst);
        paper.source = Source::Paper;
        Run givenUp = timedRun(1, kToday, slowFirst);
        givenUp.ending = Ending::Abandoned;
        Run untimed = run(1, kToday, 60);
        QTest::newRow("none without a finished run on screen with times in the period")
            << QList<Run>{paper,
                          givenUp,
                          untimed,
                          timedRun(0, kToday, slowFirst),
                          timedRun(1, kToday.addDays(-30), slowFirst),
                          timedRun(1, kToday, slowFirst, Track{12, 50})}
            << 12 << 100 << QStringList{};
        // The hundred problems by their lines: 4 + 3 (k % 5 == 2) the slowest for both.
        const auto fourPlusThree = [](int k) { return k % 5 == 2 ? 50 : 10; };
        QTest::newRow("hundred problems: the lines")
            << QList<Run>{timedRun(1, kToday, fourPlusThree, Track{17, 30}),
                          timedRun(2, kToday, fourPlusThree, Track{17, 30})}
            << 17 << 30
            << QStringList{QStringLiteral("4＋3＝　1もん 5.0びょう"),
                           QStringLiteral("2＋3＝　1もん 1.0びょう"),
                           QStringLiteral("3＋3＝　1もん 1.0びょう"),
                           QStringLiteral("5＋3＝　1もん 1.0びょう"),
                           QStringLiteral("6＋3＝　1もん 1.0びょう")};
    }
    void slowRows() {
        QFETCH(QList<Run>, runs);
        QFETCH(int, unit);
        QFETCH(int, problems);
        for (const Run& r : runs)
            QVERIFY2(r.source == Source::Paper || withinRanges(r), qPrintable(r.id));
        const ClassBoard b = makeBoard(kids(3), runs, kToday.addDays(-13), kToday, kToday,
                                       Track{unit, problems}, Targets{});
        QStringList texts;
        for (const SlowRow& row : records::slowRows(b, runs)) texts << row.text();
        QTEST(texts, "rows");
    }

    // 40 children over 60 school days, two runs a day: every cell the faster of the two.
    void aWholeClassOverSixtyDays() {
        QList<Run> runs;
        QList<QDate> school;
        for (QDate d = kToday.addDays(-100); school.size() < 60; d = d.addDays(1))
            if (d.dayOfWeek() < 6) school << d;
        for (int c = 1; c <= 40; ++c)
            for (const QDate& d : school) {
                runs << run(c, d, 200 - int(school.indexOf(d)) - c % 7, {});
                runs << run(c, d, 210, {{c % 10, 3, 3}});
            }
        const ClassBoard b =
            makeBoard(kids(40), runs, school.front(), kToday, kToday, kTrack, Targets{});
        QCOMPARE(b.rows.size(), 40);
        QCOMPARE(b.days.size(), 61);  // and today, on which nobody has practised yet
        QCOMPARE(b.rows[6].cells[59].seconds, 200 - 59);
        QCOMPARE(*b.rows[6].improvement, 59);
        QCOMPARE(b.figures[0].count, 40);
        QCOMPARE(b.figures[60].count, 0);
        const QList<HelpEntry> help = records::whoNeedsHelp(b, runs);
        QCOMPARE(help.size(), 40);  // a fact each on every day
        for (const HelpEntry& e : help) QCOMPARE(int(e.reason), int(HelpReason::Fact));
    }
};

QTEST_APPLESS_MAIN(BoardTest)
#include "tst_board.moc"
