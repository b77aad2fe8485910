/*
 * Checks a queue that holds back follow-up steps while writes are outstanding. begin() returns a
 * callback that settles one write, and then() runs its step at once or keeps it until the last
 * write has settled.
 */
#include "com/model/DataModel/AfterWrites.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(AfterWritesTest, StepsRunAtOnceWhileNoWriteIsOutElseInOrderOnceAllHaveSettled)
{
    AfterWrites after;
    QStringList ran;
    after.then([&] { ran << "idle"; });
    EXPECT_EQ(ran, QStringList { "idle" });

    const auto first = after.begin();
    const auto second = after.begin();
    EXPECT_FALSE(after.isIdle());
    after.then([&] { ran << "a"; });
    after.then([&] { ran << "b"; });
    first();
    // If this repeat counted, the second write would pass for settled and the steps would run too
    // early.
    first(); // one write settles once
    EXPECT_EQ(ran, QStringList { "idle" });
    second();
    EXPECT_TRUE(after.isIdle());
    EXPECT_EQ(ran, (QStringList { "idle", "a", "b" }));
    second();
    EXPECT_EQ(ran, (QStringList { "idle", "a", "b" }));
}

TEST(AfterWritesTest, AStepThatBeginsAWriteHoldsTheStepsBehindIt)
{
    AfterWrites after;
    QStringList ran;
    std::function<void()> more;
    const auto written = after.begin();
    after.then([&] {
        ran << "a";
        // A write begun inside a step holds back "b", already queued, and "c", added later; more()
        // releases both in order.
        more = after.begin();
    });
    after.then([&] { ran << "b"; });
    written();
    EXPECT_EQ(ran, QStringList { "a" });
    after.then([&] { ran << "c"; });
    more();
    EXPECT_EQ(ran, (QStringList { "a", "b", "c" }));
}

TEST(AfterWritesTest, AWriteThatSettlesAfterItsOwnerIsGoneStillRunsTheKeptSteps)
{
    QStringList ran;
    std::function<void()> written;
    {
        AfterWrites after;
        written = after.begin();
        after.then([&] { ran << "kept"; });
    }
    // The AfterWrites object is destroyed by now, so the callback must reach the kept steps
    // without it.
    written();
    EXPECT_EQ(ran, QStringList { "kept" });
}

} // namespace
