/*
 * Drives the AddEventReminder editor under a fixed Berlin clock, first as a bare widget and then
 * inside the note screen. A typical test sets the clock, opens an editor, broadcasts the answers
 * its pickers would give on the TIME_EVENT channel, and clicks Save or Cancel. It then reads the
 * message the editor sends on TOVRA_EVENT, or the toast shown when a save is refused. AppModel is
 * a shared singleton holding the repeat, alert and location choices. Opening an editor resets the
 * repeat and alert choices, so tests set them after open() unless the reset itself is under test.
 * The note-screen tests go one step further and check the stored EventReminder rows and the
 * pop-ups that open.
 */
#include "com/components/controls/AddEventReminder.h"

#include "clock/Clock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/popups/calendar/TimeChartPopup.h"
#include "com/components/popups/recurrence/RecurrencePopups.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/views/NoteView.h"
#include "support/FingerTarget.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "support/WholeText.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <optional>

namespace {

// setClock() passes the same zone to ScopedClock by name. The two must stay alike, or the expected
// instants would shift against the editor's.
const QTimeZone kZone("Europe/Berlin");

// 10 June 2025 is a Tuesday.
QDateTime local(int hour, int minute, QDate day = QDate(2025, 6, 10))
{
    return QDateTime(day, QTime(hour, minute), kZone);
}

// Same zone as local(), but the day comes first and seconds can be given, which the end-of-day
// value 23:59:59 needs.
QDateTime at(QDate day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second), kZone);
}

class AddEventReminderTest : public MainDbFixture
{
protected:
    // Optional so that a test can replace the clock several times; the editor reads it while
    // opening, so a new clock has to be set before open().
    std::optional<ScopedClock> clock;
    std::unique_ptr<AddEventReminder> editor;

    // The default clock of 9:20 makes a new editor propose 10:00 AM to 11:00 AM, which later tests
    // rely on. "the" is the single stop word, which is why it is missing from the expected tags of
    // titles such as "Buy the milk".
    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        model.deviceRes = "HIGH";
        model.acStopWords.clear();
        model.acStopWords.append("the");
        setClock(local(9, 20));
    }

    // Tears down in reverse order of set-up: the editor goes while the fixed clock and the base
    // fixture still stand.
    void TearDown() override
    {
        editor.reset();
        clock.reset();
        MainDbFixture::TearDown();
    }

    // The old clock is released before the new one is built, so two ScopedClock objects never
    // overlap. The instant is converted to UTC and the zone is passed beside it.
    void setClock(const QDateTime &instant)
    {
        clock.reset();
        clock.emplace(instant.toUTC(), "Europe/Berlin");
    }

    // Replaces the editor of any earlier call, so pointers from that call dangle afterwards. The
    // editor is shown because it takes answers only while visible. An empty title skips the
    // setting step and leaves the title row untouched.
    AddEventReminder *open(const QString &kind = "EVENT", const QString &title = "Dentist visit")
    {
        editor = std::make_unique<AddEventReminder>(kind);
        editor->resize(480, 600);
        editor->show();
        if (!title.isEmpty())
            editor->acTitle[0].setValue("title", title);
        return editor.get();
    }

    // Plays the part of a picker: broadcasts one TIME_EVENT with the given action, after letting
    // the caller fill in the payload.
    static void answer(
        const QString &action, const std::function<void(OptionDataClass &)> &fill = {})
    {
        OptionDataClass data;
        data.Action = action;
        // Calling an empty std::function throws, so the default argument has to be skipped.
        if (fill)
            fill(data);
        TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
    }

    // The committed repeat choice as the repeat pop-ups leave it.
    static void repeat(const QString &option, int num = 0, const QStringList &days = {})
    {
        // The model is filled before the broadcast because the message itself carries only the
        // action; the editor finds the choice in AppModel.
        AppModel &model = AppModel::getInstance();
        model.strSelectedRecurrenceOption = option;
        model.num = num;
        model.arrWeekDays = days;
        // Options that need a second choice, a weekday or a count, are announced by a different
        // action from plain ones. "Every < x > Days" gives WEEKLY_REPEAT_TYPE_CHANGED, "Monthly"
        // gives REPEAT_TYPE_CHANGED.
        const bool fromFollowUp
            = option == "Weekly" || option.startsWith("Every") || option == "Alternate DayOfWeek";
        answer(fromFollowUp ? "WEEKLY_REPEAT_TYPE_CHANGED" : "REPEAT_TYPE_CHANGED");
    }

    // Picks the editor's own messages out of the recorded broadcasts, oldest first. Cancel
    // messages count too, since they share the NEW_EVENT and NEW_REMINDER actions. The list is
    // rebuilt on each call, so a reference into it must not outlive the statement.
    QList<Answer> sent() const
    {
        QList<Answer> out;
        for (const Answer &a : answers)
            if (a.type == TovraEvent::TOVRA_EVENT
                && (a.data.Action == "NEW_EVENT" || a.data.Action == "NEW_REMINDER"))
                out << a;
        return out;
    }

    // Save, expecting one message with the item.
    EventReminderObject saved()
    {
        // Counting from the current total lets one test save several times without clearing the
        // record.
        const qsizetype before = sent().size();
        editor->saveButton()->click();
        const auto after = sent();
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value. The toasts are added to the failure text since a refused save explains
        // itself there.
        EXPECT_EQ(after.size(), before + 1) << toasts().join("|").toStdString();
        return after.isEmpty() ? EventReminderObject() : after.last().data.evtRemDetails;
    }

    // Returns the tag texts in their saved order and checks along the way that each carries trait
    // 3.
    static QStringList tagWords(const EventReminderObject &item)
    {
        QStringList out;
        for (const TagClass &t : item.acTags) {
            EXPECT_EQ(t.ContextualTrait, 3);
            out << t.TagDescription;
        }
        return out;
    }
};

// Each case first fills AppModel with leftover choices, then opens an editor and checks both the
// proposed times and that the leftovers are gone.
TEST_F(AddEventReminderTest, OpeningProposesTheNextHourAndResetsTheChoices)
{
    struct Case
    {
        QTime now;
        QString from;
        QString to;
        int dayOffset;
        EventTimeModel expected;
    };
    const auto time = [](QString sh, QString sm, QString st, QString eh, QString em, QString et) {
        EventTimeModel t;
        t.estart_hrs = sh;
        t.estart_min = sm;
        t.estart_time = st;
        t.eend_hrs = eh;
        t.eend_min = em;
        t.eend_time = et;
        return t;
    };
    // The start is the next full hour, even when the clock is exactly on one: 10:00 gives 11:00
    // AM. The end is an hour later, except that 22:40 gives 11:00 PM to 11:30 PM, which keeps it
    // on the same day. From 23:00 on the start is midnight, so the date moves on by one. The zero
    // in "01:00 PM" for a noon start is part of the expected text.
    const QList<Case> cases {
        { QTime(0, 10), "1:00 AM", "2:00 AM", 0, time("1", "00", "AM", "2", "00", "AM") },
        { QTime(9, 59), "10:00 AM", "11:00 AM", 0, time("10", "00", "AM", "11", "00", "AM") },
        { QTime(10, 0), "11:00 AM", "12:00 PM", 0, time("11", "00", "AM", "12", "00", "PM") },
        { QTime(11, 20), "12:00 PM", "01:00 PM", 0, time("12", "00", "PM", "01", "00", "PM") },
        { QTime(12, 5), "1:00 PM", "2:00 PM", 0, time("1", "00", "PM", "2", "00", "PM") },
        { QTime(21, 45), "10:00 PM", "11:00 PM", 0, time("10", "00", "PM", "11", "00", "PM") },
        { QTime(22, 40), "11:00 PM", "11:30 PM", 0, time("11", "00", "PM", "11", "30", "PM") },
        { QTime(23, 5), "12:00 AM", "1:00 AM", 1, time("12", "00", "AM", "1", "00", "AM") },
    };
    const QDate today(2025, 6, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        AppModel &model = AppModel::getInstance();
        // None of these values is a default, so the checks further down can tell a real reset from
        // a field that was never touched.
        model.strSelectedReminderOption = "15 Min before";
        model.strSelectedRecurrenceOption = "Daily";
        model.tempSelectedRecurrenceOption = "Weekly";
        model.num = 4;
        model.strSelectedDay = "Friday";
        model.arrWeekDays = { "Fri" };
        setClock(QDateTime(today, c.now, kZone));
        AddEventReminder *e = open();

        EXPECT_EQ(e->fromTime()->getTimeValue(), c.from);
        EXPECT_EQ(e->toTime()->getTimeValue(), c.to);
        const EventTimeModel &t = e->timeValue();
        EXPECT_EQ(QStringList({ t.estart_hrs, t.estart_min, t.estart_sec, t.estart_time }),
            QStringList(
                { c.expected.estart_hrs, c.expected.estart_min, "00", c.expected.estart_time }));
        EXPECT_EQ(QStringList({ t.eend_hrs, t.eend_min, t.eend_sec, t.eend_time }),
            QStringList({ c.expected.eend_hrs, c.expected.eend_min, "00", c.expected.eend_time }));
        const QDate day = today.addDays(c.dayOffset);
        EXPECT_EQ(e->onDate()->getTimeValue(), DateTimeControl::dateText(day));
        // The start day keeps the clock's time of day, not the proposed hour: at 11:20 it is 11:20
        // while the row shows 12:00 PM. The proposed hour lives in the time value.
        EXPECT_EQ(e->startDay(), QDateTime(day, c.now, kZone));
        EXPECT_EQ(e->endDay(), e->startDay());
        EXPECT_EQ(e->untilValue(), at(day.addYears(1), 23, 59, 59));

        EXPECT_EQ(model.strSelectedReminderOption, "None");
        EXPECT_EQ(model.strSelectedRecurrenceOption, "One-time event");
        EXPECT_EQ(model.tempSelectedRecurrenceOption, "");
        EXPECT_EQ(model.num, 0);
        EXPECT_EQ(model.strSelectedDay, "");
        EXPECT_TRUE(model.arrWeekDays.isEmpty());

        EXPECT_EQ(e->alertField()->text(), "None");
        EXPECT_EQ(e->repeatField()->text(), "One-time event");
        EXPECT_TRUE(e->untilRow()->isHidden());
        EXPECT_TRUE(e->locationRow()->isHidden());
        EXPECT_FALSE(e->locationMode());
    }
}

TEST_F(AddEventReminderTest, LateOpeningsSetTheCalendarToTomorrowWithoutDrifting)
{
    AppModel &model = AppModel::getInstance();
    // A date unlike any the editor would compute, so that an unwanted write to the calendar shows
    // up.
    const QDateTime stale = local(8, 0, QDate(2025, 5, 2));
    model.SelectedDate = stale;

    setClock(local(14, 0));
    open();
    EXPECT_EQ(model.SelectedDate, stale) << "only the late hour moves the calendar";

    setClock(local(23, 5));
    // The three openings must all give 11 June. Adding a day to the stored date each time would
    // give 11, 12 and 13 June.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        open();
        EXPECT_EQ(model.SelectedDate, local(23, 5, QDate(2025, 6, 11)));
    }
}

// The until day is the same date a year later at 23:59:59. 29 February 2028 has no counterpart in
// 2029 and becomes 1 March, whereas QDate::addYears would give 28 February.
TEST_F(AddEventReminderTest, UntilIsOneYearOnAtTheDaysEnd)
{
    const QList<std::pair<QDate, QDate>> cases {
        { QDate(2025, 6, 10), QDate(2026, 6, 10) },
        { QDate(2028, 2, 29), QDate(2029, 3, 1) },
        { QDate(2027, 2, 28), QDate(2028, 2, 28) },
        { QDate(2025, 12, 31), QDate(2026, 12, 31) },
    };
    for (const auto &[day, until] : cases) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(AddEventReminder::oneYearOn(local(10, 0, day)), at(until, 23, 59, 59));
    }
    // An opening at 23:00 on 28 February 2028 moves to the leap day.
    setClock(local(23, 30, QDate(2028, 2, 28)));
    // The late hour moves the start to 29 February first and the year is added after that, hence 1
    // March 2029 and not 28 February.
    EXPECT_EQ(open()->untilValue(), at(QDate(2029, 3, 1), 23, 59, 59));
}

// Runs each repeat option through a fresh editor and checks the row text, whether the until row
// shows, and the fields of the saved item.
TEST_F(AddEventReminderTest, RepeatAnswersShapeTheRowsAndTheSavedItem)
{
    struct Case
    {
        QString kind;
        QString option;
        int num;
        QStringList days;
        QString repeatText;
        bool untilShown;
        QString selectedWeekDays; // "<null>" for no value
        QString weekDays;
        int frequencyValue;
        QString monthWeekDay;
        QDateTime untill;
    };
    const QDate today(2025, 6, 10);
    const QDateTime year2100(QDate(2100, 1, 1), QTime(0, 0), kZone);
    const QDateTime oneYearOn = at(today.addYears(1), 23, 59, 59);
    // Weekdays are saved as numbers with Sunday as 0, in the order picked and with blanks trimmed:
    // "Sun", " Thur ", "Sat" gives "0,4,6". WeekDays holds the full name of the first one. In the
    // row text the count replaces "< x >" and the day name replaces "DayOfWeek", so 2 with Monday
    // reads "Every 2 Monday". Monthly also stores the start day's weekday, here Tuesday.
    const QList<Case> cases {
        { "EVENT", "Weekly", 0, { "Mon", "Wed" }, "Weekly - Mon,Wed", false, "1,3", "Monday", 0, "",
            year2100 },
        { "EVENT", "Weekly", 0, { "Wed", "Mon" }, "Weekly - Wed,Mon", false, "3,1", "Wednesday", 0,
            "", year2100 },
        { "REMINDER", "Weekly", 0, { "Sun", " Thur ", "Sat" }, "Weekly - Sun, Thur ,Sat", false,
            "0,4,6", "Sunday", 0, "", year2100 },
        { "EVENT", "Daily", 5, {}, "Daily", true, "", "", 0, "", oneYearOn },
        { "REMINDER", "Daily", 0, {}, "Daily", true, "<null>", "", 0, "", oneYearOn },
        { "EVENT", "Monthly", 0, {}, "Monthly", true, "", "", 0, "Tuesday", oneYearOn },
        { "EVENT", "Every < x > Weeks", 3, {}, "Every 3 Weeks", false, "", "", 3, "", year2100 },
        { "REMINDER", "Every < x > Days", 12, {}, "Every 12 Days", false, "<null>", "", 12, "",
            year2100 },
        { "EVENT", "Every < x > DayOfWeek", 2, { "Monday" }, "Every 2 Monday", false, "1", "Monday",
            2, "", year2100 },
        { "EVENT", "Alternate DayOfWeek", 7, { "Friday" }, "Alternate Friday", false, "5", "Friday",
            0, "", year2100 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.kind + " " + c.option + " " + c.days.join(",")).toStdString());
        AddEventReminder *e = open(c.kind);
        // Has to follow open(), which would otherwise reset the choice to a one-time event.
        repeat(c.option, c.num, c.days);
        EXPECT_EQ(e->repeatField()->text(), c.repeatText);
        EXPECT_EQ(!e->untilRow()->isHidden(), c.untilShown);
        if (c.untilShown) {
            EXPECT_EQ(e->untilDate()->getTimeValue(), DateTimeControl::dateText(oneYearOn.date()));
        }

        const EventReminderObject item = saved();
        EXPECT_EQ(item.FrequencyName, c.option);
        // A null QString compares equal to an empty one, so null is turned into a marker first.
        // The difference counts: without weekdays an event saves "" and a reminder saves null.
        EXPECT_EQ(item.SelectedWeekDays.isNull() ? QString("<null>") : item.SelectedWeekDays,
            c.selectedWeekDays);
        EXPECT_EQ(item.WeekDays, c.weekDays);
        EXPECT_EQ(item.FrequencyValue, c.frequencyValue);
        // The count survives only for the "Every" options: 3 weeks stays 3, while the 5 left
        // beside Daily and the 7 beside Alternate both end as 0.
        EXPECT_EQ(AppModel::getInstance().num, c.frequencyValue) << "a passing build resets it";
        EXPECT_EQ(item.MonthWeekDay, c.monthWeekDay);
        // With the until row shown the item ends a year on, at 23:59:59 on 10 June 2026. With the
        // row hidden it gets midnight of 1 January 2100 as a far end.
        EXPECT_EQ(item.UntillDt, c.untill);
        EXPECT_EQ(item.WeekNo, 0);
        EXPECT_EQ(item.ContextID, "");
    }
}

// Follows one editor through several repeat answers, because the until day depends on what was
// chosen before and not just on the latest option.
TEST_F(AddEventReminderTest, OneTimeAgainDropsTheUntilDay)
{
    AddEventReminder *e = open();
    repeat("Daily");
    answer("UNTIL_DATE_CHANGED",
        [](OptionDataClass &d) { d.SelectedDate = at(QDate(2025, 8, 1), 23, 59, 59); });
    EXPECT_EQ(e->untilDate()->getTimeValue(), "1 - Aug - 2025");
    repeat("One-time event");
    EXPECT_TRUE(e->untilRow()->isHidden());
    EXPECT_FALSE(e->untilValue().isValid());
    // A one-time item still saves an until value: the start day at midnight, although the editor's
    // own until value is invalid by now.
    EXPECT_EQ(saved().UntillDt, at(QDate(2025, 6, 10), 0, 0));

    // Repeating again brings back a fresh year, the picked day being gone.
    repeat("Yearly");
    EXPECT_FALSE(e->untilRow()->isHidden());
    EXPECT_EQ(e->untilValue(), at(QDate(2026, 6, 10), 23, 59, 59));
    // A weekday answer leaves the row as it stands.
    repeat("Weekly", 0, { "Fri" });
    EXPECT_FALSE(e->untilRow()->isHidden());
    // Weekly saves 2026 here and not 2100 as it does in a fresh editor, because the until row was
    // already showing when the weekday answer came.
    EXPECT_EQ(saved().UntillDt, at(QDate(2026, 6, 10), 23, 59, 59));
}

// Checks how the picked day, the picked time and the alert choice combine into the saved instants,
// and which tags the title and date produce.
TEST_F(AddEventReminderTest, DatedItemsCarryTheirInstantsAlertsAndTags)
{
    const QDate friday(2025, 6, 13);
    const auto times = [](QString sh, QString sm, QString st, QString eh, QString em, QString et) {
        // Captures by copy, since the returned function is stored in the case table and runs long
        // after the parameters of this call are gone.
        return [=](OptionDataClass &d) {
            d.SelectedTime.estart_hrs = sh;
            d.SelectedTime.estart_min = sm;
            d.SelectedTime.estart_time = st;
            d.SelectedTime.eend_hrs = eh;
            d.SelectedTime.eend_min = em;
            d.SelectedTime.eend_time = et;
            d.SelectedTime.eStartAt = sh + ":" + sm + " " + st;
            d.SelectedTime.eEndAt = eh + ":" + em + " " + et;
        };
    };
    struct Case
    {
        QString kind;
        QString alert;
        std::function<void(OptionDataClass &)> time;
        QDateTime start;
        QDateTime end;
        QString startTime;
        QString endTime;
        QString alertType;
        std::optional<QDateTime> reminder;
    };
    // 12 AM must become hour 0, not 12. The alert instant is the start minus the lead time and may
    // fall on the day before: one hour before midnight on Friday is Thursday 23:00. A reminder has
    // no length, so its end equals its start although the answer carries 10:05 PM, and it alerts
    // "On-Time".
    const QList<Case> cases {
        { "EVENT", "None", times("12", "00", "AM", "12", "30", "AM"), at(friday, 0, 0),
            at(friday, 0, 30), "12:00:00 AM", "12:30:00 AM", "None", std::nullopt },
        { "EVENT", "15 Min before", times("3", "10", "PM", "4", "00", "PM"), at(friday, 15, 10),
            at(friday, 16, 0), "3:10:00 PM", "4:00:00 PM", "15 Min before", at(friday, 14, 55) },
        { "EVENT", "1 Hr before", times("12", "00", "AM", "1", "00", "AM"), at(friday, 0, 0),
            at(friday, 1, 0), "12:00:00 AM", "1:00:00 AM", "1 Hr before",
            at(friday.addDays(-1), 23, 0) },
        { "REMINDER", "None", times("9", "05", "PM", "10", "05", "PM"), at(friday, 21, 5),
            at(friday, 21, 5), "9:05:00 PM", "9:05:00 PM", "On-Time", at(friday, 21, 5) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.kind + " " + c.alert + " " + c.startTime).toStdString());
        AddEventReminder *e = open(c.kind, "Call the plumber about Pipes");
        // The calendar answers with 23:59:59, yet the saved start uses just the day from it; the
        // hour and minute come from the time answer below.
        answer(
            "DATE_CHANGED", [&](OptionDataClass &d) { d.SelectedDate = at(friday, 23, 59, 59); });
        EXPECT_EQ(e->onDate()->getTimeValue(), "13 - June - 2025");
        answer("TIME_CHANGED", c.time);
        // A reminder has no alert row, so the alert answer is sent to events alone.
        if (e->isEvent()) {
            AppModel::getInstance().strSelectedReminderOption = c.alert;
            answer("ALERT_BEFORE_CHANGED");
            EXPECT_EQ(e->alertField()->text(), c.alert);
        }
        const EventReminderObject item = saved();
        EXPECT_EQ(item.EventReminderType, c.kind == "EVENT" ? "Event" : "Reminder");
        EXPECT_EQ(item.EventReminderTitle, "Call the plumber about Pipes");
        EXPECT_EQ(item.StartDt, c.start);
        EXPECT_EQ(item.EndDt, c.end);
        EXPECT_EQ(item.StartTime, c.startTime);
        EXPECT_EQ(item.EndTime, c.endTime);
        EXPECT_EQ(item.AlertBeforeType, c.alertType);
        EXPECT_EQ(item.Alert, c.reminder.has_value());
        EXPECT_EQ(item.ReminderDate.isValid(), c.reminder.has_value());
        if (c.reminder) {
            EXPECT_EQ(item.ReminderDate, *c.reminder);
        }
        EXPECT_EQ(item.FrequencyName, "One-time event");
        EXPECT_EQ(item.UntillDt, at(friday, 0, 0));
        // Title words come first, in lower case and without the stop word, followed by the weekday
        // and month of the start day in their normal spelling.
        EXPECT_EQ(
            tagWords(item), QStringList({ "call", "plumber", "about", "pipes", "Friday", "June" }));
        // Copied by value because sent() returns a temporary list.
        const Answer last = sent().last();
        EXPECT_EQ(last.data.Option, "NOTE_EDIT");
        EXPECT_EQ(last.data.Mode, c.kind == "EVENT" ? "SAVE_EVENT" : "SAVE_REMINDER");
    }
}

// An answer always carries both a start and an end text; the mode noted at the last tap decides
// which of them is used and which row it fills.
TEST_F(AddEventReminderTest, TimeAnswersFillTheRowOfTheTimeTapped)
{
    AddEventReminder *e = open();
    const auto chart = [](OptionDataClass &d) {
        d.SelectedTime.eStartAt = "4:15 PM";
        d.SelectedTime.eEndAt = "5:15 PM";
    };
    e->openEndTime(); // no stage: nothing opens, the mode is noted
    EXPECT_EQ(e->timeMode(), "END");
    // In END mode just the end text is taken, so the start row keeps the 10:00 AM proposed at
    // opening.
    answer("TIME_CHANGED", chart);
    EXPECT_EQ(e->fromTime()->getTimeValue(), "10:00 AM");
    EXPECT_EQ(e->toTime()->getTimeValue(), "5:15 PM");
    e->openStartTime();
    EXPECT_EQ(e->timeMode(), "START");
    answer("TIME_CHANGED", chart);
    EXPECT_EQ(e->fromTime()->getTimeValue(), "4:15 PM");

    // Opening the reminder destroys the event editor, so the earlier pointer is not used from here
    // on.
    AddEventReminder *r = open("REMINDER");
    r->openStartTime();
    answer("TIME_CHANGED", chart);
    EXPECT_EQ(r->atTime()->getTimeValue(), "4:15 PM");
    EXPECT_EQ(r->timeRow(), nullptr);
    EXPECT_EQ(r->alertRow(), nullptr);
}

// Each case breaks one rule for saving and expects exactly one toast, no message, and an untouched
// repeat count.
TEST_F(AddEventReminderTest, RefusalsSendNothingAndKeepTheCount)
{
    struct Case
    {
        QString kind;
        QString title;
        std::function<void(AddEventReminder *)> arrange;
        QString toast;
    };
    const auto none = [](AddEventReminder *) {};
    // Blank text and the bare words "Event title" or "Reminder title" both count as no title.
    // Weekly needs at least one weekday. The last case picks 9 June while the clock says 10 June;
    // even at 23:59:59 that day is past.
    const QList<Case> cases {
        { "EVENT", "  ", none, "\nAah.. Tovra needs a title for the event !!\n" },
        { "EVENT", "Event title", none, "\nAah.. Tovra needs a title for the event !!\n" },
        { "REMINDER", "Reminder title", none, "\nAah.. Tovra needs a title for the reminder !!\n" },
        { "REMINDER", "Pills", [](AddEventReminder *) { repeat("Weekly"); },
            "Select atleast one of the days" },
        { "EVENT", "Pills",
            [](AddEventReminder *) {
                answer("DATE_CHANGED",
                    [](OptionDataClass &d) { d.SelectedDate = at(QDate(2025, 6, 9), 23, 59, 59); });
            },
            "\nTovra doesn't mind about past..select current or future date for start date of "
            "event.\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.kind + " " + c.title + " " + c.toast).toStdString());
        AddEventReminder *e = open(c.kind, c.title);
        c.arrange(e);
        // Set after arrange(), because repeat() writes the count itself. A Weekly save that went
        // through would reset it to 0, so 3 proves that the refusal came first.
        AppModel::getInstance().num = 3;
        // Clears what arranging may have recorded, so the exact comparison of the toast list
        // covers the click alone.
        bridge.clearCalls();
        e->saveButton()->click();
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(toasts(), QStringList { c.toast });
        EXPECT_EQ(AppModel::getInstance().num, 3);
        EXPECT_FALSE(e->saveButton()->isDown());
    }
}

// Walks through turning location mode on, a refused save, a place being chosen, a good save, and
// leaving the mode and coming back.
TEST_F(AddEventReminderTest, LocationModeSwapsTheRowsAndSavesALocationItem)
{
    AddEventReminder *e = open("EVENT", "Buy the milk");
    // Makes the until row visible first; it starts hidden, and the check that the toggle hides it
    // would otherwise prove nothing.
    repeat("Daily");
    e->locationToggle()->click();
    EXPECT_TRUE(e->locationMode());
    for (QWidget *row : { e->onRow(), e->timeRow(), e->alertRow(), e->repeatRow(), e->untilRow() })
        EXPECT_TRUE(row->isHidden()) << row->objectName().toStdString();
    EXPECT_FALSE(e->locationRow()->isHidden());
    EXPECT_EQ(e->locationField()->text(), "Select location");

    e->saveButton()->click();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(toasts().value(0), "\nAah.. Tovra needs a location for the reminder !!\n");

    answer("GET_LOCATION", [](OptionDataClass &d) {
        d.Mode = "Corner shop";
        d.selContextID = "L7";
    });
    EXPECT_EQ(e->locationField()->text(), "Corner shop");
    const EventReminderObject item = saved();
    EXPECT_EQ(item.EventReminderType, "Event");
    EXPECT_EQ(item.EventReminderTitle, "Buy the milk");
    // A location item reuses the weekday field for the place name and carries the place's id in
    // ContextID. Dates, times, repeat and alert stay empty, so its tags come from the title alone,
    // without a weekday or month.
    EXPECT_EQ(item.SelectedWeekDays, "Corner shop");
    EXPECT_EQ(item.ContextID, "L7");
    EXPECT_EQ(tagWords(item), QStringList({ "buy", "milk" }));
    EXPECT_FALSE(item.StartDt.isValid());
    EXPECT_FALSE(item.UntillDt.isValid());
    EXPECT_TRUE(item.StartTime.isEmpty());
    EXPECT_TRUE(item.FrequencyName.isEmpty());
    EXPECT_TRUE(item.AlertBeforeType.isEmpty());
    EXPECT_FALSE(item.Alert);
    EXPECT_EQ(item.FrequencyValue, 0);

    // Leaving drops the place; the until row waits for the next repeat answer.
    e->locationToggle()->click();
    EXPECT_FALSE(e->locationMode());
    for (QWidget *row : { e->onRow(), e->timeRow(), e->alertRow(), e->repeatRow() })
        EXPECT_FALSE(row->isHidden()) << row->objectName().toStdString();
    EXPECT_TRUE(e->untilRow()->isHidden());
    EXPECT_TRUE(e->locationRow()->isHidden());
    EXPECT_EQ(e->locationId(), "");

    e->locationToggle()->click();
    EXPECT_EQ(e->locationField()->text(), "Select location");
    // The first refusal left the same toast text behind; without clearing, it would satisfy the
    // check below on its own.
    bridge.clearCalls();
    const qsizetype before = sent().size();
    e->saveButton()->click();
    EXPECT_EQ(sent().size(), before);
    EXPECT_EQ(toasts().value(0), "\nAah.. Tovra needs a location for the reminder !!\n");
}

// The picker hands over just a name through AppModel, and the editor has to find the matching id
// among the stored locations before it accepts the place.
TEST_F(AddEventReminderTest, PickerOkPairsTheShownNameWithItsSavedPlace)
{
    // Stores the one place that can be found. The id differs from the name, so the checks can tell
    // the two apart.
    exec("INSERT INTO Location (ULocationID, UserID, LocationName, DegLat, DegLng, RadLat, "
         "RadLng, SinRadLat, SinRadLng, CosRadLat, CosRadLng, isSynced, isDeleted, "
         "CreatedDateTime, LastModifiedDateTime) VALUES (?, 1, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
         "?, ?)",
        { "LOC-HOME", "Home", "2025-01-01 10:00:00.000", "2025-01-01 10:00:00.000" });
    AddEventReminder *e = open("REMINDER", "Water plants");
    e->locationToggle()->click();
    AppModel &model = AppModel::getInstance();

    // The name has no stored row, so neither the text nor the id may change; showing the name
    // without an id would leave a place that cannot be saved properly.
    model.strSelectedLocation = "Nowhere known";
    answer("LOCATION_CHANGED");
    settle();
    EXPECT_EQ(e->locationField()->text(), "Select location");
    EXPECT_EQ(e->locationId(), "");

    model.strSelectedLocation = "Home";
    answer("LOCATION_CHANGED");
    settle();
    // The id arrives after the broadcast has returned, so the test waits for it. The assertion is
    // fatal because the checks below need the place to be set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e->locationId() == "LOC-HOME"; }, kWaitMs));
    EXPECT_EQ(e->locationField()->text(), "Home");

    // An unknown name later leaves the chosen place as it was.
    model.strSelectedLocation = "Office";
    answer("LOCATION_CHANGED");
    settle();
    EXPECT_EQ(e->locationField()->text(), "Home");
    const EventReminderObject item = saved();
    EXPECT_EQ(item.SelectedWeekDays, "Home");
    EXPECT_EQ(item.ContextID, "LOC-HOME");
}

// Cancel needs no valid title and sends an empty item even when one is typed. The title is also
// exposed as a Qt property, where a row holding just its placeholder text reads as empty.
TEST_F(AddEventReminderTest, CancelAlwaysSendsAndTheNoteScreenReadsTheTitle)
{
    for (const QString kind : { "EVENT", "REMINDER" }) {
        SCOPED_TRACE(kind.toStdString());
        AddEventReminder *e = open(kind, "");
        EXPECT_EQ(e->property("title").toString(), "");
        EXPECT_EQ(e->property("itemCount").toInt(), 0);
        e->acTitle[0].setValue(
            "title", ItemTitleRenderer::placeholderFor(e->acTitle[0].value("label").toString()));
        EXPECT_EQ(e->property("title").toString(), "") << "the placeholder is no title";
        e->acTitle[0].setValue("title", "Typed");
        EXPECT_EQ(e->property("title").toString(), "Typed");

        const qsizetype before = sent().size();
        e->cancelButton()->click();
        ASSERT_EQ(sent().size(), before + 1);
        const OptionDataClass d = sent().last().data; // a copy: sent() is a new list
        EXPECT_EQ(d.Action, kind == "EVENT" ? "NEW_EVENT" : "NEW_REMINDER");
        EXPECT_EQ(d.Mode, kind == "EVENT" ? "CANCEL_EVENT" : "CANCEL_REMINDER");
        EXPECT_EQ(d.Option, "NOTE_EDIT");
        EXPECT_TRUE(d.evtRemDetails.EventReminderTitle.isEmpty());
    }
}

// Unknown actions are ignored even if they carry a date, and a hidden editor misses answers for
// good: after show() it takes new ones, but the one sent while hidden is not replayed.
TEST_F(AddEventReminderTest, ListensOnlyWhileShownAndIgnoresOtherAnswers)
{
    AddEventReminder *e = open();
    answer("ITEM_ADDED");
    answer("SOMETHING_ELSE", [](OptionDataClass &d) { d.SelectedDate = local(10, 0).addDays(9); });
    EXPECT_EQ(e->startDay(), local(9, 20));
    e->hide();
    answer("DATE_CHANGED", [](OptionDataClass &d) { d.SelectedDate = local(10, 0).addDays(9); });
    EXPECT_EQ(e->startDay(), local(9, 20));
    e->show();
    // The start day takes the answer's whole value, time of day included, and the end day follows
    // it.
    answer("DATE_CHANGED", [](OptionDataClass &d) { d.SelectedDate = local(10, 0).addDays(9); });
    EXPECT_EQ(e->startDay(), local(10, 0).addDays(9));
    EXPECT_EQ(e->endDay(), e->startDay());
}

// At low density the label is not created at all, so callers of atLabel() have to allow for null.
TEST_F(AddEventReminderTest, LowDensityLeavesOutTheAtLabel)
{
    AppModel::getInstance().deviceRes = "LOW";
    EXPECT_EQ(open("REMINDER")->atLabel(), nullptr);
    AppModel::getInstance().deviceRes = "HIGH";
    ASSERT_NE(open("REMINDER")->atLabel(), nullptr);
    EXPECT_EQ(editor->atLabel()->text(), "At");
}

// Tests both kinds of editor at the given widths with a short and a long month name, "June" and
// "September", so that the date text is checked near its longest.
TEST_F(AddEventReminderTest, TheDayAndTheTimeReadWholeInTheirRow)
{
    // The widths the note screen gives the editor on the smaller phones.
    const QList<std::tuple<const char *, int, QDate>> cases {
        { "LOW", 470, QDate(2025, 6, 10) },
        { "LOW", 470, QDate(2025, 9, 30) },
        { "HIGH", 590, QDate(2025, 6, 10) },
        { "HIGH", 590, QDate(2025, 9, 30) },
    };
    for (const auto &[density, width, day] : cases) {
        AppModel::getInstance().deviceRes = density;
        setClock(local(9, 20, day));
        for (const char *kind : { "REMINDER", "EVENT" }) {
            AddEventReminder *e = open(kind);
            e->resize(width, e->height());
            // Lets the layout apply the new width; geometry read before this could still be the
            // old one.
            QCoreApplication::processEvents();
            const QString what = QStringLiteral("%1 %2 %3").arg(density, kind, day.toString());
            ASSERT_EQ(e->onDate()->getDateValue().date(), day) << qPrintable(what);
            EXPECT_TRUE(readsWhole(e->onDate()->textField())) << qPrintable(what);
            // The kinds do not have the same time controls, and the accessor gives null for one
            // that is absent.
            for (DateTimeControl *time : { e->atTime(), e->fromTime(), e->toTime() }) {
                if (time) {
                    EXPECT_TRUE(readsWhole(time->textField())) << qPrintable(what);
                }
            }
            QWidget *row = e->onDate()->parentWidget();
            // The geometry of a direct child is in its parent's coordinates, so it can be compared
            // with the row's own rectangle. Deeper children would use other coordinates and are
            // left out.
            for (QWidget *field : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                EXPECT_TRUE(row->rect().contains(field->geometry())) << qPrintable(what);
        }
    }
}

// At low density the clickable area has to reach beyond the visible content, yet stay inside the
// row. A tap on that margin must act exactly once.
TEST_F(AddEventReminderTest, TheButtonsAndTheToggleAreFingersTargetsAtLowAndTheirEdgesTakeTheTap)
{
    AppModel::getInstance().deviceRes = "LOW";
    AddEventReminder *e = open("EVENT");
    QCoreApplication::processEvents();
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *> {
             e->saveButton(), e->cancelButton(), e->locationToggle() }) {
        EXPECT_TRUE(FingerTarget::isAFingersTarget(b));
        EXPECT_TRUE(b->parentWidget()->rect().contains(b->geometry()))
            << qPrintable(b->text()) << " stands out of its row";
    }

    // Above the toggle's picture, the tap still turns to a place, once.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(e->locationToggle()), 1);
    EXPECT_TRUE(e->locationMode());
    // Counted just before the tap, so that a margin firing Cancel twice would show as two new
    // messages.
    const qsizetype before = sent().size();
    EXPECT_EQ(FingerTarget::clicksOffTheContent(e->cancelButton()), 1);
    EXPECT_EQ(sent().size(), before + 1);

    // Elsewhere the buttons keep their height under the rows.
    AppModel::getInstance().deviceRes = "HIGH";
    EXPECT_EQ(open("EVENT")->saveButton()->minimumHeight(), 52);
}

// ---- On the note screen ---------------------------------------------------

class AddEventReminderOnNoteTest : public AddEventReminderTest
{
protected:
    // Owns the screens and pop-ups, and with them the note screen and the editors it creates. The
    // base class's editor stays empty in these tests.
    std::unique_ptr<Stage> stage;

    // Screens and pop-ups are registered before the stage exists, because they are later looked up
    // by name. The blank ids keep the note opened next from picking up those of an earlier test.
    void SetUp() override
    {
        AddEventReminderTest::SetUp();
        createAlertDatabase();
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = "DEV";
        model.noteID = "";
        model.notebookID = "";
        model.isMergingShareDB = false;
        NoteView::registerWithUi();
        AddEventReminder::registerWithUi();
        QuickCalendar::registerWithUi();
        TimeChartPopup::registerWithUi();
        RecurrencePopups::registerWithUi();
        HomeStandIn::registerWithUi();
        stage = std::make_unique<Stage>();
        stage->resize(480, 800);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    // The stage goes first, so that the screens can finish their work; settle() and drain() then
    // wait for it before the base fixture is taken down.
    void TearDown() override
    {
        stage.reset();
        settle();
        ASSERT_TRUE(drain());
        AddEventReminderTest::TearDown();
    }

    // Opens a new note above the home screen and waits until its pending work is done. Gives null
    // if another screen ended up active, so callers check the result.
    NoteView *openNote()
    {
        NoteNavigationDataClass nav;
        nav.Action = "CREATE_NOTE";
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settle();
        EXPECT_TRUE(drain());
        return qobject_cast<NoteView *>(stage->screens()->activeScreen());
    }

    // Stands in for a tap on one of the note's option words. It goes out on TOVRA_EVENT, unlike
    // the picker answers, and is marked NOTE_EDIT as the editor's own messages are.
    static void word(const QString &option)
    {
        OptionDataClass data;
        data.Action = "OPTION_CLICKED";
        data.Mode = "NOTE_EDIT";
        data.Option = option;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    }

    // Done: the note's open edit is committed, so other connections see it.
    void commit()
    {
        word("Done");
        settle();
        ASSERT_TRUE(drain());
    }

    // An empty name means that no pop-up is open.
    QString topName() const
    {
        Popup *top = stage->popups()->topPopup();
        return top ? top->popupName() : QString();
    }
};

// Saves an event and then a reminder into the same note, and reads both back from the database
// after the note is committed.
TEST_F(AddEventReminderOnNoteTest, SaveStoresTheItemInTheNote)
{
    struct Case
    {
        QString word;
        QString option;
        QStringList days;
        QString selectedWeekDays;
        int frequencyId;
    };
    const QList<Case> cases {
        { "Event", "Weekly", { "Mon", "Wed" }, "1,3", 3 },
        { "Reminders", "Daily", {}, "", 2 },
    };
    NoteView *v = openNote();
    ASSERT_NE(v, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        word(c.word);
        auto *e = qobject_cast<AddEventReminder *>(v->addEvtRem());
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->isEvent(), c.word == "Event");
        // The option word is part of the title, so each stored row can be found again by title
        // alone.
        e->acTitle[0].setValue("title", "Team sync " + c.word);
        repeat(c.option, 0, c.days);
        e->saveButton()->click();
        // The editor is not touched after this, since the note screen removes it in response to
        // the save message.
        settle();
        ASSERT_TRUE(drain());
        EXPECT_EQ(v->addEvtRem(), nullptr) << "the note screen took the editor away";
    }
    const QString noteId = AppModel::getInstance().noteID;
    commit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        const auto rows = query(
            "SELECT * FROM EventReminder WHERE EventReminderTitle = ?", { "Team sync " + c.word });
        ASSERT_EQ(rows.size(), 1);
        const QVariantMap &row = rows.first();
        EXPECT_EQ(row["UNoteID"].toString(), noteId);
        EXPECT_EQ(row["EventReminderType"].toString(), c.word == "Event" ? "Event" : "Reminder");
        EXPECT_EQ(row["FrequencyID"].toInt(), c.frequencyId);
        EXPECT_EQ(row["SelectedWeekDays"].toString(), c.selectedWeekDays);
        // A reminder without weekdays stores none; an event stores "".
        EXPECT_EQ(
            row["SelectedWeekDays"].isNull(), c.word != "Event" && c.selectedWeekDays.isEmpty());
        // The clock stands at 9:20 and no time was picked, so the proposed hour is stored, with
        // seconds added.
        EXPECT_EQ(row["StartTime"].toString(), "10:00:00 AM");
    }
}

// Checks that the place name and id reach their columns, and that the absent start of a location
// item is stored as NULL, not as some default date.
TEST_F(AddEventReminderOnNoteTest, SaveStoresALocationItem)
{
    NoteView *v = openNote();
    ASSERT_NE(v, nullptr);
    word("Reminders");
    auto *e = qobject_cast<AddEventReminder *>(v->addEvtRem());
    ASSERT_NE(e, nullptr);
    e->acTitle[0].setValue("title", "Pick up parcel");
    e->locationToggle()->click();
    answer("GET_LOCATION", [](OptionDataClass &d) {
        d.Mode = "Post office";
        d.selContextID = "LOC-POST";
    });
    e->saveButton()->click();
    settle();
    ASSERT_TRUE(drain());
    commit();
    const auto rows = query("SELECT UContextID, SelectedWeekDays, StartDate FROM EventReminder "
                            "WHERE EventReminderTitle = ?",
        { "Pick up parcel" });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()["UContextID"].toString(), "LOC-POST");
    EXPECT_EQ(rows.first()["SelectedWeekDays"].toString(), "Post office");
    EXPECT_TRUE(rows.first()["StartDate"].isNull());
}

// Clicks each field as a user would and checks that the right pop-up opens with the right
// settings. The pickers need a stage, so this cannot run on the bare editor.
TEST_F(AddEventReminderOnNoteTest, RowsOpenTheirPickers)
{
    NoteView *v = openNote();
    ASSERT_NE(v, nullptr);
    word("Event");
    auto *e = qobject_cast<AddEventReminder *>(v->addEvtRem());
    ASSERT_NE(e, nullptr);
    // Brings up the until row, which is hidden for a one-time event and could not be clicked
    // otherwise.
    repeat("Daily");

    struct Case
    {
        QWidget *target;
        QString popup;
    };
    const QList<Case> cases {
        { e->onDate(), "QuickCalendar" },
        { e->untilDate(), "QuickCalendar" },
        { e->fromTime(), "TimeChartPopup" },
        { e->toTime(), "TimeChartPopup" },
        { e->alertField(), "RemindAtPopup" },
        { e->repeatField(), "RepeatPopup" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target->objectName().toStdString() + " " + c.popup.toStdString());
        QTest::mouseClick(c.target, Qt::LeftButton, {}, c.target->rect().center());
        ASSERT_NE(e->openPicker(), nullptr);
        EXPECT_TRUE(topName().contains(c.popup)) << topName().toStdString();
        if (auto *cal = qobject_cast<QuickCalendar *>(e->openPicker())) {
            EXPECT_FALSE(cal->fromWeekView);
            EXPECT_EQ(cal->untilDateType, c.target == e->untilDate());
        }
        if (auto *chart = qobject_cast<TimeChartPopup *>(e->openPicker())) {
            // Compares addresses, not contents: the chart works on the editor's own time value
            // rather than a copy. The chart spells its mode "Start" and "End", the editor "START"
            // and "END".
            EXPECT_EQ(chart->oTime, &e->timeValue());
            EXPECT_EQ(chart->eTimeMode, c.target == e->fromTime() ? "Start" : "End");
            EXPECT_EQ(e->timeMode(), c.target == e->fromTime() ? "START" : "END");
        }
        // Each picker is closed, and its events handled, before the next click; an open one would
        // still be on top and could take that click.
        e->openPicker()->close();
        QCoreApplication::processEvents();
    }

    // The alert pop-up opens on what the row shows.
    e->alertField()->setText("5 Min before");
    // The text was set on the field alone, so finding it in AppModel shows that the click copies
    // it from the row before the pop-up opens.
    QTest::mouseClick(e->alertField(), Qt::LeftButton);
    EXPECT_EQ(AppModel::getInstance().strSelectedReminderOption, "5 Min before");
    e->openPicker()->close();

    e->locationToggle()->click();
    QTest::mouseClick(e->locationField(), Qt::LeftButton);
    EXPECT_EQ(topName(), "LocationPopup");
}

} // namespace
