/*
 * Two token requests link the account, and a chain of status words then carries the sync run from
 * step to step. StartSyncProcess takes a run number and the channel handler and creates the first
 * step; onSyncStatus starts the next step for each word it knows. The replies of the client arrive
 * later, so they check that the validator still exists and ask SyncRun about the run before they
 * go on. The two revisions in AppModel decide in compareRevisions whether the cloud copy is
 * downloaded. Ending the run and giving up the handler go together, in complete() and in the
 * destructor.
 */
#include "com/utils/sync/ValidateDropBoxAccount.h"

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/utils/sync/DownloadDB.h"
#include "com/utils/sync/DownloadItems.h"
#include "com/utils/sync/FolderStructure.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/PrepareDBForSync.h"
#include "com/utils/sync/SyncRun.h"
#include "com/utils/sync/UploadDB.h"
#include "com/utils/sync/UploadItems.h"
#include "network/DropboxClient.h"
#include "ui/SystemBrowser.h"

#include <QPointer>
#include <QTimer>

namespace {

// The validator that holds the step-machine handler, if any.
QPointer<ValidateDropBoxAccount> &statusHandlerHolder()
{
    // Shared by all validators. The QPointer turns null when its validator is deleted, so a dead
    // holder reads as no holder.
    static QPointer<ValidateDropBoxAccount> holder;
    return holder;
}

constexpr QLatin1StringView ITEMS_UPLOADED { "ITEMS_UPLOADED" };
constexpr QLatin1StringView ITEM_DOWNLOADED { "ITEM_DOWNLOADED" };

} // namespace

ValidateDropBoxAccount::ValidateDropBoxAccount(QObject *parent)
    : QObject(parent)
{
    // A new validator takes the channel only when it is free, so making one does not displace a
    // validator whose run is going. StartSyncProcess takes it in any case.
    if (!statusHandlerHolder())
        takeStatusHandler();
}

ValidateDropBoxAccount::~ValidateDropBoxAccount()
{
    // QPointers to this object are cleared only in the QObject destructor, so the holder still
    // equals this here and the handler is really removed.
    SyncRun::end(m_run);
    dropStatusHandler();
}

bool ValidateDropBoxAccount::runActive() const
{
    return SyncRun::active(m_run);
}

bool ValidateDropBoxAccount::saysCopyMissing(const QString &faultText)
{
    // COPY_NOT_FOUND is written in lower case, so the fault text must be lowered before the
    // search.
    return faultText.toLower().contains(COPY_NOT_FOUND);
}

QString ValidateDropBoxAccount::faultMessage(const QString &faultText, const QString &status)
{
    const QString lower = faultText.toLower();
    // Both sides are lowered, so the match ignores case. A client failure is shown as the fixed
    // AUTH_FAILED text; another fault, say "Timeout" during the check of the cloud copy, gives
    // "Validate Dropbox ...", "timeout" and "Connecting to Dropbox ..." on three lines.
    const QString shown = lower.contains(QString(FolderStructure::CLIENT_FAILURE).toLower())
        ? QString(FolderStructure::AUTH_FAILED)
        : lower;
    return QString(VALIDATE_ERROR) + shown + u'\n' + status;
}

void ValidateDropBoxAccount::takeStatusHandler()
{
    QPointer<ValidateDropBoxAccount> &holder = statusHandlerHolder();
    TovraEvent &bus = TovraEvent::getInstance();
    // The former holder is unsubscribed first, which keeps the channel at one step-machine
    // handler.
    if (holder && holder != this)
        bus.removeEventListener(QString(TovraEvent::DB_SYNC_STATUS), holder.data(),
            &ValidateDropBoxAccount::onSyncStatus);
    holder = this;
    // Subscribing the same handler again has no effect; a bus replaced since
    // gets it afresh.
    bus.addEventListener(
        QString(TovraEvent::DB_SYNC_STATUS), this, &ValidateDropBoxAccount::onSyncStatus);
}

void ValidateDropBoxAccount::dropStatusHandler()
{
    QPointer<ValidateDropBoxAccount> &holder = statusHandlerHolder();
    // A validator that has lost the channel to another must not clear the new holder.
    if (holder != this)
        return;
    TovraEvent::getInstance().removeEventListener(
        QString(TovraEvent::DB_SYNC_STATUS), this, &ValidateDropBoxAccount::onSyncStatus);
    holder = nullptr;
}

void ValidateDropBoxAccount::StartSyncProcess()
{
    // Kept in a local first: when begin() refuses with 0, m_run still holds the number of a run
    // this validator may have going.
    const int run = SyncRun::begin();
    if (run == 0)
        return; // one run at a time
    m_run = run;
    // Subscribed before the first step starts, so the word that ends that step finds its listener.
    takeStatusHandler();
    (new FolderStructure(this))->createFolder(QStringLiteral("Apps"));
}

void ValidateDropBoxAccount::getRequestToken()
{
    if (processingAPI) {
        // Cleared before the request, so if the access token is refused the next call starts over
        // with a new request token.
        processingAPI = false;
        requestAccessToken();
        return;
    }
    AppModel &model = AppModel::getInstance();
    DropboxClient *client = model.dropAPI;
    if (!client)
        return;
    model.SyncStatus = QString(VALIDATING_REQUEST);
    processingAPI = true;
    // The reply comes later, when the validator or the client may be gone; both are watched.
    QPointer<ValidateDropBoxAccount> self(this);
    QPointer<DropboxClient> asked(client);
    client->requestToken(
        [self, asked](const QString &key, const QString &secret) {
            if (!self || !asked)
                return;
            // Held until the access token arrives, because both pairs are stored together.
            self->reqTokenKey = key;
            self->reqTokenSecret = secret;
            SystemBrowser::openUrl(asked->authorizationUrl());
        },
        [self](const QString &faultText) {
            if (self)
                self->linkFailed(faultText);
        });
}

void ValidateDropBoxAccount::CheckAccessToken()
{
    if (!processingAPI)
        return;
    // Cleared at once, so a second return from the browser does not ask for the access token
    // again.
    processingAPI = false;
    requestAccessToken();
}

void ValidateDropBoxAccount::requestAccessToken()
{
    AppModel &model = AppModel::getInstance();
    DropboxClient *client = model.dropAPI;
    if (!client)
        return;
    model.SyncStatus = QString(VALIDATING_ACCESS);
    QPointer<ValidateDropBoxAccount> self(this);
    client->accessToken(
        [self](const QString &key, const QString &secret) {
            if (!self)
                return;
            self->accTokenKey = key;
            self->accTokenSecret = secret;
            ConfigDAO().insertDropboxKeyInfo(self->reqTokenKey, self->reqTokenSecret, key, secret);
            AppModel &m = AppModel::getInstance();
            m.SyncStatus = QString(VALIDATION_DONE);
            m.dispatchEvent(QString(AppModelEvent::SYNC_STARTED));
            // Listeners of SYNC_STARTED have just run and may have deleted this validator, so the
            // guard is checked a second time.
            if (self)
                self->StartSyncProcess();
        },
        [self](const QString &faultText) {
            if (self)
                self->linkFailed(faultText);
        });
}

void ValidateDropBoxAccount::linkFailed(const QString &faultText)
{
    // No run is going yet: the two events are raised here, in their order.
    AppModel &model = AppModel::getInstance();
    model.dispatchEvent(QString(AppModelEvent::SYNC_ERROR));
    // The status was set before the request, so the message normally ends with the step that
    // failed, such as "Validating access ...".
    TovraEvent::getInstance().broadcast(
        TovraEvent::ON_ERROR, ErrorDataClass { faultMessage(faultText, model.SyncStatus) });
}

void ValidateDropBoxAccount::onSyncStatus(const TovraAbstractEvent &event)
{
    if (!SyncRun::active(m_run))
        return;
    const auto *status = event.dataAs<DBStatusClass>();
    if (!status)
        return;
    const QString &word = status->Status;
    // A word that is not listed here falls through and starts nothing; the run then waits for the
    // next one.
    if (word == FolderStructure::FOLDER_STRUCTURE_CREATED) {
        checkCloudCopy();
    } else if (word == ITEMS_UPLOADED) {
        compareRevisions();
    } else if (word == DownloadDB::DB_DOWNLOADED_AND_SYNCED) {
        if (DropboxClient *client = SyncRun::client(m_run))
            startFileDownload(client);
    } else if (word == ITEM_DOWNLOADED) {
        (new PrepareDBForSync(this))->MarkAsSynced();
    } else if (word == PrepareDBForSync::MARKED_AS_SYNCED) {
        (new UploadDB(this))->UploadFreshDB();
    } else if (word == UploadDB::DB_UPLOADED) {
        complete();
    }
}

void ValidateDropBoxAccount::checkCloudCopy()
{
    DropboxClient *client = SyncRun::client(m_run);
    if (!client)
        return;
    AppModel::getInstance().SyncStatus = QString(CONNECTING);
    QPointer<ValidateDropBoxAccount> self(this);
    client->metadata(
        QString(CLOUD_COPY),
        [self](const QString &rev) {
            if (self)
                self->cloudCopyFound(rev);
        },
        [self](const QString &faultText) {
            if (self)
                self->cloudCopyFailed(faultText);
        });
}

void ValidateDropBoxAccount::cloudCopyFound(const QString &rev)
{
    // The client is asked for again by run number instead of being carried over from the request;
    // a null one drops the reply.
    DropboxClient *client = SyncRun::client(m_run);
    if (!client)
        return;
    // Only the cloud's revision is taken here, also on a device that never
    // synced: the local one changes only once a fresh copy is up, so a run
    // that fails after this merges again when retried.
    AppModel::getInstance().DBRev_Cloud = rev;
    startFileUpload(client, false);
}

void ValidateDropBoxAccount::cloudCopyFailed(const QString &faultText)
{
    if (!SyncRun::active(m_run))
        return;
    // A missing copy is the normal answer on a first sync and not a failure. Other faults fail the
    // run.
    if (!saysCopyMissing(faultText)) {
        SyncRun::fail(
            m_run, [faultText](const QString &status) { return faultMessage(faultText, status); });
        return;
    }
    // No cloud copy: nothing to merge, every file goes up.
    AppModel &model = AppModel::getInstance();
    // With both revisions empty, compareRevisions finds them equal after the upload and skips the
    // download of a copy that does not exist.
    model.DBRev_Local = QString();
    model.DBRev_Cloud = QString();
    if (DropboxClient *client = SyncRun::client(m_run))
        startFileUpload(client, true);
}

void ValidateDropBoxAccount::compareRevisions()
{
    AppModel &model = AppModel::getInstance();
    // Local "a1" and cloud "b2" fetch "b2". Local "a1" and an empty cloud revision fetch "a1",
    // which is then also kept as the cloud's. Equal revisions skip the merge.
    if (model.DBRev_Local != model.DBRev_Cloud) {
        if (model.DBRev_Cloud.isEmpty())
            model.DBRev_Cloud = model.DBRev_Local;
        (new DownloadDB(this))->getDBFile(model.DBRev_Cloud);
        return;
    }
    // Files an earlier run could not fetch are fetched also when nothing
    // merges.
    if (!PendingSyncFiles::entries(PendingSyncFiles::Direction::Down).isEmpty()) {
        // This path ends with ITEM_DOWNLOADED, which leads to MarkAsSynced as well, so both ways
        // out of the comparison meet there.
        if (DropboxClient *client = SyncRun::client(m_run))
            startFileDownload(client);
        return;
    }
    (new PrepareDBForSync(this))->MarkAsSynced();
}

void ValidateDropBoxAccount::complete()
{
    AppModel &model = AppModel::getInstance();
    model.SyncStatus = QString(SYNC_DONE);
    // The handler and the run go before the broadcast, so a listener of SYNC_COMPLETED finds no
    // run of this validator still going. The broadcast stays last because nothing of this object
    // is used after it.
    dropStatusHandler();
    SyncRun::end(m_run);
    model.isNewDevice = false;
    TovraEvent::getInstance().broadcast(
        TovraEvent::SYNC_COMPLETED, DBStatusClass { QString(SYNC_COMPLETED) });
}

void ValidateDropBoxAccount::startFileUpload(DropboxClient *client, bool uploadAll)
{
    (new UploadItems(client, this))->StartUploadingItems(uploadAll);
}

void ValidateDropBoxAccount::startFileDownload(DropboxClient *client)
{
    auto *items = new DownloadItems(client, this);
    const int run = m_run;
    // The item object is the timer's context, so the call is dropped if it is deleted within the
    // delay. The run number is copied, so the check is about the run that asked, even if m_run has
    // changed by then.
    QTimer::singleShot(FileDownloadDelayMs, items, [items, run] {
        if (SyncRun::active(run))
            items->StartDownloadingItems();
    });
}
