#include "storage/StorageLocations.h"

#include <QDir>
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
