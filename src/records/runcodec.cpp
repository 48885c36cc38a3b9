// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/runcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace records::codec {

namespace {

// Turns problem lists, sheets and runs into compact JSON and reads them back. Each writer builds
// its value with the small helpers here and serialises it once at the end; each reader parses the
// text and goes through the opposite helper. Parse errors are not reported: missing or mistyped
// values become 0 or empty. A run is refused outright only without version 1 or an id, and a sheet
// is replaced by an empty one when it is not valid.
QJsonArray factsArray(const std::vector<Fact>& facts) {
    QJsonArray a;
    for (const Fact& f : facts) a.append(QJsonArray{f.a, f.b, f.op});
    return a;
}

// Entries are read by position, and at() past the end reads as 0, so a short or malformed entry
// becomes zeros and is not dropped: [7,8] gives {7, 8, 0}.
std::vector<Fact> factsOf(const QJsonArray& a) {
    std::vector<Fact> out;
    out.reserve(a.size());
    for (const QJsonValue& v : a) {
        const QJsonArray t = v.toArray();
        out.push_back({t.at(0).toInt(), t.at(1).toInt(), t.at(2).toInt()});
    }
    return out;
}

template <typename A>
QJsonArray numbers(const A& values) {
    QJsonArray a;
    for (auto v : values) a.append(int(v));
    return a;
}

// Stops at the shorter of the two: with 7 stored headers the last three keep what they held, 0 in
// a new Sheet.
template <typename A>
void fill(A& values, const QJsonArray& a) {
    for (std::size_t i = 0; i < values.size() && i < std::size_t(a.size()); ++i)
        values[i] = typename A::value_type(a.at(qsizetype(i)).toInt());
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

Sheet sheetOf(const QJsonObject& o) {
    Sheet s;
    // The unit comes first, since isSquares() looks at it to choose which keys are read.
    s.unit = o["unit"].toInt();
    if (s.isSquares()) {
        fill(s.colhead, o["col"].toArray());
        fill(s.rowhead, o["row"].toArray());
        fill(s.cells, o["cells"].toArray());
    } else {
        const std::vector<Fact> p = factsOf(o["problems"].toArray());
        for (std::size_t i = 0; i < p.size() && i < s.problems.size(); ++i) s.problems[i] = p[i];
    }
    // As every store gives them: a valid sheet, or none.
    return valid(s) ? s : Sheet{};
}

}  // namespace

QByteArray factsJson(const std::vector<Fact>& facts) {
    return QJsonDocument(factsArray(facts)).toJson(QJsonDocument::Compact);
}

std::vector<Fact> factsFromJson(const QByteArray& json) {
    // Text that is not a JSON array gives an empty list, the same as "[]".
    return factsOf(QJsonDocument::fromJson(json).array());
}

QByteArray sheetJson(const Sheet& sheet) {
    return QJsonDocument(sheetObject(sheet)).toJson(QJsonDocument::Compact);
}

Sheet sheetFromJson(const QByteArray& json) {
    return sheetOf(QJsonDocument::fromJson(json).object());
}

// The child id goes as text, because a reader holding JSON numbers as doubles is exact only up to
// 2^53.
QByteArray runJson(const Run& r) {
    const QJsonObject o{
        {"v", 1},
        {"id", r.id},
        {"child", QString::number(r.child)},
        {"started", r.started.toString(Qt::ISODate)},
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
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Run> runFromJson(const QByteArray& json) {
    const QJsonDocument d = QJsonDocument::fromJson(json);
    const QJsonObject o = d.object();
    // Text that fails to parse gives an empty object, whose v reads as 0, so it ends here too.
    if (o["v"].toInt() != 1 || o["id"].toString().isEmpty()) return std::nullopt;
    Run r;
    r.id = o["id"].toString();
    r.child = o["child"].toString().toLongLong();
    // This form has whole seconds: a start at 09:15:30.480 comes back as 09:15:30.
    r.started = QDateTime::fromString(o["started"].toString(), Qt::ISODate);
    r.unit = o["unit"].toInt();
    r.problems = o["problems"].toInt();
    r.large = o["large"].toBool();
    r.seconds = o["seconds"].toInt();
    r.wrongCount = o["wrongCount"].toInt();
    r.wrong = factsOf(o["wrong"].toArray());
    r.ending = Ending(o["ending"].toInt());
    r.source = Source(o["source"].toInt());
    r.repeatOf = o["repeatOf"].toString();
    // A damaged sheet costs only the sheet: the run is still returned, with unit 0 there.
    r.sheet = sheetOf(o["sheet"].toObject());
    return r;
}

}  // namespace records::codec
