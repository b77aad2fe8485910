/*
 * Converts mono float samples from one rate to another with soxr. process() can be called block
 * after block, as m_soxr carries the filter's state between calls, and flush() then drains what
 * the filter still holds. Both append to the caller's vector and do nothing when m_soxr is null.
 * convert() runs the whole sequence for a single buffer.
 */
#include "speech/SoxrResampler.h"

#include <cmath>
#include <soxr.h>

SoxrResampler::SoxrResampler(int fromRate, int toRate)
    : m_from(fromRate)
    , m_to(toRate)
{
    if (fromRate <= 0 || toRate <= 0)
        return;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    m_soxr = soxr_create(double(fromRate), double(toRate), 1, &error, &io, &quality, nullptr);
    if (error) {
        soxr_delete(m_soxr);
        m_soxr = nullptr;
    }
}

SoxrResampler::~SoxrResampler()
{
    soxr_delete(m_soxr);
}

void SoxrResampler::process(std::span<const float> in, std::vector<float> &out)
{
    if (!m_soxr || in.empty())
        return;
    const double ratio = double(m_to) / double(m_from);
    size_t used = 0;
    while (used < in.size()) {
        // An estimate with some slack: 100 samples from 16000 to 48000 get room for 364. The
        // vector is cut back to what was really written.
        const size_t room = size_t(std::ceil(double(in.size() - used) * ratio)) + 64;
        const size_t at = out.size();
        out.resize(at + room);
        size_t idone = 0;
        size_t odone = 0;
        const soxr_error_t error = soxr_process(
            m_soxr, in.data() + used, in.size() - used, &idone, out.data() + at, room, &odone);
        out.resize(at + odone);
        used += idone;
        // Without progress on either side the loop would never end.
        if (error || (idone == 0 && odone == 0))
            break;
    }
}

void SoxrResampler::flush(std::vector<float> &out)
{
    if (!m_soxr)
        return;
    for (;;) {
        constexpr size_t room = 4096;
        const size_t at = out.size();
        out.resize(at + room);
        size_t odone = 0;
        // A null input tells soxr that the stream is over, so it releases its delayed samples.
        const soxr_error_t error
            = soxr_process(m_soxr, nullptr, 0, nullptr, out.data() + at, room, &odone);
        out.resize(at + odone);
        if (error || odone == 0)
            break;
    }
    // Readies the converter for a new stream after the end was signalled.
    soxr_clear(m_soxr);
}

std::vector<float> SoxrResampler::convert(std::span<const float> in, int fromRate, int toRate)
{
    if (fromRate == toRate)
        return { in.begin(), in.end() };
    SoxrResampler resampler(fromRate, toRate);
    std::vector<float> out;
    out.reserve(size_t(double(in.size()) * toRate / fromRate) + 64);
    resampler.process(in, out);
    resampler.flush(out);
    return out;
}
