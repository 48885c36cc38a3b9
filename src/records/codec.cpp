// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace records {

namespace {

// Turns sheets, fact lists, problem times and whole runs into compact bytes or JSON and reads them
// back. The byte forms are built on one pair of 16-bit helpers and one pair of fact helpers, so a
// writer and its reader must agree on order and offsets. The JSON forms go through shared array
// and object helpers, where whole() decides which numbers are let in. A run's JSON nests the sheet
// object, the fact array and, in base64, the byte form of the times. Readers test the shape before
// they index or copy, and a sheet must also pass valid() at the end.
constexpr char format1 = 1;
constexpr int factBytes = 5;
// Format byte and unit, ten column heads and ten row heads of 2 bytes each, then 100 one-byte
// cells: 142 bytes. The offsets 2, 22 and 42 in decodeSheet follow from this sum.
constexpr int squaresBytes = 2 + 20 + 20 + 100;
constexpr int problemsBytes = 2 + 100 * factBytes;

// Keeps the low 16 bits, low byte first: -2 becomes 0xFFFE and is stored as FE FF. Larger values
// wrap, so a caller must bring them into range first, as encodeCellTimes does.
void put16(QByteArray& b, int v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    b.append(static_cast<char>(u & 0xff));
    b.append(static_cast<char>(u >> 8));
}

// Needs at + 1 to lie inside b; callers check the length first. Each byte passes through an
// unsigned type because a negative char would spread its sign over the other half when the two are
// joined.
std::int16_t get16(const QByteArray& b, int at) {
    const auto lo = static_cast<std::uint8_t>(b[at]);
    const auto hi = static_cast<std::uint8_t>(b[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void putFact(QByteArray& b, const Fact& f) {
    put16(b, f.a);
    put16(b, f.b);
    b.append(static_cast<char>(f.op));
}

// Mirrors putFact: a at +0, b at +2, op at +4, which makes the five bytes of factBytes.
Fact getFact(const QByteArray& b, int at) {
    return {get16(b, at), get16(b, at + 2), static_cast<std::int8_t>(b[at + 4])};
}

QJsonArray factsArray(const std::vector<Fact>& facts) {
    QJsonArray a;
    for (const Fact& f : facts) a.append(QJsonArray{f.a, f.b, f.op});
    return a;
}

// A whole number from lo to hi; anything else (a fraction, a string, 1e300) is not read.
bool whole(const QJsonValue& v, int lo = 0, int hi = maxFactNumber) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // toInt() gives 0 for a number that is not a whole int, so 2.5 is compared with 0 and fails. A
    // missing key is no double and has already been turned away above.
    return d >= lo && d <= hi && d == double(v.toInt());
}

// No list of problems is longer than a sheet.
constexpr qsizetype maxFacts = 100;

// All or nothing: one bad entry refuses the whole list. An empty array is a good, empty list,
// which callers can tell from nullopt.
std::optional<std::vector<Fact>> factsOf(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    const QJsonArray a = value.toArray();
    if (a.size() > maxFacts) return std::nullopt;
    std::vector<Fact> out;
    out.reserve(a.size());
    for (const QJsonValue& v : a) {
        const QJsonArray t = v.toArray();
        // toArray() gives an empty array for anything else, so t's size is tested before its three
        // places are read. The op must be 1 to 4.
        if (!v.isArray() || t.size() != 3 || !whole(t[0]) || !whole(t[1]) || !whole(t[2], 1, 4))
            return std::nullopt;
        out.push_back({t[0].toInt(), t[1].toInt(), t[2].toInt()});
    }
    return out;
}

template <typename A>
QJsonArray numbers(const A& values) {
    QJsonArray a;
    // The cast makes each element a plain JSON number, whatever small integer type the array
    // holds.
    for (auto v : values) a.append(int(v));
    return a;
}

// Exactly as many numbers as the array holds, each in range.
template <typename A>
bool fill(A& values, const QJsonValue& v) {
    // On failure the elements before the bad one have already been overwritten, so the caller must
    // drop the target, as sheetOf does.
    const QJsonArray a = v.toArray();
    if (!v.isArray() || std::size_t(a.size()) != values.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QJsonValue n = a.at(qsizetype(i));
        if (!whole(n)) return false;
        values[i] = typename A::value_type(n.toInt());
    }
    return true;
}

QJsonObject sheetObject(const Sheet& s) {
    QJsonObject o{{"unit", s.unit}};
    if (s.isSquares()) {
        o["col"] = numbers(s.colhead);
        o["row"] = numbers(s.rowhead);
        o["cells"] = numbers(s.cells);
    } else {
        o["problems"] = factsArray(std::vector<Fact>(s.problems.begin(), s.problems.end()));
    }
    return o;
}

// Only the keys this program writes, each whole: a sheet with more or less is not read.
std::optional<Sheet> sheetOf(const QJsonObject& o) {
    if (!whole(o["unit"], 1, 20)) return std::nullopt;
    Sheet s;
    s.unit = o["unit"].toInt();
    // The unit has to be set before this test, since it is all that has been read of the sheet
    // when its form is chosen.
    if (s.isSquares()) {
        // The three fills prove that their keys are there, so a size of 4, with the unit, leaves
        // no room for an extra key.
        if (o.size() != 4 || !fill(s.colhead, o["col"]) || !fill(s.rowhead, o["row"]) ||
            !fill(s.cells, o["cells"]))
            return std::nullopt;
    } else {
        const std::optional<std::vector<Fact>> p = factsOf(o["problems"]);
        // The size must match the sheet's array exactly, or the copy below would overrun it or
        // leave problems unset.
        if (o.size() != 2 || !p || p->size() != s.problems.size()) return std::nullopt;
        std::copy(p->begin(), p->end(), s.problems.begin());
    }
    if (!valid(s)) return std::nullopt;
    return s;
}

}  // namespace

// Writes the unit as one byte and does not check the sheet; decodeSheet reads back only one that
// passes valid().
QByteArray encodeSheet(const Sheet& sheet) {
    QByteArray b;
    b.reserve(sheet.isSquares() ? squaresBytes : problemsBytes);
    b.append(format1);
    b.append(static_cast<char>(sheet.unit));
    if (sheet.isSquares()) {
        for (const auto v : sheet.colhead) put16(b, v);
        for (const auto v : sheet.rowhead) put16(b, v);
        for (const auto c : sheet.cells) b.append(static_cast<char>(c));
    } else {
        for (const Fact& f : sheet.problems) putFact(b, f);
    }
    return b;
}

std::optional<Sheet> decodeSheet(const QByteArray& b) {
    // The length comes first because both leading bytes are read before the full size is known.
    if (b.size() < 2 || b[0] != format1) return std::nullopt;
    Sheet s;
    s.unit = static_cast<std::uint8_t>(b[1]);
    if (s.isSquares()) {
        // The exact size is required before any offset is used, so the last cell, at 42 + 99 =
        // 141, is the last byte.
        if (b.size() != squaresBytes) return std::nullopt;
        for (int i = 0; i < 10; ++i) {
            s.colhead[i] = get16(b, 2 + 2 * i);
            s.rowhead[i] = get16(b, 22 + 2 * i);
        }
        for (int k = 0; k < 100; ++k) s.cells[k] = static_cast<std::int8_t>(b[42 + k]);
    } else {
        if (b.size() != problemsBytes) return std::nullopt;
        for (int k = 0; k < 100; ++k) s.problems[k] = getFact(b, 2 + factBytes * k);
    }
    if (!valid(s)) return std::nullopt;
    return s;
}

// An empty list still gets its format byte, unlike empty problem times, which give no bytes at
// all. decodeFacts reads either as an empty list.
QByteArray encodeFacts(const std::vector<Fact>& facts) {
    QByteArray b;
    b.reserve(1 + factBytes * static_cast<int>(facts.size()));
    b.append(format1);
    for (const Fact& f : facts) putFact(b, f);
    return b;
}

std::optional<std::vector<Fact>> decodeFacts(const QByteArray& b) {
    if (b.isEmpty()) return std::vector<Fact>{};
    // What follows the format byte must be whole facts: 11 bytes hold two, at 1 and 6, while 12
    // bytes are refused.
    if (b[0] != format1 || (b.size() - 1) % factBytes != 0) return std::nullopt;
    std::vector<Fact> facts;
    facts.reserve((b.size() - 1) / factBytes);
    for (int at = 1; at < b.size(); at += factBytes) facts.push_back(getFact(b, at));
    return facts;
}

QByteArray factsJson(const std::vector<Fact>& facts) {
    return QJsonDocument(factsArray(facts)).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<Fact>> factsFromJson(const QByteArray& json) {
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json, &e);
    // Text can parse well and still be an object, so the error and the outer type are both tested.
    if (e.error != QJsonParseError::NoError || !d.isArray()) return std::nullopt;
    return factsOf(d.array());
}

QByteArray encodeCellTimes(const std::vector<int>& tenths) {
    QByteArray b;
    if (tenths.empty()) return b;
    b.reserve(1 + 2 * qsizetype(tenths.size()));
    b.append(format1);
    // The clamp keeps put16 from wrapping: 70000 is stored as 65535 and -3 as 0.
    for (const int t : tenths) put16(b, std::clamp(t, 0, 0xffff));
    return b;
}

std::optional<std::vector<int>> decodeCellTimes(const QByteArray& b) {
    if (b.isEmpty()) return std::vector<int>{};
    // A good form has an odd total length, one format byte and then pairs: 7 bytes are three
    // times. The cast back to unsigned below matters above 32767: 40000 comes out of get16 as
    // -25536 and is 40000 again after it.
    if (b[0] != format1 || b.size() % 2 != 1 || (b.size() - 1) / 2 > maxFacts) return std::nullopt;
    std::vector<int> out;
    out.reserve(std::size_t(b.size() / 2));
    for (int at = 1; at < b.size(); at += 2)
        out.push_back(static_cast<std::uint16_t>(get16(b, at)));
    return out;
}

QByteArray sheetJson(const Sheet& sheet) {
    return QJsonDocument(sheetObject(sheet)).toJson(QJsonDocument::Compact);
}

std::optional<Sheet> sheetFromJson(const QByteArray& json) {
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json, &e);
    if (e.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
    return sheetOf(d.object());
}

QByteArray runJson(const Run& r) {
    // The child's id is written as text because JSON numbers are read as doubles, which hold whole
    // numbers exactly only up to 2^53. runFromJson reads it back with toLongLong().
    QJsonObject o{
        {"v", 1},
        {"id", r.id},
        {"child", QString::number(r.child)},
        {"started", stampText(r.started)},
        {"unit", r.unit},
        {"problems", r.problems},
        {"large", r.large},
        {"seconds", r.seconds},
        {"wrongCount", r.wrongCount},
        {"wrong", factsArray(r.wrong)},
        {"ending", int(r.ending)},
        {"source", int(r.source)},
        {"repeatOf", r.repeatOf},
        {"sheet", sheetObject(r.sheet)},
        {"sheetNo", r.sheetNo},
    };
    if (!r.cellTimes.empty())
        o["cellTimes"] = QString::fromLatin1(encodeCellTimes(r.cellTimes).toBase64());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Run> runFromJson(const QByteArray& json) {
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json, &e);
    if (e.error != QJsonParseError::NoError || !d.isObject()) return std::nullopt;
    const QJsonObject o = d.object();
    // A missing version reads as 0 and a missing id as empty text, so both are refused here.
    if (o["v"].toInt() != 1 || o["id"].toString().isEmpty()) return std::nullopt;
    const std::optional<QDateTime> started = stampFrom(o["started"].toString());
    const std::optional<Ending> ending = endingFrom(o["ending"].toInt());
    const std::optional<Source> source = sourceFrom(o["source"].toInt());
    // Only these three, with the version and id above, can refuse the run. The plain fields below
    // fall back to 0, false or empty text when missing or of another type.
    if (!started || !ending || !source) return std::nullopt;
    Run r;
    r.id = o["id"].toString();
    r.child = o["child"].toString().toLongLong();
    r.started = *started;
    r.unit = o["unit"].toInt();
    r.problems = o["problems"].toInt();
    r.large = o["large"].toBool();
    r.seconds = o["seconds"].toInt();
    r.wrongCount = o["wrongCount"].toInt();
    // One unreadable problem empties the list, while wrongCount keeps the number that was stored.
    r.wrong = factsOf(o["wrong"]).value_or(std::vector<Fact>{});
    r.ending = *ending;
    r.source = *source;
    r.repeatOf = o["repeatOf"].toString();
    // A missing sheet becomes an empty object, which has no unit, so sheetOf refuses it and a
    // default Sheet is used.
    r.sheet = sheetOf(o["sheet"].toObject()).value_or(Sheet{});
    r.sheetNo = o["sheetNo"].toString();  // absent before paper runs had their number here
    // Absent before drills timed their problems.
    const auto times = QByteArray::fromBase64Encoding(o["cellTimes"].toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    // A missing key is empty text, which decodes without error to no bytes and so to no times.
    if (times) r.cellTimes = decodeCellTimes(*times).value_or(std::vector<int>{});
    // Looks at the whole run, so it must come after the other fields are filled in.
    if (!cellTimesWithin(r)) r.cellTimes.clear();
    return r;
}

QString stampText(const QDateTime& t) {
    // A local time would be written without its offset. Converting it to its own present offset
    // keeps the wall clock and makes the offset part of the text.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

namespace {

// The digits of text[at, at + n) as a number, or -1 when one is not a digit.
int digits(const QString& text, int at, int n) {
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The server's form of a start, the one a school's thousands of rows come in
// (2026-04-06T16:30:05.250, no zone), read without the general pattern.
std::optional<std::optional<QDateTime>> serverStamp(const QString& text) {
    if (text.size() != 23 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
        text[13] != u':' || text[16] != u':' || text[19] != u'.')
        return std::nullopt;
    const int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    const int ms = digits(text, 20, 3);
    // The smallest of the seven is -1 as soon as one part holds a non-digit, so a single test
    // covers them all.
    if (std::min({y, mo, d, h, mi, s, ms}) < 0) return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid()) return std::optional<QDateTime>{};
    const QDateTime t(date, time);
    // A wall-clock time the local zone skips (a daylight-saving gap) was never written.
    if (t.time() != time || !t.isValid()) return std::optional<QDateTime>{};
    return std::optional<QDateTime>{t};
}

}  // namespace

std::optional<QDateTime> stampFrom(const QString& text) {
    // The condition tests only the outer optional, so an empty inner one is returned as nullopt
    // and the pattern is not tried.
    if (const std::optional<std::optional<QDateTime>> fast = serverStamp(text)) return *fast;
    // Static, so the pattern is built once. Groups: 1 date, 2 to 4 the time, 5 the fraction, 6 the
    // zone.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4}-\d\d-\d\d)[T ](\d\d):(\d\d):(\d\d)(?:\.(\d{1,9}))?(Z|[+-]\d\d(?::?\d\d)?)?$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
    // Cut, not rounded, to milliseconds: 23:59:59.9996 stays on its day.
    const int ms = m.captured(5).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // The fraction was padded on the right, so ".5" counts as 500 ms, and none at all as 0.
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = m.captured(6);
    QDateTime t;
    if (zone.isEmpty()) {
        t = QDateTime(date, time);
        // A wall-clock time the local zone skips (a daylight-saving gap) was never written.
        if (t.time() != time) return std::nullopt;
    } else if (zone == QLatin1String("Z")) {
        t = QDateTime(date, time, Qt::UTC);
    } else {
        const int hours = zone.mid(1, 2).toInt();
        // "+09" has no minutes, and its last two characters would be the hours again, hence the
        // size test. "-03:30" gives 3 * 3600 + 30 * 60 = 12600, then -12600 by its sign.
        const int minutes = zone.size() > 3 ? zone.right(2).toInt() : 0;
        if (hours > 14 || minutes > 59) return std::nullopt;
        const int offset = (hours * 3600 + minutes * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
        t = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    if (!t.isValid()) return std::nullopt;
    return t;
}

// Lists the enumerators one by one, so a new ending needs its case here, or runFromJson will
// refuse each run that carries it.
std::optional<Ending> endingFrom(int stored) {
    switch (stored) {
        case int(Ending::Passed):
        case int(Ending::Mistakes):
        case int(Ending::TimedOut):
        case int(Ending::Abandoned):
            return Ending(stored);
        default:
            return std::nullopt;
    }
}

// Checks before it casts, so a Source made here is one of the three named; a new one must be added
// to the cases.
std::optional<Source> sourceFrom(int stored) {
    switch (stored) {
        case int(Source::Screen):
        case int(Source::Repeat):
        case int(Source::Paper):
            return Source(stored);
        default:
            return std::nullopt;
    }
}

}  // namespace records
