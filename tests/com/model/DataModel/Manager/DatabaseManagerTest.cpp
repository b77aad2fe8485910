/*
 * Puts DatabaseManager to work on real SQLite files and then reads back what it left: the main and
 * alert databases, the backup, the legacy token file, the toasts and the flags on AppModel. A test
 * describes an old file with OldFile, buildMainDatabase makes it from the current schema, and
 * AlterTable is then called as a start of the app would. Outcomes are compared with the packaged
 * seed database, by names, by schema text or byte for byte. Legacy tokens are taken later from the
 * event loop, so those tests must wait after AlterTable has returned.
 */
#include "com/model/DataModel/Manager/DatabaseManager.h"

#include "clock/Clock.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "sqlite/SchemaStamp.h"
#include "storage/StorageLocations.h"
#include "support/AppDatabaseFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Old databases are made here from the current schema text, with what the
// upgrade adds taken away again.
const char *const kVersionThreeColumns[] = { "UserID", "DegLat", "DegLng", "RadLat", "RadLng",
    "SinRadLat", "SinRadLng", "CosRadLat", "CosRadLng" };

// A failed open is recorded and the text comes back empty. EXPECT is used because GoogleTest's
// ASSERT macros need a function that returns void.
QString readText(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return QString::fromUtf8(f.readAll());
}

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// has to check for existence as well.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QFile is closed when the function returns, so the bytes are on file before the caller's next
// statement. A failed ASSERT leaves this function, not the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The defaults describe the oldest kind of file: none of the nine Location columns, no
// ServerFileID, no second notebook and no version row. Each setter returns the object itself, so a
// case can be written as one chained expression and handed straight to buildMainDatabase.
struct OldFile
{
    // Must stay within 0 to 9, because 9 minus this value is used as an index into
    // kVersionThreeColumns.
    int missingLocationColumns = 9; // the last n of the nine
    bool hasServerFileId = false;
    bool hasSharedNotebook = false;
    QString version; // empty: no "DBVersion" row
    // Run last and in the order given, so a statement may drop a table or add a trigger without
    // upsetting the rows inserted before it.
    QStringList extraSql;

    OldFile &at(const char *v)
    {
        version = QLatin1String(v);
        return *this;
    }
    OldFile &missing(int locationColumns)
    {
        missingLocationColumns = locationColumns;
        return *this;
    }
    // What version 3 brought besides the location columns.
    OldFile &withVersionThreeContent()
    {
        hasServerFileId = true;
        hasSharedNotebook = true;
        return *this;
    }
    OldFile &plus(const QString &sql)
    {
        extraSql << sql;
        return *this;
    }
};

// The connection lives for this one call, so none is held here when DatabaseManager opens the same
// file afterwards.
void execOn(const QString &file, const QString &sql)
{
    SqliteConnection db;
    ASSERT_TRUE(db.open(file));
    ASSERT_TRUE(db.exec(sql)) << qPrintable(db.errorText());
}

// Any earlier file is removed first, so a test may call this after placing the seed or after
// another build. Columns are dropped before rows go in, and the rows name just the columns that
// each kind of old file has.
void buildMainDatabase(const OldFile &old)
{
    const QString path = DatabaseConnectionManager::mainDatabasePath();
    QFile::remove(path);
    SqliteConnection db;
    ASSERT_TRUE(db.open(path));
    // A failed ASSERT leaves the lambda alone: the test is marked as failed, but the statements
    // after it still run.
    auto exec
        = [&](const QString &sql) { ASSERT_TRUE(db.exec(sql)) << qPrintable(db.errorText()); };
    // SQLite takes a new page size without a VACUUM only while the database is still empty, so
    // this has to come before the schema.
    exec("PRAGMA page_size = 2048");
    exec(readText(TOVRA_SOURCE_DIR "/assets/Data/seed/schema.sql"));
    // With 9 missing the loop starts at 0 and drops all nine. With 6 it starts at 3, so UserID,
    // DegLat and DegLng stay and RadLat to CosRadLng go. With 0 it does not run.
    for (int i = 9 - old.missingLocationColumns; i < 9; ++i)
        exec(QStringLiteral("ALTER TABLE Location DROP COLUMN %1").arg(kVersionThreeColumns[i]));
    if (!old.hasServerFileId)
        exec("ALTER TABLE NoteAttachment DROP COLUMN ServerFileID");
    exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted) "
         "VALUES ('1', 1, 'TOVRA Notebook', 1, 0)");
    // isSynced is 1 here, while the row an upgrade adds has 0, so a test can tell a kept row from
    // a new one.
    if (old.hasSharedNotebook)
        exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted) "
             "VALUES ('2', 1, 'Shared Notebook', 1, 0)");
    exec("INSERT INTO Notes (UNoteID, NoteTitle, isSynced, isDeleted) "
         "VALUES ('dev-N1', 'Groceries', 1, 0)");
    exec("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, AttachmentTitle) "
         "VALUES ('dev-A1', 'dev-N1', 'QuickNote', 'milk, eggs')");
    // UserID is not given, so what an upgraded file shows for it is the column's default, whether
    // the column was there already or was added later.
    exec("INSERT INTO Location (ULocationID, LocationName) VALUES ('dev-L1', 'Home')");
    exec("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'LaunchCount', '12')");
    // Without a version the row is left out altogether, which is a different case from a row with
    // an empty value.
    if (!old.version.isEmpty())
        exec(QStringLiteral("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'DBVersion', '%1')")
                 .arg(old.version));
    for (const QString &sql : old.extraSql)
        exec(sql);
}

// Table name -> its column names, both lower-cased (SQLite ignores case).
QMap<QString, QSet<QString>> schemaOf(const QString &file)
{
    // Collects names alone, as sets. Column order, types and indexes play no part, so columns that
    // ALTER TABLE put at the end of an old table still match the packaged schema.
    SqliteConnection db;
    EXPECT_TRUE(db.open(file, SqliteConnection::ReadOnly));
    SqliteResult tables;
    // SQLite's internal tables are left out, since some of them appear through use or statistics
    // and say nothing about the schema.
    EXPECT_TRUE(db.run("SELECT name FROM sqlite_master WHERE type = 'table' "
                       "AND name NOT LIKE 'sqlite_%'",
        {}, &tables));
    QMap<QString, QSet<QString>> out;
    for (const QVariantMap &t : std::as_const(tables.rows)) {
        const QString name = t.value("name").toString();
        SqliteResult cols;
        EXPECT_TRUE(db.run("SELECT name FROM pragma_table_info(?)", { name }, &cols));
        QSet<QString> set;
        for (const QVariantMap &c : std::as_const(cols.rows))
            set.insert(c.value("name").toString().toLower());
        out.insert(name.toLower(), set);
    }
    return out;
}

class DatabaseManagerTest : public AppDatabaseFixture
{
protected:
    // AppModel is a singleton, so the flags that DatabaseManager sets can be read here without
    // being passed around.
    AppModel &model = AppModel::getInstance();

    // Joins the values of all matching rows. A second version row would give something like "3,5"
    // and no row gives an empty text, so a comparison with "5" also proves that there is exactly
    // one row.
    static QString version() { return valuesOf("DBVersion").join(u','); }
    // A missing alert file gives an empty list without being opened. Otherwise the names come in
    // order of creation, which some tests compare.
    static QStringList alertTables()
    {
        QStringList out;
        if (!QFile::exists(alertPath()))
            return out;
        for (const QVariantMap &row : sql(alertPath(),
                 "SELECT name FROM sqlite_master WHERE type = 'table' "
                 "AND name NOT LIKE 'sqlite_%' ORDER BY rowid")
                                          .rows)
            out << row.value("name").toString();
        return out;
    }
    // Each entry is name and declared type, such as "PhoneNo VARCHAR(12)". An unknown table gives
    // no rows and so an empty list.
    static QStringList alertColumns(const QString &table)
    {
        QStringList out;
        for (const QVariantMap &c :
            sql(alertPath(), "SELECT name, type FROM pragma_table_info(?)", { table }).rows)
            out << c.value("name").toString() + u' ' + c.value("type").toString();
        return out;
    }
    static void writeTokenFile(const QByteArray &xml)
    {
        writeBytes(ConfigDAO::legacyTokenFilePath(), xml);
    }
};

// --- Putting the packaged database in place -------------------------------------

TEST_F(DatabaseManagerTest, FirstStartCopiesThePackagedDatabaseWhole)
{
    const QString main = mainPath();
    EXPECT_FALSE(DatabaseManager::checkDBCreated(main));
    // SQLite may take a journal beside a database for an unfinished transaction and roll it back
    // into the file. One left by another file could therefore damage the fresh copy, so it has to
    // go.
    writeBytes(main + "-journal", "left by a file long gone");
    ASSERT_TRUE(DatabaseManager().setUpMainDatabase());
    EXPECT_TRUE(DatabaseManager::checkDBCreated(main));
    EXPECT_EQ(readBytes(main), readBytes(TOVRA_SEED_DB));
    EXPECT_FALSE(QFile::exists(main + "-journal"));
    // A copy can inherit read-only permissions from its source, as one taken from a Qt resource
    // does, and SQLite could then not write to it.
    EXPECT_TRUE(QFileInfo(main).isWritable());
    EXPECT_EQ(
        QDir(QFileInfo(main).path()).entryList(QDir::Files), QStringList { "tovraMainDB.sqlite" })
        << "no temporary file left";
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DatabaseManagerTest, SetUpReplacesAnExistingFile)
{
    // These bytes are no database, yet they are replaced. AlterTable, by contrast, leaves such a
    // file where it is and reports an error.
    writeBytes(mainPath(), "an older file");
    ASSERT_TRUE(DatabaseManager().setUpMainDatabase());
    EXPECT_EQ(readBytes(mainPath()), readBytes(TOVRA_SEED_DB));
}

TEST_F(DatabaseManagerTest, CurrentVersionIsFive)
{
    // The constant and the version row in the packaged file have to move together: raising one
    // without the other fails here.
    EXPECT_EQ(DatabaseManager::currentDBVersion, 5);
    placeSeedDatabase();
    EXPECT_EQ(version(), "5") << "the packaged database is current";
}

// --- Upgrades, one fixture per kind of old file ----------------------------------

struct UpgradeCase
{
    const char *name;
    // A function rather than a finished file, because parameter values are made when the tests are
    // registered, whereas the file must be built inside the running test, once the fixture is set
    // up.
    std::function<void()> build;
    bool newBuild;
    // Expected for files recorded at 2 or 3. A file without a version row, one at 4 and an empty
    // one get no backup.
    bool backup;
    // False for the empty file alone, which has no rows of its own that could be looked for
    // afterwards.
    bool keepsData;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const UpgradeCase &c, std::ostream *os)
{
    *os << c.name;
}

class UpgradePath : public DatabaseManagerTest, public testing::WithParamInterface<UpgradeCase>
{
};

TEST_P(UpgradePath, EndsAtVersionFiveWithTheCurrentSchema)
{
    const UpgradeCase &c = GetParam();
    c.build();
    DatabaseManager manager;
    manager.AlterTable();

    EXPECT_EQ(version(), "5");
    EXPECT_EQ(schemaOf(mainPath()), schemaOf(TOVRA_SEED_DB));
    EXPECT_EQ(model.isNewBuild, c.newBuild);
    EXPECT_EQ(QFile::exists(DatabaseManager::backupFilePath()), c.backup);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
    if (c.keepsData) {
        // QList::value and QVariantMap::value give an empty default when there is no row, so lost
        // data shows as a failed comparison and not as a crash.
        EXPECT_EQ(mainSql("SELECT NoteTitle FROM Notes WHERE UNoteID = 'dev-N1'")
                      .rows.value(0)
                      .value("NoteTitle"),
            "Groceries");
        // Comparing the whole list also proves that the row is neither lost nor doubled.
        EXPECT_EQ(mainSql("SELECT LocationName, UserID FROM Location").rows,
            (QList<QVariantMap> { { { "LocationName", "Home" }, { "UserID", 0 } } }));
        EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "12" });
        // Every path that records 5 leaves the chat group tables behind.
        for (const char *table : { "BroadcastGroup", "GroupUser", "BroadcastMessage" })
            EXPECT_TRUE(alertTables().contains(table)) << table;
    }
    // Checked for the empty file too, since the packaged database has this notebook. Exactly one
    // row also means that a file which had it already got no second one.
    EXPECT_EQ(mainSql("SELECT NotebookTitle FROM Notebook WHERE UBookID = '2'").rows.size(), 1);

    // Recorded at 5, the next start changes nothing.
    const QByteArray upgraded = readBytes(mainPath());
    // The second run below uses a new DatabaseManager, so nothing remembered by the first object
    // can explain why it leaves the files alone.
    const QStringList tables = alertTables();
    DatabaseManager().AlterTable();
    EXPECT_EQ(readBytes(mainPath()), upgraded);
    EXPECT_EQ(alertTables(), tables);
}

// The three flags are newBuild, backup and keepsData, in that order. The last argument turns a
// case's name into part of the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(OldFiles, UpgradePath,
    testing::Values(
        UpgradeCase { "Version2", [] { buildMainDatabase(OldFile().at("2")); }, true, true, true },
        UpgradeCase { "NoVersionRow", [] { buildMainDatabase(OldFile()); }, true, false, true },
        UpgradeCase { "Version3",
            [] {
                // Recorded at 3 but still without the nine Location columns, so the upgrade cannot
                // conclude from the number alone that they exist. The two settings are there
                // beforehand.
                buildMainDatabase(OldFile().at("3").withVersionThreeContent().plus(
                    "INSERT INTO Config (UserID, Key, Value) VALUES "
                    "(1, 'NotebookTitle', 'TOVRA Notebook'), (1, 'NotebookID', '1')"));
            },
            true, true, true },
        UpgradeCase { "Version4",
            [] { buildMainDatabase(OldFile().at("4").missing(0).withVersionThreeContent()); },
            false, false, true },
        // Stopped half-way by an old version: some columns, the notebook and
        // an alert table are there already.
        UpgradeCase { "HalfUpgraded",
            [] {
                // UserID, DegLat and DegLng exist already and six columns are lacking. SQLite
                // refuses to add a column twice, so the upgrade has to look at each column before
                // adding it.
                buildMainDatabase(OldFile().at("2").missing(6).withVersionThreeContent());
                execOn(DatabaseConnectionManager::alertDatabasePath(), AlertSchema::phoneBook());
            },
            true, true, true },
        // What an interrupted copy leaves: nothing to keep, so the packaged
        // database takes its place.
        UpgradeCase { "EmptyFile",
            [] { writeBytes(DatabaseConnectionManager::mainDatabasePath(), {}); }, true, false,
            false }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(DatabaseManagerTest, VersionFourGetsOnlyTheGroupTables)
{
    buildMainDatabase(OldFile().at("4").missing(0).withVersionThreeContent());
    // Compares the stored text of each schema object, which is stricter than schemaOf: ALTER TABLE
    // rewrites that text, so even a column added and dropped again could show.
    const auto ddl
        = [] { return mainSql("SELECT name, sql FROM sqlite_master ORDER BY name").rows; };
    const auto before = ddl();
    DatabaseManager().AlterTable();
    EXPECT_EQ(ddl(), before) << "no ALTER on the main database";
    EXPECT_EQ(alertTables(), (QStringList { "BroadcastGroup", "GroupUser", "BroadcastMessage" }));
    EXPECT_FALSE(QFile::exists(DatabaseManager::backupFilePath()));
    EXPECT_FALSE(model.isNewBuild);
}

TEST_F(DatabaseManagerTest, CurrentFileIsLeftUntouched)
{
    placeSeedDatabase();
    DatabaseManager().AlterTable();
    EXPECT_EQ(readBytes(mainPath()), readBytes(TOVRA_SEED_DB));
    // With no upgrade to run, AlterTable does not create the alert file. Making it for a current
    // installation is left to setUpAlertDatabase.
    EXPECT_FALSE(QFile::exists(alertPath()));
    EXPECT_FALSE(model.isNewBuild);
}

TEST_F(DatabaseManagerTest, IndexesAFileLacksAreAdded)
{
    // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY constraints have a null sql
    // column and are skipped, so the list holds those made by CREATE INDEX.
    const auto indexes = [](const QString &file) {
        SqliteConnection db;
        EXPECT_TRUE(db.open(file, SqliteConnection::ReadOnly));
        SqliteResult r;
        EXPECT_TRUE(
            db.run("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                   "ORDER BY name",
                {}, &r));
        QStringList names;
        for (const QVariantMap &row : std::as_const(r.rows))
            names << row.value("name").toString();
        return names;
    };
    // A current file made before these indexes, and an old one that gets
    // them after its new columns.
    placeSeedDatabase();
    // The version row still says 5 here, so lacking indexes must be noticed by some other means
    // than the version.
    execOn(mainPath(), "DROP INDEX idxAlertsFlagged; DROP INDEX idxTagLowerName");
    DatabaseManager().AlterTable();
    EXPECT_EQ(indexes(mainPath()), indexes(TOVRA_SEED_DB));

    // Replaces the seed file from the first half of the test, this time with a file that goes
    // through the whole upgrade.
    buildMainDatabase(OldFile().at("2"));
    execOn(mainPath(), "DROP INDEX idxAlertsStatusRemindAt");
    DatabaseManager().AlterTable();
    EXPECT_EQ(indexes(mainPath()), indexes(TOVRA_SEED_DB));
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
}

TEST_F(DatabaseManagerTest, TheStampIsMadeFromThePackagedSchema)
{
    // The digest is worked out afresh from the schema text, so a stored value that no longer
    // follows an edit of that text fails here.
    EXPECT_EQ(DatabaseManager::packagedSchemaDigest(),
        SchemaStamp::digest(readBytes(":/assets/Data/seed/schema.sql")));
}

TEST_F(DatabaseManagerTest, SchemaChangedBehindTheAppsBackIsRepairedAtEveryStart)
{
    const auto hasIndex = [] {
        return !mainSql("SELECT 1 FROM sqlite_master WHERE name = 'idxTagLowerName'")
                    .rows.isEmpty();
    };
    // A current file of an earlier build, never stamped, and the packaged one.
    for (const bool stamped : { false, true }) {
        placeSeedDatabase();
        // SQLite reports user_version as 0 for a database that has never set it, so this makes the
        // file look unstamped.
        if (!stamped)
            execOn(mainPath(), "PRAGMA user_version = 0");
        // This first run leaves both kinds of file checked and stamped, so the loop below starts
        // from the same state in either case.
        ASSERT_TRUE(DatabaseManager().AlterTable());
        // DROP INDEX moves SQLite's schema cookie, so the stamp no longer fits and the schema is
        // looked at again. The second round shows that the stamp written after a repair notices
        // the next change just as well.
        for (int start = 0; start < 2; ++start) {
            execOn(mainPath(), "DROP INDEX idxTagLowerName");
            ASSERT_TRUE(DatabaseManager().AlterTable());
            EXPECT_TRUE(hasIndex()) << "stamped " << stamped << ", start " << start;
        }
        // Checked and stamped: the next start writes nothing.
        const QByteArray checked = readBytes(mainPath());
        ASSERT_TRUE(DatabaseManager().AlterTable());
        EXPECT_EQ(readBytes(mainPath()), checked);
    }
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
}

TEST_F(DatabaseManagerTest, HalfUpgradedFileKeepsTheChoicesMadeSince)
{
    // Five of the nine columns are there and the four from SinRadLat on are lacking. NotebookID
    // already has a value of the user's own, while NotebookTitle and AppLaunchScreen have none.
    buildMainDatabase(OldFile().at("2").missing(4).withVersionThreeContent().plus(
        "INSERT INTO Config (UserID, Key, Value) VALUES (1, 'NotebookID', 'dev-B7')"));
    DatabaseManager().AlterTable();
    // The whole list is compared: a setting that exists keeps its value and gets no second row,
    // and the two that were lacking are filled in.
    EXPECT_EQ(valuesOf("NotebookID"), QStringList { "dev-B7" });
    EXPECT_EQ(valuesOf("NotebookTitle"), QStringList { "TOVRA Notebook" });
    EXPECT_EQ(valuesOf("AppLaunchScreen"), QStringList { "Homescreen" });
    EXPECT_EQ(mainSql("SELECT isSynced FROM Notebook WHERE UBookID = '2'")
                  .rows.value(0)
                  .value("isSynced"),
        1)
        << "the existing notebook row stays as it was";
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(DatabaseManagerTest, AddedRowsOfAnOldFileAreStampedAndFlagged)
{
    // 23:59:30 UTC on 31 December is 12:59:30 on 1 January 2025 in Auckland, which is 13 hours
    // ahead in summer. A stamp taken in local time would differ in year, day and hour, so the
    // expected text proves that UTC is stored.
    ScopedClock clock(
        QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30), Qt::UTC), "Pacific/Auckland");
    buildMainDatabase(OldFile().at("2"));
    DatabaseManager().AlterTable();
    EXPECT_EQ(mainSql("SELECT UserID, NotebookTitle, isSynced, isDeleted, CreatedDateTime, "
                      "LastModifiedDateTime FROM Notebook WHERE UBookID = '2'")
                  .rows,
        (QList<QVariantMap> { { { "UserID", 1 }, { "NotebookTitle", "Shared Notebook" },
            { "isSynced", 0 }, { "isDeleted", 0 }, { "CreatedDateTime", "2024-12-31 23:59:30.000" },
            { "LastModifiedDateTime", "2024-12-31 23:59:30.000" } } }));
    EXPECT_EQ(
        alertColumns("TOVRAContacts").filter("PhoneNo"), QStringList { "PhoneNo VARCHAR(12)" });
}

TEST_F(DatabaseManagerTest, FileThatIsNoDatabaseIsReportedAndKept)
{
    // The text is 44 characters long and so makes 4,400 bytes. That is well past SQLite's 100-byte
    // header, so the file is rejected as no database, unlike an empty file, which SQLite accepts
    // as an empty one.
    const QByteArray junk
        = QByteArray("not a database at all, but somebody's notes ").repeated(100);
    writeBytes(mainPath(), junk);
    DatabaseManager manager;
    EXPECT_FALSE(manager.AlterTable());
    EXPECT_TRUE(manager.errorText().startsWith("Database Manager Error... "))
        << manager.errorText().toStdString();
    EXPECT_TRUE(toasts().isEmpty()) << "start-up shows the error, once";
    EXPECT_EQ(readBytes(mainPath()), junk);
    // No backup is made of a file that cannot be read as a database.
    EXPECT_FALSE(QFile::exists(DatabaseManager::backupFilePath()));
}

// A disk fault can damage the schema without moving SQLite's schema cookie,
// so the stamp of a checked file still holds: the start must still stop with
// its error, and leave the file as it is.
TEST_F(DatabaseManagerTest, DamagedSchemaOfACheckedFileIsReportedAndKept)
{
    placeSeedDatabase();
    ASSERT_TRUE(DatabaseManager().AlterTable());
    {
        // The block ends the connection before the file's bytes are read for the later comparison.
        SqliteConnection db;
        ASSERT_TRUE(db.open(mainPath()));
        // With writable_schema on, sqlite_master can be updated like a plain table, which leaves
        // the schema cookie alone where DROP or CREATE would move it. The index text breaks off
        // after ON, so the next connection to parse the schema fails on it.
        ASSERT_TRUE(db.exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                            "'CREATE INDEX idxTagLowerName ON' WHERE name = 'idxTagLowerName'"));
    }
    const QByteArray damaged = readBytes(mainPath());
    DatabaseManager manager;
    EXPECT_FALSE(manager.AlterTable());
    EXPECT_TRUE(manager.errorText().startsWith("Database Manager Error... "))
        << manager.errorText().toStdString();
    EXPECT_TRUE(manager.errorText().contains("malformed")) << manager.errorText().toStdString();
    EXPECT_EQ(readBytes(mainPath()), damaged);
}

// The stamp's check alone may run beside the start: it tells a current file,
// a damaged one and one it cannot vouch for apart, and creates, writes and
// shows nothing.
TEST_F(DatabaseManagerTest, TheStampedCheckAloneTellsTheFileAndLeavesItAsItIs)
{
    using Check = DatabaseManager::StampedCheck;
    // Does the same damage as the test above, so the stamp still fits while the schema can no
    // longer be parsed.
    const auto damage = [] {
        SqliteConnection db;
        ASSERT_TRUE(db.open(mainPath()));
        ASSERT_TRUE(db.exec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                            "'CREATE INDEX idxTagLowerName ON' WHERE name = 'idxTagLowerName'"));
    };
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        Check::Outcome outcome;
    };
    // Unchecked stands for whatever the stamp cannot settle: no file, an empty one, no database,
    // or a schema changed since. Faulty is left for a stamp that fits a schema which cannot be
    // read. A freshly placed seed counts as Current without an AlterTable before it.
    const Case cases[] = {
        { "no file", [] {}, Check::Unchecked },
        { "an empty file", [] { writeBytes(mainPath(), {}); }, Check::Unchecked },
        { "no database",
            [] { writeBytes(mainPath(), QByteArray("not a database ").repeated(100)); },
            Check::Unchecked },
        { "a checked file", [] { placeSeedDatabase(); }, Check::Current },
        { "a schema changed since the check",
            [] {
                placeSeedDatabase();
                // CREATE TABLE moves the schema cookie, so the stamp no longer matches although
                // the schema is perfectly readable.
                mainSql("CREATE TABLE Added (Id INTEGER)");
            },
            Check::Unchecked },
        { "a checked file whose schema was damaged",
            [&] {
                placeSeedDatabase();
                damage();
            },
            Check::Faulty },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the file of the case before, which the "no file" case depends on.
        QFile::remove(mainPath());
        c.prepare();
        // Needed beside the bytes, because a missing file that was created empty would compare as
        // equal by content.
        const bool existed = QFile::exists(mainPath());
        const QByteArray before = readBytes(mainPath());

        const Check check = DatabaseManager::checkStamped();
        EXPECT_EQ(check.outcome, c.outcome);
        if (c.outcome == Check::Faulty) {
            EXPECT_TRUE(check.error.startsWith("Database Manager Error... "))
                << check.error.toStdString();
            EXPECT_TRUE(check.error.contains("malformed")) << check.error.toStdString();
        } else {
            EXPECT_TRUE(check.error.isEmpty()) << check.error.toStdString();
        }
        EXPECT_EQ(QFile::exists(mainPath()), existed);
        EXPECT_EQ(readBytes(mainPath()), before);
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_FALSE(model.isNewBuild);
    }
}

TEST_F(DatabaseManagerTest, UpgradeThatStopsHalfWayLeavesTheFileAsItWas)
{
    // The Shared Notebook row comes late in the chain, after new columns.
    buildMainDatabase(OldFile().at("2").plus(
        "CREATE TRIGGER refuse BEFORE INSERT ON Notebook BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END"));
    const auto ddl
        = [] { return mainSql("SELECT name, sql FROM sqlite_master ORDER BY name").rows; };
    const auto before = ddl();
    DatabaseManager manager;
    EXPECT_FALSE(manager.AlterTable());
    // The text given to RAISE comes back after the manager's prefix, which shows that it was the
    // trigger that stopped the upgrade and not something earlier.
    EXPECT_EQ(manager.errorText(), "Database Manager Error... refused");
    EXPECT_EQ(ddl(), before) << "the columns added before the failure are taken back";
    // The version row and the new columns go back together. SQLite's schema changes are
    // transactional, so one rollback covers both, and the next start finds a plain version 2 file.
    EXPECT_EQ(version(), "2");
    EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "12" });
    EXPECT_FALSE(model.isNewBuild);

    // The next start upgrades it once the cause is gone.
    execOn(mainPath(), "DROP TRIGGER refuse");
    EXPECT_TRUE(DatabaseManager().AlterTable());
    EXPECT_EQ(version(), "5");
    EXPECT_EQ(schemaOf(mainPath()), schemaOf(TOVRA_SEED_DB));
}

// Start-up's worker connection may still be reading the schema when the
// upgrade commits: the commit waits for it rather than failing.
TEST_F(DatabaseManagerTest, UpgradeCommitsOnceAReaderIsDone)
{
    // A version 4 file still needs a write to record version 5, so there is a commit for the
    // reader to hold up.
    buildMainDatabase(OldFile().at("4").missing(0).withVersionThreeContent());
    std::atomic<bool> reading = false;
    std::thread reader([&] {
        SqliteConnection db;
        ASSERT_TRUE(db.open(mainPath(), SqliteConnection::ReadOnly));
        SqliteResult rows;
        // A plain BEGIN takes no lock yet. The first SELECT does, which is why the flag is set
        // after the query: AlterTable must not start before the reader really stands in its way.
        EXPECT_TRUE(db.exec("BEGIN"));
        EXPECT_TRUE(db.run("SELECT count(*) FROM Config", {}, &rows));
        reading = true;
        // The read transaction stays open for about 100 ms, so a commit that gave up at once would
        // fail here.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(db.exec("COMMIT"));
    });
    while (!reading)
        std::this_thread::yield();
    DatabaseManager manager;
    EXPECT_TRUE(manager.AlterTable()) << manager.errorText().toStdString();
    reader.join();
    EXPECT_EQ(version(), "5");
}

TEST_F(DatabaseManagerTest, SeedCopyThatFailsLeavesNothingBehind)
{
    // A folder where the file should go: the copy cannot take its place.
    ASSERT_TRUE(QDir().mkpath(mainPath()));
    DatabaseManager manager;
    EXPECT_FALSE(manager.setUpMainDatabase());
    EXPECT_TRUE(manager.errorText().startsWith("Database Manager Error... "));
    EXPECT_TRUE(QFileInfo(mainPath()).isDir());
    EXPECT_EQ(QDir(QFileInfo(mainPath()).path()).entryList(QDir::Files), QStringList {})
        << "no temporary file left";
}

TEST_F(DatabaseManagerTest, MissingLocationTableShowsOneToastAndTheChainGoesOn)
{
    // All nine columns are lacking as well, yet one toast is expected, so a missing table must be
    // reported once and not once for each column.
    buildMainDatabase(OldFile().at("2").plus("DROP TABLE Location"));
    DatabaseManager().AlterTable();
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_EQ(toasts().first(), "Database Manager Error... no such table: Location");
    // Unlike the refused insert, which undoes the whole upgrade, this error is merely shown: the
    // later steps run and the new version is recorded.
    EXPECT_EQ(version(), "5");
    EXPECT_TRUE(alertTables().contains("GroupUser"));
}

TEST_F(DatabaseManagerTest, UpgradeOnAMissingAlertFileCreatesTheOlderFormsFirst)
{
    buildMainDatabase(OldFile().at("2"));
    DatabaseManager manager;
    // The order matters: the upgrade runs first and makes its tables in a file that does not exist
    // yet, and setUpAlertDatabase then has to add the rest and leave those tables as they are.
    manager.AlterTable();
    manager.setUpAlertDatabase();
    // The list is in order of creation and holds each table once, so a table dropped and made
    // again would move and fail the comparison.
    EXPECT_EQ(alertTables(),
        (QStringList { "PhoneBook", "TOVRAContacts", "TOVRAInvitesRequests", "BroadcastGroup",
            "GroupUser", "BroadcastMessage", "ADBAlerts", "SearchResults", "ShareHistory" }));
    EXPECT_EQ(
        alertColumns("TOVRAContacts").filter("PhoneNo"), QStringList { "PhoneNo VARCHAR(12)" });
    EXPECT_TRUE(alertColumns("BroadcastGroup").contains("CreatedByEmailID VARCHAR(100)"));
    EXPECT_EQ(alertColumns("GroupUser"),
        (QStringList { "GroupUserID VARCHAR(64)", "ServerGroupID INTEGER", "UserID INTEGER",
            "IsAdmin BOOLEAN", "IsActive BOOLEAN", "Name VARCHAR(100)", "EmailID VARCHAR(100)",
            "AddedOn DATE", "RemovedOn DATE" }));
    EXPECT_EQ(alertColumns("BroadcastMessage"),
        (QStringList { "BroadcastID VARCHAR(64)", "ServerGroupID INTEGER", "Message TEXT",
            "BroadcastOn DATE" }));
}

// --- The backup ----------------------------------------------------------------------

TEST_F(DatabaseManagerTest, BackupKeepsTheNotesButNoSecret)
{
    // Version 3 is one of the versions that get a backup. The secrets sit in two places, the
    // DropboxInfo table and a Config row, and both have to be emptied in the copy.
    buildMainDatabase(
        OldFile()
            .at("3")
            .withVersionThreeContent()
            .plus("INSERT INTO DropboxInfo VALUES (1, 'req-KEY-771', 'req-SECRET-771', "
                  "'acc-KEY-771', 'acc-SECRET-771')")
            .plus("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'RegisterPassword', "
                  "'pw-771')"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(DatabaseManager::backupFilePath()).path()));
    // The backup path is already taken by something that is no database, so the new backup must
    // replace it rather than write into it.
    writeBytes(DatabaseManager::backupFilePath(), "an earlier backup");
    DatabaseManager().AlterTable();

    const QString backup = DatabaseManager::backupFilePath();
    EXPECT_EQ(QFileInfo(backup).absolutePath(),
        QDir(StorageLocations::externalStorageRoot()).filePath("tovra"));
    // Searches the raw bytes and not just the tables: SQLite can leave the content of deleted rows
    // in unused parts of a file, where no query would show it.
    const QByteArray bytes = readBytes(backup);
    for (const char *secret :
        { "req-KEY-771", "req-SECRET-771", "acc-KEY-771", "acc-SECRET-771", "pw-771" })
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    EXPECT_EQ(
        sql(backup, "SELECT NoteTitle FROM Notes").rows.value(0).value("NoteTitle"), "Groceries");
    EXPECT_EQ(sql(backup, "SELECT Value FROM Config WHERE Key = 'DBVersion'")
                  .rows.value(0)
                  .value("Value"),
        "3")
        << "a copy of the file as it was before the upgrade";
    EXPECT_EQ(sql(backup, "SELECT * FROM DropboxInfo").rows.size(), 0);
    // A name ending in ".part" would be a backup that was never finished or moved into place.
    EXPECT_FALSE(QFile::exists(backup + ".part"));
}

// --- The legacy token file -------------------------------------------------------------

struct TokenFileCase
{
    const char *name;
    const char *xml;
    bool ok;
    // In fixed order: request key, request secret, access key, access secret. A token that was not
    // found is an empty text in its place, and the list is empty when reading fails.
    QStringList tokens;
};

void PrintTo(const TokenFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class LegacyTokenFile : public DatabaseManagerTest,
                        public testing::WithParamInterface<TokenFileCase>
{
};

TEST_P(LegacyTokenFile, IsReadWithoutExpandingAnything)
{
    const TokenFileCase &c = GetParam();
    writeTokenFile(c.xml);
    QStringList tokens;
    QString error;
    EXPECT_EQ(
        DatabaseManager::readLegacyTokenFile(ConfigDAO::legacyTokenFilePath(), &tokens, &error),
        c.ok)
        << error.toStdString();
    EXPECT_EQ(tokens, c.tokens);
    if (!c.ok) {
        EXPECT_FALSE(error.isEmpty());
        // The token values in the malformed and internal entity cases contain "tok-", so one
        // search catches them if the parser's message quotes the file.
        EXPECT_FALSE(error.contains("tok-")) << "no token in the error: " << error.toStdString();
    }
}

// SomeMissing gives its elements out of order to show that a token is placed by its name. Missing
// tokens are no error at this stage; completeness is judged later, when the tokens are taken over.
// The built-in entities &amp; and &lt; are decoded, but any other entity, declared or not, makes
// the whole file fail. Only direct children of the root count.
INSTANTIATE_TEST_SUITE_P(Files, LegacyTokenFile,
    testing::Values(TokenFileCase { "AllFour",
                        "<?xml version=\"1.0\"?><root><reqTokenKey>tok-rk</reqTokenKey>"
                        "<reqTokenSecret>tok-rs</reqTokenSecret><accTokenKey>tok-ak</accTokenKey>"
                        "<accTokenSecret>tok-as</accTokenSecret></root>",
                        true, { "tok-rk", "tok-rs", "tok-ak", "tok-as" } },
        TokenFileCase { "SomeMissing",
            "<root><accTokenSecret>tok-as</accTokenSecret><reqTokenKey>tok-rk</reqTokenKey></root>",
            true, { "tok-rk", "", "", "tok-as" } },
        TokenFileCase { "EscapedText", "<root><accTokenKey>tok&amp;1&lt;2</accTokenKey></root>",
            true, { "", "", "tok&1<2", "" } },
        TokenFileCase { "DeeperElementsIgnored",
            "<root><old><accTokenKey>tok-nested</accTokenKey></old></root>", true,
            { "", "", "", "" } },
        TokenFileCase { "InternalEntity",
            "<!DOCTYPE root [<!ENTITY a "
            "\"tok-aaaaaaaaaaaa\">]><root><accTokenKey>&a;&a;</accTokenKey></root>",
            false, {} },
        TokenFileCase { "ExternalEntity",
            "<!DOCTYPE root [<!ENTITY x SYSTEM "
            "\"file:///etc/passwd\">]><root><accTokenKey>&x;</accTokenKey></root>",
            false, {} },
        TokenFileCase {
            "UndeclaredEntity", "<root><accTokenKey>&x;</accTokenKey></root>", false, {} },
        TokenFileCase { "Malformed", "<root><accTokenKey>tok-ak</root> tok-trailing", false, {} }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(DatabaseManagerTest, LegacyTokensMoveToProtectedStorageAndTheFileGoes)
{
    buildMainDatabase(OldFile().at("2"));
    writeTokenFile(
        "<root><reqTokenKey>tok-rk-55</reqTokenKey><reqTokenSecret>tok-rs-55</reqTokenSecret>"
        "<accTokenKey>tok-ak-55</accTokenKey><accTokenSecret>tok-as-55</accTokenSecret></root>");
    DatabaseManager().AlterTable();
    EXPECT_TRUE(QFile::exists(ConfigDAO::legacyTokenFilePath()))
        << "read after the chain, from the event loop";
    EXPECT_EQ(version(), "5");
    // Waiting for the file to go is enough as a signal, because the checks that follow expect the
    // tokens to be stored and the flag set by then.
    ASSERT_TRUE(waitFor([] { return !QFile::exists(ConfigDAO::legacyTokenFilePath()); }));
    EXPECT_TRUE(model.isLinkedToDropbox);
    const auto tokens = ConfigDAO::storedDropboxTokens();
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->Request_Key, "tok-rk-55");
    EXPECT_EQ(tokens->Request_Secret, "tok-rs-55");
    EXPECT_EQ(tokens->Access_Key, "tok-ak-55");
    EXPECT_EQ(tokens->Access_Secret, "tok-as-55");
    // All four tokens begin with "tok-", so one search shows that none of them was written to the
    // main database.
    EXPECT_FALSE(fileBytes(mainPath()).contains("tok-"));
}

TEST_F(DatabaseManagerTest, LegacyFileThatCannotBeTakenStays)
{
    buildMainDatabase(OldFile().at("2"));
    // Well-formed XML, refused because of its entity. The upgrade succeeds, and the failure
    // appears later, when the event loop gets to the file.
    const QByteArray xml
        = "<!DOCTYPE r [<!ENTITY a \"tok\">]><r><accTokenKey>&a;</accTokenKey></r>";
    writeTokenFile(xml);
    DatabaseManager().AlterTable();
    // The file is meant to stay, so its absence cannot serve as a signal here; the toast is what
    // shows that the attempt was made.
    ASSERT_TRUE(waitFor([&] { return !toasts().isEmpty(); }));
    EXPECT_TRUE(toasts().first().startsWith("Database Manager Error... "));
    EXPECT_EQ(readBytes(ConfigDAO::legacyTokenFilePath()), xml);
    EXPECT_FALSE(ConfigDAO::storedDropboxTokens());
    EXPECT_FALSE(model.isLinkedToDropbox);
}

TEST_F(DatabaseManagerTest, LegacyFileStaysWhenTheTokensCannotBeStored)
{
    buildMainDatabase(OldFile());
    // An entry is written first so that there is a store, whose file is then overwritten with
    // broken text. The tokens can thus be read but not saved.
    ASSERT_TRUE(ProtectedStorage::instance().write("other", "x"));
    writeBytes(secretStoreFile(), "{damaged");
    writeTokenFile(
        "<root><reqTokenKey>tok-rk</reqTokenKey><reqTokenSecret>tok-rs</reqTokenSecret>"
        "<accTokenKey>tok-ak</accTokenKey><accTokenSecret>tok-as</accTokenSecret></root>");
    DatabaseManager().AlterTable();
    ASSERT_TRUE(waitFor([&] { return !toasts().isEmpty(); }));
    // The prefix is that of the Config DAO and not the manager's, so the failure came from storing
    // the tokens and not from reading the file.
    EXPECT_TRUE(toasts().first().startsWith("Config DAO Error..."))
        << toasts().first().toStdString();
    EXPECT_FALSE(toasts().first().contains("tok-ak"));
    EXPECT_TRUE(QFile::exists(ConfigDAO::legacyTokenFilePath()));
    EXPECT_FALSE(model.isLinkedToDropbox);
}

// A well-formed file without a full set of tokens is refused like a bad one:
// storing it would mark Dropbox linked with a record that signs nothing.
struct IncompleteTokenCase
{
    const char *name;
    const char *xml;
    // The element names as the message lists them, separated by commas and in the fixed order of
    // the four tokens.
    const char *lacking;
};

void PrintTo(const IncompleteTokenCase &c, std::ostream *os)
{
    *os << c.name;
}

class IncompleteLegacyTokens : public DatabaseManagerTest,
                               public testing::WithParamInterface<IncompleteTokenCase>
{
};

TEST_P(IncompleteLegacyTokens, AreRefusedAndTheFileStays)
{
    const IncompleteTokenCase &c = GetParam();
    buildMainDatabase(OldFile().at("2"));
    writeTokenFile(c.xml);
    DatabaseManager().AlterTable();
    ASSERT_TRUE(waitFor([&] { return !toasts().isEmpty(); }));
    // Compares the whole list, so there is exactly one toast, and it names each lacking element
    // and none of those present.
    EXPECT_EQ(toasts(),
        QStringList { QStringLiteral("Database Manager Error... the token file lacks ")
            + QLatin1String(c.lacking) });
    EXPECT_EQ(readBytes(ConfigDAO::legacyTokenFilePath()), QByteArray(c.xml));
    EXPECT_FALSE(ConfigDAO::storedDropboxTokens());
    EXPECT_FALSE(model.isLinkedToDropbox);
    // The version is recorded before the token file is looked at, so a refused file does not hold
    // the upgrade back.
    EXPECT_EQ(version(), "5") << "the upgrade itself is done";
}

// An element that is absent, empty or holds nothing but white space counts as lacking. Tokens one
// level too deep are not seen, so that file is reported just like an empty root, with all four
// names.
INSTANTIATE_TEST_SUITE_P(Files, IncompleteLegacyTokens,
    testing::Values(
        IncompleteTokenCase { "OneMissing",
            "<root><reqTokenKey>tok-rk</reqTokenKey><reqTokenSecret>tok-rs</reqTokenSecret>"
            "<accTokenKey>tok-ak</accTokenKey></root>",
            "accTokenSecret" },
        IncompleteTokenCase { "OneEmpty",
            "<root><reqTokenKey>tok-rk</reqTokenKey><reqTokenSecret/>"
            "<accTokenKey>tok-ak</accTokenKey><accTokenSecret>tok-as</accTokenSecret></root>",
            "reqTokenSecret" },
        IncompleteTokenCase { "OnlyBlanks",
            "<root><reqTokenKey>tok-rk</reqTokenKey><reqTokenSecret>tok-rs</reqTokenSecret>"
            "<accTokenKey>\n  </accTokenKey><accTokenSecret>tok-as</accTokenSecret></root>",
            "accTokenKey" },
        IncompleteTokenCase {
            "NoTokenAtAll", "<root/>", "reqTokenKey, reqTokenSecret, accTokenKey, accTokenSecret" },
        IncompleteTokenCase { "OnlyDeeperElements",
            "<root><old><reqTokenKey>tok-rk</reqTokenKey><reqTokenSecret>tok-rs</reqTokenSecret>"
            "<accTokenKey>tok-ak</accTokenKey><accTokenSecret>tok-as</accTokenSecret></old></root>",
            "reqTokenKey, reqTokenSecret, accTokenKey, accTokenSecret" }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
