/*
 * Fetches attachment files one kind at a time, and afterwards deletes the files of removed
 * attachments from Dropbox. Each kind is read from the database and broadcast as DOWNLOAD_ITEM,
 * which this same object listens for; it then works through the rows by timers and client
 * callbacks rather than in a loop. objItem, itemCounter and processedCounter are reused by each
 * pass and by the removal, so one pass has to be over before the next fills them. Long waits lie
 * between the steps, so they check again that the run noted at construction is still active. The
 * work ends in finish(), which announces the result, or in stop(), which does not.
 */
#include "com/utils/sync/DownloadItems.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/SyncFileNames.h"
#include "com/utils/sync/SyncRun.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "network/DropboxClient.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <utility>

namespace {

// One pass of the download. Two passes may read the same rows: THUMB and PICTURE both select
// PICTURE rows but fetch different files, so word, not attachmentType, is what the pending list is
// keyed on.
struct Kind
{
    QLatin1StringView word;
    QLatin1StringView attachmentType; // empty: clue rows
    QLatin1StringView stepText; // empty: the previous text stays
    QLatin1StringView fileText;
};

// m_kind indexes this table and nextKind() walks it from 0 to 6, so the order of the entries is
// the order of the download. The count has to match the entries: a larger one would add passes
// with an empty word.
constexpr int kKinds = 7;
const Kind kKind[kKinds] = {
    { QLatin1StringView("THUMB"), QLatin1StringView("PICTURE"),
        QLatin1StringView("Downloading images ..."), QLatin1StringView("Downloading files - ") },
    { QLatin1StringView("PICTURE"), QLatin1StringView("PICTURE"),
        QLatin1StringView("Downloading images ... ..."),
        QLatin1StringView("Downloading images - ") },
    { QLatin1StringView("VOICE"), QLatin1StringView("VOICE"),
        QLatin1StringView("Downloading audio ..."), QLatin1StringView("Downloading audio - ") },
    { QLatin1StringView("VIDEO"), QLatin1StringView("VIDEO"),
        QLatin1StringView("Downloading video ..."), QLatin1StringView("Downloading video - ") },
    { QLatin1StringView("VIDEO_THUMB"), QLatin1StringView("VIDEO"),
        QLatin1StringView("Downloading video ... ..."),
        QLatin1StringView("Downloading video files - ") },
    { QLatin1StringView("FILE"), QLatin1StringView("FILE"),
        QLatin1StringView("Downloading other attachments ..."),
        QLatin1StringView("Downloading file - ") },
    { QLatin1StringView("RECOMMENDATION"), QLatin1StringView(), QLatin1StringView(),
        QLatin1StringView("Downloading file - ") },
};

constexpr int kKindPauseMs = 200;
// Even this short pause returns to the event loop, so a long list of skipped names does not nest
// one call inside the other and the UI can repaint.
constexpr int kFilePauseMs = 1;

const QString kRemoving = QStringLiteral("Removing files ...");
const QString kEditing = QStringLiteral(
    "Download Items ...\nA note is being edited: finish or discard it, then sync again.\n");

PendingSyncFiles::Entry pendingOf(const QString &kind, const QString &rowFileName)
{
    return { PendingSyncFiles::Direction::Down, kind, rowFileName };
}

// Dropbox's answer for a path it has never held or no longer holds, as
// Dropbox words it: "Path '/Apps/TOVRA/Audio/a.m4a' not found".
bool saysNotFound(const QString &faultText, const QString &path)
{
    // The whole path is compared, not just the words "not found", so another error does not take
    // the file off the pending list. The path comes without a leading slash, which is added here,
    // and both sides are lowered so that a difference in case does not matter.
    return faultText.toLower().contains(
        (QStringLiteral("path '/") + path + QStringLiteral("' not found")).toLower());
}

bool isThumbnailKind(const QString &kind)
{
    return kind == QLatin1String("THUMB") || kind == QLatin1String("VIDEO_THUMB")
        || kind == QLatin1String("RECOMMENDATION");
}

// True only when the complete file stands under its final name; the caller treats false as a
// reason to ask for the file again.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    // The bytes go to a temporary file beside the target, which replaces the
    // target only once it is complete: a failed write leaves no part file.
    // A link of that name is replaced, never written through: it may lead
    // anywhere.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // After cancelWriting() the commit() cannot succeed: it only discards the temporary file, and
    // an existing target keeps its old content.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        out.commit();
        return false;
    }
    return out.commit();
}

} // namespace

// Also creates the folder the file goes to, and returns an empty string when that fails. fetched()
// takes an empty place as "not written", so the file stays pending.
QString DownloadItems::placeFor(const QString &kind, const QString &fileName)
{
    if (!SyncFileNames::isPlainName(fileName))
        return QString();
    if (isThumbnailKind(kind)) {
        const QString folder = MediaFolder::thumbnailFolder();
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return QString();
        return SyncFileNames::inside(folder, fileName);
    }
    // A media file already on the external root is overwritten where it lies; otherwise a second
    // copy would appear in the internal folder. Thumbnails have returned above and never get here.
    const QString external
        = MediaFolder::existingFileIn(StorageLocations::externalMediaFolder(), fileName);
    if (!external.isEmpty())
        return external;
    const QString internal = StorageLocations::internalMediaFolder();
    if (internal.isEmpty() || !QDir().mkpath(internal))
        return QString();
    return SyncFileNames::inside(internal, fileName);
}

// The run number is taken once, here. If another run starts later, this object still compares
// against its own and stops instead of working for the new one.
DownloadItems::DownloadItems(DropboxClient *client, QObject *parent)
    : QObject(parent)
    , m_run(SyncRun::current())
{
    AppModel::getInstance().dropAPI = client;
    TovraEvent &bus = TovraEvent::getInstance();
    bus.removeEventListeners(this);
    bus.addEventListener(
        QString(TovraEvent::DOWNLOAD_ITEM), this, [this](const TovraAbstractEvent &e) {
            if (const auto *rows = e.dataAs<QList<SyncFileRow>>())
                onGetItems(*rows);
        });
}

DownloadItems::~DownloadItems()
{
    // Entries fetched but still waiting for a full batch leave the list here, so destruction
    // midway does not cause them to be fetched again.
    writeFinished();
    TovraEvent::getInstance().removeEventListeners(this);
}

// On true the run has been failed and this object is already set to be deleted, so the caller must
// return at once.
bool DownloadItems::stopWhileEditing()
{
    // The edit's transaction holds the file's write lock: a write here
    // would block the UI for the busy timeout and then fail.
    if (!DatabaseConnectionManager::getInstance()
             ->openAsyncMainDatabaseConnection()
             ->inTransaction())
        return false;
    SyncRun::fail(m_run, [](const QString &status) { return kEditing + status; });
    stop();
    return true;
}

void DownloadItems::StartDownloadingItems()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    // The statements queued on the asynchronous connection (the marking of
    // the upload, the merge) go first: this step reads what they wrote.
    QPointer<DownloadItems> self(this);
    // The answer comes later, when this object may be gone or the run over, so both are checked
    // before any member is used.
    auto go = [self] {
        if (!self)
            return;
        if (!SyncRun::active(self->m_run)) {
            self->stop();
            return;
        }
        if (!self->stopWhileEditing())
            self->getNoteItems(0);
    };
    // The query's result does not matter: it serves as a marker in the queue, answered after the
    // statements queued before it. An error leads on just as a result does, since otherwise the
    // step would never begin.
    DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection()->execute(
        QStringLiteral("SELECT 1"), QVariantList(), this, [go](const SqliteResult &) { go(); },
        [go](const SqliteError &) { go(); });
}

// Starts one pass; kind is an index into kKind. A failed query fails the whole run, because going
// on would later mark rows as synced whose files were never asked for.
void DownloadItems::getNoteItems(int kind)
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    m_kind = kind;
    const Kind &k = kKind[kind];
    strItemType = k.word;
    // RECOMMENDATION has no step text, so the status of the pass before stays until its first
    // file.
    if (!k.stepText.isEmpty())
        AppModel::getInstance().SyncStatus = QString(k.stepText);
    itemCounter = 0;
    processedCounter = 0;

    // Rows not deleted, synced or not: the merged ones (isSynced 0) first,
    // then those whose file an earlier run could not fetch.
    const auto [sql, params] = UploadItems::liveRowsOf(QString(k.attachmentType));
    auto db = DatabaseConnectionManager::getInstance()->openSyncMainDatabaseConnection();
    SqliteResult result;
    if (!db || !db->run(sql, params, &result)) {
        const QString text = db ? db->errorText() : QStringLiteral("No database connection");
        SyncRun::fail(m_run, [text](const QString &status) { return text + u'\n' + status; });
        stop();
        return;
    }
    QStringList waiting;
    QStringList synced;
    for (const QVariantMap &r : result.rows) {
        const QString name = r.value(QStringLiteral("FileName")).toString();
        (r.value(QStringLiteral("isSynced")).toInt() == 0 ? waiting : synced) << name;
    }
    // The result is the waiting names followed by those synced names that are still pending. With
    // waiting a.jpg, synced b.jpg and c.jpg, and c.jpg and d.jpg pending, it gives a.jpg and
    // c.jpg; b.jpg is not asked for again, and d.jpg, having no live row, is dropped from the
    // list.
    m_rowNames = PendingSyncFiles::withPending(
        PendingSyncFiles::Direction::Down, strItemType, waiting, synced);
    QList<SyncFileRow> rows;
    // rows and m_rowNames must keep the same length and order, as one index is used for both. Only
    // the video thumbnail's name is derived here; a picture's media name is derived in
    // DownloadItem().
    for (const QString &name : std::as_const(m_rowNames)) {
        const bool videoThumb = strItemType == QLatin1String("VIDEO_THUMB");
        rows.append(
            { videoThumb ? UploadItems::fileNameOf(strItemType, name) : name, strItemType });
    }
    TovraEvent::getInstance().broadcast(QString(TovraEvent::DOWNLOAD_ITEM), rows);
}

void DownloadItems::onGetItems(const QList<SyncFileRow> &rows)
{
    // Once the removal has begun, objItem holds the files to delete, and a late broadcast must not
    // overwrite it.
    if (m_removing || !SyncRun::active(m_run))
        return;
    objItem = rows;
    if (objItem.isEmpty())
        QTimer::singleShot(kKindPauseMs, this, &DownloadItems::nextKind);
    else
        QTimer::singleShot(kKindPauseMs, this, &DownloadItems::DownloadItem);
}

void DownloadItems::DownloadItem()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    if (itemCounter >= objItem.size()) {
        checkIfDownloaded();
        return;
    }
    // itemCounter moves on as soon as the request is sent, so the callbacks carry this copy to
    // find their row.
    const int index = itemCounter;
    const QString rowName = m_rowNames.value(index);
    strFileName = strItemType == QLatin1String("PICTURE") ? MediaFolder::mediaNameOf(rowName)
                                                          : objItem.at(index).FileName;
    if (!SyncFileNames::isPlainName(strFileName)) {
        // No such file can be ours: passed over for good.
        record(index, false);
        // No request will answer for this row, so both counters are moved here; if only one were,
        // they would never meet and the pass could not end.
        ++itemCounter;
        ++processedCounter;
        checkIfDownloaded();
        return;
    }
    DropboxClient *client = SyncRun::client(m_run);
    if (!client) {
        stop();
        return;
    }
    AppModel::getInstance().SyncStatus = QString(kKind[m_kind].fileText)
        + QStringLiteral("%1/%2").arg(index + 1).arg(objItem.size());
    const QString path = UploadItems::dropboxFolder(strItemType) + u'/' + strFileName;
    QPointer<DownloadItems> self(this);
    // The metadata is asked for first because it supplies the revision getFile() needs and tells
    // whether the file was deleted. A deleted file counts as finished, with no download tried.
    client->metadataEntry(
        path,
        [self, index, path](const QString &rev, bool deleted) {
            if (!self)
                return;
            if (!SyncRun::active(self->m_run)) {
                self->stop();
                return;
            }
            // Counted when the metadata is answered, not when the bytes arrive. That is early
            // enough, since the counters are not compared until fileDone() runs after the
            // download.
            ++self->processedCounter;
            if (deleted) {
                self->fileDone(index, false);
                return;
            }
            DropboxClient *c = SyncRun::client(self->m_run);
            if (!c) {
                self->stop();
                return;
            }
            // Any failure here leaves the file pending, whatever its text: the metadata has just
            // shown that the file exists.
            c->getFile(
                path, rev,
                [self, index](const QByteArray &bytes) {
                    if (self)
                        self->fetched(index, bytes);
                },
                [self, index](const QString &) {
                    if (self)
                        self->fileDone(index, true);
                });
        },
        [self, index, path](const QString &faultText) {
            if (!self)
                return;
            ++self->processedCounter;
            self->fileDone(index, !saysNotFound(faultText, path));
        });
    ++itemCounter;
}

void DownloadItems::fetched(int index, const QByteArray &bytes)
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    // strItemType and strFileName still belong to this index, because the next file is not started
    // until fileDone() has run.
    const QString target = placeFor(strItemType, strFileName);
    fileDone(index, target.isEmpty() || !writeWhole(target, bytes));
}

// askAgain: not sent, not written or not answered for now, and the next run
// asks again. Otherwise the file leaves the list: fetched, or Dropbox holds
// no such file (the device that added the row never had it, or it was
// removed there), which asking again would not change; should that device
// send it later, it tells by a new stamp on the row.
void DownloadItems::fileDone(int index, bool askAgain)
{
    // Recorded before the run's check: a file written stays fetched.
    record(index, askAgain);
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    checkIfDownloaded();
}

// A failure is written to the list at once, while a success waits for its batch. If a run breaks
// off between the two, the worst outcome is a file fetched twice, not one forgotten.
void DownloadItems::record(int index, bool askAgain)
{
    const PendingSyncFiles::Entry entry = pendingOf(strItemType, m_rowNames.value(index));
    // Two rows may name one file: the later answer wins, as it would file by file.
    if (askAgain) {
        m_finished.removeAll(entry);
        PendingSyncFiles::add(entry);
        return;
    }
    // The entry may never have been on the list, as with a new row fetched at the first try;
    // remove() passes over such entries and writes nothing if none was listed.
    m_finished.append(entry);
    if (m_finished.size() >= filesPerListWrite)
        writeFinished();
}

// The batch is emptied before remove() gets it, so a second call, such as the destructor's after
// stop(), finds nothing to do.
void DownloadItems::writeFinished()
{
    // Should the write fail they stay listed, and the next run asks again.
    if (!m_finished.isEmpty())
        PendingSyncFiles::remove(std::exchange(m_finished, {}));
}

void DownloadItems::checkIfDownloaded()
{
    // With three rows, the counters stand at 2 and 2 after the second answer, so the next file is
    // scheduled; at 3 and 3 they equal the size, and the kind is done.
    if (itemCounter == processedCounter && processedCounter == objItem.size()) {
        writeFinished();
        QTimer::singleShot(kKindPauseMs, this, &DownloadItems::nextKind);
    } else {
        QTimer::singleShot(kFilePauseMs, this, &DownloadItems::DownloadItem);
    }
}

void DownloadItems::nextKind()
{
    if (m_kind + 1 < kKinds)
        getNoteItems(m_kind + 1);
    else
        downloadUpdateItems();
}

void DownloadItems::downloadUpdateItems()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    itemCounter = 0;
    processedCounter = 0;
    // Checked again because an edit may have been opened during the downloads, and the updates
    // below write to the database.
    if (stopWhileEditing())
        return;
    auto db = DatabaseConnectionManager::getInstance()->openSyncMainDatabaseConnection();
    for (const QString &table :
        { QStringLiteral("NoteAttachment"), QStringLiteral("NoteRecommendation") }) {
        // Rows whose file could not be fetched are marked synced too. Only the pending list still
        // remembers those files, which is why record() must have run for them before this point.
        // An error is broadcast, but the step goes on.
        if (!db->run(
                QStringLiteral("UPDATE %1 SET isSynced = ? WHERE isSynced = ? AND isDeleted = ?")
                    .arg(table),
                { 1, 0, 0 })) {
            TovraEvent::getInstance().broadcast(
                TovraEvent::ON_ERROR, ErrorDataClass { db->errorText() });
        }
    }
    if (AppModel::getInstance().isNewDevice) {
        finish();
        return;
    }
    getDeletedItems();
}

void DownloadItems::getDeletedItems()
{
    m_removing = true;
    auto db = DatabaseConnectionManager::getInstance()->openSyncMainDatabaseConnection();
    SqliteResult result;
    if (!db->run(QStringLiteral("SELECT FileName, AttachmentType FROM NoteAttachment "
                                "WHERE AttachmentType IN (?, ?, ?, ?) AND isSynced = ? "
                                "AND isDeleted = ?"),
            { QStringLiteral("VOICE"), QStringLiteral("PICTURE"), QStringLiteral("VIDEO"),
                QStringLiteral("FILE"), 2, 1 },
            &result)) {
        const QString text = QStringLiteral("DeletedItems Err > ") + db->errorText();
        SyncRun::fail(m_run, [text](const QString &status) { return text + u'\n' + status; });
        ToastNotification::ShowToastMessage(text);
        stop();
        return;
    }
    objItem.clear();
    for (const QVariantMap &r : result.rows) {
        const QString name = r.value(QStringLiteral("FileName")).toString();
        const QString type = r.value(QStringLiteral("AttachmentType")).toString();
        // A picture or a video yields two entries, the file itself and its thumbnail, so one
        // PICTURE row and one VOICE row make three deletions. Both entries keep the row's name;
        // the name on Dropbox is derived just before each deletion.
        objItem.append({ name, type });
        if (type == QLatin1String("PICTURE"))
            objItem.append({ name, QStringLiteral("THUMB") });
        else if (type == QLatin1String("VIDEO"))
            objItem.append({ name, QStringLiteral("VIDEO_THUMB") });
    }
    itemCounter = 0;
    processedCounter = 0;
    if (objItem.isEmpty()) {
        finish();
        return;
    }
    deleteUploadedItems();
}

void DownloadItems::deleteUploadedItems()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    if (itemCounter >= objItem.size())
        return;
    const SyncFileRow entry = objItem.at(itemCounter);
    ++itemCounter;
    AppModel::getInstance().SyncStatus = kRemoving;
    const QString name = UploadItems::fileNameOf(entry.AttachmentType, entry.FileName);
    if (!SyncFileNames::isPlainName(name)) {
        // Counted as done without a request, so that a name that is not plain never becomes part
        // of a path to delete.
        deleted();
        return;
    }
    deleteItemsOnDropbox(UploadItems::dropboxFolder(entry.AttachmentType) + u'/' + name);
}

void DownloadItems::deleteItemsOnDropbox(const QString &path)
{
    DropboxClient *client = SyncRun::client(m_run);
    if (!client) {
        stop();
        return;
    }
    QPointer<DownloadItems> self(this);
    // Gone or not, the entry is finished: a file left there does no harm.
    auto next = [self] {
        if (self)
            self->deleted();
    };
    // Success and failure take the same way on, so one file that cannot be deleted does not hold
    // up the rest or fail the run.
    client->deleteFile(path, next, [next](const QString &) { next(); });
}

void DownloadItems::deleted()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    ++processedCounter;
    // The same comparison as for downloads, but this is the only place where a removal that has
    // begun can end normally; deleteUploadedItems() merely returns when no entry is left.
    if (itemCounter == processedCounter && processedCounter == objItem.size()) {
        itemCounter = 0;
        processedCounter = 0;
        finish();
        return;
    }
    QTimer::singleShot(kFilePauseMs, this, &DownloadItems::deleteUploadedItems);
}

void DownloadItems::finish()
{
    // The listener goes before the announcement, so nothing set off by it can start this object
    // again while its deletion is still pending.
    TovraEvent::getInstance().removeEventListeners(this);
    SyncRun::announce(m_run, QStringLiteral("ITEM_DOWNLOADED"));
    deleteLater();
}

// Reports nothing itself: a caller with an error to show calls SyncRun::fail() first. The finished
// entries are written at once, since deleteLater() destroys the object only when control is back
// in the event loop.
void DownloadItems::stop()
{
    writeFinished();
    TovraEvent::getInstance().removeEventListeners(this);
    deleteLater();
}
