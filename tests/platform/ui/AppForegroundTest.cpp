/*
 * Feeds sequences of application states to the AppForeground singleton through qGuiApp's own
 * signal and counts how often it announces a return. A second test calls notifyReturned directly,
 * with no change of state. The singleton outlives each case, so the cases share whatever state it
 * keeps.
 */
#include "ui/AppForeground.h"

#include <QGuiApplication>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// The state changes as the platform reports them; the first one of each case
// only sets where the app stands.
TEST(AppForegroundTest, OnlyAComingBackToActiveCountsAsAReturn)
{
    using S = Qt::ApplicationState;
    struct Case
    {
        const char *name;
        QList<S> states;
        int returns;
    };
    const QList<Case> cases {
        { "the window activated again",
            { Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationActive }, 1 },
        { "hidden, then shown",
            { Qt::ApplicationActive, Qt::ApplicationHidden, Qt::ApplicationActive }, 1 },
        { "suspended, then back",
            { Qt::ApplicationActive, Qt::ApplicationSuspended, Qt::ApplicationActive }, 1 },
        { "inactive, hidden, active: one return",
            { Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationHidden,
                Qt::ApplicationActive },
            1 },
        { "going away only",
            { Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationHidden }, 0 },
        { "active told twice", { Qt::ApplicationActive, Qt::ApplicationActive }, 0 },
        { "two returns",
            { Qt::ApplicationActive, Qt::ApplicationInactive, Qt::ApplicationActive,
                Qt::ApplicationInactive, Qt::ApplicationActive },
            2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The context object of the connection: its end at the close of each pass disconnects the
        // lambda, which holds a reference to that pass's counter.
        QObject owner;
        int returns = 0;
        QObject::connect(
            &AppForeground::instance(), &AppForeground::returned, &owner, [&] { ++returns; });
        for (qsizetype i = 0; i < c.states.size(); ++i) {
            // The first state may itself count as a return, depending on where the previous case
            // ended. "going away only" ends hidden and the next case starts active, so the count
            // is set back to 0 after the first state.
            Q_EMIT qGuiApp->applicationStateChanged(c.states[i]);
            if (i == 0)
                returns = 0;
        }
        EXPECT_EQ(returns, c.returns);
    }
}

TEST(AppForegroundTest, ATestOrTheDesktopCanTellTheReturnItself)
{
    QObject owner;
    int returns = 0;
    QObject::connect(
        &AppForeground::instance(), &AppForeground::returned, &owner, [&] { ++returns; });
    AppForeground::notifyReturned();
    AppForeground::notifyReturned();
    // No state changes between the two calls, so they must not be merged into one.
    EXPECT_EQ(returns, 2) << "each call is one return";
}

} // namespace
