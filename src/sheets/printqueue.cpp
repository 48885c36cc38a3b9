// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/printqueue.h"

#include <QLibrary>

#include <cups/cups.h>

namespace printqueue {

namespace {
constexpr int stoppedState = 5;  // IPP printer-state "stopped"

// The CUPS library is loaded at the first print, not at start-up: it brings some twenty
// libraries with it, and most runs never print.
struct Cups {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsPrintFile) printFile = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    bool loaded = false;  // every function found
};

const Cups& cups() {
    static const Cups c = [] {
        Cups c;
        QLibrary lib(QStringLiteral("cups"), 2);
        if (!lib.load()) return c;
        c.getNamedDest =
            reinterpret_cast<decltype(c.getNamedDest)>(lib.resolve("cupsGetNamedDest"));
        c.getOption = reinterpret_cast<decltype(c.getOption)>(lib.resolve("cupsGetOption"));
        c.freeDests = reinterpret_cast<decltype(c.freeDests)>(lib.resolve("cupsFreeDests"));
        c.printFile = reinterpret_cast<decltype(c.printFile)>(lib.resolve("cupsPrintFile"));
        c.lastErrorString =
            reinterpret_cast<decltype(c.lastErrorString)>(lib.resolve("cupsLastErrorString"));
        c.loaded = c.getNamedDest && c.getOption && c.freeDests && c.printFile && c.lastErrorString;
        return c;
    }();
    return c;
}

const QString noCups = QStringLiteral("印刷のしくみ（CUPS）が使えません");
}  // namespace

QString problem(const QString& printer) {
    const Cups& c = cups();
    if (!c.loaded) return noCups;
    const QByteArray name = printer.toUtf8();
    cups_dest_t* dest = c.getNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest) return QStringLiteral("見つかりません");
    QString why;
    const char* accepting =
        c.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = c.getOption("printer-state", dest->num_options, dest->options);
    if (accepting && QByteArray(accepting) == "false")
        why = QStringLiteral("印刷を受けつけていません");
    else if (state && QByteArray(state).toInt() == stoppedState)
        why = QStringLiteral("止まっています");
    c.freeDests(1, dest);
    return why;
}

QString submit(const QString& printer, const QString& pdfFile, const QString& title) {
    const Cups& c = cups();
    if (!c.loaded) return noCups;
    const int job = c.printFile(printer.toUtf8().constData(), pdfFile.toLocal8Bit().constData(),
                                title.toUtf8().constData(), 0, nullptr);
    if (job > 0) return {};
    return QString::fromUtf8(c.lastErrorString());
}

}  // namespace printqueue
