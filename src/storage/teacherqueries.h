// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/classplan.h"
#include "records/result.h"
#include "records/run.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// What the teacher asks of a school's class besides what every store answers: the class's
// runs by day and period, a child's runs of every unit, the facts missed most. A store that
// answers them is asked through Keeper like any other, and cast to this on the keeper's thread.
namespace records {

// One run of the teacher's day: the run and the child's name.
struct NamedRun {
    Run run;
    QString name;  // "ゲスト" for a guest
};

struct FactCount {
    int unit = 0;
    Fact fact;
    int count = 0;
};

// The CSV file of a period and how many runs it holds.
struct CsvFile {
    QByteArray bytes;
    int runs = 0;
};

// A teacher's answer and how asking went: value is empty when result is a failure.
template <class T>
struct Answer {
    T value{};
    Result result;
};

class TeacherQueries {
public:
    virtual ~TeacherQueries() = default;

    // Connects (again), when the teacher asks; safe to call on an open connection.
    virtual Result open() = 0;
    virtual bool isOpen() const = 0;

    // The class's names, the guest first, as Store::children() gives them.
    virtual Answer<QList<Child>> names() = 0;
    virtual Answer<QList<NamedRun>> day(QDate date) = 0;
    virtual Answer<QList<NamedRun>> between(QDate from, QDate to) = 0;  // both days included
    // The same with the problem times of the runs that have them, and those runs' sheets: what
    // the class board shows of the rows that take the longest. The other runs come as between
    // gives them.
    virtual Answer<QList<NamedRun>> timedBetween(QDate from, QDate to) = 0;
    // Every unit, by the time they started: runs from many machines arrive in any order.
    virtual Answer<QList<Run>> childRuns(qint64 child) = 0;
    // The same over a period (both days included), which costs what the period holds.
    virtual Answer<QList<Run>> childRuns(qint64 child, QDate from, QDate to) = 0;
    virtual Answer<QList<FactCount>> mostMissed(QDate from, QDate to, int limit) = 0;
    // The class's runs of a period (both days included) as the CSV file's bytes
    // (records::csvBytes), with the class's names.
    virtual Answer<CsvFile> csv(QDate from, QDate to) = 0;

    // The class's current plan; none when the teacher has made none or ended it. A server
    // without plans yet (before its upgrade) says SchemaOld.
    virtual Answer<std::optional<ClassPlan>> classPlan() = 0;
    // Makes the class's plan, in place of the current one; PlanRefused with the rule's words
    // when it cannot be made.
    virtual Result keepClassPlan(const ClassPlan& plan) = 0;
    virtual Result endClassPlan() = 0;
};

}  // namespace records
