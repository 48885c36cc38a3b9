// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/session.h"

#include <QByteArray>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

namespace scan {
namespace {

Fault faultOf(SANE_Status s) {
    switch (s) {
        case SANE_STATUS_GOOD:
            return Fault::None;
        case SANE_STATUS_DEVICE_BUSY:
            return Fault::Busy;
        case SANE_STATUS_IO_ERROR:
            return Fault::DeviceGone;
        case SANE_STATUS_NO_DOCS:
            return Fault::FeederEmpty;
        case SANE_STATUS_JAMMED:
            return Fault::Jammed;
        case SANE_STATUS_CANCELLED:
            return Fault::Cancelled;
        default:
            return Fault::Failed;
    }
}

bool contains(const char* text, const char* part) {
    return QString::fromUtf8(text).contains(QLatin1String(part), Qt::CaseInsensitive);
}

bool isFeeder(const char* source) {
    return (contains(source, "adf") || contains(source, "feeder") ||
            contains(source, "automatic")) &&
           !contains(source, "duplex") && !contains(source, "back");
}

bool isGlass(const char* source) {
    return contains(source, "flatbed") || contains(source, "glass") || contains(source, "normal") ||
           contains(source, "table");
}

// The resolution to ask for: scanDpi when offered, else the highest offered from leastScanDpi
// up to it, else the nearest offered.
double chosenDpi(const SANE_Option_Descriptor& d) {
    const auto value = [&d](SANE_Word w) {
        return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    };
    std::vector<double> offered;
    if (d.constraint_type == SANE_CONSTRAINT_RANGE) {
        const double lo = value(d.constraint.range->min), hi = value(d.constraint.range->max);
        const double q = value(d.constraint.range->quant);
        const double want = std::clamp<double>(scanDpi, lo, hi);
        const double at = q > 0 ? lo + std::floor((want - lo) / q) * q : want;
        offered = {at, lo, hi};
    } else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        for (SANE_Int i = 1; i <= d.constraint.word_list[0]; ++i)
            offered.push_back(value(d.constraint.word_list[i]));
    } else {
        return scanDpi;
    }
    std::optional<double> best;
    for (const double v : offered)
        if (v >= leastScanDpi && v <= scanDpi && (!best || v > *best)) best = v;
    if (best) return *best;
    for (const double v : offered)
        if (!best || std::abs(v - scanDpi) < std::abs(*best - scanDpi)) best = v;
    return best.value_or(scanDpi);
}

// One page's samples to 8-bit grey; no pixels for a kind of frame not handled.
Grey greyOf(const QByteArray& data, const SANE_Parameters& p, int lines) {
    const int w = p.pixels_per_line, bpl = p.bytes_per_line;
    const bool rgb = p.format == SANE_FRAME_RGB;
    if (w <= 0 || lines <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16) ||
        (rgb && p.depth == 1))
        return {};
    Grey out{w, lines, QByteArray(qsizetype(w) * lines, Qt::Uninitialized)};
    const int channels = rgb ? 3 : 1;
    for (int y = 0; y < lines; ++y) {
        const auto* line = reinterpret_cast<const uchar*>(data.constData()) + qsizetype(y) * bpl;
        auto* to = reinterpret_cast<uchar*>(out.pixels.data()) + qsizetype(y) * w;
        // 16-bit samples are in the machine's order: the high byte is the sample's top.
        const auto sample = [&](int x, int c) -> int {
            const int i = x * channels + c;
            if (p.depth == 8) return line[i];
            quint16 v;
            std::memcpy(&v, line + 2 * i, 2);
            return v >> 8;
        };
        for (int x = 0; x < w; ++x) {
            if (p.depth == 1)
                to[x] = (line[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;  // a set bit is black
            else if (rgb)
                to[x] = uchar((sample(x, 0) * 11 + sample(x, 1) * 16 + sample(x, 2) * 5) / 32);
            else
                to[x] = uchar(sample(x, 0));
        }
    }
    return out;
}

}  // namespace

struct Session::Sane {
    SANE_Handle handle = nullptr;
    std::vector<const char*> feeder, glass;  // the source option's entries of each kind

    // The option's number and descriptor, when it is there, active and settable.
    std::optional<std::pair<SANE_Int, const SANE_Option_Descriptor*>> option(
        const char* name) const {
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
            if (!d) return std::nullopt;
            if (d->name && std::strcmp(d->name, name) == 0) {
                if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap))
                    return std::nullopt;
                return std::pair{i, d};
            }
        }
    }
    bool setString(const char* name, const char* value) const {
        const auto o = option(name);
        if (!o || o->second->type != SANE_TYPE_STRING) return false;
        QByteArray buffer(std::max<int>(o->second->size, int(std::strlen(value)) + 1), '\0');
        std::memcpy(buffer.data(), value, std::strlen(value));
        return sane_control_option(handle, o->first, SANE_ACTION_SET_VALUE, buffer.data(),
                                   nullptr) == SANE_STATUS_GOOD;
    }
    // Sets a number; answers what the scanner took.
    std::optional<double> setNumber(const char* name, double v) const {
        const auto o = option(name);
        if (!o || o->second->size != sizeof(SANE_Word)) return std::nullopt;
        const bool fixed = o->second->type == SANE_TYPE_FIXED;
        if (!fixed && o->second->type != SANE_TYPE_INT) return std::nullopt;
        SANE_Word w = fixed ? SANE_FIX(v) : SANE_Word(std::lround(v));
        if (sane_control_option(handle, o->first, SANE_ACTION_SET_VALUE, &w, nullptr) !=
            SANE_STATUS_GOOD)
            return std::nullopt;
        sane_control_option(handle, o->first, SANE_ACTION_GET_VALUE, &w, nullptr);
        return fixed ? SANE_UNFIX(w) : double(w);
    }
    // The far end of a number's range: the whole glass.
    void setToEnd(const char* name, bool high) const {
        const auto o = option(name);
        if (!o || o->second->constraint_type != SANE_CONSTRAINT_RANGE) return;
        const SANE_Range& r = *o->second->constraint.range;
        const SANE_Word w = high ? r.max : r.min;
        setNumber(name, o->second->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w));
    }
};

Session::Session() {
    SANE_Int saneVersion = 0;
    if (sane_init(&saneVersion, nullptr) != SANE_STATUS_GOOD) {
        fault_ = Fault::NoScanner;
        return;
    }
    sane_ = new Sane;
}

Session::~Session() {
    if (!sane_) return;
    if (sane_->handle) {
        sane_cancel(sane_->handle);
        sane_close(sane_->handle);
    }
    delete sane_;
    // No sane_exit: the process ends next, and unloading a backend whose reader thread has not
    // yet gone would pull its code from under it.
}

std::vector<ScannerInfo> Session::scanners() {
    std::vector<ScannerInfo> out;
    const SANE_Device** list = nullptr;
    // Scanners on the network too: a school's copier is one.
    if (!sane_ || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    for (; *list; ++list)
        out.push_back({QString::fromUtf8((*list)->name),
                       QStringLiteral("%1 %2").arg(QString::fromUtf8((*list)->vendor),
                                                   QString::fromUtf8((*list)->model))});
    return out;
}

Fault Session::open(const QString& device, Source source) {
    if (!sane_) return fault_;
    if (sane_->handle) {
        sane_cancel(sane_->handle);
        sane_close(sane_->handle);
        sane_->handle = nullptr;
    }
    const std::vector<ScannerInfo> all = scanners();
    if (all.empty()) return fault_ = Fault::NoScanner;
    const QByteArray name = (device.isEmpty() ? all.front().device : device).toUtf8();
    const SANE_Status s = sane_open(name.constData(), &sane_->handle);
    if (s != SANE_STATUS_GOOD) {
        sane_->handle = nullptr;
        const Fault f = faultOf(s);
        return fault_ = f == Fault::Busy ? f : Fault::NoScanner;
    }
    pages_ = 0;
    if (!sane_->setString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_GRAY))
        sane_->setString(SANE_NAME_SCAN_MODE, "Grayscale");
    sane_->setNumber(SANE_NAME_BIT_DEPTH, 8);
    if (const auto o = sane_->option(SANE_NAME_SCAN_RESOLUTION)) {
        const auto took = sane_->setNumber(SANE_NAME_SCAN_RESOLUTION, chosenDpi(*o->second));
        dpi_ = int(std::lround(took.value_or(scanDpi)));
    } else {
        dpi_ = scanDpi;
    }
    if (!chooseSource(source)) {
        sane_close(sane_->handle);
        sane_->handle = nullptr;
        return fault_ = Fault::FeederEmpty;
    }
    // Whole glass: a sheet laid anywhere on it is found.
    sane_->setToEnd(SANE_NAME_SCAN_TL_X, false);
    sane_->setToEnd(SANE_NAME_SCAN_TL_Y, false);
    sane_->setToEnd(SANE_NAME_SCAN_BR_X, true);
    sane_->setToEnd(SANE_NAME_SCAN_BR_Y, true);
    return fault_ = Fault::None;
}

bool Session::chooseSource(Source source) {
    sane_->feeder.clear();
    sane_->glass.clear();
    if (const auto o = sane_->option(SANE_NAME_SCAN_SOURCE);
        o && o->second->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = o->second->constraint.string_list; *s; ++s)
            (isFeeder(*s) ? sane_->feeder : sane_->glass).push_back(*s);
    const bool hasFeeder = !sane_->feeder.empty();
    // A scanner with no source option is a glass.
    const bool hasGlass = !sane_->glass.empty() || !sane_->option(SANE_NAME_SCAN_SOURCE);
    feeder_ = source == Source::Feeder || (source == Source::Either && hasFeeder);
    glassAfterEmptyFeeder_ = source == Source::Either && hasGlass;
    if (feeder_) return hasFeeder && sane_->setString(SANE_NAME_SCAN_SOURCE, sane_->feeder[0]);
    if (!hasGlass) return false;
    const auto glass = std::find_if(sane_->glass.begin(), sane_->glass.end(), isGlass);
    if (!sane_->glass.empty())
        sane_->setString(SANE_NAME_SCAN_SOURCE,
                         glass != sane_->glass.end() ? *glass : sane_->glass[0]);
    return true;
}

Grey Session::next(Watch& watch, Fault* fault) {
    *fault = Fault::None;
    if (!sane_ || !sane_->handle) {
        *fault = fault_ == Fault::None ? Fault::Failed : fault_;
        return {};
    }
    if (!feeder_ && pages_ > 0) return {};  // the glass gives one page
    const SANE_Handle h = sane_->handle;
    SANE_Status s = sane_start(h);
    if (s == SANE_STATUS_NO_DOCS && feeder_ && pages_ == 0 && glassAfterEmptyFeeder_) {
        // Nothing in the feeder: the sheet is on the glass.
        sane_cancel(h);
        chooseSource(Source::Glass);
        s = sane_start(h);
    }
    if (s == SANE_STATUS_NO_DOCS && feeder_ && pages_ > 0) {
        sane_cancel(h);
        return {};
    }
    // A failed page is never cancelled here: the process ends once it has told the fault
    // (main.cpp), as a backend built on SANE's reader threads ends its reader by cancelling it
    // asynchronously. A page stopped by the program is cancelled as the session ends.
    const auto fail = [&](Fault f) {
        // A moment lets a reader just started get past its first allocation before its cancel.
        if (f == Fault::Cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        *fault = f;
        return Grey();
    };
    if (s != SANE_STATUS_GOOD) return fail(faultOf(s));
    watch.at(pages_ + 1, 0);
    if (watch.stop()) return fail(Fault::Cancelled);
    SANE_Parameters p{};
    if (sane_get_parameters(h, &p) != SANE_STATUS_GOOD || !p.last_frame ||
        (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) || p.bytes_per_line <= 0)
        return fail(Fault::Failed);
    const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
    // What a page may hold, its size known or not: no more than a file's page.
    const qint64 most = maxPixels * (p.format == SANE_FRAME_RGB ? 3 : 1) * 2;
    if (expected > most || qint64(p.pixels_per_line) * std::max(p.lines, 1) > maxPixels)
        return fail(Fault::Failed);
    QByteArray data;
    if (expected > 0) data.reserve(expected);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        if (watch.stop()) return fail(Fault::Cancelled);
        SANE_Int got = 0;
        s = sane_read(h, reinterpret_cast<SANE_Byte*>(chunk.data()), SANE_Int(chunk.size()), &got);
        if (s == SANE_STATUS_EOF) break;
        if (s != SANE_STATUS_GOOD) return fail(faultOf(s));
        data.append(chunk.constData(), got);
        if (data.size() > most) return fail(Fault::Failed);
        if (expected > 0)
            watch.at(pages_ + 1, int(std::min<qint64>(1000, data.size() * 1000 / expected)));
    }
    const int lines = p.lines > 0 ? p.lines : int(data.size() / p.bytes_per_line);
    // A page that ends early is a scanner that stopped sending.
    if (lines <= 0 || data.size() < qint64(lines) * p.bytes_per_line)
        return fail(Fault::DeviceGone);
    if (!feeder_) sane_cancel(h);
    Grey page = greyOf(data, p, lines);
    if (page.pixels.isEmpty()) return fail(Fault::Failed);
    ++pages_;
    watch.at(pages_, 1000);
    return page;
}

}  // namespace scan
