#include "clock/Clock.h"

#include <optional>

namespace {

struct ClockState
{
    std::optional<QDateTime> fixedUtc;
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
    return s.fixedUtc ? *s.fixedUtc : QDateTime::currentDateTimeUtc();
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
}

void Clock::setZone(const QByteArray &ianaId)
{
    state().zone = QTimeZone(ianaId);
}

void Clock::reset()
{
    auto &s = state();
    s.fixedUtc.reset();
    s.zone.reset();
}

ScopedClock::ScopedClock(const QDateTime &instant, const QByteArray &ianaId)
{
    Clock::setZone(ianaId);
    Clock::setFixedNow(instant);
}

ScopedClock::~ScopedClock()
{
    Clock::reset();
}
