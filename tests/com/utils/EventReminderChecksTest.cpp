/*
 * Checks the rules that decide whether an edited event or reminder may be saved, from the smallest
 * helpers up to the whole check. Clock fields become an hour of the day, then start and end
 * instants, then an alert instant; check tests these against ordered rule tables and returns a
 * verdict that is refused, dated or a location item. Refusals also show a toast, which a
 * ScriptedNativeBridge records for comparison. Rule tests begin with entries that pass everything
 * and apply one or more small changes, so the rule that fails is known. The local zone and the
 * current time come from a ScopedClock that has to exist before the functions are called.
 */
#include "com/utils/EventReminderChecks.h"

#include "clock/Clock.h"
#include "native/ScriptedNativeBridge.h"
#include "support/QtPrinters.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

using namespace EventReminderChecks;

namespace {

// Kolkata is at UTC+5:30 all year, so its expected times can be worked out on the wall clock
// alone; Berlin is used where a daylight saving change matters.
const QByteArray kKolkata = "Asia/Kolkata";
const QByteArray kBerlin = "Europe/Berlin";

QDateTime local(const QByteArray &zone, QDate day, QTime time)
{
    return QDateTime(day, time, QTimeZone(zone));
}

QDateTime utc(QDate day, QTime time)
{
    return QDateTime(day, time, QTimeZone::utc());
}

// A day as the month calendar hands it over.
QDateTime picked(const QByteArray &zone, QDate day)
{
    // The last second of the day. The clock time of an event comes from its time fields and not
    // from here, but the rule on the Until date compares these values including the seconds.
    return local(zone, day, QTime(23, 59, 59));
}

// Builds the time fields as the texts an editor holds. The default end, 11:59 PM, falls after the
// starts used with it, so a test about the start alone does not trip over the end.
EventTimeModel times(const char *startHour, const char *startMin, const char *startHalf,
    const char *endHour = "11", const char *endMin = "59", const char *endHalf = "PM")
{
    EventTimeModel t;
    t.estart_hrs = startHour;
    t.estart_min = startMin;
    t.estart_time = startHalf;
    t.eend_hrs = endHour;
    t.eend_min = endMin;
    t.eend_time = endHalf;
    return t;
}

// Picks the texts out of the recorded bridge calls in the order they were made. Tests compare the
// complete list, so a second toast fails just as a missing one does.
QStringList toasts(const ScriptedNativeBridge &bridge)
{
    QStringList out;
    for (const auto &call : bridge.callsTo("ToastMessage"))
        if (call.function == QLatin1String("showToastMessage"))
            out << call.text();
    return out;
}

// ---- Hour of the day -----------------------------------------------------

TEST(EventReminderHourOfDay, ReadsTheTwelveHourTable)
{
    struct Case
    {
        const char *hour;
        const char *half;
        int expected;
    };
    // 12 is the special hour: it is 0 in the morning and stays 12 in the afternoon, while the
    // other PM hours gain 12 (11 PM is 23). "0" and "00" are accepted next to "12" because
    // restored entries can hold midnight that way.
    const Case cases[] = {
        { "12", "AM", 0 },
        { "0", "AM", 0 },
        { "00", "AM", 0 },
        { "1", "AM", 1 },
        { "01", "AM", 1 },
        { "11", "AM", 11 },
        { "12", "PM", 12 },
        { "1", "PM", 13 },
        { "01", "PM", 13 },
        { "11", "PM", 23 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(hourOfDay(c.hour, c.half), c.expected) << c.hour << ' ' << c.half;
}

// ---- Start and end instants ----------------------------------------------

TEST(EventReminderInstants, TakeTheCalendarDayInTheLocalZone)
{
    ScopedClock clock(utc(QDate(2026, 6, 1), QTime(12, 0)), kKolkata);
    // 20:00 UTC on 9 June is already 01:30 on 10 June in Kolkata.
    const QDateTime day = utc(QDate(2026, 6, 9), QTime(20, 0));
    // The end is 12:00 AM, earlier than the start. The two functions only convert the fields and
    // do not compare them, so this pair is fine here.
    const EventTimeModel t = times("9", "05", "AM", "12", "00", "AM");

    EXPECT_EQ(startInstant(day, t), local(kKolkata, QDate(2026, 6, 10), QTime(9, 5)));
    // 12 AM is the first hour of the day for the end as for the start.
    EXPECT_EQ(endInstant(day, t), local(kKolkata, QDate(2026, 6, 10), QTime(0, 0)));
    EXPECT_EQ(startInstant(picked(kKolkata, QDate(2026, 6, 10)), times("12", "30", "PM")),
        local(kKolkata, QDate(2026, 6, 10), QTime(12, 30)));
    // Valid time fields do not make up for a missing day: the result is an invalid instant, not
    // one on some default date.
    EXPECT_FALSE(startInstant(QDateTime(), t).isValid());
}

TEST(EventReminderInstants, KeepTheWallClockOnADaylightSavingDay)
{
    // The clock's own date is weeks before the change; only its zone is needed. The same 9:00 is
    // 7:00 UTC on the 24th (UTC+2) and 8:00 UTC on the 25th (UTC+1), so the offset must be taken
    // for the event's day and not for today.
    ScopedClock clock(utc(QDate(2026, 10, 1), QTime(12, 0)), kBerlin);
    // 25 October 2026: clocks go back from 3:00 CEST to 2:00 CET.
    EXPECT_EQ(startInstant(picked(kBerlin, QDate(2026, 10, 25)), times("9", "00", "AM")),
        utc(QDate(2026, 10, 25), QTime(8, 0)));
    EXPECT_EQ(startInstant(picked(kBerlin, QDate(2026, 10, 24)), times("9", "00", "AM")),
        utc(QDate(2026, 10, 24), QTime(7, 0)));
}

// As the week schedule and the alarms read the stored times: a time the clock
// skips is the moment of the change, one it repeats the first occurrence.
TEST(EventReminderInstants, ASkippedTimeIsTheChangeARepeatedOneItsFirstOccurrence)
{
    ScopedClock clock(utc(QDate(2026, 3, 1), QTime(12, 0)), kBerlin);
    // 29 March 2026: 2:00 CET is followed by 3:00 CEST.
    const QDateTime skipped
        = startInstant(picked(kBerlin, QDate(2026, 3, 29)), times("2", "30", "AM"));
    // The skipped time must still give a usable instant. Stopping here keeps the alert check below
    // from working on an invalid start.
    ASSERT_TRUE(skipped.isValid());
    EXPECT_EQ(skipped, local(kBerlin, QDate(2026, 3, 29), QTime(3, 0)));
    // The start moved to 3:00 CEST, which is 1:00 UTC, and the alert is taken from that moment:
    // 0:45 UTC, or 1:45 CET. Counting back from the typed 2:30 would have given 2:15, a time that
    // does not exist that day.
    EXPECT_EQ(
        alertInstant(skipped, "15 Min before")->toUTC(), utc(QDate(2026, 3, 29), QTime(0, 45)));
    // 25 October 2026 repeats 2:00-3:00: the first 2:30 is still summer time.
    const QDateTime repeated
        = startInstant(picked(kBerlin, QDate(2026, 10, 25)), times("2", "30", "AM"));
    // Compared in UTC because 2:30 names two moments on this day: 0:30 UTC in summer time and 1:30
    // UTC after the change. The first is expected.
    EXPECT_EQ(repeated.toUTC(), utc(QDate(2026, 10, 25), QTime(0, 30)));
}

// ---- Alert offsets and instants ------------------------------------------

TEST(EventReminderAlertOffset, SplitsTheOptionIntoCountAndUnit)
{
    struct Case
    {
        const char *option;
        // No value means that there is no alert at all, whereas 0 means an alert at the start
        // itself. Code that uses the offset must not treat the two alike.
        std::optional<qint64> secs;
    };
    // The count is multiplied by the unit, so "2 Hrs before" gives 2 * 3600 = 7200 seconds. "None"
    // is the one option here without a value.
    const Case cases[] = {
        { "None", std::nullopt },
        { "On-Time", 0 },
        { "5 Min before", 5 * 60 },
        { "10 Min before", 10 * 60 },
        { "15 Min before", 15 * 60 },
        { "30 Min before", 30 * 60 },
        { "1 Hr before", 3600 },
        { "2 Hrs before", 2 * 3600 },
        // Texts the split does not read still alert, at the start.
        { "1 Day", 0 },
        { "2 Days", 0 },
        { "", 0 },
        { "Soon", 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(alertOffsetSecs(c.option), c.secs) << c.option;
}

struct AlertCase
{
    const char *name;
    const char *zone;
    QDate day;
    EventTimeModel start;
    const char *option;
    QDateTime expected; // compared as an instant
};

// These tables have no name generator, so their tests are numbered, and this printed name is what
// tells a reader which row failed.
void PrintTo(const AlertCase &c, std::ostream *os)
{
    *os << c.name;
}

class EventReminderAlertInstant : public ::testing::TestWithParam<AlertCase>
{
};

// The alert goes back from the start by elapsed time, not by wall-clock fields. On 25 October,
// 3:15 AM in Berlin is 2:15 UTC; one hour before is 1:15 UTC, the second 2:15 on the local clock,
// and two hours before is 0:15 UTC, the first 2:15. In spring, an hour before 3:30 AM is 1:30 AM,
// because the hour between does not exist.
TEST_P(EventReminderAlertInstant, IsTheStartMinusTheOffsetAsElapsedTime)
{
    const AlertCase &c = GetParam();
    // Sets the zone in which startInstant reads the day and the time fields. The current time has
    // no influence: neither call receives it, and the rows lie later than this date.
    ScopedClock clock(utc(QDate(2026, 1, 1), QTime(0, 0)), c.zone);
    const QDateTime start = startInstant(picked(c.zone, c.day), c.start);
    const std::optional<QDateTime> alert = alertInstant(start, c.option);
    // The optional is dereferenced below, which is undefined when it is empty, so the test has to
    // end here if there is no alert.
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->toUTC(), c.expected.toUTC())
        << alert->toTimeZone(QTimeZone(c.zone)).toString(Qt::ISODate).toStdString();
    // The picked day carries 59 seconds. This shows that they do not leak into the start and from
    // there into the alert.
    EXPECT_EQ(alert->time().second(), 0);
}

const QDate kJune10(2026, 6, 10);
const QDate kJune9(2026, 6, 9);

QDateTime ist(QDate day, int h, int m)
{
    return local(kKolkata, day, QTime(h, m));
}

// Subtracting from an instant lets the result cross midnight, a month, a year or a leap day
// without special cases: 1:15 AM on 10 June minus two hours is 11:15 PM on the 9th, and midnight
// on 1 March 2028 minus five minutes is 11:55 PM on 29 February. One row has an end at 10:45 to
// show that the 15 minutes count from the start at 10:00, giving 9:45.
INSTANTIATE_TEST_SUITE_P(Kolkata, EventReminderAlertInstant,
    ::testing::Values(AlertCase { "midnight_one_hour", "Asia/Kolkata", kJune10,
                          times("12", "00", "AM"), "1 Hr before", ist(kJune9, 23, 0) },
        AlertCase { "midnight_two_hours", "Asia/Kolkata", kJune10, times("12", "00", "AM"),
            "2 Hrs before", ist(kJune9, 22, 0) },
        AlertCase { "quarter_past_one_two_hours", "Asia/Kolkata", kJune10, times("1", "15", "AM"),
            "2 Hrs before", ist(kJune9, 23, 15) },
        AlertCase { "quarter_past_one_one_hour", "Asia/Kolkata", kJune10, times("1", "15", "AM"),
            "1 Hr before", ist(kJune10, 0, 15) },
        AlertCase { "first_of_month", "Asia/Kolkata", QDate(2026, 7, 1), times("12", "00", "AM"),
            "1 Hr before", ist(QDate(2026, 6, 30), 23, 0) },
        AlertCase { "first_of_year", "Asia/Kolkata", QDate(2027, 1, 1), times("12", "00", "AM"),
            "1 Hr before", ist(QDate(2026, 12, 31), 23, 0) },
        AlertCase { "first_of_march_leap_year", "Asia/Kolkata", QDate(2028, 3, 1),
            times("12", "00", "AM"), "5 Min before", ist(QDate(2028, 2, 29), 23, 55) },
        AlertCase { "midnight_five_minutes", "Asia/Kolkata", kJune10, times("12", "00", "AM"),
            "5 Min before", ist(kJune9, 23, 55) },
        AlertCase { "ten_past_midnight_quarter", "Asia/Kolkata", kJune10, times("12", "10", "AM"),
            "15 Min before", ist(kJune9, 23, 55) },
        AlertCase { "twenty_past_midnight_quarter", "Asia/Kolkata", kJune10,
            times("12", "20", "AM"), "15 Min before", ist(kJune10, 0, 5) },
        AlertCase { "noon_one_hour", "Asia/Kolkata", kJune10, times("12", "00", "PM"),
            "1 Hr before", ist(kJune10, 11, 0) },
        AlertCase { "five_past_noon_ten_minutes", "Asia/Kolkata", kJune10, times("12", "05", "PM"),
            "10 Min before", ist(kJune10, 11, 55) },
        AlertCase { "ten_past_three_quarter", "Asia/Kolkata", kJune10, times("3", "10", "PM"),
            "15 Min before", ist(kJune10, 14, 55) },
        AlertCase { "nine_pm_half_hour", "Asia/Kolkata", kJune10, times("9", "00", "PM"),
            "30 Min before", ist(kJune10, 20, 30) },
        AlertCase { "follows_the_start_not_the_end", "Asia/Kolkata", kJune10,
            times("10", "00", "AM", "10", "45", "AM"), "15 Min before", ist(kJune10, 9, 45) },
        AlertCase { "on_time", "Asia/Kolkata", kJune10, times("10", "00", "AM"), "On-Time",
            ist(kJune10, 10, 0) },
        AlertCase { "restored_hour_00", "Asia/Kolkata", kJune10, times("00", "00", "AM"),
            "1 Hr before", ist(kJune9, 23, 0) },
        AlertCase { "merged_day_text_alerts_at_start", "Asia/Kolkata", kJune10,
            times("10", "00", "AM"), "1 Day", ist(kJune10, 10, 0) }));

// 29 March 2026 skips 2:00-3:00 CET; 25 October 2026 repeats 2:00-3:00.
INSTANTIATE_TEST_SUITE_P(BerlinDaylightSaving, EventReminderAlertInstant,
    ::testing::Values(
        AlertCase { "spring_one_hour_lands_before_the_gap", "Europe/Berlin", QDate(2026, 3, 29),
            times("3", "30", "AM"), "1 Hr before", utc(QDate(2026, 3, 29), QTime(0, 30)) },
        AlertCase { "spring_half_hour_from_three", "Europe/Berlin", QDate(2026, 3, 29),
            times("3", "00", "AM"), "30 Min before", utc(QDate(2026, 3, 29), QTime(0, 30)) },
        AlertCase { "autumn_one_hour_into_the_second_two_oclock", "Europe/Berlin",
            QDate(2026, 10, 25), times("3", "15", "AM"), "1 Hr before",
            utc(QDate(2026, 10, 25), QTime(1, 15)) },
        AlertCase { "autumn_two_hours_into_the_first_two_oclock", "Europe/Berlin",
            QDate(2026, 10, 25), times("3", "15", "AM"), "2 Hrs before",
            utc(QDate(2026, 10, 25), QTime(0, 15)) },
        AlertCase { "midnight_after_autumn_change", "Europe/Berlin", QDate(2026, 10, 26),
            times("12", "00", "AM"), "2 Hrs before", utc(QDate(2026, 10, 25), QTime(21, 0)) }));

TEST(EventReminderAlertInstant, NoneHasNoInstant)
{
    // A valid start is passed, so it is the option alone that leads to the missing result.
    ScopedClock clock(utc(QDate(2026, 1, 1), QTime(0, 0)), kKolkata);
    EXPECT_FALSE(alertInstant(ist(kJune10, 10, 0), "None").has_value());
}

// ---- Start versus now ----------------------------------------------------

TEST(EventReminderStartVersusNow, TellsAnEarlierDayFromEarlierToday)
{
    // Ten past midnight in Kolkata is still the day before in UTC.
    const QDateTime now = ist(kJune10, 0, 10);
    // At this moment UTC reads 18:40 on 9 June. Yesterday's 23:50 start is 18:20 UTC on that same
    // date, so a comparison of UTC days would wrongly place it on the current day.
    ScopedClock clock(now, kKolkata);
    struct Case
    {
        const char *name;
        QDateTime start;
        Past expected;
    };
    // The row from a year ago has today's day and month, so the year has to be part of the
    // comparison. A start equal to the current moment is not past: only an earlier one is.
    const Case cases[] = {
        { "five_past_midnight_today", ist(kJune10, 0, 5), Past::EarlierToday },
        { "midnight_today", ist(kJune10, 0, 0), Past::EarlierToday },
        { "ten_to_midnight_yesterday", ist(kJune9, 23, 50), Past::EarlierDay },
        { "a_year_ago_same_day", ist(QDate(2025, 6, 10), 9, 0), Past::EarlierDay },
        { "exactly_now", now, Past::No },
        { "later_today", ist(kJune10, 9, 0), Past::No },
    };
    for (const Case &c : cases)
        EXPECT_EQ(startVersusNow(c.start, Clock::now()), c.expected) << c.name;
}

// ---- Same-day comparison of end and start --------------------------------

TEST(EventReminderCompareTimes, FollowsTheFiveSteps)
{
    ScopedClock clock(utc(QDate(2026, 1, 1), QTime(0, 0)), kKolkata);
    struct Case
    {
        EventTimeModel t;
        std::optional<Rule> expected;
    };
    // An empty optional stands for a comparison that finds nothing wrong; otherwise the broken
    // rule is returned.
    const std::optional<Rule> pass;
    // The cases centre on 12, which has to sort before 1 within its half of the day. As plain
    // numbers, 12:30 AM to 1:00 AM would look like an end before the start, and 1:00 PM to 12:30
    // PM would look fine; both are the other way round. An hour "0" must behave as 12, so 12:00 AM
    // to 0:00 AM is equal and not earlier.
    const Case cases[] = {
        { times("12", "30", "AM", "1", "00", "AM"), pass },
        { times("11", "00", "PM", "1", "00", "PM"), Rule::EndBeforeStart },
        { times("9", "00", "AM", "1", "00", "PM"), pass }, // step 1
        { times("11", "00", "AM", "12", "00", "PM"), pass },
        { times("1", "00", "PM", "9", "00", "AM"), Rule::EndBeforeStart }, // step 2
        { times("11", "00", "PM", "12", "00", "AM"), Rule::EndBeforeStart },
        { times("11", "00", "AM", "12", "00", "AM"), Rule::EndBeforeStart }, // step 3
        { times("1", "00", "PM", "12", "30", "PM"), Rule::EndBeforeStart },
        { times("11", "00", "AM", "0", "00", "AM"), Rule::EndBeforeStart }, // restored "0"
        { times("12", "00", "PM", "12", "30", "PM"), pass }, // step 5, both 12
        { times("12", "00", "AM", "1", "00", "AM"), pass }, // step 4
        { times("00", "00", "AM", "11", "00", "AM"), pass },
        { times("9", "30", "AM", "9", "15", "AM"), Rule::EndBeforeStart }, // step 5
        { times("10", "00", "AM", "9", "45", "AM"), Rule::EndBeforeStart },
        { times("9", "15", "AM", "9", "30", "AM"), pass },
        { times("9", "15", "PM", "9", "15", "PM"), Rule::EndEqualsStart },
        { times("12", "00", "AM", "0", "00", "AM"), Rule::EndEqualsStart },
        { times("12", "30", "PM", "12", "15", "PM"), Rule::EndBeforeStart },
    };
    for (const Case &c : cases) {
        Entries e;
        // Both dates are the same day because the clock times are only compared then; on different
        // days each row would pass.
        e.startDate = e.endDate = picked(kKolkata, kJune10);
        e.time = c.t;
        EXPECT_EQ(CompareStartDateEndDate(e), c.expected)
            << c.t.estart_hrs.toStdString() << ':' << c.t.estart_min.toStdString() << ' '
            << c.t.estart_time.toStdString() << " - " << c.t.eend_hrs.toStdString() << ':'
            << c.t.eend_min.toStdString() << ' ' << c.t.eend_time.toStdString();
    }
}

// The same times, 11 PM to 9 AM, give both results. They pass while the end is on 11 June and are
// refused once it falls on 10 June in Kolkata, even though the UTC date of that end is the 9th.
TEST(EventReminderCompareTimes, DifferentDaysAlwaysPass)
{
    ScopedClock clock(utc(QDate(2026, 1, 1), QTime(0, 0)), kKolkata);
    Entries e;
    e.startDate = picked(kKolkata, kJune10);
    e.endDate = picked(kKolkata, QDate(2026, 6, 11));
    e.time = times("11", "00", "PM", "9", "00", "AM");
    EXPECT_EQ(CompareStartDateEndDate(e), std::nullopt);
    // The day is read in the local zone, not from the UTC fields.
    e.endDate = utc(kJune9, QTime(20, 0)); // 10 June 01:30 in Kolkata
    EXPECT_EQ(CompareStartDateEndDate(e), Rule::EndBeforeStart);
}

// ---- The checks ----------------------------------------------------------

// Now: 10 June 2026, 2:20 PM in Kolkata.
const QDateTime kNow = ist(kJune10, 14, 20);
// These three days are relative to kNow and have to move with it: the changes below count on
// kYesterday being a past day, on kToday holding times on both sides of 2:20 PM, and on kTomorrow
// lying fully ahead.
const QDate kToday = kJune10;
const QDate kTomorrow(2026, 6, 11);
const QDate kYesterday = kJune9;

// Entries that pass every rule: tomorrow 3 PM to 4 PM, one-time, no alert.
Entries valid(Kind kind)
{
    Entries e;
    // The title differs by kind only to read naturally; neither is a placeholder, so both satisfy
    // the title rule.
    e.title = kind == Kind::Event ? "Dentist" : "Call mum";
    e.startDate = e.endDate = picked(kKolkata, kTomorrow);
    e.time = times("3", "00", "PM", "4", "00", "PM");
    return e;
}

// Moves start and end together and leaves the times alone, so that a change of day does not also
// create an event running over several days.
void on(Entries &e, QDate day)
{
    e.startDate = e.endDate = picked(kKolkata, day);
}

using Change = std::function<void(Entries &)>;

struct RefusalCase
{
    const char *name;
    Editor editor;
    Kind kind;
    // Applied to the entries from valid(). A rule placed earlier in the table must stay satisfied,
    // or that rule is reported in place of the intended one.
    Change change;
    Rule rule;
    const char *toast; // exactly as shown
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class EventReminderRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

// Runs one broken entry through the complete check and compares the rule, the verdict's text and
// the toast actually sent. The verdict and the bridge must agree, since a caller may use either.
TEST_P(EventReminderRefusal, ShowsTheFirstFailingRuleAsOneToast)
{
    const RefusalCase &c = GetParam();
    ScopedClock clock(kNow, kKolkata);
    // Has to exist before check is called, because the toast is sent during that call and read
    // back from here afterwards.
    ScriptedNativeBridge bridge;
    Entries e = valid(c.kind);
    c.change(e);

    const Verdict v = check(c.editor, c.kind, e);

    EXPECT_EQ(v.outcome, Outcome::Refused);
    EXPECT_EQ(v.refusedBy, c.rule);
    EXPECT_EQ(v.toast, QString::fromUtf8(c.toast));
    // The list must hold exactly one element, so the check has to stop at the first broken rule
    // and not report the later ones as well.
    EXPECT_EQ(toasts(bridge), QStringList { QString::fromUtf8(c.toast) });
    // A refused verdict carries no dates, even where start and alert could have been computed.
    // Callers therefore have to look at the outcome before they use them.
    EXPECT_FALSE(v.StartDt.isValid());
    EXPECT_FALSE(v.ReminderDate.isValid());
}

// Blanks alone do not count as a title; the text is judged without the spaces around it.
const Change emptyTitle = [](Entries &e) { e.title = "   "; };
// The spaces around the placeholder show that it is recognised after trimming, too.
const Change eventPlaceholder = [](Entries &e) { e.title = " Event title "; };
const Change reminderPlaceholder = [](Entries &e) { e.title = "Reminder title"; };
// Another test uses the id "Sample1", which is refused as well, so the rule does not depend on the
// underscores or on the rest of this id.
const Change sampleNote = [](Entries &e) { e.noteId = "Sample_Note_2"; };
// The id is filled in on purpose: the placeholder text alone must be enough to refuse. The next
// change is the reverse, a real text with no id.
const Change noLocation = [](Entries &e) {
    e.locationMode = true;
    e.locationText = "Select location";
    e.locationId = "loc-1";
};
const Change locationWithoutId = [](Entries &e) {
    e.locationMode = true;
    e.locationText = "Home";
};
// Relies on valid() leaving the list of weekdays empty. The recurrence is what makes that an
// error.
const Change weeklyNoDays = [](Entries &e) { e.recurrenceOption = "Weekly"; };
const Change yesterday = [](Entries &e) { on(e, kYesterday); };
// Repeating makes no difference to the new editor, which refuses this as it does a one-time item,
// but the edit control lets it through.
const Change dailyFromYesterday = [](Entries &e) {
    on(e, kYesterday);
    e.recurrenceOption = "Daily";
};
// 1 PM is before the current 2:20 PM, while the end at 4 PM is still ahead, so the start is the
// only thing wrong.
const Change earlierToday = [](Entries &e) {
    on(e, kToday);
    e.time = times("1", "00", "PM", "4", "00", "PM");
};
// Today, from 3 PM to 2 PM, which has passed.
const Change endPassedBeforeStart = [](Entries &e) {
    on(e, kToday);
    // The end is both in the past (2:00 before 2:20) and before the start. The rule on past ends
    // is tested earlier and wins. The start at 3 PM is still ahead, otherwise its own rule would
    // be reported.
    e.time = times("3", "00", "PM", "2", "00", "PM");
};
const Change endBeforeStart = [](Entries &e) { e.time = times("3", "00", "PM", "2", "00", "PM"); };
// As numbers 12 is greater than 1, yet 12:30 PM comes before 1:00 PM.
const Change endAtTwelvePm = [](Entries &e) { e.time = times("1", "00", "PM", "12", "30", "PM"); };
// 12 AM is the beginning of the chosen day, not its end. An event meant to last until midnight
// needs the following day as its end date.
const Change endAtMidnight = [](Entries &e) { e.time = times("11", "00", "AM", "12", "00", "AM"); };
const Change endEqualsStart = [](Entries &e) { e.time = times("3", "00", "PM", "3", "00", "PM"); };
// Starts 30 minutes from now with an alert an hour before.
const Change alertPassed = [](Entries &e) {
    on(e, kToday);
    e.time = times("2", "50", "PM", "3", "50", "PM");
    // 2:50 PM minus one hour is 1:50 PM, half an hour before the current time, although the start
    // itself is still ahead.
    e.reminderOption = "1 Hr before";
};
const Change untilTheDayBefore = [](Entries &e) {
    // The Until date is only examined while its row is shown, so without this flag the change
    // would break nothing.
    e.untilShown = true;
    e.recurrenceOption = "Daily";
    e.untilDate = picked(kKolkata, kToday);
};
// Clears both dates. For a reminder this is a rule of its own, tested before the rules that need a
// start to compare with.
const Change noStartDate = [](Entries &e) { e.startDate = e.endDate = QDateTime(); };

constexpr Editor N = Editor::New;
constexpr Editor E = Editor::Edit;
constexpr Kind EV = Kind::Event;
constexpr Kind RM = Kind::Reminder;

// The line breaks at both ends belong to the text and are compared as well; the new editor's
// shorter messages have none.
const char *const kPastStartText
    = "\nTovra doesn't mind about past..select current or future date for start date of event.\n";
const char *const kPastEndText
    = "\nTovra doesn't mind about past..select current or future date for end date of event.\n";
const char *const kOnlyFutureText
    = "\nTovra can only capture events in future..select a future time.\n";
const char *const kWeekDayText = "\nHmm.. Tovra needs a day of the week to remind\n";
const char *const kSampleText = "\nOops.. Tovra's sample notes are Read Only\n";
const char *const kLocationText = "\nAah.. Tovra needs a location for the reminder !!\n";

// Most rules speak differently in the two editors, so each pair is listed with its exact text. In
// the edit control a single rule even has two wordings: an end at 12:30 PM after a 1 PM start
// reads "the end time can't be", while an end at 12 AM or an ordinary earlier hour reads "End time
// can't be". The rule in the verdict is the same, so only the toast tells them apart.
INSTANTIATE_TEST_SUITE_P(EventRules, EventReminderRefusal,
    ::testing::Values(RefusalCase { "new_empty_title", N, EV, emptyTitle, Rule::Title,
                          "\nAah.. Tovra needs a title for the event !!\n" },
        RefusalCase { "new_placeholder_title", N, EV, eventPlaceholder, Rule::Title,
            "\nAah.. Tovra needs a title for the event !!\n" },
        RefusalCase { "new_no_location", N, EV, noLocation, Rule::Location, kLocationText },
        RefusalCase {
            "new_location_without_id", N, EV, locationWithoutId, Rule::Location, kLocationText },
        RefusalCase {
            "new_weekly_without_days", N, EV, weeklyNoDays, Rule::WeekDays, kWeekDayText },
        RefusalCase {
            "new_start_yesterday", N, EV, yesterday, Rule::StartOnPastDay, kPastStartText },
        RefusalCase { "new_repeating_start_yesterday", N, EV, dailyFromYesterday,
            Rule::StartOnPastDay, kPastStartText },
        RefusalCase { "new_start_earlier_today", N, EV, earlierToday, Rule::StartEarlierToday,
            kOnlyFutureText },
        RefusalCase { "new_passed_end_before_start", N, EV, endPassedBeforeStart, Rule::EndInPast,
            kPastEndText },
        RefusalCase { "new_end_before_start", N, EV, endBeforeStart, Rule::EndBeforeStart,
            "End time should not preceed the start time" },
        RefusalCase { "new_end_at_twelve_pm", N, EV, endAtTwelvePm, Rule::EndBeforeStart,
            "End time should not preceed the start time" },
        RefusalCase { "new_end_at_midnight", N, EV, endAtMidnight, Rule::EndBeforeStart,
            "End time should not preceed the start time" },
        RefusalCase { "new_end_equals_start", N, EV, endEqualsStart, Rule::EndEqualsStart,
            "An event can not start and end at the same date/time" },
        RefusalCase { "new_alert_passed", N, EV, alertPassed, Rule::AlertInPast,
            "Alert time should be a future time" },
        RefusalCase { "new_until_before_start", N, EV, untilTheDayBefore, Rule::UntilBeforeStart,
            "Until date can not be less than start date" },
        RefusalCase { "edit_sample_note", E, EV, sampleNote, Rule::SampleNote, kSampleText },
        RefusalCase { "edit_empty_title", E, EV, emptyTitle, Rule::Title,
            "\nAah.. Tovra needs a title for the event...\n" },
        RefusalCase { "edit_placeholder_title", E, EV, eventPlaceholder, Rule::Title,
            "\nAah.. Tovra needs a title for the event...\n" },
        RefusalCase {
            "edit_weekly_without_days", E, EV, weeklyNoDays, Rule::WeekDays, kWeekDayText },
        RefusalCase {
            "edit_start_yesterday", E, EV, yesterday, Rule::StartOnPastDay, kPastStartText },
        RefusalCase { "edit_start_earlier_today", E, EV, earlierToday, Rule::StartEarlierToday,
            kOnlyFutureText },
        RefusalCase { "edit_passed_end_before_start", E, EV, endPassedBeforeStart, Rule::EndInPast,
            kPastEndText },
        RefusalCase { "edit_end_before_start", E, EV, endBeforeStart, Rule::EndBeforeStart,
            "\nAah.. End time can't be before start time...\n" },
        RefusalCase { "edit_end_at_twelve_pm", E, EV, endAtTwelvePm, Rule::EndBeforeStart,
            "\nAah.. the end time can't be before start time...\n" },
        RefusalCase { "edit_end_at_midnight", E, EV, endAtMidnight, Rule::EndBeforeStart,
            "\nAah.. End time can't be before start time...\n" },
        RefusalCase { "edit_end_equals_start", E, EV, endEqualsStart, Rule::EndEqualsStart,
            "\nAah.. an event can't start and end on the same date/time\n" },
        RefusalCase { "edit_alert_passed", E, EV, alertPassed, Rule::AlertInPast,
            "\nTovra take you back in time..please select a future time to alert\n" },
        RefusalCase { "edit_until_before_start", E, EV, untilTheDayBefore, Rule::UntilBeforeStart,
            "\nAah.. Until date cannot be before start date...\n" }));

// The reminder texts are not the event texts with one word changed: a weekly reminder without days
// reads differently in the new editor, and a start on a past day has its own sentence there. In
// contrast to events, a missing start date is refused by name, and no row concerns an end or an
// alert.
INSTANTIATE_TEST_SUITE_P(ReminderRules, EventReminderRefusal,
    ::testing::Values(RefusalCase { "new_empty_title", N, RM, emptyTitle, Rule::Title,
                          "\nAah.. Tovra needs a title for the reminder !!\n" },
        RefusalCase { "new_placeholder_title", N, RM, reminderPlaceholder, Rule::Title,
            "\nAah.. Tovra needs a title for the reminder !!\n" },
        // Only the reminder's own placeholder counts as no title.
        RefusalCase { "new_event_placeholder_is_a_title", N, RM,
            [](Entries &e) {
                e.title = "Event title";
                // Adds a fault that is tested after the title. Being refused for the start day
                // proves that the title rule was passed, which a plain pass or refusal would not
                // show.
                on(e, kYesterday);
            },
            Rule::StartOnPastDay, "Start date should be a future date" },
        RefusalCase { "new_no_location", N, RM, noLocation, Rule::Location, kLocationText },
        RefusalCase { "new_no_start_date", N, RM, noStartDate, Rule::NoStartDate,
            "Reminder needs a start date" },
        RefusalCase { "new_until_before_start", N, RM, untilTheDayBefore, Rule::UntilBeforeStart,
            "Until date can not be less than the start date" },
        RefusalCase { "new_weekly_without_days", N, RM, weeklyNoDays, Rule::WeekDays,
            "Select atleast one of the days" },
        RefusalCase { "new_start_yesterday", N, RM, yesterday, Rule::StartOnPastDay,
            "Start date should be a future date" },
        RefusalCase { "new_repeating_start_yesterday", N, RM, dailyFromYesterday,
            Rule::StartOnPastDay, "Start date should be a future date" },
        RefusalCase { "new_start_earlier_today", N, RM, earlierToday, Rule::StartEarlierToday,
            "Start time should be a future time" },
        RefusalCase { "edit_sample_note", E, RM, sampleNote, Rule::SampleNote, kSampleText },
        RefusalCase { "edit_placeholder_title", E, RM, reminderPlaceholder, Rule::Title,
            "\nAah.. Tovra needs a title for the reminder...\n" },
        RefusalCase { "edit_no_start_date", E, RM, noStartDate, Rule::NoStartDate,
            "\nTovra needs a date to start reminding\n" },
        RefusalCase { "edit_until_before_start", E, RM, untilTheDayBefore, Rule::UntilBeforeStart,
            "\nAah.. Until date can't be before the start date\n" },
        RefusalCase {
            "edit_weekly_without_days", E, RM, weeklyNoDays, Rule::WeekDays, kWeekDayText },
        // A past day and earlier today read alike in the edit control.
        RefusalCase {
            "edit_start_yesterday", E, RM, yesterday, Rule::StartOnPastDay, kOnlyFutureText },
        RefusalCase { "edit_start_earlier_today", E, RM, earlierToday, Rule::StartEarlierToday,
            kOnlyFutureText }));

// Entries that break two rules: the one tested first is shown.
INSTANTIATE_TEST_SUITE_P(FirstFailingWins, EventReminderRefusal,
    ::testing::Values(RefusalCase { "event_title_before_weekdays", N, EV,
                          [](Entries &e) {
                              // Two faults at once, both of which are refused on their own in the
                              // tables above. Applying them in this or the reverse order makes no
                              // difference; the rule table decides which is reported.
                              emptyTitle(e);
                              weeklyNoDays(e);
                          },
                          Rule::Title, "\nAah.. Tovra needs a title for the event !!\n" },
        RefusalCase { "event_sample_before_title", E, EV,
            [](Entries &e) {
                sampleNote(e);
                emptyTitle(e);
            },
            Rule::SampleNote, kSampleText },
        RefusalCase { "event_weekdays_before_until", N, EV,
            [](Entries &e) {
                // The same two faults appear again below for a reminder with the opposite result:
                // events test the weekdays before the Until date, reminders the Until date first.
                untilTheDayBefore(e);
                weeklyNoDays(e);
            },
            Rule::WeekDays, kWeekDayText },
        RefusalCase { "reminder_until_before_weekdays", N, RM,
            [](Entries &e) {
                untilTheDayBefore(e);
                weeklyNoDays(e);
            },
            Rule::UntilBeforeStart, "Until date can not be less than the start date" },
        RefusalCase { "reminder_weekdays_before_past_start", E, RM,
            [](Entries &e) {
                yesterday(e);
                e.recurrenceOption = "Weekly";
            },
            Rule::WeekDays, kWeekDayText },
        RefusalCase { "event_past_day_before_past_end", N, EV,
            [](Entries &e) {
                // An end at 2 PM yesterday, before a 3 PM start, breaks three event rules: the
                // past start day, the past end and the order of the times. The past start day is
                // tested first of these.
                yesterday(e);
                e.time = times("3", "00", "PM", "2", "00", "PM");
            },
            Rule::StartOnPastDay, kPastStartText },
        RefusalCase { "event_alert_before_until", N, EV,
            [](Entries &e) {
                alertPassed(e);
                e.untilShown = true;
                // Earlier than the start, which alertPassed has put on today, so the Until rule
                // would refuse as well if the alert rule did not come first.
                e.untilDate = picked(kKolkata, kYesterday);
            },
            Rule::AlertInPast, "Alert time should be a future time" }));

// ---- What passes ---------------------------------------------------------

class EventReminderPass : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the clock starts at kNow again and the
    // bridge has no toasts from another test. Within one test the toasts add up over its calls.
    ScopedClock clock { kNow, kKolkata };
    ScriptedNativeBridge bridge;
};

TEST_F(EventReminderPass, EventCarriesItsInstants)
{
    struct Case
    {
        // Exactly the texts the editors offer or store; "1 Day" is one that the offset does not
        // read and that therefore alerts at the start.
        const char *option;
        bool alert;
        QDateTime reminder;
    };
    const Case cases[] = {
        { "15 Min before", true, ist(kTomorrow, 9, 45) },
        { "On-Time", true, ist(kTomorrow, 10, 0) },
        { "1 Day", true, ist(kTomorrow, 10, 0) },
        { "None", false, QDateTime() },
    };
    for (const Case &c : cases) {
        Entries e = valid(Kind::Event);
        e.time = times("10", "00", "AM", "10", "45", "AM");
        e.reminderOption = c.option;
        // Both editors must give the same verdict for entries that break no rule; they differ in
        // what they refuse, not in how they compute the instants.
        for (Editor editor : { Editor::New, Editor::Edit }) {
            const Verdict v = check(editor, Kind::Event, e);
            EXPECT_EQ(v.outcome, Outcome::Dated) << c.option;
            EXPECT_EQ(v.StartDt, ist(kTomorrow, 10, 0)) << c.option;
            EXPECT_EQ(v.EndDt, ist(kTomorrow, 10, 45)) << c.option;
            EXPECT_EQ(v.Alert, c.alert) << c.option;
            // Without an alert both sides are invalid, and two invalid QDateTimes compare equal,
            // so this line covers the "None" row too.
            EXPECT_EQ(v.ReminderDate, c.reminder) << c.option;
            // The verdict hands back the moment it was checked against, so a caller can go on with
            // that one and need not read the clock again.
            EXPECT_EQ(v.now, kNow);
            EXPECT_TRUE(v.toast.isEmpty());
        }
    }
    EXPECT_TRUE(toasts(bridge).isEmpty());
}

TEST_F(EventReminderPass, ReminderEndsAndAlertsAtItsStart)
{
    Entries e = valid(Kind::Reminder);
    // The end fields are empty because a reminder has none. They must not be read or lead to a
    // refusal; the end is set to the start.
    e.time = times("12", "00", "AM", "", "", "");
    e.reminderOption = "2 Hrs before"; // not read for a reminder
    const Verdict v = check(Editor::New, Kind::Reminder, e);
    EXPECT_EQ(v.outcome, Outcome::Dated);
    EXPECT_EQ(v.StartDt, ist(kTomorrow, 0, 0));
    EXPECT_EQ(v.EndDt, v.StartDt);
    EXPECT_TRUE(v.Alert);
    EXPECT_EQ(v.ReminderDate, v.StartDt);
    EXPECT_TRUE(toasts(bridge).isEmpty());
}

TEST_F(EventReminderPass, EditControlLetsRepeatingItemsInThePastThrough)
{
    struct Case
    {
        const char *name;
        Kind kind;
        Change change;
        // The expected alert. For the events without an option it stays invalid, while a reminder
        // alerts at its start, even when that has passed.
        QDateTime reminder;
    };
    const Case cases[] = {
        { "event_started_yesterday", Kind::Event, dailyFromYesterday, QDateTime() },
        { "event_started_earlier_today", Kind::Event,
            [](Entries &e) {
                earlierToday(e);
                e.recurrenceOption = "Monthly";
            },
            QDateTime() },
        { "event_ended_today", Kind::Event,
            [](Entries &e) {
                on(e, kToday);
                // Start and end are both before 2:20 PM, so this covers the rule on past ends as
                // well as the one on past starts, each of which would refuse a one-time event.
                e.time = times("1", "00", "PM", "2", "00", "PM");
                e.recurrenceOption = "Every < x > Days";
            },
            QDateTime() },
        // The alert keeps its past instant; the editor moves it on.
        { "event_alert_passed", Kind::Event,
            [](Entries &e) {
                // The start at 2:50 PM is still ahead; only the alert at 1:50 PM has passed. A
                // repeating event keeps that instant in its verdict.
                alertPassed(e);
                e.recurrenceOption = "Yearly";
            },
            ist(kToday, 13, 50) },
        { "reminder_started_yesterday", Kind::Reminder, dailyFromYesterday,
            ist(kYesterday, 15, 0) },
        { "weekly_reminder_with_days", Kind::Reminder,
            [](Entries &e) {
                yesterday(e);
                e.recurrenceOption = "Weekly";
                // With days chosen, the weekday rule is satisfied, and only the past start is left
                // for the edit control to let through.
                e.weekDays = QStringList { "Mon", "Thur" };
            },
            ist(kYesterday, 15, 0) },
    };
    for (const Case &c : cases) {
        Entries e = valid(c.kind);
        c.change(e);
        const Verdict v = check(Editor::Edit, c.kind, e);
        EXPECT_EQ(v.outcome, Outcome::Dated) << c.name << ": " << v.toast.toStdString();
        EXPECT_EQ(v.ReminderDate, c.reminder) << c.name;
        // The new editor refuses the same entries.
        EXPECT_EQ(check(Editor::New, c.kind, e).outcome, Outcome::Refused) << c.name;
    }
}

TEST_F(EventReminderPass, UntilRuleComparesTheDatesAsHeld)
{
    struct Case
    {
        const char *name;
        bool shown;
        QDateTime until;
        bool passes;
    };
    // Both dates normally carry 23:59:59, so an Until date on the start day is equal and passes.
    // Only an earlier one is refused, and since the whole value is compared, 23:59:58 on that same
    // day is already too early. An Until date that is hidden or not set is ignored.
    const Case cases[] = {
        { "on_the_start_day", true, picked(kKolkata, kTomorrow), true },
        { "a_day_later", true, picked(kKolkata, QDate(2026, 6, 12)), true },
        { "a_day_earlier", true, picked(kKolkata, kToday), false },
        { "a_second_earlier", true, local(kKolkata, kTomorrow, QTime(23, 59, 58)), false },
        { "row_hidden", false, picked(kKolkata, kToday), true },
        { "not_set", true, QDateTime(), true },
    };
    for (Kind kind : { Kind::Event, Kind::Reminder }) {
        for (const Case &c : cases) {
            Entries e = valid(kind);
            // The Until date belongs to a repeating item. The start is tomorrow, so no rule on
            // past dates interferes in either editor.
            e.recurrenceOption = "Daily";
            e.untilShown = c.shown;
            e.untilDate = c.until;
            EXPECT_EQ(check(Editor::New, kind, e).passed(), c.passes) << c.name;
            EXPECT_EQ(check(Editor::Edit, kind, e).passed(), c.passes) << c.name;
        }
    }
}

TEST_F(EventReminderPass, LocationItemsSkipTheDatedRules)
{
    // Entries that the dated rules refuse.
    Entries e = valid(Kind::Event);
    // The start in the past and the missing weekdays would each refuse a dated item. Getting
    // through therefore proves that those rules were not applied at all.
    yesterday(e);
    weeklyNoDays(e);

    Entries chosen = e;
    // In the new editor a location item is recognised by this mode together with a chosen
    // location, that is, a real text and an id.
    chosen.locationMode = true;
    chosen.locationText = "Home";
    chosen.locationId = "loc-1";
    EXPECT_EQ(check(Editor::New, Kind::Event, chosen).outcome, Outcome::LocationItem);
    EXPECT_EQ(check(Editor::New, Kind::Reminder, chosen).outcome, Outcome::LocationItem);

    Entries bound = e;
    // The edit control goes by this flag instead; no text or id is filled in here.
    bound.locationBound = true;
    EXPECT_EQ(check(Editor::Edit, Kind::Reminder, bound).outcome, Outcome::LocationItem);
    // The edit control's sample rule still comes first.
    bound.noteId = "Sample1";
    EXPECT_EQ(check(Editor::Edit, Kind::Reminder, bound).outcome, Outcome::Refused);
    // The list covers the calls made so far, so this also shows that the three location items
    // before it sent no toast.
    EXPECT_EQ(toasts(bridge), QStringList { kSampleText });

    // The new editor has no sample rule and the edit control no location rule.
    Entries sample = valid(Kind::Event);
    sample.noteId = "Sample1";
    EXPECT_EQ(check(Editor::New, Kind::Event, sample).outcome, Outcome::Dated);
    Entries unbound = valid(Kind::Event);
    // These are the values that the new editor refuses for lack of a location. The edit control
    // ignores them and checks the item as a dated one.
    unbound.locationMode = true;
    unbound.locationText = "Select location";
    EXPECT_EQ(check(Editor::Edit, Kind::Event, unbound).outcome, Outcome::Dated);
}

TEST_F(EventReminderPass, ValidationAloneLeavesTheHandlerRulesOut)
{
    Entries e = valid(Kind::Event);
    // An empty title and a sample note are each refused by check in the edit control. The two
    // validation functions do not look at them, so calling these alone does not protect a sample
    // note.
    e.title = "";
    e.noteId = "Sample1";
    EXPECT_EQ(eventValidation(Editor::Edit, e).outcome, Outcome::Dated);
    EXPECT_EQ(reminderValidation(Editor::Edit, e).outcome, Outcome::Dated);
    yesterday(e);
    // The same entries go to both validations, and the rules on dates do apply there, including
    // the toast. The two passing calls before added nothing to the list.
    EXPECT_EQ(reminderValidation(Editor::New, e).refusedBy, Rule::StartOnPastDay);
    EXPECT_EQ(toasts(bridge), QStringList { "Start date should be a future date" });
}

TEST_F(EventReminderPass, AStartAtNowIsNotInThePast)
{
    Entries e = valid(Kind::Reminder);
    on(e, kToday);
    // Exactly kNow. The comparison is strict, so a start at the current moment passes, and 2:19
    // PM, a minute earlier, is the first to be refused. It counts as earlier today and not as a
    // past day.
    e.time = times("2", "20", "PM");
    EXPECT_EQ(check(Editor::New, Kind::Reminder, e).outcome, Outcome::Dated);
    e.time = times("2", "19", "PM");
    EXPECT_EQ(check(Editor::New, Kind::Reminder, e).refusedBy, Rule::StartEarlierToday);
}

// Two hours before 3:30 AM on 29 March is 0:30 AM in Berlin: the skipped
// hour is not counted.
TEST(EventReminderChecksAcrossDaylightSaving, AlertIsTwoHoursOfElapsedTimeBefore)
{
    // Noon on the day before the change, so that start and alert both lie ahead and no rule on
    // past times refuses the entries.
    ScopedClock clock(QDateTime(QDate(2026, 3, 28), QTime(12, 0), QTimeZone(kBerlin)), kBerlin);
    ScriptedNativeBridge bridge;
    Entries e = valid(Kind::Event);
    e.startDate = e.endDate = picked(kBerlin, QDate(2026, 3, 29));
    e.time = times("3", "30", "AM", "4", "00", "AM");
    e.reminderOption = "2 Hrs before";
    const Verdict v = check(Editor::New, Kind::Event, e);
    ASSERT_EQ(v.outcome, Outcome::Dated) << v.toast.toStdString();
    // 3:30 AM is summer time, UTC+2, hence 1:30 UTC. Two hours earlier is 23:30 UTC on the 28th,
    // which is 0:30 AM on the 29th at UTC+1. Subtracting on the wall clock would give 1:30 AM,
    // only one real hour before the start.
    EXPECT_EQ(v.StartDt.toUTC(), utc(QDate(2026, 3, 29), QTime(1, 30)));
    EXPECT_EQ(v.ReminderDate.toUTC(), utc(QDate(2026, 3, 28), QTime(23, 30)));
    EXPECT_EQ(v.ReminderDate.toTimeZone(QTimeZone(kBerlin)).time(), QTime(0, 30));
}

// ---- The tables themselves -----------------------------------------------

TEST(EventReminderRuleTables, ListTheRulesInTheOrderTested)
{
    // Reduces a table to its rule names, so the comparison below covers their order and their
    // number but not the conditions or texts.
    auto order = [](const QList<RuleRow> &rows) {
        QList<Rule> out;
        for (const RuleRow &row : rows)
            out << row.rule;
        return out;
    };
    // The order is behaviour: the first broken rule is the one the user sees, so moving a row
    // changes which toast appears for entries with several faults. The sample rule and the
    // location rule are both listed although each concerns only one of the editors.
    EXPECT_EQ(order(eventRules()),
        (QList<Rule> { Rule::SampleNote, Rule::Title, Rule::Location, Rule::WeekDays,
            Rule::StartOnPastDay, Rule::StartEarlierToday, Rule::EndInPast, Rule::EndBeforeStart,
            Rule::EndEqualsStart, Rule::AlertInPast, Rule::UntilBeforeStart }));
    // Differs from the event table on purpose of its content: no end and no alert rules, an added
    // rule for a missing start date, and the Until date ahead of the weekdays. A new rule has to
    // be placed in each table separately and added to these lists.
    EXPECT_EQ(order(reminderRules()),
        (QList<Rule> { Rule::SampleNote, Rule::Title, Rule::Location, Rule::NoStartDate,
            Rule::UntilBeforeStart, Rule::WeekDays, Rule::StartOnPastDay,
            Rule::StartEarlierToday }));
}

} // namespace
