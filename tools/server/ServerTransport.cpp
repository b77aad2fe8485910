/*
 * Serves clients on one local port, with HTTP for files and pictures and WebSockets for requests,
 * replies and pushes. HttpFront answers the HTTP side and leaves upgrades to Qt, whose new sockets
 * go to accept. A socket must first say hello; onHello ties it to its install, and from then on
 * onMessage hands its requests to the core and deliver sends it stored pushes. m_peers holds a
 * Peer for each open socket, m_byInstall only points at admitted ones. Acknowledgements gather in
 * m_acks and are written together by flushAcks.
 */
#include "ServerTransport.h"

#include "ServerCore.h"
#include "network/ServerWire.h"

#include <QAbstractHttpServer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QWebSocket>
#include <optional>

namespace {

using Status = QHttpServerResponder::StatusCode;

// A socket that says nothing goes after this long.
constexpr int HelloWaitMs = 10000;

// Picture uploads are recorded under these fixed owner names, in the place where a file upload has
// its owner. servePicture also picks the folder on disk by them.
const QString UserPictureOwner = QStringLiteral("TovraUserProfilePic");
const QString GroupPictureOwner = QStringLiteral("TovraGroupsProfilePic");

// Header names compare without case, and the first match wins. An absent header gives the same
// empty value as an empty one.
QByteArray header(const QHttpServerRequest &request, QLatin1StringView name)
{
    for (const auto &[key, value] : request.headers()) {
        if (QLatin1StringView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

// The state of one open socket. An empty install means that the socket speaks for nobody, either
// because no hello was admitted or because a newer socket took its place.
struct ServerTransport::Peer
{
    QWebSocket *socket = nullptr;
    QString install; // set once the hello is admitted
    // Stays 0 until the first push goes out; deliver takes 0 as the sign of a fresh socket.
    qint64 lastSent = 0; // the newest push sent on this socket
};

// HTTP on the transport's port: the file store and the picture folders. The
// upgrade to a WebSocket is taken by QAbstractHttpServer itself.
class ServerTransport::HttpFront : public QAbstractHttpServer
{
public:
    // Runs while the transport is still being constructed, so it keeps the reference and touches
    // nothing behind it.
    explicit HttpFront(ServerTransport &transport)
        : m_transport(transport)
    {
    }

protected:
    // Returning true means the request was taken care of; on false Qt calls missingHandler. File
    // paths need exactly two parts, owner and name, and picture paths one: "ann/a.txt" after the
    // files prefix is served, "ann/b/a.txt" has three parts and is turned down.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        // Qt hands an upgrade to the WebSocket side only when it is taken
        // here and nothing is written back.
        if (header(request, QLatin1StringView("Upgrade")).compare("websocket", Qt::CaseInsensitive)
            == 0)
            return true;
        // Decoded before it is split, so an encoded slash counts as a separator and the name check
        // below sees the real characters.
        const QString path = request.url().path(QUrl::FullyDecoded);
        const bool put = request.method() == QHttpServerRequest::Method::Put;
        const bool get = request.method() == QHttpServerRequest::Method::Get;
        if (!put && !get)
            return false;
        QStringList parts;
        QString pictureOwner;
        if (path.startsWith(ServerWire::FilesPath)) {
            parts = path.mid(ServerWire::FilesPath.size()).split(u'/');
            if (parts.size() != 2)
                return false;
        } else if (path.startsWith(ServerWire::UserPicturePath)) {
            pictureOwner = UserPictureOwner;
            parts = path.mid(ServerWire::UserPicturePath.size()).split(u'/');
        } else if (path.startsWith(ServerWire::GroupPicturePath)) {
            pictureOwner = GroupPictureOwner;
            parts = path.mid(ServerWire::GroupPicturePath.size()).split(u'/');
        } else {
            return false;
        }
        if (!pictureOwner.isEmpty() && parts.size() != 1)
            return false;
        // Each part is checked before any of them is used to build a path on disk.
        for (const QString &part : std::as_const(parts)) {
            if (!ServerFiles::isPlainName(part)) {
                answer(request, socket, put ? Status::Forbidden : Status::NotFound);
                return true;
            }
        }
        if (pictureOwner.isEmpty())
            serveFile(request, socket, parts.at(0), parts.at(1), put);
        else
            servePicture(request, socket, pictureOwner, parts.at(0), put);
        return true;
    }

    // Other methods, unknown prefixes and a wrong number of parts all end here as 404.
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        answer(request, socket, Status::NotFound);
    }

private:
    ServerCore &core() { return m_transport.m_core; }

    static void answer(const QHttpServerRequest &request, QTcpSocket *socket, Status status)
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.write(status);
    }

    // The user of a signed-in install whose key the request brings.
    std::optional<ServerUser> caller(const QHttpServerRequest &request)
    {
        const QString install = QString::fromUtf8(header(request, ServerWire::InstallHeader));
        const QString key = QString::fromUtf8(header(request, ServerWire::KeyHeader));
        ServerDirectory &directory = core().directory();
        // Only installs that said hello before: a file request registers none.
        const std::optional<ServerInstall> known = directory.install(install);
        // User 0 marks an install on which nobody is signed in. admit checks the key; it is given
        // the device already on record, since a file request brings none.
        if (!known || known->user == 0 || !directory.admit(install, key, known->device))
            return std::nullopt;
        return directory.userById(known->user);
    }

    // Establishes who is calling first and then asks the right that fits the method, canWrite for
    // a PUT and canRead for a GET.
    void serveFile(const QHttpServerRequest &request, QTcpSocket *socket, const QString &owner,
        const QString &name, bool put)
    {
        const std::optional<ServerUser> user = caller(request);
        if (!user) {
            answer(request, socket, Status::Forbidden);
            return;
        }
        ServerFiles &files = core().files();
        const QString path = files.pathOf(owner, name);
        if (put) {
            if (!files.canWrite(user->id, user->email, owner, name)) {
                answer(request, socket, Status::Forbidden);
                return;
            }
            store(request, socket, path, owner, name, user->id, true);
            return;
        }
        // Zero means that no upload is recorded under this name, so a file that merely lies in the
        // folder is not served.
        if (files.uploader(owner, name) == 0) {
            answer(request, socket, Status::NotFound);
            return;
        }
        if (!files.canRead(user->id, owner, name)) {
            answer(request, socket, Status::Forbidden);
            return;
        }
        send(request, socket, path);
    }

    // A GET needs no caller, a PUT needs a signed-in one. Unlike a file upload, a picture upload
    // is answered without an id.
    void servePicture(const QHttpServerRequest &request, QTcpSocket *socket, const QString &folder,
        const QString &name, bool put)
    {
        ServerFiles &files = core().files();
        const QString path = folder == UserPictureOwner ? files.userPicturePath(name)
                                                        : files.groupPicturePath(name);
        if (!put) {
            // Pictures are public: the app loads them by address.
            send(request, socket, path);
            return;
        }
        const std::optional<ServerUser> user = caller(request);
        // The first uploader keeps the name. If user 3 stored it, a PUT by user 5 gets 403 while
        // user 3 may replace it; 0 means the name is still free.
        const qint64 by = user ? files.uploader(folder, name) : 0;
        if (!user || (by != 0 && by != user->id)) {
            answer(request, socket, Status::Forbidden);
            return;
        }
        store(request, socket, path, folder, name, user->id, false);
    }

    // Shared by files and pictures; the callers have already checked the rights. The bytes go to
    // disk first, then the record, then the answer: 201 for a new file, 200 for a replaced one.
    void store(const QHttpServerRequest &request, QTcpSocket *socket, const QString &path,
        const QString &owner, const QString &name, qint64 user, bool withId)
    {
        const QByteArray body = request.body();
        if (body.size() > m_transport.m_maxFileBytes) {
            answer(request, socket, Status::PayloadTooLarge);
            return;
        }
        // Must be asked before the commit, after which the file exists in either case.
        const bool existed = QFileInfo::exists(path);
        // Written beside the target and renamed over it only when whole.
        QSaveFile file(path);
        // The folder is made first because QSaveFile opens its temporary file beside the target.
        // The chain stops at the first failure, and a short write counts as one. Without a commit
        // QSaveFile discards what it wrote, so an earlier file keeps its content.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly)
            || file.write(body) != body.size() || !file.commit()) {
            answer(request, socket, Status::InternalServerError);
            return;
        }
        ServerFiles &files = core().files();
        // Recorded only after the commit, so a failed write leaves the record as it was.
        if (!files.recordUpload(owner, name, user, body.size())) {
            answer(request, socket, Status::InternalServerError);
            return;
        }
        const Status status = existed ? Status::Ok : Status::Created;
        if (!withId) {
            answer(request, socket, status);
            return;
        }
        // The uploader puts the id in its answer ("FILE_UPLOADED^<id>").
        const qint64 id = files.idOf(owner, name);
        if (id == 0) {
            answer(request, socket, Status::InternalServerError);
            return;
        }
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.write(QByteArray::number(id), "text/plain", status);
    }

    // Reads the whole file into memory and sends it under one general content type. An empty path,
    // a folder and a file that can't be opened all give 404.
    void send(const QHttpServerRequest &request, QTcpSocket *socket, const QString &path)
    {
        QFile file(path);
        if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
            answer(request, socket, Status::NotFound);
            return;
        }
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.write(file.readAll(), QByteArrayLiteral("application/octet-stream"));
    }

    ServerTransport &m_transport;
};

ServerTransport::ServerTransport(ServerCore &core, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_http(std::make_unique<HttpFront>(*this))
    , m_maxFileBytes(ServerFiles::MaxFileBytes)
{
    // Connected before listening: without a receiver the upgrade is turned down.
    connect(m_http.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
        // One signal may stand for several waiting sockets, so the queue is emptied each time.
        while (m_http->hasPendingWebSocketConnections()) {
            // Ownership passes from the pointer to accept; after that drop or the destructor
            // deletes the socket.
            std::unique_ptr<QWebSocket> socket = m_http->nextPendingWebSocketConnection();
            if (socket)
                accept(socket.release());
        }
    });
}

// Acknowledgements are flushed first because a flush still queued in the event loop would not run
// once this object is gone.
ServerTransport::~ServerTransport()
{
    flushAcks();
    // A copy of the keys, since the loop takes entries out of m_peers.
    const QList<QWebSocket *> sockets = m_peers.keys();
    for (QWebSocket *socket : sockets) {
        // Cut off first, so that abort() can't call back into drop during the teardown.
        socket->disconnect(this);
        delete m_peers.take(socket);
        socket->abort();
        delete socket;
    }
    m_byInstall.clear();
}

// Binds to the loopback address only. With port 0 the system picks a free port, and m_port then
// holds the real one; it is 0 when listening failed.
bool ServerTransport::listen(quint16 port)
{
    m_port = m_http->listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

// Takes ownership of the socket and enters its Peer before connecting the signals, because the
// handlers find the Peer through m_peers.
void ServerTransport::accept(QWebSocket *socket)
{
    auto *peer = new Peer;
    peer->socket = socket;
    m_peers.insert(socket, peer);
    // Both limits are needed, since a message may be split over many frames that are each small
    // enough.
    socket->setMaxAllowedIncomingFrameSize(quint64(ServerWire::MaxFrameBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(ServerWire::MaxFrameBytes));
    // Looks the peer up by socket instead of capturing it, because drop may have deleted it by
    // then. Text and binary messages take the same path.
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (Peer *p = m_peers.value(socket))
            onMessage(p, text.toUtf8());
    });
    connect(
        socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &bytes) {
            if (Peer *p = m_peers.value(socket))
                onMessage(p, bytes);
        });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); });
    // The timer isn't stopped by a hello, so it checks when it fires. The guard turns null once
    // the socket is deleted, and the lookup covers the time between drop and that deletion.
    QPointer<QWebSocket> guard(socket);
    QTimer::singleShot(HelloWaitMs, this, [this, guard] {
        if (!guard)
            return;
        Peer *p = m_peers.value(guard.data());
        if (p && p->install.isEmpty())
            refuse(p, QStringLiteral("no hello"));
    });
}

// Until an install is set, whatever arrives is treated as the hello. Later only requests and
// acknowledgements are acted on; other frame types are ignored.
void ServerTransport::onMessage(Peer *peer, const QByteArray &bytes)
{
    if (bytes.size() > ServerWire::MaxFrameBytes) {
        peer->socket->close(QWebSocketProtocol::CloseCodeTooMuchData);
        return;
    }
    if (peer->install.isEmpty()) {
        onHello(peer, bytes);
        return;
    }
    // Anything that is not a frame is passed over; the socket stays.
    const std::optional<ServerWire::Frame> frame = ServerWire::decode(bytes);
    if (!frame)
        return;
    if (frame->type == ServerWire::Request) {
        // What is needed after the call is copied out first, and the socket is guarded, so nothing
        // below depends on the peer still being there.
        const QString install = peer->install;
        const qint64 id = frame->id;
        QPointer<QWebSocket> socket(peer->socket);
        const ServerCore::Result result
            = m_core.handle(ServerRequest::of(install, frame->call, frame->text));
        // The reply goes out before the pushes, so a caller that is also among the pushed installs
        // gets its answer first. The pushes are delivered even when the caller's socket has gone.
        if (socket && !result.reply.isEmpty())
            socket->sendTextMessage(QString::fromUtf8(
                ServerWire::encode(ServerWire::reply(id, result.reply, result.rows))));
        for (const QString &to : result.pushedInstalls)
            deliver(to);
    } else if (frame->type == ServerWire::Ack) {
        // Only the first acknowledgement of a batch queues a flush, so this test must come before
        // the append. Three that arrive before the event loop gets to it end in one acknowledge
        // call with three entries.
        if (m_acks.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { flushAcks(); }, Qt::QueuedConnection);
        m_acks.append({ peer->install, frame->id });
    }
}

// A refused hello leaves the install's present socket untouched, because the old one is replaced
// only after admit has succeeded.
void ServerTransport::onHello(Peer *peer, const QByteArray &bytes)
{
    const std::optional<ServerWire::Frame> frame = ServerWire::decode(bytes);
    if (!frame || frame->type != ServerWire::Hello) {
        refuse(peer, QStringLiteral("hello first"));
        return;
    }
    const std::optional<ServerInstall> install
        = m_core.directory().admit(frame->install, frame->key, frame->device);
    if (!install) {
        refuse(peer, QStringLiteral("unknown install or wrong key"));
        return;
    }
    // With its install cleared, the old peer can't remove the new one's entry when its own
    // disconnect reaches drop.
    if (Peer *old = m_byInstall.take(install->id)) {
        // The newer socket wins; the old one hears nothing more.
        old->install.clear();
        old->socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("replaced"));
    }
    peer->install = install->id;
    m_byInstall.insert(install->id, peer);
    // The welcome is sent before deliver so that it comes ahead of the stored pushes.
    peer->socket->sendTextMessage(
        QString::fromUtf8(ServerWire::encode(ServerWire::welcome(install->registration))));
    deliver(install->id);
}

// Gives the reason twice, as a frame and in the close code. Freeing the peer is left to drop,
// which runs on the disconnected signal.
void ServerTransport::refuse(Peer *peer, const QString &reason)
{
    peer->socket->sendTextMessage(
        QString::fromUtf8(ServerWire::encode(ServerWire::refused(reason))));
    peer->socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
}

// Without an admitted socket nothing is sent here; onHello calls this again when the install
// connects.
void ServerTransport::deliver(const QString &install)
{
    Peer *peer = m_byInstall.value(install);
    if (!peer)
        return;
    // A new socket is sent everything still stored: what it acknowledged on
    // the last one must be gone first.
    if (peer->lastSent == 0)
        flushAcks();
    // lastSent moves with each push, so calling this again doesn't repeat any on the same socket:
    // after pushes 4 and 5 the next call passes 5. This relies on the pushes coming in rising
    // order of id.
    for (const StoredPush &push : m_core.pendingPushes(install, peer->lastSent)) {
        peer->socket->sendTextMessage(QString::fromUtf8(ServerWire::encode(ServerWire::push(
            push.id, push.text, push.rows, push.notice, push.noticeText, push.noticeKind))));
        peer->lastSent = push.id;
    }
}

// Taking the entry out first makes a second call for the same socket do nothing.
void ServerTransport::drop(QWebSocket *socket)
{
    Peer *peer = m_peers.take(socket);
    if (!peer)
        return;
    // The entry may already belong to a newer socket of the same install, so it is removed only if
    // it is this peer's.
    if (!peer->install.isEmpty() && m_byInstall.value(peer->install) == peer)
        m_byInstall.remove(peer->install);
    delete peer;
    // Deleted later because this runs inside the socket's own signal.
    socket->deleteLater();
}

// Called from the queue, from deliver and from the destructor. A queued call may find the list
// already emptied by deliver and then returns at once.
void ServerTransport::flushAcks()
{
    if (m_acks.isEmpty())
        return;
    m_core.acknowledge(m_acks);
    m_acks.clear();
}
