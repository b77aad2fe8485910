#pragma once

#include <QDate>
#include <QString>

// How an alarm series moves from one day to its next: the repeat options by
// their position in the option list (0 to 14), as the app's alarm refresh and
// the native alarm service both step them.
namespace RepeatStep {

enum Position {
    OneTime = 0,
    Daily,
    Weekly,
    Monthly,
    Yearly,
    EveryXDays,
    EveryXWeeks,
    EveryXMonths,
    EveryXYears,
    EveryXDayOfWeek,
    AlternateDay,
    AlternateWeek,
    AlternateMonth,
    AlternateYear,
    AlternateDayOfWeek,
};

// A position of the option list; anything else is taken as one-time.
bool isKnown(int position);
// The options that read the interval x.
bool isEveryX(int position);

// The x of the every-x options, kept to 1..9999.
qint64 interval(qint64 frequencyValue);

// Months are added to the calendar field and the day of the month rolls
// over: 31 January plus one month is 3 March (2 March in a leap year).
QDate addMonthsRolling(const QDate &date, qint64 months);

// Days from weekday t (0 Sunday to 6 Saturday) to the next selected weekday
// ("1,3" style list, taken in stored order); 0 when t is the first selected
// day and no later one is.
int weekdayOffset(int t, const QString &selectedWeekDays);

// The day after `day` in the series of the option; `day` itself for a
// one-time or unknown option (and for a weekly one whose next selected day is
// this day).
QDate next(const QDate &day, int position, qint64 frequencyValue, const QString &selectedWeekDays);

} // namespace RepeatStep
