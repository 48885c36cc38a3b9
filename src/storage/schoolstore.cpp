// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/schoolstore.h"

#include "storage/sqlitestore.h"

#include <QFileInfo>

#include <atomic>

namespace records {

namespace {

Result teachersNames() {
    return Result::fail(Fault::NamesFromTeacher);
}

}  // namespace

SchoolStore::SchoolStore(SchoolConfig config, QString outboxPath,
                         std::chrono::milliseconds interval, bool sending)
    : config_(config),
      box_(outboxPath, QStringLiteral("school-outbox")),
      sync_(config, outboxPath, interval),
      sending_(sending) {}

SchoolStore::~SchoolStore() {
    sync_.stop();
}

Result SchoolStore::open() {
    const Result r = box_.open();
    if (!sending_) return r;
    sync_.start();
    // On a machine's first start the names come only from the server: wait for them a little
    // (on the store's thread, never the GUI's), else they come at the next start.
    if (r && box_.roster(config_.className).isEmpty()) sync_.syncNow(std::chrono::seconds(8));
    return r;
}

QList<Child> SchoolStore::children() {
    return QList<Child>{{guestId, QStringLiteral("ゲスト"), 1}} + box_.roster(config_.className);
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
    return box_.count(config_.className, child);
}

Result SchoolStore::keep(const Run& run) {
    const Result r = box_.add(config_.className, run);
    sync_.wake();
    return r;
}

QList<Run> SchoolStore::runs(qint64 child, int unit, int problems) {
    return box_.runs(config_.className, child, unit, problems);
}

QList<Run> SchoolStore::allRuns() {
    return box_.all(config_.className);
}

std::optional<Run> SchoolStore::latest(qint64 child) {
    QList<Run> r = box_.all(config_.className);
    for (auto it = r.crbegin(); it != r.crend(); ++it)
        if (it->child == child) return *it;
    return std::nullopt;
}

std::unique_ptr<Store> openMachineStore(Result& outcome, bool sending) {
    QString problem;
    const std::optional<SchoolConfig> config = loadSchoolConfig(&problem);
    if (config) {
        const QString dir = QFileInfo(SqliteStore::defaultPath()).absolutePath();
        auto school = std::make_unique<SchoolStore>(*config, dir + QStringLiteral("/school.sqlite"),
                                                    std::chrono::minutes(1), sending);
        outcome = school->open();
        return school;
    }
    auto family = std::make_unique<SqliteStore>();
    outcome = family->open();
    if (!problem.isEmpty()) outcome = Result::fail(Fault::SettingsWrong, problem);
    return family;
}

}  // namespace records
