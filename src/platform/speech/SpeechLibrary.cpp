#include "speech/SpeechLibrary.h"

#include "speech/SpeechEngines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <dlfcn.h>

namespace {

struct Loaded
{
    SpeechEngines *engines = nullptr;
    QString error;
};

std::atomic<bool> s_loaded { false };

QString dlError()
{
    const char *message = ::dlerror();
    return message ? QString::fromLocal8Bit(message) : QStringLiteral("unknown loader error");
}

// Only the owner may change the file or its folder (a folder anyone may
// write to could have the file swapped after this look).
bool othersMayChange(const QString &path)
{
    constexpr QFile::Permissions others = QFile::WriteGroup | QFile::WriteOther;
    const QFileInfo file(path);
    return (QFileInfo(file.absolutePath()).permissions() & others)
        || (file.exists() && (file.permissions() & others));
}

} // namespace

SpeechEngines *SpeechLibrary::load(const QString &path, QString *error)
{
    if (!QDir::isAbsolutePath(path)) {
        *error = QStringLiteral("The speech module's path is not absolute: %1").arg(path);
        return nullptr;
    }
    if (othersMayChange(path)) {
        *error = QStringLiteral("The speech module may be changed by others: %1").arg(path);
        return nullptr;
    }
    // A path with a folder is opened as it is, never searched for.
    void *handle = ::dlopen(QFile::encodeName(QDir::cleanPath(path)).constData(),
        RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = dlError();
        return nullptr;
    }
    ::dlerror();
    auto entry = reinterpret_cast<SpeechEngines::Entry>(::dlsym(handle, SpeechEngines::ENTRY));
    if (!entry) {
        *error = dlError();
        ::dlclose(handle);
        return nullptr;
    }
    SpeechEngines *engines = entry(SpeechEngines::VERSION);
    if (!engines) {
        *error = QStringLiteral("The speech module was built for another version: %1").arg(path);
        ::dlclose(handle);
    }
    return engines;
}

SpeechEngines *SpeechLibrary::engines(QString *error)
{
    static const Loaded loaded = [] {
        Loaded l;
        l.engines = load(builtPath(), &l.error);
        s_loaded.store(l.engines != nullptr);
        return l;
    }();
    if (!loaded.engines && error)
        *error = loaded.error;
    return loaded.engines;
}

bool SpeechLibrary::isLoaded()
{
    return s_loaded.load();
}

QString SpeechLibrary::builtPath()
{
    return QStringLiteral(TOVRA_SPEECH_MODULE_PATH);
}
