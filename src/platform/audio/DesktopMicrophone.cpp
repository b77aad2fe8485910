/*
 * Turns the device's byte blocks into mono floats at the requested rate. open() starts the input
 * and keeps its actual format; take() then cuts each block to whole frames, averages the channels,
 * resamples if the rates differ and calls deliver(). Leftover bytes and the converter's position
 * carry over, so blocks must come in order.
 */
#include "audio/DesktopMicrophone.h"

#include <algorithm>
#include <cstring>

// The step is input samples per output sample: 48000 to 16000 gives 3.
RateConverter::RateConverter(int fromRate, int toRate)
    : m_step(double(fromRate) / double(toRate))
{
}

void RateConverter::convert(std::span<const float> in, std::vector<float> &out)
{
    out.clear();
    if (in.empty())
        return;
    qsizetype i = 0;
    // The first sample has no predecessor, so it only opens the first interval.
    if (!m_primed) {
        m_last = in[0];
        m_primed = true;
        i = 1;
    }
    // Between m_last (at 0) and each next input sample (at 1).
    for (; i < qsizetype(in.size()); ++i) {
        const float next = in[size_t(i)];
        // A step of 0.5 yields outputs at 0 and 0.5 in each interval; after an output, a step of 3
        // skips two intervals.
        while (m_pos < 1.0) {
            out.push_back(float(m_last + (next - m_last) * m_pos));
            m_pos += m_step;
        }
        m_pos -= 1.0;
        m_last = next;
    }
}

DesktopMicrophone::DesktopMicrophone() = default;

DesktopMicrophone::~DesktopMicrophone()
{
    // Needed here: a virtual call from the base destructor would no longer reach this class's
    // close().
    stop();
}

std::vector<float> DesktopMicrophone::toMonoFloat(
    const QByteArray &block, const AudioDevices::Format &format)
{
    using Sample = AudioDevices::Format::Sample;
    std::vector<float> out;
    const int channels = std::max(1, format.channels);
    const int bytes = format.bytesPerSample();
    if (bytes <= 0)
        return out;
    const qsizetype frames = block.size() / (qsizetype(bytes) * channels);
    out.reserve(size_t(frames));
    const char *p = block.constData();
    for (qsizetype f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c, p += bytes) {
            switch (format.sample) {
            case Sample::UInt8:
                sum += (float(quint8(*p)) - 128.0f) / 128.0f;
                break;
            case Sample::Int16: {
                qint16 v;
                // Copied because p may not be aligned for the sample type.
                std::memcpy(&v, p, sizeof v);
                sum += float(v) / 32768.0f;
                break;
            }
            case Sample::Int32: {
                qint32 v;
                std::memcpy(&v, p, sizeof v);
                sum += float(double(v) / 2147483648.0);
                break;
            }
            case Sample::Float: {
                float v;
                std::memcpy(&v, p, sizeof v);
                sum += v;
                break;
            }
            default:
                break;
            }
        }
        out.push_back(sum / float(channels));
    }
    return out;
}

bool DesktopMicrophone::open(const Settings &settings)
{
    AudioDevices *devices = AudioDevices::get();
    if (!devices)
        return false;
    AudioDevices::Format wanted;
    wanted.rate = settings.rate;
    wanted.channels = 1;
    wanted.sample = AudioDevices::Format::Sample::Float;
    // Bytes left from an earlier opening would shift the new frames.
    m_pending.clear();
    m_input = devices->openInput(wanted, [this](const QByteArray &block) { take(block); });
    if (!m_input)
        return false;
    m_format = m_input->format();
    m_rate = m_format.rate == settings.rate
        ? nullptr
        : std::make_unique<RateConverter>(m_format.rate, settings.rate);
    return true;
}

void DesktopMicrophone::close()
{
    // Ends the blocks before the converter they use goes.
    m_input.reset();
    m_rate.reset();
}

void DesktopMicrophone::take(const QByteArray &block)
{
    m_pending += block;
    const int frame = m_format.bytesPerFrame();
    if (frame <= 0)
        return;
    // Rounds down to whole frames: 10 bytes of 4-byte frames give 8, and 2 wait.
    const qsizetype whole = m_pending.size() / frame * frame;
    if (whole == 0)
        return;
    std::vector<float> mono = toMonoFloat(m_pending.first(whole), m_format);
    m_pending.remove(0, whole);
    if (m_rate) {
        std::vector<float> resampled;
        m_rate->convert(mono, resampled);
        deliver(resampled);
    } else {
        deliver(mono);
    }
}
