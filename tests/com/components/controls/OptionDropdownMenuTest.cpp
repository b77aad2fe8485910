/*
 * Drives three kinds of dropdown menu with simulated clicks, turns of the device and bus messages,
 * then checks the widgets and what was heard on two event buses. A test fills a menu with
 * setMenuOptions() and then calls open(); the fixture gathers "HIDE_MENU" from AppModel and option
 * clicks from TovraEvent into one list, so their relative order can be compared. Much turns on the
 * menu's own "HIDE_MENU" subscription: a row click, the message itself, a turn of the device or an
 * outside touch ends it, while a plain close() keeps it.
 */
#include "com/components/controls/OptionDropdownMenu.h"

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/icon/DDIconModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A note screen's worth of host: two buttons the menus hang from and a body.
class HostScreen : public Screen
{
public:
    HostScreen()
        : Screen(QStringLiteral("HostScreen"))
        , attachButton(new QPushButton(QStringLiteral("Attach"), this))
        , moreButton(new QPushButton(QStringLiteral("More"), this))
        , body(new QLabel(QStringLiteral("note"), this))
    {
        // Both buttons end at y 50 (10 + 40), the height at which makeMenu() places a menu, so
        // neither lies under one.
        attachButton->setGeometry(10, 10, 80, 40);
        moreButton->setGeometry(100, 10, 80, 40);
        body->setGeometry(0, 600, 480, 200);
    }
    QPushButton *attachButton;
    QPushButton *moreButton;
    QLabel *body;
};

enum class MenuKind { Attach, CreateNote, Context };

// A "LOW" phone with a host screen; "HIDE_MENU" and the bus's option clicks
// are logged in the order they come.
class OptionDropdownMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        model.clearPopups();
        model.deviceRes = QStringLiteral("LOW");
        // The factory also stores the screen in host, which makeMenu() needs as the parent, so the
        // push has to come before a menu is made.
        stage.screens()->pushScreen([this] { return host = new HostScreen; });
        stage.show();
        model.addEventListener(QString(AppModelEvent::HIDE_MENU), &listener,
            [this](const AppModelEvent &) { log << QStringLiteral("HIDE_MENU"); });
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), &listener, [this](const TovraAbstractEvent &e) {
                // An event without an OptionDataClass adds nothing to the log, but onClick still
                // runs for it.
                if (const auto *d = e.dataAs<OptionDataClass>())
                    log << d->Action + '/' + d->Mode + '/' + d->Option;
                // Runs inside the dispatch, so a test can look at the menus at the very moment the
                // option click is heard.
                if (onClick)
                    onClick();
            });
    }

    void TearDown() override
    {
        // The menus go while the stage and its host screen are still alive.
        menus.clear();
        model.deviceRes = savedRes;
    }

    OptionDropdownMenu &makeMenu(MenuKind kind)
    {
        std::unique_ptr<OptionDropdownMenu> m;
        switch (kind) {
        case MenuKind::Attach:
            m = std::make_unique<AttachDropdownMenu>(host);
            break;
        case MenuKind::CreateNote:
            m = std::make_unique<CreateNoteDropdownMenu>(host);
            break;
        case MenuKind::Context:
            m = std::make_unique<ContextDropdownMenu>(host);
            break;
        }
        // Directly below the attach button: same x of 10, and y 50 where that button ends.
        m->move(10, 50);
        menus.push_back(std::move(m));
        // The vector holds pointers, so this reference stays good when later menus make the vector
        // grow; it ends when menus is cleared.
        return *menus.back();
    }

    // As a host opens its menu.
    OptionDropdownMenu &openMenu(MenuKind kind)
    {
        OptionDropdownMenu &m = makeMenu(kind);
        m.setMenuOptions();
        m.open();
        return m;
    }

    // Whether anything but the test's own log still listens to "HIDE_MENU".
    bool menusListenToHideMenu()
    {
        // The test's own listener would make the answer true every time, so it is taken off for
        // the question and put back afterwards. Only the AppModel bus is touched; option clicks
        // are still logged.
        model.removeEventListeners(&listener);
        const bool any = model.hasEventListener(QString(AppModelEvent::HIDE_MENU));
        model.addEventListener(QString(AppModelEvent::HIDE_MENU), &listener,
            [this](const AppModelEvent &) { log << QStringLiteral("HIDE_MENU"); });
        return any;
    }

    AppModel &model = AppModel::getInstance();
    // Read while the fixture is being built, before SetUp() writes "LOW". AppModel is a single
    // shared object, so without the restore in TearDown() the density would carry over into later
    // tests.
    const QString savedRes = model.deviceRes;
    Stage stage { DeviceProfile::byName("phone-low") };
    HostScreen *host = nullptr;
    // Declared after the stage and therefore destroyed before it, which keeps the menus from
    // outliving their host.
    std::vector<std::unique_ptr<OptionDropdownMenu>> menus;
    // Identifies the test's own subscriptions, which lets menusListenToHideMenu() remove them
    // without touching those of the menus.
    QObject listener;
    QStringList log;
    std::function<void()> onClick;
};

TEST_F(OptionDropdownMenuTest, EachRowShowsItsRecordAndReportsItsWordAfterHidingTheMenus)
{
    struct Case
    {
        MenuKind menu;
        int row;
        const char *label;
        const char *icon;
        // The word reported on a click, which can differ from the label: the row reading "Change
        // Notebook" reports "MoveToNotebook", and "Add Event" reports just "Event".
        const char *type;
    };
    const Case cases[] {
        { MenuKind::Attach, 0, "Attach Picture", "Picture", "Attach Picture" },
        { MenuKind::Attach, 1, "Attach Video", "Video", "Attach Video" },
        { MenuKind::Attach, 2, "Attach Audio", "Audio", "Attach Audio" },
        { MenuKind::Attach, 3, "Attach File", "Attach", "Attach File" },
        { MenuKind::CreateNote, 0, "Add Event", "Event", "Event" },
        { MenuKind::CreateNote, 1, "Add Todo List", "ToDolist", "ToDo List" },
        { MenuKind::CreateNote, 2, "Change Notebook", "MoveToNotebook", "MoveToNotebook" },
        { MenuKind::CreateNote, 3, "Add Weblink", "WebLink", "WebLink" },
        { MenuKind::Context, 0, "Show All", "Play", "Show All" },
        { MenuKind::Context, 1, "Show Events", "Event", "Show Events" },
        { MenuKind::Context, 2, "Show Reminders", "Reminder", "Show Reminders" },
        { MenuKind::Context, 3, "Show Todo Lists", "ToDolist", "Show Todo Lists" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        OptionDropdownMenu &m = openMenu(c.menu);
        // Stops here on a wrong count, because the next line indexes the rows with values up to 3.
        ASSERT_EQ(m.rows().size(), 4);
        MenuOptionRenderer *row = m.rows()[c.row];
        EXPECT_EQ(row->labelField()->text(), QLatin1StringView(c.label));
        EXPECT_EQ(row->labelField()->font().family(), "calibri");
        EXPECT_EQ(row->data().icon, QLatin1StringView(c.icon));
        const QImage &picture = DDIconModel::getInstance().getIcon(c.icon);
        // Equal cache keys mean the same image data, so this shows that the icon name leads to a
        // picture of its own and not to the one otherIcon() gives.
        EXPECT_NE(picture.cacheKey(), model.otherIcon().cacheKey());
        EXPECT_EQ(row->picture()->pixmap().size(), picture.size());

        QTest::mouseClick(row, Qt::LeftButton);
        // For the first case the list is "HIDE_MENU", then "OPTION_CLICKED/NOTE_EDIT/Attach
        // Picture". The order matters: a listener that reacts to the option must find the menus
        // already told to hide.
        EXPECT_EQ(log,
            QStringList({ "HIDE_MENU", QStringLiteral("OPTION_CLICKED/NOTE_EDIT/") + c.type }));
        EXPECT_FALSE(m.isOpen());
        EXPECT_TRUE(m.isHidden());
        EXPECT_FALSE(m.hasHideMenuSubscription());
    }
    // The menus of all the cases are still held in menus, so one leftover subscription among them
    // would show here.
    EXPECT_FALSE(menusListenToHideMenu());
}

TEST_F(OptionDropdownMenuTest, ARowOfEitherNoteMenuClosesBothBeforeTheScreenHearsTheWord)
{
    for (int tapped = 0; tapped < 2; ++tapped) {
        SCOPED_TRACE(tapped);
        log.clear();
        // Destroys the pair from the previous round, so only the two menus opened below can answer
        // "HIDE_MENU".
        menus.clear();
        OptionDropdownMenu &attach = openMenu(MenuKind::Attach);
        OptionDropdownMenu &more = openMenu(MenuKind::CreateNote);
        QStringList openAtClick;
        onClick = [&] {
            // The flags print as 0 or 1, so "0 0" means both menus were closed when the option
            // click arrived.
            openAtClick << QStringLiteral("%1 %2").arg(attach.isOpen()).arg(more.isOpen());
        };
        QTest::mouseClick((tapped ? more : attach).rows()[2], Qt::LeftButton);
        // A single "HIDE_MENU" is expected although two menus are open: one message closes both,
        // whichever of them was tapped.
        EXPECT_EQ(log,
            QStringList({ "HIDE_MENU",
                tapped ? "OPTION_CLICKED/NOTE_EDIT/MoveToNotebook"
                       : "OPTION_CLICKED/NOTE_EDIT/Attach Audio" }));
        EXPECT_EQ(openAtClick, QStringList { "0 0" });
        EXPECT_FALSE(menusListenToHideMenu());
        // The callback refers to locals of this loop body and must be dropped before they go out
        // of scope.
        onClick = nullptr;
    }
}

TEST_F(OptionDropdownMenuTest, OpeningTwiceLeavesOneSubscription)
{
    OptionDropdownMenu &m = openMenu(MenuKind::Attach);
    // Filled and opened again without a close between. Had the second opening added another
    // subscription, it could outlast the one message sent below and be found by the last check.
    m.setMenuOptions();
    m.open();
    model.dispatchEvent(QString(AppModelEvent::HIDE_MENU));
    EXPECT_FALSE(m.isOpen());
    EXPECT_FALSE(menusListenToHideMenu());
}

TEST_F(OptionDropdownMenuTest, RowsAreMadeForEachOpeningAndDieWhenTakenOff)
{
    OptionDropdownMenu &m = openMenu(MenuKind::Context);
    // A QPointer turns null when its row is deleted, which lets the test follow the row beyond its
    // removal from the menu.
    QPointer<MenuOptionRenderer> old = m.rows()[1];
    EXPECT_TRUE(old->isLive());

    // The host's own closing keeps the subscription; the row is dead.
    m.close();
    EXPECT_TRUE(m.hasHideMenuSubscription());
    QTest::mouseClick(old, Qt::LeftButton);
    EXPECT_TRUE(log.isEmpty());

    m.setMenuOptions();
    m.open();
    ASSERT_EQ(m.rows().size(), 4);
    EXPECT_NE(m.rows()[1], old.data());
    // No event loop runs here, so deletions put off with deleteLater() are carried out by hand
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    QTest::mouseClick(m.rows()[1], Qt::LeftButton);
    EXPECT_EQ(log, QStringList({ "HIDE_MENU", "OPTION_CLICKED/NOTE_EDIT/Show Events" }));

    // Closed by the host, ended by a later "HIDE_MENU" only.
    log.clear();
    m.setMenuOptions();
    m.open();
    m.close();
    model.dispatchEvent(QString(AppModelEvent::HIDE_MENU));
    EXPECT_FALSE(m.hasHideMenuSubscription());
    EXPECT_FALSE(menusListenToHideMenu());
}

TEST_F(OptionDropdownMenuTest, TurningTheDeviceClosesAnOpenMenuAndSendsNothing)
{
    OptionDropdownMenu &m = openMenu(MenuKind::Attach);
    stage.setOrientation(Qt::Horizontal);
    EXPECT_FALSE(m.isOpen());
    EXPECT_EQ(m.orientation(), "LANDSCAPE");
    EXPECT_EQ(m.previousOrientation(), "PORTRAIT");
    EXPECT_FALSE(m.hasHideMenuSubscription());
    // The turn closes the menu without a "HIDE_MENU" on the bus, yet it ends the subscription,
    // unlike close().
    EXPECT_TRUE(log.isEmpty());

    // Opened in landscape, it stays open until the next turn.
    m.setMenuOptions();
    m.open();
    EXPECT_TRUE(m.isOpen());
    stage.setOrientation(Qt::Vertical);
    EXPECT_FALSE(m.isOpen());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(OptionDropdownMenuTest, ATouchOutsideClosesButNotOneOnTheAnchorOrTheMenu)
{
    // Made without openMenu() so that the anchor is in place before the menu opens.
    OptionDropdownMenu &m = makeMenu(MenuKind::Attach);
    m.setAnchor(host->attachButton);
    m.setMenuOptions();
    m.open();

    QTest::mouseClick(host->attachButton, Qt::LeftButton);
    EXPECT_TRUE(m.isOpen());
    // Sent to the menu widget itself, not to a row, so it counts as a touch inside and picks no
    // option.
    QTest::mouseClick(&m, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_TRUE(m.isOpen());
    EXPECT_TRUE(m.hasHideMenuSubscription());

    QTest::mouseClick(host->moreButton, Qt::LeftButton);
    EXPECT_FALSE(m.isOpen());
    EXPECT_FALSE(m.hasHideMenuSubscription());
    EXPECT_TRUE(log.isEmpty());

    // Closed, it no longer watches.
    m.setMenuOptions();
    m.open();
    m.close();
    QTest::mouseClick(host->body, Qt::LeftButton);
    // An outside touch seen by an open menu ends the subscription, as the click on moreButton
    // showed. Its survival here is therefore the sign that close() stopped the watching.
    EXPECT_TRUE(m.hasHideMenuSubscription());
}

TEST_F(OptionDropdownMenuTest, RowSizesFollowTheDensityClass)
{
    struct Case
    {
        const char *density;
        int height;
        int width;
        int textSize;
    };
    const Case cases[] {
        { "LOW", 75, 280, 26 },
        { "MEDIUM", 75, 280, 26 },
        { "HIGH", 90, 320, 28 },
        { "VERY_HIGH", 100, 350, 30 },
        { "VERY_VERY_HIGH", 130, 475, 38 },
        { "XXXHDPI", 130, 475, 38 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        // Set before the menu is filled, since the rows are made for that opening. "HIGH", for
        // example, must give rows 320 wide and 90 high with 28-pixel text.
        model.deviceRes = QLatin1StringView(c.density);
        OptionDropdownMenu &m = openMenu(MenuKind::CreateNote);
        for (const MenuOptionRenderer *row : m.rows()) {
            EXPECT_EQ(row->size(), QSize(c.width, c.height));
            EXPECT_EQ(row->labelField()->font().pixelSize(), c.textSize);
        }
    }
}

} // namespace
