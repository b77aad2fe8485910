#pragma once

#include "speech/SpeechEngines.h"
#include "speech/SpeechModel.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class SoxrResampler;

// The decoding side of the recogniser, used on its worker thread only: the
// pocketsphinx decoder, the conversion to 16 kHz and the phrase cutting.
// Samples go in at the capture rate; what happens comes out through
// `onEvent`, on the same thread.
class PhraseDecoder
{
public:
    static constexpr int RATE = 16000;

    enum class Event { Ready, SpeechStarted, Recognized, Failed };
    using EventSink = std::function<void(Event, const QString &)>;

    explicit PhraseDecoder(EventSink onEvent);
    ~PhraseDecoder();
    PhraseDecoder(const PhraseDecoder &) = delete;
    PhraseDecoder &operator=(const PhraseDecoder &) = delete;

    // Loads the model when it is not the one loaded, then starts a fresh
    // phrase of samples at `captureRate`. Ready when `announce`, Failed when
    // the model does not load.
    bool begin(const SpeechModel &model, int captureRate, bool announce);
    // Decodes a block; a phrase that ends in it is Recognized (when it has
    // words), then Ready.
    void feed(std::span<const float> samples);
    // Ends the phrase in progress without a result; nothing is decoded until
    // the next begin().
    void drop();

    // The speech module's decoder of the model, configured as begin() loads
    // it (log off); null with a reason when it does not load.
    static std::unique_ptr<SpeechEngines::Decoder> load(const SpeechModel &model, QString *reason);

private:
    void decode(std::span<const qint16> pcm);
    void endPhrase(bool report);

    EventSink m_onEvent;
    std::unique_ptr<SpeechEngines::Decoder> m_ps;
    SpeechModel m_loaded;
    std::unique_ptr<SoxrResampler> m_resampler;
    bool m_open = false; // an utterance is started in the decoder
    bool m_inSpeech = false; // the open utterance has heard speech
    std::vector<float> m_converted;
    std::vector<qint16> m_pcm;
};
