#pragma once

#include <QString>

class SpeechEngines;

// Loads the speech module (SpeechEngines) the first time a voice is used, so
// the speech libraries cost a start-up nothing; ModuleLoader says from where.
class SpeechLibrary
{
public:
    SpeechLibrary() = delete;

    // The module at the built path, loaded on the first call from any
    // thread; null when it does not load (then `error`, when given, says
    // why, each time).
    static SpeechEngines *engines(QString *error = nullptr);
    // engines() has loaded the module.
    static bool isLoaded();
    static QString builtPath();

    // The module at `path` (see ModuleLoader::load).
    static SpeechEngines *load(const QString &path, QString *error);
};
