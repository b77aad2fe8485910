/*
 * Keeps named strings in one JSON object on disk, read afresh for each call and rewritten whole
 * for each change. write() and remove() load the object, alter it in memory and pass it to save(),
 * which fills a temporary file and renames it over the old one. A failed load ends the call before
 * save(), so a damaged store is not replaced by a nearly empty one.
 */
#include "storage/FileSecretStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QLatin1StringView kFileName { "secrets.json" };

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Reads errno, so call it right after the failure, before close() or unlink() can change the
// value.
QString posixError(const char *what)
{
    return QStringLiteral("Protected storage: %1 failed: %2")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

FileSecretStore::FileSecretStore(const QString &folder)
    : m_path(QDir(folder).filePath(kFileName))
{
}

bool FileSecretStore::load(QJsonObject *out, QString *error) const
{
    QFile file(m_path);
    // A store not yet written counts as empty, so the first write() can start from it.
    if (!file.exists()) {
        *out = {};
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Protected storage: cannot read the store"));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Valid JSON that is not an object, such as an array, is refused too, since entries are looked
    // up by name.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        setError(error, QStringLiteral("Protected storage: the store is damaged"));
        return false;
    }
    *out = doc.object();
    return true;
}

bool FileSecretStore::save(const QJsonObject &entries, QString *error) const
{
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        setError(error, QStringLiteral("Protected storage: cannot create its folder"));
        return false;
    }
    QFile::setPermissions(
        info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Created 0600 from the start (never briefly readable by others), then
    // renamed over the old store so a crash leaves one whole version.
    const QByteArray tmp = QFile::encodeName(m_path + QStringLiteral(".tmp"));
    ::unlink(tmp.constData());
    // O_EXCL refuses an existing file, which would keep its own mode instead of 0600; hence the
    // unlink before it.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, posixError("open"));
        return false;
    }
    const QByteArray data = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            setError(error, posixError("write"));
            ::close(fd);
            ::unlink(tmp.constData());
            return false;
        }
        // write() may take less than asked: if 60 of 100 bytes went out, the next pass sends 40
        // from offset 60.
        written += n;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        setError(error, posixError("sync"));
        ::unlink(tmp.constData());
        return false;
    }
    // The rename comes after the sync, so the real name never points to contents still waiting to
    // be written out.
    if (::rename(tmp.constData(), QFile::encodeName(m_path).constData()) != 0) {
        setError(error, posixError("rename"));
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

bool FileSecretStore::write(const QString &name, const QString &value, QString *error)
{
    QJsonObject entries;
    if (!load(&entries, error))
        return false;
    entries.insert(name, value);
    return save(entries, error);
}

std::optional<QString> FileSecretStore::read(const QString &name, QString *error)
{
    QJsonObject entries;
    if (!load(&entries, error))
        return std::nullopt;
    const QJsonValue v = entries.value(name);
    // A missing name gives an undefined value and ends here as well, with error left untouched.
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

bool FileSecretStore::remove(const QString &name, QString *error)
{
    QJsonObject entries;
    if (!load(&entries, error))
        return false;
    // Nothing to remove is a success, and the file is not rewritten.
    if (!entries.contains(name))
        return true;
    entries.remove(name);
    return save(entries, error);
}
