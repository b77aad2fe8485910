/*
 * Checks the WAV writer by reading back the bytes it produced: the 44-byte header field by field,
 * then the 16-bit samples that follow it. The header and sample cases go through written(), which
 * writes to memory; the last two tests use real paths in a temporary directory. Samples are
 * clamped, scaled and rounded, and input in another format is turned down before a byte is
 * written. Where soxi is installed, it confirms the file independently.
 */
#include "audio/WavWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

QByteArray written(const std::vector<float> &samples)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WavWriter writer;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return.
    EXPECT_TRUE(writer.write(buffer, samples, 44100, 1)) << writer.errorString().toStdString();
    return buffer.data();
}

TEST(WavWriterTest, HeaderDescribesMono16BitPcmAt44100)
{
    const std::vector<float> samples(1000, 0.25f);
    const QByteArray wav = written(samples);
    // 1000 samples of two bytes after the header. A wrong size ends the test here, before the
    // reads at fixed offsets.
    ASSERT_EQ(wav.size(), 44 + 2000);
    EXPECT_EQ(wav.first(4), "RIFF");
    // The RIFF size leaves out its own tag and size field: 2044 - 8 = 2036.
    EXPECT_EQ(u32(wav, 4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(wav, 16), 16u); // fmt chunk size
    EXPECT_EQ(u16(wav, 20), 1u); // PCM
    EXPECT_EQ(u16(wav, 22), 1u); // channels
    EXPECT_EQ(u32(wav, 24), 44100u);
    EXPECT_EQ(u32(wav, 28), 88200u); // byte rate
    EXPECT_EQ(u16(wav, 32), 2u); // block
    EXPECT_EQ(u16(wav, 34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32(wav, 40), 2000u);
}

TEST(WavWriterTest, SamplesAreClampedScaledAndNanIsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The scale is 32767 on both sides, so -1.0 gives -32767 and the qint16 minimum is not
    // reached. Example: -0.25 * 32767 = -8191.75, rounded to -8192.
    const struct
    {
        float in;
        qint16 out;
    } cases[] = {
        { 0.0f, 0 },
        { 1.0f, 32767 },
        { -1.0f, -32767 },
        { 0.5f, 16384 }, // 16383.5, half away from zero
        { -0.5f, -16384 },
        { -0.25f, -8192 },
        { 1.5f, 32767 },
        { -7.0f, -32767 },
        { inf, 32767 },
        { -inf, -32767 },
        { std::nanf(""), 0 },
        { 1e-6f, 0 },
    };
    std::vector<float> samples;
    for (const auto &c : cases)
        samples.push_back(c.in);
    const QByteArray wav = written(samples);
    ASSERT_EQ(wav.size(), 44 + 2 * int(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i) {
        const qint16 got = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
        EXPECT_EQ(got, cases[i].out) << "sample " << i << " = " << cases[i].in;
    }
}

// More samples than one block of the writer, with a value per position.
TEST(WavWriterTest, LongClipKeepsEverySampleInOrder)
{
    // The values climb from -1.0 to 1.0 in steps of 0.001 and start over after 2001 samples. One
    // step is about 33 in 16 bits, so a sample moved by one place shows.
    std::vector<float> samples(40000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(int(i % 2001) - 1000) / 1000.0f;
    const QByteArray wav = written(samples);
    ASSERT_EQ(wav.size(), 44 + 80000);
    for (size_t i = 0; i < samples.size(); i += 997) {
        const qint16 got = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
        EXPECT_EQ(got, WavWriter::toPcm16(samples[i])) << i;
    }
    // The loop's last index is 40 * 997 = 39880, so the end of the clip needs its own check.
    const qint16 last = qFromLittleEndian<qint16>(wav.constData() + wav.size() - 2);
    EXPECT_EQ(last, WavWriter::toPcm16(samples.back()));
}

TEST(WavWriterTest, RefusesWhatItWouldHaveToResampleOrRechannel)
{
    const std::vector<float> samples(10, 0.1f);
    // Each row differs from the accepted 44100 Hz, mono, 16 bits in one figure.
    const struct
    {
        int rate, channels, bits;
    } cases[] = { { 48000, 1, 16 }, { 44100, 2, 16 }, { 44100, 1, 24 } };
    for (const auto &c : cases) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        WavWriter writer;
        writer.bitsPerSample = c.bits;
        EXPECT_FALSE(writer.write(buffer, samples, c.rate, c.channels));
        EXPECT_EQ(writer.error(), -1);
        EXPECT_FALSE(writer.errorString().isEmpty());
        EXPECT_TRUE(buffer.data().isEmpty()) << "nothing written on a refusal";
    }
}

TEST(WavWriterTest, FileThatCannotBeCreatedReportsTheFileError)
{
    QTemporaryDir dir;
    WavWriter writer;
    const std::vector<float> samples(10, 0.1f);
    // The directory is not there, so opening fails; error() then carries the file's code and not
    // the -1 of a refusal.
    EXPECT_FALSE(writer.writeFile(dir.filePath("missing/clip.wav"), samples, 44100, 1));
    EXPECT_EQ(writer.error(), int(QFileDevice::OpenError));
    EXPECT_FALSE(writer.errorString().isEmpty());
}

TEST(WavWriterTest, OverwritesAnEarlierFileAndSoxAcceptsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.wav");
    {
        // The braces close the old file before the writer opens the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    std::vector<float> samples(44100 * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(double(i) * 2 * M_PI * 440 / 44100) * 0.8);
    WavWriter writer;
    ASSERT_TRUE(writer.writeFile(path, samples, 44100, 1));
    EXPECT_EQ(QFileInfo(path).size(), 44 + 2 * qint64(samples.size()));

    const QString soxi = QStandardPaths::findExecutable("soxi");
    if (soxi.isEmpty())
        GTEST_SKIP() << "soxi is not installed";
    const auto info = [&](const char *flag) {
        QProcess p;
        p.start(soxi, { flag, path });
        // The exit code and the output are complete once the process has finished, so the wait
        // comes first.
        EXPECT_TRUE(p.waitForFinished());
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(info("-r"), "44100");
    EXPECT_EQ(info("-c"), "1");
    EXPECT_EQ(info("-b"), "16");
    EXPECT_EQ(info("-s"), QString::number(samples.size()));
    EXPECT_EQ(info("-e"), "Signed Integer PCM");
}

} // namespace
