/*
 * Runs one UPDATE per table as a chain: prepareTable starts the statement for an index, and its
 * success callback calls prepareTable with the next one, so no two updates are under way at once
 * within a chain. Before each table the run is checked again, and a run that is over ends the
 * chain without an announcement. The index is a position in tables(), which the named entry points
 * pass as fixed numbers.
 */
#include "com/utils/sync/PrepareDBForSync.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/sync/SyncRun.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QStringList>

PrepareDBForSync::PrepareDBForSync(QObject *parent)
    : QObject(parent)
    , m_run(SyncRun::current())
{
}

// The prepareTable_ methods below count on these positions: "Notebook" is at 8, and
// prepareTable_NoteBook passes 8. A table put in the middle shifts the numbers after it.
const QStringList &PrepareDBForSync::tables()
{
    static const QStringList names {
        QStringLiteral("Alerts"),
        QStringLiteral("EventReminder"),
        QStringLiteral("EventReminderTags"),
        QStringLiteral("Location"),
        QStringLiteral("NoteAttachment"),
        QStringLiteral("NoteAttachmentTags"),
        QStringLiteral("NoteRecommendation"),
        QStringLiteral("NoteTags"),
        QStringLiteral("Notebook"),
        QStringLiteral("NotebookXReference"),
        QStringLiteral("Notes"),
        QStringLiteral("Tag"),
        QStringLiteral("Todo"),
        QStringLiteral("TodoItemTags"),
        QStringLiteral("ToDoItems"),
        QStringLiteral("TodoTags"),
    };
    return names;
}

void PrepareDBForSync::MarkAsSynced()
{
    if (!SyncRun::active(m_run)) {
        deleteLater();
        return;
    }
    AppModel::getInstance().SyncStatus = QString(PREPARING_DATA);
    prepareTable(0);
}

// Unlike MarkAsSynced, the entry points by table leave the status text as it is.
void PrepareDBForSync::prepareTable_Alerts()
{
    prepareTable(0);
}
void PrepareDBForSync::prepareTable_EventReminder()
{
    prepareTable(1);
}
void PrepareDBForSync::prepareTable_EventReminderTags()
{
    prepareTable(2);
}
void PrepareDBForSync::prepareTable_Location()
{
    prepareTable(3);
}
void PrepareDBForSync::prepareTable_NoteAttachment()
{
    prepareTable(4);
}
void PrepareDBForSync::prepareTable_NoteAttachmentTags()
{
    prepareTable(5);
}
void PrepareDBForSync::prepareTable_NoteRecommendation()
{
    prepareTable(6);
}
void PrepareDBForSync::prepareTable_NoteTags()
{
    prepareTable(7);
}
void PrepareDBForSync::prepareTable_NoteBook()
{
    prepareTable(8);
}
void PrepareDBForSync::prepareTable_NoteBookXReference()
{
    prepareTable(9);
}
void PrepareDBForSync::prepareTable_Note()
{
    prepareTable(10);
}
void PrepareDBForSync::prepareTable_Tags()
{
    prepareTable(11);
}
void PrepareDBForSync::prepareTable_ToDo()
{
    prepareTable(12);
}
void PrepareDBForSync::prepareTable_ToDoItemTags()
{
    prepareTable(13);
}
void PrepareDBForSync::prepareTable_ToDoItems()
{
    prepareTable(14);
}
void PrepareDBForSync::prepareTable_ToDoTags()
{
    prepareTable(15);
}

// Past the last table, at index 16, the chain ends with the announcement. An update that fails
// does not call the next index, so the tables already done stay marked.
void PrepareDBForSync::prepareTable(int index)
{
    if (!SyncRun::active(m_run)) {
        deleteLater();
        return;
    }
    if (index >= tables().size()) {
        NotifyReadyForSync();
        return;
    }
    const auto connection
        = DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
    // The connection is fetched anew for each table, so a database closed halfway stops the run at
    // the next table.
    if (!connection) {
        SyncRun::fail(
            m_run, [](const QString &) { return QStringLiteral("the main database is not open"); });
        deleteLater();
        return;
    }
    // The table name comes from the fixed list above, never from outside.
    connection->execute(
        QStringLiteral("UPDATE %1 SET isSynced = 1").arg(tables().at(index)), QVariantList(), this,
        [this, index](const SqliteResult &) { prepareTable(index + 1); },
        [this](const SqliteError &error) {
            // Copied out so that the function handed on does not refer to the callback's own
            // argument.
            const QString text = error.message;
            SyncRun::fail(m_run, [text](const QString &) { return text; });
            deleteLater();
        });
}

// This runs inside a callback of this object, so it is deleted later and not at once.
void PrepareDBForSync::NotifyReadyForSync()
{
    SyncRun::announce(m_run, QString(MARKED_AS_SYNCED));
    deleteLater();
}
