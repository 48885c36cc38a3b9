// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libpq-fe.h>

namespace records {

// libpq's functions as Qt's PostgreSQL driver loaded the library: the program links no copy of
// its own, and a family's machine, which never opens the driver, never loads it.
struct Libpq {
    decltype(&PQexecParams) execParams = nullptr;
    decltype(&PQresultStatus) status = nullptr;
    decltype(&PQntuples) rows = nullptr;
    decltype(&PQnfields) columns = nullptr;
    decltype(&PQgetvalue) value = nullptr;
    decltype(&PQgetisnull) isNull = nullptr;
    decltype(&PQgetlength) length = nullptr;
    decltype(&PQftype) type = nullptr;
    decltype(&PQresultErrorField) field = nullptr;
    decltype(&PQclear) clear = nullptr;
    decltype(&PQunescapeBytea) unescape = nullptr;
    decltype(&PQfreemem) freemem = nullptr;
    decltype(&PQgetCancel) getCancel = nullptr;
    decltype(&PQfreeCancel) freeCancel = nullptr;
    decltype(&PQcancel) cancel = nullptr;
    decltype(&PQsocket) socket = nullptr;
    bool found = false;  // every one of them

    static const Libpq& get();
};

}  // namespace records
