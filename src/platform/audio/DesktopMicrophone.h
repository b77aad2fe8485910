#pragma once

#include "audio/Microphone.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <vector>

class QAudioSource;
class QIODevice;

// Turns blocks of one rate into blocks of another by linear interpolation,
// carrying its position and last sample from block to block.
class RateConverter
{
public:
    RateConverter(int fromRate, int toRate);
    void convert(std::span<const float> in, std::vector<float> &out);

private:
    double m_step;
    double m_pos = 0; // of the next output sample, from the carried sample
    float m_last = 0;
    bool m_primed = false;
};

// The desktop's default audio input through Qt Multimedia. Asks for the
// rate in mono float; when the device offers another format its blocks are
// mixed down to mono, turned into floats and brought to the rate.
class DesktopMicrophone : public QObject, public Microphone
{
    Q_OBJECT
public:
    DesktopMicrophone();
    ~DesktopMicrophone() override;

    // The samples of a block of that format, channels averaged to one, in
    // -1..1 (unsigned 8-bit centred on 128). A trailing partial frame is
    // left out.
    static std::vector<float> toMonoFloat(const QByteArray &block, const QAudioFormat &format);

protected:
    bool open(const Settings &settings) override;
    void close() override;

private:
    void readAvailable();

    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_io;
    QAudioFormat m_format;
    QByteArray m_pending; // bytes of a frame not complete yet
    std::unique_ptr<RateConverter> m_rate;
};
