#include "com/views/NoteFileList.h"

#include "com/utils/MediaFolder.h"

void NoteFileList::append(const QString &name)
{
    if (!name.isEmpty())
        m_names.append(name);
}

void NoteFileList::deleteFiles()
{
    // The list may hold a thumbnail's name; the media file is the one.
    for (const QString &name : std::as_const(m_names))
        MediaFolder::removeRowFile(name);
    m_names.clear();
}
