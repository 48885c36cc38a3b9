// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/keeper.h"

#include "records/analysis.h"
#include "storage/interrupt.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace records {

namespace {
QSettings settings() {
    return QSettings(QStringLiteral("hyakumasu"), QStringLiteral("hyakumasu"));
}

constexpr const char* childKey = "records/child";
}  // namespace

struct Keeper::Side {
    Opener opener;
    std::unique_ptr<Store> store;
    // Every server connection the store makes answers this, from the window's thread too.
    const std::shared_ptr<Interrupt> interrupt = std::make_shared<Interrupt>();

    // Tries again on every use, so that a fault mended meanwhile is noticed at the next run.
    Store* ensure(QList<Result>& faults) {
        if (!store) {
            Result outcome;
            const Interrupt::Ambient made(interrupt);
            store = opener(outcome);
            if (!outcome) faults << outcome;
        }
        return store.get();
    }
    // What the store has to say besides its answers, added to faults.
    void notices(QList<Result>& faults) const {
        if (store) faults << store->takeNotice();
    }
};

Keeper::Keeper(Opener opener, QObject* parent) : QObject(parent), side_(std::make_shared<Side>()) {
    side_->opener = std::move(opener);
}

Keeper::~Keeper() {
    if (!opened_) return;
    // What waits on the network is given up; what waits for the disk is kept.
    endNetwork();
    // Queued behind whatever was handed over, so that every run is kept before the end.
    worker_.post([side = side_] { side->store.reset(); });
    worker_.end(std::chrono::seconds(10));
}

void Keeper::cancel() {
    side_->interrupt->cancel();
    // Behind every question asked so far: those asked later are answered as ever.
    worker_.post([side = side_] { side->interrupt->resume(); });
}

void Keeper::endNetwork() {
    side_->interrupt->end();
}

QString Keeper::guestName() {
    return QStringLiteral("ゲスト");
}

void Keeper::withStore(Side& side, const std::function<void(Store*)>& work, QList<Result>& faults) {
    work(side.ensure(faults));
    side.notices(faults);
}

void Keeper::open() {
    if (opened_) return;
    opened_ = true;
    worker_.ask(
        this,
        [] {
            SchoolTargets read;
            read.entries = loadSchoolTargets(&read.problems);
            return read;
        },
        [this](SchoolTargets read) {
            school_ = std::move(read);
            emit schoolTargetsRead();
        });
    ask<QList<Child>>(
        this, [](Store& s) { return s.children(); }, {},
        [this](const QList<Child>& list) { refreshed(list); });
}

void Keeper::flush() {
    if (!opened_) return;
    worker_.finish(std::chrono::minutes(1));
    QCoreApplication::sendPostedEvents();
}

void Keeper::refreshed(const QList<Child>& list) {
    children_ = list;
    // A store that cannot be read still has its guest.
    if (std::none_of(list.begin(), list.end(), [](const Child& c) { return c.id == guestId; }))
        children_.prepend(Child{guestId, guestName(), 1});
    qint64 wanted = child_;
    if (!restored_) {
        restored_ = true;
        wanted = settings().value(QLatin1String(childKey), 0).toLongLong();
    }
    const bool known = std::any_of(children_.begin(), children_.end(),
                                   [wanted](const Child& c) { return c.id == wanted; });
    emit childrenChanged();
    const qint64 now = known ? wanted : guestId;
    if (now != child_) choose(now);
}

void Keeper::choose(qint64 id) {
    child_ = id;
    // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
    emit childChanged(id);
}

void Keeper::setChild(qint64 id) {
    restored_ = true;
    if (id == child_) return;
    settings().setValue(QLatin1String(childKey), id);
    choose(id);
}

QString Keeper::childName() const {
    for (const Child& c : children_)
        if (c.id == child_) return c.name;
    return guestName();
}

namespace {
// A change to the names, and the names as they stand after it.
struct Changed {
    Result result;
    QList<Child> children;
    qint64 id = 0;
};
}  // namespace

void Keeper::changeNames(const QObject* context, std::function<Result(Store&, qint64&)> change,
                         std::function<void(Result, qint64)> done) {
    ask<Changed>(
        context,
        [change = std::move(change)](Store& s) {
            Changed c;
            c.result = change(s, c.id);
            c.children = s.children();
            return c;
        },
        Changed{Result::fail(Fault::NoStore), {}, 0},
        [this, done = std::move(done)](const Changed& c) {
            if (c.result) refreshed(c.children);
            done(c.result, c.id);
        });
}

void Keeper::addChild(const QString& name, int grade, const QObject* context,
                      std::function<void(Result, qint64)> done) {
    changeNames(
        context, [name, grade](Store& s, qint64& id) { return s.addChild(name, grade, &id); },
        std::move(done));
}

void Keeper::renameChild(qint64 id, const QString& name, int grade, const QObject* context,
                         std::function<void(Result)> done) {
    changeNames(
        context, [id, name, grade](Store& s, qint64&) { return s.renameChild(id, name, grade); },
        [done = std::move(done)](const Result& r, qint64) { done(r); });
}

void Keeper::removeChild(qint64 id, const QObject* context, std::function<void(Result)> done) {
    // The names read again choose the guest when the chosen one went; the next start too.
    const bool chosen = id == child_;
    changeNames(
        context, [id](Store& s, qint64&) { return s.removeChild(id); },
        [chosen, done = std::move(done)](const Result& r, qint64) {
            if (r && chosen) settings().setValue(QLatin1String(childKey), guestId);
            done(r);
        });
}

void Keeper::runCount(qint64 id, const QObject* context, std::function<void(int)> done) {
    ask<int>(
        context, [id](Store& s) { return s.runCount(id); }, 0, std::move(done));
}

void Keeper::planOf(qint64 id, QDate today, const QObject* context,
                    std::function<void(std::optional<PlanToday>)> done) {
    ask<std::optional<PlanToday>>(
        context,
        [id, today](Store& s) -> std::optional<PlanToday> {
            PlanStore* plans = s.plans();
            const auto plan = plans ? plans->plan(id) : std::nullopt;
            if (!plan) return std::nullopt;
            QList<Run> runs;
            for (const int count : countsOf(*plan)) runs += s.runs(id, plan->unit, count);
            return PlanToday{*plan, progress(*plan, runs, today)};
        },
        std::nullopt, std::move(done));
}

namespace {
// How keeping one run went, for the window's thread.
struct Keeping {
    Result result;
    QList<Result> notices;
    bool said = false;  // the notices already say why it was not kept
    std::optional<int> beaten;
    QString journal;  // where it waits, when not kept
};
}  // namespace

void Keeper::keep(const Run& run) {
    open();
    unkept_.insert(run.id);
    worker_.ask(
        this,
        [side = side_, run] {
            Keeping k;
            Store* s = side->ensure(k.notices);
            Result r = Result::fail(Fault::NoStore);
            if (s) {
                const QList<Run> earlier = run.ending == Ending::Passed
                                               ? s->runs(run.child, run.unit, run.problems)
                                               : QList<Run>{};
                const bool whole = !s->partial();
                r = s->keep(run);
                // A best against some of the runs only would be no best at all.
                if (r && whole) k.beaten = records::personalBest(run, earlier);
                if (!r) k.journal = s->waiting().journal;
            }
            side->notices(k.notices);
            // The opening's own fault already says why, when there is one.
            k.said = !k.notices.isEmpty();
            k.result = r;
            return k;
        },
        [this, run](const Keeping& k) {
            // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
            for (const Result& r : k.notices) emit problem(r);
            if (!k.result && !k.said) emit notKept(k.result, k.journal);
            if (k.result) unkept_.remove(run.id);
            emit kept(run.id, k.result.ok());
            if (k.beaten) emit personalBest(run.id, run.seconds, *k.beaten);
            if (!k.result) keepLater(run);
        });
}

void Keeper::keepLater(const Run& run) {
    // Quietly: why it could not be kept has been said once already.
    QTimer::singleShot(retryAfter, this, [this, run] {
        worker_.ask(
            this,
            [side = side_, run] {
                QList<Result> ignored;
                Store* s = side->ensure(ignored);
                return s && s->keep(run).ok();
            },
            [this, run](bool done) {
                if (!done) return keepLater(run);
                unkept_.remove(run.id);
                // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
                emit kept(run.id, true);
            });
    });
}

Waiting Keeper::waitingAtEnd(std::chrono::milliseconds bound) {
    if (!opened_) return {};
    struct Answer {
        std::mutex lock;
        std::optional<Waiting> waiting;
    };
    const auto answer = std::make_shared<Answer>();
    worker_.post([side = side_, answer] {
        const Waiting w = side->store ? side->store->waiting() : Waiting{};
        const std::lock_guard<std::mutex> held(answer->lock);
        answer->waiting = w;
    });
    worker_.finish(bound);
    const std::lock_guard<std::mutex> held(answer->lock);
    if (answer->waiting) return *answer->waiting;
    return Waiting{int(unkept_.size()), {}, 0};
}

}  // namespace records
