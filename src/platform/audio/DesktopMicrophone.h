#pragma once

#include "audio/AudioDevices.h"
#include "audio/Microphone.h"

#include <QByteArray>
#include <vector>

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

// The desktop's default audio input, through the audio module (loaded at
// the first opening; without it there is no input). Asks for the rate in
// mono float; when the device offers another format its blocks are mixed
// down to mono, turned into floats and brought to the rate.
class DesktopMicrophone : public Microphone
{
public:
    DesktopMicrophone();
    ~DesktopMicrophone() override;

    // The samples of a block of that format, channels averaged to one, in
    // -1..1 (unsigned 8-bit centred on 128). A trailing partial frame is
    // left out.
    static std::vector<float> toMonoFloat(
        const QByteArray &block, const AudioDevices::Format &format);

protected:
    bool open(const Settings &settings) override;
    void close() override;

private:
    void take(const QByteArray &block);

    std::unique_ptr<AudioDevices::Input> m_input;
    AudioDevices::Format m_format;
    QByteArray m_pending; // bytes of a frame not complete yet
    std::unique_ptr<RateConverter> m_rate;
};
