#pragma once

#include <QDateTime>
#include <QTimeZone>

// The one source of "now" and of the local time zone. Tests fix both so date
// rules can be checked at month ends, leap days, DST changes and in zones east
// of UTC.
//
// Only zone() is moved: the process zone (TZ) stays as it is. Local times
// are made in C++ from stored UTC values through zone(), so SQL must use
// neither 'localtime' (it follows TZ, and gives the repeated hour of a DST
// change one reading) nor 'now': bind Clock::nowUtc() instead.
class Clock
{
public:
    static QDateTime now(); // local wall-clock time in zone()
    static QDateTime nowUtc();
    static QTimeZone zone();

    static QDateTime toLocal(const QDateTime &dt);

    // Test seam.
    static void setFixedNow(const QDateTime &instant);
    static void setZone(const QByteArray &ianaId);
    static void reset();

private:
    Clock() = delete;
};

// Restores the real clock when it goes out of scope.
class ScopedClock
{
public:
    ScopedClock(const QDateTime &instant, const QByteArray &ianaId);
    ~ScopedClock();
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};
