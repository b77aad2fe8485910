#include "com/utils/MediaFolder.h"

#include "clock/Clock.h"
#include "storage/PlainFileName.h"
#include "storage/StorageLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString stemOf(const QString &name)
{
    // The last dot decides: "a.b.mp4" gives "a.b", and a name whose only dot comes first gives an
    // empty stem.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool removeIn(const QString &folder, const QString &name)
{
    const QString path = MediaFolder::existingFileIn(folder, name);
    return !path.isEmpty() && QFile::remove(path);
}

} // namespace

QString MediaFolder::folder()
{
    return StorageLocations::mediaFolder();
}

QString MediaFolder::samplePath(const QString &name)
{
    return SAMPLE_FOLDER + u'/' + name;
}

QString MediaFolder::thumbnailFolder()
{
    const QString root = StorageLocations::applicationStorageDirectory();
    return root.isEmpty() ? QString() : root + u'/' + THUMBNAIL_FOLDER;
}

QString MediaFolder::pictureThumbnailName(const QString &name)
{
    return THUMBNAIL_PREFIX + name;
}

QString MediaFolder::videoThumbnailName(const QString &name)
{
    return THUMBNAIL_PREFIX + stemOf(name) + QLatin1String(".jpg");
}

QString MediaFolder::cameraPictureRowName(const QString &base)
{
    return THUMBNAIL_PREFIX + base + QLatin1String(".jpg");
}

QString MediaFolder::mediaNameOf(const QString &rowFileName)
{
    return rowFileName.startsWith(THUMBNAIL_PREFIX) ? rowFileName.mid(THUMBNAIL_PREFIX.size())
                                                    : rowFileName;
}

QString MediaFolder::titleTime()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

bool MediaFolder::isSafeName(const QString &name)
{
    return isPlainFileName(name);
}

QString MediaFolder::existingFileIn(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || !isSafeName(name))
        return QString();
    // The folder is resolved too, so a media folder that is itself reached through a link still
    // equals the parent of its resolved files below.
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    if (resolvedFolder.isEmpty())
        return QString();
    const QFileInfo file(QDir(folder).filePath(name));
    if (!file.isFile())
        return QString();
    // A link that leads out of the folder is not the folder's file.
    const QString resolved = file.canonicalFilePath();
    if (resolved.isEmpty() || QFileInfo(resolved).absolutePath() != resolvedFolder)
        return QString();
    return file.absoluteFilePath();
}

QString MediaFolder::find(const QString &name)
{
    for (const QString &dir :
        { StorageLocations::externalMediaFolder(), StorageLocations::internalMediaFolder() }) {
        const QString path = existingFileIn(dir, name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString MediaFolder::findThumbnail(const QString &thumbnailName)
{
    return existingFileIn(thumbnailFolder(), thumbnailName);
}

QString MediaFolder::pathForNew(const QString &name)
{
    const QString dir = folder();
    if (dir.isEmpty() || !isSafeName(name))
        return QString();
    return QDir(dir).filePath(name);
}

bool MediaFolder::remove(const QString &name, Thumbnail thumbnail)
{
    const QString path = find(name);
    // When the external copy cannot be deleted the work stops here: the internal folder is not
    // tried and the thumbnail stays with its file.
    if (path.isEmpty() || !QFile::remove(path))
        return false;
    const QString thumbs = thumbnailFolder();
    switch (thumbnail) {
    case Thumbnail::None:
        break;
    case Thumbnail::Picture:
        removeIn(thumbs, pictureThumbnailName(name));
        break;
    case Thumbnail::Video:
        removeIn(thumbs, videoThumbnailName(name));
        break;
    case Thumbnail::Either:
        // For "a.png" this tries "th_a.png" and then "th_a.jpg"; the second is left alone when the
        // first was deleted.
        if (!removeIn(thumbs, pictureThumbnailName(name)))
            removeIn(thumbs, videoThumbnailName(name));
        break;
    }
    return true;
}

bool MediaFolder::removeRowFile(const QString &rowFileName)
{
    // A row naming "th_x.jpg" leads to the media file "x.jpg", whose picture thumbnail is
    // "th_x.jpg" again.
    return remove(mediaNameOf(rowFileName), Thumbnail::Either);
}
