#pragma once

#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/UploadItems.h"

#include <QList>
#include <QObject>
#include <QString>

class DropboxClient;

// The download of attachment files in a sync run that merged the cloud copy
// (and in one that has files left pending): the files of the rows the merge
// added, seven kinds in a fixed order, one file at a time, each written to a
// temporary name and then renamed into place; then, on a device linked
// before this run, the removal from Dropbox of the files of deleted
// attachments that carry the removal mark (isSynced 2). Ends with
// "ITEM_DOWNLOADED" on "DB_Sync_Status".
class DownloadItems : public QObject
{
    Q_OBJECT
public:
    // Stores the client in AppModel::dropAPI.
    explicit DownloadItems(DropboxClient *client, QObject *parent = nullptr);
    ~DownloadItems() override;

    void StartDownloadingItems();
    // Removal step: deletes that Dropbox path, then goes on.
    void deleteItemsOnDropbox(const QString &path);

    // Where a fetched file of that kind goes; empty when the name is not
    // plain. Media files replace one of that name on the external storage
    // root, else go to the app's own media folder.
    static QString placeFor(const QString &kind, const QString &fileName);

    QString strItemType;
    QString strFileName;
    QList<SyncFileRow> objItem;
    int itemCounter = 0;
    int processedCounter = 0;
    // Files finished (fetched, or not there to fetch) leave the pending list
    // this many at a time, and at the end of each kind and of the step: the
    // list is written once per batch, not once per file. A run cut short
    // mid-step still lists only the files it has not fetched.
    int filesPerListWrite = 200;

private:
    void getNoteItems(int kind);
    void onGetItems(const QList<SyncFileRow> &rows);
    void DownloadItem();
    void fetched(int index, const QByteArray &bytes);
    void fileDone(int index, bool askAgain);
    void checkIfDownloaded();
    void nextKind();
    void downloadUpdateItems();
    void getDeletedItems();
    void deleteUploadedItems();
    void deleted();
    void finish();
    void stop();
    // True (and the run stopped) while a note's edit holds the database.
    bool stopWhileEditing();
    // Records that the entry of the row at index is finished, or that the
    // file must be asked for again (then it is listed at once).
    void record(int index, bool askAgain);
    // The finished entries recorded so far leave the list.
    void writeFinished();

    int m_run = 0;
    int m_kind = -1;
    bool m_removing = false;
    // The rows' own FileName values, beside objItem (whose video thumbnail
    // names are derived ones): the pending list keys on them.
    QStringList m_rowNames;
    QList<PendingSyncFiles::Entry> m_finished;
};
