/*
 * Drives the frame shared by five browse screens through a real stage, screen stack and event bus,
 * and checks what each screen does with the messages it gets. ProbeScreen takes the settings of
 * one named screen and counts the calls the frame makes on it. The fixture puts a placeholder home
 * screen at the bottom of the stack. A typical test opens a probe on top of it, broadcasts a
 * message, reads the counters, the stack or the popups, and pops back before the next table row.
 * The application model and the bus are singletons, so flags set by one row or test stay set until
 * they are put back.
 */
#include "com/views/BrowseFrame.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "support/CoachRings.h"
#include "support/MainDbFixture.h"
#include "support/PhoneStage.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Each name must have an entry in BrowseFrameSettings, since ProbeScreen dereferences the result
// of of() without a check.
const char *const kScreens[] { "Homescreen", "ShowAllView", "NotebookContextView", "LocationsView",
    "DayWeekView" };

// A child that listens on the bus from its own creation, as a shelf does.
class ListeningChild : public QObject
{
public:
    explicit ListeningChild(QObject *parent)
        : QObject(parent)
    {
        // Counts each TOVRA_EVENT whatever its content, so heard shows whether this registration
        // outlived the frame's own handling of the bus.
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, this, [this](const TovraAbstractEvent &) { ++heard; });
    }
    int heard = 0;
};

// A screen of the frame with the settings of one of the five, counting what
// the frame asks of it.
class ProbeScreen : public BrowseScreen
{
public:
    // Construction order matters here: the base frame comes first, then the child with its bus
    // listener, and childrenBuilt() last. The child therefore registers between the two stages of
    // the frame, which lets a test tell a bus cleared before the children from one cleared after
    // them.
    explicit ProbeScreen(const QString &name, bool keep = false)
        : BrowseScreen(*BrowseFrameSettings::of(name))
        , child(new ListeningChild(this))
    {
        // With keep set the screen is not destroyed when another one covers it, so a test can
        // still read its counters after it has been left.
        if (keep)
            setDestructionPolicy(DestructionPolicy::Never);
        childrenBuilt();
    }

    // Owned by this screen through the Qt parent, so it goes when the screen does.
    ListeningChild *child;
    int firstQueries = 0;
    int listQueries = 0;
    int weekDates = 0;
    int retrieved = 0;
    int leavings = 0;
    // True by default, so the no-data label stays out of the way unless a test clears this.
    bool rows = true;

protected:
    void runFirstQuery() override { ++firstQueries; }
    void runListQuery() override { ++listQueries; }
    // Stands in for a real list: the frame asks this when it decides whether to show the no-data
    // label.
    bool hasListRows() const override { return rows; }
    void onWeekDateEvent(const TovraAbstractEvent &) override { ++weekDates; }
    void onGcmRetrieveHandler(const GCMEvent &) override { ++retrieved; }
    void onLeaving() override { ++leavings; }
};

// Fields not given here keep the defaults of OptionDataClass; tests that need a context or a type
// set them on the returned value.
OptionDataClass message(const QString &action, const QString &mode, const QString &option = {})
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    data.Option = option;
    return data;
}

void send(const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

class BrowseFrameTest : public MainDbFixture
{
protected:
    std::unique_ptr<Stage> stage;
    int unloads = 0;

    // The base fixture and the model values are in place before the stage exists, because screens
    // read the model while they are being built.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        resetModel();
        stage = std::make_unique<Stage>();
        stage->resize(360, 640);
        // This placeholder is what popToFirstScreen() returns to, so a stack length of 1 means
        // nothing but home is left, and one opened probe makes it 2.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        // Registered under probeOwner rather than the stage, so the count goes on while screens
        // come and go and TearDown can remove exactly this listener.
        AppModel::getInstance().addEventListener(QString(BrowseScreen::UNLOAD_LISTEN_IN),
            &probeOwner, [this](const auto &) { ++unloads; });
    }

    // Undoes SetUp in reverse: the screens are destroyed and pending work is settled while the
    // model and the database are still there, and the base fixture is torn down last.
    void TearDown() override
    {
        stage.reset();
        settle();
        AppModel::getInstance().removeEventListeners(&probeOwner);
        resetModel();
        MainDbFixture::TearDown();
    }

    // Called before and after each test because the model outlives them. The notebook 7, "Garden",
    // is what the header option test expects to find in the note editor's data.
    static void resetModel()
    {
        AppModel &model = AppModel::getInstance();
        model.coachHome = false;
        model.coachContext = false;
        model.isScreenLoading = false;
        model.defaultNotebookID = QStringLiteral("7");
        model.defaultNotebookTitle = QStringLiteral("Garden");
    }

    ScreenStack *stack() const { return stage->screens(); }

    // Returns null when the screen on top is not a probe, which is why callers that use the
    // pointer tend to assert it first. The stack owns the screen, so the pointer is good only
    // until it is popped, or covered without keep.
    ProbeScreen *open(const QString &name, bool keep = false)
    {
        stack()->pushScreen([name, keep] { return new ProbeScreen(name, keep); });
        return dynamic_cast<ProbeScreen *>(stack()->activeScreen());
    }

    // Takes the row with the highest ConfigRowID when a key was written more than once. A key with
    // no row comes back as an empty string.
    QString configValue(const QString &key)
    {
        return scalar(
            "SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC LIMIT 1", { key })
            .toString();
    }

    QStringList stackNames() const
    {
        QStringList names;
        for (Screen *s : stage->findChildren<Screen *>())
            names << s->screenName();
        return names;
    }

    QObject probeOwner;
};

TEST_F(BrowseFrameTest, HookUpFollowsEachScreensBuildStages)
{
    struct Case
    {
        const char *screen;
        // The bus is dropped after the children are built: built alone, the
        // child still hears it.
        bool childHearsWhenBuilt;
        // The bus was dropped before the children were built.
        bool childKeepsBus;
        // The handlers are added once the children are built.
        bool hearsBeforeActivation;
        bool hearsWeekDates;
    };
    // Read across, a row gives the order of the stages. ShowAllView: the child hears the message
    // when built alone (1) but not once shown (0), so the bus is cleared on activation and the
    // screen's own handlers follow. Homescreen: the child is already deaf after building while the
    // screen itself hears, so clearing and hooking up both happen in childrenBuilt(). In the two
    // rows where childKeepsBus is true the child hears in both states.
    const Case cases[] {
        { "Homescreen", false, false, true, false },
        { "ShowAllView", true, false, false, false },
        { "NotebookContextView", true, true, true, false },
        { "LocationsView", true, true, true, false },
        { "DayWeekView", false, false, false, true },
    };
    for (const Case &c : cases) {
        GCM *before = AppModel::getInstance().gcmLib;
        // Built outside the stack, so it goes through construction and childrenBuilt() but is
        // never activated.
        auto built = std::make_unique<ProbeScreen>(c.screen);
        GCM *renewed = AppModel::getInstance().gcmLib;
        EXPECT_NE(renewed, before) << c.screen << ": a new push wrapper";

        send(message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
        EXPECT_EQ(built->listQueries, c.hearsBeforeActivation ? 1 : 0) << c.screen;
        EXPECT_EQ(built->child->heard, c.childHearsWhenBuilt ? 1 : 0) << c.screen;
        // Removed before the stacked probe is opened, so just one probe at a time is on the bus.
        built.reset();

        ProbeScreen *shown = open(c.screen);
        ASSERT_TRUE(shown) << c.screen;
        EXPECT_EQ(shown->firstQueries, 1) << c.screen;
        EXPECT_TRUE(shown->viewLoaded()) << c.screen;
        send(message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
        // A count of 2 here would mean that the handlers were added both on building and on
        // activation.
        EXPECT_EQ(shown->listQueries, 1) << c.screen << ": heard once on top";
        EXPECT_EQ(shown->child->heard, c.childKeepsBus ? 1 : 0) << c.screen;
        TovraEvent::getInstance().broadcast(TovraEvent::WEEK_DATE_EVENT, QString("2026-12-27"));
        EXPECT_EQ(shown->weekDates, c.hearsWeekDates ? 1 : 0) << c.screen;
        // The wrapper is read from the model again because opening the screen has replaced the one
        // fetched above.
        AppModel::getInstance().gcmLib->dispatchEvent(GCMEvent(GCMEvent::RETRIEVE, "NOTE"));
        EXPECT_EQ(shown->retrieved, 1) << c.screen;
        stack()->popToFirstScreen();
    }
}

TEST_F(BrowseFrameTest, LeavingUnhooksRaisesUnloadListenInAndClosesTheMenu)
{
    for (const char *name : kScreens) {
        // Cleared per screen, since popping the previous one may have raised the event as well.
        unloads = 0;
        // Kept alive on purpose: the checks below read the probe after another screen has covered
        // it.
        ProbeScreen *screen = open(name, true);
        ASSERT_TRUE(screen) << name;
        // Held from before the push, so the later dispatch goes to the wrapper this screen hooked
        // onto, whatever gcmLib points to by then.
        GCM *gcm = AppModel::getInstance().gcmLib;
        NavigationDropdownMenu *menu = screen->navigationDdMenu();
        if (menu)
            send(message("OPTION_CLICKED", "NOTE_EDIT", "NavigationMenu"));
        // Covers both kinds of screen in one check: with a menu both sides are true, without one
        // both are false.
        EXPECT_EQ(menu && menu->isOpen(), menu != nullptr) << name;

        stack()->pushScreen([] { return new PlaceholderScreen("CreateNoteView"); });
        EXPECT_EQ(unloads, 1) << name;
        EXPECT_EQ(screen->leavings, 1) << name;
        // Sent while the probe is alive but covered, so a count of 0 comes from removed handlers
        // and not from a destroyed screen.
        send(message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
        EXPECT_EQ(screen->listQueries, 0) << name << ": its bus handlers are gone";
        gcm->dispatchEvent(GCMEvent(GCMEvent::RETRIEVE, "NOTE"));
        EXPECT_EQ(screen->retrieved, 0) << name << ": its push handler is gone";
        // These two close the menu when they are left; on the other screens that have one it stays
        // open.
        const bool closes
            = QString(name) == "NotebookContextView" || QString(name) == "LocationsView";
        if (menu) {
            EXPECT_EQ(menu->isOpen(), !closes) << name;
        }
        stack()->popToFirstScreen();
    }
}

TEST_F(BrowseFrameTest, NavigationTargetsPopToHomeAndPushWithTheirData)
{
    struct Case
    {
        const char *mode;
        const char *target; // "" when nothing happens
        bool withData;
        bool loading;
    };
    // The loading flag goes up just for the targets that land on ShowAllView. SHOW_WEEK_SCHEDULE
    // pushes its screen without data, and SHOW_PRODUCTIVITY leaves the stack as it was.
    const Case cases[] {
        { "SHOW_ALL_NOTE", "ShowAllView", true, true },
        { "SHOW_ALL_PICTURE", "ShowAllView", true, true },
        { "SHOW_RECOMMENDATION", "ShowAllView", true, true },
        { "SHOW_ALL_VIDEO", "ShowAllView", true, true },
        { "SHOW_LOCATIONS", "LocationsView", true, false },
        { "SHOW_ALL_NOTEBOOK", "NotebookContextView", true, false },
        { "SHOW_CONTACTS", "SharedNoteView", true, false },
        { "SHOW_SHARED_NOTE", "SharedNoteView", true, false },
        { "SHOW_ALL_TAG", "ContextClueView", true, false },
        { "SHOW_WEEK_SCHEDULE", "DayWeekView", false, false },
        { "SHOW_PRODUCTIVITY", "", false, false },
    };
    for (const Case &c : cases) {
        // A row that opens ShowAllView leaves the flag true, so it has to be lowered before the
        // next row can prove anything.
        AppModel::getInstance().isScreenLoading = false;
        open("ShowAllView");
        // A target of the screen's own kind is pushed anew too.
        send(message("NAVIGATOR_CLICKED", c.mode));
        const QString expected = *c.target ? c.target : "ShowAllView";
        // The length is 2 either way: the opened screen is popped and the target pushed on home,
        // or nothing happens and the opened screen stays. Pushing without popping would give 3.
        EXPECT_EQ(stack()->length(), 2) << c.mode;
        EXPECT_EQ(stack()->activeScreenName(), expected) << c.mode;
        const QVariant data = stack()->activeScreen()->data();
        if (*c.target) {
            EXPECT_EQ(data.isValid(), c.withData) << c.mode;
            if (c.withData) {
                // The clicked message itself travels as the new screen's data, so the target can
                // tell from Mode what it was opened for.
                EXPECT_EQ(data.value<OptionDataClass>().Mode, c.mode);
            }
            // The name alone cannot show a change when ShowAllView opens ShowAllView. The pushed
            // screen is not a probe, so a failed cast proves that the old one was replaced.
            EXPECT_EQ(dynamic_cast<ProbeScreen *>(stack()->activeScreen()), nullptr)
                << c.mode << ": a new screen";
        }
        EXPECT_EQ(AppModel::getInstance().isScreenLoading, c.loading) << c.mode;
        stack()->popToFirstScreen();
    }
}

TEST_F(BrowseFrameTest, TargetExceptionsPerScreen)
{
    // The locations screen only closes the menu on its own target.
    ProbeScreen *locations = open("LocationsView");
    send(message("OPTION_CLICKED", "NOTE_EDIT", "NavigationMenu"));
    send(message("NAVIGATOR_CLICKED", "SHOW_LOCATIONS"));
    // Comparing pointers rules out a pop followed by a push of the same kind, which would leave
    // the same name and length.
    EXPECT_EQ(stack()->activeScreen(), locations);
    EXPECT_EQ(stack()->length(), 2);

    // The home screen pushes without popping.
    stack()->popToFirstScreen();
    stack()->pushScreen([] { return new PlaceholderScreen("Spacer"); });
    open("Homescreen");
    send(message("NAVIGATOR_CLICKED", "SHOW_ALL_NOTEBOOK"));
    // Home, Spacer, the probe and the new notebook screen make 4; a pop to home first would have
    // left 2.
    EXPECT_EQ(stack()->length(), 4);
    EXPECT_EQ(stack()->activeScreenName(), "NotebookContextView");
    stack()->popToFirstScreen();

    // A tapped notebook card opens its notes on the show-all screen only.
    for (const char *name : { "ShowAllView", "NotebookContextView" }) {
        AppModel::getInstance().isScreenLoading = false;
        open(name);
        // The action is empty, so the mode alone has to pick the branch.
        OptionDataClass card = message("", "SHOW_NOTEBOOKS_CONTENT");
        card.selContextID = "12";
        card.selContextName = "Travel";
        send(card);
        const bool opens = QString(name) == "ShowAllView";
        EXPECT_EQ(AppModel::getInstance().isScreenLoading, opens) << name;
        EXPECT_EQ(stack()->activeScreenName(), name) << "a new one or the same: " << name;
        // Where the card is ignored the probe has no such data, and value() then yields a default
        // OptionDataClass with empty fields.
        const auto data = stack()->activeScreen()->data().value<OptionDataClass>();
        EXPECT_EQ(data.selContextID, opens ? "12" : "") << name;
        EXPECT_EQ(data.selContextName, opens ? "Travel" : "") << name;
        stack()->popToFirstScreen();
    }
}

TEST_F(BrowseFrameTest, FailedPushOfAShowAllScreenClearsTheLoadingFlag)
{
    // A screen outside any stack cannot navigate.
    ProbeScreen loose("NotebookContextView");
    // The loose screen hears these messages without being activated, because NotebookContextView
    // adds its handlers once its children are built.
    for (const char *mode : { "SHOW_ALL_EVENT", "SHOW_ALL_NOTEBOOK" }) {
        AppModel::getInstance().isScreenLoading = false;
        send(message("NAVIGATOR_CLICKED", mode));
        EXPECT_FALSE(AppModel::getInstance().isScreenLoading) << mode;
    }
    // The fixture's own stack must not be used as a fallback: it still holds home alone.
    EXPECT_EQ(stack()->length(), 1);
}

TEST_F(BrowseFrameTest, BackPopsTheScreen)
{
    ProbeScreen *screen = open("NotebookContextView");
    ASSERT_TRUE(screen);
    // The mode is left empty; the action is enough to go back.
    send(message("BACK_CLICKED", ""));
    EXPECT_EQ(stack()->length(), 1);
    EXPECT_EQ(stack()->activeScreenName(), "Homescreen");
}

TEST_F(BrowseFrameTest, HeaderOptionsOpenTheMenuOrTheNoteEditor)
{
    struct Case
    {
        const char *screen;
        const char *option;
        bool opensEditor;
        const char *notebookID;
        const char *notebookName;
    };
    // Which header option opens the editor depends on the screen: NewNote for the notebook and
    // locations screens, Done for the week view. The last two rows swap them and expect no change.
    // The week view passes no notebook, while the other two pass the model's default one.
    const Case cases[] {
        { "NotebookContextView", "NewNote", true, "7", "Garden" },
        { "LocationsView", "NewNote", true, "7", "Garden" },
        { "DayWeekView", "Done", true, "", "" },
        { "DayWeekView", "NewNote", false, "", "" },
        { "LocationsView", "Done", false, "", "" },
    };
    for (const Case &c : cases) {
        ProbeScreen *screen = open(c.screen);
        send(message("OPTION_CLICKED", "NOTE_EDIT", c.option));
        if (c.opensEditor) {
            ASSERT_EQ(stack()->activeScreenName(), "CreateNoteView") << c.screen << c.option;
            // Home, the screen and the editor, so going back from the editor returns to the screen
            // it was opened from.
            EXPECT_EQ(stack()->length(), 3) << "nothing popped first";
            const auto nav = stack()->activeScreen()->data().value<NoteNavigationDataClass>();
            EXPECT_EQ(nav.Action, "CREATE_NOTE");
            EXPECT_EQ(nav.Type, "NOTE");
            EXPECT_EQ(nav.noteID, "");
            EXPECT_EQ(nav.notebookID, c.notebookID) << c.screen;
            EXPECT_EQ(nav.notebookName, c.notebookName) << c.screen;
        } else {
            EXPECT_EQ(stack()->activeScreen(), screen) << c.screen << c.option;
        }
        stack()->popToFirstScreen();
    }

    for (const char *name :
        { "ShowAllView", "NotebookContextView", "LocationsView", "DayWeekView" }) {
        ProbeScreen *screen = open(name);
        NavigationDropdownMenu *menu = screen->navigationDdMenu();
        ASSERT_TRUE(menu) << name;
        send(message("OPTION_CLICKED", "NOTE_EDIT", "NavigationMenu"));
        EXPECT_TRUE(menu->isOpen()) << name;
        // The label's origin is mapped into the screen's coordinates before comparing, because the
        // label sits inside the header while the menu is placed on the screen.
        EXPECT_EQ(menu->x(), screen->scrHead()->lblNav()->mapTo(screen, QPoint()).x()) << name;
        // A tap elsewhere on the screen's content closes it.
        QTest::mousePress(screen->scrHead(), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_FALSE(menu->isOpen()) << name;
        stack()->popToFirstScreen();
    }
}

TEST_F(BrowseFrameTest, NoDataLabelFollowsTheRowsAfterEveryMessage)
{
    struct Case
    {
        const char *screen;
        bool applies;
    };
    const Case cases[] {
        { "Homescreen", false },
        { "ShowAllView", true },
        { "NotebookContextView", true },
        { "LocationsView", true },
        { "DayWeekView", false },
    };
    for (const Case &c : cases) {
        ProbeScreen *screen = open(c.screen);
        // Changing the flag does not update the label by itself; the frame looks at it again when
        // the next message arrives.
        screen->rows = false;
        // A message no branch takes still applies the rule.
        send(message("SOMETHING_ELSE", "FOR_A_POPUP"));
        // isVisible() is true only when the parents are shown too, which holds because SetUp shows
        // the stage and the probe is on top.
        EXPECT_EQ(screen->labNoData()->isVisible(), c.applies) << c.screen;
        screen->rows = true;
        send(message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
        EXPECT_FALSE(screen->labNoData()->isVisible()) << c.screen;
        stack()->popToFirstScreen();
    }
}

TEST_F(BrowseFrameTest, HeaderHeightIsAShareOfTheStage)
{
    struct Case
    {
        const char *screen;
        QSize stageSize;
        const char *deviceType;
        qreal dpi;
        int height; // 0: the frame leaves the header alone
    };
    // Heights are the share of the stage's height, rounded: 1280 * 0.076 = 97.28 gives 97, 720 *
    // 0.14 = 100.8 gives 101, 800 * 0.1 = 80, and 1280 * 0.072 = 92.16 gives 92. The second row
    // would give 100 if the value were cut off instead. The share depends on both the device type
    // and the orientation.
    const Case cases[] {
        { "ShowAllView", { 720, 1280 }, "PHONE", 320, 97 }, // 0.076
        { "NotebookContextView", { 1280, 720 }, "PHONE", 320, 101 }, // 0.14
        { "LocationsView", { 1280, 800 }, "TABLET", 160, 80 }, // 0.1
        { "ShowAllView", { 800, 1280 }, "TABLET", 320, 92 }, // 0.072
        { "DayWeekView", { 720, 1280 }, "PHONE", 320, 0 },
    };
    AppModel &model = AppModel::getInstance();
    for (const Case &c : cases) {
        model.deviceType = c.deviceType;
        model.deviceRes = ResolutionManager::HIGH;
        // The profile takes the upright size and the orientation separately, so a wide size such
        // as 1280 x 720 is passed as 720 x 1280 with Qt::Horizontal.
        stage->setProfile(
            DeviceProfile { "probe",
                c.stageSize.width() < c.stageSize.height() ? c.stageSize : c.stageSize.transposed(),
                c.dpi },
            c.stageSize.width() < c.stageSize.height() ? Qt::Vertical : Qt::Horizontal);
        ProbeScreen *screen = open(c.screen);
        // One pixel less is enough for Qt to send a resize event, so the header is laid out again
        // before its height is read.
        screen->resize(screen->width(), screen->height() - 1);
        if (c.height)
            EXPECT_EQ(screen->scrHead()->height(), c.height) << c.screen;
        else
            EXPECT_EQ(screen->scrHead()->maximumHeight(), QWIDGETSIZE_MAX) << c.screen;
        stack()->popToFirstScreen();
    }
}

TEST_F(BrowseFrameTest, CoachOverlayPerScreenAndOneKeyForTwoScreens)
{
    struct Case
    {
        const char *screen;
        const char *picture; // "" when the screen has none
    };
    // The notebook and locations screens share one picture, and dismissing it on one counts for
    // both, as the second half of the test shows.
    const Case cases[] {
        { "Homescreen", ":/assets/Images/coach/Home_2_Port.png" },
        { "ShowAllView", "" },
        { "NotebookContextView", ":/assets/Images/coach/Notebook_Port.png" },
        { "LocationsView", ":/assets/Images/coach/Notebook_Port.png" },
        { "DayWeekView", "" },
    };
    for (const Case &c : cases) {
        ProbeScreen *screen = open(c.screen);
        CoachOverlay *overlay = screen->coachOverlay();
        EXPECT_EQ(overlay != nullptr, *c.picture != 0) << c.screen;
        if (overlay) {
            EXPECT_EQ(overlay->picture(), c.picture) << c.screen;
            // A path missing from the resources would load as a null pixmap without any error, so
            // loading it here is what catches that.
            EXPECT_FALSE(QPixmap(overlay->picture()).isNull()) << "packaged: " << c.picture;
            EXPECT_EQ(overlay->geometry(), screen->rect()) << c.screen;
        }
        stack()->popToFirstScreen();
    }

    // Tap: a reminder only; double tap: gone for the notebook and the
    // locations screens alike.
    ProbeScreen *notebook = open("NotebookContextView");
    // A QPointer turns null when the overlay is deleted, so the later check never touches a
    // dangling pointer.
    QPointer<CoachOverlay> overlay = notebook->coachOverlay();
    ASSERT_TRUE(overlay);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_EQ(toasts(), QStringList { "Double tap to close ..." });
    EXPECT_TRUE(overlay->isVisible());
    QTest::mouseDClick(overlay, Qt::LeftButton, {}, QPoint(100, 300));
    // Tested with contains() rather than equality because the earlier reminder is still in the
    // list.
    EXPECT_TRUE(toasts().contains("HIDE_DOUBLE_TAP_MSG"));
    // The overlay is removed through deleteLater(), and Qt holds such deletions back until control
    // returns to an event loop, so they are flushed by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overlay.isNull());
    EXPECT_TRUE(AppModel::getInstance().coachContext);
    EXPECT_FALSE(AppModel::getInstance().coachHome);
    settle();
    // The dismissal is kept in two places: the model flag for this run and the Config row. The
    // home key must stay without a value, since each key covers its own screens.
    EXPECT_EQ(configValue("CoachContextScreen"), "true");
    EXPECT_EQ(configValue("CoachHomeScreen"), "");

    stack()->popToFirstScreen();
    EXPECT_EQ(open("LocationsView")->coachOverlay(), nullptr);
    stack()->popToFirstScreen();
    EXPECT_NE(open("Homescreen")->coachOverlay(), nullptr);
}

// The hints over the notebook and locations screens show the header as the
// user knows it, titled by the screen, and ring only the buttons it shows.
TEST_F(BrowseFrameTest, CoachHintsSitOnTheHeaderTheScreenShows)
{
    struct Case
    {
        const char *screen;
        const char *title;
        const char *lowTitle;
        bool addButton;
    };
    // The low title differs from the normal one only for the week view. That row has no overlay,
    // so it checks the title and then skips the ring checks.
    const Case cases[] {
        { "NotebookContextView", "Notebooks", "Notebooks", true },
        { "LocationsView", "Locations", "Locations", false },
        { "DayWeekView", "My Schedule", "Schedule", false },
    };
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(p.name.toStdString() + " " + c.screen);
            // Destroyed explicitly first: assigning over it would build the new stage while the
            // old one and its screens were still alive.
            stage.reset();
            stage = std::make_unique<Stage>(p);
            ResolutionManager resolution(p);
            stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
            stage->show();
            // If the flag were set, the screens would open without an overlay and the ring checks
            // would be skipped unnoticed.
            AppModel::getInstance().coachContext = false;
            ProbeScreen *screen = open(c.screen);
            // Lets pending layout work run, so the buttons have their final places when the rings
            // are compared with them.
            QCoreApplication::processEvents();
            EXPECT_EQ(screen->scrHead()->label1()->text(),
                AppModel::getInstance().deviceRes == ResolutionManager::LOW ? c.lowTitle : c.title);
            CoachOverlay *coach = screen->coachOverlay();
            if (!coach)
                continue;
            EXPECT_TRUE(ringDrawnRound(coach, screen->scrHead()->btnNewNote()));
            EXPECT_EQ(screen->scrHead()->btnDone()->isVisible(), c.addButton);
            if (c.addButton) {
                EXPECT_TRUE(ringDrawnRound(coach, screen->scrHead()->btnDone()));
            }
        }
    }
}

// A screen of the frame showing only its header at the top, as the
// notebook and locations screens do before their lists fill.
class HeaderOnly : public BrowseScreen
{
public:
    explicit HeaderOnly(const QString &name)
        : BrowseScreen(*BrowseFrameSettings::of(name))
    {
        // The stretch takes up the remaining height and keeps the header at the top; it has to be
        // in the column before childrenBuilt() ends the building.
        column()->addStretch(1);
        childrenBuilt();
    }
};

// The hints read apart on every phone, upright and turned: no caption over
// another or over the picture's own drawing, no arrow through either.
TEST_F(BrowseFrameTest, CoachCaptionsAndArrowsStayClearOnEveryProfile)
{
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            for (const QString name : { "NotebookContextView", "LocationsView" }) {
                SCOPED_TRACE(p.name.toStdString() + (o == Qt::Vertical ? " port " : " land ")
                    + name.toStdString());
                stage.reset();
                stage = shownPhoneStage(p.name, QStringLiteral("Homescreen"), o);
                ASSERT_TRUE(stage);
                AppModel::getInstance().coachContext = false;
                // The name is captured by value, so the factory does not depend on the loop
                // variable.
                stack()->pushScreen([name] { return new HeaderOnly(name); });
                QCoreApplication::processEvents();
                auto *screen = dynamic_cast<BrowseScreen *>(stack()->activeScreen());
                ASSERT_NE(screen, nullptr);
                CoachOverlay *coach = screen->coachOverlay();
                ASSERT_NE(coach, nullptr);
                // Stops the round when the first ring is missing, since hints that were not placed
                // could pass the clash check for lack of anything to compare.
                ASSERT_FALSE(coach->ringOf(0).isNull()) << "the title is ringed";
                // Compared with an empty list instead of testing a count, so that a failure prints
                // which hints collide.
                EXPECT_EQ(coachClashes(coach), QStringList());
            }
        }
    }
}

TEST_F(BrowseFrameTest, ErrorsOpenTheErrorDialogOnEveryScreen)
{
    for (const char *name : kScreens) {
        open(name);
        ErrorDataClass error;
        error.strErrorMsg = QStringLiteral("disk I/O error");
        TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
        // The cast gives null both when no popup is open and when the top one is of another kind;
        // the assertion below covers both.
        auto *dialog = qobject_cast<ErrorPopup *>(stage->popups()->topPopup());
        ASSERT_TRUE(dialog) << name;
        EXPECT_EQ(dialog->labErrorMsg()->text(), "disk I/O error") << name;
        // Closed before the next screen is opened, so that topPopup() cannot return this round's
        // dialog again.
        dialog->close();
        stack()->popToFirstScreen();
    }
}

} // namespace

TEST_F(BrowseFrameTest, DownloadRequestOpensTheDownloadPopupUnlessARetrievalRuns)
{
    AppModel &model = AppModel::getInstance();
    for (const char *name : kScreens) {
        SCOPED_TRACE(name);
        ProbeScreen *screen = open(name);
        OptionDataClass request = message("OPEN_DOWNLOAD_POPUP", "START_SHARE_DOWNLOAD");
        // The two identifiers change names on the way: selContextID reaches the popup as sharedID,
        // and Type as sharedNoteID.
        request.selContextID = QStringLiteral("41");
        request.Type = QStringLiteral("NOTE-7");

        // While this is true the request is turned down with a toast and no popup opens. The same
        // request is sent again with the flag lowered, so the flag is the only difference between
        // the two outcomes.
        model.isMergingShareDB = true;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, request);
        EXPECT_EQ(stage->popups()->topPopup(), nullptr);
        EXPECT_EQ(toasts().count("Another shared note retrieval in process.. "), 1);
        // Empties the recorded calls, so the toast is counted afresh for each screen and the
        // expected count stays 1.
        bridge.clearCalls();

        model.isMergingShareDB = false;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, request);
        auto *download = qobject_cast<PlaceholderPopup *>(stage->popups()->topPopup());
        ASSERT_NE(download, nullptr);
        EXPECT_EQ(download->popupName(), "DownloadingSharedNotePopup");
        const QVariantMap data = download->data().toMap();
        EXPECT_EQ(data.value("sharedID"), "41");
        EXPECT_EQ(data.value("sharedNoteID"), "NOTE-7");
        download->close();
        stack()->popScreen();
        (void)screen;
    }
}
