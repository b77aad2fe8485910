#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QObject>
#include <QString>

class SyncDatabase;

// Downloads the cloud copy of the main database ("Apps/TOVRA/File/info001")
// at a revision into "TOVRA_Master.db" in the application storage directory
// and has it merged; ends with "DB_DOWNLOADED_AND_SYNCED" on "DB_Sync_Status"
// once the merge raised "TableSynced". A merge that failed has ended the run,
// so then nothing is announced. Belongs to the run going when it was made;
// deletes itself once it has ended.
class DownloadDB : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DB_DOWNLOADED_AND_SYNCED { "DB_DOWNLOADED_AND_SYNCED" };
    static constexpr QLatin1StringView CLOUD_COPY { "Apps/TOVRA/File/info001" };
    static constexpr QLatin1StringView STARTING { "Starting data download ..." };
    static constexpr QLatin1StringView DOWNLOADING { "Downloading data ..." };
    static constexpr QLatin1StringView DOWNLOAD_ERROR { "Download data ...\n" };
    static constexpr int MergeDelayMs = 100;

    explicit DownloadDB(QObject *parent = nullptr);

    void getDBFile(const QString &rev);

    // The merger of this download, once the copy is written.
    SyncDatabase *merger() const { return m_merger; }

private:
    void downloaded(const QByteArray &bytes);
    void failed(const QString &faultText);
    void tableSynced();
    void stop(const QString &reason);

    int m_run = 0;
    SyncDatabase *m_merger = nullptr;
    bool m_listening = false;
};
