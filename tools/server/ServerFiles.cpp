/*
 * Keeps the records about stored files and builds their disk paths; the bytes themselves are not
 * read or written here. Files holds one row per owner and name with its uploader, FileReaders the
 * users granted access, and FileIds the numbers that messages use for a file. uploader() is the
 * base of the rest: canWrite() asks it who holds a name, and idOf() gives a number only once an
 * upload is recorded.
 */
#include "ServerFiles.h"

#include "sqlite/SqliteConnection.h"
#include "storage/PlainFileName.h"

// The ids have their own table so that rewriting a Files row leaves them alone, and AUTOINCREMENT
// keeps SQLite from handing out a deleted number again.
bool ServerFiles::createSchema(SqliteConnection &db)
{
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Files ("
                                  " Owner TEXT NOT NULL,"
                                  " Name TEXT NOT NULL,"
                                  " UploadedBy INTEGER NOT NULL,"
                                  " Size INTEGER NOT NULL DEFAULT 0,"
                                  " UploadedOn TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
                                  " PRIMARY KEY (Owner, Name));"
                                  "CREATE TABLE IF NOT EXISTS FileReaders ("
                                  " Owner TEXT NOT NULL,"
                                  " Name TEXT NOT NULL,"
                                  " UserID INTEGER NOT NULL,"
                                  " PRIMARY KEY (Owner, Name, UserID));"
                                  "CREATE TABLE IF NOT EXISTS FileIds ("
                                  " FileID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                  " Owner TEXT NOT NULL,"
                                  " Name TEXT NOT NULL,"
                                  " UNIQUE (Owner, Name));"));
}

bool ServerFiles::isPlainName(const QString &name)
{
    return isPlainFileName(name, 200);
}

// Owner and name each become one path segment, so both must pass the check. Callers have to test
// for the empty result before they open anything.
QString ServerFiles::pathOf(const QString &owner, const QString &name) const
{
    if (!isPlainName(owner) || !isPlainName(name))
        return {};
    return m_dataFolder + QStringLiteral("/files/") + owner + u'/' + name;
}

QString ServerFiles::userPicturePath(const QString &name) const
{
    return isPlainName(name) ? m_dataFolder + QStringLiteral("/TovraUserProfilePic/") + name
                             : QString();
}

QString ServerFiles::groupPicturePath(const QString &name) const
{
    return isPlainName(name) ? m_dataFolder + QStringLiteral("/TovraGroupsProfilePic/") + name
                             : QString();
}

qint64 ServerFiles::uploader(const QString &owner, const QString &name) const
{
    SqliteResult result;
    if (!m_db.run(QStringLiteral("SELECT UploadedBy FROM Files WHERE Owner = ? AND Name = ?"),
            { owner, name }, &result)
        || result.rows.isEmpty())
        return 0;
    return result.rows.first().value(QStringLiteral("UploadedBy")).toLongLong();
}

// On a repeated upload the conflict branch leaves out UploadedBy on purpose: if user 7 stores 100
// bytes and later 250, Size becomes 250 and the uploader stays 7. No permission is checked here,
// so ask canWrite() first.
bool ServerFiles::recordUpload(const QString &owner, const QString &name, qint64 user, qint64 size)
{
    return m_db.run(
        QStringLiteral("INSERT INTO Files (Owner, Name, UploadedBy, Size) VALUES (?, ?, ?, ?) "
                       "ON CONFLICT (Owner, Name) DO UPDATE SET Size = excluded.Size, "
                       "UploadedOn = CURRENT_TIMESTAMP"),
        { owner, name, user, size });
}

// Granting twice is fine, as the existing row is kept. The file need not be recorded yet.
bool ServerFiles::grant(const QString &owner, const QString &name, qint64 user)
{
    return m_db.run(
        QStringLiteral("INSERT OR IGNORE INTO FileReaders (Owner, Name, UserID) VALUES (?, ?, ?)"),
        { owner, name, user });
}

// One row from either half is enough, so UNION ALL can skip removing duplicates. Each half has its
// own placeholders, which is why the same three values are bound twice in matching order.
bool ServerFiles::canRead(qint64 user, const QString &owner, const QString &name) const
{
    if (user == 0)
        return false;
    SqliteResult result;
    if (!m_db.run(
            QStringLiteral(
                "SELECT 1 FROM Files WHERE Owner = ? AND Name = ? AND UploadedBy = ? "
                "UNION ALL SELECT 1 FROM FileReaders WHERE Owner = ? AND Name = ? AND UserID = ?"),
            { owner, name, user, owner, name, user }, &result))
        return false;
    return !result.rows.isEmpty();
}

bool ServerFiles::canWrite(
    qint64 user, const QString &userEmail, const QString &owner, const QString &name) const
{
    if (user == 0)
        return false;
    // A recorded uploader outranks the folder: a name first stored by user 7 is closed to user 9,
    // even in 9's own folder. The folder rules below matter only for names with no uploader.
    const qint64 by = uploader(owner, name);
    if (by != 0)
        return by == user;
    // A user's own folder is theirs; the shared folders take any signed-in uploader.
    if (owner.contains(u'@'))
        return owner.compare(userEmail, Qt::CaseInsensitive) == 0;
    // An owner without "@" must be exactly one of the two shared folders, upper and lower case
    // included; anything else is refused.
    return owner == ServerFolder || owner == ThumbnailFolder;
}

qint64 ServerFiles::idOf(const QString &owner, const QString &name)
{
    if (uploader(owner, name) == 0)
        return 0;
    SqliteResult result;
    // The insert does nothing when the pair already has an id, and then the last insert id would
    // belong to some other row. The SELECT therefore fetches the number in both cases.
    if (!m_db.run(QStringLiteral("INSERT OR IGNORE INTO FileIds (Owner, Name) VALUES (?, ?)"),
            { owner, name })
        || !m_db.run(QStringLiteral("SELECT FileID FROM FileIds WHERE Owner = ? AND Name = ?"),
            { owner, name }, &result)
        || result.rows.isEmpty())
        return 0;
    return result.rows.first().value(QStringLiteral("FileID")).toLongLong();
}

// The join requires a Files row as well, so an id whose file record is gone counts as unknown.
std::optional<ServerFiles::StoredFile> ServerFiles::byId(qint64 id) const
{
    SqliteResult result;
    if (id <= 0
        || !m_db.run(QStringLiteral("SELECT i.FileID, i.Owner, i.Name, f.UploadedBy FROM FileIds i "
                                    "JOIN Files f ON f.Owner = i.Owner AND f.Name = i.Name "
                                    "WHERE i.FileID = ?"),
            { id }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    const QVariantMap &row = result.rows.first();
    return StoredFile { row.value(QStringLiteral("FileID")).toLongLong(),
        row.value(QStringLiteral("Owner")).toString(), row.value(QStringLiteral("Name")).toString(),
        row.value(QStringLiteral("UploadedBy")).toLongLong() };
}
