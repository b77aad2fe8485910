#include "audio/Microphone.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool Microphone::start(const Settings &settings, SampleListener listener)
{
    stop();
    m_settings = settings;
    m_activity = 0;
    if (!open(settings))
        return false;
    // Set only after open() succeeded, so a failed start leaves the microphone inactive.
    m_listener = std::move(listener);
    return true;
}

void Microphone::stop()
{
    if (!m_listener)
        return;
    // Cleared before close(), so a block arriving meanwhile is dropped.
    m_listener = nullptr;
    close();
}

void Microphone::deliver(std::span<float> samples)
{
    if (!m_listener || samples.empty())
        return;
    // A gain of 50 turns a peak of 0.8 into 0.4 and the activity into 40.
    const float gain = float(std::clamp(m_settings.gain, 0, 100)) / 100.0f;
    float peak = 0;
    for (float &s : samples) {
        s *= gain;
        if (std::isfinite(s))
            peak = std::max(peak, std::fabs(s));
    }
    m_activity = int(std::lround(std::min(peak, 1.0f) * 100.0f));
    // A copy: the listener may stop (and so free) this microphone.
    SampleListener listener = m_listener;
    listener(samples);
}

void FeederMicrophone::push(std::span<const float> samples)
{
    // deliver() scales in place, and the caller's samples are const.
    std::vector<float> copy(samples.begin(), samples.end());
    deliver(copy);
}
