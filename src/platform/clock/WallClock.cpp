#include "clock/WallClock.h"

#include <QtNumeric>

namespace WallClock {

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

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

} // namespace WallClock
