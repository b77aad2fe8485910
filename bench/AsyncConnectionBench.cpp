// 10,000 inserts inside one transaction: through the worker-thread
// connection, against the same statements on a bare sqlite3 handle. The
// ratio is what the queue adds.
//
// Three ways of using the connection are paired with the bare handle:
// answers asked for only at COMMIT (a bulk write), an answer for every
// insert (a DAO that chains on each result), and the inserts handed over in
// batches that answer once each (a caller that allows its answers batched). Each side has its own file and keeps its
// connection and its prepared statements for the whole run, as the worker
// keeps its statement cache: the bare handle prepares BEGIN, the insert and
// COMMIT once and then only binds, steps and resets. Before each timed write
// the table is emptied, untimed, on that side's file.

#include "BenchDatabase.h"
#include "PairedTiming.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kInserts = 10000;
constexpr int kPerBatch = 500;
const char *const kCreate = R"(CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, title TEXT,
    n INTEGER))";
const char *const kInsert = R"(INSERT INTO t (title, n) VALUES (?, ?))";
const char *const kEmpty = R"(DELETE FROM t)";

QString freshDb(const char *side)
{
    static int run = 0;
    return BenchDatabase::workDir().filePath(
        QStringLiteral("%1-%2.sqlite").arg(QLatin1String(side)).arg(run++));
}

class BareSide
{
public:
    BareSide()
    {
        m_ok = sqlite3_open(freshDb("bare").toUtf8().constData(), &m_db) == SQLITE_OK
            && sqlite3_exec(m_db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK
            && prepare("BEGIN", &m_begin) && prepare(kInsert, &m_insert)
            && prepare("COMMIT", &m_commit) && prepare(kEmpty, &m_empty);
    }
    ~BareSide()
    {
        for (sqlite3_stmt *st : { m_begin, m_insert, m_commit, m_empty })
            sqlite3_finalize(st);
        sqlite3_close(m_db);
    }
    BareSide(const BareSide &) = delete;
    BareSide &operator=(const BareSide &) = delete;

    bool isValid() const { return m_ok; }
    void empty() { m_ok = run(m_empty) && m_ok; }
    void write()
    {
        bool ok = run(m_begin);
        for (int i = 0; i < kInserts; ++i) {
            const QByteArray title = QByteArrayLiteral("Note title ") + QByteArray::number(i);
            sqlite3_bind_text(m_insert, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_insert, 2, i);
            ok = run(m_insert) && ok;
        }
        m_ok = run(m_commit) && ok && m_ok;
    }

private:
    bool prepare(const char *sql, sqlite3_stmt **st)
    {
        return sqlite3_prepare_v2(m_db, sql, -1, st, nullptr) == SQLITE_OK;
    }
    static bool run(sqlite3_stmt *st)
    {
        const bool done = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return done;
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    sqlite3_stmt *m_empty = nullptr;
    bool m_ok = false;
};

enum class Answers { AtCommit, EachInsert, PerBatch };

class AsyncSide
{
public:
    explicit AsyncSide(Answers answers)
        : m_answers(answers)
    {
        m_conn.open(freshDb("async"));
        runAndWait(kCreate);
    }

    bool isValid() const { return !m_failed; }
    void empty() { runAndWait(kEmpty); }
    void write()
    {
        int answered = 0;
        auto onError = [this](const SqliteError &) { m_failed = true; };
        m_conn.execute(QStringLiteral("BEGIN"), {}, nullptr, {}, onError);
        // Handed over kPerBatch rows at a time, so the worker writes one
        // batch while the next is made.
        for (int i = 0; i < kInserts && m_answers == Answers::PerBatch; i += kPerBatch) {
            QList<QVariantList> rows;
            rows.reserve(kPerBatch);
            for (int k = i; k < std::min(kInserts, i + kPerBatch); ++k)
                rows.append(QVariantList { QStringLiteral("Note title ") + QString::number(k), k });
            m_conn.executeBatch(
                kInsert, std::move(rows), nullptr,
                [&](const SqliteResult &r) { answered += r.changes; }, onError);
        }
        for (int i = 0; i < kInserts && m_answers != Answers::PerBatch; ++i) {
            QVariantList params { QStringLiteral("Note title ") + QString::number(i), i };
            if (m_answers == Answers::EachInsert)
                m_conn.execute(
                    kInsert, std::move(params), nullptr, [&](auto &&) { ++answered; }, onError);
            else
                m_conn.execute(kInsert, std::move(params), nullptr, {}, onError);
        }
        runAndWait("COMMIT");
        if (m_answers != Answers::AtCommit && answered != kInserts)
            m_failed = true;
    }

private:
    void runAndWait(const char *sql)
    {
        QEventLoop loop;
        m_conn.execute(
            sql, nullptr, [&](auto &&) { loop.quit(); },
            [&](const SqliteError &) {
                m_failed = true;
                loop.quit();
            });
        loop.exec();
    }

    AsyncSqliteConnection m_conn;
    Answers m_answers;
    bool m_failed = false;
};

void runPair(benchmark::State &state, Answers answers)
{
    BareSide bare;
    AsyncSide async(answers);
    // One untimed round each, so the worker has its statements cached as the
    // bare handle has them prepared.
    bare.write();
    async.write();
    PairedTiming::Options options;
    options.beforeOurs = [&] { async.empty(); };
    options.beforeReference = [&] { bare.empty(); };
    options.countUiCpu = true;
    PairedTiming::compare(
        state, [&] { async.write(); }, [&] { bare.write(); }, options);
    if (!bare.isValid() || !async.isValid())
        state.SkipWithError("a write failed");
}

void BM_AnswerAtCommit(benchmark::State &state)
{
    runPair(state, Answers::AtCommit);
}

void BM_AnswerEachInsert(benchmark::State &state)
{
    runPair(state, Answers::EachInsert);
}

void BM_AnswerPerBatch(benchmark::State &state)
{
    runPair(state, Answers::PerBatch);
}

} // namespace

// The connection delivers through the event loop, so an application object
// must exist before any benchmark runs.
int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    QCoreApplication app(argc, argv);
    PairedTiming::paired(benchmark::RegisterBenchmark("AnswerAtCommit", BM_AnswerAtCommit))
        ->Unit(benchmark::kMillisecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("AnswerEachInsert", BM_AnswerEachInsert))
        ->Unit(benchmark::kMillisecond);
    PairedTiming::paired(benchmark::RegisterBenchmark("AnswerPerBatch", BM_AnswerPerBatch))
        ->Unit(benchmark::kMillisecond);
    return PairedTiming::runBenchmarks(argc, argv,
        "ours = AsyncSqliteConnection (wall time until the COMMIT's answer; ui_cpu_ms: the "
        "UI thread's CPU); reference = a bare sqlite3 handle, statements prepared once");
}
