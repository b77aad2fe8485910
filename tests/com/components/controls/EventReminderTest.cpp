/*
 * Checks the event and reminder edit control on two levels. The first tests call the static rules
 * of EventReminder with tables of input and expected output, with no window or database. The later
 * ones run on a fixture that sets up a test database, a stage and a screen, open the control in
 * its pop-up or build it directly, and play user input as mouse clicks, direct calls or broadcast
 * picker answers. Picker answers travel through two singletons: choices are read from AppModel and
 * the signal comes through TovraEvent, so a test fills the model before it broadcasts. Results are
 * then read from the control's public fields, the pop-up stack, the toasts and the tables, the
 * tables after settle().
 */
#include "com/components/controls/edit/EventReminder.h"

#include "clock/Clock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/popups/calendar/TimeChartPopup.h"
#include "com/components/popups/edit/EventReminderPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/RecurrenceClass.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateClass.h"
#include "support/LayoutPasses.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The clock change cases depend on this zone: in 2026 it skips an hour on 29 March and repeats one
// on 25 October. The tests that fix the clock pass the same zone name to ScopedClock, so expected
// times and "now" agree.
const QTimeZone kZone("Europe/Berlin");

// Seconds are zero, so results compare exactly with times that carry none.
QDateTime at(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), kZone);
}

// ---- The rules on their own -----------------------------------------------------

TEST(EventReminderRules, RestoredClockTimes)
{
    // isEnd matters just for the hour after midnight: 00:10 gives the hour "00" as a start but "0"
    // as an end. Other hours go without a leading zero on a 12-hour dial, so 13:05 becomes "1",
    // "05", "PM", while minutes keep two digits.
    struct Case
    {
        QTime time;
        bool isEnd;
        QString hrs, min, half;
    };
    const QList<Case> cases {
        { QTime(0, 10), false, "00", "10", "AM" },
        { QTime(0, 10), true, "0", "10", "AM" },
        { QTime(9, 5), false, "9", "05", "AM" },
        { QTime(12, 0), false, "12", "00", "PM" },
        { QTime(13, 5), true, "1", "05", "PM" },
        { QTime(23, 59), false, "11", "59", "PM" },
    };
    // The time is printed on failure because the rows have no name of their own.
    for (const Case &c : cases) {
        const auto t = EventReminder::clockTimeOf(c.time, c.isEnd);
        EXPECT_EQ(t.hrs, c.hrs) << qPrintable(c.time.toString());
        EXPECT_EQ(t.min, c.min) << qPrintable(c.time.toString());
        EXPECT_EQ(t.half, c.half) << qPrintable(c.time.toString());
    }
}

// 1 and 15 are valid ids, while 0 and 16 lie just outside the range. Those two, a null value and
// text that is no number all fall back to the one-time option, so a damaged row still opens as
// something that can be edited.
TEST(EventReminderRules, RepeatOptionOfStoredFrequency)
{
    const QList<std::pair<QVariant, QString>> cases {
        { 1, "One-time event" },
        { 2, "Daily" },
        { 10, "Every < x > DayOfWeek" },
        { 15, "Alternate DayOfWeek" },
        { 0, "One-time event" },
        { 16, "One-time event" },
        { QVariant(), "One-time event" },
        { "x", "One-time event" },
    };
    for (const auto &[id, name] : cases)
        EXPECT_EQ(EventReminder::repeatNameOf(id), name) << qPrintable(id.toString());
}

// Stored weekday numbers count from Sunday as 0. Weekly restores the whole list, while the two
// DayOfWeek options take just its first entry: "1,4" gives Monday and Thursday for Weekly but
// Monday alone for the every-x option. Monthly and the every-x-days option restore no weekday,
// whatever is stored.
TEST(EventReminderRules, RestoredWeekdaysAndRepeatText)
{
    struct Case
    {
        QString option;
        QString selected;
        // The count that replaces "< x >" in the option's name, so 3 turns "Every < x > Days" into
        // "Every 3 Days". The options without that mark leave it out of their text.
        int x;
        QStringList days;
        QString text;
    };
    const QList<Case> cases {
        { "Weekly", "1,4", 0, { "Monday", "Thursday" }, "Weekly - Monday,Thursday" },
        // An empty or unreadable entry reads 0; numbers beyond 6 are skipped.
        { "Weekly", "", 0, { "Sunday" }, "Weekly - Sunday" },
        { "Weekly", "3,x,9", 0, { "Wednesday", "Sunday" }, "Weekly - Wednesday,Sunday" },
        { "Every < x > DayOfWeek", "1,4", 2, { "Monday" }, "Every 2 Monday" },
        { "Alternate DayOfWeek", "5", 0, { "Friday" }, "Alternate Friday" },
        { "Alternate DayOfWeek", "7", 0, {}, "Alternate " },
        { "Every < x > Days", "", 3, {}, "Every 3 Days" },
        { "Monthly", "1", 0, {}, "Monthly" },
    };
    for (const Case &c : cases) {
        // The restored days are passed on to repeatText, as the two must fit together: "3,x,9"
        // becomes Wednesday and Sunday, which then reads "Weekly - Wednesday,Sunday".
        const QStringList days = EventReminder::restoredWeekDays(c.option, c.selected);
        EXPECT_EQ(days, c.days) << qPrintable(c.option + " " + c.selected);
        EXPECT_EQ(EventReminder::repeatText(c.option, days, c.x), c.text)
            << qPrintable(c.option + " " + c.selected);
    }
    // Without days the dash is dropped too. The restored rows above can't show this for Weekly,
    // because an empty stored list reads as Sunday.
    EXPECT_EQ(EventReminder::repeatText("Weekly", {}, 0), "Weekly");
}

// Surrounding spaces are ignored, but case and spelling count: " Thur " gives 4, while "Thu" and
// "monday" give -1. The result -1 means no weekday and must not be mixed up with 0, which is
// Sunday.
TEST(EventReminderRules, WeekdayNumbersOfShortAndFullNames)
{
    const QList<std::pair<QString, int>> cases { { "Sun", 0 }, { " Thur ", 4 }, { "Sat", 6 },
        { "Wednesday", 3 }, { "Thu", -1 }, { "monday", -1 }, { "", -1 } };
    for (const auto &[name, n] : cases)
        EXPECT_EQ(EventReminder::weekdayNumber(name), n) << qPrintable(name);
}

// Expects the first occurrence after a given moment, for a repeat that began at a given start. The
// clock is passed in as an argument, so no ScopedClock is needed here.
TEST(EventReminderRules, NextOccurrence)
{
    struct Case
    {
        const char *what;
        // The start of the repeat, which sets the time of day and the rhythm. Every 3 days from 1
        // March runs 4, 7, 10, 13 March, so at 10:00 on 12 March the next one is 13 March.
        QDateTime instant;
        QString option;
        // The step of the every-x options; 0 and negative values count as 1. The alternate day,
        // week, month and year options carry 0 here and step by two: from 12 January, 12 March
        // 09:00 has passed at 10:00, so 12 May follows.
        int x;
        // Weekday numbers with Sunday as 0, in any order. For "6,0" on Wednesday 11 March the
        // nearest listed day is Saturday the 14th.
        QString days;
        // Decides whether today's occurrence still counts. At 08:00 a 09:00 item rings the same
        // day; at 10:00 it moves to the next day that fits, which for a single weekday is a full
        // week later, from 12 to 19 March.
        QDateTime now;
        // Days that a month lacks run over into the next one. 31 January plus a month gives 3
        // March in 2026, or 2 March in the leap year 2028. The following step goes on from that
        // date, so it reaches 3 April and does not return to the 31st.
        QDateTime next;
    };
    // 2026-03-12 is a Thursday.
    const QList<Case> cases {
        { "daily, time passed today", at(2026, 2, 10, 9, 0), "Daily", 0, "", at(2026, 3, 12, 10, 0),
            at(2026, 3, 13, 9, 0) },
        { "daily, time still ahead", at(2026, 2, 10, 9, 0), "Daily", 0, "", at(2026, 3, 12, 8, 0),
            at(2026, 3, 12, 9, 0) },
        { "weekly Mon+Thu, Thursday before its time", at(2026, 2, 2, 9, 0), "Weekly", 0, "1,4",
            at(2026, 3, 12, 8, 0), at(2026, 3, 12, 9, 0) },
        { "weekly Mon+Thu, Thursday after its time", at(2026, 2, 2, 9, 0), "Weekly", 0, "1,4",
            at(2026, 3, 12, 10, 0), at(2026, 3, 16, 9, 0) },
        { "weekly Thu alone, after its time", at(2026, 2, 5, 9, 0), "Weekly", 0, "4",
            at(2026, 3, 12, 10, 0), at(2026, 3, 19, 9, 0) },
        { "weekly Sat+Sun listed Saturday first, on a Wednesday", at(2026, 2, 7, 9, 0), "Weekly", 0,
            "6,0", at(2026, 3, 11, 10, 0), at(2026, 3, 14, 9, 0) },
        { "every 3rd Monday: the interval is not applied", at(2026, 2, 2, 9, 0),
            "Every < x > DayOfWeek", 3, "1", at(2026, 3, 12, 10, 0), at(2026, 3, 16, 9, 0) },
        { "alternate Thursday, before its time", at(2026, 2, 5, 9, 0), "Alternate DayOfWeek", 0,
            "4", at(2026, 3, 12, 8, 0), at(2026, 3, 12, 9, 0) },
        { "monthly from 31 January, mid-February", at(2026, 1, 31, 9, 0), "Monthly", 0, "",
            at(2026, 2, 15, 10, 0), at(2026, 3, 3, 9, 0) },
        { "monthly from 31 January, leap year", at(2028, 1, 31, 9, 0), "Monthly", 0, "",
            at(2028, 2, 15, 10, 0), at(2028, 3, 2, 9, 0) },
        { "monthly from 31 January, mid-March", at(2026, 1, 31, 9, 0), "Monthly", 0, "",
            at(2026, 3, 15, 10, 0), at(2026, 4, 3, 9, 0) },
        { "monthly, a minute late, steps once", at(2026, 3, 12, 9, 59), "Monthly", 0, "",
            at(2026, 3, 12, 10, 0), at(2026, 4, 12, 9, 59) },
        { "yearly from 29 February", at(2024, 2, 29, 9, 0), "Yearly", 0, "", at(2025, 1, 10, 10, 0),
            at(2025, 3, 1, 9, 0) },
        { "every 2 months", at(2025, 12, 12, 9, 0), "Every < x > Months", 2, "",
            at(2026, 3, 12, 10, 0), at(2026, 4, 12, 9, 0) },
        { "every 2 years", at(2020, 6, 1, 9, 0), "Every < x > Years", 2, "", at(2026, 3, 12, 10, 0),
            at(2026, 6, 1, 9, 0) },
        { "every 0 days counts as every day", at(2026, 3, 10, 9, 0), "Every < x > Days", 0, "",
            at(2026, 3, 12, 10, 0), at(2026, 3, 13, 9, 0) },
        { "every -4 days counts as every day", at(2026, 3, 10, 9, 0), "Every < x > Days", -4, "",
            at(2026, 3, 12, 10, 0), at(2026, 3, 13, 9, 0) },
        { "every day since 1900", at(1900, 1, 1, 9, 0), "Every < x > Days", 1, "",
            at(2026, 3, 12, 10, 0), at(2026, 3, 13, 9, 0) },
        { "every 3 days keeps its rhythm", at(2026, 3, 1, 9, 0), "Every < x > Days", 3, "",
            at(2026, 3, 12, 10, 0), at(2026, 3, 13, 9, 0) },
        { "every 2 weeks", at(2026, 2, 26, 9, 0), "Every < x > Weeks", 2, "",
            at(2026, 3, 12, 10, 0), at(2026, 3, 26, 9, 0) },
        { "alternate day", at(2026, 3, 11, 9, 0), "Alternate Day", 0, "", at(2026, 3, 12, 10, 0),
            at(2026, 3, 13, 9, 0) },
        { "alternate week", at(2026, 2, 26, 9, 0), "Alternate Week", 0, "", at(2026, 3, 12, 10, 0),
            at(2026, 3, 26, 9, 0) },
        { "alternate month", at(2026, 1, 12, 9, 0), "Alternate Month", 0, "",
            at(2026, 3, 12, 10, 0), at(2026, 5, 12, 9, 0) },
        { "alternate year", at(2024, 3, 12, 9, 0), "Alternate Year", 0, "", at(2026, 3, 12, 10, 0),
            at(2028, 3, 12, 9, 0) },
        // The local day keeps its time across the spring change (29 March).
        { "daily across the clock change", at(2026, 3, 20, 9, 0), "Daily", 0, "",
            at(2026, 3, 30, 10, 0), at(2026, 3, 31, 9, 0) },
        // 29 March skips 02:00-03:00: that day's 02:30 rings at the change.
        { "daily onto the skipped hour", at(2026, 3, 20, 2, 30), "Daily", 0, "",
            at(2026, 3, 28, 10, 0), at(2026, 3, 29, 3, 0) },
        // 25 October repeats 02:00-03:00: the first 02:30, still summer time.
        { "daily into the repeated hour", at(2026, 10, 20, 2, 30), "Daily", 0, "",
            at(2026, 10, 24, 10, 0),
            QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc()) },
    };
    // The row starting in 1900 lies more than 46,000 daily steps before "now", so a cap on the
    // number of steps would show up here.
    for (const Case &c : cases) {
        const QDateTime next
            = EventReminder::nextOccurrence(c.instant, c.option, c.x, c.days, c.now);
        // QDateTime compares instants, not zones. This is how the October row can expect 00:30
        // UTC, which is the first 02:30 in Berlin at two hours ahead; the second 02:30 would be
        // 01:30 UTC and fail.
        EXPECT_EQ(next, c.next) << c.what << ": " << qPrintable(next.toString(Qt::ISODate));
    }
}

// The title is cut after 35 characters. Exactly 35 stay whole and get no dots, while 37 lose the
// last two and gain "...". The upper-case kind turns into a capitalised word.
TEST(EventReminderRules, DeleteQuestionHead)
{
    const QString t35(35, QLatin1Char('a'));
    EXPECT_EQ(EventReminder::deleteHead("EVENT", "Lunch"), "Delete Event : Lunch");
    EXPECT_EQ(EventReminder::deleteHead("REMINDER", t35), "Delete Reminder : " + t35);
    EXPECT_EQ(EventReminder::deleteHead("EVENT", t35 + "bc"), "Delete Event : " + t35 + "...");
}

// ---- The control in its pop-up, on the seed database -----------------------------

// A screen of a given name that tells its state as the note screen does.
class NamedScreen : public Screen
{
public:
    // The state is set in the constructor, so it is there as soon as the screen stack has built
    // the screen. The delete tests depend on it: "edit" on the note screen deletes at once, "view"
    // asks first.
    NamedScreen(const QString &name, const QString &state)
        : Screen(name)
    {
        setProperty("currentState", state);
    }
};

// Gives a test a seeded database, a fresh stage and a model in a known state. AppModel is a
// singleton that outlives the test, so what is changed in it here has to be put back.
class EventReminderControlTest : public MainDbFixture
{
protected:
    // The base class goes first, since the steps after it build on its database. The stage comes
    // last, once the model has been emptied and its sizes have been noted.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        model.clearPopups();
        // Must run before useScreen, which applies a device profile; noted any later, the values
        // restored in TearDown would be those of the test profile.
        saved = { model.deviceRes, model.stageWidth, model.stageHeight };
        // Options, weekdays and count left by an earlier test would otherwise be taken for the
        // user's choice by the next control.
        model.strSelectedRecurrenceOption = "One-time event";
        model.strSelectedReminderOption = "None";
        model.arrWeekDays.clear();
        model.num = 0;
        useScreen("Homescreen");
    }

    // The stage goes first, so its widgets are gone before the pop-up list is cleared and the
    // sizes are put back. The base class comes last, in the reverse order of SetUp.
    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        model.deviceRes = saved.deviceRes;
        model.stageWidth = saved.stageWidth;
        model.stageHeight = saved.stageHeight;
        model.bNoteEditable = false;
        MainDbFixture::TearDown();
    }

    // Replaces the whole stage, so widgets and pop-ups of the previous one must not be used after
    // this call. Tests that switch the density call it before they build the control, which takes
    // its rows from the profile in force.
    void useScreen(const QString &name, const QString &state = QString(),
        const QString &profile = "phone-high")
    {
        // Destroys the old stage before the new one is built. With the assignment below alone,
        // both would exist for a moment, because make_unique runs before the old object is
        // released.
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        // The name and state are captured by value, so the factory does not depend on this
        // function's arguments staying alive.
        stage->screens()->pushScreen([name, state] { return new NamedScreen(name, state); });
        stage->show();
    }

    // A stored row as the lists read it, and the same row in the table.
    QVariantMap storedRow(const QString &id, const QString &type, const QDateTime &start,
        const QDateTime &end, int frequencyId, const QString &selected = "",
        const QString &alert = "", const QString &noteId = "N1", int frequencyValue = 0,
        const QDateTime &until = QDateTime())
    {
        // Without an until date the row gets midnight of 1 January 2100 in the test zone, the same
        // value the update test calls never. The empty time passed here reads as midnight.
        const QDateTime untilDate
            = until.isValid() ? until : QDateTime(QDate(2100, 1, 1), {}, kZone);
        // The table holds local time as text without a zone, while the map returned below keeps
        // real QDateTime values.
        const auto text = [](const QDateTime &d) { return d.toString("yyyy-MM-dd HH:mm:ss.zzz"); };
        // The context id is stored empty and the row as unsynced and not deleted. A test that
        // needs something else in the table has to update it there; a change to the returned map
        // does not reach it.
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, StartDate, EndDate, UntilDate, AlertBeforeType, FrequencyID, "
             "FrequencyValue, SelectedWeekDays, isSynced, isDeleted) "
             "VALUES (?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
            { id, noteId, type, "Team lunch " + id, text(start), text(end), text(untilDate), alert,
                frequencyId, frequencyValue, selected });
        // The title ends in the id, which keeps rows apart, and its word "lunch" is what the
        // update test looks for among the tags.
        return { { "UEventReminderID", id }, { "UNoteID", noteId }, { "UContextID", "" },
            { "EventReminderType", type }, { "EventReminderTitle", "Team lunch " + id },
            { "StartDate", start }, { "EndDate", end }, { "UntilDate", untilDate },
            { "AlertBeforeType", alert }, { "FrequencyID", frequencyId },
            { "FrequencyValue", frequencyValue }, { "SelectedWeekDays", selected },
            { "isSynced", 0 } };
    }

    // Takes the row in the form the lists pass on. The returned pointer is not owned by the caller
    // and may dangle once the pop-up has closed, so a test that looks at it after a save holds it
    // in a QPointer.
    EventReminderPopup *openPopup(const QVariantMap &row)
    {
        auto *popup = new EventReminderPopup;
        // Set before open, so the row is already there when the pop-up comes up.
        popup->dataObj = ItemRow(row).toVariant();
        popup->open(stage->screens()->activeScreen(), true);
        // Lets events posted during opening run, so the control exists and is laid out before a
        // test clicks on it.
        QCoreApplication::processEvents();
        return popup;
    }

    // Plays the answer of a picker without opening one. For the repeat and location changes the
    // action says just that something changed; the new value must already be in the model. The
    // broadcast names no receiver, so tests keep one control alive at a time.
    static void answer(const QString &action, const QDateTime &date = {})
    {
        OptionDataClass data;
        data.Action = action;
        data.SelectedDate = date;
        TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
    }

    // Ordered from the bottom of the stack to the top: the item's pop-up is entry 0 and a picker
    // opened over it is entry 1.
    QList<Popup *> openPopups() const { return stage->popups()->popups(); }

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // The model's screen values from before the test, written once in SetUp and put back in
    // TearDown.
    struct
    {
        QString deviceRes;
        int stageWidth, stageHeight;
    } saved;
};

// Builds the control straight from a row, with no pop-up around it, and checks both the texts it
// shows and what it writes into the shared model for the pickers to start from.
TEST_F(EventReminderControlTest, RestoresTheStoredItem)
{
    ScopedClock clock(at(2026, 3, 12, 10, 0), "Europe/Berlin");
    struct Case
    {
        const char *what;
        QString type;
        QDateTime start, end;
        int frequencyId;
        QString selected;
        int value;
        QString alert;
        QString startText, endText, repeatText;
        // Holds for repeating items. An unknown id such as 42 counts as one-time, so its until row
        // is hidden as well.
        bool untilShown;
        QStringList weekDays;
        int num;
        QString reminderOption;
    };
    const QList<Case> cases {
        { "midnight hours", "Event", at(2026, 3, 20, 0, 10), at(2026, 3, 20, 0, 30), 1, "", 0, "",
            "00:10 AM", "0:30 AM", "One-time event", false, {}, 0, "None" },
        { "noon and afternoon", "Event", at(2026, 3, 20, 12, 0), at(2026, 3, 20, 13, 5), 3, "1,4",
            0, "15 Min before", "12:00 PM", "1:05 PM", "Weekly - Monday,Thursday", true,
            { "Monday", "Thursday" }, 0, "15 Min before" },
        { "every x weekday", "Reminder", at(2026, 3, 20, 9, 5), at(2026, 3, 20, 9, 5), 10, "1", 2,
            "On-Time", "9:05 AM", "", "Every 2 Monday", true, { "Monday" }, 2, "On-Time" },
        { "every x days", "Event", at(2026, 3, 20, 9, 5), at(2026, 3, 20, 10, 0), 6, "", 3, "",
            "9:05 AM", "10:00 AM", "Every 3 Days", true, {}, 3, "None" },
        { "unknown repeat", "Event", at(2026, 3, 20, 9, 5), at(2026, 3, 20, 10, 0), 42, "", 0, "",
            "9:05 AM", "10:00 AM", "One-time event", false, {}, 0, "None" },
    };
    int n = 0;
    for (const Case &c : cases) {
        // A leftover from an earlier item: the constructor has to replace the list, and empty it
        // for options without weekdays, or the old day would turn up in the next picker.
        model.arrWeekDays = { "stale" };
        model.num = 0;
        // The counter makes each id unique, so the rows can share one table.
        const QVariantMap row = storedRow(QString("ER%1").arg(++n), c.type, c.start, c.end,
            c.frequencyId, c.selected, c.alert, "N1", c.value);
        EventReminder control(c.type == "Event" ? "EVENT" : "REMINDER", row);
        EXPECT_EQ(control.startField()->getTimeValue(), c.startText) << c.what;
        // A reminder has no end field to read; its rows are the date, the time and the repeat.
        if (c.type == "Event") {
            EXPECT_EQ(control.endField()->getTimeValue(), c.endText) << c.what;
        }
        EXPECT_EQ(control.repeatField()->text(), c.repeatText) << c.what;
        EXPECT_EQ(control.isUntilShown(), c.untilShown) << c.what;
        EXPECT_EQ(model.arrWeekDays, c.weekDays) << c.what;
        EXPECT_EQ(model.num, c.num) << c.what;
        // An empty stored alert is shown to the picker as "None", while a stored text is passed on
        // as it is.
        EXPECT_EQ(model.strSelectedReminderOption, c.reminderOption) << c.what;
        EXPECT_EQ(control.xStartDate, c.start) << c.what;
        EXPECT_EQ(
            control.dateField()->textField()->text(), DateTimeControl::dateText(c.start.date()))
            << c.what;
        EXPECT_EQ(control.title(), "Team lunch " + row["UEventReminderID"].toString()) << c.what;
    }
}

// The event repeats daily and so has an until row; the reminder is one-time and has none.
// Reminders also lack the alert row.
TEST_F(EventReminderControlTest, RowsByKindAndDensity)
{
    const QVariantMap event
        = storedRow("E1", "Event", at(2026, 3, 20, 9, 0), at(2026, 3, 20, 10, 0), 2);
    const QVariantMap reminder
        = storedRow("R1", "Reminder", at(2026, 3, 20, 9, 0), at(2026, 3, 20, 9, 0), 1);
    // A context id turns the reminder into a location item with a single row. Its place name is
    // kept in the weekday field, which is why "Office" goes there.
    QVariantMap place = reminder;
    place["UContextID"] = "L7";
    place["SelectedWeekDays"] = "Office";

    EXPECT_EQ(EventReminder("EVENT", event).rowLabels(),
        QStringList({ "On", "From", "To", "Alert", "Repeat", "Until" }));
    EXPECT_EQ(
        EventReminder("REMINDER", reminder).rowLabels(), QStringList({ "On", "At", "Repeat" }));
    EventReminder location("REMINDER", place);
    EXPECT_EQ(location.rowLabels(), QStringList({ "Location" }));
    EXPECT_EQ(location.locationField()->text(), "Office");
    EXPECT_EQ(location.locationID, "L7");
    // The density must change before the control is built. On the low profile the reminder shows
    // no separate "At" row.
    useScreen("Homescreen", {}, "phone-low");
    EXPECT_EQ(EventReminder("REMINDER", reminder).rowLabels(), QStringList({ "On", "Repeat" }));
}

// Once laid out, the pop-up of each kind asks for no further layout passes
// while it stays open, in every density: its date and time rows keep the
// heights they are first given.
TEST_F(EventReminderControlTest, ThePopupSettlesOnceLaidOut)
{
    ScopedClock clock(at(2026, 3, 12, 10, 0), "Europe/Berlin");
    const QVariantMap event
        = storedRow("E1", "Event", at(2026, 3, 20, 9, 0), at(2026, 3, 20, 10, 0), 2);
    const QVariantMap reminder
        = storedRow("R1", "Reminder", at(2026, 3, 20, 9, 0), at(2026, 3, 20, 9, 0), 1);
    for (const char *profile : { "phone-low", "phone-very-high", "tablet-medium" }) {
        for (const QVariantMap *row : { &event, &reminder }) {
            // A new stage per kind and profile, so no layout from the previous round is reused.
            useScreen("Homescreen", {}, profile);
            EventReminderPopup *popup = openPopup(*row);
            EXPECT_EQ(layoutPassesOnceSettled(popup), 0)
                << profile << " " << qPrintable(row->value("EventReminderType").toString());
            popup->close();
            // Carries out deletions still queued by close, so the pop-up is gone before the next
            // round replaces the stage under it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Each block has its own scope, so the earlier control is destroyed and can't react to the
// broadcasts meant for the next one.
TEST_F(EventReminderControlTest, RepeatAnswersShowAndHideTheUntilRow)
{
    ScopedClock clock(at(2026, 3, 12, 10, 0), "Europe/Berlin");
    const QDateTime start = at(2026, 3, 20, 9, 0);
    // One-time to Daily: the until row shows the start date.
    {
        EventReminder control("EVENT", storedRow("E1", "Event", start, start.addSecs(3600), 1));
        model.strSelectedRecurrenceOption = "Daily";
        answer("REPEAT_TYPE_CHANGED");
        EXPECT_TRUE(control.isUntilShown());
        // The start, 20 March 09:00, takes the place of the far-off date stored in the row.
        EXPECT_EQ(control.xUntillDate, start);
        EXPECT_EQ(control.repeatField()->text(), "Daily");
    }
    // Repeating to One-time: hidden, and the until date is dropped.
    {
        EventReminder control("EVENT", storedRow("E2", "Event", start, start.addSecs(3600), 2));
        ASSERT_TRUE(control.isUntilShown());
        model.strSelectedRecurrenceOption = "One-time event";
        answer("REPEAT_TYPE_CHANGED");
        EXPECT_FALSE(control.isUntilShown());
        // An invalid date marks that no end is set. The next change to a repeat fills it anew, so
        // the date the row came with is not brought back.
        EXPECT_FALSE(control.xUntillDate.isValid());
        // Back to a repeat: a year from the day the control was built.
        model.strSelectedRecurrenceOption = "Monthly";
        answer("REPEAT_TYPE_CHANGED");
        // The fixed clock says 12 March 2026, so the year ends on 12 March 2027, taken to the last
        // second of that day. The start on 20 March plays no part.
        EXPECT_EQ(control.xUntillDate, QDateTime(QDate(2027, 3, 12), QTime(23, 59, 59), kZone));
        EXPECT_EQ(control.untilField()->textField()->text(), "12 - Mar - 2027");
    }
    // The weekday pop-up's answer rebuilds the text and keeps the row as it was.
    {
        EventReminder control("EVENT", storedRow("E3", "Event", start, start.addSecs(3600), 1));
        model.strSelectedRecurrenceOption = "Weekly";
        // The weekday pop-up leaves short names, which go into the text as they are; full names
        // come from restoring a stored row.
        model.arrWeekDays = { "Mon", "Fri" };
        answer("WEEKLY_REPEAT_TYPE_CHANGED");
        EXPECT_EQ(control.repeatField()->text(), "Weekly - Mon,Fri");
        // The item began as one-time with its until row hidden, and this action does not show it,
        // unlike REPEAT_TYPE_CHANGED.
        EXPECT_FALSE(control.isUntilShown());
        model.strSelectedRecurrenceOption = "Every < x > DayOfWeek";
        model.arrWeekDays = { "Tuesday" };
        model.num = 4;
        answer("WEEKLY_REPEAT_TYPE_CHANGED");
        EXPECT_EQ(control.repeatField()->text(), "Every 4 Tuesday");
    }
}

// Follows a save from the click to the tables: the control fills its record, the pop-up closes,
// and the row and its alarm are written.
TEST_F(EventReminderControlTest, UpdateBuildsTheRecordAndStoresIt)
{
    ScopedClock clock(at(2026, 3, 12, 10, 0), "Europe/Berlin"); // a Thursday
    struct Case
    {
        const char *what;
        QString type;
        QDateTime start;
        int frequencyId;
        QString selected;
        QString alert;
        // Runs after the pop-up is open, since opening restores the stored choices into the model
        // and would overwrite anything set earlier. Empty when the item is saved as stored.
        std::function<void()> change; // picker answers before Update
        QString frequencyName;
        // A one-time item saved untouched leaves this null, while one switched to one-time by an
        // answer has an empty string. The two look alike when printed, so "-" marks the null.
        QString selectedWeekDays; // "-" : no value at all
        // weekDays is the full name of the first chosen day, as in "Saturday" for "6,2".
        // monthWeekDay is filled for the monthly option with the weekday of the start, Friday for
        // 20 March.
        QString weekDays, monthWeekDay, alertBefore;
        // An event without an alert text rings no alarm, but a reminder does: its empty text is
        // saved as "On-Time".
        bool alertOn;
        // The reminder date is the next occurrence less the alert's lead: 09:00 with 15 minutes
        // before gives 08:45. It stays invalid when nothing rings. A one-time item gets midnight
        // of its start day as the until date.
        QDateTime reminderDate, untilDate;
    };
    // Already past at the fixed clock, so the next occurrence has to be worked out: a daily 09:00
    // item has rung today by 10:00 and moves to 13 March, and a Tuesday one moves to 17 March.
    const QDateTime lastMonth = at(2026, 2, 10, 9, 0); // a Tuesday
    const QDateTime ahead = at(2026, 3, 20, 9, 0); // a Friday
    const QDateTime never = QDateTime(QDate(2100, 1, 1), QTime(0, 0), kZone);
    const QList<Case> cases {
        { "daily event on time, begun last month", "Event", lastMonth, 2, "", "On-Time", {},
            "Daily", "", "", "", "On-Time", true, at(2026, 3, 13, 9, 0), never },
        { "daily event without alert", "Event", lastMonth, 2, "", "", {}, "Daily", "", "", "", "",
            false, QDateTime(), never },
        { "weekly reminder Mon+Thu, begun earlier", "Reminder", at(2026, 2, 2, 11, 0), 3, "1,4",
            "On-Time", {}, "Weekly", "1,4", "Monday", "", "On-Time", true, at(2026, 3, 12, 11, 0),
            never },
        { "monthly event ahead, 15 minutes before", "Event", ahead, 4, "", "15 Min before", {},
            "Monthly", "", "", "Friday", "15 Min before", true, at(2026, 3, 20, 8, 45), never },
        { "one-time reminder ahead", "Reminder", ahead, 1, "", "", {}, "One-time event", "-", "",
            "", "On-Time", true, ahead, QDateTime(ahead.date(), QTime(0, 0), kZone) },
        { "one-time switched to daily keeps the start as until", "Event", ahead, 1, "", "",
            [this] {
                model.strSelectedRecurrenceOption = "Daily";
                answer("REPEAT_TYPE_CHANGED");
            },
            "Daily", "", "", "", "", false, QDateTime(), ahead },
        { "one-time switched to weekly by the weekday pop-up", "Event", ahead, 1, "", "",
            [this] {
                model.strSelectedRecurrenceOption = "Weekly";
                model.arrWeekDays = { "Sat", " Tue" };
                answer("WEEKLY_REPEAT_TYPE_CHANGED");
            },
            "Weekly", "6,2", "Saturday", "", "", false, QDateTime(), never },
        { "repeating switched to one-time", "Event", ahead, 2, "", "",
            [this] {
                model.strSelectedRecurrenceOption = "One-time event";
                answer("REPEAT_TYPE_CHANGED");
            },
            "One-time event", "", "", "", "", false, QDateTime(),
            QDateTime(ahead.date(), QTime(0, 0), kZone) },
        { "alternate weekday, count cleared", "Reminder", lastMonth, 15, "2", "On-Time", {},
            "Alternate DayOfWeek", "2", "Tuesday", "", "On-Time", true, at(2026, 3, 17, 9, 0),
            never },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QString("UP%1").arg(++n);
        // Every row is stored with a count of 5. None of the options in the table uses it, so the
        // record must come out with 0.
        QVariantMap row
            = storedRow(id, c.type, c.start, c.type == "Event" ? c.start.addSecs(3600) : c.start,
                c.frequencyId, c.selected, c.alert, "N1", 5, never);
        auto *popup = openPopup(row);
        EventReminder *control = popup->control();
        ASSERT_TRUE(control) << c.what;
        if (c.change)
            c.change();
        // Saving may delete the pop-up, and this pointer turns null when it does.
        QPointer<EventReminderPopup> alive(popup);
        QTest::mouseClick(control->btnSave, Qt::LeftButton);
        // Copied right after the click, before events run, because the control may be gone with
        // its pop-up afterwards.
        const EventReminderObject o = control->evtRemObject;
        EXPECT_EQ(o.UEventReminderID, id) << c.what;
        EXPECT_EQ(o.EventReminderType, c.type) << c.what;
        EXPECT_EQ(o.StartDt, c.start) << c.what;
        EXPECT_EQ(o.FrequencyName, c.frequencyName) << c.what;
        EXPECT_EQ(o.FrequencyValue, 0) << c.what; // not an every-x option
        if (c.selectedWeekDays == "-") {
            EXPECT_TRUE(o.SelectedWeekDays.isNull()) << c.what;
        } else {
            EXPECT_EQ(o.SelectedWeekDays, c.selectedWeekDays) << c.what;
        }
        EXPECT_EQ(o.WeekDays, c.weekDays) << c.what;
        EXPECT_EQ(o.MonthWeekDay, c.monthWeekDay) << c.what;
        EXPECT_EQ(o.AlertBeforeType, c.alertBefore) << c.what;
        EXPECT_EQ(o.Alert, c.alertOn) << c.what;
        EXPECT_EQ(o.ReminderDate, c.reminderDate) << c.what;
        EXPECT_EQ(o.UntillDt, c.untilDate) << c.what;
        // The clock text has seconds and no leading zero in the hour: a start at 09:00 gives
        // "9:00:00 AM".
        EXPECT_EQ(o.StartTime,
            EventReminder::clockTimeOf(c.start.time(), false).hrs + ":" + c.start.toString("mm")
                + ":00 " + c.start.toString("AP"))
            << c.what;
        if (c.type == "Reminder") {
            EXPECT_EQ(o.EndDt, o.StartDt) << c.what;
            EXPECT_EQ(o.EndTime, o.StartTime) << c.what;
        }
        QStringList tags;
        for (const TagClass &t : o.acTags)
            tags << t.TagDescription;
        EXPECT_TRUE(tags.contains("lunch")) << c.what;
        // The last two tags are the start's weekday and month. Qt counts Monday as 1 to Sunday as
        // 7, so the remainder by 7 makes Sunday 0, and the month is lowered by one: 20 March 2026
        // asks for weekday 5 and month 2.
        EXPECT_EQ(tags.mid(tags.size() - 2),
            QStringList({ DateClass::GetWeekDay(c.start.date().dayOfWeek() % 7),
                DateClass::GetFullMonthName(c.start.date().month() - 1) }))
            << c.what;
        QCoreApplication::processEvents();
        EXPECT_TRUE(alive.isNull() || !alive->isOpen()) << c.what << ": the pop-up stays open";
        // The database is read after this, so that the writes started by the click have landed.
        settle();
        EXPECT_EQ(scalar("SELECT FrequencyID FROM EventReminder WHERE UEventReminderID = ?", { id })
                      .toInt(),
            RecurrenceClass::frequencyIdOf(c.frequencyName))
            << c.what;
        // Exactly one active alarm is expected, even for a repeating item: just the next
        // occurrence is stored.
        const int alarms = scalar("SELECT COUNT(*) FROM Alerts WHERE UEventReminderID = ? AND "
                                  "Status = 'Active'",
            { id })
                               .toInt();
        EXPECT_EQ(alarms, c.alertOn ? 1 : 0) << c.what;
        if (c.alertOn) {
            // Compared up to the minute as a prefix, so the way seconds are stored does not
            // matter.
            EXPECT_TRUE(scalar("SELECT RemindAt FROM Alerts WHERE UEventReminderID = ?", { id })
                            .toString()
                            .startsWith(c.reminderDate.toString("yyyy-MM-dd HH:mm")))
                << c.what;
        }
    }
    EXPECT_TRUE(toasts().filter("Error").isEmpty()) << qPrintable(toasts().join(" | "));
}

// A refused save must show one toast, leave the record empty and keep the pop-up open, so that the
// user can correct the entry.
TEST_F(EventReminderControlTest, RefusalsKeepThePopupOpenAndStoreNothing)
{
    ScopedClock clock(at(2026, 3, 12, 10, 0), "Europe/Berlin");
    struct Case
    {
        const char *what;
        QString type;
        QDateTime start;
        int frequencyId;
        QString noteId;
        // "Event title" counts as empty here although it is text, and so does a title made of
        // spaces.
        QString title; // empty: as stored
        QString toast;
    };
    const QList<Case> cases {
        { "sample note", "Event", at(2026, 3, 20, 9, 0), 1, "NoteSample2", "",
            "\nOops.. Tovra's sample notes are Read Only\n" },
        { "emptied event title", "Event", at(2026, 3, 20, 9, 0), 1, "N1", "Event title",
            "\nAah.. Tovra needs a title for the event...\n" },
        { "blank reminder title", "Reminder", at(2026, 3, 20, 9, 0), 1, "N1", "   ",
            "\nAah.. Tovra needs a title for the reminder...\n" },
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString id = QString("RF%1").arg(++n);
        auto *popup
            = openPopup(storedRow(id, c.type, c.start, c.start, c.frequencyId, "", "", c.noteId));
        EventReminder *control = popup->control();
        // Writes to the title row that the control edits, as typing would; the stored row is not
        // changed.
        if (!c.title.isEmpty())
            ItemRow::of(control->acTitle.value(0)).setValue("title", c.title);
        // The toast list grows over the whole test, so the number before the click marks where the
        // new ones begin.
        const int before = int(toasts().size());
        QTest::mouseClick(control->btnSave, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(toasts().mid(before), QStringList({ c.toast })) << c.what;
        EXPECT_TRUE(popup->isOpen()) << c.what;
        EXPECT_TRUE(control->evtRemObject.UEventReminderID.isEmpty()) << c.what;
        popup->close();
    }
    // A one-time reminder whose start has passed is refused; a repeating one
    // goes to its next occurrence.
    auto *past
        = openPopup(storedRow("RF9", "Reminder", at(2026, 3, 5, 9, 0), at(2026, 3, 5, 9, 0), 1));
    // The start, 5 March, lies a week before the fixed clock.
    const int before = int(toasts().size());
    QTest::mouseClick(past->control()->btnSave, Qt::LeftButton);
    EXPECT_EQ(toasts().size(), before + 1);
    EXPECT_TRUE(past->isOpen());
    // The same pop-up is used again: the refusal must leave it able to save. As a daily item its
    // next occurrence is 13 March 09:00, so the second click goes through.
    model.strSelectedRecurrenceOption = "Daily";
    answer("REPEAT_TYPE_CHANGED");
    QTest::mouseClick(past->control()->btnSave, Qt::LeftButton);
    settle();
    // 2 is the id of Daily, so the change reached the table; the row was stored with 1.
    EXPECT_EQ(
        scalar("SELECT FrequencyID FROM EventReminder WHERE UEventReminderID = 'RF9'").toInt(), 2);
}

// Delete is the telling one of the three buttons: the row must still be in the table after it was
// called.
TEST_F(EventReminderControlTest, ButtonsDoNothingUnderAnotherPopup)
{
    const QVariantMap row
        = storedRow("G1", "Event", at(2030, 3, 20, 9, 0), at(2030, 3, 20, 10, 0), 1);
    auto *popup = openPopup(row);
    EventReminder *control = popup->control();
    // A picker opened over the control lies on top of the stack.
    auto *cover = new AlertPopup;
    cover->open(control, true);
    QCoreApplication::processEvents();
    // Without the cover on top the checks below would prove nothing, so the test stops here if it
    // is not.
    ASSERT_EQ(model.topPopup(), cover);
    // The stage takes a real tap for the cover's outside tap; the guard holds
    // for whatever reaches the buttons meanwhile.
    const QList<std::pair<const char *, void (EventReminder::*)()>> buttons {
        { "Update", &EventReminder::updateItem }, { "Delete", &EventReminder::deleteItem },
        { "Cancel", &EventReminder::cancelEdit }
    };
    for (const auto &[name, work] : buttons) {
        (control->*work)();
        QCoreApplication::processEvents();
        EXPECT_TRUE(popup->isOpen()) << name;
        EXPECT_EQ(model.topPopup(), cover) << name;
    }
    settle();
    // Still empty, so the update stopped before it built a record.
    EXPECT_TRUE(control->evtRemObject.UEventReminderID.isEmpty());
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM EventReminder WHERE UEventReminderID = 'G1'").toInt(), 1);
    EXPECT_EQ(openPopups().size(), 2);
    cover->close();
    // With the cover gone the same control reacts again, which shows that the guard looks at the
    // stack at the time of the call and not at a lasting lock.
    QTest::mouseClick(control->btnCancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isOpen());
}

TEST_F(EventReminderControlTest, DeleteOnTheNoteScreenInEditIsImmediate)
{
    useScreen("CreateNoteView", "edit");
    // A second item that nobody deletes; it shows that the delete is limited to the open item's
    // id.
    storedRow("D1", "Event", at(2030, 3, 20, 9, 0), at(2030, 3, 20, 10, 0), 1);
    auto *popup
        = openPopup(storedRow("D2", "Reminder", at(2030, 3, 20, 9, 0), at(2030, 3, 20, 9, 0), 1));
    // On the note screen the link to the note is hidden. isVisibleTo asks about the label's own
    // state within the pop-up, whether or not the window is showing.
    EXPECT_FALSE(popup->labNote()->isVisibleTo(popup));
    QTest::mouseClick(popup->control()->btnDelete, Qt::LeftButton);
    QCoreApplication::processEvents();
    settle();
    EXPECT_TRUE(openPopups().isEmpty());
    // The row is unsynced, so it is removed altogether; a synced one stays behind with a mark.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM EventReminder WHERE UEventReminderID = 'D2'").toInt(), 0);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM EventReminder WHERE UEventReminderID = 'D1'").toInt(), 1);
}

// The item's pop-up closes first and the question takes its place, so it must carry the kind, the
// id and the synced state itself.
TEST_F(EventReminderControlTest, DeleteElsewhereAsksOverTheOpener)
{
    struct Case
    {
        QString screen, state, type, title, kind, head, message, toast;
    };
    const QString longTitle = "A title that runs well past thirty-five characters";
    const QList<Case> cases {
        { "Homescreen", "", "Event", longTitle, "EVENT",
            "Delete Event : " + longTitle.left(35) + "...",
            "Are you sure you want to delete the event ?", "Event deleted..." },
        { "CreateNoteView", "view", "Reminder", "Call mum", "REMINDER",
            "Delete Reminder : Call mum", "Are you sure you want to delete the reminder ?",
            "Reminder deleted..." },
    };
    int n = 0;
    for (const Case &c : cases) {
        useScreen(c.screen, c.state);
        const QString id = QString("DQ%1").arg(++n);
        QVariantMap row = storedRow(
            id, c.type, at(2030, 3, 20, 9, 0), at(2030, 3, 20, 9, 0), 1, "", "", "NoteSample1");
        // Changed in the map alone: the question takes its title from the opened row, while the
        // table still has the stored one.
        row["EventReminderTitle"] = c.title;
        // The table row still says 0, yet the item ends up marked and not removed, as the map's
        // value asks.
        row["isSynced"] = 1;
        auto *popup = openPopup(row);
        // The edited title does not change the question.
        ItemRow::of(popup->control()->acTitle.value(0)).setValue("title", "Something else");
        QTest::mouseClick(popup->control()->btnDelete, Qt::LeftButton);
        QCoreApplication::processEvents();
        // One entry means the item's pop-up has already left the stack. It is an ASSERT because
        // the next line reads the first entry.
        ASSERT_EQ(openPopups().size(), 1) << qPrintable(c.screen);
        auto *question = qobject_cast<AlertPopup *>(openPopups().first());
        ASSERT_TRUE(question) << qPrintable(c.screen);
        // The owner is the screen and not the control, which has closed with its pop-up and could
        // not hold the question.
        EXPECT_EQ(question->owner(), stage->screens()->activeScreen());
        EXPECT_EQ(question->itemType, c.kind);
        EXPECT_EQ(question->itemID, id);
        EXPECT_EQ(question->isSynced, 1);
        EXPECT_EQ(question->labMessage()->text(), c.message);
        EXPECT_EQ(question->labHead()->text(), c.head);
        // Nothing may be deleted until the question is answered.
        EXPECT_EQ(
            scalar("SELECT COUNT(*) FROM EventReminder WHERE UEventReminderID = ?", { id }).toInt(),
            1);
        QTest::mouseClick(question->btnSave(), Qt::LeftButton);
        settle();
        // A synced row is marked deleted; a sample note's item is deleted like any other.
        EXPECT_EQ(scalar("SELECT isDeleted FROM EventReminder WHERE UEventReminderID = ?", { id })
                      .toInt(),
            1);
        EXPECT_TRUE(toasts().contains(c.toast)) << qPrintable(toasts().join(" | "));
    }
}

// Opens the picker of each field in turn and checks that it belongs to the control, then feeds
// answers back into the fields.
TEST_F(EventReminderControlTest, FieldTapsOpenTheirPickers)
{
    auto *popup = openPopup(storedRow(
        "P1", "Event", at(2030, 3, 20, 9, 0), at(2030, 3, 20, 10, 0), 2, "", "1 Hr before"));
    EventReminder *control = popup->control();
    struct Case
    {
        const char *what;
        QWidget *field;
        QString opened;
    };
    const QList<Case> cases {
        { "date", control->dateField(), "QuickCalendar" },
        { "until", control->untilField(), "QuickCalendar" },
        { "start", control->startField(), "TimeChartPopup" },
        { "end", control->endField(), "TimeChartPopup" },
        { "alert", control->alertField(), "RemindAtPopup" },
        { "repeat", control->repeatField(), "RepeatPopup" },
    };
    for (const Case &c : cases) {
        // Spoiled before each tap, so the check further down proves that a tap on the alert field
        // writes the item's own alert back to the model.
        model.strSelectedReminderOption = "stale";
        QTest::mouseClick(c.field, Qt::LeftButton);
        QCoreApplication::processEvents();
        // value(1) gives a null pointer when no picker opened, so the ASSERT below reports it
        // where plain indexing would fail.
        Popup *picker = openPopups().value(1);
        ASSERT_TRUE(picker) << c.what;
        EXPECT_EQ(picker->popupName(), c.opened) << c.what;
        EXPECT_EQ(picker->owner(), control) << c.what;
        if (auto *calendar = qobject_cast<QuickCalendar *>(picker)) {
            // Both date fields open the same calendar, and this flag is what tells them apart.
            EXPECT_EQ(calendar->untilDateType, c.field == control->untilField()) << c.what;
        }
        if (auto *chart = qobject_cast<TimeChartPopup *>(picker)) {
            // The chart gets a pointer to the control's own times and not a copy, so the control
            // must outlive it.
            EXPECT_EQ(chart->oTime, &control->oTime) << c.what;
            EXPECT_EQ(chart->eTimeMode, c.field == control->startField() ? "Start" : "End");
        }
        if (c.field == control->alertField()) {
            EXPECT_EQ(model.strSelectedReminderOption, "1 Hr before");
        }
        // Closed before the next tap; left open it would keep entry 1 and be checked in place of
        // the new picker.
        picker->close();
        QCoreApplication::processEvents();
    }

    // The time chart's answer: the start shows both texts, the end its own.
    EventTimeModel picked = control->oTime;
    picked.eStartAt = "7:15 PM";
    picked.eEndAt = "8:00 PM";
    // The answer below does not say which field it is for. This tap makes the start field the one
    // being edited, so both texts are taken over.
    QTest::mouseClick(control->startField(), Qt::LeftButton);
    OptionDataClass data;
    data.Action = "TIME_CHANGED";
    data.SelectedTime = picked;
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
    EXPECT_EQ(control->startField()->getTimeValue(), "7:15 PM");
    EXPECT_EQ(control->endField()->getTimeValue(), "8:00 PM");
    answer("DATE_CHANGED", at(2030, 4, 2, 23, 59));
    EXPECT_EQ(control->dateField()->textField()->text(), "2 - Apr - 2030");
    // The chosen date reaches the end as well, with the time the answer carries, here 23:59.
    EXPECT_EQ(control->xEndDate, at(2030, 4, 2, 23, 59));
}

TEST_F(EventReminderControlTest, LocationItemUpdatesTitleAndPlace)
{
    QVariantMap row
        = storedRow("LOC1", "Reminder", at(2030, 3, 20, 9, 0), at(2030, 3, 20, 9, 0), 1);
    // storedRow writes an empty context id, so the table and the map are both brought to the
    // location form by hand.
    exec("UPDATE EventReminder SET UContextID = 'L7', SelectedWeekDays = 'Office' WHERE "
         "UEventReminderID = 'LOC1'");
    row["UContextID"] = "L7";
    row["SelectedWeekDays"] = "Office";
    auto *popup = openPopup(row);
    EventReminder *control = popup->control();
    QTest::mouseClick(control->locationField(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(openPopups().size(), 2);
    EXPECT_EQ(openPopups().last()->popupName(), "LocationPopup");
    openPopups().last()->close();

    // A chosen place brings its id; the plain change keeps the id it has.
    OptionDataClass place;
    // This answer carries everything itself, the place name in Mode and its id in selContextID.
    // LOCATION_CHANGED below takes just a name from the model.
    place.Action = "GET_LOCATION";
    place.Mode = "Gym";
    place.selContextID = "L9";
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, place);
    EXPECT_EQ(control->locationField()->text(), "Gym");
    EXPECT_EQ(control->locationID, "L9");
    model.strSelectedLocation = "Home";
    answer("LOCATION_CHANGED");
    EXPECT_EQ(control->locationField()->text(), "Home");
    EXPECT_EQ(control->locationID, "L9");
    // Answers of dated rows are not this item's.
    answer("DATE_CHANGED", at(2031, 1, 1, 9, 0));
    // A location item has no date row, so the answer above has to be ignored without touching a
    // null field.
    EXPECT_FALSE(control->dateField());

    // The spaces around the title are removed on saving, as the stored "Swim laps" shows.
    ItemRow::of(control->acTitle.value(0)).setValue("title", "  Swim laps  ");
    QTest::mouseClick(control->btnSave, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isOpen());
    settle();
    const auto stored = query("SELECT UContextID, SelectedWeekDays, EventReminderTitle, StartDate "
                              "FROM EventReminder WHERE UEventReminderID = 'LOC1'");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]["UContextID"].toString(), "L9");
    // The place name goes back into the weekday column it was restored from.
    EXPECT_EQ(stored[0]["SelectedWeekDays"].toString(), "Home");
    EXPECT_EQ(stored[0]["EventReminderTitle"].toString(), "Swim laps");
    // A place has no time to ring at, so no alarm is stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Alerts WHERE UEventReminderID = 'LOC1'").toInt(), 0);
}

// The pop-up closes in both cases. The screen changes just for a note found in the database; for
// an unknown id the home screen stays.
TEST_F(EventReminderControlTest, OpenNoteLinkClosesAndOpensTheNoteWhenItExists)
{
    const QList<std::pair<QString, QString>> cases { { "NoteSample2", "CreateNoteView" },
        { "NoSuchNote", "Homescreen" } };
    int n = 0;
    for (const auto &[noteId, screen] : cases) {
        useScreen("Homescreen");
        auto *popup = openPopup(storedRow(QString("ON%1").arg(++n), "Event", at(2030, 3, 20, 9, 0),
            at(2030, 3, 20, 10, 0), 1, "", "", noteId));
        ASSERT_TRUE(popup->labNote()->isVisibleTo(popup));
        QTest::mouseClick(popup->labNote(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(openPopups().isEmpty()) << qPrintable(noteId);
        // The screen is checked after the database work has ended, and the events after it let the
        // new screen come up.
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(stage->screens()->activeScreenName(), screen) << qPrintable(noteId);
    }
}

} // namespace
