// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/history.h"

#include "problems/problemset.h"

#include "shell/unitselect.h"
#include "squares/drillclock.h"
#include "squares/squareset.h"

namespace records::history {

QString shortTime(int seconds) {
    return drillclock::shortText(seconds);
}

QString unitName(int unit) {
    // The unit selection's label rows, by unit.
    constexpr std::array<int, 15> labelOf = {-1, 2, 3, 4, 0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    if (unit >= squares::firstUnit && unit <= squares::lastUnit)
        return QString::fromUtf8(
            unitselect::labels[static_cast<std::size_t>(labelOf[static_cast<std::size_t>(unit)])]
                .caption);
    // The mixed units, from 15, named after the rows their problems come from.
    static constexpr std::array<const char*, 6> mixed = {
        "たし算・ひき算　きほん", "たし算・ひき算　くりあがり",
        "たし算・ひき算　１ケタ", "たし算・ひき算　２ケタ",
        "かけ算・わり算",         "たし算・ひき算・かけ算・わり算"};
    if (unit >= 15 && unit <= 20)
        return QString::fromUtf8(mixed[static_cast<std::size_t>(unit - 15)]);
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

}  // namespace records::history
