/*
 * Fetches one revision of the cloud database, saves it as the local master copy and starts the
 * merge of it. getDBFile leads to downloaded or failed; downloaded listens for the table-synced
 * event before it schedules the merger, and tableSynced then announces the end. The run number
 * taken at construction is tested again at the later steps, because the run may end while an
 * answer is awaited. The ending paths use deleteLater, so the object must live on the heap.
 */
#include "com/utils/sync/DownloadDB.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/utils/sync/FolderStructure.h"
#include "com/utils/sync/SyncDatabase.h"
#include "com/utils/sync/SyncRun.h"
#include "network/DropboxClient.h"

#include <QPointer>
#include <QSaveFile>
#include <QTimer>

DownloadDB::DownloadDB(QObject *parent)
    : QObject(parent)
    , m_run(SyncRun::current())
{
}

void DownloadDB::getDBFile(const QString &rev)
{
    DropboxClient *client = SyncRun::client(m_run);
    if (!client) {
        deleteLater();
        return;
    }
    AppModel::getInstance().SyncStatus = QString(STARTING);
    // The client may answer after this object is gone, so the callbacks hold a guarded pointer and
    // do nothing once it is null.
    QPointer<DownloadDB> self(this);
    client->getFile(
        QString(CLOUD_COPY), rev,
        [self](const QByteArray &bytes) {
            if (self)
                self->downloaded(bytes);
        },
        [self](const QString &faultText) {
            if (self)
                self->failed(faultText);
        });
}

void DownloadDB::downloaded(const QByteArray &bytes)
{
    if (!SyncRun::active(m_run)) {
        deleteLater();
        return;
    }
    // Written beside the old copy and renamed over it: the merge never opens
    // half a file.
    QSaveFile file(SyncDatabase::masterPath());
    if (!file.open(QIODevice::WriteOnly)) {
        stop(file.errorString());
        return;
    }
    // The reason is read before cancelWriting, which sets an error of its own on the file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        stop(reason);
        return;
    }
    AppModel &model = AppModel::getInstance();
    model.SyncStatus = QString(DOWNLOADING);
    if (!m_listening) {
        m_listening = true;
        model.addEventListener(QString(AppModelEvent::TABLE_SYNCED), this,
            [this](const AppModelEvent &) { tableSynced(); });
    }
    if (!m_merger)
        m_merger = new SyncDatabase(this);
    // The timer is bound to the merger, a child of this object, so deleting either one drops the
    // pending merge.
    QTimer::singleShot(MergeDelayMs, m_merger, [this] {
        if (SyncRun::active(m_run))
            m_merger->Sync_EventReminder();
    });
}

void DownloadDB::tableSynced()
{
    // Only the first one counts.
    AppModel &model = AppModel::getInstance();
    // deleteLater acts only when control is back in the event loop; dropping the listener now
    // keeps a second event from announcing the end twice.
    model.removeEventListeners(this);
    m_listening = false;
    if (SyncRun::active(m_run)) {
        model.SyncStatus = QString(DOWNLOADING);
        SyncRun::announce(m_run, QString(DB_DOWNLOADED_AND_SYNCED));
    }
    deleteLater();
}

void DownloadDB::failed(const QString &faultText)
{
    // A client failure gets the authorisation text in place of the raw fault; other faults are
    // shown with their own text.
    if (faultText.contains(FolderStructure::CLIENT_FAILURE)) {
        SyncRun::fail(m_run, [](const QString &status) {
            return QString(FolderStructure::AUTH_FAILED) + QStringLiteral("\nat ") + status + u'\n'
                + status;
        });
    } else {
        SyncRun::fail(m_run, [faultText](const QString &status) {
            return QString(DOWNLOAD_ERROR) + faultText + u'\n' + status;
        });
    }
    deleteLater();
}

void DownloadDB::stop(const QString &reason)
{
    SyncRun::fail(m_run, [reason](const QString &status) {
        return QString(DOWNLOAD_ERROR) + reason + u'\n' + status;
    });
    deleteLater();
}
