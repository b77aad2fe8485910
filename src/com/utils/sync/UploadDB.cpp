/*
 * Carries one upload of the main database through a chain of asynchronous steps: the cloud file is
 * deleted, a local copy is made and sent, and the new revision is kept in AppModel. Each answer
 * arrives in a callback that starts the next step, and the run number taken at construction is
 * checked again after the waits, so an ended run goes no further. A path that starts no further
 * step ends in deleteLater, so the object has to be created with new.
 */
#include "com/utils/sync/UploadDB.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/share/SharePackageCopy.h"
#include "com/utils/sync/FolderStructure.h"
#include "com/utils/sync/SyncRun.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "network/DropboxClient.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QFile>
#include <QPointer>

UploadDB::UploadDB(QObject *parent)
    : QObject(parent)
    , m_run(SyncRun::current())
{
}

QString UploadDB::copyPath()
{
    return QDir(StorageLocations::applicationStorageDirectory()).filePath(QString(COPY_NAME));
}

void UploadDB::UploadFreshDB()
{
    DropboxClient *client = SyncRun::client(m_run);
    if (!client) {
        deleteLater();
        return;
    }
    AppModel::getInstance().SyncStatus = QString(UPLOADING_DATA);
    // QPointer turns null when the object is destroyed, so an answer that comes later is dropped.
    // The true given to failed marks a fault of the deletion, where a missing file is no error.
    QPointer<UploadDB> self(this);
    client->deleteFile(
        QStringLiteral("Apps/TOVRA/File/info001"),
        [self] {
            if (self)
                self->uploadDBFile();
        },
        [self](const QString &faultText) {
            if (self)
                self->failed(faultText, true);
        });
}

void UploadDB::uploadDBFile()
{
    if (!SyncRun::active(m_run)) {
        deleteLater();
        return;
    }
    AppModel::getInstance().SyncStatus = QString(UPLOADING_FILES);
    const QString copy = copyPath();
    // The copy has one fixed name, so what an earlier run left there goes first.
    QFile::remove(copy);
    // Through SQLite, never the live file: a write still landing on the main
    // connection is never caught half done.
    SharePackageCopy::copy(DatabaseConnectionManager::mainDatabasePath(), copy, this,
        [this](bool ok, const QString &errorText) { copied(ok, errorText); });
}

void UploadDB::copied(bool ok, const QString &errorText)
{
    if (!SyncRun::active(m_run)) {
        deleteLater();
        return;
    }
    if (!ok) {
        stop(errorText);
        return;
    }
    QFile file(copyPath());
    if (!file.open(QIODevice::ReadOnly)) {
        stop(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    DropboxClient *client = SyncRun::client(m_run);
    if (!client) {
        // The pop-up let go of the client while the copy was made.
        ToastNotification::ShowToastMessage(QString(NO_CLIENT_TOAST));
        deleteLater();
        return;
    }
    QPointer<UploadDB> self(this);
    client->putFile(
        QString(CLOUD_FOLDER), QString(COPY_NAME), bytes,
        [self](const QString &rev) {
            if (self)
                self->uploaded(rev);
        },
        [self](const QString &faultText) {
            if (self)
                self->failed(faultText, false);
        });
}

void UploadDB::uploaded(const QString &rev)
{
    if (!SyncRun::active(m_run)) {
        deleteLater();
        return;
    }
    AppModel &model = AppModel::getInstance();
    // Both revisions move together, and only when the uploaded one differs from the local one held
    // so far.
    if (rev != model.DBRev_Local) {
        model.DBRev_New = rev;
        model.DBRev_Local = rev;
    }
    model.SyncStatus = QString(FILES_UPLOADED);
    SyncRun::announce(m_run, QString(DB_UPLOADED));
    deleteLater();
}

void UploadDB::failed(const QString &faultText, bool ofDelete)
{
    // Lowered once for both tests: NOT_FOUND is written in lower case, and CLIENT_FAILURE is
    // lowered to match.
    const QString lower = faultText.toLower();
    if (lower.contains(QString(FolderStructure::CLIENT_FAILURE).toLower())) {
        SyncRun::fail(m_run, [](const QString &status) {
            return QString(FolderStructure::AUTH_FAILED) + u'\n' + status;
        });
        deleteLater();
        return;
    }
    // Limited to the deletion, because the same text coming from putFile would start the copy and
    // the upload over again.
    if (ofDelete && lower.contains(NOT_FOUND)) {
        // No cloud copy yet.
        uploadDBFile();
        return;
    }
    SyncRun::fail(m_run,
        [lower](const QString &status) { return QString(UPLOAD_ERROR) + lower + u'\n' + status; });
    deleteLater();
}

void UploadDB::stop(const QString &reason)
{
    SyncRun::fail(m_run, [reason](const QString &status) {
        return QString(UPLOAD_ERROR) + reason + u'\n' + status;
    });
    deleteLater();
}
