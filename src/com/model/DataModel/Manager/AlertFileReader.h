#pragma once

#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteError.h"

#include <QString>
#include <memory>

// The read-only connection to the alert file that reads off the UI thread go
// through on a worker, kept on that thread between reads for as long as the
// blocking connection it was opened beside is the same: a file closed and
// opened again (or another one) gets a new one.
class AlertFileReader
{
public:
    // On the worker; nullptr with *error when the file does not open.
    static SqliteConnection *beside(
        const std::shared_ptr<SqliteConnection> &held, const QString &path, SqliteError *error)
    {
        thread_local AlertFileReader kept;
        if (kept.m_held != held || kept.m_path != path || !kept.m_db) {
            kept.m_db = std::make_unique<SqliteConnection>();
            kept.m_held = held;
            kept.m_path = path;
            if (!kept.m_db->open(path, SqliteConnection::ReadOnly)
                || !kept.m_db->setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs)) {
                *error = kept.m_db->error();
                kept.m_db.reset();
                kept.m_held.reset();
                return nullptr;
            }
        }
        return kept.m_db.get();
    }

private:
    // Held, so no other connection can come to take its address.
    std::shared_ptr<SqliteConnection> m_held;
    QString m_path;
    std::unique_ptr<SqliteConnection> m_db;
};
