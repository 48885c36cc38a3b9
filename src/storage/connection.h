// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

class QThread;

namespace records {

// A database connection that lives on one thread, the one that made it: made, used and removed
// there alone. Every connection of the program is made here, under a name of its own, so that
// two stores never share one by chance.
class Connection {
public:
    // purpose names it in the driver's messages; a number makes the name unique.
    Connection(const QString& driver, const QString& purpose);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection, on its own thread. Asked on another, it says so and gives an invalid
    // connection, on which every query fails as with a database that is away.
    QSqlDatabase db() const;

private:
    QString name_;
    QThread* owner_;
};

}  // namespace records

struct pg_conn;
struct pg_result;

namespace records {

// A statement on a PostgreSQL connection of Qt's driver, sent as one message of the extended
// protocol (libpq's PQexecParams): parsed, bound and run in one round trip as an unnamed
// statement, its values bound apart from its text, never named on the server. A transaction
// pooler can carry it, as it cannot carry the driver's PREPARE, EXECUTE and DEALLOCATE. The
// same calls as QSqlQuery, for what the store uses of it: ? marks the values, in order.
class PgStatement {
public:
    explicit PgStatement(const QSqlDatabase& db);
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // Only checks that there is a connection: the server reads the text when it runs.
    bool prepare(const QString& sql);
    void addBindValue(const QVariant& value);
    // The rows in the server's binary form: bytes as they are, not twice their size in hex
    // to be unescaped. Set before exec(); value() reads bools, whole numbers, bytes and text
    // alike in either form (no other type is asked in this one).
    void setBinaryResults(bool on) { binary_ = on; }
    // The bytes of a column of the current row as the result holds them, valid while the
    // statement is (none copied): a large bytea read in place.
    QByteArrayView bytes(int column) const;
    bool exec();
    bool next();
    // How many rows the statement gave.
    int size() const;
    // The column of the current row: null for SQL NULL, else a bool, a whole number, bytes
    // (bytea) or text by the column's type.
    QVariant value(int column) const;
    // The server's SQLSTATE and words; an empty state for a connection that broke.
    QSqlError lastError() const { return error_; }

private:
    pg_conn* conn_ = nullptr;
    QByteArray sql_;
    QList<QVariant> values_;
    pg_result* result_ = nullptr;
    int row_ = -1;
    bool binary_ = false;
    QSqlError error_;
};

}  // namespace records
