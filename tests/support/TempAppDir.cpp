/*
 * Saves four environment variables, points them into a temporary folder on construction and puts
 * the earlier values back on destruction.
 */
#include "support/TempAppDir.h"

namespace {
constexpr const char *kVars[] = { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" };
}

TempAppDir::TempAppDir()
{
    // The wasSet flag tells an unset variable from an empty one for the destructor.
    for (const char *name : kVars)
        m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
    const QByteArray root = m_dir.path().toLocal8Bit();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
}

TempAppDir::~TempAppDir()
{
    for (const Saved &s : m_saved) {
        if (s.wasSet)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
}
