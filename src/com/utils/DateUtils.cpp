#include "com/utils/DateUtils.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/utils/DateClass.h"

#include <QStringList>
#include <QTimeZone>
#include <array>
#include <limits>

namespace {

constexpr std::array<const char *, 7> kShortWeekDays
    = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
constexpr std::array<const char *, 12> kShortMonths
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

DateUtils::DensityClassProvider &densityProvider()
{
    static DateUtils::DensityClassProvider provider;
    return provider;
}

bool dropsWeekDay()
{
    const auto &provider = densityProvider();
    const QString density = provider ? provider() : QString();
    return density == QLatin1String("LOW") || density == QLatin1String("MEDIUM");
}

// A name of a fixed table; "" for an index outside it (where an invalid
// date's month and weekday fall).
template <std::size_t N>
QLatin1String nameAt(const std::array<const char *, N> &table, qsizetype index)
{
    if (index < 0 || index >= qsizetype(N))
        return {};
    return QLatin1String(table[std::size_t(index)]);
}

// "Wed Mar 5 2014", the weekday and the year left out on request; "" for a
// date that has no month or weekday.
QString dateText(const QDate &d, bool withWeekDay, bool withYear)
{
    const QLatin1String weekDay = nameAt(kShortWeekDays, DateClass::weekDayIndex(d));
    const QLatin1String month = nameAt(kShortMonths, d.month() - 1);
    if (weekDay.isEmpty() || month.isEmpty())
        return {};
    QString text;
    if (withWeekDay)
        text += weekDay + QLatin1Char(' ');
    text += month + QLatin1Char(' ') + QString::number(d.day());
    if (withYear)
        text += QLatin1Char(' ') + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    return text;
}

// "9:05" on a 12-hour clock: hour 0 shows as 12, 13 to 23 lose 12.
QString clockText(const QTime &t)
{
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2").arg(hour).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QLatin1String marker(const QTime &t)
{
    return t.hour() >= 12 ? QLatin1String(" pm") : QLatin1String(" am");
}

// "+0530", "-0500"
QString gmtOffset(const QDateTime &local)
{
    const int secs = local.offsetFromUtc();
    const int minutes = qAbs(secs) / 60;
    return QStringLiteral("%1%2%3")
        .arg(secs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString monthDayYear(const QDate &d)
{
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
}

// The day `day` of the given month, counted on past the month's end. The
// year and month come in 64 bits so that no amount overflows; a target year
// that no date can carry (the year 0, beyond an int) gives an invalid date.
QDate rolledDate(qint64 year, qint64 month, int day)
{
    // month may lie outside 1..12 after adding months; carry it into the year.
    qint64 zeroBased = month - 1;
    year += zeroBased >= 0 ? zeroBased / 12 : (zeroBased - 11) / 12;
    zeroBased = ((zeroBased % 12) + 12) % 12;
    if (year == 0 || year < std::numeric_limits<int>::min()
        || year > std::numeric_limits<int>::max())
        return {};
    const QDate first(int(year), int(zeroBased) + 1, 1);
    return first.isValid() ? first.addDays(day - 1) : QDate();
}

// The same wall-clock time on another day (WallClock's rule on the nights the
// clock changes).
QDateTime onDate(const QDateTime &dt, const QDate &day)
{
    const QDateTime moved = WallClock::instant(day, dt.time(), dt.timeZone());
    return dt.timeSpec() == Qt::LocalTime ? moved.toLocalTime() : moved;
}

} // namespace

void DateUtils::setDensityClassProvider(DensityClassProvider provider)
{
    densityProvider() = std::move(provider);
}

QString DateUtils::dateAdd(const QString &unit, int amount, QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDate d = date.date();
    const QString u = unit.toLower();
    QDate moved = d;
    if (u == QLatin1String("y"))
        moved = rolledDate(qint64(d.year()) + amount, d.month(), d.day());
    else if (u == QLatin1String("m"))
        moved = rolledDate(d.year(), qint64(d.month()) + amount, d.day());
    else if (u == QLatin1String("w"))
        moved = d.addDays(7LL * amount);
    else if (u == QLatin1String("d"))
        moved = d.addDays(amount);
    // An amount that leads out of what a date can hold is not applied.
    if (moved.isValid() && moved != d) {
        const QDateTime next = onDate(date, moved);
        if (next.isValid())
            date = next;
    }
    return monthDayYear(date.date());
}

QDateTime DateUtils::GetDateOf(const QString &holiday)
{
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    const QString name = holiday.toLower();
    int month = 0;
    int day = 0;
    if (name == QLatin1String("christmas")) {
        month = 12;
        day = 25;
    } else if (name == QLatin1String("independence")) {
        month = 7;
        day = 4;
    } else {
        return now;
    }
    const bool stillAhead = today.month() < month || (today.month() == month && today.day() < day);
    const int year = stillAhead ? today.year() : today.year() + 1;
    return onDate(now, QDate(year, month, day));
}

QString DateUtils::GetFullDate(const QString &monthDayYear)
{
    const QStringList parts = monthDayYear.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    bool okMonth = false;
    bool okDay = false;
    bool okYear = false;
    const int month = parts[0].toInt(&okMonth);
    const int day = parts[1].toInt(&okDay);
    const int year = parts[2].toInt(&okYear);
    if (!okMonth || !okDay || !okYear || month < 1 || month > 12)
        return {};

    const QDate today = Clock::now().date();
    if (month == today.month() && year == today.year()) {
        if (day == today.day())
            return QStringLiteral("today");
        // Only within the month: on its last day the 1st of the next is not
        // "tomorrow" but its full date.
        if (day == today.day() + 1)
            return QStringLiteral("tomorrow");
    }
    return DateClass::GetFullMonthName(month - 1) + QLatin1Char(' ') + parts[1] + QLatin1Char(' ')
        + parts[2];
}

QString DateUtils::GetDisplayTime(const QString &time)
{
    if (time.isEmpty())
        return {};
    QString t = time;
    qsizetype at = t.indexOf(QLatin1String("am"));
    if (at >= 0)
        t.remove(at, 2);
    at = t.indexOf(QLatin1String("pm"));
    if (at >= 0)
        t.remove(at, 2);
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return parts.first();
    return parts[0] + QLatin1Char(':') + parts[1];
}

QString DateUtils::GetDateTimeDetails(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = Clock::toLocal(date);
    if (!local.isValid())
        return {};
    const QDate now = Clock::now().date();
    const QDate d = local.date();
    const QTime t = local.time();
    if (d == now)
        return QStringLiteral("at ") + clockText(t) + marker(t);
    const QString day = dateText(d, !dropsWeekDay(), d.year() != now.year());
    if (day.isEmpty())
        return {};
    return day + QStringLiteral(" at ") + clockText(t) + marker(t);
}

QString DateUtils::GetTimenDate(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = Clock::toLocal(date);
    const QString day = local.isValid() ? dateText(local.date(), !dropsWeekDay(), true) : QString();
    if (day.isEmpty())
        return {};
    return day + QLatin1Char(' ') + clockText(local.time()) + marker(local.time());
}

QString DateUtils::GetTimenDateWithGMT(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    const QDateTime local = Clock::toLocal(date);
    const QString day = local.isValid() ? dateText(local.date(), !dropsWeekDay(), true) : QString();
    if (day.isEmpty())
        return {};
    return day + QStringLiteral(" at ") + clockText(local.time()) + marker(local.time())
        + QStringLiteral(" GMT ") + gmtOffset(local);
}
