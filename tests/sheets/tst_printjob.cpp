// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/printjob.h"
#include "support/pdf.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Drives one print job without a window, where no printer can be found: the job has to report that
// through its signals, and the pages given to print() must still be there for savePdf() to write
// afterwards.
class TestPrintJob : public QObject {
    Q_OBJECT
private slots:
    void withoutAServerTheFewPagesAreSavedAsOnePdf();
};

void TestPrintJob::withoutAServerTheFewPagesAreSavedAsOnePdf() {
    // A print server where none listens, so the machine's own is never asked.
    QTemporaryDir dir;
    qputenv("CUPS_SERVER", QFile::encodeName(dir.filePath(QStringLiteral("cups.sock"))));
    PrintJob job(QStringLiteral("ロッカム百ます"));
    QList<bool> busy;
    QStringList said;
    connect(&job, &PrintJob::busyChanged, this, [&](bool b) { busy << b; });
    connect(&job, &PrintJob::finished, this, [&](PrintJob::Outcome outcome, const QString& text) {
        // A mismatch returns from this lambda only, so said stays empty and the wait below fails
        // as well.
        QCOMPARE(outcome, PrintJob::Outcome::NoPrinter);
        said << text;
    });
    int painted = 0;
    // The job calls this again from savePdf(), after print() has returned, so painted must outlive
    // both calls. Pages count from 0: page 3 draws "page4".
    QVERIFY(job.print(4, [&](QPainter& painter, QPagedPaintDevice&, int page) {
        ++painted;
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        painter.drawText(QPointF(0, painter.fontMetrics().ascent()),
                         QStringLiteral("page%1").arg(page + 1));
        return true;
    }));
    QVERIFY(job.busy());
    QTRY_COMPARE(said, QStringList{QStringLiteral("プリンターが見つかりません。")});
    QCOMPARE(busy, (QList<bool>{true, false}));
    QCOMPARE(painted, 0);  // no printer, no pages made for it
    QVERIFY(job.ready());  // nothing went to a printer: a press prints at once

    const QString file = dir.filePath(QStringLiteral("pages.pdf"));
    QCOMPARE(job.savePdf(file), QString());
    QCOMPARE(pdf::pages(file), 4);
    for (int page = 1; page <= 4; ++page)
        QCOMPARE(pdf::text(file, page).trimmed(), QStringLiteral("page%1").arg(page));

    // Opening /dev/full succeeds but writing to it reports a full disk, so this reaches the
    // failure that comes after opening.
    const QString message = job.savePdf(QStringLiteral("/dev/full"));
    QVERIFY2(message.contains(QStringLiteral("/dev/full")), qPrintable(message));
}

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
