/*
 * Drives an AsyncSqliteConnection from the main thread against a database file in a temporary
 * folder and checks order, threads, transactions and errors. Statements are issued without
 * waiting; a worker thread runs them, and the answers come back once the test turns the event
 * loop. Most tests therefore issue a group of statements, call drain() and then compare a log
 * filled by the handlers. What really reached the file is judged by committedRows(), which reads
 * through a second connection and so cannot see an open transaction. The parameterised suites run
 * one scenario over several ways to commit a batch or to end a transaction.
 */
#include "sqlite/AsyncSqliteConnection.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The upper bound for one wait. A wait returns as soon as its condition holds, so a passing test
// does not spend this time.
constexpr int kWaitMs = 5000;
using End = AsyncSqliteConnection::TransactionEnd;

class AsyncSqliteConnectionTest : public testing::Test
{
protected:
    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<AsyncSqliteConnection> conn = std::make_unique<AsyncSqliteConnection>();

    QString dbPath() const { return dir.filePath("a.sqlite"); }

    // UNIQUE on v is what later tests use to provoke a failure, by inserting a value twice. The id
    // is SQLite's row id, so the first two rows of the fresh table get 1 and 2.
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
        // The probe is issued last and answers keep the order of issue, so its answer means the
        // earlier ones were delivered. Both handlers set the flag: true says "answered", not
        // "succeeded", and drain() also works on a closed connection. A statement held back by
        // executeOutsideTransaction() is not covered while the transaction stays open.
        bool done = false;
        conn->execute(
            "SELECT 1", nullptr, [&](const SqliteResult &) { done = true; },
            [&](const SqliteError &) { done = true; });
        return QTest::qWaitFor([&] { return done; }, kWaitMs);
    }

    // Without an error handler a failed insert goes unnoticed here; tests that depend on the row
    // check the count or a log afterwards.
    void insert(const QString &v, QObject *owner = nullptr,
        AsyncSqliteConnection::ResultHandler ok = {}, AsyncSqliteConnection::ErrorHandler err = {})
    {
        conn->execute("INSERT INTO t (v) VALUES (?)", { v }, owner, std::move(ok), std::move(err));
    }

    // How the transactions ended, in order, as the connection told.
    QList<End> ends;
    // The connection is made to the object conn holds now. A test that replaces conn has to call
    // this again, and it must be called before the transaction whose end is to be seen.
    void recordEnds()
    {
        QObject::connect(
            conn.get(), &AsyncSqliteConnection::transactionEnded, [this](End how) { ends << how; });
    }

    // Reads through its own connection, so rows of a transaction still open in conn do not count.
    // It opens the file by path and works after conn is closed or destroyed. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value; when the read fails, the
    // result is 0 beside the reported failure.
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
    // Two inserts are followed by a read of the second one: i=3 and i=4 insert, and i=5 selects
    // "4". The expected entries are "i3:1", "i4:1" and "s5:4". A read that overtook its insert
    // would find no row and log "s5:".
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
    // The worker may well have run some statements by now, but handlers are called from the event
    // loop, which has not turned since the first was issued.
    EXPECT_TRUE(log.isEmpty()) << "answered before control returned to the event loop";
    ASSERT_TRUE(drain());
    // Fatal on purpose: the loop below indexes the log up to 299 and must not run on a shorter
    // one.
    ASSERT_EQ(log.size(), 300);
    for (int i = 0; i < 300; ++i) {
        const QString want
            = i % 3 == 2 ? QString("s%1:%2").arg(i).arg(i - 1) : QString("i%1:1").arg(i);
        ASSERT_EQ(log[i], want);
    }
    EXPECT_FALSE(offThread);
}

// The worker step sees each result on the worker, before the owner thread
// does, and what it changes is what the handler gets; a failed statement
// skips it and keeps its place in the order.
TEST_F(AsyncSqliteConnectionTest, WorkerStepFinishesTheResultBeforeItTravels)
{
    insert("a");
    insert("b");
    // Atomic because the step writes them on the worker while the test reads them on the main
    // thread.
    std::atomic<int> steps { 0 };
    std::atomic<bool> onOwnerThread { false };
    // Changes the rows in place. The handler below logs "A" and "B" although the table holds "a"
    // and "b", which shows that the step ran before the handler got the result.
    auto upper = [&](SqliteResult &r) {
        onOwnerThread = onOwnerThread || QThread::currentThread() == qApp->thread();
        ++steps;
        for (QVariantMap &row : r.rows)
            row.insert("v", row.value("v").toString().toUpper());
    };
    QStringList log;
    conn->executeThen("SELECT v FROM t ORDER BY id", {}, upper, nullptr,
        [&](const SqliteResult &r) {
            for (const QVariantMap &row : r.rows)
                log << row.value("v").toString();
        });
    conn->executeThen("SELEKT", {}, upper, nullptr, {},
        [&](const SqliteError &) { log << "failed"; });
    conn->execute("SELECT 1", nullptr, [&](const SqliteResult &) { log << "next"; });
    ASSERT_TRUE(drain());
    EXPECT_EQ(log, QStringList({ "A", "B", "failed", "next" }));
    // Two statements were given the step, but the one with the syntax error has no result to
    // finish, so only the first counts.
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(onOwnerThread);
}

// A reading's makers make the rows on the worker, for the statement it goes
// with only; it answers in its turn like any other.
TEST_F(AsyncSqliteConnectionTest, ReadingMakesTheRowsOnTheWorker)
{
    insert("a");
    insert("b");
    std::atomic<bool> onOwnerThread { false };
    auto reading = std::make_shared<SqliteReading>();
    // The maker is tied to the column name "v" and gets its text as UTF-8 bytes. The id column has
    // no maker and arrives as usual, hence "A1" and not just "A".
    reading->textMakers.emplace_back("v", [&](QByteArrayView utf8) {
        onOwnerThread = onOwnerThread || QThread::currentThread() == qApp->thread();
        return QVariant(QString::fromUtf8(utf8).toUpper());
    });
    QStringList log;
    auto logRows = [&](const SqliteResult &r) {
        for (const QVariantMap &row : r.rows)
            log << row.value("v").toString() + row.value("id").toString();
    };
    conn->executeReading("SELECT id, v FROM t ORDER BY id", {}, reading, nullptr, logRows);
    conn->executeReading(
        "SELEKT", {}, reading, nullptr, {}, [&](const SqliteError &) { log << "failed"; });
    // The same query without the reading gives "a1" and "b2": the makers did not stay with the
    // connection after the earlier statements.
    conn->execute("SELECT id, v FROM t ORDER BY id", {}, nullptr, logRows);
    ASSERT_TRUE(drain());
    EXPECT_EQ(log, QStringList({ "A1", "B2", "failed", "a1", "b2" }));
    EXPECT_FALSE(onOwnerThread);
}

// A task runs on the worker with the connection, in its turn: it sees what
// was issued before it, what is issued after it sees its writes, and it
// answers with its result or with the error it set, in order.
TEST_F(AsyncSqliteConnectionTest, TaskRunsOnTheWorkerInItsTurn)
{
    insert("a");
    std::atomic<bool> onOwnerThread { false };
    QStringList log;
    // The task's captures refer to locals of this test, which is sound only because drain() below
    // waits until the task has run.
    conn->executeTask(
        [&](SqliteConnection &db, SqliteResult &result, SqliteError &) {
            onOwnerThread = QThread::currentThread() == qApp->thread();
            SqliteResult seen;
            const bool ok = db.run("SELECT count(*) AS n FROM t", {}, &seen)
                && db.run("INSERT INTO t (v) VALUES ('from task')");
            // The changes field is borrowed to carry the count to the handler. The count was taken
            // before the task's own insert, so it is 1, for the row "a" alone.
            result.changes = seen.rows.value(0).value("n").toInt();
            return ok;
        },
        nullptr, [&](const SqliteResult &r) { log << QString("task saw %1").arg(r.changes); },
        [&](const SqliteError &e) { log << e.message; });
    conn->executeTask(
        [](SqliteConnection &, SqliteResult &, SqliteError &error) {
            // Returning false selects the error handler, and the message set here is what that
            // handler receives.
            error = { 1, "refused by the task" };
            return false;
        },
        nullptr, [&](const SqliteResult &) { log << "no"; },
        [&](const SqliteError &e) { log << e.message; });
    conn->execute("SELECT v FROM t ORDER BY id", nullptr, [&](const SqliteResult &r) {
        for (const QVariantMap &row : r.rows)
            log << row.value("v").toString();
    });
    ASSERT_TRUE(drain());
    EXPECT_EQ(log, QStringList({ "task saw 1", "refused by the task", "a", "from task" }));
    EXPECT_FALSE(onOwnerThread);
}

// What is released is dropped on the worker, never on the owner thread, by
// the time what was issued after it has answered.
TEST_F(AsyncSqliteConnectionTest, ReleasedIsDroppedOnTheWorker)
{
    // Its destructor is the probe: it counts the drop and notes whether it happened on the main
    // thread. The counters are held by pointer so that they outlive the object.
    struct Held
    {
        Held(std::atomic<int> *onOwnerThread, std::atomic<int> *dropped)
            : droppedOnOwnerThread(onOwnerThread)
            , drops(dropped)
        {
        }
        std::atomic<int> *droppedOnOwnerThread;
        std::atomic<int> *drops;
        ~Held()
        {
            ++*drops;
            if (QThread::currentThread() == qApp->thread())
                ++*droppedOnOwnerThread;
        }
    };
    std::atomic<int> onOwnerThread { 0 };
    std::atomic<int> drops { 0 };
    insert("a");
    // The temporary is the only reference and is given away. A copy kept in the test would delay
    // the drop and move it to the main thread.
    conn->release(std::make_shared<Held>(&onOwnerThread, &drops));
    ASSERT_TRUE(drain());
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(onOwnerThread, 0);
}

// An answer issued before a release is handed out while the worker is still
// freeing: the free waits here until the answer has been heard, or gives up.
TEST_F(AsyncSqliteConnectionTest, AnswersBeforeAReleaseDoNotWaitForTheFree)
{
    // The destructor holds up the worker until the answer has been heard on the main thread. If
    // the answer were handed out only after the free, the two would wait for each other, and only
    // the time limit would end it.
    struct Held
    {
        Held(std::atomic<bool> *answered, std::atomic<bool> *heardFirst)
            : answered(answered)
            , heardFirst(heardFirst)
        {
        }
        std::atomic<bool> *answered;
        std::atomic<bool> *heardFirst;
        ~Held()
        {
            // The limit of 2 seconds is shorter than the 5 seconds drain() waits. A wrong order
            // therefore shows as heardFirst being false and not as a hang or a timeout.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!*answered && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *heardFirst = answered->load();
        }
    };
    std::atomic<bool> gate { false };
    std::atomic<bool> answered { false };
    std::atomic<bool> heardFirst { false };
    // The worker waits at the gate, so the read and the release are taken in
    // one turn.
    conn->executeTask([&](SqliteConnection &, SqliteResult &, SqliteError &) {
        // Keeps the worker busy so that the two calls below are both queued before it looks at
        // them.
        while (!gate)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    conn->execute("SELECT v FROM t", nullptr, [&](const SqliteResult &) { answered = true; });
    conn->release(std::make_shared<Held>(&answered, &heardFirst));
    // Opened only after both were issued. Opened earlier, the read could be answered before the
    // release was queued, and the test would prove nothing about the two together.
    gate = true;
    ASSERT_TRUE(drain());
    EXPECT_TRUE(heardFirst);
}

TEST_F(AsyncSqliteConnectionTest, ErrorsKeepTheirPlaceInTheOrder)
{
    QStringList log;
    // The tag is a parameter of the outer lambda and is gone when the handler runs, so the inner
    // one copies the pointer; the log lives in the test and is captured by reference.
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

// A batch answers once, in its place among single statements; its first
// failure ends it, and what ran before the failure stays written whether the
// batch shares one transaction of its own or not.
struct BatchCase
{
    const char *name;
    // Passed as the last argument of executeBatch(): true runs the batch in one transaction of its
    // own, false lets each run commit by itself.
    bool commitTogether;
};

class AsyncBatch : public AsyncSqliteConnectionTest, public testing::WithParamInterface<BatchCase>
{
};

TEST_P(AsyncBatch, AnswersOnceInOrderAndStopsAtItsFirstFailure)
{
    QStringList log;
    insert("before", nullptr, [&](const SqliteResult &) { log << "before"; });
    // The answer carries the changes of all runs added up: three inserts give "batch:3".
    conn->executeBatch(
        "INSERT INTO t (v) VALUES (?)", { { "a" }, { "b" }, { "c" } }, nullptr,
        [&](const SqliteResult &r) { log << QString("batch:%1").arg(r.changes); },
        [&](const SqliteError &e) { log << "batch failed:" + e.message; },
        GetParam().commitTogether);
    // The first value is written, the second collides with the "a" of the batch before, and the
    // third is not tried. The one error stands for the whole batch.
    conn->executeBatch(
        "INSERT INTO t (v) VALUES (?)", { { "d" }, { "a" }, { "e" } }, nullptr,
        [&](const SqliteResult &) { log << "second"; },
        [&](const SqliteError &e) { log << "second failed:" + e.message; },
        GetParam().commitTogether);
    insert("after", nullptr, [&](const SqliteResult &) { log << "after"; });
    ASSERT_TRUE(drain());
    EXPECT_EQ(log,
        QStringList({ "before", "batch:3", "second failed:UNIQUE constraint failed: t.v",
            "after" }));
    EXPECT_FALSE(conn->inTransaction());
    // before, a, b, c, d, after: e never ran.
    EXPECT_EQ(committedRows(), 6);
}

// Even a batch that would commit together must neither begin nor commit here: the transaction is
// still open after it, and the rollback takes both of its rows along.
TEST_P(AsyncBatch, InsideAnOpenTransactionBelongsToIt)
{
    conn->beginTransaction();
    conn->executeBatch("INSERT INTO t (v) VALUES (?)", { { "a" }, { "b" } }, nullptr, {}, {},
        GetParam().commitTogether);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(conn->inTransaction());
    conn->rollbackTransaction();
    ASSERT_TRUE(drain());
    EXPECT_EQ(committedRows(), 0);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Commit, AsyncBatch,
    testing::Values(BatchCase { "EachRun", false }, BatchCase { "Together", true }),
    [](const testing::TestParamInfo<BatchCase> &info) { return std::string(info.param.name); });

using Issue = std::function<void(AsyncSqliteConnection &)>;

struct TransactionCase
{
    const char *name;
    Issue begin;
    Issue end;
    End how;
    // The test inserts five rows inside the transaction, so this is 5 where the end commits and 0
    // where it rolls back.
    qint64 rowsAfter;
};

class AsyncTransaction : public AsyncSqliteConnectionTest,
                         public testing::WithParamInterface<TransactionCase>
{
};

// Statements issued after BEGIN join the transaction: none is visible to
// another connection until COMMIT, and ROLLBACK discards all of them. The
// connection knows it is open from SQLite, whichever way it was begun.
TEST_P(AsyncTransaction, CoversEveryStatementIssuedWhileOpen)
{
    // Connected before the transaction begins; the list is later compared whole, so a second
    // notice for the same end would fail the test too.
    recordEnds();
    GetParam().begin(*conn);
    for (int i = 0; i < 5; ++i)
        insert(QString::number(i));
    ASSERT_TRUE(drain());
    EXPECT_TRUE(conn->inTransaction());
    EXPECT_EQ(committedRows(), 0);
    GetParam().end(*conn);
    ASSERT_TRUE(drain());
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(ends, QList<End>({ GetParam().how }));
    EXPECT_EQ(committedRows(), GetParam().rowsAfter);
}

const Issue kBeginText = [](AsyncSqliteConnection &c) { c.execute("BEGIN"); };
const Issue kBeginCall = [](AsyncSqliteConnection &c) { c.beginTransaction(); };

// END TRANSACTION is SQLite's other spelling of COMMIT. Closing and reopening do not name an end
// at all, yet must report a rollback. After the close the probe in drain() fails, which still
// counts as an answer.
INSTANTIATE_TEST_SUITE_P(Ends, AsyncTransaction,
    testing::Values(TransactionCase { "CommitText", kBeginText,
                        [](AsyncSqliteConnection &c) { c.execute("COMMIT"); }, End::Committed, 5 },
        TransactionCase { "RollbackText", kBeginText,
            [](AsyncSqliteConnection &c) { c.execute("ROLLBACK"); }, End::RolledBack, 0 },
        TransactionCase { "EndText", kBeginText,
            [](AsyncSqliteConnection &c) { c.execute("END TRANSACTION"); }, End::Committed, 5 },
        TransactionCase { "Commit", kBeginCall,
            [](AsyncSqliteConnection &c) { c.commitTransaction(); }, End::Committed, 5 },
        TransactionCase { "Rollback", kBeginCall,
            [](AsyncSqliteConnection &c) { c.rollbackTransaction(); }, End::RolledBack, 0 },
        TransactionCase {
            "Close", kBeginCall, [](AsyncSqliteConnection &c) { c.close(); }, End::RolledBack, 0 },
        TransactionCase { "Reopen", kBeginCall, [](AsyncSqliteConnection &c) { c.open(c.path()); },
            End::RolledBack, 0 }),
    [](const auto &row) { return std::string(row.param.name); });

// The second begin is tried both as a call and as text, and the refusals must leave the first
// transaction as it was. Were either refusal to end it, "b" would be committed on its own and the
// last count would be 1.
TEST_F(AsyncSqliteConnectionTest, BeginWhileOpenIsRefused)
{
    QStringList errors;
    auto onError = [&](const SqliteError &e) { errors << e.message; };
    conn->beginTransaction();
    insert("a");
    conn->beginTransaction(nullptr, {}, onError);
    conn->execute("BEGIN", {}, nullptr, {}, onError);
    insert("b");
    ASSERT_TRUE(drain());
    EXPECT_EQ(errors,
        QStringList({ "cannot start a transaction within a transaction",
            "cannot start a transaction within a transaction" }));
    EXPECT_TRUE(conn->inTransaction());
    conn->rollbackTransaction();
    ASSERT_TRUE(drain());
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(committedRows(), 0) << "both inserts were in the one transaction";
}

// Another connection reading holds a lock that COMMIT must wait for; with
// no busy timeout the COMMIT fails at once, and the transaction stays.
TEST_F(AsyncSqliteConnectionTest, FailedCommitLeavesTheTransactionOpen)
{
    recordEnds();
    SqliteConnection reader;
    ASSERT_TRUE(reader.open(dbPath(), SqliteConnection::ReadOnly));
    ASSERT_TRUE(reader.exec("BEGIN"));
    // BEGIN alone takes no lock in SQLite; this read does, and the open transaction of the reader
    // keeps it until the reader commits.
    ASSERT_TRUE(reader.run("SELECT COUNT(*) FROM t"));

    conn->beginTransaction();
    insert("a");
    std::optional<SqliteError> failure;
    conn->commitTransaction(nullptr, {}, [&](const SqliteError &e) { failure = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return failure.has_value(); }, kWaitMs));
    EXPECT_TRUE(failure->isBusy());
    EXPECT_EQ(failure->message, "database is locked");
    EXPECT_FALSE(failure->transactionRolledBack);
    EXPECT_TRUE(conn->inTransaction());
    EXPECT_TRUE(ends.isEmpty());

    // Gives up the reader's lock. The commit is then issued again without a new begin or insert,
    // so the row counted at the end comes from the transaction that survived the failure.
    ASSERT_TRUE(reader.exec("COMMIT"));
    bool committed = false;
    conn->commitTransaction(nullptr, [&](const SqliteResult &) { committed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return committed; }, kWaitMs));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(ends, QList<End>({ End::Committed }));
    EXPECT_EQ(committedRows(), 1);
}

// INSERT OR ROLLBACK on a conflict undoes the whole transaction: the error
// says so, the end is told, and what follows runs on its own.
TEST_F(AsyncSqliteConnectionTest, RollbackBySqliteEndsTheTransaction)
{
    recordEnds();
    conn->beginTransaction();
    insert("a");
    std::optional<SqliteError> failure;
    // Starts as true, so the check below also fails if the handler is not called. It records that
    // the connection already knows of the end when the error is delivered.
    bool inTransactionWhenTold = true;
    conn->execute("INSERT OR ROLLBACK INTO t (v) VALUES (?)", { "a" }, nullptr, {},
        [&](const SqliteError &e) {
            failure = e;
            inTransactionWhenTold = conn->inTransaction();
        });
    // Issued before the error was heard here, yet it runs after the rollback with no transaction
    // open and commits on its own. Of the inserts of "a", one is undone and one refused, so one
    // row remains.
    insert("b");
    ASSERT_TRUE(drain());
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "UNIQUE constraint failed: t.v");
    EXPECT_TRUE(failure->transactionRolledBack);
    EXPECT_FALSE(inTransactionWhenTold);
    EXPECT_EQ(ends, QList<End>({ End::Aborted }));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(committedRows(), 1) << "only the insert after the rollback";
}

TEST_F(AsyncSqliteConnectionTest, PlainFailureInsideATransactionKeepsIt)
{
    // A plain INSERT that hits the constraint undoes only itself in SQLite, unlike the OR ROLLBACK
    // form, so the transaction and its first row stay.
    conn->beginTransaction();
    insert("a");
    std::optional<SqliteError> failure;
    insert("a", nullptr, {}, [&](const SqliteError &e) { failure = e; });
    ASSERT_TRUE(drain());
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->transactionRolledBack);
    EXPECT_TRUE(conn->inTransaction());
}

// The note editor popped while editing: what it issued still runs inside its
// transaction, then the transaction is rolled back; later statements are
// outside it.
TEST_F(AsyncSqliteConnectionTest, TransactionOfADestroyedOwnerIsRolledBack)
{
    recordEnds();
    auto editor = std::make_unique<QObject>();
    // The editor owns the transaction but not the inserts below. Their handlers are therefore
    // still called after it is gone, and ran reaches 3 although the rows themselves are undone.
    conn->beginTransaction(editor.get());
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        insert(QString::number(i), nullptr, [&](const SqliteResult &r) { ran += r.changes; });
    // The rollback takes its place in the order at this moment: the three inserts come before it,
    // and "after" comes behind it and is committed alone.
    editor.reset();
    insert("after");
    ASSERT_TRUE(drain());
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(ends, QList<End>({ End::RolledBack }));
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(committedRows(), 1);
}

TEST_F(AsyncSqliteConnectionTest, DestroyedOwnerLeavesALaterTransactionAlone)
{
    auto editor = std::make_unique<QObject>();
    conn->beginTransaction(editor.get());
    insert("mine");
    conn->commitTransaction();
    conn->beginTransaction();
    insert("theirs");
    // The event loop has not turned since the first begin, so its commit is issued but not yet
    // answered. The owner's end must still not touch the second transaction, which has no owner.
    editor.reset();
    ASSERT_TRUE(drain());
    EXPECT_TRUE(conn->inTransaction());
    conn->commitTransaction();
    ASSERT_TRUE(drain());
    EXPECT_EQ(committedRows(), 2);
}

TEST_F(AsyncSqliteConnectionTest, DestructionRollsBackAnOpenTransaction)
{
    conn->beginTransaction();
    insert("a");
    // Nothing was awaited before this: the begin and the insert may still be queued, and they must
    // run and be rolled back before the file is read below.
    conn.reset();
    EXPECT_EQ(committedRows(), 0);
}

// The fault these guard against: an UPDATE whose id was left out ran with
// NULL and "succeeded" having changed nothing.
TEST_F(AsyncSqliteConnectionTest, StatementWithoutAllItsValuesFails)
{
    QStringList errors;
    auto onError = [&](const SqliteError &e) { errors << e.message; };
    // Three ways to leave a parameter unfilled: too few values by position, a missing name, and a
    // value of a type that cannot be bound. The last one shows that an unsupported type is an
    // error and is not stored as NULL.
    conn->execute("UPDATE t SET v = 'x' WHERE id = ?", {}, nullptr, {}, onError);
    conn->executeNamed(
        "UPDATE t SET v = :v WHERE id = :id", { { "v", "x" } }, nullptr, {}, onError);
    conn->execute(
        "INSERT INTO t (v) VALUES (?)", { QVariant(QStringList { "x" }) }, nullptr, {}, onError);
    ASSERT_TRUE(drain());
    EXPECT_EQ(errors,
        QStringList({ "0 values for 1 parameters", "no value for parameter :id",
            "cannot bind a value of type QStringList" }));
    EXPECT_EQ(committedRows(), 0);
}

TEST_F(AsyncSqliteConnectionTest, CountsAreThoseOfTheStatement)
{
    QList<SqliteResult> results;
    auto keep = [&](SqliteResult r) { results << std::move(r); };
    // The id is given as 5 so that the reported row id cannot be mistaken for a count or for the
    // first automatic id.
    conn->execute("INSERT INTO t (id, v) VALUES (5, 'a')", nullptr, keep);
    conn->execute("CREATE TABLE u (x)", nullptr, keep);
    conn->execute("SELECT * FROM t", nullptr, keep);
    conn->execute("UPDATE t SET v = 'b'", nullptr, keep);
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.size() == 4; }, kWaitMs));
    EXPECT_EQ(results[0].changes, 1);
    EXPECT_EQ(results[0].lastInsertRowId, 5);
    // SQLite's own counters keep the numbers of the last insert, so CREATE TABLE and SELECT would
    // show 1 and 5 if those were passed on. The results must be 0 for statements that changed
    // nothing.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(results[i].changes, 0) << i;
        EXPECT_EQ(results[i].lastInsertRowId, 0) << i;
    }
    EXPECT_EQ(results[3].changes, 1);
    // An update changes a row but inserts none, so the row id 5 of the earlier insert must not
    // appear here.
    EXPECT_EQ(results[3].lastInsertRowId, 0);
}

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
    // Destroyed after the issue but before the event loop turns, so no answer has been delivered
    // yet. The other statement shows that the dead owner silences only its own handlers.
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
    // Waits for the log and not with drain(): a probe issued here would come before the chained
    // statement, which is issued only inside the first handler. That is also why "second" precedes
    // "chained:1".
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 3; }, kWaitMs));
    EXPECT_EQ(log, QStringList({ "first", "second", "chained:1" }));
}

TEST_F(AsyncSqliteConnectionTest, DestructionRunsWhatWasIssued)
{
    conn->execute("BEGIN");
    for (int i = 0; i < 200; ++i)
        conn->execute("INSERT INTO t (v) VALUES (?)", { QString::number(i) });
    conn->execute("COMMIT");
    // The destructor returns only after the queue has run, since the rows are read right after it
    // with no wait. A COMMIT left in the queue would make the count 0.
    conn.reset();
    EXPECT_EQ(committedRows(), 200);
}

// A writer beside the app (the desktop's place service) writes through the
// app's connection without joining a transaction it does not own: with none
// open its statement runs in its turn.
TEST_F(AsyncSqliteConnectionTest, OutsideATransactionAStatementRunsInItsTurn)
{
    QStringList log;
    const auto note
        = [&log](const char *what) { return [&log, what](const SqliteResult &) { log << what; }; };
    insert("a", nullptr, note("a"));
    conn->executeOutsideTransaction(
        "INSERT INTO t (v) VALUES (?)", { "mine" }, nullptr, note("mine"));
    insert("b", nullptr, note("b"));
    ASSERT_TRUE(drain());
    EXPECT_EQ(log, QStringList({ "a", "mine", "b" }));
    EXPECT_EQ(committedRows(), 3);
}

struct OutsideCase
{
    const char *name;
    // Gets the editor by reference to its pointer, so that a case can end the transaction by
    // destroying the owner.
    std::function<void(AsyncSqliteConnection &, std::unique_ptr<QObject> &editor)> end;
    qint64 rowsAfter; // theirs (2, when kept) and mine
    // Found by GoogleTest when it prints the parameter, so the case is shown by its name.
    friend void PrintTo(const OutsideCase &c, std::ostream *os) { *os << c.name; }
};

class OutsideTransaction : public AsyncSqliteConnectionTest,
                           public testing::WithParamInterface<OutsideCase>
{
};

// With a transaction open it waits for its end, whichever way it ends, and
// runs right after the statement that ended it: what is issued after the end
// sees the row, and a rollback does not take it along.
TEST_P(OutsideTransaction, WaitsForTheOpenTransactionToEnd)
{
    QStringList log;
    const auto note
        = [&log](const char *what) { return [&log, what](const SqliteResult &) { log << what; }; };
    auto editor = std::make_unique<QObject>();
    conn->beginTransaction(editor.get());
    insert("theirs", nullptr, note("theirs"));
    conn->executeOutsideTransaction(
        "INSERT INTO t (v) VALUES (?)", { "mine" }, nullptr, note("mine"));
    insert("theirs too", nullptr, note("theirs too"));
    // Comes back although "mine" has not answered: the probe joins the open transaction and
    // overtakes the waiting statement.
    ASSERT_TRUE(drain());
    EXPECT_TRUE(conn->inTransaction());
    EXPECT_EQ(log, QStringList({ "theirs", "theirs too" }));
    EXPECT_EQ(committedRows(), 0);

    GetParam().end(*conn, editor);
    // Issued without a drain in between. It finds the row only if the waiting statement ran
    // directly after the end and ahead of this one, which was already queued behind it.
    conn->execute("SELECT v FROM t WHERE v = 'mine'", {}, nullptr, [&log](const SqliteResult &r) {
        log << QString("seen by the next: %1").arg(r.rows.size());
    });
    ASSERT_TRUE(drain());
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(log, QStringList({ "theirs", "theirs too", "mine", "seen by the next: 1" }));
    EXPECT_EQ(committedRows(), GetParam().rowsAfter);
}

INSTANTIATE_TEST_SUITE_P(Ends, OutsideTransaction,
    testing::Values(OutsideCase { "Commit",
                        [](AsyncSqliteConnection &c, auto &) { c.commitTransaction(); }, 3 },
        OutsideCase {
            "Rollback", [](AsyncSqliteConnection &c, auto &) { c.rollbackTransaction(); }, 1 },
        OutsideCase {
            "OwnerGone", [](AsyncSqliteConnection &, auto &editor) { editor.reset(); }, 1 },
        OutsideCase { "RolledBackBySqlite",
            [](AsyncSqliteConnection &c, auto &) {
                // The value is already in the open transaction, so the conflict rolls all of it
                // back. The error is expected and ignored; only "mine" is left, hence 1 row.
                c.execute("INSERT OR ROLLBACK INTO t (v) VALUES ('theirs')", {}, nullptr, {},
                    [](const SqliteError &) {});
            },
            1 }),
    [](const auto &row) { return std::string(row.param.name); });

// The end of the connection, with a transaction still open: the rollback it
// does comes first, and the waiting statement is still written to the file.
TEST_F(AsyncSqliteConnectionTest, ClosingWritesWhatWaitedForTheTransaction)
{
    for (const auto &[name, finish] :
        std::initializer_list<std::pair<const char *, std::function<void()>>> {
            { "close", [this] { conn->close(); } }, { "reopen", [this] { conn->open(dbPath()); } },
            { "destruction", [this] { conn.reset(); } } }) {
        SCOPED_TRACE(name);
        // Made anew for each pass, because the destruction case leaves the pointer empty. The
        // folder is shared, so the DELETE below removes the row that the pass before left in the
        // file.
        conn = std::make_unique<AsyncSqliteConnection>();
        conn->open(dbPath());
        conn->execute("DELETE FROM t");
        ends.clear();
        recordEnds();
        conn->beginTransaction();
        insert("theirs");
        // Empty means not answered yet, which is kept apart from an answer that reports failure.
        std::optional<bool> written;
        conn->executeOutsideTransaction(
            "INSERT INTO t (v) VALUES (?)", { "mine" }, nullptr,
            [&](const SqliteResult &) { written = true; },
            [&](const SqliteError &) { written = false; });
        ASSERT_TRUE(drain());
        finish();
        // After the destruction case there is no connection left to ask, so that pass is judged by
        // the row in the file alone.
        if (conn) {
            conn->waitForIdle();
            ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, kWaitMs));
            EXPECT_TRUE(*written);
            EXPECT_EQ(ends, QList<End>({ End::RolledBack }));
            EXPECT_FALSE(conn->inTransaction());
        }
        EXPECT_EQ(committedRows(), 1);
    }
}

TEST(AsyncSqliteConnectionOpen, FailedOpenFailsEveryStatement)
{
    QTemporaryDir dir;
    AsyncSqliteConnection conn;
    QStringList errors;
    auto onError = [&](const SqliteError &e) { errors << e.message; };
    // The Create flag makes a missing file but not the folders above it, so this open fails.
    conn.open(dir.filePath("no/such/dir/x.sqlite"),
        SqliteConnection::ReadWrite | SqliteConnection::Create, {}, nullptr, {}, onError);
    EXPECT_TRUE(conn.isOpen()) << "usable at once, before the open ran";
    conn.execute("SELECT 1", {}, nullptr, {}, onError);
    // The open and the statement each report the failure, with the same text: a statement queued
    // behind a failed open gets the reason and not a general message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2; }, kWaitMs));
    EXPECT_EQ(
        errors, QStringList({ "unable to open database file", "unable to open database file" }));
    EXPECT_FALSE(conn.isOpen());
}

// The first open's failure arrives after the second open was issued; only
// the latest open decides.
TEST(AsyncSqliteConnectionOpen, OpenAfterAFailedOpenIsOpen)
{
    QTemporaryDir dir;
    AsyncSqliteConnection conn;
    conn.open(dir.filePath("no/such/dir/x.sqlite"));
    conn.open(dir.filePath("x.sqlite"));
    std::optional<bool> answered;
    conn.execute(
        "SELECT 1", nullptr, [&](const SqliteResult &) { answered = true; },
        [&](const SqliteError &) { answered = false; });
    // The failed open is ahead in the queue, so by this answer its failure has been dealt with and
    // has not marked the newer open as closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, kWaitMs));
    EXPECT_TRUE(*answered);
    EXPECT_TRUE(conn.isOpen());
}

TEST(AsyncSqliteConnectionOpen, StatementsAfterCloseFail)
{
    QTemporaryDir dir;
    AsyncSqliteConnection conn;
    conn.open(dir.filePath("x.sqlite"));
    conn.close();
    // False as soon as the close is issued, with no turn of the event loop. A statement issued
    // afterwards is still accepted and gets its error through the handler like any other.
    EXPECT_FALSE(conn.isOpen());
    QString error;
    conn.execute("SELECT 1", {}, nullptr, {}, [&](const SqliteError &e) { error = e.message; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }, kWaitMs));
    EXPECT_EQ(error, "database connection is not open");
}

} // namespace
