#include "network/HttpSession.h"

#include "loader/ModuleLoader.h"
#include "network/DropboxClient.h"
#include "support/AloneInProcess.h"
#include "support/LoadedLibraries.h"
#include "support/LoopbackHttpServer.h"
#include "support/WarningLog.h"
#include "ui/AfterFirstPaint.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 5000;

struct Seen
{
    bool finished = false;
    QByteArray body;
};

NetworkAccess::Listener recording(Seen &seen, std::unique_ptr<NetworkAccess::Reply> &reply)
{
    NetworkAccess::Listener listener;
    listener.finished = [&seen, &reply] {
        seen.finished = true;
        seen.body = reply->readAll();
    };
    return listener;
}

NetworkAccess::Request get(const QUrl &url)
{
    NetworkAccess::Request request;
    request.url = url;
    return request;
}

} // namespace

// What a case sees loaded is what its process loaded: each runs alone.
TEST(HttpSessionTest, TheNetworkModuleLoadsWithTheFirstRequestAndNotBefore)
{
    if (!runsAloneInProcess())
        return;
    const QStringList module { QStringLiteral("libtovra_network") };
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.serveFile(QStringLiteral("/a"), "text/plain", "hello");

    // The app's clients make their sessions without loading anything.
    HttpSession session;
    DropboxClient client(QStringLiteral("key"), QStringLiteral("secret"));
    EXPECT_FALSE(LoadedModule<NetworkAccess>::isLoaded());
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList());

    Seen seen;
    std::unique_ptr<NetworkAccess::Reply> reply;
    reply = session.send(get(server.url(QStringLiteral("/a"))), recording(seen, reply));
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList { NetworkAccess::builtPath() });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.finished; }, kWaitMs));
    EXPECT_EQ(reply->error(), NetworkAccess::NoError);
    EXPECT_EQ(reply->status(), 200);
    EXPECT_EQ(reply->contentLength(), 5);
    EXPECT_EQ(seen.body, "hello");
}

TEST(HttpSessionTest, ARequestMadeBeforeTheFirstPaintIsSentOnceThePaintIsOut)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.serveFile(QStringLiteral("/sent"), "text/plain", "sent");
    server.serveFile(QStringLiteral("/dropped"), "text/plain", "dropped");
    server.serveFile(QStringLiteral("/aborted"), "text/plain", "aborted");
    int loads = 0;
    HttpSession session([&loads](QString *error) {
        ++loads;
        return NetworkAccess::get(error);
    });

    AfterFirstPaint::hold();
    Seen sent;
    Seen dropped;
    Seen aborted;
    std::unique_ptr<NetworkAccess::Reply> sentReply;
    std::unique_ptr<NetworkAccess::Reply> droppedReply;
    std::unique_ptr<NetworkAccess::Reply> abortedReply;
    sentReply = session.send(get(server.url(QStringLiteral("/sent"))), recording(sent, sentReply));
    droppedReply = session.send(
        get(server.url(QStringLiteral("/dropped"))), recording(dropped, droppedReply));
    abortedReply = session.send(
        get(server.url(QStringLiteral("/aborted"))), recording(aborted, abortedReply));
    QTest::qWait(100);
    EXPECT_EQ(loads, 0) << "the module loaded before the first paint";
    EXPECT_EQ(server.requested(), QStringList());
    EXPECT_TRUE(sentReply->isRunning());
    EXPECT_EQ(sentReply->status(), 0);
    EXPECT_FALSE(sent.finished);

    // One let go of reports nothing and is never sent; one aborted ends at
    // once, as a request under way does.
    droppedReply.reset();
    abortedReply->abort();
    EXPECT_TRUE(aborted.finished);
    EXPECT_EQ(abortedReply->error(), NetworkAccess::OperationCanceledError);
    EXPECT_FALSE(abortedReply->isRunning());

    AfterFirstPaint::release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.finished; }, kWaitMs));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(sentReply->status(), 200);
    EXPECT_EQ(sent.body, "sent");
    QTest::qWait(100);
    EXPECT_FALSE(dropped.finished);
    EXPECT_EQ(server.requested(), QStringList { QStringLiteral("/sent") });
}

// A module that does not load (refused, missing, of another version) leaves
// the app offline: each request fails as without a network, from the event
// loop, before the first paint or after it.
TEST(HttpSessionTest, WithoutTheModuleEveryRequestFailsAsWithoutANetwork)
{
    int loads = 0;
    HttpSession session([&loads](QString *error) -> NetworkAccess * {
        ++loads;
        *error = QStringLiteral("The network module may be changed by others: /x");
        return nullptr;
    });
    for (const bool beforePaint : { true, false }) {
        SCOPED_TRACE(beforePaint ? "before the first paint" : "after it");
        if (beforePaint)
            AfterFirstPaint::hold();
        Seen seen;
        std::unique_ptr<NetworkAccess::Reply> reply;
        NetworkAccess::Request request = get(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        request.method = "PUT";
        request.upload = std::make_unique<QBuffer>();
        reply = session.send(std::move(request), recording(seen, reply));
        EXPECT_FALSE(seen.finished) << "reported inside the call";
        if (beforePaint)
            AfterFirstPaint::release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.finished; }, kWaitMs));
        EXPECT_EQ(reply->error(), NetworkAccess::NetworkSessionFailedError);
        EXPECT_EQ(reply->status(), 0);
        EXPECT_EQ(reply->contentLength(), -1);
        EXPECT_FALSE(reply->isRunning());
        EXPECT_EQ(seen.body, QByteArray());
    }
    EXPECT_EQ(loads, 1) << "a session tries its module once";
}

// A newer fetch takes the place of one whose refusal is already on its way
// to the event loop (a double tap on the drawer): the old reply goes
// quietly, without a report of its own and without Qt's warning of a
// second error for it.
TEST(HttpSessionTest, AReplyLetGoOfWithItsFailureOnTheWayGoesQuietly)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/a.jpg").arg(closed.serverPort()));
    closed.close();

    HttpSession session;
    WarningLog warnings;
    Seen seen;
    std::unique_ptr<NetworkAccess::Reply> reply;
    reply = session.send(get(refused), recording(seen, reply));
    // The request goes out; its refusal comes back while the loop is busy.
    QCoreApplication::processEvents();
    QThread::msleep(300);
    reply.reset();
    QTest::qWait(200);
    EXPECT_FALSE(seen.finished);
    EXPECT_EQ(warnings.lines, QStringList());
}
