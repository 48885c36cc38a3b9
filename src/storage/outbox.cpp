// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/outbox.h"

#include "records/codec.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace records {

// Keeps runs and class names in one SQLite file, through one named connection. open() comes first,
// since it sets the file and creates the tables. A run enters through add(), is read back through
// select(), and leaves the waiting rows when mark() changes its state; nothing here deletes a run.
// The roster table is replaced one class at a time. Writes report a failure as a Result naming the
// folder, while reads answer a failed query with an empty list, zero or an empty string.
Result Outbox::cannotKeep() const {
    return Result::fail(Fault::CannotWrite, QFileInfo(path_).absolutePath());
}

Outbox::Outbox(QString path, const QString& purpose)
    : path_(std::move(path)), connection_(QStringLiteral("QSQLITE"), purpose) {}

QSqlDatabase Outbox::db() const {
    return connection_.db();
}

Result Outbox::open() {
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSqlDatabase file = this->db();
    file.setDatabaseName(path_);
    // In milliseconds: a statement waits up to 5 seconds for another connection's lock before it
    // fails. Qt reads the options when the connection opens, so they are set before that.
    file.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!file.open()) return cannotKeep();
    QSqlQuery q(file);
    const char* setup[] = {
        "PRAGMA journal_mode=WAL",
        // With WAL a commit survives the program's crash; a power cut may lose the last run.
        "PRAGMA synchronous=NORMAL",
        "CREATE TABLE IF NOT EXISTS outbox (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT "
        "NULL UNIQUE, class TEXT NOT NULL, child INTEGER NOT NULL, unit INTEGER NOT NULL, "
        "problems INTEGER NOT NULL, state INTEGER NOT NULL DEFAULT 0, run TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS outbox_waiting ON outbox (class, state, seq)",
        "CREATE TABLE IF NOT EXISTS roster (class TEXT NOT NULL, id INTEGER NOT NULL, name TEXT "
        "NOT NULL, grade INTEGER NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY (class, id))",
    };
    for (const char* s : setup)
        if (!q.prepare(QString::fromLatin1(s)) || !q.exec()) return cannotKeep();
    return {};
}

// Success does not prove that a row was added: a run already marked Sent and added again as
// Waiting stays Sent.
Result Outbox::add(const QString& className, const Run& run, State state) {
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("INSERT OR IGNORE INTO outbox (id, class, child, unit, problems, "
                       "run, state) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(run.id);
    q.addBindValue(className);
    q.addBindValue(run.child);
    q.addBindValue(run.unit);
    q.addBindValue(run.problems);
    // select() rebuilds the run from this JSON alone; the columns beside it serve the WHERE
    // clauses, so both must come from the same run.
    q.addBindValue(QString::fromUtf8(runJson(run)));
    q.addBindValue(int(state));
    return q.exec() ? Result{} : cannotKeep();
}

// where is pasted into the SQL, so it must be fixed text with a ? for each of values, in the same
// order. The limit is bound last; a negative one means no limit to SQLite.
QList<Run> Outbox::select(const QString& where, const QVariantList& values, int limit) {
    QList<Run> out;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT run, seq, id FROM outbox WHERE %1 ORDER BY seq LIMIT ?").arg(where));
    for (const QVariant& v : values) q.addBindValue(v);
    q.addBindValue(limit);
    if (!q.exec()) return out;
    while (q.next()) {
        std::optional<Run> r = runFromJson(q.value(0).toString().toUtf8());
        if (!r) {
            // A set of ids, so a row that is read again and again counts once in unreadable().
            unreadable_.insert(q.value(2).toString());
            continue;
        }
        r->seq = q.value(1).toLongLong();
        out.push_back(std::move(*r));
    }
    return out;
}

QList<Run> Outbox::waiting(const QString& className, int limit) {
    return select(QStringLiteral("class = ? AND state = 0"), {className}, limit);
}

// Counts rows without decoding them, so it can exceed what waiting() returns.
int Outbox::waitingCount(const QString& className) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT count(*) FROM outbox WHERE class = ? AND state = 0"));
    q.addBindValue(className);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// An id that matches no row still gives success.
Result Outbox::mark(const QString& id, State state) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE outbox SET state = ? WHERE id = ?"));
    q.addBindValue(int(state));
    q.addBindValue(id);
    return q.exec() ? Result{} : cannotKeep();
}

// One transaction holds the delete and the inserts, so a failure part way leaves the class's
// former names in place.
Result Outbox::setRoster(const QString& className, const QList<Child>& children) {
    QSqlDatabase file = this->db();
    if (!file.transaction()) return cannotKeep();
    QSqlQuery q(file);
    q.prepare(QStringLiteral("DELETE FROM roster WHERE class = ?"));
    q.addBindValue(className);
    bool ok = q.exec();
    q.prepare(
        QStringLiteral("INSERT INTO roster (class, id, name, grade, pos) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; ok && i < children.size(); ++i) {
        if (children[i].id == guestId) continue;  // every store gives the guest itself
        // exec() sets the binding position back to the first placeholder, so each round binds all
        // five values anew.
        q.addBindValue(className);
        q.addBindValue(children[i].id);
        q.addBindValue(children[i].name);
        q.addBindValue(children[i].grade);
        // The place in the given list, gaps included: with the guest at 0, the others start at 1.
        // roster() needs only the order.
        q.addBindValue(i);
        ok = q.exec();
    }
    if (ok && file.commit()) return {};
    file.rollback();
    return cannotKeep();
}

QList<Child> Outbox::roster(const QString& className) {
    QList<Child> out;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, name, grade FROM roster WHERE class = ? ORDER BY pos"));
    q.addBindValue(className);
    if (!q.exec()) return out;
    while (q.next())
        out.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt()});
    return out;
}

// A class whose list was empty or held only the guest leaves no row, so it is not the answer here.
QString Outbox::lastClass() {
    QSqlQuery q(db());
    q.setForwardOnly(true);
    // The names of a class are written anew each time, so the newest row is the last class's.
    q.prepare(QStringLiteral("SELECT class FROM roster ORDER BY rowid DESC LIMIT 1"));
    return q.exec() && q.next() ? q.value(0).toString() : QString();
}

// The state is not asked, so sent, refused and staying runs come back as well as waiting ones.
QList<Run> Outbox::runs(const QString& className, qint64 child, int unit, int problems) {
    return select(QStringLiteral("class = ? AND child = ? AND unit = ? AND problems = ?"),
                  {className, child, unit, problems});
}

QList<Run> Outbox::all(const QString& className) {
    return select(QStringLiteral("class = ?"), {className});
}

int Outbox::count(const QString& className, qint64 child) {
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT count(*) FROM outbox WHERE class = ? AND child = ?"));
    q.addBindValue(className);
    q.addBindValue(child);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

}  // namespace records
