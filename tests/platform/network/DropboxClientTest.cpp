/*
 * Checks DropboxClient byte by byte against a scripted loopback server. ScriptedDropbox records
 * whole requests and plays back prepared answers, including dropped and hanging connections.
 * operations() gives each client call a name and a common shape that writes into an Outcome, so
 * the same tests can loop over them. Around the requests themselves the tests pin the rules of
 * answering: one answer per operation, not inside the call, and none after the client is deleted.
 * Paths, addresses and keys that are not allowed must fail without a request reaching the server.
 */
#include "network/DropboxClient.h"

#include "network/OAuth1.h"

#include <QPointer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Given to the client by default; the signature check below computes with the same secret.
const QString Key = QStringLiteral("appkey000000001");
const QString Secret = QStringLiteral("appsecret000001");

// A loopback HTTP server that keeps every request whole (method, target,
// headers, body) and answers from a script, one entry per request.
class ScriptedDropbox : public QObject
{
public:
    // One scripted reply. `hang` is looked at before `drop`, and either of them makes status and
    // body meaningless.
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool drop = false; // close the connection without a byte
        bool hang = false; // never answer
    };
    struct Received
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
    };

    ScriptedDropbox()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    // Counts connections that ended from either side; a test compares it before
                    // and after to see the client abort.
                    ++closed;
                    m_buffers.remove(s);
                    // Runs inside a signal of this very socket, so the deletion is left to the
                    // event loop.
                    s->deleteLater();
                });
            }
        });
        // Port 0 lets the system choose a free port, which keeps parallel test runs apart; base()
        // reads the chosen one.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl base() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    void answer(Answer a) { m_script.push_back(std::move(a)); }
    void answer(int status, const QByteArray &body) { answer(Answer { status, body }); }

    std::vector<Received> received;
    int closed = 0;

private:
    // Called for each chunk that arrives. It collects the bytes and returns until the head and the
    // full body are there, then records the request and plays the next scripted answer.
    void onReadable(QTcpSocket *s)
    {
        // A reference into the hash. Aborting the socket below can remove the entry, so the buffer
        // must not be used after that.
        QByteArray &buffer = m_buffers[s];
        buffer += s->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Received r;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() takes off.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        r.method = requestLine.value(0);
        r.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line "\r\n\r\n" after the head. With the head ending at 200 and a
        // length of 50, 254 bytes are needed; until then the buffer is kept for the next chunk.
        if (buffer.size() < headEnd + 4 + length)
            return;
        r.body = buffer.mid(headEnd + 4, length);
        // Emptied so that a further readyRead does not record the same request twice.
        buffer.clear();
        received.push_back(r);

        // Past the script nothing is answered (a resent request shows as a
        // second entry in received, never as a made-up success).
        Answer a { 200, {}, false, true };
        if (!m_script.empty()) {
            a = m_script.front();
            m_script.pop_front();
        }
        // The socket stays open and silent, which leaves it to the client to time out or abort.
        if (a.hang)
            return;
        if (a.drop) {
            // Closes at once without a reply, unlike disconnectFromHost() below, which first sends
            // what has been written.
            s->abort();
            return;
        }
        // Content-Length comes from the body, so an empty body is a complete answer of length 0.
        // "Connection: close" keeps it to one request per connection, as the buffer handling
        // expects.
        s->write("HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Length: "
            + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    std::deque<Answer> m_script;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// What one operation answered, and how often.
struct Outcome
{
    // Results and faults are counted, not flagged, so that an operation answering twice, or in
    // both ways, is noticed.
    int results = 0;
    int faults = 0;
    QString fault;
    QString field0;
    QString field1;
    QByteArray bytes;
    int answers() const { return results + faults; }
};

using Operation = std::function<void(DropboxClient &, Outcome &)>;

// The returned handler refers to `o`, which has to live until the operation has answered or its
// client is gone.
DropboxClient::Fault faultInto(Outcome &o)
{
    return [&o](const QString &text) {
        ++o.faults;
        o.fault = text;
    };
}

// Maps a name to a call with fixed arguments. The test tables refer to these names and spell out
// the requests that follow from the arguments, so a change here has to be made there as well.
// std::map gives the loops a stable order.
const std::map<std::string, Operation> &operations()
{
    static const std::map<std::string, Operation> ops {
        { "requestToken",
            [](DropboxClient &c, Outcome &o) {
                c.requestToken(
                    [&o](const QString &k, const QString &s) {
                        ++o.results;
                        o.field0 = k;
                        o.field1 = s;
                    },
                    faultInto(o));
            } },
        { "accessToken",
            [](DropboxClient &c, Outcome &o) {
                c.accessToken(
                    [&o](const QString &k, const QString &s) {
                        ++o.results;
                        o.field0 = k;
                        o.field1 = s;
                    },
                    faultInto(o));
            } },
        { "createFolder",
            [](DropboxClient &c, Outcome &o) {
                c.createFolder(
                    QStringLiteral("Apps/TOVRA/Picture/Thumb"), [&o] { ++o.results; },
                    faultInto(o));
            } },
        { "metadata",
            [](DropboxClient &c, Outcome &o) {
                c.metadata(
                    QStringLiteral("Apps/TOVRA/File/info001"),
                    [&o](const QString &rev) {
                        ++o.results;
                        o.field0 = rev;
                    },
                    faultInto(o));
            } },
        { "metadataEntry",
            [](DropboxClient &c, Outcome &o) {
                c.metadataEntry(
                    QStringLiteral("Apps/TOVRA/Audio/a.m4a"),
                    [&o](const QString &rev, bool deleted) {
                        ++o.results;
                        o.field0 = rev;
                        // Turns the flag into text so that the tables can compare it like the
                        // other fields; an entry that is not deleted leaves it empty.
                        o.field1 = deleted ? QStringLiteral("deleted") : QString();
                    },
                    faultInto(o));
            } },
        { "putFile",
            [](DropboxClient &c, Outcome &o) {
                // The name has a space and an apostrophe to test the encoding. The body starts
                // with a NUL, hence the explicit length, and contains "&" and "=", which must not
                // be mistaken for form parameters.
                c.putFile(
                    QStringLiteral("Apps/TOVRA/Picture"), QStringLiteral("my pic's 1.jpg"),
                    QByteArray("\x00\xff"
                               "jpeg&body=1",
                        12),
                    [&o](const QString &rev) {
                        ++o.results;
                        o.field0 = rev;
                    },
                    faultInto(o));
            } },
        { "getFile",
            [](DropboxClient &c, Outcome &o) {
                c.getFile(
                    QStringLiteral("Apps/TOVRA/File/info001"), QStringLiteral("3a1f"),
                    [&o](const QByteArray &b) {
                        ++o.results;
                        o.bytes = b;
                    },
                    faultInto(o));
            } },
        { "getLatest",
            [](DropboxClient &c, Outcome &o) {
                // The same client call as "getFile" with an empty revision; the expected target
                // then has no "rev" at all.
                c.getFile(
                    QStringLiteral("Apps/TOVRA/Audio/a.m4a"), QString(),
                    [&o](const QByteArray &b) {
                        ++o.results;
                        o.bytes = b;
                    },
                    faultInto(o));
            } },
        { "deleteFile",
            [](DropboxClient &c, Outcome &o) {
                c.deleteFile(
                    QStringLiteral("Apps/TOVRA/Video/Thumb/v 1.jpg"), [&o] { ++o.results; },
                    faultInto(o));
            } },
    };
    return ops;
}

class DropboxClientTest : public ::testing::Test
{
protected:
    std::unique_ptr<DropboxClient> makeClient(
        const QString &key = Key, const QString &secret = Secret)
    {
        auto client = std::make_unique<DropboxClient>(key, secret);
        client->setBaseAddresses(server.base(), server.base(), server.base());
        // Both token pairs are set, with different values, so the signature reveals which pair an
        // operation used. The space in "acc secret" also checks that the secret is encoded before
        // it becomes part of the signing key.
        client->setRequestToken(QStringLiteral("reqkey"), QStringLiteral("reqsecret"));
        client->setAccessToken(QStringLiteral("acckey"), QStringLiteral("acc secret"));
        return client;
    }

    // Runs one operation to its answer; it must not answer inside the call.
    Outcome run(DropboxClient &client, const std::string &op)
    {
        // The callbacks hold references to this local, which is why the method waits for the
        // answer before returning.
        Outcome o;
        // An unknown name throws here instead of quietly testing nothing.
        operations().at(op)(client, o);
        EXPECT_EQ(o.answers(), 0) << op << " answered inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&o] { return o.answers() > 0; }, 10000)) << op;
        QTest::qWait(50); // room for a second answer, which must not come
        EXPECT_EQ(o.answers(), 1) << op;
        return o;
    }

    ScriptedDropbox server;
};

TEST_F(DropboxClientTest, EachOperationSendsItsSignedRequestAndReadsItsResult)
{
    // Each row holds the scripted reply, the exact request expected and the fields read from the
    // reply. The app folder is the sandbox root, so "Apps/TOVRA/Picture/Thumb" is sent as
    // "/Picture/Thumb", in a form as "%2FPicture%2FThumb". Replies to the token calls are
    // form-encoded: "rs%2B1" must be read as "rs+1". requestToken is signed without a token,
    // accessToken with the request pair and the others with the access pair.
    const struct
    {
        std::string op;
        QByteArray reply;
        QByteArray method;
        QByteArray target;
        QByteArray body;
        const char *token; // nullptr: none sent
        const char *tokenSecret;
        // Defaults let a row stop early when its operation returns nothing in the remaining
        // fields.
        QString field0 = {};
        QString field1 = {};
        QByteArray bytes = {};
    } cases[] = {
        { "requestToken", "oauth_token_secret=rs%2B1&oauth_token=rt1", "POST",
            "/1/oauth/request_token", "", nullptr, "", QStringLiteral("rt1"),
            QStringLiteral("rs+1") },
        { "accessToken", "oauth_token_secret=as1&oauth_token=at1&uid=42", "POST",
            "/1/oauth/access_token", "", "reqkey", "reqsecret", QStringLiteral("at1"),
            QStringLiteral("as1") },
        { "createFolder", R"({"path": "/Picture/Thumb", "is_dir": true, "rev": "1"})", "POST",
            "/1/fileops/create_folder", "root=sandbox&path=%2FPicture%2FThumb", "acckey",
            "acc secret" },
        { "metadata", R"({"rev": "7b2c", "path": "/File/info001", "is_dir": false})", "GET",
            "/1/metadata/sandbox/File/info001?file_limit=1000&list=true", "", "acckey",
            "acc secret", QStringLiteral("7b2c") },
        { "metadataEntry", R"({"rev": "7b2d", "path": "/Audio/a.m4a", "is_deleted": true})", "GET",
            "/1/metadata/sandbox/Audio/a.m4a?file_limit=1000&list=true", "", "acckey", "acc secret",
            QStringLiteral("7b2d"), QStringLiteral("deleted") },
        { "metadataEntry", R"({"rev": "7b2e", "path": "/Audio/a.m4a", "is_deleted": false})", "GET",
            "/1/metadata/sandbox/Audio/a.m4a?file_limit=1000&list=true", "", "acckey", "acc secret",
            QStringLiteral("7b2e") },
        { "putFile", R"({"rev": "9d0e", "path": "/Picture/my pic's 1.jpg"})", "PUT",
            "/1/files_put/sandbox/Picture/my%20pic%27s%201.jpg?overwrite=true",
            QByteArray("\x00\xff"
                       "jpeg&body=1",
                12),
            "acckey", "acc secret", QStringLiteral("9d0e") },
        { "getFile", QByteArray("SQLite format 3\0", 16), "GET",
            "/1/files/sandbox/File/info001?rev=3a1f", "", "acckey", "acc secret", {}, {},
            QByteArray("SQLite format 3\0", 16) },
        { "getLatest", "voice", "GET", "/1/files/sandbox/Audio/a.m4a", "", "acckey", "acc secret",
            {}, {}, "voice" },
        { "deleteFile", R"({"is_deleted": true})", "POST", "/1/fileops/delete",
            "root=sandbox&path=%2FVideo%2FThumb%2Fv%201.jpg", "acckey", "acc secret" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        // The server is shared by the rows, so earlier requests are dropped before the count of
        // one is checked.
        server.received.clear();
        server.answer(200, c.reply);
        auto client = makeClient();
        const Outcome o = run(*client, c.op);
        EXPECT_EQ(o.results, 1) << o.fault.toStdString();
        EXPECT_EQ(o.field0, c.field0);
        EXPECT_EQ(o.field1, c.field1);
        EXPECT_EQ(o.bytes, c.bytes);

        // Fatal, since front() on an empty vector is undefined.
        ASSERT_EQ(server.received.size(), 1u);
        const ScriptedDropbox::Received &r = server.received.front();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.target, c.target);
        EXPECT_EQ(r.body, c.body);
        const QByteArray header = r.headers.value("authorization");
        const OAuth1::Params oauth = OAuth1::parseAuthorizationHeader(header);
        EXPECT_EQ(OAuth1::value(oauth, QStringLiteral("oauth_consumer_key")), Key);
        EXPECT_EQ(OAuth1::value(oauth, QStringLiteral("oauth_signature_method")),
            QStringLiteral("HMAC-SHA1"));
        EXPECT_EQ(OAuth1::value(oauth, QStringLiteral("oauth_version")), QStringLiteral("1.0"));
        EXPECT_FALSE(OAuth1::value(oauth, QStringLiteral("oauth_nonce")).isEmpty());
        // Allows five minutes either way, so a slow run does not fail while a wrong unit, such as
        // milliseconds, does.
        EXPECT_NEAR(OAuth1::value(oauth, QStringLiteral("oauth_timestamp")).toLongLong(),
            QDateTime::currentSecsSinceEpoch(), 300);
        // A null QString equals an empty one, so for requestToken this demands that no token value
        // is sent.
        EXPECT_EQ(OAuth1::value(oauth, QStringLiteral("oauth_token")),
            c.token ? QString::fromLatin1(c.token) : QString());
        // POST requests carry the form type even when their body is empty; the PUT of a file must
        // not, or its bytes would count as parameters.
        const bool form = r.headers.value("content-type") == "application/x-www-form-urlencoded";
        EXPECT_EQ(form, c.method == "POST");
        // Built from the target exactly as it was received, so "%27" stays encoded and the check
        // works on the address that was really signed.
        const QUrl url = QUrl::fromEncoded(server.base().toEncoded() + r.target);
        // Computes the signature again from the request. Form parameters belong to the signed
        // text, while file bytes are left out and an empty list is passed instead.
        EXPECT_TRUE(
            OAuth1::verify(r.method, url, form ? OAuth1::parseForm(r.body) : OAuth1::Params {},
                header, Secret, QString::fromLatin1(c.tokenSecret)))
            << header.constData();
        // Beyond calling back, the client has to keep the new pair itself: the authorisation
        // address and the later accessToken call are built from it.
        if (c.op == "requestToken") {
            EXPECT_EQ(client->requestTokenKey(), QStringLiteral("rt1"));
            EXPECT_EQ(client->requestTokenSecret(), QStringLiteral("rs+1"));
            EXPECT_EQ(client->authorizationUrl(),
                QUrl(server.base().toString()
                    + QStringLiteral("/1/oauth/authorize?oauth_token=rt1")));
        }
        if (c.op == "accessToken") {
            EXPECT_EQ(client->accessTokenKey(), QStringLiteral("at1"));
            EXPECT_EQ(client->accessTokenSecret(), QStringLiteral("as1"));
        }
    }
}

// The text of a fault has two sources. An error status with a body hands that body on unchanged,
// whatever its format. An empty error body, a success whose content cannot be used, a lost
// connection or a timeout gives the client's own text beginning "Error #1009: ".
TEST_F(DropboxClientTest, FaultsCarryTheBodyOrOurOwnText)
{
    const QByteArray notFound = R"({"error": "Path '/Apps/TOVRA/File/info001' not found"})";
    const struct
    {
        std::string op;
        ScriptedDropbox::Answer answer;
        QString fault; // exact, or empty for our own text
    } cases[] = {
        { "metadata", { 404, notFound }, QString::fromUtf8(notFound) },
        { "deleteFile", { 404, notFound }, QString::fromUtf8(notFound) },
        { "getFile", { 404, R"({"error": "File has no revision 3a1f"})" },
            QStringLiteral(R"({"error": "File has no revision 3a1f"})") },
        { "putFile", { 503, "<html>Service Unavailable</html>" },
            QStringLiteral("<html>Service Unavailable</html>") },
        { "accessToken", { 401, R"({"error": "Unauthorized"})" },
            QStringLiteral(R"({"error": "Unauthorized"})") },
        { "createFolder", { 403, "{\"error\": \"\u00e9 exists\"}" },
            QStringLiteral("{\"error\": \"\u00e9 exists\"}") },
        { "createFolder", { 500, "" }, {} },
        { "metadata", { 200, "{not json" }, {} },
        { "metadata", { 200, R"({"path": "/File/info001"})" }, {} },
        { "metadata", { 200, R"({"rev": 5})" }, {} },
        { "putFile", { 200, "[]" }, {} },
        { "deleteFile", { 200, "" }, {} },
        { "requestToken", { 200, "oauth_token=only" }, {} },
        { "accessToken", { 200, R"({"oauth_token": "a"})" }, {} },
        { "getFile", { 200, {}, true }, {} },
        { "requestToken", { 200, {}, true }, {} },
        { "getLatest", { 200, {}, false, true }, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op + " " + c.answer.body.toStdString());
        server.answer(c.answer);
        auto client = makeClient();
        // Short, so the hanging row ends soon; it must stay far below the 10 seconds that run()
        // waits.
        client->setTimeoutMs(300);
        const Outcome o = run(*client, c.op);
        EXPECT_EQ(o.faults, 1);
        // The rest of the own text is left open, since it may depend on the network layer.
        if (c.fault.isEmpty())
            EXPECT_TRUE(o.fault.startsWith(QStringLiteral("Error #1009: ")))
                << o.fault.toStdString();
        else
            EXPECT_EQ(o.fault, c.fault);
    }
}

TEST_F(DropboxClientTest, DeletingTheClientAbortsWithoutAnswering)
{
    for (const auto &[name, op] : operations()) {
        SCOPED_TRACE(name);
        // The server keeps silent, so the request is certain to be still open when the client is
        // deleted.
        server.answer(ScriptedDropbox::Answer { 200, {}, false, true });
        // Noted before the request, as both counters carry on from the operations already tested.
        const int closedBefore = server.closed;
        const size_t receivedBefore = server.received.size();
        auto client = makeClient();
        Outcome o;
        op(*client, o);
        // Deleting earlier could cancel the request before it was sent, and no open connection
        // would be tested.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.received.size() > receivedBefore; }, 10000));
        EXPECT_EQ(client->pendingRequests(), 1);
        client.reset();
        // The server seeing the connection close proves that the request was really aborted, and
        // not merely left without a listener.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed > closedBefore; }, 10000));
        // Time for a late callback to arrive; it would show in the count below.
        QTest::qWait(20);
        EXPECT_EQ(o.answers(), 0);
    }
}

TEST_F(DropboxClientTest, ACallbackMayDeleteTheClient)
{
    server.answer(200, R"({"rev": "1"})");
    // Released from the unique_ptr because the callback deletes it; otherwise it would be deleted
    // twice.
    auto *client = makeClient().release();
    // Becomes null when the client is destroyed, so the wait can end without touching the dead
    // object.
    QPointer<DropboxClient> watch(client);
    int answers = 0;
    client->metadata(
        QStringLiteral("Apps/TOVRA/File/a"),
        [&](const QString &) {
            ++answers;
            // The client is still inside its own answer handling here. After invoking a callback
            // it must not use its members, or this test reads freed memory.
            delete client;
        },
        [&](const QString &) { ++answers; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(answers, 1);
}

TEST_F(DropboxClientTest, PathsOutsideTheAppFolderAreRefusedUnsent)
{
    // A path must start with "Apps/TOVRA/", in this exact case and without a leading slash, and
    // something must follow. "Apps/TOVRAX/x" shows that comparing the prefix without its slash
    // would not do. Empty, "." and ".." parts are refused, as are backslashes, control characters
    // and a part of 256 characters.
    const QString refused[] = {
        QString(),
        QStringLiteral("/Apps/TOVRA/File/info001"),
        QStringLiteral("Apps/Other/x"),
        QStringLiteral("Apps/TOVRAX/x"),
        QStringLiteral("apps/tovra/File/x"),
        QStringLiteral("Apps/TOVRA/"),
        QStringLiteral("Apps/TOVRA/../x"),
        QStringLiteral("Apps/TOVRA/File/../../x"),
        QStringLiteral("Apps/TOVRA/./x"),
        QStringLiteral("Apps/TOVRA//x"),
        QStringLiteral("Apps/TOVRA/File/a\\..\\b"),
        QStringLiteral("Apps/TOVRA/File/a\nb"),
        QStringLiteral("Apps/TOVRA/File/") + QString(256, QLatin1Char('a')),
    };
    // The path-taking operations in one common shape, so that each bad path is tried on each of
    // them. A new operation with a path belongs in this list too.
    const std::function<void(DropboxClient &, const QString &, Outcome &)> ops[] = {
        [](DropboxClient &c, const QString &p, Outcome &o) {
            c.createFolder(
                p, [&o] { ++o.results; }, faultInto(o));
        },
        [](DropboxClient &c, const QString &p, Outcome &o) {
            c.metadata(
                p, [&o](const QString &) { ++o.results; }, faultInto(o));
        },
        [](DropboxClient &c, const QString &p, Outcome &o) {
            c.getFile(
                p, {}, [&o](const QByteArray &) { ++o.results; }, faultInto(o));
        },
        [](DropboxClient &c, const QString &p, Outcome &o) {
            c.deleteFile(
                p, [&o] { ++o.results; }, faultInto(o));
        },
        [](DropboxClient &c, const QString &p, Outcome &o) {
            c.putFile(
                p, QStringLiteral("a.jpg"), "x", [&o](const QString &) { ++o.results; },
                faultInto(o));
        },
    };
    auto client = makeClient();
    for (const QString &path : refused) {
        for (const auto &op : ops) {
            SCOPED_TRACE(path.toStdString());
            Outcome o;
            op(*client, path, o);
            // A refusal needs no network, but it too has to come from the event loop, so callers
            // see the same order of events as with a real request.
            EXPECT_EQ(o.answers(), 0);
            ASSERT_TRUE(QTest::qWaitFor([&o] { return o.answers() > 0; }, 5000));
            EXPECT_EQ(o.faults, 1);
            EXPECT_EQ(o.fault, DropboxClient::PathRefused);
        }
    }
    // A file name is one plain name.
    const QString badNames[]
        = { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
              QStringLiteral("a\\b"), QStringLiteral("a\tb"), QString(256, QLatin1Char('n')) };
    for (const QString &name : badNames) {
        SCOPED_TRACE(name.toStdString());
        Outcome o;
        client->putFile(
            QStringLiteral("Apps/TOVRA/File"), name, "x", [&o](const QString &) { ++o.results; },
            faultInto(o));
        ASSERT_TRUE(QTest::qWaitFor([&o] { return o.answers() > 0; }, 5000));
        EXPECT_EQ(o.fault, DropboxClient::PathRefused);
    }
    // Gives a request sent by mistake time to arrive before the server's list is checked.
    QTest::qWait(50);
    EXPECT_TRUE(server.received.empty());
}

TEST_F(DropboxClientTest, TheAppFolderExistsWithoutAsking)
{
    // The client makes up this fault itself, in the wording a server would use: the last part of
    // the path, then the full path with a leading slash. "Apps/TOVRA" gives 'TOVRA' and
    // '/Apps/TOVRA'.
    const struct
    {
        QString path;
        QString wording;
    } cases[] = {
        { QStringLiteral("Apps"),
            QStringLiteral("Cannot create folder 'Apps' because a file or folder already exists at "
                           "path '/Apps'") },
        { QStringLiteral("Apps/TOVRA"),
            QStringLiteral(
                "Cannot create folder 'TOVRA' because a file or folder already exists at "
                "path '/Apps/TOVRA'") },
    };
    auto client = makeClient();
    for (const auto &c : cases) {
        Outcome o;
        client->createFolder(
            c.path, [&o] { ++o.results; }, faultInto(o));
        EXPECT_EQ(o.answers(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&o] { return o.answers() > 0; }, 5000));
        EXPECT_EQ(o.faults, 1);
        EXPECT_TRUE(o.fault.contains(c.wording)) << o.fault.toStdString();
        // It has to look like a server's answer, so the prefix of the client's own faults must be
        // missing.
        EXPECT_FALSE(o.fault.contains(QLatin1String("Error #1009")));
    }
    QTest::qWait(50);
    EXPECT_TRUE(server.received.empty());
}

TEST_F(DropboxClientTest, PlainHttpOnlyToThisComputerAndNeverWithoutAKey)
{
    // The upper rows have an address that is not allowed with a good key, the last two a good
    // address with the key or the secret missing. "127.0.0.1.example.com" begins like the loopback
    // address but is another host, so the whole host name has to be compared.
    const struct
    {
        QString base;
        QString key;
        QString secret;
    } refused[] = {
        { QStringLiteral("http://example.com"), Key, Secret },
        { QStringLiteral("http://10.0.0.1:8080"), Key, Secret },
        { QStringLiteral("http://127.0.0.1.example.com"), Key, Secret },
        { QStringLiteral("ftp://127.0.0.1"), Key, Secret },
        { QStringLiteral("not an address"), Key, Secret },
        { server.base().toString(), QString(), Secret },
        { server.base().toString(), Key, QString() },
    };
    for (const auto &c : refused) {
        for (const auto &[name, op] : operations()) {
            SCOPED_TRACE(c.base.toStdString() + " " + name);
            auto client = makeClient(c.key, c.secret);
            client->setBaseAddresses(QUrl(c.base), QUrl(c.base), QUrl(c.base));
            const Outcome o = run(*client, name);
            EXPECT_EQ(o.faults, 1);
            EXPECT_TRUE(o.fault.startsWith(QStringLiteral("Error #1009: ")))
                << o.fault.toStdString();
            // Fault texts may be shown or logged, so the secret must not appear in them.
            EXPECT_FALSE(o.fault.contains(Secret));
        }
    }
    EXPECT_TRUE(server.received.empty());
    auto plain = makeClient();
    // Only the third address, the one used for the authorisation page, points to another computer.
    // An empty URL comes back instead of one that would send the token there in plain text.
    plain->setBaseAddresses(
        server.base(), server.base(), QUrl(QStringLiteral("http://example.com")));
    EXPECT_TRUE(plain->authorizationUrl().isEmpty());

    // "localhost" counts as this computer.
    server.answer(200, R"({"rev": "1"})");
    auto client = makeClient();
    // Same server and port as before, reached by name, so the host name is the one difference
    // under test.
    const QUrl local(QStringLiteral("http://localhost:%1").arg(server.base().port()));
    client->setBaseAddresses(local, local, local);
    const Outcome o = run(*client, "metadata");
    EXPECT_EQ(o.results, 1) << o.fault.toStdString();
    EXPECT_EQ(server.received.size(), 1u);
}

TEST_F(DropboxClientTest, AccessTokenNeedsARequestToken)
{
    auto client = makeClient();
    // The access pair from makeClient() stays set and must not be used in place of the missing
    // request pair.
    client->setRequestToken({}, {});
    const Outcome o = run(*client, "accessToken");
    EXPECT_TRUE(o.fault.startsWith(QStringLiteral("Error #1009: "))) << o.fault.toStdString();
    EXPECT_TRUE(server.received.empty());
}

TEST(DropboxAppKey, SettingsWinOverTheEnvironment)
{
    // The order of precedence is tested from the bottom up: first neither source, then the
    // environment, then settings on top of it.
    QSettings settings;
    // Clears both sources. It runs at the start, so values left in the surroundings do not
    // interfere, and at the end, so later tests do not inherit these.
    const auto clear = [&] {
        settings.remove(QStringLiteral("dropbox/appKey"));
        settings.remove(QStringLiteral("dropbox/appSecret"));
        qunsetenv("TOVRA_DROPBOX_APP_KEY");
        qunsetenv("TOVRA_DROPBOX_APP_SECRET");
    };
    clear();
    // The pair returned when neither source is set. The test makes no assumption about its content
    // and only compares with it at the end.
    const DropboxClient::AppKey built = DropboxClient::appKeyFromSettings();
    qputenv("TOVRA_DROPBOX_APP_KEY", "envkey");
    qputenv("TOVRA_DROPBOX_APP_SECRET", "envsecret");
    EXPECT_EQ(DropboxClient::appKeyFromSettings().key, QStringLiteral("envkey"));
    EXPECT_EQ(DropboxClient::appKeyFromSettings().secret, QStringLiteral("envsecret"));
    // The environment variables are still set at this point, so reading "setkey" shows that the
    // settings win and not merely that they are read.
    settings.setValue(QStringLiteral("dropbox/appKey"), QStringLiteral("setkey"));
    settings.setValue(QStringLiteral("dropbox/appSecret"), QStringLiteral("setsecret"));
    EXPECT_EQ(DropboxClient::appKeyFromSettings().key, QStringLiteral("setkey"));
    EXPECT_EQ(DropboxClient::appKeyFromSettings().secret, QStringLiteral("setsecret"));
    clear();
    // With both sources cleared the first value is back, so appKeyFromSettings() looks again on
    // each call and does not hold on to an earlier pair.
    EXPECT_EQ(DropboxClient::appKeyFromSettings().key, built.key);
}

} // namespace
