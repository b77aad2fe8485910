// Real-time factor of the desktop recogniser: a clip of about ten seconds of
// synthetic speech (a few sentences, with pauses) fed at 22050 Hz through a
// FeederMicrophone into SpeechRecognizer (rate conversion, voice detection,
// decoding on its worker; the general model), against a bare pocketsphinx
// decoder looping ps_process_raw over the same clip converted once to 16 kHz,
// in the same run. Wall time until the last phrase was decoded, over the
// audio's length. Targets: ours at most 0.5, ours / bare at most 1.2.
//
// A timed tool: `bench_speech_rtf [rounds]` (3 unless given).
#include "EventWait.h"
#include "audio/Microphone.h"
#include "speech/EspeakEngine.h"
#include "speech/SpeechModel.h"
#include "speech/SpeechRecognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <pocketsphinx.h>
#include <soxr.h>
#include <sphinxbase/err.h>
#include <vector>

namespace {

constexpr int kClipRate = 22050;
constexpr int kBlock = kClipRate / 50; // 20 ms, as a device delivers

const char *const kSentences[] = {
    "Remind me to call the dentist tomorrow at nine in the morning.",
    "Show me the map of Paris.",
    "Send a text message to John saying I will be late for dinner.",
    "What is the weather like in London this weekend?",
};

// The sentences one after another, a pause after each and a second of
// silence at the end, so the last phrase ends inside the clip.
std::vector<float> clip()
{
    std::vector<float> out;
    for (const char *sentence : kSentences) {
        EspeakEngine::render(QString::fromUtf8(sentence), [&](std::span<const qint16> block) {
            for (qint16 s : block)
                out.push_back(float(s) / 32768.0f);
            return true;
        });
        out.insert(out.end(), kClipRate * 6 / 10, 0.0f);
    }
    out.insert(out.end(), kClipRate, 0.0f);
    return out;
}

std::vector<qint16> to16k(const std::vector<float> &in)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_INT16_I);
    std::vector<qint16> out(size_t(double(in.size()) * 16000 / kClipRate) + 64);
    size_t done = 0;
    soxr_oneshot(kClipRate, 16000, 1, in.data(), in.size(), nullptr, out.data(), out.size(), &done,
        &io, nullptr, nullptr);
    out.resize(done);
    return out;
}

// The bare decoder: the model loaded beforehand, phrases cut the same way.
class BareDecoder
{
public:
    explicit BareDecoder(const SpeechModel &model)
    {
        err_set_logfp(nullptr);
        const QByteArray hmm = model.acousticModel.toLocal8Bit();
        const QByteArray dict = model.dictionary.toLocal8Bit();
        const QByteArray lm = model.languageModel.toLocal8Bit();
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict",
            dict.constData(), "-lm", lm.constData(), "-logfn", "/dev/null", nullptr);
        m_ps = m_config ? ps_init(m_config) : nullptr;
    }
    ~BareDecoder()
    {
        if (m_ps)
            ps_free(m_ps);
        if (m_config)
            cmd_ln_free_r(m_config);
    }
    bool isValid() const { return m_ps != nullptr; }

    struct Phrases
    {
        int ended = 0;
        int worded = 0;
    };

    Phrases decode(const std::vector<qint16> &samples)
    {
        Phrases phrases;
        bool inSpeech = false;
        ps_start_utt(m_ps);
        for (size_t at = 0; at < samples.size(); at += 320) {
            const size_t n = std::min<size_t>(320, samples.size() - at);
            ps_process_raw(m_ps, samples.data() + at, n, FALSE, FALSE);
            const bool now = ps_get_in_speech(m_ps) != 0;
            if (inSpeech && !now) {
                ps_end_utt(m_ps);
                ++phrases.ended;
                const char *hyp = ps_get_hyp(m_ps, nullptr);
                if (hyp && *hyp)
                    ++phrases.worded;
                ps_start_utt(m_ps);
            }
            inSpeech = now;
        }
        ps_end_utt(m_ps);
        return phrases;
    }

private:
    cmd_ln_t *m_config = nullptr;
    ps_decoder_t *m_ps = nullptr;
};

struct OursResult
{
    double seconds = -1;
    int phrases = 0;
};

// Pushes the clip in device-sized blocks as fast as the feeder takes them;
// the decoding is done when the recogniser is ready again after as many
// phrases as the bare decoder cut (it is ready after each).
OursResult runOurs(SpeechRecognizer &recognizer, FeederMicrophone *&mic,
    const std::vector<float> &samples, int phrases)
{
    OursResult result;
    QElapsedTimer clock;
    qint64 lastNs = -1;
    int ended = 0;
    const auto a = QObject::connect(
        &recognizer, &SpeechRecognizer::recognized, [&](const QString &) { ++result.phrases; });
    const auto b = QObject::connect(&recognizer, &SpeechRecognizer::ready, [&] {
        lastNs = clock.nsecsElapsed();
        ++ended;
    });
    clock.start();
    for (size_t at = 0; at < samples.size(); at += kBlock) {
        const size_t n = std::min<size_t>(kBlock, samples.size() - at);
        mic->push(std::span<const float>(samples.data() + at, n));
        QCoreApplication::processEvents();
    }
    const bool done = EventWait::until([&] { return ended >= phrases; }, 120000);
    QObject::disconnect(a);
    QObject::disconnect(b);
    if (done)
        result.seconds = double(lastNs) * 1e-9;
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const SpeechModel model
        = SpeechModel::fromFolder(QString::fromLatin1(SpeechModel::DEFAULT_FOLDER));
    if (!model.isComplete() || !EspeakEngine::start()) {
        std::fprintf(stderr, "bench_speech_rtf: no speech model or engine\n");
        return 1;
    }
    const std::vector<float> samples = clip();
    const std::vector<qint16> converted = to16k(samples);
    const double audioSeconds = double(samples.size()) / kClipRate;

    BareDecoder bare(model);
    if (!bare.isValid()) {
        std::fprintf(stderr, "bench_speech_rtf: the bare decoder did not load\n");
        return 1;
    }

    FeederMicrophone *mic = nullptr;
    SpeechRecognizer recognizer;
    recognizer.setModel(model);
    recognizer.setCaptureRate(kClipRate);
    recognizer.setMicrophoneFactory([&mic]() -> std::unique_ptr<Microphone> {
        auto made = std::make_unique<FeederMicrophone>();
        mic = made.get();
        return made;
    });
    bool failed = false;
    QObject::connect(&recognizer, &SpeechRecognizer::failed, [&](const QString &reason) {
        std::fprintf(stderr, "bench_speech_rtf: %s\n", qPrintable(reason));
        failed = true;
    });
    // The model loads before the clock starts.
    bool ready = false;
    const auto first
        = QObject::connect(&recognizer, &SpeechRecognizer::ready, [&ready] { ready = true; });
    recognizer.start();
    const bool loaded = EventWait::until([&] { return ready || failed; }, 60000);
    QObject::disconnect(first);
    if (!loaded || failed || !mic)
        return 1;

    std::printf("clip: %.1f s of speech at %d Hz\n", audioSeconds, kClipRate);
    std::printf("%-6s %10s %10s %8s %8s %8s\n", "round", "ours_rtf", "bare_rtf", "ratio", "ours_ph",
        "bare_ph");
    std::vector<double> oursRtf, bareRtf, ratios;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        const BareDecoder::Phrases barePhrases = bare.decode(converted);
        const double bareSeconds = double(t.nsecsElapsed()) * 1e-9;
        const OursResult ours = runOurs(recognizer, mic, samples, barePhrases.ended);
        if (ours.seconds < 0 || failed) {
            std::fprintf(stderr, "bench_speech_rtf: the recogniser did not finish\n");
            return 1;
        }
        oursRtf.push_back(ours.seconds / audioSeconds);
        bareRtf.push_back(bareSeconds / audioSeconds);
        ratios.push_back(ours.seconds / bareSeconds);
        std::printf("%-6d %10.3f %10.3f %8.2f %8d %8d\n", round + 1, oursRtf.back(), bareRtf.back(),
            ratios.back(), ours.phrases, barePhrases.worded);
    }
    std::printf("median: ours %.3f (target <= 0.5), bare %.3f, ratio %.2f (target <= 1.2)\n",
        median(oursRtf), median(bareRtf), median(ratios));
    return 0;
}
