/*
 * Checks how a caret-separated push text changes the screen stack and the app state while a
 * profile screen is open, for the user's own profile and for a buddy's. The fixture builds a stage
 * and a handler whose group callback only records what it is given. Most tests arrange placeholder
 * screens, hand the handler one text, then look at the stack, the toasts or AppModel. AppModel is
 * a singleton that outlives each test, so set-up puts the fields used here into a known state.
 * Some tests call the static functions directly and need no arranged stack.
 */
#include "com/views/profile/ProfilePushHandling.h"

#include "com/components/popups/AlertPopup.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/GroupDAO.h"
#include "native/AlertRowWriter.h"
#include "storage/ProtectedStorage.h"
#include "support/SocialDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <memory>
#include <vector>

namespace {

const QString kMe = QStringLiteral("me@x.org");
const QString kAnn = QStringLiteral("ann@x.org");

// The flag says whether the shown profile is the signed-in user's own, and the address says whose
// it is. Many texts lead to different pops for the two kinds, so most tests run with both.
const ShownProfile kOwn { true, kMe };
const ShownProfile kBuddy { false, kAnn };

class ProfilePushHandlingTest : public SocialDbFixture
{
protected:
    std::unique_ptr<Stage> stage;
    // Groups passed to the handler's callback, in call order. Recording them lets a test see that
    // a count was asked for without touching a group table.
    QStringList groupCounts;
    // Works on the stack owned by the stage, so it is declared after the stage and released before
    // it.
    std::unique_ptr<ProfilePushHandling> handling;

    void SetUp() override
    {
        // The base fixture comes first; the stage and the handler are then built on a model whose
        // fields are already set.
        SocialDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = QStringLiteral("Me");
        model.strSelectedLocation.clear();
        model.isGpsOn = false;
        model.isMergingShareDB = false;
        model.isLinkedToDropbox = false;
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        handling = std::make_unique<ProfilePushHandling>(
            stage->screens(), [this](const QString &group) { groupCounts << group; });
    }

    void TearDown() override
    {
        // The handler goes before the stage because it was given the stage's stack.
        handling.reset();
        stage.reset();
        // Objects released with deleteLater wait for an event loop, and none runs here. Flushing
        // those deletions now keeps old screens from living on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        model.isMergingShareDB = false;
        SocialDbFixture::TearDown();
    }

    ScreenStack *stack() { return stage->screens(); }

    // Placeholder screens by name, first one at the bottom.
    void arrange(const QStringList &names)
    {
        // Empties the stack completely, so a case does not depend on what the previous one left
        // behind.
        while (stack()->length() > 0)
            stack()->popScreen();
        // The factory copies the name instead of referring to the loop variable, so it stays valid
        // whenever the stack calls it.
        for (const QString &name : names)
            stack()->pushScreen([name] { return new PlaceholderScreen(name); });
    }

    // The top screen's name with the data it was pushed with.
    QString top()
    {
        // Must be read before names(), which empties the stack.
        Screen *s = stack()->activeScreen();
        if (!s)
            return {};
        // A screen pushed with other data or none gives a default OptionDataClass here, so a
        // placeholder comes out as its bare name.
        const auto data = s->data().value<OptionDataClass>();
        QString out = s->screenName();
        for (const auto &[key, value] : { std::pair { "Mode", data.Mode }, { "Type", data.Type },
                 { "Action", data.Action }, { "Option", data.Option } }) {
            if (!value.isEmpty())
                out += QStringLiteral(" %1=%2").arg(QString::fromLatin1(key), value);
        }
        return out;
    }

    // Every screen's name, bottom first; empties the stack.
    QStringList names()
    {
        QStringList out;
        while (stack()->length() > 0) {
            // Popping goes from the top down, so each name is put in front to end with the bottom
            // screen first.
            out.prepend(stack()->activeScreenName());
            stack()->popScreen();
        }
        return out;
    }
};

// Stacks are written bottom first and end in the profile that is open when the text arrives. The
// different depths show where popping stops.
const QStringList kHomeProfile { "Homescreen", "ProfileView" };
const QStringList kHomeSharedProfile { "Homescreen", "SharedNoteView", "ProfileView" };
const QStringList kHomeChatProfile { "Homescreen", "UserChatView", "ProfileView" };
const QStringList kHomeSharedChatProfile { "Homescreen", "SharedNoteView", "UserChatView",
    "ProfileView" };

TEST_F(ProfilePushHandlingTest, NavigatingNoticesPopByProfileKindThenPush)
{
    // One text on one stack: before and after list the screens bottom first, and top is the string
    // that top() builds for the pushed screen.
    struct Case
    {
        const char *what;
        ShownProfile profile;
        QStringList before;
        QString text;
        QString top;
        QStringList after;
    };
    const QString chatAnn = "UserChatView Type=ann@x.org Action=Ann";
    const QString requests = "SharedNoteView Mode=SHOW_CONTACTS Action=Buddy Requests";
    const QString shared = "SharedNoteView Mode=SHARED_NOTES";
    const QString group = "UserChatView Mode=GROUP Type=7 Action=GET_GROUP_INFO "
                          "Option=GET_GROUP_INFO";
    // The pops depend on the text and on the profile kind, and the first screen always stays. A
    // message pops one screen from the own profile but two from a buddy's: four screens become
    // two, and the chat makes three. An unfriend notice on a buddy profile pops three of four, but
    // only two of three, because a third pop would remove the first screen. With the profile alone
    // nothing is popped, and the chat lands on top of it.
    const std::vector<Case> cases = {
        { "own request from deep", kOwn, kHomeSharedChatProfile, "CONTACT_REQUEST", requests,
            { "Homescreen", "SharedNoteView" } },
        { "buddy request pops three", kBuddy, kHomeSharedChatProfile, "CONTACT_REQUEST", requests,
            { "Homescreen", "SharedNoteView" } },
        { "buddy request keeps the first screen", kBuddy, kHomeChatProfile, "CONTACT_REQUEST",
            requests, { "Homescreen", "SharedNoteView" } },
        { "own message", kOwn, kHomeProfile, "MESSAGE^ann@x.org^Ann", chatAnn,
            { "Homescreen", "UserChatView" } },
        { "own message above shared notes", kOwn, kHomeSharedProfile, "MESSAGE^ann@x.org^Ann",
            chatAnn, { "Homescreen", "SharedNoteView", "UserChatView" } },
        { "buddy message replaces the old chat", kBuddy, kHomeSharedChatProfile,
            "MESSAGE^ann@x.org^Ann", chatAnn, { "Homescreen", "SharedNoteView", "UserChatView" } },
        { "own accepted request", kOwn, kHomeSharedProfile,
            "CONTACT_REQUEST_ACCEPTED^ann@x.org^Ann", chatAnn,
            { "Homescreen", "SharedNoteView", "UserChatView" } },
        { "buddy accepted request", kBuddy, kHomeSharedChatProfile,
            "CONTACT_REQUEST_ACCEPTED^ann@x.org^Ann", chatAnn,
            { "Homescreen", "SharedNoteView", "UserChatView" } },
        { "own unfriend", kOwn, kHomeProfile, "CONTACT_UNFRIEND^ann@x.org^Ann", chatAnn,
            { "Homescreen", "UserChatView" } },
        { "buddy unfriend from home, chat", kBuddy, kHomeChatProfile,
            "CONTACT_UNFRIEND^ann@x.org^Ann", chatAnn, { "Homescreen", "UserChatView" } },
        { "buddy unfriend from deep", kBuddy, kHomeSharedChatProfile,
            "CONTACT_UNFRIEND^ann@x.org^Ann", chatAnn, { "Homescreen", "UserChatView" } },
        { "own shared note", kOwn, kHomeSharedProfile, "RETRIEVE_SHARED_NOTE^5", shared,
            { "Homescreen", "SharedNoteView" } },
        { "buddy shared note", kBuddy, kHomeSharedChatProfile, "RETRIEVE_SHARED_NOTE", shared,
            { "Homescreen", "SharedNoteView" } },
        { "own group pops two", kOwn, kHomeSharedProfile, "OPEN_GROUP^7", group,
            { "Homescreen", "UserChatView" } },
        { "buddy group pops two", kBuddy, kHomeSharedChatProfile, "OPEN_GROUP^7", group,
            { "Homescreen", "SharedNoteView", "UserChatView" } },
        { "profile alone is never popped", kOwn, { "ProfileView" }, "MESSAGE^ann@x.org^Ann",
            chatAnn, { "ProfileView", "UserChatView" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        arrange(c.before);
        handling->handle(c.text, c.profile);
        // This order matters: names() pops the screen that top() has to describe.
        EXPECT_EQ(top(), c.top);
        EXPECT_EQ(names(), c.after);
    }
    // Checked once after the loop, since none of these texts may show a toast or ask for a group
    // count.
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(groupCounts.isEmpty());
}

// Asks route() for the decision alone, so nothing is pushed and the slide flag can be read
// directly.
TEST_F(ProfilePushHandlingTest, OnlyTheGroupChatOpensWithoutTheSlide)
{
    const PushState state;
    EXPECT_FALSE(ProfilePushHandling::route("OPEN_GROUP^7", kOwn, state, kMe, 2).slide);
    EXPECT_TRUE(ProfilePushHandling::route("MESSAGE^ann@x.org^Ann", kOwn, state, kMe, 2).slide);
    EXPECT_TRUE(ProfilePushHandling::route("CONTACT_REQUEST", kBuddy, state, kMe, 4).slide);
}

TEST_F(ProfilePushHandlingTest, TextsThatNameNoScreenLeaveTheStack)
{
    // counts holds the groups the callback should receive; an empty list means it must not be
    // called.
    struct Case
    {
        QString text;
        QStringList counts;
    };
    const std::vector<Case> cases = {
        // Field 0 is not the conversation word.
        { "REFRESH_MESSAGE^ann@x.org", {} },
        { "REFRESH_FILE_MESSAGE^12", {} },
        { "REFRESH_CONTACT_UNFRIEND^ann@x.org", {} },
        { "CONTACT_REQUEST^ann@x.org", {} },
        // The group words count unread messages and open nothing.
        { "GROUP_MESSAGE^42", { "42" } },
        { "GROUP_MESSAGE_NEW^9^ann@x.org", { "9" } },
        { "GROUP_MESSAGE", {} },
        { "GROUP_MESSAGE^../x", {} },
        // Unfit fields drop the text.
        { "MESSAGE", {} },
        { "MESSAGE^../../etc^Ann", {} },
        { "OPEN_GROUP^7;DROP", {} },
        { "SOMETHING_ELSE^1", {} },
    };
    for (const ShownProfile &profile : { kOwn, kBuddy }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.toStdString() + (profile.own ? " own" : " buddy"));
            // The list grows over calls and the stack is emptied by names(), so both are renewed
            // for each text.
            groupCounts.clear();
            arrange(kHomeSharedChatProfile);
            handling->handle(c.text, profile);
            EXPECT_EQ(groupCounts, c.counts);
            EXPECT_EQ(names(), kHomeSharedChatProfile);
        }
    }
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(ProfilePushHandlingTest, StateNoticesKeepLocationAndDropboxCurrent)
{
    // Puts a stored entry in place first, so that reading the link has something to find and can
    // turn the flag on.
    ASSERT_TRUE(ProtectedStorage::instance().write("DropboxInfo", "{}"));
    AppModel &model = AppModel::getInstance();
    arrange(kHomeProfile);

    // The near miss comes first, while the flag is still false from set-up; after the real word it
    // could no longer show a difference.
    handling->handle("DROPBOX_LINKED^", kOwn);
    EXPECT_FALSE(model.isLinkedToDropbox) << "only the whole word reads the link";
    handling->handle("DROPBOX_LINKED", kBuddy);
    EXPECT_TRUE(model.isLinkedToDropbox);

    // A location name also switches GPS on, which gives the two GPS texts below something to turn
    // off.
    handling->handle("LATEST_LOCATION_NAME^Office", kOwn);
    EXPECT_EQ(model.strSelectedLocation, "Office");
    EXPECT_TRUE(model.isGpsOn);
    handling->handle("GPS_STATUS^OFF^", kOwn);
    EXPECT_TRUE(model.isGpsOn) << "only the whole text turns it off";
    handling->handle("GPS_STATUS^OFF", kBuddy);
    EXPECT_FALSE(model.isGpsOn);
    // GPS is off at this point, so the last check shows that even a text without a name turns it
    // on again.
    handling->handle("LATEST_LOCATION_NAME", kBuddy);
    EXPECT_EQ(model.strSelectedLocation, "") << "a missing field gives no name";
    EXPECT_TRUE(model.isGpsOn);

    EXPECT_EQ(names(), kHomeProfile);
}

// During a merge the text that would otherwise open the shared notes leaves the stack as it is,
// for both profile kinds.
TEST_F(ProfilePushHandlingTest, SharedNoteWhileMergingOnlyShowsItsToast)
{
    AppModel::getInstance().isMergingShareDB = true;
    for (const ShownProfile &profile : { kOwn, kBuddy }) {
        arrange(kHomeSharedChatProfile);
        handling->handle("RETRIEVE_SHARED_NOTE", profile);
        EXPECT_EQ(names(), kHomeSharedChatProfile);
    }
    const QString merge = AlertPopup::MERGE_RUNNING;
    // Both passes are checked together: one toast for each, and nothing between them.
    EXPECT_EQ(toasts(), (QStringList { merge, merge }));
}

TEST_F(ProfilePushHandlingTest, ProfileChangeRefreshesOnlyTheProfileItNames)
{
    // refresh and ownName are what the caller gets back, while username is the lasting effect on
    // the model. They can differ: on a buddy's profile the user's own change returns "New Me" and
    // updates the model, but asks for no refresh.
    struct Case
    {
        const char *what;
        ShownProfile profile;
        QString text;
        ProfileRefresh refresh;
        QString ownName; // what the outcome hands the screen
        QString username; // AppModel afterwards
    };
    // A change without a name still refreshes the own profile but must not blank the stored name,
    // so "Me" stays. A text without an address matches nobody, yet its toast is shown.
    const std::vector<Case> cases = {
        { "own profile, own change", kOwn, "FRIEND_PROFILE_CHANGED^me@x.org^New Me",
            ProfileRefresh::OwnValues, "New Me", "New Me" },
        { "buddy profile, own change", kBuddy, "FRIEND_PROFILE_CHANGED^me@x.org^New Me",
            ProfileRefresh::None, "New Me", "New Me" },
        { "shown buddy changed", kBuddy, "FRIEND_PROFILE_CHANGED^ann@x.org^Ann B",
            ProfileRefresh::BuddyValues, "", "Me" },
        { "another buddy changed", kBuddy, "FRIEND_PROFILE_CHANGED^bob@x.org^Bob",
            ProfileRefresh::None, "", "Me" },
        { "another buddy on the own profile", kOwn, "FRIEND_PROFILE_CHANGED^ann@x.org^Ann",
            ProfileRefresh::None, "", "Me" },
        { "own change without a name", kOwn, "FRIEND_PROFILE_CHANGED^me@x.org",
            ProfileRefresh::OwnValues, "", "Me" },
        { "no address", kOwn, "FRIEND_PROFILE_CHANGED", ProfileRefresh::None, "", "Me" },
    };
    AppModel &model = AppModel::getInstance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases set this to "New Me", so it is put back before each one.
        model.gcmRegisteredUsername = QStringLiteral("Me");
        // Forgets the previous case's toast, so that exactly one is expected below.
        bridge.clearCalls();
        arrange(kHomeChatProfile);
        const ProfilePushOutcome out = handling->handle(c.text, c.profile);
        EXPECT_EQ(out.refresh, c.refresh);
        EXPECT_EQ(out.ownName, c.ownName);
        EXPECT_EQ(model.gcmRegisteredUsername, c.username);
        EXPECT_EQ(toasts(), QStringList { "Friend profile changed" });
        EXPECT_EQ(names(), kHomeChatProfile);
    }
}

// The comparison is literal: a capital letter or a trailing space already makes it someone else's
// profile.
TEST_F(ProfilePushHandlingTest, OwnIsTheExactSignedInAddress)
{
    EXPECT_TRUE(ProfilePushHandling::shown(kMe).own);
    EXPECT_FALSE(ProfilePushHandling::shown("Me@x.org").own);
    EXPECT_FALSE(ProfilePushHandling::shown(kMe + " ").own);
    EXPECT_FALSE(ProfilePushHandling::shown(kAnn).own);
}

TEST_F(ProfilePushHandlingTest, GroupNoticeAsksTheGroupsUnreadCount)
{
    alertExec(AlertRowWriter::createGroupTableStatement("42"));
    // m1 and m3 are stored as not viewed and m2 as viewed, so the unread count must be 2, not 3.
    for (const char *gmid : { "m1", "m2", "m3" })
        alertExec("INSERT INTO \"GRP_42\" (GMID, isViewed) VALUES (?, ?)",
            { gmid, QString::fromLatin1(gmid) != "m2" ? 0 : 1 });
    // Built without a callback, unlike the fixture's handler, so the notice leads to the real
    // count query.
    ProfilePushHandling real(stack());
    arrange(kHomeProfile);
    // Drops earlier answers, so the single one expected below belongs to this notice.
    answers.clear();
    real.handle("GROUP_MESSAGE^42", kOwn);
    const auto counts = answersFor(QString(GroupDAO::GRP_CHAT_MSG_COUNT));
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.first().data.resultArr.value(0).toMap().value("ChatMsgCount").toInt(), 2);
    EXPECT_EQ(names(), kHomeProfile);
}

// With nobody signed in, the empty address in the text equals both the shown and the signed-in
// address. A plain comparison would take it for the user's own change and hand back "Nobody".
TEST_F(ProfilePushHandlingTest, SignedOutUserIsNeverTheNamedOne)
{
    AppModel::getInstance().gcmRegisteredEmailID.clear();
    const ProfilePushOutcome out = ProfilePushHandling::route(
        "FRIEND_PROFILE_CHANGED^^Nobody", { false, QString() }, {}, QString(), 2);
    EXPECT_EQ(out.refresh, ProfileRefresh::None);
    EXPECT_TRUE(out.ownName.isEmpty());
}

} // namespace
