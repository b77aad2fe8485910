/*
 * Exercises the chat screen's drop-down menu: which entries it shows for a conversation, which
 * word a tapped entry puts on the event bus, what closes it without a word, and how its sizes
 * follow the density. openMenu() builds the menu over a small host screen, and the fixture's bus
 * listener writes what comes back into log. The density sits in the shared AppModel, so a test
 * sets it before openMenu() and TearDown puts the old value back.
 */
#include "com/components/controls/dropdown/ChatScreenDropdownMenu.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/icon/DDIconModel.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/LayoutCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A chat screen's worth of host: the menu button and a body.
class HostScreen : public Screen
{
public:
    // The button ends at x 480 and y 60, which is where openMenu() places the menu's top right
    // corner. The body starts at y 700, well below, to be tapped as a place outside the menu.
    HostScreen()
        : Screen(QStringLiteral("HostScreen"))
        , menuButton(new QPushButton(QStringLiteral("Menu"), this))
        , body(new QLabel(QStringLiteral("chat"), this))
    {
        menuButton->setGeometry(380, 0, 100, 60);
        body->setGeometry(0, 700, 480, 100);
    }
    QPushButton *menuButton;
    QLabel *body;
};

class ChatScreenDropdownMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // host is null until pushScreen() has called this factory, and openMenu() needs it.
        stage.screens()->pushScreen([this] { return host = new HostScreen; });
        stage.show();
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::TOVRA_EVENT), &listener, [this](const TovraAbstractEvent &e) {
                // An event becomes one line of Action, Mode and Option, such as
                // "OPTION_CLICKED/NOTE_EDIT/Friend"; events with other data are passed over.
                if (const auto *d = e.dataAs<OptionDataClass>())
                    log << d->Action + '/' + d->Mode + '/' + d->Option;
            });
    }

    void TearDown() override
    {
        // The menu goes first, while the host it was built on still stands.
        menu.reset();
        model.deviceRes = savedRes;
    }

    // The defaults give a chat with a buddy and no wallpaper. A second call destroys the menu of
    // the first, so a reference returned earlier must not be used any more.
    ChatScreenDropdownMenu &openMenu(bool group = false, bool buddy = true, bool wallpaper = false)
    {
        menu = std::make_unique<ChatScreenDropdownMenu>(host);
        menu->setAnchor(host->menuButton);
        menu->setEntries(group, buddy, wallpaper);
        menu->placeRightAligned(480, 60);
        menu->open();
        return *menu;
    }

    AppModel &model = AppModel::getInstance();
    // Members are initialised in the order they are declared, so this must stay below model; it
    // takes the density before a test changes it.
    const QString savedRes = model.deviceRes;
    Stage stage { DeviceProfile::byName("phone-high") };
    HostScreen *host = nullptr;
    std::unique_ptr<ChatScreenDropdownMenu> menu;
    QObject listener;
    QStringList log;
};

// Three flags choose the entries. The wallpaper flag swaps hWallpaper for the pair that changes or
// removes it. The buddy flag picks hUnfriend or hFriend, but in a group it has no effect, as
// neither is shown there.
TEST_F(ChatScreenDropdownMenuTest, EntriesFollowTheConversationAndTheWallpaper)
{
    struct Case
    {
        const char *label;
        bool group;
        bool buddy;
        bool wallpaper;
        QStringList shown;
        QString view;
    };
    const QList<Case> cases {
        { "buddy, no wallpaper", false, true, false,
            { "hView", "hClear", "hUnfriend", "hWallpaper" }, "View Profile" },
        { "former buddy, wallpaper", false, false, true,
            { "hView", "hClear", "hFriend", "hChangeWallpaper", "hRemoveWallpaper" },
            "View Profile" },
        { "group, no wallpaper", true, true, false, { "hView", "hClear", "hWallpaper" },
            "View Group Info" },
        { "group left, wallpaper", true, false, true,
            { "hView", "hClear", "hChangeWallpaper", "hRemoveWallpaper" }, "View Group Info" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ChatScreenDropdownMenu &m = openMenu(c.group, c.buddy, c.wallpaper);
        EXPECT_EQ(m.shownEntries(), c.shown);
        EXPECT_EQ(m.entry("hView")->caption()->text(), c.view);
        // Lines between the entries, none under the last.
        for (const QString &name : c.shown)
            EXPECT_EQ(m.entry(name)->separatorLength() > 0, name != c.shown.last())
                << name.toStdString();
        // Right-aligned below the button.
        EXPECT_EQ(m.geometry().right() + 1, 480);
        EXPECT_EQ(m.y(), 60);
    }

    // The same menu follows a change of the conversation.
    menu->setEntries(false, true, false);
    // A second setEntries() must replace the first set; hUnfriend and hWallpaper from the call
    // before may not linger.
    menu->setEntries(true, true, true);
    EXPECT_EQ(menu->shownEntries(),
        QStringList({ "hView", "hClear", "hChangeWallpaper", "hRemoveWallpaper" }));
}

TEST_F(ChatScreenDropdownMenuTest, AnEntryTapClosesTheMenuAndSendsItsWord)
{
    struct Case
    {
        const char *entry;
        const char *word;
        const char *icon;
    };
    // hWallpaper and hChangeWallpaper send the same word: for the receiver, choosing a first
    // wallpaper and choosing another are one request.
    const Case cases[] {
        { "hView", "View_Profile", "Play" },
        { "hClear", "Clear_Conversation", "Delete_Multiple" },
        { "hFriend", "Friend", "Add_Contacts" },
        { "hUnfriend", "Unfriend", "Remove_User" },
        { "hWallpaper", "Wallpaper", "Picture" },
        { "hChangeWallpaper", "Wallpaper", "Picture" },
        { "hRemoveWallpaper", "Remove_Wallpaper", "Picture" },
    };
    // The table below has seven rows, one for each name, so an entry added to the menu fails here
    // until it gets a row.
    EXPECT_EQ(ChatScreenDropdownMenu::entryNames().size(), 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        log.clear();
        // hWallpaper shows only without a wallpaper and hFriend only for a former buddy. The other
        // entries show with both flags set, so the flags can be worked out from the entry's name.
        const bool wallpaper = QLatin1StringView(c.entry) != QLatin1StringView("hWallpaper");
        const bool buddy = QLatin1StringView(c.entry) != QLatin1StringView("hFriend");
        ChatScreenDropdownMenu &m = openMenu(false, buddy, wallpaper);
        ChatMenuEntry *entry = m.entry(c.entry);
        ASSERT_TRUE(entry && entry->isVisible());
        EXPECT_EQ(entry->iconKey(), QLatin1StringView(c.icon));
        EXPECT_EQ(
            entry->picture()->pixmap().size(), DDIconModel::getInstance().getIcon(c.icon).size());
        QTest::mouseClick(entry, Qt::LeftButton);
        // The whole log is compared, so a tap that sent its word twice would fail.
        EXPECT_EQ(log, QStringList { QStringLiteral("OPTION_CLICKED/NOTE_EDIT/") + c.word });
        EXPECT_FALSE(m.isOpen());
        EXPECT_TRUE(m.isHidden());
    }
}

TEST_F(ChatScreenDropdownMenuTest, ATouchOutsideOrATurnClosesItWithoutAWord)
{
    ChatScreenDropdownMenu &m = openMenu();
    // The anchor button and the menu's own corner do not count as outside, so neither tap closes
    // it; the tap on the body does.
    QTest::mouseClick(host->menuButton, Qt::LeftButton);
    EXPECT_TRUE(m.isOpen());
    QTest::mouseClick(&m, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_TRUE(m.isOpen());
    QTest::mouseClick(host->body, Qt::LeftButton);
    EXPECT_FALSE(m.isOpen());

    m.open();
    // Either direction of turn closes the menu, so what counts is the change and not the
    // orientation it was opened in.
    stage.setOrientation(Qt::Horizontal);
    EXPECT_FALSE(m.isOpen());
    // Opened in landscape, it stays open until the next turn.
    m.open();
    EXPECT_TRUE(m.isOpen());
    stage.setOrientation(Qt::Vertical);
    EXPECT_FALSE(m.isOpen());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ChatScreenDropdownMenuTest, EntriesStackWithoutOverlapAndCaptionsFit)
{
    struct Case
    {
        const char *name;
        bool group, buddy, wallpaper;
    };
    const Case cases[] {
        { "buddy", false, true, false },
        { "former buddy with a wallpaper", false, false, true },
        { "group with a wallpaper", true, false, true },
    };
    for (const char *density : { "LOW", "HIGH", "VERY_VERY_HIGH" }) {
        // Set before openMenu(), so that the new menu is built for this density.
        model.deviceRes = QLatin1StringView(density);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(density) + " " + c.name);
            ChatScreenDropdownMenu &m = openMenu(c.group, c.buddy, c.wallpaper);
            // Pending layout work is done first, so that the check sees final positions.
            QCoreApplication::processEvents();
            for (const LayoutCheck::Problem &problem : LayoutCheck::check(&m))
                EXPECT_EQ(problem.kind, LayoutCheck::Kind::SmallFont)
                    << problem.toString().toStdString();
        }
    }
}

TEST_F(ChatScreenDropdownMenuTest, SizesFollowTheDensityClass)
{
    struct Case
    {
        const char *density;
        int textSize;
        int rowHeight;
        int separator;
    };
    const Case cases[] {
        { "LOW", 26, 70, 170 },
        { "MEDIUM", 26, 70, 170 },
        { "HIGH", 28, 90, 200 },
        { "VERY_HIGH", 30, 100, 220 },
        { "VERY_VERY_HIGH", 38, 130, 260 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        model.deviceRes = QLatin1StringView(c.density);
        ChatScreenDropdownMenu &m = openMenu();
        // hView is never the last entry, so it has a line below it whose length can be measured;
        // the last entry's length is 0.
        ChatMenuEntry *first = m.entry("hView");
        EXPECT_EQ(first->height(), c.rowHeight);
        EXPECT_EQ(first->caption()->font().pixelSize(), c.textSize);
        EXPECT_EQ(first->separatorLength(), c.separator);
        // The line may not be longer than the entry it is drawn in.
        EXPECT_GE(first->width(), c.separator);
    }
}

} // namespace
