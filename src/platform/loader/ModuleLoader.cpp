#include "loader/ModuleLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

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

void *ModuleLoader::open(
    const QString &path, const char *name, const char *entry, void **handle, QString *error)
{
    if (!QDir::isAbsolutePath(path)) {
        *error = QStringLiteral("The %1 module's path is not absolute: %2")
                     .arg(QLatin1String(name), path);
        return nullptr;
    }
    if (othersMayChange(path)) {
        *error = QStringLiteral("The %1 module may be changed by others: %2")
                     .arg(QLatin1String(name), path);
        return nullptr;
    }
    // A path with a folder is opened as it is, never searched for.
    *handle = ::dlopen(QFile::encodeName(QDir::cleanPath(path)).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!*handle) {
        *error = dlError();
        return nullptr;
    }
    ::dlerror();
    void *symbol = ::dlsym(*handle, entry);
    if (!symbol) {
        *error = dlError();
        ::dlclose(*handle);
        *handle = nullptr;
    }
    return symbol;
}

void ModuleLoader::refuseVersion(
    const QString &path, const char *name, void *handle, QString *error)
{
    *error = QStringLiteral("The %1 module was built for another version: %2")
                 .arg(QLatin1String(name), path);
    ::dlclose(handle);
}
