#include "com/utils/ForeignDatabase.h"

#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A file of more bytes than this is checked on more than one connection,
// up to kCheckConnections at once (and no more than the cores): 16 tables
// of 10,000 rows take some 35 ms on four, 25 on eight, hardly less on more.
qint64 &checkedBytesPerConnection()
{
    static qint64 bytes = 1024 * 1024;
    return bytes;
}
constexpr qint64 kCheckConnections = 8;

// The table's B-trees (its own and its indexes') pass quick_check.
bool tablePasses(SqliteConnection &db, const QString &table)
{
    SqliteResult check;
    return db.run(QStringLiteral("SELECT quick_check FROM pragma_quick_check(?, 'main')"), { table },
               &check)
        && check.rows.size() == 1
        && check.rows.first().value(QStringLiteral("quick_check")) == "ok";
}

// Every one of the tables passes quick_check, a table at a time, on a few
// connections at once for a large file: checked whole, the file would keep
// one core busy for the longest part of its use. Checked table by table,
// each page of every tree is checked as before (with the free list, by the
// schema's own table); only whether each page belongs to exactly one tree or
// list is not, and nothing read through the file depends on that.
bool tablesPass(SqliteConnection &db, const QStringList &tables)
{
    const qint64 perConnection = std::max<qint64>(1, checkedBytesPerConnection());
    const qint64 cores = std::max(1u, std::thread::hardware_concurrency());
    const qint64 connections = std::clamp<qint64>(QFileInfo(db.path()).size() / perConnection, 1,
        std::min({ kCheckConnections, cores, qint64(tables.size()) }));
    std::atomic<qsizetype> next { 0 };
    std::atomic<bool> failed { false };
    const auto check = [&](SqliteConnection &c) {
        for (qsizetype at = next++; at < tables.size() && !failed; at = next++)
            if (!tablePasses(c, tables.at(at)))
                failed = true;
    };
    std::vector<std::thread> helpers;
    for (qint64 i = 1; i < connections; ++i)
        helpers.emplace_back([&] {
            // One that cannot open leaves its share to the others.
            SqliteConnection own;
            if (own.open(db.path(), SqliteConnection::ReadOnly, ForeignDatabase::reopened))
                check(own);
        });
    check(db);
    for (std::thread &t : helpers)
        t.join();
    return !failed;
}

// The file's 100-byte header, empty when it has none.
QByteArray sqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(100);
    // The signature is 16 bytes including its closing NUL, so the length is given explicitly;
    // without it the QByteArray would stop before the NUL.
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

    // The schema that cannot be read, as the tables that fail their check:
    // a damaged file.
    SqliteResult schema;
    if (!db.run(QStringLiteral("SELECT type, name, sql FROM sqlite_schema"), {}, &schema))
        return refuse(named(" damaged"));
    const auto isVirtual = [](const QVariantMap &entry) {
        return entry.value(QStringLiteral("sql")).toString().simplified().startsWith(
            QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
    };
    QStringList checked { QStringLiteral("sqlite_schema") };
    for (const QVariantMap &entry : schema.rows)
        if (entry.value(QStringLiteral("type")) == QLatin1String("table") && !isVirtual(entry))
            checked << entry.value(QStringLiteral("name")).toString();
    if (!tablesPass(db, checked))
        return refuse(named(" damaged"));

    QSet<QString> found;
    for (const QVariantMap &entry : schema.rows) {
        const QString type = entry.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("index"))
            continue;
        if (type != QLatin1String("table"))
            return refuse(QStringLiteral("schema holds more than tables and indexes"));
        if (isVirtual(entry))
            return refuse(QStringLiteral("schema holds a virtual table"));
        found.insert(entry.value(QStringLiteral("name")).toString());
    }
    if (tables)
        *tables = std::move(found);
    return true;
}

qint64 ForeignDatabase::setCheckedBytesPerConnection(qint64 bytes)
{
    return std::exchange(checkedBytesPerConnection(), bytes);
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

// Leaves out hidden and generated columns, whose `hidden` value is not 0. An unknown table yields
// no rows and so returns true with an empty set; if the query fails, `columns` stays as it was.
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
