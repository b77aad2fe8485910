#include "com/model/DataModel/NoteShareHistory.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/EditTransaction.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QFileInfo>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <memory>

namespace {

using Self = NoteShareHistory;

const QString kInsert = QStringLiteral(R"(
    INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID, ByName, ToEmailID,
        FriendsEmailID, FriendsName, ShareType, NotificationType, isViewed, isNoteViewed,
        NoteID, NoteTitle, DbName, isSynced, isDeleted, isNoteDeleted, isContactUnfriended,
        FileName, FileSize, SharedOn)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?)
)");
const QString kStampShareId
    = QStringLiteral(R"(UPDATE ShareHistory SET ShareID = ? WHERE ShareHistoryID = ?)");
const QString kFetchedAndSeen
    = QStringLiteral(R"(UPDATE ShareHistory SET isNoteViewed = 1, isViewed = 1 WHERE NoteID = ?)");
const QString kUndeleted
    = QStringLiteral(R"(UPDATE ShareHistory SET isSynced = 0, isNoteDeleted = 0 WHERE NoteID = ?)");
const QString kDeleted = QStringLiteral(R"(
    UPDATE ShareHistory SET isSynced = 0, isNoteDeleted = 1, isNoteViewed = 0 WHERE NoteID = ?
)");
// The first row written of the share, received or sent.
const QString kPackageOfShare = QStringLiteral(R"(
    SELECT DbName, ByEmailID FROM ShareHistory WHERE ShareID = ? ORDER BY rowid LIMIT 1
)");

// Line breaks before and after, as the download toasts are shown.
QString framed(QLatin1StringView text)
{
    return QLatin1Char('\n') + text + QLatin1Char('\n');
}
const QString kNoteDoesNotExist = framed(QLatin1StringView("This note does not exist.."));
const QString kNoConnection
    = framed(QLatin1StringView("Oops.. Tovra finds no data connection. Please try again..."));
const QString kTransferError = framed(QLatin1StringView("An error occured... Please try again..."));

void toast(const QString &text)
{
    ToastNotification::ShowToastMessage(text);
}

void toastFailure(const QString &errorText)
{
    toast(Self::TOAST_PREFIX + errorText);
}

// 36 characters, without the device prefix of record ids.
QString newShareId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Runs one statement on the blocking alert connection; a failure shows the
// class's toast.
bool runOnAlertDb(const QString &sql, const QVariantList &params, SqliteResult *result = nullptr)
{
    const auto db = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!db) {
        toastFailure(Self::NO_ALERT_DATABASE);
        return false;
    }
    if (!db->run(sql, params, result)) {
        toastFailure(db->error().message);
        return false;
    }
    return true;
}

bool isChatActive()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens()
        && stage->screens()->activeScreenName() == Self::USER_CHAT_VIEW;
}

// The download's transaction is the note store's: its tracker knows a BEGIN
// the pop-up issued that has not answered yet.
void rollbackConnection()
{
    EditTransaction::instance().rollback();
}

void removeDownloadPopup()
{
    AppModel &model = AppModel::getInstance();
    QWidget *top = model.topPopup();
    if (!top || top->objectName() != Self::DOWNLOADING_SHARED_NOTE_POPUP)
        return;
    model.removePopup(top);
    if (auto *popup = qobject_cast<Popup *>(top))
        popup->close();
    else
        top->close();
}

void endDownload(const QString &toastText)
{
    rollbackConnection();
    removeDownloadPopup();
    toast(toastText);
}

// Counts the retrievals begun, so a delayed hand-over knows its own.
quint64 retrievalsBegun = 0;

void handOver(const QString &packageName, const QString &sender)
{
    // The retrieval ended while the package was on its way (its pop-up went
    // and rolled back): a merge now would write outside any transaction.
    if (!AppModel::getInstance().isMergingShareDB)
        return;
    if (!SharedNoteMerge::start(packageName, sender))
        endDownload(Self::TOAST_PREFIX + Self::NO_MERGE);
}

// A package worth merging: on the device and not empty (a file of 0 bytes
// is what an earlier attempt that failed leaves).
bool isOnDevice(const QString &packageName)
{
    const QString path = SharePackageFile::locate(packageName);
    return !path.isEmpty() && QFileInfo(path).size() > 0;
}

// Waits on the push wrapper for the one answer to a package request. It
// belongs to the wrapper, so it goes when the wrapper goes, and removes
// itself after the final answer.
class PackageDownload : public QObject
{
public:
    PackageDownload(QString packageName, QString sender, GCM *gcm)
        : QObject(gcm)
        , m_packageName(std::move(packageName))
        , m_sender(std::move(sender))
        , m_gcm(gcm)
    {
    }

    // The wrapper takes the fetch down with it: nothing is transferred then.
    ~PackageDownload() override { fetched(); }

    // While it listens, an abort of the retrieval may stop the transfer.
    bool listen()
    {
        m_fetching = m_gcm->listenForAnswer(this, &PackageDownload::onAnswer);
        if (m_fetching)
            SharedNoteMerge::setPackageFetchRunning(true);
        return m_fetching;
    }

    void onAnswer(const GCMEvent &event)
    {
        const GCMAnswer answer = m_gcm->takeAnswer(event, this, &PackageDownload::onAnswer);
        // A progress report is not the package: the download goes on.
        if (answer.isProgress())
            return;
        fetched();
        deleteLater();
        AppModel &model = AppModel::getInstance();
        if (answer.kind() == GCMAnswer::Kind::NoInternetConnection) {
            endDownload(kNoConnection);
        } else if (answer.kind() == GCMAnswer::Kind::Error) {
            endDownload(kTransferError);
        } else if (answer.text() == Self::ABORT_SUCCESSFUL) {
            // The user stopped it: no package to open. The merge's own cancel
            // ending, so the pop-up rolls back and closes.
            model.isMergingCancelled = true;
            model.dispatchEvent(AppModelEvent::MERGE_CANCELLED);
        } else {
            model.SyncStatus = Self::UPDATING_DATA;
            if (isOnDevice(m_packageName))
                handOver(m_packageName, m_sender);
            else
                endDownload(kTransferError);
        }
    }

private:
    void fetched()
    {
        if (m_fetching)
            SharedNoteMerge::setPackageFetchRunning(false);
        m_fetching = false;
    }

    QString m_packageName;
    QString m_sender;
    GCM *m_gcm;
    bool m_fetching = false;
};

// The sender's address goes into a field of the transfer request.
bool isSafeSender(const QString &sender)
{
    return !sender.isEmpty() && !sender.contains(QLatin1Char('^'))
        && std::none_of(sender.cbegin(), sender.cend(),
            [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

QString NoteShareHistory::insertShareIntoHistory(int shareID, const QString &title,
    const QString &toEmail, const QString &toName, const QString &dbName,
    const QString &notificationType, const QString &fileName, int fileSize)
{
    AppModel &model = AppModel::getInstance();
    const QString id = newShareId();
    model.ChatMessageID = id;
    const QString noteId = notificationType == NOTE ? model.noteID : newShareId();
    if (!runOnAlertDb(kInsert,
            { id, shareID, model.gcmRegisteredEmailID, model.gcmRegisteredUsername, toEmail,
                toEmail, toName, QString(SHARED), notificationType, noteId, title, dbName, fileName,
                fileSize, DataAccess::stampNow() }))
        return QString();
    if (isChatActive())
        DataAccess::answerChanged();
    return id;
}

void NoteShareHistory::updateShareIntoHistory(const QString &shareHistoryID, const QString &shareID)
{
    if (shareHistoryID.isEmpty()) {
        toastFailure(REFUSED_ROW_ID);
        return;
    }
    const std::optional<qint64> id = serverShareId(shareID);
    if (!id) {
        toastFailure(REFUSED_SHARE_ID);
        return;
    }
    runOnAlertDb(kStampShareId, { *id, shareHistoryID });
}

void NoteShareHistory::updateShareHistoryStatus(const QString &noteID)
{
    runOnAlertDb(kFetchedAndSeen, { noteID });
}

void NoteShareHistory::updateIsNoteDeletedStatus(const QString &noteID)
{
    runOnAlertDb(kUndeleted, { noteID });
}

void NoteShareHistory::markNoteDeleted(const QString &noteID)
{
    runOnAlertDb(kDeleted, { noteID });
}

void NoteShareHistory::getDbToMerge(const QString &shareID)
{
    AppModel &model = AppModel::getInstance();
    const quint64 retrieval = ++retrievalsBegun;
    // Unstamped sent rows carry ShareID 0: an id read as 0 would pick one.
    const std::optional<qint64> id = serverShareId(shareID);
    if (!id) {
        endDownload(TOAST_PREFIX + REFUSED_SHARE_ID);
        return;
    }
    SqliteResult found;
    if (!runOnAlertDb(kPackageOfShare, { *id }, &found)) {
        // Toasted already; the pop-up would otherwise wait for good.
        rollbackConnection();
        removeDownloadPopup();
        return;
    }
    if (found.rows.isEmpty()) {
        model.SyncStatus = FILE_NOT_FOUND;
        endDownload(kNoteDoesNotExist);
        return;
    }
    const QVariantMap &row = found.rows.first();
    // Both were written by the native side from what the server sent.
    const QString packageName = SharePackageFile::safeBaseName(row.value("DbName").toString());
    if (packageName.isEmpty()) {
        endDownload(TOAST_PREFIX + REFUSED_PACKAGE_NAME);
        return;
    }
    const QString sender = row.value("ByEmailID").toString();
    if (!isSafeSender(sender)) {
        endDownload(TOAST_PREFIX + REFUSED_SENDER);
        return;
    }
    model.sharedDbName = packageName;

    if (isOnDevice(packageName)) {
        model.SyncStatus = STARTING_DB_MERGE;
        QTimer::singleShot(MERGE_DELAY_MS, &model, [packageName, sender, retrieval] {
            // A later retrieval has its own hand-over.
            if (retrieval == retrievalsBegun)
                handOver(packageName, sender);
        });
        return;
    }

    model.SyncStatus = DOWNLOADING_FILE;
    GCM *gcm = model.gcmLib ? model.gcmLib : model.renewGcmLib();
    auto *download = new PackageDownload(packageName, sender, gcm);
    // One request waits for an answer at a time: a handler already waiting
    // takes this answer too.
    if (!download->listen())
        delete download;
    gcm->FileTransfer(GCMRequestText::fileTransfer(
        packageName, packageName, sender, GCMRequestText::DOWNLOAD_SHARED_DB));
}

std::optional<qint64> NoteShareHistory::serverShareId(const QString &text)
{
    if (text.isEmpty() || !std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.isDigit() && c.unicode() < 128;
        }))
        return std::nullopt;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}
