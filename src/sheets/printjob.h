// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sheets/printqueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;

// Prints pages on the default CUPS queue as one job without holding up the window: finding the
// printer and sending the job run on a worker thread with short time-outs, and the pages are
// painted here, on the window's thread, once the printer's paper is known. A window keeps one
// PrintJob for its print button:
//
//     job = new PrintJob(windowTitle(), this);
//     connect(job, &PrintJob::busyChanged, printingLabel, &QWidget::setVisible);
//     connect(job, &PrintJob::finished, this, [this](PrintJob::Outcome o, const QString& text) {
//         if (o != PrintJob::Outcome::Printed && askToSave(text)) job->savePdf(chosenPath());
//     });
//     job->print(pageCount, [data](QPainter& p, QPagedPaintDevice& device, int page) {
//         ... paint page `page` (0 first) of data ...; return true;
//     });
//
// The painter stands on the device at the top left of the printable area, at the device's
// resolution. The pages are painted a moment after print() returns, so paint them from data
// that does not change meanwhile (a snapshot of the window, a copied set). A print() while a job
// is under way, or within a second after the last one went to the printer, is dropped: one
// press, one print, however often the button is hit.
//
// Every PrintJob sends through one print worker that lives as long as the application: a
// window that goes while the server keeps its job waiting is not held up by it, and the print
// server is asked one thing at a time.
class PrintJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Printed,    // handed to the printer's queue
        NoPrinter,  // no default printer, or no print server at all
        Refused,    // the queue is stopped or refuses jobs
        NoAnswer,   // the print server did not answer in time
        Failed,     // the pages could not be made, or CUPS could not be used
    };
    using PaintPage = std::function<bool(QPainter& painter, QPagedPaintDevice& device, int page)>;

    explicit PrintJob(QString title, QObject* parent = nullptr);

    // Starts printing; false, and nothing done, when the press is to be dropped.
    bool print(int pages, PaintPage paint);
    // Whether print() would start a job now.
    bool ready() const;
    bool busy() const { return phase_ != Phase::Idle; }

    // The pages of the last print() as a PDF file at `path`, whole or not at all. Empty when it
    // is saved, else a message for the user naming the file and why.
    QString savePdf(const QString& path) const;
    // The same for any pages, without printing.
    static QString savePdf(const QString& path, const QString& title, int pages,
                           const PaintPage& paint,
                           QPageLayout::Orientation orientation = QPageLayout::Portrait);
    // The same off the window's thread: the pages are painted here into memory, and the file is
    // written on the thread that writes the user's files (see savefile::saveLater); done gets
    // savePdf's answer on context's thread while context exists.
    void savePdfLater(const QObject* context, const QString& path,
                      std::function<void(QString message)> done) const;
    // Pages of the next print() across the paper (a wide table), or as the paper lies.
    void setOrientation(QPageLayout::Orientation o) { orientation_ = o; }

    // Wait for the print server's answer; tests shorten the guard against a second press.
    static constexpr int repeatGuardMsecs = 1000;

signals:
    void busyChanged(bool busy);
    // The outcome and, unless printed, a message for the user.
    void finished(PrintJob::Outcome outcome, const QString& message);

private:
    enum class Phase { Idle, Finding, Sending };
    void found(const printqueue::Printer& printer);
    void sent(const printqueue::Sent& sent, const QString& printer);
    void finish(Outcome outcome, const QString& message);
    // Finishes with the fault's outcome and message; false when the status is no fault.
    bool fault(printqueue::Status status, const QString& printer, const QString& why);
    // Empty when the pages are in `path`, else why not.
    static QString writePdf(const QString& path, const QPageLayout* layout, const QString& title,
                            int pages, const PaintPage& paint,
                            QPageLayout::Orientation orientation);
    // The pages as a PDF into out; false when they could not be made, pageFailed when a page
    // could not be painted.
    static bool paintPdf(QIODevice& out, const QPageLayout* layout, const QString& title, int pages,
                         const PaintPage& paint, QPageLayout::Orientation orientation,
                         bool& pageFailed);

    QString title_;
    int pages_ = 0;
    PaintPage paint_;
    Phase phase_ = Phase::Idle;
    QElapsedTimer handedOver_;
    QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
};
