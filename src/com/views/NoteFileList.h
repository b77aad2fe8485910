#pragma once

#include <QStringList>

// Media file names whose fate follows the note's edit: files made during the
// edit go when it is dropped, files of items deleted during it go when it is
// kept. Kept as names, so a name holding the old separator stays one name.
class NoteFileList
{
public:
    void append(const QString &name);
    const QStringList &names() const { return m_names; }
    bool isEmpty() const { return m_names.isEmpty(); }
    void clear() { m_names.clear(); }

    // Deletes each named file from the media folder (external, then
    // internal) with its thumbnail, then empties the list. A name is reduced
    // to a plain base name inside its folder; a file that is missing or
    // cannot be deleted is left and the rest go on.
    void deleteFiles();

private:
    QStringList m_names;
};
