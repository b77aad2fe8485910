// The speech module: the only code that calls the speech libraries. Built
// with hidden symbols; only the entry point is exported.

#include "speech/SpeechEngines.h"

#include <QByteArray>
#include <QFile>
#include <cmath>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <mutex>
#include <pocketsphinx.h>
#include <soxr.h>
#include <sphinxbase/err.h>

namespace {

// Synthesis ----------------------------------------------------------------

struct RenderCall
{
    // Borrowed from speak()'s caller; valid because speak() waits for the synthesis before it
    // returns.
    const SpeechEngines::BlockSink *block;
    bool stopped = false;
};

// eSpeak calls this with each block of samples; the RenderCall comes back through the events' user
// data. Returning 1 tells the engine to stop, 0 to go on. Once the block sink has refused,
// `stopped` keeps it from being called again.
int onSamples(short *wav, int count, espeak_EVENT *events)
{
    auto *call = events ? static_cast<RenderCall *>(events->user_data) : nullptr;
    if (!call || call->stopped)
        return 1;
    // A call without samples carries nothing to pass on and does not end the rendering.
    if (wav && count > 0
        && !(*call->block)(
            std::span<const qint16>(reinterpret_cast<const qint16 *>(wav), std::size_t(count)))) {
        call->stopped = true;
        return 1;
    }
    return 0;
}

// The engine acts on control characters whatever the flags: a Ctrl-A and a
// number and letter is an embedded command (amplitude, rate, voice) that
// stays set for every later text. Spoken text has no use for them.
QByteArray plainUtf8(const QString &text)
{
    QString plain = text;
    for (QChar &c : plain) {
        const ushort u = c.unicode();
        // One blank replaces each control character, tabs and newlines included, so words stay
        // apart. U+0001 followed by "50A" becomes " 50A" and is read as text. U+00A0 and above are
        // kept.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            c = QLatin1Char(' ');
    }
    return plain.toUtf8();
}

// Rate conversion ------------------------------------------------------------

class SoxrStream final : public SpeechEngines::Resampler
{
public:
    // Takes ownership of the soxr handle. The ratio is output samples per input sample: 48000 to
    // 16000 gives one third.
    SoxrStream(soxr_t soxr, int fromRate, int toRate)
        : m_soxr(soxr)
        , m_ratio(double(toRate) / double(fromRate))
    {
    }
    ~SoxrStream() override { soxr_delete(m_soxr); }
    SoxrStream(const SoxrStream &) = delete;
    SoxrStream &operator=(const SoxrStream &) = delete;

    void process(std::span<const float> in, std::vector<float> &out) override
    {
        size_t used = 0;
        while (used < in.size()) {
            // Estimates the output for the input still left, plus slack for samples soxr held back
            // earlier: 480 samples from 48000 to 16000 get 160 + 64 = 224.
            const size_t room = size_t(std::ceil(double(in.size() - used) * m_ratio)) + 64;
            const size_t at = out.size();
            out.resize(at + room);
            size_t idone = 0;
            size_t odone = 0;
            const soxr_error_t error = soxr_process(
                m_soxr, in.data() + used, in.size() - used, &idone, out.data() + at, room, &odone);
            // Trims to what was really produced; samples already in `out` before the call stay in
            // front.
            out.resize(at + odone);
            used += idone;
            // Without progress on either side the loop would never end.
            if (error || (idone == 0 && odone == 0))
                break;
        }
    }

    void flush(std::vector<float> &out) override
    {
        // A null input tells soxr that the stream is over; it then gives out its delayed tail, in
        // as many rounds as it takes until one yields nothing.
        for (;;) {
            constexpr size_t room = 4096;
            const size_t at = out.size();
            out.resize(at + room);
            size_t odone = 0;
            const soxr_error_t error
                = soxr_process(m_soxr, nullptr, 0, nullptr, out.data() + at, room, &odone);
            out.resize(at + odone);
            if (error || odone == 0)
                break;
        }
        // After the end of input soxr takes no more samples until cleared; this readies it for a
        // new stream at the same rates.
        soxr_clear(m_soxr);
    }

private:
    soxr_t m_soxr;
    double m_ratio;
};

// Recognition ----------------------------------------------------------------

class SphinxDecoder final : public SpeechEngines::Decoder
{
public:
    explicit SphinxDecoder(ps_decoder_t *ps)
        : m_ps(ps)
    {
    }
    ~SphinxDecoder() override { ps_free(m_ps); }
    SphinxDecoder(const SphinxDecoder &) = delete;
    SphinxDecoder &operator=(const SphinxDecoder &) = delete;

    bool startUtterance() override { return ps_start_utt(m_ps) >= 0; }
    bool process(std::span<const qint16> pcm) override
    {
        // The two FALSE flags mean that the search runs as the samples come, and that this block
        // is only part of an utterance.
        return ps_process_raw(m_ps, pcm.data(), pcm.size(), FALSE, FALSE) >= 0;
    }
    bool inSpeech() override { return ps_get_in_speech(m_ps) != 0; }
    void endUtterance() override { ps_end_utt(m_ps); }
    QString hypothesis() override
    {
        const char *hyp = ps_get_hyp(m_ps, nullptr);
        // No hypothesis gives a null QString. The text belongs to the decoder, so it is copied.
        return hyp ? QString::fromUtf8(hyp) : QString();
    }

private:
    ps_decoder_t *m_ps;
};

// The voice methods share one engine, started once under the mutex. resampler() and decoder() take
// no lock and give the caller an object of its own.
class Engines final : public SpeechEngines
{
public:
    bool startVoice() override
    {
        std::lock_guard lock(m_voiceMutex);
        return startLocked();
    }

    int voiceRate() override
    {
        std::lock_guard lock(m_voiceMutex);
        // m_rate has a value even before the engine is up, so a failed start has to be reported as
        // 0.
        return startLocked() ? m_rate : 0;
    }

    bool speak(const QString &text, const BlockSink &block) override
    {
        // Held for the whole rendering, so a second speak() waits its turn. The block sink runs
        // meanwhile and must not call voice methods here: the mutex is not recursive.
        std::lock_guard lock(m_voiceMutex);
        if (!startLocked())
            return false;
        const QByteArray utf8 = plainUtf8(text);
        // Lives on this stack frame and reaches onSamples() as user data. The size given below
        // counts the terminating zero.
        RenderCall call { &block };
        // Plain UTF-8 only: no espeakSSML, no espeakPHONEMES.
        const espeak_ERROR err = espeak_Synth(utf8.constData(), std::size_t(utf8.size()) + 1, 0,
            POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &call);
        if (err != EE_OK)
            return false;
        // Nothing may still use `call` or `utf8` after the return. The result is true even when
        // the block sink stopped the rendering early.
        espeak_ng_Synchronize();
        return true;
    }

    std::unique_ptr<Resampler> resampler(int fromRate, int toRate) override
    {
        // Also keeps SoxrStream's ratio from dividing by zero.
        if (fromRate <= 0 || toRate <= 0)
            return nullptr;
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_t soxr
            = soxr_create(double(fromRate), double(toRate), 1, &error, &io, &quality, nullptr);
        if (error) {
            soxr_delete(soxr);
            return nullptr;
        }
        return std::make_unique<SoxrStream>(soxr, fromRate, toRate);
    }

    std::unique_ptr<Decoder> decoder(const SpeechModel &model, QString *reason) override
    {
        // The decoder logs its configuration and every hypothesis by default:
        // nothing heard may leave the process.
        err_set_logfp(nullptr);
        const QByteArray hmm = QFile::encodeName(model.acousticModel);
        const QByteArray dict = QFile::encodeName(model.dictionary);
        // A grammar takes precedence: when one is set, the language model is not used.
        const bool grammar = !model.grammar.isEmpty();
        const QByteArray words = QFile::encodeName(grammar ? model.grammar : model.languageModel);
        // Fillers between a grammar's words let a phrase end on a filler
        // short of the grammar's end, leaving no hypothesis at all.
        cmd_ln_t *config = grammar
            ? cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
                dict.constData(), "-jsgf", words.constData(), "-fsgusefiller", "no", nullptr)
            : cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
                dict.constData(), "-lm", words.constData(), nullptr);
        if (!config) {
            *reason = QStringLiteral("The speech model's settings were refused");
            return nullptr;
        }
        ps_decoder_t *ps = ps_init(config);
        // The decoder holds its own reference.
        cmd_ln_free_r(config);
        if (!ps) {
            *reason = QStringLiteral("The speech model does not load");
            return nullptr;
        }
        return std::make_unique<SphinxDecoder>(ps);
    }

private:
    bool startLocked()
    {
        // Only the first call tries. m_tried is set before the first step, so a failure at any
        // step leaves m_up false and is the answer for good.
        if (m_tried)
            return m_up;
        m_tried = true;
        espeak_ng_InitializePath(nullptr);
        if (espeak_ng_Initialize(nullptr) != ENS_OK)
            return false;
        // In this mode the samples go to the callback, not to an audio device, and are rendered
        // within the synthesis call.
        if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
            return false;
        // Falls back to "en" when "en-us" is missing; without either the start fails.
        if (espeak_ng_SetVoiceByName("en-us") != ENS_OK && espeak_ng_SetVoiceByName("en") != ENS_OK)
            return false;
        espeak_SetSynthCallback(onSamples);
        m_rate = espeak_ng_GetSampleRate();
        m_up = m_rate > 0;
        return m_up;
    }

    // The engine keeps global state: one caller at a time.
    std::mutex m_voiceMutex;
    bool m_tried = false;
    bool m_up = false;
    int m_rate = 22050;
};

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by name. The version is
// compared before the caller gets an object whose virtual methods it might lay out differently.
extern "C" __attribute__((visibility("default"))) SpeechEngines *tovra_speech_engines(int version)
{
    if (version != SpeechEngines::VERSION)
        return nullptr;
    // Built on the first call with a matching version and shared by all later ones; the caller
    // must not delete it.
    static Engines engines;
    return &engines;
}
