/*
 * Checks the packaged main database file: its schema, row counts, built-in and sample content, the
 * links between rows, and the query plans its indexes give. Every test goes through one fixture,
 * which opens the file read-only; its query helper reports a failing statement as a test failure,
 * and the single-value and single-column helpers are built on it. Schema, row counts and plans are
 * table-driven, so a new case is one more entry in a list of values. The tests share no state
 * beyond the file itself and can run in any order or alone.
 */
#include "com/model/DataModel/NewNotesDAO.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "sqlite/SqliteConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The packaged main database as the build made it, opened read-only.
class SeedDatabase : public testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so each one has its own connection and
    // nothing set on it carries over to the next.
    SqliteConnection db;
    // A fatal failure in SetUp keeps the test's body from running, so the bodies can take an open
    // database for granted. Read-only matters because every test reads the same built file.
    void SetUp() override { ASSERT_TRUE(db.open(TOVRA_SEED_DB, SqliteConnection::ReadOnly)); }

    // Runs one statement and hands back its rows as maps from column name to value. The check is
    // an EXPECT because the ASSERT macros work only in functions that return void. After a failed
    // statement the caller therefore goes on with whatever rows there are, but the test is already
    // marked as failed, with the SQL and the error text.
    QList<QVariantMap> rows(const QString &sql, const QVariantList &params = {})
    {
        SqliteResult r;
        EXPECT_TRUE(db.run(sql, params, &r))
            << sql.toStdString() << ": " << db.errorText().toStdString();
        return r.rows;
    }
    // For statements that select one column. A QVariantMap is sorted by key, so first() is the
    // column whose name sorts first, not the one selected first: "SELECT TagName, FourWID" would
    // give FourWID. No row gives an invalid QVariant, which reads as 0 or as an empty string. A
    // failed count may thus still equal an expected 0, and it is the check in rows() that fails
    // the test.
    QVariant scalar(const QString &sql)
    {
        const auto r = rows(sql);
        return r.isEmpty() ? QVariant() : r.first().first();
    }
    // One string per row, in the statement's order, so a caller that compares lists needs an ORDER
    // BY. As in scalar(), only a single selected column is unambiguous. A NULL comes out as an
    // empty string.
    QStringList column(const QString &sql)
    {
        QStringList out;
        for (const auto &row : rows(sql))
            out << row.first().toString();
        return out;
    }
};

// One table and the exact column list it must have.
struct TableCase
{
    // Also becomes the end of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores.
    const char *table;
    const char *columns; // in declared order, blank-separated
};

// Adds a parameter to the shared fixture: GetParam() is the case at hand, while the connection and
// the query helpers stay those of SeedDatabase.
class SeedTables : public SeedDatabase, public testing::WithParamInterface<TableCase>
{
};

TEST_P(SeedTables, HasEveryColumn)
{
    QStringList names;
    for (const auto &row : rows(QString("PRAGMA table_info(%1)").arg(GetParam().table)))
        names << row.value("name").toString();
    EXPECT_EQ(names.join(' ').toStdString(), GetParam().columns);
}

// The last argument names each test after its table, e.g. Schema/SeedTables.HasEveryColumn/Notes,
// so that one table can be picked with a filter. A column added to or moved in the schema has to
// be changed in its string here too.
INSTANTIATE_TEST_SUITE_P(Schema, SeedTables,
    testing::Values(TableCase { "Notes",
                        "UNoteID NoteTitle PDFName ColorCode CreatedDateTime LastModifiedDateTime "
                        "isSynced isDeleted" },
        TableCase { "Notebook",
            "UBookID UserID NotebookTitle CreatedDateTime LastModifiedDateTime isSynced "
            "isDeleted" },
        TableCase { "NotebookXReference",
            "UXReferenceID UBookID UNoteID LastModifiedDateTime isSynced isDeleted" },
        TableCase { "NoteAttachment",
            "UNoteAttachmentID UNoteID AttachmentType AttachmentTitle OriginalFileName FileName "
            "ItemSize ServerFileID CreatedDateTime LastModifiedDateTime isSynced isDeleted" },
        TableCase { "NoteRecommendation",
            "URecommendationID UNoteID RecommendationType Title Description BingUrl DisplayUrl Url "
            "MediaUrl SourceUrl Source PostedOnDate Width Height LocalThumbnail ThumbMediaUrl "
            "ThumbWidth ThumbHeight LastModifiedDateTime isSynced isDeleted" },
        TableCase { "EventReminder",
            "UEventReminderID UNoteID UContextID EventReminderType EventReminderTitle StartDate "
            "EndDate UntilDate StartTime EndTime AlertBeforeType FrequencyID FrequencyValue "
            "WeekDay WeekNo MonthWeekDay SelectedWeekDays Alert CreatedDateTime "
            "LastModifiedDateTime isSynced isDeleted" },
        TableCase { "Alerts",
            "UAlertID UEventReminderID EventReminderType OnDate RemindAt FrequencyID "
            "FrequencyValue Status LastModifiedDateTime isSynced isDeleted" },
        TableCase { "FrequencyType", "FrequencyID FrequencyName" },
        TableCase { "Todo",
            "UTodoID UNoteID UContextID TodoTitle StartDate StartTime CreatedDateTime "
            "LastModifiedDateTime isSynced isDeleted" },
        TableCase { "ToDoItems",
            "UTodoItemID UTodoID ItemTitle TodoItemTypeID Status CreatedDateTime "
            "LastModifiedDateTime isSynced isDeleted" },
        TableCase { "TodoItemType", "TodoItemTypeID TodoCategoryType" },
        TableCase { "Tag",
            "UTagID TagName FourWID ContextualTrait isContextTag ShowInDashboard CreatedDateTime "
            "LastModifiedDateTime isSynced isDeleted" },
        TableCase {
            "NoteTags", "UNoteTagsID UNoteID UTagID LastModifiedDateTime isSynced isDeleted" },
        TableCase { "NoteAttachmentTags",
            "UNoteAttachmentTagsID UNoteAttachmentID UTagID LastModifiedDateTime isSynced "
            "isDeleted" },
        TableCase { "EventReminderTags",
            "UEventReminderTagsID UEventReminderID UTagID LastModifiedDateTime isSynced "
            "isDeleted" },
        TableCase { "TodoItemTags",
            "UTodoItemTagsID UTodoItemID UTagID LastModifiedDateTime isSynced isDeleted" },
        TableCase {
            "TodoTags", "UTodoTagsID UTodoID UTagID LastModifiedDateTime isSynced isDeleted" },
        TableCase { "Location",
            "ULocationID UserID LocationName DegLat DegLng RadLat RadLng SinRadLat SinRadLng "
            "CosRadLat CosRadLng CreatedDateTime LastModifiedDateTime isSynced isDeleted" },
        TableCase { "Config", "ConfigRowID UserID Key Value LastModifiedDateTime" },
        TableCase { "SearchConfig",
            "UserID SearchAll SearchNotebook SearchNote SearchContext SearchTag SearchQuickText "
            "SearchEvent SearchReminder SearchTodo SearchRecommendation SearchFile SearchPicture "
            "SearchAudio SearchVideo SearchWeblink" },
        TableCase { "DropboxInfo", "UserID Request_Key Request_Secret Access_Key Access_Secret" },
        TableCase { "Stopwords", "Stopword" },
        TableCase { "UserInfo", "UserID Name EmailID CreatedDateTime LastModifiedDateTime" },
        TableCase { "RecommendationType", "RecommendationTypeID RecommendationType" },
        TableCase { "SearchResults",
            "ResultID RowID Title Description BingUrl DisplayUrl Url MediaUrl SourceUrl Source "
            "PostedOnDate Width Height ThumbMediaUrl ThumbWidth ThumbHeight" }),
    [](const auto &row) { return std::string(row.param.table); });

// A table and the exact number of rows it ships with.
struct CountCase
{
    const char *table;
    int rows;
};

class SeedCounts : public SeedDatabase, public testing::WithParamInterface<CountCase>
{
};

// A missing table cannot pass as an empty one: the count then fails to run, and rows() reports it
// even where 0 rows are expected.
TEST_P(SeedCounts, HoldsItsRows)
{
    EXPECT_EQ(
        scalar(QString("SELECT COUNT(*) FROM %1").arg(GetParam().table)).toInt(), GetParam().rows);
}

// The zeros are requirements as much as the other numbers: these tables must ship empty. The
// lookup tables' counts go with the tests below that check their content, e.g. 15 for
// FrequencyType and the 15 names listed for it.
INSTANTIATE_TEST_SUITE_P(Rows, SeedCounts,
    testing::Values(CountCase { "Notebook", 2 }, CountCase { "Notes", 2 },
        CountCase { "FrequencyType", 15 }, CountCase { "TodoItemType", 21 },
        CountCase { "Stopwords", 896 }, CountCase { "SearchConfig", 1 }, CountCase { "Alerts", 0 },
        CountCase { "Location", 0 }, CountCase { "NoteRecommendation", 0 },
        CountCase { "TodoTags", 0 }, CountCase { "DropboxInfo", 0 }, CountCase { "UserInfo", 0 },
        CountCase { "RecommendationType", 0 }, CountCase { "SearchResults", 0 }),
    [](const auto &row) { return std::string(row.param.table); });

TEST_F(SeedDatabase, FileSettings)
{
    EXPECT_EQ(scalar("PRAGMA page_size").toInt(), 2048);
    EXPECT_EQ(scalar("PRAGMA auto_vacuum").toInt(), 0);
    // integrity_check returns the single row "ok" for a sound file, and otherwise rows that
    // describe the problems.
    EXPECT_EQ(scalar("PRAGMA integrity_check").toString(), "ok");
    // Of the journal modes only WAL is recorded in the file. "delete", SQLite's default for a file
    // on disk, shows that the database was not left in WAL mode.
    EXPECT_EQ(scalar("PRAGMA journal_mode").toString(), "delete");
}

TEST_F(SeedDatabase, RepeatOptionsInOrder)
{
    // The order by id ties each name to its number: together with the id list below, the third
    // name, "Weekly", must have id 3 and "Every < x > Days" id 6. Inserting a name in the middle
    // would shift the meaning of every later id already stored in a FrequencyID column.
    EXPECT_EQ(column("SELECT FrequencyName FROM FrequencyType ORDER BY FrequencyID"),
        QStringList({ "One-time event", "Daily", "Weekly", "Monthly", "Yearly", "Every < x > Days",
            "Every < x > Weeks", "Every < x > Months", "Every < x > Years", "Every < x > DayOfWeek",
            "Alternate Day", "Alternate Week", "Alternate Month", "Alternate Year",
            "Alternate DayOfWeek" }));
    // The names alone would also pass with gaps between the ids; this pins them to 1 to 15.
    EXPECT_EQ(column("SELECT FrequencyID FROM FrequencyType ORDER BY FrequencyID").join(','),
        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
}

TEST_F(SeedDatabase, ToDoCategoriesInOrder)
{
    // Sorted by id, not by name, so the place in the list counts: "Other" comes first and
    // "Library" last.
    EXPECT_EQ(column("SELECT TodoCategoryType FROM TodoItemType ORDER BY TodoItemTypeID"),
        QStringList({ "Other", "Afterschool", "Bills", "Cancel", "Cooking", "Coupons", "Deals",
            "Dinner", "Doctor", "Gifts", "Grocery", "Gym/Exercise", "Homework", "Prescription",
            "Register", "Replace", "Shopping", "Tickets", "Movie", "Restaurant", "Library" }));
    // The list above has 21 names, so distinct whole-number ids from 1 to 21 leave no gap, and
    // "Grocery", the eleventh, has id 11.
    EXPECT_EQ(scalar("SELECT MIN(TodoItemTypeID) || '-' || MAX(TodoItemTypeID) FROM TodoItemType")
                  .toString(),
        "1-21");
}

TEST_F(SeedDatabase, StopWordsDistinctLowerCaseWords)
{
    // The table has the one column Stopword, so the star still selects a single column, as
    // column() needs.
    const QStringList words = column("SELECT * FROM Stopwords ");
    ASSERT_EQ(words.size(), 896);
    // A set drops repeats, so an equal size means that no word occurs twice.
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 896);
    for (const QString &w : words) {
        EXPECT_FALSE(w.isEmpty());
        // Both comparisons are against the word itself: a capital letter or a blank at either end
        // makes the two sides differ.
        EXPECT_EQ(w, w.toLower());
        EXPECT_EQ(w, w.trimmed());
    }
    EXPECT_TRUE(words.contains("the"));
}

TEST_F(SeedDatabase, ConfigStartsWithVersion5)
{
    // The row count is asserted before version[0] is read, since indexing an empty list is not
    // allowed. The keys of the returned map are case-sensitive, unlike column names in SQL, so
    // "Value" and "UserID" must be spelled as the table declares them.
    const auto version = rows("Select * From Config where Key = 'DBVersion'");
    ASSERT_EQ(version.size(), 1);
    EXPECT_EQ(version[0].value("Value").toString(), "5");
    EXPECT_EQ(version[0].value("UserID").toInt(), 1);
    // The version must be the row with the lowest ConfigRowID. first() needs a list that is not
    // empty, which the assertion above ensures.
    EXPECT_EQ(column("SELECT Key FROM Config Order By ConfigRowID").first(), "DBVersion");
    EXPECT_TRUE(rows("SELECT * FROM Config where KEY = 'LaunchCount'").isEmpty())
        << "the first launch writes its own rows";
}

TEST_F(SeedDatabase, BuiltInNotebooks)
{
    const auto books = rows("SELECT * FROM Notebook ORDER BY UBookID");
    // Guards the indexing in the loop, which reads exactly two rows.
    ASSERT_EQ(books.size(), 2);
    const QStringList titles { "TOVRA Notebook", "Shared Notebook" };
    for (int i = 0; i < 2; ++i) {
        // The ids follow the titles' order: i = 0 expects id "1" with "TOVRA Notebook", i = 1
        // expects id "2" with "Shared Notebook".
        EXPECT_EQ(books[i].value("UBookID").toString(), QString::number(i + 1));
        EXPECT_EQ(books[i].value("NotebookTitle").toString(), titles[i]);
        EXPECT_EQ(books[i].value("UserID").toInt(), 1);
        EXPECT_EQ(books[i].value("isSynced").toInt(), 0);
        EXPECT_EQ(books[i].value("isDeleted").toInt(), 0);
    }
}

TEST_F(SeedDatabase, SampleRowsCarrySampleIds)
{
    EXPECT_EQ(column("SELECT UNoteID FROM Notes ORDER BY UNoteID"),
        QStringList({ "NoteSample1", "NoteSample2" }));
    // Table and id column of the sample content besides the notes. A new table with sample rows
    // needs a line here to be covered.
    const QList<QPair<const char *, const char *>> idColumns = {
        { "NotebookXReference", "UXReferenceID" },
        { "NoteAttachment", "UNoteAttachmentID" },
        { "EventReminder", "UEventReminderID" },
        { "Todo", "UTodoID" },
        { "ToDoItems", "UTodoItemID" },
        { "Tag", "UTagID" },
        { "NoteTags", "UNoteTagsID" },
        { "NoteAttachmentTags", "UNoteAttachmentTagsID" },
        { "EventReminderTags", "UEventReminderTagsID" },
        { "TodoItemTags", "UTodoItemTagsID" },
    };
    for (const auto &[table, id] : idColumns) {
        SCOPED_TRACE(table);
        // Without this an empty table would pass the next check, as it has no row with a wrong id.
        EXPECT_GT(scalar(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
        // Counts the rows whose id lacks "Sample" anywhere in it. The two-argument arg() fills %1
        // and %2 in one pass, and the percent signs around Sample stay as they are because no
        // digit follows them. LIKE ignores the case of ASCII letters.
        EXPECT_EQ(
            scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 NOT LIKE '%Sample%'").arg(table, id))
                .toInt(),
            0);
    }
    // Each note sits in exactly one notebook that exists.
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM Notes n JOIN NotebookXReference x ON x.UNoteID = n.UNoteID "
               "JOIN Notebook b ON b.UBookID = x.UBookID")
            .toInt(),
        2);
}

TEST_F(SeedDatabase, SampleLinksPointAtRowsThatExist)
{
    // Each statement counts the rows that break a rule, so 0 is the only good answer. All but the
    // last look for links to a row that is not there; the last wants tag names in lower case and
    // the same value in ContextualTrait and FourWID. In SQL a comparison with NULL is neither true
    // nor false, so such rows are generally not counted.
    const char *dangling[] = {
        "SELECT COUNT(*) FROM NoteAttachment WHERE UNoteID NOT IN (SELECT UNoteID FROM Notes)",
        "SELECT COUNT(*) FROM EventReminder WHERE UNoteID NOT IN (SELECT UNoteID FROM Notes)",
        "SELECT COUNT(*) FROM Todo WHERE UNoteID NOT IN (SELECT UNoteID FROM Notes)",
        "SELECT COUNT(*) FROM ToDoItems WHERE UTodoID NOT IN (SELECT UTodoID FROM Todo)",
        "SELECT COUNT(*) FROM ToDoItems WHERE TodoItemTypeID NOT IN (SELECT TodoItemTypeID FROM "
        "TodoItemType)",
        "SELECT COUNT(*) FROM NoteTags WHERE UNoteID NOT IN (SELECT UNoteID FROM Notes) OR UTagID "
        "NOT IN (SELECT UTagID FROM Tag)",
        "SELECT COUNT(*) FROM NoteAttachmentTags WHERE UNoteAttachmentID NOT IN (SELECT "
        "UNoteAttachmentID FROM NoteAttachment) OR UTagID NOT IN (SELECT UTagID FROM Tag)",
        "SELECT COUNT(*) FROM EventReminderTags WHERE UEventReminderID NOT IN (SELECT "
        "UEventReminderID FROM EventReminder) OR UTagID NOT IN (SELECT UTagID FROM Tag)",
        // A to-do list's tag link carries the list's id, not an entry's.
        "SELECT COUNT(*) FROM TodoItemTags WHERE UTodoItemID NOT IN (SELECT UTodoID FROM Todo) OR "
        "UTagID NOT IN (SELECT UTagID FROM Tag)",
        "SELECT COUNT(*) FROM Tag WHERE TagName != lower(TagName) OR ContextualTrait != FourWID",
    };
    // Printing the statement tells which rule broke, as the loop gives no other hint.
    for (const char *sql : dangling)
        EXPECT_EQ(scalar(sql).toInt(), 0) << sql;
}

TEST_F(SeedDatabase, SamplePicturesArePackagedWithTheirSizes)
{
    const auto files
        = rows("SELECT FileName, ItemSize FROM NoteAttachment WHERE AttachmentType = 'PICTURE'");
    // With no picture rows the loop would check nothing and the test would still pass.
    ASSERT_FALSE(files.isEmpty());
    for (const auto &row : files) {
        const QString path
            = QDir(TOVRA_SAMPLE_IMAGES_DIR).filePath(row.value("FileName").toString());
        SCOPED_TRACE(path.toStdString());
        // Stops the test at the first missing file, since its size and content could not be
        // checked anyway.
        ASSERT_TRUE(QFileInfo::exists(path));
        // Reading the size as a double first also takes a value stored as a real number or as text
        // with a fraction: "1234.0" becomes 1234, where a direct conversion of that text to an
        // integer would give 0. The result must equal the file's length in bytes.
        EXPECT_EQ(qint64(row.value("ItemSize").toDouble()), QFileInfo(path).size());
        // Loading the picture catches a file that has the right size but cannot be decoded.
        EXPECT_FALSE(QImage(path).isNull());
    }
}

// Other spellings of table and column names reach the same table.
TEST_F(SeedDatabase, NamesMatchWithoutRegardToCase)
{
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TodoItems WHERE UToDoID = 'TodoSample1'").toInt(), 3);
    EXPECT_EQ(scalar("SELECT t.TagName FROM ToDoItemTags l JOIN Tag t ON t.UTAGID = l.UTagID "
                     "WHERE l.UTodoItemID = 'TodoSample1'")
                  .toString(),
        "started");
    EXPECT_EQ(scalar("SELECT Value FROM Config WHERE KEY = 'DBVersion'").toString(), "5");
}

// A statement whose plan is checked, with the name its test gets.
struct PlanCase
{
    const char *name;
    const char *sql;
};

// Adds a statement to the shared fixture as the parameter, as SeedTables does with a table.
class SeedIndexes : public SeedDatabase, public testing::WithParamInterface<PlanCase>
{
};

// The lookups and listings of the data-access classes search an index, never
// scan a whole table.
TEST_P(SeedIndexes, QueryUsesAnIndex)
{
    // EXPLAIN QUERY PLAN describes the statement without running it. That is why the list can hold
    // DELETE and UPDATE statements on a read-only connection, and why the question marks need no
    // values.
    const auto plan = rows(QString("EXPLAIN QUERY PLAN %1").arg(GetParam().sql));
    // An empty plan would leave the loop nothing to object to.
    ASSERT_FALSE(plan.isEmpty());
    for (const auto &step : plan) {
        const QString detail = step.value("detail").toString();
        // A scan of json_each walks the statement's own bound list, not a table.
        const bool overBoundList = detail.startsWith("SCAN json_each VIRTUAL TABLE");
        // "SEARCH ..." is a seek and passes; "SCAN Notes" reads the whole table and fails. "SCAN
        // Notes USING INDEX ..." fails as well, since it walks an index from end to end. Constant
        // rows and the bound JSON list read no table and are let through. The wording is SQLite's
        // own and may change with the library, so these prefixes may need to follow it.
        EXPECT_FALSE(
            detail.startsWith("SCAN ") && !detail.startsWith("SCAN CONSTANT") && !overBoundList)
            << detail.toStdString();
    }
}

// The note summary row looks up each note's items by the note, one seek per
// count. The app's files carry no statistics, and without them an index on
// the item's kind (or on isDeleted) looks as good, walking every item of
// that kind for each note listed: 100,000 notes then took seconds a month list.
TEST_F(SeedDatabase, NoteSummaryRowSeeksItemsByTheNote)
{
    // These statements come from the data-access classes themselves, so a change to their SQL is
    // tested here without an edit, unlike the texts listed for SeedIndexes.
    const MonthPaging::Listing notes = NewNotesDAO::listing();
    const MonthPaging::Listing notebook = NotebookDAO::listing(QStringLiteral("1"));
    // The month only gives the page statements a range. The plan is made without reading the
    // notes, so none need to lie in it.
    const DataAccess::MonthWindow june = DataAccess::MonthWindow::fromText("2024-06");
    const struct
    {
        const char *name;
        QString sql;
    } statements[] = {
        { "month list", notes.whole->sql },
        { "month page", notes.page(june, 0).sql },
        { "notebook page", notebook.page(june, 0).sql },
    };
    for (const auto &statement : statements) {
        SCOPED_TRACE(statement.name);
        int itemReads = 0;
        for (const auto &step : rows("EXPLAIN QUERY PLAN " + statement.sql)) {
            // A step reads, for example, "SEARCH a USING INDEX ... (UNoteID=? AND isDeleted=?)":
            // first the alias, then in parentheses the index columns used.
            const QString detail = step.value("detail").toString();
            // The summary's aliases: attachments, events, lists.
            static const QRegularExpression itemRead(R"(^SEARCH (a|e|t) )");
            // Steps on other tables, such as the notes themselves, are not this test's concern.
            if (!itemRead.match(detail).hasMatch())
                continue;
            ++itemReads;
            // The opening parenthesis is part of the match, so UNoteID has to be the first index
            // column used: "(isDeleted=? AND UNoteID=?)" would fail.
            EXPECT_TRUE(detail.contains("(UNoteID=?")) << detail.toStdString();
        }
        // Keeps the loop from passing by matching nothing. If an alias is renamed, or one of the
        // reads turns into a SCAN, the pattern misses it and the count drops, e.g. to 9. Adding an
        // item lookup to the summary or removing one means changing this number.
        EXPECT_EQ(itemReads, 10);
    }
}

// The statements are written out here, so a query changed in the data-access classes has to be
// changed here too for its plan to stay tested. Their form matters: a search on LOWER(TagName)
// needs an index on that very expression, and a listing with ORDER BY passes only if an index
// narrows its rows, not if it merely supplies the order.
INSTANTIATE_TEST_SUITE_P(Plans, SeedIndexes,
    testing::Values(PlanCase { "NoteItems",
                        "SELECT * FROM NoteAttachment WHERE UNoteID = ? AND isDeleted = 0" },
        PlanCase { "NotePictures",
            "SELECT COUNT(*) FROM NoteAttachment WHERE UNoteID = ? AND AttachmentType = 'PICTURE' "
            "AND isDeleted = 0" },
        PlanCase {
            "NoteEvents", "SELECT * FROM EventReminder WHERE UNoteID = ? AND isDeleted = 0" },
        PlanCase { "NoteLists", "SELECT * FROM Todo WHERE UNoteID = ? AND isDeleted = 0" },
        PlanCase {
            "NoteClues", "SELECT * FROM NoteRecommendation WHERE UNoteID = ? AND isDeleted = 0" },
        PlanCase { "ListEntries",
            "SELECT *,(Select TodoCategoryType FROM TodoItemType WHERE TodoItemTypeID = "
            "tdi.TodoItemTypeID) as ItemType FROM ToDoItems tdi WHERE UToDoID = ? AND isDeleted "
            "=0" },
        PlanCase { "NoteNotebook",
            "SELECT b.NotebookTitle FROM NotebookXReference x JOIN Notebook b ON b.UBookID = "
            "x.UBookID WHERE x.UNoteID = ?" },
        PlanCase { "NotebookNotes",
            "SELECT n.* FROM NotebookXReference x JOIN Notes n ON n.UNoteID = x.UNoteID WHERE "
            "x.UBookID = ? AND x.isDeleted = 0" },
        PlanCase { "NotebookByTitle",
            "SELECT UBookID FROM Notebook WHERE NotebookTitle = 'TOVRA Notebook'" },
        PlanCase { "TagByName", "SELECT UTagID FROM Tag WHERE LOWER(TagName) = ?" },
        PlanCase { "TagsByNames",
            "SELECT UTagID, TagName, ContextualTrait FROM Tag WHERE LOWER(TagName) IN (?, ?, ?)" },
        PlanCase { "EventsOfTag",
            "SELECT * , er.EventReminderType as AttachmentType FROM EventReminder er WHERE "
            "isDeleted = 0 AND UEventReminderID IN (SELECT UEventReminderID FROM EventReminderTags "
            "WHERE UTagID = ? AND isDeleted = 0)" },
        PlanCase { "AttachmentsOfTag",
            "SELECT * FROM NoteAttachment WHERE isDeleted = 0 AND UNoteAttachmentID IN (SELECT "
            "UNoteAttachmentID FROM NoteAttachmentTags WHERE UTagID = ? AND isDeleted = 0)" },
        PlanCase { "ListsOfTag",
            "SELECT * FROM Todo WHERE isDeleted = 0 AND UTodoID IN (SELECT UTodoItemID FROM "
            "TodoItemTags WHERE UTagID = ? AND isDeleted = 0)" },
        PlanCase { "NotesOfTag",
            "SELECT * FROM Notes WHERE isDeleted = 0 AND UNoteID IN (SELECT UNoteID FROM NoteTags "
            "WHERE UTagID = ? AND isDeleted = 0)" },
        PlanCase { "TagsOfNote", "DELETE FROM NoteTags WHERE UNoteID = ? AND isSynced = 0" },
        PlanCase { "TagLinksOfTag",
            "UPDATE EventReminderTags SET isSynced = 0, isDeleted = 1 WHERE UTagID = ? AND "
            "isSynced > 0" },
        PlanCase {
            "AlarmOfItem", "Delete From Alerts WHERE UEventReminderID = ? AND isSynced = 0" },
        PlanCase {
            "PlaceItems", "SELECT * FROM EventReminder WHERE UContextID = ? AND isDeleted = 0" },
        PlanCase { "ConfigKey", "Select * From Config where Key = ?" },
        PlanCase { "NotesMonthPage",
            "SELECT * FROM Notes WHERE isDeleted = 0 AND CreatedDateTime >= ? AND CreatedDateTime "
            "< ? ORDER BY CreatedDateTime DESC LIMIT 8 OFFSET ?" },
        PlanCase { "RecentNotes",
            "SELECT * FROM Notes WHERE isDeleted = 0 ORDER BY LastModifiedDateTime DESC LIMIT 4" },
        PlanCase { "PicturesMonthPage",
            "SELECT * FROM NoteAttachment WHERE AttachmentType = ? AND isDeleted = 0 AND "
            "CreatedDateTime >= ? AND CreatedDateTime < ? ORDER BY CreatedDateTime DESC LIMIT 10" },
        PlanCase { "EventsMonthPage",
            "SELECT * FROM EventReminder WHERE EventReminderType = ? AND isDeleted = 0 AND "
            "CreatedDateTime >= ? AND CreatedDateTime < ? ORDER BY CreatedDateTime DESC LIMIT 8" },
        PlanCase { "CluesMonthPage",
            "SELECT * FROM NoteRecommendation WHERE isDeleted = 0 AND LastModifiedDateTime >= ? "
            "AND LastModifiedDateTime < ? ORDER BY LastModifiedDateTime DESC LIMIT 10" },
        PlanCase { "ListsMonthPage",
            "SELECT * FROM Todo WHERE isDeleted = 0 AND CreatedDateTime >= ? AND CreatedDateTime < "
            "? ORDER BY CreatedDateTime DESC LIMIT 10" },
        PlanCase { "WeekSchedule",
            "SELECT * FROM EventReminder WHERE StartDate >= ? AND StartDate < ? AND isDeleted = "
            "0" },
        PlanCase { "DueAlarms",
            "SELECT * FROM Alerts WHERE RemindAt >= ? AND isDeleted = 0 ORDER BY RemindAt" },
        // The alarm refresh, run after every alarm write and delete.
        PlanCase { "FlaggedAlarms",
            "SELECT a.UAlertID, time(a.RemindAt) AS TimeOfDay, er.FrequencyID FROM Alerts a JOIN "
            "EventReminder er ON er.UEventReminderID = a.UEventReminderID WHERE a.isDeleted = 1 "
            "AND a.Status = ? AND er.isDeleted = 0 AND NOT EXISTS (SELECT 1 FROM Notes n WHERE "
            "n.UNoteID = er.UNoteID AND n.isDeleted <> 0)" },
        PlanCase { "RetireAlarms",
            "UPDATE Alerts SET Status = ?, isSynced = 0 WHERE UAlertID IN (SELECT value FROM "
            "json_each(?))" },
        PlanCase { "AdvanceAlarms",
            "UPDATE Alerts SET RemindAt = moved.at, isSynced = 0, isDeleted = 0 FROM (SELECT "
            "json_extract(value, '$[0]') AS id, json_extract(value, '$[1]') AS at FROM "
            "json_each(?)) AS moved WHERE Alerts.UAlertID = moved.id" },
        PlanCase { "ActiveAlarms",
            "SELECT a.UAlertID, DateTime(a.RemindAt) AS RemindAt, er.EventReminderTitle FROM "
            "Alerts a JOIN EventReminder er ON er.UEventReminderID = a.UEventReminderID WHERE "
            "a.Status = ? AND er.isDeleted = 0 AND NOT EXISTS (SELECT 1 FROM Notes n WHERE "
            "n.UNoteID = er.UNoteID AND n.isDeleted <> 0) ORDER BY a.RemindAt" }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
