#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "com/model/DataModel/ShareDAO.h"
#include "sqlite/SqliteConnection.h"

namespace {

// The read-only connection to the alert file that the social reads go
// through on the main connection's worker, kept there between reads for as
// long as the blocking connection it was opened beside is the same: a file
// closed and opened again (or another one) gets a new one.
class OffThreadReader
{
public:
    // On the worker; nullptr with *error when the file does not open.
    static SqliteConnection *beside(
        const std::shared_ptr<SqliteConnection> &held, const QString &path, SqliteError *error)
    {
        thread_local OffThreadReader kept;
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

} // namespace

void ShareDAO::readOffThread(const std::shared_ptr<SqliteConnection> &db, const QString &sql,
    const QVariantList &params, RowsHandler onRows, std::function<void()> failed)
{
    const auto fail = [failed](const QString &text) {
        shareDAOQuery_Error(text);
        if (failed)
            failed();
    };
    if (!db || !db->isOpen()) {
        run(db, sql, {}); // reports the closed connection, as every query does
        if (failed)
            failed();
        return;
    }
    const auto worker = DataAccess::mainConnection();
    if (!worker) {
        fail(QString(DataAccess::NO_CONNECTION));
        return;
    }
    worker->executeTask(
        [held = db, path = db->path(), sql, params](
            SqliteConnection &, SqliteResult &r, SqliteError &error) {
            SqliteConnection *alert = OffThreadReader::beside(held, path, &error);
            return alert
                && SearchRows::read(*alert, sql, params, SearchRows::Form { {}, {}, false, {} },
                    QTimeZone::utc(), &r.rows, &error);
        },
        nullptr,
        [onRows = std::move(onRows)](SqliteResult r) {
            if (onRows)
                onRows(r.rows);
        },
        [fail](const SqliteError &error) { fail(error.message); });
}
