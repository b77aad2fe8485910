/*
 * Runs HomeScreenDAO against the main and the alert database and records answers and errors in the
 * order they arrive. One call starts a chain that reads notes, events, to-do lists and clues in
 * turn and, for a signed-in user, ends with two unread counts; a failing step reports and ends it.
 * Notes, events and lists stay silent when there is nothing to show, while the clue step answers
 * even with an empty list. Loading stop words, asking for items at a place and counting a group's
 * unread messages stand apart from the chain. Asynchronous calls need settle() before their
 * results are checked.
 */
#include "com/model/DataModel/HomeScreenDAO.h"

#include "clock/Clock.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/GroupDAO.h"
#include "support/MainDbFixture.h"

namespace {

// Later than the event dates that addEvent writes, so those events are long past and a filter for
// coming events would show. Berlin is two hours ahead of UTC on this day.
const QDateTime kNow = QDateTime::fromString("2025-06-15T10:20:30Z", Qt::ISODate);

// Every answer and error of the bus in the order heard: the Mode of an answer,
// "ON_ERROR" for a failure.
class HomeScreenDAOTest : public MainDbFixture
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };
    QStringList heard;
    // The texts of the failures, kept apart from heard, which only marks where in the sequence a
    // failure came.
    QStringList errors;
    // AppModel is one object for the whole process, so the address found before the test is put
    // back afterwards.
    QString savedEmail;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // The unread counts read ShareHistory from the alert database, a separate file from the
        // one that holds the notes.
        createAlertDatabase();
        // The seed's sample note and its items stay out of the counts.
        for (const char *table : { "Notes", "NotebookXReference", "NoteAttachment", "EventReminder",
                 "Todo", "ToDoItems", "NoteRecommendation" })
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
        auto &bus = TovraEvent::getInstance();
        bus.addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                // An event that carries another kind of data gives null here and leaves no entry
                // in heard.
                if (const auto *d = e.dataAs<OptionDataClass>())
                    heard << d->Mode;
            });
        // The marker is added before the data is examined, so a failure without an ErrorDataClass
        // still shows in heard, though it leaves no text in errors.
        bus.addEventListener(TovraEvent::ON_ERROR, &listener, [this](const TovraAbstractEvent &e) {
            heard << QStringLiteral("ON_ERROR");
            if (const auto *d = e.dataAs<ErrorDataClass>())
                errors << d->strErrorMsg;
        });
        // The address is saved before it is cleared. Tests start signed out, because an empty
        // address is what keeps the chain from asking for the counts.
        savedEmail = AppModel::getInstance().gcmRegisteredEmailID;
        AppModel::getInstance().gcmRegisteredEmailID.clear();
    }

    void TearDown() override
    {
        AppModel::getInstance().gcmRegisteredEmailID = savedEmail;
        MainDbFixture::TearDown();
    }

    // Signing in means no more here than having a non-empty address in AppModel, which is enough
    // to add the two counts to the chain.
    static void signIn(bool on)
    {
        AppModel::getInstance().gcmRegisteredEmailID
            = on ? QStringLiteral("ana@example.org") : QString();
    }

    void alertExec(const QString &sql, const QVariantList &params = {})
    {
        // Opens the alert file by its path on a connection of its own. A failed ASSERT leaves only
        // this helper, not the calling test, which then goes on with incomplete data.
        SqliteConnection alert;
        ASSERT_TRUE(alert.open(DatabaseConnectionManager::alertDatabasePath()));
        ASSERT_TRUE(alert.run(sql, params)) << alert.errorText().toStdString();
    }

    void addShare(int viewed, const QString &shareType, const QString &kind)
    {
        // Static, so ids keep rising through all cases and tests of one run and cannot collide,
        // even where rows are left in place.
        static int n = 0;
        alertExec("INSERT INTO ShareHistory (ShareHistoryID, ShareType, NotificationType, "
                  "isViewed) VALUES (?, ?, ?, ?)",
            { QStringLiteral("S%1").arg(++n), shareType, kind, viewed });
    }

    void addEvent(const QString &id, const QString &modifiedUtc, const QString &place = {},
        const QString &placeName = {}, const QString &kind = QStringLiteral("Event"),
        int isDeleted = 0)
    {
        // The columns do not all hold what they are called: the place id goes into UContextID and
        // the place name into SelectedWeekDays. The event's own dates are fixed in 2019, so the
        // order in the answers can come only from modifiedUtc. Without a place argument the item
        // is bound to no place.
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, StartDate, EndDate, UntilDate, SelectedWeekDays, "
             "CreatedDateTime, LastModifiedDateTime, isDeleted) "
             "VALUES (?, 'N1', ?, ?, ?, '2019-03-01 09:00:00', '2019-03-01 10:00:00', "
             "'2019-03-01 09:00:00', ?, '2019-02-01 08:00:00', ?, ?)",
            { id, place, kind, QStringLiteral("Title ") + id, placeName, modifiedUtc, isDeleted });
    }

    void addTodo(const QString &id, const QString &createdUtc, int isDeleted = 0)
    {
        // The one time goes into both columns, so these rows cannot tell which of them sorts the
        // lists. The failure cases below show that the list query needs CreatedDateTime.
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isDeleted) VALUES (?, 'N1', ?, '2025-06-20 00:00:00', ?, ?, ?)",
            { id, QStringLiteral("List ") + id, createdUtc, createdUtc, isDeleted });
    }

    void addTodoItem(const QString &id, const QString &listId, int typeId, int isDeleted = 0)
    {
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isDeleted) "
             "VALUES (?, ?, ?, ?, 0, '2025-06-01 00:00:00', '2025-06-01 00:00:00', ?)",
            { id, listId, QStringLiteral("Item ") + id, typeId, isDeleted });
    }

    void addClue(const QString &id, const QString &modifiedUtc, int isDeleted = 0)
    {
        // No creation time is stored. The answer still has a CreatedDateTime, which is filled from
        // LastModifiedDateTime.
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, RecommendationType, "
             "Url, LastModifiedDateTime, isDeleted) VALUES (?, 'N1', 'Web', 'https://x.org', ?, ?)",
            { id, modifiedUtc, isDeleted });
    }

    // One of everything the chain reads.
    void seedOneOfEach()
    {
        // The rows that follow name N1 as their note.
        addNote("N1", "2025-06-10 08:00:00");
        addEvent("E1", "2025-06-10 08:00:00");
        addTodo("T1", "2025-06-10 08:00:00");
        addClue("C1", "2025-06-10 08:00:00");
    }

    void runChain(HomeScreenDAO &dao)
    {
        // This only starts the chain. The later steps run while settle() waits, each one begun
        // after the step before it has finished.
        dao.getRecentNotes();
        settle();
    }

    // Returns the rows of the latest answer with this mode. No answer and an answer without rows
    // look the same here, so tests that care about the difference check heard or the number of
    // answers.
    QVariantList rowsOf(const QString &mode) const
    {
        const auto found = answersFor(mode);
        return found.isEmpty() ? QVariantList() : found.last().data.resultArr;
    }
};

TEST_F(HomeScreenDAOTest, ChainAnswersInOrderWithCountsOnlyWhenSignedIn)
{
    // The order of both lists is part of the check. The second mode name speaks of next week, but
    // a test below shows that no date limits the events.
    const QStringList sections = { "GET_RECENT_NOTES", "GET_NEXT_WEEK_EVENTS_REMINDERS",
        "GET_RECENT_TODO", "GET_RECENT_RECOMMENDATIONS" };
    const QStringList counts = { "CHAT_MSG_COUNT", "SHARED_NOTE_COUNT" };
    struct Case
    {
        const char *name;
        bool stored;
        bool signedIn;
        QStringList expected;
    };
    const QList<Case> cases = {
        { "empty, signed out", false, false, { "GET_RECENT_RECOMMENDATIONS" } },
        { "empty, signed in", false, true, QStringList { "GET_RECENT_RECOMMENDATIONS" } + counts },
        { "stored, signed out", true, false, sections },
        { "stored, signed in", true, true, sections + counts },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rows of the previous case have to go first.
        exec("DELETE FROM Notes");
        exec("DELETE FROM NotebookXReference");
        exec("DELETE FROM EventReminder");
        exec("DELETE FROM Todo");
        exec("DELETE FROM NoteRecommendation");
        if (c.stored)
            seedOneOfEach();
        signIn(c.signedIn);
        heard.clear();
        answers.clear();
        HomeScreenDAO dao;
        runChain(dao);
        EXPECT_EQ(heard, c.expected);
        if (!c.stored) {
            EXPECT_TRUE(rowsOf("GET_RECENT_RECOMMENDATIONS").isEmpty());
        }
        if (c.signedIn) {
            // A count of zero is still sent as one row holding 0, so the receiver can clear a
            // number it showed before.
            EXPECT_EQ(
                rowsOf("CHAT_MSG_COUNT"), QVariantList({ QVariantMap { { "ChatMsgCount", 0 } } }));
            EXPECT_EQ(rowsOf("SHARED_NOTE_COUNT"),
                QVariantList({ QVariantMap { { "SharedNotesCount", 0 } } }));
        }
    }
}

TEST_F(HomeScreenDAOTest, RecentNotesAreTheFourLastChangedAsSummaryRows)
{
    // N1 to N5 are changed on 1 to 5 June, and GONE is marked as deleted. After N1 is moved to 12
    // June the order is N1, N5, N4, N3, and N2 falls outside the limit of four.
    for (int i = 1; i <= 5; ++i)
        addNote(QStringLiteral("N%1").arg(i), QStringLiteral("2025-06-0%1 08:00:00").arg(i));
    addNote("GONE", "2025-06-09 08:00:00", "1", 0, 1);
    // An old note edited last comes first: the order is by change, not creation.
    exec("UPDATE Notes SET LastModifiedDateTime = '2025-06-12 08:00:00' WHERE UNoteID = 'N1'");
    // The letter takes two bytes in UTF-8. Cutting the text after 59 bytes would split a letter,
    // so the expected 59 of them show that characters are counted.
    const QString longText = QString(100, QChar(u'é'));
    addAttachment("Q1", "N1", "QuickNote", longText, "", "2025-06-12 08:00:00");
    addAttachment("P1", "N1", "PICTURE", "", "pic1.jpg", "2025-06-12 07:00:00");
    addAttachment("V1", "N1", "VIDEO", "", "vid1.mp4", "2025-06-12 07:30:00");
    addEvent("E1", "2025-06-01 08:00:00");
    exec("UPDATE EventReminder SET UNoteID = 'N1'");

    HomeScreenDAO dao;
    runChain(dao);

    const QVariantList rows = rowsOf("GET_RECENT_NOTES");
    EXPECT_EQ(column(rows, "UNoteID"), QStringList({ "N1", "N5", "N4", "N3" }));
    const QVariantMap first = rows.value(0).toMap();
    EXPECT_EQ(first["QNoteText"].toString(), QString(59, QChar(u'é')));
    // Pictures and videos compete for this one name and the later one wins: the video is from
    // 07:30, the picture from 07:00. They are still counted separately below.
    EXPECT_EQ(first["PicName"].toString(), "vid1.mp4");
    EXPECT_EQ(first["NotebookName"].toString(), "TOVRA Notebook");
    EXPECT_EQ(first["NotebookID"].toString(), "1");
    // Counts the live notes of the notebook, not the rows in the answer: N2 is included although
    // it is not listed, and GONE is not.
    EXPECT_EQ(first["NotesCount"].toInt(), 5);
    EXPECT_EQ(first["PicCount"].toInt(), 1);
    EXPECT_EQ(first["VideoCount"].toInt(), 1);
    EXPECT_EQ(first["EventCount"].toInt(), 1);
    const QDateTime modified = first["LastModifiedDateTime"].toDateTime();
    // Comparing in UTC checks the moment; the next line checks the zone in which the value is
    // handed over. A value left in UTC would pass here and give 08:00 there.
    EXPECT_EQ(modified.toUTC(), QDateTime::fromString("2025-06-12T08:00:00Z", Qt::ISODate));
    EXPECT_EQ(modified.time(), QTime(10, 0)); // Berlin summer time
}

TEST_F(HomeScreenDAOTest, RecentEventsHaveNoDateKindOrPlaceFilter)
{
    // Ended in 2019 but edited today; bound to a place; a reminder.
    addEvent("OLD", "2025-06-15 09:00:00");
    addEvent("PLACE", "2025-06-14 09:00:00", "LOC1", "Home");
    addEvent("REM", "2025-06-13 09:00:00", {}, {}, "Reminder");
    addEvent("E4", "2025-06-12 09:00:00");
    addEvent("E5", "2025-06-11 09:00:00");
    addEvent("DEL", "2025-06-16 09:00:00", {}, {}, "Event", 1);

    HomeScreenDAO dao;
    runChain(dao);

    const QVariantList rows = rowsOf("GET_NEXT_WEEK_EVENTS_REMINDERS");
    // DEL has the latest change but is marked as deleted, and E5 is the fifth live row, one over
    // the limit. No note exists in this test, so events do not need theirs to be listed.
    EXPECT_EQ(column(rows, "UEventReminderID"), QStringList({ "OLD", "PLACE", "REM", "E4" }));
    // Event dates are wall-clock times: the stored 09:00 stays 09:00 in Berlin. Change times are
    // treated differently, being stored in UTC and shifted on reading.
    EXPECT_EQ(rows.value(0).toMap()["StartDate"].toDateTime(),
        QDateTime(QDate(2019, 3, 1), QTime(9, 0), Clock::zone()));
}

TEST_F(HomeScreenDAOTest, RecentTodoListsCarryTheirItemsInQueryOrder)
{
    // Two lists at most are answered. EMPTY and FULL are the newest live ones, OLDEST comes third,
    // and DEL is newer than all of them but deleted.
    addTodo("OLDEST", "2025-06-01 08:00:00");
    addTodo("EMPTY", "2025-06-12 08:00:00");
    addTodo("FULL", "2025-06-10 08:00:00");
    addTodo("DEL", "2025-06-14 08:00:00", 1);
    addTodoItem("I1", "FULL", 1);
    addTodoItem("I2", "FULL", 2);
    addTodoItem("I3", "FULL", 1, 1);
    // This item belongs to a list outside the limit and must not turn up under another list.
    addTodoItem("X1", "OLDEST", 1);
    const QString firstType
        = scalar("SELECT TodoCategoryType FROM TodoItemType WHERE TodoItemTypeID = 1").toString();
    // Without this check an empty type text on both sides would pass as equal.
    ASSERT_FALSE(firstType.isEmpty());

    HomeScreenDAO dao;
    runChain(dao);

    // Lists and items come from different queries but are sent together in one answer, once the
    // items are in place.
    ASSERT_EQ(answersFor("GET_RECENT_TODO").size(), 1);
    const QVariantList lists = rowsOf("GET_RECENT_TODO");
    EXPECT_EQ(column(lists, "UTodoID"), QStringList({ "EMPTY", "FULL" }));
    // A list without items still has the key, with an empty list behind it.
    EXPECT_TRUE(lists.value(0).toMap()["TodoItems"].toList().isEmpty());
    const QVariantList items = lists.value(1).toMap()["TodoItems"].toList();
    EXPECT_EQ(column(items, "UTodoItemID"), QStringList({ "I1", "I2" }));
    EXPECT_EQ(items.value(0).toMap()["ItemType"].toString(), firstType);
}

TEST_F(HomeScreenDAOTest, TwoChainsOnOneObjectKeepTheirOwnLists)
{
    addTodo("A", "2025-06-12 08:00:00");
    addTodo("B", "2025-06-10 08:00:00");
    addTodoItem("I1", "A", 1);
    HomeScreenDAO dao;
    dao.getRecentNotes();
    // The second chain starts while the first is still under way on the same object. Lists under
    // construction must belong to their own chain; kept in the object, they could end up mixed or
    // doubled.
    dao.getRecentNotes();
    settle();
    const auto todo = answersFor("GET_RECENT_TODO");
    ASSERT_EQ(todo.size(), 2);
    for (const Answer &a : todo)
        EXPECT_EQ(column(a.data.resultArr, "UTodoID"), QStringList({ "A", "B" }));
    EXPECT_EQ(answersFor("GET_RECENT_RECOMMENDATIONS").size(), 2);
}

TEST_F(HomeScreenDAOTest, RecentCluesAreTheTwoLastChangedMarkedAsClues)
{
    addClue("C1", "2025-06-01 08:00:00");
    addClue("C2", "2025-06-03 08:00:00");
    addClue("C3", "2025-06-02 08:00:00");
    // The latest change of all, but deleted. Of the live clues C2 and C3 fit the limit of two, and
    // C1 from 1 June is left out.
    addClue("DEL", "2025-06-09 08:00:00", 1);
    HomeScreenDAO dao;
    runChain(dao);
    const QVariantList rows = rowsOf("GET_RECENT_RECOMMENDATIONS");
    EXPECT_EQ(column(rows, "URecommendationID"), QStringList({ "C2", "C3" }));
    EXPECT_EQ(rows.value(0).toMap()["AttachmentType"].toString(), "RECOMMENDATION");
    EXPECT_EQ(rows.value(0).toMap()["CreatedDateTime"].toDateTime().toUTC(),
        QDateTime::fromString("2025-06-03T08:00:00Z", Qt::ISODate));
}

TEST_F(HomeScreenDAOTest, UnreadCountsByKindOfRowAndGroupCount)
{
    struct Share
    {
        int viewed;
        const char *shareType;
        const char *kind;
    };
    struct Case
    {
        const char *name;
        QList<Share> rows;
        int groupCount;
        int chat;
        int sharedNotes;
    };
    // The chat count takes unread RECEIVED rows of any kind and adds grpMsgCount; the second count
    // takes only those of kind NOTE. In the last case one unread note and a group count of 5 give
    // 1 + 5 = 6 for chat and 1 for shared notes. Sent rows do not count even when unread.
    const QList<Case> cases = {
        { "nothing", {}, 0, 0, 0 },
        { "unread shared note counts twice", { { 0, "RECEIVED", "NOTE" } }, 0, 1, 1 },
        { "unread chat and media", { { 0, "RECEIVED", "CHAT" }, { 0, "RECEIVED", "PICTURE" } }, 0,
            2, 0 },
        { "seen or sent rows", { { 1, "RECEIVED", "NOTE" }, { 0, "SHARED", "NOTE" } }, 0, 0, 0 },
        { "group count is added", { { 0, "RECEIVED", "NOTE" } }, 5, 6, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alertExec("DELETE FROM ShareHistory");
        for (const Share &s : c.rows)
            addShare(s.viewed, s.shareType, s.kind);
        heard.clear();
        answers.clear();
        HomeScreenDAO dao;
        // The caller supplies the group count before asking; a new object starts from 0.
        dao.grpMsgCount = c.groupCount;
        // Blocking: both answers are out when the call returns, signed in or not.
        dao.getChatMsgCount();
        EXPECT_EQ(heard, QStringList({ "CHAT_MSG_COUNT", "SHARED_NOTE_COUNT" }));
        EXPECT_EQ(rowsOf("CHAT_MSG_COUNT").value(0).toMap()["ChatMsgCount"], QVariant(c.chat));
        EXPECT_EQ(rowsOf("SHARED_NOTE_COUNT").value(0).toMap()["SharedNotesCount"].toInt(),
            c.sharedNotes);
    }
}

TEST_F(HomeScreenDAOTest, ChainCountsFollowTheClueAnswerAtOnce)
{
    signIn(true);
    addShare(0, "RECEIVED", "NOTE");
    HomeScreenDAO dao;
    // The chain's own object adds nothing to the chat count.
    runChain(dao);
    EXPECT_EQ(heard,
        QStringList({ "GET_RECENT_RECOMMENDATIONS", "CHAT_MSG_COUNT", "SHARED_NOTE_COUNT" }));
    EXPECT_EQ(rowsOf("CHAT_MSG_COUNT").value(0).toMap()["ChatMsgCount"].toInt(), 1);
}

struct FailureCase
{
    const char *name;
    // Statements (";"-separated) on the main database that break only the
    // step's own query, and one on the alert database.
    const char *mainSql;
    const char *alertSql;
    // What is heard up to and including "ON_ERROR". Nothing may follow it, since a failed step
    // ends the chain.
    QStringList expected;
    const char *errorPart;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class HomeChainFailure : public HomeScreenDAOTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(HomeChainFailure, ReportsTheDatabaseTextAndEndsTheChain)
{
    const FailureCase &c = GetParam();
    signIn(true);
    // Each section has a row and the user is signed in, so an answer missing from heard can be
    // blamed on the failure and not on an empty table.
    seedOneOfEach();
    // A null pointer means that this database is left as it is.
    if (c.mainSql)
        for (const QString &sql : QString::fromLatin1(c.mainSql).split(u';'))
            exec(sql);
    if (c.alertSql)
        alertExec(QString::fromLatin1(c.alertSql));
    HomeScreenDAO dao;
    runChain(dao);
    EXPECT_EQ(heard, c.expected);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QLatin1StringView(c.errorPart)))
        << errors.first().toStdString();
    // A failure in the chain is announced on the bus alone, while GroupDAO also shows a toast.
    EXPECT_TRUE(toasts().isEmpty());
}

// kToClues is built from kToEvents, so this one has to be defined first: globals in a file are
// initialised from top to bottom.
const QStringList kToEvents = { "GET_RECENT_NOTES", "GET_NEXT_WEEK_EVENTS_REMINDERS" };
const QStringList kToClues
    = kToEvents + QStringList { "GET_RECENT_TODO", "GET_RECENT_RECOMMENDATIONS" };

// Each case must break its own step and leave the earlier ones working. The notes answer already
// reads events for its EventCount, so only one event column is removed, not the table. An index
// goes before its column because SQLite refuses to drop an indexed column. When the items fail,
// the lists already read are not sent. Dropping ShareHistory stops the chat count; removing only
// NotificationType lets that count through and stops the next.
INSTANTIATE_TEST_SUITE_P(EachStep, HomeChainFailure,
    testing::Values(FailureCase { "Notes", "DROP TABLE Notes", nullptr, { "ON_ERROR" }, "Notes" },
        FailureCase { "Events",
            "DROP INDEX idxEventReminderModified;"
            "ALTER TABLE EventReminder DROP COLUMN LastModifiedDateTime",
            nullptr, { "GET_RECENT_NOTES", "ON_ERROR" }, "LastModifiedDateTime" },
        FailureCase { "TodoLists",
            "DROP INDEX idxTodoCreated;ALTER TABLE Todo DROP COLUMN CreatedDateTime", nullptr,
            kToEvents + QStringList { "ON_ERROR" }, "CreatedDateTime" },
        FailureCase { "TodoItems", "DROP TABLE ToDoItems", nullptr,
            kToEvents + QStringList { "ON_ERROR" }, "ToDoItems" },
        FailureCase { "Clues", "DROP TABLE NoteRecommendation", nullptr,
            kToEvents + QStringList { "GET_RECENT_TODO", "ON_ERROR" }, "NoteRecommendation" },
        FailureCase { "ChatCount", nullptr, "DROP TABLE ShareHistory",
            kToClues + QStringList { "ON_ERROR" }, "ShareHistory" },
        FailureCase { "SharedNoteCount", nullptr,
            "ALTER TABLE ShareHistory DROP COLUMN NotificationType",
            kToClues + QStringList { "CHAT_MSG_COUNT", "ON_ERROR" }, "NotificationType" }),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(HomeScreenDAOTest, LocationItemsByIdsAndByExactName)
{
    // By change time the live items run W1, H1, H2, W2, W3, from 11 down to 7 June. Asking for
    // both places therefore gives the first four and drops W3. FREE is bound to no place and GONE
    // is deleted, so neither may appear.
    addEvent("H1", "2025-06-10 08:00:00", "LOC_H", "Home");
    addEvent("H2", "2025-06-09 08:00:00", "LOC_H", "Home", "Reminder");
    addEvent("W1", "2025-06-11 08:00:00", "LOC_W", "O'Brien's \"Work\"");
    addEvent("W2", "2025-06-08 08:00:00", "LOC_W", "O'Brien's \"Work\"");
    addEvent("W3", "2025-06-07 08:00:00", "LOC_W", "O'Brien's \"Work\"");
    addEvent("FREE", "2025-06-12 08:00:00");
    addEvent("GONE", "2025-06-13 08:00:00", "LOC_H", "Home", "Event", 1);
    struct Case
    {
        const char *name;
        std::function<void(HomeScreenDAO &)> ask;
        QStringList expected; // empty: no answer at all
    };
    const QList<Case> cases = {
        { "one id", [](HomeScreenDAO &d) { d.getCurrentLocationItems("LOC_H"); }, { "H1", "H2" } },
        { "empty second id", [](HomeScreenDAO &d) { d.getCurrentLocationItems("LOC_H", ""); },
            { "H1", "H2" } },
        { "two ids, four at most",
            [](HomeScreenDAO &d) { d.getCurrentLocationItems("LOC_H", "LOC_W"); },
            { "W1", "H1", "H2", "W2" } },
        { "empty id matches no unbound item",
            [](HomeScreenDAO &d) { d.getCurrentLocationItems(""); }, {} },
        { "id text is a value, not SQL",
            [](HomeScreenDAO &d) { d.getCurrentLocationItems("x' OR '1'='1"); }, {} },
        { "exact name with quotes",
            [](HomeScreenDAO &d) { d.getCurrentLocationItemsByName("O'Brien's \"Work\""); },
            { "W1", "W2", "W3" } },
        { "name case counts", [](HomeScreenDAO &d) { d.getCurrentLocationItemsByName("home"); },
            {} },
        { "empty name", [](HomeScreenDAO &d) { d.getCurrentLocationItemsByName(""); }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        heard.clear();
        HomeScreenDAO dao;
        c.ask(dao);
        settle();
        if (c.expected.isEmpty()) {
            // A place without items gets no answer, not an empty one. The check also covers
            // errors: a name whose quotes broke the statement would leave "ON_ERROR" here.
            EXPECT_TRUE(heard.isEmpty()) << heard.join(',').toStdString();
        } else {
            EXPECT_EQ(heard, QStringList({ "GET_CURRENT_LOCATION_EVENTS_REMINDERS" }));
            EXPECT_EQ(column(rowsOf("GET_CURRENT_LOCATION_EVENTS_REMINDERS"), "UEventReminderID"),
                c.expected);
        }
    }
}

TEST_F(HomeScreenDAOTest, AReminderAtAPlaceIsInBothAnswers)
{
    // Being bound to a place does not take an item out of the recent events, so a screen that
    // shows both answers receives it twice.
    addEvent("R1", "2025-06-10 08:00:00", "LOC_H", "Home", "Reminder");
    HomeScreenDAO dao;
    runChain(dao);
    dao.getCurrentLocationItemsByName("Home");
    settle();
    EXPECT_EQ(column(rowsOf("GET_NEXT_WEEK_EVENTS_REMINDERS"), "UEventReminderID"),
        QStringList({ "R1" }));
    EXPECT_EQ(column(rowsOf("GET_CURRENT_LOCATION_EVENTS_REMINDERS"), "UEventReminderID"),
        QStringList({ "R1" }));
}

TEST_F(HomeScreenDAOTest, StopWordsReplaceTheListAndNeverGrowPastTheTable)
{
    auto &words = AppModel::getInstance().acStopWords;
    // The word list lives in AppModel and outlasts the test, so it is copied here and put back at
    // the end.
    const QList<QString> saved = words.items();
    const qsizetype tableSize = scalar("SELECT COUNT(*) FROM Stopwords").toLongLong();
    ASSERT_GT(tableSize, 0);
    words.assign({ "stale" });

    // Two objects are used because the loading mark is shared by the whole class: a load begun by
    // one also holds back the other.
    HomeScreenDAO first;
    HomeScreenDAO second;
    first.loadStopWords();
    EXPECT_TRUE(HomeScreenDAO::isLoadingStopWords());
    second.loadStopWords(); // while the first runs: not started
    first.loadStopWords();
    settle();
    EXPECT_FALSE(HomeScreenDAO::isLoadingStopWords());
    // Had one of the two refused calls run as well and appended its words, the size would be a
    // multiple of the table's.
    EXPECT_EQ(words.size(), tableSize);
    EXPECT_FALSE(words.items().contains("stale"));

    first.loadStopWords(); // a later load replaces, it does not append
    settle();
    EXPECT_EQ(words.size(), tableSize);
    EXPECT_EQ(words.items().first(), scalar("SELECT Stopword FROM Stopwords").toString());
    EXPECT_TRUE(heard.isEmpty()) << "stop words send no answer";
    words.assign(saved);
}

TEST_F(HomeScreenDAOTest, AFailedStopWordLoadReportsAndAllowsTheNext)
{
    auto &words = AppModel::getInstance().acStopWords;
    const QList<QString> saved = words.items();
    words.assign({ "kept" });
    // Renaming makes the query fail in a way that can be undone, so the same test can go on to a
    // load that works.
    exec("ALTER TABLE Stopwords RENAME TO StopwordsAway");
    HomeScreenDAO dao;
    dao.loadStopWords();
    settle();
    EXPECT_EQ(heard, QStringList({ "ON_ERROR" }));
    // The mark has to be cleared on failure too; otherwise no later load could start for the rest
    // of the process.
    EXPECT_FALSE(HomeScreenDAO::isLoadingStopWords());
    // The old words stay until new ones have been read, so a failed load does not leave the list
    // empty.
    EXPECT_EQ(words.items(), QList<QString>({ "kept" }));

    exec("ALTER TABLE StopwordsAway RENAME TO Stopwords");
    dao.loadStopWords();
    settle();
    EXPECT_EQ(words.size(), scalar("SELECT COUNT(*) FROM Stopwords").toLongLong());
    words.assign(saved);
}

TEST_F(HomeScreenDAOTest, GroupUnreadCountOnlyForAWholeNumberId)
{
    // Two columns are enough, as the count needs only isViewed. Rows a and b are unread and c has
    // been seen, which gives 2.
    alertExec("CREATE TABLE GRP_77 (GMID TEXT, isViewed BOOLEAN)");
    alertExec("INSERT INTO GRP_77 VALUES ('a', 0), ('b', 0), ('c', 1)");
    GroupDAO group;
    group.getMsgCount("77");
    // The answer is there without settle(), so the count runs within the call. Its mode differs
    // from the chain's CHAT_MSG_COUNT, though both rows use the key ChatMsgCount.
    EXPECT_EQ(heard, QStringList({ "GRP_CHAT_MSG_COUNT" }));
    EXPECT_EQ(rowsOf("GRP_CHAT_MSG_COUNT").value(0).toMap()["ChatMsgCount"].toInt(), 2);

    for (const char *id : { "", "7a", "77; DROP TABLE GRP_77", "-77", " 77" }) {
        SCOPED_TRACE(id);
        heard.clear();
        group.getMsgCount(QString::fromLatin1(id));
        // A refused id gives neither an answer nor an error, so a caller waiting for a count hears
        // nothing.
        EXPECT_TRUE(heard.isEmpty());
    }
    EXPECT_TRUE(toasts().isEmpty());

    heard.clear();
    // The id is well formed but has no table. That is a real failure and is reported twice over,
    // on the bus and as a toast.
    group.getMsgCount("78");
    EXPECT_EQ(heard, QStringList({ "ON_ERROR" }));
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("A - Group DAO Err - no such table"))
        << toasts().first().toStdString();
}

} // namespace
