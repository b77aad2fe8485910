#include "com/model/DataModel/DatabaseDAO.h"

#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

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

using namespace DataAccess;

// No toast of its own: a failure at start-up goes to the error dialog.
constexpr Dao kDao = Dao::reportingOnError();

const QString kSelectLaunchCount = QStringLiteral(R"(SELECT * FROM Config WHERE Key = ?)");
const QString kInsertRow
    = QStringLiteral(R"(INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?))");

// Each insert is issued from the answer of the one before; the load follows
// the last. Handlers are tied to no object, as the DAO may be gone by then.
void insertFirstLaunchRow(int step)
{
    if (step == kFirstLaunchRowCount) {
        ConfigDAO().GetConfig();
        return;
    }
    const FirstLaunchRow &row = kFirstLaunchRows[step];
    kDao.write(kInsertRow, { QLatin1String(row.key), QLatin1String(row.value) },
        [step] { insertFirstLaunchRow(step + 1); });
}

} // namespace

bool DatabaseDAO::createTovraAlertDB()
{
    DatabaseConnectionManager *manager = DatabaseConnectionManager::getInstance();
    const auto db = manager->openSyncAlertDatabaseConnection();
    bool created = db && db->isOpen();
    if (created) {
        // One transaction, one sync of the file: a first start waits for it.
        // What was created before a failure is kept, as before.
        const bool batched = db->exec(QStringLiteral("BEGIN"));
        for (const QString &sql : AlertSchema::createStatements()) {
            if (!db->run(sql)) {
                created = false;
                break;
            }
        }
        if (batched && !db->exec(QStringLiteral("COMMIT"))) {
            db->exec(QStringLiteral("ROLLBACK"));
            created = false;
        }
    }
    manager->closeAlertDatabaseConnection();
    return created;
}

void DatabaseDAO::ManageConfig()
{
    kDao.read(
        kSelectLaunchCount, { QStringLiteral("LaunchCount") }, [](QList<QVariantMap> &existing) {
            if (existing.isEmpty())
                insertFirstLaunchRow(0);
            else
                ConfigDAO().GetConfig();
        });
}
