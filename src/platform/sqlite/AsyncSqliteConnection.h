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
#include <mutex>
#include <thread>
#include <vector>

// A connection whose statements run on one worker thread that owns the
// sqlite3 handle. Calls return at once; statements run one after another in
// the order they were issued, and each answer (result or error) is delivered
// on the thread that owns this object, in that same order, from its event
// loop. BEGIN, COMMIT and ROLLBACK are statements like any other, so a
// transaction covers every statement issued between them.
//
// A handler tied to an owner object is dropped unheard when the owner is gone
// by the time the answer arrives. Answers still queued when the connection is
// destroyed are not delivered, but the statements issued before it run to the
// end first (the destructor waits for them), so nothing issued is lost.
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

    explicit AsyncSqliteConnection(QObject *parent = nullptr);
    ~AsyncSqliteConnection() override;

    // Queues the open. Statements may be issued at once. When the open fails,
    // every statement issued on the connection fails with the open's error.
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
    void executeNamed(const QString &sql, QVariantMap named, QObject *owner = nullptr,
        ResultHandler onResult = {}, ErrorHandler onError = {});
    // Without parameters.
    void execute(
        const QString &sql, QObject *owner, ResultHandler onResult, ErrorHandler onError = {})
    {
        execute(sql, QVariantList(), owner, std::move(onResult), std::move(onError));
    }

private:
    enum class Kind { Open, Execute, Close };
    enum State : int { Idle, Opened, OpenFailed, Closed };
    struct Job
    {
        Kind kind = Kind::Execute;
        QString sql; // the path for Open
        QVariantList positional;
        QVariantMap named;
        Setup setup;
        int flags = 0;
        bool useNamed = false;
        bool wantsReply = false;
    };
    struct Outcome
    {
        bool ok = false;
        SqliteResult result;
        SqliteError error;
    };
    struct Reply
    {
        QPointer<QObject> owner;
        bool owned = false;
        ResultHandler onResult;
        ErrorHandler onError;
    };

    void enqueue(Job &&job, QObject *owner, ResultHandler &&onResult, ErrorHandler &&onError);
    void post(std::vector<Outcome> &&outcomes); // worker thread
    void deliver();
    void work(); // worker thread

    QString m_path;
    std::atomic<int> m_state { Idle };

    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Job> m_pending;
    std::vector<Outcome> m_done;
    bool m_deliveryPosted = false;
    bool m_stopping = false;

    // Owner thread only: handlers of the answers still to come, in order, and
    // answers taken from the worker but not handed out yet.
    std::deque<Reply> m_replies;
    std::deque<Outcome> m_ready;

    std::thread m_thread;
};
