#include "clock/Clock.h"

#include <chrono>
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

// How long a look at the system zone is trusted while the process's TZ
// stays the same.
constexpr auto kSystemZoneKept = std::chrono::seconds(1);

// The system zone, as Qt reads it. Qt looks at the zone file on every call,
// which cost a short list or a page as much as its SQL did; the look is kept
// for a second on each thread, and taken again at once when TZ changes.
QTimeZone systemZone()
{
    struct Look
    {
        bool held = false;
        QByteArray tz; // null when TZ was not set
        std::chrono::steady_clock::time_point at;
        QTimeZone zone;
    };
    thread_local Look look;
    const QByteArray tz = qgetenv("TZ");
    const auto now = std::chrono::steady_clock::now();
    const bool sameTz = look.tz.isNull() == tz.isNull() && look.tz == tz;
    if (!look.held || !sameTz || now - look.at >= kSystemZoneKept) {
        look.zone = QTimeZone::systemTimeZone();
        look.tz = tz;
        look.at = now;
        look.held = true;
    }
    return look.zone;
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
    return s.zone ? *s.zone : systemZone();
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
