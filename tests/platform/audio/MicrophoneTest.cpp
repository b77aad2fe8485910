/*
 * Follows sound from a device block to a listener: raw bytes become mono floats, floats change
 * rate, and a running microphone hands samples on with a gain and a peak level. The first two
 * stages are called directly on made-up data, and the later cases push blocks into a
 * FeederMicrophone, so these need no sound device. The last case swaps the factory behind
 * DefaultMicrophone::make() and puts it back, because that setting outlives the microphone it
 * made.
 */
#include "audio/Microphone.h"

#include "audio/DefaultMicrophone.h"
#include "audio/DesktopMicrophone.h"

#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Sample = AudioDevices::Format::Sample;

AudioDevices::Format format(Sample sample, int channels)
{
    return { 48000, channels, sample };
}

// Lays the values out one after another in little-endian order whatever the host's own, so a
// qint16 of 16384 becomes the bytes 00 40.
template <typename T> QByteArray bytes(std::initializer_list<T> values)
{
    QByteArray out;
    for (T v : values) {
        char raw[sizeof(T)];
        qToLittleEndian(v, raw);
        out.append(raw, sizeof(T));
    }
    return out;
}

TEST(DesktopMicrophoneTest, DeviceBlocksBecomeMonoFloats)
{
    const struct
    {
        const char *name;
        AudioDevices::Format format;
        QByteArray block;
        // Integer samples are divided by the size of their negative range, so uint8 0xff gives
        // (255 - 128) / 128 and int16 16384 gives 0.5. Stereo frames are averaged: 0.5 and 0.25
        // give 0.375, and the lone 1.0 after them makes no frame.
        std::vector<float> expected;
    } cases[] = {
        { "uint8 centred on 128", format(Sample::UInt8, 1), QByteArray::fromHex("0080ff40"),
            { -1.0f, 0.0f, 127.0f / 128, -0.5f } },
        { "int16", format(Sample::Int16, 1), bytes<qint16>({ -32768, 16384, 0 }),
            { -1.0f, 0.5f, 0.0f } },
        { "int16 stereo averaged", format(Sample::Int16, 2),
            bytes<qint16>({ 16384, -16384, 32767, 32767 }), { 0.0f, 32767.0f / 32768 } },
        { "int32", format(Sample::Int32, 1), bytes<qint32>({ 1073741824, -2147483647 - 1 }),
            { 0.5f, -1.0f } },
        { "float stereo, partial frame left out", format(Sample::Float, 2),
            bytes<float>({ 0.5f, 0.25f, 1.0f }), { 0.375f } },
    };
    for (const auto &c : cases) {
        const std::vector<float> got = DesktopMicrophone::toMonoFloat(c.block, c.format);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.name << " #" << i;
    }
}

// A ramp resampled in uneven blocks equals the ramp at the new rate: no
// sample lost or doubled at block edges.
TEST(DesktopMicrophoneTest, RateConversionIsSeamlessAcrossBlocks)
{
    const struct
    {
        int from, to;
    } cases[] = { { 48000, 44100 }, { 22050, 44100 }, { 44100, 44100 } };
    for (const auto &c : cases) {
        std::vector<float> ramp(c.from); // one second
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = float(i) / float(c.from);
        RateConverter converter(c.from, c.to);
        // block is reused without being cleared, so the count below holds only if convert()
        // replaces what it finds there.
        std::vector<float> all, block;
        const size_t sizes[] = { 1, 7, 480, 1023, 3 };
        size_t at = 0, k = 0;
        while (at < ramp.size()) {
            const size_t n = std::min(sizes[k++ % 5], ramp.size() - at);
            converter.convert(std::span<const float>(ramp).subspan(at, n), block);
            all.insert(all.end(), block.begin(), block.end());
            at += n;
        }
        EXPECT_NEAR(double(all.size()), double(c.to), 2.0) << c.from << "->" << c.to;
        for (size_t i = 0; i < all.size(); ++i) {
            // The ramp's value is its time in seconds, so output i must be i / to. A step at 48000
            // is about 2.1e-5, so one sample slipped at each block edge passes the tolerance after
            // five blocks.
            ASSERT_NEAR(all[i], double(i) / c.to, 1e-4) << c.from << "->" << c.to << " at " << i;
        }
    }
}

TEST(MicrophoneTest, FeederDeliversOnlyWhileStartedWithGainAndPeakLevel)
{
    FeederMicrophone mic;
    std::vector<float> heard;
    const std::vector<float> block { 0.1f, -0.5f, 0.25f };
    mic.push(block);
    EXPECT_EQ(mic.activityLevel(), 0);

    Microphone::Settings settings;
    // Gain is a percentage here: 50 turns -0.5 into -0.25, and the level is the largest magnitude
    // after gain, hence 25.
    settings.gain = 50;
    ASSERT_TRUE(mic.start(settings,
        [&](std::span<const float> s) { heard.insert(heard.end(), s.begin(), s.end()); }));
    EXPECT_TRUE(mic.isActive());
    mic.push(block);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FLOAT_EQ(heard[1], -0.25f);
    EXPECT_EQ(mic.activityLevel(), 25);

    // A peak above full scale reads as 100; a NaN does not count.
    mic.push(std::vector<float> { std::nanf(""), 3.0f });
    EXPECT_EQ(mic.activityLevel(), 100);

    mic.stop();
    EXPECT_FALSE(mic.isActive());
    mic.push(block);
    // Three samples from the first block and two from the second: the NaN is left out of the level
    // but still delivered, and the block pushed after stop() adds nothing.
    EXPECT_EQ(heard.size(), 5u);
}

TEST(MicrophoneTest, WithoutInputNothingStarts)
{
    FeederMicrophone mic(false);
    bool called = false;
    EXPECT_FALSE(mic.start({}, [&](std::span<const float>) { called = true; }));
    EXPECT_FALSE(mic.isActive());
    mic.push(std::vector<float> { 0.5f });
    EXPECT_FALSE(called);
}

TEST(MicrophoneTest, FactoryStandsInForTheDevice)
{
    FeederMicrophone *made = nullptr;
    DefaultMicrophone::setFactory([&] {
        auto mic = std::make_unique<FeederMicrophone>();
        made = mic.get();
        return mic;
    });
    std::unique_ptr<Microphone> mic = DefaultMicrophone::make();
    // The factory refers to the local made, so it must be gone before this scope ends. Null also
    // brings back the device microphone that the last check looks for.
    DefaultMicrophone::setFactory(nullptr);
    EXPECT_EQ(mic.get(), made);
    EXPECT_NE(dynamic_cast<DesktopMicrophone *>(DefaultMicrophone::make().get()), nullptr);
}

} // namespace
