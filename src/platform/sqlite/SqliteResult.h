#pragma once

#include <QList>
#include <QVariantMap>

// What one statement produced: its rows as records named by the SQL column
// names (aliases and computed columns included), and for writes the rowid of
// the last insert and the number of rows changed.
struct SqliteResult
{
    QList<QVariantMap> rows;
    qint64 lastInsertRowId = 0;
    int changes = 0;
};
