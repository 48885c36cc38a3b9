// SPDX-License-Identifier: GPL-3.0-or-later
// A class's roster file read against the names the class has: new names, names already there,
// faults of a row, and files too long to be one class's list.
#include "records/rostercsv.h"

#include <QTest>

using namespace records;

namespace {

const QList<Child> kClass = {{1, QStringLiteral("たろう"), 3}, {2, QStringLiteral("Hanako"), 3}};

QStringList rowNames(const RosterImport& r) {
    QStringList out;
    for (const RosterRow& row : r.rows) out << row.name;
    return out;
}

// n lines "こ00001" ... with a header.
QByteArray numbered(int n) {
    QByteArray out("なまえ\n");
    out.reserve(n * 9 + 16);
    for (int i = 1; i <= n; ++i)
        out += QStringLiteral("こ%1\n").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    return out;
}

}  // namespace

class RosterTest : public QObject {
    Q_OBJECT
private slots:
    // Which rows become names, which are counted as there already, and which are said as faults
    // (by the line numbers the messages begin with).
    void rowsSorted_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("already");
        QTest::addColumn<QStringList>("faultLines");
        QTest::newRow("all new") << QByteArray("あきら,2\nさくら\n")
                                 << QStringList{"あきら", "さくら"} << QStringList{}
                                 << QStringList{};
        // Read again: the class's own spelling is what is counted.
        QTest::newRow("all there, other widths and case")
            << QByteArray("なまえ\nたろう\nＨＡＮＡＫＯ\n") << QStringList{}
            << QStringList{"たろう", "Hanako"} << QStringList{};
        QTest::newRow("some new, some there")
            << QByteArray("たろう\nもも\n Hanako \nけん\n") << QStringList{"もも", "けん"}
            << QStringList{"たろう", "Hanako"} << QStringList{};
        QTest::newRow("twice in the file")
            << QByteArray("もも\nたろう\nもも\nたろう\n") << QStringList{"もも"}
            << QStringList{"たろう", "たろう"} << QStringList{"3 ぎょうめ"};
        QTest::newRow("real faults stay faults")
            << (QByteArray(",3\n") + QByteArray(30, 'a') + "\nもも\n") << QStringList{"もも"}
            << QStringList{} << QStringList{"1 ぎょうめ", "2 ぎょうめ"};
    }
    void rowsSorted() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, added);
        QFETCH(QStringList, already);
        QFETCH(QStringList, faultLines);
        const RosterImport r = readRoster(bytes, 1, kClass);
        QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
        QCOMPARE(rowNames(r), added);
        QCOMPARE(r.already, already);
        QCOMPARE(r.problems.size(), faultLines.size());
        for (qsizetype i = 0; i < faultLines.size(); ++i)
            QVERIFY2(r.problems[i].startsWith(faultLines[i]), qPrintable(r.problems[i]));
    }

    // At the limit a file is read; past it, the whole file is refused in words that say the
    // limit, whatever its length (a file of 100,000 lines once took minutes).
    void limit_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the limit") << kRosterMaxNames << true;
        QTest::newRow("one more") << kRosterMaxNames + 1 << false;
        QTest::newRow("100,000 lines") << 100000 << false;
    }
    void limit() {
        QFETCH(int, lines);
        QFETCH(bool, read);
        const QByteArray bytes = numbered(lines);
        QVERIFY(bytes.size() <= kRosterMaxBytes);  // the size limit is not what refuses it
        QList<Child> big = kClass;
        for (int i = 0; i < kRosterMaxNames; ++i)
            big.push_back({100 + i, QStringLiteral("ほか%1").arg(i), 2});
        qsizetype lastDone = -1, lastTotal = 0;
        const RosterImport r = readRoster(bytes, 1, big, [&](qsizetype done, qsizetype total) {
            QVERIFY(done >= lastDone);
            lastDone = done;
            lastTotal = total;
        });
        QCOMPARE(lastDone, lastTotal);  // the end is told
        if (read) {
            QVERIFY2(r.refused.isEmpty(), qPrintable(r.refused));
            QCOMPARE(r.rows.size(), lines);
        } else {
            QVERIFY(r.rows.isEmpty());
            QVERIFY2(r.refused.contains(QStringLiteral("%1にん まで").arg(kRosterMaxNames)),
                     qPrintable(r.refused));
            QVERIFY2(r.refused.contains(QString::number(lines + 1)), qPrintable(r.refused));
        }
    }
};

QTEST_MAIN(RosterTest)
#include "tst_roster.moc"
