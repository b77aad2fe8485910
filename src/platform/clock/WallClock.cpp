#include "clock/WallClock.h"

namespace WallClock {

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

QDateTime at(qint64 msecs, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, zone);
}

} // namespace

QDateTime instant(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime direct(date, time, zone);
    if (direct.isValid() || !zone.isValid())
        return direct;
    // The fields read as UTC; the instant is that less the offset in force.
    // No zone is a day away from UTC, so the change lies within a day of it.
    const qint64 wall = QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
    QDateTime from = at(wall - kDayMs, QTimeZone::utc());
    int offset = zone.offsetFromUtc(from);
    while (from.toMSecsSinceEpoch() < wall + kDayMs) {
        const QTimeZone::OffsetData change = zone.nextTransition(from);
        if (!change.atUtc.isValid())
            break;
        const qint64 t = change.atUtc.toMSecsSinceEpoch();
        // The clock went from t + offset straight on to t + the new offset.
        if (wall >= t + qint64(offset) * 1000 && wall < t + qint64(change.offsetFromUtc) * 1000)
            return at(t, zone);
        from = change.atUtc;
        offset = change.offsetFromUtc;
    }
    return direct;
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

} // namespace WallClock
