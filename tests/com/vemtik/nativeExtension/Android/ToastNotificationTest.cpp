/*
 * Checks that the static toast functions turn into native calls on the ToastMessage context with
 * their text unchanged, and that reading a message aloud first asks the VoiceInput context whether
 * speech is supported. The scripted bridge records the calls, which are compared in order.
 */
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include "native/ScriptedNativeBridge.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Writes each call as "function(text)", so one list comparison covers names, arguments and order.
QStringList functions(const QList<ScriptedNativeBridge::Call> &calls)
{
    QStringList out;
    for (const auto &call : calls)
        out << call.function + QLatin1Char('(') + call.text() + QLatin1Char(')');
    return out;
}

TEST(ToastNotification, PassesNoticesStraightToTheToastContext)
{
    ScriptedNativeBridge bridge;
    ToastNotification::ShowToastMessage("\nAah.. Tovra needs a title for the event !!\n");
    ToastNotification::ClearNotification("MESSAGE");
    ToastNotification::ShutdownS3TransferManager();
    ToastNotification::DownloadFriendsProfilePics("a@x^b@x");
    EXPECT_EQ(functions(bridge.callsTo("ToastMessage")),
        (QStringList { "showToastMessage(\nAah.. Tovra needs a title for the event !!\n)",
            "clearNotification(MESSAGE)", "shutdownS3TransferManager()",
            "downloadAllFriendsProfilePic(a@x^b@x)" }));
}

TEST(ToastNotification, ReadMessageSaysNothingWithoutSpeechServices)
{
    // No result is scripted for isSupported, which counts as unsupported, so readMessage must not
    // follow.
    ScriptedNativeBridge bridge;
    ToastNotification::ReadMessage("Hello");
    EXPECT_EQ(functions(bridge.callsTo("VoiceInput")), QStringList { "isSupported()" });
}

TEST(ToastNotification, ReadMessageSpeaksWhenTheDeviceCan)
{
    ScriptedNativeBridge bridge;
    bridge.setResult("VoiceInput", "isSupported", true);
    ToastNotification::ReadMessage("Hello");
    EXPECT_EQ(functions(bridge.callsTo("VoiceInput")),
        (QStringList { "isSupported()", "readMessage(Hello)" }));
}

} // namespace
