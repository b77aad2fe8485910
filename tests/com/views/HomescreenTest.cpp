/*
 * Runs the home screen on an off-device stage against a test database and checks what it shows,
 * sends and stores. A case sets flags in the shared AppModel, pushes the screen through home(),
 * then plays the part of the database layer by broadcasting answers with send(), or the part of
 * the native side through the bridge. Results are read back from the screen's list, badges and
 * popups and from the recorded bridge calls. AppModel outlives a test, so it is reset before and
 * after, and flags that steer the first showing must be set before home(). Work that is queued
 * needs settle() before it is checked.
 */
#include "com/views/Homescreen.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/renderers/home/HomeImageRenderer.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "com/components/renderers/noteItems/TodoListOptionRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "com/views/CoachOverlay.h"
#include "com/views/HomeDrawer.h"
#include "support/CoachRings.h"
#include "support/MainDbFixture.h"
#include "ui/DeviceProfile.h"
#include "ui/LayoutCheck.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDateTime>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// Query results are named by mode, while requests such as REFRESH_DATA leave mode null and fill
// action instead. With the default rows the answer carries no rows, which is how the cases play a
// query that found nothing.
OptionDataClass answer(const QString &mode, QVariantList rows = {}, const QString &action = {})
{
    OptionDataClass data;
    data.Mode = mode;
    data.Action = action;
    data.resultArr = std::move(rows);
    return data;
}

// Several cases read the screen right after this call without settle(), so they rely on the answer
// being handled before broadcast() returns.
void send(const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Builds a result of one row with one column, enough for the cases where the number of rows or a
// single count matters.
QVariantList oneRow(const QString &key, const QVariant &value)
{
    return { QVariantMap { { key, value } } };
}

class HomescreenTest : public MainDbFixture
{
protected:
    // Owns the window under test. Cases that need another size or profile reset it before making
    // the next one, so two stages are never alive together; a Homescreen pointer taken from an
    // earlier stage must not be used after that.
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // The base comes first because the exec() calls further down need its database open.
        MainDbFixture::SetUp();
        // AppModel is one object for the whole process, so a flag left by an earlier case would
        // change what this one sees on its first showing.
        resetModel();
        stage = std::make_unique<Stage>();
        stage->resize(360, 640);
        stage->show();
        createAlertDatabase();
        // The seed holds sample items; each case brings its own.
        for (const char *table :
            { "Notes", "EventReminder", "Todo", "ToDoItems", "NoteRecommendation" })
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }

    // Gives a null string when no popup is open, so a case can compare names without checking for
    // a popup first.
    QString topPopupName() const
    {
        Popup *top = stage->popups()->topPopup();
        return top ? top->popupName() : QString();
    }

    void TearDown() override
    {
        // The reverse of SetUp: the widgets go first, then queued work gets its chance to run,
        // then the model is put back, and the base is torn down last.
        stage.reset();
        settle();
        resetModel();
        MainDbFixture::TearDown();
    }

    // Puts the model in a quiet state in which showing the home opens nothing extra and sends
    // nothing. A case then switches on just the flag it is about.
    static void resetModel()
    {
        AppModel &model = AppModel::getInstance();
        // True means the hints were already dismissed; left false, the coach overlay would lie
        // over the screen in unrelated cases.
        model.coachHome = true;
        model.isNewBuild = false;
        model.isHomeMenuOpen = false;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUserID.clear();
        model.gcmRegistrationID.clear();
        model.bWIFIConnected = false;
        model.bNetConnected = false;
        model.isAppVersionUpdated = false;
        model.bDoRating = false;
        model.bAppRated = false;
        // Zero launches stay below the mark of 5 set next, and bDoRating is off as well, so no
        // rating popup comes up.
        model.LaunchCount = 0;
        model.ratingPopupAt = 5;
        model.isGpsOn = false;
        model.strSelectedLocation.clear();
        model.LastSyncedOn.clear();
    }

    // Stand-ins for the row renderers, which show what the home handed each
    // row by name, whatever renderers an earlier case registered.
    static void standInRenderers()
    {
        // The lambda takes name by value because it runs long after the loop variable is gone. The
        // copied view still points at the renderer's constant characters.
        for (const QLatin1StringView name : { RecentItemsRenderer::NAME, HomeImageRenderer::NAME })
            UiRegistry::registerWidget(QString(name), [name](const QVariant &data) -> QWidget * {
                return new PlaceholderWidget(QString(name), data);
            });
    }

    // The home screen on the stack, its first chain come to rest.
    Homescreen *home()
    {
        // The stack takes a factory and builds the screen itself, so the screen has to be fetched
        // back from the stack on the next line.
        stage->screens()->pushScreen([] { return new Homescreen; });
        auto *screen = dynamic_cast<Homescreen *>(stage->screens()->activeScreen());
        // An EXPECT and not an ASSERT, since the ASSERT macros return without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_TRUE(screen);
        // Lets the answers to the screen's own first queries arrive, so that anything a case sends
        // afterwards is added behind them.
        settle();
        return screen;
    }

    // The home screen on a stage of its own for the profile, at that size,
    // with the profile's density class.
    Homescreen *homeOn(const DeviceProfile &profile, QSize size)
    {
        // The old stage goes before the density class changes, and the class is set before the new
        // screen is built, so the screen is laid out with the right one from the start.
        stage.reset();
        // The class is worked out from the profile's own size and not from the size argument, so a
        // phone keeps the same class upright and turned.
        AppModel::getInstance().deviceRes = ResolutionManager::densityClassFor(
            profile.dpi, profile.size.width(), profile.size.height());
        stage = std::make_unique<Stage>(profile);
        stage->resize(size);
        stage->show();
        return home();
    }

    // Reads the screen's data and not its widgets; cases that care about the drawn rows check
    // rows() as well. An entry without a Type gives an empty string and so still shows up in a
    // comparison.
    static QStringList types(const Homescreen *screen)
    {
        QStringList out;
        for (const QVariant &entry : screen->allRecentArr)
            out << entry.toMap().value("Type").toString();
        return out;
    }

    // Picks the SendMessage calls out of what the bridge recorded for GCM. The record keeps
    // growing until clearCalls(), so a case that loops has to clear it in each pass.
    QStringList sentMessages() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "SendMessage")
                out << call.text();
        return out;
    }

    // Eight notes and a to-do list of four items: more than any screen's view
    // holds, so the list shows its scroll bar.
    void fillPastTheView()
    {
        // Taken from the clock and not written as a fixed date, so that the items lie a day ahead
        // whenever the test is run.
        const QDateTime soon = QDateTime::currentDateTime().addDays(1);
        QVariantList notes;
        for (int i = 1; i <= 8; ++i)
            notes << QVariantMap { { "UNoteID", QString("N%1").arg(i) },
                { "NoteTitle", QString("Note %1").arg(i) }, { "LastModifiedDateTime", soon } };
        send(answer("GET_RECENT_NOTES", notes));
        QVariantList items;
        for (const char *item : { "Milk", "Bread", "Apples", "Tea" })
            items << QVariantMap { { "UTodoItemID", item }, { "ItemTitle", item },
                { "ItemType", "Grocery" }, { "Status", false } };
        send(answer("GET_RECENT_TODO",
            { QVariantMap { { "UTodoID", "T1" }, { "TodoTitle", "Weekly shop" },
                { "StartDate", soon }, { "TodoItems", items } } }));
        settle();
    }

    // Supplies what the update check needs: an address, a user id, a registration id and a
    // connection. Wi-Fi alone is enough, as bNetConnected stays false. Cases then take one
    // condition away.
    void signIn()
    {
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = "ann@example.org";
        model.gcmRegisteredUserID = "42";
        model.gcmRegistrationID = "reg-1";
        model.bWIFIConnected = true;
    }
};

// SetUp has emptied the item tables, so the banner is the sole entry, and the busy indicator must
// go away even though no card arrives.
TEST_F(HomescreenTest, AnEmptyDatabaseShowsTheBannerAloneAndEndsLoading)
{
    standInRenderers();
    Homescreen *screen = home();
    EXPECT_EQ(types(screen), QStringList { "IMAGE" });
    EXPECT_FALSE(screen->hgLoading()->isVisible());
    ASSERT_EQ(screen->rows().size(), 1);
    // The cast gives null if a real renderer drew the row, which the next line turns into a clear
    // failure.
    auto *banner = qobject_cast<PlaceholderWidget *>(screen->rows().first());
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->objectName(), "HomeImageRenderer");
    EXPECT_EQ(banner->data().toMap().value("Type").toString(), "IMAGE");
}

// Goes the whole way from a stored note to the data handed to the card's renderer, without a sent
// answer in between.
TEST_F(HomescreenTest, StoredNotesMakeARecentNotesCardDrawnByTheCardRenderer)
{
    standInRenderers();
    addNote("n1", "2026-12-01 10:00:00");
    Homescreen *screen = home();
    EXPECT_EQ(types(screen), (QStringList { "IMAGE", "NOTE" }));
    // Row 0 is the banner, so the first card is row 1.
    auto *card = qobject_cast<PlaceholderWidget *>(screen->rows().at(1));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->objectName(), "RecentItemsRenderer");
    const QVariantList items = card->data().toMap().value("arrRecentItems").toList();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().toMap().value("UNoteID").toString(), "n1");
}

TEST_F(HomescreenTest, CardsStandInAnswerOrderWithTheLocationCardAlwaysAtOne)
{
    struct Case
    {
        const char *name;
        QStringList modes;
        QStringList expected;
    };
    const QString loc = "GET_CURRENT_LOCATION_EVENTS_REMINDERS";
    const Case cases[] {
        { "chain order",
            { "GET_RECENT_NOTES", "GET_NEXT_WEEK_EVENTS_REMINDERS", "GET_RECENT_TODO",
                "GET_RECENT_RECOMMENDATIONS" },
            { "IMAGE", "NOTE", "EVENT_REMINDER", "TODO_LIST", "RECOMMENDATIONS" } },
        { "location first", { loc, "GET_RECENT_NOTES" },
            { "IMAGE", "CURRENT_LOCATION_ITEMS", "NOTE" } },
        { "location between", { "GET_RECENT_NOTES", loc, "GET_RECENT_TODO" },
            { "IMAGE", "CURRENT_LOCATION_ITEMS", "NOTE", "TODO_LIST" } },
        { "location last", { "GET_RECENT_NOTES", "GET_NEXT_WEEK_EVENTS_REMINDERS", loc },
            { "IMAGE", "CURRENT_LOCATION_ITEMS", "NOTE", "EVENT_REMINDER" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Homescreen *screen = home();
        // The screen is already at rest with just the banner, so the cards that appear come from
        // these answers in this order.
        for (const QString &mode : c.modes)
            send(answer(mode, oneRow("id", mode)));
        EXPECT_EQ(types(screen), c.expected);
        EXPECT_EQ(screen->rows().size(), c.expected.size());
        // The next pass pushes a new screen, which starts without the cards of this one.
        stage->screens()->popScreen();
    }
}

// The sections of the first chain come within milliseconds of each other:
// the list is painted with all of them, never with a part.
TEST_F(HomescreenTest, TheListIsFirstPaintedWithEverySectionIn)
{
    addNote("n1", "2026-12-01 10:00:00");
    // Together with the note this gives the first chain two sections to fetch, so a paint between
    // the two answers would show up as a shorter list.
    exec("INSERT INTO NoteRecommendation (URecommendationID, LastModifiedDateTime, isSynced, "
         "isDeleted) VALUES ('c1', '2026-12-01 10:00:00', 0, 0)");
    // Installed on the application, the filter sees the events of all its objects and picks out
    // paints by the object name "list". It needs no Q_OBJECT, as it merely overrides a virtual
    // method.
    struct PaintLog : QObject
    {
        Homescreen *screen = nullptr;
        QList<QStringList> painted; // the list's sections at each of its paints
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The screen pointer is null until the push has returned, so a paint before that is
            // passed over and not read through a null pointer.
            if (event->type() == QEvent::Paint && screen
                && watched->objectName() == QLatin1String("list"))
                painted << types(screen);
            // Returning false lets the event go on to its widget, so watching does not change the
            // painting.
            return false;
        }
    } log;
    qApp->installEventFilter(&log);
    // Pushed by hand and not through home(), because home() settles before it returns and the
    // paints during the first chain would come before the log knows its screen.
    stage->screens()->pushScreen([] { return new Homescreen; });
    log.screen = dynamic_cast<Homescreen *>(stage->screens()->activeScreen());
    ASSERT_TRUE(log.screen);
    settle();
    const QStringList all { "IMAGE", "NOTE", "RECOMMENDATIONS" };
    EXPECT_EQ(types(log.screen), all);
    // Waits up to two seconds for a first paint. Without one, the loop below would have nothing to
    // compare and would pass without proving anything.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.painted.isEmpty(); }, 2000));
    qApp->removeEventFilter(&log);
    for (const QStringList &sections : std::as_const(log.painted))
        EXPECT_EQ(sections, all) << "painted with a part of the sections";
}

TEST_F(HomescreenTest, AClueAnswerWithoutRowsAddsNoCardButEndsLoading)
{
    Homescreen *screen = home();
    // Loading had already ended when home() returned, so the indicator is shown again to prove
    // that this answer hides it.
    screen->hgLoading()->show();
    send(answer("GET_RECENT_RECOMMENDATIONS"));
    EXPECT_EQ(types(screen), QStringList { "IMAGE" });
    EXPECT_FALSE(screen->hgLoading()->isVisible());
}

TEST_F(HomescreenTest, AFailedQueryShowsItsErrorAndHidesTheBusyIndicator)
{
    Homescreen *screen = home();
    screen->hgLoading()->show();
    ErrorDataClass error;
    error.strErrorMsg = "no such table: Notes";
    // Failures travel as their own event type with an ErrorDataClass, not as an answer without
    // rows, so a failed query is not mistaken for an empty one.
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
    EXPECT_FALSE(screen->hgLoading()->isVisible());
    EXPECT_EQ(topPopupName(), "ErrorPopup");
}

TEST_F(HomescreenTest, RefreshRebuildsTheListWithoutTheLocationCardOrBusyIndicator)
{
    addNote("n1", "2026-12-01 10:00:00");
    Homescreen *screen = home();
    // This card comes from a sent answer and has no stored reminder behind it, so a rebuild from
    // the database brings the note back but not the location card.
    send(answer("GET_CURRENT_LOCATION_EVENTS_REMINDERS", oneRow("id", 1)));
    ASSERT_EQ(types(screen), (QStringList { "IMAGE", "CURRENT_LOCATION_ITEMS", "NOTE" }));
    // A refresh can be asked for in two ways, by an action with no mode or by a mode with no
    // action, and both must lead to the same rebuild.
    for (const OptionDataClass &refresh :
        { answer({}, {}, "REFRESH_DATA"), answer("ITEM_DELETED_UPDATED") }) {
        send(refresh);
        settle();
        EXPECT_EQ(types(screen), (QStringList { "IMAGE", "NOTE" }));
        EXPECT_FALSE(screen->hgLoading()->isVisible());
    }
}

// A refresh asked while the one before is still answering: the list shows
// each card once, not one set of cards per refresh.
TEST_F(HomescreenTest, RefreshesAskedOneAfterAnotherShowEachCardOnce)
{
    addNote("n1", "2026-12-01 10:00:00");
    Homescreen *screen = home();
    // There is no settle() between the two requests on purpose: the second must arrive before the
    // first has finished, or the overlap would not be tested.
    send(answer("ITEM_DELETED_UPDATED"));
    send(answer("ITEM_DELETED_UPDATED"));
    settle();
    EXPECT_EQ(types(screen), (QStringList { "IMAGE", "NOTE" }));
}

// Counts up to 99 are shown as they are, 100 and above as "99+", and zero gives an empty text and
// a hidden badge.
TEST_F(HomescreenTest, BadgesShowTheirCountsCappedAndHideAtZero)
{
    struct Case
    {
        int count;
        const char *text;
        bool shown;
    };
    const Case cases[] { { 150, "99+", true }, { 100, "99+", true }, { 99, "99", true },
        { 1, "1", true }, { 0, "", false } };
    // One screen serves the whole table, so the zero at its end follows a visible "1" and proves
    // that the badge is taken away again.
    Homescreen *screen = home();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Homescreen::badgeText(c.count), c.text);
        send(answer("CHAT_MSG_COUNT", oneRow("ChatMsgCount", c.count)));
        send(answer("SHARED_NOTE_COUNT", oneRow("SharedNotesCount", c.count)));
        EXPECT_EQ(screen->labelChatCount()->text(), c.text);
        EXPECT_EQ(screen->grpCColor()->isVisible(), c.shown);
        EXPECT_EQ(screen->labelShareCount()->text(), c.text);
        EXPECT_EQ(screen->grpSColor()->isVisible(), c.shown);
    }
    // A badge is brought up first, so that the hidden state after the empty answer is a change and
    // not what was there before.
    send(answer("CHAT_MSG_COUNT", oneRow("ChatMsgCount", 3)));
    send(answer("CHAT_MSG_COUNT"));
    EXPECT_FALSE(screen->grpCColor()->isVisible()) << "an answer without rows clears the badge";
}

TEST_F(HomescreenTest, AGroupCountIsAddedToTheUnreadShareHistory)
{
    Homescreen *screen = home();
    send(answer("GRP_CHAT_MSG_COUNT", oneRow("ChatMsgCount", 120)));
    // The full number is kept and the cap applies to the label alone, so 120 is stored while "99+"
    // is shown.
    EXPECT_EQ(screen->chatCount, 120);
    EXPECT_EQ(screen->labelChatCount()->text(), "99+");
}

// The offset runs from 0, strip fully shown, to -40, strip hidden, and moves against the scroll:
// the new value is offset - (p1 - p0), held within that range. From -35 a scroll from 100 to 120
// would give -55 and is held at -40.
TEST_F(HomescreenTest, TheTabStripCollapsesByScrollAndIgnoresOnePixelSteps)
{
    struct Case
    {
        const char *name;
        int offset, p0, p1;
        int expected;
    };
    // H = 40, M = 500.
    const Case cases[] {
        { "down", 0, 100, 110, -10 },
        { "down past the height", -35, 100, 120, -40 },
        { "down when hidden", -40, 100, 120, -40 },
        { "up", -40, 120, 100, -20 },
        { "up past the top", -5, 120, 100, 0 },
        { "one pixel down", 0, 100, 101, 0 },
        { "one pixel up", -20, 101, 100, -20 },
        { "over-scroll above", 0, 0, -30, 0 },
        { "over-scroll below", -10, 480, 520, -10 },
        { "up when shown", 0, 120, 100, 0 },
    };
    // Positions outside 0 to 500 are over-scroll and leave the offset alone: from -10, a move from
    // 480 to 520 stays at -10 and does not hide the strip. Steps of one pixel are dropped in the
    // same way.
    for (const Case &c : cases)
        EXPECT_EQ(Homescreen::collapsedOffset(c.offset, 40, c.p0, c.p1, 500), c.expected) << c.name;
}

TEST_F(HomescreenTest, BadgesHideWhileTheTabStripIsCollapsed)
{
    // A screen short enough for three cards to scroll well past the strip.
    stage->resize(360, 300);
    Homescreen *screen = home();
    for (const char *kind :
        { "GET_RECENT_NOTES", "GET_NEXT_WEEK_EVENTS_REMINDERS", "GET_RECENT_TODO" })
        send(answer(kind, oneRow("id", 1)));
    send(answer("CHAT_MSG_COUNT", oneRow("ChatMsgCount", 4)));
    QScrollBar *bar = screen->leftScroller()->verticalScrollBar();
    // One turn of the event loop lets the new cards be laid out; before that the scroll bar's
    // range does not yet reflect them.
    QTest::qWait(0);
    // The range must be long enough for the move to 30 to be a real scroll, since setValue() would
    // otherwise be cut to a smaller maximum.
    ASSERT_GT(bar->maximum(), 100);
    // From the top, a move of 30 takes the offset from 0 to -30; the move back adds 30 and ends at
    // 0 again.
    bar->setValue(30);
    EXPECT_EQ(screen->tabOffset(), -30);
    EXPECT_FALSE(screen->grpCColor()->isVisible());
    // The badge must come back with its old count though no new answer was sent, so collapsing may
    // hide it but not clear it.
    bar->setValue(0);
    EXPECT_EQ(screen->tabOffset(), 0);
    EXPECT_TRUE(screen->grpCColor()->isVisible());
    EXPECT_EQ(screen->labelChatCount()->text(), "4");
}

// The first row meets all the conditions and the others break one part of the setup. The message
// separates its fields with carets, so the id 4^2 would turn nine fields into ten, and nothing is
// sent.
TEST_F(HomescreenTest, TheUpdateCheckSendsNineFieldsOnlyWhenDue)
{
    struct Case
    {
        const char *name;
        bool signedIn, online, updated;
        const char *userID;
        bool sent;
    };
    const Case cases[] {
        { "due", true, true, false, "42", true },
        { "signed out", false, true, false, "42", false },
        { "offline", true, false, false, "42", false },
        { "already updated", true, true, true, "42", false },
        { "an id that would split the fields", true, true, false, "4^2", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // Drops the messages of earlier passes, which would otherwise be counted in this one.
        bridge.clearCalls();
        AppModel &model = AppModel::getInstance();
        if (c.signedIn)
            signIn();
        // Set after signIn() and in the signed-out case too, so that case has a user id but
        // neither address nor registration id.
        model.gcmRegisteredUserID = c.userID;
        model.bWIFIConnected = c.online;
        model.isAppVersionUpdated = c.updated;
        home();
        // The address is the second field, the user id the fifth, the registration id the eighth,
        // and the name of the request comes last.
        if (c.sent)
            EXPECT_EQ(sentMessages(),
                QStringList { "0^ann@example.org^0^0^42^0^0^reg-1^APP_UPDATE_REGISTRATION_CHECK" });
        else
            EXPECT_TRUE(sentMessages().isEmpty());
        stage->screens()->popScreen();
    }
}

TEST_F(HomescreenTest, ACaretInTheAddressCannotSplitTheUpdateCheck)
{
    // Unlike the user id, an address with a caret does not stop the check: the caret is swapped
    // for the look-alike character U+02C6, so splitting at carets still gives nine fields.
    signIn();
    AppModel::getInstance().gcmRegisteredEmailID = "a^b@example.org";
    const QStringList fields = Homescreen::updateCheckText().split('^');
    ASSERT_EQ(fields.size(), 9);
    EXPECT_EQ(fields.at(1), QString("a") + QChar(0x02C6) + "b@example.org");
}

// The two error replies show a toast and leave the flag unset, so the check stays due. Any other
// reply in the table sets the flag, but the stored id changes just for "reg-2": "OK" keeps the old
// one, and so do replies holding a caret or a space.
TEST_F(HomescreenTest, UpdateCheckRepliesSetTheFlagTheIdOrAToast)
{
    struct Case
    {
        const char *reply;
        bool updated;
        const char *registrationID;
        const char *toast;
    };
    const Case cases[] {
        { "NO_INTERNET_CONNECTION", false, "reg-1", "\nOops.. Tovra finds no data connection\n" },
        { "SERVER_ERROR 500", false, "reg-1", "An error occurred... Please try again...\n" },
        { "OK", true, "reg-1", nullptr },
        { "reg-2", true, "reg-2", nullptr },
        { "reg^2", true, "reg-1", nullptr },
        { "reg 2", true, "reg-1", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        resetModel();
        signIn();
        bridge.clearCalls();
        // The toasts of earlier passes are still in the list, so the count is noted here and the
        // comparison looks at what was added after it.
        const int toastsBefore = int(toasts().size());
        home();
        // A reply means something only once the question has gone out, so the pass stops here if
        // it has not.
        ASSERT_EQ(sentMessages().size(), 1);
        bridge.notify("GCM", "REGISTER", c.reply);
        // If this one were taken too, the "reg-2" case would end with reg-3, and the error cases
        // would end with the flag set.
        bridge.notify("GCM", "REGISTER", "reg-3"); // only the first reply counts
        const AppModel &model = AppModel::getInstance();
        EXPECT_EQ(model.isAppVersionUpdated, c.updated);
        EXPECT_EQ(model.gcmRegistrationID, c.registrationID);
        if (c.toast)
            EXPECT_EQ(toasts().mid(toastsBefore), QStringList { c.toast });
        else
            EXPECT_EQ(toasts().size(), toastsBefore);
        stage->screens()->popScreen();
    }
}

// One launch short of the mark shows no popup, and the mark itself does, so the comparison is "at
// least" and not "more than".
TEST_F(HomescreenTest, TheRatingPromptOpensOnceTheLaunchCountReachesItsMark)
{
    for (int launches : { 4, 5 }) {
        SCOPED_TRACE(launches);
        AppModel &model = AppModel::getInstance();
        model.bDoRating = true;
        model.bAppRated = false;
        model.ratingPopupAt = 5;
        model.LaunchCount = launches;
        home();
        // Compares two truth values, so one line covers both passes: no rating popup at 4, and one
        // at 5.
        EXPECT_EQ(topPopupName() == "RatingPopup", launches == 5);
        stage->screens()->popScreen();
        // Popups belong to the stage's popup manager and not to the popped screen, so a new stage
        // makes sure the next pass starts without one.
        stage.reset();
        stage = std::make_unique<Stage>();
        stage->resize(360, 640);
        stage->show();
    }
}

// The home hints read apart on every phone, upright and turned: no caption
// over another or over the picture's own drawing, no arrow through either.
TEST_F(HomescreenTest, CoachCaptionsAndArrowsStayClearOnEveryProfile)
{
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            SCOPED_TRACE(p.name.toStdString() + (o == Qt::Vertical ? " port" : " land"));
            stage.reset();
            stage = std::make_unique<Stage>(p);
            stage->setOrientation(o);
            // Lives until the end of the pass, so the screen is built and checked while it exists.
            ResolutionManager resolution(p);
            stage->show();
            // Must be set before home(), since the overlay is put up as the screen is first shown.
            AppModel::getInstance().coachHome = false;
            Homescreen *screen = home();
            ASSERT_NE(screen, nullptr);
            CoachOverlay *coach = screen->coachOverlay();
            ASSERT_NE(coach, nullptr);
            // Checked ahead of the clashes, because an overlay without its rings would have less
            // to collide and could pass for the wrong reason.
            ASSERT_FALSE(coach->ringOf(0).isNull()) << "the menu button is ringed";
            // Compared with an empty list and not just tested for emptiness, so a failure prints
            // the clashes it found.
            EXPECT_EQ(coachClashes(coach), QStringList());
        }
    }
}

TEST_F(HomescreenTest, TheCoachOverlayShowsUntilADoubleTapDismissesIt)
{
    AppModel::getInstance().coachHome = false;
    Homescreen *screen = home();
    // QPointer turns null when the overlay is destroyed, so the checks after the double tap can
    // ask about it without touching a dead object.
    QPointer<CoachOverlay> coach = screen->coachOverlay();
    ASSERT_TRUE(coach);
    EXPECT_EQ(coach->picture(), ":/assets/Images/coach/Home_2_Port.png");
    QTest::mouseClick(coach, Qt::LeftButton);
    EXPECT_TRUE(coach) << "a single tap keeps it";
    EXPECT_TRUE(toasts().contains("Double tap to close ..."));
    QTest::mouseDClick(coach, Qt::LeftButton);
    // Gives the event loop a turn to finish the closing. The check below accepts both outcomes, an
    // overlay that is gone or one that is merely hidden.
    QTest::qWait(0);
    EXPECT_TRUE(!coach || !coach->isVisible());
    EXPECT_TRUE(AppModel::getInstance().coachHome);
    settle();
    // Config may hold several rows for one key; the one with the highest row id is the latest and
    // is the one that counts.
    EXPECT_EQ(scalar("SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC LIMIT 1",
                  { "CoachHomeScreen" })
                  .toString(),
        "true");
}

TEST_F(HomescreenTest, DeletingAClueAsksFirstWithTheClueAsItsItem)
{
    // Registers the real popup, since the case looks for an AlertPopup by type and reads its
    // labels.
    AlertPopup::registerWithUi();
    home();
    OptionDataClass request = answer({}, {}, "DELETE_RECOMMENDATION");
    request.selContextID = "r7";
    request.isSynced = 1;
    // The request itself deletes nothing here: it opens the question, and the popup has to carry
    // the clue's type, its id from selContextID and its synced mark for the answer that follows.
    send(request);
    auto *alert = stage->findChild<AlertPopup *>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->labHead()->text(), "Delete Clue");
    EXPECT_EQ(alert->labMessage()->text(), "Are you sure you want to delete this clue ? ");
    EXPECT_EQ(alert->itemType, "RECOMMENDATION");
    EXPECT_EQ(alert->itemID, "r7");
    EXPECT_EQ(alert->isSynced, 1);
}

TEST_F(HomescreenTest, TheDrawerOpensOnlyOnTheFirstShowingAfterANewDatabase)
{
    AppModel &model = AppModel::getInstance();
    // The first showing uses the flag up, which is why it reads false afterwards and the second
    // screen keeps its drawer shut.
    model.isNewBuild = true;
    Homescreen *first = home();
    EXPECT_TRUE(model.isHomeMenuOpen);
    EXPECT_TRUE(first->drawer()->grpDrawer()->isVisible());
    EXPECT_FALSE(model.isNewBuild);
    stage->screens()->popScreen();
    Homescreen *second = home();
    // The first screen left this shared flag true, so the second has to put it back to false and
    // not just leave its own drawer closed.
    EXPECT_FALSE(model.isHomeMenuOpen);
    EXPECT_FALSE(second->drawer()->grpDrawer()->isVisible());
}

TEST_F(HomescreenTest, PushedLocationNamesBringTheLocationCardOnce)
{
    Homescreen *screen = home();
    // Added after the home has come to rest, so the card can come only from the pushed name. The
    // place name "Office" is kept in the SelectedWeekDays column, and the reminder belongs to no
    // note.
    exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
         "EventReminderTitle, SelectedWeekDays, CreatedDateTime, LastModifiedDateTime, isDeleted) "
         "VALUES (?, '', ?, 'Reminder', ?, ?, ?, ?, 0)",
        { "e1", "L1", "Buy stamps", "Office", "2026-12-20 10:00:00", "2026-12-20 10:00:00" });
    GCM *gcm = AppModel::getInstance().gcmLib;
    // The message is a tag and the place name with a caret between them; the name ends up in
    // strSelectedLocation, and its arrival switches isGpsOn on.
    gcm->dispatchEvent(GCMEvent(GCMEvent::RETRIEVE, "LATEST_LOCATION_NAME^Office"));
    settle();
    EXPECT_EQ(types(screen), (QStringList { "IMAGE", "CURRENT_LOCATION_ITEMS" }));
    EXPECT_EQ(AppModel::getInstance().strSelectedLocation, "Office");
    EXPECT_TRUE(AppModel::getInstance().isGpsOn);
    // The same place reported again must replace the card or leave it, not add a second one.
    gcm->dispatchEvent(GCMEvent(GCMEvent::RETRIEVE, "LATEST_LOCATION_NAME^Office"));
    settle();
    EXPECT_EQ(types(screen), (QStringList { "IMAGE", "CURRENT_LOCATION_ITEMS" }));
}

TEST_F(HomescreenTest, TheAddButtonOpensANewNote)
{
    Homescreen *screen = home();
    screen->btnColor()->click();
    Screen *top = stage->screens()->activeScreen();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->screenName(), "CreateNoteView");
    // value() gives a default-built object if the screen was handed some other type, so the checks
    // on Action and Type would then fail.
    const auto request = top->data().value<NoteNavigationDataClass>();
    EXPECT_EQ(request.Action, "CREATE_NOTE");
    EXPECT_EQ(request.Type, "NOTE");
    // An empty id is what makes this a new note and not the opening of a stored one.
    EXPECT_TRUE(request.noteID.isEmpty());
}

} // namespace

TEST_F(HomescreenTest, OnTheSmallestScreenEveryHomeTextIsReadableAndEveryTabTappable)
{
    stage.reset();
    AppModel::getInstance().deviceRes = "LOW";
    const DeviceProfile low = DeviceProfile::byName("phone-low");
    stage = std::make_unique<Stage>(low);
    stage->resize(low.size);
    stage->show();
    // The real card renderer is needed here, because the sizes of its texts are part of what is
    // measured.
    RecentItemsRenderer::registerWithUi();
    Homescreen *screen = home();
    const QDateTime soon = QDateTime::currentDateTime().addDays(1);
    send(answer("GET_NEXT_WEEK_EVENTS_REMINDERS",
        { QVariantMap { { "UEventReminderID", "E1" }, { "EventReminderTitle", "Team lunch" },
            { "EventReminderType", "Event" }, { "StartDate", soon } } }));
    const QVariantList items { QVariantMap { { "UTodoItemID", "I1" }, { "TodoItem", "Milk" },
        { "TodoCategory", "Grocery" }, { "isChecked", 0 } } };
    send(answer("GET_RECENT_TODO",
        { QVariantMap { { "UTodoID", "T1" }, { "TodoTitle", "Weekly shop" }, { "StartDate", soon },
            { "TodoItems", items } } }));
    // 120 is shown as "99+", the longest text a badge can hold, beside a short one on the other
    // tab.
    send(answer("CHAT_MSG_COUNT", oneRow("ChatMsgCount", 120)));
    send(answer("SHARED_NOTE_COUNT", oneRow("SharedNotesCount", 3)));
    screen->menuClick_Handler();
    settle();
    ASSERT_EQ(types(screen), (QStringList { "IMAGE", "EVENT_REMINDER", "TODO_LIST" }));

    LayoutCheck::Options options;
    options.smallestFontPixels = ReadableSize::LOW_TEXT_PX;
    QStringList small;
    // The layout check reports several kinds of problem; this case is about readable text, so the
    // others are left out.
    for (const LayoutCheck::Problem &p : LayoutCheck::check(stage.get(), options)) {
        if (p.kind == LayoutCheck::Kind::SmallFont)
            small << p.toString();
    }
    EXPECT_TRUE(small.isEmpty()) << small.join('\n').toStdString();
    for (QPushButton *tab : { screen->btnChat(), screen->btnShare(), screen->btnGetClues() }) {
        SCOPED_TRACE(tab->text().toStdString());
        // QFontInfo tells the size of the font really in use, whereas the QFont itself gives -1
        // when its size was set in points.
        EXPECT_GE(QFontInfo(tab->font()).pixelSize(), ReadableSize::LOW_TEXT_PX);
        EXPECT_GE(tab->height(), ReadableSize::LOW_TARGET_PX);
    }
}

// The add button floats over the list's corner: scrolled to its end, the
// list leaves the last card's last row clear of it, to read and to tick.
TEST_F(HomescreenTest, TheLastCardsLastRowScrollsClearOfTheAddButton)
{
    RecentItemsRenderer::registerWithUi();
    for (const char *name : { "phone-low", "phone-very-very-high" }) {
        const DeviceProfile profile = DeviceProfile::byName(name);
        for (const QSize size : { profile.size, profile.landscapeSize() }) {
            SCOPED_TRACE(std::string(name) + (size.width() > size.height() ? " landscape" : ""));
            Homescreen *screen = homeOn(profile, size);
            fillPastTheView();
            // The to-do card must be the last one, since it is its rows that are measured against
            // the button.
            ASSERT_EQ(types(screen).last(), "TODO_LIST");
            QScrollBar *bar = screen->leftScroller()->verticalScrollBar();
            bar->setValue(bar->maximum());
            settle();
            const QList<TodoListOptionRenderer *> rows
                = screen->rows().last()->findChildren<TodoListOptionRenderer *>();
            // The card was given four items but draws three rows, so the last row drawn is the
            // third.
            ASSERT_EQ(rows.size(), 3);
            const QWidget *viewport = screen->leftScroller()->viewport();
            // The viewport and the row are mapped into the screen's coordinates so that they can
            // be compared with each other and with the button's geometry.
            const QRect view(viewport->mapTo(screen, QPoint()), viewport->size());
            const QRect last(rows.last()->mapTo(screen, QPoint()), rows.last()->size());
            const QRect button = screen->btnColor()->geometry();
            // Without this, a row still scrolled out of sight would also miss the button and the
            // next check would pass for nothing.
            EXPECT_TRUE(view.contains(last)) << "the last row is not scrolled into view";
            EXPECT_FALSE(last.intersects(button))
                << "row " << last.y() << "+" << last.height() << ", button at " << button.y();
        }
    }
}

// The banner spans the list from edge to edge, and no further: beside the
// list's scroll bar its picture ends at the bar, not under it, and the list
// has nothing to hide to the side.
TEST_F(HomescreenTest, TheBannerSpansTheListUpToItsScrollBar)
{
    RecentItemsRenderer::registerWithUi();
    for (const char *name : { "phone-low", "phone-very-very-high", "tablet-medium" }) {
        const DeviceProfile profile = DeviceProfile::byName(name);
        Homescreen *screen = homeOn(profile, profile.size);
        fillPastTheView();
        // Upright, then the same screen turned.
        for (const QSize size : { profile.size, profile.landscapeSize() }) {
            SCOPED_TRACE(std::string(name) + (size.width() > size.height() ? " landscape" : ""));
            // The living screen is resized and not built anew, so the banner has to follow a
            // change of width and not just start out right.
            stage->resize(size);
            settle();
            QScrollArea *list = screen->leftScroller();
            // With no scroll bar showing, the viewport would be as wide as the list and the case
            // would prove nothing about the bar.
            ASSERT_TRUE(list->verticalScrollBar()->isVisible());
            const QWidget *banner = screen->rows().first();
            ASSERT_EQ(banner->objectName(), HomeImageRenderer::NAME);
            const QWidget *viewport = list->viewport();
            EXPECT_EQ(QRect(banner->mapTo(viewport, QPoint()), banner->size()).left(), 0);
            EXPECT_EQ(banner->width(), viewport->width());
            // A maximum of 0 means there is nothing to scroll sideways, so no row is wider than
            // the viewport.
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
            // Still the picture's own shape, at the narrower width.
            EXPECT_EQ(banner->height(), banner->heightForWidth(banner->width()));
        }
    }
}

// The add button grows with the density class as the header does: on a
// large phone it is no dot in the corner, and its plus sign grows with it.
TEST_F(HomescreenTest, TheAddButtonKeepsToTheHeadersSizeOnEveryPhone)
{
    for (const char *name :
        { "phone-low", "phone-high", "phone-very-high", "phone-very-very-high" }) {
        const DeviceProfile profile = DeviceProfile::byName(name);
        for (const QSize size : { profile.size, profile.landscapeSize() }) {
            SCOPED_TRACE(std::string(name) + (size.width() > size.height() ? " landscape" : ""));
            Homescreen *screen = homeOn(profile, size);
            const QPushButton *add = screen->btnColor();
            const int header = screen->header()->height();
            EXPECT_EQ(add->width(), add->height());
            // The bounds are whole-number divisions: a header of 56 pixels allows a button from 44
            // to 61 pixels high.
            EXPECT_GE(add->height(), header * 4 / 5) << "header " << header;
            EXPECT_LE(add->height(), header * 11 / 10) << "header " << header;
            EXPECT_GE(add->iconSize().height(), add->height() / 2);
            EXPECT_TRUE(screen->rect().contains(add->geometry()));
        }
    }
}

// The tab row grows with the header on denser screens: its texts grow with
// it, and a count's badge sits beside its tab's text, not over it.
TEST_F(HomescreenTest, TabTextsAndBadgesFollowTheTabRowOnEveryPhone)
{
    for (const char *name : { "phone-low", "phone-very-very-high" }) {
        const DeviceProfile profile = DeviceProfile::byName(name);
        for (const QSize size : { profile.size, profile.landscapeSize() }) {
            SCOPED_TRACE(std::string(name) + (size.width() > size.height() ? " landscape" : ""));
            Homescreen *screen = homeOn(profile, size);
            // One long and one short badge text, "99+" and "3", so that the room beside the tab's
            // text is tried with both widths.
            send(answer("CHAT_MSG_COUNT", oneRow("ChatMsgCount", 120)));
            send(answer("SHARED_NOTE_COUNT", oneRow("SharedNotesCount", 3)));
            settle();
            // The first pair is written out as std::pair so that the list's element type can be
            // worked out; the second is then converted to it.
            for (auto [tab, badge] : { std::pair { screen->btnChat(), screen->grpCColor() },
                     { screen->btnShare(), screen->grpSColor() } }) {
                SCOPED_TRACE(tab->text().toStdString());
                // The least text size follows the tab's height: a tab 100 pixels high needs text
                // of at least 20 pixels.
                EXPECT_GE(QFontInfo(tab->font()).pixelSize(), tab->height() / 5);
                // The rectangle the centred text really takes up, in the tab's own coordinates,
                // which are the ones the badge's geometry is compared in. The button's full
                // rectangle would always meet the badge.
                const QRect text = QFontMetrics(tab->font())
                                       .boundingRect(tab->rect(), Qt::AlignCenter, tab->text());
                // The place of a hidden badge says nothing about what the user sees, so the pass
                // stops here if it is not showing.
                ASSERT_TRUE(badge->isVisible());
                EXPECT_FALSE(badge->geometry().intersects(text))
                    << "badge " << badge->geometry().x() << "+" << badge->width() << ", text "
                    << text.x() << "+" << text.width();
                EXPECT_TRUE(tab->rect().contains(badge->geometry()));
            }
        }
    }
}
