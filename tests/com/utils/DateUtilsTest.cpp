/*
 * Checks the DateUtils functions that move a date by a unit, find the next holiday and turn dates
 * and times into display texts. Most cases are rows of value-parameterised tables: a struct holds
 * the inputs and the hand-written results, a TEST_P body makes the call, and
 * INSTANTIATE_TEST_SUITE_P supplies the rows and names the tests after them. Where a result
 * depends on the current time or the device's zone, a ScopedClock sets both and has to stay alive
 * during the call. The density provider outlasts a single call, so the tests that install one set
 * it back to null.
 */
#include "com/utils/DateUtils.h"

#include "clock/Clock.h"
#include "support/QtPrinters.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Builds a wall-clock time in a named zone. An unknown zone name gives an invalid QDateTime, so
// rows that name a zone need it in the time zone data of the machine running the tests.
QDateTime at(const char *zone, QDate date, QTime time)
{
    return QDateTime(date, time, QTimeZone(zone));
}

QDateTime utc(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// ---- dateAdd -------------------------------------------------------------

struct AddCase
{
    // Used as the test's name by the generator at the end of the table, so it must be unique
    // within that table and made of ASCII letters, digits and underscores only.
    const char *name;
    const char *zone;
    QDate from;
    QTime time;
    const char *unit;
    int amount;
    // Month, day and year without leading zeros, as dateAdd returns them for the moved date.
    const char *text;
    QDate to;
    // Held apart from `time` because a move can land on a wall-clock time that the zone skips; in
    // the other rows both are the same.
    QTime timeAfter;
};

// GoogleTest finds this overload by argument type and prints the row's name in failures; without
// it the struct would appear as raw bytes.
void PrintTo(const AddCase &c, std::ostream *os)
{
    *os << c.name;
}

class DateAdd : public ::testing::TestWithParam<AddCase>
{
};

// dateAdd has two results, the changed argument and the returned text, and both are checked. The
// date needs a local, non-const variable because the call writes to it.
TEST_P(DateAdd, MovesTheDateItselfAndReturnsItsText)
{
    const AddCase &c = GetParam();
    QDateTime date = at(c.zone, c.from, c.time);
    EXPECT_EQ(DateUtils::dateAdd(c.unit, c.amount, date), QString::fromUtf8(c.text));
    // Stops here when the move broke the date, since the date and time of an invalid QDateTime
    // would only add misleading failures.
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date.date(), c.to);
    EXPECT_EQ(date.time(), c.timeAfter);
}

const QTime kNine(9, 0);
constexpr int kMaxAmount = std::numeric_limits<int>::max();
constexpr int kMinAmount = std::numeric_limits<int>::min();

// Months and years move the fields first and let surplus days run on: 31 January plus a month is
// 31 February, which is 3 March in 2014 (31 - 28) and 2 March in 2024 (31 - 29). For the largest
// amount, 2147483647 = 12 * 178956970 + 7, so March 2014 becomes October 178958984. The smallest
// is 8 months beyond 12 * 178956970, giving July of 2014 - 178956970 - 1 = -178954957; the year is
// counted straight through 0 here, while a move by days follows the calendar, which has no year 0.
INSTANTIATE_TEST_SUITE_P(Units, DateAdd,
    ::testing::Values(AddCase { "day_over_year_end", "UTC", QDate(2014, 12, 31), kNine, "d", 1,
                          "1/1/2015", QDate(2015, 1, 1), kNine },
        AddCase { "day_unit_any_case", "UTC", QDate(2014, 3, 5), kNine, "D", 2, "3/7/2014",
            QDate(2014, 3, 7), kNine },
        AddCase { "day_back_onto_leap_day", "UTC", QDate(2024, 3, 1), kNine, "d", -1, "2/29/2024",
            QDate(2024, 2, 29), kNine },
        AddCase { "week_over_month_end", "Asia/Tokyo", QDate(2014, 1, 28), kNine, "w", 1,
            "2/4/2014", QDate(2014, 2, 4), kNine },
        AddCase { "week_unit_upper_case", "Asia/Tokyo", QDate(2014, 3, 5), kNine, "W", 1,
            "3/12/2014", QDate(2014, 3, 12), kNine },
        AddCase { "month_from_jan_31_rolls_over", "UTC", QDate(2014, 1, 31), kNine, "m", 1,
            "3/3/2014", QDate(2014, 3, 3), kNine },
        AddCase { "month_from_jan_31_leap_year", "UTC", QDate(2024, 1, 31), kNine, "M", 1,
            "3/2/2024", QDate(2024, 3, 2), kNine },
        AddCase { "month_over_year_end", "UTC", QDate(2014, 11, 15), kNine, "m", 3, "2/15/2015",
            QDate(2015, 2, 15), kNine },
        AddCase { "month_back_over_year_start", "UTC", QDate(2014, 1, 15), kNine, "m", -2,
            "11/15/2013", QDate(2013, 11, 15), kNine },
        AddCase { "year_from_leap_day_rolls_over", "UTC", QDate(2024, 2, 29), kNine, "y", 1,
            "3/1/2025", QDate(2025, 3, 1), kNine },
        AddCase { "four_years_from_leap_day", "UTC", QDate(2024, 2, 29), kNine, "Y", 4, "2/29/2028",
            QDate(2028, 2, 29), kNine },
        AddCase { "unknown_unit_keeps_the_date", "UTC", QDate(2014, 3, 5), kNine, "q", 3,
            "3/5/2014", QDate(2014, 3, 5), kNine },
        // New York falls back on 3 November 2024: the wall-clock time stays.
        AddCase { "over_fall_back", "America/New_York", QDate(2024, 11, 2), kNine, "d", 1,
            "11/3/2024", QDate(2024, 11, 3), kNine },
        // 2:30 does not exist on 10 March 2024 in New York: the moment of the
        // change, 3:00.
        AddCase { "into_spring_forward_gap", "America/New_York", QDate(2024, 3, 9), QTime(2, 30),
            "d", 1, "3/10/2024", QDate(2024, 3, 10), QTime(3, 0) },
        // Amounts at the ends of int that still land inside the range.
        AddCase { "most_months", "UTC", QDate(2014, 3, 5), kNine, "m", kMaxAmount, "10/5/178958984",
            QDate(178958984, 10, 5), kNine },
        AddCase { "fewest_months", "UTC", QDate(2014, 3, 5), kNine, "m", kMinAmount,
            "7/5/-178954957", QDate(-178954957, 7, 5), kNine },
        // There is no year 0: the day before 1 January of year 1 is in year -1.
        AddCase { "day_back_over_the_missing_year_0", "UTC", QDate(1, 1, 1), kNine, "d", -1,
            "12/31/-1", QDate(-1, 12, 31), kNine }),
    [](const auto &info) { return std::string(info.param.name); });

// An amount that cannot be applied leaves the caller's date as it was, and
// the text is that date's.
struct RefusedCase
{
    const char *name;
    const char *zone;
    // A full date-time rather than a date and a time, because several rows start at the very ends
    // of what a QDateTime can hold.
    QDateTime from;
    const char *unit;
    int amount;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class DateAddRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(DateAddRefused, LeavesTheDateAsItWas)
{
    const RefusedCase &c = GetParam();
    // The conversion keeps the instant and changes only the zone, so a row can place a limit given
    // in UTC on another zone's wall clock.
    QDateTime date = c.from.toTimeZone(QTimeZone(c.zone));
    ASSERT_TRUE(date.isValid());
    const QDateTime before = date;
    // The expected text is built from the date's own fields, in dateAdd's unpadded format, because
    // the years at the ends of the range are unwieldy as literals.
    const QString text = QStringLiteral("%1/%2/%3")
                             .arg(before.date().month())
                             .arg(before.date().day())
                             .arg(before.date().year());
    EXPECT_EQ(DateUtils::dateAdd(c.unit, c.amount, date), text);
    ASSERT_TRUE(date.isValid());
    // Equality of two QDateTimes compares instants only. The date and zone checks that follow
    // catch a result that is the same moment but was moved to another zone.
    EXPECT_EQ(date, before);
    EXPECT_EQ(date.date(), before.date());
    EXPECT_EQ(date.timeZone(), before.timeZone());
}

// The last and the first instant a QDateTime holds.
const QDateTime kLatest
    = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max(), QTimeZone::utc());
const QDateTime kEarliest
    = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min(), QTimeZone::utc());
// Uses kNine, so it has to stay below it: constants in one source file are initialised in the
// order they are defined.
const QDateTime kMarch2014 = utc(QDate(2014, 3, 5), kNine);

// Three kinds of amount are refused. Some leave the range: year 2014 + 300,000,000 lies beyond the
// roughly 292 million years that 64-bit milliseconds reach. Some hit the missing year 0: 2014 -
// 2014 = 0, and a month before January of year 1 is December of year 0. Others fit in UTC but not
// locally: one day below the limit leaves 24 hours, Tokyo's offset takes 9 of them, and the 15
// that remain are too few for another day.
INSTANTIATE_TEST_SUITE_P(Amounts, DateAddRefused,
    ::testing::Values(RefusedCase { "most_years", "UTC", kMarch2014, "y", kMaxAmount },
        RefusedCase { "fewest_years", "UTC", kMarch2014, "Y", kMinAmount },
        RefusedCase { "years_past_the_range", "UTC", kMarch2014, "y", 300'000'000 },
        RefusedCase { "years_onto_year_0", "UTC", kMarch2014, "y", -2014 },
        RefusedCase { "months_onto_year_0", "UTC", utc(QDate(1, 1, 15), kNine), "m", -1 },
        RefusedCase { "most_weeks_near_the_end", "UTC", kLatest.addDays(-400), "w", kMaxAmount },
        RefusedCase {
            "fewest_days_near_the_start", "UTC", kEarliest.addDays(400), "d", kMinAmount },
        RefusedCase { "day_past_the_last", "UTC", kLatest, "d", 1 },
        RefusedCase { "day_before_the_first", "UTC", kEarliest, "d", -1 },
        // The range ends earlier on the wall clock of a zone east of UTC.
        RefusedCase { "day_past_the_last_in_tokyo", "Asia/Tokyo", kLatest.addDays(-1), "d", 1 }),
    [](const auto &info) { return std::string(info.param.name); });

// Each call starts from the date the previous one left behind: 31 December, 1 January, 2 January,
// then a week on to 9 January. A dateAdd that worked on a copy would return 1/1/2015 twice.
TEST(DateUtils, DateAddAccumulatesOnTheSameDate)
{
    QDateTime date = at("UTC", QDate(2014, 12, 31), kNine);
    EXPECT_EQ(DateUtils::dateAdd("d", 1, date), "1/1/2015");
    EXPECT_EQ(DateUtils::dateAdd("d", 1, date), "1/2/2015");
    EXPECT_EQ(DateUtils::dateAdd("w", 1, date), "1/9/2015");
}

TEST(DateUtils, DateAddKeepsTheInstantOverDst)
{
    // One day after 9:00 EDT is 9:00 EST: 25 hours later.
    QDateTime date = at("America/New_York", QDate(2024, 11, 2), kNine);
    // Copied before the call because dateAdd overwrites its argument. The wall clock is what
    // stays: 9:00 EDT is 13:00 UTC on the 2nd, 9:00 EST is 14:00 UTC on the 3rd, and secsTo counts
    // the elapsed time between them.
    const QDateTime before = date;
    DateUtils::dateAdd("d", 1, date);
    EXPECT_EQ(before.secsTo(date), 25 * 3600);
}

TEST(DateUtils, DateAddOfAnInvalidDateGivesNoText)
{
    // A default-constructed QDateTime is invalid. dateAdd must neither make up a text for it nor
    // turn it into a real date.
    QDateTime date;
    EXPECT_EQ(DateUtils::dateAdd("d", 1, date), "");
    EXPECT_FALSE(date.isValid());
}

// ---- GetDateOf -----------------------------------------------------------

struct HolidayCase
{
    const char *name;
    const char *zone;
    // The current moment in UTC. The day it falls on in `zone` decides whether this year's holiday
    // is still ahead.
    QDateTime nowUtc;
    const char *holiday;
    QDate date;
};

class Holidays : public ::testing::TestWithParam<HolidayCase>
{
};

TEST_P(Holidays, NextOccurrenceAtTheCurrentTimeOfDay)
{
    const HolidayCase &c = GetParam();
    // Has to come before Clock::now() and GetDateOf, since both the expected time of day and the
    // result depend on the time and zone it sets.
    ScopedClock clock(c.nowUtc, c.zone);
    const QDateTime now = Clock::now();
    // Converted to the device's zone before its fields are read, so the check holds whichever zone
    // the returned value carries.
    const QDateTime got = Clock::toLocal(DateUtils::GetDateOf(c.holiday));
    EXPECT_EQ(got.date(), c.date);
    EXPECT_EQ(got.time(), now.time());
}

// The holiday itself already counts as passed: on 25 December 2014 the answer is 25 December 2015,
// while a day earlier it is still 2014. Names match in any letter case. A name that is not known
// gives the current local day: 20:00 UTC on 28 February 2024 is 05:00 on the 29th in Tokyo, hence
// 29 February.
INSTANTIATE_TEST_SUITE_P(Dates, Holidays,
    ::testing::Values(
        HolidayCase { "christmas_in_november", "UTC", utc(QDate(2014, 11, 30), QTime(10, 0)),
            "christmas", QDate(2014, 12, 25) },
        HolidayCase { "christmas_eve", "UTC", utc(QDate(2014, 12, 24), QTime(10, 0)), "christmas",
            QDate(2014, 12, 25) },
        HolidayCase { "christmas_day_gives_next_year", "UTC",
            utc(QDate(2014, 12, 25), QTime(10, 0)), "christmas", QDate(2015, 12, 25) },
        HolidayCase { "after_christmas", "UTC", utc(QDate(2014, 12, 31), QTime(23, 0)), "christmas",
            QDate(2015, 12, 25) },
        HolidayCase { "name_is_lower_cased", "UTC", utc(QDate(2014, 3, 5), QTime(10, 0)),
            "Christmas", QDate(2014, 12, 25) },
        // 16:00 UTC on the 24th is already Christmas morning in Tokyo.
        HolidayCase { "tokyo_already_christmas", "Asia/Tokyo",
            utc(QDate(2024, 12, 24), QTime(16, 0)), "christmas", QDate(2025, 12, 25) },
        // 03:00 UTC on the 25th is still Christmas Eve in New York.
        HolidayCase { "new_york_still_christmas_eve", "America/New_York",
            utc(QDate(2024, 12, 25), QTime(3, 0)), "christmas", QDate(2024, 12, 25) },
        HolidayCase { "independence_in_january", "UTC", utc(QDate(2014, 1, 1), QTime(0, 0)),
            "independence", QDate(2014, 7, 4) },
        HolidayCase { "independence_eve", "America/New_York", utc(QDate(2014, 7, 3), QTime(15, 0)),
            "independence", QDate(2014, 7, 4) },
        HolidayCase { "independence_day_gives_next_year", "America/New_York",
            utc(QDate(2014, 7, 4), QTime(15, 0)), "independence", QDate(2015, 7, 4) },
        HolidayCase { "after_independence", "UTC", utc(QDate(2014, 7, 5), QTime(0, 0)),
            "INDEPENDENCE", QDate(2015, 7, 4) },
        HolidayCase { "unknown_holiday_is_today", "Asia/Tokyo",
            utc(QDate(2024, 2, 28), QTime(20, 0)), "easter", QDate(2024, 2, 29) }),
    [](const auto &info) { return std::string(info.param.name); });

// ---- GetFullDate ---------------------------------------------------------

struct FullDateCase
{
    const char *name;
    const char *zone;
    QDateTime nowUtc;
    // Month/day/year, with or without leading zeros. The tables also pass texts that are no date,
    // which must give an empty result.
    const char *text;
    const char *expected;
};

class FullDate : public ::testing::TestWithParam<FullDateCase>
{
};

TEST_P(FullDate, TodayTomorrowOrTheFullDate)
{
    const FullDateCase &c = GetParam();
    ScopedClock clock(c.nowUtc, c.zone);
    EXPECT_EQ(DateUtils::GetFullDate(c.text), QString::fromUtf8(c.expected));
}

// The day is repeated as the text spells it: "3/05/2014" gives "March 05 2014" and "3/5/2013"
// gives "March 5 2013", so the day is not passed through a number on its way out. Today and
// tomorrow are judged in the device's zone: 02:00 UTC on 5 March is 21:00 on the 4th in New York,
// which makes the 5th tomorrow there.
INSTANTIATE_TEST_SUITE_P(Texts, FullDate,
    ::testing::Values(
        FullDateCase { "today", "UTC", utc(QDate(2014, 3, 5), QTime(12, 0)), "3/05/2014", "today" },
        FullDateCase {
            "tomorrow", "UTC", utc(QDate(2014, 3, 4), QTime(12, 0)), "3/05/2014", "tomorrow" },
        FullDateCase { "other_day_as_written", "UTC", utc(QDate(2014, 4, 5), QTime(12, 0)),
            "3/05/2014", "March 05 2014" },
        FullDateCase { "same_day_other_year", "UTC", utc(QDate(2014, 3, 5), QTime(12, 0)),
            "3/5/2013", "March 5 2013" },
        // "Tomorrow" only counts inside the month.
        FullDateCase { "month_end_next_first", "UTC", utc(QDate(2014, 3, 31), QTime(12, 0)),
            "4/1/2014", "April 1 2014" },
        FullDateCase { "year_end_next_first", "UTC", utc(QDate(2014, 12, 31), QTime(12, 0)),
            "1/1/2015", "January 1 2015" },
        FullDateCase { "leap_day_is_tomorrow", "UTC", utc(QDate(2024, 2, 28), QTime(12, 0)),
            "2/29/2024", "tomorrow" },
        // 20:00 UTC on the 4th is already the 5th in Tokyo.
        FullDateCase { "tokyo_today", "Asia/Tokyo", utc(QDate(2014, 3, 4), QTime(20, 0)),
            "3/5/2014", "today" },
        FullDateCase { "tokyo_tomorrow", "Asia/Tokyo", utc(QDate(2014, 3, 4), QTime(20, 0)),
            "3/6/2014", "tomorrow" },
        FullDateCase { "new_york_evening", "America/New_York", utc(QDate(2014, 3, 5), QTime(2, 0)),
            "3/5/2014", "tomorrow" },
        FullDateCase { "december", "UTC", utc(QDate(2014, 3, 5), QTime(12, 0)), "12/25/2014",
            "December 25 2014" },
        FullDateCase { "too_few_parts", "UTC", utc(QDate(2014, 3, 5), QTime(12, 0)), "3/5", "" },
        FullDateCase {
            "month_out_of_range", "UTC", utc(QDate(2014, 3, 5), QTime(12, 0)), "13/5/2014", "" },
        FullDateCase { "not_numbers", "UTC", utc(QDate(2014, 3, 5), QTime(12, 0)), "a/b/c", "" },
        FullDateCase { "empty", "UTC", utc(QDate(2014, 3, 5), QTime(12, 0)), "", "" }),
    [](const auto &info) { return std::string(info.param.name); });

// ---- GetDisplayTime ------------------------------------------------------

struct DisplayTimeCase
{
    const char *name;
    // A QString, unlike the other tables' plain text, so that one row can pass a null string next
    // to the empty one.
    QString text;
    const char *expected;
};

class DisplayTime : public ::testing::TestWithParam<DisplayTimeCase>
{
};

TEST_P(DisplayTime, DropsMarkerAndSeconds)
{
    EXPECT_EQ(DateUtils::GetDisplayTime(GetParam().text), QString::fromUtf8(GetParam().expected));
}

// Whatever follows the second colon goes, and with it a marker behind the seconds: "11:45:10 am"
// becomes "11:45". Without seconds only a lower-case "am" or "pm" is taken out, so "9:05 pm" keeps
// its trailing space and "9:05 PM" stays whole. Callers that need a tidy text have to allow for
// that space.
INSTANTIATE_TEST_SUITE_P(Texts, DisplayTime,
    ::testing::Values(DisplayTimeCase { "seconds_dropped", "10:30:00", "10:30" },
        DisplayTimeCase { "hour_alone", "10", "10" },
        DisplayTimeCase { "space_before_pm_kept", "9:05 pm", "9:05 " },
        DisplayTimeCase { "am_without_space", "9:05am", "9:05" },
        DisplayTimeCase { "seconds_and_marker", "11:45:10 am", "11:45" },
        DisplayTimeCase { "upper_case_marker_stays", "9:05 PM", "9:05 PM" },
        DisplayTimeCase { "empty", "", "" }, DisplayTimeCase { "missing", QString(), "" }),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Display texts -------------------------------------------------------

struct DisplayCase
{
    const char *name;
    const char *zone;
    QDateTime nowUtc;
    QDate date; // wall clock in `zone`
    QTime time;
    // The class name the density provider will return. LOW and MEDIUM leave the weekday out of all
    // three texts; HIGH and VERY_HIGH keep it.
    const char *density;
    // The shortest of the three texts: no date at all for the current day, no year for another day
    // of the current year, and the full date otherwise. The other two texts show the year in every
    // row.
    const char *details; // GetDateTimeDetails
    const char *timenDate; // GetTimenDate
    const char *withGmt; // GetTimenDateWithGMT
};

class DisplayTexts : public ::testing::TestWithParam<DisplayCase>
{
protected:
    // Runs after each row, even when an assertion ended the body early, so the row's density
    // cannot reach a later test that expects no provider.
    void TearDown() override { DateUtils::setDensityClassProvider(nullptr); }
};

TEST_P(DisplayTexts, ShowTheLocalDateAndTime)
{
    const DisplayCase &c = GetParam();
    ScopedClock clock(c.nowUtc, c.zone);
    const QString density = QString::fromUtf8(c.density);
    // The lambda captures its own copy of the text because the provider stays installed until
    // TearDown, when the body's locals are already gone.
    DateUtils::setDensityClassProvider([density] { return density; });
    const QDateTime date = at(c.zone, c.date, c.time);
    EXPECT_EQ(DateUtils::GetDateTimeDetails(date), QString::fromUtf8(c.details));
    EXPECT_EQ(DateUtils::GetTimenDate(date), QString::fromUtf8(c.timenDate));
    EXPECT_EQ(DateUtils::GetTimenDateWithGMT(date), QString::fromUtf8(c.withGmt));
}

// 5 March 2014, mid-morning in Kolkata (UTC+5:30).
const QDateTime kKolkataMorning = utc(QDate(2014, 3, 5), QTime(4, 30));
// Fifteen days after the morning above, in the same year, so that 5 March is neither today nor in
// another year and the details text shows a date without the year.
const QDateTime kKolkataLater = utc(QDate(2014, 3, 20), QTime(4, 30));

// Hours run 12, 1 to 11 in each half of the day and are not padded, while minutes have two digits:
// 0:30 is "12:30 am" and 13:09 is "1:09 pm". Whether the year is dropped depends on the local
// year: 16:00 UTC on 31 December 2014 is already 1 January 2015 in Tokyo, so a date on the 31st
// shows 2014. The GMT offset comes from the shown date and not from the current one, which is why
// a January date viewed in July still reads -0500 in New York.
INSTANTIATE_TEST_SUITE_P(Texts, DisplayTexts,
    ::testing::Values(DisplayCase { "today_afternoon", "Asia/Kolkata", kKolkataMorning,
                          QDate(2014, 3, 5), QTime(15, 7), "HIGH", "at 3:07 pm",
                          "Wed Mar 5 2014 3:07 pm", "Wed Mar 5 2014 at 3:07 pm GMT +0530" },
        DisplayCase { "this_year_no_year", "Asia/Kolkata", kKolkataLater, QDate(2014, 3, 5),
            QTime(9, 5), "HIGH", "Wed Mar 5 at 9:05 am", "Wed Mar 5 2014 9:05 am",
            "Wed Mar 5 2014 at 9:05 am GMT +0530" },
        DisplayCase { "low_drops_weekday", "Asia/Kolkata", kKolkataLater, QDate(2014, 3, 5),
            QTime(9, 5), "LOW", "Mar 5 at 9:05 am", "Mar 5 2014 9:05 am",
            "Mar 5 2014 at 9:05 am GMT +0530" },
        DisplayCase { "medium_drops_weekday", "Asia/Kolkata", kKolkataLater, QDate(2014, 3, 5),
            QTime(9, 5), "MEDIUM", "Mar 5 at 9:05 am", "Mar 5 2014 9:05 am",
            "Mar 5 2014 at 9:05 am GMT +0530" },
        DisplayCase { "very_high_keeps_weekday", "Asia/Kolkata", kKolkataLater, QDate(2014, 3, 5),
            QTime(9, 5), "VERY_HIGH", "Wed Mar 5 at 9:05 am", "Wed Mar 5 2014 9:05 am",
            "Wed Mar 5 2014 at 9:05 am GMT +0530" },
        DisplayCase { "other_year_keeps_year", "UTC", utc(QDate(2014, 6, 1), QTime(12, 0)),
            QDate(2013, 3, 5), QTime(0, 30), "HIGH", "Tue Mar 5 2013 at 12:30 am",
            "Tue Mar 5 2013 12:30 am", "Tue Mar 5 2013 at 12:30 am GMT +0000" },
        // The 12-hour clock at its edges.
        DisplayCase { "hour_0_is_12_am", "UTC", utc(QDate(2014, 6, 1), QTime(12, 0)),
            QDate(2014, 6, 1), QTime(0, 0), "HIGH", "at 12:00 am", "Sun Jun 1 2014 12:00 am",
            "Sun Jun 1 2014 at 12:00 am GMT +0000" },
        DisplayCase { "hour_12_is_12_pm", "UTC", utc(QDate(2014, 6, 1), QTime(12, 0)),
            QDate(2014, 6, 1), QTime(12, 0), "HIGH", "at 12:00 pm", "Sun Jun 1 2014 12:00 pm",
            "Sun Jun 1 2014 at 12:00 pm GMT +0000" },
        DisplayCase { "hour_13_is_1_pm", "UTC", utc(QDate(2014, 6, 1), QTime(12, 0)),
            QDate(2014, 6, 1), QTime(13, 9), "HIGH", "at 1:09 pm", "Sun Jun 1 2014 1:09 pm",
            "Sun Jun 1 2014 at 1:09 pm GMT +0000" },
        DisplayCase { "hour_23_is_11_pm", "UTC", utc(QDate(2014, 6, 1), QTime(12, 0)),
            QDate(2014, 6, 1), QTime(23, 59), "HIGH", "at 11:59 pm", "Sun Jun 1 2014 11:59 pm",
            "Sun Jun 1 2014 at 11:59 pm GMT +0000" },
        DisplayCase { "hour_11_is_11_am", "UTC", utc(QDate(2014, 6, 1), QTime(12, 0)),
            QDate(2014, 6, 1), QTime(11, 59), "HIGH", "at 11:59 am", "Sun Jun 1 2014 11:59 am",
            "Sun Jun 1 2014 at 11:59 am GMT +0000" },
        // 22:30 UTC on the leap day is 1 March, 7:30 in Tokyo.
        DisplayCase { "tokyo_today_while_utc_is_yesterday", "Asia/Tokyo",
            utc(QDate(2024, 2, 29), QTime(22, 30)), QDate(2024, 3, 1), QTime(0, 15), "HIGH",
            "at 12:15 am", "Fri Mar 1 2024 12:15 am", "Fri Mar 1 2024 at 12:15 am GMT +0900" },
        DisplayCase { "tokyo_leap_day_is_yesterday", "Asia/Tokyo",
            utc(QDate(2024, 2, 29), QTime(22, 30)), QDate(2024, 2, 29), QTime(23, 50), "HIGH",
            "Thu Feb 29 at 11:50 pm", "Thu Feb 29 2024 11:50 pm",
            "Thu Feb 29 2024 at 11:50 pm GMT +0900" },
        DisplayCase { "tokyo_new_year_shows_old_year", "Asia/Tokyo",
            utc(QDate(2014, 12, 31), QTime(16, 0)), QDate(2014, 12, 31), QTime(23, 0), "HIGH",
            "Wed Dec 31 2014 at 11:00 pm", "Wed Dec 31 2014 11:00 pm",
            "Wed Dec 31 2014 at 11:00 pm GMT +0900" },
        // New York springs forward on 10 March 2024; the offset is the date's own.
        DisplayCase { "new_york_before_spring_forward", "America/New_York",
            utc(QDate(2024, 3, 10), QTime(16, 0)), QDate(2024, 3, 9), QTime(23, 0), "HIGH",
            "Sat Mar 9 at 11:00 pm", "Sat Mar 9 2024 11:00 pm",
            "Sat Mar 9 2024 at 11:00 pm GMT -0500" },
        DisplayCase { "new_york_after_spring_forward", "America/New_York",
            utc(QDate(2024, 3, 10), QTime(16, 0)), QDate(2024, 3, 10), QTime(3, 30), "HIGH",
            "at 3:30 am", "Sun Mar 10 2024 3:30 am", "Sun Mar 10 2024 at 3:30 am GMT -0400" },
        DisplayCase { "new_york_winter_seen_in_summer", "America/New_York",
            utc(QDate(2024, 7, 1), QTime(16, 0)), QDate(2024, 1, 15), QTime(8, 0), "LOW",
            "Jan 15 at 8:00 am", "Jan 15 2024 8:00 am", "Jan 15 2024 at 8:00 am GMT -0500" },
        DisplayCase { "short_month_names_are_three_letters", "UTC",
            utc(QDate(2014, 1, 1), QTime(12, 0)), QDate(2014, 9, 3), QTime(18, 45), "HIGH",
            "Wed Sep 3 at 6:45 pm", "Wed Sep 3 2014 6:45 pm",
            "Wed Sep 3 2014 at 6:45 pm GMT +0000" }),
    [](const auto &info) { return std::string(info.param.name); });

// The date comes in as UTC and has to be converted before its fields are read: 9:37 + 5:30 =
// 15:07. No density is set here, so the weekday in the expected texts relies on the provider being
// null.
TEST(DateUtils, DisplayTextsShowAnInstantInTheDeviceZone)
{
    ScopedClock clock(utc(QDate(2014, 3, 20), QTime(0, 0)), "Asia/Kolkata");
    const QDateTime instant = utc(QDate(2014, 3, 5), QTime(9, 37)); // 15:07 in Kolkata
    EXPECT_EQ(DateUtils::GetDateTimeDetails(instant), "Wed Mar 5 at 3:07 pm");
    EXPECT_EQ(DateUtils::GetTimenDateWithGMT(instant), "Wed Mar 5 2014 at 3:07 pm GMT +0530");
}

TEST(DateUtils, WithoutAProviderTheWeekdayStays)
{
    ScopedClock clock(utc(QDate(2014, 3, 20), QTime(0, 0)), "UTC");
    // Set explicitly so that the outcome does not depend on which tests ran before.
    DateUtils::setDensityClassProvider(nullptr);
    EXPECT_EQ(
        DateUtils::GetTimenDate(utc(QDate(2014, 3, 5), QTime(15, 7))), "Wed Mar 5 2014 3:07 pm");
}

// Valid instants that the device's zone cannot show: converted, they carry
// no date, and no month or weekday name is looked up for them.
TEST(DateUtils, InstantOutsideTheZonesRangeGivesEmptyTexts)
{
    for (const auto &[instant, zone] :
        { std::pair { kLatest, "Asia/Tokyo" }, std::pair { kEarliest, "America/New_York" } }) {
        // A new clock for each pair, because the zone differs. The current time plays no part in
        // the limit being tested; only the zone's offset pushes the instant out of range.
        ScopedClock clock(kMarch2014, zone);
        ASSERT_TRUE(instant.isValid());
        // Proves that the pair really produces the situation under test. Nine hours added to the
        // last instant, or New York's negative offset applied to the first, no longer fit.
        ASSERT_FALSE(Clock::toLocal(instant).isValid());
        EXPECT_EQ(DateUtils::GetDateTimeDetails(instant), "") << zone;
        EXPECT_EQ(DateUtils::GetTimenDate(instant), "") << zone;
        EXPECT_EQ(DateUtils::GetTimenDateWithGMT(instant), "") << zone;
    }
}

// No clock is set up, so these results must hold whatever the current time and zone are.
TEST(DateUtils, MissingDateGivesEmptyTexts)
{
    EXPECT_EQ(DateUtils::GetDateTimeDetails(QDateTime()), "");
    EXPECT_EQ(DateUtils::GetTimenDate(QDateTime()), "");
    EXPECT_EQ(DateUtils::GetTimenDateWithGMT(QDateTime()), "");
}

} // namespace
