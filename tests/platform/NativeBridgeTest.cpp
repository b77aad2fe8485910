/*
 * Exercises how a NativeBridge opens, shares and closes its contexts, using a ScriptedNativeBridge
 * that records calls and plays back prepared results and replies. Calls go in through a context;
 * replies come back later as its status signal, so tests that expect one must run the event loop.
 * Constructing the scripted bridge makes it the current one until it is destroyed, which is why
 * each test keeps it in a local scope.
 */
#include "native/CurrentBridge.h"
#include "native/ScriptedNativeBridge.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(ScriptedNativeBridge, RecordsCallsAndReturnsScriptedResults)
{
    ScriptedNativeBridge bridge;
    EXPECT_EQ(&CurrentBridge::instance(), &bridge);

    NativeContext *ctx = bridge.createContext("VoiceInput");
    // A scripted result is what call() itself returns, unlike replyOnce(), whose answer arrives as
    // a status signal.
    bridge.setResult("VoiceInput", "isSupported", true);
    EXPECT_EQ(ctx->call("isSupported"), QVariant(true));
    ctx->call("readMessage", { QStringLiteral("hello") });

    // isSupported is recorded at index 0 and readMessage at index 1.
    ASSERT_EQ(bridge.calls().size(), 2);
    EXPECT_EQ(bridge.calls().at(1).function, QStringLiteral("readMessage"));
    EXPECT_EQ(bridge.calls().at(1).text(), QStringLiteral("hello"));
    EXPECT_EQ(ctx->extensionId(), QStringLiteral("com.vemtik.Android"));
}

TEST(ScriptedNativeBridge, ScriptedReplyArrivesThroughTheEventLoop)
{
    ScriptedNativeBridge bridge;
    NativeContext *ctx = bridge.createContext("Camera");
    QSignalSpy spy(ctx, &NativeContext::status);
    bridge.replyOnce("Camera", "captureFromCamera", "ITEM_CAPTURED", "NOT_CAPTURED");

    ctx->call("captureFromCamera", { QStringLiteral("PICTURE^CAPTURE^FN^0") });
    EXPECT_EQ(spy.count(), 0); // not inside the call
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("ITEM_CAPTURED"));
    EXPECT_EQ(spy.at(0).at(1).toString(), QStringLiteral("NOT_CAPTURED"));

    // Played once only: a later marker reply arrives with nothing before it.
    bridge.replyOnce("Camera", "isCameraSupported", "MARKER", "after");
    ctx->call("captureFromCamera", { QStringLiteral("PICTURE^CAPTURE^FN^0") });
    ctx->call("isCameraSupported");
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 5000));
    // One answer from the first half and the marker. A replayed ITEM_CAPTURED would stand at index
    // 1 in place of the marker.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("MARKER"));
}

TEST(NativeBridge, SharedContextIsOpenedOnceAndNewContextBecomesCurrent)
{
    ScriptedNativeBridge bridge;
    bool created = false;
    NativeContext *a = bridge.sharedContext("Alarm", &created);
    // The flag is written on both paths: true for the call that opens the context, false for the
    // one that finds it open.
    EXPECT_TRUE(created);
    EXPECT_EQ(bridge.sharedContext("Alarm", &created), a);
    EXPECT_FALSE(created);

    NativeContext *g1 = bridge.createContext("GCM");
    NativeContext *g2 = bridge.createContext("GCM");
    EXPECT_NE(g1, g2);
    EXPECT_EQ(bridge.currentContext("GCM"), g2);
}

TEST(NativeBridge, ClosedContextIsForgottenRefusesCallsAndDeliversNothing)
{
    ScriptedNativeBridge bridge;
    NativeContext *older = bridge.createContext("GCM");
    NativeContext *newer = bridge.createContext("GCM");
    EXPECT_EQ(bridge.openContexts("GCM"), (QList<NativeContext *> { older, newer }));

    // Closing does not delete the context at once, so it can still be questioned below; the
    // QPointer turns null when the event loop has destroyed it.
    const QPointer<NativeContext> closed = newer;
    QSignalSpy spy(newer, &NativeContext::status);
    bridge.replyOnce("GCM", "Register", "REGISTERED", "posted before the close");
    // Leaves a reply pending at the moment of the close, which must then be dropped.
    newer->call("Register", { QStringLiteral("X^1^1^1") });
    bridge.closeContext(newer);

    EXPECT_FALSE(newer->isOpen());
    EXPECT_EQ(bridge.currentContext("GCM"), nullptr) << "no current one until the next open";
    EXPECT_EQ(bridge.openContexts("GCM"), QList<NativeContext *> { older });
    EXPECT_EQ(newer->call("Register", { QStringLiteral("Y^1^1^1") }), QVariant());
    EXPECT_EQ(bridge.calls().size(), 1) << "the call after the close never reached the native side";
    bridge.notify(newer, "REGISTERED", "after the close");
    // Waiting for the deletion runs the event loop, so a reply still pending would have had its
    // chance to reach the spy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 5000));
    EXPECT_EQ(spy.count(), 0);

    bool created = false;
    // The older context is still open, but it is not promoted to current, so a shared request
    // opens a fresh one.
    EXPECT_NE(bridge.sharedContext("GCM", &created), older);
    EXPECT_TRUE(created);
}

TEST(NativeBridge, UninstallGoesBackToTheDesktopBridge)
{
    NativeBridge *scripted = nullptr;
    {
        ScriptedNativeBridge bridge;
        // Kept for its address only; it is compared after the bridge is gone and never
        // dereferenced.
        scripted = &bridge;
    }
    EXPECT_NE(&CurrentBridge::instance(), scripted);
}
