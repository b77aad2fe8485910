#include "sqlite/AsyncSqliteConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kWaitMs = 5000;

class AsyncSqliteConnectionTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<AsyncSqliteConnection> conn = std::make_unique<AsyncSqliteConnection>();

    QString dbPath() const { return dir.filePath("a.sqlite"); }

    void SetUp() override
    {
        conn->open(dbPath());
        conn->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT UNIQUE)");
        ASSERT_TRUE(drain());
    }

    // Waits (running the event loop) until every statement issued so far has
    // answered.
    bool drain()
    {
        bool done = false;
        conn->execute(
            "SELECT 1", nullptr, [&](const SqliteResult &) { done = true; },
            [&](const SqliteError &) { done = true; });
        return QTest::qWaitFor([&] { return done; }, kWaitMs);
    }

    qint64 committedRows()
    {
        SqliteConnection reader;
        EXPECT_TRUE(reader.open(dbPath(), SqliteConnection::ReadOnly));
        SqliteResult r;
        EXPECT_TRUE(reader.run("SELECT COUNT(*) AS n FROM t", {}, &r))
            << reader.errorText().toStdString();
        return r.rows.value(0).value("n").toLongLong();
    }
};

TEST_F(AsyncSqliteConnectionTest, AnswersArriveInOrderOnTheOwnerThreadAfterTheCall)
{
    QStringList log;
    bool offThread = false;
    for (int i = 0; i < 300; ++i) {
        const QString v = QString::number(i);
        if (i % 3 == 2) {
            conn->execute("SELECT v FROM t WHERE v = ?", { QString::number(i - 1) }, nullptr,
                [&, i](const SqliteResult &r) {
                    offThread |= QThread::currentThread() != qApp->thread();
                    log << QString("s%1:%2").arg(i).arg(r.rows.value(0).value("v").toString());
                });
        } else {
            conn->execute(
                "INSERT INTO t (v) VALUES (?)", { v }, nullptr, [&, i](const SqliteResult &r) {
                    offThread |= QThread::currentThread() != qApp->thread();
                    log << QString("i%1:%2").arg(i).arg(r.changes);
                });
        }
    }
    EXPECT_TRUE(log.isEmpty()) << "answered before control returned to the event loop";
    ASSERT_TRUE(drain());
    ASSERT_EQ(log.size(), 300);
    for (int i = 0; i < 300; ++i) {
        const QString want
            = i % 3 == 2 ? QString("s%1:%2").arg(i).arg(i - 1) : QString("i%1:1").arg(i);
        ASSERT_EQ(log[i], want);
    }
    EXPECT_FALSE(offThread);
}

TEST_F(AsyncSqliteConnectionTest, ErrorsKeepTheirPlaceInTheOrder)
{
    QStringList log;
    auto ok = [&](const char *tag) { return [&log, tag](const SqliteResult &) { log << tag; }; };
    auto err = [&](const char *tag) {
        return [&log, tag](const SqliteError &e) { log << QString("%1:%2").arg(tag, e.message); };
    };
    conn->execute("INSERT INTO t (v) VALUES (?)", { "a" }, nullptr, ok("r1"), err("e1"));
    conn->execute("INSERT INTO t (v) VALUES (?)", { "a" }, nullptr, ok("r2"), err("e2"));
    conn->execute("SELEKT", {}, nullptr, ok("r3"), err("e3"));
    conn->execute("INSERT INTO t (v) VALUES (?)", { "b" }, nullptr, ok("r4"), err("e4"));
    ASSERT_TRUE(drain());
    EXPECT_EQ(log,
        QStringList({ "r1", "e2:UNIQUE constraint failed: t.v", "e3:near \"SELEKT\": syntax error",
            "r4" }));
}

struct TransactionCase
{
    const char *name;
    const char *end;
    qint64 rowsAfter;
};

class AsyncTransaction : public AsyncSqliteConnectionTest,
                         public testing::WithParamInterface<TransactionCase>
{
};

// Statements issued after BEGIN join the transaction: none is visible to
// another connection until COMMIT, and ROLLBACK discards all of them.
TEST_P(AsyncTransaction, CoversEveryStatementIssuedWhileOpen)
{
    conn->execute("BEGIN");
    for (int i = 0; i < 5; ++i)
        conn->execute("INSERT INTO t (v) VALUES (?)", { QString::number(i) });
    ASSERT_TRUE(drain());
    EXPECT_EQ(committedRows(), 0);
    conn->execute(GetParam().end);
    ASSERT_TRUE(drain());
    EXPECT_EQ(committedRows(), GetParam().rowsAfter);
}

INSTANTIATE_TEST_SUITE_P(Ends, AsyncTransaction,
    testing::Values(
        TransactionCase { "Commit", "COMMIT", 5 }, TransactionCase { "Rollback", "ROLLBACK", 0 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(AsyncSqliteConnectionTest, HandlerOfADeadOwnerIsNotCalled)
{
    auto owner = std::make_unique<QObject>();
    QObject survivor;
    int deadCalls = 0;
    int liveCalls = 0;
    conn->execute(
        "SELECT 1", owner.get(), [&](const SqliteResult &) { ++deadCalls; },
        [&](const SqliteError &) { ++deadCalls; });
    conn->execute("SELECT 1", &survivor, [&](const SqliteResult &) { ++liveCalls; });
    owner.reset();
    ASSERT_TRUE(drain());
    EXPECT_EQ(deadCalls, 0);
    EXPECT_EQ(liveCalls, 1);
}

TEST_F(AsyncSqliteConnectionTest, HandlerMayIssueMoreStatements)
{
    QStringList log;
    conn->execute("INSERT INTO t (v) VALUES ('x')", nullptr, [&](const SqliteResult &r) {
        log << "first";
        conn->execute("SELECT id FROM t WHERE id = ?", { r.lastInsertRowId }, nullptr,
            [&](const SqliteResult &rows) { log << QString("chained:%1").arg(rows.rows.size()); });
    });
    conn->execute("SELECT 2", nullptr, [&](const SqliteResult &) { log << "second"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }, kWaitMs));
    EXPECT_EQ(log, QStringList({ "first", "second", "chained:1" }));
}

TEST_F(AsyncSqliteConnectionTest, DestructionRunsWhatWasIssued)
{
    conn->execute("BEGIN");
    for (int i = 0; i < 200; ++i)
        conn->execute("INSERT INTO t (v) VALUES (?)", { QString::number(i) });
    conn->execute("COMMIT");
    conn.reset();
    EXPECT_EQ(committedRows(), 200);
}

TEST(AsyncSqliteConnectionOpen, FailedOpenFailsEveryStatement)
{
    QTemporaryDir dir;
    AsyncSqliteConnection conn;
    QStringList errors;
    auto onError = [&](const SqliteError &e) { errors << e.message; };
    conn.open(dir.filePath("no/such/dir/x.sqlite"),
        SqliteConnection::ReadWrite | SqliteConnection::Create, {}, nullptr, {}, onError);
    EXPECT_TRUE(conn.isOpen()) << "usable at once, before the open ran";
    conn.execute("SELECT 1", {}, nullptr, {}, onError);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2; }, kWaitMs));
    EXPECT_EQ(
        errors, QStringList({ "unable to open database file", "unable to open database file" }));
    EXPECT_FALSE(conn.isOpen());
}

TEST(AsyncSqliteConnectionOpen, StatementsAfterCloseFail)
{
    QTemporaryDir dir;
    AsyncSqliteConnection conn;
    conn.open(dir.filePath("x.sqlite"));
    conn.close();
    EXPECT_FALSE(conn.isOpen());
    QString error;
    conn.execute("SELECT 1", {}, nullptr, {}, [&](const SqliteError &e) { error = e.message; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, kWaitMs));
    EXPECT_EQ(error, "database connection is not open");
}

} // namespace
