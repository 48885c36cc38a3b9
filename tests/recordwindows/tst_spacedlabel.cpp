// SPDX-License-Identifier: GPL-3.0-or-later
// A label of Japanese written with spaces between words: its lines break at those spaces only,
// it is given the height its lines take, and its text stays as given.
#include "recordwindows/spacedlabel.h"

#include "shell/fonts.h"

#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

namespace {

QStringList words(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

}  // namespace

class TestSpacedLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }

    // Widths in letters: about a word, a few words, wider than the text.
    void breaksOnlyAtSpaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("letters");
        const QString prompt = QStringLiteral(
            "old.png の 1 ページめ: しるしの ない プリントなら、ばんごうを いれてください。");
        QTest::newRow("prompt, narrow") << prompt << 8;
        QTest::newRow("prompt, a few words") << prompt << 20;
        QTest::newRow("prompt, wide") << prompt << 80;
        QTest::newRow("ideographic spaces")
            << QStringLiteral(
                   "わからない ますが 3 こ あります。　まるか ばつか からに してください。")
            << 12;
        QTest::newRow("a word wider than the label")
            << QStringLiteral(
                   "スキャナーが みつかりません。でんげんと ケーブルを たしかめてください。")
            << 4;
        QTest::newRow("two lines given") << QStringLiteral(
                                                "2:00 は 2ふん、0:15 は 15びょう。\n"
                                                "からに すると もとに もどります。")
                                         << 10;
    }
    void breaksOnlyAtSpaces() {
        QFETCH(QString, text);
        QFETCH(int, letters);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new SpacedLabel(text, &window);
        layout->addWidget(label);
        layout->addStretch(1);
        const int width = letters * label->fontMetrics().horizontalAdvance(QChar(0x3042));
        window.resize(width + 2 * layout->contentsMargins().left(), 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label->text(), text);
        const QStringList lines = label->lines(label->contentsRect().width());
        QStringList shown;
        for (const QString& line : lines) shown << words(line);
        QCOMPARE(shown, words(text));
        QVERIFY2(
            label->height() >= int(lines.size()) * label->fontMetrics().lineSpacing(),
            qPrintable(QStringLiteral("%1 lines in %2 px").arg(lines.size()).arg(label->height())));
        // Every line but a word too wide for it fits the label.
        for (const QString& line : lines)
            if (words(line).size() > 1)
                QVERIFY2(label->fontMetrics().horizontalAdvance(line.trimmed()) <=
                             label->contentsRect().width(),
                         qPrintable(line));
    }
};

QTEST_MAIN(TestSpacedLabel)
#include "tst_spacedlabel.moc"
