// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/libpq.h"

#include <QLibrary>

#include <type_traits>

namespace records {

// Resolves the libpq functions by name on the first call and hands every caller the same table; a
// failed lookup is kept as well, so found stays false until the program ends.
const Libpq& Libpq::get() {
    static const Libpq pq = [] {
        Libpq p;
        // Going out of scope does not unload the library, so the pointers taken from it stay
        // valid.
        QLibrary lib(QStringLiteral("pq"), 5);
        const auto r = [&lib](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lib.resolve(name));
            return f != nullptr;
        };
        // A single & has no short circuit: after one missing name the others are still looked up.
        p.found = r(p.execParams, "PQexecParams") & r(p.status, "PQresultStatus") &
                  r(p.rows, "PQntuples") & r(p.columns, "PQnfields") & r(p.value, "PQgetvalue") &
                  r(p.isNull, "PQgetisnull") & r(p.length, "PQgetlength") & r(p.type, "PQftype") &
                  r(p.field, "PQresultErrorField") & r(p.clear, "PQclear") &
                  r(p.unescape, "PQunescapeBytea") & r(p.freemem, "PQfreemem") &
                  r(p.getCancel, "PQgetCancel") & r(p.freeCancel, "PQfreeCancel") &
                  r(p.cancel, "PQcancel") & r(p.socket, "PQsocket");
        return p;
    }();
    return pq;
}

}  // namespace records
