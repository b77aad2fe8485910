/*
 * Checks how one shared manager opens, hands out, reopens and shuts down three SQLite connections:
 * an asynchronous and a blocking one on the main database, and a blocking one on the alert
 * database. The fixture takes the singleton when a test begins and destroys it in TearDown, so no
 * connection carries over into the next test. Asynchronous statements are brought to their answer
 * by running the Qt event loop, while blocking ones answer by return value. Where the content of
 * the file matters after a shutdown, it is read through a separate read-only connection, so the
 * check does not lean on the connections under test.
 */
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include "support/TempAppDir.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Upper limit for one asynchronous answer. The wait ends as soon as the answer is in, so a passing
// test does not spend this time.
constexpr int kWaitMs = 5000;

class DatabaseConnectionManagerTest : public testing::Test
{
protected:
    // Declared before the manager, so it is constructed first and destroyed last. TearDown runs
    // before either member is destroyed, so the manager is gone by the time this object is.
    TempAppDir home;
    DatabaseConnectionManager *manager = DatabaseConnectionManager::getInstance();

    void TearDown() override { DatabaseConnectionManager::destroyInstance(); }

    // Runs one statement on the asynchronous connection and waits for it.
    SqliteResult runAsync(const QString &sql, QString *error = nullptr)
    {
        // On an SQL error this stays empty, just as for a statement without rows; a caller that
        // must tell the two apart passes error.
        SqliteResult out;
        bool done = false;
        // The null argument ties the statement to no owner object. With an owner that had been
        // destroyed, neither callback would run and the wait below would time out.
        manager->openAsyncMainDatabaseConnection()->execute(
            sql, QVariantList(), nullptr,
            [&](const SqliteResult &r) {
                out = r;
                done = true;
            },
            [&](const SqliteError &e) {
                if (error)
                    *error = e.message;
                done = true;
            });
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs));
        return out;
    }

    static qint64 pragma(const QString &file, const char *name)
    {
        // A read-only open neither creates a missing file nor changes the one being examined.
        SqliteConnection db;
        EXPECT_TRUE(db.open(file, SqliteConnection::ReadOnly));
        SqliteResult r;
        EXPECT_TRUE(db.run(QString("PRAGMA %1").arg(name), QVariantList(), &r));
        return r.rows.value(0).value(name).toLongLong();
    }
};

// Pairs one accessor with the file it must create. Both are stored as functions because the cases
// are built when the suite is instantiated, before a fixture object exists; the path is worked out
// only inside the running test.
struct FileCase
{
    const char *name;
    std::function<QString()> path;
    std::function<void(DatabaseConnectionManager *)> open;
};

class ManagerCreatesFile : public DatabaseConnectionManagerTest,
                           public testing::WithParamInterface<FileCase>
{
};

TEST_P(ManagerCreatesFile, MissingFileBecomesAnEmptyDatabaseOfPageSize2048)
{
    const QString file = GetParam().path();
    // Without this the test could pass on a file left from elsewhere, and the page size would say
    // nothing about the accessor.
    ASSERT_FALSE(QFileInfo::exists(file));
    GetParam().open(manager);
    // The asynchronous open runs on its worker; a statement behind it tells
    // us it has.
    if (manager->sqlAsyncConn)
        runAsync("SELECT 1");
    ASSERT_TRUE(QFileInfo::exists(file));
    // SQLite fixes the page size when the first page is written, so 2048 in the file shows that
    // the setting was made before that.
    EXPECT_EQ(pragma(file, "page_size"), 2048);
    EXPECT_EQ(pragma(file, "auto_vacuum"), 0);
    // A new SQLite file stays at zero bytes, hence zero pages, until something is written. One
    // page means the header, with the page size in it, really reached the disk.
    EXPECT_EQ(pragma(file, "page_count"), 1) << "no table, just the header";
}

// The first two cases share a path but go through different accessors, so either one must be able
// to create the main file by itself. The case names become part of the test names and have to stay
// unique.
INSTANTIATE_TEST_SUITE_P(Accessors, ManagerCreatesFile,
    testing::Values(
        FileCase { "AsyncMain", &DatabaseConnectionManager::mainDatabasePath,
            [](DatabaseConnectionManager *m) { m->openAsyncMainDatabaseConnection(); } },
        FileCase { "SyncMain", &DatabaseConnectionManager::mainDatabasePath,
            [](DatabaseConnectionManager *m) { m->openSyncMainDatabaseConnection(); } },
        FileCase { "SyncAlert", &DatabaseConnectionManager::alertDatabasePath,
            [](DatabaseConnectionManager *m) { m->openSyncAlertDatabaseConnection(); } }),
    [](const auto &row) { return std::string(row.param.name); });

// Connections are made on first use: taking the singleton opens nothing, and opening one
// connection leaves the others alone.
TEST_F(DatabaseConnectionManagerTest, FieldsEmptyUntilAccessorRuns)
{
    EXPECT_EQ(manager->sqlAsyncConn, nullptr);
    EXPECT_EQ(manager->sqlSyncConnection, nullptr);
    EXPECT_EQ(manager->sqlSyncAlertConnecton, nullptr);
    manager->openSyncMainDatabaseConnection();
    EXPECT_NE(manager->sqlSyncConnection, nullptr);
    EXPECT_EQ(manager->sqlSyncAlertConnecton, nullptr);
}

TEST_F(DatabaseConnectionManagerTest, AccessorReturnsTheSameOpenConnection)
{
    auto async = manager->openAsyncMainDatabaseConnection();
    auto sync = manager->openSyncMainDatabaseConnection();
    auto alert = manager->openSyncAlertDatabaseConnection();
    EXPECT_EQ(manager->openAsyncMainDatabaseConnection(), async);
    EXPECT_EQ(manager->openSyncMainDatabaseConnection(), sync);
    EXPECT_EQ(manager->openSyncAlertDatabaseConnection(), alert);
    EXPECT_EQ(manager->sqlAsyncConn, async);
    EXPECT_EQ(manager->sqlSyncConnection, sync);
    EXPECT_EQ(manager->sqlSyncAlertConnecton, alert);
}

// The table is created through the first connection so that the second one, by finding it, proves
// that it opened the same file and not a fresh one.
TEST_F(DatabaseConnectionManagerTest, ClosedAlertConnectionIsReplacedByANewOpenOne)
{
    auto first = manager->openSyncAlertDatabaseConnection();
    ASSERT_TRUE(first->run("CREATE TABLE ADBAlerts (AlertID INTEGER PRIMARY KEY)"));
    manager->closeAlertDatabaseConnection();
    EXPECT_FALSE(first->isOpen());
    EXPECT_EQ(manager->sqlSyncAlertConnecton, first) << "the field keeps the closed connection";

    auto second = manager->openSyncAlertDatabaseConnection();
    EXPECT_NE(second, first);
    ASSERT_TRUE(second->isOpen());
    EXPECT_EQ(second->path(), DatabaseConnectionManager::alertDatabasePath());
    EXPECT_TRUE(second->run("SELECT * FROM ADBAlerts")) << "same file, its table is there";
}

// The connections are closed directly, behind the manager's back. The accessors therefore have to
// look at whether a connection is open, since a non-null field alone does not show it.
TEST_F(DatabaseConnectionManagerTest, ClosedMainConnectionsAreReopened)
{
    auto async = manager->openAsyncMainDatabaseConnection();
    auto sync = manager->openSyncMainDatabaseConnection();
    async->close();
    sync->close();
    EXPECT_NE(manager->openAsyncMainDatabaseConnection(), async);
    EXPECT_NE(manager->openSyncMainDatabaseConnection(), sync);
    EXPECT_TRUE(manager->sqlAsyncConn->isOpen());
    EXPECT_TRUE(manager->sqlSyncConnection->isOpen());
}

// Constructing a second manager while the singleton lives does not throw; it yields an object that
// carries an error and hands out null. The registered instance must stay the first one.
TEST_F(DatabaseConnectionManagerTest, SecondConstructionFailsWithInstanceError)
{
    EXPECT_EQ(manager->error(), "");
    DatabaseConnectionManager second;
    EXPECT_EQ(second.error(), "Instance error");
    EXPECT_EQ(second.openSyncMainDatabaseConnection(), nullptr);
    EXPECT_EQ(DatabaseConnectionManager::getInstance(), manager);
}

// Both main connections on one file: SQLite's locking arbitrates, and a
// blocking caller gets an error after its busy timeout instead of hanging.
TEST_F(DatabaseConnectionManagerTest, BlockingWriteAgainstHeldLockFailsAsBusy)
{
    runAsync("CREATE TABLE t (v)");
    // IMMEDIATE takes the write lock at once instead of at the first write. As runAsync waits for
    // the answer, the lock is held before the blocking connection tries its insert.
    runAsync("BEGIN IMMEDIATE");
    runAsync("INSERT INTO t VALUES (1)");
    auto sync = manager->openSyncMainDatabaseConnection();
    sync->setBusyTimeout(20); // the default is seconds; the outcome is the same
    EXPECT_FALSE(sync->run("INSERT INTO t VALUES (2)"));
    EXPECT_TRUE(sync->error().isBusy());
    EXPECT_EQ(sync->errorText(), "database is locked");

    // The commit releases the lock, and the same insert now succeeds on the same connection. The
    // final count is 2: row 1 from the asynchronous side and row 2 from the second attempt, with
    // nothing left by the refused one.
    runAsync("COMMIT");
    ASSERT_TRUE(sync->run("INSERT INTO t VALUES (2)")) << sync->errorText().toStdString();
    SqliteResult rows = runAsync("SELECT COUNT(*) AS n FROM t");
    EXPECT_EQ(rows.rows.value(0).value("n").toInt(), 2);
}

// A screen that writes as it leaves, as the note editor's untouched
// placeholders are removed when it is taken off the screen.
class LeavingScreen : public QObject
{
public:
    explicit LeavingScreen(QString tag)
        : m_tag(std::move(tag))
    {
    }
    // The object is going away, so the statement names no owner and asks for no answer; the tag
    // travels with it as a bound value.
    ~LeavingScreen() override
    {
        DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection()->execute(
            "INSERT INTO t (v) VALUES (?)", { m_tag });
    }

private:
    QString m_tag;
};

// The end of the run as main() has it: screens are destroyed (issuing
// statements, an editor's transaction still open), then shutdown. Nothing
// answers in between: no event loop runs.
TEST_F(DatabaseConnectionManagerTest, ShutdownWritesWhatTeardownIssuedAndCloses)
{
    runAsync("CREATE TABLE t (v TEXT)");
    auto async = manager->openAsyncMainDatabaseConnection();
    auto sync = manager->openSyncMainDatabaseConnection();
    auto alert = manager->openSyncAlertDatabaseConnection();
    for (int i = 0; i < 500; ++i) // keeps the worker busy through the teardown
        async->execute("INSERT INTO t (v) VALUES (?)", { QString("queued %1").arg(i) });
    auto editor = std::make_unique<QObject>();
    async->beginTransaction(editor.get());
    // Names no owner itself, but it is queued after beginTransaction and so belongs to the
    // editor's open transaction.
    async->execute("INSERT INTO t (v) VALUES ('unsaved edit')");
    // Hides the fixture member of the same name for the rest of this test.
    auto home = std::make_unique<LeavingScreen>("home left");
    auto list = std::make_unique<LeavingScreen>("list left");
    // The transaction's owner goes first, with no commit issued, and the screens write after it.
    // The edit must vanish while the two later inserts stay.
    editor.reset();
    list.reset();
    home.reset();

    manager->shutdown();
    EXPECT_FALSE(async->isOpen());
    EXPECT_FALSE(sync->isOpen());
    EXPECT_FALSE(alert->isOpen());
    // Differs from a connection that was merely closed: there the accessor makes a new one, here
    // it hands back the closed object, so late callers cannot reopen the file.
    EXPECT_EQ(manager->openSyncMainDatabaseConnection(), sync) << "not reopened after shutdown";
    EXPECT_FALSE(sync->isOpen());

    SqliteConnection reader;
    ASSERT_TRUE(
        reader.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadOnly));
    SqliteResult r;
    // SQLite comparisons yield 0 or 1, so SUM over a condition counts the rows that meet it.
    ASSERT_TRUE(reader.run("SELECT COUNT(*) AS n, "
                           "SUM(v IN ('home left', 'list left')) AS leaving, "
                           "SUM(v = 'unsaved edit') AS edit FROM t",
        QVariantList(), &r));
    // 500 queued rows plus the 2 from the screens; the unsaved edit would make it 503.
    EXPECT_EQ(r.rows.value(0).value("n").toInt(), 502);
    EXPECT_EQ(r.rows.value(0).value("leaving").toInt(), 2);
    EXPECT_EQ(r.rows.value(0).value("edit").toInt(), 0) << "the open edit was rolled back";
    // A rollback journal still lying beside the file would point to a transaction that was not
    // finished.
    EXPECT_FALSE(QFileInfo::exists(DatabaseConnectionManager::mainDatabasePath() + "-journal"));
}

// The window closes while a chain of writes is under way, each issued from
// the answer of the one before (a sign-in's identity rows): settling before
// the teardown lets the chain run to its end, and no further than that.
TEST_F(DatabaseConnectionManagerTest, SettleRunsChainsOfWritesToTheirEnd)
{
    runAsync("CREATE TABLE t (v INTEGER)");
    auto async = manager->openAsyncMainDatabaseConnection();
    constexpr int kChain = 12;
    // A std::function, so that the lambda can call itself by name. It is captured by reference, so
    // it has to outlive the answers; settle runs the chain out before this scope ends.
    std::function<void(int)> write = [&](int step) {
        async->execute(
            "INSERT INTO t (v) VALUES (?)", { step }, nullptr, [&, step](const SqliteResult &) {
                // Steps run from 0 to 11: the answer to step 11 finds 12 < 12 false and issues
                // nothing more.
                if (step + 1 < kChain)
                    write(step + 1);
            });
    };
    write(0);
    // A statement whose owner is gone is not answered; its chain ends there.
    auto left = std::make_unique<QObject>();
    async->execute("INSERT INTO t (v) VALUES (100)", QVariantList(), left.get(),
        [&](const SqliteResult &) { async->execute("INSERT INTO t (v) VALUES (101)"); });
    left.reset();

    // Must come before shutdown: each link of the chain is issued from an answer, so answers have
    // to be delivered for the next write to exist at all.
    manager->settle();
    EXPECT_FALSE(async->awaitsAnswers());
    manager->shutdown();

    SqliteConnection reader;
    ASSERT_TRUE(
        reader.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadOnly));
    SqliteResult r;
    ASSERT_TRUE(reader.run("SELECT COUNT(*) AS n, SUM(v < 100) AS chain, SUM(v = 101) AS orphan "
                           "FROM t",
        QVariantList(), &r));
    // Values 0 to 11 count as the chain, which gives 12. Row 100 is still written although its
    // owner is gone, hence 13 in total, but its callback does not run and 101 is not inserted.
    EXPECT_EQ(r.rows.value(0).value("chain").toInt(), kChain);
    EXPECT_EQ(r.rows.value(0).value("orphan").toInt(), 0);
    EXPECT_EQ(r.rows.value(0).value("n").toInt(), kChain + 1);
}

TEST_F(DatabaseConnectionManagerTest, ShutdownRollsBackABlockingTransaction)
{
    auto sync = manager->openSyncMainDatabaseConnection();
    // Created before BEGIN, so the table outlives the rollback and the count below can tell "no
    // rows" from "no table".
    ASSERT_TRUE(sync->exec("CREATE TABLE t (v)"));
    ASSERT_TRUE(sync->exec("BEGIN"));
    ASSERT_TRUE(sync->run("INSERT INTO t VALUES (1)"));
    manager->shutdown();
    EXPECT_FALSE(sync->isOpen());
    SqliteConnection reader;
    ASSERT_TRUE(
        reader.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadOnly));
    SqliteResult r;
    ASSERT_TRUE(reader.run("SELECT COUNT(*) AS n FROM t", QVariantList(), &r));
    EXPECT_EQ(r.rows.value(0).value("n").toInt(), 0);
}

// A main file that is not a database opens (SQLite reads lazily) and fails
// at the first setting; its statements must say why, not "not open".
TEST_F(DatabaseConnectionManagerTest, BlockingConnectionKeepsWhyItCouldNotOpen)
{
    // Has to be written before the first accessor call, since that call opens the file.
    QFile garbage(DatabaseConnectionManager::mainDatabasePath());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    // The accessor returns a closed connection here and not null, so callers can still ask it for
    // the reason.
    auto sync = manager->openSyncMainDatabaseConnection();
    EXPECT_FALSE(sync->isOpen());
    EXPECT_FALSE(sync->run("SELECT 1"));
    EXPECT_EQ(sync->errorText(), "file is not a database");
}

} // namespace
