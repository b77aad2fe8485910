/*
 * Finds the parts of a speech model from the names in one folder, without opening any of its
 * files. fromSettings() picks the folder and passes it to fromFolder(), which fills in the paths
 * it finds. A missing part raises no error there; isComplete() tells, by looking at the disk
 * again.
 */
#include "speech/SpeechModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// The first file of the folder matching one of the patterns, in name order;
// a phone-loop language model ("*-phone.lm.bin") decodes sounds, not words.
QString firstFile(const QDir &dir, const QStringList &patterns)
{
    const QFileInfoList files
        = dir.entryInfoList(patterns, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!file.fileName().contains(QLatin1String("-phone.")))
            return file.absoluteFilePath();
    }
    return {};
}

} // namespace

SpeechModel SpeechModel::fromFolder(const QString &folder)
{
    SpeechModel model;
    const QDir dir(folder);
    // QDir takes an empty path as the current directory, which exists, so the empty name needs its
    // own test.
    if (folder.isEmpty() || !dir.exists())
        return model;
    const QFileInfoList subfolders
        = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &sub : subfolders) {
        if (QFileInfo(QDir(sub.absoluteFilePath()).filePath(QStringLiteral("mdef"))).isFile()) {
            model.acousticModel = sub.absoluteFilePath();
            break;
        }
    }
    model.dictionary = firstFile(dir, { QStringLiteral("*.dict") });
    model.grammar = firstFile(dir, { QStringLiteral("*.gram") });
    model.languageModel = firstFile(dir, { QStringLiteral("*.lm.bin") });
    // The binary form wins. "*.lm" must match the whole name, so it does not pick up an "*.lm.bin"
    // file.
    if (model.languageModel.isEmpty())
        model.languageModel = firstFile(dir, { QStringLiteral("*.lm") });
    return model;
}

SpeechModel SpeechModel::fromSettings()
{
    const QString folder = QSettings().value(QString::fromLatin1(SETTING)).toString();
    // A setting stored as an empty string counts as unset.
    return fromFolder(folder.isEmpty() ? QString::fromLatin1(DEFAULT_FOLDER) : folder);
}

bool SpeechModel::isComplete() const
{
    const auto isFile
        = [](const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); };
    const bool acoustic = !acousticModel.isEmpty()
        && QFileInfo(QDir(acousticModel).filePath(QStringLiteral("mdef"))).isFile();
    // The grammar is what the decoder takes when one is named.
    const bool words = grammar.isEmpty() ? isFile(languageModel) : isFile(grammar);
    // A grammar path that is no file makes the model incomplete, even beside a good language
    // model.
    return acoustic && isFile(dictionary) && words;
}
