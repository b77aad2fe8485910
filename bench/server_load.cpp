// The loopback server under load: 100 installs signed in as 100 users (50
// pairs of buddies, WebSocket clients in this process) send 10,000 one-to-one
// text messages; the same clients then time a bare WebSocket echo server for
// comparison. Then the server is killed in the middle of a burst and in the
// middle of an upload, and started again on the same folder.
//
//   bench_server_load [--messages N] [--window W]
//
// The server runs as a child process: tovra_server when its modules send
// one-to-one messages, else this program with --serve, which adds a small
// message verb of its own after the standard modules.

#include "ServerCore.h"
#include "ServerRows.h"
#include "TovraServer.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sodium.h>

namespace {

// Has to be even: buddyOf pairs each even index with the next odd one, so an odd count would leave
// the last install without a buddy.
constexpr int Installs = 100;

QString installId(int i)
{
    // Padded to three digits, so install 7 is "bench-install-007".
    return QStringLiteral("bench-install-%1").arg(i, 3, 10, QChar(u'0'));
}
QString installKey(int i)
{
    // seed admits the install with this key, and the client later shows the same one in its hello
    // and in the upload headers.
    return QStringLiteral("bench-key-%1-0123456789abcdef").arg(i);
}
QString emailOf(int i)
{
    return QStringLiteral("user%1@bench.example").arg(i);
}
QString nameOf(int i)
{
    return QStringLiteral("User %1").arg(i);
}
int buddyOf(int i)
{
    // Flips the lowest bit, so 6 gives 7 and 7 gives 6. The relation is its own inverse.
    return i ^ 1;
}

// A one-to-one text between active buddies: "MESSAGE_SENT^<id>", and the
// recipient's installs hear "REFRESH_MESSAGE^<sender>".
class StandInMessages : public ServerModule
{
public:
    QString name() const override { return QStringLiteral("bench messages"); }
    bool createSchema(SqliteConnection &) override { return true; }
    bool handles(const ServerRequest &request) const override
    {
        return request.call == QLatin1String("SendMessage")
            && request.verb() == QLatin1String("MESSAGE");
    }
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override
    {
        // Field numbers count from 0 in the text that Client::send builds: 1 is the sender's
        // email, 3 the buddy's email, 4 the sender's number, 5 the body and 7 the registration.
        const auto sender = context.directory().sender(
            request.install, { request.field(1), request.field(4), request.field(7) });
        const auto to = context.directory().userByEmail(request.field(3));
        if (!sender || !to)
            return ServerOutcome::error();
        // Only the row from sender to recipient is looked up. seed writes one row for each
        // direction, so either buddy may send.
        SqliteResult buddies;
        if (!context.db().run(QStringLiteral("SELECT 1 FROM Buddies WHERE UserID = ? AND "
                                             "FriendID = ? AND Status = 1"),
                { sender->id, to->id }, &buddies)
            || buddies.rows.isEmpty())
            return ServerOutcome::error();
        if (!context.db().run(QStringLiteral("INSERT INTO Messages (FromUserID, ToUserID, Kind, "
                                             "Body, SentOn) VALUES (?, ?, 'TEXT', ?, ?)"),
                { sender->id, to->id, request.field(5), context.now().toString(Qt::ISODate) }))
            return ServerOutcome::error();
        // Read right after the insert, before another insert on this connection can replace it.
        const qint64 id = context.db().lastInsertRowId();
        ServerOutcome out = ServerOutcome::replyWith(QStringLiteral("MESSAGE_SENT^%1").arg(id),
            ServerRows::message(context, id, sender->id));
        ServerPush push;
        push.user = to->id;
        push.text = QStringLiteral("REFRESH_MESSAGE^") + sender->email;
        // The row is built a second time for the recipient, as the reply above carries the one
        // made for the sender.
        push.rows = ServerRows::message(context, id, to->id);
        out.pushes = { push };
        return out;
    }
};

// Decides which program ServerChild starts. The modules are only asked whether they would take
// such a request, so nothing is sent or stored.
bool standardModulesSendMessages()
{
    // The same nine-field shape as Client::send produces, with the verb last.
    const ServerRequest probe = ServerRequest::of(QStringLiteral("x"),
        QStringLiteral("SendMessage"), QStringLiteral("0^a@b^A^c@d^1^hi^C^reg^MESSAGE"));
    for (const auto &module : ServerModules::all()) {
        if (module->handles(probe))
            return true;
    }
    return false;
}

// --serve: the server with the stand-in message verb.
int serve(const QString &folder, quint16 port)
{
    std::vector<std::unique_ptr<ServerModule>> extra;
    extra.push_back(std::make_unique<StandInMessages>());
    TovraServer server(folder, std::move(extra));
    server.core().setMailPrinter([](const QString &) {});
    if (!server.start(port)) {
        std::fprintf(stderr, "bench server: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(server.url()));
    // Standard output is a pipe to the parent here and so is buffered. Without the flush the line
    // could stay in this process while the parent waits for it.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// The users, their installs and who is whose buddy, written before the
// server first starts.
bool seed(const QString &folder)
{
    // A local core, so it is gone when seed returns and the child process opens the folder after
    // that.
    ServerCore core(folder);
    if (!core.open())
        return false;
    char hash[crypto_pwhash_STRBYTES];
    // The lowest cost settings, and one hash for all users: the clients sign in with install and
    // key, so the password isn't used in the run. 5 is the length of "bench".
    if (crypto_pwhash_str(hash, "bench", 5, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN)
        != 0)
        return false;
    SqliteConnection &db = core.db();
    // One transaction for all the rows. The first failure clears ok, which ends the loops and
    // skips the COMMIT, so a half-filled database is never committed.
    bool ok = db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (int i = 0; ok && i < Installs; ++i) {
        const qint64 user
            = core.directory().addUser(nameOf(i), emailOf(i), QString::fromLatin1(hash), true);
        ok = user > 0
            && core.directory().admit(installId(i), installKey(i), QStringLiteral("bench-device"))
            && core.directory().bindInstall(installId(i), user);
    }
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // A second pass, because the SELECT finds both users by email and would insert nothing,
    // without an error, if the buddy weren't there yet. Index 6 writes the row 6 to 7, and index 7
    // the row back.
    for (int i = 0; ok && i < Installs; ++i) {
        ok = db.run(QStringLiteral("INSERT INTO Buddies (UserID, FriendID, Status, AddedOn, "
                                   "ChangedOn) SELECT a.UserID, b.UserID, 1, ?, ? FROM Users a, "
                                   "Users b WHERE a.Email = ? AND b.Email = ?"),
            { now, now, emailOf(i), emailOf(buddyOf(i)) });
    }
    return ok && db.exec(QStringLiteral("COMMIT"));
}

// Runs the event loop until the condition holds or the time is up, and tells which. The condition
// is called again after each wake-up and once more at the end, so it must bear repeated calls;
// several callers send or read data inside it.
template <typename Condition> bool spin(Condition done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop now and then, so the limit holds when nothing comes.
    QTimer tick;
    tick.start(50);
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Runs the server as a child process on one folder. It can be started again after kill, which is
// how the crash tests bring the same data back up.
class ServerChild
{
public:
    ServerChild(QString folder, bool real)
        : m_folder(std::move(folder))
        , m_real(real)
    {
    }

    // Port 0 lets the system choose. The port really used is read from the child's "listening on"
    // line, so port() is only meaningful after a successful start.
    bool start(quint16 port)
    {
        m_process = std::make_unique<QProcess>();
        // Errors of the child go straight to our own error output, while its standard output stays
        // readable here.
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With --serve put in front, main reads the port at argument 3 and the folder at argument
        // 5, so this order must stay as it is.
        const QStringList args { QStringLiteral("--port"), QString::number(port),
            QStringLiteral("--data"), m_folder };
        if (m_real)
            m_process->start(QStringLiteral(TOVRA_SERVER_PATH), args);
        else
            m_process->start(QCoreApplication::applicationFilePath(),
                QStringList { QStringLiteral("--serve") } + args);
        static const QRegularExpression listening(
            QStringLiteral("listening on ws://127.0.0.1:(\\d+)"));
        QByteArray out;
        const bool up = spin(
            [&] {
                // Collected over all calls, since the line may arrive in several pieces.
                out += m_process->readAllStandardOutput();
                const auto match = listening.match(QString::fromUtf8(out));
                if (match.hasMatch())
                    m_port = quint16(match.captured(1).toUInt());
                // A child that has ended will print nothing more, so the wait stops at once
                // instead of after 30 seconds.
                return match.hasMatch() || m_process->state() == QProcess::NotRunning;
            },
            30000);
        return up && m_port != 0;
    }

    // Ends the process without giving it a chance to finish or tidy up, as in a crash. Waiting for
    // its end keeps the next start from meeting the old process on the same folder and port.
    void kill()
    {
        m_process->kill();
        m_process->waitForFinished(10000);
    }

    // Unlike kill, this asks the process to end.
    void stop()
    {
        m_process->terminate();
        m_process->waitForFinished(10000);
    }

    quint16 port() const { return m_port; }

private:
    QString m_folder;
    bool m_real;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// One install's socket: its requests in flight, the replies and pushes heard.
class Client
{
public:
    explicit Client(int index)
        : m_index(index)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
            [this](const QString &text) { onFrame(text.toUtf8()); });
        // Requests that were under way when the connection drops get no reply, so they are
        // forgotten and not sent again. They remain counted in sent.
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { inFlight.clear(); });
    }

    // The socket's last signals must not reach a half-destroyed client.
    ~Client() { socket.disconnect(); }

    void open(const QString &url, bool hello)
    {
        // Cleared on each open, so that connectAll waits for the new connection and isn't
        // satisfied by the welcome of an earlier one.
        welcomed = false;
        m_hello = hello;
        socket.open(QUrl(url));
        // Single shot, because the same socket is opened again after a restart: a lasting handler
        // would add up and send the hello twice.
        QObject::connect(
            &socket, &QWebSocket::connected, &socket,
            [this] {
                if (m_hello)
                    socket.sendTextMessage(QString::fromUtf8(ServerWire::encode(ServerWire::hello(
                        installId(m_index), installKey(m_index), QStringLiteral("bench-device")))));
                else
                    welcomed = true;
            },
            Qt::SingleShotConnection);
    }

    void send(const QString &body, qint64 clock)
    {
        // Ids go on rising across bursts and reconnects, so an id in answered never belongs to a
        // newer request.
        const qint64 id = ++m_lastId;
        const QString text
            = QStringLiteral("0^%1^%2^%3^%4^%5^%6^%7^MESSAGE")
                  .arg(emailOf(m_index), nameOf(m_index), emailOf(buddyOf(m_index)),
                      QString::number(m_index + 1), body, nameOf(buddyOf(m_index)), registration);
        inFlight.insert(id, clock);
        socket.sendTextMessage(QString::fromUtf8(
            ServerWire::encode(ServerWire::request(id, QStringLiteral("SendMessage"), text))));
        ++sent;
    }

    // Set by run before it sends anything. onFrame calls it for each first reply, and calling an
    // empty std::function throws.
    std::function<qint64()> now;
    QWebSocket socket;
    bool welcomed = false;
    QString registration;
    QHash<qint64, qint64> inFlight; // request id -> when sent
    // Kept for the client's whole life, so that a second reply to any earlier request is
    // recognised.
    QSet<qint64> answered;
    QList<qint64> latencies;
    QSet<QString> shareIds; // from "MESSAGE_SENT^id"
    int sent = 0;
    // Counts first replies only; later ones for the same id go to repeatedReplies.
    int replies = 0;
    int repeatedReplies = 0;
    int errors = 0;
    int otherReplies = 0;
    // A push heard twice stays one entry here and raises redelivered instead, so the size is the
    // number of different pushes.
    QSet<qint64> pushIds;
    int redelivered = 0;

private:
    void onFrame(const QByteArray &bytes)
    {
        const std::optional<ServerWire::Frame> frame = ServerWire::decode(bytes);
        if (!frame)
            return;
        if (frame->type == ServerWire::Welcome) {
            registration = frame->registration;
            welcomed = true;
        } else if (frame->type == ServerWire::Reply || frame->type == ServerWire::Request) {
            // A reply of the server, or the echo of our own request.
            if (answered.contains(frame->id)) {
                // Left before the lines below, so a repeat changes neither the latencies nor the
                // requests in flight.
                ++repeatedReplies;
                return;
            }
            // Taking the entry out frees a place in the window, which run fills on its next pass.
            const auto sentAt = inFlight.take(frame->id);
            answered.insert(frame->id);
            ++replies;
            latencies.append(now() - sentAt);
            if (frame->type == ServerWire::Reply) {
                // "MESSAGE_SENT^42" gives "42". An echoed request gets no further than the reply
                // count and latency above.
                if (frame->text.startsWith(QLatin1String("MESSAGE_SENT^")))
                    shareIds.insert(frame->text.section(u'^', 1, 1));
                else if (frame->text.contains(QLatin1String("ERROR")))
                    ++errors;
                else
                    ++otherReplies;
            }
        } else if (frame->type == ServerWire::Push) {
            if (pushIds.contains(frame->id))
                ++redelivered;
            pushIds.insert(frame->id);
            // Repeated pushes are acknowledged too, not only new ones.
            socket.sendTextMessage(
                QString::fromUtf8(ServerWire::encode(ServerWire::ack(frame->id))));
        }
    }

    int m_index;
    bool m_hello = true;
    qint64 m_lastId = 0;
};

struct Burst
{
    double seconds = 0;
    int replies = 0;
    qint64 p50us = 0;
    qint64 p99us = 0;
};

// Each client sends its share with at most `window` requests in flight;
// stopAfter > 0: returns once that many replies are in (the caller kills the
// server then).
Burst run(std::vector<std::unique_ptr<Client>> &clients, int total, int window, const QString &tag,
    QElapsedTimer &clock, int stopAfter = 0)
{
    // Latencies start afresh for each burst, while the other counters run on. The clients keep a
    // reference to clock after run returns, so it must outlive their last reply.
    for (auto &c : clients) {
        c->latencies.clear();
        c->now = [&clock] { return clock.nsecsElapsed() / 1000; };
    }
    // Whole shares only: 10,000 messages over 100 clients are 100 each, but 250 would be 2 each
    // and 200 in all.
    const int each = total / int(clients.size());
    std::vector<int> left(clients.size(), each);
    // The clients' reply counts include earlier bursts, so this burst is measured as the
    // difference.
    const int repliesBefore = [&] {
        int n = 0;
        for (auto &c : clients)
            n += c->replies;
        return n;
    }();
    const auto replies = [&] {
        int n = 0;
        for (auto &c : clients)
            n += c->replies;
        return n - repliesBefore;
    };
    const qint64 start = clock.nsecsElapsed();
    int seq = 0;
    // Tops up each connected client to its window. With a window of 4 and 3 requests in flight it
    // sends one more; a client without a connection keeps its share.
    const auto top = [&] {
        for (size_t i = 0; i < clients.size(); ++i) {
            Client &c = *clients[i];
            while (left[i] > 0 && c.inFlight.size() < window
                && c.socket.state() == QAbstractSocket::ConnectedState) {
                // The number runs over all clients, so each body in a burst is different, and the
                // tag in front lets the SQL counts pick out one burst.
                c.send(QStringLiteral("%1-%2").arg(tag).arg(++seq), clock.nsecsElapsed() / 1000);
                --left[i];
            }
        }
    };
    top();
    spin(
        [&] {
            // Replies are handled between two calls of this condition, so this is where the places
            // they freed are used.
            top();
            // Returns with requests still in flight, so that a kill right after it hits a busy
            // server.
            if (stopAfter > 0)
                return replies() >= stopAfter;
            bool done = true;
            for (size_t i = 0; i < clients.size(); ++i)
                done = done && left[i] == 0 && clients[i]->inFlight.isEmpty();
            return done;
        },
        600000);
    Burst b;
    b.seconds = double(clock.nsecsElapsed() - start) / 1e9;
    b.replies = replies();
    QList<qint64> all;
    for (auto &c : clients)
        all += c->latencies;
    std::sort(all.begin(), all.end());
    if (!all.isEmpty()) {
        // With 10,000 sorted latencies these are the entries at index 5000 and 9900. Without any,
        // both stay 0.
        b.p50us = all.at(all.size() / 2);
        b.p99us = all.at(std::min<qsizetype>(all.size() - 1, all.size() * 99 / 100));
    }
    return b;
}

// Also used to reconnect: abort drops whatever connection is left, which empties inFlight, before
// the socket is opened again.
bool connectAll(std::vector<std::unique_ptr<Client>> &clients, const QString &url, bool hello)
{
    for (auto &c : clients) {
        c->socket.abort();
        c->open(url, hello);
    }
    return spin(
        [&] {
            return std::all_of(
                clients.begin(), clients.end(), [](const auto &c) { return c->welcomed; });
        },
        30000);
}

// Reads the database file directly, next to the running server, through a read-only connection of
// its own. A failure gives -1, which can't be mistaken for an empty table.
int count(const QString &folder, const QString &sql, const QVariantList &params = {})
{
    SqliteConnection db;
    SqliteResult result;
    if (!db.open(QDir(folder).filePath(ServerCore::DatabaseName), SqliteConnection::ReadOnly)
        || !db.run(sql, params, &result) || result.rows.isEmpty())
        return -1;
    return result.rows.first().first().toInt();
}

void row(const char *what, const QString &value)
{
    std::printf("  %-44s %s\n", what, qPrintable(value));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // The child's branch. It comes first, so the child neither seeds a folder nor starts a server
    // of its own.
    if (args.size() >= 6 && args.at(1) == QLatin1String("--serve"))
        return serve(args.at(5), quint16(args.at(3).toUInt()));
    int messages = 10000;
    int window = 4;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        // At least one message per install, since run would round a smaller total down to none.
        // Text that isn't a number reads as 0 and is raised the same way.
        if (args.at(i) == QLatin1String("--messages"))
            messages = std::max(Installs, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--window"))
            window = std::max(1, args.at(i + 1).toInt());
    }
    // libsodium must be set up before seed makes the password hash.
    if (sodium_init() < 0)
        return 1;

    // Declared before the server, so it is destroyed after it, and the folder is removed only once
    // the child is gone.
    QTemporaryDir folder;
    if (!folder.isValid() || !seed(folder.path())) {
        std::fprintf(stderr, "cannot prepare the server folder\n");
        return 1;
    }
    const bool real = standardModulesSendMessages();
    ServerChild server(folder.path(), real);
    if (!server.start(0)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const QString url = QStringLiteral("ws://127.0.0.1:%1").arg(server.port());

    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < Installs; ++i)
        clients.push_back(std::make_unique<Client>(i));
    if (!connectAll(clients, url, true)) {
        std::fprintf(stderr, "not every install was welcomed\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();

    // 1. The steady load.
    const Burst load = run(clients, messages, window, QStringLiteral("load"), clock);
    // A sender's reply and the buddy's push travel on different sockets, so pushes may still be on
    // their way when the last reply is in.
    spin(
        [&] {
            int pushes = 0;
            for (auto &c : clients)
                pushes += int(c->pushIds.size());
            return pushes >= load.replies;
        },
        30000);
    int sent = 0, replies = 0, repeated = 0, errors = 0, pushes = 0, redelivered = 0;
    QSet<QString> shareIds;
    for (auto &c : clients) {
        sent += c->sent;
        replies += c->replies;
        repeated += c->repeatedReplies;
        errors += c->errors + c->otherReplies;
        pushes += int(c->pushIds.size());
        redelivered += c->redelivered;
        shareIds += c->shareIds;
    }
    // Taken from the table itself, to be compared with what the clients were told.
    const int stored = count(
        folder.path(), QStringLiteral("SELECT COUNT(*) FROM Messages WHERE Body LIKE 'load-%'"));

    // 2. The same clients against a bare WebSocket echo in this process.
    QWebSocketServer echo(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
    echo.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&echo, &QWebSocketServer::newConnection, [&echo] {
        // Takes all waiting connections, as more than one may be queued when the signal is
        // handled.
        while (QWebSocket *s = echo.nextPendingConnection()) {
            QObject::connect(s, &QWebSocket::textMessageReceived, s,
                [s](const QString &text) { s->sendTextMessage(text); });
            QObject::connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // New client objects with their own counters, so the echoed replies don't mix with the
    // server's figures.
    std::vector<std::unique_ptr<Client>> echoClients;
    for (int i = 0; i < Installs; ++i)
        echoClients.push_back(std::make_unique<Client>(i));
    connectAll(echoClients, QStringLiteral("ws://127.0.0.1:%1").arg(echo.serverPort()), false);
    const Burst bare = run(echoClients, messages, window, QStringLiteral("echo"), clock);
    echoClients.clear();

    std::printf("\nserver_load: %d installs, %d one-to-one messages, %d in flight per install "
                "(%s)\n",
        Installs, messages, window, real ? "tovra_server" : "stand-in message verb");
    std::printf("  %-22s %12s %12s %12s\n", "", "messages/s", "p50 ms", "p99 ms");
    std::printf("  %-22s %12.0f %12.2f %12.2f\n", "server", load.replies / load.seconds,
        load.p50us / 1000.0, load.p99us / 1000.0);
    std::printf("  %-22s %12.0f %12.2f %12.2f\n", "websocket echo", bare.replies / bare.seconds,
        bare.p50us / 1000.0, bare.p99us / 1000.0);
    row("sent / replies / MESSAGE_SENT ids",
        QStringLiteral("%1 / %2 / %3").arg(sent).arg(replies).arg(shareIds.size()));
    row("stored messages / pushes heard", QStringLiteral("%1 / %2").arg(stored).arg(pushes));
    // Each difference is held at 0, so a surplus in one can't hide a loss in the other. 10,000
    // sent, 9,990 replies and 9,985 pushes give 10 + 5 = 15.
    row("lost (must be 0)",
        QString::number(std::max(0, sent - replies) + std::max(0, replies - pushes)));
    // Adds repeated replies, rows beyond the ids confirmed, and pushes beyond the replies. 10,002
    // rows for 10,000 ids count as 2.
    row("duplicated (must be 0)",
        QString::number(
            repeated + std::max(0, stored - int(shareIds.size())) + std::max(0, pushes - replies)));
    row("error replies", QString::number(errors));
    row("pushes delivered again", QString::number(redelivered));

    // 3. Killed in the middle of a burst, started again on the same folder.
    for (auto &c : clients) {
        c->shareIds.clear();
        c->pushIds.clear();
        c->redelivered = 0;
    }
    // By default 2,000 messages are shared out and the burst stops at 500 replies, with the rest
    // unsent or in flight.
    const int crashBurst = std::min(2000, messages);
    run(clients, crashBurst, window, QStringLiteral("crash"), clock, crashBurst / 4);
    server.kill();
    // Replies that had reached the sockets are still read before the disconnect, so the ids are
    // collected only after this.
    spin(
        [&] {
            return std::all_of(clients.begin(), clients.end(), [](const auto &c) {
                return c->socket.state() == QAbstractSocket::UnconnectedState;
            });
        },
        10000);
    // The messages whose senders were told they had been sent. Each of them must be found in the
    // database after the restart.
    QSet<QString> sentIds;
    int beforeCrash = 0;
    for (auto &c : clients) {
        sentIds += c->shareIds;
        beforeCrash += int(c->shareIds.size());
    }
    // Asking for the same port again keeps url valid for the reconnect.
    const quint16 port = server.port();
    const bool restarted = server.start(port) && connectAll(clients, url, true);
    // May be more than the confirmed ones: a message can be stored and its reply lost in the kill.
    const int committed = count(
        folder.path(), QStringLiteral("SELECT COUNT(*) FROM Messages WHERE Body LIKE 'crash-%'"));
    // Pushes heard before the kill are still in the sets, so only the missing ones have to arrive
    // after the restart.
    spin(
        [&] {
            int n = 0;
            for (auto &c : clients)
                n += int(c->pushIds.size());
            return n >= committed;
        },
        30000);
    int crashPushes = 0;
    for (auto &c : clients)
        crashPushes += int(c->pushIds.size());
    int confirmedStored = 0;
    // Each id should add exactly 1. A lost message adds 0 and a failed query -1, so either leaves
    // the sum below beforeCrash.
    for (const QString &id : std::as_const(sentIds))
        confirmedStored += count(folder.path(),
            QStringLiteral(
                "SELECT COUNT(*) FROM Messages WHERE MessageID = ? AND Body LIKE 'crash-%'"),
            { id.toLongLong() });

    // 4. Killed in the middle of an upload.
    const QString owner = emailOf(0);
    const QString path = QStringLiteral("/files/%1/big.bin").arg(owner);
    const QByteArray body(32 * 1024 * 1024, 'u');
    int failures = 0;
    {
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, port);
        raw.waitForConnected(5000);
        // Written by hand on a plain socket, so that the header can promise 32 MiB while only 8
        // MiB follow. The upload is therefore unfinished at the kill, however much of it has
        // arrived.
        raw.write("PUT " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Tovra-Install: "
            + installId(0).toUtf8() + "\r\nX-Tovra-Key: " + installKey(0).toUtf8()
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
        raw.write(body.left(body.size() / 4));
        raw.waitForBytesWritten(5000);
        server.kill();
        QByteArray answer;
        spin(
            [&] {
                if (raw.isOpen())
                    answer += raw.readAll();
                return raw.state() == QAbstractSocket::UnconnectedState;
            },
            10000);
        // Any 200 or 201 answer would claim a complete upload. No answer at all counts as the
        // expected failure.
        if (!answer.startsWith("HTTP/1.1 20"))
            ++failures;
    }
    const bool upAgain = server.start(port);
    const QString onDisk = QDir(folder.path()).filePath(QStringLiteral("files/") + owner);
    // Counted after the restart and before the retry, hidden files included, so whatever the
    // broken upload left shows up. A missing folder gives 0.
    const int leftOver = int(QDir(onDisk).entryList(QDir::Files | QDir::Hidden).size());
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setRawHeader(ServerWire::InstallHeader.data(), installId(0).toUtf8());
    request.setRawHeader(ServerWire::KeyHeader.data(), installKey(0).toUtf8());
    QNetworkReply *retry = net.put(request, body);
    spin([&] { return retry->isFinished(); }, 60000);
    // A reply without a status, such as one that never finished, reads as 0 and fails the check
    // below.
    const int retryStatus = retry->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 size = QFileInfo(QDir(onDisk).filePath(QStringLiteral("big.bin"))).size();

    std::printf("\n  killed mid-burst after %d of %d replies, then started again (%s)\n",
        beforeCrash, crashBurst, restarted ? "up" : "DOWN");
    row("committed / confirmed and stored once",
        QStringLiteral("%1 / %2 of %3").arg(committed).arg(confirmedStored).arg(beforeCrash));
    row("pushes heard for the committed ones",
        QStringLiteral("%1 (again after restart: %2)").arg(crashPushes).arg([&] {
            int n = 0;
            for (auto &c : clients)
                n += c->redelivered;
            return n;
        }()));
    std::printf("  killed mid-upload (%s)\n", upAgain ? "up again" : "DOWN");
    row("failed transfers / files left behind",
        QStringLiteral("%1 / %2").arg(failures).arg(leftOver));
    row("retry status / size stored",
        QStringLiteral("%1 / %2 of %3").arg(retryStatus).arg(size).arg(body.size()));
    retry->deleteLater();
    // The clients go before the server stops and before clock, which their now functions refer to,
    // is destroyed.
    clients.clear();
    server.stop();
    // An error reply fails this too: it counts as a reply but not as a stored message. Pushes
    // delivered again are only reported, and failures must be 1 because the killed upload has to
    // fail.
    const bool ok = repeated == 0 && sent == replies && replies == pushes && stored == replies
        && confirmedStored == beforeCrash && crashPushes == committed && failures == 1
        && leftOver == 0 && (retryStatus == 201 || retryStatus == 200) && size == body.size();
    std::printf("\n%s\n", ok ? "all checks hold" : "SOME CHECKS FAILED");
    return ok ? 0 : 1;
}
