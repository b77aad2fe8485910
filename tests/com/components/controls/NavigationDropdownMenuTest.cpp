/*
 * Drives the navigation menu as a user would: the fixture puts a host screen on a staged phone,
 * builds a menu over it, clicks rows and reads back which rows show, where the list scrolls and
 * what is sent. A tap on a list row ends either at the TovraEvent singleton, whose listener copies
 * the option payload into sent, or in the model's popup array when sign-in is asked for. AppModel
 * is shared by the whole process, so the density class, signed-in email and popups are reset
 * around each test. A menu has to be open, and a group expanded, before the rows inside can be
 * tapped.
 */
#include "com/components/controls/NavigationDropdownMenu.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Rows that show only while their group is open. The heads hProductivity and hMultimedia are not
// among them, so plainAnd treats both as plain rows.
const QStringList GROUP_ROWS { "hTodo", "hReminder", "hEvent", "hPictures", "hAudio", "hVideo" };
// Fixed, so that the tests can work out where the menu must sit and how much room its list has.
constexpr int HEADER_HEIGHT = 56;

// A list screen as the menus' hosts are: its header across the top, the list
// below.
class HostScreen : public Screen
{
public:
    HostScreen()
        : Screen(QStringLiteral("HostScreen"))
        , header(new QWidget(this))
    {
        header->setFixedHeight(HEADER_HEIGHT);
        auto *column = new QVBoxLayout(this);
        // Without margins the header's lower edge lies at exactly y 56, where the scrolling test
        // expects the menu.
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(header);
        column->addWidget(new QLabel(QStringLiteral("list"), this), 1);
    }
    QWidget *header;
};

// A "LOW" phone showing a host screen; the app bus recorded, nobody signed
// in, and the shared state put back afterwards.
class NavigationDropdownMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Popups and the signed-in email are cleared before anything is built, so a test starts
        // signed out whatever ran earlier.
        model.clearPopups();
        model.deviceRes = QStringLiteral("LOW");
        model.gcmRegisteredEmailID.clear();
        PopupStackBinding::bind(stage);
        // The factory gives the new screen to the stack and keeps a plain pointer to it, which
        // makeMenu needs to build menus.
        stage.screens()->pushScreen([this] { return host = new HostScreen; });
        stage.show();
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), &listener, [this](const TovraAbstractEvent &e) {
                // A payload of another type gives null here and is skipped, so sent counts option
                // events only.
                if (const auto *data = e.dataAs<OptionDataClass>())
                    sent.append(*data);
            });
    }

    void TearDown() override
    {
        // The menu goes first, while the host screen it was built on still exists.
        menu.reset();
        model.clearPopups();
        model.deviceRes = savedRes;
        model.gcmRegisteredEmailID.clear();
    }

    NavigationDropdownMenu &makeMenu(const QString &screenName, bool withHeader = true)
    {
        // The new menu is built before the assignment destroys the previous one, so two exist for
        // a moment. A reference from an earlier call dangles after the next one, which is why the
        // looping tests take a fresh one in each pass.
        menu = std::make_unique<NavigationDropdownMenu>(host);
        menu->screenName = screenName;
        if (withHeader)
            menu->setHostHeader(host->header);
        return *menu;
    }

    // The ASSERTs return from this helper only, so after a failure the calling test runs on
    // without the click. isVisible is false for a row in a collapsed group or a closed menu, but
    // stays true for one scrolled out of view; the click goes straight to the widget, so no
    // scrolling is needed first.
    void tap(const QString &rowName)
    {
        QWidget *row = menu->row(rowName);
        ASSERT_TRUE(row);
        ASSERT_TRUE(row->isVisible()) << qPrintable(rowName);
        QTest::mouseClick(row, Qt::LeftButton);
    }

    // The plain rows and the group rows named, in the menu's order.
    static QStringList plainAnd(const QStringList &groupRows)
    {
        QStringList rows;
        // Walking rowNames instead of the argument gives the menu's order whatever the order of
        // groupRows, so the result can be compared directly with shownRows. Given hAudio and
        // hVideo, the other four group rows are dropped; given nothing, all six are.
        for (const QString &name : NavigationDropdownMenu::rowNames()) {
            if (!GROUP_ROWS.contains(name) || groupRows.contains(name))
                rows << name;
        }
        return rows;
    }

    QStringList popupNames() const
    {
        QStringList names;
        // Null entries are passed over, so they do not count as popups.
        for (const auto &p : model.popupArray) {
            if (p)
                names << p->objectName();
        }
        return names;
    }

    AppModel &model = AppModel::getInstance();
    // Read while the fixture is constructed, before SetUp overwrites deviceRes. It has to stay
    // declared after model, which it reads.
    const QString savedRes = model.deviceRes;
    // Declared before menu, and so destroyed after it.
    Stage stage { DeviceProfile::byName("phone-low") };
    HostScreen *host = nullptr;
    std::unique_ptr<NavigationDropdownMenu> menu;
    QObject listener;
    QList<OptionDataClass> sent;
};

TEST_F(NavigationDropdownMenuTest, GroupHeadsNeverShowTheCurrentListsRow)
{
    struct Case
    {
        const char *head;
        const char *screenName;
        QStringList shown;
    };
    const Case cases[] {
        { "hProductivity", "Todo Lists", { "hReminder", "hEvent" } },
        { "hProductivity", "Reminders", { "hTodo", "hEvent" } },
        { "hProductivity", "Events", { "hTodo", "hReminder" } },
        { "hProductivity", "Notes", { "hTodo", "hReminder", "hEvent" } },
        { "hProductivity", "", { "hTodo", "hReminder", "hEvent" } },
        { "hMultimedia", "Pictures", { "hAudio", "hVideo" } },
        { "hMultimedia", "Audio", { "hPictures", "hVideo" } },
        { "hMultimedia", "Video", { "hPictures", "hAudio" } },
        { "hMultimedia", "Todo Lists", { "hPictures", "hAudio", "hVideo" } },
        { "hMultimedia", "", { "hPictures", "hAudio", "hVideo" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.head) + " on '" + c.screenName + "'");
        NavigationDropdownMenu &m = makeMenu(QLatin1StringView(c.screenName));
        m.open();
        EXPECT_EQ(m.shownRows(), plainAnd({}));
        EXPECT_EQ(m.row(QLatin1StringView(c.head))->arrowKey(), "Dropdown");

        tap(QLatin1StringView(c.head));
        EXPECT_EQ(m.shownRows(), plainAnd(c.shown));
        EXPECT_EQ(m.row(QLatin1StringView(c.head))->arrowKey(), "Dropup");
        EXPECT_TRUE(m.isOpen());

        // The second tap undoes the first, and neither closes the menu. sent is not cleared
        // between passes, so the last check covers the earlier cases too.
        tap(QLatin1StringView(c.head));
        EXPECT_EQ(m.shownRows(), plainAnd({}));
        EXPECT_EQ(m.row(QLatin1StringView(c.head))->arrowKey(), "Dropdown");
        EXPECT_TRUE(m.isOpen());
        EXPECT_TRUE(sent.isEmpty());
    }
}

TEST_F(NavigationDropdownMenuTest, OnlyOpeningMultimediaScrollsToTheEnd)
{
    NavigationDropdownMenu &m = makeMenu(QStringLiteral("Notes"));
    m.open();
    QScrollBar *bar = m.list()->verticalScrollBar();
    EXPECT_EQ(m.y(), HEADER_HEIGHT);

    tap(QStringLiteral("hMultimedia"));
    // Checked first, because with nothing to scroll both numbers would be 0 and the equality below
    // would prove nothing.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The list may grow to 95% of the room below the header, no further.
    EXPECT_LE(m.list()->height(), int(0.95 * (stage.height() - HEADER_HEIGHT)));
    // With the line above, this holds the height to within one row of the cap. On a stage 800
    // pixels high, for example, the cap is int(0.95 * 744) = 706, and with LOW's 60-pixel rows the
    // list must be 647 to 706 pixels high.
    EXPECT_GT(m.list()->height(), int(0.95 * (stage.height() - HEADER_HEIGHT)) - m.rowHeight());

    const int before = bar->value();
    tap(QStringLiteral("hProductivity"));
    // Lets queued work run, so that a delayed scroll would show up below. The added rows lengthen
    // the range, yet the position must not move.
    QCoreApplication::processEvents();
    EXPECT_GT(bar->maximum(), before);
    EXPECT_EQ(bar->value(), before);
}

TEST_F(NavigationDropdownMenuTest, EachListRowClosesTheMenuAndAsksForItsList)
{
    // Signed in, since hChat and hShareCentral would otherwise bring up the sign-in popup and send
    // nothing.
    model.gcmRegisteredEmailID = QStringLiteral("ana@example.org");
    struct Case
    {
        const char *row;
        const char *head; // the group to open first
        const char *mode;
    };
    const Case cases[] {
        { "hNotebook", nullptr, "SHOW_ALL_NOTEBOOK" },
        { "hNote", nullptr, "SHOW_ALL_NOTE" },
        { "hTodo", "hProductivity", "SHOW_ALL_TODO" },
        { "hReminder", "hProductivity", "SHOW_ALL_REMINDER" },
        { "hEvent", "hProductivity", "SHOW_ALL_EVENT" },
        { "hChat", nullptr, "SHOW_CONTACTS" },
        { "hShareCentral", nullptr, "SHOW_SHARED_NOTE" },
        { "hSchedule", nullptr, "SHOW_WEEK_SCHEDULE" },
        { "hTag", nullptr, "SHOW_ALL_TAG" },
        { "hRecommendation", nullptr, "SHOW_RECOMMENDATION" },
        { "hLocation", nullptr, "SHOW_LOCATIONS" },
        { "hPictures", "hMultimedia", "SHOW_ALL_PICTURE" },
        { "hAudio", "hMultimedia", "SHOW_ALL_AUDIO" },
        { "hVideo", "hMultimedia", "SHOW_ALL_VIDEO" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // No group row is left out under this screen name, so it serves all the cases. Each pass
        // has a new menu with collapsed groups, hence the tap on the head.
        NavigationDropdownMenu &m = makeMenu(QStringLiteral("Locations"));
        m.open();
        if (c.head)
            tap(QLatin1StringView(c.head));
        // From here on sent holds only what the row itself causes.
        sent.clear();
        tap(QLatin1StringView(c.row));

        EXPECT_FALSE(m.isOpen());
        EXPECT_TRUE(m.isHidden());
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].Action, "NAVIGATOR_CLICKED");
        EXPECT_EQ(sent[0].Mode, QLatin1StringView(c.mode));
        // isNull is stricter than isEmpty: a field that had been assigned "" would fail.
        EXPECT_TRUE(sent[0].Type.isNull() && sent[0].Option.isNull() && sent[0].Status.isNull());
        EXPECT_TRUE(popupNames().isEmpty());
    }
}

TEST_F(NavigationDropdownMenuTest, ChatsAndShareCentralAskNobodySignedInToSignIn)
{
    for (const char *rowName : { "hChat", "hShareCentral" }) {
        SCOPED_TRACE(rowName);
        model.clearPopups();
        NavigationDropdownMenu &m = makeMenu(QStringLiteral("Notes"));
        m.open();
        tap(QLatin1StringView(rowName));

        EXPECT_FALSE(m.isOpen());
        EXPECT_TRUE(sent.isEmpty());
        ASSERT_EQ(popupNames(), QStringList { "GCMRegisterPopup" });
        auto *signIn = qobject_cast<PlaceholderPopup *>(model.topPopup());
        ASSERT_TRUE(signIn);
        EXPECT_TRUE(signIn->isModal());
        EXPECT_EQ(signIn->owner(), &m);
        const QVariantMap data = signIn->data().toMap();
        // A missing key would also read as an empty string below, so it is this check that proves
        // the title was passed.
        EXPECT_TRUE(data.contains("noteTitle"));
        EXPECT_EQ(data.value("noteTitle").toString(), "");
        // Closed before the next pass replaces the menu that owns it.
        signIn->close();
    }
}

TEST_F(NavigationDropdownMenuTest, GroupsStayAfterARowTapAndCollapseOnATouchOutside)
{
    NavigationDropdownMenu &m = makeMenu(QStringLiteral("Tags"));
    m.open();
    tap(QStringLiteral("hProductivity"));
    tap(QStringLiteral("hMultimedia"));
    tap(QStringLiteral("hChat")); // nobody signed in: the screen stays
    ASSERT_FALSE(m.isOpen());
    // deleteLater only queues the deletion, and no event loop is running here. The next line
    // delivers it at once, so the popup is gone before the menu opens again.
    model.topPopup()->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    m.open();
    EXPECT_EQ(m.shownRows(), plainAnd(GROUP_ROWS));
    EXPECT_EQ(m.row("hProductivity")->arrowKey(), "Dropup");
    EXPECT_EQ(m.row("hMultimedia")->arrowKey(), "Dropup");

    // Called directly in place of a touch. On an open menu it closes and also collapses both
    // groups, whereas the row tap above closed the menu and kept them expanded.
    m.onChange();
    EXPECT_FALSE(m.isOpen());
    m.open();
    EXPECT_EQ(m.shownRows(), plainAnd({}));
    EXPECT_EQ(m.row("hProductivity")->arrowKey(), "Dropdown");
    EXPECT_EQ(m.row("hMultimedia")->arrowKey(), "Dropdown");

    // While closed, onChange leaves the groups alone.
    tap(QStringLiteral("hMultimedia"));
    model.gcmRegisteredEmailID = QStringLiteral("ana@example.org");
    // This tap closes the menu, which is the state the following onChange has to meet.
    tap(QStringLiteral("hNote"));
    m.onChange();
    m.open();
    EXPECT_EQ(m.shownRows(), plainAnd({ "hPictures", "hAudio", "hVideo" }));
}

TEST_F(NavigationDropdownMenuTest, TurningTheDeviceClosesAndCollapsesOnlyAnOpenMenu)
{
    NavigationDropdownMenu &m = makeMenu(QStringLiteral("Notes"));
    m.open();
    tap(QStringLiteral("hProductivity"));
    tap(QStringLiteral("hMultimedia"));

    // The turn reaches the menu by way of the stage; the test calls no method of the menu for it.
    stage.setOrientation(Qt::Horizontal);
    EXPECT_FALSE(m.isOpen());
    EXPECT_EQ(m.previousOrientation(), "PORTRAIT");
    EXPECT_EQ(m.orientation(), "LANDSCAPE");
    m.open();
    EXPECT_TRUE(m.isOpen());
    EXPECT_EQ(m.shownRows(), plainAnd({}));
    EXPECT_EQ(m.row("hMultimedia")->arrowKey(), "Dropdown");

    // Turned back while closed: the groups keep their state.
    tap(QStringLiteral("hMultimedia"));
    model.gcmRegisteredEmailID = QStringLiteral("ana@example.org");
    // Closes the menu with hMultimedia still expanded, so the turn back finds it closed: the
    // orientation is still tracked, but nothing is collapsed.
    tap(QStringLiteral("hTag"));
    stage.setOrientation(Qt::Vertical);
    EXPECT_EQ(m.orientation(), "PORTRAIT");
    m.open();
    EXPECT_TRUE(m.isOpen());
    EXPECT_EQ(m.shownRows(), plainAnd({ "hPictures", "hAudio", "hVideo" }));
}

// The same turn that closes a menu with a header leaves this one open: the new orientation is
// recorded, but the closing is not reached.
TEST_F(NavigationDropdownMenuTest, WithoutAHeaderTheLayoutStopsBeforeTheTurnIsActedOn)
{
    NavigationDropdownMenu &m = makeMenu(QStringLiteral("Notes"), false);
    m.open();
    stage.setOrientation(Qt::Horizontal);
    EXPECT_EQ(m.orientation(), "LANDSCAPE");
    EXPECT_TRUE(m.isOpen());
}

TEST_F(NavigationDropdownMenuTest, SizesFollowTheDensityClassAtCreation)
{
    struct Case
    {
        const char *density;
        int textSize;
        int rowHeight;
        int divider;
    };
    const Case cases[] {
        { "LOW", 23, 60, 150 },
        { "MEDIUM", 26, 70, 180 },
        { "HIGH", 28, 90, 210 },
        { "VERY_HIGH", 30, 100, 360 },
        { "VERY_VERY_HIGH", 38, 120, 540 },
        { "XXXHDPI", 38, 120, 540 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        // Set before makeMenu, because text and row sizes are taken when the menu is created.
        model.deviceRes = QLatin1StringView(c.density);
        NavigationDropdownMenu &m = makeMenu(QStringLiteral("Notes"));
        m.open();
        const NavigationMenuRow *row = m.row("hNote");
        EXPECT_EQ(row->height(), c.rowHeight);
        EXPECT_EQ(row->caption()->font().pixelSize(), c.textSize);
        EXPECT_EQ(row->caption()->font().family(), "calibri");
        EXPECT_EQ(m.dividerLength(), c.divider);
    }

    // Rows keep the sizes they were made with; the divider follows each pass.
    model.deviceRes = QStringLiteral("LOW");
    NavigationDropdownMenu &m = makeMenu(QStringLiteral("Notes"));
    model.deviceRes = QStringLiteral("HIGH");
    // This pass sees HIGH, so the divider becomes 210 where LOW gives 150, while the row stays at
    // LOW's 60.
    m.updateLayout();
    EXPECT_EQ(m.row("hNote")->height(), 60);
    EXPECT_EQ(m.dividerLength(), 210);
}

} // namespace
