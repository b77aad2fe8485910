/*
 * Answers the time and the zone from one shared state that the setters override. A fixed instant
 * wins over the running clock, which is the real one plus an offset. Each setter stores its change
 * before it emits changed(), so a directly connected slot already reads the new value.
 */
#include "clock/Clock.h"

#include <optional>

namespace {

struct ClockState
{
    std::optional<QDateTime> fixedUtc;
    qint64 offsetMs = 0; // of a running clock from the real one
    std::optional<QTimeZone> zone;
};

ClockState &state()
{
    static ClockState s;
    return s;
}

} // namespace

QDateTime Clock::nowUtc()
{
    const auto &s = state();
    return s.fixedUtc ? *s.fixedUtc : QDateTime::currentDateTimeUtc().addMSecs(s.offsetMs);
}

QTimeZone Clock::zone()
{
    const auto &s = state();
    return s.zone ? *s.zone : QTimeZone::systemTimeZone();
}

QDateTime Clock::now()
{
    return nowUtc().toTimeZone(zone());
}

QDateTime Clock::toLocal(const QDateTime &dt)
{
    return dt.toTimeZone(zone());
}

void Clock::setFixedNow(const QDateTime &instant)
{
    state().fixedUtc = instant.toUTC();
    Q_EMIT ClockNotice::instance().changed();
}

void Clock::setRunningFrom(const QDateTime &instant)
{
    auto &s = state();
    // nowUtc() would prefer a fixed instant to the offset.
    s.fixedUtc.reset();
    // With the real clock at 10:00 and an instant of 12:00 the offset is 7,200,000 ms.
    s.offsetMs = QDateTime::currentDateTimeUtc().msecsTo(instant);
    Q_EMIT ClockNotice::instance().changed();
}

void Clock::advance(qint64 ms)
{
    auto &s = state();
    if (s.fixedUtc)
        s.fixedUtc = s.fixedUtc->addMSecs(ms);
    else
        s.offsetMs += ms;
    Q_EMIT ClockNotice::instance().changed();
}

void Clock::setZone(const QByteArray &ianaId)
{
    state().zone = QTimeZone(ianaId);
    Q_EMIT ClockNotice::instance().changed();
}

void Clock::reset()
{
    auto &s = state();
    s.fixedUtc.reset();
    s.offsetMs = 0;
    s.zone.reset();
    Q_EMIT ClockNotice::instance().changed();
}

ClockNotice &ClockNotice::instance()
{
    static ClockNotice notice;
    return notice;
}

ScopedClock::ScopedClock(const QDateTime &instant, const QByteArray &ianaId)
{
    // Zone first: listeners told of the new instant then already see it in the new zone.
    Clock::setZone(ianaId);
    Clock::setFixedNow(instant);
}

ScopedClock::~ScopedClock()
{
    // Drops every override, also one set before this scope began.
    Clock::reset();
}
