#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <span>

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
    // No more samples for this utterance; `played` runs on the UI thread
    // once they were heard (at once where there is no output device). Never
    // runs after the sink is destroyed.
    virtual void end(std::function<void()> played) = 0;

    // The desktop's default audio output (Qt Multimedia); without a device
    // it drops the samples and ends at once.
    static std::unique_ptr<SpeechSink> desktop();
};

// Keeps what it is given, noting when each utterance's first sample came.
class RecordingSink : public SpeechSink
{
public:
    struct Utterance
    {
        int sampleRate = 0;
        std::vector<qint16> samples;
        qint64 firstSampleNs = -1; // steady clock, -1 until a sample came
    };

    void begin(int sampleRate) override;
    void write(std::span<const qint16> samples) override;
    void end(std::function<void()> played) override;

    const std::vector<Utterance> &utterances() const { return m_utterances; }
    // Called with each utterance as it ends (after it is stored).
    std::function<void(const Utterance &)> onEnded;

private:
    std::vector<Utterance> m_utterances;
    bool m_open = false;
};
