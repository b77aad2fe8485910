/*
 * Turns Qt's standard locations into the app's folders: the two roots are created on request,
 * while the media folders are only composed as paths.
 */
#include "storage/StorageLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString existing(QStandardPaths::StandardLocation location)
{
    const QString dir = QStandardPaths::writableLocation(location);
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

} // namespace

QString StorageLocations::applicationStorageDirectory()
{
    return existing(QStandardPaths::AppDataLocation);
}

QString StorageLocations::externalStorageRoot()
{
    return existing(QStandardPaths::HomeLocation);
}

namespace {

QString mediaFolderIn(QStandardPaths::StandardLocation location)
{
    const QString dir = QStandardPaths::writableLocation(location);
    return dir.isEmpty() ? QString() : dir + u'/' + StorageLocations::MediaFolderName;
}

} // namespace

QString StorageLocations::externalMediaFolder()
{
    return mediaFolderIn(QStandardPaths::HomeLocation);
}

QString StorageLocations::internalMediaFolder()
{
    return mediaFolderIn(QStandardPaths::AppDataLocation);
}

QString StorageLocations::mediaFolder()
{
    const QString external = externalMediaFolder();
    // A plain file of that name does not count. Nothing is cached, so the answer switches to the
    // external folder as soon as it exists.
    if (!external.isEmpty() && QFileInfo(external).isDir())
        return external;
    return internalMediaFolder();
}
