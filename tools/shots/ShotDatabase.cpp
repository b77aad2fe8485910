#include "ShotDatabase.h"

#include "com/model/DataModel/Manager/DatabaseManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace ShotHome {

bool enter()
{
    static QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QDir root(folder.path());
    qputenv("HOME", QFile::encodeName(root.path()));
    for (const char *name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        qputenv(name, QFile::encodeName(root.filePath(QString::fromLatin1(name))));
    // A server that takes every request and has not answered yet: a picture
    // of a form waiting for the server shows it waiting, and nothing of the
    // tour reaches a server a developer runs.
    static QTcpServer silentServer;
    if (!silentServer.listen(QHostAddress::LocalHost))
        return false;
    QObject::connect(&silentServer, &QTcpServer::newConnection, &silentServer, [] {
        while (QTcpSocket *held = silentServer.nextPendingConnection())
            held->setParent(&silentServer);
    });
    QSettings().setValue(QStringLiteral("server/url"),
        QStringLiteral("ws://127.0.0.1:%1").arg(silentServer.serverPort()));
    return true;
}

void closeDatabases()
{
    DatabaseConnectionManager::getInstance()->settle();
    DatabaseConnectionManager::destroyInstance();
}

// The files as the app's own first start leaves them, made once a run:
// every later shot gets a copy of them, which is much quicker than building
// the alert database's tables again.
QString pristineFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}

bool makePristine(QString *error)
{
    DatabaseManager manager;
    if (!manager.setUpMainDatabase()) {
        *error = manager.errorText();
        return false;
    }
    manager.setUpAlertDatabase();
    closeDatabases();
    const QDir pristine(pristineFolder());
    for (const QString &path : { DatabaseConnectionManager::mainDatabasePath(),
             DatabaseConnectionManager::alertDatabasePath() }) {
        if (!QFile::copy(path, pristine.filePath(QFileInfo(path).fileName()))) {
            *error = QStringLiteral("cannot keep a copy of ") + path;
            return false;
        }
    }
    return true;
}

bool freshDatabases(QString *error)
{
    closeDatabases();
    static bool pristine = false;
    const QDir kept(pristineFolder());
    for (const QString &path : { DatabaseConnectionManager::mainDatabasePath(),
             DatabaseConnectionManager::alertDatabasePath() }) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        if (pristine && !QFile::copy(kept.filePath(QFileInfo(path).fileName()), path)) {
            *error = QStringLiteral("cannot copy the databases to ") + path;
            return false;
        }
    }
    if (!pristine && !(pristine = makePristine(error)))
        return false;
    DatabaseConnectionManager *connections = DatabaseConnectionManager::getInstance();
    connections->openAsyncMainDatabaseConnection();
    connections->openSyncMainDatabaseConnection();
    connections->openSyncAlertDatabaseConnection();
    return true;
}

} // namespace ShotHome
