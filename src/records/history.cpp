// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/history.h"

#include "problems/problemset.h"

#include "shell/unitselect.h"
#include "squares/drillclock.h"
#include "squares/squareset.h"

namespace records::history {

// Builds the display texts for units, counts, problems and the way a run was done, and keeps no
// state between calls. unitCaption joins unitName and countText, and countText prints what
// askedCount gets from squares::barmax, so the text shows the number asked even where that differs
// from the count passed in.
QString shortTime(int seconds) {
    return drillclock::shortText(seconds);
}

QString unitName(int unit) {
    if (unit >= squares::firstUnit && unit <= squares::lastUnit)
        return QString::fromUtf8(unitselect::labels[unitselect::labelOf(unit)].caption);
    // mixedNames is indexed from zero, so unit 15 takes entry 0 and unit 20 entry 5. A number
    // outside both ranges falls through to a plain numbered text rather than an index past the
    // table.
    if (unit >= 15 && unit <= 20)
        return QString::fromUtf8(unitselect::mixedNames[static_cast<std::size_t>(unit - 15)]);
    return QStringLiteral("ユニット %1").arg(unit);
}

QString countText(int unit, int problems) {
    return QStringLiteral("%1もん").arg(askedCount(unit, problems));
}

QString unitCaption(int unit, int problems) {
    return unitName(unit) + QStringLiteral("　") + countText(unit, problems);
}

int askedCount(int unit, int problems) {
    return squares::barmax(unit, problems);
}

QString factText(const Fact& f) {
    // Worked out only within the ranges the program asks: a problem from elsewhere is never
    // multiplied.
    if (!valid(f)) return QStringLiteral("？");
    return QStringLiteral("%1 %2 %3")
        .arg(problems::firstShown(f.a, f.b, f.op))
        .arg(QString::fromUtf8(problems::wideSign(f.op)))
        .arg(problems::secondShown(f.a, f.b, f.op));
}

QString wayText(const Run& r) {
    switch (r.source) {
        case Source::Paper:
            return r.sheetNo.isEmpty() ? QStringLiteral("かみ")
                                       : QStringLiteral("かみ %1").arg(r.sheetNo);
        case Source::Repeat:
            return QStringLiteral("おなじ");
        case Source::Screen:
            break;
    }
    return {};
}

}  // namespace records::history
