// Being written.
#include "com/utils/sync/PendingSyncFiles.h"

#include "storage/StorageLocations.h"

#include <QDir>

QString PendingSyncFiles::path()
{
    return QDir(StorageLocations::applicationStorageDirectory()).filePath(QString(FILE_NAME));
}
QList<PendingSyncFiles::Entry> PendingSyncFiles::entries(Direction, const QString &)
{
    return {};
}
void PendingSyncFiles::add(const Entry &) { }
void PendingSyncFiles::remove(const Entry &) { }
int PendingSyncFiles::count()
{
    return 0;
}
void PendingSyncFiles::clear() { }
