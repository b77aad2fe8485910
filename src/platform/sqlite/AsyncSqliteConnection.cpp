#include "sqlite/AsyncSqliteConnection.h"

#include <QHash>
#include <QMetaObject>
#include <unordered_map>

namespace {
// Prepared statements kept per SQL text; the DAOs issue a small set of texts
// over and over, so re-preparing each time would dominate a bulk write.
constexpr int kStatementCacheSize = 64;
const QString kClosedText = QStringLiteral("database connection is not open");

struct TextHash
{
    size_t operator()(const QString &text) const noexcept { return qHash(text); }
};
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
    return m_state.load() == Opened;
}

void AsyncSqliteConnection::open(const QString &path, int flags, Setup setup, QObject *owner,
    ResultHandler onResult, ErrorHandler onError)
{
    m_path = path;
    m_state.store(Opened);
    Job job;
    job.kind = Kind::Open;
    job.sql = path;
    job.flags = flags;
    job.setup = std::move(setup);
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::close()
{
    m_state.store(Closed);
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

void AsyncSqliteConnection::executeNamed(const QString &sql, QVariantMap named, QObject *owner,
    ResultHandler onResult, ErrorHandler onError)
{
    Job job;
    job.sql = sql;
    job.named = std::move(named);
    job.useNamed = true;
    enqueue(std::move(job), owner, std::move(onResult), std::move(onError));
}

void AsyncSqliteConnection::enqueue(
    Job &&job, QObject *owner, ResultHandler &&onResult, ErrorHandler &&onError)
{
    // Only statements somebody listens to travel back; the reply list and the
    // worker's answers stay in step because both skip the same jobs.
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
    std::unordered_map<QString, SqliteStatement, TextHash> cache;
    SqliteError openError { 0, kClosedText };
    std::vector<Job> batch;
    std::vector<Outcome> answers;

    auto runJob = [&](Job &job) -> Outcome {
        Outcome out;
        switch (job.kind) {
        case Kind::Open:
            cache.clear();
            if (!db.open(job.sql, job.flags) || (job.setup && !job.setup(db))) {
                openError = db.error();
                db.close();
                m_state.store(OpenFailed);
                out.error = openError;
                return out;
            }
            out.ok = true;
            return out;
        case Kind::Close:
            cache.clear();
            db.close();
            openError = { 0, kClosedText };
            out.ok = true;
            return out;
        case Kind::Execute:
            break;
        }
        if (!db.isOpen()) {
            out.error = openError;
            return out;
        }
        auto it = cache.find(job.sql);
        if (it == cache.end()) {
            SqliteStatement st = db.prepare(job.sql);
            if (!st.isValid()) {
                out.error = db.error();
                return out;
            }
            if (cache.size() >= kStatementCacheSize)
                cache.clear();
            it = cache.emplace(job.sql, std::move(st)).first;
        }
        SqliteStatement &st = it->second;
        const bool bound = job.useNamed ? st.bindAll(job.named) : st.bindAll(job.positional);
        if (bound && st.readAll(job.wantsReply ? &out.result.rows : nullptr)) {
            out.ok = true;
            out.result.lastInsertRowId = db.lastInsertRowId();
            out.result.changes = db.changes();
        } else {
            out.error = st.error();
            out.result.rows.clear();
        }
        st.reset();
        st.clearBindings();
        return out;
    };

    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_pending.empty() || m_stopping; });
            if (m_pending.empty())
                break; // stopping, and everything issued has run
            batch.swap(m_pending);
        }
        for (Job &job : batch) {
            Outcome out = runJob(job);
            if (job.wantsReply)
                answers.push_back(std::move(out));
        }
        batch.clear();
        if (!answers.empty()) {
            post(std::move(answers));
            answers.clear();
        }
    }
    cache.clear(); // statements go before the handle
    db.close();
}

void AsyncSqliteConnection::post(std::vector<Outcome> &&outcomes)
{
    bool schedule;
    {
        std::lock_guard lock(m_mutex);
        if (m_done.empty())
            m_done = std::move(outcomes);
        else
            std::move(outcomes.begin(), outcomes.end(), std::back_inserter(m_done));
        schedule = !m_deliveryPosted;
        m_deliveryPosted = true;
    }
    // One posted call carries every answer that is ready by the time it runs.
    if (schedule)
        QMetaObject::invokeMethod(this, &AsyncSqliteConnection::deliver, Qt::QueuedConnection);
}

void AsyncSqliteConnection::deliver()
{
    {
        std::lock_guard lock(m_mutex);
        std::move(m_done.begin(), m_done.end(), std::back_inserter(m_ready));
        m_done.clear();
        m_deliveryPosted = false;
    }
    // Handlers may issue statements, spin a nested event loop (which can
    // re-enter here) or destroy this connection: take one answer at a time
    // from the member queues so order holds either way.
    QPointer<AsyncSqliteConnection> self(this);
    while (self && !m_ready.empty()) {
        Q_ASSERT(!m_replies.empty());
        Outcome out = std::move(m_ready.front());
        m_ready.pop_front();
        Reply reply = std::move(m_replies.front());
        m_replies.pop_front();
        if (reply.owned && !reply.owner)
            continue;
        if (out.ok) {
            if (reply.onResult)
                reply.onResult(std::move(out.result));
        } else if (reply.onError) {
            reply.onError(out.error);
        }
    }
}
