#include "audio/AudioDevices.h"

#include "audio/DefaultMicrophone.h"
#include "support/AloneInProcess.h"
#include "support/LoadedLibraries.h"

#include <gtest/gtest.h>

// What a case sees loaded is what its process loaded: each runs alone.
TEST(AudioDevicesTest, TheAudioModuleLoadsAtTheFirstOpeningAndNotBefore)
{
    if (!runsAloneInProcess())
        return;
    const QStringList module { QStringLiteral("libtovra_audio") };
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList());

    // Making a microphone loads nothing; opening it does, device or not.
    std::unique_ptr<Microphone> mic = DefaultMicrophone::make();
    EXPECT_FALSE(AudioDevices::isLoaded());
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList());
    if (mic->start({}, [](std::span<const float>) {}))
        mic->stop();

    QString error;
    ASSERT_NE(AudioDevices::get(&error), nullptr) << error.toStdString();
    EXPECT_TRUE(AudioDevices::isLoaded());
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList { AudioDevices::builtPath() });
}
