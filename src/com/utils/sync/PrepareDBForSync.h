#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QString>

// Marks every row of the sixteen synced tables as synced (isSynced 1, deleted
// rows included) right before the fresh database copy goes to Dropbox, one
// table after another on the asynchronous main connection, and ends with
// "MARKED_AS_SYNCED" on "DB_Sync_Status". A failed update stops the run: the
// tables after it stay as they were. Belongs to the run going when it was
// made; deletes itself once it has ended.
class PrepareDBForSync : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView MARKED_AS_SYNCED { "MARKED_AS_SYNCED" };
    static constexpr QLatin1StringView PREPARING_DATA { "Preparing data to upload ..." };

    explicit PrepareDBForSync(QObject *parent = nullptr);

    // The synced tables in the order they are marked.
    static const QStringList &tables();

    void MarkAsSynced();

    // Each starts the chain at its table and runs it to the end.
    void prepareTable_Alerts();
    void prepareTable_EventReminder();
    void prepareTable_EventReminderTags();
    void prepareTable_Location();
    void prepareTable_NoteAttachment();
    void prepareTable_NoteAttachmentTags();
    void prepareTable_NoteRecommendation();
    void prepareTable_NoteTags();
    void prepareTable_NoteBook();
    void prepareTable_NoteBookXReference();
    void prepareTable_Note();
    void prepareTable_Tags();
    void prepareTable_ToDo();
    void prepareTable_ToDoItemTags();
    void prepareTable_ToDoItems();
    void prepareTable_ToDoTags();

private:
    void prepareTable(int index);
    void NotifyReadyForSync();

    int m_run = 0;
};
