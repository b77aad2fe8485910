/*
 * Runs RecommendationDAO against real SQLite files: the main database of the fixture and an alert
 * database that the test class also opens on a connection of its own. Small helpers insert tags,
 * links and result rows, a fresh DAO object is called, and the outcome is read from the AppModel
 * singleton, the recorded answers and the toasts. Tag requests answer later, so those tests wait
 * or settle before they look, while the stored search results are answered within the call.
 * AppModel is shared, so the tag list is reset before each request made through offered().
 */
#include "com/model/DataModel/RecommendationDAO.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "support/MainDbFixture.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

namespace {

class RecommendationDAOTest : public MainDbFixture
{
protected:
    // The base goes first, then the alert file is created, and only then does alertDb open it. A
    // fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs on an unopened
    // connection.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
    }

    // Reverses SetUp(): this class lets go of the alert file before the base class tears down.
    void TearDown() override
    {
        alertDb.close();
        MainDbFixture::TearDown();
    }

    void addTag(const QString &id, const QString &name, int isDeleted = 0)
    {
        exec("INSERT INTO Tag (UTagID, TagName, FourWID, CreatedDateTime, LastModifiedDateTime, "
             "isDeleted) VALUES (?, ?, 4, '2026-01-02 10:00:00', '2026-01-03 11:00:00', ?)",
            { id, name, isDeleted });
    }
    // The link id is built from both ids, so "N1" and "T_alpha" give "NTN1T_alpha". Linking the
    // same pair twice would produce the same id again.
    void tagNote(const QString &note, const QString &tag, int isDeleted = 0)
    {
        exec("INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID, isDeleted) VALUES (?, ?, ?, ?)",
            { "NT" + note + tag, note, tag, isDeleted });
    }
    // Can be called again for one event to hang another tag on it: OR IGNORE then keeps the
    // existing item row, provided its id is a unique key. The item's deleted mark therefore comes
    // from the first call, and a different itemDeleted later has no effect.
    void tagEvent(const QString &note, const QString &event, const QString &tag,
        int linkDeleted = 0, int itemDeleted = 0)
    {
        exec("INSERT OR IGNORE INTO EventReminder (UEventReminderID, UNoteID, isDeleted) "
             "VALUES (?, ?, ?)",
            { event, note, itemDeleted });
        exec("INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID, UTagID, "
             "isDeleted) VALUES (?, ?, ?, ?)",
            { "ET" + event + tag, event, tag, linkDeleted });
    }
    void tagFile(const QString &note, const QString &file, const QString &tag, int linkDeleted = 0,
        int itemDeleted = 0)
    {
        exec("INSERT OR IGNORE INTO NoteAttachment (UNoteAttachmentID, UNoteID, isDeleted) "
             "VALUES (?, ?, ?)",
            { file, note, itemDeleted });
        exec("INSERT INTO NoteAttachmentTags (UNoteAttachmentTagsID, UNoteAttachmentID, UTagID, "
             "isDeleted) VALUES (?, ?, ?, ?)",
            { "AT" + file + tag, file, tag, linkDeleted });
    }
    void tagTodo(const QString &note, const QString &todo, const QString &tag, int linkDeleted = 0,
        int itemDeleted = 0)
    {
        exec("INSERT OR IGNORE INTO Todo (UTodoID, UNoteID, isDeleted) VALUES (?, ?, ?)",
            { todo, note, itemDeleted });
        exec("INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID, UTagID, isDeleted) "
             "VALUES (?, ?, ?, ?)",
            { "TT" + todo + tag, todo, tag, linkDeleted });
    }

    // The offered tags after the answer: name, where from, preselected.
    QStringList offered(const QString &note)
    {
        // Without the reset, a list left by an earlier request would satisfy has_value() below,
        // and an earlier answer could end the wait too soon.
        AppModel::getInstance().strAllRecomTags.reset();
        answers.clear();
        RecommendationDAO().getTagsForRecommendations(note);
        EXPECT_TRUE(waitFor("RECOMMENDATIONS", "FETCH_RECOMMENDATIONS"));
        const auto &tags = AppModel::getInstance().strAllRecomTags;
        EXPECT_TRUE(tags.has_value());
        QStringList out;
        // With no list set, value_or() gives an empty one: the missing value is reported above and
        // the loop does not fail on it.
        for (const QVariant &t : tags.value_or(QVariantList())) {
            const QVariantMap m = t.toMap();
            out << m["TagName"].toString() + "/" + m["TagFrom"].toString()
                    + (m["Status"].toBool() ? "*" : "");
        }
        return out;
    }

    // ASSERT_TRUE in a helper leaves only the helper; the calling test goes on with the failure
    // recorded.
    void addResult(const QString &title, const QString &url = QString())
    {
        ASSERT_TRUE(alertDb.run(
            "INSERT INTO SearchResults (Title, Url, Width) VALUES (?, ?, 10)", { title, url }))
            << alertDb.errorText().toStdString();
    }
    // A failed query gives 0 as well, but then the expectation has already marked the test as
    // failed.
    int resultRows()
    {
        SqliteResult r;
        EXPECT_TRUE(alertDb.run("SELECT COUNT(*) AS n FROM SearchResults", {}, &r));
        return r.rows.value(0).value("n").toInt();
    }

    // Separate from the connection the DAO uses, so it can seed and count rows and also hold the
    // write lock against the DAO.
    SqliteConnection alertDb;
};

// Seven tags exist and four are offered. "May" and "FRIDAY" fall out whatever their letter case,
// and foxtrot belongs to N2. "bravo" was linked before "alpha" yet follows it, so the order is not
// that of linking. The star marks the first three, which leaves echo without one.
TEST_F(RecommendationDAOTest, OffersEachLinkedNameOnceWithoutCalendarWordsFirstThreeSelected)
{
    for (const char *name : { "alpha", "bravo", "May", "FRIDAY", "delta", "echo", "foxtrot" })
        addTag(QStringLiteral("T_") + name, name);
    tagNote("N1", "T_bravo");
    tagNote("N1", "T_alpha");
    tagNote("N1", "T_May");
    tagEvent("N1", "E1", "T_alpha"); // also the note's own: offered once
    tagEvent("N1", "E1", "T_FRIDAY");
    tagFile("N1", "A1", "T_delta");
    tagTodo("N1", "D1", "T_echo");
    tagNote("N2", "T_foxtrot"); // another note's
    EXPECT_EQ(offered("N1"),
        (QStringList {
            "alpha/NoteTags*", "bravo/NoteTags*", "delta/Attachment*", "echo/TodoItemTags" }));

    // offered() prints three keys only, so the rest of the row is looked at here.
    const QVariantMap first = AppModel::getInstance().strAllRecomTags->first().toMap();
    EXPECT_EQ(first["FourWID"].toInt(), 4);
    EXPECT_TRUE(first["CreatedDateTime"].toDateTime().isValid());
    EXPECT_FALSE(first.contains("Rank"));
}

// Fewer tags than the three that get preselected: both carry the star. A note with no links must
// still answer, with a list that is set but empty.
TEST_F(RecommendationDAOTest, TwoTagsAreBothSelectedAndNoTagsStillAnswers)
{
    addTag("T1", "one");
    addTag("T2", "two");
    tagNote("N1", "T1");
    tagEvent("N1", "E1", "T2");
    EXPECT_EQ(offered("N1"), (QStringList { "one/NoteTags*", "two/EventReminder*" }));
    EXPECT_EQ(offered("EMPTY"), QStringList());
}

// Deleted links, items and tags are no longer the note's.
TEST_F(RecommendationDAOTest, DeletedLinksItemsAndTagsAreNotOffered)
{
    // Each name says which mark should hide it: T1 and T6 have a deleted link, T2 to T4 a deleted
    // item, T5 a deleted tag row. A filter that got lost would bring its own name into the result.
    addTag("T1", "linkgone");
    addTag("T2", "eventgone");
    addTag("T3", "filegone");
    addTag("T4", "todogone");
    addTag("T5", "taggone", 1);
    addTag("T6", "eventlinkgone");
    addTag("T7", "kept");
    tagNote("N1", "T1", 1);
    tagEvent("N1", "E1", "T2", 0, 1);
    tagFile("N1", "A1", "T3", 0, 1);
    tagTodo("N1", "D1", "T4", 0, 1);
    tagNote("N1", "T5");
    tagEvent("N1", "E2", "T6", 1);
    tagFile("N1", "A2", "T7");
    EXPECT_EQ(offered("N1"), QStringList { "kept/Attachment*" });
}

TEST_F(RecommendationDAOTest, AFailedTagStatementToastsAndDoesNotAnswer)
{
    breakTable("TodoItemTags");
    RecommendationDAO().getTagsForRecommendations("N1");
    // No answer is due, so the test lets pending work finish instead of waiting for an event. N1
    // has no tags at all: one unreadable link table is enough to fail the request.
    settle();
    EXPECT_TRUE(answersFor("RECOMMENDATIONS").isEmpty());
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("RecommDAO Err > 1\n"))
        << toasts().first().toStdString();
}

TEST_F(RecommendationDAOTest, ReadsTheRowsInOrderStampedWithTheCurrentKind)
{
    AppModel &model = AppModel::getInstance();
    addResult("first", "a.example");
    addResult("second");
    model.strRecommendationType = "News";
    RecommendationDAO().getSearchResult(false);
    ASSERT_EQ(answersFor("RECOMMENDATIONS", "SHOW_RECOMMENDATIONS").size(), 1)
        << "answered before the call returns";
    ASSERT_EQ(model.acRecommendations.size(), 2);
    const QVariantMap first = model.acRecommendations.at(0).toMap();
    EXPECT_EQ(first["Title"].toString(), "first");
    EXPECT_EQ(first["Url"].toString(), "a.example");
    EXPECT_EQ(first["Width"].toInt(), 10);
    EXPECT_EQ(first["RecommendationType"].toString(), "News");
    EXPECT_EQ(first["AttachmentType"].toString(), "RECOMMENDATION");
    // Compared as a QVariant, because toBool() would also read a missing key as false.
    EXPECT_EQ(first["Selected"], QVariant(false));
    EXPECT_EQ(model.acRecommendations.at(1).toMap()["Title"].toString(), "second");

    // The table rows are unchanged. The second read shows that the kind is taken from the model at
    // the time of reading.
    model.strRecommendationType = "Images";
    RecommendationDAO().getSearchResult(false);
    EXPECT_EQ(model.acRecommendations.at(0).toMap()["RecommendationType"].toString(), "Images");
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(RecommendationDAOTest, AnEmptyTableToastsAndStillAnswersWithNoRows)
{
    AppModel &model = AppModel::getInstance();
    // A leftover row, to show that an empty table clears the list and does not leave the old one
    // standing.
    model.acRecommendations = QVariantList { QVariantMap { { "Title", "old" } } };
    RecommendationDAO().getSearchResult(false);
    EXPECT_TRUE(model.acRecommendations.isEmpty());
    EXPECT_EQ(toasts(), QStringList { "No Clue to display" });
    EXPECT_EQ(answersFor("RECOMMENDATIONS", "SHOW_RECOMMENDATIONS").size(), 1);
}

TEST_F(RecommendationDAOTest, TheVoicePopupOrTheHomeScreenGetTheEventInstead)
{
    AppModel &model = AppModel::getInstance();
    int voiceEvents = 0;
    QObject owner;
    model.addEventListener(
        "voiceTagRecommendation", &owner, [&](const AppModelEvent &) { ++voiceEvents; });
    addResult("one");

    RecommendationDAO().getSearchResult(true);
    EXPECT_EQ(voiceEvents, 1);

    Stage stage;
    stage.screens()->pushScreen([] { return new Screen("Homescreen"); });
    RecommendationDAO().getSearchResult(false);
    EXPECT_EQ(voiceEvents, 2);
    // Covers both calls so far, so the single ordinary answer counted at the end can only come
    // from the last call.
    EXPECT_TRUE(answersFor("RECOMMENDATIONS", "SHOW_RECOMMENDATIONS").isEmpty());

    // With another screen on top of the home screen, the same call answers in the ordinary way
    // again.
    stage.screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    RecommendationDAO().getSearchResult(false);
    EXPECT_EQ(voiceEvents, 2);
    EXPECT_EQ(answersFor("RECOMMENDATIONS", "SHOW_RECOMMENDATIONS").size(), 1);
}

TEST_F(RecommendationDAOTest, ClearEmptiesTheTableAndAFailedReadToasts)
{
    addResult("one");
    RecommendationDAO().ClearAllRecommendations();
    EXPECT_EQ(resultRows(), 0);
    RecommendationDAO().ClearAllRecommendations();
    EXPECT_EQ(resultRows(), 0);
    EXPECT_TRUE(toasts().isEmpty());

    // Unlike an empty table, which toasts and still answers, a table that cannot be read gives a
    // toast and no answer.
    ASSERT_TRUE(alertDb.run("DROP TABLE SearchResults"));
    RecommendationDAO().getSearchResult(false);
    EXPECT_TRUE(answersFor("RECOMMENDATIONS").isEmpty());
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("RecommDAO Err > 1\n"))
        << toasts().first().toStdString();
}

// Each note screen clears the table as it opens; while the native side holds
// the alert file's write lock, an empty table must not wait for it.
TEST_F(RecommendationDAOTest, ClearingAnEmptyTableNeedsNoWriteLock)
{
    // A short wait for the lock: the test needs only its outcome.
    ASSERT_TRUE(
        DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection()->setBusyTimeout(
            50));
    // BEGIN IMMEDIATE takes the write lock at once but lets other connections go on reading, so
    // the DAO can still find out that the table is empty.
    ASSERT_TRUE(alertDb.exec("BEGIN IMMEDIATE"));
    RecommendationDAO().ClearAllRecommendations();
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
    ASSERT_TRUE(alertDb.exec("ROLLBACK"));

    addResult("one");
    // The same lock with one row present: now a delete is needed, it cannot get the lock within
    // the short wait, and the row must survive.
    ASSERT_TRUE(alertDb.exec("BEGIN IMMEDIATE"));
    RecommendationDAO().ClearAllRecommendations();
    ASSERT_EQ(toasts().size(), 1) << "rows to delete still need the lock";
    EXPECT_TRUE(toasts().first().startsWith("RecommDAO Err > ")) << toasts().first().toStdString();
    ASSERT_TRUE(alertDb.exec("ROLLBACK"));
    EXPECT_EQ(resultRows(), 1);
}

} // namespace
