#pragma once

#include "audio/Microphone.h"
#include "speech/SpeechModel.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

// Mono float samples (-1..1) at a rate: synthetic speech and silence for
// the recogniser's tests and benchmarks.
struct SpeechClip
{
    int rate = 0;
    std::vector<float> samples;

    bool isEmpty() const { return samples.empty(); }
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0.0; }

    // The clip with that much digital silence before and after it.
    SpeechClip padded(double beforeSeconds, double afterSeconds) const;
    // The clip, then `next` (brought to this clip's rate).
    SpeechClip followedBy(const SpeechClip &next) const;
    // The clip at another rate, through libsoxr.
    SpeechClip resampled(int newRate) const;

    // Pushes the samples into a started microphone in blocks of `block`
    // samples, as fast as it takes them (the last block may be shorter).
    void feed(FeederMicrophone &microphone, int block = 1024) const;

    // 16-bit PCM WAV; false when the file cannot be written.
    bool writeWav(const QString &path) const;
    // A 16-bit PCM WAV, channels averaged to one; an empty clip (rate 0)
    // when the file is no such WAV.
    static SpeechClip readWav(const QString &path);
};

namespace SpeechClips {

// espeak-ng's rendering of the text at the engine's own rate (22050 Hz);
// empty when the engine does not start.
SpeechClip speak(const QString &text);
// The same, brought to `rate` (16000 for the decoder's own rate).
SpeechClip speak(const QString &text, int rate);
SpeechClip silence(int rate, double seconds);

} // namespace SpeechClips

// A temporary model folder that decodes only the given phrases: the
// acoustic model and dictionary of Debian's en-us as symbolic links, and a
// JSGF grammar ("phrases.gram") with one alternative per phrase. Phrases are
// lower-cased and kept to letters, apostrophes and single blanks; their
// words must be in the dictionary. Removed with the object.
class SpeechGrammarFolder
{
public:
    explicit SpeechGrammarFolder(const QStringList &phrases,
        const QString &baseFolder = QString::fromLatin1(SpeechModel::DEFAULT_FOLDER));
    SpeechGrammarFolder(const SpeechGrammarFolder &) = delete;
    SpeechGrammarFolder &operator=(const SpeechGrammarFolder &) = delete;

    // The folder was made and its model is complete.
    bool isValid() const;
    QString path() const { return m_dir.path(); }
    // SpeechModel::fromFolder(path()).
    SpeechModel model() const;

    // The grammar's text for the phrases.
    static QString grammarText(const QStringList &phrases);

private:
    QTemporaryDir m_dir;
    bool m_made = false;
};

// A microphone a test speaks into; `*slot` points at it while the recogniser
// holds it, so a test also sees when the recogniser let go of it.
class SlotFeeder : public FeederMicrophone
{
public:
    explicit SlotFeeder(SlotFeeder **slot)
        : m_slot(slot)
    {
        *m_slot = this;
    }
    ~SlotFeeder() override
    {
        if (*m_slot == this)
            *m_slot = nullptr;
    }

private:
    SlotFeeder **m_slot;
};
