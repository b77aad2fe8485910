#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include "com/model/DataModel/Manager/AlarmWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>

namespace {
DatabaseConnectionManager *s_instance = nullptr;
bool s_ownedByGetInstance = false;

const QString kMainDatabaseFile = QStringLiteral("tovraMainDB.sqlite");
const QString kAlertDatabaseFile = QStringLiteral("tovraAlertDB.sqlite");
const QString kInstanceError = QStringLiteral("Instance error");

QString storageFile(const QString &name)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}
} // namespace

DatabaseConnectionManager *DatabaseConnectionManager::getInstance()
{
    if (!s_instance) {
        new DatabaseConnectionManager(); // registers itself
        s_ownedByGetInstance = true;
    }
    return s_instance;
}

void DatabaseConnectionManager::destroyInstance()
{
    if (s_instance && s_ownedByGetInstance)
        delete s_instance;
    s_instance = nullptr;
    s_ownedByGetInstance = false;
}

DatabaseConnectionManager::DatabaseConnectionManager()
{
    if (s_instance) {
        m_error = kInstanceError;
        return;
    }
    s_instance = this;
}

DatabaseConnectionManager::~DatabaseConnectionManager()
{
    shutdown();
    if (s_instance == this) {
        s_instance = nullptr;
        s_ownedByGetInstance = false;
    }
}

QString DatabaseConnectionManager::mainDatabasePath()
{
    return storageFile(kMainDatabaseFile);
}

QString DatabaseConnectionManager::alertDatabasePath()
{
    return storageFile(kAlertDatabaseFile);
}

// The files keep SQLite's rollback journal (the default; never WAL). The
// Dropbox copy and the share package copy the database as a plain file: in
// WAL mode committed pages may still sit in the -wal file, so every copy
// would have to go through the backup API instead. WAL's gain, readers that
// do not wait for a writer, is not one this app needs: its writes go through
// the one asynchronous connection, one at a time either way.
bool DatabaseConnectionManager::applyConnectionSettings(SqliteConnection &db, int busyTimeoutMs)
{
    if (!db.setBusyTimeout(busyTimeoutMs))
        return false;
    // Both settings only take hold while the file is still empty; on an
    // existing file they change nothing.
    if (!db.exec(QStringLiteral("PRAGMA page_size = %1").arg(kPageSize))
        || !db.exec(QStringLiteral("PRAGMA auto_vacuum = NONE")))
        return false;
    SqliteResult pages;
    if (!db.run(QStringLiteral("PRAGMA page_count"), QVariantList(), &pages))
        return false;
    // A file the open has just created: write its header now so the page
    // size is fixed by this open, not by whoever creates the first table.
    if (!pages.rows.isEmpty()
        && pages.rows.first().value(QStringLiteral("page_count")).toInt() == 0)
        return db.exec(QStringLiteral("PRAGMA user_version = 0"));
    return true;
}

bool DatabaseConnectionManager::openAlertFile(SqliteConnection &db, const QString &path)
{
    return !path.isEmpty() && db.open(path, SqliteConnection::ReadWrite, [](SqliteConnection &c) {
        return applyConnectionSettings(c, kBusyTimeoutMs);
    });
}

std::shared_ptr<AsyncSqliteConnection> DatabaseConnectionManager::openAsyncMainDatabaseConnection()
{
    if (!m_error.isEmpty())
        return {};
    if (m_shutDown) {
        if (!sqlAsyncConn)
            sqlAsyncConn = std::make_shared<AsyncSqliteConnection>(); // never opened
        return sqlAsyncConn;
    }
    if (!sqlAsyncConn || !sqlAsyncConn->isOpen()) {
        auto conn = std::make_shared<AsyncSqliteConnection>();
        // The worker may wait longer than the UI could: nobody blocks on it.
        conn->open(mainDatabasePath(), SqliteConnection::ReadWrite | SqliteConnection::Create,
            [](SqliteConnection &db) { return applyConnectionSettings(db, 2 * kBusyTimeoutMs); });
        sqlAsyncConn = std::move(conn);
    }
    return sqlAsyncConn;
}

std::shared_ptr<SqliteConnection> DatabaseConnectionManager::openBlocking(
    const QString &path, int cacheKiB)
{
    auto conn = std::make_shared<SqliteConnection>();
    // A connection that failed to open or to take its settings stays in the
    // field closed: its statements fail with that failure's own text (a file
    // that is not a database, a lock), and the next accessor call tries
    // again.
    conn->open(path, SqliteConnection::ReadWrite | SqliteConnection::Create,
        [cacheKiB](SqliteConnection &db) {
            return applyConnectionSettings(db, kBusyTimeoutMs)
                && (cacheKiB <= 0
                    || db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB)));
        });
    return conn;
}

std::shared_ptr<SqliteConnection> DatabaseConnectionManager::openSyncMainDatabaseConnection()
{
    if (!m_error.isEmpty())
        return {};
    if (m_shutDown) {
        if (!sqlSyncConnection)
            sqlSyncConnection = std::make_shared<SqliteConnection>();
        return sqlSyncConnection;
    }
    if (!sqlSyncConnection || !sqlSyncConnection->isOpen())
        sqlSyncConnection = openBlocking(mainDatabasePath());
    return sqlSyncConnection;
}

std::shared_ptr<SqliteConnection> DatabaseConnectionManager::openSyncAlertDatabaseConnection()
{
    if (!m_error.isEmpty())
        return {};
    if (m_shutDown) {
        if (!sqlSyncAlertConnecton)
            sqlSyncAlertConnecton = std::make_shared<SqliteConnection>();
        return sqlSyncAlertConnecton;
    }
    if (!sqlSyncAlertConnecton || !sqlSyncAlertConnecton->isOpen())
        sqlSyncAlertConnecton = openBlocking(alertDatabasePath(), kAlertCacheKiB);
    return sqlSyncAlertConnecton;
}

void DatabaseConnectionManager::closeAlertDatabaseConnection()
{
    if (sqlSyncAlertConnecton)
        sqlSyncAlertConnecton->close();
}

void DatabaseConnectionManager::settle(int timeoutMs)
{
    if (!m_error.isEmpty() || m_shutDown || !sqlAsyncConn)
        return;
    const QDeadlineTimer deadline(timeoutMs);
    while ((sqlAsyncConn->awaitsAnswers() || AlarmWorker::pending() > 0)
        && !deadline.hasExpired()) {
        sqlAsyncConn->waitForIdle();
        // Only the connection's own deliveries: no other event of the ended
        // run is handled here.
        QCoreApplication::sendPostedEvents(sqlAsyncConn.get(), QEvent::MetaCall);
        // A refresh goes on through the alarm worker to the device.
        AlarmWorker::deliverNow();
    }
}

void DatabaseConnectionManager::shutdown()
{
    if (!m_error.isEmpty() || m_shutDown)
        return;
    m_shutDown = true;
    if (sqlAsyncConn) {
        // Queued behind everything issued so far: those statements run first,
        // then the close rolls back whatever transaction they left open.
        sqlAsyncConn->close();
        sqlAsyncConn->waitForIdle();
    }
    for (const auto &conn : { sqlSyncConnection, sqlSyncAlertConnecton }) {
        if (!conn)
            continue;
        if (conn->inTransaction())
            conn->exec(QStringLiteral("ROLLBACK"));
        conn->close();
    }
}
