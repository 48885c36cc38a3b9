#pragma once

#include <QPageLayout>
#include <QString>

// The CUPS queue a print goes to, reached over a connection of its own with short time-outs, so
// that a server that takes the connection and never answers holds a caller for a few seconds, not
// a minute. Qt's own print path also reports a rejected job as printed; here a refusal is known.
// Every call blocks: make them off the user-interface thread. Any thread may call them.
namespace printqueue {

enum class Status {
    Ready,      // the printer takes the job, or took it
    NoPrinter,  // no server, or no default destination on it
    Refused,    // the queue is stopped or refuses jobs
    NoAnswer,   // the server took the connection and did not answer in time
    Failed,     // anything else, said in `why`
};

struct Printer {
    Status status = Status::NoPrinter;
    QString name;
    QString why;         // for Refused and Failed
    QPageLayout layout;  // the queue's default paper and margins
};

// The default destination: the user's choice (lpoptions, PRINTER) or the server's, as CUPS_SERVER
// or the client configuration names it.
Printer defaultPrinter();

struct Sent {
    Status status = Status::Failed;
    QString why;
};

// Sends a PDF file to the printer as one job.
Sent submit(const QString& printer, const QString& pdfFile, const QString& title);

}  // namespace printqueue
