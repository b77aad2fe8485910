#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Spreads the rows of the week query (DayWeekDAO, "GET_DAY_WEEK_EVENTS_REMINDERS")
// over the seven days of one week and gives the week rows the week list draws.
//
// The week screen calls, on each week answer:
//
//     const auto week = WeekExpansion::expand(option.resultArr, weekStart);
//     weekScroll->removeDP();
//     weekScroll->setDP(week.rows);
//     weekBar[1] = QuickDateClass { week.caption, ... };
//
// Input rows: events and reminders (EventReminderType "Event"/"Reminder") and
// to-do lists ("TODO", a one-time row carrying TodoItems), with StartDate,
// EndDate and UntilDate as date-times; FrequencyID 1..15 (any other code
// falls on no day), FrequencyValue, SelectedWeekDays.
//
// Output rows, day after day from the Sunday, each day ordered by the item's
// own StartDate (equal ones keep the order handed over). Keys:
//   Heading (bool), HeadTitle ("5 SUN Jan" on a day's first row, else ""),
//   ToDate (QDateTime, the day at 00:00, on a day's first row only),
//   DataEnd (bool, last row of the day), Title, Time ("1:05 pm"), intRefID,
//   EventType, StartDate (the item's own), DueDate ("due in 2 hrs 5 mins",
//   "In Progress", "Expired", "Today", "due tomorrow", ...), Items (""),
//   ItemStatus ("" for events and reminders; "1 of 3 tasks completed" or
//   "3 items" for to-do lists), Date (QDateTime, the day at 00:00).
// A day on which nothing falls gives no row.
//
// Recurrence: month and year steps keep the day of the month and carry a
// day the target month lacks into the next month, and the series goes on
// from the carried date (31 Jan, 3 Mar, 3 Apr ...; 29 Feb plus a year is
// 1 Mar). A start time that a day's clock skips (the change to summer time)
// is due at the change that day and shows as it (02:30 as 3:00 am), one it
// repeats at its first occurrence (WallClock); the other days keep the
// stored time. A step count below 1 counts as 1. A weekday entry that is not
// a whole number from 0 (Sunday) to 6 names no day; an empty one is not
// Sunday.
namespace WeekExpansion {

struct Week
{
    QVariantList rows;
    QString caption; // "Sept 28 - Oct 4"
};

// now and zone from Clock.
Week expand(const QVariantList &rows, const QDate &weekStart);
// weekStart: the Sunday of the week; now: the instant all texts are
// computed against; zone: the calendar the days are taken in.
Week expand(
    const QVariantList &rows, const QDate &weekStart, const QDateTime &now, const QTimeZone &zone);

// The same with another day test in place of the expansion's own (a
// reference to hold it to).
using DayTest = bool (*)(const QVariantMap &row, const QDate &day, const QTimeZone &zone);
Week expand(const QVariantList &rows, const QDate &weekStart, const QDateTime &now,
    const QTimeZone &zone, DayTest dayTest);

// The same records ordered by StartDate, earliest first; equal ones keep
// their order.
QVariantList sortCollection(const QVariantList &records);

// "Sept 28 - Oct 4" for the week from weekStart to six days later.
QString caption(const QDate &weekStart);
// "5 SUN Jan"
QString dayHeading(const QDate &day);

// Whether the row falls on the day (calendar dates in zone).
bool fallsOn(const QVariantMap &row, const QDate &day, const QTimeZone &zone);

// A row's recurrence read once (calendar dates in zone), to ask of many
// days whether the row falls on them: each answer takes the same few steps
// however long ago the series began.
class Recurrence
{
public:
    Recurrence(const QVariantMap &row, const QTimeZone &zone);
    bool fallsOn(const QDate &day) const;

private:
    bool monthStepsMeet(qint64 n, const QDate &d) const;
    bool yearStepsMeet(qint64 n, const QDate &d) const;
    bool weekdayStepsMeet(const QDate &d) const;

    int m_code = 0;
    QDate m_start, m_end, m_until;
    qint64 m_step = 1;
    int m_weekdayMask = 0; // code 3
    std::optional<int> m_weekday; // codes 10 and 15
};

// The screen's week start text "2025/3/2" (also with leading zeros) as a date;
// invalid when it is not one.
QDate weekStartFromText(const QString &text);

} // namespace WeekExpansion
