#include "support/PerCaseState.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Widgets need an application object; tests run headless. The whole run gets
// a home of its own, so a test that opens the app's storage without its own
// folder never writes into the user's.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid()) {
        const QDir dir(home.path());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    }
    QApplication app(argc, argv);
    // A loopback server started by hand must not hear the tests: they talk
    // to servers of their own on free ports.
    QSettings().setValue(QStringLiteral("server/url"), QStringLiteral("ws://127.0.0.1:9"));
    ::testing::InitGoogleTest(&argc, argv);
    // ctest runs each case alone; a run of many in one process must not let
    // one case's leftovers decide another's outcome.
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerCaseState);
    return RUN_ALL_TESTS();
}
