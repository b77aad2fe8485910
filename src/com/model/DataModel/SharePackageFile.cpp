/*
 * Turns a file name from outside into a path within one folder, or into an empty text.
 * resolveInside() reduces the name with safeBaseName() and then checks what the disk holds under
 * it; locate() runs that over packageFolders() and takes the first regular file. Nothing is cached
 * or created, so an answer reflects the disk at the time of the call.
 */
#include "com/model/DataModel/SharePackageFile.h"

#include "storage/StorageLocations.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr int kMaxNameBytes = 255;

bool isUnsafeChar(QChar c)
{
    return c.category() == QChar::Other_Control || c == QLatin1Char('^');
}

// The folder's own path with symbolic links resolved when it exists, so a
// link inside it is compared against where the folder really is.
QString realFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

QString SharePackageFile::safeBaseName(const QString &name)
{
    // With no separator both searches give -1 and mid(0) keeps the whole name; "a/b\c.db" cuts at
    // 3 and leaves "c.db".
    const qsizetype cut
        = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString base = name.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    if (base.toUtf8().size() > kMaxNameBytes)
        return QString();
    if (std::any_of(base.cbegin(), base.cend(), isUnsafeChar))
        return QString();
    return base;
}

QString SharePackageFile::resolveInside(const QString &folder, const QString &name)
{
    const QString base = safeBaseName(name);
    if (base.isEmpty() || folder.isEmpty())
        return QString();
    const QString inside = realFolder(folder);
    const QString path = inside + QLatin1Char('/') + base;
    const QFileInfo info(path);
    if (info.isDir())
        return QString();
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well; the
    // empty canonical path then refuses it.
    if (info.isSymLink() || info.exists()) {
        // A link is followed only when it ends inside the folder.
        const QString target = info.canonicalFilePath();
        if (target.isEmpty() || QFileInfo(target).absolutePath() != inside)
            return QString();
    }
    // A file that does not exist yet also gets its path, which is why locate() tests isFile()
    // itself.
    return path;
}

QStringList SharePackageFile::packageFolders()
{
    QStringList folders;
    const QString external = StorageLocations::externalStorageRoot();
    if (!external.isEmpty())
        folders.append(QDir(external).filePath(DOWNLOAD_FOLDER));
    const QString app = StorageLocations::applicationStorageDirectory();
    if (!app.isEmpty())
        folders.append(app);
    return folders;
}

QString SharePackageFile::locate(const QString &name)
{
    for (const QString &folder : packageFolders()) {
        const QString path = resolveInside(folder, name);
        if (!path.isEmpty() && QFileInfo(path).isFile())
            return path;
    }
    return QString();
}
