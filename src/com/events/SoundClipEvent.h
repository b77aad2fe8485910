/*
 * Carries a finished recording, or word of its cancelling, from the recorder to its listeners,
 * with the type telling which.
 */
#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

// The recorder's answer: the recorded samples, 32-bit floats, one channel,
// 44100 per second.
class SoundClipEvent
{
public:
    static constexpr QLatin1StringView RECORDING_END { "recordingEnd" };
    static constexpr QLatin1StringView RECORDING_CANCEL { "cancelRecording" };

    SoundClipEvent(
        const QString &type, QByteArray soundClip, bool bubbles = true, bool cancelable = true)
        : soundClip(std::move(soundClip))
        , bubbles(bubbles)
        , cancelable(cancelable)
        , m_type(type)
    {
    }

    QString type() const { return m_type; }

    // Raw bytes, four to a sample: one second takes 44100 * 4 = 176400 bytes.
    QByteArray soundClip;
    bool bubbles;
    bool cancelable;

private:
    QString m_type;
};
