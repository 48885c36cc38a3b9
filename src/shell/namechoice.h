// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

// Who is practising, as the main menu offers it. The names and the records behind them are kept
// elsewhere; what is asked here is answered at once from what is known, and changed() follows
// whenever that changes.
class NameChoice : public QObject {
    Q_OBJECT
public:
    struct Name {
        qint64 id = 0;  // 0: the guest
        QString name;
        int grade = 1;
    };
    // The guest first.
    virtual QList<Name> names() const = 0;
    virtual qint64 chosen() const = 0;
    // Whether the chosen child has a sheet of a plan to drill today.
    virtual bool todayOffered() const = 0;
    // Whether the chosen child's name can be mended or removed.
    virtual bool changeable() const = 0;
    // Whether names are added, mended and removed here at all (a school's are the teacher's).
    virtual bool namesHere() const { return true; }
    // A short, calm word on the records that the menu shows while it holds (runs waiting for
    // a school's server); empty when there is nothing to say.
    virtual QString status() const { return {}; }

    virtual void choose(qint64 id) = 0;
    // Each asks over the given window and returns at once.
    virtual void add(QWidget* over) = 0;
    virtual void rename(QWidget* over) = 0;
    virtual void remove(QWidget* over) = 0;
    virtual void openRecords() = 0;
    virtual void openToday() = 0;

signals:
    void changed();
};
