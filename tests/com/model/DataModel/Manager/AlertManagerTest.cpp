/*
 * Drives AlertManager against real SQLite databases under a fixed clock and zone, and checks what
 * it stores, publishes and hands over. Tests put rows into EventReminder and Alerts, call
 * getAlerts() or setAlerts(), and spin the event loop until "GetAlerts" is heard or a toast
 * appears. The listener set up by the fixture copies the hand-off table and AppModel's arrAlerts
 * at that moment, so a test can tell what was true when the event was raised from what came later.
 * Writing the hand-off table is a second step: tests that need it pass arrAlerts to
 * AlarmHandOff::handOver() themselves.
 */
#include "com/model/DataModel/Manager/AlertManager.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "support/FullDisk.h"
#include "support/MainDbFixture.h"

#include <QDir>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Wednesday 11 June 2025, 10:20:30 in Berlin (UTC+2).
const QDateTime kWednesday = QDateTime::fromString("2025-06-11T08:20:30Z", Qt::ISODate);
// A plain C string because StepCase::zone holds one. Berlin is off UTC all year, so a reading
// wrongly taken in UTC shows as a different hour or day.
const char *const kBerlin = "Europe/Berlin";
const QString kNoEnd = "2100-01-01 00:00:00.000";

// An event or reminder with the columns the refresh reads.
struct Item
{
    QString id;
    // A QVariant rather than an int so that a test can store NULL with QVariant(), which stands
    // for an item without a repeat.
    QVariant frequencyId = 2; // "Daily"
    QVariant frequencyValue = 0;
    // Comma-separated day numbers counted from Monday as 1, so "1,3,5" is Monday, Wednesday and
    // Friday.
    QString weekDays {};
    QString until = kNoEnd;
    int isDeleted = 0;
    QString noteId {}; // none: an item made by voice
    QString title = "Title";
    QString type = "Event";
    QString start = "2025-05-01 09:00:00.000";
};

// Shared fixture. It sets no clock itself: a derived class or the test body must create a
// ScopedClock before a refresh, because the expected dates depend on today.
class AlertManagerTest : public MainDbFixture
{
protected:
    QObject appListener;
    int heard = 0; // "GetAlerts" raised
    // The starting value keeps three outcomes apart: "not heard" if the event never came, an empty
    // list if the table was empty, and "unreadable" if handOff() could not read it.
    QStringList handOffWhenHeard { "not heard" };
    QVariantList alertsWhenHeard;

    void SetUp() override
    {
        // The base set-up has to come first and the alert database has to exist before the row
        // "old" can go in. That row is the marker for "not replaced yet" in the hand-off tests.
        MainDbFixture::SetUp();
        createAlertDatabase();
        SqliteConnection alertDb;
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        // Left by the previous hand-off.
        ASSERT_TRUE(alertDb.run("INSERT INTO ADBAlerts (tovraAlertID, Status) VALUES ('old', "
                                "'Active')"));
        AppModel &model = AppModel::getInstance();
        // A leftover entry makes an empty result meaningful: arrAlerts is empty after a refresh
        // only if the refresh replaced the list, not because nothing ever filled it.
        model.arrAlerts = { QVariantMap { { "UAlertID", "from an earlier refresh" } } };
        model.addEventListener(
            AppModelEvent::GET_ALERTS, &appListener, [this](const AppModelEvent &) {
                // The state is copied inside the listener, not after the wait, because the table
                // or the list could change between the event and the test's next line.
                ++heard;
                handOffWhenHeard = handOff();
                alertsWhenHeard = AppModel::getInstance().arrAlerts;
            });
    }

    // The hand-off table's alarm ids, in the order written.
    static QStringList handOff()
    {
        // A connection of its own sees only what has been committed, so a half-written hand-off
        // does not show up here as finished.
        SqliteConnection alertDb;
        SqliteResult r;
        if (!alertDb.open(DatabaseConnectionManager::alertDatabasePath())
            || !alertDb.run("SELECT tovraAlertID FROM ADBAlerts ORDER BY AlertID", {}, &r))
            return { "unreadable" };
        QStringList ids;
        for (const QVariantMap &row : r.rows)
            ids << row.value("tovraAlertID").toString();
        return ids;
    }

    // Calls of the alarm service so far.
    int setAlarms() const
    {
        // The result is kept in a local so that both iterators belong to the same list.
        const auto calls = bridge.callsTo("Alarm");
        return int(std::count_if(calls.cbegin(), calls.cend(),
            [](const ScriptedNativeBridge::Call &c) { return c.function == "setAlarm"; }));
    }

    // Hands the published alarms over as the application object does on
    // "GetAlerts", until the alarm service is called.
    void handOverPublished()
    {
        AlarmHandOff::handOver(AppModel::getInstance().arrAlerts);
        // The service is called after handOver() has returned to the event loop, so the wait has
        // to process events. It asks for more than zero calls since the test began, so it waits
        // only for the first one. A failed ASSERT leaves this helper only; the calling test goes
        // on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return setAlarms() > 0; }, kWaitMs));
    }

    void addItem(const Item &item)
    {
        // StartTime is the same text for all items and is independent of the time in StartDate.
        // With start "2025-06-20 14:30:00.000" the row still says "9:00:00 AM", which lets a test
        // see which column a record field came from.
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
             "EventReminderTitle, StartDate, StartTime, UntilDate, FrequencyID, FrequencyValue, "
             "SelectedWeekDays, isSynced, isDeleted) VALUES (?, ?, ?, ?, ?, '9:00:00 AM', ?, ?, ?, "
             "?, 1, ?)",
            { item.id, item.noteId, item.type, item.title, item.start, item.until, item.frequencyId,
                item.frequencyValue, item.weekDays, item.isDeleted });
    }

    // An alarm row as the event store writes it, synced; flagged: over.
    void addAlarm(const QString &id, const QString &itemId, const QString &remindAt,
        bool flagged = false, const QVariant &frequencyId = 2, const QVariant &frequencyValue = 0,
        const QString &status = "Active")
    {
        // The moment is bound to both OnDate and RemindAt, so they start equal and a later
        // difference shows that only one was moved. isSynced starts at 1, so a 0 afterwards shows
        // that the refresh wrote the row.
        exec("INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType, OnDate, "
             "RemindAt, FrequencyID, FrequencyValue, Status, LastModifiedDateTime, isSynced, "
             "isDeleted) VALUES (?, ?, 'Event', ?, ?, ?, ?, ?, '2025-01-01 00:00:00.000', 1, ?)",
            { id, itemId, remindAt, remindAt, frequencyId, frequencyValue, status,
                flagged ? 1 : 0 });
    }

    QVariantMap alarm(const QString &id)
    {
        // A missing row gives an empty map, whose fields read as "" and 0 instead of failing.
        return query("SELECT * FROM Alerts WHERE UAlertID = ?", { id }).value(0);
    }

    // Runs the full refresh until "GetAlerts".
    void refresh()
    {
        // The AlertManager is a temporary and is destroyed before the wait starts, so whatever
        // getAlerts() leaves running must not need it. The message lists the toasts because a
        // refresh that fails raises a toast and no event.
        AlertManager().getAlerts();
        ASSERT_TRUE(QTest::qWaitFor([this] { return heard > 0; }, kWaitMs))
            << "no GetAlerts; toasts: " << toasts().join(" | ").toStdString();
    }

    static QStringList ids(const QVariantList &alerts)
    {
        // Keeps the order of the list, so comparing the result checks the sorting as well as the
        // selection.
        QStringList out;
        for (const QVariant &a : alerts)
            out << a.toMap().value("UAlertID").toString();
        return out;
    }
};

// --- The step of a flagged alarm, by repeat option --------------------------

struct StepCase
{
    // Also becomes the test's name through the generator at the end of the suite, so it has to be
    // unique and made of letters, digits and underscores.
    const char *name;
    // Given in UTC, while the step counts from the day in the zone below. 2025-01-30T23:30:00Z in
    // Tokyo is 08:30 on 31 January; a month on is 31 February, which rolls over to 3 March.
    // Counted from the UTC day, 30 January, it would be 2 March.
    const char *nowUtc;
    const char *zone;
    // A QVariant for the NoRepeatIsToday case, which stores NULL.
    QVariant frequencyId;
    // Read as an interval by the "every X" options only; the other cases pass 0. Zero or a
    // negative number counts as 1.
    int frequencyValue;
    // Matters to the options that pick days of the week. On Wednesday 11 June "1,3,5" gives Friday
    // the 13th, not the same Wednesday. With "1" alone, Monday 9 June stays on the 9th and Tuesday
    // the 10th goes to Monday the 16th.
    const char *weekDays;
    const char *expected; // the new RemindAt, at the old alarm's 09:15:00
};

// GoogleTest finds this overload by the argument's namespace and uses it in failure messages;
// without it the parameter would be printed as raw bytes.
void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

// Built on AlertManagerTest and not on AlarmRefresh, because the time and zone differ from case to
// case and a clock fixed by the fixture would get in the way.
class AlarmStep : public AlertManagerTest, public testing::WithParamInterface<StepCase>
{
};

// Takes the date from the clock's local day and the time of day from the old alarm. The old date,
// 20 December 2024, plays no part: a daily alarm on 11 June 2025 goes to 12 June 09:15, however
// many days were missed. A month or year step that lands on a day that does not exist spills into
// the next month, so 30 November plus 3 months is 30 February, which becomes 2 March 2025.
TEST_P(AlarmStep, MovesFromTodayAtTheOldTimeOfDay)
{
    const StepCase &c = GetParam();
    // The clock has to be in place before the refresh reads today's date, and it lasts until the
    // test ends.
    ScopedClock clock(QDateTime::fromString(c.nowUtc, Qt::ISODate), c.zone);
    addItem({ .id = "E",
        .frequencyId = c.frequencyId,
        .frequencyValue = c.frequencyValue,
        .weekDays = c.weekDays });
    // The alarm row's own repeat is not the one the step follows.
    addAlarm("A", "E", "2024-12-20 09:15:00.000", true, 1, 0);
    refresh();
    const QVariantMap row = alarm("A");
    EXPECT_EQ(row["RemindAt"].toString(), c.expected);
    // Moving an alarm clears its flag and marks it unsynced, so the new moment counts as a local
    // change. OnDate and LastModifiedDateTime keep their old values.
    EXPECT_EQ(row["isDeleted"].toInt(), 0);
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["OnDate"].toString(), "2024-12-20 09:15:00.000");
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), "2025-01-01 00:00:00.000");
}

// Local dates: Berlin is UTC+2 in summer, UTC+1 in winter; Tokyo UTC+9.
INSTANTIATE_TEST_SUITE_P(RepeatOptions, AlarmStep,
    testing::Values(
        // Wednesday 11 June 2025 unless the row says otherwise.
        StepCase {
            "OneTimeToday", "2025-06-11T08:20:30Z", kBerlin, 1, 0, "", "2025-06-11 09:15:00.000" },
        StepCase { "DailyBeforeItsHourStillTomorrow", "2025-06-11T05:00:00Z", kBerlin, 2, 0, "",
            "2025-06-12 09:15:00.000" },
        StepCase { "WeeklyNextSelectedDay", "2025-06-11T08:20:30Z", kBerlin, 3, 0, "1,3,5",
            "2025-06-13 09:15:00.000" },
        StepCase { "WeeklyOnItsOnlyDayToday", "2025-06-09T08:20:30Z", kBerlin, 3, 0, "1",
            "2025-06-09 09:15:00.000" },
        StepCase { "WeeklyOnItsOnlyDayNextWeek", "2025-06-10T08:20:30Z", kBerlin, 3, 0, "1",
            "2025-06-16 09:15:00.000" },
        StepCase { "WeeklyEveryDayPassedThisWeek", "2025-06-14T08:20:30Z", kBerlin, 3, 0, "2,4",
            "2025-06-17 09:15:00.000" },
        StepCase { "WeeklyNoDayMeansSunday", "2025-06-11T08:20:30Z", kBerlin, 3, 0, "",
            "2025-06-15 09:15:00.000" },
        StepCase { "WeeklyUnreadableDayMeansSunday", "2025-06-11T08:20:30Z", kBerlin, 3, 0, "x",
            "2025-06-15 09:15:00.000" },
        StepCase { "MonthlyFrom31JanuaryRollsOver", "2025-01-31T08:00:00Z", kBerlin, 4, 0, "",
            "2025-03-03 09:15:00.000" },
        StepCase { "MonthlyFrom31JanuaryInALeapYear", "2024-01-31T08:00:00Z", kBerlin, 4, 0, "",
            "2024-03-02 09:15:00.000" },
        StepCase { "MonthlyOnTheLocalDayEastOfUtc", "2025-01-30T23:30:00Z", "Asia/Tokyo", 4, 0, "",
            "2025-03-03 09:15:00.000" },
        StepCase { "YearlyFrom29February", "2024-02-29T08:00:00Z", kBerlin, 5, 0, "",
            "2025-03-01 09:15:00.000" },
        StepCase {
            "EveryXDays", "2025-06-11T08:20:30Z", kBerlin, 6, 3, "", "2025-06-14 09:15:00.000" },
        StepCase {
            "EveryXWeeks", "2025-06-11T08:20:30Z", kBerlin, 7, 2, "", "2025-06-25 09:15:00.000" },
        StepCase { "EveryXMonthsRollsOver", "2024-11-30T08:00:00Z", kBerlin, 8, 3, "",
            "2025-03-02 09:15:00.000" },
        StepCase { "EveryXYearsLeapToLeap", "2024-02-29T08:00:00Z", kBerlin, 9, 4, "",
            "2028-02-29 09:15:00.000" },
        StepCase { "EveryXDayOfWeek", "2025-06-09T08:20:30Z", kBerlin, 10, 2, "1",
            "2025-06-23 09:15:00.000" },
        StepCase {
            "AlternateDay", "2025-06-11T08:20:30Z", kBerlin, 11, 0, "", "2025-06-13 09:15:00.000" },
        StepCase { "AlternateWeek", "2025-06-11T08:20:30Z", kBerlin, 12, 0, "",
            "2025-06-25 09:15:00.000" },
        StepCase { "AlternateMonthFrom31December", "2024-12-31T08:00:00Z", kBerlin, 13, 0, "",
            "2025-03-03 09:15:00.000" },
        StepCase { "AlternateYear", "2025-06-11T08:20:30Z", kBerlin, 14, 0, "",
            "2027-06-11 09:15:00.000" },
        StepCase { "AlternateDayOfWeek", "2025-06-09T08:20:30Z", kBerlin, 15, 0, "1",
            "2025-06-23 09:15:00.000" },
        // An interval of 0 or less is 1: the alarm moves on instead of
        // coming back on the same day for ever.
        StepCase { "EveryZeroDaysIsEveryDay", "2025-06-11T08:20:30Z", kBerlin, 6, 0, "",
            "2025-06-12 09:15:00.000" },
        StepCase { "EveryMinusTwoWeeksIsEveryWeek", "2025-06-11T08:20:30Z", kBerlin, 7, -2, "",
            "2025-06-18 09:15:00.000" },
        StepCase { "EveryZeroMonthsIsEveryMonth", "2025-06-11T08:20:30Z", kBerlin, 8, 0, "",
            "2025-07-11 09:15:00.000" },
        StepCase { "EveryZeroYearsIsEveryYear", "2025-06-11T08:20:30Z", kBerlin, 9, 0, "",
            "2026-06-11 09:15:00.000" },
        StepCase { "EveryZeroDayOfWeekIsWeekly", "2025-06-09T08:20:30Z", kBerlin, 10, 0, "1",
            "2025-06-16 09:15:00.000" },
        StepCase { "UnknownRepeatIsToday", "2025-06-11T08:20:30Z", kBerlin, 99, 0, "",
            "2025-06-11 09:15:00.000" },
        StepCase { "NoRepeatIsToday", "2025-06-11T08:20:30Z", kBerlin, QVariant(), 0, "",
            "2025-06-11 09:15:00.000" }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Which flagged rows move ------------------------------------------------

class AlarmRefresh : public AlertManagerTest
{
protected:
    // A member, so it is constructed before SetUp() runs and the whole test, set-up included, sees
    // the same fixed time.
    ScopedClock clock { kWednesday, kBerlin };
};

// Puts the different kinds of row into one refresh, so that the handling of one cannot hide or
// stop another. Today is 11 June: due1 repeats daily and goes to the 12th at 08:00, due2 repeats
// every 3 days and goes to the 14th at 07:30.
TEST_F(AlarmRefresh, MixOfDueFutureEndedAndDeletedItems)
{
    addNote("N", "2025-01-01 00:00:00.000");
    addNote("gone", "2025-01-01 00:00:00.000", "1", 1, 1);
    // The ended row comes first: it must not hold back the rows after it.
    addItem({ .id = "ended", .until = "2025-06-10 00:00:00.000" });
    addAlarm("ended", "ended", "2025-06-01 07:00:00.000", true);
    addItem({ .id = "due1", .noteId = "N" });
    addAlarm("due1", "due1", "2025-06-01 08:00:00.000", true);
    addItem({ .id = "due2", .frequencyId = 6, .frequencyValue = 3 });
    addAlarm("due2", "due2", "2025-06-02 07:30:00.000", true);
    // The end date is today at midnight, earlier than the current 10:20:30, yet the series is not
    // over: the end counts as a whole day. It is compared with today and not with the new date, so
    // the alarm still moves to the 12th.
    addItem({ .id = "lastDay", .until = "2025-06-11 00:00:00.000" });
    addAlarm("lastDay", "lastDay", "2025-06-03 06:00:00.000", true);
    addItem({ .id = "future" });
    addAlarm("future", "future", "2025-07-01 10:00:00.000");
    addItem({ .id = "past" });
    // Not flagged, so it does not move, but it is still active and is published although its
    // moment is long gone.
    addAlarm("past", "past", "2025-05-01 10:00:00.000");
    addItem({ .id = "deletedItem", .isDeleted = 1 });
    addAlarm("deletedItem", "deletedItem", "2025-06-01 08:00:00.000", true);
    addItem({ .id = "deletedNote", .noteId = "gone" });
    addAlarm("deletedNote", "deletedNote", "2025-06-01 08:00:00.000", true);
    // Its item id has no row in EventReminder at all, unlike the two soft-deleted cases above.
    addAlarm("noItem", "removed", "2025-06-01 08:00:00.000", true);
    addItem({ .id = "paused" });
    // In the future and not flagged, so only its Status can be what keeps it out of the published
    // list.
    addAlarm("paused", "paused", "2025-06-20 08:00:00.000", false, 2, 0, "Paused");

    refresh();

    // Every due row moves in the one refresh, the last day of a series too.
    EXPECT_EQ(alarm("due1")["RemindAt"].toString(), "2025-06-12 08:00:00.000");
    EXPECT_EQ(alarm("due2")["RemindAt"].toString(), "2025-06-14 07:30:00.000");
    EXPECT_EQ(alarm("lastDay")["RemindAt"].toString(), "2025-06-12 06:00:00.000");
    for (const char *id : { "due1", "due2", "lastDay" }) {
        EXPECT_EQ(alarm(id)["isDeleted"].toInt(), 0) << id;
        EXPECT_EQ(alarm(id)["isSynced"].toInt(), 0) << id;
    }
    // An ended series is retired, its moment kept.
    const QVariantMap ended = alarm("ended");
    // Retiring changes the Status and marks the row unsynced, while the flag stays set. The row is
    // therefore neither moved nor published.
    EXPECT_EQ(ended["Status"].toString(), AlertManager::RETIRED_STATUS);
    EXPECT_EQ(ended["isSynced"].toInt(), 0);
    EXPECT_EQ(ended["isDeleted"].toInt(), 1);
    EXPECT_EQ(ended["RemindAt"].toString(), "2025-06-01 07:00:00.000");
    // The alarms of deleted items and notes stay over, untouched.
    for (const char *id : { "deletedItem", "deletedNote", "noItem" }) {
        const QVariantMap row = alarm(id);
        EXPECT_EQ(row["isDeleted"].toInt(), 1) << id;
        EXPECT_EQ(row["isSynced"].toInt(), 1) << id;
        EXPECT_EQ(row["RemindAt"].toString(), "2025-06-01 08:00:00.000") << id;
    }
    EXPECT_EQ(alarm("future")["isSynced"].toInt(), 1);

    // Sorted by the new moments, not the stored ones: lastDay at 06:00 on the 12th comes before
    // due1 at 08:00, though its old moment was two days later.
    EXPECT_EQ(ids(alertsWhenHeard), QStringList({ "past", "lastDay", "due1", "due2", "future" }));
    // The refresh itself publishes the list but leaves the table alone, so the previous row is
    // still there when the event is raised.
    EXPECT_EQ(handOffWhenHeard, QStringList { "old" }) << "left for the hand-off to replace";
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
}

// Declared ahead because DeletionCase takes a reference to it in a function type, while the class
// in turn takes DeletionCase as its parameter. A reference does not need the full type.
class AlarmOfDeleted;

struct DeletionCase
{
    const char *name;
    std::function<void(AlarmOfDeleted &)> arrange; // the item of alarm "E", or none
};

void PrintTo(const DeletionCase &c, std::ostream *os)
{
    *os << c.name;
}

// The using lines make protected helpers public, since the lambdas in the cases below are not
// members and could not call them otherwise.
class AlarmOfDeleted : public AlarmRefresh, public testing::WithParamInterface<DeletionCase>
{
public:
    using AlarmRefresh::addItem;
    using AlarmRefresh::addNote;
};

// The note-deletion cascade flags the synced alarm rows of the note's items:
// a refresh after it must not bring the alarm back.
TEST_P(AlarmOfDeleted, IsNeitherReArmedNorHandedOver)
{
    GetParam().arrange(*this);
    // Written the same way in all cases and always pointing at item "E"; whether "E" exists or
    // counts as deleted is the only difference between them.
    addAlarm("A", "E", "2025-06-01 08:00:00.000", true);
    refresh();
    EXPECT_EQ(alarm("A")["isDeleted"].toInt(), 1);
    EXPECT_EQ(alarm("A")["RemindAt"].toString(), "2025-06-01 08:00:00.000");
    EXPECT_TRUE(alertsWhenHeard.isEmpty());
}

// Comes after the class is complete, because the lambdas call its members.
INSTANTIATE_TEST_SUITE_P(Deletions, AlarmOfDeleted,
    testing::Values(DeletionCase { "SoftDeletedItem",
                        [](AlarmOfDeleted &t) { t.addItem({ .id = "E", .isDeleted = 1 }); } },
        DeletionCase { "ItemOfASoftDeletedNote",
            [](AlarmOfDeleted &t) {
                t.addNote("N", "2025-01-01 00:00:00.000", "1", 1, 1);
                t.addItem({ .id = "E", .noteId = "N" });
            } },
        DeletionCase { "RemovedItem", [](AlarmOfDeleted &) {} }),
    [](const auto &row) { return std::string(row.param.name); });

// --- The alarm records and the hand-off -------------------------------------

TEST_F(AlarmRefresh, RecordsInRemindAtOrderWithTheirFields)
{
    // The rows go in out of time order, so the published order has to come from sorting on
    // RemindAt and not from insertion.
    addItem({ .id = "E1",
        .frequencyId = 10,
        .weekDays = "1,4",
        .until = "2025-12-31 00:00:00.000",
        .title = "Dentist",
        .type = "Reminder",
        .start = "2025-06-20 14:30:00.000" });
    // The interval 2 is stored in the alarm row only, the item keeps 0. The record shows 2, so its
    // FrequencyValue comes from the alarm row, whereas the step of a flagged alarm follows the
    // item.
    addAlarm("late", "E1", "2025-06-20 14:00:00.000", false, 10, 2);
    addItem({ .id = "E2", .frequencyId = 6, .frequencyValue = 0 });
    addAlarm("early", "E2", "2025-06-12 07:05:09.000", false, 6, 0);
    addItem({ .id = "E3", .frequencyId = QVariant() });
    addAlarm("unknown", "E3", "2025-06-15 12:00:00.000", false, QVariant(), 0);
    addItem({ .id = "E4" });
    addAlarm("daily", "E4", "2025-06-13 12:00:00.000", false, 2, 0);
    // The selection alone: a flagged row of a live item is handed over as it is.
    addAlarm("flagged", "E4", "2025-06-14 12:00:00.000", true, 2, 0);

    // Calls the selection step directly, without the move that getAlerts() makes first.
    AlertManager().setAlerts();
    ASSERT_TRUE(QTest::qWaitFor([this] { return heard > 0; }, kWaitMs));

    // An ASSERT, because first(), last() and the indexes used below need a list of the expected
    // length.
    ASSERT_EQ(
        ids(alertsWhenHeard), QStringList({ "early", "daily", "flagged", "unknown", "late" }));
    EXPECT_EQ(alarm("flagged")["isDeleted"].toInt(), 1) << "setAlerts moves nothing";
    const QVariantMap late = alertsWhenHeard.last().toMap();
    // QMap returns its keys sorted, so the expected names are in alphabetical order. Comparing the
    // whole list also catches a field that was added.
    EXPECT_EQ(late.keys(),
        QStringList({ "EventReminderTitle", "EventReminderType", "FrequencyID", "FrequencyValue",
            "RemindAt", "SelectedWeekDays", "StartDt", "StartTime", "UAlertID", "UEventReminderID",
            "UntillDt" }));
    const QTimeZone berlin(kBerlin);
    EXPECT_EQ(late["UEventReminderID"].toString(), "E1");
    EXPECT_EQ(late["RemindAt"].toDateTime(), QDateTime(QDate(2025, 6, 20), QTime(14, 0), berlin));
    // The time of day comes from StartDate, 14:30. StartTime is passed on as the stored text and
    // may disagree with it.
    EXPECT_EQ(late["StartDt"].toDateTime(), QDateTime(QDate(2025, 6, 20), QTime(14, 30), berlin));
    EXPECT_EQ(late["UntillDt"].toDateTime(), QDateTime(QDate(2025, 12, 31), QTime(0, 0), berlin));
    EXPECT_EQ(late["EventReminderTitle"].toString(), "Dentist");
    EXPECT_EQ(late["EventReminderType"].toString(), "Reminder");
    EXPECT_EQ(late["StartTime"].toString(), "9:00:00 AM");
    EXPECT_EQ(late["SelectedWeekDays"].toString(), "1,4");
    // The position counts from 0 and the stored code from 1, so 10 becomes 9 and 6 becomes 5. A
    // NULL code becomes 0, the same as one-time.
    EXPECT_EQ(late["FrequencyID"].toInt(), 9) << "the option's position";
    EXPECT_EQ(late["FrequencyValue"].toInt(), 2);

    const QVariantMap early = alertsWhenHeard.first().toMap();
    EXPECT_EQ(
        early["RemindAt"].toDateTime(), QDateTime(QDate(2025, 6, 12), QTime(7, 5, 9), berlin));
    EXPECT_EQ(early["FrequencyID"].toInt(), 5);
    // The minimum of 1 applies where the option uses the interval. The daily option does not, so
    // its stored 0 passes through unchanged.
    EXPECT_EQ(early["FrequencyValue"].toInt(), 1) << "every 0 days is every day";
    EXPECT_EQ(alertsWhenHeard[1].toMap()["FrequencyValue"].toInt(), 0) << "daily keeps its 0";
    EXPECT_EQ(alertsWhenHeard[3].toMap()["FrequencyID"].toInt(), 0) << "no code: one-time";
}

// A daily series of some thousands of alarms (made in pieces at once)
// crosses many changes of the clock, two of them beyond the last the zone
// file lists: every record and hand-off row keeps its stored reading, and
// the instant is the one its reading names, on the nights of the changes
// too.
TEST_F(AlarmRefresh, ASeriesAcrossClockChangesKeepsItsReadings)
{
    addItem({ .id = "S", .until = "2033-01-01 00:00:00.000" });
    // Writes 3000 rows, d0000 to d2999, at 09:00 on consecutive days from 1 January 2024 to 18
    // March 2032. In strftime, %f gives seconds with three decimals, so the text has the same form
    // as the other moments and sorts with them. One statement does it instead of 3000 calls of
    // addAlarm().
    exec(R"(
        WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 2999)
        INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType, OnDate, RemindAt,
            FrequencyID, FrequencyValue, Status, isSynced, isDeleted)
        SELECT printf('d%04d', x), 'S', 'Event', at, at, 2, 0, 'Active', 1, 0
        FROM (SELECT x, strftime('%Y-%m-%d %H:%M:%f', '2024-01-01 09:00:00', x || ' days') AS at
            FROM n))");
    struct Night
    {
        const char *remindAt;
        qint64 instant; // ms since the epoch
    };
    // In spring 02:30 does not exist, and the instant is 01:00 UTC, when the clock jumps to 03:00.
    // In autumn 02:30 comes twice, and the first one is taken, 00:30 UTC while summer time still
    // holds. The last row is an ordinary summer afternoon, 12:53:07 UTC, in the years beyond the
    // zone file's list.
    const Night nights[] = {
        { "2025-03-30 02:30:00.000", 1743296400000 }, // skipped: the change itself
        { "2025-10-26 02:30:00.000", 1761438600000 }, // repeated: the first
        { "2056-03-26 02:30:00.000", 2721258000000 },
        { "2056-10-29 02:30:00.000", 2740005000000 },
        { "2056-10-08 14:53:07.000", 2738235187000 },
    };
    for (const Night &n : nights)
        addAlarm(QStringLiteral("n") + n.remindAt, "S", n.remindAt);

    refresh();
    AlarmHandOff::handOver(AppModel::getInstance().arrAlerts);
    // Lets the hand-off finish before the table is read.
    settle();

    const QTimeZone berlin(kBerlin);
    // The daily rows are all at 09:00 and the added ones at other times, so no two moments are
    // equal. The order is therefore unambiguous, and row i here can be compared with row i of the
    // table and of the published list.
    const auto stored = query("SELECT UAlertID, RemindAt FROM Alerts ORDER BY RemindAt");
    SqliteConnection alertDb;
    ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
    SqliteResult written;
    ASSERT_TRUE(alertDb.run("SELECT tovraAlertID, RemindAt, RemindDate, RemindTime, UntillDate "
                            "FROM ADBAlerts ORDER BY AlertID",
        {}, &written));
    // Both sizes are checked before the loop indexes three lists with one counter.
    ASSERT_EQ(written.rows.size(), stored.size());
    ASSERT_EQ(alertsWhenHeard.size(), stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString id = stored[i].value("UAlertID").toString();
        SCOPED_TRACE(id.toStdString());
        // The first 19 characters drop the ".000". Only the date and time fields are used from the
        // result, not the instant it stands for.
        const QDateTime fields = QDateTime::fromString(
            stored[i].value("RemindAt").toString().left(19), "yyyy-MM-dd HH:mm:ss");
        const QDate date = fields.date();
        const QTime time = fields.time();
        const QVariantMap &row = written.rows[i];
        // ASSERT rather than EXPECT inside the loop, so a general error stops at the first bad row
        // instead of reporting some three thousand.
        ASSERT_EQ(row.value("tovraAlertID").toString(), id);
        // Neither the date nor the time is padded with zeros: 2025-03-30 is written as 2025/3/30
        // and 09:00:00 as 9:0:0.
        ASSERT_EQ(row.value("RemindDate").toString(),
            QStringLiteral("%1/%2/%3").arg(date.year()).arg(date.month()).arg(date.day()));
        ASSERT_EQ(row.value("RemindTime").toString(),
            QStringLiteral("%1:%2:%3").arg(time.hour()).arg(time.minute()).arg(time.second()));
        // The instant is written as decimal text in milliseconds.
        ASSERT_EQ(row.value("RemindAt").toString(),
            QString::number(WallClock::instant(date, time, berlin).toMSecsSinceEpoch()));
        ASSERT_EQ(row.value("UntillDate").toString(), "2033/1/1");
        // The reading has to survive even where it does not match the instant: the record for the
        // skipped night still reads 02:30, though its instant is shown as 03:00 by a clock in
        // Berlin.
        const WallClock::Reading held = WallClock::reading(
            alertsWhenHeard[i].toMap().value("RemindAt").toDateTime(), berlin);
        ASSERT_EQ(held.date, date);
        ASSERT_EQ(held.time, time);
    }
    for (const Night &n : nights) {
        const auto it = std::find_if(written.rows.cbegin(), written.rows.cend(), [&](const auto &r) {
            return r.value("tovraAlertID").toString() == QStringLiteral("n") + n.remindAt;
        });
        ASSERT_NE(it, written.rows.cend());
        // Compares with fixed numbers, because the loop above takes its expected instants from
        // WallClock and would not notice an error made there.
        EXPECT_EQ(it->value("RemindAt").toString(), QString::number(n.instant)) << n.remindAt;
    }
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('\n').toStdString();
}

// In UTC the records' dates are UTC date-times, as the frame's readers give
// them there.
TEST_F(AlertManagerTest, RecordsInUtcCarryUtcDateTimes)
{
    // Created in the test body, since the AlarmRefresh fixture would already have set Berlin.
    const ScopedClock utc(kWednesday, "UTC");
    addItem({ .id = "E" });
    addAlarm("A", "E", "2025-06-20 14:00:00.000");
    AlertManager().setAlerts();
    ASSERT_TRUE(QTest::qWaitFor([this] { return heard > 0; }, kWaitMs));
    ASSERT_EQ(alertsWhenHeard.size(), 1);
    const QVariantMap record = alertsWhenHeard.first().toMap();
    for (const char *column : { "RemindAt", "StartDt", "UntillDt" }) {
        SCOPED_TRACE(column);
        // Checked separately because QDateTime's == compares instants: a value in a named zone at
        // the same instant would pass the comparison below.
        EXPECT_EQ(record.value(column).toDateTime().timeSpec(), Qt::UTC);
    }
    EXPECT_EQ(record.value("RemindAt").toDateTime(),
        QDateTime(QDate(2025, 6, 20), QTime(14, 0), Qt::UTC));
}

// An empty result is still a result: the event has to be raised, or the hand-off would not run and
// the row "old" would stay in the table. The service is called once even with no rows, so that it
// learns of the change.
TEST_F(AlarmRefresh, NothingToHandOverStillTellsAndTheHandOffEmptiesTheTable)
{
    refresh();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(alertsWhenHeard.isEmpty());
    EXPECT_TRUE(AppModel::getInstance().arrAlerts.isEmpty());
    handOverPublished();
    EXPECT_EQ(handOff(), QStringList {}) << "a deleted item's alarm would still ring";
    EXPECT_EQ(setAlarms(), 1);
}

// Until the hand-off commits its rows the table keeps the last ones: the
// alarm service reading it meanwhile, or at the next start after the app
// ended in between, finds the alarms instead of none. A hand-off that
// cannot write them leaves the last ones too.
enum class Between { Nothing, EndOfRun, FullDisk };

struct HandOffCase
{
    const char *name;
    Between between; // what comes between "GetAlerts" and the hand-off
    QStringList after;
    // One toast is expected for each row that could not be written, so both alarms of the test
    // give 2.
    int refusedRows;
};

void PrintTo(const HandOffCase &c, std::ostream *os)
{
    *os << c.name;
}

class LastHandOff : public AlarmRefresh, public testing::WithParamInterface<HandOffCase>
{
};

// Adds A2, the later alarm, before A1, so { "A1", "A2" } in the table shows that the hand-off
// writes in order of RemindAt. Neither alarm is flagged, so the refresh has none to move and gets
// through even while the disk counts as full.
TEST_P(LastHandOff, StaysUntilTheNextHandOffReplacesIt)
{
    const HandOffCase &c = GetParam();
    // Installed before the rows are written but put into effect only by emplace() below, after the
    // inserts, which have to succeed.
    if (c.between == Between::FullDisk)
        FullDisk::install();
    // Titles long enough that the file has to grow to hold them.
    addItem({ .id = "E1", .title = QString(3000, u't') });
    addAlarm("A2", "E1", "2025-06-20 09:00:00.000");
    addAlarm("A1", "E1", "2025-06-12 09:00:00.000");
    std::optional<FullDisk> full;
    if (c.between == Between::FullDisk)
        full.emplace();
    refresh();
    EXPECT_EQ(handOffWhenHeard, QStringList { "old" });
    // The shutdown comes after the event and before the hand-off, as when the app closes between
    // the two.
    if (c.between == Between::EndOfRun)
        DatabaseConnectionManager::getInstance()->shutdown();
    handOverPublished();
    // Ends the full disk before the table is read and the results are compared.
    full.reset();
    EXPECT_EQ(handOff(), c.after);
    // The alarm service is called in the refused cases too, and then finds the previous rows.
    EXPECT_EQ(setAlarms(), 1);
    // The constructor repeats the text refusedRows times, so 0 gives an empty list and also checks
    // that no other toast appeared.
    EXPECT_EQ(toasts(), QStringList(c.refusedRows, QString(AlarmHandOff::ROW_ERROR)));
}

INSTANTIATE_TEST_SUITE_P(Ends, LastHandOff,
    testing::Values(HandOffCase { "Written", Between::Nothing, { "A1", "A2" }, 0 },
        HandOffCase { "RefusedAtTheEndOfTheRun", Between::EndOfRun, { "old" }, 2 },
        HandOffCase { "RefusedByAFullDisk", Between::FullDisk, { "old" }, 2 }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Failures ---------------------------------------------------------------

void breakAlertFile(const QString &how)
{
    const QString path = DatabaseConnectionManager::alertDatabasePath();
    SqliteConnection alertDb;
    ASSERT_TRUE(alertDb.open(path));
    if (how == "drop") {
        ASSERT_TRUE(alertDb.run("DROP TABLE ADBAlerts"));
        return;
    }
    // Closed before the removal, because some platforms refuse to delete an open file.
    alertDb.close();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path)) << "a folder where the file should be";
}

class AlarmRefreshFailure;

struct FailureCase
{
    const char *name;
    std::function<void(AlarmRefreshFailure &)> breakIt;
    // SQLite's own message, or the text given to RAISE in a trigger. It shows which statement
    // failed, so a case cannot pass by failing at another step.
    const char *toast; // after the prefix
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class AlarmRefreshFailure : public AlarmRefresh, public testing::WithParamInterface<FailureCase>
{
public:
    using AlarmRefresh::breakTable;
    using AlarmRefresh::exec;
};

TEST_P(AlarmRefreshFailure, ToastsOnceAndLeavesTheDeviceAlarmsAsTheyWere)
{
    addItem({ .id = "E" });
    // Flagged, so that the refresh has a row to update; the trigger of the Advance case would not
    // fire otherwise.
    addAlarm("A", "E", "2025-06-01 08:00:00.000", true);
    // Has to come after the two inserts, which need the table, the columns and the missing
    // triggers that the cases take away or add.
    GetParam().breakIt(*this);
    AlertManager().getAlerts();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts().isEmpty(); }, kWaitMs));
    // Waits on after the first toast, so that a second toast or a late event would be seen by the
    // checks below.
    settle();
    EXPECT_EQ(toasts(), QStringList { QString(AlertManager::TOAST_PREFIX) + GetParam().toast });
    // The hand-off follows "GetAlerts", so without the event the device keeps the alarms it has.
    EXPECT_EQ(heard, 0) << "no GetAlerts";
}

// The last two cases break the alert database, not the main one. The refresh reports that as well,
// so it touches the hand-off table before it publishes, even though it leaves the rows in it
// unchanged.
INSTANTIATE_TEST_SUITE_P(Statements, AlarmRefreshFailure,
    testing::Values(
        FailureCase { "FlaggedRead", [](AlarmRefreshFailure &t) { t.breakTable("Alerts"); },
            "no such table: Alerts" },
        FailureCase { "Advance",
            [](AlarmRefreshFailure &t) {
                // RAISE(ABORT) undoes the statement and returns the given text as its error. The
                // trigger does not affect reads, so the flagged rows are still found and the
                // failure falls on the update.
                t.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Alerts BEGIN SELECT RAISE(ABORT, "
                       "'advance refused'); END");
            },
            "advance refused" },
        FailureCase { "Selection",
            [](AlarmRefreshFailure &t) {
                // Removes a column that the earlier steps do not need, so the failure is the one
                // of the final selection.
                t.exec("ALTER TABLE EventReminder DROP COLUMN EventReminderTitle");
            },
            "no such column: er.EventReminderTitle" },
        FailureCase { "HandOffTable", [](AlarmRefreshFailure &) { breakAlertFile("drop"); },
            "no such table: ADBAlerts" },
        FailureCase { "AlertFile", [](AlarmRefreshFailure &) { breakAlertFile("folder"); },
            "unable to open database file" }),
    [](const auto &row) { return std::string(row.param.name); });

// One series has ended and one is due, so the refresh has both a row to retire and a row to move.
// If the retiring fails, the move must not be made either: "due" would otherwise go to 12 June
// 08:00 with its flag cleared.
TEST_F(AlarmRefresh, RetireRefusedMovesNothing)
{
    addItem({ .id = "ended", .until = "2025-06-01 00:00:00.000" });
    addAlarm("ended", "ended", "2025-06-01 07:00:00.000", true);
    addItem({ .id = "due" });
    addAlarm("due", "due", "2025-06-01 08:00:00.000", true);
    // UPDATE OF Status fires only for statements that set that column, which the retiring does.
    exec("CREATE TRIGGER refuse BEFORE UPDATE OF Status ON Alerts BEGIN SELECT RAISE(ABORT, "
         "'retire refused'); END");
    AlertManager().getAlerts();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts().isEmpty(); }, kWaitMs));
    settle();
    EXPECT_EQ(toasts(), QStringList { QString(AlertManager::TOAST_PREFIX) + "retire refused" });
    EXPECT_EQ(alarm("due")["isDeleted"].toInt(), 1) << "the refresh stopped at the failure";
    EXPECT_EQ(heard, 0);
}

} // namespace
