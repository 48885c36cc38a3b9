// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scan/wire.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A scanner through SANE, inside hyakumasu-scan: grey, 200 to 300 dpi, the whole glass or
// every sheet of the document feeder. SANE keeps process-wide state: one session a process,
// and the process ends with it.
namespace scan {

// The resolution asked for, and the least taken when the scanner offers no other.
inline constexpr int scanDpi = 300;
inline constexpr int leastScanDpi = 200;

// Asked between the scanner's reads: whether to stop, and how far the page is.
class Watch {
public:
    virtual ~Watch() = default;
    virtual bool stop() = 0;
    virtual void at(int page, int permille) = 0;
};

struct Grey {
    int width = 0, height = 0;
    QByteArray pixels;  // width × height bytes, top row first; empty for no page
};

struct ScannerInfo {
    QString device;  // SANE's name, to open it by
    QString label;   // vendor and model, for people
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Fault fault() const { return fault_; }
    std::vector<ScannerInfo> scanners();
    // Opens the scanner (the first one when device is empty) and sets it for grey pages at
    // scanDpi or the nearest it offers from leastScanDpi up, over its whole area.
    Fault open(const QString& device, Source source);
    int dpi() const { return dpi_; }
    // The next page at dpi(), or none and why not: None when the pages are done (the feeder's
    // last sheet, or the one page of the glass), FeederEmpty when the feeder held no paper at
    // all. A page is given whole or not at all.
    Grey next(Watch& watch, Fault* fault);
    int pages() const { return pages_; }

private:
    struct Sane;
    bool chooseSource(Source source);
    Fault fault_ = Fault::None;
    Sane* sane_ = nullptr;
    int dpi_ = 0;
    int pages_ = 0;
    bool feeder_ = false;
    bool glassAfterEmptyFeeder_ = false;
};

}  // namespace scan
