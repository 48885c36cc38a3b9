/*
 * Finds the default CUPS queue and sends PDF files to it, through library functions looked up by
 * name at run time. Both entry points go the same way: they take the shared function table from
 * cups(), end with Failed when it is incomplete, then open a Connection that lasts for that one
 * call. CUPS reports a time-out much like other failures, so the Connection notes time-outs
 * itself, and its silent() is asked after a failed call to tell NoAnswer from NoPrinter or
 * Refused. Only the function table is shared between calls.
 */
#include "sheets/printqueue.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QMarginsF>
#include <QSizeF>

#include <cups/cups.h>

#include <memory>

namespace printqueue {

namespace {
constexpr int stoppedState = 5;  // IPP printer-state "stopped"
// Milliseconds, as httpConnect2 takes them; httpSetTimeout takes seconds as a double, hence the
// different type below.
constexpr int connectMsecs = 3000;
constexpr double answerSeconds = 3.0;

// The CUPS library is loaded at the first print, not at start-up: it brings some twenty
// libraries with it, and most runs never print.
struct Cups {
    decltype(&cupsSetServer) setServer = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&httpSetTimeout) setTimeout = nullptr;
    decltype(&httpClose) close = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&ippNewRequest) newRequest = nullptr;
    decltype(&ippAddString) addString = nullptr;
    decltype(&ippAddStrings) addStrings = nullptr;
    decltype(&cupsDoRequest) doRequest = nullptr;
    decltype(&ippFindAttribute) findAttribute = nullptr;
    decltype(&ippGetCollection) getCollection = nullptr;
    decltype(&ippGetInteger) getInteger = nullptr;
    decltype(&ippDelete) deleteIpp = nullptr;
    decltype(&cupsPrintFile2) printFile = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    bool loaded = false;  // every function found
};

// The cast takes its type from the field, so nothing checks that the name belongs to that field: a
// wrong pair compiles and fails only when called. Once one lookup fails, `all` stays false through
// the later ones.
template <class F>
void resolve(QLibrary& lib, F& f, const char* name, bool& all) {
    f = reinterpret_cast<F>(lib.resolve(name));
    all = all && f;
}

const Cups& cups() {
    // A static local is initialised once even when several threads arrive together, so the first
    // print may come from any thread. A failed load is kept too: it is not tried again while the
    // program runs.
    static const Cups c = [] {
        Cups c;
        // Destroying a QLibrary does not unload the library, so the pointers stay good after this
        // local object is gone.
        QLibrary lib(QStringLiteral("cups"), 2);
        if (!lib.load()) return c;
        bool all = true;
        resolve(lib, c.setServer, "cupsSetServer", all);
        resolve(lib, c.server, "cupsServer", all);
        resolve(lib, c.port, "ippPort", all);
        resolve(lib, c.encryption, "cupsEncryption", all);
        resolve(lib, c.connect, "httpConnect2", all);
        resolve(lib, c.setTimeout, "httpSetTimeout", all);
        resolve(lib, c.close, "httpClose", all);
        resolve(lib, c.getNamedDest, "cupsGetNamedDest", all);
        resolve(lib, c.getOption, "cupsGetOption", all);
        resolve(lib, c.freeDests, "cupsFreeDests", all);
        resolve(lib, c.newRequest, "ippNewRequest", all);
        resolve(lib, c.addString, "ippAddString", all);
        resolve(lib, c.addStrings, "ippAddStrings", all);
        resolve(lib, c.doRequest, "cupsDoRequest", all);
        resolve(lib, c.findAttribute, "ippFindAttribute", all);
        resolve(lib, c.getCollection, "ippGetCollection", all);
        resolve(lib, c.getInteger, "ippGetInteger", all);
        resolve(lib, c.deleteIpp, "ippDelete", all);
        resolve(lib, c.printFile, "cupsPrintFile2", all);
        resolve(lib, c.lastErrorString, "cupsLastErrorString", all);
        c.loaded = all;
        return c;
    }();
    return c;
}

const QString noCups = QStringLiteral("印刷のしくみ（CUPS）が使えません");

// A connection to the server whose every wait for an answer ends after a few seconds.
class Connection {
public:
    explicit Connection(const Cups& c) : c_(c) {
        // The server is read again each time: a thread of the pool keeps it from its last use.
        c.setServer(nullptr);
        QElapsedTimer clock;
        clock.start();
        // Blocks until connected, refused or out of time; AF_UNSPEC allows both IPv4 and IPv6.
        // setServer has to come first, because c.server() gives the name it has just reset.
        http_ = c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, connectMsecs,
                          nullptr);
        if (!http_) {
            // The null result does not say why it failed, so the time spent decides, with 100 ms
            // of slack: a failure after 2950 ms counts as a time-out, one after 5 ms as no server.
            connectTimedOut_ = clock.elapsed() >= connectMsecs - 100;
            return;
        }
        // CUPS keeps `this` for the callback, so the object must stay at its address while the
        // connection is open.
        c.setTimeout(http_, answerSeconds, &Connection::givesUp, this);
    }
    ~Connection() {
        if (http_) c_.close(http_);
    }
    // A copy would close the same http_t twice, and the time-out callback would still point at the
    // first object.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Null when the connection failed; callers test it before any request.
    http_t* http() const { return http_; }
    // Whether the server was reached but did not answer in time.
    bool silent() const { return connectTimedOut_ || timedOut_; }

private:
    // Returning 0 tells CUPS to give up instead of waiting for another period. The flag is never
    // cleared, so one time-out marks the connection as silent for the rest of its life.
    static int givesUp(http_t*, void* self) {
        static_cast<Connection*>(self)->timedOut_ = true;
        return 0;
    }
    const Cups& c_;
    http_t* http_ = nullptr;
    bool connectTimedOut_ = false;
    bool timedOut_ = false;
};

// The fallback when the queue names no usable paper: A4 with no margins.
QPageLayout defaultLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

// The queue's default paper and margins, from its media-col-default (hundredths of a millimetre).
QPageLayout paperOf(const Cups& c, const Connection& connection, const char* uri) {
    ipp_t* request = c.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    const char* const wanted[] = {"media-col-default"};
    c.addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                 wanted);
    // cupsDoRequest frees the request whatever the outcome, so only the answer is left to delete
    // here.
    ipp_t* answer = c.doRequest(connection.http(), request, "/");
    QPageLayout layout = defaultLayout();
    // The fallback layout does not show that the request failed; the caller asks silent()
    // afterwards for that.
    if (!answer) return layout;
    // The values are nested: media-col-default holds the margins and a media-size collection,
    // which holds the two dimensions. Each step passes null on when its attribute is missing.
    ipp_attribute_t* col = c.findAttribute(answer, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
    ipp_t* media = col ? c.getCollection(col, 0) : nullptr;
    ipp_attribute_t* sizeAttr =
        media ? c.findAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
    ipp_t* size = sizeAttr ? c.getCollection(sizeAttr, 0) : nullptr;
    // Turns hundredths into millimetres, so 21000 becomes 210.0. A missing collection or attribute
    // gives 0, which means no margin, or for a dimension, no usable size.
    const auto number = [&](ipp_t* in, const char* name) {
        ipp_attribute_t* a = in ? c.findAttribute(in, name, IPP_TAG_INTEGER) : nullptr;
        return a ? c.getInteger(a, 0) / 100.0 : 0.0;
    };
    const double width = number(size, "x-dimension"), height = number(size, "y-dimension");
    if (width > 0 && height > 0) {
        layout = QPageLayout(
            QPageSize(QSizeF(width, height), QPageSize::Millimeter), QPageLayout::Portrait,
            QMarginsF(number(media, "media-left-margin"), number(media, "media-top-margin"),
                      number(media, "media-right-margin"), number(media, "media-bottom-margin")),
            QPageLayout::Millimeter);
    }
    // `media` and `size` point into the answer, so it is freed only once the layout has been built
    // from them.
    c.deleteIpp(answer);
    return layout;
}
}  // namespace

Printer defaultPrinter() {
    const Cups& c = cups();
    Printer printer;
    if (!c.loaded) {
        printer.status = Status::Failed;
        printer.why = noCups;
        return printer;
    }
    const Connection connection(c);
    if (!connection.http()) {
        printer.status = connection.silent() ? Status::NoAnswer : Status::NoPrinter;
        return printer;
    }
    // A null name asks for the default destination.
    cups_dest_t* dest = c.getNamedDest(connection.http(), nullptr, nullptr);
    if (!dest) {
        printer.status = connection.silent() ? Status::NoAnswer : Status::NoPrinter;
        return printer;
    }
    printer.name = QString::fromUtf8(dest->name);
    // An absent option gives a null pointer, which QByteArray turns into an empty array. That is
    // neither "false" nor state 5, so a queue that does not report these options is not refused.
    const auto option = [&](const char* name) {
        return QByteArray(c.getOption(name, dest->num_options, dest->options));
    };
    if (option("printer-is-accepting-jobs") == "false") {
        printer.status = Status::Refused;
        printer.why = QStringLiteral("印刷を受けつけていません");
    } else if (option("printer-state").toInt() == stoppedState) {
        printer.status = Status::Refused;
        printer.why = QStringLiteral("止まっています");
    } else {
        // The temporary QByteArray lives until the end of this statement, so the pointer is good
        // for the whole of paperOf.
        printer.layout = paperOf(c, connection, option("printer-uri-supported").constData());
        // Must come after paperOf, whose request may be the one that times out. If that request
        // fails in another way, the printer is still Ready, with the A4 fallback.
        printer.status = connection.silent() ? Status::NoAnswer : Status::Ready;
    }
    // The name and options belong to dest; by now what is needed of them has been copied into
    // printer.
    c.freeDests(1, dest);
    return printer;
}

Sent submit(const QString& printer, const QString& pdfFile, const QString& title) {
    const Cups& c = cups();
    if (!c.loaded) return {Status::Failed, noCups};
    const Connection connection(c);
    if (!connection.http()) return {connection.silent() ? Status::NoAnswer : Status::NoPrinter, {}};
    // The result is the job's number, or 0 on failure. The converted strings are temporaries that
    // last until the call returns.
    const int job =
        c.printFile(connection.http(), printer.toUtf8().constData(),
                    QFile::encodeName(pdfFile).constData(), title.toUtf8().constData(), 0, nullptr);
    if (job > 0) return {Status::Ready, {}};
    // Asked before the error text is used, since a time-out also gives job 0 and would otherwise
    // pass for a refusal.
    if (connection.silent()) return {Status::NoAnswer, {}};
    return {Status::Refused, QString::fromUtf8(c.lastErrorString())};
}

}  // namespace printqueue
