#include "support/ReadOnlyQuery.h"
#include "support/TempAppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Applies to each wait on its own (start, count, end), so one run can take up to three times this
// long.
constexpr int kDeadlineMs = 60000;

// The app's storage folder as the app computes it: Qt's data location under
// the app's own names.
QString appStorageDirectory()
{
    // writableLocation builds its path from these two names, which are global to the process, so
    // the test's own are put back afterwards.
    const QString app = QCoreApplication::applicationName();
    const QString org = QCoreApplication::organizationName();
    QCoreApplication::setApplicationName(QStringLiteral("Tovra"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tovra"));
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(app);
    QCoreApplication::setOrganizationName(org);
    return dir;
}

// A missing row gives an empty string, which equals neither "1" nor "2", so the poll in runOnce
// simply goes on.
QString launchCount(const QString &mainDb)
{
    const auto rows = readOnlyQuery(mainDb, "SELECT Value FROM Config WHERE Key = 'LaunchCount'");
    return rows.isEmpty() ? QString() : rows.first().value("Value").toString();
}

// Lines of stderr that are warnings or worse from the app's own code, not
// from Qt's modules (whose categories start with "qt.").
QStringList ownWarnings(const QByteArray &stderrText)
{
    QStringList out;
    for (const QString &line : QString::fromLocal8Bit(stderrText).split(u'\n')) {
        // Relies on the message pattern set in runOnce: "warning|default|text" is kept,
        // "warning|qt.qpa|text" is dropped by its second field, and "debug|default|text" is not
        // severe.
        const bool severe = line.startsWith("warning|") || line.startsWith("critical|")
            || line.startsWith("fatal|");
        if (severe && !line.section(u'|', 1, 1).startsWith("qt."))
            out << line;
    }
    return out;
}

class TovraSmokeTest : public testing::Test
{
protected:
    TempAppDir home;

    // Starts the app, waits until the launch is counted, then asks it to
    // end the way a session ends it. With `loaderLog`, the system's loader
    // writes there what it loads (LD_DEBUG=libs; the file gets ".<pid>").
    void runOnce(const QString &expectedCount, const QString &loaderLog = {})
    {
        QDir().mkpath(home.filePath("runtime"));
        QFile::setPermissions(
            home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("QT_MESSAGE_PATTERN", "%{type}|%{category}|%{message}");
        if (!loaderLog.isEmpty()) {
            env.insert("LD_DEBUG", "libs");
            env.insert("LD_DEBUG_OUTPUT", loaderLog);
        }
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TOVRA_APP), {});
        ASSERT_TRUE(app.waitForStarted(kDeadlineMs)) << app.errorString().toStdString();

        const QString mainDb = QDir(appStorageDirectory()).filePath("tovraMainDB.sqlite");
        const bool counted = QTest::qWaitFor(
            [&] {
                return launchCount(mainDb) == expectedCount || app.state() == QProcess::NotRunning;
            },
            kDeadlineMs);
        ASSERT_TRUE(counted && app.state() == QProcess::Running)
            << "launch count " << launchCount(mainDb).toStdString()
            << ", stderr: " << app.readAllStandardError().toStdString();

        app.terminate(); // SIGTERM
        ASSERT_TRUE(app.waitForFinished(kDeadlineMs));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        const QByteArray err = app.readAllStandardError();
        EXPECT_EQ(ownWarnings(err), QStringList {}) << err.toStdString();
    }
};

TEST_F(TovraSmokeTest, FirstAndSecondLaunchAreCountedAndTheAppEndsCleanlyOnSigterm)
{
    runOnce("1");

    const QDir storage(appStorageDirectory());
    const QString mainDb = storage.filePath("tovraMainDB.sqlite");
    const QString alertDb = storage.filePath("tovraAlertDB.sqlite");
    ASSERT_TRUE(QFileInfo::exists(mainDb));
    ASSERT_TRUE(QFileInfo::exists(alertDb));
    for (const QString &file : { mainDb, alertDb }) {
        // SQLite's usual page size is 4096, so a database created from nothing with the defaults
        // would fail here.
        const auto rows = readOnlyQuery(file, "PRAGMA page_size");
        ASSERT_FALSE(rows.isEmpty()) << file.toStdString();
        EXPECT_EQ(rows.first().value("page_size").toInt(), 2048) << file.toStdString();
    }
    // Made from the packaged database, then given the first-launch rows.
    EXPECT_EQ(readOnlyQuery(mainDb, "SELECT Value FROM Config WHERE Key = 'DBVersion'")
                  .value(0)
                  .value("Value")
                  .toString(),
        "5");
    // Read in row order, so the comparison below checks the order of the rows as well as their
    // values.
    QStringList firstLaunch;
    for (const auto &row : readOnlyQuery(mainDb,
             "SELECT Key, Value FROM Config WHERE Key IN ('DoRating', 'AppRated', 'RatingAt') "
             "ORDER BY ConfigRowID"))
        firstLaunch << row.value("Key").toString() + '=' + row.value("Value").toString();
    EXPECT_EQ(firstLaunch, QStringList({ "DoRating=true", "AppRated=false", "RatingAt=5" }));
    EXPECT_FALSE(readOnlyQuery(alertDb, "SELECT name FROM sqlite_master WHERE name = 'ADBAlerts'")
                     .isEmpty());
    // Nothing is left open: no rollback journal stays behind.
    EXPECT_FALSE(QFileInfo::exists(mainDb + "-journal"));

    // The same files again: a count of 2 shows that the stored value was carried on.
    runOnce("2");
}

// Qt Network with what it pulls in (Kerberos, the proxy library, the
// resolver) costs a start its loading and relocation: the program and what
// it loads before main() do without it (the network and web socket modules
// bring it, after the first paint).
TEST_F(TovraSmokeTest, TheProgramStartsWithoutQtNetwork)
{
    const QString log = home.filePath("loader");
    runOnce("1", log);
    // The app's own log: the one whose program is the app.
    const QByteArray control = "transferring control: " TOVRA_APP;
    QByteArray text;
    for (const QString &name : QDir(home.path()).entryList({ "loader.*" }, QDir::Files)) {
        QFile file(home.filePath(name));
        if (file.open(QIODevice::ReadOnly) && (text = file.readAll()).contains(control))
            break;
        text.clear();
    }
    const qsizetype main = text.indexOf(control);
    ASSERT_GE(main, 0) << "no loader log reached the app's main()";
    const QByteArray beforeMain = text.left(main);
    for (const char *library : { "libQt6Network", "libgssapi_krb5", "libproxy" })
        EXPECT_FALSE(beforeMain.contains(library)) << library << " is loaded before main()";
}

} // namespace
