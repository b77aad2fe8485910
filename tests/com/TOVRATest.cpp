#include "com/TOVRA.h"

#include "clock/Clock.h"
#include "com/components/HeaderBase.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DatabaseDAO.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/views/CoachOverlay.h"
#include "com/views/DayWeekView.h"
#include "com/views/HomeDrawer.h"
#include "com/views/Homescreen.h"
#include "native/DesktopAlarmService.h"
#include "network/NetworkChangeNotice.h"
#include "storage/ProtectedStorage.h"
#include "storage/StorageLocations.h"
#include "support/AppDatabaseFixture.h"
#include "support/HomeStandIn.h"
#include "ui/AfterFirstPaint.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Interface = NetworkManager::Interface;

// Differs from the address SetUp() puts in the model, so finding this one there shows that
// initialize() took it from the interface list.
const QString kMac = QStringLiteral("aa:bb:cc:dd:ee:01");
// The middle value says whether the interface is up. An inactive entry stands first, so a walk
// that stops at the first interface would wrongly report being offline.
const QList<Interface> kOnline { { "lo0", false, "" }, { "wifi", true, kMac } };
const QList<Interface> kOffline { { "wifi", false, kMac } };

class TOVRATest : public AppDatabaseFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    Stage stage { DeviceProfile::byName("phone-low") };
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    QList<Interface> interfaces = kOnline;
    int interfaceReads = 0; // walks of the interfaces the application object made
    std::unique_ptr<TOVRA> app;
    QObject recorder;
    QStringList appEvents; // "unloadListenIn" and "enterPress", in order
    QStringList broadcasts; // "Action/Mode" of every "Tovra_Event"

    void SetUp() override
    {
        AppDatabaseFixture::SetUp();
        model.clearPopups();
        model.isNewBuild = false;
        model.LaunchCount = 0;
        model.appLaunchAnimation = 0;
        model.deviceName.clear();
        model.deviceType.clear();
        model.deviceMACAddress = QStringLiteral("00:00:00:00:00:00");
        model.bWIFIConnected = model.bNetConnected = false;
        model.gcmRegisteredUserID.clear();
        model.arrAlerts.clear();
        model.isScreenLoading = model.isHomeMenuOpen = model.isSharingNote = false;
        model.stageHeight = model.stageWidth = 0;
        PopupStackBinding::bind(stage);

        for (QLatin1StringView type :
            { AppModelEvent::UNLOAD_LISTEN_IN, AppModelEvent::ENTER_PRESS })
            model.addEventListener(
                type, &recorder, [this](const AppModelEvent &e) { appEvents << e.type(); });
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &recorder, [this](const TovraAbstractEvent &e) {
                const auto *d = e.dataAs<OptionDataClass>();
                broadcasts << (d ? d->Action + u'/' + d->Mode : QStringLiteral("<no payload>"));
            });

        app = std::make_unique<TOVRA>(stage,
            TOVRA::Parts { [this] {
                              ++interfaceReads;
                              return interfaces;
                          },
                &notice });
    }

    void TearDown() override
    {
        // Queued work is finished while the application and the databases still exist; the base
        // class takes its part down only afterwards.
        settle();
        model.clearPopups();
        AppDatabaseFixture::TearDown();
    }

    // Runs the four steps by hand in start-up order and waits for the results. No painting is
    // needed this way, whereas start() leaves the last step to the stage's first paint.
    void runAll()
    {
        app->preinitialize();
        app->initialize();
        app->addedToStage();
        app->creationComplete();
        settle();
    }

    // Renders the recorded bridge calls of one context as "function(arguments)", in call order,
    // for instance "Register(APP_LAUNCH_INFO^...^0)". An empty function name takes every call of
    // the context, which lets a test assert that a whole context stayed silent.
    QStringList callsOf(const QString &context, const QString &function = {}) const
    {
        QStringList out;
        for (const auto &c : bridge.callsTo(context)) {
            if (function.isEmpty() || c.function == function)
                out << c.function + u'(' + c.text() + u')';
        }
        return out;
    }
    QStringList registers() const { return callsOf("GCM", "Register"); }

    // Databases in place, offline, on the start whose home screen shows the
    // rating prompt.
    void dueForTheRatingPrompt()
    {
        placeSeedDatabase();
        ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
        for (const auto &[key, value] : { std::pair { "LaunchCount", "4" }, { "RatingAt", "5" },
                 { "DoRating", "true" }, { "AppRated", "false" } })
            mainSql("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)", { key, value });
        interfaces = kOffline;
    }
    // Leaves the home screen for the week view at start-up and comes back.
    void leaveHomeAndComeBack(bool asTheHoldEnds);

    // The home screen is the one screen on the stack.
    bool homeAlone() const
    {
        return stage.screens()->length() == 1
            && stage.screens()->activeScreenName() == QLatin1String("Homescreen");
    }
    // Names in the order of the model's array, which the expectations write bottom first. Empty
    // entries are skipped, so a pop-up that is gone does not count.
    QStringList popupNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray) {
            if (p)
                names << p->objectName();
        }
        return names;
    }

    // The dialog a start that stopped on its main database shows, alone;
    // null, with the failure told, when it shows none.
    ErrorPopup *databaseErrorDialog() const
    {
        EXPECT_EQ(popupNames(), QStringList { "ErrorPopup" });
        auto *dialog = qobject_cast<ErrorPopup *>(model.topPopup());
        if (dialog) {
            EXPECT_TRUE(dialog->errorMessage().startsWith("Database Manager Error... "))
                << dialog->errorMessage().toStdString();
        }
        return popupNames() == QStringList { "ErrorPopup" } ? dialog : nullptr;
    }

    // A query without a row ends up as 0 through the default values, so a missing result fails the
    // comparison with 2048 instead of reading past the list.
    static int pageSize(const QString &file)
    {
        return sql(file, "PRAGMA page_size").rows.value(0).value("page_size").toInt();
    }
    static QStringList tables(const QString &file)
    {
        QStringList names;
        for (const auto &r :
            sql(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").rows)
            names << r.value("name").toString();
        return names;
    }
    // A file that cannot be opened reads as empty, so a missing file and an empty one look alike.
    // Callers that need to tell them apart check for existence or for content separately.
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// ---- Start-up ----

TEST_F(TOVRATest, FreshInstallCopiesTheSeedCreatesTheAlertDatabaseAndCountsTheFirstLaunch)
{
    app->preinitialize();
    EXPECT_TRUE(model.bWIFIConnected);
    EXPECT_TRUE(model.bNetConnected);
    EXPECT_TRUE(stage.resizesForSoftKeyboard());
    EXPECT_FALSE(QFile::exists(mainPath()))
        << "nothing touches the databases before initialisation";

    bridge.replyOnce("VoiceInput", "getDeviceInfo", "DEVICE_INFO", "Pixel 7 Android 14");
    app->initialize();
    EXPECT_FALSE(app->mainDatabaseExisted());
    EXPECT_FALSE(app->alertDatabaseExisted());
    EXPECT_TRUE(app->databaseReady());
    EXPECT_TRUE(model.isNewBuild);
    EXPECT_EQ(model.deviceMACAddress, kMac);
    EXPECT_EQ(model.deviceType, "PHONE");
    EXPECT_TRUE(QFileInfo(QDir(StorageLocations::externalStorageRoot()).filePath("tovra")).isDir());
    // The copy is the packaged file itself: no upgrade ran over it.
    EXPECT_EQ(bytesOf(mainPath()), bytesOf(TOVRA_SEED_DB));
    EXPECT_TRUE(tables(alertPath()).contains("ADBAlerts"));
    EXPECT_EQ(pageSize(mainPath()), 2048);
    EXPECT_EQ(pageSize(alertPath()), 2048);
    auto *connections = DatabaseConnectionManager::getInstance();
    EXPECT_TRUE(connections->sqlAsyncConn && connections->sqlAsyncConn->isOpen());
    for (const auto &blocking :
        { connections->sqlSyncConnection, connections->sqlSyncAlertConnecton })
        EXPECT_FALSE(blocking && blocking->isOpen())
            << "the first screen needs no blocking connection";
    EXPECT_EQ(stage.screens()->length(), 0) << "the home screen waits for the configuration";
    EXPECT_EQ(model.stageHeight, 0) << "the stage size waits for the last moment";

    app->addedToStage();
    app->creationComplete();
    EXPECT_EQ(model.stageHeight, 800);
    EXPECT_EQ(model.stageWidth, 480);
    settle();

    EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "1" });
    EXPECT_EQ(valuesOf("DoRating"), QStringList { "true" });
    EXPECT_EQ(valuesOf("AppRated"), QStringList { "false" });
    EXPECT_EQ(valuesOf("RatingAt"), QStringList { "5" });
    EXPECT_EQ(model.LaunchCount, 1);
    EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), 1);
    EXPECT_EQ(callsOf("VoiceInput", "getDeviceInfo").size(), 1);
    EXPECT_EQ(
        registers(), QStringList { "Register(APP_LAUNCH_INFO^" + kMac + "^Pixel 7 Android 14^0)" });
    EXPECT_EQ(model.deviceName, "Pixel 7 Android 14");
    EXPECT_TRUE(homeAlone());
    // A new build opens the home menu on the home screen's first showing,
    // which takes the flag down again.
    EXPECT_TRUE(model.isHomeMenuOpen);
    EXPECT_FALSE(model.isNewBuild);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(popupNames().isEmpty());
}

TEST_F(TOVRATest, ExistingInstallIsUpgradedAndKeepsItsAlertDatabase)
{
    placeSeedDatabase();
    mainSql("UPDATE Config SET Value = '4' WHERE Key = 'DBVersion'");
    // A build that recorded version 4 never stamped its file.
    mainSql("PRAGMA user_version = 0");
    for (const auto &[key, value] : { std::pair { "LaunchCount", "7" }, { "DoRating", "false" } })
        mainSql("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)", { key, value });
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    sql(alertPath(), "INSERT INTO SearchResults (Title) VALUES ('kept')");
    // A file of a build before the social indexes.
    sql(alertPath(), "DROP INDEX idxShareHistoryPair");
    interfaces = kOffline;

    runAll();
    EXPECT_EQ(
        sql(alertPath(),
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'idxShareHistoryPair'")
            .rows.size(),
        1);
    EXPECT_TRUE(app->mainDatabaseExisted());
    EXPECT_TRUE(app->alertDatabaseExisted());
    EXPECT_FALSE(model.isNewBuild);
    EXPECT_EQ(valuesOf("DBVersion"), QStringList { "5" });
    EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "8" });
    EXPECT_EQ(valuesOf("DoRating"), QStringList { "false" }) << "no first-launch rows again";
    EXPECT_EQ(sql(alertPath(), "SELECT Title FROM SearchResults").rows.size(), 1);
    EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), 1);
    EXPECT_TRUE(callsOf("VoiceInput", "getDeviceInfo").isEmpty()) << "offline: no launch report";
    EXPECT_EQ(model.deviceName, "");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The first launch's rows go in together; one that cannot be written ends
// them with its error, the rows before it stay, and the home screen still
// comes.
TEST_F(TOVRATest, FirstLaunchRowThatCannotBeWrittenKeepsTheRowsBeforeIt)
{
    placeSeedDatabase();
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    mainSql("CREATE TRIGGER refuse BEFORE INSERT ON Config WHEN NEW.Key = 'AppRated' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    interfaces = kOffline;

    runAll();
    EXPECT_EQ(valuesOf("DoRating"), QStringList { "true" });
    EXPECT_TRUE(valuesOf("AppRated").isEmpty());
    EXPECT_TRUE(valuesOf("RatingAt").isEmpty());
    EXPECT_EQ(errors, QStringList { "refused" });
    EXPECT_TRUE(homeAlone());
}

// The home screen is built on the stored configuration: hints dismissed on
// an earlier start stay away, and the launch it counts is the one the rating
// prompt waits for.
TEST_F(TOVRATest, LaterStartBuildsTheHomeScreenOnTheLoadedConfiguration)
{
    // The stored values put this start exactly on the rating threshold: a LaunchCount of 4 becomes
    // 5, which equals RatingAt, with DoRating true and AppRated false, so RatingPopup is due.
    placeSeedDatabase();
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    for (const auto &[key, value] : { std::pair { "LaunchCount", "4" }, { "RatingAt", "5" },
             { "DoRating", "true" }, { "AppRated", "false" }, { "CoachHomeScreen", "true" } })
        mainSql("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)", { key, value });
    // The coach and rating flags start as false although CoachHomeScreen and DoRating are stored
    // as true. A home screen built before the configuration is loaded would therefore show its
    // hints and leave out the rating prompt.
    model.coachHome = false;
    model.bDoRating = model.bAppRated = false;
    interfaces = kOffline;

    runAll();
    ASSERT_TRUE(homeAlone());
    EXPECT_EQ(model.LaunchCount, 5);
    // The stage is not shown in this test, so isVisible() would be false for every hint.
    // isVisibleTo() asks instead whether the hint would appear once its parent does. A screen
    // without a single hint passes as well.
    const auto hints = stage.screens()->activeScreen()->findChildren<CoachOverlay *>();
    EXPECT_TRUE(std::none_of(hints.cbegin(), hints.cend(), [](const CoachOverlay *hint) {
        return hint->isVisibleTo(hint->parentWidget());
    })) << "the home hints came back after they were dismissed";
    EXPECT_EQ(popupNames(), QStringList { "RatingPopup" });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TOVRATest, TheRatingPromptFollowsTheHomeLists)
{
    ASSERT_NO_FATAL_FAILURE(dueForTheRatingPrompt());
    app->start();
    stage.show();
    ASSERT_TRUE(waitFor([&] { return popupNames().contains("RatingPopup"); }));
    // Start-up work stays held until the lists are on screen.
    EXPECT_FALSE(AfterFirstPaint::isHeld()) << "the prompt was built before the home lists came";
    const auto *home = qobject_cast<Homescreen *>(stage.screens()->activeScreen());
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->hgLoading()->isVisible());
    settle();
    EXPECT_EQ(popupNames(), QStringList { "RatingPopup" });
    EXPECT_TRUE(homeAlone());
}

// A user who leaves the home screen for the week view before the start-up
// hold ends, or in the very turn it ends (the home screen then waits for its
// deletion), does not get the home screen's rating prompt over the week
// view: it waits until they are back on the home screen, and then opens
// there, once.
void TOVRATest::leaveHomeAndComeBack(bool asTheHoldEnds)
{
    ASSERT_NO_FATAL_FAILURE(dueForTheRatingPrompt());
    const auto toTheWeek = [] {
        OptionDataClass week;
        week.Action = QStringLiteral("NAVIGATOR_CLICKED");
        week.Mode = QStringLiteral("SHOW_WEEK_SCHEDULE");
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, week);
    };
    std::optional<bool> heldWhenLeft;
    QObject left;
    // Every pop-up opened, and over which screen, even one gone in the same
    // turn.
    QStringList opened;
    QObject::connect(stage.popups(), &PopupManager::popupOpened, &left, [&](Popup *popup) {
        opened << popup->objectName() + " over " + stage.screens()->activeScreenName();
    });
    if (!asTheHoldEnds)
        QObject::connect(
            stage.screens(), &ScreenStack::activeScreenChanged, &left, [&](Screen *screen) {
                if (heldWhenLeft || !screen || screen->screenName() != "Homescreen")
                    return;
                heldWhenLeft = AfterFirstPaint::isHeld();
                QTimer::singleShot(0, &left, toTheWeek);
            });
    app->start();
    // Queued before the home screen's own held work.
    if (asTheHoldEnds)
        AfterFirstPaint::run(&left, [&] {
            heldWhenLeft = true;
            toTheWeek();
        });
    stage.show();
    ASSERT_TRUE(waitFor([&] { return stage.screens()->activeScreenName() == "DayWeekView"; }));
    EXPECT_EQ(heldWhenLeft, std::optional<bool>(true));
    ASSERT_TRUE(waitFor([] { return !AfterFirstPaint::isHeld(); }));
    settle();
    QTest::qWait(50);

    EXPECT_EQ(stage.screens()->activeScreenName(), "DayWeekView");
    EXPECT_EQ(popupNames(), QStringList {}) << "the prompt opened over the week view";

    QTest::keyClick(stage.windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return homeAlone(); }));
    ASSERT_TRUE(waitFor([&] { return popupNames().contains("RatingPopup"); }));
    settle();
    EXPECT_EQ(popupNames(), QStringList { "RatingPopup" });
    EXPECT_EQ(opened, QStringList { "RatingPopup over Homescreen" });
}

TEST_F(TOVRATest, TheRatingPromptWaitsForTheUserToComeBackHome)
{
    leaveHomeAndComeBack(false);
}

TEST_F(TOVRATest, TheRatingPromptWaitsForAUserWhoLeftHomeAsTheHoldEnded)
{
    leaveHomeAndComeBack(true);
}

// A main database that cannot be put in place is left exactly as it was:
// the run shows why and goes on without it.
TEST_F(TOVRATest, MainDatabaseThatCannotBeSetUpShowsTheErrorAndIsNeverOpened)
{
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        bool existed;
    };
    const QByteArray junk = QByteArray("somebody's own file, not a database ").repeated(50);
    const QString nowhere = home.filePath("missing/folder/tovraMainDB.sqlite");
    const Case cases[] = {
        { "upgrade of a file that is no database",
            [&] {
                QFile f(mainPath());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(junk);
            },
            true },
        // A link into a folder that does not exist: the file counts as
        // missing, and the seed copy cannot be written there.
        { "seed copy that cannot be written",
            [&] { ASSERT_TRUE(QFile::link(nowhere, mainPath())); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mainPath());
        c.prepare();
        const QByteArray before = bytesOf(mainPath());
        if (c.existed) {
            ASSERT_FALSE(before.isEmpty());
        }
        DatabaseConnectionManager::destroyInstance();
        bridge.clearCalls();
        model.clearPopups();
        app = std::make_unique<TOVRA>(
            stage, TOVRA::Parts { [this] { return interfaces; }, &notice });

        app->preinitialize();
        app->initialize();
        app->addedToStage();
        app->creationComplete();
        QCoreApplication::processEvents();
        model.dispatchEvent(QString(AppModelEvent::INSERT_LAUNCH_INFO));

        EXPECT_EQ(app->mainDatabaseExisted(), c.existed);
        EXPECT_FALSE(app->databaseReady());
        ErrorPopup *dialog = databaseErrorDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(stage.screens()->activeScreenName(), "Homescreen");

        auto *connections = DatabaseConnectionManager::getInstance();
        EXPECT_TRUE(connections->isShutDown());
        for (bool open : { connections->openAsyncMainDatabaseConnection()->isOpen(),
                 connections->openSyncMainDatabaseConnection()->isOpen(),
                 connections->openSyncAlertDatabaseConnection()->isOpen() })
            EXPECT_FALSE(open) << "no connection is opened, nor reopened later";
        EXPECT_EQ(bytesOf(mainPath()), before);
        EXPECT_FALSE(QFile::exists(nowhere));
        EXPECT_FALSE(QFile::exists(alertPath())) << "start-up stopped before the alert database";
        EXPECT_TRUE(callsOf("Alarm").isEmpty());
        EXPECT_TRUE(callsOf("VoiceInput", "getDeviceInfo").isEmpty());

        dialog->close();
        app.reset();
        stage.screens()->popToFirstScreen();
        stage.screens()->popScreen();
        QFile::remove(mainPath());
    }
}

// The stamp of a checked file is read beside the start's first steps: a
// schema damaged on disk since still stops the start with its error, and
// the file stays as it is.
TEST_F(TOVRATest, AStartOnACheckedFileWhoseSchemaWasDamagedShowsTheErrorAndOpensNothing)
{
    placeSeedDatabase();
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(mainPath()));
        ASSERT_TRUE(db.exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                            "'CREATE INDEX idxTagLowerName ON' WHERE name = 'idxTagLowerName'"));
    }
    const QByteArray before = bytesOf(mainPath());
    DatabaseConnectionManager::destroyInstance();

    app->start();
    QCoreApplication::processEvents();

    EXPECT_TRUE(app->mainDatabaseExisted());
    EXPECT_FALSE(app->databaseReady());
    ErrorPopup *dialog = databaseErrorDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->errorMessage().contains("malformed"))
        << dialog->errorMessage().toStdString();
    EXPECT_TRUE(DatabaseConnectionManager::getInstance()->isShutDown());
    EXPECT_EQ(bytesOf(mainPath()), before);
    EXPECT_FALSE(QFile::exists(alertPath())) << "start-up stopped before the alert database";
    dialog->close();
    // The rest of the start runs as it does after any error.
    stage.show();
    ASSERT_TRUE(waitFor([&] { return model.stageHeight == 800; }));
    settle();
    app.reset();
    stage.screens()->popToFirstScreen();
    stage.screens()->popScreen();
}

// The media folder belongs on shared storage. A plain file that already has its name keeps the
// folder from being made there, and only then does the private storage get one.
TEST_F(TOVRATest, MediaFolderIsOnSharedStorageUnlessItCannotBeMadeThere)
{
    struct Case
    {
        const char *name;
        bool fileInTheWay;
        bool shared;
        bool inPrivate;
    };
    const Case cases[] = {
        { "shared storage", false, true, false },
        { "a file in the way on shared storage", true, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shared = QDir(StorageLocations::externalStorageRoot()).filePath("tovra");
        const QString inPrivate
            = QDir(StorageLocations::applicationStorageDirectory()).filePath("tovra");
        // Either a folder or a plain file may be left under this name. Each of the two removals
        // deals with one kind and leaves the other alone, so both are needed before a case sets up
        // its own state.
        QDir(shared).removeRecursively();
        QFile::remove(shared);
        QDir(inPrivate).removeRecursively();
        if (c.fileInTheWay) {
            QFile f(shared);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Work queued by the previous pass runs out before its connections are destroyed and its
        // screen is popped.
        settle();
        DatabaseConnectionManager::destroyInstance();
        stage.screens()->popScreen();
        app = std::make_unique<TOVRA>(
            stage, TOVRA::Parts { [this] { return interfaces; }, &notice });

        // This step alone makes the folder, so the others are left out.
        app->initialize();
        EXPECT_EQ(QFileInfo(shared).isDir(), c.shared);
        EXPECT_EQ(QFileInfo(inPrivate).isDir(), c.inPrivate);
    }
}

// start() must leave the last step to the first paint. Handling events is not enough to trigger it
// while the stage is hidden, and once the stage is shown the step runs a single time, as the one
// setAlarm call proves.
TEST_F(TOVRATest, LastMomentWaitsForTheFirstPaintOfTheStage)
{
    app->start();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.stageHeight, 0) << "the stage was never painted";
    EXPECT_TRUE(callsOf("Alarm").isEmpty());

    stage.show();
    ASSERT_TRUE(waitFor([&] { return model.stageHeight == 800; }));
    settle();
    EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), 1);
    EXPECT_TRUE(homeAlone());
}

// A screen that fills the stage with opaque paint leaves the stage itself
// nothing to paint, as a first screen pushed before the stage's first paint
// (its configuration read before the window was exposed) does: the stage's
// paint is not the only sign that the window is on screen.
TEST_F(TOVRATest, LastMomentComesWhenOpaqueChildrenCoverTheWholeStage)
{
    QWidget cover(&stage);
    cover.setAutoFillBackground(true);
    cover.setGeometry(0, 0, 4000, 4000);
    cover.show();
    app->start();
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    ASSERT_TRUE(waitFor([&] { return app->isStarted(); }));
    settle();
    EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), 1);
}

// What start-up puts off (the server connection, the desktop's alarm service)
// runs once the home screen's lists are on screen, not at the first paint of
// an empty stage.
TEST_F(TOVRATest, PutOffWorkWaitsForTheHomeListsOnScreen)
{
    QObject context;
    std::optional<bool> listsCameFirst;
    app->start();
    AfterFirstPaint::run(&context, [&] {
        // The home's last section takes its busy strip away.
        const auto *home = qobject_cast<Homescreen *>(stage.screens()->activeScreen());
        listsCameFirst = home && home->isVisible() && !home->hgLoading()->isVisible();
    });
    stage.show();
    ASSERT_TRUE(waitFor([&] { return model.stageHeight == 800; }));
    EXPECT_FALSE(listsCameFirst.has_value()) << "ran at the first paint";
    ASSERT_TRUE(waitFor([&] { return listsCameFirst.has_value(); }));
    EXPECT_TRUE(*listsCameFirst);
    EXPECT_FALSE(AfterFirstPaint::isHeld());
    settle();
    EXPECT_TRUE(homeAlone());
}

// The keychain is asked for the pending sign-up password once the home lists
// are in: its first answer loads its backends and may wait on the session
// bus. The password still arrives.
TEST_F(TOVRATest, ThePendingSignUpPasswordIsReadAfterTheHomeLists)
{
    ASSERT_TRUE(ProtectedStorage::instance().write(ConfigDAO::REGISTER_PASSWORD, "secret"));
    model.registerPassword.clear();
    QObject context;
    std::optional<QString> passwordAtRelease;
    app->start();
    AfterFirstPaint::run(&context, [&] { passwordAtRelease = model.registerPassword; });
    stage.show();
    ASSERT_TRUE(waitFor([&] { return passwordAtRelease.has_value(); }));
    EXPECT_EQ(*passwordAtRelease, QString()) << "read before the home lists";
    ASSERT_TRUE(waitFor([&] { return model.registerPassword == "secret"; }));
    settle();
    EXPECT_TRUE(homeAlone());
}

// The home hints (a full-screen picture and captions) come once the home
// lists are on screen: painting them would hold the lists up.
TEST_F(TOVRATest, TheHomeHintsFollowTheHomeLists)
{
    model.coachHome = false;
    auto hintsShown = [&] {
        Screen *home = stage.screens()->activeScreen();
        const auto hints = home ? home->findChildren<CoachOverlay *>() : QList<CoachOverlay *>();
        return std::count_if(hints.cbegin(), hints.cend(),
            [](const CoachOverlay *hint) { return hint->isVisibleTo(hint->parentWidget()); });
    };
    QObject context;
    std::optional<qsizetype> hintsAtRelease;
    app->start();
    AfterFirstPaint::run(&context, [&] { hintsAtRelease = hintsShown(); });
    stage.show();
    ASSERT_TRUE(waitFor([&] { return hintsAtRelease.has_value(); }));
    EXPECT_EQ(*hintsAtRelease, 0) << "the hints came with the lists";
    ASSERT_TRUE(waitFor([&] { return hintsShown() == 1; }));
    settle();
}

// The alarm refresh of the last moment, and the search settings and Dropbox
// state after it, start once the home lists are in: on the one main
// connection their statements would queue in front of the home's queries.
TEST_F(TOVRATest, TheAlarmRefreshWaitsForTheHomeLists)
{
    placeSeedDatabase();
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    mainSql("INSERT INTO EventReminder (UEventReminderID, EventReminderType, EventReminderTitle, "
            "StartDate, UntilDate, StartTime, FrequencyID, isDeleted) "
            "VALUES ('dev-E1', 'Reminder', 'Dentist', '2030-01-02 09:00:00.000', "
            "'2030-01-02 09:00:00.000', '9:00:00 AM', 1, 0)");
    mainSql(
        "INSERT INTO Alerts (UAlertID, UEventReminderID, RemindAt, FrequencyID, FrequencyValue, "
        "Status, isDeleted) VALUES ('dev-A1', 'dev-E1', '2030-01-02 09:00:00.000', 1, 0, "
        "'Active', 0)");
    interfaces = kOffline;
    std::optional<bool> listsCameFirst;
    app->start();
    // After the application object's own listener, which a listener already
    // there would keep away.
    model.addEventListener(AppModelEvent::GET_ALERTS, &recorder, [&](const AppModelEvent &) {
        if (listsCameFirst)
            return;
        const auto *home = qobject_cast<Homescreen *>(stage.screens()->activeScreen());
        listsCameFirst = home && !home->hgLoading()->isVisible();
    });
    stage.show();
    ASSERT_TRUE(waitFor([&] { return listsCameFirst.has_value(); }));
    EXPECT_TRUE(*listsCameFirst) << "the refresh came before the home lists";
    settle();
    EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), 1);
    EXPECT_EQ(sql(alertPath(), "SELECT tovraAlertID FROM ADBAlerts").rows.size(), 1);
    EXPECT_TRUE(homeAlone());
}

// The flags and the device id come from one walk of the interfaces, which
// reads the system's list each time.
TEST_F(TOVRATest, StartUpWalksTheInterfacesOnceForTheFlagsAndTheDeviceId)
{
    app->preinitialize();
    app->initialize();
    EXPECT_EQ(interfaceReads, 1);
    EXPECT_TRUE(model.bWIFIConnected);
    EXPECT_EQ(model.deviceMACAddress, kMac);
}

// The flags have to be computed afresh on each notice, falling as well as rising. An active
// interface that is not the wifi one sets bNetConnected alone, and with no active interface both
// flags go down.
TEST_F(TOVRATest, EveryNetworkNoticeWalksTheInterfacesAgain)
{
    app->preinitialize();
    EXPECT_TRUE(model.bWIFIConnected);

    interfaces = { { "wifi", false, kMac }, { "mobile", true, "" } };
    notice.notifyChanged();
    EXPECT_FALSE(model.bWIFIConnected);
    EXPECT_TRUE(model.bNetConnected);

    interfaces = kOffline;
    notice.notifyChanged();
    EXPECT_FALSE(model.bWIFIConnected);
    EXPECT_FALSE(model.bNetConnected);
}

// ---- Alarm hand-off ----

struct AlarmCase
{
    const char *name;
    const char *zone;
    QDate date;
    QTime time;
    // Epoch milliseconds. 9:05:07 on 5 June in Auckland is twelve hours ahead of UTC, so the
    // moment is 21:05:07 UTC on 4 June, 1749071107000. A repeated reading means its first pass:
    // 1:30 on 2 November in Los Angeles still counts as summer time, 8:30 UTC, 1762072200000. A
    // skipped one moves to the change: 2:30 on 9 March rings at 10:00 UTC, 1741514400000.
    const char *remindAt;
    // Date and time are local readings without leading zeros, with months counted from 1: 5 June
    // is "2025/6/5" and five minutes and seven seconds past nine is "9:5:7". Padded values would
    // not match.
    const char *remindDate;
    const char *remindTime;
};

// Wall-clock readings as the alarm refresh makes them, in the clock's zone.
const AlarmCase kAlarmCases[] = {
    { "east of UTC, winter", "Pacific/Auckland", { 2025, 6, 5 }, { 9, 5, 7 }, "1749071107000",
        "2025/6/5", "9:5:7" },
    { "west of UTC, local date a day behind UTC", "America/Los_Angeles", { 2025, 7, 4 },
        { 18, 30, 0 }, "1751679000000", "2025/7/4", "18:30:0" },
    // A reading the clock skips rings at the change; the row keeps the
    // reading, the series' time of day.
    { "skipped by the change forward (east)", "Pacific/Auckland", { 2024, 9, 29 }, { 2, 30, 0 },
        "1727532000000", "2024/9/29", "2:30:0" },
    { "repeated by the change back (east)", "Pacific/Auckland", { 2024, 4, 7 }, { 2, 30, 0 },
        "1712410200000", "2024/4/7", "2:30:0" },
    { "skipped by the change forward (west)", "America/Los_Angeles", { 2025, 3, 9 }, { 2, 30, 0 },
        "1741514400000", "2025/3/9", "2:30:0" },
    { "repeated by the change back (west)", "America/Los_Angeles", { 2025, 11, 2 }, { 1, 30, 0 },
        "1762072200000", "2025/11/2", "1:30:0" },
    { "last second of the year", "UTC", { 2025, 12, 31 }, { 23, 59, 59 }, "1767225599000",
        "2025/12/31", "23:59:59" },
};

// Builds one alert as the model holds it. The dates use the clock's zone at the time of the call,
// so a test that changes the zone must install its clock first.
QVariantMap alarmRecord(const QString &id, const QDateTime &remindAt)
{
    const QTimeZone zone = Clock::zone();
    return {
        { "UAlertID", id },
        { "UEventReminderID", "dev-E-" + id },
        { "RemindAt", remindAt },
        { "EventReminderTitle", "Dentist" },
        { "EventReminderType", "Reminder" },
        { "StartDt", QDateTime(QDate(2025, 1, 3), QTime(0, 0), zone) },
        { "StartTime", "9:00:00 AM" },
        { "FrequencyID", 7 },
        { "FrequencyValue", 3 },
        { "UntillDt", QDateTime(QDate(2026, 2, 8), QTime(0, 0), zone) },
        { "SelectedWeekDays", "1,3" },
    };
}

TEST_F(TOVRATest, EachAlarmBecomesOneHandOffRowInTheAlarmServiceForm)
{
    runAll();
    bridge.clearCalls();
    for (const AlarmCase &c : kAlarmCases) {
        SCOPED_TRACE(c.name);
        const ScopedClock clock(QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC), c.zone);
        sql(alertPath(), "DELETE FROM ADBAlerts");
        model.arrAlerts = { alarmRecord("dev-AL1", QDateTime(c.date, c.time, Clock::zone())) };
        model.dispatchEvent(QString(AppModelEvent::GET_ALERTS));
        settle(); // the rows are written on the alarm worker
        settle(); // the rows are written on the alarm worker

        const auto rows = sql(alertPath(),
            "SELECT tovraAlertID, EventReminderID, EventReminderTitle, EventReminderType, "
            "RemindAt, typeof(RemindAt) AS atType, RemindDate, RemindTime, UntillDate, "
            "FrequencyID, typeof(FrequencyID) AS idType, FrequencyValue, SelectedWeekDays, "
            "Status, onTime, isBeforeDate, isDeleted FROM ADBAlerts")
                              .rows;
        ASSERT_EQ(rows.size(), 1);
        const QVariantMap expected {
            { "tovraAlertID", "dev-AL1" },
            { "EventReminderID", "dev-E-dev-AL1" },
            { "EventReminderTitle", "Dentist" },
            { "EventReminderType", "Reminder" },
            { "RemindAt", c.remindAt },
            { "atType", "text" },
            { "RemindDate", c.remindDate },
            { "RemindTime", c.remindTime },
            { "UntillDate", "2026/2/8" },
            { "FrequencyID", 7 },
            { "idType", "integer" },
            { "FrequencyValue", 3 },
            { "SelectedWeekDays", "1,3" },
            { "Status", "Active" },
            { "onTime", QVariant() },
            { "isBeforeDate", QVariant() },
            { "isDeleted", QVariant() },
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(rows.first().value(it.key()).toString(), it.value().toString())
                << it.key().toStdString();
    }
    EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), int(std::size(kAlarmCases)));
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('\n').toStdString();
}

// The hand-off and the desktop's alarm service speak one table: a row the app
// writes rings at its local time, and its repeats follow.
TEST_F(TOVRATest, HandedOverAlarmRingsOnTheDesktopAtItsLocalTime)
{
    const ScopedClock clock(
        QDateTime(QDate(2025, 3, 1), QTime(8, 0), QTimeZone("Pacific/Auckland")),
        "Pacific/Auckland");
    runAll();
    DesktopAlarmService service;
    QSignalSpy rang(&service, &DesktopAlarmService::alarmRang);
    service.reload(); // the service's first look: nothing of the past rings

    QVariantMap daily
        = alarmRecord("dev-AL1", QDateTime(QDate(2025, 3, 1), QTime(9, 0), Clock::zone()));
    daily["FrequencyID"] = 1; // "Daily"
    daily["FrequencyValue"] = 0;
    model.arrAlerts = { daily };
    model.dispatchEvent(QString(AppModelEvent::GET_ALERTS));
    settle(); // the rows are written on the alarm worker
    service.reload();
    EXPECT_EQ(rang.count(), 0);

    Clock::setFixedNow(QDateTime(QDate(2025, 3, 1), QTime(9, 0, 10), Clock::zone()));
    service.checkNow();
    ASSERT_EQ(rang.count(), 1);
    EXPECT_EQ(rang.at(0).at(0).toString(), "Dentist");
    EXPECT_EQ(rang.at(0).at(1).toString(), "Reminder");
    EXPECT_EQ(
        rang.at(0).at(2).toDateTime(), QDateTime(QDate(2025, 3, 1), QTime(9, 0), Clock::zone()));
    EXPECT_FALSE(rang.at(0).at(3).toBool());

    // A refresh writes the same row again: it does not ring twice.
    model.dispatchEvent(QString(AppModelEvent::GET_ALERTS));
    settle(); // the rows are written on the alarm worker
    service.reload();
    EXPECT_EQ(rang.count(), 1);

    Clock::setFixedNow(QDateTime(QDate(2025, 3, 2), QTime(9, 0, 5), Clock::zone()));
    service.checkNow();
    ASSERT_EQ(rang.count(), 2);
    EXPECT_EQ(
        rang.at(1).at(2).toDateTime(), QDateTime(QDate(2025, 3, 2), QTime(9, 0), Clock::zone()));
}

TEST_F(TOVRATest, AFailingRowIsToastedTheOthersWrittenAndTheServiceCalledOnce)
{
    runAll();
    sql(alertPath(),
        "CREATE TRIGGER refuse BEFORE INSERT ON ADBAlerts WHEN NEW.tovraAlertID = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QDateTime at(QDate(2025, 6, 5), QTime(9, 0), Clock::zone());
    struct Case
    {
        const char *name;
        QVariantList alerts;
        QStringList written;
        int toasts;
    };
    const Case cases[] = {
        { "one refused between two",
            { alarmRecord("a", at), alarmRecord("bad", at), alarmRecord("c", at.addSecs(60)) },
            { "a", "c" }, 1 },
        { "one without a readable moment", { alarmRecord("a", QDateTime()), alarmRecord("b", at) },
            { "b" }, 1 },
        { "none at all", {}, {}, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sql(alertPath(), "DELETE FROM ADBAlerts");
        bridge.clearCalls();
        model.arrAlerts = c.alerts;
        model.dispatchEvent(QString(AppModelEvent::GET_ALERTS));
        settle(); // the rows are written on the alarm worker
        settle(); // the rows are written on the alarm worker

        QStringList written;
        for (const auto &r :
            sql(alertPath(), "SELECT tovraAlertID FROM ADBAlerts ORDER BY AlertID").rows)
            written << r.value("tovraAlertID").toString();
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(toasts(), QStringList(c.toasts, "Error, Unable to set Alert"));
        // The service reads the table once it is complete.
        EXPECT_EQ(bridge.calls().last().contextType, "Alarm");
        EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), 1);
    }
}

// Two refreshes that overlap (each hand-off is written on the alarm worker)
// must not leave both their rows: each hand-off's rows replace the table.
TEST_F(TOVRATest, EachHandOffReplacesTheTableWithItsOwnAlarmsInOrder)
{
    runAll();
    const QDateTime at(QDate(2025, 6, 5), QTime(9, 0), Clock::zone());
    sql(alertPath(), "INSERT INTO ADBAlerts (tovraAlertID, Status) VALUES ('stale', 'Active')");
    bridge.clearCalls();
    model.arrAlerts = { alarmRecord("a", at), alarmRecord("b", at.addSecs(60)) };
    model.dispatchEvent(QString(AppModelEvent::GET_ALERTS));
    model.arrAlerts = { alarmRecord("d", at), alarmRecord("c", at.addSecs(60)) };
    model.dispatchEvent(QString(AppModelEvent::GET_ALERTS));
    settle();

    QStringList written;
    for (const auto &r :
        sql(alertPath(), "SELECT tovraAlertID FROM ADBAlerts ORDER BY AlertID").rows)
        written << r.value("tovraAlertID").toString();
    EXPECT_EQ(written, (QStringList { "d", "c" }));
    EXPECT_EQ(callsOf("Alarm", "setAlarm").size(), 2);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('\n').toStdString();
}

// The refresh makes the hand-off rows ahead with its records; they stand in
// for the list's own rows only for that very list, in that zone.
TEST_F(TOVRATest, RowsMadeAheadServeOnlyTheListTheyWereMadeFor)
{
    runAll();
    const QDateTime at(QDate(2025, 6, 5), QTime(9, 0), Clock::zone());
    const QVariantList list { alarmRecord("own", at) };
    struct Case
    {
        const char *name;
        QVariantList handedOver;
        QByteArray zone; // empty: the clock's
        QString written;
    };
    const Case cases[] = {
        { "the same list", list, {}, "ahead" },
        { "an equal list made apart", { alarmRecord("own", at) }, {}, "own" },
        { "the same list in another zone", list, "Asia/Tokyo", "own" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlarmHandOff::keepRows(
            list, Clock::zone(), { AlarmHandOff::rowFor(alarmRecord("ahead", at), Clock::zone()) });
        std::optional<ScopedClock> otherZone;
        if (!c.zone.isEmpty())
            otherZone.emplace(Clock::nowUtc(), c.zone);
        AlarmHandOff::handOver(c.handedOver);
        settle();
        const auto rows = sql(alertPath(), "SELECT tovraAlertID FROM ADBAlerts").rows;
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().value("tovraAlertID").toString(), c.written);
    }
}

// ---- Launch report ----

TEST_F(TOVRATest, LaunchReportIsSentOnceForAValidDescriptionOnly)
{
    struct Case
    {
        const char *name;
        QList<Interface> network;
        QString description;
        QString userId;
        QString sent; // "" for none
    };
    const Case cases[] = {
        { "online, nobody signed in", kOnline, "Pixel 7 Android 14", "",
            "APP_LAUNCH_INFO^" + kMac + "^Pixel 7 Android 14^0" },
        { "online, signed in", { { "mobile", true, kMac } }, "Moto G", "u-42",
            "APP_LAUNCH_INFO^" + kMac + "^Moto G^u-42" },
        { "empty description", kOnline, "", "", "" },
        { "blank description", kOnline, "  \t ", "", "" },
        { "description with a caret", kOnline, "Pixel^7", "", "" },
        { "description with a line break", kOnline, "Pixel\n7", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        // Every case has to be a first start of its own. The connections are dropped before the
        // files are removed, so that none stays open on a deleted database, and the model fields
        // are cleared because they outlive the application object.
        DatabaseConnectionManager::destroyInstance();
        QFile::remove(mainPath());
        QFile::remove(alertPath());
        stage.screens()->popScreen();
        model.appLaunchAnimation = 0;
        model.deviceName.clear();
        interfaces = c.network;
        app = std::make_unique<TOVRA>(
            stage, TOVRA::Parts { [this] { return interfaces; }, &notice });
        bridge.clearCalls();

        runAll();
        ASSERT_EQ(callsOf("VoiceInput", "getDeviceInfo").size(), 1);
        EXPECT_TRUE(registers().isEmpty()) << "nothing before the description arrives";

        // Set after the request went out and before the answer comes: the report must use the user
        // known when the description arrives, not the one at start-up.
        model.gcmRegisteredUserID = c.userId;
        bridge.notify("VoiceInput", "DEVICE_INFO", c.description);
        const QStringList expected
            = c.sent.isEmpty() ? QStringList {} : QStringList { "Register(" + c.sent + ')' };
        EXPECT_EQ(registers(), expected);
        EXPECT_EQ(model.deviceName, c.sent.isEmpty() ? QString() : c.description);

        // The first answer decides; later answers and loads report nothing.
        bridge.notify("VoiceInput", "DEVICE_INFO", "Another Device");
        // Neither a second answer nor another load may send anything, and that holds after a
        // rejected description too. The expected list therefore stays the same and the request
        // count stays at one.
        model.dispatchEvent(QString(AppModelEvent::INSERT_LAUNCH_INFO));
        QCoreApplication::processEvents();
        EXPECT_EQ(registers(), expected);
        EXPECT_EQ(callsOf("VoiceInput", "getDeviceInfo").size(), 1);
    }
}

// Whether to report is decided at the first load and holds for the run. Coming online later, a
// second load event and even an unrequested description change nothing.
TEST_F(TOVRATest, OfflineAtTheFirstLoadSendsNothingInThisRun)
{
    interfaces = kOffline;
    runAll();
    interfaces = kOnline;
    notice.notifyChanged();
    ASSERT_TRUE(model.bNetConnected);
    model.dispatchEvent(QString(AppModelEvent::INSERT_LAUNCH_INFO));
    bridge.notify("VoiceInput", "DEVICE_INFO", "Pixel 7");
    EXPECT_TRUE(callsOf("VoiceInput", "getDeviceInfo").isEmpty());
    EXPECT_TRUE(registers().isEmpty());
    EXPECT_EQ(model.deviceName, "");
}

// ---- The window ----

// A desktop window resized by hand is laid out for its new size as a turned
// phone is: what the start wrote from the size follows it, whichever screen
// is on top, and the density class stays the profile's.
TEST_F(TOVRATest, AResizedWindowIsLaidOutForItsNewSize)
{
    placeSeedDatabase();
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    interfaces = kOffline;
    stage.show();
    runAll();
    ASSERT_TRUE(homeAlone());
    auto *home = qobject_cast<Homescreen *>(stage.screens()->activeScreen());
    ASSERT_NE(home, nullptr);

    stage.resize(640, 900);
    settle();
    EXPECT_EQ(home->header()->width(), 640);
    EXPECT_EQ(home->drawer()->width(), 448) << "the menu takes 70% of the shorter side";
    EXPECT_EQ(model.stageWidth, 640);
    EXPECT_EQ(model.stageHeight, 900);

    // The home screen hides under the week schedule and hears no resize.
    stage.screens()->pushScreen(UiRegistry::screen(DayWeekView::NAME));
    settle();
    stage.resize(1400, 900);
    settle();
    const auto *header = stage.screens()->activeScreen()->findChild<HeaderBase *>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->width(), 1400);
    EXPECT_EQ(model.stageWidth, 900);
    EXPECT_EQ(model.stageHeight, 1400);
    EXPECT_EQ(model.deviceRes, "LOW") << "a wide window of the small phone stays a small phone";
    EXPECT_EQ(model.deviceType, "PHONE");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// ---- Keys ----

class TOVRAKeyTest : public TOVRATest
{
protected:
    int leaves = 0;

    void SetUp() override
    {
        TOVRATest::SetUp();
        // The keys only need a bottom screen of that name.
        HomeStandIn::registerWithUi();
        QObject::connect(&stage, &Stage::leaveRequested, &recorder, [this] { ++leaves; });
        // Keys need no databases.
        app->addedToStage();
        // Opened for real, the download pop-up starts a retrieval; the keys
        // only look at its name.
        UiRegistry::registerPopup(
            QStringLiteral("DownloadingSharedNotePopup"), [](const QVariant &data) {
                return new PlaceholderPopup(QStringLiteral("DownloadingSharedNotePopup"), data);
            });
    }

    void pushScreens(const QStringList &names)
    {
        for (const QString &name : names)
            stage.screens()->pushScreen(UiRegistry::screen(name));
    }
    // Each pop-up opens on the active screen, so the screens have to be pushed first. The last
    // name ends up on top.
    void openPopups(const QStringList &names)
    {
        for (const QString &name : names)
            UiRegistry::createPopup(name)->open(stage.screens()->activeScreen());
    }
    // Clears the model's pop-ups first, then any still open on the stage, then the screens.
    // Objects released with deleteLater() normally wait for an event loop, which is not running
    // here, so their deletion is forced. Otherwise leftovers of one case could still listen during
    // the next.
    void clearStack()
    {
        model.clearPopups();
        for (Popup *p : stage.popups()->popups())
            p->close();
        while (stage.screens()->length() > 0)
            stage.screens()->popScreen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Pins down which rule wins when several could apply. Pop-ups come before screens, a running note
// share before closing a pop-up, and the loading notice before any screen is left. The
// unloadListenIn event is expected only once the key gets as far as an existing screen that is not
// loading.
TEST_F(TOVRAKeyTest, BackFollowsTheRulesInOrder)
{
    struct Case
    {
        QString name;
        QStringList screens; // bottom first
        QStringList popups; // bottom first
        std::function<void(AppModel &)> flags;
        QStringList screensAfter;
        QStringList popupsAfter;
        QStringList toasts;
        QStringList broadcasts;
        // Whether "unloadListenIn" was raised. It stays false wherever a pop-up, a loading screen
        // or an empty stack ends the handling earlier.
        bool listenInClosed;
        int leaves;
    };
    const auto none = [](AppModel &) {};
    const QStringList home { "Homescreen" };
    const QString back = "BACK_CLICKED/NOTE_EDIT";
    QList<Case> cases {
        { "an unprotected pop-up on top closes, alone", home, { "SyncPopup", "TagsPopup" }, none,
            home, { "SyncPopup" }, {}, {}, false, 0 },
        { "a note share running closes nothing", home, { "TagsPopup" },
            [](AppModel &m) { m.isSharingNote = true; }, home, { "TagsPopup" }, {}, {}, false, 0 },
        { "PDF export under the note editor", { "Homescreen", "CreateNoteView" },
            { "PdfProgress", "TagsPopup" }, none, { "Homescreen", "CreateNoteView" },
            { "PdfProgress", "TagsPopup" }, { "Please wait... PDF export in progress.." }, {},
            false, 0 },
        { "PDF export elsewhere closes like any pop-up", home, { "PdfProgress" }, none, home, {},
            {}, {}, false, 0 },
        { "a screen still loading", { "Homescreen", "PlainListView" }, {},
            [](AppModel &m) { m.isScreenLoading = true; }, { "Homescreen", "PlainListView" }, {},
            { "Wait.. View is loading.." }, {}, false, 0 },
        { "home with its menu open", home, {}, [](AppModel &m) { m.isHomeMenuOpen = true; }, home,
            {}, {}, { back }, true, 0 },
        { "home alone with its menu closed leaves", home, {}, none, home, {}, {}, {}, true, 1 },
        { "a lone screen other than home stays", { "PlainListView" }, {}, none, { "PlainListView" },
            {}, {}, {}, true, 0 },
        { "any other screen is popped", { "Homescreen", "PlainListView" }, {}, none, home, {}, {},
            {}, true, 0 },
        { "no screen at all: home comes, and the default leaves", {}, {}, none, home, {}, {}, {},
            false, 1 },
    };
    // TagsPopup lies underneath on purpose. It would close if it were on top, so finding both
    // afterwards shows that the key neither closes the protected one nor reaches past it.
    for (const char *name : { "SyncPopup", "RatingPopup", "GCMRegisterPopup", "AttachChatItemPopup",
             "DownloadingSharedNotePopup" })
        cases.append({ QStringLiteral("%1 on top closes nothing").arg(name), home,
            { "TagsPopup", name }, none, home, { "TagsPopup", name }, {}, {}, false, 0 });
    // The tag, chat and profile screens drop the bus they find and answer
    // back themselves; only the application's side of the key is looked at
    // here.
    for (const char *name : { "ContextClueView", "UserChatView", "ProfileView" })
        UiRegistry::registerScreen(name, [name] { return new PlaceholderScreen(name); });
    for (const char *name : { "ContextClueView", "CreateNoteView", "UserChatView", "ProfileView" })
        cases.append({ QStringLiteral("%1 decides for itself").arg(name), { "Homescreen", name },
            {}, none, { "Homescreen", name }, {}, {}, { back }, true, 0 });

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        clearStack();
        pushScreens(c.screens);
        openPopups(c.popups);
        // Flags are set after the screens and pop-ups are up, because showing a screen may change
        // them, as a home screen does with its menu. The recorders are cleared last for the same
        // reason, so that only the key's effects are compared.
        model.isScreenLoading = model.isHomeMenuOpen = model.isSharingNote = false;
        c.flags(model);
        bridge.clearCalls();
        appEvents.clear();
        broadcasts.clear();
        leaves = 0;

        stage.pressKey(Qt::Key_Back);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QStringList after;
        // Only the top name can be read, so the stack is taken apart from the top, and each name
        // is put in front to get the bottom-first order of the table.
        for (int n = stage.screens()->length(); n > 0; --n) {
            after.prepend(stage.screens()->activeScreenName());
            stage.screens()->popScreen();
        }
        EXPECT_EQ(after, c.screensAfter);
        EXPECT_EQ(popupNames(), c.popupsAfter);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(broadcasts, c.broadcasts);
        EXPECT_EQ(appEvents.contains("unloadListenIn"), c.listenInClosed);
        EXPECT_EQ(leaves, c.leaves);
    }
    clearStack();
}

// Back drops the focus even when it does nothing else. SyncPopup is one of the pop-ups it leaves
// open, so the field's screen stays in place and the focus cannot be lost merely because that
// screen went away.
TEST_F(TOVRAKeyTest, BackTakesTheKeyboardFocusAway)
{
    pushScreens({ "Homescreen" });
    openPopups({ "SyncPopup" }); // nothing else happens
    auto *field = new QLineEdit(stage.screens()->activeScreen());
    stage.show();
    QApplication::setActiveWindow(&stage);
    // A widget only gets keyboard focus in the active window, so setFocus() would have no visible
    // effect before this point.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));

    stage.pressKey(Qt::Key_Back);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(stage.isSoftKeyboardOpen());
    clearStack();
}

// The application only announces Enter through the model and leaves the screens as they are;
// acting on it is up to the listeners.
TEST_F(TOVRAKeyTest, EnterRaisesEnterPressAndOtherKeysNothing)
{
    pushScreens({ "Homescreen", "PlainListView" });
    const std::pair<int, int> keys[] = {
        { Qt::Key_Return, 1 },
        { Qt::Key_Enter, 1 },
        { 10, 1 }, // a line feed
        { Qt::Key_A, 0 },
        { Qt::Key_Space, 0 },
    };
    for (const auto &[key, raised] : keys) {
        SCOPED_TRACE(key);
        appEvents.clear();
        stage.pressKey(key);
        // Builds a list with the given number of entries: one "enterPress" for 1 and an empty list
        // for 0. The comparison also fails if a key raises unloadListenIn.
        EXPECT_EQ(appEvents, QStringList(raised, "enterPress"));
        EXPECT_EQ(stage.screens()->length(), 2) << "the key is left to the stage";
    }
    appEvents.clear();
    stage.pressKey(Qt::Key_Back);
    EXPECT_FALSE(appEvents.contains("enterPress"));
    clearStack();
}

} // namespace
