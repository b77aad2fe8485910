/*
 * Checks what NotebookDAO writes to the main database and what it answers, for creating, renaming,
 * deleting, counting and paging notebooks. A test seeds rows with SQL, makes a DAO call and then
 * waits, because results arrive as events or through the shared AppModel and not as return values.
 * Stored columns are then read back with plain queries, so the answer and the table are checked
 * separately. Where an event must not appear, several tests drain pending work first. The clock is
 * held at one instant, which lets stamps be compared as exact text.
 */
#include "com/model/DataModel/NotebookDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-15T10:20:30.456Z", Qt::ISODate);
// The same instant as kNow in the form the database stores: UTC, a space in place of the T,
// milliseconds kept.
const QString kNowText = "2025-06-15 10:20:30.456";

class NotebookDAOTest : public MainDbFixture
{
protected:
    // Tokyo is nine hours ahead of UTC, so a stamp written in local time by mistake would read
    // 19:20:30 and fail against kNowText.
    ScopedClock clock { kNow, "Asia/Tokyo" };

    // Both stamps are fixed well before kNow, so a test can tell a row the DAO has stamped from
    // one it left alone. Pass isSynced = 1 to see whether an operation clears the flag.
    void addNotebook(const QString &id, const QString &title, int isSynced = 0)
    {
        exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, CreatedDateTime, "
             "LastModifiedDateTime, "
             "isSynced, isDeleted) VALUES (?, 1, ?, '2025-01-01 00:00:00.000', '2025-01-01 "
             "00:00:00.000', ?, 0)",
            { id, title, isSynced });
    }

    QVariantList notebookList()
    {
        const auto a = waitFor("GET_ALL_NOTEBOOK");
        // Non-fatal on purpose: ASSERT_TRUE returns without a value and would not compile in a
        // function that returns a list. The explicit return below keeps a missing answer from
        // being dereferenced.
        EXPECT_TRUE(a.has_value());
        if (!a)
            return {};
        EXPECT_EQ(a->type, "DATE_SELECTED");
        return a->data.resultArr;
    }

    // Returns the first row whose column holds id, or an empty map. Deletion relies on the empty
    // map to prove absence, while a count read from it gives 0 and fails against the expected
    // number.
    static QVariantMap byId(const QVariantList &rows, const QString &column, const QString &id)
    {
        for (const QVariant &r : rows)
            if (r.toMap()[column].toString() == id)
                return r.toMap();
        return {};
    }
};

TEST_F(NotebookDAOTest, CreateWritesIdFlagsAndUtcStampsThenAnswersTheListWithItLast)
{
    AppModel::getInstance().deviceMACAddress = "DEV";
    NotebookDAO().createNotebook("Travel");
    const QVariantList list = notebookList();
    // Two notebooks exist before the test adds its own, hence three here and in NotebookCount
    // below.
    ASSERT_EQ(list.size(), 3);
    const QVariantMap last = list.last().toMap();
    EXPECT_EQ(last["NotebookTitle"].toString(), "Travel");
    EXPECT_EQ(last["NotebooksNoteCount"].toInt(), 0);
    EXPECT_EQ(last["NotebookCount"].toInt(), 3);
    // The list drops the 456 milliseconds that the table keeps. QDateTime equality compares
    // instants, so 19:20:30 in Tokyo matches 10:20:30 UTC.
    EXPECT_EQ(last["CreatedDateTime"].toDateTime(), kNow.addMSecs(-456))
        << "local time, to the second";

    const auto rows = query("SELECT * FROM Notebook WHERE NotebookTitle = 'Travel'");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0]["UBookID"].toString().startsWith("DEV"));
    // Three characters of "DEV" followed by 36 more.
    EXPECT_EQ(rows[0]["UBookID"].toString().size(), 3 + 36);
    EXPECT_EQ(rows[0]["UserID"].toInt(), 1);
    EXPECT_EQ(rows[0]["isSynced"].toInt(), 0);
    EXPECT_EQ(rows[0]["isDeleted"].toInt(), 0);
    EXPECT_EQ(rows[0]["CreatedDateTime"].toString(), kNowText);
    EXPECT_EQ(rows[0]["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_TRUE(answersFor("", "NOTEBOOK_CHANGED").isEmpty());
}

TEST_F(NotebookDAOTest, CreateFromTheNoteEditorAnswersNotebookChangedOnly)
{
    Stage stage;
    // The name of the screen on the stack decides which answer createNotebook gives; with
    // "CreateNoteView" there it sends the new notebook's title and id instead of the list.
    stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    NotebookDAO().createNotebook("Work");
    const auto changed = waitFor("", "NOTEBOOK_CHANGED");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->type, "Tovra_Event");
    EXPECT_EQ(changed->data.selContextName, "Work");
    EXPECT_EQ(changed->data.selContextID,
        scalar("SELECT UBookID FROM Notebook WHERE NotebookTitle = 'Work'").toString());
    // An absent event proves nothing while work is still pending, so the queue is emptied before
    // looking for the list answer.
    ASSERT_TRUE(drain());
    EXPECT_TRUE(answersFor("GET_ALL_NOTEBOOK").isEmpty());
}

TEST_F(NotebookDAOTest, RenameWritesTitleStampAndFlagAndAnswersTheList)
{
    // Starts as synced, so the 0 expected below can only come from the rename.
    addNotebook("B", "Old", 1);
    NotebookDAO().updateNotebook("New", "B");
    const QVariantMap b = byId(notebookList(), "UBookID", "B");
    EXPECT_EQ(b["NotebookTitle"].toString(), "New");
    const auto row = query("SELECT * FROM Notebook WHERE UBookID = 'B'").value(0);
    EXPECT_EQ(row["isSynced"].toInt(), 0);
    EXPECT_EQ(row["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_EQ(row["CreatedDateTime"].toString(), "2025-01-01 00:00:00.000");
    EXPECT_TRUE(answersFor("", "NOTEBOOK_CHANGED").isEmpty());
}

// One row of the deletion test. A notebook that was never synced disappears from the table (0 rows
// left); a synced one stays as a single row marked deleted and unsynced.
struct DeleteCase
{
    const char *name;
    int isSynced;
    int rowsLeft; // of the notebook
};

class NotebookDeletion : public NotebookDAOTest, public testing::WithParamInterface<DeleteCase>
{
};

TEST_P(NotebookDeletion, MovesItsNotesToTheBuiltInNotebook)
{
    addNotebook("B", "Trips", GetParam().isSynced);
    addNote("n1", "2025-05-01 10:00:00.000", "B", 1);
    addNote("n2", "2025-05-02 10:00:00.000", "B", 1);
    // A control note in another notebook: its link must keep both its notebook and its synced
    // flag.
    addNote("other", "2025-05-03 10:00:00.000", "2", 1);
    NotebookDAO().deleteNotebook("B");
    const QVariantList list = notebookList();
    EXPECT_TRUE(byId(list, "UBookID", "B").isEmpty());
    EXPECT_EQ(byId(list, "UBookID", "1")["NotebooksNoteCount"].toInt(), 4)
        << "two samples and the two moved";

    const auto book = query("SELECT isSynced, isDeleted FROM Notebook WHERE UBookID = 'B'");
    ASSERT_EQ(book.size(), GetParam().rowsLeft);
    if (!book.isEmpty()) {
        EXPECT_EQ(book[0]["isSynced"].toInt(), 0);
        EXPECT_EQ(book[0]["isDeleted"].toInt(), 1);
    }
    const auto links
        = query("SELECT UNoteID, UBookID, isSynced, LastModifiedDateTime FROM NotebookXReference "
                "WHERE UNoteID IN ('n1', 'n2', 'other') ORDER BY UNoteID");
    ASSERT_EQ(links.size(), 3);
    // The moved links were seeded as synced, so the cleared flag and the new stamp show that the
    // move itself is recorded as a change.
    for (int i : { 0, 1 }) {
        EXPECT_EQ(links[i]["UBookID"].toString(), "1");
        EXPECT_EQ(links[i]["isSynced"].toInt(), 0);
        EXPECT_EQ(links[i]["LastModifiedDateTime"].toString(), kNowText);
    }
    EXPECT_EQ(links[2]["UBookID"].toString(), "2");
    EXPECT_EQ(links[2]["isSynced"].toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID IN ('n1', 'n2') AND isDeleted = 0")
                  .toInt(),
        2);
    ASSERT_TRUE(drain());
    // Moving notes and removing the notebook together answer with one list, not one for each step.
    EXPECT_EQ(answersFor("GET_ALL_NOTEBOOK").size(), 1);
}

INSTANTIATE_TEST_SUITE_P(SyncStates, NotebookDeletion,
    testing::Values(DeleteCase { "NeverSynced", 0, 0 }, DeleteCase { "Synced", 1, 1 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NotebookDAOTest, CountsDropWhenASyncedNoteIsSoftDeleted)
{
    addNotebook("A", "A");
    addNote("a1", "2025-05-01 10:00:00.000", "A", 1);
    addNote("a2", "2025-05-02 10:00:00.000", "A", 1);
    // The note and its link stay in the tables, so both the notebook count and the month's
    // NoteCount have to skip deleted notes: two seeded, one counted.
    exec("UPDATE Notes SET isDeleted = 1, isSynced = 0 WHERE UNoteID = 'a1'");
    NotebookDAO().getAllNotebook();
    EXPECT_EQ(byId(notebookList(), "UBookID", "A")["NotebooksNoteCount"].toInt(), 1);
    NotebookDAO().getMonths("A");
    const auto months = waitFor("GET_ALL_NOTES_OF_NOTEBOOK");
    ASSERT_TRUE(months);
    EXPECT_EQ(months->data.resultArr.value(0)
                  .toMap()["Data"]
                  .toList()
                  .value(0)
                  .toMap()["NoteCount"]
                  .toInt(),
        1);
}

TEST_F(NotebookDAOTest, NotesOfANotebookPageBySixOnEveryDensityClass)
{
    AppModel::getInstance().deviceRes = "VERY_VERY_HIGH";
    addNotebook("A", "A");
    // Seven notes are one more than a page: the month list carries a7 to a2, and a1 is left for
    // the next read. Count and NoteCount still give the full seven.
    for (int i = 1; i <= 7; ++i)
        addNote(QString("a%1").arg(i), QString("2025-04-0%1 10:00:00.000").arg(i), "A");
    addNote("elsewhere", "2025-04-08 10:00:00.000", "2");
    NotebookDAO().getMonths("A");
    const auto months = waitFor("GET_ALL_NOTES_OF_NOTEBOOK");
    ASSERT_TRUE(months);
    EXPECT_EQ(months->data.selContextID, "A");
    ASSERT_EQ(months->data.resultArr.size(), 1);
    const QVariantList first = months->data.resultArr[0].toMap()["Data"].toList();
    ASSERT_EQ(first.size(), 6);
    EXPECT_EQ(first[0].toMap()["UNoteID"].toString(), "a7");
    EXPECT_EQ(first[0].toMap()["Count"].toInt(), 7);
    EXPECT_EQ(first[0].toMap()["NoteCount"].toInt(), 7);
    EXPECT_EQ(first[0].toMap()["NotebookName"].toString(), "A");

    QObject owner;
    int raised = 0;
    AppModel::getInstance().addEventListener(
        AppModelEvent::LOAD_MORE, &owner, [&](const AppModelEvent &) { ++raised; });
    // Raised before the call because the wait below watches for it to drop; if it were already
    // false, the wait would end before the page arrived.
    AppModel::getInstance().loadingData = true;
    NotebookDAO().getNoteOfNotebook("A", "2025-04", 6);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
    EXPECT_EQ(raised, 1);
    ASSERT_EQ(AppModel::getInstance().Moredata.size(), 1);
    const QVariantMap seventh = AppModel::getInstance().Moredata[0].toMap();
    EXPECT_EQ(seventh["UNoteID"].toString(), "a1");
    EXPECT_EQ(seventh["CreatedDateTime"].toDateTime(),
        QDateTime::fromString("2025-04-01T10:00:00Z", Qt::ISODate));
}

// Notes of a notebook sharing stamps across page boundaries, among notes of
// another notebook: read on from the last row held or counted, every page
// continues the one before, and a note deleted after it was shown leaves no
// other one out of the pages read on.
TEST_F(NotebookDAOTest, PagesReadOnFromTheLastRowHeldContinueTheMonthInOneOrder)
{
    addNotebook("A", "A");
    QStringList expected;
    for (int i = 0; i < 20; ++i) {
        // Since 7 and 20 share no factor, the ids a00 to a19 each occur once but out of insertion
        // order, so sorting by id cannot pass for the right order.
        const QString id = QString("a%1").arg(i * 7 % 20, 2, 10, QChar('0'));
        // Four notes share each stamp, from the 20th down to the 16th. Pages of six therefore
        // break inside a group: the first ends two notes into the 19th.
        const QString stamp = QString("2025-04-%1 10:00:00.000").arg(20 - i / 4);
        addNote(id, stamp, "A");
        addNote("b" + id, stamp, "2");
        // Inserting at the group's start reverses it: a00, a07, a14, a01 go in and the expected
        // list begins a01, a14, a07, a00.
        expected.insert(i / 4 * 4, id); // newest stamp first, its later note first
    }
    NotebookDAO().getMonths("A");
    const auto months = waitFor("GET_ALL_NOTES_OF_NOTEBOOK");
    ASSERT_TRUE(months);
    const QStringList first = column(data(months->data.resultArr.value(0)), "UNoteID");
    ASSERT_EQ(first, expected.mid(0, 6));

    const auto page = [](int offset, const QString &lastHeld) {
        AppModel::getInstance().Moredata.clear();
        AppModel::getInstance().loadingData = true;
        // An empty map leaves only the offset to find the page; otherwise the last row's id is
        // passed as well.
        NotebookDAO().getNoteOfNotebook("A", "2025-04", offset,
            lastHeld.isEmpty() ? QVariantMap() : QVariantMap { { "UNoteID", lastHeld } });
        EXPECT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
        return column(AppModel::getInstance().Moredata, "UNoteID");
    };
    QStringList keyed = first;
    QStringList counted = first;
    while (keyed.size() < expected.size()) {
        const QStringList next = page(int(keyed.size()), keyed.last());
        // Stops the test on an empty page, which would otherwise keep the loop running forever.
        ASSERT_FALSE(next.isEmpty()) << keyed.size();
        keyed << next;
        counted << page(int(counted.size()), {});
    }
    EXPECT_EQ(keyed, expected);
    EXPECT_EQ(counted, expected);

    // Read on from a row of the month list, its counts with it: every column
    // as the page counted by offset brings it.
    const auto rows = [](const QVariantMap &lastHeld) {
        AppModel::getInstance().Moredata.clear();
        AppModel::getInstance().loadingData = true;
        NotebookDAO().getNoteOfNotebook("A", "2025-04", 6, lastHeld);
        EXPECT_TRUE(QTest::qWaitFor([] { return !AppModel::getInstance().loadingData; }, kWaitMs));
        return AppModel::getInstance().Moredata;
    };
    const QVariantList byOffset = rows({});
    ASSERT_EQ(byOffset.size(), 6);
    EXPECT_EQ(byOffset[0].toMap()["Count"].toInt(), 20);
    EXPECT_EQ(byOffset[0].toMap()["NoteCount"].toInt(), 20);
    EXPECT_EQ(byOffset[0].toMap()["NotesCount"].toInt(), 42) << "its 40 and the two sample notes";
    EXPECT_EQ(rows(data(months->data.resultArr.value(0)).last().toMap()), byOffset);

    // Two of the six notes already shown go, including the one read on from. Counting six into the
    // remaining 18 would start at expected[8] and lose two notes; reading on from the last row
    // must still give expected[6] first.
    exec("UPDATE Notes SET isDeleted = 1 WHERE UNoteID IN (?, ?)", { expected[2], expected[5] });
    EXPECT_EQ(page(6, expected[5]), expected.mid(6, 6));
}

TEST_F(NotebookDAOTest, EmptyNotebookAnswersItsIdWithAnEmptyMonthList)
{
    addNotebook("E", "Empty");
    NotebookDAO().getMonths("E");
    const auto months = waitFor("GET_ALL_NOTES_OF_NOTEBOOK");
    ASSERT_TRUE(months);
    EXPECT_EQ(months->data.selContextID, "E");
    // With no notes there is no month entry at all, yet the answer still names the notebook it
    // belongs to.
    EXPECT_TRUE(months->data.resultArr.isEmpty());
}

TEST_F(NotebookDAOTest, PickerListLeavesOutTheSamplesWhileTheNotebookCountsThem)
{
    addNote("mine", "2025-05-01 10:00:00.000");
    addNote("newer", "2025-05-02 10:00:00.000");
    NotebookDAO().getAllNotes();
    const auto picker = waitFor("GET_ALL_NOTES");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->type, "DATE_SELECTED");
    QStringList ids;
    for (const QVariant &r : picker->data.resultArr) {
        ids << r.toMap()["UNoteID"].toString();
        EXPECT_EQ(r.toMap()["Status"], QVariant(false));
        EXPECT_TRUE(r.toMap().contains("PicName"));
    }
    EXPECT_EQ(ids, QStringList({ "newer", "mine" }));
    NotebookDAO().getAllNotebook();
    // Notes added without a notebook land in notebook 1, so its count is the two samples plus
    // these two, while the picker lists just the two.
    EXPECT_EQ(byId(notebookList(), "UBookID", "1")["NotebooksNoteCount"].toInt(), 4);
}

TEST_F(NotebookDAOTest, FailedStatementToastsWithTheClassPrefix)
{
    breakTable("Notebook");
    NotebookDAO().updateNotebook("x", "1");
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList({ "NotebookDAO Error...no such table: Notebook" }));
    // A failed update ends with the toast and does not go on to answer the list.
    EXPECT_TRUE(answersFor("GET_ALL_NOTEBOOK").isEmpty());
}

} // namespace
