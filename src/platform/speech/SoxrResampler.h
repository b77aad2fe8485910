#pragma once

#include "speech/SpeechEngines.h"

#include <memory>
#include <span>
#include <vector>

// A streaming libsoxr resampler of mono float samples (high quality), made
// by the speech module (not valid when the module does not load). The
// stream's filter state carries from block to block, so a clip cut into
// blocks comes out as it would in one piece; flush() hands out the tail
// once the stream ends.
class SoxrResampler
{
public:
    SoxrResampler(int fromRate, int toRate);
    ~SoxrResampler();
    SoxrResampler(const SoxrResampler &) = delete;
    SoxrResampler &operator=(const SoxrResampler &) = delete;

    bool isValid() const { return m_stream != nullptr; }
    int fromRate() const { return m_from; }
    int toRate() const { return m_to; }

    // Appends the output of the block to `out`.
    void process(std::span<const float> in, std::vector<float> &out);
    // Appends what the filter still holds; the stream then starts afresh.
    void flush(std::vector<float> &out);

    // A whole clip at once.
    static std::vector<float> convert(std::span<const float> in, int fromRate, int toRate);

private:
    std::unique_ptr<SpeechEngines::Resampler> m_stream;
    int m_from;
    int m_to;
};
