// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/connection.h"

#include "storage/libpq.h"

#include <QAtomicInteger>
#include <QSqlDriver>
#include <QThread>
#include <QtDebug>

#include <libpq-fe.h>

#include <charconv>
#include <vector>

namespace records {

namespace {
// Registers Qt database connections that belong to one thread, and runs statements on them
// straight through libpq. A Connection hands out its QSqlDatabase only on the thread that made it;
// a PgStatement borrows the libpq handle from such an open database. A statement goes through
// prepare, addBindValue for each mark in order, exec, and then next before value or bytes can read
// a row. The result belongs to the statement and is released by the next prepare or exec, or by
// the destructor.
QAtomicInteger<quint64> made;
}

// The counter is shared by all threads, and the atomic step gives each connection a different
// number; relaxed order is enough, since nothing else depends on it. The first connection made for
// "store" is named "store-1".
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
        // This handle must be gone before removeDatabase, which expects no copy of the connection
        // to be in use; hence the inner block. The false keeps the lookup from opening a closed
        // connection.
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
    // Does not open the connection: that is left to the caller. Copies of the handle must not
    // outlive this object, whose destructor removes the name.
    return QSqlDatabase::database(name_, false);
}

}  // namespace records

namespace records {

namespace {

using Pq = Libpq;

// The types whose text is read as something else than text.
constexpr Oid kBool = 16;
constexpr Oid kBytea = 17;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;

// ?, in order, as $1, $2, ...; a ? within quotes is text.
QByteArray numbered(const QString& sql) {
    QByteArray out;
    const QByteArray in = sql.toUtf8();
    out.reserve(in.size() + 16);
    int n = 0;
    bool quoted = false;
    for (const char c : in) {
        // A doubled quote inside a literal flips the state twice and so leaves it as it was. "a =
        // ? AND b = '?'" becomes "a = $1 AND b = '?'". Only single quotes count. Going byte by
        // byte is sound because UTF-8 never uses these two characters inside a longer one.
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted)
            out += '$' + QByteArray::number(++n);
        else
            out += c;
    }
    return out;
}

}  // namespace

PgStatement::PgStatement(const QSqlDatabase& db) {
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    const char* type = handle.typeName();
    // The type name is checked before the cast, because the variant of another driver holds
    // another kind of pointer. If it does not match, conn_ stays null and prepare reports no
    // connection. The handle is only borrowed, so the database must stay open while the statement
    // is used.
    if (type && (qstrcmp(type, "PGconn*") == 0 || qstrcmp(type, "pg_conn*") == 0))
        conn_ = *static_cast<pg_conn* const*>(handle.constData());
}

PgStatement::~PgStatement() {
    if (result_) Pq::get().clear(result_);
}

bool PgStatement::prepare(const QString& sql) {
    if (result_) Pq::get().clear(std::exchange(result_, nullptr));
    row_ = -1;
    // Back to text form with every prepare, so setBinaryResults has to be called between prepare
    // and exec.
    binary_ = false;
    values_.clear();
    sql_ = numbered(sql);
    error_ = {};
    if (!conn_ || !Pq::get().found) {
        error_ = QSqlError(QStringLiteral("no connection"), {}, QSqlError::ConnectionError);
        return false;
    }
    return true;
}

void PgStatement::addBindValue(const QVariant& value) {
    // Values stay after exec, so running again sends the same ones; only prepare empties the list.
    values_.push_back(value);
}

bool PgStatement::exec() {
    const Pq& pq = Pq::get();
    if (result_) pq.clear(std::exchange(result_, nullptr));
    row_ = -1;
    if (!conn_ || !pq.found) return false;
    // Text for every value but bytes, which go as they are; the server infers each type from
    // where it stands, as for any bound value.
    std::vector<QByteArray> texts(values_.size());
    // These pointers lead into texts, which has its full size from the start and so never moves
    // them. An entry left null is sent as SQL NULL.
    std::vector<const char*> params(values_.size(), nullptr);
    std::vector<int> lengths(values_.size(), 0);
    std::vector<int> formats(values_.size(), 0);
    for (qsizetype i = 0; i < values_.size(); ++i) {
        const QVariant& v = values_[i];
        if (v.isNull()) continue;
        if (v.metaType().id() == QMetaType::QByteArray) {
            texts[i] = v.toByteArray();
            // Format 1 marks a binary parameter, for which libpq needs the length, as the bytes
            // may contain zeros. Text parameters end at their terminating zero.
            formats[i] = 1;
        } else if (v.metaType().id() == QMetaType::Bool) {
            texts[i] = v.toBool() ? "t" : "f";
        } else {
            texts[i] = v.toString().toUtf8();
        }
        params[i] = texts[i].constData();
        lengths[i] = int(texts[i].size());
    }
    result_ = pq.execParams(conn_, sql_.constData(), int(values_.size()), nullptr, params.data(),
                            lengths.data(), formats.data(), binary_ ? 1 : 0);
    // libpq gives no result at all when it could not send the command or ran out of memory; that
    // counts as a fatal error.
    const ExecStatusType status = result_ ? pq.status(result_) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return true;
    const auto field = [&](int code) {
        const char* f = result_ ? pq.field(result_, code) : nullptr;
        return f ? QString::fromUtf8(f) : QString();
    };
    // An error reported by the server carries a SQLSTATE. Without one the failure arose on the
    // way, and is classed as a connection error.
    const QString state = field(PG_DIAG_SQLSTATE);
    error_ =
        QSqlError(QString(), field(PG_DIAG_MESSAGE_PRIMARY),
                  state.isEmpty() ? QSqlError::ConnectionError : QSqlError::StatementError, state);
    return false;
}

QByteArrayView PgStatement::bytes(int column) const {
    const Pq& pq = Pq::get();
    if (!result_ || row_ < 0 || column < 0 || column >= pq.columns(result_) ||
        pq.isNull(result_, row_, column))
        return {};
    // In text form a bytea column is seen here still escaped; its raw bytes need binary results.
    return {pq.value(result_, row_, column), pq.length(result_, row_, column)};
}

int PgStatement::size() const {
    return result_ ? Pq::get().rows(result_) : 0;
}

bool PgStatement::next() {
    if (!result_ || Pq::get().status(result_) != PGRES_TUPLES_OK) return false;
    // At the end row_ stays on the last row, so value still reads that row after next has returned
    // false.
    if (row_ + 1 >= Pq::get().rows(result_)) return false;
    ++row_;
    return true;
}

QVariant PgStatement::value(int column) const {
    const Pq& pq = Pq::get();
    if (!result_ || row_ < 0 || column < 0 || column >= pq.columns(result_)) return {};
    const Oid type = pq.type(result_, column);
    // NULL comes as a null variant of a matching type, except that whole numbers, like text, come
    // as a null string.
    if (pq.isNull(result_, row_, column)) {
        switch (type) {
            case kBool:
                return QVariant(QMetaType::fromType<bool>());
            case kBytea:
                return QVariant(QMetaType::fromType<QByteArray>());
            default:
                return QVariant(QMetaType::fromType<QString>());
        }
    }
    const char* text = pq.value(result_, row_, column);
    const int length = pq.length(result_, row_, column);
    if (binary_) {
        // Whole numbers big-endian of their type's size, a bool one byte.
        const auto whole = [&](int size) {
            if (length != size) return qlonglong(0);
            quint64 v = 0;
            // The quint8 cast keeps a byte of 0x80 or more from spreading its sign over the bytes
            // already gathered.
            for (int i = 0; i < size; ++i) v = v << 8 | quint8(text[i]);
            const int unused = 64 - 8 * size;
            // Moves the sign bit to the top and back to extend it: the two bytes FF FE give
            // 0xFFFE, and shifting by 48 each way yields -2. For eight bytes the shift is 0.
            return qlonglong(qint64(v << unused) >> unused);
        };
        switch (type) {
            case kBool:
                return length == 1 && text[0] != 0;
            case kInt2:
                return whole(2);
            case kInt4:
                return whole(4);
            case kInt8:
                return whole(8);
            case kBytea:
                return QByteArray(text, length);
            default:
                // Text comes as its characters in either form.
                return QString::fromUtf8(text, length);
        }
    }
    switch (type) {
        case kBool:
            return text[0] == 't';
        case kInt2:
        case kInt4:
        case kInt8: {
            // Read in place: a year's rows hold tens of thousands of numbers.
            qlonglong v = 0;
            const auto [end, error] = std::from_chars(text, text + length, v);
            // The whole text must be a number that fits: "-42" gives -42, while trailing
            // characters or an overflow give 0.
            return error == std::errc() && end == text + length ? v : qlonglong(0);
        }
        case kBytea: {
            // The server's hex form, or the escaped one the driver asks for on connecting.
            size_t count = 0;
            unsigned char* raw = pq.unescape(reinterpret_cast<const unsigned char*>(text), &count);
            if (!raw) return QByteArray();
            // Copied with the count, since the bytes may contain zeros; the buffer is libpq's and
            // has to be released with its own function.
            QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(count));
            pq.freemem(raw);
            return out;
        }
        default:
            return QString::fromUtf8(text, length);
    }
}

}  // namespace records
