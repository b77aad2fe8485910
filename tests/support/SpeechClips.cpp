/*
 * Builds, joins and stores mono float clips, and makes a temporary grammar-limited model folder
 * for a recogniser. A clip starts as synthesised speech, silence or a decoded WAV; the clip
 * operations return new clips, so calls can be chained before the samples are pushed to a
 * microphone or written out. Failed speech and unreadable WAVs give an empty clip of rate 0, which
 * the rate conversion passes through unchanged. The grammar folder is filled once, on
 * construction, and its model is looked up anew on each request.
 */
#include "support/SpeechClips.h"

#include "audio/Microphone.h"
#include "audio/WavWriter.h"
#include "speech/EspeakEngine.h"
#include "speech/SoxrResampler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <span>

SpeechClip SpeechClip::padded(double beforeSeconds, double afterSeconds) const
{
    SpeechClip out;
    out.rate = rate;
    // Negative durations count as zero and fractions of a sample are cut off: 0.5 s at 22050 Hz
    // gives 11025 zeros.
    const auto before = size_t(std::max(0.0, beforeSeconds) * rate);
    const auto after = size_t(std::max(0.0, afterSeconds) * rate);
    out.samples.assign(before, 0.0f);
    out.samples.insert(out.samples.end(), samples.begin(), samples.end());
    out.samples.insert(out.samples.end(), after, 0.0f);
    return out;
}

SpeechClip SpeechClip::followedBy(const SpeechClip &next) const
{
    SpeechClip out = *this;
    // A clip without a rate takes the next one's, so a chain may start from a default-made clip.
    if (out.rate == 0)
        out.rate = next.rate;
    const SpeechClip tail = next.rate == out.rate ? next : next.resampled(out.rate);
    out.samples.insert(out.samples.end(), tail.samples.begin(), tail.samples.end());
    return out;
}

SpeechClip SpeechClip::resampled(int newRate) const
{
    if (newRate == rate || rate <= 0)
        return *this;
    return { newRate, SoxrResampler::convert(samples, rate, newRate) };
}

void SpeechClip::feed(FeederMicrophone &microphone, int block) const
{
    // At least one sample per step, since a step of 0 would never end the loop. 2500 samples in
    // blocks of 1024 go out as 1024, 1024 and 452.
    const auto step = size_t(std::max(1, block));
    const std::span<const float> all(samples);
    for (size_t at = 0; at < all.size(); at += step)
        microphone.push(all.subspan(at, std::min(step, all.size() - at)));
}

bool SpeechClip::writeWav(const QString &path) const
{
    WavWriter writer;
    writer.samplingRate = rate;
    return writer.writeFile(path, samples, rate, 1);
}

SpeechClip SpeechClip::readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < WavWriter::HEADER_SIZE || !data.startsWith("RIFF")
        || data.mid(8, 4) != "WAVE")
        return {};
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int format = 0;
    // Chunks after the RIFF header: "fmt " before "data", others skipped.
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const QByteArray id = data.mid(at, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(data.constData() + at + 4));
        const qsizetype body = at + 8;
        // Where qsizetype has 32 bits, a huge chunk size turns negative and would pass the second
        // test alone.
        if (size < 0 || body + size > data.size())
            return {};
        // The last field read ends at byte 16 of the body, hence the minimum size; longer format
        // chunks are accepted and their extra bytes skipped.
        if (id == "fmt " && size >= 16) {
            format = qFromLittleEndian<quint16>(data.constData() + body);
            channels = qFromLittleEndian<quint16>(data.constData() + body + 2);
            rate = int(qFromLittleEndian<quint32>(data.constData() + body + 4));
            bits = qFromLittleEndian<quint16>(data.constData() + body + 14);
        } else if (id == "data") {
            // Also refuses a "data" chunk that comes before "fmt ", because format is still 0
            // then.
            if (format != 1 || bits != 16 || channels < 1 || rate <= 0)
                return {};
            SpeechClip clip;
            clip.rate = rate;
            // An incomplete last frame is dropped: 10 bytes of stereo make 2 frames.
            const qsizetype frames = size / (2 * channels);
            clip.samples.reserve(size_t(frames));
            const char *p = data.constData() + body;
            for (qsizetype f = 0; f < frames; ++f) {
                // Stereo values 32767 and 0 average to 0.5; -32768 would fall just below -1 and is
                // clamped.
                float sum = 0;
                // The writer's scale, so a clip comes back as it went out.
                for (int c = 0; c < channels; ++c, p += 2)
                    sum += std::max(-1.0f, float(qFromLittleEndian<qint16>(p)) / 32767.0f);
                clip.samples.push_back(sum / float(channels));
            }
            return clip;
        }
        // RIFF pads odd chunks to an even length, so a body of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    return {};
}

namespace SpeechClips {

SpeechClip speak(const QString &text)
{
    SpeechClip clip;
    const bool spoken = EspeakEngine::render(text, [&clip](std::span<const qint16> block) {
        for (qint16 s : block)
            clip.samples.push_back(float(s) / 32768.0f);
        return true;
    });
    // Blocks already collected are discarded when rendering fails.
    if (!spoken)
        return {};
    clip.rate = EspeakEngine::sampleRate();
    return clip;
}

SpeechClip speak(const QString &text, int rate)
{
    return speak(text).resampled(rate);
}

SpeechClip silence(int rate, double seconds)
{
    return SpeechClip { rate, {} }.padded(seconds, 0);
}

} // namespace SpeechClips

namespace {

QString plainPhrase(const QString &phrase)
{
    // Digits and punctuation become blanks, so "Note #2: Don't stop!" ends as "note don't stop".
    static const QRegularExpression notWord(QStringLiteral("[^a-z' ]+"));
    return phrase.toLower().replace(notWord, QStringLiteral(" ")).simplified();
}

} // namespace

SpeechGrammarFolder::SpeechGrammarFolder(const QStringList &phrases, const QString &baseFolder)
{
    if (!m_dir.isValid())
        return;
    const SpeechModel base = SpeechModel::fromFolder(baseFolder);
    if (base.acousticModel.isEmpty() || base.dictionary.isEmpty())
        return;
    const QDir dir(m_dir.path());
    // The links keep the base files' names, so fromFolder() meets the same names here as in the
    // base folder.
    const QString acoustic = dir.filePath(QFileInfo(base.acousticModel).fileName());
    const QString dictionary = dir.filePath(QFileInfo(base.dictionary).fileName());
    QFile grammar(dir.filePath(QStringLiteral("phrases.gram")));
    // The flush brings out a failed write of buffered text before m_made is set.
    m_made = QFile::link(base.acousticModel, acoustic) && QFile::link(base.dictionary, dictionary)
        && grammar.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && grammar.write(grammarText(phrases).toUtf8()) >= 0 && grammar.flush();
}

bool SpeechGrammarFolder::isValid() const
{
    return m_made && model().isComplete();
}

SpeechModel SpeechGrammarFolder::model() const
{
    return SpeechModel::fromFolder(path());
}

QString SpeechGrammarFolder::grammarText(const QStringList &phrases)
{
    QStringList alternatives;
    for (const QString &phrase : phrases) {
        const QString plain = plainPhrase(phrase);
        // Duplicates are judged after cleaning: "Save" and "save!" give one alternative.
        if (!plain.isEmpty() && !alternatives.contains(plain))
            alternatives.append(plain);
    }
    return QStringLiteral("#JSGF V1.0;\n\ngrammar phrases;\n\npublic <phrase> = %1;\n")
        .arg(alternatives.join(QStringLiteral(" | ")));
}
