#include "native/DesktopNativeBridge.h"

#include "clock/Clock.h"
#include "native/NativeCalls.h"
#include "platform/native/AlertTable.h"
#include "storage/StorageLocations.h"
#include "support/OfflineDesktop.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"
#include "support/WarningLog.h"
#include "ui/AfterFirstPaint.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Catches what the bridge hands to the desktop instead of starting a viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

struct PostedCase
{
    const char *name;
    QString context;
    QString function;
    QString argument;
    QString code;
    QString level;
};

class DesktopAnswers : public ::testing::TestWithParam<PostedCase>
{
protected:
    // A pick the user cancels.
    DesktopAnswers()
    {
        bridge.setFileChooser([](const QString &) { return QString(); });
        bridge.serverChannel().setServerUrl(closedPort());
        bridge.setStorageFolder(home.path());
        bridge.setAddressBookPath(home.filePath("contacts.vcf"));
    }
    QTemporaryDir home;
    DesktopNativeBridge bridge;
};

TEST_P(DesktopAnswers, ArePostedAsAPhoneWithoutTheServiceWouldAnswer)
{
    const PostedCase &c = GetParam();
    NativeContext *ctx = bridge.createContext(c.context);
    QSignalSpy spy(ctx, &NativeContext::status);
    ctx->call(c.function, c.argument.isNull() ? QVariantList {} : QVariantList { c.argument });
    EXPECT_EQ(spy.count(), 0); // never inside the call
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toString(), c.code);
    EXPECT_EQ(spy.at(0).at(1).toString(), c.level);
}

INSTANTIATE_TEST_SUITE_P(Services, DesktopAnswers,
    ::testing::Values(
        // Without the server every request of the push context, whatever its
        // kind, is answered as a phone without a data connection answers it.
        PostedCase { "Register", "GCM", "Register", "SIGN_IN^a@x^pw^0", "REGISTERED",
            "NO_INTERNET_CONNECTION" },
        PostedCase { "SendMessage", "GCM", "SendMessage", "0^a@x^Ann^b@x^7^Hi^0^reg^TEXT",
            "REGISTERED", "NO_INTERNET_CONNECTION" },
        PostedCase { "GroupMessage", "GCM", "GroupMessage", "GET_GROUP_CHAT_DATA^7^a@x^Ann^reg",
            "REGISTERED", "NO_INTERNET_CONNECTION" },
        PostedCase { "Download", "GCM", "FileTransfer", "p.sqlite^p.sqlite^a@x^DOWNLOAD_SHARED_DB",
            "REGISTERED", "NO_INTERNET_CONNECTION" },
        PostedCase { "Upload", "GCM", "FileTransfer",
            "a.jpg^a.jpg^TovraServerFiles^UPLOAD_ALL_FILES", "REGISTERED",
            "NO_INTERNET_CONNECTION" },
        // The fixture's folder holds no alert database to fill.
        PostedCase { "Contacts", "GCM", "GetAllContactEmails", QString(), "REGISTERED", "ERROR" },
        PostedCase { "Capture", "Camera", "captureFromCamera", "PICTURE^CAPTURE^FN^0",
            "ITEM_CAPTURED", "NOT_CAPTURED" },
        PostedCase { "Pick", "Camera", "captureFromAttachment", "ATTACH_FILE^CAPTURE^FN^0",
            "ITEM_CAPTURED", "NOT_CAPTURED" },
        PostedCase { "Recommend", "Recommendations", "searchRecommendation", "jazz^Web",
            "RESULT_FOUND", "0" },
        PostedCase { "Address", "Location", "searchLocation", "1^2", "LOCATION_FOUND", "" },
        // Until the app hands over its main database, no place can be kept.
        PostedCase { "Place", "Location", "getLocation", QString(), "LOCATION_FOUND", "" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DesktopNativeBridge, DescribesTheDeviceAndSaysNoToSupportQueries)
{
    DesktopNativeBridge bridge;
    NativeContext *voice = bridge.createContext("VoiceInput");
    EXPECT_EQ(voice->call("isSupported"), QVariant(bridge.voiceService().isSupported()));
    EXPECT_EQ(bridge.createContext("Camera")->call("isCameraSupported"), QVariant(false));

    QSignalSpy spy(voice, &NativeContext::status);
    voice->call("getDeviceInfo");
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("DEVICE_INFO"));
    EXPECT_FALSE(spy.at(0).at(1).toString().isEmpty());
    EXPECT_FALSE(spy.at(0).at(1).toString().contains(u'^'));

    // initGCM and the calls without an answer post nothing.
    bridge.serverChannel().setServerUrl(closedPort());
    QSignalSpy gcm(bridge.createContext("GCM"), &NativeContext::status);
    bridge.currentContext("GCM")->call("initGCM");
    voice->call("voiceInputListen", { QStringLiteral("false") });
    // Answers are posted in call order: anything those two posted would come
    // before the answer of a later call.
    voice->call("getDeviceInfo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 5000));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("DEVICE_INFO"));
    EXPECT_EQ(gcm.count(), 0);
}

// A bridge of its own install whose server is not there, and the answers of
// its push context.
struct OfflineGcm
{
    OfflineGcm()
    {
        bridge.serverChannel().setServerUrl(closedPort());
        bridge.setStorageFolder(home.path());
        gcm = bridge.createContext("GCM");
        spy.emplace(gcm, &NativeContext::status);
    }
    QTemporaryDir home;
    DesktopNativeBridge bridge;
    NativeContext *gcm = nullptr;
    std::optional<QSignalSpy> spy;
};

// The launch report awaits nothing: without the server it stays silent,
// while the request after it is answered.
TEST(DesktopNativeBridge, TheLaunchReportIsNotAnsweredOffline)
{
    OfflineGcm offline;
    NativeContext *gcm = offline.gcm;
    QSignalSpy &spy = *offline.spy;
    gcm->call("Register", { QStringLiteral("APP_LAUNCH_INFO^aa:bb^Desk^0") });
    gcm->call("Register", { QStringLiteral("SIGN_IN^a@x^pw^0") });
    ASSERT_TRUE(spy.wait(5000));
    QTest::qWait(50);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toString(), QStringLiteral("NO_INTERNET_CONNECTION"));
}

// While start-up holds its after-paint work, a request opens no connection;
// on release the requests go out in the order they were made.
TEST(DesktopNativeBridge, ServerRequestsWaitForTheFirstScreenInTheirOrder)
{
    OfflineGcm offline;
    DesktopNativeBridge &bridge = offline.bridge;
    NativeContext *gcm = offline.gcm;
    QSignalSpy &spy = *offline.spy;

    AfterFirstPaint::hold();
    gcm->call("Register", { QStringLiteral("APP_LAUNCH_INFO^aa:bb^Desk^0") });
    gcm->call("Register", { QStringLiteral("SIGN_IN^a@x^pw^0") });
    gcm->call("SendMessage", { QStringLiteral("0^a@x^0^0^1^0^0^r^APP_UPDATE_REGISTRATION_CHECK") });
    QTest::qWait(50);
    EXPECT_EQ(bridge.serverChannel().state(), DesktopServerChannel::State::Offline);
    EXPECT_EQ(spy.count(), 0);

    AfterFirstPaint::release();
    EXPECT_NE(bridge.serverChannel().state(), DesktopServerChannel::State::Offline);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(spy.count(), 2) << "the launch report awaits nothing";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(spy.at(i).at(1).toString(), QStringLiteral("NO_INTERNET_CONNECTION"));
}

TEST(DesktopNativeBridge, ShowsAndTakesDownToasts)
{
    DesktopNativeBridge bridge;
    QSignalSpy spy(&bridge, &DesktopNativeBridge::toastRequested);
    NativeContext *ctx = bridge.createContext("ToastMessage");
    ctx->call("showToastMessage", { QStringLiteral("Saved") });
    ctx->call("showToastMessage", { QStringLiteral("HIDE_DOUBLE_TAP_MSG") });
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Saved"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QString());
}

TEST(DesktopNativeBridge, OpensOnlyFilesOfTheMediaFolder)
{
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    for (const char *name : { "Trip.pdf", "doc1.txt", "rec1.wav" }) {
        QFile f(media.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    DesktopNativeBridge bridge;
    bridge.setMediaFolder(media.path());
    NativeContext *pdf = bridge.createContext("OpenPDF");
    pdf->call("openFile", { QStringLiteral("Trip.pdf^OPEN") });
    pdf->call("openFile", { QStringLiteral("doc1.txt^FILE") });
    pdf->call("openFile", { QStringLiteral("Trip.pdf^Email") });
    pdf->call("openFile", { QStringLiteral("../outside.txt^FILE") });
    pdf->call("openFile", { QStringLiteral("missing.txt^FILE") });
    bridge.createContext("Camera")->call("playAudio", { QStringLiteral("rec1.wav") });
    QDesktopServices::unsetUrlHandler("file");

    EXPECT_EQ(catcher.opened,
        (QList<QUrl> { QUrl::fromLocalFile(media.filePath("Trip.pdf")),
            QUrl::fromLocalFile(media.filePath("doc1.txt")),
            QUrl::fromLocalFile(media.filePath("rec1.wav")) }));
}

TEST(DesktopNativeBridge, OpensFromTheMediaFolderStartUpChose)
{
    TempAppDir app;
    const auto fileIn = [](const QString &folder) {
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/Trip.pdf"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return QUrl::fromLocalFile(f.fileName());
    };
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    DesktopNativeBridge bridge;
    NativeContext *pdf = bridge.createContext("OpenPDF");
    const QUrl internal = fileIn(StorageLocations::internalMediaFolder());
    pdf->call("openFile", { QStringLiteral("Trip.pdf^OPEN") });
    // Made after the bridge, as start-up does: found at the next call.
    const QUrl external = fileIn(StorageLocations::externalMediaFolder());
    pdf->call("openFile", { QStringLiteral("Trip.pdf^OPEN") });
    QTemporaryDir other;
    const QUrl set = fileIn(other.path());
    bridge.setMediaFolder(other.path());
    pdf->call("openFile", { QStringLiteral("Trip.pdf^OPEN") });
    QDesktopServices::unsetUrlHandler("file");

    EXPECT_EQ(catcher.opened, (QList<QUrl> { internal, external, set }));
}

TEST(DesktopNativeBridge, TurnsAlarmRingsIntoNotices)
{
    TempAppDir app;
    const QByteArray zone = "Europe/Berlin";
    const QDateTime start(QDate(2027, 1, 10), QTime(9, 0), QTimeZone(zone));
    ScopedClock clock(start, zone);
    writeAlertTable(
        { { .id = "a1", .title = "Dentist", .first = start.addSecs(3600), .type = "Event" } });
    DesktopNativeBridge bridge;
    QSignalSpy notices(&bridge, &DesktopNativeBridge::alarmNotice);
    NativeContext *alarm = bridge.createContext("Alarm");
    alarm->call(NativeCalls::Alarm::setAlarm);
    Clock::setFixedNow(start.addSecs(3600));
    alarm->call(NativeCalls::Alarm::setAlarm); // the app's next refresh
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toString(), QStringLiteral("Event: Dentist"));
}

// A call no handler serves is logged, once; one the table lists as needing
// nothing on a desktop, or as not on a desktop, is accepted in silence.
TEST(DesktopNativeBridge, LogsACallItDoesNotServeOnce)
{
    TempAppDir app;
    WarningLog warnings;
    DesktopNativeBridge bridge;
    NativeContext *camera = bridge.createContext(NativeCalls::Camera::Context);
    camera->call("flyToTheMoon");
    camera->call("flyToTheMoon");
    camera->call(NativeCalls::Camera::initCamera);
    NativeContext *alarm = bridge.createContext(NativeCalls::Alarm::Context);
    alarm->call(NativeCalls::Alarm::initAlarm);
    alarm->call("SetAlarm"); // not the wrappers' name
    bridge.createContext(NativeCalls::Vibrate::Context)
        ->call(NativeCalls::Vibrate::vibrateMe, { 50 });
    NativeContext *contacts = bridge.createContext(NativeCalls::Contacts::Context);
    contacts->call(NativeCalls::Contacts::initContacts);
    contacts->call(NativeCalls::Contacts::emailNote, { QStringLiteral("a.jpg^<p>x</p>") });
    EXPECT_EQ(warnings.containing(QStringLiteral("Desktop bridge")),
        QStringList({ "Desktop bridge: Camera.flyToTheMoon is not handled on a desktop",
            "Desktop bridge: Alarm.SetAlarm is not handled on a desktop" }));
}

// An alarm that came due while the app was closed rings once, late, as the
// app starts and before the app hands any alarm over; the next start rings
// it no more.
TEST(DesktopNativeBridge, RingsAtStartWhatCameDueWhileTheAppWasClosed)
{
    TempAppDir app;
    const QByteArray zone = "Europe/Berlin";
    const QDateTime closing(QDate(2027, 1, 10), QTime(9, 0), QTimeZone(zone));
    ScopedClock clock(closing, zone);
    writeAlertTable({ { .id = "a1", .title = "Dentist", .first = closing.addSecs(3600) } });
    {
        // The earlier run handed the alarm over, then the app was closed.
        DesktopNativeBridge earlier;
        earlier.createContext(NativeCalls::Alarm::Context)->call(NativeCalls::Alarm::setAlarm);
    }
    ASSERT_TRUE(QFile::exists(DesktopAlarmService::stateFilePath()));

    Clock::setFixedNow(closing.addDays(1));
    QStringList rang;
    for (int start = 0; start < 2; ++start) {
        DesktopNativeBridge bridge;
        QSignalSpy notices(&bridge, &DesktopNativeBridge::alarmNotice);
        bridge.startServices();
        for (const QList<QVariant> &notice : std::as_const(notices))
            rang << notice.at(0).toString();
    }
    EXPECT_EQ(rang, QStringList { "Reminder: Dentist (due 2027/1/10 10:00)" });
}

// The first start makes the alert database after the bridge exists: before
// that there is nothing to read, and nothing to complain about.
TEST(DesktopNativeBridge, StartsNoAlarmsBeforeTheAlertDatabaseIsThere)
{
    TempAppDir app;
    WarningLog warnings;
    DesktopNativeBridge bridge;
    bridge.startServices();
    EXPECT_EQ(warnings.containing(QStringLiteral("Alarms")), QStringList {});
    EXPECT_FALSE(QFile::exists(DesktopAlarmService::stateFilePath()));

    // Once it is there, the app's hand-over reads it.
    const QDateTime now = Clock::now();
    writeAlertTable({ { .id = "a1", .title = "Later", .first = now.addDays(1) } });
    bridge.createContext(NativeCalls::Alarm::Context)->call(NativeCalls::Alarm::setAlarm);
    EXPECT_TRUE(bridge.alarmService().nextOccurrence().isValid());
}

} // namespace

#include "DesktopNativeBridgeTest.moc"
