/*
 * Classifies a failed SQLite call by its code and builds the texts that describe it.
 */
#include "sqlite/SqliteError.h"

#include <sqlite3.h>

bool SqliteError::isBusy() const
{
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
    // SQLITE_BUSY.
    return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
}

QString SqliteError::details() const
{
    return QString::fromUtf8(sqlite3_errstr(code)) + QStringLiteral(" (code ")
        + QString::number(code) + QLatin1Char(')');
}

QString SqliteError::reportFor(const QString &sql) const
{
    return QLatin1Char('\n') + message + QStringLiteral(",\n") + details() + QStringLiteral(",\n")
        + sql.simplified();
}
