// Pushed notices on the browse screens other than home: each screen routes
// them by the rules they share, through its own push wrapper.

#include "com/components/popups/AlertPopup.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/views/DayWeekView.h"
#include "com/views/LocationsView.h"
#include "com/views/NotebookContextView.h"
#include "com/views/ShowAllView.h"
#include "storage/ProtectedStorage.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QTest>
#include <memory>

namespace {

AppModel &model()
{
    return AppModel::getInstance();
}

// One run of the whole suite: which registered screen to open and what data to push it with.
struct ScreenCase
{
    const char *name;
    const char *mode; // the Mode it is pushed with; null: no data
};

// GoogleTest finds this overload by its name and uses it to print the parameter in messages, where
// it would otherwise dump the raw bytes of the struct.
void PrintTo(const ScreenCase &c, std::ostream *out)
{
    *out << c.name;
}

class BrowseScreenPushTest : public MainDbFixture, public testing::WithParamInterface<ScreenCase>
{
protected:
    // The screens are registered before anything is pushed, because openScreen() looks them up in
    // UiRegistry by name.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        ShowAllView::registerWithUi();
        NotebookContextView::registerWithUi();
        DayWeekView::registerWithUi();
        LocationsView::registerWithUi();
        HomeStandIn::registerWithUi();
        resetModel();
        model().addEventListener(QString(AppModelEvent::UNLOAD_LISTEN_IN), &listenIn,
            [this](const AppModelEvent &) { ++listenInStops; });
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-high"));
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        stage.reset();
        // Runs the deletions still queued by the closing stage while the listener and the model
        // are in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model().removeEventListeners(&listenIn);
        resetModel();
        MainDbFixture::TearDown();
    }

    static void resetModel()
    {
        model().clearPopups();
        // Marks the shared coach overlay as seen, so it does not cover the notebook and locations
        // screens.
        model().coachContext = true;
        model().isScreenLoading = false;
        model().bSyncRunning = false;
        model().isMergingShareDB = false;
        model().isLinkedToDropbox = false;
        model().isGpsOn = false;
        model().strSelectedLocation.clear();
    }

    ScreenStack *stack() const { return stage->screens(); }

    // The screen under test alone above home, built afresh with its first
    // answers in.
    void openScreen()
    {
        // Popping and then running the deferred deletions removes the previous screen completely.
        // A leftover one could still react to the next notice.
        stack()->popToFirstScreen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const ScreenCase &c = GetParam();
        QVariant data;
        if (c.mode) {
            OptionDataClass d;
            d.Mode = QString::fromLatin1(c.mode);
            data = QVariant::fromValue(d);
        }
        stack()->pushScreen(UiRegistry::screen(QString::fromLatin1(c.name)), data);
        // Lets the answers to the first queries arrive before the loading flag is cleared, so that
        // each test starts from an idle screen.
        settle();
        model().isScreenLoading = false;
        ASSERT_EQ(stack()->activeScreenName(), c.name);
    }

    // A "Retrieve" notice from the native push context.
    void push(const QString &text)
    {
        // The text is a notice code followed by its values, separated by "^", as in
        // "OPEN_GROUP^42".
        bridge.notify("GCM", "RETRIEVE_NOTE", text);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The screen on top and how many screens the stack holds.
    QString top() const
    {
        // Name and depth in one string, so a single comparison catches a wrong screen as well as a
        // missing or extra pop.
        return stack()->activeScreenName() + " of " + QString::number(stack()->length());
    }

    std::unique_ptr<Stage> stage;
    QObject listenIn;
    int listenInStops = 0;
};

TEST_P(BrowseScreenPushTest, SocialNoticesOpenTheirScreens)
{
    // The requests and shared notes open from the home screen, in place of
    // this one; the conversations above it.
    struct Case
    {
        // Fields left out of a case default to empty strings and are still compared, so a notice
        // must not fill in data it has no value for. "OPEN_GROUP^42" puts "42" in Type and the
        // fixed word "GROUP" in Mode.
        const char *what;
        QString text;
        QString top;
        QString mode = {}, type = {}, action = {}, option = {};
    };
    const Case cases[] {
        { "buddy request", "CONTACT_REQUEST", "SharedNoteView of 2", "SHOW_CONTACTS", "",
            "Buddy Requests" },
        { "chat message", "MESSAGE^ann@x.org^Ann Lee", "UserChatView of 3", "", "ann@x.org",
            "Ann Lee" },
        { "request accepted", "CONTACT_REQUEST_ACCEPTED^bo@x.org^Bo", "UserChatView of 3", "",
            "bo@x.org", "Bo" },
        { "unfriended", "CONTACT_UNFRIEND^cy@x.org^Cy", "UserChatView of 3", "", "cy@x.org", "Cy" },
        { "shared note", "RETRIEVE_SHARED_NOTE", "SharedNoteView of 2", "SHARED_NOTES" },
        { "group", "OPEN_GROUP^42", "UserChatView of 3", "GROUP", "42", "GET_GROUP_INFO",
            "GET_GROUP_INFO" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openScreen();
        // Reset after opening, since removing the previous case's screen also raises the event.
        listenInStops = 0;
        push(c.text);
        ASSERT_EQ(top(), c.top);
        const auto data = stack()->activeScreen()->data().value<OptionDataClass>();
        EXPECT_EQ(data.Mode, c.mode);
        EXPECT_EQ(data.Type, c.type);
        EXPECT_EQ(data.Action, c.action);
        EXPECT_EQ(data.Option, c.option);
        EXPECT_GE(listenInStops, 1) << "ListenIn stops before the screen goes";
    }
}

TEST_P(BrowseScreenPushTest, PlaceGpsAndDropboxNoticesUpdateTheAppState)
{
    ASSERT_TRUE(ProtectedStorage::instance().write("DropboxInfo", "{}"));
    openScreen();
    const QString before = top();

    // The place notice also turns GPS on. It has to come before the "OFF" notice, because the flag
    // starts as false and that check would otherwise prove nothing.
    push("LATEST_LOCATION_NAME^Harbour office");
    EXPECT_EQ(model().strSelectedLocation, "Harbour office");
    EXPECT_TRUE(model().isGpsOn);
    push("GPS_STATUS^OFF");
    EXPECT_FALSE(model().isGpsOn);
    push("DROPBOX_LINKED");
    EXPECT_TRUE(model().isLinkedToDropbox);

    // Taken and dropped: a group's new line, a place reached (home's alone),
    // a request with a value, a GPS state other than off.
    for (const char *text :
        { "GROUP_MESSAGE^42", "LOCATION_REACHED^L1", "CONTACT_REQUEST^x@y.de", "GPS_STATUS^ON" })
        push(text);
    EXPECT_EQ(top(), before);
    EXPECT_FALSE(model().isGpsOn);
    // Never reset in this test, so zero covers the opening as well as all the notices: the screen
    // was not left at any point.
    EXPECT_EQ(listenInStops, 0);
}

TEST_P(BrowseScreenPushTest, ASharedNoteWaitsWhileAnotherIsMerged)
{
    openScreen();
    const QString before = top();
    // Set once the screen is open, so only the notice meets a running merge. It is refused with a
    // single toast and the stack stays as it was.
    model().isMergingShareDB = true;
    push("RETRIEVE_SHARED_NOTE");
    EXPECT_EQ(top(), before);
    EXPECT_EQ(toasts(), QStringList { QString(AlertPopup::MERGE_RUNNING) });
}

// Runs each test above once per screen, 4 times 3 in all. The last argument makes the screen name
// the test's suffix, which GoogleTest requires to be unique and free of special characters.
// DayWeekView is pushed without data.
INSTANTIATE_TEST_SUITE_P(Screens, BrowseScreenPushTest,
    testing::Values(ScreenCase { "ShowAllView", "SHOW_ALL_NOTE" },
        ScreenCase { "NotebookContextView", "SHOW_ALL_NOTEBOOK" },
        ScreenCase { "DayWeekView", nullptr }, ScreenCase { "LocationsView", "SHOW_LOCATIONS" }),
    [](const testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

} // namespace
