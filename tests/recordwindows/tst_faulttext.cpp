// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/faulttext.h"

#include <QSet>
#include <QTest>

using records::Fault;
using records::Result;

Q_DECLARE_METATYPE(records::Result)

// The words every fault of the records is told in.
class FaultTextTest : public QObject {
    Q_OBJECT
private slots:
    // What the windows show, word for word.
    void shown_data() {
        QTest::addColumn<Result>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("disk full")
            << Result::fail(Fault::DiskFull) << QStringLiteral("ディスクが いっぱいです。");
        QTest::newRow("folder") << Result::fail(Fault::CannotWrite, QStringLiteral("/home/a"))
                                << QStringLiteral("「/home/a」に かきこめません。");
        QTest::newRow("name taken")
            << Result::fail(Fault::NameTaken) << QStringLiteral("おなじ なまえが もう あります。");
        QTest::newRow("name rule")
            << Result::fail(Fault::NameRefused, QStringLiteral("なまえを いれてね。"))
            << QStringLiteral("なまえを いれてね。");
        QTest::newRow("teacher's names")
            << Result::fail(Fault::NamesFromTeacher)
            << QStringLiteral("なまえは せんせいが きめます。せんせいに いってね。");
        QTest::newRow("moved aside")
            << Result::fail(Fault::MovedAside, QStringLiteral("/d/records-old-1.sqlite"))
            << QStringLiteral(
                   "記録のファイルがこわれていて読めなかったため、新しいファイルで始めました。"
                   "前のファイルは「/d/records-old-1.sqlite」に残してあります。");
        QTest::newRow("unreadable runs")
            << Result::fail(Fault::Unreadable, QStringLiteral("3"))
            << QStringLiteral(
                   "この パソコンの きろくに よめない きろくが 3こ ありました。その きろくは "
                   "みせません。");
        QTest::newRow("server away")
            << Result::fail(Fault::ServerAway)
            << QStringLiteral(
                   "がっこうの サーバーに つながりません。きろくは この パソコンに のこして、"
                   "つながったら おくります。");
        QTest::newRow("server not proven")
            << Result::fail(Fault::ServerUnproven)
            << QStringLiteral(
                   "がっこうの サーバーを たしかめられません。なまえも パスワードも おくって "
                   "いません。かんりしゃに しらせてください。きろくは のこして あります。");
        QTest::newRow("class") << Result::fail(Fault::NoClass, QStringLiteral("2くみ"))
                               << QStringLiteral(
                                      "クラス「2くみ」が がっこうの サーバーに ありません（または "
                                      "みることが できません）。かんりしゃに しらせてください。");
        QTest::newRow("server's words")
            << Result::fail(Fault::ServerRefused, QStringLiteral("violates check"))
            << QStringLiteral("がっこうの サーバーが うけつけませんでした（violates check）。");
        // The server's refusals by the part it named, never in its own words.
        QTest::newRow("a time refused")
            << Result::fail(Fault::DataRefused, QStringLiteral("time"))
            << QStringLiteral("がっこうの サーバーが きろくの「じかん」を うけつけませんでした。");
        QTest::newRow("a name refused")
            << Result::fail(Fault::DataRefused, QStringLiteral("name"))
            << QStringLiteral(
                   "がっこうの サーバーが その なまえを うけつけませんでした。ほかの なまえに "
                   "してください。");
        QTest::newRow("a refusal naming no part")
            << Result::fail(Fault::DataRefused, QString())
            << QStringLiteral("がっこうの サーバーが その きろくを うけつけませんでした。");
        QTest::newRow("csv") << Result::fail(Fault::NotWritten, QStringLiteral("No space"))
                             << QStringLiteral(
                                    "きろくを ファイルに かきだせませんでした（No space）。");
        QTest::newRow("nothing wrong") << Result{} << QString();
    }
    void shown() {
        QFETCH(Result, fault);
        QFETCH(QString, text);
        QCOMPARE(faultText(fault), text);
    }

    // Every kind has words of its own: two kinds told alike could not be told apart. The rules'
    // own words are the detail itself, so those three are alike only by their detail.
    void everyKindHasItsOwnText() {
        const QSet<Fault> rulesWords{Fault::NameRefused, Fault::PlanRefused, Fault::SettingsWrong};
        QHash<QString, int> seen;
        for (int k = 1; k < records::faultKinds; ++k) {
            const Fault f = Fault(k);
            const QString detail = QStringLiteral("detail-%1").arg(k);
            const QString text = faultText(Result::fail(f, detail));
            QVERIFY2(!text.isEmpty(), qPrintable(QString::number(k)));
            if (rulesWords.contains(f)) {
                QCOMPARE(text, detail);
                continue;
            }
            const QString alone = faultText(Result::fail(f, QStringLiteral("x")));
            QVERIFY2(!seen.contains(alone),
                     qPrintable(QStringLiteral("%1 and %2").arg(seen.value(alone)).arg(k)));
            seen.insert(alone, k);
        }
    }

    // The teacher's window keeps nothing to send later and logs in as the teacher, so no text
    // of it speaks of runs kept on this machine or of this machine's rights; the rest it says
    // as the pupils' windows do.
    void theTeacherIsToldOnlyWhatIsTrueForIt() {
        const QString away = teacherFaultText(Result::fail(Fault::ServerAway));
        QVERIFY2(away.contains(QStringLiteral("つながりません")), qPrintable(away));
        QVERIFY2(away.contains(QStringLiteral("よみなおす")), qPrintable(away));
        for (int k = 1; k < records::faultKinds; ++k) {
            const QString text = teacherFaultText(Result::fail(Fault(k), QStringLiteral("x")));
            QVERIFY2(!text.isEmpty(), qPrintable(QString::number(k)));
            for (const char* pupils : {"のこして", "おくります", "この パソコン"})
                QVERIFY2(!text.contains(QString::fromUtf8(pupils)),
                         qPrintable(QStringLiteral("%1: %2").arg(k).arg(text)));
        }
        const Result taken = Result::fail(Fault::NameTaken);
        QCOMPARE(teacherFaultText(taken), faultText(taken));
    }

    // A drill's run that was not kept says so, why, and that the drill goes on.
    void notKept() {
        QCOMPARE(
            notKeptText(Result::fail(Fault::DiskFull)),
            QStringLiteral("きろくを のこせませんでした。ディスクが いっぱいです。れんしゅうは "
                           "いつもどおり できます。つぎに おわった ときに、もういちど "
                           "のこします。"));
    }
};

QTEST_MAIN(FaultTextTest)
#include "tst_faulttext.moc"
