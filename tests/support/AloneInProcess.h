#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// For a case about what a process does first (the libraries it loads at a
// first use): when other cases share this process, the case runs again in a
// child process of this runner, alone, and the child's result is the case's.
// True where the case's own body is to run: alone, or in that child.
//
//   if (!runsAloneInProcess())
//       return;
inline bool runsAloneInProcess()
{
    static const char *const kChild = "TOVRA_CASE_ALONE";
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    if (unit.test_to_run_count() <= 1 || qEnvironmentVariableIsSet(kChild))
        return true;
    const ::testing::TestInfo &info = *unit.current_test_info();
    const QString name
        = QString::fromLatin1(info.test_suite_name()) + '.' + QString::fromLatin1(info.name());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    env.remove(QStringLiteral("GTEST_OUTPUT")); // the parent's report is not the child's
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=" + name });
    // Only a guard against a hang; ctest's own limit is the real one.
    const bool finished = child.waitForFinished(600000);
    const QString out = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        child.kill();
    if (finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && out.contains(QStringLiteral("[  SKIPPED ] 1 test"))) {
        [&] { GTEST_SKIP() << "skipped alone:\n" << out.toStdString(); }();
        return false;
    }
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && out.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << "alone in a process of its own:\n"
        << out.toStdString();
    return false;
}
