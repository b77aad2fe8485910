#include "com/utils/ForeignDatabase.h"

#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// The file's 100-byte header, empty when it has none.
QByteArray sqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    if (header.size() != 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return {};
    return header;
}

} // namespace

bool ForeignDatabase::secure(SqliteConnection &db, QLatin1StringView noun, qint64 maxBytes,
    QSet<QString> *tables, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const auto named = [noun](const char *what) { return noun + QLatin1String(what); };
    sqlite3 *handle = db.handle();
    if (!handle)
        return refuse(named(" not open"));
    if (sqlite3_db_readonly(handle, "main") != 1)
        return refuse(named(" not opened read-only"));

    if (!makeSafe(db))
        return refuse(named(" connection not made safe"));

    const QFileInfo info(db.path());
    if (!info.isFile() || (maxBytes > 0 && info.size() > maxBytes))
        return refuse(named(" too large"));
    const QByteArray header = sqliteHeader(db.path());
    if (header.isEmpty())
        return refuse(QStringLiteral("not an SQLite file"));
    // Bytes 18 and 19 are 1 for the rollback journal, 2 for WAL: a WAL file
    // would let a "-wal" file beside it change what is read.
    if (header[18] != 1 || header[19] != 1)
        return refuse(named(" not in rollback journal mode"));
    if (!checkCells(db))
        return refuse(named(" not readable"));

    SqliteResult check;
    if (!db.run(QStringLiteral("PRAGMA quick_check"), {}, &check))
        return refuse(named(" damaged"));
    if (check.rows.size() != 1 || check.rows.first().value(QStringLiteral("quick_check")) != "ok")
        return refuse(named(" damaged"));

    SqliteResult schema;
    if (!db.run(QStringLiteral("SELECT type, name, sql FROM sqlite_schema"), {}, &schema))
        return refuse(named(" not readable"));
    QSet<QString> found;
    for (const QVariantMap &entry : schema.rows) {
        const QString type = entry.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("index"))
            continue;
        if (type != QLatin1String("table"))
            return refuse(QStringLiteral("schema holds more than tables and indexes"));
        if (entry.value(QStringLiteral("sql"))
                .toString()
                .simplified()
                .startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            return refuse(QStringLiteral("schema holds a virtual table"));
        found.insert(entry.value(QStringLiteral("name")).toString());
    }
    if (tables)
        *tables = std::move(found);
    return true;
}

bool ForeignDatabase::makeSafe(SqliteConnection &db)
{
    sqlite3 *handle = db.handle();
    if (!handle)
        return false;
    // Before the schema is first read, so nothing in it ever runs: no
    // trigger or view, no function a schema may not call, no write at all.
    const struct
    {
        int op;
        int value;
    } configs[] = {
        { SQLITE_DBCONFIG_DEFENSIVE, 1 },
        { SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0 },
        { SQLITE_DBCONFIG_ENABLE_TRIGGER, 0 },
        { SQLITE_DBCONFIG_ENABLE_VIEW, 0 },
    };
    for (const auto &config : configs) {
        int now = -1;
        if (sqlite3_db_config(handle, config.op, config.value, &now) != SQLITE_OK
            || now != config.value)
            return false;
    }
    return true;
}

bool ForeignDatabase::reopened(SqliteConnection &db)
{
    return makeSafe(db) && checkCells(db);
}

bool ForeignDatabase::checkCells(SqliteConnection &db)
{
    return db.exec(QStringLiteral("PRAGMA cell_size_check = ON"))
        && db.exec(QStringLiteral("PRAGMA mmap_size = 0"));
}

bool ForeignDatabase::storedColumns(
    SqliteConnection &db, const QString &table, QSet<QString> *columns)
{
    SqliteResult info;
    if (!db.run(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?)"), { table }, &info))
        return false;
    columns->clear();
    for (const QVariantMap &column : info.rows)
        if (column.value(QStringLiteral("hidden")).toInt() == 0)
            columns->insert(column.value(QStringLiteral("name")).toString());
    return true;
}
