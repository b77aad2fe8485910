/*
 * Runs whole merges of a cloud master file into the device's database and checks the rows, events
 * and files to fetch that result. The fixture makes the master from a copy of the emptied main
 * file; cases add rows to either side with local and cloud, then merge closes the master, starts a
 * SyncDatabase and waits for TableSynced. What was heard is kept in log in its order, and row
 * reads back what was stored. Many cases run once with SQLite writing whole tables and once row by
 * row, and expect the same from both; between rounds log, tableSynced and run have to be reset.
 */
#include "com/utils/sync/SyncDatabase.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/utils/ForeignDatabase.h"
#include "com/utils/sync/SyncRun.h"
#include "com/utils/sync/SyncTableRules.h"
#include "support/MainDbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <functional>
#include <sqlite3.h>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>

namespace {

// Three stamps a day apart, in rising order. T0 is also the one fill gives a row that names none,
// so two rows left without a stamp tie.
const QString T0 = "2026-03-01 10:00:00.000";
const QString T1 = "2026-03-02 10:00:00.000";
const QString T2 = "2026-03-03 10:00:00.000";

// Every synced table's rows, on one file; values bound.
void fill(SqliteConnection &db, const QString &table, QVariantMap row)
{
    const SyncTableRule *rule = SyncTableRules::find(table);
    // A failed assertion in a helper returns from the helper alone; the test goes on and is
    // reported as failed.
    ASSERT_NE(rule, nullptr) << table.toStdString();
    // The defaults are a synced, live row last changed at T0. They go by whether the column is
    // named, not by its value, so a case can store a null by giving QVariant().
    if (!row.contains("isSynced"))
        row["isSynced"] = 1;
    if (!row.contains("isDeleted"))
        row["isDeleted"] = 0;
    if (!row.contains("LastModifiedDateTime"))
        row["LastModifiedDateTime"] = T0;
    QStringList marks;
    for (qsizetype i = 0; i < row.size(); ++i)
        marks << "?";
    // keys and values of a QVariantMap come in the same sorted order, so names and bound values
    // pair up. A row of only UTagID for Tag becomes INSERT INTO Tag (LastModifiedDateTime, UTagID,
    // isDeleted, isSynced) VALUES (?, ?, ?, ?).
    ASSERT_TRUE(db.run("INSERT INTO " + table + " (" + row.keys().join(", ") + ") VALUES ("
            + marks.join(", ") + ")",
        row.values()))
        << db.errorText().toStdString();
}

// Holds the two sides of a merge: the device's database, reached through db and exec, and the
// master, a file copied from it and so of the same schema. master is open while a case arranges
// its rows and closed from merge on; more rows after a merge need reopenMaster or restart.
class SyncDatabaseTest : public MainDbFixture
{
public: // the cases of a table reach the fixture
    SqliteConnection master;
    // Receiver of the fixture's listeners, so TearDown can take them off by this one object, and
    // parent of the mergers.
    QObject owner;
    // The run the merge belongs to. 0 is what begin answers when it starts none.
    int run = 0;
    int tableSynced = 0;
    QStringList log; // "SYNC_ERROR", "error <text>", "TableSynced" in order
    QStringList statuses;

    void SetUp() override
    {
        // The base class comes first: the deletes and the copy below need its database.
        MainDbFixture::SetUp();
        // The setter answers the value it replaces, which is how the shipped one is learned: put 0
        // in, keep the answer, put the answer back. The checked bytes are read the same way.
        shippedSetBasedFrom = SyncDatabase::setSetBasedFrom(0);
        setBasedFrom(shippedSetBasedFrom);
        shippedCheckedBytes = ForeignDatabase::setCheckedBytesPerConnection(1);
        ForeignDatabase::setCheckedBytesPerConnection(shippedCheckedBytes);
        // Both sides start with no synced row at all.
        for (const SyncTableRule &rule : SyncTableRules::all())
            exec("DELETE FROM " + rule.table);
        // QFile::copy does not overwrite, so a master already there has to go first.
        QFile::remove(SyncDatabase::masterPath());
        ASSERT_TRUE(
            QFile::copy(DatabaseConnectionManager::mainDatabasePath(), SyncDatabase::masterPath()));
        // A copy takes over the source's permissions; they are set outright so the master can be
        // opened for writing.
        QFile::setPermissions(SyncDatabase::masterPath(), QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(master.open(SyncDatabase::masterPath(), SqliteConnection::ReadWrite));

        AppModel &model = AppModel::getInstance();
        // Cleared before the observer is there, so the clearing itself is not recorded among the
        // statuses.
        model.SyncStatus = QString();
        model.SyncStatus.observe(&owner, [this](const QString &s) { statuses << s; });
        model.addEventListener(
            QString(SyncDatabase::TABLE_SYNCED), &owner, [this](const AppModelEvent &) {
                ++tableSynced;
                log << "TableSynced";
            });
        // The two error listeners and the one above write to the same log, so a case can check
        // that SYNC_ERROR comes first, the text second and TableSynced last.
        model.addEventListener(QString(AppModelEvent::SYNC_ERROR), &owner,
            [this](const AppModelEvent &) { log << "SYNC_ERROR"; });
        TovraEvent::getInstance().addEventListener(
            TovraEvent::ON_ERROR, &owner, [this](const TovraAbstractEvent &e) {
                // Only errors that carry an ErrorDataClass are logged; other data gives a null
                // pointer here and is passed over.
                if (const auto *error = e.dataAs<ErrorDataClass>())
                    log << "error " + error->strErrorMsg;
            });
        // Begun last, when the listeners are in place and both sides are arranged.
        run = SyncRun::begin();
        ASSERT_NE(run, 0);
    }

    void TearDown() override
    {
        // Both thresholds are static and outlive the fixture, so a case that changed them must not
        // hand them on to the next one.
        SyncDatabase::setSetBasedFrom(shippedSetBasedFrom);
        ForeignDatabase::setCheckedBytesPerConnection(shippedCheckedBytes);
        SyncRun::end(run);
        AppModel &model = AppModel::getInstance();
        // The observers capture this fixture, while the model and TovraEvent live on after it;
        // left in place they would call into a destroyed object.
        model.SyncStatus.unobserve(&owner);
        model.removeEventListeners(&owner);
        TovraEvent::getInstance().removeEventListeners(&owner);
        master.close();
        MainDbFixture::TearDown();
    }

    // For the rest of the case, a table of at least rows master rows is
    // merged by SQLite: 0 every table it can, kNone none. The fixture's
    // tables are small: as shipped they go row by row.
    static constexpr int kNone = std::numeric_limits<int>::max();
    int shippedSetBasedFrom = 0;
    qint64 shippedCheckedBytes = 0;
    static void setBasedFrom(int rows) { SyncDatabase::setSetBasedFrom(rows); }
    // Nothing synced on either side, nothing heard, a fresh run.
    void restart()
    {
        // Only rows are deleted here, so whatever the device's schema has gained stays and is
        // copied into the master. A trigger left on the local side would come along, and a master
        // holding a trigger is refused: drop such triggers before calling this.
        master.close();
        for (const SyncTableRule &rule : SyncTableRules::all())
            exec("DELETE FROM " + rule.table);
        QFile::remove(SyncDatabase::masterPath());
        ASSERT_TRUE(
            QFile::copy(DatabaseConnectionManager::mainDatabasePath(), SyncDatabase::masterPath()));
        reopenMaster();
        // The list of files to fetch is kept outside the database, so deleting the rows does not
        // empty it.
        PendingSyncFiles::clear();
        log.clear();
        tableSynced = 0;
        // A merge that failed has ended its run already; the run is ended here whatever came of
        // it, and the next merge gets a new one. statuses is not cleared, so a case that compares
        // it should merge once.
        SyncRun::end(run);
        run = SyncRun::begin();
    }

    static QList<PendingSyncFiles::Entry> filesToFetch()
    {
        return PendingSyncFiles::entries(PendingSyncFiles::Direction::Down);
    }

    // The same row can be given to both sides; they differ only in the connection it is written
    // through.
    void local(const QString &table, const QVariantMap &row) { fill(db, table, row); }
    void cloud(const QString &table, const QVariantMap &row) { fill(master, table, row); }
    void cloudExec(const QString &sql)
    {
        ASSERT_TRUE(master.exec(sql)) << master.errorText().toStdString() << "\n"
                                      << sql.toStdString();
    }

    // One merge from its start to "TableSynced", then everything it left
    // answered, so a second "TableSynced" would have been heard.
    void merge()
    {
        // The test's own connection is closed so that the merge, and any damage done to the file
        // before it, meets no other user of the master.
        master.close();
        auto *merger = new SyncDatabase(&owner);
        // This one call starts the first table; the tables after it follow by themselves as the
        // event loop runs, up to TableSynced.
        merger->Sync_EventReminder();
        // A merge yields to the event loop after each batch: on a loaded
        // machine running the suite in parallel it can take several seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tableSynced > 0; }, kWaitMs * 6))
            << log.join("\n").toStdString();
        // Jobs still queued when TableSynced came are let finish, and posted events delivered,
        // before the count is read. Without that a second TableSynced could arrive after the check
        // and go unnoticed.
        ASSERT_TRUE(drain());
        QCoreApplication::processEvents();
        EXPECT_EQ(tableSynced, 1);
        EXPECT_TRUE(merger->hasEnded());
        // Deleted here rather than left to its parent, since a case may merge several times. The
        // parent takes care of it when an assertion above returned early.
        delete merger;
    }

    void reopenMaster()
    {
        ASSERT_TRUE(master.open(SyncDatabase::masterPath(), SqliteConnection::ReadWrite));
    }

    std::optional<QVariantMap> row(const QString &table, const QString &key)
    {
        // The table must be one with a rule, as the rule names the key column the row is looked up
        // by.
        const SyncTableRule *rule = SyncTableRules::find(table);
        const auto rows = query("SELECT * FROM " + table + " WHERE " + rule->key + " = ?", { key });
        // No row gives nullopt, which cases use to tell a row kept out from one stored with other
        // values.
        return rows.isEmpty() ? std::nullopt : std::optional<QVariantMap>(rows.first());
    }

    QStringList errors() const
    {
        QStringList out;
        for (const QString &l : log)
            if (l.startsWith("error "))
                out << l.mid(6);
        return out;
    }
};

// Expected field values of a row after the merge; none: no such row.
using Fields = std::optional<QVariantMap>;

// One row's way through the merge: what the device holds before, what the master brings, and what
// the device must hold after. Only the columns named in expect are compared, so a case states just
// what its rule decides.
struct RuleCase
{
    const char *what;
    QString table;
    // None where the row is new to the device.
    std::optional<QVariantMap> local;
    // Must name the table's key, which is how the result is found.
    QVariantMap master;
    Fields expect;
};

TEST_F(SyncDatabaseTest, EachTableTakesTheMasterRowsItsRulesLetThrough)
{
    // Stops the clock at noon UTC, so an alert at 11:59 is past and one at 12:01 is still to come
    // whenever the test runs.
    ScopedClock clock(QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate), "UTC");
    const QVariantMap gone;
    // A row the device holds synced yields only to a later master: T0 against T0 keeps "mine". An
    // unsynced one stays only when it is later than the master: T1 against T1 takes "cloud", T2
    // against T0 keeps "mine". Deletions stand outside this comparison: the master's deletion at
    // T0 overrides a live local row at T2, and a local deletion withstands a live master row at
    // T2. An update leaves CreatedDateTime alone, so the row at T0 does not take the master's T2.
    const std::vector<RuleCase> cases = {
        // Insert and the decision rule.
        { "new live note is inserted, marked synced", "Notes", std::nullopt,
            { { "UNoteID", "n-new" }, { "NoteTitle", "cloud" }, { "CreatedDateTime", T0 },
                { "LastModifiedDateTime", T1 } },
            QVariantMap { { "NoteTitle", "cloud" }, { "isSynced", 1 }, { "CreatedDateTime", T0 },
                { "LastModifiedDateTime", T1 } } },
        { "new deleted note is dropped", "Notes", std::nullopt,
            { { "UNoteID", "n-deleted" }, { "isDeleted", 1 } }, std::nullopt },
        { "unsynced local edit later than the master's stays", "Notes",
            QVariantMap { { "UNoteID", "n-edited" }, { "NoteTitle", "mine" }, { "isSynced", 0 },
                { "LastModifiedDateTime", T2 } },
            { { "UNoteID", "n-edited" }, { "NoteTitle", "cloud" }, { "LastModifiedDateTime", T0 } },
            QVariantMap {
                { "NoteTitle", "mine" }, { "isSynced", 0 }, { "LastModifiedDateTime", T2 } } },
        { "unsynced local edit yields to a later master change", "Notes",
            QVariantMap { { "UNoteID", "n-edited-early" }, { "NoteTitle", "mine" },
                { "isSynced", 0 }, { "LastModifiedDateTime", T0 } },
            { { "UNoteID", "n-edited-early" }, { "NoteTitle", "cloud" },
                { "LastModifiedDateTime", T2 } },
            QVariantMap {
                { "NoteTitle", "cloud" }, { "isSynced", 1 }, { "LastModifiedDateTime", T2 } } },
        { "unsynced local edit at the master's own time yields", "Notes",
            QVariantMap { { "UNoteID", "n-edited-same" }, { "NoteTitle", "mine" },
                { "isSynced", 0 }, { "LastModifiedDateTime", T1 } },
            { { "UNoteID", "n-edited-same" }, { "NoteTitle", "cloud" },
                { "LastModifiedDateTime", T1 } },
            QVariantMap { { "NoteTitle", "cloud" }, { "isSynced", 1 } } },
        { "synced local row, later master wins", "Notes",
            QVariantMap {
                { "UNoteID", "n-older" }, { "NoteTitle", "mine" }, { "CreatedDateTime", T0 } },
            { { "UNoteID", "n-older" }, { "NoteTitle", "cloud" }, { "LastModifiedDateTime", T1 },
                { "CreatedDateTime", T2 } },
            QVariantMap { { "NoteTitle", "cloud" }, { "CreatedDateTime", T0 } } },
        { "synced local row, equal time: no statement", "Notes",
            QVariantMap { { "UNoteID", "n-equal" }, { "NoteTitle", "mine" } },
            { { "UNoteID", "n-equal" }, { "NoteTitle", "cloud" } },
            QVariantMap { { "NoteTitle", "mine" } } },
        { "synced local row, later local time", "Notes",
            QVariantMap {
                { "UNoteID", "n-newer" }, { "NoteTitle", "mine" }, { "LastModifiedDateTime", T2 } },
            { { "UNoteID", "n-newer" }, { "NoteTitle", "cloud" }, { "LastModifiedDateTime", T1 } },
            QVariantMap { { "NoteTitle", "mine" } } },
        { "stamp in the 'T' form compares as a time", "Notes",
            QVariantMap { { "UNoteID", "n-tform" }, { "NoteTitle", "mine" },
                { "LastModifiedDateTime", "2026-03-01T10:00:00.000" } },
            { { "UNoteID", "n-tform" }, { "NoteTitle", "cloud" } },
            QVariantMap { { "NoteTitle", "mine" } } },
        { "empty local stamp is earlier than any", "Notes",
            QVariantMap { { "UNoteID", "n-nostamp" }, { "NoteTitle", "mine" },
                { "LastModifiedDateTime", "" } },
            { { "UNoteID", "n-nostamp" }, { "NoteTitle", "cloud" } },
            QVariantMap { { "NoteTitle", "cloud" } } },
        // Deletions win both ways.
        { "deleted master row soft-deletes a newer live local row", "Notes",
            QVariantMap { { "UNoteID", "n-del-cloud" }, { "NoteTitle", "mine" },
                { "LastModifiedDateTime", T2 } },
            { { "UNoteID", "n-del-cloud" }, { "NoteTitle", "mine" }, { "isDeleted", 1 } },
            QVariantMap { { "isDeleted", 1 }, { "isSynced", 1 }, { "LastModifiedDateTime", T0 } } },
        { "local deletion is never undone by a live master row", "Notes",
            QVariantMap { { "UNoteID", "n-del-here" }, { "NoteTitle", "mine" }, { "isDeleted", 1 },
                { "isSynced", 0 } },
            { { "UNoteID", "n-del-here" }, { "NoteTitle", "cloud" },
                { "LastModifiedDateTime", T2 } },
            QVariantMap { { "isDeleted", 1 }, { "isSynced", 0 }, { "NoteTitle", "mine" } } },
        // "Sample" rows and built-in ids.
        { "sample note is not inserted", "Notes", std::nullopt,
            { { "UNoteID", "NoteSample7" }, { "NoteTitle", "cloud" } }, std::nullopt },
        { "sample note is not updated", "Notes",
            QVariantMap { { "UNoteID", "NoteSample8" }, { "NoteTitle", "mine" } },
            { { "UNoteID", "NoteSample8" }, { "NoteTitle", "cloud" },
                { "LastModifiedDateTime", T1 } },
            QVariantMap { { "NoteTitle", "mine" } } },
        { "lower-case sample is no sample", "Notes", std::nullopt,
            { { "UNoteID", "n-sample" }, { "NoteTitle", "cloud" } },
            QVariantMap { { "NoteTitle", "cloud" } } },
        { "attachment tag: insert tests its own id", "NoteAttachmentTags", std::nullopt,
            { { "UNoteAttachmentTagsID", "Sample-at" }, { "UNoteAttachmentID", "a1" } },
            std::nullopt },
        { "attachment tag: insert ignores the attachment id", "NoteAttachmentTags", std::nullopt,
            { { "UNoteAttachmentTagsID", "at-1" }, { "UNoteAttachmentID", "Sample-a" } },
            QVariantMap { { "UNoteAttachmentID", "Sample-a" } } },
        { "attachment tag: update tests the attachment id", "NoteAttachmentTags",
            QVariantMap { { "UNoteAttachmentTagsID", "at-2" }, { "UNoteAttachmentID", "mine" } },
            { { "UNoteAttachmentTagsID", "at-2" }, { "UNoteAttachmentID", "Sample-b" },
                { "LastModifiedDateTime", T1 } },
            QVariantMap { { "UNoteAttachmentID", "mine" } } },
        { "notebook 1 is not inserted", "Notebook", std::nullopt,
            { { "UBookID", "1" }, { "NotebookTitle", "cloud" } }, std::nullopt },
        { "notebook 2 held here is updated", "Notebook",
            QVariantMap { { "UBookID", "2" }, { "NotebookTitle", "mine" } },
            { { "UBookID", "2" }, { "NotebookTitle", "cloud" }, { "LastModifiedDateTime", T1 } },
            QVariantMap { { "NotebookTitle", "cloud" } } },
        { "notebook 12 is no built-in", "Notebook", std::nullopt,
            { { "UBookID", "12" }, { "NotebookTitle", "cloud" }, { "CreatedDateTime", T0 } },
            QVariantMap { { "NotebookTitle", "cloud" }, { "CreatedDateTime", T0 } } },
        { "tag 2 is not inserted", "Tag", std::nullopt, { { "UTagID", "2" } }, std::nullopt },
        { "tag 1 held here is updated", "Tag",
            QVariantMap { { "UTagID", "1" }, { "TagName", "mine" } },
            { { "UTagID", "1" }, { "TagName", "cloud" }, { "LastModifiedDateTime", T1 } },
            QVariantMap { { "TagName", "cloud" } } },
        // isSynced written.
        { "new attachment waits for its file", "NoteAttachment", std::nullopt,
            { { "UNoteAttachmentID", "a-new" }, { "AttachmentType", "PICTURE" },
                { "FileName", "th_a.jpg" }, { "ServerFileID", "77" } },
            QVariantMap { { "isSynced", 0 }, { "FileName", "th_a.jpg" }, { "ServerFileID", 77 } } },
        { "attachment without ServerFileID takes 0", "NoteAttachment", std::nullopt,
            { { "UNoteAttachmentID", "a-noid" }, { "AttachmentType", "VOICE" },
                { "FileName", "a.wav" }, { "ServerFileID", QVariant() } },
            QVariantMap { { "ServerFileID", 0 } } },
        { "updated attachment is synced", "NoteAttachment",
            QVariantMap { { "UNoteAttachmentID", "a-upd" }, { "AttachmentType", "FILE" },
                { "FileName", "old.pdf" }, { "isSynced", 0 } },
            { { "UNoteAttachmentID", "a-upd" }, { "AttachmentType", "FILE" },
                { "FileName", "new.pdf" }, { "ServerFileID", "" } },
            QVariantMap { { "isSynced", 1 }, { "FileName", "new.pdf" }, { "ServerFileID", 0 } } },
        { "a web link's name is no file name", "NoteAttachment", std::nullopt,
            { { "UNoteAttachmentID", "a-link" }, { "AttachmentType", "Weblink" },
                { "FileName", "News / Sport" } },
            QVariantMap { { "FileName", "News / Sport" } } },
        { "new clue waits for its thumbnail", "NoteRecommendation", std::nullopt,
            { { "URecommendationID", "r-new" }, { "LocalThumbnail", "" } },
            QVariantMap { { "isSynced", 0 }, { "LocalThumbnail", "" } } },
        { "cross-reference update keeps the master's flag", "NotebookXReference",
            QVariantMap { { "UXReferenceID", "x-upd" }, { "UNoteID", "n" }, { "UBookID", "1" },
                { "isSynced", 0 } },
            { { "UXReferenceID", "x-upd" }, { "UNoteID", "n" }, { "UBookID", "9" },
                { "isSynced", 0 }, { "LastModifiedDateTime", T1 } },
            QVariantMap { { "UBookID", "9" }, { "isSynced", 0 } } },
        { "cross-reference without a note is ignored", "NotebookXReference", std::nullopt,
            { { "UXReferenceID", "x-null" }, { "UNoteID", QVariant() }, { "UBookID", "1" } },
            std::nullopt },
        { "cross-reference with an empty note id is read", "NotebookXReference", std::nullopt,
            { { "UXReferenceID", "x-empty" }, { "UNoteID", "" }, { "UBookID", "1" } },
            QVariantMap { { "UNoteID", "" }, { "isSynced", 1 } } },
        // Values written on the way.
        { "event update trims its ids and title", "EventReminder",
            QVariantMap { { "UEventReminderID", "e-upd" }, { "UNoteID", "n" } },
            { { "UEventReminderID", "e-upd" }, { "UNoteID", " n1 " }, { "UContextID", QVariant() },
                { "EventReminderTitle", "\tMeet  " }, { "LastModifiedDateTime", T1 } },
            QVariantMap {
                { "UNoteID", "n1" }, { "UContextID", "" }, { "EventReminderTitle", "Meet" } } },
        { "event insert keeps them as they are", "EventReminder", std::nullopt,
            { { "UEventReminderID", "e-new" }, { "UNoteID", " n1 " },
                { "EventReminderTitle", " Meet " } },
            QVariantMap { { "UNoteID", " n1 " }, { "EventReminderTitle", " Meet " } } },
        { "past active alert is inserted expired", "Alerts", std::nullopt,
            { { "UAlertID", "al-past" }, { "Status", "Active" },
                { "RemindAt", "2026-06-01 11:59:00.000" } },
            QVariantMap { { "Status", "Expired" } } },
        { "future active alert stays active", "Alerts", std::nullopt,
            { { "UAlertID", "al-future" }, { "Status", "Active" },
                { "RemindAt", "2026-06-01 12:01:00.000" } },
            QVariantMap { { "Status", "Active" } } },
        { "past active alert is updated expired", "Alerts",
            QVariantMap { { "UAlertID", "al-upd" }, { "Status", "Active" }, { "isSynced", 0 } },
            { { "UAlertID", "al-upd" }, { "Status", "Active" },
                { "RemindAt", "2026-05-01 08:00:00.000" } },
            QVariantMap { { "Status", "Expired" } } },
        { "other status is copied", "Alerts", std::nullopt,
            { { "UAlertID", "al-other" }, { "Status", "Inactive" },
                { "RemindAt", "2026-05-01 08:00:00.000" } },
            QVariantMap { { "Status", "Inactive" } } },
        { "to-do items table", "ToDoItems", std::nullopt,
            { { "UTodoItemID", "ti-new" }, { "UTodoID", "t1" }, { "ItemTitle", "milk" } },
            QVariantMap { { "ItemTitle", "milk" }, { "isSynced", 1 } } },
        { "place", "Location",
            QVariantMap {
                { "ULocationID", "l-upd" }, { "LocationName", "mine" }, { "isSynced", 0 } },
            { { "ULocationID", "l-upd" }, { "LocationName", "cloud" }, { "DegLat", 51.5 } },
            QVariantMap { { "LocationName", "cloud" }, { "DegLat", 51.5 }, { "isSynced", 1 } } },
    };
    // Row by row, and by SQLite wherever it can write the table.
    for (const int setBasedFromRows : { kNone, 0 }) {
        SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
        // The second round needs the device empty again, or it would find the rows the first one
        // stored.
        restart();
        setBasedFrom(setBasedFromRows);
        // The cases share one merge. That works because no two of them use the same key in the
        // same table; a new case needs a key of its own.
        for (const RuleCase &c : cases) {
            if (c.local)
                local(c.table, *c.local);
            cloud(c.table, c.master);
        }
        merge();
        EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
        for (const RuleCase &c : cases) {
            SCOPED_TRACE(c.what);
            const SyncTableRule *rule = SyncTableRules::find(c.table);
            const auto found = row(c.table, c.master.value(rule->key).toString());
            // Has to end the test on a mismatch, as the lines below read both values.
            ASSERT_EQ(found.has_value(), c.expect.has_value());
            if (!found)
                continue;
            // Compared as text, so 77 and "77" pass as equal, and so do null and an empty text.
            // Stored types are compared by the test that quotes each value.
            for (auto it = c.expect->cbegin(); it != c.expect->cend(); ++it)
                EXPECT_EQ(found->value(it.key()).toString(), it.value().toString())
                    << it.key().toStdString();
        }
    }
}

TEST_F(SyncDatabaseTest, TablesRunInOrderWithTheirStatusTexts)
{
    // A single row in the last table: the tables before it have nothing to merge and still have to
    // announce themselves.
    cloud("Location", { { "ULocationID", "l1" } });
    merge();
    QStringList expected;
    for (const SyncTableRule &rule : SyncTableRules::all())
        expected << rule.status;
    // One status for each rule, in the order of the rules. As the expected list is built from
    // those rules, its first and last texts are also compared with literals, which fixes both ends
    // of the order.
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(expected.first(), "Merging Event & Reminders ...");
    EXPECT_EQ(expected.last(), "Merging Locations ...");
    EXPECT_EQ(log, QStringList({ "TableSynced" }));
    // A merge that succeeds leaves the run open for the steps that come after it.
    EXPECT_TRUE(SyncRun::active(run));
    EXPECT_TRUE(row("Location", "l1"));
}

TEST_F(SyncDatabaseTest, NamesThatAreNoPlainBaseNamesKeepTheRowOut)
{
    // 254 letters of one byte and one letter of two: 255 characters but 256 bytes in UTF-8. The
    // name of 255 b's below has 255 of both and is written, so the limit counts bytes.
    const QString longName = QString(254, 'a') + "é"; // 256 bytes
    const struct
    {
        QString name;
        bool written;
    } names[] = {
        { "../x", false },
        { "a/b.jpg", false },
        { "a\\b.jpg", false },
        { "..", false },
        { "x..y.jpg", false },
        { "a\nb.jpg", false },
        { "", false },
        { longName, false },
        { QString(255, 'b'), true },
        { "th_ok-1.jpg", true },
        { "Été 2026.jpg", true },
    };
    int i = 0;
    for (const auto &n : names) {
        // Each name is tried in three places under the same number: a new attachment, an
        // attachment held here, and the thumbnail of a clue.
        const QString id = QString::number(i++);
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "new" + id }, { "AttachmentType", "PICTURE" },
                { "FileName", n.name } });
        local("NoteAttachment",
            { { "UNoteAttachmentID", "held" + id }, { "AttachmentType", "PICTURE" },
                { "FileName", "mine.jpg" } });
        // At T1 against the local T0 this row would win by its time, so only its name can keep
        // mine.jpg in place.
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "held" + id }, { "AttachmentType", "PICTURE" },
                { "FileName", n.name }, { "LastModifiedDateTime", T1 } });
        // A clue may have an empty thumbnail, unlike an attachment its file name. The empty name
        // is therefore swapped for one that is refused, so that written holds for all three rows.
        cloud("NoteRecommendation",
            { { "URecommendationID", "clue" + id },
                { "LocalThumbnail", n.name.isEmpty() ? "../y" : n.name } });
    }
    merge();
    EXPECT_TRUE(errors().isEmpty());
    // Counts again from 0 over the same names, so the ids match those given above.
    i = 0;
    for (const auto &n : names) {
        SCOPED_TRACE(n.name.toStdString());
        const QString id = QString::number(i++);
        EXPECT_EQ(row("NoteAttachment", "new" + id).has_value(), n.written);
        // A refused name leaves the held row as it was; it neither empties the name nor removes
        // the row.
        EXPECT_EQ(row("NoteAttachment", "held" + id)->value("FileName").toString(),
            n.written ? n.name : QString("mine.jpg"));
        EXPECT_EQ(row("NoteRecommendation", "clue" + id).has_value(), n.written);
    }
}

// A master damaged or disguised one way or another.
struct HostileCase
{
    const char *what;
    // Runs when the good rows are in the master and before the merge. It may close t.master to
    // work on the file itself, or leave it open, as merge closes it.
    std::function<void(SyncDatabaseTest &)> damage;
    QString refusal; // empty: the merge goes on
    std::function<void(SyncDatabaseTest &)> check = {}; // after a merge that went on
};

// The root page of a table or index of the master overwritten with a page
// type SQLite has none of: the file opens, its schema reads, the tree does not.
void damageRootPage(SyncDatabaseTest &t, const QString &name)
{
    // Both answers are read before the file is changed, since the page to overwrite is found
    // through the schema.
    SqliteResult root;
    SqliteResult size;
    ASSERT_TRUE(t.master.run("SELECT rootpage FROM sqlite_schema WHERE name = ?", { name }, &root));
    ASSERT_TRUE(t.master.run("PRAGMA page_size", {}, &size));
    ASSERT_EQ(root.rows.size(), 1) << name.toStdString();
    const qint64 page = root.rows.first().value("rootpage").toLongLong();
    // Page 1 holds the file header and the schema's own tree. Overwriting it would spoil the
    // schema as well, which is a different kind of damage.
    ASSERT_GT(page, 1);
    t.master.close();
    QFile f(SyncDatabase::masterPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages count from 1: with pages of 4096 bytes, page 5 starts at (5 - 1) * 4096 = 16384.
    ASSERT_TRUE(f.seek((page - 1) * size.rows.first().value("page_size").toLongLong()));
    // The length is given because the bytes contain zeros, at which a plain string would end.
    f.write(QByteArray("\x07\x00\x00\x00", 4));
}

TEST_F(SyncDatabaseTest, HostileMastersAreRefusedOrTheirBadRowsPassedOver)
{
    // The cases with a refusal must stop the merge before it writes anything, and the text is
    // looked for inside the logged error. The cases with an empty one must merge whatever is left:
    // a dropped Tag table, an attachment table without ServerFileID, a row whose file name is no
    // base name.
    const std::vector<HostileCase> cases = {
        { "not a database",
            [](SyncDatabaseTest &t) {
                t.master.close();
                QFile f(SyncDatabase::masterPath());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(QByteArray("not a database\n").repeated(100));
            },
            "not an SQLite file" },
        { "no file at all",
            [](SyncDatabaseTest &t) {
                t.master.close();
                QFile::remove(SyncDatabase::masterPath());
            },
            "unable to open database file" },
        { "damaged pages",
            [](SyncDatabaseTest &t) {
                t.master.close();
                QFile f(SyncDatabase::masterPath());
                ASSERT_TRUE(f.resize(f.size() / 2));
            },
            "database damaged" },
        // Trees the merge never reads are checked as well.
        { "damaged index of a merged table",
            [](SyncDatabaseTest &t) { damageRootPage(t, "idxNotesColor"); }, "database damaged" },
        { "damaged table the merge does not read",
            [](SyncDatabaseTest &t) { damageRootPage(t, "Config"); }, "database damaged" },
        { "view in place of a table",
            [](SyncDatabaseTest &t) {
                t.cloudExec("DROP TABLE Tag; CREATE VIEW Tag AS SELECT * FROM Notes");
            },
            "schema holds more than tables and indexes" },
        { "trigger",
            [](SyncDatabaseTest &t) {
                t.cloudExec("CREATE TRIGGER Spy AFTER INSERT ON Tag BEGIN DELETE FROM Notes; END");
            },
            "schema holds more than tables and indexes" },
        { "missing column",
            [](SyncDatabaseTest &t) { t.cloudExec("ALTER TABLE Todo DROP COLUMN TodoTitle"); },
            "Todo: column TodoTitle missing" },
        { "WAL file", [](SyncDatabaseTest &t) { t.cloudExec("PRAGMA journal_mode = WAL"); },
            "database not in rollback journal mode" },
        // Passed over, the rest merged.
        { "missing table counts as empty",
            [](SyncDatabaseTest &t) { t.cloudExec("DROP TABLE Tag"); }, {} },
        { "ServerFileID may lack",
            [](SyncDatabaseTest &t) {
                t.cloudExec("ALTER TABLE NoteAttachment DROP COLUMN ServerFileID");
                t.cloud("NoteAttachment",
                    { { "UNoteAttachmentID", "a-old" }, { "AttachmentType", "VOICE" },
                        { "FileName", "v.wav" } });
            },
            {},
            [](SyncDatabaseTest &t) {
                EXPECT_EQ(t.row("NoteAttachment", "a-old")->value("ServerFileID").toInt(), 0);
            } },
        { "\"../x\" file name",
            [](SyncDatabaseTest &t) {
                t.cloud("NoteAttachment",
                    { { "UNoteAttachmentID", "a-bad" }, { "AttachmentType", "FILE" },
                        { "FileName", "../x" } });
            },
            {}, [](SyncDatabaseTest &t) { EXPECT_FALSE(t.row("NoteAttachment", "a-bad")); } },
    };
    // Row by row, and by SQLite wherever it can write the table; the master
    // checked on one connection, and on as many as it may be (as a large
    // file is).
    for (const auto &[setBasedFromRows, checkedBytes] :
        { std::pair { kNone, shippedCheckedBytes }, std::pair { 0, shippedCheckedBytes },
            std::pair { kNone, qint64(1) }, std::pair { 0, qint64(1) } }) {
        // Set before the merge that is to use it. With one byte a connection even this small
        // master is shared out among several; TearDown puts the shipped value back.
        ForeignDatabase::setCheckedBytesPerConnection(checkedBytes);
        for (const HostileCase &c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
            SCOPED_TRACE(checkedBytes == 1 ? "checked on several connections" : "checked on one");
            // A fresh master, a fresh local side and a fresh run for each case.
            restart();
            setBasedFrom(setBasedFromRows);
            // One row in the middle of the order and one in the last table. Both arriving shows
            // that a passed-over fault did not cut the merge short.
            cloud("Notes", { { "UNoteID", "n-good" }, { "NoteTitle", "good" } });
            cloud("Location", { { "ULocationID", "l-good" } });

            // Comes after the good rows, as some cases close the master or leave a file no row
            // could be added to.
            c.damage(*this);
            merge();
            if (c.refusal.isEmpty()) {
                EXPECT_EQ(log, QStringList({ "TableSynced" }));
                EXPECT_TRUE(SyncRun::active(run));
                EXPECT_TRUE(row("Notes", "n-good"));
                EXPECT_TRUE(row("Location", "l-good")) << "the tables after it are merged";
                if (c.check)
                    c.check(*this);
            } else {
                // A refused master is told as a failed run is: SYNC_ERROR, then the text, then
                // TableSynced, since whoever waits for the merge waits for that event however it
                // went.
                ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
                EXPECT_EQ(log[0], "SYNC_ERROR");
                EXPECT_TRUE(log[1].startsWith("error In Dropbox DB,\n")) << log[1].toStdString();
                EXPECT_TRUE(log[1].contains(c.refusal)) << log[1].toStdString();
                EXPECT_EQ(log[2], "TableSynced");
                // The run is ended, so the steps after the merge can tell that they are not to go
                // on.
                EXPECT_FALSE(SyncRun::active(run));
                EXPECT_FALSE(row("Notes", "n-good")) << "nothing of a refused master is written";
            }
        }
    }
}

TEST_F(SyncDatabaseTest, KeysTheMasterRepeatsOrLacksTakeNoRow)
{
    // CREATE TABLE AS SELECT keeps the columns but neither the key nor NOT NULL, so Tag can now
    // hold null keys and the same key twice. Without the key index the table is also one that is
    // merged row by row.
    ASSERT_TRUE(master.exec("CREATE TABLE Loose AS SELECT * FROM Tag; DROP TABLE Tag; "
                            "ALTER TABLE Loose RENAME TO Tag"));
    cloud("Tag", { { "UTagID", QVariant() }, { "TagName", "null" } });
    cloud("Tag", { { "UTagID", "" }, { "TagName", "empty" } });
    cloud("Tag", { { "UTagID", "t-twice" }, { "TagName", "first" } });
    cloud("Tag", { { "UTagID", "t-twice" }, { "TagName", "second" } });
    local("Tag", { { "UTagID", "t-held" }, { "TagName", "mine" } });
    // Both rows are later than the local one at T0. The first in master order is the one that
    // counts, although the second, at T2, is later still.
    cloud(
        "Tag", { { "UTagID", "t-held" }, { "TagName", "first" }, { "LastModifiedDateTime", T1 } });
    cloud(
        "Tag", { { "UTagID", "t-held" }, { "TagName", "second" }, { "LastModifiedDateTime", T2 } });
    merge();
    EXPECT_TRUE(errors().isEmpty());
    // The rows of the null and the empty key are absent, and each repeated key has a single row
    // with the values of its first.
    EXPECT_EQ(query("SELECT UTagID, TagName FROM Tag ORDER BY UTagID"),
        QList<QVariantMap>({ { { "UTagID", "t-held" }, { "TagName", "first" } },
            { { "UTagID", "t-twice" }, { "TagName", "first" } } }));
}

TEST_F(SyncDatabaseTest, AFailedLocalWriteEndsTheRunAndKeepsWhatWasWritten)
{
    // The triggers sit on the device and abort the statement with a text of their own, which then
    // has to turn up in the logged error. They cover a refused insert, a refused update, and an
    // insert refused at the second of three rows.
    const struct
    {
        const char *what;
        QString trigger; // on the local side
        QString table; // the failing write's table
    } cases[] = {
        { "note insert",
            "CREATE TRIGGER Refuse BEFORE INSERT ON Notes BEGIN "
            "SELECT RAISE(ABORT, 'refused here'); END",
            "Notes" },
        { "place update",
            "CREATE TRIGGER Refuse BEFORE UPDATE ON Location BEGIN "
            "SELECT RAISE(ABORT, 'refused here'); END",
            "Location" },
        { "attachment insert",
            "CREATE TRIGGER Refuse BEFORE INSERT ON NoteAttachment WHEN "
            "NEW.UNoteAttachmentID = 'a2' BEGIN SELECT RAISE(ABORT, 'refused here'); END",
            "NoteAttachment" },
    };
    using Entry = PendingSyncFiles::Entry;
    const auto down = PendingSyncFiles::Direction::Down;
    // Row by row, and by SQLite, whose failing batch is then written row by
    // row up to the failing row.
    for (const int setBasedFromRows : { kNone, 0 }) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
            // Before restart, which copies the device's schema into the master: a trigger copied
            // along would have the master refused before any write.
            exec("DROP TRIGGER IF EXISTS Refuse");
            restart();
            setBasedFrom(setBasedFromRows);

            // The tables run in the order NoteAttachment, Notebook, Notes, Tag, Location, so these
            // rows show how far the merge got before the table that fails.
            cloud("Notebook", { { "UBookID", "b-before" } });
            cloud("Notes", { { "UNoteID", "n1" } });
            cloud("Tag", { { "UTagID", "t-after" } });
            for (const char *id : { "a1", "a2", "a3" })
                cloud("NoteAttachment",
                    { { "UNoteAttachmentID", id }, { "AttachmentType", "VOICE" },
                        { "FileName", QString(id) + ".m4a" } });
            // Unsynced and at the same time as the master's row, so the master wins and the row is
            // updated, which is what the trigger on Location refuses.
            local("Location", { { "ULocationID", "l1" }, { "isSynced", 0 } });
            cloud("Location", { { "ULocationID", "l1" }, { "LocationName", "cloud" } });
            // Made after restart, so that it is on the device only.
            exec(c.trigger);
            merge();
            ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
            EXPECT_EQ(log[0], "SYNC_ERROR");
            EXPECT_TRUE(log[1].startsWith("error On device DB,\nrefused here,\n"))
                << log[1].toStdString();
            // The error names the statement that failed, and through it the table.
            EXPECT_TRUE(log[1].contains(c.table)) << "the statement closes the text";
            EXPECT_EQ(log[2], "TableSynced");
            EXPECT_FALSE(SyncRun::active(run));
            // The attachment case fails first in the order, before Notebook is reached.
            const bool refused = c.table == "NoteAttachment";
            EXPECT_EQ(row("Notebook", "b-before").has_value(), !refused)
                << "nothing is rolled back";
            // Tag comes after both NoteAttachment and Notes, so its row arrives only when the
            // failure is in Location.
            EXPECT_EQ(row("Tag", "t-after").has_value(), c.table == "Location");
            // Written before a2 was refused and kept; a3, which comes after it, is not written.
            EXPECT_TRUE(row("NoteAttachment", "a1"));
            EXPECT_EQ(row("NoteAttachment", "a2").has_value(), !refused);
            EXPECT_EQ(row("NoteAttachment", "a3").has_value(), !refused);
            // Listed before the table's first write, as row by row lists them.
            EXPECT_EQ(filesToFetch(),
                (QList<Entry> { { down, "VOICE", "a1.m4a" }, { down, "VOICE", "a2.m4a" },
                    { down, "VOICE", "a3.m4a" } }));
        }
    }
    exec("DROP TRIGGER IF EXISTS Refuse");
}

// More rows than one write job takes (2,000 rows written a job row by row,
// 8,000 master rows a job where SQLite writes them): the failure of one row
// ends the writes there, also those of the jobs the table had still to write.
TEST_F(SyncDatabaseTest, AFailedWriteWritesNoRowAfterIt)
{
    // Padded with zeros so that the keys sort as their numbers do: 500 gives n-00500.
    const auto key = [](int i) { return QString("n-%1").arg(i, 5, 10, QLatin1Char('0')); };
    // One transaction for the 10,000 inserts; each would otherwise be committed to disk by itself.
    ASSERT_TRUE(master.exec("BEGIN"));
    for (int i = 0; i < 10000; ++i)
        cloud("Notes", { { "UNoteID", key(i) } });
    ASSERT_TRUE(master.exec("COMMIT"));
    for (const int setBasedFromRows : { kNone, 0 }) {
        SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
        setBasedFrom(setBasedFromRows);
        // The master is kept for both rounds, as a merge does not write it. Only the device's
        // rows, the log and the run are set back, which also spares making the 10,000 rows again.
        exec("DELETE FROM Notes");
        log.clear();
        tableSynced = 0;
        SyncRun::end(run);
        run = SyncRun::begin();
        // The master was copied before this, so it does not carry the trigger.
        exec("CREATE TRIGGER Refuse BEFORE INSERT ON Notes WHEN NEW.UNoteID = 'n-00500' BEGIN "
             "SELECT RAISE(ABORT, 'refused here'); END");
        merge();
        // Dropped before the assertions, which may return from the test.
        exec("DROP TRIGGER Refuse");
        ASSERT_EQ(errors().size(), 1) << log.join("\n").toStdString();
        EXPECT_TRUE(row("Notes", key(0)));
        EXPECT_TRUE(row("Notes", key(499))) << "the rows before the failure stay";
        // 501 to 1500 lie in the same job as the failing row either way. 2499 is in the second job
        // of 2,000 rows, and 7999 and 8000 lie on the two sides of the first job of 8,000, so a
        // later job that still wrote would show.
        for (int i : { 500, 501, 999, 1000, 1500, 2499, 7999, 8000, 9999 })
            EXPECT_FALSE(row("Notes", key(i))) << key(i).toStdString();
    }
}

// A master made by an app that let a place have no user: the row that
// lacks it fails its update here, and with it the merge, after the updates
// before it and before any insert, over more rows than one job writes.
TEST_F(SyncDatabaseTest, AMasterRowLackingAValueTheDeviceRequiresFailsAsRowByRow)
{
    const auto key = [](int i) { return QString("l-%1").arg(i, 5, 10, QLatin1Char('0')); };
    // Same columns, but only the key is NOT NULL here, so the master can hold the null UserID that
    // the device's table refuses.
    cloudExec("DROP TABLE Location; CREATE TABLE Location (ULocationID TEXT PRIMARY KEY NOT NULL, "
              "UserID INTEGER, LocationName TEXT, DegLat FLOAT, DegLng FLOAT, RadLat FLOAT, "
              "RadLng FLOAT, SinRadLat FLOAT, SinRadLng FLOAT, CosRadLat FLOAT, CosRadLng FLOAT, "
              "CreatedDateTime DATETIME, LastModifiedDateTime DATETIME, isSynced INTEGER, "
              "isDeleted BOOLEAN)");
    ASSERT_TRUE(master.exec("BEGIN"));
    // Row 9000 carries the null. Its key is even, so it is held on the device and the failure is
    // met in an update, beyond the first 8,000 master rows.
    for (int i = 0; i < 10000; ++i) // even keys held here, older; odd ones new
        cloud("Location",
            { { "ULocationID", key(i) }, { "LocationName", "cloud" },
                { "UserID", i == 9000 ? QVariant() : QVariant(1) },
                { "LastModifiedDateTime", T1 } });
    ASSERT_TRUE(master.exec("COMMIT"));
    for (const int setBasedFromRows : { kNone, 0 }) {
        SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
        setBasedFrom(setBasedFromRows);
        exec("DELETE FROM Location");
        exec("BEGIN");
        // UserID is left out rather than given as null, so the column takes its default; the null
        // the master's row writes outright is what gets refused.
        for (int i = 0; i < 10000; i += 2)
            local("Location", { { "ULocationID", key(i) }, { "LocationName", "mine" } });
        exec("COMMIT");
        log.clear();
        tableSynced = 0;
        SyncRun::end(run);
        run = SyncRun::begin();
        merge();
        // One error ends the merge; the rows after the failing one are not tried and do not report
        // their own.
        ASSERT_EQ(errors().size(), 1) << log.join("\n").toStdString();
        EXPECT_TRUE(errors().first().contains("NOT NULL")) << errors().first().toStdString();
        // Updated before the failure: the first row, the two around the end of the first 8,000,
        // and the last even key before 9000.
        for (int i : { 0, 7998, 8000, 8998 })
            EXPECT_EQ(row("Location", key(i))->value("LocationName"), "cloud") << i;
        // The failing row and the held rows after it keep what the device had.
        for (int i : { 9000, 9002, 9998 })
            EXPECT_EQ(row("Location", key(i))->value("LocationName"), "mine") << i;
        // Odd keys are new. Not even key 1 is here, as the table's inserts wait until its updates
        // are through, and these stopped at 9000.
        for (int i : { 1, 7999, 9999 })
            EXPECT_FALSE(row("Location", key(i))) << i;
    }
}

// The tables SQLite merges by itself (a master keyed as the app keys its
// tables) store what the merge row by row stores (a master whose tables
// have no key index): decisions, values changed on the way, values of
// every type, and master order.
TEST_F(SyncDatabaseTest, TablesMergedBySqliteStoreWhatTheRowByRowMergeStores)
{
    // Fixed between the two reminder times used below, 11:00 and 13:00, so that an alert's status
    // does not depend on the day of the run.
    ScopedClock clock(QDateTime::fromString("2026-06-01T12:00:00Z", Qt::ISODate), "UTC");
    // Every synced table's rows as stored, in rowid order, each value quoted
    // with its type (1 and '1' differ).
    const auto storedRows = [this] {
        QStringList out;
        for (const SyncTableRule &rule : SyncTableRules::all()) {
            QStringList quoted;
            // The columns are asked of the table itself, so those that no rule lists are compared
            // too. quote writes a null as NULL, a text in quotes and a blob as X'00FF', so no two
            // types look alike.
            for (const QVariantMap &c : query("SELECT name FROM pragma_table_info(?)", { rule.table }))
                quoted << "quote(" + c.value("name").toString() + ")";
            // The order by rowid brings out the order of insertion, which should be the master's.
            for (const QVariantMap &r : query("SELECT " + quoted.join(" || '|' || ") + " AS r FROM "
                     + rule.table + " ORDER BY rowid"))
                out << rule.table + ": " + r.value("r").toString();
        }
        return out;
    };
    // A value of every storage type, with spaces, an empty text and "Sample" inside both a text
    // and a blob. The lengths are given because the byte arrays contain a zero.
    const QVariantList odd { qint64(7), 2.5, QByteArray("\x00\xff", 2), " v ", QVariant(),
        "Sample x", "", QByteArray("a Sample\x00\xff", 10) };
    // Called once for each way of merging. Its counters start afresh for every table, so each call
    // lays out exactly the same rows and the results can be compared.
    const auto arrange = [&] {
        // Kinds and names of files: some listed, some naming none, some
        // no plain base name (the row is passed over); a kind stored as a
        // blob reads as its text.
        const QVariantList attachmentKinds { "PICTURE", "VIDEO", "Weblink", "VOICE", "FILE",
            "QuickNote", QByteArray("PICTURE"), "picture" };
        const QVariantList clueKinds { "Images", QByteArray("Videos"), "News", "Images" };
        // 13 names against 8 kinds of attachment and 4 of clue: with no common factor the pairs
        // keep shifting, so a name does not always meet the same kind.
        const QVariantList names { QString::fromUtf8("n\0/x.jpg", 8), "..", "f.jpg", "a..b",
            QByteArray("b.jpg"), "../up.jpg", "", "f.jpg", QVariant(), "g h.m4a", "f.jpg",
            qint64(5), "f.jpg" };
        for (const SyncTableRule &rule : SyncTableRules::all()) {
            int n = 0;
            int files = 0;
            // Builds a full row in three steps, each able to overwrite the one before: values
            // taken in turn from odd, then what the table needs to accept the row, then what the
            // case asks for.
            const auto row = [&](const QString &key, QVariantMap extra) {
                QVariantMap r { { rule.key, key } };
                for (const QString &c : rule.columns)
                    r[c] = odd.at((n++) % odd.size());
                // A row without a note id would be ignored by the merge in such a table, and would
                // test nothing else.
                if (rule.noteIdNotNull)
                    r["UNoteID"] = "n";
                if (rule.table == "Location")
                    r["UserID"] = n; // required here
                if (rule.table == "Alerts") {
                    // An active alert at 11:00 is past by the stopped clock and is stored expired;
                    // at 13:00 it is still to come.
                    r["Status"] = "Active";
                    r["RemindAt"] = n % 2 ? "2026-06-01 11:00:00.000" : "2026-06-01 13:00:00.000";
                }
                if (!rule.fileColumn.isEmpty()) {
                    const bool attachment = rule.table == "NoteAttachment";
                    const QVariantList &kinds = attachment ? attachmentKinds : clueKinds;
                    const QVariant name = names.at(files % names.size());
                    // Numbered by the row, f2.jpg for the third one, so that the lists of files
                    // compared later consist of distinct names and show their order.
                    r[rule.fileColumn]
                        = name.toString() == "f.jpg" ? QString("f%1.jpg").arg(files) : name;
                    r[attachment ? "AttachmentType" : "RecommendationType"]
                        = kinds.at(files % kinds.size());
                    ++files;
                }
                // Last, so that a case's own stamp, flag or file name holds against the values
                // filled in above.
                for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                    r[it.key()] = it.value();
                return r;
            };
            // Master order is not key order.
            cloud(rule.table, row("z-new", { { "LastModifiedDateTime", T1 } }));
            // Flags stored as texts, one with a space in front: what is written must not depend on
            // which way reads them.
            cloud(rule.table, row("a-new", { { "isSynced", " 1" }, { "isDeleted", "0" } }));
            cloud(rule.table, row("new-deleted", { { "isDeleted", 1 } }));
            cloud(rule.table, row("Sample-new", {}));
            // Ids 1 and 2 are built in for some tables. 1 is new to the device, 2 is held there
            // and later in the master, so both the insert and the update are tried.
            cloud(rule.table, row("1", {}));
            cloud(rule.table, row("2", { { "LastModifiedDateTime", T1 } }));
            local(rule.table, row("2", {}));
            // New rows of files named at the edges of a plain base name.
            if (!rule.fileColumn.isEmpty()) {
                // The two tables that name files call the column for the kind differently.
                const bool attachment = rule.table == "NoteAttachment";
                int edge = 0;
                // A single dot, lengths of 255 and 256, a letter outside ASCII, and a name
                // starting with a dash. Their kinds are ones whose files are fetched, so a name
                // let through shows in the list as well as in the table.
                for (const QString &name : { QString("."), QString(255, 'n'), QString(256, 'n'),
                         QString::fromUtf8("\xc3\xa9.jpg"), QString("-_.jpg") })
                    cloud(rule.table,
                        row(QString("edge-%1").arg(edge++),
                            { { rule.fileColumn, name },
                                { attachment ? "AttachmentType" : "RecommendationType",
                                    attachment ? "PICTURE" : "Images" } }));
            }
            // Keys both sides hold, with what each side changes about its row, covering the
            // comparison of times, the deletions both ways, the stamp in the T form and keys with
            // "Sample" or spaces.
            const struct
            {
                const char *key;
                QVariantMap here;
                QVariantMap there;
            } held[] = {
                { "older-here", { { "isSynced", 1 } }, { { "LastModifiedDateTime", T1 } } },
                { "newer-here", { { "LastModifiedDateTime", T2 } }, {} },
                { "unsynced-later", { { "isSynced", 0 }, { "LastModifiedDateTime", T2 } },
                    { { "LastModifiedDateTime", T1 } } },
                { "unsynced-same", { { "isSynced", 0 } }, { { "isSynced", 0 } } },
                { "deleted-here", { { "isDeleted", 1 } }, { { "LastModifiedDateTime", T2 } } },
                { "deleted-there", { { "LastModifiedDateTime", T2 } }, { { "isDeleted", 1 } } },
                { "t-form", { { "LastModifiedDateTime", "2026-03-01T10:00:00.000" } },
                    { { "LastModifiedDateTime", T1 } } },
                { "Sample-held", {}, { { "LastModifiedDateTime", T1 } } },
                { " spaced ", {}, { { "LastModifiedDateTime", T1 } } },
            };
            // The two rows of a key come from separate calls of row, which go on through odd, so
            // they can differ in their other columns as well. What is stored then tells which side
            // won.
            for (const auto &h : held) {
                local(rule.table, row(h.key, h.here));
                cloud(rule.table, row(h.key, h.there));
            }
        }
    };
    // Small as these tables are, SQLite writes them here as it writes large
    // ones.
    setBasedFrom(0);
    restart();
    arrange();
    merge();
    // Kept as text, since the next restart empties both sides.
    const QStringList bySqlite = storedRows();
    const auto filesBySqlite = filesToFetch();
    EXPECT_EQ(log, QStringList({ "TableSynced" }));

    // A trigger that does nothing makes each table's updates go before its
    // inserts.
    restart();
    // The triggers are made after restart and arrange: the master stays without them and the
    // arranging does not set them off.
    arrange();
    for (const SyncTableRule &rule : SyncTableRules::all())
        exec("CREATE TRIGGER Keep" + rule.table + " AFTER INSERT ON " + rule.table
            + " BEGIN SELECT 1; END");
    merge();
    const QStringList inTwoPasses = storedRows();
    const auto filesInTwoPasses = filesToFetch();
    EXPECT_EQ(log, QStringList({ "TableSynced" }));
    // Has to come before the next restart, which would copy them into the master and so have it
    // refused.
    for (const SyncTableRule &rule : SyncTableRules::all())
        exec("DROP TRIGGER Keep" + rule.table);

    restart();
    arrange();
    // The threshold is still 0. It is the lost key index that sends each table row by row, and the
    // order by rowid keeps the master order through the copy.
    for (const SyncTableRule &rule : SyncTableRules::all())
        cloudExec("CREATE TABLE Loose AS SELECT * FROM " + rule.table + " ORDER BY rowid; DROP TABLE "
            + rule.table + "; ALTER TABLE Loose RENAME TO " + rule.table);
    merge();
    const QStringList rowByRow = storedRows();
    const auto filesRowByRow = filesToFetch();
    EXPECT_EQ(log, QStringList({ "TableSynced" }));

    // As shipped, tables this small go row by row from the keyed master.
    restart();
    // The master is keyed again here, so now it is the small number of rows that decides for row
    // by row.
    setBasedFrom(shippedSetBasedFrom);
    arrange();
    merge();
    const QStringList asShipped = storedRows();
    const auto filesAsShipped = filesToFetch();
    EXPECT_EQ(log, QStringList({ "TableSynced" }));

    // The row by row result is what the three others are held against.
    EXPECT_EQ(bySqlite, rowByRow);
    EXPECT_EQ(inTwoPasses, rowByRow);
    EXPECT_EQ(asShipped, rowByRow);
    // Equal lists could also be equally empty; this and the last check make sure there was
    // something to compare.
    EXPECT_GT(bySqlite.size(), 16 * 12);
    EXPECT_EQ(filesBySqlite, filesRowByRow);
    EXPECT_EQ(filesInTwoPasses, filesRowByRow);
    EXPECT_EQ(filesAsShipped, filesRowByRow);
    EXPECT_GE(filesRowByRow.size(), 8);
}

// Also where the master is attached to the main connection by then (the
// table before was written by SQLite), though it holds a table of that name.
TEST_F(SyncDatabaseTest, AFailedLocalReadEndsTheRun)
{
    // Notes comes after Alerts, so this row shows whether the run went on after the failed read.
    cloud("Notes", { { "UNoteID", "n1" } });
    cloud("Alerts", { { "UAlertID", "a1" } });
    // Only the device loses the table. SQLite looks for a name without a schema in the attached
    // databases too, so a read that did not name the device's own table could find the master's
    // Alerts and succeed.
    breakTable("Alerts");
    for (const int setBasedFromRows : { kNone, 0 }) {
        SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
        setBasedFrom(setBasedFromRows);
        // Reset by hand: restart deletes from every synced table, and that would fail on the
        // missing one.
        log.clear();
        tableSynced = 0;
        SyncRun::end(run);
        run = SyncRun::begin();
        merge();
        ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
        EXPECT_EQ(log[0], "SYNC_ERROR");
        // The whole text is compared, down to the statement, which is the read of the device's
        // table and not one of the master.
        EXPECT_EQ(log[1],
            "error On device DB,\nno such table: Alerts,\nSQL logic error (code 1),\n"
                + SyncTableRules::localRead(*SyncTableRules::find("Alerts")));
        EXPECT_FALSE(row("Notes", "n1"));
    }
}

// The main connection as the rest of the app finds it: what is attached
// to it, and the settings a merge changes while the master is attached.
struct MainState
{
    // Names of the attached databases besides main and temp.
    QStringList attached;
    // -1 stands for a setting that was not read, so it cannot pass for off or on.
    int defensive = -1;
    int trusted = -1;
    int views = -1;
    int cellCheck = -1;
    // Compares every field, so one added to the struct is compared without further code.
    bool operator==(const MainState &) const = default;
};

// GoogleTest finds this by the type of its argument and uses it when a comparison fails; without
// it the message would show raw bytes.
void PrintTo(const MainState &s, std::ostream *os)
{
    *os << "attached [" << s.attached.join(", ").toStdString() << "] defensive " << s.defensive
        << " trusted_schema " << s.trusted << " views " << s.views << " cell_size_check "
        << s.cellCheck;
}

MainState mainState()
{
    MainState out;
    bool answered = false;
    // These settings belong to a connection, not to the file, so they have to be read on the app's
    // own main connection. The task is queued there behind the jobs already waiting and so sees
    // the state they leave.
    DataAccess::mainConnection()->executeTask(
        [&out](SqliteConnection &db, SqliteResult &, SqliteError &) {
            SqliteResult r;
            db.run(
                "SELECT name FROM pragma_database_list WHERE name NOT IN ('main', 'temp')", {}, &r);
            for (const QVariantMap &row : r.rows)
                out.attached << row.value("name").toString();
            sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &out.defensive);
            sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &out.trusted);
            sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_VIEW, -1, &out.views);
            if (db.run("PRAGMA cell_size_check", {}, &r) && !r.rows.isEmpty())
                out.cellCheck = r.rows.first().value("cell_size_check").toInt();
            return true;
        },
        nullptr, [&answered](SqliteResult) { answered = true; });
    // The answer comes through the event loop, so waiting has to keep that loop running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, MainDbFixture::kWaitMs));
    return out;
}

// However the merge ends, the master is attached to the main connection no
// longer than the merge, and the connection's settings are back.
TEST_F(SyncDatabaseTest, TheMasterIsAttachedOnlyForTheMergeAndLeavesTheSettingsAsTheyWere)
{
    // Its status text tells the observer below that the merge has come to Notes, after
    // EventReminder and Notebook and before Tag.
    const SyncTableRule &notes = *SyncTableRules::find("Notes");
    // Five ways for a merge to end. The flags pick what happens on the way, and a case with
    // neither flag nor trigger runs to its end.
    const struct
    {
        const char *what;
        QString trigger = {}; // on the local side
        bool endRunAtNotes = false;
        bool deleteAtNotes = false;
        bool secondAtEnd = false; // another merge begun as the first ends
    } cases[] = {
        { "merged to the end" },
        { "a second merge begun at the end", {}, false, false, true },
        { "a write refused",
            "CREATE TRIGGER Refuse BEFORE INSERT ON Notes BEGIN "
            "SELECT RAISE(ABORT, 'refused here'); END" },
        { "the run ended on the way", {}, true },
        { "the merge deleted on the way", {}, false, true },
    };
    // At 0 SQLite merges these tables itself, which is what the master is attached for; row by row
    // the test would have nothing to see undone.
    setBasedFrom(0);
    const MainState before = mainState();
    ASSERT_TRUE(before.attached.isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Before restart, so that the master is not copied with the trigger in it.
        exec("DROP TRIGGER IF EXISTS Refuse");
        restart();
        // A row in the first table, in the two up to the point of interruption, and in one after
        // it.
        for (const char *table : { "EventReminder", "Notebook", "Notes", "Tag" })
            cloud(table, { { SyncTableRules::find(table)->key, "k1" } });
        if (!c.trigger.isEmpty())
            exec(c.trigger);
        // Separate from owner, so what this round listens to can be removed without taking away
        // the fixture's listeners.
        QObject watcher;
        SyncDatabase *merger = nullptr;
        AppModel::getInstance().SyncStatus.observe(&watcher, [&](const QString &status) {
            if (status != notes.status)
                return;
            if (c.endRunAtNotes)
                SyncRun::end(run);
            // The status is announced from inside the merge, so deleting it in this callback would
            // destroy an object whose code is still running. Queued, the deletion waits until that
            // call has returned. std::exchange also sets merger to null, which is what the wait
            // below looks for.
            if (c.deleteAtNotes) // as the event loop turns next, the table's job still out
                QMetaObject::invokeMethod(
                    &watcher, [&] { delete std::exchange(merger, nullptr); }, Qt::QueuedConnection);
        });
        // merge cannot be used here, as it waits for a TableSynced that a deleted merge does not
        // send.
        if (c.deleteAtNotes) {
            master.close();
            merger = new SyncDatabase(&owner);
            merger->Sync_EventReminder();
            ASSERT_TRUE(QTest::qWaitFor([&] { return merger == nullptr; }, kWaitMs));
            EXPECT_EQ(tableSynced, 0) << "deleted before its end";
        } else if (c.secondAtEnd) {
            master.close();
            // Declared outside the listener, as the second merge has to live on after the callback
            // that starts it.
            std::unique_ptr<SyncDatabase> second;
            AppModel::getInstance().addEventListener(
                QString(SyncDatabase::TABLE_SYNCED), &watcher, [&](const AppModelEvent &) {
                    // The listener hears the end of the second merge too; without this test it
                    // would replace the merge that is just ending with a third.
                    if (second)
                        return;
                    second = std::make_unique<SyncDatabase>();
                    second->Sync_EventReminder();
                });
            (new SyncDatabase(&owner))->Sync_EventReminder();
            // One TableSynced from each. The second starts while the first is still announcing its
            // end, so the two come close together on the main connection.
            ASSERT_TRUE(QTest::qWaitFor([&] { return tableSynced == 2; }, kWaitMs))
                << log.join("\n").toStdString();
            ASSERT_TRUE(drain());
            // The listener refers to second, which goes at the end of this block.
            AppModel::getInstance().removeEventListeners(&watcher);
            EXPECT_EQ(log, QStringList({ "TableSynced", "TableSynced" }));
        } else {
            merge();
        }
        // Jobs left in the queue, such as those of a merge deleted on the way, are let finish
        // before the state is compared.
        ASSERT_TRUE(drain());
        // watcher and the variables its callback refers to end with this round, while the model
        // stays.
        AppModel::getInstance().SyncStatus.unobserve(&watcher);
        // Compared with the state before the first case, so something left behind by one case also
        // shows in those after it.
        EXPECT_EQ(mainState(), before);
        EXPECT_TRUE(row("EventReminder", "k1")) << "the first table was merged";
    }
    exec("DROP TRIGGER IF EXISTS Refuse");
}

TEST_F(SyncDatabaseTest, AMergeOfAnEndedRunWritesNothingAndStillEnds)
{
    cloud("Notes", { { "UNoteID", "n1" } });
    // Ended before the merge starts. That is no error: no SYNC_ERROR is logged, only the
    // TableSynced that whoever started the merge is waiting for.
    SyncRun::end(run);
    merge();
    EXPECT_EQ(log, QStringList({ "TableSynced" }));
    EXPECT_FALSE(row("Notes", "n1"));
}

TEST_F(SyncDatabaseTest, TheMasterIsNeverWritten)
{
    cloud("Notes", { { "UNoteID", "n1" } });
    // Read after the row is in, as adding it changes the file.
    const QByteArray before = [] {
        QFile f(SyncDatabase::masterPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    merge();
    QFile f(SyncDatabase::masterPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte by byte, so a write that left the rows as they were would be noticed too, for
    // instance by the change counter SQLite keeps in the file header.
    EXPECT_EQ(f.readAll(), before);
    // Shows that the merge did read this master, without which an unchanged file would prove
    // little.
    EXPECT_TRUE(row("Notes", "n1"));
}

} // namespace

// The upload step of the next run marks merged rows synced, so a run that
// ends before its file download must still know which files to fetch.
TEST_F(SyncDatabaseTest, FilesOfWrittenRowsAreKeptToFetch)
{
    using Entry = PendingSyncFiles::Entry;
    const auto down = PendingSyncFiles::Direction::Down;
    for (const int setBasedFromRows : { kNone, 0 }) {
        SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
        // Also empties the list of files, so the second round's entries are its own.
        restart();
        setBasedFrom(setBasedFromRows);
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "pic" }, { "AttachmentType", "PICTURE" },
                { "FileName", "th_a.jpg" } });
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "vid" }, { "AttachmentType", "VIDEO" },
                { "FileName", "b.mp4" } });
        // New and already deleted, so no row is written and there is no file to fetch.
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "gone" }, { "AttachmentType", "VOICE" },
                { "FileName", "c.wav" }, { "isDeleted", 1 } });
        // A kind whose FileName holds text; the row is written but names no file.
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "text" }, { "AttachmentType", "QuickNote" },
                { "FileName", "hello" } });
        local("NoteAttachment",
            { { "UNoteAttachmentID", "held" }, { "AttachmentType", "FILE" },
                { "FileName", "old.pdf" }, { "isSynced", 1 } });
        // An update at T1 over T0. It brings another file, which the device has to fetch although
        // it holds the row.
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "held" }, { "AttachmentType", "FILE" },
                { "FileName", "new.pdf" }, { "LastModifiedDateTime", T1 } });
        local("NoteAttachment",
            { { "UNoteAttachmentID", "kept" }, { "AttachmentType", "FILE" },
                { "FileName", "mine.pdf" }, { "LastModifiedDateTime", T2 } });
        // Earlier than the local row at T2, so it is not written, and a file of a row not written
        // must not be listed.
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "kept" }, { "AttachmentType", "FILE" },
                { "FileName", "theirs.pdf" }, { "LastModifiedDateTime", T1 } });
        cloud("NoteRecommendation",
            { { "URecommendationID", "clue" }, { "RecommendationType", "Images" },
                { "LocalThumbnail", "th_clue.jpg" } });
        // Written like the clue above, but News is a kind whose thumbnail is not listed.
        cloud("NoteRecommendation",
            { { "URecommendationID", "link" }, { "RecommendationType", "News" },
                { "LocalThumbnail", "th_news.jpg" } });
        merge();
        EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
        // The update comes first, although its row stands after the new ones in the master. A
        // picture gives two entries, its thumbnail and itself under the same name, and a video two
        // as well; the image clue gives one. The deleted, text, kept and news rows give none.
        EXPECT_EQ(filesToFetch(),
            (QList<Entry> { { down, "FILE", "new.pdf" }, { down, "THUMB", "th_a.jpg" },
                { down, "PICTURE", "th_a.jpg" }, { down, "VIDEO", "b.mp4" },
                { down, "VIDEO_THUMB", "b.mp4" }, { down, "RECOMMENDATION", "th_clue.jpg" } }));
        EXPECT_EQ(row("NoteAttachment", "held")->value("FileName"), "new.pdf");
        EXPECT_EQ(row("NoteAttachment", "kept")->value("FileName"), "mine.pdf");
    }
}

// A note deleted on one phone and given children on the other in the same
// round: the deletion wins both ways, and its children go with it, marked to
// travel as deletions. Only what hangs off a deleted note is touched.
TEST_F(SyncDatabaseTest, ChildrenOfANoteThatEndsDeletedAreDeletedWithIt)
{
    // One row below a note, directly or through another child, without its key and flags, which
    // put adds.
    struct Child
    {
        QString table;
        QString key;
        QVariantMap row; // besides the key
    };
    // What a note's children look like, by the note; ids carry the prefix.
    const auto childrenOf = [](const QString &note, const QString &p) {
        // Some rows point to the note itself and others to one of its children. For the prefix a-
        // the alert a-alert points to a-event, and only a-event points to the note, so the
        // deletion has to travel two steps. The list tag points to the to-do through UTodoItemID.
        // The reminder time lies far ahead because this test runs by the real clock and a past
        // alert would be stored expired.
        return QList<Child> {
            { "Todo", p + "todo", { { "UNoteID", note }, { "TodoTitle", "list" } } },
            { "ToDoItems", p + "item", { { "UTodoID", p + "todo" }, { "ItemTitle", "milk" } } },
            { "TodoTags", p + "todotag", { { "UTodoID", p + "todo" }, { "UTagID", "t" } } },
            { "TodoItemTags", p + "listtag", { { "UTodoItemID", p + "todo" }, { "UTagID", "t" } } },
            { "NoteAttachment", p + "att",
                { { "UNoteID", note }, { "AttachmentType", "VOICE" },
                    { "FileName", p + "v.m4a" } } },
            { "NoteAttachmentTags", p + "atttag",
                { { "UNoteAttachmentID", p + "att" }, { "UTagID", "t" } } },
            { "NoteRecommendation", p + "clue", { { "UNoteID", note } } },
            { "EventReminder", p + "event", { { "UNoteID", note } } },
            { "EventReminderTags", p + "eventtag",
                { { "UEventReminderID", p + "event" }, { "UTagID", "t" } } },
            { "Alerts", p + "alert",
                { { "UEventReminderID", p + "event" }, { "Status", "Active" },
                    { "RemindAt", "2099-01-01 08:00:00.000" } } },
            { "NoteTags", p + "notetag", { { "UNoteID", note }, { "UTagID", "t" } } },
            { "NotebookXReference", p + "xref", { { "UNoteID", note }, { "UBookID", "1" } } },
        };
    };
    // Writes the child to the device or to the master. isSynced is 0 for children added here and
    // not sent yet, 1 for those that are in step with the cloud.
    const auto put = [](const Child &c, bool here, SyncDatabaseTest &t, int isSynced) {
        QVariantMap row = c.row;
        row[SyncTableRules::find(c.table)->key] = c.key;
        row["isSynced"] = isSynced;
        here ? t.local(c.table, row) : t.cloud(c.table, row);
    };

    // The cloud deleted "gone"; this phone added children to it meanwhile.
    local("Notes", { { "UNoteID", "gone" }, { "NoteTitle", "trip" } });
    // At the same time as the local note, and the deletion still wins.
    cloud("Notes", { { "UNoteID", "gone" }, { "NoteTitle", "trip" }, { "isDeleted", 1 } });
    // These are on the device only; the master has no row for them, so the merge itself would
    // leave them alone.
    for (const Child &c : childrenOf("gone", "a-"))
        put(c, true, *this, 0);
    // This phone deleted "mine"; the cloud brings the children added to it.
    local("Notes", { { "UNoteID", "mine" }, { "isDeleted", 1 }, { "isSynced", 0 } });
    // Later than the deletion made here, and yet the note stays deleted.
    cloud("Notes", { { "UNoteID", "mine" }, { "LastModifiedDateTime", T2 } });
    // New to the device: they are first inserted as the master's rows and must then be deleted
    // with the note.
    for (const Child &c : childrenOf("mine", "b-"))
        put(c, false, *this, 1);
    // Left alone: the children of a live note, of a note this phone does not
    // hold, and a child deleted and synced already.
    local("Notes", { { "UNoteID", "live" } });
    cloud("Notes", { { "UNoteID", "live" } });
    // The same children under a note that stays, which tells a deletion that reaches too far.
    for (const Child &c : childrenOf("live", "c-"))
        put(c, true, *this, 1);
    // The note is on neither side. A note that is not there does not count as deleted, so its
    // children are stored live.
    for (const Child &c : childrenOf("elsewhere", "d-"))
        put(c, false, *this, 1);
    // Hangs off the deleted note but is deleted already. fill marks it synced, so a needless
    // second deletion would show as isSynced going to 0.
    local("Todo", { { "UTodoID", "a-old" }, { "UNoteID", "gone" }, { "isDeleted", 1 } });

    merge();
    EXPECT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    EXPECT_EQ(row("Notes", "gone")->value("isDeleted").toInt(), 1);
    EXPECT_EQ(row("Notes", "mine")->value("isDeleted").toInt(), 1) << "no deletion is undone";
    // The same childrenOf lists are built again to look each child up by its key.
    for (const auto &[note, prefix, deleted] :
        { std::tuple { "gone", "a-", true }, std::tuple { "mine", "b-", true },
            std::tuple { "live", "c-", false }, std::tuple { "elsewhere", "d-", false } }) {
        for (const Child &c : childrenOf(note, prefix)) {
            SCOPED_TRACE(c.key.toStdString());
            const auto found = row(c.table, c.key);
            // A child is marked deleted, not removed: the row has to stay to carry the deletion to
            // the cloud.
            ASSERT_TRUE(found);
            EXPECT_EQ(found->value("isDeleted").toInt(), deleted ? 1 : 0);
            if (deleted) {
                EXPECT_EQ(found->value("isSynced").toInt(), 0) << "the deletion travels";
            }
            if (c.table == "Alerts") {
                // An alert that goes with its note is also taken out of service, while the others
                // keep their Active status.
                EXPECT_EQ(found->value("Status").toString(), deleted ? "Inactive" : "Active");
            }
        }
    }
    EXPECT_EQ(row("Todo", "a-old")->value("isSynced").toInt(), 1) << "deleted already: untouched";
}

// Rows whose files could not be put on the list to fetch are not written:
// nothing would fetch their files once they are marked synced.
TEST_F(SyncDatabaseTest, RowsWhoseFilesCannotBeListedAreNotWritten)
{
    for (const int setBasedFromRows : { kNone, 0 }) {
        SCOPED_TRACE(setBasedFromRows == 0 ? "by SQLite" : "row by row");
        restart();
        setBasedFrom(setBasedFromRows);
        // A directory under the list's own name makes the list impossible to write. It is made
        // after restart, which clears the list.
        ASSERT_TRUE(QDir().mkpath(PendingSyncFiles::path())); // the list's place is taken
        // A table before NoteAttachment that has no files to list, so its row is written before
        // the failure.
        cloud("EventReminder", { { "UEventReminderID", "e-before" } });
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "a-voice" }, { "AttachmentType", "VOICE" },
                { "FileName", "v.m4a" } });
        local("NoteAttachment",
            { { "UNoteAttachmentID", "a-held" }, { "AttachmentType", "FILE" },
                { "FileName", "old.pdf" } });
        // Would win by its time. It shows that an update is held back as well, not only the insert
        // of the new attachment above.
        cloud("NoteAttachment",
            { { "UNoteAttachmentID", "a-held" }, { "AttachmentType", "FILE" },
                { "FileName", "new.pdf" }, { "LastModifiedDateTime", T1 } });
        merge();
        // Removed before the checks, as a failed ASSERT returns at once and the directory would
        // stay in the way of the list afterwards.
        ASSERT_TRUE(QDir(PendingSyncFiles::path()).removeRecursively());
        ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
        EXPECT_EQ(log[0], "SYNC_ERROR");
        EXPECT_EQ(
            log[1], "error On device DB,\n" + PendingSyncFiles::path() + " could not be written");
        EXPECT_EQ(log[2], "TableSynced");
        // The failure ends the run as a refused write does, so the rows stay out and can be taken
        // by a later merge.
        EXPECT_FALSE(SyncRun::active(run));
        EXPECT_TRUE(row("EventReminder", "e-before"));
        EXPECT_FALSE(row("NoteAttachment", "a-voice"));
        // The row still names the file it had; with new.pdf stored and not listed, nothing would
        // go and fetch it.
        EXPECT_EQ(row("NoteAttachment", "a-held")->value("FileName").toString(), "old.pdf");
    }
}
