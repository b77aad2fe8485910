#pragma once

#include <QDateTime>
#include <QObject>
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
    // The zone set for tests, else the system's: a change of the process's
    // TZ is seen at once, one of the system's own zone within a second.
    static QTimeZone zone();

    static QDateTime toLocal(const QDateTime &dt);

    // Test seam. Each change is announced on ClockNotice, as a phone
    // announces that its time was set.
    static void setFixedNow(const QDateTime &instant);
    // The clock runs at the real pace from `instant` on.
    static void setRunningFrom(const QDateTime &instant);
    // Moves the clock, fixed or running, by that many milliseconds.
    static void advance(qint64 ms);
    static void setZone(const QByteArray &ianaId);
    static void reset();

private:
    Clock() = delete;
};

// Tells those who wait for a moment of the clock that the clock was set.
class ClockNotice : public QObject
{
    Q_OBJECT
public:
    static ClockNotice &instance();

Q_SIGNALS:
    void changed();

private:
    ClockNotice() = default;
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
