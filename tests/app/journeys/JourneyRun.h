#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// One journey from its start to its end: each of its steps runs the real app
// in a process of its own (a JourneyApp test of this program), in the home
// of its instance, so a step after another is the app started again on what
// the first one left; steps of several instances run side by side. The
// server and Dropbox stand-ins run as processes of their own beside them.
//
// What one instance signals reaches every other running one, and so does
// every line the server prints (the codes it would mail), as "mail".
//
// The run's folder (homes, shots) goes when the run passed, unless the
// environment has TOVRA_JOURNEY_KEEP set.
class JourneyRun
{
public:
    JourneyRun();
    ~JourneyRun();
    JourneyRun(const JourneyRun &) = delete;
    JourneyRun &operator=(const JourneyRun &) = delete;

    // The home folder of an instance ("a", "b", ...).
    QString home(const QString &instance = QStringLiteral("a")) const;

    // The loopback server and the Dropbox stand-in, for every step started
    // after them; false (with the reason added as a failure) when one did
    // not come up.
    bool startServer();
    bool startDropbox(const QStringList &options = {});
    QUrl serverUrl() const { return m_serverUrl; }
    QUrl dropboxUrl() const { return m_dropboxUrl; }
    // What the server printed so far.
    QStringList serverLines() const { return m_serverLines; }
    // The steps that skipped themselves, each with its reason: "Suite.Step:
    // reason". A journey that depends on them skips in turn.
    QStringList skippedSteps() const { return m_skipped; }

    struct Step
    {
        QString test; // a JourneyApp test of this program, "Suite.Name"
        QString instance = QStringLiteral("a");
    };
    // Runs the steps side by side until each has ended; success when every
    // one passed or skipped itself (GTEST_SKIP). A failing step's output is
    // in the message.
    testing::AssertionResult run(const QList<Step> &steps, int timeoutMs = 240000);
    testing::AssertionResult run(const QString &test, const QString &instance = QStringLiteral("a"))
    {
        return run(QList<Step> { { test, instance } });
    }

private:
    struct Running;
    bool startStandIn(QProcess &process, const QString &program, const QStringList &arguments,
        QUrl *url, QStringList *lines);
    void relay(Running &from, const QByteArray &line, QList<Running *> &all);

    QTemporaryDir m_root;
    QProcess m_server;
    QProcess m_dropbox;
    QUrl m_serverUrl;
    QUrl m_dropboxUrl;
    QStringList m_serverLines;
    QStringList m_dropboxLines;
    QStringList m_skipped;
};
