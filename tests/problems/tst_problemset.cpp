// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/problemset.h"
#include "shell/module1.h"
#include "shell/random.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

namespace {
// Checks the problem generator and the functions that show and answer a problem, without any form.
// makeset fills the lists of a Module1 from a TestRandom, and problem() reads them back as values
// that can be compared. Long seeded runs are held against possible(), a separate listing of what
// each unit may ask, while scripted draws pin down the order of draws and the rejection of
// attempts. Further tests check that only the problem lists are written, and how operands become
// captions and answers. TestRandom's log covers one set at a time, which the local makeset wrapper
// ensures by clearing it first.
struct Problem {
    int a, b, op;
    // Supplies both the ordering that std::set needs and the equality used to find repeats. The
    // operation counts too, so 19 - 9 and 19 + 9 are different problems.
    auto operator<=>(const Problem&) const = default;
};

QString text(const Problem& p) {
    return QStringLiteral("%1,%2,%3").arg(p.a).arg(p.b).arg(p.op);
}

// One problem is spread over three lists at the same position; k runs from 1 to 100.
Problem problem(const Module1& m, int k) {
    return {m.numa[k], m.numb[k], m.opkind[k]};
}

// Seeded values, after an optional script of fixed ones. Logs 'r' for every reseed and 'n' for
// every value, so that the order of the two can be checked.
class TestRandom final : public Random {
public:
    // The script is used up first and leaves the seeded state untouched, so the values after it
    // depend on the seed alone.
    explicit TestRandom(std::uint64_t seed, QList<double> script = {})
        : state_(seed), script_(std::move(script)) {}
    void reseed() override { log += 'r'; }
    double next() override {
        // With a reseed before each value, the log grows by two characters a value, which is how
        // 1,000,000 characters stand for 500,000 values.
        log += 'n';
        // A set takes a few thousand values at most; a stuck generator fails instead of hanging.
        if (log.size() > 1'000'000) throw std::runtime_error("no set after 500000 values");
        if (!script_.isEmpty()) return script_.takeFirst();
        // Unsigned arithmetic wraps on overflow, so a seed gives the same sequence on every run
        // and a failure can be repeated.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        // Keeps the upper 53 bits, as many as a double holds exactly, and scales them by 2 to the
        // power -53. The result can be 0 but never 1.
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
    std::string log;  // of the latest set only

private:
    std::uint64_t state_;
    QList<double> script_;
};

void makeset(Module1& m, TestRandom& rng) {
    // Only the log starts afresh. The generator's state runs on, so successive sets from one
    // TestRandom are not copies of each other.
    rng.log.clear();
    problems::makeset(m, rng);
}

// The value r for which draw(lo, hi) gives v.
double pick(int v, int lo, int hi) {
    // Aims at the middle of v's share of the range, away from rounding at its edges. pick(7, 1, 9)
    // is 6.5 / 9, about 0.722; times 9 that is 6.5 again, whose whole part 6 plus 1 gives 7.
    return (v - lo + 0.5) / (hi - lo + 1);
}
// The largest double below 1. In the scripts it stands for the upper end of a range, as 0 does for
// the lower end.
const double top = std::nextafter(1.0, 0.0);

// Every problem a unit may ask, listed from what the unit is meant to practise.
std::set<Problem> possible(int unit) {
    using namespace problems;
    std::set<Problem> s;
    switch (unit) {
        // Sums up to 10 and differences not below 0: 45 of each, which makes the 90 in addUnits.
        case 15:
            for (int a = 1; a <= 9; ++a) {
                for (int b = 1; b <= 9; ++b) {
                    if (a + b <= 10) s.insert({a, b, Add});
                    if (a - b >= 0) s.insert({a, b, Sub});
                }
            }
            break;
        // Additions of two one-digit numbers that reach 11 or more, and subtractions from 11 to 18
        // that leave 9 or less. Each kind has 36 problems.
        case 16:
            for (int b = 2; b <= 9; ++b) {
                for (int a = 2; a <= 9; ++a) {
                    if (a + b >= 11) s.insert({a, b, Add});
                }
                for (int a = 11; a <= 18; ++a) {
                    if (a - b <= 9) s.insert({a, b, Sub});
                }
            }
            break;
        // All 171 additions are allowed, but the 36 subtractions that would go below zero are not,
        // leaving 171 + 135 = 306.
        case 17:
            for (int a = 1; a <= 19; ++a) {
                for (int b = 1; b <= 9; ++b) {
                    s.insert({a, b, Add});
                    if (a >= b) s.insert({a, b, Sub});
                }
            }
            break;
        // With a at least 10 and b at most 9, no difference can be negative, so both operations
        // take all 81 * 9 pairs: 1458 in total.
        case 18:
            for (int a = 10; a <= 90; ++a) {
                for (int b = 1; b <= 9; ++b) {
                    s.insert({a, b, Add});
                    s.insert({a, b, Sub});
                }
            }
            break;
        // A division is stored as divisor and quotient, so each of the 81 pairs comes out without
        // a remainder.
        case 19:
        case 20:
            for (int a = 1; a <= 9; ++a) {
                for (int b = 1; b <= 9; ++b) {
                    s.insert({a, b, Mul});
                    s.insert({a, b, Div});
                }
            }
            // Unit 20 goes on to add 729 additions and 810 subtractions to the 162 problems it
            // shares with unit 19. Its subtractions start from as much as 99, its additions from
            // no more than 90.
            if (unit == 19) break;
            for (int b = 1; b <= 9; ++b) {
                for (int a = 10; a <= 90; ++a) s.insert({a, b, Add});
                for (int a = 10; a <= 99; ++a) s.insert({a, b, Sub});
            }
            break;
    }
    return s;
}

// window: how many problems before it a problem may not repeat; count: the unit's different
// problems; sets: several times what it takes to meet every one of them with these seeds.
void addUnits() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("sets");
    // The window has to be smaller than the count. Unit 16 has 72 problems, so 100 different ones
    // in a set are impossible and repeats must be allowed; a window of 99 means no repeat within a
    // set.
    QTest::newRow("15") << 15 << 49 << 90 << 300;
    QTest::newRow("16") << 16 << 39 << 72 << 300;
    QTest::newRow("17") << 17 << 99 << 306 << 300;
    QTest::newRow("18") << 18 << 99 << 1458 << 1000;
    QTest::newRow("19") << 19 << 99 << 162 << 300;
    QTest::newRow("20") << 20 << 99 << 1701 << 1000;
}
}  // namespace

class ProblemSet : public QObject {
    Q_OBJECT
private slots:
    void setsAskExactlyTheUnitsProblems_data() { addUnits(); }
    void setsAskExactlyTheUnitsProblems();
    void everyDrawHasItsOwnReseed_data() { addUnits(); }
    void everyDrawHasItsOwnReseed();
    void scriptedDrawsGiveTheFirstProblems_data();
    void scriptedDrawsGiveTheFirstProblems();
    void onlyTheProblemListIsWritten_data();
    void onlyTheProblemListIsWritten();
    void problemsAreShownAndAnswered_data();
    void problemsAreShownAndAnswered();
};

void ProblemSet::setsAskExactlyTheUnitsProblems() {
    QFETCH(int, unit);
    QFETCH(int, window);
    QFETCH(int, count);
    QFETCH(int, sets);
    const std::set<Problem> allowed = possible(unit);
    // Checks the listing itself against the table before the generator is judged by it.
    QCOMPARE(int(allowed.size()), count);

    TestRandom rng(unit);
    Module1 m;
    m.unitno = static_cast<std::int16_t>(unit);
    std::set<Problem> seen;
    // A set of 100 has no two problems 100 apart, so 100 stands for "never repeated".
    int closest = 100;
    for (int set = 0; set < sets; ++set) {
        makeset(m, rng);
        for (int k = 1; k <= 100; ++k) {
            const Problem p = problem(m, k);
            if (!allowed.contains(p)) {
                QFAIL(qPrintable(
                    QStringLiteral("set %1 problem %2: %3").arg(set).arg(k).arg(text(p))));
            }
            seen.insert(p);
            // Compares with all the earlier problems of the same set, not just those in the
            // window, so that the true smallest distance is found. Sets are not compared with each
            // other.
            for (int j = 1; j < k; ++j) {
                if (problem(m, j) == p) closest = std::min(closest, k - j);
            }
        }
    }
    // Repeats just outside the window must happen, or the window is wider than it should be.
    QCOMPARE(closest, window + 1);
    // The other half of the check: a generator that asks only allowed problems but leaves some out
    // fails here.
    for (const Problem& p : allowed) {
        if (!seen.contains(p)) QFAIL(qPrintable(QStringLiteral("never asked: ") + text(p)));
    }
}

void ProblemSet::everyDrawHasItsOwnReseed() {
    QFETCH(int, unit);
    TestRandom rng(unit);
    Module1 m;
    m.unitno = static_cast<std::int16_t>(unit);
    for (int set = 0; set < 20; ++set) {
        makeset(m, rng);
        const std::string& log = rng.log;
        // Even positions must hold 'r' and odd ones 'n', so two values after one reseed, or two
        // reseeds in a row, fail at the first call out of step.
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i] != "rn"[i % 2]) QFAIL(qPrintable(QStringLiteral("call %1").arg(i)));
        }
        QCOMPARE(log.size() % 6, 0u);  // three reseeded draws an attempt
        // 100 problems at six log entries each make 600; each rejected attempt adds six more.
        QVERIFY(log.size() >= 600);
    }
}

// Each script is whole attempts of three draws; the values after it do not matter.
void ProblemSet::scriptedDrawsGiveTheFirstProblems_data() {
    using namespace problems;
    QTest::addColumn<int>("unit");
    QTest::addColumn<QList<double>>("script");
    QTest::addColumn<QStringList>("first");

    QTest::newRow("numa, numb, then the operation")
        << 18 << QList<double>{pick(90, 10, 90), pick(1, 1, 9), pick(Sub, 1, 2)}
        << QStringList{"90,1,2"};
    // The operation is drawn from 3 to 4 in this unit, where unit 18 above draws it from 1 to 2.
    QTest::newRow("a division keeps divisor and quotient")
        << 19 << QList<double>{pick(7, 1, 9), pick(8, 1, 9), pick(Div, 3, 4)}
        << QStringList{"7,8,4"};

    // Unit 20 draws the operation first, and numa's range follows it.
    QTest::newRow("20 addition from 10")
        << 20 << QList<double>{pick(Add, 1, 4), 0, 0} << QStringList{"10,1,1"};
    QTest::newRow("20 addition up to 90")
        << 20 << QList<double>{pick(Add, 1, 4), top, top} << QStringList{"90,9,1"};
    QTest::newRow("20 subtraction up to 99")
        << 20 << QList<double>{pick(Sub, 1, 4), top, 0} << QStringList{"99,1,2"};
    QTest::newRow("20 multiplication up to 9")
        << 20 << QList<double>{pick(Mul, 1, 4), top, top} << QStringList{"9,9,3"};
    QTest::newRow("20 division from 1")
        << 20 << QList<double>{pick(Div, 1, 4), 0, top} << QStringList{"1,9,4"};

    // A rejected attempt is thrown away whole: the next attempt draws all three again.
    QTest::newRow("15 sum over 10")
        << 15 << QList<double>{pick(9, 1, 9), pick(5, 1, 9), pick(Add, 1, 2),  // 9 + 5
                               pick(3, 1, 9), pick(4, 1, 9), pick(Add, 1, 2),
                               pick(9, 1, 9), pick(5, 1, 9), pick(Sub, 1, 2)}
        << QStringList{"3,4,1", "9,5,2"};
    // Seven attempts, of which only the third and the last are kept. The first number is drawn
    // from 2 to 18 for both operations, so the unfit pairs have to be rejected afterwards: 18 - 8
    // leaves 10, which is over 9, and 7 + 3 falls short of 11.
    QTest::newRow("16 carries and borrows only")
        << 16 << QList<double>{pick(5, 2, 18),  pick(3, 2, 9), pick(Sub, 1, 2),  // 5 - 3
                               pick(12, 2, 18), pick(5, 2, 9), pick(Add, 1, 2),  // 12 + 5
                               pick(13, 2, 18), pick(5, 2, 9), pick(Sub, 1, 2),
                               pick(10, 2, 18), pick(2, 2, 9), pick(Sub, 1, 2),  // 10 - 2
                               pick(18, 2, 18), pick(8, 2, 9), pick(Sub, 1, 2),  // 18 - 8
                               pick(7, 2, 18),  pick(3, 2, 9), pick(Add, 1, 2),  // 7 + 3
                               pick(9, 2, 18),  pick(2, 2, 9), pick(Add, 1, 2)}
        << QStringList{"13,5,2", "9,2,1"};
    // The second 19 - 9 is refused as a repeat, but 19 + 9 passes because the operation differs.
    QTest::newRow("17 negative difference, then a repeat")
        << 17 << QList<double>{pick(3, 1, 19),  pick(4, 1, 9), pick(Sub, 1, 2),  // 3 - 4
                               pick(19, 1, 19), pick(9, 1, 9), pick(Sub, 1, 2),
                               pick(19, 1, 19), pick(9, 1, 9), pick(Sub, 1, 2),  // again
                               pick(19, 1, 19), pick(9, 1, 9), pick(Add, 1, 2)}
        << QStringList{"19,9,2", "19,9,1"};
}

void ProblemSet::scriptedDrawsGiveTheFirstProblems() {
    QFETCH(int, unit);
    QFETCH(QList<double>, script);
    QFETCH(QStringList, first);
    // Seed 1 only supplies the values that fill the set once the script has run out.
    TestRandom rng(1, script);
    Module1 m;
    m.unitno = static_cast<std::int16_t>(unit);
    makeset(m, rng);
    QStringList got;
    // Positions beyond the expected list are not looked at, since they come from seeded values.
    for (int k = 1; k <= first.size(); ++k) got << text(problem(m, k));
    QCOMPARE(got, first);
}

void ProblemSet::onlyTheProblemListIsWritten_data() {
    QTest::addColumn<int>("unit");
    // Runs from 0 to 21 to include units on both sides of 15 to 20, for which makeset must do
    // nothing.
    for (int unit = 0; unit <= 21; ++unit) QTest::addRow("%d", unit) << unit;
}

void ProblemSet::onlyTheProblemListIsWritten() {
    QFETCH(int, unit);
    const bool writes = unit >= 15 && unit <= 20;
    // No problem of any unit has a negative operand or operation.
    Module1 before;
    before.unitno = static_cast<std::int16_t>(unit);
    before.probcount = 50;
    // Negative markers that differ from place to place, so that a value moved to another position
    // would show as well as one overwritten.
    for (int i = 0; i < 10; ++i) {
        before.colhead[i] = static_cast<std::int16_t>(-1 - i);
        before.rowhead[i] = static_cast<std::int16_t>(-11 - i);
    }
    for (int i = 0; i < int(before.numa.size()); ++i) {
        for (auto* a : {&before.numa, &before.numb, &before.opkind, &before.cellx, &before.celly}) {
            (*a)[i] = static_cast<std::int16_t>(-1 - i);
        }
    }
    Module1 m = before;
    TestRandom rng(unit);
    makeset(m, rng);

    QCOMPARE(m.unitno, before.unitno);
    QCOMPARE(m.probcount, before.probcount);
    QCOMPARE(m.colhead, before.colhead);
    QCOMPARE(m.rowhead, before.rowhead);
    QCOMPARE(m.cellx, before.cellx);
    QCOMPARE(m.celly, before.celly);
    // A unit without a set must not even touch the random source, neither by a reseed nor by a
    // draw.
    QCOMPARE(rng.log.empty(), !writes);
    for (int i = 0; i < int(m.numa.size()); ++i) {
        // Position 0 and those after 100 must keep their markers even when a set is written.
        const bool written = writes && i >= 1 && i <= 100;
        QCOMPARE(m.numa[i] != before.numa[i], written);
        QCOMPARE(m.numb[i] != before.numb[i], written);
        QCOMPARE(m.opkind[i] != before.opkind[i], written);
    }
}

void ProblemSet::problemsAreShownAndAnswered_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");

    // The sign shown on its own is full-width, while the plus and minus in a cell caption are
    // plain ASCII. × and ÷ are the same character in both.
    QTest::newRow("3 + 4") << 3 << 4 << 1 << 3 << 4 << 7 << QStringLiteral("\uFF0B")
                           << QStringLiteral("3+4") << QStringLiteral("7");
    QTest::newRow("90 + 9") << 90 << 9 << 1 << 90 << 9 << 99 << QStringLiteral("\uFF0B")
                            << QStringLiteral("90+9") << QStringLiteral("99");
    QTest::newRow("9 - 5") << 9 << 5 << 2 << 9 << 5 << 4 << QStringLiteral("\uFF0D")
                           << QStringLiteral("9-5") << QStringLiteral("4");
    QTest::newRow("5 - 5") << 5 << 5 << 2 << 5 << 5 << 0 << QStringLiteral("\uFF0D")
                           << QStringLiteral("5-5") << QStringLiteral("0");
    QTest::newRow("6 x 7") << 6 << 7 << 3 << 6 << 7 << 42 << QStringLiteral("\u00D7")
                           << QStringLiteral("6\u00D77") << QStringLiteral("42");
    // The first number shown is the product 7 * 8 = 56, the second is the stored divisor 7, and
    // the stored quotient 8 is the answer.
    QTest::newRow("divisor 7, quotient 8")
        << 7 << 8 << 4 << 56 << 7 << 8 << QStringLiteral("\u00F7") << QStringLiteral("56\u00F77")
        << QStringLiteral("8");
    QTest::newRow("divisor 1, quotient 9") << 1 << 9 << 4 << 9 << 1 << 9 << QStringLiteral("\u00F7")
                                           << QStringLiteral("9\u00F71") << QStringLiteral("9");
}

void ProblemSet::problemsAreShownAndAnswered() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, op);
    QTEST(problems::firstShown(a, b, op), "first");
    QTEST(problems::secondShown(a, b, op), "second");
    QTEST(problems::answer(a, b, op), "answer");
    QTEST(QString::fromUtf8(problems::wideSign(op)), "sign");
    QTEST(problems::cellCaption(a, b, op), "caption");
    QTEST(problems::expectedText(a, b, op), "expected");
}

// Nothing here draws or opens a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(ProblemSet)
#include "tst_problemset.moc"
