#include "com/model/DataModel/Manager/DatabaseManager.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DatabaseDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SchemaStamp.h"
#include "sqlite/SqliteConnection.h"
#include "storage/StorageLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QXmlStreamReader>
#include <cctype>
#include <iterator>

namespace {

const QString kVersionKey = QStringLiteral("DBVersion");
const QString kMediaFolder = QStringLiteral("tovra");
const QString kBackupFile = QStringLiteral("tovraOLD");
constexpr const char *kNoAlertDatabase = "the alert database is not open";

// The location columns of version 3, as older files lack them.
struct AddedColumn
{
    const char *name;
    const char *definition;
};

constexpr AddedColumn kLocationColumns[] = {
    { "UserID", "Integer NOT NULL Default 0" },
    { "DegLat", "FLOAT NULL" },
    { "DegLng", "FLOAT NULL" },
    { "RadLat", "FLOAT NULL" },
    { "RadLng", "FLOAT NULL" },
    { "SinRadLat", "FLOAT NULL" },
    { "SinRadLng", "FLOAT NULL" },
    { "CosRadLat", "FLOAT NULL" },
    { "CosRadLng", "FLOAT NULL" },
};

// Configuration rows of version 3, added only for a key without a row, so
// a repeated upgrade leaves a choice the user made since in place.
struct ConfigRow
{
    const char *key;
    const char *value;
};

constexpr ConfigRow kVersionThreeRows[] = {
    { "NotebookTitle", "TOVRA Notebook" },
    { "NotebookID", "1" },
    { "AppLaunchScreen", "Homescreen" },
};

// Elements of the legacy token file, in the order the token record takes
// them.
constexpr const char *kLegacyTokenElements[]
    = { "reqTokenKey", "reqTokenSecret", "accTokenKey", "accTokenSecret" };

// Elements of the token file that hold no token (missing, empty or only
// blanks), in file order. A record with any of them could sign no request.
QStringList lackingTokens(const QStringList &tokens)
{
    QStringList lacking;
    for (qsizetype i = 0; i < qsizetype(std::size(kLegacyTokenElements)); ++i) {
        if (tokens.value(i).trimmed().isEmpty())
            lacking << QLatin1String(kLegacyTokenElements[i]);
    }
    return lacking;
}

void toastError(const QString &text)
{
    ToastNotification::ShowToastMessage(DatabaseManager::ERROR_PREFIX + text);
}

bool hasColumn(SqliteConnection &db, const QString &table, const QString &column)
{
    SqliteResult r;
    return db.run(
               QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
               { table, column }, &r)
        && !r.rows.isEmpty();
}

// Adds the column unless the table has it already. False with the
// connection's error when the ALTER fails.
bool addColumnIfMissing(
    SqliteConnection &db, const QString &table, const char *name, const char *definition)
{
    if (hasColumn(db, table, QLatin1String(name)))
        return true;
    // Identifiers come from the fixed lists above, never from data.
    return db.exec(QStringLiteral("alter table %1 add column %2 %3")
                       .arg(table, QLatin1String(name), QLatin1String(definition)));
}

// A copy of the main database for the user's shared storage: every secret an
// old version left in it is wiped, free pages included, before it gets its
// name.
bool cleanBackup(const QString &path)
{
    SqliteConnection db;
    if (!db.open(path, SqliteConnection::ReadWrite))
        return false;
    SqliteResult tables;
    if (!db.run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND lower(name) IN ('dropboxinfo', 'config')"),
            {}, &tables))
        return false;
    QStringList present;
    for (const QVariantMap &row : std::as_const(tables.rows))
        present << row.value(QStringLiteral("name")).toString().toLower();
    if (!db.exec(QStringLiteral("PRAGMA secure_delete = ON")))
        return false;
    if (present.contains(QStringLiteral("dropboxinfo"))
        && !db.exec(QStringLiteral("DELETE FROM DropboxInfo")))
        return false;
    if (present.contains(QStringLiteral("config"))
        && !db.run(
            QStringLiteral("DELETE FROM Config WHERE Key = ?"), { ConfigDAO::REGISTER_PASSWORD }))
        return false;
    return db.exec(QStringLiteral("VACUUM"));
}

// An index statement of the packaged schema, to run where the index is missing.
struct SchemaIndex
{
    QString name;
    QString table;
    QString statement; // CREATE INDEX IF NOT EXISTS ...
};

// The index statements of the schema text as the seed is written: whole
// comment lines, statements ending at ';'.
QList<SchemaIndex> schemaIndexes(const QByteArray &schema)
{
    QByteArray text;
    text.reserve(schema.size());
    for (qsizetype at = 0; at < schema.size();) {
        qsizetype end = schema.indexOf('\n', at);
        if (end < 0)
            end = schema.size();
        const QByteArrayView line = QByteArrayView(schema).sliced(at, end - at);
        if (!line.trimmed().startsWith("--")) {
            text += line;
            text += '\n';
        }
        at = end + 1;
    }
    QList<SchemaIndex> found;
    for (const QByteArray &chunk : text.split(';')) {
        const QByteArray statement = chunk.trimmed();
        // CREATE [UNIQUE] INDEX <name> ON <table>, each word after blanks.
        qsizetype at = 0;
        const auto word = [&] {
            const qsizetype blanksFrom = at;
            while (at < statement.size() && std::isspace(uchar(statement[at])))
                ++at;
            // Every word but the first follows at least one blank.
            if (blanksFrom > 0 && at == blanksFrom)
                return QByteArrayView();
            const qsizetype from = at;
            while (at < statement.size()
                && (std::isalnum(uchar(statement[at])) || statement[at] == '_'))
                ++at;
            return QByteArrayView(statement).sliced(from, at - from);
        };
        const auto is = [](QByteArrayView w, const char *keyword) {
            return QLatin1StringView(w.data(), w.size())
                       .compare(QLatin1StringView(keyword), Qt::CaseInsensitive)
                == 0;
        };
        if (!is(word(), "CREATE"))
            continue;
        QByteArrayView kind = word();
        if (is(kind, "UNIQUE"))
            kind = word();
        if (!is(kind, "INDEX"))
            continue;
        const qsizetype afterIndex = at;
        const QByteArrayView name = word();
        if (name.isEmpty() || !is(word(), "ON"))
            continue;
        const QByteArrayView table = word();
        if (table.isEmpty())
            continue;
        found.append({ QString::fromLatin1(name.data(), name.size()),
            QString::fromLatin1(table.data(), table.size()),
            QString::fromUtf8(statement.first(afterIndex)) + QStringLiteral(" IF NOT EXISTS")
                + QString::fromUtf8(statement.sliced(afterIndex)) });
    }
    return found;
}

} // namespace

DatabaseManager::DatabaseManager() = default;
DatabaseManager::~DatabaseManager() = default;

bool DatabaseManager::checkDBCreated(const QString &file)
{
    return QFileInfo::exists(file);
}

QString DatabaseManager::packagedDatabasePath()
{
    return QStringLiteral(":/assets/Data/tovraMainDB.sqlite");
}

QString DatabaseManager::backupFilePath()
{
    return QDir(StorageLocations::externalStorageRoot())
        .filePath(kMediaFolder + u'/' + kBackupFile);
}

bool DatabaseManager::setUpMainDatabase()
{
    m_error.clear();
    const QString target = DatabaseConnectionManager::mainDatabasePath();
    QFile source(packagedDatabasePath());
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    // QSaveFile writes a temporary file beside the target and renames it
    // over the target on commit: a crash leaves the old state, never a part.
    QSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly))
        return fail(copy.errorString());
    const QByteArray bytes = source.readAll();
    if (bytes.isEmpty() || copy.write(bytes) != bytes.size()) {
        const QString why = bytes.isEmpty() ? QStringLiteral("the packaged database is empty")
                                            : copy.errorString();
        copy.cancelWriting();
        return fail(why);
    }
    // A journal left by a file that is no longer there would be replayed
    // into the new one.
    QFile::remove(target + QStringLiteral("-journal"));
    if (!copy.commit())
        return fail(copy.errorString());
    return true;
}

bool DatabaseManager::fail(const QString &text)
{
    m_error = ERROR_PREFIX + text;
    return false;
}

void DatabaseManager::setUpAlertDatabase()
{
    DatabaseDAO().createTovraAlertDB();
}

bool DatabaseManager::openPrivateConnection()
{
    const QString path = DatabaseConnectionManager::mainDatabasePath();
    // An empty file holds nothing to upgrade or lose: it is what an
    // interrupted copy leaves, and gets the packaged database.
    const QFileInfo file(path);
    if (file.exists() && file.size() == 0) {
        if (!setUpMainDatabase())
            return false;
        AppModel::getInstance().isNewBuild = true;
    }
    m_db = std::make_shared<SqliteConnection>();
    if (!m_db->open(path, SqliteConnection::ReadWrite))
        return fail(m_db->errorText());
    // The worker's connection may be reading the schema when the upgrade
    // commits.
    m_db->setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
    return true;
}

bool DatabaseManager::AlterTable()
{
    m_error.clear();
    if (!openPrivateConnection())
        return false;
    if (const StampedCheck stamped = stampedOn(*m_db); stamped.outcome != StampedCheck::Unchecked) {
        m_error = stamped.error;
        return stamped.outcome == StampedCheck::Current;
    }
    const QByteArray schema = packagedSchema();
    SqliteResult version;
    if (!m_db->run(
            QStringLiteral("Select * From Config where Key = ?"), { kVersionKey }, &version)) {
        // Not a database of ours (or not a database): leave it as it is.
        return fail(m_db->errorText());
    }
    const bool recorded = !version.rows.isEmpty();
    const int from = recorded
        ? ConfigDAO::wholeNumber(version.rows.first().value(QStringLiteral("Value")).toString())
        : 0;
    if (recorded && from >= currentDBVersion) {
        if (addMissingIndexes(schema))
            stampSchema();
        return true;
    }

    const bool fullBuild = !recorded || from < 3;
    const bool locationColumns = from <= 3;
    if (recorded && from <= 3)
        writeBackup();
    // The main database's part of the upgrade is one transaction: a step
    // that ends the chain takes back what the steps before it changed, so
    // the user's file is either upgraded or exactly as it was. The alert
    // database only gains tables that the next attempt finds in place.
    if (!m_db->exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(m_db->errorText());
    if (locationColumns)
        addLocationColumns();
    // Every path ends with the group tables: the chats expect them, and a
    // file recorded at 5 is never upgraded again.
    const bool upgraded
        = (!fullBuild || addVersionThreeContent()) && addGroupTables() && recordCurrentVersion();
    if (!upgraded) {
        m_db->exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    const bool indexed = addMissingIndexes(schema);
    if (!m_db->exec(QStringLiteral("COMMIT"))) {
        const QString why = m_db->errorText();
        m_db->exec(QStringLiteral("ROLLBACK"));
        return fail(why);
    }
    if (indexed)
        stampSchema();
    if (locationColumns)
        AppModel::getInstance().isNewBuild = true;
    if (fullBuild && QFileInfo::exists(ConfigDAO::legacyTokenFilePath()))
        QTimer::singleShot(0, QCoreApplication::instance(), &DatabaseManager::importLegacyTokens);
    return true;
}

DatabaseManager::StampedCheck DatabaseManager::stampedOn(SqliteConnection &db)
{
    // A file this build checked whole, whose schema nobody changed since,
    // has nothing to upgrade or add; any doubt takes the whole check.
    if (!SchemaStamp::holds(db, packagedSchemaDigest(), currentDBVersion))
        return {};
    // A schema damaged on disk keeps its stamp: read it here, where a fault
    // stops the start with its error, not at the first list.
    if (!db.run(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 0")))
        return { StampedCheck::Faulty, ERROR_PREFIX + db.errorText() };
    return { StampedCheck::Current, {} };
}

DatabaseManager::StampedCheck DatabaseManager::checkStamped()
{
    const QString path = DatabaseConnectionManager::mainDatabasePath();
    // No file, or an empty one, is AlterTable()'s to set up; nothing here
    // may create one.
    if (QFileInfo(path).size() <= 0)
        return {};
    SqliteConnection db;
    if (!db.open(path, SqliteConnection::ReadWrite))
        return {};
    db.setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
    return stampedOn(db);
}

void DatabaseManager::writeBackup()
{
    // Ignored when it fails: the backup is a courtesy, the upgrade goes on.
    const QString target = backupFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    const bool ok = QFile::copy(DatabaseConnectionManager::mainDatabasePath(), part)
        && QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner) && cleanBackup(part);
    QFile::remove(part + QStringLiteral("-journal"));
    if (!ok) {
        QFile::remove(part);
        return;
    }
    QFile::remove(target);
    if (!QFile::rename(part, target))
        QFile::remove(part);
}

void DatabaseManager::addLocationColumns()
{
    for (const AddedColumn &c : kLocationColumns) {
        if (!addColumnIfMissing(*m_db, QStringLiteral("Location"), c.name, c.definition)) {
            toastError(m_db->errorText());
            return;
        }
    }
}

bool DatabaseManager::addVersionThreeContent()
{
    if (!addColumnIfMissing(
            *m_db, QStringLiteral("NoteAttachment"), "ServerFileID", "Integer Default 0"))
        toastError(m_db->errorText()); // and the chain goes on

    const auto alert = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!alert)
        return fail(QLatin1String(kNoAlertDatabase));
    if (!alert->run(AlertSchema::phoneBook())
        || !alert->run(AlertSchema::tovraContactsWithShortPhoneNo())
        || !alert->run(AlertSchema::tovraInvitesRequests()))
        return fail(alert->errorText());

    const QDateTime now = Clock::nowUtc();
    if (!m_db->run(QStringLiteral(
                       "INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted, "
                       "LastModifiedDateTime, CreatedDateTime) SELECT ?, 1, ?, 0, ?, ?, ? "
                       "WHERE NOT EXISTS (SELECT 1 FROM Notebook WHERE UBookID = ?)"),
            { QStringLiteral("2"), QStringLiteral("Shared Notebook"), false, now, now,
                QStringLiteral("2") }))
        return fail(m_db->errorText());
    for (const ConfigRow &row : kVersionThreeRows) {
        const QString key = QLatin1String(row.key);
        if (!m_db->run(QStringLiteral("INSERT INTO Config (UserID, Key, Value) SELECT 1, ?, ? "
                                      "WHERE NOT EXISTS (SELECT 1 FROM Config WHERE Key = ?)"),
                { key, QLatin1String(row.value), key }))
            return fail(m_db->errorText());
    }
    return true;
}

bool DatabaseManager::addGroupTables()
{
    const auto alert = DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    if (!alert)
        return fail(QLatin1String(kNoAlertDatabase));
    if (!alert->run(AlertSchema::broadcastGroupWithCreatorEmail())
        || !alert->run(AlertSchema::groupUserWithoutGuid())
        || !alert->run(AlertSchema::broadcastMessageWithoutType()))
        return fail(alert->errorText());
    return true;
}

bool DatabaseManager::recordCurrentVersion()
{
    const QString version = QString::number(currentDBVersion);
    SqliteResult updated;
    if (!m_db->run(QStringLiteral("UPDATE Config SET Value = ? WHERE Key = ?"),
            { version, kVersionKey }, &updated))
        return fail(m_db->errorText());
    if (updated.changes == 0
        && !m_db->run(QStringLiteral("INSERT INTO Config (UserID, Key, Value) VALUES (1, ?, ?)"),
            { kVersionKey, version }))
        return fail(m_db->errorText());
    return true;
}

QByteArray DatabaseManager::packagedSchema()
{
    QFile schema(QStringLiteral(":/assets/Data/seed/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        toastError(schema.errorString());
        return {};
    }
    return schema.readAll();
}

QByteArrayView DatabaseManager::packagedSchemaDigest()
{
    return TOVRA_SCHEMA_SHA1;
}

// Ignored when it fails: the next start checks the file whole again.
void DatabaseManager::stampSchema()
{
    SchemaStamp::write(*m_db, packagedSchemaDigest(), currentDBVersion);
}

// The packaged schema's indexes, each made only where the file lacks it: a
// file created or upgraded by an earlier build would otherwise scan whole
// tables where the listings and the alarm refresh expect an index. Runs once
// the file has every column the indexes name.
bool DatabaseManager::addMissingIndexes(const QByteArray &schema)
{
    if (schema.isEmpty())
        return false;
    // One look at what the file has: a CREATE INDEX IF NOT EXISTS on a
    // current file would still write-lock it.
    SqliteResult present;
    if (!m_db->run(QStringLiteral("SELECT type, lower(name) AS name FROM sqlite_master "
                                  "WHERE type IN ('table', 'index')"),
            {}, &present)) {
        toastError(m_db->errorText());
        return false;
    }
    QSet<QString> tables;
    QSet<QString> indexes;
    for (const QVariantMap &row : std::as_const(present.rows)) {
        const QString name = row.value(QStringLiteral("name")).toString();
        (row.value(QStringLiteral("type")).toString() == QLatin1String("table") ? tables : indexes)
            .insert(name);
    }
    for (const SchemaIndex &index : schemaIndexes(schema)) {
        if (indexes.contains(index.name.toLower()))
            continue;
        // A table the file lacks was reported by the step that needed it.
        if (!tables.contains(index.table.toLower()))
            continue;
        if (!m_db->exec(index.statement)) {
            toastError(m_db->errorText());
            return false;
        }
    }
    return true;
}

void DatabaseManager::importLegacyTokens()
{
    const QString path = ConfigDAO::legacyTokenFilePath();
    if (!QFileInfo::exists(path))
        return;
    QStringList tokens;
    QString error;
    if (!readLegacyTokenFile(path, &tokens, &error)) {
        // The file stays: nothing of the tokens is lost to a bad read.
        toastError(error);
        return;
    }
    // An incomplete set would mark Dropbox linked with a record that signs
    // nothing, and the file would go: refuse it as a bad file.
    if (const QStringList lacking = lackingTokens(tokens); !lacking.isEmpty()) {
        toastError(
            QStringLiteral("the token file lacks %1").arg(lacking.join(QLatin1String(", "))));
        return;
    }
    // Stores them, marks Dropbox as linked and deletes the file once stored.
    ConfigDAO().insertDropboxKeyInfo(
        tokens.value(0), tokens.value(1), tokens.value(2), tokens.value(3));
}

bool DatabaseManager::readLegacyTokenFile(const QString &path, QStringList *tokens, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QStringList found(std::size(kLegacyTokenElements));
    QXmlStreamReader xml(&file);
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            *error = QStringLiteral("the token file declares a document type");
            return false;
        case QXmlStreamReader::EntityReference:
            *error = QStringLiteral("the token file refers to an entity");
            return false;
        case QXmlStreamReader::StartElement:
            ++depth;
            // The tokens are the children of the document element.
            if (depth == 2) {
                const auto name = xml.name();
                for (int i = 0; i < found.size(); ++i) {
                    if (name == QLatin1String(kLegacyTokenElements[i])) {
                        found[i] = xml.readElementText(QXmlStreamReader::SkipChildElements);
                        --depth; // readElementText consumed the end element
                        break;
                    }
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        // The reader's own text may quote the document: say only where.
        *error
            = QStringLiteral("the token file is not well-formed (line %1)").arg(xml.lineNumber());
        return false;
    }
    *tokens = found;
    return true;
}
