// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/connection.h"

#include <QAtomicInteger>
#include <QThread>
#include <QtDebug>

namespace records {

namespace {
QAtomicInteger<quint64> made;
}

Connection::Connection(const QString& driver, const QString& purpose)
    : name_(QStringLiteral("%1-%2").arg(purpose).arg(made.fetchAndAddRelaxed(1) + 1)),
      owner_(QThread::currentThread()) {
    QSqlDatabase::addDatabase(driver, name_);
}

Connection::~Connection() {
    if (QThread::currentThread() != owner_) {
        qCritical("database connection %s left on another thread than its own", qPrintable(name_));
        return;
    }
    {
        QSqlDatabase open = QSqlDatabase::database(name_, false);
        if (open.isOpen()) open.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QSqlDatabase Connection::db() const {
    if (QThread::currentThread() != owner_) {
        qCritical("database connection %s asked on another thread than its own", qPrintable(name_));
        return {};
    }
    return QSqlDatabase::database(name_, false);
}

}  // namespace records
