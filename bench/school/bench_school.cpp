// SPDX-License-Identifier: GPL-3.0-or-later
// Forty machines of one class send a school year of runs at once to a local server; then the
// teacher's questions on that database. Prints the figures.
#include "recordwindows/teacherwindow.h"
#include "storage/outbox.h"
#include "storage/pgstore.h"
#include "storage/schoolstore.h"
#include "storage/schoolsync.h"
#include "support/pgcluster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace records;

namespace {

// Fills one SQLite outbox per machine in parallel threads, then starts one sender per outbox
// against a local PostgreSQL cluster and waits until each has finished a round. The rows that
// arrive are counted and then serve as the data for the timed teacher queries, first straight
// through the store and later through the window. The steps depend on this order, since each reads
// what an earlier one left behind. The exit code judges only the row counts, not the timings.
constexpr int kMachines = 40;
constexpr int kDays = 250;
const QString kClass = QStringLiteral("3年2組");
const QDate kFirstDay(2026, 4, 6);

// Runs f n times and takes the middle sample, so a few slow runs don't shift the figure. n must be
// at least 1. With n = 21 the index is 10, ten samples on either side; an even n gives the upper
// of the two middle ones.
template <typename F>
double medianMs(int n, F f) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer e;
        e.start();
        f();
        t.push_back(double(e.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, because Qt chooses its platform plugin there.
    // The window can then be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PgCluster pg;
    pg.durable = true;
    QString why;
    if (!pg.start(&why)) {
        std::fprintf(stderr, "cluster: %s\n", qPrintable(why));
        return 1;
    }
    // The class name is written out again in this SQL and must stay equal to kClass, which both
    // configs carry. The role names and passwords must likewise match writeLogins below.
    pg.admin(
        QStringLiteral("CREATE ROLE m LOGIN PASSWORD 'pm' IN ROLE hyakumasu_machine;"
                       "CREATE ROLE t LOGIN PASSWORD 'pt' IN ROLE hyakumasu_teacher;"
                       "INSERT INTO classes (name, machine_role, teacher_role) VALUES "
                       "('3年2組', 'm', 't');"));
    pg.writeLogins({{"m", "m", "pm"}, {"t", "t", "pt"}});
    const SchoolConfig machine{"m", kClass, "verify-full"};
    const SchoolConfig teacherConfig{"t", kClass, "verify-full"};
    PgStore teacher(teacherConfig, "teacher");
    if (const Result opened = teacher.open(); !opened) {
        std::fprintf(stderr, "teacher: fault %d %s\n", int(opened.fault),
                     qPrintable(opened.detail));
        return 1;
    }
    // Indexed by machine number: children[m] is the child whose runs machine m holds.
    std::vector<qint64> children;
    for (int c = 0; c < kMachines; ++c) {
        qint64 id = 0;
        teacher.addChild(QStringLiteral("こども%1").arg(c + 1), 3, &id);
        children.push_back(id);
    }

    // Each machine's outbox holds its child's year: two runs a school day.
    QTemporaryDir local;
    QElapsedTimer fill;
    fill.start();
    std::vector<std::thread> fillers;
    for (int m = 0; m < kMachines; ++m)
        fillers.emplace_back([&, m] {
            Outbox box(local.filePath(QStringLiteral("m%1.sqlite").arg(m)),
                       QStringLiteral("fill%1").arg(m));
            box.open();
            for (int d = 0; d < kDays; ++d)
                for (int k = 0; k < 2; ++k) {
                    Run r;
                    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    r.child = children[std::size_t(m)];
                    // k gives 9 or 14 o'clock and m the minute, at most 39, so one child's two
                    // runs of a day never share a start time.
                    r.started = QDateTime(kFirstDay.addDays(d), QTime(9 + 5 * k, m));
                    r.unit = 1 + (d % 3);
                    r.problems = 100;
                    // Integer division takes off one second every five days: machine 0 goes from
                    // 150 down to 101.
                    r.seconds = 150 - d / 5 + m;
                    // Every fourth day has mistakes, shifted by machine: days 0, 4, 8 for machine
                    // 0, days 3, 7, 11 for machine 1. The count matches the two entries below.
                    // They never coincide, since m ending in 7 and d ending in 8 make an odd sum.
                    r.wrongCount = (d + m) % 4 == 0 ? 2 : 0;
                    if (r.wrongCount) r.wrong = {{7, 8, 1}, {m % 10, d % 10, 1}};
                    r.ending = r.wrongCount ? Ending::Mistakes : Ending::Passed;
                    r.sheet.unit = r.unit;
                    box.add(kClass, r);
                }
        });
    // The threads use locals by reference, and the senders open the same files next, so all
    // filling must end here.
    for (std::thread& t : fillers) t.join();
    std::printf("outboxes filled: %d runs in %.1f s\n", kMachines * kDays * 2,
                double(fill.elapsed()) / 1000);

    QElapsedTimer send;
    send.start();
    std::vector<std::unique_ptr<SchoolSync>> syncs;
    for (int m = 0; m < kMachines; ++m) {
        syncs.push_back(std::make_unique<SchoolSync>(
            machine, local.filePath(QStringLiteral("m%1.sqlite").arg(m)), std::chrono::hours(1)));
        syncs.back()->start();
    }
    // The clock stops once the slowest sender has finished its first round, give or take the 5 ms
    // poll.
    for (auto& s : syncs)
        while (s->status().rounds < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = double(send.nsecsElapsed()) / 1e9;
    int waiting = 0;
    // Read before clear(), which destroys the senders and their status.
    for (auto& s : syncs) waiting += s->status().waiting;
    syncs.clear();
    // A run stored twice would make the plain count exceed this one.
    const int kept = pg.value(QStringLiteral("SELECT count(DISTINCT id) FROM runs")).toInt();
    const int rows = pg.value(QStringLiteral("SELECT count(*) FROM runs")).toInt();
    std::printf(
        "%d machines sending %d runs at once: %.2f s, %.0f runs/s; on the server %d rows, "
        "%d distinct; still waiting %d\n",
        kMachines, kMachines * kDays * 2, seconds, rows / seconds, rows, kept, waiting);
    // Refreshes the planner's statistics after the bulk load, so the query timings don't hinge on
    // when autovacuum runs.
    pg.admin(QStringLiteral("ANALYZE"));

    const QDate day = kFirstDay.addDays(100);
    int dayRows = 0;
    const double dayMs = medianMs(21, [&] { dayRows = int(teacher.day(day).value.size()); });
    std::printf("teacher, one day of the class (%d runs): %.1f ms median of 21\n", dayRows, dayMs);
    int yearRows = 0;
    const double yearMs =
        medianMs(21, [&] { yearRows = int(teacher.childRuns(children[7]).value.size()); });
    std::printf("teacher, one child's year (%d runs): %.1f ms median of 21\n", yearRows, yearMs);
    // The end date is one day past the last filled day, so the whole year is covered.
    const double missedMs =
        medianMs(21, [&] { teacher.mostMissed(kFirstDay, kFirstDay.addDays(kDays), 20); });
    std::printf("teacher, the class's most missed facts over the year: %.1f ms median of 21\n",
                missedMs);
    const double namesMs = medianMs(21, [&] { teacher.children(); });
    std::printf("teacher, the class's names: %.1f ms median of 21\n", namesMs);

    // What a drill's end costs on the GUI thread: the outbox write and a wake of the sender,
    // with the sender busy on the runs before.
    {
        SchoolStore store(machine, local.filePath(QStringLiteral("gui.sqlite")));
        store.open();
        Run r;
        r.child = children[0];
        r.started = QDateTime(kFirstDay, QTime(10, 0));
        r.unit = 1;
        r.problems = 100;
        r.seconds = 99;
        r.sheet.unit = 1;
        const double keepMs = medianMs(101, [&] {
            // A fresh id makes each repetition a separate run; the other fields stay the same.
            r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            store.keep(r);
        });
        // These runs reach the server after the rows were counted, and belong to another child and
        // day than the window asks for below.
        store.sync().syncNow(std::chrono::seconds(30));
        std::printf(
            "keeping one run on a school machine (GUI thread): %.2f ms median of 101; "
            "waiting after one round %d\n",
            keepMs, store.sync().status().waiting);
    }

    // The same questions through the window, asked of its keeper and answered, tables filled.
    Keeper keeper(teacherOpener(teacherConfig, QStringLiteral("teacher-window")));
    TeacherWindow window(keeper);
    window.show();
    // Sleeps until events arrive, then checks again, as an event need not be the awaited answer.
    const auto answered = [&] {
        while (window.waiting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    answered();
    const double windowDayMs = medianMs(21, [&] {
        window.showDay(day);
        answered();
    });
    const double windowChildMs = medianMs(21, [&] {
        window.showChild(children[7]);
        answered();
    });
    std::printf("teacher's window: one day %.1f ms, one child's year %.1f ms (median of 21)\n",
                windowDayMs, windowChildMs);
    // Succeeds only with 40 * 250 * 2 = 20000 rows, all with distinct ids.
    return rows == kMachines * kDays * 2 && kept == rows ? 0 : 1;
}
