// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/rostercsv.h"

#include "records/names.h"

#include <QHash>
#include <QStringDecoder>

namespace records {

namespace {

// The longest line read as a row; anything longer is not a name list written by a person.
constexpr qsizetype kMaxLine = 1000;

// Sets the refusal before trying anything and clears it on success, so a failing return leaves the
// message in place. UTF-8 is tried first because its byte patterns are strict: Shift_JIS text
// seldom passes for it, while UTF-8 text can pass for Shift_JIS.
std::optional<QString> decode(const QByteArray& bytes, QString* refused) {
    *refused = QStringLiteral(
        "この ファイルの もじが よめません。UTF-8 か Shift_JIS の CSV で ほぞんして "
        "ください。");
    // NUL bytes: UTF-16 or not text at all.
    if (bytes.contains('\0')) return std::nullopt;
    // Stateless makes a character cut off at the end of the bytes an error, instead of holding it
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        // A mark left here would become part of the first cell, and readRoster would not know the
        // header row.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        refused->clear();
        return text;
    }
    // Whether Qt knows this encoding by name depends on how it was built, hence the isValid check.
    QStringDecoder sjis("Shift_JIS", QStringDecoder::Flag::Stateless);
    if (sjis.isValid()) {
        text = sjis(bytes);
        if (!sjis.hasError()) {
            refused->clear();
            return text;
        }
    }
    return std::nullopt;
}

// Splits one line at the commas outside quotes. The enclosing quotes are dropped and a doubled
// quote within them stands for one, so "a""b",3 gives a"b and 3. An empty line gives one empty
// cell, and a quote left open takes the rest of the line, commas included.
QStringList fields(const QString& line) {
    QStringList out;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            out << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    out << cell;
    return out;
}

QString shown(const QString& name) {
    return name.size() > maxNameLength ? name.left(maxNameLength) + QStringLiteral("…") : name;
}

}  // namespace

RosterImport readRoster(const QByteArray& bytes, int defaultGrade, const QList<Child>& existing,
                        const RosterProgress& progress) {
    RosterImport r;
    if (bytes.size() > kRosterMaxBytes) {
        r.refused = QStringLiteral(
            "この ファイルは おおきすぎます。なまえの リストを "
            "えらんで ください。");
        return r;
    }
    const std::optional<QString> text = decode(bytes, &r.refused);
    if (!text) return r;

    // Each name is looked up by its key once, so a long file costs its length, not its square.
    QHash<QString, QString> inClass;
    for (const Child& c : existing) inClass.insert(nameKey(c.name), c.name);
    QHash<QString, int> inFile;  // key to the line that brought it
    int named = 0;               // rows with a name, new or not
    const QStringList lines = text->split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (progress && i % 1024 == 0) progress(i, lines.size());
        const int no = int(i + 1);
        QString line = lines[i];
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.size() > kMaxLine) {
            r.problems << QStringLiteral("%1 ぎょうめ: ながすぎるので よみませんでした。").arg(no);
            continue;
        }
        const QStringList cells = fields(line);
        const QString name = cells.value(0).trimmed();
        // A row of nothing but commas is passed over silently, while ",3" holds a grade without a
        // name and is reported below.
        if (line.trimmed().isEmpty() || (cells.join(QString()).trimmed().isEmpty())) continue;
        if (no == 1 && (name == QStringLiteral("なまえ") || name == QStringLiteral("名前") ||
                        name.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0))
            continue;
        if (name.isEmpty()) {
            r.problems << QStringLiteral("%1 ぎょうめ: なまえが ありません。").arg(no);
            continue;
        }
        // The empty list leaves out the check for sameness, which the two hashes settle below: a
        // name the class has is no fault and goes to already, and a repeat can name its earlier
        // line.
        const QString why = nameProblem(name, {});
        if (!why.isEmpty()) {
            r.problems << QStringLiteral("%1 ぎょうめ「%2」: %3").arg(no).arg(shown(name), why);
            continue;
        }
        // Counted before the lookups, so known and repeated names also count towards
        // kRosterMaxNames.
        ++named;
        const QString key = nameKey(name);
        if (const auto known = inClass.constFind(key); known != inClass.constEnd()) {
            r.already << *known;
            continue;
        }
        if (const auto twice = inFile.constFind(key); twice != inFile.constEnd()) {
            r.problems << QStringLiteral("%1 ぎょうめ「%2」: %3 ぎょうめと おなじ なまえです。")
                              .arg(no)
                              .arg(shown(name))
                              .arg(*twice);
            continue;
        }
        inFile.insert(key, no);
        int grade = defaultGrade;
        bool ok = false;
        const int g = cells.value(1).trimmed().toInt(&ok);
        // A missing, unreadable or outside grade keeps defaultGrade, and the row is still added
        // without a message.
        if (ok && g >= 1 && g <= 6) grade = g;
        r.rows.push_back({no, name, grade});
    }
    if (progress) progress(lines.size(), lines.size());
    if (named > kRosterMaxNames) {
        // A line feed at the end of the file leaves an empty last piece: "a\nb\n" splits into
        // three, but is told to the person as two lines.
        const qsizetype lineCount = lines.size() - (lines.last().trimmed().isEmpty() ? 1 : 0);
        // Drops the rows and messages gathered so far, so that a refused file brings in no part of
        // its names.
        r = RosterImport{};
        r.refused = QStringLiteral(
                        "なまえが おおすぎます（%1にん まで）。この ファイルには %2ぎょう "
                        "あります。ひとつの クラスの なまえの リストを えらんで ください。")
                        .arg(kRosterMaxNames)
                        .arg(lineCount);
    }
    return r;
}

}  // namespace records
