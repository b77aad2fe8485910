#include "native/DesktopAlarmService.h"

#include "clock/Clock.h"
#include "platform/native/AlertTable.h"
#include "storage/StorageLocations.h"
#include "support/TempAppDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kForm = QStringLiteral("yyyy-MM-dd HH:mm");

QDateTime at(const char *text, const QByteArray &zone)
{
    // fromString reads in the process zone; rebuild the wall time in `zone`.
    const QDateTime wall = QDateTime::fromString(QLatin1String(text), kForm);
    return QDateTime(wall.date(), wall.time(), QTimeZone(zone));
}

// A due moment as the zone's wall time, and how the ring shows it when that
// differs (it must carry the local time, not just the instant).
QString dueText(const QDateTime &due, const QByteArray &zone)
{
    const QString wall = due.toTimeZone(QTimeZone(zone)).toString(kForm);
    const QString shown = due.toString(kForm);
    return shown == wall ? wall : wall + QStringLiteral(" shown as ") + shown;
}

// What rang, as a user would read it: title, local due time, late or not.
class Rings
{
public:
    explicit Rings(DesktopAlarmService &service, const QByteArray &zone = "Europe/Berlin")
    {
        QObject::connect(&service, &DesktopAlarmService::alarmRang,
            [this, zone](const QString &title, const QString &, const QDateTime &due, bool late) {
                list.append(title + u' ' + dueText(due, zone)
                    + (late ? QStringLiteral(" late") : QString()));
            });
    }
    QStringList take() { return std::exchange(list, {}); }
    QStringList list;
};

class DesktopAlarmServiceTest : public ::testing::Test
{
protected:
    TempAppDir app;
};

TEST_F(DesktopAlarmServiceTest, ADueAlarmRingsOnceWhateverComesAfter)
{
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(at("2027-01-10 09:00", zone), zone);
    writeAlertTable({
        { "a1", "Dentist", at("2027-01-10 10:00", zone) },
        // Not handed over as active, and without a readable moment: silent.
        { .id = "a2", .title = "Retired", .first = at("2027-01-10 10:00", zone), .status = "Done" },
        { .id = "a3",
            .title = "No moment",
            .first = at("2027-01-10 10:00", zone),
            .remindAt = "tomorrow" },
    });
    auto service = std::make_unique<DesktopAlarmService>();
    Rings rings(*service);
    service->reload();
    EXPECT_EQ(service->nextOccurrence(), at("2027-01-10 10:00", zone));

    Clock::setFixedNow(at("2027-01-10 10:00", zone).addSecs(5));
    service->checkNow();
    EXPECT_EQ(rings.take(), QStringList { "Dentist 2027-01-10 10:00" });

    // A later tick, the app handing the same rows over again, the clock set
    // back and forward over the moment, and a restart: no second ring.
    Clock::setFixedNow(at("2027-01-10 10:01", zone));
    service->checkNow();
    writeAlertTable({ { "a1", "Dentist", at("2027-01-10 10:00", zone) } });
    service->reload();
    Clock::setFixedNow(at("2027-01-10 09:30", zone));
    service->checkNow();
    Clock::setFixedNow(at("2027-01-10 10:02", zone));
    service->checkNow();
    EXPECT_EQ(rings.take(), QStringList {});
    service = std::make_unique<DesktopAlarmService>();
    Rings again(*service);
    service->reload();
    EXPECT_EQ(again.take(), QStringList {});
}

TEST_F(DesktopAlarmServiceTest, AMissedSeriesRingsItsNewestOccurrenceOnceLateAfterARestart)
{
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(at("2027-01-10 08:00", zone), zone);
    writeAlertTable(
        { { .id = "d", .title = "Pills", .first = at("2027-01-10 09:00", zone), .position = 1 } });
    {
        DesktopAlarmService before;
        before.reload(); // the app closes before 09:00
    }
    Clock::setFixedNow(at("2027-01-13 12:00", zone));
    QStringList seen;
    for (int run = 0; run < 2; ++run) {
        DesktopAlarmService service;
        Rings rings(service);
        service.reload();
        service.checkNow();
        seen += rings.take();
    }
    EXPECT_EQ(seen, QStringList { "Pills 2027-01-13 09:00 late" });
}

TEST_F(DesktopAlarmServiceTest, AFreshInstallRingsNothingFromThePast)
{
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(at("2027-01-10 12:00", zone), zone);
    writeAlertTable({
        { "old", "Last year", at("2026-01-10 09:00", zone) },
        { .id = "d", .title = "Pills", .first = at("2026-01-10 09:00", zone), .position = 1 },
    });
    DesktopAlarmService service;
    Rings rings(service);
    service.reload();
    EXPECT_EQ(rings.take(), QStringList {});

    // The series still goes on from there.
    Clock::setFixedNow(at("2027-01-11 09:00", zone));
    service.checkNow();
    EXPECT_EQ(rings.take(), QStringList { "Pills 2027-01-11 09:00" });
}

struct SeriesCase
{
    const char *name;
    QByteArray zone;
    const char *first; // local wall time
    int position;
    int value;
    QString weekDays;
    QString until;
    QStringList expected; // local wall times of the first rings
    bool ends; // nothing after them
};

// A table's cases print by their names.
template <typename Case>
    requires requires(const Case &c) { c.name; }
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

template <typename Case>
class CaseInAppDir : public ::testing::TestWithParam<Case>
{
protected:
    TempAppDir app;
};

using AlarmSeries = CaseInAppDir<SeriesCase>;

// Walks the clock from occurrence to occurrence as the service announces
// them and lists what rang.
TEST_P(AlarmSeries, RingsAtEachOccurrenceInLocalTime)
{
    const SeriesCase &c = GetParam();
    const QDateTime first = at(c.first, c.zone);
    ScopedClock clock(first.addSecs(-3600), c.zone);
    writeAlertTable({ { .id = "s",
        .title = "S",
        .first = first,
        .position = c.position,
        .value = c.value,
        .weekDays = c.weekDays,
        .until = c.until } });
    DesktopAlarmService service;
    QStringList rang;
    QObject::connect(&service, &DesktopAlarmService::alarmRang,
        [&](const QString &, const QString &, const QDateTime &due, bool late) {
            rang.append(dueText(due, c.zone) + (late ? QStringLiteral(" late") : QString()));
        });
    service.reload();
    while (rang.size() < c.expected.size() && service.nextOccurrence().isValid()) {
        Clock::setFixedNow(service.nextOccurrence());
        service.checkNow();
    }
    EXPECT_EQ(rang, c.expected);
    if (c.ends) {
        EXPECT_EQ(service.nextOccurrence(), QDateTime());
    }
}

INSTANTIATE_TEST_SUITE_P(Options, AlarmSeries,
    ::testing::Values(SeriesCase { "Daily", "Europe/Berlin", "2027-01-30 08:00", 1, 0, "", "",
                          { "2027-01-30 08:00", "2027-01-31 08:00", "2027-02-01 08:00" }, false },
        SeriesCase { "WeeklyMondayAndWednesday", "Europe/Berlin", "2027-01-04 08:00", 2, 0, "1,3",
            "", { "2027-01-04 08:00", "2027-01-06 08:00", "2027-01-11 08:00", "2027-01-13 08:00" },
            false },
        SeriesCase { "WeeklyOneDay", "Europe/Berlin", "2027-01-06 08:00", 2, 0, "3", "",
            { "2027-01-06 08:00", "2027-01-13 08:00", "2027-01-20 08:00" }, false },
        SeriesCase { "EveryThreeDays", "Europe/Berlin", "2027-01-01 08:00", 5, 3, "", "",
            { "2027-01-01 08:00", "2027-01-04 08:00", "2027-01-07 08:00" }, false },
        SeriesCase { "MonthlyFrom31January", "Europe/Berlin", "2027-01-31 08:00", 3, 0, "", "",
            { "2027-01-31 08:00", "2027-03-03 08:00", "2027-04-03 08:00" }, false },
        SeriesCase { "AlternateWeek", "Europe/Berlin", "2027-01-05 08:00", 11, 0, "", "",
            { "2027-01-05 08:00", "2027-01-19 08:00", "2027-02-02 08:00" }, false },
        SeriesCase { "UntilDateIsTheLastDay", "Europe/Berlin", "2027-01-30 08:00", 1, 0, "",
            "2027/2/1", { "2027-01-30 08:00", "2027-01-31 08:00", "2027-02-01 08:00" }, true },
        SeriesCase { "UnknownOptionIsOneTime", "Europe/Berlin", "2027-01-30 08:00", 42, 0, "", "",
            { "2027-01-30 08:00" }, true },
        // Weekdays are those of the local date, which is not the UTC one here.
        SeriesCase { "EastOfUtcMonday", "Asia/Tokyo", "2027-01-04 07:30", 2, 0, "1", "",
            { "2027-01-04 07:30", "2027-01-11 07:30" }, false },
        SeriesCase { "WestOfUtcFriday", "America/New_York", "2027-01-08 21:00", 2, 0, "5", "",
            { "2027-01-08 21:00", "2027-01-15 21:00" }, false },
        SeriesCase { "DaylightSavingStarts", "Europe/Berlin", "2027-03-27 08:00", 1, 0, "", "",
            { "2027-03-27 08:00", "2027-03-28 08:00", "2027-03-29 08:00" }, false },
        SeriesCase { "DaylightSavingEnds", "America/New_York", "2027-11-06 21:00", 1, 0, "", "",
            { "2027-11-06 21:00", "2027-11-07 21:00", "2027-11-08 21:00" }, false },
        // A time the change to summer time skips rings at the change (3:00)
        // that day and at its own time on the others.
        SeriesCase { "DailyThroughTheSpringGap", "Europe/Berlin", "2027-03-27 02:30", 1, 0, "", "",
            { "2027-03-27 02:30", "2027-03-28 03:00", "2027-03-29 02:30" }, false },
        SeriesCase { "WeeklyThroughTheSpringGap", "America/New_York", "2027-03-07 02:30", 2, 0, "0",
            "", { "2027-03-07 02:30", "2027-03-14 03:00", "2027-03-21 02:30" }, false },
        SeriesCase { "DailyThroughTheRepeatedHour", "America/New_York", "2027-11-06 01:30", 1, 0,
            "", "", { "2027-11-06 01:30", "2027-11-07 01:30", "2027-11-08 01:30" }, false }),
    [](const auto &info) { return std::string(info.param.name); });

// A first alarm at the second of two 1:30s the end of summer time makes
// reads as stored; the series keeps 1:30 and rings each once.
TEST_F(DesktopAlarmServiceTest, AFirstAlarmInTheRepeatedHourKeepsItsTimeOfDay)
{
    const QByteArray zone = "America/New_York";
    // Whichever of the two the wall time names, the later one.
    const QDateTime named = at("2027-11-07 01:30", zone);
    const QDateTime later = named.addSecs(3600).time() == named.time() ? named.addSecs(3600) : named;
    ASSERT_EQ(later.addSecs(-3600).time(), later.time());
    ScopedClock clock(later.addSecs(-60), zone);
    writeAlertTable({ { .id = "r", .title = "R", .first = later, .position = 1 } });
    DesktopAlarmService service;
    QList<QDateTime> rang;
    QObject::connect(&service, &DesktopAlarmService::alarmRang,
        [&](const QString &, const QString &, const QDateTime &due, bool) { rang.append(due); });
    service.reload();
    while (rang.size() < 3 && service.nextOccurrence().isValid()) {
        Clock::setFixedNow(service.nextOccurrence());
        service.checkNow();
    }
    EXPECT_EQ(rang,
        (QList<QDateTime> { later, at("2027-11-08 01:30", zone), at("2027-11-09 01:30", zone) }));
}

// The row's stored time of day belongs to the zone it was handed over in:
// in another zone the series keeps the local time of its first alarm.
TEST_F(DesktopAlarmServiceTest, AfterAZoneChangeASeriesKeepsItsFirstAlarmsLocalTime)
{
    ScopedClock clock(at("2027-01-10 08:00", "Europe/Berlin"), "Europe/Berlin");
    writeAlertTable({ { .id = "d",
        .title = "Pills",
        .first = at("2027-01-10 09:00", "Europe/Berlin"),
        .position = 1 } });
    Clock::setZone("Asia/Tokyo");
    DesktopAlarmService service;
    Rings rings(service, "Asia/Tokyo");
    service.reload();
    for (int i = 0; i < 3 && service.nextOccurrence().isValid(); ++i) {
        Clock::setFixedNow(service.nextOccurrence());
        service.checkNow();
    }
    EXPECT_EQ(rings.take(),
        QStringList(
            { "Pills 2027-01-10 17:00", "Pills 2027-01-11 17:00", "Pills 2027-01-12 17:00" }));
}

TEST_F(DesktopAlarmServiceTest, AnUnreadableAlertFileKeepsTheScheduleItHad)
{
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(at("2027-01-10 09:00", zone), zone);
    DesktopAlarmService service;
    Rings rings(service);
    service.reload(); // no file yet
    EXPECT_FALSE(service.nextOccurrence().isValid());

    writeAlertTable({ { "a1", "Dentist", at("2027-01-10 10:00", zone) } });
    service.reload();
    const auto overwrite = [](const QByteArray &bytes) {
        QFile file(DesktopAlarmService::alertDatabasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    for (const QByteArray &bytes : { QByteArray("not a database, not at all"), QByteArray() }) {
        overwrite(bytes); // garbage, then an empty file: no table
        service.reload();
    }
    QFile::remove(DesktopAlarmService::alertDatabasePath());
    service.reload();
    EXPECT_EQ(rings.take(), QStringList {});

    Clock::setFixedNow(at("2027-01-10 10:00", zone));
    service.checkNow();
    EXPECT_EQ(rings.take(), QStringList { "Dentist 2027-01-10 10:00" });
}

TEST_F(DesktopAlarmServiceTest, ItsTimerRingsWhatTheWallClockPassed)
{
    const QByteArray zone = "Europe/Berlin";
    const QDateTime start = at("2027-01-10 09:00", zone);
    ScopedClock clock(start, zone);
    writeAlertTable({ { .id = "a1", .title = "Soon", .first = start.addMSecs(200) } });
    DesktopAlarmService service;
    QSignalSpy spy(&service, &DesktopAlarmService::alarmRang);
    service.reload();
    EXPECT_EQ(spy.count(), 0);
    // As after a sleep: the wall clock is far past the moment when the timer
    // fires, and nobody announced that it moved.
    {
        const QSignalBlocker silent(&ClockNotice::instance());
        Clock::setFixedNow(start.addSecs(3600));
    }
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Soon"));
    EXPECT_TRUE(spy.at(0).at(3).toBool());
}

TEST_F(DesktopAlarmServiceTest, AClockThatIsSetRingsWhatItPassedAtOnce)
{
    const QByteArray zone = "Europe/Berlin";
    const QDateTime start = at("2027-01-10 09:00", zone);
    ScopedClock clock(start, zone);
    writeAlertTable({ { .id = "a1", .title = "In an hour", .first = start.addSecs(3600) } });
    DesktopAlarmService service;
    QSignalSpy spy(&service, &DesktopAlarmService::alarmRang);
    service.reload();
    // Its timer next wakes half a minute on; the clock set past the moment
    // is looked at long before.
    Clock::advance(3600 * 1000 + 1000);
    ASSERT_TRUE(spy.wait(1000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("In an hour"));
    EXPECT_FALSE(spy.at(0).at(3).toBool());
}

// Sets the clock without telling anyone, as a sleep or a slow read would
// pass time: only an explicit check or a new schedule looks at it.
void passTimeTo(const QDateTime &now)
{
    const QSignalBlocker silent(&ClockNotice::instance());
    Clock::setFixedNow(now);
}

// Two hand-offs in a row: the first table's schedule, still on its way when
// the second is asked for, never comes in force, so its alarm (already due)
// never rings.
TEST_F(DesktopAlarmServiceTest, OfTwoReadsInARowOnlyTheNewestComesInForce)
{
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(at("2027-01-10 09:00", zone), zone);
    writeAlertTable({});
    DesktopAlarmService service;
    service.setReadHereUpTo(0); // every read on the worker
    Rings rings(service);
    service.reload();
    QSignalSpy inForce(&service, &DesktopAlarmService::scheduleInForce);

    passTimeTo(at("2027-01-10 10:30", zone));
    writeAlertTable({ { "old", "Old", at("2027-01-10 10:15", zone) } });
    service.requestReload();
    service.waitForReads(); // its schedule waits in the event queue
    writeAlertTable({ { "new", "New", at("2027-01-10 11:00", zone) } });
    service.requestReload();
    ASSERT_TRUE(inForce.wait(5000));
    QCoreApplication::processEvents();

    EXPECT_EQ(inForce.count(), 1);
    EXPECT_EQ(rings.take(), QStringList {});
    EXPECT_EQ(service.nextOccurrence(), at("2027-01-10 11:00", zone));
}

struct GapCase
{
    const char *name;
    const char *readAt; // the worker steps the alarms to here
    const char *inForceAt; // the clock when its schedule comes in force
    bool checkedBefore; // the schedule in force checks at inForceAt first
    QStringList expected; // every ring, through a check at 09:10 and at 09:31
};

using AlarmReadGap = CaseInAppDir<GapCase>;

// An alarm due around a read on the worker rings once, on time or late,
// never early: the read steps past occurrences up to its own moment and the
// schedule it hands over is checked again when it comes in force.
TEST_P(AlarmReadGap, AnAlarmDueAroundAReadRingsOnce)
{
    const GapCase &c = GetParam();
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(at("2027-01-10 09:00", zone), zone);
    writeAlertTable({ { "a", "A", at("2027-01-10 09:10", zone) } });
    DesktopAlarmService service;
    service.setReadHereUpTo(0);
    Rings rings(service);
    // When it rang, too: early is as wrong as twice.
    QObject::connect(&service, &DesktopAlarmService::alarmRang, [&rings, zone] {
        rings.list.last() += QStringLiteral(" at ") + dueText(Clock::now(), zone);
    });
    service.reload();
    QSignalSpy inForce(&service, &DesktopAlarmService::scheduleInForce);

    passTimeTo(at(c.readAt, zone));
    service.requestReload();
    service.waitForReads();
    passTimeTo(at(c.inForceAt, zone));
    if (c.checkedBefore)
        service.checkNow();
    ASSERT_TRUE(inForce.wait(5000));
    for (const char *then : { "2027-01-10 09:10", "2027-01-10 09:31" }) {
        if (at(then, zone) > Clock::nowUtc()) {
            passTimeTo(at(then, zone));
            service.checkNow();
        }
    }
    EXPECT_EQ(rings.take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Moments, AlarmReadGap,
    ::testing::Values(GapCase { "DueBeforeTheRead", "2027-01-10 09:12", "2027-01-10 09:12",
                          false, { "A 2027-01-10 09:10 late at 2027-01-10 09:12" } },
        GapCase { "DueWhileItsScheduleWaits", "2027-01-10 09:05", "2027-01-10 09:12", false,
            { "A 2027-01-10 09:10 late at 2027-01-10 09:12" } },
        GapCase { "RungByTheScheduleInForceMeanwhile", "2027-01-10 09:05", "2027-01-10 09:12",
            true, { "A 2027-01-10 09:10 late at 2027-01-10 09:12" } },
        // Stepped past by the read, ahead again when its schedule comes in.
        GapCase { "ClockSetBackBeforeItComesIn", "2027-01-10 09:12", "2027-01-10 09:05", false,
            { "A 2027-01-10 09:10 at 2027-01-10 09:10" } }),
    [](const auto &info) { return std::string(info.param.name); });

struct ZoneGapCase
{
    const char *name;
    bool readAsked; // a read of the table is on its way when the zone changes
    bool readDone; // ... and its schedule waits in the event queue
};

using AlarmZoneChange = CaseInAppDir<ZoneGapCase>;

// The device moves from Berlin to Tokyo while a read is on its way; the
// series' first alarm comes due before the new zone's schedule is in force.
// Each occurrence rings once, told in Tokyo's time, and the series keeps its
// first alarm's local time there (17:00), also over Berlin's change to summer
// time on 28 March, where Berlin's schedule would ring at 16:00 Tokyo time.
TEST_P(AlarmZoneChange, EachAlarmRingsOnceAtItsNewLocalTime)
{
    const ZoneGapCase &c = GetParam();
    const QByteArray berlin = "Europe/Berlin";
    const QByteArray tokyo = "Asia/Tokyo";
    ScopedClock clock(at("2027-03-26 08:00", berlin), berlin);
    const QDateTime first = at("2027-03-26 09:00", berlin);
    writeAlertTable({ { .id = "d", .title = "Pills", .first = first, .position = 1 } });
    DesktopAlarmService service;
    service.setReadHereUpTo(0);
    Rings rings(service, tokyo);
    service.reload();

    if (c.readAsked)
        service.requestReload();
    if (c.readDone)
        service.waitForReads();
    Clock::setZone(tokyo);
    passTimeTo(first);
    service.checkNow(); // whichever schedule is in force by now
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            service.waitForReads();
            return service.scheduleZone() == QTimeZone(tokyo);
        },
        5000));
    QCoreApplication::processEvents();
    service.checkNow();
    EXPECT_EQ(rings.take(), QStringList { "Pills 2027-03-26 17:00" });

    for (int i = 0; i < 3 && service.nextOccurrence().isValid(); ++i) {
        passTimeTo(service.nextOccurrence());
        service.checkNow();
    }
    EXPECT_EQ(rings.take(),
        QStringList({ "Pills 2027-03-27 17:00", "Pills 2027-03-28 17:00",
            "Pills 2027-03-29 17:00" }));
}

INSTANTIATE_TEST_SUITE_P(Moments, AlarmZoneChange,
    ::testing::Values(ZoneGapCase { "NoReadOnItsWay", false, false },
        ZoneGapCase { "WhileAReadRuns", true, false },
        ZoneGapCase { "WhileItsScheduleWaits", true, true }),
    [](const auto &info) { return std::string(info.param.name); });

// The last ring of each alarm in the table, as the state file holds it.
QMap<QString, QDateTime> rungInStateFile()
{
    QFile file(DesktopAlarmService::stateFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QMap<QString, QDateTime> rung;
    const QJsonObject saved
        = QJsonDocument::fromJson(file.readAll()).object().value("rung").toObject();
    for (auto it = saved.begin(); it != saved.end(); ++it)
        rung.insert(it.key(), QDateTime::fromMSecsSinceEpoch(qint64(it.value().toDouble())));
    return rung;
}

using AlarmStateFile = CaseInAppDir<bool>;

// Each ring is recorded for the alarms of the schedule in force, read here or
// on the worker; an alarm that left the table is forgotten at the next write.
TEST_P(AlarmStateFile, RecordsTheRingsOfTheAlarmsInTheTable)
{
    const bool onWorker = GetParam();
    const QByteArray zone = "Europe/Berlin";
    ScopedClock clock(at("2027-01-10 09:00", zone), zone);
    const QDateTime a = at("2027-01-10 09:10", zone);
    const QDateTime b = at("2027-01-10 09:20", zone);
    const QDateTime c = at("2027-01-10 12:00", zone);
    writeAlertTable({ { "a", "A", a }, { "b", "B", b }, { "c", "C", c } });
    DesktopAlarmService service;
    service.setReadHereUpTo(onWorker ? 0 : DesktopAlarmService::kReadHereUpTo);
    QSignalSpy inForce(&service, &DesktopAlarmService::scheduleInForce);
    const auto read = [&] {
        inForce.clear();
        service.requestReload();
        ASSERT_TRUE(inForce.count() > 0 || inForce.wait(5000));
    };
    read();
    passTimeTo(at("2027-01-10 09:25", zone));
    service.checkNow();
    EXPECT_EQ(rungInStateFile(), (QMap<QString, QDateTime> { { "a", a }, { "b", b } }));

    writeAlertTable({ { "a", "A", a }, { "c", "C", c } });
    read();
    passTimeTo(c);
    service.checkNow();
    EXPECT_EQ(rungInStateFile(), (QMap<QString, QDateTime> { { "a", a }, { "c", c } }));
}

INSTANTIATE_TEST_SUITE_P(Reads, AlarmStateFile, ::testing::Values(false, true),
    [](const auto &info) { return std::string(info.param ? "OnTheWorker" : "Here"); });

TEST(DesktopAlarmNotice, ShowsTypeTitleAndWhenALateOneWasDue)
{
    const QDateTime due(QDate(2027, 1, 10), QTime(9, 5), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(DesktopAlarmService::noticeText("Dentist", "Event", due, false),
        QStringLiteral("Event: Dentist"));
    EXPECT_EQ(DesktopAlarmService::noticeText("Pills", "Reminder", due, true),
        QStringLiteral("Reminder: Pills (due 2027/1/10 9:05)"));
}

} // namespace

// The stored date and time texts are read without Qt's general parser where
// they are the plain forms the hand-off writes; every text must read as that
// parser reads it, valid or refused.
TEST(DesktopAlarmServiceStamps, StoredTextsReadAsQtsParserReadsThem)
{
    const QStringList dates {
        // as the hand-off writes them
        "2027/1/10", "2027/12/31", "2024/2/29", "2027/3/28", "2027/10/31", "1000/1/1",
        "9999/12/31", "2038/1/19",
        // impossible days and months
        "2023/2/29", "2027/4/31", "2027/13/1", "2027/0/1", "2027/1/0", "2027/1/32",
        // other spellings
        "2027/01/05", "2027/1/05", "0999/1/1", "999/1/1", "27/1/1", "20270/1/1", "-2027/1/1",
        "+2027/1/1", "2027-1-10", "2027/1/10 ", " 2027/1/10", "2027/1/10/", "2027/1/", "2027//1",
        "2027/123/1", "2027/1/100", "2027/1/1x", "", "/", "tomorrow", "٢٠٢٧/١/١" };
    for (const QString &text : dates)
        EXPECT_EQ(DesktopAlarmService::storedDate(text),
            QDate::fromString(text, QStringLiteral("yyyy/M/d")))
            << text.toStdString();

    const QStringList times {
        // as the hand-off writes them, the hours a clock change skips or repeats too
        "0:0:0", "9:5:7", "23:59:59", "2:30:0", "3:0:0", "12:0:0",
        // impossible readings
        "24:0:0", "23:60:0", "23:59:60", "99:99:99",
        // other spellings
        "09:05:07", "9:05:0", "9:5", "9:5:7:1", "9:5:", ":5:7", "9::7", "123:0:0", "-1:0:0",
        "+9:5:7", "9.5.7", "9:5:7 ", "", "noon", "٩:٥:٧" };
    for (const QString &text : times)
        EXPECT_EQ(DesktopAlarmService::storedTime(text),
            QTime::fromString(text, QStringLiteral("H:m:s")))
            << text.toStdString();
}
