#include "sqlite/SqliteConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>
#include <thread>
#include <utility>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Members are destroyed in reverse order, so db goes before the temporary directory that holds its
// file is deleted. Keep dir declared first.
class SqliteConnectionTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    SqliteConnection db;
    void SetUp() override
    {
        ASSERT_TRUE(db.open(dir.filePath("t.sqlite")));
        // Column a has no declared type, so SQLite applies no conversion to what is stored in it.
        // The id column is an alias of the rowid, which lets tests choose the value
        // lastInsertRowId reports, and b is there to break a UNIQUE constraint.
        ASSERT_TRUE(db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b TEXT UNIQUE)"));
    }
    // Sends one value through binding and reading without a table, so no column affinity can alter
    // it. If the statement fails, value(0) on the empty list gives an empty map and the result is
    // an invalid QVariant, not a crash.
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
    // QVariant compares numbers across types, so int -7 equals qint64 -7. Only the type check
    // shows that the value came back widened.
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
        BindCase {
            "AsciiText", QVariant(QString("Note title 7")), QVariant(QString("Note title 7")) },
        BindCase { "LongAsciiText", QVariant(QString(300, QChar('x'))),
            QVariant(QString(300, QChar('x'))) },
        BindCase { "ZeroCharInText", QVariant(QString::fromUtf16(u"a\0b", 3)),
            QVariant(QString::fromUtf16(u"a\0b", 3)) },
        BindCase { "UnicodeAfterAscii", QVariant(QString("abc") + QChar(0x4E2D)),
            QVariant(QString("abc") + QChar(0x4E2D)) },
        BindCase { "EmptyTextIsNotNull", QVariant(QString("")), QVariant(QString("")) },
        BindCase { "NullStringIsEmptyText", QVariant(QString()), QVariant(QString("")) },
        BindCase {
            "BlobWithZeroByte", QVariant(QByteArray("a\0b", 3)), QVariant(QByteArray("a\0b", 3)) },
        BindCase { "DateTimeWallClock",
            QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 5, 1, 7), Qt::UTC)),
            QVariant(QString("2024-02-29 23:05:01.007")) },
        BindCase { "Date", QVariant(QDate(2024, 3, 1)), QVariant(QString("2024-03-01")) },
        BindCase { "Time", QVariant(QTime(7, 5, 9)), QVariant(QString("07:05:09")) },
        BindCase { "EnumIsItsNumber", QVariant::fromValue(Qt::Checked), QVariant(qint64(2)) },
        BindCase { "UnsignedAtInt64Max", QVariant(quint64(std::numeric_limits<qint64>::max())),
            QVariant(qint64(std::numeric_limits<qint64>::max())) }),
    [](const auto &row) { return std::string(row.param.name); });

// The message is compared in full, so a change of wording in the connection has to be made here
// too.
struct UnboundCase
{
    const char *name;
    QVariant value;
    const char *message;
};

class SqliteUnbindable : public SqliteConnectionTest,
                         public testing::WithParamInterface<UnboundCase>
{
};

// Qt would turn each of these into some text; none of them is stored.
TEST_P(SqliteUnbindable, FailsNamingTheTypeNotTheValue)
{
    EXPECT_FALSE(db.run("INSERT INTO t (a) VALUES (?)", { GetParam().value }));
    EXPECT_EQ(db.errorText().toStdString(), GetParam().message);
    // A refused value must not leave a row with NULL in its place, so the table has to be still
    // empty.
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT COUNT(*) AS n FROM t", {}, &r));
    EXPECT_EQ(r.rows.value(0).value("n").toInt(), 0);
}

// Several values contain "secret": since the whole message is compared, an error that quoted the
// value would fail. The unsigned case is the far side of UnsignedAtInt64Max above, where the
// largest signed value still binds.
INSTANTIATE_TEST_SUITE_P(Types, SqliteUnbindable,
    testing::Values(UnboundCase { "List", QVariantList { 1, "secret" },
                        "cannot bind a value of type QVariantList" },
        UnboundCase {
            "Map", QVariantMap { { "k", "secret" } }, "cannot bind a value of type QVariantMap" },
        UnboundCase {
            "StringList", QStringList { "secret" }, "cannot bind a value of type QStringList" },
        UnboundCase { "Uuid", QVariant(QUuid::createUuid()), "cannot bind a value of type QUuid" },
        UnboundCase { "Url", QVariant(QUrl("https://example.org/secret")),
            "cannot bind a value of type QUrl" },
        UnboundCase { "Point", QVariant(QPoint(1, 2)), "cannot bind a value of type QPoint" },
        UnboundCase { "UnsignedBeyondInt64", QVariant(std::numeric_limits<quint64>::max()),
            "unsigned value beyond the 64-bit integer range" }),
    [](const auto &row) { return std::string(row.param.name); });

struct NamedFailCase
{
    const char *name;
    const char *sql;
    QVariantMap values;
    const char *message;
};

class SqliteNamedFailure : public SqliteConnectionTest,
                           public testing::WithParamInterface<NamedFailCase>
{
};

// Row 1 is the one the UPDATE statements would change, so finding 'kept' in it afterwards proves
// that the check on names came before execution.
TEST_P(SqliteNamedFailure, EveryParameterGetsExactlyOneValue)
{
    ASSERT_TRUE(db.run("INSERT INTO t (id, a) VALUES (1, 'kept')"));
    EXPECT_FALSE(db.runNamed(GetParam().sql, GetParam().values));
    EXPECT_EQ(db.errorText().toStdString(), GetParam().message);
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT a FROM t", {}, &r));
    EXPECT_EQ(r.rows.value(0).value("a").toString(), "kept") << "the statement did not run";
}

// The keys "a" and ":a" are different in the map but mean the same parameter, hence the error for
// a double value. In the last case :a takes number 1 and the bare ? number 2, so the message can
// name it only by its position.
INSTANTIATE_TEST_SUITE_P(Named, SqliteNamedFailure,
    testing::Values(NamedFailCase { "MissingValue", "UPDATE t SET a = :a WHERE id = :id",
                        { { "a", "x" } }, "no value for parameter :id" },
        NamedFailCase { "UnknownName", "UPDATE t SET a = :a", { { "a", "x" }, { "missing", 1 } },
            "no parameter named missing" },
        NamedFailCase { "SameParameterTwice", "UPDATE t SET a = :a",
            { { "a", "x" }, { ":a", "y" } }, "parameter :a given more than once" },
        NamedFailCase { "NamelessOneLeft", "UPDATE t SET a = :a WHERE id = ?", { { "a", "x" } },
            "no value for parameter 2" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(SqliteConnectionTest, NumberedParametersCountToTheHighest)
{
    SqliteResult r;
    // SQLite counts parameters up to the highest number used. With ?3 and ?1 that is 3, so a value
    // for the unused ?2 must be passed as well, and a list of one is refused.
    ASSERT_TRUE(db.run("SELECT ?3 AS c, ?1 AS a", { 1, 2, 3 }, &r)) << db.errorText().toStdString();
    EXPECT_EQ(r.rows.value(0).value("c").toInt(), 3);
    EXPECT_EQ(r.rows.value(0).value("a").toInt(), 1);
    EXPECT_FALSE(db.run("SELECT ?3 AS c, ?1 AS a", { 1 }));
    EXPECT_EQ(db.errorText(), "1 values for 3 parameters");
}

// The ? has no value, which for an ordinary statement is the error "0 values for 1 parameters".
// EXPLAIN is exempt, since it describes the plan and does not look anything up.
TEST_F(SqliteConnectionTest, ExplainRunsWithoutItsValues)
{
    SqliteResult r;
    EXPECT_TRUE(db.run("EXPLAIN QUERY PLAN SELECT * FROM t WHERE b = ?", {}, &r))
        << db.errorText().toStdString();
    EXPECT_FALSE(r.rows.isEmpty());
}

// Expected figures for one statement; lastInsertRowId is 0 when the statement inserts nothing.
struct CountCase
{
    const char *name;
    const char *sql;
    int changes;
    qint64 lastInsertRowId;
};

class SqliteCounts : public SqliteConnectionTest, public testing::WithParamInterface<CountCase>
{
};

// An insert runs first, so the connection holds a change count of 1 and the
// rowid 5 that a statement setting neither would otherwise report.
TEST_P(SqliteCounts, AreThoseOfTheStatementItself)
{
    ASSERT_TRUE(db.run("INSERT INTO t (id, a) VALUES (5, 1)"));
    SqliteResult r;
    ASSERT_TRUE(db.run(GetParam().sql, {}, &r)) << db.errorText().toStdString();
    EXPECT_EQ(r.changes, GetParam().changes);
    EXPECT_EQ(r.lastInsertRowId, GetParam().lastInsertRowId);
}

// The table holds only row 5 at this point, so UpdateOne changes one row and the statements for id
// 99 match none. InsertTwo adds 8 and 9 and reports the last of them.
INSTANTIATE_TEST_SUITE_P(Statements, SqliteCounts,
    testing::Values(CountCase { "Select", "SELECT * FROM t", 0, 0 },
        CountCase { "CreateTable", "CREATE TABLE u (x)", 0, 0 },
        CountCase { "Pragma", "PRAGMA user_version = 3", 0, 0 },
        CountCase { "UpdateOne", "UPDATE t SET a = 2", 1, 0 },
        CountCase { "UpdateNone", "UPDATE t SET a = 2 WHERE id = 99", 0, 0 },
        CountCase { "DeleteNone", "DELETE FROM t WHERE id = 99", 0, 0 },
        CountCase { "InsertTwo", "INSERT INTO t (id) VALUES (8), (9)", 2, 9 }),
    [](const auto &row) { return std::string(row.param.name); });

// The result's lastInsertRowId is cleared for an UPDATE, but SQLite's own function belongs to the
// connection and keeps the 7. Clearing the one must not disturb the other.
TEST_F(SqliteConnectionTest, SqlLastInsertRowIdStillSeesTheEarlierInsert)
{
    ASSERT_TRUE(db.run("INSERT INTO t (id, a) VALUES (7, 1)"));
    ASSERT_TRUE(db.run("UPDATE t SET a = 2"));
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT last_insert_rowid() AS id", {}, &r));
    EXPECT_EQ(r.rows.value(0).value("id").toLongLong(), 7);
}

TEST_F(SqliteConnectionTest, NamedParametersWithOrWithoutSigil)
{
    SqliteResult r;
    // The key "a" finds :a without its sigil, while "@b" matches in full. The table is empty, so
    // the new row gets id 1.
    ASSERT_TRUE(db.runNamed(
        "INSERT INTO t (a, b) VALUES (:a, @b)", QVariantMap { { "a", 1 }, { "@b", "x" } }, &r));
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.lastInsertRowId, 1);
    EXPECT_FALSE(db.runNamed("SELECT :a", QVariantMap { { "missing", 1 } }));
    EXPECT_EQ(db.errorText(), "no parameter named missing");
}

TEST_F(SqliteConnectionTest, BoundTextStaysData)
{
    // Spliced into the SQL, the quote would end the literal and the rest would run as a statement.
    // Bound, the text has to come back unchanged.
    const QString hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(db.run("INSERT INTO t (b) VALUES (?)", { hostile }));
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT b FROM t", QVariantList(), &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0]["b"].toString(), hostile);
}

// A column of one statement's row bound into another keeps its stored type
// and bytes, also from another file.
TEST_F(SqliteConnectionTest, ColumnOfAnotherStatementBindsAsStored)
{
    SqliteConnection other;
    ASSERT_TRUE(other.open(dir.filePath("other.sqlite")));
    ASSERT_TRUE(other.exec("CREATE TABLE s (i, r, x, bl, n)"));
    ASSERT_TRUE(other.run("INSERT INTO s VALUES (?, ?, ?, ?, ?)",
        { qint64(1) << 40, 2.5, QString::fromUtf8("\u00e9t\u00e9"), QByteArray("\x00\x01", 2),
            QVariant() }));
    SqliteStatement read = other.prepare("SELECT i, r, x, bl, n FROM s");
    ASSERT_EQ(read.step(), SqliteStatement::Step::Row);
    SqliteStatement copy = db.prepare("SELECT typeof(?1) AS t1, ?1 AS v1, typeof(?2) AS t2, "
                                      "?2 AS v2, typeof(?3) AS t3, ?3 AS v3, typeof(?4) AS t4, "
                                      "?4 AS v4, typeof(?5) AS t5");
    for (int c = 0; c < 5; ++c)
        ASSERT_TRUE(copy.bindColumnOf(c + 1, read, c)) << copy.error().message.toStdString();
    QList<QVariantMap> rows;
    ASSERT_TRUE(copy.readAll(&rows));
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &row = rows.first();
    EXPECT_EQ(row.value("t1"), "integer");
    EXPECT_EQ(row.value("v1").toLongLong(), qint64(1) << 40);
    EXPECT_EQ(row.value("t2"), "real");
    EXPECT_EQ(row.value("v2").toDouble(), 2.5);
    EXPECT_EQ(row.value("t3"), "text");
    EXPECT_EQ(row.value("v3").toString(), QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_EQ(row.value("t4"), "blob");
    EXPECT_EQ(row.value("v4").toByteArray(), QByteArray("\x00\x01", 2));
    EXPECT_EQ(row.value("t5"), "null");
}

// Bytes kept from a cell and bound without a copy give what bindColumnOf
// gives for that cell; an empty text or blob stays one even from a null view
// (SQLite binds NULL for a null pointer).
TEST_F(SqliteConnectionTest, KeptBytesBindAsTheCellTheyCameFrom)
{
    ASSERT_TRUE(db.exec("CREATE TABLE s (v)"));
    ASSERT_TRUE(db.exec("INSERT INTO s VALUES (''), (x''), ('\u00e9t\u00e9'), (x'0001'), "
                        "(CAST('a' || char(0) || 'b' AS TEXT)), (1), (2.5), (NULL)"));
    SqliteStatement read = db.prepare("SELECT v FROM s ORDER BY rowid");
    SqliteStatement check = db.prepare("SELECT typeof(?1), hex(?1), typeof(?2), hex(?2)");
    int rows = 0;
    while (read.step() == SqliteStatement::Step::Row) {
        SCOPED_TRACE(rows);
        ++rows;
        const int type = read.columnType(0);
        const QByteArray kept
            = (type == SQLITE_BLOB ? read.columnBlobBytes(0) : read.columnTextBytes(0))
                  .toByteArray();
        if (type == SQLITE_TEXT)
            ASSERT_TRUE(check.bindTextBytes(1, kept));
        else if (type == SQLITE_BLOB)
            ASSERT_TRUE(check.bindBlobBytes(1, kept));
        else
            ASSERT_TRUE(check.bindColumnOf(1, read, 0));
        ASSERT_TRUE(check.bindColumnOf(2, read, 0));
        ASSERT_EQ(check.step(), SqliteStatement::Step::Row);
        EXPECT_EQ(check.columnText(0), check.columnText(2));
        EXPECT_EQ(check.columnText(1), check.columnText(3));
        check.reset();
    }
    EXPECT_EQ(rows, 8);
    const struct
    {
        bool blob;
        QByteArrayView bytes;
        const char *type;
    } empties[] = { { false, {}, "text" }, { false, QByteArrayView(""), "text" },
        { true, {}, "blob" }, { true, QByteArrayView(""), "blob" } };
    SqliteStatement typed = db.prepare("SELECT typeof(?1), length(?1)");
    for (const auto &e : empties) {
        ASSERT_TRUE(e.blob ? typed.bindBlobBytes(1, e.bytes) : typed.bindTextBytes(1, e.bytes));
        ASSERT_EQ(typed.step(), SqliteStatement::Step::Row);
        EXPECT_EQ(typed.columnText(0), e.type);
        EXPECT_EQ(typed.columnInt64(1), 0);
        typed.reset();
    }
}

// A function defined for direct use answers the connection's own
// statements, and a schema cannot reach it: not from a view, a trigger, an
// index or a default, whatever the file says.
TEST_F(SqliteConnectionTest, ADirectFunctionAnswersStatementsButNoSchema)
{
    const auto twice = [](sqlite3_context *context, int, sqlite3_value **args) {
        sqlite3_result_int64(context, 2 * sqlite3_value_int64(args[0]));
    };
    ASSERT_TRUE(db.defineDirectFunction("tovra_twice", 1, twice));
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT tovra_twice(?) AS v", { 21 }, &r)) << db.errorText().toStdString();
    EXPECT_EQ(r.rows.value(0).value("v").toLongLong(), 42);

    ASSERT_TRUE(db.exec("INSERT INTO t (a, b) VALUES (1, 'x')"));
    const char *schemaUses[] = {
        "CREATE VIEW v AS SELECT tovra_twice(a) AS a FROM t; SELECT * FROM v",
        "CREATE TABLE log (a); CREATE TRIGGER tr AFTER UPDATE ON t BEGIN "
        "INSERT INTO log VALUES (tovra_twice(NEW.a)); END; UPDATE t SET a = 2",
        "CREATE INDEX ix ON t (tovra_twice(a))",
        "CREATE TABLE d (a, b DEFAULT (tovra_twice(3))); INSERT INTO d (a) VALUES (1)",
    };
    for (const char *sql : schemaUses) {
        SCOPED_TRACE(sql);
        ASSERT_TRUE(db.exec("SAVEPOINT s"));
        EXPECT_FALSE(db.exec(sql));
        EXPECT_TRUE(db.errorText().contains("unsafe use of tovra_twice"))
            << db.errorText().toStdString();
        ASSERT_TRUE(db.exec("ROLLBACK TO s; RELEASE s"));
    }
    SqliteConnection closed;
    EXPECT_FALSE(closed.defineDirectFunction("tovra_twice", 1, twice));
}

#if defined(__x86_64__)
// The upper halves of the vector registers in use (XINUSE, bit 2), or -1
// where the processor does not tell.
int upperHalvesInUse()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xd, 1, &a, &b, &c, &d) || !(a & 4))
        return -1;
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & 4) ? 1 : 0;
}

// As code built for AVX that skips VZEROUPPER leaves them.
void dirtyUpperHalves()
{
    asm volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
}

TEST_F(SqliteConnectionTest, SqliteRunsWithTheUpperHalvesClearWhateverRanBefore)
{
    dirtyUpperHalves();
    if (upperHalvesInUse() != 1)
        GTEST_SKIP() << "the processor does not show its vector register state";
    const auto inUse = [](sqlite3_context *context, int, sqlite3_value **) {
        sqlite3_result_int(context, upperHalvesInUse());
    };
    ASSERT_TRUE(db.defineDirectFunction("tovra_upper_in_use", 0, inUse));
    const auto stored = [this] {
        SqliteResult r;
        EXPECT_TRUE(db.run("SELECT a FROM t WHERE b = 'x'", {}, &r));
        dirtyUpperHalves();
        return r.rows.value(0).value("a").toInt();
    };

    dirtyUpperHalves();
    ASSERT_TRUE(db.exec("INSERT INTO t (a, b) VALUES (tovra_upper_in_use(), 'x')"));
    EXPECT_EQ(stored(), 0) << "exec";

    SqliteStatement update = db.prepare("UPDATE t SET a = a + 10 + tovra_upper_in_use()");
    ASSERT_TRUE(update.isValid());
    dirtyUpperHalves();
    ASSERT_EQ(update.step(), SqliteStatement::Step::Done);
    EXPECT_EQ(stored(), 10) << "step";

    SqliteResult r;
    dirtyUpperHalves();
    ASSERT_TRUE(db.run("SELECT tovra_upper_in_use() AS v", {}, &r));
    EXPECT_EQ(r.rows.value(0).value("v").toInt(), 0) << "run";
}
#endif

TEST_F(SqliteConnectionTest, LaterColumnOfSameNameWins)
{
    ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (1, 'low')"));
    SqliteResult r;
    // The query yields five columns, id, a, b, b and Next, but a row is a map keyed by name. The
    // second b replaces the first, which leaves four entries.
    ASSERT_TRUE(db.run("SELECT *, upper(b) AS b, a + 1 AS Next FROM t", QVariantList(), &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0]["b"].toString(), "LOW");
    EXPECT_EQ(r.rows[0]["Next"].toLongLong(), 2);
    EXPECT_EQ(r.rows[0].size(), 4); // id, a, b, Next
}

// A maker's column is made from the stored value as the row is (the last
// column of its name, as a row keeps it); the others and a name the
// statement lacks change nothing. Kept statements make theirs each run.
TEST_F(SqliteConnectionTest, MakersMakeTheirColumnsAsEachRowIsMade)
{
    ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (1, 'low'), (2, NULL)"));
    SqliteReading reading;
    reading.makers = {
        { "b", [](const QVariant &v) { return QVariant(v.toString() + "!"); } },
        { "Shown", [](const QVariant &v) { return QVariant(v.isNull() ? -1 : v.toInt() * 10); } },
        { "Missing", [](const QVariant &) { return QVariant("never"); } },
    };
    const QString sql = "SELECT *, a AS Shown, upper(b) AS b FROM t ORDER BY id";
    for (int run = 0; run < 2; ++run) {
        SqliteResult r;
        ASSERT_TRUE(db.runCached(sql, {}, &r, &reading));
        ASSERT_EQ(r.rows.size(), 2);
        EXPECT_EQ(r.rows[0]["b"], QVariant("LOW!"));
        EXPECT_EQ(r.rows[1]["b"], QVariant("!"));
        EXPECT_EQ(r.rows[0]["Shown"], QVariant(10));
        EXPECT_EQ(r.rows[1]["a"], QVariant(qint64(2)));
        EXPECT_FALSE(r.rows[0].contains("Missing"));
        EXPECT_EQ(r.rows[0].size(), 4); // id, a, b, Shown
    }
    SqliteResult plain;
    ASSERT_TRUE(db.runCached(sql, {}, &plain));
    EXPECT_EQ(plain.rows[0]["b"], QVariant("LOW"));
    EXPECT_EQ(plain.rows[0]["Shown"], QVariant(qint64(1)));
}

// A text maker is handed a text's stored UTF-8 bytes (the empty text too); a
// NULL of its column goes to the column's maker, and a number of a column
// with no column maker stays as stored.
TEST_F(SqliteConnectionTest, TextMakersGetStoredTextsAndColumnMakersTheRest)
{
    ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (1, 'j\u00fcr'), (2, NULL), (3, '')"));
    SqliteReading reading;
    reading.makers
        = { { "b", [](const QVariant &v) { return QVariant(v.isNull() ? "null" : "?"); } } };
    reading.textMakers = {
        { "b", [](QByteArrayView utf8) { return QVariant(utf8.toByteArray() + '|'); } },
        { "a", [](QByteArrayView) { return QVariant("text"); } },
    };
    SqliteResult r;
    ASSERT_TRUE(db.runCached("SELECT a, b FROM t ORDER BY id", {}, &r, &reading));
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[0]["b"], QVariant(QByteArray("j\xc3\xbcr|")));
    EXPECT_EQ(r.rows[1]["b"], QVariant("null"));
    EXPECT_EQ(r.rows[2]["b"], QVariant(QByteArray("|")));
    EXPECT_EQ(r.rows[0]["a"], QVariant(qint64(1)));
}

// A sharing read gives the rows as stored now: a row read again unchanged
// is the last run's (shared), a changed one, a caller's change to its copy,
// another sharedUnder or another statement's bound leave nothing stale.
TEST_F(SqliteConnectionTest, SharedRowsAreOnlyThoseReadAgainUnchanged)
{
    ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    SqliteReading reading;
    reading.makers
        = { { "Shown", [](const QVariant &v) { return QVariant(v.toLongLong() * 10); } } };
    reading.shareRepeatedRows = true;
    reading.sharedUnder = "A";
    const QString sql = "SELECT *, a AS Shown FROM t ORDER BY id";
    auto read = [&] {
        SqliteResult r;
        EXPECT_TRUE(db.runCached(sql, {}, &r, &reading)) << db.errorText().toStdString();
        return r.rows;
    };
    auto plain = [&] {
        SqliteResult r;
        EXPECT_TRUE(db.run("SELECT *, a * 10 AS Shown FROM t ORDER BY id", {}, &r));
        return r.rows;
    };
    QList<QVariantMap> first = read();
    ASSERT_EQ(first, plain());
    const QList<QVariantMap> again = read();
    ASSERT_EQ(again, plain());
    for (qsizetype i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].isSharedWith(first[i])) << i;

    first[0].insert("b", "changed by a caller");
    ASSERT_TRUE(db.run("UPDATE t SET b = 'TWO' WHERE a = 2"));
    const QList<QVariantMap> changed = read();
    EXPECT_EQ(changed, plain());
    EXPECT_EQ(changed[0].value("b"), QVariant("one"));
    EXPECT_FALSE(changed[1].isSharedWith(again[1]));
    EXPECT_TRUE(changed[2].isSharedWith(again[2]));

    reading.sharedUnder = "B";
    const QList<QVariantMap> under = read();
    EXPECT_EQ(under, plain());
    EXPECT_FALSE(under[2].isSharedWith(changed[2]));

    // Pages pulled one below the other meet none of their rows again.
    for (int i = 4; i < 60; ++i)
        ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (?, ?)", { i, QString::number(i) }));
    const QString below = "SELECT *, a AS Shown FROM t WHERE id < ? ORDER BY id DESC LIMIT 2";
    for (int bound = 61; bound > 0; bound -= 2) {
        for (int pass = 0; pass < 2; ++pass) {
            SqliteResult shared;
            SqliteResult expected;
            ASSERT_TRUE(db.runCached(below, { bound - pass }, &shared, &reading));
            ASSERT_TRUE(db.run("SELECT *, a * 10 AS Shown FROM t WHERE id < ? ORDER BY id DESC "
                               "LIMIT 2",
                { bound - pass }, &expected));
            ASSERT_EQ(shared.rows, expected.rows) << bound;
        }
    }
}

// A reading that shares only with a run bound alike: a page read again at
// the same bound meets its rows, one at another bound does not even where
// the two pages overlap, and neither does a run whose values were bound one
// by one (they are not known). The first run of a statement keeps its rows,
// later ones only when bound as the run before.
TEST_F(SqliteConnectionTest, RowsBoundAlikeAreSharedWithTheRunBeforeOnly)
{
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (?, ?)", { i, QString::number(i) }));
    SqliteReading reading;
    reading.shareRepeatedRows = true;
    reading.shareWhenBoundAlike = true;
    const QString sql = "SELECT * FROM t WHERE id < ? ORDER BY id DESC LIMIT 3";
    auto read = [&](int below) {
        SqliteResult r;
        SqliteResult plain;
        EXPECT_TRUE(db.runCached(sql, { below }, &r, &reading)) << db.errorText().toStdString();
        EXPECT_TRUE(db.run(sql, { below }, &plain));
        EXPECT_EQ(r.rows, plain.rows) << below;
        EXPECT_EQ(r.rows.size(), 3) << below;
        return r.rows;
    };
    const auto first = read(10); // ids 9, 8, 7
    const auto again = read(10);
    for (qsizetype i = 0; i < again.size(); ++i)
        EXPECT_TRUE(again[i].isSharedWith(first[i])) << i;
    const auto lower = read(9); // ids 8, 7, 6
    EXPECT_FALSE(lower[0].isSharedWith(again[1]));
    EXPECT_FALSE(lower[1].isSharedWith(again[2]));
    // Only a run bound as the one before keeps its rows for the next.
    const auto lowerAgain = read(9);
    EXPECT_FALSE(lowerAgain[0].isSharedWith(lower[0]));
    const auto lowerThird = read(9);
    for (qsizetype i = 0; i < lowerThird.size(); ++i)
        EXPECT_TRUE(lowerThird[i].isSharedWith(lowerAgain[i])) << i;

    SqliteStatement *st = db.cachedStatement(sql);
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(st->bind(1, 9));
    SqliteResult oneByOne;
    ASSERT_TRUE(st->run(&oneByOne, true, &reading));
    st->reset();
    st->clearBindings();
    ASSERT_EQ(oneByOne.rows, lower);
    EXPECT_FALSE(oneByOne.rows[0].isSharedWith(lowerThird[0]));
}

// A statement kept for its text holds nothing it was bound to once it has
// run: a picture's bytes are freed with the caller's last copy.
TEST_F(SqliteConnectionTest, AKeptStatementHoldsNoneOfTheValuesItRanWith)
{
    QByteArray picture(1 << 16, 'x');
    SqliteReading sharing;
    sharing.shareRepeatedRows = true;
    sharing.shareWhenBoundAlike = true;
    const SqliteReading *const readings[] = { nullptr, &sharing };
    for (const SqliteReading *reading : readings) {
        ASSERT_TRUE(db.runCached("INSERT INTO t (b) VALUES (?)", { picture }, nullptr, reading));
        ASSERT_TRUE(db.runCached("SELECT id FROM t WHERE b = ?", { picture }, nullptr, reading));
        SqliteResult r;
        ASSERT_TRUE(db.runCached("SELECT id FROM t WHERE b = ?", { picture }, &r, reading));
        EXPECT_EQ(r.rows.size(), 1);
        EXPECT_TRUE(picture.isDetached());
        ASSERT_TRUE(db.run("DELETE FROM t"));
    }
}

struct FailCase
{
    const char *name;
    const char *sql;
    const char *message;
    // How many parameters to bind, each with the integer 1; cases that leave it out bind none.
    int values = 0;
};

class SqliteFailure : public SqliteConnectionTest, public testing::WithParamInterface<FailCase>
{
};

TEST_P(SqliteFailure, ReportsSqliteText)
{
    // The Unique case needs this row to collide with.
    ASSERT_TRUE(db.run("INSERT INTO t (b) VALUES ('dup')"));
    // The parentheses matter: this constructor makes a list of that many copies, where braces
    // would make a list of two elements.
    EXPECT_FALSE(db.run(GetParam().sql, QVariantList(GetParam().values, QVariant(1))));
    EXPECT_EQ(db.errorText().toStdString(), GetParam().message);
}

// The count of values is checked in both directions, too many and too few. A second statement
// after the semicolon is an error and is not silently ignored.
INSTANTIATE_TEST_SUITE_P(Errors, SqliteFailure,
    testing::Values(FailCase { "Syntax", "SELEKT 1", "near \"SELEKT\": syntax error" },
        FailCase { "NoTable", "SELECT * FROM nowhere", "no such table: nowhere" },
        FailCase { "Unique", "INSERT INTO t (b) VALUES ('dup')", "UNIQUE constraint failed: t.b" },
        FailCase {
            "TwoStatements", "SELECT 1; DELETE FROM t", "more than one statement in one call" },
        FailCase { "TooManyValues", "SELECT ?", "2 values for 1 parameters", 2 },
        FailCase { "TooFewValues", "UPDATE t SET a = 1 WHERE b = ?", "0 values for 1 parameters" },
        FailCase { "OneOfTwo", "UPDATE t SET a = ? WHERE b = ?", "1 values for 2 parameters", 1 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(SqliteConnectionClosed, StatementsFailWithReason)
{
    QTemporaryDir dir;
    SqliteConnection db;
    // SQLite creates a missing file but not missing directories, so this open fails. Its text
    // stays available after the next failed run, while a connection closed on purpose reports that
    // it is not open.
    EXPECT_FALSE(db.open(dir.filePath("missing/dir/x.sqlite")));
    EXPECT_FALSE(db.run("SELECT 1"));
    EXPECT_EQ(db.errorText(), "unable to open database file");

    SqliteConnection fine;
    ASSERT_TRUE(fine.open(dir.filePath("ok.sqlite")));
    fine.close();
    EXPECT_FALSE(fine.run("SELECT 1"));
    EXPECT_EQ(fine.errorText(), "database connection is not open");
}

// sqlite3_open is lazy: a file that is not a database opens, and only the
// setup's first read finds out. That finding must outlive the close.
TEST(SqliteConnectionClosed, FailedSetupKeepsSqliteText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("garbage.sqlite");
    QFile garbage(path);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The bytes lack the header that SQLite expects at the start of a database. The close that
    // follows flushes them to disk before SQLite reads the file.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    SqliteConnection db;
    // The setup callback gets the connection while open is still at work. Its false return makes
    // the whole open fail and leaves the connection closed.
    EXPECT_FALSE(db.open(path, SqliteConnection::ReadWrite,
        [](SqliteConnection &c) { return c.run("PRAGMA page_count"); }));
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.errorText(), "file is not a database");
    // A run on the closed connection must repeat the first cause and not replace it with "database
    // connection is not open".
    EXPECT_FALSE(db.run("SELECT 1"));
    EXPECT_EQ(db.errorText(), "file is not a database");
}

} // namespace

namespace {

// A kept statement answers each run with that run's values and the table as
// it stands: after a failure, after its table was made anew with other
// columns, and without holding anything that keeps others from writing.
TEST_F(SqliteConnectionTest, KeptStatementAnswersEachRunAfresh)
{
    const QString insert = QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)");
    const QString select = QStringLiteral("SELECT * FROM t WHERE a >= ? ORDER BY id");
    ASSERT_TRUE(db.runCached(insert, { 1, "one" }));
    ASSERT_TRUE(db.runCached(insert, { 2, "two" }));
    // The unique text fails; the next run of the same text goes through.
    EXPECT_FALSE(db.runCached(insert, { 3, "two" }));
    EXPECT_TRUE(db.errorText().contains("UNIQUE")) << db.errorText().toStdString();
    ASSERT_TRUE(db.runCached(insert, { 3, "three" }));
    EXPECT_TRUE(db.errorText().isEmpty());
    // Values are never carried over from the run before.
    EXPECT_FALSE(db.runCached(select, {}));

    SqliteResult r;
    ASSERT_TRUE(db.runCached(select, { 2 }, &r));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.rows[0]["b"].toString(), "two");
    ASSERT_TRUE(db.runCached(select, { 3 }, &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0]["b"].toString(), "three");

    // Another connection writes between two runs.
    SqliteConnection other;
    ASSERT_TRUE(other.open(dir.filePath("t.sqlite")));
    ASSERT_TRUE(other.run("INSERT INTO t (a, b) VALUES (9, 'nine')"))
        << other.errorText().toStdString();
    ASSERT_TRUE(db.runCached(select, { 3 }, &r));
    EXPECT_EQ(r.rows.size(), 2);

    // The table made anew with another column: the kept text reads it.
    ASSERT_TRUE(db.exec("DROP TABLE t; CREATE TABLE t (id INTEGER PRIMARY KEY, a, c TEXT)"));
    ASSERT_TRUE(db.run("INSERT INTO t (a, c) VALUES (5, 'five')"));
    ASSERT_TRUE(db.runCached(select, { 0 }, &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0]["c"].toString(), "five");
    EXPECT_FALSE(r.rows[0].contains("b"));
    ASSERT_TRUE(db.exec("DROP TABLE t"));
    EXPECT_FALSE(db.runCached(select, { 0 }, &r));
    EXPECT_TRUE(db.errorText().contains("no such table")) << db.errorText().toStdString();
}

// The row keys a kept statement reuses from run to run follow its columns
// when the schema changes under it: a column added, one renamed in place.
TEST_F(SqliteConnectionTest, KeptStatementKeysFollowTheColumns)
{
    struct Change
    {
        const char *sql;
        QStringList keys;
        const char *holdsOne; // the key of the column first stored as 1
    };
    const QString select = QStringLiteral("SELECT * FROM t");
    ASSERT_TRUE(db.run("INSERT INTO t (a, b) VALUES (1, 'one')"));
    SqliteResult r;
    ASSERT_TRUE(db.runCached(select, {}, &r));
    ASSERT_EQ(r.rows.value(0).keys(), QStringList({ "a", "b", "id" }));
    for (const Change &change :
        { Change { "ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'x'", { "a", "b", "c", "id" }, "a" },
            Change { "ALTER TABLE t RENAME COLUMN a TO z", { "b", "c", "id", "z" }, "z" } }) {
        SCOPED_TRACE(change.sql);
        ASSERT_TRUE(db.exec(change.sql)) << db.errorText().toStdString();
        ASSERT_TRUE(db.runCached(select, {}, &r)) << db.errorText().toStdString();
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0].keys(), change.keys);
        EXPECT_EQ(r.rows[0].value(change.holdsOne).toInt(), 1);
    }
}

// Closing finalises the kept statements with the handle: the file is let go
// and a closed connection refuses them.
TEST_F(SqliteConnectionTest, ClosingDropsKeptStatements)
{
    ASSERT_TRUE(db.runCached("SELECT count(*) AS n FROM t"));
    db.close();
    EXPECT_FALSE(db.runCached("SELECT count(*) AS n FROM t"));
    ASSERT_TRUE(db.open(dir.filePath("t.sqlite")));
    SqliteResult r;
    ASSERT_TRUE(db.runCached("SELECT count(*) AS n FROM t", {}, &r));
    EXPECT_EQ(r.rows.value(0).value("n").toInt(), 0);
    SqliteConnection moved = std::move(db);
    ASSERT_TRUE(moved.runCached("SELECT count(*) AS n FROM t", {}, &r));
}

} // namespace

namespace {

// Texts that repeat down a column or take turns in it, across runs and
// across statements, come back each as it is stored: equal bytes only, never
// a near match, an empty text apart from NULL, a long text or one past a long
// one whole, a blob as its bytes.
TEST_F(SqliteConnectionTest, RepeatedTextsComeBackAsStored)
{
    const QString longText(200, u'x');
    const QString longOther = longText + QStringLiteral("y");
    const QList<QVariant> column { QStringLiteral("same"), QStringLiteral("same"),
        QStringLiteral("Same"), QStringLiteral("sam"), QString::fromUtf8("Grüße"),
        QString::fromUtf8("Grüße"), QString(""), QVariant(), QString(""), longText, longText,
        longOther, QStringLiteral("same"), QVariant(qint64(7)), QStringLiteral("7"),
        QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("ann"), QStringLiteral("bob"),
        QStringLiteral("bon"), QStringLiteral("bob"), QStringLiteral("ann"), QByteArray("b\0l", 3),
        QByteArray("b\0l", 3), QStringLiteral("ann") };
    for (const QVariant &value : column)
        ASSERT_TRUE(db.run("INSERT INTO t (a) VALUES (?)", { value }));

    for (const QString &select : { QStringLiteral("SELECT a FROM t ORDER BY id"),
             QStringLiteral("SELECT a, id FROM t ORDER BY id") }) {
        for (int run = 0; run < 2; ++run) {
            SqliteResult r;
            ASSERT_TRUE(db.runCached(select, {}, &r)) << db.errorText().toStdString();
            ASSERT_EQ(r.rows.size(), column.size());
            for (qsizetype i = 0; i < column.size(); ++i) {
                const QVariant got = r.rows[i].value("a");
                SCOPED_TRACE(i);
                EXPECT_EQ(got, column[i]);
                EXPECT_EQ(got.metaType(), column[i].metaType());
                EXPECT_EQ(got.isNull(), column[i].isNull());
            }
        }
    }
    // Another statement whose first column holds other texts at the same rows.
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT upper(a) AS a FROM t ORDER BY id", {}, &r));
    ASSERT_EQ(r.rows.size(), column.size());
    EXPECT_EQ(r.rows[0].value("a").toString(), "SAME");
    EXPECT_EQ(r.rows[3].value("a").toString(), "SAM");
    // A string handed out changes alone.
    QString first = r.rows[0].value("a").toString();
    first[0] = u'Z';
    EXPECT_EQ(r.rows[1].value("a").toString(), "SAME");
}

} // namespace

namespace {

// Row keys are shared by every row of every statement that names the same
// column: rows kept after their statement and connection are gone still
// carry their keys, a key changed in one copy changes there alone, and a
// name beyond ASCII keeps its characters.
TEST(SqliteRowKeys, OutliveTheStatementThatMadeThem)
{
    QTemporaryDir dir;
    QList<QVariantMap> kept;
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(dir.filePath("k.sqlite")));
        ASSERT_TRUE(db.exec("CREATE TABLE k (Name TEXT, \"Größe\" INTEGER)"));
        ASSERT_TRUE(db.run("INSERT INTO k VALUES ('a', 1), ('b', 2)"));
        SqliteResult r;
        ASSERT_TRUE(db.runCached("SELECT * FROM k ORDER BY rowid", {}, &r));
        kept = r.rows;
        ASSERT_TRUE(db.run("SELECT Name, \"Größe\" * 10 AS \"Größe\" FROM k", {}, &r));
        kept += r.rows;
    }
    ASSERT_EQ(kept.size(), 4);
    const QStringList keys { QString::fromUtf8("Größe"), QStringLiteral("Name") };
    for (const QVariantMap &row : kept)
        EXPECT_EQ(row.keys(), keys);
    EXPECT_EQ(kept[1].value(QString::fromUtf8("Größe")).toInt(), 2);
    EXPECT_EQ(kept[3].value(QString::fromUtf8("Größe")).toInt(), 20);

    QString key = kept[0].lastKey();
    key[0] = u'X';
    EXPECT_EQ(key, QStringLiteral("Xame"));
    EXPECT_EQ(kept[2].lastKey(), QStringLiteral("Name"));
    EXPECT_EQ(qHash(kept[2].lastKey()), qHash(QStringLiteral("Name")));
    EXPECT_EQ(kept[3].firstKey().toUtf8(), QByteArray("Größe"));
}

// A text that repeats down a column is handed out in many rows: rows made
// on a thread that has ended, by a connection that is closed, still carry it
// whole and terminated; a change made in one row's copy, in place, stays in
// that row; and the column reads as stored again afterwards.
TEST(SqliteRepeatedTexts, OutliveTheirReadAndChangeOnlyWhereChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.sqlite");
    const QStringList stored { QStringLiteral("TEXT"), QStringLiteral("TEXT"),
        QString::fromUtf8("Grüße"), QString::fromUtf8("Grüße"), QStringLiteral("TEXT"),
        QStringLiteral("TEXT"), QString(""), QString("") };
    QList<QVariantMap> kept;
    std::thread reader([&] {
        SqliteConnection db;
        ASSERT_TRUE(db.open(path));
        ASSERT_TRUE(db.exec("CREATE TABLE r (id INTEGER PRIMARY KEY, kind TEXT)"));
        for (const QString &kind : stored)
            ASSERT_TRUE(db.run("INSERT INTO r (kind) VALUES (?)", { kind }));
        for (int run = 0; run < 2; ++run) {
            SqliteResult r;
            ASSERT_TRUE(db.runCached("SELECT kind FROM r ORDER BY id", {}, &r));
            kept += r.rows;
        }
    });
    reader.join();
    ASSERT_EQ(kept.size(), 2 * stored.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        const QString kind = kept[i].value("kind").toString();
        EXPECT_EQ(kind, stored[i % stored.size()]);
        EXPECT_FALSE(kind.isNull());
        EXPECT_EQ(kind.utf16()[kind.size()], 0);
    }

    auto *changed = static_cast<QString *>(kept[1]["kind"].data());
    changed->append(u'!');
    (*changed)[0] = u'N';
    EXPECT_EQ(kept[1].value("kind").toString(), QStringLiteral("NEXT!"));
    for (qsizetype i : { 0, 4, 5, 8, 9 })
        EXPECT_EQ(kept[i].value("kind").toString(), QStringLiteral("TEXT")) << i;

    SqliteConnection db;
    ASSERT_TRUE(db.open(path));
    SqliteResult again;
    ASSERT_TRUE(db.runCached("SELECT kind FROM r ORDER BY id", {}, &again));
    ASSERT_EQ(again.rows.size(), stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i)
        EXPECT_EQ(again.rows[i].value("kind").toString(), stored[i]) << i;
}

} // namespace

// A file attached for reading is the very file named, whatever characters
// its path holds, and cannot be written through; a name that is not a plain
// identifier, or a file that is not there, attaches nothing and creates
// nothing.
TEST(SqliteAttachReadOnly, AttachesTheNamedFileForReadingOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("odd ?#%20 name"));
    const QString other = dir.filePath("odd ?#%20 name/other.sqlite");
    {
        SqliteConnection writer;
        ASSERT_TRUE(writer.open(other));
        ASSERT_TRUE(writer.exec("CREATE TABLE o (v); INSERT INTO o VALUES ('there')"));
    }
    SqliteConnection db;
    ASSERT_TRUE(db.open(dir.filePath("main.sqlite")));
    bool attached = false;
    ASSERT_TRUE(db.attachReadOnly(other, "src", &attached)) << db.errorText().toStdString();
    EXPECT_TRUE(attached);
    SqliteResult r;
    ASSERT_TRUE(db.run("SELECT v FROM src.o", {}, &r));
    EXPECT_EQ(r.rows.value(0).value("v").toString(), "there");
    EXPECT_FALSE(db.exec("INSERT INTO src.o VALUES ('written')"));
    EXPECT_EQ(sqlite3_db_readonly(db.handle(), "src"), 1);
    ASSERT_TRUE(db.exec("DETACH DATABASE src"));

    const QString missing = dir.filePath("odd ?#%20 name/missing.sqlite");
    for (const auto &[path, schema] : { std::pair { other, QString("src; DROP TABLE x") },
             std::pair { missing, QString("gone") } }) {
        SCOPED_TRACE(schema.toStdString());
        EXPECT_FALSE(db.attachReadOnly(path, schema, &attached));
        EXPECT_FALSE(attached);
        EXPECT_FALSE(db.errorText().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_TRUE(db.run("SELECT name FROM pragma_database_list", {}, &r));
    EXPECT_EQ(r.rows.size(), 1);
}
