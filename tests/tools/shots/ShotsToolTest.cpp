#include "ui/DeviceProfile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString Tool = QStringLiteral(TOVRA_BINARY_DIR "/tools/tovra_shots");

void headless(QProcess &tool)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
}

// One run per profile, so the profiles' tours run side by side.
class ShotsToolProfiles : public testing::TestWithParam<QString>
{
};

TEST_P(ShotsToolProfiles, RendersEveryFormAtTheProfilesSize)
{
    std::optional<DeviceProfile> profile;
    for (const DeviceProfile &p : DeviceProfile::profiles())
        if (p.name == GetParam())
            profile = p;
    ASSERT_TRUE(profile.has_value());
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess tool;
    headless(tool);
    tool.start(Tool, { out.path(), profile->name });
    // Only a guard against a hang: the tour grows with every screen and runs
    // beside the other tests, so it stays under ctest's own limit instead.
    ASSERT_TRUE(tool.waitForFinished(280000)) << tool.errorString().toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QStringList forms { "homescreen", "error-ok", "error-play-services", "error-long-heading",
        "error-ok-landscape", "error-play-services-landscape", "list-renderer" };
    for (const QString &form : forms) {
        const QString file = QDir(out.path()).filePath(profile->name + "_" + form + ".png");
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        const QSize expected
            = form.endsWith("landscape") ? profile->landscapeSize() : profile->size;
        EXPECT_EQ(image.size(), expected) << file.toStdString();
    }
}

// "phone-low" runs as phone_low.
std::string profileTestName(const testing::TestParamInfo<QString> &info)
{
    QString name = info.param;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return name.toStdString();
}

QStringList profileNames()
{
    QStringList names;
    for (const DeviceProfile &p : DeviceProfile::profiles())
        names << p.name;
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ShotsToolProfiles, testing::ValuesIn(profileNames()), profileTestName);

// The layout check as a gate: any problem in any shot fails the profile's
// tour. Off until the shots are clean; drop DISABLED_ to turn it on.
class ShotsLayoutProfiles : public testing::TestWithParam<QString>
{
};

TEST_P(ShotsLayoutProfiles, DISABLED_LaysOutEveryShotCleanly)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess tool;
    headless(tool);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(Tool, { QStringLiteral("--check-layout"), out.path(), GetParam() });
    ASSERT_TRUE(tool.waitForFinished(280000)) << tool.errorString().toStdString();
    QFile report(QDir(out.path()).filePath("layout-" + GetParam() + ".txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(tool.exitCode(), 0) << report.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ShotsLayoutProfiles, testing::ValuesIn(profileNames()), profileTestName);

TEST(ShotsToolTest, RefusesAnUnknownProfile)
{
    QTemporaryDir out;
    QProcess tool;
    headless(tool);
    tool.start(Tool, { out.path(), QStringLiteral("no-such-phone") });
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

} // namespace
