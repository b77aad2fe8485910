/*
 * Forwards the share calls of ShareDAO to one lazily made work object, and ends a package build
 * that was cancelled or failed. Both endings mark the build ended, stop the timer, close the
 * connection, delete the package file, show a toast and dispatch an event. Starting a build clears
 * that mark again.
 */
#include "com/model/AppModel.h"
#include "com/model/DataModel/SharePackageWork.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QFile>

ShareDAO::ShareDAO() = default;
ShareDAO::~ShareDAO() = default;
ShareDAO::ShareDAO(ShareDAO &&) noexcept = default;
ShareDAO &ShareDAO::operator=(ShareDAO &&) noexcept = default;

SharePackageWork &ShareDAO::work()
{
    if (!m_work)
        m_work = std::make_unique<SharePackageWork>(*this);
    return *m_work;
}

QString ShareDAO::sharePackagePath()
{
    const QString storage = StorageLocations::applicationStorageDirectory();
    // Without a storage directory the path stays empty, not a bare file name relative to the
    // working directory; removeIfThere skips it.
    return storage.isEmpty() ? QString() : QDir(storage).filePath(SHARE_PACKAGE_FILE);
}

void ShareDAO::extractShareDB(const QString &noteID)
{
    work().build(noteID);
}

void ShareDAO::sharingCancelledHandler(const QString &step)
{
    work().cancelled(step);
}

void ShareDAO::deleteDefaultQuickNote()
{
    work().deleteDefaultQuickNote();
}

void ShareDAO::getItemsForUpload()
{
    work().selectUploads();
}

void ShareDAO::abortFileUpload()
{
    work().abortUpload();
}

SharePackageWork::SharePackageWork(ShareDAO &dao)
    : m_dao(dao)
{
    m_repeatTimer.setSingleShot(true);
}

SharePackageWork::~SharePackageWork()
{
    // The listeners are registered under this pointer, which must not outlive the object.
    if (m_gcm)
        m_gcm->removeEventListeners(this);
}

void SharePackageWork::reopenPackage()
{
    // Late answers of an earlier build stay ignored although the mark is cleared, because build
    // has already raised m_buildRun.
    m_ended = false;
    m_package = std::make_unique<AsyncSqliteConnection>();
}

namespace {

void removeIfThere(const QString &path)
{
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

} // namespace

void SharePackageWork::cancelled(const QString &step)
{
    Q_UNUSED(step)
    AppModel &model = AppModel::getInstance();
    model.isSharingCancelled = true;
    // Set before closing, so a statement error that arrives afterwards makes failed return at
    // once.
    m_ended = true;
    m_repeatTimer.stop();
    // The package connection may still hold the file open: close it first.
    if (m_package)
        m_package->close();
    removeIfThere(ShareDAO::sharePackagePath());
    ToastNotification::ShowToastMessage(ShareDAO::SHARING_CANCELLED_TOAST);
    model.dispatchEvent(ShareDAO::SHARE_CANCELLED);
}

void SharePackageWork::failed(const QString &toast)
{
    // Statements queued behind a failed one can fail too; only the first shows a toast and
    // dispatches the event.
    if (m_ended)
        return;
    m_ended = true;
    m_repeatTimer.stop();
    if (m_gcm)
        m_gcm->removeEventListeners(this);
    if (m_package)
        m_package->close();
    removeIfThere(ShareDAO::sharePackagePath());
    removeIfThere(m_packageCopyPath);
    m_packageCopyPath.clear();
    ToastNotification::ShowToastMessage(toast);
    AppModel::getInstance().dispatchEvent(ShareDAO::SHARE_FAILED);
}

void SharePackageWork::failedStatement(const SqliteError &error)
{
    failed(ShareDAO::TOAST_PREFIX + error.message);
}

bool SharePackageWork::cancelTest(const QString &step)
{
    if (!AppModel::getInstance().isSharingCancelled)
        return false;
    // The cleanup is complete when true is returned, so callers just stop.
    cancelled(step);
    return true;
}
