// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/targets.h"

#include "records/run.h"
#include "records/schoolconfig.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace records {

// Works out how many seconds a child aims at, and reads a school's own targets from its settings
// file. A lookup goes from the child's entry to the grade's, where 0 means no entry; that works
// because a target is at least one second. When loading, each key gives a grade and count, its
// text is parsed as a time, and only a time within the limits reaches the map.
QString targetProblem(int seconds) {
    if (seconds < shortestTarget || seconds > longestTarget)
        return QStringLiteral("もくひょうは 0:01 から 49:59 までです。");
    return {};
}

std::optional<int> readTargetTime(const QString& text) {
    // Either minutes with two-digit seconds below 60, or bare seconds: "1:30" and "90" both give
    // 90, "1:75" gives nothing. The digit limits keep the arithmetic within int. The range is left
    // to targetProblem(), so "0" is read as 0 here.
    static const QRegularExpression form(QStringLiteral(R"(^(?:(\d{1,3}):([0-5]\d)|(\d{1,5}))$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    if (m.capturedLength(3) > 0) return m.captured(3).toInt();
    return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

namespace {
template <class Map, class Key>
int find(const Map& map, const Key& key) {
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}
}  // namespace

int Targets::childSeconds(qint64 child, int asked) const {
    return find(family.child, std::pair{child, asked});
}

int Targets::gradeSeconds(int grade, int asked) const {
    // targetSeconds() takes the nearest grade for one outside 1..6, so without this check such a
    // grade would get a target.
    if (grade < 1 || grade > 6 || asked < 1) return 0;
    if (const int s = find(family.grade, std::pair{grade, asked})) return s;
    if (const int s = find(school, std::pair{grade, asked})) return s;
    // An exact count beats scaling, even across owners: with a family 120 for 100 and a school 15
    // for 10, asking 10 gives 15, but asking 20 gives 24.
    int hundred = find(family.grade, std::pair{grade, 100});
    if (!hundred) hundred = find(school, std::pair{grade, 100});
    if (!hundred) return targetSeconds(grade, asked);
    // Adding 50 rounds to the nearest second: 90 for 100 gives 58 for 64 (57.6). A tiny result
    // would round to 0 and read as no target, hence the lower bound.
    return std::max(shortestTarget, (hundred * asked + 50) / 100);
}

int Targets::seconds(qint64 child, int grade, int asked) const {
    if (const int s = childSeconds(child, asked)) return s;
    return gradeSeconds(grade, asked);
}

std::map<std::pair<int, int>, int> readSchoolTargets(const QString& path, QStringList* problems) {
    std::map<std::pair<int, int>, int> out;
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        *problems << QStringLiteral("せっていファイル %1 が よめません。").arg(path);
        return out;
    }
    static const QRegularExpression keyForm(QStringLiteral(R"(^grade([1-6])(?:\.(\d{1,3}))?$)"));
    s.beginGroup(QStringLiteral("targets"));
    for (const QString& key : s.childKeys()) {
        const QRegularExpressionMatch k = keyForm.match(key);
        // A key without a count stands for 100. The pattern lets "grade1.0" and "grade1.101"
        // through, so the count is checked as well.
        const int count = k.capturedLength(2) > 0 ? k.captured(2).toInt() : 100;
        if (!k.hasMatch() || count < 1 || count > 100) {
            *problems << QStringLiteral(
                             "[targets] の %1 は わかりません（grade1 から grade6、"
                             "grade1.10 の ように かきます）。")
                             .arg(key);
            continue;
        }
        // A value with a comma comes back as a list: no time either.
        const QVariant v = s.value(key);
        const std::optional<int> seconds =
            v.typeId() == QMetaType::QString ? readTargetTime(v.toString()) : std::nullopt;
        if (!seconds) {
            *problems << QStringLiteral(
                             "[targets] の %1 の じかんが よめません（2:00 の ように "
                             "かきます）。")
                             .arg(key);
            continue;
        }
        if (const QString why = targetProblem(*seconds); !why.isEmpty()) {
            *problems << QStringLiteral("[targets] の %1 の じかん: %2").arg(key, why);
            continue;
        }
        // "grade1" and "grade1.100" share one key; whichever is read later replaces the other.
        out[{k.captured(1).toInt(), count}] = *seconds;
    }
    return out;
}

std::map<std::pair<int, int>, int> loadSchoolTargets(QStringList* problems) {
    for (const QString& dir : systemConfigDirs()) {
        const QString path = dir + QStringLiteral("/hyakumasu/hyakumasu.conf");
        // The first file that exists settles it, even with no targets in it; later folders are not
        // merged in.
        if (QFileInfo::exists(path)) return readSchoolTargets(path, problems);
    }
    return {};
}

}  // namespace records
