// 10,000 inserts inside one transaction: through the worker-thread
// connection, against the same statements on a bare sqlite3 handle (one
// prepared statement, bind/step/reset). The ratio is the queue's overhead.
//
// Three ways of using the connection are measured: answers asked for only at
// COMMIT (a bulk write), an answer for every insert (a DAO that chains on each
// result), and the bare handle.

#include "sqlite/AsyncSqliteConnection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kInserts = 10000;
const char *const kCreate
    = "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, title TEXT, n INTEGER)";
const char *const kInsert = "INSERT INTO t (title, n) VALUES (?, ?)";

QString freshDb(QTemporaryDir &dir, int run)
{
    return dir.filePath(QStringLiteral("bench%1.sqlite").arg(run));
}

void BM_BareSqlite(benchmark::State &state)
{
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3 *db = nullptr;
        sqlite3_open(freshDb(dir, run++).toUtf8().constData(), &db);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
        for (int i = 0; i < kInserts; ++i) {
            const QByteArray title = QByteArrayLiteral("Note title ") + QByteArray::number(i);
            sqlite3_bind_text(st, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, i);
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

void runAsync(benchmark::State &state, bool answerEachInsert)
{
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto owned = std::make_unique<AsyncSqliteConnection>();
        AsyncSqliteConnection &conn = *owned;
        conn.open(freshDb(dir, run++));
        QEventLoop loop;
        conn.execute(kCreate, nullptr, [&](const SqliteResult &) { loop.quit(); });
        loop.exec();
        state.ResumeTiming();

        int answered = 0;
        bool failed = false;
        auto onError = [&](const SqliteError &) { failed = true; };
        conn.execute(QStringLiteral("BEGIN"));
        for (int i = 0; i < kInserts; ++i) {
            QVariantList params { QStringLiteral("Note title %1").arg(i), i };
            if (answerEachInsert)
                conn.execute(
                    kInsert, std::move(params), nullptr, [&](const SqliteResult &) { ++answered; },
                    onError);
            else
                conn.execute(kInsert, std::move(params), nullptr, {}, onError);
        }
        conn.execute(
            "COMMIT", nullptr, [&](const SqliteResult &) { loop.quit(); }, onError);
        loop.exec();
        if (failed || (answerEachInsert && answered != kInserts))
            state.SkipWithError("insert failed");

        state.PauseTiming();
        owned.reset(); // joins the idle worker: not part of the write
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

void BM_AsyncAnswerAtCommit(benchmark::State &state)
{
    runAsync(state, false);
}

void BM_AsyncAnswerEachInsert(benchmark::State &state)
{
    runAsync(state, true);
}

} // namespace

BENCHMARK(BM_BareSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AsyncAnswerAtCommit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_AsyncAnswerEachInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

namespace {

// Prints the usual table, then each connection's wall time over the bare
// handle's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_ms[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bare = mean("BM_BareSqlite");
        for (const char *name : { "BM_AsyncAnswerAtCommit", "BM_AsyncAnswerEachInsert" }) {
            if (bare > 0 && mean(name) > 0)
                std::printf("%s / BM_BareSqlite = %.2f\n", name, mean(name) / bare);
        }
    }

private:
    double mean(const std::string &name) const
    {
        const auto it = m_ms.find(name);
        if (it == m_ms.end() || it->second.empty())
            return 0;
        double sum = 0;
        for (double v : it->second)
            sum += v;
        return sum / double(it->second.size());
    }
    std::map<std::string, std::vector<double>> m_ms;
};

} // namespace

// The connection delivers through the event loop, so an application object
// must exist before any benchmark runs.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
