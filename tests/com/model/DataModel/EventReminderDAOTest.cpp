/*
 * Runs EventReminderDAO against a test database under a fixed clock and checks what each operation
 * leaves behind: rows in EventReminder, Alerts and the tag tables, answers on the event bus,
 * toasts, and calls to the device's alarm service. The DAO works asynchronously, so a test starts
 * an operation, lets its chain of follow-up steps run out with settle() or waits for one answer,
 * and reads the tables only then. The fixture's listeners count alarm refreshes and re-reads of
 * the open note's items, which shows how far a chain got. AppModel is a singleton shared by the
 * tests, so SetUp puts the fields they depend on into a known state. Parameterised suites spell
 * out the rules for kinds, frequencies, first alarm times, retirement and paging, and the last
 * tests break a table to show where a chain stops.
 */
#include "com/model/DataModel/EventReminderDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/Manager/AlarmHandOff.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QTimeZone>
#include <memory>

namespace {

// Monday 9 June 2025, 12:00 in Berlin (summer time).
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);
// kNow as the CreatedDateTime and LastModifiedDateTime columns hold it: UTC with milliseconds and
// no zone mark. An item's own dates are stored as local wall clock instead, so in June the two
// kinds of column lie two hours apart for Berlin.
const QString kNowText = "2025-06-09 10:00:00.250";
// Older than kNow, so a row that still carries it after an operation shows that the operation left
// the stamp alone.
const QString kOldStamp = "2025-01-01 00:00:00.000";

// Takes only the date and time fields of the text and places them in the given zone, so
// "2025-06-11T10:00:00" is ten o'clock in Berlin, 08:00 UTC, whatever zone the test machine runs
// in.
QDateTime at(const char *text, const char *zone = "Europe/Berlin")
{
    return QDateTime(QDateTime::fromString(text, Qt::ISODate).date(),
        QDateTime::fromString(text, Qt::ISODate).time(), QTimeZone(zone));
}

// Tests pass capitals here, such as "Dentist", and expect "dentist" back, because tag names end up
// in lower case.
TagClass keyword(const QString &text)
{
    TagClass tag;
    tag.TagDescription = text;
    tag.ContextualTrait = TagClass::EXTRACTED_TRAIT;
    return tag;
}

// An item as the editors hand it: next Wednesday 10:00 to 11:00, once.
EventReminderObject timed(const QString &type, bool alert)
{
    EventReminderObject item;
    item.EventReminderType = type;
    item.EventReminderTitle = "Dentist";
    item.StartDt = at("2025-06-11T10:00:00");
    item.EndDt = at("2025-06-11T11:00:00");
    item.UntillDt = at("2025-06-11T00:00:00");
    item.StartTime = "10:00:00 AM";
    item.EndTime = "11:00:00 AM";
    item.AlertBeforeType = "5 Min before";
    item.FrequencyName = "One-time event";
    item.Alert = alert;
    // Without an alert ReminderDate stays an invalid QDateTime. Tests whose item should ring
    // although its alert is off have to set the date themselves.
    if (alert)
        item.ReminderDate = at("2025-06-11T09:55:00");
    return item;
}

OptionDataClass carrying(const EventReminderObject &item)
{
    // Create takes its item wrapped in an OptionDataClass, while the update calls take the bare
    // object.
    OptionDataClass data;
    data.evtRemDetails = item;
    return data;
}

// Shared setup for the suites below: fixed time, a known model state, counters fed by the event
// buses, and helpers that seed and read rows directly in SQL so that expectations do not depend on
// the DAO's own reads.
class EventReminderDAOTest : public MainDbFixture
{
protected:
    // Pins now to kNow and the local zone to Berlin; stored stamps and weekday sums can then be
    // compared with literals.
    ScopedClock clock { kNow, "Europe/Berlin" };
    // Context object for the listeners. They are registered on singletons but capture this
    // fixture, so they are tied to an object that belongs to the same test.
    QObject owner;
    int refreshes = 0; // "GetAlerts" raised
    // Re-reads of the open note's items, counted by their "SHOW_ALL_ITEMS" answer.
    int noteReads = 0;
    // Stays null unless openNoteEditor() is called; a null stage is the "no note on screen"
    // situation.
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // The base fixture comes first, as the steps below build on what it sets up. The alert
        // database is a second one, holding the alarms handed over to the device.
        MainDbFixture::SetUp();
        createAlertDatabase();
        AppModel &model = AppModel::getInstance();
        // New ids start with this text. Seeded ids do not, so a "DEV" prefix tells a row written
        // by the DAO from one written by the test.
        model.deviceMACAddress = "DEV";
        // The note a create writes into. Seeded items lie in "N0", so a change of note shows.
        model.noteID = "N1";
        // No note is being edited unless a test opens the editor; the model
        // outlives each test.
        model.bNoteEditable = false;
        AppModel::getInstance().addEventListener(
            AppModelEvent::GET_ALERTS, &owner, [this](const AppModelEvent &) { ++refreshes; });
        // A re-read of the open note's items ends in its one answer.
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &owner, [this](const TovraAbstractEvent &e) {
                // The bus carries other payload types too; dataAs gives a null pointer for those,
                // so the pointer is tested before Action is read.
                if (const auto *data = e.dataAs<OptionDataClass>();
                    data && data->Action == "SHOW_ALL_ITEMS")
                    ++noteReads;
            });
    }

    void TearDown() override
    {
        // The screens go first, while everything the base fixture provides is still in place.
        stage.reset();
        MainDbFixture::TearDown();
    }

    // The note editor on screen; editing: its transaction open.
    void openNoteEditor(bool editing)
    {
        // Both parts matter to the DAO: the editor view on the stack and bNoteEditable. With the
        // view shown but the flag off, the note counts as merely viewed and alarm refreshes still
        // run.
        stage = std::make_unique<Stage>();
        stage->screens()->pushScreen([] { return new Screen("CreateNoteView"); });
        AppModel::getInstance().bNoteEditable = editing;
    }

    // Creates a timed item and waits for every chain; its id.
    QString create(const EventReminderObject &item)
    {
        // The DAO is a temporary that is gone after this statement; its chain runs on without it.
        EventReminderDAO().createEventReminder(carrying(item));
        // The new id is already in the model when the call returns, before anything has settled.
        // Reading it here keeps later steps of the chain from mattering.
        const QString id = AppModel::getInstance().voiceItemID;
        settle();
        return id;
    }

    // Seeds an item straight into the table, in note "N0" and with old stamps by default. isSynced
    // and isDeleted are the two flags that decide whether a later delete or retirement removes a
    // row or only marks it.
    void addItem(const QString &id, const QString &type, int isSynced = 0,
        const QString &created = kOldStamp, const QString &modified = kOldStamp, int isDeleted = 0)
    {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, StartDate, FrequencyID, Alert, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'N0', '', ?, ?, "
             "'2025-06-20 08:00:00.000', 1, 1, ?, ?, ?, ?)",
            { id, type, "Title " + id, created, modified, isSynced, isDeleted });
    }

    // Seeds an alarm due at 07:55, five minutes before the start addItem() gives its items. The
    // item need not exist: some tests use an alarm row without one.
    void addAlarm(const QString &alarmId, const QString &itemId, int isSynced, int isDeleted,
        const QString &status = "Active")
    {
        exec("INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType, OnDate, "
             "RemindAt, FrequencyID, FrequencyValue, Status, isSynced, isDeleted) VALUES (?, ?, "
             "'Event', '2025-06-20 07:55:00.000', '2025-06-20 07:55:00.000', 1, 0, ?, ?, ?)",
            { alarmId, itemId, status, isSynced, isDeleted });
    }

    // Returns retired rows as well as armed ones, ordered by id so that tests can index into the
    // list. "DEV..." sorts before "a1", since capitals come before small letters in SQLite's
    // default order.
    QList<QVariantMap> alarmsOf(const QString &itemId)
    {
        return query(
            "SELECT * FROM Alerts WHERE UEventReminderID = ? ORDER BY UAlertID", { itemId });
    }

    // Rows the alarm refresh hands over: "Active" rows of live items.
    int armedAlarmsOf(const QString &itemId)
    {
        // The join drops alarms whose item is missing or marked deleted, so an "Active" row alone
        // is not enough to be counted.
        return scalar("SELECT COUNT(*) FROM Alerts a JOIN EventReminder e ON e.UEventReminderID = "
                      "a.UEventReminderID WHERE a.UEventReminderID = ? AND a.Status = 'Active' "
                      "AND e.isDeleted = 0",
            { itemId })
            .toInt();
    }

    QVariantMap itemRow(const QString &id)
    {
        // value(0) gives an empty map when there is no such row, so isEmpty() on the result means
        // the item does not exist.
        return query("SELECT * FROM EventReminder WHERE UEventReminderID = ?", { id }).value(0);
    }

    QStringList tagsOf(const QString &itemId)
    {
        // Each entry is the tag name, a slash and the link's isDeleted flag: "old/1" is a link
        // marked deleted, "again/0" a live one. Sorting makes the list comparable, as the query
        // gives no order.
        QStringList out;
        for (const auto &row : query("SELECT t.TagName, l.isDeleted FROM EventReminderTags l JOIN "
                                     "Tag t ON t.UTagID = l.UTagID WHERE l.UEventReminderID = ?",
                 { itemId }))
            out.append(row["TagName"].toString() + "/" + row["isDeleted"].toString());
        out.sort();
        return out;
    }

    // Counts the answers that tell a screen its items have changed.
    int refreshAnswers() { return answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size(); }
};

// --- Create: the row, the type and title rules ---

TEST_F(EventReminderDAOTest, TimedCreateWritesEveryColumnIntoTheOpenNote)
{
    // Sets fields timed() leaves alone, so that each column is checked against a value of its own.
    // The blanks around the title show that create stores it as handed in, while update trims it.
    EventReminderObject item = timed("Event", true);
    item.EventReminderTitle = "  Dentist  ";
    item.FrequencyName = "Every < x > Days";
    item.FrequencyValue = 3;
    item.WeekDays = "Wednesday";
    item.MonthWeekDay = "";
    item.SelectedWeekDays = "";
    // Handed in UTC, stored as Berlin wall-clock fields.
    item.EndDt = QDateTime::fromString("2025-06-11T09:00:00Z", Qt::ISODate);
    // EndDt was given as 09:00 UTC. Berlin is two hours ahead in June, so the row must read 11:00
    // while StartDate, given in Berlin time, keeps its 10:00.
    const QString id = create(item);

    EXPECT_TRUE(id.startsWith("DEV"));
    // The device prefix "DEV" and 36 further characters, the length of a UUID written with
    // hyphens.
    EXPECT_EQ(id.size(), 3 + 36);
    const QVariantMap row = itemRow(id);
    EXPECT_EQ(row["UNoteID"].toString(), "N1");
    // An item without a place gets an empty string, not NULL; the next check keeps the two apart,
    // since toString() gives "" for both.
    EXPECT_EQ(row["UContextID"].toString(), "");
    EXPECT_FALSE(row["UContextID"].isNull());
    EXPECT_EQ(row["EventReminderType"].toString(), "Event");
    EXPECT_EQ(row["EventReminderTitle"].toString(), "  Dentist  ") << "not trimmed on create";
    EXPECT_EQ(row["StartDate"].toString(), "2025-06-11 10:00:00.000");
    EXPECT_EQ(row["EndDate"].toString(), "2025-06-11 11:00:00.000");
    EXPECT_EQ(row["UntilDate"].toString(), "2025-06-11 00:00:00.000");
    EXPECT_EQ(row["StartTime"].toString(), "10:00:00 AM");
    EXPECT_EQ(row["EndTime"].toString(), "11:00:00 AM");
    EXPECT_EQ(row["AlertBeforeType"].toString(), "5 Min before");
    // The number of "Every < x > Days". The row holds this id rather than the name, and the x
    // itself goes into FrequencyValue.
    EXPECT_EQ(row["FrequencyID"].toInt(), 6);
    EXPECT_EQ(row["FrequencyValue"].toInt(), 3);
    EXPECT_EQ(row["WeekDay"].toString(), "Wednesday");
    EXPECT_EQ(row["WeekNo"].toInt(), 0);
    EXPECT_EQ(row["Alert"].toInt(), 1);
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["isDeleted"].toInt(), 0);
    // UTC, unlike the date columns above: it is noon in Berlin, but the stamp says 10:00.
    EXPECT_EQ(row["CreatedDateTime"].toString(), kNowText);
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_TRUE(QTest::qWaitFor([this] { return noteReads == 1; }, kWaitMs));
    EXPECT_EQ(answers.size(), 1) << "a create answers nothing on the bus but the note's items";
    EXPECT_TRUE(toasts().isEmpty());
}

// One kind and title as handed in, with the pair expected in the row.
struct TypeCase
{
    const char *name;
    const char *type, *title;
    const char *storedType, *storedTitle;
};

class CreateTypes : public EventReminderDAOTest, public testing::WithParamInterface<TypeCase>
{
};

// Type and title are mapped independently. "Appointments" becomes "Event" and "Reminders" becomes
// "Reminder", while only the exact title "New Appointments" turns into "New Event", even on a
// reminder; one trailing blank is enough to leave it as it was.
TEST_P(CreateTypes, VoiceKindsAreStoredAsEventAndReminder)
{
    const TypeCase &c = GetParam();
    // The alert is on so that every kind here gets an alarm row, whose type can then be compared
    // with the item's.
    EventReminderObject item = timed(c.type, true);
    item.EventReminderTitle = c.title;
    item.acTags = { keyword("Dentist") };
    const QString id = create(item);
    const QVariantMap row = itemRow(id);
    EXPECT_EQ(row["EventReminderType"].toString(), c.storedType);
    EXPECT_EQ(row["EventReminderTitle"].toString(), c.storedTitle);
    // The model must hold the mapped kind as well, not the word that came in.
    EXPECT_EQ(AppModel::getInstance().voiceItemType, c.storedType);
    EXPECT_EQ(alarmsOf(id).value(0)["EventReminderType"].toString(), c.storedType);
    EXPECT_EQ(tagsOf(id), QStringList { "dentist/0" });
}

INSTANTIATE_TEST_SUITE_P(Kinds, CreateTypes,
    testing::Values(
        TypeCase { "Appointment", "Appointments", "New Appointments", "Event", "New Event" },
        TypeCase { "VoiceReminder", "Reminders", "New Reminders", "Reminder", "New Reminders" },
        TypeCase { "EditorEvent", "Event", "Lunch", "Event", "Lunch" },
        TypeCase { "ReminderTitledLikeAnAppointment", "Reminder", "New Appointments", "Reminder",
            "New Event" },
        TypeCase {
            "NearMissTitle", "Appointments", "New Appointments ", "Event", "New Appointments " }),
    [](const auto &row) { return std::string(row.param.name); });

// A frequency name with the number it should resolve to. Names have to match exactly, blanks
// included: "Every < x > Days" is known, "Every <x> Days" is not.
struct FrequencyCase
{
    const char *name;
    const char *frequencyName;
    QVariant frequencyId; // null: no FrequencyType row of that name
};

class FrequencyLookup : public EventReminderDAOTest,
                        public testing::WithParamInterface<FrequencyCase>
{
};

// An unknown name does not stop the create: both the item and its alarm are written with a NULL
// FrequencyID and no error.
TEST_P(FrequencyLookup, ItemAndAlarmTakeTheNumberOfTheName)
{
    EventReminderObject item = timed("Reminder", true);
    item.FrequencyName = GetParam().frequencyName;
    // 3 is Wednesday, the day of the start, so the frequencies that look at weekdays need not move
    // the alarm.
    item.SelectedWeekDays = "3";
    const QString id = create(item);
    EXPECT_EQ(itemRow(id)["FrequencyID"], GetParam().frequencyId);
    ASSERT_EQ(alarmsOf(id).size(), 1) << "written with a NULL number too";
    EXPECT_EQ(alarmsOf(id)[0]["FrequencyID"], GetParam().frequencyId);
}

INSTANTIATE_TEST_SUITE_P(Names, FrequencyLookup,
    testing::Values(FrequencyCase { "First", "One-time event", 1 },
        FrequencyCase { "EveryXDayOfWeek", "Every < x > DayOfWeek", 10 },
        FrequencyCase { "Last", "Alternate DayOfWeek", 15 },
        FrequencyCase { "BlanksMatter", "Every <x> Days", QVariant() },
        FrequencyCase { "Unknown", "Fortnightly", QVariant() }),
    [](const auto &row) { return std::string(row.param.name); });

// --- The alarm decision ---

struct DecisionCase
{
    const char *name;
    const char *type;
    // The item's own alert switch, which counts for events and appointments but not for reminders.
    bool alert;
    bool alarmRow;
};

class CreateAlarmDecision : public EventReminderDAOTest,
                            public testing::WithParamInterface<DecisionCase>
{
};

// Whether an alarm row is written depends on kind and alert together: an event needs its alert on,
// a reminder rings even with it off, and a kind that is neither gets no alarm even with it on.
TEST_P(CreateAlarmDecision, EventsByTheirAlertRemindersAlways)
{
    const DecisionCase &c = GetParam();
    EventReminderObject item = timed(c.type, c.alert);
    // The voice assistant gives the start itself, also without an alarm.
    item.ReminderDate = at("2025-06-11T09:55:00");
    const QString id = create(item);
    const auto alarms = alarmsOf(id);
    ASSERT_EQ(alarms.size(), c.alarmRow ? 1 : 0);
    // A refresh is asked for only when an alarm row was written; without one the device has
    // nothing new to learn.
    EXPECT_EQ(refreshes, c.alarmRow ? 1 : 0);
    if (!c.alarmRow)
        return;
    const QVariantMap &a = alarms[0];
    EXPECT_TRUE(a["UAlertID"].toString().startsWith("DEV"));
    // OnDate and RemindAt get the same instant, the reminder's 09:55 and not the start's 10:00.
    EXPECT_EQ(a["OnDate"].toString(), "2025-06-11 09:55:00.000");
    EXPECT_EQ(a["RemindAt"].toString(), "2025-06-11 09:55:00.000");
    EXPECT_EQ(a["Status"].toString(), "Active");
    EXPECT_EQ(a["FrequencyID"].toInt(), 1);
    EXPECT_EQ(a["isSynced"].toInt(), 0);
    EXPECT_EQ(a["isDeleted"].toInt(), 0);
    // Unlike the item's row, a fresh alarm row carries no modification stamp.
    EXPECT_TRUE(a["LastModifiedDateTime"].isNull());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CreateAlarmDecision,
    testing::Values(DecisionCase { "EventWithAlert", "Event", true, true },
        DecisionCase { "EventWithoutAlert", "Event", false, false },
        DecisionCase { "ReminderWithoutAlert", "Reminder", false, true },
        DecisionCase { "ReminderWithAlert", "Reminder", true, true },
        DecisionCase { "Appointment", "Appointments", true, true },
        DecisionCase { "VoiceReminder", "Reminders", false, true },
        DecisionCase { "UnknownKind", "Meeting", true, false }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(EventReminderDAOTest, ReminderWithoutAnyDateKeepsItsRowAndToastsForTheAlarm)
{
    // A false alert leaves ReminderDate unset, and the start is cleared next, so nothing is left
    // to derive an alarm from although a reminder must have one.
    EventReminderObject item = timed("Reminder", false);
    item.StartDt = QDateTime();
    const QString id = create(item);
    // The item is stored before its alarm is worked out. The failed alarm does not undo it; it
    // costs one toast and its own row.
    EXPECT_FALSE(itemRow(id).isEmpty());
    EXPECT_TRUE(alarmsOf(id).isEmpty());
    EXPECT_EQ(toasts(), QStringList { "Event Reminder DAO Error..." });
    EXPECT_TRUE(QTest::qWaitFor([this] { return noteReads == 1; }, kWaitMs))
        << "the rest of the chain goes on";
}

// --- The first alarm instant ---

struct InstantCase
{
    const char *name;
    const char *zone;
    const char *nowUtc;
    const char *frequency;
    // Comma-separated weekday numbers with Sunday as 0 and Saturday as 6. An empty text counts as
    // 0, so it selects Sunday.
    const char *days;
    const char *start; // local
    // Gives the alarm its time of day. With a start at 10:00 and a reminder at 09:55 on Wednesday
    // 11 June, a weekly Monday rings on 16 June at 09:55.
    const char *reminder; // local
    const char *expected; // stored wall-clock text
};

class FirstAlarm : public EventReminderDAOTest, public testing::WithParamInterface<InstantCase>
{
};

// For weekday frequencies the alarm goes to the nearest selected day, the base day included. From
// Wednesday 11 June with "1,5", Friday is two days on and Monday five, so it is 13 June; with
// "1,3" Wednesday itself is selected and the reminder stays put. "Monthly" ignores the days. Days
// are added on the local calendar, so 09:00 stays 09:00 when the clocks change in between.
TEST_P(FirstAlarm, IsStoredAsLocalWallClock)
{
    const InstantCase &c = GetParam();
    // Replaces the fixture's Berlin and kNow, as the result depends on the local weekday and on
    // whether the start has passed.
    Clock::setZone(c.zone);
    Clock::setFixedNow(QDateTime::fromString(c.nowUtc, Qt::ISODate));
    EventReminderObject item = timed("Reminder", true);
    item.FrequencyName = c.frequency;
    item.SelectedWeekDays = c.days;
    item.StartDt = at(c.start, c.zone);
    item.ReminderDate = at(c.reminder, c.zone);
    const QString id = create(item);
    ASSERT_EQ(alarmsOf(id).size(), 1);
    EXPECT_EQ(alarmsOf(id)[0]["RemindAt"].toString(), c.expected);
    EXPECT_EQ(alarmsOf(id)[0]["OnDate"].toString(), c.expected);
    // Only the alarm moves to the selected day; the item keeps the start it was given, even one in
    // the past.
    EXPECT_EQ(itemRow(id)["StartDate"].toString(),
        QDateTime::fromString(c.start, Qt::ISODate).toString("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Now: Monday 9 June 2025 unless the row says otherwise; "next Wednesday"
// is 11 June.
INSTANTIATE_TEST_SUITE_P(Rules, FirstAlarm,
    testing::Values(InstantCase { "WeeklyMonFriFromWednesday", "Europe/Berlin",
                        "2025-06-09T10:00:00Z", "Weekly", "1,5", "2025-06-11T10:00:00",
                        "2025-06-11T10:00:00", "2025-06-13 10:00:00.000" },
        InstantCase { "WeeklyMondayFromWednesdayIsFiveDaysOn", "Europe/Berlin",
            "2025-06-09T10:00:00Z", "Weekly", "1", "2025-06-11T10:00:00", "2025-06-11T09:55:00",
            "2025-06-16 09:55:00.000" },
        InstantCase { "WeeklyOnTheBaseDayIsTheReminderItself", "Europe/Berlin",
            "2025-06-09T10:00:00Z", "Weekly", "1,3", "2025-06-11T10:00:00", "2025-06-11T09:55:00",
            "2025-06-11 09:55:00.000" },
        InstantCase { "MonthlyIsTheReminderWhateverTheDay", "Europe/Berlin", "2025-06-09T10:00:00Z",
            "Monthly", "5", "2025-06-11T10:00:00", "2025-06-11T09:55:00",
            "2025-06-11 09:55:00.000" },
        InstantCase { "EmptyDaysCountAsSunday", "Europe/Berlin", "2025-06-09T10:00:00Z", "Weekly",
            "", "2025-06-11T10:00:00", "2025-06-11T10:00:00", "2025-06-15 10:00:00.000" },
        InstantCase { "EveryXDayOfWeek", "Europe/Berlin", "2025-06-09T10:00:00Z",
            "Every < x > DayOfWeek", "6", "2025-06-11T10:00:00", "2025-06-11T10:00:00",
            "2025-06-14 10:00:00.000" },
        InstantCase { "AlternateDayOfWeekNextWeek", "Europe/Berlin", "2025-06-09T10:00:00Z",
            "Alternate DayOfWeek", "2", "2025-06-11T10:00:00", "2025-06-11T10:00:00",
            "2025-06-17 10:00:00.000" },
        // A start already past: the week counts from now (Monday).
        InstantCase { "PastStartCountsFromNow", "Europe/Berlin", "2025-06-09T10:00:00Z", "Weekly",
            "3", "2025-06-01T08:00:00", "2025-06-01T07:45:00", "2025-06-11 07:45:00.000" },
        // Saturday 29 March, the night before summer time: Monday keeps 09:00.
        InstantCase { "AcrossTheSpringChange", "Europe/Berlin", "2025-03-29T11:00:00Z", "Weekly",
            "1", "2025-03-24T09:00:00", "2025-03-24T09:00:00", "2025-03-31 09:00:00.000" },
        InstantCase { "AcrossTheAutumnChange", "Europe/Berlin", "2025-10-25T10:00:00Z", "Weekly",
            "1", "2025-10-20T09:00:00", "2025-10-20T09:00:00", "2025-10-27 09:00:00.000" },
        // Moved onto Sunday 9 March, whose clock skips 02:00-03:00: the alarm
        // is the moment of the change, not lost.
        InstantCase { "OntoTheSkippedHour", "America/New_York", "2025-03-06T17:00:00Z", "Weekly",
            "0", "2025-03-07T02:30:00", "2025-03-07T02:30:00", "2025-03-09 03:00:00.000" },
        // 20:30 UTC on Sunday is already Monday 02:00 in Kolkata.
        InstantCase { "UtcPlusZoneTakesTheLocalWeekday", "Asia/Kolkata", "2025-06-15T20:30:00Z",
            "Weekly", "0", "2025-06-08T09:00:00", "2025-06-08T09:00:00",
            "2025-06-22 09:00:00.000" },
        InstantCase { "UtcPlusZoneLocalDaySelected", "Asia/Kolkata", "2025-06-15T20:30:00Z",
            "Weekly", "1", "2025-06-08T09:00:00", "2025-06-16T09:00:00",
            "2025-06-16 09:00:00.000" }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Update: the alarm rows of the item ---

struct RetireCase
{
    const char *name;
    const char *type;
    bool alert;
    // One at most: an update never leaves two alarms armed for one item.
    int armed; // "Active" rows of the item afterwards
};

class UpdateRetires : public EventReminderDAOTest, public testing::WithParamInterface<RetireCase>
{
};

// One item never rings twice: every earlier row is removed (unsynced) or
// marked deleted and "Inactive" (synced), whether or not a fresh one follows.
TEST_P(UpdateRetires, EveryEarlierAlarmRowOfTheItem)
{
    // The seeded rows cover the flag combinations that matter. A row neither synced nor deleted is
    // simply removed, as in a0. The others stay, marked deleted, "Inactive" and unsynced, so that
    // the next sync can pass the retirement on.
    const RetireCase &c = GetParam();
    addItem("E", "Event", 1);
    addAlarm("a0", "E", 0, 0); // written since the last sync
    addAlarm("a1", "E", 1, 0); // synced
    addAlarm("a2", "E", 2, 1); // synced, flagged by the refresh's own meaning
    addAlarm("a3", "E", 0, 1, "Inactive"); // a retirement the sync has not taken yet
    // Belongs to an item that has no row of its own; it must survive, which shows that the
    // retirement is limited to the item's id.
    addAlarm("other", "F", 1, 0);
    EventReminderObject item = timed(c.type, c.alert);
    item.UEventReminderID = "E";
    item.ReminderDate = at("2025-06-11T09:55:00");
    EventReminderDAO().updateEventReminder(item);
    settle();

    // Folds each row into "id status isSynced/isDeleted". The fresh alarm's id differs on each
    // run, so it is written as "new" before comparing.
    QStringList rows;
    for (const auto &a : alarmsOf("E"))
        rows.append(
            QString("%1 %2 %3/%4")
                .arg(a["UAlertID"].toString().startsWith("DEV") ? "new" : a["UAlertID"].toString(),
                    a["Status"].toString(), a["isSynced"].toString(), a["isDeleted"].toString()));
    rows.sort();
    // a0 is missing on purpose. a3 is unsynced like a0 but already marked deleted, so it has to
    // stay: removing it would lose a retirement the sync still needs.
    QStringList expected { "a1 Inactive 0/1", "a2 Inactive 0/1", "a3 Inactive 0/1" };
    if (c.armed)
        expected.append("new Active 0/0");
    expected.sort();
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(armedAlarmsOf("E"), c.armed);
    EXPECT_EQ(alarmsOf("F").value(0)["Status"].toString(), "Active") << "another item's alarm";
    EXPECT_EQ(refreshes, 1) << "the device learns of the change, also of an alarm turned off";
    EXPECT_EQ(refreshAnswers(), 1);
}

INSTANTIATE_TEST_SUITE_P(Alarm, UpdateRetires,
    testing::Values(RetireCase { "EventAlarmOn", "Event", true, 1 },
        RetireCase { "EventAlarmOff", "Event", false, 0 },
        RetireCase { "ReminderAlwaysRings", "Reminder", false, 1 }),
    [](const auto &row) { return std::string(row.param.name); });

// The first update writes a fresh alarm and retires a1. The second finds that fresh row unsynced
// and not deleted, so it removes it, but must leave a1 although that is unsynced by now too. Two
// rows remain instead of three.
TEST_F(EventReminderDAOTest, UpdatingTwiceKeepsOneArmedRowAndTheRetirementForTheSync)
{
    addItem("E", "Event", 1);
    addAlarm("a1", "E", 1, 0);
    EventReminderObject item = timed("Event", true);
    item.UEventReminderID = "E";
    EventReminderDAO().updateEventReminder(item);
    settle();
    // A time other than the first update's 09:55, so the check below shows which of the two alarms
    // survived.
    item.ReminderDate = at("2025-06-11T09:30:00");
    EventReminderDAO().updateEventReminder(item);
    settle();
    const auto alarms = alarmsOf("E");
    ASSERT_EQ(alarms.size(), 2);
    EXPECT_EQ(alarms[1]["UAlertID"].toString(), "a1") << "the fresh id sorts first";
    EXPECT_EQ(alarms[1]["isDeleted"].toInt(), 1);
    EXPECT_EQ(alarms[0]["RemindAt"].toString(), "2025-06-11 09:30:00.000");
    EXPECT_EQ(armedAlarmsOf("E"), 1);
}

TEST_F(EventReminderDAOTest, UpdateWritesTheEditAndKeepsKindNoteAndCreation)
{
    // Differs from the default stamp, so the creation time can be seen to survive while the
    // modification time moves to now.
    addItem("E", "Event", 1, "2025-05-01 10:00:00.000");
    exec("INSERT INTO Tag (UTagID, TagName, ContextualTrait, isSynced, isDeleted) VALUES ('T1', "
         "'old', 3, 0, 0)");
    exec("INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID, UTagID, isSynced, "
         "isDeleted) VALUES ('L1', 'E', 'T1', 0, 0)");
    // Handed in as a "Reminder" although the stored item is an "Event", to show which rows follow
    // the object and which keep the stored kind.
    EventReminderObject item = timed("Reminder", true);
    item.UEventReminderID = "E";
    item.EventReminderTitle = "  Dentist again ";
    item.ContextID = "";
    item.FrequencyName = "Alternate Week";
    item.acTags = { keyword("Again") };
    EventReminderDAO().updateEventReminder(item);
    settle();
    const QVariantMap row = itemRow("E");
    // Trimmed here, whereas create keeps the blanks.
    EXPECT_EQ(row["EventReminderTitle"].toString(), "Dentist again");
    EXPECT_EQ(row["EventReminderType"].toString(), "Event") << "the kind stays";
    EXPECT_EQ(row["UNoteID"].toString(), "N0");
    EXPECT_EQ(row["FrequencyID"].toInt(), 12);
    EXPECT_EQ(row["StartDate"].toString(), "2025-06-11 10:00:00.000");
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["CreatedDateTime"].toString(), "2025-05-01 10:00:00.000");
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_EQ(alarmsOf("E").value(0)["EventReminderType"].toString(), "Reminder")
        << "the alarm row takes the object's kind";
    // The new list replaces the old one: the unsynced link to "old" is gone altogether, and
    // "Again" is stored in lower case.
    EXPECT_EQ(tagsOf("E"), QStringList { "again/0" });
    // An update reports through the refresh answer; it does not read the open note's items again.
    EXPECT_EQ(noteReads, 0);
    EXPECT_TRUE(toasts().isEmpty());
}

// An UPDATE that matches no row is not an error, so there is no toast and the caller still gets
// its refresh answer. The alarm step must notice the missing item, or a reminder would leave an
// alarm that belongs to nothing.
TEST_F(EventReminderDAOTest, UpdateOfAMissingItemWritesNoAlarmRow)
{
    EventReminderObject item = timed("Reminder", true);
    item.UEventReminderID = "gone";
    EventReminderDAO().updateEventReminder(item);
    settle();
    EXPECT_TRUE(alarmsOf("gone").isEmpty());
    EXPECT_EQ(refreshAnswers(), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

// --- Location-bound items ---

TEST_F(EventReminderDAOTest, LocationItemsNeverGetAnAlarmRow)
{
    // A marker value: creating a location item must not replace the id of the last timed item.
    // That is also why the new id is looked up by its place below instead of being taken from the
    // model.
    AppModel::getInstance().voiceItemID = "before";
    EventReminderObject item;
    item.EventReminderType = "Reminder";
    item.EventReminderTitle = " Buy milk ";
    item.ContextID = "P1";
    // For a location item this field holds free text instead of weekday numbers, and it is stored
    // unchanged.
    item.SelectedWeekDays = "Corner shop";
    item.acTags = { keyword("milk") };
    EventReminderDAO().createLocationEventReminder(item);
    settle();
    const auto rows = query("SELECT * FROM EventReminder WHERE UContextID = 'P1'");
    ASSERT_EQ(rows.size(), 1);
    const QString id = rows[0]["UEventReminderID"].toString();
    EXPECT_EQ(rows[0]["UNoteID"].toString(), "N1");
    EXPECT_EQ(rows[0]["EventReminderTitle"].toString(), " Buy milk ");
    EXPECT_EQ(rows[0]["SelectedWeekDays"].toString(), "Corner shop");
    EXPECT_EQ(rows[0]["Alert"].toInt(), 1);
    // Start and frequency were never set and become NULL; only the place decides when such an item
    // is due, although its Alert is 1.
    EXPECT_TRUE(rows[0]["StartDate"].isNull());
    EXPECT_TRUE(rows[0]["FrequencyID"].isNull());
    EXPECT_EQ(rows[0]["CreatedDateTime"].toString(), kNowText);
    EXPECT_EQ(tagsOf(id), QStringList { "milk/0" });
    EXPECT_EQ(AppModel::getInstance().voiceItemID, "before");
    EXPECT_TRUE(QTest::qWaitFor([this] { return noteReads == 1; }, kWaitMs));

    // The same object is reused with its id filled in, which is how the update finds the row.
    item.UEventReminderID = id;
    item.EventReminderTitle = " Buy oat milk ";
    item.ContextID = "P2";
    item.SelectedWeekDays = "Market";
    item.acTags = { keyword("oat") };
    EventReminderDAO().updateLocationEventReminder(item);
    settle();
    const QVariantMap row = itemRow(id);
    // Trimmed on update and kept as typed on create, the same as for timed items.
    EXPECT_EQ(row["EventReminderTitle"].toString(), "Buy oat milk");
    EXPECT_EQ(row["UContextID"].toString(), "P2");
    EXPECT_EQ(row["SelectedWeekDays"].toString(), "Market");
    EXPECT_EQ(tagsOf(id), QStringList { "oat/0" });
    // No alarm row exists after create or update. The device is told through setAlarm instead,
    // because the refresh hands over alarm rows and would have none for this item.
    EXPECT_TRUE(alarmsOf(id).isEmpty());
    EXPECT_EQ(bridge.callsTo("Alarm").last().function, "setAlarm");
    EXPECT_EQ(refreshAnswers(), 1);
    EXPECT_EQ(refreshes, 0) << "the alarm service is asked directly";
}

// --- Delete ---

struct DeleteCase
{
    const char *name;
    // Used both for the seeded row and as the flag passed to the DAO.
    int isSynced;
    int rowsLeft;
};

class Deletion : public EventReminderDAOTest, public testing::WithParamInterface<DeleteCase>
{
};

// An item never synced is removed at once. A synced one stays as a row marked deleted and
// unsynced, so that the sync can carry the deletion on.
TEST_P(Deletion, FollowsTheCallersFlagWithItsAlarmsAndTags)
{
    addItem("E", "Event", GetParam().isSynced);
    addAlarm("a0", "E", 0, 0);
    addAlarm("a1", "E", 1, 0);
    exec("INSERT INTO Tag (UTagID, TagName, ContextualTrait, isSynced, isDeleted) VALUES ('T1', "
         "'old', 3, 0, 0)");
    // One link never synced and one synced: the first is removed, the second marked deleted, which
    // leaves the single entry "old/1".
    exec("INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID, UTagID, isSynced, "
         "isDeleted) VALUES ('L1', 'E', 'T1', 0, 0), ('L2', 'E', 'T1', 1, 0)");
    EventReminderDAO().deleteEventReminder("E", GetParam().isSynced);
    settle();
    const auto rows = query("SELECT * FROM EventReminder WHERE UEventReminderID = 'E'");
    ASSERT_EQ(rows.size(), GetParam().rowsLeft);
    if (!rows.isEmpty()) {
        EXPECT_EQ(rows[0]["isDeleted"].toInt(), 1);
        EXPECT_EQ(rows[0]["isSynced"].toInt(), 0);
        // The deletion does not count as an edit; the modification stamp stays as seeded.
        EXPECT_EQ(rows[0]["LastModifiedDateTime"].toString(), kOldStamp);
    }
    // Alarms and tags go by their own isSynced, not the item's, so the outcome is the same in both
    // cases.
    const auto alarms = alarmsOf("E");
    ASSERT_EQ(alarms.size(), 1) << "the unsynced alarm goes";
    EXPECT_EQ(alarms[0]["UAlertID"].toString(), "a1");
    EXPECT_EQ(alarms[0]["Status"].toString(), "Inactive");
    EXPECT_EQ(alarms[0]["isDeleted"].toInt(), 1);
    EXPECT_EQ(tagsOf("E"), QStringList { "old/1" });
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(refreshAnswers(), 1);

    // The row of a synced item still exists, so the listing has to filter on isDeleted or the item
    // would show up again.
    EventReminderDAO().getMonths("Event");
    const auto list = waitFor("GET_ALL_EVENT");
    ASSERT_TRUE(list);
    for (const QVariant &month : list->data.resultArr)
        for (const QVariant &r : month.toMap()["Data"].toList())
            EXPECT_NE(r.toMap()["UEventReminderID"].toString(), "E");
}

INSTANTIATE_TEST_SUITE_P(SyncStates, Deletion,
    testing::Values(DeleteCase { "NeverSynced", 0, 0 }, DeleteCase { "Synced", 1, 1 }),
    [](const auto &row) { return std::string(row.param.name); });

// --- When the alarm refresh starts ---

enum class Op { CreateAlarmed, UpdateAlarmed, UpdateAlarmOff, Delete };
// Where the user is when the write happens. NoteBeingEdited means the editor is shown with its
// transaction open; NoteViewed shows the same view without one.
enum class Where { Elsewhere, NoteBeingEdited, NoteViewed };

struct RefreshCase
{
    const char *name;
    Op op;
    Where where;
    // Expected "GetAlerts" count, 0 or 1.
    int refreshes;
};

class RefreshStart : public EventReminderDAOTest, public testing::WithParamInterface<RefreshCase>
{
};

// A refresh hands alarm rows over to the device. While the note's transaction is open these
// include changes that may yet be discarded, so the refresh is held back then, and only then:
// merely viewing a note does not stop it.
TEST_P(RefreshStart, AfterWritesUnlessTheNotesTransactionIsOpen)
{
    const RefreshCase &c = GetParam();
    addItem("E", "Event", 0);
    // Gives the alarm-off and delete cases an alarm to withdraw; without it they would have
    // nothing to tell the device.
    addAlarm("a0", "E", 0, 0);
    if (c.where != Where::Elsewhere)
        openNoteEditor(c.where == Where::NoteBeingEdited);
    EventReminderObject item = timed("Event", c.op != Op::UpdateAlarmOff);
    item.UEventReminderID = "E";
    switch (c.op) {
    case Op::CreateAlarmed:
        EventReminderDAO().createEventReminder(carrying(item));
        break;
    case Op::UpdateAlarmed:
    case Op::UpdateAlarmOff:
        EventReminderDAO().updateEventReminder(item);
        break;
    case Op::Delete:
        EventReminderDAO().deleteEventReminder("E", 0);
        break;
    }
    settle();
    EXPECT_EQ(refreshes, c.refreshes);
}

INSTANTIATE_TEST_SUITE_P(Places, RefreshStart,
    testing::Values(RefreshCase { "CreateElsewhere", Op::CreateAlarmed, Where::Elsewhere, 1 },
        RefreshCase { "CreateWhileEditing", Op::CreateAlarmed, Where::NoteBeingEdited, 0 },
        RefreshCase { "CreateWhileViewing", Op::CreateAlarmed, Where::NoteViewed, 1 },
        RefreshCase { "UpdateElsewhere", Op::UpdateAlarmed, Where::Elsewhere, 1 },
        RefreshCase { "UpdateWhileEditing", Op::UpdateAlarmed, Where::NoteBeingEdited, 0 },
        RefreshCase { "AlarmOffElsewhere", Op::UpdateAlarmOff, Where::Elsewhere, 1 },
        RefreshCase { "AlarmOffWhileEditing", Op::UpdateAlarmOff, Where::NoteBeingEdited, 0 },
        RefreshCase { "DeleteElsewhere", Op::Delete, Where::Elsewhere, 1 },
        // The item alone leaves the device (below); Done or Discard refresh.
        RefreshCase { "DeleteWhileEditing", Op::Delete, Where::NoteBeingEdited, 0 }),
    [](const auto &row) { return std::string(row.param.name); });

// A delete inside the note's open edit takes the item's alarm off the
// device at once and leaves the other handed-over alarms as they were: a
// refresh would read the edit's unsaved changes too, and a discard would
// take them back only after an alarm they moved away had fallen due.
TEST_F(EventReminderDAOTest, DeleteWhileEditingWithdrawsOnlyThatItemsHandedOverAlarm)
{
    addItem("E", "Event");
    addAlarm("a0", "E", 0, 0);
    addItem("R", "Reminder");
    addAlarm("a1", "R", 0, 0);
    // The second database, opened directly: it stands for what the device has already been given,
    // apart from the Alerts table the edit is changing.
    SqliteConnection alertDb;
    ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
    // Hands over both items' alarms as an earlier refresh would have done, so the table starts
    // with two rows.
    for (const char *item : { "E", "R" }) {
        AlarmHandOff::Row row;
        row.tovraAlertID = item == QLatin1String("E") ? "a0" : "a1";
        row.EventReminderID = item;
        row.EventReminderTitle = QStringLiteral("Title ") + item;
        row.RemindAt = "1750402500000";
        row.Status = "Active";
        ASSERT_TRUE(alertDb.run(AlarmHandOff::insertSql(), row.values()))
            << alertDb.errorText().toStdString();
    }
    // From here the note counts as being edited, so the delete may not use the normal refresh.
    openNoteEditor(true);
    // The edit has moved the other item's alarm, not saved yet.
    exec("UPDATE Alerts SET RemindAt = '2025-06-20 09:00:00.000' WHERE UAlertID = 'a1'");

    EventReminderDAO().deleteEventReminder("E", 0);
    settle();

    EXPECT_EQ(refreshes, 0);
    // Only the deleted item's row has left. The other still has the time it was handed over with,
    // not the 09:00 written by the open edit, which proves that the table was not rebuilt from
    // Alerts.
    SqliteResult left;
    ASSERT_TRUE(alertDb.run("SELECT tovraAlertID, RemindAt FROM ADBAlerts", {}, &left));
    ASSERT_EQ(left.rows.size(), 1);
    EXPECT_EQ(left.rows[0]["tovraAlertID"].toString(), "a1");
    EXPECT_EQ(left.rows[0]["RemindAt"].toString(), "1750402500000");
    // Other alarm calls may occur as well, so only setAlarm is counted.
    int setAlarms = 0;
    for (const auto &call : bridge.callsTo("Alarm"))
        setAlarms += call.function == QLatin1String("setAlarm");
    EXPECT_EQ(setAlarms, 1) << "the device reads the table again";
}

// --- Moving to another note ---

TEST_F(EventReminderDAOTest, AttachMovesTheItemAndLeavesItsAlarm)
{
    // Item and alarm both start out synced, so the flags show which of the two rows the move
    // touched.
    addItem("E", "Reminder", 1);
    addAlarm("a1", "E", 1, 0);
    EventReminderDAO().attachVoiceNote("E", "N2");
    ASSERT_TRUE(waitFor("ITEM_DELETED_UPDATED", "REFRESH_DATA"));
    const QVariantMap row = itemRow("E");
    EXPECT_EQ(row["UNoteID"].toString(), "N2");
    // Marked for the next sync, yet with its old modification stamp: moving an item does not lift
    // it to the top of a list ordered by last change.
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), kOldStamp);
    const auto alarms = alarmsOf("E");
    ASSERT_EQ(alarms.size(), 1);
    // The alarm refers to the item and not to the note, so it stays synced and armed.
    EXPECT_EQ(alarms[0]["isSynced"].toInt(), 1);
    EXPECT_EQ(alarms[0]["Status"].toString(), "Active");
}

// The done callback runs after both the write and the refresh answer, and not at all if the write
// fails. Callers can therefore treat it as proof that the item is in its new note.
TEST_F(EventReminderDAOTest, AttachTellsItsCallerOnlyOnceTheMoveIsStored)
{
    const struct
    {
        const char *name;
        bool refused;
    } cases[] { { "stored", false }, { "refused", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases run in one test and share its database, so rows, trigger, recorded answers
        // and bridge calls are cleared for each.
        exec("DELETE FROM EventReminder");
        exec("DROP TRIGGER IF EXISTS f");
        answers.clear();
        bridge.clearCalls();
        addItem("E", "Reminder");
        // The trigger refuses updates only. The row can still be read afterwards, which the check
        // for the unchanged note "N0" needs.
        if (c.refused)
            exec("CREATE TRIGGER f BEFORE UPDATE ON EventReminder BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END");
        QStringList seen; // the note id stored and the refreshes heard when done ran
        // Looks at the table and the answers from inside the callback, to record the state the
        // caller would find at that very moment.
        EventReminderDAO().attachVoiceNote("E", "N2", [&] {
            seen << itemRow("E")["UNoteID"].toString()
                 << QString::number(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size());
        });
        settle();
        if (c.refused) {
            // Not called, so the caller cannot mistake a refused move for a finished one; the user
            // gets the toast.
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_EQ(itemRow("E")["UNoteID"].toString(), "N0");
            EXPECT_EQ(toasts(), QStringList({ "Event Reminder DAO Error..." }));
        } else {
            EXPECT_EQ(seen, QStringList({ "N2", "1" }));
            EXPECT_TRUE(toasts().isEmpty());
        }
    }
}

// An item made outside a note (a spoken one) belongs to no note yet: the
// screen on top lists it at once, and no note's items are read.
TEST_F(EventReminderDAOTest, CreateOutsideANoteTellsTheScreenOnTopInsteadOfReadingItems)
{
    // An empty noteID means that no note is open.
    AppModel::getInstance().noteID = "";
    create(timed("Reminder", true));
    EXPECT_EQ(noteReads, 0);
    EXPECT_EQ(refreshAnswers(), 1);

    // Into the open note: its items are read again, the screen is not told.
    answers.clear();
    // The counterpart with a note open. The two reactions exclude each other: either the note's
    // items are read or the screen is told.
    AppModel::getInstance().noteID = "N1";
    create(timed("Reminder", true));
    EXPECT_TRUE(QTest::qWaitFor([this] { return noteReads == 1; }, kWaitMs));
    EXPECT_EQ(refreshAnswers(), 0);
}

// --- Month listing ---

struct DensityCase
{
    const char *name;
    const char *deviceRes;
    // Rows in the first page of a month; denser screens show more of them.
    int firstPage;
};

class ListingPages : public EventReminderDAOTest, public testing::WithParamInterface<DensityCase>
{
};

// The listing groups items by month, newest month first, and gives each month one page of rows,
// which also carry the totals.
TEST_P(ListingPages, FirstPageByDensityNewestModifiedFirstWithCounts)
{
    // The totals cover the whole table, so rows already there would upset them.
    exec("DELETE FROM EventReminder");
    AppModel::getInstance().deviceRes = GetParam().deviceRes;
    // Creation and modification run in opposite directions: r01 is created on 1 May but modified
    // on 20 June, r20 is created on 20 May and modified on 1 June. Sorting by the wrong column
    // would put r20 first.
    for (int i = 1; i <= 20; ++i)
        addItem(QString("r%1").arg(i, 2, 10, QChar('0')), "Reminder", 0,
            QString("2025-05-%1 10:00:00.000").arg(i, 2, 10, QChar('0')),
            QString("2025-06-%1 10:00:00.000").arg(21 - i, 2, 10, QChar('0')));
    // 01:30 on 1 May in Berlin, still April in UTC.
    addItem("april", "Reminder", 0, "2025-04-30 23:30:00.000", "2025-04-30 23:30:00.000");
    // This row and the next have the latest modification of all, so if the filter on kind or on
    // isDeleted failed they would head the list.
    addItem("event", "Event", 0, "2025-05-10 10:00:00.000", "2025-07-10 10:00:00.000");
    addItem("deleted", "Reminder", 1, "2025-05-10 10:00:00.000", "2025-07-10 10:00:00.000", 1);
    EventReminderDAO().getMonths("Reminder");
    const auto a = waitFor("GET_ALL_REMINDER");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->type, "Tovra_Event");
    EXPECT_EQ(a->data.Action, "");
    ASSERT_EQ(a->data.resultArr.size(), 2);
    const QVariantMap may = a->data.resultArr[0].toMap();
    EXPECT_EQ(may["Year"].toString() + "-" + may["Month"].toString(), "2025-05");
    const QVariantList rows = may["Data"].toList();
    ASSERT_EQ(rows.size(), GetParam().firstPage);
    const QVariantMap first = rows[0].toMap();
    EXPECT_EQ(first["UEventReminderID"].toString(), "r01") << "latest LastModifiedDateTime first";
    // Count covers the whole month, all 20 rows and not just the page. EventReminderCount covers
    // every month: 20 in May and one in April make 21.
    EXPECT_EQ(first["Count"].toInt(), 20);
    EXPECT_EQ(first["EventReminderCount"].toInt(), 21);
    // A stamp column is converted from UTC: 10:00 becomes 12:00 in Berlin.
    EXPECT_EQ(first["CreatedDateTime"].toDateTime(), at("2025-05-01T12:00:00"));
    EXPECT_EQ(first["StartDate"].toDateTime(), at("2025-06-20T08:00:00"))
        << "a wall-clock column keeps its fields";
    // Months follow the stored UTC text. This item belongs to April although its converted time,
    // checked next, is 01:30 on 1 May.
    const QVariantMap april = a->data.resultArr[1].toMap();
    EXPECT_EQ(april["Month"].toString(), "04");
    EXPECT_EQ(april["Data"].toList().value(0).toMap()["CreatedDateTime"].toDateTime(),
        at("2025-05-01T01:30:00"));
}

INSTANTIATE_TEST_SUITE_P(Density, ListingPages,
    testing::Values(
        DensityCase { "High", "HIGH", 8 }, DensityCase { "VeryVeryHigh", "VERY_VERY_HIGH", 15 }),
    [](const auto &row) { return std::string(row.param.name); });

struct ModeCase
{
    const char *name;
    const char *kind;
    const char *mode;
};

class ListingModes : public EventReminderDAOTest, public testing::WithParamInterface<ModeCase>
{
};

// An empty list is still answered, so a screen waiting for the listing gets its reply.
TEST_P(ListingModes, NoItemOfTheKindAnswersAnEmptyList)
{
    exec("DELETE FROM EventReminder");
    // A row of another kind keeps the table from being empty, so it is the kind filter that yields
    // nothing.
    addItem("other", "Other", 0);
    // "Reminder" has an answer of its own; any other kind tried here, known or not, is answered as
    // "GET_ALL_EVENT".
    EventReminderDAO().getMonths(GetParam().kind);
    const auto a = waitFor(GetParam().mode);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->data.resultArr.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ListingModes,
    testing::Values(ModeCase { "Reminder", "Reminder", "GET_ALL_REMINDER" },
        ModeCase { "Event", "Event", "GET_ALL_EVENT" },
        ModeCase { "AnyOther", "Meeting", "GET_ALL_EVENT" }),
    [](const auto &row) { return std::string(row.param.name); });

struct MoreCase
{
    const char *name;
    // Rows of the month already shown, to be skipped.
    int offset;
    int rows; // 0: no "LoadMore"
};

class LoadMore : public EventReminderDAOTest, public testing::WithParamInterface<MoreCase>
{
};

// A further page goes into the model's Moredata and raises "LoadMore"; with nothing left the event
// stays out, but loadingData must still fall, or the list would go on waiting.
TEST_P(LoadMore, PageGoesToMoredataAndLoadingEndsEitherWay)
{
    // Modified one minute apart from 10:01 to 10:10. Newest first, an offset of 8 leaves e2 and
    // e1, and an offset of 10 leaves nothing.
    for (int i = 1; i <= 10; ++i)
        addItem(QString("e%1").arg(i), "Event", 0, "2025-05-01 10:00:00.000",
            QString("2025-05-01 10:%1:00.000").arg(i, 2, 10, QChar('0')));
    int raised = 0;
    AppModel::getInstance().addEventListener(
        AppModelEvent::LOAD_MORE, &owner, [&](const AppModelEvent &) { ++raised; });
    // The model outlives each test, so entries from an earlier one would be counted here.
    AppModel::getInstance().Moredata.clear();
    AppModel::getInstance().loadingData = true;
    EventReminderDAO().getAllEventReminders("Event", "2025-05", GetParam().offset);
    // The flag is the one sign both cases share, as an empty page raises no event to wait for.
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    EXPECT_EQ(raised, GetParam().rows ? 1 : 0);
    EXPECT_EQ(AppModel::getInstance().Moredata.size(), GetParam().rows);
    if (GetParam().rows) {
        EXPECT_EQ(
            AppModel::getInstance().Moredata.last().toMap()["UEventReminderID"].toString(), "e1");
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, LoadMore,
    testing::Values(MoreCase { "Rest", 8, 2 }, MoreCase { "AtTheCount", 10, 0 }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Failures ---

TEST_F(EventReminderDAOTest, FailedCreateToastsAloneAndStopsTheChain)
{
    // With the table broken the first step of the chain fails, and every later one has to stay
    // away: an alarm or tag written now would belong to no item.
    breakTable("EventReminder");
    EventReminderObject item = timed("Reminder", true);
    item.acTags = { keyword("lost") };
    EventReminderDAO().createEventReminder(carrying(item));
    settle();
    EXPECT_EQ(toasts(), QStringList { "Event Reminder DAO Error..." });
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Alerts").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Tag WHERE TagName = 'lost'").toInt(), 0);
    EXPECT_EQ(noteReads, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(answers.isEmpty());
}

// One toast and no answer at all, which keeps a failure apart from the empty list answered when
// there are no items.
TEST_F(EventReminderDAOTest, FailedListingToastsAloneAndAnswersNothing)
{
    breakTable("EventReminder");
    EventReminderDAO().getMonths("Event");
    settle();
    EXPECT_EQ(toasts(), QStringList { "Event Reminder DAO Error..." });
    EXPECT_TRUE(answers.isEmpty());
}

// The old alarm is retired before the item is written, and that is not taken back when the write
// fails. The item is left without an alarm row until it is saved again.
TEST_F(EventReminderDAOTest, FailedUpdateWritesNoAlarmAndAnswersNothing)
{
    addAlarm("a0", "E", 0, 0);
    breakTable("EventReminder");
    EventReminderObject item = timed("Reminder", true);
    item.UEventReminderID = "E";
    EventReminderDAO().updateEventReminder(item);
    settle();
    EXPECT_EQ(toasts(), QStringList { "Event Reminder DAO Error..." });
    EXPECT_TRUE(alarmsOf("E").isEmpty()) << "retired before the update, no fresh row";
    // The refresh belongs to the successful end of the chain, so the device is not told about the
    // retired row.
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(answers.isEmpty());
}

// Alarms and tag links are dealt with apart from the item's own row, so they are gone even though
// the delete itself failed. The refresh and the answer depend on the item and are left out.
TEST_F(EventReminderDAOTest, FailedDeleteStillRetiresAlarmsAndTagsButRefreshesNothing)
{
    addAlarm("a0", "E", 0, 0);
    exec("INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID, UTagID, isSynced, "
         "isDeleted) VALUES ('L1', 'E', 'TagSample4', 0, 0)");
    breakTable("EventReminder");
    EventReminderDAO().deleteEventReminder("E", 0);
    settle();
    EXPECT_EQ(toasts(), QStringList { "Event Reminder DAO Error..." });
    EXPECT_TRUE(alarmsOf("E").isEmpty());
    EXPECT_TRUE(tagsOf("E").isEmpty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(answers.isEmpty());
}

// Create retires earlier alarms before it inserts the new one, and with Alerts broken both steps
// fail. Only the insert raises a toast, so there is one and not two.
TEST_F(EventReminderDAOTest, FailedAlarmRetirementIsSilentAndTheAlarmIsStillReported)
{
    breakTable("Alerts");
    const QString id = create(timed("Reminder", true));
    EXPECT_FALSE(itemRow(id).isEmpty());
    EXPECT_EQ(toasts(), QStringList { "Event Reminder DAO Error..." })
        << "only the alarm insert reports";
    // No alarm row was written, so no refresh is asked for, yet the open note's items are still
    // read again: an alarm failure does not end the chain as a failed item write does.
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return noteReads == 1; }, kWaitMs));
}

} // namespace
