#include "speech/SpeechSink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstring>

namespace {

void post(QObject *guard, std::function<void()> call)
{
    if (call)
        QMetaObject::invokeMethod(guard, std::move(call), Qt::QueuedConnection);
}

// Push mode: the sink takes what fits in its buffer, the rest waits here and
// is topped up by a timer. The sink keeps running between utterances; an
// utterance is over when the sink ran dry after end().
class DesktopSink : public QObject, public SpeechSink
{
public:
    DesktopSink()
    {
        m_pump.setInterval(10);
        connect(&m_pump, &QTimer::timeout, this, &DesktopSink::pump);
        m_overdue.setSingleShot(true);
        connect(&m_overdue, &QTimer::timeout, this, &DesktopSink::finish);
    }

    ~DesktopSink() override
    {
        m_played = nullptr;
        close();
    }

    void begin(int sampleRate) override
    {
        finish(); // an utterance left open ends here
        m_pending.clear();
        m_ended = false;
        m_written = 0;
        if (!m_io || m_rate != sampleRate)
            open(sampleRate); // again after a failure: a device may have come
        m_heard = m_sink && m_sink->state() == QAudio::ActiveState;
    }

    void write(std::span<const qint16> samples) override
    {
        if (!m_io || m_ended)
            return;
        m_pending.append(
            reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size_bytes()));
        pump();
    }

    void end(std::function<void()> played) override
    {
        m_ended = true;
        m_played = std::move(played);
        if (!m_io) {
            m_pending.clear();
            post(this, [this] { finish(); });
            return;
        }
        pump();
        // Should the sink never report running dry, the utterance still ends
        // a while after its length.
        const qint64 queuedMs = m_pending.size() * 1000 / (2 * qint64(m_rate));
        m_overdue.start(int(queuedMs + m_sink->bufferSize() * 1000 / (2 * qint64(m_rate)) + 1000));
        checkDone();
    }

private:
    void open(int sampleRate)
    {
        close();
        m_rate = sampleRate;
        if (QMediaDevices::audioOutputs().isEmpty())
            return;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isNull() || !device.isFormatSupported(format))
            return;
        m_sink = std::make_unique<QAudioSink>(device, format);
        m_io = m_sink->start();
        if (!m_io || m_sink->error() != QAudio::NoError) {
            close();
            return;
        }
        connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
                // The device went away: nothing more is heard from it.
                m_pending.clear();
                m_io = nullptr;
                finish();
                return;
            }
            if (state == QAudio::ActiveState)
                m_heard = true;
            checkDone();
        });
    }

    void close()
    {
        m_pump.stop();
        m_io = nullptr;
        if (m_sink) {
            m_sink->disconnect(this);
            m_sink->stop();
            m_sink.reset();
        }
    }

    void pump()
    {
        while (m_io && !m_pending.isEmpty()) {
            const qsizetype free = m_sink->bytesFree();
            if (free <= 0)
                break;
            const qint64 n = m_io->write(m_pending.constData(), std::min(free, m_pending.size()));
            if (n <= 0)
                break;
            m_pending.remove(0, qsizetype(n));
            m_written += n;
        }
        if (m_io && !m_pending.isEmpty())
            m_pump.start();
        else
            m_pump.stop();
        checkDone();
    }

    // Ran dry after playing this utterance; a sink that was idle before the
    // first write may not have left idle yet, hence m_heard.
    void checkDone()
    {
        if (m_ended && m_played && m_pending.isEmpty()
            && (!m_sink || m_written == 0 || (m_heard && m_sink->state() != QAudio::ActiveState)))
            finish();
    }

    void finish()
    {
        m_overdue.stop();
        if (auto played = std::exchange(m_played, nullptr))
            played();
    }

    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_io = nullptr;
    int m_rate = 0;
    QByteArray m_pending;
    bool m_ended = false;
    qint64 m_written = 0; // bytes of this utterance taken by the sink
    bool m_heard = false; // the sink went active during this utterance
    std::function<void()> m_played;
    QTimer m_pump;
    QTimer m_overdue;
};

} // namespace

std::unique_ptr<SpeechSink> SpeechSink::desktop()
{
    return std::make_unique<DesktopSink>();
}

RecordingSink::RecordingSink()
    : m_guard(std::make_unique<QObject>())
{
}

RecordingSink::~RecordingSink() = default;

void RecordingSink::begin(int sampleRate)
{
    m_utterances.push_back({ sampleRate, {}, -1 });
    m_open = true;
}

void RecordingSink::write(std::span<const qint16> samples)
{
    if (!m_open || samples.empty())
        return;
    Utterance &u = m_utterances.back();
    if (u.firstSampleNs < 0)
        u.firstSampleNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    u.samples.insert(u.samples.end(), samples.begin(), samples.end());
}

void RecordingSink::end(std::function<void()> played)
{
    if (m_open) {
        m_open = false;
        if (onEnded)
            onEnded(m_utterances.back());
    }
    post(m_guard.get(), std::move(played));
}
