/*
 * Runs a real TovraServer on a local port and talks to it as clients do, over WebSocket and HTTP,
 * with a small module for pings and pushes. Client wraps one socket: it collects the decoded
 * frames, and hello(), ask() and pushes() pick from them. waitFor() runs the Qt event loop until a
 * condition holds, so the waits depend on what arrives rather than on fixed pauses, apart from the
 * two in the upload test. The last test starts the server program itself as a separate process.
 */
#include "ServerModule.h"
#include "TovraServer.h"
#include "network/ServerWire.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace {

// "PING^text" answers "PONG^text"; "TELL^user^text" answers "TOLD" and
// pushes the text to the user's installs.
class TellModule : public ServerModule
{
public:
    QString name() const override { return QStringLiteral("tell"); }
    bool createSchema(SqliteConnection &) override { return true; }
    bool handles(const ServerRequest &request) const override
    {
        return request.verb() == QLatin1String("PING") || request.verb() == QLatin1String("TELL");
    }
    ServerOutcome handle(const ServerRequest &request, ServerContext &) override
    {
        if (request.verb() == QLatin1String("PING"))
            return ServerOutcome::replyWith(QStringLiteral("PONG^") + request.field(1));
        // handles() lets through just PING and TELL, so what gets here is a TELL. The push names a
        // user, and the server works out which installs receive it.
        ServerOutcome out = ServerOutcome::replyWith(QStringLiteral("TOLD"));
        ServerPush push;
        push.user = request.field(1).toLongLong();
        push.text = request.field(2);
        out.pushes = { push };
        return out;
    }
};

// Runs the event loop until the condition holds or a generous limit passes.
template <typename Condition> bool waitFor(Condition condition, int limitMs = 5000)
{
    // The condition runs many times, and once more at the end even after it has held. It should
    // therefore stay true once true, or the caller should ignore the result, as Client::ask()
    // does.
    QEventLoop loop;
    QTimer poll;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(5);
    limit.start(limitMs);
    // Without this check a condition that already holds would still cost a turn of the loop.
    if (!condition())
        loop.exec();
    return condition();
}

// One install's socket, keeping every frame the server sends.
class Client
{
public:
    Client(const QString &url, const QString &install)
        : m_install(install)
    {
        // The signals are connected before the socket opens, so no early frame is lost. Frames
        // that do not decode are dropped. The lambdas hold this, so a Client has to stay at one
        // address, which is why it is passed around in a unique_ptr.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            if (const auto frame = ServerWire::decode(text.toUtf8()))
                frames.append(*frame);
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(url));
        EXPECT_TRUE(waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }));
    }

    // The socket's last signals must not reach a half-destroyed client.
    ~Client() { socket.disconnect(); }

    // Must give the same text as ServerTransportTest::key(), since the HTTP requests identify
    // themselves with the key that the socket's hello registered.
    QString key() const
    {
        return QStringLiteral("key-of-") + m_install + QStringLiteral("-0123456789");
    }

    // Sends the bytes as a text frame without checking them, which lets a test send what
    // ServerWire would not encode.
    void raw(const QByteArray &bytes) { socket.sendTextMessage(QString::fromUtf8(bytes)); }
    void send(const ServerWire::Frame &frame) { raw(ServerWire::encode(frame)); }

    // Says hello; the registration id of the welcome, "" when refused.
    QString hello()
    {
        send(ServerWire::hello(m_install, key(), QStringLiteral("aa:bb")));
        // Being closed ends the wait too, so a refusal does not use up the whole limit. The second
        // test catches a socket that closed without sending a frame.
        if (!waitFor([this] { return !frames.isEmpty() || closed; }) || frames.isEmpty())
            return {};
        // Only the first frame is taken. Pushes that arrive right behind the welcome stay in the
        // list for pushes().
        const ServerWire::Frame first = frames.takeFirst();
        return first.type == ServerWire::Welcome ? first.registration : QString();
    }

    // Sends a request and waits for its reply; "" when none came.
    QString ask(const QString &text, const QString &call = QStringLiteral("Register"))
    {
        // Ids count up from 1 per client and pair a reply with its request.
        const qint64 id = ++m_lastId;
        send(ServerWire::request(id, call, text));
        std::optional<ServerWire::Frame> reply;
        // The result is ignored on purpose: the condition takes the reply out of the list, so the
        // final call inside waitFor() no longer finds it and may return false after a success.
        // Whether reply is set is what counts.
        waitFor([&] {
            // Searches the whole list because a push can arrive ahead of the reply; frames that do
            // not match stay where they are.
            for (qsizetype i = 0; i < frames.size(); ++i) {
                if (frames[i].type == ServerWire::Reply && frames[i].id == id) {
                    reply = frames.takeAt(i);
                    return true;
                }
            }
            return closed;
        });
        // An empty string can mean a closed socket, a timeout or a reply without text.
        return reply ? reply->text : QString();
    }

    // Copies without removing, so the count covers all pushes received so far and a repeated
    // delivery would show as an extra one.
    QList<ServerWire::Frame> pushes() const
    {
        QList<ServerWire::Frame> out;
        for (const auto &f : frames) {
            if (f.type == ServerWire::Push)
                out.append(f);
        }
        return out;
    }

    // Declared before frames and therefore destroyed after it, which is why the destructor cuts
    // the connections first.
    QWebSocket socket;
    QList<ServerWire::Frame> frames;
    bool closed = false;

private:
    QString m_install;
    qint64 m_lastId = 0;
};

struct HttpAnswer
{
    // Stays 0 when no HTTP answer came, for instance because the connection failed.
    int status = 0;
    QByteArray body;
};

class ServerTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Filled with push_back because unique_ptr cannot be copied out of an initializer list.
        std::vector<std::unique_ptr<ServerModule>> extra;
        extra.push_back(std::make_unique<TellModule>());
        m_server = std::make_unique<TovraServer>(m_folder.path(), std::move(extra));
        m_server->core().setMailPrinter([](const QString &) {});
        // Port 0 lets the system choose a free one, so test runs side by side do not collide;
        // port() then tells which it was.
        ASSERT_TRUE(m_server->start(0)) << m_server->errorText().toStdString();
        ASSERT_NE(m_server->port(), 0);
    }

    QString url() const { return m_server->url(); }
    ServerDirectory &directory() { return m_server->core().directory(); }

    // A client whose install has said hello and is signed in as a new user.
    std::unique_ptr<Client> signedIn(const QString &install, qint64 *userId = nullptr)
    {
        auto client = std::make_unique<Client>(url(), install);
        EXPECT_FALSE(client->hello().isEmpty());
        const qint64 id = directory().addUser(
            install, install + QStringLiteral("@example.org"), QStringLiteral("x"), true);
        // The binding is made behind the open socket's back, and the tests go on with that same
        // socket without a second hello.
        EXPECT_TRUE(directory().bindInstall(install, id));
        if (userId)
            *userId = id;
        return client;
    }

    HttpAnswer http(const QByteArray &method, const QString &path, const QString &install = {},
        const QString &key = {}, const QByteArray &body = {})
    {
        // QUrl leaves %2F encoded, so the server receives it as written and not as a path
        // separator.
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()) + path));
        // Without an install both headers are left out altogether, which makes the request an
        // anonymous one.
        if (!install.isEmpty()) {
            request.setRawHeader(ServerWire::InstallHeader.data(), install.toUtf8());
            request.setRawHeader(ServerWire::KeyHeader.data(), key.toUtf8());
        }
        // One call serves GET and PUT alike. The reply cannot finish unless the event loop runs,
        // hence waitFor() and not a blocking wait.
        QNetworkReply *reply = m_net.sendCustomRequest(request, method, body);
        waitFor([reply] { return reply->isFinished(); });
        HttpAnswer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        reply->deleteLater();
        return answer;
    }

    QString key(const QString &install) const
    {
        return QStringLiteral("key-of-") + install + QStringLiteral("-0123456789");
    }

    // Destroyed in reverse order: the network manager first, then the server, and last the folder
    // that holds its database and files.
    QTemporaryDir m_folder;
    std::unique_ptr<TovraServer> m_server;
    QNetworkAccessManager m_net;
};

TEST_F(ServerTransportTest, SocketsMustSayHelloWithTheInstallsKey)
{
    Client first(url(), QStringLiteral("phone-one-install"));
    const QString registration = first.hello();
    EXPECT_EQ(registration, directory().install(QStringLiteral("phone-one-install"))->registration);

    // The same install on a new socket with its key: the same registration,
    // and the older socket is closed.
    Client again(url(), QStringLiteral("phone-one-install"));
    // One install has one live socket at a time: the newer hello wins and the older socket is
    // dropped, while the registration stays the same.
    EXPECT_EQ(again.hello(), registration);
    EXPECT_TRUE(waitFor([&] { return first.closed; }));
    EXPECT_EQ(again.ask(QStringLiteral("PING^a")), QStringLiteral("PONG^a"));

    // Four bad openings: a request before the hello, a wrong key for a known install, an install
    // id shaped like a path, and text that is not JSON.
    const struct
    {
        QByteArray firstFrame;
    } refusedCases[] = {
        { ServerWire::encode(
            ServerWire::request(1, QStringLiteral("Register"), QStringLiteral("PING^a"))) },
        { ServerWire::encode(ServerWire::hello(QStringLiteral("phone-one-install"),
            QStringLiteral("not-the-key-0123456789"), QStringLiteral("d"))) },
        { ServerWire::encode(ServerWire::hello(QStringLiteral("../etc"),
            QStringLiteral("key-0123456789abcdef"), QStringLiteral("d"))) },
        { QByteArrayLiteral("not json") },
    };
    for (const auto &c : refusedCases) {
        // This name never reaches the server, since hello() is not called; the raw frame alone
        // decides who the socket claims to be.
        Client client(url(), QStringLiteral("phone-two-install"));
        client.raw(c.firstFrame);
        EXPECT_TRUE(waitFor([&] { return client.closed; })) << c.firstFrame.constData();
        // Exactly one frame, the refusal, comes before the close. The ASSERT also keeps first()
        // from being called on an empty list.
        ASSERT_EQ(client.frames.size(), 1) << c.firstFrame.constData();
        EXPECT_EQ(client.frames.first().type, ServerWire::Refused);
    }
}

TEST_F(ServerTransportTest, RequestsGetTheirRepliesAndJunkIsPassedOver)
{
    auto ann = signedIn(QStringLiteral("ann-phone-install"));
    // After the hello, junk is ignored and the socket stays open, whereas the same text as a first
    // frame gets it closed.
    ann->raw(QByteArrayLiteral("not json"));
    ann->raw(QByteArrayLiteral("{\"t\":\"nonsense\"}"));
    ann->socket.sendBinaryMessage(QByteArrayLiteral("\x01\x02"));
    EXPECT_EQ(ann->ask(QStringLiteral("PING^b")), QStringLiteral("PONG^b"));
    // An unknown verb still gets a reply, so a client does not wait in vain.
    EXPECT_EQ(ann->ask(QStringLiteral("NO_SUCH_VERB^b")), QStringLiteral("ERROR"));
    EXPECT_EQ(ann->ask(QStringLiteral("a.zip^a.zip^ann@example.org^DOWNLOAD"),
                  QStringLiteral("FileTransfer")),
        QStringLiteral("ERROR"));
    EXPECT_FALSE(ann->closed);

    // A launch report is kept and answered with nothing: the next reply is the ping's.
    ann->send(ServerWire::request(
        100, QStringLiteral("Register"), QStringLiteral("APP_LAUNCH_INFO^aa^Desk^0")));
    EXPECT_EQ(ann->ask(QStringLiteral("PING^c")), QStringLiteral("PONG^c"));
    // A reply to request 100 would still be in the list, as ask() removes just the frame with its
    // own id. That id was chosen well clear of the small numbers ask() counts through.
    EXPECT_TRUE(ann->frames.isEmpty());

    // A frame over the limit closes the socket.
    ann->raw(QByteArray(ServerWire::MaxFrameBytes + 10, 'x'));
    EXPECT_TRUE(waitFor([&] { return ann->closed; }));
}

TEST_F(ServerTransportTest, PushReachesOnlyItsInstallAndComesAgainUntilAcknowledged)
{
    qint64 bobId = 0;
    auto ann = signedIn(QStringLiteral("ann-phone-install"));
    auto bob = signedIn(QStringLiteral("bob-phone-install"), &bobId);
    auto carl = signedIn(QStringLiteral("carl-phone-install"));

    EXPECT_EQ(ann->ask(QStringLiteral("TELL^%1^first").arg(bobId)), QStringLiteral("TOLD"));
    EXPECT_EQ(ann->ask(QStringLiteral("TELL^%1^second").arg(bobId)), QStringLiteral("TOLD"));
    ASSERT_TRUE(waitFor([&] { return bob->pushes().size() == 2; }));
    // A copy, because the ids are needed after Bob's client is gone.
    const QList<ServerWire::Frame> heard = bob->pushes();
    EXPECT_EQ(heard[0].text, QStringLiteral("first"));
    EXPECT_EQ(heard[1].text, QStringLiteral("second"));
    // A round trip on the others' sockets: anything sent to them is in by now.
    EXPECT_EQ(carl->ask(QStringLiteral("PING^x")), QStringLiteral("PONG^x"));
    EXPECT_EQ(ann->ask(QStringLiteral("PING^x")), QStringLiteral("PONG^x"));
    EXPECT_TRUE(carl->pushes().isEmpty());
    EXPECT_TRUE(ann->pushes().isEmpty());

    // Only the first is acknowledged before the socket goes.
    bob->send(ServerWire::ack(heard[0].id));
    EXPECT_EQ(bob->ask(QStringLiteral("PING^y")), QStringLiteral("PONG^y"));
    bob.reset();

    Client back(url(), QStringLiteral("bob-phone-install"));
    EXPECT_FALSE(back.hello().isEmpty());
    ASSERT_TRUE(waitFor([&] { return back.pushes().size() == 1; }));
    // The push comes back under its old id, which lets a client recognise one it has already seen.
    EXPECT_EQ(back.pushes().first().id, heard[1].id);
    EXPECT_EQ(back.pushes().first().text, QStringLiteral("second"));
    back.send(ServerWire::ack(heard[1].id));
    EXPECT_EQ(back.ask(QStringLiteral("PING^z")), QStringLiteral("PONG^z"));

    // Takes over from the socket before it. A push still waiting would arrive before the answer to
    // the ping, so an empty list after it means both are settled.
    Client third(url(), QStringLiteral("bob-phone-install"));
    EXPECT_FALSE(third.hello().isEmpty());
    EXPECT_EQ(third.ask(QStringLiteral("PING^w")), QStringLiteral("PONG^w"));
    EXPECT_TRUE(third.pushes().isEmpty());
}

TEST_F(ServerTransportTest, FilesAreWrittenAndReadOnlyByThoseWithTheRight)
{
    auto ann = signedIn(QStringLiteral("ann-phone-install"));
    qint64 bobId = 0;
    auto bob = signedIn(QStringLiteral("bob-phone-install"), &bobId);
    Client stranger(url(), QStringLiteral("nobody-signed-in"));
    EXPECT_FALSE(stranger.hello().isEmpty());
    // A low limit keeps the boundary cases small: 1000 bytes are accepted with 201, and 1001 are
    // refused with 413.
    m_server->transport().setMaxFileBytes(1000);

    const QString a = QStringLiteral("ann-phone-install");
    const QString b = QStringLiteral("bob-phone-install");
    const QString annFile = QStringLiteral("/files/ann-phone-install@example.org/note.zip");
    const QByteArray content("zip bytes");
    // The cases run in order and build on each other: the first PUT creates the note and gives
    // 201, the second replaces it and gives 200, and the GETs after them need it to be there.
    // Moving a row can change the status it should expect.
    const struct
    {
        QByteArray method;
        QString path;
        QString install;
        // Sent exactly as given, so a row can pair one install with another's key; it is ignored
        // when install is empty.
        QString key;
        QByteArray body;
        // 403 stands for a caller without the right, including a wrong key, no key, or an install
        // nobody is signed in on. 404 stands for a missing file or a path that leads to none, such
        // as a name with an encoded slash. The control character in bell%07.zip gives 403.
        int status;
    } cases[] = {
        { "PUT", annFile, a, key(a), content, 201 },
        { "PUT", annFile, a, key(a), content, 200 },
        { "PUT", annFile, b, key(b), "overwritten", 403 },
        { "GET", annFile, a, key(a), {}, 200 },
        { "GET", annFile, b, key(b), {}, 403 },
        { "GET", annFile, {}, {}, {}, 403 },
        { "GET", annFile, a, key(b), {}, 403 },
        { "GET", annFile, QStringLiteral("nobody-signed-in"),
            key(QStringLiteral("nobody-signed-in")), {}, 403 },
        { "GET", QStringLiteral("/files/ann-phone-install@example.org/missing.zip"), a, key(a), {},
            404 },
        { "PUT", QStringLiteral("/files/bob-phone-install@example.org/x.zip"), a, key(a), content,
            403 },
        { "PUT", QStringLiteral("/files/ann-phone-install@example.org/..%2F..%2Fx"), a, key(a),
            content, 404 },
        { "GET", QStringLiteral("/files/ann-phone-install@example.org/..%2Fnote.zip"), a, key(a),
            {}, 404 },
        { "PUT", QStringLiteral("/files/ann-phone-install@example.org/bell%07.zip"), a, key(a),
            content, 403 },
        { "GET", QStringLiteral("/files/a/b/c"), a, key(a), {}, 404 },
        { "GET", QStringLiteral("/elsewhere"), a, key(a), {}, 404 },
        { "PUT", QStringLiteral("/files/TovraServerFiles/big.bin"), a, key(a),
            QByteArray(1001, 'b'), 413 },
        { "PUT", QStringLiteral("/files/TovraServerFiles/edge.bin"), a, key(a),
            QByteArray(1000, 'b'), 201 },
        // Pictures: anyone reads them, the first uploader keeps the name.
        { "PUT", QStringLiteral("/gcm_server_php/TovraUserProfilePic/ann.jpg"), a, key(a), "jpeg",
            201 },
        { "PUT", QStringLiteral("/gcm_server_php/TovraUserProfilePic/ann.jpg"), b, key(b), "mine",
            403 },
        { "PUT", QStringLiteral("/gcm_server_php/TovraGroupsProfilePic/7.jpg"), {}, {}, "g", 403 },
        { "GET", QStringLiteral("/gcm_server_php/TovraUserProfilePic/ann.jpg"), {}, {}, {}, 200 },
        { "GET", QStringLiteral("/gcm_server_php/TovraUserProfilePic/none.jpg"), {}, {}, {}, 404 },
        { "GET", QStringLiteral("/gcm_server_php/TovraUserProfilePic/..%2Ftovra_server.sqlite"), {},
            {}, {}, 404 },
    };
    for (const auto &c : cases) {
        const HttpAnswer answer = http(c.method, c.path, c.install, c.key, c.body);
        EXPECT_EQ(answer.status, c.status) << c.method.constData() << " " << c.path.toStdString();
    }
    // Still the first content: Bob's refused PUT of "overwritten" changed nothing.
    EXPECT_EQ(http("GET", annFile, a, key(a)).body, content);
    // The picture is likewise still the first uploader's, and it is read here without an install
    // or key.
    EXPECT_EQ(http("GET", QStringLiteral("/gcm_server_php/TovraUserProfilePic/ann.jpg")).body,
        QByteArray("jpeg"));
    // A refusal for size must not leave a partial file behind either.
    EXPECT_FALSE(
        QFileInfo::exists(m_folder.filePath(QStringLiteral("files/TovraServerFiles/big.bin"))));

    // A grant lets the named reader in.
    ASSERT_TRUE(m_server->core().files().grant(
        QStringLiteral("ann-phone-install@example.org"), QStringLiteral("note.zip"), bobId));
    const HttpAnswer granted = http("GET", annFile, b, key(b));
    EXPECT_EQ(granted.status, 200);
    EXPECT_EQ(granted.body, content);
}

TEST_F(ServerTransportTest, HalfAnUploadLeavesNoFile)
{
    auto ann = signedIn(QStringLiteral("ann-phone-install"));
    const QString path = QStringLiteral("/files/ann-phone-install@example.org/half.zip");
    {
        // A bare TCP socket is used because QNetworkAccessManager would send the complete body.
        // This one announces 1000 bytes, sends 500 and breaks off.
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, m_server->port());
        ASSERT_TRUE(raw.waitForConnected(5000));
        // The request is written out by hand, so a change to the header names in ServerWire has to
        // be made here as well.
        const QByteArray head = "PUT " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            + "X-Tovra-Install: ann-phone-install\r\nX-Tovra-Key: "
            + key(QStringLiteral("ann-phone-install")).toUtf8()
            + "\r\nContent-Length: 1000\r\n\r\n";
        raw.write(head + QByteArray(500, 'h'));
        ASSERT_TRUE(raw.waitForBytesWritten(5000));
        // Let the server read what came before the sender dies.
        waitFor([] { return false; }, 100);
        // Drops the connection at once, without the orderly close that would follow from
        // disconnectFromHost().
        raw.abort();
    }
    // The condition is never true, so this simply runs the event loop for 100 ms, time for the
    // server to notice the loss and clean up.
    waitFor([] { return false; }, 100);
    const QDir folder(m_folder.filePath(QStringLiteral("files/ann-phone-install@example.org")));
    // Hidden files are listed too, so a temporary file with a leading dot would be caught. The
    // list is also empty when the folder was never made.
    EXPECT_TRUE(folder.entryList(QDir::Files | QDir::Hidden).isEmpty());
    const QString a = QStringLiteral("ann-phone-install");
    EXPECT_EQ(http("GET", path, a, key(a)).status, 404);
    const HttpAnswer stored = http("PUT", path, a, key(a), QByteArray(1000, 'h'));
    // 201 and not 200: the broken upload did not claim the name, so this one counts as new.
    EXPECT_EQ(stored.status, 201);
    // The answer names the file's id, which stays with the name.
    const qint64 id = stored.body.toLongLong();
    EXPECT_GT(id, 0);
    EXPECT_EQ(http("PUT", path, a, key(a), QByteArray(10, 'h')).body.toLongLong(), id);
    // The shorter upload replaces the file whole: 10 bytes come back, not 10 laid over the earlier
    // 1000.
    EXPECT_EQ(http("GET", path, a, key(a)).body, QByteArray(10, 'h'));
}

// The program: where it listens is its first line; SIGTERM stops it cleanly
// with its pushes still waiting in the database.
TEST(ServerProgramTest, ListensOnTheGivenFolderAndStopsOnTerm)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        // Prepares the folder without the program. The inner scope closes this core, and with it
        // the database, before the program opens the same folder.
        ServerCore core(folder.path());
        ASSERT_TRUE(core.open());
        // The key follows the pattern of Client::key(), so the hello further down is accepted for
        // this install.
        ASSERT_TRUE(core.directory().admit(QStringLiteral("waiting-install"),
            QStringLiteral("key-of-waiting-install-0123456789"), QStringLiteral("d")));
        // Written straight into the table, since a push to an install needs neither a user nor a
        // module to be waiting.
        ASSERT_TRUE(core.db().run(QStringLiteral("INSERT INTO Pushes (InstallID, Text, StoredOn) "
                                                 "VALUES (?, ?, ?)"),
            { QStringLiteral("waiting-install"), QStringLiteral("REFRESH_CONTACTS^a@b"),
                QStringLiteral("2026-12-28T10:00:00Z") }));
    }
    QProcess server;
    // The program's error output goes to the test's own, so it can be seen on failure and does not
    // mix with the standard output parsed below.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral(TOVRA_BINARY_DIR "/tools/server/tovra_server"),
        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), folder.path() });
    ASSERT_TRUE(server.waitForStarted(10000));
    // The line break at the end is needed: output can arrive in pieces, and without it a port such
    // as 54321 could be read as 54.
    static const QRegularExpression listening(
        QStringLiteral("^listening on ws://127\\.0\\.0\\.1:(\\d+)\n"));
    QByteArray out;
    QRegularExpressionMatch match;
    ASSERT_TRUE(waitFor(
        [&] {
            // Added to what came before, so a line split over two reads still matches.
            out += server.readAllStandardOutput();
            match = listening.match(QString::fromUtf8(out));
            // Stops early if the program has died, which would otherwise take the full 20 seconds
            // to show.
            return match.hasMatch() || server.state() == QProcess::NotRunning;
        },
        20000));
    // The wait also succeeds when the program exits, so the match itself has to be checked before
    // the port is used.
    ASSERT_TRUE(match.hasMatch()) << out.constData();

    // The waiting push reaches its install over the program's socket.
    Client client(
        QStringLiteral("ws://127.0.0.1:") + match.captured(1), QStringLiteral("waiting-install"));
    EXPECT_FALSE(client.hello().isEmpty());
    // The push is read but deliberately not acknowledged, so it must still be in the database at
    // the end.
    ASSERT_TRUE(waitFor([&] { return client.pushes().size() == 1; }));
    EXPECT_EQ(client.pushes().first().text, QStringLiteral("REFRESH_CONTACTS^a@b"));

    // On Unix this sends SIGTERM. A program that did not handle it would be ended by the signal
    // and reported as CrashExit, not NormalExit.
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);

    // Opened after the process has ended, so it reads what the program left on disk; the push
    // delivered but not acknowledged is still there.
    ServerCore again(folder.path());
    ASSERT_TRUE(again.open());
    EXPECT_EQ(again.pendingPushes(QStringLiteral("waiting-install")).size(), 1);
}

} // namespace
