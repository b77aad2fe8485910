/*
 * Checks how a pushed text becomes an action, in two layers. The first tests hand
 * PushRouter::route a rule table, a text and a PushState and compare the PushAction it returns, so
 * nothing is carried out there. The later ones attach a PushListener to the model's GCM object,
 * send the text over the bridge and look at what reached the RecordingHome, the AppModel, the
 * toasts or a real ScreenStack. A listener has to be attached with listenTo before the text is
 * sent. The AppModel is one shared instance, so the fixture sets the flags it uses before each
 * test.
 */
#include "com/views/PushRouter.h"

#include "com/components/popups/AlertPopup.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "storage/ProtectedStorage.h"
#include "support/MainDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <memory>

namespace {

using PushRouter::genericTable;
using PushRouter::homeTable;

const QString kSync = PushRouter::SYNC_RUNNING;
const QString kMerge = AlertPopup::MERGE_RUNNING;

// The home screen as its router sees it; records what the router asks of it.
class RecordingHome : public HomePushHost
{
public:
    QStringList entries { QStringLiteral("BANNER") };
    // Requests in the order they arrived, one string each. The two list getters leave no trace, so
    // an empty list means that no change, count or navigation was asked for.
    QStringList calls;

    int homeListLength() const override { return int(entries.size()); }
    // A position past the end gives an empty string, which equals no card type, so the card check
    // at position 1 also works on a list of one entry. The position must not be negative.
    QString homeEntryTypeAt(int position) const override
    {
        return position < entries.size() ? entries.at(position) : QString();
    }
    void removeLocationCard() override
    {
        calls << QStringLiteral("remove");
        if (homeEntryTypeAt(1) == LOCATION_CARD)
            entries.removeAt(1);
    }
    void getCurrentLocationItems(const QString &id, const QString &second) override
    {
        // The bar keeps the two values apart and makes a missing second one visible: a notice with
        // only L1 is recorded as "byId:L1|".
        calls << QStringLiteral("byId:%1|%2").arg(id, second);
    }
    void getCurrentLocationItemsByName(const QString &name) override
    {
        calls << QStringLiteral("byName:") + name;
    }
    void getChatMsgCount() override { calls << QStringLiteral("chatCount"); }
    void getMsgCount(const QString &group) override { calls << QStringLiteral("group:") + group; }
    // Writes down all four data fields even when they are empty, so a value in the wrong field
    // fails the comparison. Any navigation other than OnTop is recorded as "first", None included.
    void navigate(const QString &screen, const OptionDataClass &data, PushNavigation how) override
    {
        calls << QStringLiteral("push:%1 %2 Mode=%3 Type=%4 Action=%5 Option=%6")
                     .arg(screen, how == PushNavigation::OnTop ? "top" : "first", data.Mode,
                         data.Type, data.Action, data.Option);
    }
};

class PushRouterTest : public MainDbFixture
{
protected:
    RecordingHome homeHost;
    QObject listenIn;
    int listenInStops = 0;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // The model outlives each test, so values left by an earlier one are overwritten. With an
        // empty selected location, a place named in a notice counts as a new one.
        AppModel &model = AppModel::getInstance();
        model.strSelectedLocation = "";
        model.isGpsOn = false;
        model.bSyncRunning = false;
        model.isMergingShareDB = false;
        model.isLinkedToDropbox = false;
    }

    void TearDown() override
    {
        AppModel &model = AppModel::getInstance();
        // The handler captures this fixture, while the model lives on. Left registered, a later
        // UNLOAD_LISTEN_IN would call into a destroyed test.
        model.removeEventListeners(&listenIn);
        model.bSyncRunning = false;
        model.isMergingShareDB = false;
        MainDbFixture::TearDown();
    }

    void listenForUnload()
    {
        AppModel::getInstance().addEventListener(QString(AppModelEvent::UNLOAD_LISTEN_IN),
            &listenIn, [this](const AppModelEvent &) { ++listenInStops; });
    }

    // A "Retrieve" notice from the native push context.
    void push(const QString &text) { bridge.notify("GCM", "RETRIEVE_NOTE", text); }
};

// --- Deciding ---

struct RouteCase
{
    const char *what;
    bool home;
    QString text;
    bool sync = false;
    bool merge = false;
    // The defaults from here on describe a text that does nothing, so a row that ends after its
    // text expects no effect, no screen and no toast.
    PushEffect effect = PushEffect::None;
    QString screen = {};
    PushNavigation navigation = PushNavigation::None;
    QString mode = {}, type = {}, action = {}, option = {};
    QString toast = {};
};

// Each row goes through route with nothing set in the state but its sync and merge flags. Effect,
// screen, navigation and toast are compared for each row, so a row also fails when route does more
// than it lists.
TEST_F(PushRouterTest, RoutesEachTextToOneDecision)
{
    // The length is 64 + 1 + 63 + 1 + 63 + 1 + 58 + 3 = 254 characters. The part before the @ has
    // 64 and no label has more than 63, in this address and in the next one, so only the total
    // length can decide between the two.
    const QString address254 = QString(64, 'a') + "@" + QString(63, 'b') + "." + QString(63, 'c')
        + "." + QString(58, 'd') + ".de";
    const QString address255 = QString(64, 'a') + "@" + QString(63, 'b') + "." + QString(63, 'c')
        + "." + QString(59, 'd') + ".de";
    ASSERT_EQ(address254.size(), 254);

    const auto top = PushNavigation::OnTop;
    const auto first = PushNavigation::FromFirstScreen;
    const QString chat = "UserChatView", shared = "SharedNoteView";
    const std::vector<RouteCase> cases = {
        { "dropbox", true, "DROPBOX_LINKED", false, false, PushEffect::DropboxLinked },
        { "dropbox generic", false, "DROPBOX_LINKED", false, false, PushEffect::DropboxLinked },
        { "dropbox with a value", true, "DROPBOX_LINKED^1" },
        { "gps off", false, "GPS_STATUS^OFF", false, false, PushEffect::GpsOff },
        { "gps on is nothing", true, "GPS_STATUS^ON" },
        { "gps other is nothing", false, "GPS_STATUS^off" },
        { "place name generic", false, "LATEST_LOCATION_NAME^Office", false, false,
            PushEffect::LocationName },
        { "place reached generic", false, "LOCATION_REACHED^L1" },
        { "buddy requests", true, "CONTACT_REQUEST", false, false, PushEffect::BuddyRequests,
            shared, top, "SHOW_CONTACTS", "", "Buddy Requests" },
        { "buddy requests generic", false, "CONTACT_REQUEST", true, false,
            PushEffect::BuddyRequests, shared, first, "SHOW_CONTACTS", "", "Buddy Requests" },
        { "buddy requests with a value", true, "CONTACT_REQUEST^x@y.de" },
        { "buddy requests with a value generic", false, "CONTACT_REQUEST^x@y.de" },
        { "buddy requests during sync", true, "CONTACT_REQUEST", true, false,
            PushEffect::BuddyRequests, "", PushNavigation::None, "", "", "", "", kSync },
        { "message", true, "MESSAGE^ann@x.org^Ann", false, false, PushEffect::Chat, chat, top, "",
            "ann@x.org", "Ann" },
        { "message generic", false, "MESSAGE^ann@x.org^Ann", false, false, PushEffect::Chat, chat,
            top, "", "ann@x.org", "Ann" },
        { "message without a name", false, "MESSAGE^ann@x.org", false, false, PushEffect::Chat,
            chat, top, "", "ann@x.org", "" },
        { "message during sync", true, "MESSAGE^ann@x.org^Ann", true, false, PushEffect::Chat, "",
            PushNavigation::None, "", "", "", "", kSync },
        { "accepted", true, "CONTACT_REQUEST_ACCEPTED^bob@x.org^Bob", false, false,
            PushEffect::Chat, chat, top, "", "bob@x.org", "Bob" },
        { "unfriend generic", false, "CONTACT_UNFRIEND^bob@x.org^Bob", false, false,
            PushEffect::Chat, chat, top, "", "bob@x.org", "Bob" },
        // Conversations open only from their own words.
        { "refresh message", true, "REFRESH_MESSAGE^ann@x.org", false, false,
            PushEffect::RecountBadges },
        { "refresh message generic", false, "REFRESH_MESSAGE^ann@x.org" },
        { "refresh file message generic", false, "REFRESH_FILE_MESSAGE^42" },
        { "refresh unfriend", true, "REFRESH_CONTACT_UNFRIEND^ann@x.org", true },
        { "refresh unfriend generic", false, "REFRESH_CONTACT_UNFRIEND^ann@x.org" },
        { "refresh shared notes", true, "REFRESH_SHARED_NOTES^ann@x.org", false, false,
            PushEffect::RecountBadges },
        { "refresh shared notes generic", false, "REFRESH_SHARED_NOTES^ann@x.org" },
        // Untrusted addresses.
        { "no address", true, "MESSAGE^^Ann" },
        { "not an address", false, "MESSAGE^ann^Ann" },
        { "address with a quote", false, "MESSAGE^ann\"@x.org^Ann" },
        { "address with a blank", false, "MESSAGE^ann @x.org^Ann" },
        { "address with a path", false, "MESSAGE^../../x@y.de^Ann" },
        { "address of 254", false, "MESSAGE^" + address254 + "^Ann", false, false, PushEffect::Chat,
            chat, top, "", address254, "Ann" },
        { "address of 255", false, "MESSAGE^" + address255 + "^Ann" },
        // Group counts.
        { "group message tap", true, "GROUP_MESSAGE_TAP^42", false, false, PushEffect::GroupCount },
        { "group message new", true, "GROUP_MESSAGE_NEW^42", false, false, PushEffect::GroupCount },
        { "refresh file message", true, "REFRESH_FILE_MESSAGE^42", false, false,
            PushEffect::GroupCount },
        { "group message new generic", false, "GROUP_MESSAGE_NEW^42", false, false,
            PushEffect::Swallow },
        { "group of 18 digits", true, "GROUP_MESSAGE^123456789012345678", false, false,
            PushEffect::GroupCount },
        { "group of 19 digits", true, "GROUP_MESSAGE^1234567890123456789" },
        { "group with sql", true, "GROUP_MESSAGE^1; DROP TABLE x" },
        { "group with a sign", true, "GROUP_MESSAGE^-1" },
        { "group of other digits", true, QStringLiteral("GROUP_MESSAGE^\u0661\u0662") },
        // Shared notes.
        { "shared notes", true, "RETRIEVE_SHARED_NOTE", false, false, PushEffect::SharedNotes,
            shared, top, "SHARED_NOTES" },
        { "shared notes inside a text", false, "x RETRIEVE_SHARED_NOTE^y", false, false,
            PushEffect::SharedNotes, shared, first, "SHARED_NOTES" },
        { "shared notes while merging", true, "RETRIEVE_SHARED_NOTE", false, true,
            PushEffect::SharedNotes, "", PushNavigation::None, "", "", "", "", kMerge },
        { "shared notes while merging generic", false, "RETRIEVE_SHARED_NOTE", false, true,
            PushEffect::SharedNotes, "", PushNavigation::None, "", "", "", "", kMerge },
        { "shared notes sync before merge", true, "RETRIEVE_SHARED_NOTE", true, true,
            PushEffect::SharedNotes, "", PushNavigation::None, "", "", "", "", kSync },
        { "shared notes sync generic", false, "RETRIEVE_SHARED_NOTE", true, false,
            PushEffect::SharedNotes, shared, first, "SHARED_NOTES" },
        // Groups open even during a sync.
        { "open group during sync", true, "OPEN_GROUP^42", true, false, PushEffect::OpenGroup, chat,
            top, "GROUP", "42", "GET_GROUP_INFO", "GET_GROUP_INFO" },
        { "open group generic", false, "OPEN_GROUP^42", false, false, PushEffect::OpenGroup, chat,
            top, "GROUP", "42", "GET_GROUP_INFO", "GET_GROUP_INFO" },
        { "open group without id", false, "OPEN_GROUP" },
        { "open group with a name", true, "OPEN_GROUP^friends" },
        { "unknown", true, "SOMETHING_ELSE^1" },
        { "empty", false, "" },
    };
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(c.what);
        PushState state;
        state.syncRunning = c.sync;
        state.merging = c.merge;
        const PushAction a
            = PushRouter::route(c.home ? homeTable() : genericTable(), c.text, state);
        EXPECT_EQ(a.effect, c.effect);
        EXPECT_EQ(a.screen, c.screen);
        EXPECT_EQ(a.navigation, c.navigation);
        EXPECT_EQ(a.toast, c.toast);
        if (!c.screen.isEmpty()) {
            EXPECT_EQ(a.data.Mode, c.mode);
            EXPECT_EQ(a.data.Type, c.type);
            EXPECT_EQ(a.data.Action, c.action);
            EXPECT_EQ(a.data.Option, c.option);
        }
    }
}

// A rule that matches takes the text for good, even when its value is unusable.
// GROUP_MESSAGE_TAP^4 is taken by the GROUP_MESSAGE rule of the generic table, and
// CONTACT_REQUEST_ACCEPTED^bad^Bob stays with its own rule although "bad" is no address and the
// text also contains CONTACT_REQUEST. Falling through to a shorter word could open the wrong
// screen.
TEST_F(PushRouterTest, WordTakenByAnEarlierTestDoesNotFallThrough)
{
    struct Case
    {
        bool home;
        QString text;
        QString word;
    };
    const std::vector<Case> cases = {
        // Without a group id nothing happens, and it is no "MESSAGE".
        { true, "GROUP_MESSAGE", "GROUP_MESSAGE" },
        { false, "GROUP_MESSAGE", "GROUP_MESSAGE" },
        { false, "GROUP_MESSAGE_TAP^4", "GROUP_MESSAGE" },
        { true, "REFRESH_FILE_MESSAGE^x", "REFRESH_FILE_MESSAGE" },
        { true, "CONTACT_REQUEST_ACCEPTED^bad^Bob", "CONTACT_REQUEST_ACCEPTED" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        PushState state;
        state.listenInListening = true;
        const PushAction a
            = PushRouter::route(c.home ? homeTable() : genericTable(), c.text, state);
        // A null rule means that no rule took the text, and the next line reads through the
        // pointer, so the test has to stop here.
        ASSERT_NE(a.rule, nullptr);
        EXPECT_EQ(a.rule->word, c.word);
        EXPECT_TRUE(a.screen.isEmpty());
        EXPECT_FALSE(a.unloadListenIn);
    }
}

// The step follows from two questions: is the place in the notice the selected one, and is the
// card at position 1. With L1 selected, LOCATION_REACHED^L1 gives None when the card is shown and
// Request when it is not. With L9 selected and the card shown it gives RemoveAndRequest, because
// the card on show belongs to another place.
TEST_F(PushRouterTest, LocationCardStepsFollowTheHomeList)
{
    struct Case
    {
        const char *what;
        QString text;
        // Compared with the id in LOCATION_REACHED and with the name in LATEST_LOCATION_NAME; both
        // notices share this one field.
        QString selected;
        int length;
        // Set by hand and not derived from the length, so a row must keep the two consistent: true
        // needs a length of at least 2.
        bool cardAtOne;
        LocationStep step;
    };
    const std::vector<Case> cases = {
        { "same place, card shown", "LOCATION_REACHED^L1", "L1", 3, true, LocationStep::None },
        { "same place, no card", "LOCATION_REACHED^L1^L2", "L1", 3, false, LocationStep::Request },
        { "same place, banner only", "LOCATION_REACHED^L1", "L1", 1, false, LocationStep::Request },
        { "other place, card shown", "LOCATION_REACHED^L1", "L9", 3, true,
            LocationStep::RemoveAndRequest },
        { "other place, no card", "LOCATION_REACHED^L1", "", 2, false, LocationStep::Request },
        { "same name, card shown", "LATEST_LOCATION_NAME^Office", "Office", 2, true,
            LocationStep::None },
        { "same name, banner only", "LATEST_LOCATION_NAME^Office", "Office", 1, false,
            LocationStep::Request },
        { "other name, card shown", "LATEST_LOCATION_NAME^Office", "Home", 2, true,
            LocationStep::RemoveAndRequest },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PushState state;
        state.selectedLocation = c.selected;
        state.homeListLength = c.length;
        state.locationCardAtOne = c.cardAtOne;
        EXPECT_EQ(PushRouter::route(homeTable(), c.text, state).locationStep, c.step);
    }
}

// Shows on a small table that the first matching rule is final. LATEST_LOCATION_NAME alone has one
// field where its rule needs 2, so that rule takes it and the effect is None; it does not go on to
// the NAME rule, although the text contains that word. With ^Office there are two fields and the
// rule applies.
TEST_F(PushRouterTest, TableOfAnotherScreenDropsShortTextsAtItsOwnRule)
{
    // A screen's own table: a rule whose fields are missing takes the text.
    const PushRule rules[] = {
        { PushMatch::Contains, QLatin1StringView("LATEST_LOCATION_NAME"), PushEffect::LocationName,
            NoGuard, PushNavigation::None, 2 },
        { PushMatch::Contains, QLatin1StringView("NAME"), PushEffect::GpsOff },
    };
    const PushAction shortText = PushRouter::route(rules, "LATEST_LOCATION_NAME", {});
    // The action points into the table that was passed in, so the table has to live as long as the
    // action is used.
    ASSERT_EQ(shortText.rule, &rules[0]);
    EXPECT_EQ(shortText.effect, PushEffect::None);
    EXPECT_EQ(PushRouter::route(rules, "LATEST_LOCATION_NAME^Office", {}).effect,
        PushEffect::LocationName);
    // Proves that the second rule does match, so the None above is not caused by a rule that
    // cannot fire.
    EXPECT_EQ(PushRouter::route(rules, "NAME", {}).effect, PushEffect::GpsOff);
}

TEST_F(PushRouterTest, PushedFieldsCountOnlyInTheirSafeForm)
{
    struct Case
    {
        QString text;
        bool group;
        bool address;
    };
    const std::vector<Case> cases = {
        { "0", true, false },
        { "123456789012345678", true, false },
        { "1234567890123456789", false, false },
        { "", false, false },
        { " 12", false, false },
        { "1e5", false, false },
        { QStringLiteral("\uFF11"), false, false },
        { "a@b.de", false, true },
        { "first.last+tag@mail.example.org", false, true },
        { "a@b", false, false },
        { "a@@b.de", false, false },
        { "@b.de", false, false },
        { "a@b..de", false, false },
        { "a@-b.de", false, false },
        { "a\n@b.de", false, false },
        { QString(65, 'a') + "@b.de", false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PushRouter::isGroupId(c.text), c.group);
        EXPECT_EQ(PushRouter::isEmailAddress(c.text), c.address);
        // The name comes back already in double quotes, the SQL form of an identifier: the id 0
        // gives "GRP_0" with the quotes included. A rejected id gives an empty string, so no table
        // name is formed from it.
        EXPECT_EQ(PushRouter::groupTableName(c.text), c.group ? "\"GRP_" + c.text + "\"" : "");
    }
}

// --- Carrying out, through the push wrapper ---

TEST_F(PushRouterTest, HomeNoticesUpdateTheLocationCardAndThePlace)
{
    struct Case
    {
        const char *what;
        QString text;
        QString selectedBefore;
        bool cardShown;
        QStringList calls;
        QString selectedAfter;
        bool gpsAfter;
    };
    const std::vector<Case> cases = {
        { "name already taken, card shown", "LATEST_LOCATION_NAME^Office", "Office", true, {},
            "Office", true },
        { "new name, card shown", "LATEST_LOCATION_NAME^Office", "Home", true,
            { "remove", "byName:Office" }, "Office", true },
        { "reached, card shown", "LOCATION_REACHED^L1^L2", "Home", true, { "remove", "byId:L1|L2" },
            "Home", false },
        { "reached, no card", "LOCATION_REACHED^L1", "L1", false, { "byId:L1|" }, "L1", false },
        { "gps off", "GPS_STATUS^OFF", "Home", true, {}, "Home", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppModel &model = AppModel::getInstance();
        model.strSelectedLocation = c.selectedBefore;
        // Starts as the opposite of what the name and GPS rows expect, so a notice that leaves the
        // flag alone fails them.
        model.isGpsOn = c.text == "GPS_STATUS^OFF";
        homeHost.calls.clear();
        // homeHost is shared by the rows and a removal changes its list, so the list is built
        // anew. With the card inserted it reads BANNER, card, NOTES.
        homeHost.entries = { "BANNER", "NOTES" };
        if (c.cardShown)
            homeHost.entries.insert(1, QString(HomePushHost::LOCATION_CARD));
        PushListener listener(homeTable(), homeHost, &homeHost);
        listener.listenTo(model.renewGcmLib());
        push(c.text);
        EXPECT_EQ(homeHost.calls, c.calls);
        EXPECT_EQ(model.strSelectedLocation, c.selectedAfter);
        EXPECT_EQ(model.isGpsOn, c.gpsAfter);
    }
}

// Stopping ListenIn and the guard are separate: MESSAGE during a sync gives one stop and the sync
// toast but no push, while OPEN_GROUP^7 gives one stop and is pushed. Group counts and refreshes
// give no stop.
TEST_F(PushRouterTest, HomeNoticesRecountBadgesAndNavigateBehindGuards)
{
    struct Case
    {
        const char *what;
        QString text;
        bool sync;
        QStringList calls;
        int stops;
        QStringList toasts;
    };
    const std::vector<Case> cases = {
        { "group tap", "GROUP_MESSAGE_TAP^42", false, { "group:42" }, 0, {} },
        { "group without id", "GROUP_MESSAGE", false, {}, 0, {} },
        { "refresh message", "REFRESH_MESSAGE^ann@x.org", false, { "chatCount" }, 0, {} },
        { "message", "MESSAGE^ann@x.org^Ann", false,
            { "push:UserChatView top Mode= Type=ann@x.org Action=Ann Option=" }, 1, {} },
        { "message during sync", "MESSAGE^ann@x.org^Ann", true, {}, 1, { kSync } },
        { "open group during sync", "OPEN_GROUP^7", true,
            { "push:UserChatView top Mode=GROUP Type=7 Action=GET_GROUP_INFO "
              "Option=GET_GROUP_INFO" },
            1, {} },
        { "unfriend refresh during sync", "REFRESH_CONTACT_UNFRIEND^ann@x.org", true, {}, 0, {} },
    };
    // Registered once before the loop, while the counter is set to zero for each row; registering
    // per row could count one event several times.
    listenForUnload();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppModel &model = AppModel::getInstance();
        model.bSyncRunning = c.sync;
        homeHost.calls.clear();
        listenInStops = 0;
        bridge.clearCalls();
        PushListener listener(homeTable(), homeHost, &homeHost);
        listener.listenTo(model.renewGcmLib());
        push(c.text);
        EXPECT_EQ(homeHost.calls, c.calls);
        EXPECT_EQ(listenInStops, c.stops);
        EXPECT_EQ(toasts(), c.toasts);
    }
}

// Here the merge guard works on the generic table: the stop goes out and the toast is shown
// although the host gets no request. The flag set below is cleared by TearDown.
TEST_F(PushRouterTest, MergeGuardShowsItsToastAfterStoppingListenIn)
{
    listenForUnload();
    AppModel &model = AppModel::getInstance();
    model.isMergingShareDB = true;
    RecordingHome browse;
    PushListener listener(genericTable(), browse);
    listener.listenTo(model.renewGcmLib());
    push("RETRIEVE_SHARED_NOTE");
    EXPECT_EQ(listenInStops, 1);
    EXPECT_EQ(toasts(), QStringList { kMerge });
    EXPECT_TRUE(browse.calls.isEmpty());
}

TEST_F(PushRouterTest, DropboxNoticeReadsTheStoredLink)
{
    // A stored empty JSON object is enough to count as a link here; the notice itself carries no
    // value.
    ASSERT_TRUE(ProtectedStorage::instance().write("DropboxInfo", "{}"));
    AppModel &model = AppModel::getInstance();
    for (const PushTable table : { homeTable(), genericTable() }) {
        model.isLinkedToDropbox = false;
        PushListener listener(table, homeHost, &homeHost);
        listener.listenTo(model.renewGcmLib());
        // Sent first, while the flag is still false, so the check can tell that the trailing
        // separator keeps the rule from matching.
        push("DROPBOX_LINKED^");
        EXPECT_FALSE(model.isLinkedToDropbox) << "only the whole word reads the link";
        push("DROPBOX_LINKED");
        EXPECT_TRUE(model.isLinkedToDropbox);
    }
}

TEST_F(PushRouterTest, DetachedListenerRoutesNothing)
{
    AppModel &model = AppModel::getInstance();
    PushListener listener(homeTable(), homeHost, &homeHost);
    listener.listenTo(model.renewGcmLib());
    listener.detach();
    // A valid group id that would be recorded as a group count while attached, so the empty list
    // below is due to detach and not to the text.
    push("GROUP_MESSAGE^5");
    EXPECT_TRUE(homeHost.calls.isEmpty());
}

// Runs the generic table against a real stack. CONTACT_REQUEST navigates from the first screen:
// Homescreen and ShowAllView become Homescreen and SharedNoteView, length 2. MESSAGE goes on top:
// with ShowAllView pushed again, the chat is the third screen.
TEST_F(PushRouterTest, BrowseScreenOpensSocialScreensOnTheStack)
{
    // Declared before the host and the listener, so the stack is destroyed after both of them.
    Stage stage;
    stage.resize(480, 800);
    ScreenStack *stack = stage.screens();
    StackPushHost host(stack);
    PushListener listener(genericTable(), host);
    // Puts the active screen and the stack length into one list, so a single comparison covers
    // both and a failure prints both.
    const auto names = [stack] {
        QStringList out;
        Screen *s = stack->activeScreen();
        out << (s ? s->screenName() : QString());
        out << QString::number(stack->length());
        return out;
    };

    stack->pushScreen(UiRegistry::screen("Homescreen"));
    stack->pushScreen(UiRegistry::screen("ShowAllView"));
    listener.listenTo(AppModel::getInstance().renewGcmLib());
    push("CONTACT_REQUEST");
    EXPECT_EQ(names(), (QStringList { "SharedNoteView", "2" })) << "back to the first screen";
    auto data = stack->activeScreen()->data().value<OptionDataClass>();
    EXPECT_EQ(data.Mode, "SHOW_CONTACTS");
    EXPECT_EQ(data.Action, "Buddy Requests");

    stack->popToFirstScreen();
    stack->pushScreen(UiRegistry::screen("ShowAllView"));
    push("MESSAGE^ann@x.org^Ann");
    EXPECT_EQ(names(), (QStringList { "UserChatView", "3" })) << "above the browse screen";
    data = stack->activeScreen()->data().value<OptionDataClass>();
    EXPECT_EQ(data.Type, "ann@x.org");
    EXPECT_EQ(data.Action, "Ann");
}

} // namespace
