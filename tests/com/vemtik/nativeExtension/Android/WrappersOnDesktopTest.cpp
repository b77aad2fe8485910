/*
 * Runs the real wrappers against the desktop's native layer and compares what happens with the
 * NativeCalls table. Each Step performs one wrapper operation and, where an answer is expected,
 * waits in the event loop until a listener hears it. RecordingDesktop logs the calls on the way,
 * and the walk over the steps is then checked in both directions: no call outside the table, no
 * table entry left out. The fixture first replaces storage, server, file chooser and sound output,
 * so the tests depend on nothing outside the process. A final test follows an alarm from the
 * wrapper to its ring.
 */
#include "clock/Clock.h"
#include "com/vemtik/nativeExtension/Android/Alarm.h"
#include "com/vemtik/nativeExtension/Android/CameraActivity.h"
#include "com/vemtik/nativeExtension/Android/Contacts.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GetRecommendation.h"
#include "com/vemtik/nativeExtension/Android/LocationSearch.h"
#include "com/vemtik/nativeExtension/Android/OpenPDF.h"
#include "com/vemtik/nativeExtension/Android/ToastMessage.h"
#include "com/vemtik/nativeExtension/Android/Vibrate.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"
#include "native/DesktopNativeBridge.h"
#include "native/NativeCalls.h"
#include "platform/native/AlertTable.h"
#include "speech/SpeechSink.h"
#include "storage/ProtectedStorage.h"
#include "support/OfflineDesktop.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"
#include "support/WarningLog.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The longest a single answer may take; the waits return as soon as it arrives.
constexpr int kWaitMs = 5000;

// The desktop's own native layer, noting each call that reaches it.
class RecordingDesktop : public DesktopNativeBridge
{
public:
    QStringList calls; // "context.function", in order

protected:
    // Logs first and then hands the call on unchanged, so the desktop's behaviour is still what
    // gets tested.
    QVariant invoke(
        NativeContext &context, const QString &function, const QVariantList &args) override
    {
        calls.append(context.contextType() + u'.' + function);
        return DesktopNativeBridge::invoke(context, function, args);
    }
};

// Builds the same "context.function" form as the log, so table entries and logged calls can be
// compared as strings.
QString entryName(const NativeCalls::Call &call)
{
    return QString(call.context) + u'.' + QString(call.function);
}

// The real wrappers against the desktop's own native layer, not a double of
// it, with no server to talk to.
class WrappersOnDesktop : public ::testing::Test
{
protected:
    // The settings come before install(), so that no wrapper can reach the bridge while it still
    // has its normal server, file chooser or sound output.
    WrappersOnDesktop()
    {
        ProtectedStorage::useFileStore(app.filePath(QStringLiteral("private")));
        bridge.serverChannel().setServerUrl(closedPort());
        bridge.serverChannel().setReconnectDelay(0);
        // An empty path stands in for a chooser closed without a choice, so no dialog blocks the
        // run.
        bridge.setFileChooser([](const QString &) { return QString(); });
        bridge.voiceService().synthesizer().setSinkFactory(
            [] { return std::make_unique<RecordingSink>(); });
        NativeBridge::install(&bridge);
    }
    // The file store is set for the whole process and would otherwise leak into later tests. This
    // body runs before the members are destroyed, so the temporary directory still exists here.
    ~WrappersOnDesktop() override { ProtectedStorage::reset(); }

    // Declared first and therefore destroyed last, after the bridge that may still use files in
    // it.
    TempAppDir app;
    RecordingDesktop bridge;
    QObject listener;
};

// One operation of a wrapper; true once its answer, if it has one, reached
// the wrapper's listeners.
struct Step
{
    QString name;
    std::function<bool(QObject &listener)> run;
};

// Attaches a listener, sends the request and runs the event loop until the event arrives or the
// time is up. The event's data is not looked at, so an answer that reports a failure counts too.
template <typename Wrapper, typename Event>
bool answered(Wrapper &wrapper, QLatin1StringView type, QObject &listener,
    const std::function<void()> &request)
{
    bool heard = false;
    wrapper.addEventListener(type, &listener, [&heard](const Event &) { heard = true; });
    request();
    const bool ok = QTest::qWaitFor([&] { return heard; }, kWaitMs);
    // The listener refers to the local variable heard, so it has to go before this function
    // returns, also after a timeout.
    wrapper.removeEventListeners(&listener);
    return ok;
}

// The wrapper lives until the wait is over, so request() must not keep the reference it is given.
// The GCM operations used here are all answered by a REGISTER event.
bool gcmAnswered(QObject &listener, const std::function<void(GCM &)> &request)
{
    GCM gcm;
    return answered<GCM, GCMEvent>(gcm, GCMEvent::REGISTER, listener, [&] { request(gcm); });
}

// Built once, on the first call. A new entry in the NativeCalls table needs a step here that
// reaches it, or the walk below fails.
const QList<Step> &steps()
{
    static const QList<Step> all {
        { "Toasts",
            [](QObject &) {
                ToastMessage toast;
                toast.ShowToastMessage(QStringLiteral("Saved"));
                toast.ClearNotification(ToastMessage::SHARED_NOTE);
                toast.ShutdownS3TransferManager();
                toast.DownloadAllFriendsProfilePic(QStringLiteral("a@x"));
                return true;
            } },
        { "MailANote",
            [](QObject &) {
                // The temporary wrapper is gone at the end of this statement, so the native call
                // has to be made within it.
                Contacts().htmlEmail(Contacts::emailNoteText({ "a.jpg" }, "<p>x</p>"));
                return true;
            } },
        { "VoiceSupport",
            [](QObject &) {
                (void)VoiceInput().isSupported();
                return true;
            } },
        { "VoiceListen",
            [](QObject &) {
                VoiceInput voice;
                voice.listen(VoiceInput::StopListening);
                // This step waits for no answer, so it unsubscribes before the wrapper goes.
                voice.removeListener();
                return true;
            } },
        { "VoiceReply",
            [](QObject &listener) {
                VoiceInput voice;
                return answered<VoiceInput, voiceToTextEvent>(voice,
                    voiceToTextEvent::VOICE_CONVERSATION, listener,
                    [&] { voice.response(VoiceInput::PhoneBookCommand); });
            } },
        { "VoiceRead",
            [](QObject &) {
                VoiceInput().readMessage(QStringLiteral("hello"));
                return true;
            } },
        { "DeviceInfo",
            [](QObject &listener) {
                VoiceInput voice;
                return answered<VoiceInput, voiceToTextEvent>(
                    voice, voiceToTextEvent::DEVICE_INFO, listener, [&] { voice.getDeviceInfo(); });
            } },
        { "CameraSupport", [](QObject &) { return !CameraActivity().isSupported(); } },
        { "Capture",
            [](QObject &listener) {
                // A desktop reports no camera support, as the step before expects, but the request
                // must still be answered so that a waiting screen is not left hanging.
                CameraActivity camera;
                return answered<CameraActivity, CameraEvent>(
                    camera, CameraEvent::ITEM_CAPTURED, listener, [&] {
                        camera.captureFromCamera(CameraActivity::captureRequest(
                            CameraActivity::PICTURE, CameraActivity::CAPTURE));
                    });
            } },
        { "Pick",
            [](QObject &listener) {
                CameraActivity camera;
                return answered<CameraActivity, CameraEvent>(
                    camera, CameraEvent::ITEM_CAPTURED, listener, [&] {
                        camera.captureFromAttachment(CameraActivity::captureRequest(
                            CameraActivity::ATTACH_FILE, CameraActivity::CAPTURE));
                    });
            } },
        { "Playback",
            [](QObject &) {
                CameraActivity camera;
                // The files do not exist: what counts is that the calls reach the desktop, not
                // that anything plays.
                camera.playAudio(QStringLiteral("missing.wav"));
                camera.playVideo(QStringLiteral("missing.mp4"));
                return true;
            } },
        { "Recommend",
            [](QObject &listener) {
                GetRecommendation look;
                return answered<GetRecommendation, RecommendEvent>(
                    look, RecommendEvent::RESULT_FOUND, listener, [&] {
                        look.recommend(GetRecommendation::recommendRequest(
                            QStringLiteral("jazz"), GetRecommendation::Web));
                    });
            } },
        { "Address",
            [](QObject &listener) {
                LocationSearch search;
                return answered<LocationSearch, LocationEvent>(search,
                    LocationEvent::LOCATION_FOUND, listener,
                    [&] { search.locationSearch(LocationSearch::coordinates(1, 2)); });
            } },
        { "Place",
            [](QObject &listener) {
                LocationSearch search;
                return answered<LocationSearch, LocationEvent>(search,
                    LocationEvent::LOCATION_FOUND, listener, [&] { search.getCurrentLocation(); });
            } },
        { "OpenFile",
            [](QObject &) {
                OpenPDF().open(OpenPDF::openRequest(QStringLiteral("missing.pdf"), OpenPDF::OPEN));
                return true;
            } },
        { "Alarm",
            [](QObject &) {
                Alarm().SetAlarm();
                return true;
            } },
        { "Vibrate",
            [](QObject &) {
                Vibrate().vibrate(Vibrate::ChatDuration);
                return true;
            } },
        { "Register",
            [](QObject &listener) {
                return gcmAnswered(
                    listener, [](GCM &gcm) { gcm.RegisterGCM(QStringLiteral("SIGN_IN^a^b^0")); });
            } },
        { "SendMessage",
            [](QObject &listener) {
                return gcmAnswered(listener, [](GCM &gcm) {
                    gcm.SendMessage(QStringLiteral("0^a@x^Ann^b@x^7^Hi^0^reg^TEXT"));
                });
            } },
        { "GroupMessage",
            [](QObject &listener) {
                return gcmAnswered(listener, [](GCM &gcm) {
                    gcm.GroupMessage(QStringLiteral("GET_GROUP_CHAT_DATA^7^a@x^Ann^reg"));
                });
            } },
        { "FileTransfer",
            [](QObject &listener) {
                return gcmAnswered(listener, [](GCM &gcm) {
                    gcm.FileTransfer(QStringLiteral("p.sqlite^p.sqlite^a@x^DOWNLOAD_SHARED_DB"));
                });
            } },
        { "ContactEmails",
            [](QObject &listener) {
                return gcmAnswered(listener, [](GCM &gcm) { gcm.GetAllEmailFromContact(); });
            } },
    };
    return all;
}

// Every call a wrapper makes is one of the table's, reaches the desktop
// handler the table promises (or its listed "not on a desktop" entry) and
// is answered as listed; and the walk reaches every entry of the table.
TEST_F(WrappersOnDesktop, EveryCallOfTheTableReachesItsDesktopHandler)
{
    writeAlertTable({}); // the hand-off table the alarm call reads
    // Created before the walk, so that the warnings its steps cause are there for the last check.
    WarningLog warnings;
    for (const Step &step : steps()) {
        // Comparing the log's size before and after catches a step that returns true without
        // having made a native call.
        const qsizetype before = bridge.calls.size();
        EXPECT_TRUE(step.run(listener)) << qPrintable(step.name) << ": no answer";
        EXPECT_GT(bridge.calls.size(), before) << qPrintable(step.name);
    }

    QStringList unlisted;
    // as_const keeps the range-for from detaching the Qt list. The name is cut at its first dot:
    // the part before it is the context, the rest is the function.
    for (const QString &call : std::as_const(bridge.calls)) {
        if (!NativeCalls::find(call.section(u'.', 0, 0), call.section(u'.', 1)))
            unlisted << call;
    }
    EXPECT_EQ(unlisted, QStringList {});
    // The opposite direction: each table entry must have been called at least once during the
    // walk.
    QStringList unreached;
    for (const NativeCalls::Call &entry : NativeCalls::all()) {
        if (!bridge.calls.contains(entryName(entry)))
            unreached << entryName(entry);
    }
    EXPECT_EQ(unreached, QStringList {});
    EXPECT_EQ(warnings.containing(QStringLiteral("not handled")), QStringList {});
}

// What the table promises a desktop serves has a handler there; what it
// lists as needing nothing, or as not on a desktop, has none in its way.
TEST_F(WrappersOnDesktop, TheDesktopServesWhatTheTableSaysItServes)
{
    for (const NativeCalls::Call &entry : NativeCalls::all()) {
        // Holds both ways: an entry marked Served must have a handler, and an entry with another
        // mark must not have one.
        EXPECT_EQ(bridge.serves(entry.context, entry.function),
            entry.desktop == NativeCalls::OnDesktop::Served)
            << qPrintable(entryName(entry));
        // A notice needs a code to be told apart by, so entries answered by a notice have one and
        // the others leave it empty.
        EXPECT_EQ(entry.answer == NativeCalls::Answer::Notice, !entry.code.isEmpty())
            << qPrintable(entryName(entry));
    }
}

// A reminder handed to the alarm service through the app's own wrapper
// rings when its moment comes.
TEST_F(WrappersOnDesktop, AnAlarmSetThroughTheWrapperRings)
{
    const QByteArray zone = "Europe/Berlin";
    const QDateTime start(QDate(2027, 1, 10), QTime(9, 0), QTimeZone(zone));
    // Pins the app's clock to 09:00:00 in Berlin, so the times expected below do not depend on
    // when or where the test runs.
    ScopedClock clock(start, zone);
    // Written before SetAlarm(), which takes no arguments: the reminder reaches the service
    // through this table. It is due at 09:00:01, one second after the pinned time.
    writeAlertTable({ { .id = "a1", .title = "Dentist", .first = start.addSecs(1) } });
    // Has to be connected before the alarm is set, or an early notice would be missed.
    QSignalSpy notices(&bridge, &DesktopNativeBridge::alarmNotice);

    Alarm().SetAlarm();
    EXPECT_EQ(bridge.alarmService().nextOccurrence(), start.addSecs(1)) << "the table was read";
    // The wall clock passes the moment; the service's own timer wakes it.
    Clock::setFixedNow(start.addSecs(2));
    // Runs the event loop so that the timer can fire; at 09:00:02 the reminder is one second past
    // due. The count that follows must be exactly one, which also makes reading the first notice
    // valid.
    ASSERT_TRUE(notices.wait(kWaitMs));
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("Reminder: Dentist"));
}

} // namespace
