#include "com/views/NoteFileList.h"

#include "com/components/popups/AlertPopup.h"
#include "storage/StorageLocations.h"

#include <QFile>

void NoteFileList::append(const QString &name)
{
    if (!name.isEmpty())
        m_names.append(name);
}

namespace {

QString thumbnailFolder()
{
    const QString root = StorageLocations::applicationStorageDirectory();
    return root.isEmpty() ? QString() : root + u'/' + AlertPopup::THUMBNAIL_FOLDER;
}

bool removeIn(const QString &folder, const QString &name)
{
    const QString path = folder.isEmpty() ? QString() : AlertPopup::existingFileIn(folder, name);
    return !path.isEmpty() && QFile::remove(path);
}

} // namespace

void NoteFileList::deleteFiles()
{
    const QString prefix = AlertPopup::THUMBNAIL_PREFIX;
    for (QString name : std::as_const(m_names)) {
        // The list may hold a thumbnail's name; the media file is the one.
        const qsizetype at = name.indexOf(prefix);
        if (at >= 0)
            name.remove(at, prefix.size());
        if (name.isEmpty())
            continue;
        QString found;
        for (const QString &folder :
            { StorageLocations::externalMediaFolder(), StorageLocations::internalMediaFolder() }) {
            if (!folder.isEmpty() && !AlertPopup::existingFileIn(folder, name).isEmpty()) {
                found = folder;
                break;
            }
        }
        if (found.isEmpty())
            continue;
        removeIn(found, name);
        const QString thumbs = thumbnailFolder();
        if (!removeIn(thumbs, prefix + name)) {
            const qsizetype dot = name.lastIndexOf(u'.');
            removeIn(thumbs, prefix + (dot < 0 ? name : name.left(dot)) + QStringLiteral(".jpg"));
        }
    }
    m_names.clear();
}
