#include "com/model/DataModel/DatabaseDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include <functional>
#include <iterator>

namespace {

struct FirstLaunchRow
{
    const char *key;
    const char *value;
};

// Written once, when the configuration holds no launch count yet.
constexpr FirstLaunchRow kFirstLaunchRows[] = {
    { "LaunchCount", "0" },
    { "DoRating", "true" },
    { "AppRated", "false" },
    { "RatingAt", "5" },
};
constexpr int kFirstLaunchRowCount = int(std::size(kFirstLaunchRows));

const QString kSelectLaunchCount = QStringLiteral("SELECT * FROM Config where KEY = ?");
const QString kInsertRow
    = QStringLiteral("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)");

void broadcastError(const QString &text)
{
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { text });
}

// Fetched at every step rather than held by the handlers: a connection must
// not keep itself alive through the answers it still owes.
void run(
    const QString &sql, const QVariantList &params, std::function<void(const SqliteResult &)> done)
{
    const auto conn = DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
    if (!conn) {
        broadcastError(QStringLiteral("the main database is not open"));
        return;
    }
    conn->execute(sql, params, nullptr, std::move(done),
        [](const SqliteError &e) { broadcastError(e.message); });
}

// Each insert is issued from the answer of the one before; the load follows
// the last. Handlers are tied to no object, as the DAO may be gone by then.
void insertFirstLaunchRow(int step)
{
    if (step == kFirstLaunchRowCount) {
        ConfigDAO().GetConfig();
        return;
    }
    const FirstLaunchRow &row = kFirstLaunchRows[step];
    run(kInsertRow, { QLatin1String(row.key), QLatin1String(row.value) },
        [step](const SqliteResult &) { insertFirstLaunchRow(step + 1); });
}

} // namespace

bool DatabaseDAO::createTovraAlertDB()
{
    DatabaseConnectionManager *manager = DatabaseConnectionManager::getInstance();
    const auto db = manager->openSyncAlertDatabaseConnection();
    bool created = db && db->isOpen();
    if (created) {
        for (const QString &sql : AlertSchema::createStatements()) {
            if (!db->run(sql)) {
                created = false;
                break;
            }
        }
    }
    manager->closeAlertDatabaseConnection();
    return created;
}

void DatabaseDAO::ManageConfig()
{
    run(kSelectLaunchCount, { QStringLiteral("LaunchCount") }, [](const SqliteResult &existing) {
        if (existing.rows.isEmpty())
            insertFirstLaunchRow(0);
        else
            ConfigDAO().GetConfig();
    });
}
