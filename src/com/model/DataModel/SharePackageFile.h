#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

// Where received share packages live, and the one way to turn a file name
// that came from outside (a ShareHistory row the native side wrote, a server
// reply, a package name) into a path. Such a name is reduced to its base name
// and must resolve inside its folder; anything else gives no path, so a
// hostile name never reaches a read, a write or a delete.
class SharePackageFile
{
public:
    // Under the external storage root: where the native transfer stores a
    // downloaded package.
    static constexpr QLatin1StringView DOWNLOAD_FOLDER { "tovra/frmServer/" };

    // The last path segment of name ('/' and '\' both separate), or an empty
    // text when none is safe: empty, "." or "..", longer than 255 bytes, a
    // control character, or "^", which would split the field of a request.
    static QString safeBaseName(const QString &name);

    // The absolute path of name's safe base name inside folder; empty when
    // the name is not safe or the path leads out of the folder (a symbolic
    // link pointing elsewhere, a folder of that name).
    static QString resolveInside(const QString &folder, const QString &name);

    // The folders a package is looked for in, in order: DOWNLOAD_FOLDER under
    // the external storage root, then the application storage directory.
    static QStringList packageFolders();

    // The first of packageFolders() holding a file of that name (of any size);
    // empty when there is none or the name is not safe.
    static QString locate(const QString &name);
};
