#include "audio/AudioDevices.h"

#include "audio/Microphone.h"
#include "support/LoadedLibraries.h"

#include <gtest/gtest.h>

// Each case runs in a process of its own, so what it sees loaded is what
// the process loaded.
TEST(AudioDevicesTest, TheAudioModuleLoadsAtTheFirstOpeningAndNotBefore)
{
    const QStringList module { QStringLiteral("libtovra_audio") };
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList());

    // Making a microphone loads nothing; opening it does, device or not.
    std::unique_ptr<Microphone> mic = Microphone::getMicrophone();
    EXPECT_FALSE(AudioDevices::isLoaded());
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList());
    if (mic->start({}, [](std::span<const float>) {}))
        mic->stop();

    QString error;
    ASSERT_NE(AudioDevices::get(&error), nullptr) << error.toStdString();
    EXPECT_TRUE(AudioDevices::isLoaded());
    EXPECT_EQ(loadedLibrariesNamed(module), QStringList { AudioDevices::builtPath() });
}
