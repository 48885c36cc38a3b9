// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace records {

// What a call that may fail gives back: failures come as a Japanese message for a person,
// never as an exception.
struct Result {
    bool ok = true;
    QString message;  // Japanese, for a person, when !ok
    explicit operator bool() const { return ok; }
    static Result fail(const QString& why) { return {false, why}; }
};

}  // namespace records
