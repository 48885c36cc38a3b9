// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/pgstore.h"

#include "records/codec.h"
#include "records/csvexport.h"
#include "records/names.h"
#include "storage/interrupt.h"

#include <QHash>
#include <QLibrary>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>

namespace records {

namespace {

const QString kGuest = QStringLiteral("ゲスト");

Result unreachable() {
    return Result::fail(Fault::ServerAway);
}

// libpq's ping, from the library Qt's PostgreSQL driver loads too; none without it.
PGPing ping(const QByteArray& info) {
    using Ping = PGPing (*)(const char*);
    static const auto found =
        reinterpret_cast<Ping>(QLibrary::resolve(QStringLiteral("pq"), 5, "PQping"));
    return found ? found(info.constData()) : PQPING_NO_RESPONSE;
}

// Whether a server answers at all under a name nobody logs in with, with no password and no
// TLS: a startup that can give nothing away, to an impostor least of all.
bool answersAnyone(const SchoolConfig& c) {
    const QByteArray info = QStringLiteral(
                                "service=%1 sslmode=disable gssencmode=disable connect_timeout=5 "
                                "user=hyakumasu_probe password='' passfile=/nonexistent/pgpass")
                                .arg(c.service)
                                .toUtf8();
    const PGPing answer = ping(info);
    return answer == PQPING_OK || answer == PQPING_REJECT;
}

// Which of a failed connection's causes a person must fix. libpq translates its own messages,
// so the cause comes from a ping, not from the text. A server that answers, but not over a
// TLS it can prove, is not the school's as far as anyone can tell.
Result whyNoConnection(const SchoolConfig& c) {
    const QByteArray info = c.connectOptions().replace(u';', u' ').toUtf8();
    switch (ping(info)) {
        case PQPING_NO_ATTEMPT:
            return Result::fail(Fault::NoService, c.service);
        case PQPING_NO_RESPONSE:
            return answersAnyone(c) ? Result::fail(Fault::ServerUnproven) : unreachable();
        default:
            return Result::fail(Fault::LoginRefused);
    }
}

#define HYAKUMASU_RUN_HEAD                                                                     \
    "runs.id, runs.child_id, to_char(runs.started, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), "          \
    "runs.unit, runs.problems, runs.large, runs.seconds, runs.wrong_count, runs.wrong::text, " \
    "runs.ending, runs.source, coalesce(runs.repeat_of, ''), "
// What stands for the sheet in the views that do not show it: none is read, unless the row's
// sheet is one the program cannot read (a byte it never writes stands for it, so the row is
// left out). Every check holding, no row's sheet is looked at.
#define HYAKUMASU_NO_SHEET                                                  \
    "CASE WHEN (SELECT hyakumasu_runs_checked()) OR runs.sheet IS NULL OR " \
    "hyakumasu_sheet_ok(runs.sheet) THEN NULL ELSE '\\x00'::bytea END"

// The columns runOf() reads, the sheet and the problem times among them.
const char* kRunColumns =
    HYAKUMASU_RUN_HEAD "runs.sheet, runs.seq, coalesce(runs.sheet_no, ''), runs.cell_times";
// The same for the views that show neither the sheet nor the times.
const char* kRunColumnsNoSheet =
    HYAKUMASU_RUN_HEAD HYAKUMASU_NO_SHEET ", runs.seq, coalesce(runs.sheet_no, ''), NULL::bytea";
// The same for the class board: the times of the runs that have them, and their sheets, which
// say which row or line each time belongs to; the others' sheets are not read.
const char* kRunColumnsTimed =
    HYAKUMASU_RUN_HEAD "CASE WHEN runs.cell_times IS NULL THEN " HYAKUMASU_NO_SHEET
                       " ELSE runs.sheet END, "
                       "runs.seq, coalesce(runs.sheet_no, ''), runs.cell_times";
#undef HYAKUMASU_RUN_HEAD
#undef HYAKUMASU_NO_SHEET

// The rows runOf() reads, as SQL: what the server checks, for rows stored around its checks.
// Every check holding, it asks nothing of the row.
const char* kReadableRow =
    "((SELECT hyakumasu_runs_checked()) OR (unit BETWEEN 1 AND 20 AND problems IN (10, 20, 30, "
    "50, 100) AND seconds BETWEEN 0 AND 3600 AND wrong_count BETWEEN 0 AND problems AND ending "
    "BETWEEN 1 AND 4 AND source BETWEEN 1 AND 3 AND isfinite(started) AND "
    "hyakumasu_facts_ok(wrong, wrong_count) AND (sheet IS NULL OR hyakumasu_sheet_ok(sheet))))";

// A child's rows, the guest's (no child) by IS NULL, so that the child's index serves both.
QString childIs(qint64 child) {
    return child == 0 ? QStringLiteral("runs.child_id IS NULL")
                      : QStringLiteral("runs.child_id = ?");
}

// The start of a day as the server's timestamp, compared with timestamps alone so that an
// index serves the range under row-level security.
QString dayStart(QDate d) {
    return d.startOfDay().toString(QStringLiteral("yyyy-MM-ddT00:00:00"));
}

// Binds the days from and to, both whole, as a statement's `started >= ? AND started < ?`.
void bindDays(PgStatement& q, QDate from, QDate to) {
    q.addBindValue(dayStart(from));
    q.addBindValue(dayStart(to.addDays(1)));
}
static_assert(maxRunSeconds == 3600);

// nullopt for a row with any value this program would not have written (the administrator's
// own, or one stored before the server checked what it kept): a start, ending or source it
// cannot read, a list of wrong problems or a sheet of another shape, a number out of range.
std::optional<Run> runOf(const PgStatement& q) {
    const std::optional<QDateTime> started = stampFrom(q.value(2).toString());
    const std::optional<Ending> ending = endingFrom(q.value(9).toInt());
    const std::optional<Source> source = sourceFrom(q.value(10).toInt());
    std::optional<std::vector<Fact>> wrong = factsFromJson(q.value(8).toString().toUtf8());
    // No sheet is an empty one; a sheet that is there must be whole.
    const std::optional<Sheet> sheet =
        q.value(12).isNull() ? Sheet{} : decodeSheet(q.value(12).toByteArray());
    if (!started || !ending || !source || !wrong || !sheet) return std::nullopt;
    Run r;
    r.id = q.value(0).toString();
    r.child = q.value(1).toLongLong();
    r.started = *started;
    r.unit = q.value(3).toInt();
    r.problems = q.value(4).toInt();
    r.large = q.value(5).toBool();
    r.seconds = q.value(6).toInt();
    r.wrongCount = q.value(7).toInt();
    r.wrong = std::move(*wrong);
    r.ending = *ending;
    r.source = *source;
    r.repeatOf = q.value(11).toString();
    r.sheet = *sheet;
    r.seq = q.value(13).toLongLong();
    r.sheetNo = q.value(14).toString();
    if (!q.value(15).isNull()) {
        std::optional<std::vector<int>> times = decodeCellTimes(q.value(15).toByteArray());
        if (!times) return std::nullopt;
        r.cellTimes = std::move(*times);
    }
    if (!withinRanges(r)) return std::nullopt;
    return r;
}

// A class's runs of a period for the CSV, in one value the server makes of them
// (hyakumasu_period_csv, whose words tell its form), and whether every check holds: when one
// does not, the rows are read one by one.
// With the class's names in the same round trip: per name its id (int8), its grade (int2) and
// the name, ended by a zero byte, in the order of names().
const char* kCsvRuns =
    "SELECT p.all_checked, p.run_count, p.bytes, (SELECT string_agg(int8send(c.id) || "
    "int2send(c.grade) || textsend(c.name) || '\\x00'::bytea, ''::bytea ORDER BY c.id) FROM "
    "children c WHERE c.class_id = ?) FROM hyakumasu_period_csv(?, ?::timestamp, ?::timestamp) p";

// The bits of the CSV value's packed int8, lowest first: source, ending, wrong count, seconds,
// large, count, unit.
struct CsvFields {
    int source, ending, wrongCount, seconds, large, problems, unit;
};
CsvFields csvFields(qint64 v) {
    const auto take = [&v](int bits) {
        const int part = int(v & ((qint64(1) << bits) - 1));
        v >>= bits;
        return part;
    };
    CsvFields f{};
    f.source = take(2);
    f.ending = take(3);
    f.wrongCount = take(7);
    f.seconds = take(12);
    f.large = take(1);
    f.problems = take(7);
    f.unit = int(v);
    return f;
}

// The missed facts of a class's runs of a period: the kept months' counts and the other runs'
// lists (hyakumasu_period_missed), asked as kCsvRuns.
const char* kMissedFacts =
    "SELECT all_checked, counts, lists FROM hyakumasu_period_missed(?, ?::timestamp, "
    "?::timestamp)";

// Reads the CSV value front to back; any byte out of place fails it.
class CsvReader {
public:
    explicit CsvReader(QByteArrayView b) : at_(b.data()), end_(at_ + b.size()) {}
    bool done() const { return at_ == end_; }
    bool ok() const { return ok_; }
    qint64 number(int bytes) {
        if (end_ - at_ < bytes) return fail();
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | quint8(at_[i]);
        at_ += bytes;
        // Back to its sign, from as many bytes as it had.
        const int unused = 64 - 8 * bytes;
        return qint64(v << unused) >> unused;
    }
    // Whether the next byte is a zero byte, passed if so.
    bool passZero() {
        if (at_ == end_ || *at_ != 0) return false;
        ++at_;
        return true;
    }
    // The next n bytes, passed.
    const char* take(int n) {
        if (end_ - at_ < n) {
            fail();
            return nullptr;
        }
        const char* from = at_;
        at_ += n;
        return from;
    }
    // The bytes up to a zero byte, which is passed.
    std::pair<const char*, int> text() {
        const void* zero = memchr(at_, 0, std::size_t(end_ - at_));
        if (!zero) return {at_, int(fail())};
        const char* from = at_;
        at_ = static_cast<const char*>(zero) + 1;
        return {from, int(at_ - 1 - from)};
    }

private:
    qint64 fail() {
        ok_ = false;
        at_ = end_;
        return 0;
    }
    const char* at_;
    const char* end_;
    bool ok_ = true;
};

// The facts as the server writes a jsonb of them ("[[3, 4, 1], [9, 8, 1]]", "[]"), added to
// out; false for any other text, or a fact out of range (out then holds some of them).
bool serverFacts(const char* at, const char* end, std::vector<Fact>& out) {
    if (at == end) return true;
    const auto skipSpace = [&] {
        while (at < end && *at == ' ') ++at;
    };
    const auto expect = [&](char c) {
        skipSpace();
        if (at == end || *at != c) return false;
        ++at;
        return true;
    };
    const auto whole = [&](int hi) -> int {
        skipSpace();
        int v = 0, n = 0;
        for (; at < end && *at >= '0' && *at <= '9' && n < 3; ++at, ++n) v = v * 10 + (*at - '0');
        return n == 0 || v > hi ? -1 : v;
    };
    if (!expect('[')) return false;
    if (expect(']')) return at == end;
    const std::size_t first = out.size();
    do {
        if (!expect('[')) return false;
        const int a = whole(maxFactNumber);
        if (a < 0 || !expect(',')) return false;
        const int b = whole(maxFactNumber);
        if (b < 0 || !expect(',')) return false;
        const int op = whole(4);
        if (op < 1 || !expect(']')) return false;
        out.push_back({a, b, op});
    } while (expect(','));
    return expect(']') && at == end && out.size() - first <= 100;
}

// A name row as the program would have added it.
bool readableChild(const Child& c) {
    return c.id > 0 && c.grade >= 1 && c.grade <= 6 && nameProblem(c.name, {}).isEmpty();
}

// Which part of what was sent the server refused, named by the constraint in its words (the
// words are in the server's language, the constraint's name is not); empty when none is named.
QString refusedPart(const QString& words) {
    static const QRegularExpression constraint(QStringLiteral("\\b(?:runs|children)_[a-z_]+\\b"));
    // In order: the first beginning that fits names the part (runs_wrong_count before
    // runs_wrong).
    static const std::pair<const char*, const char*> parts[] = {
        {"children_name", "name"}, {"children_grade", "grade"}, {"runs_child_id", "child"},
        {"runs_unit", "unit"},     {"runs_problems", "count"},  {"runs_wrong_count", "count"},
        {"runs_seconds", "time"},  {"runs_started", "time"},    {"runs_wrong", "wrong"},
        {"runs_sheet", "sheet"},   {"runs_cell_times", "time"},
    };
    // The first line: what follows may quote the row itself.
    const QString first = words.section(QLatin1Char('\n'), 0, 0);
    QRegularExpressionMatchIterator found = constraint.globalMatch(first);
    while (found.hasNext()) {
        const QString name = found.next().captured();
        for (const auto& [prefix, part] : parts)
            if (name.startsWith(QLatin1String(prefix))) return QString::fromLatin1(part);
    }
    return {};
}

}  // namespace

namespace {
std::shared_ptr<Interrupt> groupOf(std::shared_ptr<Interrupt> given) {
    if (given) return given;
    if (auto ambient = Interrupt::ambient()) return ambient;
    return std::make_shared<Interrupt>();
}
}  // namespace

PgStore::PgStore(SchoolConfig config, const QString& purpose, std::shared_ptr<Interrupt> interrupt)
    : config_(std::move(config)),
      connection_(QStringLiteral("QPSQL"), purpose),
      interrupt_(groupOf(std::move(interrupt))),
      line_(interrupt_->line(interrupt_)) {
    connection_.db().setConnectOptions(config_.connectOptions());
}

bool PgStore::prepare(PgStatement& q, const QString& sql) {
    if (line_->stopped()) {
        stoppedNow_ = true;
        return false;
    }
    const Interrupt::Line::Statement statement(*line_);
    unprepared_ = !q.prepare(sql);
    return !unprepared_;
}

bool PgStore::perform(PgStatement& q) {
    // The statement is parsed on the server, which may be slow too: the failure to tell is the
    // prepare's, not that of running what was never prepared.
    const bool unprepared = std::exchange(unprepared_, false);
    if (line_->stopped()) {
        stoppedNow_ = true;
        return false;
    }
    if (unprepared) return false;
    bool ok = false;
    {
        const Interrupt::Line::Statement statement(*line_);
        ok = q.exec();
    }
    if (!ok && line_->stopped()) stoppedNow_ = true;
    return ok;
}

PgStore::~PgStore() {
    close();
}

void PgStore::close() {
    classId_ = 0;
    line_->detach();
    QSqlDatabase db = connection_.db();
    if (db.isOpen()) db.close();
}

void PgStore::release() {
    close();
    closedWhy_ = {};
    lastTry_ = {};
}

Result PgStore::open() {
    close();
    // Asked to stop: not even a connection is tried.
    if (line_->stopped()) return Result::fail(Fault::Cancelled);
    lastTry_ = std::chrono::steady_clock::now();
    QSqlDatabase db = connection_.db();
    if (!db.isValid()) {
        closedWhy_ = Result::fail(Fault::NoDriver, QStringLiteral("libqt6sql6-psql"));
    } else if (!db.open()) {
        closedWhy_ = whyNoConnection(config_);
    } else {
        line_->attach(db);
        closedWhy_ = check(db);
        if (std::exchange(stoppedNow_, false)) closedWhy_ = Result::fail(Fault::Cancelled);
    }
    if (!closedWhy_) close();
    return closedWhy_;
}

// The schema version and the class, on a new connection, in one round trip: through a
// pooler each statement waits for a server connection of its own.
Result PgStore::check(const QSqlDatabase& db) {
    PgStatement q(db);
    if (!prepare(q, QStringLiteral("SELECT (SELECT max(version) FROM schema_version), "
                                   "(SELECT id FROM classes WHERE name = ?)")))
        return Result::fail(Fault::NoSchema);
    q.addBindValue(config_.className);
    if (!perform(q) || !q.next()) return Result::fail(Fault::NoSchema);
    const int version = q.value(0).toInt();
    if (version < kSchoolSchemaVersion)
        return Result::fail(Fault::SchemaOld, QString::number(version));
    if (version > kSchoolSchemaVersion)
        return Result::fail(Fault::SchemaNew, QString::number(version));
    if (q.value(1).isNull()) return Result::fail(Fault::NoClass, config_.className);
    classId_ = q.value(1).toInt();
    return {};
}

// A server that is away costs a connection timeout: a window that asks many questions in a row
// tries it once, not at every question.
Result PgStore::ensureOpen() {
    if (line_->stopped()) return Result::fail(Fault::Cancelled);
    if (isOpen()) return {};
    const bool tried = lastTry_ != std::chrono::steady_clock::time_point{};
    const Result away = closedWhy_ ? unreachable() : closedWhy_;
    if (!reconnect_ && tried) return away;
    if (tried && std::chrono::steady_clock::now() - lastTry_ < std::chrono::seconds(10))
        return away;
    return open();
}

// Closes a connection that broke, so the next call opens a new one; a statement the server
// refused leaves the connection as it is.
PgStatement PgStore::query() const {
    return PgStatement(connection_.db());
}

Result PgStore::execute(PgStatement& q) {
    if (perform(q)) return {};
    return failed(q);
}

Result PgStore::failed(const PgStatement& q) {
    const QSqlError e = q.lastError();
    const QString state = e.nativeErrorCode();
    // 57014: the statement was stopped, by a cancel or by its time limit, on a connection that
    // still works.
    const bool stopped = state == QLatin1String("57014");
    const bool connection = !stopped && (state.isEmpty() || state.startsWith(QLatin1String("08")) ||
                                         state.startsWith(QLatin1String("57")));
    if (std::exchange(stoppedNow_, false)) {
        // A connection cut to stop a statement is made again at the next ask.
        if (connection && e.type() != QSqlError::NoError) {
            close();
            closedWhy_ = unreachable();
        }
        return Result::fail(Fault::Cancelled);
    }
    if (stopped) return Result::fail(Fault::TimedOut);
    if (connection) {
        close();
        closedWhy_ = unreachable();
        return closedWhy_;
    }
    if (state == QLatin1String("42501")) return Result::fail(Fault::NoRights);
    if (state == QLatin1String("23505")) return Result::fail(Fault::NameTaken);
    // Only what is wrong with the data itself refuses it for good; rights and tables an
    // administrator can mend, and the run is sent again then. The server's words are its
    // language's (English by default): the person is told which part, the administrator the
    // code.
    const bool data =
        state.startsWith(QLatin1String("22")) || state.startsWith(QLatin1String("23"));
    if (data) return Result::fail(Fault::DataRefused, refusedPart(e.databaseText()));
    return Result::fail(Fault::ServerRefused, state);
}

QList<Child> PgStore::children() {
    return names().value;
}

Answer<QList<Child>> PgStore::names() {
    Answer<QList<Child>> out{{{guestId, kGuest, 1}}, ensureOpen()};
    if (!out.result) return out;
    PgStatement q = query();
    prepare(q,
            QStringLiteral("SELECT id, name, grade FROM children WHERE class_id = ? ORDER BY id"));
    q.addBindValue(classId_);
    if (!perform(q)) {
        out.result = failed(q);
        return out;
    }
    while (q.next()) {
        const Child c{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt()};
        if (readableChild(c))
            out.value.push_back(c);
        else
            skip(QStringLiteral("child %1").arg(c.id));
    }
    return out;
}

Result PgStore::addChild(const QString& name, int grade, qint64* id) {
    if (Result r = ensureOpen(); !r) return r;
    const Answer<QList<Child>> known = names();
    if (!known.result) return known.result;
    const QString why = nameProblem(name, known.value);
    if (!why.isEmpty()) return Result::fail(Fault::NameRefused, why);
    PgStatement q = query();
    prepare(q, QStringLiteral(
                   "INSERT INTO children (class_id, name, grade) VALUES (?, ?, ?) RETURNING id"));
    q.addBindValue(classId_);
    q.addBindValue(name.trimmed());
    q.addBindValue(qBound(1, grade, 6));
    if (!perform(q) || !q.next()) return failed(q);
    if (id) *id = q.value(0).toLongLong();
    return {};
}

Result PgStore::renameChild(qint64 id, const QString& name, int grade) {
    if (id == guestId) return Result::fail(Fault::GuestFixed);
    if (Result r = ensureOpen(); !r) return r;
    const Answer<QList<Child>> known = names();
    if (!known.result) return known.result;
    const QString why = nameProblem(name, known.value, id);
    if (!why.isEmpty()) return Result::fail(Fault::NameRefused, why);
    PgStatement q = query();
    prepare(
        q, QStringLiteral("UPDATE children SET name = ?, grade = ? WHERE id = ? AND class_id = ?"));
    q.addBindValue(name.trimmed());
    q.addBindValue(qBound(1, grade, 6));
    q.addBindValue(id);
    q.addBindValue(classId_);
    return execute(q);
}

Result PgStore::removeChild(qint64 id) {
    if (id == guestId) return Result::fail(Fault::GuestFixed);
    if (Result r = ensureOpen(); !r) return r;
    PgStatement q = query();
    prepare(q, QStringLiteral("DELETE FROM children WHERE id = ? AND class_id = ?"));
    q.addBindValue(id);
    q.addBindValue(classId_);
    return execute(q);
}

int PgStore::runCount(qint64 child) {
    if (!ensureOpen()) return 0;
    PgStatement q = query();
    prepare(
        q,
        QStringLiteral("SELECT count(*) FROM runs WHERE class_id = ? AND %1").arg(childIs(child)));
    q.addBindValue(classId_);
    if (child != 0) q.addBindValue(child);
    if (!perform(q) || !q.next()) {
        failed(q);
        return 0;
    }
    return q.value(0).toInt();
}

Result PgStore::keep(const Run& r) {
    if (Result opened = ensureOpen(); !opened) return opened;
    PgStatement q = query();
    prepare(
        q,
        QStringLiteral(
            "INSERT INTO runs (id, class_id, child_id, started, unit, problems, large, seconds, "
            "wrong_count, wrong, ending, source, repeat_of, sheet, sheet_no, cell_times) "
            "VALUES (?, ?, ?, ?::timestamp, ?, ?, ?, ?, ?, ?::jsonb, ?, ?, ?, ?, ?, ?) ON CONFLICT "
            "(class_id, id, started) DO NOTHING"));
    q.addBindValue(r.id);
    q.addBindValue(classId_);
    q.addBindValue(r.child == 0 ? QVariant(QMetaType::fromType<qint64>()) : QVariant(r.child));
    q.addBindValue(stampText(r.started));
    q.addBindValue(r.unit);
    q.addBindValue(r.problems);
    q.addBindValue(r.large);
    q.addBindValue(r.seconds);
    q.addBindValue(r.wrongCount);
    q.addBindValue(QString::fromUtf8(factsJson(r.wrong)));
    q.addBindValue(int(r.ending));
    q.addBindValue(int(r.source));
    q.addBindValue(r.repeatOf.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                        : QVariant(r.repeatOf));
    // A sheet the machine lost is none, not an empty one.
    q.addBindValue(valid(r.sheet) ? QVariant(encodeSheet(r.sheet))
                                  : QVariant(QMetaType::fromType<QByteArray>()));
    q.addBindValue(r.sheetNo.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                       : QVariant(r.sheetNo));
    q.addBindValue(r.cellTimes.empty() ? QVariant(QMetaType::fromType<QByteArray>())
                                       : QVariant(encodeCellTimes(r.cellTimes)));
    return execute(q);
}

Answer<QList<Run>> PgStore::fetchRuns(PgStatement& q, int* rows) {
    Answer<QList<Run>> out;
    if (!perform(q)) {
        out.result = failed(q);
        return out;
    }
    out.value.reserve(q.size());
    int seen = 0;
    for (; q.next(); ++seen)
        if (std::optional<Run> r = read(q)) out.value.push_back(std::move(*r));
    if (rows) *rows = seen;
    return out;
}

std::optional<Run> PgStore::read(const PgStatement& q) {
    std::optional<Run> r = runOf(q);
    if (!r) skip(q.value(0).toString());
    return r;
}

void PgStore::skip(const QString& row) {
    if (skipped_.contains(row)) return;
    skipped_.insert(row);
    ++untold_;
}

QList<Result> PgStore::takeNotice() {
    if (untold_ == 0) return {};
    return {Result::fail(Fault::ServerUnreadable, QString::number(std::exchange(untold_, 0)))};
}

QList<Run> PgStore::runs(qint64 child, int unit, int problems) {
    return unitRuns(child, unit, problems).value;
}

Answer<QList<Run>> PgStore::unitRuns(qint64 child, int unit, int problems) {
    if (Result r = ensureOpen(); !r) return {{}, r};
    PgStatement q = query();
    prepare(q, QStringLiteral("SELECT %1 FROM runs WHERE class_id = ? AND %2 AND unit = ? AND "
                              "problems = ? ORDER BY seq")
                   .arg(QLatin1String(kRunColumns), childIs(child)));
    q.addBindValue(classId_);
    if (child != 0) q.addBindValue(child);
    q.addBindValue(unit);
    q.addBindValue(problems);
    return fetchRuns(q);
}

Answer<QList<Run>> PgStore::childRuns(qint64 child) {
    return childRuns(child, QDate(), QDate());
}

Answer<QList<Run>> PgStore::childRuns(qint64 child, QDate from, QDate to) {
    if (Result r = ensureOpen(); !r) return {{}, r};
    const bool bounded = from.isValid() && to.isValid();
    PgStatement q = query();
    prepare(q, QStringLiteral("SELECT %1 FROM runs WHERE class_id = ? AND %2%3 ORDER BY "
                              "runs.started, runs.seq")
                   .arg(QLatin1String(kRunColumnsNoSheet), childIs(child),
                        bounded ? QStringLiteral(" AND runs.started >= ?::timestamp AND "
                                                 "runs.started < ?::timestamp")
                                : QString()));
    q.addBindValue(classId_);
    if (child != 0) q.addBindValue(child);
    if (bounded) {
        bindDays(q, from, to);
    }
    return fetchRuns(q);
}

QList<Run> PgStore::allRuns() {
    if (!ensureOpen()) return {};
    PgStatement q = query();
    prepare(q, QStringLiteral("SELECT %1 FROM runs WHERE class_id = ? ORDER BY seq")
                   .arg(QLatin1String(kRunColumns)));
    q.addBindValue(classId_);
    return fetchRuns(q).value;
}

std::optional<Run> PgStore::latest(qint64 child) {
    return latestRun(child).value;
}

Answer<std::optional<Run>> PgStore::latestRun(qint64 child) {
    if (Result r = ensureOpen(); !r) return {std::nullopt, r};
    // Through the child's index in each month, newest first: a child with no runs costs a
    // look into each month's index, not a walk over the table.
    PgStatement q = query();
    prepare(q, QStringLiteral("SELECT %1 FROM runs WHERE class_id = ? AND %2 ORDER BY seq DESC "
                              "LIMIT 1")
                   .arg(QLatin1String(kRunColumns), childIs(child)));
    q.addBindValue(classId_);
    if (child != 0) q.addBindValue(child);
    int rows = 0;
    Answer<QList<Run>> r = fetchRuns(q, &rows);
    // A row that cannot be read hides none before it: the latest that can, then.
    if (r.result && r.value.isEmpty() && rows > 0) {
        PgStatement again = query();
        prepare(again,
                QStringLiteral("SELECT %1 FROM runs WHERE class_id = ? AND %2 AND %3 ORDER "
                               "BY seq DESC LIMIT 1")
                    .arg(QLatin1String(kRunColumns), childIs(child), QLatin1String(kReadableRow)));
        again.addBindValue(classId_);
        if (child != 0) again.addBindValue(child);
        r = fetchRuns(again);
    }
    if (r.value.isEmpty()) return {std::nullopt, r.result};
    return {r.value.front(), r.result};
}

std::optional<Run> PgStore::run(const QString& id) {
    return runById(id).value;
}

Answer<std::optional<Run>> PgStore::runById(const QString& id) {
    if (Result r = ensureOpen(); !r) return {std::nullopt, r};
    PgStatement q = query();
    prepare(q, QStringLiteral("SELECT %1 FROM runs WHERE class_id = ? AND id = ?")
                   .arg(QLatin1String(kRunColumns)));
    q.addBindValue(classId_);
    q.addBindValue(id);
    const Answer<QList<Run>> r = fetchRuns(q);
    if (r.value.isEmpty()) return {std::nullopt, r.result};
    return {r.value.front(), r.result};
}

Answer<QList<NamedRun>> PgStore::between(QDate from, QDate to) {
    return period(from, to, kRunColumnsNoSheet);
}

Answer<QList<NamedRun>> PgStore::timedBetween(QDate from, QDate to) {
    return period(from, to, kRunColumnsTimed);
}

Answer<QList<NamedRun>> PgStore::period(QDate from, QDate to, const char* columns) {
    Answer<QList<NamedRun>> out{{}, ensureOpen()};
    if (!out.result) return out;
    PgStatement q = query();
    prepare(q, QStringLiteral(
                   "SELECT %1, coalesce(c.name, '') FROM runs LEFT JOIN children c ON c.id = "
                   "runs.child_id WHERE runs.class_id = ? AND runs.started >= ?::timestamp AND "
                   "runs.started < ?::timestamp ORDER BY runs.started, runs.seq")
                   .arg(QLatin1String(columns)));
    q.addBindValue(classId_);
    bindDays(q, from, to);
    if (!perform(q)) {
        out.result = failed(q);
        return out;
    }
    out.value.reserve(q.size());
    while (q.next()) {
        std::optional<Run> r = read(q);
        if (!r) continue;
        NamedRun n{std::move(*r), q.value(16).toString()};
        if (n.run.child == 0 || n.name.isEmpty()) n.name = kGuest;
        out.value.push_back(std::move(n));
    }
    return out;
}

Answer<QList<NamedRun>> PgStore::day(QDate date) {
    return between(date, date);
}

Answer<QList<FactCount>> PgStore::mostMissed(QDate from, QDate to, int limit) {
    Answer<QList<FactCount>> out{{}, ensureOpen()};
    if (!out.result) return out;
    // The server sends the kept months' counts and the other runs' lists, added up here:
    // unfolding each list into rows and grouping them took the server twice as long.
    PgStatement q = query();
    prepare(q, QString::fromLatin1(kMissedFacts));
    q.setBinaryResults(true);
    q.addBindValue(classId_);
    bindDays(q, from, to);
    if (!perform(q) || !q.next()) {
        out.result = failed(q);
        return out;
    }
    if (!q.value(0).toBool()) return mostMissedByRows(from, to, limit);
    QHash<quint32, int> counts;
    // Each an int4 key (unit, first number, second number, sign) and an int4 count.
    const QByteArrayView months = q.bytes(1);
    if (months.size() % 8 != 0) return mostMissedByRows(from, to, limit);
    const auto int4 = [](const char* at) {
        return quint32(quint8(at[0])) << 24 | quint32(quint8(at[1])) << 16 |
               quint32(quint8(at[2])) << 8 | quint32(quint8(at[3]));
    };
    for (const char *at = months.data(), *end = at + months.size(); at != end; at += 8) {
        const quint32 n = int4(at + 4);
        if (n == 0 || n > quint32(std::numeric_limits<int>::max())) {
            return mostMissedByRows(from, to, limit);
        }
        counts[int4(at)] += int(n);
    }
    const QByteArrayView all = q.bytes(2);
    std::vector<Fact> facts;
    for (const char *at = all.data(), *end = at + all.size(); at != end;) {
        const char* zero =
            end - at > 2 ? static_cast<const char*>(memchr(at + 2, 0, end - at - 2)) : nullptr;
        if (!zero) return mostMissedByRows(from, to, limit);
        const int unit = quint8(at[0]) << 8 | quint8(at[1]);
        facts.clear();
        if (!serverFacts(at + 2, zero, facts)) return mostMissedByRows(from, to, limit);
        for (const Fact& f : facts)
            ++counts[quint32(unit) << 24 | quint32(f.a) << 16 | quint32(f.b) << 8 | quint32(f.op)];
        at = zero + 1;
    }
    QList<FactCount> all_;
    all_.reserve(counts.size());
    for (auto c = counts.cbegin(); c != counts.cend(); ++c) {
        const quint32 k = c.key();
        all_.push_back(
            {int(k >> 24), {int(k >> 16 & 0xff), int(k >> 8 & 0xff), int(k & 0xff)}, c.value()});
    }
    const auto before = [](const FactCount& x, const FactCount& y) {
        return std::tuple(-x.count, x.unit, x.fact.a, x.fact.b, x.fact.op) <
               std::tuple(-y.count, y.unit, y.fact.a, y.fact.b, y.fact.op);
    };
    const qsizetype kept = std::min<qsizetype>(std::max(limit, 0), all_.size());
    std::partial_sort(all_.begin(), all_.begin() + kept, all_.end(), before);
    for (qsizetype i = 0; i < kept; ++i)
        if (all_[i].unit >= 1 && all_[i].unit <= 20 && valid(all_[i].fact))
            out.value.push_back(all_[i]);
    return out;
}

Answer<QList<FactCount>> PgStore::mostMissedByRows(QDate from, QDate to, int limit) {
    Answer<QList<FactCount>> out;
    PgStatement q = query();
    // A row that cannot be read counts nothing here, as it shows nowhere; the runs of those
    // days say that it was left out.
    // Every check holding, the facts come from the class's index alone; else each row is
    // checked first.
    prepare(q,
            QStringLiteral(
                "SELECT unit, (f->>0)::int, (f->>1)::int, (f->>2)::int, count(*) FROM (SELECT "
                "unit, wrong FROM runs WHERE class_id = ? AND started >= ?::timestamp AND "
                "started < ?::timestamp AND wrong <> '[]' AND (SELECT hyakumasu_runs_checked()) "
                "UNION ALL SELECT "
                "unit, CASE WHEN %1 THEN wrong ELSE '[]' END FROM runs WHERE class_id = ? AND "
                "started >= ?::timestamp AND started < ?::timestamp AND NOT (SELECT "
                "hyakumasu_runs_checked())) r, jsonb_array_elements(r.wrong) f GROUP BY 1, 2, 3, "
                "4 ORDER BY 5 DESC, 1, 2, 3, 4 LIMIT ?")
                .arg(QLatin1String(kReadableRow)));
    for (int i = 0; i < 2; ++i) {
        q.addBindValue(classId_);
        bindDays(q, from, to);
    }
    q.addBindValue(limit);
    if (!perform(q)) {
        out.result = failed(q);
        return out;
    }
    while (q.next()) {
        const FactCount c{q.value(0).toInt(),
                          {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()},
                          q.value(4).toInt()};
        if (c.unit >= 1 && c.unit <= 20 && valid(c.fact) && c.count > 0) out.value.push_back(c);
    }
    return out;
}

Answer<CsvFile> PgStore::csv(QDate from, QDate to) {
    Answer<CsvFile> out{{}, ensureOpen()};
    if (!out.result) return out;
    PgStatement q = query();
    prepare(q, QString::fromLatin1(kCsvRuns));
    q.setBinaryResults(true);
    q.addBindValue(classId_);
    q.addBindValue(classId_);
    bindDays(q, from, to);
    if (!perform(q) || !q.next()) {
        out.result = failed(q);
        return out;
    }
    // A server whose checks do not all hold may give rows this program cannot read, which
    // between() leaves out and tells of.
    if (!q.value(0).toBool()) return csvByRows(from, to);
    // The names as names() reads them.
    QList<Child> named{{guestId, kGuest, 1}};
    for (CsvReader in(q.bytes(3)); !in.done();) {
        Child c;
        c.id = in.number(8);
        c.grade = int(in.number(2));
        const auto [name, nameBytes] = in.text();
        if (!in.ok()) return csvByRows(from, to);
        c.name = QString::fromUtf8(name, nameBytes);
        if (readableChild(c))
            named.push_back(c);
        else
            skip(QStringLiteral("child %1").arg(c.id));
    }
    const int count = q.value(1).toInt();
    const QByteArrayView all = q.bytes(2);
    // A start the local zone skips was never written: between() leaves it out. Where the zone
    // moves no clock in the period, no start needs a look (a zone Qt cannot name may move
    // them).
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const bool moves = !zone.isValid() || !zone.transitions(from.addDays(-1).startOfDay(Qt::UTC),
                                                            to.addDays(2).startOfDay(Qt::UTC))
                                               .isEmpty();
    static const QDate epoch(2000, 1, 1);
    constexpr qint64 dayUs = 86400LL * 1000 * 1000;
    // The rows' ids stay in the server's value (or in one list, written out), their facts in one
    // list.
    std::vector<CsvRow> light;
    light.reserve(std::size_t(std::max(count, 0)));
    std::vector<Fact> facts;
    // The ids sent as bytes, written out; never moved, so that each row's view stays.
    std::vector<char> hexIds;
    hexIds.reserve(light.capacity() * 32);
    std::vector<std::pair<std::size_t, std::size_t>> wrongAt;  // first fact, how many
    wrongAt.reserve(light.capacity());
    CsvReader in(all);
    // One run to check each row's numbers by, made once: a run holds a whole sheet.
    Run checked;
    while (!in.done()) {
        CsvRow r;
        r.child = in.number(8);
        const qint64 us = in.number(8);
        const qint64 days = us >= 0 ? us / dayUs : -((-us + dayUs - 1) / dayUs);
        r.date = epoch.addDays(days);
        r.time = QTime::fromMSecsSinceStartOfDay(int((us - days * dayUs) / 1000));
        const CsvFields f = csvFields(in.number(8));
        r.unit = f.unit;
        r.problems = f.problems;
        r.large = f.large != 0;
        r.seconds = f.seconds;
        r.wrongCount = f.wrongCount;
        const std::optional<Ending> ending = endingFrom(f.ending);
        const std::optional<Source> source = sourceFrom(f.source);
        if (in.passZero()) {
            // The program's form of id, its 16 bytes written out as 32 lowercase hex digits.
            const char* bits = in.take(16);
            if (!bits || hexIds.size() + 32 > hexIds.capacity()) return csvByRows(from, to);
            const std::size_t at = hexIds.size();
            for (int i = 0; i < 16; ++i) {
                hexIds.push_back("0123456789abcdef"[quint8(bits[i]) >> 4]);
                hexIds.push_back("0123456789abcdef"[quint8(bits[i]) & 15]);
            }
            r.id = QByteArrayView(hexIds.data() + at, 32);
        } else {
            const auto [id, idBytes] = in.text();
            r.id = QByteArrayView(id, idBytes);
        }
        const auto [factText, factBytes] = in.text();
        checked.wrong.clear();
        bool readable = in.ok() && ending && source && r.date.isValid() &&
                        serverFacts(factText, factText + factBytes, checked.wrong);
        if (readable) {
            r.ending = *ending;
            r.source = *source;
            checked.unit = r.unit;
            checked.problems = r.problems;
            checked.seconds = r.seconds;
            checked.wrongCount = r.wrongCount;
            readable = withinRanges(checked);
        }
        if (readable && moves) {
            const QDateTime t(r.date, r.time);
            readable = t.isValid() && t.time() == r.time;
        }
        if (!readable) return csvByRows(from, to);
        wrongAt.emplace_back(facts.size(), checked.wrong.size());
        facts.insert(facts.end(), checked.wrong.begin(), checked.wrong.end());
        light.push_back(r);
    }
    if (qsizetype(light.size()) != count) return csvByRows(from, to);
    for (std::size_t i = 0; i < light.size(); ++i)
        light[i].wrong = std::span<const Fact>(facts).subspan(wrongAt[i].first, wrongAt[i].second);
    out.value = {csvBytes(light, named), int(light.size())};
    return out;
}

Answer<CsvFile> PgStore::csvByRows(QDate from, QDate to) {
    const Answer<QList<NamedRun>> rows = between(from, to);
    if (!rows.result) return {{}, rows.result};
    const Answer<QList<Child>> named = names();
    if (!named.result) return {{}, named.result};
    QList<CsvRun> light;
    light.reserve(rows.value.size());
    for (const NamedRun& n : rows.value) {
        const Run& r = n.run;
        light.push_back({r.id, r.child, r.started.date(), r.started.time(), r.unit, r.problems,
                         r.large, r.seconds, r.wrongCount, r.wrong, r.ending, r.source});
    }
    return {{csvBytes(light, named.value), int(light.size())}, {}};
}

// The class's plan. Kept apart from the runs: the board reads it once, then the runs of its days.

Result PgStore::planFailed(const PgStatement& q) {
    // 42P01: no such table, on a server still of version 4.
    if (q.lastError().nativeErrorCode() == QLatin1String("42P01"))
        return Result::fail(Fault::SchemaOld, QStringLiteral("4"));
    return failed(q);
}

Answer<std::optional<ClassPlan>> PgStore::classPlan() {
    Answer<std::optional<ClassPlan>> out{std::nullopt, ensureOpen()};
    if (!out.result) return out;
    PgStatement q = query();
    prepare(q, QStringLiteral("SELECT unit, problems, coalesce(sheet_no, ''), "
                              "to_char(first_day, 'YYYY-MM-DD'), days, made_by::text, "
                              "extract(epoch FROM made_at)::bigint FROM class_plans WHERE "
                              "class_id = ?"));
    q.addBindValue(classId_);
    if (!perform(q)) {
        out.result = planFailed(q);
        return out;
    }
    if (!q.next()) return out;
    ClassPlan p;
    p.unit = q.value(0).toInt();
    p.problems = q.value(1).toInt();
    p.sheetNo = q.value(2).toString();
    p.first = QDate::fromString(q.value(3).toString(), Qt::ISODate);
    p.days = q.value(4).toInt();
    p.madeBy = q.value(5).toString();
    p.madeAt = QDateTime::fromSecsSinceEpoch(q.value(6).toLongLong());
    // A row the administrator wrote around the rules is no plan to follow.
    if (!classPlanProblem(p).isEmpty()) {
        skip(QStringLiteral("plan %1").arg(classId_));
        return out;
    }
    out.value = p;
    return out;
}

Result PgStore::keepClassPlan(const ClassPlan& plan) {
    if (const QString why = classPlanProblem(plan); !why.isEmpty())
        return Result::fail(Fault::PlanRefused, why);
    if (Result r = ensureOpen(); !r) return r;
    const QString sheet = keptSheetNo(plan.sheetNo);
    PgStatement q = query();
    prepare(q, QStringLiteral(
                   "INSERT INTO class_plans (class_id, unit, problems, sheet_no, first_day, days) "
                   "VALUES (?, ?, ?, ?, ?::date, ?) ON CONFLICT (class_id) DO UPDATE SET unit = "
                   "EXCLUDED.unit, problems = EXCLUDED.problems, sheet_no = EXCLUDED.sheet_no, "
                   "first_day = EXCLUDED.first_day, days = EXCLUDED.days"));
    q.addBindValue(classId_);
    q.addBindValue(plan.unit);
    q.addBindValue(plan.problems);
    q.addBindValue(sheet.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(sheet));
    q.addBindValue(plan.first.toString(Qt::ISODate));
    q.addBindValue(plan.days);
    if (perform(q)) return {};
    return planFailed(q);
}

Result PgStore::endClassPlan() {
    if (Result r = ensureOpen(); !r) return r;
    PgStatement q = query();
    prepare(q, QStringLiteral("DELETE FROM class_plans WHERE class_id = ?"));
    q.addBindValue(classId_);
    if (perform(q)) return {};
    return planFailed(q);
}

}  // namespace records
