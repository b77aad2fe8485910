#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>
#include <optional>
#include <utility>
#include <vector>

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

// instant() and stored() for many readings in one zone, as they give them.
// Away from the zone's changes a reading is its fields less the offset in
// force, read from the zone's transitions fetched once for a span of years;
// a reading within two days of a change takes instant() itself, so the
// nights the clock changes keep their rules. One thread at a time.
class Converter
{
public:
    explicit Converter(const QTimeZone &zone);

    QDateTime instant(const QDate &date, const QTime &time) const;
    QDateTime stored(const QDate &date, const QTime &time) const;
    // instant(date, time) in milliseconds since the epoch, without making
    // the date-time; nothing where instant() is invalid.
    std::optional<qint64> msecs(const QDate &date, const QTime &time) const;

    // msecs() of a reading two days or more from any change of the zone,
    // where the clock shows it just once and reading() of stored() gives it
    // back; nothing near a change, or where the zone's changes are unknown.
    std::optional<qint64> awayFromChanges(const QDate &date, const QTime &time) const;

private:
    // The offset in force through the two days either side of the fields
    // read as UTC; nothing when a change lies within them.
    std::optional<int> offsetAwayFromChanges(qint64 wall) const;
    void cover(qint64 from, qint64 to) const;

    QTimeZone m_zone;
    std::optional<int> m_fixed; // a zone of one offset
    mutable bool m_changes = false; // its transitions are known
    mutable qint64 m_from = 0;
    mutable qint64 m_to = -1; // the span fetched; none yet
    mutable int m_offsetAtFrom = 0;
    mutable std::vector<std::pair<qint64, int>> m_transitions; // at (UTC ms), offset after
};

} // namespace WallClock
