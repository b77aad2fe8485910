#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class DropboxClient;

// One file row of the file steps: the file's name and its kind word.
struct SyncFileRow
{
    QString FileName;
    QString AttachmentType;
};

// The upload of attachment files in a sync run: seven kinds in a fixed order
// (picture thumbnails, pictures, voice, video, video thumbnails, files, clue
// thumbnails), one file at a time, into the app's Dropbox folders; files
// left pending by an earlier run go again. Ends with "ITEMS_UPLOADED" on
// "DB_Sync_Status". Belongs to the run that was going when it was made.
class UploadItems : public QObject
{
    Q_OBJECT
public:
    // Stores the client in AppModel::dropAPI.
    explicit UploadItems(DropboxClient *client, QObject *parent = nullptr);
    ~UploadItems() override;

    // uploadAll: every attachment file that is not deleted, not only the
    // ones changed since the last sync (no cloud copy yet).
    void StartUploadingItems(bool uploadAll = false);

    // Where a kind's files live on Dropbox ("Apps/TOVRA/Picture/Thumb" for
    // THUMB); empty for an unknown kind.
    static QString dropboxFolder(const QString &kind);
    // The name a row's file of that kind bears, locally and on Dropbox: the
    // picture without its "th_", the video thumbnail "th_" + stem + ".jpg",
    // else the row's own name.
    static QString fileNameOf(const QString &kind, const QString &rowFileName);
    // The statement that lists the rows of a kind that are not deleted,
    // synced or not, as FileName and isSynced; an empty attachment type
    // lists the clue thumbnails.
    struct RowsQuery
    {
        QString sql;
        QVariantList params;
    };
    static RowsQuery liveRowsOf(const QString &attachmentType);

    bool bUploadAll = false;
    QString strType;
    QList<SyncFileRow> objItem;
    int itemCounter = 0;
    int processedCounter = 0;

private:
    void startKind(int kind);
    void onGetItems(const QList<SyncFileRow> &rows);
    void uploadItem();
    void passOver();
    void uploaded();
    void touchRowOf(const QString &rowFileName);
    void faultHandler(const QString &faultText);
    void checkIfUploaded();
    void nextKind();
    void finish();
    void stop();
    void removeListeners();

    int m_run = 0;
    int m_kind = -1;
    bool m_awaitingItems = false;
    // Position in objItem of the first file left pending by an earlier run
    // whose row is synced.
    int m_firstLate = 0;
    bool m_done = false;
};
