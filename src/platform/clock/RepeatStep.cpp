/*
 * Steps a repeat series by one occurrence. next() picks the rule by position: a fixed number of
 * days, months through addMonthsRolling(), or a weekday search, with whole weeks added for some
 * options. Nothing is remembered between calls, so a series advances by passing each result back
 * in.
 */
#include "clock/RepeatStep.h"

#include <QList>
#include <algorithm>

namespace RepeatStep {

bool isKnown(int position)
{
    return position >= OneTime && position <= AlternateDayOfWeek;
}

bool isEveryX(int position)
{
    // Holds only while the every-x options stay consecutive in Position.
    return position >= EveryXDays && position <= EveryXDayOfWeek;
}

// Below 1 the series would never move on (an interval of 0 comes back on the
// same day for ever); above 9999 it would leave the four-digit years that the
// stored texts sort by.
qint64 interval(qint64 frequencyValue)
{
    return std::clamp<qint64>(frequencyValue, 1, 9999);
}

QDate addMonthsRolling(const QDate &date, qint64 months)
{
    // Months counted from year 0, so the division carries the year: November 2024 plus 3 is 24301,
    // which gives 2025 and remainder 1, February.
    const qint64 month = qint64(date.year()) * 12 + (date.month() - 1) + months;
    return QDate(int(month / 12), int(month % 12) + 1, 1).addDays(date.day() - 1);
}

int weekdayOffset(int t, const QString &selectedWeekDays)
{
    QList<int> days;
    // Even an empty text splits into one item, so first() below has something to read.
    for (const QString &text : selectedWeekDays.split(u',')) {
        bool ok = false;
        const int day = text.trimmed().toInt(&ok);
        days.append(ok ? day : 0); // unreadable: Sunday
    }
    int offset = days.first() - t;
    // The first listed day is today or earlier in the week, so a later one is looked for: from
    // Wednesday (3) with "1,5" the offset goes from -2 to 2.
    if (offset <= 0) {
        for (const int day : days) {
            if (day - t > 0) {
                offset = day - t;
                break;
            }
        }
    }
    // None is left this week, so it wraps to the first listed day: from Friday (5) with "1,3", 7 -
    // 5 + 1 = 3 days to Monday.
    if (offset < 0)
        offset = 7 - t + days.first();
    return offset;
}

QDate next(const QDate &day, int position, qint64 frequencyValue, const QString &selectedWeekDays)
{
    // Qt counts Monday 1 to Sunday 7; the remainder makes Sunday 0.
    const int t = day.dayOfWeek() % 7;
    const qint64 x = interval(frequencyValue);
    switch (position) {
    case Daily:
        return day.addDays(1);
    case Weekly:
        return day.addDays(weekdayOffset(t, selectedWeekDays));
    case Monthly:
        return addMonthsRolling(day, 1);
    case Yearly:
        return addMonthsRolling(day, 12);
    case EveryXDays:
        return day.addDays(x);
    case EveryXWeeks:
        return day.addDays(7 * x);
    case EveryXMonths:
        return addMonthsRolling(day, x);
    case EveryXYears:
        return addMonthsRolling(day, 12 * x);
    case EveryXDayOfWeek:
        // From Wednesday with "1,5" and x = 2 this is 2 + 14 = 16 days.
        return day.addDays(weekdayOffset(t, selectedWeekDays) + 7 * x);
    case AlternateDay:
        return day.addDays(2);
    case AlternateWeek:
        return day.addDays(14);
    case AlternateMonth:
        return addMonthsRolling(day, 2);
    case AlternateYear:
        return addMonthsRolling(day, 24);
    case AlternateDayOfWeek:
        return day.addDays(weekdayOffset(t, selectedWeekDays) + 14);
    default: // "One-time event" and unknown positions
        return day;
    }
}

} // namespace RepeatStep
