// SPDX-License-Identifier: GPL-3.0-or-later
// A city's server: a cluster of the bench's own filled with a school year of runs of whole
// classes (30 children, two runs a school day), first about a million runs, then as many as
// asked (ten million by default); at each size the teacher's questions through the program,
// with the data not in memory (server restarted, page cache dropped) and in memory; then
// 3,000 machines sending a run a minute each through a transaction pooler; the disk the runs
// take. Prints the figures and the plans of the program's statements.
//   bench_city [total runs, default 10000000] [sample classes, default 30]
//   bench_city machines [classes, default 834] [pooler processes, default 1] [seconds an idle
//   server connection is kept, default 1] [server connections, default 300] [kept]: the machines
//   alone, to as many classes with no runs (a few more than the 798 classes of ten million runs);
//   with kept, each machine connects once before the minute and sends on its kept connection,
//   as a machine set up with pooler = yes does from its second round on
//   bench_city ask csv|missed [classes, default 4] [rounds, default 200]: one question asked of
//   the first class again and again, warm, for a profiler to watch
#include "records/codec.h"
#include "records/csvexport.h"
#include "storage/libpq.h"
#include "storage/pgstore.h"
#include "support/pgcluster.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

using namespace records;
using namespace std::chrono_literals;

namespace {

constexpr int kChildren = 30;
// A school year: its first and last day, and the days off within it.
const QDate kFirst(2025, 4, 7);
const QDate kLast(2026, 3, 19);

QString className(int c) {
    return QStringLiteral("%1ばん").arg(c);
}

struct Figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double at(double q) {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    }
    QString text() {
        return QStringLiteral("%1 / %2").arg(at(0.5), 0, 'f', 1).arg(at(0.99), 0, 'f', 1);
    }
};

double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The SQL that adds classes [from, to): their roles, children and a school year of runs, one
// psql per month at once (none with runs false). Ids (of the program's form, 32 hex digits)
// and values follow from the numbers alone.
bool fill(PgCluster& pg, int from, int to, bool runs = true) {
    const QString classes =
        QStringLiteral(
            "DO $$ BEGIN FOR c IN %1..%2 LOOP "
            "EXECUTE format('CREATE ROLE m_%s LOGIN PASSWORD %L IN ROLE hyakumasu_machine', c, "
            "'pm' || c); "
            "EXECUTE format('CREATE ROLE t_%s LOGIN PASSWORD %L IN ROLE hyakumasu_teacher', c, "
            "'pt' || c); END LOOP; END $$; "
            "INSERT INTO classes (id, name, machine_role, teacher_role) OVERRIDING SYSTEM VALUE "
            "SELECT c, c || 'ばん', 'm_' || c, 't_' || c FROM generate_series(%1, %2) c; "
            "INSERT INTO children (id, class_id, name, grade) OVERRIDING SYSTEM VALUE "
            "SELECT c * 100 + k, c, 'こども' || k, 1 + c % 6 FROM generate_series(%1, %2) c, "
            "generate_series(1, %3) k;")
            .arg(from)
            .arg(to - 1)
            .arg(kChildren);
    if (!pg.admin(classes)) {
        std::fprintf(stderr, "classes: %s\n", qPrintable(pg.output()));
        return false;
    }
    if (!runs) return true;
    std::vector<std::unique_ptr<QProcess>> months;
    for (QDate m(kFirst.year(), kFirst.month(), 1); m <= kLast; m = m.addMonths(1)) {
        const QString sql =
            QStringLiteral(
                "INSERT INTO runs (id, class_id, child_id, started, unit, problems, large, "
                "seconds, wrong_count, wrong, ending, source, sheet) "
                "SELECT md5(c || '-' || k || '-' || d || '-' || n), c, c * 100 + k, "
                "d + time '09:00' + n * interval '5 hours' + k * interval '1 minute' + "
                "(h % 60) * interval '1 second', u, 100, false, 60 + h % 500, w, "
                "CASE w WHEN 0 THEN '[]'::jsonb WHEN 1 THEN jsonb_build_array(jsonb_build_array("
                "h % 10, h / 10 % 10, 1 + (u - 1) / 4 % 4)) ELSE jsonb_build_array("
                "jsonb_build_array(h % 10, h / 10 % 10, 1 + (u - 1) / 4 % 4), "
                "jsonb_build_array(h / 100 % 10, h / 1000 % 10, 1 + (u - 1) / 4 % 4)) END, "
                "CASE WHEN w = 0 THEN 1 ELSE 2 END, 1, s.bytes "
                "FROM generate_series(%1, %2) c, generate_series(1, %3) k, generate_series(0, 1) "
                "n, "
                "LATERAL (SELECT d::date FROM generate_series(greatest('%4'::date, '%5'), "
                "least('%6'::date, '%5'::date + interval '1 month' - interval '1 day'), "
                "interval '1 day') d WHERE extract(isodow FROM d) < 6 AND d NOT BETWEEN "
                "'2025-07-19' AND '2025-08-31' AND d NOT BETWEEN '2025-12-25' AND '2026-01-07') "
                "days, "
                "LATERAL (SELECT abs(hashint4(c * 7919 + k * 104729 + n + (d - '2025-01-01') * "
                "31)) AS h) r, "
                "LATERAL (SELECT 1 + h % 20 AS u, CASE WHEN h % 7 < 4 THEN 0 WHEN h % 7 < 6 THEN 1 "
                "ELSE 2 END AS w) v, "
                "LATERAL (SELECT bytes FROM bench_sheets WHERE unit = v.u AND variant = h % 5) s "
                "ORDER BY 4")
                .arg(from)
                .arg(to - 1)
                .arg(kChildren)
                .arg(kFirst.toString(Qt::ISODate), m.toString(Qt::ISODate),
                     kLast.toString(Qt::ISODate));
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral("psql"),
                 {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", pg.path(), "-p",
                  QString::number(pg.port()), "-U", "postgres", "-d", "hyakumasu", "-c", sql});
        months.push_back(std::move(p));
    }
    bool ok = true;
    for (auto& p : months) {
        p->waitForFinished(-1);
        if (p->exitCode() != 0) {
            std::fprintf(stderr, "fill: %s\n", p->readAll().constData());
            ok = false;
        }
    }
    return ok;
}

// A hundred sheets, five of each unit, in the program's own compact form.
bool makeSheets(PgCluster& pg) {
    QStringList rows;
    std::srand(7);
    std::mt19937 random(7);
    for (int unit = 1; unit <= 20; ++unit)
        for (int variant = 0; variant < 5; ++variant) {
            Sheet s;
            s.unit = unit;
            if (s.isSquares()) {
                for (int i = 0; i < 10; ++i) {
                    s.colhead[i] = std::int16_t(std::rand() % 10);
                    s.rowhead[i] = std::int16_t(std::rand() % 10);
                }
                for (int k = 0; k < 100; ++k) s.cells[k] = std::int8_t(k);
                std::shuffle(s.cells.begin(), s.cells.end(), random);
            } else {
                for (Fact& f : s.problems)
                    f = {std::rand() % 10, 1 + std::rand() % 9, unit % 4 + 1};
            }
            rows << QStringLiteral("(%1, %2, '\\x%3')")
                        .arg(unit)
                        .arg(variant)
                        .arg(QString::fromLatin1(encodeSheet(s).toHex()));
        }
    return pg.admin(
        "CREATE TABLE bench_sheets (unit int, variant int, bytes bytea, PRIMARY KEY (unit, "
        "variant)); INSERT INTO bench_sheets VALUES " +
        rows.join(", "));
}

// The server's memory: the proportional share of every process of the cluster.
double serverMiB(PgCluster& pg) {
    QFile pidFile(pg.path() + "/data/postmaster.pid");
    if (!pidFile.open(QIODevice::ReadOnly)) return 0;
    const QByteArray postmaster = pidFile.readLine().trimmed();
    double kb = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> f = stat.readAll().split(' ');
        if (pid.toUtf8() != postmaster && (f.size() < 4 || f[3] != postmaster)) continue;
        QFile roll("/proc/" + pid + "/smaps_rollup");
        if (!roll.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : roll.readAll().split('\n'))
            if (line.startsWith("Pss:")) kb += line.mid(4).trimmed().split(' ').front().toDouble();
    }
    return kb / 1024;
}

bool dropCaches() {
    QFile f("/proc/sys/vm/drop_caches");
    ::sync();
    return f.open(QIODevice::WriteOnly) && f.write("1\n") == 2;
}

struct Sample {
    int cls;
    qint64 child;     // a child with runs
    qint64 newChild;  // a child with none
    std::unique_ptr<PgStore> teacher;
};

void questions(PgCluster& pg, std::vector<Sample>& samples, long runs) {
    const QDate day(2025, 11, 12);
    using Ask = std::function<int(Sample&)>;
    const std::vector<std::pair<const char*, Ask>> asks = {
        {"the teacher's day", [&](Sample& s) { return int(s.teacher->day(day).value.size()); }},
        {"a child's year",
         [&](Sample& s) { return int(s.teacher->childRuns(s.child, kFirst, kLast).value.size()); }},
        {"most-missed facts of a year",
         [&](Sample& s) { return int(s.teacher->mostMissed(kFirst, kLast, 20).value.size()); }},
        {"the CSV of a year", [&](Sample& s) { return s.teacher->csv(kFirst, kLast).value.runs; }},
        {"the CSV of a year, row by row as before",
         [&](Sample& s) {
             const Answer<QList<NamedRun>> all = s.teacher->between(kFirst, kLast);
             QList<Run> list;
             for (const NamedRun& n : all.value) list << n.run;
             QBuffer out;
             out.open(QIODevice::WriteOnly);
             writeCsv(out, list, s.teacher->names().value);
             return int(list.size());
         }},
        {"the runs of a year (the CSV's reading)",
         [&](Sample& s) { return int(s.teacher->between(kFirst, kLast).value.size()); }},
        {"the latest run of a new child",
         [&](Sample& s) { return s.teacher->latestRun(s.newChild).value ? 1 : 0; }},
    };
    const auto reopen = [&] {
        for (Sample& s : samples) {
            s.teacher->close();
            s.teacher->release();
            if (const Result r = s.teacher->open(); !r)
                std::fprintf(stderr, "teacher %d: fault %d\n", s.cls, int(r.fault));
        }
    };
    bool dropped = true;
    std::printf("\n%ld runs, %zu classes sampled; ms median / p99\n", runs, samples.size());
    std::printf("| question | rows | cold | warm |\n|---|---|---|---|\n");
    for (const auto& [name, ask] : asks) {
        pg.stop();
        dropped = dropCaches() && dropped;
        pg.startServer();
        reopen();
        Figures cold, warm;
        int rows = 0;
        for (Sample& s : samples) cold.add(timed([&] { rows = ask(s); }));
        for (int round = 0; round < 5; ++round)
            for (Sample& s : samples) warm.add(timed([&] { ask(s); }));
        std::printf("| %s | %d | %s | %s |\n", name, rows, qPrintable(cold.text()),
                    qPrintable(warm.text()));
    }
    if (!dropped)
        std::printf("(the page cache could not be dropped: cold is the server's alone)\n");
    // The program's own share of the CSV, on one class's year already read: writing it, and
    // reading its starts as the rows give them (each a local time).
    if (!samples.empty()) {
        Sample& s = samples.front();
        QList<Run> list;
        for (const NamedRun& n : s.teacher->between(kFirst, kLast).value) list << n.run;
        const QList<Child> names = s.teacher->names().value;
        QStringList stamps;
        for (const Run& r : list)
            stamps << r.started.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        QList<CsvRun> light;
        for (const Run& r : list)
            light.push_back({r.id, r.child, r.started.date(), r.started.time(), r.unit, r.problems,
                             r.large, r.seconds, r.wrongCount, r.wrong, r.ending, r.source});
        Figures written, read, asked, copied, whole, bytes;
        for (int round = 0; round < 9; ++round) {
            Answer<QList<NamedRun>> all;
            asked.add(timed([&] { all = s.teacher->between(kFirst, kLast); }));
            copied.add(timed([&] {
                QList<Run> runs;
                for (const NamedRun& n : all.value) runs << n.run;
            }));
            written.add(timed([&] {
                QBuffer out;
                out.open(QIODevice::WriteOnly);
                writeCsv(out, list, names);
            }));
            read.add(timed([&] {
                for (const QString& t : stamps) stampFrom(t);
            }));
            whole.add(timed([&] { s.teacher->csv(kFirst, kLast); }));
            bytes.add(timed([&] { csvBytes(light, names); }));
        }
        std::printf(
            "the CSV of %lld runs: read %s ms, copied into a list %s ms, written %s ms; "
            "their starts alone read %s ms (TZ %s)\n",
            static_cast<long long>(list.size()), qPrintable(asked.text()),
            qPrintable(copied.text()), qPrintable(written.text()), qPrintable(read.text()),
            qEnvironmentVariableIsSet("TZ") ? "set" : "unset");
        std::printf("the CSV read as one value: %s ms in all, of which written %s ms\n",
                    qPrintable(whole.text()), qPrintable(bytes.text()));
    }
    std::fflush(stdout);
}

// The runs' disk: the table's partitions and their indexes, and the class months kept of
// them (with their TOAST and index), which the runs alone would not need.
double runsBytes(PgCluster& pg) {
    return pg.value("SELECT sum(pg_total_relation_size(relid)) FROM pg_partition_tree('runs')")
        .toDouble();
}
double keptBytes(PgCluster& pg) {
    return pg.value("SELECT pg_total_relation_size('class_months')").toDouble();
}

// 3,000 machines, a run a minute each, through the pooler: each a whole round of the
// program's sender (connect, check, send, let go).
// How the pooler is set up: its processes (sharing the port), how long an idle server
// connection is kept, how many it may hold.
struct PoolSetup {
    int poolers = 1;
    int idleSeconds = 1;
    int serverConnections = 300;
    bool kept = false;  // each machine's connection made before the minute and kept
};

// libpq's own calls, for the rounds taken apart step by step.
struct Pq {
    decltype(&PQconnectdb) connect = nullptr;
    decltype(&PQstatus) status = nullptr;
    decltype(&PQfinish) finish = nullptr;
    decltype(&PQexec) exec = nullptr;
    decltype(&PQexecParams) execParams = nullptr;
    decltype(&PQresultStatus) resultStatus = nullptr;
    decltype(&PQclear) clear = nullptr;
    static const Pq& get() {
        static const Pq pq = [] {
            Pq p;
            QLibrary lib(QStringLiteral("pq"), 5);
            const auto r = [&lib](auto& f, const char* name) {
                f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lib.resolve(name));
            };
            r(p.connect, "PQconnectdb");
            r(p.status, "PQstatus");
            r(p.finish, "PQfinish");
            r(p.exec, "PQexec");
            r(p.execParams, "PQexecParams");
            r(p.resultStatus, "PQresultStatus");
            r(p.clear, "PQclear");
            return p;
        }();
        return pq;
    }
};

// The steps of a machine's round, timed apart: the same messages as the store's round (the
// driver's five statements at connecting, the check, the insert), by libpq itself.
constexpr const char* kSteps[] = {"connect (TLS, login at the pooler)",
                                  "the first statement (a server connection found or started)",
                                  "the driver's other four statements",
                                  "the check (schema version, class)",
                                  "the insert",
                                  "letting go"};
constexpr int kStepCount = int(std::size(kSteps));

bool dissected(const SchoolConfig& config, const Run& r, std::array<double, kStepCount>& ms) {
    const Pq& pq = Pq::get();
    if (!pq.connect || !pq.execParams) return false;
    QElapsedTimer t;
    t.start();
    const auto step = [&](int k) { ms[k] = double(t.nsecsElapsed()) / 1e6, t.restart(); };
    PGconn* c = pq.connect(config.connectOptions().replace(u';', u' ').toUtf8().constData());
    bool ok = pq.status(c) == CONNECTION_OK;
    step(0);
    const auto run = [&](const char* sql) {
        if (!ok) return;
        PGresult* res = pq.exec(c, sql);
        const ExecStatusType s = pq.resultStatus(res);
        ok = s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
        pq.clear(res);
    };
    const auto bound = [&](const char* sql, const std::vector<QByteArray>& values,
                           const std::vector<int>& formats) {
        if (!ok) return;
        std::vector<const char*> v;
        std::vector<int> lengths;
        for (const QByteArray& b : values) {
            v.push_back(b.isNull() ? nullptr : b.constData());
            lengths.push_back(int(b.size()));
        }
        PGresult* res = pq.execParams(c, sql, int(v.size()), nullptr, v.data(), lengths.data(),
                                      formats.data(), 0);
        const ExecStatusType s = pq.resultStatus(res);
        ok = s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
        pq.clear(res);
    };
    run("SELECT version()");
    step(1);
    run("SELECT '\\\\' x");
    run("SET CLIENT_ENCODING TO 'UNICODE'");
    run("SET DATESTYLE TO 'ISO'");
    run("SET bytea_output TO escape");
    step(2);
    bound(
        "SELECT (SELECT max(version) FROM schema_version), (SELECT id FROM classes WHERE "
        "name = $1)",
        {config.className.toUtf8()}, {0});
    step(3);
    bound(
        "INSERT INTO runs (id, class_id, child_id, started, unit, problems, large, seconds, "
        "wrong_count, wrong, ending, source, repeat_of, sheet, sheet_no, cell_times) "
        "VALUES ($1, $2, $3, $4::timestamp, $5, $6, $7, $8, $9, $10::jsonb, $11, $12, $13, "
        "$14, $15, $16) ON CONFLICT (class_id, id, started) DO NOTHING",
        {r.id.toUtf8(), QByteArray::number(r.child / 100), QByteArray::number(r.child),
         r.started.toString(Qt::ISODate).toUtf8(), QByteArray::number(r.unit),
         QByteArray::number(r.problems), "f", QByteArray::number(r.seconds), "0", "[]",
         QByteArray::number(int(r.ending)), QByteArray::number(int(r.source)), QByteArray(),
         encodeSheet(r.sheet), QByteArray(), QByteArray()},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1});
    step(4);
    pq.finish(c);
    step(5);
    return ok;
}

bool machines(PgCluster& pg, QList<PgCluster::Login>& logins, int classes,
              const PoolSetup& setup = {}) {
    QString why;
    QList<std::pair<QString, QString>> pooled;
    for (int c = 1; c <= classes; ++c)
        pooled.push_back({QStringLiteral("m_%1").arg(c), QStringLiteral("pm%1").arg(c)});
    // The machines prove themselves to the pooler by their certificates, and the pooler
    // reaches the server through its socket: no password is worked out on either side (the
    // pooler's SCRAM was most of its time). Logins are pooled by name, a class's machines
    // sharing its login's server connection; one idle for a second is let go, for with more
    // kept the pooler's limit of server connections is reached and logins wait for each
    // other's to time out.
    pg.poolerOverSocket = true;
    pg.poolerCertLogins = true;
    // A certificate for each class's login (CN the login), all with one key, eight at a time.
    QElapsedTimer made;
    made.start();
    const QString tls = pg.path() + "/tls/";
    QProcess certs;
    certs.setProcessChannelMode(QProcess::MergedChannels);
    certs.start(
        QStringLiteral("bash"),
        {"-c", QStringLiteral(
                   "set -e; cd '%1'; openssl genpkey -algorithm EC -pkeyopt "
                   "ec_paramgen_curve:P-256 -out machines.key 2>/dev/null; chmod 600 machines.key; "
                   "seq 1 %2 | xargs -P 8 -I{} sh -c 'openssl req -new -key machines.key -subj "
                   "/CN=m_{} | openssl x509 -req -CA ca.crt -CAkey ca.key -set_serial {} -days 2 "
                   "-out m_{}.crt 2>/dev/null'")
                   .arg(tls)
                   .arg(classes)});
    certs.waitForFinished(-1);
    if (certs.exitCode() != 0) {
        std::fprintf(stderr, "certificates: %s\n", certs.readAll().constData());
        return false;
    }
    for (PgCluster::Login& l : logins)
        if (l.service.startsWith(QLatin1String("pool_"))) {
            l.cert = tls + l.user + ".crt";
            l.key = tls + "machines.key";
        }
    std::printf("\n%d machine certificates made: %.0f s\n", classes, double(made.elapsed()) / 1000);
    // The server's socket for its own user alone (the pooler's), as the README sets it up.
    if (!pg.admin("ALTER SYSTEM SET unix_socket_permissions = '0700'") || !pg.stop() ||
        !pg.startServer() ||
        !pg.startPooler(pooled, &why, 1, 4000,
                        QStringLiteral("server_idle_timeout = %1\nmax_db_connections = %2\n%3")
                            .arg(setup.idleSeconds)
                            .arg(setup.serverConnections)
                            .arg(setup.poolers > 1 ? "so_reuseport = 1\n" : ""))) {
        std::fprintf(stderr, "pooler: %s %s\n", qPrintable(why), qPrintable(pg.output()));
        return false;
    }
    // More processes on the same port, each with pools of its own: the kernel spreads the
    // machines' connections over them.
    for (int k = 2; k <= setup.poolers; ++k) {
        QFile first(pg.path() + "/pooler.ini");
        QFile more(pg.path() + QStringLiteral("/pooler-%1.ini").arg(k));
        if (!first.open(QIODevice::ReadOnly) || !more.open(QIODevice::WriteOnly)) return false;
        QString ini = QString::fromUtf8(first.readAll());
        ini.replace(QLatin1String("pooler.pid"), QStringLiteral("pooler-%1.pid").arg(k));
        ini.replace(QLatin1String("pooler.log"), QStringLiteral("pooler-%1.log").arg(k));
        more.write(ini.toUtf8());
        more.close();
        const QString owner = QFileInfo(pg.path() + "/data").owner();
        QProcess::execute(QStringLiteral("chown"), {owner, more.fileName()});
        if (QProcess::execute(
                QStringLiteral("runuser"),
                {"-u", owner, "--", "bash", "-c",
                 "ulimit -n \"$(ulimit -Hn)\"; exec pgbouncer -d \"$0\"", more.fileName()}) != 0) {
            std::fprintf(stderr, "pooler %d did not start\n", k);
            return false;
        }
    }
    std::printf("pooler: %d process(es), server_idle_timeout = %d, max_db_connections = %d\n",
                setup.poolers, setup.idleSeconds, setup.serverConnections);
    for (PgCluster::Login& l : logins)
        if (l.service.startsWith(QLatin1String("pool_"))) l.port = pg.poolerPort();
    pg.writeLogins(logins);
    constexpr int kMachines = 3000;
    constexpr int kSeconds = 60;
    std::atomic<int> next = 0, failed = 0;
    std::mutex lock;
    Figures round, insert;
    std::vector<std::array<double, kStepCount>> steps;
    std::atomic<bool> loading = true;
    std::atomic<int> ready = 0;
    std::atomic<bool> go = !setup.kept;
    double mostMiB = 0;
    int mostBackends = 0;
    std::thread watch([&] {
        while (loading) {
            // The minute's rounds alone, not the kept machines' connecting before it.
            if (go) mostMiB = std::max(mostMiB, serverMiB(pg));
            std::this_thread::sleep_for(500ms);
        }
    });
    constexpr int kWorkers = 64;
    const auto runOf = [](int i, int c) {
        Run r;
        r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        r.child = c * 100 + 1 + i % kChildren;
        r.started = QDateTime(QDate(2026, 12, 1).addDays(i % 20), QTime(10, i % 60));
        r.unit = 1;
        r.problems = 100;
        r.seconds = 120;
        r.ending = Ending::Passed;
        r.sheet.unit = 1;
        for (int k = 0; k < 100; ++k) r.sheet.cells[k] = std::int8_t(k);
        return r;
    };
    // Kept: each worker's machines are its own (a connection lives on the thread that made
    // it), connected all at once before the minute, as after their first round.
    std::chrono::steady_clock::time_point begin;
    if (!setup.kept) begin = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            std::vector<std::unique_ptr<PgStore>> own;
            if (setup.kept) {
                for (int i = w; i < kMachines; i += kWorkers) {
                    const int c = 1 + i % classes;
                    own.push_back(std::make_unique<PgStore>(
                        SchoolConfig{QStringLiteral("pool_m_%1").arg(c), className(c),
                                     QStringLiteral("verify-full")},
                        QStringLiteral("machine-%1-%2").arg(w).arg(i)));
                    if (!own.back()->open()) ++failed;
                }
                ++ready;
                while (!go) std::this_thread::sleep_for(10ms);
            }
            auto nextOf = [&, k = 0]() mutable {
                if (!setup.kept) return next++;
                const int i = w + kWorkers * k++;
                return i < kMachines ? i : kMachines;
            };
            for (int i; (i = nextOf()) < kMachines;) {
                std::this_thread::sleep_until(
                    begin + i * std::chrono::milliseconds(kSeconds * 1000) / kMachines);
                const int c = 1 + i % classes;
                const Run r = runOf(i, c);
                if (setup.kept) {
                    PgStore& machine = *own[std::size_t(i / kWorkers)];
                    Result sent;
                    const double ms = timed([&] { sent = machine.keep(r); });
                    if (!sent) ++failed;
                    const std::lock_guard l(lock);
                    round.add(ms);
                    insert.add(ms);
                    continue;
                }
                PgStore machine(SchoolConfig{QStringLiteral("pool_m_%1").arg(c), className(c),
                                             QStringLiteral("verify-full")},
                                QStringLiteral("machine-%1-%2").arg(w).arg(i));
                // One round in ten taken apart into its steps, by the same messages.
                if (i % 10 == 5) {
                    std::array<double, kStepCount> ms{};
                    if (!dissected(machine.config(), r, ms)) ++failed;
                    const std::lock_guard l(lock);
                    steps.push_back(ms);
                    continue;
                }
                Result sent;
                double kept = 0;
                const double ms = timed([&] {
                    sent = machine.open();
                    if (sent) kept = timed([&] { sent = machine.keep(r); });
                });
                machine.close();
                if (!sent) ++failed;
                const std::lock_guard l(lock);
                round.add(ms);
                insert.add(kept);
            }
            // Let go together after the minute, as the last has sent.
            if (setup.kept) {
                ++ready;
                while (ready < 2 * kWorkers) std::this_thread::sleep_for(10ms);
            }
        });
    if (setup.kept) {
        QElapsedTimer connecting;
        connecting.start();
        while (ready < kWorkers) std::this_thread::sleep_for(10ms);
        std::printf("%d machines connected and kept: %.1f s, %d failed\n", kMachines,
                    double(connecting.elapsed()) / 1000, int(failed));
        // The server connections of the connecting let go by the pooler first.
        std::this_thread::sleep_for(5s);
        begin = std::chrono::steady_clock::now();
        go = true;
    }
    std::thread backends([&] {
        while (loading) {
            if (go)
                mostBackends = std::max(
                    mostBackends,
                    pg.value("SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client "
                             "backend'")
                            .toInt() -
                        1);
            std::this_thread::sleep_for(1s);
        }
    });
    for (std::thread& t : workers) t.join();
    loading = false;
    watch.join();
    backends.join();
    // Held open a while for a look from outside (pgbench, psql) before it goes.
    if (const int hold = qEnvironmentVariableIntValue("BENCH_CITY_HOLD"); hold > 0) {
        std::printf("held %d s: cluster %s, server port %d, pooler port %d, services %s\n", hold,
                    qPrintable(pg.path()), pg.port(), pg.poolerPort(),
                    qgetenv("PGSERVICEFILE").constData());
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(hold));
    }
    for (int k = 2; k <= setup.poolers; ++k) {
        QFile pid(pg.path() + QStringLiteral("/pooler-%1.pid").arg(k));
        if (pid.open(QIODevice::ReadOnly))
            QProcess::execute(QStringLiteral("kill"), {QString::fromUtf8(pid.readAll().trimmed())});
    }
    std::printf(
        "\n%d machines, a run a minute each, through the pooler: a round (%s) %s ms "
        "median / p99, the insert %s ms, %d failed; server memory at most %.0f MiB "
        "(proportional set of its processes), at most %d server connections\n",
        kMachines, setup.kept ? "send on the kept connection" : "connect, check, send",
        qPrintable(round.text()), qPrintable(insert.text()), int(failed), mostMiB, mostBackends);
    // Where the rounds taken apart spent their time: each step over all of them, and the
    // steps of the slowest hundredth.
    if (steps.empty()) return true;
    Figures whole;
    for (const auto& m : steps) whole.add(std::accumulate(m.begin(), m.end(), 0.0));
    const double slow = whole.at(0.99);
    std::printf(
        "%zu rounds taken apart: %s ms median / p99; the steps, median / p99 (mean of the "
        "slowest hundredth):\n",
        steps.size(), qPrintable(whole.text()));
    for (int k = 0; k < kStepCount; ++k) {
        Figures f;
        double slowSum = 0;
        int slowCount = 0;
        for (const auto& m : steps) {
            f.add(m[std::size_t(k)]);
            if (std::accumulate(m.begin(), m.end(), 0.0) >= slow)
                slowSum += m[std::size_t(k)], ++slowCount;
        }
        std::printf("  %-62s %s (%.1f)\n", kSteps[k], qPrintable(f.text()),
                    slowCount ? slowSum / slowCount : 0.0);
    }
    std::fflush(stdout);

    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool onlyMachines = argc > 1 && qstrcmp(argv[1], "machines") == 0;
    const long target = argc > 1 && !onlyMachines ? std::atol(argv[1]) : 10000000L;
    const int sampled = argc > 2 && !onlyMachines ? std::atoi(argv[2]) : 30;
    PgCluster pg;
    pg.durable = true;
    pg.commandLimitMs = -1;
    pg.maxConnections = 400;
    QString why;
    if (!pg.start(&why)) {
        std::fprintf(stderr, "cluster: %s\n", qPrintable(why));
        return 1;
    }
    // A server of a city's: memory for its buffers, room for a big load's write-ahead log.
    pg.admin("ALTER SYSTEM SET shared_buffers = '2GB'");
    pg.admin("ALTER SYSTEM SET max_wal_size = '6GB'");
    pg.admin("ALTER SYSTEM SET maintenance_work_mem = '1GB'");
    pg.admin("ALTER SYSTEM SET checkpoint_timeout = '30min'");
    pg.stop();
    pg.startServer();
    if (!pg.admin(QStringLiteral("SELECT hyakumasu_add_months('%1', '%2')")
                      .arg(kFirst.toString(Qt::ISODate), kLast.toString(Qt::ISODate))) ||
        !makeSheets(pg)) {
        std::fprintf(stderr, "setup: %s\n", qPrintable(pg.output()));
        return 1;
    }
    const long days =
        pg.value(QStringLiteral(
                     "SELECT count(*) FROM generate_series('%1'::date, '%2', interval '1 day') d "
                     "WHERE extract(isodow FROM d) < 6 AND d NOT BETWEEN '2025-07-19' AND "
                     "'2025-08-31' AND d NOT BETWEEN '2025-12-25' AND '2026-01-07'")
                     .arg(kFirst.toString(Qt::ISODate), kLast.toString(Qt::ISODate)))
            .toLong();
    const long perClass = days * 2 * kChildren;
    const int small = int((std::min(1000000L, target) + perClass - 1) / perClass);
    const int large = std::max(small, int((target + perClass - 1) / perClass));
    std::printf("a school year of %ld days: %ld runs a class\n", days, perClass);

    std::vector<Sample> samples;
    QList<PgCluster::Login> logins;
    for (int i = 0; i < sampled; ++i) {
        const int c = 1 + int(long(i) * small / sampled);
        logins << PgCluster::Login{QStringLiteral("t_%1").arg(c), QStringLiteral("t_%1").arg(c),
                                   QStringLiteral("pt%1").arg(c)};
        samples.push_back({c, c * 100 + 1 + i % kChildren, 0, nullptr});
    }
    for (int c = 1; c <= large; ++c)
        logins << PgCluster::Login{QStringLiteral("pool_m_%1").arg(c),
                                   QStringLiteral("m_%1").arg(c), QStringLiteral("pm%1").arg(c), 0};
    pg.writeLogins(logins);

    if (onlyMachines) {
        const int classes = argc > 2 ? std::atoi(argv[2]) : 834;
        QList<PgCluster::Login> machineLogins;
        for (int c = 1; c <= classes; ++c)
            machineLogins << PgCluster::Login{QStringLiteral("pool_m_%1").arg(c),
                                              QStringLiteral("m_%1").arg(c),
                                              QStringLiteral("pm%1").arg(c), 0};
        pg.writeLogins(machineLogins);
        PoolSetup setup;
        if (argc > 3) setup.poolers = std::max(1, std::atoi(argv[3]));
        if (argc > 4) setup.idleSeconds = std::atoi(argv[4]);
        if (argc > 5) setup.serverConnections = std::atoi(argv[5]);
        setup.kept = argc > 6 && qstrcmp(argv[6], "kept") == 0;
        return fill(pg, 1, classes + 1, false) && machines(pg, machineLogins, classes, setup) ? 0
                                                                                              : 1;
    }

    if (argc > 2 && qstrcmp(argv[1], "ask") == 0) {
        const bool csv = qstrcmp(argv[2], "csv") == 0;
        const int few = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
        const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 200;
        pg.writeLogins({PgCluster::Login{QStringLiteral("t_1"), QStringLiteral("t_1"),
                                         QStringLiteral("pt1")}});
        if (!fill(pg, 1, few + 1)) return 1;
        pg.admin("VACUUM ANALYZE runs");
        std::printf("%s\n", qPrintable(pg.value("SELECT hyakumasu_maintain()")));
        pg.admin("VACUUM ANALYZE runs");
        PgStore teacher(
            SchoolConfig{QStringLiteral("t_1"), className(1), QStringLiteral("verify-full")},
            QStringLiteral("teacher-1"));
        Figures f;
        int rows = 0;
        for (int i = 0; i < rounds; ++i)
            f.add(timed([&] {
                rows = csv ? teacher.csv(kFirst, kLast).value.runs
                           : int(teacher.mostMissed(kFirst, kLast, 20).value.size());
            }));
        std::printf("%s: %d rows, %s ms median / p99 over %d rounds\n", argv[2], rows,
                    qPrintable(f.text()), rounds);
        if (const int hold = qEnvironmentVariableIntValue("BENCH_CITY_HOLD"); hold > 0) {
            std::printf("held %d s: cluster %s, server port %d, services %s\n", hold,
                        qPrintable(pg.path()), pg.port(), qgetenv("PGSERVICEFILE").constData());
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(hold));
        }
        return 0;
    }

    int classes = 0;
    for (const int upto : {small, large}) {
        if (upto == classes) continue;
        QElapsedTimer t;
        t.start();
        if (!fill(pg, classes + 1, upto + 1)) return 1;
        const double filled = double(t.elapsed()) / 1000;
        t.restart();
        pg.admin("VACUUM ANALYZE runs");
        const double vacuumed = double(t.elapsed()) / 1000;
        t.restart();
        const QString maintained = pg.value("SELECT hyakumasu_maintain()");
        const double ordered = double(t.elapsed()) / 1000;
        pg.admin("VACUUM ANALYZE runs");
        const long runs = pg.value("SELECT count(*) FROM runs").toLong();
        const double millions = double(runs) / 1e6;
        std::printf(
            "\nclasses %d to %d added: %.0f s (vacuum %.0f s; %s: %.0f s); %ld runs; disk "
            "%.3f GB a million runs in all (the runs %.3f, the class months %.3f)\n",
            classes + 1, upto, filled, vacuumed, qPrintable(maintained), ordered, runs,
            (runsBytes(pg) + keptBytes(pg)) / 1e9 / millions, runsBytes(pg) / 1e9 / millions,
            keptBytes(pg) / 1e9 / millions);
        classes = upto;
        if (samples.front().newChild == 0)
            for (Sample& s : samples) {
                s.teacher = std::make_unique<PgStore>(
                    SchoolConfig{QStringLiteral("t_%1").arg(s.cls), className(s.cls),
                                 QStringLiteral("verify-full")},
                    QStringLiteral("teacher-%1").arg(s.cls));
                if (const Result r =
                        s.teacher->addChild(QStringLiteral("あたらしいこ"), 1, &s.newChild);
                    !r) {
                    std::fprintf(stderr, "new child: fault %d %s\n", int(r.fault),
                                 qPrintable(r.detail));
                    return 1;
                }
            }
        questions(pg, samples, runs);
    }

    if (!machines(pg, logins, classes)) return 1;

    // The plans of the program's statements, as the server ran them for a teacher.
    const qsizetype logFrom = pg.log().size();
    pg.admin(
        "LOAD 'auto_explain'; ALTER DATABASE hyakumasu SET session_preload_libraries = "
        "'auto_explain'; ALTER DATABASE hyakumasu SET auto_explain.log_min_duration = 0; "
        "ALTER DATABASE hyakumasu SET auto_explain.log_analyze = on; ALTER DATABASE "
        "hyakumasu SET auto_explain.log_buffers = on");
    {
        Sample& s = samples.front();
        s.teacher->close();
        s.teacher->release();
        s.teacher->open();
        s.teacher->day(QDate(2025, 11, 12));
        s.teacher->childRuns(s.child, kFirst, kLast);
        s.teacher->mostMissed(kFirst, kLast, 20);
        s.teacher->between(kFirst, kLast);
        s.teacher->latestRun(s.newChild);
    }
    pg.admin("ALTER DATABASE hyakumasu RESET ALL");
    // The plans alone, without the log's lines of connections.
    QStringList plans;
    for (const QString& line : pg.log().mid(logFrom).split(u'\n'))
        if (!line.contains(QLatin1String("connection ")) && !line.contains(QLatin1String("SIGHUP")))
            plans << line;
    std::printf("\nplans:\n%s\n", qPrintable(plans.join(u'\n')));
    return 0;
}
