#include "JourneyApp.h"
#include "JourneyRun.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/views/CoachOverlay.h"
#include "com/views/HomeDrawer.h"
#include "com/views/Homescreen.h"
#include "support/CoachRings.h"
#include "support/LoadedLibraries.h"
#include "ui/Screen.h"
#include "ui/Stage.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// What the packaged sample notes put on the home screen.
const QStringList kSampleTexts { QStringLiteral("Welcome to Tovra"), QStringLiteral("Weekend trip"),
    QStringLiteral("Leave for the weekend trip"), QStringLiteral("Getting started") };

// The loaded libraries named by `parts` as the first paint of any widget
// comes.
class LoadedAtFirstPaint : public QObject
{
public:
    explicit LoadedAtFirstPaint(QStringList parts)
        : m_parts(std::move(parts))
    {
        qApp->installEventFilter(this);
    }

    bool painted() const { return m_painted; }
    QStringList loaded() const { return m_loaded; }

private:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_loaded = loadedLibrariesNamed(m_parts);
            qApp->removeEventFilter(this);
        }
        return false;
    }

    QStringList m_parts;
    QStringList m_loaded;
    bool m_painted = false;
};

class FirstStart : public JourneyApp
{
protected:
    // The network module (and the Qt Network it carries, which this test
    // program links itself) waits for the first paint.
    void startAndCheckTheFirstPaint()
    {
        LoadedAtFirstPaint network({ QStringLiteral("libtovra_network") });
        startApp();
        ASSERT_TRUE(network.painted());
        EXPECT_EQ(network.loaded(), QStringList())
            << "the network module came before the first paint";
    }

    HomeDrawer *drawer() const
    {
        auto *home = screen<Homescreen>();
        return home ? home->drawer() : nullptr;
    }

    QWidget *menuButton() const
    {
        const auto buttons = visible<QPushButton>(
            [](QPushButton *b) { return b->objectName() == QLatin1String("drawer"); });
        return buttons.value(0);
    }

    void waitForDrawer(bool open)
    {
        // A tap while it slides is ignored, so a person waits for the end.
        ASSERT_TRUE(waitUntil([&] {
            return drawer() && !drawer()->isSliding() && drawer()->isOpen() == open;
        })) << "the drawer did not "
            << (open ? "open" : "close");
        // What the drawer shows is in sight exactly while it is open.
        ASSERT_TRUE(waitUntil([&] { return sees(QStringLiteral("Sign In")) == open; }));
    }

    void expectSampleNotes()
    {
        for (const QString &text : kSampleTexts)
            EXPECT_TRUE(waitToSee(text)) << text.toStdString() << " is not on the home screen";
    }

    QString configValue(const QString &key)
    {
        const auto rows = readRows(DatabaseConnectionManager::mainDatabasePath(),
            QStringLiteral("SELECT Value FROM Config WHERE Key = ?"), { key });
        return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("Value")).toString();
    }
};

TEST_F(FirstStart, FirstLaunch)
{
    startAndCheckTheFirstPaint();
    // The window opens as the smallest phone the screens are drawn for.
    EXPECT_EQ(stage().size(), QSize(480, 800));
    EXPECT_EQ(model().deviceRes, ResolutionManager::LOW);

    // The hints cover the whole window, the drawer below them included.
    ASSERT_TRUE(waitUntil([&] { return visible<CoachOverlay>().size() == 1; }))
        << "no coach overlay on the first start";
    CoachOverlay *coach = visible<CoachOverlay>().first();
    EXPECT_EQ(coach->mapTo(&stage(), QPoint()), QPoint(0, 0));
    EXPECT_EQ(coach->size(), stage().size());
    // Its captions and arrows read apart, clear of each other and of the
    // picture's own drawing.
    EXPECT_EQ(coachClashes(coach), QStringList());
    EXPECT_FALSE(sees(QStringLiteral("Sign In")));
    shot(QStringLiteral("01-coach"));

    // One tap only says how to close it.
    tap(coach);
    EXPECT_TRUE(waitUntil([&] { return toasts().contains(QString(CoachOverlay::TAP_TOAST)); }));
    EXPECT_EQ(visible<CoachOverlay>().size(), 1);
    shot(QStringLiteral("02-coach-tapped"));

    doubleTap(coach);
    ASSERT_TRUE(waitUntil([&] { return visible<CoachOverlay>().isEmpty(); }))
        << "a double tap did not close the coach overlay";

    // A first start shows the drawer open.
    waitForDrawer(true);
    for (const char *text : { "Notebooks", "Notes", "Reminders", "Events", "Week Schedule",
             "not synced to dropbox yet" })
        EXPECT_TRUE(sees(QLatin1String(text))) << text << " is not in the open drawer";
    shot(QStringLiteral("03-drawer-open"));

    tap(menuButton());
    waitForDrawer(false);
    expectSampleNotes();
    for (const char *text : { "Recent Notes", "Events / Reminders", "To-do Lists" })
        EXPECT_TRUE(sees(QLatin1String(text))) << text << " is not on the home screen";
    shot(QStringLiteral("04-home"));
    // The home list's scroll bar is a phone's: thin, with no arrow buttons.
    int bars = 0;
    for (QScrollBar *bar : activeScreen()->findChildren<QScrollBar *>()) {
        if (!bar->isVisible() || bar->orientation() != Qt::Vertical)
            continue;
        ++bars;
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        EXPECT_LE(bar->width(), 8);
        EXPECT_TRUE(
            bar->style()
                ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar)
                .isEmpty());
    }
    EXPECT_GT(bars, 0) << "the home list shows no scroll bar";
    // Its rows, the banner at its top among them, end at that bar: nothing
    // runs under it, and nothing is left to push the list sideways with.
    int lists = 0;
    for (QAbstractScrollArea *list : activeScreen()->findChildren<QAbstractScrollArea *>()) {
        if (!list->isVisible() || !list->verticalScrollBar()->isVisible())
            continue;
        ++lists;
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0)
            << list->objectName().toStdString() << " is wider than its view";
    }
    EXPECT_GT(lists, 0);
    // The voice's, the sound's and the position's libraries wait for their
    // first use: a start loads none.
    EXPECT_EQ(loadedLibrariesNamed(speechLibraryNames()), QStringList());
    EXPECT_EQ(loadedLibrariesNamed(deviceLibraryNames()), QStringList());
    // The sample notes' pictures and the hints' are read without asking
    // every image plugin whether it knows a PNG.
    EXPECT_EQ(loadedLibrariesNamed(strangerImagePluginNames()), QStringList());

    // The menu button opens it again; the back key closes it and stays home.
    tap(menuButton());
    waitForDrawer(true);
    pressBack();
    waitForDrawer(false);
    EXPECT_EQ(activeScreenName(), QString(Homescreen::NAME));

    quitApp();
    EXPECT_EQ(configValue(QStringLiteral("CoachHomeScreen")), QStringLiteral("true"));
    EXPECT_EQ(configValue(QStringLiteral("LaunchCount")), QStringLiteral("1"));

    // What the first start made is its user's alone: no one else on the
    // machine reads the notes, chats, phone book or the keys in the settings.
    const QString mainDb = DatabaseConnectionManager::mainDatabasePath();
    const QString alertDb = DatabaseConnectionManager::alertDatabasePath();
    for (const QString &path : { mainDb, alertDb, QSettings().fileName(),
             QFileInfo(mainDb).absolutePath(), QFileInfo(alertDb).absolutePath() }) {
        const QFileInfo info(path);
        ASSERT_TRUE(info.exists()) << path.toStdString();
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        EXPECT_EQ(info.permissions() & others, QFileDevice::Permissions())
            << path.toStdString() << " is open to others";
    }
}

TEST_F(FirstStart, SecondLaunch)
{
    startAndCheckTheFirstPaint();
    expectSampleNotes();
    shot(QStringLiteral("05-second-launch"));
    // Long enough for hints or a drawer to have shown up.
    pause(HomeDrawer::SLIDE_MS * 3);
    EXPECT_TRUE(visible<CoachOverlay>().isEmpty()) << "the coach overlay came back";
    ASSERT_NE(drawer(), nullptr);
    EXPECT_FALSE(drawer()->isOpen());
    EXPECT_FALSE(sees(QStringLiteral("Sign In")));
    EXPECT_FALSE(model().isHomeMenuOpen);
    EXPECT_EQ(model().LaunchCount, 2);

    // The home cards' "Show All" is a finger's target too.
    const auto showAll = visible<QPushButton>(
        [](QPushButton *b) { return b->text() == QLatin1String("Show All"); });
    ASSERT_FALSE(showAll.isEmpty()) << "the home cards show no Show All";
    for (const QPushButton *b : showAll)
        EXPECT_GE(b->height(), ReadableSize::LOW_TARGET_PX);

    // The menu still works on a later start, its rows as high as a finger.
    tap(menuButton());
    waitForDrawer(true);
    const auto notesRows
        = visible<QPushButton>([](QPushButton *b) { return b->text() == QLatin1String("Notes"); });
    ASSERT_FALSE(notesRows.isEmpty()) << "the menu shows no Notes row";
    EXPECT_GE(notesRows.first()->height(), ReadableSize::LOW_TARGET_PX);
    tap(menuButton());
    waitForDrawer(false);

    // The clues tab and back: the screen going away once took the app with it.
    tapText(QStringLiteral("Clues"));
    ASSERT_TRUE(waitUntil([this] {
        return activeScreenName() == QLatin1String("ContextClueView");
    })) << "the Clues tab opened "
        << activeScreenName().toStdString();
    pressBack();
    ASSERT_TRUE(waitUntil([this] { return activeScreenName() == QLatin1String("Homescreen"); }))
        << "Back from the clues left " << activeScreenName().toStdString();
    pause(200); // the clues screen is deleted on the next turns of the loop
    EXPECT_TRUE(sees(QStringLiteral("Show All")));

    quitApp();
    EXPECT_EQ(configValue(QStringLiteral("LaunchCount")), QStringLiteral("2"));
}

} // namespace

TEST(Journey, FirstStart)
{
    JourneyRun run;
    ASSERT_TRUE(run.run(QStringLiteral("FirstStart.FirstLaunch")));
    ASSERT_TRUE(run.run(QStringLiteral("FirstStart.SecondLaunch")));
}
