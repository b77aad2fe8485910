/*
 * Turns text into 16-bit samples with espeak-ng. The public methods take one mutex and then call
 * startLocked(), so the engine and its state() are used under that lock. render() hands the
 * library a pointer to a RenderCall on its own stack, and onSamples() gets it back from the events
 * to reach the caller's sink. The sink runs with the mutex held, so it must not call EspeakEngine
 * itself.
 */
#include "speech/EspeakEngine.h"

#include <QByteArray>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <mutex>

namespace {

std::mutex &engineMutex()
{
    static std::mutex m;
    return m;
}

struct EngineState
{
    bool tried = false;
    bool up = false;
    int rate = 22050;
};

EngineState &state()
{
    static EngineState s;
    return s;
}

struct RenderCall
{
    const EspeakEngine::BlockSink *block;
    bool stopped = false;
};

int onSamples(short *wav, int count, espeak_EVENT *events)
{
    auto *call = events ? static_cast<RenderCall *>(events->user_data) : nullptr;
    // A nonzero return makes espeak-ng abandon the synthesis; 0 lets it go on.
    if (!call || call->stopped)
        return 1;
    // The library marks the end of synthesis with a null wav, which is not passed on to the sink.
    if (wav && count > 0
        && !(*call->block)(
            std::span<const qint16>(reinterpret_cast<const qint16 *>(wav), std::size_t(count)))) {
        call->stopped = true;
        return 1;
    }
    return 0;
}

bool startLocked()
{
    EngineState &s = state();
    if (s.tried)
        return s.up;
    // Set before the first attempt, so a failed start is remembered and later calls return false
    // without trying again.
    s.tried = true;
    espeak_ng_InitializePath(nullptr);
    if (espeak_ng_Initialize(nullptr) != ENS_OK)
        return false;
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
        return false;
    if (espeak_ng_SetVoiceByName("en-us") != ENS_OK && espeak_ng_SetVoiceByName("en") != ENS_OK)
        return false;
    espeak_SetSynthCallback(onSamples);
    s.rate = espeak_ng_GetSampleRate();
    s.up = s.rate > 0;
    return s.up;
}

// The engine acts on control characters whatever the flags: a Ctrl-A and a
// number and letter is an embedded command (amplitude, rate, voice) that
// stays set for every later text. Spoken text has no use for them.
QByteArray plainUtf8(const QString &text)
{
    QString plain = text;
    for (QChar &c : plain) {
        const ushort u = c.unicode();
        // One space replaces each control character, line feeds and tabs included, so words they
        // separated stay apart.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            c = QLatin1Char(' ');
    }
    return plain.toUtf8();
}

} // namespace

bool EspeakEngine::start()
{
    std::lock_guard lock(engineMutex());
    return startLocked();
}

int EspeakEngine::sampleRate()
{
    std::lock_guard lock(engineMutex());
    return startLocked() ? state().rate : 0;
}

bool EspeakEngine::render(const QString &text, const BlockSink &block)
{
    std::lock_guard lock(engineMutex());
    if (!startLocked())
        return false;
    const QByteArray utf8 = plainUtf8(text);
    // Must outlive the callbacks, which synchronous mode runs before this function returns.
    RenderCall call { &block };
    // Plain UTF-8 only: no espeakSSML, no espeakPHONEMES.
    const espeak_ERROR err = espeak_Synth(utf8.constData(), std::size_t(utf8.size()) + 1, 0,
        POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &call);
    if (err != EE_OK)
        return false;
    espeak_ng_Synchronize();
    return true;
}
