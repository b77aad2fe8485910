#pragma once

#include <QString>

class SpeechEngines;

// Loads the speech module (SpeechEngines) the first time a voice is used, so
// the speech libraries cost a start-up nothing.
//
// The module is taken only from the path the build set, never searched for:
// a library name without a folder would be looked up through the loader's
// search path, and a module anyone else may replace is code run unchecked.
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

    // The module at `path`: an absolute path to a file that neither it nor
    // its folder lets anyone but its owner change. Null with the reason
    // (the system's own, where the loader refused it) otherwise. A module
    // once loaded stays loaded.
    static SpeechEngines *load(const QString &path, QString *error);
};
