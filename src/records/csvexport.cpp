// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/csvexport.h"

#include "problems/problemset.h"

#include "records/analysis.h"
#include "records/history.h"

#include <QHash>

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

Result writeCsv(QIODevice& out, const QList<Run>& runs, const QList<Child>& children) {
    QHash<qint64, const Child*> byId;
    for (const Child& c : children) byId.insert(c.id, &c);
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString& f : fields) quoted.append(field(f));
        return quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
    };
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += line(csvHeader()).toUtf8();
    for (const Run& r : runs) {
        const Child* c = byId.value(r.child, nullptr);
        QStringList wrong;
        for (const Fact& f : r.wrong) wrong.append(factText(f, r.unit));
        bytes +=
            line({c ? c->name : QStringLiteral("ゲスト"), c ? QString::number(c->grade) : QString(),
                  r.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  history::unitName(r.unit), history::countText(r.unit, r.problems),
                  r.large ? QStringLiteral("はい") : QStringLiteral("いいえ"),
                  QString::number(r.seconds), clockText(r.seconds), QString::number(r.wrongCount),
                  wrong.join(QLatin1Char(' ')), endingText(r.ending), sourceText(r.source), r.id})
                .toUtf8();
    }
    if (out.write(bytes) != bytes.size()) return Result::fail(Fault::NotWritten, out.errorString());
    return {};
}

}  // namespace records
