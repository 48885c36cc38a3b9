// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/wire.h"

#include <QList>

#include <array>
#include <limits>
#include <utility>

namespace scan {
namespace {

// Builds the scan protocol's messages as bytes and parses them back from a stream that may arrive
// cut anywhere. The tables here give both directions of the word lookups, so writer and parser
// cannot disagree on a word. On the reading side, feed() gathers bytes and next() takes one
// message at a time off the front of the same buffer, so a caller repeats next() until it gives
// none. The greeting must come first and nothing may follow the end. The first breach drops the
// buffer and leaves the reader broken for good.
constexpr std::array<std::pair<Fault, const char*>, 9> kinds{{
    {Fault::None, "none"},
    {Fault::NoScanner, "noscanner"},
    {Fault::Busy, "busy"},
    {Fault::DeviceGone, "gone"},
    {Fault::FeederEmpty, "feederempty"},
    {Fault::Jammed, "jammed"},
    {Fault::Cancelled, "cancelled"},
    {Fault::Failed, "failed"},
    {Fault::Broken, "broken"},
}};

constexpr std::array<std::pair<Source, const char*>, 3> sources{{
    {Source::Glass, "glass"},
    {Source::Feeder, "feeder"},
    {Source::Either, "either"},
}};

// A whole number written plainly: digits only, no sign, no leading zero, within int.
std::optional<int> number(const QByteArray& word) {
    // Ten digits are enough for the largest int, 2147483647, and keep the sum below far from
    // overflowing qint64. "0" passes, "07" does not.
    if (word.isEmpty() || word.size() > 10 || (word.size() > 1 && word[0] == '0')) return {};
    qint64 v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return {};
        v = v * 10 + (c - '0');
    }
    if (v > std::numeric_limits<int>::max()) return {};
    return int(v);
}

QByteArray line(const QByteArray& text) {
    return text + '\n';
}

}  // namespace

QByteArray kindName(Fault f) {
    for (const auto& [kind, name] : kinds)
        if (kind == f) return name;
    // Reached only by a value missing from the table; the word is still one that kindOf() knows.
    return "failed";
}

std::optional<Fault> kindOf(const QByteArray& name) {
    for (const auto& [kind, word] : kinds)
        if (name == word) return kind;
    return {};
}

QByteArray sourceName(Source s) {
    for (const auto& [source, name] : sources)
        if (source == s) return name;
    return "either";
}

std::optional<Source> sourceOf(const QByteArray& name) {
    for (const auto& [source, word] : sources)
        if (name == word) return source;
    return {};
}

QByteArray helloMessage() {
    return line("hyakumasu-scan " + QByteArray::number(version));
}
QByteArray dpiMessage(int dpi) {
    return line("dpi " + QByteArray::number(dpi));
}
QByteArray progressMessage(int page, int permille) {
    return line("progress " + QByteArray::number(page) + ' ' + QByteArray::number(permille));
}
QByteArray pageMessage(int page, int width, int height, const QByteArray& pixels) {
    const QByteArray pgm =
        "P5\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
    // N counts the PGM's own header as well as the pixels: a 2 × 2 page has 11 bytes of header and
    // 4 of pixels, so N is 15.
    return line("page " + QByteArray::number(page) + ' ' +
                QByteArray::number(pgm.size() + pixels.size())) +
           pgm + pixels;
}
QByteArray endMessage(Fault f) {
    return line("end " + kindName(f));
}
QByteArray scannerMessage(const QString& device, const QString& label) {
    // Cut in bytes after the UTF-8 conversion, so N stays within what the reader accepts; the
    // label, being last, is shortened first.
    const QByteArray text = (device + u'\n' + label).toUtf8().left(maxScannerBytes);
    return line("scanner " + QByteArray::number(text.size())) + text;
}

void Reader::feed(const QByteArray& bytes) {
    if (!broken_) buffer_.append(bytes);
}

// Returns nullopt so that next() can end with it; broken() tells this from a message still on its
// way.
std::optional<Reader::Message> Reader::fail() {
    broken_ = true;
    buffer_.clear();
    return {};
}

std::optional<Reader::Message> Reader::next() {
    if (broken_ || buffer_.isEmpty()) return {};
    if (ended_) return fail();  // nothing comes after the end
    const qsizetype eol = buffer_.indexOf('\n');
    if (eol < 0) {
        // With maxHeader bytes and no '\n' yet, the line is already too long, so waiting for more
        // cannot help.
        if (buffer_.size() >= maxHeader) return fail();
        return {};
    }
    if (eol + 1 > maxHeader) return fail();
    const QList<QByteArray> words = buffer_.left(eol).split(' ');
    const QByteArray& what = words[0];
    Message m{};
    if (!greeted_) {
        // An unreadable number is nullopt, which also differs from version, so it is refused here
        // too.
        if (words.size() != 2 || what != "hyakumasu-scan" || number(words[1]) != version)
            return fail();
        greeted_ = true;
        buffer_.remove(0, eol + 1);
        m.kind = Message::Hello;
        return m;
    }
    if (what == "dpi" && words.size() == 2) {
        const auto dpi = number(words[1]);
        if (!dpi || *dpi < 1 || *dpi > 10000) return fail();
        m.kind = Message::Dpi;
        m.value = *dpi;
    } else if (what == "progress" && words.size() == 3) {
        const auto page = number(words[1]), permille = number(words[2]);
        if (!page || *page < 1 || !permille || *permille > 1000) return fail();
        m.kind = Message::Progress;
        m.page = *page;
        m.value = *permille;
    } else if (what == "end" && words.size() == 2) {
        const auto fault = kindOf(words[1]);
        if (!fault) return fail();
        m.kind = Message::End;
        m.fault = *fault;
        ended_ = true;
    } else if (what == "scanner" && words.size() == 2) {
        const auto size = number(words[1]);
        if (!size || *size > maxScannerBytes) return fail();
        // Nothing is removed while the body is incomplete: the header is parsed again at the next
        // call.
        if (buffer_.size() < eol + 1 + *size) return {};
        const QString text = QString::fromUtf8(buffer_.mid(eol + 1, *size));
        const qsizetype cut = text.indexOf(u'\n');
        if (cut <= 0) return fail();  // a scanner has a name
        m.kind = Message::Scanner;
        m.device = text.left(cut);
        m.label = text.mid(cut + 1);
        buffer_.remove(0, eol + 1 + *size);
        return m;
    } else if (what == "page" && words.size() == 3) {
        const auto page = number(words[1]), size = number(words[2]);
        // Checked before waiting for the picture, so an announced size cannot make the buffer wait
        // for more than this.
        if (!page || *page < 1 || !size || *size > maxPixels + maxHeader) return fail();
        if (buffer_.size() < eol + 1 + *size) return {};  // the picture is on its way
        const QByteArray pgm = buffer_.mid(eol + 1, *size);
        // "P5\nW H\n255\n" and exactly W × H bytes.
        const QList<QByteArray> head = pgm.left(maxHeader).split('\n');
        // Pixel bytes may equal '\n' and split into further pieces, so there may be more than
        // four; only the first three are read.
        if (head.size() < 4 || head[0] != "P5" || head[2] != "255") return fail();
        const QList<QByteArray> size2 = head[1].split(' ');
        const auto w = size2.size() == 2 ? number(size2[0]) : std::nullopt;
        const auto h = size2.size() == 2 ? number(size2[1]) : std::nullopt;
        // The product is taken in 64 bits, as two valid ints can overflow an int.
        if (!w || !h || *w < 1 || *h < 1 || qint64(*w) * *h > maxPixels) return fail();
        // The 3 is for the newlines split away: "P5", "2480 3508" and "255" give 2 + 9 + 3 + 3 =
        // 17.
        const qsizetype start = head[0].size() + head[1].size() + head[2].size() + 3;
        if (pgm.size() - start != qint64(*w) * *h) return fail();
        m.kind = Message::Page;
        m.page = *page;
        m.width = *w;
        m.height = *h;
        m.pixels = pgm.mid(start);
        buffer_.remove(0, eol + 1 + *size);
        return m;
    } else {
        return fail();
    }
    // For messages that are a header alone; those with a body have removed it and returned above.
    buffer_.remove(0, eol + 1);
    return m;
}

}  // namespace scan
