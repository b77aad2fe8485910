#include "speech/SpeechModel.h"

SpeechModel SpeechModel::fromFolder(const QString &)
{
    return {};
}

SpeechModel SpeechModel::fromSettings()
{
    return fromFolder(QString::fromLatin1(DEFAULT_FOLDER));
}

bool SpeechModel::isComplete() const
{
    return false;
}
