/*
 * Checks which days a stored event or list falls on, and how a week that starts on Sunday is laid
 * out as rows with headings, times and due texts. Small builders make rows in the shape of the
 * week query. Tables of cases then pass them either to fallsOn, one day at a time, or to expand
 * with a fixed now. The day results are also held against WeekWalkOracle, a second day test with
 * the same signature, first on the written table and then on generated series. Dates are
 * wall-clock times in Berlin unless a test passes another zone.
 */
#include "com/utils/WeekExpansion.h"

#include "clock/Clock.h"
#include "support/QtPrinters.h"
#include "support/WeekWalkOracle.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Berlin changes its clocks on 30 March and 26 October 2025; the two cases about the DST gap and
// the repeated hour need a zone that does so.
const QTimeZone kBerlin("Europe/Berlin");

// Malformed text gives an invalid QDate and no error, so the tables must spell dates in full, as
// in 2025-06-01.
QDate day(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

QDateTime at(const char *isoLocal, const QTimeZone &zone = kBerlin)
{
    // Text without an offset is parsed as the machine's local time. Only its date and clock time
    // are kept and then set in the zone asked for, so 08:00 means 08:00 there.
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
    return QDateTime(t.date(), t.time(), zone);
}

// An event row as the week query gives it; until defaults to the start.
QVariantMap event(int code, const char *start, const char *end = nullptr,
    const char *until = nullptr, const QVariant &every = 1, const QString &days = QString(),
    const QTimeZone &zone = kBerlin)
{
    // The title holds the code and the start, the id the start alone. Rows with different starts
    // can therefore be told apart, which the test of the week's row order relies on.
    return {
        { "EventReminderType", "Event" },
        { "EventReminderTitle", QString("E %1 %2").arg(code).arg(start) },
        { "UEventReminderID", QString("ID-%1").arg(start) },
        { "StartDate", at(start, zone) },
        { "EndDate", at(end ? end : start, zone) },
        { "UntilDate", at(until ? until : start, zone) },
        { "FrequencyID", code },
        { "FrequencyValue", every },
        { "SelectedWeekDays", days },
    };
}

// Start, end and until are the same moment and the code is 1, so a list falls on its due day
// alone. The tests pass midnight as the due time, although the row then shows 11:59 pm.
QVariantMap todo(const char *due, int items = 0, int ticked = 0)
{
    QVariantList list;
    for (int i = 0; i < items; ++i)
        list.append(QVariantMap { { "Status", i < ticked } });
    return {
        { "EventReminderType", "TODO" },
        { "TodoTitle", "List" },
        { "UTodoID", "T1" },
        { "StartDate", at(due) },
        { "EndDate", at(due) },
        { "UntilDate", at(due) },
        { "FrequencyID", 1 },
        { "TodoItems", list },
    };
}

// Asks about each day from from to to, both included. Comparing the whole list thus also proves
// that the days between the hits are empty. A series start that lies before the window is not
// reported, as with the yearly cases that begin on 29 February 2024 but are read from 1 March.
QList<QDate> hits(
    const QVariantMap &row, const QDate &from, const QDate &to, const QTimeZone &zone = kBerlin)
{
    QList<QDate> out;
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (WeekExpansion::fallsOn(row, d, zone))
            out.append(d);
    return out;
}

QList<QDate> dates(std::initializer_list<const char *> isos)
{
    QList<QDate> out;
    for (const char *iso : isos)
        out.append(day(iso));
    return out;
}

// Until is inclusive by date: the daily case ends at midnight on 2100-01-01 and still shows on
// that day. Steps of 0 or below count as 1, so every -3 weeks gives 10, 17 and 24 June. Codes 0
// and 16 lie just outside the known range and hit nothing.
TEST(WeekExpansion, DayTestOfEveryCode)
{
    // Codes 4 and 5 skip a month or year that lacks the day, while 8, 9, 13 and 14 carry the
    // surplus over and go on from there. Code 8 from 31 January 2025 reaches "31 February", three
    // days past the 28th, so it lands on 3 March and then stays on the 3rd. In leap year 2024 the
    // surplus is two days, giving 2 March. Code 9 from 29 February 2096 with step 4 meets the
    // common year 2100, moves to 1 March and keeps it in 2104, although that is a leap year.
    struct Case
    {
        const char *name;
        // Weekday lists count from Sunday as 0, so "1,3" is Monday and Wednesday. An entry of 7 is
        // not another Sunday, and an empty list must not turn into 0. For codes 10 and 15 the
        // count begins at the first listed weekday on or after the start: from Friday 13 June, "3"
        // with step 2 gives 18 June, 2 July and 16 July.
        QVariantMap row;
        // Both ends of the window are tested days. It reaches past the series on at least one side
        // in many cases, so that a hit before the start or after until would show up.
        const char *from, *to;
        QList<QDate> expected;
    } cases[] = {
        { "one-time spanning three days", event(1, "2025-06-16T22:00", "2025-06-18T02:00"),
            "2025-06-14", "2025-06-21", dates({ "2025-06-16", "2025-06-17", "2025-06-18" }) },
        { "daily up to until 2100-01-01",
            event(2, "2099-12-30T08:00", "2099-12-30T09:00", "2100-01-01T00:00"), "2099-12-28",
            "2100-01-05", dates({ "2099-12-30", "2099-12-31", "2100-01-01" }) },
        { "weekly on Mondays and Wednesdays",
            event(3, "2025-06-11T08:00", "2025-06-11T09:00", "2025-06-25T08:00", 1, "1,3"),
            "2025-06-01", "2025-06-30",
            dates({ "2025-06-11", "2025-06-16", "2025-06-18", "2025-06-23", "2025-06-25" }) },
        { "weekly entries that name no weekday",
            event(3, "2025-06-01T08:00", "2025-06-01T09:00", "2025-06-30T08:00", 1,
                " 1,x,,3.5,7,-1,3.0"),
            "2025-06-01", "2025-06-14",
            dates({ "2025-06-02", "2025-06-04", "2025-06-09", "2025-06-11" }) },
        { "weekly with an empty list is not Sunday",
            event(3, "2025-06-01T08:00", "2025-06-01T09:00", "2025-06-30T08:00", 1, ""),
            "2025-06-01", "2025-06-30", {} },
        { "monthly from the 31st only in months with a 31st",
            event(4, "2025-01-31T08:00", "2025-01-31T09:00", "2025-06-30T08:00"), "2025-01-01",
            "2025-06-30", dates({ "2025-01-31", "2025-03-31", "2025-05-31" }) },
        { "yearly from 29 February only in leap years",
            event(5, "2024-02-29T08:00", "2024-02-29T09:00", "2033-01-01T08:00"), "2024-03-01",
            "2032-12-31", dates({ "2028-02-29", "2032-02-29" }) },
        { "yearly ending in another month never shows",
            event(5, "2025-12-31T23:30", "2026-01-01T00:30", "2030-12-31T23:30"), "2025-12-01",
            "2027-01-31", {} },
        { "every 3 days", event(6, "2025-06-10T08:00", "2025-06-10T09:00", "2025-06-20T08:00", 3),
            "2025-06-01", "2025-06-30",
            dates({ "2025-06-10", "2025-06-13", "2025-06-16", "2025-06-19" }) },
        { "every 0 days counts as every day",
            event(6, "2025-06-10T08:00", "2025-06-10T09:00", "2025-06-12T08:00", 0), "2025-06-01",
            "2025-06-30", dates({ "2025-06-10", "2025-06-11", "2025-06-12" }) },
        { "every -3 weeks counts as every week",
            event(7, "2025-06-10T08:00", "2025-06-10T09:00", "2025-06-30T08:00", -3), "2025-06-01",
            "2025-06-30", dates({ "2025-06-10", "2025-06-17", "2025-06-24" }) },
        { "every 2 weeks", event(7, "2025-06-10T08:00", "2025-06-10T09:00", "2025-07-30T08:00", 2),
            "2025-06-01", "2025-07-31",
            dates({ "2025-06-10", "2025-06-24", "2025-07-08", "2025-07-22" }) },
        { "every month from 31 January drifts to the 3rd",
            event(8, "2025-01-31T08:00", "2025-01-31T09:00", "2025-06-30T08:00", 1), "2025-01-01",
            "2025-06-30",
            dates({ "2025-01-31", "2025-03-03", "2025-04-03", "2025-05-03", "2025-06-03" }) },
        { "every month from 31 January of a leap year",
            event(8, "2024-01-31T08:00", "2024-01-31T09:00", "2024-04-30T08:00", 1), "2024-01-01",
            "2024-04-30", dates({ "2024-01-31", "2024-03-02", "2024-04-02" }) },
        { "every month from the 30th",
            event(8, "2025-01-30T08:00", "2025-01-30T09:00", "2025-04-30T08:00", 1), "2025-01-01",
            "2025-04-30", dates({ "2025-01-30", "2025-03-02", "2025-04-02" }) },
        { "every month from the 29th of a leap January",
            event(8, "2024-01-29T08:00", "2024-01-29T09:00", "2024-04-30T08:00", 1), "2024-01-01",
            "2024-04-30", dates({ "2024-01-29", "2024-02-29", "2024-03-29", "2024-04-29" }) },
        { "every 6 months from 31 January never carries",
            event(8, "2025-01-31T08:00", "2025-01-31T09:00", "2027-02-28T08:00", 6), "2025-01-01",
            "2027-02-28",
            dates({ "2025-01-31", "2025-07-31", "2026-01-31", "2026-07-31", "2027-01-31" }) },
        { "every 0 months counts as every month",
            event(8, "2025-05-15T08:00", "2025-05-15T09:00", "2025-07-31T08:00", 0), "2025-05-01",
            "2025-07-31", dates({ "2025-05-15", "2025-06-15", "2025-07-15" }) },
        { "every year from 29 February goes on from 1 March",
            event(9, "2024-02-29T08:00", "2024-02-29T09:00", "2028-12-31T08:00", 1), "2024-03-01",
            "2028-12-31", dates({ "2025-03-01", "2026-03-01", "2027-03-01", "2028-03-01" }) },
        { "every 4 years from 29 February 2096 carries in 2100",
            event(9, "2096-02-29T08:00", "2096-02-29T09:00", "2110-01-01T08:00", 4), "2096-03-01",
            "2109-12-31", dates({ "2100-03-01", "2104-03-01", "2108-03-01" }) },
        { "every 2nd Wednesday from a Friday",
            event(10, "2025-06-13T08:00", "2025-06-13T09:00", "2025-07-20T08:00", 2, "3"),
            "2025-06-01", "2025-07-31", dates({ "2025-06-18", "2025-07-02", "2025-07-16" }) },
        { "every Wednesday, step 0 counts as 1",
            event(10, "2025-06-13T08:00", "2025-06-13T09:00", "2025-07-02T08:00", 0, "3"),
            "2025-06-01", "2025-07-31", dates({ "2025-06-18", "2025-06-25", "2025-07-02" }) },
        { "weekday walk with no weekday",
            event(10, "2025-06-13T08:00", "2025-06-13T09:00", "2025-07-20T08:00", 1, ""),
            "2025-06-01", "2025-07-31", {} },
        { "alternate day", event(11, "2025-06-29T08:00", "2025-06-29T09:00", "2025-07-05T08:00"),
            "2025-06-01", "2025-07-31",
            dates({ "2025-06-29", "2025-07-01", "2025-07-03", "2025-07-05" }) },
        { "alternate week", event(12, "2025-06-29T08:00", "2025-06-29T09:00", "2025-07-31T08:00"),
            "2025-06-01", "2025-07-31", dates({ "2025-06-29", "2025-07-13", "2025-07-27" }) },
        { "alternate month from 31 August",
            event(13, "2025-08-31T08:00", "2025-08-31T09:00", "2026-06-01T08:00"), "2025-08-01",
            "2026-06-01",
            dates({ "2025-08-31", "2025-10-31", "2025-12-31", "2026-03-03", "2026-05-03" }) },
        { "alternate year from 29 February",
            event(14, "2024-02-29T08:00", "2024-02-29T09:00", "2031-01-01T08:00"), "2024-03-01",
            "2030-12-31", dates({ "2026-03-01", "2028-03-01", "2030-03-01" }) },
        { "alternate Sunday from a Sunday",
            event(15, "2025-06-01T08:00", "2025-06-01T09:00", "2025-06-30T08:00", 1, "0"),
            "2025-06-01", "2025-06-30", dates({ "2025-06-01", "2025-06-15", "2025-06-29" }) },
        { "unknown code 0", event(0, "2025-06-10T08:00", "2025-06-10T09:00", "2025-06-20T08:00"),
            "2025-06-01", "2025-06-30", {} },
        { "unknown code 16", event(16, "2025-06-10T08:00", "2025-06-10T09:00", "2025-06-20T08:00"),
            "2025-06-01", "2025-06-30", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is compared as a whole, so a missing day, an extra day and a wrong order all
        // fail.
        EXPECT_EQ(hits(c.row, day(c.from), day(c.to)), c.expected);
        // The step-by-step walk agrees.
        QList<QDate> walked;
        // The walk has to pass the same hand-written days, because the generated test further down
        // has no expected dates of its own and takes the walk's answer as the measure.
        for (QDate d = day(c.from); d <= day(c.to); d = d.addDays(1))
            if (WeekWalkOracle::fallsOn(c.row, d, kBerlin))
                walked.append(d);
        EXPECT_EQ(walked, c.expected);
    }
}

// The dates are read in the zone given: an instant stored as 20:00 UTC is the
// next morning east of UTC.
TEST(WeekExpansion, DaysAndTimesFollowTheZone)
{
    const QTimeZone auckland("Pacific/Auckland");
    // 20:00 UTC on Saturday the 14th is 08:00 on Sunday the 15th in Auckland, which is 12 hours
    // ahead in June. Read in UTC, the event would fall in the week before and this week would have
    // no row.
    QVariantMap row
        = event(1, "2025-06-14T20:00", "2025-06-14T21:00", nullptr, 1, {}, QTimeZone::utc());
    const auto week = WeekExpansion::expand(
        { row }, day("2025-06-15"), at("2025-06-15T07:00", auckland), auckland);
    // ASSERT stops the test here, since first() below must not be called on an empty list.
    ASSERT_EQ(week.rows.size(), 1);
    const QVariantMap r = week.rows.first().toMap();
    EXPECT_EQ(r["HeadTitle"].toString(), "15 SUN Jun");
    EXPECT_EQ(r["Time"].toString(), "8:00 am");
    EXPECT_EQ(r["DueDate"].toString(), "due in 1 hr 0 min");
    // Date is the midnight that begins the day shown, in the zone given, not the moment of the
    // event.
    EXPECT_EQ(r["Date"].toDateTime(), at("2025-06-15T00:00", auckland));
}

// The time of day comes from the item's start but is set on the day shown. The span from 16 June
// 22:00 to 18 June 02:00, seen at noon on the 17th, therefore reads 10:00 pm and due in 10 hours.
TEST(WeekExpansion, TextsAgainstTheClock)
{
    // Due texts count elapsed time, not clock difference. From 09:00 on 29 March to 09:00 the next
    // day is 23 hours, as one hour is skipped; from 10:00 on 25 October to 10:00 the next day is
    // 25 hours, hence "1 day 1 hr 0 min".
    struct Case
    {
        const char *name;
        QVariantMap row;
        const char *now;
        // The day whose row is checked. A daily or spanning item gives several rows in a week,
        // each with its own due text, so the case must say which one it means.
        const char *onDay;
        // Lists count down to the midnight that begins the due day, not to the 11:59 pm they show:
        // at 23:30 the evening before, the text is "30 minutes". The item status is a plain count
        // when no entry or every entry is ticked, as in "2 items", and stays empty for events.
        const char *time, *dueDate, *itemStatus;
    } cases[] = {
        { "after midnight", event(2, "2025-06-01T00:30", "2025-06-01T01:00", "2025-07-01T00:00"),
            "2025-06-16T00:00", "2025-06-16", "12:30 am", "due in 30 minutes", "" },
        { "after noon", event(2, "2025-06-01T12:05", "2025-06-01T13:00", "2025-07-01T00:00"),
            "2025-06-16T12:04", "2025-06-16", "12:05 pm", "due in 1 minute", "" },
        { "afternoon", event(2, "2025-06-01T13:00", "2025-06-01T14:00", "2025-07-01T00:00"),
            "2025-06-16T12:59:30", "2025-06-16", "1:00 pm", "due in 30 sec", "" },
        { "middle day of a span", event(1, "2025-06-16T22:00", "2025-06-18T02:00"),
            "2025-06-17T12:00", "2025-06-17", "10:00 pm", "due in 10 hrs 0 min", "" },
        { "an hour", event(1, "2025-06-16T09:00", "2025-06-16T10:00"), "2025-06-16T08:00",
            "2025-06-16", "9:00 am", "due in 1 hr 0 min", "" },
        { "a day and more", event(1, "2025-06-17T10:05", "2025-06-17T11:00"), "2025-06-16T08:00",
            "2025-06-17", "10:05 am", "due in 1 day 2 hrs 5 mins", "" },
        { "days", event(1, "2025-06-20T08:01", "2025-06-20T09:00"), "2025-06-17T08:00",
            "2025-06-20", "8:01 am", "due in 3 days 0 hr 1 min", "" },
        { "began ten minutes ago", event(1, "2025-06-16T09:50", "2025-06-16T10:20"),
            "2025-06-16T10:00", "2025-06-16", "9:50 am", "In Progress", "" },
        { "ended", event(1, "2025-06-16T09:50", "2025-06-16T10:20"), "2025-06-16T10:21",
            "2025-06-16", "9:50 am", "Expired", "" },
        { "into the DST gap", event(2, "2025-03-29T09:00", "2025-03-29T10:00", "2025-04-30T00:00"),
            "2025-03-29T09:00", "2025-03-30", "9:00 am", "due in 23 hrs 0 min", "" },
        { "over the repeated hour",
            event(2, "2025-10-25T10:00", "2025-10-25T11:00", "2025-11-30T00:00"),
            "2025-10-25T10:00", "2025-10-26", "10:00 am", "due in 1 day 1 hr 0 min", "" },
        { "list due today", todo("2025-06-16T00:00", 3, 1), "2025-06-16T12:00", "2025-06-16",
            "11:59 pm", "Today", "1 of 3 tasks completed" },
        { "list due tomorrow at half past eleven", todo("2025-06-17T00:00", 2), "2025-06-16T23:30",
            "2025-06-17", "11:59 pm", "30 minutes", "2 items" },
        { "list due tomorrow in its last minute", todo("2025-06-17T00:00", 2),
            "2025-06-16T23:59:30", "2025-06-17", "11:59 pm", "30 sec", "2 items" },
        { "list due tomorrow at noon", todo("2025-06-17T00:00"), "2025-06-16T12:00", "2025-06-17",
            "11:59 pm", "due tomorrow", "0 items" },
        { "list due the day after", todo("2025-06-18T00:00"), "2025-06-16T12:00", "2025-06-18",
            "11:59 pm", "due day after tomorrow", "0 items" },
        { "list due in three days", todo("2025-06-19T00:00", 1), "2025-06-16T12:00", "2025-06-19",
            "11:59 pm", "due in 2 days", "1 items" },
        { "list due yesterday", todo("2025-06-15T00:00", 2, 2), "2025-06-16T12:00", "2025-06-15",
            "11:59 pm", "Expired", "2 items" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDate onDay = day(c.onDay);
        // Qt numbers Monday 1 to Sunday 7; the remainder by 7 turns Sunday into 0. Tuesday 17 June
        // goes back 2 days to the 15th, and Sunday 30 March stays where it is.
        const QDate sunday = onDay.addDays(-(onDay.dayOfWeek() % 7));
        const auto week = WeekExpansion::expand({ c.row }, sunday, at(c.now), kBerlin);
        // Serves as a flag: it points at the copy in r once a row for the day has turned up.
        // Without it, a missing row would show up as empty texts and not as a missing day.
        const QVariantMap *found = nullptr;
        QVariantMap r;
        for (const QVariant &v : week.rows)
            if (v.toMap()["Date"].toDateTime().date() == onDay) {
                r = v.toMap();
                found = &r;
            }
        ASSERT_TRUE(found);
        EXPECT_EQ(r["Time"].toString(), c.time);
        EXPECT_EQ(r["DueDate"].toString(), c.dueDate);
        EXPECT_EQ(r["ItemStatus"].toString(), c.itemStatus);
        EXPECT_EQ(r["Items"], QVariant(QString()));
        EXPECT_EQ(r["StartDate"], c.row["StartDate"]); // the item's own, not the day's
    }
}

TEST(WeekExpansion, WeekRowsRunDayByDayWithHeadingsAndEnds)
{
    // The expand call below passes neither now nor zone, so both are taken from this fixed clock.
    // It has to stay alive until that call is done.
    const ScopedClock clock(at("2025-06-10T12:00").toUTC(), "Europe/Berlin");
    // Handed over newest first; each day lists them by the item's own start,
    // whatever their time on the day.
    QVariantMap late = event(1, "2025-06-16T06:00", "2025-06-16T07:00");
    // Until on the 17th puts this daily item on Sunday, Monday and Tuesday of the week; the one
    // from January ends a day earlier.
    QVariantMap june = event(2, "2025-06-01T07:00", "2025-06-01T08:00", "2025-06-17T00:00");
    // Its 18:00 is the latest time of day among the events, yet it is expected first on the 15th
    // and 16th because its own start is the oldest. Sorting by clock time would put it last.
    QVariantMap january = event(2, "2025-01-01T18:00", "2025-01-01T19:00", "2025-06-16T00:00");
    QVariantMap list = todo("2025-06-21T00:00", 1);
    const auto week = WeekExpansion::expand({ late, june, list, january }, day("2025-06-15"));

    EXPECT_EQ(week.caption, "June 15 - June 21");
    // The first row of a day carries the heading and the last one DataEnd; on the 17th and 21st a
    // single row has both. The 18th to the 20th have no items and so leave no rows at all.
    struct Expected
    {
        const char *day;
        QVariantMap row;
        bool heading;
        const char *headTitle;
        bool dataEnd;
    } expected[] = {
        { "2025-06-15", january, true, "15 SUN Jun", false },
        { "2025-06-15", june, false, "", true },
        { "2025-06-16", january, true, "16 MON Jun", false },
        { "2025-06-16", june, false, "", false },
        { "2025-06-16", late, false, "", true },
        { "2025-06-17", june, true, "17 TUE Jun", true },
        { "2025-06-21", list, true, "21 SAT Jun", true },
    };
    // The loop reads week.rows by the index of the expected table, so a shorter result must stop
    // the test before at() goes out of range.
    ASSERT_EQ(week.rows.size(), qsizetype(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto &e = expected[i];
        const QVariantMap r = week.rows.at(qsizetype(i)).toMap();
        const bool todoRow = e.row["EventReminderType"] == "TODO";
        EXPECT_EQ(r["Title"], todoRow ? e.row["TodoTitle"] : e.row["EventReminderTitle"]);
        EXPECT_EQ(r["intRefID"], todoRow ? e.row["UTodoID"] : e.row["UEventReminderID"]);
        EXPECT_EQ(r["EventType"], e.row["EventReminderType"]);
        EXPECT_EQ(r["Heading"].toBool(), e.heading);
        EXPECT_EQ(r["HeadTitle"].toString(), e.headTitle);
        EXPECT_EQ(r["DataEnd"].toBool(), e.dataEnd);
        // The joined text is a temporary that lives until the end of this full expression, long
        // enough for at() to read the pointer.
        const QDateTime midnight = at((e.day + QByteArray("T00:00")).constData());
        EXPECT_EQ(r["Date"].toDateTime(), midnight);
        // ToDate must be absent from rows without a heading, not just empty, so the key itself is
        // tested.
        EXPECT_EQ(r.contains("ToDate"), e.heading);
        if (e.heading) {
            EXPECT_EQ(r["ToDate"].toDateTime(), midnight);
        }
    }
}

TEST(WeekExpansion, CaptionAndHeadingsAcrossMonthsAndYears)
{
    // The caption runs from the Sunday to the Saturday six days later and names no year, even from
    // 28 December 2025 to 3 January 2026. Its month names are not all cut to three letters: June
    // and July are whole and September is "Sept".
    const std::pair<const char *, const char *> captions[] = {
        { "2025-12-28", "Dec 28 - Jan 3" },
        { "2025-09-28", "Sept 28 - Oct 4" },
        { "2025-06-29", "June 29 - July 5" },
    };
    for (const auto &[sunday, caption] : captions) {
        // No rows: an empty list, the caption all the same.
        const auto week = WeekExpansion::expand({}, day(sunday), at("2025-06-10T12:00"), kBerlin);
        EXPECT_TRUE(week.rows.isEmpty());
        EXPECT_EQ(week.caption, caption);
    }
    // Day headings use three-letter months throughout these cases, so September is "Sep" here but
    // "Sept" in the caption. The day number has no leading zero.
    EXPECT_EQ(WeekExpansion::dayHeading(day("2025-12-28")), "28 SUN Dec");
    EXPECT_EQ(WeekExpansion::dayHeading(day("2026-01-03")), "3 SAT Jan");
    EXPECT_EQ(WeekExpansion::dayHeading(day("2025-09-05")), "5 FRI Sep");
}

TEST(WeekExpansion, WeekStartText)
{
    // Month and day are accepted with or without a leading zero.
    EXPECT_EQ(WeekExpansion::weekStartFromText("2025/3/2"), day("2025-03-02"));
    EXPECT_EQ(WeekExpansion::weekStartFromText("2025/03/02"), day("2025-03-02"));
    // The rejected texts are an empty one, one with dashes, a day that does not exist in February
    // and a month that is no number. All must come back as an invalid date.
    for (const char *bad : { "", "2025-03-02", "2025/2/30", "2025/x/2" })
        EXPECT_FALSE(WeekExpansion::weekStartFromText(bad).isValid()) << bad;
}

// Generated series of every code, held day by day to the step-by-step walk.
TEST(WeekExpansion, JumpAgreesWithTheWalkOnGeneratedSeries)
{
    // A fixed start value repeats the same draws on each run, so a failure can be reproduced. The
    // state is not reset between zones, so the second zone gets other rows than the first.
    quint32 seed = 12345;
    // Returns a number from 0 to below - 1, so below must not be 0.
    auto next = [&seed](quint32 below) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very few steps, the lowest one simply
        // alternating, so eight of them are dropped before the remainder is taken.
        return (seed >> 8) % below;
    };
    const char *weekdayLists[] = { "0", "3", "6", "1,3,5", "2,0", "", "7", "x,4" };
    for (const char *zoneId : { "Europe/Berlin", "Pacific/Auckland" }) {
        const QTimeZone zone(zoneId);
        QVariantList rows;
        // Starts at 0 and goes on to 16 so that the unknown codes on both sides are compared too.
        // With 24 rows per code this makes 408 rows for each zone.
        for (int code = 0; code <= 16; ++code) {
            for (int n = 0; n < 24; ++n) {
                // Half the rows start on the 28th to the 31st, where carrying into the next month
                // happens; purely random days would seldom reach it. The other half start on the
                // 1st to the 28th.
                const int startDay = n < 12 ? 28 + int(n % 4) : 1 + int(next(28));
                const QDate firstOfMonth(2023 + int(next(3)), 1 + int(next(12)), 1);
                // Caps the day at the month's length: 31 in April becomes the 30th, so the start
                // always stays in the month drawn.
                const QDate start
                    = firstOfMonth.addDays(std::min(startDay, firstOfMonth.daysInMonth()) - 1);
                const QDateTime s(start, QTime(int(next(24)), int(next(60))), zone);
                // Lasts 1, 25 or 49 hours, so many rows end on a later day than they start.
                const QDateTime e = s.addSecs(qint64(next(3)) * 86400 + 3600);
                // About one series in four runs to 2100, beyond the last week tested; the others
                // end 30 to 1529 days after their start, many of them inside the tested years.
                const QDateTime u = next(4) == 0 ? QDateTime(QDate(2100, 1, 1), QTime(0, 0), zone)
                                                 : s.addDays(30 + qint64(next(1500)));
                // About half the yearly rows end at their start, because a yearly row that ends in
                // another month shows on no day and would compare nothing but misses. Braces
                // evaluate the draws from top to bottom, so moving an entry changes the rows
                // generated.
                rows.append(QVariantMap {
                    { "StartDate", s },
                    { "EndDate", code == 5 && next(2) ? s : e },
                    { "UntilDate", u },
                    { "FrequencyID", code },
                    { "FrequencyValue", int(next(13)) }, // 0..12
                    { "SelectedWeekDays", weekdayLists[next(quint32(std::size(weekdayLists)))] },
                });
            }
        }
        int disagreements = 0;
        int weekNo = 0;
        // 1 January 2023 is a Sunday, and steps of five weeks keep it so. This visits 63 weeks up
        // to the end of 2028, enough to take in the leap days' years 2024 and 2028 without testing
        // each day.
        for (QDate sunday(2023, 1, 1); sunday < QDate(2029, 1, 1); sunday = sunday.addDays(7 * 5)) {
            if (weekNo++ % 8 == 0) {
                // The whole week too, texts and order included.
                const QDateTime now(sunday.addDays(3), QTime(12, 0), zone);
                // Both calls differ only in the day test handed over as the last argument, so a
                // difference in the rows comes from that test.
                EXPECT_EQ(WeekExpansion::expand(rows, sunday, now, zone).rows,
                    WeekExpansion::expand(rows, sunday, now, zone, &WeekWalkOracle::fallsOn).rows)
                    << zoneId << " " << sunday.toString(Qt::ISODate).toStdString();
            }
            for (int i = 0; i < 7; ++i) {
                const QDate d = sunday.addDays(i);
                for (const QVariant &row : rows) {
                    const QVariantMap m = row.toMap();
                    const bool jump = WeekExpansion::fallsOn(m, d, zone);
                    // The count goes up on each disagreement, but only the first ten per zone are
                    // printed, so a broken rule does not flood the output.
                    if (jump != WeekWalkOracle::fallsOn(m, d, zone) && ++disagreements <= 10)
                        ADD_FAILURE()
                            << zoneId << " " << d.toString(Qt::ISODate).toStdString() << " code "
                            << m["FrequencyID"].toInt() << " start "
                            << m["StartDate"].toDateTime().toString(Qt::ISODate).toStdString()
                            << " every " << m["FrequencyValue"].toInt() << " days '"
                            << m["SelectedWeekDays"].toString().toStdString() << "' jump " << jump;
                }
            }
        }
        // Fails with the full count, including the disagreements that were not printed.
        EXPECT_EQ(disagreements, 0) << zoneId;
    }
}

} // namespace
