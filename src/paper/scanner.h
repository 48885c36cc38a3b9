// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <vector>

// A scanner through SANE as a source of pages: grey, 200 to 300 dpi, the whole glass or every
// sheet of the document feeder. SANE keeps process-wide state and wants one thread: a
// ScanSession is made, used and destroyed on one thread, and only one exists at a time.
namespace paper {

enum class ScanFault {
    None,
    NoScanner,    // none attached, or none that opens
    Busy,         // in use elsewhere, or warming up
    DeviceGone,   // an I/O error: unplugged or switched off mid-scan
    FeederEmpty,  // the feeder was asked for and holds no paper
    Jammed,       // paper stuck in the feeder
    Cancelled,
    Failed,  // anything else the scanner said no to
};

enum class ScanSource {
    Glass,
    Feeder,
    // The feeder when it holds paper, else the glass; one page from the glass.
    Either,
};

// The resolution asked for, and the least taken when the scanner offers no other.
inline constexpr int scanDpi = 300;
inline constexpr int leastScanDpi = 200;

// Shared between the scanning thread and whoever watches it.
struct ScanProgress {
    std::atomic<bool> cancel{false};
    std::atomic<int> page{0};      // the page being scanned, 1 first
    std::atomic<int> permille{0};  // of that page, when its size is known
};

struct ScannerInfo {
    QString device;  // SANE's name, to open it by
    QString label;   // vendor and model, for people
};

class ScanSession {
public:
    // Starts SANE; fault() is Busy when another session is open.
    ScanSession();
    ~ScanSession();
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    ScanFault fault() const { return fault_; }
    std::vector<ScannerInfo> scanners();
    // Opens the scanner (the first one when device is empty) and sets it for grey pages at
    // scanDpi or the nearest it offers from leastScanDpi up, over its whole area.
    ScanFault open(const QString& device, ScanSource source);
    int dpi() const { return dpi_; }
    // Sets a string option by its SANE name; false when the scanner has none such or refuses.
    bool setOption(const char* name, const char* value);
    // The next page, 8-bit grey at dpi(), or a null image and why not: None when the pages
    // are done (the feeder's last sheet, or the one page of the glass), FeederEmpty when the
    // feeder held no paper at all. A page is given whole or not at all.
    QImage next(ScanProgress& progress, ScanFault* fault);
    int pages() const { return pages_; }
    bool fromFeeder() const { return feeder_; }

private:
    struct Sane;
    bool chooseSource(ScanSource source);
    ScanFault fault_ = ScanFault::None;
    Sane* sane_ = nullptr;
    int dpi_ = 0;
    int pages_ = 0;
    bool feeder_ = false;
    bool glassAfterEmptyFeeder_ = false;
};

}  // namespace paper
