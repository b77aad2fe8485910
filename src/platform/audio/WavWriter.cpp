/*
 * Writes float samples as a 16-bit PCM WAV: a header first, then the samples in converted blocks.
 * write() works on an open device; writeFile() opens a file, calls write() and reports errors that
 * appear only on flushing or closing. Failures go through fail(), which keeps the text and code
 * until the next write() clears them.
 */
#include "audio/WavWriter.h"

#include <QFile>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

// The array holds four characters and a terminator; only the four are written.
void tag(char *&p, const char (&text)[5])
{
    std::memcpy(p, text, 4);
    p += 4;
}

} // namespace

namespace {

// Branch-free so the block loop vectorises: NaN to 0, clamp, then round
// half away from zero.
inline qint16 pcm16(float sample)
{
    // NaN is the one value unequal to itself, so the test must not be optimised away by relaxed
    // float maths.
    const float known = sample == sample ? sample : 0.0f;
    const float clamped = std::min(std::max(known, -1.0f), 1.0f) * 32767.0f;
    // The cast truncates, so the half added first makes it round: 0.5 becomes 16383.5, then 16384.
    // Full scale is 32767 either way; -32768 does not occur.
    return qint16(int(clamped + std::copysign(0.5f, clamped)));
}

} // namespace

qint16 WavWriter::toPcm16(float sample)
{
    return pcm16(sample);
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
    // Nothing is resampled or remixed here.
    if (inputRate != samplingRate || inputChannels != numChannels)
        return fail(QStringLiteral("the input's rate and channels must match the file's"), -1);
    // The span counts samples over all channels, so two bytes each is the whole size.
    const quint64 dataBytes = quint64(samples.size()) * 2;
    // The header's size fields have 32 bits, so this must be checked before they are filled.
    if (dataBytes > std::numeric_limits<quint32>::max() - HEADER_SIZE)
        return fail(QStringLiteral("the clip is too long for a WAV file"), -1);

    std::array<char, HEADER_SIZE> header;
    char *p = header.data();
    const quint16 blockAlign = quint16(numChannels * 2);
    tag(p, "RIFF");
    // The file's size without its first 8 bytes: 1000 samples give 2000 data bytes and 2036 here.
    put32(p, quint32(36 + dataBytes));
    tag(p, "WAVE");
    tag(p, "fmt ");
    put32(p, 16);
    put16(p, 1);
    put16(p, quint16(numChannels));
    put32(p, quint32(samplingRate));
    // Bytes per second: 44100 in mono gives 88200.
    put32(p, quint32(samplingRate) * blockAlign);
    put16(p, blockAlign);
    put16(p, 16);
    tag(p, "data");
    put32(p, quint32(dataBytes));
    if (out.write(header.data(), HEADER_SIZE) != HEADER_SIZE)
        return fail(out.errorString(), -1);

    constexpr size_t kBlock = 32768;
    std::vector<qint16> buffer(kBlock);
    // 70000 samples go out as 32768, 32768 and 4464; an empty clip leaves just the header.
    for (size_t at = 0; at < samples.size(); at += kBlock) {
        const size_t n = std::min(kBlock, samples.size() - at);
        const float *in = samples.data() + at;
        qint16 *pcm = buffer.data();
        for (size_t i = 0; i < n; ++i)
            pcm[i] = pcm16(in[i]);
        if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
            for (size_t i = 0; i < n; ++i)
                pcm[i] = qToLittleEndian(pcm[i]);
        }
        const auto bytes = qint64(n * sizeof(qint16));
        // A short write counts as a failure too.
        if (out.write(reinterpret_cast<const char *>(pcm), bytes) != bytes)
            return fail(out.errorString(), -1);
    }
    return true;
}

bool WavWriter::writeFile(
    const QString &path, std::span<const float> samples, int inputRate, int inputChannels)
{
    QFile file(path);
    // Whole blocks go out as they are: no second buffer in between.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(file.errorString(), int(file.error()));
    if (!write(file, samples, inputRate, inputChannels)) {
        // A device error replaces the general -1; refused parameters keep it, as the file itself
        // reports no error.
        if (file.error() != QFileDevice::NoError)
            m_errorCode = int(file.error());
        return false;
    }
    if (!file.flush())
        return fail(file.errorString(), int(file.error()));
    file.close();
    // Closing can fail as well, so success is reported only after this check.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString(), int(file.error()));
    return true;
}
