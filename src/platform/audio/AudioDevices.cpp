/*
 * Forwards loading of the audio module to LoadedModule and supplies its path, compiled in as a
 * macro.
 */
#include "audio/AudioDevices.h"

#include "loader/ModuleLoader.h"

QString AudioDevices::builtPath()
{
    return QStringLiteral(TOVRA_AUDIO_MODULE_PATH);
}

AudioDevices *AudioDevices::get(QString *error)
{
    return LoadedModule<AudioDevices>::get(error);
}

bool AudioDevices::isLoaded()
{
    return LoadedModule<AudioDevices>::isLoaded();
}
