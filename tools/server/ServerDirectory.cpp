/*
 * Keeps the Users and Installs tables and answers who is signed in where. An install row is
 * created by admit() without a user, gets one from bindInstall() and loses it in unbindInstall();
 * sender() follows that link from install to user and checks what a request claims against it.
 * Query rows pass through userOf() or installOf() into plain structs, which do not follow later
 * changes in the tables. Addresses are trimmed and lower-cased both when stored and when looked
 * up, and the comparisons rely on that.
 */
#include "ServerDirectory.h"

#include "sqlite/SqliteConnection.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Shared by each query that feeds userOf(), which picks values by column name, so the order here
// is free. A new user field has to be added both here and there: a column missing from the row
// reads as an empty string or 0, with no error.
const char *const UserColumns = "UserID, Name, Email, PasswordHash, Confirmed, Status, "
                                "DateOfBirth, PhoneNo, Location, ProfilePic";

ServerUser userOf(const QVariantMap &row)
{
    ServerUser u;
    u.id = row.value(QStringLiteral("UserID")).toLongLong();
    u.name = row.value(QStringLiteral("Name")).toString();
    u.email = row.value(QStringLiteral("Email")).toString();
    u.passwordHash = row.value(QStringLiteral("PasswordHash")).toString();
    u.confirmed = row.value(QStringLiteral("Confirmed")).toLongLong() != 0;
    u.status = row.value(QStringLiteral("Status")).toString();
    u.dateOfBirth = row.value(QStringLiteral("DateOfBirth")).toString();
    u.phone = row.value(QStringLiteral("PhoneNo")).toString();
    u.location = row.value(QStringLiteral("Location")).toString();
    u.picture = row.value(QStringLiteral("ProfilePic")).toString();
    return u;
}

// An install nobody is signed in on has a NULL UserID, which toLongLong() turns into the 0 that
// ServerInstall uses for "nobody". The key hash is not carried over, so it stays inside admit().
ServerInstall installOf(const QVariantMap &row)
{
    ServerInstall i;
    i.id = row.value(QStringLiteral("InstallID")).toString();
    i.registration = row.value(QStringLiteral("RegistrationID")).toString();
    i.device = row.value(QStringLiteral("DeviceID")).toString();
    i.user = row.value(QStringLiteral("UserID")).toLongLong();
    return i;
}

bool plainToken(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"));
    return token.match(text).hasMatch();
}

// The key itself is never stored, so admit() hashes the presented key again and compares the hex
// texts. A change to this function would make the installs already registered fail that
// comparison.
QString keyHash(const QString &key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newRegistration()
{
    QByteArray bytes(16, Qt::Uninitialized);
    // Four 32-bit values fill the 16 bytes exactly; the buffer starts uninitialized, so size and
    // count must change together. The result is "reg-" followed by 32 hex digits.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return QStringLiteral("reg-") + QString::fromLatin1(bytes.toHex());
}

} // namespace

// IF NOT EXISTS makes this harmless to repeat on each start, but it also means that a column added
// here does not reach a table that already exists. NOCASE on Email makes the UNIQUE rule treat
// addresses differing only in ASCII case as the same one.
bool ServerDirectory::createSchema(SqliteConnection &db)
{
    return db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS Users ("
                       " UserID INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " Name TEXT NOT NULL,"
                       " Email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                       " PasswordHash TEXT NOT NULL,"
                       " Confirmed INTEGER NOT NULL DEFAULT 0,"
                       " Status TEXT NOT NULL DEFAULT '',"
                       " DateOfBirth TEXT NOT NULL DEFAULT '',"
                       " PhoneNo TEXT NOT NULL DEFAULT '',"
                       " Location TEXT NOT NULL DEFAULT '',"
                       " ProfilePic TEXT NOT NULL DEFAULT '',"
                       " CreatedOn TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
                       "CREATE TABLE IF NOT EXISTS Installs ("
                       " InstallID TEXT PRIMARY KEY,"
                       " KeyHash TEXT NOT NULL,"
                       " RegistrationID TEXT NOT NULL UNIQUE,"
                       " DeviceID TEXT NOT NULL DEFAULT '',"
                       " UserID INTEGER NULL REFERENCES Users(UserID),"
                       " AddedOn TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
                       "CREATE INDEX IF NOT EXISTS InstallsByUser ON Installs (UserID);"));
}

std::optional<ServerUser> ServerDirectory::userById(qint64 id) const
{
    SqliteResult result;
    if (!m_db.run(
            QStringLiteral("SELECT %1 FROM Users WHERE UserID = ?").arg(QLatin1String(UserColumns)),
            { id }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    return userOf(result.rows.first());
}

std::optional<ServerUser> ServerDirectory::userById(const QString &id) const
{
    // At most 18 digits keeps the number below the qint64 limit of about 9.2e18, so toLongLong()
    // cannot overflow. Without the check, a text such as "abc" would convert to 0.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (!digits.match(id).hasMatch())
        return std::nullopt;
    return userById(id.toLongLong());
}

std::optional<ServerUser> ServerDirectory::userByEmail(const QString &email) const
{
    if (email.isEmpty())
        return std::nullopt;
    SqliteResult result;
    if (!m_db.run(
            QStringLiteral("SELECT %1 FROM Users WHERE Email = ?").arg(QLatin1String(UserColumns)),
            { email.trimmed().toLower() }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    return userOf(result.rows.first());
}

QList<ServerUser> ServerDirectory::usersNamed(const QString &text, int limit) const
{
    QList<ServerUser> users;
    if (text.isEmpty())
        return users;
    // The text is matched literally, so LIKE's wildcards get a backslash. Backslashes are doubled
    // first; doing it last would double the ones just added. "a_b" becomes "a\_b" and is bound as
    // "%a\_b%", which does not match "axb".
    QString pattern = text;
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    SqliteResult result;
    if (!m_db.run(
            QStringLiteral("SELECT %1 FROM Users WHERE Confirmed = 1 AND Name LIKE ? ESCAPE '\\' "
                           "ORDER BY Name, UserID LIMIT ?")
                .arg(QLatin1String(UserColumns)),
            { QStringLiteral("%") + pattern + QStringLiteral("%"), limit }, &result))
        return users;
    for (const QVariantMap &row : result.rows)
        users.append(userOf(row));
    return users;
}

qint64 ServerDirectory::addUser(
    const QString &name, const QString &email, const QString &passwordHash, bool confirmed)
{
    if (!m_db.run(
            QStringLiteral(
                "INSERT INTO Users (Name, Email, PasswordHash, Confirmed) VALUES (?, ?, ?, ?)"),
            { name, email.trimmed().toLower(), passwordHash, confirmed ? 1 : 0 }))
        return 0;
    // Has to be read straight after the insert, since another insert on this connection would
    // replace it. AUTOINCREMENT ids start at 1, which leaves 0 free to mean failure.
    return m_db.lastInsertRowId();
}

// Start from a freshly loaded ServerUser: a field left at its default overwrites the stored value.
// An UPDATE that matches no row still succeeds in SQLite, so the change count is what turns an
// unknown id into false.
bool ServerDirectory::updateUser(const ServerUser &u)
{
    return m_db.run(QStringLiteral(
                        "UPDATE Users SET Name = ?, Email = ?, PasswordHash = ?, Confirmed = ?, "
                        "Status = ?, DateOfBirth = ?, PhoneNo = ?, Location = ?, ProfilePic = ? "
                        "WHERE UserID = ?"),
               { u.name, u.email.trimmed().toLower(), u.passwordHash, u.confirmed ? 1 : 0, u.status,
                   u.dateOfBirth, u.phone, u.location, u.picture, u.id })
        && m_db.changes() == 1;
}

// Handles both the first hello and later ones. A known install keeps its registration id and its
// signed-in user, and just the device text is refreshed; an unknown one gets a new registration id
// and user 0.
std::optional<ServerInstall> ServerDirectory::admit(
    const QString &id, const QString &key, const QString &device)
{
    // The token pattern accepts 8 characters, which is enough for an id, but a key needs 16: a key
    // of 12 characters passes plainToken() and is still refused here.
    if (!plainToken(id) || !plainToken(key) || key.size() < 16)
        return std::nullopt;
    SqliteResult result;
    if (!m_db.run(QStringLiteral(
                      "SELECT InstallID, KeyHash, RegistrationID, DeviceID, UserID FROM Installs "
                      "WHERE InstallID = ?"),
            { id }, &result))
        return std::nullopt;
    // Cut to 100 characters once, so that the stored value and the returned one agree on both
    // paths below.
    const QString device30 = device.left(100);
    if (!result.rows.isEmpty()) {
        const QVariantMap row = result.rows.first();
        if (row.value(QStringLiteral("KeyHash")).toString() != keyHash(key))
            return std::nullopt;
        m_db.run(QStringLiteral("UPDATE Installs SET DeviceID = ? WHERE InstallID = ?"),
            { device30, id });
        // The row was read before the UPDATE and still holds the old device, so the new one is set
        // by hand.
        ServerInstall i = installOf(row);
        i.device = device30;
        return i;
    }
    const QString registration = newRegistration();
    if (!m_db.run(
            QStringLiteral("INSERT INTO Installs (InstallID, KeyHash, RegistrationID, DeviceID) "
                           "VALUES (?, ?, ?, ?)"),
            { id, keyHash(key), registration, device30 }))
        return std::nullopt;
    return ServerInstall { id, registration, device30, 0 };
}

std::optional<ServerInstall> ServerDirectory::install(const QString &id) const
{
    SqliteResult result;
    if (!m_db.run(QStringLiteral("SELECT InstallID, RegistrationID, DeviceID, UserID FROM Installs "
                                 "WHERE InstallID = ?"),
            { id }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    return installOf(result.rows.first());
}

std::optional<ServerInstall> ServerDirectory::installByRegistration(
    const QString &registration) const
{
    SqliteResult result;
    if (registration.isEmpty()
        || !m_db.run(
            QStringLiteral("SELECT InstallID, RegistrationID, DeviceID, UserID FROM Installs "
                           "WHERE RegistrationID = ?"),
            { registration }, &result)
        || result.rows.isEmpty())
        return std::nullopt;
    return installOf(result.rows.first());
}

// False also when the install id is unknown, because then no row changes. A second sign-in simply
// replaces the earlier user, as an install has room for one.
bool ServerDirectory::bindInstall(const QString &install, qint64 user)
{
    return m_db.run(QStringLiteral("UPDATE Installs SET UserID = ? WHERE InstallID = ?"),
               { user, install })
        && m_db.changes() == 1;
}

// Unlike bindInstall(), this does not look at the change count: signing out an install that is
// already signed out, or is unknown, counts as success.
bool ServerDirectory::unbindInstall(const QString &install)
{
    return m_db.run(
        QStringLiteral("UPDATE Installs SET UserID = NULL WHERE InstallID = ?"), { install });
}

// Insertion order comes from the implicit rowid, which the table keeps because its primary key is
// a text. A failed query gives the same empty list as a user without installs.
QList<ServerInstall> ServerDirectory::installsOf(qint64 user) const
{
    QList<ServerInstall> installs;
    SqliteResult result;
    if (!m_db.run(QStringLiteral("SELECT InstallID, RegistrationID, DeviceID, UserID FROM Installs "
                                 "WHERE UserID = ? ORDER BY rowid"),
            { user }, &result))
        return installs;
    for (const QVariantMap &row : result.rows)
        installs.append(installOf(row));
    return installs;
}

// The user comes from the install's own row and never from the claims; these can only turn the
// answer into std::nullopt. A claim left unset is skipped, so an empty Claim just asks who is
// signed in.
std::optional<ServerUser> ServerDirectory::sender(
    const QString &installId, const Claim &claim) const
{
    const std::optional<ServerInstall> at = install(installId);
    if (!at || at->user == 0)
        return std::nullopt;
    std::optional<ServerUser> user = userById(at->user);
    if (!user)
        return std::nullopt;
    // Only the claim needs lower-casing, since addUser() and updateUser() store the address that
    // way.
    if (claim.email && claim.email->trimmed().toLower() != user->email)
        return std::nullopt;
    // Compared as text, so "07" does not pass for user 7.
    if (claim.userId && *claim.userId != user->idText())
        return std::nullopt;
    // Checked against this install, not the user: the registration id of another install of the
    // same user is refused.
    if (claim.registration && *claim.registration != at->registration)
        return std::nullopt;
    return user;
}
