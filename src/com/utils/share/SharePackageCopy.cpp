#include "com/utils/share/SharePackageCopy.h"

#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/ShareDAO.h"
#include "sqlite/SqliteConnection.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <sqlite3.h>

namespace {

// How long the copy waits out a writer that holds the source file locked
// (a commit in progress on the main connection), in all.
constexpr int kBusyWaitMs = 6000;
constexpr int kBusyStepMs = 20;

// Copies run one at a time: two shares copy into the one package file, and
// a second copy would remove and rewrite the file the first is writing.
QThreadPool &copies()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

struct Outcome
{
    bool ok = false;
    QString errorText;
};

void removeCopy(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// SQLite's text of a failed backup call: the message of whichever end holds
// that failure, else the text of the code itself.
QString failureText(sqlite3 *source, sqlite3 *target, int rc)
{
    for (sqlite3 *db : { target, source })
        if (db && (sqlite3_errcode(db) & 0xff) == (rc & 0xff))
            return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// Runs on a pool thread. The source is read through SQLite under its own
// shared lock, so only committed pages are copied, whatever the main
// connection has pending in an open transaction.
Outcome backup(const QString &from, const QString &to)
{
    removeCopy(to);
    SqliteConnection source;
    // Read-only and never created: a missing main database is a failure,
    // not an empty package.
    if (!source.open(from, SqliteConnection::ReadOnly))
        return { false, source.errorText() };
    source.setBusyTimeout(kBusyWaitMs);
    SqliteConnection target;
    if (!target.open(to, SqliteConnection::ReadWrite | SqliteConnection::Create))
        return { false, target.errorText() };
    // Every copy is a scratch file read back by this process and made anew
    // each time: the copy's end need not wait for the disk.
    if (!target.exec(QStringLiteral("PRAGMA synchronous = OFF")))
        return { false, target.errorText() };

    sqlite3_backup *copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!copy)
        return { false, QString::fromUtf8(sqlite3_errmsg(target.handle())) };
    int rc = SQLITE_OK;
    int waited = 0;
    // One step for the whole file: one consistent snapshot, never restarted
    // by a commit landing between steps.
    for (;;) {
        rc = sqlite3_backup_step(copy, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= kBusyWaitMs)
            break;
        QThread::msleep(kBusyStepMs);
        waited += kBusyStepMs;
    }
    const int finish = sqlite3_backup_finish(copy);
    const int failure = rc != SQLITE_DONE ? rc : finish;
    if (failure != SQLITE_DONE && failure != SQLITE_OK) {
        const QString text = failureText(source.handle(), target.handle(), failure);
        target.close();
        removeCopy(to);
        return { false, text };
    }
    target.close();
    return { true, QString() };
}

} // namespace

void SharePackageCopy::copyMainDatabase(QObject *owner, Done done)
{
    copy(DatabaseConnectionManager::mainDatabasePath(), ShareDAO::sharePackagePath(), owner,
        std::move(done));
}

void SharePackageCopy::copy(const QString &from, const QString &to, QObject *owner, Done done)
{
    // The answer goes through a relay made on this thread and deleted only by
    // the answer itself, so the worker never touches an object that may be
    // gone; the owner is tested on its own thread.
    auto *relay = new QObject();
    QPointer<QObject> guard(owner);
    auto answer = [relay, guard, done = std::move(done)](const Outcome &outcome) {
        relay->deleteLater();
        if (guard && done)
            done(outcome.ok, outcome.errorText);
    };
    if (from.isEmpty() || to.isEmpty()) {
        QMetaObject::invokeMethod(
            relay,
            [answer] {
                answer({ false, QStringLiteral("no application storage directory") });
            },
            Qt::QueuedConnection);
        return;
    }
    copies().start([from, to, relay, answer]() mutable {
        const Outcome outcome = backup(from, to);
        QMetaObject::invokeMethod(
            relay, [answer = std::move(answer), outcome] { answer(outcome); },
            Qt::QueuedConnection);
    });
}
