#include "audio/WavWriter.h"

#include <QFile>
#include <QtEndian>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

void put16(char *&p, quint16 v)
{
    qToLittleEndian(v, p);
    p += 2;
}

void put32(char *&p, quint32 v)
{
    qToLittleEndian(v, p);
    p += 4;
}

void tag(char *&p, const char (&text)[5])
{
    std::memcpy(p, text, 4);
    p += 4;
}

} // namespace

qint16 WavWriter::toPcm16(float sample)
{
    if (std::isnan(sample))
        return 0;
    const float clamped = sample < -1.0f ? -1.0f : (sample > 1.0f ? 1.0f : sample);
    return qint16(std::lrintf(clamped * 32767.0f));
}

bool WavWriter::fail(const QString &text, int code)
{
    m_error = text;
    m_errorCode = code;
    return false;
}

bool WavWriter::write(
    QIODevice &out, std::span<const float> samples, int inputRate, int inputChannels)
{
    m_error.clear();
    m_errorCode = 0;
    if (bitsPerSample != 16 || numChannels < 1 || samplingRate <= 0)
        return fail(QStringLiteral("only 16-bit PCM is written"), -1);
    if (inputRate != samplingRate || inputChannels != numChannels)
        return fail(QStringLiteral("the input's rate and channels must match the file's"), -1);
    const quint64 dataBytes = quint64(samples.size()) * 2;
    if (dataBytes > std::numeric_limits<quint32>::max() - HEADER_SIZE)
        return fail(QStringLiteral("the clip is too long for a WAV file"), -1);

    std::array<char, HEADER_SIZE> header;
    char *p = header.data();
    const quint16 blockAlign = quint16(numChannels * 2);
    tag(p, "RIFF");
    put32(p, quint32(36 + dataBytes));
    tag(p, "WAVE");
    tag(p, "fmt ");
    put32(p, 16);
    put16(p, 1);
    put16(p, quint16(numChannels));
    put32(p, quint32(samplingRate));
    put32(p, quint32(samplingRate) * blockAlign);
    put16(p, blockAlign);
    put16(p, 16);
    tag(p, "data");
    put32(p, quint32(dataBytes));
    if (out.write(header.data(), HEADER_SIZE) != HEADER_SIZE)
        return fail(out.errorString(), -1);

    constexpr size_t kBlock = 16384;
    std::array<char, kBlock * 2> buffer;
    for (size_t at = 0; at < samples.size(); at += kBlock) {
        const size_t n = std::min(kBlock, samples.size() - at);
        char *q = buffer.data();
        for (size_t i = 0; i < n; ++i)
            put16(q, quint16(toPcm16(samples[at + i])));
        if (out.write(buffer.data(), qint64(n * 2)) != qint64(n * 2))
            return fail(out.errorString(), -1);
    }
    return true;
}

bool WavWriter::writeFile(
    const QString &path, std::span<const float> samples, int inputRate, int inputChannels)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(file.errorString(), int(file.error()));
    if (!write(file, samples, inputRate, inputChannels)) {
        if (file.error() != QFileDevice::NoError)
            m_errorCode = int(file.error());
        return false;
    }
    if (!file.flush())
        return fail(file.errorString(), int(file.error()));
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString(), int(file.error()));
    return true;
}
