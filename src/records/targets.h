// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

// Target times: what a child aims at for a count of problems. Today's grade table stands
// unless a school's settings or a family changes it, and a child may have a target of its own.
namespace records {

// A target is at least a second and under the drill's 50-minute limit.
inline constexpr int shortestTarget = 1;
inline constexpr int longestTarget = 50 * 60 - 1;

// Empty when `seconds` can be a target, else why not, in words a parent reads.
QString targetProblem(int seconds);

// "2:00", "1:30" or "90" (seconds) as seconds; nullopt for anything else, blanks aside.
std::optional<int> readTargetTime(const QString& text);

// A family's own changes, as a store keeps them. Keys are by the count a drill asks
// (history::askedCount), so the 64 of unit 4 is a count of its own.
struct TargetEdits {
    std::map<std::pair<int, int>, int> grade;     // (grade 1..6, count) → seconds
    std::map<std::pair<qint64, int>, int> child;  // (child id, count) → seconds
    bool operator==(const TargetEdits&) const = default;
};

class Targets {
public:
    // The target of a child of that grade for `asked` problems. In this order: the child's
    // own, the family's entry for grade and count, the school's, then the grade's target for
    // 100 (the family's, the school's, else today's) scaled to the count. 0 for a grade
    // outside 1..6 (the guest) when the child has no target of its own.
    int seconds(qint64 child, int grade, int asked) const;
    // The grade's target, leaving the child's own aside.
    int gradeSeconds(int grade, int asked) const;
    // The child's own, or 0.
    int childSeconds(qint64 child, int asked) const;

    std::map<std::pair<int, int>, int> school;  // (grade, count) → seconds, from [targets]
    TargetEdits family;
};

// A school's targets as its settings file gives them, and what in it could not be read.
struct SchoolTargets {
    std::map<std::pair<int, int>, int> entries;  // (grade, count) → seconds
    QStringList problems;
};

// The [targets] group of a settings file: "grade1 = 2:00" (for 100 problems; smaller counts
// follow it) and "grade1.10 = 0:15" (for 10). An entry that cannot be read is left out and
// told in *problems; the others still count.
std::map<std::pair<int, int>, int> readSchoolTargets(const QString& path, QStringList* problems);
// The same from the first hyakumasu/hyakumasu.conf of the system folders; none: no entries.
std::map<std::pair<int, int>, int> loadSchoolTargets(QStringList* problems);

}  // namespace records
