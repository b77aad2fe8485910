/*
 * Checks how SpeechModel finds its parts in a folder and when it counts as complete. The tests lay
 * out tiny placeholder files in a temporary folder, call fromFolder or fromSettings, and compare
 * the paths found; the contents are never real models, since names and existence decide. The last
 * test also needs the general model installed in the default folder and writes to the
 * application's settings, which it clears again before checking the default.
 */
#include "speech/SpeechModel.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, because opening a file for writing does not. An ASSERT here
// returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void touch(const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Paths relative to the folder, empty when the part is missing.
QString relative(const QDir &dir, const QString &path)
{
    return path.isEmpty() ? QString() : dir.relativeFilePath(path);
}

TEST(SpeechModelTest, FolderPartsAreFoundByTheirNames)
{
    // An empty expected path means that the part must not be found. Complete takes an acoustic
    // model, a dictionary and at least one of grammar or language model; in the last case the
    // phone model does not count as a language model, so nothing is left to decode with.
    const struct
    {
        const char *name;
        QStringList files;
        QString acoustic, dictionary, languageModel, grammar;
        bool complete;
    } cases[] = {
        { "laid out like Debian's en-us, the phone model passed over",
            { "en-us/mdef", "en-us/means", "cmudict-en-us.dict", "en-us-phone.lm.bin",
                "en-us.lm.bin" },
            "en-us", "cmudict-en-us.dict", "en-us.lm.bin", "", true },
        { "a grammar beside the language model",
            { "am/mdef", "words.dict", "words.lm.bin", "phrases.gram" }, "am", "words.dict",
            "words.lm.bin", "phrases.gram", true },
        { "a text language model", { "am/mdef", "words.dict", "words.lm" }, "am", "words.dict",
            "words.lm", "", true },
        { "a grammar alone", { "am/mdef", "words.dict", "phrases.gram" }, "am", "words.dict", "",
            "phrases.gram", true },
        { "the subfolder without mdef is no acoustic model",
            { "notes/readme", "am/mdef", "words.dict", "words.lm.bin" }, "am", "words.dict",
            "words.lm.bin", "", true },
        { "no acoustic model", { "am/means", "words.dict", "words.lm.bin" }, "", "words.dict",
            "words.lm.bin", "", false },
        { "no dictionary", { "am/mdef", "words.lm.bin" }, "am", "", "words.lm.bin", "", false },
        { "neither grammar nor language model", { "am/mdef", "words.dict", "en-us-phone.lm.bin" },
            "am", "words.dict", "", "", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QDir dir(folder.path());
        for (const QString &file : c.files)
            ASSERT_NO_FATAL_FAILURE(touch(dir, file));
        const SpeechModel model = SpeechModel::fromFolder(folder.path());
        EXPECT_EQ(relative(dir, model.acousticModel), c.acoustic);
        EXPECT_EQ(relative(dir, model.dictionary), c.dictionary);
        EXPECT_EQ(relative(dir, model.languageModel), c.languageModel);
        EXPECT_EQ(relative(dir, model.grammar), c.grammar);
        EXPECT_EQ(model.isComplete(), c.complete);
    }
}

// The grammar is what would be decoded with, so a grammar named but gone
// leaves the model incomplete even beside a language model.
TEST(SpeechModelTest, CompleteOnlyWhenWhatIsDecodedWithExists)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    for (const char *file : { "am/mdef", "words.dict", "words.lm.bin", "phrases.gram" })
        ASSERT_NO_FATAL_FAILURE(touch(dir, QString::fromLatin1(file)));
    SpeechModel model = SpeechModel::fromFolder(folder.path());
    ASSERT_TRUE(model.isComplete());
    // The model still holds the path after the file is gone, and isComplete notices because it
    // looks at the disk on each call. Clearing the path is what makes the language model count
    // again.
    QFile::remove(model.grammar);
    EXPECT_FALSE(model.isComplete());
    model.grammar.clear();
    EXPECT_TRUE(model.isComplete());
    model.acousticModel = dir.filePath(QStringLiteral("words.dict")); // a file, not a folder
    EXPECT_FALSE(model.isComplete());
    EXPECT_FALSE(SpeechModel::fromFolder(dir.filePath(QStringLiteral("missing"))).isComplete());
    // An empty folder name must not be taken for the current directory with whatever lies in it.
    EXPECT_FALSE(SpeechModel::fromFolder(QString()).isComplete());
}

TEST(SpeechModelTest, TheSettingNamesTheFolderElseDebiansGeneralModel)
{
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(touch(QDir(folder.path()), QStringLiteral("am/mdef")));
    QSettings().setValue(QString::fromLatin1(SpeechModel::SETTING), folder.path());
    // Not fatal, so the setting is removed below even when this fails and does not reach other
    // tests.
    EXPECT_EQ(SpeechModel::fromSettings().acousticModel,
        QDir(folder.path()).filePath(QStringLiteral("am")));

    QSettings().remove(QString::fromLatin1(SpeechModel::SETTING));
    const SpeechModel general = SpeechModel::fromSettings();
    const QDir debian(QString::fromLatin1(SpeechModel::DEFAULT_FOLDER));
    EXPECT_EQ(general.acousticModel, debian.filePath(QStringLiteral("en-us")));
    EXPECT_EQ(general.dictionary, debian.filePath(QStringLiteral("cmudict-en-us.dict")));
    EXPECT_EQ(general.languageModel, debian.filePath(QStringLiteral("en-us.lm.bin")));
    EXPECT_TRUE(general.grammar.isEmpty());
    // Holds only where the default folder really contains the three parts, as this checks the disk
    // and not just the names.
    EXPECT_TRUE(general.isComplete());
}

} // namespace
