#include "audio/AudioDevices.h"
#include "speech/SpeechSink.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

using Format = AudioDevices::Format;

QAudioFormat toQt(const Format &format)
{
    QAudioFormat f;
    f.setSampleRate(format.rate);
    f.setChannelCount(format.channels);
    switch (format.sample) {
    case Format::Sample::UInt8:
        f.setSampleFormat(QAudioFormat::UInt8);
        break;
    case Format::Sample::Int16:
        f.setSampleFormat(QAudioFormat::Int16);
        break;
    case Format::Sample::Int32:
        f.setSampleFormat(QAudioFormat::Int32);
        break;
    case Format::Sample::Float:
        f.setSampleFormat(QAudioFormat::Float);
        break;
    case Format::Sample::Unknown:
        break;
    }
    return f;
}

Format fromQt(const QAudioFormat &f)
{
    Format format;
    format.rate = f.sampleRate();
    format.channels = f.channelCount();
    switch (f.sampleFormat()) {
    case QAudioFormat::UInt8:
        format.sample = Format::Sample::UInt8;
        break;
    case QAudioFormat::Int16:
        format.sample = Format::Sample::Int16;
        break;
    case QAudioFormat::Int32:
        format.sample = Format::Sample::Int32;
        break;
    case QAudioFormat::Float:
        format.sample = Format::Sample::Float;
        break;
    default:
        break;
    }
    return format;
}

void post(QObject *guard, std::function<void()> call)
{
    if (call)
        QMetaObject::invokeMethod(guard, std::move(call), Qt::QueuedConnection);
}

// The default input, started; hands on whatever the device has read.
class DesktopInput : public AudioDevices::Input
{
public:
    // Null when the device has no usable format or does not start.
    static std::unique_ptr<DesktopInput> open(
        const QAudioDevice &device, const Format &wanted, AudioDevices::Blocks blocks)
    {
        const QAudioFormat asked = toQt(wanted);
        const QAudioFormat format
            = device.isFormatSupported(asked) ? asked : device.preferredFormat();
        if (!format.isValid())
            return nullptr;
        std::unique_ptr<DesktopInput> input(new DesktopInput(device, format, std::move(blocks)));
        if (!input->m_io)
            return nullptr;
        return input;
    }

    ~DesktopInput() override
    {
        if (m_io)
            QObject::disconnect(m_io, nullptr, &m_context, nullptr);
        m_source.stop();
    }

    Format format() const override { return fromQt(m_source.format()); }

private:
    DesktopInput(
        const QAudioDevice &device, const QAudioFormat &format, AudioDevices::Blocks blocks)
        : m_source(device, format)
        , m_blocks(std::move(blocks))
    {
        m_io = m_source.start();
        if (m_io)
            QObject::connect(m_io, &QIODevice::readyRead, &m_context, [this] {
                if (!m_io)
                    return;
                // A copy: the receiver may close (and so free) this input.
                const AudioDevices::Blocks blocks = m_blocks;
                blocks(m_io->readAll());
            });
    }

    QAudioSource m_source;
    AudioDevices::Blocks m_blocks;
    QPointer<QIODevice> m_io;
    QObject m_context; // the read connection goes first, with it
};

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

class Devices : public AudioDevices
{
public:
    std::unique_ptr<Input> openInput(const Format &wanted, Blocks blocks) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return nullptr;
        return DesktopInput::open(device, wanted, std::move(blocks));
    }

    int preferredInputRate() override
    {
        return QMediaDevices::defaultAudioInput().preferredFormat().sampleRate();
    }

    std::unique_ptr<SpeechSink> speechOutput() override { return std::make_unique<DesktopSink>(); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) AudioDevices *tovra_audio_devices(int version)
{
    if (version != AudioDevices::VERSION)
        return nullptr;
    static Devices devices;
    return &devices;
}
