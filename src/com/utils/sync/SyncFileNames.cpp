#include "com/utils/sync/SyncFileNames.h"

#include "com/utils/MediaFolder.h"

#include <QDir>
#include <QFileInfo>

bool SyncFileNames::isPlainName(const QString &name)
{
    return MediaFolder::isSafeName(name) && name.toUtf8().size() <= MAX_NAME_BYTES;
}

QString SyncFileNames::inside(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !isPlainName(name))
        return QString();
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(base + u'/' + name);
    // A plain name cannot climb, but the check is cheap and keeps the rule in
    // one place should the name rule ever loosen.
    if (QFileInfo(path).absolutePath() != base)
        return QString();
    return path;
}
