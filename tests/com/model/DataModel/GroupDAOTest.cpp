/*
 * Runs GroupDAO against a SQLite alert database and checks the stored rows, the answers sent and
 * the failures reported. One fixture fixes the clock and the signed-in user, seeds tables through
 * small helpers and reads them back in insertion order. Creating a group writes the group row, the
 * message table and the creator at once, while further members follow from timers, so those tests
 * let the event loop run before they look. A group id becomes part of a table name, which is why a
 * block of cases checks that an unfit id runs no statement.
 */
#include "com/model/DataModel/GroupDAO.h"

#include "clock/Clock.h"
#include "com/model/DataModel/DataAccess.h"
#include "native/AlertRowWriter.h"
#include "support/SocialDbFixture.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// 1 March 2026, 08:30:15.250 UTC.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250), Qt::UTC);
// The same moment as kNow, written in UTC with milliseconds. The fixture's zone is five and a half
// hours ahead, so a value written in local time would read 14:00:15.250 and fail the comparison.
const QString kNowText = "2026-03-01 08:30:15.250";
// Lies 17.25 seconds before kNow and has no milliseconds, so a test can tell whether a column took
// the server's text or the clock's time.
const QString kReplyTime = "2026-03-01 08:29:58";
// Long enough for the 100 ms member timers on a loaded machine.
constexpr int kMembersWaitMs = 5000;

// Holds the state shared by the group tests: a fixed clock, a signed-in user named Cat, and
// helpers that write and read the tables without going through the methods under test.
class GroupDAOTest : public SocialDbFixture
{
protected:
    // Being a member, the clock is fixed before SetUp runs. It does not advance while timers are
    // awaited, so rows written 100 ms apart carry the same time text.
    ScopedClock clock { kNow, "Asia/Kolkata" };

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = "DEV01";
        model.gcmRegisteredUserID = "501";
        model.gcmRegisteredUsername = "Cat";
        model.gcmRegisteredEmailID = "cat@x.org";
    }

    // Table and condition are pasted into the statement, while values go through params. The
    // default condition "1" holds for each row. Ordering by rowid gives insertion order, which the
    // list comparisons in the tests rely on.
    QList<QVariantMap> rows(
        const QString &table, const QString &where = "1", const QVariantList &params = {})
    {
        return alertQuery("SELECT * FROM " + table + " WHERE " + where + " ORDER BY rowid", params);
    }

    bool tableExists(const QString &name)
    {
        // The count is 1 or 0, since a table name is unique in the schema. Going through
        // sqlite_master lets a test ask about a missing table without causing an error.
        return alertScalar(
                   "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", { name })
                   .toInt()
            == 1;
    }

    // A group row as another device's group arrives (RECEIVED, unread rows).
    void addGroup(qint64 serverId, const QString &title)
    {
        // The old summary, the old picture and the unread count of 5 are marker values: a test
        // sees from them which columns a call changed and which it left alone. Server id 40 gives
        // the GroupID "G40".
        addRow("BroadcastGroup",
            { { "GroupID", "G" + QString::number(serverId) }, { "ServerGroupID", serverId },
                { "GroupTitle", title }, { "ProfilePic", "old.jpg" }, { "LastMessage", "earlier" },
                { "LastMessageType", "MESSAGE" }, { "LastMessageOn", "2026-02-01 10:00:00" },
                { "LastMessageBy", "Ann" }, { "ShareType", "RECEIVED" }, { "NewMsgCount", 5 } });
    }

    void addMember(qint64 serverId, const QString &rowId, qint64 userId, const QString &name)
    {
        addRow("GroupUser",
            { { "GroupUserID", rowId }, { "ServerGroupID", serverId }, { "UserID", userId },
                { "Name", name }, { "EmailID", name.toLower() + "@x.org" }, { "IsAdmin", 0 },
                { "IsActive", 1 }, { "AddedOn", "2026-02-01 10:00:00" } });
    }

    // A message table with rows as the native side writes them.
    void addMessages(qint64 serverId, const QList<std::pair<QString, int>> &gmidAndSynced)
    {
        // The name comes from GroupDAO and the table from AlertRowWriter, so the two must agree on
        // it. One test calls this twice for group 12, so the statement has to accept a table that
        // already exists. The GMID doubles as the message text, so either column identifies a row.
        const QString table = GroupDAO::messageTable(serverId);
        alertExec(AlertRowWriter::createGroupTableStatement(QString::number(serverId)));
        for (const auto &[gmid, synced] : gmidAndSynced)
            addRow(table, { { "GMID", gmid }, { "Message", gmid }, { "isSynced", synced } });
    }

    // The three membership lists of a creation with Ann and Bob.
    void createWithAnnAndBob(GroupDAO &dao, qint64 serverId = 12)
    {
        dao.createNewGroup(serverId, "Trip", "GROUP", "trip.jpg", "501", "Cat", "New group created",
            "INFO", kReplyTime, "601;602", "ann@x.org;bob@x.org", "Ann;Bob");
    }

    bool waitForMembers(int count)
    {
        // qWaitFor keeps the event loop running, without which the member timers could not fire.
        // The count covers the whole GroupUser table and includes the creator, so Ann and Bob need
        // 3. It returns as soon as the count is reached, so callers check the exact rows
        // themselves.
        return QTest::qWaitFor(
            [&] { return alertScalar("SELECT COUNT(*) FROM GroupUser").toInt() >= count; },
            kMembersWaitMs);
    }

    // A NULL column comes out as an empty string here, the same as stored empty text. Tests for
    // which the difference matters ask isNull on the row instead.
    static QStringList texts(const QList<QVariantMap> &rows, const QString &column)
    {
        QStringList out;
        for (const QVariantMap &r : rows)
            out << r.value(column).toString();
        return out;
    }

    void expectNothingReported()
    {
        // A failure shows up both as a toast and as an error event, so both lists have to be
        // empty. The toast texts are printed to name the cause.
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
        EXPECT_TRUE(errors.isEmpty());
    }

    // The one failure the test expects: its toast and its "ON_ERROR" text.
    void expectReported(const QString &errorText)
    {
        // Whole lists are compared, so a second report fails the test just as a missing one does.
        EXPECT_EQ(toasts(), QStringList({ "A - Group DAO Err - " + errorText }));
        EXPECT_EQ(errors, QStringList({ errorText }));
    }
};

// --- creating a group -------------------------------------------------------

TEST_F(GroupDAOTest, CreationWritesTheCreatorAtOnceAndEachMemberAfterItsTimer)
{
    GroupDAO dao;
    createWithAnnAndBob(dao);

    const auto groups = rows("BroadcastGroup");
    ASSERT_EQ(groups.size(), 1);
    const QVariantMap g = groups.first();
    const QString groupId = g["GroupID"].toString();
    // 36 characters is the length of a UUID text without braces; with braces it would be 38. The
    // next check also rules out an id that begins with the device address set in SetUp.
    EXPECT_EQ(groupId.size(), 36);
    EXPECT_FALSE(groupId.startsWith("DEV01") || groupId.startsWith("{")) << groupId.toStdString();
    EXPECT_EQ(g["ServerGroupID"].toLongLong(), 12);
    EXPECT_EQ(g["GroupTitle"], "Trip");
    EXPECT_EQ(g["GroupType"], "GROUP");
    EXPECT_EQ(g["ProfilePic"], "trip.jpg");
    EXPECT_EQ(g["CreatedByID"].toLongLong(), 501);
    EXPECT_EQ(g["CreatedByName"], "Cat");
    EXPECT_EQ(g["CreatedOn"], kReplyTime) << "the reply's own time text";
    // The summary is written before Ann's and Bob's rows exist, and names Bob.
    EXPECT_EQ(g["LastMessage"], "Bob ( bob@x.org )  added");
    EXPECT_EQ(g["LastMessageType"], "INFO");
    EXPECT_EQ(g["LastMessageBy"], "Cat");
    // Two times meet in one row: CreatedOn keeps the reply's text unchanged, while the summary
    // takes the clock's time.
    EXPECT_EQ(g["LastMessageOn"], kNowText) << "the summary's time, not the reply's";
    EXPECT_EQ(g["ShareType"], "SENT");
    EXPECT_EQ(g["NewMsgCount"].toInt(), 0);
    EXPECT_EQ(g["isSynced"].toInt(), 0);
    EXPECT_EQ(g["IsActive"].toInt(), 1);

    QCoreApplication::processEvents(); // posted work would run here; timers not yet
    auto members = rows("GroupUser");
    ASSERT_EQ(members.size(), 1) << "only the creator at once";
    EXPECT_EQ(members.first()["UserID"].toLongLong(), 501);
    EXPECT_EQ(members.first()["IsAdmin"].toInt(), 1);
    EXPECT_EQ(texts(rows("GRP_12"), "Message"), QStringList({ "Cat ( cat@x.org )  added" }));
    // The count covers members written by the timers and leaves out the creator: 0 here, 2 once
    // Ann and Bob are stored. After a creation whose group row failed it is -1, as a later test
    // shows.
    EXPECT_EQ(dao.userCount(), 0);
    EXPECT_EQ(dao.serverGroupID(), 12);
    EXPECT_EQ(dao.groupType(), "GROUP");
    EXPECT_EQ(dao.arrName(), QStringList({ "Ann", "Bob" }));

    ASSERT_TRUE(waitForMembers(3));
    // The wait above ends with the third row, so a member written twice would still be on its way.
    // Two more delays give such a row the time to appear before the exact lists are compared.
    QTest::qWait(2 * GroupDAO::MEMBER_DELAY_MS); // nothing further comes
    members = rows("GroupUser");
    EXPECT_EQ(texts(members, "Name"), QStringList({ "Cat", "Ann", "Bob" }));
    EXPECT_EQ(texts(members, "UserID"), QStringList({ "501", "601", "602" }));
    EXPECT_EQ(texts(members, "EmailID"), QStringList({ "cat@x.org", "ann@x.org", "bob@x.org" }));
    // Only the creator is an administrator; members from the lists start with 0.
    EXPECT_EQ(texts(members, "IsAdmin"), QStringList({ "1", "0", "0" }));
    for (const QVariantMap &m : members) {
        EXPECT_EQ(m["GroupUserID"].toString().size(), 36);
        EXPECT_EQ(m["ServerGroupID"].toLongLong(), 12);
        EXPECT_EQ(m["IsActive"].toInt(), 1);
        EXPECT_EQ(m["AddedOn"], kNowText);
        EXPECT_TRUE(m["RemovedOn"].isNull());
    }
    EXPECT_EQ(dao.userCount(), 2);

    const auto lines = rows("GRP_12");
    EXPECT_EQ(texts(lines, "Message"),
        QStringList({ "Cat ( cat@x.org )  added", "Ann ( ann@x.org )  added",
            "Bob ( bob@x.org )  added" }));
    for (const QVariantMap &l : lines) {
        EXPECT_EQ(l["MessageType"], "INFO");
        EXPECT_EQ(l["ShareType"], "TEXT");
        EXPECT_EQ(l["SentByName"], "Cat") << "the signed-in user writes every line";
        EXPECT_EQ(l["SentByEmail"], "cat@x.org");
        for (const char *empty : { "NoteID", "NoteTitle", "DbName", "FileName", "FilePath" })
            EXPECT_EQ(l[empty], QVariant(QString(""))) << empty << " is stored empty, not null";
        EXPECT_EQ(l["FileSize"].toInt(), 0);
        // The user's own lines are stored as already seen, so they do not add to the unread count,
        // which selects isViewed = 0.
        EXPECT_EQ(l["isViewed"].toInt(), 1);
    }
    EXPECT_EQ(rows("BroadcastGroup").first()["LastMessage"], "Bob ( bob@x.org )  added");
    EXPECT_TRUE(answers.isEmpty()) << "creation answers nothing";
    expectNothingReported();
}

TEST_F(GroupDAOTest, AGroupWithoutMembersHoldsOnlyTheCreator)
{
    GroupDAO dao;
    dao.createNewGroup(
        7, "Solo", "GROUP", "", "501", "Cat", "New group created", "INFO", kReplyTime, "", "", "");
    // There is no row to wait for, so the test waits a fixed time instead: three delays, longer
    // than the timers of a creation with two members would need.
    QTest::qWait(3 * GroupDAO::MEMBER_DELAY_MS);

    EXPECT_EQ(texts(rows("GroupUser"), "Name"), QStringList({ "Cat" }));
    EXPECT_EQ(texts(rows("GRP_7"), "Message"), QStringList({ "Cat ( cat@x.org )  added" }));
    // The badge's count reads the unread rows' own index.
    EXPECT_EQ(alertQuery("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM GRP_7 WHERE isViewed = 0")
                  .value(0)["detail"],
        "SEARCH GRP_7 USING COVERING INDEX GRP_7_Unread (isViewed=?)");
    const QVariantMap g = rows("BroadcastGroup").value(0);
    // With no members the summary keeps the text handed in by the caller. In the creation with Ann
    // and Bob the same text was replaced by Bob's line.
    EXPECT_EQ(g["LastMessage"], "New group created");
    EXPECT_EQ(g["LastMessageType"], "INFO");
    EXPECT_EQ(g["LastMessageBy"], "Cat");
    EXPECT_EQ(dao.userCount(), 0);
    // Splitting an empty string at a separator normally yields one empty entry. The empty lists
    // must yield none, or a member without a name would be written.
    EXPECT_TRUE(dao.arrUserID().isEmpty());
    expectNothingReported();
}

TEST_F(GroupDAOTest, TheMessageTableHasTheColumnsInOrderWithTheirDeclaredTypes)
{
    // The temporary object is gone at the end of this statement and the table is read straight
    // after it, so the table has to be created within the call and not by a timer.
    GroupDAO().createNewGroup(
        7, "Solo", "GROUP", "", "501", "Cat", "New group created", "INFO", kReplyTime, "", "", "");
    QStringList columns;
    // Each column becomes one text of name, type and flags. GMID is declared without a type, so
    // its empty type leaves two spaces: "GMID" + " " + "" + " pk" + " notnull" gives "GMID  pk
    // notnull". A plain column such as Message ends as "Message TEXT".
    for (const QVariantMap &c : alertQuery("PRAGMA table_info(GRP_7)"))
        columns << (c["name"].toString() + " " + c["type"].toString()
            + (c["pk"].toInt() ? " pk" : "") + (c["notnull"].toInt() ? " notnull" : ""))
                       .trimmed();
    EXPECT_EQ(columns,
        QStringList({ "GMID  pk notnull", "ServerGroupID INTEGER", "SentByName VARCHAR(100)",
            "SentByEmail VARCHAR(100)", "Message TEXT", "MessageType VARCHAR(10)",
            "ShareType VARCHAR(10)", "NoteID VARCHAR(100)", "NoteTitle TEXT", "DbName VARCHAR(255)",
            "isViewed BOOLEAN", "isSynced INTEGER", "isDeleted BOOLEAN", "isNoteDeleted BOOLEAN",
            "MsgStatus INTEGER", "FileName VARCHAR(100)", "FilePath VARCHAR(100)",
            "FileSize NUMBER", "SharedOn VARCHAR(36)" }));
}

TEST_F(GroupDAOTest, AnExistingMessageTableKeepsItsRowsAndGetsTheNewLines)
{
    // The table exists before the group is created. Recreating it would lose "older", and a create
    // statement that refuses an existing table would be reported.
    addMessages(12, { { "older", 1 } });
    GroupDAO dao;
    createWithAnnAndBob(dao);
    ASSERT_TRUE(waitForMembers(3));
    EXPECT_EQ(texts(rows("GRP_12"), "Message"),
        QStringList({ "older", "Cat ( cat@x.org )  added", "Ann ( ann@x.org )  added",
            "Bob ( bob@x.org )  added" }));
    expectNothingReported();
}

TEST_F(GroupDAOTest, PendingMembersAreWrittenAfterTheObjectIsGone)
{
    {
        // The object dies right after the call, while both member timers are pending. The delayed
        // work therefore needs its own copy of the lists; a timer tied to the object's lifetime
        // would leave only Cat's row and let the wait run out.
        auto dao = std::make_unique<GroupDAO>();
        createWithAnnAndBob(*dao);
    }
    ASSERT_TRUE(waitForMembers(3));
    EXPECT_EQ(texts(rows("GroupUser"), "Name"), QStringList({ "Cat", "Ann", "Bob" }));
    EXPECT_EQ(rows("GRP_12").size(), 3);
    expectNothingReported();
}

TEST_F(GroupDAOTest, AFailedGroupRowLeavesNoTableMembersOrSummary)
{
    // The group row is written first, and its failure must stop the rest. A message table or
    // member rows left behind would belong to a group that no list shows. The wait below makes
    // sure that no member timer was started either.
    alertExec("DROP TABLE BroadcastGroup");
    GroupDAO dao;
    createWithAnnAndBob(dao);
    QTest::qWait(3 * GroupDAO::MEMBER_DELAY_MS);

    expectReported("no such table: BroadcastGroup");
    EXPECT_FALSE(tableExists("GRP_12"));
    EXPECT_TRUE(rows("GroupUser").isEmpty());
    EXPECT_EQ(dao.userCount(), -1);
    EXPECT_TRUE(answers.isEmpty());
}

// A member whose user id is not a number is stored with UserID 0.
TEST_F(GroupDAOTest, AMemberIdThatIsNoNumberIsStoredAsZero)
{
    GroupDAO dao;
    dao.createNewGroup(
        12, "Trip", "GROUP", "", "501", "Cat", "", "INFO", kReplyTime, "x601", "ann@x.org", "Ann");
    ASSERT_TRUE(waitForMembers(2));
    EXPECT_EQ(texts(rows("GroupUser"), "UserID"), QStringList({ "501", "0" }));
}

// --- group ids --------------------------------------------------------------

struct GroupIdCase
{
    // googletest finds this by argument-dependent lookup, so a failing case is printed by its name
    // and not as the raw bytes of the struct.
    friend void PrintTo(const GroupIdCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QString id;
};

// TEST_P needs both bases: the fixture for the database and the interface for GetParam.
class RefusedGroupId : public GroupDAOTest, public testing::WithParamInterface<GroupIdCase>
{
};

// The held connection is closed, so any statement that ran would report.
TEST_P(RefusedGroupId, RunsNoStatementAndReportsNothing)
{
    const QString id = GetParam().id;
    // Opening first makes sure there is a held connection to close, whatever ran before. From here
    // on a statement can only fail, so silence means that none was tried.
    DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection();
    DatabaseConnectionManager::getInstance()->closeAlertDatabaseConnection();
    GroupDAO dao;
    dao.updateGroupLastMessage("hi", "MESSAGE", "Cat", id);
    dao.getMsgCount(id);
    dao.clearGroupConversation(id);
    // The list must not be empty: an empty selection runs nothing even with a good id and would
    // hide a missing id check.
    dao.deleteSelectedChatData({ "a" }, id);
    dao.updateGroupOnUserExit("601", id);
    dao.updateGroupName("New", id);
    dao.updateGroupPicName("new.jpg", id);
    dao.deleteFromGroupUser(id);
    dao.deleteFromBroadcastGroup(id);
    dao.dropGroupTable(id);
    expectNothingReported();
    EXPECT_TRUE(answers.isEmpty());

    // The same calls with a good id do run (and fail on the closed connection).
    dao.getMsgCount("12");
    // This gives the silence above its meaning: it proves that the connection is still closed and
    // that a statement reaching it is noticed.
    EXPECT_EQ(errors.size(), 1);
}

// Converting with toLongLong would not be enough: it accepts "-1", " 12" and the nineteen-digit
// number, which still fits in 64 bits. OtherDigits contains no ASCII character at all. The last
// argument turns each case name into part of the test name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedGroupId,
    testing::Values(GroupIdCase { "Empty", "" }, GroupIdCase { "Letter", "7a" },
        GroupIdCase { "Statement", "12; DROP TABLE x" }, GroupIdCase { "Negative", "-1" },
        GroupIdCase { "LeadingSpace", " 12" },
        GroupIdCase { "NineteenDigits", "1234567890123456789" },
        GroupIdCase { "OtherDigits", QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92") },
        GroupIdCase { "Quote", "12\"" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(GroupDAOTest, ANegativeServerIdRunsNoStatement)
{
    alertExec("DROP TABLE GroupUser"); // any statement that ran would report
    alertExec("DROP TABLE BroadcastGroup");
    GroupDAO dao;
    createWithAnnAndBob(dao, -12);
    // An empty id is how insertGroupMessage says that no row was stored. The same result comes
    // back when the message table does not exist.
    EXPECT_EQ(dao.insertGroupMessage(-12, "hi", "TEXT", "", "", "", "TEXT"), "");
    dao.addGroupNewUsers(-12, "601", "Ann", "ann@x.org", false);
    dao.updateMsgStatus(-12, "a", 1);
    dao.getLastMsgID(-12);
    // A creation with a refused id must not start member timers either, and those would report
    // only after their delay.
    QTest::qWait(2 * GroupDAO::MEMBER_DELAY_MS);
    expectNothingReported();
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(GroupDAOTest, TheTextTwelveAddressesGroupTwelve)
{
    // Some methods take the id as text and others as a number. Both forms must lead to the same
    // table, or one group's messages would be split over two.
    EXPECT_EQ(GroupDAO::messageTable("12"), "GRP_12");
    EXPECT_EQ(GroupDAO::messageTable(qint64(12)), "GRP_12");
    addMessages(12, { { "a", 0 } });
    addMessages(13, { { "b", 0 } });
    GroupDAO().clearGroupConversation("12");
    EXPECT_TRUE(rows("GRP_12").isEmpty());
    EXPECT_EQ(rows("GRP_13").size(), 1);
    expectNothingReported();
}

// --- message rows -----------------------------------------------------------

TEST_F(GroupDAOTest, AMessageRowCarriesTheSenderAndTheFixedValues)
{
    GroupDAO dao;
    addMessages(12, {});
    // The argument order is easy to confuse: after the text come the message type, the note's id,
    // title and database, and then the share type. Here the message type is empty and the share
    // type is PICTURE, so swapping them would show in the row.
    const QString gmid = dao.insertGroupMessage(12, "look", "", "N1", "Note one", "pack.sqlite",
        "PICTURE", "img.jpg", "/tmp/img.jpg", 2048);
    EXPECT_EQ(gmid.size(), 36);
    EXPECT_FALSE(gmid.startsWith("DEV01") || gmid.startsWith("{"));
    const auto stored = rows("GRP_12");
    ASSERT_EQ(stored.size(), 1);
    const QVariantMap r = stored.first();
    const QVariantMap expected { { "GMID", gmid }, { "ServerGroupID", QVariant() },
        { "SentByName", "Cat" }, { "SentByEmail", "cat@x.org" }, { "Message", "look" },
        { "MessageType", "" }, { "ShareType", "PICTURE" }, { "NoteID", "N1" },
        { "NoteTitle", "Note one" }, { "DbName", "pack.sqlite" }, { "isViewed", 1 },
        { "isSynced", 0 }, { "isDeleted", 0 }, { "isNoteDeleted", 0 }, { "MsgStatus", QVariant() },
        { "FileName", "img.jpg" }, { "FilePath", "/tmp/img.jpg" }, { "FileSize", 2048 },
        { "SharedOn", kNowText } };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(r.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
    // The loop compares texts, where NULL and an empty string are equal, so the two columns that
    // must stay NULL are checked again. The group is known from the table's name, and the status
    // stays unset until updateMsgStatus writes it.
    EXPECT_TRUE(r.value("ServerGroupID").isNull());
    EXPECT_TRUE(r.value("MsgStatus").isNull());

    const QString text = dao.insertGroupMessage(12, "hello", "TEXT", "", "", "", "TEXT");
    // Looking the row up by the returned id shows that the caller gets the key actually stored.
    // The file arguments were left out, and they are stored as empty text and 0.
    const auto second = rows("GRP_12", "GMID = ?", { text });
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.first()["FileName"], "");
    EXPECT_EQ(second.first()["FileSize"].toInt(), 0);
    expectNothingReported();
}

struct ScreenCase
{
    friend void PrintTo(const ScreenCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QString screen;
    // How many refresh answers one stored row causes while this screen is on top.
    int refreshes;
};

class MessageRefresh : public GroupDAOTest, public testing::WithParamInterface<ScreenCase>
{
protected:
    int refreshes() const
    {
        return answersFor(DataAccess::ITEM_DELETED_UPDATED, DataAccess::REFRESH_DATA).size();
    }
};

TEST_P(MessageRefresh, OnlyTheChatScreenIsToldToReadAgain)
{
    const ScreenCase &c = GetParam();
    Stage stage;
    // An empty name pushes no screen, so the insert also has to work when there is no current
    // screen to ask.
    if (!c.screen.isEmpty())
        stage.screens()->pushScreen([&] { return new Screen(c.screen); });
    addMessages(12, {});
    GroupDAO().insertGroupMessage(12, "hi", "TEXT", "", "", "", "TEXT");
    EXPECT_EQ(refreshes(), c.refreshes);
    const auto refresh = answersFor(DataAccess::ITEM_DELETED_UPDATED);
    for (const Answer &a : refresh) {
        EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
        EXPECT_TRUE(a.data.resultArr.isEmpty());
    }

    // The lines of a creation are rows like any other.
    answers.clear();
    GroupDAO dao;
    createWithAnnAndBob(dao, 13);
    ASSERT_TRUE(waitForMembers(3));
    // A creation with two members stores three lines, for Cat, Ann and Bob. The chat screen is
    // therefore told three times and the other cases not at all.
    EXPECT_EQ(refreshes(), 3 * c.refreshes);

    // A row that could not be stored refreshes nothing.
    answers.clear();
    // Group 99 has no message table, and inserting a message does not create one; createNewGroup
    // does that.
    EXPECT_EQ(GroupDAO().insertGroupMessage(99, "hi", "TEXT", "", "", "", "TEXT"), "");
    EXPECT_EQ(refreshes(), 0);
    expectReported("no such table: GRP_99");
}

INSTANTIATE_TEST_SUITE_P(Screens, MessageRefresh,
    testing::Values(ScreenCase { "Chat", "UserChatView", 1 },
        ScreenCase { "Profile", "ProfileView", 0 }, ScreenCase { "None", "", 0 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(GroupDAOTest, SelectedRowsGoOnlyWhenNotYetSynced)
{
    // Selected are a, b, c, e and zz. Rows a and c have isSynced 0 and go; b with 1 and e with 2
    // stay, so any value but 0 protects a row. Row d was not selected, and the unknown zz is no
    // error.
    addMessages(12, { { "a", 0 }, { "b", 1 }, { "c", 0 }, { "d", 0 }, { "e", 2 } });
    GroupDAO dao;
    dao.deleteSelectedChatData({ "a", "b", "c", "e", "zz" }, "12");
    EXPECT_EQ(texts(rows("GRP_12"), "GMID"), QStringList({ "b", "d", "e" }));

    dao.deleteSelectedChatData({}, "12");
    dao.deleteSelectedChatData({}, "99"); // no table: nothing runs, so nothing fails
    EXPECT_EQ(rows("GRP_12").size(), 3);
    expectNothingReported();
}

TEST_F(GroupDAOTest, ClearingRemovesEveryRowOfThatGroupOnly)
{
    addMessages(12, { { "a", 0 }, { "b", 1 } });
    GroupDAO dao;
    // Information lines are cleared along with the chat messages; nothing is kept for being of
    // type INFO.
    dao.insertGroupMessage(12, "X ( x@x )  added", "INFO", "", "", "", "INFO");
    addMessages(13, { { "c", 0 } });
    dao.clearGroupConversation("12");
    EXPECT_TRUE(rows("GRP_12").isEmpty());
    EXPECT_EQ(rows("GRP_13").size(), 1);
    expectNothingReported();

    // A well-formed id without a table is reported, unlike a malformed id, which is dropped in
    // silence.
    dao.clearGroupConversation("14");
    expectReported("no such table: GRP_14");
}

TEST_F(GroupDAOTest, TheLastRowIdAndItsStatus)
{
    addMessages(12, {});
    GroupDAO dao;
    dao.getLastMsgID(12);
    EXPECT_TRUE(answers.isEmpty()) << "no row, no answer";

    // The rows are arranged so that the two orders differ: z has the highest key, but b was
    // inserted last.
    addMessages(12, { { "m", 0 }, { "z", 0 }, { "b", 0 } });
    dao.getLastMsgID(12);
    const auto last = onlyAnswer(GroupDAO::SEND_GROUP_MESSAGE);
    EXPECT_EQ(last.type, TovraEvent::TOVRA_EVENT);
    EXPECT_EQ(last.data.Mode, GroupDAO::LAST_MESSAGE_ID);
    ASSERT_EQ(last.data.resultArr.size(), 1);
    EXPECT_EQ(last.data.resultArr.first().toMap()["GMID"], "b") << "highest rowid, not GMID";

    dao.updateMsgStatus(12, "z", 3);
    // Only the row with the given GMID changes. The empty texts are the NULL status of m and b.
    EXPECT_EQ(texts(rows("GRP_12"), "MsgStatus"), QStringList({ "", "3", "" }));
    expectNothingReported();
}

// --- summary, members, title, deletion ---------------------------------------

TEST_F(GroupDAOTest, TheSummaryGoesToTheNamedGroupOrTheOneThisObjectCreated)
{
    addGroup(40, "Other");
    const auto before = rows("BroadcastGroup");
    GroupDAO fresh;
    fresh.updateGroupLastMessage("hi", "MESSAGE", "Cat");
    EXPECT_EQ(rows("BroadcastGroup"), before) << "a new object created no group";

    fresh.updateGroupLastMessage("hi", "MESSAGE", "Cat", "40");
    QVariantMap g = rows("BroadcastGroup").first();
    EXPECT_EQ(g["LastMessage"], "hi");
    EXPECT_EQ(g["LastMessageType"], "MESSAGE");
    EXPECT_EQ(g["LastMessageBy"], "Cat");
    EXPECT_EQ(g["LastMessageOn"], kNowText);
    EXPECT_EQ(g["ShareType"], "SENT");
    EXPECT_EQ(g["NewMsgCount"].toInt(), 5) << "the unread count is not this class's";

    // An object remembers the group it created. The summary call without an id therefore goes to
    // group 12 and leaves "hi" in group 40, which comes first in the list because it was inserted
    // first.
    GroupDAO creator;
    creator.createNewGroup(
        12, "Trip", "GROUP", "", "501", "Cat", "New group created", "INFO", kReplyTime, "", "", "");
    creator.updateGroupLastMessage("pic.jpg", "FILE", "Cat");
    EXPECT_EQ(texts(rows("BroadcastGroup"), "LastMessage"), QStringList({ "hi", "pic.jpg" }));
    expectNothingReported();
}

TEST_F(GroupDAOTest, MembersAddedLaterAndMembersLeaving)
{
    addMessages(12, {});
    GroupDAO dao;
    // Members added to an existing group are stored within the call, without a timer. The last
    // argument becomes IsAdmin.
    dao.addGroupNewUsers(12, "601", "Ann", "ann@x.org", false);
    dao.addGroupNewUsers(12, "602", "Bob", "bob@x.org", true);
    // The same user in a second group shows that leaving must match on the group as well as on the
    // user.
    addMember(13, "other", 601, "Ann");
    auto members = rows("GroupUser", "ServerGroupID = 12");
    EXPECT_EQ(texts(members, "UserID"), QStringList({ "601", "602" }));
    EXPECT_EQ(texts(members, "IsAdmin"), QStringList({ "0", "1" }));
    EXPECT_EQ(texts(members, "AddedOn"), QStringList({ kNowText, kNowText }));
    EXPECT_TRUE(members.first()["RemovedOn"].isNull());
    EXPECT_TRUE(rows("GRP_12").isEmpty()) << "no information line";

    // Moving the clock by a minute separates RemovedOn from AddedOn: 08:30:15.250 becomes
    // 08:31:15.250. The member's row is kept and marked inactive, not deleted.
    Clock::setFixedNow(kNow.addSecs(60));
    dao.updateGroupOnUserExit("601", "12");
    members = rows("GroupUser");
    EXPECT_EQ(texts(members, "IsActive"), QStringList({ "0", "1", "1" }));
    EXPECT_EQ(members.first()["RemovedOn"], "2026-03-01 08:31:15.250");
    EXPECT_TRUE(members.last()["RemovedOn"].isNull()) << "Ann stays in group 13";
    expectNothingReported();
}

TEST_F(GroupDAOTest, TitleAndPictureOfOneGroup)
{
    addGroup(12, "Trip");
    // The second group must come through unchanged, which an update without a condition on the id
    // would not allow.
    addGroup(13, "Work");
    GroupDAO dao;
    dao.updateGroupName("Holiday", "12");
    dao.updateGroupPicName("sea.jpg", "12");
    const auto groups = rows("BroadcastGroup");
    EXPECT_EQ(texts(groups, "GroupTitle"), QStringList({ "Holiday", "Work" }));
    EXPECT_EQ(texts(groups, "ProfilePic"), QStringList({ "sea.jpg", "old.jpg" }));
    expectNothingReported();
}

TEST_F(GroupDAOTest, DeletingAGroupTakesItsRowsAndTableAndASecondDropReports)
{
    addGroup(12, "Trip");
    addGroup(13, "Work");
    addMember(12, "a", 601, "Ann");
    addMember(13, "b", 602, "Bob");
    addMessages(12, { { "x", 0 } });
    addMessages(13, { { "y", 0 } });

    // Members, group row and message table are removed by three separate calls, so a caller that
    // wants the whole group gone has to make all of them.
    GroupDAO dao;
    dao.deleteFromGroupUser("12");
    dao.deleteFromBroadcastGroup("12");
    dao.dropGroupTable("12");
    EXPECT_EQ(texts(rows("GroupUser"), "Name"), QStringList({ "Bob" }));
    EXPECT_EQ(texts(rows("BroadcastGroup"), "GroupTitle"), QStringList({ "Work" }));
    EXPECT_FALSE(tableExists("GRP_12"));
    EXPECT_TRUE(tableExists("GRP_13"));
    expectNothingReported();

    // Dropping a table that is already gone counts as a failure, so callers should not repeat the
    // call.
    dao.dropGroupTable("12");
    expectReported("no such table: GRP_12");
}

} // namespace
