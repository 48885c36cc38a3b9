// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/printjob.h"

#include "shell/savefile.h"
#include "shell/worker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>

namespace {
// Takes a print from the press to the queue in steps that alternate between two threads: the
// worker looks up the default printer, the window's thread paints the pages into a PDF in memory,
// and the worker writes that to a temporary file and submits it. The phase marks how far the job
// has come, and each way out passes through one function that returns it to idle and reports the
// outcome. The pages and their painter stay stored after the job, so the same content can still be
// saved as a PDF when printing failed.
constexpr int pdfDpi = 1200;

QString cannotPrint(const QString& printer, const QString& why) {
    if (printer.isEmpty()) return QStringLiteral("印刷できませんでした（%1）。").arg(why);
    return QStringLiteral("印刷できませんでした（プリンター「%1」: %2）。").arg(printer, why);
}

// A child of the application, so that the thread ends with it: a job still under way is waited
// for as long as any Worker waits.
class PrintThread : public QObject {
public:
    using QObject::QObject;
    Worker worker{QStringLiteral("print")};
};

// Asked on the window's thread only.
Worker& printWorker() {
    // QPointer turns null when the application deletes the thread object, so a later call makes a
    // new one instead of using a dangling pointer.
    static QPointer<PrintThread> thread;
    if (!thread) thread = new PrintThread(QCoreApplication::instance());
    return thread->worker;
}
}  // namespace

PrintJob::PrintJob(QString title, QObject* parent) : QObject(parent), title_(std::move(title)) {}

bool PrintJob::ready() const {
    // The timer is invalid until a job has first been submitted, so the guard cannot block before
    // then. With 1000 ms, a press 400 ms after a hand-over is dropped and one at 1000 ms is taken.
    return !busy() && !(handedOver_.isValid() && handedOver_.elapsed() < repeatGuardMsecs);
}

bool PrintJob::print(int pages, PaintPage paint) {
    if (!ready() || pages < 1) return false;
    pages_ = pages;
    paint_ = std::move(paint);
    // Set before the signal, so that a slot that calls busy() or print() already finds the job
    // under way.
    phase_ = Phase::Finding;
    emit busyChanged(true);
    printWorker().ask(
        this, [] { return printqueue::defaultPrinter(); },
        [this](const printqueue::Printer& printer) { found(printer); });
    return true;
}

// On true the job is already idle and finished has been emitted, so the caller must return without
// touching the phase.
bool PrintJob::fault(printqueue::Status status, const QString& printer, const QString& why) {
    using printqueue::Status;
    switch (status) {
        case Status::Ready:
            return false;
        case Status::NoPrinter:
            finish(Outcome::NoPrinter, QStringLiteral("プリンターが見つかりません。"));
            break;
        case Status::NoAnswer:
            finish(Outcome::NoAnswer, QStringLiteral("プリンターの サーバーが こたえません。"));
            break;
        case Status::Refused:
            finish(Outcome::Refused, cannotPrint(printer, why));
            break;
        case Status::Failed:
            finish(Outcome::Failed, cannotPrint(printer, why));
            break;
    }
    return true;
}

void PrintJob::found(const printqueue::Printer& printer) {
    if (fault(printer.status, printer.name, printer.why)) return;
    // Painted here, where the pages' owner lives; the file is written and sent off this thread.
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    bool pageFailed = false;
    // The orientation is read here, not in print(), so a change made while the printer is being
    // looked up still affects this job.
    if (!paintPdf(content, &printer.layout, title_, pages_, paint_, orientation_, pageFailed))
        return finish(Outcome::Failed,
                      cannotPrint(printer.name,
                                  pageFailed ? QStringLiteral("ページを作れませんでした")
                                             : QStringLiteral("なかみを つくれませんでした。")));
    phase_ = Phase::Sending;
    // The task owns copies of the bytes, name and title, because the buffer goes when this
    // function returns and the task runs on another thread.
    printWorker().ask(
        this,
        [bytes = content.data(), name = printer.name, title = title_] {
            // The job's file lives until it has been sent, even if this job goes first.
            const QTemporaryDir dir;
            if (!dir.isValid())
                return printqueue::Sent{printqueue::Status::Failed, dir.errorString()};
            const QString file = dir.filePath(QStringLiteral("print.pdf"));
            // A short write counts as failure, so a truncated PDF is not submitted.
            const QString why = savefile::save(
                file, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
            if (!why.isEmpty()) return printqueue::Sent{printqueue::Status::Failed, why};
            return printqueue::submit(name, file, title);
        },
        [this, name = printer.name](const printqueue::Sent& result) { sent(result, name); });
}

void PrintJob::sent(const printqueue::Sent& result, const QString& printer) {
    if (fault(result.status, printer, result.why)) return;
    // Started only after a successful submission, so a failed job can be retried at once.
    handedOver_.start();
    finish(Outcome::Printed, {});
}

void PrintJob::finish(Outcome outcome, const QString& message) {
    // Idle comes before both signals, and busyChanged before finished: a slot that opens a dialog
    // on finished does so with the busy notice already gone.
    phase_ = Phase::Idle;
    emit busyChanged(false);
    // cppcheck takes `emit` for a type and this for a variable hiding the signal.
    // cppcheck-suppress shadowFunction
    emit finished(outcome, message);
}

bool PrintJob::paintPdf(QIODevice& out, const QPageLayout* layout, const QString& title, int pages,
                        const PaintPage& paint, QPageLayout::Orientation orientation,
                        bool& pageFailed) {
    QPdfWriter pdf(&out);
    if (layout) pdf.setPageLayout(*layout);
    // Across the paper when asked; otherwise as the printer's paper lies.
    if (orientation == QPageLayout::Landscape) pdf.setPageOrientation(orientation);
    pdf.setResolution(pdfDpi);
    pdf.setCreator(title);
    pdf.setTitle(title);
    // Declared after the writer, so an early return destroys the painter before its device.
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    for (int page = 0; page < pages; ++page) {
        // The writer starts on its first page, so three pages need only two calls.
        if (page > 0 && !pdf.newPage()) return false;
        // Without the save and restore, a scale set by one page would multiply into the next.
        painter.save();
        const bool painted = paint(painter, pdf, page);
        painter.restore();
        if (!painted) {
            pageFailed = true;
            return false;
        }
    }
    return painter.end();
}

QString PrintJob::writePdf(const QString& path, const QPageLayout* layout, const QString& title,
                           int pages, const PaintPage& paint,
                           QPageLayout::Orientation orientation) {
    bool pageFailed = false;
    const QString why = savefile::save(path, [&](QIODevice& out) {
        return paintPdf(out, layout, title, pages, paint, orientation, pageFailed);
    });
    // A page that cannot be painted also makes the save fail, so its more exact reason takes
    // precedence.
    return pageFailed ? QStringLiteral("ページを作れませんでした") : why;
}

void PrintJob::savePdfLater(const QObject* context, const QString& path,
                            std::function<void(QString message)> done) const {
    // Failures found before the file is written call done at once, before this function returns;
    // otherwise the answer comes later.
    if (!paint_ || pages_ < 1) return done(QStringLiteral("ページが ありません。"));
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    bool pageFailed = false;
    // No printer layout is passed, so the writer's default page applies.
    if (!paintPdf(content, nullptr, title_, pages_, paint_, orientation_, pageFailed))
        return done(savefile::failureText(path,
                                          pageFailed
                                              ? QStringLiteral("ページを作れませんでした")
                                              : QStringLiteral("なかみを つくれませんでした。"),
                                          QStringLiteral("PDF ファイル")));
    savefile::saveLater(
        context, path, content.data(), [path, done = std::move(done)](const QString& why) {
            done(why.isEmpty() ? QString()
                               : savefile::failureText(path, why, QStringLiteral("PDF ファイル")));
        });
}

// Needs an earlier accepted print(), which stores the pages; before that the answer is the message
// for no pages.
QString PrintJob::savePdf(const QString& path) const {
    return savePdf(path, title_, pages_, paint_, orientation_);
}

QString PrintJob::savePdf(const QString& path, const QString& title, int pages,
                          const PaintPage& paint, QPageLayout::Orientation orientation) {
    if (!paint || pages < 1) return QStringLiteral("ページが ありません。");
    const QString why = writePdf(path, nullptr, title, pages, paint, orientation);
    return why.isEmpty() ? QString()
                         : savefile::failureText(path, why, QStringLiteral("PDF ファイル"));
}
