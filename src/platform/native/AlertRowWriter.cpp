/*
 * Turns a JSON list of row changes into SQL on an SQLite file, inside one write transaction. The
 * public apply opens the file, begins the transaction and hands the ops in list order to a Batch,
 * which resolves the table, maps requested columns to the table's own and runs statements with
 * bound values. Identifiers cannot be bound, so they come from the fixed list, a parsed group
 * number or the schema, not straight from the request. The first op that returns false stops the
 * loop and rolls the transaction back. Fetch ops touch no table; they are checked and handed back.
 */
#include "native/AlertRowWriter.h"

#include "clock/Clock.h"
#include "native/AlertRowOps.h"
#include "sqlite/SqliteConnection.h"
#include "storage/PlainFileName.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace {

// The tables the alert database holds; SQLite matches names without regard
// to ASCII letter case.
const QStringList &alertTables()
{
    static const QStringList tables {
        QStringLiteral("ADBAlerts"),
        QStringLiteral("SearchResults"),
        QStringLiteral("PhoneBook"),
        QStringLiteral("TOVRAContacts"),
        QStringLiteral("TOVRAInvitesRequests"),
        QStringLiteral("ShareHistory"),
        QStringLiteral("BroadcastGroup"),
        QStringLiteral("GroupUser"),
        QStringLiteral("BroadcastMessage"),
    };
    return tables;
}

// SQLite folds only A-Z when it compares names, so must we.
QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Other letters stay as they are: "É" keeps its case, while QString::toLower would fold it
        // and match names that SQLite holds to be different.
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return out;
}

// Makes an SQL identifier by doubling inner quotes, so a column named a"b becomes "a""b" and
// cannot end the identifier early.
QString quoted(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

// A plain file name: no folder part, nothing that climbs out, no drive or
// control characters.
bool isPlainName(const QString &name)
{
    return isPlainFileName(name, 255, u":");
}

// A value as SQLite stores it: booleans as 1 and 0, whole numbers as
// integers. Lists and objects are no column value.
bool bindable(const QJsonValue &value, QVariant *out)
{
    switch (value.type()) {
    // Null and a missing value both become an invalid QVariant, which stands for SQL NULL here.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        *out = QVariant();
        return true;
    case QJsonValue::Bool:
        *out = qint64(value.toBool() ? 1 : 0);
        return true;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON numbers arrive as doubles. Below 9.0e15, which is under 2^53, a whole double
        // converts to qint64 exactly: 3.0 is bound as the integer 3, while 2.5 and larger numbers
        // take the toVariant branch.
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15)
            *out = qint64(d);
        else
            *out = value.toVariant();
        return true;
    }
    case QJsonValue::String:
        *out = value.toString();
        return true;
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    return false;
}

// The schema of one table as resolve read it from the database. Statements take their spelling
// from here.
struct Table
{
    QString name; // as it goes into a statement: one of ours, or GRP_<number>
    QHash<QString, QString> columns; // lower-cased name -> the table's spelling
    QStringList order; // the table's spelling, in table order

    // Gives an empty string for a column the table lacks; callers test for that instead of
    // handling an error.
    QString column(const QString &requested) const { return columns.value(asciiLower(requested)); }
};

// A condition or a set of values after the columns were looked up.
struct Pairs
{
    QStringList columns; // the table's spelling
    // Runs parallel to columns: values[i] belongs to columns[i], and the "?" marks are written in
    // the same order, so both lists must grow together.
    QVariantList values;
    bool unknownColumn = false; // a requested column the table lacks
};

// Runs the ops of one list on a connection it only borrows. It neither begins nor ends a
// transaction: the caller does that, and must roll back when apply returns false, because earlier
// ops have already changed rows by then.
class Batch
{
public:
    explicit Batch(SqliteConnection &db)
        : m_db(db)
    {
    }

    QString error;
    QJsonArray fetches;

    // Picks the handler by the exact, case-sensitive "op" text. A missing op reads as an empty
    // string and ends in the refusal at the bottom.
    bool apply(const QJsonValue &value)
    {
        if (!value.isObject())
            return refuse(QStringLiteral("a row change is not an object"));
        const QJsonObject op = value.toObject();
        const QString kind = op.value(QLatin1String("op")).toString();
        if (kind == QLatin1String("upsert"))
            return upsert(op);
        if (kind == QLatin1String("update"))
            return update(op);
        if (kind == QLatin1String("delete"))
            return remove(op);
        if (kind == QLatin1String("increment"))
            return increment(op);
        if (kind == QLatin1String("groupTable"))
            return groupTable(op);
        if (kind == QLatin1String("fetch"))
            return fetch(op);
        return refuse(QStringLiteral("unknown row change \"%1\"").arg(kind.left(40)));
    }

    // Checks a fetch and keeps it for the caller.
    bool fetch(const QJsonObject &op)
    {
        const QString path = op.value(QLatin1String("path")).toString();
        const QString into = op.value(QLatin1String("into")).toString();
        const QString name = op.value(QLatin1String("name")).toString();
        // A path on our own server only: a full address would send the
        // download elsewhere.
        if (!path.startsWith(u'/') || path.startsWith(QLatin1String("//")))
            return refuse(QStringLiteral("a fetch needs a path on the server"));
        if (into != AlertRowOps::IntoThumbnails && into != AlertRowOps::IntoMedia)
            return refuse(QStringLiteral("a fetch goes into thumbnails or media"));
        if (!isPlainName(name))
            return refuse(QStringLiteral("a fetch needs a plain file name"));
        // Builds a fresh object from the three checked fields, so further keys in the op do not
        // reach the caller.
        fetches.append(QJsonObject { { QStringLiteral("path"), path },
            { QStringLiteral("into"), into }, { QStringLiteral("name"), name } });
        return true;
    }

private:
    // Returns false so that a handler can record the reason and leave in one statement.
    bool refuse(const QString &why)
    {
        error = why;
        return false;
    }

    // The counterpart of refuse for a failed statement. It reads the connection's current error,
    // so call it right after the failure, as in "run(...) || failed()".
    bool failed()
    {
        error = m_db.errorText();
        return false;
    }

    // Expects a fresh Table, since an empty name is what tells that nothing matched. The name
    // stored is the one built or listed here, not the requested spelling: "grp_007" resolves to
    // "GRP_7".
    bool resolve(const QJsonObject &op, Table *table)
    {
        const QString requested = op.value(QLatin1String("table")).toString();
        const QString lower = asciiLower(requested);
        if (lower.startsWith(QLatin1String("grp_"))) {
            table->name = AlertRowWriter::groupTableName(requested.mid(4));
            if (table->name.isEmpty())
                return refuse(QStringLiteral("bad group id in table name"));
        } else {
            for (const QString &t : alertTables()) {
                if (asciiLower(t) == lower)
                    table->name = t;
            }
            if (table->name.isEmpty())
                return refuse(QStringLiteral("unknown table \"%1\"").arg(requested.left(40)));
        }
        SqliteResult info;
        if (!m_db.run(
                QStringLiteral("SELECT name FROM pragma_table_info(?)"), { table->name }, &info))
            return failed();
        for (const QVariantMap &row : info.rows) {
            const QString name = row.value(QStringLiteral("name")).toString();
            table->columns.insert(asciiLower(name), name);
            table->order.append(name);
        }
        if (table->order.isEmpty())
            return refuse(QStringLiteral("no table %1 in the alert database").arg(table->name));
        return true;
    }

    // Sorts a JSON object into known columns with their values and a flag for unknown ones. The
    // value is checked before the column is looked up, so a list or an object is refused even
    // under a name the table lacks.
    bool pairs(const Table &table, const QJsonObject &map, Pairs *out)
    {
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            QVariant value;
            if (!bindable(it.value(), &value))
                return refuse(
                    QStringLiteral("the value of %1 is not a column value").arg(it.key().left(40)));
            const QString column = table.column(it.key());
            if (column.isEmpty()) {
                out->unknownColumn = true;
                continue;
            }
            // Keys that differ only in case name the same column, which must appear once in a
            // statement. The later key wins, and QJsonObject iterates in key order: {"NOTEID": 1,
            // "NoteID": 2} leaves one column with the value 2.
            const qsizetype at = out->columns.indexOf(column);
            if (at >= 0) {
                out->values[at] = value;
            } else {
                out->columns.append(column);
                out->values.append(value);
            }
        }
        return true;
    }

    // " WHERE a IS ? AND b IS ?": IS, so that a key whose value is null
    // finds its row as well.
    static QString where(const Pairs &condition)
    {
        QStringList terms;
        for (const QString &c : condition.columns)
            terms.append(quoted(c) + QStringLiteral(" IS ?"));
        // An empty condition would leave a bare WHERE and a syntax error, so callers build this
        // only after matchesNothing turned out false.
        return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }

    static QString assignments(const Pairs &values)
    {
        QStringList terms;
        for (const QString &c : values.columns)
            terms.append(quoted(c) + QStringLiteral(" = ?"));
        return terms.join(QStringLiteral(", "));
    }

    // Reads the table, the condition under the given name and, when asked,
    // the values. *matchesNothing: the condition can hold for no row.
    bool prepareChange(const QJsonObject &op, const char *conditionName, Table *table,
        Pairs *condition, Pairs *values, bool *matchesNothing)
    {
        // The outputs must start out empty, as they are only added to. A missing condition or
        // values counts as an empty object, but an explicit null or another type is refused.
        if (!resolve(op, table))
            return false;
        const QJsonValue given = op.value(QLatin1String(conditionName));
        if (!given.isObject() && !given.isUndefined())
            return refuse(QStringLiteral("%1 is not an object").arg(QLatin1String(conditionName)));
        if (!pairs(*table, given.toObject(), condition))
            return false;
        // Deletes and increments pass nullptr here, so a "values" entry in such an op is not
        // looked at.
        if (values) {
            const QJsonValue v = op.value(QLatin1String("values"));
            if (!v.isObject() && !v.isUndefined())
                return refuse(QStringLiteral("values is not an object"));
            if (!pairs(*table, v.toObject(), values))
                return false;
        }
        *matchesNothing = condition->unknownColumn || condition->columns.isEmpty();
        return true;
    }

    // Looks for a row first, then updates or inserts. Nobody else can write between the two steps
    // because the caller already holds the write lock. No unique index on the key columns is
    // needed, as there would be for ON CONFLICT.
    bool upsert(const QJsonObject &op)
    {
        Table table;
        Pairs key, values;
        bool matchesNothing = false;
        if (!prepareChange(op, "key", &table, &key, &values, &matchesNothing))
            return false;
        // Tests the key as it was sent, not the columns found. A key made up only of unknown
        // columns passes, skips the lookup and goes on to the insert.
        if (op.value(QLatin1String("key")).toObject().isEmpty())
            return refuse(QStringLiteral("an upsert needs a key"));
        if (!matchesNothing) {
            SqliteResult found;
            // The arg overload with several strings replaces all markers in one pass, so a "%1"
            // inside a column name is not expanded again. LIMIT 1 only answers whether a row
            // exists; the update below reaches every row the key matches.
            if (!m_db.run(QStringLiteral("SELECT 1 AS found FROM %1%2 LIMIT 1")
                              .arg(quoted(table.name), where(key)),
                    key.values, &found))
                return failed();
            if (!found.rows.isEmpty()) {
                // The row is there and there is nothing to set; an UPDATE with an empty SET list
                // would not parse.
                if (values.columns.isEmpty())
                    return true;
                const QString sql = QStringLiteral("UPDATE %1 SET %2%3")
                                        .arg(quoted(table.name), assignments(values), where(key));
                // The values come before the key because the marks of SET stand before those of
                // WHERE.
                return m_db.run(sql, values.values + key.values) || failed();
            }
        }
        // A new row: key and values, the values winning where both name a
        // column.
        Pairs row = key;
        // An INSERT may name a column only once, so a value for a key column replaces the key's
        // entry. Key {ID: 5} with values {ID: 6, Name: "x"} inserts ID 6 and Name "x".
        for (qsizetype i = 0; i < values.columns.size(); ++i) {
            const qsizetype at = row.columns.indexOf(values.columns[i]);
            if (at >= 0)
                row.values[at] = values.values[i];
            else {
                row.columns.append(values.columns[i]);
                row.values.append(values.values[i]);
            }
        }
        // No requested column exists in this table, so there is nothing to insert, and the op
        // counts as done.
        if (row.columns.isEmpty())
            return true;
        QStringList names, marks;
        for (const QString &c : row.columns) {
            names.append(quoted(c));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(quoted(table.name), names.join(QStringLiteral(", ")),
                                    marks.join(QStringLiteral(", ")));
        return m_db.run(sql, row.values) || failed();
    }

    bool update(const QJsonObject &op)
    {
        Table table;
        Pairs condition, values;
        bool matchesNothing = false;
        if (!prepareChange(op, "where", &table, &condition, &values, &matchesNothing))
            return false;
        // Succeeding without a statement is deliberate: a change that can match no row or set no
        // column must not roll back the batch.
        if (matchesNothing || values.columns.isEmpty())
            return true;
        const QString sql = QStringLiteral("UPDATE %1 SET %2%3")
                                .arg(quoted(table.name), assignments(values), where(condition));
        return m_db.run(sql, values.values + condition.values) || failed();
    }

    bool remove(const QJsonObject &op)
    {
        Table table;
        Pairs condition;
        bool matchesNothing = false;
        if (!prepareChange(op, "where", &table, &condition, nullptr, &matchesNothing))
            return false;
        // This return keeps a delete with an empty or unknown condition from reaching any row.
        if (matchesNothing)
            return true;
        const QString sql
            = QStringLiteral("DELETE FROM %1%2").arg(quoted(table.name), where(condition));
        return m_db.run(sql, condition.values) || failed();
    }

    bool increment(const QJsonObject &op)
    {
        Table table;
        Pairs condition;
        bool matchesNothing = false;
        if (!prepareChange(op, "where", &table, &condition, nullptr, &matchesNothing))
            return false;
        const QJsonValue by = op.value(QLatin1String("by"));
        // A missing "by" counts as 1. A "by" that is no number becomes NaN, which does not equal
        // itself and so fails the test below; negative whole numbers pass and count down.
        const double step = by.isUndefined() ? 1.0 : by.toDouble(std::nan(""));
        if (!(std::trunc(step) == step && std::fabs(step) < 1.0e9))
            return refuse(QStringLiteral("an increment needs a whole number"));
        // Looked up only after the step was checked, so a bad step is refused even when the column
        // is unknown or no row can match.
        const QString column = table.column(op.value(QLatin1String("column")).toString());
        if (matchesNothing || column.isEmpty())
            return true;
        // COALESCE makes a NULL counter start from 0, since NULL + 1 would stay NULL: with a step
        // of 2, NULL becomes 2 and 5 becomes 7.
        const QString sql = QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + ?%3")
                                .arg(quoted(table.name), quoted(column), where(condition));
        return m_db.run(sql, QVariantList { qint64(step) } + condition.values) || failed();
    }

    bool groupTable(const QJsonObject &op)
    {
        const QString sql = AlertRowWriter::createGroupTableStatement(
            op.value(QLatin1String("group")).toString());
        if (sql.isEmpty())
            return refuse(QStringLiteral("bad group id"));
        // IF NOT EXISTS makes a repeated op harmless: a table that is already there keeps its rows
        // and columns.
        return m_db.exec(sql) || failed();
    }

    // Not owned: the connection must outlive the batch.
    SqliteConnection &m_db;
};

// Opens the existing file for a batch: a missing file is not made anew.
bool openExisting(SqliteConnection &db, const QString &path, QString *error)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        *error = QStringLiteral("no alert database at %1").arg(path);
        return false;
    }
    // The busy timeout is set in the callback given to open, so a locked file is waited for up to
    // BusyTimeoutMs rather than failing at once.
    if (!db.open(path, SqliteConnection::ReadWrite,
            [](SqliteConnection &c) { return c.setBusyTimeout(AlertRowWriter::BusyTimeoutMs); })) {
        *error = db.errorText();
        return false;
    }
    return true;
}

void rollBack(SqliteConnection &db)
{
    // SQLite ends the transaction by itself on some errors, such as a full disk, and a ROLLBACK
    // without one is itself an error.
    if (db.inTransaction())
        db.exec(QStringLiteral("ROLLBACK"));
}

} // namespace

AlertRowWriter::AlertRowWriter(const QString &alertDatabasePath)
    : m_path(alertDatabasePath)
{
}

QString AlertRowWriter::groupTableName(const QString &groupId)
{
    // The largest 18-digit number lies below the qint64 limit of about 9.22e18, so toLongLong
    // cannot overflow.
    if (groupId.isEmpty() || groupId.size() > 18)
        return {};
    // Compares against ASCII digits because QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : groupId) {
        if (c < u'0' || c > u'9')
            return {};
    }
    // Going through the number drops leading zeros, so "0042" and "42" both give "GRP_42" and
    // share one table.
    return QStringLiteral("GRP_") + QString::number(groupId.toLongLong());
}

QString AlertRowWriter::createGroupTableStatement(const QString &groupId)
{
    const QString table = groupTableName(groupId);
    if (table.isEmpty())
        return {};
    // The name goes in unquoted, which works because it consists of GRP_ and digits only.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (GMID PRIMARY KEY NOT NULL, "
                          "ServerGroupID INTEGER, SentByName VARCHAR(100), "
                          "SentByEmail VARCHAR(100), Message TEXT, MessageType VARCHAR(10), "
                          "ShareType VARCHAR(10), NoteID VARCHAR(100), NoteTitle TEXT, "
                          "DbName VARCHAR(255), isViewed BOOLEAN, isSynced INTEGER, "
                          "isDeleted BOOLEAN, isNoteDeleted BOOLEAN, MsgStatus INTEGER, "
                          "FileName VARCHAR(100), FilePath VARCHAR(100), FileSize NUMBER, "
                          "SharedOn VARCHAR(36))")
        .arg(table);
}

// The order matters: take the lock, look for the push id, run the ops, record the id, commit. Two
// deliveries of the same push cannot both pass the lookup, since the second waits for the lock and
// then sees the first one's id.
AlertRowWriter::Result AlertRowWriter::apply(const QJsonArray &ops, qint64 pushId)
{
    Result r;
    SqliteConnection db;
    if (!openExisting(db, m_path, &r.error))
        return r;
    // The write lock from the start: a batch never waits for it half-way.
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        r.error = db.errorText();
        return r;
    }
    // Builds a new Result, so a failed batch reports only its error and hands out no fetches.
    const auto fail = [&](const QString &error) {
        rollBack(db);
        Result failed;
        failed.error = error;
        return failed;
    };

    if (pushId != 0) {
        SqliteResult seen;
        // The log table is created inside the transaction, so a batch that fails later takes it
        // back too if it was new.
        if (!db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (PushID INTEGER PRIMARY KEY "
                                    "NOT NULL, CommittedOn TEXT)")
                         .arg(PushLogTable))
            || !db.run(
                QStringLiteral("SELECT 1 AS seen FROM %1 WHERE PushID = ?").arg(PushLogTable),
                { pushId }, &seen))
            return fail(db.errorText());
        if (!seen.rows.isEmpty()) {
            // Ends the transaction and frees the write lock before the fetches are gathered; fetch
            // itself needs no database.
            rollBack(db);
            Batch again(db);
            // Only fetch ops are run through the batch, so no row is written. A fetch that fails
            // its checks is merely absent from the list.
            for (const QJsonValue &op : ops) {
                if (op.toObject().value(QLatin1String("op")).toString() == QLatin1String("fetch"))
                    again.fetch(op.toObject());
            }
            r.ok = true;
            r.repeated = true;
            r.fetches = again.fetches;
            return r;
        }
    }

    Batch batch(db);
    for (const QJsonValue &op : ops) {
        if (!batch.apply(op))
            return fail(batch.error);
    }
    // Stored in the same transaction as the rows: either both are kept, or neither is and the push
    // can be applied when it comes again.
    if (pushId != 0
        && !db.run(
            QStringLiteral("INSERT INTO %1 (PushID, CommittedOn) VALUES (?, ?)").arg(PushLogTable),
            { pushId, Clock::nowUtc() }))
        return fail(db.errorText());
    // A COMMIT that fails can leave the transaction open, hence the rollback in fail. ok is set
    // only after this point.
    if (!db.exec(QStringLiteral("COMMIT")))
        return fail(db.errorText());
    r.ok = true;
    r.fetches = batch.fetches;
    return r;
}

// Works on its own connection and transaction, so the message rows and the group's counter change
// together. error may be null.
bool AlertRowWriter::markGroupRead(const QString &groupId, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString table = groupTableName(groupId);
    if (table.isEmpty())
        return fail(QStringLiteral("bad group id"));

    SqliteConnection db;
    QString openError;
    if (!openExisting(db, m_path, &openError))
        return fail(openError);
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(db.errorText());
    // The return value says whether the query ran; *has says whether the column exists. A missing
    // table gives no rows and so reads as a missing column, not as a failure.
    const auto hasColumn = [&db](const QString &t, const char *column, bool *has) {
        SqliteResult info;
        if (!db.run(QStringLiteral("SELECT 1 AS has FROM pragma_table_info(?) WHERE name = ? "
                                   "COLLATE NOCASE"),
                { t, QLatin1String(column) }, &info))
            return false;
        *has = !info.rows.isEmpty();
        return true;
    };
    bool viewed = false;
    bool counted = false;
    // The chain stops at the first failure, so COMMIT is reached only when all before it
    // succeeded. A missing column skips its update and still counts as success. IS NOT 1 also
    // catches rows where isViewed is NULL, which "<> 1" would pass over. The group number is taken
    // back from the table name: "GRP_42" binds 42.
    const bool ok = hasColumn(table, "isViewed", &viewed)
        && hasColumn(QStringLiteral("BroadcastGroup"), "NewMsgCount", &counted)
        && (!viewed
            || db.run(
                QStringLiteral("UPDATE %1 SET isViewed = 1 WHERE isViewed IS NOT 1").arg(table)))
        && (!counted
            || db.run(QStringLiteral("UPDATE BroadcastGroup SET NewMsgCount = 0 "
                                     "WHERE ServerGroupID = ?"),
                { table.mid(4).toLongLong() }))
        && db.exec(QStringLiteral("COMMIT"));
    if (!ok) {
        // Copied before the rollback, because the ROLLBACK statement may replace the connection's
        // error text.
        const QString text = db.errorText();
        rollBack(db);
        return fail(text);
    }
    return true;
}
