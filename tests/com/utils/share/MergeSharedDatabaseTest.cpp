/*
 * Runs MergeSharedDatabase against a main database, an alert database and a package file on disk,
 * and checks which rows a received note leaves behind. A Package object builds the sender's file,
 * startMerge opens the transaction and sets the chain going, and the step texts seen through a
 * static observer tell a test how far the chain has come. The work goes on while the event loop
 * spins, so a test waits with waitForChain or qWaitFor before it reads, and then commit or
 * rollback ends the transaction. AppModel, the step observer and the package path outlive a single
 * merge, so a test that merges repeatedly deletes the old merger and resets whatever it is going
 * to read again.
 */
#include "com/utils/share/MergeSharedDatabase.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "storage/StorageLocations.h"
#include "support/MainDbFixture.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QUuid>
#include <limits>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// 1 March 2026, 12:00 UTC: winter time in Berlin (UTC+1) and New York (UTC-5).
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
// This one name links three places: the file that packagePath points to, the DbName in the
// ShareHistory row and the argument given to the merger. They have to stay equal for a merge to be
// accepted, as the last hostile case shows by changing the history row alone.
const QString kPackage = u"0F8C5A3E-1B2D-4C6E-9A7B-3D5E7F9A1B2CtovraShareDB.sqlite"_s;
const QString kSender = u"ann@example.org"_s;
const QString kNote = u"DEV1-NOTE"_s;
const QString kStamp = u"2026-02-20 10:00:00.000"_s;
// Written when the to-do items start, the last table of the chain. waitForChain looks for this
// exact text, so if the merger's wording changes without this constant, a successful merge looks
// like a timeout.
const QString kChainEnd = u"Merging To-do Items.."_s;

// The tables the merge writes, and the filing, for before/after digests.
const QStringList kMainTables { u"Notes"_s, u"NotebookXReference"_s, u"NoteAttachment"_s,
    u"NoteAttachmentTags"_s, u"NoteRecommendation"_s, u"NoteTags"_s, u"EventReminder"_s,
    u"Alerts"_s, u"EventReminderTags"_s, u"Todo"_s, u"ToDoItems"_s, u"TodoItemTags"_s, u"Tag"_s,
    u"Location"_s };

// Tables a package does not carry.
const QStringList kDropped { u"DropboxInfo"_s, u"Notebook"_s, u"NotebookXReference"_s,
    u"RecommendationType"_s, u"SearchConfig"_s, u"SearchResults"_s, u"Stopwords"_s, u"TodoTags"_s,
    u"UserInfo"_s };

// A share package as the sender's build leaves it: the main database's
// schema, the one DBVersion row, the rows a test puts in.
class Package
{
public:
    // Turns a copy of the seed database into a package by dropping the tables a package lacks and
    // emptying the rest, so the schema stays the same as the main database's without being written
    // out here a second time.
    explicit Package(const QString &path)
        : m_path(path)
    {
        // QFile::copy neither creates folders nor overwrites an existing file, so the folder has
        // to exist and an earlier package has to be gone before the copy below can succeed.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TOVRA_SEED_DB), path));
        // The copy takes over the permissions of its source. If the seed is read-only, the
        // ReadWrite open below would fail without this.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_TRUE(m_db.open(path, SqliteConnection::ReadWrite));
        // The names are gathered in full before the loop starts, so no read of sqlite_master is
        // still open while tables are being dropped. SQLite's own sqlite_ tables are left out
        // because it refuses to drop them.
        SqliteResult tables;
        m_db.run(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                 "'sqlite_%'"_s,
            {}, &tables);
        // Four outcomes: a table in kDropped goes away, Config keeps its DBVersion row, the two
        // type tables keep their lookup rows, and the remaining tables are emptied. A table added
        // to the seed later falls into the last group unless it is listed.
        for (const QVariantMap &t : tables.rows) {
            const QString name = t.value(u"name"_s).toString();
            if (kDropped.contains(name))
                exec(u"DROP TABLE "_s + name);
            else if (name == u"Config"_s)
                exec(u"DELETE FROM Config WHERE Key <> 'DBVersion'"_s);
            else if (name != u"FrequencyType"_s && name != u"TodoItemType"_s)
                exec(u"DELETE FROM "_s + name);
        }
    }

    // Uses EXPECT, not ASSERT, so a refused statement is reported with its SQL and the test
    // continues. In a loop over many rows this shows each bad row in one run.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        EXPECT_TRUE(m_db.run(sql, params)) << m_db.errorText().toStdString() << "\n"
                                           << sql.toStdString();
    }

    // One row; the column names are the test's own.
    void row(const QString &table, const QVariantMap &values)
    {
        // keys() and values() of a QVariantMap both come in key order, which is what pairs columns
        // with their values. For { UTagID: "A", TagName: "b" } the statement is INSERT INTO Tag
        // (TagName, UTagID) VALUES (?, ?), bound to "b" and then "A".
        QStringList marks;
        for (qsizetype i = 0; i < values.size(); ++i)
            marks << u"?"_s;
        exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                 table, values.keys().join(u", "_s), marks.join(u", "_s)),
            values.values());
    }

    // Tests that touch the file themselves close it early, and startMerge closes it once more, so
    // closing a second time has to do no harm.
    void close() { m_db.close(); }
    QString path() const { return m_path; }

private:
    QString m_path;
    SqliteConnection m_db;
};

// Adds the bookkeeping columns that the merged tables share. insert() replaces an existing key, so
// a LastModifiedDateTime passed in by the caller is lost. The default isSynced of 1 matters: a
// merged row reading 0 shows that the merge treated it as new and did not simply copy it.
QVariantMap stamped(QVariantMap values, int isSynced = 1, int isDeleted = 0)
{
    values.insert(u"LastModifiedDateTime"_s, kStamp);
    values.insert(u"isSynced"_s, isSynced);
    values.insert(u"isDeleted"_s, isDeleted);
    return values;
}

// For tables that also have a CreatedDateTime column. Alerts, clues and the tag link tables are
// filled through stamped instead, since a column name that the table lacks would make the insert
// fail.
QVariantMap created(QVariantMap values, int isSynced = 1, int isDeleted = 0)
{
    values.insert(u"CreatedDateTime"_s, kStamp);
    return stamped(std::move(values), isSynced, isDeleted);
}

// Holds one prepared package and one merger at a time, with recorders for what the merger
// announces. Tests read the recorders after the event loop has run, since cancels, failures and
// errors reach them through listeners and not as return values.
class MergeSharedDatabaseTest : public MainDbFixture
{
protected:
    // Optional so that a test can move to another time zone halfway: emplace destroys the old
    // clock before it builds the next one.
    std::optional<ScopedClock> clock;
    // Optional so that loops can rebuild the file with emplace, and so that tests supplying their
    // own bytes can reset it. startMerge tests for both states.
    std::optional<Package> package;
    SqliteConnection alertDb;
    // An ended merger deletes itself from the event loop, and the QPointer then turns null. That
    // makes "delete merger.data()" valid at each point, because deleting null does nothing.
    QPointer<MergeSharedDatabase> merger;
    // Serves as the owner under which the AppModel listeners are registered, so TearDown can
    // remove them together with one call.
    QObject appListener;
    QObject busListener;
    QStringList steps;
    // What the merger held when the chain reached its last table (the filing
    // may end it and delete it soon after).
    QString sharedNoteId;
    QString version;
    QStringList errors;
    // A counter and not a flag, so tests can tell one announcement from two. Waits use it as a
    // truth value, and loops have to set it back to 0 for the next case.
    int cancelled = 0;
    int failed = 0;
    // Runs when a step text is written (a cancel or a kill at that moment).
    std::function<void(const QString &)> atStep;
    // The observer is static in MergeSharedDatabase and outlives the fixture, so the previous one
    // is kept here and put back in TearDown.
    MergeSharedDatabase::StepObserver observerBefore;

    void SetUp() override
    {
        // The base fixture goes first, because the paths and databases used below are its work.
        // The clock follows before any merger exists, so dates are judged against kNow in Berlin
        // from the start.
        MainDbFixture::SetUp();
        clock.emplace(kNow, "Europe/Berlin");
        createAlertDatabase();
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        // Needs alertDb open, and has to come before a merge starts: the history row says which
        // note the package may contain.
        shareRow(kNote);
        // AppModel is a singleton, so a cancel flag or status text set by an earlier test would
        // still be there. A leftover isMergingCancelled would end the next merge at its first
        // test.
        AppModel &model = AppModel::getInstance();
        model.isMergingCancelled = false;
        model.SyncStatus = QString();
        model.renewGcmLib();
        model.addEventListener(AppModelEvent::MERGE_CANCELLED, &appListener,
            [this](const AppModelEvent &) { ++cancelled; });
        model.addEventListener(MergeSharedDatabase::MERGE_FAILED, &appListener,
            [this](const AppModelEvent &) { ++failed; });
        TovraEvent::getInstance().addEventListener(
            TovraEvent::ON_ERROR, &busListener, [this](const TovraAbstractEvent &e) {
                // dataAs gives a null pointer when the event carries another kind of payload. Such
                // events are passed over and add nothing to errors.
                if (const auto *data = e.dataAs<ErrorDataClass>())
                    errors << data->strErrorMsg;
            });
        // The text is recorded first, then the merger's values are copied, and atStep runs last. A
        // test that cancels or destroys the merger in atStep therefore still finds the current
        // step in the list and the copied values intact.
        observerBefore = MergeSharedDatabase::setStepObserver([this](const QString &text) {
            steps << text;
            // The merger check covers texts written while the pointer is null, for example when a
            // test builds its mergers as local objects.
            if (text == kChainEnd && merger) {
                sharedNoteId = merger->sharedNoteId();
                version = merger->strMyDBVersion();
            }
            if (atStep)
                atStep(text);
        });
        package.emplace(packagePath());
    }

    void TearDown() override
    {
        // Comes first because the installed lambda captures this fixture. A step text written
        // later during teardown must not reach a half-dismantled object.
        MergeSharedDatabase::setStepObserver(observerBefore);
        // Only a merger that has not deleted itself is still there. It goes before the listeners
        // are removed and before the databases close, so nothing is left to start new work on
        // them.
        delete merger.data();
        AppModel &model = AppModel::getInstance();
        model.removeEventListeners(&appListener);
        model.isMergingCancelled = false;
        // Lets work already queued for the main database finish before the package and the
        // connections go away.
        drain();
        package.reset();
        alertDb.close();
        MainDbFixture::TearDown();
    }

    static QString packagePath()
    {
        // Static so that the plain lambdas of the hostile cases can use it without a fixture
        // object. The path lies under the external storage root, in the folder where
        // SharePackageFile keeps downloads.
        return QDir(StorageLocations::externalStorageRoot())
            .filePath(SharePackageFile::DOWNLOAD_FOLDER + kPackage);
    }

    // The share-history row the native side wrote when the note arrived.
    void shareRow(const QString &noteId)
    {
        // Ties the package name, the sender and the expected note together. A package holding
        // another note than noteId is refused, and so is one whose name this row does not give.
        // The key is a fresh UUID, so calling this again adds a second row.
        ASSERT_TRUE(alertDb.run(u"INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID, "
                                "ShareType, NotificationType, NoteID, DbName) VALUES (?, 7, ?, "
                                "'RECEIVED', 'NOTE', ?, ?)"_s,
            { QUuid::createUuid().toString(), kSender, noteId, kPackage }))
            << alertDb.errorText().toStdString();
    }

    // The shared note with one row in every table the merge reads.
    void fillPackage()
    {
        // The rows form one connected set: the event, the reminder, the attachment, the clue, the
        // tag link and the list name kNote, the alert names the event, and the item names the
        // list. A test that changes an id has to change the rows pointing to it as well, or it
        // tests a broken link instead.
        Package &p = *package;
        p.row(u"Notes"_s,
            created({ { u"UNoteID"_s, kNote }, { u"NoteTitle"_s, u"Trip"_s },
                { u"PDFName"_s, u""_s }, { u"ColorCode"_s, 7 } }));
        // The empty UContextID means the event is not bound to a place, so its dates are converted
        // from UTC. 08:00 UTC in July is 10:00 in Berlin (UTC+2), which agrees with the StartTime
        // text.
        p.row(u"EventReminder"_s,
            created({ { u"UEventReminderID"_s, u"DEV1-EV"_s }, { u"UNoteID"_s, kNote },
                { u"UContextID"_s, u""_s }, { u"EventReminderType"_s, u"Event"_s },
                { u"EventReminderTitle"_s, u"Flight"_s },
                { u"StartDate"_s, u"2026-07-01 08:00:00.000"_s },
                { u"EndDate"_s, u"2026-07-01 09:30:00.000"_s }, { u"StartTime"_s, u"10:00 am"_s },
                { u"FrequencyID"_s, 1 } }));
        // The counterpart of the event above: it names DEV1-LOC, so its dates are stored as
        // received, and it gives the Location row below something that refers to it.
        p.row(u"EventReminder"_s,
            created({ { u"UEventReminderID"_s, u"DEV1-RM"_s }, { u"UNoteID"_s, kNote },
                { u"UContextID"_s, u"DEV1-LOC"_s }, { u"EventReminderType"_s, u"Reminder"_s },
                { u"EventReminderTitle"_s, u"At the station"_s },
                { u"StartDate"_s, u"2026-07-02 08:00:00.000"_s },
                { u"EndDate"_s, u"2026-07-02 08:00:00.000"_s } }));
        // RemindAt is 15 minutes before the event and four months after kNow, so the alert is
        // still to come and keeps its Active status when it is inserted.
        p.row(u"Alerts"_s,
            stamped({ { u"UAlertID"_s, u"DEV1-AL"_s }, { u"UEventReminderID"_s, u"DEV1-EV"_s },
                { u"EventReminderType"_s, u"Event"_s },
                { u"OnDate"_s, u"2026-07-01 08:00:00.000"_s },
                { u"RemindAt"_s, u"2026-07-01 07:45:00.000"_s }, { u"Status"_s, u"Active"_s } }));
        p.row(u"EventReminderTags"_s,
            stamped({ { u"UEventReminderTagsID"_s, u"DEV1-ERT"_s },
                { u"UEventReminderID"_s, u"DEV1-EV"_s }, { u"UTagID"_s, u"DEV1-TAG"_s } }));
        p.row(u"NoteAttachment"_s,
            created({ { u"UNoteAttachmentID"_s, u"DEV1-AT"_s }, { u"UNoteID"_s, kNote },
                { u"AttachmentType"_s, u"QuickNote"_s }, { u"AttachmentTitle"_s, u"Pack"_s },
                { u"FileName"_s, u"quick.txt"_s }, { u"ItemSize"_s, 12 } }));
        p.row(u"NoteAttachmentTags"_s,
            stamped({ { u"UNoteAttachmentTagsID"_s, u"DEV1-ATT"_s },
                { u"UNoteAttachmentID"_s, u"DEV1-AT"_s }, { u"UTagID"_s, u"DEV1-TAG"_s } }));
        // The thumbnail name belongs to the sender's device. It is set here so that tests can see
        // it replaced by an empty string on insert and ignored on update.
        p.row(u"NoteRecommendation"_s,
            stamped({ { u"URecommendationID"_s, u"DEV1-CL"_s }, { u"UNoteID"_s, kNote },
                { u"RecommendationType"_s, u"Web"_s }, { u"Title"_s, u"Timetable"_s },
                { u"LocalThumbnail"_s, u"sender_thumb.jpg"_s } }));
        p.row(u"NoteTags"_s,
            stamped({ { u"UNoteTagsID"_s, u"DEV1-NT"_s }, { u"UNoteID"_s, kNote },
                { u"UTagID"_s, u"DEV1-TAG"_s } }));
        p.row(u"Tag"_s,
            created({ { u"UTagID"_s, u"DEV1-TAG"_s }, { u"TagName"_s, u"travel"_s },
                { u"FourWID"_s, 3 } }));
        p.row(u"Todo"_s,
            created({ { u"UTodoID"_s, u"DEV1-TD"_s }, { u"UNoteID"_s, kNote },
                { u"TodoTitle"_s, u"Packing"_s }, { u"UContextID"_s, u""_s } }));
        p.row(u"TodoItemTags"_s,
            stamped({ { u"UTodoItemTagsID"_s, u"DEV1-TIT"_s }, { u"UTodoItemID"_s, u"DEV1-TD"_s },
                { u"UTagID"_s, u"DEV1-TAG"_s } }));
        p.row(u"Location"_s,
            created({ { u"ULocationID"_s, u"DEV1-LOC"_s }, { u"UserID"_s, 1 },
                { u"LocationName"_s, u"Station"_s }, { u"DegLat"_s, 52.5 },
                { u"DegLng"_s, 13.4 } }));
        p.row(u"ToDoItems"_s,
            created({ { u"UTodoItemID"_s, u"DEV1-I1"_s }, { u"UTodoID"_s, u"DEV1-TD"_s },
                { u"ItemTitle"_s, u"Passport"_s }, { u"TodoItemTypeID"_s, 1 },
                { u"Status"_s, 0 } }));
    }

    void setVersion(const QVariant &value)
    {
        package->exec(u"UPDATE Config SET Value = ? WHERE Key = 'DBVersion'"_s, { value });
    }

    // The pop-up's transaction, then the merge as the note store starts it.
    void startMerge()
    {
        // Ends the test's own hold on the file before the merger opens it. No package object
        // exists in tests that write raw bytes to the path.
        if (package)
            package->close();
        // Opens the transaction that the merger writes into. The merger does not end it, whatever
        // the outcome, so each start has to be followed by commit() or rollback() before another
        // merge begins.
        NotesDAO().beginConnection();
        // Has no parent and no other owner: it deletes itself after it ends, and otherwise the
        // test or TearDown deletes it.
        merger = new MergeSharedDatabase(kPackage, kSender, true);
        // The first link of the chain. The remaining steps run from the event loop after this
        // returns, so nothing may be read from the database yet.
        merger->Sync_EventReminder();
    }

    // Until the chain handed over to the filing, or the merge ended.
    bool waitForChain()
    {
        // Also returns true when the merge failed or was cancelled, so a caller expecting success
        // has to check those counters next. False means that nothing of the kind happened within
        // kWaitMs.
        const bool ended = QTest::qWaitFor(
            [&] { return steps.contains(kChainEnd) || failed || cancelled; }, kWaitMs);
        // The chain's last text comes when the items start, not when they are written. The
        // settling time lets the work that follows that text run before a test looks at the rows.
        settle();
        return ended;
    }

    void commit()
    {
        // Only asks for the commit. drain() then waits for it, so rows read after this helper
        // returns include those of the merge.
        NotesDAO().commitConnection();
        ASSERT_TRUE(drain());
    }

    void rollback()
    {
        // Like commit(), this waits for the queued work, so a digest taken afterwards is compared
        // with the state after the rollback and not with one in between.
        NotesDAO().rollbackConnection();
        ASSERT_TRUE(drain());
    }

    void mergeAndCommit()
    {
        startMerge();
        ASSERT_TRUE(waitForChain());
        // Checked before the commit, with the collected error texts as the message, so a failed
        // merge is reported by its cause and not by the rows it did not write.
        ASSERT_EQ(failed, 0) << errors.join(u" | "_s).toStdString();
        ASSERT_EQ(cancelled, 0);
        commit();
    }

    // Every row of the tables the merge writes, as text.
    QString digest()
    {
        // Good for before and after comparisons: rows are ordered by their first column and cells
        // by column name, so a row's position in the table plays no part. toString gives NULL and
        // an empty string the same text, which is why the comparison of write methods uses
        // rowsInside with quote() instead.
        QString out;
        for (const QString &table : kMainTables)
            for (const QVariantMap &row : query(u"SELECT * FROM "_s + table + u" ORDER BY 1"_s)) {
                out += table;
                for (auto it = row.cbegin(); it != row.cend(); ++it)
                    out += u"|"_s + it.key() + u"="_s + it.value().toString();
                out += u"\n"_s;
            }
        return out;
    }

    QVariantMap rowOf(const QString &table, const QString &keyColumn, const QString &key)
    {
        // The names are pasted into the SQL and the key is bound. An absent row gives an empty
        // map, whose values read as "" and 0, so a test expecting 0 should first make sure that
        // the row exists.
        const auto rows = query(u"SELECT * FROM %1 WHERE %2 = ?"_s.arg(table, keyColumn), { key });
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    int count(const QString &table, const QString &where = u"1"_s, const QVariantList &params = {})
    {
        // The default condition "1" is true for each row and so counts the whole table. The
        // condition is SQL text; values belong in params.
        return scalar(u"SELECT COUNT(*) FROM %1 WHERE %2"_s.arg(table, where), params).toInt();
    }

    // Through the main connection: every cell of the tables the merge
    // writes inside its transaction, in rowid order. The filing's cross
    // reference is left out: its key is new each time.
    QString rowsInside()
    {
        QStringList tables = kMainTables;
        tables.removeAll(u"NotebookXReference"_s);
        QString out;
        for (const QString &table : tables) {
            // quote() keeps what toString loses: 7, 7.5, '7', a blob as X'..' and NULL all look
            // different. It also turns NULL into the word NULL, without which a single NULL cell
            // would make the whole || chain NULL.
            QStringList cells;
            // table_info lists columns in table order, so a line starts with the table's first
            // column, as in "Tag: 'DEV1-TAG'|...". Tests that search for such a beginning depend
            // on this.
            for (const QVariantMap &c : query(u"PRAGMA table_info(%1)"_s.arg(table)))
                cells << u"quote(%1)"_s.arg(c.value(u"name"_s).toString());
            bool answered = false;
            // Runs on the connection that holds the open transaction, which is the one place where
            // uncommitted rows can be seen. The callback writes to local variables by reference,
            // so the wait below has to end before they go out of scope.
            DataAccess::mainConnection()->execute(
                u"SELECT %1 AS cells FROM %2 ORDER BY rowid"_s.arg(
                    cells.join(u" || '|' || "_s), table),
                {}, nullptr, [&](SqliteResult r) {
                    for (const QVariantMap &row : r.rows)
                        out += table + u": "_s + row.value(u"cells"_s).toString() + u"\n"_s;
                    answered = true;
                });
            // EXPECT and not ASSERT, because a fatal assertion contains a plain return and cannot
            // be used in a function that returns a value.
            EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs)) << table.toStdString();
        }
        return out;
    }

    // The package merged row by row, rolled back, then merged set-based and
    // left inside the pop-up's transaction; the rows after each.
    void mergeBothWays(QString &rowByRow, QString &setBased)
    {
        // The threshold picks the write method: the largest int keeps the merge below it and so
        // row by row, while 0 makes it set-based from the first row. The setter returns the
        // previous value, which is static and has to be put back.
        const int setBasedBefore
            = MergeSharedDatabase::setSetBasedFrom(std::numeric_limits<int>::max());
        // A guard and not a last line, because each ASSERT below may leave the function early, and
        // the changed threshold would then carry over into later tests.
        const auto restore = qScopeGuard(
            [setBasedBefore] { MergeSharedDatabase::setSetBasedFrom(setBasedBefore); });
        startMerge();
        ASSERT_TRUE(waitForChain());
        ASSERT_EQ(failed, 0) << errors.join(u" | "_s).toStdString();
        // Read before the rollback, while the rows exist only inside the transaction. The rollback
        // then gives the second run the same starting database, without which all rows would count
        // as known.
        rowByRow = rowsInside();
        rollback();

        delete merger.data();
        // Without this, waitForChain would find the first run's kChainEnd in the list and return
        // before the second run had done anything.
        steps.clear();
        MergeSharedDatabase::setSetBasedFrom(0);
        startMerge();
        ASSERT_TRUE(waitForChain());
        ASSERT_EQ(failed, 0) << errors.join(u" | "_s).toStdString();
        // The transaction stays open on purpose: a caller that wants to see committed rows calls
        // commit() itself, and otherwise teardown deals with it.
        setBased = rowsInside();
    }

    QStringList transferRequests() const
    {
        // Picks the file requests out of the calls recorded by the bridge. One call reads as the
        // file, the file again, the sender and the word DOWNLOAD_SHARED_DB, joined by "^".
        // Counting them shows how often a package was fetched anew.
        QStringList out;
        for (const auto &call : bridge.callsTo(u"GCM"_s))
            if (call.function == u"FileTransfer"_s)
                out << call.text();
        return out;
    }
};

// --- A new note ---

TEST_F(MergeSharedDatabaseTest, NewNoteIsInsertedUnsyncedWithItsRowsAndRemembered)
{
    fillPackage();
    mergeAndCommit();

    // Set because the note was new and is to be filed. An updated note leaves it empty, as the
    // test for a re-received note checks.
    EXPECT_EQ(sharedNoteId, kNote);
    EXPECT_EQ(version, u"SAME"_s);
    const QVariantMap note = rowOf(u"Notes"_s, u"UNoteID"_s, kNote);
    EXPECT_EQ(note.value(u"NoteTitle"_s).toString(), u"Trip"_s);
    // The package sends isSynced 1, and a new row is stored with 0. The creation date, by
    // contrast, is taken over unchanged.
    EXPECT_EQ(note.value(u"isSynced"_s).toInt(), 0);
    EXPECT_EQ(note.value(u"CreatedDateTime"_s).toString(), kStamp);
    struct Key
    {
        QString table;
        QString column;
        QString id;
    };
    // At least one row from each table that follows the common rule: inserted with isSynced 0 and
    // with the sender's LastModifiedDateTime. Location is left out because it differs, and is
    // checked after the loop.
    const QList<Key> keys { { u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-EV"_s },
        { u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-RM"_s },
        { u"Alerts"_s, u"UAlertID"_s, u"DEV1-AL"_s },
        { u"EventReminderTags"_s, u"UEventReminderTagsID"_s, u"DEV1-ERT"_s },
        { u"NoteAttachment"_s, u"UNoteAttachmentID"_s, u"DEV1-AT"_s },
        { u"NoteAttachmentTags"_s, u"UNoteAttachmentTagsID"_s, u"DEV1-ATT"_s },
        { u"NoteRecommendation"_s, u"URecommendationID"_s, u"DEV1-CL"_s },
        { u"NoteTags"_s, u"UNoteTagsID"_s, u"DEV1-NT"_s }, { u"Tag"_s, u"UTagID"_s, u"DEV1-TAG"_s },
        { u"Todo"_s, u"UTodoID"_s, u"DEV1-TD"_s },
        { u"TodoItemTags"_s, u"UTodoItemTagsID"_s, u"DEV1-TIT"_s },
        { u"ToDoItems"_s, u"UTodoItemID"_s, u"DEV1-I1"_s } };
    for (const Key &k : keys) {
        SCOPED_TRACE(k.id.toStdString());
        const QVariantMap row = rowOf(k.table, k.column, k.id);
        // Has to stop here for an absent row: an empty map would give isSynced as 0 and so pass
        // the next check without a row behind it.
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.value(u"isSynced"_s).toInt(), 0);
        EXPECT_EQ(row.value(u"LastModifiedDateTime"_s).toString(), kStamp);
    }
    // A place is taken as synced; a new clue starts without a thumbnail file.
    EXPECT_EQ(
        rowOf(u"Location"_s, u"ULocationID"_s, u"DEV1-LOC"_s).value(u"isSynced"_s).toInt(), 1);
    EXPECT_EQ(rowOf(u"NoteRecommendation"_s, u"URecommendationID"_s, u"DEV1-CL"_s)
                  .value(u"LocalThumbnail"_s)
                  .toString(),
        u""_s);
    // A new attachment keeps the package's file name. When the attachment is already on the
    // device, the local name stays instead.
    EXPECT_EQ(rowOf(u"NoteAttachment"_s, u"UNoteAttachmentID"_s, u"DEV1-AT"_s)
                  .value(u"FileName"_s)
                  .toString(),
        u"quick.txt"_s);
    EXPECT_EQ(scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
}

TEST_F(MergeSharedDatabaseTest, StepTextsFollowTheChain)
{
    fillPackage();
    mergeAndCommit();
    // Compared letter for letter, spelling included, as the merger writes them. The order also
    // fixes the order of the tables, which the cancel test and the tests hooking into a step rely
    // on.
    const QStringList expected { u"Preparing to merge.."_s, u"Merging Event 1.."_s,
        u"Merging Event 2.."_s, u"Merging Reminder 1.."_s, u"Merging Reminder 3.."_s,
        u"Insering EventReminder.."_s, u"Merging Alerts.."_s, u"getShared_Alerts.. true"_s,
        u"Merging EventReminderTags.."_s, u"Merging NoteAttachment.."_s,
        u"Merging NoteAttachmentTags.."_s, u"Merging Clues.."_s, u"Merging NoteTags.."_s,
        u"Merging Notes.."_s, u"Merging Tag.."_s, u"Merging Todo.."_s, u"Merging TodoItemTags.."_s,
        u"Merging Locations ..."_s, kChainEnd };
    // Only the first part of the list is compared, since the filing may write further texts after
    // the chain has ended.
    EXPECT_EQ(steps.mid(0, expected.size()), expected);
}

TEST_F(MergeSharedDatabaseTest, EventsAlreadyOnTheDeviceCompleteWithoutInserting)
{
    fillPackage();
    exec(u"INSERT INTO Notes (UNoteID, NoteTitle, isSynced, isDeleted) VALUES (?, 'old', 1, 0)"_s,
        { kNote });
    // Both event ids of the package exist here already, so there is nothing left to insert and the
    // chain reports "Complete" instead of the insert step.
    exec(u"INSERT INTO EventReminder (UEventReminderID, UNoteID) VALUES ('DEV1-EV', ?), "
         "('DEV1-RM', ?)"_s,
        { kNote, kNote });
    mergeAndCommit();
    EXPECT_TRUE(steps.contains(u"Complete EventReminder.."_s));
    EXPECT_FALSE(steps.contains(u"Insering EventReminder.."_s));
}

// Event and alert dates travel as UTC wall clock and come back as the
// receiver's local wall clock, summer and winter time alike.
TEST_F(MergeSharedDatabaseTest, EventAndAlertDatesComeBackInTheReceiversZone)
{
    struct Case
    {
        QByteArray zone;
        QString start; // 2026-07-01 08:00 UTC
        QString end; // 2026-07-01 09:30 UTC
        QString remindAt; // 2026-07-01 07:45 UTC
    };
    // The clock stands in March, when Berlin is at UTC+1 and New York at UTC-5, but the dates lie
    // in July. 08:00 UTC has to become 10:00 and 04:00 by July's offsets; using the offset of the
    // current day would give 09:00 and 03:00.
    const QList<Case> cases {
        { "Europe/Berlin", u"2026-07-01 10:00:00.000"_s, u"2026-07-01 11:30:00.000"_s,
            u"2026-07-01 09:45:00.000"_s },
        { "America/New_York", u"2026-07-01 04:00:00.000"_s, u"2026-07-01 05:30:00.000"_s,
            u"2026-07-01 03:45:00.000"_s },
    };
    fillPackage();
    package->close();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone.constData());
        // A second case in the same test starts with the steps of the first, so they are cleared
        // for waitForChain. The note, its events and the alert are deleted as well, so that they
        // arrive as new rows again.
        steps.clear();
        exec(u"DELETE FROM EventReminder WHERE UNoteID = ?"_s, { kNote });
        exec(u"DELETE FROM Alerts WHERE UAlertID = 'DEV1-AL'"_s);
        exec(u"DELETE FROM Notes WHERE UNoteID = ?"_s, { kNote });
        // Changed before the merger is built, so the whole merge sees one zone.
        clock.emplace(kNow, c.zone);
        delete merger.data();
        mergeAndCommit();
        const QVariantMap event = rowOf(u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-EV"_s);
        EXPECT_EQ(event.value(u"StartDate"_s).toString(), c.start);
        EXPECT_EQ(event.value(u"EndDate"_s).toString(), c.end);
        const QVariantMap alert = rowOf(u"Alerts"_s, u"UAlertID"_s, u"DEV1-AL"_s);
        EXPECT_EQ(alert.value(u"RemindAt"_s).toString(), c.remindAt);
        // Bound to a place: the dates as the package holds them.
        EXPECT_EQ(rowOf(u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-RM"_s)
                      .value(u"StartDate"_s)
                      .toString(),
            u"2026-07-02 08:00:00.000"_s);
    }
}

TEST_F(MergeSharedDatabaseTest, TheRepeatedHourOfAutumnKeepsItsInstant)
{
    // 25 October 2026: Berlin goes from 03:00 summer time back to 02:00.
    fillPackage();
    package->exec(u"UPDATE EventReminder SET StartDate = '2026-10-25 00:30:00.000', "
                  "EndDate = '2026-10-25 01:30:00.000' WHERE UEventReminderID = 'DEV1-EV'"_s);
    mergeAndCommit();
    const QVariantMap event = rowOf(u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-EV"_s);
    // Both read 02:30 on the wall; the first is summer time, the second winter.
    EXPECT_EQ(event.value(u"StartDate"_s).toString(), u"2026-10-25 02:30:00.000"_s);
    // Berlin's change falls at 01:00 UTC. 00:30 UTC is before it and gets +2 hours, 01:30 UTC is
    // after it and gets +1, so an event of one hour shows the same wall time at both ends.
    EXPECT_EQ(event.value(u"EndDate"_s).toString(), u"2026-10-25 02:30:00.000"_s);
}

// Many dates in one package, on both sides of Berlin's clock changes and
// back again: each takes the offset of its own instant, to the millisecond.
TEST_F(MergeSharedDatabaseTest, DatesAroundTheClockChangesTakeTheOffsetOfTheirOwnInstant)
{
    struct Case
    {
        QString utc;
        QString local;
    };
    // The spring change is at 01:00 UTC on 29 March: one millisecond earlier adds 1 hour and gives
    // 01:59:59.999, the instant itself adds 2 and gives 03:00. The list is deliberately not in
    // date order, so an offset carried over from the row before would give a wrong hour.
    const QList<Case> cases {
        { u"2026-03-29 00:59:59.999"_s, u"2026-03-29 01:59:59.999"_s }, // last winter instant
        { u"2026-03-29 01:00:00.000"_s, u"2026-03-29 03:00:00.000"_s }, // first summer instant
        { u"2026-03-29 00:59:59.999"_s, u"2026-03-29 01:59:59.999"_s }, // back across it
        { u"2026-10-25 00:59:59.999"_s, u"2026-10-25 02:59:59.999"_s }, // last summer instant
        { u"2026-10-25 01:00:00.000"_s, u"2026-10-25 02:00:00.000"_s }, // first winter instant
        { u"2026-07-01 08:00:00.000"_s, u"2026-07-01 10:00:00.000"_s },
        { u"2026-01-15 23:30:00.000"_s, u"2026-01-16 00:30:00.000"_s }, // into the next day
        { u"2027-07-01 08:00:00.000"_s, u"2027-07-01 10:00:00.000"_s },
        { u"2026-02-03 04:05:06.007"_s, u"2026-02-03 05:05:06.007"_s }, // every field padded
    };
    fillPackage();
    // Each case goes in as an event and as an alert, and so through both conversions. The alerts
    // are Done and not Active, so the rule for passed alarms plays no part here.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString id = u"DEV1-EV-%1"_s.arg(i);
        package->row(u"EventReminder"_s,
            created({ { u"UEventReminderID"_s, id }, { u"UNoteID"_s, kNote },
                { u"UContextID"_s, u""_s }, { u"EventReminderType"_s, u"Event"_s },
                { u"StartDate"_s, cases.at(i).utc }, { u"EndDate"_s, cases.at(i).utc } }));
        package->row(u"Alerts"_s,
            stamped({ { u"UAlertID"_s, u"DEV1-AL-%1"_s.arg(i) }, { u"UEventReminderID"_s, id },
                { u"OnDate"_s, cases.at(i).utc }, { u"RemindAt"_s, cases.at(i).utc },
                { u"Status"_s, u"Done"_s } }));
    }
    mergeAndCommit();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).utc.toStdString());
        const QVariantMap event
            = rowOf(u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-EV-%1"_s.arg(i));
        EXPECT_EQ(event.value(u"StartDate"_s).toString(), cases.at(i).local);
        EXPECT_EQ(event.value(u"EndDate"_s).toString(), cases.at(i).local);
        const QVariantMap alert = rowOf(u"Alerts"_s, u"UAlertID"_s, u"DEV1-AL-%1"_s.arg(i));
        EXPECT_EQ(alert.value(u"OnDate"_s).toString(), cases.at(i).local);
        EXPECT_EQ(alert.value(u"RemindAt"_s).toString(), cases.at(i).local);
    }
}

TEST_F(MergeSharedDatabaseTest, AnAlertThatHasPassedArrivesExpiredOnlyWhenNew)
{
    fillPackage();
    // Reminded 1 February: before the clock's 1 March.
    package->row(u"Alerts"_s,
        stamped({ { u"UAlertID"_s, u"DEV1-AL-PAST"_s }, { u"UEventReminderID"_s, u"DEV1-EV"_s },
            { u"OnDate"_s, u"2026-02-01 08:00:00.000"_s },
            { u"RemindAt"_s, u"2026-02-01 07:45:00.000"_s }, { u"Status"_s, u"Active"_s } }));
    package->row(u"Alerts"_s,
        stamped({ { u"UAlertID"_s, u"DEV1-AL-KNOWN"_s }, { u"UEventReminderID"_s, u"DEV1-EV"_s },
            { u"OnDate"_s, u"2026-02-01 08:00:00.000"_s },
            { u"RemindAt"_s, u"2026-02-01 07:45:00.000"_s }, { u"Status"_s, u"Active"_s } }));
    // With the note and the event on the device, DEV1-AL-KNOWN is a row to update, while
    // DEV1-AL-PAST is still a new one. The two differ in nothing else that the rule could look at.
    exec(u"INSERT INTO Notes (UNoteID, NoteTitle) VALUES (?, 'old')"_s, { kNote });
    exec(u"INSERT INTO EventReminder (UEventReminderID, UNoteID) VALUES ('DEV1-EV', ?)"_s,
        { kNote });
    exec(u"INSERT INTO Alerts (UAlertID, UEventReminderID, Status) VALUES ('DEV1-AL-KNOWN', "
         "'DEV1-EV', 'Done')"_s);
    mergeAndCommit();
    const auto status = [&](const QString &id) {
        return rowOf(u"Alerts"_s, u"UAlertID"_s, id).value(u"Status"_s).toString();
    };
    // RemindAt is 1 February and the clock says 1 March, so the new Active alert is stored as
    // Expired.
    EXPECT_EQ(status(u"DEV1-AL-PAST"_s), u"Expired"_s);
    // The known alert takes the package's Active as it stands, replacing the local Done, although
    // its time has passed as well.
    EXPECT_EQ(status(u"DEV1-AL-KNOWN"_s), u"Active"_s);
    EXPECT_EQ(status(u"DEV1-AL"_s), u"Active"_s); // still to come
}

// --- A note already on the device ---

TEST_F(MergeSharedDatabaseTest, ReReceivedNoteIsUpdatedInPlaceAndOnlyNewRowsInserted)
{
    // The package and the device both hold the note, but with different values in the columns that
    // matter. Each check below then shows which side wins: the package for titles and flags, the
    // device for creation date, attachment file name and thumbnail.
    fillPackage();
    package->exec(u"UPDATE Notes SET NoteTitle = 'Trip, day two'"_s);
    package->exec(u"UPDATE EventReminder SET UNoteID = ' ' || UNoteID || ' ', "
                  "EventReminderTitle = '  Flight  ', UContextID = NULL "
                  "WHERE UEventReminderID = 'DEV1-EV'"_s);
    package->row(u"EventReminder"_s,
        created({ { u"UEventReminderID"_s, u"DEV1-EV2"_s }, { u"UNoteID"_s, kNote },
            { u"UContextID"_s, u""_s }, { u"EventReminderTitle"_s, u" Taxi "_s },
            { u"StartDate"_s, u"2026-07-01 06:00:00.000"_s } }));
    package->exec(u"UPDATE NoteAttachment SET FileName = 'renamed.txt', "
                  "AttachmentTitle = 'Pack more'"_s);
    package->row(u"NoteRecommendation"_s,
        stamped({ { u"URecommendationID"_s, u"DEV1-CL2"_s }, { u"UNoteID"_s, kNote },
            { u"Title"_s, u"Map"_s }, { u"LocalThumbnail"_s, u"sender2.jpg"_s } }));
    // On the device: the note filed in notebook 1, deleted locally, with its
    // event, attachment and clue.
    exec(u"INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, isSynced, isDeleted) "
         "VALUES (?, 'Trip', '2026-01-01 00:00:00.000', 0, 1)"_s,
        { kNote });
    // Filed beforehand, so that a second filing by the merge would show up as a count of 2 below.
    exec(u"INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID) VALUES "
         "('X1', '1', ?)"_s,
        { kNote });
    exec(u"INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderTitle) "
         "VALUES ('DEV1-EV', ?, 'Flight')"_s,
        { kNote });
    exec(u"INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, FileName) VALUES "
         "('DEV1-AT', ?, 'local.txt')"_s,
        { kNote });
    exec(u"INSERT INTO NoteRecommendation (URecommendationID, UNoteID, LocalThumbnail) VALUES "
         "('DEV1-CL', ?, 'th_local.jpg')"_s,
        { kNote });
    mergeAndCommit();

    EXPECT_TRUE(sharedNoteId.isEmpty()) << "an updated note is not filed again";
    const QVariantMap note = rowOf(u"Notes"_s, u"UNoteID"_s, kNote);
    EXPECT_EQ(note.value(u"NoteTitle"_s).toString(), u"Trip, day two"_s);
    // An updated row takes the package's isSynced of 1, where an inserted one gets 0. The same
    // difference shows between DEV1-EV and DEV1-EV2 further down.
    EXPECT_EQ(note.value(u"isSynced"_s).toInt(), 1);
    EXPECT_EQ(note.value(u"isDeleted"_s).toInt(), 0); // the package's
    // The device's own creation date stays; the package's would have been kStamp.
    EXPECT_EQ(note.value(u"CreatedDateTime"_s).toString(), u"2026-01-01 00:00:00.000"_s);
    EXPECT_EQ(count(u"NotebookXReference"_s, u"UNoteID = ?"_s, { kNote }), 1);
    EXPECT_EQ(count(u"Notes"_s, u"UNoteID = ?"_s, { kNote }), 1);

    // Trimmed when updated, as received when new.
    const QVariantMap updated = rowOf(u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-EV"_s);
    EXPECT_EQ(updated.value(u"UNoteID"_s).toString(), kNote);
    EXPECT_EQ(updated.value(u"EventReminderTitle"_s).toString(), u"Flight"_s);
    // The package sends NULL for this column, and the update stores an empty string. toString
    // reads both as "", hence the separate test for null.
    EXPECT_FALSE(updated.value(u"UContextID"_s).isNull());
    EXPECT_EQ(updated.value(u"UContextID"_s).toString(), u""_s);
    EXPECT_EQ(updated.value(u"isSynced"_s).toInt(), 1);
    const QVariantMap inserted = rowOf(u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-EV2"_s);
    EXPECT_EQ(inserted.value(u"EventReminderTitle"_s).toString(), u" Taxi "_s);
    EXPECT_EQ(inserted.value(u"isSynced"_s).toInt(), 0);

    // The title follows the package, but the file name keeps pointing to the file on this device.
    // Taking "renamed.txt" would leave the row naming a file stored here under another name.
    const QVariantMap attachment = rowOf(u"NoteAttachment"_s, u"UNoteAttachmentID"_s, u"DEV1-AT"_s);
    EXPECT_EQ(attachment.value(u"FileName"_s).toString(), u"local.txt"_s);
    EXPECT_EQ(attachment.value(u"AttachmentTitle"_s).toString(), u"Pack more"_s);
    EXPECT_EQ(rowOf(u"NoteRecommendation"_s, u"URecommendationID"_s, u"DEV1-CL"_s)
                  .value(u"LocalThumbnail"_s)
                  .toString(),
        u"th_local.jpg"_s);
    EXPECT_EQ(rowOf(u"NoteRecommendation"_s, u"URecommendationID"_s, u"DEV1-CL2"_s)
                  .value(u"LocalThumbnail"_s)
                  .toString(),
        u""_s);
}

// A row already holding what the package sends may be left unwritten, but
// only when what is stored then is, type and bytes, what the write stores.
TEST_F(MergeSharedDatabaseTest, AnUpdatedRowStoresThePackagesValuesWhateverItHeldBefore)
{
    struct Case
    {
        const char *id;
        const char *column;
        QVariant local;
        QVariant sent;
        QString stored; // quote() of the value after the merge
        int localSynced = 1;
        int localDeleted = 0;
        QString localStamp = kStamp;
    };
    const QByteArray bytes("Timetable");
    // Each pair is one where a careless comparison could call two different values equal: letter
    // case, a trailing space, NULL against empty, text against the same bytes, 7 against 7.5. In
    // the last three rows the value is equal and only isSynced, isDeleted or the stamp differs, so
    // the row still has to be written.
    const QList<Case> cases {
        { "same", "Title", u"Timetable"_s, u"Timetable"_s, u"'Timetable'"_s },
        { "case", "Title", u"timetable"_s, u"Timetable"_s, u"'Timetable'"_s },
        { "space", "Title", u"Timetable "_s, u"Timetable"_s, u"'Timetable'"_s },
        { "null to empty", "Title", QVariant(), u""_s, u"''"_s },
        { "empty to null", "Title", u""_s, QVariant(), u"NULL"_s },
        { "blob to text", "Title", bytes, u"Timetable"_s, u"'Timetable'"_s },
        { "text to blob", "Title", u"Timetable"_s, bytes, u"X'54696D657461626C65'"_s },
        { "number to real", "Width", 7, 7.5, u"7.5"_s },
        { "real to number", "Width", 7.5, 7, u"7"_s },
        { "text kept", "Width", u"seven"_s, u"seven"_s, u"'seven'"_s },
        { "unsynced", "Title", u"Timetable"_s, u"Timetable"_s, u"'Timetable'"_s, 0 },
        { "deleted", "Title", u"Timetable"_s, u"Timetable"_s, u"'Timetable'"_s, 1, 1 },
        { "older", "Title", u"Timetable"_s, u"Timetable"_s, u"'Timetable'"_s, 1, 0,
            u"2026-01-01 00:00:00.000"_s },
    };
    fillPackage();
    for (const Case &c : cases) {
        // The case name becomes part of the key, for example "DEV1-CL-null to empty", so the loops
        // before and after the merge find the same row without keeping a list of ids.
        const QString id = u"DEV1-CL-"_s + QLatin1String(c.id);
        package->row(u"NoteRecommendation"_s,
            stamped({ { u"URecommendationID"_s, id }, { u"UNoteID"_s, kNote },
                { QLatin1String(c.column), c.sent } }));
        exec(u"INSERT INTO NoteRecommendation (URecommendationID, UNoteID, %1, isSynced, "
             "isDeleted, LastModifiedDateTime) VALUES (?, ?, ?, ?, ?, ?)"_s.arg(
                 QLatin1String(c.column)),
            { id, kNote, c.local, c.localSynced, c.localDeleted, c.localStamp });
    }
    mergeAndCommit();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const QString where = u"FROM NoteRecommendation WHERE URecommendationID = ?"_s;
        const QVariantList id { u"DEV1-CL-"_s + QLatin1String(c.id) };
        // quote() and not a plain read, because the type is part of the expectation: text gives
        // '..', a blob gives X'..' and NULL stays NULL.
        EXPECT_EQ(
            scalar(u"SELECT quote(%1) "_s.arg(QLatin1String(c.column)) + where, id).toString(),
            c.stored);
        EXPECT_EQ(scalar(u"SELECT isSynced "_s + where, id).toInt(), 1);
        EXPECT_EQ(scalar(u"SELECT isDeleted "_s + where, id).toInt(), 0);
        EXPECT_EQ(scalar(u"SELECT LastModifiedDateTime "_s + where, id).toString(), kStamp);
    }
}

TEST_F(MergeSharedDatabaseTest, PackageRowsMarkedDeletedUpdateButAreNeverInserted)
{
    fillPackage();
    package->row(u"NoteTags"_s,
        stamped({ { u"UNoteTagsID"_s, u"DEV1-NT-GONE"_s }, { u"UNoteID"_s, kNote },
                    { u"UTagID"_s, u"DEV1-TAG"_s } },
            1, 1));
    package->row(u"NoteTags"_s,
        stamped({ { u"UNoteTagsID"_s, u"DEV1-NT-KNOWN"_s }, { u"UNoteID"_s, kNote },
                    { u"UTagID"_s, u"DEV1-TAG"_s } },
            1, 1));
    // Makes DEV1-NT-KNOWN a row to update. DEV1-NT-GONE has no partner here, so the same deleted
    // mark keeps it out entirely.
    exec(u"INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID, isSynced, isDeleted) VALUES "
         "('DEV1-NT-KNOWN', ?, 'DEV1-TAG', 0, 0)"_s,
        { kNote });
    mergeAndCommit();
    EXPECT_EQ(count(u"NoteTags"_s, u"UNoteTagsID = 'DEV1-NT-GONE'"_s), 0);
    const QVariantMap known = rowOf(u"NoteTags"_s, u"UNoteTagsID"_s, u"DEV1-NT-KNOWN"_s);
    // The deletion reaches the known row as an ordinary update: the row remains, with isDeleted 1
    // and the package's isSynced 1.
    EXPECT_EQ(known.value(u"isDeleted"_s).toInt(), 1);
    EXPECT_EQ(known.value(u"isSynced"_s).toInt(), 1);
}

TEST_F(MergeSharedDatabaseTest, ItemsOfASharedListAreReplacedByThePackagesItems)
{
    fillPackage();
    package->row(u"ToDoItems"_s,
        created({ { u"UTodoItemID"_s, u"DEV1-I2"_s }, { u"UTodoID"_s, u"DEV1-TD"_s },
            { u"ItemTitle"_s, u"Tickets, printed"_s } }));
    // Only the note and the list need to be known here. The items below decide the outcome by two
    // things: whether the package has the same item, and whether the local one was synced.
    exec(u"INSERT INTO Notes (UNoteID, NoteTitle) VALUES (?, 'Trip')"_s, { kNote });
    exec(u"INSERT INTO Todo (UTodoID, UNoteID) VALUES ('DEV1-TD', ?)"_s, { kNote });
    // I2 both have; I3 the sender removed after a sync; I4 never synced here.
    exec(u"INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, isSynced, isDeleted) VALUES "
         "('DEV1-I2', 'DEV1-TD', 'Tickets', 1, 0), ('DEV1-I3', 'DEV1-TD', 'Umbrella', 1, 0), "
         "('DEV1-I4', 'DEV1-TD', 'Snacks', 0, 0), "
         "('OTHER-I1', 'OTHER-TD', 'Untouched', 1, 0)"_s);
    mergeAndCommit();

    // DEV1-I2 is in both, so it is updated and is not left marked as deleted by the clearing that
    // comes first.
    const QVariantMap both = rowOf(u"ToDoItems"_s, u"UTodoItemID"_s, u"DEV1-I2"_s);
    EXPECT_EQ(both.value(u"ItemTitle"_s).toString(), u"Tickets, printed"_s);
    EXPECT_EQ(both.value(u"isDeleted"_s).toInt(), 0);
    EXPECT_EQ(both.value(u"isSynced"_s).toInt(), 1);
    const QVariantMap removed = rowOf(u"ToDoItems"_s, u"UTodoItemID"_s, u"DEV1-I3"_s);
    // Synced here and absent from the package: the row is kept, marked deleted and set to
    // unsynced. DEV1-I4 was not synced, and its row is removed altogether.
    EXPECT_EQ(removed.value(u"isDeleted"_s).toInt(), 1);
    EXPECT_EQ(removed.value(u"isSynced"_s).toInt(), 0);
    EXPECT_EQ(count(u"ToDoItems"_s, u"UTodoItemID = 'DEV1-I4'"_s), 0);
    EXPECT_EQ(count(u"ToDoItems"_s, u"UTodoItemID = 'DEV1-I1' AND isSynced = 0"_s), 1);
    // Belongs to OTHER-TD, which the package does not mention, and so stays out of the clearing.
    EXPECT_EQ(
        rowOf(u"ToDoItems"_s, u"UTodoItemID"_s, u"OTHER-I1"_s).value(u"isDeleted"_s).toInt(), 0);
}

TEST_F(MergeSharedDatabaseTest, AListIdHoldingACommaClearsOnlyThatList)
{
    fillPackage();
    package->exec(u"UPDATE Todo SET UTodoID = 'DEV1-TD,OTHER-TD'"_s);
    package->exec(u"UPDATE ToDoItems SET UTodoID = 'DEV1-TD,OTHER-TD'"_s);
    package->exec(u"UPDATE TodoItemTags SET UTodoItemID = 'DEV1-TD,OTHER-TD'"_s);
    // Unsynced, so a wrong clearing would remove the row completely, as happens to DEV1-I4 in the
    // test above. If the list ids were joined with commas and taken apart again,
    // 'DEV1-TD,OTHER-TD' would hit this list too.
    exec(u"INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle, isSynced) VALUES "
         "('OTHER-I1', 'OTHER-TD', 'Untouched', 0)"_s);
    startMerge();
    // Refused or merged: either way the other list keeps its item.
    ASSERT_TRUE(waitForChain());
    commit();
    EXPECT_EQ(count(u"ToDoItems"_s, u"UTodoItemID = 'OTHER-I1' AND isDeleted = 0"_s), 1);
}

TEST_F(MergeSharedDatabaseTest, BuiltInTagsAreUpdatedButNeverCreated)
{
    fillPackage();
    // Both tags are also linked from the note, so they arrive as tags that the note uses and not
    // as loose rows.
    for (const QString &id : { u"1"_s, u"2"_s }) {
        package->row(
            u"Tag"_s, created({ { u"UTagID"_s, id }, { u"TagName"_s, u"from sender "_s + id } }));
        package->row(u"NoteTags"_s,
            stamped({ { u"UNoteTagsID"_s, u"DEV1-NT-"_s + id }, { u"UNoteID"_s, kNote },
                { u"UTagID"_s, id } }));
    }
    exec(u"DELETE FROM Tag WHERE UTagID IN ('1', '2')"_s);
    // Of the two tags only '2' exists on the device. It takes the sender's name, while '1' is not
    // created even though a link names it.
    exec(u"INSERT INTO Tag (UTagID, TagName) VALUES ('2', 'local two')"_s);
    mergeAndCommit();
    EXPECT_EQ(count(u"Tag"_s, u"UTagID = '1'"_s), 0);
    EXPECT_EQ(
        rowOf(u"Tag"_s, u"UTagID"_s, u"2"_s).value(u"TagName"_s).toString(), u"from sender 2"_s);
}

TEST_F(MergeSharedDatabaseTest, SampleRowsAreNeitherUpdatedNorInserted)
{
    fillPackage();
    // The packaged sample tags, re-shared: the seed holds TagSample1.
    package->row(
        u"Tag"_s, created({ { u"UTagID"_s, u"TagSample1"_s }, { u"TagName"_s, u"renamed"_s } }));
    package->row(u"Tag"_s, created({ { u"UTagID"_s, u"TagSample9"_s }, { u"TagName"_s, u"x"_s } }));
    // Links the sample tags to the note. The key DEV1-NT-TagSample1 contains the word Sample too,
    // but for NoteTags that does not count, and the row is inserted.
    for (const QString &tag : { u"TagSample1"_s, u"TagSample9"_s })
        package->row(u"NoteTags"_s,
            stamped({ { u"UNoteTagsID"_s, u"DEV1-NT-"_s + tag }, { u"UNoteID"_s, kNote },
                { u"UTagID"_s, tag } }));
    package->row(u"TodoItemTags"_s,
        stamped({ { u"UTodoItemTagsID"_s, u"DEV1-TIT2"_s }, { u"UTodoItemID"_s, u"DEV1-TD"_s },
            { u"UTagID"_s, u"TagSample3"_s } }));
    package->row(u"NoteAttachmentTags"_s,
        stamped({ { u"UNoteAttachmentTagsID"_s, u"DEV1-ATT-Sample"_s },
            { u"UNoteAttachmentID"_s, u"DEV1-AT"_s }, { u"UTagID"_s, u"DEV1-TAG"_s } }));
    mergeAndCommit();
    EXPECT_EQ(
        rowOf(u"Tag"_s, u"UTagID"_s, u"TagSample1"_s).value(u"TagName"_s).toString(), u"welcome"_s);
    EXPECT_EQ(count(u"Tag"_s, u"UTagID = 'TagSample9'"_s), 0);
    // The rule looks at each table's own column: the links are the note's.
    EXPECT_EQ(count(u"NoteTags"_s, u"UNoteTagsID = 'DEV1-NT-TagSample1'"_s), 1);
    // Left out because of the tag it names, TagSample3, although its own key DEV1-TIT2 is an
    // ordinary one. For NoteAttachmentTags it is the row's own key that decides.
    EXPECT_EQ(count(u"TodoItemTags"_s, u"UTodoItemTagsID = 'DEV1-TIT2'"_s), 0);
    EXPECT_EQ(count(u"NoteAttachmentTags"_s, u"UNoteAttachmentTagsID = 'DEV1-ATT-Sample'"_s), 0);
    EXPECT_EQ(count(u"Tag"_s, u"UTagID = 'DEV1-TAG'"_s), 1);
}

TEST_F(MergeSharedDatabaseTest, APlaceIsUpdatedOnlyWhenThePackagesCopyIsNewer)
{
    struct Case
    {
        const char *name;
        int packageSynced;
        int localSynced;
        QString localModified;
        bool updated;
    };
    // The package's place carries kStamp, 20 February 10:00. It wins with a higher isSynced, even
    // against a later local change, or with a later stamp, even when synced less often. A local
    // copy one second newer keeps its name, and an exact tie changes nothing.
    const QList<Case> cases {
        { "synced more often", 2, 1, u"2026-02-25 00:00:00.000"_s, true },
        { "changed later by the sender", 1, 1, u"2026-02-19 23:00:00.000"_s, true },
        { "changed later here", 1, 1, u"2026-02-20 10:00:01.000"_s, false },
        { "synced less often but changed later", 0, 1, u"2026-01-01 00:00:00.000"_s, true },
        { "the same copy", 1, 1, kStamp, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        // The old merger goes before the package file is rebuilt under the same name, so nothing
        // from the last case is still at work on it.
        delete merger.data();
        package.emplace(packagePath());
        fillPackage();
        package->exec(u"UPDATE Location SET isSynced = ?, LocationName = 'Sender name'"_s,
            { c.packageSynced });
        exec(u"DELETE FROM Location"_s);
        // Removing the note makes it new again in each round, so that the cases differ only in the
        // place.
        exec(u"DELETE FROM Notes WHERE UNoteID = ?"_s, { kNote });
        exec(u"INSERT INTO Location (ULocationID, LocationName, isSynced, LastModifiedDateTime) "
             "VALUES ('DEV1-LOC', 'Receiver name', ?, ?)"_s,
            { c.localSynced, c.localModified });
        mergeAndCommit();
        const QVariantMap place = rowOf(u"Location"_s, u"ULocationID"_s, u"DEV1-LOC"_s);
        EXPECT_EQ(place.value(u"LocationName"_s).toString(),
            c.updated ? u"Sender name"_s : u"Receiver name"_s);
        // Whichever copy wins, the place has to stay a single row; an insert beside the local one
        // would give 2.
        EXPECT_EQ(count(u"Location"_s), 1);
    }
}

TEST_F(MergeSharedDatabaseTest, TheSchemaVersionDecidesWhetherPlacesAreMerged)
{
    struct Case
    {
        const char *name;
        std::function<void(Package &)> arrange;
        QString version;
        bool configToast;
    };
    // The comparison is with the device's version, 5 as the first case shows. An equal or higher
    // number gives SAME and the places are merged; a lower one, text that is no number, or no
    // version at all gives NEW and they are left out, while the rest of the note still goes in.
    const QList<Case> cases {
        { "same", [](Package &p) { p.exec(u"UPDATE Config SET Value = '5'"_s); }, u"SAME"_s,
            false },
        { "newer", [](Package &p) { p.exec(u"UPDATE Config SET Value = '6'"_s); }, u"SAME"_s,
            false },
        { "older", [](Package &p) { p.exec(u"UPDATE Config SET Value = '4'"_s); }, u"NEW"_s,
            false },
        { "not a number", [](Package &p) { p.exec(u"UPDATE Config SET Value = 'five'"_s); },
            u"NEW"_s, false },
        { "no row", [](Package &p) { p.exec(u"DELETE FROM Config"_s); }, u"NEW"_s, false },
        { "no table", [](Package &p) { p.exec(u"DROP TABLE Config"_s); }, u"NEW"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        bridge.clearCalls();
        delete merger.data();
        package.emplace(packagePath());
        fillPackage();
        c.arrange(*package);
        // The table starts empty, so the count below is 1 or 0 depending only on whether the merge
        // took the package's place.
        exec(u"DELETE FROM Location"_s);
        exec(u"DELETE FROM Notes WHERE UNoteID = ?"_s, { kNote });
        mergeAndCommit();
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(count(u"Location"_s), c.version == u"SAME"_s ? 1 : 0);
        EXPECT_EQ(steps.contains(u"Merging Locations ..."_s), c.version == u"SAME"_s);
        // A Config table without the row is a normal answer and stays quiet. Only a read that
        // fails, because the table is gone, brings up the message.
        const bool toasted = !toasts().filter(u"DB Config Error ,\n"_s).isEmpty();
        EXPECT_EQ(toasted, c.configToast);
    }
}

// --- Values are data ---

TEST_F(MergeSharedDatabaseTest, SqlTextInAFieldIsStoredVerbatim)
{
    // Both texts would end a quoted literal and start a new statement if they were pasted into
    // SQL: the first inside single quotes, the second inside double quotes.
    const QString title = u"x'); DROP TABLE Notes; --"_s;
    const QString eventTitle = u"\"; DELETE FROM Alerts; SELECT \""_s;
    fillPackage();
    package->exec(u"UPDATE Notes SET NoteTitle = ?"_s, { title });
    package->exec(u"UPDATE EventReminder SET EventReminderTitle = ?"_s, { eventTitle });
    mergeAndCommit();
    EXPECT_EQ(rowOf(u"Notes"_s, u"UNoteID"_s, kNote).value(u"NoteTitle"_s).toString(), title);
    EXPECT_EQ(rowOf(u"EventReminder"_s, u"UEventReminderID"_s, u"DEV1-EV"_s)
                  .value(u"EventReminderTitle"_s)
                  .toString(),
        eventTitle);
    // The two sample notes of the seed are still there, so the DROP TABLE inside the title was
    // stored and not run. The alert count of 1 says the same for the DELETE in the event title.
    EXPECT_EQ(count(u"Notes"_s, u"UNoteID LIKE 'NoteSample%'"_s), 2);
    EXPECT_EQ(count(u"Alerts"_s), 1);
}

// --- Cancels and failures leave the main database as it was ---

TEST_F(MergeSharedDatabaseTest, ACancelAtEachTestRollsBackToTheDatabaseAsItWas)
{
    struct Case
    {
        QString cancelAt; // the step text at which the user presses cancel
        QString lastStep; // the text the chain had written when it noticed
    };
    // The two columns differ where the chain writes several texts before it looks at the flag
    // again. A cancel at "Merging Event 1.." is noticed only after "Merging Reminder 3..", and one
    // at "Merging Alerts.." after the next text.
    const QList<Case> cases {
        { u"Preparing to merge.."_s, u"Preparing to merge.."_s },
        { u"Merging Event 1.."_s, u"Merging Reminder 3.."_s },
        { u"Insering EventReminder.."_s, u"Insering EventReminder.."_s },
        { u"Merging Alerts.."_s, u"getShared_Alerts.. true"_s },
        { u"getShared_Alerts.. true"_s, u"getShared_Alerts.. true"_s },
        { u"Merging EventReminderTags.."_s, u"Merging EventReminderTags.."_s },
        { u"Merging NoteAttachment.."_s, u"Merging NoteAttachment.."_s },
        { u"Merging NoteAttachmentTags.."_s, u"Merging NoteAttachmentTags.."_s },
        { u"Merging Clues.."_s, u"Merging Clues.."_s },
        { u"Merging NoteTags.."_s, u"Merging NoteTags.."_s },
        { u"Merging Notes.."_s, u"Merging Notes.."_s },
        { u"Merging Tag.."_s, u"Merging Tag.."_s },
        { u"Merging Todo.."_s, u"Merging Todo.."_s },
        { u"Merging TodoItemTags.."_s, u"Merging TodoItemTags.."_s },
        // Neither the places nor the clearing test: the to-do items' start does.
        { u"Merging Locations ..."_s, u"Merging Locations ..."_s },
        { kChainEnd, kChainEnd },
    };
    fillPackage();
    package->close();
    // Taken once before the loop. Since each case has to return to this state, rows left behind by
    // one case would also make the following ones fail.
    const QString before = digest();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cancelAt.toStdString());
        steps.clear();
        cancelled = 0;
        bridge.clearCalls();
        AppModel::getInstance().isMergingCancelled = false;
        // Sets the flag from inside the step text, as a button press at that moment would. The
        // lambda refers to the loop's own case, so it is taken out again before the case ends.
        atStep = [&](const QString &text) {
            if (text == c.cancelAt)
                AppModel::getInstance().isMergingCancelled = true;
        };
        delete merger.data();
        startMerge();
        ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled > 0 || failed > 0; }, kWaitMs));
        // A cancel and a failure are separate endings: a cancelled merge announces MERGE_CANCELLED
        // once and MERGE_FAILED not at all.
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(cancelled, 1);
        EXPECT_EQ(steps.last(), c.lastStep);
        EXPECT_TRUE(toasts().contains(u"MergingDB - Note download cancelled..."_s));
        settle();
        EXPECT_EQ(MergeSharedDatabase::running(), nullptr);
        // The merger has only stopped; what it wrote up to then is still in the open transaction.
        // Undoing it is left to the transaction's owner, whose part the test plays here.
        rollback();
        EXPECT_EQ(digest(), before);
        atStep = nullptr;
        AppModel::getInstance().isMergingCancelled = false;
    }
}

TEST_F(MergeSharedDatabaseTest, AFailedWriteStopsTheMergeAndTheRollbackLeavesNothing)
{
    fillPackage();
    exec(u"CREATE TRIGGER refuseTags BEFORE INSERT ON Tag BEGIN "
         "SELECT RAISE(ABORT, 'tags are closed'); END"_s);
    // The digest covers rows only, so it does not matter that the trigger was created just before.
    const QString before = digest();
    startMerge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed > 0; }, kWaitMs));
    settle();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(cancelled, 0);
    ASSERT_EQ(errors.size(), 1);
    // The message consists of a heading, SQLite's own text and the failed statement. The next
    // check finds the statement at its place after the comma.
    EXPECT_TRUE(errors.first().startsWith(u"Database merge error,\ntags are closed,\n"_s))
        << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(u",\nINSERT INTO Tag ("_s));
    EXPECT_TRUE(AppModel::getInstance().SyncStatus.value().startsWith(u"Error .. "_s));
    EXPECT_FALSE(steps.contains(kChainEnd));
    EXPECT_EQ(MergeSharedDatabase::running(), nullptr);
    // Nothing after the failed write: the lists were still to come.
    bool sawTodo = true;
    DataAccess::mainConnection()->execute(u"SELECT COUNT(*) AS n FROM Todo WHERE UTodoID = ?"_s,
        { u"DEV1-TD"_s }, nullptr,
        [&](SqliteResult r) { sawTodo = r.rows.first().value(u"n"_s).toInt() > 0; });
    ASSERT_TRUE(drain());
    EXPECT_FALSE(sawTodo);
    rollback();
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
}

TEST_F(MergeSharedDatabaseTest, AFailedReadOfTheMainDatabaseStopsTheMerge)
{
    fillPackage();
    // Tags are shared between notes: only the chain reads the local table.
    breakTable(u"Tag"_s);
    // With the local Tag table unusable, the first statement to fail is the one that asks which
    // tags are known, so this covers the failure of a read where the test above covers a write.
    startMerge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed > 0; }, kWaitMs));
    settle();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(u"Database merge error,\nno such table: Tag,\n"_s))
        << errors.first().toStdString();
    EXPECT_TRUE(errors.first().endsWith(u",\nSELECT UTagID FROM Tag"_s));
    EXPECT_TRUE(steps.last().startsWith(u"Error .. "_s));
    // Tags come before the lists, so this text would mean that the chain had gone on past the
    // failed read.
    EXPECT_FALSE(steps.contains(u"Merging Todo.."_s));
}

TEST_F(MergeSharedDatabaseTest, AMergerDestroyedMidRunLeavesNoneOfItsRowsAfterTheRollback)
{
    fillPackage();
    const QString before = digest();
    // deleteLater and not delete, because this runs inside a call made by the merger itself. It
    // disappears when control is back in the event loop, with later steps still outstanding.
    atStep = [&](const QString &text) {
        if (text == u"Merging Tag.."_s)
            merger->deleteLater();
    };
    startMerge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return merger.isNull(); }, kWaitMs));
    settle();
    // The destructor gives up the running place too, so a merger that was destroyed without ending
    // does not block or mislead the next one.
    EXPECT_EQ(MergeSharedDatabase::running(), nullptr);
    EXPECT_FALSE(steps.contains(u"Merging Todo.."_s));
    rollback();
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
}

TEST_F(MergeSharedDatabaseTest, OnlyTheRunningMergerAnnouncesACancel)
{
    fillPackage();
    {
        // A merger built after it takes over: the first one does not start.
        package->close();
        MergeSharedDatabase first(kPackage, kSender, true);
        // Building it is enough to take over the running place. The first merger notices that when
        // it is started and returns without writing even its opening step text.
        MergeSharedDatabase second(kPackage, kSender, true);
        EXPECT_EQ(MergeSharedDatabase::running(), &second);
        first.Sync_EventReminder();
        EXPECT_TRUE(steps.isEmpty());
    }
    EXPECT_EQ(MergeSharedDatabase::running(), nullptr);
    // Built with false as the last argument, it does not take the running place. Its cancel
    // handler therefore announces nothing, neither now nor later while another merger is running.
    MergeSharedDatabase aborter(QString(), QString(), false);
    aborter.mergingCancelledHandler(u"Download cancelled"_s);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(MergeSharedDatabase::running(), nullptr);

    startMerge();
    EXPECT_EQ(MergeSharedDatabase::running(), merger.data());
    aborter.mergingCancelledHandler(u"Download cancelled"_s);
    EXPECT_EQ(cancelled, 0);
    // The same call and the same text as for the aborter, this time on the running merger: one
    // event, one message, and the running place becomes free at once.
    merger->mergingCancelledHandler(u"Download cancelled"_s);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(toasts().contains(u"Download cancelled - Note download cancelled..."_s));
    EXPECT_EQ(MergeSharedDatabase::running(), nullptr);
    ASSERT_FALSE(merger.isNull()); // deleted later, from the event loop
    // The object still exists until the event loop deletes it, so a second call can reach it. It
    // has given up the running place and must not announce the cancel again.
    merger->mergingCancelledHandler(u"Download cancelled"_s);
    EXPECT_EQ(cancelled, 1) << "an ended merger announces nothing more";
    EXPECT_TRUE(QTest::qWaitFor([&] { return merger.isNull(); }, kWaitMs));
    settle();
    // The cancel came before the event loop had a chance to run, so the queued first read must not
    // lead to a further step.
    EXPECT_FALSE(steps.contains(u"Merging Event 1.."_s));
    rollback();
}

// The package file sits where other apps may write. Rows changed in it
// after its checks never reach the main database: what is written is what
// was checked.
TEST_F(MergeSharedDatabaseTest, RowsChangedInThePackageAfterItsChecksAreNotWritten)
{
    fillPackage();
    package->close();
    // A second connection to the same file, opened before the merge starts, plays the other app.
    SqliteConnection writer;
    ASSERT_TRUE(writer.open(packagePath(), SqliteConnection::ReadWrite));
    atStep = [&](const QString &text) {
        if (text == u"Merging Notes.."_s)
            writer.run(u"UPDATE Todo SET UNoteID = 'DEV2-NOTE', TodoTitle = 'Changed'"_s);
    };
    mergeAndCommit();
    const QVariantMap list = rowOf(u"Todo"_s, u"UTodoID"_s, u"DEV1-TD"_s);
    EXPECT_EQ(list.value(u"UNoteID"_s).toString(), kNote);
    EXPECT_EQ(list.value(u"TodoTitle"_s).toString(), u"Packing"_s);
    writer.close();
}

// --- Hostile packages: refused before any write ---

TEST_F(MergeSharedDatabaseTest, AHostilePackageIsRefusedWithNothingWritten)
{
    // Each case alters an otherwise valid package in one respect, so a refusal can be put down to
    // that change. The second argument lets a case alter the history row instead of the package.
    struct Case
    {
        const char *name;
        std::function<void(Package &, SqliteConnection &alertDb)> arrange;
    };
    // Truncate makes the given bytes the whole content; without it the tail of the old database
    // would remain behind them.
    const auto replaceFile = [](const QByteArray &bytes) {
        QFile f(packagePath());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QList<Case> cases {
        { "missing", [](Package &, SqliteConnection &) { QFile::remove(packagePath()); } },
        { "not SQLite",
            [&](Package &, SqliteConnection &) { replaceFile(QByteArray(4096, 'x')); } },
        { "truncated",
            [&](Package &, SqliteConnection &) {
                QFile f(packagePath());
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                const QByteArray all = f.readAll();
                f.close();
                // The first third keeps a valid SQLite header, so the file can pass for a database
                // at first sight and shows its damage only when the pages beyond the end are
                // needed.
                replaceFile(all.left(all.size() / 3));
            } },
        { "a table missing", [](Package &p, SqliteConnection &) { p.exec(u"DROP TABLE Todo"_s); } },
        { "a view named like a table",
            [](Package &p, SqliteConnection &) {
                // The view gives the table's name an answer, so a check that only asks whether
                // "Tag" can be read would accept it. The object has to be a real table.
                p.exec(u"DROP TABLE Tag"_s);
                p.exec(u"CREATE VIEW Tag AS SELECT * FROM Location"_s);
            } },
        { "a trigger",
            [](Package &p, SqliteConnection &) {
                p.exec(u"CREATE TRIGGER t AFTER UPDATE ON Notes BEGIN "
                       "DELETE FROM Notes; END"_s);
            } },
        { "two notes",
            [](Package &p, SqliteConnection &) {
                p.row(u"Notes"_s, created({ { u"UNoteID"_s, u"DEV1-NOTE2"_s } }));
            } },
        // Checked as values: an id that is not ASCII.
        { "two notes, one of an id not ASCII",
            [](Package &p, SqliteConnection &) {
                p.row(u"Notes"_s, created({ { u"UNoteID"_s, u"DEV1-N\u00d6TE2"_s } }));
            } },
        { "another note",
            [](Package &p, SqliteConnection &) {
                // The package is complete in itself, but its note is not the one that the
                // ShareHistory row announces.
                p.exec(u"UPDATE Notes SET UNoteID = 'NoteSample1'"_s);
            } },
        { "an id of another note's row",
            [](Package &p, SqliteConnection &) {
                p.exec(u"UPDATE Todo SET UTodoID = 'TodoSample1'"_s);
                p.exec(u"UPDATE ToDoItems SET UTodoID = 'TodoSample1'"_s);
                p.exec(u"UPDATE TodoItemTags SET UTodoItemID = 'TodoSample1'"_s);
            } },
        { "a file name leading out",
            [](Package &p, SqliteConnection &) {
                // The relative path would lead from the attachment's folder to the main database
                // file.
                p.exec(u"UPDATE NoteAttachment SET AttachmentType = 'PICTURE', "
                       "FileName = '../../tovraMainDB.sqlite'"_s);
            } },
        { "a name that is not a package's",
            [](Package &, SqliteConnection &alert) {
                (void)alert.run(u"UPDATE ShareHistory SET DbName = 'other.sqlite'"_s);
            } },
    };
    // The history row is written once in SetUp and not rebuilt per case. The case that changes its
    // DbName therefore has to stay last in the list, or the cases after it would be refused for
    // that reason.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        errors.clear();
        failed = 0;
        bridge.clearCalls();
        delete merger.data();
        package.emplace(packagePath());
        fillPackage();
        c.arrange(*package, alertDb);
        const QString before = digest();
        startMerge();
        bool answered = false;
        const bool ended = QTest::qWaitFor(
            [&] {
                // The package is fetched again once; the same bytes come.
                if (transferRequests().size() == 1 && !answered) {
                    answered = true;
                    bridge.notify(u"GCM"_s, u"FILE_TRANSFER"_s, u"DOWNLOAD_SHARED_DB"_s);
                }
                return failed > 0;
            },
            kWaitMs);
        ASSERT_TRUE(ended);
        settle();
        // Zero is allowed as well as one: not each kind of refusal has to ask for the file again,
        // but none may ask twice.
        EXPECT_LE(transferRequests().size(), 1);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(u"Shared DB error,\n"_s))
            << errors.first().toStdString();
        EXPECT_FALSE(steps.contains(u"Merging Event 1.."_s));
        // Not kept: the next retrieval fetches it anew.
        EXPECT_FALSE(QFile::exists(packagePath()));
        // Nothing was written, even inside the transaction.
        commit();
        EXPECT_EQ(digest(), before);
    }
}

TEST_F(MergeSharedDatabaseTest, AnUnreadablePackageIsFetchedOnceMoreThenMerged)
{
    fillPackage();
    package->close();
    // The good file is put aside, and a few bytes take its place, so the first look fails and the
    // merger has to ask for the package again.
    QFile::rename(packagePath(), packagePath() + u".good"_s);
    {
        QFile f(packagePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cut short");
    }
    startMerge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transferRequests().isEmpty(); }, kWaitMs));
    // The request names the package twice, then the sender, then the word that the reply is
    // recognised by.
    EXPECT_EQ(transferRequests(),
        QStringList { kPackage + u"^"_s + kPackage + u"^"_s + kSender + u"^DOWNLOAD_SHARED_DB"_s });
    // QFile::rename does not replace an existing file, so the damaged one has to be removed first.
    QFile::remove(packagePath());
    QFile::rename(packagePath() + u".good"_s, packagePath());
    // A progress report arrives under the same event name as the final reply. The merger has to go
    // on waiting for DOWNLOAD_SHARED_DB and not take this for an ending.
    bridge.notify(u"GCM"_s, u"FILE_TRANSFER"_s, u"TRANSFER_PROGRESS^40"_s);
    bridge.notify(u"GCM"_s, u"FILE_TRANSFER"_s, u"DOWNLOAD_SHARED_DB"_s);
    ASSERT_TRUE(waitForChain());
    EXPECT_EQ(failed, 0) << errors.join(u" | "_s).toStdString();
    EXPECT_EQ(version, u"SAME"_s);
    commit();
    EXPECT_EQ(count(u"Notes"_s, u"UNoteID = ?"_s, { kNote }), 1);
    EXPECT_EQ(transferRequests().size(), 1);
}

TEST_F(MergeSharedDatabaseTest, AFailedFetchOfTheUnreadablePackageEndsTheRetrieval)
{
    struct Case
    {
        QString reply;
        QString toast;
    };
    // Only the lack of a connection has a message of its own; the other three replies share one.
    // In the rest of the ending, one error and no second request, the four are alike.
    const QList<Case> cases {
        { u"NO_INTERNET_CONNECTION"_s,
            u"\nOops.. Tovra finds no data connection. Please try again...\n"_s },
        { u"DOWNLOAD_ERROR"_s, u"\nAn error occured... Please try again...\n"_s },
        { u"SERVICE_NOT_AVAILABLE"_s, u"\nAn error occured... Please try again...\n"_s },
        { u"NO_GOOGLE_PLAY_SERVICES"_s, u"\nAn error occured... Please try again...\n"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        errors.clear();
        failed = 0;
        bridge.clearCalls();
        delete merger.data();
        package.reset();
        QFile f(packagePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a database at all");
        // Closed before the merge starts, so that the bytes have left QFile's buffer and the
        // merger sees the whole content.
        f.close();
        startMerge();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !transferRequests().isEmpty(); }, kWaitMs));
        bridge.notify(u"GCM"_s, u"FILE_TRANSFER"_s, c.reply);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failed > 0; }, kWaitMs));
        EXPECT_TRUE(toasts().contains(c.toast));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(u"Shared DB error,\n"_s));
        EXPECT_EQ(transferRequests().size(), 1);
        EXPECT_FALSE(QFile::exists(packagePath()));
        // Ends the transaction opened by startMerge, so the next round can open its own.
        rollback();
    }
}

TEST_F(MergeSharedDatabaseTest, AnAbortedFetchOfTheUnreadablePackageEndsAsCancelled)
{
    package.reset();
    QFile f(packagePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a database at all");
    f.close();
    startMerge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !transferRequests().isEmpty(); }, kWaitMs));
    // The second cancel button: the abort, then the flag.
    AppModel::getInstance().isMergingCancelled = true;
    // The flag is already set when the reply arrives, which makes this ending a cancel and not a
    // failed download.
    bridge.notify(u"GCM"_s, u"FILE_TRANSFER"_s, u"ABORT_SUCCESSFUL"_s);
    // Checked without waiting, so the cancel has to be announced within the notification itself.
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(toasts().contains(u"MergingDB - Note download cancelled..."_s));
    EXPECT_EQ(MergeSharedDatabase::running(), nullptr);
    rollback();
}

TEST_F(MergeSharedDatabaseTest, InstalledMergeStartsFromTheNoteStoresHandOver)
{
    fillPackage();
    package->close();
    // Takes out whatever start function is registered and keeps it for the end, so that a
    // successful start below can only come from install().
    const SharedNoteMerge::Start before = SharedNoteMerge::setStart({});
    MergeSharedDatabase::install();
    NotesDAO().beginConnection();
    ASSERT_TRUE(SharedNoteMerge::start(kPackage, kSender));
    // The merger is built by the installed function and not by the test, so running() is the way
    // to get hold of it. Setting the fixture's pointer also lets the step observer and TearDown
    // work as usual.
    merger = MergeSharedDatabase::running();
    ASSERT_FALSE(merger.isNull());
    ASSERT_TRUE(waitForChain());
    EXPECT_EQ(failed, 0);
    commit();
    EXPECT_EQ(count(u"Notes"_s, u"UNoteID = ?"_s, { kNote }), 1);
    SharedNoteMerge::setStart(before);
}

// --- The set-based writes ---

// The package's edge values, new and already on the device, merged once
// row by row and once set-based from the attached package: every merged
// table holds the same rows in the same rowid order, each cell the same
// type and bytes.
TEST_F(MergeSharedDatabaseTest, SetBasedWritesStoreWhatRowByRowWritesStore)
{
    fillPackage();
    Package &p = *package;
    // 300 letters of two bytes each in UTF-8 and a trailing space: long enough to tell a count of
    // characters from a count of bytes, with something to trim at the end.
    const QString longTitle = QString(300, QChar(0x00E9)) + u" "_s;
    struct Event
    {
        const char *id;
        QVariant context;
        QVariant title;
        QVariant start;
        QVariant end;
    };
    // Values that the two write methods could treat differently: a no-break space and a tab to
    // trim, dates that do not exist or do not parse, a number where text is expected, a place id
    // of one space. The test does not state what each becomes, only that both methods store the
    // same.
    const QList<Event> events {
        { "spaced", QVariant(), u"  Flight\u00A0\t"_s, u"2026-03-29 01:30:00.000"_s, u"soon"_s },
        { "placed", u"DEV1-LOC"_s, u"Gare du Nord "_s, u"2026-07-02 08:00:00.000"_s,
            u"2026-10-25 00:30:00.000"_s },
        { "blank", u""_s, u"\u00DCber"_s, u""_s, QVariant() },
        { "space place", u" "_s, longTitle, u"2026-10-25 01:30:00.000"_s, 20260701 },
        { "far", u""_s, 42, u"0999-01-01 00:00:00.000"_s, u"2026-07-01 08:00:00"_s },
        { "no such day", u""_s, u"x"_s, u"2026-02-30 08:00:00.000"_s,
            u"2026-07-01T08:00:00.123"_s },
        { "no such hour", u""_s, u"y"_s, u"2026-07-01 24:00:00.000"_s,
            u" 2026-07-01 08:00:00.000"_s },
    };
    for (const bool known : { false, true })
        for (const Event &e : events) {
            // Each value goes in twice, under an N key that the device does not have and under a K
            // key that it does, because inserts and updates follow different rules.
            const QString id = (known ? u"DEV1-EV-K-"_s : u"DEV1-EV-N-"_s) + QLatin1String(e.id);
            p.row(u"EventReminder"_s,
                created({ { u"UEventReminderID"_s, id }, { u"UNoteID"_s, kNote },
                    { u"UContextID"_s, e.context }, { u"EventReminderTitle"_s, e.title },
                    { u"StartDate"_s, e.start }, { u"EndDate"_s, e.end } }));
            if (known)
                exec(u"INSERT INTO EventReminder (UEventReminderID, UNoteID, EventReminderTitle, "
                     "StartDate, isSynced) VALUES (?, ?, 'old', '2020-01-01 00:00:00.000', 1)"_s,
                    { id, kNote });
        }
    struct Alert
    {
        const char *id;
        QString status; // SQL
        QVariant remindAt;
    };
    // The status is SQL text pasted into the insert below, since binding could not produce each of
    // these types. The rule for passed alarms has to judge them alike in both methods, whether the
    // cell holds text in another case, NULL, a number, a blob or bytes that are not valid UTF-8.
    const QList<Alert> alerts {
        { "passed", u"'Active'"_s, u"2026-02-01 07:45:00.000"_s },
        { "coming", u"'Active'"_s, u"2026-07-01 07:45:00.000"_s },
        { "unreadable", u"'Active'"_s, u"later"_s },
        { "lower", u"'active'"_s, u"2026-02-01 07:45:00.000"_s },
        { "null", u"NULL"_s, u"2026-02-01 07:45:00.000"_s },
        { "number", u"7"_s, u"2026-02-01 07:45:00.000"_s },
        { "blob", u"X'416374697665'"_s, u"2026-02-01 07:45:00.000"_s },
        { "bad bytes", u"CAST(X'41FF42' AS TEXT)"_s, u"2026-02-01 07:45:00.000"_s },
    };
    for (const bool known : { false, true })
        for (const Alert &a : alerts) {
            const QString id = (known ? u"DEV1-AL-K-"_s : u"DEV1-AL-N-"_s) + QLatin1String(a.id);
            p.exec(u"INSERT INTO Alerts (UAlertID, UEventReminderID, OnDate, RemindAt, Status, "
                   "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'DEV1-EV', ?, ?, %1, "
                   "?, 1, 0)"_s.arg(a.status),
                { id, a.remindAt, a.remindAt, kStamp });
            if (known)
                exec(u"INSERT INTO Alerts (UAlertID, UEventReminderID, Status, isSynced) VALUES "
                     "(?, 'DEV1-EV', 'Done', 1)"_s,
                    { id });
        }
    // For the known clue the local row is nearly the same: the text 'bytes' against a blob of
    // those letters, and 7 against 7.5. A comparison that is too generous would leave the old
    // value in place in one method and not in the other.
    for (const bool known : { false, true }) {
        const QString id = known ? u"DEV1-CL-K"_s : u"DEV1-CL-N"_s;
        p.row(u"NoteRecommendation"_s,
            stamped({ { u"URecommendationID"_s, id }, { u"UNoteID"_s, kNote },
                { u"Title"_s, QByteArray("bytes") }, { u"Width"_s, 7.5 }, { u"Height"_s, u"12"_s },
                { u"LocalThumbnail"_s, u"sender.jpg"_s } }));
        if (known)
            exec(u"INSERT INTO NoteRecommendation (URecommendationID, UNoteID, Title, Width, "
                 "LocalThumbnail, isSynced) VALUES (?, ?, 'bytes', 7, 'mine.jpg', 1)"_s,
                { id, kNote });
    }
    package->close();

    QString rowByRow;
    QString setBased;
    // A fatal assertion inside the helper would leave only the helper. This form stops the test
    // too, so two empty texts are not compared and found equal.
    ASSERT_NO_FATAL_FAILURE(mergeBothWays(rowByRow, setBased));
    EXPECT_EQ(setBased, rowByRow);
    // The rules did apply: a new passed alarm arrives expired, a known one
    // keeps the package's status, a new clue has no thumbnail file yet.
    EXPECT_TRUE(setBased.contains(u"'DEV1-AL-N-passed'|'DEV1-EV'|NULL|"_s)
        && setBased.contains(u"|'Expired'|"_s))
        << setBased.toStdString();
    // mergeBothWays leaves the set-based rows uncommitted; they have to be committed before rowOf
    // can be used to check them.
    commit();
    EXPECT_EQ(
        rowOf(u"Alerts"_s, u"UAlertID"_s, u"DEV1-AL-N-passed"_s).value(u"Status"_s), u"Expired"_s);
    EXPECT_EQ(
        rowOf(u"Alerts"_s, u"UAlertID"_s, u"DEV1-AL-K-passed"_s).value(u"Status"_s), u"Active"_s);
    EXPECT_EQ(rowOf(u"NoteRecommendation"_s, u"URecommendationID"_s, u"DEV1-CL-N"_s)
                  .value(u"LocalThumbnail"_s),
        u""_s);
}

// The decisions SQLite takes over the attached package are the rules'
// own: which new rows are marked deleted (as a cell's number reads), which
// are samples (in text or bytes), the built-in tags, the known rows.
TEST_F(MergeSharedDatabaseTest, SetBasedDecisionsTakeTheRowsTheRowByRowDecisionsTake)
{
    fillPackage();
    Package &p = *package;
    // SQL literals for the isDeleted cell in different types. The position in the list becomes the
    // end of the key, so DEV1-NT-N-1 is the new row whose flag is the number 1.
    const QStringList deletedFlags { u"0"_s, u"1"_s, u"'0'"_s, u"'1'"_s, u"'x'"_s, u"' 1'"_s,
        u"2.5"_s, u"0.4"_s, u"-1"_s, u"4294967296"_s, u"NULL"_s, u"X'31'"_s, u"X''"_s };
    for (qsizetype i = 0; i < deletedFlags.size(); ++i)
        for (const bool known : { false, true }) {
            // The first arg() fills %1 with K or N and the second fills %2 with the position,
            // giving for example DEV1-NT-K-1.
            const QString id = u"DEV1-NT-%1-%2"_s.arg(known ? u"K"_s : u"N"_s).arg(i);
            p.exec(u"INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID, LastModifiedDateTime, "
                   "isSynced, isDeleted) VALUES (?, ?, 'DEV1-TAG', ?, 1, %1)"_s.arg(
                       deletedFlags.at(i)),
                { id, kNote, kStamp });
            if (known)
                exec(u"INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID, isSynced) VALUES "
                     "(?, ?, 'old', 1)"_s,
                    { id, kNote });
        }
    // TodoItemTags' sample rule looks at the tag it names.
    const QStringList tagIds { u"'My Sample tag'"_s, u"'sample'"_s, u"X'53616D706C65'"_s,
        u"CAST(X'FF53616D706C65' AS TEXT)"_s, u"7"_s, u"NULL"_s };
    for (qsizetype i = 0; i < tagIds.size(); ++i)
        for (const bool known : { false, true }) {
            const QString id = u"DEV1-TIT-%1-%2"_s.arg(known ? u"K"_s : u"N"_s).arg(i);
            p.exec(u"INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID, UTagID, "
                   "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 'DEV1-TD', %1, ?, 1, "
                   "0)"_s.arg(tagIds.at(i)),
                { id, kStamp });
            if (known)
                exec(u"INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID, UTagID, isSynced) "
                     "VALUES (?, 'DEV1-TD', 'old', 1)"_s,
                    { id });
        }
    // The built-in tags, one known and one new, and a new tag, each named by
    // a link of the note.
    for (const char *tag : { "1", "2", "DEV1-TAG-2" }) {
        p.row(u"Tag"_s,
            created({ { u"UTagID"_s, QString::fromLatin1(tag) }, { u"TagName"_s, u"mine"_s } }));
        p.row(u"NoteTags"_s,
            stamped({ { u"UNoteTagsID"_s, u"DEV1-NT-TAG-"_s + QLatin1String(tag) },
                { u"UNoteID"_s, kNote }, { u"UTagID"_s, QString::fromLatin1(tag) } }));
    }
    exec(u"DELETE FROM Tag WHERE UTagID IN ('1', '2')"_s);
    // Tag '1' is now known and '2' is new, with both in the package. The first is updated and the
    // second must not appear.
    exec(u"INSERT INTO Tag (UTagID, TagName, isSynced) VALUES ('1', 'built in', 1)"_s);
    package->close();

    QString rowByRow;
    QString setBased;
    ASSERT_NO_FATAL_FAILURE(mergeBothWays(rowByRow, setBased));
    EXPECT_EQ(setBased, rowByRow);
    // The rules did apply: a new row marked deleted stays out, a known one
    // is updated; a new sample stays out; the new built-in tag stays out.
    EXPECT_FALSE(setBased.contains(u"'DEV1-NT-N-1'"_s)) << setBased.toStdString();
    // The local row had 'old' as its tag. Finding 'DEV1-TAG' there shows that the deleted mark did
    // not stop the update of a known row.
    EXPECT_TRUE(setBased.contains(u"'DEV1-NT-K-1'|'DEV1-NOTE'|'DEV1-TAG'"_s))
        << setBased.toStdString();
    EXPECT_FALSE(setBased.contains(u"'DEV1-TIT-N-0'"_s)) << setBased.toStdString();
    // Position 1 is 'sample' in lower case. It is inserted while 'My Sample tag' at position 0 is
    // not, so the rule depends on upper and lower case.
    EXPECT_TRUE(setBased.contains(u"'DEV1-TIT-N-1'"_s)) << setBased.toStdString();
    EXPECT_FALSE(setBased.contains(u"Tag: '2'"_s)) << setBased.toStdString();
    EXPECT_TRUE(setBased.contains(u"Tag: 'DEV1-TAG-2'"_s)) << setBased.toStdString();
}

// The package is attached to the main connection only for the merge: once
// the pop-up's transaction has ended, committed or rolled back, it is gone.
// Its reads' safety settings hold only inside the merge's own jobs: between
// them and after, the connection is set as it was.
TEST_F(MergeSharedDatabaseTest, ThePackageIsAttachedOnlyForTheMergeAndLeavesTheSettingsAsTheyWere)
{
    // Reads the settings in a task on the main connection itself, since they belong to a
    // connection and not to the database file.
    const auto settings = [] {
        QString text;
        bool answered = false;
        DataAccess::mainConnection()->executeTask(
            [&text](SqliteConnection &db, SqliteResult &, SqliteError &) {
                int defensive = -1;
                int trusted = -1;
                // A value of -1 asks sqlite3_db_config to report the setting without changing it,
                // so the reading does not disturb what it measures.
                sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
                sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
                SqliteResult cells;
                db.run(u"PRAGMA cell_size_check"_s, {}, &cells);
                text = u"defensive %1, trusted schema %2, cell size check %3"_s.arg(defensive)
                           .arg(trusted)
                           .arg(cells.rows.value(0).value(u"cell_size_check"_s).toInt());
                return true;
            },
            nullptr, [&](SqliteResult) { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs));
        return text;
    };
    const QString settingsBefore = settings();
    // With 0 even this small package is merged set-based, which is the method that attaches the
    // file.
    const int setBasedBefore = MergeSharedDatabase::setSetBasedFrom(0);
    const auto restore
        = qScopeGuard([setBasedBefore] { MergeSharedDatabase::setSetBasedFrom(setBasedBefore); });
    const auto attached = [] {
        QStringList names;
        bool answered = false;
        DataAccess::mainConnection()->execute(
            u"SELECT name FROM pragma_database_list"_s, {}, nullptr, [&](SqliteResult r) {
                for (const QVariantMap &row : r.rows)
                    names << row.value(u"name"_s).toString();
                answered = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMs));
        // main is part of each connection, and temp shows up once temporary tables have been used.
        // What is left is what the merge attached.
        names.removeAll(u"main"_s);
        names.removeAll(u"temp"_s);
        return names;
    };
    fillPackage();
    // Both endings are tried with the same package file. After the commit its rows are known, so
    // the second round updates where the first inserted, and the package has to be released either
    // way.
    for (const bool commits : { true, false }) {
        SCOPED_TRACE(commits ? "commit" : "rollback");
        delete merger.data();
        steps.clear();
        startMerge();
        ASSERT_TRUE(waitForChain());
        ASSERT_EQ(failed, 0) << errors.join(u" | "_s).toStdString();
        EXPECT_EQ(attached().size(), 1); // read inside the transaction: kept until its end
        // Asked while the package is still attached, so the settings have to be put back after
        // each job and not only when the merge is over.
        EXPECT_EQ(settings(), settingsBefore);
        if (commits)
            commit();
        else
            rollback();
        // The package is released after the transaction has ended, so that work gets time to run
        // before the list is read again.
        settle();
        EXPECT_EQ(attached(), QStringList());
        EXPECT_EQ(settings(), settingsBefore);
    }
}

} // namespace
