/*
 * Binds the generic module loader to SpeechEngines: engines() and isLoaded() go through the shared
 * LoadedModule, load() takes an explicit path, and the built path is fixed at compile time.
 */
#include "speech/SpeechLibrary.h"

#include "loader/ModuleLoader.h"
#include "speech/SpeechEngines.h"

QString SpeechEngines::builtPath()
{
    return QStringLiteral(TOVRA_SPEECH_MODULE_PATH);
}

SpeechEngines *SpeechLibrary::load(const QString &path, QString *error)
{
    return ModuleLoader::load<SpeechEngines>(path, error);
}

SpeechEngines *SpeechLibrary::engines(QString *error)
{
    return LoadedModule<SpeechEngines>::get(error);
}

bool SpeechLibrary::isLoaded()
{
    return LoadedModule<SpeechEngines>::isLoaded();
}

QString SpeechLibrary::builtPath()
{
    return SpeechEngines::builtPath();
}
