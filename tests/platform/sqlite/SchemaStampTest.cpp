/*
 * Checks when a schema stamp written into an SQLite file still holds. Each parameterised case
 * builds a one-table file, stamps it, may change it through a separate connection, then reopens it
 * and compares the answer with the one the case expects. The last two tests need no such case: one
 * pins the digest format, the other tries a file that is not a database.
 */
#include "sqlite/SchemaStamp.h"

#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Only digested, never run as SQL, so it need not match byte for byte the CREATE TABLE that the
// test executes.
const QByteArray kSchema
    = SchemaStamp::digest("CREATE TABLE Notes (id INTEGER PRIMARY KEY, title TEXT);");
constexpr int kVersion = 5;

struct StampCase
{
    const char *name;
    const char *change; // run through another connection after the stamp
    bool holds;
    // These two defaults equal what was stamped; a case overrides one to ask about a different
    // schema text or version, such as 6 against a stamp of 5.
    QByteArray checkedAgainst = kSchema;
    int version = kVersion;
};

class SchemaStampTest : public testing::TestWithParam<StampCase>
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("main.sqlite"); }
    // Opens its own connection and closes it on return. A failed ASSERT here leaves only this
    // helper; the calling test carries on.
    void exec(const char *sql)
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(path()));
        ASSERT_TRUE(db.exec(QString::fromLatin1(sql))) << db.errorText().toStdString();
    }
};

TEST_P(SchemaStampTest, HoldsUntilTheSchemaOrWhatItWasCheckedAgainstChanges)
{
    const StampCase &c = GetParam();
    exec("CREATE TABLE Notes (id INTEGER PRIMARY KEY, title TEXT)");
    {
        // The scope ends this connection before the change runs, so the later check can rely only
        // on what the file holds.
        SqliteConnection db;
        ASSERT_TRUE(db.open(path()));
        EXPECT_FALSE(SchemaStamp::holds(db, kSchema, kVersion)) << "a file nobody stamped";
        ASSERT_TRUE(SchemaStamp::write(db, kSchema, kVersion));
    }
    // An empty string means no change, so the file is just reopened.
    if (*c.change)
        exec(c.change);
    SqliteConnection db;
    ASSERT_TRUE(db.open(path()));
    EXPECT_EQ(SchemaStamp::holds(db, c.checkedAgainst, c.version), c.holds);
}

INSTANTIATE_TEST_SUITE_P(Changes, SchemaStampTest,
    testing::Values(StampCase { "Nothing", "", true },
        StampCase {
            "Rows", "INSERT INTO Notes (title) VALUES ('a'); UPDATE Notes SET title = 'b'", true },
        StampCase { "IndexMade", "CREATE INDEX idxTitle ON Notes (title)", false },
        StampCase { "ColumnAdded", "ALTER TABLE Notes ADD COLUMN colour INTEGER", false },
        StampCase { "TableDropped", "DROP TABLE Notes", false },
        StampCase { "Vacuumed", "VACUUM", false },
        StampCase { "UserVersionSetByHand", "PRAGMA user_version = 7", false },
        StampCase { "OtherSchemaText", "", false,
            SchemaStamp::digest("CREATE TABLE Notes (id INTEGER PRIMARY KEY);") },
        StampCase { "OtherVersion", "", false, kSchema, kVersion + 1 }),
    [](const testing::TestParamInfo<StampCase> &info) { return std::string(info.param.name); });

TEST(SchemaStamp, DigestIsTheHexSha1OfTheText)
{
    // What CMake's file(SHA1) gives for the same bytes.
    EXPECT_EQ(SchemaStamp::digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(SchemaStamp, AFileThatIsNoDatabaseHoldsNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("main.sqlite");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 3700 bytes, well past SQLite's 100-byte header; an empty file would instead count as a new,
    // valid database.
    file.write(QByteArray("not a database, but somebody's notes ").repeated(100));
    file.close();
    SqliteConnection db;
    db.open(path); // SQLite may open it and fail at the first read
    EXPECT_FALSE(SchemaStamp::holds(db, kSchema, kVersion));
    EXPECT_FALSE(SchemaStamp::write(db, kSchema, kVersion));
}

} // namespace
