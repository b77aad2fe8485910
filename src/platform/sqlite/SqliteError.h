#pragma once

#include <QString>

// A failed call on a connection or statement: SQLite's primary result code and
// the connection's own description of it (sqlite3_errmsg). The text names the
// failure, never the values that were bound.
struct SqliteError
{
    int code = 0;
    QString message;
    // SQLite rolled back the open transaction on this failure (INSERT OR
    // ROLLBACK, a full disk): nothing issued after it is inside one.
    bool transactionRolledBack = false;

    bool isBusy() const; // the file is locked by another connection
    // SQLite's text for the code, and the code: "constraint failed (code 19)".
    QString details() const;
    // The three parts an error dialog shows, each after a line break: the
    // message, the details and the statement.
    QString reportFor(const QString &sql) const;
    bool isNull() const { return code == 0 && message.isEmpty(); }
};
