#include "speech/SpeechRecognizer.h"

#include "audio/AudioDevices.h"
#include "audio/DefaultMicrophone.h"
#include "speech/PhraseDecoder.h"

#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <vector>

struct SpeechRecognizer::Private
{
    SpeechRecognizer *q;
    // Read from the setting at each start, not when made: finding the model
    // lists its folder, and the recogniser is made with the window.
    SpeechModel model;
    bool modelSet = false;
    bool modelRead = false; // from the setting, by a start or model()
    int captureRate = 0;
    Microphone::Factory factory;
    std::unique_ptr<Microphone> microphone;
    int microphoneRate = 0;
    bool listening = false;
    bool deaf = false;

    // Each start, pause, stop and change of deafness opens a new generation;
    // results of an older one are dropped on both sides of the thread.
    quint64 generation = 0;
    std::atomic<quint64> current { 0 }; // read on the worker thread

    // Every job of the worker thread is a queued call on `worker`, so blocks
    // are decoded in the order they were heard.
    QThread thread;
    QObject *worker = nullptr;
    // Used on the worker thread only; `decoding` is the generation of the
    // job running there.
    std::unique_ptr<PhraseDecoder> decoder;
    quint64 decoding = 0;

    explicit Private(SpeechRecognizer *owner)
        : q(owner)
    {
    }

    quint64 nextGeneration()
    {
        ++generation;
        current.store(generation);
        return generation;
    }

    void ensureWorker();
    void post(std::function<void()> job);
    void onEvent(quint64 gen, PhraseDecoder::Event event, const QString &text);
    int askedRate() const;
    void closeMicrophone();
    void hear(std::span<const float> samples);
    void resume(bool announce);
    void halt();
};

void SpeechRecognizer::Private::ensureWorker()
{
    if (worker)
        return;
    worker = new QObject;
    worker->moveToThread(&thread);
    thread.setObjectName(QStringLiteral("speech recognition"));
    thread.start();
}

void SpeechRecognizer::Private::post(std::function<void()> job)
{
    ensureWorker();
    QMetaObject::invokeMethod(worker, std::move(job), Qt::QueuedConnection);
}

void SpeechRecognizer::Private::onEvent(
    quint64 gen, PhraseDecoder::Event event, const QString &text)
{
    if (gen != generation)
        return;
    switch (event) {
    case PhraseDecoder::Event::Ready:
        Q_EMIT q->ready();
        break;
    case PhraseDecoder::Event::SpeechStarted:
        Q_EMIT q->speechStarted();
        break;
    case PhraseDecoder::Event::Recognized:
        Q_EMIT q->recognized(text);
        break;
    case PhraseDecoder::Event::Failed:
        nextGeneration();
        listening = false;
        closeMicrophone();
        Q_EMIT q->failed(text);
        break;
    }
}

int SpeechRecognizer::Private::askedRate() const
{
    if (captureRate > 0)
        return captureRate;
    AudioDevices *devices = AudioDevices::get();
    const int preferred = devices ? devices->preferredInputRate() : 0;
    return preferred > 0 ? preferred : 48000;
}

void SpeechRecognizer::Private::closeMicrophone()
{
    if (microphone)
        microphone->stop();
    microphone.reset();
    microphoneRate = 0;
}

void SpeechRecognizer::Private::hear(std::span<const float> samples)
{
    if (!listening || deaf)
        return;
    const quint64 gen = generation;
    post([this, gen, block = std::vector<float>(samples.begin(), samples.end())] {
        // A block heard before a pause is not decoded after it.
        if (current.load() != gen)
            return;
        decoding = gen;
        decoder->feed(block);
    });
}

// A new generation on the worker: the phrase in progress is dropped and a
// fresh one begins (loading the model the first time).
void SpeechRecognizer::Private::resume(bool announce)
{
    const quint64 gen = nextGeneration();
    post([this, gen, wanted = model, rate = microphoneRate, announce] {
        if (current.load() != gen)
            return;
        decoding = gen;
        decoder->begin(wanted, rate, announce);
    });
}

void SpeechRecognizer::Private::halt()
{
    const quint64 gen = nextGeneration();
    post([this, gen] {
        decoding = gen;
        decoder->drop();
    });
}

SpeechRecognizer::SpeechRecognizer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    // The decoder reports on the worker thread; each report carries the
    // generation of its job and is checked against the latest one on
    // arrival.
    Private *p = d.get();
    d->decoder = std::make_unique<PhraseDecoder>([this, p](PhraseDecoder::Event event,
                                                     const QString &text) {
        const quint64 gen = p->decoding;
        QMetaObject::invokeMethod(
            this, [p, gen, event, text] { p->onEvent(gen, event, text); }, Qt::QueuedConnection);
    });
}

SpeechRecognizer::~SpeechRecognizer()
{
    d->nextGeneration();
    d->listening = false;
    d->closeMicrophone();
    if (d->worker) {
        // Jobs still queued are dropped with the worker; the decoder is freed
        // once its thread is gone.
        d->thread.quit();
        d->thread.wait();
        delete d->worker;
    }
}

void SpeechRecognizer::setModel(const SpeechModel &model)
{
    d->model = model;
    d->modelSet = true;
}

const SpeechModel &SpeechRecognizer::model() const
{
    if (!d->modelSet && !d->modelRead) {
        d->model = SpeechModel::fromSettings();
        d->modelRead = true;
    }
    return d->model;
}

void SpeechRecognizer::setCaptureRate(int rate)
{
    d->captureRate = rate;
}

void SpeechRecognizer::setMicrophoneFactory(Microphone::Factory factory)
{
    d->factory = std::move(factory);
}

void SpeechRecognizer::start()
{
    if (!d->modelSet) {
        d->model = SpeechModel::fromSettings();
        d->modelRead = true;
    }
    const int rate = d->askedRate();
    if (!d->microphone || d->microphoneRate != rate) {
        d->closeMicrophone();
        d->microphone = d->factory ? d->factory() : DefaultMicrophone::make();
        Microphone::Settings settings;
        settings.rate = rate;
        Private *p = d.get();
        if (!d->microphone
            || !d->microphone->start(settings, [p](std::span<const float> s) { p->hear(s); })) {
            d->nextGeneration();
            d->listening = false;
            d->closeMicrophone();
            Q_EMIT failed(QStringLiteral("No microphone"));
            return;
        }
        d->microphoneRate = rate;
    }
    d->listening = true;
    d->resume(true);
}

void SpeechRecognizer::pause()
{
    if (!d->listening)
        return;
    d->listening = false;
    d->halt();
}

void SpeechRecognizer::stop()
{
    const bool wasListening = d->listening;
    d->listening = false;
    d->closeMicrophone();
    if (wasListening)
        d->halt();
}

void SpeechRecognizer::setDeaf(bool deaf)
{
    if (d->deaf == deaf)
        return;
    d->deaf = deaf;
    if (!d->listening)
        return;
    if (deaf)
        d->halt();
    else
        d->resume(false);
}

bool SpeechRecognizer::isListening() const
{
    return d->listening;
}

bool SpeechRecognizer::isDeaf() const
{
    return d->deaf;
}
