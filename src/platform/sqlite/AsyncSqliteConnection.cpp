#include "sqlite/AsyncSqliteConnection.h"

#include "sqlite/StatementCache.h"

#include <QMetaObject>

namespace {
// Prepared statements kept per SQL text; the DAOs issue a small set of texts
// over and over, so re-preparing each time would dominate a bulk write.
constexpr size_t kStatementCacheSize = 64;
const QString kClosedText = QStringLiteral("database connection is not open");
const QString kBegin = QStringLiteral("BEGIN");
const QString kCommit = QStringLiteral("COMMIT");
const QString kRollback = QStringLiteral("ROLLBACK");

constexpr quint64 packState(quint64 generation, int state)
{
    return (generation << 8) | quint64(state);
}
} // namespace

AsyncSqliteConnection::AsyncSqliteConnection(QObject *parent)
    : QObject(parent)
{
    m_thread = std::thread([this] { work(); });
}

AsyncSqliteConnection::~AsyncSqliteConnection()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool AsyncSqliteConnection::isOpen() const
{
    return (m_state.load() & 0xff) == Opened;
}

void AsyncSqliteConnection::setState(quint64 generation, State state)
{
    // Only from "opened" by this very open: a later open() or close() has
    // moved the state on and keeps it.
    quint64 expected = packState(generation, Opened);
    m_state.compare_exchange_strong(expected, packState(generation, state));
}

void AsyncSqliteConnection::open(const QString &path, int flags, Setup setup, QObject *owner,
    ResultHandler onResult, ErrorHandler onError)
{
    m_path = path;
    m_state.store(packState(++m_generation, Opened));
    Job job;
    job.kind = Kind::Open;
    job.sql = path;
    job.flags = flags;
    job.setup = std::move(setup);
    job.generation = m_generation;
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::close()
{
    m_state.store(packState(++m_generation, Closed));
    Job job;
    job.kind = Kind::Close;
    enqueue(std::move(job), nullptr, {}, {});
}

void AsyncSqliteConnection::execute(const QString &sql, QVariantList params, QObject *owner,
    ResultHandler onResult, ErrorHandler onError)
{
    Job job;
    job.sql = sql;
    job.positional = std::move(params);
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::executeThen(const QString &sql, QVariantList params,
    WorkerStep onWorker, QObject *owner, ResultHandler onResult, ErrorHandler onError)
{
    Job job;
    job.sql = sql;
    job.positional = std::move(params);
    job.onWorker = std::move(onWorker);
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::executeReading(const QString &sql, QVariantList params,
    std::shared_ptr<const SqliteReading> reading, QObject *owner, ResultHandler onResult,
    ErrorHandler onError)
{
    Job job;
    job.sql = sql;
    job.positional = std::move(params);
    job.reading = std::move(reading);
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::executeTask(
    WorkerTask task, QObject *owner, ResultHandler onResult, ErrorHandler onError)
{
    Job job;
    job.task = std::move(task);
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::executeNamed(const QString &sql, QVariantMap named, QObject *owner,
    ResultHandler onResult, ErrorHandler onError)
{
    Job job;
    job.sql = sql;
    job.named = std::move(named);
    job.useNamed = true;
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::executeBatch(const QString &sql, QList<QVariantList> params,
    QObject *owner, ResultHandler onResult, ErrorHandler onError, bool commitTogether)
{
    Job job;
    job.sql = sql;
    job.batch = std::move(params);
    job.isBatch = true;
    job.commitTogether = commitTogether;
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::executeOutsideTransaction(const QString &sql, QVariantList params,
    QObject *owner, ResultHandler onResult, ErrorHandler onError)
{
    Job job;
    job.sql = sql;
    job.positional = std::move(params);
    job.outsideTransaction = true;
    if (onResult || onError)
        job.ownReply = std::make_shared<Reply>(
            Reply { owner, owner != nullptr, std::move(onResult), std::move(onError) });
    enqueue(std::move(job), nullptr, {}, {});
}

void AsyncSqliteConnection::beginTransaction(
    QObject *owner, ResultHandler onResult, ErrorHandler onError)
{
    Job job;
    job.sql = kBegin;
    if (owner) {
        const quint64 id = ++m_lastTransaction;
        job.transaction = id;
        // Queued behind everything the owner issued before it went, so those
        // statements run inside the transaction and are undone with it.
        m_ownerWatches[id] = connect(owner, &QObject::destroyed, this, [this, id] {
            m_ownerWatches.erase(id);
            Job rollback;
            rollback.kind = Kind::RollbackOwned;
            rollback.transaction = id;
            enqueue(std::move(rollback), nullptr, {}, {});
        });
    }
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::commitTransaction(
    QObject *owner, ResultHandler onResult, ErrorHandler onError)
{
    execute(kCommit, QVariantList(), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::rollbackTransaction(
    QObject *owner, ResultHandler onResult, ErrorHandler onError)
{
    execute(kRollback, QVariantList(), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::release(std::shared_ptr<const void> held)
{
    Job job;
    job.kind = Kind::Release;
    job.held = std::move(held);
    enqueue(std::move(job), nullptr, {}, {});
}

void AsyncSqliteConnection::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_pending.empty() && !m_busy; });
}

void AsyncSqliteConnection::enqueue(
    Job &&job, QObject *owner, ResultHandler &&onResult, ErrorHandler &&onError)
{
    // Only statements somebody listens to travel back with a handler; the
    // reply list and the worker's answers stay in step because both skip the
    // same jobs.
    job.wantsReply = bool(onResult) || bool(onError);
    if (job.wantsReply)
        m_replies.push_back({ owner, owner != nullptr, std::move(onResult), std::move(onError) });
    bool wake;
    {
        std::lock_guard lock(m_mutex);
        wake = m_pending.empty();
        m_pending.push_back(std::move(job));
    }
    if (wake)
        m_wake.notify_one();
}

void AsyncSqliteConnection::work()
{
    SqliteConnection db;
    StatementCache cache(kStatementCacheSize);
    SqliteError openError { 0, kClosedText };
    // The open transaction's id when it was begun with an owner, else 0.
    quint64 ownedTransaction = 0;
    std::vector<Job> batch;
    std::vector<Outcome> answers;

    auto shut = [&] {
        // close_v2 would roll back too, but only once every statement is
        // finalised; say so first, so the end is the connection's own act.
        if (db.inTransaction())
            db.exec(kRollback);
        cache.clear(); // statements go before the handle
        db.close();
    };

    auto runBatch = [&](SqliteStatement &st, const Job &job) -> Outcome {
        Outcome out;
        const bool own = job.commitTogether && !job.batch.isEmpty() && !db.inTransaction();
        if (own && !db.exec(kBegin)) {
            out.error = db.error();
            return out;
        }
        out.ok = true;
        for (const QVariantList &values : job.batch) {
            SqliteResult one;
            const bool done = st.bindAll(values) && st.run(&one, false);
            if (!done)
                out.error = st.error();
            // Every run binds every parameter: no bindings to clear between.
            st.reset();
            if (!done) {
                out.ok = false;
                break;
            }
            out.result.changes += one.changes;
            out.result.lastInsertRowId = one.lastInsertRowId;
        }
        st.clearBindings();
        // What ran stays, as it would had each run committed by itself.
        if (own && db.inTransaction() && !db.exec(kCommit)) {
            out.error = db.error();
            out.ok = false;
            out.result = {};
            db.exec(kRollback);
        }
        return out;
    };

    auto runJob = [&](Job &job) -> Outcome {
        Outcome out;
        switch (job.kind) {
        case Kind::Open:
            shut();
            if (!db.open(job.sql, job.flags, job.setup)) {
                openError = db.error();
                setState(job.generation, OpenFailed);
                out.error = openError;
                return out;
            }
            out.ok = true;
            return out;
        case Kind::Close:
            shut();
            openError = { 0, kClosedText };
            out.ok = true;
            return out;
        case Kind::RollbackOwned:
            if (ownedTransaction == job.transaction && db.inTransaction())
                db.exec(kRollback);
            out.ok = true;
            return out;
        case Kind::Release:
            job.held.reset();
            out.ok = true;
            return out;
        case Kind::Execute:
            break;
        }
        if (!db.isOpen()) {
            out.error = openError;
            return out;
        }
        if (job.task) {
            out.ok = job.task(db, out.result, out.error);
            if (!out.ok)
                out.result = {};
            return out;
        }
        SqliteStatement *st = cache.find(job.sql);
        if (!st) {
            SqliteStatement fresh = db.prepare(job.sql);
            if (!fresh.isValid()) {
                out.error = db.error();
                return out;
            }
            st = &cache.insert(job.sql, std::move(fresh));
        }
        if (job.isBatch)
            return runBatch(*st, job);
        const bool bound = job.useNamed ? st->bindAll(job.named) : st->bindAll(job.positional);
        if (bound && st->run(&out.result, job.wantsReply || job.ownReply, job.reading.get())) {
            out.ok = true;
            if (job.onWorker)
                job.onWorker(out.result);
        } else {
            out.error = st->error();
            out.result = {};
        }
        st->reset();
        st->clearBindings();
        return out;
    };

    // How the transaction open before the job ended, now that it has.
    auto endOf = [](const Job &job, bool ok) {
        if (job.kind != Kind::Execute)
            return TransactionEnd::RolledBack;
        if (!ok)
            return TransactionEnd::Aborted;
        return job.sql.trimmed().startsWith(kRollback, Qt::CaseInsensitive)
            ? TransactionEnd::RolledBack
            : TransactionEnd::Committed;
    };

    // Runs one job and keeps what the owner thread must hear of it.
    auto step = [&](Job &job) {
        const bool wasIn = db.inTransaction();
        Outcome out = runJob(job);
        out.hasReply = job.wantsReply;
        out.ownReply = std::move(job.ownReply);
        out.inTransaction = db.inTransaction();
        if (!wasIn && out.inTransaction && job.transaction != 0)
            ownedTransaction = job.transaction;
        if (wasIn && !out.inTransaction) {
            out.ended = true;
            out.end = endOf(job, out.ok);
            out.error.transactionRolledBack = out.end == TransactionEnd::Aborted;
            out.settled = ownedTransaction;
            ownedTransaction = 0;
        }
        // A BEGIN with an owner that opened nothing (refused, or failed)
        // leaves nothing for the owner to roll back.
        if (job.kind == Kind::Execute && job.transaction != 0
            && ownedTransaction != job.transaction)
            out.settled = job.transaction;
        if (out.hasReply || out.ownReply || out.inTransaction != wasIn || out.settled != 0)
            answers.push_back(std::move(out));
    };

    // Statements that came while a transaction was open, waiting for its end.
    std::vector<Job> held;
    auto runHeld = [&] {
        std::vector<Job> due;
        due.swap(held);
        for (Job &job : due)
            step(job);
    };
    // Before a close, a reopen or the end: the rollback they would do comes
    // first, so the held statements are still written to this file.
    auto releaseHeld = [&] {
        if (held.empty())
            return;
        if (db.inTransaction()) {
            db.exec(kRollback);
            Outcome out;
            out.ok = true;
            out.ended = true;
            out.end = TransactionEnd::RolledBack;
            out.settled = ownedTransaction;
            ownedTransaction = 0;
            answers.push_back(std::move(out));
        }
        runHeld();
    };

    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_busy = false;
            if (m_pending.empty())
                m_idle.notify_all();
            m_wake.wait(lock, [this] { return !m_pending.empty() || m_stopping; });
            if (m_pending.empty())
                break; // stopping, and everything issued has run
            batch.swap(m_pending);
            m_busy = true;
        }
        for (Job &job : batch) {
            if (job.kind == Kind::Release) {
                // The answers before it are on their way first: none waits
                // for the free.
                if (!answers.empty()) {
                    post(std::move(answers), {});
                    answers.clear();
                }
                job.held.reset();
                continue;
            }
            if (job.outsideTransaction && db.inTransaction()) {
                held.push_back(std::move(job));
                continue;
            }
            if (job.kind == Kind::Open || job.kind == Kind::Close)
                releaseHeld();
            step(job);
            if (!held.empty() && !db.inTransaction())
                runHeld();
        }
        // The jobs go back to be freed where they were made: freeing another
        // thread's memory here would contend with it for its allocator.
        post(std::move(answers), std::move(batch));
        answers.clear();
        batch.clear();
    }
    // Nobody hears these answers any more; the statements still run.
    releaseHeld();
    shut();
}

void AsyncSqliteConnection::post(std::vector<Outcome> &&outcomes, std::vector<Job> &&spent)
{
    bool schedule;
    {
        std::lock_guard lock(m_mutex);
        if (m_done.empty())
            m_done = std::move(outcomes);
        else
            std::move(outcomes.begin(), outcomes.end(), std::back_inserter(m_done));
        if (m_spent.empty())
            m_spent = std::move(spent);
        else
            std::move(spent.begin(), spent.end(), std::back_inserter(m_spent));
        schedule = !m_deliveryPosted;
        m_deliveryPosted = true;
    }
    // One posted call carries every answer that is ready by the time it runs.
    if (schedule)
        QMetaObject::invokeMethod(this, &AsyncSqliteConnection::deliver, Qt::QueuedConnection);
}

void AsyncSqliteConnection::deliver()
{
    std::vector<Job> spent; // freed on leaving, on this thread
    {
        std::lock_guard lock(m_mutex);
        std::move(m_done.begin(), m_done.end(), std::back_inserter(m_ready));
        m_done.clear();
        spent.swap(m_spent);
        m_deliveryPosted = false;
    }
    // Handlers may issue statements, spin a nested event loop (which can
    // re-enter here) or destroy this connection: take one answer at a time
    // from the member queues so order holds either way.
    QPointer<AsyncSqliteConnection> self(this);
    while (self && !m_ready.empty()) {
        Outcome out = std::move(m_ready.front());
        m_ready.pop_front();
        Reply reply;
        const bool replies = out.hasReply || out.ownReply;
        if (out.ownReply) {
            reply = std::move(*out.ownReply);
        } else if (out.hasReply) {
            Q_ASSERT(!m_replies.empty());
            reply = std::move(m_replies.front());
            m_replies.pop_front();
        }
        if (out.settled != 0) {
            if (const auto it = m_ownerWatches.find(out.settled); it != m_ownerWatches.end()) {
                disconnect(it->second);
                m_ownerWatches.erase(it);
            }
        }
        m_inTransaction = out.inTransaction;
        if (out.ended) {
            Q_EMIT transactionEnded(out.end);
            if (!self)
                return;
        }
        if (!replies || (reply.owned && !reply.owner))
            continue;
        if (out.ok) {
            if (reply.onResult)
                reply.onResult(std::move(out.result));
        } else if (reply.onError) {
            reply.onError(out.error);
        }
    }
}
