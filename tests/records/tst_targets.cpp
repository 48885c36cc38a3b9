// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/run.h"
#include "records/targets.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace records;

using Table = std::map<std::pair<int, int>, int>;
// The map's key is {grade, count} and its value seconds. The alias is needed here because the
// commas in the full map type would split the macro's arguments; declaring the type lets test
// columns hold it.
Q_DECLARE_METATYPE(Table)

class TestTargets : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a _data slot with its test by name and runs the test once for each row.
    void timesAreRead_data();
    void timesAreRead();
    void schoolFileEntries_data();
    void schoolFileEntries();
    void anUnreadableFileGivesTodaysTable();
    void theNearestSettingWins();
};

void TestTargets::timesAreRead_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");  // -1: not a time
    QTest::newRow("minutes") << "2:00" << 120;
    QTest::newRow("blanks aside") << " 1:05 " << 65;
    QTest::newRow("seconds alone") << "90" << 90;
    QTest::newRow("zero reads, the rule refuses it") << "0:00" << 0;
    // 99 * 60 = 5940. Reading a time and judging its range are separate steps: schoolFileEntries
    // has the same text refused as a setting.
    QTest::newRow("99 minutes reads, the rule refuses it") << "99:00" << 5940;
    QTest::newRow("seconds past 59") << "1:75" << -1;
    QTest::newRow("one seconds digit") << "1:5" << -1;
    QTest::newRow("words") << "はやく" << -1;
    QTest::newRow("negative") << "-1:00" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("hours") << "1:00:00" << -1;
}

void TestTargets::timesAreRead() {
    QFETCH(QString, text);
    QFETCH(int, seconds);
    // An empty result becomes -1, which keeps "not a time" apart from "0:00", a time that reads as
    // 0.
    QCOMPARE(readTargetTime(text).value_or(-1), seconds);
}

void TestTargets::schoolFileEntries_data() {
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<Table>("entries");
    QTest::addColumn<QStringList>("told");  // a word each problem's message names
    QTest::newRow("none") << QByteArray() << Table{} << QStringList{};
    // A key without a count stands for 100 problems, so grade1 gives {1, 100}, while grade1.10
    // gives {1, 10}.
    QTest::newRow("grades and counts")
        << QByteArray("grade1 = 3:00\ngrade1.10 = 0:15\ngrade6 = 60\n")
        << Table{{{1, 100}, 180}, {{1, 10}, 15}, {{6, 100}, 60}} << QStringList{};
    QTest::newRow("zero and 99 minutes left out, the rest kept")
        << QByteArray("grade1 = 0:00\ngrade2 = 99:00\ngrade3 = 1:40\n") << Table{{{3, 100}, 100}}
        << QStringList{"grade1", "grade2"};
    // Only grade4.20 is kept: one bad line must not cost the good ones after it.
    QTest::newRow("junk") << QByteArray(
                                 "grade7 = 1:00\nfast = 1:00\ngrade1.0 = 0:10\ngrade1.101 = 2:00\n"
                                 "grade2 = はやく\ngrade3 = 1,30\ngrade4.20 = 0:20\n")
                          << Table{{{4, 20}, 20}} << QStringList{"grade7",     "fast",   "grade1.0",
                                                                 "grade1.101", "grade2", "grade3"};
}

void TestTargets::schoolFileEntries() {
    QFETCH(QByteArray, group);
    QFETCH(Table, entries);
    QFETCH(QStringList, told);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("hyakumasu.conf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The entries sit between two other groups, whose keys must give neither entries nor problems.
    f.write("[school]\nservice = x\n\n[targets]\n" + group + "\n[display]\nfullscreen=true\n");
    f.close();
    QStringList problems;
    QCOMPARE(readSchoolTargets(f.fileName(), &problems), entries);
    // With the sizes equal, a message beyond the expected ones fails the test too.
    QCOMPARE(problems.size(), told.size());
    // The blank after the key ends it; otherwise "grade1" would also be found in a message about
    // "grade1.101".
    for (const QString& key : told)
        QVERIFY2(
            std::any_of(problems.begin(), problems.end(),
                        [&](const QString& p) { return p.contains(key + QStringLiteral(" ")); }),
            qPrintable(key));
}

void TestTargets::anUnreadableFileGivesTodaysTable() {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("hyakumasu.conf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The group's header is never closed and control bytes stand before the key.
    f.write("[targets\n\x01\x02grade1 = = =\n");
    f.close();
    QStringList problems;
    Targets t;
    t.school = readSchoolTargets(f.fileName(), &problems);
    QVERIFY(!problems.isEmpty());
    QCOMPARE(t.seconds(1, 1, 100), 120);
}

void TestTargets::theNearestSettingWins() {
    Targets t;
    // Today's table, scaled by the count: about 12 s for ten in grade 1.
    QCOMPARE(t.seconds(1, 1, 100), 120);
    // The arguments are child, grade and count: 120 * 10 / 100 = 12.
    QCOMPARE(t.seconds(1, 1, 10), 12);
    QCOMPARE(t.seconds(1, 4, 20), 18);
    QCOMPARE(t.seconds(1, 6, 64), targetSeconds(6, 64));
    QCOMPARE(t.seconds(0, 0, 100), 0);  // the guest has no grade
    // A school's 100 carries to the smaller counts; its own entry for a count beats that.
    t.school = {{{1, 100}, 180}, {{1, 10}, 15}};
    // 180 * 20 / 100 = 36; the entry for ten serves ten only.
    QCOMPARE(t.seconds(1, 1, 20), 36);
    QCOMPARE(t.seconds(1, 1, 10), 15);
    // The school set nothing for grade 2, so the built-in table still answers.
    QCOMPARE(t.seconds(1, 2, 100), 120);
    // The family's table beats the school's, the child's own beats both.
    t.family.grade = {{{1, 100}, 150}, {{1, 10}, 14}};
    // 150 * 20 / 100 = 30, from the family's hundred.
    QCOMPARE(t.seconds(1, 1, 20), 30);
    QCOMPARE(t.seconds(1, 1, 10), 14);
    // A child's table is keyed by {child, count}, not by grade.
    t.family.child = {{{7, 10}, 25}};
    QCOMPARE(t.seconds(7, 1, 10), 25);
    QCOMPARE(t.seconds(8, 1, 10), 14);
    // Child 7's entry for ten does not carry to twenty, so the family's grade gives 30 again.
    QCOMPARE(t.seconds(7, 1, 20), 30);
    // Asked by grade alone, the answer leaves out child 7's 25.
    QCOMPARE(t.gradeSeconds(1, 10), 14);
    // A count too small to scale to a second still has one.
    t.family.grade = {{{3, 100}, 5}};
    // 5 * 10 / 100 is half a second, and a target of 0 would look like the guest's.
    QCOMPARE(t.seconds(1, 3, 10), 1);
}

QTEST_APPLESS_MAIN(TestTargets)
#include "tst_targets.moc"
