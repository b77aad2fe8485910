/*
 * Drives the hold and release of tasks put off until a window has painted, with no window
 * involved. Tasks run at once while nothing is held, wait in order during a hold, and start on
 * release or when the time limit passes. The held state outlives a single call, so each test ends
 * with it released.
 */
#include "ui/AfterFirstPaint.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(AfterFirstPaint, HeldTasksRunInOrderOnReleaseAndOnlyWhileTheirContextLives)
{
    QObject kept;
    // On the heap so that it can be destroyed between queueing its task and the release.
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    AfterFirstPaint::run(&kept, [&] { ran << "unheld"; });
    EXPECT_EQ(ran, QStringList { "unheld" }) << "nothing waits unless held";

    AfterFirstPaint::hold();
    AfterFirstPaint::run(&kept, [&] { ran << "first"; });
    AfterFirstPaint::run(gone.get(), [&] { ran << "of a gone context"; });
    AfterFirstPaint::run(&kept, [&] {
        ran << "second";
        // Queued while the others run: at once, as nothing is held now.
        AfterFirstPaint::run(&kept, [&] { ran << "from a task"; });
    });
    gone.reset();
    EXPECT_EQ(ran, QStringList { "unheld" });
    EXPECT_TRUE(AfterFirstPaint::isHeld());

    AfterFirstPaint::release();
    EXPECT_EQ(ran, (QStringList { "unheld", "first", "second", "from a task" }));
    EXPECT_FALSE(AfterFirstPaint::isHeld());
    AfterFirstPaint::release();
    EXPECT_EQ(ran.size(), 4) << "a second release runs nothing again";
}

TEST(AfterFirstPaint, AWindowThatNeverPaintsHoldsNothingPastTheTimeLimit)
{
    QObject context;
    bool ran = false;
    AfterFirstPaint::hold();
    AfterFirstPaint::run(&context, [&] { ran = true; });
    EXPECT_FALSE(ran);
    // Returns as soon as the task has run; three times the limit is only the slack for a slow
    // machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, AfterFirstPaint::kMaxHoldMs * 3));
    EXPECT_FALSE(AfterFirstPaint::isHeld());
}

TEST(AfterFirstPaint, TheTimeLimitOfAReleasedHoldLeavesALaterHoldHeld)
{
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    AfterFirstPaint::hold();
    // With a limit of 100 ms, the second hold starts at 75 and ends at 175, and the check below
    // comes at 125.
    QTest::qWait(AfterFirstPaint::kMaxHoldMs * 3 / 4);
    AfterFirstPaint::release();
    AfterFirstPaint::hold();
    QObject context;
    bool ran = false;
    AfterFirstPaint::run(&context, [&] { ran = true; });
    // Past the first hold's limit, well before the second's.
    QTest::qWait(int(AfterFirstPaint::kMaxHoldMs * 5 / 4 - sinceFirst.elapsed()));
    EXPECT_TRUE(AfterFirstPaint::isHeld());
    EXPECT_FALSE(ran);
    AfterFirstPaint::release();
    EXPECT_TRUE(ran);
}

} // namespace
