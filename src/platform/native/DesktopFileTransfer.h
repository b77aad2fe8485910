#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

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

    // One "FileTransfer" request text.
    void start(const QString &request);
    // "shutdownS3TransferManager": stops every transfer without an answer.
    void shutdown();

    // Downloads one server picture (a "fetch" row op); done(ok) afterwards.
    void fetch(const QString &serverPath, const QString &into, const QString &name,
        std::function<void(bool ok)> done);
    // "downloadAllFriendsProfilePic": every buddy's picture of the alert
    // database into thumbnails/<local part of the address>.jpg; done() afterwards.
    void fetchBuddyPictures(const QString &alertDatabasePath, std::function<void()> done = {});

Q_SIGNALS:
    void answer(const QString &text);

private:
    struct Private;
    Private *d;
};
