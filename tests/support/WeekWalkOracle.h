#pragma once

// The day test of the week expansion as a plain step-by-step walk from the
// series' start: slow, but plainly right. The expansion jumps straight to the
// first occurrence on or after the day; tests and the benchmark hold it to
// this walk. Same treatment of stored values the editors never write: a step
// below 1 counts as 1, a weekday entry that is not a whole number 0..6 names
// no day.

#include "clock/WallClock.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <optional>

namespace WeekWalkOracle {

inline std::optional<int> weekdayEntry(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v != std::floor(v) || v < 0 || v > 6)
        return std::nullopt;
    return int(v);
}

inline int weekDay(const QDate &d)
{
    return d.dayOfWeek() % 7;
}

// Month field plus n, day kept, surplus days into the next month.
inline QDate addMonthsCarrying(const QDate &p, qint64 n)
{
    const qint64 m = qint64(p.year()) * 12 + (p.month() - 1) + n;
    const QDate first(int(m / 12), int(m % 12) + 1, 1);
    return first.addDays(p.day() - 1);
}

enum class Unit { Days, Months, Years };

inline bool walkMeets(const QDate &s, const QDate &d, Unit unit, qint64 n)
{
    for (QDate p = s; p <= d;) {
        if (p == d)
            return true;
        switch (unit) {
        case Unit::Days:
            p = p.addDays(n);
            break;
        case Unit::Months:
            p = addMonthsCarrying(p, n);
            break;
        case Unit::Years:
            p = addMonthsCarrying(p, 12 * n);
            break;
        }
    }
    return false;
}

inline bool weekdayWalkMeets(const QDate &s, const QDate &d, int w, qint64 step)
{
    bool firstPass = true;
    for (QDate p = s; p <= d;) {
        if (p == d && weekDay(d) == w)
            return true;
        if (firstPass) {
            p = p.addDays((w - weekDay(p) + 7) % 7);
            firstPass = false;
        } else {
            p = p.addDays(step);
        }
    }
    return false;
}

// A row as the walk reads it, taken once; fallsOn() then walks from the
// start for each day asked.
struct Walk
{
    QDate s, e, u;
    int code = 0;
    qint64 x = 1;
    QList<int> weekdays; // the entries that name a weekday, in stored order
    std::optional<int> firstWeekday; // the first entry, for codes 10 and 15

    Walk(const QVariantMap &row, const QTimeZone &zone)
    {
        auto date = [&](const char *key) {
            return WallClock::reading(row.value(QLatin1String(key)).toDateTime(), zone).date;
        };
        s = date("StartDate");
        e = date("EndDate");
        u = date("UntilDate");
        code = row.value(QStringLiteral("FrequencyID")).toInt();
        bool ok = false;
        const qint64 raw = row.value(QStringLiteral("FrequencyValue")).toLongLong(&ok);
        x = ok ? std::max<qint64>(raw, 1) : 1;
        const QString days = row.value(QStringLiteral("SelectedWeekDays")).toString();
        for (const QString &t : days.split(u','))
            if (const auto w = weekdayEntry(t))
                weekdays.append(*w);
        firstWeekday = weekdayEntry(days.section(u',', 0, 0));
    }

    bool fallsOn(const QDate &d) const
    {
        if (!s.isValid())
            return false;
        if (code == 1)
            return e.isValid() && s <= d && d <= e;
        const bool inSpan = u.isValid() && s <= d && d <= u;
        switch (code) {
        case 2:
            return inSpan;
        case 3:
            return inSpan && weekdays.contains(weekDay(d));
        case 4:
            return inSpan && d.day() == s.day();
        case 5:
            return e.isValid() && s.month() == e.month() && inSpan && d.month() == s.month()
                && d.day() == s.day();
        case 6:
            return inSpan && walkMeets(s, d, Unit::Days, x);
        case 7:
            return inSpan && walkMeets(s, d, Unit::Days, 7 * x);
        case 8:
            return inSpan && walkMeets(s, d, Unit::Months, x);
        case 9:
            return inSpan && walkMeets(s, d, Unit::Years, x);
        case 11:
            return inSpan && walkMeets(s, d, Unit::Days, 2);
        case 12:
            return inSpan && walkMeets(s, d, Unit::Days, 14);
        case 13:
            return inSpan && walkMeets(s, d, Unit::Months, 2);
        case 14:
            return inSpan && walkMeets(s, d, Unit::Years, 2);
        case 10:
        case 15:
            return inSpan && firstWeekday
                && weekdayWalkMeets(s, d, *firstWeekday, code == 10 ? 7 * x : 14);
        default:
            return false;
        }
    }
};

inline bool fallsOn(const QVariantMap &row, const QDate &d, const QTimeZone &zone)
{
    return Walk(row, zone).fallsOn(d);
}

} // namespace WeekWalkOracle
