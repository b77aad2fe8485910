/*
 * Feeds spoken phrases to the voice command core at a pinned moment and checks the kind, the
 * titles, dates and answers it derives, and the rows it saves. A phrase goes through prepare,
 * which cleans and classifies it, and then runItemAction, which parses, stores and answers. The
 * first fixture catches the finished item just before storage; the second lets it reach the
 * database and reads it back. The core and the AppModel singleton carry state from one phrase to
 * the next, so tables reset them between rows and the fixtures reset the model around each test.
 */
#include "clock/Clock.h"
#include "com/components/controls/ListenInCore.h"
#include "com/components/popups/voice/ShowPopup.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/ToDoListItem.h"
#include "com/model/DataModel/NotesDAO.h"
#include "native/ScriptedNativeBridge.h"
#include "support/MainDbFixture.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

#include <QObject>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Builds a wall-clock time in a named zone. An id that the host's zone data does not know gives an
// invalid QDateTime.
QDateTime at(const QDate &date, const QTime &time, const char *zone)
{
    return QDateTime(date, time, QTimeZone(zone));
}

// Tuesday 10 June 2025, mid-morning in Kolkata.
const QDate kTuesday(2025, 6, 10);
// Kolkata has no summer time, so an expected time here is plain arithmetic: tomorrow at 16:50 is
// kolkata(QTime(16, 50), wed), with no offset change in between.
QDateTime kolkata(const QTime &time = QTime(10, 0), const QDate &date = kTuesday)
{
    return at(date, time, "Asia/Kolkata");
}

// The phrase as the entry leaves it after its fixes, classified.
void prepare(ListenInCore &core, const QString &phrase)
{
    // The same core serves a whole table of phrases, so what the row before left behind has to go
    // before the next one is read.
    core.clearEverything();
    // The added blank lets the last word match patterns that end in a space: "team meet" is read
    // as "team meet " and still counts as an appointment.
    core.DecodeArray = core.SplitData(phrase.toLower() + QLatin1Char(' '));
    // The answer is also kept in eventType. Several tests read it from there without calling this
    // again.
    core.getCommandType(core.strInput);
}

// AppModel is one object for the whole process, so anything left in it would reach the next test.
// Both fixtures call this before and after each test. The recurrence option goes back to "One-time
// event" rather than to empty, since that is the value of an item that does not repeat.
void resetModel()
{
    AppModel &model = AppModel::getInstance();
    model.noteID = QStringLiteral("");
    model.num = 0;
    model.strSelectedRecurrenceOption = QStringLiteral("One-time event");
    model.voiceItemID = QStringLiteral("");
    model.voiceItemType = QStringLiteral("");
    model.isVoiceCommand = false;
    model.arrTodoListItems.clear();
    model.acStopWords.assign(QList<QString>());
    ShowPopup::clearCalls();
}

// Keeps what the item action hands on instead of storing it.
class CapturingCore : public ListenInCore
{
public:
    using ListenInCore::ListenInCore;

    // What was caught piles up from phrase to phrase. A test that counts or indexes these lists
    // has to clear them between rows.
    QList<OptionDataClass> events;
    QList<OptionDataClass> todos;
    QStringList shown;

protected:
    // Nothing is written, so no new item id comes from storing. That lets the tests below see
    // whether the core itself empties voiceItemID.
    void storeEventReminder(const OptionDataClass &data) override { events.append(data); }
    void storeTodo(const OptionDataClass &data) override { todos.append(data); }
    // Keeps the answer text and drops the first argument. No pop-up is opened from here.
    void showResponse(const QString &, const QString &response) override { shown.append(response); }
};

// Members are destroyed in reverse order, so core, declared last, goes first, while its owner, the
// bridge and the temporary directory still exist. Keep it last when adding members.
class ListenInItemsTest : public testing::Test
{
protected:
    TempAppDir home;
    ScriptedNativeBridge bridge;
    QObject owner;
    CapturingCore core { &owner };

    void SetUp() override { resetModel(); }
    void TearDown() override { resetModel(); }

    // Runs the phrase at that moment; the event handed to the store.
    EventReminderObject runEvent(const QString &phrase, const QDateTime &when)
    {
        // The zone is pinned with the moment because "tomorrow" and "at 5" are resolved in local
        // time. The clock is released when this function returns, so code that runs later in a
        // test needs its own.
        ScopedClock clock(when, when.timeZone().id());
        prepare(core, phrase);
        core.runItemAction();
        // This counts everything caught so far, not just this phrase, so callers that loop must
        // clear events first.
        EXPECT_EQ(core.events.size(), 1) << phrase.toStdString();
        // After a failed count the caller gets an empty object, and its comparisons fail with
        // readable messages instead of last() being called on an empty list.
        return core.events.isEmpty() ? EventReminderObject() : core.events.last().evtRemDetails;
    }
};

// --- Kind test -------------------------------------------------------------

TEST_F(ListenInItemsTest, KindTestTakesTheFirstRowThatMatchesAsSubstrings)
{
    struct Case
    {
        const char *phrase;
        const char *kind;
    };
    // The order of the kinds shows where two could match. "remind me about the meeting" has words
    // of both and is a reminder; "create a meeting list with bob" has create and list but is an
    // appointment. Meals count as reminders without any reminder word. "recreated the listing" is
    // a to-do because "create" and "list" are found inside longer words, while "shopping list" has
    // only one of the two parts it needs.
    const Case cases[] = {
        { "remind me to call mom", "Reminders" },
        { "set an alarm for six", "Reminders" },
        { "dinner with anna", "Reminders" },
        { "lunches with the team", "Reminders" }, // " lunch" inside a longer word
        { "john reminds me", "Reminders" },
        { "show my reminders", "Reminders" },
        { "an alerting sound", "Reminders" },
        { "remind me about the meeting", "Reminders" }, // reminder words first
        { "meeting with anna", "Appointments" },
        { "team meet", "Appointments" }, // the last word too
        { "schedule a visit", "Appointments" },
        { "appointments tomorrow", "Appointments" },
        { "birthday event", "Appointments" },
        { "create a meeting list with bob", "Appointments" }, // event when only tested
        { "create a todo list groceries", "ToDo" },
        { "make a to do for the weekend", "ToDo" },
        { "make my playlist", "ToDo" }, // "list" and "make" anywhere
        { "recreated the listing", "ToDo" },
        { "shopping list", "invalid" }, // no create or make
        { "lookup info paris", "Tag" },
        { "look up info on rome", "Tag" },
        { "eventually", "invalid" },
        { "call mom", "invalid" },
    };
    for (const Case &c : cases) {
        prepare(core, QString::fromLatin1(c.phrase));
        // The argument is not what is tested.
        EXPECT_EQ(core.getCommandType(QStringLiteral(" remind ")), QString::fromLatin1(c.kind))
            << c.phrase;
        EXPECT_EQ(core.eventType, QString::fromLatin1(c.kind)) << c.phrase;
    }

    // Two of the kinds are plural inside the core and singular in this name; the other two pass
    // through unchanged.
    EXPECT_EQ(core.getEventName("Appointments"), "Appointment");
    EXPECT_EQ(core.getEventName("Reminders"), "Reminder");
    EXPECT_EQ(core.getEventName("ToDo"), "ToDo");
    EXPECT_EQ(core.getEventName("Tag"), "Tag");
}

// --- To-do grammar ---------------------------------------------------------

TEST_F(ListenInItemsTest, ToDoGrammarCutsNameAndItems)
{
    struct Case
    {
        const char *phrase;
        const char *name;
        QStringList items;
        QString answer;
    };
    // The answer for a list phrase that has no " with " to separate the name from the items.
    const QString error = "Error - 'Create list' command is not in proper structure";
    const Case cases[] = {
        { "create a todo list groceries with milk, eggs and bread", "groceries",
            { "milk", "eggs", "bread" },
            "ToDo list 'groceries' is created for you with items milk,eggs,bread" },
        // Only the first " and " separates.
        { "make a list party with cake and juice and chips", "party", { "cake", "juiceandchips" },
            "ToDo list 'party' is created for you with items cake,juiceandchips" },
        { "create todo list errands with post office", "errands", { "postoffice" },
            "ToDo list 'errands' is created for you with items postoffice" },
        { "create a todo list shop with items soap and towels", "shop", { "soap", "towels" },
            "ToDo list 'shop' is created for you with items soap,towels" },
        // Text after a second " with " is not used.
        { "create todo list trip with tent with friends", "trip", { "tent" },
            "ToDo list 'trip' is created for you with items tent" },
        { "make a playlist with songs", "playlist", { "songs" },
            "ToDo list 'playlist' is created for you with items songs" },
        { "create todo with milk", "New ToDo", { "milk" },
            "ToDo list 'New ToDo' is created for you with items milk" },
        { "create a todo list camping with", "camping", {},
            "ToDo list 'camping' is created for you with items " },
        { "create a todo list groceries", "", {}, error },
    };
    for (const Case &c : cases) {
        prepare(core, QString::fromLatin1(c.phrase));
        // Emptied by hand so that the name and items checked below can only come from the call
        // that follows.
        core.strListName.clear();
        core.arrListItems.clear();
        // True for the malformed last row as well. The grammar claims such a phrase and answers it
        // with the error, so true means "this was a list command", not "a list was made".
        EXPECT_TRUE(core.CheckForTodo()) << c.phrase;
        EXPECT_EQ(core.eventType, "ToDo") << c.phrase;
        EXPECT_EQ(core.strListName, QString::fromLatin1(c.name)) << c.phrase;
        EXPECT_EQ(core.arrListItems, c.items) << c.phrase;
        EXPECT_EQ(core.strResult, c.answer) << c.phrase;
    }
}

// Refusal has to leave no trace, because the phrase then goes on to the other parsers with the
// kind it already had.
TEST_F(ListenInItemsTest, ToDoGrammarRefusesWithoutItsWordsAndChangesNothing)
{
    // Each phrase misses in its own way. The second has no list word, the third neither create nor
    // make. The last is a to-do for the kind test, which finds "list" inside "listing", but not
    // for this grammar, so the two can disagree.
    const char *phrases[] = {
        "create an appointment list with bob", // "appointment" anywhere
        "create a meeting tomorrow",
        "shopping list with milk",
        "make a listing of songs",
    };
    for (const char *phrase : phrases) {
        prepare(core, QString::fromLatin1(phrase));
        const QString kind = core.eventType;
        // A marker value: an untouched answer can be told from one that was written and happens to
        // be empty.
        core.strResult = "kept";
        EXPECT_FALSE(core.CheckForTodo()) << phrase;
        EXPECT_EQ(core.eventType, kind) << phrase;
        EXPECT_EQ(core.strResult, "kept") << phrase;
        EXPECT_TRUE(core.strListName.isEmpty()) << phrase;
        EXPECT_TRUE(core.arrListItems.isEmpty()) << phrase;
    }

    // The grammar overrides the kind test.
    prepare(core, "create a meeting list with bob");
    // The override means something only if the kind test first said otherwise, so the test stops
    // here when it did not.
    ASSERT_EQ(core.eventType, "Appointments");
    EXPECT_TRUE(core.CheckForTodo());
    EXPECT_EQ(core.eventType, "ToDo");
    EXPECT_EQ(core.arrListItems, QStringList { "bob" });
}

// --- Stored title ----------------------------------------------------------

TEST_F(ListenInItemsTest, StoredTitleCutsEventsAtTheirFirstPlaceOrTimeWord)
{
    struct Case
    {
        const char *kind;
        const char *title;
        const char *stored;
    };
    // The marker tested first wins, not the one that comes first in the text. "sync at office on
    // monday" is cut at " on " and keeps "at office"; "review from five at office" is cut at "
    // from ". Text up to "create" is dropped, and a second "create" ends the title, so "create a
    // create b on x" leaves "a". A blank title becomes "New " and the kind. Reminder and tag
    // titles keep their place and time words.
    const Case cases[] = {
        { "Appointments", "lunch at noon", "lunch" },
        { "Appointments", "sync at office on monday", "sync at office" }, // " on " tested first
        { "Appointments", "review from five at office", "review" },
        { "Appointments", "please create project sync on friday", "project sync" },
        { "Appointments", "create a create b on x", "a" },
        { "Appointments", "on monday", "on monday" }, // nothing before the marker
        { "Appointments", "dentist", "dentist" },
        { "Appointments", "", "New Appointments" },
        { "Reminders", "call mom at home", "call mom at home" },
        { "Reminders", "   ", "New Reminders" },
        { "Tag", "paris at night", "paris at night" },
    };
    // The kind passed in decides here, unlike in getCommandType, so no phrase has to be prepared
    // and no clock is needed.
    for (const Case &c : cases)
        EXPECT_EQ(core.getTitle(QString::fromLatin1(c.kind), QString::fromLatin1(c.title)),
            QString::fromLatin1(c.stored))
            << c.kind << " / " << c.title;
}

// --- Save of an event or reminder -----------------------------------------

TEST_F(ListenInItemsTest, StartAndEndTextsFollowTheClockRules)
{
    // The texts and the moments are separate fields of the saved item, and both are checked
    // because a fault in one need not show in the other.
    struct Case
    {
        const char *phrase;
        QDateTime when;
        const char *startTime;
        const char *endTime;
        QDateTime start;
        QDateTime end;
    };
    // What "tomorrow" means for phrases said on the default Tuesday.
    const QDate wed(2025, 6, 11);
    // Without a spoken end the item lasts 15 minutes but stays inside its hour: 4:05 would give
    // 4:20, while 4:50 gives minute 65 and is held at 4:59. That also keeps 11:50 pm from running
    // into the next day. In the June row, 9 am has already passed at 10:00, so the date moves to
    // 2026; the month and day still equal today's, so the current time, 10:00, replaces the nine.
    const Case cases[] = {
        { "meeting tomorrow at 4:50 pm", kolkata(), "4:50:00 PM", "4:59:00 PM",
            kolkata(QTime(16, 50), wed), kolkata(QTime(16, 59), wed) },
        { "meeting tomorrow at 11:50 pm", kolkata(), "11:50:00 PM", "11:59:00 PM",
            kolkata(QTime(23, 50), wed), kolkata(QTime(23, 59), wed) },
        { "meeting tomorrow at 12:05 pm", kolkata(), "12:05:00 PM", "12:20:00 PM",
            kolkata(QTime(12, 5), wed), kolkata(QTime(12, 20), wed) },
        { "meeting tomorrow at 12:05 am", kolkata(), "12:05:00 AM", "12:20:00 AM",
            kolkata(QTime(0, 5), wed), kolkata(QTime(0, 20), wed) },
        { "meeting tomorrow at 17:30", kolkata(), "5:30:00 PM", "5:45:00 PM",
            kolkata(QTime(17, 30), wed), kolkata(QTime(17, 45), wed) },
        // A spoken end is rebuilt from its hour and minutes.
        { "meeting tomorrow from 4 pm to 5 pm", kolkata(), "4:00:00 PM", "5:00:00 PM",
            kolkata(QTime(16, 0), wed), kolkata(QTime(17, 0), wed) },
        { "meeting tomorrow from 4 pm to 5:30 pm", kolkata(), "4:00:00 PM", "5:30:00 PM",
            kolkata(QTime(16, 0), wed), kolkata(QTime(17, 30), wed) },
        { "meeting tomorrow from 11 am to 1 pm", kolkata(), "11:00:00 AM", "1:00:00 PM",
            kolkata(QTime(11, 0), wed), kolkata(QTime(13, 0), wed) },
        // Today at hour 9: the current time, and its marker.
        { "remind me to stretch at 9 am", kolkata(QTime(8, 20)), "8:20:00 AM", "8:35:00 AM",
            kolkata(QTime(8, 20)), kolkata(QTime(8, 35)) },
        { "remind me to stretch at 9 am", kolkata(QTime(8, 50)), "8:50:00 AM", "8:59:00 AM",
            kolkata(QTime(8, 50)), kolkata(QTime(8, 59)) },
        // Nine in the evening is not a morning nine.
        { "remind me to stretch at 9 pm", kolkata(QTime(14, 5)), "9:00:00 PM", "9:15:00 PM",
            kolkata(QTime(21, 0)), kolkata(QTime(21, 15)) },
        { "remind me to stretch tomorrow at 9 am", kolkata(QTime(8, 20)), "9:00:00 AM",
            "9:15:00 AM", kolkata(QTime(9, 0), wed), kolkata(QTime(9, 15), wed) },
        // Month and day are compared, not the year.
        { "remind me june 10 at 9 am", kolkata(), "10:00:00 AM", "10:15:00 AM",
            kolkata(QTime(10, 0), QDate(2026, 6, 10)), kolkata(QTime(10, 15), QDate(2026, 6, 10)) },
        // The same wall-clock times west of UTC.
        { "meeting tomorrow at 4:50 pm", at(kTuesday, QTime(10, 0), "America/New_York"),
            "4:50:00 PM", "4:59:00 PM", at(wed, QTime(16, 50), "America/New_York"),
            at(wed, QTime(16, 59), "America/New_York") },
        // A time skipped by the change to summer time is the moment of the
        // change.
        { "remind me tomorrow at 2:30 am", at(QDate(2025, 3, 8), QTime(10, 0), "America/New_York"),
            "2:30:00 AM", "2:45:00 AM", at(QDate(2025, 3, 9), QTime(3, 0), "America/New_York"),
            at(QDate(2025, 3, 9), QTime(3, 0), "America/New_York") },
    };
    for (const Case &c : cases) {
        // runEvent expects exactly one caught event.
        core.events.clear();
        // The zone comes from the row's own moment, so the New York rows are resolved in New York.
        const EventReminderObject item = runEvent(QString::fromLatin1(c.phrase), c.when);
        EXPECT_EQ(item.StartTime, QString::fromLatin1(c.startTime)) << c.phrase;
        EXPECT_EQ(item.EndTime, QString::fromLatin1(c.endTime)) << c.phrase;
        EXPECT_TRUE(item.StartDt.isValid()) << c.phrase;
        // QDateTime compares moments, not zones, so the wall-clock reading is covered by the texts
        // above. In the summer time row the texts stay 2:30 and 2:45 while both moments become
        // 3:00, so start and end are equal there.
        EXPECT_EQ(item.StartDt, c.start) << c.phrase;
        EXPECT_EQ(item.EndDt, c.end) << c.phrase;
        // The reminder falls at the start itself, with no lead time.
        EXPECT_EQ(item.ReminderDate, item.StartDt) << c.phrase;
    }
}

// "tonight" is nine in the evening. The rule that puts the current time in
// place of a start at nine today is for a morning nine only.
TEST_F(ListenInItemsTest, TonightIsNineInTheEveningWheneverItIsSaid)
{
    struct Case
    {
        QTime said;
        QDateTime start;
        const char *shown;
    };
    const QDate wed(2025, 6, 11);
    // At 20:30 nine is still ahead, so the item stays on today. At 23:30 it has passed, so the
    // date moves one day on and the answer has to say "tomorrow" with it.
    const Case cases[] = {
        { QTime(8, 0), kolkata(QTime(21, 0)),
            "Reminder 'water plants' is created on today at 09:00 pm " },
        { QTime(14, 0), kolkata(QTime(21, 0)),
            "Reminder 'water plants' is created on today at 09:00 pm " },
        { QTime(20, 30), kolkata(QTime(21, 0)),
            "Reminder 'water plants' is created on today at 09:00 pm " },
        // Past nine: the next evening.
        { QTime(23, 30), kolkata(QTime(21, 0), wed),
            "Reminder 'water plants' is created on tomorrow at 09:00 pm " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said.toString().toStdString());
        core.events.clear();
        core.shown.clear();
        const EventReminderObject item
            = runEvent(QStringLiteral("remind me to water the plants tonight"), kolkata(c.said));
        EXPECT_EQ(item.StartTime, QStringLiteral("9:00:00 PM"));
        EXPECT_EQ(item.EndTime, QStringLiteral("9:15:00 PM"));
        EXPECT_EQ(item.StartDt, c.start);
        // Minute 0 plus 15 stays within the hour, so the end is not shortened.
        EXPECT_EQ(item.EndDt, c.start.addSecs(15 * 60));
        ASSERT_EQ(core.shown.size(), 1);
        // This hour was not spoken as a number and is read back as "09:00 pm", with its leading
        // zero and minutes. A spoken "5" is read back as "5 pm" in the next test.
        EXPECT_EQ(core.shown[0], QString::fromLatin1(c.shown));
    }
}

// A start spoken as a time of day is kept as spoken ("5", "5:30", "12") and
// read back so in the answer; one that is no time of day (hour 42, minute
// 99) gives way to the default start, two hours on.
TEST_F(ListenInItemsTest, ASpokenStartStaysAsSpokenAndTheAnswerReadsIt)
{
    // One start in four forms: the text the parser keeps, the text saved with the item, the time
    // of day it stands for, and the wording in the answer.
    struct Case
    {
        const char *phrase;
        const char *kept;
        const char *startTime;
        QTime start;
        const char *at;
    };
    // A bare "5" is taken as afternoon and a bare "12" as noon. The phrases are said at 14:00, so
    // the default start is 16:00, kept as "4:00:00" and read as "4:00 pm". The minutes in the
    // answer therefore show which path a start took: "5 pm" was spoken, "4:00 pm" was filled in.
    const Case cases[] = {
        { "remind me to call mom tomorrow at 5", "5", "5:00:00 PM", QTime(17, 0), "5 pm" },
        { "remind me to call mom tomorrow at 5:30 pm", "5:30", "5:30:00 PM", QTime(17, 30),
            "5:30 pm" },
        { "remind me to call mom tomorrow at 12", "12", "12:00:00 PM", QTime(12, 0), "12 pm" },
        { "remind me to call mom tomorrow at 7 am", "7", "7:00:00 AM", QTime(7, 0), "7 am" },
        { "remind me to call mom tomorrow at 42", "4:00:00", "4:00:00 PM", QTime(16, 0),
            "4:00 pm" },
        { "remind me to call mom tomorrow at 5:99", "4:00:00", "4:00:00 PM", QTime(16, 0),
            "4:00 pm" },
        { "remind me to call mom tomorrow at 30 pm", "4:00:00", "4:00:00 PM", QTime(16, 0),
            "4:00 pm" },
    };
    const QDate wed(2025, 6, 11);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phrase);
        core.events.clear();
        core.shown.clear();
        const EventReminderObject item
            = runEvent(QString::fromLatin1(c.phrase), kolkata(QTime(14, 0)));
        // The kept text has no am or pm. The saved text below is where the marker and the missing
        // minutes and seconds are added.
        EXPECT_EQ(core.apptStartTime, QString::fromLatin1(c.kept));
        EXPECT_EQ(core.objData.Time, QString::fromLatin1(c.kept));
        EXPECT_EQ(item.StartTime, QString::fromLatin1(c.startTime));
        // The default replaces only the time. "tomorrow at 42" keeps its spoken day and becomes 11
        // June at 16:00, not today at 16:00.
        EXPECT_EQ(item.StartDt, kolkata(c.start, wed));
        ASSERT_EQ(core.shown.size(), 1);
        EXPECT_EQ(core.shown[0],
            QStringLiteral("Reminder 'call mom' is created on tomorrow at %1 ")
                .arg(QLatin1StringView(c.at)));
    }
}

// Skips the parsers and fills the record by hand, because the save step must also refuse dates
// that no spoken phrase here would produce.
TEST_F(ListenInItemsTest, RecordDatesThatNameNoInstantSaveNothing)
{
    struct Case
    {
        const char *dateTime;
        const char *endTime;
    };
    // The record's date is month/day/year followed by a time in digits. The rows break one part
    // each: no date at all, a day or month that does not exist, no year, a month by name, hour 25,
    // minute 75, and a word in place of the time. None may be rounded or rolled over, so 2/30 does
    // not become 2 March.
    const Case cases[] = {
        { "", "" },
        { "2/30/2025 5:00:00 pm", "" },
        { "13/1/2025 5:00:00 pm", "" },
        { "6/10 5:00:00 pm", "" },
        { "june 10 2025 5:00:00 pm", "" },
        { "6/10/2025 25:00:00 pm", "" },
        { "6/10/2025 5:75:00 pm", "" },
        { "6/10/2025 noon pm", "" },
    };
    // Held until the end of the test, as the last save below runs under it too.
    ScopedClock clock(kolkata(), "Asia/Kolkata");
    for (const Case &c : cases) {
        // An id from an earlier item is planted, since an id that was empty from the start could
        // not show that the refusal clears it.
        AppModel::getInstance().voiceItemID = "EARLIER";
        AppModel::getInstance().voiceItemType = "Reminder";
        // A fresh record, so that no field from the previous row takes part in this one.
        core.objData = VoiceActivity();
        core.objData.EventType = "Reminders";
        core.objData.RepeatType = "One-time event";
        core.objData.DateTime = QString::fromLatin1(c.dateTime);
        core.objData.EndTime = QString::fromLatin1(c.endTime);
        core.ttStart = "pm";
        // The success text is already in place when saving starts, as it would be after parsing.
        // The refusal has to replace it, or the user would be told that the item exists.
        core.strResult = "Reminder is created for you on today at 5 pm ";
        core.Done_clickHandler();
        EXPECT_TRUE(core.events.isEmpty()) << c.dateTime;
        EXPECT_EQ(core.strResult, "Invalid Voice Command - Please try again") << c.dateTime;
        // The result pop-up must not offer to move an earlier item.
        EXPECT_EQ(AppModel::getInstance().voiceItemID, "") << c.dateTime;
        EXPECT_EQ(AppModel::getInstance().voiceItemType, "") << c.dateTime;
    }

    // A missing time counts as midnight; a bad spoken end keeps the derived one.
    core.objData.DateTime = "6/11/2025";
    // Four parts instead of three, so this is not read as a spoken end. The event and repeat type
    // are still those set by the last row.
    core.objData.EndTime = "5:30:00:00";
    core.ttStart = "am";
    core.ttEnd = "";
    core.Done_clickHandler();
    ASSERT_EQ(core.events.size(), 1);
    EXPECT_EQ(core.events[0].evtRemDetails.StartDt, kolkata(QTime(0, 0), QDate(2025, 6, 11)));
    // The hour reads 0 because midnight came from a missing time. A spoken "12:05 am" is saved
    // with hour 12 in the clock rules table.
    EXPECT_EQ(core.events[0].evtRemDetails.EndTime, "0:15:00 AM");
    EXPECT_EQ(core.events[0].evtRemDetails.EndDt, kolkata(QTime(0, 15), QDate(2025, 6, 11)));
}

// Three outcomes: a valid date gives the start of that day, a repeating item without one runs to
// the open end, and an item that happens once ends with itself.
TEST_F(ListenInItemsTest, UntilDateIsThatDaysStartOrTheOpenEndOrTheItemsEnd)
{
    struct Case
    {
        const char *repeat;
        const char *until;
        QDateTime expected; // invalid: the item's end
    };
    // Stands for "no end" in a repeating item. It is midnight in the local zone, so the moment
    // differs from zone to zone.
    const QDateTime openEnd = at(QDate(2100, 1, 1), QTime(0, 0), "Asia/Kolkata");
    // A given date counts even for a one-time item, as the second row shows. The default depends
    // on the repeat type only when there is no usable date.
    const Case cases[] = {
        { "Daily", "6/20/2025", kolkata(QTime(0, 0), QDate(2025, 6, 20)) },
        { "One-time event", "6/20/2025", kolkata(QTime(0, 0), QDate(2025, 6, 20)) },
        { "Daily", "", openEnd },
        { "Weekly", "", openEnd },
        { "Every < x > Days", "", openEnd },
        { "Alternate DayOfWeek", "", openEnd },
        { "Daily", "6/31/2025", openEnd }, // no such day: as if none was given
        { "One-time event", "", QDateTime() },
    };
    ScopedClock clock(kolkata(), "Asia/Kolkata");
    for (const Case &c : cases) {
        core.events.clear();
        core.objData = VoiceActivity();
        core.objData.EventType = "Appointments";
        core.objData.DateTime = "6/12/2025 3:00:00 pm";
        core.objData.RepeatType = QString::fromLatin1(c.repeat);
        core.objData.UntilDate = QString::fromLatin1(c.until);
        core.ttStart = "pm";
        core.ttEnd = "";
        core.Done_clickHandler();
        ASSERT_EQ(core.events.size(), 1) << c.repeat;
        const EventReminderObject &item = core.events[0].evtRemDetails;
        // The expected end is taken from the saved item, because it follows from the start: 3:00
        // pm plus 15 minutes. The last check in this loop pins that value down.
        const QDateTime expected = c.expected.isValid() ? c.expected : item.EndDt;
        EXPECT_EQ(item.UntillDt, expected) << c.repeat << " " << c.until;
        EXPECT_EQ(item.EndDt, kolkata(QTime(15, 15), QDate(2025, 6, 12)));
    }

    // The start of the day, also where midnight is skipped by summer time.
    ScopedClock santiago(
        at(QDate(2025, 9, 1), QTime(10, 0), "America/Santiago"), "America/Santiago");
    // The Kolkata clock is still alive beneath this one, and the two are released in reverse
    // order. The start of 12 June at 3 pm stays in the record from the loop; just the repeat type
    // and the until date change.
    core.events.clear();
    core.objData.RepeatType = "Daily";
    core.objData.UntilDate = "9/7/2025";
    core.Done_clickHandler();
    ASSERT_EQ(core.events.size(), 1);
    EXPECT_TRUE(core.events[0].evtRemDetails.UntillDt.isValid());
    // Clocks in Santiago go from 00:00 to 01:00 on this day, so its first moment is 01:00.
    // Building the date with QTime(0, 0) would name a time that does not exist.
    EXPECT_EQ(core.events[0].evtRemDetails.UntillDt,
        QDate(2025, 9, 7).startOfDay(QTimeZone("America/Santiago")));
}

// The repetition lands in the voice record, the saved item and the shared model, and the three
// have to agree.
TEST_F(ListenInItemsTest, RepetitionFlagsChooseTypeCountAndSharedOption)
{
    struct Case
    {
        const char *phrase;
        const char *type;
        int value;
        const char *shared;
    };
    // A count is kept only when a number was spoken: "every day" is "Daily" with 0, "every 3 days"
    // is the counted type with 3. "every 1 days" is not folded into "Daily", although it means the
    // same; it stays the counted type with 1.
    const Case cases[] = {
        { "remind me to water plants every day at 6 pm", "Daily", 0, "Daily" },
        { "remind me to water plants daily at 6 pm", "Daily", 0, "Daily" },
        { "remind me to water plants every week at 6 pm", "Weekly", 0, "Weekly" },
        { "meeting every month at 3 pm", "Monthly", 0, "Monthly" },
        { "meeting every year at 3 pm", "Yearly", 0, "Yearly" },
        { "remind me to water plants every 3 days at 6 pm", "Every < x > Days", 3,
            "Every < x > Days" },
        { "remind me to water plants every 1 days at 6 pm", "Every < x > Days", 1,
            "Every < x > Days" },
        { "remind me to pay rent every 2 months at 6 pm", "Every < x > Months", 2,
            "Every < x > Months" },
        { "remind me to call mom tomorrow at 6 pm", "One-time event", 0, "One-time event" },
    };
    for (const Case &c : cases) {
        core.events.clear();
        const EventReminderObject item = runEvent(QString::fromLatin1(c.phrase), kolkata());
        EXPECT_EQ(core.objData.RepeatType, QString::fromLatin1(c.type)) << c.phrase;
        EXPECT_EQ(core.objData.RepeatValue, c.value) << c.phrase;
        EXPECT_EQ(item.FrequencyName, QString::fromLatin1(c.type)) << c.phrase;
        EXPECT_EQ(item.FrequencyValue, c.value) << c.phrase;
        EXPECT_EQ(
            AppModel::getInstance().strSelectedRecurrenceOption, QString::fromLatin1(c.shared))
            << c.phrase;
    }
}

// Covers what the action changes outside the item: the open note, the shared count, the voice flag
// and the microphone.
TEST_F(ListenInItemsTest, ItemActionLeavesNoNoteMutesAndAnswers)
{
    AppModel &model = AppModel::getInstance();
    // Set to a note so that the check below proves it was emptied. A spoken item belongs to no
    // note, and its row is stored with an empty note id.
    model.noteID = "OPEN-NOTE";
    const EventReminderObject item
        = runEvent("remind me to water plants every 3 days at 6 pm", kolkata());
    EXPECT_EQ(model.noteID, "");
    // The same 3 that the item carries as its frequency value.
    EXPECT_EQ(model.num, 3);
    EXPECT_TRUE(model.isVoiceCommand);
    const auto listens = bridge.callsTo("VoiceInput");
    ASSERT_FALSE(listens.isEmpty());
    EXPECT_EQ(listens.last().function, "voiceInputListen");
    // Just the last call matters: whatever was asked of the voice input before, it has to end up
    // muted while the answer is shown.
    EXPECT_EQ(listens.last().text(), "audioMuteTrue");
    ASSERT_EQ(core.shown.size(), 1);
    EXPECT_EQ(core.shown[0], core.strResult);
    // Still the plural kind at this point. The database row says "Reminder", so the change of name
    // happens during storage.
    EXPECT_EQ(item.EventReminderType, "Reminders");
    EXPECT_EQ(item.AlertBeforeType, "On-Time");
    EXPECT_FALSE(item.Alert);
    EXPECT_EQ(item.ContextID, "");
    EXPECT_EQ(core.objData.StrMsg, "Alert");
    EXPECT_EQ(core.objData.EventType, "Reminders");
}

// There are two titles. The record keeps what is left once dates, times and command words are
// taken out, and the stored one is that text after getTitle.
TEST_F(ListenInItemsTest, TitlesComeFromWhatTheParsersLeft)
{
    struct Case
    {
        const char *phrase;
        const char *title;
        const char *stored;
        const char *action;
    };
    // In "meeting tomorrow from 4 pm to 5 pm" the day and both times are taken out and "meeting
    // from" remains. The action text shows it so, while the stored event title is cut at "from".
    // The tag keeps its whole text, "lookup info" included, because just event titles are cut.
    const Case cases[] = {
        { "remind me to call mom tomorrow at 7 pm", "call mom", "call mom",
            "Reminders created as 'call mom'" },
        { "meeting tomorrow from 4 pm to 5 pm", "meeting from", "meeting",
            "Appointments created as 'meeting from'" },
        { "create an appointment with the dentist from 4 pm to 5 pm tomorrow", "dentist from",
            "dentist", "Appointments created as 'dentist from'" },
        { "create an event tomorrow", "New Appointments", "New Appointments",
            "Appointments created as 'New Appointments'" },
        { "lookup info paris tomorrow at 5 pm", "lookup info paris", "lookup info paris",
            "Tag created as 'lookup info paris'" },
    };
    for (const Case &c : cases) {
        core.events.clear();
        const EventReminderObject item = runEvent(QString::fromLatin1(c.phrase), kolkata());
        EXPECT_EQ(core.objData.Title, QString::fromLatin1(c.title)) << c.phrase;
        EXPECT_EQ(item.EventReminderTitle, QString::fromLatin1(c.stored)) << c.phrase;
        EXPECT_EQ(core.objData.Action, QString::fromLatin1(c.action)) << c.phrase;
    }

    // runEvent expects an event and so cannot run a to-do phrase. Its clock ended with each call,
    // so this part pins its own.
    ScopedClock clock(kolkata(), "Asia/Kolkata");
    prepare(core, "create a todo list groceries with milk and eggs");
    core.runItemAction();
    EXPECT_EQ(core.objData.Action, "ToDo created as 'groceries'");
    // The title is the rest of the whole phrase, with "and" taken out. The list name and items
    // come from the grammar, which is why the action says just "groceries".
    EXPECT_EQ(core.objData.Title, "groceries with milk eggs");
    EXPECT_EQ(core.objData.Items, QStringList({ "milk", "eggs" }));
    ASSERT_EQ(core.todos.size(), 1);
    EXPECT_EQ(core.todos[0].EvtRemName, "groceries");
}

// The parsers and the grammar write a first answer, and the action rewords it before it is shown.
// These rows check the final wording.
TEST_F(ListenInItemsTest, ResultTextIsRewordedOnceAndShown)
{
    struct Case
    {
        const char *phrase;
        const char *shown;
    };
    const Case cases[] = {
        { "lookup info paris tomorrow at 5 pm", "Tag is created on tomorrow at 5 pm " },
        { "lookup info louvre every week",
            "Tag is created on today at 12:00 pm . This is every week event" },
        { "create a todo list groceries",
            "Error - 'Create list' command is not in proper structure" },
        { "make a listing of songs", "ToDo is created on today at 12:00 pm " },
        { "remind me to call mom tomorrow at 7 pm",
            "Reminder 'call mom' is created on tomorrow at 7 pm " },
        // A title put in stays whole, also one the later rules would match.
        { "create an event tomorrow",
            "Event 'New Appointments' is created on tomorrow at 12:00 pm " },
        { "remind me tomorrow", "Reminder 'New Reminders' is created on tomorrow at 12:00 pm " },
        // The title comes from the whole phrase, the name from the grammar.
        { "create a todo list groceries with milk and eggs",
            "ToDo list 'groceries with milk eggs' 'groceries' is created with items milk,eggs" },
        { "create a todo list camping with",
            "ToDo list 'camping with' 'camping' is created with items " },
    };
    ScopedClock clock(kolkata(), "Asia/Kolkata");
    for (const Case &c : cases) {
        core.shown.clear();
        prepare(core, QString::fromLatin1(c.phrase));
        core.runItemAction();
        ASSERT_EQ(core.shown.size(), 1) << c.phrase;
        EXPECT_EQ(core.shown[0], QString::fromLatin1(c.shown)) << c.phrase;
        // The field must hold the reworded text too, as other code can read the answer from there.
        EXPECT_EQ(core.strResult, core.shown[0]) << c.phrase;
    }
}

// A to-do phrase can fail to give a list in three ways: no " with ", nothing after it, or a
// grammar that refuses. In each the user still gets one answer, and no earlier item may stay
// selected.
TEST_F(ListenInItemsTest, ToDoWithoutItemsSavesNothingAndSaysSo)
{
    struct Case
    {
        const char *phrase;
        const char *answerStart;
    };
    const Case cases[] = {
        { "create a todo list groceries",
            "Error - 'Create list' command is not in proper structure" },
        { "create a todo list camping with", "ToDo list '" },
        // Kind "ToDo" that the grammar refuses: the parsers answer, nothing is stored.
        { "make a listing of songs", "ToDo is created" },
    };
    ScopedClock clock(kolkata(), "Asia/Kolkata");
    for (const Case &c : cases) {
        core.shown.clear();
        // Planted so that the check below shows it being cleared; the capturing core would not
        // overwrite it.
        AppModel::getInstance().voiceItemID = "EARLIER";
        prepare(core, QString::fromLatin1(c.phrase));
        core.runItemAction();
        EXPECT_TRUE(core.todos.isEmpty()) << c.phrase;
        EXPECT_TRUE(core.events.isEmpty()) << c.phrase;
        EXPECT_EQ(AppModel::getInstance().voiceItemID, "") << c.phrase;
        ASSERT_EQ(core.shown.size(), 1) << c.phrase;
        EXPECT_TRUE(core.shown[0].startsWith(QString::fromLatin1(c.answerStart)))
            << c.phrase << " -> " << core.shown[0].toStdString();
        // A name is present even though nothing was stored, so an empty name cannot serve as the
        // sign that saving was skipped.
        EXPECT_EQ(core.strListName.isEmpty(), false) << c.phrase;
    }
}

// --- Saved rows, read back from the main database ---------------------------

class ListenInItemsDbTest : public MainDbFixture
{
protected:
    QObject owner;
    // The plain core, without the capturing overrides, so storing and showing run for real.
    // Pop-ups are observed through the calls that ShowPopup records.
    ListenInCore core { &owner };

    void SetUp() override
    {
        // The base opens the main database, so it goes first here and last in TearDown. The alarm
        // table that alarmsOf counts in is prepared separately.
        MainDbFixture::SetUp();
        createAlertDatabase();
        resetModel();
    }
    void TearDown() override
    {
        resetModel();
        MainDbFixture::TearDown();
    }

    // Runs the phrase at that moment and waits for every statement; the new id.
    QString run(const QString &phrase, const QDateTime &when)
    {
        ScopedClock clock(when, when.timeZone().id());
        prepare(core, phrase);
        core.runItemAction();
        // The id is there as soon as the action returns, while its statements may still be
        // waiting. It is read first, and the rows can be queried only after settle.
        const QString id = AppModel::getInstance().voiceItemID;
        // The clock is still pinned here, so statements that run late belong to the same moment.
        settle();
        return id;
    }

    QVariantMap itemRow(const QString &id)
    {
        // With no such row this is an empty map, and the caller's comparisons fail instead of
        // reading past the result.
        return query("SELECT * FROM EventReminder WHERE UEventReminderID = ?", { id }).value(0);
    }
    int alarmsOf(const QString &id)
    {
        return scalar("SELECT COUNT(*) FROM Alerts WHERE UEventReminderID = ?", { id }).toInt();
    }
    // "name/trait" of each tag linked through the table, sorted.
    QStringList tagsOf(const QString &id, const QString &table, const QString &column)
    {
        // Table and column names cannot be bound as parameters, so they are put into the text of
        // the query and must be fixed names from the tests. The id is bound.
        QStringList out;
        for (const auto &row :
            query(QStringLiteral("SELECT t.TagName, t.ContextualTrait FROM %1 l "
                                 "JOIN Tag t ON t.UTagID = l.UTagID WHERE l.%2 = ?")
                      .arg(table, column),
                { id }))
            out << row["TagName"].toString() + "/" + row["ContextualTrait"].toString();
        // The query gives no order, so sorting makes the lists comparable.
        out.sort();
        return out;
    }
    QStringList eventTags(const QString &id)
    {
        return tagsOf(id, "EventReminderTags", "UEventReminderID");
    }
};

TEST_F(ListenInItemsDbTest, ReminderIsStoredWithoutAlertButWithItsAlarm)
{
    const QString id = run("remind me to call mom tomorrow at 7 pm", kolkata());
    ASSERT_FALSE(id.isEmpty());
    const QVariantMap row = itemRow(id);
    EXPECT_EQ(row["EventReminderType"].toString(), "Reminder");
    EXPECT_EQ(row["UNoteID"].toString(), "");
    // The wall-clock time where the phrase was said, not UTC: 7 pm in Kolkata is stored as 19:00,
    // although it is 13:30 in UTC.
    EXPECT_EQ(row["StartDate"].toString(), "2025-06-11 19:00:00.000");
    EXPECT_EQ(row["EndDate"].toString(), "2025-06-11 19:15:00.000");
    EXPECT_EQ(row["UntilDate"].toString(), "2025-06-11 19:15:00.000"); // once: its end
    EXPECT_EQ(row["StartTime"].toString(), "7:00:00 PM");
    EXPECT_EQ(row["EndTime"].toString(), "7:15:00 PM");
    EXPECT_EQ(row["AlertBeforeType"].toString(), "On-Time");
    // The rows in these tests use 1 for once, 2 for daily, 3 for weekly and 4 for monthly.
    EXPECT_EQ(row["FrequencyID"].toInt(), 1);
    EXPECT_EQ(row["FrequencyValue"].toInt(), 0);
    EXPECT_EQ(row["EventReminderTitle"].toString(), "call mom");
    EXPECT_EQ(row["Alert"].toInt(), 0);
    // The Alert column and the alarm are independent: it is 0 for a spoken reminder, and the alarm
    // is still scheduled.
    EXPECT_EQ(alarmsOf(id), 1);
    EXPECT_EQ(AppModel::getInstance().voiceItemType, "Reminder");
    // The tags name the month and weekday of the item, not of the moment it was said: Tuesday's
    // phrase is tagged wednesday. The 1 sets these date tags apart from words of the phrase, which
    // have 0.
    EXPECT_EQ(eventTags(id), QStringList({ "june/1", "wednesday/1" }));
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();

    // Stops the test before the list is indexed when no pop-up was recorded.
    ASSERT_EQ(ShowPopup::calls().size(), 1);
    EXPECT_EQ(ShowPopup::calls()[0].kind, "Alert");
    EXPECT_TRUE(ShowPopup::calls()[0].modal);
    EXPECT_EQ(ShowPopup::calls()[0].response, core.strResult);
}

// Differs from a reminder in the Alert column, which is 1 here. Both have one alarm.
TEST_F(ListenInItemsDbTest, EventIsStoredWithAlertAndAlarm)
{
    const QString id = run("meeting with anna tomorrow at 4:50 pm", kolkata());
    const QVariantMap row = itemRow(id);
    EXPECT_EQ(row["EventReminderType"].toString(), "Event");
    EXPECT_EQ(row["Alert"].toInt(), 1);
    EXPECT_EQ(row["StartDate"].toString(), "2025-06-11 16:50:00.000");
    EXPECT_EQ(row["EndDate"].toString(), "2025-06-11 16:59:00.000");
    EXPECT_EQ(row["EndTime"].toString(), "4:59:00 PM");
    EXPECT_EQ(alarmsOf(id), 1);
    EXPECT_EQ(row["EventReminderTitle"].toString(), "meeting with anna");
    EXPECT_EQ(AppModel::getInstance().voiceItemType, "Event");

    const QString untitled = run("create an event tomorrow", kolkata());
    // The action hands over "New Appointments", as the capturing tests show. The row has the word
    // the user sees.
    EXPECT_EQ(itemRow(untitled)["EventReminderTitle"].toString(), "New Event");
}

// A look-up shares the table and the time rules of the other items, but nothing rings for it.
TEST_F(ListenInItemsDbTest, LookUpItemIsATagWithoutAlarm)
{
    const QString id = run("lookup info paris tomorrow at 5 pm", kolkata());
    const QVariantMap row = itemRow(id);
    EXPECT_EQ(row["EventReminderType"].toString(), "Tag");
    EXPECT_EQ(row["Alert"].toInt(), 0);
    EXPECT_EQ(row["StartDate"].toString(), "2025-06-11 17:00:00.000");
    EXPECT_EQ(alarmsOf(id), 0);
}

// A repetition needs a weekday even when none was spoken. It is taken from the start date, here
// Tuesday 10 June, and goes into a different column for each type, with the other left empty.
TEST_F(ListenInItemsDbTest, WeeklyItemWithoutWeekdayTakesTodaysAndMonthlyRecordsIt)
{
    const QString weekly = run("remind me to water plants every week at 6 pm", kolkata());
    QVariantMap row = itemRow(weekly);
    EXPECT_EQ(row["FrequencyID"].toInt(), 3);
    EXPECT_EQ(row["WeekDay"].toString(), "Tuesday");
    // Tuesday as QDate numbers the days, Monday being 1.
    EXPECT_EQ(row["SelectedWeekDays"].toString(), "2");
    EXPECT_EQ(row["MonthWeekDay"].toString(), "");
    EXPECT_EQ(row["UntilDate"].toString(), "2100-01-01 00:00:00.000");
    EXPECT_EQ(AppModel::getInstance().strSelectedRecurrenceOption, "Weekly");

    const QString monthly = run("meeting every month at 3 pm", kolkata());
    row = itemRow(monthly);
    EXPECT_EQ(row["FrequencyID"].toInt(), 4);
    EXPECT_EQ(row["WeekDay"].toString(), "");
    EXPECT_EQ(row["MonthWeekDay"].toString(), "Tuesday");
    EXPECT_EQ(row["UntilDate"].toString(), "2100-01-01 00:00:00.000");
    EXPECT_EQ(AppModel::getInstance().strSelectedRecurrenceOption, "Monthly");
}

TEST_F(ListenInItemsDbTest, UntilDateIsStoredAsTheStartOfThatDay)
{
    const QString id = run("remind me to take pills every day till june 20", kolkata());
    const QVariantMap row = itemRow(id);
    // Daily, so without the spoken date the end would be the open one in 2100.
    EXPECT_EQ(row["FrequencyID"].toInt(), 2);
    EXPECT_EQ(row["UntilDate"].toString(), "2025-06-20 00:00:00.000");
}

// "Tomorrow" must be a step in the calendar. The rows step over the end of January, into 29
// February of a leap year, and into a new year.
TEST_F(ListenInItemsDbTest, DatesHoldAcrossZonesMonthEndsAndLeapDays)
{
    struct Case
    {
        QDateTime when;
        const char *start;
        QStringList tags;
    };
    // The first two rows store the same text although the moments lie hours apart, because local
    // time is what is kept. Month tags are not all cut alike: "june" is whole, "feb" and "jan" are
    // short.
    const Case cases[] = {
        { kolkata(), "2025-06-11 17:00:00.000", { "june/1", "wednesday/1" } },
        { at(kTuesday, QTime(10, 0), "America/New_York"), "2025-06-11 17:00:00.000",
            { "june/1", "wednesday/1" } },
        { kolkata(QTime(10, 0), QDate(2025, 1, 31)), "2025-02-01 17:00:00.000",
            { "feb/1", "saturday/1" } },
        { at(QDate(2028, 2, 28), QTime(10, 0), "America/New_York"), "2028-02-29 17:00:00.000",
            { "feb/1", "tuesday/1" } },
        { kolkata(QTime(10, 0), QDate(2025, 12, 31)), "2026-01-01 17:00:00.000",
            { "jan/1", "thursday/1" } },
    };
    for (const Case &c : cases) {
        // Rows from earlier phrases stay in the table; the returned id picks out the right one.
        const QString id = run("remind me tomorrow at 5 pm", c.when);
        const QVariantMap row = itemRow(id);
        EXPECT_EQ(row["StartDate"].toString(), QString::fromLatin1(c.start)) << c.start;
        EXPECT_EQ(eventTags(id), c.tags) << c.start;
    }
}

TEST_F(ListenInItemsDbTest, EventTagsCarryThePhraseKeywordsOfThatEventOnly)
{
    // Set before run, so it has to survive the clearing in prepare. Its words become tags with
    // trait 0 beside the two date tags.
    core.voiceCommandInput = "dentist appointment";
    const QString first = run("meeting tomorrow at 5 pm", kolkata());
    // Emptied by the test itself, since prepare leaves it. The second event then shows that
    // keywords already collected for the first are not linked again.
    core.voiceCommandInput.clear();
    const QString second = run("meeting tomorrow at 6 pm", kolkata());
    EXPECT_EQ(
        eventTags(first), QStringList({ "appointment/0", "dentist/0", "june/1", "wednesday/1" }));
    EXPECT_EQ(eventTags(second), QStringList({ "june/1", "wednesday/1" }));
}

TEST_F(ListenInItemsDbTest, ToDoListIsStoredWithItsItemsAndTags)
{
    // An open note, to show that the list is not attached to it.
    AppModel::getInstance().noteID = "OPEN";
    const QString id = run("create a todo list groceries with milk, eggs and bread", kolkata());
    ASSERT_FALSE(id.isEmpty());
    const QVariantMap list = query("SELECT * FROM Todo WHERE UTodoID = ?", { id }).value(0);
    EXPECT_EQ(list["TodoTitle"].toString(), "groceries");
    EXPECT_EQ(list["UNoteID"].toString(), "");
    EXPECT_EQ(list["UContextID"].toString(), "");
    // The moment the phrase was said, unlike an event without a time, which starts two hours
    // later.
    EXPECT_EQ(list["StartDate"].toString(), "2025-06-10 10:00:00.000");
    QStringList entries;
    // Ordered by rowid to show that the items go in as they were spoken. An entry reads title,
    // type and status.
    for (const auto &r : query("SELECT * FROM ToDoItems WHERE UTodoID = ? ORDER BY rowid", { id }))
        entries << r["ItemTitle"].toString() + " " + r["TodoItemTypeID"].toString() + " "
                + r["Status"].toString();
    EXPECT_EQ(entries, QStringList({ "milk 1 0", "eggs 1 0", "bread 1 0" }));
    // The link column holds the list's id, so the words of all items are found under the list. Its
    // name and items have trait 0; the month and weekday of the day it was made have 1.
    EXPECT_EQ(tagsOf(id, "TodoItemTags", "UTodoItemID"),
        QStringList({ "bread/0", "eggs/0", "groceries/0", "june/1", "milk/0", "tuesday/1" }));
    EXPECT_EQ(AppModel::getInstance().voiceItemType, "Todo");
    EXPECT_TRUE(AppModel::getInstance().arrTodoListItems.isEmpty()) << "emptied once stored";
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

// The whole road of a spoken item: the entry, the chain that claims nothing,
// the kind test and the item action, into the database.
TEST_F(ListenInItemsDbTest, SpokenPhrasesRunThroughTheEntryAreStored)
{
    {
        // Ends with the inner block. The last phrase after it creates nothing, so the time does
        // not matter there.
        ScopedClock clock(kolkata(), kolkata().timeZone().id());
        const int before = scalar("SELECT COUNT(*) FROM EventReminder", {}).toInt();
        // With false the phrase is only tried: the result says whether it is a command, and
        // nothing is stored or shown.
        EXPECT_TRUE(core.createActivity("Remind me to call mom tomorrow at 7 p.m.", false));
        // Waits before counting, as an insert still under way would otherwise go unnoticed.
        settle();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM EventReminder", {}).toInt(), before)
            << "a test creates nothing";
        EXPECT_TRUE(ShowPopup::calls().isEmpty());

        // Given as spoken, with capitals and "p.m.". The entry does the cleaning that prepare does
        // by hand in the other tests.
        EXPECT_TRUE(core.createActivity("Remind me to call mom tomorrow at 7 p.m.", true));
        const QString id = AppModel::getInstance().voiceItemID;
        settle();
        const QVariantMap row = itemRow(id);
        EXPECT_EQ(row["EventReminderType"].toString(), "Reminder");
        EXPECT_EQ(row["StartDate"].toString(), "2025-06-11 19:00:00.000");
        EXPECT_EQ(row["EventReminderTitle"].toString(), "call mom");
        EXPECT_EQ(alarmsOf(id), 1);

        // "10.30am" has a dot and no blank before the marker, and must still be read as 10:30.
        EXPECT_TRUE(core.createActivity("Team meeting tomorrow at 10.30am", true));
        const QString meeting = AppModel::getInstance().voiceItemID;
        settle();
        EXPECT_EQ(itemRow(meeting)["StartDate"].toString(), "2025-06-11 10:30:00.000");
        EXPECT_EQ(itemRow(meeting)["EventReminderType"].toString(), "Event");

        EXPECT_TRUE(core.createActivity("Create a todo list groceries with milk and eggs", true));
        const QString list = AppModel::getInstance().voiceItemID;
        settle();
        EXPECT_EQ(query("SELECT TodoTitle FROM Todo WHERE UTodoID = ?", { list })
                      .value(0)["TodoTitle"]
                      .toString(),
            "groceries");
        // The two items are counted under the list's id, so the name and the items were split
        // correctly on this path too.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM ToDoItems WHERE UTodoID = ?", { list }).toInt(), 2);
    }
    EXPECT_FALSE(core.createActivity("good morning everyone", true)) << "no command, no item";
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

// ListenIn stays in the header of a note being edited. An item made there
// would be written inside the edit's transaction, for its Discard to take
// back, and would take the edit's note away from it.
TEST_F(ListenInItemsDbTest, OverANoteBeingEditedNothingIsMadeAndTheEditKeepsItsNote)
{
    struct Case
    {
        const char *name;
        bool editable; // the note screen's edit state
        bool transaction; // the edit's transaction open
    };
    const QString saveFirst = QStringLiteral("\nPlease save the note...\n");
    // One phrase for each kind that is stored in its own way: a reminder, an event and a to-do
    // list.
    const QStringList phrases { "Remind me to call mom tomorrow at 7 p.m.",
        "Team meeting tomorrow at 10.30am", "Create a todo list groceries with milk and eggs" };
    // Packs three counts into one text, such as "0/0/0", so a single comparison covers items,
    // lists and alarms.
    const char *counts = "SELECT (SELECT COUNT(*) FROM EventReminder) || '/' || "
                         "(SELECT COUNT(*) FROM Todo) || '/' || (SELECT COUNT(*) FROM Alerts)";
    const QString before = scalar(counts).toString();
    AppModel &model = AppModel::getInstance();
    // The edit state and the open transaction are set one at a time and then together, because
    // either alone must be enough to stop the item.
    for (const Case &c : { Case { "edit state", true, false },
             Case { "open transaction", false, true }, Case { "both", true, true } }) {
        SCOPED_TRACE(c.name);
        // Toasts pile up over the cases, so just those added after this point are compared.
        const qsizetype toastsBefore = toasts().size();
        NotesDAO dao(&owner);
        model.noteID = QStringLiteral("N1");
        model.bNoteEditable = c.editable;
        if (c.transaction)
            dao.beginConnection();
        for (const QString &phrase : phrases)
            EXPECT_TRUE(core.createActivity(phrase, true)) << phrase.toStdString();
        settle();
        model.bNoteEditable = false;
        // Ends the edit before the next case. A row written inside the transaction would disappear
        // here as well, so the pop-up and toast checks below are what show that no item was
        // attempted.
        dao.rollbackConnection();
        settle();
        EXPECT_EQ(scalar(counts).toString(), before);
        // The item action empties this id, so its survival shows that the phrases were stopped
        // before that action ran.
        EXPECT_EQ(model.noteID, "N1");
        EXPECT_TRUE(ShowPopup::calls().isEmpty());
        // One request to save for each phrase, and no other message.
        EXPECT_EQ(toasts().mid(toastsBefore), QStringList(phrases.size(), saveFirst));
    }
}

} // namespace
