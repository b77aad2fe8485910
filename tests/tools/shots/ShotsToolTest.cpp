#include "ui/DeviceProfile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>

namespace {

const QString Tool = QStringLiteral(TOVRA_BINARY_DIR "/tools/tovra_shots");
// Each profile's tour is drawn in this many slices, side by side.
constexpr int kParts = 3;

struct ToolRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(Tool, arguments);
    ToolRun run;
    // Only a guard against a hang: the tour grows with every screen and runs
    // beside the other tests, so it stays under ctest's own limit instead.
    run.finished = tool.waitForFinished(280000);
    run.exitCode = tool.exitCode();
    run.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return run;
}

// Each shot of the tour and whether it is drawn turned.
QHash<QString, bool> tourShots()
{
    static const QHash<QString, bool> shots = [] {
        QHash<QString, bool> landscape;
        const ToolRun run = runTool({ "--list" });
        for (const QString &line : run.out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(' ');
            if (fields.size() == 2)
                landscape.insert(fields.at(0), fields.at(1) == "landscape");
        }
        return landscape;
    }();
    return shots;
}

class ShotsToolProfiles : public testing::TestWithParam<std::tuple<QString, int>>
{
};

// Each slice is drawn once: its pictures, its stray notices and its layout
// check (any fault in any shot fails it) come from the one run.
TEST_P(ShotsToolProfiles, RendersItsSliceAtTheProfilesSizeCleanlyWithoutStrayNotices)
{
    const auto &[name, part] = GetParam();
    std::optional<DeviceProfile> profile;
    for (const DeviceProfile &p : DeviceProfile::profiles())
        if (p.name == name)
            profile = p;
    ASSERT_TRUE(profile.has_value());
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString slice = QString("%1/%2").arg(part).arg(kParts);
    const ToolRun run = runTool({ "--check-layout", out.path(), profile->name, "--part", slice });
    ASSERT_TRUE(run.finished);
    QFile report(
        QDir(out.path()).filePath(QString("layout-%1-%2of%3.txt").arg(name).arg(part).arg(kParts)));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << report.readAll().toStdString();

    const QHash<QString, bool> shots = tourShots();
    ASSERT_FALSE(shots.isEmpty());
    const QStringList files = QDir(out.path()).entryList({ "*.png" }, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        ASSERT_TRUE(file.startsWith(profile->name + "_")) << file.toStdString();
        const QString shot = file.mid(profile->name.size() + 1).chopped(4);
        ASSERT_TRUE(shots.contains(shot)) << file.toStdString();
        const QImage image(QDir(out.path()).filePath(file));
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        const QSize expected = shots.value(shot) ? profile->landscapeSize() : profile->size;
        EXPECT_EQ(image.size(), expected) << file.toStdString();
    }
}

QStringList profileNames()
{
    QStringList names;
    for (const DeviceProfile &p : DeviceProfile::profiles())
        names << p.name;
    return names;
}

std::string sliceName(const testing::TestParamInfo<std::tuple<QString, int>> &info)
{
    QString name = std::get<0>(info.param);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("%1_part%2").arg(name).arg(std::get<1>(info.param)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Profiles, ShotsToolProfiles,
    testing::Combine(testing::ValuesIn(profileNames()), testing::Range(1, kParts + 1)), sliceName);

TEST(ShotsToolTest, TheTourHoldsEveryFormOnce)
{
    const ToolRun run = runTool({ "--list" });
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList names;
    for (const QString &line : run.out.split('\n', Qt::SkipEmptyParts))
        names << line.section(' ', 0, 0);
    for (const char *form : { "homescreen", "error-ok", "error-play-services", "error-long-heading",
             "error-ok-landscape", "error-play-services-landscape", "list-renderer" })
        EXPECT_EQ(names.count(form), 1) << form;
    EXPECT_TRUE(tourShots().value("error-ok-landscape"));
    EXPECT_FALSE(tourShots().value("error-ok"));
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size())
        << "two shots of one name overwrite each other";
}

// The window of ./dev run on a first start: the smallest phone, the hints
// over the home screen, then the home screen with the sample notes.
TEST(ShotsToolTest, DrawsTheDesktopWindowAsItOpens)
{
    QTemporaryDir out;
    const ToolRun run = runTool({ out.path(), "desktop" });
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage hints(QDir(out.path()).filePath("desktop_window.png"));
    const QImage home(QDir(out.path()).filePath("desktop_window-home.png"));
    ASSERT_FALSE(hints.isNull());
    ASSERT_FALSE(home.isNull());
    EXPECT_EQ(hints.size(), DeviceProfile::desktop().size);
    EXPECT_EQ(home.size(), QSize(480, 800));
    EXPECT_NE(hints, home) << "the hints were not closed";
}

// A notice that pops up unasked fails the tour and names itself; the same
// notice as a shot's subject is drawn.
TEST(ShotsToolTest, AStrayNoticeFailsTheShotThatShowsIt)
{
    QTemporaryDir out;
    const ToolRun stray = runTool({ out.path(), "phone-low", "--shot", "check-stray-toast" });
    ASSERT_TRUE(stray.finished);
    EXPECT_EQ(stray.exitCode, 1);
    EXPECT_TRUE(stray.err.contains("phone-low_check-stray-toast")) << stray.err.toStdString();
    EXPECT_TRUE(stray.err.contains("A - Notes DAO Err - no such table")) << stray.err.toStdString();

    const ToolRun subject = runTool({ out.path(), "phone-low", "--shot", "check-subject-toast" });
    ASSERT_TRUE(subject.finished);
    EXPECT_EQ(subject.exitCode, 0) << subject.err.toStdString();
    EXPECT_FALSE(QImage(QDir(out.path()).filePath("phone-low_check-subject-toast.png")).isNull());
}

TEST(ShotsToolTest, RefusesAnUnknownProfile)
{
    QTemporaryDir out;
    const ToolRun run = runTool({ out.path(), "no-such-phone" });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

} // namespace
