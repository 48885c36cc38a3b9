// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace records {

// What went wrong, one kind per fault a person can tell apart. The words for a person are the
// windows' business; below them a failure is its kind and the detail that goes with it.
enum class Fault {
    None,
    DiskFull,
    CannotWrite,       // detail: the folder (or file) that cannot be written
    InUse,             // another program holds the file
    NameTaken,         // another copy added the same name meanwhile
    NameRefused,       // detail: the name rule's own words
    GradeRefused,      // a grade outside 1 to 6
    NoSuchName,        // the name was removed meanwhile
    GuestFixed,        // the guest cannot be renamed or removed
    NamesFromTeacher,  // a school machine's names are the teacher's
    BadRun,            // a run without what every run has
    PlanRefused,       // detail: the plan rule's own words
    NoPlanSheet,       // a plan without a sheet of its unit
    NoPlans,           // a store that keeps no plans
    NoStore,           // no store could be made
    CannotOpen,        // detail: the file
    NoDriver,          // detail: the Debian package that has the missing Qt SQL driver
    Damaged,           // detail: the damaged file, which could not be moved aside either
    MovedAside,        // detail: where the damaged file now is
    Newer,             // detail: where the file of a newer version now is
    Unreadable,        // detail: how many of this machine's runs could not be read
    ServerUnreadable,  // detail: how many of the server's runs could not be read
    NotWritten,        // detail: the device's own words, a file not written whole
    Driver,            // detail: the driver's own words, for a fault nothing else names
    ServerAway,
    ServerUnproven,  // the server answers, but its certificate is not the school's: no login sent
    LoginRefused,
    NoService,  // detail: the service missing from pg_service.conf
    NoSchema,
    SchemaOld,  // detail: the server's schema version
    SchemaNew,  // detail: the server's schema version
    NoClass,    // detail: the class
    NoRights,
    ServerRefused,  // detail: the server's code for it (SQLSTATE), for the administrator
    // What was sent is refused for good. detail: the part refused, one of name, grade, child
    // (a name no longer there), unit, count, time, wrong, sheet; empty when the server did
    // not say.
    DataRefused,
    SettingsWrong,  // detail: the settings reader's own words
    Cancelled,      // the person (or the program's end) stopped the wait for the server
    TimedOut,       // the server took longer than a statement may
};
// How many kinds there are, None included: the last one above, plus one.
inline constexpr int faultKinds = int(Fault::TimedOut) + 1;

// What a call that may fail gives back: a kind and its detail, never an exception.
struct Result {
    Fault fault = Fault::None;
    QString detail;
    bool ok() const { return fault == Fault::None; }
    explicit operator bool() const { return ok(); }
    bool operator==(const Result&) const = default;
    static Result fail(Fault fault, QString detail = {}) { return {fault, std::move(detail)}; }
};

}  // namespace records
