#include "clock/StepTimer.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Manual time: a timer fires exactly at its interval, never a step earlier,
// and restarting or stopping it is seen by the next advance.
TEST(StepTimerManual, FiresAtItsIntervalNotBefore)
{
    const StepTimer::ManualScope manual;
    StepTimer timer(1000);
    int fired = 0;
    QObject::connect(&timer, &StepTimer::timeout, [&] { ++fired; });

    timer.start();
    EXPECT_TRUE(timer.isActive());
    StepTimer::advance(999);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(timer.elapsed(), 999);
    StepTimer::advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.elapsed(), -1);
    // Single shot.
    StepTimer::advance(5000);
    EXPECT_EQ(fired, 1);

    // A restart counts from zero again.
    timer.start();
    StepTimer::advance(600);
    timer.start();
    StepTimer::advance(600);
    EXPECT_EQ(fired, 1);
    StepTimer::advance(400);
    EXPECT_EQ(fired, 2);

    // Stopped, it never fires.
    timer.start();
    StepTimer::advance(500);
    timer.stop();
    StepTimer::advance(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(timer.isActive());
}

TEST(StepTimerManual, OneAdvanceFiresTimersInDueOrderAtTheirOwnTime)
{
    const StepTimer::ManualScope manual;
    StepTimer late(300), early(100), same(100);
    QStringList order;
    QList<int> seenElapsedOfLate;
    QObject::connect(&late, &StepTimer::timeout, [&] { order << QStringLiteral("late"); });
    QObject::connect(&early, &StepTimer::timeout, [&] {
        order << QStringLiteral("early");
        seenElapsedOfLate << late.elapsed();
    });
    QObject::connect(&same, &StepTimer::timeout, [&] { order << QStringLiteral("same"); });
    late.start();
    early.start();
    same.start();
    StepTimer::advance(1000);
    EXPECT_EQ(order, (QStringList { "early", "same", "late" }));
    // Time stood at the early timer's due point when it fired.
    EXPECT_EQ(seenElapsedOfLate, QList<int> { 100 });
}

TEST(StepTimerManual, HandlersThatRestartOrDeleteTimersInsideAnAdvance)
{
    const StepTimer::ManualScope manual;
    // A timer restarted by its own handler fires again within the same
    // advance when its new due time is inside it.
    StepTimer again(100);
    int fired = 0;
    QObject::connect(&again, &StepTimer::timeout, [&] {
        if (++fired < 3)
            again.start();
    });
    again.start();
    StepTimer::advance(250);
    EXPECT_EQ(fired, 2);
    StepTimer::advance(50);
    EXPECT_EQ(fired, 3);

    // A timer deleted by another's handler is not touched afterwards.
    auto victim = std::make_unique<StepTimer>(200);
    StepTimer killer(100);
    int victimFired = 0;
    QObject::connect(victim.get(), &StepTimer::timeout, [&] { ++victimFired; });
    QObject::connect(&killer, &StepTimer::timeout, [&] { victim.reset(); });
    victim->start();
    killer.start();
    StepTimer::advance(500);
    EXPECT_EQ(victimFired, 0);
    EXPECT_FALSE(victim);
}

TEST(StepTimerManual, TheScopeEndingStopsItsTimersAndRealTimeComesBack)
{
    StepTimer timer(0);
    int fired = 0;
    QObject::connect(&timer, &StepTimer::timeout, [&] { ++fired; });
    {
        const StepTimer::ManualScope manual;
        EXPECT_TRUE(StepTimer::isManual());
        timer.start();
        QCoreApplication::processEvents();
        EXPECT_EQ(fired, 0) << "manual timers wait for advance()";
    }
    EXPECT_FALSE(StepTimer::isManual());
    EXPECT_FALSE(timer.isActive());
    StepTimer::advance(1000);
    EXPECT_EQ(fired, 0);

    // Outside a scope it is an ordinary timer of the event loop.
    timer.start();
    EXPECT_TRUE(timer.isActive());
    for (int i = 0; i < 100 && fired == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(fired, 1);
}

TEST(StepTimerManual, NestedScopesShareOneTime)
{
    const StepTimer::ManualScope outer;
    StepTimer timer(100);
    int fired = 0;
    QObject::connect(&timer, &StepTimer::timeout, [&] { ++fired; });
    timer.start();
    {
        const StepTimer::ManualScope inner;
        StepTimer::advance(60);
    }
    // The inner scope's end keeps the outer's timers.
    EXPECT_TRUE(timer.isActive());
    StepTimer::advance(40);
    EXPECT_EQ(fired, 1);
}

} // namespace
