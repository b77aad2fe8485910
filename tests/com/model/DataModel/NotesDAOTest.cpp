/*
 * Exercises the writing half of NotesDAO against SQLite: the edit transaction, creating notes of
 * several kinds, small edits, and the delete that cascades over a note's items. Most calls go
 * through a temporary DAO while the transaction outlives it, so one object may begin what another
 * commits or rolls back. The writes are queued and run later: a test takes the new id from
 * AppModel right after the create, then lets the queue run out before it looks at rows, toasts and
 * events. The fixture logs how each transaction ended, so a missing or surplus commit shows.
 */
#include "com/model/DataModel/NotesDAO.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/Class/NoteEventClass.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <memory>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);
// The same instant in the stored form, which is UTC. The fixture's zone is two hours ahead, so a
// stamp written in local time would read 12:00 and fail.
const QString kNowText = "2025-06-09 10:00:00.250";
// Older than the clock, so a write that renews a stamp can be told from one that leaves it alone.
const QString kOld = "2025-01-01 00:00:00.000";

using TransactionEnd = AsyncSqliteConnection::TransactionEnd;

// Adds a log of transaction ends, a count of alert refreshes and helpers that let queued work
// finish. An assertion on stored rows has to come after settleAll, or it looks at a database the
// writes have not reached yet.
class NotesDAOTest : public MainDbFixture
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };
    // Context object for the listener and the signal connection made in SetUp. Qt drops the
    // connection when this object is destroyed with the fixture.
    QObject owner;
    int refreshes = 0; // "GetAlerts" raised
    QList<TransactionEnd> ends;
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // Deleting a note also updates ShareHistory, which is kept in the alert database, so that
        // database has to exist as well.
        createAlertDatabase();
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = "DEV";
        // Cleared because AppModel is shared between tests. With an empty notebook id, a new note
        // is linked to the default notebook.
        model.noteID = "";
        model.notebookID = "";
        AppModel::getInstance().addEventListener(
            AppModelEvent::GET_ALERTS, &owner, [this](const AppModelEvent &) { ++refreshes; });
        QObject::connect(DataAccess::mainConnection().get(),
            &AsyncSqliteConnection::transactionEnded, &owner,
            [this](TransactionEnd how) { ends.append(how); });
    }

    void TearDown() override
    {
        stage.reset();
        MainDbFixture::TearDown();
    }

    // Every chain run out, the commits and rollbacks they end in too.
    void settleAll()
    {
        settle();
        // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
        ASSERT_TRUE(drain());
    }

    // What the connection itself knows. It can lag behind NotesDAO::isEditing(), which follows the
    // request as soon as it is made.
    bool inTransaction() { return DataAccess::mainConnection()->inTransaction(); }

    int count(const QString &table, const QString &column, const QString &id)
    {
        // Table and column names cannot be bound as parameters, so they are put into the text,
        // while the id is bound. Rows marked deleted are counted too, so 0 means the row is really
        // gone.
        return scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, column), { id })
            .toInt();
    }

    // Rows the note left behind in the tables createNote writes.
    int rowsOfNote(const QString &noteId)
    {
        // A stored plain note gives 3: its row, its notebook link and its placeholder. A complete
        // rollback gives 0.
        return count("Notes", "UNoteID", noteId) + count("NotebookXReference", "UNoteID", noteId)
            + count("NoteAttachment", "UNoteID", noteId);
    }

    QString createNote(
        const QString &kind, const QString &title = QString(), QObject *transactionOwner = nullptr)
    {
        NotesDAO(transactionOwner).createNote(kind, title);
        // Taken before settling: the id is set during the call, and a voice note clears it again
        // once its writes are done.
        const QString id = AppModel::getInstance().noteID;
        settleAll();
        return id;
    }

    // Writes the note's row alone, whereas addNote also gives the note a notebook link.
    void addNoteRow(const QString &id, int isSynced)
    {
        exec("INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, LastModifiedDateTime, "
             "isSynced, isDeleted) VALUES (?, 'Title', ?, ?, ?, 0)",
            { id, kOld, kOld, isSynced });
    }
};

// --- The edit transaction ---

TEST_F(NotesDAOTest, CreateThenDiscardLeavesNothingBehind)
{
    const QString id = createNote("CREATE_NOTE", "Shopping");
    ASSERT_TRUE(inTransaction());
    EXPECT_TRUE(NotesDAO::isEditing());
    // A different DAO object ends the transaction, so what is open cannot be kept in the object
    // that began it.
    NotesDAO().rollbackConnection();
    settleAll();
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rowsOfNote(id), 0) << "the note, its link and its placeholder go";
    EXPECT_EQ(ends, QList { TransactionEnd::RolledBack });
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(NotesDAOTest, CreateEditAndSaveCommitsOnce)
{
    const QString id = createNote("CREATE_NOTE");
    // The editor's Edit while the note's transaction is open joins it.
    NotesDAO().beginConnection();
    NoteEventClass values;
    values.noteTitle = "Groceries";
    values.noteColor = 255;
    // Done: the save and the editor's own commit, queued back to back.
    NotesDAO dao;
    dao.updateNote(id, values);
    dao.commitConnection();
    settleAll();
    EXPECT_FALSE(inTransaction());
    // The begin that joined opened no second transaction, and the two closing calls end the one
    // there is just once.
    EXPECT_EQ(ends, QList { TransactionEnd::Committed });
    const QVariantMap note = query("SELECT * FROM Notes WHERE UNoteID = ?", { id }).value(0);
    EXPECT_EQ(note["NoteTitle"].toString(), "Groceries");
    EXPECT_EQ(note["ColorCode"].toInt(), 255);
    EXPECT_EQ(note["isSynced"].toInt(), 0);
    EXPECT_EQ(rowsOfNote(id), 3) << "note, link and placeholder are stored";
    EXPECT_EQ(answersFor("ON_NOTE_SAVE", "POP_VIEW").size(), 1);
    EXPECT_EQ(toasts(), QStringList { "Note Saved..." });

    // With none open, a commit or rollback does nothing, and says nothing.
    NotesDAO().commitConnection();
    NotesDAO().rollbackConnection();
    settleAll();
    EXPECT_EQ(ends.size(), 1);
    EXPECT_EQ(toasts(), QStringList { "Note Saved..." });
}

TEST_F(NotesDAOTest, BeginTwiceOpensOneTransactionThatOneRollbackEnds)
{
    // Before the first BEGIN has answered, the connection does not know it
    // is open yet: the second begin and the rollback must judge by what was
    // asked for.
    NotesDAO().beginConnection();
    NotesDAO().beginConnection();
    EXPECT_TRUE(NotesDAO::isEditing());
    NotesDAO().rollbackConnection();
    // False at once, although the queue has not been settled yet. The next rollback relies on this
    // to see that nothing is left to end, and so adds neither a second end nor a toast.
    EXPECT_FALSE(NotesDAO::isEditing());
    NotesDAO().rollbackConnection();
    settleAll();
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(ends, QList { TransactionEnd::RolledBack });
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(NotesDAOTest, TransactionIsRolledBackWhenItsOwnerIsDestroyed)
{
    auto editor = std::make_unique<QObject>();
    // The DAO made in the helper is gone when the helper returns. The rollback hangs on the editor
    // object passed to it, which is destroyed two lines on.
    const QString id = createNote("CREATE_NOTE", "", editor.get());
    ASSERT_TRUE(inTransaction());
    editor.reset();
    EXPECT_FALSE(NotesDAO::isEditing());
    settleAll();
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rowsOfNote(id), 0);

    // Gone before its BEGIN even answered: nothing is left open either, and
    // the next note begins afresh.
    editor = std::make_unique<QObject>();
    // Called directly because the helper would settle, and the BEGIN would then have answered
    // before the owner goes.
    NotesDAO(editor.get()).createNote("CREATE_NOTE");
    const QString second = AppModel::getInstance().noteID;
    editor.reset();
    settleAll();
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(rowsOfNote(second), 0);
    // Without an owner the transaction stays open until the explicit commit. That this note gets
    // stored shows the two rollbacks left nothing in the way of a new begin.
    const QString third = createNote("QUICK_ADD_EVENT");
    EXPECT_TRUE(inTransaction());
    NotesDAO().commitConnection();
    settleAll();
    EXPECT_EQ(count("Notes", "UNoteID", third), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

// --- Creating a note ---

struct CreateCase
{
    const char *name;
    // Among these cases, CREATE_NOTE is the kind that gets a placeholder, whichever notebook is
    // chosen; the QUICK_ADD kinds get none.
    const char *kind;
    const char *notebookID; // AppModel.notebookID
    const char *linkedBook; // nullptr: a null link
    bool placeholder;
};

class CreateKinds : public NotesDAOTest, public testing::WithParamInterface<CreateCase>
{
};

TEST_P(CreateKinds, LinksTheNotebookAndWritesThePlaceholderForAPlainNote)
{
    const CreateCase &c = GetParam();
    // NB9 is a live notebook. NBX has a row but is marked deleted, so it must not be linked.
    exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted) VALUES "
         "('NB9', 1, 'Work', 0, 0), ('NBX', 1, 'Old', 1, 1)");
    // The default notebook is found by its title, not by the id "1".
    exec("UPDATE Notebook SET UBookID = 'DEF' WHERE UBookID = '1'");
    // With the default renamed to DEF, an empty id, 1 and 2 all lead to DEF, and NB9 leads to
    // itself. NB0, which has no row, and the deleted NBX give a null link.
    AppModel::getInstance().notebookID = c.notebookID;
    const QString id = createNote(c.kind);

    EXPECT_TRUE(id.startsWith("DEV"));
    EXPECT_EQ(id.size(), 3 + 36);
    EXPECT_TRUE(inTransaction());
    NotesDAO().commitConnection();
    settleAll();
    const QVariantMap note = query("SELECT * FROM Notes WHERE UNoteID = ?", { id }).value(0);
    EXPECT_EQ(note["NoteTitle"].toString(), "Untitled note");
    EXPECT_EQ(note["PDFName"].toString(), "");
    EXPECT_EQ(note["ColorCode"].toInt(), 14079702);
    EXPECT_EQ(note["CreatedDateTime"].toString(), kNowText);
    EXPECT_EQ(note["LastModifiedDateTime"].toString(), kNowText);
    EXPECT_EQ(note["isSynced"].toInt(), 0);
    EXPECT_EQ(note["isDeleted"].toInt(), 0);

    const auto links = query("SELECT * FROM NotebookXReference WHERE UNoteID = ?", { id });
    // A link row is expected even when its notebook is null. Stopping on a wrong count also keeps
    // links[0] in range.
    ASSERT_EQ(links.size(), 1);
    if (c.linkedBook)
        EXPECT_EQ(links[0]["UBookID"].toString(), c.linkedBook);
    else
        EXPECT_TRUE(links[0]["UBookID"].isNull());
    EXPECT_TRUE(links[0]["UXReferenceID"].toString().startsWith("DEV"));
    EXPECT_EQ(links[0]["isSynced"].toInt(), 0);

    const auto quick = query("SELECT * FROM NoteAttachment WHERE UNoteID = ?", { id });
    ASSERT_EQ(quick.size(), c.placeholder ? 1 : 0);
    if (c.placeholder) {
        EXPECT_EQ(quick[0]["AttachmentType"].toString(), "QuickNote");
        EXPECT_EQ(quick[0]["AttachmentTitle"].toString(), "Add Quick Text");
        EXPECT_EQ(quick[0]["OriginalFileName"].toString(), "");
        EXPECT_EQ(quick[0]["FileName"].toString(), "");
        EXPECT_EQ(quick[0]["ItemSize"].toDouble(), 0);
        EXPECT_EQ(quick[0]["CreatedDateTime"].toString(), kNowText);
        // The editor is shown the placeholder.
        EXPECT_TRUE(waitFor("NOTE_VIEW", "SHOW_ALL_ITEMS").has_value());
    }
    EXPECT_EQ(AppModel::getInstance().noteID, id);
    EXPECT_TRUE(toasts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CreateKinds,
    testing::Values(CreateCase { "PlainNoNotebook", "CREATE_NOTE", "", "DEF", true },
        CreateCase { "PlainInBuiltIn", "CREATE_NOTE", "1", "DEF", true },
        CreateCase { "OutOfSharedNotebook", "QUICK_ADD_PICTURE", "2", "DEF", false },
        CreateCase { "ChosenNotebook", "QUICK_ADD_TODO", "NB9", "NB9", false },
        CreateCase { "NotebookGone", "CREATE_NOTE", "NB0", nullptr, true },
        CreateCase { "NotebookDeleted", "QUICK_ADD_REMINDER", "NBX", nullptr, false }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NotesDAOTest, VoiceNoteTakesTheVoiceItemWithoutATransactionOfItsOwn)
{
    // The list belongs to no note yet and is already synced, so the move has to fill in the note
    // and set isSynced back to 0.
    exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime, LastModifiedDateTime, "
         "isSynced, isDeleted) VALUES ('T1', '', 'Milk', ?, ?, 1, 0)",
        { kOld, kOld });
    AppModel &model = AppModel::getInstance();
    model.voiceItemID = "T1";
    model.voiceItemType = "Todo";
    NotesDAO().createNote("VOICE", "New Todo note");
    const QString id = model.noteID;
    settleAll();
    // The voice path stores its writes without an edit transaction, so there is no commit or
    // rollback to log.
    EXPECT_FALSE(inTransaction());
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_EQ(scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { id }).toString(),
        "New Todo note");
    EXPECT_EQ(scalar("SELECT UNoteID FROM Todo WHERE UTodoID = 'T1'").toString(), id);
    EXPECT_EQ(scalar("SELECT isSynced FROM Todo WHERE UTodoID = 'T1'").toInt(), 0);
    EXPECT_EQ(count("NoteAttachment", "UNoteID", id), 0);
    // Left set, these fields would still name T1 when the next voice note is created.
    EXPECT_EQ(model.noteID, "");
    EXPECT_EQ(model.voiceItemID, "");
    EXPECT_EQ(model.voiceItemType, "");
    EXPECT_EQ(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size(), 1);
}

TEST_F(NotesDAOTest, CreateTellsItsCallerOnlyOnceEverythingIsStored)
{
    struct Case
    {
        const char *name;
        const char *kind;
        const char *trigger; // none: every write is stored
        const char *toast; // what the failure shows
        QStringList seen; // what done found stored; empty: it never ran
    };
    // Two cases succeed and two are refused, one at the note's insert and one at the list's move.
    // A refusal at either step means one toast and a callback that does not run.
    const Case cases[] {
        { "voice note and move", "VOICE", nullptr, nullptr, { "New Todo note", "moved" } },
        // Still inside the edit transaction it began: this connection sees
        // nothing of it yet.
        { "plain note", "CREATE_NOTE", nullptr, nullptr, { "", "not moved" } },
        { "voice note refused", "VOICE",
            "CREATE TRIGGER f BEFORE INSERT ON Notes BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "A - Notes DAO Err - refused", {} },
        { "voice move refused", "VOICE",
            "CREATE TRIGGER f BEFORE UPDATE ON Todo BEGIN SELECT RAISE(ABORT, 'refused'); END",
            "Todo List DAO Error...refused", {} },
    };
    exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime, LastModifiedDateTime, "
         "isSynced, isDeleted) VALUES ('T1', '', 'Milk', ?, ?, 0, 0)",
        { kOld, kOld });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the move made by the previous case, so that a "moved" cannot be a leftover.
        exec("UPDATE Todo SET UNoteID = '' WHERE UTodoID = 'T1'");
        exec("DROP TRIGGER IF EXISTS f");
        if (c.trigger)
            exec(c.trigger);
        // The toasts are compared as a whole list, so those of the previous case have to go first.
        bridge.clearCalls();
        AppModel &model = AppModel::getInstance();
        model.voiceItemID = "T1";
        model.voiceItemType = "Todo";
        // What is stored when done runs: the note's title and the list's note.
        QStringList seen;
        // Captured by reference and filled after createNote returns, before settleAll lets the
        // queued writes finish. The callback compares the list's note with it.
        QString id;
        // Each run appends two entries, so a callback that ran twice would leave four and fail the
        // comparison.
        NotesDAO().createNote(c.kind, "New Todo note", [&] {
            seen << scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { id }).toString()
                 << (scalar("SELECT UNoteID FROM Todo WHERE UTodoID = 'T1'").toString() == id
                            ? "moved"
                            : "not moved");
        });
        id = model.noteID;
        settleAll();
        // A plain note leaves its transaction open, and the next case must not start inside it. A
        // voice note has none to commit.
        if (QString(c.kind) == "CREATE_NOTE")
            NotesDAO().commitConnection();
        settleAll();
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(toasts(), c.toast ? QStringList({ c.toast }) : QStringList());
    }
}

struct FailedCreateCase
{
    const char *name;
    // Chooses the step that fails: Notes stops the create at its insert, NotebookXReference at the
    // link that goes with it.
    const char *brokenTable;
    bool editing; // the editor's transaction was open before
};

class FailedCreate : public NotesDAOTest, public testing::WithParamInterface<FailedCreateCase>
{
};

TEST_P(FailedCreate, EndsTheTransactionItBeganAndNoOther)
{
    const FailedCreateCase &c = GetParam();
    // Settling lets the editor's BEGIN run first, so the create finds an open transaction and
    // joins it.
    if (c.editing) {
        NotesDAO().beginConnection();
        settleAll();
    }
    breakTable(c.brokenTable);
    const QString id = createNote("CREATE_NOTE");
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts()[0].startsWith("A - Notes DAO Err - no such table"))
        << toasts()[0].toStdString();
    EXPECT_EQ(inTransaction(), c.editing) << "only what the create began is rolled back";
    EXPECT_EQ(NotesDAO::isEditing(), c.editing);
    // Here the test itself ends the editor's transaction, which gives the one RolledBack expected
    // below. In the other cases that entry comes from the failed create.
    if (c.editing) {
        NotesDAO().rollbackConnection();
        settleAll();
    }
    // When Notes is the broken table there is nothing to count in.
    if (QString(c.brokenTable) != "Notes") {
        EXPECT_EQ(count("Notes", "UNoteID", id), 0) << "rolled back with its link";
    }
    EXPECT_EQ(ends, QList { TransactionEnd::RolledBack });
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedCreate,
    testing::Values(FailedCreateCase { "NoteInsert", "Notes", false },
        FailedCreateCase { "NotebookLink", "NotebookXReference", false },
        FailedCreateCase { "NoteInsertWhileEditing", "Notes", true },
        FailedCreateCase { "NotebookLinkWhileEditing", "NotebookXReference", true }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Edits ---

TEST_F(NotesDAOTest, ColourAloneLeavesSyncFlagAndStampAndNotifiesOnlyWhenAsked)
{
    addNoteRow("N1", 1);
    NotesDAO().updateNoteColor(0xFF0000, "N1", false);
    settleAll();
    EXPECT_TRUE(answers.isEmpty());
    // The third argument decides whether others are told: the call with false stayed silent, and
    // this one raises a single REFRESH_DATA.
    NotesDAO().updateNoteColor(0x00FF00, "N1", true);
    settleAll();
    const QVariantMap note = query("SELECT * FROM Notes WHERE UNoteID = 'N1'").value(0);
    EXPECT_EQ(note["ColorCode"].toInt(), 0x00FF00);
    EXPECT_EQ(note["isSynced"].toInt(), 1);
    EXPECT_EQ(note["LastModifiedDateTime"].toString(), kOld);
    EXPECT_EQ(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size(), 1);
}

TEST_F(NotesDAOTest, MovingTheOpenNoteChangesItsLinkOnly)
{
    addNote("N1", kOld, "1", 1);
    // updateNotebook is given no note id; it moves the note that is open in AppModel.
    AppModel::getInstance().noteID = "N1";
    NotesDAO().updateNotebook("NB9");
    settleAll();
    const QVariantMap link
        = query("SELECT * FROM NotebookXReference WHERE UNoteID = 'N1'").value(0);
    EXPECT_EQ(link["UBookID"].toString(), "NB9");
    EXPECT_EQ(link["isSynced"].toInt(), 0);
    EXPECT_EQ(link["LastModifiedDateTime"].toString(), kOld);
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(NotesDAOTest, UntouchedPlaceholdersOfAllNotesGoAndASyncedOneReachesTheSync)
{
    const auto add = [this](const QString &id, const QString &note, const QString &type,
                         const QString &title, int isSynced, int isDeleted = 0) {
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            { id, note, type, title, kOld, kOld, isSynced, isDeleted });
    };
    // Q0 and Q1 are placeholders of two different notes. Q2 differs by one character in its title
    // and Q3 by its type, so both have to stay.
    add("Q0", "N1", "QuickNote", "Add Quick Text", 0);
    add("Q1", "N2", "QuickNote", "Add Quick Text", 1);
    add("Q2", "N2", "QuickNote", "Add Quick Text!", 0);
    add("Q3", "N1", "Weblink", "Add Quick Text", 0);
    add("Q4", "N3", "QuickNote", "Add Quick Text", 0, 1); // marked earlier, not synced yet
    NotesDAO().deleteDefaultQuickNote();
    settleAll();
    QStringList left;
    // The underscore matches exactly one character, so this selects the two-character ids from Q0
    // to Q4.
    for (const auto &row : query("SELECT UNoteAttachmentID AS id, isSynced, isDeleted FROM "
                                 "NoteAttachment WHERE UNoteAttachmentID LIKE 'Q_' ORDER BY id"))
        left.append(row["id"].toString() + ":" + row["isSynced"].toString() + "/"
            + row["isDeleted"].toString());
    // Each entry reads id:isSynced/isDeleted. Q0 was unsynced and is gone. Q1 was synced, so its
    // row stays as 0/1 for the sync. Q4 keeps the mark it already had.
    EXPECT_EQ(left, (QStringList { "Q1:0/1", "Q2:0/0", "Q3:0/0", "Q4:0/1" }));
    EXPECT_TRUE(toasts().isEmpty());
}

// --- Deleting a note ---

TEST_F(NotesDAOTest, DeleteCascadesOverEveryItemEachByItsOwnFlag)
{
    // The editor lies above the home screen, so the active screen tells whether the delete closed
    // it.
    stage = std::make_unique<Stage>();
    stage->screens()->pushScreen([] { return new Screen("Homescreen"); });
    stage->screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    addNote("N1", kOld, "1", 1);
    addNote("N2", kOld, "1", 1); // a bystander
    const auto attachment
        = [this](const QString &id, const QString &note, int synced, int deleted = 0) {
              exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
                   "AttachmentTitle, CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) "
                   "VALUES (?, ?, 'PICTURE', 'p', ?, ?, ?, ?)",
                  { id, note, kOld, kOld, synced, deleted });
          };
    // An isSynced of 0 lets the row be removed outright. Another value, such as the 2 of A1, means
    // the row has to stay, marked deleted and unsynced.
    attachment("A0", "N1", 0);
    attachment("A1", "N1", 2);
    attachment("A2", "N1", 0, 1); // marked earlier, not synced yet: keeps its mark
    attachment("A3", "N2", 0);
    // In this pair and the next ones, the id ending in 0 is unsynced and expected to vanish, and
    // the one ending in 1 is synced and expected to end as 0/1.
    for (const auto &[id, synced] : { std::pair { "R0", 0 }, std::pair { "R1", 1 } })
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, Title, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'N1', 't', ?, ?, 0)",
            { id, kOld, synced });
    for (const auto &[id, synced] : { std::pair { "E0", 0 }, std::pair { "E1", 1 } }) {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, "
             "EventReminderType, EventReminderTitle, StartDate, FrequencyID, Alert, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'N1', '', "
             "'Event', 't', '2025-06-20 08:00:00.000', 1, 1, ?, ?, ?, 0)",
            { id, kOld, kOld, synced });
        // An alarm names its event but no note, so the cascade has to reach it through the event.
        // The tag links below hang on the event in the same way.
        exec("INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType, OnDate, "
             "RemindAt, FrequencyID, FrequencyValue, Status, isSynced, isDeleted) VALUES (?, ?, "
             "'Event', '2025-06-20 07:55:00.000', '2025-06-20 07:55:00.000', 1, 0, 'Active', ?, "
             "0)",
            { QString("AL") + id, id, synced });
        exec("INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID, UTagID, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, 'TG', ?, ?, 0)",
            { QString("L") + id, id, kOld, synced });
    }
    for (const auto &[id, synced] : { std::pair { "T0", 0 }, std::pair { "T1", 1 } }) {
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'N1', 't', ?, ?, ?, 0)",
            { id, kOld, kOld, synced });
        // UTodoItemID holds the id of a list here, not of an entry, so these links go with T0 and
        // T1.
        exec("INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID, UTagID, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, 'TG', ?, ?, 0)",
            { QString("L") + id, id, kOld, synced });
    }
    // An edited list is unsynced beside synced entries, and the other way round.
    for (const auto &[id, list, synced] :
        { std::tuple { "I0", "T0", 0 }, std::tuple { "I1", "T0", 1 }, std::tuple { "I2", "T1", 0 },
            std::tuple { "I3", "T1", 1 } })
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, 'e', 1, "
             "0, ?, ?, ?, 0)",
            { id, list, kOld, kOld, synced });
    exec("INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID, LastModifiedDateTime, isSynced, "
         "isDeleted) VALUES ('LN0', 'N1', 'TG', ?, 0, 0), ('LN1', 'N1', 'TG', ?, 1, 0)",
        { kOld, kOld });

    // The second argument equals the note's stored sync flag. With 1 the note ends up marked; with
    // 0, as in the next test, its row disappears.
    NotesDAO().deleteNote("N1", 1);
    settleAll();

    // Every row of the note: gone (never synced) or marked for the sync.
    const auto state = [this](const QString &table, const QString &idColumn) {
        QStringList out;
        // arg() fills %1 and %2 but leaves %Sample% alone, because no digit follows its percent
        // signs. The filter keeps rows with Sample in their id out of the comparison.
        for (const auto &row : query(QString("SELECT %2 AS id, isSynced, isDeleted FROM %1 "
                                             "WHERE %2 NOT LIKE '%Sample%' ORDER BY id")
                                         .arg(table, idColumn)))
            out.append(row["id"].toString() + ":" + row["isSynced"].toString() + "/"
                + row["isDeleted"].toString());
        return out;
    };
    EXPECT_EQ(state("Notes", "UNoteID"), (QStringList { "N1:0/1", "N2:1/0" }));
    EXPECT_EQ(state("NotebookXReference", "UXReferenceID"), (QStringList { "XN1:0/1", "XN2:1/0" }));
    EXPECT_EQ(state("NoteAttachment", "UNoteAttachmentID"),
        (QStringList { "A1:0/1", "A2:0/1", "A3:0/0" }));
    EXPECT_EQ(state("NoteRecommendation", "URecommendationID"), QStringList { "R1:0/1" });
    EXPECT_EQ(state("EventReminder", "UEventReminderID"), QStringList { "E1:0/1" });
    EXPECT_EQ(state("EventReminderTags", "UEventReminderTagsID"), QStringList { "LE1:0/1" });
    EXPECT_EQ(state("Todo", "UTodoID"), QStringList { "T1:0/1" });
    EXPECT_EQ(state("TodoItemTags", "UTodoItemTagsID"), QStringList { "LT1:0/1" });
    // An entry goes by its own flag and not by its list's: I1 stays as a mark although T0 is
    // removed, and I2 is removed although T1 stays.
    EXPECT_EQ(state("ToDoItems", "UTodoItemID"), (QStringList { "I1:0/1", "I3:0/1" }));
    EXPECT_EQ(state("NoteTags", "UNoteTagsID"), QStringList { "LN1:0/1" });
    // Alarms retired: the unsynced one gone, the synced one marked so that
    // the refresh never arms it again.
    EXPECT_EQ(state("Alerts", "UAlertID"), QStringList { "ALE1:0/1" });
    EXPECT_NE(scalar("SELECT Status FROM Alerts WHERE UAlertID = 'ALE1'").toString(), "Active");
    // Two alarms are retired, yet the whole delete raises a single refresh.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(toasts(), QStringList { "Note has been deleted..." });
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
}

TEST_F(NotesDAOTest, DeletingANoteWithoutItemsRemovesItAndStillRefreshesOnce)
{
    addNote("N1", kOld, "1", 0);
    NotesDAO().deleteNote("N1", 0);
    settleAll();
    EXPECT_EQ(count("Notes", "UNoteID", "N1"), 0);
    EXPECT_EQ(count("NotebookXReference", "UNoteID", "N1"), 0);
    // The refresh does not depend on an alarm having been retired.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(toasts(), QStringList { "Note has been deleted..." });
}

TEST_F(NotesDAOTest, DeletingANoteMarksItsShareHistoryRows)
{
    addNote("N1", kOld, "1", 0);
    // ShareHistory is not in the main database, so the test opens its own connection to the alert
    // database.
    SqliteConnection alert;
    ASSERT_TRUE(alert.open(DatabaseConnectionManager::alertDatabasePath()));
    ASSERT_TRUE(alert.run(R"(INSERT INTO ShareHistory (ShareHistoryID, NoteID, ShareType,
        isNoteDeleted, isSynced) VALUES ('S1', 'N1', 'RECEIVED', 0, 1), ('S2', 'N2', 'SENT', 0, 1))"));
    NotesDAO().deleteNote("N1", 0);
    settleAll();
    SqliteResult rows;
    ASSERT_TRUE(alert.run(
        "SELECT ShareHistoryID, isNoteDeleted, isSynced FROM ShareHistory ORDER BY 1", {}, &rows));
    // S1 stays as history, but flagged and unsynced again. S2 belongs to another note and keeps
    // both values.
    EXPECT_EQ(rows.rows,
        (QList<QVariantMap> {
            { { "ShareHistoryID", "S1" }, { "isNoteDeleted", 1 }, { "isSynced", 0 } },
            { { "ShareHistoryID", "S2" }, { "isNoteDeleted", 0 }, { "isSynced", 1 } } }));
}

TEST_F(NotesDAOTest, FailedDeleteToastsOnceAndTheRefreshStillRuns)
{
    addNote("N1", kOld, "1", 0);
    // No clue is stored for N1. The step fails because its table is missing, not because of a row.
    breakTable("NoteRecommendation");
    NotesDAO().deleteNote("N1", 0);
    settleAll();
    ASSERT_EQ(toasts().size(), 2) << toasts().join(" | ").toStdString();
    // The confirmation does not wait for the whole cascade: it is shown before the failed step
    // reports.
    EXPECT_EQ(toasts()[0], "Note has been deleted...");
    EXPECT_TRUE(toasts()[1].startsWith("A - Notes DAO Err - no such table"));
    EXPECT_EQ(count("NotebookXReference", "UNoteID", "N1"), 0) << "the rest goes on";
    EXPECT_EQ(refreshes, 1);
}

} // namespace
