/*
 * Runs the DAO's two start-up jobs against SQLite database files and compares what is left in the
 * files and in AppModel. The alert tests call createTovraAlertDB and read the schema back from
 * SQLite's own catalogue as text lists. The configuration tests call ManageConfig, whose work ends
 * after the call has returned, so they wait for a changed count, a reported error or the end
 * callback, and then settle before they look. AppModel and the connection manager are singletons,
 * so a simulated new run has to reset them by hand.
 */
#include "com/model/DataModel/DatabaseDAO.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "support/AppDatabaseFixture.h"

namespace {

class DatabaseDAOTest : public AppDatabaseFixture
{
protected:
    // Creation order comes from the rowid of sqlite_master, where each new table adds a row. The
    // name filter drops SQLite's internal tables, such as sqlite_sequence, which would otherwise
    // turn up among the app's own.
    static QStringList tablesInCreationOrder(const QString &file)
    {
        QStringList out;
        for (const QVariantMap &row : sql(file,
                 "SELECT name FROM sqlite_master WHERE type = 'table' "
                 "AND name NOT LIKE 'sqlite_%' ORDER BY rowid")
                                          .rows)
            out << row.value("name").toString();
        return out;
    }

    // "name type" of each column, with the primary-key, not-null and default
    // parts the native side sees.
    static QStringList columns(const QString &file, const QString &table)
    {
        QStringList out;
        for (const QVariantMap &c :
            sql(file, "SELECT * FROM pragma_table_info(?) ORDER BY cid", { table }).rows) {
            QString d = c.value("name").toString() + u' ' + c.value("type").toString();
            if (c.value("pk").toInt())
                d += " PK";
            // SQLite reports notnull for a primary key only when it was declared so, which is why
            // the expected lists hold both "AlertID INTEGER PK" and "RowID INTEGER PK NOT NULL".
            if (c.value("notnull").toInt())
                d += " NOT NULL";
            // The default is the SQL text of the declaration, not a computed value: "AddedOn DATE
            // = CURRENT_TIMESTAMP". A column without a default gives NULL and gets no suffix.
            if (!c.value("dflt_value").isNull() && !c.value("dflt_value").toString().isEmpty())
                d += " = " + c.value("dflt_value").toString();
            out << d;
        }
        return out;
    }
};

// --- The alert database -------------------------------------------------------

TEST_F(DatabaseDAOTest, AlertDatabaseGetsItsNineTablesInOrderAndTheConnectionCloses)
{
    EXPECT_TRUE(DatabaseDAO().createTovraAlertDB());
    EXPECT_EQ(tablesInCreationOrder(alertPath()),
        (QStringList { "ADBAlerts", "SearchResults", "PhoneBook", "TOVRAContacts",
            "TOVRAInvitesRequests", "ShareHistory", "BroadcastGroup", "GroupUser",
            "BroadcastMessage" }));
    // The connection object has to outlive the call, but closed. A null pointer ends the test at
    // the assertion, before isOpen is called through it.
    const auto &conn = DatabaseConnectionManager::getInstance()->sqlSyncAlertConnecton;
    ASSERT_TRUE(conn);
    EXPECT_FALSE(conn->isOpen());
    // The page size is stored in the file itself, so it can be checked through another connection.
    // With no row, value(0) yields an empty map and the comparison sees 0 instead of reading out
    // of range.
    EXPECT_EQ(sql(alertPath(), "PRAGMA page_size").rows.value(0).value("page_size").toInt(), 2048);
}

// One alert table with its columns, written in the text form that columns() builds.
struct TableCase
{
    const char *table;
    QStringList columns;
};

// googletest finds this overload by argument-dependent lookup and prints the table name instead of
// the raw bytes of the struct.
void PrintTo(const TableCase &c, std::ostream *os)
{
    *os << c.table;
}

// Gives each table a test of its own with a fresh fixture, so a wrong column fails under the name
// of its table.
class AlertTableColumns : public DatabaseDAOTest, public testing::WithParamInterface<TableCase>
{
};

// The native side reads these declared types.
TEST_P(AlertTableColumns, AreDeclaredExactly)
{
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    EXPECT_EQ(columns(alertPath(), QLatin1String(GetParam().table)), GetParam().columns);
}

// The lists are compared element by element, so the column order counts as much as names and
// types. The lambda at the end names each test after its table; googletest requires such names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, AlertTableColumns,
    testing::Values(
        TableCase { "ADBAlerts",
            { "AlertID INTEGER PK", "EventReminderType VARCHAR(30)", "tovraAlertID VARCHAR(64)",
                "EventReminderID VARCHAR(64)", "EventReminderTitle VARCHAR(150)",
                "RemindAt VARCHAR(100)", "RemindDate VARCHAR(100)", "RemindTime VARCHAR(100)",
                "UntillDate VARCHAR(15)", "onTime INTEGER", "FrequencyID INTEGER",
                "FrequencyValue INTEGER", "SelectedWeekDays VARCHAR(20)", "isBeforeDate INTEGER",
                "Status VARCHAR(20)", "isDeleted BOOLEAN" } },
        TableCase { "SearchResults",
            { "ResultID INTEGER PK", "RowID NUMBER = 0", "Title TEXT", "Description TEXT",
                "BingUrl TEXT", "DisplayUrl TEXT", "Url TEXT", "MediaUrl TEXT", "SourceUrl TEXT",
                "Source TEXT", "PostedOnDate VARCHAR(30)", "Width INTEGER", "Height INTEGER",
                "ThumbMediaUrl TEXT", "ThumbWidth INTEGER", "ThumbHeight INTEGER" } },
        TableCase { "PhoneBook",
            { "RowID INTEGER PK", "ID VARCHAR(30)", "Name VARCHAR(64)", "Email VARCHAR(100)",
                "EmailType VARCHAR(100)", "AddedOn DATE = CURRENT_TIMESTAMP", "isuser BOOLEAN" } },
        TableCase { "TOVRAContacts",
            { "RowID INTEGER PK NOT NULL", "FriendsUserID INTEGER", "EmailID VARCHAR(100)",
                "Name VARCHAR(100)", "Status INTEGER", "PhoneNo VARCHAR(15)",
                "ProfileMessage VARCHAR(150)", "DateOfBirth VARCHAR(20)", "Location VARCHAR(150)",
                "ProfilePicName VARCHAR(150)", "AddedOn DATE = CURRENT_TIMESTAMP",
                "LastActivityOn DATE = CURRENT_TIMESTAMP", "isActive INTEGER" } },
        TableCase { "TOVRAInvitesRequests",
            { "RowID INTEGER PK NOT NULL", "ServerRequestID INTEGER", "FromEmailID VARCHAR(100)",
                "FromUserName VARCHAR(45)", "ToEmailID VARCHAR(100)", "ToUserName VARCHAR(45)",
                "RequestType VARCHAR(8)", "InviteRequestType VARCHAR(12)", "Message VARCHAR(150)",
                "Status INTEGER", "OnDateTime DATE = CURRENT_TIMESTAMP" } },
        TableCase { "ShareHistory",
            { "ShareHistoryID VARCHAR(64) PK NOT NULL", "ShareID INTEGER", "ByEmailID VARCHAR(100)",
                "ByName VARCHAR(100)", "ToEmailID VARCHAR(100)", "FriendsEmailID VARCHAR(100)",
                "FriendsName VARCHAR(100)", "ShareType VARCHAR(10)", "NotificationType VARCHAR(50)",
                "isViewed BOOLEAN", "isNoteViewed BOOLEAN", "NoteID VARCHAR(100)", "NoteTitle TEXT",
                "DbName VARCHAR(255)", "isSynced INTEGER", "isDeleted BOOLEAN",
                "isNoteDeleted BOOLEAN", "isContactUnfriended BOOLEAN", "FileName VARCHAR(100)",
                "FileSize NUMBER", "SharedOn TEXT" } },
        TableCase { "BroadcastGroup",
            { "GroupID VARCHAR(64) PK NOT NULL", "ServerGroupID INTEGER", "GroupTitle VARCHAR(30)",
                "GroupType VARCHAR(10)", "ProfilePic VARCHAR(150)", "CreatedByID INTEGER",
                "CreatedByName VARCHAR(100)", "LastMessage TEXT", "LastMessageType VARCHAR(10)",
                "LastMessageOn VARCHAR(20)", "LastMessageBy VARCHAR(100)", "NewMsgCount INTEGER",
                "ShareType VARCHAR(10)", "CreatedOn VARCHAR(20)", "IsActive BOOLEAN = TRUE",
                "isSynced INTEGER" } },
        TableCase { "GroupUser",
            { "GroupUserID VARCHAR(64) PK NOT NULL", "GUID INTEGER", "ServerGroupID INTEGER",
                "UserID INTEGER", "Name VARCHAR(100)", "EmailID VARCHAR(100)", "IsAdmin BOOLEAN",
                "IsActive BOOLEAN", "AddedOn DATE", "RemovedOn DATE" } },
        TableCase { "BroadcastMessage",
            { "BroadcastID VARCHAR(64) PK NOT NULL", "ServerGroupID INTEGER", "Message TEXT",
                "MessageType VARCHAR(10)", "BroadcastOn DATE" } }),
    [](const auto &row) { return std::string(row.param.table); });

// An older GroupUser with two columns stands in the file before the call. It must come through
// with those two columns and its row, neither rebuilt nor widened to the ten columns a new file
// gets.
TEST_F(DatabaseDAOTest, ExistingAlertTablesKeepTheirColumnsAndRows)
{
    sql(alertPath(),
        "CREATE TABLE GroupUser (GroupUserID VARCHAR(64) PRIMARY KEY NOT NULL, Name TEXT)");
    sql(alertPath(), "INSERT INTO GroupUser VALUES ('g1', 'Ana')");
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    // Nine means the other eight tables were added around the existing one. The order is not
    // compared, because GroupUser is the first table here.
    EXPECT_EQ(tablesInCreationOrder(alertPath()).size(), 9);
    EXPECT_EQ(columns(alertPath(), "GroupUser"),
        (QStringList { "GroupUserID VARCHAR(64) PK NOT NULL", "Name TEXT" }));
    EXPECT_EQ(sql(alertPath(), "SELECT Name FROM GroupUser").rows.value(0).value("Name"), "Ana");
}

// --- First launch ---------------------------------------------------------------

class ManageConfigTest : public DatabaseDAOTest
{
protected:
    // The singleton's values outlive a simulated start, so a test that plays a second run clears
    // LaunchCount itself.
    AppModel &model = AppModel::getInstance();

    void SetUp() override
    {
        DatabaseDAOTest::SetUp();
        placeSeedDatabase();
    }

    // One start of the app as far as the configuration goes: a new run's
    // connections, then the step, waited for until the count is saved.
    void start()
    {
        DatabaseConnectionManager::destroyInstance();
        model.appLaunchAnimation = 0;
        // The wait below ends when the count differs from this value or an error arrives. A start
        // that saved the same number as the one in memory would therefore run into the timeout.
        const int before = model.LaunchCount;
        DatabaseDAO().ManageConfig();
        ASSERT_TRUE(waitFor([&] { return model.LaunchCount != before || !errors.isEmpty(); }));
        // The count can change before the remaining queued work is done, so the rest is run out
        // before the caller reads rows or counts events.
        settle();
    }

    // Keeps the order and the duplicates of the stored rows, so a row written twice or out of turn
    // changes the list. The "=" in each prefix stops a longer key with the same beginning from
    // matching.
    static QStringList firstLaunchRows()
    {
        QStringList out;
        for (const QString &row : configRows())
            for (const char *key : { "LaunchCount=", "DoRating=", "AppRated=", "RatingAt=" })
                if (row.startsWith(QLatin1String(key)))
                    out << row;
        return out;
    }
};

TEST_F(ManageConfigTest, FirstLaunchWritesItsRowsOnceAndEachStartCountsOne)
{
    int launchInfo = 0;
    model.addEventListener(
        AppModelEvent::INSERT_LAUNCH_INFO, &listener, [&](const AppModelEvent &) { ++launchInfo; });

    start();
    EXPECT_EQ(firstLaunchRows(),
        (QStringList { "LaunchCount=1", "DoRating=true", "AppRated=false", "RatingAt=5" }));
    EXPECT_EQ(model.LaunchCount, 1);
    EXPECT_TRUE(model.bDoRating);
    EXPECT_FALSE(model.bAppRated);
    EXPECT_EQ(model.ratingPopupAt, 5);
    EXPECT_EQ(model.defaultNotebookTitle, "TOVRA Notebook") << "the packaged rows load too";
    EXPECT_EQ(launchInfo, 1);

    model.LaunchCount = 0; // a new run starts from nothing in memory
    start();
    // With memory at 0, a count taken from the model would give 1. The expected 2 is the stored 1
    // plus one, and the other three rows still appear once each.
    EXPECT_EQ(firstLaunchRows(),
        (QStringList { "LaunchCount=2", "DoRating=true", "AppRated=false", "RatingAt=5" }));
    EXPECT_EQ(model.LaunchCount, 2);
    EXPECT_EQ(launchInfo, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
}

TEST_F(ManageConfigTest, LaterLaunchLeavesChangedSettingsAlone)
{
    // A stored LaunchCount is what marks a later launch: 9 becomes 10, DoRating keeps "false", and
    // the absent RatingAt is not filled in.
    mainSql("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'LaunchCount', '9'), "
            "(1, 'DoRating', 'false')");
    start();
    EXPECT_EQ(valuesOf("DoRating"), QStringList { "false" });
    EXPECT_EQ(valuesOf("RatingAt"), QStringList());
    EXPECT_EQ(valuesOf("LaunchCount"), QStringList { "10" });
    EXPECT_FALSE(model.bDoRating);
}

TEST_F(ManageConfigTest, FailedStepIsReportedAndNothingIsLoaded)
{
    // The trigger makes SQLite refuse the third first-launch row with a known message, while the
    // two before it go through.
    mainSql("CREATE TRIGGER refuse BEFORE INSERT ON Config WHEN NEW.Key = 'AppRated' "
            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    DatabaseDAO().ManageConfig();
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
    settle();
    EXPECT_EQ(errors, QStringList { "disk says no" });
    // The rows written before the refusal stay, which also shows that LaunchCount is first
    // inserted as 0 and counted up later. RatingAt, next in turn, is never reached.
    EXPECT_EQ(firstLaunchRows(), (QStringList { "LaunchCount=0", "DoRating=true" }));
    EXPECT_EQ(model.LaunchCount, 0);
    // The packaged title would be loaded by now had the step gone on after the error.
    EXPECT_EQ(model.defaultNotebookTitle, "");
}

// The first screen waits for the step's end: it comes exactly once, after
// the keys are loaded, or after the failure was reported.
TEST_F(ManageConfigTest, TheStepEndsOnceWhetherItLoadedOrFailed)
{
    struct Case
    {
        const char *name;
        QStringList prepare; // SQL on the seed file, one statement each
        int launchCount; // in AppModel when the step ends
        QStringList errors;
    };
    // In the last case the insert still works after the rename, since it names only UserID, Key
    // and Value. The load asks for ConfigRowID and fails, so the model stays at 0 instead of
    // showing 4.
    const Case cases[] = {
        { "first launch", {}, 1, {} },
        { "later launch",
            { "INSERT INTO Config (UserID, Key, Value) VALUES (1, 'LaunchCount', '3')" }, 4, {} },
        { "a first-launch row refused",
            { "CREATE TRIGGER refuse BEFORE INSERT ON Config WHEN NEW.Key = 'AppRated' "
              "BEGIN SELECT RAISE(ABORT, 'disk says no'); END" },
            0, { "disk says no" } },
        { "no configuration table", { "DROP TABLE Config" }, 0, { "no such table: Config" } },
        // The count is found, and the load, read right behind it, fails.
        { "a later launch whose load fails",
            { "ALTER TABLE Config RENAME COLUMN ConfigRowID TO RowNumber",
                "INSERT INTO Config (UserID, Key, Value) VALUES (1, 'LaunchCount', '3')" },
            0, { "no such column: ConfigRowID" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Connections are dropped before the seed is put back, so that none opened by the previous
        // case carries over to the new file.
        DatabaseConnectionManager::destroyInstance();
        placeSeedDatabase();
        for (const QString &statement : c.prepare)
            mainSql(statement);
        model.LaunchCount = 0;
        model.appLaunchAnimation = 0;
        errors.clear();
        int ended = 0;
        // Starts at -1, a value no case expects, and is taken inside the callback. This proves the
        // keys were loaded before the step reported its end, not merely some time later.
        int countAtEnd = -1;
        DatabaseDAO().ManageConfig([&] {
            ++ended;
            countAtEnd = model.LaunchCount;
        });
        ASSERT_TRUE(waitFor([&] { return ended > 0; }));
        // The wait returns at the first call of the callback; settling gives a second call the
        // time to happen, so that the count below can catch it.
        settle();
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(countAtEnd, c.launchCount);
        // The number of errors must match exactly, while each text is looked for as a fragment, so
        // wording around it does not matter.
        EXPECT_EQ(errors.size(), c.errors.size()) << errors.join(", ").toStdString();
        for (const QString &error : c.errors)
            EXPECT_TRUE(errors.join(u' ').contains(error)) << errors.join(", ").toStdString();
    }
}

} // namespace
