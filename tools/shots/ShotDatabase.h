#pragma once

// A copy of the packaged main database for one shot, in a folder of the
// shots' own: the app's storage points there while the object lives, and
// the connections follow it in and out.

#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <functional>

class ShotDatabase
{
public:
    // fill seeds the copy; false (and no copy) when the packaged database
    // is not beside the tool.
    explicit ShotDatabase(const std::function<void(SqliteConnection &)> &fill)
    {
        static QTemporaryDir folder;
        for (const char *name : { "HOME", "XDG_DATA_HOME" }) {
            m_saved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
            qputenv(name, folder.filePath(QString::fromLatin1(name)).toUtf8());
        }
        DatabaseConnectionManager::destroyInstance();
        const QString seed
            = QCoreApplication::applicationDirPath() + "/../assets/Data/tovraMainDB.sqlite";
        const QString path = DatabaseConnectionManager::mainDatabasePath();
        QFile::remove(path);
        if (!QFile::copy(seed, path))
            return;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        SqliteConnection db;
        if (!db.open(path, SqliteConnection::ReadWrite))
            return;
        fill(db);
        m_ready = true;
    }

    ~ShotDatabase()
    {
        DatabaseConnectionManager::destroyInstance();
        for (const Saved &v : m_saved) {
            if (v.wasSet)
                qputenv(v.name, v.value);
            else
                qunsetenv(v.name);
        }
    }

    ShotDatabase(const ShotDatabase &) = delete;
    ShotDatabase &operator=(const ShotDatabase &) = delete;

    bool isReady() const { return m_ready; }

private:
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
    bool m_ready = false;
};

// A shot database that lives as long as `owner` (the stage), for screens
// that still read while the picture is taken (tiles fetch their thumbnails
// when painted).
class ShotDatabaseHolder : public QObject
{
public:
    ShotDatabaseHolder(QObject *owner, const std::function<void(SqliteConnection &)> &fill)
        : QObject(owner)
        , database(fill)
    {
    }

    ShotDatabase database;
};
