#pragma once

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

    int m_run = 0;
    int m_kind = -1;
    bool m_removing = false;
    // The rows' own FileName values, beside objItem (whose video thumbnail
    // names are derived ones): the pending list keys on them.
    QStringList m_rowNames;
};
