#include "com/model/DataModel/DatabaseDAO.h"

#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"

#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <optional>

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

using namespace DataAccess;

// No toast of its own: a failure at start-up goes to the error dialog.
constexpr Dao kDao = Dao::reportingOnError();

const QString kSelectLaunchCount = QStringLiteral(R"(SELECT * FROM Config WHERE Key = ?)");
const QString kInsertRow
    = QStringLiteral(R"(INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?))");

// The rows in one transaction, one sync of the file: the first screen waits
// for them. A row that cannot be written ends the batch with its error; the
// rows before it are kept, as when each row was written on its own.
bool writeFirstLaunchRows(SqliteConnection &db, SqliteResult &, SqliteError &error)
{
    const bool batched = !db.inTransaction() && db.exec(QStringLiteral("BEGIN"));
    bool written = true;
    for (const FirstLaunchRow &row : kFirstLaunchRows) {
        if (!db.run(kInsertRow, { QLatin1String(row.key), QLatin1String(row.value) })) {
            error = db.error();
            written = false;
            break;
        }
    }
    if (batched && !db.exec(QStringLiteral("COMMIT"))) {
        if (written)
            error = db.error();
        db.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return written;
}

// The alert indexes the file lacks, on tables it has, and the drops of the
// retired ones it still has; none when its schema cannot be read.
std::optional<QStringList> missingAlertIndexes(SqliteConnection &db)
{
    SqliteResult present;
    if (!db.run(QStringLiteral("SELECT type, lower(name) AS name FROM sqlite_master "
                               "WHERE type IN ('table', 'index')"),
            {}, &present))
        return std::nullopt;
    QSet<QString> tables;
    QSet<QString> indexes;
    for (const QVariantMap &row : std::as_const(present.rows)) {
        const QString name = row.value(QStringLiteral("name")).toString();
        (row.value(QStringLiteral("type")).toString() == QLatin1String("table") ? tables : indexes)
            .insert(name);
    }
    static const QRegularExpression named(
        QStringLiteral(R"(^CREATE INDEX IF NOT EXISTS (\w+) ON (\w+))"));
    QStringList missing;
    for (const QString &statement : AlertSchema::indexStatements()) {
        const auto match = named.match(statement);
        if (match.hasMatch() && !indexes.contains(match.captured(1).toLower())
            && tables.contains(match.captured(2).toLower()))
            missing << statement;
    }
    for (const QString &retired : AlertSchema::retiredIndexes()) {
        if (indexes.contains(retired.toLower()))
            missing << QStringLiteral("DROP INDEX IF EXISTS %1").arg(retired);
    }
    // Group message tables, the native side's too.
    static const QRegularExpression groupTable(QStringLiteral(R"(^grp_\d+$)"));
    for (const QString &table : std::as_const(tables)) {
        const QString upper = table.toUpper(); // as the app names it
        if (groupTable.match(table).hasMatch()
            && !indexes.contains(AlertSchema::groupUnreadIndexName(upper).toLower()))
            missing << AlertSchema::groupUnreadIndex(upper);
    }
    return missing;
}

// A failed index is rolled back alone and the others go on.
void createIndexes(SqliteConnection &db, const QStringList &statements)
{
    for (const QString &statement : statements)
        db.exec(statement);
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
        if (created) {
            if (const auto missing = missingAlertIndexes(*db))
                createIndexes(*db, *missing);
        }
        if (batched && !db->exec(QStringLiteral("COMMIT"))) {
            db->exec(QStringLiteral("ROLLBACK"));
            created = false;
        }
    }
    manager->closeAlertDatabaseConnection();
    return created;
}

void DatabaseDAO::indexTovraAlertDB()
{
    const auto db = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!db || !db->isOpen())
        return;
    // A read first: a current file is not write-locked on every start.
    const auto missing = missingAlertIndexes(*db);
    if (!missing || missing->isEmpty())
        return;
    const bool batched = db->exec(QStringLiteral("BEGIN"));
    createIndexes(*db, *missing);
    if (batched && !db->exec(QStringLiteral("COMMIT")))
        db->exec(QStringLiteral("ROLLBACK"));
}

void DatabaseDAO::ManageConfig(std::function<void()> done)
{
    // Every start but the first finds the row, so the load is read right
    // behind it, without a round trip between them: answers come in the
    // order asked, and the count's has decided by the time the load's come.
    // A first launch drops them, writes its rows and loads again; a failed
    // count drops them too. Handlers are tied to no object, as the DAO may
    // be gone by then.
    auto found = std::make_shared<bool>(false);
    kDao.read(
        kSelectLaunchCount, { QStringLiteral("LaunchCount") },
        [found, done](QList<QVariantMap> &existing) {
            *found = !existing.isEmpty();
            if (!*found)
                kDao.task(
                    writeFirstLaunchRows, [done] { ConfigDAO().GetConfig(done); },
                    reportThen(kDao.onError(), done));
        },
        reportThen(kDao.onError(), done));
    ConfigDAO().GetConfigIf([found] { return *found; }, done);
}
