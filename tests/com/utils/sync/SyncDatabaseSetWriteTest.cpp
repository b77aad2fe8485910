/*
 * Builds small master files on disk and checks which form of writing formFor picks for the Tag
 * table, and what an Attachment leaves behind on the main connection. The first test varies the
 * shape of the master's table and then that of the local one; the second follows one attachment
 * over two calls, a refused detach and a fresh start. Both read three connection settings before
 * anything is attached and compare them again after end, so the first reading has to come before
 * the first formFor.
 */
#include "com/utils/sync/SyncDatabaseSetWrite.h"

#include "com/utils/sync/SyncTableRules.h"
#include "sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using Form = SyncDatabaseSetWrite::Form;

// The cases below make other shapes by editing this text, searching it for "PRIMARY KEY", "TEXT
// PRIMARY KEY" and "UTagID TEXT". Reworded here, a replace would find nothing and its case would
// test the plain keyed table instead.
const QString kTagColumns = "UTagID TEXT PRIMARY KEY NOT NULL, TagName TEXT, FourWID TEXT, "
                            "ContextualTrait TEXT, isContextTag INTEGER, ShowInDashboard INTEGER, "
                            "CreatedDateTime TEXT, LastModifiedDateTime TEXT, isSynced INTEGER, "
                            "isDeleted INTEGER";

// formFor takes its table as an index into SyncTableRules::all(); -1 means no rule bears the name.
int tagTable()
{
    const QList<SyncTableRule> &all = SyncTableRules::all();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).table == "Tag")
            return int(i);
    return -1;
}

int setting(SqliteConnection &db, int op)
{
    int now = -1;
    // A new value of -1 makes SQLite only report the setting, so reading it here does not change
    // it.
    sqlite3_db_config(db.handle(), op, -1, &now);
    return now;
}

// Only a master table keyed as the app keys its own is merged by SQLite
// itself; any other shape goes row by row. Either way the main connection
// is left as it was once the attachment ends: nothing attached, its own
// settings back.
TEST(SyncDatabaseSetWrite, OnlyATableKeyedByUniqueTextIsMergedBySqlite)
{
    // In the blob case the unique index takes both 'a' and x'61', since SQLite holds no text equal
    // to a blob, though both read as the text a. A partial index on isDeleted = 0 lets two deleted
    // rows share a key, and an index over UTagID and TagName lets two tags of different names do
    // so.
    const struct
    {
        const char *what;
        QString create; // the master's Tag table
        // Run after create; only the blob case needs rows.
        QString fill = {};
        Form form;
    } cases[] = {
        { "keyed as the app keys it", "CREATE TABLE Tag (" + kTagColumns + ")", {}, Form::Together },
        { "a unique constraint", "CREATE TABLE Tag (" + QString(kTagColumns).replace(
              "PRIMARY KEY NOT NULL", "UNIQUE") + ")", {}, Form::Together },
        { "no key index", "CREATE TABLE Tag (" + QString(kTagColumns).remove("PRIMARY KEY") + ")",
            {}, Form::RowByRow },
        { "a partial unique index",
            "CREATE TABLE Tag (" + QString(kTagColumns).remove("PRIMARY KEY")
                + "); CREATE UNIQUE INDEX k ON Tag (UTagID) WHERE isDeleted = 0",
            {}, Form::RowByRow },
        { "unique with another column",
            "CREATE TABLE Tag (" + QString(kTagColumns).remove("PRIMARY KEY")
                + "); CREATE UNIQUE INDEX k ON Tag (UTagID, TagName)",
            {}, Form::RowByRow },
        { "unique regardless of case",
            "CREATE TABLE Tag (" + QString(kTagColumns).replace("TEXT PRIMARY KEY",
                "TEXT PRIMARY KEY COLLATE NOCASE") + ")",
            {}, Form::RowByRow },
        { "a key of no text affinity",
            "CREATE TABLE Tag (" + QString(kTagColumns).replace("UTagID TEXT", "UTagID") + ")", {},
            Form::RowByRow },
        { "a key stored as a blob", "CREATE TABLE Tag (" + kTagColumns + ")",
            "INSERT INTO Tag (UTagID) VALUES ('a'), (x'61')", Form::RowByRow },
        { "without rowid", "CREATE TABLE Tag (" + kTagColumns + ") WITHOUT ROWID", {}, Form::RowByRow },
        { "a column named rowid",
            "CREATE TABLE Tag (" + kTagColumns + ", rowid INTEGER)", {}, Form::RowByRow },
        { "a view", "CREATE TABLE T (" + kTagColumns + "); CREATE VIEW Tag AS SELECT * FROM T", {},
            Form::RowByRow },
    };
    QTemporaryDir dir;
    // A name a URI would read otherwise, were it not encoded.
    const QString folder = dir.filePath("a #b?c%20d");
    ASSERT_TRUE(QDir().mkpath(folder));
    SqliteConnection main;
    ASSERT_TRUE(main.open(dir.filePath("main.sqlite")));
    ASSERT_TRUE(main.exec("CREATE TABLE Tag (" + kTagColumns + ")"));
    const int defensive = setting(main, SQLITE_DBCONFIG_DEFENSIVE);
    const int trusted = setting(main, SQLITE_DBCONFIG_TRUSTED_SCHEMA);
    const int views = setting(main, SQLITE_DBCONFIG_ENABLE_VIEW);
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file. The first one, master0.db, is keyed as the app keys it and
        // serves again as the master of the refusing statements below.
        const QString path = QDir(folder).filePath(QString("master%1.db").arg(n++));
        {
            SqliteConnection master;
            ASSERT_TRUE(master.open(path));
            ASSERT_TRUE(master.exec(c.create)) << master.errorText().toStdString();
            if (!c.fill.isEmpty()) {
                ASSERT_TRUE(master.exec(c.fill)) << master.errorText().toStdString();
            }
        }
        SyncDatabaseSetWrite::Attachment attachment;
        EXPECT_EQ(SyncDatabaseSetWrite::formFor(main, attachment, path, tagTable()), c.form);
        EXPECT_TRUE(attachment.end(main));
        SqliteResult attached;
        ASSERT_TRUE(main.run(
            "SELECT name FROM pragma_database_list WHERE name NOT IN ('main', 'temp')", {},
            &attached));
        EXPECT_TRUE(attached.rows.isEmpty()) << "the master is detached";
        EXPECT_EQ(setting(main, SQLITE_DBCONFIG_DEFENSIVE), defensive);
        EXPECT_EQ(setting(main, SQLITE_DBCONFIG_TRUSTED_SCHEMA), trusted);
        EXPECT_EQ(setting(main, SQLITE_DBCONFIG_ENABLE_VIEW), views);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), qsizetype(std::size(cases)))
        << "no file was made by a name read as a plain path";
    // A master that is not there is not made.
    {
        SyncDatabaseSetWrite::Attachment attachment;
        EXPECT_EQ(SyncDatabaseSetWrite::formFor(
                      main, attachment, QDir(folder).filePath("none.db"), tagTable()),
            Form::RowByRow);
        EXPECT_TRUE(attachment.end(main));
    }
    // Where the local table could refuse a row, its updates go before its
    // inserts.
    const QString keyed = QDir(folder).filePath("master0.db");
    // Each statement gives the local table something that can stop or watch a write. With names
    // unique, say the master renames tag A from x to y and brings a new tag B named x: inserting B
    // before A is updated would be refused, the other order is not.
    for (const char *refusing : { "CREATE TRIGGER r AFTER UPDATE ON Tag BEGIN SELECT 1; END",
             "CREATE TEMP TRIGGER r AFTER INSERT ON main.Tag BEGIN SELECT 1; END",
             "ALTER TABLE Tag ADD COLUMN Must TEXT NOT NULL DEFAULT ''",
             "ALTER TABLE Tag ADD COLUMN Checked TEXT CHECK (Checked <> 'x')",
             "CREATE UNIQUE INDEX OneName ON Tag (TagName)" }) {
        SCOPED_TRACE(refusing);
        // Dropping the table takes the trigger, column or index of the round before with it, the
        // temporary trigger included.
        ASSERT_TRUE(main.exec("DROP TABLE IF EXISTS Tag; CREATE TABLE Tag (" + kTagColumns + ")"));
        SyncDatabaseSetWrite::Attachment attachment;
        // Asked first on the plain table: the later answer under the same attachment must come
        // from the table as it then is, not from this one.
        EXPECT_EQ(
            SyncDatabaseSetWrite::formFor(main, attachment, keyed, tagTable()), Form::Together);
        ASSERT_TRUE(main.exec(refusing)) << main.errorText().toStdString();
        EXPECT_EQ(
            SyncDatabaseSetWrite::formFor(main, attachment, keyed, tagTable()), Form::Passes);
        EXPECT_TRUE(attachment.end(main));
    }
    // SQLite can make a missing file as it opens it, so its absence shows the master was not
    // opened that way.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("none.db")));
}

// Attached once for the merge: the master stays attached from one table to
// the next with the connection reading as the master's own does, and goes,
// its settings back, when the attachment ends; a DETACH an open transaction
// refuses is told.
TEST(SyncDatabaseSetWrite, TheMasterStaysAttachedUntilTheAttachmentEnds)
{
    QTemporaryDir dir;
    SqliteConnection main;
    ASSERT_TRUE(main.open(dir.filePath("main.sqlite")));
    ASSERT_TRUE(main.exec("CREATE TABLE Tag (" + kTagColumns + ")"));
    const QString path = dir.filePath("master.db");
    {
        SqliteConnection master;
        ASSERT_TRUE(master.open(path));
        ASSERT_TRUE(master.exec("CREATE TABLE Tag (" + kTagColumns + ")"));
    }
    const auto attachedNames = [&main] {
        SqliteResult r;
        EXPECT_TRUE(main.run(
            "SELECT name FROM pragma_database_list WHERE name NOT IN ('main', 'temp')", {}, &r));
        QStringList out;
        for (const QVariantMap &row : r.rows)
            out << row.value("name").toString();
        return out;
    };
    const int defensive = setting(main, SQLITE_DBCONFIG_DEFENSIVE);
    const int trusted = setting(main, SQLITE_DBCONFIG_TRUSTED_SCHEMA);
    const int views = setting(main, SQLITE_DBCONFIG_ENABLE_VIEW);
    // While attached the three read 1, 0 and 0. Had they started so, settings put back could not
    // be told from settings never changed.
    ASSERT_TRUE(defensive == 0 && trusted == 1 && views == 1) << "SQLite's defaults";

    SyncDatabaseSetWrite::Attachment attachment;
    EXPECT_FALSE(attachment.isAttached(main));
    // The second round meets a master attached already; another ATTACH under the same name would
    // be refused by SQLite.
    for (int table = 0; table < 2; ++table) {
        EXPECT_EQ(
            SyncDatabaseSetWrite::formFor(main, attachment, path, tagTable()), Form::Together);
        EXPECT_TRUE(attachment.isAttached(main));
        EXPECT_EQ(attachedNames(), QStringList { "tovra_master" }) << "attached once";
        EXPECT_EQ(setting(main, SQLITE_DBCONFIG_DEFENSIVE), 1);
        EXPECT_EQ(setting(main, SQLITE_DBCONFIG_TRUSTED_SCHEMA), 0);
        EXPECT_EQ(setting(main, SQLITE_DBCONFIG_ENABLE_VIEW), 0);
    }
    // A transaction that has read the file holds it.
    ASSERT_TRUE(main.exec("BEGIN; SELECT count(*) FROM tovra_master.Tag"));
    // SQLite does not detach a database an open transaction is using. The settings need no detach,
    // so they have to be back even though end answers false.
    EXPECT_FALSE(attachment.end(main));
    EXPECT_EQ(setting(main, SQLITE_DBCONFIG_DEFENSIVE), defensive) << "the settings are back";
    EXPECT_EQ(setting(main, SQLITE_DBCONFIG_TRUSTED_SCHEMA), trusted);
    EXPECT_EQ(setting(main, SQLITE_DBCONFIG_ENABLE_VIEW), views);
    // The COMMIT has to come first, as it lets go of the file; the name must then be free for the
    // next attachment.
    ASSERT_TRUE(main.exec("COMMIT; DETACH tovra_master"));

    SyncDatabaseSetWrite::Attachment again;
    EXPECT_EQ(SyncDatabaseSetWrite::formFor(main, again, path, tagTable()), Form::Together);
    EXPECT_TRUE(again.end(main));
    EXPECT_TRUE(attachedNames().isEmpty());
    EXPECT_FALSE(again.isAttached(main));
    EXPECT_EQ(setting(main, SQLITE_DBCONFIG_DEFENSIVE), defensive);
    EXPECT_EQ(setting(main, SQLITE_DBCONFIG_TRUSTED_SCHEMA), trusted);
    EXPECT_EQ(setting(main, SQLITE_DBCONFIG_ENABLE_VIEW), views);
}

} // namespace
