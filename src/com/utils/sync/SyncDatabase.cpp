#include "com/utils/sync/SyncDatabase.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/utils/ForeignDatabase.h"
#include "com/utils/sync/SyncDatabaseSetWrite.h"
#include "com/utils/sync/SyncRun.h"
#include "com/utils/sync/SyncTableRules.h"
#include "sqlite/AsyncSqliteConnection.h"
#include "sqlite/SqliteConnection.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QHash>
#include <QTimer>
#include <sqlite3.h>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Rows written by one statement job, and between two yields to the event
// loop while the inserts run: the worker writes a batch at SQLite's pace and
// answers once, and the screen is served between batches. Each batch is one
// commit (the journal written and flushed again), so not too few rows; and
// the screen's own statements wait behind it, so not too many (some 20 ms).
constexpr qsizetype kRowsPerBatch = 2000;
// Master rows SQLite decides and writes in one job: a few of them are
// written, and the job costs about what kRowsPerBatch row writes do.
constexpr int kMasterRowsPerBatch = 8000;

const QString kNoteAttachment = u"NoteAttachment"_s;

// A table of fewer master rows is decided and written row by row: its
// checks of both schemas and each batch's statements cost more than such a
// table saves. Measured (bench_sync_merge --set-based-from, the master
// attached once a merge): row by row is cheaper up to some 250 rows a
// table, the two cost the same near 500, SQLite is cheaper from 1,000.
int &setBasedFrom()
{
    static int rows = 500;
    return rows;
}

// The table number means the same place in the rules, in the step table and in the prepared
// statements.
const SyncTableRule &ruleAt(int table)
{
    return SyncTableRules::all().at(table);
}

// The master copy passes only as a main database would: each synced table
// it holds is a real table with every column the merge reads.
bool checkMaster(
    SqliteConnection &db, QSet<QString> *tables, bool *hasServerFileID, QString *reason)
{
    if (!ForeignDatabase::secure(db, QLatin1StringView("database"), 0, tables, reason))
        return false;
    for (const SyncTableRule &rule : SyncTableRules::all()) {
        if (!tables->contains(rule.table))
            continue; // merged as empty
        QSet<QString> stored;
        if (!ForeignDatabase::storedColumns(db, rule.table, &stored)) {
            *reason = rule.table + u": table not readable"_s;
            return false;
        }
        for (const QString &column : SyncTableRules::requiredMasterColumns(rule)) {
            if (stored.contains(column))
                continue;
            // A column the rule may lack does not refuse the copy; the cleared flag makes
            // readMaster ask for NoteAttachment rows without it.
            if (SyncTableRules::mayLack(rule, column)) {
                *hasServerFileID = false;
                continue;
            }
            *reason = rule.table + u": column "_s + column + u" missing"_s;
            return false;
        }
    }
    return true;
}

// A statement's current row, read column by column as the rules ask.
class StatementRow final : public SyncRowView
{
public:
    // Columns from first on are named; those before (the rowid) are not.
    StatementRow(const SqliteStatement &st, int first)
        : m_st(st)
    {
        for (int c = first; c < st.columnCount(); ++c)
            m_columns.insert(st.columnName(c), c);
    }
    QVariant value(const QString &column) const override
    {
        const auto it = m_columns.constFind(column);
        return it == m_columns.cend() ? QVariant() : m_st.columnValue(*it);
    }
    int column(const QString &name) const { return m_columns.value(name, -1); }

private:
    const SqliteStatement &m_st;
    QHash<QString, int> m_columns;
};

QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

bool isLive(const SyncRowView &row)
{
    return SyncTableRules::flag(row.value(u"isDeleted"_s)) == 0;
}

// The cells the decision reads of every row, taken as the rules read them
// but from the statement's own storage: an integer flag needs no text, and
// a stored text is compared as its bytes.
int flagAt(const SqliteStatement &st, int column)
{
    const QVariant value = st.columnValue(column);
    if (value.typeId() == QMetaType::LongLong) {
        const qint64 n = value.toLongLong();
        return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()
            ? int(n)
            : 0; // as a text it is no int either
    }
    return SyncTableRules::flag(value);
}

// A text cell's bytes without a copy (valid until the statement steps on);
// any other cell as its text.
QByteArray bytesAt(const SqliteStatement &st, int column)
{
    const QByteArrayView bytes = st.columnTextBytes(column);
    if (bytes.isNull())
        return textOf(st.columnValue(column)).toUtf8();
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

// isSynced, isDeleted and LastModifiedDateTime at these columns, valid
// until the statement steps on.
SyncStamp stampAt(const SqliteStatement &st, int isSynced, int isDeleted, int modified)
{
    return { flagAt(st, isSynced), flagAt(st, isDeleted), bytesAt(st, modified) };
}

// Bytes kept for one table's decision (the keys and stamps of its local
// rows, the keys of its new master rows) in a few large blocks, so that a
// row costs no allocation of its own.
class ByteArena
{
public:
    std::string_view keep(QByteArrayView bytes)
    {
        const size_t size = size_t(bytes.size());
        if (size == 0)
            return {};
        if (size > m_left) {
            const size_t block = std::max(kBlock, size);
            m_blocks.push_back(std::make_unique<char[]>(block));
            m_next = m_blocks.back().get();
            m_left = block;
        }
        char *at = m_next;
        std::memcpy(at, bytes.constData(), size);
        m_next += size;
        m_left -= size;
        return { at, size };
    }

private:
    static constexpr size_t kBlock = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_next = nullptr;
    size_t m_left = 0;
};

std::string_view viewOf(const QByteArray &bytes)
{
    return { bytes.constData(), size_t(bytes.size()) };
}

QByteArray bytesOf(std::string_view kept)
{
    return QByteArray::fromRawData(kept.data(), qsizetype(kept.size()));
}

// The files a live attachment or clue row names, as the file download
// fetches them.
void filesOf(
    const SyncTableRule &rule, const SyncRowView &master, QList<PendingSyncFiles::Entry> *files)
{
    if (!isLive(master))
        return;
    const auto add = [files](const QString &kind, const QString &fileName) {
        if (!fileName.isEmpty())
            files->append({ PendingSyncFiles::Direction::Down, kind, fileName });
    };
    if (rule.table == kNoteAttachment) {
        const QString type = master.value(u"AttachmentType"_s).toString();
        const QString name = master.value(u"FileName"_s).toString();
        if (type == u"PICTURE"_s) {
            add(u"THUMB"_s, name);
            add(u"PICTURE"_s, name);
        } else if (type == u"VIDEO"_s) {
            add(u"VIDEO"_s, name);
            add(u"VIDEO_THUMB"_s, name);
        } else if (type == u"VOICE"_s || type == u"FILE"_s) {
            add(type, name);
        }
    } else if (rule.table == u"NoteRecommendation"_s) {
        const QString type = master.value(u"RecommendationType"_s).toString();
        if (type == u"Images"_s || type == u"Videos"_s)
            add(u"RECOMMENDATION"_s, master.value(u"LocalThumbnail"_s).toString());
    }
}

// The master columns filesOf() reads.
QStringList fileReads(const SyncTableRule &rule)
{
    if (rule.table == kNoteAttachment)
        return { u"isDeleted"_s, u"AttachmentType"_s, u"FileName"_s };
    return { u"isDeleted"_s, u"RecommendationType"_s, u"LocalThumbnail"_s };
}

// A test of the master row m that every row filesOf() lists a file of
// passes (and some others): a text kind that names no file, or no name at
// all, lists none.
QString mayListFiles(const SyncTableRule &rule)
{
    const auto otherText = [](const QString &column, const QString &values) {
        return u"NOT (typeof(m.%1) = 'text' AND m.%1 NOT IN (%2))"_s.arg(column, values);
    };
    const auto named = [](const QString &column) {
        return u"NOT (m.%1 IS NULL OR (typeof(m.%1) = 'text' AND m.%1 = ''))"_s.arg(column);
    };
    if (rule.table == kNoteAttachment)
        return otherText(u"AttachmentType"_s, u"'PICTURE', 'VIDEO', 'VOICE', 'FILE'"_s) + u" AND "_s
            + named(u"FileName"_s);
    return otherText(u"RecommendationType"_s, u"'Images', 'Videos'"_s) + u" AND "_s
        + named(u"LocalThumbnail"_s);
}

// One value a write binds: a column of the master row as stored, one the
// rules may change, or a constant.
struct Bound
{
    enum Kind { Column, Changed, Constant } kind = Column;
    QString column;
    QVariant constant;
};

// The values of updateSql() / insertSql() in their order.
std::vector<Bound> boundValues(const SyncTableRule &rule, bool update)
{
    std::vector<Bound> out;
    for (const SyncTableRules::BoundValue &v : SyncTableRules::boundOrder(rule, update)) {
        if (v.column.isEmpty())
            out.push_back({ Bound::Constant, {}, v.constant });
        else
            out.push_back({ SyncTableRules::changesValue(rule, v.column, update) ? Bound::Changed
                                                                                : Bound::Column,
                v.column, {} });
    }
    return out;
}

// A master cell as stored: its type and value, its bytes in an arena. Small,
// as a large table holds many.
struct HeldCell
{
    union {
        qint64 integer;
        double real;
        const char *bytes;
    };
    quint32 size = 0; // of the bytes
    int type = SQLITE_NULL;
};
static_assert(sizeof(HeldCell) == 16);

HeldCell cellAt(const SqliteStatement &st, int column, ByteArena &arena)
{
    HeldCell cell;
    cell.integer = 0;
    cell.type = st.columnType(column);
    if (cell.type == SQLITE_INTEGER) {
        cell.integer = st.columnInt64(column);
    } else if (cell.type == SQLITE_FLOAT) {
        cell.real = st.columnDouble(column);
    } else if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB) {
        const std::string_view kept = arena.keep(cell.type == SQLITE_TEXT
                ? st.columnTextBytes(column)
                : st.columnBlobBytes(column));
        cell.bytes = kept.data();
        cell.size = quint32(kept.size()); // a cell holds at most 2^31 bytes
    }
    return cell;
}

// As bindColumnOf() would bind the cell from its statement.
bool bindHeld(SqliteStatement &st, int index, const HeldCell &cell)
{
    switch (cell.type) {
    case SQLITE_INTEGER:
        return st.bind(index, cell.integer);
    case SQLITE_FLOAT:
        return st.bind(index, cell.real);
    case SQLITE_TEXT:
        return st.bindTextBytes(index, QByteArrayView(cell.bytes, cell.size));
    case SQLITE_BLOB:
        return st.bindBlobBytes(index, QByteArrayView(cell.bytes, cell.size));
    default:
        return st.bindNull(index);
    }
}

// The master rows one table writes over local ones, or inserts, in master
// order, each with the values its statement binds as the decision read
// them: the rows written are the rows decided, and none is read again.
struct HeldRows
{
    std::vector<Bound> values; // the statement's, in order
    std::vector<int> columns; // each value's column in the master read; -1: none
    std::vector<HeldCell> cells; // the values copied as stored, row after row
    std::vector<QVariant> given; // the values the rules give, row after row
    ByteArena bytes;
    size_t count = 0;
    size_t cellsPerRow = 0;
    size_t givenPerRow = 0;

    bool copies(size_t i) const
    {
        return values[i].kind == Bound::Column && columns[i] >= 0;
    }
    void layOut(const SyncTableRule &rule, bool update, const StatementRow &row)
    {
        values = boundValues(rule, update);
        for (size_t i = 0; i < values.size(); ++i) {
            columns.push_back(values[i].kind == Bound::Column ? row.column(values[i].column) : -1);
            if (copies(i))
                ++cellsPerRow;
            else if (values[i].kind != Bound::Constant)
                ++givenPerRow;
        }
    }
    void hold(const SyncTableRule &rule, const SqliteStatement &st, const StatementRow &row,
        const QDateTime &now, bool update)
    {
        for (size_t i = 0; i < values.size(); ++i) {
            if (copies(i))
                cells.push_back(cellAt(st, columns[i], bytes));
            else if (values[i].kind != Bound::Constant)
                given.push_back(SyncTableRules::valueFor(rule, values[i].column, row, now, update));
        }
        ++count;
    }
    // Once written, the values go (on the worker); the count stays.
    void release()
    {
        cells = {};
        given = {};
        bytes = {};
    }
};

} // namespace

// What the main database's worker decided for one table: the master rows
// to write over local ones and to insert (in master order, with their
// values) and the files of the live rows among them. Filled on the worker
// by the decision, read here only after its answer.
struct SyncDatabase::TablePlan
{
    int table = 0;
    bool present = true; // the master holds the table
    bool withServerFileID = true;
    QDateTime now; // decides whether an active alert has expired
    // SQLite decides and writes each batch (SyncDatabaseSetWrite.h); how far
    // its updates, then its inserts, have gone.
    bool setBased = false;
    bool together = false;
    SyncDatabaseSetWrite::Progress updated;
    SyncDatabaseSetWrite::Progress inserted;
    HeldRows updates;
    HeldRows inserts;
    // The files of the rows to write over, then of those to insert.
    QList<PendingSyncFiles::Entry> files;
    QList<PendingSyncFiles::Entry> insertFiles;
    bool masterFailed = false; // the failure was the master's
    bool filesUnlisted = false; // the failure was the list of files to fetch
    QString failedSql;
};

// The master copy as the main database's worker reads it: opened there on
// first use, read only there.
struct SyncDatabase::MasterFile
{
    QString path;
    SqliteConnection db;
    // The same file attached to the main connection, for the tables SQLite
    // writes by itself.
    SyncDatabaseSetWrite::Attachment attachment;
    bool detachRefused = false; // at the end, by an open transaction

    // Made safe as the checked connection was, before its schema is read.
    bool open(SqliteError &error)
    {
        if (db.isOpen())
            return true;
        if (db.open(path, SqliteConnection::ReadOnly, [](SqliteConnection &fresh) {
                return ForeignDatabase::makeSafe(fresh) && ForeignDatabase::checkCells(fresh);
            }))
            return true;
        error = db.error();
        return false;
    }

    // The table holds at least rows rows (read no further than that). A
    // master that cannot be read here holds none: the row-by-row read then
    // fails with the error the merge reports.
    bool holdsAtLeast(const SyncTableRule &rule, int rows)
    {
        if (rows <= 0)
            return true;
        SqliteError error;
        SqliteResult counted;
        return open(error)
            && db.run(u"SELECT count(*) AS n FROM (SELECT 1 FROM \"%1\" LIMIT ?)"_s.arg(rule.table),
                { rows }, &counted)
            && counted.rows.size() == 1 && counted.rows.first().value(u"n"_s).toInt() >= rows;
    }
};

namespace {

// The main file holds the table (as a table): the error reading it would
// give when it does not.
bool hasMainTable(SqliteConnection &db, const QString &table, SqliteError &error)
{
    SqliteResult found;
    if (!db.run(u"SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ? "
                "COLLATE NOCASE"_s,
            { table }, &found)) {
        error = db.error();
        return false;
    }
    if (found.rows.isEmpty()) {
        error = { SQLITE_ERROR, u"no such table: "_s + table };
        return false;
    }
    return true;
}

// One read transaction over a job's reads of the master: its lock is taken
// once, not once per row read.
class MasterRead
{
public:
    explicit MasterRead(SqliteConnection &db)
        : m_db(db)
        , m_own(!db.inTransaction() && db.exec(u"BEGIN"_s))
    {
    }
    ~MasterRead()
    {
        if (m_own && m_db.inTransaction())
            m_db.exec(u"COMMIT"_s);
    }
    MasterRead(const MasterRead &) = delete;
    MasterRead &operator=(const MasterRead &) = delete;

private:
    SqliteConnection &m_db;
    bool m_own;
};

} // namespace

// On the main database's worker: both sides of the table read, each master
// row decided as the rules say, nothing written.
bool SyncDatabase::decideOnWorker(
    SqliteConnection &db, MasterFile &master, TablePlan &plan, SqliteError &error)
{
    const SyncTableRule &rule = ruleAt(plan.table);
    plan.failedSql = SyncTableRules::localRead(rule);
    // With the master attached, a table this file lacks would be read there.
    if (master.attachment.isAttached(db) && !hasMainTable(db, rule.table, error))
        return false;
    SqliteStatement local = db.prepare(plan.failedSql);
    if (!local.isValid()) {
        error = local.error();
        return false;
    }
    if (const auto form
        = plan.present && plan.withServerFileID && master.holdsAtLeast(rule, setBasedFrom())
            ? SyncDatabaseSetWrite::formFor(db, master.attachment, master.path, plan.table)
            : SyncDatabaseSetWrite::Form::RowByRow;
        form != SyncDatabaseSetWrite::Form::RowByRow) {
        plan.setBased = true;
        plan.together = form == SyncDatabaseSetWrite::Form::Together;
        plan.inserted.done = plan.together; // the update step writes both
        plan.failedSql.clear();
        return rule.fileColumn.isEmpty() || listFilesOnWorker(db, plan, error);
    }
    struct Local
    {
        int isSynced = 0;
        int isDeleted = 0;
        std::string_view modified; // in the arena
        bool seen = false; // a master row of this key was taken
    };
    ByteArena kept;
    std::unordered_map<std::string_view, Local> locals; // first local row of each key
    for (;;) {
        const SqliteStatement::Step step = local.step();
        if (step == SqliteStatement::Step::Done)
            break;
        if (step == SqliteStatement::Step::Error) {
            error = local.error();
            return false;
        }
        const QByteArray key = bytesAt(local, 0);
        if (locals.contains(viewOf(key)))
            continue;
        const SyncStamp stamp = stampAt(local, 1, 2, 3);
        locals.emplace(kept.keep(key),
            Local { stamp.isSynced, stamp.isDeleted, kept.keep(stamp.modified) });
    }
    // A copy made before the table existed: nothing of it to merge.
    if (!plan.present)
        return true;

    plan.masterFailed = true;
    plan.failedSql = SyncTableRules::masterReadByRowid(rule, plan.withServerFileID);
    if (!master.open(error))
        return false;
    const MasterRead reading(master.db);
    SqliteStatement rows = master.db.prepare(plan.failedSql);
    if (!rows.isValid()) {
        error = rows.error();
        return false;
    }
    const StatementRow row(rows, 1);
    const int keyColumn = row.column(rule.key);
    const int isSynced = row.column(u"isSynced"_s);
    const int isDeleted = row.column(u"isDeleted"_s);
    const int modified = row.column(u"LastModifiedDateTime"_s);
    plan.updates.layOut(rule, true, row);
    plan.inserts.layOut(rule, false, row);
    // A key the master holds twice, or none at all, names no row.
    std::unordered_set<std::string_view> seenNew; // keys the device lacks, in the arena
    for (;;) {
        const SqliteStatement::Step step = rows.step();
        if (step == SqliteStatement::Step::Done)
            break;
        if (step == SqliteStatement::Step::Error) {
            error = rows.error();
            return false;
        }
        const QByteArray key = bytesAt(rows, keyColumn);
        if (key.isEmpty())
            continue;
        const auto found = locals.find(viewOf(key));
        const bool held = found != locals.end();
        if (held) {
            Local &here = found->second;
            if (std::exchange(here.seen, true))
                continue;
            if (!SyncTableRules::masterWins(stampAt(rows, isSynced, isDeleted, modified),
                    { here.isSynced, here.isDeleted, bytesOf(here.modified) })
                || SyncTableRules::skipsUpdate(rule, row))
                continue;
            plan.updates.hold(rule, rows, row, plan.now, true);
        } else {
            if (seenNew.contains(viewOf(key)))
                continue;
            seenNew.insert(kept.keep(key));
            if (flagAt(rows, isDeleted) != 0 || SyncTableRules::skipsInsert(rule, row))
                continue;
            plan.inserts.hold(rule, rows, row, plan.now, false);
        }
        if (!rule.fileColumn.isEmpty())
            filesOf(rule, row, held ? &plan.files : &plan.insertFiles);
    }
    plan.files += std::exchange(plan.insertFiles, {});
    plan.masterFailed = false;
    plan.failedSql.clear();
    // Listed here, before any of the rows is written, and away from the
    // screen: a list of many files takes a while to write.
    if (!PendingSyncFiles::add(std::exchange(plan.files, {}))) {
        plan.filesUnlisted = true;
        error = { SQLITE_CANTOPEN, PendingSyncFiles::path() };
        return false;
    }
    return true;
}

// On the main database's worker, before any row of a table SQLite writes:
// the files of the live rows its updates, then its inserts, will write, read
// as the row-by-row decision lists them, and listed in one go. The batches
// decide as these reads do, so the list is the one row by row makes.
bool SyncDatabase::listFilesOnWorker(SqliteConnection &db, TablePlan &plan, SqliteError &error)
{
    const SyncTableRule &rule = ruleAt(plan.table);
    const QString sql
        = SyncDatabaseSetWrite::decidedRead(plan.table, fileReads(rule), mayListFiles(rule));
    SqliteStatement rows = db.prepare(sql);
    bool ok = rows.isValid() && rows.bind(1, std::numeric_limits<qint64>::min())
        && rows.bind(2, std::numeric_limits<qint64>::max());
    const StatementRow row(rows, 1);
    while (ok) {
        const SqliteStatement::Step step = rows.step();
        if (step == SqliteStatement::Step::Done)
            break;
        ok = step == SqliteStatement::Step::Row;
        if (ok)
            filesOf(rule, row, rows.columnInt64(0) != 0 ? &plan.insertFiles : &plan.files);
    }
    if (!ok) {
        error = rows.error();
        plan.masterFailed = true;
        plan.failedSql = sql;
        return false;
    }
    plan.files += std::exchange(plan.insertFiles, {});
    if (!PendingSyncFiles::add(std::exchange(plan.files, {}))) {
        plan.filesUnlisted = true;
        error = { SQLITE_CANTOPEN, PendingSyncFiles::path() };
        return false;
    }
    return true;
}

// On the main database's worker: the plan's rows from..to of its updates or
// inserts written with one prepared statement, bound from the values the
// decision held. The rows commit together unless a transaction is open; a
// failure keeps the rows before it, as when each committed alone.
bool SyncDatabase::writeOnWorker(SqliteConnection &db, TablePlan &plan, size_t from, size_t to,
    bool update, SqliteError &error)
{
    const SyncTableRule &rule = ruleAt(plan.table);
    HeldRows &held = update ? plan.updates : plan.inserts;
    plan.masterFailed = false;
    plan.failedSql = update ? SyncTableRules::updateSql(rule) : SyncTableRules::insertSql(rule);
    SqliteStatement write = db.prepare(plan.failedSql);
    if (!write.isValid()) {
        error = write.error();
        return false;
    }
    const bool own = !db.inTransaction();
    if (own && !db.exec(u"BEGIN"_s)) {
        error = db.error();
        return false;
    }
    bool ok = true;
    size_t cell = from * held.cellsPerRow;
    size_t given = from * held.givenPerRow;
    for (size_t at = from; at < to && ok; ++at) {
        for (size_t i = 0; i < held.values.size() && ok; ++i) {
            const int index = int(i) + 1;
            const Bound &b = held.values[i];
            if (b.kind == Bound::Constant)
                ok = write.bind(index, b.constant);
            else if (held.copies(i))
                ok = bindHeld(write, index, held.cells[cell++]);
            else
                ok = write.bind(index, held.given[given++]);
        }
        ok = ok && write.step() == SqliteStatement::Step::Done;
        if (!ok)
            error = write.error();
        write.reset();
    }
    // What ran stays, as it would had each row committed by itself.
    if (own && db.inTransaction() && !db.exec(u"COMMIT"_s)) {
        if (ok)
            error = db.error();
        ok = false;
        db.exec(u"ROLLBACK"_s);
    }
    if (to == held.count)
        held.release();
    return ok;
}

// The six steps of each table in merge order, so the engine hands over
// through the table's own named steps.
struct SyncDatabase::TableSteps
{
    void (SyncDatabase::*begin)();
    void (SyncDatabase::*onData)();
    void (SyncDatabase::*getMaster)();
    void (SyncDatabase::*onResult)();
    void (SyncDatabase::*update)();
    void (SyncDatabase::*insert)();
};

// Four of the step names are built from Name: Alerts gives Sync_Alerts, OnData_Alerts,
// getMaster_Alerts and OnResult_Alerts. The other two are passed in full because they need not
// follow it, as with Locations and UpdateLocation.
#define TOVRA_SYNC_STEPS_OF(Name, Update, Insert)                                                  \
    SyncDatabase::TableSteps                                                                       \
    {                                                                                              \
        &SyncDatabase::Sync_##Name, &SyncDatabase::OnData_##Name, &SyncDatabase::getMaster_##Name, \
            &SyncDatabase::OnResult_##Name, &SyncDatabase::Update, &SyncDatabase::Insert           \
    }

const SyncDatabase::TableSteps &SyncDatabase::stepsOf(int table)
{
    static const TableSteps steps[] = {
        TOVRA_SYNC_STEPS_OF(EventReminder, UpdateEventReminder, InsertNewEventReminder),
        TOVRA_SYNC_STEPS_OF(Alerts, UpdateAlerts, InsertNewAlerts),
        TOVRA_SYNC_STEPS_OF(EventReminderTags, UpdateEventReminderTags, InsertNewEventReminderTags),
        TOVRA_SYNC_STEPS_OF(NoteAttachment, UpdateNoteAttachment, InsertNewNoteAttachment),
        TOVRA_SYNC_STEPS_OF(
            NoteAttachmentTags, UpdateNoteAttachmentTags, InsertNewNoteAttachmentTags),
        TOVRA_SYNC_STEPS_OF(
            NoteRecommendation, UpdateNoteRecommendation, InsertNewNoteRecommendation),
        TOVRA_SYNC_STEPS_OF(NoteTags, UpdateNoteTags, InsertNewNoteTags),
        TOVRA_SYNC_STEPS_OF(Notebook, UpdateNotebook, InsertNewNotebook),
        TOVRA_SYNC_STEPS_OF(
            NotebookXReference, UpdateNotebookXReference, InsertNewNotebookXReference),
        TOVRA_SYNC_STEPS_OF(Notes, UpdateNotes, InsertNewNotes),
        TOVRA_SYNC_STEPS_OF(Tag, UpdateTag, InsertNewTag),
        TOVRA_SYNC_STEPS_OF(Todo, UpdateTodo, InsertNewTodo),
        TOVRA_SYNC_STEPS_OF(TodoItemTags, UpdateTodoItemTags, InsertNewTodoItemTags),
        TOVRA_SYNC_STEPS_OF(TodoItems, UpdateTodoItems, InsertNewTodoItems),
        TOVRA_SYNC_STEPS_OF(TodoTags, UpdateTodoTags, InsertNewTodoTags),
        TOVRA_SYNC_STEPS_OF(Locations, UpdateLocation, InsertNewLocation),
    };
    static_assert(std::size(steps) == 16);
    return steps[table];
}
#undef TOVRA_SYNC_STEPS_OF

// Sync_EventReminder starts the merge; every later Sync_ step is taken only
// when the table before it has ended.
#define TOVRA_SYNC_TABLE(Index, Name, Update, Insert)                                              \
    void SyncDatabase::OnData_##Name()                                                             \
    {                                                                                              \
        onLocalRows(Index);                                                                        \
    }                                                                                              \
    void SyncDatabase::getMaster_##Name()                                                          \
    {                                                                                              \
        readMaster(Index);                                                                         \
    }                                                                                              \
    void SyncDatabase::OnResult_##Name()                                                           \
    {                                                                                              \
        decide(Index);                                                                             \
    }                                                                                              \
    void SyncDatabase::Update()                                                                    \
    {                                                                                              \
        writeRows(Index, true);                                                                    \
    }                                                                                              \
    void SyncDatabase::Insert()                                                                    \
    {                                                                                              \
        writeRows(Index, false);                                                                   \
    }

#define TOVRA_SYNC_LATER_TABLE(Index, Name, Update, Insert)                                        \
    void SyncDatabase::Sync_##Name()                                                               \
    {                                                                                              \
        beginAfter(Index);                                                                         \
    }                                                                                              \
    TOVRA_SYNC_TABLE(Index, Name, Update, Insert)

// The first argument must be the table's position in stepsOf and in the rules, or a table would be
// merged by the rule of another.
TOVRA_SYNC_TABLE(0, EventReminder, UpdateEventReminder, InsertNewEventReminder)
TOVRA_SYNC_LATER_TABLE(1, Alerts, UpdateAlerts, InsertNewAlerts)
TOVRA_SYNC_LATER_TABLE(2, EventReminderTags, UpdateEventReminderTags, InsertNewEventReminderTags)
TOVRA_SYNC_LATER_TABLE(3, NoteAttachment, UpdateNoteAttachment, InsertNewNoteAttachment)
TOVRA_SYNC_LATER_TABLE(4, NoteAttachmentTags, UpdateNoteAttachmentTags, InsertNewNoteAttachmentTags)
TOVRA_SYNC_LATER_TABLE(5, NoteRecommendation, UpdateNoteRecommendation, InsertNewNoteRecommendation)
TOVRA_SYNC_LATER_TABLE(6, NoteTags, UpdateNoteTags, InsertNewNoteTags)
TOVRA_SYNC_LATER_TABLE(7, Notebook, UpdateNotebook, InsertNewNotebook)
TOVRA_SYNC_LATER_TABLE(8, NotebookXReference, UpdateNotebookXReference, InsertNewNotebookXReference)
TOVRA_SYNC_LATER_TABLE(9, Notes, UpdateNotes, InsertNewNotes)
TOVRA_SYNC_LATER_TABLE(10, Tag, UpdateTag, InsertNewTag)
TOVRA_SYNC_LATER_TABLE(11, Todo, UpdateTodo, InsertNewTodo)
TOVRA_SYNC_LATER_TABLE(12, TodoItemTags, UpdateTodoItemTags, InsertNewTodoItemTags)
TOVRA_SYNC_LATER_TABLE(13, TodoItems, UpdateTodoItems, InsertNewTodoItems)
TOVRA_SYNC_LATER_TABLE(14, TodoTags, UpdateTodoTags, InsertNewTodoTags)
TOVRA_SYNC_LATER_TABLE(15, Locations, UpdateLocation, InsertNewLocation)
#undef TOVRA_SYNC_LATER_TABLE
#undef TOVRA_SYNC_TABLE

SyncDatabase::SyncDatabase(QObject *parent)
    : QObject(parent)
    , m_run(SyncRun::current())
    , m_master(std::make_unique<AsyncSqliteConnection>())
    , m_layout(std::make_shared<MasterLayout>())
    , m_masterFile(std::make_shared<MasterFile>())
{
    m_masterFile->path = masterPath();
    for (const SyncTableRule &rule : SyncTableRules::all()) {
        m_updateSql << SyncTableRules::updateSql(rule);
        m_insertSql << SyncTableRules::insertSql(rule);
    }
    // Read-only and never created: a missing file is a master that cannot
    // be read, not an empty one.
    m_master->open(
        masterPath(), SqliteConnection::ReadOnly,
        [layout = m_layout](SqliteConnection &db) {
            return checkMaster(db, &layout->tables, &layout->hasServerFileID, &layout->refusal);
        },
        this, [this](SqliteResult) { onMasterOpened(true, {}); },
        [this](const SqliteError &error) { onMasterOpened(false, error.message); });
}

SyncDatabase::~SyncDatabase()
{
    releaseMaster();
}

int SyncDatabase::setSetBasedFrom(int rows)
{
    return std::exchange(setBasedFrom(), rows);
}

QString SyncDatabase::masterPath()
{
    return QDir(StorageLocations::applicationStorageDirectory()).filePath(QString(MASTER_FILE));
}

// May be called before or after the master has opened; a second call does nothing.
void SyncDatabase::Sync_EventReminder()
{
    if (m_startAsked || m_state != State::Opening)
        return;
    m_startAsked = true;
    startWhenOpen();
}

void SyncDatabase::onMasterOpened(bool ok, const QString &openError)
{
    if (m_state != State::Opening || m_openAnswered)
        return;
    m_openAnswered = true;
    m_openOk = ok;
    // The refusal of checkMaster says more than the general open error, so it goes first when
    // there is one.
    if (!ok)
        m_openError = m_layout->refusal.isEmpty() ? openError : m_layout->refusal;
    startWhenOpen();
}

// Called from both sides, by the request to start and by the answer to the open. Whichever comes
// second finds both flags set and begins the merge.
void SyncDatabase::startWhenOpen()
{
    if (!m_startAsked || !m_openAnswered || m_state != State::Opening)
        return;
    // Has to come before beginTable, since goesOn lets through no other state.
    m_state = State::Merging;
    if (!m_openOk) {
        failMaster(m_openError);
        return;
    }
    beginTable(0);
}

// Drops a call out of turn: Sync_Notes, table 9, goes ahead only while m_table is 8 and that table
// is done.
void SyncDatabase::beginAfter(int table)
{
    if (m_state != State::Merging || m_table != table - 1 || !m_tableDone)
        return;
    beginTable(table);
}

// A false answer has also begun the end of the merge, so the caller has nothing left to do but
// return.
bool SyncDatabase::goesOn()
{
    if (m_state == State::Merging && SyncRun::active(m_run))
        return true;
    stop();
    return false;
}

void SyncDatabase::beginTable(int table)
{
    if (!goesOn())
        return;
    const SyncTableRule &rule = ruleAt(table);
    m_table = table;
    m_tableDone = false;
    m_written = 0;
    AppModel::getInstance().SyncStatus = rule.status;
    // A listener of the status may have ended the run: the job below writes.
    if (!goesOn())
        return;

    auto plan = std::make_shared<TablePlan>();
    plan->table = table;
    plan->present = m_layout->tables.contains(rule.table);
    plan->withServerFileID = rule.table != kNoteAttachment || m_layout->hasServerFileID;
    plan->now = Clock::now();
    m_plan = plan;
    const QString sql = SyncTableRules::localRead(rule);
    const auto main = mainConnection(sql);
    if (!main)
        return;
    ++m_pending;
    // A table SQLite writes has its first batch written in the same job:
    // one hand-over fewer for each table, then the yield after the batch.
    main->executeTask(
        [plan, master = m_masterFile](SqliteConnection &db, SqliteResult &, SqliteError &error) {
            return decideOnWorker(db, *master, *plan, error)
                && (!plan->setBased || writeSetBasedOnWorker(db, *master, *plan, true, error));
        },
        this,
        [this, table, plan](SqliteResult) {
            --m_pending;
            if (plan->setBased)
                QTimer::singleShot(0, this, [this, table] { (this->*stepsOf(table).onData)(); });
            else
                (this->*stepsOf(table).onData)();
        },
        [this, plan](const SqliteError &error) {
            --m_pending;
            failIn(*plan, error);
        });
}

// The local rows have been read on the worker, in the same job as the
// master's: nothing to hold here.
void SyncDatabase::onLocalRows(int table)
{
    if (!goesOn())
        return;
    (this->*stepsOf(table).getMaster)();
}

void SyncDatabase::readMaster(int table)
{
    if (!goesOn())
        return;
    (this->*stepsOf(table).onResult)();
}

// The files of the live rows about to be written are on the list to fetch
// already (the worker listed them with the decision): from its write on, a
// row may be marked synced (by the next run's upload step, should this run
// end first), and then only the list still fetches its files.
void SyncDatabase::decide(int table)
{
    writeNext(table);
}

// The updates, then the inserts, kRowsPerBatch to a job; the next job is
// issued once the one before has answered, after a yield to the event loop.
void SyncDatabase::writeNext(int table)
{
    if (!goesOn())
        return;
    if (m_plan->setBased) {
        if (!m_plan->updated.done)
            (this->*stepsOf(table).update)();
        else if (!m_plan->inserted.done)
            (this->*stepsOf(table).insert)();
        else
            nextTable(table);
        return;
    }
    if (m_written < m_plan->updates.count)
        (this->*stepsOf(table).update)();
    else if (m_written < m_plan->updates.count + m_plan->inserts.count)
        (this->*stepsOf(table).insert)();
    else
        nextTable(table);
}

void SyncDatabase::writeRows(int table, bool update)
{
    const QString sql = update ? m_updateSql.at(table) : m_insertSql.at(table);
    const auto main = mainConnection(sql);
    if (!main)
        return;
    const auto issue = [&](auto task) {
        ++m_pending;
        main->executeTask(
            std::move(task), this,
            [this, table](SqliteResult) {
                --m_pending;
                QTimer::singleShot(0, this, [this, table] { writeNext(table); });
            },
            [this, plan = m_plan](const SqliteError &error) {
                --m_pending;
                failIn(*plan, error);
            });
    };
    if (m_plan->setBased) {
        issue([plan = m_plan, master = m_masterFile, update](
                  SqliteConnection &db, SqliteResult &, SqliteError &error) {
            return writeSetBasedOnWorker(db, *master, *plan, update, error);
        });
        return;
    }
    // Up to kRowsPerBatch rows: the last updates and the first inserts may
    // share a job.
    const size_t updates = m_plan->updates.count;
    const size_t end = std::min(updates + m_plan->inserts.count, m_written + size_t(kRowsPerBatch));
    const size_t from = m_written;
    m_written = end;
    issue([plan = m_plan, from, end, updates](
              SqliteConnection &db, SqliteResult &, SqliteError &error) {
        return (from >= updates
                   || writeOnWorker(db, *plan, from, std::min(end, updates), true, error))
            && (end <= updates
                || writeOnWorker(
                    db, *plan, std::max(from, updates) - updates, end - updates, false, error));
    });
}

// Decided and written by SQLite, a range of master rows a job.
bool SyncDatabase::writeSetBasedOnWorker(
    SqliteConnection &db, MasterFile &master, TablePlan &plan, bool update, SqliteError &error)
{
    SyncDatabaseSetWrite::Failure failure;
    const bool ok = SyncDatabaseSetWrite::writeBatch(db, master.attachment, master.path, plan.table,
        update, plan.together, kMasterRowsPerBatch, plan.now.toMSecsSinceEpoch(),
        update ? plan.updated : plan.inserted, failure, error);
    plan.masterFailed = !ok && failure.master;
    plan.failedSql = ok ? QString() : failure.sql;
    return ok;
}

void SyncDatabase::nextTable(int table)
{
    m_tableDone = true;
    m_plan.reset();
    if (table + 1 < SyncTableRules::all().size()) {
        (this->*stepsOf(table + 1).begin)();
        return;
    }
    deleteChildrenOfDeletedNotes();
    stop();
}

// A note deleted on one side and given a child on the other ends deleted
// (deletions win both ways), its new child live: the child goes with it.
void SyncDatabase::deleteChildrenOfDeletedNotes()
{
    if (!goesOn())
        return;
    for (const SyncStatement &s : SyncTableRules::childrenOfDeletedNotes()) {
        write(s.sql, s.params);
        // When one statement cannot be sent, those after it are not tried.
        if (m_state != State::Merging)
            return;
    }
}

void SyncDatabase::write(const QString &sql, const QVariantList &params)
{
    writeBatch(sql, { params });
}

// The rows, kRowsPerBatch to a statement job; the runs of a job commit
// together, and a failure ends the merge with the rows before it written,
// as when every row committed by itself.
void SyncDatabase::writeBatch(const QString &sql, QList<QVariantList> rows)
{
    if (rows.isEmpty())
        return;
    const auto main = mainConnection(sql);
    if (!main)
        return;
    for (qsizetype at = 0; at < rows.size(); at += kRowsPerBatch) {
        ++m_pending;
        main->executeBatch(
            sql, rows.mid(at, kRowsPerBatch), this,
            [this](SqliteResult) {
                --m_pending;
                endIfIdle();
            },
            [this, sql](const SqliteError &error) {
                --m_pending;
                failLocal(error, sql);
            },
            true);
    }
}

// A null result has already failed the run with the given statement in the report, so callers
// simply return.
std::shared_ptr<AsyncSqliteConnection> SyncDatabase::mainConnection(const QString &sql)
{
    auto main = DataAccess::mainConnection();
    if (!main)
        failLocal(SqliteError { SQLITE_CANTOPEN, QString(DataAccess::NO_CONNECTION) }, sql);
    return main;
}

void SyncDatabase::failIn(const TablePlan &plan, const SqliteError &error)
{
    if (plan.filesUnlisted)
        fail(QString(ON_DEVICE_DB) + u"\n"_s + error.message + u" could not be written"_s);
    else if (plan.masterFailed)
        failMaster(error.reportFor(plan.failedSql).mid(1));
    else
        failLocal(error, plan.failedSql);
}

void SyncDatabase::failLocal(const SqliteError &error, const QString &sql)
{
    fail(QString(ON_DEVICE_DB) + error.reportFor(sql));
}

void SyncDatabase::failMaster(const QString &reason)
{
    fail(QString(IN_DROPBOX_DB) + QLatin1Char('\n') + reason);
}

// The first failure ends the run, also one of a write answered after the
// last table; what follows it only waits for the end.
void SyncDatabase::fail(const QString &text)
{
    if (!m_failed && m_state != State::Ended) {
        m_failed = true;
        SyncRun::fail(m_run, [text](const QString &) { return text; });
    }
    // Needed for a repeated failure too: its callback has just lowered the count, and this is
    // where a zero is noticed.
    stop();
}

// In the states Ending and Ended this changes nothing and merely leads to the check for open
// requests.
void SyncDatabase::stop()
{
    if (m_state == State::Opening || m_state == State::Merging)
        m_state = State::Ending;
    endIfIdle();
}

// After every job the merge issued, the master is detached from the main
// connection and that connection's settings put back, before anything
// issued later runs there; where an open transaction has read the file, its
// DETACH waits for the end of that transaction.
void SyncDatabase::releaseMaster()
{
    auto master = std::exchange(m_masterFile, {});
    const auto main = master ? DataAccess::mainConnection() : nullptr;
    if (!main)
        return;
    main->executeTask(
        [master](SqliteConnection &db, SqliteResult &, SqliteError &) {
            master->detachRefused = !master->attachment.end(db);
            master->db.close();
            return true;
        },
        nullptr,
        [master, weak = std::weak_ptr<AsyncSqliteConnection>(main)](SqliteResult) {
            const auto main = weak.lock();
            if (main && master->detachRefused)
                main->executeOutsideTransaction(
                    u"DETACH DATABASE "_s + QString(SyncDatabaseSetWrite::MASTER_SCHEMA), {},
                    nullptr, {}, [](const SqliteError &) {});
        });
}

void SyncDatabase::endIfIdle()
{
    if (m_state != State::Ending || m_pending > 0)
        return;
    m_state = State::Ended;
    m_plan.reset();
    releaseMaster();
    m_master->close();
    // A listener may delete this merge (later): nothing follows the event.
    AppModel::getInstance().dispatchEvent(QString(TABLE_SYNCED));
}
