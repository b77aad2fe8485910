#pragma once

#include <QDate>
#include <QString>

// English names of weekdays and months and small calendar helpers. Names are
// fixed English texts, never the locale's: they are shown, spoken and stored
// as keyword tags.
class DateClass
{
public:
    // Sunday = 0 ... Saturday = 6; a number outside the table gives a null text.
    static QString GetWeekDay(int weekDay);
    // January = 0 ... December = 11; "June", "July" and "Sept" are not cut to
    // three letters. Outside the table: a null text.
    static QString GetMonthName(int month);
    static QString GetFullMonthName(int month);

    // Weekday number of a lower-case word ("today", "tomorrow", "tue",
    // "thursday", ...); any word it does not know gives 0.
    static int GetDayNo(const QString &word);

    // Days in the date's month (28 to 31); 0 for an invalid date.
    static int GetMonthLastDay(const QDate &date);
    // YYYY-MM-DD; empty for an invalid date.
    static QString GetFormattedDate(const QDate &date);

    // The weekday number of the tables above (Sunday = 0) for a date; -1 for
    // an invalid date, which names no weekday.
    static int weekDayIndex(const QDate &date);

private:
    DateClass() = delete;
};
