#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

// The cloud file store's transfers on a desktop: the "FileTransfer" requests
// (local name, remote name, owner or folder, action) as HTTP uploads and
// downloads against the loopback server, and the picture fetches that pushes
// and "downloadAllFriendsProfilePic" ask for.
//
// Answers come out of answer() in the order the phone's transfer service
// sends them: "TRANSFER_PROGRESS^n" (1-100) for the actions that report
// progress, then one final word; a cancel answers "ABORT_SUCCESSFUL" once and
// the transfer says nothing more. A download is written beside its target
// and renamed into place only when whole.
//
// Where each action reads and writes (names are plain file names; anything
// else is refused with the action's error text):
//
//   action                    local file                    server object
//   UPLOAD_THUMB              thumbnails/th_<local>         /files/FN/th_<remote>
//   UPLOAD_ALL_FILES          media/<local>                 /files/TovraServerFiles/<remote>
//   UPLOAD                    media/<local>                 /files/<owner>/<remote>
//   UPLOAD_PROFILE_PIC        media/temp_<local>            user picture path/<remote>
//   UPLOAD_GROUP_PROFILE_PIC  media/temp_<local>            group picture path/<remote>
//   THUMB_DOWNLOAD            thumbnails/<local>            /files/FN/th_<local without th_>
//   DOWNLOAD_SHARED_DB        media/frmServer/<local> (*)   /files/<owner>/<remote>
//   DOWNLOAD_SERVER_FILES     media/<local>                 /files/<owner>/<remote>
//
// (*) the storage folder itself when the media folder is the one inside it,
// which is where the app looks for a package next. A media file is looked for
// in the media folder, then in "tovra" of the storage folder.
//
// Final answers, well / not: "THUMB_UPLOADED" / "THUMB_UPLOAD_ERROR",
// "FILE_UPLOADED^<server file id>" / "FILE_UPLOAD_ERROR", "UPLOAD_SUCCESSFUL" /
// "UPLOAD_ERROR", "PROFILE_PIC_UPLOADED" / "PROFILE_PIC_UPLOAD_ERROR",
// "FILE_UPLOADED" / "GROUP_PROFILE_PIC_UPLOAD_ERROR" (a group picture),
// "THUMB_DOWNLOAD" / "THUMB_DOWNLOAD_ERROR", "SHARED_DB_DOWNLOADED" /
// "SHARED_DB_DOWNLOAD_ERROR", "FILE_DOWNLOADED" / "FILE_DOWNLOAD_ERROR"; a bare
// "DOWNLOAD" is always "DOWNLOAD_ERROR", an unknown action "FILE_TRANSFER_ERROR".
class DesktopFileTransfer : public QObject
{
    Q_OBJECT
public:
    explicit DesktopFileTransfer(QObject *parent = nullptr);
    ~DesktopFileTransfer() override;

    // http://host:port of the server, and the install's credentials.
    void setServer(const QUrl &httpBase, const QString &install, const QString &key);
    // The app's media folder ("tovra"), its thumbnail folder and its private
    // storage folder (where the alert database lives).
    void setFolders(const QString &media, const QString &thumbnails, const QString &storage);

    // One "FileTransfer" request text. Every answer comes from the event
    // loop, never inside the call.
    void start(const QString &request);
    // An answer given for a request that never started (no link to the
    // server), from the event loop and in order with the others.
    void postAnswer(const QString &text);

    // What a request's action word asks for.
    enum class RequestKind { Upload, Download, CancelUploads, CancelDownloads, Unknown };
    static RequestKind kindOf(const QString &request);
    // "shutdownS3TransferManager": stops every transfer that start() began,
    // without an answer. Picture fetches go on: they belong to the pushes.
    void shutdown();

    // Downloads one server picture (a "fetch" row op) into "thumbnails" or
    // "media" under a plain name; done(ok) afterwards, from the event loop.
    void fetch(const QString &serverPath, const QString &into, const QString &name,
        std::function<void(bool ok)> done);
    // "downloadAllFriendsProfilePic": every buddy's picture of the alert
    // database into thumbnails/<local part of the address>.jpg; done() afterwards.
    // A few are under way at a time, each that ends beginning the next: a
    // heavy user's thousand begun in one go held the screen that asked.
    // The database is read on a thread of its own; the fetches begin from
    // the event loop once it is read.
    // A fetch the server gives no answer to ends the run: the rest are not
    // asked, and done() follows once the fetches under way end.
    void fetchBuddyPictures(const QString &alertDatabasePath, std::function<void()> done = {});
    static constexpr int BUDDY_PICTURES_AT_ONCE = 4;
    // Server name and local name of each picture.
    using BuddyPictureNames = QList<std::pair<QString, QString>>;

    // Transfers and fetches under way.
    int running() const;

Q_SIGNALS:
    void answer(const QString &text);

private:
    // The pictures of one fetchBuddyPictures() call: server name, local name.
    struct BuddyPictures
    {
        BuddyPictureNames pictures;
        qsizetype next = 0;
        qsizetype left = 0;
        std::function<void()> done;
    };
    void fetchNextBuddyPicture(const std::shared_ptr<BuddyPictures> &queue);
    // fetch(), also telling a failure the server gave no answer to.
    void fetchPicture(const QString &serverPath, const QString &into, const QString &name,
        std::function<void(bool ok, bool unanswered)> done);

    struct Private;
    Private *d;
};
