/*
 * Turns stored calendar rows into the display rows of one week. Each expand() unpacks the rows
 * into maps and hands them to one shared loop, which asks for each of seven days which rows fall
 * on it, builds those rows, sorts them and then marks the day's first and last. Whether a row
 * falls on a day is decided by Recurrence, built once per row, or by a test the caller passes in.
 * All texts in one call are measured against the same "now", and dates and times are read in the
 * same zone.
 */
#include "com/utils/WeekExpansion.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/utils/DateClass.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace WeekExpansion {

namespace {

const QString kTodo = QStringLiteral("TODO");
constexpr std::array<const char *, 7> kDayNames { "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT" };
constexpr std::array<const char *, 12> kMonthAbbrev { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// Any step longer than every series a QDate can hold behaves alike; the cap
// keeps the products below free of overflow.
constexpr qint64 kMaxStep = 1'000'000'000;

// Qt numbers Monday 1 to Sunday 7; the remainder makes Sunday 0 and leaves the rest, which matches
// both kDayNames and the stored weekday entries.
int weekDay(const QDate &d)
{
    return d.dayOfWeek() % 7;
}

// Months on one running count, so month steps become plain arithmetic: January 2025 is 2025 * 12 +
// 0 = 24300. Dividing by 12 gives the year back, the remainder the month from 0.
qint64 monthIndex(const QDate &d)
{
    return qint64(d.year()) * 12 + (d.month() - 1);
}

int daysInMonthIndex(qint64 index)
{
    return QDate(int(index / 12), int(index % 12) + 1, 1).daysInMonth();
}

bool isWhole(double v)
{
    // Infinity equals its own floor, so the finite test is what keeps it out.
    return std::isfinite(v) && v == std::floor(v);
}

// A stored weekday entry; nothing unless a whole number 0..6.
std::optional<int> weekdayEntry(const QString &text)
{
    bool ok = false;
    // Read as a double so that "3.0" still names Wednesday while "3.5" is refused; empty text
    // fails the conversion and so does not become 0, Sunday.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !isWhole(v) || v < 0 || v > 6)
        return std::nullopt;
    return int(v);
}

QDate localDate(const QVariant &value, const QTimeZone &zone)
{
    return WallClock::reading(value.toDateTime(), zone).date;
}

// The stored time of day; midnight when there is none.
QTime localTime(const QVariant &value, const QTimeZone &zone)
{
    const QTime t = WallClock::reading(value.toDateTime(), zone).time;
    return t.isValid() ? t : QTime(0, 0);
}

// Twelve-hour clock: hour 0 shows as 12 am, 12 stays 12 pm and 13 becomes 1 pm, so 00:05 gives
// "12:05 am".
QString hourMinute(const QTime &t)
{
    const int h = t.hour();
    const int hour = h > 12 ? h - 12 : (h == 0 ? 12 : h);
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(h >= 12 ? QStringLiteral("pm") : QStringLiteral("am"));
}

QString hoursMinutes(qint64 h, qint64 m)
{
    return QString::number(h) + (h <= 1 ? QStringLiteral(" hr ") : QStringLiteral(" hrs "))
        + QString::number(m) + (m <= 1 ? QStringLiteral(" min") : QStringLiteral(" mins"));
}

// Fractions are cut off, not rounded: 59.9 gives "59 sec" and 119 gives "1 minute".
QString secondsOrMinutes(double s)
{
    if (s < 60)
        return QString::number(qint64(s)) + QStringLiteral(" sec");
    const qint64 m = qint64(s / 60);
    return QString::number(m) + (m == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

// Each unit is taken from what the larger ones leave: 7500 s is 2 h with 300 s over, "2 hrs 5
// mins". Exactly 86400 s still reads "24 hrs 0 min"; days appear only above that.
QString spanText(double s)
{
    if (s < 3600)
        return secondsOrMinutes(s);
    if (s <= 86400) {
        const qint64 h = qint64(s / 3600);
        return hoursMinutes(h, qint64((s - 3600.0 * double(h)) / 60));
    }
    const qint64 d = qint64(s / 86400);
    const qint64 h = qint64((s - 86400.0 * double(d)) / 3600);
    const qint64 m = qint64((s - 86400.0 * double(d) - 3600.0 * double(h)) / 60);
    return QString::number(d) + (d <= 1 ? QStringLiteral(" day ") : QStringLiteral(" days "))
        + hoursMinutes(h, m);
}

// The item's own start as an instant; one stored at a time its day skips is
// read as the moment of the change, one its day repeats as the first.
QDateTime itemStart(const QDateTime &start, const QTimeZone &zone)
{
    const QDateTime at = WallClock::instant(start, zone);
    return at.isValid() ? at : start;
}

// What the week rows of one answer row share, read once however many days
// it falls on.
struct ItemFacts
{
    bool todo = false;
    QString title, refId, type;
    QDateTime start; // the item's own start, as the rows carry it
    QTime startTime, endTime; // on the zone's clock
    // Filled for to-do lists only; events and reminders leave both at 0.
    qsizetype items = 0, ticked = 0;
};

// Reads everything that does not depend on the day. To-do lists take their title and id from other
// keys than events do, and have no times read, since pendingRow() places them at the end of the
// day.
ItemFacts factsOf(const QVariantMap &row, const QTimeZone &zone)
{
    ItemFacts f;
    f.type = row.value(QStringLiteral("EventReminderType")).toString();
    f.todo = f.type == kTodo;
    f.title = row.value(f.todo ? QStringLiteral("TodoTitle") : QStringLiteral("EventReminderTitle"))
                  .toString();
    f.refId = row.value(f.todo ? QStringLiteral("UTodoID") : QStringLiteral("UEventReminderID"))
                  .toString();
    const QVariant start = row.value(QStringLiteral("StartDate"));
    f.start = itemStart(start.toDateTime(), zone);
    if (f.todo) {
        const QVariantList items = row.value(QStringLiteral("TodoItems")).toList();
        f.items = items.size();
        f.ticked = std::count_if(items.cbegin(), items.cend(), [](const QVariant &item) {
            return item.toMap().value(QStringLiteral("Status")).toBool();
        });
    } else {
        f.startTime = localTime(start, zone);
        f.endTime = localTime(row.value(QStringLiteral("EndDate")), zone);
    }
    return f;
}

QVariantMap pendingRow(
    const ItemFacts &f, const QDate &day, const QDateTime &now, const QTimeZone &zone)
{
    // On a day whose clock skips the start time the item is due at the
    // change, and shows that time there.
    const QDateTime occurrence
        = WallClock::instant(day, f.todo ? QTime(23, 59, 59) : f.startTime, zone);
    // Signed seconds from now to this day's occurrence, negative once it has passed. Dividing as a
    // double keeps the milliseconds, so an item half a second late already counts as past.
    const double s = double(now.msecsTo(occurrence)) / 1000.0;

    QString dueDate;
    QString itemStatus;
    if (f.todo) {
        const QString itemCount = QString::number(f.items) + QStringLiteral(" items");
        // A list is due at 23:59:59, which lies 86399 s after midnight on a 24-hour day.
        // Subtracting that below leaves t, the time until the day begins: negative means the day
        // is already running, hence "Today".
        if (s < 0) {
            dueDate = QStringLiteral("Expired");
            itemStatus = itemCount;
        } else if (const double t = s - 86399; t < 0) {
            itemStatus = QStringLiteral("%1 of %2 tasks completed").arg(f.ticked).arg(f.items);
            dueDate = QStringLiteral("Today");
        } else {
            itemStatus = itemCount;
            // With now at Monday 10:00, Tuesday's list has t = 50400 and reads "due tomorrow";
            // Wednesday's has t = 136800, one whole day, and reads "due day after tomorrow". At
            // Monday 23:30 Tuesday's has t = 1800 and reads "30 minutes".
            if (t < 3600)
                dueDate = secondsOrMinutes(t);
            else if (t <= 86400)
                dueDate = QStringLiteral("due tomorrow");
            else if (const qint64 d = qint64(t / 86400); d == 1)
                dueDate = QStringLiteral("due day after tomorrow");
            else
                dueDate = QStringLiteral("due in %1 days").arg(d);
        }
    } else if (s >= 0) {
        dueDate = QStringLiteral("due in ") + spanText(s);
    } else {
        // Only the end's time of day is used, set on this day, so each occurrence of a series has
        // its own end: 9:00 to 10:00 is "In Progress" at 9:30 on whichever day is shown.
        dueDate = WallClock::instant(day, f.endTime, zone) >= now ? QStringLiteral("In Progress")
                                                                  : QStringLiteral("Expired");
    }

    // The heading, date and last-row keys are added by expandWith(), because they depend on the
    // order within the day. StartDate stays the item's own start, not this occurrence; a to-do
    // list's Time comes out as "11:59 pm".
    return {
        { QStringLiteral("Title"), f.title },
        { QStringLiteral("Time"), hourMinute(occurrence.toTimeZone(zone).time()) },
        { QStringLiteral("intRefID"), f.refId },
        { QStringLiteral("EventType"), f.type },
        { QStringLiteral("StartDate"), f.start },
        { QStringLiteral("DueDate"), dueDate },
        { QStringLiteral("Items"), QString() },
        { QStringLiteral("ItemStatus"), itemStatus },
    };
}

QString captionPart(const QDate &d)
{
    return DateClass::GetMonthName(d.month() - 1) + u' ' + QString::number(d.day());
}

} // namespace

// Needs a valid day: an invalid QDate has month 0, which would index the month table at -1.
QString dayHeading(const QDate &day)
{
    return QStringLiteral("%1 %2 %3")
        .arg(day.day())
        .arg(QLatin1String(kDayNames[size_t(weekDay(day))]))
        .arg(QLatin1String(kMonthAbbrev[size_t(day.month() - 1)]));
}

QString caption(const QDate &weekStart)
{
    return captionPart(weekStart) + QStringLiteral(" - ") + captionPart(weekStart.addDays(6));
}

QVariantList sortCollection(const QVariantList &records)
{
    QVariantList sorted = records;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(QStringLiteral("StartDate")).toDateTime()
            < b.toMap().value(QStringLiteral("StartDate")).toDateTime();
    });
    return sorted;
}

// Reads the row afresh on each call; to ask about many days, keep a Recurrence instead.
bool fallsOn(const QVariantMap &row, const QDate &day, const QTimeZone &zone)
{
    return Recurrence(row, zone).fallsOn(day);
}

Recurrence::Recurrence(const QVariantMap &row, const QTimeZone &zone)
{
    // A missing or unreadable code becomes 0, which falls on no day.
    m_code = row.value(QStringLiteral("FrequencyID")).toInt();
    m_start = localDate(row.value(QStringLiteral("StartDate")), zone);
    m_end = localDate(row.value(QStringLiteral("EndDate")), zone);
    m_until = localDate(row.value(QStringLiteral("UntilDate")), zone);
    bool ok = false;
    // The step also serves as a divisor in the day tests, so the lower bound of 1 keeps it from
    // being zero.
    const qint64 x = row.value(QStringLiteral("FrequencyValue")).toLongLong(&ok);
    // The editors store at least 1; anything less would never move on.
    const qint64 every = ok ? std::clamp<qint64>(x, 1, kMaxStep) : 1;
    const QString days = row.value(QStringLiteral("SelectedWeekDays")).toString();
    // The unit of m_step depends on the code: months for 8 and 13, years for 9 and 14, days for
    // the others set here. With FrequencyValue 3, code 7 steps 21 days, while code 12 ignores the
    // value and steps 14.
    switch (m_code) {
    case 6:
    case 8:
    case 9:
        m_step = every;
        break;
    case 7:
    case 10:
        m_step = 7 * every;
        break;
    case 11:
    case 13:
    case 14:
        m_step = 2;
        break;
    case 12:
    case 15:
        m_step = 14;
        break;
    default:
        break;
    }
    // One bit per weekday, Sunday lowest: "0,2,5" gives 1 + 4 + 32 = 37. Repeated entries change
    // nothing, unusable ones add nothing, and an empty mask matches no day.
    if (m_code == 3) {
        for (const QString &entry : days.split(u','))
            if (const auto d = weekdayEntry(entry))
                m_weekdayMask |= 1 << *d;
    }
    if (m_code == 10 || m_code == 15)
        m_weekday = weekdayEntry(days.section(u',', 0, 0));
}

// Months from start, the day of the month kept; the first step into a month
// without that day carries it into the next month, and the series goes on
// from there.
bool Recurrence::monthStepsMeet(qint64 n, const QDate &d) const
{
    // Relies on d not lying before m_start, which fallsOn() checks first. From 31 Jan 2025 in
    // steps of one month, February is too short, so the series carries to 1 Feb + 30 days = 3
    // March and then meets 3 April, 3 May and so on.
    const qint64 ms = monthIndex(m_start);
    const qint64 md = monthIndex(d);
    const int day = m_start.day();
    std::optional<QDate> carried;
    if (day > 28) {
        // Month lengths repeat with the month of the year, February aside:
        // after twelve steps without a short month there is none for a 30th
        // or 31st, and only February can be short for a 29th.
        bool februaryInCycle = false;
        // Looks for the first step that lands in a month too short, going no further than d's
        // month because later steps cannot affect d. From 31 January by twos, March, May and July
        // fit, September does not, and the series carries to 1 October.
        for (qint64 j = 1; ms + j * n <= md; ++j) {
            const qint64 target = ms + j * n;
            if (daysInMonthIndex(target) < day) {
                carried = QDate(int(target / 12), int(target % 12) + 1, 1).addDays(day - 1);
                break;
            }
            if (target % 12 == 1)
                februaryInCycle = true;
            if (j >= 12 && (day != 29 || !februaryInCycle))
                break;
        }
    }
    // Before the carried date the original day of the month still applies; from it on, the count
    // restarts there. The carried day is at most the 3rd, so no second carry can occur.
    if (!carried || d < *carried)
        return (md - ms) % n == 0 && d.day() == day;
    return (md - monthIndex(*carried)) % n == 0 && d.day() == carried->day();
}

// Years from start; 29 February goes on from 1 March after the first common
// year it meets.
bool Recurrence::yearStepsMeet(qint64 n, const QDate &d) const
{
    // From 29 Feb 2024 by two years, 2026 is the first common year met, so the series moves to 1
    // Mar 2026 and then meets 1 Mar 2028, not 29 February. If each year met up to d is a leap
    // year, the plain comparison below decides.
    if (m_start.month() == 2 && m_start.day() == 29) {
        for (qint64 y = m_start.year() + n; y <= d.year(); y += n) {
            if (!QDate::isLeapYear(int(y))) {
                const QDate carried(int(y), 3, 1);
                if (d < carried)
                    break;
                return d.month() == 3 && d.day() == 1 && (d.year() - y) % n == 0;
            }
        }
    }
    return d.month() == m_start.month() && d.day() == m_start.day()
        && (d.year() - m_start.year()) % n == 0;
}

bool Recurrence::weekdayStepsMeet(const QDate &d) const
{
    if (!m_weekday)
        return false;
    // The first wanted weekday on or after the start; adding 7 keeps the remainder from going
    // negative. A Thursday start (4) with Monday (1) wanted gives (1 - 4 + 7) % 7 = 4 days on.
    const QDate first = m_start.addDays((*m_weekday - weekDay(m_start) + 7) % 7);
    return d >= first && first.daysTo(d) % m_step == 0;
}

bool Recurrence::fallsOn(const QDate &d) const
{
    if (!m_start.isValid() || d < m_start)
        return false;
    // Code 1 covers each day from StartDate through EndDate and does not look at UntilDate; the
    // other codes need a valid UntilDate, which is itself included.
    if (m_code == 1)
        return m_end.isValid() && d <= m_end;
    if (m_code < 2 || m_code > 15 || !m_until.isValid() || d > m_until)
        return false;
    switch (m_code) {
    case 2:
        return true;
    case 3:
        return (m_weekdayMask >> weekDay(d)) & 1;
    // Here there is no carrying: a start on the 31st falls only in months that have a 31st, unlike
    // codes 8 and 13.
    case 4:
        return d.day() == m_start.day();
    case 5:
        return m_end.isValid() && m_end.month() == m_start.month() && d.month() == m_start.month()
            && d.day() == m_start.day();
    case 6:
    case 7:
    case 11:
    case 12:
        return m_start.daysTo(d) % m_step == 0;
    case 8:
    case 13:
        return monthStepsMeet(m_step, d);
    case 9:
    case 14:
        return yearStepsMeet(m_step, d);
    default:
        return weekdayStepsMeet(d); // 10, 15
    }
}

Week expand(const QVariantList &rows, const QDate &weekStart)
{
    return expand(rows, weekStart, Clock::now(), Clock::zone());
}

namespace {

// The week's rows, day by day; fallsOn(r, day) tells whether row r falls on day.
template <typename FallsOn>
Week expandWith(const QList<QVariantMap> &maps, const QDate &weekStart, const QDateTime &now,
    const QTimeZone &zone, FallsOn fallsOn)
{
    Week week;
    week.caption = caption(weekStart);
    // One slot per row, filled when the row first falls on a day, so rows outside the week cost no
    // reading and a daily item is read once, not seven times.
    std::vector<std::optional<ItemFacts>> facts(size_t(maps.size()));
    struct Pending
    {
        QDateTime start;
        QVariantMap row;
    };
    std::vector<Pending> pending;
    for (int i = 0; i < 7; ++i) {
        const QDate day = weekStart.addDays(i);
        pending.clear();
        for (qsizetype r = 0; r < maps.size(); ++r) {
            if (!fallsOn(r, day))
                continue;
            std::optional<ItemFacts> &f = facts[size_t(r)];
            if (!f)
                f = factsOf(maps.at(r), zone);
            pending.push_back({ f->start, pendingRow(*f, day, now, zone) });
        }
        if (pending.empty())
            continue;
        // Asks for the day's first moment, which exists even where a clock change skips 00:00.
        const QDateTime midnight = day.startOfDay(zone);
        // As sortCollection orders them: by the item's own start, equal ones
        // in the order handed over.
        std::stable_sort(pending.begin(), pending.end(),
            [](const Pending &a, const Pending &b) { return a.start < b.start; });
        // Runs after the sort, since first and last are known only then. A day's single row gets
        // both Heading and DataEnd true.
        for (size_t k = 0; k < pending.size(); ++k) {
            QVariantMap row = std::move(pending[k].row);
            const bool first = k == 0;
            row.insert(QStringLiteral("Heading"), first);
            row.insert(QStringLiteral("HeadTitle"), first ? dayHeading(day) : QString());
            if (first)
                row.insert(QStringLiteral("ToDate"), midnight);
            row.insert(QStringLiteral("DataEnd"), k + 1 == pending.size());
            row.insert(QStringLiteral("Date"), midnight);
            week.rows.append(std::move(row));
        }
    }
    return week;
}

// Keeps one map per row, in order, because the day tests find a row by its index. A value that is
// no map becomes an empty one, which the built-in test places on no day.
QList<QVariantMap> toMaps(const QVariantList &rows)
{
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const QVariant &row : rows)
        maps.append(row.toMap());
    return maps;
}

} // namespace

Week expand(
    const QVariantList &rows, const QDate &weekStart, const QDateTime &now, const QTimeZone &zone)
{
    const QList<QVariantMap> maps = toMaps(rows);
    QList<Recurrence> series;
    series.reserve(maps.size());
    for (const QVariantMap &m : maps)
        series.append(Recurrence(m, zone));
    return expandWith(maps, weekStart, now, zone,
        [&series](qsizetype r, const QDate &day) { return series.at(r).fallsOn(day); });
}

Week expand(const QVariantList &rows, const QDate &weekStart, const QDateTime &now,
    const QTimeZone &zone, DayTest dayTest)
{
    const QList<QVariantMap> maps = toMaps(rows);
    // Calls dayTest for each row on each of the seven days, so it must not be null.
    return expandWith(maps, weekStart, now, zone,
        [&](qsizetype r, const QDate &day) { return dayTest(maps.at(r), day, zone); });
}

QDate weekStartFromText(const QString &text)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() != 3)
        return {};
    bool okY = false, okM = false, okD = false;
    const int y = parts[0].toInt(&okY);
    const int m = parts[1].toInt(&okM);
    const int d = parts[2].toInt(&okD);
    // QDate itself rejects impossible dates such as 2025/2/30. Whether the date is a Sunday is not
    // checked here.
    return okY && okM && okD ? QDate(y, m, d) : QDate();
}

} // namespace WeekExpansion
