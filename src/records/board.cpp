// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/board.h"

#include "problems/problemset.h"
#include "records/history.h"
#include "records/plan.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace records {

namespace {

// Days a run counts on: within the board's, never after the day it was made.
bool onBoard(const ClassBoard& b, const Run& r) {
    const QDate d = r.started.date();
    // Both ends count. When makeBoard is given an invalid `from`, both ends are invalid, and a run
    // without a date would equal them but for the validity test.
    return d.isValid() && d >= b.from && d <= b.to;
}

DayFigures figuresOf(QList<int> times) {
    DayFigures f;
    f.count = int(times.size());
    // An empty day keeps its zeros; going on would index an empty list and divide by zero.
    if (times.isEmpty()) return f;
    std::sort(times.begin(), times.end());
    const qsizetype n = times.size();
    // Dividing by 2.0 keeps the half second: 61 and 64 give 62.5.
    f.median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
    double sum = 0;
    for (int t : times) sum += t;
    f.mean = sum / double(n);
    double squares = 0;
    for (int t : times) squares += (t - f.mean) * (t - f.mean);
    // The divisor is the number of times, not one less: 60, 70 and 80 give the root of 200 / 3,
    // about 8.2, and a single time gives 0.
    f.spread = std::sqrt(squares / double(n));
    return f;
}

// How many of the last `n` cells with a time, oldest first.
QList<BoardCell> lastTimes(const BoardRow& row, int n) {
    QList<BoardCell> out;
    // Walks back from the newest day and prepends, so the result is oldest first again. Days
    // without a time are passed over and use up none of the `n`.
    for (auto it = row.cells.crbegin(); it != row.cells.crend() && out.size() < n; ++it)
        if (it->present()) out.prepend(*it);
    return out;
}

}  // namespace

Against against(int seconds, int target) {
    // An absent cell carries -1 and a child without a target 0, so neither gets a mark.
    if (seconds < 0 || target <= 0) return Against::None;
    if (seconds <= target) return Against::Met;
    // Whole seconds: 20 % over a target of 1:40 is 2:00 and still near.
    if (qint64(seconds) * 5 <= qint64(target) * 6) return Against::Near;
    // Against a target of 100, 121 seconds lands here, since 605 is more than 600.
    return Against::Far;
}

QList<Track> boardTracks(const QList<Run>& runs) {
    QMap<std::pair<int, int>, int> count;
    for (const Run& r : runs)
        if (r.finished()) ++count[{r.unit, r.problems}];
    QList<std::pair<Track, int>> all;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        all.push_back({Track{it.key().first, it.key().second}, it.value()});
    // QMap hands out its keys by unit and then count, and the stable sort keeps that order among
    // tracks with equally many runs.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<Track> out;
    for (const auto& t : all) out << t.first;
    return out;
}

ClassBoard makeBoard(const QList<Child>& children, const QList<Run>& runs, QDate from, QDate to,
                     QDate today, Track track, const Targets& targets) {
    ClassBoard b;
    b.from = from;
    b.to = std::min(to, today);
    b.track = track;
    // An invalid `to` or `today` makes `b.to` invalid as well, because an invalid date sorts
    // before a valid one. Such a board has rows but no days, cells or figures, so code that reads
    // the last cell must test for an empty list first.
    if (!from.isValid() || !b.to.isValid() || b.from > b.to) {
        b.to = b.from;
        for (const Child& c : children)
            if (c.id != guestId) b.rows.push_back({c, 0, {}, {}, {}});
        return b;
    }
    // The last day gets a column even if nobody practised on it, which is what lets the last cell
    // of a row stand for that day. Runs of other units open a day too, also unfinished ones.
    QSet<QDate> practised{b.to};
    for (const Run& r : runs)
        if (onBoard(b, r)) practised.insert(r.started.date());
    b.days = practised.values();
    // A QSet has no order, and the column numbers taken next must follow the dates.
    std::sort(b.days.begin(), b.days.end());
    QHash<QDate, int> column;
    for (int i = 0; i < b.days.size(); ++i) column.insert(b.days[i], i);

    // Rows are remembered by index, not by pointer, because appending to `b.rows` may move them.
    QHash<qint64, int> rowOf;
    const int asked = history::askedCount(track.unit, track.problems);
    for (const Child& c : children) {
        // The guest gets no entry in `rowOf`, so the guest's runs drop out at the lookup below.
        if (c.id == guestId) continue;
        rowOf.insert(c.id, int(b.rows.size()));
        BoardRow row{c, targets.seconds(c.id, c.grade, asked), {}, {}, {}};
        row.cells.resize(b.days.size());
        b.rows.push_back(std::move(row));
    }
    const int printed = printedCount(track.problems);
    for (const Run& r : runs) {
        if (!r.finished() || r.unit != track.unit) continue;
        // These tests must come before the lookups: operator[] on a QHash inserts 0 for an unknown
        // key, which would put the run in the first row or column. A date that passes onBoard has
        // a column, since the columns came from the same test.
        if (!onBoard(b, r) || !rowOf.contains(r.child)) continue;
        BoardCell& cell = b.rows[rowOf[r.child]].cells[column[r.started.date()]];
        if (r.problems != track.problems) {
            // Only the flag is set; `seconds` stays as it is, so this sheet adds no time to the
            // marks, figures or improvement.
            if (r.source == Source::Paper && r.problems == printed) cell.printedSheet = true;
            continue;
        }
        // The fastest; of two as fast, the one with fewer wrong answers, then the one typed.
        const bool better =
            !cell.present() || r.seconds < cell.seconds ||
            (r.seconds == cell.seconds &&
             (r.wrongCount < cell.wrong ||
              (r.wrongCount == cell.wrong && cell.paper && r.source != Source::Paper)));
        // Runs may come in any order, so the rule itself settles ties: 62 seconds with two wrong
        // gives way to 62 with one, whichever is read first.
        if (!better) continue;
        cell.seconds = r.seconds;
        cell.wrong = r.wrongCount;
        cell.paper = r.source == Source::Paper;
    }
    for (BoardRow& row : b.rows) {
        // Marks wait until all runs are read, because a later run can still replace a cell's time.
        for (BoardCell& cell : row.cells) cell.mark = against(cell.seconds, row.target);
        if (!row.cells.isEmpty() && row.cells.back().present())
            row.today = row.cells.back().seconds;
        const QList<BoardCell> times = lastTimes(row, int(row.cells.size()));
        // Positive means faster: 80 on the first day and 72 on the last give 8, while 72 and then
        // 80 give -8.
        if (times.size() >= 2) row.improvement = times.front().seconds - times.back().seconds;
    }
    for (int d = 0; d < b.days.size(); ++d) {
        QList<int> times;
        for (const BoardRow& row : b.rows)
            if (row.cells[d].present()) times << row.cells[d].seconds;
        // A day without times still adds an entry, with a count of 0, so `figures` and `days`
        // share their indexes.
        b.figures << figuresOf(times);
    }
    return b;
}

QList<int> boardOrder(const ClassBoard& board, BoardSort sort) {
    QList<int> rowsInOrder;
    for (int i = 0; i < board.rows.size(); ++i) rowsInOrder << i;
    const auto& rows = board.rows;
    // A missing value sorts last; among those given, less is first.
    auto byValue = [](std::optional<int> a, std::optional<int> b) {
        if (a.has_value() != b.has_value()) return a.has_value();
        // Two missing values compare as equal, which keeps the ordering strict, as the sort
        // requires, and leaves those rows in class order.
        return a && *a < *b;
    };
    switch (sort) {
        case BoardSort::Name:
            std::stable_sort(rowsInOrder.begin(), rowsInOrder.end(), [&](int a, int b) {
                return rows[a].child.name.localeAwareCompare(rows[b].child.name) < 0;
            });
            break;
        case BoardSort::Today:
            std::stable_sort(rowsInOrder.begin(), rowsInOrder.end(),
                             [&](int a, int b) { return byValue(rows[a].today, rows[b].today); });
            break;
        case BoardSort::Improvement:
            std::stable_sort(rowsInOrder.begin(), rowsInOrder.end(), [&](int a, int b) {
                // Negating puts the largest gain first and still leaves missing values last: 8 and
                // -3 become -8 and 3. Swapping the operands instead would bring the missing ones
                // to the front.
                auto neg = [](std::optional<int> v) { return v ? std::optional<int>(-*v) : v; };
                return byValue(neg(rows[a].improvement), neg(rows[b].improvement));
            });
            break;
    }
    return rowsInOrder;
}

QString HelpEntry::text() const {
    switch (reason) {
        case HelpReason::NoFaster:
            return QStringLiteral("この 5かい はやく なって いません");
        case HelpReason::MoreMistakes:
            return QStringLiteral("はやく なったけれど まちがいが ふえました");
        case HelpReason::Absent:
            return QStringLiteral("%1かい つづけて やすんで います").arg(days);
        case HelpReason::Fact: {
            QStringList named;
            for (const Fact& f : facts.mid(0, 3))
                named << QStringLiteral("「%1」").arg(history::factText(f));
            QString words = QStringLiteral("%1を %2にち まちがえました")
                                .arg(named.join(QStringLiteral("、")))
                                .arg(days);
            // With five facts, three are named and the rest appear as a count of 2.
            if (facts.size() > 3) words += QStringLiteral("（ほか %1）").arg(facts.size() - 3);
            return words;
        }
    }
    return {};
}

QList<HelpEntry> whoNeedsHelp(const ClassBoard& board, const QList<Run>& runs) {
    // The days the class practised anything, and who practised on each.
    std::map<QDate, QSet<qint64>> came;
    QHash<qint64, std::map<std::tuple<int, int, int>, QSet<QDate>>> missed;
    for (const Run& r : runs) {
        if (!onBoard(board, r) || r.child == guestId) continue;
        // Only days on which some child practised enter `came`, so a day with no class is nobody's
        // absence.
        came[r.started.date()].insert(r.child);
        // The dates form a set, so a fact missed four times in one day counts as one day.
        for (const Fact& f : r.wrong) missed[r.child][{f.a, f.b, f.op}].insert(r.started.date());
    }
    QList<HelpEntry> out;
    for (const BoardRow& row : board.rows) {
        const qint64 id = row.child.id;
        const QList<BoardCell> five = lastTimes(row, 5);
        if (five.size() == 5) {
            int fastest = five[1].seconds;
            for (const BoardCell& c : five.mid(1)) fastest = std::min(fastest, c.seconds);
            // The oldest of the five is the time to beat: 60, 62, 61, 60, 65 is listed, but a
            // single 59 among the later four is enough to stay off.
            if (fastest >= five[0].seconds)
                out.push_back({id, row.child.name, HelpReason::NoFaster, 5, {}});
        }
        // Only the two ends are compared. With five times this cannot join NoFaster, since a last
        // time under the first already rules that out.
        if (five.size() >= 2 && five.back().seconds < five.front().seconds &&
            five.back().wrong > five.front().wrong)
            out.push_back({id, row.child.name, HelpReason::MoreMistakes, int(five.size()), {}});
        int away = 0;
        // Counts back from the newest practice day to the last one the child attended; a child who
        // never came is away for all of them.
        for (auto it = came.crbegin(); it != came.crend() && !it->second.contains(id); ++it) ++away;
        if (away >= 2) out.push_back({id, row.child.name, HelpReason::Absent, away, {}});
        QList<std::pair<Fact, int>> often;
        for (const auto& [key, days] : missed.value(id))
            if (days.size() >= 3)
                often.push_back(
                    {Fact{std::get<0>(key), std::get<1>(key), std::get<2>(key)}, int(days.size())});
        if (!often.isEmpty()) {
            std::sort(often.begin(), often.end(), [](const auto& a, const auto& b) {
                if (a.second != b.second) return a.second > b.second;
                return std::tie(a.first.op, a.first.b, a.first.a) <
                       std::tie(b.first.op, b.first.b, b.first.a);
            });
            // After the sort the first fact has the most days, and that number is the one the
            // entry carries.
            HelpEntry e{id, row.child.name, HelpReason::Fact, often.front().second, {}};
            for (const auto& f : often) e.facts << f.first;
            out.push_back(e);
        }
    }
    return out;
}

std::optional<HeatMap> classMisses(const ClassBoard& board, const QList<Run>& runs) {
    QList<Run> within;
    for (const Run& r : runs)
        if (onBoard(board, r) && r.child != guestId) within << r;
    // heatMap drops other units but does not look at the problem count, so a unit's runs of any
    // count add to the grid.
    return heatMap(board.track.unit, within);
}

QString SlowRow::label() const {
    if (row >= 0) return QStringLiteral("%1 の ぎょう").arg(row);
    return QStringLiteral("%1%2%3＝")
        .arg(problems::firstShown(fact.a, fact.b, fact.op))
        .arg(QString::fromUtf8(problems::wideSign(fact.op)))
        .arg(problems::secondShown(fact.a, fact.b, fact.op));
}

QString SlowRow::text() const {
    // Both values go in through one arg() call, so a percent sign in the label is not taken for a
    // placeholder.
    return QStringLiteral("%1　1もん %2びょう").arg(label(), QString::number(seconds, 'f', 1));
}

QList<SlowRow> slowRows(const ClassBoard& board, const QList<Run>& runs, int most) {
    QSet<qint64> inClass;
    for (const BoardRow& r : board.rows) inClass.insert(r.child.id);
    const bool squares = board.track.unit >= 1 && board.track.unit <= 14;
    // Per row (or problem), per child: tenths summed and problems counted.
    using Key = std::tuple<int, int, int, int>;  // row, a, b, op
    std::map<Key, std::map<qint64, std::pair<long, int>>> sums;
    for (const Run& r : runs) {
        if (!r.finished() || r.source == Source::Paper || r.cellTimes.empty() ||
            r.unit != board.track.unit || r.problems != board.track.problems ||
            !inClass.contains(r.child) || !onBoard(board, r) || !cellTimesWithin(r))
            continue;
        // Problem numbers start at 1, hence the k - 1 below, and the time at index i belongs to
        // the i-th problem asked, not to the i-th on the sheet.
        const std::vector<int> asked = askedProblems(r.sheet, r.problems);
        for (std::size_t i = 1; i < asked.size() && i < r.cellTimes.size(); ++i) {
            const int k = asked[i];
            Key key;
            if (squares) {
                // A cell number of 37 lies in row 3, so the key is rowhead[3]. Keying by the
                // header's number pools runs whose headers stand in different orders, and the
                // zeros let a whole row share one key.
                key = {r.sheet.rowhead[std::size_t(r.sheet.cells[std::size_t(k - 1)] / 10)], 0, 0,
                       0};
            } else {
                const Fact& f = r.sheet.problems[std::size_t(k - 1)];
                key = {-1, f.a, f.b, f.op};
            }
            // A new entry starts at 0 and 0 and is counted at once, so the mean below never
            // divides by zero.
            auto& [tenths, count] = sums[key][r.child];
            tenths += r.cellTimes[i];
            ++count;
        }
    }
    int widest = 0;
    for (const auto& entry : sums) widest = std::max(widest, int(entry.second.size()));
    QList<SlowRow> out;
    for (const auto& [key, children] : sums) {
        // One child's time is no class's, when others are timed by more.
        if (widest >= 2 && children.size() < 2) continue;
        QList<double> means;
        // 96 tenths over 4 problems make 2.4 seconds a problem.
        for (const auto& [child, sum] : children) means << double(sum.first) / sum.second / 10;
        std::sort(means.begin(), means.end());
        const qsizetype n = means.size();
        SlowRow row;
        row.row = std::get<0>(key);
        if (!squares) row.fact = {std::get<1>(key), std::get<2>(key), std::get<3>(key)};
        // Means of 2.0, 2.4 and 9.0 give 2.4, so the one slow child does not move the row.
        row.seconds = n % 2 ? means[n / 2] : (means[n / 2 - 1] + means[n / 2]) / 2;
        row.children = int(n);
        out << row;
    }
    // The slowest first; of two as slow, the one more children show, then the sheet's order.
    std::stable_sort(out.begin(), out.end(), [](const SlowRow& x, const SlowRow& y) {
        if (x.seconds != y.seconds) return x.seconds > y.seconds;
        return x.children > y.children;
    });
    if (out.size() > most) out.resize(most);
    return out;
}

}  // namespace records
