// Being written.
#include "com/utils/sync/SyncDatabase.h"

#include "storage/StorageLocations.h"

#include <QDir>

SyncDatabase::SyncDatabase(QObject *parent)
    : QObject(parent)
{
}
SyncDatabase::~SyncDatabase() = default;
QString SyncDatabase::masterPath()
{
    return QDir(StorageLocations::applicationStorageDirectory()).filePath(QString(MASTER_FILE));
}
void SyncDatabase::Sync_EventReminder() { }
