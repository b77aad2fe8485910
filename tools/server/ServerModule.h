#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

class SqliteConnection;
class ServerDirectory;
class ServerFiles;

// One request as it came off an install's socket.
struct ServerRequest
{
    QString install; // the install that sent it (signed in or not)
    QString call; // "Register", "SendMessage" or "GroupMessage"
    QString text;
    QStringList fields; // text split at "^"

    static ServerRequest of(const QString &install, const QString &call, const QString &text);

    // The command word: the first field of "Register" and "GroupMessage",
    // the ninth (the message type) of "SendMessage"; "" when missing.
    QString verb() const;
    // Field i, or "" past the end.
    QString field(qsizetype i) const;
};

// A notice for other installs, stored before the reply goes out and kept per
// install until that install acknowledges it.
struct ServerPush
{
    qint64 user = 0; // every install signed in as this user...
    QString install; // ...or this one install only (user 0)
    QString exceptInstall; // never this install (the sender's own)
    QString text;
    QJsonArray rows; // AlertRowOps committed by the receiving install first
    // Optional: a click on the window's notice sends `notice` ("MESSAGE^from^name",
    // "RETRIEVE_SHARED_NOTE", "OPEN_GROUP^gid", ...); the strip shows `noticeText`.
    QString notice;
    QString noticeText;
    QString noticeKind; // what "clearNotification" names: "MESSAGE", "SHARED_NOTE", ...
};

struct ServerOutcome
{
    QString reply; // the reply text; empty: the request gets no reply
    QJsonArray rows; // AlertRowOps committed on the sender's install before the reply
    QList<ServerPush> pushes;
    // Nothing of the handler's database changes is kept: the core rolls back
    // and sends the reply alone (refusals, failed multi-recipient sends).
    bool rollback = false;

    static ServerOutcome replyWith(const QString &text, const QJsonArray &rows = {});
    // A refusal: "ERROR" or a text of the caller's that contains it; rolled back.
    static ServerOutcome error(const QString &text = QStringLiteral("ERROR"));
};

// What a module may use while it handles one request. The core opens a
// transaction around handle(): effects, pushes and the reply commit together.
class ServerContext
{
public:
    virtual ~ServerContext() = default;
    virtual SqliteConnection &db() = 0;
    virtual ServerDirectory &directory() = 0;
    virtual ServerFiles &files() = 0;
    virtual QDateTime now() const = 0;
    // The server's own folder (pictures under it, see ServerFiles).
    virtual QString dataFolder() const = 0;
    // Sign-up and reset codes "sent by mail": printed and kept in Outbox.
    virtual void mail(const QString &to, const QString &subject, const QString &body) = 0;
};

// Text a user typed, made fit for a reply field: "^" (and, for the profile
// record, "^@") turned into look-alikes, and every reply word the caller
// tests before this reply's own broken by a word joiner (U+2060), so a name
// such as "ERROR" cannot make the reply read as another.
namespace ServerText {
QString field(const QString &userText, const QStringList &wordsTestedEarlier = {});
}

// One family of verbs (accounts, buddies, messages, groups, ...).
class ServerModule
{
public:
    virtual ~ServerModule() = default;
    virtual QString name() const = 0;
    // Creates the module's tables when missing; false on a database failure.
    virtual bool createSchema(SqliteConnection &db) = 0;
    virtual bool handles(const ServerRequest &request) const = 0;
    virtual ServerOutcome handle(const ServerRequest &request, ServerContext &context) = 0;
};
