#include "sheets/printqueue.h"

#include <cups/cups.h>

namespace printqueue {

namespace {
constexpr int stoppedState = 5;  // IPP printer-state "stopped"
}

QString problem(const QString& printer) {
    const QByteArray name = printer.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest) return QStringLiteral("見つかりません");
    QString why;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    if (accepting && QByteArray(accepting) == "false")
        why = QStringLiteral("印刷を受けつけていません");
    else if (state && QByteArray(state).toInt() == stoppedState)
        why = QStringLiteral("止まっています");
    cupsFreeDests(1, dest);
    return why;
}

QString submit(const QString& printer, const QString& pdfFile, const QString& title) {
    const int job = cupsPrintFile(printer.toUtf8().constData(), pdfFile.toLocal8Bit().constData(),
                                  title.toUtf8().constData(), 0, nullptr);
    if (job > 0) return {};
    return QString::fromUtf8(cupsLastErrorString());
}

}  // namespace printqueue
