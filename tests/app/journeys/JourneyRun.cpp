#include "JourneyRun.h"

#include "JourneyApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcessEnvironment>
#include <QTest>
#include <cstdio>

#ifndef TOVRA_SERVER_PROGRAM
#error "JourneyRun needs TOVRA_SERVER_PROGRAM"
#endif
#ifndef TOVRA_DROPBOX_PROGRAM
#error "JourneyRun needs TOVRA_DROPBOX_PROGRAM"
#endif

namespace {

constexpr int kStandInStartMs = 20000;

QByteArray signalPrefix()
{
    return QByteArray(JourneyApp::SignalPrefix);
}

} // namespace

// Holds its process by unique_ptr and so can't be copied; run() therefore keeps pointers, and
// relay() tells the sender apart by address.
struct JourneyRun::Running
{
    Step step;
    std::unique_ptr<QProcess> process;
    QByteArray pending; // stdout not yet a whole line
    QByteArray output; // all of it, for the report
};

JourneyRun::JourneyRun()
{
    // Kept when a step fails, so its files and shots can be looked at; with
    // TOVRA_JOURNEY_KEEP set, kept always (its path is printed).
    const bool keep = !qEnvironmentVariableIsEmpty("TOVRA_JOURNEY_KEEP");
    m_root.setAutoRemove(!keep);
    if (keep)
        std::printf("journey: the run's folder: %s\n", qPrintable(m_root.path()));
}

JourneyRun::~JourneyRun()
{
    // Both write below m_root, which is removed after this body, so they are stopped first.
    // Waiting here also lets late output reach the line lists while these still exist. A process
    // gets 5 s to end by itself and 2 s more once killed.
    for (QProcess *p : { &m_server, &m_dropbox }) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(5000))
            p->kill();
        p->waitForFinished(2000);
    }
}

QString JourneyRun::home(const QString &instance) const
{
    return QDir(m_root.path()).filePath(QStringLiteral("home-") + instance);
}

bool JourneyRun::startStandIn(QProcess &process, const QString &program,
    const QStringList &arguments, QUrl *url, QStringList *lines)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(kStandInStartMs)) {
        ADD_FAILURE() << program.toStdString() << " did not start: "
                      << process.errorString().toStdString();
        return false;
    }
    // The connection outlives this call: lines keeps growing whenever events are processed, which
    // is how run() sees what the server prints later. Only whole lines are taken; a partial one
    // stays in the process's buffer.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [&process, lines] {
        while (process.canReadLine())
            *lines << QString::fromUtf8(process.readLine()).trimmed();
    });
    const bool up = JourneyApp::waitUntil(
        [&] {
            for (const QString &line : std::as_const(*lines))
                if (line.startsWith(QLatin1String("listening on ")))
                    return true;
            // A process that has ended also stops the wait, so an early exit doesn't cost the full
            // 20 s. That makes up true without an address, which is why the URL is checked as well
            // below.
            return process.state() == QProcess::NotRunning;
        },
        kStandInStartMs);
    for (const QString &line : std::as_const(*lines))
        if (line.startsWith(QLatin1String("listening on ")))
            *url = QUrl(line.mid(13));
    if (!up || !url->isValid()) {
        ADD_FAILURE() << program.toStdString() << " did not come up: "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool JourneyRun::startServer()
{
    const QString data = QDir(m_root.path()).filePath(QStringLiteral("server"));
    QDir().mkpath(data);
    // Port 0 conventionally asks the system for any free port, so runs side by side don't collide;
    // the real one is read from the printed address.
    return startStandIn(m_server, QStringLiteral(TOVRA_SERVER_PROGRAM),
        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data },
        &m_serverUrl, &m_serverLines);
}

bool JourneyRun::startDropbox(const QStringList &options)
{
    const QString data = QDir(m_root.path()).filePath(QStringLiteral("dropbox"));
    QDir().mkpath(data);
    return startStandIn(m_dropbox, QStringLiteral(TOVRA_DROPBOX_PROGRAM),
        QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--folder"),
            data }
            + options,
        &m_dropboxUrl, &m_dropboxLines);
}

void JourneyRun::relay(Running &from, const QByteArray &line, QList<Running *> &all)
{
    if (!line.startsWith(signalPrefix()))
        return;
    const QByteArray message = line.mid(signalPrefix().size()) + '\n';
    for (Running *other : all)
        if (other != &from && other->process->state() == QProcess::Running)
            other->process->write(message);
}

testing::AssertionResult JourneyRun::run(const QList<Step> &steps, int timeoutMs)
{
    QList<Running *> all;
    for (const Step &step : steps) {
        auto *r = new Running { step, std::make_unique<QProcess>(), {}, {} };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(JourneyApp::HomeVariable), home(step.instance));
        if (m_serverUrl.isValid())
            env.insert(QString::fromLatin1(JourneyApp::ServerVariable), m_serverUrl.toString());
        if (m_dropboxUrl.isValid())
            env.insert(QString::fromLatin1(JourneyApp::DropboxVariable), m_dropboxUrl.toString());
        r->process->setProcessEnvironment(env);
        // Merged, so the report shows errors in place among the test output, and readAll() below
        // gets both.
        r->process->setProcessChannelMode(QProcess::MergedChannels);
        all << r;
    }
    // Starts at the lines already collected, so codes from an earlier run() aren't sent to these
    // steps.
    qsizetype serverLinesSent = m_serverLines.size();
    for (Running *r : all) {
        r->process->start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=") + r->step.test });
        if (!r->process->waitForStarted(kStandInStartMs))
            r->output += "did not start: " + r->process->errorString().toUtf8();
    }

    // Counted from here, after the starts, so slow starting doesn't use up the steps' time.
    const QDeadlineTimer deadline(timeoutMs);
    auto anyRunning = [&] {
        for (Running *r : all)
            if (r->process->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    // A step that failed ends the journey: the others would wait for it.
    auto anyFailed = [&] {
        for (Running *r : all)
            if (r->process->state() == QProcess::NotRunning
                && (r->process->exitStatus() != QProcess::NormalExit
                    || r->process->exitCode() != 0))
                return true;
        return false;
    };
    while (anyRunning() && !anyFailed() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (Running *r : all) {
            const QByteArray got = r->process->readAll();
            if (got.isEmpty())
                continue;
            r->output += got;
            r->pending += got;
            qsizetype end;
            // A read can end in mid-line: from "ab\ncd" this relays "ab" and keeps "cd" until its
            // newline comes.
            while ((end = r->pending.indexOf('\n')) >= 0) {
                const QByteArray line = r->pending.left(end);
                r->pending.remove(0, end + 1);
                relay(*r, line, all);
            }
        }
        // What the server printed goes to every app: the codes it mails.
        for (; serverLinesSent < m_serverLines.size(); ++serverLinesSent)
            for (Running *r : all)
                if (r->process->state() == QProcess::Running)
                    r->process->write("mail " + m_serverLines[serverLinesSent].toUtf8() + '\n');
        // processEvents returns at once when nothing is pending; without this pause the loop would
        // spin.
        QTest::qSleep(5);
    }

    std::string report;
    for (Running *r : all) {
        QProcess &p = *r->process;
        bool stopped = false;
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
            // Remembered because a killed process also looks crashed, and the report should say
            // why it was stopped.
            stopped = true;
        }
        r->output += p.readAll();
        const bool ended = !stopped && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        // Exit code 0 alone isn't enough, as gtest can also return it when the filter matched no
        // test. A skipped test counts as 0 passed, so it falls through to the next check.
        if (ended && r->output.contains("[  PASSED  ] 1 test"))
            continue;
        // A step that found what it needs missing here ends, not fails.
        if (ended && r->output.contains("[  SKIPPED ] 1 test")) {
            // The reason stands between the two marks: ": Skipped\nno network\n[  SKIPPED ]" gives
            // "no network". If either is missing the step is still listed, with an empty reason.
            const QByteArray mark = ": Skipped\n";
            const qsizetype from = r->output.indexOf(mark);
            const qsizetype to = r->output.indexOf("\n[  SKIPPED ]", from);
            const QByteArray reason = from < 0 || to < 0
                ? QByteArray()
                : r->output.mid(from + mark.size(), to - from - mark.size());
            m_skipped << r->step.test + QStringLiteral(": ") + QString::fromUtf8(reason);
            continue;
        }
        report += "\n===== step " + r->step.test.toStdString() + " of instance "
            + r->step.instance.toStdString()
            + (stopped ? std::string(deadline.hasExpired() ? " ran out of time"
                                                           : " was stopped: another step failed")
                        : " failed (exit " + std::to_string(p.exitCode()) + ")")
            + " =====\n" + r->output.toStdString();
    }
    qDeleteAll(all);
    if (report.empty())
        return testing::AssertionSuccess();
    // Nothing turns removal on again, so the folder stays even if later calls of run() pass.
    m_root.setAutoRemove(false);
    return testing::AssertionFailure()
        << report << "\n(the run's folder is kept: " << m_root.path().toStdString() << ")";
}
