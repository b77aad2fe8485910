/*
 * Turns capture-rate float samples into 16 kHz PCM and cuts them into utterances wherever the
 * decoder's speech detection falls silent. begin() must succeed before feed() has any effect;
 * feed() converts a block and decode() walks it in steps, reporting through the sink. The open and
 * in-speech flags tie the steps together: the first guards the decoder's start and end pairing,
 * the second decides whether an utterance is worth a result.
 */
#include "speech/PhraseDecoder.h"

#include "speech/SoxrResampler.h"
#include "speech/SpeechLibrary.h"

#include <algorithm>
#include <cmath>

namespace {

bool sameModel(const SpeechModel &a, const SpeechModel &b)
{
    return a.acousticModel == b.acousticModel && a.dictionary == b.dictionary
        && a.languageModel == b.languageModel && a.grammar == b.grammar;
}

qint16 toPcm(float sample)
{
    // NaN is the one value unequal to itself; it becomes silence here because clamp would let it
    // through to lround. For example, 0.5 gives 16384 and -2.0 gives -32767.
    const float known = sample == sample ? sample : 0.0f;
    const float scaled = std::clamp(known, -1.0f, 1.0f) * 32767.0f;
    return qint16(std::lround(scaled));
}

// Decoding in short steps keeps the phrase cutting as fine as the voice
// detection, whatever block size the microphone delivers.
constexpr size_t STEP = 512;

} // namespace

PhraseDecoder::PhraseDecoder(EventSink onEvent)
    : m_onEvent(std::move(onEvent))
{
}

PhraseDecoder::~PhraseDecoder()
{
    // The decoder is still alive here, so an open utterance is closed before the members are
    // destroyed.
    if (m_ps && m_open)
        m_ps->endUtterance();
}

std::unique_ptr<SpeechEngines::Decoder> PhraseDecoder::load(
    const SpeechModel &model, QString *reason)
{
    if (!model.isComplete()) {
        *reason = QStringLiteral("The speech model is incomplete");
        return nullptr;
    }
    QString error;
    SpeechEngines *engines = SpeechLibrary::engines(&error);
    if (!engines) {
        *reason = QStringLiteral("The speech module does not load: %1").arg(error);
        return nullptr;
    }
    return engines->decoder(model, reason);
}

bool PhraseDecoder::begin(const SpeechModel &model, int captureRate, bool announce)
{
    // Closes any open utterance first, since the decoder may be replaced below or started again.
    drop();
    if (!m_ps || !sameModel(model, m_loaded)) {
        // Both are cleared before loading, so a failed load leaves no decoder and the next begin()
        // tries again, even with the same model.
        m_ps.reset();
        m_loaded = {};
        QString reason;
        m_ps = load(model, &reason);
        if (!m_ps) {
            m_onEvent(Event::Failed, reason);
            return false;
        }
        m_loaded = model;
    }
    if (captureRate <= 0) {
        m_onEvent(Event::Failed, QStringLiteral("No capture rate"));
        return false;
    }
    // A fresh conversion stream: nothing of the last one's tail.
    m_resampler.reset();
    if (captureRate != RATE) {
        m_resampler = std::make_unique<SoxrResampler>(captureRate, RATE);
        if (!m_resampler->isValid()) {
            m_resampler.reset();
            m_onEvent(Event::Failed, QStringLiteral("No conversion from the capture rate"));
            return false;
        }
    }
    if (!m_ps->startUtterance()) {
        m_onEvent(Event::Failed, QStringLiteral("The decoder does not start"));
        return false;
    }
    m_open = true;
    m_inSpeech = false;
    if (announce)
        m_onEvent(Event::Ready, {});
    return true;
}

void PhraseDecoder::feed(std::span<const float> samples)
{
    if (!m_open || samples.empty())
        return;
    std::span<const float> at16k = samples;
    if (m_resampler) {
        m_converted.clear();
        m_resampler->process(samples, m_converted);
        at16k = m_converted;
    }
    m_pcm.resize(at16k.size());
    std::transform(at16k.begin(), at16k.end(), m_pcm.begin(), toPcm);
    decode(m_pcm);
}

void PhraseDecoder::decode(std::span<const qint16> pcm)
{
    // A block of 1200 samples goes in as 512, 512 and 176, with the speech state checked after
    // each step (512 samples are 32 ms).
    for (size_t at = 0; at < pcm.size() && m_open; at += STEP) {
        const size_t n = std::min(STEP, pcm.size() - at);
        if (!m_ps->process(pcm.subspan(at, n))) {
            // Closing before the report makes feed() ignore further blocks until a new begin().
            drop();
            m_onEvent(Event::Failed, QStringLiteral("Decoding failed"));
            return;
        }
        const bool inSpeech = m_ps->inSpeech();
        if (inSpeech && !m_inSpeech) {
            m_inSpeech = true;
            m_onEvent(Event::SpeechStarted, {});
        } else if (!inSpeech && m_inSpeech) {
            // Speech has just stopped: the result goes out first, then a new utterance opens for
            // the rest of the block. If that start fails, m_open stays false.
            endPhrase(true);
            if (!m_ps->startUtterance()) {
                m_onEvent(Event::Failed, QStringLiteral("The decoder does not start"));
                return;
            }
            m_open = true;
            m_onEvent(Event::Ready, {});
        }
    }
}

void PhraseDecoder::endPhrase(bool report)
{
    if (!m_open)
        return;
    m_open = false;
    // Kept before the flag is cleared, so an utterance without speech yields no result.
    const bool heard = m_inSpeech;
    m_inSpeech = false;
    m_ps->endUtterance();
    if (!report || !heard)
        return;
    const QString words = m_ps->hypothesis().simplified();
    if (!words.isEmpty())
        m_onEvent(Event::Recognized, words);
}

void PhraseDecoder::drop()
{
    endPhrase(false);
}
