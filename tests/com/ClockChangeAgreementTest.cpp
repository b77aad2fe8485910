// One reminder, stored at a time the clock skips or repeats, walked through
// every road a stored time takes to an instant: the alarm refresh and its
// hand-off row, the desktop alarm service that rings from that row, and the
// week schedule. They must agree with each other and with the phone's rule:
// a skipped time is the moment of the change, a repeated one its first
// occurrence.

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/DayWeekDAO.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/model/DataModel/Manager/AlertManager.h"
#include "com/utils/WeekExpansion.h"
#include "native/DesktopAlarmService.h"
#include "support/MainDbFixture.h"

#include <string>
#include <vector>

namespace {

// One day of the series: when the desktop rings it (local, with its offset),
// and what the week schedule shows for it when looked at from that day's
// midnight.
struct Day
{
    QString ring; // "2025-03-09T03:00:00-04:00"
    QString time; // "3:00 am"
    QString due; // "due in 2 hrs 0 min"
};

struct Case
{
    std::string name;
    QByteArray zone;
    int frequencyId; // 1 one-time, 2 daily
    QString stored; // StartDate and RemindAt as the event store keeps them
    QList<Day> days;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// A zone's two changes in 2025 and the offsets around them.
struct Zone
{
    const char *name;
    QByteArray id;
    QDate forward; // 02:00 goes on to 03:00
    QDate back; // an hour repeats
    QTime repeated; // a time of that hour
    const char *winter, *summer; // "-05:00"
    const char *dueRepeated; // from midnight to the repeated time
};

QString stamp(const QDate &d, const QTime &t)
{
    return d.toString(Qt::ISODate) + u' ' + t.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString ring(const QDate &d, const QTime &t, const char *offset)
{
    return d.toString(Qt::ISODate) + u'T' + t.toString(QStringLiteral("HH:mm:ss"))
        + QLatin1StringView(offset);
}

std::vector<Case> cases()
{
    const Zone zones[] = {
        { "NewYork", "America/New_York", { 2025, 3, 9 }, { 2025, 11, 2 }, { 1, 30 }, "-05:00",
            "-04:00", "due in 1 hr 30 mins" },
        // Berlin repeats 2:00 to 3:00, so its repeated time is 2:30 too.
        { "Berlin", "Europe/Berlin", { 2025, 3, 30 }, { 2025, 10, 26 }, { 2, 30 }, "+01:00",
            "+02:00", "due in 2 hrs 30 mins" },
    };
    const QTime skipped(2, 30), change(3, 0);
    const QString atChange = QStringLiteral("due in 2 hrs 0 min");
    const QString atSkipped = QStringLiteral("due in 2 hrs 30 mins");
    std::vector<Case> out;
    for (const Zone &z : zones) {
        const QDate f = z.forward, b = z.back;
        const QString shownRepeated
            = z.repeated.toString(QStringLiteral("h:mm")) + QStringLiteral(" am");
        const Day gapDay { ring(f, change, z.summer), "3:00 am", atChange };
        const auto skippedOn = [&](const QDate &d, const char *offset) {
            return Day { ring(d, skipped, offset), "2:30 am", atSkipped };
        };
        const auto repeatedOn = [&](const QDate &d, const char *offset) {
            return Day { ring(d, z.repeated, offset), shownRepeated, z.dueRepeated };
        };
        const auto add = [&](const char *what, int code, const QDate &d, const QTime &t,
                             const QList<Day> &days) {
            out.push_back({ std::string(z.name) + what, z.id, code, stamp(d, t), days });
        };
        add("OnceInTheSkippedHour", 1, f, skipped, { gapDay });
        add("DailyFromTheSkippedHour", 2, f, skipped,
            { gapDay, skippedOn(f.addDays(1), z.summer), skippedOn(f.addDays(2), z.summer) });
        add("DailyThroughTheSkippedHour", 2, f.addDays(-1), skipped,
            { skippedOn(f.addDays(-1), z.winter), gapDay, skippedOn(f.addDays(1), z.summer) });
        add("OnceInTheRepeatedHour", 1, b, z.repeated, { repeatedOn(b, z.summer) });
        add("DailyFromTheRepeatedHour", 2, b, z.repeated,
            { repeatedOn(b, z.summer), repeatedOn(b.addDays(1), z.winter),
                repeatedOn(b.addDays(2), z.winter) });
        add("DailyThroughTheRepeatedHour", 2, b.addDays(-1), z.repeated,
            { repeatedOn(b.addDays(-1), z.summer), repeatedOn(b, z.summer),
                repeatedOn(b.addDays(1), z.winter) });
    }
    return out;
}

QString withOffset(const QDateTime &at)
{
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate);
}

class ClockChangeAgreement : public MainDbFixture, public ::testing::WithParamInterface<Case>
{
protected:
    QObject app;
    int handedOver = 0;
    std::optional<ScopedClock> clock;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        exec("DELETE FROM EventReminder");
        exec("DELETE FROM Alerts");
        // The application object's part: every refresh ends in a hand-off.
        AppModel::getInstance().addEventListener(
            AppModelEvent::GET_ALERTS, &app, [this](const AppModelEvent &) {
                AlarmHandOff::handOver(AppModel::getInstance().arrAlerts);
                ++handedOver;
            });
    }

    void TearDown() override
    {
        MainDbFixture::TearDown();
        clock.reset();
    }

    void store(const Case &c)
    {
        const QString until = c.frequencyId == 1 ? c.stored : QStringLiteral("2045-12-31 00:00:00");
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, StartDate, EndDate, UntilDate, FrequencyID, FrequencyValue, "
             "SelectedWeekDays, isDeleted) VALUES ('er', '', '', 'Reminder', 'Pills', ?, ?, ?, ?, "
             "0, '', 0)",
            { c.stored, c.stored, until, c.frequencyId });
        exec("INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType, OnDate, RemindAt, "
             "FrequencyID, FrequencyValue, Status, isSynced, isDeleted) VALUES ('al', 'er', "
             "'Reminder', ?, ?, ?, 0, 'Active', 0, 0)",
            { c.stored, c.stored, c.frequencyId });
    }

    QVariantMap handOffRow()
    {
        SqliteConnection alertDb;
        SqliteResult r;
        EXPECT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        EXPECT_TRUE(alertDb.run("SELECT RemindAt, RemindDate, RemindTime FROM ADBAlerts", {}, &r));
        EXPECT_EQ(r.rows.size(), 1);
        return r.rows.value(0);
    }

    // The week schedule's row of the day, seen from its midnight.
    std::optional<QVariantMap> weekRow(const QDate &day)
    {
        const QTimeZone zone = Clock::zone();
        const QDate sunday = day.addDays(-(day.dayOfWeek() % 7));
        answers.clear();
        DayWeekDAO().getEventsReminderForDayWeek(sunday.toString(Qt::ISODate));
        const auto answer = waitFor(DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS);
        if (!answer)
            return std::nullopt;
        const WeekExpansion::Week week
            = WeekExpansion::expand(answer->data.resultArr, sunday, day.startOfDay(zone), zone);
        for (const QVariant &row : week.rows)
            if (row.toMap().value("Date").toDateTime().toTimeZone(zone).date() == day)
                return row.toMap();
        return std::nullopt;
    }
};

TEST_P(ClockChangeAgreement, HandOffAlarmAndWeekScheduleTellOneInstant)
{
    const Case &c = GetParam();
    const QDate firstDay = QDate::fromString(c.stored.left(10), Qt::ISODate);
    clock.emplace(QDateTime(firstDay.addDays(-1), QTime(12, 0), QTimeZone(c.zone)), c.zone);
    store(c);

    AlertManager().getAlerts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver > 0; }, kWaitMs))
        << "no hand-off; toasts: " << toasts().join(" | ").toStdString();
    settle(); // the rows are written on the alarm worker
    const QVariantMap row = handOffRow();
    const QDateTime remindAt
        = QDateTime::fromMSecsSinceEpoch(row.value("RemindAt").toLongLong(), QTimeZone(c.zone));
    EXPECT_EQ(withOffset(remindAt), c.days.first().ring) << "the hand-off row's RemindAt";
    // The row keeps the stored reading: the series' time of day.
    const QTime storedTime = QTime::fromString(c.stored.mid(11, 8), "HH:mm:ss");
    EXPECT_EQ(row.value("RemindTime").toString(), storedTime.toString("H:m:s"));

    DesktopAlarmService service;
    QStringList rang;
    QObject::connect(&service, &DesktopAlarmService::alarmRang,
        [&](const QString &, const QString &, const QDateTime &due, bool) {
            rang << withOffset(due);
        });
    service.reload();
    while (rang.size() < c.days.size() && service.nextOccurrence().isValid()) {
        Clock::setFixedNow(service.nextOccurrence());
        service.checkNow();
    }
    QStringList rings, shown, expectedShown;
    for (const Day &d : c.days) {
        rings << d.ring;
        expectedShown << d.ring.left(10) + u' ' + d.time + QStringLiteral(", ") + d.due;
        const QDate day = QDate::fromString(d.ring.left(10), Qt::ISODate);
        const std::optional<QVariantMap> r = weekRow(day);
        shown << (r ? day.toString(Qt::ISODate) + u' ' + r->value("Time").toString()
                    + QStringLiteral(", ") + r->value("DueDate").toString()
                    : day.toString(Qt::ISODate) + QStringLiteral(" nothing"));
    }
    EXPECT_EQ(rang, rings) << "the desktop alarm's rings";
    EXPECT_EQ(shown, expectedShown) << "the week schedule";
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(NewYorkAndBerlin, ClockChangeAgreement, ::testing::ValuesIn(cases()),
    [](const auto &info) { return info.param.name; });

} // namespace
