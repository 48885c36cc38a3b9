// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>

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
