#include "com/model/DataModel/TodoListDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/TagClass.h"
#include "com/model/Class/ToDoListItem.h"
#include "support/MainDbFixture.h"

#include <QSet>
#include <QTimeZone>

namespace {

// The moment the test clock is held at. It is given in UTC; in Berlin, the clock's zone, it is
// 12:20:30.456.
const QDateTime kNow = QDateTime::fromString("2025-06-15T10:20:30.456Z", Qt::ISODate);
// Created and modified stamps are stored in UTC, so this text reads 10:20 and not the Berlin
// 12:20. A stamp written in local time would fail every comparison with it.
const QString kNowText = "2025-06-15 10:20:30.456";
// A stamp clearly older than kNow, so a test can tell a row whose stamp was rewritten from one
// that was left alone.
const QString kOld = "2025-01-02 03:04:05.000";

QVariant entry(
    const QString &title, int typeId = ToDoListItem::OTHER_ITEM_TYPE_ID, bool done = false)
{
    ToDoListItem item;
    item.ItemTitle = title;
    item.TodoItemTypeID = typeId;
    item.Status = done;
    return QVariant::fromValue(item);
}

// Makes the tag list that a request carries in acTags. The words come back from the database in
// lower case: "WEEKEND" is expected as "weekend".
QVariantList tags(const QStringList &words)
{
    QList<TagClass> out;
    for (const QString &word : words)
        out.append(TagClass { word, TagClass::EXTRACTED_TRAIT });
    return TagClass::toVariantList(out);
}

// Berlin wall-clock time. The offset follows the date, +1 hour in January and +2 in June, which
// the expected values further down depend on.
QDateTime berlin(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Berlin"));
}

// Common ground for the suites below. The helpers are public because the parameter tables use free
// functions and lambdas that receive the fixture as an argument and call them from outside the
// class.
class TodoListDAOTest : public MainDbFixture
{
public:
    using MainDbFixture::query;
    using MainDbFixture::scalar;

    // A member, so the clock is already fixed when SetUp runs and stays fixed until the fixture is
    // destroyed.
    ScopedClock clock { kNow, "Europe/Berlin" };

    void SetUp() override
    {
        // The base fixture goes first, since the statement at the end of this method needs its
        // database.
        MainDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        // New ids start with this text, which is how the tests recognise an id made by the DAO.
        model.deviceMACAddress = "DEV";
        // createTodo gets no note id in its request; the new list is expected to carry this one.
        model.noteID = "Note1";
        model.deviceRes = "HIGH";
        // Entries left by an earlier test would otherwise be stored along with this test's list.
        model.arrTodoListItems.clear();
        // The sample list would add its month to every listing.
        exec("UPDATE Todo SET isDeleted = 1");
    }

    // Writes a list row directly, bypassing the DAO. The one created argument fills both the
    // created and the modified stamp, and it also decides the month in which the list is shown.
    void addList(const QString &id, const QString &title, int isSynced,
        const QString &created = kOld, const QString &context = "Ctx", int isDeleted = 0)
    {
        exec("INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle, StartDate, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, 'Note1', ?, ?, '2025-01-05 08:00:00.000', ?, ?, ?, ?)",
            { id, context, title, created, created, isSynced, isDeleted });
    }
    // Writes an entry row directly, with both stamps at kOld. The list it names need not exist:
    // EntryRemoval uses this for an entry of a list "M" that has no row.
    void addEntry(const QString &id, const QString &todoId, const QString &title, int isSynced,
        int isDeleted = 0, int typeId = 1, int status = 0)
    {
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            { id, todoId, title, typeId, status, kOld, kOld, isSynced, isDeleted });
    }
    // Writes a tag and its link to the list. Both ids are built from the word, so a word should be
    // used once per test. The link's UTodoItemID column holds the id of the list, not of an entry.
    void addTagLink(const QString &todoId, const QString &word, int isSynced)
    {
        exec("INSERT INTO Tag (UTagID, TagName, FourWID, ContextualTrait, isSynced, isDeleted) "
             "VALUES (?, ?, 3, 3, 0, 0)",
            { "Tag" + word, word });
        exec("INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID, UTagID, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, ?, ?, ?, 0)",
            { "Link" + word, todoId, "Tag" + word, kOld, isSynced });
    }
    // The list "L" of most tests: synced, with an unsynced entry "u", a
    // synced entry "s" and an unsynced tag link "old".
    void addShoppingList()
    {
        addList("L", "Shopping", 1, "2025-06-01 09:00:00.000");
        addEntry("u", "L", "u", 0);
        addEntry("s", "L", "s", 1);
        addTagLink("L", "old", 0);
    }
    void setEntries(const QVariantList &entries)
    {
        AppModel::getInstance().arrTodoListItems = entries;
    }

    // "title type status synced/deleted" of every row of the list, in stored order.
    QStringList entriesOf(const QString &todoId)
    {
        // Sorting by rowid makes the result show the order in which rows were inserted. An
        // unsynced entry "u" of the default type, not ticked, reads "u 1 0 0/0".
        QStringList out;
        for (const auto &r :
            query("SELECT * FROM ToDoItems WHERE UTodoID = ? ORDER BY rowid", { todoId }))
            out << QString("%1 %2 %3 %4/%5")
                       .arg(r["ItemTitle"].toString(), r["TodoItemTypeID"].toString(),
                           r["Status"].toString(), r["isSynced"].toString(),
                           r["isDeleted"].toString());
        return out;
    }
    // "tag synced/deleted" of every link of the list, sorted.
    QStringList tagsOf(const QString &todoId)
    {
        QStringList out;
        for (const auto &r : query("SELECT t.TagName, l.isSynced, l.isDeleted FROM TodoItemTags l "
                                   "JOIN Tag t ON t.UTagID = l.UTagID WHERE l.UTodoItemID = ?",
                 { todoId }))
            out << QString("%1 %2/%3")
                       .arg(r["TagName"].toString(), r["isSynced"].toString(),
                           r["isDeleted"].toString());
        // The query has no ORDER BY, so the rows are sorted here to give the comparisons a fixed
        // order.
        out.sort();
        return out;
    }
    QVariantMap listRow(const QString &todoId)
    {
        // For a list that does not exist this gives an empty map instead of failing; EntryRemoval
        // reads that as "the row is gone".
        return query("SELECT * FROM Todo WHERE UTodoID = ?", { todoId }).value(0);
    }
    qsizetype refreshes() const
    {
        // Counts the answers that tell the screens to reload after a write. The tests expect
        // exactly one per stored create, update, delete or attach, none for a tick and none after
        // a failure.
        return answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size();
    }

    // Starts a create and returns before its statements are known to have run; call settle()
    // before reading rows. The new list's id is then found in AppModel's voiceItemID.
    void create(
        const QString &title, const QString &context = QString(), const QVariantList &tagList = {})
    {
        OptionDataClass request;
        request.EvtRemName = title;
        request.EvtRemDate = berlin(2025, 6, 20, 18, 0);
        request.selContextID = context;
        request.acTags = tagList;
        // The DAO is a temporary that is destroyed at the end of this statement, before settle()
        // runs, so its queued work must not depend on the object.
        TodoListDAO().createTodo(request);
    }
    // Starts an update of a stored list. A context of std::nullopt means "not given" and differs
    // from an empty string, which replaces the stored context. isSynced is the flag the caller
    // believes the list has.
    void update(const QString &todoId, const QString &title, int isSynced,
        std::optional<QString> context = std::nullopt, const QVariantList &tagList = {})
    {
        TodoListDAO::TodoRecord record;
        record.TodoID = todoId;
        record.TodoTitle = title;
        record.StartDate = berlin(2025, 6, 21, 9, 30);
        record.selContextID = std::move(context);
        record.acTags = tagList;
        TodoListDAO().updateTodo(record, isSynced);
    }

    // Triggers write every change of the lists, entries and tag links, in the
    // order the database ran them, into a journal; the journal's length is
    // taken when a write answer is heard.
    void startJournal()
    {
        // The growing key n keeps the order of the writes, and journal() sorts by it. Call
        // startJournal() after seeding, or the seed rows would be recorded as well.
        exec("CREATE TABLE Journal (n INTEGER PRIMARY KEY AUTOINCREMENT, what TEXT)");
        // For each table, the word used in the journal and an SQL expression for the row's title,
        // where %1 becomes NEW or OLD. A link holds just a tag id, so its name is looked up in
        // Tag. That row must exist when the link is written, or the text would be NULL.
        const struct
        {
            const char *table, *word, *title;
        } tables[] = {
            { "Todo", "list", "%1.TodoTitle" },
            { "ToDoItems", "entry", "%1.ItemTitle" },
            { "TodoItemTags", "link", "(SELECT TagName FROM Tag WHERE UTagID = %1.UTagID)" },
        };
        for (const auto &t : tables) {
            const QString log = "INSERT INTO Journal (what) VALUES (%1); END";
            exec(QString("CREATE TRIGGER j%1Insert AFTER INSERT ON %1 BEGIN ").arg(t.table)
                + log.arg(QString("'%1 insert ' || %2").arg(t.word, QString(t.title).arg("NEW"))));
            // An update that turns isDeleted from 0 to 1 is logged as "mark"; any other update,
            // including one to a row marked earlier, is logged as "update". This separates a row
            // kept for the sync from one that was merely edited.
            exec(QString("CREATE TRIGGER j%1Update AFTER UPDATE ON %1 BEGIN ").arg(t.table)
                + log.arg(QString("CASE WHEN NEW.isDeleted = 1 AND OLD.isDeleted = 0 THEN '%1 "
                                  "mark ' ELSE '%1 update ' END || %2")
                              .arg(t.word, QString(t.title).arg("NEW"))));
            // After a delete there is no NEW row, so the title has to come from OLD.
            exec(QString("CREATE TRIGGER j%1Delete AFTER DELETE ON %1 BEGIN ").arg(t.table)
                + log.arg(QString("'%1 delete ' || %2").arg(t.word, QString(t.title).arg("OLD"))));
        }
        // Notes how many changes were already written at the moment the answer arrives. The
        // journal has to be read inside the handler, because later writes would make the count
        // useless.
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                const auto *data = e.dataAs<OptionDataClass>();
                if (data && data->Action == "REFRESH_DATA")
                    journalAtAnswer = journal().size();
            });
    }
    QStringList journal()
    {
        QStringList out;
        for (const auto &r : query("SELECT what FROM Journal ORDER BY n"))
            out << r["what"].toString();
        return out;
    }
    // Stays at -1 when no answer was heard; otherwise it is the index in the journal of the first
    // change made after the answer.
    qsizetype journalAtAnswer = -1;
};

// --- Create -----------------------------------------------------------------

TEST_F(TodoListDAOTest, CreateStoresTheListItsEntriesInOrderAndItsTags)
{
    // One entry with its own type, one with the default and one already ticked, so type and status
    // are each seen to reach the row in more than one value.
    setEntries({ entry("Milk", 11), entry("Call mum"), entry("Pay rent", 3, true) });
    create("Saturday", "Ctx1", tags({ "Groceries", "WEEKEND" }));
    settle();

    const QString id = AppModel::getInstance().voiceItemID;
    EXPECT_TRUE(id.startsWith("DEV"));
    // Three characters for the "DEV" prefix and 36 for the rest.
    EXPECT_EQ(id.size(), 3 + 36);
    const QVariantMap list = listRow(id);
    const std::pair<const char *, QString> expected[] = {
        { "UNoteID", "Note1" },
        { "UContextID", "Ctx1" },
        { "TodoTitle", "Saturday" },
        { "StartDate", "2025-06-20 18:00:00.000" }, // local wall-clock time
        { "CreatedDateTime", kNowText },
        { "LastModifiedDateTime", kNowText },
        { "isSynced", "0" },
        { "isDeleted", "0" },
    };
    for (const auto &[column, value] : expected)
        EXPECT_EQ(list.value(column).toString(), value) << column;

    EXPECT_EQ(
        entriesOf(id), QStringList({ "Milk 11 0 0/0", "Call mum 1 0 0/0", "Pay rent 3 1 0/0" }));
    const auto rows = query("SELECT * FROM ToDoItems WHERE UTodoID = ?", { id });
    // Equal ids would collapse in the set, so a size of 3 shows that the three entries got
    // different ids.
    QSet<QString> ids;
    for (const auto &r : rows) {
        ids.insert(r["UTodoItemID"].toString());
        EXPECT_TRUE(r["UTodoItemID"].toString().startsWith("DEV"));
        EXPECT_EQ(r["CreatedDateTime"].toString(), kNowText);
        EXPECT_EQ(r["LastModifiedDateTime"].toString(), kNowText);
    }
    EXPECT_EQ(ids.size(), 3);
    // The list and its entries must not share an id either.
    EXPECT_FALSE(ids.contains(id));

    EXPECT_EQ(tagsOf(id), QStringList({ "groceries 0/0", "weekend 0/0" }));
    // The shared array is emptied once its entries are stored, so the next list does not start
    // with them.
    EXPECT_TRUE(AppModel::getInstance().arrTodoListItems.isEmpty());
    EXPECT_EQ(refreshes(), 1);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

// With no entries there is no entry statement to wait for, yet the refresh must still be sent.
TEST_F(TodoListDAOTest, CreateWithoutEntriesOrContextAnswersAtOnce)
{
    create("Empty");
    settle();
    const QString id = AppModel::getInstance().voiceItemID;
    EXPECT_EQ(listRow(id).value("UContextID").toString(), "");
    // toString() gives an empty text for NULL too, so this second check is what shows that a
    // context not given is stored as an empty string.
    EXPECT_FALSE(listRow(id).value("UContextID").isNull());
    EXPECT_TRUE(entriesOf(id).isEmpty());
    EXPECT_EQ(refreshes(), 1);
}

// --- Update -----------------------------------------------------------------

TEST_F(TodoListDAOTest, UpdateRewritesTheListAndStoresTheEditedEntriesAsNewRows)
{
    addList("L", "Shopping", 1);
    addEntry("bread", "L", "Bread", 0);
    addEntry("eggs", "L", "Eggs", 1);
    addTagLink("L", "old", 1);
    // The editor holds the stored rows it was given, edited, and new entries.
    // A row without a category counts as "Other".
    setEntries({ QVariantMap { { "UTodoItemID", "eggs" }, { "ItemTitle", "Eggs (6)" },
                     { "TodoItemTypeID", 11 }, { "Status", 1 } },
        QVariantMap { { "ItemTitle", "Jam" } }, entry("Butter", 11, true) });
    // The update is told that the list was synced; it must come out unsynced, as the edit still
    // has to be sent.
    update("L", "Weekend", 1, std::nullopt, tags({ "Brunch" }));
    settle();

    const QVariantMap list = listRow("L");
    EXPECT_EQ(list["TodoTitle"].toString(), "Weekend");
    EXPECT_EQ(list["StartDate"].toString(), "2025-06-21 09:30:00.000");
    EXPECT_EQ(list["UContextID"].toString(), "Ctx");
    EXPECT_EQ(list["UNoteID"].toString(), "Note1");
    // The row is changed in place: the created stamp stays while the modified stamp moves to the
    // clock's time.
    EXPECT_EQ(list["CreatedDateTime"].toString(), kOld);
    EXPECT_EQ(list["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_EQ(list["isSynced"].toInt(), 0);

    // Bread (never synced) is gone, the synced Eggs row stays marked for the
    // sync; the entries now stored all have new ids.
    EXPECT_EQ(entriesOf("L"),
        QStringList({ "Eggs 1 0 0/1", "Eggs (6) 11 1 0/0", "Jam 1 0 0/0", "Butter 11 1 0/0" }));
    // entriesOf() shows titles but no ids, so this checks separately that the edited Eggs entry
    // did not keep the id "eggs" on a live row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ToDoItems WHERE UTodoItemID = 'eggs' AND isDeleted = 0")
                  .toInt(),
        0);
    // The old link was synced, so it is kept as deleted and its synced flag goes from 1 to 0,
    // which leaves the removal to be sent.
    EXPECT_EQ(tagsOf("L"), QStringList({ "brunch 0/0", "old 0/1" }));
    EXPECT_TRUE(AppModel::getInstance().arrTodoListItems.isEmpty());
    EXPECT_EQ(refreshes(), 1);
}

// A row on show ticks its item while the list's update is being stored (the
// pop-up closes at once, the card shows the same items): the tick is kept,
// however far the update had got. The rows tick as the item row does: the
// shared entry first, then a write by the entry's id.
class TickDuringUpdate : public TodoListDAOTest, public testing::WithParamInterface<int>
{
};

// The update replaces each entry by a row with a new id, while the card still knows the old one. A
// tick sent for "books" must therefore end up on the replacement row, whether it comes before or
// after that row is inserted.
TEST_P(TickDuringUpdate, LandsOnTheItemsNewRow)
{
    addList("L", "Moving", 0);
    addEntry("books", "L", "Books", 0);
    addEntry("keys", "L", "Keys", 0);
    const auto shown = [](const QString &id, const QString &title) {
        return ItemRow(QVariantMap { { "UTodoItemID", id }, { "ItemTitle", title },
            { "TodoItemTypeID", 1 }, { "Status", false } });
    };
    const ItemRow books = shown("books", "Books");
    // A new item, added in the pop-up, stored with the update.
    ItemRow van(QVariantMap { { "ItemTitle", "Van" }, { "TodoItemTypeID", 15 }, { "Status", false },
        { "forDate", "" }, { "ItemID", 3 } });
    setEntries({ books.toVariant(), shown("keys", "Keys").toVariant(), van.toVariant() });
    update("L", "Moving", 0);
    // Each drain() lets the queued work advance before the ticks are made; with the parameter 0
    // they come directly after the call to update().
    for (int i = 0; i < GetParam(); ++i)
        ASSERT_TRUE(drain());
    // The loop works on copies of the rows, yet setValue() is expected to reach the entry held in
    // the shared array. Van depends on this, since no write by id is made for it.
    for (ItemRow row : { books, van }) {
        row.setValue("Status", true);
        if (!row.columns().contains("forDate"))
            TodoListDAO().updateToDoItemStatus(row.value("UTodoItemID").toString(), true);
    }
    settle();

    // List and entries were never synced, so the old rows are deleted rather than marked, and
    // exactly three rows remain. A lost tick would show as "Books 1 0 0/0".
    EXPECT_EQ(entriesOf("L"), QStringList({ "Books 1 1 0/0", "Keys 1 0 0/0", "Van 15 1 0/0" }));
}

INSTANTIATE_TEST_SUITE_P(AfterStatements, TickDuringUpdate, testing::Values(0, 1, 2, 3, 4, 5, 6));

struct ContextCase
{
    const char *name;
    // Three different inputs matter here: nothing given, an empty text, and a new context.
    std::optional<QString> given;
    const char *stored;
    friend void PrintTo(const ContextCase &c, std::ostream *os) { *os << c.name; }
};

class UpdateContext : public TodoListDAOTest, public testing::WithParamInterface<ContextCase>
{
};

// An empty context is a real value that clears the stored "Ctx"; just the missing one leaves it in
// place.
TEST_P(UpdateContext, KeepsTheStoredContextUnlessOneIsGiven)
{
    addList("L", "Shopping", 0);
    update("L", "Shopping", 0, GetParam().given);
    settle();
    EXPECT_EQ(listRow("L")["UContextID"].toString(), GetParam().stored);
    EXPECT_FALSE(listRow("L")["UContextID"].isNull());
}

INSTANTIATE_TEST_SUITE_P(Contexts, UpdateContext,
    testing::Values(ContextCase { "NoneGiven", std::nullopt, "Ctx" },
        ContextCase { "EmptyGiven", QString(""), "" },
        ContextCase { "OtherGiven", QString("Ctx2"), "Ctx2" }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Entries go by their own sync flags --------------------------------------

struct FlagCase
{
    const char *name;
    bool update; // else delete
    int listSynced;
    const char *listAfter; // "synced/deleted", empty: the row is gone
    friend void PrintTo(const FlagCase &c, std::ostream *os) { *os << c.name; }
};

// The same five entries go through update and delete, each with a synced and an unsynced list, so
// an entry treated by the list's flag instead of its own would fail one of the cases.
class EntryRemoval : public TodoListDAOTest, public testing::WithParamInterface<FlagCase>
{
};

// Whatever the list's own flag, an entry never synced is removed and a synced
// one is marked for the sync; one marked earlier keeps its mark.
TEST_P(EntryRemoval, FollowsEachEntrysOwnFlag)
{
    const FlagCase &c = GetParam();
    addList("L", "Mixed", c.listSynced);
    addEntry("never", "L", "never", 0);
    addEntry("synced", "L", "synced", 1);
    // A synced flag of 2 must count as synced as well; a comparison with exactly 1 would handle
    // this row wrongly.
    addEntry("twice", "L", "twice", 2);
    // This deletion has not been synced yet. Although its synced flag is 0 like that of "never",
    // the row must stay, or the mark would be lost.
    addEntry("marked", "L", "marked", 0, 1);
    // This deletion has already been synced, so its flag has to stay 1; resetting it to 0 would
    // put it up for sync again.
    addEntry("markedSynced", "L", "markedSynced", 1, 1);
    // Belongs to another list and shows that the removal is limited to the given one.
    addEntry("other", "M", "other", 0);

    if (c.update)
        update("L", "Mixed", c.listSynced);
    else
        TodoListDAO().deleteTodo("L", c.listSynced);
    settle();

    // "never" is missing because it was deleted outright. The two synced rows now read 0/1, and
    // the rows marked earlier keep the flags they had.
    EXPECT_EQ(entriesOf("L"),
        QStringList(
            { "synced 1 0 0/1", "twice 1 0 0/1", "marked 1 0 0/1", "markedSynced 1 0 1/1" }));
    EXPECT_EQ(entriesOf("M"), QStringList({ "other 1 0 0/0" }));
    const QVariantMap list = listRow("L");
    EXPECT_EQ(list.isEmpty() ? QString()
                             : list["isSynced"].toString() + "/" + list["isDeleted"].toString(),
        c.listAfter);
    EXPECT_EQ(refreshes(), 1);
}

// An updated list ends as 0/0 whatever its flag was. A deleted one vanishes if it was never synced
// and stays as 0/1 if it was.
INSTANTIATE_TEST_SUITE_P(ListFlags, EntryRemoval,
    testing::Values(FlagCase { "UpdateUnsyncedList", true, 0, "0/0" },
        FlagCase { "UpdateSyncedList", true, 1, "0/0" },
        FlagCase { "DeleteUnsyncedList", false, 0, "" },
        FlagCase { "DeleteSyncedList", false, 1, "0/1" }),
    [](const auto &row) { return std::string(row.param.name); });

// The link "old" was never synced and is deleted; "kept" was synced and stays behind with a
// deletion mark.
TEST_F(TodoListDAOTest, DeleteRemovesTheListsTagLinksByTheirFlags)
{
    addShoppingList();
    addTagLink("L", "kept", 1);
    TodoListDAO().deleteTodo("L", 1);
    settle();
    EXPECT_EQ(tagsOf("L"), QStringList({ "kept 0/1" }));
}

// --- Ticking and moving -----------------------------------------------------

TEST_F(TodoListDAOTest, TickingWritesStatusFlagAndStampOnlyAndAnswersNothing)
{
    // "a" is ticked, "b" is unticked, and "c" is left alone to show that the write touches just
    // the entry with the given id.
    addList("L", "Shopping", 1);
    addEntry("a", "L", "a", 1, 0, 1, 0);
    addEntry("b", "L", "b", 1, 0, 1, 1);
    addEntry("c", "L", "c", 1, 0, 1, 0);
    TodoListDAO().updateToDoItemStatus("a", true);
    TodoListDAO().updateToDoItemStatus("b", false);
    settle();

    EXPECT_EQ(entriesOf("L"), QStringList({ "a 1 1 0/0", "b 1 0 0/0", "c 1 0 1/0" }));
    EXPECT_EQ(
        scalar("SELECT LastModifiedDateTime FROM ToDoItems WHERE UTodoItemID = 'a'").toString(),
        kNowText);
    EXPECT_EQ(
        scalar("SELECT LastModifiedDateTime FROM ToDoItems WHERE UTodoItemID = 'c'").toString(),
        kOld);
    // Ticking an entry leaves the flag of the list itself alone; the entry is sent to the sync
    // through its own flag.
    EXPECT_EQ(listRow("L")["isSynced"].toInt(), 1);
    EXPECT_TRUE(answers.isEmpty());
}

// The move has to be synced, so the flag drops to 0, but the modified stamp stays at kOld and the
// entries are not touched.
TEST_F(TodoListDAOTest, AttachMovesTheListToTheNoteKeepingItsStamp)
{
    addList("L", "Voice list", 1);
    addEntry("a", "L", "a", 1);
    TodoListDAO().attachVoiceNote("L", "Note2");
    settle();

    const QVariantMap list = listRow("L");
    EXPECT_EQ(list["UNoteID"].toString(), "Note2");
    EXPECT_EQ(list["isSynced"].toInt(), 0);
    EXPECT_EQ(list["LastModifiedDateTime"].toString(), kOld);
    EXPECT_EQ(list["TodoTitle"].toString(), "Voice list");
    EXPECT_EQ(entriesOf("L"), QStringList({ "a 1 0 1/0" }));
    EXPECT_EQ(refreshes(), 1);
}

// The callback is a promise that the move is stored: it must not run when the database refuses the
// update.
TEST_F(TodoListDAOTest, AttachTellsItsCallerOnlyOnceTheMoveIsStored)
{
    const struct
    {
        const char *name;
        const char *trigger; // none: the move is stored
    } cases[] {
        { "stored", nullptr },
        { "refused",
            "CREATE TRIGGER f BEFORE UPDATE ON Todo BEGIN SELECT RAISE(ABORT, "
            "'refused'); END" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one database and one fixture, so rows, trigger, answers and recorded
        // calls are cleared between them. The trigger fires on updates, so it does not hinder this
        // delete.
        exec("DELETE FROM Todo");
        exec("DROP TRIGGER IF EXISTS f");
        answers.clear();
        bridge.clearCalls();
        addList("L", "Voice list", 0);
        if (c.trigger)
            exec(c.trigger);
        QStringList seen; // the note id stored and the refreshes heard when done ran
        // The callback captures seen by reference and runs later, so settle() has to come before
        // seen goes out of scope.
        TodoListDAO().attachVoiceNote("L", "Note2",
            [&] { seen << listRow("L")["UNoteID"].toString() << QString::number(refreshes()); });
        settle();
        if (c.trigger) {
            EXPECT_TRUE(seen.isEmpty());
            EXPECT_EQ(toasts(), QStringList({ "Todo List DAO Error...refused" }));
        } else {
            // When the callback runs, the new note id can already be read and the one refresh has
            // already been sent.
            EXPECT_EQ(seen, QStringList({ "Note2", "1" }));
            EXPECT_TRUE(toasts().isEmpty());
        }
    }
}

// --- The chains' order -------------------------------------------------------

struct ChainCase
{
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they get the
    // running fixture as their argument.
    void (*run)(TodoListDAOTest &);
    QStringList journal; // every change, in the order the database made it
    friend void PrintTo(const ChainCase &c, std::ostream *os) { *os << c.name; }
};

class ChainOrder : public TodoListDAOTest, public testing::WithParamInterface<ChainCase>
{
};

// Each statement of a chain runs after the one before it, and the answer comes
// once, after the chain's own last write; only the tag links, replaced on a
// chain of their own that answers nobody, may change after it.
TEST_P(ChainOrder, RunsEveryStatementInOrderAndAnswersOnceAtTheEnd)
{
    // The seed rows come before the journal so that it holds the operation's own writes and
    // nothing else.
    addShoppingList();
    startJournal();
    setEntries({ entry("A"), entry("B") });
    GetParam().run(*this);
    settle();

    const QStringList all = journal();
    EXPECT_EQ(all, GetParam().journal);
    EXPECT_EQ(refreshes(), 1);
    // Stops here if no answer was heard, as the index used below would still be -1.
    ASSERT_GE(journalAtAnswer, 0);
    // For the update, the list, the two removals and the two inserts make five changes, so the
    // answer may come after the fifth at the earliest. What follows can then be just "link delete
    // old" and "link insert fresh".
    for (const QString &late : all.mid(journalAtAnswer))
        EXPECT_TRUE(late.startsWith("link ")) << late.toStdString() << " after the answer";
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

// In an update the old entries go before the new ones are inserted; the other way round, the
// removal would hit the new rows too. In a delete the links go before the entries, so no change
// may follow the answer.
INSTANTIATE_TEST_SUITE_P(Operations, ChainOrder,
    testing::Values(
        ChainCase { "Create", [](TodoListDAOTest &t) { t.create("New", "", tags({ "fresh" })); },
            { "list insert New", "entry insert A", "entry insert B", "link insert fresh" } },
        ChainCase { "Update",
            [](TodoListDAOTest &t) {
                t.update("L", "Renamed", 1, std::nullopt, tags({ "fresh" }));
            },
            { "list update Renamed", "entry delete u", "entry mark s", "entry insert A",
                "entry insert B", "link delete old", "link insert fresh" } },
        ChainCase { "Delete", [](TodoListDAOTest &) { TodoListDAO().deleteTodo("L", 1); },
            { "list mark Shopping", "link delete old", "entry delete u", "entry mark s" } }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Month listing and pages --------------------------------------------------

class TodoListing : public TodoListDAOTest
{
public:
    // Asks for the months and waits for the answer. A missing answer is reported with EXPECT and
    // an empty list, because the ASSERT macros cannot be used in a function that returns a value.
    QVariantList monthList()
    {
        TodoListDAO().getMonths();
        const auto a = waitFor("GET_ALL_TODO");
        EXPECT_TRUE(a.has_value());
        if (!a)
            return {};
        EXPECT_EQ(a->type, "Tovra_Event");
        EXPECT_EQ(a->data.Action, "");
        return a->data.resultArr;
    }
};

// With no live list there is still an answer, with an empty result, so a waiting screen is not
// left hanging.
TEST_F(TodoListing, NoListAnswersAnEmptyMonthList)
{
    EXPECT_TRUE(monthList().isEmpty());
}

TEST_F(TodoListing, EachListCarriesItsCountsAndItsLiveEntries)
{
    addList("jun1", "June one", 1, "2025-06-10 08:00:00.000");
    addEntry("a", "jun1", "Apples", 0, 0, 11, 0);
    addEntry("b", "jun1", "Bills", 1, 0, 3, 1);
    addEntry("x", "jun1", "Crossed out", 0, 1);
    addList("jun2", "June two", 0, "2025-06-12 08:00:00.000");
    addList("gone", "Gone", 1, "2025-06-11 08:00:00.000", "Ctx", 1);
    // 00:30 on 1 June in Berlin, still May in UTC.
    addList("may", "May", 0, "2025-05-31 22:30:00.000");

    const QVariantList months = monthList();
    // Lets remaining work finish before the count, so that a second answer arriving late would be
    // noticed.
    ASSERT_TRUE(drain());
    EXPECT_EQ(answersFor("GET_ALL_TODO").size(), 1);
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(key(months[0]), "2025-06");
    EXPECT_EQ(key(months[1]), "2025-05");

    const QVariantList june = data(months[0]);
    // The newest list comes first, and "gone" is left out because it is marked as deleted.
    ASSERT_EQ(column(june, "UTodoID"), QStringList({ "jun2", "jun1" }));
    for (const QVariant &r : june) {
        const QVariantMap row = r.toMap();
        EXPECT_EQ(row["ItemType"].toString(), "Todo");
        EXPECT_EQ(row["Count"].toInt(), 2);
        EXPECT_EQ(row["TodoCount"].toInt(), 3);
        // The lists and their entries are read together, and the columns that serve to take them
        // apart must not reach the caller.
        EXPECT_FALSE(row.contains("listRow"));
        for (const QString &k : row.keys())
            EXPECT_FALSE(k.startsWith("entry_")) << k.toStdString();
    }
    const QVariantMap jun1 = june[1].toMap();
    EXPECT_EQ(jun1["TodoTitle"].toString(), "June one");
    EXPECT_EQ(jun1["isSynced"].toInt(), 1);
    // Stored as 08:00 UTC and handed out as 10:00 in Berlin. StartDate, checked next, is stored as
    // local time and must not be shifted.
    EXPECT_EQ(jun1["CreatedDateTime"].toDateTime(), berlin(2025, 6, 10, 10, 0));
    EXPECT_EQ(jun1["StartDate"].toDateTime(), berlin(2025, 1, 5, 8, 0)) << "wall-clock time";

    const QVariantList items = jun1["TodoItems"].toList();
    // The third entry, "x", is marked as deleted and must not appear.
    ASSERT_EQ(column(items, "UTodoItemID"), QStringList({ "a", "b" }));
    EXPECT_EQ(column(items, "ItemType"), QStringList({ "Grocery", "Bills" }));
    EXPECT_EQ(column(items, "ItemTitle"), QStringList({ "Apples", "Bills" }));
    EXPECT_EQ(column(items, "Status"), QStringList({ "0", "1" }));
    EXPECT_EQ(column(items, "isSynced"), QStringList({ "0", "1" }));
    EXPECT_EQ(column(items, "UTodoID"), QStringList({ "jun1", "jun1" }));
    EXPECT_EQ(items[0].toMap()["TodoItemTypeID"].toInt(), 11);
    EXPECT_EQ(items[0].toMap()["isDeleted"].toInt(), 0);
    // kOld is 03:04:05 UTC, one hour later in Berlin in January. berlin() takes no seconds, so the
    // 5 are added here.
    EXPECT_EQ(
        items[0].toMap()["CreatedDateTime"].toDateTime(), berlin(2025, 1, 2, 4, 4).addSecs(5));
    EXPECT_TRUE(items[0].toMap()["LastModifiedDateTime"].toDateTime().isValid());

    const QVariantMap jun2 = june[0].toMap();
    ASSERT_TRUE(jun2.contains("TodoItems"));
    // A missing value would also convert to an empty list, so the type is checked to make sure
    // that a list without entries really carries a list.
    EXPECT_EQ(jun2["TodoItems"].metaType(), QMetaType::fromType<QVariantList>());
    EXPECT_TRUE(jun2["TodoItems"].toList().isEmpty());

    const QVariantList may = data(months[1]);
    ASSERT_EQ(column(may, "UTodoID"), QStringList({ "may" }));
    // The list is filed under May, the month of its UTC stamp, although the local date checked
    // next is already 1 June. Count is per month, so it is 1 here.
    EXPECT_EQ(may[0].toMap()["Count"].toInt(), 1);
    EXPECT_EQ(may[0].toMap()["CreatedDateTime"].toDateTime(), berlin(2025, 6, 1, 0, 30));
}

struct PageCase
{
    const char *name;
    const char *deviceRes;
    int pageSize;
    friend void PrintTo(const PageCase &c, std::ostream *os) { *os << c.name; }
};

// Pages are counted in lists, not in joined rows, and their size depends on AppModel's deviceRes.
class TodoPaging : public TodoListing, public testing::WithParamInterface<PageCase>
{
public:
    // More than the larger page size of 15, so a second page exists in both cases: 7 lists are
    // left after 10, and 2 after 15.
    static constexpr int kLists = 17;
    QObject owner;
    int loadMore = 0;

    void SetUp() override
    {
        TodoListing::SetUp();
        AppModel::getInstance().deviceRes = GetParam().deviceRes;
        // Two entries each: a page limited by joined rows would hold half as
        // many lists.
        for (int i = 1; i <= kLists; ++i) {
            // Padded to two digits, giving "t01" to "t17", the same form the day needs in the date
            // below.
            const QString id = QString("t%1").arg(i, 2, 10, QChar('0'));
            addList(id, id, 0, QString("2025-06-%1 10:00:00.000").arg(i, 2, 10, QChar('0')));
            addEntry(id + "a", id, "first", 0);
            addEntry(id + "b", id, "second", 0);
        }
        // A list in another month, so that the count of the month and the total differ and the
        // order of the months can be seen.
        addList("july", "july", 0, "2025-07-01 10:00:00.000");
        AppModel::getInstance().addEventListener(
            AppModelEvent::LOAD_MORE, &owner, [this](const AppModelEvent &) { ++loadMore; });
    }
    // Further pages arrive through AppModel and not as an answer: rows in Moredata, the end of
    // loading in loadingData. The flag must be set before the call, or the wait would end at once;
    // Moredata is cleared so that old rows cannot pass for new ones.
    QVariantList page(int offset)
    {
        AppModel &model = AppModel::getInstance();
        model.Moredata.clear();
        model.loadingData = true;
        TodoListDAO().getAllTodos("2025-06", offset);
        EXPECT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
        return model.Moredata;
    }
    // The expected ids, counting down: ids(17, 8) gives "t17,t16,...,t08".
    static QString ids(int from, int to) // newest first
    {
        QStringList out;
        for (int i = from; i >= to; --i)
            out << QString("t%1").arg(i, 2, 10, QChar('0'));
        return out.join(",");
    }
    static void expectTwoEntriesEach(const QVariantList &rows)
    {
        for (const QVariant &r : rows)
            EXPECT_EQ(column(r.toMap()["TodoItems"].toList(), "ItemTitle"),
                QStringList({ "first", "second" }))
                << r.toMap()["UTodoID"].toString().toStdString();
    }
};

TEST_P(TodoPaging, FirstPagesComeWithTheMonthsFurtherPagesUntilCount)
{
    const int size = GetParam().pageSize;
    const QVariantList months = monthList();
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(key(months[0]), "2025-07");
    const QVariantList june = data(months[1]);
    // With a page size of 10 the month list brings t17 to t08 and the page at offset 10 brings t07
    // to t01. With 15 the split is t17 to t03, then t02 and t01. No list is repeated or skipped at
    // the border.
    EXPECT_EQ(column(june, "UTodoID").join(","), ids(kLists, kLists - size + 1));
    // The count stays at the month's full 17 although fewer lists were delivered, so a caller can
    // tell that more pages exist. The total adds the July list and is 18.
    EXPECT_EQ(june[0].toMap()["Count"].toInt(), kLists);
    EXPECT_EQ(june[0].toMap()["TodoCount"].toInt(), kLists + 1);
    expectTwoEntriesEach(june);

    const QVariantList more = page(size);
    EXPECT_EQ(column(more, "UTodoID").join(","), ids(kLists - size, 1));
    expectTwoEntriesEach(more);
    EXPECT_EQ(more[0].toMap()["ItemType"].toString(), "Todo");
    // Rows of further pages must be converted like those of the first one: the stamp is a
    // QDateTime and not the stored text.
    EXPECT_EQ(more[0].toMap()["CreatedDateTime"].metaType(), QMetaType::fromType<QDateTime>());
    EXPECT_EQ(loadMore, 1);

    // Offset 17 lies just past the oldest list. Loading must still end, which page() checks by
    // waiting for the flag.
    EXPECT_TRUE(page(kLists).isEmpty());
    EXPECT_EQ(loadMore, 1) << "an empty page raises nothing";
    EXPECT_FALSE(AppModel::getInstance().loadingData);
}

INSTANTIATE_TEST_SUITE_P(DensityClasses, TodoPaging,
    testing::Values(
        PageCase { "High", "HIGH", 10 }, PageCase { "VeryVeryHigh", "VERY_VERY_HIGH", 15 }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Failures -----------------------------------------------------------------

struct FailCase
{
    const char *name;
    const char *sabotage; // SQL run before the operation
    void (*run)(TodoListDAOTest &);
    const char *toast;
    void (*kept)(TodoListDAOTest &); // what the failure must leave as it was
    friend void PrintTo(const FailCase &c, std::ostream *os) { *os << c.name; }
};

// Each case breaks one statement of an operation and then checks what was stored before it and
// what was left alone after it.
class Failures : public TodoListDAOTest, public testing::WithParamInterface<FailCase>
{
};

// One toast per operation, with the database's text; the chain stops and
// nothing is answered.
TEST_P(Failures, ShowOneToastAndAnswerNothing)
{
    const FailCase &c = GetParam();
    addShoppingList();
    setEntries({ entry("A"), entry("B") });
    // Comes after the seeding, because some of these triggers would refuse the seed rows too.
    exec(c.sabotage);
    // Set as if a page were being loaded, so that the LoadMorePage case can see the failure clear
    // it.
    AppModel::getInstance().loadingData = true;
    c.run(*this);
    // Waits for the toast first and then settles, so that a second toast or a late answer would
    // still be caught by the checks below.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts().isEmpty(); }, kWaitMs));
    settle();

    EXPECT_EQ(toasts(), QStringList({ QString("Todo List DAO Error...") + c.toast }));
    EXPECT_EQ(refreshes(), 0);
    EXPECT_TRUE(answersFor("GET_ALL_TODO").isEmpty());
    c.kept(*this);
}

// RAISE(ABORT) fails the statement with the given text, which is what the toast is expected to
// show.
constexpr auto kRefuseListInsert
    = "CREATE TRIGGER f BEFORE INSERT ON Todo BEGIN SELECT RAISE(ABORT, 'refused'); END";
// Also stops the deletion of a synced list, since marking it as deleted is an update.
constexpr auto kRefuseListUpdate
    = "CREATE TRIGGER f BEFORE UPDATE ON Todo BEGIN SELECT RAISE(ABORT, 'refused'); END";
constexpr auto kRefuseEntryUpdate
    = "CREATE TRIGGER f BEFORE UPDATE ON ToDoItems BEGIN SELECT RAISE(ABORT, 'refused'); END";
// Hits rows that are really deleted; marking a synced entry is an update and still goes through.
constexpr auto kRefuseEntryDelete
    = "CREATE TRIGGER f BEFORE DELETE ON ToDoItems BEGIN SELECT RAISE(ABORT, 'refused'); END";

// After a failure the two entries the test put in are still in the shared array, and the second
// one has not been stored. Holds just for tests that begin with the entries A and B.
void keepsTheArray(TodoListDAOTest &t)
{
    EXPECT_EQ(AppModel::getInstance().arrTodoListItems.size(), 2);
    EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM ToDoItems WHERE ItemTitle = 'B'").toInt(), 0);
}

// The seeded list, its entries and its link are exactly as addShoppingList() wrote them. It serves
// the failed create too, which must not disturb a list already there.
void keepsTheList(TodoListDAOTest &t)
{
    EXPECT_EQ(t.listRow("L")["TodoTitle"].toString(), "Shopping");
    EXPECT_EQ(t.listRow("L")["isDeleted"].toInt(), 0);
    EXPECT_EQ(t.entriesOf("L"), QStringList({ "u 1 0 0/0", "s 1 0 1/0" }));
    EXPECT_EQ(t.tagsOf("L"), QStringList({ "old 0/0" }));
    keepsTheArray(t);
}

INSTANTIATE_TEST_SUITE_P(Operations, Failures,
    testing::Values(FailCase { "CreateList", kRefuseListInsert,
                        [](TodoListDAOTest &t) { t.create("New"); }, "refused", keepsTheList },
        FailCase { "CreateSecondEntry",
            "CREATE TRIGGER f BEFORE INSERT ON ToDoItems WHEN NEW.ItemTitle = 'B' "
            "BEGIN SELECT RAISE(ABORT, 'refused B'); END",
            [](TodoListDAOTest &t) { t.create("New", "", tags({ "fresh" })); }, "refused B",
            [](TodoListDAOTest &t) {
                // The id is set in AppModel even though the create did not finish. The trigger
                // lets A through and refuses B, so A stays stored: the chain stops but does not
                // undo earlier statements. The tags would come later and are not linked.
                const QString id = AppModel::getInstance().voiceItemID;
                EXPECT_EQ(t.entriesOf(id), QStringList({ "A 1 0 0/0" }));
                EXPECT_TRUE(t.tagsOf(id).isEmpty());
                keepsTheArray(t);
            } },
        FailCase { "UpdateList", kRefuseListUpdate,
            [](TodoListDAOTest &t) { t.update("L", "Renamed", 1); }, "refused", keepsTheList },
        FailCase { "UpdateEntryRemoval", kRefuseEntryUpdate,
            [](TodoListDAOTest &t) { t.update("L", "Renamed", 1, std::nullopt, tags({ "x" })); },
            "refused",
            [](TodoListDAOTest &t) {
                // The unsynced "u" was deleted before marking "s" was refused, so it is gone for
                // good. The chain ended there: neither A nor B was inserted, and the tag links
                // were not replaced.
                EXPECT_EQ(t.entriesOf("L"), QStringList({ "s 1 0 1/0" }));
                EXPECT_EQ(t.tagsOf("L"), QStringList({ "old 0/0" }));
                keepsTheArray(t);
            } },
        FailCase { "DeleteList", kRefuseListUpdate,
            [](TodoListDAOTest &) { TodoListDAO().deleteTodo("L", 1); }, "refused", keepsTheList },
        FailCase { "DeleteEntries", kRefuseEntryDelete,
            [](TodoListDAOTest &) { TodoListDAO().deleteTodo("L", 1); }, "refused",
            [](TodoListDAOTest &t) {
                // The pair's second half still marks the synced entry.
                EXPECT_EQ(t.listRow("L")["isDeleted"].toInt(), 1);
                // Deleting "u" was refused, so it is still there and unmarked, while "s" did get
                // its mark.
                EXPECT_EQ(t.entriesOf("L"), QStringList({ "u 1 0 0/0", "s 1 0 0/1" }));
            } },
        FailCase { "Tick", kRefuseEntryUpdate,
            [](TodoListDAOTest &) { TodoListDAO().updateToDoItemStatus("u", true); }, "refused",
            keepsTheList },
        FailCase { "Attach", kRefuseListUpdate,
            [](TodoListDAOTest &) { TodoListDAO().attachVoiceNote("L", "Note2"); }, "refused",
            [](TodoListDAOTest &t) { EXPECT_EQ(t.listRow("L")["UNoteID"].toString(), "Note1"); } },
        FailCase { "MonthList", "DROP TABLE TodoItemType",
            [](TodoListDAOTest &) { TodoListDAO().getMonths(); }, "no such table: TodoItemType",
            [](TodoListDAOTest &) {} },
        FailCase { "LoadMorePage", "DROP TABLE TodoItemType",
            [](TodoListDAOTest &) { TodoListDAO().getAllTodos("2025-06", 10); },
            "no such table: TodoItemType",
            [](TodoListDAOTest &) {
                // The flag must be cleared on failure as well, since a caller waiting for it to
                // drop, as page() does, would otherwise wait in vain.
                EXPECT_FALSE(AppModel::getInstance().loadingData) << "the screen may ask again";
                EXPECT_TRUE(AppModel::getInstance().Moredata.isEmpty());
            } }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
