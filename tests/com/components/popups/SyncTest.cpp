#include "com/components/popups/Sync.h"

#include "DropboxStandIn.h"
#include "com/TOVRA.h"
#include "com/components/HomeScreenHeader.h"
#include "com/components/SearchBar.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/SyncPopupName.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateUtils.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/SyncRun.h"
#include "com/utils/sync/ValidateDropBoxAccount.h"
#include "network/DropboxClient.h"
#include "network/NetworkChangeNotice.h"
#include "storage/ProtectedStorage.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/AppForeground.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QDateTime>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString Key = QStringLiteral("standinkey00001");
const QString Secret = QStringLiteral("standinsecret01");
// Lets a test count how often an access token was asked for.
const QString AccessTokenPath = QStringLiteral("/1/oauth/access_token");

class SyncTest : public MainDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Declared before standIn, so the directory is still there when the server that uses it is
    // destroyed.
    QTemporaryDir standInDir;
    std::unique_ptr<DropboxStandIn> standIn;
    // The owner under which all listeners are added, so that TearDown can remove them with one
    // call on each dispatcher.
    QObject recorder;
    QStringList errors; // "ON_ERROR" texts
    QStringList appEvents; // "SYNC_STARTED", "SYNC_ERROR", "GetAlerts"
    QList<QUrl> browsed;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        // Needs the home directory of the base fixture, so it comes after the base's SetUp. Token
        // records then go to a file there.
        ProtectedStorage::useFileStore(home.filePath(QStringLiteral("private")));
        qputenv("TOVRA_DROPBOX_APP_KEY", Key.toUtf8());
        qputenv("TOVRA_DROPBOX_APP_SECRET", Secret.toUtf8());
        standIn = std::make_unique<DropboxStandIn>(standInDir.path(), Key, Secret);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which
        // copes with a stage that was never made.
        ASSERT_TRUE(standIn->start()) << standIn->errorText().toStdString();

        model.clearPopups();
        model.isLinkedToDropbox = false;
        model.bSyncRunning = model.folderCreated = model.isNewDevice = false;
        // The device counts as online through Wi-Fi alone. With bNetConnected left false, a test
        // goes offline just by clearing bWIFIConnected.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        model.SyncStatus = QString();
        model.DBRev_Local = model.DBRev_Cloud = model.DBRev_New = model.LastSyncedOn = QString();
        model.dropAPI = nullptr;
        // No real browser: the pages asked for are only kept.
        SystemBrowser::setOpener([this](const QUrl &url) {
            browsed << url;
            return true;
        });
        makeStage("phone-high");
        Sync::registerWithUi();

        TovraEvent::getInstance().addEventListener(
            TovraEvent::ON_ERROR, &recorder, [this](const TovraAbstractEvent &e) {
                // dataAs gives null when the event carries other data, and such an event is not
                // recorded.
                if (const auto *error = e.dataAs<ErrorDataClass>())
                    errors << error->strErrorMsg;
            });
        for (QLatin1StringView type :
            { AppModelEvent::SYNC_STARTED, AppModelEvent::SYNC_ERROR, AppModelEvent::GET_ALERTS })
            model.addEventListener(
                type, &recorder, [this](const AppModelEvent &e) { appEvents << e.type(); });
    }

    void TearDown() override
    {
        // The opener captures this fixture or, in one test, locals of the test body that are gone
        // by now, so it must not stay set.
        SystemBrowser::setOpener(nullptr);
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A test may leave a run held at a hanging request. The current run is process-wide and
        // would otherwise reach into the next test.
        SyncRun::end(SyncRun::current());
        settleMainConnection(kWaitMs);
        model.removeEventListeners(&recorder);
        TovraEvent::getInstance().removeEventListeners(&recorder);
        model.clearPopups();
        model.isLinkedToDropbox = model.bSyncRunning = false;
        model.bWIFIConnected = model.bNetConnected = false;
        model.SyncStatus = QString();
        // The size tests go through several density classes, so the usual one is put back.
        model.deviceRes = ResolutionManager::HIGH;
        PendingSyncFiles::clear();
        standIn.reset();
        qunsetenv("TOVRA_DROPBOX_APP_KEY");
        qunsetenv("TOVRA_DROPBOX_APP_SECRET");
        ProtectedStorage::reset();
        MainDbFixture::TearDown();
    }

    void makeStage(const char *profile, Qt::Orientation orientation = Qt::Vertical)
    {
        // The old stage goes before the new one is made. A plain assignment would build the new
        // stage first, and two stages would exist side by side around the one pop-up stack in
        // AppModel.
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // A linked device: the token record the linking stored.
    void storeTokens()
    {
        // The request token pair comes first, then the access token pair. The call also sets
        // isLinkedToDropbox, which the next line confirms.
        ConfigDAO().insertDropboxKeyInfo("rq-key", "rq-secret", "ac-key", "ac-secret");
        ASSERT_TRUE(model.isLinkedToDropbox);
    }

    // Opened as the home screen and the sign-in pop-up open it: by name. Its
    // client talks to the stand-in.
    QPointer<Sync> openSync(const QVariant &data = {})
    {
        auto *popup = qobject_cast<Sync *>(
            UiRegistry::createPopup(QString::fromLatin1(SYNC_POPUP_NAME), data));
        EXPECT_NE(popup, nullptr) << "the real pop-up answers to its name";
        if (!popup)
            return nullptr;
        popup->open(stage->screens()->activeScreen(), true);
        if (DropboxClient *client = popup->client()) {
            const QUrl base(standIn->baseUrl());
            client->setBaseAddresses(base, base, base);
        }
        // Returned as a QPointer, so a test can see the pop-up's deletion as null.
        return popup;
    }

    // What the user sees of the buttons: a name when shown and enabled, in
    // brackets when shown but disabled, nothing when hidden; then "busy"
    // while the busy strip shows.
    static QString view(const Sync *popup)
    {
        // The order is fixed: Link, Start, Skip, then busy. So "(Start) Skip busy" means that Link
        // is hidden, Start is disabled, Skip can be pressed and the strip shows.
        QStringList seen;
        for (const QPushButton *b : { popup->btnLink(), popup->btnStart(), popup->btnSkip() }) {
            if (!b->isVisible())
                continue;
            seen << (b->isEnabled() ? b->text() : u'(' + b->text() + u')');
        }
        if (popup->hgLoading()->isVisible())
            seen << QStringLiteral("busy");
        return seen.join(u' ');
    }

    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray) {
            // Null entries are passed over, so an empty list means that no pop-up is on the stack.
            if (p)
                names << p->objectName();
        }
        return names;
    }

    // Sends what a run sends at its end. Another word, such as DB_UPLOADED, goes out as the same
    // event but must not complete the pop-up.
    static void complete(const QString &word = QStringLiteral("SYNC_COMPLETED"))
    {
        TovraEvent::getInstance().broadcast(TovraEvent::SYNC_COMPLETED, DBStatusClass { word });
    }

    // A run stands in for the one the validator begins on Start, unless it
    // began one itself; the stand-in holds its first request, so it stays.
    void runGoingOn(Sync *popup)
    {
        // hangAt counts requests from 1 over the server's whole life, so the next one is
        // requestCount() + 1: after three requests, the fourth is held.
        standIn->hangAt(standIn->requestCount() + 1);
        QTest::mouseClick(popup->btnStart(), Qt::LeftButton);
        if (!SyncRun::running()) {
            // begin() gives the new run's id, and 0 would mean that no run began.
            ASSERT_NE(SyncRun::begin(), 0);
        }
    }
};

// --- what the user sees, state by state ---------------------------------------

enum class Act { Link, Return, Start, Started, Error, Linked };

TEST_F(SyncTest, TheButtonsFollowTheStatesOfLinkingAndRunning)
{
    // acts are played in order on a freshly opened pop-up; view and syncRunning are what must hold
    // after the last of them.
    struct Case
    {
        const char *name;
        bool linked;
        QList<Act> acts;
        const char *view;
        bool syncRunning;
    };
    // bSyncRunning turns true with the first press of Link or Start and stays true after an error;
    // only closing clears it. What an error brings back depends on the tokens: with Linked among
    // the acts they are stored, so Start returns; without it Link returns.
    const QList<Case> cases {
        { "unlinked, idle", false, {}, "Link Skip", false },
        { "linking: browser", false, { Act::Link }, "(Link) Skip busy", true },
        { "linking: back in the app", false, { Act::Link, Act::Return }, "(Start) Skip busy",
            true },
        { "linking succeeded, its run began", false,
            { Act::Link, Act::Return, Act::Linked, Act::Started }, "(Start) (Skip) busy", true },
        { "after a failed linking", false, { Act::Link, Act::Return, Act::Error }, "Link Skip",
            true },
        { "a return after a failed linking leaves Link", false,
            { Act::Link, Act::Error, Act::Return }, "Link Skip", true },
        { "a run after linking failed: Start, not Link", false,
            { Act::Link, Act::Return, Act::Linked, Act::Started, Act::Error }, "Start Skip", true },
        { "linked, idle", true, {}, "Start Skip", false },
        { "linked, a return changes nothing", true, { Act::Return }, "Start Skip", false },
        { "running", true, { Act::Start }, "(Start) (Skip) busy", true },
        { "after a failed run", true, { Act::Start, Act::Error }, "Start Skip", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts unlinked. The record has to be removed or stored before the opening, as
        // the pop-up takes up its tokens then.
        ProtectedStorage::instance().remove(QString(ConfigDAO::DROPBOX_INFO));
        model.isLinkedToDropbox = false;
        if (c.linked)
            storeTokens();
        QPointer<Sync> popup = openSync();
        ASSERT_TRUE(popup);
        for (Act act : c.acts) {
            switch (act) {
            case Act::Link:
                QTest::mouseClick(popup->btnLink(), Qt::LeftButton);
                break;
            case Act::Return:
                // Plays the user coming back from the browser to the app.
                AppForeground::notifyReturned();
                break;
            case Act::Start:
                QTest::mouseClick(popup->btnStart(), Qt::LeftButton);
                break;
            case Act::Started:
                // Only the event is sent. No real run stands behind it, so this case depends on
                // the pop-up's reaction alone.
                model.dispatchEvent(QString(AppModelEvent::SYNC_STARTED));
                break;
            case Act::Error:
                // The run is ended before the event, because the pop-up keeps Start disabled after
                // an error for as long as a run is still going.
                SyncRun::end(SyncRun::current());
                model.dispatchEvent(QString(AppModelEvent::SYNC_ERROR));
                break;
            case Act::Linked:
                // Stores the tokens while the pop-up is open, as a linking that succeeds does.
                storeTokens();
                break;
            }
        }
        EXPECT_EQ(view(popup), QString::fromLatin1(c.view));
        EXPECT_EQ(model.bSyncRunning, c.syncRunning);
        EXPECT_EQ(stackNames(), QStringList { "SyncPopup" });
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(popup) << "closed pop-ups go";
        EXPECT_FALSE(model.bSyncRunning);
    }
}

TEST_F(SyncTest, ALinkedDeviceHasItsStoredTokensInTheClientBeforeStart)
{
    storeTokens();
    // Leftovers of an earlier run. Opening must clear them, or the next run would start from old
    // revisions and an old status text.
    model.isNewDevice = true;
    model.DBRev_Cloud = model.DBRev_New = QStringLiteral("old");
    model.folderCreated = true;
    model.SyncStatus = QStringLiteral("Sync Completed");
    // A sign-in handed tokens over: they are kept, and go nowhere.
    QPointer<Sync> popup
        = openSync(QVariantMap { { "fromTovraLogin", true }, { "reqTokenKey", "h1" },
            { "reqTokenSecret", "h2" }, { "accTokenKey", "h3" }, { "accTokenSecret", "h4" } });
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->fromTovraLogin);
    EXPECT_EQ(popup->accTokenKey, "h3");

    DropboxClient *client = popup->client();
    ASSERT_NE(client, nullptr);
    // AppModel points at the pop-up's own client, so this pointer has to be cleared when the
    // pop-up goes.
    EXPECT_EQ(model.dropAPI, client);
    // These values come from the stored record, not from the h1 to h4 that were handed over.
    EXPECT_EQ(client->accessTokenKey(), "ac-key");
    EXPECT_EQ(client->accessTokenSecret(), "ac-secret");
    EXPECT_EQ(client->requestTokenKey(), "rq-key");
    EXPECT_EQ(client->requestTokenSecret(), "rq-secret");
    ValidateDropBoxAccount *validator = popup->validator();
    // The validator keeps its own copy of the four token values, so both places are checked.
    EXPECT_EQ(validator->accTokenKey, "ac-key");
    EXPECT_EQ(validator->accTokenSecret, "ac-secret");
    EXPECT_EQ(validator->reqTokenKey, "rq-key");
    EXPECT_EQ(validator->reqTokenSecret, "rq-secret");

    EXPECT_FALSE(model.isNewDevice);
    EXPECT_EQ(model.DBRev_Cloud, "");
    EXPECT_EQ(model.DBRev_New, "");
    EXPECT_FALSE(model.folderCreated);
    EXPECT_EQ(popup->labMessage()->text(), "") << "the last run's text is gone";
    // Lets whatever the opening has queued run first, so a request sent a moment late would still
    // be counted below.
    QCoreApplication::processEvents();
    // Whatever the push wrapper says at its start, no request goes to the app's server.
    for (const auto &call : bridge.callsTo("GCM"))
        EXPECT_NE(call.function, "Register") << call.text().toStdString();
    EXPECT_EQ(standIn->requestCount(), 0) << "nothing goes to Dropbox before Start";
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
}

TEST_F(SyncTest, TheTokenStoreDecidesWhatTheClientHolds)
{
    struct Case
    {
        const char *name;
        const char *record; // nullptr: none stored
        bool linked;
        bool newDevice;
        QStringList toasts;
    };
    // isNewDevice follows the linked flag and not the record: a linked device without a readable
    // record is no new device. In all three cases the client and the validator hold empty tokens,
    // but only the damaged record brings a toast.
    const QList<Case> cases {
        { "unlinked: a new device", nullptr, false, true, {} },
        { "linked, nothing readable stored", nullptr, true, false, {} },
        { "a damaged record", "not a record", true, false, { "Dropbox Info DAO Error..." } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProtectedStorage::instance().remove(QString(ConfigDAO::DROPBOX_INFO));
        if (c.record) {
            // Written past ConfigDAO, which would store a well-formed record.
            ASSERT_TRUE(ProtectedStorage::instance().write(
                QString(ConfigDAO::DROPBOX_INFO), QString::fromLatin1(c.record)));
        }
        model.isLinkedToDropbox = c.linked;
        // The toasts are compared as a whole list, so those of the previous case must be gone
        // before the opening can add its own.
        bridge.clearCalls();
        QPointer<Sync> popup = openSync();
        ASSERT_TRUE(popup);
        ASSERT_NE(popup->client(), nullptr);
        EXPECT_EQ(popup->client()->accessTokenKey(), "");
        EXPECT_EQ(popup->validator()->accTokenKey, "");
        EXPECT_EQ(model.isNewDevice, c.newDevice);
        EXPECT_EQ(toasts(), c.toasts);
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- no connection -------------------------------------------------------------

TEST_F(SyncTest, OfflineAtOpeningStartOrReturnSaysSo)
{
    const QString none = QString(Sync::NO_INTERNET);
    struct Case
    {
        const char *name;
        bool linked;
        bool offlineAtOpening;
        QList<Act> acts; // done offline
        const char *view;
        QStringList toasts;
        QStringList errors;
    };
    // Opening offline only toasts. Start and the return from the browser also send an ON_ERROR
    // event with the same text, so both lists are filled there.
    const QList<Case> cases {
        { "at opening", true, true, {}, "Start Skip",
            { "Not connected to any Wifi or data connection..." }, {} },
        { "at Start", true, false, { Act::Start }, "Start Skip", { none }, { none } },
        { "back from the browser", false, false, { Act::Return }, "(Link) Skip busy", { none },
            { none } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProtectedStorage::instance().remove(QString(ConfigDAO::DROPBOX_INFO));
        model.isLinkedToDropbox = false;
        if (c.linked)
            storeTokens();
        model.bWIFIConnected = !c.offlineAtOpening;
        bridge.clearCalls();
        errors.clear();
        QPointer<Sync> popup = openSync();
        ASSERT_TRUE(popup);
        // Pressed while still online, so the linking is under way and waits for the return when
        // the connection drops.
        if (!c.linked)
            QTest::mouseClick(popup->btnLink(), Qt::LeftButton);
        // The connection goes only after the opening, so in the last two cases the opening's own
        // toast does not appear.
        model.bWIFIConnected = false;
        for (Act act : c.acts) {
            if (act == Act::Start)
                QTest::mouseClick(popup->btnStart(), Qt::LeftButton);
            else
                AppForeground::notifyReturned();
        }
        EXPECT_EQ(view(popup), QString::fromLatin1(c.view));
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(errors, c.errors);
        if (c.linked) {
            EXPECT_FALSE(model.bSyncRunning) << "no run began";
        }

        // Online again, the return goes on with the linking.
        model.bWIFIConnected = true;
        AppForeground::notifyReturned();
        // The offline return left the linking waiting, so the same signal now takes it from
        // "(Link) Skip busy" to "(Start) Skip busy". A linked pop-up has nothing to take up and
        // stays as it was.
        EXPECT_EQ(view(popup), QString::fromLatin1(c.linked ? "Start Skip" : "(Start) Skip busy"));
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- linking against the stand-in ----------------------------------------------

TEST_F(SyncTest, LinkThenReturnTakesTheAccessTokenOnceAndStartsTheRun)
{
    // Kept outside the opener, which captures these three by reference and fills them when the
    // pop-up asks for the page.
    QNetworkAccessManager browser;
    QList<QUrl> opened;
    QPointer<QNetworkReply> page;
    // The browser fetches the authorisation page; the stand-in approves on it.
    SystemBrowser::setOpener([&](const QUrl &url) {
        opened << url;
        page = browser.get(QNetworkRequest(url));
        return true;
    });
    // The run the linking starts waits at its first request to Dropbox.
    standIn->hangAt(4);
    // The linking itself takes three requests: for the request token, the authorisation page and
    // the access token. The fourth is therefore the first one of the run, and it hangs so that the
    // state during the run can be looked at.
    QPointer<Sync> popup = openSync();
    ASSERT_TRUE(popup);
    QTest::mouseClick(popup->btnLink(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page && page->isFinished(); }, kWaitMs))
        << "the authorisation page was opened";
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(view(popup), "(Link) Skip busy");

    AppForeground::notifyReturned();
    // Read right after the return, before the event loop can bring the access token: Start
    // replaces Link but cannot be pressed yet.
    EXPECT_EQ(view(popup), "(Start) Skip busy");
    // This event comes once the tokens are stored and the run has begun, so the checks after it
    // need no further wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return appEvents.contains("SYNC_STARTED"); }, kWaitMs));
    EXPECT_EQ(view(popup), "(Start) (Skip) busy");
    EXPECT_TRUE(model.isLinkedToDropbox);
    EXPECT_TRUE(model.isNewDevice) << "the run after a linking is a new device's";
    const auto stored = ConfigDAO::storedDropboxTokens();
    ASSERT_TRUE(stored.has_value());
    // The record and the client must hold the same access token, or the next opening would load
    // another one than this run uses.
    EXPECT_EQ(stored->Access_Key, popup->client()->accessTokenKey());
    EXPECT_FALSE(stored->Access_Key.isEmpty());

    // A second return does nothing.
    AppForeground::notifyReturned();
    // Leaves time for a wrongly repeated token request to reach the server before the requests are
    // counted.
    QTest::qWait(50);
    int accessAsked = 0;
    // Each comparison adds 1 for a matching path and 0 for another.
    for (const auto &r : standIn->requests())
        accessAsked += r.path == AccessTokenPath;
    EXPECT_EQ(accessAsked, 1);
    EXPECT_EQ(view(popup), "(Start) (Skip) busy");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// --- failures during a run -----------------------------------------------------

TEST_F(SyncTest, AFileFaultKeepsStartDisabledUntilTheRunEnds)
{
    storeTokens();
    QPointer<Sync> popup = openSync();
    ASSERT_TRUE(popup);
    // The held request keeps the run alive while faults are reported into it.
    runGoingOn(popup);
    model.SyncStatus = QStringLiteral("Uploading files ...");
    EXPECT_EQ(popup->labMessage()->text(), "Uploading files ...");

    // Called with the status after the pop-up has handled SYNC_ERROR and put its prefix before it,
    // so "Uploading files ..." arrives as "Error while - Uploading files ...".
    const auto text = [](const QString &status) { return "Upload failed\n" + status; };
    // report() tells of a fault but lets the run go on. Skip becomes available, while Start stays
    // disabled as long as the run lasts.
    SyncRun::report(SyncRun::current(), text);
    EXPECT_EQ(appEvents, QStringList { "SYNC_ERROR" });
    EXPECT_EQ(errors, QStringList { "Upload failed\nError while - Uploading files ..." });
    EXPECT_EQ(popup->labMessage()->text(), "Error while - Uploading files ...");
    EXPECT_EQ(view(popup), "(Start) Skip busy") << "the run goes on: no second one";

    // A new step replaces the prefixed text, so the next error carries the prefix once.
    model.SyncStatus = QStringLiteral("Downloading files ...");
    // fail() tells of the fault and also ends the run, which is what gives Start back.
    SyncRun::fail(SyncRun::current(), text);
    EXPECT_EQ(errors.last(), "Upload failed\nError while - Downloading files ...");
    EXPECT_EQ(view(popup), "Start Skip") << "the run ended: Start again";
    EXPECT_TRUE(model.bSyncRunning) << "until the pop-up closes";
}

// --- completion ----------------------------------------------------------------

TEST_F(SyncTest, CompletionStoresTheSyncAndRefreshes)
{
    struct Case
    {
        const char *name;
        QString newRev;
        QStringList dbRevRows;
    };
    const QList<Case> cases {
        { "no new revision: DBRev untouched", "", {} },
        { "a new revision is stored", "rev-42", { "rev-42" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both rows are removed first, so a DBRev row found at the end can only come from this
        // completion.
        ASSERT_TRUE(db.run("DELETE FROM Config WHERE Key IN ('DBRev', 'LastSyncedOn')"));
        storeTokens();
        bridge.clearCalls();
        answers.clear();
        appEvents.clear();
        QPointer<Sync> popup = openSync();
        ASSERT_TRUE(popup);
        // Start sets bSyncRunning, so its being false after the completion is a real change.
        QTest::mouseClick(popup->btnStart(), Qt::LeftButton);
        QPointer<DropboxClient> client = popup->client();
        // Set after the opening, which clears DBRev_New and sets isNewDevice anew.
        model.isNewDevice = true;
        model.DBRev_New = c.newRev;

        complete(QStringLiteral("DB_UPLOADED"));
        EXPECT_TRUE(popup && popup->isOpen()) << "only SYNC_COMPLETED completes";

        // The time is taken before and after, because the clock may pass to the next value during
        // the completion; the stored text must equal one of the two.
        const QString before = DateUtils::GetTimenDate(QDateTime::currentDateTime());
        complete();
        const QString after = DateUtils::GetTimenDate(QDateTime::currentDateTime());
        EXPECT_TRUE(popup.isNull() || !popup->isOpen());
        EXPECT_TRUE(client.isNull()) << "the client went with the pop-up";
        EXPECT_EQ(model.dropAPI, nullptr);
        EXPECT_FALSE(model.bSyncRunning);
        EXPECT_FALSE(model.isNewDevice);
        EXPECT_TRUE(stackNames().isEmpty());
        EXPECT_TRUE(model.LastSyncedOn == before || model.LastSyncedOn == after)
            << model.LastSyncedOn.toStdString();
        EXPECT_EQ(toasts(), QStringList { "Sync completed successfully..." });
        const auto refresh = answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA");
        EXPECT_EQ(refresh.size(), 1);

        // Config is read only after this, so that the completion's writes have been carried out.
        settle();
        // Returns every row found for the key, so an untouched DBRev gives an empty list and a row
        // stored twice would show as two.
        const auto values = [this](const char *key) {
            QStringList out;
            SqliteResult r;
            EXPECT_TRUE(db.run("SELECT Value FROM Config WHERE Key = ?", { key }, &r));
            for (const QVariantMap &row : r.rows)
                out << row.value("Value").toString();
            return out;
        };
        EXPECT_EQ(values("LastSyncedOn"), QStringList { model.LastSyncedOn });
        EXPECT_EQ(values("DBRev"), c.dbRevRows);
        EXPECT_TRUE(QTest::qWaitFor([&] { return appEvents.contains("GetAlerts"); }, kWaitMs))
            << "the alarms were read again";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SyncTest, TheCompletionToastCountsFilesStillPending)
{
    storeTokens();
    // One file each way: the toast gives a single count for uploads and downloads, here 2.
    PendingSyncFiles::add({ PendingSyncFiles::Direction::Up, "PICTURE", "th_a.jpg" });
    PendingSyncFiles::add({ PendingSyncFiles::Direction::Down, "VOICE", "b.aac" });
    QPointer<Sync> popup = openSync();
    ASSERT_TRUE(popup);
    QTest::mouseClick(popup->btnStart(), Qt::LeftButton);
    complete();
    EXPECT_EQ(toasts(),
        QStringList { "Sync completed, 2 file(s) still to be synced...\nThey go with the next "
                      "sync." });
}

// --- closing -------------------------------------------------------------------

TEST_F(SyncTest, ClosingDropsTheClientEndsTheRunAndHearsNothingMore)
{
    // The three ways in which the pop-up can go: by its own button, by a call from outside, or
    // together with the widget that opened it.
    enum class How { Skip, Close, OwnerGone };
    struct Case
    {
        const char *name;
        How how;
        bool running;
    };
    const QList<Case> cases {
        { "Skip on an idle pop-up", How::Skip, false },
        { "Skip after a file fault", How::Skip, true },
        { "removed while running", How::Close, true },
        { "its opener goes", How::OwnerGone, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storeTokens();
        // The pop-up gets an opener of its own, so that deleting the opener does not take the
        // active screen with it. That is why openSync is not used and the addresses are set by
        // hand.
        QPointer<QWidget> owner = new QWidget(stage->screens()->activeScreen());
        auto *made
            = qobject_cast<Sync *>(UiRegistry::createPopup(QString::fromLatin1(SYNC_POPUP_NAME)));
        ASSERT_NE(made, nullptr);
        made->open(owner, true);
        QPointer<Sync> popup = made;
        popup->client()->setBaseAddresses(
            QUrl(standIn->baseUrl()), QUrl(standIn->baseUrl()), QUrl(standIn->baseUrl()));
        QPointer<DropboxClient> client = popup->client();
        if (c.running) {
            runGoingOn(popup);
            // Skip is disabled while a run goes on without a fault. Reporting one enables it, and
            // the run is still going when Skip is pressed.
            if (c.how == How::Skip)
                SyncRun::report(SyncRun::current(), [](const QString &s) { return s; });
        }
        switch (c.how) {
        case How::Skip:
            ASSERT_TRUE(popup->btnSkip()->isEnabled());
            QTest::mouseClick(popup->btnSkip(), Qt::LeftButton);
            break;
        case How::Close:
            popup->close();
            break;
        case How::OwnerGone:
            delete owner.data();
            break;
        }
        // The pop-up goes by a deferred delete in some of these ways, so the queue is emptied
        // before the pointers are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull());
        EXPECT_TRUE(client.isNull());
        EXPECT_EQ(model.dropAPI, nullptr);
        EXPECT_FALSE(model.bSyncRunning);
        // Closing has to end the run too, or its held request would go on without a client.
        EXPECT_FALSE(SyncRun::running());
        EXPECT_TRUE(stackNames().isEmpty());

        // Nothing of the pop-up answers any more.
        model.SyncStatus = QStringLiteral("Step");
        // An open pop-up would turn this status into "Error while - Step".
        model.dispatchEvent(QString(AppModelEvent::SYNC_ERROR));
        EXPECT_EQ(model.SyncStatus.value(), "Step") << "no prefix from a closed pop-up";
        bridge.clearCalls();
        // Offline, a return to the app makes an open pop-up toast, and so does a completion. Both
        // are sent here, and no toast may come.
        model.bWIFIConnected = false;
        AppForeground::notifyReturned();
        complete();
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
        model.bWIFIConnected = true;
        model.SyncStatus = QString();
        // The pointer is already null when the owner's deletion was what closed the pop-up.
        if (owner)
            delete owner.data();
    }
}

// --- the back key and the search bar -------------------------------------------

TEST_F(SyncTest, TheBackKeyAndASearchLeaveItOpen)
{
    // With a notice driven by hand and an empty interface list, the machine's own network does not
    // decide what the app sees.
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    HomeStandIn::registerWithUi();
    TOVRA app(*stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
    app.addedToStage();
    // Registered after the app's start-up, so the name leads to the real pop-up whatever that
    // start-up has registered.
    Sync::registerWithUi();
    storeTokens();
    // The search bar is open with a text when the pop-up comes up.
    auto *header = new HomeScreenHeader(stage.get());
    header->setGeometry(0, 0, stage->width(), 60);
    header->show();
    header->searchTapped();
    ASSERT_NE(model.ctrlSearch, nullptr);
    // With a text in the bar, the tap on its icon below is a real search and not an empty one.
    model.ctrlSearch->srchText->setText(QStringLiteral("weekend trip"));
    QPointer<Sync> popup = openSync();
    ASSERT_TRUE(popup);

    // Two presses, as the open search bar could take the first of them; the pop-up must outlast
    // the second as well.
    for (int i = 0; i < 2; ++i)
        stage->pressKey(Qt::Key_Back);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(stackNames(), QStringList { "SyncPopup" });

    model.ctrlSearch->searchTapped(); // its search icon
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(view(popup), "Start Skip");
    // The search must not change the screen beneath the pop-up either.
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen") << "no search under it";
    popup->close();
}

// --- sizes ---------------------------------------------------------------------

TEST_F(SyncTest, SizeAndPlaceFollowTheScreenAndItsDensity)
{
    // size is the whole pop-up, buttonHeight the height of Start, and logo the width of the logo's
    // picture, all in pixels.
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
        QSize size;
        int buttonHeight;
        int logo;
    };
    // Turning a profile swaps width and height, 432 by 480 becoming 480 by 432, while button
    // height and logo stay the same, as they hang on the density class.
    const QList<Case> cases {
        { "phone-low", Qt::Vertical, { 432, 480 }, 50, 114 },
        { "phone-low", Qt::Horizontal, { 480, 432 }, 50, 114 },
        { "phone-high", Qt::Vertical, { 540, 614 }, Sync::sizesFor("HIGH").buttonHeight, 128 },
        { "phone-very-very-high", Qt::Vertical, { 864, 1056 }, 95, 256 },
        { "phone-very-very-high", Qt::Horizontal, { 1056, 864 }, 95, 256 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.profile)
            + (c.orientation == Qt::Horizontal ? " landscape" : " portrait"));
        makeStage(c.profile, c.orientation);
        QPointer<Sync> popup = openSync();
        ASSERT_TRUE(popup);
        QCoreApplication::processEvents();
        EXPECT_EQ(popup->size(), c.size);
        const QSize stageSize = stage->size();
        // Centred with whole-number division, so an odd remainder puts the extra pixel to the
        // right or below.
        EXPECT_EQ(popup->pos(),
            QPoint((stageSize.width() - c.size.width()) / 2,
                (stageSize.height() - c.size.height()) / 2));
        EXPECT_EQ(popup->btnStart()->height(), c.buttonHeight);
        EXPECT_EQ(popup->imgLogo()->pixmap().width(), c.logo);

        // Turned, it is sized and centred again.
        stage->setOrientation(c.orientation == Qt::Vertical ? Qt::Horizontal : Qt::Vertical);
        // The new size is applied through the event loop, so it is read only after this.
        QCoreApplication::processEvents();
        EXPECT_EQ(popup->size(), c.size.transposed());
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A run going with its step's text: the tallest the pop-up gets. On every
// profile, upright and turned, each part shows whole without a scroll, and the
// logo keeps its class's size wherever the parts and their margins leave it
// room.
TEST_F(SyncTest, DuringARunEveryPartShowsWholeOnEveryProfile)
{
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
        // True where the logo must have the full size of its density class; where false, it may
        // shrink to make room, but to no less than half.
        bool logoWhole;
    };
    const QList<Case> cases {
        { "phone-low", Qt::Vertical, true },
        { "phone-low", Qt::Horizontal, false },
        { "phone-high", Qt::Vertical, true },
        { "phone-high", Qt::Horizontal, false },
        { "phone-very-high", Qt::Vertical, true },
        { "phone-very-high", Qt::Horizontal, true },
        { "phone-very-very-high", Qt::Vertical, true },
        { "phone-very-very-high", Qt::Horizontal, false },
        { "tablet-medium", Qt::Vertical, true },
        { "tablet-medium", Qt::Horizontal, true },
    };
    // Stored once for all cases, as nothing in the loop unlinks the device.
    storeTokens();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.profile)
            + (c.orientation == Qt::Horizontal ? " landscape" : " portrait"));
        makeStage(c.profile, c.orientation);
        QPointer<Sync> popup = openSync();
        ASSERT_TRUE(popup);
        runGoingOn(popup);
        // The step's text takes up room of its own, so the layout has to settle before the parts
        // are measured.
        model.SyncStatus = QStringLiteral("Uploading pictures ...");
        QCoreApplication::processEvents();
        // Confirms that both buttons and the busy strip show; with one of them hidden the layout
        // would not be the tallest.
        ASSERT_EQ(view(popup), "(Start) (Skip) busy");

        auto *scroll = popup->findChild<QScrollArea *>();
        ASSERT_TRUE(scroll);
        const QRect seen = scroll->viewport()->rect();
        // The list's type is spelled out because the parts have different pointer types, from
        // which none could be deduced.
        for (QWidget *part : std::initializer_list<QWidget *> { popup->imgLogo(), popup->labTitle(),
                 popup->labMessage(), popup->hgLoading(), popup->btnStart(), popup->btnSkip() }) {
            SCOPED_TRACE(part->objectName().toStdString());
            ASSERT_TRUE(part->isVisible());
            // The part's rectangle in the viewport's coordinates. Since seen must contain all of
            // it, a part cut off by even one row of pixels fails, and so does one that needs
            // scrolling.
            const QRect at(part->mapTo(scroll->viewport(), QPoint()), part->size());
            EXPECT_TRUE(seen.contains(at))
                << "at " << at.top() << ".." << at.bottom() << " in 0.." << seen.bottom();
        }
        // Looked up by the density class of the current stage, so the expected size changes with
        // the profile.
        const int classLogo = Sync::sizesFor(model.deviceRes).logo;
        const int logo = popup->imgLogo()->pixmap().height();
        if (c.logoWhole)
            EXPECT_EQ(logo, classLogo);
        else
            EXPECT_GE(logo, classLogo / 2);
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // runGoingOn begins a run only when none is going, so none may carry over into the next
        // case.
        SyncRun::end(SyncRun::current());
    }
}

} // namespace
