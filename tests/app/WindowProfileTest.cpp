/*
 * Checks how the command line and the stored setting together settle the window's device profile.
 * Most tests call WindowProfile::choose with an argument list and a setting text, then read the
 * profile, error and helpAsked of the returned Choice. One test goes through QSettings instead, so
 * it touches state that outlives the process and has to put it back.
 */
#include "app/WindowProfile.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The window opens at the smallest phone unless the flag or the stored
// setting names another profile; the flag wins; a name of no profile is
// refused with the names to choose from.
TEST(WindowProfileTest, FlagThenSettingThenTheSmallestPhone)
{
    struct Case
    {
        QStringList arguments;
        QString setting;
        QString profile; // "" when refused
    };
    // The flag is judged before the setting: "--profile no-such-phone" is refused even with the
    // valid "phone-high" stored, rather than falling back to it.
    const Case cases[] {
        { { "tovra" }, "", "phone-low" },
        { { "tovra", "--profile", "tablet-medium" }, "", "tablet-medium" },
        { { "tovra", "--profile=phone-high" }, "", "phone-high" },
        { { "tovra" }, "phone-very-high", "phone-very-high" },
        { { "tovra", "--profile", "phone-very-very-high" }, "tablet-medium",
            "phone-very-very-high" },
        // The flag wins even over a setting that names no profile.
        { { "tovra", "--profile", "phone-low" }, "no-such-phone", "phone-low" },
        { { "tovra", "--profile", "no-such-phone" }, "", "" },
        { { "tovra", "--profile", "no-such-phone" }, "phone-high", "" },
        { { "tovra" }, "no-such-phone", "" },
        { { "tovra", "--profile" }, "", "" },
        { { "tovra", "--size", "10x10" }, "", "" },
        { { "tovra", "phone-low" }, "", "" },
    };
    for (const Case &c : cases) {
        // Names the failing row, since all rows share the same expectations.
        SCOPED_TRACE((c.arguments.join(' ') + " / setting " + c.setting).toStdString());
        const WindowProfile::Choice choice = WindowProfile::choose(c.arguments, c.setting);
        EXPECT_FALSE(choice.helpAsked);
        // A refusal must give both an invalid profile and an error text; the name check below
        // applies to accepted rows.
        if (c.profile.isEmpty()) {
            EXPECT_FALSE(choice.profile.isValid());
            EXPECT_FALSE(choice.error.isEmpty());
            continue;
        }
        EXPECT_TRUE(choice.error.isEmpty()) << choice.error.toStdString();
        EXPECT_EQ(choice.profile.name, c.profile);
        EXPECT_TRUE(choice.profile.isValid());
    }
}

TEST(WindowProfileTest, TheDefaultIsTheSmallestPhoneOfTheLowClass)
{
    const DeviceProfile profile = WindowProfile::choose({ "tovra" }, {}).profile;
    EXPECT_EQ(profile.size, QSize(480, 800));
    // Ties the default to the order of profiles(): putting another profile first breaks this.
    EXPECT_EQ(profile.name, DeviceProfile::profiles().first().name);
    EXPECT_EQ(DeviceProfile::desktop().size, profile.size);
    EXPECT_EQ(DeviceProfile::desktop().dpi, profile.dpi);
}

TEST(WindowProfileTest, AnUnknownNameIsRefusedWithEveryProfilesName)
{
    // The first element spells out std::tuple because the braced second one cannot have its type
    // deduced.
    for (const auto &[arguments, setting, source] :
        { std::tuple { QStringList { "tovra", "--profile", "pager" }, QString(), "--profile" },
            { QStringList { "tovra" }, QString("pager"), "window/profile" } }) {
        const QString error = WindowProfile::choose(arguments, setting).error;
        EXPECT_TRUE(error.contains("\"pager\"")) << error.toStdString();
        EXPECT_TRUE(error.contains(source)) << error.toStdString();
        for (const DeviceProfile &p : DeviceProfile::profiles())
            EXPECT_TRUE(error.contains(p.name)) << error.toStdString();
    }
}

TEST(WindowProfileTest, TheStoredNameIsTheAppsSetting)
{
    // The value found here is kept, as the test overwrites and removes the key.
    QSettings settings;
    const QVariant before = settings.value(QString(WindowProfile::SETTING));
    // The surrounding spaces must be gone when the name is read back.
    settings.setValue(QString(WindowProfile::SETTING), " tablet-medium ");
    EXPECT_EQ(WindowProfile::storedName(), "tablet-medium");
    settings.remove(QString(WindowProfile::SETTING));
    EXPECT_EQ(WindowProfile::storedName(), "");
    // An invalid QVariant means the key was absent, so it stays removed. The checks above are
    // EXPECTs, so a failed one still reaches this restore.
    if (before.isValid())
        settings.setValue(QString(WindowProfile::SETTING), before);
}

TEST(WindowProfileTest, HelpIsAskedNotAnError)
{
    const WindowProfile::Choice choice = WindowProfile::choose({ "tovra", "--help" }, {});
    EXPECT_TRUE(choice.helpAsked);
    EXPECT_TRUE(WindowProfile::usage().contains("--profile"));
}

} // namespace
