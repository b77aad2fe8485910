/*
 * Exercises the reading half of NotesDAO against an SQLite database: the open note's items, one
 * note's summary and the list of notes. The fixture fixes the clock and makes N1 the open note in
 * the shared AppModel; its helpers write rows straight into the tables with chosen stamps and
 * deleted flags. A test then calls the DAO, lets the asynchronous reading run, and checks the
 * events heard, the toasts, the pictures kept in AppModel or the active screen. AppModel.noteID
 * has to be set before getNoteItems is called, since that reading takes its note from there.
 */
#include "clock/Clock.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "support/MainDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QElapsedTimer>
#include <memory>

namespace {

const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);

// Builds a stamp in the stored text form, padding day and hour to two digits: stamp(3) gives
// 2025-05-03 08:00:00.000. Stamps kept as text sort by date only when each part has a fixed width.
QString stamp(int day, int hour = 8)
{
    return QString("2025-05-%1 %2:00:00.000")
        .arg(day, 2, 10, QChar('0'))
        .arg(hour, 2, 10, QChar('0'));
}

// The insert helpers bypass the DAO, so a test decides stamps and flags itself. Tables with a note
// column get N1, the note that SetUp opens.
class NotesDAOReadTest : public MainDbFixture
{
protected:
    // Berlin is two hours ahead of UTC in May and June, so a stamp read in the wrong zone comes
    // out two hours off instead of passing by chance.
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // AppModel is one instance shared by the tests, so the open note and the pictures an
        // earlier test left there are reset here.
        AppModel::getInstance().noteID = "N1";
        AppModel::getInstance().notePics.clear();
    }

    void TearDown() override
    {
        stage.reset();
        MainDbFixture::TearDown();
    }

    void onScreen(const QString &name)
    {
        stage = std::make_unique<Stage>();
        stage->screens()->pushScreen([name] { return new Screen(name); });
    }

    // The created stamp also fills the last change. The start date is the same for each row, so it
    // cannot decide the order in which events come back.
    void addEvent(const QString &id, const QString &type, const QString &created, int deleted = 0)
    {
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, EventReminderType, "
             "EventReminderTitle, StartDate, CreatedDateTime, LastModifiedDateTime, isSynced, "
             "isDeleted) VALUES (?, 'N1', '', ?, 't', '2025-06-20 08:00:00.000', ?, ?, 0, ?)",
            { id, type, created, created, deleted });
    }

    void addTodo(const QString &id, const QString &created, int deleted = 0)
    {
        exec("INSERT INTO Todo (UTodoID, UNoteID, TodoTitle, StartDate, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'N1', 't', "
             "'2025-06-20 00:00:00.000', ?, ?, 0, ?)",
            { id, created, created, deleted });
    }

    void addEntry(const QString &id, const QString &list, int typeId, int deleted = 0)
    {
        exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, "
             "CreatedDateTime, LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, ?, ?, 0, "
             "?, ?, 0, ?)",
            { id, list, "entry " + id, typeId, stamp(1), stamp(1), deleted });
    }

    void addItem(const QString &id, const QString &type, const QString &created, double size,
        int deleted = 0)
    {
        exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
             "AttachmentTitle, FileName, ItemSize, CreatedDateTime, LastModifiedDateTime, "
             "isSynced, isDeleted) VALUES (?, 'N1', ?, 't', ?, ?, ?, ?, 0, ?)",
            { id, type, id + ".bin", size, created, created, deleted });
    }

    void addClue(const QString &id, const QString &modified, int deleted = 0)
    {
        exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, Title, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'N1', 't', ?, 0, ?)",
            { id, modified, deleted });
    }

    // The note-items answers heard once the reading has run out.
    QList<Answer> readItems(NotesDAO &dao)
    {
        dao.getNoteItems();
        (void)waitFor("NOTE_VIEW", "SHOW_ALL_ITEMS");
        // waitFor returns at the first answer. Settling afterwards gives a second one the chance
        // to arrive, so a size of 1 really means one.
        settle();
        return answersFor("NOTE_VIEW", "SHOW_ALL_ITEMS");
    }

    static QStringList idsAndKinds(const QVariantList &rows)
    {
        QStringList out;
        for (const QVariant &v : rows) {
            const QVariantMap row = v.toMap();
            QString id;
            for (const char *column :
                { "UEventReminderID", "UTodoID", "UNoteAttachmentID", "URecommendationID" })
                if (row.contains(column))
                    id = row.value(column).toString();
            out.append(id + ":" + row.value("AttachmentType").toString());
        }
        return out;
    }
};

// --- The open note's items ---

TEST_F(NotesDAOReadTest, NoteItemsComeInFourStepsInOneAnswer)
{
    // E2 goes in before E1 but is created a day later, so rows returned in insertion order fail.
    // Ids ending in x belong to deleted rows throughout this test.
    addEvent("E2", "Reminder", stamp(3));
    addEvent("E1", "Event", stamp(2));
    addEvent("Ex", "Event", stamp(4), 1);
    addTodo("T1", stamp(5));
    addTodo("T2", stamp(6));
    addTodo("T3", stamp(7));
    addTodo("Tx", stamp(8), 1);
    addEntry("I1", "T1", 11);
    addEntry("I2", "T1", 1);
    addEntry("Ix", "T1", 1, 1);
    addEntry("I3", "T3", 3);
    addItem("P1", "PICTURE", stamp(9), 100);
    addItem("Q1", "QuickNote", stamp(10), 0);
    addItem("V1", "VOICE", stamp(11), 20);
    addItem("P2", "PICTURE", stamp(12), 300);
    addItem("W1", "Weblink", stamp(13), 0);
    addItem("F1", "FILE", stamp(14), 4);
    // Large on purpose: if it were counted, the expected total of 424 would become 1424.
    addItem("Px", "PICTURE", stamp(15), 1000, 1);
    addClue("R1", stamp(16));
    addClue("R2", stamp(17));
    addClue("Rx", stamp(18), 1);

    // Read after the inserts, so the difference covers the reading alone. It comes to 7: T2 costs
    // a query though it has no entries, while the deleted Tx costs none.
    const quint64 before = DataAccess::statementsIssued();
    NotesDAO dao;
    const auto heard = readItems(dao);
    ASSERT_EQ(heard.size(), 1);
    // Events, to-do lists (each list's entries on their own), attachments, clues.
    EXPECT_EQ(DataAccess::statementsIssued() - before, 1 + 1 + 3 + 1 + 1);
    const OptionDataClass &data = heard.first().data;
    EXPECT_EQ(heard.first().type, "Tovra_Event");
    // Each step is sorted on its own: events oldest first, then lists, attachments and clues
    // newest first. R2 is the newest live row of the note and still comes after the eleven rows of
    // the earlier steps.
    EXPECT_EQ(idsAndKinds(data.resultArrAll),
        (QStringList { "E1:Event", "E2:Reminder", "T3:TODO", "T2:TODO", "T1:TODO", "F1:FILE",
            "W1:Weblink", "P2:PICTURE", "V1:VOICE", "Q1:QuickNote", "P1:PICTURE",
            "R2:RECOMMENDATION", "R1:RECOMMENDATION" }));
    EXPECT_EQ(data.totalNoteSize, 100 + 20 + 300 + 4);

    const QVariantMap t3 = data.resultArrAll.at(2).toMap();
    const QVariantMap t2 = data.resultArrAll.at(3).toMap();
    const QVariantMap t1 = data.resultArrAll.at(4).toMap();
    ASSERT_EQ(t1["TodoItems"].toList().size(), 2);
    EXPECT_EQ(t1["TodoItems"].toList()[0].toMap()["UTodoItemID"].toString(), "I1");
    EXPECT_EQ(t1["TodoItems"].toList()[0].toMap()["ItemType"].toString(), "Grocery");
    EXPECT_EQ(t1["TodoItems"].toList()[1].toMap()["ItemType"].toString(), "Other");
    // toList() gives an empty list for a missing key too, so the key's presence is checked
    // separately.
    EXPECT_TRUE(t2.contains("TodoItems"));
    EXPECT_TRUE(t2["TodoItems"].toList().isEmpty());
    EXPECT_EQ(t3["TodoItems"].toList().size(), 1);

    // Stamps as date-times; a clue carries its last change as its creation.
    const QVariantMap e1 = data.resultArrAll.at(0).toMap();
    EXPECT_EQ(e1["CreatedDateTime"].toDateTime(),
        QDateTime::fromString("2025-05-02T08:00:00Z", Qt::ISODate));
    // The same stored hour means different instants: 08:00 in CreatedDateTime is UTC, while 08:00
    // in StartDate is Berlin time, that is 06:00 UTC.
    EXPECT_EQ(e1["StartDate"].toDateTime(),
        QDateTime(QDate(2025, 6, 20), QTime(8, 0), QTimeZone("Europe/Berlin")));
    const QVariantMap r2 = data.resultArrAll.at(11).toMap();
    EXPECT_EQ(r2["CreatedDateTime"].toDateTime(),
        QDateTime::fromString("2025-05-17T08:00:00Z", Qt::ISODate));
    EXPECT_EQ(r2["CreatedDateTime"], r2["LastModifiedDateTime"]);

    // The picture viewer pages oldest first.
    const QVariantList pics = AppModel::getInstance().notePics;
    ASSERT_EQ(pics.size(), 2);
    EXPECT_EQ(pics[0].toMap()["UNoteAttachmentID"].toString(), "P1");
    EXPECT_EQ(pics[1].toMap()["UNoteAttachmentID"].toString(), "P2");
    EXPECT_TRUE(toasts().isEmpty());

    // The viewer's list and the item list hold the same records.
    const ItemRow firstPicture = ItemRow::of(pics[0]);
    // The search goes by record and not by position, because the two lists order pictures
    // differently: P1 is first in the viewer's list and at index 10 here.
    const auto same = std::find_if(data.resultArrAll.cbegin(), data.resultArrAll.cend(),
        [&](const QVariant &row) { return ItemRow::of(row).sameRecord(firstPicture); });
    EXPECT_NE(same, data.resultArrAll.cend());
}

TEST_F(NotesDAOReadTest, EmptyNoteIsAnsweredAfterThePauseAndTheTotalStartsAfresh)
{
    addItem("P1", "PICTURE", stamp(9), 100);
    NotesDAO dao;
    // The first reading leaves a total of 100 and one picture behind, so leftovers would show in
    // the second reading made by the same DAO.
    auto heard = readItems(dao);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].data.totalNoteSize, 100);

    exec("UPDATE NoteAttachment SET isDeleted = 1 WHERE UNoteAttachmentID = 'P1'");
    answers.clear();
    QElapsedTimer elapsed;
    elapsed.start();
    dao.getNoteItems();
    settle();
    EXPECT_TRUE(answers.isEmpty()) << "the editor may draw before the rest is read";
    ASSERT_TRUE(waitFor("NOTE_VIEW", "SHOW_ALL_ITEMS").has_value());
    heard = answersFor("NOTE_VIEW", "SHOW_ALL_ITEMS");
    ASSERT_EQ(heard.size(), 1);
    EXPECT_GE(elapsed.elapsed(), NotesDAO::NOTE_ITEMS_PAUSE_MS);
    EXPECT_TRUE(heard[0].data.resultArrAll.isEmpty());
    EXPECT_EQ(heard[0].data.totalNoteSize, 0);
    // An empty note clears the viewer's list, whereas a failed read leaves it as it was.
    EXPECT_TRUE(AppModel::getInstance().notePics.isEmpty());
}

TEST_F(NotesDAOReadTest, ReadingOfANoteLeftMeanwhileStopsUnanswered)
{
    addEvent("E1", "Event", stamp(2));
    // The DAO is a temporary that is gone at the end of the statement, so a reading under way
    // cannot rely on that object.
    NotesDAO().getNoteItems();
    settle(); // N1's events are read; its pause runs
    // Another note opens: its reading starts later and answers later.
    AppModel::getInstance().noteID = "N2";
    // Started second, this reading ends its pause after N1's would have ended. Once its answer is
    // in, an answer for N1 would have been heard as well.
    NotesDAO().getNoteItems();
    ASSERT_TRUE(waitFor("NOTE_VIEW", "SHOW_ALL_ITEMS").has_value());
    settle();
    const auto heard = answersFor("NOTE_VIEW", "SHOW_ALL_ITEMS");
    ASSERT_EQ(heard.size(), 1) << "N1's reading stopped";
    EXPECT_TRUE(heard[0].data.resultArrAll.isEmpty()) << "no item of N1 reaches N2's editor";
}

TEST_F(NotesDAOReadTest, FailedReadToastsAndKeepsThePictures)
{
    AppModel::getInstance().notePics = { QVariantMap { { "UNoteAttachmentID", "old" } } };
    // Attachments are read after events and to-do lists, so the failure comes in the middle of the
    // reading. The single toast and the missing answer show that no partial list is handed over.
    breakTable("NoteAttachment");
    NotesDAO dao;
    dao.getNoteItems();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !toasts().isEmpty(); }, kWaitMs));
    settle();
    EXPECT_TRUE(toasts()[0].startsWith("A - Notes DAO Err - no such table"));
    EXPECT_EQ(toasts().size(), 1);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(AppModel::getInstance().notePics.size(), 1);
}

// --- One note, every note ---

TEST_F(NotesDAOReadTest, NoteInfoOpensTheEditorWithTheNotesSummary)
{
    onScreen("Homescreen");
    addNote("N1", "2025-05-02 08:00:00.000");
    exec("UPDATE Notes SET ColorCode = 255, NoteTitle = 'Trip' WHERE UNoteID = 'N1'");
    NotesDAO().getNoteInfo("N1");
    // The DAO opens the editor itself and passes the summary as the screen's data, so the wait is
    // for the active screen and not for an event.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return stage->screens()->activeScreenName() == "CreateNoteView"; }, kWaitMs));
    const auto nav = stage->screens()->activeScreen()->data().value<NoteNavigationDataClass>();
    EXPECT_EQ(nav.Action, "OPEN_NOTE");
    EXPECT_EQ(nav.Type, "OLD_NOTE");
    EXPECT_EQ(nav.noteID, "N1");
    EXPECT_EQ(nav.noteTitle, "Trip");
    EXPECT_EQ(nav.noteColorCode, 255);
    EXPECT_EQ(nav.notebookID, "1");
    EXPECT_EQ(nav.notebookName, "TOVRA Notebook");
    EXPECT_EQ(nav.createDate, QDateTime::fromString("2025-05-02T08:00:00Z", Qt::ISODate));
    EXPECT_TRUE(answers.isEmpty());
}

struct MissingNoteCase
{
    const char *name;
    const char *screen;
    bool offersDownload;
};

class MissingNote : public NotesDAOReadTest, public testing::WithParamInterface<MissingNoteCase>
{
};

TEST_P(MissingNote, OffersTheDownloadOnlyOnTheShareScreens)
{
    onScreen(GetParam().screen);
    // The row exists, but the last argument marks it deleted, so there is no live note to open.
    addNote("Ngone", "2025-05-02 08:00:00.000", "1", 1, 1);
    NotesDAO().getNoteInfo("Ngone");
    settle();
    EXPECT_EQ(answersFor("START_SHARE_DOWNLOAD", "DOWNLOAD_DELETED_SHARED_NOTE").size(),
        GetParam().offersDownload ? 1 : 0);
    // Counting the events of every kind as well shows that nothing else accompanies the offer, and
    // that the other screens hear nothing.
    EXPECT_EQ(answers.size(), GetParam().offersDownload ? 1 : 0);
    EXPECT_EQ(stage->screens()->activeScreenName(), GetParam().screen);
    EXPECT_TRUE(toasts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Screens, MissingNote,
    testing::Values(MissingNoteCase { "SharedNotes", "SharedNoteView", true },
        MissingNoteCase { "Chat", "UserChatView", true },
        MissingNoteCase { "Home", "Homescreen", false },
        MissingNoteCase { "Editor", "CreateNoteView", false }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NotesDAOReadTest, AllNotesNewestFirstEachUnselected)
{
    exec("DELETE FROM Notes");
    addNote("Nold", "2025-04-02 08:00:00.000");
    addNote("Nnew", "2025-05-02 08:00:00.000");
    // The newest of the three, but deleted: if it were listed it would come first, and if it were
    // counted NotesCount would be 3.
    addNote("Ngone", "2025-05-03 08:00:00.000", "1", 1, 1);
    NotesDAO().getAllNotes();
    const auto answer = waitFor("GET_ALL_NOTES");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, "Tovra_Event");
    EXPECT_EQ(answer->data.Action, "");
    const QVariantList rows = answer->data.resultArr;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap()["UNoteID"].toString(), "Nnew");
    EXPECT_EQ(rows[1].toMap()["UNoteID"].toString(), "Nold");
    // Compared as a QVariant because toBool() would give false for a row without the key too.
    EXPECT_EQ(rows[0].toMap()["Selected"], QVariant(false));
    EXPECT_EQ(rows[0].toMap()["NotesCount"].toInt(), 2);
    EXPECT_EQ(rows[0].toMap()["NotebookName"].toString(), "TOVRA Notebook");
    EXPECT_EQ(rows[0].toMap()["CreatedDateTime"].toDateTime(),
        QDateTime::fromString("2025-05-02T08:00:00Z", Qt::ISODate));
}

TEST_F(NotesDAOReadTest, AllNotesWithNoNoteAnswersAnEmptyList)
{
    exec("DELETE FROM Notes");
    NotesDAO().getAllNotes();
    const auto answer = waitFor("GET_ALL_NOTES");
    ASSERT_TRUE(answer.has_value()) << "the share screen is told there is none";
    EXPECT_TRUE(answer->data.resultArr.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
