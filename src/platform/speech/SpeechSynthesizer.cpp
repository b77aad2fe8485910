#include "speech/SpeechSynthesizer.h"

#include "speech/EspeakEngine.h"

#include <QPointer>
#include <QQueue>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

bool audible(std::span<const qint16> block)
{
    for (qint16 s : block)
        if (s != 0)
            return true;
    return false;
}

} // namespace

struct SpeechSynthesizer::Private
{
    SpeechSynthesizer *q;
    SpeechSink::Factory factory;
    std::unique_ptr<SpeechSink> sink;
    bool sinkStale = false;
    QQueue<QString> queue;
    std::optional<QString> current; // handed to the worker, not yet heard

    // Shared with the worker.
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<QString> job;
    bool quit = false;
    std::atomic<bool> stopping = false;
    std::thread worker;

    explicit Private(SpeechSynthesizer *owner)
        : q(owner)
    {
    }

    // UI thread: everything the worker posts lands here, in order, and dies
    // with q.
    template <typename F> void post(F &&call)
    {
        QMetaObject::invokeMethod(q, std::forward<F>(call), Qt::QueuedConnection);
    }

    // Made, or made anew after setSinkFactory(), only as an utterance
    // begins: never in the middle of one, nor inside a sink's own callback.
    SpeechSink &sinkForBegin()
    {
        if (!sink || sinkStale)
            sink = factory ? factory() : SpeechSink::desktop();
        sinkStale = false;
        return *sink;
    }

    void startNext()
    {
        if (current || queue.isEmpty())
            return;
        current = queue.dequeue();
        const QString text = *current;
        Q_EMIT q->started(text);
        if (text.trimmed().isEmpty()) {
            post([this] { heard(); });
            return;
        }
        if (!worker.joinable())
            worker = std::thread([this] { run(); });
        {
            std::lock_guard lock(mutex);
            job = text;
        }
        wake.notify_one();
    }

    void heard()
    {
        if (!current)
            return;
        const QString text = *std::exchange(current, std::nullopt);
        QPointer<SpeechSynthesizer> alive(q);
        Q_EMIT q->finished(text);
        if (alive)
            startNext();
    }

    void run()
    {
        for (;;) {
            QString text;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return quit || job; });
                if (quit)
                    return;
                text = *std::exchange(job, std::nullopt);
            }
            render(text);
        }
    }

    // Worker thread. Silence before the first audible block is held back, so
    // a text the engine has nothing to say for reaches no sink at all.
    void render(const QString &text)
    {
        const int rate = EspeakEngine::sampleRate();
        std::vector<std::vector<qint16>> held;
        bool begun = false;
        if (rate > 0) {
            EspeakEngine::render(text, [&](std::span<const qint16> block) {
                if (stopping)
                    return false;
                std::vector<qint16> copy(block.begin(), block.end());
                if (!begun) {
                    if (!audible(block)) {
                        held.push_back(std::move(copy));
                        return true;
                    }
                    held.push_back(std::move(copy));
                    begun = true;
                    post([this, rate, held = std::move(held)] {
                        SpeechSink &s = sinkForBegin();
                        s.begin(rate);
                        for (const auto &b : held)
                            s.write(b);
                    });
                    return true;
                }
                post([this, copy = std::move(copy)] { sink->write(copy); });
                return true;
            });
        }
        if (begun)
            post([this] {
                // A sink that calls back late finds no one.
                sink->end([this, alive = QPointer<SpeechSynthesizer>(q)] {
                    if (alive)
                        heard();
                });
            });
        else
            post([this] { heard(); });
    }
};

SpeechSynthesizer::SpeechSynthesizer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
}

SpeechSynthesizer::~SpeechSynthesizer()
{
    d->stopping = true;
    {
        std::lock_guard lock(d->mutex);
        d->quit = true;
    }
    d->wake.notify_one();
    if (d->worker.joinable())
        d->worker.join();
    // What the worker posted is dropped with this object; the sink goes
    // before it could call back.
    d->sink.reset();
}

void SpeechSynthesizer::setSinkFactory(SpeechSink::Factory factory)
{
    d->factory = std::move(factory);
    // A sink in the middle of an utterance still owes its `played`.
    if (d->current)
        d->sinkStale = true;
    else
        d->sink.reset();
}

bool SpeechSynthesizer::isAvailable()
{
    return EspeakEngine::start();
}

void SpeechSynthesizer::say(const QString &text)
{
    d->queue.enqueue(text);
    d->startNext();
}

bool SpeechSynthesizer::isSpeaking() const
{
    return d->current.has_value() || !d->queue.isEmpty();
}
