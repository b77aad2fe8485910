#include "com/views/SharedNoteView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/NotesListRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "support/CoachRings.h"
#include "support/FingerTarget.h"
#include "support/HomeStandIn.h"
#include "support/SocialDbFixture.h"
#include "ui/LayoutCheck.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using View = SharedNoteView;

// The address SetUp registers as the signed-in user. Received requests are addressed to it, and
// the profile button has to hand it on.
const QString kMe = u"me@example.org"_s;

// Builds the bus message by hand. Option stays a null string unless given, as for the requests
// that need just Action and Mode.
OptionDataClass message(const QString &action, const QString &mode, const QString &option = {})
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    data.Option = option;
    return data;
}

// The message goes to whatever listens on the shared bus, so a test needs no pointer to the
// screen, and a screen that failed to let go of the bus would still react.
void send(const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Imitates a tap on a header option: the word travels in Option, while Action and Mode are the
// same for each word.
void option(const QString &word)
{
    send(message(u"OPTION_CLICKED"_s, u"NOTE_EDIT"_s, word));
}

// Runs the event queue by hand, since no event loop is running in a test. Three rounds are made
// because handling one event may post another, for instance a screen change that ends in a
// deleteLater.
void pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions have to be asked for by type: processEvents alone does not run them
        // here, and replaced screens and rows would stay alive past the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Share Central on a phone's stage over a home stand-in, on real alert
// tables and the native test double; what it opens are placeholders that
// keep their data.
class SharedNoteViewTest : public SocialDbFixture
{
protected:
    // The one shared model. What a test sets here outlives the test, hence the resets in SetUp and
    // TearDown.
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Becomes null by itself when the screen is destroyed. After a pop or a replacement it must be
    // pointed at the new active screen before the helpers below are used, as they dereference it
    // unchecked.
    QPointer<View> view;
    // One entry for each unloadListenIn event the model raised, so tests can tell that a screen
    // let go once and not twice.
    QStringList unloads;

    // The order matters: the base fixture first, then the model flags, then the registered screens
    // and popups, and the stage last, because it pushes a screen that relies on the rest.
    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = u"Me"_s;
        // Tests start offline, so no tab waits for a server. Tests that need the server path set
        // bWIFIConnected themselves.
        model.bWIFIConnected = false;
        model.bNetConnected = false;
        // True means the hints were dismissed already. Left false, a coach overlay would lie over
        // the screen and take the taps meant for it.
        model.coachChat = true;
        model.coachShare = true;
        // Keeps the request for profile pictures out of the recorded bridge calls. The test about
        // that request turns it off before opening the screen.
        model.isProfilePicsDownloadedOnLogIn = true;
        model.isScreenLoading = false;
        // The phone book was gathered in this run: no native gathering.
        model.isPhonebookLoaded = true;
        View::registerWithUi();
        // Each factory captures its name by copy, since the registry calls it long after the loop
        // variable is gone. The names become what activeScreenName() reports.
        for (const QString name :
            { "CreateNoteView", "ProfileView", "BroadcastListView", "ShowAllView", "LocationsView",
                "NotebookContextView", "ContextClueView", "DayWeekView", "UserChatView" })
            UiRegistry::registerScreen(name, [name] { return new PlaceholderScreen(name); });
        HomeStandIn::registerWithUi();
        for (const QString name :
            { "AddContactsPopup", "FindUserPopup", "GCMSharePopup", "AlertPopup" })
            UiRegistry::registerPopup(
                name, [name](const QVariant &data) { return new PlaceholderPopup(name, data); });
        model.addEventListener(u"unloadListenIn"_s, &listener,
            [this](const AppModelEvent &e) { unloads << e.type(); });
        // None of the seed's notes: the All list holds what a test gives it.
        exec(u"UPDATE Notes SET isDeleted = 1"_s);
        useStage("phone-high");
    }

    // The stage goes first, so the screens come down while the model and the database still stand,
    // and pump() then completes their deferred deletions. The base fixture is torn down last.
    void TearDown() override
    {
        stage.reset();
        pump();
        model.clearPopups();
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        // The registered callback captures this fixture, so it must be gone from the long-lived
        // model before the fixture is destroyed.
        model.removeEventListeners(&listener);
        SocialDbFixture::TearDown();
    }

    // Tests call this again to change the device or orientation. The screens of the former stage
    // go with it, so view has to be set again through open(). The ASSERT at the end leaves this
    // helper and not the calling test.
    void useStage(const char *profile, Qt::Orientation orientation = Qt::Vertical)
    {
        // Without this reset the new stage would be built while the old one still exists, because
        // make_unique runs before the assignment destroys the old object.
        stage.reset();
        stage = std::make_unique<Stage>(DeviceProfile::byName(profile));
        // Set before the first screen is pushed and the window shown, so screens are built for the
        // final orientation and not turned afterwards.
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(stage->profile());
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Pushes the view through the registry, as the program's own navigation would, with its mode
    // and action wrapped in OptionDataClass. Calls add up: a test that opens in a loop without
    // popping puts each new screen on top of the former. The result is null if another kind of
    // screen ended up active.
    View *open(const QString &mode, const QString &action = {})
    {
        OptionDataClass data;
        data.Mode = mode;
        data.Action = action;
        stage->screens()->pushScreen(
            UiRegistry::screen(u"SharedNoteView"_s), QVariant::fromValue(data));
        pump();
        view = qobject_cast<View *>(stage->screens()->activeScreen());
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. Callers that
        // dereference at once rely on this having held.
        EXPECT_NE(view, nullptr);
        return view;
    }
    // Opens the face with four tabs: Buddies, Requests, Suggestions and Phone Book. An empty
    // action lands on Buddies.
    View *openChats(const QString &action = {}) { return open(u"SHOW_CONTACTS"_s, action); }
    // Opens the face with three tabs: Received, Sent and All Notes. An empty action lands on
    // Received.
    View *openNotes(const QString &action = {}) { return open(u"SHARED_NOTES"_s, action); }

    // The notification kinds the screen cleared, in the order of the calls since the last
    // bridge.clearCalls(). Comparisons against it therefore check order and repeats as well.
    QStringList cleared() const
    {
        QStringList out;
        for (const auto &call : bridge.calls())
            if (call.function == u"clearNotification")
                out << call.text();
        return out;
    }
    QStringList callsOf(const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.calls())
            if (call.function == function)
                out << call.text();
        return out;
    }

    QString title() const { return view->topTitle()->text(); }
    // Rows loaded into the list, in view or not.
    int rows() const { return int(view->dgRecords().size()); }
    // Where row `index` starts down the list.
    int rowTop(int index) const
    {
        // Rows may differ in height. A row without an extent of its own counts with the list's
        // usual one, so rowTop(24) is the sum of the 24 rows above it.
        const QList<int> extents = view->dg()->itemExtents();
        int top = 0;
        for (int i = 0; i < index; ++i)
            top += extents.value(i, view->dg()->itemExtent());
        return top;
    }
    // Names the renderer of a row widget, which tells a chat row from a contact row. An index past
    // the widgets gives an empty string, so a missing row fails the comparison and does not crash
    // the test.
    QString rowClass(int i = 0) const
    {
        const QList<QWidget *> shown = view->rowWidgets();
        return i < shown.size() ? QString::fromLatin1(shown[i]->metaObject()->className())
                                : QString();
    }
    // Reads the tab's label, which need not equal the internal list name: the list "Shared" has
    // the tab "Sent", and "Phonebook" has "Phone Book". Empty if no tab is selected.
    QString selectedTab() const
    {
        for (ShareOptionRenderer *tab : view->optionButtons())
            if (tab->isSelected())
                return tab->record().value("label").toString();
        return {};
    }
    // Gives null for a label that is not on the current face, for example "Sent" while the chats
    // are shown.
    ShareOptionRenderer *tab(const QString &label) const
    {
        for (ShareOptionRenderer *t : view->optionButtons())
            if (t->record().value("label").toString() == label)
                return t;
        return nullptr;
    }
    // Null without a popup, and also for a popup that was not registered as a placeholder in
    // SetUp, such as ErrorPopup.
    PlaceholderPopup *topPlaceholder() const
    {
        return qobject_cast<PlaceholderPopup *>(model.topPopup());
    }
    QString activeName() const { return stage->screens()->activeScreenName(); }
    // The value the screen was opened with, which is how tests check what Share Central handed
    // over.
    QVariant activeData() const { return stage->screens()->activeScreen()->data(); }

    // Conversations: partners with one received message each, newest last,
    // a minute apart.
    void addPartners(int count)
    {
        // The index becomes the minute, padded to two digits: partner 7 gets 08:07:00. That limits
        // count to 60, as an index of 60 would no longer be a time; addManyPartners takes larger
        // numbers.
        for (int i = 0; i < count; ++i)
            addPartner(i, u"2026-06-01 08:%1:00"_s.arg(i, 2, 10, QChar('0')));
    }
    // As many conversations, a second apart.
    void addManyPartners(int count)
    {
        const QDateTime first(QDate(2026, 6, 1), QTime(8, 0));
        // One transaction around the inserts, so that a thousand rows do not each pay for a commit
        // of their own.
        alertExec(u"BEGIN"_s);
        for (int i = 0; i < count; ++i)
            addPartner(i, first.addSecs(i).toString(u"yyyy-MM-dd HH:mm:ss"_s));
        alertExec(u"COMMIT"_s);
    }
    void addPartner(int i, const QString &sharedOn)
    {
        addShareHistory({ { "ShareHistoryID", u"P%1"_s.arg(i) }, { "ShareID", i + 1 },
            { "FriendsEmailID", u"p%1@x.org"_s.arg(i) }, { "FriendsName", u"Partner %1"_s.arg(i) },
            { "ShareType", "RECEIVED" }, { "NotificationType", "MESSAGE" }, { "NoteTitle", "hi" },
            { "isViewed", 0 }, { "isDeleted", 0 }, { "SharedOn", sharedOn } });
    }
    // The partners' names in the rows in view, top down.
    QStringList chatsInView() const
    {
        QStringList names;
        QWidget *viewport = view->dg()->viewport();
        for (QWidget *row : view->rowWidgets()) {
            // The row's place is taken relative to the viewport, because the list also keeps
            // widgets just beyond the edges. Those do not intersect the viewport and are left out.
            const QRect at(row->mapTo(viewport, QPoint(0, 0)), row->size());
            if (row->isVisible() && at.intersects(viewport->rect()))
                names << static_cast<ContactsChatRenderer *>(row)->nameLabel()->text();
        }
        return names;
    }
    // Counts the chat row widgets that exist, in view or not, as opposed to rows(), which counts
    // loaded records. The gap between the two shows that widgets are reused.
    int chatRowsMade() const
    {
        return int(view->dg()->findChildren<ContactsChatRenderer *>().size());
    }
    // A note row in the same table as the messages. Its friend therefore also becomes a
    // conversation on the Buddies tab, which the expected counts include.
    void addSharedNote(const QString &id, const QString &type, const QString &friendEmail)
    {
        addShareHistory(
            { { "ShareHistoryID", id }, { "ShareID", 7 }, { "FriendsEmailID", friendEmail },
                { "FriendsName", "Friend" }, { "ToEmailID", friendEmail }, { "ByName", "Friend" },
                { "ShareType", type }, { "NotificationType", "NOTE" }, { "NoteID", u"N-"_s + id },
                { "NoteTitle", id }, { "isViewed", 1 }, { "isNoteViewed", 1 }, { "isDeleted", 0 },
                { "isNoteDeleted", 0 }, { "SharedOn", "2026-06-01 08:00:00" } });
    }
    // An entry in the contacts table, not a conversation. The Buddies tab opens on conversations
    // and turns to this table on a REFRESH_DATA message, so a buddy added here shows up after that
    // refresh.
    void addBuddy(int id, const QString &email)
    {
        addRow("TOVRAContacts",
            { { "FriendsUserID", id }, { "EmailID", email }, { "Name", email }, { "Status", 1 },
                { "isActive", 1 }, { "AddedOn", "2026-05-01 08:00:00" },
                { "LastActivityOn", "2026-06-01 08:00:00" } });
    }
    // A pending request from someone to the signed-in user. Tests that add several need distinct
    // ids, by which they also delete them again.
    void addReceivedRequest(int id, const QString &from)
    {
        addRow("TOVRAInvitesRequests",
            { { "ServerRequestID", id }, { "FromEmailID", from }, { "ToEmailID", kMe },
                { "RequestType", "RECEIVED" }, { "InviteRequestType", "REQUEST" },
                { "Message", "hi" }, { "Status", 0 }, { "OnDateTime", "2026-06-01 08:00:00" } });
    }
    // Numbers start from 0 on each call, so a test that fills the book twice empties the table in
    // between.
    void addPhoneBook(int count)
    {
        for (int i = 0; i < count; ++i)
            addRow("PhoneBook",
                { { "Name", u"Contact %1"_s.arg(i) }, { "Email", u"c%1@x.org"_s.arg(i) } });
    }

    // Notes view's All list as its answer brings it.
    void answerAllNotes(const QList<std::pair<QString, QString>> &notes)
    {
        // Stands in for the Notes view: the screen takes its All list from a bus message of this
        // mode, with the notes in resultArr. No note comes ticked.
        OptionDataClass data = message(QString(), u"GET_ALL_NOTES"_s);
        for (const auto &[id, noteTitle] : notes)
            data.resultArr << QVariantMap { { "UNoteID", id }, { "NoteTitle", noteTitle },
                { "ColorCode", "#FFCC00" }, { "Selected", false } };
        send(data);
        pump();
    }

    // Scrolls the list to its end after the rows are laid out.
    void scrollToEnd()
    {
        // The scroll bar learns its new maximum when the rows are laid out, so a pump has to come
        // before it is read.
        pump();
        QScrollBar *bar = view->dg()->verticalScrollBar();
        // Reaching the end may load one more page, which lies below the position set here. One
        // call thus brings at most one page, and a further call is needed to stand at the true
        // end.
        bar->setValue(bar->maximum());
        pump();
    }
};

// --- Entry ---

TEST_F(SharedNoteViewTest, EntryTableChoosesTabListAndFirstLoad)
{
    // The expected 4 buddies are p0, p1, ann and bob: ann's two notes count as one conversation.
    addPartners(2);
    addReceivedRequest(5, u"cy@x.org"_s);
    addSharedNote(u"R1"_s, u"RECEIVED"_s, u"ann@x.org"_s);
    addSharedNote(u"R2"_s, u"RECEIVED"_s, u"ann@x.org"_s);
    addSharedNote(u"S1"_s, u"SHARED"_s, u"bob@x.org"_s);
    // The note rows make two more partners.
    struct Case
    {
        // action is what the opener passes, current the list name kept by the screen, and tab the
        // label highlighted. A null title marks a case whose title and cleared notifications are
        // not compared.
        const char *mode, *action;
        const char *current, *tab, *title, *rowClass;
        int rows;
        QStringList cleared;
        bool chatsButtons;
    };
    // Opening Buddies clears these three kinds, in this order.
    const QStringList buddyKinds { "CONTACT_REQUEST_ACCEPTED", "MESSAGE", "CONTACT_UNFRIEND" };
    // Notes opened with an empty action show the received notes yet leave the current list name
    // empty. The refresh test builds on that: with no current list, nothing is loaded again.
    const Case cases[] {
        { "SHOW_CONTACTS", "", "Buddies", "Buddies", "Tovra Buddies (4)", "ContactsChatRenderer", 4,
            buddyKinds, true },
        { "SHOW_CONTACTS", "Requests", "Requests", "Requests", "Tovra Requests (1)",
            "ContactsRenderer", 1, { "CONTACT_REQUEST" }, true },
        { "SHOW_CONTACTS", "Buddy Requests", "Requests", "Requests", "Tovra Requests (1)",
            "ContactsRenderer", 1, { "CONTACT_REQUEST" }, true },
        // What the phone book shows is the traffic's (its own tests).
        { "SHOW_CONTACTS", "Phonebook", "Phonebook", "Phone Book", nullptr, "", 0, {}, true },
        { "SHOW_CONTACTS", "Suggestions", "Suggestions", "Suggestions", "Buddy Suggestions", "", 0,
            {}, true },
        { "SHARED_NOTES", "Received Notes", "Received", "Received", "Received Notes (2)",
            "SharedNotesItemRenderer_NEW", 2, { "SHARED_NOTE" }, false },
        { "SHARED_NOTES", "Shared Notes", "Shared", "Sent", "Sent Notes (1)",
            "SharedNotesItemRenderer_NEW", 1, {}, false },
        { "SHARED_NOTES", "", "", "Received", "Received Notes (2)", "SharedNotesItemRenderer_NEW",
            2, { "SHARED_NOTE" }, false },
        { "SHARED_NOTES", "Show All Notes", "Show All Notes", "All Notes", "All Notes (0)", "", 0,
            {}, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.action);
        // Done before opening, since the screen clears its notifications while it loads the first
        // list.
        bridge.clearCalls();
        open(QString::fromLatin1(c.mode), QString::fromLatin1(c.action));
        ASSERT_TRUE(view);
        (void)QTest::qWaitFor([&] { return !c.title || !title().isEmpty(); }, kWaitMs);
        EXPECT_EQ(view->currentList(), QString::fromLatin1(c.current));
        EXPECT_EQ(selectedTab(), QString::fromLatin1(c.tab));
        if (c.title) {
            EXPECT_EQ(title(), QString::fromLatin1(c.title));
        }
        EXPECT_EQ(rows(), c.rows);
        pump();
        // Without rows there is no widget to name, so the class is compared just for lists that
        // should hold something.
        if (c.rows > 0) {
            EXPECT_EQ(rowClass(), QString::fromLatin1(c.rowClass));
            EXPECT_GT(view->rowWidgets().first()->height(), 20) << "a row one can see";
        }
        if (c.title) {
            EXPECT_EQ(cleared(), c.cleared);
        }
        EXPECT_EQ(view->btnProfile()->isVisible(), c.chatsButtons);
        EXPECT_EQ(view->btnBroadcast()->isVisible(), c.chatsButtons);
        EXPECT_EQ(view->btnFindUser()->isVisible(), c.chatsButtons);
        EXPECT_EQ(view->btnShare()->isVisible(), QString(c.action) == "Show All Notes");
        EXPECT_EQ(view->scrHead()->label1()->text(),
            c.chatsButtons ? u"Buddy Chat"_s : u"Share Central"_s);
        EXPECT_EQ(view->scrHead()->screenName, u"SharedNote"_s);
        EXPECT_EQ(view->optionButtons().size(), c.chatsButtons ? 4 : 3);
    }
}

// Covers two entry conditions: the loading flag left by the previous screen, and a share dialog
// that already stands over the new screen.
TEST_F(SharedNoteViewTest, EntryEdgesOfSuggestionsPhoneBookAndTheShareDialog)
{
    // A screen pushed as a show-all target clears the flag on its first load.
    model.isScreenLoading = true;
    openChats(u"Suggestions"_s);
    EXPECT_FALSE(model.isScreenLoading);
    // Offline, the suggestions end in a toast and the busy indicator is down, as there is no reply
    // to wait for.
    EXPECT_EQ(bridge.toasts(), QStringList { QString(View::OFFLINE_SUGGESTIONS) });
    EXPECT_FALSE(view->hgLoading()->isVisible());

    // The share dialog over the screen takes the buddies for itself.
    addBuddy(3, u"bud@x.org"_s);
    // A plain widget will do, because the object name is all that marks it as the share dialog.
    auto *cover = new QWidget;
    cover->setObjectName(u"GCMSharePopup"_s);
    model.pushPopup(cover);
    openChats();
    EXPECT_EQ(rows(), 0);
    // An accepted answer without conversations would read "Tovra Buddies (0)". The empty title
    // therefore shows that this screen took no answer at all.
    EXPECT_TRUE(title().isEmpty());
    // Taken off the model before it is deleted, so the popup list does not keep a pointer to a
    // dead widget.
    model.removePopup(cover);
    delete cover;
}

// --- Answers and paging ---

TEST_F(SharedNoteViewTest, PagedListsShowTwentyThenTenNearTheEnd)
{
    struct Case
    {
        // One entry in shownAfterEachScroll per scroll to the end. With 31 contacts the list goes
        // from 20 to 30, then takes the single one left to reach 31, and a third scroll changes
        // nothing.
        int contacts;
        QList<int> shownAfterEachScroll;
    };
    const Case cases[] {
        { 20, { 20, 20 } },
        { 25, { 25, 25 } },
        { 31, { 30, 31, 31 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contacts);
        // The screen of the previous case is still on the stack, but its contacts must go, or this
        // case would count them too.
        alertExec(u"DELETE FROM PhoneBook"_s);
        addPhoneBook(c.contacts);
        openChats(u"Phonebook"_s);
        // The refresh loads the current list from its table again and shows the first page of it.
        send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
        pump();
        EXPECT_EQ(title(), u"Phonebook Contacts (%1)"_s.arg(c.contacts));
        EXPECT_EQ(rows(), 20);
        // The total stays apart from the rows loaded: 31 contacts are counted while 20 are shown.
        EXPECT_EQ(view->mainContactCount(), c.contacts);
        for (int shown : c.shownAfterEachScroll) {
            scrollToEnd();
            EXPECT_EQ(rows(), shown);
        }
    }
}

// The selected tab lies at the far end of a row wider than the screen. The row has to be scrolled
// to that end on opening, or the user would see no highlighted tab.
TEST_F(SharedNoteViewTest, OpeningOnThePhoneBookShowsItsTab)
{
    openChats(u"Phonebook"_s);
    pump();
    QScrollBar *bar = view->optionList()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "four tabs are wider than the screen";
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(selectedTab(), u"Phone Book"_s);
}

// The screen remembers the scroll position at which it last loaded a page and ignores a report of
// the same position. This keeps one stop of the scroll bar from loading several pages.
TEST_F(SharedNoteViewTest, APageNeedsANewWholePixelPosition)
{
    addPhoneBook(31);
    openChats(u"Phonebook"_s);
    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    scrollToEnd();
    ASSERT_EQ(rows(), 30);
    const int at = view->lastNewValue();
    ASSERT_GT(at, 0);

    // The reloaded list does not reset the position the last page came at.
    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    ASSERT_EQ(rows(), 20);
    QScrollBar *bar = view->dg()->verticalScrollBar();
    // If the list were shorter, setValue would clamp to another position and the check below would
    // prove nothing about a repeated one.
    ASSERT_GE(bar->maximum(), at);
    bar->setValue(at);
    pump();
    EXPECT_EQ(rows(), 20);
    // One pixel up is a new position and still close enough to the end, so the next ten rows come.
    bar->setValue(at - 1);
    pump();
    EXPECT_EQ(rows(), 30);
}

// Data arrives on its own time, so an answer may belong to a tab the user has left or to the other
// face. The screen must match it against the current list before showing it.
TEST_F(SharedNoteViewTest, AnswersOfAnotherListAreDropped)
{
    addPartners(2);
    addPhoneBook(3);
    openChats();
    ASSERT_EQ(rows(), 2);
    // The phone book answers while Buddies is current.
    view->shareDao().getAllContacts(false);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(title(), u"Tovra Buddies (2)"_s);
    // So does a suggestion reply.
    view->showRows({ QVariantMap { { "TYPE", "SUGGESTION" }, { "Email", "s@x.org" } } });
    EXPECT_EQ(rows(), 2);
    // The notes view's answers are not the chats view's.
    addSharedNote(u"R1"_s, u"RECEIVED"_s, u"ann@x.org"_s);
    view->shareDao().getAllSharedNotes(u"RECEIVED"_s);
    // The added note would make ann a third conversation, so 2 also shows that the chats were not
    // read again.
    EXPECT_EQ(rows(), 2);

    // Online, the tap on Suggestions waits for a reply, which makes the busy indicator appear.
    model.bWIFIConnected = true;
    QTest::mouseClick(tab(u"Suggestions"_s), Qt::LeftButton);
    EXPECT_TRUE(view->hgLoading()->isVisible());
    view->showRows({ QVariantMap { { "TYPE", "SUGGESTION" }, { "Email", "s@x.org" } },
        QVariantMap { { "TYPE", "SUGGESTION" }, { "Email", "t@x.org" } } });
    EXPECT_EQ(rows(), 2);
    // There were two chat rows before as well, so the count cannot tell old from new. The row
    // class proves that the suggestions took their place.
    EXPECT_EQ(rowClass(), u"ContactsRenderer"_s);
}

// The All list is asked for and left again at once. Its answer then comes for a tab no longer
// shown and must change neither title nor rows.
TEST_F(SharedNoteViewTest, ALateAllNotesAnswerKeepsTheListNowShown)
{
    addSharedNote(u"R1"_s, u"RECEIVED"_s, u"ann@x.org"_s);
    openNotes(u"Received Notes"_s);
    ASSERT_EQ(title(), u"Received Notes (1)"_s);
    QTest::mouseClick(tab(u"All Notes"_s), Qt::LeftButton);
    // Back to Received before the notes answer.
    QTest::mouseClick(tab(u"Received"_s), Qt::LeftButton);
    ASSERT_TRUE(drain());
    answerAllNotes({ { "N1", "One" } });
    EXPECT_EQ(title(), u"Received Notes (1)"_s);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(rowClass(), u"SharedNotesItemRenderer_NEW"_s);
}

// The pictures are asked for once per login. The model's flag remembers it, so a second screen,
// itself a new object, does not ask again.
TEST_F(SharedNoteViewTest, BuddiesAnswerAsksOnceForTheProfilePictures)
{
    addPartners(2);
    alertExec(u"INSERT INTO BroadcastGroup (GroupID, ServerGroupID, GroupTitle, LastMessageBy, "
              "LastMessage, LastMessageType, LastMessageOn, ShareType, NewMsgCount) VALUES "
              "('G', 41, 'Club', 'Bob', 'hey', 'MESSAGE', '2026-06-01 08:30:00', 'RECEIVED', 2)"_s);
    model.isProfilePicsDownloadedOnLogIn = false;
    openChats();
    // The partners come newest first: p1 wrote at 08:01, p0 at 08:00.
    EXPECT_EQ(
        callsOf(u"downloadAllFriendsProfilePic"_s), QStringList { u"GROUP^p1@x.org^p0@x.org"_s });
    EXPECT_TRUE(model.isProfilePicsDownloadedOnLogIn);
    // The broadcast group counts as a conversation beside the two partners.
    EXPECT_EQ(title(), u"Tovra Buddies (3)"_s);

    bridge.clearCalls();
    openChats();
    EXPECT_TRUE(callsOf(u"downloadAllFriendsProfilePic"_s).isEmpty());
}

// The traffic's steps start from the answers the screen hands it.
TEST_F(SharedNoteViewTest, PhoneBookAndSuggestionAnswersStartTheServerRequests)
{
    model.bWIFIConnected = true;
    addPhoneBook(2);
    // Texts of the calls to one GCM function, in order. A lambda here because the fixture's
    // callsOf does not tell the plugins apart.
    const auto sent = [this](const char *function) {
        QStringList out;
        for (const auto &call : bridge.callsTo(u"GCM"_s))
            if (call.function == QLatin1String(function))
                out << call.text();
        return out;
    };
    // Online with the phone book gathered: the stored addresses are checked.
    openChats(u"Phonebook"_s);
    EXPECT_EQ(sent("Register"),
        QStringList {
            u"CHECK_TOVRA_USER^c0@x.org;c1@x.org^c0@x.org;c1@x.org^c0@x.org;c1@x.org"_s });

    // Suggestions: the request table's answer asks the server.
    bridge.clearCalls();
    QTest::mouseClick(tab(u"Suggestions"_s), Qt::LeftButton);
    // The screen hands the answer of the request table to the traffic, which then sends one
    // message. The refresh below goes the same way and makes it two.
    ASSERT_EQ(sent("SendMessage").size(), 1);
    EXPECT_TRUE(sent("SendMessage").first().endsWith(u"^BUDDY_SUGGESTION"_s));
    EXPECT_EQ(title(), u"Buddy Suggestions"_s);
    send(message(u"REFRESH_INVITATION"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    EXPECT_EQ(sent("SendMessage").size(), 2);
    EXPECT_FALSE(view->hgLoading()->isVisible());
}

// --- Refresh ---

TEST_F(SharedNoteViewTest, RefreshRequestsReloadTheCurrentList)
{
    // Beside p0, the two notes bring ann and bob into the chats, so Buddies opens with 3. The
    // contacts table holds one buddy, and there is one request and one note each way.
    addPartners(1);
    addBuddy(3, u"bud@x.org"_s);
    addReceivedRequest(5, u"cy@x.org"_s);
    addSharedNote(u"R1"_s, u"RECEIVED"_s, u"ann@x.org"_s);
    addSharedNote(u"S1"_s, u"SHARED"_s, u"bob@x.org"_s);
    struct Case
    {
        // request is the refresh message sent, titleAfter and cleared are what it should lead to.
        // A case where nothing reloads keeps the old count and clears nothing.
        const char *mode, *action, *request;
        const char *titleAfter;
        const char *rowClass;
        QStringList cleared;
    };
    // On Buddies, REFRESH_DATA turns to the contacts table and shows its single buddy in contact
    // rows. REFRESH_INVITATION leaves Buddies alone: the title stays at 3 although a fourth
    // partner has just written. On Requests both messages load the list again, from 1 to 2.
    const Case cases[] {
        { "SHOW_CONTACTS", "", "REFRESH_DATA", "Tovra Buddies (1)", "ContactsRenderer",
            { "CONTACT_REQUEST_ACCEPTED", "MESSAGE", "CONTACT_UNFRIEND" } },
        { "SHOW_CONTACTS", "", "REFRESH_INVITATION", "Tovra Buddies (3)", "ContactsChatRenderer",
            {} },
        { "SHOW_CONTACTS", "Requests", "REFRESH_DATA", "Tovra Requests (2)", "ContactsRenderer",
            { "CONTACT_REQUEST" } },
        { "SHOW_CONTACTS", "Requests", "REFRESH_INVITATION", "Tovra Requests (2)",
            "ContactsRenderer", { "CONTACT_REQUEST" } },
        { "SHARED_NOTES", "Shared Notes", "REFRESH_DATA", "Sent Notes (2)",
            "SharedNotesItemRenderer_NEW", {} },
        { "SHARED_NOTES", "Received Notes", "REFRESH_DATA", "Received Notes (2)",
            "SharedNotesItemRenderer_NEW", { "SHARED_NOTE" } },
        // No current list: nothing reloads.
        { "SHARED_NOTES", "", "REFRESH_DATA", "Received Notes (1)", "SharedNotesItemRenderer_NEW",
            {} },
        { "SHARED_NOTES", "Received Notes", "REFRESH_INVITATION", "Received Notes (1)",
            "SharedNotesItemRenderer_NEW", {} },
    };
    // Makes the ids of each case unique: the third case adds X3, RX3, SX3 and request 103.
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " / " + c.action + " / " + c.request);
        open(QString::fromLatin1(c.mode), QString::fromLatin1(c.action));
        // Something new in every table since the list was shown.
        ++serial;
        addShareHistory({ { "ShareHistoryID", u"X%1"_s.arg(serial) },
            { "FriendsEmailID", u"new%1@x.org"_s.arg(serial) }, { "ShareType", "RECEIVED" },
            { "NotificationType", "MESSAGE" }, { "isDeleted", 0 },
            { "SharedOn", "2026-06-02 08:00:00" } });
        addReceivedRequest(100 + serial, u"req%1@x.org"_s.arg(serial));
        addSharedNote(u"RX%1"_s.arg(serial), u"RECEIVED"_s, u"ann@x.org"_s);
        addSharedNote(u"SX%1"_s.arg(serial), u"SHARED"_s, u"bob@x.org"_s);
        // Opening the list cleared notifications too. Dropping those calls leaves the ones the
        // refresh causes.
        bridge.clearCalls();
        send(message(QString::fromLatin1(c.request), u"ITEM_DELETED_UPDATED"_s));
        pump();
        const QString expected = QString::fromLatin1(c.titleAfter);
        EXPECT_EQ(title(), expected);
        EXPECT_EQ(rowClass(), QString::fromLatin1(c.rowClass));
        EXPECT_EQ(cleared(), c.cleared);
        // Undo this case's additions for the next.
        alertExec(u"DELETE FROM ShareHistory WHERE ShareHistoryID LIKE 'X%' OR ShareHistoryID "
                  "LIKE 'RX%' OR ShareHistoryID LIKE 'SX%'"_s);
        // The seeded request has id 5 and stays, while the added ones start at 101.
        alertExec(u"DELETE FROM TOVRAInvitesRequests WHERE ServerRequestID > 100"_s);
    }
}

// A pushed message answers the recent chats again while the user is down
// the list: what was loaded stays loaded and the chats in view stay where
// they are on the screen, whatever comes in above them.
TEST_F(SharedNoteViewTest, ARefreshedChatsListKeepsTheUsersPlace)
{
    // Partner 49 is the newest chat, Partner 0 the oldest.
    addPartners(50);
    // Dated 09:00, later than the newest partner at 08:49, so its chat moves to the top of the
    // list. The X- prefix lets the end of the case delete it again.
    const auto newMessage = [this](const QString &address, const QString &name) {
        addShareHistory({ { "ShareHistoryID", u"X-"_s + address }, { "ShareID", 99 },
            { "FriendsEmailID", address }, { "FriendsName", name }, { "ShareType", "RECEIVED" },
            { "NotificationType", "MESSAGE" }, { "NoteTitle", "new" }, { "isViewed", 0 },
            { "isDeleted", 0 }, { "SharedOn", "2026-06-01 09:00:00" } });
    };
    // The chats in view, top down, each with where it stands in the view.
    const auto inView = [this] {
        // Each pair holds a name and the row's top within the viewport, which is negative for a
        // row cut off by the upper edge.
        QList<std::pair<QString, int>> out;
        QWidget *viewport = view->dg()->viewport();
        for (QWidget *row : view->rowWidgets()) {
            const QRect at(row->mapTo(viewport, QPoint(0, 0)), row->size());
            if (row->isVisible() && at.intersects(viewport->rect()))
                out.append(
                    { static_cast<ContactsChatRenderer *>(row)->nameLabel()->text(), at.y() });
        }
        return out;
    };
    struct Case
    {
        const char *what;
        const char *address; // of the new message; none: nothing new
        const char *name;
        bool scrolled; // down the list, or at its top
        int chats;
        // Rows loaded beyond the 40 there were before the message.
        int rowsAdded;
    };
    // A newcomer makes 51 chats and a 41st row, since the 40 old rows stay loaded. Partner 0 lies
    // beyond the 40 loaded rows, so coming to the top adds a row while the total stays 50. Partner
    // 25 is among the loaded ones and just moves, so the rows stay at 40.
    const Case cases[] {
        { "the same chats", nullptr, nullptr, true, 50, 0 },
        { "a new chat", "new@x.org", "Newcomer", true, 51, 1 },
        { "an old chat not loaded yet", "p0@x.org", "Partner 0", true, 50, 1 },
        // Partner 25 stands at the top of the view.
        { "a chat in view", "p25@x.org", "Partner 25", true, 50, 0 },
        { "a new chat, the list at its top", "new@x.org", "Newcomer", false, 51, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openChats();
        ASSERT_EQ(rows(), 20);
        // Two scrolls take the list from 20 by way of 30 to 40 rows, enough to have loaded rows on
        // both sides of the place tested.
        scrollToEnd();
        scrollToEnd();
        ASSERT_EQ(rows(), 40);
        QScrollBar *bar = view->dg()->verticalScrollBar();
        // Partway into the 25th row, Partner 25's.
        bar->setValue(c.scrolled ? rowTop(24) + 5 : 0);
        pump();
        const auto before = inView();
        ASSERT_FALSE(before.isEmpty());
        const int position = bar->value();

        if (c.address)
            newMessage(QString::fromLatin1(c.address), QString::fromLatin1(c.name));
        // Imitates a message pushed by the native side. The case with nothing new names p3, whose
        // stored messages have not changed.
        bridge.notify("GCM", "RETRIEVE_NOTE",
            u"REFRESH_MESSAGE^"_s + QString::fromLatin1(c.address ? c.address : "p3@x.org"));
        pump();

        EXPECT_EQ(title(), u"Tovra Buddies (%1)"_s.arg(c.chats));
        EXPECT_EQ(rows(), 40 + c.rowsAdded);
        const auto after = inView();
        if (!c.scrolled) {
            // At the top there is no place to keep: the position stays 0 and the newcomer is seen
            // as the first row.
            EXPECT_EQ(bar->value(), 0);
            ASSERT_FALSE(after.isEmpty());
            EXPECT_EQ(after.first().first, QString::fromLatin1(c.name));
        } else {
            // Rows that come in above push the content down, so the scroll position has to grow by
            // their height to hold the view still.
            EXPECT_GE(bar->value(), position);
            // Each chat in view but the one that moved to the top is where it was.
            for (const auto &chat : before) {
                // The chat that wrote has moved to the top and can't be where it was. A null name,
                // in the case without a message, skips nothing.
                if (c.name && chat.first == QLatin1String(c.name))
                    continue;
                EXPECT_TRUE(after.contains(chat))
                    << chat.first.toStdString() << " at " << chat.second;
            }
        }
        // With the message gone, the partner who wrote falls back to the old place and the next
        // case starts from the same 50 chats.
        alertExec(u"DELETE FROM ShareHistory WHERE ShareHistoryID LIKE 'X-%'"_s);
    }
}

// A thousand chats scrolled to their end: the list holds widgets for the
// rows in view only, and those show the oldest chats, in order, each opening
// its own conversation.
TEST_F(SharedNoteViewTest, AThousandChatsScrolledToTheirEndKeepOnlyAScreenfulOfRows)
{
    // From 20 rows in steps of 10, 1200 chats take 118 scrolls.
    constexpr int kChats = 1200;
    addManyPartners(kChats);
    openChats();
    ASSERT_EQ(rows(), View::FIRST_ROWS);
    // The page limit merely ends the loop if paging should stall. The assertion after it then
    // reports the failure.
    for (int page = 0; page < kChats && rows() < kChats; ++page)
        scrollToEnd();
    ASSERT_EQ(rows(), kChats);
    EXPECT_EQ(title(), u"Tovra Buddies (%1)"_s.arg(kChats));
    // The last page came below the view.
    scrollToEnd();

    const QStringList names = chatsInView();
    // Fewer names would make the check of their order too weak.
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.last(), u"Partner 0"_s);
    // The oldest chats close the list, counting down to 0. With 8 names in view the first is
    // Partner 7 and the last Partner 0.
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(names.at(i), u"Partner %1"_s.arg(names.size() - 1 - i));
    // The rows in view and one beyond each edge.
    EXPECT_LE(chatRowsMade(), names.size() + 2);

    // A reused row must carry the record it shows now: the last one has to open p0's conversation,
    // not that of a chat it showed before.
    QTest::mouseClick(view->rowWidgets().last(), Qt::LeftButton);
    pump();
    ASSERT_EQ(activeName(), u"UserChatView"_s);
    EXPECT_EQ(activeData().value<OptionDataClass>().Type, u"p0@x.org"_s);
}

// Scrolled out of view and back, a chat's row shows that chat's name and
// picture, whichever row widget shows it now.
TEST_F(SharedNoteViewTest, AChatScrolledOutAndBackShowsItsOwnNameAndPicture)
{
    addPartners(60);
    // Every third partner has a picture of their own, as wide as tells them apart.
    const QString thumbs = MediaFolder::thumbnailFolder();
    ASSERT_TRUE(QDir().mkpath(thumbs));
    for (int i = 0; i < 60; i += 3) {
        QImage picture(20 + i, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(QDir(thumbs).filePath(u"p%1.jpg"_s.arg(i))));
    }
    // Checks the rows that have widgets now. The partner number is read from the shown name, then
    // the record's address and the picture are compared with it, so a row half bound to another
    // chat is caught.
    const auto expectOwnPictures = [this] {
        const QList<QWidget *> shown = view->rowWidgets();
        ASSERT_FALSE(shown.isEmpty());
        for (QWidget *widget : shown) {
            auto *row = static_cast<ContactsChatRenderer *>(widget);
            const QString name = row->nameLabel()->text();
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(name.startsWith(u"Partner "_s));
            // Eight characters are "Partner " with its space; "Partner 57" gives 57.
            const int partner = name.mid(8).toInt();
            EXPECT_EQ(
                row->record().value("MyFriendsEmailID").toString(), u"p%1@x.org"_s.arg(partner));
            if (partner % 3 == 0) {
                EXPECT_EQ(row->pictureOrigin(), ContactsChatRenderer::PictureOrigin::Local);
                EXPECT_EQ(row->shownPicture().width(), 20 + partner);
            } else {
                // A partner without a file must get the default picture back, even in a widget
                // that showed someone's own picture a moment ago.
                EXPECT_EQ(row->pictureOrigin(), ContactsChatRenderer::PictureOrigin::Default);
            }
        }
    };

    openChats();
    ASSERT_EQ(chatsInView().value(0), u"Partner 59"_s);
    expectOwnPictures();
    // Four scrolls load the rest: 30, 40, 50, 60. The scroll after that brings the last page,
    // which came in below, into view.
    for (int i = 0; i < 4; ++i)
        scrollToEnd();
    ASSERT_EQ(rows(), 60);
    scrollToEnd();
    EXPECT_EQ(chatsInView().last(), u"Partner 0"_s);
    expectOwnPictures();
    EXPECT_LT(chatRowsMade(), rows()) << "rows are bound again as the list scrolls";

    view->dg()->verticalScrollBar()->setValue(0);
    pump();
    EXPECT_EQ(chatsInView().value(0), u"Partner 59"_s);
    expectOwnPictures();
}

// A contact row bound again to another contact lays its texts out for that
// one: back in view, each row reads as it did when first shown.
TEST_F(SharedNoteViewTest, AContactScrolledOutAndBackReadsAsAtFirst)
{
    // Short and long addresses in turn, so a row's next contact needs more
    // or less room than its last.
    for (int i = 0; i < 45; ++i)
        addRow("PhoneBook",
            { { "Name", i % 2 ? u"Contact %1"_s.arg(i) : u"C %1"_s.arg(i) },
                { "Email",
                    i % 2 ? u"contact.number.%1@example.org"_s.arg(i) : u"c%1@x.org"_s.arg(i) } });
    openChats(u"Phonebook"_s);
    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    // Name and second line of each row widget, top down, as one comparable list.
    const auto texts = [this] {
        QStringList out;
        for (QWidget *widget : view->rowWidgets()) {
            auto *row = static_cast<ContactsRenderer *>(widget);
            out << row->nameLabel()->text() + u" / "_s + row->secondLabel()->text();
        }
        return out;
    };
    const QStringList first = texts();
    ASSERT_GE(first.size(), 3);
    // Three scrolls load 30, 40 and then 45 rows, which binds the first widgets to other contacts
    // on the way.
    for (int i = 0; i < 3; ++i)
        scrollToEnd();
    ASSERT_EQ(rows(), 45);
    view->dg()->verticalScrollBar()->setValue(0);
    pump();
    EXPECT_EQ(texts(), first);
}

// Two different sources lie behind the Buddies tab. Opening it reads the conversations, and none
// of these gives a plain empty list; the refresh reads the contacts table, and its empty answer
// brings the notice.
TEST_F(SharedNoteViewTest, AnEmptyBuddyTableShowsTheNoticeWhichOpensTheLookUp)
{
    openChats();
    // No conversations: an empty row set, no notice.
    EXPECT_EQ(title(), u"Tovra Buddies (0)"_s);
    EXPECT_FALSE(view->labNoData()->isVisible());

    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    EXPECT_EQ(title(), u"Tovra Buddies (0)"_s);
    ASSERT_TRUE(view->labNoData()->isVisible());
    EXPECT_EQ(view->labNoData()->text(), QString(View::NO_DATA_TEXT));
    // The notice works as a button while it carries the buddy wording. The words it shows decide
    // whether a tap opens the look-up.
    QTest::mouseClick(view->labNoData(), Qt::LeftButton);
    ASSERT_NE(topPlaceholder(), nullptr);
    EXPECT_EQ(model.topPopupName(), u"AddContactsPopup"_s);
    topPlaceholder()->close();
    pump();

    // A notice of other words opens nothing; a chats tab hides it.
    view->showNoDataNotice(u"Something else"_s);
    QTest::mouseClick(view->labNoData(), Qt::LeftButton);
    EXPECT_FALSE(model.hasPopups());
    QTest::mouseClick(tab(u"Phone Book"_s), Qt::LeftButton);
    EXPECT_FALSE(view->labNoData()->isVisible());
}

// The notice of an empty list lies over the list on purpose.
TEST_F(SharedNoteViewTest, EmptyListNoticeIsALayerOverTheList)
{
    openChats();
    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    ASSERT_TRUE(view->labNoData()->isVisible());
    // Other kinds of layout problem are left aside; this test is about the notice being accepted
    // as a layer and not reported as an overlap.
    QStringList overlaps;
    for (const LayoutCheck::Problem &p : LayoutCheck::check(stage.get()))
        if (p.kind == LayoutCheck::Kind::Overlap)
            overlaps << p.toString();
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join('\n').toStdString();
}

// An empty list shows the notice of its own tab, or none where the tab has
// none; a list of rows or the other face never keeps an earlier one.
TEST_F(SharedNoteViewTest, EachTabShowsOnlyItsOwnEmptyListNotice)
{
    // Gives the text or, while the notice is hidden, an empty string. One comparison thus covers
    // both whether it shows and what it says.
    const auto notice
        = [this] { return view->labNoData()->isVisible() ? view->labNoData()->text() : QString(); };
    const QString buddies(View::NO_DATA_TEXT), requests(View::NO_REQUESTS_TEXT);
    openChats();
    // An empty buddy table.
    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    ASSERT_EQ(notice(), buddies);

    struct Case
    {
        QString tab;
        QString title;
        QString notice;
    };
    // The cases run on one screen and in this order: each tab is entered with whatever the
    // previous one left. Requests comes twice, first after the buddy notice and later after tabs
    // that show none.
    const Case chats[] {
        { u"Requests"_s, u"Tovra Requests (0)"_s, requests },
        // No conversations: an empty row set, which shows no notice.
        { u"Buddies"_s, u"Tovra Buddies (0)"_s, {} },
        // Offline: the toast says so.
        { u"Suggestions"_s, u"Buddy Suggestions"_s, {} },
        { u"Phone Book"_s, u"Phonebook Contacts (0)"_s, {} },
        { u"Requests"_s, u"Tovra Requests (0)"_s, requests },
    };
    for (const Case &c : chats) {
        SCOPED_TRACE(c.tab.toStdString());
        QTest::mouseClick(tab(c.tab), Qt::LeftButton);
        pump();
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(notice(), c.notice);
    }

    // A request comes in while the empty Requests list shows its notice.
    addReceivedRequest(5, u"cy@x.org"_s);
    // The native side reports the request. The current list loads again and, now that it has a
    // row, the notice goes.
    bridge.notify("GCM", "RETRIEVE_NOTE", "CONTACT_REQUEST");
    pump();
    EXPECT_EQ(title(), u"Tovra Requests (1)"_s);
    EXPECT_EQ(notice(), QString());

    // A shared note turns the screen to its notes while that notice shows.
    alertExec(u"DELETE FROM TOVRAInvitesRequests"_s);
    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    ASSERT_EQ(notice(), requests);
    // This notification switches the chats face to the received notes, so the notice of the
    // Requests tab has to go with its face.
    bridge.notify("GCM", "RETRIEVE_NOTE", "RETRIEVE_SHARED_NOTE");
    pump();
    EXPECT_EQ(title(), u"Received Notes (0)"_s);
    EXPECT_EQ(notice(), QString());

    const Case notes[] {
        { u"Sent"_s, u"Sent Notes (0)"_s, {} },
        { u"All Notes"_s, u"All Notes (0)"_s, {} },
        { u"Received"_s, u"Received Notes (0)"_s, {} },
    };
    for (const Case &c : notes) {
        SCOPED_TRACE(c.tab.toStdString());
        QTest::mouseClick(tab(c.tab), Qt::LeftButton);
        // The All list is answered through another path and may take longer than a pump, so the
        // title is awaited. The notice is then checked after the answer and not before it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return title() == c.title; }, kWaitMs))
            << title().toStdString();
        EXPECT_EQ(notice(), c.notice);
    }
}

// --- Option words ---

TEST_F(SharedNoteViewTest, TabTapsLoadTheirListsAndTheHighlightedTabDoesNothing)
{
    // Two conversations and one request, so the tabs differ in their titles.
    addPartners(2);
    addReceivedRequest(5, u"cy@x.org"_s);
    openChats();
    bridge.clearCalls();
    QTest::mouseClick(tab(u"Buddies"_s), Qt::LeftButton);
    // Loading Buddies clears notifications, so an empty call record shows that the tap on the
    // selected tab loaded nothing.
    EXPECT_TRUE(bridge.calls().isEmpty());
    EXPECT_EQ(rows(), 2);

    QTest::mouseClick(tab(u"Requests"_s), Qt::LeftButton);
    EXPECT_EQ(selectedTab(), u"Requests"_s);
    // The screen writes the chosen tab into its own data, since that data is all that remains of
    // it when it is covered and built again.
    EXPECT_EQ(view->screenData().Action, u"Requests"_s);
    EXPECT_EQ(title(), u"Tovra Requests (1)"_s);
    EXPECT_EQ(cleared(), QStringList { u"CONTACT_REQUEST"_s });

    QTest::mouseClick(tab(u"Phone Book"_s), Qt::LeftButton);
    EXPECT_EQ(view->currentList(), u"Phonebook"_s);
    EXPECT_EQ(view->screenData().Action, u"Phonebook"_s);
    EXPECT_EQ(rows(), 0);

    // The look-up's phone-book button on Phonebook already: nothing reloads.
    bridge.clearCalls();
    // The look-up dialog sends this word to lead to the phone book. As that list is current
    // already, it counts like a tap on the selected tab.
    option(u"Show_Phonebook"_s);
    EXPECT_TRUE(bridge.calls().isEmpty());

    QTest::mouseClick(tab(u"Buddies"_s), Qt::LeftButton);
    EXPECT_EQ(title(), u"Tovra Buddies (2)"_s);
    EXPECT_EQ(view->screenData().Action, u"Buddies"_s);

    // Reopened from its data on the tab last shown.
    QTest::mouseClick(tab(u"Requests"_s), Qt::LeftButton);
    // Taken now, because the push below destroys this screen.
    const QVariant kept = view->data();
    stage->screens()->pushScreen(UiRegistry::screen(u"UserChatView"_s));
    pump();
    stage->screens()->popScreen();
    pump();
    // Not the object from before: the pop builds a new one from the stored data, and it has to
    // come up on Requests, not on the default tab.
    view = qobject_cast<View *>(stage->screens()->activeScreen());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->currentList(), u"Requests"_s);
    EXPECT_EQ(title(), u"Tovra Requests (1)"_s);
    EXPECT_EQ(kept.value<OptionDataClass>().Action, u"Requests"_s);
}

// Walks through the header words one after another: Done for a new note, AddContact for the
// look-up, NavigationMenu for the menu, and finally the back message.
TEST_F(SharedNoteViewTest, HeaderOptionsOpenTheEditorAndTheLookUp)
{
    openChats();
    option(u"Done"_s);
    pump();
    ASSERT_EQ(activeName(), u"CreateNoteView"_s);
    const auto note = activeData().value<NoteNavigationDataClass>();
    EXPECT_EQ(note.Action, u"CREATE_NOTE"_s);
    EXPECT_EQ(note.Type, u"NOTE"_s);
    // Home, Share Central and the editor. A length of 2 would mean that the editor had replaced
    // the screen.
    EXPECT_EQ(stage->screens()->length(), 3) << "pushed over Share Central";

    stage->screens()->popScreen();
    pump();
    // Coming back from the editor built the screen anew, so the pointer is fetched again before it
    // is used below.
    view = qobject_cast<View *>(stage->screens()->activeScreen());
    option(u"AddContact"_s);
    pump();
    EXPECT_EQ(model.topPopupName(), u"AddContactsPopup"_s);
    topPlaceholder()->close();
    pump();

    // The menu opens at the title; a press elsewhere on the screen closes it.
    option(u"NavigationMenu"_s);
    pump();
    ASSERT_TRUE(view->navigationDdMenu()->isOpen());
    QTest::mousePress(view->topTitle(), Qt::LeftButton);
    QTest::mouseRelease(view->topTitle(), Qt::LeftButton);
    EXPECT_FALSE(view->navigationDdMenu()->isOpen());

    send(message(u"BACK_CLICKED"_s, QString()));
    pump();
    EXPECT_EQ(activeName(), u"Homescreen"_s);
}

// --- Sharing several notes ---

TEST_F(SharedNoteViewTest, ShareRefusesOfflineAndWithoutATickThenOpensTheDialog)
{
    openNotes(u"Show All Notes"_s);
    ASSERT_TRUE(drain());
    pump();
    // The second title contains the very character that joins the list of titles, which the check
    // on the dialog's data depends on.
    answerAllNotes({ { "N1", "Trip" }, { "N2", "Costs ^ split" }, { "N3", "Other" } });
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(title(), u"All Notes (3)"_s);
    EXPECT_EQ(rowClass(), u"NotesListRenderer"_s);

    // Being offline is reported before the missing tick: nothing is ticked yet, and still the
    // first toast is the offline one.
    QTest::mouseClick(view->btnShare(), Qt::LeftButton);
    EXPECT_EQ(bridge.toasts(), QStringList { QString(View::OFFLINE_SHARE) });
    model.bWIFIConnected = true;
    QTest::mouseClick(view->btnShare(), Qt::LeftButton);
    EXPECT_EQ(bridge.toasts().last(), QString(View::SELECT_A_NOTE));
    EXPECT_FALSE(model.hasPopups());

    // Ticked from the bottom up, N3 before N2. The ids are nevertheless expected in list order, as
    // N2^N3.
    for (int i : { 2, 1 }) {
        auto *row = qobject_cast<NotesListRenderer *>(view->rowWidgets().at(i));
        QTest::mouseClick(row->checkBox(), Qt::LeftButton);
    }
    EXPECT_EQ(view->selectedShareNoteIDs, u"N2^N3"_s);
    QTest::mouseClick(view->btnShare(), Qt::LeftButton);
    ASSERT_NE(topPlaceholder(), nullptr);
    EXPECT_EQ(model.topPopupName(), u"GCMSharePopup"_s);
    // The dialog gets its input as a map: ids and titles as two parallel strings joined by "^",
    // and a flag that several notes are meant.
    const QVariantMap fields = topPlaceholder()->data().toMap();
    EXPECT_EQ(fields.value("selectedNoteIDs").toString(), u"N2^N3"_s);
    // A title's "^" stays inside its entry, so titles pair with ids.
    EXPECT_EQ(fields.value("selectedNoteTitles").toString().split(u'^'),
        (QStringList { u"Costs \u02C6 split"_s, u"Other"_s }));
    EXPECT_TRUE(fields.value("isMultipleNoteShare").toBool());
    topPlaceholder()->close();
    pump();

    // The All list loaded again starts with nothing ticked.
    QTest::mouseClick(tab(u"Received"_s), Qt::LeftButton);
    QTest::mouseClick(tab(u"All Notes"_s), Qt::LeftButton);
    ASSERT_TRUE(drain());
    pump();
    // Loading the list anew makes fresh, unticked records. The collected ids must be emptied along
    // with them, or the button would share notes that no longer look ticked.
    EXPECT_TRUE(view->selectedShareNoteIDs.isEmpty());
    QTest::mouseClick(view->btnShare(), Qt::LeftButton);
    EXPECT_EQ(bridge.toasts().last(), QString(View::SELECT_A_NOTE));
}

// A ticked note scrolled out of view and back still shows its tick, and a
// row widget that showed it shows the next note's own.
TEST_F(SharedNoteViewTest, ANoteTickedStaysTickedScrolledOutAndBack)
{
    openNotes(u"Show All Notes"_s);
    ASSERT_TRUE(drain());
    pump();
    QList<std::pair<QString, QString>> notes;
    for (int i = 0; i < 60; ++i)
        notes.append({ u"N%1"_s.arg(i), u"Note %1"_s.arg(i) });
    answerAllNotes(notes);
    // The notes come in full with one answer, unlike the contacts, which start at 20 rows.
    ASSERT_EQ(rows(), 60);
    // Looks among the widgets that exist now, so null means that no row shows this note at the
    // moment. The pointer may show another note after the next scroll, so it is looked up afresh
    // each time.
    const auto rowOf = [this](const QString &title) -> NotesListRenderer * {
        for (QWidget *widget : view->rowWidgets())
            if (auto *row = qobject_cast<NotesListRenderer *>(widget);
                row && row->titleText() == title)
                return row;
        return nullptr;
    };
    ASSERT_NE(rowOf(u"Note 1"_s), nullptr);
    QTest::mouseClick(rowOf(u"Note 1"_s)->checkBox(), Qt::LeftButton);
    ASSERT_EQ(view->selectedShareNoteIDs, u"N1"_s);

    scrollToEnd();
    ASSERT_EQ(rowOf(u"Note 1"_s), nullptr) << "scrolled out of view";
    // The widget that showed Note 1 may serve one of these rows now, and the tick must not come
    // along with it.
    for (QWidget *widget : view->rowWidgets()) {
        auto *row = qobject_cast<NotesListRenderer *>(widget);
        ASSERT_NE(row, nullptr);
        EXPECT_FALSE(row->checkBox()->isChecked()) << row->titleText().toStdString();
    }
    view->dg()->verticalScrollBar()->setValue(0);
    pump();
    ASSERT_NE(rowOf(u"Note 1"_s), nullptr);
    // The tick lives with the note's record and is put back when the row is bound again, while the
    // neighbour stays unticked.
    EXPECT_TRUE(rowOf(u"Note 1"_s)->checkBox()->isChecked());
    EXPECT_FALSE(rowOf(u"Note 0"_s)->checkBox()->isChecked());
    EXPECT_EQ(view->selectedShareNoteIDs, u"N1"_s);
}

// --- Navigation, buttons, dialogs ---

TEST_F(SharedNoteViewTest, MenuTargetsPopBackAndPush)
{
    struct Case
    {
        // withMode says whether the target word is handed on as the new screen's Mode, loading
        // whether the model's loading flag must be up afterwards.
        const char *target, *screen;
        bool withMode, loading;
    };
    const Case cases[] {
        { "SHOW_ALL_PICTURE", "ShowAllView", true, true },
        { "SHOW_RECOMMENDATION", "ShowAllView", true, true },
        { "SHOW_LOCATIONS", "LocationsView", true, false },
        { "SHOW_ALL_NOTEBOOK", "NotebookContextView", true, false },
        { "SHOW_ALL_TAG", "ContextClueView", true, false },
        { "SHOW_WEEK_SCHEDULE", "DayWeekView", false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        // Back to home alone, so that the length of 2 below means the target took the place of
        // Share Central and was not pushed over it.
        stage->screens()->popToFirstScreen();
        pump();
        openNotes();
        // The ShowAllView cases leave the flag up, which would spoil the cases that expect it
        // down.
        model.isScreenLoading = false;
        send(message(u"NAVIGATOR_CLICKED"_s, QString::fromLatin1(c.target)));
        pump();
        EXPECT_EQ(activeName(), QString::fromLatin1(c.screen));
        EXPECT_EQ(stage->screens()->length(), 2);
        EXPECT_EQ(activeData().value<OptionDataClass>().Mode,
            c.withMode ? QString::fromLatin1(c.target) : QString());
        EXPECT_EQ(model.isScreenLoading, c.loading);
    }
    stage->screens()->popToFirstScreen();
    pump();
    openNotes();
    // An unknown target must leave the screen where it is, without the pop that a known one begins
    // with.
    send(message(u"NAVIGATOR_CLICKED"_s, u"SHOW_NOTHING"_s));
    pump();
    EXPECT_EQ(activeName(), u"SharedNoteView"_s);
    EXPECT_EQ(stage->screens()->length(), 2);
}

// Share Central is asked to open itself again from its own menu. The old screen gives up its
// handlers first, so that it and its successor do not both answer the same messages.
TEST_F(SharedNoteViewTest, ShowContactsReplacesTheScreenByANewOneAfterLettingGo)
{
    addPartners(1);
    openChats(u"Requests"_s);
    QPointer<View> old = view;
    unloads.clear();
    send(message(u"NAVIGATOR_CLICKED"_s, u"SHOW_CONTACTS"_s));
    // Handlers go at once; the new screen comes on the next turn.
    EXPECT_TRUE(old->handlersRemoved());
    // Raised at once, within the handling of the message. The same count is expected after the old
    // screen is destroyed, so its removal must not raise it again.
    EXPECT_EQ(unloads.size(), 1);
    EXPECT_EQ(stage->screens()->activeScreen(), old.data());
    pump();
    auto *fresh = qobject_cast<View *>(stage->screens()->activeScreen());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.data());
    EXPECT_EQ(stage->screens()->length(), 2);
    // The old screen stood on Requests; the new one starts with its default tab.
    EXPECT_EQ(fresh->currentList(), u"Buddies"_s);
    view = fresh;
    EXPECT_EQ(title(), u"Tovra Buddies (1)"_s);
    EXPECT_EQ(unloads.size(), 1) << "the old screen let go only once";
}

// The pressed frames follow the finger: shown on press, hidden on release or when the finger
// slides off. The action itself comes with a completed click.
TEST_F(SharedNoteViewTest, ChatsButtonsOpenProfileNewGroupAndFindUser)
{
    openChats();
    EXPECT_FALSE(view->broadcastPressedFrame()->isVisible());
    QTest::mousePress(view->btnBroadcast(), Qt::LeftButton);
    EXPECT_TRUE(view->broadcastPressedFrame()->isVisible());
    QTest::mouseRelease(view->btnBroadcast(), Qt::LeftButton);
    EXPECT_FALSE(view->broadcastPressedFrame()->isVisible());
    pump();
    ASSERT_EQ(activeName(), u"BroadcastListView"_s);
    // An invalid variant would also turn into an empty map, so the type is checked to show that a
    // real, empty map was passed.
    EXPECT_EQ(activeData().metaType(), QMetaType::fromType<QVariantMap>());
    EXPECT_TRUE(activeData().toMap().isEmpty());
    stage->screens()->popScreen();
    pump();

    view = qobject_cast<View *>(stage->screens()->activeScreen());
    QTest::mouseClick(view->btnProfile(), Qt::LeftButton);
    pump();
    ASSERT_EQ(activeName(), u"ProfileView"_s);
    EXPECT_EQ(activeData().toMap(), (QVariantMap { { "profileEmailID", kMe } }));
    stage->screens()->popScreen();
    pump();

    view = qobject_cast<View *>(stage->screens()->activeScreen());
    QTest::mousePress(view->btnFindUser(), Qt::LeftButton);
    EXPECT_TRUE(view->findUserPressedFrame()->isVisible());
    // The finger leaves the button: the frame goes, nothing opens.
    QMouseEvent away(QEvent::MouseMove, QPointF(-20, -20), QPointF(-20, -20), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    // Delivered straight to the button, so the frame can be checked without running the event
    // queue.
    QCoreApplication::sendEvent(view->btnFindUser(), &away);
    EXPECT_FALSE(view->findUserPressedFrame()->isVisible());
    // Qt makes no click of a release outside the button, so the look-up stays closed.
    QTest::mouseRelease(view->btnFindUser(), Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_FALSE(model.hasPopups());
    QTest::mouseClick(view->btnFindUser(), Qt::LeftButton);
    EXPECT_EQ(model.topPopupName(), u"FindUserPopup"_s);
}

// Runs on the low-density phone. The buttons must be large enough for a finger, yet stay inside
// the row that holds them.
TEST_F(SharedNoteViewTest, TheBottomButtonsAreFingersTargetsAtLowAndTheirEdgesTakeTheTap)
{
    useStage("phone-low");
    openChats();
    pump();
    for (QPushButton *b : { view->btnProfile(), view->btnBroadcast(), view->btnFindUser() }) {
        EXPECT_TRUE(FingerTarget::isAFingersTarget(b));
        EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry()))
            << qPrintable(b->objectName()) << " stands out of its row";
    }
    // Above the pictures, the taps still open the new group and the look-up,
    // once each.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(view->btnBroadcast()), 1);
    pump();
    EXPECT_EQ(activeName(), u"BroadcastListView"_s);
    stage->screens()->popScreen();
    pump();
    view = qobject_cast<View *>(stage->screens()->activeScreen());
    ASSERT_TRUE(view);
    EXPECT_EQ(FingerTarget::clicksOffTheContent(view->btnFindUser()), 1);
    EXPECT_EQ(model.topPopupName(), u"FindUserPopup"_s);
    // The dialog would otherwise still be open while the notes face is checked.
    model.clearPopups();

    openNotes(u"Show All Notes"_s);
    pump();
    ASSERT_TRUE(view->btnShare()->isVisible());
    EXPECT_TRUE(FingerTarget::isAFingersTarget(view->btnShare()));
}

// The chats view's four tabs take the chats view's widths, whether the screen
// is held upright (wider together than the screen) or turned (side by side).
TEST_F(SharedNoteViewTest, ChatsTabsTakeTheirFacesWidthsUprightAndTurned)
{
    struct Case
    {
        Qt::Orientation orientation;
        int width;
    };
    // Upright a tab takes 28 percent of 471 pixels, cut down to 131, and four of them make 524 on
    // a 480 pixel screen. Turned, the 791 pixels are shared out, 197 each, and the 788 together
    // fit.
    for (const Case &c :
        { Case { Qt::Vertical, int((480 - 9) * 0.28) }, Case { Qt::Horizontal, (800 - 9) / 4 } }) {
        SCOPED_TRACE(c.orientation == Qt::Vertical ? "upright" : "turned");
        useStage("phone-low", c.orientation);
        openChats();
        pump();
        ASSERT_EQ(view->optionButtons().size(), 4);
        for (ShareOptionRenderer *t : view->optionButtons())
            EXPECT_EQ(t->width(), c.width) << qPrintable(t->labOption->text());
    }
    // Turned, every tab is in sight.
    const QWidget *row = view->optionList()->viewport();
    const ShareOptionRenderer *last = view->optionButtons().last();
    // The right edge of the last tab, measured in the row's viewport, must not lie beyond that
    // viewport.
    EXPECT_LE(last->mapTo(row, QPoint(last->width(), 0)).x(), row->width());
}

// Where the tab row runs past the screen, the end that cuts a tab off is
// marked as going on, and the mark goes once that end is reached.
TEST_F(SharedNoteViewTest, TheCutEndOfTheTabRowShowsTheRowGoesOn)
{
    useStage("phone-low");
    openChats();
    pump();
    auto hint = [this](const char *name) {
        return view->optionList()->findChild<QWidget *>(QLatin1StringView(name));
    };
    QWidget *left = hint("scrollHintLeft");
    QWidget *right = hint("scrollHintRight");
    // Both marks exist from the start; scrolling changes just their visibility. That is why the
    // lookups may be kept in pointers.
    ASSERT_TRUE(left && right);
    const QRect row = view->optionList()->viewport()->geometry();
    EXPECT_TRUE(right->isVisible());
    // The mark sits flush with the end of the row and is as high as the row, so it covers the cut
    // tab's edge and not the list below.
    EXPECT_EQ(right->geometry().right(), row.right());
    EXPECT_EQ(right->height(), row.height());
    EXPECT_FALSE(left->isVisible());

    // Choosing the last tab scrolls the row to its end, which turns the marks round: nothing more
    // to the right, something cut off on the left.
    QTest::mouseClick(tab(u"Phone Book"_s), Qt::LeftButton);
    pump();
    EXPECT_FALSE(right->isVisible());
    EXPECT_TRUE(left->isVisible());
    EXPECT_EQ(left->geometry().left(), row.left());

    // Three tabs fill the notes view's row: nothing is cut, nothing marked.
    openNotes();
    pump();
    for (const char *name : { "scrollHintLeft", "scrollHintRight" })
        EXPECT_FALSE(hint(name)->isVisible()) << name;
}

// Two dialogs that the bus calls up: a question about a note that may be deleted, and the report
// of an error.
TEST_F(SharedNoteViewTest, DeletedNoteAsksToDownloadAgainAndErrorsShowTheirDialog)
{
    openNotes();
    send(message(u"DOWNLOAD_DELETED_SHARED_NOTE"_s, u"START_SHARE_DOWNLOAD"_s));
    pump();
    ASSERT_NE(topPlaceholder(), nullptr);
    EXPECT_EQ(model.topPopupName(), u"AlertPopup"_s);
    // The whole map is compared, so a missing field as well as an extra one fails. itemType is
    // there to tell what the question was about.
    EXPECT_EQ(topPlaceholder()->data().toMap(),
        (QVariantMap { { "labHead", "Download Shared Note" },
            { "labMessage", "This note may have been deleted..\nDo you want to download it ..??" },
            { "itemType", "DOWNLOAD_DELETED_SHARED_NOTE" } }));
    topPlaceholder()->close();
    pump();

    ErrorDataClass error;
    error.strErrorMsg = u"ShareDAO Error... disk"_s;
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
    pump();
    // Not one of the placeholders from SetUp, so its name is checked and not its data.
    EXPECT_EQ(model.topPopupName(), u"ErrorPopup"_s);
}

// Covering the screen ends it. It must raise the unload event exactly once and leave no listener
// behind, as the bus outlives it.
TEST_F(SharedNoteViewTest, LeavingLetsGoOfTheBusAndRaisesUnloadOnce)
{
    addPartners(1);
    QPointer<View> first = openChats();
    unloads.clear();
    // A push, not a replacement: even a screen that will be returned to is let go while it is
    // covered.
    stage->screens()->pushScreen(UiRegistry::screen(u"UserChatView"_s));
    pump();
    EXPECT_EQ(unloads, QStringList { u"unloadListenIn"_s });
    EXPECT_FALSE(first) << "a covered screen is built again on its return";
    // Asks the bus itself. A forgotten handler would call into a destroyed screen on the next
    // error.
    EXPECT_FALSE(TovraEvent::getInstance().hasEventListener(QString(TovraEvent::ON_ERROR)));
    // The bus still reaches the screen above; nothing of the old one answers.
    send(message(u"BACK_CLICKED"_s, QString()));
    pump();
    EXPECT_EQ(activeName(), u"UserChatView"_s);
}

// Leaving has two stages: the next screen is active and the old rows are out of sight at once,
// while the deletion of the rows may take longer.
TEST_F(SharedNoteViewTest, LeavingALongListShowsTheNextScreenFirstAndKeepsNoRowBehind)
{
    addPhoneBook(45);
    openChats(u"Phonebook"_s);
    send(message(u"REFRESH_DATA"_s, u"ITEM_DELETED_UPDATED"_s));
    pump();
    for (int i = 0; i < 3; ++i)
        scrollToEnd();
    ASSERT_EQ(rows(), 45);
    // Guarded pointers, since the rows are deleted while the test still looks at them.
    QList<QPointer<QWidget>> left;
    for (QWidget *row : view->rowWidgets())
        left << row;

    stage->screens()->pushScreen(UiRegistry::screen(u"UserChatView"_s));
    // Checked with no pump since the push: the next screen must not wait until the long list is
    // taken apart.
    EXPECT_EQ(activeName(), u"UserChatView"_s);
    const auto hidden = [&] {
        // A row already deleted counts as hidden, so the check holds whether the rows are hidden
        // first or destroyed at once.
        return std::all_of(left.cbegin(), left.cend(),
            [](const QPointer<QWidget> &row) { return !row || !row->isVisible(); });
    };
    EXPECT_TRUE(hidden()) << "no row of the list left shows over the next screen";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(left.cbegin(), left.cend(),
                [](const QPointer<QWidget> &row) { return row.isNull(); });
        },
        2000));
}

// --- Hints and layout ---

TEST_F(SharedNoteViewTest, CoachHintsFollowFaceAndOrientation)
{
    struct Case
    {
        const char *mode;
        Qt::Orientation orientation;
        const char *picture;
    };
    const Case cases[] {
        { "SHOW_CONTACTS", Qt::Vertical, ":/assets/Images/coach/Chat_Port.png" },
        { "SHOW_CONTACTS", Qt::Horizontal, ":/assets/Images/coach/Chat_Land.png" },
        { "SHARED_NOTES", Qt::Vertical, ":/assets/Images/coach/Share_Port.png" },
        { "SHARED_NOTES", Qt::Horizontal, ":/assets/Images/coach/Share_Land.png" },
    };
    // False makes the hints of both faces due, so opening a screen puts up an overlay.
    model.coachChat = false;
    model.coachShare = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.orientation == Qt::Vertical ? " port" : " land"));
        useStage("phone-high", c.orientation);
        open(QString::fromLatin1(c.mode));
        ASSERT_NE(view->coachOverlay(), nullptr);
        EXPECT_EQ(view->coachOverlay()->picture(), QString::fromLatin1(c.picture));
        // A picture missing from the resources would load as a null pixmap, and comparing paths
        // alone would not notice.
        EXPECT_FALSE(QPixmap(QString::fromLatin1(c.picture)).isNull()) << "packaged";
    }

    // Turning the device swaps the picture; a tap only reminds.
    useStage("phone-high");
    openChats();
    CoachOverlay *coach = view->coachOverlay();
    // The same overlay object stays and changes its picture to the one for the new orientation.
    stage->setOrientation(Qt::Horizontal);
    pump();
    EXPECT_EQ(coach->picture(), u":/assets/Images/coach/Chat_Land.png"_s);
    QTest::mouseClick(coach, Qt::LeftButton);
    // A single tap leaves the hints up and shows a reminder. Dismissing them takes the double tap,
    // which has a test of its own.
    EXPECT_EQ(bridge.toasts().last(), QString(CoachOverlay::TAP_TOAST));
}

// The chat hints ring the header's buttons and the buttons at the foot
// wherever they stand, on every phone and tablet, upright and turned.
TEST_F(SharedNoteViewTest, ChatHintsRingTheButtonsTheyNameOnEveryProfile)
{
    model.coachChat = false;
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            SCOPED_TRACE(p.name.toStdString() + (o == Qt::Vertical ? " port" : " land"));
            // The temporary byte array lives until the call returns, which is long enough as the
            // profile is looked up by name inside.
            useStage(p.name.toLatin1().constData(), o);
            openChats();
            CoachOverlay *coach = view->coachOverlay();
            ASSERT_NE(coach, nullptr);
            auto *header = view->findChild<QWidget *>(u"ScreenHeader"_s);
            ASSERT_NE(header, nullptr);
            // The header's buttons carry the option words as their object names, by which they are
            // found here.
            for (const QString &name : { u"Done"_s, u"AddContact"_s })
                EXPECT_TRUE(ringDrawnRound(coach, header->findChild<QWidget *>(name)))
                    << name.toStdString();
            for (const QString &name : { u"btnProfile"_s, u"btnBroadcast"_s, u"btnFindUser"_s })
                EXPECT_TRUE(ringDrawnRound(coach, view->findChild<QWidget *>(name)))
                    << name.toStdString();
        }
    }
}

// The captions and arrows drawn over the hints' picture stay off the
// picture's own words, so neither reads through the other, on every phone
// and tablet, upright and turned.
TEST_F(SharedNoteViewTest, HintCaptionsAndArrowsKeepOffThePicturesWords)
{
    model.coachChat = false;
    model.coachShare = false;
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            for (const char *mode : { "SHOW_CONTACTS", "SHARED_NOTES" }) {
                SCOPED_TRACE(
                    p.name.toStdString() + (o == Qt::Vertical ? " port " : " land ") + mode);
                useStage(p.name.toLatin1().constData(), o);
                open(QString::fromLatin1(mode));
                CoachOverlay *coach = view->coachOverlay();
                ASSERT_NE(coach, nullptr);
                // Compared with an empty list and not by its length, so a failure prints the
                // clashes found.
                EXPECT_EQ(coachClashes(coach), QStringList());
            }
        }
    }
}

// Both faces have hints of their own, with a flag each. After a switch the overlay belongs to the
// new face, so the double tap must mark the chats as seen and leave the notes' hints due.
TEST_F(SharedNoteViewTest, DoubleTapAfterAFaceSwitchStoresTheFaceShownThen)
{
    model.coachShare = false;
    model.coachChat = false;
    openNotes();
    QPointer<CoachOverlay> coach = view->coachOverlay();
    ASSERT_TRUE(coach);
    view->switchToChatsView();
    EXPECT_EQ(view->screenMode(), u"SHOW_CONTACTS"_s);
    // The heading after a switch within the screen. Opened directly, this face reads "Buddy Chat".
    EXPECT_EQ(view->scrHead()->label1()->text(), u"Chats"_s);
    EXPECT_TRUE(view->btnBroadcast()->isVisible());
    EXPECT_EQ(coach->picture(), u":/assets/Images/coach/Chat_Port.png"_s);
    QTest::mouseDClick(coach, Qt::LeftButton);
    pump();
    // Either outcome will do: the overlay may be deleted by now or merely hidden.
    EXPECT_TRUE(!coach || !coach->isVisible());
    EXPECT_TRUE(model.coachChat);
    EXPECT_FALSE(model.coachShare) << "the notes view's hints stay due";
    // The flag is written to the database in the background, so the pending work has to finish
    // before Config is read.
    ASSERT_TRUE(drain());
    // A key with no row gives an empty string through the defaulted lookups, so "not stored" and
    // "stored as something else" both pass the check against true.
    const auto stored = [this](const char *key) {
        return query(u"SELECT Value FROM Config WHERE Key = ?"_s, { QString::fromLatin1(key) })
            .value(0)
            .value("Value")
            .toString();
    };
    EXPECT_EQ(stored("CoachChatScreen"), u"true"_s);
    EXPECT_NE(stored("CoachShareScreen"), u"true"_s);
    EXPECT_TRUE(bridge.toasts().contains(QString(CoachOverlay::HIDE_DOUBLE_TAP_MSG)));

    // Both dismissed: no hints.
    model.coachShare = true;
    // The chats flag was set by the double tap and the notes flag by hand. With its hints
    // dismissed, a face gets no overlay object at all.
    openNotes();
    EXPECT_EQ(view->coachOverlay(), nullptr);
}

// Pins pixel sizes for two density classes, since the screen picks them from the device profile
// and not from the size of its window.
TEST_F(SharedNoteViewTest, SizesAndPlacesByDensity)
{
    struct Case
    {
        const char *profile;
        int busy, tabRow, roundWidth, pictureSide;
    };
    const Case cases[] {
        { "phone-high", 48, 74, 70, 48 },
        { "phone-very-very-high", 62, 109, 100, 64 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        useStage(c.profile);
        openChats();
        pump();
        EXPECT_EQ(view->hgLoading()->width(), c.busy);
        EXPECT_EQ(view->optionList()->height(), c.tabRow);
        // The tabs stand a pixel higher than their row; it scrolls sideways
        // only, never by that pixel.
        EXPECT_EQ(view->optionList()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(view->btnBroadcast()->width(), c.roundWidth);
        EXPECT_EQ(view->btnFindUser()->iconSize(), QSize(c.pictureSide, c.pictureSide));
        EXPECT_EQ(view->topTitle()->font().family(), u"calibri"_s);
        view->showNoDataNotice(QString(View::NO_DATA_TEXT));
        pump();
        // Halving whole pixels can be off by one, hence the tolerance around the centre.
        const QPoint centre = view->labNoData()->geometry().center();
        EXPECT_NEAR(centre.x(), view->width() / 2, 1);
        EXPECT_NEAR(centre.y(), view->height() / 2, 1);
    }
    // The rule over the list on the largest class.
    const int head = view->scrHead()->height();
    // The loop ended on the larger profile, so view still shows that one. The rule starts 71
    // pixels below the header and is 2 high, which leaves 2 pixels free before the list at 75.
    EXPECT_EQ(view->separator()->y(), head + 71);
    EXPECT_EQ(view->separator()->height(), 2);
    EXPECT_EQ(view->dg()->y(), head + 75);
}

} // namespace
