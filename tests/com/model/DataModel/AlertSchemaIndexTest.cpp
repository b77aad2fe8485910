#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/DatabaseDAO.h"
#include "support/AppDatabaseFixture.h"

#include <QFile>

namespace {

const QStringList kIndexes = { "idxBroadcastGroupServer", "idxInvitesRequestsFrom",
    "idxInvitesRequestsTo", "idxPhoneBookEmail", "idxShareHistoryFriendUnread",
    "idxShareHistoryFromUnread", "idxShareHistoryLast", "idxShareHistoryName",
    "idxShareHistoryNote", "idxShareHistoryNotes", "idxShareHistoryPair",
    "idxShareHistoryUnreadOnly", "idxTovraContactsEmail" };

class AlertSchemaIndexTest : public AppDatabaseFixture
{
protected:
    static QStringList indexes()
    {
        // Indexes that SQLite makes by itself for PRIMARY KEY or UNIQUE have NULL in the sql
        // column. The condition leaves them out, so only those made by CREATE INDEX are listed.
        QStringList names;
        for (const QVariantMap &row : sql(alertPath(),
                 "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                 "ORDER BY name")
                                          .rows)
            names << row.value("name").toString();
        return names;
    }

    // The alert file as a build without the indexes left it.
    static void earlierFile(const QStringList &statements)
    {
        // A separate connection, local to this helper. A failing ASSERT ends the helper and not
        // the calling test.
        SqliteConnection db;
        ASSERT_TRUE(db.open(alertPath()));
        for (const QString &statement : statements)
            ASSERT_TRUE(db.run(statement)) << db.errorText().toStdString();
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The plan's steps, one text each.
    static QStringList plan(const QString &statement)
    {
        // EXPLAIN QUERY PLAN does not run the statement, so even the UPDATE among the cases
        // changes nothing. The same sample address is bound once for each question mark counted in
        // the text.
        QStringList steps;
        for (const QVariantMap &row : sql(alertPath(), "EXPLAIN QUERY PLAN " + statement,
                 QVariantList(statement.count(u'?'), QVariant(QStringLiteral("a@b.test"))))
                                          .rows)
            steps << row.value("detail").toString();
        return steps;
    }
};

TEST_F(AlertSchemaIndexTest, NewAndEarlierFilesEndUpWithTheIndexes)
{
    DatabaseDAO().createTovraAlertDB();
    EXPECT_EQ(indexes(), kIndexes) << "a new file";

    DatabaseConnectionManager::destroyInstance();
    QFile::remove(alertPath());
    QStringList tables = AlertSchema::createStatements();
    tables.replace(3, AlertSchema::tovraContactsWithShortPhoneNo()); // an upgraded file's form
    earlierFile(
        tables + QStringList { "INSERT INTO ShareHistory (ShareHistoryID) VALUES ('kept')" });
    ASSERT_TRUE(indexes().isEmpty());
    DatabaseDAO().indexTovraAlertDB();
    EXPECT_EQ(indexes(), kIndexes) << "a file of an earlier build";

    // The indexes an earlier build kept go; the ones in their place stay.
    DatabaseConnectionManager::destroyInstance();
    earlierFile({ "CREATE INDEX idxShareHistoryUnread ON ShareHistory "
                  "(ShareType, isViewed, NotificationType)",
        "CREATE INDEX idxShareHistoryFriend ON ShareHistory (FriendsEmailID, ShareType, "
        "isViewed, isDeleted, NotificationType, isContactUnfriended)" });
    ASSERT_TRUE(indexes().contains("idxShareHistoryUnread"));
    ASSERT_TRUE(indexes().contains("idxShareHistoryFriend"));
    DatabaseDAO().indexTovraAlertDB();
    EXPECT_EQ(indexes(), kIndexes) << "a file with retired indexes";
    EXPECT_EQ(sql(alertPath(), "SELECT ShareHistoryID FROM ShareHistory").rows.size(), 1);

    // The next start finds them all: the file is not written to.
    DatabaseConnectionManager::destroyInstance();
    const QByteArray before = bytes(alertPath());
    DatabaseDAO().indexTovraAlertDB();
    DatabaseConnectionManager::destroyInstance();
    EXPECT_EQ(bytes(alertPath()), before);
}

// A group's message table, made by either side, gets the index of its unread
// rows at the next start.
TEST_F(AlertSchemaIndexTest, GroupTablesGetTheirUnreadIndex)
{
    earlierFile({ "CREATE TABLE GRP_77 (GMID PRIMARY KEY NOT NULL, isViewed BOOLEAN)",
        "CREATE TABLE grp_78 (GMID PRIMARY KEY NOT NULL, isViewed BOOLEAN)",
        "CREATE TABLE GRP_notes (GMID PRIMARY KEY NOT NULL, isViewed BOOLEAN)" });
    DatabaseDAO().indexTovraAlertDB();
    EXPECT_EQ(indexes(), (QStringList { "GRP_77_Unread", "GRP_78_Unread" }));
    EXPECT_TRUE(plan("SELECT COUNT(*) FROM \"GRP_78\" WHERE isViewed = 0")
                    .contains("SEARCH GRP_78 USING COVERING INDEX GRP_78_Unread (isViewed=?)"));
}

// A table of another form or none at all costs only its own indexes.
TEST_F(AlertSchemaIndexTest, IndexThatCannotBeMadeLeavesTheOthers)
{
    earlierFile({ AlertSchema::createStatements().at(5), // ShareHistory
        "CREATE TABLE TOVRAInvitesRequests (RowID INTEGER PRIMARY KEY, FromEmailID TEXT)" });
    DatabaseDAO().indexTovraAlertDB();
    EXPECT_EQ(indexes(),
        (QStringList { "idxInvitesRequestsFrom", "idxShareHistoryFriendUnread",
            "idxShareHistoryFromUnread", "idxShareHistoryLast", "idxShareHistoryName",
            "idxShareHistoryNote", "idxShareHistoryNotes", "idxShareHistoryPair",
            "idxShareHistoryUnreadOnly" }));
}

struct PlanCase
{
    const char *name;
    const char *sql;
    const char *uses; // a step of the plan
    bool unsorted = false; // true: no sort after the index
};

void PrintTo(const PlanCase &c, std::ostream *os)
{
    *os << c.name;
}

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AlertQueryPlans : public AlertSchemaIndexTest, public testing::WithParamInterface<PlanCase>
{
};

// The shapes of the lists that run on the UI thread search an index, never
// the whole of ShareHistory or the request and buddy tables per row.
TEST_P(AlertQueryPlans, SearchAnIndex)
{
    ASSERT_TRUE(DatabaseDAO().createTovraAlertDB());
    const QStringList steps = plan(QLatin1String(GetParam().sql));
    const std::string shown = steps.join(" | ").toStdString();
    EXPECT_FALSE(steps.filter(QLatin1String(GetParam().uses)).isEmpty()) << shown;
    for (const char *table : { "ShareHistory", "TOVRAInvitesRequests", "TOVRAContacts" })
        EXPECT_FALSE(steps.contains(QLatin1String("SCAN ") + QLatin1String(table))) << shown;
    if (GetParam().unsorted) {
        EXPECT_TRUE(steps.filter(QLatin1String("TEMP B-TREE")).isEmpty()) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AlertQueryPlans,
    testing::Values(
        PlanCase { "PairPage",
            "SELECT *, rowid FROM ShareHistory WHERE ByEmailID IN (?, ?) AND ToEmailID IN (?, ?) "
            "AND ToEmailID <> ByEmailID AND isDeleted = 0 ORDER BY rowid DESC LIMIT 25 OFFSET 1000",
            "SEARCH ShareHistory USING INDEX idxShareHistoryPair" },
        PlanCase { "PairPageWrittenWithOr",
            "SELECT * FROM ShareHistory WHERE (ByEmailID = ? OR ByEmailID = ?) AND (ToEmailID = ? "
            "OR ToEmailID = ?) AND ToEmailID <> ByEmailID AND isDeleted = 0 ORDER BY rowid DESC "
            "LIMIT 25 OFFSET 0",
            "SEARCH ShareHistory USING INDEX idxShareHistoryPair" },
        PlanCase { "PairRefresh",
            "SELECT *, rowid FROM ShareHistory WHERE ByEmailID IN (?, ?) AND ToEmailID IN (?, ?) "
            "AND ToEmailID <> ByEmailID AND isDeleted = 0 AND rowid > 40000 ORDER BY rowid",
            "idxShareHistoryPair (ByEmailID=? AND ToEmailID=? AND isDeleted=? AND rowid>?)" },
        // A deep page of a long conversation: the row ids sorted from the
        // index alone, then only the page's rows read.
        PlanCase { "PairPageByRowIds",
            "SELECT *, rowid FROM ShareHistory WHERE rowid IN (SELECT rowid FROM ShareHistory "
            "WHERE ByEmailID IN (?, ?) AND ToEmailID IN (?, ?) AND ToEmailID <> ByEmailID AND "
            "isDeleted = 0 ORDER BY rowid DESC LIMIT 25 OFFSET 1000) ORDER BY rowid DESC",
            "SEARCH ShareHistory USING COVERING INDEX idxShareHistoryPair" },
        // The read mark reaches the partner's unread rows alone.
        PlanCase { "ReadMark",
            "UPDATE ShareHistory SET isViewed = 1 WHERE ByEmailID = ? AND isViewed IS NOT 1",
            "SEARCH ShareHistory USING INDEX idxShareHistoryFromUnread (ByEmailID=?)" },
        // The recent chats walk the partners one seek each, and take each
        // partner's last passing row from the newest back, without a sort.
        PlanCase { "NextPartner",
            "SELECT MIN(FriendsEmailID) FROM ShareHistory WHERE FriendsEmailID > ?",
            "(FriendsEmailID>?)" },
        PlanCase { "LastPassingRowOfAPartner",
            "SELECT rowid FROM ShareHistory WHERE FriendsEmailID IS ? AND NotificationType IS NOT "
            "? "
            "AND isDeleted = 0 AND NotificationType IS NOT ? AND IFNULL(isContactUnfriended, 0) = "
            "0 "
            "ORDER BY rowid DESC LIMIT 1",
            "SEARCH ShareHistory USING INDEX idxShareHistoryLast (FriendsEmailID=? AND "
            "isDeleted=?)",
            true },
        // The searches walk each partner's names one seek each, and read the
        // rows of a name that matches from the newest back.
        PlanCase { "NextNameOfAPartner",
            "SELECT MIN(FriendsName) FROM ShareHistory WHERE FriendsEmailID IS ? AND FriendsName > "
            "?",
            "idxShareHistoryName (FriendsEmailID=? AND FriendsName>?)" },
        PlanCase { "LastPassingRowOfAName",
            "SELECT rowid FROM ShareHistory WHERE FriendsEmailID IS ? AND FriendsName IS ? AND "
            "NotificationType IS NOT ? AND NotificationType IS NOT ? AND isDeleted = 0 "
            "ORDER BY rowid DESC LIMIT 1",
            "SEARCH ShareHistory USING INDEX idxShareHistoryName (FriendsEmailID=? AND "
            "FriendsName=? AND isDeleted=?)",
            true },
        // A partner's unread count reads only the unread received rows.
        PlanCase { "UnreadOfAPartner",
            "SELECT COUNT(*) FROM ShareHistory WHERE FriendsEmailID IS ? AND ShareType = "
            "'RECEIVED' AND isViewed = 0",
            "SEARCH ShareHistory USING COVERING INDEX idxShareHistoryFriendUnread "
            "(FriendsEmailID=? AND ShareType=? AND isViewed=?)" },
        // The home screen's badges at each return to it.
        PlanCase { "UnreadChats",
            "SELECT COUNT(*) FROM ShareHistory WHERE isViewed = 0 AND ShareType = ?",
            "SEARCH ShareHistory USING COVERING INDEX idxShareHistoryUnreadOnly (ShareType=? AND "
            "isViewed=?)" },
        PlanCase { "UnreadSharedNotes",
            "SELECT COUNT(*) FROM ShareHistory WHERE isViewed = 0 AND ShareType = ? AND "
            "NotificationType = ?",
            "SEARCH ShareHistory USING COVERING INDEX idxShareHistoryUnreadOnly (ShareType=? AND "
            "isViewed=? AND NotificationType=?)" },
        PlanCase { "SharedNotes",
            "SELECT s.*, s.rowid AS rowid FROM ShareHistory s WHERE s.rowid IN (SELECT MAX(rowid) "
            "FROM ShareHistory WHERE ShareType = ? AND NotificationType = ? AND isDeleted = 0 "
            "GROUP BY NoteID) ORDER BY s.rowid DESC",
            "SEARCH ShareHistory USING COVERING INDEX idxShareHistoryNotes (ShareType=? AND "
            "NotificationType=? AND isDeleted=?)" },
        PlanCase { "NoteSeen",
            "SELECT isNoteViewed FROM ShareHistory WHERE ShareID = ? AND NoteID = ? ORDER BY rowid "
            "DESC LIMIT 1",
            "SEARCH ShareHistory USING INDEX idxShareHistoryNote (NoteID=?)" },
        PlanCase { "NoteMarks",
            "UPDATE ShareHistory SET isNoteViewed = 1, isViewed = 1 WHERE NoteID = ?",
            "SEARCH ShareHistory USING INDEX idxShareHistoryNote (NoteID=?)" },
        PlanCase { "RequestSentTo",
            "SELECT 1 FROM TOVRAInvitesRequests WHERE ToEmailID = ? AND InviteRequestType = "
            "'REQUEST'",
            "SEARCH TOVRAInvitesRequests USING INDEX idxInvitesRequestsTo (ToEmailID=?)" },
        PlanCase { "RequestMessageEitherWay",
            "SELECT Message FROM TOVRAInvitesRequests WHERE ToEmailID = ? OR FromEmailID = ? "
            "ORDER BY rowid LIMIT 1",
            "SEARCH TOVRAInvitesRequests USING INDEX idxInvitesRequestsFrom (FromEmailID=?)" },
        PlanCase { "BuddyOfAPartner", "SELECT FriendsUserID FROM TOVRAContacts WHERE EmailID = ?",
            "SEARCH TOVRAContacts USING INDEX idxTovraContactsEmail (EmailID=?)" },
        // A group chat page's title, in stored order without a sort.
        PlanCase { "GroupTitle",
            "SELECT GroupTitle FROM BroadcastGroup WHERE ServerGroupID = ? ORDER BY rowid LIMIT 1",
            "SEARCH BroadcastGroup USING INDEX idxBroadcastGroupServer (ServerGroupID=?)" }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
