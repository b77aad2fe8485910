#include "sqlite/SqliteConnection.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SqliteConnectionTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    SqliteConnection db;
    void SetUp() override
    {
        ASSERT_TRUE(db.open(dir.filePath("t.sqlite")));
        ASSERT_TRUE(db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b TEXT UNIQUE)"));
    }
    QVariant roundTrip(const QVariant &value)
    {
        SqliteResult r;
        EXPECT_TRUE(db.run("SELECT ?1 AS v", QVariantList { value }, &r))
            << db.errorText().toStdString();
        return r.rows.value(0).value("v");
    }
};

struct BindCase
{
    const char *name;
    QVariant in;
    QVariant out;
};

class SqliteBind : public SqliteConnectionTest, public testing::WithParamInterface<BindCase>
{
};

TEST_P(SqliteBind, ValueComesBackAsStored)
{
    const QVariant got = roundTrip(GetParam().in);
    EXPECT_EQ(got, GetParam().out);
    EXPECT_EQ(got.metaType(), GetParam().out.metaType());
}

INSTANTIATE_TEST_SUITE_P(Types, SqliteBind,
    testing::Values(BindCase { "Null", QVariant(), QVariant() },
        BindCase { "Int64Max", QVariant(qint64(9223372036854775807LL)),
            QVariant(qint64(9223372036854775807LL)) },
        BindCase { "IntWidens", QVariant(int(-7)), QVariant(qint64(-7)) },
        BindCase { "BoolTrueIsOne", QVariant(true), QVariant(qint64(1)) },
        BindCase { "BoolFalseIsZero", QVariant(false), QVariant(qint64(0)) },
        BindCase { "Double", QVariant(2.5), QVariant(2.5) },
        BindCase { "TextUnicode", QVariant(QString::fromUtf8("Grüße ✓ ^;")),
            QVariant(QString::fromUtf8("Grüße ✓ ^;")) },
        BindCase { "EmptyTextIsNotNull", QVariant(QString("")), QVariant(QString("")) },
        BindCase { "NullStringIsEmptyText", QVariant(QString()), QVariant(QString("")) },
        BindCase {
            "BlobWithZeroByte", QVariant(QByteArray("a\0b", 3)), QVariant(QByteArray("a\0b", 3)) },
        BindCase { "DateTimeWallClock",
            QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 5, 1, 7), Qt::UTC)),
            QVariant(QString("2024-02-29 23:05:01.007")) },
        BindCase { "Date", QVariant(QDate(2024, 3, 1)), QVariant(QString("2024-03-01")) }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(SqliteConnectionTest, NamedParametersWithOrWithoutSigil)
{
    SqliteResult r;
    ASSERT_TRUE(db.runNamed(
        "INSERT INTO t (a, b) VALUES (:a, @b)", QVariantMap { { "a", 1 }, { "@b", "x" } }, &r));
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.lastInsertRowId, 1);
    EXPECT_FALSE(db.runNamed("SELECT :a", QVariantMap { { "missing", 1 } }));
    EXPECT_EQ(db.errorText(), "no parameter named missing");
}

TEST_F(SqliteConnectionTest, BoundTextStaysData)
{
    const QString hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(db.run("INSERT INTO t (b) VALUES (?)", { hostile }));
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT b FROM t", QVariantList(), &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0]["b"].toString(), hostile);
}

TEST_F(SqliteConnectionTest, LaterColumnOfSameNameWins)
{
    ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (1, 'low')"));
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT *, upper(b) AS b, a + 1 AS Next FROM t", QVariantList(), &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0]["b"].toString(), "LOW");
    EXPECT_EQ(r.rows[0]["Next"].toLongLong(), 2);
    EXPECT_EQ(r.rows[0].size(), 4); // id, a, b, Next
}

struct FailCase
{
    const char *name;
    const char *sql;
    const char *message;
    int values = 0;
};

class SqliteFailure : public SqliteConnectionTest, public testing::WithParamInterface<FailCase>
{
};

TEST_P(SqliteFailure, ReportsSqliteText)
{
    ASSERT_TRUE(db.run("INSERT INTO t (b) VALUES ('dup')"));
    EXPECT_FALSE(db.run(GetParam().sql, QVariantList(GetParam().values, QVariant(1))));
    EXPECT_EQ(db.errorText().toStdString(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Errors, SqliteFailure,
    testing::Values(FailCase { "Syntax", "SELEKT 1", "near \"SELEKT\": syntax error" },
        FailCase { "NoTable", "SELECT * FROM nowhere", "no such table: nowhere" },
        FailCase { "Unique", "INSERT INTO t (b) VALUES ('dup')", "UNIQUE constraint failed: t.b" },
        FailCase {
            "TwoStatements", "SELECT 1; DELETE FROM t", "more than one statement in one call" },
        FailCase { "TooManyValues", "SELECT ?", "2 values for 1 parameters", 2 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(SqliteConnectionClosed, StatementsFailWithReason)
{
    QTemporaryDir dir;
    SqliteConnection db;
    EXPECT_FALSE(db.open(dir.filePath("missing/dir/x.sqlite")));
    EXPECT_FALSE(db.run("SELECT 1"));
    EXPECT_EQ(db.errorText(), "unable to open database file");

    SqliteConnection fine;
    ASSERT_TRUE(fine.open(dir.filePath("ok.sqlite")));
    fine.close();
    EXPECT_FALSE(fine.run("SELECT 1"));
    EXPECT_EQ(fine.errorText(), "database connection is not open");
}

} // namespace
