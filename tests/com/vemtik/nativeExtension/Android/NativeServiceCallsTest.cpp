/*
 * Checks what the native service wrappers send, call by call, and how long their contexts live.
 * Each table row runs a lambda that builds and uses its wrappers, after which the calls recorded
 * by the scripted bridge are rendered as text and compared as a whole list, so a missing, extra or
 * reordered call fails. The plain tests after the table create their own bridge and cover what the
 * text cannot show: argument types, a change of bridge, and contexts that outlast their wrappers.
 */
#include "com/vemtik/nativeExtension/Android/Alarm.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/Contacts.h"
#include "com/vemtik/nativeExtension/Android/GetRecommendation.h"
#include "com/vemtik/nativeExtension/Android/LocationSearch.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastMessage.h"
#include "com/vemtik/nativeExtension/Android/Vibrate.h"
#include "native/ScriptedNativeBridge.h"
#include "support/QtPrinters.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A call as "Context.function(args)": texts quoted, numbers bare.
QString render(const ScriptedNativeBridge::Call &call)
{
    QStringList args;
    for (const QVariant &arg : call.args) {
        // Quotes keep a text apart from a number with the same digits: the number 50 renders as
        // 50, the text as "50".
        args << (arg.typeId() == QMetaType::QString
                ? QLatin1Char('"') + arg.toString() + QLatin1Char('"')
                : arg.toString());
    }
    // Without arguments the join gives an empty string, so such a call ends in "()".
    return call.contextType + QLatin1Char('.') + call.function + QLatin1Char('(')
        + args.join(QLatin1Char(',')) + QLatin1Char(')');
}

QStringList rendered(const ScriptedNativeBridge &bridge)
{
    QStringList out;
    for (const auto &call : bridge.calls())
        out << render(call);
    return out;
}

struct CallCase
{
    // Used as the test's name suffix, so it must be unique in the table and consist of letters,
    // digits or underscores.
    const char *name;
    std::function<void()> run; // makes a fresh wrapper and uses it
    QStringList calls; // everything the native side received, in order
};

class NativeServiceCalls : public ::testing::TestWithParam<CallCase>
{
protected:
    ScriptedNativeBridge bridge; // fresh contexts for every row
};

TEST_P(NativeServiceCalls, SendExactlyTheirCallsAndArguments)
{
    // The wrappers are gone when run returns, but the record belongs to the bridge and can still
    // be read.
    GetParam().run();
    EXPECT_EQ(rendered(bridge), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Wrappers, NativeServiceCalls,
    ::testing::Values(
        // ToastMessage: no initialisation call.
        CallCase { "ShowToast", [] { ToastMessage().ShowToastMessage("\nSaved !!\n"); },
            { "ToastMessage.showToastMessage(\"\nSaved !!\n\")" } },
        CallCase { "HideDoubleTapMessage",
            [] { ToastMessage().ShowToastMessage(ToastMessage::HIDE_DOUBLE_TAP_MSG); },
            { "ToastMessage.showToastMessage(\"HIDE_DOUBLE_TAP_MSG\")" } },
        CallCase { "ClearNotification",
            [] { ToastMessage().ClearNotification(ToastMessage::SHARED_NOTE); },
            { "ToastMessage.clearNotification(\"SHARED_NOTE\")" } },
        CallCase { "ShutdownTransfers", [] { ToastMessage().ShutdownS3TransferManager(); },
            { "ToastMessage.shutdownS3TransferManager()" } },
        CallCase { "FriendsPictures",
            [] { ToastMessage().DownloadAllFriendsProfilePic("a@x^b@x"); },
            { "ToastMessage.downloadAllFriendsProfilePic(\"a@x^b@x\")" } },
        // Contacts: initialised once.
        CallCase { "EmailNote",
            [] {
                // Two wrappers share one context, so initContacts is expected once although both
                // are constructed.
                Contacts first, second;
                // File names come first and the note body last. With its caret replaced, the body
                // stays one field: two names and a body make three.
                second.htmlEmail(Contacts::emailNoteText({ "a.jpg", "b.pdf" }, "<p>x^y</p>"));
            },
            { "Contacts.initContacts()", "Contacts.emailNote(\"a.jpg^b.pdf^<p>x\u02C6y</p>\")" } },
        // Camera: initialised once.
        CallCase { "CapturePicture",
            [] {
                // All four fields are given here, so the request text is simply their values in
                // this order.
                CameraActivity().captureFromCamera(CameraActivity::captureRequest(
                    CameraActivity::PICTURE, CameraActivity::CAPTURE, "FN", 2048));
            },
            { "Camera.initCamera()", "Camera.captureFromCamera(\"PICTURE^CAPTURE^FN^2048\")" } },
        CallCase { "PickChatFile",
            [] {
                // With two arguments the remaining fields are filled in as FN and 0, which keeps
                // the request at four fields.
                CameraActivity().captureFromAttachment(CameraActivity::captureRequest(
                    CameraActivity::ATTACH_FILE_CHAT, CameraActivity::ATTACH_FILE_CHAT));
            },
            { "Camera.initCamera()",
                "Camera.captureFromAttachment(\"ATTACH_FILE_CHAT^ATTACH_FILE_CHAT^FN^0\")" } },
        CallCase { "LaunchSpokenApp",
            [] {
                // Left as it is, the caret in "Maps^Pro" would split the name and shift the two
                // default fields by one position.
                CameraActivity().captureFromAttachment(
                    CameraActivity::captureRequest(CameraActivity::APP_LAUNCH, "Maps^Pro"));
            },
            { "Camera.initCamera()",
                "Camera.captureFromAttachment(\"APP_LAUNCH^Maps\u02C6Pro^FN^0\")" } },
        CallCase { "PlayAudioAndVideo",
            [] {
                // Several calls on one wrapper need a single initCamera. The result of isSupported
                // is discarded because only the outgoing call is checked.
                CameraActivity camera;
                camera.playAudio("rec1.wav");
                camera.playVideo("vid1.mp4");
                (void)camera.isSupported();
            },
            { "Camera.initCamera()", "Camera.playAudio(\"rec1.wav\")",
                "Camera.playVideo(\"vid1.mp4\")", "Camera.isCameraSupported()" } },
        // Recommendations, Location, OpenPDF, Vibrate: no initialisation call.
        CallCase { "Recommend",
            [] {
                GetRecommendation().recommend(
                    GetRecommendation::recommendRequest("jazz^blues", GetRecommendation::News));
            },
            { "Recommendations.searchRecommendation(\"jazz\u02C6blues^News\")" } },
        CallCase { "AddressOfAPoint",
            [] { LocationSearch().locationSearch(LocationSearch::coordinates(12.9716, -0.00001)); },
            { "Location.searchLocation(\"12.9716^-0.00001\")" } },
        CallCase { "CurrentPlace", [] { LocationSearch().getCurrentLocation(); },
            { "Location.getLocation()" } },
        CallCase { "ViewPdf",
            [] { OpenPDF().open(OpenPDF::openRequest("Trip.pdf", OpenPDF::OPEN)); },
            { "OpenPDF.openFile(\"Trip.pdf^OPEN\")" } },
        CallCase { "OpenFile",
            [] { OpenPDF().open(OpenPDF::openRequest("doc1.docx", OpenPDF::FILE)); },
            { "OpenPDF.openFile(\"doc1.docx^FILE\")" } },
        CallCase { "SetAlarm",
            [] {
                // The first temporary is destroyed before the second is made, yet initAlarm is
                // expected once: the initialisation belongs to the shared context, not to the
                // wrapper.
                Alarm().SetAlarm();
                Alarm().SetAlarm();
            },
            { "Alarm.initAlarm()", "Alarm.setAlarm()", "Alarm.setAlarm()" } },
        CallCase { "VibrateTakesANumber", [] { Vibrate().vibrate(Vibrate::ChatDuration); },
            { "Vibrate.vibrateMe(50)" } }),
    [](const auto &info) { return std::string(info.param.name); });

// The rendered text cannot tell an int from another numeric type that prints as 50, so the type of
// the argument is checked here directly.
TEST(NativeServiceCalls, VibrateDurationGoesAsANumber)
{
    ScriptedNativeBridge bridge;
    Vibrate().vibrate(50);
    // Stops the test if nothing was recorded, since first() needs a non-empty list.
    ASSERT_EQ(bridge.calls().size(), 1);
    EXPECT_EQ(bridge.calls().first().args.first().typeId(), QMetaType::Int);
}

TEST(NativeServiceCalls, AFreshBridgeGetsAFreshContextWithItsInitialisation)
{
    {
        // The inner scope ends this bridge before the next one starts, so the two do not overlap.
        ScriptedNativeBridge first;
        Alarm().SetAlarm();
    }
    ScriptedNativeBridge second;
    Alarm().SetAlarm();
    // A context carried over from the first bridge would already be initialised, and initAlarm
    // would be absent here.
    EXPECT_EQ(rendered(second), (QStringList { "Alarm.initAlarm()", "Alarm.setAlarm()" }));
}

// Only the push context is opened per construction; every other wrapper
// shares one context per type, which lives for the run even when no wrapper
// of it is left.
TEST(NativeServiceCalls, SharedContextsStayWhenTheirWrappersGo)
{
    ScriptedNativeBridge bridge;
    // Factories returning the common base let one loop body handle all the types.
    const std::function<std::unique_ptr<NativeServiceWrapper>()> makers[] = {
        [] { return std::make_unique<Alarm>(); },
        [] { return std::make_unique<CameraActivity>(); },
        [] { return std::make_unique<Contacts>(); },
        [] { return std::make_unique<GetRecommendation>(); },
        [] { return std::make_unique<LocationSearch>(); },
        [] { return std::make_unique<OpenPDF>(); },
        [] { return std::make_unique<ToastMessage>(); },
        [] { return std::make_unique<Vibrate>(); },
    };
    for (const auto &make : makers) {
        // The temporary wrapper is destroyed at the end of this statement, so the context fetched
        // next already has no wrapper.
        const QString type = make()->contextType();
        NativeContext *first = bridge.currentContext(type);
        // Checked first, because a null pointer here would make the comparisons below meaningless.
        ASSERT_TRUE(first) << qPrintable(type);
        { // a second one, subscribed and then gone
            auto again = make();
            // The cast gives null for the other types, so only LocationSearch also sends a request
            // before it is destroyed.
            if (auto *search = qobject_cast<LocationSearch *>(again.get()))
                search->getCurrentLocation();
        }
        // The same pointer has to be the sole open context, which rules out both a closed context
        // and a second one opened by the later wrapper.
        EXPECT_EQ(bridge.openContexts(type), QList<NativeContext *> { first }) << qPrintable(type);
        EXPECT_EQ(bridge.currentContext(type), first) << qPrintable(type);
    }
}

} // namespace
