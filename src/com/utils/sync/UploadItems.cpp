/*
 * Sends the local files behind live attachment and clue rows to Dropbox, one kind after another
 * and one file at a time. An AppModel event starts a kind: its rows are read from the main
 * database, broadcast on the TovraEvent bus and taken up again as the work list. Two counters then
 * walk that list, and when it is done the next kind's event is dispatched. A file that fails is
 * put on the pending list for a later run and does not hold up the others. After the last kind the
 * waiting rows are marked synced and ITEMS_UPLOADED is announced.
 */
#include "com/utils/sync/UploadItems.h"

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/SyncFileNames.h"
#include "com/utils/sync/SyncRun.h"
#include "network/DropboxClient.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

// Decides which MediaFolder lookup localFileOf uses, findThumbnail or find.
enum class Place { Thumbnails, Media };

// One pass over the rows. The word keys the cloud folder, the file name rule and the pending
// entries; two kinds may read the same rows, as THUMB and PICTURE both do with PICTURE
// attachments, and send a different file for each.
struct Kind
{
    QLatin1StringView word;
    QLatin1StringView event;
    QLatin1StringView attachmentType; // empty: clue rows
    Place place;
    QLatin1StringView progress;
};

constexpr int kKinds = 7;
// The position in this table is the index startKind receives, and nextKind moves to the following
// one, so the order here is the upload order. kKinds has to be kept equal to the number of
// entries.
const Kind kKind[kKinds] = {
    { QLatin1StringView("THUMB"), AppModelEvent::UPLOAD_THUMB, QLatin1StringView("PICTURE"),
        Place::Thumbnails, QLatin1StringView("Uploading files - ") },
    { QLatin1StringView("PICTURE"), AppModelEvent::UPLOAD_PICTURE, QLatin1StringView("PICTURE"),
        Place::Media, QLatin1StringView("Uploading images - ") },
    { QLatin1StringView("VOICE"), AppModelEvent::UPLOAD_AUDIO, QLatin1StringView("VOICE"),
        Place::Media, QLatin1StringView("Uploading audio - ") },
    { QLatin1StringView("VIDEO"), AppModelEvent::UPLOAD_VIDEO, QLatin1StringView("VIDEO"),
        Place::Media, QLatin1StringView("Uploading video - ") },
    { QLatin1StringView("VIDEO_THUMB"), AppModelEvent::UPLOAD_VIDEO_THUMB,
        QLatin1StringView("VIDEO"), Place::Thumbnails,
        QLatin1StringView("Uploading video files - ") },
    { QLatin1StringView("FILE"), AppModelEvent::UPLOAD_FILE, QLatin1StringView("FILE"),
        Place::Media, QLatin1StringView("Uploading files - ") },
    { QLatin1StringView("RECOMMENDATION"), AppModelEvent::UPLOAD_RECOMMENDATION,
        QLatin1StringView(), Place::Thumbnails, QLatin1StringView("Uploading files - ") },
};

const QString kStarting = QStringLiteral("Uploading items to Dropbox ...");

// The file to send for a row: an existing file directly inside its folder,
// else empty. Names that are not plain never reach the file system.
QString localFileOf(const Kind &kind, const QString &rowFileName)
{
    // The check is made on the derived name, since that is the one looked up on disk and not the
    // name in the row.
    const QString name = UploadItems::fileNameOf(kind.word, rowFileName);
    if (!SyncFileNames::isPlainName(name))
        return QString();
    return kind.place == Place::Thumbnails ? MediaFolder::findThumbnail(name)
                                           : MediaFolder::find(name);
}

PendingSyncFiles::Entry pendingOf(const QString &kind, const QString &rowFileName)
{
    // The entry keeps the row's own name, not the name the file is sent under, because startKind
    // compares pending entries with names read from rows.
    return { PendingSyncFiles::Direction::Up, kind, rowFileName };
}

// A failed write of this step is shown while its run goes on.
auto shownWhileActive(int run)
{
    // Holds only the run number, so it can still be called after the uploader that issued the
    // write is gone.
    return [run](const SqliteError &error) {
        if (SyncRun::active(run))
            TovraEvent::getInstance().broadcast(
                TovraEvent::ON_ERROR, ErrorDataClass { error.message });
    };
}

} // namespace

// THUMB and RECOMMENDATION share one cloud folder. A kind not listed gives an empty string.
QString UploadItems::dropboxFolder(const QString &kind)
{
    static const QHash<QString, QString> folders {
        { QStringLiteral("THUMB"), QStringLiteral("Apps/TOVRA/Picture/Thumb") },
        { QStringLiteral("PICTURE"), QStringLiteral("Apps/TOVRA/Picture") },
        { QStringLiteral("VOICE"), QStringLiteral("Apps/TOVRA/Audio") },
        { QStringLiteral("VIDEO"), QStringLiteral("Apps/TOVRA/Video") },
        { QStringLiteral("VIDEO_THUMB"), QStringLiteral("Apps/TOVRA/Video/Thumb") },
        { QStringLiteral("FILE"), QStringLiteral("Apps/TOVRA/File") },
        { QStringLiteral("RECOMMENDATION"), QStringLiteral("Apps/TOVRA/Picture/Thumb") },
    };
    return folders.value(kind);
}

UploadItems::RowsQuery UploadItems::liveRowsOf(const QString &attachmentType)
{
    // An empty type selects the clue table. Its LocalThumbnail is aliased to FileName so that
    // startKind can read both results by the same field name.
    if (attachmentType.isEmpty())
        return { QStringLiteral(
                     "SELECT LocalThumbnail AS FileName, isSynced FROM NoteRecommendation "
                     "WHERE isDeleted = ? AND RecommendationType IN (?, ?)"),
            { 0, QStringLiteral("Images"), QStringLiteral("Videos") } };
    return { QStringLiteral("SELECT FileName, isSynced FROM NoteAttachment "
                            "WHERE AttachmentType = ? AND isDeleted = ?"),
        { attachmentType, 0 } };
}

QString UploadItems::fileNameOf(const QString &kind, const QString &rowFileName)
{
    if (kind == QLatin1String("PICTURE"))
        return MediaFolder::mediaNameOf(rowFileName);
    // An empty row name stays empty, so no thumbnail name is built out of nothing.
    if (kind == QLatin1String("VIDEO_THUMB"))
        return rowFileName.isEmpty() ? QString() : MediaFolder::videoThumbnailName(rowFileName);
    return rowFileName;
}

UploadItems::UploadItems(DropboxClient *client, QObject *parent)
    : QObject(parent)
    , m_run(SyncRun::current())
{
    AppModel &model = AppModel::getInstance();
    model.dropAPI = client;
    // Each run hears its own kind events; handlers of an earlier run that
    // are still about belong to an ended run and ignore them.
    for (int k = 0; k < kKinds; ++k) {
        // The index is captured by value, which gives each listener its own kind; the loop
        // variable is gone by the time an event arrives.
        model.addEventListener(
            QString(kKind[k].event), this, [this, k](const AppModelEvent &) { startKind(k); });
    }
}

// Covers deletion in the middle of a run, for instance by the parent; after finish or stop the
// listeners have already been removed.
UploadItems::~UploadItems()
{
    removeListeners();
}

void UploadItems::removeListeners()
{
    AppModel::getInstance().removeEventListeners(this);
    TovraEvent::getInstance().removeEventListeners(this);
}

void UploadItems::StartUploadingItems(bool uploadAll)
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    // Set before the event goes out, because startKind reads it.
    bUploadAll = uploadAll;
    AppModel::getInstance().SyncStatus = kStarting;
    AppModel::getInstance().dispatchEvent(QString(kKind[0].event));
}

void UploadItems::startKind(int kind)
{
    if (m_done || !SyncRun::active(m_run)) {
        stop();
        return;
    }
    m_kind = kind;
    const Kind &k = kKind[kind];
    strType = k.word;

    TovraEvent &bus = TovraEvent::getInstance();
    // Drops the listener of the previous kind, so that one list is not handled twice.
    bus.removeEventListeners(this);
    // Lets exactly one list through: onGetItems clears it and ignores lists that come while it is
    // false.
    m_awaitingItems = true;
    bus.addEventListener(
        QString(TovraEvent::UPLOAD_ITEM), this, [this](const TovraAbstractEvent &e) {
            if (const auto *rows = e.dataAs<QList<SyncFileRow>>())
                onGetItems(*rows);
        });

    // The rows of the kind that are not deleted, synced or not: waiting rows
    // (all of them in upload-all mode) are listed first, then the rows whose
    // file an earlier run left pending.
    const auto [sql, params] = UploadItems::liveRowsOf(QString(k.attachmentType));
    // Upload-all covers attachment rows alone. Clue rows, whose type is empty, still go by
    // isSynced.
    const bool all = bUploadAll && !k.attachmentType.isEmpty();
    const QString word = k.word;
    const int run = m_run;
    QPointer<UploadItems> self(this);
    DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection()->execute(
        sql, params, this,
        [self, run, all, word](const SqliteResult &result) {
            if (!self || !SyncRun::active(run))
                return;
            QStringList names;
            QStringList others;
            for (const QVariantMap &r : result.rows) {
                const QString name = r.value(QStringLiteral("FileName")).toString();
                (all || r.value(QStringLiteral("isSynced")).toInt() == 0 ? names : others) << name;
            }
            QList<SyncFileRow> rows;
            for (const QString &name :
                PendingSyncFiles::withPending(PendingSyncFiles::Direction::Up, word, names, others))
                rows.append({ name, word });
            // Index of the first row that is listed only because its file was pending. With 3
            // waiting rows and 2 pending ones it is 3, and rows 3 and 4 get a new stamp once
            // uploaded. It has to be set before the broadcast that leads to the uploads.
            self->m_firstLate = int(names.size());
            TovraEvent::getInstance().broadcast(QString(TovraEvent::UPLOAD_ITEM), rows);
        },
        [self, run](const SqliteError &error) {
            if (!self)
                return;
            const QString text = error.message;
            SyncRun::fail(run, [text](const QString &status) { return text + u'\n' + status; });
            // Tested a second time because handlers of the failure may have deleted this object.
            if (self)
                self->stop();
        });
}

void UploadItems::onGetItems(const QList<SyncFileRow> &rows)
{
    if (!m_awaitingItems)
        return;
    m_awaitingItems = false;
    TovraEvent::getInstance().removeEventListeners(this);
    objItem = rows;
    // itemCounter is the index of the next row to take, processedCounter the number of rows dealt
    // with. They differ by one only while a file is under way.
    itemCounter = 0;
    processedCounter = 0;
    if (objItem.isEmpty()) {
        nextKind();
        return;
    }
    // Goes through the event loop instead of calling directly, so a long list does not nest calls
    // and the interface can be served in between. With this as context, the call is dropped if the
    // object is destroyed first.
    QTimer::singleShot(1, this, &UploadItems::uploadItem);
}

void UploadItems::uploadItem()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    // Reached when the last row was passed over: both counters then equal the list size, and
    // checkIfUploaded moves on to the next kind.
    if (itemCounter >= objItem.size()) {
        checkIfUploaded();
        return;
    }
    const Kind &k = kKind[m_kind];
    const QString rowName = objItem.at(itemCounter).FileName;
    const QString path = localFileOf(k, rowName);
    if (path.isEmpty()) {
        // Missing, or a name that cannot be ours: it will never go up.
        PendingSyncFiles::remove(pendingOf(strType, rowName));
        passOver();
        return;
    }
    QFile file(path);
    QByteArray bytes;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        // readAll reports no failure by itself, so the error state and the length are both
        // checked; a partly read file must not be sent as if it were whole.
        read = file.error() == QFileDevice::NoError && bytes.size() == file.size();
    }
    if (!read) {
        // It is there but cannot be read now: the next run tries again.
        PendingSyncFiles::add(pendingOf(strType, rowName));
        passOver();
        return;
    }
    DropboxClient *client = SyncRun::client(m_run);
    if (!client) {
        stop();
        return;
    }
    // Shows the rows already dealt with, not the one being sent: for three pictures the texts run
    // from 0/3 to 2/3.
    AppModel::getInstance().SyncStatus
        = QString(k.progress) + QStringLiteral("%1/%2").arg(itemCounter).arg(objItem.size());
    QPointer<UploadItems> self(this);
    client->putFile(
        dropboxFolder(strType), fileNameOf(strType, rowName), bytes,
        [self](const QString &) {
            if (self)
                self->uploaded();
        },
        [self](const QString &faultText) {
            if (self)
                self->faultHandler(faultText);
        });
    // uploaded and faultHandler find their row at itemCounter - 1, so the counter must have moved
    // on before either of them runs.
    ++itemCounter;
}

void UploadItems::passOver()
{
    // Both counters advance together, since no answer will come for this row; otherwise the kind
    // could never be seen as complete.
    ++itemCounter;
    ++processedCounter;
    QTimer::singleShot(1, this, &UploadItems::uploadItem);
}

void UploadItems::uploaded()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    const int index = itemCounter - 1;
    // Clears an entry left by an earlier run, so the file is not listed as pending again.
    PendingSyncFiles::remove(pendingOf(strType, objItem.at(index).FileName));
    if (index >= m_firstLate)
        touchRowOf(objItem.at(index).FileName);
    ++processedCounter;
    checkIfUploaded();
}

// A file that an earlier run left behind went up only now, while its row
// travelled synced with an earlier copy: a device that merged that copy
// found no file and let it go. A newer stamp makes the row travel again, so
// such a device fetches the file with its next merge.
void UploadItems::touchRowOf(const QString &rowFileName)
{
    const Kind &k = kKind[m_kind];
    // Only the stamp changes. Where isSynced is equal on both sides, the merge prefers the later
    // LastModifiedDateTime, which is what makes the row win there.
    const QDateTime now = DataAccess::stampNow();
    auto async = DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
    // The conditions mirror those of liveRowsOf, so just the rows that could have listed this file
    // are stamped; several rows sharing the name are all stamped.
    if (k.attachmentType.isEmpty())
        async->execute(QStringLiteral("UPDATE NoteRecommendation SET LastModifiedDateTime = ? "
                                      "WHERE LocalThumbnail = ? AND isDeleted = ? "
                                      "AND RecommendationType IN (?, ?)"),
            { now, rowFileName, 0, QStringLiteral("Images"), QStringLiteral("Videos") }, nullptr,
            {}, shownWhileActive(m_run));
    else
        async->execute(
            QStringLiteral("UPDATE NoteAttachment SET LastModifiedDateTime = ? "
                           "WHERE AttachmentType = ? AND FileName = ? AND isDeleted = ?"),
            { now, QString(k.attachmentType), rowFileName, 0 }, nullptr, {},
            shownWhileActive(m_run));
}

void UploadItems::faultHandler(const QString &faultText)
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    // Noted before the report, because after the report this object may no longer exist.
    PendingSyncFiles::add(pendingOf(strType, objItem.at(itemCounter - 1).FileName));
    QPointer<UploadItems> self(this);
    SyncRun::report(m_run, [faultText](const QString &status) {
        return QStringLiteral("Upload Items ...\n") + faultText + u'\n' + status;
    });
    // A handler of the error may have closed the pop-up, and this with it.
    if (!self)
        return;
    // A failed file counts as dealt with, so the run continues with the next row.
    ++processedCounter;
    checkIfUploaded();
}

void UploadItems::checkIfUploaded()
{
    // With three rows, the second answer leaves the counters at 2 and 2, and the next upload is
    // scheduled; the third makes all three values 3 and the kind is complete.
    if (itemCounter == processedCounter && processedCounter == objItem.size()) {
        itemCounter = 0;
        processedCounter = 0;
        nextKind();
        return;
    }
    QTimer::singleShot(1, this, &UploadItems::uploadItem);
}

void UploadItems::nextKind()
{
    // The last index is 6; from there finish takes over instead of another event.
    if (m_kind + 1 < kKinds) {
        AppModel::getInstance().dispatchEvent(QString(kKind[m_kind + 1].event));
        return;
    }
    finish();
}

void UploadItems::finish()
{
    if (!SyncRun::active(m_run)) {
        stop();
        return;
    }
    // From here on a late kind event only leads to stop.
    m_done = true;
    removeListeners();
    // Every waiting row is synced now, whether its file went up or not:
    // files that did not are in the pending list.
    const auto onError = shownWhileActive(m_run);
    auto async = DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
    for (const QString &table :
        { QStringLiteral("NoteAttachment"), QStringLiteral("NoteRecommendation") }) {
        // Deleted rows keep their isSynced value. The clue table is updated without regard to
        // RecommendationType, so clues that have no file to send are marked as well. Both updates
        // are issued before the announcement below.
        async->execute(
            QStringLiteral("UPDATE %1 SET isSynced = ? WHERE isSynced = ? AND isDeleted = ?")
                .arg(table),
            { 1, 0, 0 }, nullptr, {}, onError);
    }
    SyncRun::announce(m_run, QStringLiteral("ITEMS_UPLOADED"));
    deleteLater();
}

// Ends the work without announcing ITEMS_UPLOADED and without marking rows as synced. It may be
// reached more than once, which does no harm: the flags are simply set again and Qt allows
// repeated deleteLater calls.
void UploadItems::stop()
{
    m_done = true;
    m_awaitingItems = false;
    removeListeners();
    deleteLater();
}
