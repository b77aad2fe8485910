#include "com/utils/sync/SyncDatabase.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/utils/ForeignDatabase.h"
#include "com/utils/sync/SyncRun.h"
#include "com/utils/sync/SyncTableRules.h"
#include "sqlite/AsyncSqliteConnection.h"
#include "sqlite/SqliteConnection.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QTimer>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Rows written by one statement job, and between two yields to the event
// loop while the inserts run: the worker writes a batch at SQLite's pace and
// answers once, and the screen is served between batches.
constexpr qsizetype kRowsPerBatch = 1000;

const QString kNoteAttachment = u"NoteAttachment"_s;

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

} // namespace

// The six steps of each table in merge order, so the engine hands over
// through the table's own named steps.
struct SyncDatabase::TableSteps
{
    void (SyncDatabase::*begin)();
    void (SyncDatabase::*onData)(QList<QVariantMap>);
    void (SyncDatabase::*getMaster)();
    void (SyncDatabase::*onResult)(QList<QVariantMap>);
    void (SyncDatabase::*update)(const QVariantMap &);
    void (SyncDatabase::*insert)();
};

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
    void SyncDatabase::OnData_##Name(QList<QVariantMap> rows)                                      \
    {                                                                                              \
        onLocalRows(Index, std::move(rows));                                                       \
    }                                                                                              \
    void SyncDatabase::getMaster_##Name()                                                          \
    {                                                                                              \
        readMaster(Index);                                                                         \
    }                                                                                              \
    void SyncDatabase::OnResult_##Name(QList<QVariantMap> rows)                                    \
    {                                                                                              \
        decide(Index, std::move(rows));                                                            \
    }                                                                                              \
    void SyncDatabase::Update(const QVariantMap &master)                                           \
    {                                                                                              \
        writeUpdate(Index, master);                                                                \
    }                                                                                              \
    void SyncDatabase::Insert()                                                                    \
    {                                                                                              \
        insertNext(Index);                                                                         \
    }

#define TOVRA_SYNC_LATER_TABLE(Index, Name, Update, Insert)                                        \
    void SyncDatabase::Sync_##Name()                                                               \
    {                                                                                              \
        beginAfter(Index);                                                                         \
    }                                                                                              \
    TOVRA_SYNC_TABLE(Index, Name, Update, Insert)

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
{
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

SyncDatabase::~SyncDatabase() = default;

QString SyncDatabase::masterPath()
{
    return QDir(StorageLocations::applicationStorageDirectory()).filePath(QString(MASTER_FILE));
}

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
    if (!ok)
        m_openError = m_layout->refusal.isEmpty() ? openError : m_layout->refusal;
    startWhenOpen();
}

void SyncDatabase::startWhenOpen()
{
    if (!m_startAsked || !m_openAnswered || m_state != State::Opening)
        return;
    m_state = State::Merging;
    if (!m_openOk) {
        failMaster(m_openError);
        return;
    }
    beginTable(0);
}

void SyncDatabase::beginAfter(int table)
{
    if (m_state != State::Merging || m_table != table - 1 || !m_tableDone)
        return;
    beginTable(table);
}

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
    m_localByKey.clear();
    m_newRows.clear();
    m_insertAt = 0;
    m_now = Clock::now();
    AppModel::getInstance().SyncStatus = rule.status;

    const QString sql = SyncTableRules::localRead(rule);
    const auto main = mainConnection(sql);
    if (!main)
        return;
    ++m_pending;
    main->execute(
        sql, {}, this,
        [this, table](SqliteResult result) {
            --m_pending;
            (this->*stepsOf(table).onData)(std::move(result.rows));
        },
        [this, sql](const SqliteError &error) {
            --m_pending;
            failLocal(error, sql);
        });
}

void SyncDatabase::onLocalRows(int table, QList<QVariantMap> rows)
{
    if (!goesOn())
        return;
    const SyncTableRule &rule = ruleAt(table);
    m_localByKey.reserve(rows.size());
    for (QVariantMap &row : rows) {
        const QString key = SyncTableRules::keyOf(rule, row);
        if (!m_localByKey.contains(key))
            m_localByKey.insert(key, std::move(row));
    }
    (this->*stepsOf(table).getMaster)();
}

void SyncDatabase::readMaster(int table)
{
    if (!goesOn())
        return;
    const SyncTableRule &rule = ruleAt(table);
    // A copy made before the table existed: nothing of it to merge.
    if (!m_layout->tables.contains(rule.table)) {
        (this->*stepsOf(table).onResult)({});
        return;
    }
    const QString sql = SyncTableRules::masterRead(
        rule, rule.table != kNoteAttachment || m_layout->hasServerFileID);
    ++m_pending;
    m_master->execute(
        sql, {}, this,
        [this, table](SqliteResult result) {
            --m_pending;
            (this->*stepsOf(table).onResult)(std::move(result.rows));
        },
        [this, sql](const SqliteError &error) {
            --m_pending;
            failMaster(error.reportFor(sql).mid(1));
        });
}

void SyncDatabase::decide(int table, QList<QVariantMap> rows)
{
    if (!goesOn())
        return;
    const SyncTableRule &rule = ruleAt(table);
    const TableSteps &steps = stepsOf(table);
    // A key the master holds twice, or none at all, names no row.
    QSet<QString> seen;
    seen.reserve(rows.size());
    QList<QVariantMap> updates;
    for (QVariantMap &master : rows) {
        const QString key = SyncTableRules::keyOf(rule, master);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        const auto local = m_localByKey.constFind(key);
        if (local != m_localByKey.cend()) {
            if (SyncTableRules::masterWins(master, *local)
                && !SyncTableRules::skipsUpdate(rule, master))
                updates.append(std::move(master));
        } else if (master.value(u"isDeleted"_s).toString().trimmed().toInt() == 0) {
            m_newRows.append(std::move(master));
        }
    }
    m_localByKey.clear();
    m_localByKey.squeeze();
    if (!listFilesToFetch(rule, updates))
        return;
    for (const QVariantMap &master : std::as_const(updates))
        (this->*steps.update)(master);
    writeBatch(m_updateSql.at(table), std::exchange(m_batch, {}));
    if (m_state != State::Merging)
        return;
    if (m_newRows.isEmpty()) {
        nextTable(table);
        return;
    }
    scheduleInsert(table);
}

// The files of the live rows about to be written go on the list to fetch
// before any of them is written: from its write on, a row may be marked
// synced (by the next run's upload step, should this run end first), and
// then only the list still fetches its files.
bool SyncDatabase::listFilesToFetch(const SyncTableRule &rule, const QList<QVariantMap> &updates)
{
    if (rule.fileColumn.isEmpty())
        return true;
    QList<PendingSyncFiles::Entry> files;
    for (const QVariantMap &master : updates)
        filesOf(master, &files);
    for (const QVariantMap &master : std::as_const(m_newRows))
        if (!SyncTableRules::skipsInsert(rule, master))
            filesOf(master, &files);
    if (PendingSyncFiles::add(files))
        return true;
    fail(QString(ON_DEVICE_DB) + u"\n"_s + PendingSyncFiles::path() + u" could not be written"_s);
    return false;
}

// The files a live attachment or clue row names, as the file download
// fetches them.
void SyncDatabase::filesOf(const QVariantMap &master, QList<PendingSyncFiles::Entry> *files)
{
    if (master.value(u"isDeleted"_s).toString().trimmed().toInt() != 0)
        return;
    const auto add = [files](const QString &kind, const QString &fileName) {
        if (!fileName.isEmpty())
            files->append({ PendingSyncFiles::Direction::Down, kind, fileName });
    };
    if (master.contains(u"AttachmentType"_s)) {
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
    } else if (master.contains(u"RecommendationType"_s)) {
        const QString type = master.value(u"RecommendationType"_s).toString();
        if (type == u"Images"_s || type == u"Videos"_s)
            add(u"RECOMMENDATION"_s, master.value(u"LocalThumbnail"_s).toString());
    }
}

// Queued for the table's batch of updates, which decide() writes once every
// master row is decided.
void SyncDatabase::writeUpdate(int table, const QVariantMap &master)
{
    m_batch << SyncTableRules::updateParams(ruleAt(table), master, m_now);
}

// A yield to the event loop between two batches of inserts.
void SyncDatabase::scheduleInsert(int table)
{
    QTimer::singleShot(0, this, [this, table] { (this->*stepsOf(table).insert)(); });
}

void SyncDatabase::insertNext(int table)
{
    if (!goesOn())
        return;
    if (m_insertAt >= m_newRows.size()) {
        m_newRows.clear();
        nextTable(table);
        return;
    }
    const SyncTableRule &rule = ruleAt(table);
    const qsizetype end = std::min(m_newRows.size(), m_insertAt + kRowsPerBatch);
    for (; m_insertAt < end; ++m_insertAt) {
        const QVariantMap &master = m_newRows.at(m_insertAt);
        if (!SyncTableRules::skipsInsert(rule, master))
            m_batch << SyncTableRules::insertParams(rule, master, m_now);
    }
    writeBatch(m_insertSql.at(table), std::exchange(m_batch, {}));
    if (m_state == State::Merging)
        scheduleInsert(table);
}

void SyncDatabase::nextTable(int table)
{
    m_tableDone = true;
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

std::shared_ptr<AsyncSqliteConnection> SyncDatabase::mainConnection(const QString &sql)
{
    auto main = DataAccess::mainConnection();
    if (!main)
        failLocal(SqliteError { SQLITE_CANTOPEN, QString(DataAccess::NO_CONNECTION) }, sql);
    return main;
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
    stop();
}

void SyncDatabase::stop()
{
    if (m_state == State::Opening || m_state == State::Merging)
        m_state = State::Ending;
    endIfIdle();
}

void SyncDatabase::endIfIdle()
{
    if (m_state != State::Ending || m_pending > 0)
        return;
    m_state = State::Ended;
    m_localByKey.clear();
    m_newRows.clear();
    m_master->close();
    // A listener may delete this merge (later): nothing follows the event.
    AppModel::getInstance().dispatchEvent(QString(TABLE_SYNCED));
}
