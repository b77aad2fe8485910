/*
 * Tests the calendar helpers: name tables, words turned into weekday numbers, month lengths and
 * date formatting. Weekdays count from Sunday as 0 and months from January as 0 throughout. Most
 * cases are pure table lookups, but "today" and "tomorrow" depend on the current instant and the
 * time zone, so those tests set up a ScopedClock first.
 */
#include "com/utils/DateClass.h"

#include "clock/Clock.h"
#include "support/QtPrinters.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(DateClass, NameTables)
{
    const QStringList weekDays
        = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
    // The short names are not uniformly three letters: June, July and Sept are longer, so they
    // can't be derived by cutting the full names.
    const QStringList months
        = { "Jan", "Feb", "Mar", "Apr", "May", "June", "July", "Aug", "Sept", "Oct", "Nov", "Dec" };
    const QStringList fullMonths = { "January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December" };
    QStringList gotWeekDays, gotMonths, gotFullMonths;
    for (int i = 0; i < 7; ++i)
        gotWeekDays << DateClass::GetWeekDay(i);
    for (int i = 0; i < 12; ++i) {
        gotMonths << DateClass::GetMonthName(i);
        gotFullMonths << DateClass::GetFullMonthName(i);
    }
    EXPECT_EQ(gotWeekDays, weekDays);
    EXPECT_EQ(gotMonths, months);
    EXPECT_EQ(gotFullMonths, fullMonths);
}

// Checks for a null string, which is stricter than an empty one. The indexes sit just outside the
// tables, at -1 and at 7 or 12.
TEST(DateClass, NumbersOutsideTheTablesGiveNoName)
{
    EXPECT_TRUE(DateClass::GetWeekDay(-1).isNull());
    EXPECT_TRUE(DateClass::GetWeekDay(7).isNull());
    EXPECT_TRUE(DateClass::GetMonthName(12).isNull());
    EXPECT_TRUE(DateClass::GetFullMonthName(-1).isNull());
    EXPECT_TRUE(DateClass::GetFullMonthName(12).isNull());
}

struct DayWordCase
{
    // Kept apart from the word because a test name can't be empty, as the word is in one case.
    const char *name;
    const char *word;
    int day;
};

class DayWords : public ::testing::TestWithParam<DayWordCase>
{
};

TEST_P(DayWords, GiveTheirWeekdayNumber)
{
    EXPECT_EQ(DateClass::GetDayNo(GetParam().word), GetParam().day);
}

// An unknown word gives 0, the same as Sunday, so a caller can't tell the two apart from the
// result. Matching is exact: "Monday" with a capital is unknown and gives 0, not 1.
INSTANTIATE_TEST_SUITE_P(Table, DayWords,
    ::testing::Values(DayWordCase { "sun", "sun", 0 }, DayWordCase { "sunday", "sunday", 0 },
        DayWordCase { "mon", "mon", 1 }, DayWordCase { "monday", "monday", 1 },
        DayWordCase { "tue", "tue", 2 }, DayWordCase { "tues", "tues", 2 },
        DayWordCase { "tuesday", "tuesday", 2 }, DayWordCase { "wed", "wed", 3 },
        DayWordCase { "wednesday", "wednesday", 3 }, DayWordCase { "thu", "thu", 4 },
        DayWordCase { "thur", "thur", 4 }, DayWordCase { "thurs", "thurs", 4 },
        DayWordCase { "thursday", "thursday", 4 }, DayWordCase { "fri", "fri", 5 },
        DayWordCase { "friday", "friday", 5 }, DayWordCase { "sat", "sat", 6 },
        DayWordCase { "saturday", "saturday", 6 }, DayWordCase { "unknown_word", "someday", 0 },
        DayWordCase { "empty", "", 0 }, DayWordCase { "not_lower_case", "Monday", 0 },
        DayWordCase { "weds_is_not_a_word", "weds", 0 }),
    [](const auto &info) { return std::string(info.param.name); });

struct RelativeDayCase
{
    const char *name;
    // The instant is given in UTC; the local date that decides the answer follows from the zone.
    QDateTime nowUtc;
    const char *zone;
    int today;
    int tomorrow;
};

class RelativeDayWords : public ::testing::TestWithParam<RelativeDayCase>
{
};

// The weekday comes from the date in the zone, not in UTC. For New York, 03:00 UTC on Sunday 10
// March is 22:00 on Saturday 9 March, so today is 6 and tomorrow is (6 + 1) % 7 = 0.
TEST_P(RelativeDayWords, FollowTheLocalDate)
{
    const RelativeDayCase &c = GetParam();
    // Has to exist before the two calls, since both results depend on its instant and zone.
    ScopedClock clock(c.nowUtc, c.zone);
    EXPECT_EQ(DateClass::GetDayNo("today"), c.today);
    EXPECT_EQ(DateClass::GetDayNo("tomorrow"), c.tomorrow);
}

INSTANTIATE_TEST_SUITE_P(Zones, RelativeDayWords,
    ::testing::Values(
        // Saturday in UTC, already Sunday morning in Tokyo.
        RelativeDayCase { "tokyo_ahead_of_utc", QDateTime(QDate(2024, 3, 2), QTime(20, 0), Qt::UTC),
            "Asia/Tokyo", 0, 1 },
        // Sunday in UTC, still Saturday evening in New York: tomorrow wraps to 0.
        RelativeDayCase { "new_york_saturday_wraps",
            QDateTime(QDate(2024, 3, 10), QTime(3, 0), Qt::UTC), "America/New_York", 6, 0 },
        RelativeDayCase {
            "utc_leap_day", QDateTime(QDate(2024, 2, 29), QTime(23, 59), Qt::UTC), "UTC", 4, 5 },
        // The last instant a QDateTime holds has no date in Tokyo: like an
        // unknown word.
        RelativeDayCase { "now_outside_the_zones_range",
            QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max(), QTimeZone::utc()),
            "Asia/Tokyo", 0, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

struct CalendarCase
{
    const char *name;
    QDate date;
    int lastDay;
    const char *formatted;
};

class Calendar : public ::testing::TestWithParam<CalendarCase>
{
};

// An invalid date has 0 days and formats as empty text. Valid dates are written as year, month and
// day, padded with zeros to 4, 2 and 2 digits.
TEST_P(Calendar, MonthLengthAndFormattedDate)
{
    const CalendarCase &c = GetParam();
    EXPECT_EQ(DateClass::GetMonthLastDay(c.date), c.lastDay);
    // QString's == treats null and empty strings as equal, so the invalid case accepts either.
    EXPECT_EQ(DateClass::GetFormattedDate(c.date), QString::fromUtf8(c.formatted));
}

// The two century years pin down the Gregorian rule: 1900 divides by 100 but not by 400 and has 28
// days in February, while 2000 divides by 400 and has 29.
INSTANTIATE_TEST_SUITE_P(Months, Calendar,
    ::testing::Values(CalendarCase { "march_5", QDate(2014, 3, 5), 31, "2014-03-05" },
        CalendarCase { "leap_february", QDate(2024, 2, 10), 29, "2024-02-10" },
        CalendarCase { "leap_day_itself", QDate(2024, 2, 29), 29, "2024-02-29" },
        CalendarCase { "plain_february", QDate(2023, 2, 28), 28, "2023-02-28" },
        CalendarCase { "century_not_leap", QDate(1900, 2, 1), 28, "1900-02-01" },
        CalendarCase { "fourth_century_leap", QDate(2000, 2, 1), 29, "2000-02-01" },
        CalendarCase { "december", QDate(2014, 12, 31), 31, "2014-12-31" },
        CalendarCase { "april", QDate(2014, 4, 1), 30, "2014-04-01" },
        CalendarCase { "invalid", QDate(), 0, "" }),
    [](const auto &info) { return std::string(info.param.name); });

// QDate itself numbers Monday 1 to Sunday 7, so Sunday is the day that shows the difference: it
// must come out as 0, not 7.
TEST(DateClass, WeekDayIndexCountsFromSunday)
{
    EXPECT_EQ(DateClass::weekDayIndex(QDate(2014, 3, 2)), 0); // a Sunday
    EXPECT_EQ(DateClass::weekDayIndex(QDate(2014, 3, 5)), 3);
    EXPECT_EQ(DateClass::weekDayIndex(QDate(2014, 3, 8)), 6);
}

// The -1 for an invalid date lies outside the name table on purpose: passed straight on to
// GetWeekDay it gives a null name, where 0 would wrongly say Sunday.
TEST(DateClass, InvalidDateNamesNoWeekday)
{
    EXPECT_EQ(DateClass::weekDayIndex(QDate()), -1);
    EXPECT_TRUE(DateClass::GetWeekDay(DateClass::weekDayIndex(QDate())).isNull());
}

} // namespace
