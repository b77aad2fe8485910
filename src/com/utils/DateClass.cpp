/*
 * Looks up fixed English calendar names and does small date calculations. Weekday numbers run from
 * Sunday = 0 throughout, so a result of weekDayIndex() or GetDayNo() can index the weekday names
 * directly. Only the words for today and tomorrow depend on the clock; everything else follows
 * from the arguments.
 */
#include "com/utils/DateClass.h"

#include "clock/Clock.h"

#include <array>

namespace {

constexpr std::array<const char *, 7> kWeekDays
    = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };

constexpr std::array<const char *, 12> kMonths
    = { "Jan", "Feb", "Mar", "Apr", "May", "June", "July", "Aug", "Sept", "Oct", "Nov", "Dec" };

constexpr std::array<const char *, 12> kFullMonths = { "January", "February", "March", "April",
    "May", "June", "July", "August", "September", "October", "November", "December" };

// The table's length is deduced, so one bounds check serves weekdays and months. Month indexes
// start at 0: passing QDate's month 3 for March unchanged would give "Apr", and 12 would give a
// null text.
template <std::size_t N> QString lookUp(const std::array<const char *, N> &table, int index)
{
    if (index < 0 || index >= static_cast<int>(N))
        return {};
    return QString::fromLatin1(table[static_cast<std::size_t>(index)]);
}

struct DayWord
{
    const char *word;
    int day;
};

constexpr std::array<DayWord, 17> kDayWords = { {
    { "sun", 0 },
    { "sunday", 0 },
    { "mon", 1 },
    { "monday", 1 },
    { "tue", 2 },
    { "tues", 2 },
    { "tuesday", 2 },
    { "wed", 3 },
    { "wednesday", 3 },
    { "thu", 4 },
    { "thur", 4 },
    { "thurs", 4 },
    { "thursday", 4 },
    { "fri", 5 },
    { "friday", 5 },
    { "sat", 6 },
    { "saturday", 6 },
} };

} // namespace

QString DateClass::GetWeekDay(int weekDay)
{
    return lookUp(kWeekDays, weekDay);
}

QString DateClass::GetMonthName(int month)
{
    return lookUp(kMonths, month);
}

QString DateClass::GetFullMonthName(int month)
{
    return lookUp(kFullMonths, month);
}

int DateClass::weekDayIndex(const QDate &date)
{
    // Qt counts Monday = 1 ... Sunday = 7, and 0 for an invalid date.
    return date.isValid() ? date.dayOfWeek() % 7 : -1;
}

int DateClass::GetDayNo(const QString &word)
{
    if (word == QLatin1String("today") || word == QLatin1String("tomorrow")) {
        // A clock outside the zone's range has no weekday: like an unknown word.
        const int today = weekDayIndex(Clock::now().date());
        if (today < 0)
            return 0;
        // The remainder wraps the week: on Saturday, 6, tomorrow is 7 % 7 = 0, Sunday.
        return word == QLatin1String("today") ? today : (today + 1) % 7;
    }
    for (const DayWord &d : kDayWords) {
        if (word == QLatin1String(d.word))
            return d.day;
    }
    // The same number as Sunday, so callers cannot tell an unknown word from "sunday".
    return 0;
}

int DateClass::GetMonthLastDay(const QDate &date)
{
    return date.isValid() ? date.daysInMonth() : 0;
}

QString DateClass::GetFormattedDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    // Zero padding keeps the fields at fixed widths: 5 March 2014 gives "2014-03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
