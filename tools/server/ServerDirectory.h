#pragma once

#include <QList>
#include <QString>
#include <optional>

class SqliteConnection;

struct ServerUser
{
    qint64 id = 0;
    QString name;
    QString email; // lower case
    QString passwordHash; // crypto_pwhash_str, never the password
    bool confirmed = false; // a sign-up whose code was entered
    QString status;
    QString dateOfBirth;
    QString phone;
    QString location;
    QString picture; // file name under the user picture folder

    QString idText() const { return QString::number(id); }
};

struct ServerInstall
{
    QString id; // the install's own id (one app folder)
    QString registration; // the push registration id the server gave it
    QString device; // device ids can repeat across installs
    qint64 user = 0; // 0: nobody signed in there
};

// Who the users are and which install is signed in as whom. Every call runs
// on the connection given at construction (inside the core's transaction).
class ServerDirectory
{
public:
    explicit ServerDirectory(SqliteConnection &db)
        : m_db(db)
    {
    }

    static bool createSchema(SqliteConnection &db);

    std::optional<ServerUser> userById(qint64 id) const;
    std::optional<ServerUser> userById(const QString &id) const; // digits only
    std::optional<ServerUser> userByEmail(const QString &email) const; // any case
    // Users whose name contains the text (any case), at most limit of them.
    QList<ServerUser> usersNamed(const QString &text, int limit = 50) const;
    // 0 on failure (the address is taken).
    qint64 addUser(
        const QString &name, const QString &email, const QString &passwordHash, bool confirmed);
    // Writes every field but the id.
    bool updateUser(const ServerUser &user);

    // The install for a hello: known ones must bring their key; an unknown id
    // is registered with the key. std::nullopt: the key is wrong or the id or
    // key is not a plain token.
    std::optional<ServerInstall> admit(
        const QString &install, const QString &key, const QString &device);
    std::optional<ServerInstall> install(const QString &id) const;
    std::optional<ServerInstall> installByRegistration(const QString &registration) const;
    bool bindInstall(const QString &install, qint64 user);
    bool unbindInstall(const QString &install);
    // Installs signed in as the user, oldest first.
    QList<ServerInstall> installsOf(qint64 user) const;

    // The user the install is signed in as, when every given claim names
    // that user: e-mail address (any case), user id, registration id (the
    // install's own). std::nullopt when nobody is signed in there or a
    // claim names someone else.
    struct Claim
    {
        std::optional<QString> email;
        std::optional<QString> userId;
        std::optional<QString> registration;
    };
    std::optional<ServerUser> sender(const QString &install, const Claim &claim) const;

private:
    SqliteConnection &m_db;
};
