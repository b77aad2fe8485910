/*
 * Tests the speech test support itself: clips that are synthesised, padded, resampled and stored
 * as WAV, and the temporary grammar folder that limits recognition to given phrases. The clip test
 * carries one phrase through every step and compares lengths and samples. The folder test checks
 * the grammar text first and then the model made from it, whose other parts come from the general
 * model.
 */
#include "support/SpeechClips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// What the recogniser's tests feed must be what was synthesised: a clip
// keeps its rate and samples through a WAV file, and a clip at the
// decoder's rate is the same speech, as long.
TEST(SpeechClipsTest, ClipsSurviveAWavFileAndAChangeOfRate)
{
    const SpeechClip spoken = SpeechClips::speak(QStringLiteral("call john"));
    ASSERT_FALSE(spoken.isEmpty());
    EXPECT_EQ(spoken.rate, 22050);
    EXPECT_GT(spoken.seconds(), 0.3);
    EXPECT_LT(spoken.seconds(), 3.0);

    const SpeechClip at16k = SpeechClips::speak(QStringLiteral("call john"), 16000);
    EXPECT_EQ(at16k.rate, 16000);
    EXPECT_NEAR(at16k.seconds(), spoken.seconds(), 0.01);

    const SpeechClip padded = spoken.padded(0.5, 1.0);
    EXPECT_NEAR(padded.seconds(), spoken.seconds() + 1.5, 1e-3);
    // Half a second of leading silence is 11025 samples at 22050 Hz, so that index holds the first
    // spoken sample.
    EXPECT_EQ(padded.samples[size_t(0.5 * 22050)], spoken.samples[0]);

    QTemporaryDir dir;
    for (const SpeechClip &clip : { padded, at16k }) {
        SCOPED_TRACE(clip.rate);
        const QString path = dir.filePath(QStringLiteral("clip%1.wav").arg(clip.rate));
        ASSERT_TRUE(clip.writeWav(path));
        const SpeechClip read = SpeechClip::readWav(path);
        EXPECT_EQ(read.rate, clip.rate);
        ASSERT_EQ(read.samples.size(), clip.samples.size());
        // Half a step of 16-bit rounding, about 1.5e-5, plus a little for float arithmetic.
        for (size_t i = 0; i < read.samples.size(); ++i)
            ASSERT_NEAR(read.samples[i], clip.samples[i], 0.5 / 32767 + 1e-7) << i;
    }

    QFile notWav(dir.filePath(QStringLiteral("text.wav")));
    ASSERT_TRUE(notWav.open(QIODevice::WriteOnly));
    notWav.write(QByteArray(100, 'x'));
    notWav.close();
    // A rate of 0 is how readWav reports failure, for a file of another kind and for one that does
    // not exist.
    EXPECT_EQ(SpeechClip::readWav(notWav.fileName()).rate, 0);
    EXPECT_EQ(SpeechClip::readWav(dir.filePath(QStringLiteral("missing.wav"))).rate, 0);
}

TEST(SpeechClipsTest, GrammarFolderDecodesOnlyItsPhrasesInDictionaryForm)
{
    // Five inputs give three phrases: case, punctuation and extra spaces go, the apostrophe stays,
    // the second "call john" is a duplicate and "..." has no words left.
    EXPECT_EQ(SpeechGrammarFolder::grammarText({ QStringLiteral("Show me the map of Paris!"),
                  QStringLiteral("  call   JOHN "), QStringLiteral("call john"),
                  QStringLiteral("what's up?"), QStringLiteral("...") }),
        QStringLiteral("#JSGF V1.0;\n\ngrammar phrases;\n\n"
                       "public <phrase> = show me the map of paris | call john | what's up;\n"));

    const SpeechGrammarFolder folder({ QStringLiteral("yes"), QStringLiteral("no") });
    ASSERT_TRUE(folder.isValid());
    const SpeechModel model = folder.model();
    EXPECT_EQ(QFileInfo(model.grammar).fileName(), QStringLiteral("phrases.gram"));
    EXPECT_TRUE(model.languageModel.isEmpty());
    const SpeechModel general
        = SpeechModel::fromFolder(QString::fromLatin1(SpeechModel::DEFAULT_FOLDER));
    // Canonical paths resolve symbolic links, so the folder may link to the general model's parts
    // instead of holding copies.
    EXPECT_EQ(QFileInfo(model.acousticModel).canonicalFilePath(),
        QFileInfo(general.acousticModel).canonicalFilePath());
    EXPECT_EQ(QFileInfo(model.dictionary).canonicalFilePath(),
        QFileInfo(general.dictionary).canonicalFilePath());
}

} // namespace
