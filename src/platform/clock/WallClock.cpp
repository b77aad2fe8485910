#include "clock/WallClock.h"

#include <QtNumeric>

#include <algorithm>

namespace WallClock {

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// No zone's offset reaches a day; two days either side hold every instant a
// reading can name and the day before it that instant() looks at.
constexpr qint64 kNearMs = 2 * kDayMs;
// Fetched around a reading outside the span so far: a list of alarms spans
// a few years, and most of them lie close together.
constexpr qint64 kReachMs = 4 * 366 * kDayMs;
constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

int offsetAt(const QTimeZone &zone, qint64 msecs)
{
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()));
}

bool shows(const QDateTime &dt, const QDate &date, const QTime &time)
{
    return dt.date() == date && dt.time() == time;
}

// Qt 6.4 keeps the fields of a reading its zone skips in a date-time it marks
// invalid; later versions move such a reading on unless told to reject it.
QDateTime keepingFields(const QDate &date, const QTime &time, const QTimeZone &zone)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    return QDateTime(date, time, zone, QDateTime::TransitionResolution::Reject);
#else
    return QDateTime(date, time, zone);
#endif
}

} // namespace

QDateTime instant(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    if (!date.isValid() || !time.isValid() || !zone.isValid())
        return {};
    // The fields read as UTC; an instant is that less the offset in force at
    // it. No offset is a day from UTC.
    const QDateTime fields(date, time, QTimeZone::utc());
    const qint64 wall = fields.toMSecsSinceEpoch();
    qint64 dayBefore = 0, dayAfter = 0;
    // At the ends of what a date-time holds there is no day around it.
    if (!fields.isValid() || qSubOverflow(wall, kDayMs, &dayBefore)
        || qAddOverflow(wall, kDayMs, &dayAfter))
        return {};

    // Where Qt's own reading shows the fields it is an occurrence of them;
    // in a repeated hour Qt versions differ in which, so look for the
    // earlier one: it has the larger offset, in force before the change.
    const QDateTime direct(date, time, zone);
    if (direct.isValid() && shows(direct, date, time)) {
        const int offset = direct.offsetFromUtc();
        const int earlier = offsetAt(zone, direct.toMSecsSinceEpoch() - kDayMs);
        if (earlier > offset) {
            const qint64 at = wall - qint64(earlier) * 1000;
            if (offsetAt(zone, at) == earlier)
                return QDateTime::fromMSecsSinceEpoch(at, zone);
        }
        return direct;
    }

    // Skipped: taken with the offset after the change the reading lies
    // before it, with the one before after it; the change lies between.
    qint64 lo = wall - qint64(offsetAt(zone, dayAfter)) * 1000;
    qint64 hi = wall - qint64(offsetAt(zone, dayBefore)) * 1000;
    const int from = offsetAt(zone, lo);
    if (lo >= hi || offsetAt(zone, hi) == from)
        return QDateTime::fromMSecsSinceEpoch(hi, zone);
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (offsetAt(zone, mid) == from)
            lo = mid;
        else
            hi = mid;
    }
    return QDateTime::fromMSecsSinceEpoch(hi, zone);
}

QDateTime stored(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    const QDateTime at = instant(date, time, zone);
    if (!at.isValid() || shows(at, date, time))
        return at;
    // Skipped by the clock; where Qt cannot keep its fields, the moment of
    // the change stands in.
    const QDateTime kept = keepingFields(date, time, zone);
    return shows(kept, date, time) ? kept : at;
}

Reading reading(const QDateTime &dt, const QTimeZone &zone)
{
    if (dt.isValid()) {
        const QDateTime local = dt.toTimeZone(zone);
        return { local.date(), local.time() };
    }
    if (!dt.date().isValid() || !dt.time().isValid())
        return {};
    if (dt.timeZone() == zone)
        return { dt.date(), dt.time() };
    const QDateTime placed = instant(dt.date(), dt.time(), dt.timeZone()).toTimeZone(zone);
    return { placed.date(), placed.time() };
}

QDateTime instant(const QDateTime &dt, const QTimeZone &zone)
{
    const Reading r = reading(dt, zone);
    return r.date.isValid() ? instant(r.date, r.time, zone) : QDateTime();
}

Converter::Converter(const QTimeZone &zone)
    : m_zone(zone)
{
    if (!zone.isValid())
        return;
    if (zone.hasTransitions())
        m_changes = true;
    else if (!zone.hasDaylightTime())
        m_fixed = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
}

void Converter::cover(qint64 from, qint64 to) const
{
    if (m_from <= m_to) {
        from = std::min(from, m_from);
        to = std::max(to, m_to);
    }
    m_from = from;
    m_to = to;
    m_offsetAtFrom = offsetAt(m_zone, from);
    m_transitions.clear();
    // One by one, each looked for from just after the last: Qt 6.4's list of
    // transitions ends with the zone file's own, leaving out those its rule
    // makes later, and its next one from exactly the file's last is none.
    const QTimeZone utc = QTimeZone::utc();
    QTimeZone::OffsetData change
        = m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(from, utc));
    while (change.atUtc.isValid() && change.atUtc.toMSecsSinceEpoch() <= to) {
        const qint64 at = change.atUtc.toMSecsSinceEpoch();
        if (!m_transitions.empty() && at <= m_transitions.back().first) {
            // A zone that goes round in circles: instant() decides for it.
            m_changes = false;
            m_transitions.clear();
            return;
        }
        m_transitions.emplace_back(at, change.offsetFromUtc);
        change = m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(at + 1, utc));
    }
}

std::optional<int> Converter::offsetAwayFromChanges(qint64 wall) const
{
    if (m_fixed)
        return m_fixed;
    if (!m_changes)
        return std::nullopt;
    if (m_from > m_to || wall - kNearMs < m_from || wall + kNearMs > m_to)
        cover(wall - kReachMs, wall + kReachMs);
    const auto after = [](const std::pair<qint64, int> &change, qint64 at) {
        return change.first <= at;
    };
    const auto next
        = std::lower_bound(m_transitions.begin(), m_transitions.end(), wall - kNearMs, after);
    if (next != m_transitions.end() && next->first <= wall + kNearMs)
        return std::nullopt;
    return next == m_transitions.begin() ? m_offsetAtFrom : std::prev(next)->second;
}

std::optional<qint64> Converter::awayFromChanges(const QDate &date, const QTime &time) const
{
    // Far from the years Qt's zones know, instant() decides.
    if (!date.isValid() || !time.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    const qint64 wall
        = (date.toJulianDay() - kEpochJulianDay) * kDayMs + time.msecsSinceStartOfDay();
    const std::optional<int> offset = offsetAwayFromChanges(wall);
    return offset ? std::optional<qint64>(wall - qint64(*offset) * 1000) : std::nullopt;
}

std::optional<qint64> Converter::msecs(const QDate &date, const QTime &time) const
{
    if (const std::optional<qint64> at = awayFromChanges(date, time))
        return at;
    const QDateTime at = WallClock::instant(date, time, m_zone);
    return at.isValid() ? std::optional<qint64>(at.toMSecsSinceEpoch()) : std::nullopt;
}

QDateTime Converter::instant(const QDate &date, const QTime &time) const
{
    if (const std::optional<qint64> at = awayFromChanges(date, time))
        return QDateTime::fromMSecsSinceEpoch(*at, m_zone);
    return WallClock::instant(date, time, m_zone);
}

QDateTime Converter::stored(const QDate &date, const QTime &time) const
{
    // The clock shows every reading away from its changes: there the stored
    // date-time is the instant.
    if (const std::optional<qint64> at = awayFromChanges(date, time))
        return QDateTime::fromMSecsSinceEpoch(*at, m_zone);
    return WallClock::stored(date, time, m_zone);
}

} // namespace WallClock
