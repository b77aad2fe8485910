#pragma once

#include <QList>
#include <QVariantMap>

// What one statement produced: its rows as records named by the SQL column
// names (aliases and computed columns included), and the rowid this statement
// inserted and the rows it changed (both 0 for a read or a statement that
// changed no row, whatever an earlier statement left on the connection).
struct SqliteResult
{
    QList<QVariantMap> rows;
    qint64 lastInsertRowId = 0;
    int changes = 0;
};
