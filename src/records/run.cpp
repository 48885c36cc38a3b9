// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/run.h"

#include "problems/problemset.h"

#include "records/names.h"
#include "squares/squareset.h"

#include <QRandomGenerator>

#include <algorithm>

namespace records {

// Copies a set of a hundred problems between Module1 and Sheet, and checks what a run and a
// child's name may hold. Module1 numbers problems from 1 and Sheet from 0; a grid cell packs
// column x and row y as x + 10 * y, which apply, order and askedProblems take apart again.
// withinRanges brings the checks of a run together, using valid for facts and sheet and
// cellTimesWithin for the times, while nameProblem finds equal names through nameKey.
Sheet capture(const Module1& m, int unit) {
    Sheet s;
    s.unit = unit;
    if (s.isSquares()) {
        s.colhead = m.colhead;
        s.rowhead = m.rowhead;
        for (int k = 1; k <= 100; ++k)
            s.cells[k - 1] = static_cast<std::int8_t>(m.cellx[k] + 10 * m.celly[k]);
    } else {
        for (int k = 1; k <= 100; ++k) s.problems[k - 1] = {m.numa[k], m.numb[k], m.opkind[k]};
    }
    return s;
}

void apply(const Sheet& sheet, Module1& m) {
    if (sheet.isSquares()) {
        m.colhead = sheet.colhead;
        m.rowhead = sheet.rowhead;
        for (int k = 1; k <= 100; ++k) {
            // Cell 37 is column 7, row 3. A grid sheet keeps only headings and cells, so numa and
            // numb are looked up from the headings here.
            const int x = sheet.cells[k - 1] % 10;
            const int y = sheet.cells[k - 1] / 10;
            m.cellx[k] = static_cast<std::int16_t>(x);
            m.celly[k] = static_cast<std::int16_t>(y);
            m.numa[k] = sheet.colhead[x];
            m.numb[k] = sheet.rowhead[y];
        }
    } else {
        // A hundred-problem set leaves the grid fields as the last hundred-square set left them.
        for (int k = 1; k <= 100; ++k) {
            const Fact& f = sheet.problems[k - 1];
            m.numa[k] = static_cast<std::int16_t>(f.a);
            m.numb[k] = static_cast<std::int16_t>(f.b);
            m.opkind[k] = static_cast<std::int16_t>(f.op);
        }
    }
}

// Turns the list of cells around: o[x][y] is the 1-based place at which that square is asked, so a
// first cell of 37 gives o[7][3] = 1. The table is filled completely only when no cell repeats,
// which valid checks for a grid sheet.
squares::Order order(const Sheet& sheet) {
    squares::Order o{};
    for (int k = 1; k <= 100; ++k) {
        const int c = sheet.cells[k - 1];
        o[c % 10][c / 10] = static_cast<std::int16_t>(k);
    }
    return o;
}

// k runs from 1 to 100. Below unit 15 the sign comes from the unit, because apply does not set
// opkind for a grid.
Fact factAt(const Module1& m, int unit, int k) {
    if (unit >= 15) return {m.numa[k], m.numb[k], m.opkind[k]};
    return {m.numa[k], m.numb[k], squaresOp(unit)};
}

bool valid(const Fact& f) {
    const auto number = [](int v) { return v >= 0 && v <= maxFactNumber; };
    return number(f.a) && number(f.b) && f.op >= 1 && f.op <= 4;
}

bool valid(const Sheet& sheet) {
    if (sheet.unit < 1 || sheet.unit > 20) return false;
    if (sheet.isSquares()) {
        const auto number = [](int v) { return v >= 0 && v <= maxFactNumber; };
        if (!std::all_of(sheet.colhead.begin(), sheet.colhead.end(), number) ||
            !std::all_of(sheet.rowhead.begin(), sheet.rowhead.end(), number))
            return false;
        std::array<bool, 100> seen{};
        for (const auto c : sheet.cells) {
            // The range is tested before seen is indexed. A hundred cells within 0 to 99 without a
            // repeat must be the whole grid.
            if (c < 0 || c > 99 || seen[c]) return false;
            seen[c] = true;
        }
        return true;
    }
    return std::all_of(sheet.problems.begin(), sheet.problems.end(),
                       [](const Fact& f) { return valid(f); });
}

std::vector<int> askedProblems(const Sheet& sheet, int problems) {
    std::vector<int> out;
    if (sheet.unit == 0) return out;
    out.reserve(std::size_t(std::clamp(problems, 0, 100)));
    // A shorter drill asks the end of the set: 30 problems are numbers 71 to 100. Squares the unit
    // excludes are left out, so the list can be shorter than problems; a count of 0 or less gives
    // an empty one.
    for (int k = std::max(1, 101 - problems); k <= 100; ++k) {
        if (sheet.isSquares()) {
            const int c = sheet.cells[k - 1];
            if (squares::excluded(sheet.unit, sheet.colhead[c % 10], sheet.rowhead[c / 10]))
                continue;
        }
        out.push_back(k);
    }
    return out;
}

bool cellTimesWithin(const Run& r) {
    if (r.cellTimes.empty()) return true;
    // Only a drill on screen times its problems, and only with the sheet it asked.
    if (r.source == Source::Paper || r.sheet.unit != r.unit) return false;
    const std::size_t asked = askedProblems(r.sheet, r.problems).size();
    // A finished run needs one time for each problem asked; one that stopped early may have fewer,
    // but not more.
    if (r.finished() ? r.cellTimes.size() != asked : r.cellTimes.size() > asked) return false;
    // The factor 10 brings whole seconds to the tenths the times are compared in.
    const long most = 10L * (r.seconds + cellTimesSlackSeconds);
    long sum = 0;
    for (const int t : r.cellTimes) {
        if (t < 0 || t > most) return false;
        sum += t;
    }
    return sum <= most;
}

bool withinRanges(const Run& r) {
    const bool count = r.problems == 10 || r.problems == 20 || r.problems == 30 ||
                       r.problems == 50 || r.problems == 100;
    // The order matters: wrongCount is known not to be negative before it is cast to an unsigned
    // size, and the sheet has passed valid before cellTimesWithin uses its cells as indexes into
    // the headings. wrong may list fewer facts than wrongCount says.
    return r.unit >= 1 && r.unit <= 20 && count && r.seconds >= 0 && r.seconds <= maxRunSeconds &&
           r.wrongCount >= 0 && r.wrongCount <= r.problems &&
           r.wrong.size() <= std::size_t(r.wrongCount) &&
           std::all_of(r.wrong.begin(), r.wrong.end(), [](const Fact& f) { return valid(f); }) &&
           (r.sheet.unit == 0 || valid(r.sheet)) && cellTimesWithin(r);
}

// A unit outside the squares gives 0, an op that valid refuses.
int squaresOp(int unit) {
    if (unit < squares::firstUnit || unit > squares::lastUnit) return 0;
    // squares::Op runs Add to Div as the record's opkind runs 1 to 4.
    return static_cast<int>(squares::rule(unit).op) + problems::Add;
}

int targetSeconds(int grade, int problems) {
    const int g = std::clamp(grade, 1, 6);
    const int hundred = g <= 2 ? 120 : g <= 4 ? 90 : 80;
    // Scales the time for a hundred, rounded to the nearest second: grade 3 with 50 problems gives
    // (90 * 50 + 50) / 100 = 45.
    return (hundred * std::max(problems, 0) + 50) / 100;
}

QString newRunId() {
    std::array<quint32, 4> bits{};
    QRandomGenerator::system()->fillRange(bits.data(), bits.size());
    QString id;
    // Padding to eight digits keeps the id at 32 characters: a part of 5 becomes 00000005.
    for (const quint32 b : bits) id += QStringLiteral("%1").arg(b, 8, 16, QLatin1Char('0'));
    return id;
}

QString nameKey(const QString& name) {
    QString key = name.normalized(QString::NormalizationForm_KC);
    // Format characters go before the trim, since a blank followed by a zero-width space would
    // otherwise stay at the end of the key.
    key.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return key.trimmed().toCaseFolded();
}

namespace {

// The marks that set the direction of the text after them: a name holding one shows its
// neighbours turned around.
bool bidiFormat(uint c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString nameProblem(const QString& name, const QList<Child>& existing, qint64 ignoreId) {
    if (name.isEmpty()) return QStringLiteral("なまえを いれてください。");
    const QList<uint> points = name.toUcs4();
    for (const uint c : points) {
        const auto cat = QChar::category(c);
        // Direction marks are format characters too, so this test must come before the one for
        // blanks, or a name of nothing else would get the wrong message.
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph || bidiFormat(c))
            return QStringLiteral("なまえに つかえない もじが はいっています。");
    }
    // Invisible format characters (a zero-width space) count as blanks here.
    if (std::all_of(name.begin(), name.end(),
                    [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; }))
        return QStringLiteral("スペースだけの なまえは つかえません。もじを いれてください。");
    if (name.normalized(QString::NormalizationForm_C).toUcs4().size() > maxNameLength)
        return QStringLiteral("なまえは %1もじ までに してください。").arg(maxNameLength);
    const QString key = nameKey(name);
    for (const Child& c : existing) {
        // Skipping ignoreId lets a child keep its own name, or change only its width or case, when
        // it is renamed.
        if (c.id != ignoreId && nameKey(c.name) == key)
            return QStringLiteral("「%1」は もう あります。ほかの なまえに してください。")
                .arg(c.name);
    }
    return {};
}

}  // namespace records
