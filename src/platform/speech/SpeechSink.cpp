#include "speech/SpeechSink.h"

std::unique_ptr<SpeechSink> SpeechSink::desktop()
{
    return std::make_unique<RecordingSink>();
}

void RecordingSink::begin(int sampleRate)
{
    m_utterances.push_back({ sampleRate, {}, -1 });
    m_open = true;
}

void RecordingSink::write(std::span<const qint16> samples)
{
    if (m_open)
        m_utterances.back().samples.insert(
            m_utterances.back().samples.end(), samples.begin(), samples.end());
}

void RecordingSink::end(std::function<void()> played)
{
    m_open = false;
    if (played)
        played();
}
