#include "clock/Clock.h"

#include <ctime>
#include <gtest/gtest.h>

TEST(Clock, FixedInstantInAZoneEastOfUtc)
{
    ScopedClock clock(QDateTime(QDate(2024, 2, 29), QTime(22, 30), Qt::UTC), "Asia/Tokyo");
    EXPECT_EQ(Clock::nowUtc(), QDateTime(QDate(2024, 2, 29), QTime(22, 30), Qt::UTC));
    EXPECT_EQ(Clock::now().date(), QDate(2024, 3, 1));
    EXPECT_EQ(Clock::now().time(), QTime(7, 30));
}

TEST(Clock, ZoneAlsoMovesTheProcessZoneForSqlite)
{
    {
        ScopedClock clock(QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), "America/New_York");
        std::time_t t = QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        std::tm local {};
        localtime_r(&t, &local);
        EXPECT_EQ(local.tm_hour, 8); // EDT
    }
    // Back to the real clock afterwards.
    EXPECT_LE(qAbs(Clock::nowUtc().secsTo(QDateTime::currentDateTimeUtc())), 5);
}
