/*
 * Tests the checks a shared-note package goes through before its rows reach the main database. A
 * fixture writes a real SQLite package holding one note, a case alters it by SQL or by changing
 * the file, and the test compares the first refusal reason with an exact text, an empty one
 * meaning the package passed. The helper refusal() runs the checks in order: prepare() on a
 * read-only connection first, then the rows, once as values and, where the stored cells are ASCII,
 * once more as stored bytes. The later tests need a main database too, and ask whether a package
 * key already sits on a local row of another note, first with bound key lists and then with the
 * package attached.
 */
#include "com/utils/share/SharePackageCheck.h"

#include "sqlite/SqliteStatement.h"
#include "support/MainDbFixture.h"
#include "support/SharePackageFixture.h"
#include "support/TempAppDir.h"

#include <QFile>
#include <functional>
#include <sqlite3.h>

namespace {

// The id of the note that packages are built around and checked against. kOther stands for any
// different note, whether inside a package or as the owner of a local row.
const QString kNote = "N1";
const QString kOther = "N2";
// Packages made per case, beside the fixture's own.
const QString kCaseName = SharePackageFixture::packageName("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");

using Check = SharePackageCheck;
using Ids = SharePackageFixture::NoteIds;

// prepare() as a merger runs it: on a read-only connection opened without
// create. The reason, or empty when the package passed.
QString prepareRefusal(const QString &path)
{
    SqliteConnection db;
    // Filled through the reference captured by the callback, so it has to outlive the open() call
    // that runs prepare().
    QString reason;
    // A callback that returns false makes open() itself fail, so ok covers both opening the file
    // and passing prepare(). The expectations below tie the two results together: a pass leaves no
    // reason, a failure must give one.
    const bool ok = db.open(path, SqliteConnection::ReadOnly,
        [&](SqliteConnection &c) { return Check::prepare(c, &reason); });
    if (ok)
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    else
        EXPECT_FALSE(reason.isEmpty())
            << "refused without a reason: " << db.errorText().toStdString();
    return ok ? QString() : reason;
}

// The checked columns of the merged tables as a merger reads them stored.
SharePackageCheck::StoredContent storedContent(const QString &path)
{
    // Opened without prepare(), since refusal() calls this after prepareRefusal() has passed the
    // same file on a connection of its own.
    SqliteConnection db;
    EXPECT_TRUE(db.open(path, SqliteConnection::ReadOnly)) << db.errorText().toStdString();
    SharePackageCheck::StoredContent out;
    for (const QString &table : Check::mergedTables()) {
        // A merged table without checked columns gets no entry in the result, because there would
        // be nothing to select from it.
        const QStringList columns = Check::checkedColumns(table);
        if (columns.isEmpty())
            continue;
        // The same list builds the SELECT and rows.columns, so the nth result column is the one
        // that rows.columns names nth. Changing the order in one place alone would check cells
        // under the wrong column name.
        SqliteStatement st = db.prepare("SELECT " + columns.join(", ") + " FROM " + table);
        if (!st.isValid())
            continue; // a table the case dropped
        // The entry is made once the statement is known to be valid: a dropped table stays absent,
        // while an existing empty table appears with its columns and no rows.
        SharePackageCheck::StoredRows &rows = out[table];
        rows.columns = columns;
        while (st.step() == SqliteStatement::Step::Row)
            rows.add(st);
    }
    return out;
}

// Both package checks in the merger's order; the first reason, or empty.
// Where the checked cells are all ASCII, the check of the stored bytes
// must give the reason the check of the values gives.
QString refusal(const SharePackageFixture &package, const QString &noteId = kNote)
{
    // A reason from prepare() ends the run here, so the rows of a damaged file or one with a wrong
    // schema are not read by the content checks.
    const QString why = prepareRefusal(package.path());
    if (!why.isEmpty())
        return why;
    // No value from checkContent() means no objection. It becomes an empty string so that both
    // kinds of check report a pass the same way.
    const QString byValues = Check::checkContent(package.content(), noteId).value_or(QString());
    const auto stored = storedContent(package.path());
    // With a non-ASCII cell the comparison is skipped and the values alone decide. Nearly every
    // case in this document therefore tests both forms of checkContent() through this one call.
    if (Check::ascii(stored)) {
        EXPECT_EQ(Check::checkContent(stored, noteId).value_or(QString()), byValues)
            << "the stored bytes were checked otherwise";
    }
    return byValues;
}

class SharePackageCheckTest : public testing::Test
{
protected:
    // The order of these three members matters, as C++ initialises them in declaration order: the
    // package path needs home, and the ids come from a note added to the package. On destruction
    // the package goes before the directory it lies in.
    TempAppDir home;
    SharePackageFixture package { home.filePath(SharePackageFixture::packageName()) };
    Ids ids = package.addNote(kNote);
};

// Needs no file or fixture, as the rule is about the text of the name alone.
TEST(SharePackageName, OnlyAnUpperCaseUuidFollowedByTheSuffix)
{
    // Near misses differ from a good name in one respect, so a case that fails points at a single
    // part of the rule. The all-zero UUID passes: the form is checked, not the version digits.
    // Text before the UUID or after the suffix is refused too, so the whole name has to match.
    const struct
    {
        const char *name;
        bool ok;
    } cases[] = {
        { "0F8FAD5B-D9CB-469F-A165-70867728950EtovraShareDB.sqlite", true },
        { "00000000-0000-0000-0000-000000000000tovraShareDB.sqlite", true },
        { "0f8fad5b-d9cb-469f-a165-70867728950etovraShareDB.sqlite", false }, // lower case
        { "0F8FAD5B-D9CB-469F-A165-70867728950GtovraShareDB.sqlite", false }, // not hex
        { "0F8FAD5BD-9CB-469F-A165-70867728950EtovraShareDB.sqlite", false }, // dash moved
        { "0F8FAD5B-D9CB-469F-A165-70867728950tovraShareDB.sqlite", false }, // 35 characters
        { "0F8FAD5B-D9CB-469F-A165-70867728950E", false }, // no suffix
        { "0F8FAD5B-D9CB-469F-A165-70867728950EtovraShareDB.sqlite-journal", false },
        { "0F8FAD5B-D9CB-469F-A165-70867728950Etovrasharedb.sqlite", false },
        { "../0F8FAD5B-D9CB-469F-A165-70867728950EtovraShareDB.sqlite", false },
        { "{0F8FAD5B-D9CB-469F-A165-70867728950}tovraShareDB.sqlite", false },
        { "0F8FAD5B-D9CB-469F-A165-70867728950E/tovraShareDB.sqlite", false },
        { "tovraShareDB.sqlite", false },
        { "", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(Check::isPackageName(QString::fromLatin1(c.name)), c.ok) << c.name;
}

TEST_F(SharePackageCheckTest, AWholeNoteAsABuildLeavesItPasses)
{
    // Deleted rows travel too, and an event's ids may carry spaces (the
    // merge trims them); a quick text has no file, a link's name is free text.
    package.exec("UPDATE ToDoItems SET isDeleted = 1");
    package.exec("UPDATE EventReminder SET UNoteID = ' N1 ', UContextID = ' ' || UContextID || ' '"
                 " WHERE UEventReminderID = ?",
        { ids.placeReminder });
    // The spaced ids must still count as this note's and still lead to the place, or the result
    // would be "row of another note" or "place no event of the note names".
    EXPECT_EQ(refusal(package), QString());

    // A package of an older schema without its Config table is merged as "NEW".
    package.dropTable("Config");
    // Config may be missing as a whole, but a Config table that lacks its Value column is refused,
    // as a case of the damage test below shows.
    EXPECT_EQ(refusal(package), QString());
}

TEST_F(SharePackageCheckTest, PrepareLeavesOnlyASafeReadOnlyConnection)
{
    SqliteConnection db;
    QString reason;
    // ASSERT rather than EXPECT, because the settings below are read back from this same
    // connection and mean nothing if it did not open.
    ASSERT_TRUE(db.open(package.path(), SqliteConnection::ReadOnly, [&](SqliteConnection &c) {
        return Check::prepare(c, &reason);
    })) << reason.toStdString();
    const struct
    {
        int op;
        int expected;
    } configs[] = {
        { SQLITE_DBCONFIG_DEFENSIVE, 1 },
        { SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0 },
        { SQLITE_DBCONFIG_ENABLE_TRIGGER, 0 },
        { SQLITE_DBCONFIG_ENABLE_VIEW, 0 },
    };
    for (const auto &c : configs) {
        // Starts at a value no option can report, so a call that leaves it untouched cannot match
        // an expected 0 or 1.
        int now = -1;
        // Passing -1 as the new value makes sqlite3_db_config() report the current setting without
        // changing it, so the loop observes what prepare() set.
        ASSERT_EQ(sqlite3_db_config(db.handle(), c.op, -1, &now), SQLITE_OK);
        EXPECT_EQ(now, c.expected) << "option " << c.op;
    }
    SqliteResult r;
    ASSERT_TRUE(db.run("PRAGMA cell_size_check", {}, &r));
    EXPECT_EQ(r.rows.value(0).value("cell_size_check").toInt(), 1);
    ASSERT_TRUE(db.run("PRAGMA mmap_size", {}, &r));
    // Read as 64 bits since the size is a byte count. Zero means SQLite reads the file through
    // ordinary reads instead of a memory map.
    EXPECT_EQ(r.rows.value(0).value("mmap_size").toLongLong(), 0);
    // The write must fail on the connection, and the row count taken through the fixture after
    // closing confirms that the note is still there.
    EXPECT_FALSE(db.run("DELETE FROM Notes"));
    db.close();
    EXPECT_EQ(package.rows("Notes").size(), 1);

    // A connection that could write is refused before anything is read.
    SqliteConnection writable;
    // The variable is reused from the first connection; clearing it ensures that the text compared
    // below comes from this second prepare().
    reason.clear();
    EXPECT_FALSE(writable.open(package.path(), SqliteConnection::ReadWrite,
        [&](SqliteConnection &c) { return Check::prepare(c, &reason); }));
    EXPECT_EQ(reason, "package not opened read-only");
}

TEST_F(SharePackageCheckTest, DamagedOrDisguisedFilesAreRefusedAtPrepare)
{
    using Damage = std::function<void(SharePackageFixture &)>;
    // Each case names the first reason expected, so the table also fixes the order of the checks:
    // a file grown past the limit reports its size, not damage. The size case uses truncate() to
    // lengthen the file. The WAL case works because SQLite records that mode in the file header,
    // where it outlasts the connection that set it.
    const struct
    {
        const char *what;
        Damage damage;
        QString reason;
    } cases[] = {
        { "text file",
            [](SharePackageFixture &p) {
                // 15 bytes repeated 40 times give 600, more than the 100 bytes of an SQLite
                // header, so the file is refused for its content and not for being too short.
                p.overwrite(QByteArray("not a database\n").repeated(40));
            },
            "not an SQLite file" },
        { "empty file", [](SharePackageFixture &p) { p.overwrite({}); }, "not an SQLite file" },
        { "truncated", [](SharePackageFixture &p) { p.truncate(p.size() / 2); },
            "package damaged" },
        { "WAL mode", [](SharePackageFixture &p) { p.exec("PRAGMA journal_mode = WAL"); },
            "package not in rollback journal mode" },
        { "over the size limit", [](SharePackageFixture &p) { p.truncate(Check::MAX_BYTES + 1); },
            "package too large" },
        { "table missing", [](SharePackageFixture &p) { p.dropTable("Todo"); },
            "Todo: table missing" },
        { "to-do items table missing", [](SharePackageFixture &p) { p.dropTable("ToDoItems"); },
            "ToDoItems: table missing" },
        { "column missing",
            [](SharePackageFixture &p) { p.dropColumn("NoteAttachment", "FileName"); },
            "NoteAttachment: column FileName missing" },
        { "Config without its value",
            [](SharePackageFixture &p) { p.dropColumn("Config", "Value"); },
            "Config: column Value missing" },
        { "computed column in place of a stored one",
            [](SharePackageFixture &p) {
                // A generated column still answers a SELECT by name, so merely querying NoteTitle
                // would not reveal the swap. It is VIRTUAL because ALTER TABLE cannot add a STORED
                // one.
                p.dropColumn("Notes", "NoteTitle");
                p.exec("ALTER TABLE Notes ADD COLUMN NoteTitle TEXT AS ('x') VIRTUAL");
            },
            "Notes: column NoteTitle missing" },
        { "view named like a table",
            [](SharePackageFixture &p) { p.replaceTableWithView("Notes"); },
            "schema holds more than tables and indexes" },
        { "trigger named like a table",
            [](SharePackageFixture &p) {
                // With the table gone, the schema has an entry named Location whose type is
                // trigger. A lookup by name alone would take it for the table.
                p.dropTable("Location");
                p.addTrigger("Location", "Notes");
            },
            "schema holds more than tables and indexes" },
        { "trigger on a merged table", [](SharePackageFixture &p) { p.addTrigger("Spy", "Tag"); },
            "schema holds more than tables and indexes" },
        { "virtual table named like a table",
            [](SharePackageFixture &p) {
                // sqlite_schema lists a virtual table with the type "table", and this one has the
                // required column names as well, so neither the type nor the columns give it away.
                // It gets a reason of its own for that.
                p.dropTable("Tag");
                p.exec("CREATE VIRTUAL TABLE Tag USING fts5("
                    + Check::requiredColumns("Tag").join(", ") + ")");
            },
            "schema holds a virtual table" },
        { "index named like a missing table",
            [](SharePackageFixture &p) {
                // The drop comes first because SQLite refuses an index with the name of an
                // existing table. Indexes are allowed in a package, so this one passes the schema
                // rule and the refusal comes from the search for the table.
                p.dropTable("Location");
                p.exec("CREATE INDEX Location ON Tag (TagName)");
            },
            "Location: table missing" },
        { "table named in another case",
            [](SharePackageFixture &p) {
                // Two steps are needed, since SQLite compares table names without regard to case
                // and would reject a direct rename from Notes to NOTES as a clash. For the same
                // reason a query on Notes would still work, yet the check demands the exact
                // spelling.
                p.exec("ALTER TABLE Notes RENAME TO Hidden");
                p.exec("ALTER TABLE Hidden RENAME TO NOTES");
            },
            "Notes: table missing" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A package is built anew for each case, so the damage of one does not add to the next. It
        // uses a path of its own beside the fixture's package, and is destroyed at the end of the
        // iteration before the path is used again.
        SharePackageFixture damaged(home.filePath(kCaseName));
        damaged.addNote(kNote);
        c.damage(damaged);
        EXPECT_EQ(refusal(damaged), c.reason);
    }
}

TEST_F(SharePackageCheckTest, SizeLimitIsInclusive)
{
    package.truncate(Check::MAX_BYTES);
    // The limit itself is allowed and one byte more is not. A change from "greater than" to "at
    // least" in the check would fail here.
    EXPECT_TRUE(Check::sizeAllowed(package.path()));
    package.truncate(Check::MAX_BYTES + 1);
    EXPECT_FALSE(Check::sizeAllowed(package.path()));
    // A path without a file must be refused, rather than pass as something of size 0 that lies
    // below the limit.
    EXPECT_FALSE(Check::sizeAllowed(home.filePath("missing.sqlite")));
    EXPECT_FALSE(Check::sizeAllowed(home.path())); // a folder
}

TEST_F(SharePackageCheckTest, RowsThatReachPastTheNoteAreRefused)
{
    const auto setOn = [](const QString &table, const QString &column, const QVariant &value) {
        // Captures by copy because the references passed to setOn() may be to temporaries that are
        // gone by the time the case runs.
        return [=](SharePackageFixture &p) {
            p.exec("UPDATE " + table + " SET " + column + " = ? WHERE rowid = 1", { value });
        };
    };
    using Change = std::function<void(SharePackageFixture &)>;
    // The ids the fixture derives for kOther, although that note is not added to the package. A
    // child row pointed at one of them is left without a parent there.
    const Ids other = SharePackageFixture::idsOf(kOther);
    // An owner that is NULL or empty counts as another note's inside a package, unlike a local row
    // in the ownership tests, where an empty owner is no conflict. Rows that hang on a parent are
    // judged by whether that parent is in the package. Keys must be text, not blank after
    // trimming, and not repeated in their table.
    const struct
    {
        const char *what;
        Change change;
        QString reason;
    } cases[] = {
        { "two notes",
            [](SharePackageFixture &p) {
                p.add("Notes", { { "UNoteID", kOther } });
            },
            "Notes: not the one shared note" },
        { "no note", [](SharePackageFixture &p) { p.exec("DELETE FROM Notes"); },
            "Notes: not the one shared note" },
        { "another note's event", setOn("EventReminder", "UNoteID", kOther),
            "EventReminder: row of another note" },
        { "another note's tag link", setOn("NoteTags", "UNoteID", kOther),
            "NoteTags: row of another note" },
        { "another note's attachment", setOn("NoteAttachment", "UNoteID", kOther),
            "NoteAttachment: row of another note" },
        { "another note's clue", setOn("NoteRecommendation", "UNoteID", kOther),
            "NoteRecommendation: row of another note" },
        { "another note's to-do list", setOn("Todo", "UNoteID", kOther),
            "Todo: row of another note" },
        { "a to-do list of no note", setOn("Todo", "UNoteID", QVariant()),
            "Todo: row of another note" },
        { "an event of no note", setOn("EventReminder", "UNoteID", ""),
            "EventReminder: row of another note" },
        { "an alert of an event not in the package",
            setOn("Alerts", "UEventReminderID", other.event),
            "Alerts: row without its parent in the package" },
        { "an event tag of an event not in the package",
            setOn("EventReminderTags", "UEventReminderID", other.event),
            "EventReminderTags: row without its parent in the package" },
        { "an attachment tag of an attachment not in the package",
            setOn("NoteAttachmentTags", "UNoteAttachmentID", other.picture),
            "NoteAttachmentTags: row without its parent in the package" },
        { "an item of a list not in the package", setOn("ToDoItems", "UTodoID", other.todo),
            "ToDoItems: row without its parent in the package" },
        { "a list tag of a list not in the package",
            setOn("TodoItemTags", "UTodoItemID", other.todo),
            "TodoItemTags: row without its parent in the package" },
        { "a tag nothing of the note names",
            [](SharePackageFixture &p) {
                // The tag is well formed with a key of its own; what it lacks is a link row that
                // names it. Tags and places are accepted only as far as the note leads to them.
                p.add("Tag", { { "UTagID", "T9" } });
            },
            "Tag: tag no link of the note names" },
        { "a place only a to-do list names",
            [](SharePackageFixture &p) {
                // The place is given a reference, but from a to-do list. Events are the rows that
                // may bring a place along, so L9 stays unreachable.
                p.add("Location", { { "ULocationID", "L9" } });
                p.exec("UPDATE Todo SET UContextID = 'L9'");
            },
            "Location: place no event of the note names" },
        { "an empty key", setOn("NoteTags", "UNoteTagsID", ""), "NoteTags: empty key" },
        { "a blank key", setOn("Tag", "UTagID", "  "), "Tag: empty key" },
        { "a key that is not text", setOn("Alerts", "UAlertID", QByteArray("A1")),
            "Alerts: key not text" },
        { "a key repeated",
            [](SharePackageFixture &p) {
                // The key constraint has to go first, or SQLite would reject the doubled rows and
                // the check would have nothing to find.
                p.dropKeys("NoteTags");
                p.exec("INSERT INTO NoteTags SELECT * FROM NoteTags");
            },
            "NoteTags: key repeated" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SharePackageFixture changed(home.filePath(kCaseName));
        changed.addNote(kNote);
        c.change(changed);
        EXPECT_EQ(refusal(changed), c.reason);
    }

    // The note must be the one the share row names.
    EXPECT_EQ(refusal(package, kOther), "Notes: not the one shared note");
    // An empty id must match no note; it does not mean that any note will do.
    EXPECT_EQ(refusal(package, QString()), "Notes: not the one shared note");
}

TEST_F(SharePackageCheckTest, FileNamesMustBePlainBaseNamesWithoutACaret)
{
    // Whether a file name is required depends on the type: an empty name is refused for PICTURE
    // and passes for QuickNote, and "Trip / plan" passes for Weblink. The caret rule applies
    // regardless, so "Trip ^ plan" is refused even for a link. "a^b.jpg" gets the caret reason,
    // which shows that it counts as a plain base name otherwise.
    const struct
    {
        const char *type;
        const char *fileName;
        QString reason;
    } cases[] = {
        { "PICTURE", "../evil.jpg", "NoteAttachment: file name not a plain base name" },
        { "PICTURE", "a/b.jpg", "NoteAttachment: file name not a plain base name" },
        { "VIDEO", "a\\b.mp4", "NoteAttachment: file name not a plain base name" },
        { "AUDIO", "..", "NoteAttachment: file name not a plain base name" },
        { "FILE", ".", "NoteAttachment: file name not a plain base name" },
        { "PICTURE", "", "NoteAttachment: file name not a plain base name" },
        { "PICTURE", "clip 1.jpg", "NoteAttachment: file name not a plain base name" },
        { "PICTURE", "a^b.jpg", "NoteAttachment: \"^\" in a transfer field" },
        { "Weblink", "Trip ^ plan", "NoteAttachment: \"^\" in a transfer field" },
        // Allowed: the names the app gives its files, and a link's free name.
        { "PICTURE", "th_PICTURE_2026-03-01_08-00-00.jpg", QString() },
        { "VIDEO", "clip.mp4", QString() },
        { "Weblink", "Trip / plan", QString() },
        { "QuickNote", "", QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.fileName);
        package.exec("UPDATE NoteAttachment SET AttachmentType = ?, FileName = ? "
                     "WHERE UNoteAttachmentID = ?",
            { QString(c.type), QString(c.fileName), ids.picture });
        // The same package serves every case. That works because the UPDATE sets both the type and
        // the name each time, leaving nothing of the previous case.
        EXPECT_EQ(refusal(package), c.reason);
    }

    // A NULL name names no file.
    package.exec("UPDATE NoteAttachment SET AttachmentType = 'PICTURE', FileName = NULL "
                 "WHERE UNoteAttachmentID = ?",
        { ids.picture });
    // NULL is treated like the empty name: for a type that needs a file it is a refusal, not an
    // absent value to skip.
    EXPECT_EQ(refusal(package), "NoteAttachment: file name not a plain base name");

    // The server file id goes into the download request of the full file.
    package.exec("UPDATE NoteAttachment SET FileName = 'a.jpg', ServerFileID = '7^x' "
                 "WHERE UNoteAttachmentID = ?",
        { ids.picture });
    // The name had to be set back to a good one together with the id, as the NULL from the step
    // above would otherwise be refused first and hide the caret.
    EXPECT_EQ(refusal(package), "NoteAttachment: \"^\" in a transfer field");
}

TEST_F(SharePackageCheckTest, SqlTextInValuesPassesAndStaysText)
{
    // Quotes and statement text are ordinary content for a title or a tag name. The values are
    // read back afterwards to show that they were neither refused nor altered.
    const QString title = "Plan'); DROP TABLE Notes; --";
    package.exec("UPDATE Notes SET NoteTitle = ?", { title });
    package.exec("UPDATE Tag SET TagName = ?", { "x\" OR 1=1 --" });
    EXPECT_EQ(refusal(package), QString());
    const auto content = package.content();
    EXPECT_EQ(content["Notes"].value(0).value("NoteTitle").toString(), title);
    EXPECT_EQ(content["Tag"].value(0).value("TagName").toString(), "x\" OR 1=1 --");
}

// The stored bytes are checked only where they read as the values do: the
// spaces QString trims, blobs and numbers where a text is looked at, NUL
// bytes and lengths; anything not ASCII goes to the values.
TEST_F(SharePackageCheckTest, StoredBytesAreCheckedAsTheirValues)
{
    using Change = std::function<void(SharePackageFixture &, const Ids &)>;
    // column = value (SQL) on the row of the key the ids pick.
    const auto set = [](const char *table, const char *assignment, QString Ids::*key) -> Change {
        // The key is a pointer to a member of Ids, so the table of cases can be written before any
        // package exists; ids.*key picks the real id once the case has added its note. The
        // captured char pointers refer to string literals, which live as long as the program.
        return [=](SharePackageFixture &p, const Ids &ids) {
            // The arg() overload with several arguments fills the markers in one pass, so the
            // "%255s" inside an assignment is not mistaken for a marker. The WHERE clause finds
            // the row by its old key even when the assignment replaces that key.
            p.exec(QString("UPDATE %1 SET %2 WHERE %3 = ?")
                       .arg(table, assignment, Check::keyColumn(QString::fromLatin1(table))),
                { ids.*key });
        };
    };
    // Most cases alter the video row. Its key can be rewritten and the package still passes, so no
    // other row of the fixture depends on it.
    const auto video
        = [set](const char *assignment) { return set("NoteAttachment", assignment, &Ids::video); };
    const QString notPlain = "NoteAttachment: file name not a plain base name";
    // The ascii flag states which path a case takes: true means that refusal() compares both
    // checks, false that the values alone decide. Names have a length limit of 255: printf() pads
    // an empty string to that many spaces, replace() turns them into letters, and 255 pass while
    // 256 do not. "..." passes because just "." and ".." are special. A type that is not
    // recognised, such as the number 5, is held to the file name rule.
    const struct
    {
        const char *what;
        Change change;
        bool ascii;
        QString reason;
    } cases[] = {
        { "a key of the spaces QString trims",
            video("UNoteAttachmentID = ' ' || char(9, 10, 11, 12, 13)"), true,
            "NoteAttachment: empty key" },
        { "a key of a control QString keeps", video("UNoteAttachmentID = char(28)"), true, {} },
        { "an event's note id in spaces",
            set("EventReminder", "UNoteID = char(9) || ' N1 ' || char(10)", &Ids::event), true,
            {} },
        { "a blob type naming no file",
            video("AttachmentType = CAST('QuickNote' AS BLOB), FileName = ''"), true, {} },
        { "a number type names a file", video("AttachmentType = 5, FileName = 'a b'"), true,
            notPlain },
        { "a caret in a blob", video("ServerFileID = CAST('7^x' AS BLOB)"), true,
            "NoteAttachment: \"^\" in a transfer field" },
        { "a NUL inside a name", video("FileName = CAST(X'6100622E6A7067' AS TEXT)"), true,
            notPlain },
        { "three dots", video("FileName = '...'"), true, {} },
        { "the longest name", video("FileName = replace(printf('%255s', ''), ' ', 'a')"), true,
            {} },
        { "a name too long", video("FileName = replace(printf('%256s', ''), ' ', 'a')"), true,
            notPlain },
        { "a key not ASCII", video("UNoteAttachmentID = 'P' || char(209) || '1'"), false, {} },
        // QString drops a byte-order mark at the start: the note is the same.
        { "a byte-order mark before the note id",
            set("EventReminder", "UNoteID = CAST(X'EFBBBF4E31' AS TEXT)", &Ids::event), false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SharePackageFixture changed(home.filePath(kCaseName));
        const Ids caseIds = changed.addNote(kNote);
        c.change(changed, caseIds);
        // Asserted apart from the reason: if ascii() wrongly said false, refusal() would quietly
        // skip the comparison of the two checks and the case could still pass.
        EXPECT_EQ(Check::ascii(storedContent(changed.path())), c.ascii);
        EXPECT_EQ(refusal(changed), c.reason);
    }
}

// --- Ownership against a main database ---

class SharePackageOwnershipTest : public MainDbFixture
{
protected:
    // MainDbFixture is the base class, so its constructor has run before downloadedPath() is asked
    // for and the package is written.
    SharePackageFixture package { SharePackageFixture::downloadedPath() };
    Ids ids = package.addNote(kNote);

    // True when a query finds a package key on another local note's row.
    bool refused(const SharePackageCheck::Content &content, const QString &noteId = kNote)
    {
        // Takes the content as a parameter so that tests can pass hand-made rows as well as those
        // of the package.
        return anyRow(Check::ownershipQueries(content, noteId));
    }

    // Any returned row is a conflict, so the search stops at the first one. Failed SQL is reported
    // with its text, since it returns no rows and would otherwise look like an absence of
    // conflicts.
    bool anyRow(const QList<SharePackageCheck::Query> &queries)
    {
        for (const SharePackageCheck::Query &q : queries) {
            SqliteResult r;
            EXPECT_TRUE(db.run(q.sql, q.params, &r)) << db.errorText().toStdString() << "\n"
                                                     << q.sql.toStdString();
            if (!r.rows.isEmpty())
                return true;
        }
        return false;
    }
};

TEST_F(SharePackageOwnershipTest, APackageKeyOnAnotherNotesRowIsFound)
{
    // Each case puts one local row carrying a package key under an owner
    // note, directly or through its parent row.
    using Arrange = std::function<void(const QString &owner)>;
    const QString at = "2026-01-10 10:00:00.000";
    // In the cases that go through a parent, the local parent gets a short key of its own ('E',
    // 'A' or 'L') and just the child carries a key from the package. The conflict can then be
    // found only by following the child to its parent's owner.
    const struct
    {
        const char *what;
        Arrange arrange;
    } cases[] = {
        { "attachment",
            [&](const QString &owner) {
                addAttachment(ids.picture, owner, "PICTURE", "x", "x.jpg", at);
            } },
        { "note tag",
            [&](const QString &owner) {
                exec("INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID) VALUES (?, ?, 'T')",
                    { ids.noteTag, owner });
            } },
        { "clue",
            [&](const QString &owner) {
                exec("INSERT INTO NoteRecommendation (URecommendationID, UNoteID) VALUES (?, ?)",
                    { ids.clue, owner });
            } },
        { "event",
            [&](const QString &owner) {
                exec("INSERT INTO EventReminder (UEventReminderID, UNoteID) VALUES (?, ?)",
                    { ids.event, owner });
            } },
        { "to-do list",
            [&](const QString &owner) {
                exec("INSERT INTO Todo (UTodoID, UNoteID) VALUES (?, ?)", { ids.todo, owner });
            } },
        { "alert, through its event",
            [&](const QString &owner) {
                exec("INSERT INTO EventReminder (UEventReminderID, UNoteID) VALUES ('E', ?)",
                    { owner });
                exec("INSERT INTO Alerts (UAlertID, UEventReminderID) VALUES (?, 'E')",
                    { ids.alert });
            } },
        { "event tag, through its event",
            [&](const QString &owner) {
                exec("INSERT INTO EventReminder (UEventReminderID, UNoteID) VALUES ('E', ?)",
                    { owner });
                exec("INSERT INTO EventReminderTags (UEventReminderTagsID, UEventReminderID) "
                     "VALUES (?, 'E')",
                    { ids.eventTag });
            } },
        { "attachment tag, through its attachment",
            [&](const QString &owner) {
                addAttachment("A", owner, "PICTURE", "x", "x.jpg", at);
                exec("INSERT INTO NoteAttachmentTags (UNoteAttachmentTagsID, UNoteAttachmentID) "
                     "VALUES (?, 'A')",
                    { ids.attachmentTag });
            } },
        { "to-do item, through its list",
            [&](const QString &owner) {
                exec("INSERT INTO Todo (UTodoID, UNoteID) VALUES ('L', ?)", { owner });
                exec("INSERT INTO ToDoItems (UTodoItemID, UTodoID) VALUES (?, 'L')",
                    { ids.todoItem });
            } },
        { "list tag, through its list",
            [&](const QString &owner) {
                exec("INSERT INTO Todo (UTodoID, UNoteID) VALUES ('L', ?)", { owner });
                exec("INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID) VALUES (?, 'L')",
                    { ids.todoTag });
            } },
    };
    // Read once, as the cases change the main database and leave the package alone.
    const auto content = package.content();
    const struct
    {
        QString owner;
        bool refused;
    } owners[] = {
        { kOther, true }, { kNote, false }, // an earlier copy of the same note: updated in place
        { " " + kNote + " ", false }, // as an earlier merge may have stored an event's id
        { "", false }, // a row of no note takes nobody's row
    };
    for (const auto &c : cases) {
        for (const auto &o : owners) {
            SCOPED_TRACE(std::string(c.what) + " owned by '" + o.owner.toStdString() + "'");
            // Ten cases with four owners insert the same keys 40 times. Without undoing each
            // arrangement, the next one would meet the rows of the last, and a row left by kOther
            // would make the allowed owners look refused.
            exec("SAVEPOINT arrange");
            c.arrange(o.owner);
            EXPECT_EQ(refused(content), o.refused);
            exec("ROLLBACK TO arrange");
            // ROLLBACK TO undoes the changes but keeps the savepoint open. RELEASE removes it, so
            // that savepoints do not pile up inside each other.
            exec("RELEASE arrange");
        }
    }
}

TEST_F(SharePackageOwnershipTest, SharedTagsAndPlacesAreNeverAskedAbout)
{
    // The package's own tag and place ids already exist locally, which is normal for rows that
    // several notes share. Asking who owns them would refuse such a package for no reason.
    exec("INSERT INTO Tag (UTagID, TagName) VALUES (?, 'Trip')", { ids.tag });
    exec(
        "INSERT INTO Location (ULocationID, LocationName) VALUES (?, 'Station')", { ids.location });
    EXPECT_FALSE(refused(package.content()));
    for (const SharePackageCheck::Query &q : Check::ownershipQueries(package.content(), kNote)) {
        // An empty result alone would not show that the tables were left out, so the SQL text is
        // searched too. The space after the name keeps a longer table name that begins the same
        // way from matching.
        EXPECT_FALSE(q.sql.contains("FROM Tag ")) << q.sql.toStdString();
        EXPECT_FALSE(q.sql.contains("FROM Location ")) << q.sql.toStdString();
    }
}

TEST_F(SharePackageOwnershipTest, LongKeyListsAreSplitAndStillFound)
{
    SharePackageCheck::Content content;
    QList<QVariantMap> &links = content["NoteTags"];
    // 1200 keys cannot fit in two statements of at most 500 keys, so three are needed. K1100 lies
    // beyond the first 1000, so it is found only if the last part of the list is asked as well.
    for (int i = 0; i < 1200; ++i)
        links.append({ { "UNoteTagsID", QString("K%1").arg(i) }, { "UNoteID", kNote } });
    exec("INSERT INTO NoteTags (UNoteTagsID, UNoteID) VALUES ('K1100', ?)", { kOther });

    const auto queries = Check::ownershipQueries(content, kNote);
    ASSERT_EQ(queries.size(), 3);
    for (const SharePackageCheck::Query &q : queries) {
        // At most 500 keys plus one parameter for the note id, which comes last. The count of
        // question marks must equal the count of values, or a key would be left unbound.
        EXPECT_LE(q.params.size(), 501);
        EXPECT_EQ(q.sql.count('?'), q.params.size());
        EXPECT_EQ(q.params.last(), kNote);
    }
    EXPECT_TRUE(refused(content));
    // The keys and the queries stay the same and just the owner changes, which shows that the hit
    // came from the owner and not from the key's mere presence.
    exec("UPDATE NoteTags SET UNoteID = ? WHERE UNoteTagsID = 'K1100'", { kNote });
    EXPECT_FALSE(refused(content));
}

// Over the package attached to the main connection, one statement a table
// finds what the bound key lists find: rows owned directly and through a
// parent, by whichever note, and never a package key stored as a number.
TEST_F(SharePackageOwnershipTest, TheAttachedPackageFindsWhatTheKeyListsFind)
{
    // A note tag keyed by the number 5 in the package (its columns declared
    // without a type keep a number), '5' on the device.
    package.exec("ALTER TABLE NoteTags RENAME TO NoteTagsBefore");
    package.exec("CREATE TABLE NoteTags (UNoteTagsID, UNoteID, UTagID, LastModifiedDateTime, "
                 "isSynced, isDeleted)");
    package.exec("INSERT INTO NoteTags SELECT 5, UNoteID, UTagID, LastModifiedDateTime, "
                 "isSynced, isDeleted FROM NoteTagsBefore WHERE UNoteTagsID = ?",
        { ids.noteTag });
    package.exec("DROP TABLE NoteTagsBefore");
    // Read after NoteTags was rebuilt, so the key lists carry the number 5 just as the attached
    // file does. Read earlier, they would hold the old text key and the two methods would be given
    // different data.
    const auto content = package.content();
    bool attached = false;
    ASSERT_TRUE(db.attachReadOnly(package.path(), "pkg", &attached))
        << db.errorText().toStdString();
    using Arrange = std::function<void(const QString &owner)>;
    const QString at = "2026-01-10 10:00:00.000";
    const struct
    {
        const char *what;
        Arrange arrange;
        // False for the numeric key even under another note. SQLite converts a number to text when
        // it compares it with a TEXT column, so a bare comparison could match 5 with '5'; both
        // kinds of query are expected not to.
        bool found; // when another note owns it
    } cases[] = {
        { "attachment",
            [&](const QString &owner) {
                addAttachment(ids.picture, owner, "PICTURE", "x", "x.jpg", at);
            },
            true },
        { "alert, through its event",
            [&](const QString &owner) {
                exec("INSERT INTO EventReminder (UEventReminderID, UNoteID) VALUES ('E', ?)",
                    { owner });
                exec("INSERT INTO Alerts (UAlertID, UEventReminderID) VALUES (?, 'E')",
                    { ids.alert });
            },
            true },
        { "list tag, through its list",
            [&](const QString &owner) {
                exec("INSERT INTO Todo (UTodoID, UNoteID) VALUES ('L', ?)", { owner });
                exec("INSERT INTO TodoItemTags (UTodoItemTagsID, UTodoItemID) VALUES (?, 'L')",
                    { ids.todoTag });
            },
            true },
        { "note tag keyed by a number in the package",
            [&](const QString &owner) {
                exec("INSERT INTO NoteTags (UNoteTagsID, UNoteID, UTagID) VALUES ('5', ?, 'T')",
                    { owner });
            },
            false },
    };
    for (const auto &c : cases)
        for (const QString &owner : { kOther, kNote, " " + kNote + " ", QString("") }) {
            SCOPED_TRACE(std::string(c.what) + " owned by '" + owner.toStdString() + "'");
            exec("SAVEPOINT arrange");
            c.arrange(owner);
            // A hit needs both a key that can match and a different owner. The note itself, its id
            // in spaces and the empty owner give false for every case.
            const bool expected = c.found && owner == kOther;
            EXPECT_EQ(refused(content), expected);
            // Runs on the same local rows as the line above, before the rollback, so a difference
            // between the two results can only come from the queries.
            EXPECT_EQ(anyRow(Check::attachedOwnershipQueries("pkg", kNote)), expected);
            exec("ROLLBACK TO arrange");
            exec("RELEASE arrange");
        }
}

TEST_F(SharePackageOwnershipTest, KeysAreBoundNotSpliced)
{
    // A key holding SQL text is only a value: it matches the local row of
    // that exact key and harms nothing.
    const QString key = "x') OR 1=1; DROP TABLE Notes; --";
    SharePackageCheck::Content content;
    content["NoteAttachment"] = { { { "UNoteAttachmentID", key }, { "UNoteID", kNote } } };
    // A row of another note under an unrelated key. If the key were pasted into the SQL, its OR
    // 1=1 could match this row, so the expected result is no conflict.
    addAttachment("other", kOther, "PICTURE", "x", "x.jpg", "2026-01-10 10:00:00.000");
    EXPECT_FALSE(refused(content));
    addAttachment(key, kOther, "PICTURE", "x", "y.jpg", "2026-01-10 10:00:00.000");
    // With the same text stored as a real local key, the bound value matches it exactly. The key
    // is therefore compared whole and not dropped for its odd characters.
    EXPECT_TRUE(refused(content));
    // Asks the schema rather than the table, so a dropped Notes would show up as a count of 0
    // instead of a failed query.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'Notes'").toInt(), 1);
}

} // namespace
