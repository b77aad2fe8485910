#pragma once

#include "ServerDirectory.h"
#include "ServerFiles.h"
#include "ServerModule.h"
#include "sqlite/SqliteConnection.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// A push as it waits in the Pushes table for one install.
struct StoredPush
{
    qint64 id = 0;
    QString install;
    QString text;
    QJsonArray rows;
    QString notice;
    QString noticeText;
    QString noticeKind;
};

// The server's state and its one way of changing it: every request runs in
// one transaction with the module that takes it, and the pushes it makes are
// stored in that same transaction, one row per receiving install. So a reply
// only ever follows committed effects, and whatever was committed is either
// acknowledged or still waiting after a crash.
//
// Everything runs on the caller's thread on one connection; the transport
// calls in from its event loop, so requests never interleave.
class ServerCore
{
public:
    // The database file inside the data folder.
    static constexpr QLatin1StringView DatabaseName { "tovra_server.sqlite" };

    explicit ServerCore(const QString &dataFolder);
    ~ServerCore();
    ServerCore(const ServerCore &) = delete;
    ServerCore &operator=(const ServerCore &) = delete;

    // Modules are asked in the order they were added; add them before open().
    void addModule(std::unique_ptr<ServerModule> module);
    // Creates the folder and the database, every table the modules need.
    bool open();
    QString errorText() const { return m_error; }
    QString dataFolder() const { return m_dataFolder; }

    // Where mailed codes go once their request has committed (one line each);
    // stdout unless set.
    void setMailPrinter(std::function<void(const QString &line)> printer);

    struct Result
    {
        QString reply; // empty: nothing goes back to the sender
        QJsonArray rows;
        QStringList pushedInstalls; // installs that have new pushes waiting
    };
    Result handle(const ServerRequest &request);

    // The install's waiting pushes, oldest first.
    QList<StoredPush> pendingPushes(const QString &install, qint64 afterId = 0);
    // Drops a push the install has committed; only its own.
    bool acknowledge(const QString &install, qint64 pushId);
    // Many acknowledgements in one commit; how many pushes went.
    int acknowledge(const QList<std::pair<QString, qint64>> &acks);

    // Outside handle(): each call commits on its own.
    SqliteConnection &db() { return m_db; }
    ServerDirectory &directory() { return *m_directory; }
    ServerFiles &files() { return *m_files; }

private:
    class Context;
    bool storePushes(const QList<ServerPush> &pushes, QStringList *installs);

    QString m_dataFolder;
    QString m_error;
    SqliteConnection m_db;
    std::unique_ptr<ServerDirectory> m_directory;
    std::unique_ptr<ServerFiles> m_files;
    std::vector<std::unique_ptr<ServerModule>> m_modules;
    std::function<void(const QString &)> m_printMail;
};
