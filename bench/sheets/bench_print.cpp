// A print run from the unit button to the painted worksheet, and one print of the sheet to a
// PDF file, for each kind of sheet.
#include "sheets/printjob.h"
#include "support/sheet.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

class BenchPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void unitButtonToPaintedSheet_data() { sheets(); }
    void unitButtonToPaintedSheet() {
        QFETCH(int, menumode);
        QFETCH(int, button);
        QBENCHMARK {
            Program p;
            Form12* f = printRun(p, menumode, button);
            f->repaint();
        }
    }
    void printToPdf_data() { sheets(); }
    void printToPdf() {
        QFETCH(int, menumode);
        QFETCH(int, button);
        Program p;
        Form12* f = printRun(p, menumode, button);
        f->Command3_Click();
        QTemporaryDir dir;
        QBENCHMARK {
            QPdfWriter writer(dir.filePath(QStringLiteral("sheet.pdf")));
            writer.setResolution(1200);
            f->printPage(writer);
        }
    }

    // What a print of a whole worksheet set paints on the window's thread before the job is
    // sent: 80 pages into one PDF file.
    void eightyPagesToOnePdf() {
        Program p;
        Form12* f = printRun(p, 2, 2);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("set.pdf"));
        QBENCHMARK {
            PrintJob::savePdf(
                file, f->windowTitle(), 80, [f](QPainter& painter, QPagedPaintDevice&, int) {
                    f->render(&painter, QPoint(), QRegion(f->rect()), QWidget::DrawChildren);
                    return true;
                });
        }
    }

private:
    static void sheets() {
        QTest::addColumn<int>("menumode");
        QTest::addColumn<int>("button");
        QTest::newRow("hundred-square sheet") << 2 << 2;
        QTest::newRow("hundred-problem sheet") << 3 << 49;
    }
};

QTEST_MAIN(BenchPrint)
#include "bench_print.moc"
