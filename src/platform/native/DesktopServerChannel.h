#pragma once

#include "native/AlertRowWriter.h"
#include "native/WebSockets.h"
#include "network/ServerWire.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <memory>

class DesktopFileTransfer;

// The desktop's push channel to the loopback server: one WebSocket per
// install (see ServerWire.h) for the requests of the "GCM" context, their
// replies and the server's pushes, and the install's file transfers over
// HTTP on the same host and port.
//
// An install is one application storage directory: its id and random key
// are kept in the protected storage under an entry named after that folder,
// so two app folders on one machine are two installs. The key is never
// logged.
//
// Every request gets exactly one final answer, never inside the call: the
// reply's text once its rows are in the alert database ("ERROR" when they
// could not be written), or "NO_INTERNET_CONNECTION" when the server cannot
// be reached, the connection is lost or no reply came in time; a reply that
// comes later is dropped. A file transfer asked while there is no link is
// answered "NO_INTERNET_CONNECTION" the same way (see startTransfer). A
// push's rows are committed and the push is acknowledged before its
// pictures are fetched and its text handed on; the same push again changes
// nothing.
class DesktopServerChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView UrlSetting = ServerWire::UrlSetting;
    static constexpr QLatin1StringView DefaultUrl = ServerWire::DefaultUrl;
    static constexpr QLatin1StringView NoConnection { "NO_INTERNET_CONNECTION" };
    static constexpr int DefaultReplyTimeoutMs = 30000;

    explicit DesktopServerChannel(QObject *parent = nullptr);
    ~DesktopServerChannel() override;

    // The `server/url` setting, read at each connect, unless one was set.
    QUrl serverUrl() const;
    void setServerUrl(const QUrl &url) { m_url = url; }
    // http://host:port of the same server (https for wss); empty for an
    // address that is not a ws or wss one.
    QUrl httpBase() const;

    // The application storage directory unless one was set (tests run
    // several installs in one process).
    QString storageFolder() const;
    void setStorageFolder(const QString &folder) { m_storage = folder; }
    // tovraAlertDB.sqlite in the storage folder unless one was set.
    QString alertDatabasePath() const;
    void setAlertDatabasePath(const QString &path) { m_alertDatabase = path; }
    // Where fetched pictures and transferred files go; the storage's media
    // folder and "thumbnails" in the storage folder unless set.
    QString mediaFolder() const;
    void setMediaFolder(const QString &folder) { m_media = folder; }
    QString thumbnailFolder() const;
    void setThumbnailFolder(const QString &folder) { m_thumbnails = folder; }

    int replyTimeout() const { return m_replyTimeoutMs; }
    void setReplyTimeout(int ms) { m_replyTimeoutMs = ms; }
    // The wait before connecting again after a connection was lost (it
    // doubles on each failure, up to a minute); 0 never reconnects alone.
    void setReconnectDelay(int ms) { m_reconnectDelayMs = ms; }

    // What the hello names as this install's device: the desktop's first
    // hardware address unless the app gave its own.
    QString deviceId() const;
    void setDeviceId(const QString &id) { m_device = id; }
    static QString desktopDeviceId();

    // This install's id, made (with its key) on first use; "" when the
    // protected storage gave none.
    QString installId();
    // The push registration id the server gave in its welcome; "" before.
    QString registrationId() const { return m_registration; }

    enum class State { Offline, Connecting, Ready };
    State state() const { return m_state; }

    // "initGCM": connects unless connected or connecting.
    void connectToServer();
    // Closes the socket; requests waiting for a reply are answered
    // "NO_INTERNET_CONNECTION".
    void disconnectFromServer();

    using Answer = std::function<void(const QString &text)>;
    // One request frame ("Register", "SendMessage", "GroupMessage"). A
    // request made while offline starts a connection and waits for it.
    // Without an answer function nothing is awaited: the request is sent
    // when connected and its reply, if any, is dropped.
    void request(const QString &call, const QString &text, Answer answer);

    // The file transfers of this install, with its credentials and folders.
    DesktopFileTransfer &transfers();
    // "FileTransfer": the answers come out of transfers().answer(). A
    // transfer needs the link to the server, as a request does: asked while
    // offline it starts a connection, and asked while a connection is being
    // made it waits for that attempt (at most the reply timeout); when the
    // attempt fails or takes too long it is answered "NO_INTERNET_CONNECTION"
    // and nothing is sent. A cancel needs no link: it also drops the waiting
    // transfers it names, which then answer nothing, as stopped ones do.
    void startTransfer(const QString &request);
    // "shutdownS3TransferManager": stops the transfers, waiting ones too,
    // without an answer.
    void shutdownTransfers();
    // "downloadAllFriendsProfilePic".
    void fetchBuddyPictures();
    // "UPDATE_GROUP_TABLE^gid", on a thread of its own as a phone's native
    // side marks it: a busy group's read mark is a commit of thousands of
    // rows with its disk syncs. Marks are made one at a time, in call order.
    void markGroupRead(const QString &groupId);
    // Waits until the marks asked for so far are made.
    void waitForGroupMarks();

    // Commits a batch of row changes; the alert row writer on the alert
    // database unless a test put its own in place.
    using RowCommit = std::function<AlertRowWriter::Result(const QJsonArray &ops, qint64 pushId)>;
    void setRowCommit(RowCommit commit) { m_commit = std::move(commit); }

Q_SIGNALS:
    // A push whose rows are in: its text for the app's push listeners.
    void pushed(const QString &text);
    // A push with a notice: the kind "clearNotification" names, the line
    // the window shows and the text a click on it sends.
    void noticeArrived(const QString &kind, const QString &text, const QString &tapText);
    void stateChanged(DesktopServerChannel::State state);

private:
    struct Pending
    {
        QString call;
        QString text;
        Answer answer; // empty: nothing awaited
        bool sent = false;
    };
    struct PushItem
    {
        qint64 id = 0;
        QString text;
        QJsonArray rows;
        QString notice;
        QString noticeText;
        QString noticeKind;
    };

    bool ensureIdentity();
    void configureTransfers();
    void setState(State state);
    void retireSocket();
    void onConnected();
    void onDisconnected();
    void onMessage(const QString &message);
    void sendFrame(const QByteArray &frame);
    void flushRequests();
    void answer(qint64 id, const QString &text);
    // Answers every request and transfer waiting for the link "no connection".
    void failAll();
    void startWaitingTransfers();
    void expireTransfer(qint64 id);
    void expire(qint64 id);
    void onReply(qint64 id, const QString &text, const QJsonArray &rows);
    void onPush(PushItem push);
    void processPushes();
    void finishPush(const PushItem &push);
    // Runs the fetch ops, then done() once all have ended.
    void runFetches(const QJsonArray &fetches, std::function<void()> done);
    AlertRowWriter::Result commit(const QJsonArray &ops, qint64 pushId);
    void scheduleReconnect();

    QUrl m_url;
    QString m_storage;
    QString m_alertDatabase;
    QString m_media;
    QString m_thumbnails;
    QString m_device;
    int m_replyTimeoutMs = DefaultReplyTimeoutMs;
    int m_reconnectDelayMs = 5000;
    int m_nextReconnectMs = 0;
    bool m_reconnectScheduled = false;
    bool m_wantConnection = false; // "initGCM" asked for the link

    QString m_install;
    QString m_key;
    QString m_registration;

    std::unique_ptr<WebSockets::Socket> m_socket;
    State m_state = State::Offline;
    qint64 m_nextId = 1;
    QHash<qint64, Pending> m_pending;
    QList<qint64> m_order; // pending ids in the order they were made
    struct WaitingTransfer
    {
        qint64 id = 0;
        QString request;
    };
    QList<WaitingTransfer> m_waitingTransfers; // for the link, in call order

    QList<PushItem> m_pushes; // received, not handed on yet, in order
    bool m_pushBusy = false;
    bool m_headCommitted = false; // the first push is in, being handed on
    quint64 m_pushGeneration = 0;
    int m_pushRetryMs = 0;
    QSet<qint64> m_handedOn; // this run's pushes whose text went out

    RowCommit m_commit;
    std::unique_ptr<DesktopFileTransfer> m_transfers;
    // Bumped on every (dis)connection so callbacks of an earlier one drop out.
    quint64 m_generation = 0;
    QThreadPool m_groupMarks; // last: its marks are waited for first
};
