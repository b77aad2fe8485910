#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// A date and a time of day as a zone's clock shows them, and the instant
// that names. Stored event dates and alarm times are such readings; so is
// "the same time on another day" of a series.
namespace WallClock {

// The instant the zone's clock shows date and time. A reading that a change
// to summer time skips (02:30 on a night the clock goes from 02:00 to 03:00)
// names the first instant after the gap, the moment of the change, which the
// clock shows as 03:00, as a phone calendar shows it; any other reading is
// the one QDateTime gives. Invalid for an invalid date or time.
QDateTime instant(const QDate &date, const QTime &time, const QTimeZone &zone);

struct Reading
{
    QDate date;
    QTime time;
};

// The date and time of day of dt on the zone's clock. Qt 6.4 keeps the
// fields of a reading that a change forward skips while marking it invalid:
// such a reading, made in the zone, gives its fields as they are, so a series
// stored at 02:30 keeps 02:30 on the days that have it. Nothing (invalid
// fields) for a date-time without fields.
Reading reading(const QDateTime &dt, const QTimeZone &zone);

} // namespace WallClock
