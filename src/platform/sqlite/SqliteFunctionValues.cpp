/*
 * Translates between SQLite's function-call values and QVariant, in both directions. Reading
 * switches on the storage class SQLite reports for the argument; writing switches on the variant's
 * meta type and sets one outcome on the context, either a value or an error. Dates, times and
 * strings all end in resultText(), which picks the encoding.
 */
#include "sqlite/SqliteFunctionValues.h"

#include "sqlite/SqliteValueTypes.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <limits>
#include <sqlite3.h>

namespace SqliteFunctionValues {

QVariant argument(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        // The text is fetched before its length: this call may convert the value to UTF-8, and the
        // byte count must describe the converted form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(value)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_value_blob(value));
        return QVariant(QByteArray(data, sqlite3_value_bytes(value)));
    }
    // SQL NULL becomes an invalid QVariant, which result() turns back into NULL.
    default:
        return QVariant();
    }
}

void resultText(sqlite3_context *context, const QString &text)
{
    // ASCII goes as UTF-8, the database's own encoding; anything else as
    // UTF-16 for SQLite to convert, as the bind does.
    const char16_t *wide = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i)
        seen |= wide[i];
    // The OR of all units stays below 0x80 only if each unit does: "az" gives 0x7B, while a single
    // é (0xE9) sets bit 7. Empty text leaves 0 and goes out as empty text, not NULL.
    if (seen < 0x80) {
        const QByteArray narrow = text.toLatin1();
        // SQLITE_TRANSIENT makes SQLite copy the bytes before narrow is destroyed.
        sqlite3_result_text(context, narrow.constData(), int(n), SQLITE_TRANSIENT);
        return;
    }
    // The length is in bytes, two per UTF-16 unit.
    sqlite3_result_text16(context, text.utf16(), int(n * 2), SQLITE_TRANSIENT);
}

void result(sqlite3_context *context, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_result_null(context);
        return;
    }
    const int type = value.metaType().id();
    if (SqliteValueTypes::bindsAsInteger(type)) {
        sqlite3_result_int64(context, value.toLongLong());
        return;
    }
    switch (type) {
    case QMetaType::Bool:
        sqlite3_result_int64(context, value.toBool() ? 1 : 0);
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // 9223372036854775807 still fits; one more would turn negative in the cast below.
        if (n > qulonglong(std::numeric_limits<qint64>::max())) {
            sqlite3_result_error(context, "unsigned value beyond the 64-bit integer range", -1);
            return;
        }
        sqlite3_result_int64(context, qint64(n));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(context, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_result_blob64(
            context, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime:
        // The format writes no zone or offset, so equal clock readings in different zones give the
        // same text.
        resultText(context, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        return;
    case QMetaType::QDate:
        resultText(context, value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        return;
    case QMetaType::QTime:
        resultText(context, value.toTime().toString(QStringLiteral("HH:mm:ss")));
        return;
    case QMetaType::QString:
        resultText(context, value.toString());
        return;
    default:
        // Each registered enum has a type id of its own, so enums are recognised by flag rather
        // than by a case label.
        if (value.metaType().flags().testFlag(QMetaType::IsEnumeration)) {
            sqlite3_result_int64(context, value.toLongLong());
            return;
        }
        sqlite3_result_error(context, "a function value of a type the database cannot store", -1);
    }
}

} // namespace SqliteFunctionValues
