#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QObject;

// Where synthetic speech goes: the desktop's default output, or a recording
// in tests and benchmarks. Used on the UI thread only. One utterance at a
// time: begin(), any number of write()s, end().
class SpeechSink
{
public:
    using Factory = std::function<std::unique_ptr<SpeechSink>()>;

    virtual ~SpeechSink() = default;

    virtual void begin(int sampleRate) = 0;
    // Mono 16-bit samples, in order.
    virtual void write(std::span<const qint16> samples) = 0;
    // No more samples for this utterance; `played` runs on the UI thread,
    // through the event loop, once they were heard (without an output device
    // as soon as the loop turns). Never runs after the sink is destroyed.
    virtual void end(std::function<void()> played) = 0;

    // The desktop's default audio output (Qt Multimedia); without a device,
    // or when it fails to start, it drops the samples and ends at once.
    static std::unique_ptr<SpeechSink> desktop();
};

// Keeps what it is given, noting when each utterance's first sample came.
// Ends at once: `played` is posted through the event loop, as a device
// without output would.
class RecordingSink : public SpeechSink
{
public:
    struct Utterance
    {
        int sampleRate = 0;
        std::vector<qint16> samples;
        qint64 firstSampleNs = -1; // steady clock, -1 until a sample came
    };

    RecordingSink();
    ~RecordingSink() override;

    void begin(int sampleRate) override;
    void write(std::span<const qint16> samples) override;
    void end(std::function<void()> played) override;

    const std::vector<Utterance> &utterances() const { return m_utterances; }
    // Called with each utterance as it ends (after it is stored), inside end().
    std::function<void(const Utterance &)> onEnded;

private:
    std::vector<Utterance> m_utterances;
    bool m_open = false;
    std::unique_ptr<QObject> m_guard; // posted `played` calls die with it
};
