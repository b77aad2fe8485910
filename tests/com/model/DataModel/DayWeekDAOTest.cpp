/*
 * Checks the week answer, the opening of single items and the failure paths of DayWeekDAO against
 * a seeded main database. Requests return nothing directly: the DAO posts its answer as an event
 * under a mode, the fixture collects it, and onlyAnswer lets all work run out before taking it.
 * Because answers pile up in the fixture, a test that sends several requests clears them before
 * each one. One test compares the DAO's filtered rows with the full set of stored rows by running
 * both through WeekExpansion.
 */
#include "com/model/DataModel/DayWeekDAO.h"

#include "clock/Clock.h"
#include "com/utils/WeekExpansion.h"
#include "support/MainDbFixture.h"

#include <QRegularExpression>

namespace {

// This instant is 12:00 in Berlin on the Sunday that kWeek names, so the clock stands inside the
// week under test.
const QDateTime kNow = QDateTime::fromString("2025-06-15T10:00:00Z", Qt::ISODate);
const QString kWeek = QStringLiteral("2025-06-15"); // a Sunday

class DayWeekDAOTest : public MainDbFixture
{
protected:
    // A member rather than a local in SetUp, so the fixed time and zone hold from before the
    // database is prepared until the test has ended.
    ScopedClock clock { kNow, "Europe/Berlin" };

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // The seed's sample items stay out of the answers.
        for (const char *table : { "EventReminder", "Todo", "ToDoItems" })
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    }

    // Dates are passed as text and stored as given, so tests can set exact boundaries. The place
    // is a QVariant so that a test can pass QVariant() for a database NULL. All these events share
    // FrequencyID 1; the other codes are covered by the generated rows further down.
    void addEvent(const QString &id, const QString &start, const QString &end, const QString &until,
        const QVariant &place = QString(), const QString &kind = QStringLiteral("Event"),
        int isDeleted = 0)
    {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, StartDate, EndDate, UntilDate, FrequencyID, isDeleted) "
             "VALUES (?, 'N1', ?, ?, ?, ?, ?, ?, 1, ?)",
            { id, place, kind, "Title " + id, start, end, until, isDeleted });
    }

    // StartTime is always stored as 09:00, whatever the start date says, which lets a test tell
    // the stored time from the computed one in the week answer.
    void addTodo(const QString &id, const QString &start, const QString &place = QString(),
        int isDeleted = 0)
    {
        exec("INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle, StartDate, StartTime, "
             "isDeleted) VALUES (?, 'N1', ?, ?, ?, '09:00', ?)",
            { id, place, "List " + id, start, isDeleted });
    }

    void addItem(const QString &id, const QString &list, int type, bool ticked, int isDeleted = 0)
    {
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "isDeleted) VALUES (?, ?, ?, ?, ?, ?)",
            { id, list, "Item " + id, type, ticked ? 1 : 0, isDeleted });
    }

    // Works for lists, events and list items alike. The item key is tried first because an item
    // also belongs to a list and can carry UTodoID; with the other order it would be reported
    // under its list's id. The break keeps it to one id per row.
    static QStringList ids(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &r : rows) {
            const QVariantMap m = r.toMap();
            for (const char *key : { "UTodoItemID", "UEventReminderID", "UTodoID" })
                if (m.contains(key)) {
                    out << m[key].toString();
                    break;
                }
        }
        return out;
    }

    // The one answer of that mode after every chain has run out; nothing
    // when none came.
    std::optional<OptionDataClass> onlyAnswer(const QString &mode)
    {
        // Settling first is what gives "at most one" its meaning: a second answer still on its way
        // would otherwise be missed.
        settle();
        const auto heard = answersFor(mode);
        EXPECT_LE(heard.size(), 1);
        // No answer is not a failure here, since some tests expect exactly that; callers assert on
        // the optional themselves.
        if (heard.isEmpty())
            return std::nullopt;
        EXPECT_EQ(heard.first().type, TovraEvent::TOVRA_EVENT);
        EXPECT_EQ(heard.first().data.Action, QString());
        return heard.first().data;
    }
};

// The rows sit on both sides of each boundary of the week from 15 June to before 22 June. Saturday
// at 23:59 is in and the next Sunday at 00:00 is out. IntoSunday has an until date of 14 June but
// ends at 01:00 on the 15th, and UntilSunday ended on 1 June but has an until date of exactly 15
// June 00:00; either date is enough to keep an event.
TEST_F(DayWeekDAOTest, WeekAnswerFiltersEventsAndListsAndPutsEventsFirst)
{
    // Events: until or end date against the Sunday, start against the next
    // Sunday, place, deletion.
    addEvent("Late", "2025-07-01 09:00:00", "2025-07-01 10:00:00", "2025-07-01 09:00:00");
    addEvent("NextSunday", "2025-06-22 00:00:00", "2025-06-22 01:00:00", "2025-06-22 00:00:00");
    addEvent("Saturday", "2025-06-21 23:59:00", "2025-06-22 00:30:00", "2025-06-21 23:59:00");
    addEvent("Gone", "2025-06-10 09:00:00", "2025-06-14 10:00:00", "2025-06-14 23:59:00");
    addEvent("IntoSunday", "2025-06-14 22:00:00", "2025-06-15 01:00:00", "2025-06-14 22:00:00");
    addEvent("UntilSunday", "2025-06-01 08:00:00", "2025-06-01 09:00:00", "2025-06-15 00:00:00",
        QString(), "Reminder");
    addEvent("NullPlace", "2025-06-02 08:00:00", "2025-06-02 09:00:00", "2025-12-31 00:00:00",
        QVariant());
    addEvent("AtPlace", "2025-06-03 08:00:00", "2025-06-03 09:00:00", "2025-12-31 00:00:00", "L1");
    addEvent("Deleted", "2025-06-04 08:00:00", "2025-06-04 09:00:00", "2025-12-31 00:00:00",
        QString(), "Event", 1);
    // Lists: by their own date only, whatever their place.
    addTodo("ListLater", "2025-08-01 09:00:00", "L1");
    addTodo("ListNextSunday", "2025-06-22 00:00:00");
    addTodo("ListSaturday", "2025-06-21 23:59:59", "L1");
    addTodo("ListSunday", "2025-06-15 00:00:00");
    addTodo("ListBefore", "2025-06-14 23:59:59");
    addTodo("ListDeleted", "2025-06-20 09:00:00", QString(), 1);
    // Type 3 has a name in the seed and type 99 has none, so the second item must still be
    // delivered, with an empty ItemType. The third is deleted.
    addItem("I1", "ListSunday", 3, true);
    addItem("I2", "ListSunday", 99, false);
    addItem("I3", "ListSunday", 1, false, 1);

    DayWeekDAO().getEventsReminderForDayWeek(kWeek);
    const auto week = onlyAnswer(DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS);
    ASSERT_TRUE(week);
    // Events come sorted by start, then lists sorted by start. ListSunday therefore follows
    // Saturday although it starts six days earlier.
    EXPECT_EQ(ids(week->resultArr),
        QStringList({ "UntilSunday", "NullPlace", "IntoSunday", "Saturday", "ListSunday",
            "ListSaturday" }));

    // Position 2 is IntoSunday. Its start must come back as 22:00 in the clock's zone, not shifted
    // as if the stored text were UTC.
    const QVariantMap event = week->resultArr.at(2).toMap();
    EXPECT_EQ(event["EventReminderType"].toString(), "Event");
    EXPECT_EQ(event["StartDate"].toDateTime(),
        QDateTime(QDate(2025, 6, 14), QTime(22, 0), Clock::zone()));

    const QVariantMap list = week->resultArr.at(4).toMap();
    const QDateTime listDate(QDate(2025, 6, 15), QTime(0, 0), Clock::zone());
    // These columns make a list look like an event, so that the week can treat both alike: all
    // three dates equal the list's own date. The stored StartTime of 09:00 must not show through.
    const std::pair<const char *, QVariant> computed[] = {
        { "EventReminderType", "TODO" },
        { "StartDate", listDate },
        { "EndDate", listDate },
        { "UntilDate", listDate },
        { "FrequencyID", 1 },
        { "StartTime", "00:00:00 PM" },
        { "EndTime", "00:00:00 PM" },
        { "TodoTitle", "List ListSunday" },
    };
    for (const auto &[column, value] : computed)
        EXPECT_EQ(list[column], value) << column;
    const QVariantList items = list["TodoItems"].toList();
    ASSERT_EQ(items.size(), 2); // the deleted one left out
    QStringList kinds;
    for (const QVariant &i : items)
        kinds << i.toMap()["UTodoItemID"].toString() + ":" + i.toMap()["ItemType"].toString();
    // Sorted here because the order of items within a list is not part of what this test fixes.
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({ "I1:Bills", "I2:" }));
    EXPECT_TRUE(week->resultArr.at(5).toMap()["TodoItems"].toList().isEmpty());
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

// The answer holds only rows that can fall in the week, and the week shows
// what every stored row spread over it shows: series begun up to twenty
// years before, of every code, from month ends and leap days, running past
// or ending inside the weeks looked at.
TEST_F(DayWeekDAOTest, WeekAnswerShowsWhatEveryStoredRowShows)
{
    // A fixed seed gives the same sequence of numbers in each run, so a failing week can be
    // reproduced.
    quint32 seed = 4242;
    auto next = [&seed](quint32 below) {
        // The unsigned product wraps modulo 2^32 by design. The low bits of such a generator
        // repeat after short periods, so eight of them are dropped before the remainder is taken.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const QTimeZone zone = Clock::zone();
    const char *weekdayLists[] = { "0", "3", "6", "1,3,5", "2,0", "" };
    QVariantList stored;
    int minute = 0;
    for (int code = 0; code <= 16; ++code) {
        for (int n = 0; n < 30; ++n) {
            const QDate firstOfMonth(2005 + int(next(21)), 1 + int(next(12)), 1);
            // A third of the rows ask for day 28 to 31, and the minimum below cuts that to the
            // length of the month: day 31 in February 2025 becomes the 28th. Leap-day rows take 29
            // February of 2004, 2008 and so on up to 2024.
            const int day = n % 3 == 0 ? 28 + int(next(4)) : 1 + int(next(28));
            const QDate start = n % 10 == 1
                ? QDate(2004 + 4 * int(next(6)), 2, 29)
                : firstOfMonth.addDays(std::min(day, firstOfMonth.daysInMonth()) - 1);
            // Distinct starts: the order of equal ones is free.
            ++minute;
            // The counter runs to 17 x 30 = 510, which is 08:30, so it never wraps past midnight
            // and no two events share a time of day.
            const QDateTime s(start, QTime(minute / 60 % 24, minute % 60), zone);
            // Some rows of code 5 last 40 days, longer than a month, so that they reach over whole
            // weeks. The others last one hour, or one or two days more.
            const QDateTime e = code == 5 && n % 4 == 0 ? s.addDays(40)
                                                        : s.addSecs(qint64(next(3)) * 86400 + 3600);
            // Every third series runs until 2100; the rest stop 30 to 7029 days after their start,
            // so many of them end inside the span of weeks looked at.
            const QDateTime u = n % 3 == 0 ? QDateTime(QDate(2100, 1, 1), QTime(0, 0), zone)
                                           : s.addDays(30 + qint64(next(7000)));
            const QString id = QStringLiteral("E%1-%2").arg(code).arg(n);
            // The same values go into this map and into the table. The keys are the column names,
            // so the expansion can read a stored row and an answered row in the same way.
            const QVariantMap row {
                { "EventReminderType", n % 2 ? "Event" : "Reminder" },
                { "EventReminderTitle", "Title " + id },
                { "UEventReminderID", id },
                { "StartDate", s },
                { "EndDate", e },
                { "UntilDate", code == 1 ? s : u },
                { "FrequencyID", code },
                // Leap-day series step a year at a time, to meet 1 March.
                { "FrequencyValue", n % 10 == 1 ? 1 : 1 + int(next(12)) },
                { "SelectedWeekDays", weekdayLists[next(quint32(std::size(weekdayLists)))] },
            };
            stored.append(row);
            exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
                 "EventReminderTitle, StartDate, EndDate, UntilDate, FrequencyID, "
                 "FrequencyValue, SelectedWeekDays, isDeleted) VALUES (?, 'N1', ?, ?, ?, ?, ?, "
                 "?, ?, ?, 0)",
                { id, row["EventReminderType"], row["EventReminderTitle"], s, e, row["UntilDate"],
                    code, row["FrequencyValue"], row["SelectedWeekDays"] });
        }
    }
    for (int n = 0; n < 60; ++n) {
        const QDate due = QDate(2020, 1, 1).addDays(qint64(next(7 * 365)));
        const QString id = QStringLiteral("T%1").arg(n);
        const QDateTime at(due, QTime(0, 0), zone);
        addTodo(id, due.toString(Qt::ISODate) + " 00:00:00");
        addItem(id + "-1", id, 1, n % 2 == 0);
        // Written by hand with the columns the DAO computes for a list, because the expansion of
        // the full set needs them too. The item carries just its Status.
        stored.append(QVariantMap { { "EventReminderType", "TODO" }, { "TodoTitle", "List " + id },
            { "UTodoID", id }, { "StartDate", at }, { "EndDate", at }, { "UntilDate", at },
            { "FrequencyID", 1 },
            { "TodoItems", QVariantList { QVariantMap { { "Status", n % 2 == 0 } } } } });
    }

    // Weeks holding 29 February, 1 March, month starts and ends, a year's
    // turn, and a spread of others.
    QList<QDate> sundays { QDate(2024, 2, 25), QDate(2021, 2, 28), QDate(2022, 2, 27),
        QDate(2025, 2, 23), QDate(2025, 3, 30), QDate(2025, 8, 31), QDate(2025, 12, 28),
        QDate(2100, 1, 3) };
    // Steps of 77 days from a Sunday stay on Sundays while moving through the months and seasons.
    for (QDate d(2019, 1, 6); d < QDate(2028, 1, 1); d = d.addDays(7 * 11))
        sundays << d;
    int shown = 0;
    for (const QDate &sunday : sundays) {
        SCOPED_TRACE(sunday.toString(Qt::ISODate).toStdString());
        // onlyAnswer accepts one answer at most, so the previous week's has to go first.
        answers.clear();
        DayWeekDAO().getEventsReminderForDayWeek(sunday.toString(Qt::ISODate));
        const auto week = onlyAnswer(DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS);
        ASSERT_TRUE(week);
        const QDateTime now(sunday.addDays(3), QTime(12, 0), zone);
        // Both expansions get the same week, the same Wednesday noon as "now" and the same zone,
        // so a difference can only come from the rows. The DAO may deliver a row that shows
        // nothing, but leaving out one that shows something fails here.
        const auto expected = WeekExpansion::expand(stored, sunday, now, zone).rows;
        EXPECT_EQ(WeekExpansion::expand(week->resultArr, sunday, now, zone).rows, expected);
        shown += int(expected.size());
        // Nothing that starts after the week or ended before it.
        for (const QVariant &r : week->resultArr) {
            const QVariantMap m = r.toMap();
            EXPECT_LT(m["StartDate"].toDateTime().date(), sunday.addDays(7))
                << ids({ r }).join("").toStdString();
        }
    }
    // Two empty results are equal as well; without this bound the comparison could pass while
    // showing nothing.
    EXPECT_GT(shown, 200); // the weeks are not empty
}

// A screen waiting for its week needs an answer even when there is nothing in it, so an empty list
// is required here and not silence.
TEST_F(DayWeekDAOTest, WeekWithNothingToShowStillAnswersWithAnEmptyList)
{
    struct Case
    {
        const char *name;
        const char *weekStart;
        // Three of the cases with rows pass a week start that is no plain date. "2025-06-15 00:00"
        // would include both rows dated 20 June if its date part were used, so the empty list
        // shows that the whole text was turned down.
        bool withRows;
    } cases[] = {
        { "empty database", "2025-06-15", false },
        { "everything before the week", "2030-01-05", true },
        { "no week start", "", true },
        { "not a date", "next week", true },
        { "date with a time", "2025-06-15 00:00", true },
    };
    addEvent("E", "2025-06-20 09:00:00", "2025-06-20 10:00:00", "2025-06-20 09:00:00");
    addTodo("T", "2025-06-20 09:00:00");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.withRows) {
            exec("DELETE FROM EventReminder");
            exec("DELETE FROM Todo");
        }
        answers.clear();
        DayWeekDAO().getEventsReminderForDayWeek(QString::fromLatin1(c.weekStart));
        const auto week = onlyAnswer(DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS);
        ASSERT_TRUE(week);
        EXPECT_TRUE(week->resultArr.isEmpty()) << ids(week->resultArr).join(",").toStdString();
        // The rows are put back because the cases after this one rely on them to make an empty
        // answer mean something.
        if (!c.withRows) {
            addEvent("E", "2025-06-20 09:00:00", "2025-06-20 10:00:00", "2025-06-20 09:00:00");
            addTodo("T", "2025-06-20 09:00:00");
        }
    }
}

// Opening something that is deleted or unknown gives no answer at all, unlike the week request,
// which then sends an empty list.
TEST_F(DayWeekDAOTest, OpeningAnItemAnswersOnlyWithALiveOne)
{
    addEvent("E", "2025-06-20 09:00:00", "2025-06-20 10:00:00", "2025-06-20 09:00:00");
    addEvent("EDel", "2025-06-20 09:00:00", "2025-06-20 10:00:00", "2025-06-20 09:00:00", QString(),
        "Reminder", 1);
    addEvent("EPlace", "2025-06-20 09:00:00", "2025-06-20 10:00:00", "2025-06-20 09:00:00", "L1");
    addTodo("T", "2025-06-20 09:00:00");
    addItem("T1", "T", 1, false);
    addItem("T2", "T", 1, true, 1);
    // This list is alive but its one item is deleted, and TDel is the reverse: a deleted list with
    // a live item. Neither may be opened.
    addTodo("TNoLiveItem", "2025-06-20 09:00:00");
    addItem("X1", "TNoLiveItem", 1, false, 1);
    addTodo("TDel", "2025-06-20 09:00:00", QString(), 1);
    addItem("D1", "TDel", 1, false);

    struct Case
    {
        const char *id;
        bool todo;
        const char *answered; // "" for no answer
    } cases[] = {
        { "E", false, "E" },
        { "EPlace", false, "EPlace" }, // the place filter is the week's only
        { "EDel", false, "" },
        { "Missing", false, "" },
        { "T", true, "T" },
        { "TNoLiveItem", true, "" },
        { "TDel", true, "" },
        { "Missing", true, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + (c.todo ? " list" : " event"));
        answers.clear();
        const QString mode
            = c.todo ? DayWeekDAO::OPEN_TODO_POPUP : DayWeekDAO::OPEN_EVENT_REMINDER_POPUP;
        if (c.todo)
            DayWeekDAO().openTodo(c.id);
        else
            DayWeekDAO().openEvtRem(c.id);
        const auto opened = onlyAnswer(mode);
        // Tests the first character, so an empty string stands for "no answer expected".
        if (!*c.answered) {
            EXPECT_FALSE(opened);
            continue;
        }
        ASSERT_TRUE(opened);
        ASSERT_EQ(ids(opened->resultArr), QStringList({ c.answered }));
        if (c.todo) {
            const QVariantMap list = opened->resultArr.first().toMap();
            // T2 is deleted and must not come along with its live neighbour.
            EXPECT_EQ(ids(list["TodoItems"].toList()), QStringList({ "T1" }));
            EXPECT_FALSE(list.contains("EventReminderType")); // no computed columns here
        }
    }
    // Not finding an item is an ordinary outcome and must not be shown to the user as an error.
    EXPECT_TRUE(toasts().isEmpty());
}

// One table to break and one request that has to fail on it. The request is a plain function
// pointer, so the lambdas given for it cannot capture and use constants such as kWeek instead.
struct FailureCase
{
    const char *table;
    void (*request)();
    QLatin1StringView mode;
};

class DayWeekDAOFailureTest : public DayWeekDAOTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(DayWeekDAOFailureTest, FailingStatementToastsAndAnswersNothing)
{
    // The rows go in before the table is broken, since the inserts need it. They also give the
    // later steps something to work on: items are of interest only once a list has been found.
    addEvent("E", "2025-06-20 09:00:00", "2025-06-20 10:00:00", "2025-06-20 09:00:00");
    addTodo("T", "2025-06-20 09:00:00");
    addItem("T1", "T", 1, false);
    breakTable(GetParam().table);
    GetParam().request();
    EXPECT_FALSE(onlyAnswer(GetParam().mode));
    // Exactly one toast means that the chain stops at the failing statement instead of going on
    // and reporting again.
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first(), "DayWeek DAO Error...no such table: " + QString(GetParam().table))
        << toasts().first().toStdString();
}

// The week request appears three times because it reads three tables, and a failure in any of them
// must end it the same way.
INSTANTIATE_TEST_SUITE_P(EveryStep, DayWeekDAOFailureTest,
    testing::Values(
        FailureCase { "EventReminder", [] { DayWeekDAO().getEventsReminderForDayWeek(kWeek); },
            DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS },
        FailureCase { "Todo", [] { DayWeekDAO().getEventsReminderForDayWeek(kWeek); },
            DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS },
        FailureCase { "ToDoItems", [] { DayWeekDAO().getEventsReminderForDayWeek(kWeek); },
            DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS },
        FailureCase { "EventReminder", [] { DayWeekDAO().openEvtRem("E"); },
            DayWeekDAO::OPEN_EVENT_REMINDER_POPUP },
        FailureCase {
            "ToDoItems", [] { DayWeekDAO().openTodo("T"); }, DayWeekDAO::OPEN_TODO_POPUP }));

// The week screen drops answers of weeks it left and stops waiting on a
// failure: the answer names its week, a failing step calls back once.
TEST_F(DayWeekDAOTest, WeekAnswerNamesItsWeekAndAFailingStepCallsBackOnce)
{
    addTodo("T", "2025-06-20 09:00:00");
    addItem("T1", "T", 1, false);
    int failed = 0;
    DayWeekDAO().getEventsReminderForDayWeek(kWeek, [&failed] { ++failed; });
    const auto week = onlyAnswer(DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS);
    ASSERT_TRUE(week);
    // The answer carries the week start as it was passed in, so a receiver can compare it with the
    // week it is showing now.
    EXPECT_EQ(week->selContextID, kWeek);
    EXPECT_EQ(failed, 0);

    // The last step, then the first.
    for (const char *table : { "ToDoItems", "EventReminder" }) {
        SCOPED_TRACE(table);
        answers.clear();
        // Counted against the value before the request, so each round must add exactly one call,
        // whatever the earlier ones added.
        const int before = failed;
        breakTable(table);
        DayWeekDAO().getEventsReminderForDayWeek(kWeek, [&failed] { ++failed; });
        EXPECT_FALSE(onlyAnswer(DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS));
        EXPECT_EQ(failed, before + 1);
    }
}

// Neither week read scans its table: the events come by the place index
// (bound to no place), the lists by the date index, already in order.
TEST_F(DayWeekDAOTest, WeekReadsUseTheirIndexes)
{
    struct Read
    {
        QString sql;
        QVariantList params;
        QString expected;
        // False for the events: the place index does not deliver them by StartDate, so SQLite
        // sorts them itself. In idxTodoStart the date follows isDeleted, which is held to one
        // value, so the lists come out sorted.
        bool inOrder; // no sort of its own
    } reads[] = {
        { "SELECT * FROM EventReminder WHERE isDeleted = 0 AND (UntilDate >= ? OR EndDate >= ?) "
          "AND (UContextID IS NULL OR UContextID = '') ORDER BY StartDate",
            { kWeek, kWeek }, "SEARCH EventReminder USING INDEX idxEventReminderContext", false },
        { "SELECT * FROM Todo WHERE isDeleted = 0 AND StartDate >= ? ORDER BY StartDate", { kWeek },
            "SEARCH Todo USING INDEX idxTodoStart (isDeleted=? AND StartDate>?)", true },
    };
    for (const auto &[sql, params, expected, inOrder] : reads) {
        QStringList plan;
        for (const auto &r : query("EXPLAIN QUERY PLAN " + sql, params))
            plan << r["detail"].toString();
        const QString text = plan.join("|");
        EXPECT_TRUE(text.contains(expected)) << text.toStdString();
        // SCAN in a plan means the whole table is read. The word boundary keeps other tables whose
        // names merely begin the same way from matching.
        EXPECT_FALSE(text.contains(QRegularExpression("SCAN (EventReminder|Todo)\\b")))
            << text.toStdString();
        if (inOrder) {
            // A temporary B-tree is how SQLite's plan shows a separate sort.
            EXPECT_FALSE(text.contains("TEMP B-TREE")) << text.toStdString();
        }
    }
}

} // namespace
