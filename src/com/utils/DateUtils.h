#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// Display texts of dates and the date arithmetic of the voice assistant.
// Every "now" and the time zone come from Clock; the dates given are shown in
// Clock::zone().
class DateUtils
{
public:
    // Moves `date` itself by `amount` units and returns it as M/D/YYYY.
    // Units, in any letter case: "y" years, "m" months, "w" weeks, "d" days.
    // A day past the end of the target month rolls over into the next one
    // (Jan 31 + 1 month is Mar 3, Feb 29 + 1 year is Mar 1); the wall-clock
    // time stays, read by WallClock's rule on a night the clock changes (a
    // skipped time is the moment of the change, a repeated one its first
    // occurrence). An unknown unit leaves the date as it is; an invalid date
    // gives "".
    // The arithmetic never overflows: an amount that would lead to the year 0
    // or out of the range a QDateTime holds (in the date's own zone) is not
    // applied, and the date stays as it was. Days and weeks count across the
    // missing year 0 (Jan 1 of year 1 minus one day is Dec 31 of year -1).
    static QString dateAdd(const QString &unit, int amount, QDateTime &date);

    // The next "christmas" (25 December) or "independence" (4 July) at the
    // current time of day; on the holiday itself, next year's. Any other name
    // gives now.
    static QDateTime GetDateOf(const QString &holiday);

    // "today", "tomorrow" or e.g. "March 05 2014" for a text M/D/YYYY; the day
    // and year stand as written. Empty for a text that is not three numbers
    // with a month from 1 to 12.
    static QString GetFullDate(const QString &monthDayYear);

    // "9:05 pm" -> "9:05 ", "10:30:00" -> "10:30": the first "am" and the
    // first "pm" go, then everything from the second colon on.
    static QString GetDisplayTime(const QString &time);

    // "at 3:07 pm" today, "Wed Mar 5 at 9:05 am" this year,
    // "Tue Mar 5 2013 at 12:30 am" before; no weekday on "LOW" and "MEDIUM".
    static QString GetDateTimeDetails(const QDateTime &date);
    // "Wed Mar 5 2014 3:07 pm"
    static QString GetTimenDate(const QDateTime &date);
    // "Wed Mar 5 2014 at 3:07 pm GMT +0530", with the zone's offset at that date.
    static QString GetTimenDateWithGMT(const QDateTime &date);
    // The three give "" for a missing date and for an instant the clock's zone
    // cannot show (near the ends of the QDateTime range).

    // The screen's density class ("LOW", "MEDIUM", "HIGH", ...), read on every
    // call; without a provider, or with an empty one, "HIGH".
    using DensityClassProvider = std::function<QString()>;
    static void setDensityClassProvider(DensityClassProvider provider);

private:
    DateUtils() = delete;
};
