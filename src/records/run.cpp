// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/run.h"

#include "problems/problemset.h"

#include "records/names.h"
#include "squares/squareset.h"

#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>

namespace records {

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

squares::Order order(const Sheet& sheet) {
    squares::Order o{};
    for (int k = 1; k <= 100; ++k) {
        const int c = sheet.cells[k - 1];
        o[c % 10][c / 10] = static_cast<std::int16_t>(k);
    }
    return o;
}

Fact factAt(const Module1& m, int unit, int k) {
    if (unit >= 15) return {m.numa[k], m.numb[k], m.opkind[k]};
    return {m.numa[k], m.numb[k], squaresOp(unit)};
}

bool valid(const Sheet& sheet) {
    if (sheet.unit < 1 || sheet.unit > 20) return false;
    if (sheet.isSquares()) {
        std::array<bool, 100> seen{};
        for (const auto c : sheet.cells) {
            if (c < 0 || c > 99 || seen[c]) return false;
            seen[c] = true;
        }
        return true;
    }
    return std::all_of(sheet.problems.begin(), sheet.problems.end(),
                       [](const Fact& f) { return f.op >= 1 && f.op <= 4; });
}

int squaresOp(int unit) {
    if (unit < squares::firstUnit || unit > squares::lastUnit) return 0;
    // squares::Op runs Add to Div as the record's opkind runs 1 to 4.
    return static_cast<int>(squares::rule(unit).op) + problems::Add;
}

int targetSeconds(int grade, int problems) {
    const int g = std::clamp(grade, 1, 6);
    const int hundred = g <= 2 ? 120 : g <= 4 ? 90 : 80;
    return (hundred * std::max(problems, 0) + 50) / 100;
}

QString newRunId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString nameKey(const QString& name) {
    QString key = name.normalized(QString::NormalizationForm_KC);
    key.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return key.trimmed().toCaseFolded();
}

namespace {

int characters(const QString& s) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    int n = 0;
    while (f.toNextBoundary() > 0) ++n;
    return n;
}

}  // namespace

QString nameProblem(const QString& name, const QList<Child>& existing, qint64 ignoreId) {
    if (name.isEmpty()) return QStringLiteral("なまえを いれてください。");
    for (const QChar c : name) {
        const auto cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph)
            return QStringLiteral("なまえに つかえない もじが はいっています。");
    }
    // Invisible format characters (a zero-width space) count as blanks here.
    if (std::all_of(name.begin(), name.end(),
                    [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; }))
        return QStringLiteral("スペースだけの なまえは つかえません。もじを いれてください。");
    if (characters(name) > maxNameLength)
        return QStringLiteral("なまえは %1もじ までに してください。").arg(maxNameLength);
    const QString key = nameKey(name);
    for (const Child& c : existing) {
        if (c.id != ignoreId && nameKey(c.name) == key)
            return QStringLiteral("「%1」は もう あります。ほかの なまえに してください。")
                .arg(c.name);
    }
    return {};
}

}  // namespace records
