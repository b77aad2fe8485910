/*
 * Checks the tag list, the items linked to a tag and the word search of ContextDAO on tables that
 * are first emptied and then filled row by row. A request returns at once and its result comes
 * later as an answer, picked out by mode and action, while failures appear as toasts. TagItems and
 * SearchAll add shared data sets on top of the base fixture, and the parameterised classes run one
 * request with varying filters or words. Expected ids are compared in order, so the creation
 * stamps in the data matter. Several tests settle and count the answers to show that a request is
 * answered once.
 */
#include "com/model/DataModel/ContextDAO.h"

#include "clock/Clock.h"
#include "com/model/DataModel/TagDAO.h"
#include "support/MainDbFixture.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// The tag items and the word search answer under this same pair. A test that makes two such
// requests has to clear the answers in between.
const QString kMode = ContextDAO::SHOW_TAG_RELATED_ITEMS;
const QString kAction = ContextDAO::CONTEXT_VIEW;

class ContextDAOTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // A clean slate: the sample notes' rows would answer too.
        for (const char *table : { "Tag", "NoteTags", "NoteAttachmentTags", "EventReminderTags",
                 "TodoItemTags", "Notes", "NoteAttachment", "EventReminder", "Todo", "ToDoItems" })
            exec(QString("DELETE FROM %1").arg(table));
    }

    // The trait goes into both FourWID and ContextualTrait; 0 stands for a tag without a kind,
    // which the list leaves out. The created and modified stamps fall on different days, so mixing
    // up the two columns would be noticed.
    void addTag(const QString &id, const QString &name, int trait = 3, int isDeleted = 0)
    {
        exec("INSERT INTO Tag (UTagID, TagName, FourWID, ContextualTrait, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, ?, ?, '2024-01-31 "
             "23:30:00.000', "
             "'2024-02-01 00:15:00.000', 0, ?)",
            { id, name, trait, trait, isDeleted });
    }

    // Table and column names come from TagDAO, so the rows land where it looks for links of that
    // kind. The link id joins item, tag and kind, which keeps it distinct when an item has several
    // tags. The last argument fills two columns: a live link is unsynced and a deleted one is
    // synced.
    void link(const QString &kind, const QString &itemId, const QString &tagId, int isDeleted = 0)
    {
        const auto l = TagDAO::linkTableFor(kind);
        exec(QString("INSERT INTO %1 (%2, %3, UTagID, LastModifiedDateTime, isSynced, isDeleted) "
                     "VALUES (?, ?, ?, '2024-01-01 00:00:00.000', ?, ?)")
                 .arg(l.table, l.idColumn, l.itemColumn),
            { itemId + tagId + kind, itemId, tagId, isDeleted, isDeleted });
    }

    // Events and reminders share one table and are told apart by the type text. The parent Note0
    // is not among the notes added here, so these items are found without it. The creation stamp
    // doubles as the modification stamp.
    void addEvent(const QString &id, const QString &type, const QString &title,
        const QString &created = "2024-03-01 10:00:00.000", int isDeleted = 0)
    {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderType, "
             "EventReminderTitle, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, 'Note0', ?, ?, ?, ?, 0, ?)",
            { id, type, title, created, created, isDeleted });
    }

    void addTodo(
        const QString &id, const QString &title, const QString &created = "2024-03-01 10:00:00.000")
    {
        exec(
            "INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime, LastModifiedDateTime, "
            "isSynced, isDeleted) VALUES (?, 'Note0', ?, ?, ?, 0, 0)",
            { id, title, created, created });
    }

    void addTodoItem(const QString &id, const QString &listId, int typeId, int isDeleted = 0)
    {
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, ?, 'item', ?, 0, '2024-03-01 10:00:00.000', '2024-03-01 10:00:00.000', 0, "
             "?)",
            { id, listId, typeId, isDeleted });
    }

    void addNote(
        const QString &id, const QString &title, const QString &created = "2024-03-01 10:00:00.000")
    {
        exec("INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, LastModifiedDateTime, "
             "isSynced, "
             "isDeleted) VALUES (?, ?, ?, ?, 0, 0)",
            { id, title, created, created });
    }

    // Title, original name and file name are separate columns, and the word search looks at all
    // three. The creation stamp is fixed, so tests that need an order set it afterwards.
    void addAttachment(const QString &id, const QString &type, const QString &title,
        const QString &original = "", const QString &file = "", int isDeleted = 0)
    {
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, "
             "OriginalFileName, FileName, CreatedDateTime, LastModifiedDateTime, isSynced, "
             "isDeleted) "
             "VALUES (?, 'Note0', ?, ?, ?, ?, '2024-03-01 10:00:00.000', '2024-03-01 "
             "10:00:00.000', 0, ?)",
            { id, type, title, original, file, isDeleted });
    }

    // The one items answer, which must come.
    QVariantList items()
    {
        const auto answer = waitFor(kMode, kAction);
        // A fatal assertion is not possible in a function that returns a value. The failure is
        // recorded here and an empty list follows, so a test that expects no items still fails
        // when no answer came.
        EXPECT_TRUE(answer.has_value());
        return answer ? answer->data.resultArr : QVariantList();
    }

    // Each row's own id: attachment, event, to-do list or note.
    static QStringList idsOf(const QVariantList &rows)
    {
        QStringList ids;
        for (const QVariant &v : rows) {
            const QVariantMap row = v.toMap();
            // The order of these columns matters. Attachments, events and to-do lists are stored
            // with the id of their note too, so UNoteID is tried last; otherwise such a row could
            // be reported as Note0.
            for (const char *column :
                { "UNoteAttachmentID", "UEventReminderID", "UTodoID", "UNoteID" }) {
                if (row.contains(column)) {
                    ids.append(row.value(column).toString());
                    break;
                }
            }
        }
        return ids;
    }

    // Gives an empty map if no row has the id. The checks that follow then fail on missing values
    // instead of reading past the end of the list.
    static QVariantMap rowWith(const QVariantList &rows, const QString &id)
    {
        for (const QVariant &v : rows)
            if (idsOf({ v }).value(0) == id)
                return v.toMap();
        return {};
    }
};

// --- The tag list -----------------------------------------------------------

TEST_F(ContextDAOTest, TagListHasOneLiveEntryPerNameWithAKind)
{
    // Five tags give two names: the two "lunch" rows are merged, trait 0 and the deleted tag are
    // left out. "monday" is added first but listed second, which shows the sorting by name.
    addTag("T1", "monday", 1);
    addTag("T2", "lunch");
    addTag("T3", "lunch"); // merged from another device
    addTag("T4", "hidden", 0);
    addTag("T5", "gone", 3, 1);

    ContextDAO().getAllTags();
    const auto answer = waitFor(ContextDAO::GET_CONTEXTS_TAG, ContextDAO::ALL_TAGS);
    ASSERT_TRUE(answer.has_value());

    QStringList names;
    for (const QVariant &v : answer->data.acTags) {
        const QVariantMap row = v.toMap();
        names.append(row["TagName"].toString());
        // Compared as a QVariant because toBool() would turn a missing Status into false as well.
        EXPECT_EQ(row["Status"], QVariant(false));
        EXPECT_EQ(row["CreatedDateTime"].toDateTime(),
            QDateTime(QDate(2024, 1, 31), QTime(23, 30), QTimeZone::utc()));
    }
    EXPECT_EQ(names, QStringList({ "lunch", "monday" }));
    EXPECT_TRUE(answer->data.resultArr.isEmpty());
}

// A screen that asks for the tags while a save is still linking its
// keywords (back at once after Done) lists the save's new tags too.
TEST_F(ContextDAOTest, TagListAskedForWhileKeywordsAreLinkedIncludesThem)
{
    // "lunch" exists already and the other two words do not. The expected list therefore checks
    // both that new tags are included and that the existing one is not doubled.
    addTag("T1", "lunch", 3);
    QList<TagClass> keywords;
    for (const char *word : { "lunch", "garden", "tulip" }) {
        TagClass tag;
        tag.TagDescription = QString::fromLatin1(word);
        tag.ContextualTrait = TagClass::EXTRACTED_TRAIT;
        keywords.append(tag);
    }
    // Despite its name this call also links the given keywords and adds tags for unknown words. It
    // is not waited for, so the tag list is requested while that work is still under way.
    TagDAO().deleteTagReference("Note1", "Notes", keywords);
    ContextDAO().getAllTags();
    const auto answer = waitFor(ContextDAO::GET_CONTEXTS_TAG, ContextDAO::ALL_TAGS);
    ASSERT_TRUE(answer.has_value());
    QStringList names;
    for (const QVariant &v : answer->data.acTags)
        names.append(v.toMap()["TagName"].toString());
    EXPECT_EQ(names, QStringList({ "garden", "lunch", "tulip" }));
    // Settling before the count would reveal an early answer followed by a second one after the
    // linking.
    settle();
    EXPECT_EQ(answers.size(), 1);
}

// A linking that stops at a failure does not hold the tag list back.
TEST_F(ContextDAOTest, TagListComesAfterALinkingStoppedByAFailure)
{
    addTag("T1", "lunch", 3);
    // Created after the "lunch" row, since the trigger refuses any further insert into Tag.
    // Linking "garden" then fails, and the list must still come, with the one tag that exists.
    exec("CREATE TRIGGER NoTags BEFORE INSERT ON Tag BEGIN SELECT RAISE(ABORT, 'no tags'); END");
    TagClass tag;
    tag.TagDescription = QStringLiteral("garden");
    tag.ContextualTrait = TagClass::EXTRACTED_TRAIT;
    TagDAO().deleteTagReference("Note1", "Notes", { tag });
    ContextDAO().getAllTags();
    const auto answer = waitFor(ContextDAO::GET_CONTEXTS_TAG, ContextDAO::ALL_TAGS);
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->data.acTags.size(), 1);
    EXPECT_EQ(answer->data.acTags.first().toMap()["TagName"].toString(), "lunch");
}

TEST_F(ContextDAOTest, FailedReadToastsAndLeavesTheRequestUnanswered)
{
    breakTable("Tag");
    ContextDAO().getAllTags();
    // The toast is awaited first because the read fails some time after the call. The settle()
    // that follows leaves room for a second toast or a late answer, neither of which may come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts().isEmpty(); }, kWaitMs));
    settle();
    EXPECT_EQ(toasts(), QStringList({ "ContextDAO Error...no such table: Tag" }));
    EXPECT_TRUE(answers.isEmpty());
}

// --- Items linked to a tag --------------------------------------------------

class TagItems : public ContextDAOTest
{
protected:
    void SetUp() override
    {
        // Monday gets live items of each kind along with some that must stay out: E2 and N2 have
        // deleted links, E3 and A2 are themselves deleted, and E9 hangs on Tuesday. T1 has one
        // live and one deleted entry, T2 none, and both lists are expected.
        ContextDAOTest::SetUp();
        addTag("Mon", "monday", 1);
        addTag("Tue", "tuesday", 1);
        addEvent("E1", "Event", "standup", "2024-03-05 10:00:00.000");
        addEvent("R1", "Reminder", "call", "2024-03-04 10:00:00.000");
        addEvent("E2", "Event", "old link");
        addEvent("E3", "Event", "deleted event", "2024-03-06 10:00:00.000", 1);
        addEvent("E9", "Event", "other tag");
        addTodo("T1", "shopping", "2024-03-05 10:00:00.000");
        addTodo("T2", "empty list", "2024-03-04 10:00:00.000");
        addTodoItem("I1", "T1", 11);
        addTodoItem("I2", "T1", 3, 1);
        // Stored just before midnight UTC: already 1 May in Tokyo.
        addNote("N1", "plans", "2024-04-30 23:30:00.000");
        addNote("N2", "old plans");
        addAttachment("A1", "QuickNote", "text");
        addAttachment("A2", "PICTURE", "deleted picture", "", "", 1);
        link("Event", "E1", "Mon");
        link("Reminder", "R1", "Mon");
        link("Event", "E2", "Mon", 1);
        link("Event", "E3", "Mon");
        link("Event", "E9", "Tue");
        link("Todo", "T1", "Mon");
        link("Todo", "T2", "Mon");
        link("Notes", "N1", "Mon");
        link("Notes", "N2", "Mon", 1);
        link("QuickNote", "A1", "Mon");
        link("PICTURE", "A2", "Mon");
    }
};

struct FilterCase
{
    const char *name;
    const char *filter;
    // The ids in the expected order; for events with reminders and for to-do lists that means the
    // newer creation stamp first.
    QStringList ids;
    // Defined as a friend inside the struct, it is found through the argument type, and GoogleTest
    // prints the case name instead of raw bytes.
    friend void PrintTo(const FilterCase &c, std::ostream *os) { *os << c.name; }
};

class TagItemsByFilter : public TagItems, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(TagItemsByFilter, ListsTheLiveLinkedItemsOfTheFilter)
{
    ContextDAO().getTagsRelatedItem("Mon", GetParam().filter);
    EXPECT_EQ(idsOf(items()), GetParam().ids);
    settle();
    // "All" collects several kinds from different tables, and they must arrive together in one
    // answer.
    EXPECT_EQ(answers.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Filters, TagItemsByFilter,
    testing::Values(FilterCase { "All", "All", { "E1", "R1", "T1", "T2", "N1", "A1" } },
        FilterCase { "Events", "Events", { "E1" } },
        FilterCase { "Reminders", "Reminders", { "R1" } },
        FilterCase { "TodoLists", "Todo Lists", { "T1", "T2" } }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(TagItems, RowsCarryTheirKindItemsAndStoredStamps)
{
    // Tokyo is nine hours ahead of UTC, so a conversion to local time would move the note's 23:30
    // on 30 April to 08:30 on 1 May.
    ScopedClock clock(
        QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone("Asia/Tokyo")), "Asia/Tokyo");
    ContextDAO().getTagsRelatedItem("Mon", "All");
    const QVariantList rows = items();

    EXPECT_EQ(rowWith(rows, "E1")["AttachmentType"].toString(), "Event");
    EXPECT_EQ(rowWith(rows, "R1")["AttachmentType"].toString(), "Reminder");

    const QVariantMap shopping = rowWith(rows, "T1");
    EXPECT_EQ(shopping["AttachmentType"].toString(), "TODO");
    const QVariantList listItems = shopping["TodoItems"].toList();
    ASSERT_EQ(listItems.size(), 1) << "the deleted item stays out";
    EXPECT_EQ(listItems[0].toMap()["UTodoItemID"].toString(), "I1");
    EXPECT_EQ(listItems[0].toMap()["ItemType"].toString(), "Grocery");
    const QVariantMap empty = rowWith(rows, "T2");
    // The key is checked before its content, because toList() on a missing entry would give an
    // empty list too. A list without entries must still carry the field.
    ASSERT_TRUE(empty.contains("TodoItems"));
    EXPECT_TRUE(empty["TodoItems"].toList().isEmpty());

    const QVariantMap note = rowWith(rows, "N1");
    // Note rows have no kind label in this request, whereas the word search labels them "Note".
    EXPECT_FALSE(note.contains("AttachmentType"));
    EXPECT_TRUE(note.contains("NotebookName"));
    // Two notes are stored and just one of them has a live link to Monday, so this 2 is not the
    // number of linked notes.
    EXPECT_EQ(note["NotesCount"].toInt(), 2);
    EXPECT_EQ(note["CreatedDateTime"].toDateTime(),
        QDateTime(QDate(2024, 4, 30), QTime(23, 30), QTimeZone::utc()))
        << "as stored, without the local-time conversion";
    EXPECT_EQ(rowWith(rows, "A1")["AttachmentType"].toString(), "QuickNote");
}

// A tag without links still gets an answer, with an empty list. That sets it apart from a failed
// read, which leaves the request unanswered.
TEST_F(TagItems, TagWithoutItemsAnswersEmpty)
{
    addTag("Sun", "sunday", 1);
    ContextDAO().getTagsRelatedItem("Sun", "All");
    const auto answer = waitFor(kMode, kAction);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->data.resultArr.isEmpty());
}

TEST_F(TagItems, NoteSavedOnAnotherWeekdayLeavesTheOldDaysItems)
{
    // link() stores live links as unsynced. This one is marked as synced first, so the change of
    // day is tested on a link in that state.
    exec("UPDATE NoteTags SET isSynced = 1 WHERE UNoteID = 'N1'");
    // "Tuesday" is written with a capital and the stored tag without one, yet the note turns up
    // under the stored tag's id, so letter case does not lead to a separate tag.
    TagDAO().deleteTagReference("N1", "Notes", { TagClass { "Tuesday", 1 } });
    settle();

    ContextDAO().getTagsRelatedItem("Mon", "All");
    EXPECT_FALSE(idsOf(items()).contains("N1"));
    // The second request answers under the same mode and action, so Monday's answer has to be gone
    // before items() waits again.
    answers.clear();
    ContextDAO().getTagsRelatedItem("Tue", "All");
    EXPECT_EQ(idsOf(items()), QStringList({ "E9", "N1" }));
}

// --- The word search --------------------------------------------------------

struct WordCase
{
    const char *name;
    const char *word;
    const char *title;
    bool found;
    friend void PrintTo(const WordCase &c, std::ostream *os) { *os << c.name; }
};

class WordSearch : public ContextDAOTest, public testing::WithParamInterface<WordCase>
{
};

// A single event is stored and just events are searched, so the result is either that one id or an
// empty answer. items() insists on the answer even when nothing is found.
TEST_P(WordSearch, MatchesOnlyTheWholeWordAsWritten)
{
    addEvent("E1", "Event", QString::fromUtf8(GetParam().title));
    ContextDAO().getTagSearchResult(QString::fromUtf8(GetParam().word), "Events");
    EXPECT_EQ(idsOf(items()), GetParam().found ? QStringList { "E1" } : QStringList {});
}

// Blanks and the ends of the title bound a word; a comma, full stop or bracket does not. As a
// pattern, "50%" would also fit "500", and "a_b" would fit "axb", so those cases show that such
// characters are taken literally. "café" finds "Café" because only the C differs in case and the é
// is the same in both.
INSTANTIATE_TEST_SUITE_P(Words, WordSearch,
    testing::Values(
        // Where the word stands.
        WordCase { "WholeText", "meeting", "Meeting", true },
        WordCase { "AtStart", "meeting", "Meeting at noon", true },
        WordCase { "InTheMiddle", "meeting", "team meeting today", true },
        WordCase { "AtEnd", "meeting", "weekly MEETING", true },
        WordCase { "WordInUpperCase", "MEETING", "team meeting today", true },
        // Not a word of its own.
        WordCase { "FollowedByComma", "meeting", "Meeting, then lunch", false },
        WordCase { "EndsWithFullStop", "meeting", "weekly meeting.", false },
        WordCase { "InBrackets", "meeting", "team (meeting) today", false },
        WordCase { "LongerWord", "meeting", "weekly meetings", false },
        WordCase { "InsideAWord", "meet", "premeeting talk", false },
        WordCase { "Empty", "meeting", "", false },
        // Pattern characters stand for themselves.
        WordCase { "PercentLiteral", "50%", "save 50% now", true },
        WordCase { "PercentIsNoWildcard", "50%", "save 500 now", false },
        WordCase { "LonePercent", "%", "any title", false },
        WordCase { "UnderscoreLiteral", "a_b", "see a_b here", true },
        WordCase { "UnderscoreIsNoWildcard", "a_b", "see axb here", false },
        WordCase { "BackslashLiteral", "a\\b", "see a\\b here", true },
        WordCase { "BackslashEscapesNothing", "a\\%", "see a% here", false },
        // Letters beyond ASCII keep their case as SQLite's UPPER() does.
        WordCase { "AccentedLowerCase", "café", "Café au lait", true }),
    [](const auto &row) { return std::string(row.param.name); });

class SearchAll : public ContextDAOTest
{
protected:
    void SetUp() override
    {
        ContextDAOTest::SetUp();
        addEvent("E1", "Event", "Budget review", "2024-03-05 10:00:00.000");
        addEvent("R1", "Reminder", "pay budget", "2024-03-04 10:00:00.000");
        addEvent("E2", "Event", "holiday");
        // N1 has the word on its own, while "budgets" in N2 is a longer word and must not match.
        addNote("N1", "Budget 2024");
        addNote("N2", "budgets");
        // The word stands in a different column for each of the first three attachments: title,
        // original name, file name. A4 has it in all three but is deleted.
        addAttachment("A1", "QuickNote", "budget");
        addAttachment("A2", "FILE", "file", "Budget plan.pdf", "x.pdf");
        addAttachment("A3", "PICTURE", "picture", "a.png", "my budget");
        addAttachment("A4", "QuickNote", "budget", "budget", "budget", 1);
        // Counts down 9, 8, 7, so A1 is the newest and A3 the oldest. The stamp text has room for
        // one digit after the 0, so the day must stay below 10.
        int day = 9;
        for (const char *id : { "A1", "A2", "A3" })
            exec("UPDATE NoteAttachment SET CreatedDateTime = ? WHERE UNoteAttachmentID = ?",
                { QString("2024-03-0%1 10:00:00.000").arg(day--), id });
        addTodo("T1", "budget", "2024-03-05 10:00:00.000");
        addTodo("T2", "groceries", "2024-03-04 10:00:00.000");
        // T2 does not contain the word and can be found only through its tag, for which it needs
        // an entry. T4 and T5 have entries as well, so what keeps them out is the deleted tag or
        // link alone.
        addTodoItem("I1", "T2", 11);
        addTodo("T3", "no items"); // tagged, but found only through its title
        addTodo("T4", "chores");
        addTodoItem("I4", "T4", 1);
        addTodo("T5", "errands");
        addTodoItem("I5", "T5", 1);
        addTag("Tb", "budget");
        addTag("Tg", "budget", 3, 1);
        link("Todo", "T2", "Tb");
        link("Todo", "T3", "Tb");
        link("Todo", "T4", "Tg"); // a deleted tag's link
        link("Todo", "T5", "Tb", 1); // a deleted link
    }
};

TEST_F(SearchAll, AnswersEventsNotesAttachmentsThenToDoLists)
{
    // The switch sits in the shared AppModel and must be set before the request; when it is off,
    // to-do lists are not searched.
    AppModel::getInstance().srchTodo = true;
    ContextDAO().getTagSearchResult("budget", "All");
    const QVariantList rows = items();

    // T1 is found by its title although it has no entries, and T2 by its tag. T3 is missing
    // because a tag alone does not bring in a list without entries.
    EXPECT_EQ(idsOf(rows), QStringList({ "E1", "R1", "N1", "A1", "A2", "A3", "T1", "T2" }));
    EXPECT_EQ(rowWith(rows, "N1")["AttachmentType"].toString(), "Note");
    EXPECT_EQ(rowWith(rows, "R1")["AttachmentType"].toString(), "Reminder");
    EXPECT_EQ(rowWith(rows, "A1")["Status"], QVariant(false));
    EXPECT_EQ(rowWith(rows, "E1")["Status"], QVariant(false));
    EXPECT_EQ(rowWith(rows, "T2")["AttachmentType"].toString(), "TODO");
    // The one entry is I1, so a list found through its tag comes with its content and not just its
    // title.
    EXPECT_EQ(rowWith(rows, "T2")["TodoItems"].toList().size(), 1);
    settle();
    EXPECT_EQ(answers.size(), 1);
}

struct ScopeCase
{
    const char *name;
    const char *filter;
    // Value given to the AppModel switch before the search.
    bool srchTodo;
    QStringList ids;
    friend void PrintTo(const ScopeCase &c, std::ostream *os) { *os << c.name; }
};

class SearchScope : public SearchAll, public testing::WithParamInterface<ScopeCase>
{
};

TEST_P(SearchScope, ListsOnlyTheFiltersKinds)
{
    // Set in each case, on or off, so that a value left in the singleton by another test has no
    // influence.
    AppModel::getInstance().srchTodo = GetParam().srchTodo;
    // Upper case here and lower case in the test above lead to the same items, so the spelling of
    // the search word does not matter for any of the kinds.
    ContextDAO().getTagSearchResult("BUDGET", GetParam().filter);
    EXPECT_EQ(idsOf(items()), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(Filters, SearchScope,
    testing::Values(
        ScopeCase { "AllWithoutToDoLists", "All", false, { "E1", "R1", "N1", "A1", "A2", "A3" } },
        ScopeCase { "Events", "Events", true, { "E1" } },
        ScopeCase { "Reminders", "Reminders", true, { "R1" } },
        ScopeCase { "TodoLists", "Todo Lists", true, { "T1", "T2" } },
        ScopeCase { "TodoListsWhileSettingIsOff", "Todo Lists", false, {} }),
    [](const auto &row) { return std::string(row.param.name); });

// "Notes" is not among the accepted filters. Nothing can be waited for in this case, so settle()
// gives a stray answer or toast time to appear before both lists are checked.
TEST_F(SearchAll, UnknownFilterStartsNothing)
{
    ContextDAO().getTagSearchResult("budget", "Notes");
    settle();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SearchAll, OneBrokenTableMetTwiceShowsOneToastAndNoAnswer)
{
    // Both the note search (its summary counts attachments) and the
    // attachment search read NoteAttachment.
    breakTable("NoteAttachment");
    // The events table is intact and has matches, but a partial result is not sent: one failed
    // part leaves the whole request unanswered. The two failures carry the same text and are shown
    // once.
    ContextDAO().getTagSearchResult("budget", "All");
    settle();
    EXPECT_EQ(toasts(), QStringList({ "ContextDAO Error...no such table: NoteAttachment" }));
    EXPECT_TRUE(answers.isEmpty());
}

} // namespace
