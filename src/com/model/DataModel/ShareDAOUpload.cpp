// The package upload: the note's files, then the package under a unique
// name; and the shared-notes list and the viewed check of the same object.
#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/FileTransferProtocol.h"
#include "com/model/DataModel/NoteShareHistory.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/SharePackageWork.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <iterator>

namespace {

using Protocol = FileTransferProtocol;
using Outcome = FileTransferProtocol::Outcome;

constexpr DataAccess::Dao kDao { ShareDAO::TOAST_PREFIX };

constexpr QLatin1StringView kShowProgressStatus { "showProgressStatus" };
constexpr QLatin1StringView kShareUploadStatus { "shareUploadStatus" };
constexpr QLatin1StringView kShareDBnUpload { "shareDBnUpload" };
constexpr QLatin1StringView kUploadingFiles { "Uploading file... " };
constexpr QLatin1StringView kSendingNote { "Sending note..." };
constexpr QLatin1StringView kNoConnectionToast { "\nOops.. Tovra finds no data connection\n" };
// Taken from the delay table, so the limit follows its length: three delays give three repeats.
constexpr int kRepeats = int(std::size(SharePackageWork::REPEAT_DELAYS_MS));

// A missing or NULL column reads as an empty text, so callers get no separate sign of it.
QString text(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1StringView(column)).toString();
}

void raise(QLatin1StringView event)
{
    AppModel::getInstance().dispatchEvent(event);
}

void setStatus(const QString &status)
{
    AppModel::getInstance().SyncStatus = status;
    raise(kShareUploadStatus);
}

// Raises the same event as setStatus(), so a listener cannot tell from the event which of the two
// AppModel fields moved. The field is set first because the event carries no value of its own.
void setProgress(int percent)
{
    AppModel::getInstance().progressStatus = percent;
    raise(kShareUploadStatus);
}

// Decides whether an attachment takes two requests, thumbnail then file, or goes straight to the
// file as VOICE and FILE do.
bool hasThumbnail(const QString &type)
{
    return type == Protocol::PICTURE || type == Protocol::VIDEO;
}

} // namespace

// --- Attachments ---------------------------------------------------------------

void SharePackageWork::selectUploads()
{
    // Everything left by the previous note is cleared ahead of the first early return, since the
    // same object serves several notes. A repeat still pending from the last note would otherwise
    // fire into this one.
    m_uploads.clear();
    m_index = 0;
    m_thumbUp = false;
    m_sentThumb = false;
    m_lastRequest.clear();
    m_repeats = 0;
    m_packageName.clear();
    m_packageCopyPath.clear();
    m_repeatTimer.stop();
    m_stage = UploadStage::Attachments;
    if (!m_package) {
        failed(ShareDAO::TOAST_PREFIX + QStringLiteral("the share package is not open"));
        return;
    }
    // A NULL id was never set by an upload: it travels like 0.
    package().execute(
        QStringLiteral("SELECT * FROM NoteAttachment WHERE AttachmentType IN "
                       "(?, ?, ?, ?) AND IFNULL(ServerFileID, 0) = 0 ORDER BY rowid"),
        { QString(Protocol::PICTURE), QString(Protocol::VOICE), QString(Protocol::VIDEO),
            QString(Protocol::FILE) },
        this,
        [this](SqliteResult result) {
            // The rows arrive later, by which time the share may have ended or been cancelled, so
            // both are tested before anything is sent.
            if (m_ended || cancelTest(QStringLiteral("getItemsForUpload")))
                return;
            m_uploads = std::move(result.rows);
            // With nothing to upload the package goes straight to its copy and kShowProgressStatus
            // is not raised; otherwise it is raised once here and once more in afterAttachment()
            // when the last file is done.
            if (m_uploads.isEmpty()) {
                copyPackage();
                return;
            }
            raise(kShowProgressStatus);
            setStatus(kUploadingFiles);
            nextAttachmentRequest();
        },
        [this](const SqliteError &error) { failedStatement(error); });
}

// Sends one request for the row at m_index, which must be below m_uploads.size(). A picture passes
// here twice: first with m_thumbUp false for its thumbnail, leaving m_index alone, then with
// m_thumbUp true for the file, which moves m_index on. A lone picture thus takes two requests to
// get from index 0 to 1, and afterAttachment() then finds 1 < 1 false and copies the package.
void SharePackageWork::nextAttachmentRequest()
{
    const QVariantMap &row = m_uploads.at(m_index);
    const QString type = text(row, "AttachmentType");
    const QString fileName = text(row, "FileName");
    const QString owner = AppModel::getInstance().gcmRegisteredEmailID;
    if (hasThumbnail(type) && !m_thumbUp) {
        m_sentThumb = true;
        send(Protocol::uploadThumb(fileName, type, owner), &SharePackageWork::onAttachmentReply);
        return;
    }
    m_sentThumb = false;
    if (!send(Protocol::uploadAllFiles(fileName, owner), &SharePackageWork::onAttachmentReply))
        return;
    // The position counts attachments, not thumbnails.
    setStatus(QStringLiteral("Uploading file %1 of %2, %3")
                  .arg(m_index + 1)
                  .arg(m_uploads.size())
                  .arg(Protocol::sizePart(row.value(QStringLiteral("ItemSize")).toLongLong())));
    // Both change as soon as the file request is out, not on its answer: recordServerFileId()
    // therefore reads the row at m_index - 1, and a repeat resends m_lastRequest instead of coming
    // back here. Dropping the flag makes the next picture start with its own thumbnail.
    m_thumbUp = false;
    ++m_index;
}

// False means the share was already ended here through failed(), so callers must return at once.
// True says only that the request was handed over; its result comes to handler.
bool SharePackageWork::send(
    const QString &request, void (SharePackageWork::*handler)(const GCMEvent &))
{
    if (request.isEmpty()) {
        // An empty field or a "^" would shift the fields the service reads.
        failed(ShareDAO::TOAST_PREFIX + QStringLiteral("a file name of the note cannot be sent"));
        return false;
    }
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm) {
        failed(QString(UPLOAD_FAILED_TOAST));
        return false;
    }
    // A different request gets the full set of repeats again. The repeats themselves bypass
    // send(), so their count stands.
    if (request != m_lastRequest)
        m_repeats = 0;
    m_lastRequest = request;
    // The handler is attached before the request goes out, so that an answer finds it waiting.
    // m_gcm keeps the wrapper for detach() and for repeats.
    if (gcm->listenForAnswer(this, handler))
        m_gcm = gcm;
    gcm->FileTransfer(request);
    return true;
}

// Works on the wrapper remembered in m_gcm; the QPointer turns null if that object is destroyed,
// and there is then nothing to remove.
void SharePackageWork::detach(void (SharePackageWork::*handler)(const GCMEvent &))
{
    if (m_gcm)
        m_gcm->removeEventListener(GCMEvent::REGISTER, this, handler);
}

// Waits 1000, 2000 and 4000 ms as m_repeats goes through 0, 1 and 2; at 3 the next bad answer ends
// the share. The timer sends whatever m_lastRequest holds when it fires, so that field must stay
// untouched while a repeat is pending.
void SharePackageWork::repeatOrGiveUp(void (SharePackageWork::*handler)(const GCMEvent &))
{
    // A service that keeps failing must not keep the share, and the user,
    // waiting for good: a few spaced repeats, then the share ends.
    if (m_repeats >= kRepeats) {
        failed(QString(UPLOAD_FAILED_TOAST));
        return;
    }
    const int delay = REPEAT_DELAYS_MS[m_repeats];
    ++m_repeats;
    // The previous repeat's lambda is removed first; left connected, it would run beside the new
    // one and send the request twice.
    m_repeatTimer.disconnect(this);
    connect(&m_repeatTimer, &QTimer::timeout, this, [this, handler] {
        if (m_ended)
            return;
        // Sent again on the wrapper that answered, where the handler waits.
        GCM *gcm = m_gcm ? m_gcm.data() : AppModel::getInstance().gcmLib;
        if (!gcm) {
            failed(QString(UPLOAD_FAILED_TOAST));
            return;
        }
        if (gcm->listenForAnswer(this, handler))
            m_gcm = gcm;
        gcm->FileTransfer(m_lastRequest);
    });
    m_repeatTimer.start(delay);
}

// Hears the answers to thumbnail, file and abort requests alike. Progress leaves the chain where
// it is; a final answer either schedules a repeat with the handler still attached, ends the share,
// or detaches and moves on to the id or the next request.
void SharePackageWork::onAttachmentReply(const GCMEvent &event)
{
    const Protocol::Reply reply
        = Protocol::classify(Protocol::Caller::AttachmentUpload, event.data);
    if (reply.outcome == Outcome::Progress) {
        if (m_stage == UploadStage::Attachments && !m_ended && reply.percent)
            setProgress(*reply.percent);
        return;
    }
    if (m_stage != UploadStage::Attachments || m_ended) {
        // Only the abort request of an object with no share running is
        // listened to here: its answer ends that share.
        detach(&SharePackageWork::onAttachmentReply);
        if (!m_ended
            && (reply.outcome == Outcome::Aborted || reply.outcome == Outcome::NoConnection))
            cancelled(QStringLiteral("abortFileUpload"));
        return;
    }
    switch (reply.outcome) {
    case Outcome::Repeat:
        repeatOrGiveUp(&SharePackageWork::onAttachmentReply);
        return;
    case Outcome::NoConnection:
        detach(&SharePackageWork::onAttachmentReply);
        ToastNotification::ShowToastMessage(kNoConnectionToast);
        cancelled(QStringLiteral("attachment upload"));
        return;
    case Outcome::Aborted:
        detach(&SharePackageWork::onAttachmentReply);
        cancelled(QStringLiteral("attachment upload"));
        return;
    case Outcome::Failed:
        failed(QString(UPLOAD_FAILED_TOAST));
        return;
    default:
        break;
    }
    // A usable answer has arrived, so a repeat still waiting must not send the request again.
    m_repeatTimer.stop();
    if (reply.thumbUploaded)
        m_thumbUp = true;
    if (m_sentThumb && !m_thumbUp) {
        // The thumbnail is not up: asking again at once, for ever, would
        // spin on a service that answers something else each time.
        repeatOrGiveUp(&SharePackageWork::onAttachmentReply);
        return;
    }
    // Detached before the next step, because that step's send() attaches the handler again.
    detach(&SharePackageWork::onAttachmentReply);
    // An id answers the full-file request just sent, never a thumbnail's.
    if (reply.serverFileId && !m_sentThumb && m_index > 0) {
        recordServerFileId(*reply.serverFileId);
        return;
    }
    // Reached after a thumbnail, whose file is still to be sent from the same row, and after a
    // file whose reply carried no id, where ServerFileID stays as it was.
    afterAttachment();
}

// Writes the id twice, on the package's connection and through kDao. The upload goes on from the
// package's write alone, because copyPackage() must find the id there; the other write is started
// without a handler.
void SharePackageWork::recordServerFileId(int serverFileID)
{
    const QString attachmentID = text(m_uploads.at(m_index - 1), "UNoteAttachmentID");
    package().execute(
        QStringLiteral("UPDATE NoteAttachment SET ServerFileID = ? WHERE UNoteAttachmentID = ?"),
        { serverFileID, attachmentID }, this,
        [this](SqliteResult) {
            if (m_ended)
                return;
            // After the last attachment the percentage is left where it is, as no further file
            // will raise it from 0.
            if (m_index < m_uploads.size())
                setProgress(0);
            afterAttachment();
        },
        [this](const SqliteError &error) { failedStatement(error); });
    ShareDAO::updateNoteAttachmentServerFileID(attachmentID, serverFileID);
}

void SharePackageWork::afterAttachment()
{
    if (m_index < m_uploads.size()) {
        nextAttachmentRequest();
        return;
    }
    raise(kShowProgressStatus);
    copyPackage();
}

// --- The package -----------------------------------------------------------------

void SharePackageWork::copyPackage()
{
    m_stage = UploadStage::Copy;
    // Tested before a name or folder is made, so a cancel at this point leaves no copy to remove.
    if (cancelTest(QStringLiteral("package copy")))
        return;
    // A fresh UUID keeps the name from meeting that of another upload. VACUUM INTO needs this too:
    // SQLite refuses a target file that already has content.
    m_packageName = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + ShareDAO::SHARE_PACKAGE_FILE;
    const QString folder = StorageLocations::mediaFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        failed(ShareDAO::TOAST_PREFIX + QStringLiteral("no media folder for the package copy"));
        return;
    }
    // Remembered before the statement runs, because the failure path needs it to find a partly
    // written file.
    m_packageCopyPath = QDir(folder).filePath(m_packageName);
    // Written by SQLite from the package's own connection: every write of the
    // upload is in it, whatever journal the package keeps, and a failed
    // copy leaves no half file behind (failed() removes it).
    package().execute(
        QStringLiteral("VACUUM INTO ?"), { m_packageCopyPath }, this,
        [this](SqliteResult) {
            if (m_ended)
                return;
            // The flag is read directly and not through cancelTest(), since the finished copy has
            // to be removed before cancelled() runs.
            if (AppModel::getInstance().isSharingCancelled) {
                removePackageCopy();
                cancelled(QStringLiteral("package copied"));
                return;
            }
            sendPackage();
        },
        [this](const SqliteError &error) { failedStatement(error); });
}

void SharePackageWork::sendPackage()
{
    // The stage changes before the request goes out, because onPackageReply() drops a final reply
    // that comes in any other stage.
    m_stage = UploadStage::Package;
    if (!send(Protocol::uploadPackage(m_packageName, AppModel::getInstance().gcmRegisteredEmailID),
            &SharePackageWork::onPackageReply))
        return;
    setStatus(kSendingNote);
}

// May be called more than once, or before a copy was made: the empty path makes it do nothing.
void SharePackageWork::removePackageCopy()
{
    if (!m_packageCopyPath.isEmpty())
        QFile::remove(m_packageCopyPath);
    m_packageCopyPath.clear();
}

// Unlike onAttachmentReply() it detaches on a final reply even when a repeat follows; the timer in
// repeatOrGiveUp() attaches it again. The cancel flag is tested ahead of the outcome, so even a
// package that got through ends as a cancelled share once the flag is set.
void SharePackageWork::onPackageReply(const GCMEvent &event)
{
    const Protocol::Reply reply = Protocol::classify(Protocol::Caller::PackageUpload, event.data);
    if (reply.outcome == Outcome::Progress && !m_ended) {
        // Progress never ends the upload: the handler waits on.
        if (reply.percent)
            setProgress(*reply.percent);
        return;
    }
    detach(&SharePackageWork::onPackageReply);
    if (m_ended || m_stage != UploadStage::Package)
        return;
    // A cancelled share leaves no copy in the user's media folder either.
    if (AppModel::getInstance().isSharingCancelled) {
        removePackageCopy();
        cancelled(QStringLiteral("package upload"));
        return;
    }
    switch (reply.outcome) {
    case Outcome::Repeat:
        repeatOrGiveUp(&SharePackageWork::onPackageReply);
        return;
    case Outcome::NoConnection:
        ToastNotification::ShowToastMessage(kNoConnectionToast);
        removePackageCopy();
        cancelled(QStringLiteral("package upload"));
        return;
    case Outcome::Aborted:
        removePackageCopy();
        cancelled(QStringLiteral("package upload"));
        return;
    case Outcome::Failed:
        failed(QString(UPLOAD_FAILED_TOAST));
        return;
    default:
        break;
    }
    m_repeatTimer.stop();
    // The share is marked over before the event below, whose listeners may start the next note on
    // this same object; set afterwards, these fields would overwrite that note's state.
    m_ended = true;
    m_stage = UploadStage::Idle;
    removePackageCopy();
    // The connection holds the file: closed before it goes.
    m_package->close();
    if (const QString path = ShareDAO::sharePackagePath(); !path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
    // Set before the event so that listeners find the uploaded name, which is the unique one and
    // not the package's local path.
    AppModel::getInstance().sharedDbName = m_packageName;
    raise(kShareDBnUpload);
}

// Asks the service to stop and leaves the ending to its answer; nothing is cancelled here.
// onAttachmentReply() is attached even during the package stage, where its branch for other stages
// turns an Aborted reply into cancelled().
void SharePackageWork::abortUpload()
{
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm)
        return;
    // A running share's handler, when one waits, hears the answer.
    if (gcm->listenForAnswer(this, &SharePackageWork::onAttachmentReply))
        m_gcm = gcm;
    gcm->FileTransfer(Protocol::CANCEL_UPLOAD);
}

// --- ShareDAO ----------------------------------------------------------------------

void ShareDAO::uploadSharePackage()
{
    // The order matters: selectUploads() queries through the package connection, so a fresh one
    // must be in place and opened first.
    SharePackageWork &w = work();
    w.reopenPackage();
    w.package().open(sharePackagePath(), SqliteConnection::ReadWrite);
    w.selectUploads();
}

void ShareDAO::updateNoteAttachmentServerFileID(const QString &attachmentID, int serverFileID)
{
    kDao.write(
        QStringLiteral("UPDATE NoteAttachment SET ServerFileID = ? WHERE UNoteAttachmentID = ?"),
        { serverFileID, attachmentID });
}

// The subquery filters before it groups, so a deleted row does not hide an older one: with rowids
// 3 and 7 live and 9 deleted for one note, row 7 is listed. Without a query result nothing is
// answered, while a query that matches no row still answers with an empty list.
void ShareDAO::getAllSharedNotes(const QString &shareType)
{
    // Each note's last stored row, picked by its rowid: a bare column beside
    // an aggregate would come from whichever row SQLite liked.
    auto rows = run(heldConnection(),
        QStringLiteral("SELECT s.*, s.rowid AS rowid FROM ShareHistory s WHERE s.rowid IN "
                       "(SELECT MAX(rowid) FROM ShareHistory WHERE ShareType = ? AND "
                       "NotificationType = ? AND isDeleted = 0 GROUP BY NoteID) "
                       "ORDER BY s.rowid DESC"),
        { shareType, QStringLiteral("NOTE") });
    if (!rows)
        return;
    // Read once, so that all rows of one answer are converted in the same zone.
    const QTimeZone zone = Clock::zone();
    for (QVariantMap &row : *rows)
        row.insert(QStringLiteral("SharedDateTime"),
            localDate(row.value(QStringLiteral("SharedOn")), zone));
    answer(TovraEvent::TOVRA_EVENT, SHARED_NOTES, GET_ALL_SHARED_NOTES, std::move(*rows));
}

// Looks at the newest row for this share and note. A viewed note goes to getNoteInfo() even during
// a merge; an unviewed one leads to the download pop-up unless a merge is running. With no such
// row nothing happens.
void ShareDAO::isSharedNoteViewed(const QString &shareID, const QString &noteID)
{
    // ShareID is a whole number; a text bound against it matches only by
    // the column's affinity, so a number is bound when the text is one.
    bool isNumber = false;
    // A text such as " 42 " is bound as 42; one that is empty, has letters or overflows 64 bits
    // leaves isNumber false and is bound unchanged.
    const qint64 shareNumber = shareID.trimmed().toLongLong(&isNumber);
    const auto rows = run(heldConnection(),
        QStringLiteral("SELECT isNoteViewed FROM ShareHistory WHERE ShareID = ? AND NoteID = ? "
                       "ORDER BY rowid DESC LIMIT 1"),
        { isNumber ? QVariant(shareNumber) : QVariant(shareID), noteID });
    if (!rows || rows->isEmpty())
        return;
    if (rows->first().value(QStringLiteral("isNoteViewed")).toBool()) {
        NotesDAO().getNoteInfo(noteID);
        return;
    }
    if (AppModel::getInstance().isMergingShareDB) {
        ToastNotification::ShowToastMessage(NoteShareHistory::MERGE_RUNNING);
        return;
    }
    OptionDataClass data;
    data.Action = OPEN_DOWNLOAD_POPUP;
    data.Mode = START_SHARE_DOWNLOAD;
    // selContextID carries the share and Type the note, so the receiver gets both ids in one
    // broadcast.
    data.selContextID = shareID;
    data.Type = noteID;
    data.resultArrUnset = true;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}
