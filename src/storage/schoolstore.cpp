// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/schoolstore.h"

#include "storage/interrupt.h"
#include "storage/pgstore.h"
#include "storage/sqlitestore.h"

#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace records {

namespace {

Result teachersNames() {
    return Result::fail(Fault::NamesFromTeacher);
}

// The server's runs, then this machine's that the server does not have yet, numbered in that
// order.
QList<Run> merged(QList<Run> server, const QList<Run>& mine) {
    QSet<QString> known;
    for (const Run& r : server) known.insert(r.id);
    for (const Run& r : mine)
        if (!known.contains(r.id)) server.push_back(r);
    for (qsizetype i = 0; i < server.size(); ++i) server[i].seq = i + 1;
    return server;
}

}  // namespace

struct SchoolStore::Reader {
    std::mutex mutex;
    std::condition_variable answered;
    bool busy = false;                // a read under way, perhaps given up on
    std::unique_ptr<PgStore> server;  // the reading thread only
    QList<Result> notices;            // the server's rows left out, not yet told
};

template <class T>
Answer<T> SchoolStore::fromServer(std::function<Answer<T>(PgStore&)> work, T none) {
    const Answer<T> away{none, Result::fail(Fault::ServerAway)};
    if (!config_.usable()) return away;
    {
        std::lock_guard lock(reader_->mutex);
        if (reader_->busy) return away;
        reader_->busy = true;
    }
    auto got = std::make_shared<std::optional<Answer<T>>>();  // under the reader's mutex
    // The sender reached the server since this connection was lost: no need to wait before
    // trying again.
    const bool back = sync_.status().connected;
    readWorker_.post([reader = reader_, config = config_, work = std::move(work), got, back,
                      interrupt = interrupt_] {
        if (!reader->server)
            reader->server =
                std::make_unique<PgStore>(config, QStringLiteral("school-read"), interrupt);
        if (back && !reader->server->isOpen()) reader->server->open();
        Answer<T> answer = work(*reader->server);
        const QList<Result> told = reader->server->takeNotice();
        // Nor between reads.
        if (answer.result) reader->server->release();
        std::lock_guard lock(reader->mutex);
        reader->notices << told;
        *got = std::move(answer);
        reader->busy = false;
        reader->answered.notify_all();
    });
    std::unique_lock lock(reader_->mutex);
    // Given up at the limit, and at once when the waits are interrupted.
    const auto until = std::chrono::steady_clock::now() + readLimit;
    constexpr std::chrono::milliseconds slice{50};
    while (!got->has_value()) {
        if (interrupt_->stopped() || std::chrono::steady_clock::now() >= until) return away;
        reader_->answered.wait_for(lock, slice);
    }
    return std::move(**got);
}

SchoolStore::SchoolStore(SchoolConfig config, QString outboxPath,
                         std::chrono::milliseconds interval, bool sending)
    : config_(config),
      className_(config.className),
      interrupt_(Interrupt::ambient() ? Interrupt::ambient() : std::make_shared<Interrupt>()),
      box_(outboxPath, QStringLiteral("school-outbox")),
      sync_(config, outboxPath, interval, interrupt_),
      sending_(sending),
      reader_(std::make_shared<Reader>()),
      readWorker_(QStringLiteral("school-read")) {}

SchoolStore::~SchoolStore() {
    // Nothing here waits for the server any more: the sender and a read under way end now.
    interrupt_->end();
    sync_.stop();
    // A read that hangs is let go; its connection goes on its own thread when it ends.
    readWorker_.post([reader = reader_] { reader->server.reset(); });
    readWorker_.end(std::chrono::milliseconds(500));
}

Result SchoolStore::open() {
    const Result r = box_.open();
    // Settings that name no class: the class this machine last had names, if it had one.
    if (r && className_.isEmpty()) className_ = box_.lastClass();
    if (!config_.usable())
        return r ? Result::fail(
                       Fault::SettingsWrong,
                       config_.problem + QStringLiteral(" きろくは この パソコンに のこして、"
                                                        "せっていが なおったら おくります。"))
                 : r;
    if (!sending_) return r;
    sync_.start();
    // On a machine's first start the names come only from the server: wait for them a little
    // (on the store's thread, never the GUI's), else they come at the next start.
    if (r && box_.roster(className_).isEmpty()) sync_.syncNow(std::chrono::seconds(8));
    return r;
}

QList<Child> SchoolStore::children() {
    return QList<Child>{{guestId, QStringLiteral("ゲスト"), 1}} + box_.roster(className_);
}

QList<Result> SchoolStore::takeNotice() {
    const SchoolSync::Status s = sync_.status();
    QList<Result> news;
    if (s.fault != lastNotice_) {
        lastNotice_ = s.fault;
        if (!s.fault) news << s.fault;
    }
    if (s.refused > refusedSeen_) {
        refusedSeen_ = s.refused;
        news << s.refusedWhy;
    }
    {
        std::lock_guard lock(reader_->mutex);
        news << std::exchange(reader_->notices, {});
    }
    if (const int n = box_.unreadable(); n > unreadableSeen_) {
        news << Result::fail(Fault::Unreadable, QString::number(n - unreadableSeen_));
        unreadableSeen_ = n;
    }
    return news;
}
Result SchoolStore::addChild(const QString&, int, qint64*) {
    return teachersNames();
}
Result SchoolStore::renameChild(qint64, const QString&, int) {
    return teachersNames();
}
Result SchoolStore::removeChild(qint64) {
    return teachersNames();
}
int SchoolStore::runCount(qint64 child) {
    return box_.count(className_, child);
}

Result SchoolStore::keep(const Run& run) {
    const bool guest = run.child == guestId;
    const Result r =
        box_.add(className_, run, guest ? Outbox::State::Stays : Outbox::State::Waiting);
    if (!guest) sync_.wake();
    return r;
}

QList<Run> SchoolStore::runs(qint64 child, int unit, int problems) {
    const QList<Run> mine = box_.runs(className_, child, unit, problems);
    partial_ = false;
    if (child == guestId) return mine;
    const Answer<QList<Run>> server =
        fromServer<QList<Run>>([=](PgStore& s) { return s.unitRuns(child, unit, problems); }, {});
    partial_ = !server.result;
    return merged(server.value, mine);
}

// Only this machine's: a pupil's machine writes out no classmate's runs.
QList<Run> SchoolStore::allRuns() {
    return box_.all(className_);
}

std::optional<Run> SchoolStore::latest(qint64 child) {
    std::optional<Run> mine;
    for (const Run& r : box_.all(className_))
        if (r.child == child) mine = r;
    partial_ = false;
    if (child == guestId) return mine;
    // This machine's may still wait to be sent, another machine's may be newer: the later
    // start wins.
    const Answer<std::optional<Run>> server = fromServer<std::optional<Run>>(
        [child](PgStore& s) { return s.latestRun(child); }, std::nullopt);
    partial_ = !server.result;
    if (!server.value) return mine;
    if (!mine || server.value->id == mine->id) return server.value;
    return mine->started > server.value->started ? mine : server.value;
}

std::optional<Run> SchoolStore::run(const QString& id) {
    for (const Run& r : box_.all(className_))
        if (r.id == id) return r;
    return fromServer<std::optional<Run>>([id](PgStore& s) { return s.runById(id); }, std::nullopt)
        .value;
}

std::unique_ptr<Store> openMachineStore(Result& outcome, bool sending) {
    QString problem;
    const std::optional<SchoolConfig> config = loadSchoolConfig(&problem);
    // Wrong settings leave a school's machine a school's: its runs wait in its outbox.
    if (config) {
        const QString dir = QFileInfo(SqliteStore::defaultPath()).absolutePath();
        auto school = std::make_unique<SchoolStore>(*config, dir + QStringLiteral("/school.sqlite"),
                                                    std::chrono::minutes(1), sending);
        outcome = school->open();
        return school;
    }
    auto family = std::make_unique<SqliteStore>();
    outcome = family->open();
    return family;
}

}  // namespace records
