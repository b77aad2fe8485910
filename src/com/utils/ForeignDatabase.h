#pragma once

#include <QLatin1StringView>
#include <QSet>
#include <QString>

class SqliteConnection;

// A database file that came from outside (a received share package, the
// cloud copy of the sync) is outside input: it is read only through a
// connection made safe before its schema is first read, and only once the
// file has passed these tests. A refusal is a short reason text naming the
// file by the caller's noun ("package", "database"), never a value from it.
class ForeignDatabase
{
public:
    ForeignDatabase() = delete;

    // Run on the fresh read-only connection right after the open: defensive
    // mode, trusted_schema off, triggers and views off, cell_size_check on,
    // no memory map; then the file must be an SQLite file of at most maxBytes
    // (0: any size) in rollback journal mode, each of its tables with its
    // indexes pass quick_check ("ok"; a large file's on a few connections at
    // once) and hold tables and indexes only (no view, trigger or virtual
    // table). tables receives the names of its tables as stored.
    static bool secure(SqliteConnection &db, QLatin1StringView noun, qint64 maxBytes,
        QSet<QString> *tables, QString *reason);

    // Test seam: a file of more than bytes is checked on more than one
    // connection. Returns the setting before.
    static qint64 setCheckedBytesPerConnection(qint64 bytes);

    // The two settings of secure(), for a second connection to a file that
    // has passed it: defensive mode, trusted_schema off, triggers and views
    // off (before the schema is read); cell_size_check on, no memory map.
    static bool makeSafe(SqliteConnection &db);
    static bool checkCells(SqliteConnection &db);
    // Both, as the setup of such a second connection's open.
    static bool reopened(SqliteConnection &db);

    // The table's stored columns (computed and hidden ones left out); false
    // when they cannot be read.
    static bool storedColumns(SqliteConnection &db, const QString &table, QSet<QString> *columns);
};
