// The table chain: being written.
#include "com/utils/share/MergeSharedDatabase.h"

#include "sqlite/AsyncSqliteConnection.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"

MergeSharedDatabase::MergeSharedDatabase(
    const QString &sharedDatabaseName, const QString &senderDownloadPath, bool open, QObject *parent)
    : QObject(parent)
    , m_sharedDatabaseName(sharedDatabaseName)
    , m_senderDownloadPath(senderDownloadPath)
{
    Q_UNUSED(open)
}

MergeSharedDatabase::~MergeSharedDatabase() = default;
void MergeSharedDatabase::install() { }
MergeSharedDatabase *MergeSharedDatabase::running() { return nullptr; }
void MergeSharedDatabase::Sync_EventReminder() { }
void MergeSharedDatabase::mergingCancelledHandler(const QString &) { }
void MergeSharedDatabase::stopWithError(const QString &) { }
void MergeSharedDatabase::mainStatementFailed(const SqliteError &, const QString &) { }
void MergeSharedDatabase::packageStatementFailed(const SqliteError &, const QString &) { }
bool MergeSharedDatabase::cancelTest(const QString &) { return false; }
void MergeSharedDatabase::finish() { }
void MergeSharedDatabase::onRefetchReply(const GCMEvent &) { }
