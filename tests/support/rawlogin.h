// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

// A connection to a test's server as one login (a service of its pg_service.conf), for the
// statements the program never makes: what the server's rights let that login do.
class RawLogin {
public:
    explicit RawLogin(const QString& service) : name_(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setConnectOptions(QStringLiteral("service=%1").arg(service));
        ok_ = db.open();
    }
    ~RawLogin() { QSqlDatabase::removeDatabase(name_); }
    RawLogin(const RawLogin&) = delete;
    RawLogin& operator=(const RawLogin&) = delete;
    bool ok() const { return ok_; }
    // The SQLSTATE of the statement, empty when it worked; *rows gets the rows it read, or for
    // a statement that reads none, the rows it changed.
    QString exec(const QString& sql, int* rows = nullptr) {
        QSqlQuery q(QSqlDatabase::database(name_));
        if (!q.exec(sql)) return q.lastError().nativeErrorCode();
        int n = 0;
        if (q.isSelect())
            while (q.next()) ++n;
        else
            n = q.numRowsAffected();
        if (rows) *rows = n;
        return {};
    }

private:
    QString name_;
    bool ok_ = false;
};
