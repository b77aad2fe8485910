/*
 * Feeds sine tones through SoxrResampler and measures what comes out, once in a single call and
 * once as a stream of uneven blocks. The single conversion is checked for length, pitch and
 * loudness and then serves as the reference for the stream. Rates that are not positive must give
 * an invalid resampler that produces nothing.
 */
#include "speech/SoxrResampler.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

// The amplitude of 0.5 is what the loudness check below expects back.
std::vector<float> sine(double hz, int rate, double seconds)
{
    std::vector<float> out(size_t(seconds * rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(0.5 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return out;
}

// Upward crossings of zero per second.
double frequency(const std::vector<float> &samples, int rate)
{
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings / (double(samples.size()) / rate);
}

// A tone keeps its pitch, loudness and length at the new rate, whether the
// stream comes in one piece or in uneven blocks.
TEST(SoxrResamplerTest, ATonePassesAtTheNewRateInAnyBlocks)
{
    const struct
    {
        int from, to;
    } cases[] = { { 22050, 16000 }, { 48000, 16000 }, { 44100, 16000 }, { 8000, 16000 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        const std::vector<float> tone = sine(440, c.from, 2.0);
        const std::vector<float> whole = SoxrResampler::convert(tone, c.from, c.to);
        EXPECT_NEAR(double(whole.size()), 2.0 * c.to, 2);
        EXPECT_NEAR(frequency(whole, c.to), 440, 2);
        float peak = 0;
        // Only the middle half is measured, because the abrupt start and end of the tone can
        // ripple through the filter.
        for (size_t i = whole.size() / 4; i < whole.size() * 3 / 4; ++i)
            peak = std::max(peak, std::fabs(whole[i]));
        EXPECT_NEAR(peak, 0.5, 0.01);

        SoxrResampler stream(c.from, c.to);
        ASSERT_TRUE(stream.isValid());
        std::vector<float> blocks;
        const size_t sizes[] = { 1, 511, 7, 4096, 160 };
        // The five sizes repeat in turn, and the last block is clipped to what remains. process
        // appends to the output; flush then delivers the samples still held back, without which
        // the lengths would differ.
        for (size_t at = 0, k = 0; at < tone.size(); ++k) {
            const size_t n = std::min(sizes[k % 5], tone.size() - at);
            stream.process(std::span<const float>(tone).subspan(at, n), blocks);
            at += n;
        }
        stream.flush(blocks);
        ASSERT_EQ(blocks.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(blocks[i], whole[i], 1e-5) << i;
    }
}

TEST(SoxrResamplerTest, NoRateNoResampler)
{
    EXPECT_FALSE(SoxrResampler(0, 16000).isValid());
    EXPECT_FALSE(SoxrResampler(22050, -1).isValid());
    std::vector<float> out;
    SoxrResampler(0, 16000).process(std::vector<float>(100, 0.5f), out);
    EXPECT_TRUE(out.empty());
}

} // namespace
