#include "clock/Clock.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(Clock, FixedInstantInAZoneEastOfUtc)
{
    // Tokyo is nine hours ahead, so 22:30 on the leap day is 07:30 on 1 March there.
    ScopedClock clock(QDateTime(QDate(2024, 2, 29), QTime(22, 30), Qt::UTC), "Asia/Tokyo");
    EXPECT_EQ(Clock::nowUtc(), QDateTime(QDate(2024, 2, 29), QTime(22, 30), Qt::UTC));
    EXPECT_EQ(Clock::now().date(), QDate(2024, 3, 1));
    EXPECT_EQ(Clock::now().time(), QTime(7, 30));
}

TEST(Clock, ZoneMovesOnlyTheClockNotTheProcess)
{
    const QByteArray tzBefore = qgetenv("TZ");
    // qgetenv returns an empty array both for an unset and for an empty variable, so whether it
    // was set is kept separately.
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

TEST(Clock, ARunningClockKeepsThePaceAndMovesWhenSet)
{
    // 00:59 UTC is 01:59 in Berlin. One hour later it is 01:59 UTC, but local time reads 03:59
    // because the hour from 02:00 is skipped; hence hour 3 below.
    const QDateTime start(QDate(2027, 3, 28), QTime(0, 59, 0), Qt::UTC);
    Clock::setRunningFrom(start);
    Clock::setZone("Europe/Berlin");
    const QDateTime first = Clock::nowUtc();
    EXPECT_LE(qAbs(first.msecsTo(start)), 1000);
    QTest::qSleep(50);
    EXPECT_GE(first.msecsTo(Clock::nowUtc()), 50);

    // An hour on: across the night Berlin skips from 02:00 to 03:00.
    Clock::advance(60 * 60 * 1000);
    EXPECT_LE(qAbs(Clock::nowUtc().msecsTo(start.addSecs(3600))), 1000);
    EXPECT_EQ(Clock::now().time().hour(), 3);

    // A fixed clock moves by the same call and stays where it was put.
    Clock::setFixedNow(start);
    Clock::advance(90 * 1000);
    EXPECT_EQ(Clock::nowUtc(), start.addSecs(90));
    Clock::reset();
    EXPECT_LE(qAbs(Clock::nowUtc().secsTo(QDateTime::currentDateTimeUtc())), 5);
}

TEST(Clock, EveryChangeIsAnnounced)
{
    QSignalSpy changes(&ClockNotice::instance(), &ClockNotice::changed);
    Clock::setFixedNow(QDateTime(QDate(2027, 1, 1), QTime(9, 0), Qt::UTC));
    Clock::advance(1000);
    Clock::setRunningFrom(QDateTime(QDate(2027, 1, 1), QTime(9, 0), Qt::UTC));
    Clock::setZone("Asia/Tokyo");
    Clock::reset();
    // One signal for each of the five calls above.
    EXPECT_EQ(changes.size(), 5);
}

// The system zone is looked at once a second at most, but a change of the
// process's TZ, set or cleared, and a zone set and taken back are seen by
// the very next call.
TEST(Clock, ZoneFollowsTheProcessZoneAtOnce)
{
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const QByteArray tzBefore = qgetenv("TZ");
    for (const QByteArray tz : { "Asia/Tokyo", "Europe/Berlin", "America/New_York" }) {
        qputenv("TZ", tz);
        EXPECT_EQ(Clock::zone().id(), tz);
    }
    Clock::setZone("Asia/Kathmandu");
    EXPECT_EQ(Clock::zone().id(), "Asia/Kathmandu");
    Clock::reset();
    EXPECT_EQ(Clock::zone().id(), "America/New_York");
    qunsetenv("TZ");
    EXPECT_EQ(Clock::zone(), QTimeZone::systemTimeZone());
    if (hadTz)
        qputenv("TZ", tzBefore);
    EXPECT_EQ(Clock::zone(), QTimeZone::systemTimeZone());
}
