// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What hyakumasu-scan, the program's scanning process, tells the program on its standard
// output. SANE's backends start threads of their own and keep process-wide state, so they run
// in that process and never in the program. Each message is one header line of ASCII (at most
// maxHeader bytes with its '\n'), and a page carries its picture after it:
//
//     hyakumasu-scan 1           first, the format's version
//     dpi D                      the scanner is open and scans at D dots per inch
//     progress P M               page P (1 first) is M permille done
//     page P N                   page P is whole: N bytes of binary PGM (P5, 8-bit grey) follow
//     end KIND                   the last message: how the scan ended (a kindName)
//
// Started with --list, it scans nothing and says each scanner it finds instead of pages:
//
//     scanner N                  N bytes of UTF-8 follow: SANE's name for it, '\n', its label
//
// After its end the process lets the scanner go and exits; one that takes more than a moment is
// killed, as a backend may hang there. The program sends nothing: closing the process's standard
// input, or SIGTERM, stops the scan.
// Anything else, a page whose picture is not the one announced, or a process that exits without
// its end is a broken one: the program keeps no page of it that was not whole.
namespace scan {

enum class Fault {
    None,
    NoScanner,    // none attached, or none that opens
    Busy,         // in use elsewhere, or warming up
    DeviceGone,   // an I/O error: unplugged or switched off mid-scan
    FeederEmpty,  // the feeder was asked for and holds no paper
    Jammed,       // paper stuck in the feeder
    Cancelled,
    Failed,  // anything else the scanner said no to
    Broken,  // the scanning process died, hung, or said what is no message
};

enum class Source {
    Glass,
    Feeder,
    // The feeder when it holds paper, else the glass; one page from the glass.
    Either,
};

inline constexpr int version = 1;
inline constexpr int maxHeader = 80;
// The most pixels a scanned page may have: a 600 dpi A4 page with room to spare.
inline constexpr qint64 maxPixels = 80'000'000;

// The word of a kind in "end KIND", and back; nullopt for a word that is no kind.
QByteArray kindName(Fault f);
std::optional<Fault> kindOf(const QByteArray& name);
// The words of a source on the process's command line (--source WORD), and back.
QByteArray sourceName(Source s);
std::optional<Source> sourceOf(const QByteArray& name);

// The messages, as the process writes them.
QByteArray helloMessage();
QByteArray dpiMessage(int dpi);
QByteArray progressMessage(int page, int permille);
// pixels: width × height bytes, top row first.
QByteArray pageMessage(int page, int width, int height, const QByteArray& pixels);
QByteArray endMessage(Fault f);
QByteArray scannerMessage(const QString& device, const QString& label);
// The most a scanner's name and label may take together.
inline constexpr int maxScannerBytes = 1024;

// Reads the messages as they arrive, in pieces of any size.
class Reader {
public:
    struct Message {
        enum Kind { Hello, Dpi, Progress, Page, End, Scanner } kind;
        int page = 0;               // Progress, Page
        int value = 0;              // Dpi: the dpi; Progress: permille
        int width = 0, height = 0;  // Page
        QByteArray pixels;          // Page: width × height grey bytes, top row first
        Fault fault = Fault::None;  // End
        QString device, label;      // Scanner
    };
    void feed(const QByteArray& bytes);
    // The next whole message, or nullopt when none is whole yet or the stream is broken.
    std::optional<Message> next();
    // What arrived is no message of this format (or not in its order); it stays broken.
    bool broken() const { return broken_; }

private:
    std::optional<Message> fail();
    QByteArray buffer_;
    bool broken_ = false;
    bool greeted_ = false;
    bool ended_ = false;
};

}  // namespace scan
