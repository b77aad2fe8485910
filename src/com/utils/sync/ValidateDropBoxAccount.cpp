// Being written.
#include "com/utils/sync/ValidateDropBoxAccount.h"

#include "com/utils/sync/SyncRun.h"

ValidateDropBoxAccount::ValidateDropBoxAccount(QObject *parent)
    : QObject(parent)
{
}
ValidateDropBoxAccount::~ValidateDropBoxAccount()
{
    SyncRun::end(m_run);
}
void ValidateDropBoxAccount::StartSyncProcess() { }
void ValidateDropBoxAccount::getRequestToken() { }
void ValidateDropBoxAccount::CheckAccessToken() { }
bool ValidateDropBoxAccount::runActive() const
{
    return SyncRun::active(m_run);
}
