#include "clock/WallClock.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}

// A reading the clock skips names the moment of the change, one it repeats
// its first occurrence, any other the one instant it has.
TEST(WallClock, AReadingIsTheChangeWhenSkippedAndTheFirstWhenRepeated)
{
    struct Case
    {
        const char *zone;
        QDate date;
        QTime time;
        QDateTime expected; // UTC
    };
    const Case cases[] = {
        { "America/New_York", { 2025, 3, 9 }, { 2, 30 }, utc(2025, 3, 9, 7, 0) },
        { "Europe/Berlin", { 2025, 3, 30 }, { 2, 0 }, utc(2025, 3, 30, 1, 0) },
        { "Europe/Berlin", { 2025, 3, 30 }, { 2, 59, 59 }, utc(2025, 3, 30, 1, 0) },
        // Half an hour forward.
        { "Australia/Lord_Howe", { 2025, 10, 5 }, { 2, 15 }, utc(2025, 10, 4, 15, 30) },
        // A whole day skipped: the next day's midnight.
        { "Pacific/Apia", { 2011, 12, 30 }, { 10, 0 }, utc(2011, 12, 30, 10, 0) },
        // Repeated by a change back: the earlier, still in summer time.
        { "America/New_York", { 2025, 11, 2 }, { 1, 30 }, utc(2025, 11, 2, 5, 30) },
        { "America/New_York", { 2025, 11, 2 }, { 1, 0 }, utc(2025, 11, 2, 5, 0) },
        { "Europe/Berlin", { 2025, 10, 26 }, { 2, 30 }, utc(2025, 10, 26, 0, 30) },
        { "Pacific/Auckland", { 2024, 4, 7 }, { 2, 30 }, utc(2024, 4, 6, 13, 30) },
        // Half an hour back.
        { "Australia/Lord_Howe", { 2025, 4, 6 }, { 1, 45 }, utc(2025, 4, 5, 14, 45) },
        // Readings the clock shows once.
        { "America/New_York", { 2025, 11, 2 }, { 2, 0 }, utc(2025, 11, 2, 7, 0) },
        { "Europe/Berlin", { 2025, 3, 30 }, { 3, 0 }, utc(2025, 3, 30, 1, 0) },
        { "Europe/Berlin", { 2025, 6, 1 }, { 9, 0 }, utc(2025, 6, 1, 7, 0) },
        { "UTC", { 2025, 3, 30 }, { 2, 30 }, utc(2025, 3, 30, 2, 30) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date.toString(Qt::ISODate).toStdString() + " "
            + c.time.toString().toStdString());
        const QTimeZone zone(c.zone);
        const QDateTime at = WallClock::instant(c.date, c.time, zone);
        EXPECT_EQ(at, c.expected);
        EXPECT_EQ(at.timeZone(), zone);
    }
    const QTimeZone newYork("America/New_York");
    EXPECT_FALSE(WallClock::instant({}, { 1, 30 }, newYork).isValid());
    EXPECT_FALSE(WallClock::instant({ 2025, 11, 2 }, {}, newYork).isValid());
    EXPECT_FALSE(WallClock::instant({ 2025, 11, 2 }, { 1, 30 }, QTimeZone()).isValid());
}

// What rows carry for a stored reading: the instant where the clock shows it,
// its own fields where the clock skips it; the instant of either is the rule's.
TEST(WallClock, AStoredReadingKeepsItsFieldsAndNamesTheRulesInstant)
{
    const QTimeZone newYork("America/New_York");
    struct Case
    {
        QDate date;
        QTime time;
        QDateTime instant; // UTC
    };
    const Case cases[] = {
        { { 2025, 3, 9 }, { 2, 30 }, utc(2025, 3, 9, 7, 0) },
        { { 2025, 11, 2 }, { 1, 30 }, utc(2025, 11, 2, 5, 30) },
        { { 2025, 6, 1 }, { 9, 15 }, utc(2025, 6, 1, 13, 15) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const QDateTime held = WallClock::stored(c.date, c.time, newYork);
        const WallClock::Reading r = WallClock::reading(held, newYork);
        EXPECT_EQ(r.date, c.date);
        EXPECT_EQ(r.time, c.time);
        EXPECT_EQ(WallClock::instant(held, newYork), c.instant);
        if (held.isValid()) {
            EXPECT_EQ(held, c.instant) << "compared as it is, it is the rule's instant too";
        }
    }
    EXPECT_FALSE(WallClock::instant(QDateTime(), newYork).isValid());
}

TEST(WallClock, AReadingKeepsTheFieldsOfOneTheClockSkips)
{
    const QTimeZone newYork("America/New_York");
    const QDateTime skipped = WallClock::stored(QDate(2025, 3, 9), QTime(2, 30), newYork);
    ASSERT_FALSE(skipped.isValid()) << "Qt marks it invalid";

    const WallClock::Reading same = WallClock::reading(skipped, newYork);
    EXPECT_EQ(same.date, QDate(2025, 3, 9));
    EXPECT_EQ(same.time, QTime(2, 30));
    // In another zone: the instant it names there.
    const WallClock::Reading berlin = WallClock::reading(skipped, QTimeZone("Europe/Berlin"));
    EXPECT_EQ(berlin.date, QDate(2025, 3, 9));
    EXPECT_EQ(berlin.time, QTime(8, 0));

    const WallClock::Reading auckland
        = WallClock::reading(utc(2025, 6, 14, 20, 0), QTimeZone("Pacific/Auckland"));
    EXPECT_EQ(auckland.date, QDate(2025, 6, 15));
    EXPECT_EQ(auckland.time, QTime(8, 0));

    const WallClock::Reading none = WallClock::reading(QDateTime(), newYork);
    EXPECT_FALSE(none.date.isValid());
    EXPECT_FALSE(none.time.isValid());
}

// The converter gives what instant() and stored() give, reading by reading:
// around every change of a few years (skipped and repeated hours, half-hour
// and whole-day changes), on ordinary days across two centuries, and in
// zones without changes.
TEST(WallClock, TheConverterGivesWhatTheRulesGive)
{
    const char *const zones[] = { "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
        "Pacific/Apia", "Pacific/Auckland", "America/Sao_Paulo", "Asia/Kolkata", "UTC",
        "Etc/GMT+5" };
    for (const char *name : zones) {
        SCOPED_TRACE(name);
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid());
        const WallClock::Converter converter(zone);
        int compared = 0;
        const auto check = [&](const QDate &date, const QTime &time) {
            SCOPED_TRACE(date.toString(Qt::ISODate).toStdString() + " "
                + time.toString(Qt::ISODateWithMs).toStdString());
            const QDateTime at = WallClock::instant(date, time, zone);
            const QDateTime fast = converter.instant(date, time);
            ASSERT_EQ(fast.isValid(), at.isValid());
            if (at.isValid()) {
                ASSERT_EQ(fast, at);
                ASSERT_EQ(fast.timeZone(), zone);
                ASSERT_EQ(converter.msecs(date, time), at.toMSecsSinceEpoch());
            } else {
                ASSERT_FALSE(converter.msecs(date, time));
            }
            const QDateTime held = WallClock::stored(date, time, zone);
            const QDateTime fastHeld = converter.stored(date, time);
            ASSERT_EQ(fastHeld.isValid(), held.isValid());
            const WallClock::Reading r = WallClock::reading(held, zone);
            const WallClock::Reading fastR = WallClock::reading(fastHeld, zone);
            ASSERT_EQ(fastR.date, r.date);
            ASSERT_EQ(fastR.time, r.time);
            ++compared;
        };
        // Every quarter of an hour of the three days either side of each
        // change, the change's own night included.
        const QDateTime from(QDate(2010, 1, 1), QTime(0, 0), QTimeZone::utc());
        const QDateTime to(QDate(2026, 12, 31), QTime(0, 0), QTimeZone::utc());
        for (const QTimeZone::OffsetData &change : zone.transitions(from, to)) {
            const QDateTime local = change.atUtc.toTimeZone(zone);
            for (int quarter = -4 * 24 * 3; quarter <= 4 * 24 * 3; ++quarter) {
                const QDateTime wall
                    = QDateTime(local.date(), local.time(), QTimeZone::utc()).addSecs(quarter * 900);
                check(wall.date(), wall.time());
            }
        }
        // Ordinary readings, seconds and milliseconds included, over two
        // centuries, in an order that jumps about.
        for (qint64 step = 0; step < 4000; ++step) {
            const qint64 day = (step * 7919) % (200 * 366);
            check(QDate(1905, 1, 1).addDays(day),
                QTime::fromMSecsSinceStartOfDay(int((step * 7'654'321) % (24 * 3600 * 1000))));
        }
        EXPECT_GE(compared, 4000);
    }
    const WallClock::Converter none { QTimeZone() };
    EXPECT_FALSE(none.instant(QDate(2025, 6, 1), QTime(9, 0)).isValid());
    const WallClock::Converter berlin(QTimeZone("Europe/Berlin"));
    EXPECT_FALSE(berlin.msecs(QDate(), QTime(9, 0)));
    EXPECT_FALSE(berlin.instant(QDate(2025, 6, 1), QTime()).isValid());
}

} // namespace
