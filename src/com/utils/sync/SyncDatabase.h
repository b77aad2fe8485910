#pragma once

#include "com/utils/sync/PendingSyncFiles.h"

#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class AsyncSqliteConnection;
class SqliteConnection;
struct SqliteError;
struct SyncTableRule;

// The merge of the cloud copy ("TOVRA_Master.db" in the application storage
// directory) into the main database: sixteen tables in a fixed order, each
// master row inserted when the device lacks it and written over the local
// row when it wins; then the live children of notes that ended deleted are
// soft-deleted with them. The files of the live attachment and clue rows it
// writes go on the list to fetch before the rows are written. Raises
// "TableSynced" on AppModel once, when it has ended (after its last table,
// or after a failure, which also ends the sync run).
//
// Each table runs through six steps named after it (for Notes: Sync_Notes,
// OnData_Notes, getMaster_Notes, OnResult_Notes, UpdateNotes,
// InsertNewNotes); they all hand over to one engine driven by the table's
// row of rules (SyncTableRules.h). The rows never travel to this thread:
// the main database's worker reads both sides of a table, decides on the
// raw rows and writes the winners, a batch at a time, each batch answered
// before the next is issued, with a yield to the event loop between two, so
// the screen and its own statements stay served without a pause per row.
// Where the master's table is keyed as the app keys its own, SQLite decides
// and writes each batch by itself, calling the rules' own code
// (SyncDatabaseSetWrite.h), the files of its rows listed before its first
// batch; the result is the same.
class SyncDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView MASTER_FILE { "TOVRA_Master.db" };
    static constexpr QLatin1StringView TABLE_SYNCED { "TableSynced" };
    static constexpr QLatin1StringView ON_DEVICE_DB { "On device DB," };
    static constexpr QLatin1StringView IN_DROPBOX_DB { "In Dropbox DB," };

    // Opens the master copy (read-only, checked before any row is read).
    explicit SyncDatabase(QObject *parent = nullptr);
    ~SyncDatabase() override;

    static QString masterPath();

    // Starts the merge with its first table.
    void Sync_EventReminder();
    void Sync_Alerts();
    void Sync_EventReminderTags();
    void Sync_NoteAttachment();
    void Sync_NoteAttachmentTags();
    void Sync_NoteRecommendation();
    void Sync_NoteTags();
    void Sync_Notebook();
    void Sync_NotebookXReference();
    void Sync_Notes();
    void Sync_Tag();
    void Sync_Todo();
    void Sync_TodoItemTags();
    void Sync_TodoItems();
    void Sync_TodoTags();
    void Sync_Locations();

    bool hasEnded() const { return m_state == State::Ended; }

    // Test seam: a table of at least rows master rows is decided and
    // written by SQLite from the master attached read-only, a smaller one
    // row by row (as any table SQLite cannot write by itself). Returns the
    // setting before.
    static int setSetBasedFrom(int rows);

private:
    // The five later steps of every table, each a thin hand-over to the engine.
#define TOVRA_SYNC_TABLE_STEPS(Name, Update, Insert)                                               \
    void OnData_##Name();                                                                          \
    void getMaster_##Name();                                                                       \
    void OnResult_##Name();                                                                        \
    void Update();                                                                                 \
    void Insert();
    TOVRA_SYNC_TABLE_STEPS(EventReminder, UpdateEventReminder, InsertNewEventReminder)
    TOVRA_SYNC_TABLE_STEPS(Alerts, UpdateAlerts, InsertNewAlerts)
    TOVRA_SYNC_TABLE_STEPS(EventReminderTags, UpdateEventReminderTags, InsertNewEventReminderTags)
    TOVRA_SYNC_TABLE_STEPS(NoteAttachment, UpdateNoteAttachment, InsertNewNoteAttachment)
    TOVRA_SYNC_TABLE_STEPS(
        NoteAttachmentTags, UpdateNoteAttachmentTags, InsertNewNoteAttachmentTags)
    TOVRA_SYNC_TABLE_STEPS(
        NoteRecommendation, UpdateNoteRecommendation, InsertNewNoteRecommendation)
    TOVRA_SYNC_TABLE_STEPS(NoteTags, UpdateNoteTags, InsertNewNoteTags)
    TOVRA_SYNC_TABLE_STEPS(Notebook, UpdateNotebook, InsertNewNotebook)
    TOVRA_SYNC_TABLE_STEPS(
        NotebookXReference, UpdateNotebookXReference, InsertNewNotebookXReference)
    TOVRA_SYNC_TABLE_STEPS(Notes, UpdateNotes, InsertNewNotes)
    TOVRA_SYNC_TABLE_STEPS(Tag, UpdateTag, InsertNewTag)
    TOVRA_SYNC_TABLE_STEPS(Todo, UpdateTodo, InsertNewTodo)
    TOVRA_SYNC_TABLE_STEPS(TodoItemTags, UpdateTodoItemTags, InsertNewTodoItemTags)
    TOVRA_SYNC_TABLE_STEPS(TodoItems, UpdateTodoItems, InsertNewTodoItems)
    TOVRA_SYNC_TABLE_STEPS(TodoTags, UpdateTodoTags, InsertNewTodoTags)
    TOVRA_SYNC_TABLE_STEPS(Locations, UpdateLocation, InsertNewLocation)
#undef TOVRA_SYNC_TABLE_STEPS

    enum class State { Opening, Merging, Ending, Ended };

    // What the check of the master found, filled on the master's worker
    // during the open and read here only after the open has answered.
    struct MasterLayout
    {
        QString refusal;
        QSet<QString> tables;
        bool hasServerFileID = true;
    };

    // --- The engine, by table index ---
    struct TableSteps;
    struct TablePlan;
    struct MasterFile;
    static const TableSteps &stepsOf(int table);
    void startWhenOpen();
    void beginAfter(int table);
    void beginTable(int table);
    void onLocalRows(int table);
    void readMaster(int table);
    void decide(int table);
    void writeNext(int table);
    void writeRows(int table, bool update);
    void nextTable(int table);
    void deleteChildrenOfDeletedNotes();
    static bool decideOnWorker(
        SqliteConnection &db, MasterFile &master, TablePlan &plan, SqliteError &error);
    static bool listFilesOnWorker(SqliteConnection &db, TablePlan &plan, SqliteError &error);
    static bool writeOnWorker(SqliteConnection &db, TablePlan &plan, size_t from, size_t to,
        bool update, SqliteError &error);
    static bool writeSetBasedOnWorker(
        SqliteConnection &db, MasterFile &master, TablePlan &plan, bool update, SqliteError &error);

    void onMasterOpened(bool ok, const QString &openError);
    void write(const QString &sql, const QVariantList &params);
    void writeBatch(const QString &sql, QList<QVariantList> rows);
    // The main database's shared connection; none: the merge has failed.
    std::shared_ptr<AsyncSqliteConnection> mainConnection(const QString &sql);
    // Merging, and the run is still the active one; otherwise it stops.
    bool goesOn();
    // A failure of a table's decision or of one of its write batches.
    void failIn(const TablePlan &plan, const SqliteError &error);
    void failLocal(const SqliteError &error, const QString &sql);
    void failMaster(const QString &reason);
    void fail(const QString &text);
    void stop(); // no further statement; the end once the issued ones answered
    void endIfIdle();
    void releaseMaster();

    int m_run = 0;
    State m_state = State::Opening;
    bool m_startAsked = false;
    bool m_openAnswered = false;
    bool m_openOk = false;
    bool m_failed = false;
    QString m_openError;
    std::unique_ptr<AsyncSqliteConnection> m_master;
    std::shared_ptr<MasterLayout> m_layout;
    QStringList m_updateSql; // by table
    QStringList m_insertSql;
    int m_pending = 0; // statements issued and not answered yet

    // The table being merged: what the worker decided, and how far its
    // writes have gone.
    int m_table = -1;
    bool m_tableDone = false;
    std::shared_ptr<TablePlan> m_plan;
    std::shared_ptr<MasterFile> m_masterFile; // the master as the main worker reads it
    size_t m_written = 0; // rows of the plan's updates, then inserts, written
};
