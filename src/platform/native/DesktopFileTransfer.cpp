#include "native/DesktopFileTransfer.h"

#include "native/AlertRowOps.h"
#include "network/HttpSession.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"
#include "storage/PlainFileName.h"
#include "thread/OffThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1StringView kThumbPrefix { "th_" };
constexpr QLatin1StringView kPicturePrefix { "temp_" };
constexpr QLatin1StringView kServerFiles { "TovraServerFiles" };
constexpr QLatin1StringView kChatThumbnails { "FN" };
constexpr QLatin1StringView kPackageFolder { "frmServer" };
constexpr QLatin1StringView kMediaFolderName { "tovra" };
constexpr QLatin1StringView kProgress { "TRANSFER_PROGRESS^" };
constexpr QLatin1StringView kAborted { "ABORT_SUCCESSFUL" };
constexpr QLatin1StringView kMalformed { "FILE_TRANSFER_ERROR" };

// The server takes files up to this size; a download is cut off past it.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;
// No byte either way for this long: the transfer has failed.
constexpr int kStallMs = 30000;

// How start() treats a word: Upload and Download create jobs, Refused is answered with the row's
// failure word, and the two cancel kinds stop running jobs.
enum class Direction { Upload, Download, Refused, CancelUploads, CancelDownloads };

struct Action
{
    QLatin1StringView word;
    Direction direction;
    // Whether percentages are sent before the final word.
    bool reportsProgress;
    // The word of UPLOAD_ALL_FILES ends in "^" because finishUpload() appends the file's id to it.
    QLatin1StringView done; // the final word of a transfer that went well
    QLatin1StringView failed; // the final word of one that did not
};

// Every action word of a "FileTransfer" request, with its answers.
constexpr Action kActions[] = {
    { "UPLOAD_THUMB"_L1, Direction::Upload, true, "THUMB_UPLOADED"_L1, "THUMB_UPLOAD_ERROR"_L1 },
    { "UPLOAD_ALL_FILES"_L1, Direction::Upload, true, "FILE_UPLOADED^"_L1, "FILE_UPLOAD_ERROR"_L1 },
    { "UPLOAD"_L1, Direction::Upload, false, "UPLOAD_SUCCESSFUL"_L1, "UPLOAD_ERROR"_L1 },
    { "UPLOAD_PROFILE_PIC"_L1, Direction::Upload, false, "PROFILE_PIC_UPLOADED"_L1,
        "PROFILE_PIC_UPLOAD_ERROR"_L1 },
    { "UPLOAD_GROUP_PROFILE_PIC"_L1, Direction::Upload, false, "FILE_UPLOADED"_L1,
        "GROUP_PROFILE_PIC_UPLOAD_ERROR"_L1 },
    // A bare download names no folder to put the file in.
    { "DOWNLOAD"_L1, Direction::Refused, false, {}, "DOWNLOAD_ERROR"_L1 },
    { "THUMB_DOWNLOAD"_L1, Direction::Download, true, "THUMB_DOWNLOAD"_L1,
        "THUMB_DOWNLOAD_ERROR"_L1 },
    { "DOWNLOAD_SHARED_DB"_L1, Direction::Download, false, "SHARED_DB_DOWNLOADED"_L1,
        "SHARED_DB_DOWNLOAD_ERROR"_L1 },
    { "DOWNLOAD_SERVER_FILES"_L1, Direction::Download, true, "FILE_DOWNLOADED"_L1,
        "FILE_DOWNLOAD_ERROR"_L1 },
    { "CANCEL_S3_UPLOAD"_L1, Direction::CancelUploads, false, kAborted, kAborted },
    { "CANCEL_S3_DOWNLOAD"_L1, Direction::CancelDownloads, false, kAborted, kAborted },
};

// Matches the whole word, so "UPLOAD" and "UPLOAD_THUMB" stay apart. The result points into a
// static table, which is why a job can keep it for as long as it runs.
const Action *actionNamed(const QString &word)
{
    for (const Action &a : kActions) {
        if (word == a.word)
            return &a;
    }
    return nullptr;
}

// One plain file name: no folder part, nothing that climbs out of a folder,
// no control character, nothing that would split a request field.
bool isPlainName(const QString &name)
{
    return isPlainFileName(name, 200, u"^");
}

QString withoutThumbPrefix(const QString &name)
{
    return name.startsWith(kThumbPrefix) ? name.mid(kThumbPrefix.size()) : name;
}

// The existing regular file of that name directly inside folder (a link
// that leads elsewhere does not count); "" otherwise.
QString existingFileIn(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !isPlainName(name))
        return {};
    // Both sides are resolved before they are compared, so a folder that is itself reached through
    // a link still matches its files.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(QDir(folder).filePath(name));
    const QString real = file.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a missing folder or file
    // drops out here.
    if (root.isEmpty() || real.isEmpty() || !file.isFile()
        || QFileInfo(real).absolutePath() != root)
        return {};
    return real;
}

// "" for an owner or name the store would not take.
QString filesPath(const QString &owner, const QString &name)
{
    // Owner and name are tested apart because the slash between them is added here: "FN" and
    // "th_a.jpg" become "FN/th_a.jpg" under the store's path.
    if (!isPlainName(owner) || !isPlainName(name))
        return {};
    return ServerWire::FilesPath + owner + u'/' + name;
}

// The part after the prefix, when it is one plain name.
bool splitsAs(const QString &path, QLatin1StringView prefix, QString *rest)
{
    if (!path.startsWith(prefix))
        return false;
    *rest = path.mid(prefix.size());
    // Tests just for an empty rest. The caller judges its form, since a stored file's rest holds
    // an owner, a slash and a name.
    return !rest->isEmpty();
}

// A server path a fetch op may name: a picture or a stored file, no more.
bool isFetchablePath(const QString &path)
{
    QString rest;
    if (splitsAs(path, ServerWire::UserPicturePath, &rest)
        || splitsAs(path, ServerWire::GroupPicturePath, &rest))
        return isPlainName(rest);
    if (splitsAs(path, ServerWire::FilesPath, &rest)) {
        // Exactly an owner and a name: "a/b" passes, "a" and "a/b/c" do not.
        const QStringList parts = rest.split(u'/');
        return parts.size() == 2 && isPlainName(parts.at(0)) && isPlainName(parts.at(1));
    }
    return false;
}

// A file's server id, as a store answers an upload: decimal digits only.
qint64 fileIdOf(const QByteArray &body)
{
    const QByteArray digits = body.trimmed();
    // Any number of 18 digits fits a qint64, so the conversion cannot overflow. A body of "42"
    // with a line break gives 42; "-1", "4a" and an empty body give 0, which the caller takes as
    // no id.
    if (digits.isEmpty() || digits.size() > 18
        || !std::all_of(
            digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return digits.toLongLong();
}

// The part of an address before "@" when it can name one file by itself.
QString pictureBaseName(const QString &email)
{
    // Text without an "@" is taken whole.
    const QString local = email.section(u'@', 0, 0);
    return isPlainName(local) ? local : QString();
}

// Renames over an existing file in one step, as POSIX rename does.
bool replaceFile(const QString &from, const QString &to)
{
    // QFile::rename() refuses an existing target, hence the C function. The part file lies beside
    // its target, so the rename stays within one folder.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Every buddy's picture of the alert database, once for each local name:
// its server name and the file it goes to.
DesktopFileTransfer::BuddyPictureNames buddyPictureNames(const QString &alertDatabasePath)
{
    DesktopFileTransfer::BuddyPictureNames pictures;
    SqliteConnection db;
    SqliteResult result;
    if (db.open(alertDatabasePath, SqliteConnection::ReadOnly) && db.setBusyTimeout(5000)
        && db.run(QStringLiteral("SELECT EmailID, ProfilePicName FROM TOVRAContacts "
                                 "WHERE ProfilePicName IS NOT NULL AND ProfilePicName <> '' "
                                 "ORDER BY RowID"),
            {}, &result)) {
        QSet<QString> taken;
        for (const QVariantMap &row : std::as_const(result.rows)) {
            const QString picture = row.value(QStringLiteral("ProfilePicName")).toString();
            const QString base = pictureBaseName(row.value(QStringLiteral("EmailID")).toString());
            if (base.isEmpty() || !isPlainName(picture) || taken.contains(base))
                continue;
            taken.insert(base);
            pictures.append({ picture, base + u".jpg"_s });
        }
    }
    db.close();
    return pictures;
}

} // namespace

struct DesktopFileTransfer::Private
{
    explicit Private(DesktopFileTransfer *owner)
        : q(owner)
    {
    }

    struct Job
    {
        const Action *action = nullptr; // null: a picture fetch
        std::unique_ptr<NetworkAccess::Reply> reply;
        QFile part; // a download's "<target>.part"
        QString target;
        qint64 limit = kMaxFileBytes;
        qint64 received = 0;
        int lastPercent = 0;
        bool failedWrite = false;
        // Fetches: whether it went well, and whether the server gave no
        // answer at all (refused, unreachable, hung up).
        std::function<void(bool ok, bool unanswered)> done;
    };

    DesktopFileTransfer *q;
    HttpSession network;
    QUrl base;
    QString install;
    QString key;
    QString media;
    QString thumbnails;
    QString storage;
    std::vector<std::unique_ptr<Job>> jobs;

    // An answer from the event loop, after the call that caused it.
    void post(const QString &text)
    {
        // The service is also the context object, so an answer still queued when it is destroyed
        // is dropped.
        QMetaObject::invokeMethod(
            q, [q = q, text] { Q_EMIT q->answer(text); }, Qt::QueuedConnection);
    }

    // Where an item may lie, the media folder first. With storage "/s" and media "/s/tovra" both
    // name one folder, and it is listed once.
    QStringList mediaFolders() const
    {
        QStringList folders;
        if (!media.isEmpty())
            folders.append(media);
        if (!storage.isEmpty()) {
            const QString inner = QDir(storage).filePath(kMediaFolderName);
            if (QDir::cleanPath(inner) != QDir::cleanPath(media))
                folders.append(inner);
        }
        return folders;
    }

    QString findMedia(const QString &name) const
    {
        // The first match wins, so a name present in both folders resolves to the media folder's
        // file.
        for (const QString &folder : mediaFolders()) {
            const QString path = existingFileIn(folder, name);
            if (!path.isEmpty())
                return path;
        }
        return {};
    }

    // With media at "/s/tovra" inside storage "/s" the answer is "/s"; with media at "/m"
    // elsewhere it is "/m/frmServer". The result is empty when neither folder is set, and
    // beginDownload() then refuses.
    QString packageFolder() const
    {
        const bool mediaInStorage = !storage.isEmpty()
            && QDir::cleanPath(QDir(storage).filePath(kMediaFolderName)) == QDir::cleanPath(media);
        if (mediaInStorage || media.isEmpty())
            return storage;
        return QDir(media).filePath(kPackageFolder);
    }

    NetworkAccess::Request requestFor(const QString &serverPath) const
    {
        QUrl url = base;
        url.setPath(serverPath, QUrl::DecodedMode);
        url.setQuery(QString());
        url.setFragment(QString());
        NetworkAccess::Request request;
        request.url = url;
        request.headers = { { QByteArray(ServerWire::InstallHeader.data()), install.toUtf8() },
            { QByteArray(ServerWire::KeyHeader.data()), key.toUtf8() } };
        request.redirects = NetworkAccess::Redirects::Manual;
        request.http2 = false;
        request.timeoutMs = kStallMs;
        return request;
    }

    bool hasServer() const { return base.isValid() && !base.host().isEmpty(); }

    void startUpload(const Action &action, const QStringList &f);
    void startDownload(const Action &action, const QStringList &f);
    Job *beginDownload(const QString &serverPath, const QString &folder, const QString &name,
        qint64 limit, const Action *action);
    NetworkAccess::Listener uploadListener(Job *job);
    NetworkAccess::Listener downloadListener(Job *job);
    void progress(Job *job, qint64 done, qint64 total);
    void finishUpload(Job *job);
    void finishDownload(Job *job);
    void end(Job *job, bool ok, const QString &text);
    void stop(const std::function<bool(const Job &)> &which);
};

void DesktopFileTransfer::Private::startUpload(const Action &action, const QStringList &f)
{
    const QString &local = f.at(0);
    const QString &remote = f.at(1);
    const QString &owner = f.at(2);
    QString source;
    QString serverPath;
    if (action.word == "UPLOAD_THUMB"_L1) {
        // The device keeps a thumbnail as "th_" + the item's name; a chat's
        // and a note's thumbnails alike are kept in the store's "FN" folder.
        source = isPlainName(local) ? existingFileIn(thumbnails, kThumbPrefix + local) : QString();
        serverPath = filesPath(kChatThumbnails, kThumbPrefix + withoutThumbPrefix(remote));
    } else if (action.word == "UPLOAD_ALL_FILES"_L1) {
        // Whole files go to the shared folder, where their server id finds them.
        source = findMedia(local);
        serverPath = filesPath(kServerFiles, remote);
    } else if (action.word == "UPLOAD"_L1) {
        source = findMedia(local);
        if (source.isEmpty())
            source = existingFileIn(storage, local);
        serverPath = filesPath(owner, remote);
    } else {
        // A picked picture waits in the media folder as "temp_" + its name.
        source = isPlainName(local) ? findMedia(kPicturePrefix + local) : QString();
        if (source.isEmpty())
            source = findMedia(local);
        const QLatin1StringView folder = action.word == "UPLOAD_PROFILE_PIC"_L1
            ? ServerWire::UserPicturePath
            : ServerWire::GroupPicturePath;
        serverPath = isPlainName(remote) ? folder + remote : QString();
    }
    if (source.isEmpty() || serverPath.isEmpty() || !hasServer()
        || QFileInfo(source).size() > kMaxFileBytes) {
        post(action.failed);
        return;
    }

    auto file = std::make_unique<QFile>(source);
    if (!file->open(QIODevice::ReadOnly)) {
        post(action.failed);
        return;
    }
    NetworkAccess::Request request = requestFor(serverPath);
    request.method = "PUT";
    request.headers.emplaceBack("Content-Type", "application/octet-stream");
    request.upload = std::move(file);

    auto job = std::make_unique<Job>();
    job->action = &action;
    job->reply = network.send(std::move(request), uploadListener(job.get()));
    jobs.push_back(std::move(job));
}

NetworkAccess::Listener DesktopFileTransfer::Private::uploadListener(Job *job)
{
    NetworkAccess::Listener listener;
    if (job->action->reportsProgress)
        listener.uploadProgress
            = [this, job](qint64 sent, qint64 total) { progress(job, sent, total); };
    listener.finished = [this, job] { finishUpload(job); };
    return listener;
}

void DesktopFileTransfer::Private::finishUpload(Job *job)
{
    NetworkAccess::Reply *reply = job->reply.get();
    const int status = reply->status();
    const bool stored
        = reply->error() == NetworkAccess::NoError && (status == 200 || status == 201);
    if (!stored) {
        end(job, false, job->action->failed);
        return;
    }
    if (job->action->word == "UPLOAD_ALL_FILES"_L1) {
        // The store answers a file's upload with the id the app asks for it by.
        const qint64 id = fileIdOf(reply->read(64));
        if (id <= 0)
            end(job, false, job->action->failed);
        else
            end(job, true, job->action->done + QString::number(id));
        return;
    }
    end(job, true, job->action->done);
}

// The first field is the name to save under and the second the one to ask for, except for
// thumbnails, where the first serves as both.
void DesktopFileTransfer::Private::startDownload(const Action &action, const QStringList &f)
{
    const QString &local = f.at(0);
    const QString &remote = f.at(1);
    const QString &owner = f.at(2);
    QString folder;
    QString serverPath;
    if (action.word == "THUMB_DOWNLOAD"_L1) {
        // Both callers name the thumbnail ("th_" + ...) first; a note's
        // second field is its item's file, not the thumbnail.
        folder = thumbnails;
        // The bare name is tested before the prefix goes on, since the prefix could make a refused
        // name look plain.
        serverPath = isPlainName(local)
            ? filesPath(kChatThumbnails, kThumbPrefix + withoutThumbPrefix(local))
            : QString();
    } else if (action.word == "DOWNLOAD_SHARED_DB"_L1) {
        folder = packageFolder();
        serverPath = filesPath(owner, remote);
    } else {
        folder = media;
        serverPath = filesPath(owner, remote);
    }
    // A null from beginDownload() means a local cause such as the folder, the name or the part
    // file. Failures after that point are reported by finishDownload() instead, so one request
    // does not get two final words.
    if (serverPath.isEmpty() || !hasServer()
        || !beginDownload(serverPath, folder, local, kMaxFileBytes, &action))
        post(action.failed);
}

DesktopFileTransfer::Private::Job *DesktopFileTransfer::Private::beginDownload(
    const QString &serverPath, const QString &folder, const QString &name, qint64 limit,
    const Action *action)
{
    if (folder.isEmpty() || !isPlainName(name) || !QDir().mkpath(folder))
        return nullptr;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return nullptr;

    auto job = std::make_unique<Job>();
    job->action = action;
    job->limit = limit;
    job->target = QDir(root).filePath(name);
    // A part left by an earlier run goes first; NewOnly never follows a link
    // someone put in its place.
    job->part.setFileName(job->target + u".part"_s);
    job->part.remove();
    if (!job->part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return nullptr;

    job->reply = network.send(requestFor(serverPath), downloadListener(job.get()));
    jobs.push_back(std::move(job));
    return jobs.back().get();
}

NetworkAccess::Listener DesktopFileTransfer::Private::downloadListener(Job *job)
{
    NetworkAccess::Listener listener;
    listener.readyRead = [this, job] {
        NetworkAccess::Reply *r = job->reply.get();
        const QByteArray data = r->readAll();
        const int status = r->status();
        if (status != 200 || job->failedWrite)
            return; // an error page is not the file
        job->received += data.size();
        if (job->received > job->limit || job->part.write(data) != data.size()) {
            job->failedWrite = true;
            r->abort();
            return;
        }
        // Counted here rather than by downloadProgress, which Qt holds back
        // while bytes come faster than a few times a second.
        if (job->action && job->action->reportsProgress)
            progress(job, job->received, r->contentLength());
    };
    listener.finished = [this, job] { finishDownload(job); };
    return listener;
}

void DesktopFileTransfer::Private::finishDownload(Job *job)
{
    NetworkAccess::Reply *reply = job->reply.get();
    const int status = reply->status();
    if (reply->bytesAvailable() > 0 && status == 200 && !job->failedWrite) {
        const QByteArray rest = reply->readAll();
        job->received += rest.size();
        job->failedWrite = job->received > job->limit || job->part.write(rest) != rest.size();
    }
    const qint64 length = reply->contentLength();
    const bool whole = reply->error() == NetworkAccess::NoError && status == 200
        && !job->failedWrite && (length < 0 || length == job->received);
    const QLatin1StringView failed = job->action ? job->action->failed : QLatin1StringView();
    if (!whole || !job->part.flush()) {
        end(job, false, failed);
        return;
    }
    job->part.close();
    if (!replaceFile(job->part.fileName(), job->target)) {
        end(job, false, failed);
        return;
    }
    end(job, true, job->action ? job->action->done : QLatin1StringView());
}

void DesktopFileTransfer::Private::progress(Job *job, qint64 done, qint64 total)
{
    // The total is 0 for a download without an announced length and -1 for an upload of unknown
    // size; neither gives a percentage.
    if (total <= 0 || done <= 0)
        return;
    const int percent = int(std::min<qint64>(100, done * 100 / total));
    // Of 1000 bytes, 5 make 0 percent and send nothing, 10 send "1", and 15 are still 1 and stay
    // silent.
    if (percent < 1 || percent <= job->lastPercent)
        return;
    job->lastPercent = percent;
    // The last use of the job here: a slot may answer with a cancel request, and that frees the
    // job.
    Q_EMIT q->answer(kProgress + QString::number(percent));
}

// The transfer's last word. A failed download leaves nothing behind.
void DesktopFileTransfer::Private::end(Job *job, bool ok, const QString &text)
{
    if (job->part.isOpen() || !ok) {
        job->part.close();
        if (!job->part.fileName().isEmpty())
            job->part.remove();
    }
    auto it = std::find_if(
        jobs.begin(), jobs.end(), [job](const std::unique_ptr<Job> &j) { return j.get() == job; });
    if (it == jobs.end())
        return;
    std::unique_ptr<Job> owned = std::move(*it);
    jobs.erase(it);
    const bool unanswered = !ok && owned->reply && owned->reply->status() == 0;
    owned->reply.reset(); // nothing more from it
    if (owned->done) {
        owned->done(ok, unanswered);
        return;
    }
    if (owned->action && !text.isEmpty())
        Q_EMIT q->answer(text);
}

// Stops the chosen transfers without a word from them.
void DesktopFileTransfer::Private::stop(const std::function<bool(const Job &)> &which)
{
    std::vector<std::unique_ptr<Job>> stopped;
    for (auto it = jobs.begin(); it != jobs.end();) {
        if (which(**it)) {
            stopped.push_back(std::move(*it));
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::unique_ptr<Job> &job : stopped) {
        job->reply.reset(); // aborted, without a word
        job->part.close();
        if (!job->part.fileName().isEmpty())
            job->part.remove();
    }
}

DesktopFileTransfer::DesktopFileTransfer(QObject *parent)
    : QObject(parent)
    , d(new Private(this))
{
}

DesktopFileTransfer::~DesktopFileTransfer()
{
    // The handlers use the private data, so the replies are cut off and the part files removed
    // before it is deleted.
    d->stop([](const Private::Job &) { return true; });
    delete d;
}

// Takes effect for transfers started afterwards; a running one keeps the request it was made with.
void DesktopFileTransfer::setServer(
    const QUrl &httpBase, const QString &install, const QString &key)
{
    d->base = httpBase;
    d->install = install;
    d->key = key;
}

// Read when a transfer starts, so a running download keeps its target.
void DesktopFileTransfer::setFolders(
    const QString &media, const QString &thumbnails, const QString &storage)
{
    d->media = media;
    d->thumbnails = thumbnails;
    d->storage = storage;
}

void DesktopFileTransfer::start(const QString &request)
{
    const QStringList fields = request.split(u'^');
    // split() gives at least one field even for an empty request, so constLast() is valid and the
    // empty word matches no row.
    const Action *action = actionNamed(fields.constLast());
    if (!action) {
        d->post(kMalformed);
        return;
    }
    switch (action->direction) {
    case Direction::CancelUploads:
    case Direction::CancelDownloads: {
        const Direction stopping = action->direction == Direction::CancelUploads
            ? Direction::Upload
            : Direction::Download;
        // Fetches have no action and so outlast a cancel request. The abort word is posted even
        // when nothing was running.
        d->stop([stopping](const Private::Job &job) {
            return job.action && job.action->direction == stopping;
        });
        d->post(kAborted);
        return;
    }
    case Direction::Refused:
        d->post(action->failed);
        return;
    case Direction::Upload:
    case Direction::Download:
        break;
    }
    // The form is "local^remote^owner^WORD". The count is tested this late because cancel and
    // refused words are answered whatever fields come before them.
    if (fields.size() != 4) {
        d->post(action->failed);
        return;
    }
    if (action->direction == Direction::Upload)
        d->startUpload(*action, fields);
    else
        d->startDownload(*action, fields);
}

void DesktopFileTransfer::postAnswer(const QString &text)
{
    d->post(text);
}

// Reads the same last field as start() but starts nothing. A refused word counts as a download, in
// keeping with its failure word.
DesktopFileTransfer::RequestKind DesktopFileTransfer::kindOf(const QString &request)
{
    const Action *action = actionNamed(request.section(u'^', -1));
    if (!action)
        return RequestKind::Unknown;
    switch (action->direction) {
    case Direction::Upload:
        return RequestKind::Upload;
    case Direction::Download:
    case Direction::Refused:
        return RequestKind::Download;
    case Direction::CancelUploads:
        return RequestKind::CancelUploads;
    case Direction::CancelDownloads:
        return RequestKind::CancelDownloads;
    }
    return RequestKind::Unknown;
}

void DesktopFileTransfer::shutdown()
{
    // Picture fetches have a null action and keep running.
    d->stop([](const Private::Job &job) { return job.action != nullptr; });
}

void DesktopFileTransfer::fetch(const QString &serverPath, const QString &into, const QString &name,
    std::function<void(bool)> done)
{
    fetchPicture(serverPath, into, name, [done = std::move(done)](bool ok, bool) {
        if (done)
            done(ok);
    });
}

void DesktopFileTransfer::fetchPicture(const QString &serverPath, const QString &into,
    const QString &name, std::function<void(bool ok, bool unanswered)> done)
{
    const auto refuse = [this, &done] {
        QMetaObject::invokeMethod(
            this, [done] { done(false, false); }, Qt::QueuedConnection);
    };
    // Paths come encoded (as in a URL) or plain; both name the same object.
    const QString path = QUrl::fromPercentEncoding(serverPath.toUtf8());
    QString folder;
    if (into == AlertRowOps::IntoThumbnails)
        folder = d->thumbnails;
    else if (into == AlertRowOps::IntoMedia)
        folder = d->media;
    if (folder.isEmpty() || !isFetchablePath(path) || !d->hasServer()) {
        refuse();
        return;
    }
    Private::Job *job
        = d->beginDownload(path, folder, name, HttpSession::MAX_PICTURE_BYTES, nullptr);
    if (!job) {
        refuse();
        return;
    }
    job->done = std::move(done);
}

void DesktopFileTransfer::fetchBuddyPictures(
    const QString &alertDatabasePath, std::function<void()> done)
{
    // Read on a thread of its own, as a phone's native side does: a heavy
    // user's thousand buddies, or a file another connection holds (for up to
    // the busy time), would hold the screen that asked.
    OffThread::run<BuddyPictureNames>(
        QThreadPool::globalInstance(), this,
        [alertDatabasePath] { return buddyPictureNames(alertDatabasePath); },
        [this, done](BuddyPictureNames pictures) {
            if (pictures.isEmpty()) {
                if (done)
                    done();
                return;
            }
            auto queue = std::make_shared<BuddyPictures>();
            queue->pictures = std::move(pictures);
            queue->left = queue->pictures.size();
            queue->done = done;
            for (int i = 0; i < BUDDY_PICTURES_AT_ONCE; ++i)
                fetchNextBuddyPicture(queue);
        });
}

void DesktopFileTransfer::fetchNextBuddyPicture(const std::shared_ptr<BuddyPictures> &queue)
{
    if (queue->next >= queue->pictures.size())
        return;
    const auto &[picture, local] = queue->pictures.at(queue->next++);
    // Every fetch ends from the event loop, a refused one too, so the next
    // one begins in a later turn than the call.
    fetchPicture(ServerWire::UserPicturePath + picture, AlertRowOps::IntoThumbnails, local,
        [this, queue](bool, bool unanswered) {
            // A server that gave no answer would give none to the rest
            // either: a phone offline, or a server down, is not asked a
            // thousand times over. The next time the app asks, they come.
            if (unanswered) {
                queue->left -= queue->pictures.size() - queue->next;
                queue->next = queue->pictures.size();
            }
            if (--queue->left == 0) {
                if (queue->done)
                    queue->done();
                return;
            }
            fetchNextBuddyPicture(queue);
        });
}

int DesktopFileTransfer::running() const
{
    // Counts picture fetches as well as the app's transfers; a refused request creates no job.
    return int(d->jobs.size());
}
