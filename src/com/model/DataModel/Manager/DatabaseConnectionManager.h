#pragma once

#include "sqlite/AsyncSqliteConnection.h"
#include "sqlite/SqliteConnection.h"

#include <QString>
#include <memory>

// The one owner of the app's three long-lived connections: asynchronous and
// blocking connections to the main database, and a blocking connection to the
// alert database, both files in the application storage directory. Each field
// stays empty until its accessor first runs; an accessor that finds its
// connection missing or closed makes a new one, so a caller still holding the
// old object keeps a valid (closed) connection.
//
// Every connection opens the file for reading and writing, creating it when
// missing, with automatic compaction off and a page size of 2048 bytes (fixed
// when the file is created). The blocking connections wait at most
// kBusyTimeoutMs for a lock held elsewhere (the worker of the asynchronous
// connection, the native side on the alert file), then fail with "database is
// locked" instead of freezing the UI. The alert connection keeps up to
// kAlertCacheKiB of pages in memory (SQLite's default is 2,000 KiB).
//
// At the end of the run shutdown() runs what is still queued on the
// asynchronous connection, rolls back a transaction left open and closes all
// three; main() calls it once the stage and its screens are gone, so the
// statements they issue while being destroyed are written too.
//
// One instance: getInstance() makes it on first use. Construction cannot
// throw, so a second construction while an instance exists yields an inert
// object whose error() reads "Instance error" and whose accessors return
// nothing; the first instance stays the one getInstance() returns.
class DatabaseConnectionManager
{
public:
    static constexpr int kBusyTimeoutMs = 3000;
    static constexpr int kPageSize = 2048;
    // The chats list reads each partner's last row and unread count at every
    // visit: about 5 MB of pages for a thousand partners, more than SQLite's
    // default cache holds, so each visit read them all from the file again.
    static constexpr int kAlertCacheKiB = 8192;

    static DatabaseConnectionManager *getInstance();
    // Shuts the connections down and forgets the instance (tests).
    static void destroyInstance();

    DatabaseConnectionManager();
    ~DatabaseConnectionManager();
    DatabaseConnectionManager(const DatabaseConnectionManager &) = delete;
    DatabaseConnectionManager &operator=(const DatabaseConnectionManager &) = delete;

    // Empty for the one instance; "Instance error" for a refused second one.
    QString error() const { return m_error; }

    std::shared_ptr<AsyncSqliteConnection> openAsyncMainDatabaseConnection();
    // Nothing may write through this connection while a note is edited: the
    // note's transaction on the asynchronous connection holds the file's
    // write lock until Done or Discard, so the write would wait out
    // kBusyTimeoutMs on the UI thread and then fail as "database is locked".
    // Today nothing in the app writes through it; its one user to come, the
    // Dropbox download step, must go through sqlAsyncConn instead (or refuse)
    // while sqlAsyncConn->inTransaction() is true.
    std::shared_ptr<SqliteConnection> openSyncMainDatabaseConnection();
    std::shared_ptr<SqliteConnection> openSyncAlertDatabaseConnection();
    void closeAlertDatabaseConnection();
    // Before the end of the run, while the screens are still there: hands out
    // the answers the asynchronous connection still owes, and those of the
    // statements they issue in turn, until none is owed or the time is up.
    // A chain of writes (each issued from the answer of the one before) so
    // runs to its end instead of stopping where the window closed.
    void settle(int timeoutMs = kSettleMs);
    static constexpr int kSettleMs = 5000;
    // End of the run: waits until the asynchronous connection has run every
    // statement issued so far (their answers are not delivered), rolls back a
    // transaction still open on any connection and closes all three. The
    // fields keep their closed connections and the accessors no longer
    // reopen, so a straggler's statement fails instead of opening the file
    // again. Idempotent.
    void shutdown();
    bool isShutDown() const { return m_shutDown; }

    static QString mainDatabasePath();
    static QString alertDatabasePath();
    // What every connection does right after it opens; false with the
    // connection's error when a setting cannot be applied.
    static bool applyConnectionSettings(SqliteConnection &db, int busyTimeoutMs);
    // On the alarm worker (AlarmWorker): a connection of the job's own to the
    // alert database file that the blocking alert connection has open, with
    // that connection's settings. Never creates the file: one gone since the
    // post fails the job instead.
    static bool openAlertFile(SqliteConnection &db, const QString &path);

    std::shared_ptr<AsyncSqliteConnection> sqlAsyncConn;
    std::shared_ptr<SqliteConnection> sqlSyncConnection;
    std::shared_ptr<SqliteConnection> sqlSyncAlertConnecton;

private:
    std::shared_ptr<SqliteConnection> openBlocking(const QString &path, int cacheKiB = 0);

    QString m_error;
    bool m_shutDown = false;
};
