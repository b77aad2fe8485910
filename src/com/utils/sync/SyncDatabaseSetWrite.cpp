#include "com/utils/sync/SyncDatabaseSetWrite.h"

#include "com/utils/sync/SyncTableRules.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteFunctionValues.h"

#include <sqlite3.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using SyncDatabaseSetWrite::Failure;

const QString kSchema = QString(SyncDatabaseSetWrite::MASTER_SCHEMA);
const char *const kSchemaName = SyncDatabaseSetWrite::MASTER_SCHEMA.data();

const SyncTableRule &ruleAt(int table)
{
    return SyncTableRules::all().at(table);
}

// What the rules read and write of each table, made once: the functions run
// for every row.
struct TableColumns
{
    QStringList master; // requiredMasterColumns()
    QStringList skipOnUpdate;
    QStringList skipOnInsert;
    std::vector<QStringList> valueReads; // by master column: it and RemindAt
};

const std::vector<TableColumns> &columnsByTable()
{
    static const std::vector<TableColumns> all = [] {
        std::vector<TableColumns> out;
        for (const SyncTableRule &rule : SyncTableRules::all()) {
            TableColumns columns { SyncTableRules::requiredMasterColumns(rule),
                SyncTableRules::skipReads(rule, true), SyncTableRules::skipReads(rule, false), {} };
            for (const QString &c : columns.master)
                columns.valueReads.push_back({ c, u"RemindAt"_s });
            out.push_back(std::move(columns));
        }
        return out;
    }();
    return all;
}

// A flag as the decision reads a stored cell: an integer as it is, any
// other value as SyncTableRules::flag() reads it.
int flagOf(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(v);
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n)
                                                                                            : 0;
    }
    return SyncTableRules::flag(SqliteFunctionValues::argument(v));
}

// A stamp's text as the decision reads it: a stored text as its bytes
// (without a copy: valid during the call), any other value as its text.
QByteArray stampTextOf(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        return QByteArray::fromRawData(
            reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    const QVariant value = SqliteFunctionValues::argument(v);
    return value.isNull() ? QByteArray() : value.toString().toUtf8();
}

// Named columns of a master row given as function arguments.
class ArgumentRow final : public SyncRowView
{
public:
    ArgumentRow(const QStringList &names, sqlite3_value **values)
        : m_names(names)
        , m_values(values)
    {
    }
    QVariant value(const QString &column) const override
    {
        const qsizetype at = m_names.indexOf(column);
        return at < 0 ? QVariant() : SqliteFunctionValues::argument(m_values[at]);
    }

private:
    const QStringList &m_names;
    sqlite3_value **m_values;
};

// tovra_sync_wins(master isSynced, isDeleted, LastModifiedDateTime, local
// isSynced, isDeleted, LastModifiedDateTime): SyncTableRules::masterWins.
void syncWins(sqlite3_context *context, int, sqlite3_value **args)
{
    const SyncStamp master { flagOf(args[0]), flagOf(args[1]), stampTextOf(args[2]) };
    const SyncStamp local { flagOf(args[3]), flagOf(args[4]), stampTextOf(args[5]) };
    sqlite3_result_int(context, SyncTableRules::masterWins(master, local) ? 1 : 0);
}

// tovra_sync_flag(value): a flag as the decision reads it.
void syncFlag(sqlite3_context *context, int, sqlite3_value **args)
{
    sqlite3_result_int(context, flagOf(args[0]));
}

// tovra_sync_skips(table, update, the columns of skipReads()...):
// SyncTableRules::skipsUpdate / skipsInsert.
void syncSkips(sqlite3_context *context, int count, sqlite3_value **args)
{
    const int table = sqlite3_value_int(args[0]);
    const bool update = sqlite3_value_int(args[1]) != 0;
    const auto &columns = columnsByTable();
    if (table < 0 || size_t(table) >= columns.size()) {
        sqlite3_result_error(context, "no such synced table", -1);
        return;
    }
    const QStringList &names
        = update ? columns[size_t(table)].skipOnUpdate : columns[size_t(table)].skipOnInsert;
    if (count != names.size() + 2) {
        sqlite3_result_error(context, "sync skip test of the wrong columns", -1);
        return;
    }
    const ArgumentRow row(names, args + 2);
    const SyncTableRule &rule = ruleAt(table);
    sqlite3_result_int(context,
        (update ? SyncTableRules::skipsUpdate(rule, row) : SyncTableRules::skipsInsert(rule, row))
            ? 1
            : 0);
}

// tovra_sync_value(table, update, column's place in requiredMasterColumns(),
// its value, RemindAt, now in ms since the epoch): SyncTableRules::valueFor.
void syncValue(sqlite3_context *context, int, sqlite3_value **args)
{
    const int table = sqlite3_value_int(args[0]);
    const bool update = sqlite3_value_int(args[1]) != 0;
    const int column = sqlite3_value_int(args[2]);
    const auto &columns = columnsByTable();
    if (table < 0 || size_t(table) >= columns.size() || column < 0
        || column >= columns[size_t(table)].master.size()) {
        sqlite3_result_error(context, "no such synced column", -1);
        return;
    }
    const QStringList &names = columns[size_t(table)].valueReads[size_t(column)];
    const ArgumentRow row(names, args + 3);
    // An instant, compared as one: in UTC, with no look at the local zone.
    // The same for every row of a batch, and costly to make: made once.
    thread_local qint64 nowMs = std::numeric_limits<qint64>::min();
    thread_local QDateTime now;
    if (const qint64 ms = sqlite3_value_int64(args[5]); ms != nowMs || !now.isValid()) {
        now = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        nowMs = ms;
    }
    SqliteFunctionValues::result(
        context, SyncTableRules::valueFor(ruleAt(table), names.first(), row, now, update));
}

// tovra_sync_plain(name): 1 only for a text every file rule takes as a
// plain base name: 1 to 255 bytes of A-Z, a-z, 0-9, '.', '_' and '-' (so no
// NUL and no byte of a longer character), not "." and no "..". One pass
// over the bytes, where the same test in SQL costs a pattern match a row.
void syncPlain(sqlite3_context *context, int, sqlite3_value **args)
{
    sqlite3_value *v = args[0];
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto *bytes = sqlite3_value_text(v);
    const int size = sqlite3_value_bytes(v);
    bool plain = bytes && size >= 1 && size <= 255 && !(size == 1 && bytes[0] == '.');
    for (int i = 0; plain && i < size; ++i) {
        const unsigned char c = bytes[i];
        plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || (c == '.' && (i == 0 || bytes[i - 1] != '.'));
    }
    sqlite3_result_int(context, plain ? 1 : 0);
}

// Defined once per connection: a definition made again would expire every
// statement the connection keeps prepared.
bool defineFunctions(SqliteConnection &db)
{
    if (db.prepare(u"SELECT tovra_sync_plain('')"_s).isValid())
        return true;
    return db.defineDirectFunction("tovra_sync_wins", 6, syncWins)
        && db.defineDirectFunction("tovra_sync_flag", 1, syncFlag)
        && db.defineDirectFunction("tovra_sync_skips", -1, syncSkips)
        && db.defineDirectFunction("tovra_sync_value", 6, syncValue)
        && db.defineDirectFunction("tovra_sync_plain", 1, syncPlain);
}

// TEXT affinity by SQLite's rules for a declared type.
bool hasTextAffinity(const QString &declared)
{
    const QString type = declared.toUpper();
    return !type.contains(u"INT"_s)
        && (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s));
}

// The table of that schema is a rowid table, its key a text column no row
// holds twice (a full unique index of the key alone, compared as bytes).
bool keyedByText(SqliteConnection &db, const QString &schema, const SyncTableRule &rule)
{
    SqliteResult columns;
    if (!db.run(
            u"SELECT name, type FROM pragma_table_xinfo(?, ?)"_s, { rule.table, schema }, &columns))
        return false;
    bool keyIsText = false;
    for (const QVariantMap &c : columns.rows) {
        const QString name = c.value(u"name"_s).toString();
        // A column of that name would stand in for the rowid.
        if (name.compare(u"rowid"_s, Qt::CaseInsensitive) == 0
            || name.compare(u"oid"_s, Qt::CaseInsensitive) == 0
            || name.compare(u"_rowid_"_s, Qt::CaseInsensitive) == 0)
            return false;
        if (name == rule.key)
            keyIsText = hasTextAffinity(c.value(u"type"_s).toString());
    }
    if (!keyIsText)
        return false;
    SqliteResult unique;
    if (!db.run(u"SELECT 1 FROM pragma_index_list(?1, ?2) AS i WHERE i.\"unique\" = 1 "
                "AND i.partial = 0 "
                "AND (SELECT count(*) FROM pragma_index_xinfo(i.name, ?2) WHERE key = 1) = 1 "
                "AND EXISTS (SELECT 1 FROM pragma_index_xinfo(i.name, ?2) WHERE key = 1 "
                "AND name = ?3 AND coll = 'BINARY')"_s,
            { rule.table, schema, rule.key }, &unique)
        || unique.rows.isEmpty())
        return false;
    // A rowid table (one WITHOUT ROWID has none), and no key stored as a blob
    // (blobs sort after every text, NULL before it).
    const QString table = schema + u"."_s + rule.table;
    SqliteResult top;
    return db.prepare(u"SELECT rowid FROM "_s + table + u" LIMIT 0"_s).isValid()
        && db.run(u"SELECT typeof(%1) AS t FROM %2 ORDER BY %1 DESC LIMIT 1"_s.arg(rule.key, table),
            {}, &top)
        && (top.rows.isEmpty() || top.rows.first().value(u"t"_s).toString() != u"blob"_s);
}

bool isPlainTable(SqliteConnection &db, const SyncTableRule &rule)
{
    SqliteResult entry;
    return db.run(u"SELECT type, sql FROM %1.sqlite_schema WHERE name = ? COLLATE NOCASE"_s.arg(
                      kSchema),
               { rule.table }, &entry)
        && entry.rows.size() == 1 && entry.rows.first().value(u"type"_s) == u"table"_s
        && !entry.rows.first().value(u"sql"_s).toString().simplified().startsWith(
            u"CREATE VIRTUAL"_s, Qt::CaseInsensitive);
}

// The statements of one table's pass. ?1 and ?2 bound the master rowids,
// ?3 is now, ?4 on the constants the rules write.
struct PassSql
{
    QString decided; // the values each row's statement binds, in master order
    QString write; // the same rows written by one statement
    QString rowWrite; // updateSql() / insertSql()
    QVariantList constants;
};

QString masterColumn(const QString &column)
{
    return u"m."_s + column;
}

// The value a master column gives a row's write: as stored, or as the rules
// change it.
QString valueSql(int table, const QString &c, bool update)
{
    const SyncTableRule &rule = ruleAt(table);
    if (!SyncTableRules::changesValue(rule, c, update))
        return masterColumn(c);
    const TableColumns &columns = columnsByTable().at(size_t(table));
    return u"tovra_sync_value(%1, %2, %3, %4, %5, ?3)"_s.arg(QString::number(table),
        update ? u"1"_s : u"0"_s, QString::number(columns.master.indexOf(c)), masterColumn(c),
        columns.master.contains(u"RemindAt"_s) ? masterColumn(u"RemindAt"_s) : u"NULL"_s);
}

// True only for a text every file rule takes as a plain base name
// (tovra_sync_plain); any other value is for the rules' own test.
QString plainNameSql(const QString &name)
{
    return u"tovra_sync_plain(%1)"_s.arg(name);
}

// NOT tovra_sync_skips(...) for the master row m, the function called only
// for a row it may skip: one whose sample column holds "Sample" (in any
// type's text, as the rules read it), a built-in id, or a file name that is
// not plainly a base name; for the rest it answers no.
QString keptSql(int table, bool update)
{
    const SyncTableRule &rule = ruleAt(table);
    const TableColumns &columns = columnsByTable().at(size_t(table));
    QStringList args { QString::number(table), update ? u"1"_s : u"0"_s };
    for (const QString &c : update ? columns.skipOnUpdate : columns.skipOnInsert)
        args << masterColumn(c);
    const QString skips = u"tovra_sync_skips("_s + args.join(u", "_s) + u")"_s;
    QStringList may;
    if (const QString &sample = update ? rule.sampleOnUpdate : rule.sampleOnInsert;
        !sample.isEmpty())
        may << u"instr(%1, 'Sample') > 0"_s.arg(masterColumn(sample));
    if (!update && rule.builtInIds) // keys held as text: the table passed keyedByText()
        may << u"%1 IN ('1', '2')"_s.arg(masterColumn(rule.key));
    if (!rule.fileColumn.isEmpty()) {
        const QString name = masterColumn(rule.fileColumn);
        // Where a row may name no file, an empty name passes every rule.
        may << (rule.fileMayBeEmpty
                ? u"NOT (%1 OR %2 IS NULL OR (typeof(%2) = 'text' AND %2 = ''))"_s.arg(
                    plainNameSql(name), name)
                : u"NOT "_s + plainNameSql(name));
    }
    if (may.isEmpty())
        return u"NOT "_s + skips;
    return u"NOT (CASE WHEN %1 THEN %2 ELSE 0 END)"_s.arg(may.join(u" OR "_s), skips);
}

// tovra_sync_flag(m.isDeleted) = 0, the function called only for a value
// other than a stored 0.
const QString kLiveSql = u"(m.isDeleted = 0 OR tovra_sync_flag(m.isDeleted) = 0)"_s;

// The test on a row's note that tables keeping only rows of a note add.
QString noteIdKept(const SyncTableRule &rule, const QString &alias)
{
    return rule.noteIdNotNull ? u" AND "_s + alias + u".UNoteID IS NOT NULL"_s : QString();
}

PassSql passSql(int table, bool update)
{
    const SyncTableRule &rule = ruleAt(table);
    const QString master = kSchema + u"."_s + rule.table;
    const QString local = u"main."_s + rule.table;

    // The values, in the order the row statement binds them.
    QStringList values;
    QStringList written; // the column each value goes to
    PassSql out;
    for (const SyncTableRules::BoundValue &v : SyncTableRules::boundOrder(rule, update)) {
        if (v.column.isEmpty()) {
            written << u"isSynced"_s;
            out.constants << v.constant;
            values << u"?"_s + QString::number(3 + out.constants.size());
        } else {
            written << v.column;
            values << valueSql(table, v.column, update);
        }
    }

    QString where = u"m.rowid > ?1 AND m.rowid <= ?2 AND m.%1 <> ''"_s.arg(rule.key)
        + noteIdKept(rule, u"m"_s) + u" AND "_s + keptSql(table, update);
    QString from = u" FROM "_s + master + u" AS m"_s;
    if (update) {
        // The master's rows in rowid order, each looking its local row up.
        from += u" CROSS JOIN %1 AS l ON l.%2 = m.%2"_s.arg(local, rule.key)
            + noteIdKept(rule, u"l"_s);
        where += u" AND tovra_sync_wins(m.isSynced, m.isDeleted, m.LastModifiedDateTime, "
                 "l.isSynced, l.isDeleted, l.LastModifiedDateTime)"_s;
    } else {
        where += u" AND "_s + kLiveSql
            + u" AND NOT EXISTS (SELECT 1 FROM %1 AS l WHERE l.%2 = m.%2"_s.arg(local, rule.key)
            + noteIdKept(rule, u"l"_s) + u")"_s;
    }
    const QString rows = from + u" WHERE "_s + where;
    out.decided = u"SELECT "_s + values.join(u", "_s) + rows + u" ORDER BY m.rowid"_s;
    if (update) {
        QStringList named;
        QStringList sets;
        for (qsizetype i = 0; i < values.size(); ++i) {
            named << values.at(i) + u" AS v"_s + QString::number(i);
            if (i + 1 < values.size()) // the key, last, picks the row
                sets << written.at(i) + u" = d.v"_s + QString::number(i);
        }
        out.write = u"UPDATE %1 AS t SET %2 FROM (SELECT %3%4) AS d WHERE t.%5 = d.v%6"_s.arg(local,
            sets.join(u", "_s), named.join(u", "_s), rows, rule.key,
            QString::number(values.size() - 1));
        out.rowWrite = SyncTableRules::updateSql(rule);
    } else {
        out.write = u"INSERT INTO %1 (%2) "_s.arg(local, written.join(u", "_s)) + out.decided;
        out.rowWrite = SyncTableRules::insertSql(rule);
    }
    return out;
}

// FROM and WHERE of the master rows of one batch that go over their local
// row or in as new ones, each with its local row as l (none: l.key IS NULL).
QString bothRows(int table)
{
    const SyncTableRule &rule = ruleAt(table);
    return u" FROM %1.%2 AS m LEFT JOIN main.%2 AS l ON l.%3 = m.%3%4 WHERE m.rowid > ?1 AND "
           "m.rowid <= ?2 AND m.%3 <> ''%5 AND CASE WHEN l.%3 IS NULL THEN %6 AND %7 ELSE "
           "tovra_sync_wins(m.isSynced, m.isDeleted, m.LastModifiedDateTime, l.isSynced, "
           "l.isDeleted, l.LastModifiedDateTime) AND %8 END"_s.arg(kSchema, rule.table, rule.key,
               noteIdKept(rule, u"l"_s), noteIdKept(rule, u"m"_s), kLiveSql, keptSql(table, false),
               keptSql(table, true));
}

// One statement for the batch's updates and inserts together, each row
// written over its local one or inserted in master order: for a table no
// trigger or constraint of which can refuse a row (below), where the
// order of the two kinds cannot change what is stored.
PassSql togetherSql(int table)
{
    const SyncTableRule &rule = ruleAt(table);
    PassSql out;
    const QString fresh = u"l.%1 IS NULL"_s.arg(rule.key);
    QStringList written;
    QStringList values;
    for (const SyncTableRules::BoundValue &v : SyncTableRules::boundOrder(rule, false)) {
        if (v.column.isEmpty()) { // isSynced: the insert's, or the update's own
            written << u"isSynced"_s;
            out.constants << v.constant;
            QString updated = masterColumn(u"isSynced"_s);
            if (rule.syncedOnUpdate != SyncTableRule::MASTERS_OWN) {
                out.constants << rule.syncedOnUpdate;
                updated = u"?5"_s;
            }
            values << u"CASE WHEN %1 THEN ?4 ELSE %2 END"_s.arg(fresh, updated);
            continue;
        }
        written << v.column;
        const QString inserted = valueSql(table, v.column, false);
        const QString updated = valueSql(table, v.column, true);
        values << (inserted == updated
                ? inserted
                : u"CASE WHEN %1 THEN %2 ELSE %3 END"_s.arg(fresh, inserted, updated));
    }

    QStringList sets;
    for (const QString &c : rule.columns)
        sets << c + u" = excluded."_s + c;
    sets << u"isDeleted = excluded.isDeleted"_s
         << u"LastModifiedDateTime = excluded.LastModifiedDateTime"_s
         << u"isSynced = excluded.isSynced"_s;
    // A local row without its note would pass for none and be written over;
    // writesTogether() allows none.
    out.write = u"INSERT INTO main.%1 (%2) SELECT %3%4 ORDER BY m.rowid ON CONFLICT (%5) DO "
                "UPDATE SET %6"_s.arg(rule.table, written.join(u", "_s), values.join(u", "_s),
                    bothRows(table), rule.key, sets.join(u", "_s));
    return out;
}

// Nothing in the local table can refuse a row the merge writes from the
// master rows after the rowid after (up to upTo) but a key held already: no
// trigger, check, foreign key or other unique index; no other column that
// must not be null but one written as the master holds it, where none of
// those rows holds a null; and, where the merge passes over local rows with
// no note, no such row (its key would refuse the insert of a
// cross-reference).
bool writesTogether(SqliteConnection &db, const SyncTableRule &rule, qint64 after, qint64 upTo)
{
    SqliteResult found;
    if (!db.run(u"SELECT sql FROM main.sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 "
                "COLLATE NOCASE UNION ALL SELECT sql FROM temp.sqlite_schema WHERE "
                "type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE"_s,
            { rule.table }, &found)
        || !found.rows.isEmpty())
        return false;
    SqliteResult table;
    if (!db.run(u"SELECT sql FROM main.sqlite_schema WHERE type = 'table' AND name = ? "
                "COLLATE NOCASE"_s,
            { rule.table }, &table)
        || table.rows.size() != 1)
        return false;
    const QString sql = table.rows.first().value(u"sql"_s).toString().toUpper();
    if (sql.contains(u"CHECK"_s) || sql.contains(u"REFERENCES"_s))
        return false;
    SqliteResult required;
    SqliteResult unique;
    if (!db.run(u"SELECT name FROM pragma_table_xinfo(?, 'main') WHERE \"notnull\" AND name <> ?"_s,
            { rule.table, rule.key }, &required)
        || !db.run(u"SELECT name FROM pragma_index_list(?, 'main') WHERE \"unique\""_s,
            { rule.table }, &unique)
        || unique.rows.size() != 1) // the key's, as keyedByText() found
        return false;
    const QString range = u"rowid > ?1 AND rowid <= ?2"_s;
    QStringList nulls;
    for (const QVariantMap &c : required.rows) {
        const QString name = c.value(u"name"_s).toString();
        if (!rule.columns.contains(name) || SyncTableRules::changesValue(rule, name, false)
            || SyncTableRules::changesValue(rule, name, true))
            return false;
        nulls << name + u" IS NULL"_s;
    }
    SqliteResult held;
    if (!nulls.isEmpty()
        && (!db.run(u"SELECT 1 FROM %1.%2 WHERE %3 AND (%4) LIMIT 1"_s.arg(
                        kSchema, rule.table, range, nulls.join(u" OR "_s)),
                { after, upTo }, &held)
            || !held.rows.isEmpty()))
        return false;
    return !rule.noteIdNotNull
        || (db.run(
                u"SELECT 1 FROM main.%1 WHERE UNoteID IS NULL LIMIT 1"_s.arg(rule.table), {}, &held)
            && held.rows.isEmpty());
}

bool bindPass(SqliteStatement &st, const PassSql &sql, qint64 after, qint64 upTo, qint64 nowMs)
{
    bool ok = st.bind(1, after) && st.bind(2, upTo);
    const int count = st.parameterCount();
    if (ok && count >= 3)
        ok = st.bind(3, nowMs);
    for (qsizetype i = 0; ok && i < sql.constants.size() && 4 + i <= count; ++i)
        ok = st.bind(int(4 + i), sql.constants.at(i));
    return ok;
}

// The rows of the batch written one statement each, in master order, up to
// the first that fails: what the set statement would have left, had each row
// been its own.
bool writeRowByRow(SqliteConnection &db, const PassSql &sql, qint64 after, qint64 upTo,
    qint64 nowMs, Failure &failure, SqliteError &error)
{
    SqliteStatement decided = db.prepare(sql.decided);
    if (!decided.isValid() || !bindPass(decided, sql, after, upTo, nowMs)) {
        error = decided.error();
        failure = { sql.decided, true };
        return false;
    }
    SqliteStatement write = db.prepare(sql.rowWrite);
    if (!write.isValid()) {
        error = write.error();
        failure = { sql.rowWrite, false };
        return false;
    }
    for (;;) {
        const SqliteStatement::Step step = decided.step();
        if (step == SqliteStatement::Step::Done)
            return true;
        if (step == SqliteStatement::Step::Error) {
            error = decided.error();
            failure = { sql.decided, true };
            return false;
        }
        bool ok = true;
        for (int c = 0; ok && c < decided.columnCount(); ++c)
            ok = write.bindColumnOf(c + 1, decided, c);
        ok = ok && write.step() == SqliteStatement::Step::Done;
        if (!ok) {
            error = write.error();
            failure = { sql.rowWrite, false };
            return false;
        }
        write.reset();
    }
}

// The rows of one kind in the batch written by one statement, or, when it
// fails, one by one up to the failing row.
bool writePass(SqliteConnection &db, const PassSql &sql, qint64 after, qint64 upTo, qint64 nowMs,
    Failure &failure, SqliteError &error)
{
    SqliteStatement write = db.prepare(sql.write);
    if (write.isValid() && bindPass(write, sql, after, upTo, nowMs)
        && write.step() == SqliteStatement::Step::Done)
        return true;
    // The statement left nothing; the rows before the failing one are
    // written as they would have been alone.
    error = write.error();
    failure = { sql.write, true };
    return writeRowByRow(db, sql, after, upTo, nowMs, failure, error);
}

} // namespace

namespace SyncDatabaseSetWrite {

Attachment::Attachment()
    : m_settings {
        { SQLITE_DBCONFIG_DEFENSIVE, 1 },
        { SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0 },
        { SQLITE_DBCONFIG_ENABLE_VIEW, 0 },
    }
{
}

bool Attachment::refuse(int code, const QString &message, Failure &failure, SqliteError &error)
{
    error = { code, message };
    failure = { {}, true };
    return false;
}

bool Attachment::failed(
    SqliteConnection &db, const QString &sql, Failure &failure, SqliteError &error)
{
    error = db.error();
    failure = { sql, true };
    return false;
}

bool Attachment::isAttached(SqliteConnection &db) const
{
    sqlite3 *handle = db.handle();
    return handle && handle == m_on && sqlite3_db_filename(handle, kSchemaName) != nullptr;
}

bool Attachment::makeSafe(SqliteConnection &db, Failure &failure, SqliteError &error)
{
    sqlite3 *handle = db.handle();
    m_on = handle;
    for (Setting &s : m_settings) {
        if (sqlite3_db_config(handle, s.op, -1, &s.before) != SQLITE_OK)
            return refuse(SQLITE_ERROR, u"connection settings not readable"_s, failure, error);
        int now = -1;
        m_changed = true;
        if (sqlite3_db_config(handle, s.op, s.value, &now) != SQLITE_OK || now != s.value)
            return refuse(SQLITE_ERROR, u"connection not made safe"_s, failure, error);
    }
    SqliteResult cells;
    const QString cellCheck = u"PRAGMA cell_size_check"_s;
    if (!db.run(cellCheck, {}, &cells) || cells.rows.size() != 1)
        return failed(db, cellCheck, failure, error);
    m_cellCheckBefore = cells.rows.first().value(u"cell_size_check"_s).toInt();
    if (!db.exec(u"PRAGMA cell_size_check = ON"_s))
        return failed(db, u"PRAGMA cell_size_check = ON"_s, failure, error);
    return true;
}

bool Attachment::attach(
    SqliteConnection &db, const QString &masterPath, Failure &failure, SqliteError &error)
{
    sqlite3 *handle = db.handle();
    if (!handle)
        return refuse(SQLITE_MISUSE, u"main database not open"_s, failure, error);
    if (m_refused)
        return refuse(SQLITE_CANTOPEN, u"master not attached"_s, failure, error);
    if (handle != m_on) {
        // A connection opened anew since (or the first): its settings are
        // its own.
        m_changed = false;
        m_cellCheckBefore = -1;
        if (!makeSafe(db, failure, error)) {
            m_refused = true;
            return false;
        }
    }
    bool attached = isAttached(db);
    if (!attached && !db.attachReadOnly(masterPath, kSchema, &attached)) {
        m_refused = true;
        return failed(db, u"ATTACH DATABASE ? AS "_s + kSchema, failure, error);
    }
    return defineFunctions(db) || failed(db, u"tovra_sync functions"_s, failure, error);
}

void Attachment::restore(SqliteConnection &db)
{
    sqlite3 *handle = db.handle();
    if (!handle || handle != m_on || !m_changed)
        return;
    if (m_cellCheckBefore >= 0)
        db.exec(m_cellCheckBefore ? u"PRAGMA cell_size_check = ON"_s
                                  : u"PRAGMA cell_size_check = OFF"_s);
    for (const Setting &s : m_settings)
        if (s.before >= 0)
            sqlite3_db_config(handle, s.op, s.before, nullptr);
    m_changed = false;
}

bool Attachment::end(SqliteConnection &db)
{
    const bool detached = !isAttached(db) || db.exec(u"DETACH "_s + kSchema);
    restore(db);
    m_on = nullptr;
    return detached;
}

Form formFor(SqliteConnection &db, Attachment &master, const QString &masterPath, int table)
{
    const SyncTableRule &rule = ruleAt(table);
    if (db.inTransaction())
        return Form::RowByRow;
    Failure failure;
    SqliteError error;
    if (!master.attach(db, masterPath, failure, error) || !isPlainTable(db, rule)
        || !keyedByText(db, kSchema, rule) || !keyedByText(db, u"main"_s, rule))
        return Form::RowByRow;
    return writesTogether(
               db, rule, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max())
        ? Form::Together
        : Form::Passes;
}

QString decidedRead(int table, const QStringList &columns, const QString &only)
{
    QStringList terms { u"l.%1 IS NULL"_s.arg(ruleAt(table).key) };
    for (const QString &c : columns)
        terms << masterColumn(c) + u" AS "_s + c;
    return u"SELECT "_s + terms.join(u", "_s) + bothRows(table)
        + (only.isEmpty() ? QString() : u" AND ("_s + only + u")"_s) + u" ORDER BY m.rowid"_s;
}

bool writeBatch(SqliteConnection &db, Attachment &master, const QString &masterPath, int table,
    bool update, bool together, int rows, qint64 nowMs, Progress &progress, Failure &failure,
    SqliteError &error)
{
    const SyncTableRule &rule = ruleAt(table);
    if (!master.attach(db, masterPath, failure, error))
        return false;
    const QString endSql = u"SELECT rowid FROM %1.%2 WHERE rowid > ? ORDER BY rowid "
                           "LIMIT 1 OFFSET ?"_s.arg(kSchema, rule.table);
    const PassSql sql = passSql(table, update);
    const bool own = !db.inTransaction();
    if (own && !db.exec(u"BEGIN"_s)) {
        error = db.error();
        failure = { u"BEGIN"_s, false };
        return false;
    }
    bool ok = true;
    qint64 upTo = std::numeric_limits<qint64>::max();
    {
        SqliteResult end;
        if (!db.run(endSql, { progress.after, rows - 1 }, &end)) {
            error = db.error();
            failure = { endSql, true };
            ok = false;
        } else if (!end.rows.isEmpty()) {
            upTo = end.rows.first().value(u"rowid"_s).toLongLong();
        }
    }
    if (ok && together) {
        bool written = false;
        if (writesTogether(db, rule, progress.after, upTo)) {
            const PassSql both = togetherSql(table);
            SqliteStatement write = db.prepare(both.write);
            written = write.isValid() && bindPass(write, both, progress.after, upTo, nowMs)
                && write.step() == SqliteStatement::Step::Done;
        }
        // Nothing of a failed statement stays: the batch goes by its two.
        if (!written)
            ok = writePass(db, passSql(table, true), progress.after, upTo, nowMs, failure, error)
                && writePass(
                    db, passSql(table, false), progress.after, upTo, nowMs, failure, error);
    } else if (ok) {
        ok = writePass(db, sql, progress.after, upTo, nowMs, failure, error);
    }
    // What ran stays, as it would had each row committed by itself.
    if (own && db.inTransaction() && !db.exec(u"COMMIT"_s)) {
        if (ok) {
            error = db.error();
            failure = { sql.rowWrite, false };
        }
        ok = false;
        db.exec(u"ROLLBACK"_s);
    }
    if (ok) {
        progress.after = upTo;
        progress.done = upTo == std::numeric_limits<qint64>::max();
    }
    return ok;
}

} // namespace SyncDatabaseSetWrite
