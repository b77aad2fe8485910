#include "clock/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, FixedInstantInAZoneEastOfUtc)
{
    ScopedClock clock(QDateTime(QDate(2024, 2, 29), QTime(22, 30), Qt::UTC), "Asia/Tokyo");
    EXPECT_EQ(Clock::nowUtc(), QDateTime(QDate(2024, 2, 29), QTime(22, 30), Qt::UTC));
    EXPECT_EQ(Clock::now().date(), QDate(2024, 3, 1));
    EXPECT_EQ(Clock::now().time(), QTime(7, 30));
}

TEST(Clock, ZoneMovesOnlyTheClockNotTheProcess)
{
    const QByteArray tzBefore = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    {
        ScopedClock clock(QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), "America/New_York");
        EXPECT_EQ(Clock::zone().id(), "America/New_York");
        EXPECT_EQ(Clock::now().time(), QTime(8, 0)); // EDT
        // Nothing reads the process zone: local times are made through zone().
        EXPECT_EQ(qEnvironmentVariableIsSet("TZ"), hadTz);
        EXPECT_EQ(qgetenv("TZ"), tzBefore);
    }
    // Back to the real clock afterwards.
    EXPECT_EQ(Clock::zone(), QTimeZone::systemTimeZone());
    EXPECT_LE(qAbs(Clock::nowUtc().secsTo(QDateTime::currentDateTimeUtc())), 5);
}
