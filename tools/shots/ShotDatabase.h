#pragma once

// The databases every shot is drawn on: before each shot the tour puts a
// fresh copy of the app's packaged main database and a new alert database
// into a scratch home of the tour's own (freshDatabases()), as a first start
// does, and opens the app's connections on them. A shot that needs more
// rows than the sample notes adds them with a ShotDatabase.

#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "sqlite/SqliteConnection.h"

#include <QObject>
#include <QString>
#include <functional>

namespace ShotHome {

// Points HOME and the XDG folders at a scratch folder for the rest of the
// run, and the app's server address at a loopback server that takes every
// request and never answers; false when either cannot be made.
bool enter();
// Shuts the connections of the last shot, then copies the packaged main
// database, creates the alert database and opens the connections; false,
// with the reason, when the app's own set-up fails.
bool freshDatabases(QString *error);
// Lets the writes still queued run to their end and shuts the connections.
void closeDatabases();

} // namespace ShotHome

class ShotDatabase
{
public:
    // fill adds the shot's rows to the shot's main database; false (and
    // nothing added) when it cannot be opened.
    explicit ShotDatabase(const std::function<void(SqliteConnection &)> &fill)
    {
        SqliteConnection db;
        if (!db.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadWrite)
            || !DatabaseConnectionManager::applyConnectionSettings(
                db, DatabaseConnectionManager::kBusyTimeoutMs))
            return;
        fill(db);
        m_ready = true;
    }

    ShotDatabase(const ShotDatabase &) = delete;
    ShotDatabase &operator=(const ShotDatabase &) = delete;

    bool isReady() const { return m_ready; }

private:
    bool m_ready = false;
};

// A shot database made with the stage (`owner`), for shots that arrange
// their rows as they open the screen.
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
