// SPDX-License-Identifier: GPL-3.0-or-later
// The class board on a local server of the bench's own: a class of 40 children over 60 school
// days (two runs a day), beside other classes of the same size, for the board's first paint;
// then runs sent by a machine while the board is open, for how long each takes to show.
// Prints the figures; BOARD_CLASSES sets how many classes the server holds (default 20), and
// BOARD_TIMED=1 gives every run its sheet and each problem's time, as drills on screen keep.
#include "records/codec.h"
#include "recordwindows/classboard.h"
#include "recordwindows/teacherwindow.h"
#include "storage/keeper.h"
#include "storage/pgstore.h"
#include "support/pgcluster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace records;

namespace {

constexpr int kChildren = 40;
constexpr int kSchoolDays = 60;
// The board opens on the fortnight that ends today.
const QDate kLastDay = QDate::currentDate();

double at(std::vector<double> t, double share) {
    std::sort(t.begin(), t.end());
    return t[std::min(t.size() - 1, size_t(share * double(t.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int classes = std::max(1, qEnvironmentVariableIntValue("BOARD_CLASSES") ?: 20);
    PgCluster pg;
    QString why;
    if (!pg.start(&why)) {
        std::fprintf(stderr, "cluster: %s\n", qPrintable(why));
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    // Every class alike: its roles, 40 names, and two runs a school day for each child.
    const QString first = kLastDay.addDays(-kSchoolDays * 7 / 5 - 2).toString(Qt::ISODate);
    pg.admin(
        QStringLiteral("CREATE ROLE m LOGIN PASSWORD 'pm' IN ROLE hyakumasu_machine;"
                       "CREATE ROLE t LOGIN PASSWORD 'pt' IN ROLE hyakumasu_teacher;"
                       "INSERT INTO classes (name, machine_role, teacher_role) "
                       "SELECT 'くみ' || c, CASE c WHEN 1 THEN 'm' ELSE 'postgres' END, "
                       "CASE c WHEN 1 THEN 't' ELSE 'postgres' END FROM generate_series(1, %1) c;"
                       "INSERT INTO children (class_id, name, grade) SELECT k.id, 'こ' || n, 3 "
                       "FROM classes k, generate_series(1, %2) n;")
            .arg(classes)
            .arg(kChildren));
    // The runs a hundred classes at a time, each part well within one statement's wait.
    for (int from = 1; from <= classes; from += 100)
        pg.admin(QStringLiteral(
                     "INSERT INTO runs (id, class_id, child_id, started, unit, problems, large, "
                     "seconds, wrong_count, wrong, ending, source) "
                     "SELECT md5(ch.id || ' ' || d || ' ' || s), ch.class_id, ch.id, "
                     "d + time '09:00' + s * interval '3 hours', 12, 100, false, "
                     "80 + (ch.id * 7 + extract(doy FROM d)::int * 3 + s * 11) % 60, "
                     "CASE WHEN s = 1 THEN 1 ELSE 0 END, "
                     "CASE WHEN s = 1 THEN '[[7, 8, 3]]'::jsonb ELSE '[]' END, "
                     "CASE WHEN s = 1 THEN 2 ELSE 1 END, 1 "
                     "FROM children ch, generate_series(date '%1', date '%2', interval '1 day') d, "
                     "generate_series(0, 1) s WHERE extract(isodow FROM d) < 6 "
                     "AND ch.class_id BETWEEN %3 AND %4;")
                     .arg(first, kLastDay.toString(Qt::ISODate))
                     .arg(from)
                     .arg(from + 99));
    pg.admin(QStringLiteral("ANALYZE;"));
    if (qEnvironmentVariableIntValue("BOARD_TIMED")) {
        // Headers 1..10, cells in order; a problem of row h takes (h + 2) tenths, 75 seconds in
        // all, within the shortest run's 80 seconds.
        Sheet sheet;
        sheet.unit = 12;
        for (int i = 0; i < 10; ++i) sheet.colhead[i] = sheet.rowhead[i] = std::int16_t(i + 1);
        for (int k = 0; k < 100; ++k) sheet.cells[k] = std::int8_t(k);
        std::vector<int> times;
        for (int k = 0; k < 100; ++k) times.push_back(3 + k / 10);
        if (!pg.admin(QStringLiteral("UPDATE runs SET sheet = '\\x%1', cell_times = '\\x%2'")
                          .arg(QString::fromLatin1(encodeSheet(sheet).toHex()),
                               QString::fromLatin1(encodeCellTimes(times).toHex()))) ||
            !pg.admin(QStringLiteral("VACUUM ANALYZE runs")))
            std::fprintf(stderr, "times: %s\n", qPrintable(pg.output()));
        std::printf("every run with its sheet and problem times: %s\n",
                    qPrintable(pg.value(
                        QStringLiteral("SELECT count(*) FROM runs WHERE cell_times IS NOT NULL"))));
    }
    pg.writeLogins({{"m", "m", "pm"}, {"t", "t", "pt"}});
    const QString runs = pg.value(QStringLiteral("SELECT count(*) FROM runs"));
    const QString ours =
        pg.value(QStringLiteral("SELECT count(*) FROM runs r JOIN classes k ON k.id = r.class_id "
                                "WHERE k.name = 'くみ1' AND started >= '%1'")
                     .arg(first));
    std::printf(
        "server: %d classes of %d children, %s runs (%s of the board's class and days), "
        "filled in %.1f s\n",
        classes, kChildren, qPrintable(runs), qPrintable(ours), fill.elapsed() / 1000.0);

    // What the server does for the board, as the teacher: its days' runs, and one run told.
    const QString plans = qEnvironmentVariable("BOARD_PLANS");
    if (!plans.isEmpty()) {
        const QString as = QStringLiteral("SET ROLE t; EXPLAIN (COSTS OFF) ");
        std::printf(
            "%s\n\n%s\n",
            qPrintable(
                pg.value(as + QStringLiteral("SELECT * FROM runs LEFT JOIN children c ON c.id = "
                                             "runs.child_id WHERE runs.class_id = 1 AND "
                                             "runs.started >= '%1'::date AND runs.started < "
                                             "'%2'::date + 1 ORDER BY runs.started, runs.seq")
                                  .arg(first, kLastDay.toString(Qt::ISODate)))),
            qPrintable(pg.value(
                as + QStringLiteral("SELECT * FROM runs WHERE class_id = 1 AND id = 'x'"))));
    }
    const SchoolConfig config{"t", "くみ1", "verify-full"};
    const QDate from = QDate::fromString(first, Qt::ISODate);
    // The first paint of the board as the window opens on the fortnight: from making the
    // window to the board painted with the class's runs, the connection made anew each time.
    std::vector<double> paints, longer;
    int days = 0, fortnight = 0;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer clock;
        clock.start();
        Keeper keeper(teacherOpener(config, QStringLiteral("bench-board")));
        TeacherWindow window(keeper);
        window.show();
        if (!QTest::qWaitFor([&] { return !window.waiting(); }, 30000)) return 1;
        window.repaint();
        paints.push_back(double(clock.nsecsElapsed()) / 1e6);
        fortnight = int(window.board()->board().days.size());
        // The same window asked for the 60 school days.
        clock.restart();
        window.board()->setPeriod(from, kLastDay);
        window.showBoard(from, kLastDay);
        if (!QTest::qWaitFor([&] { return !window.waiting(); }, 30000)) return 1;
        window.repaint();
        longer.push_back(double(clock.nsecsElapsed()) / 1e6);
        days = int(window.board()->board().days.size());
    }
    std::printf(
        "board's first paint, %d children x %d days (the window made, connected, every "
        "page read): %.0f ms median, %.0f ms slowest of 9\n",
        kChildren, fortnight, at(paints, 0.5), at(paints, 1.0));
    std::printf(
        "board of %d children x %d days, read and painted: %.0f ms median, %.0f ms "
        "slowest of 9\n",
        kChildren, days, at(longer, 0.5), at(longer, 1.0));

    // The same first paint with a plan for the class over the fortnight: the plan read with the
    // rest, and the board opened on its days.
    if (!pg.admin(QStringLiteral("INSERT INTO class_plans (class_id, unit, problems, first_day, "
                                 "days) VALUES (1, 12, 100, '%1'::date - 13, 14)")
                      .arg(kLastDay.toString(Qt::ISODate))))
        return 1;
    if (!plans.isEmpty())
        std::printf("%s\n", qPrintable(pg.value(QStringLiteral("SET ROLE t; EXPLAIN (COSTS OFF) "
                                                               "SELECT * FROM class_plans WHERE "
                                                               "class_id = 1"))));
    std::vector<double> planned;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer clock;
        clock.start();
        Keeper keeper(teacherOpener(config, QStringLiteral("bench-board-plan")));
        TeacherWindow window(keeper);
        window.show();
        if (!QTest::qWaitFor([&] { return !window.waiting(); }, 30000)) return 1;
        window.repaint();
        planned.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!window.board()->followsPlan()) return 1;
    }
    std::printf(
        "board's first paint on the class's plan of 14 days: %.0f ms median, %.0f ms slowest "
        "of 9\n",
        at(planned, 0.5), at(planned, 1.0));
    if (!pg.admin(QStringLiteral("DELETE FROM class_plans"))) return 1;

    // A run sent while the board is open: from the machine's keep() to the run on the board.
    Keeper keeper(teacherOpener(config, QStringLiteral("bench-live")));
    TeacherWindow window(keeper);
    window.today = [] { return kLastDay; };
    window.board()->setPeriod(from, kLastDay);
    window.refreshAll();
    window.show();
    window.listen(config);
    if (!QTest::qWaitFor([&] { return !window.waiting(); }, 30000)) return 1;
    QTest::qWait(1500);  // listening, and the catch-up read done
    QTest::qWaitFor([&] { return !window.waiting(); }, 30000);
    PgStore machine(SchoolConfig{"m", "くみ1", "verify-full"}, QStringLiteral("bench-machine"));
    if (!machine.open()) return 1;
    const QList<Child> names = machine.children();
    std::vector<double> delays;
    for (int i = 0; i < 100; ++i) {
        Run r;
        r.id = QUuid::createUuid().toString(QUuid::Id128);
        r.child = names[1 + i % kChildren].id;
        r.started = QDateTime(kLastDay, QTime(10, 0).addSecs(i));
        r.unit = 12;
        r.problems = 100;
        r.seconds = 70 + i % 30;
        r.sheet.unit = 12;
        QSignalSpy read(&window, &TeacherWindow::liveRead);
        QElapsedTimer clock;
        clock.start();
        if (!machine.keep(r)) return 1;
        if (!QTest::qWaitFor([&] { return read.count() > 0; }, 10000)) {
            std::fprintf(stderr, "run %d never shown\n", i);
            return 1;
        }
        window.board()->repaint();
        delays.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "a run sent while the board is open, on the board after: %.1f ms median, %.1f ms "
        "99th percentile of 100\n",
        at(delays, 0.5), at(delays, 0.99));
    return 0;
}
