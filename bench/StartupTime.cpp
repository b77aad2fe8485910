// Process start to the first painted home screen: the app against an empty
// Qt Widgets window of the same size (bench_EmptyWindow), both offscreen and
// both reporting their first paint the same way (FirstPaintProbe). Each run
// is the wall time from starting the process to reading "first-paint" on
// its stdout; its exit is waited for afterwards, untimed.
//
//   first start  every run gets a fresh, empty HOME and XDG folders
//   warm start   one folder, set up once by a first start of the app
//
// Each repetition is one pair, the app and the window one after the other,
// the first side alternating. The tool reports whether the median ratio
// stays within the goal; it exits 0 either way.
//
//   bench_StartupTime [--runs=N] [--app=PATH] [--empty=PATH] [benchmark flags]

#include "PairedTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.5;
constexpr int kDefaultRuns = 31;
constexpr int kWaitMs = 30000; // for a line or an exit: beyond it the run failed

QString g_appPath = QStringLiteral(TOVRA_APP_PATH);
QString g_emptyPath = QStringLiteral(TOVRA_EMPTY_WINDOW_PATH);
QString g_failure; // the first failed run ends the timing

QProcessEnvironment environmentFor(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TOVRA_FIRST_PAINT_MARKER"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
    return env;
}

// One scenario's state across its repetitions: the folders and the process
// whose exit is still to be waited for.
class Scenario
{
public:
    Scenario(const char *name, bool freshFolders)
        : m_name(name)
        , m_fresh(freshFolders)
    {
    }

    const char *name() const { return m_name; }
    const std::vector<double> &ratios() const { return m_ratios; }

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
        const PairedTiming::Totals totals = PairedTiming::compare(
            state, [this] { waitForFirstPaint(); }, [this] { waitForFirstPaint(); }, options);
        finishPending();
        if (!g_failure.isEmpty())
            state.SkipWithError(g_failure.toStdString().c_str());
        else if (totals.referenceSeconds > 0)
            m_ratios.push_back(totals.oursSeconds / totals.referenceSeconds);
    }

private:
    // Untimed, once: each program starts once so the timed runs find it in
    // the page cache, and the warm folder gets its install.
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
            waitForFirstPaint();
        }
        finishPending();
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
        m_pending->setProcessEnvironment(environmentFor(root));
        m_pending->setWorkingDirectory(root);
        // Its warnings would fill a pipe nobody reads.
        m_pending->setStandardErrorFile(QProcess::nullDevice());
    }

    // Timed: start to the line.
    void waitForFirstPaint()
    {
        if (!g_failure.isEmpty() || !m_pending)
            return;
        QProcess &p = *m_pending;
        p.start(QIODevice::ReadOnly);
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (p.canReadLine()) {
                if (p.readLine().trimmed() == "first-paint")
                    return;
            }
            const qint64 left = kWaitMs - waited.elapsed();
            if (left <= 0 || !p.waitForReadyRead(int(left))) {
                g_failure = QStringLiteral("%1: no \"first-paint\" line (%2)")
                                .arg(p.program(), p.errorString());
                return;
            }
        }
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
                g_failure
                    = QStringLiteral("%1 did not exit after its first paint").arg(p.program());
        } else if (g_failure.isEmpty()
            && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)) {
            g_failure = QStringLiteral("%1 ended badly (exit code %2)")
                            .arg(p.program())
                            .arg(p.exitCode());
        }
        m_pending.reset();
    }

    const char *m_name;
    bool m_fresh;
    bool m_ready = false;
    std::unique_ptr<QTemporaryDir> m_warm;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_pending;
    std::vector<double> m_ratios;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printUsage()
{
    std::printf("usage: bench_StartupTime [--runs=N] [--app=PATH] [--empty=PATH] "
                "[benchmark flags]\n"
                "  --runs   pairs per scenario (default %d)\n"
                "  --app    the app (default %s)\n"
                "  --empty  the empty window (default %s)\n",
        kDefaultRuns, TOVRA_APP_PATH, TOVRA_EMPTY_WINDOW_PATH);
}

} // namespace

int main(int argc, char **argv)
{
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
        } else if (const char *path = value("--app=")) {
            g_appPath = QString::fromLocal8Bit(path);
        } else if (const char *path = value("--empty=")) {
            g_emptyPath = QString::fromLocal8Bit(path);
        } else {
            if (const char *format = value("--benchmark_format="))
                console = std::strcmp(format, "console") == 0;
            args.push_back(arg);
        }
    }

    // Each repetition is a single pair, so the range is over pairs.
    Scenario scenarios[] = { { "first start", true }, { "warm start", false } };
    for (Scenario &s : scenarios) {
        PairedTiming::paired(benchmark::RegisterBenchmark(s.name(), [&s](benchmark::State &state) {
            s.run(state);
        }))->Iterations(1);
    }

    std::vector<char *> argvOut;
    for (std::string &a : args)
        argvOut.push_back(a.data());
    argvOut.push_back(nullptr);
    const int rc = PairedTiming::runBenchmarks(int(argvOut.size() - 1), argvOut.data(),
        "ours = the app to its first painted home screen, reference = an empty Qt Widgets "
        "window of the same size, both offscreen");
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
            std::printf("%-12s median ratio %.2f: goal of at most %.1fx %s\n", s.name(), m, kGoal,
                m <= kGoal ? "met" : "missed");
        }
    }
    return 0;
}
