// A row of the cloud copy merged by SQLite itself, over the device's row
// of the same key or in as a new one (the input as SyncRowInput.h reads
// it; a further word "passes" gives the local table a trigger, so its
// updates and inserts go by two statements instead of one).
//
// The tables SQLite writes must store what the merge row by row stores:
// the same decision on the rules' own reading of the row, the same values,
// and a failure where the row statement fails.
#include "SyncRowInput.h"
#include "com/utils/sync/SyncDatabaseSetWrite.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteStatement.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// A statement's current row, read by column name as the merge reads it.
class StatementRow final : public SyncRowView
{
public:
    explicit StatementRow(const SqliteStatement &st)
        : m_st(st)
    {
        for (int c = 0; c < st.columnCount(); ++c)
            m_columns.insert(st.columnName(c), c);
    }
    QVariant value(const QString &column) const override
    {
        const auto it = m_columns.constFind(column);
        return it == m_columns.cend() ? QVariant() : m_st.columnValue(*it);
    }
    int column(const QString &name) const { return m_columns.value(name, -1); }
    // A stored text as its bytes, any other cell as its text.
    QByteArray bytes(const QString &name) const
    {
        const QByteArrayView text = m_st.columnTextBytes(column(name));
        return text.isNull() ? textOf(value(name)).toUtf8() : text.toByteArray();
    }
    int flag(const QString &name) const
    {
        const QVariant v = value(name);
        if (v.typeId() == QMetaType::LongLong) {
            const qint64 n = v.toLongLong();
            return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()
                ? int(n)
                : 0;
        }
        return SyncTableRules::flag(v);
    }
    SyncStamp stamp() const
    {
        return { flag(u"isSynced"_s), flag(u"isDeleted"_s), bytes(u"LastModifiedDateTime"_s) };
    }

private:
    const SqliteStatement &m_st;
    QHash<QString, int> m_columns;
};

bool insertRow(SqliteConnection &db, const SyncTableRule &rule,
    const QList<std::pair<QString, QVariant>> &cells)
{
    const QStringList known = SyncTableRules::requiredMasterColumns(rule);
    QStringList columns;
    QVariantList values;
    for (const auto &[column, cell] : cells) {
        if (known.contains(column) && !columns.contains(column)) {
            columns << column;
            values << cell;
        }
    }
    if (columns.isEmpty())
        return true;
    QStringList marks(columns.size(), u"?"_s);
    return db.run(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                      rule.table, columns.join(u", "_s), marks.join(u", "_s)),
        values);
}

// The rows of the table as stored, each value quoted with its type.
QStringList storedRows(SqliteConnection &db, const SyncTableRule &rule)
{
    QStringList quoted;
    for (const QString &c : SyncTableRules::requiredMasterColumns(rule))
        quoted << u"quote("_s + c + u")"_s;
    SqliteResult rows;
    fuzzCheck(db.run(u"SELECT %1 AS r FROM %2 ORDER BY rowid"_s.arg(
                         quoted.join(u" || '|' || "_s), rule.table),
                  {}, &rows),
        "the local table reads");
    QStringList out;
    for (const QVariantMap &r : rows.rows)
        out << r.value(u"r"_s).toString();
    return out;
}

// What the merge row by row does with the master's one row: its decision,
// then the table's row statement with the values the rules give.
bool mergeRowByRow(SqliteConnection &db, const QString &masterPath, const SyncTableRule &rule,
    const QDateTime &now)
{
    SqliteConnection master;
    fuzzCheck(master.open(masterPath, SqliteConnection::ReadOnly), "the master opens");
    SqliteStatement rows = master.prepare(SyncTableRules::masterRead(rule));
    fuzzCheck(rows.isValid(), "the master read prepares");
    if (rows.step() != SqliteStatement::Step::Row)
        return true;
    const StatementRow row(rows);
    const QByteArray key = row.bytes(rule.key);
    if (key.isEmpty())
        return true;

    SqliteStatement local = db.prepare(SyncTableRules::localRead(rule));
    fuzzCheck(local.isValid(), "the local read prepares");
    std::optional<SyncStamp> held;
    while (!held && local.step() == SqliteStatement::Step::Row) {
        const StatementRow here(local);
        if (here.bytes(rule.key) == key)
            held = here.stamp();
    }
    local.reset();
    const bool update = held.has_value();
    if (update ? !SyncTableRules::masterWins(row.stamp(), *held)
                || SyncTableRules::skipsUpdate(rule, row)
               : row.flag(u"isDeleted"_s) != 0 || SyncTableRules::skipsInsert(rule, row))
        return true;

    SqliteStatement write
        = db.prepare(update ? SyncTableRules::updateSql(rule) : SyncTableRules::insertSql(rule));
    fuzzCheck(write.isValid(), "the row statement prepares");
    int index = 0;
    for (const SyncTableRules::BoundValue &v : SyncTableRules::boundOrder(rule, update)) {
        ++index;
        if (v.column.isEmpty())
            write.bind(index, v.constant);
        else if (SyncTableRules::changesValue(rule, v.column, update))
            write.bind(index, SyncTableRules::valueFor(rule, v.column, row, now, update));
        else
            write.bindColumnOf(index, rows, row.column(v.column));
    }
    return write.step() == SqliteStatement::Step::Done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<SyncRowInput> in = readSyncRowInput(data, size);
    if (!in)
        return 0;
    const SyncTableRule &rule = *in->rule;
    QStringList defs;
    for (const QString &c : SyncTableRules::requiredMasterColumns(rule))
        defs << (c == rule.key ? c + u" TEXT PRIMARY KEY"_s : c);
    const QString create = u"CREATE TABLE %1 (%2)"_s.arg(rule.table, defs.join(u", "_s));

    static QTemporaryDir dir;
    const QString masterPath = dir.filePath(u"master.db"_s);
    QFile::remove(masterPath);
    {
        SqliteConnection master;
        fuzzCheck(master.open(masterPath), "the master is made");
        fuzzCheck(master.exec(create), "the master table is made");
        if (!insertRow(master, rule, in->master))
            return 0; // no such cloud row can be
    }
    // The device's row, keyed as the cloud's unless it names its own key.
    QList<std::pair<QString, QVariant>> localCells = in->local;
    if (!localCells.isEmpty())
        for (const auto &[column, cell] : in->master)
            if (column == rule.key)
                localCells.append({ column, cell });
    SqliteConnection merged;
    SqliteConnection expected;
    for (SqliteConnection *db : { &merged, &expected }) {
        fuzzCheck(db->open(u":memory:"_s), "a main database opens");
        fuzzCheck(db->exec(create), "a local table is made");
        if (in->words.contains(u"passes"_s))
            fuzzCheck(db->exec(u"CREATE TRIGGER t AFTER UPDATE ON %1 BEGIN SELECT 1; END"_s.arg(
                          rule.table)),
                "a trigger is made");
        if (!insertRow(*db, rule, localCells))
            return 0;
    }

    SyncDatabaseSetWrite::Attachment attachment;
    const auto form = SyncDatabaseSetWrite::formFor(merged, attachment, masterPath, in->table);
    if (form == SyncDatabaseSetWrite::Form::RowByRow) {
        attachment.end(merged);
        return 0; // a key stored as a blob: merged row by row
    }
    const bool together = form == SyncDatabaseSetWrite::Form::Together;
    SyncDatabaseSetWrite::Failure failure;
    SqliteError error;
    SyncDatabaseSetWrite::Progress updated;
    SyncDatabaseSetWrite::Progress inserted;
    const qint64 nowMs = in->now.toMSecsSinceEpoch();
    const bool written = SyncDatabaseSetWrite::writeBatch(merged, attachment, masterPath, in->table,
                             true, together, 8000, nowMs, updated, failure, error)
        && (together
            || SyncDatabaseSetWrite::writeBatch(merged, attachment, masterPath, in->table, false,
                false, 8000, nowMs, inserted, failure, error));
    fuzzCheck(attachment.end(merged), "the master detaches");

    const bool rowWritten = mergeRowByRow(expected, masterPath, rule, in->now);
    fuzzCheck(written == rowWritten, "SQLite fails where the row statement fails");
    fuzzCheck(storedRows(merged, rule) == storedRows(expected, rule),
        "SQLite stores what the merge row by row stores");
    return 0;
}
