// SPDX-License-Identifier: GPL-3.0-or-later
#include "corpus.h"
#include "recordwindows/paperreview.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/wiring.h"
#include "sheets/numberedset.h"
#include "shell/fonts.h"
#include "storage/sqlitestore.h"
#include "support/fits.h"
#include "support/keptprogram.h"
#include "support/program.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
using paper::Mark;

Mark afterClick(Mark m) {
    return m == Mark::Right ? Mark::Wrong : m == Mark::Wrong ? Mark::Empty : Mark::Right;
}

void clickCell(PaperSheetView* view, int cell) {
    QTest::mouseClick(view, Qt::LeftButton, {}, view->placeOf(cell).center().toPoint());
}

// Clicks the cell until it shows the mark; false when it never does.
bool markAs(PaperSheetView* view, int cell, Mark m) {
    for (int i = 0; i < 4 && view->cells()[std::size_t(cell)].mark != m; ++i) clickCell(view, cell);
    return view->cells()[std::size_t(cell)].mark == m;
}
}  // namespace

class TestPaperReview : public QObject {
    Q_OBJECT
private slots:
    void aStackIsCheckedAndKeptSheetBySheet();
    void theRecordsWindowKeepsAConfirmedSheetWithItsWrongProblems();
};

// Two sheets and a page with none: the first sheet shown with its cells, unsure ones first;
// kept only with every cell decided and a time, as a run of the child chosen whose wrong
// problems are the cells marked wrong or empty; then the next sheet, the bad page said.
void TestPaperReview::aStackIsCheckedAndKeptSheetBySheet() {
    fonts::installSubstitutes();
    corpus::Maker maker;
    QTemporaryDir dir;
    const sheetnumber::Number first{6, false, 2024}, second{18, true, 77};
    const QString a = dir.filePath(QStringLiteral("a.png")),
                  b = dir.filePath(QStringLiteral("b.jpg"));
    const QString blank = dir.filePath(QStringLiteral("blank.png"));
    QVERIFY(maker.printed(first, 150).save(a));
    QVERIFY(maker.printed(second, 150).save(b));
    QImage white(600, 800, QImage::Format_Grayscale8);
    white.fill(255);
    QVERIFY(white.save(blank));

    PaperReviewWindow w({{1, QStringLiteral("あおき"), 2}, {2, QStringLiteral("いとう"), 3}}, 2);
    w.show();
    QCOMPARE(w.childBox->currentText(), QStringLiteral("いとう"));
    QVERIFY(!w.keepButton->isEnabled());
    QSignalSpy kept(&w, &PaperReviewWindow::confirmed);
    w.read({a, blank, b});
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->cells().empty(), 20000);
    QVERIFY(w.keepButton->isEnabled());
    QVERIFY(w.status->text().contains(sheetnumber::encode(first)));
    QCOMPARE(w.view->cells().size(), paper::answerCells(first).size());
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));

    PaperSheetView* view = w.view;
    const Mark before = view->cells()[0].mark;
    clickCell(view, 0);
    QCOMPARE(view->cells()[0].mark, afterClick(before));
    QCOMPARE(view->chosen(), 0);
    // Unsure cells are visited first, each group in the sheet's order.
    const std::vector<int> order = view->visitOrder();
    QCOMPARE(order.size(), view->cells().size());
    bool pastUnsure = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool unsure = view->cells()[std::size_t(order[i])].mark == Mark::Unsure;
        QVERIFY(!(unsure && pastUnsure));
        pastUnsure = pastUnsure || !unsure;
        if (i > 0 && (view->cells()[std::size_t(order[i - 1])].mark == Mark::Unsure) == unsure)
            QVERIFY(order[i - 1] < order[i]);
    }
    if (!order.empty() && view->cells()[std::size_t(order.front())].mark == Mark::Unsure) {
        QVERIFY(w.keep().contains(QStringLiteral("わからない")));
        QCOMPARE(kept.count(), 0);
    }

    QVERIFY(markAs(view, 0, Mark::Wrong));
    QVERIFY(markAs(view, 1, Mark::Empty));
    for (int i = 2; i < int(view->cells().size()); ++i) QVERIFY(markAs(view, i, Mark::Right));
    w.minutes->setValue(0);
    w.seconds->setValue(0);
    QVERIFY(w.keep().contains(QStringLiteral("じかん")));
    w.minutes->setValue(1);
    w.seconds->setValue(35);
    w.childBox->setCurrentIndex(0);
    const std::vector<paper::MarkedCell> cells = view->cells();
    QVERIFY(w.keep().isEmpty());
    QCOMPARE(kept.count(), 1);
    const auto run = kept.takeFirst().at(0).value<PaperReviewWindow::Confirmed>();
    QCOMPARE(run.child, qint64(1));
    QCOMPARE(run.number, first);
    QCOMPARE(run.seconds, 95);
    Module1 m;
    sheetnumber::makeset(first, m);
    const std::vector<records::Fact> wrong{records::factAt(m, 6, cells[0].cell.problem),
                                           records::factAt(m, 6, cells[1].cell.problem)};
    QVERIFY(run.wrong == wrong);

    // The next sheet comes, and the page without one is said.
    QTRY_VERIFY_WITH_TIMEOUT(w.status->text().contains(sheetnumber::encode(second)), 20000);
    QCOMPARE(view->cells().size(), paper::answerCells(second).size());
    QTRY_VERIFY_WITH_TIMEOUT(w.status->text().contains(QStringLiteral("みつかりません")), 20000);
    QVERIFY(w.status->text().contains(QStringLiteral("blank.png")));
    QTest::keyClick(&w, Qt::Key_PageDown);
    QVERIFY(view->cells().empty());
    QVERIFY(!w.keepButton->isEnabled());
    QVERIFY(!w.keep().isEmpty());
    QCOMPARE(kept.count(), 0);
    QVERIFY2(fits::cutTexts(&w).isEmpty(), qPrintable(fits::cutTexts(&w).join(u'\n')));
}

// From the paper dialog of "きろく" to the review window, and a sheet confirmed there to a
// paper run in the family's file, its wrong problems with it.
void TestPaperReview::theRecordsWindowKeepsAConfirmedSheetWithItsWrongProblems() {
    KeptProgram program;
    auto& wiring = program.wiring;
    records::RecordsWindow w(wiring.keeper, records::guestId);
    w.show();
    QVERIFY(QTest::qWaitFor([&w] { return !w.busy(); }, 10000));

    QTimer::singleShot(0, [] {
        auto* read =
            QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("readPaper"));
        if (read) read->click();
    });
    w.paperClick();
    PaperReviewWindow* review = nullptr;
    QTRY_VERIFY((review = w.findChild<PaperReviewWindow*>()) != nullptr);
    QCOMPARE(review->childBox->currentData().toLongLong(), records::guestId);

    corpus::Maker maker;
    const sheetnumber::Number n{12, false, 99};
    const QString file = program.dir.filePath(QStringLiteral("sheet.png"));
    QVERIFY(maker.printed(n, 150).save(file));
    review->read({file});
    QTRY_VERIFY_WITH_TIMEOUT(!review->view->cells().empty(), 20000);
    for (int i = 0; i < int(review->view->cells().size()); ++i)
        QVERIFY(markAs(review->view, i, i == 4 ? Mark::Wrong : Mark::Right));
    review->minutes->setValue(2);
    const int problem = review->view->cells()[4].cell.problem;
    QVERIFY(review->keep().isEmpty());
    QVERIFY(QTest::qWaitFor([&w] { return !w.busy(); }, 10000));
    wiring.keeper.flush();

    const QList<records::Run> runs = program.stored();
    QCOMPARE(runs.size(), 1);
    const records::Run& r = runs[0];
    QCOMPARE(r.source, records::Source::Paper);
    QCOMPARE(r.sheetNo, sheetnumber::encode(n));
    QCOMPARE(r.seconds, 120);
    QCOMPARE(r.wrongCount, 1);
    Module1 m;
    sheetnumber::makeset(n, m);
    QVERIFY(r.wrong == std::vector<records::Fact>{records::factAt(m, 12, problem)});
}

QTEST_MAIN(TestPaperReview)
#include "tst_paperreview.moc"
