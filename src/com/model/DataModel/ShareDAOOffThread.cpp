#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/AlertFileReader.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "com/model/DataModel/ShareDAO.h"
#include "sqlite/SqliteConnection.h"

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
            SqliteConnection *alert = AlertFileReader::beside(held, path, &error);
            return alert
                && SearchRows::read(*alert, sql, params,
                    SearchRows::Form { {}, {}, false, {}, {}, {} }, QTimeZone::utc(), &r.rows,
                    &error);
        },
        nullptr,
        [onRows = std::move(onRows)](SqliteResult r) {
            if (onRows)
                onRows(r.rows);
        },
        [fail](const SqliteError &error) { fail(error.message); });
}
