#include "native/ScriptedNativeBridge.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(ScriptedNativeBridge, RecordsCallsAndReturnsScriptedResults)
{
    ScriptedNativeBridge bridge;
    EXPECT_EQ(&NativeBridge::instance(), &bridge);

    NativeContext *ctx = bridge.createContext("VoiceInput");
    bridge.setResult("VoiceInput", "isSupported", true);
    EXPECT_EQ(ctx->call("isSupported"), QVariant(true));
    ctx->call("readMessage", { QStringLiteral("hello") });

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
    ASSERT_TRUE(spy.wait(1000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("ITEM_CAPTURED"));
    EXPECT_EQ(spy.at(0).at(1).toString(), QStringLiteral("NOT_CAPTURED"));

    ctx->call("captureFromCamera", { QStringLiteral("PICTURE^CAPTURE^FN^0") });
    EXPECT_FALSE(spy.wait(50)); // played once only
}

TEST(NativeBridge, SharedContextIsOpenedOnceAndNewContextBecomesCurrent)
{
    ScriptedNativeBridge bridge;
    bool created = false;
    NativeContext *a = bridge.sharedContext("Alarm", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(bridge.sharedContext("Alarm", &created), a);
    EXPECT_FALSE(created);

    NativeContext *g1 = bridge.createContext("GCM");
    NativeContext *g2 = bridge.createContext("GCM");
    EXPECT_NE(g1, g2);
    EXPECT_EQ(bridge.currentContext("GCM"), g2);
}

TEST(NativeBridge, UninstallGoesBackToTheDesktopBridge)
{
    NativeBridge *scripted = nullptr;
    {
        ScriptedNativeBridge bridge;
        scripted = &bridge;
    }
    EXPECT_NE(&NativeBridge::instance(), scripted);
}
