#pragma once

#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteError.h"
#include "sqlite/SqliteResult.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A connection whose statements run on one worker thread that owns the
// sqlite3 handle. Calls return at once; statements run one after another in
// the order they were issued, and each answer (result or error) is delivered
// on the thread that owns this object, in that same order, from its event
// loop.
//
// A handler tied to an owner object is dropped unheard when the owner is gone
// by the time the answer arrives. Answers still queued when the connection is
// destroyed are not delivered, but the statements issued before it run to the
// end first (the destructor waits for them), so nothing issued is lost.
//
// Transactions. A transaction covers every statement issued while it is open,
// whoever issues it. beginTransaction(), commitTransaction() and
// rollbackTransaction() queue BEGIN, COMMIT and ROLLBACK like any statement;
// the same texts given to execute() work too and are tracked the same way.
// After every statement the worker asks SQLite whether a transaction is open
// (sqlite3_get_autocommit), and the answers carry that to this thread:
// - inTransaction() is the state after the last statement answered so far;
//   transactionEnded() tells how each one ended, just before the answer of
//   the statement that ended it.
// - A BEGIN while one is open fails ("cannot start a transaction within a
//   transaction"): it is never joined silently.
// - A COMMIT that fails (a reader elsewhere holds the file: "database is
//   locked") leaves the transaction open; commit again or roll back.
// - A failure after which SQLite rolled back by itself (INSERT OR ROLLBACK, a
//   full disk) ends the transaction: its error has transactionRolledBack set
//   and transactionEnded(TransactionEnd::Aborted) is emitted.
// - A transaction begun with an owner is rolled back when the owner is
//   destroyed while it is open; what was issued before the destruction still
//   runs inside it first. Only that transaction is rolled back, never one
//   begun after it ended.
// - close(), a new open() and the destructor roll back a transaction still
//   open, so nothing is left inside one that nobody will end.
class AsyncSqliteConnection : public QObject
{
    Q_OBJECT
public:
    // The answer is the handler's own: a handler that edits the rows (or keeps
    // them) moves them out instead of copying every row.
    using ResultHandler = std::function<void(SqliteResult)>;
    using ErrorHandler = std::function<void(const SqliteError &)>;
    // Runs on the worker right after the open, on the fresh connection only
    // (pragmas, busy timeout); false fails the open with the connection's error.
    using Setup = std::function<bool(SqliteConnection &)>;
    // Runs on the worker on a statement's result before it travels to the
    // owner thread: work on a large answer (converting every row) that must
    // not hold that thread up. It sees nothing but the result.
    using WorkerStep = std::function<void(SqliteResult &)>;
    // Work on the connection itself, run on the worker in its turn like a
    // statement: many statements over many rows whose values need not travel
    // to the owner thread. true answers with the result, false with the
    // error it set. It must leave no transaction open that it began.
    using WorkerTask = std::function<bool(SqliteConnection &, SqliteResult &, SqliteError &)>;

    enum class TransactionEnd {
        Committed, // COMMIT, END or RELEASE of the outermost savepoint
        RolledBack, // ROLLBACK, owner destroyed, close, reopen
        Aborted, // SQLite rolled back by itself after a failed statement
    };
    Q_ENUM(TransactionEnd)

    explicit AsyncSqliteConnection(QObject *parent = nullptr);
    ~AsyncSqliteConnection() override;

    // Queues the open. Statements may be issued at once. When the open fails,
    // every statement issued on the connection fails with the open's error.
    // Only the latest open decides isOpen(): a failure of an earlier one that
    // arrives late changes nothing.
    void open(const QString &path,
        int flags = SqliteConnection::ReadWrite | SqliteConnection::Create, Setup setup = {},
        QObject *owner = nullptr, ResultHandler onResult = {}, ErrorHandler onError = {});
    // Queues the close; statements issued later fail.
    void close();
    // Open issued, not closed, and not known to have failed.
    bool isOpen() const;
    QString path() const { return m_path; }

    void execute(const QString &sql, QVariantList params = {}, QObject *owner = nullptr,
        ResultHandler onResult = {}, ErrorHandler onError = {});
    // execute() whose result goes through onWorker on the worker first; not
    // called when the statement fails.
    void executeThen(const QString &sql, QVariantList params, WorkerStep onWorker,
        QObject *owner = nullptr, ResultHandler onResult = {}, ErrorHandler onError = {});
    // execute() whose rows are made as `reading` says (SqliteReading: the
    // makers run on the worker as each row is made, so nothing is left to
    // convert on this thread). The reading is shared by the worker while the
    // statement runs and must not change meanwhile.
    void executeReading(const QString &sql, QVariantList params,
        std::shared_ptr<const SqliteReading> reading, QObject *owner = nullptr,
        ResultHandler onResult = {}, ErrorHandler onError = {});
    void executeNamed(const QString &sql, QVariantMap named, QObject *owner = nullptr,
        ResultHandler onResult = {}, ErrorHandler onError = {});
    // Without parameters.
    void execute(
        const QString &sql, QObject *owner, ResultHandler onResult, ErrorHandler onError = {})
    {
        execute(sql, QVariantList(), owner, std::move(onResult), std::move(onError));
    }

    // Queues a task (see WorkerTask); it runs after everything issued before
    // it and is answered in order like any statement.
    void executeTask(WorkerTask task, QObject *owner = nullptr, ResultHandler onResult = {},
        ErrorHandler onError = {});

    // Queues one statement to run once for each list of values, in order, as
    // one job: prepared once, answered once. The answer comes after the last
    // run, or at the first failure, which ends the batch: the runs before it
    // stay done, none after it runs. The result's changes add up every run's
    // and its lastInsertRowId is the last run's; rows are not kept. With
    // commitTogether, when no transaction is open as the batch starts, its
    // runs share one that the batch itself commits (after the last run that
    // succeeded, so the outcome is the same as one commit per run, at the
    // cost of one); inside an open transaction the runs belong to it.
    void executeBatch(const QString &sql, QList<QVariantList> params, QObject *owner = nullptr,
        ResultHandler onResult = {}, ErrorHandler onError = {}, bool commitTogether = false);

    // Queues BEGIN. With an owner, the transaction is rolled back if the owner
    // is destroyed while it is open; the owner also holds the handlers.
    void beginTransaction(
        QObject *owner = nullptr, ResultHandler onResult = {}, ErrorHandler onError = {});
    // Queue COMMIT and ROLLBACK of the open transaction; with none open they
    // fail with SQLite's "no transaction is active".
    void commitTransaction(
        QObject *owner = nullptr, ResultHandler onResult = {}, ErrorHandler onError = {});
    void rollbackTransaction(
        QObject *owner = nullptr, ResultHandler onResult = {}, ErrorHandler onError = {});
    // A transaction is open after the last statement answered so far.
    bool inTransaction() const { return m_inTransaction; }

    // Queues one statement (not BEGIN, COMMIT or ROLLBACK) that must run in
    // no transaction: for a writer beside the app that may neither join a
    // transaction it does not own nor wait for one to end. When the worker
    // reaches it and no transaction is open, it runs then; otherwise it waits
    // until the open one ends (commit, rollback, an owner's rollback, SQLite's
    // own, close, reopen, destruction) and runs right after the statement
    // that ended it, before anything issued later. Its answer is delivered in
    // the order the statements ran, so it can arrive after answers of
    // statements issued after it.
    void executeOutsideTransaction(const QString &sql, QVariantList params = {},
        QObject *owner = nullptr, ResultHandler onResult = {}, ErrorHandler onError = {});

    // Hands held to the worker, which drops it in its turn, after what was
    // issued before and once those statements' answers are on their way: a
    // large answer that nobody needs any more is freed there, not on this
    // thread, and the answers before it do not wait for the free. Hand over
    // the last reference, or the free happens wherever the last one is
    // dropped.
    void release(std::shared_ptr<const void> held);

    // Blocks until the worker has run every statement issued so far. Answers
    // are not delivered by it: they wait for the event loop as usual. For the
    // end of the run, where nobody is left to hear them.
    void waitForIdle();
    // Some statement issued on this thread has a handler whose answer has not
    // been handed out yet.
    bool awaitsAnswers() const { return !m_replies.empty(); }

Q_SIGNALS:
    void transactionEnded(AsyncSqliteConnection::TransactionEnd how);

private:
    enum class Kind { Open, Execute, Close, RollbackOwned, Release };
    enum State : int { Idle, Opened, OpenFailed, Closed };
    struct Reply
    {
        QPointer<QObject> owner;
        bool owned = false;
        ResultHandler onResult;
        ErrorHandler onError;
    };
    struct Job
    {
        Kind kind = Kind::Execute;
        QString sql; // the path for Open
        QVariantList positional;
        QVariantMap named;
        QList<QVariantList> batch; // executeBatch: one list of values per run
        bool isBatch = false;
        bool commitTogether = false;
        Setup setup;
        WorkerStep onWorker;
        std::shared_ptr<const SqliteReading> reading; // how rows are made; none: as stored
        WorkerTask task;
        std::shared_ptr<const void> held; // Release: dropped on the worker
        int flags = 0;
        quint64 generation = 0; // Open: which open() this is
        quint64 transaction = 0; // BEGIN with an owner, RollbackOwned: its id
        bool useNamed = false;
        bool wantsReply = false;
        bool outsideTransaction = false;
        // The handlers of a statement that may run out of turn travel with
        // it, not in the reply list.
        std::shared_ptr<Reply> ownReply;
    };
    struct Outcome
    {
        bool ok = false;
        bool hasReply = false;
        bool inTransaction = false; // after the statement
        bool ended = false; // the statement ended a transaction
        TransactionEnd end = TransactionEnd::Committed;
        quint64 settled = 0; // owned transaction id no longer to watch
        SqliteResult result;
        SqliteError error;
        std::shared_ptr<Reply> ownReply;
    };

    void enqueue(Job &&job, QObject *owner, ResultHandler &&onResult, ErrorHandler &&onError);
    // Worker thread: answers, and the jobs that ran, to free on this thread.
    void post(std::vector<Outcome> &&outcomes, std::vector<Job> &&spent);
    void deliver();
    void work(); // worker thread
    void setState(quint64 generation, State state);

    QString m_path;
    // The generation of the latest open() or close() in the high bits, its
    // State in the low byte: the worker only turns the latest open into
    // OpenFailed.
    std::atomic<quint64> m_state { Idle };
    quint64 m_generation = 0; // owner thread

    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<Job> m_pending;
    std::vector<Outcome> m_done;
    std::vector<Job> m_spent;
    bool m_busy = false; // the worker is running a batch
    bool m_deliveryPosted = false;
    bool m_stopping = false;

    // Owner thread only: handlers of the answers still to come, in order, and
    // answers taken from the worker but not handed out yet.
    std::deque<Reply> m_replies;
    std::deque<Outcome> m_ready;
    bool m_inTransaction = false;
    quint64 m_lastTransaction = 0;
    // Owners of transactions that may still be open, by transaction id.
    std::map<quint64, QMetaObject::Connection> m_ownerWatches;

    std::thread m_thread;
};
