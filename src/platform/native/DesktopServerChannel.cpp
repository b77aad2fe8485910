/*
 * Runs the link to the server as a small state machine and queues the work that has to wait for
 * it. connectToServer() opens the socket, onConnected() sends the hello, and the welcome in
 * onMessage() makes the state Ready and releases waiting requests and transfers. onDisconnected()
 * undoes this, fails what is waiting and plans the next attempt. Rows of replies and pushes go
 * through commit() and then runFetches() before the text is delivered, pushes strictly one after
 * another. m_generation and m_pushGeneration make socket callbacks and push retries of an earlier
 * connection do nothing.
 */
#include "native/DesktopServerChannel.h"

#include "loader/ModuleLoader.h"
#include "native/DesktopFileTransfer.h"
#include "network/NetworkInterfaces.h"
#include "network/ServerWire.h"
#include "storage/ProtectedStorage.h"
#include "storage/StorageLocations.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <utility>

namespace {

constexpr int MaxReconnectMs = 60000;
constexpr int FirstPushRetryMs = 250;
constexpr int MaxPushRetryMs = 30000;

// Used to check a kept id and key. The allowed characters include no space, which is what lets
// ensureIdentity() store both in one entry separated by a space.
bool isToken(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_-]{16,128}$"));
    return token.match(text).hasMatch();
}

// Takes 256 bits from the system's generator. The 32 bytes become 43 characters of URL-safe Base64
// without padding, a form that isToken() accepts when the key is read back.
QString newKey()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// One entry per app folder: two folders on one machine are two installs,
// even where the keychain is shared by both.
QString identityEntry(const QString &storageFolder)
{
    // The absolute path makes a relative and a full spelling of the folder give the same entry. A
    // folder that is moved gets another entry and so becomes a new install.
    const QByteArray path = QDir(storageFolder).absolutePath().toUtf8();
    return QStringLiteral("serverInstall-")
        + QString::fromLatin1(
            QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32));
}

} // namespace

DesktopServerChannel::DesktopServerChannel(QObject *parent)
    : QObject(parent)
    , m_transfers(std::make_unique<DesktopFileTransfer>())
{
    // A single thread is what keeps the group marks in call order; with more, two marks could run
    // side by side.
    m_groupMarks.setMaxThreadCount(1);
}

QString WebSockets::builtPath()
{
    return QStringLiteral(TOVRA_WEB_SOCKET_MODULE_PATH);
}

WebSockets *WebSockets::get(QString *error)
{
    return LoadedModule<WebSockets>::get(error);
}

DesktopServerChannel::~DesktopServerChannel()
{
    // Makes the socket's callbacks drop out before it is closed, so a report made while it goes
    // cannot run handlers on a channel that is being destroyed.
    ++m_generation;
    m_socket.reset();
}

QUrl DesktopServerChannel::serverUrl() const
{
    if (!m_url.isEmpty())
        return m_url;
    return QUrl(QSettings().value(QString(UrlSetting), QString(DefaultUrl)).toString());
}

QUrl DesktopServerChannel::httpBase() const
{
    return ServerWire::httpBaseOf(serverUrl());
}

QString DesktopServerChannel::storageFolder() const
{
    return m_storage.isEmpty() ? StorageLocations::applicationStorageDirectory() : m_storage;
}

QString DesktopServerChannel::alertDatabasePath() const
{
    if (!m_alertDatabase.isEmpty())
        return m_alertDatabase;
    const QString folder = storageFolder();
    return folder.isEmpty() ? QString()
                            : QDir(folder).filePath(QStringLiteral("tovraAlertDB.sqlite"));
}

QString DesktopServerChannel::mediaFolder() const
{
    return m_media.isEmpty() ? StorageLocations::mediaFolder() : m_media;
}

QString DesktopServerChannel::thumbnailFolder() const
{
    if (!m_thumbnails.isEmpty())
        return m_thumbnails;
    const QString folder = storageFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("thumbnails"));
}

QString DesktopServerChannel::deviceId() const
{
    return m_device.isEmpty() ? desktopDeviceId() : m_device;
}

QString DesktopServerChannel::desktopDeviceId()
{
    // The app's own choice: the first hardware address of a real interface.
    for (const NetworkInterfaces::Interface &ni : NetworkInterfaces::all()) {
        if (ni.loopback)
            continue;
        const QString &address = ni.hardwareAddress;
        if (!address.isEmpty() && address != QLatin1String("00:00:00:00:00:00"))
            return address;
    }
    // Without a usable hardware address the machine's own id serves, and failing that a fixed
    // word, so the result is never empty.
    const QByteArray machine = QSysInfo::machineUniqueId();
    return machine.isEmpty() ? QStringLiteral("desktop") : QString::fromLatin1(machine);
}

// Fills m_install and m_key together, so a non-empty m_install means that both are set. They then
// stay for the life of the channel, even if another storage folder is set later. The result is
// false only when there is no storage folder.
bool DesktopServerChannel::ensureIdentity()
{
    if (!m_install.isEmpty())
        return true;
    const QString folder = storageFolder();
    if (folder.isEmpty())
        return false;
    const QString entry = identityEntry(folder);
    ProtectedStorage &store = ProtectedStorage::instance();
    QString error;
    if (const std::optional<QString> kept = store.read(entry, &error)) {
        const QStringList parts = kept->split(u' ');
        // An entry that is not exactly two well-formed tokens counts as absent, and a fresh pair
        // is written in its place.
        if (parts.size() == 2 && isToken(parts[0]) && isToken(parts[1])) {
            m_install = parts[0];
            m_key = parts[1];
            return true;
        }
    }
    m_install = QUuid::createUuid().toString(QUuid::Id128);
    m_key = newKey();
    // Without a kept key the next start is a new install; this run still
    // talks as this one.
    if (!store.write(entry, m_install + u' ' + m_key, &error))
        qWarning("Server channel: the install's key could not be kept: %s", qPrintable(error));
    return true;
}

QString DesktopServerChannel::installId()
{
    ensureIdentity();
    return m_install;
}

void DesktopServerChannel::setState(State state)
{
    if (m_state == state)
        return;
    // Assigned before the signal, so a directly connected slot that asks for state() sees the new
    // one.
    m_state = state;
    Q_EMIT stateChanged(state);
}

void DesktopServerChannel::connectToServer()
{
    m_wantConnection = true;
    if (m_state != State::Offline)
        return;
    const QUrl url = serverUrl();
    // An unusable address or a missing socket module fails what is waiting at once. The state
    // stays Offline and no retry is planned here; the next request or transfer tries again.
    if (httpBase().isEmpty()) {
        qWarning("Server channel: \"%s\" is not a ws:// address", qPrintable(url.toString()));
        failAll();
        return;
    }
    QString why;
    WebSockets *sockets = WebSockets::get(&why);
    if (!sockets) {
        qWarning("Server channel: %s", qPrintable(why));
        failAll();
        return;
    }
    // The callbacks below keep this number and compare it with the member when they run. Once
    // another connection or a disconnection has raised the member, reports from this socket are
    // ignored.
    const quint64 generation = ++m_generation;
    retireSocket();
    const auto current = [this, generation] { return generation == m_generation; };
    m_socket = sockets->socket(quint64(ServerWire::MaxFrameBytes),
        { [this, current] {
             if (current())
                 onConnected();
         },
            [this, current] {
                if (current())
                    onDisconnected();
            },
            [this, current](const QString &message) {
                if (current())
                    onMessage(message);
            } });
    // Set before open(), so that a report made during that call would already meet the Connecting
    // state.
    setState(State::Connecting);
    m_socket->open(url);
}

void DesktopServerChannel::disconnectFromServer()
{
    // Cleared first, because onDisconnected() ends in scheduleReconnect(), which would otherwise
    // plan a new attempt.
    m_wantConnection = false;
    if (m_state == State::Offline)
        return;
    // Called from outside the socket's own signals, so it can go now (at
    // quit there is no event loop left for a later delete).
    m_socket.reset();
    onDisconnected();
}

// Possibly inside the socket's own report: it is closed now and goes once
// the loop turns (or with the channel).
void DesktopServerChannel::retireSocket()
{
    if (!m_socket)
        return;
    // Both callers have raised m_generation by now, so whatever the socket reports while aborting
    // is dropped and does not enter onDisconnected() again.
    m_socket->abort();
    // m_socket is empty from here on and free for a successor. Once this call returns, the timer's
    // closure holds the last reference, and destroying the closure deletes the socket.
    std::shared_ptr<WebSockets::Socket> retired(std::move(m_socket));
    QTimer::singleShot(0, this, [retired] {});
}

void DesktopServerChannel::onConnected()
{
    if (!ensureIdentity()) {
        qWarning("Server channel: no application storage folder, so no install");
        m_wantConnection = false;
        onDisconnected();
        return;
    }
    // Sent straight to the socket: sendFrame() drops frames until the state is Ready, and that
    // comes only with the server's answer to this hello.
    m_socket->send(
        QString::fromUtf8(ServerWire::encode(ServerWire::hello(m_install, m_key, deviceId()))));
}

void DesktopServerChannel::onDisconnected()
{
    // The order matters here. The generation goes up before the socket is aborted, and the old
    // state is read before setState() overwrites it.
    ++m_generation;
    const bool wasReady = m_state == State::Ready;
    retireSocket();
    setState(State::Offline);
    failAll();
    // Pushes not committed yet come again on the next connection; one being
    // handed on is already acknowledged and finishes.
    if (!(m_pushBusy && m_headCommitted)) {
        m_pushes.clear();
        m_pushBusy = false;
    } else {
        m_pushes = m_pushes.mid(0, 1);
    }
    ++m_pushGeneration;
    // A link that had been Ready starts the delays afresh, while attempts that never got that far
    // keep doubling them.
    if (wasReady)
        m_nextReconnectMs = 0;
    scheduleReconnect();
}

void DesktopServerChannel::scheduleReconnect()
{
    if (!m_wantConnection || m_reconnectDelayMs <= 0 || m_reconnectScheduled)
        return;
    // With a base delay of 5000 ms the waits are 5, 10, 20, 40 and then 60 seconds. If a request
    // connects earlier, the timer still fires, but connectToServer() returns because the state is
    // no longer Offline.
    m_nextReconnectMs
        = m_nextReconnectMs <= 0 ? m_reconnectDelayMs : qMin(m_nextReconnectMs * 2, MaxReconnectMs);
    m_reconnectScheduled = true;
    QTimer::singleShot(m_nextReconnectMs, this, [this] {
        m_reconnectScheduled = false;
        if (m_wantConnection)
            connectToServer();
    });
}

void DesktopServerChannel::onMessage(const QString &message)
{
    const std::optional<ServerWire::Frame> frame = ServerWire::decode(message.toUtf8());
    if (!frame)
        return;
    const QString &type = frame->type;
    // Until the welcome only a welcome or a refusal has an effect; other frames are ignored.
    if (m_state == State::Connecting) {
        if (type == ServerWire::Welcome) {
            m_registration = frame->registration;
            m_nextReconnectMs = 0;
            // Must precede flushRequests(), which marks requests as sent while sendFrame() passes
            // frames on only in the Ready state. In the other order they would be marked but never
            // leave.
            setState(State::Ready);
            configureTransfers();
            flushRequests();
            startWaitingTransfers();
        } else if (type == ServerWire::Refused) {
            // A wrong key stays wrong: no reconnecting on our own.
            qWarning(
                "Server channel: the server refused this install: %s", qPrintable(frame->reason));
            m_wantConnection = false;
            onDisconnected();
        }
        return;
    }
    if (type == ServerWire::Reply) {
        onReply(frame->id, frame->text, frame->rows);
    } else if (type == ServerWire::Push) {
        onPush({ frame->id, frame->text, frame->rows, frame->notice, frame->noticeText,
            frame->noticeKind });
    }
}

void DesktopServerChannel::sendFrame(const QByteArray &frame)
{
    if (m_socket && m_state == State::Ready)
        m_socket->send(QString::fromUtf8(frame));
}

void DesktopServerChannel::request(const QString &call, const QString &text, Answer answer)
{
    const qint64 id = m_nextId++;
    // Noted now, because the move in the next line empties the function.
    const bool awaited = bool(answer);
    // Entered before the size check, so that an oversized request can be failed through answer()
    // like the others. The list beside it keeps the call order, which the hash does not.
    m_pending.insert(id, Pending { call, text, std::move(answer), false });
    m_order.append(id);
    // A frame the server would close the socket over fails alone (a
    // character takes at most six bytes in the frame, so short texts need
    // no encoding to tell).
    if (text.size() > ServerWire::MaxFrameBytes / 8
        && ServerWire::encode(ServerWire::request(id, call, text)).size()
            > ServerWire::MaxFrameBytes) {
        this->answer(id, QStringLiteral("ERROR"));
        return;
    }
    // The timer is not cancelled when the reply comes; expire() then finds no entry for the id and
    // does nothing.
    if (awaited)
        QTimer::singleShot(m_replyTimeoutMs, this, [this, id] { expire(id); });
    if (m_state == State::Ready)
        flushRequests();
    else if (m_state == State::Offline)
        connectToServer();
}

void DesktopServerChannel::flushRequests()
{
    // Works on a copy, since the loop removes unawaited ids from m_order. Awaited requests stay
    // pending with their sent mark until a reply, the timeout or a disconnection removes them.
    const QList<qint64> order = m_order;
    for (const qint64 id : order) {
        auto it = m_pending.find(id);
        if (it == m_pending.end() || it->sent)
            continue;
        it->sent = true;
        sendFrame(ServerWire::encode(ServerWire::request(id, it->call, it->text)));
        // Nothing awaits it: whatever the server says back is dropped.
        if (!it->answer) {
            m_pending.erase(it);
            m_order.removeOne(id);
        }
    }
}

// Taking the entry out before delivery is what limits a request to one answer: a second caller
// with the same id finds nothing. The call is queued on this object, so it is also dropped if the
// channel is destroyed first.
void DesktopServerChannel::answer(qint64 id, const QString &text)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Answer answer = std::move(it->answer);
    m_pending.erase(it);
    m_order.removeOne(id);
    if (!answer)
        return;
    // Never inside the caller's own call.
    QMetaObject::invokeMethod(
        this, [answer = std::move(answer), text] { answer(text); }, Qt::QueuedConnection);
}

void DesktopServerChannel::failAll()
{
    const QList<qint64> order = m_order;
    for (const qint64 id : order)
        answer(id, QString(NoConnection));
    // The list is emptied before the answers go out, so the timers of these transfers later find
    // nothing to expire.
    const qsizetype transfers = std::exchange(m_waitingTransfers, {}).size();
    for (qsizetype i = 0; i < transfers; ++i)
        m_transfers->postAnswer(QString(NoConnection));
}

void DesktopServerChannel::expire(qint64 id)
{
    answer(id, QString(NoConnection));
}

void DesktopServerChannel::onReply(qint64 id, const QString &text, const QJsonArray &rows)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end() || !it->sent)
        return; // answered already: a late reply changes nothing
    // The entry goes before the rows are written, so the request's own timeout can no longer
    // answer it. From here the pictures have the separate time limit in runFetches().
    Answer answer = std::move(it->answer);
    m_pending.erase(it);
    m_order.removeOne(id);
    const auto deliver = [this, answer](const QString &t) {
        QMetaObject::invokeMethod(
            this, [answer, t] { answer(t); }, Qt::QueuedConnection);
    };
    if (rows.isEmpty()) {
        deliver(text);
        return;
    }
    // The push id is 0 because these rows belong to a reply.
    const AlertRowWriter::Result result = commit(rows, 0);
    if (!result.ok) {
        qWarning("Server channel: a reply's rows were not written: %s", qPrintable(result.error));
        deliver(QStringLiteral("ERROR"));
        return;
    }
    runFetches(result.fetches, [deliver, text] { deliver(text); });
}

void DesktopServerChannel::onPush(PushItem push)
{
    if (m_handedOn.contains(push.id)) {
        // Our acknowledgement was lost; the rows are in already.
        sendFrame(ServerWire::encode(ServerWire::ack(push.id)));
        return;
    }
    // A repeat of a push still in line is dropped, as the queued one gets its own acknowledgement
    // once its rows are in.
    for (const PushItem &queued : std::as_const(m_pushes)) {
        if (queued.id == push.id)
            return;
    }
    m_pushes.append(std::move(push));
    processPushes();
}

void DesktopServerChannel::processPushes()
{
    while (!m_pushBusy && !m_pushes.isEmpty()) {
        // A copy, because the queue may be cut or cleared while the pictures are being fetched.
        const PushItem head = m_pushes.first();
        const AlertRowWriter::Result result = commit(head.rows, head.id);
        if (!result.ok) {
            // Kept first in line and tried again, so later pushes never
            // overtake it.
            qWarning(
                "Server channel: a push's rows were not written: %s", qPrintable(result.error));
            // The waits run 250, 500, 1000 ms and so on up to 16000, then stay at 30000. The busy
            // mark set below keeps a newly arrived push from starting the loop early.
            m_pushRetryMs
                = m_pushRetryMs <= 0 ? FirstPushRetryMs : qMin(m_pushRetryMs * 2, MaxPushRetryMs);
            m_pushBusy = true;
            // A disconnection clears the queue and the busy mark. Without this check an old timer
            // could release the mark while a push of the next connection holds it.
            const quint64 generation = m_pushGeneration;
            QTimer::singleShot(m_pushRetryMs, this, [this, generation] {
                if (generation != m_pushGeneration)
                    return;
                m_pushBusy = false;
                processPushes();
            });
            return;
        }
        m_pushRetryMs = 0;
        // Sent after the commit, so the server is not told that rows have arrived before they are
        // stored. A push the writer reports as repeated is acknowledged too, but its text is not
        // handed on a second time.
        sendFrame(ServerWire::encode(ServerWire::ack(head.id)));
        if (result.repeated) {
            m_pushes.removeFirst();
            continue;
        }
        m_pushBusy = true;
        // Tells onDisconnected() to keep this push: it is acknowledged, so dropping it now would
        // lose its text.
        m_headCommitted = true;
        QPointer<DesktopServerChannel> self(this);
        // With nothing to fetch, the function runs inside this call and clears the busy mark, and
        // the loop goes on to the next push by itself.
        runFetches(result.fetches, [self, head] {
            if (!self)
                return;
            if (!self->m_pushes.isEmpty() && self->m_pushes.first().id == head.id)
                self->m_pushes.removeFirst();
            // Recorded, and the marks cleared, before the signals go out, so a slot that
            // disconnects or calls back finds the queue in a settled state.
            self->m_handedOn.insert(head.id);
            self->m_headCommitted = false;
            self->m_pushBusy = false;
            self->finishPush(head);
            // Queued, so a long run of pushes does not nest.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self)
                        self->processPushes();
                },
                Qt::QueuedConnection);
        });
    }
}

void DesktopServerChannel::finishPush(const PushItem &push)
{
    Q_EMIT pushed(push.text);
    if (!push.notice.isEmpty())
        Q_EMIT noticeArrived(push.noticeKind, push.noticeText, push.notice);
}

// Calls done once, either after the last fetch has ended or at the time limit, whichever comes
// first. With an empty list it is called before this method returns.
void DesktopServerChannel::runFetches(const QJsonArray &fetches, std::function<void()> done)
{
    if (fetches.isEmpty()) {
        done();
        return;
    }
    configureTransfers();
    struct Run
    {
        qsizetype remaining = 0;
        std::function<void()> done;
        void finish()
        {
            // Swapping in an empty function lets both the timer and the last fetch call finish()
            // while only the first has an effect.
            if (done)
                std::exchange(done, {})();
        }
    };
    auto run = std::make_shared<Run>(Run { fetches.size(), std::move(done) });
    // A picture that never comes must not hold its text back for ever.
    QTimer::singleShot(m_replyTimeoutMs, this, [run] { run->finish(); });
    for (const QJsonValue &value : fetches) {
        const QJsonObject op = value.toObject();
        // The outcome of a fetch is not looked at: a failed picture counts as ended, so with three
        // fetches the text follows the third report, good or bad.
        m_transfers->fetch(op.value(QStringLiteral("path")).toString(),
            op.value(QStringLiteral("into")).toString(),
            op.value(QStringLiteral("name")).toString(), [run](bool) {
                if (--run->remaining == 0)
                    run->finish();
            });
    }
}

AlertRowWriter::Result DesktopServerChannel::commit(const QJsonArray &ops, qint64 pushId)
{
    if (m_commit)
        return m_commit(ops, pushId);
    const QString path = alertDatabasePath();
    if (path.isEmpty()) {
        AlertRowWriter::Result none;
        none.error = QStringLiteral("no application storage folder");
        return none;
    }
    return AlertRowWriter(path).apply(ops, pushId);
}

// Called again before transfers and fetches start, so that a changed address or folder reaches
// m_transfers.
void DesktopServerChannel::configureTransfers()
{
    ensureIdentity();
    m_transfers->setServer(httpBase(), m_install, m_key);
    m_transfers->setFolders(mediaFolder(), thumbnailFolder(), storageFolder());
}

DesktopFileTransfer &DesktopServerChannel::transfers()
{
    return *m_transfers;
}

void DesktopServerChannel::startTransfer(const QString &request)
{
    using Kind = DesktopFileTransfer::RequestKind;
    const Kind kind = DesktopFileTransfer::kindOf(request);
    if (kind == Kind::CancelUploads || kind == Kind::CancelDownloads) {
        const Kind cancelled = kind == Kind::CancelUploads ? Kind::Upload : Kind::Download;
        // Waiting transfers are dropped before the cancel is passed on, as m_transfers has not
        // been given them yet and could not stop them.
        m_waitingTransfers.removeIf([cancelled](const WaitingTransfer &w) {
            return DesktopFileTransfer::kindOf(w.request) == cancelled;
        });
        m_transfers->start(request);
        return;
    }
    if (m_state == State::Ready) {
        configureTransfers();
        m_transfers->start(request);
        return;
    }
    const qint64 id = m_nextId++;
    // Queued before connecting, because an attempt that fails at once runs failAll(), which
    // answers what is in this list.
    m_waitingTransfers.append({ id, request });
    QTimer::singleShot(m_replyTimeoutMs, this, [this, id] { expireTransfer(id); });
    if (m_state == State::Offline)
        connectToServer(); // an address that cannot be used answers at once
}

void DesktopServerChannel::startWaitingTransfers()
{
    if (m_waitingTransfers.isEmpty())
        return;
    configureTransfers();
    // Emptied before the first start, so a transfer requested from within start() would not change
    // the list being walked.
    for (const WaitingTransfer &w : std::exchange(m_waitingTransfers, {}))
        m_transfers->start(w.request);
}

void DesktopServerChannel::expireTransfer(qint64 id)
{
    // Nothing is removed if the transfer was started, cancelled or failed in the meantime, and
    // then no answer is posted from here.
    if (m_waitingTransfers.removeIf([id](const WaitingTransfer &w) { return w.id == id; }) > 0)
        m_transfers->postAnswer(QString(NoConnection));
}

void DesktopServerChannel::shutdownTransfers()
{
    // Cleared as well, or a later welcome would start these transfers after the shutdown.
    m_waitingTransfers.clear();
    m_transfers->shutdown();
}

void DesktopServerChannel::fetchBuddyPictures()
{
    configureTransfers();
    m_transfers->fetchBuddyPictures(alertDatabasePath());
}

void DesktopServerChannel::markGroupRead(const QString &groupId)
{
    // Resolved on the calling thread. The task works on copies of the path and the id and does not
    // touch the channel's members from the worker thread.
    const QString path = alertDatabasePath();
    m_groupMarks.start([path, groupId] {
        QString error = QStringLiteral("no alert database");
        if (!path.isEmpty() && AlertRowWriter(path).markGroupRead(groupId, &error))
            return;
        qWarning(
            "Server channel: group %s not marked read: %s", qPrintable(groupId), qPrintable(error));
    });
}

void DesktopServerChannel::waitForGroupMarks()
{
    // Blocks the calling thread until the pool is idle.
    m_groupMarks.waitForDone();
}
