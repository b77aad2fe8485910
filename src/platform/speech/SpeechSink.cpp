/*
 * Provides the desktop's speech output and an in-memory sink that stores each utterance. When
 * there are no audio devices, the desktop gets a silent sink instead. Both sinks defined here
 * finish through post(), which queues `played` on a guard object: it runs from the event loop
 * after end() has returned, and is dropped if the guard is destroyed first.
 */
#include "speech/SpeechSink.h"

#include "audio/AudioDevices.h"

#include <QObject>
#include <chrono>

namespace {

void post(QObject *guard, std::function<void()> call)
{
    if (call)
        QMetaObject::invokeMethod(guard, std::move(call), Qt::QueuedConnection);
}

// Without the audio module: the samples are dropped and an utterance ends as
// the loop turns, as without an output device.
class SilentSink : public QObject, public SpeechSink
{
public:
    void begin(int) override { }
    void write(std::span<const qint16>) override { }
    void end(std::function<void()> played) override { post(this, std::move(played)); }
};

} // namespace

std::unique_ptr<SpeechSink> SpeechSink::desktop()
{
    if (AudioDevices *devices = AudioDevices::get())
        return devices->speechOutput();
    return std::make_unique<SilentSink>();
}

RecordingSink::RecordingSink()
    : m_guard(std::make_unique<QObject>())
{
}

RecordingSink::~RecordingSink() = default;

void RecordingSink::begin(int sampleRate)
{
    m_utterances.push_back({ sampleRate, {}, -1 });
    m_open = true;
}

void RecordingSink::write(std::span<const qint16> samples)
{
    // Samples outside begin() and end() are ignored, and an empty block does not count as the
    // first sample.
    if (!m_open || samples.empty())
        return;
    Utterance &u = m_utterances.back();
    if (u.firstSampleNs < 0)
        u.firstSampleNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    u.samples.insert(u.samples.end(), samples.begin(), samples.end());
}

void RecordingSink::end(std::function<void()> played)
{
    if (m_open) {
        // Cleared before onEnded runs, so a nested end() cannot report the same utterance twice.
        m_open = false;
        if (onEnded)
            onEnded(m_utterances.back());
    }
    post(m_guard.get(), std::move(played));
}
