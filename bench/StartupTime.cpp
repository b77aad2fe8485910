// Process start to the home screen with its lists filled and painted: the
// app against an empty Qt Widgets window of the same size (bench_EmptyWindow)
// to its first paint, both offscreen and both watched the same way
// (FirstPaintProbe). Each run is the wall time from starting the process to
// reading "lists-filled" (the app: the paint after the home list's last
// section came) or "first-paint" (the window) on its stdout; its exit is
// waited for afterwards, untimed. The app's own first paint is kept too:
// first_paint_ratio.
//
//   first start      every run gets a fresh, empty HOME and XDG folders
//   warm start/N     one folder, set up once by a first start of the app,
//                    then N notes written into its main database the way the
//                    app writes them (a quick text each, every eighth an
//                    event with its alarm), no ANALYZE; 0, 10,000, 100,000
//
// Each repetition is one pair, the app and the window one after the other,
// the first side alternating. The tool reports whether the median ratio of
// the 10,000-note start stays within the goal; it exits 0 either way.
//
// With --stages the app also prints its start-up stages (FirstPaintProbe::
// stage) and each scenario's table of them is printed at the end: the
// median of each stage's time after the process was started.
//
//   bench_StartupTime [--runs=N] [--stages] [--app=PATH] [--empty=PATH] [benchmark flags]

#include "BenchDatabase.h"
#include "PairedTiming.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 2.0;
constexpr int kGoalNotes = 10000;
constexpr int kDefaultRuns = 31;
constexpr int kWaitMs = 30000; // for a line or an exit: beyond it the run failed

QString g_appPath = QStringLiteral(TOVRA_APP_PATH);
QString g_emptyPath = QStringLiteral(TOVRA_EMPTY_WINDOW_PATH);
QString g_failure; // the first failed run ends the timing
bool g_stages = false;

long long steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isApp(const QString &program)
{
    return program == g_appPath;
}

QProcessEnvironment environmentFor(const QString &root, const QString &program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TOVRA_FIRST_PAINT_MARKER"), QStringLiteral("1"));
    // Only the app has lists: the window would wait for them for ever.
    if (isApp(program))
        env.insert(QStringLiteral("TOVRA_LISTS_FILLED_MARKER"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("TOVRA_LISTS_FILLED_MARKER"));
    if (g_stages && isApp(program))
        env.insert(QStringLiteral("TOVRA_STARTUP_STAGES"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("TOVRA_STARTUP_STAGES"));
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
    return env;
}

// Where the app keeps its main database under a HOME of the timing's own.
QString mainDatabaseUnder(const QString &root)
{
    return root + QStringLiteral("/.local/share/Tovra/Tovra/tovraMainDB.sqlite");
}

// One scenario's state across its repetitions: the folders and the process
// whose exit is still to be waited for.
class Scenario
{
public:
    Scenario(std::string name, bool freshFolders, int notes)
        : m_name(std::move(name))
        , m_fresh(freshFolders)
        , m_notes(notes)
    {
    }

    const std::string &name() const { return m_name; }
    int notes() const { return m_notes; }
    bool fresh() const { return m_fresh; }
    const std::vector<double> &ratios() const { return m_ratios; }
    const std::vector<double> &firstPaintRatios() const { return m_firstPaintRatios; }
    // Each stage's times (ms after the start) over the timed runs, in the
    // order the stages first came.
    const std::vector<std::string> &stageOrder() const { return m_stageOrder; }
    const std::map<std::string, std::vector<double>> &stages() const { return m_stages; }

    void run(benchmark::State &state)
    {
        if (g_failure.isEmpty() && !m_ready)
            setUp();
        if (!g_failure.isEmpty()) {
            state.SkipWithError(g_failure.toStdString().c_str());
            return;
        }
        PairedTiming::Options options;
        options.beforeOurs = [this] { prepare(g_appPath); };
        options.beforeReference = [this] { prepare(g_emptyPath); };
        m_timed = true;
        const PairedTiming::Totals totals = PairedTiming::compare(
            state, [this] { waitForLine(); }, [this] { waitForLine(); }, options);
        m_timed = false;
        finishPending();
        if (!g_failure.isEmpty()) {
            state.SkipWithError(g_failure.toStdString().c_str());
        } else if (totals.referenceSeconds > 0) {
            m_ratios.push_back(totals.oursSeconds / totals.referenceSeconds);
            const double firstPaint = m_firstPaintSeconds / totals.referenceSeconds;
            m_firstPaintRatios.push_back(firstPaint);
            state.counters["first_paint_ratio"] = firstPaint;
            state.counters["notes"] = m_notes;
        }
    }

private:
    // Untimed, once: each program starts once so the timed runs find it in
    // the page cache, and the warm folder gets its install and its notes.
    void setUp()
    {
        m_ready = true;
        if (!m_fresh) {
            m_warm = std::make_unique<QTemporaryDir>();
            if (!m_warm->isValid())
                g_failure = QStringLiteral("no temporary folder");
        }
        for (const QString &program : { g_appPath, g_emptyPath }) {
            if (!g_failure.isEmpty())
                return;
            prepare(program);
            waitForLine();
        }
        finishPending();
        if (!m_fresh && m_notes > 0 && g_failure.isEmpty()) {
            if (!BenchDatabase::addNotes(mainDatabaseUnder(m_warm->path()), m_notes)) {
                g_failure = QStringLiteral("the notes could not be written");
                return;
            }
            // The first start after them pays for the files' first reads.
            prepare(g_appPath);
            waitForLine();
            finishPending();
        }
    }

    // Untimed: the previous run's exit, the folder and the process to start.
    void prepare(const QString &program)
    {
        finishPending();
        if (m_fresh) {
            m_folder = std::make_unique<QTemporaryDir>();
            if (!m_folder->isValid())
                g_failure = QStringLiteral("no temporary folder");
        }
        if (!g_failure.isEmpty())
            return;
        const QString root = m_fresh ? m_folder->path() : m_warm->path();
        m_pending = std::make_unique<QProcess>();
        m_pending->setProgram(program);
        m_pending->setProcessEnvironment(environmentFor(root, program));
        m_pending->setWorkingDirectory(root);
        // Its warnings would fill a pipe nobody reads.
        m_pending->setStandardErrorFile(QProcess::nullDevice());
    }

    // Timed: start to the line, the app's first paint noted on the way.
    void waitForLine()
    {
        if (!g_failure.isEmpty() || !m_pending)
            return;
        QProcess &p = *m_pending;
        const bool app = isApp(p.program());
        const QByteArray last = app ? "lists-filled" : "first-paint";
        QElapsedTimer waited;
        waited.start();
        const long long started = steadyNs();
        p.start(QIODevice::ReadOnly);
        for (;;) {
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (line == "first-paint" && app) {
                    m_firstPaintSeconds = double(waited.nsecsElapsed()) * 1e-9;
                    noteStage("first paint", double(steadyNs() - started) * 1e-6);
                }
                if (line.startsWith("stage ")) {
                    const qsizetype at = line.lastIndexOf(' ');
                    noteStage(line.mid(6, at - 6).toStdString(),
                        double(line.mid(at + 1).toLongLong() - started) * 1e-6);
                }
                if (line == last) {
                    if (app)
                        noteStage("lists filled", double(steadyNs() - started) * 1e-6);
                    return;
                }
            }
            const qint64 left = kWaitMs - waited.elapsed();
            if (left <= 0 || !p.waitForReadyRead(int(left))) {
                g_failure = QStringLiteral("%1: no \"%2\" line (%3)")
                                .arg(p.program(), QString::fromLatin1(last), p.errorString());
                return;
            }
        }
    }

    void noteStage(const std::string &name, double ms)
    {
        if (!m_timed)
            return;
        if (!m_stages.count(name))
            m_stageOrder.push_back(name);
        m_stages[name].push_back(ms);
    }

    void finishPending()
    {
        if (!m_pending)
            return;
        QProcess &p = *m_pending;
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(kWaitMs)) {
            p.kill();
            p.waitForFinished();
            if (g_failure.isEmpty())
                g_failure = QStringLiteral("%1 did not exit after its line").arg(p.program());
        } else if (g_failure.isEmpty()
            && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)) {
            g_failure = QStringLiteral("%1 ended badly (exit code %2)")
                            .arg(p.program())
                            .arg(p.exitCode());
        }
        m_pending.reset();
    }

    std::string m_name;
    bool m_fresh;
    int m_notes;
    bool m_ready = false;
    bool m_timed = false;
    double m_firstPaintSeconds = 0;
    std::unique_ptr<QTemporaryDir> m_warm;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_pending;
    std::vector<double> m_ratios;
    std::vector<double> m_firstPaintRatios;
    std::vector<std::string> m_stageOrder;
    std::map<std::string, std::vector<double>> m_stages;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printUsage()
{
    std::printf("usage: bench_StartupTime [--runs=N] [--stages] [--app=PATH] [--empty=PATH] "
                "[benchmark flags]\n"
                "  --runs   pairs per scenario (default %d)\n"
                "  --stages the app's start-up stages, median ms after its start\n"
                "  --app    the app (default %s)\n"
                "  --empty  the empty window (default %s)\n",
        kDefaultRuns, TOVRA_APP_PATH, TOVRA_EMPTY_WINDOW_PATH);
}

} // namespace

int main(int argc, char **argv)
{
    BenchDatabase::startSqliteAsTheAppDoes();
    QCoreApplication app(argc, argv);

    // Our own flags become the library's; the rest go to it as they are.
    std::vector<std::string> args { argv[0],
        "--benchmark_repetitions=" + std::to_string(kDefaultRuns) };
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char *flag) -> const char * {
            const size_t n = std::strlen(flag);
            return arg.compare(0, n, flag) == 0 ? argv[i] + n : nullptr;
        };
        if (arg == "-h" || arg == "--help") {
            printUsage();
            return 0;
        } else if (const char *runs = value("--runs=")) {
            const int n = std::atoi(runs);
            if (n < 1) {
                printUsage();
                return 2;
            }
            args.push_back("--benchmark_repetitions=" + std::to_string(n));
        } else if (arg == "--stages") {
            g_stages = true;
        } else if (const char *path = value("--app=")) {
            // Each run starts in a folder of its own.
            g_appPath = QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath();
        } else if (const char *path = value("--empty=")) {
            g_emptyPath = QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath();
        } else {
            if (const char *format = value("--benchmark_format="))
                console = std::strcmp(format, "console") == 0;
            args.push_back(arg);
        }
    }

    // Each repetition is a single pair, so the range is over pairs.
    Scenario scenarios[] = { { "first start", true, 0 }, { "warm start/0", false, 0 },
        { "warm start/10000", false, 10000 }, { "warm start/100000", false, 100000 } };
    for (Scenario &s : scenarios) {
        PairedTiming::paired(benchmark::RegisterBenchmark(
                                 s.name().c_str(), [&s](benchmark::State &state) { s.run(state); }))
            ->Iterations(1);
    }

    std::vector<char *> argvOut;
    for (std::string &a : args)
        argvOut.push_back(a.data());
    argvOut.push_back(nullptr);
    const int rc = PairedTiming::runBenchmarks(int(argvOut.size() - 1), argvOut.data(),
        "ours = the app to its home lists filled and painted (first_paint_ratio: to its first "
        "paint), reference = an empty Qt Widgets window of the same size to its first paint, "
        "both offscreen");
    if (rc != 0)
        return rc;

    if (!g_failure.isEmpty()) {
        std::fprintf(stderr, "bench_StartupTime: %s\n", qPrintable(g_failure));
        return 1;
    }
    // A missed goal is a finding, not a failure: still exit 0.
    if (console) {
        std::printf("\n");
        for (const Scenario &s : scenarios) {
            if (s.ratios().empty())
                continue;
            const double m = median(s.ratios());
            std::printf("%-18s lists filled: median ratio %.2f [%.2f, %.2f]; first paint %.2f",
                s.name().c_str(), m, PairedTiming::minimum(s.ratios()),
                PairedTiming::maximum(s.ratios()), median(s.firstPaintRatios()));
            if (!s.fresh() && s.notes() == kGoalNotes)
                std::printf(": goal of at most %.1fx %s", kGoal, m <= kGoal ? "met" : "missed");
            std::printf("\n");
        }
        for (const Scenario &s : scenarios) {
            if (s.stageOrder().empty())
                continue;
            std::printf("\n%s: stage, median ms after the start [min, max]\n", s.name().c_str());
            for (const std::string &name : s.stageOrder()) {
                const std::vector<double> &t = s.stages().at(name);
                std::printf("  %-20s %7.1f [%6.1f, %6.1f]\n", name.c_str(), median(t),
                    PairedTiming::minimum(t), PairedTiming::maximum(t));
            }
        }
    }
    return 0;
}
