#include "clock/Clock.h"

#include <QByteArray>
#include <ctime>
#include <optional>

namespace {

struct ClockState
{
    std::optional<QDateTime> fixedUtc;
    std::optional<QTimeZone> zone;
    QByteArray savedTz;
    bool hadTz = false;
    bool tzSaved = false;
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
    auto &s = state();
    if (!s.tzSaved) {
        s.hadTz = qEnvironmentVariableIsSet("TZ");
        s.savedTz = qgetenv("TZ");
        s.tzSaved = true;
    }
    s.zone = QTimeZone(ianaId);
    qputenv("TZ", ianaId);
    tzset();
}

void Clock::reset()
{
    auto &s = state();
    s.fixedUtc.reset();
    s.zone.reset();
    if (s.tzSaved) {
        if (s.hadTz)
            qputenv("TZ", s.savedTz);
        else
            qunsetenv("TZ");
        tzset();
        s.tzSaved = false;
    }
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
