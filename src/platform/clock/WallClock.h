#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// A date and a time of day as a zone's clock shows them, and the instant
// that names. Stored event dates and alarm times are such readings; so are
// the entries of the editors and "the same time on another day" of a series.
// Every reading that becomes an instant goes through instant(), so the week
// schedule, the alarms and the editors agree on the nights the clock changes.
namespace WallClock {

// The instant the zone's clock shows date and time, as phone calendars and
// alarm clocks take it:
// - a reading that a change to summer time skips (02:30 on a night the clock
//   goes from 02:00 to 03:00) names the first instant after the gap, the
//   moment of the change, which the clock shows as 03:00;
// - a reading that a change back repeats (01:30 on a night the clock goes
//   from 02:00 back to 01:00) names its first, earlier occurrence.
// Neither rests on how a Qt version builds a QDateTime from such a reading
// (Qt 6.4 marks a skipped one invalid and takes the later of a repeated one;
// later versions move a skipped one on): both are checked against the zone's
// offsets. Invalid for an invalid date, time or zone, and at the ends of what
// a date-time holds.
QDateTime instant(const QDate &date, const QTime &time, const QTimeZone &zone);

// The reading as a date-time in the zone that keeps its fields, as rows carry
// a stored reading: the instant() of a reading the clock shows; for one that
// the clock skips, a date-time that Qt marks invalid but that keeps the date
// and time as given (reading() gives them back, instant() of them the moment
// of the change).
QDateTime stored(const QDate &date, const QTime &time, const QTimeZone &zone);

struct Reading
{
    QDate date;
    QTime time;
};

// The date and time of day of dt on the zone's clock. A date-time made by
// stored() for a reading the clock skips gives its fields as they are, so a
// series stored at 02:30 keeps 02:30 on the days that have it. Nothing
// (invalid fields) for a date-time without fields.
Reading reading(const QDateTime &dt, const QTimeZone &zone);

// instant() of dt's reading on the zone's clock.
QDateTime instant(const QDateTime &dt, const QTimeZone &zone);

} // namespace WallClock
