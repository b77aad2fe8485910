/*
 * Wraps the module's converter stream; when a rate is not positive or the module is absent there
 * is no stream, and process() and flush() append nothing.
 */
#include "speech/SoxrResampler.h"

#include "speech/SpeechLibrary.h"

SoxrResampler::SoxrResampler(int fromRate, int toRate)
    : m_from(fromRate)
    , m_to(toRate)
{
    if (fromRate <= 0 || toRate <= 0)
        return;
    if (SpeechEngines *engines = SpeechLibrary::engines())
        m_stream = engines->resampler(fromRate, toRate);
}

SoxrResampler::~SoxrResampler() = default;

void SoxrResampler::process(std::span<const float> in, std::vector<float> &out)
{
    if (m_stream && !in.empty())
        m_stream->process(in, out);
}

void SoxrResampler::flush(std::vector<float> &out)
{
    if (m_stream)
        m_stream->flush(out);
}

std::vector<float> SoxrResampler::convert(std::span<const float> in, int fromRate, int toRate)
{
    if (fromRate == toRate)
        return { in.begin(), in.end() };
    SoxrResampler resampler(fromRate, toRate);
    std::vector<float> out;
    // Room for the expected length plus a margin: 48000 samples from 48 kHz to 16 kHz reserve
    // 16064.
    out.reserve(size_t(double(in.size()) * toRate / fromRate) + 64);
    resampler.process(in, out);
    // Without this the end of the clip would stay in the filter.
    resampler.flush(out);
    return out;
}
