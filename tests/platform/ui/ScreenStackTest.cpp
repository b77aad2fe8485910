#include "ui/ScreenStack.h"

#include "ui/Screen.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Records what each screen hears, in order, across rebuilds.
QStringList g_log;

class LoggingScreen : public Screen
{
public:
    explicit LoggingScreen(const QString &name)
        : Screen(name)
    {
        g_log << name + ":created";
    }
    ~LoggingScreen() override { g_log << screenName() + ":destroyed"; }

protected:
    void onActivated() override { g_log << screenName() + ":activated:" + data().toString(); }
    void onDeactivated() override { g_log << screenName() + ":deactivated"; }
};

ScreenStack::ScreenFactory screen(const QString &name)
{
    return [name] { return new LoggingScreen(name); };
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ScreenStackTest : public testing::Test
{
protected:
    void SetUp() override { g_log.clear(); }
    ScreenStack stack;
};

TEST_F(ScreenStackTest, PushGivesTheDataBeforeActivationAndLeavesTheOldScreenFirst)
{
    stack.pushScreen(screen("Homescreen"), QStringLiteral("home-data"));
    stack.pushScreen(screen("CreateNoteView"), QStringLiteral("note-7"));

    EXPECT_EQ(stack.length(), 2);
    EXPECT_EQ(stack.activeScreenName(), "CreateNoteView");
    ASSERT_NE(stack.activeScreen(), nullptr);
    EXPECT_EQ(stack.activeScreen()->data().toString(), "note-7");
    EXPECT_EQ(g_log,
        QStringList(
            { "Homescreen:created", "Homescreen:activated:home-data", "Homescreen:deactivated",
                "CreateNoteView:created", "CreateNoteView:activated:note-7" }));
}

TEST_F(ScreenStackTest, PopRebuildsTheCoveredScreenWithTheDataItHeld)
{
    stack.pushScreen(screen("Homescreen"), 1);
    QPointer<Screen> home = stack.activeScreen();
    home->setData(QStringLiteral("scrolled"));
    stack.pushScreen(screen("ShowAllView"), 2);
    flushDeletes();
    EXPECT_TRUE(home.isNull()) << "a covered screen is destroyed by default";

    g_log.clear();
    stack.popScreen();
    flushDeletes();
    EXPECT_EQ(stack.length(), 1);
    EXPECT_EQ(stack.activeScreenName(), "Homescreen");
    EXPECT_EQ(g_log,
        QStringList({ "ShowAllView:deactivated", "Homescreen:created",
            "Homescreen:activated:scrolled", "ShowAllView:destroyed" }));
}

TEST_F(ScreenStackTest, AScreenThatKeepsItsWidgetsIsShownAgainNotRebuilt)
{
    stack.pushScreen([] {
        auto *s = new LoggingScreen("Homescreen");
        s->setDestructionPolicy(Screen::DestructionPolicy::Never);
        return s;
    });
    QPointer<Screen> home = stack.activeScreen();
    stack.pushScreen(screen("ShowAllView"));
    stack.popScreen();
    flushDeletes();
    EXPECT_EQ(stack.activeScreen(), home.data());
    EXPECT_EQ(g_log.count("Homescreen:created"), 1);
    EXPECT_EQ(g_log.count("Homescreen:activated:"), 2);
}

TEST_F(ScreenStackTest, PopToFirstLeavesOnlyTheFirstScreenActive)
{
    stack.pushScreen(screen("Homescreen"), "home");
    stack.pushScreen(screen("NotebookView"), "book");
    stack.pushScreen(screen("CreateNoteView"), "note");
    g_log.clear();

    stack.popToFirstScreen();
    flushDeletes();
    EXPECT_EQ(stack.length(), 1);
    EXPECT_EQ(stack.activeScreenName(), "Homescreen");
    EXPECT_EQ(stack.activeScreen()->data().toString(), "home");
    EXPECT_EQ(g_log.count("CreateNoteView:deactivated"), 1);
    EXPECT_EQ(g_log.count("NotebookView:activated:book"), 0) << "screens between are not woken";
}

TEST_F(ScreenStackTest, PoppingTheOnlyScreenEmptiesTheStack)
{
    stack.popScreen(); // nothing to pop
    stack.pushScreen(screen("Homescreen"));
    stack.popScreen();
    EXPECT_EQ(stack.length(), 0);
    EXPECT_EQ(stack.activeScreen(), nullptr);
    EXPECT_EQ(stack.activeScreenName(), "");
}

TEST_F(ScreenStackTest, APushFromTheActiveScreensOwnHandlerIsSafe)
{
    stack.pushScreen(screen("Homescreen"));
    Screen *home = stack.activeScreen();
    // As a button of the home screen would: the sender must survive its slot.
    QObject::connect(home, &Screen::dataChanged, home, [this, home] {
        stack.pushScreen(screen("CreateNoteView"));
        EXPECT_FALSE(home->isActive());
        EXPECT_EQ(home->screenName(), "Homescreen");
    });
    home->setData(1);
    flushDeletes();
    EXPECT_EQ(stack.activeScreenName(), "CreateNoteView");
}

} // namespace
