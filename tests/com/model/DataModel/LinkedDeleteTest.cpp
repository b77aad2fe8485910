/*
 * Checks what a deletion leaves in the database with and without a linked Dropbox account. The
 * first test drives four DAO deletions through a table of cases, inserting one unsynced row per
 * case, deleting it and reading the table after drain(). The second deletes from a table of its
 * own through the generic Dao while linked, then asks softDeletesOnly about table names. The link
 * state is a flag on the AppModel singleton, so it has to be set before a deletion is called and
 * cleared after the test.
 */
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "support/MainDbFixture.h"

#include <functional>

namespace {

const QString kStamp = "2026-03-01 10:00:00.000";

// Deletes while a Dropbox account is linked keep the row as a deletion the
// sync carries; unlinked, a row never synced is removed as before.
class LinkedDeleteTest : public MainDbFixture
{
protected:
    // The singleton outlives the test, so a flag left true would change deletions in tests that
    // run later in the same process.
    void TearDown() override
    {
        AppModel::getInstance().isLinkedToDropbox = false;
        MainDbFixture::TearDown();
    }
};

struct DeleteCase
{
    const char *what;
    QString table;
    QString key;
    QString insert; // the row, isSynced 0 and isDeleted 0, key ?1 and stamp ?2
    std::function<void()> remove;
};

TEST_F(LinkedDeleteTest, LinkedDeletesAreSoftUnlinkedOnesRemoveUnsyncedRows)
{
    const std::vector<DeleteCase> cases = {
        { "attachment (caller flag)", "NoteAttachment", "UNoteAttachmentID",
            "INSERT INTO NoteAttachment (UNoteAttachmentID, AttachmentType, FileName, "
            "LastModifiedDateTime, isSynced, isDeleted) VALUES (?1, 'FILE', 'f.pdf', ?2, 0, 0)",
            [] { NoteAttachmentDAO().deleteNoteAttachment("a1", 0); } },
        { "clue (caller flag)", "NoteRecommendation", "URecommendationID",
            "INSERT INTO NoteRecommendation (URecommendationID, LastModifiedDateTime, isSynced, "
            "isDeleted) VALUES (?1, ?2, 0, 0)",
            [] { NoteAttachmentDAO().deleteRecommendation("r1", 0); } },
        { "place (delete pair)", "Location", "ULocationID",
            "INSERT INTO Location (ULocationID, LastModifiedDateTime, isSynced, isDeleted) "
            "VALUES (?1, ?2, 0, 0)",
            [] { LocationDAO().deleteLocation("l1"); } },
        { "alert", "Alerts", "UAlertID",
            "INSERT INTO Alerts (UAlertID, UEventReminderID, Status, LastModifiedDateTime, "
            "isSynced, isDeleted) VALUES (?1, 'ev1', 'Active', ?2, 0, 0)",
            [] { EventReminderDAO().DeleteAlert("ev1"); } },
    };
    // Runs parallel to cases: keys[i] is the id inserted for case i, so a new case needs its key
    // at the same index. The alert is deleted by its item, ev1, but looked up by its own id, al1.
    const QStringList keys { "a1", "r1", "l1", "al1" };
    for (const bool linked : { false, true }) {
        AppModel::getInstance().isLinkedToDropbox = linked;
        for (size_t i = 0; i < cases.size(); ++i) {
            const DeleteCase &c = cases[i];
            SCOPED_TRACE(std::string(c.what) + (linked ? ", linked" : ", unlinked"));
            // Emptying the table first lets the same key be inserted in both passes, whatever the
            // previous one left there.
            exec("DELETE FROM " + c.table);
            exec(c.insert, { keys[qsizetype(i)], kStamp });
            c.remove();
            ASSERT_TRUE(drain());
            const auto rows = query("SELECT isSynced, isDeleted, LastModifiedDateTime FROM "
                    + c.table + " WHERE " + c.key + " = ?",
                { keys[qsizetype(i)] });
            if (!linked) {
                EXPECT_TRUE(rows.isEmpty());
                continue;
            }
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0]["isDeleted"].toInt(), 1);
            EXPECT_EQ(rows[0]["isSynced"].toInt(), 0);
            // A soft deletion keeps the row's own stamp instead of writing the time of the
            // deletion.
            EXPECT_EQ(rows[0]["LastModifiedDateTime"].toString(), kStamp);
        }
    }
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join("\n").toStdString();
}

TEST_F(LinkedDeleteTest, TablesTheSyncDoesNotCarryKeepTheirHardDelete)
{
    AppModel::getInstance().isLinkedToDropbox = true;
    // Scratch has both flag columns and an unsynced row: the flags alone must not turn the
    // deletion into a soft one while linked.
    exec("CREATE TABLE Scratch (UID TEXT, isSynced INTEGER, isDeleted INTEGER)");
    exec("INSERT INTO Scratch VALUES ('a', 0, 0)");
    const DataAccess::Dao dao { QLatin1StringView("X...") };
    dao.deletePair("Scratch", { { "UID", "a" } });
    ASSERT_TRUE(drain());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Scratch").toInt(), 0);
    EXPECT_TRUE(DataAccess::softDeletesOnly("ToDoItems"));
    EXPECT_TRUE(DataAccess::softDeletesOnly("TodoItems"));
    EXPECT_FALSE(DataAccess::softDeletesOnly("ShareHistory"));
}

} // namespace
