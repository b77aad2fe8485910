#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/DataModel/SharePackageWork.h"
#include "support/MainDbFixture.h"

#include <QFile>
#include <QSet>
#include <functional>
#include <tuple>
#include <utility>

namespace {

// 1 June 2026, 09:00 UTC.
const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);
const QString kShared = "NA";
const QString kOther = "NB";
// Every text of the other note and of the sender's private rows carries it:
// not one byte of it may reach the package.
const QString kMark = "ZQXOTHERMARK";
// The ceiling of a wait for a build: it commits its statements one at a
// time, well over a hundred syncs to disk, so a disk busy with other work
// stretches it past the fixture's kWaitMs. A wait that holds returns at once.
constexpr int kBuildWaitMs = 60000;

// Every cancel test of a build, in order: after the open, after each pruning
// statement (the quick texts' second), once after both date conversions,
// after the Config pruning and after each drop.
const QStringList kTestPoints { "OpenShareDB", "Notes", "NoteTags", "EventReminder", "Alerts",
    "EventReminderTags", "Todo", "TodoItems", "TodoItemTags", "NoteAttachment", "DefaultQuickNote",
    "NoteAttachmentTags", "NoteRecommendation", "Tag", "Location", "ConvertDates", "Config",
    "DropboxInfo", "Notebook", "NotebookXReference", "RecommendationType", "SearchConfig",
    "SearchResults", "Stopwords", "TodoTags", "UserInfo" };

class ShareDAOPackageTest : public MainDbFixture
{
protected:
    // Optional so that SetUp can start it after the base fixture is ready, and so that the date
    // test can swap the time zone in the middle of a test.
    std::optional<ScopedClock> clock;
    QObject appListener;
    // One counter for each way a build can end. build() waits until their sum is above zero, so a
    // count left from an earlier build would end the next wait at once.
    int cancelledEvents = 0;
    int failedEvents = 0;
    int built = 0;
    QStringList testPoints;
    QString cancelAt; // the test point at which the user's cancel is in
    // The hooks that were installed before this test, as returned by the setters; TearDown puts
    // them back.
    SharePackageWork::CancelProbe probeBefore;
    SharePackageWork::BuildEnd endBefore;
    // Declared last, so it is destroyed first, while the counters and the listener object still
    // exist.
    ShareDAO dao;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        // Fixes both the time and the zone, so that the expected UTC dates do not depend on the
        // machine running the tests.
        clock.emplace(kNow, "Europe/Berlin");
        AppModel &model = AppModel::getInstance();
        model.isSharingCancelled = false;
        // A recognisable old name, so that a test can tell whether the build cleared it: it must
        // be empty after a finished build, but unchanged when the cancel was in before the start.
        model.sharedDbName = "earlier.sqlite";
        model.addEventListener(ShareDAO::SHARE_CANCELLED, &appListener,
            [this](const AppModelEvent &) { ++cancelledEvents; });
        model.addEventListener(ShareDAO::SHARE_FAILED, &appListener,
            [this](const AppModelEvent &) { ++failedEvents; });
        // The step is recorded before the flag is set, so the point at which the cancel comes in
        // is itself the last entry of testPoints.
        probeBefore = SharePackageWork::setCancelProbe([this](const QString &step) {
            testPoints << step;
            if (step == cancelAt)
                AppModel::getInstance().isSharingCancelled = true;
        });
        // Takes the place of the hand-over to the upload, so a finished build only raises the
        // counter and the package stays on disk for the test to open.
        endBefore = SharePackageWork::setBuildEnd([this](ShareDAO &) { ++built; });
    }

    void TearDown() override
    {
        // The hooks are static and capture this fixture; left in place, they would be called on a
        // destroyed object by a later build.
        SharePackageWork::setCancelProbe(probeBefore);
        SharePackageWork::setBuildEnd(endBefore);
        // The model is a singleton, so a cancel left set here would carry over into the next test.
        AppModel::getInstance().isSharingCancelled = false;
        MainDbFixture::TearDown();
    }

    static QString packagePath() { return ShareDAO::sharePackagePath(); }

    // The dialog's copy of the main database, as it stands now.
    void copyMainDatabase()
    {
        // QFile::copy does not overwrite an existing file, so the package of an earlier round has
        // to go first. The assertions leave only this helper, not the test that called it.
        QFile::remove(packagePath());
        ASSERT_TRUE(QFile::copy(DatabaseConnectionManager::mainDatabasePath(), packagePath()));
    }

    // Builds the package of the note; true once the build has handed over to
    // the upload, false when it ended otherwise (or not in time).
    bool build(const QString &noteID = kShared)
    {
        dao.extractShareDB(noteID);
        (void)QTest::qWaitFor(
            [this] { return built + cancelledEvents + failedEvents > 0; }, kBuildWaitMs);
        return built == 1 && cancelledEvents == 0 && failedEvents == 0;
    }

    // A copy that lacks a table of the main database.
    void dropInPackage(const QString &table)
    {
        // Call it after copyMainDatabase(), which would otherwise replace the damaged file, and
        // before build().
        SqliteConnection package;
        ASSERT_TRUE(package.open(packagePath(), SqliteConnection::ReadWrite));
        ASSERT_TRUE(package.exec("DROP TABLE " + table)) << package.errorText().toStdString();
    }

    // The finished package, opened read-only by the test.
    SqliteConnection openPackage()
    {
        SqliteConnection package;
        EXPECT_TRUE(package.open(packagePath(), SqliteConnection::ReadOnly));
        return package;
    }

    // Table and column names cannot be bound as SQL parameters, so they are joined into the text;
    // pass fixed names only. The result is a set, so duplicate keys count once and a NULL key
    // shows up as an empty string.
    static QSet<QString> ids(SqliteConnection &package, const QString &table, const QString &key)
    {
        SqliteResult r;
        EXPECT_TRUE(package.run("SELECT " + key + " AS id FROM " + table, {}, &r))
            << table.toStdString() << ": " << package.errorText().toStdString();
        QSet<QString> out;
        for (const QVariantMap &row : r.rows)
            out << row.value("id").toString();
        return out;
    }

    // Returns the first value of the first row, or an invalid QVariant when there is no row, which
    // toInt() turns into 0. A row is a map ordered by column name, not by position in the SELECT,
    // so the query should ask for a single column.
    static QVariant value(
        SqliteConnection &package, const QString &sql, const QVariantList &params = {})
    {
        SqliteResult r;
        EXPECT_TRUE(package.run(sql, params, &r)) << package.errorText().toStdString();
        return r.rows.isEmpty() ? QVariant() : r.rows.first().first();
    }

    // Rows of every kind that hangs off a note, for the shared note and the
    // other one, and rows that hang off nothing.
    void addTwoNotes()
    {
        const QString at = "2026-05-01 08:00:00.000";
        addNote(kShared, at);
        // The title is searched for in the raw package file later, as proof that the byte search
        // finds stored text at all.
        exec("UPDATE Notes SET NoteTitle = 'Weekend plans' WHERE UNoteID = ?", { kShared });
        addNote(kOther, at);
        exec("UPDATE Notes SET NoteTitle = ? WHERE UNoteID = ?", { kMark + " title", kOther });

        // Attachments: a picture each, and the default quick texts.
        addAttachment("AA-pic", kShared, "PICTURE", "Beach", "th_beach.jpg", at);
        // Three quick texts for three outcomes: the default text that was never synced is deleted,
        // the synced one stays but is marked deleted, and the one the user typed travels
        // unchanged.
        addAttachment("AA-qt-new", kShared, "QuickNote", "Add Quick Text", "", at);
        addAttachment("AA-qt-synced", kShared, "QuickNote", "Add Quick Text", "", at);
        exec("UPDATE NoteAttachment SET isSynced = 1 WHERE UNoteAttachmentID = 'AA-qt-synced'");
        addAttachment("AA-qt-typed", kShared, "QuickNote", "Bring towels", "", at);
        addAttachment("BA-pic", kOther, "PICTURE", kMark + " pic", "th_other.jpg", at);
        addAttachment("BA-qt-synced", kOther, "QuickNote", "Add Quick Text", "", at);
        exec("UPDATE NoteAttachment SET isSynced = 1 WHERE UNoteAttachmentID = 'BA-qt-synced'");
        addAttachment("NULL-att", "", "FILE", kMark + " orphan", "orphan.pdf", at);
        // NULL needs rows of its own because a comparison such as UNoteID <> 'NA' is not true for
        // NULL, so pruning by plain comparison would leave this row and its marked text in the
        // package.
        exec("UPDATE NoteAttachment SET UNoteID = NULL WHERE UNoteAttachmentID = 'NULL-att'");

        // Tags: one shared by both notes, one per kind of link of the shared
        // note, one of the other note only, one linked from a row of no note.
        for (const auto &[id, name] : QList<std::pair<QString, QString>> { { "T-both", "trip" },
                 { "T-att", "sea" }, { "T-event", "party" }, { "T-todo", "packing" },
                 { "T-other", kMark + " tag" }, { "T-orphan", kMark + " lonely" } })
            exec("INSERT INTO Tag (UTagID, TagName) VALUES (?, ?)", { id, name });
        // The owner is a QVariant so that a link can also be stored with a NULL owner.
        const auto link = [this](const QString &table, const QString &key, const QString &item,
                              const QString &id, const QVariant &owner, const QString &tag) {
            exec("INSERT INTO " + table + " (" + key + ", " + item + ", UTagID) VALUES (?, ?, ?)",
                { id, owner, tag });
        };
        link("NoteTags", "UNoteTagsID", "UNoteID", "NT-A", kShared, "T-both");
        link("NoteTags", "UNoteTagsID", "UNoteID", "NT-B", kOther, "T-both");
        // T-other is linked from the other note in four ways: by the note, its picture, its event
        // and its to-do list. It leaves the package only if the rows of all four link tables are
        // pruned and no longer count when the tags are.
        link("NoteTags", "UNoteTagsID", "UNoteID", "NT-B2", kOther, "T-other");
        link("NoteTags", "UNoteTagsID", "UNoteID", "NT-null", QVariant(), "T-orphan");
        // A link without a tag: it must not keep every tag in.
        link("NoteTags", "UNoteTagsID", "UNoteID", "NT-A-notag", kShared, QString());
        // In SQL, x NOT IN (a list containing NULL) is never true. A tag pruning that takes its
        // list from this table without leaving out NULL would therefore delete no tag at all.
        exec("UPDATE NoteTags SET UTagID = NULL WHERE UNoteTagsID = 'NT-A-notag'");
        link("NoteAttachmentTags", "UNoteAttachmentTagsID", "UNoteAttachmentID", "AT-A", "AA-pic",
            "T-att");
        link("NoteAttachmentTags", "UNoteAttachmentTagsID", "UNoteAttachmentID", "AT-B", "BA-pic",
            "T-other");
        link("EventReminderTags", "UEventReminderTagsID", "UEventReminderID", "ET-A", "EV-A",
            "T-event");
        link("EventReminderTags", "UEventReminderTagsID", "UEventReminderID", "ET-B", "EV-B",
            "T-other");
        // The value in UTodoItemID is the id of a list, TD-A, not of an item such as TI-A1, so
        // this link is expected to survive through the list.
        link("TodoItemTags", "UTodoItemTagsID", "UTodoItemID", "TT-A", "TD-A", "T-todo");
        link("TodoItemTags", "UTodoItemTagsID", "UTodoItemID", "TT-B", "TD-B", "T-other");

        // Places: one of a reminder of the shared note, one of its to-do list
        // only, one of the other note.
        for (const auto &[id, name] : QList<std::pair<QString, QString>> {
                 { "L-A", "Harbour" }, { "L-todo", kMark + " shop" }, { "L-B", kMark + " home" } })
            exec("INSERT INTO Location (ULocationID, LocationName) VALUES (?, ?)", { id, name });

        // Events and reminders: without a place, with one, with no dates, and
        // rows of the other note, of an empty and of a NULL note id.
        const auto event = [this](const QString &id, const QVariant &note, const QVariant &place,
                               const QString &title, const QVariant &start, const QVariant &end) {
            // UntilDate, StartTime and the stamps are the same for every event; only the start and
            // end dates vary, since those are what the conversion works on.
            exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, "
                 "EventReminderType, EventReminderTitle, StartDate, EndDate, UntilDate, "
                 "StartTime, CreatedDateTime, LastModifiedDateTime) "
                 "VALUES (?, ?, ?, 'Event', ?, ?, ?, '2026-12-31 10:00:00.000', '10:00', "
                 "'2026-05-01 08:00:00.000', '2026-05-01 08:00:00.000')",
                { id, note, place, title, start, end });
        };
        event("EV-A", kShared, "", "Party", "2026-07-01 10:00:00.000", "2026-07-01 11:30:00.000");
        event("EV-A-place", kShared, "L-A", "At the harbour", "2026-07-01 10:00:00.000",
            "2026-07-01 10:00:00.000");
        event("EV-A-nodates", kShared, QVariant(), "Some day", "", QVariant());
        event("EV-B", kOther, "L-B", kMark + " event", "2026-07-01 10:00:00.000",
            "2026-07-01 11:00:00.000");
        event("EV-empty", "", "", kMark + " empty", "2026-07-01 10:00:00.000",
            "2026-07-01 11:00:00.000");
        event("EV-null", QVariant(), "", kMark + " null", "2026-07-01 10:00:00.000",
            "2026-07-01 11:00:00.000");

        const auto alert = [this](const QString &id, const QVariant &item, const QString &onDate,
                               const QString &remindAt) {
            exec("INSERT INTO Alerts (UAlertID, UEventReminderID, EventReminderType, OnDate, "
                 "RemindAt, Status) VALUES (?, ?, 'Event', ?, ?, 'ACTIVE')",
                { id, item, onDate, remindAt });
        };
        alert("AL-A", "EV-A", "2026-07-01 00:00:00.000", "2026-07-01 09:45:00.000");
        alert("AL-A-place", "EV-A-place", "2026-07-01 00:00:00.000", "2026-07-01 09:45:00.000");
        alert("AL-B", "EV-B", "2026-07-01 00:00:00.000", "2026-07-01 09:45:00.000");
        // Two different orphans: AL-null names no event, while AL-of-null names one that exists in
        // the main database but is itself pruned. The second goes only if alerts are matched
        // against the events that remain.
        alert("AL-null", QVariant(), "2026-07-01 00:00:00.000", "2026-07-01 09:45:00.000");
        alert("AL-of-null", "EV-null", "2026-07-01 00:00:00.000", "2026-07-01 09:45:00.000");

        // To-do lists with items, one in a place, one of a NULL note.
        const auto todo = [this](const QString &id, const QVariant &note, const QString &place,
                              const QString &title) {
            exec("INSERT INTO Todo (UTodoID, UNoteID, UContextID, TodoTitle, StartDate) "
                 "VALUES (?, ?, ?, ?, '2026-07-01 10:00:00.000')",
                { id, note, place, title });
        };
        todo("TD-A", kShared, "L-todo", "Packing");
        todo("TD-B", kOther, "", kMark + " list");
        todo("TD-null", QVariant(), "", kMark + " nowhere");
        // TI-null belongs to a list that is pruned for having no note, and TI-nolist belongs to no
        // list. Both carry the mark, so either one left behind also fails the byte search.
        for (const auto &[id, list, title] :
            QList<std::tuple<QString, QVariant, QString>> { { "TI-A1", "TD-A", "Hat" },
                { "TI-A2", "TD-A", "Sun cream" }, { "TI-B", "TD-B", kMark + " item" },
                { "TI-null", "TD-null", kMark + " stray" }, { "TI-nolist", QVariant(), kMark } })
            exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID, ItemTitle) VALUES (?, ?, ?)",
                { id, list, title });

        // Clues.
        for (const auto &[id, note, title] :
            QList<std::tuple<QString, QVariant, QString>> { { "R-A", kShared, "Beaches nearby" },
                { "R-B", kOther, kMark + " clue" }, { "R-null", QVariant(), kMark + " clue" } })
            exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, Title) "
                 "VALUES (?, ?, ?)",
                { id, note, title });

        // The sender's own rows.
        exec("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'GCMRegisteredEmailID', ?)",
            { kMark + "@mail.test" });
        // The tables of these two rows are dropped whole. Dropping a table does not by itself wipe
        // its pages, so the marked text also tests that the file is compacted afterwards.
        exec("INSERT INTO DropboxInfo (UserID, Access_Key) VALUES (1, ?)", { kMark });
        exec("INSERT INTO Notebook (UBookID, NotebookTitle) VALUES ('NB-private', ?)",
            { kMark + " book" });
    }
};

// Checks the package in three layers: the rows by id, the tables and file settings through SQLite,
// and finally the bytes on disk.
TEST_F(ShareDAOPackageTest, PackageHoldsExactlyTheNoteAndWhatHangsOffIt)
{
    addTwoNotes();
    copyMainDatabase();
    ASSERT_TRUE(build()) << toasts().join(" | ").toStdString();

    SqliteConnection package = openPackage();
    // Compared as whole sets, so a row missing from the package fails just as a row too many does.
    const QList<std::tuple<QString, QString, QSet<QString>>> expected {
        { "Notes", "UNoteID", { kShared } },
        { "NoteTags", "UNoteTagsID", { "NT-A", "NT-A-notag" } },
        // The untouched quick text never synced is left out.
        { "NoteAttachment", "UNoteAttachmentID", { "AA-pic", "AA-qt-synced", "AA-qt-typed" } },
        { "NoteAttachmentTags", "UNoteAttachmentTagsID", { "AT-A" } },
        { "NoteRecommendation", "URecommendationID", { "R-A" } },
        { "EventReminder", "UEventReminderID", { "EV-A", "EV-A-place", "EV-A-nodates" } },
        { "Alerts", "UAlertID", { "AL-A", "AL-A-place" } },
        { "EventReminderTags", "UEventReminderTagsID", { "ET-A" } },
        { "Todo", "UTodoID", { "TD-A" } },
        { "ToDoItems", "UTodoItemID", { "TI-A1", "TI-A2" } },
        { "TodoItemTags", "UTodoItemTagsID", { "TT-A" } },
        { "Tag", "UTagID", { "T-both", "T-att", "T-event", "T-todo" } },
        // The place of the to-do list only is gone.
        { "Location", "ULocationID", { "L-A" } },
        { "Config", "Key", { "DBVersion" } },
    };
    for (const auto &[table, key, rows] : expected)
        EXPECT_EQ(ids(package, table, key), rows) << table.toStdString();

    // The synced default quick text travels marked deleted, the rest as it was.
    EXPECT_EQ(value(package,
                  "SELECT isDeleted FROM NoteAttachment WHERE UNoteAttachmentID = 'AA-qt-synced'")
                  .toInt(),
        1);
    // The typed text shows that the deleted mark goes by the content of a quick text and not by
    // its type alone.
    EXPECT_EQ(value(package,
                  "SELECT isDeleted FROM NoteAttachment WHERE UNoteAttachmentID = 'AA-qt-typed'")
                  .toInt(),
        0);
    // Reference tables travel whole.
    for (const QString table : { "FrequencyType", "TodoItemType" })
        EXPECT_EQ(value(package, "SELECT count(*) FROM " + table).toInt(),
            scalar("SELECT count(*) FROM " + table).toInt())
            << table.toStdString();
    // Asks sqlite_master, because selecting from a dropped table would be an error rather than a
    // count. These are the same names that follow Config in kTestPoints.
    for (const QString table :
        { "DropboxInfo", "Notebook", "NotebookXReference", "RecommendationType", "SearchConfig",
            "SearchResults", "Stopwords", "TodoTags", "UserInfo" })
        EXPECT_EQ(
            value(package, "SELECT count(*) FROM sqlite_master WHERE name = ?", { table }).toInt(),
            0)
            << table.toStdString() << " should be dropped";

    // Compacted, at the package's page size, whole.
    EXPECT_EQ(value(package, "PRAGMA freelist_count").toInt(), 0);
    // For an existing database SQLite applies a new page size only when the file is rebuilt by
    // VACUUM, so this value and the empty free list above go together.
    EXPECT_EQ(value(package, "PRAGMA page_size").toInt(), 2048);
    EXPECT_EQ(value(package, "PRAGMA auto_vacuum").toInt(), 0);
    EXPECT_EQ(value(package, "PRAGMA integrity_check").toString(), "ok");
    package.close();

    QFile file(packagePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Reads the file itself because a query cannot show text left in free pages or in the unused
    // space within a page. The search is for UTF-8 bytes; the title check that follows would fail
    // if the file stored text in another encoding.
    EXPECT_FALSE(bytes.contains(kMark.toUtf8())) << "a byte of another note or of the sender";
    EXPECT_TRUE(bytes.contains("Weekend plans"));

    EXPECT_EQ(AppModel::getInstance().sharedDbName, "");
    // Compares the full list, so a test point that is skipped, repeated or moved fails here.
    EXPECT_EQ(testPoints, kTestPoints);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
    // The main database is never touched.
    EXPECT_EQ(
        scalar("SELECT count(*) FROM Notes WHERE UNoteID IN (?, ?)", { kShared, kOther }).toInt(),
        2);
}

// A note with nothing attached leaves every list of kept ids empty. The tables checked here were
// filled by addTwoNotes(), so they are empty only if the pruning handles that case and still keeps
// the tables themselves.
TEST_F(ShareDAOPackageTest, NoteWithoutEventsOrTagsBuildsWithEmptyTables)
{
    addNote("N-plain", "2026-05-01 08:00:00.000");
    addTwoNotes();
    copyMainDatabase();
    ASSERT_TRUE(build("N-plain")) << toasts().join(" | ").toStdString();

    SqliteConnection package = openPackage();
    EXPECT_EQ(ids(package, "Notes", "UNoteID"), QSet<QString> { "N-plain" });
    for (const QString table : { "EventReminder", "Alerts", "EventReminderTags", "NoteTags",
             "NoteAttachmentTags", "TodoItemTags", "Tag", "Location", "Todo", "ToDoItems" })
        EXPECT_EQ(value(package, "SELECT count(*) FROM " + table).toInt(), 0)
            << table.toStdString();
}

// Local wall-clock dates of events without a place and of every alert become
// UTC wall-clock dates in the clock's zone, DST changes included.
TEST_F(ShareDAOPackageTest, DatesMoveToUtcWallClockInTheClocksZone)
{
    // One stored local time and the UTC time expected for it in the given zone; the last field
    // names the case in a failure message.
    struct Case
    {
        QByteArray zone;
        QString local;
        QString utc;
        const char *why;
    };
    // Berlin is two hours ahead of UTC in summer, so 10:00 becomes 08:00. On 29 March clocks jump
    // from 02:00 to 03:00 at 01:00 UTC; 02:30 does not exist and becomes that moment, 01:00. On 25
    // October 02:30 happens twice, at 00:30 and 01:30 UTC, and the first is expected. The New York
    // cases follow the same rules with offsets of four and five hours.
    const QList<Case> cases {
        { "Europe/Berlin", "2026-07-01 10:00:00.000", "2026-07-01 08:00:00.000", "summer" },
        { "Europe/Berlin", "2026-01-15 00:30:00.250", "2026-01-14 23:30:00.250",
            "winter, day before, ms kept" },
        { "Europe/Berlin", "2026-07-01 10:00:00", "2026-07-01 08:00:00.000", "stored without ms" },
        { "Europe/Berlin", "2026-03-29 03:00:00.000", "2026-03-29 01:00:00.000",
            "first minute of summer time" },
        { "Europe/Berlin", "2026-03-29 02:30:00.000", "2026-03-29 01:00:00.000",
            "skipped hour: the moment of the change" },
        { "Europe/Berlin", "2026-10-25 02:30:00.000", "2026-10-25 00:30:00.000",
            "repeated hour: its first occurrence" },
        { "America/New_York", "2026-07-04 12:00:00.000", "2026-07-04 16:00:00.000", "summer" },
        { "America/New_York", "2026-12-31 22:00:00.000", "2027-01-01 03:00:00.000",
            "into the next year" },
        { "America/New_York", "2026-03-08 02:30:00.000", "2026-03-08 07:00:00.000",
            "skipped hour" },
        { "America/New_York", "2026-11-01 01:30:00.000", "2026-11-01 05:30:00.000",
            "repeated hour" },
    };
    addNote(kShared, "2026-05-01 08:00:00.000");
    exec("INSERT INTO Location (ULocationID, LocationName) VALUES ('L-A', 'Harbour')");
    for (int i = 0; i < cases.size(); ++i) {
        // The position in the list names both the event and its alert, which is how the checks
        // below find the rows of a case again.
        const QString id = QString::number(i);
        // The same local time goes into the until date and the created stamp as well, so a
        // conversion that reaches too far would show in those columns.
        exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, StartDate, "
             "EndDate, UntilDate, StartTime, CreatedDateTime) VALUES (?, ?, '', ?, ?, ?, '10:00', "
             "?)",
            { "EV" + id, kShared, cases[i].local, cases[i].local, cases[i].local, cases[i].local });
        exec(
            "INSERT INTO Alerts (UAlertID, UEventReminderID, OnDate, RemindAt) VALUES (?, ?, ?, ?)",
            { "AL" + id, "EV" + id, cases[i].local, cases[i].local });
    }
    // Kept as stored: a place's reminder and empty dates; its alert moves.
    exec("INSERT INTO EventReminder (UEventReminderID, UNoteID, UContextID, StartDate, EndDate) "
         "VALUES ('EV-place', ?, 'L-A', '2026-07-01 10:00:00.000', '2026-07-01 10:00:00.000'), "
         "('EV-empty', ?, NULL, '', NULL)",
        { kShared, kShared });
    // AL-place has a date that must move although its event's dates stay, because alerts are
    // converted with or without a place. The empty and NULL values must pass through without
    // becoming a date.
    exec("INSERT INTO Alerts (UAlertID, UEventReminderID, OnDate, RemindAt) VALUES "
         "('AL-place', 'EV-place', '2026-07-01 10:00:00.000', ''), "
         "('AL-empty', 'EV-empty', NULL, '')");

    for (const QByteArray zone : { "Europe/Berlin", "America/New_York" }) {
        SCOPED_TRACE(zone.toStdString());
        clock.reset();
        clock.emplace(kNow, zone);
        // The first round left this at 1, which would end the wait of the second build before it
        // had done anything. The other two counters are still zero, since build() returned true.
        built = 0;
        // Each zone needs a fresh copy: the dates in the last package are already UTC and would be
        // shifted a second time.
        copyMainDatabase();
        ASSERT_TRUE(build()) << toasts().join(" | ").toStdString();
        SqliteConnection package = openPackage();
        for (int i = 0; i < cases.size(); ++i) {
            // Every build converts the rows of all cases, but the expected value holds only in the
            // zone of its own case.
            if (cases[i].zone != zone)
                continue;
            SCOPED_TRACE(cases[i].why);
            SqliteResult ev;
            ASSERT_TRUE(package.run("SELECT StartDate, EndDate, UntilDate, CreatedDateTime FROM "
                                    "EventReminder WHERE UEventReminderID = ?",
                { "EV" + QString::number(i) }, &ev));
            ASSERT_EQ(ev.rows.size(), 1);
            EXPECT_EQ(ev.rows[0]["StartDate"].toString(), cases[i].utc);
            EXPECT_EQ(ev.rows[0]["EndDate"].toString(), cases[i].utc);
            // Until dates and stamps stay.
            EXPECT_EQ(ev.rows[0]["UntilDate"].toString(), cases[i].local);
            EXPECT_EQ(ev.rows[0]["CreatedDateTime"].toString(), cases[i].local);
            SqliteResult al;
            ASSERT_TRUE(package.run("SELECT OnDate, RemindAt FROM Alerts WHERE UAlertID = ?",
                { "AL" + QString::number(i) }, &al));
            ASSERT_EQ(al.rows.size(), 1);
            EXPECT_EQ(al.rows[0]["OnDate"].toString(), cases[i].utc);
            EXPECT_EQ(al.rows[0]["RemindAt"].toString(), cases[i].utc);
        }
        SqliteResult kept;
        ASSERT_TRUE(package.run("SELECT UEventReminderID AS id, StartDate, EndDate FROM "
                                "EventReminder WHERE UEventReminderID IN ('EV-place', 'EV-empty') "
                                "ORDER BY id",
            {}, &kept));
        // Ordered by id, so EV-empty is the first row and EV-place the second.
        ASSERT_EQ(kept.rows.size(), 2);
        EXPECT_EQ(kept.rows[0]["StartDate"].toString(), "");
        EXPECT_TRUE(kept.rows[0]["EndDate"].isNull());
        EXPECT_EQ(kept.rows[1]["StartDate"].toString(), "2026-07-01 10:00:00.000");
        EXPECT_EQ(kept.rows[1]["EndDate"].toString(), "2026-07-01 10:00:00.000");
        const QString placeAlert
            = value(package, "SELECT OnDate FROM Alerts WHERE UAlertID = 'AL-place'").toString();
        // 10:00 in July is 08:00 UTC from Berlin, two hours ahead, and 14:00 UTC from New York,
        // four hours behind.
        EXPECT_EQ(placeAlert,
            zone == "Europe/Berlin" ? "2026-07-01 08:00:00.000" : "2026-07-01 14:00:00.000");
        EXPECT_EQ(
            value(package, "SELECT RemindAt FROM Alerts WHERE UAlertID = 'AL-place'").toString(),
            "");
        EXPECT_TRUE(
            value(package, "SELECT OnDate FROM Alerts WHERE UAlertID = 'AL-empty'").isNull());
    }
}

// A cancel is noticed at the next test point: the share ends there as
// cancelled, nothing further runs and the package is gone.
TEST_F(ShareDAOPackageTest, CancelAtEachTestPointEndsTheShareThere)
{
    // Adding the rows once is enough, as each round prunes a new copy and not the main database.
    addTwoNotes();
    for (const QString &point : kTestPoints) {
        SCOPED_TRACE(point.toStdString());
        // The probe set this flag in the round before; left on, it would cancel the next build at
        // its first test point.
        AppModel::getInstance().isSharingCancelled = false;
        AppModel::getInstance().sharedDbName = "earlier.sqlite";
        cancelAt = point;
        testPoints.clear();
        cancelledEvents = failedEvents = built = 0;
        // Forgets the toasts of earlier rounds, so that exactly one is expected below.
        bridge.clearCalls();
        copyMainDatabase();

        EXPECT_FALSE(build());
        EXPECT_EQ(cancelledEvents, 1);
        // Nothing after the point: no further test, no hand-over, no failure.
        QTest::qWait(50);
        EXPECT_EQ(testPoints.last(), point);
        // For the point Notes, at index 1, two points must have been recorded: OpenShareDB and
        // Notes. This works because no name occurs twice in kTestPoints.
        EXPECT_EQ(testPoints.size(), kTestPoints.indexOf(point) + 1);
        EXPECT_EQ(built, 0);
        EXPECT_EQ(failedEvents, 0);
        EXPECT_FALSE(QFile::exists(packagePath()));
        EXPECT_EQ(toasts(), QStringList { QString(ShareDAO::SHARING_CANCELLED_TOAST) });
        // Cancelled before the start: the name of the last upload stays.
        EXPECT_EQ(
            AppModel::getInstance().sharedDbName, point == "OpenShareDB" ? "earlier.sqlite" : "");
    }
}

// A build that cannot go on says so: the toast, no package left, and
// "shareFailed" so the share dialog can end the share.
TEST_F(ShareDAOPackageTest, FailedOpenOrStatementEndsTheShareWithShareFailed)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QString toast;
        QString lastTestPoint; // "" when the open failed
    };
    const QList<Case> cases {
        { "no copy to build from", [] { QFile::remove(packagePath()); },
            "ShareDAO Error... unable to open database file", "" },
        { "the copy is no database",
            [] {
                QFile f(packagePath());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(QByteArray(4096, 'x'));
            },
            "ShareDAO Error... file is not a database", "" },
        { "a copy without a dropped table", [this] { dropInPackage("TodoTags"); },
            "ShareDAO Error... no such table: TodoTags", "Stopwords" },
        { "a copy without a pruned table", [this] { dropInPackage("Alerts"); },
            "ShareDAO Error... no such table: Alerts", "EventReminder" },
        { "a copy without the attachments", [this] { dropInPackage("NoteAttachment"); },
            "ShareDAO Error... no such table: NoteAttachment", "TodoItemTags" },
        // Only the first statement of the quick texts fails: the share stops
        // there rather than sending a package whose pruning went wrong.
        { "the unsynced quick text cannot go",
            [] {
                SqliteConnection package;
                ASSERT_TRUE(package.open(packagePath(), SqliteConnection::ReadWrite));
                ASSERT_TRUE(
                    package.exec("CREATE TRIGGER keepQuickText BEFORE DELETE ON NoteAttachment "
                                 "WHEN OLD.UNoteID = 'NA' AND OLD.AttachmentType = 'QuickNote' "
                                 "BEGIN SELECT RAISE(ABORT, 'quick text kept'); END"))
                    << package.errorText().toStdString();
            },
            "ShareDAO Error... quick text kept", "NoteAttachment" },
    };
    addTwoNotes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testPoints.clear();
        cancelledEvents = failedEvents = built = 0;
        bridge.clearCalls();
        copyMainDatabase();
        c.arrange();

        EXPECT_FALSE(build());
        QTest::qWait(50);
        EXPECT_EQ(failedEvents, 1);
        EXPECT_EQ(cancelledEvents, 0);
        EXPECT_EQ(built, 0);
        EXPECT_EQ(toasts(), QStringList { c.toast });
        EXPECT_FALSE(QFile::exists(packagePath()));
        EXPECT_EQ(testPoints.isEmpty() ? QString() : testPoints.last(), c.lastTestPoint);
    }
}

// Values are bound: a note id that reads as SQL prunes like any other.
TEST_F(ShareDAOPackageTest, NoteIdIsBoundNotSpliced)
{
    // Joined into a condition such as UNoteID <> '...', this id would read UNoteID <> 'x' OR
    // '1'='1', which is true for every row, so the shared note itself would be deleted too.
    const QString hostile = "x' OR '1'='1";
    addNote(hostile, "2026-05-01 08:00:00.000");
    addTwoNotes();
    copyMainDatabase();
    ASSERT_TRUE(build(hostile)) << toasts().join(" | ").toStdString();
    SqliteConnection package = openPackage();
    EXPECT_EQ(ids(package, "Notes", "UNoteID"), QSet<QString> { hostile });
    // The note has no attachments of its own, so any row left here would belong to one of the
    // other notes or to none.
    EXPECT_EQ(value(package, "SELECT count(*) FROM NoteAttachment").toInt(), 0);
}

} // namespace
