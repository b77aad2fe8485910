#pragma once

#include <QString>
#include <QtGlobal>
#include <span>

class QIODevice;

// Writes float samples as a RIFF/WAVE file of 16-bit PCM (format tag 1).
// Samples are clamped to -1..1 and scaled by 32767, rounded half away from
// zero; a NaN is written as silence. The samples go out in blocks, so writing holds
// no second copy of the clip.
class WavWriter
{
public:
    static constexpr int HEADER_SIZE = 44;

    int numChannels = 1;
    int bitsPerSample = 16;
    int samplingRate = 44100;

    // The input's rate and channels must match the output's: there is no
    // resampling. Whatever fails leaves its reason in errorString() and a
    // number in error() (a QFileDevice::FileError for files, -1 for a
    // refused format).
    bool write(QIODevice &out, std::span<const float> samples, int inputRate, int inputChannels);
    // Creates or overwrites the file.
    bool writeFile(
        const QString &path, std::span<const float> samples, int inputRate, int inputChannels);

    QString errorString() const { return m_error; }
    int error() const { return m_errorCode; }

    static qint16 toPcm16(float sample);

private:
    bool fail(const QString &text, int code);

    QString m_error;
    int m_errorCode = 0;
};
