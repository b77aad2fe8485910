/*
 * Runs the desktop's server channel over loopback sockets and checks what reaches the app, the
 * alert database and the server. In most tests the other end is a scripted WebSocket server: an
 * install says hello, sends requests as frames, hears the scripted replies, and acknowledges the
 * pushes a test sends. Row commits go either into a recording log, which can be told to fail, or
 * into the install's own alert database. The scripted server lives on the test's thread, so it
 * takes and answers frames only while the test runs the event loop. Frames on one link arrive in
 * order, and many tests use this: they send a later marker frame and, once it is heard, know that
 * the earlier one has been dealt with.
 */
#include "native/DesktopServerChannel.h"

#include "com/model/DataModel/AlertSchema.h"
#include "native/AlertRowOps.h"
#include "native/DesktopNativeBridge.h"
#include "network/ServerWire.h"
#include "sqlite/SqliteConnection.h"
#include "support/OfflineDesktop.h"
#include "support/ServerInstallHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using ServerWire::Frame;

// A server that speaks the wire frames and answers what the test scripts:
// every frame an install sends is kept, requests are answered by `reply`
// (std::nullopt: silence), pushes go out when the test says.
class WireServerDouble : public QObject
{
public:
    WireServerDouble()
        : m_server(QStringLiteral("double"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, which url() reads back, so several servers can
        // listen at the same time.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            // One signal may stand for more than one waiting connection, so the queue is emptied
            // each time.
            while (QWebSocket *socket = m_server.nextPendingConnection()) {
                // The double becomes the owner and deletes no socket before its own end, so the
                // plain pointers in m_clients stay valid after a link is closed.
                socket->setParent(this);
                m_clients.append(socket);
                QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString &text) { onFrame(socket, text); });
            }
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort()));
    }

    // Left empty, it means requests are recorded but not answered. The script need not set the
    // answer's id, since onFrame() fills it in.
    std::function<std::optional<Frame>(const Frame &request)> reply;
    // Looked at on each hello, so a test can set it at any time before the install connects.
    bool refuseHello = false;

    // Copies in the order of arrival, so a list taken earlier does not grow when more frames come
    // in; call again to see them.
    QList<Frame> received(QLatin1StringView type) const
    {
        QList<Frame> out;
        for (const Frame &f : m_received) {
            if (f.type == type)
                out.append(f);
        }
        return out;
    }
    // Repeats are kept: a push that is delivered twice and acknowledged twice shows up as two
    // equal ids.
    QList<qint64> acks() const
    {
        QList<qint64> ids;
        for (const Frame &f : received(ServerWire::Ack))
            ids.append(f.id);
        return ids;
    }

    // To the install that said hello last.
    void send(const Frame &frame)
    {
        // Does nothing before the first accepted hello. After dropClients() the last greeted
        // socket is still the dead one, so a test has to wait for the next hello before it sends
        // again.
        if (QWebSocket *socket = latest())
            socket->sendTextMessage(QString::fromUtf8(ServerWire::encode(frame)));
    }
    void dropClients()
    {
        // abort() cuts the link without a closing handshake, the way a lost network would look to
        // the install. The sockets stay in the list.
        for (QWebSocket *socket : std::as_const(m_clients))
            socket->abort();
    }
    // Counts each connection taken since the start, dropped ones included, so 0 means that no
    // install ever connected.
    qsizetype connections() const { return m_clients.size(); }

private:
    QWebSocket *latest() const { return m_greeted.isEmpty() ? nullptr : m_greeted.last().data(); }

    void onFrame(QWebSocket *socket, const QString &text)
    {
        // Text that does not decode as a frame is neither recorded nor answered.
        const std::optional<Frame> frame = ServerWire::decode(text.toUtf8());
        if (!frame)
            return;
        // Recorded before it is judged, so a hello that gets refused still appears in received().
        m_received.append(*frame);
        const auto out = [socket](const Frame &f) {
            socket->sendTextMessage(QString::fromUtf8(ServerWire::encode(f)));
        };
        if (frame->type == ServerWire::Hello) {
            if (refuseHello) {
                out(ServerWire::refused(QStringLiteral("wrong key")));
                socket->close();
                // Leaves before the socket joins m_greeted, so send() never picks a refused
                // install.
                return;
            }
            m_greeted.append(socket);
            // The registration id follows from the install id: an install "0123456789ab" is given
            // "reg-01234567". Tests can therefore work out the id they expect.
            out(ServerWire::welcome(QStringLiteral("reg-") + frame->install.left(8)));
        } else if (frame->type == ServerWire::Request && reply) {
            if (std::optional<Frame> answer = reply(*frame)) {
                // A reply finds its request by this id. Scripts build their frames with id 0, and
                // the request's own id replaces it here.
                answer->id = frame->id;
                out(*answer);
            }
        }
    }

    QWebSocketServer m_server;
    QList<QWebSocket *> m_clients;
    // Sockets whose hello was accepted, in that order; the last one is the target of send(). A
    // socket can stand here after its link is gone.
    QList<QPointer<QWebSocket>> m_greeted;
    QList<Frame> m_received;
};

// The row commits an install made, kept like the alert row writer keeps
// push ids; `fail` makes each commit fail.
struct CommitLog
{
    // Each try in order, as push id and rows, failed tries included. The id is 0 when the rows
    // came with a reply.
    QList<std::pair<qint64, QJsonArray>> calls;
    // Ids of pushes already committed. A test may add one by hand to play a database that holds a
    // push from an earlier run.
    QSet<qint64> pushes;
    bool fail = false;
    // Something that has happened by the time of each commit (the acks the
    // server had then, say).
    std::function<QString()> snapshot;
    QStringList snapshots;

    // The returned function works on this log itself, not on a copy, so a change to `fail` or
    // `snapshot` after setRowCommit() counts from the next commit on.
    DesktopServerChannel::RowCommit writer()
    {
        return [this](const QJsonArray &ops, qint64 pushId) {
            // Noted before `fail` is looked at, so retries can be counted: a push that fails twice
            // leaves two entries with its id.
            calls.append({ pushId, ops });
            if (snapshot)
                snapshots.append(snapshot());
            AlertRowWriter::Result r;
            if (fail) {
                r.error = QStringLiteral("disk full");
                return r;
            }
            r.ok = true;
            // Push 41 gives false the first time and true the second. Replies carry 0 and are
            // never taken for repeats, however many there are.
            r.repeated = pushId != 0 && pushes.contains(pushId);
            // Reached only when the commit succeeds. If a failed push were noted too, its retry
            // would look like a repeat and would not be handed on.
            if (pushId != 0)
                pushes.insert(pushId);
            return r;
        };
    }
};

QJsonArray oneRow(const QString &value)
{
    // The value is the row's key, so different values make different rows and a test can tell by
    // the key which frame a row came from.
    return { AlertRowOps::upsert(QStringLiteral("ShareHistory"),
        { { QStringLiteral("ShareHistoryID"), value } }, { { QStringLiteral("isViewed"), 0 } }) };
}

Frame replyText(const QString &text, const QJsonArray &rows = {})
{
    // The 0 is overwritten with a request's id, by onFrame() or, for a reply sent late, by the
    // test.
    return ServerWire::reply(0, text, rows);
}

// Takes connections and never says a word: a link that is not made in time.
class SilentServer
{
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        // This class is no QObject, so m_server itself is the context of the connection and the
        // slot ends with it.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                socket->setParent(&m_server);
        });
    }
    // The ws scheme makes the install start a WebSocket handshake, which a bare TCP listener never
    // completes: the connection opens, but the link does not become ready.
    QUrl url() const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server.serverPort()));
    }

private:
    QTcpServer m_server;
};

// One install pointed at the scripted server. Nothing connects on its own here: a test calls
// connect() or makes a call that needs the link.
class ServerChannel : public ::testing::Test
{
protected:
    ServerChannel()
        : harness(server.url())
        , install(harness.add())
    {
    }

    // The order of these members matters. The server must be listening before its address goes to
    // the harness, and the harness must exist before it can add an install. Destruction runs the
    // other way, so the server outlasts the installs that talk to it.
    WireServerDouble server;
    ServerInstallHarness harness;
    AppInstall &install;
};

// One call by the app with its text, and the server's answer, which must come back unchanged.
struct RequestCase
{
    const char *name;
    QString call;
    QString text;
    QString reply;
};

class RequestForms : public ServerChannel, public ::testing::WithParamInterface<RequestCase>
{
};

TEST_P(RequestForms, TravelAsTheyAreAndTheReplyComesBackAsIs)
{
    const RequestCase &c = GetParam();
    server.reply = [&](const Frame &) { return replyText(c.reply); };
    ASSERT_TRUE(install.connect());
    EXPECT_EQ(install.send(c.call, c.text), c.reply);
    const QList<Frame> requests = server.received(ServerWire::Request);
    // Exactly one frame: the request was not sent twice and nothing else went out as a request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].call, c.call);
    EXPECT_EQ(requests[0].text, c.text);
}

// The Unicode row covers characters of different widths: U+00EB takes two bytes in UTF-8, while
// U+1F600 takes four and is a surrogate pair in a QString. A length counted in the wrong unit
// would cut the text.
INSTANTIATE_TEST_SUITE_P(Calls, RequestForms,
    ::testing::Values(RequestCase { "SignIn", "Register", "SIGN_IN^ann@example.com^secret^0^0^dev",
                          "SIGN_IN_OK^7^Ann" },
        RequestCase { "Message", "SendMessage",
            "0^ann@example.com^Ann^bob@example.com^7^Hi ;)^0^reg-1^TEXT", "MESSAGE_SENT^55" },
        RequestCase { "Group", "GroupMessage", "GET_GROUP_CHAT_DATA^7^ann@example.com^Ann^reg-1",
            "NO_GROUP_CHAT_INFO_FOUND" },
        RequestCase { "Unicode", "SendMessage",
            QStringLiteral("0^a@x^Zo\u00eb^b@x^7^caf\u00e9 \U0001F600^0^r^TEXT"),
            QStringLiteral("MESSAGE_SENT^caf\u00e9 \U0001F600") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerChannel, AnswersOnTheContextThatAskedNeverInsideTheCall)
{
    server.reply = [](const Frame &f) { return replyText(QStringLiteral("OK ") + f.text); };
    ASSERT_TRUE(install.connect());
    DesktopNativeBridge &bridge = install.bridge();
    NativeContext *asker = bridge.createContext(QStringLiteral("GCM"));
    QSignalSpy asked(asker, &NativeContext::status);
    asker->call(QStringLiteral("Register"), { QStringLiteral("FIRST_VERIFICATION^a^a^a") });
    // A screen change opens a newer context before the answer comes.
    NativeContext *newer = bridge.createContext(QStringLiteral("GCM"));
    QSignalSpy other(newer, &NativeContext::status);
    // Control has not returned to the event loop yet, so a signal seen here would have been sent
    // from inside call(), before the caller was ready for it.
    EXPECT_EQ(asked.count(), 0);
    ASSERT_TRUE(asked.wait(5000));
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("REGISTERED"));
    EXPECT_EQ(asked.at(0).at(1).toString(), QStringLiteral("OK FIRST_VERIFICATION^a^a^a"));
    // The newer context has the same name and is the current one, yet the answer belongs to the
    // context that made the call.
    EXPECT_EQ(other.count(), 0);
}

// How an install can fail to hear from the server; each gets exactly one
// "NO_INTERNET_CONNECTION" and nothing after it.
enum class Failure { Refused, HelloRefused, LostMidRequest, Silent };

struct FailureCase
{
    const char *name;
    Failure failure;
};

class NoConnection : public ServerChannel, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(NoConnection, IsAnsweredOnceAndALateReplyIsDropped)
{
    const Failure failure = GetParam().failure;
    CommitLog commits;
    install.channel().setRowCommit(commits.writer());
    // Only the silent case is meant to run out of time. With a minute to wait in the others, a
    // prompt answer has to come from the failure itself and not from the timer.
    install.channel().setReplyTimeout(failure == Failure::Silent ? 200 : 60000);
    if (failure == Failure::Refused)
        install.channel().setServerUrl(closedPort());
    server.refuseHello = failure == Failure::HelloRefused;
    QList<Frame> held;
    server.reply = [&](const Frame &f) -> std::optional<Frame> {
        // Kept for the request's id, which the late reply needs to pass for a real one.
        held.append(f);
        // The drop is queued, so the double has finished with this frame and its socket before the
        // sockets are aborted.
        if (failure == Failure::LostMidRequest)
            QMetaObject::invokeMethod(
                &server, [&] { server.dropClients(); }, Qt::QueuedConnection);
        return std::nullopt;
    };

    // No "initGCM" first: a request of an idle install connects by itself.
    // A silent server is one that welcomed the install: only the reply's
    // wait may run out, not the connection's, on however busy a machine.
    if (failure == Failure::Silent) {
        ASSERT_TRUE(install.connect());
    }
    EXPECT_EQ(install.send(QStringLiteral("Register"), QStringLiteral("SIGN_IN^a^b^c")),
        QStringLiteral("NO_INTERNET_CONNECTION"));

    if (failure == Failure::Silent) {
        // The reply comes after the install gave up: its rows stay out.
        ASSERT_EQ(held.size(), 1);
        // The marker request below must not run out of time as the first one was made to.
        install.channel().setReplyTimeout(60000);
        // Carries the id of the request that was given up, and a row, so a reply wrongly accepted
        // would show up as a commit as well as an answer.
        Frame late = replyText(QStringLiteral("SIGN_IN_OK^7"), oneRow(QStringLiteral("late")));
        late.id = held[0].id;
        server.send(late);
        server.reply = [](const Frame &) { return replyText(QStringLiteral("MARKER")); };
        // The late reply was sent first on the same link, so once "MARKER" is here it has been
        // handled. The marker's reply has no rows and makes no commit of its own.
        EXPECT_EQ(install.send(QStringLiteral("Register"), QStringLiteral("PING^a^a^a")),
            QStringLiteral("MARKER"));
        EXPECT_TRUE(commits.calls.isEmpty());
    } else {
        // Whatever follows comes after the one answer; nothing else joins it.
        install.channel().setServerUrl(closedPort());
        EXPECT_EQ(install.send(QStringLiteral("Register"), QStringLiteral("PING^a^a^a")),
            QStringLiteral("NO_INTERNET_CONNECTION"));
    }
    // One answer for each of the two send() calls; a third would mean that a failure was reported
    // twice or that the late reply got through.
    EXPECT_EQ(install.answers().size(), 2) << install.answers().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Failures, NoConnection,
    ::testing::Values(FailureCase { "ConnectionRefused", Failure::Refused },
        FailureCase { "HelloRefused", Failure::HelloRefused },
        FailureCase { "LostMidRequest", Failure::LostMidRequest },
        FailureCase { "NoReplyInTime", Failure::Silent }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServerChannel, CommitsAReplysRowsBeforeItsTextAndSaysErrorWhenTheyFail)
{
    CommitLog commits;
    install.channel().setRowCommit(commits.writer());
    // Taken inside the commit, it counts the answers the app has had by then. "0" shows that the
    // rows go in before the text is delivered.
    commits.snapshot = [&] { return QString::number(install.answers().size()); };
    server.reply = [](const Frame &) {
        return replyText(QStringLiteral("MESSAGE_SENT^9"), oneRow(QStringLiteral("s9")));
    };
    ASSERT_TRUE(install.connect());
    EXPECT_EQ(install.send(QStringLiteral("SendMessage"), QStringLiteral("0^a^b^c^1^x^0^r^TEXT")),
        QStringLiteral("MESSAGE_SENT^9"));
    ASSERT_EQ(commits.calls.size(), 1);
    EXPECT_EQ(commits.calls[0].first, 0); // a reply, not a push
    EXPECT_EQ(commits.calls[0].second, oneRow(QStringLiteral("s9")));
    EXPECT_EQ(commits.snapshots, QStringList { QStringLiteral("0") }); // nothing delivered yet

    commits.fail = true;
    // The server still says "MESSAGE_SENT^9", but its row could not be stored, so the app hears
    // "ERROR" in place of a success it has no row for.
    EXPECT_EQ(install.send(QStringLiteral("SendMessage"), QStringLiteral("0^a^b^c^1^x^0^r^TEXT")),
        QStringLiteral("ERROR"));

    // Too large for one frame: refused here, the link stays up.
    const QString huge = QStringLiteral("0^a^b^c^1^") + QString(ServerWire::MaxFrameBytes, u'x')
        + QStringLiteral("^0^r^TEXT");
    // The filler alone is as long as the frame limit, so with the rest of the text and the frame's
    // own fields it is certain to exceed it.
    EXPECT_EQ(install.send(QStringLiteral("SendMessage"), huge), QStringLiteral("ERROR"));
    // The two are the request that went well and the one whose commit failed; the huge one never
    // reached the server.
    EXPECT_EQ(server.received(ServerWire::Request).size(), 2);
    EXPECT_EQ(install.channel().state(), DesktopServerChannel::State::Ready);
}

TEST_F(ServerChannel, HandsAPushOnOnceAfterItsRowsAreInAndAcknowledged)
{
    CommitLog commits;
    install.channel().setRowCommit(commits.writer());
    // Records how far things had got when the rows were committed: the acks the server had
    // received and the pushes the app had heard.
    commits.snapshot = [&] {
        return QStringLiteral("acks %1 pushes %2")
            .arg(server.acks().size())
            .arg(install.pushes().size());
    };
    ASSERT_TRUE(install.connect());
    // A newer push context is current by the time the push comes: it hears it.
    NativeContext *current = install.bridge().createContext(QStringLiteral("GCM"));
    // Unlike an answer, which goes back to the context that asked, a push goes to the context that
    // is current when it arrives.
    QSignalSpy heard(current, &NativeContext::status);

    const Frame push = ServerWire::push(41, QStringLiteral("REFRESH_MESSAGE^bob@example.com"),
        oneRow(QStringLiteral("m41")), QStringLiteral("MESSAGE^bob@example.com^Bob"),
        QStringLiteral("Bob: Hi"), QStringLiteral("MESSAGE"));
    server.send(push);
    ASSERT_TRUE(heard.wait(5000));
    EXPECT_EQ(heard.at(0).at(0).toString(), QStringLiteral("RETRIEVE_NOTE"));
    EXPECT_EQ(heard.at(0).at(1).toString(), QStringLiteral("REFRESH_MESSAGE^bob@example.com"));
    // The app may hear the push before the ack has crossed the socket, so the ack gets a wait of
    // its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.acks().size() == 1; }, 5000));
    EXPECT_EQ(server.acks(), QList<qint64> { 41 });
    ASSERT_EQ(commits.calls.size(), 1);
    EXPECT_EQ(commits.calls[0].first, 41);
    EXPECT_EQ(commits.snapshots[0], QStringLiteral("acks 0 pushes 0"));
    ASSERT_EQ(install.notices().size(), 1);
    EXPECT_EQ(install.notices()[0].kind, QStringLiteral("MESSAGE"));
    EXPECT_EQ(install.notices()[0].text, QStringLiteral("Bob: Hi"));
    EXPECT_EQ(install.notices()[0].tapText, QStringLiteral("MESSAGE^bob@example.com^Bob"));

    // The same push again (our ack got lost), then a new one as a marker.
    server.send(push);
    // If the repeated 41 had been handed on, it would be the second text heard; instead the second
    // is that of 42.
    server.send(ServerWire::push(42, QStringLiteral("REFRESH_SHARED_NOTES^bob@example.com")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 5000));
    EXPECT_EQ(heard.at(1).at(1).toString(), QStringLiteral("REFRESH_SHARED_NOTES^bob@example.com"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.acks().size() == 3; }, 5000));
    // The repeat is acknowledged again although the app does not hear it. Without that, the server
    // would go on holding it as undelivered.
    EXPECT_EQ(server.acks(), (QList<qint64> { 41, 41, 42 }));
    EXPECT_EQ(install.notices().size(), 1);

    // One the alert database already holds (a restart lost our ack): acked,
    // not handed on.
    commits.pushes.insert(43);
    // This channel has not met 43 before, so only the writer's `repeated` can hold it back. The
    // push has no rows and still goes through the commit, because that is where its id is checked.
    server.send(ServerWire::push(43, QStringLiteral("REFRESH_CONTACTS^bob@example.com")));
    server.send(ServerWire::push(44, QStringLiteral("GROUP_MESSAGE_NEW^12")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 5000));
    EXPECT_EQ(heard.at(2).at(1).toString(), QStringLiteral("GROUP_MESSAGE_NEW^12"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.acks().size() == 5; }, 5000));
    EXPECT_EQ(server.acks(), (QList<qint64> { 41, 41, 42, 43, 44 }));
}

TEST_F(ServerChannel, WritesRowsIntoTheInstallsAlertDatabaseBeforeTheTextArrives)
{
    // What the alert database holds at the moment each text reaches the app.
    QStringList seen;
    NativeContext *gcm = install.bridge().currentContext(QStringLiteral("GCM"));
    // The slot runs as each text is delivered, so the row count is the one the app would find at
    // that moment: "MESSAGE_SENT^1=1" means one row was already there.
    QObject::connect(gcm, &NativeContext::status, gcm, [&](const QString &, const QString &text) {
        seen.append(
            text + u'=' + QString::number(install.rows(QStringLiteral("ShareHistory")).size()));
    });
    server.reply = [](const Frame &) {
        return replyText(QStringLiteral("MESSAGE_SENT^1"), oneRow(QStringLiteral("sent-1")));
    };
    ASSERT_TRUE(install.connect());
    EXPECT_EQ(install.send(QStringLiteral("SendMessage"), QStringLiteral("0^a^b^c^1^x^0^r^TEXT")),
        QStringLiteral("MESSAGE_SENT^1"));

    const Frame push = ServerWire::push(
        90, QStringLiteral("REFRESH_MESSAGE^bob@example.com"), oneRow(QStringLiteral("got-90")));
    server.send(push);
    ASSERT_TRUE(install.waitForPushes(1));
    // Delivered again after a lost ack, across a restart of the install.
    AppInstall &again = harness.add();
    again.channel().setStorageFolder(install.storageFolder());
    again.channel().setAlertDatabasePath(install.alertDatabasePath());
    ASSERT_TRUE(again.connect());
    // Goes to the restarted install, which said hello last.
    server.send(push);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.acks().size() == 2; }, 5000));
    server.send(ServerWire::push(91, QStringLiteral("REFRESH_SHARED_NOTES^bob@example.com")));
    ASSERT_TRUE(again.waitForPushes(1));
    // Push 90 was acknowledged a second time but not handed on; only the new push 91 reaches the
    // app.
    EXPECT_EQ(
        again.pushes(), QStringList { QStringLiteral("REFRESH_SHARED_NOTES^bob@example.com") });

    // Two rows at the second text: the one from the reply and the one that came with the push.
    EXPECT_EQ(seen,
        (QStringList { QStringLiteral("MESSAGE_SENT^1=1"),
            QStringLiteral("REFRESH_MESSAGE^bob@example.com=2") }));
    const QList<QVariantMap> rows = install.rows(QStringLiteral("ShareHistory"));
    // Delivering push 90 again has added no third row.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].value(QStringLiteral("ShareHistoryID")).toString(), QStringLiteral("got-90"));
}

TEST_F(ServerChannel, KeepsAPushWhoseRowsFailedUntilTheyGoIn)
{
    CommitLog commits;
    commits.fail = true;
    install.channel().setRowCommit(commits.writer());
    ASSERT_TRUE(install.connect());
    server.send(ServerWire::push(
        5, QStringLiteral("REFRESH_CONTACTS^bob@example.com"), oneRow(QStringLiteral("c5"))));
    server.send(ServerWire::push(6, QStringLiteral("REFRESH_MESSAGE^bob@example.com")));
    // Two commits, both for push 5, show that the channel tries again by itself, without the
    // server sending the push once more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return commits.calls.size() >= 2; }, 5000));
    // Tried again, never skipped: the later push waits behind it.
    for (const auto &call : std::as_const(commits.calls))
        EXPECT_EQ(call.first, 5);
    EXPECT_TRUE(server.acks().isEmpty());
    EXPECT_TRUE(install.pushes().isEmpty());

    // The next retry succeeds. It lets 5 through first and then 6, so the app hears them in the
    // order in which they were sent.
    commits.fail = false;
    ASSERT_TRUE(install.waitForPushes(2));
    EXPECT_EQ(install.pushes(),
        (QStringList { QStringLiteral("REFRESH_CONTACTS^bob@example.com"),
            QStringLiteral("REFRESH_MESSAGE^bob@example.com") }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.acks().size() == 2; }, 5000));
    EXPECT_EQ(server.acks(), (QList<qint64> { 5, 6 }));
}

TEST_F(ServerChannel, ComesBackAfterALossAndHearsAWaitingPushOnce)
{
    CommitLog commits;
    install.channel().setRowCommit(commits.writer());
    // A short delay, so that the return after the loss fits well within the waits below.
    install.channel().setReconnectDelay(50);
    server.reply = [](const Frame &) { return replyText(QStringLiteral("OK")); };
    ASSERT_TRUE(install.connect());
    server.send(ServerWire::push(7, QStringLiteral("REFRESH_CONTACTS_INVITATION^bob@example.com")));
    ASSERT_TRUE(install.waitForPushes(1));

    server.dropClients();
    // No request is made in between: the second hello shows that the install reconnects by itself
    // after a loss.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.received(ServerWire::Hello).size() == 2; }, 5000));
    // A hello at the server is not enough, since the welcome is still on its way back; the install
    // is ready only when it has arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return install.channel().state() == DesktopServerChannel::State::Ready; }, 5000));
    // The server sends what it holds unacknowledged again.
    server.send(ServerWire::push(7, QStringLiteral("REFRESH_CONTACTS_INVITATION^bob@example.com")));
    // A new push behind the repeated one: when it is heard, the repeat of 7 has already been
    // judged.
    server.send(ServerWire::push(8, QStringLiteral("REFRESH_CONTACTS^bob@example.com")));
    ASSERT_TRUE(install.waitForPushes(2));
    EXPECT_EQ(install.pushes().last(), QStringLiteral("REFRESH_CONTACTS^bob@example.com"));
    // Shows that requests work over the new link. The round trip also gives a wrongly repeated
    // push time to show up before the count below.
    EXPECT_EQ(install.send(QStringLiteral("Register"), QStringLiteral("PING^a^a^a")),
        QStringLiteral("OK"));
    EXPECT_EQ(install.pushes().size(), 2);
    EXPECT_EQ(server.received(ServerWire::Hello)[1].install,
        server.received(ServerWire::Hello)[0].install);
}

TEST_F(ServerChannel, AnswersNothingToTheLaunchReportAndMarksGroupsReadAtHome)
{
    // The server says nothing to anything: a request that awaited a reply
    // would get "NO_INTERNET_CONNECTION" when its time is up.
    server.reply = [](const Frame &) { return std::nullopt; };
    // Short, because the marker request at the end gets its answer only by running out of time.
    install.channel().setReplyTimeout(100);
    ASSERT_TRUE(install.connect());
    NativeContext *gcm = install.bridge().currentContext(QStringLiteral("GCM"));
    gcm->call(QStringLiteral("Register"), { QStringLiteral("APP_LAUNCH_INFO^aa:bb^Desk^0") });
    gcm->call(QStringLiteral("GroupMessage"), { QStringLiteral("UPDATE_GROUP_TABLE^12") });
    // Timers run in the order they were set: had either of the two awaited
    // anything, its answer would come before the marker's.
    EXPECT_EQ(install.send(QStringLiteral("Register"), QStringLiteral("PING^a^a^a")),
        QStringLiteral("NO_INTERNET_CONNECTION"));
    // The one answer belongs to the marker; the launch report and the group read gave none.
    EXPECT_EQ(install.answers(), QStringList { QStringLiteral("NO_INTERNET_CONNECTION") });
    const QList<Frame> requests = server.received(ServerWire::Request);
    ASSERT_EQ(requests.size(), 2); // the launch report went, the group read did not
    EXPECT_EQ(requests[0].call, QStringLiteral("Register"));
    EXPECT_EQ(requests[0].text, QStringLiteral("APP_LAUNCH_INFO^aa:bb^Desk^0"));
    EXPECT_EQ(requests[1].text, QStringLiteral("PING^a^a^a"));
}

// A busy group's read mark is a long commit: it is made off the UI thread,
// which goes on meanwhile, here to let go of the file the mark waits for.
TEST_F(ServerChannel, MarksAGroupReadWhileTheUiThreadGoesOn)
{
    const QString path = install.alertDatabasePath();
    // The install has not connected or stored anything yet, so the folder may not exist, and
    // SQLite does not create folders.
    QDir().mkpath(QFileInfo(path).path());
    {
        // In a block of its own, so this connection is closed before the others open the file.
        SqliteConnection db;
        ASSERT_TRUE(db.open(path));
        for (const QString &statement : AlertSchema::createStatements())
            ASSERT_TRUE(db.exec(statement)) << db.errorText().toStdString();
    }
    // Group 12 starts with a count of 3 new messages, to match the three unread rows added below.
    // The table of the group has to come first, as the rows go into it.
    QJsonArray rows { AlertRowOps::groupTable(QStringLiteral("12")),
        AlertRowOps::upsert(QStringLiteral("BroadcastGroup"),
            { { QStringLiteral("GroupID"), QStringLiteral("12") } },
            { { QStringLiteral("ServerGroupID"), 12 }, { QStringLiteral("NewMsgCount"), 3 } }) };
    for (const char *id : { "a", "b", "c" })
        rows.append(AlertRowOps::upsert(QStringLiteral("GRP_12"),
            { { QStringLiteral("GMID"), QLatin1String(id) } },
            { { QStringLiteral("isViewed"), 0 } }));
    ASSERT_TRUE(AlertRowWriter(path).apply(rows).ok);

    SqliteConnection holder;
    ASSERT_TRUE(holder.open(path));
    // Keeps every other connection from writing, so the read mark cannot be finished until the
    // holder commits.
    ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    NativeContext *gcm = install.bridge().currentContext(QStringLiteral("GCM"));
    // Must return while the lock is still held. If the mark were made on this thread, it would
    // wait for a lock that only this thread's next turn can release.
    gcm->call(QStringLiteral("GroupMessage"), { QStringLiteral("UPDATE_GROUP_TABLE^12") });
    // Let go on the next turn of the UI thread's loop.
    QTimer::singleShot(0, [&holder] { holder.exec(QStringLiteral("COMMIT")); });
    // Adds the unread rows to the group's counter: 3 + 3 = 6 before the mark, and 0 only when both
    // have been cleared.
    const auto unread = [&path] {
        SqliteConnection db;
        SqliteResult r;
        // A file that is locked or cannot be read gives -1, which the wait below does not mistake
        // for "all read".
        if (!db.open(path)
            || !db.run(QStringLiteral("SELECT (SELECT count(*) FROM GRP_12 WHERE isViewed = 0) "
                                      "+ (SELECT NewMsgCount FROM BroadcastGroup) AS n"),
                {}, &r)
            || r.rows.isEmpty())
            return -1;
        return r.rows.first().value(QStringLiteral("n")).toInt();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return unread() == 0; }, 10000)) << unread();
    // The mark runs on another thread, so it is waited for before the install it belongs to goes
    // away.
    install.channel().waitForGroupMarks();
}

TEST_F(ServerChannel, FillsThePhoneBookAndPassesNoticeClearsToTheWindow)
{
    // The install's own address book into its own alert database.
    QDir().mkpath(QFileInfo(install.addressBookPath()).path());
    QFile vcf(install.addressBookPath());
    ASSERT_TRUE(vcf.open(QIODevice::WriteOnly));
    vcf.write(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob Stone\r\nEMAIL:bob@example.com\r\nEND:VCARD\r\n");
    // Closing writes out the buffered text, so the install finds the whole card when it reads the
    // file.
    vcf.close();
    EXPECT_EQ(
        install.send(QStringLiteral("GetAllContactEmails"), QString()), QStringLiteral("DONE"));
    const QList<QVariantMap> book = install.rows(QStringLiteral("PhoneBook"));
    ASSERT_EQ(book.size(), 1);
    EXPECT_EQ(book[0].value(QStringLiteral("Name")).toString(), QStringLiteral("Bob Stone"));
    EXPECT_EQ(book[0].value(QStringLiteral("Email")).toString(), QStringLiteral("bob@example.com"));
    install.toast(QStringLiteral("clearNotification"), QStringLiteral("CONTACT_REQUEST"));
    // The clear is passed on with the kind it names, so only notices of that kind are meant.
    EXPECT_EQ(install.clearedKinds(), QStringList { QStringLiteral("CONTACT_REQUEST") });
    // Neither needed the server.
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(ServerChannel, PassesTransferAnswersToTheContextThatAsked)
{
    NativeContext *asker = install.bridge().createContext(QStringLiteral("GCM"));
    QSignalSpy asked(asker, &NativeContext::status);
    asker->call(
        QStringLiteral("FileTransfer"), { QStringLiteral("missing.jpg^missing.jpg^a@x^UPLOAD") });
    EXPECT_EQ(asked.count(), 0);
    ASSERT_TRUE(asked.wait(5000));
    // An answer about a transfer arrives under the same code as the answer to a request; only the
    // text tells them apart.
    EXPECT_EQ(asked.at(0).at(0).toString(), QStringLiteral("REGISTERED"));
    // "NO_INTERNET_CONNECTION" does not contain "ERROR", so a transfer that failed for want of a
    // link would not pass here.
    EXPECT_TRUE(asked.at(0).at(1).toString().contains(QLatin1String("ERROR")));
}

// A transfer asked while the link is being made waits for that attempt,
// then goes, rather than failing at once.
TEST_F(ServerChannel, ATransferAskedWhileConnectingGoesOnceConnected)
{
    NativeContext *gcm = install.bridge().createContext(QStringLiteral("GCM"));
    QSignalSpy asked(gcm, &NativeContext::status);
    gcm->call(QStringLiteral("initGCM"));
    // The handshake needs the event loop, which has not run since the call, so the transfer below
    // is certain to be asked while the link is still being made.
    ASSERT_EQ(install.channel().state(), DesktopServerChannel::State::Connecting);
    gcm->call(
        QStringLiteral("FileTransfer"), { QStringLiteral("missing.jpg^missing.jpg^a@x^UPLOAD") });
    ASSERT_TRUE(asked.wait(5000));
    EXPECT_EQ(install.channel().state(), DesktopServerChannel::State::Ready);
    // The server was reached; the file is what is missing.
    EXPECT_EQ(asked.at(0).at(1).toString(), QStringLiteral("UPLOAD_ERROR"));
}

// A link that is not made in time: each waiting transfer is answered "no
// connection" once its time is up, nothing is sent, and a cancel or the
// transfer service's shutdown, which need no link, drop the transfers they
// stop without a word from them.
TEST_F(ServerChannel, AWaitingTransferIsAnsweredNoConnectionWhenItsTimeIsUp)
{
    SilentServer silent;
    install.channel().setServerUrl(silent.url());
    // How long each waiting transfer may wait; the pauses below are measured against it.
    install.channel().setReplyTimeout(300);
    install.channel().setReconnectDelay(0);
    NativeContext *gcm = install.bridge().createContext(QStringLiteral("GCM"));
    QStringList heard;
    QObject::connect(gcm, &NativeContext::status,
        [&heard](const QString &, const QString &level) { heard << level; });
    // All the calls in this test go through one context, so `heard` holds their answers in the
    // order they came.
    const auto transfer = [gcm](const char *text) {
        gcm->call(QStringLiteral("FileTransfer"), { QString::fromLatin1(text) });
    };
    transfer("p.sqlite^p.sqlite^a@x^DOWNLOAD_SHARED_DB");
    transfer("a.jpg^a.jpg^TovraServerFiles^UPLOAD_ALL_FILES");
    EXPECT_EQ(install.channel().state(), DesktopServerChannel::State::Connecting);
    // Three calls lead to two answers: the cancel reports its own success at once, and the
    // transfer it left waiting is told there is no connection. The transfer it stopped says
    // nothing.
    transfer("AbortDownload^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 2; }, 5000));
    // Longer than the 300 ms limit, so an answer from the stopped transfer would have arrived by
    // now.
    QTest::qWait(400);
    EXPECT_EQ(heard,
        QStringList(
            { QStringLiteral("ABORT_SUCCESSFUL"), QStringLiteral("NO_INTERNET_CONNECTION") }));

    heard.clear();
    transfer("b.jpg^b.jpg^TovraServerFiles^UPLOAD_ALL_FILES");
    install.toast(QStringLiteral("shutdownS3TransferManager"));
    // Twice the time limit: had the shutdown left the transfer waiting, its "no connection" would
    // be in the list.
    QTest::qWait(600);
    EXPECT_EQ(heard, QStringList {});
}

TEST(ServerInstalls, TwoAppFoldersOnOneMachineAreTwoInstallsThatKeepTheirKeys)
{
    WireServerDouble server;
    ServerInstallHarness harness(server.url());
    AppInstall &first = harness.add();
    AppInstall &second = harness.add();
    ASSERT_TRUE(first.connect());
    ASSERT_TRUE(second.connect());
    QList<Frame> hellos = server.received(ServerWire::Hello);
    ASSERT_EQ(hellos.size(), 2);
    // The identity belongs to the app folder and not to the machine, so two folders never share an
    // install id or a key, though they report the same device.
    EXPECT_NE(hellos[0].install, hellos[1].install);
    EXPECT_NE(hellos[0].key, hellos[1].key);
    EXPECT_GE(hellos[0].key.size(), 32);
    EXPECT_EQ(hellos[0].device, hellos[1].device); // one machine
    // The id in the server's welcome is the one the channel goes on to report.
    EXPECT_EQ(first.channel().registrationId(), QStringLiteral("reg-") + hellos[0].install.left(8));

    // The same folder later (a restart): the same install with the same key.
    DesktopServerChannel again;
    // Set before connecting, because the hello carries the install id and key that are kept in
    // this folder.
    again.setStorageFolder(first.storageFolder());
    again.setServerUrl(server.url());
    again.connectToServer();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return again.state() == DesktopServerChannel::State::Ready; }, 5000));
    // The earlier list is a copy and does not contain the third hello, so it is fetched again.
    hellos = server.received(ServerWire::Hello);
    ASSERT_EQ(hellos.size(), 3);
    EXPECT_EQ(hellos[2].install, hellos[0].install);
    EXPECT_EQ(hellos[2].key, hellos[0].key);
}

TEST(LoopbackServerInstalls, AreWelcomedAnsweredAndComeBackAfterAServerRestart)
{
    // Here the server comes from the loopback harness and not from the scripted double, so the
    // test sets neither the replies nor the registration ids, and can only compare them.
    LoopbackServerHarness harness;
    ASSERT_TRUE(harness.isRunning()) << harness.errorText().toStdString();
    AppInstall &first = harness.add();
    AppInstall &second = harness.add();
    ASSERT_TRUE(first.connect());
    ASSERT_TRUE(second.connect());
    EXPECT_FALSE(first.channel().registrationId().isEmpty());
    EXPECT_NE(first.channel().registrationId(), second.channel().registrationId());

    // The launch report gets nothing back; a verb no one takes, "ERROR".
    first.bridge()
        .currentContext(QStringLiteral("GCM"))
        ->call(QStringLiteral("Register"), { QStringLiteral("APP_LAUNCH_INFO^aa:bb^Desk^0") });
    EXPECT_EQ(first.send(QStringLiteral("Register"), QStringLiteral("NO_SUCH_VERB^a^a^a")),
        QStringLiteral("ERROR"));
    // The launch report went first on the same link, so an answer to it would stand in the list
    // ahead of this one.
    EXPECT_EQ(first.answers(), QStringList { QStringLiteral("ERROR") });

    // A restart drops the link; the next request brings the install back
    // with the key the server knows.
    const QString registration = first.channel().registrationId();
    ASSERT_TRUE(harness.restart()) << harness.errorText().toStdString();
    // The install must have noticed the loss before the next request; otherwise that request could
    // still go out on the dead link.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return first.channel().state() == DesktopServerChannel::State::Offline; }, 5000));
    EXPECT_EQ(first.send(QStringLiteral("Register"), QStringLiteral("NO_SUCH_VERB^a^a^a")),
        QStringLiteral("ERROR"));
    EXPECT_EQ(first.channel().state(), DesktopServerChannel::State::Ready);
    // The same registration after the restart shows that the server recognised the install and did
    // not enter it as a new one.
    EXPECT_EQ(first.channel().registrationId(), registration);
}

TEST(ServerChannelAddress, FilesUseTheSameHostAndPortAndTheSettingByDefault)
{
    // The test runner points the setting away from a server started by hand.
    QSettings().remove(QString(DesktopServerChannel::UrlSetting));
    // Created after the setting is removed, so the address it reports is the built-in default.
    DesktopServerChannel channel;
    EXPECT_EQ(channel.serverUrl(), QUrl(QStringLiteral("ws://127.0.0.1:8765")));
    // The file address is derived from the server address: ws becomes http, with the same host and
    // port.
    EXPECT_EQ(channel.httpBase(), QUrl(QStringLiteral("http://127.0.0.1:8765")));
    channel.setServerUrl(QUrl(QStringLiteral("wss://example.org:9443/socket")));
    // wss becomes https, and the path "/socket" is dropped, so only scheme, host and port remain.
    EXPECT_EQ(channel.httpBase(), QUrl(QStringLiteral("https://example.org:9443")));
    channel.setServerUrl(QUrl(QStringLiteral("ftp://example.org")));
    // A scheme other than ws or wss, such as ftp here, has no file address, and the result is an
    // empty URL.
    EXPECT_TRUE(channel.httpBase().isEmpty());
}

} // namespace
