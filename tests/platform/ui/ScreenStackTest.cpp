/*
 * Checks a stack of screens by the order in which its screens hear that they are created,
 * activated, deactivated and destroyed. Logging screens append these steps to one list shared by
 * the whole program, which tests empty at chosen points so that the expected list holds just the
 * steps in question. Screens are pushed as factories, because a covered screen may be destroyed
 * and built anew when it returns. Later tests change the stack from inside a screen's handler or a
 * notice listener, and the parameterised group checks that a screen that was left stays deaf to
 * events while it waits for deletion.
 */
#include "ui/ScreenStack.h"

#include "events/EventDispatcher.h"
#include "ui/Screen.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Records what each screen hears, in order, across rebuilds.
QStringList g_log;

// An upper limit, not a delay: a wait ends as soon as its condition holds, so only a failing test
// spends the two seconds.
constexpr int WaitMs = 2000;

// A rebuilt screen logs "created" a second time, which is how tests tell a rebuild from showing
// the same object again. Data is part of the activation entry, so a screen pushed without data
// logs "Redirect:activated:" with nothing after the last colon.
class LoggingScreen : public Screen
{
public:
    explicit LoggingScreen(const QString &name, std::function<void()> whenActivated = {})
        : Screen(name)
        , m_whenActivated(std::move(whenActivated))
    {
        g_log << name + ":created";
    }
    ~LoggingScreen() override { g_log << screenName() + ":destroyed"; }

protected:
    void onActivated() override
    {
        // Logged before the callback runs: if the callback pushes or pops, the entries of that
        // nested change must follow this one.
        g_log << screenName() + ":activated:" + data().toString();
        if (m_whenActivated)
            m_whenActivated();
    }
    void onDeactivated() override { g_log << screenName() + ":deactivated"; }

private:
    std::function<void()> m_whenActivated;
};

// Name and callback are captured by value, since the stack may call the factory again long after
// this call's arguments are gone. The callback goes into each screen built, so it runs again on
// every activation, also after a rebuild.
ScreenStack::ScreenFactory screen(const QString &name, std::function<void()> whenActivated = {})
{
    return [name, whenActivated] { return new LoggingScreen(name, whenActivated); };
}

// Deferred deletions are done once the screen is gone.
bool waitGone(const QPointer<Screen> &screen)
{
    // The wait runs the event loop, which is what lets deferred deletions happen; the QPointer
    // turns null when the screen is destroyed. False means the time ran out with the screen still
    // there.
    return QTest::qWaitFor([&] { return screen.isNull(); }, WaitMs);
}

class ScreenStackTest : public testing::Test
{
protected:
    // The log outlives the fixture, so entries from an earlier test's screens would otherwise
    // stand at the head of this test's list.
    void SetUp() override { g_log.clear(); }
    ScreenStack stack;
};

// The whole list is compared, so it fixes the order too: the old screen is deactivated before the
// new one is even created. No "Homescreen:destroyed" is expected, since the event loop has not run
// since the push.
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

// What a screen saw as the stack was about to show it.
class ShowingScreen : public Screen
{
public:
    using Screen::Screen;
    QStringList seen;

private:
    // The stack itself is never shown here: what counts is whether the
    // screen was shown yet.
    QString state() const
    {
        // isVisible() needs every ancestor to be visible and would say no at both moments.
        // ExplicitShowHide is set once show() or hide() was called on the widget itself, and
        // isHidden() then tells which of them holds.
        return testAttribute(Qt::WA_WState_ExplicitShowHide) && !isHidden() ? "shown" : "hidden";
    }

protected:
    // The data is recorded along with the state, so that one entry proves both: the data is
    // already there and the screen is not yet shown.
    void onShowing() override
    {
        seen << QStringLiteral("showing:%1:%2").arg(data().toString(), state());
    }
    void onActivated() override { seen << QStringLiteral("activated:%1").arg(state()); }
};

TEST_F(ScreenStackTest, AScreenHearsItIsShowingWithItsDataBeforeItIsShownAndActivated)
{
    ShowingScreen *home = nullptr;
    // The factory also stores the new screen in the local pointer, as only the concrete type has
    // the record. The pointer stays good for the checks because nothing covers this screen.
    stack.pushScreen([&home] { return home = new ShowingScreen(QStringLiteral("Homescreen")); },
        QStringLiteral("home-data"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->seen, QStringList({ "showing:home-data:hidden", "activated:shown" }));
}

TEST_F(ScreenStackTest, PopRebuildsTheCoveredScreenWithTheDataItHeld)
{
    stack.pushScreen(screen("Homescreen"), 1);
    QPointer<Screen> home = stack.activeScreen();
    // Changed after the push, so that the rebuilt screen shows which value was kept: "scrolled" is
    // what it last held, 1 is what it was pushed with.
    home->setData(QStringLiteral("scrolled"));
    stack.pushScreen(screen("ShowAllView"), 2);
    EXPECT_TRUE(waitGone(home)) << "a covered screen is destroyed by default";

    // Cleared only after the wait, so that the destruction of the first home screen cannot land in
    // the list checked below.
    g_log.clear();
    QPointer<Screen> showAll = stack.activeScreen();
    stack.popScreen();
    // The popped screen is deleted later, from the event loop. Without this wait its "destroyed"
    // entry, expected last, would be missing from the list.
    ASSERT_TRUE(waitGone(showAll));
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
        // Set inside the factory, so the policy is in place before the stack receives the screen.
        s->setDestructionPolicy(Screen::DestructionPolicy::Never);
        return s;
    });
    QPointer<Screen> home = stack.activeScreen();
    stack.pushScreen(screen("ShowAllView"));
    QPointer<Screen> showAll = stack.activeScreen();
    stack.popScreen();
    ASSERT_TRUE(waitGone(showAll));
    EXPECT_EQ(stack.activeScreen(), home.data());
    // count() matches whole entries. One creation and two activations mean that the same object
    // was woken again; the second string ends in a colon because no data was pushed.
    EXPECT_EQ(g_log.count("Homescreen:created"), 1);
    EXPECT_EQ(g_log.count("Homescreen:activated:"), 2);
}

TEST_F(ScreenStackTest, PopToFirstLeavesOnlyTheFirstScreenActive)
{
    stack.pushScreen(screen("Homescreen"), "home");
    stack.pushScreen(screen("NotebookView"), "book");
    stack.pushScreen(screen("CreateNoteView"), "note");
    QPointer<Screen> note = stack.activeScreen();
    g_log.clear();

    // With three screens on the stack, the middle one is passed over: the top is deactivated once,
    // the first is activated with its own data, and "NotebookView:activated:book" must not appear.
    stack.popToFirstScreen();
    ASSERT_TRUE(waitGone(note));
    EXPECT_EQ(stack.length(), 1);
    EXPECT_EQ(stack.activeScreenName(), "Homescreen");
    EXPECT_EQ(stack.activeScreen()->data().toString(), "home");
    EXPECT_EQ(g_log.count("CreateNoteView:deactivated"), 1);
    EXPECT_EQ(g_log.count("NotebookView:activated:book"), 0) << "screens between are not woken";
}

// Popping an empty stack must do nothing, and popping the last screen is allowed here: the active
// screen is then null and its name empty.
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
    // After the wait the plain pointer dangles; this one turns null and can be tested.
    QPointer<Screen> guard = home;
    home->setData(1);
    EXPECT_TRUE(waitGone(guard));
    EXPECT_EQ(stack.activeScreenName(), "CreateNoteView");
}

// Every notice of the stack, with "!" where the named screen was not active
// when it was named.
class StackNotices
{
public:
    explicit StackNotices(ScreenStack &stack)
    {
        QObject::connect(&stack, &ScreenStack::activeScreenChanged, &m_context, [this](Screen *s) {
            // The active state is read while the notice is being delivered, since a later check
            // would miss a screen that was named too early or too late. A null screen adds an
            // empty entry.
            names << (s ? s->screenName() + (s->isActive() ? "" : "!") : QString());
        });
    }
    QStringList names;

private:
    QObject m_context;
};

TEST_F(ScreenStackTest, AScreenThatPushesAnotherAsItBecomesActiveLeavesTheOtherActive)
{
    stack.pushScreen(screen("Homescreen"));
    StackNotices notices(stack);
    g_log.clear();

    // The inner push runs while the outer one is still activating its screen. Redirect stays on
    // the stack below Target, which makes the length 3, and the last notice must name Target even
    // though the outer push finishes last.
    stack.pushScreen(screen("Redirect", [this] { stack.pushScreen(screen("Target"), "t"); }));

    EXPECT_EQ(stack.activeScreenName(), "Target");
    EXPECT_EQ(stack.length(), 3);
    ASSERT_FALSE(notices.names.isEmpty());
    EXPECT_EQ(notices.names.last(), "Target");
    EXPECT_FALSE(notices.names.join(',').contains('!')) << notices.names.join(',').toStdString();
    EXPECT_EQ(g_log,
        QStringList({ "Homescreen:deactivated", "Redirect:created", "Redirect:activated:",
            "Redirect:deactivated", "Target:created", "Target:activated:t" }));
}

TEST_F(ScreenStackTest, AScreenThatPopsItselfAsItBecomesActiveLeavesTheOneBelowActive)
{
    stack.pushScreen(screen("Homescreen"), "home");
    StackNotices notices(stack);
    g_log.clear();

    // Gate is gone before the push that brought it has returned. The home screen was covered for
    // that moment, so it is built again and gets "home" back.
    stack.pushScreen(screen("Gate", [this] { stack.popScreen(); }));

    EXPECT_EQ(stack.activeScreenName(), "Homescreen");
    EXPECT_EQ(stack.length(), 1);
    ASSERT_FALSE(notices.names.isEmpty());
    EXPECT_EQ(notices.names.last(), "Homescreen");
    EXPECT_FALSE(notices.names.join(',').contains('!')) << notices.names.join(',').toStdString();
    EXPECT_EQ(g_log,
        QStringList({ "Homescreen:deactivated", "Gate:created", "Gate:activated:",
            "Gate:deactivated", "Homescreen:created", "Homescreen:activated:home" }));
}

// Three listeners are connected in turn, and the middle one pushes. If its change were announced
// from within the current notice, the last listener would hear ProfileView before LoginView while
// the first heard them the other way round.
TEST_F(ScreenStackTest, AChangeAskedForByANoticeListenerIsNamedAfterTheCurrentNotice)
{
    stack.pushScreen(screen("Homescreen"));
    StackNotices before(stack);
    bool redirected = false;
    QObject context;
    QObject::connect(&stack, &ScreenStack::activeScreenChanged, &context, [&](Screen *s) {
        if (s && s->screenName() == "LoginView" && !redirected) {
            redirected = true;
            stack.pushScreen(screen("ProfileView"));
        }
    });
    StackNotices after(stack);

    stack.pushScreen(screen("LoginView"));

    EXPECT_EQ(stack.activeScreenName(), "ProfileView");
    // Listeners connected before and after the one that pushed hear the
    // same notices in the same order.
    EXPECT_EQ(before.names, QStringList({ "LoginView", "ProfileView" }));
    EXPECT_EQ(after.names, before.names);
}

// One way of leaving a screen. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct RetireCase
{
    const char *name;
    // When true, the listener belongs to a plain object below the screen, so silencing the screen
    // alone would not be enough.
    bool listenerOnAChild;
    // Leaves "Left" (built by the first push after the home screen) behind.
    std::function<void(ScreenStack &)> leave;
};

// GoogleTest finds this by argument type and prints the case's name in messages in place of its
// raw bytes.
void PrintTo(const RetireCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScreenStackRetire : public ScreenStackTest, public testing::WithParamInterface<RetireCase>
{
};

TEST_P(ScreenStackRetire, ALeftScreenHearsNoEventFromThenOn)
{
    const RetireCase &c = GetParam();
    EventDispatcher<TextEvent> bus;
    int heardByLeft = 0;
    int heardByActive = 0;
    stack.pushScreen(screen("Homescreen"));
    stack.pushScreen(screen("Left"));
    Screen *left = stack.activeScreen();
    QObject *owner = c.listenerOnAChild ? new QObject(left) : left;
    bus.addEventListener("ping", owner, [&](const TextEvent &) { ++heardByLeft; });

    c.leave(stack);
    ASSERT_NE(stack.activeScreen(), left);
    bus.addEventListener("ping", stack.activeScreen(), [&](const TextEvent &) { ++heardByActive; });
    // Sent with no event loop run since the screen was left, so a deletion still pending cannot be
    // the reason for silence. The listener on the active screen proves that the event did go out.
    bus.dispatchEvent(TextEvent("ping"));

    EXPECT_EQ(heardByLeft, 0) << "not even before its deferred deletion";
    EXPECT_EQ(heardByActive, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, ScreenStackRetire,
    testing::Values(RetireCase { "Popped", false, [](ScreenStack &s) { s.popScreen(); } },
        RetireCase { "PoppedChildOwner", true, [](ScreenStack &s) { s.popScreen(); } },
        RetireCase {
            "Covered", false, [](ScreenStack &s) { s.pushScreen(screen("CreateNoteView")); } },
        RetireCase { "CoveredChildOwner", true,
            [](ScreenStack &s) { s.pushScreen(screen("CreateNoteView")); } },
        RetireCase { "PoppedToFirst", true,
            [](ScreenStack &s) {
                // Left is first covered and then passed over on the way down, so it must stay
                // silent through both changes.
                s.pushScreen(screen("CreateNoteView"));
                s.popToFirstScreen();
            } }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
