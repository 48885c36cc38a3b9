// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/numberedset.h"
#include "shell/sheetnumber.h"
#include "squares/squareset.h"
#include "support/fakes.h"

#include <QTest>

namespace {

bool sameSet(const Module1& a, const Module1& b) {
    return a.unitno == b.unitno && a.numa == b.numa && a.numb == b.numb && a.cellx == b.cellx &&
           a.celly == b.celly && a.opkind == b.opkind && a.colhead == b.colhead &&
           a.rowhead == b.rowhead;
}

const QString symbols = QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZ");

}  // namespace

class TestSheetNumber : public QObject {
    Q_OBJECT
private slots:
    // Every unit with a sheet: number to text and back, and the same set from both.
    void roundTripsForEveryUnit() {
        SeededRandom rng(11);
        for (int unit = 1; unit <= 20; ++unit) {
            for (int i = 0; i < 20; ++i) {
                const bool list = unit > 13 || i % 2;
                const auto n = sheetnumber::draw(unit, list, rng);
                const QString text = sheetnumber::encode(n);
                QCOMPARE(text.size(), sheetnumber::length);
                const auto back = sheetnumber::decode(text);
                QVERIFY2(back, qPrintable(text));
                QCOMPARE(*back, n);
                Module1 a, b;
                sheetnumber::makeset(n, a);
                sheetnumber::makeset(*back, b);
                QVERIFY(sameSet(a, b));
                QCOMPARE(int(a.unitno), unit);
            }
        }
    }

    // The set is the number's alone: another record's leftovers and earlier draws change nothing,
    // two seeds give two sets, and the grid and the list of one number hold the same problems.
    void theSetDependsOnlyOnTheNumber() {
        for (int unit : {1, 5, 11, 13, 15, 20}) {
            Module1 fresh, used;
            SeededRandom other(3);
            squares::Order order{};
            used.unitno = 6;
            squares::makeset(used, other, order);
            sheetnumber::makeset({unit, true, 4242}, fresh);
            sheetnumber::makeset({unit, unit > 13, 4242}, used);
            for (int k = 1; k <= 100; ++k) {
                QCOMPARE(fresh.numa[k], used.numa[k]);
                QCOMPARE(fresh.numb[k], used.numb[k]);
                if (unit < 15)
                    QCOMPARE(fresh.cellx[k], used.cellx[k]);
                else
                    QCOMPARE(fresh.opkind[k], used.opkind[k]);
            }
            Module1 another;
            sheetnumber::makeset({unit, true, 4243}, another);
            QVERIFY(!sameSet(fresh, another));
        }
    }

    // Any one character changed, to any other symbol, is caught; so is a swap of two different
    // neighbours in the great majority of numbers.
    void aChangedCharacterIsCaught() {
        SeededRandom rng(5);
        int swaps = 0, swapsCaught = 0;
        for (int i = 0; i < 200; ++i) {
            const auto n = sheetnumber::draw(i % 2 ? 3 : 17, i % 4 != 1, rng);
            const QString text = sheetnumber::encode(n);
            for (int pos = 0; pos < text.size(); ++pos) {
                for (QChar c : symbols) {
                    if (c == text[pos]) continue;
                    QString changed = text;
                    changed[pos] = c;
                    QString why;
                    QVERIFY2(!sheetnumber::decode(changed, &why), qPrintable(changed));
                    QVERIFY(!why.isEmpty());
                }
                if (pos + 1 < text.size() && text[pos] != text[pos + 1]) {
                    QString swapped = text;
                    std::swap(swapped[pos], swapped[pos + 1]);
                    ++swaps;
                    swapsCaught += !sheetnumber::decode(swapped);
                }
            }
        }
        QVERIFY(swapsCaught * 10 >= swaps * 9);
    }

    // Sheets of 20 and 10 problems have numbers of their own, which bring back the count and
    // the same problems as the last 20 or 10 of the hundred; numbers printed before them keep
    // their sheets.
    void smallSheetsHaveNumbersOfTheirOwn() {
        struct Case {
            int unit;
            bool list;
            int count;
        };
        const Case cases[] = {{1, false, 10},  {1, false, 20}, {2, false, 10}, {9, false, 20},
                              {13, false, 10}, {6, true, 20},  {16, true, 10}};
        SeededRandom rng(8);
        for (const Case& c : cases) {
            QVERIFY(sheetnumber::hasSheet(c.unit, c.list, c.count));
            const auto n = sheetnumber::draw(c.unit, c.list, rng, c.count);
            const auto back = sheetnumber::decode(sheetnumber::encode(n));
            QVERIFY2(back, qPrintable(sheetnumber::encode(n)));
            QCOMPARE(*back, n);
            Module1 small, whole;
            sheetnumber::makeset(n, small);
            sheetnumber::makeset({c.unit, c.list, n.seed}, whole);
            QVERIFY(sameSet(small, whole));
            QVERIFY(sheetnumber::encode(n) != sheetnumber::encode({c.unit, c.list, n.seed}));
        }
        // No sheet of 30 or 50, nor of 20 for a unit without one.
        QVERIFY(!sheetnumber::hasSheet(1, false, 30));
        QVERIFY(!sheetnumber::hasSheet(4, false, 20));
        QVERIFY(!sheetnumber::hasSheet(14, true, 10));
        // Pinned: a change of the format would turn printed sheets into others.
        QCOMPARE(sheetnumber::encode({7, false, 99999}), QStringLiteral("953NZU"));
        QCOMPARE(sheetnumber::encode({17, true, 4242}), QStringLiteral("KJ66LW"));
        QCOMPARE(sheetnumber::encode({1, false, 4242, 10}), QStringLiteral("H266LK"));
    }

    void typedForms_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("read");
        const QString n = sheetnumber::encode({7, false, 99999});
        QTest::newRow("as printed") << sheetnumber::printed({7, false, 99999}) << true;
        QTest::newRow("bare") << n << true;
        QTest::newRow("lower case, blanks, hyphen")
            << QStringLiteral(" no. %1-%2 ").arg(n.left(3).toLower(), n.mid(3)) << true;
        QTest::newRow("ideographic space") << n.left(3) + QChar(0x3000) + n.mid(3) << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("too short") << n.left(5) << false;
        QTest::newRow("too long") << n + QLatin1Char('2') << false;
        QTest::newRow("letter O") << QStringLiteral("O") + n.mid(1) << false;
        QTest::newRow("digit 1") << n.left(5) + QLatin1Char('1') << false;
        QTest::newRow("full-width") << QStringLiteral("２３４５６７") << false;
        // Well-formed numbers of sheets that do not exist: unit 0 and the last code are no
        // sheet's (the other codes without a whole sheet number the sheets of 20 and 10).
        QTest::newRow("unit 0 grid") << sheetnumber::encode({0, false, 5}) << false;
        QTest::newRow("unit 0 list") << sheetnumber::encode({0, true, 5}) << false;
        QTest::newRow("unit 31") << sheetnumber::encode({31, true, 5}) << false;
    }
    void typedForms() {
        QFETCH(QString, typed);
        QFETCH(bool, read);
        QString why;
        const auto n = sheetnumber::decode(typed, &why);
        QCOMPARE(bool(n), read);
        QCOMPARE(why.isEmpty(), read);
        if (read) QCOMPARE(*n, (sheetnumber::Number{7, false, 99999}));
    }
};

QTEST_APPLESS_MAIN(TestSheetNumber)
#include "tst_sheetnumber.moc"
