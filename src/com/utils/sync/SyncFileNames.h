#pragma once

#include <QString>

// File names that the sync reads from rows (FileName, LocalThumbnail) come
// from another device's database, so they are used only as one plain base
// name that stays inside the folder it is meant for.
class SyncFileNames
{
public:
    SyncFileNames() = delete;

    static constexpr qsizetype MAX_NAME_BYTES = 255;

    // Not empty, not ".", no "/", "\\" or "..", no control character, at most
    // 255 UTF-8 bytes.
    static bool isPlainName(const QString &name);
    // The absolute path of name in folder when the name is plain and the
    // cleaned path lies directly inside the folder; else empty. Nothing on
    // disk is needed or touched.
    static QString inside(const QString &folder, const QString &name);
};
