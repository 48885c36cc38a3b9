// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/csvexport.h"

#include "problems/problemset.h"

#include "records/analysis.h"
#include "records/history.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace records {

namespace {

// Whether a spreadsheet could take the cell for a formula: it starts with a sign that begins
// one, in ASCII or full width (a Japanese input method types ＝ as readily as =), after any
// spaces a spreadsheet may drop; or with a tab or line break, which some drop as well.
bool formulaLike(const QString& text) {
    static const QString signs = QStringLiteral("=+-@＝＋－＠﹦﹢﹣﹫−");
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return true;
        if (!c.isSpace()) return signs.contains(c);
    }
    return false;
}

QString field(const QString& text) {
    QString t = text;
    if (formulaLike(t)) t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')) ||
        t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
        t.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

QString factText(const Fact& f, int unit) {
    const int op = squaresOp(unit) ? squaresOp(unit) : f.op;
    if (!valid(Fact{f.a, f.b, op})) return QStringLiteral("%1?%2").arg(f.a).arg(f.b);
    return problems::cellCaption(f.a, f.b, op);
}

QString sourceText(Source s) {
    switch (s) {
        case Source::Screen:
            return QStringLiteral("がめん");
        case Source::Repeat:
            return QStringLiteral("がめん（おなじ もんだい）");
        case Source::Paper:
            return QStringLiteral("かみ");
    }
    return {};
}

}  // namespace

QStringList csvHeader() {
    return {QStringLiteral("名前"),
            QStringLiteral("学年"),
            QStringLiteral("開始日時"),
            QStringLiteral("単元"),
            QStringLiteral("問題数"),
            QStringLiteral("大きい表示"),
            QStringLiteral("時間（秒）"),
            QStringLiteral("時間"),
            QStringLiteral("まちがえた問題数"),
            QStringLiteral("まちがえた問題"),
            QStringLiteral("終わり方"),
            QStringLiteral("種類"),
            QStringLiteral("記録ID")};
}

namespace {

// The file's bytes as they are made: appended in place, with room made only now and then (a
// year's rows are a hundred thousand small cells).
class Out {
public:
    explicit Out(QByteArray& bytes) : bytes_(bytes), used_(bytes.size()) {}
    ~Out() { bytes_.truncate(used_); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    void put(const char* from, qsizetype n) {
        std::memcpy(room(n), from, std::size_t(n));
        used_ += n;
    }
    void put(const QByteArray& b) { put(b.constData(), b.size()); }
    void put(char c) {
        *room(1) = c;
        ++used_;
    }
    // n bytes to write at the end, then added by wrote(n).
    char* room(qsizetype n) {
        if (bytes_.size() - used_ < n) bytes_.resize(std::max(2 * bytes_.size(), used_ + n + 4096));
        return bytes_.data() + used_;
    }
    void wrote(qsizetype n) { used_ += n; }
    qsizetype size() const { return used_; }
    void truncate(qsizetype n) { used_ = n; }

private:
    QByteArray& bytes_;
    qsizetype used_;
};

// Two digits of each number below 100, for the start's parts.
constexpr std::array<char, 200> kTwoDigits = [] {
    std::array<char, 200> d{};
    for (int i = 0; i < 100; ++i) {
        d[std::size_t(2 * i)] = char('0' + i / 10);
        d[std::size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return d;
}();

// The date part of the start, "yyyy-MM-dd ", made once a day: a year's rows come in start
// order, sixty to a day.
class DayText {
public:
    // Null when the date cannot be written so (its year not of four digits).
    const char* of(QDate d) {
        const qint64 julian = d.toJulianDay();
        if (julian == day_) return text_;
        int year = 0, month = 0, dayOfMonth = 0;
        d.getDate(&year, &month, &dayOfMonth);
        if (year < 1000 || year > 9999) return nullptr;
        std::memcpy(text_, &kTwoDigits[std::size_t(2 * (year / 100))], 2);
        std::memcpy(text_ + 2, &kTwoDigits[std::size_t(2 * (year % 100))], 2);
        text_[4] = '-';
        std::memcpy(text_ + 5, &kTwoDigits[std::size_t(2 * month)], 2);
        text_[7] = '-';
        std::memcpy(text_ + 8, &kTwoDigits[std::size_t(2 * dayOfMonth)], 2);
        text_[10] = ' ';
        day_ = julian;
        return text_;
    }

private:
    qint64 day_ = std::numeric_limits<qint64>::min();
    char text_[11] = {};
};

// The start as "yyyy-MM-dd HH:mm:ss", from its date and time, which a local time holds as they
// are: its text through QDateTime::toString works out the zone for every row.
template <typename Whole>
void appendStart(Out& bytes, DayText& days, bool valid, QDate d, QTime c, const Whole& whole) {
    const char* day = valid ? days.of(d) : nullptr;
    if (!day) {
        bytes.put(field(whole().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))).toUtf8());
        return;
    }
    char* text = bytes.room(19);
    std::memcpy(text, day, 11);
    std::memcpy(text + 11, &kTwoDigits[std::size_t(2 * c.hour())], 2);
    text[13] = ':';
    std::memcpy(text + 14, &kTwoDigits[std::size_t(2 * c.minute())], 2);
    text[16] = ':';
    std::memcpy(text + 17, &kTwoDigits[std::size_t(2 * c.second())], 2);
    bytes.wrote(19);
}

void appendStart(Out& bytes, DayText& days, const Run& r) {
    appendStart(bytes, days, r.started.isValid(), r.started.date(), r.started.time(),
                [&] { return r.started; });
}

template <typename R>
void appendStart(Out& bytes, DayText& days, const R& r) {
    appendStart(bytes, days, r.date.isValid() && r.time.isValid(), r.date, r.time,
                [&] { return QDateTime(r.date, r.time); });
}

// A cell's bytes, worked out once for each key: a year's rows repeat a few units, counts,
// times and names. Keys below `direct` are looked up by place, the rest by hash.
template <typename Key, int direct>
class Cells {
public:
    template <typename Text>
    const QByteArray& once(const Key& key, const Text& text) {
        if (key >= 0 && key < direct) {
            const auto at = std::size_t(key);
            if (!made_[at]) {
                near_[at] = field(text()).toUtf8();
                made_[at] = true;
            }
            return near_[at];
        }
        auto found = far_.find(key);
        if (found == far_.end()) found = far_.insert(key, field(text()).toUtf8());
        return *found;
    }

private:
    std::array<QByteArray, direct> near_{};
    std::array<bool, direct> made_{};
    QHash<Key, QByteArray> far_;
};

// A cell the same as its text: nothing to guard or quote.
bool plain(const QString& text) {
    return !text.isEmpty() && !text.front().isSpace() && field(text) == text;
}

// The cell of a text, copied as it goes when it is printable ASCII that needs no guard or
// quotes (as a machine's run id is), else made again from the start.
void appendField(Out& bytes, const QString& text) {
    const QChar* c = text.constData();
    const qsizetype n = text.size();
    bool ascii = n > 0 && c[0].unicode() > u' ' && c[0] != u'=' && c[0] != u'+' && c[0] != u'-' &&
                 c[0] != u'@';
    char* out = bytes.room(n);
    for (qsizetype i = 0; ascii && i < n; ++i) {
        const char16_t u = c[i].unicode();
        ascii = u >= u' ' && u < 0x7f && u != u',' && u != u'"';
        out[i] = char(u);
    }
    if (ascii)
        bytes.wrote(n);
    else
        bytes.put(field(text).toUtf8());
}

// Whether eight bytes are all printable ASCII other than a comma and a quote, all at once
// (a run's id is 32 of them).
bool plainEight(const char* at) {
    quint64 v;
    std::memcpy(&v, at, 8);
    constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL,
                      lows = 0x7f7f7f7f7f7f7f7fULL;
    // Whether some byte of x is zero, exactly (no borrow from a neighbour).
    const auto anyZero = [](quint64 x) { return ~(((x & lows) + lows) | x | lows) != 0; };
    // Below 0x80, a byte from 0x20 up takes its high bit when 0x60 is added, with no carry out.
    return (v & highs) == 0 && ((v + 0x60 * ones) & highs) == highs &&
           !anyZero(v ^ (0x7f * ones)) && !anyZero(v ^ (',' * ones)) && !anyZero(v ^ ('"' * ones));
}

// The same of a text's UTF-8 bytes.
void appendField(Out& bytes, QByteArrayView text) {
    const char* c = text.data();
    const qsizetype n = text.size();
    bool ascii = n > 0 && c[0] > ' ' && c[0] != '=' && c[0] != '+' && c[0] != '-' && c[0] != '@';
    qsizetype i = 0;
    for (; ascii && i + 8 <= n; i += 8) ascii = plainEight(c + i);
    for (; ascii && i < n; ++i) ascii = c[i] >= ' ' && c[i] < 0x7f && c[i] != ',' && c[i] != '"';
    if (ascii)
        bytes.put(c, n);
    else
        bytes.put(field(QString::fromUtf8(text)).toUtf8());
}

// A number as its cell: a sign would start a formula.
void appendNumber(Out& bytes, int v) {
    if (v < 0) {
        bytes.put(field(QString::number(v)).toUtf8());
        return;
    }
    char text[12];
    int n = 0;
    do {
        text[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    char* out = bytes.room(n);
    for (int i = 0; i < n; ++i) out[i] = text[n - 1 - i];
    bytes.wrote(n);
}

// The missed facts' cell, from each fact's text worked out once: when every one is plain, so
// is the cell (the first fact's text starts it, the others follow a space).
template <typename Facts>
void appendWrong(Out& bytes, const Facts& wrong, int unit, QHash<quint32, QByteArray>& made) {
    const qsizetype at = bytes.size();
    for (const Fact& f : wrong) {
        const bool small =
            f.a >= 0 && f.a < 256 && f.b >= 0 && f.b < 256 && f.op >= 0 && f.op < 256;
        if (!small || unit < 0 || unit >= 256) break;
        const quint32 key =
            quint32(unit) << 24 | quint32(f.a) << 16 | quint32(f.b) << 8 | quint32(f.op);
        auto found = made.find(key);
        if (found == made.end()) {
            const QString text = factText(f, unit);
            found = made.insert(key, plain(text) ? text.toUtf8() : QByteArray());
        }
        if (found->isEmpty()) break;
        if (bytes.size() != at) bytes.put(' ');
        bytes.put(*found);
        if (&f == &wrong.back()) return;
    }
    bytes.truncate(at);
    QStringList texts;
    for (const Fact& f : wrong) texts.append(factText(f, unit));
    bytes.put(field(texts.join(QLatin1Char(' '))).toUtf8());
}

template <typename List>
QByteArray bytesOf(const List& runs, const QList<Child>& children) {
    QHash<qint64, QByteArray> names;  // the name and grade cells
    for (const Child& c : children)
        names.insert(c.id, field(c.name).toUtf8() + ',' + field(QString::number(c.grade)).toUtf8());
    const QByteArray guest = field(QStringLiteral("ゲスト")).toUtf8() + ',';
    // Found by place when the ids lie close together, as a class's do (given out in order);
    // null for an id with no name.
    std::vector<const QByteArray*> byPlace;
    qint64 lowest = 0;
    if (!names.isEmpty()) {
        const auto [low, high] = std::minmax_element(names.keyBegin(), names.keyEnd());
        if (*high - *low < 65536) {
            lowest = *low;
            byPlace.assign(std::size_t(*high - *low + 1), nullptr);
            for (auto n = names.constBegin(); n != names.constEnd(); ++n)
                byPlace[std::size_t(n.key() - lowest)] = &n.value();
        }
    }
    const auto nameOf = [&](qint64 child) -> const QByteArray& {
        if (!byPlace.empty()) {
            const quint64 at = quint64(child - lowest);
            return at < byPlace.size() && byPlace[at] ? *byPlace[at] : guest;
        }
        const auto name = names.constFind(child);
        return name == names.constEnd() ? guest : *name;
    };
    Cells<int, 32> units, endings, sources;
    auto clocks = std::make_unique<Cells<int, maxRunSeconds + 1>>();
    Cells<qint64, 0> counts;
    const QByteArray yes = field(QStringLiteral("はい")).toUtf8();
    const QByteArray no = field(QStringLiteral("いいえ")).toUtf8();
    QHash<quint32, QByteArray> facts;
    DayText days;
    const QByteArray* count = nullptr;
    qint64 countKey = 0;

    QStringList header;
    for (const QString& f : csvHeader()) header.append(field(f));
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += header.join(QLatin1Char(',')).toUtf8() + "\r\n";
    {
        Out out(bytes);
        out.room(qsizetype(runs.size()) * 180);
        for (const auto& r : runs) {
            out.put(nameOf(r.child));
            out.put(',');
            appendStart(out, days, r);
            out.put(',');
            out.put(units.once(r.unit, [&] { return history::unitName(r.unit); }));
            out.put(',');
            // Rows of one unit and count come together; the cell stays put until another key
            // is added.
            if (const qint64 key = qint64(r.unit) << 32 | quint32(r.problems);
                !count || key != countKey) {
                count = &counts.once(key, [&] { return history::countText(r.unit, r.problems); });
                countKey = key;
            }
            out.put(*count);
            out.put(',');
            out.put(r.large ? yes : no);
            out.put(',');
            appendNumber(out, r.seconds);
            out.put(',');
            out.put(clocks->once(r.seconds, [&] { return clockText(r.seconds); }));
            out.put(',');
            appendNumber(out, r.wrongCount);
            out.put(',');
            if (!r.wrong.empty()) appendWrong(out, r.wrong, r.unit, facts);
            out.put(',');
            out.put(endings.once(int(r.ending), [&] { return endingText(r.ending); }));
            out.put(',');
            out.put(sources.once(int(r.source), [&] { return sourceText(r.source); }));
            out.put(',');
            appendField(out, r.id);
            out.put("\r\n", 2);
        }
    }
    return bytes;
}

}  // namespace

Result writeCsv(QIODevice& out, const QList<Run>& runs, const QList<Child>& children) {
    const QByteArray bytes = bytesOf(runs, children);
    if (out.write(bytes) != bytes.size()) return Result::fail(Fault::NotWritten, out.errorString());
    return {};
}

QByteArray csvBytes(const QList<CsvRun>& runs, const QList<Child>& children) {
    return bytesOf(runs, children);
}

QByteArray csvBytes(const std::vector<CsvRow>& rows, const QList<Child>& children) {
    return bytesOf(rows, children);
}

}  // namespace records
