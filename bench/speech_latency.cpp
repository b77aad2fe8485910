// Latency of a spoken answer in a phone-book dialogue on the desktop voice
// service: after "Would you like me to read again?" was said, a "yes" clip is
// fed at real-time pace (20 ms blocks, 22050 Hz); the time from its last
// voiced sample to the first sample of the reply at the recording sink.
// The controller's part is played here as it goes in the app: on
// "VOICE_RECOGNIZED" the answer asks for "PhoneBookResponse^ANECall", and on
// its echo the contact is read out. Notices reach the controller through the
// event loop, as the bridge posts them.
//
// Per stage: end-pointing (last voiced sample to "VOICE_RECOGNIZED"),
// recognised to reply asked (the echo's round trip), reply asked to its
// first sample. Median and worst of the rounds. Target: median in all at
// most the end-pointing window (0.5 s) + 250 ms.
//
// A timed tool: `bench_speech_latency [rounds] [general]` (20 rounds; a
// grammar of dialogue answers unless "general" asks for the general model).
#include "EventWait.h"
#include "audio/Microphone.h"
#include "native/DesktopVoiceService.h"
#include "speech/EspeakEngine.h"
#include "speech/SpeechModel.h"
#include "speech/SpeechSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kBlock = kRate / 50;
const QString Question = QStringLiteral("Would you like me to read again?");
const QString Reply = QStringLiteral("The phone number of Anna is 0123 4567");

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Debian's acoustic model and dictionary with a grammar of answers.
bool writeGrammarFolder(const QString &folder)
{
    const QDir general(QString::fromLatin1(SpeechModel::DEFAULT_FOLDER));
    const SpeechModel model = SpeechModel::fromFolder(general.path());
    QDir dir(folder);
    QFile gram(dir.filePath(QStringLiteral("answers.gram")));
    if (!gram.open(QIODevice::WriteOnly))
        return false;
    gram.write("#JSGF V1.0;\ngrammar answers;\n"
               "public <answer> = yes | no | okay | cancel | read again | go ahead;\n");
    gram.close();
    return QFile::link(model.acousticModel, dir.filePath(QStringLiteral("en-us")))
        && QFile::link(model.dictionary, dir.filePath(QStringLiteral("answers.dict")));
}

struct Clip
{
    std::vector<float> samples;
    size_t lastVoiced = 0;
};

// A short lead-in, the word and enough silence for the end-pointing.
Clip yesClip()
{
    Clip clip;
    clip.samples.assign(kRate * 3 / 10, 0.0f);
    EspeakEngine::render(QStringLiteral("yes"), [&](std::span<const qint16> block) {
        for (qint16 s : block)
            clip.samples.push_back(float(s) / 32768.0f);
        return true;
    });
    for (size_t i = clip.samples.size(); i-- > 0;) {
        if (std::abs(clip.samples[i]) > 0.01f) {
            clip.lastVoiced = i;
            break;
        }
    }
    clip.samples.insert(clip.samples.end(), kRate * 2, 0.0f);
    return clip;
}

struct Stages
{
    double endPointing = 0;
    double echo = 0;
    double firstSample = 0;
    double total() const { return endPointing + echo + firstSample; }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const bool general = argc > 2 && QByteArray(argv[2]) == "general";
    if (!EspeakEngine::start()) {
        std::fprintf(stderr, "bench_speech_latency: no speech engine\n");
        return 1;
    }
    QTemporaryDir folder;
    if (!general && !writeGrammarFolder(folder.path())) {
        std::fprintf(stderr, "bench_speech_latency: no grammar folder\n");
        return 1;
    }
    const SpeechModel model = general
        ? SpeechModel::fromFolder(QString::fromLatin1(SpeechModel::DEFAULT_FOLDER))
        : SpeechModel::fromFolder(folder.path());
    const Clip clip = yesClip();

    DesktopVoiceService service;
    FeederMicrophone *mic = nullptr;
    RecordingSink *sink = nullptr;
    service.recognizer().setModel(model);
    service.recognizer().setCaptureRate(kRate);
    service.recognizer().setMicrophoneFactory([&mic]() -> std::unique_ptr<Microphone> {
        auto made = std::make_unique<FeederMicrophone>();
        mic = made.get();
        return made;
    });
    service.synthesizer().setSinkFactory([&sink]() -> std::unique_ptr<SpeechSink> {
        auto made = std::make_unique<RecordingSink>();
        sink = made.get();
        return made;
    });

    int ready = 0;
    int completed = 0;
    bool failed = false;
    qint64 recognizedNs = -1;
    qint64 askedNs = -1;
    QObject::connect(
        &service, &DesktopVoiceService::notice, [&](const QString &code, const QString &text) {
            // Posted, as the bridge delivers notices.
            QTimer::singleShot(0, &service, [&, code, text] {
                if (code == QLatin1String("VOICE_READY")) {
                    ++ready;
                } else if (code == QLatin1String("VOICE_ERROR")) {
                    std::fprintf(stderr, "bench_speech_latency: %s\n", qPrintable(text));
                    failed = true;
                } else if (code == QLatin1String("VOICE_RECOGNIZED") && recognizedNs < 0) {
                    recognizedNs = nowNs();
                    service.response(QStringLiteral("PhoneBookResponse^ANECall"));
                } else if (text == QLatin1String("PhoneBookResponse")) {
                    askedNs = nowNs();
                    service.readMessage(
                        Reply + QStringLiteral(". ") + Question + QStringLiteral("^Notify"));
                } else if (text == QLatin1String("TTS_COMPLETED")) {
                    ++completed;
                    // The dialogue listens again after each spoken reply.
                    service.listen(QStringLiteral("restartListening"));
                }
            });
        });

    service.listen(QStringLiteral("restartListening"));
    if (!EventWait::until([&] { return ready > 0 || failed; }, 60000) || failed || !mic)
        return 1;

    std::vector<double> endPointing, echo, firstSample, total;
    int misses = 0;
    for (int round = 0; round < rounds; ++round) {
        service.readMessage(Question + QStringLiteral("^Notify"));
        const int spoken = completed + 1;
        if (!EventWait::until([&] { return completed >= spoken; }, 20000))
            return 1;
        EventWait::forMs(100);

        recognizedNs = -1;
        askedNs = -1;
        const size_t utterancesBefore = sink ? sink->utterances().size() : 0;
        qint64 lastVoicedNs = -1;
        size_t at = 0;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pace, &QTimer::timeout, [&] {
            if (at >= clip.samples.size() || askedNs >= 0) {
                pace.stop();
                return;
            }
            const size_t n = std::min<size_t>(kBlock, clip.samples.size() - at);
            mic->push(std::span<const float>(clip.samples.data() + at, n));
            if (lastVoicedNs < 0 && clip.lastVoiced < at + n)
                lastVoicedNs = nowNs();
            at += n;
        });
        pace.start(1000 / 50);
        const bool replied = EventWait::until(
            [&] {
                return askedNs >= 0 && sink && sink->utterances().size() > utterancesBefore
                    && sink->utterances().back().firstSampleNs > 0;
            },
            8000);
        pace.stop();
        if (!replied || recognizedNs < 0) {
            ++misses;
            continue;
        }
        const qint64 firstNs = sink->utterances().back().firstSampleNs;
        const Stages s { double(recognizedNs - lastVoicedNs) * 1e-9,
            double(askedNs - recognizedNs) * 1e-9, double(firstNs - askedNs) * 1e-9 };
        endPointing.push_back(s.endPointing);
        echo.push_back(s.echo);
        firstSample.push_back(s.firstSample);
        total.push_back(s.total());
        // The reply is heard before the next question.
        const int heard = completed + 1;
        EventWait::until([&] { return completed >= heard; }, 20000);
    }

    std::printf("%d rounds, %d without a reply\n", rounds, misses);
    std::printf("%-34s %9s %9s\n", "stage (s)", "median", "worst");
    std::printf("%-34s %9.3f %9.3f\n", "last voiced -> VOICE_RECOGNIZED", median(endPointing),
        worst(endPointing));
    std::printf("%-34s %9.3f %9.3f\n", "recognised -> reply asked", median(echo), worst(echo));
    std::printf("%-34s %9.3f %9.3f\n", "reply asked -> first sample", median(firstSample),
        worst(firstSample));
    std::printf(
        "%-34s %9.3f %9.3f  (target median <= 0.750)\n", "total", median(total), worst(total));
    return misses == rounds ? 1 : 0;
}
