// Filing of a received note and the download of its thumbnails.
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/FileTransferProtocol.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QPointer>

namespace {

using Self = MergeSharedDatabase;
using Protocol = FileTransferProtocol;

const QString kMergingDB = QStringLiteral("MergingDB");
const QString kDownloadingFile = QStringLiteral("DownloadingFile");
const QString kDownloadCancelled = QStringLiteral("Download cancelled");

const QString kPreparingForDownload = QStringLiteral("Preparing for Download..");
const QString kOpeningNote = QStringLiteral("Opening Note...");
const QString kFailureToast = QStringLiteral("ShareDAO Error...");

// The repeats of a thumbnail whose reply names nothing, before it is skipped.
constexpr int kMaxThumbRepeats = 3;
constexpr int kThumbRepeatPauseMs = 1000;

// The notebook is looked up by the statement itself; without one of that
// title the seeded shared notebook's id stands in, never a NULL.
const QString kFileNote = QStringLiteral(R"(
    INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, isSynced, isDeleted,
        LastModifiedDateTime)
    VALUES (?, COALESCE((SELECT UBookID FROM Notebook WHERE NotebookTitle = ?
        ORDER BY isDeleted, rowid LIMIT 1), '2'), ?, 0, 0, ?)
)");

// Deleted ones too: their items still show a thumbnail where the note
// keeps them.
const QString kItemsForDownload = QStringLiteral(R"(
    SELECT * FROM NoteAttachment WHERE AttachmentType IN (?, ?) ORDER BY rowid
)");

constexpr DataAccess::Dao kDao { QLatin1StringView("ShareDAO Error...") };

// The thumbnail download that an abort may stop.
QPointer<MergeSharedDatabase> g_thumbnailMerger;

GCM *pushWrapper()
{
    AppModel &model = AppModel::getInstance();
    return model.gcmLib ? model.gcmLib : model.renewGcmLib();
}

void dispatch(QLatin1StringView name)
{
    AppModel::getInstance().dispatchEvent(QString(name));
}

} // namespace

bool MergeSharedDatabase::isTransferRunning()
{
    return SharedNoteMerge::isPackageFetchRunning()
        || (g_thumbnailMerger && g_thumbnailMerger->m_thumbTransfer);
}

void MergeSharedDatabase::setPackageFetchRunning(bool running)
{
    SharedNoteMerge::setPackageFetchRunning(running);
}

void MergeSharedDatabase::fileNote()
{
    if (m_ended || cancelTest(kMergingDB))
        return;
    if (m_sharedNoteId.isEmpty()) {
        // Already on the device: it stays in the notebook it is in.
        getItemsForDownload();
        return;
    }
    const QPointer<Self> self(this);
    kDao.run(
        kFileNote,
        { DataAccess::newRecordId(), QString(SHARED_NOTEBOOK), m_sharedNoteId,
            DataAccess::stampNow() },
        [self](SqliteResult) {
            if (!self || self->m_ended || self->cancelTest(kMergingDB))
                return;
            self->getItemsForDownload();
        },
        [self](const SqliteError &error) {
            if (self && !self->m_ended)
                self->downloadStatementFailed(error, kFileNote, false);
        });
}

void MergeSharedDatabase::getItemsForDownload()
{
    if (m_ended)
        return;
    m_thumbTimer.setSingleShot(true);
    m_thumbTimer.setInterval(kThumbRepeatPauseMs);
    m_thumbTimer.disconnect(this);
    connect(&m_thumbTimer, &QTimer::timeout, this, [this] {
        if (m_ended)
            return;
        if (cancelTest(kDownloadingFile)) {
            stopListening();
            return;
        }
        requestThumbnail();
    });

    setStep(kPreparingForDownload);
    if (!m_package) {
        downloadStatementFailed(
            SqliteError { 0, QStringLiteral("the package is not open") }, kItemsForDownload, true);
        return;
    }
    m_package->execute(
        kItemsForDownload, { QString(Protocol::PICTURE), QString(Protocol::VIDEO) }, this,
        [this](SqliteResult result) {
            if (m_ended || cancelTest(kDownloadingFile))
                return;
            m_downloadArr = std::move(result.rows);
            if (m_downloadArr.isEmpty()) {
                setStep(kOpeningNote);
                const QPointer<Self> self(this);
                dispatch(DOWNLOADING_SHARED_NOTE);
                if (self)
                    finish();
                return;
            }
            m_noOfItemsDone = 0;
            m_noOfItems = int(m_downloadArr.size());
            m_thumbRepeats = 0;
            g_thumbnailMerger = this;
            const QPointer<Self> self(this);
            dispatch(SHOW_PROGRESS_STATUS);
            if (self && !m_ended)
                requestThumbnail();
        },
        [this](const SqliteError &error) {
            if (!m_ended)
                downloadStatementFailed(error, kItemsForDownload, true);
        });
}

void MergeSharedDatabase::requestThumbnail()
{
    AppModel &model = AppModel::getInstance();
    while (m_noOfItemsDone < m_noOfItems) {
        const QVariantMap &item = m_downloadArr.at(m_noOfItemsDone);
        GCM *gcm = pushWrapper();
        if (gcm->listenForAnswer(this, &Self::onThumbnailReply))
            m_gcm = gcm;
        setStep(
            QStringLiteral("Downloading file %1 of %2").arg(m_noOfItemsDone + 1).arg(m_noOfItems));
        model.progressStatus = 0;
        const QPointer<Self> self(this);
        dispatch(DOWNLOAD_PROGRESS_STATUS);
        if (!self || m_ended)
            return;
        // The first field names where the thumbnail lands: only a plain name
        // of its own folder goes out; anything else is skipped unasked.
        const QString fileName = item.value(QStringLiteral("FileName")).toString();
        const QString request = SharePackageFile::safeBaseName(fileName) == fileName
            ? Protocol::thumbDownload(fileName,
                item.value(QStringLiteral("AttachmentType")).toString(), m_senderDownloadPath)
            : QString();
        if (request.isEmpty()) {
            ++m_noOfItemsDone;
            m_thumbRepeats = 0;
            continue;
        }
        m_thumbTransfer = true;
        gcm->FileTransfer(request);
        return;
    }
    endThumbnails();
}

void MergeSharedDatabase::onThumbnailReply(const GCMEvent &event)
{
    if (m_ended)
        return;
    const Protocol::Reply reply
        = Protocol::classify(Protocol::Caller::ThumbnailDownload, event.data);
    // A merger that only sent an abort, or one between two requests: no
    // transfer of its own is answered, and only the running merger ends as
    // cancelled.
    if (!m_thumbTransfer) {
        if (reply.outcome == Protocol::Outcome::Progress)
            return;
        if (m_noOfItems == 0) {
            stopListening();
            return;
        }
        if (reply.outcome != Protocol::Outcome::Aborted)
            return;
    }
    switch (reply.outcome) {
    case Protocol::Outcome::Progress:
        if (reply.percent) {
            AppModel::getInstance().progressStatus = *reply.percent;
            dispatch(DOWNLOAD_PROGRESS_STATUS);
        }
        return;
    case Protocol::Outcome::Aborted:
        m_thumbTransfer = false;
        m_thumbTimer.stop();
        stopListening();
        mergingCancelledHandler(kDownloadCancelled);
        return;
    case Protocol::Outcome::Done:
    case Protocol::Outcome::Failed:
        // Fetched, or skipped: the note opens without that thumbnail.
        m_thumbTransfer = false;
        ++m_noOfItemsDone;
        m_thumbRepeats = 0;
        afterThumbnail(false);
        return;
    default:
        m_thumbTransfer = false;
        afterThumbnail(true);
        return;
    }
}

void MergeSharedDatabase::afterThumbnail(bool again)
{
    if (cancelTest(kDownloadingFile)) {
        stopListening();
        return;
    }
    if (again) {
        if (m_thumbRepeats < kMaxThumbRepeats) {
            ++m_thumbRepeats;
            m_thumbTimer.start();
            return;
        }
        // Asked often enough: skipped like a thumbnail that failed.
        ++m_noOfItemsDone;
        m_thumbRepeats = 0;
    }
    requestThumbnail();
}

void MergeSharedDatabase::endThumbnails()
{
    stopListening();
    setStep(kOpeningNote);
    const QPointer<Self> self(this);
    dispatch(SHOW_PROGRESS_STATUS);
    if (!self || m_ended)
        return;
    dispatch(DOWNLOADING_SHARED_NOTE);
    if (self)
        finish();
}

void MergeSharedDatabase::stopListening()
{
    m_thumbTimer.stop();
    m_thumbTransfer = false;
    if (m_gcm)
        m_gcm->removeEventListener(GCMEvent::REGISTER, this, &Self::onThumbnailReply);
    if (g_thumbnailMerger == this)
        g_thumbnailMerger = nullptr;
}

void MergeSharedDatabase::abortFileDownload()
{
    // With nothing being transferred the native side has nothing to stop,
    // and an answer would reach a handler that takes it for the end of a
    // merge that is still writing.
    if (!isTransferRunning())
        return;
    GCM *gcm = pushWrapper();
    if (gcm->listenForAnswer(this, &Self::onThumbnailReply))
        m_gcm = gcm;
    gcm->FileTransfer(QString(Protocol::CANCEL_DOWNLOAD));
}

void MergeSharedDatabase::downloadStatementFailed(
    const SqliteError &error, const QString &sql, bool onPackage)
{
    stopListening();
    ToastNotification::ShowToastMessage(kFailureToast);
    // Ended as every failed read or write of the merge ends, so the pop-up
    // rolls back what was merged instead of waiting with it open.
    if (onPackage)
        packageStatementFailed(error, sql);
    else
        mainStatementFailed(error, sql);
}
