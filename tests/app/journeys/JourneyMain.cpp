#include "JourneyApp.h"
#include "app/DesktopApp.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

// Two roles in one program. Run by ctest, it runs the journeys (tests of the
// suite Journey), each of which starts this program again for every step of
// the app, with the step's home in the environment: then it is that app.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);

    const QByteArray home = qgetenv(JourneyApp::HomeVariable);
    std::optional<QTemporaryDir> scratch;
    if (home.isEmpty()) {
        // The run itself writes nothing of the app's; a home of its own all
        // the same, as every test run has.
        scratch.emplace();
        qputenv("HOME", scratch->path().toUtf8());
    } else {
        // A step is the app: what it creates is private, as main() has it.
        DesktopApp::keepFilesPrivate();
        JourneyApp::enterHome(home);
    }

    QApplication app(argc, argv);
    if (!home.isEmpty()) {
        QApplication::setApplicationName(QStringLiteral("Tovra"));
        QApplication::setOrganizationName(QStringLiteral("Tovra"));
        JourneyApp::applyRunSettings();
    }
    return RUN_ALL_TESTS();
}
