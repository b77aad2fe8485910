#pragma once

#include "speech/SpeechModel.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// What the speech module gives the app: the synthesis engine, the rate
// conversion and the recogniser's decoder. The module carries the speech
// libraries (and what they pull in), so they are loaded only when the
// app first speaks or listens (SpeechLibrary, through ModuleLoader), never
// at start-up.
//
// The app and the module are built from this header together; VERSION
// changes with any change to it.
class SpeechEngines
{
public:
    static constexpr int VERSION = 2;
    static constexpr const char *NAME = "speech";
    // The module's one exported symbol: SpeechEngines *(int version), null
    // for a version it was not built for.
    static constexpr const char *ENTRY = "tovra_speech_engines";
    using Entry = SpeechEngines *(*)(int);
    // Where the build put the module (the app's side only).
    static QString builtPath();

    using BlockSink = std::function<bool(std::span<const qint16>)>;

    // A streaming converter of mono float samples between two rates.
    class Resampler
    {
    public:
        virtual ~Resampler() = default;
        virtual void process(std::span<const float> in, std::vector<float> &out) = 0;
        virtual void flush(std::vector<float> &out) = 0;
    };

    // A recogniser's decoder of a loaded model, fed 16 kHz mono samples.
    class Decoder
    {
    public:
        virtual ~Decoder() = default;
        virtual bool startUtterance() = 0;
        virtual bool process(std::span<const qint16> pcm) = 0;
        virtual bool inSpeech() = 0;
        virtual void endUtterance() = 0;
        // What the utterance just ended said, as the decoder wrote it.
        virtual QString hypothesis() = 0;
    };

    // The synthesis engine: one for the process, one caller at a time,
    // started on first use (see EspeakEngine).
    virtual bool startVoice() = 0;
    virtual int voiceRate() = 0;
    virtual bool speak(const QString &text, const BlockSink &block) = 0;

    // Null when the rates are refused.
    virtual std::unique_ptr<Resampler> resampler(int fromRate, int toRate) = 0;
    // The model must be complete; null with a reason when it does not load.
    virtual std::unique_ptr<Decoder> decoder(const SpeechModel &model, QString *reason) = 0;

protected:
    ~SpeechEngines() = default;
};
