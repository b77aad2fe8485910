#pragma once

#include <QString>
#include <optional>

class SqliteConnection;

// The cloud file store: files kept under <data folder>/files/<owner>/<name>,
// where the owner is an e-mail address, "TovraServerFiles" or "FN" (chat
// thumbnails), and the two picture folders. Who may read a file: its
// uploader, and each user a message named it to (grant()).
class ServerFiles
{
public:
    ServerFiles(SqliteConnection &db, const QString &dataFolder)
        : m_db(db)
        , m_dataFolder(dataFolder)
    {
    }

    static bool createSchema(SqliteConnection &db);

    static constexpr QLatin1StringView ServerFolder { "TovraServerFiles" };
    static constexpr QLatin1StringView ThumbnailFolder { "FN" };
    static constexpr qint64 MaxFileBytes = 512LL * 1024 * 1024;

    // A plain file name: no folder part, no "..", no control characters,
    // at most 200 characters. Owners are plain names too (an address).
    static bool isPlainName(const QString &name);

    // Where the file lives on disk; "" when owner or name is not plain.
    QString pathOf(const QString &owner, const QString &name) const;
    QString userPicturePath(const QString &name) const;
    QString groupPicturePath(const QString &name) const;

    // The uploader of a stored file, 0 when none is recorded.
    qint64 uploader(const QString &owner, const QString &name) const;
    // Records who uploaded the file (the first one keeps it).
    bool recordUpload(const QString &owner, const QString &name, qint64 user, qint64 size);
    // Lets the user read the file.
    bool grant(const QString &owner, const QString &name, qint64 user);
    bool canRead(qint64 user, const QString &owner, const QString &name) const;
    // Only the uploader (or, before any upload, the owner named by the
    // address) may write a name.
    bool canWrite(
        qint64 user, const QString &userEmail, const QString &owner, const QString &name) const;

    // The server file id of a stored file ("FILE_UPLOADED^id", a file
    // message's first field): given once per owner and name and never reused,
    // so it survives a new upload of the same name. 0 when nothing is stored
    // under the name or on a database failure.
    qint64 idOf(const QString &owner, const QString &name);
    struct StoredFile
    {
        qint64 id = 0;
        QString owner;
        QString name;
        qint64 uploader = 0;
    };
    // The stored file an id names; std::nullopt for an unknown id.
    std::optional<StoredFile> byId(qint64 id) const;

private:
    SqliteConnection &m_db;
    QString m_dataFolder;
};
