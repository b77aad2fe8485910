/*
 * Exercises the chat-history side of ShareDAO against a SQLite database: reading pages,
 * refreshing, marking as viewed, deleting and clearing, for one-to-one chats in ShareHistory and
 * for group chats in tables named GRP_ plus a server id. Tests store rows through the fixture's
 * helpers, call the DAO, and then check what it sent out as events, collected in answers, what it
 * showed as toasts, and what is left in the tables. Pages come newest first in blocks of 25 and
 * refreshes oldest first, both going by rowid, so the order of insertion decides the expected
 * order. Helpers that expect a single answer need answers to be empty beforehand, which is why it
 * is cleared between calls. The later tests run the same steps over both kinds of conversation
 * through a table of callbacks, and the last one compares each read with a plain SELECT of the
 * same rows.
 */
#include "clock/Clock.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "support/SocialDbFixture.h"

#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The account whose side the tests take: SetUp() registers this address, and addChat() derives the
// direction of a row from it.
const QString kMe = "me@example.org";
const QString kAnn = "ann@example.org";
const QString kBob = "bob@example.org";
// Title stored for server group 12. Tests that add a second group give it another title, so a
// lookup that picks the wrong row shows up.
const QString kTitleOf12 = "Hill walkers";

// Holds the DAO under test and the helpers that fill and read the tables. The helpers write SQL
// directly and not through the DAO, so a wrong DAO statement cannot hide behind a matching wrong
// helper.
class ShareDAOHistoryTest : public SocialDbFixture
{
protected:
    ShareDAO dao;

    void SetUp() override
    {
        // The base set-up goes first, so that nothing it does to the shared AppModel can overwrite
        // the address set below. AppModel is a singleton, hence the address is written again
        // before each test.
        SocialDbFixture::SetUp();
        AppModel::getInstance().gcmRegisteredEmailID = kMe;
    }

    // Values for one ShareHistory row; the defaults describe an unsynced, undeleted, unread text
    // message. Tests fill it by position, as in { "e", kMe, kAnn, "MESSAGE", 0, 1 } for a deleted
    // row, so reordering the fields would silently change what they store.
    struct Chat
    {
        QString id;
        QString by;
        QString to;
        QString kind = "MESSAGE";
        int isSynced = 0;
        int isDeleted = 0;
        // A QVariant and not a string, because some tests store a null or a number here.
        QVariant sharedOn = QString("2026-03-01 08:00:00");
        int isViewed = 0;
    };

    // A one-to-one row as the two sides store it; returns its rowid.
    qint64 addChat(const Chat &c)
    {
        // FriendsEmailID and ShareType are seen from kMe: a row sent by kMe is SHARED with its
        // receiver as the friend, and any other row is RECEIVED with its sender as the friend. A
        // row from kAnn to kBob is therefore stored as received from kAnn, although kMe has no
        // part in it.
        addShareHistory({ { "ShareHistoryID", c.id }, { "ShareID", 7 }, { "ByEmailID", c.by },
            { "ToEmailID", c.to }, { "FriendsEmailID", c.by == kMe ? c.to : c.by },
            { "ShareType", c.by == kMe ? "SHARED" : "RECEIVED" }, { "NotificationType", c.kind },
            { "NoteTitle", "text of " + c.id }, { "isViewed", c.isViewed },
            { "isSynced", c.isSynced }, { "isDeleted", c.isDeleted }, { "SharedOn", c.sharedOn } });
        // The rowid is looked up by ShareHistoryID, so an id has to be unique in the table for the
        // result to be the row just added.
        return alertScalar("SELECT rowid FROM ShareHistory WHERE ShareHistoryID = ?", { c.id })
            .toLongLong();
    }

    // A group's message table with the columns GroupDAO gives it.
    void createGroupTable(const QString &serverGroupID)
    {
        // GMID has no declared type. In SQLite only an INTEGER PRIMARY KEY stands in for the
        // rowid, so here the rowid stays a number of its own that grows with each insert, and text
        // ids such as "m01" can be keys.
        alertExec(QString(R"(CREATE TABLE "GRP_%1" (GMID PRIMARY KEY NOT NULL,
            ServerGroupID INTEGER, SentByName VARCHAR(100), SentByEmail VARCHAR(100),
            Message TEXT, MessageType VARCHAR(10), ShareType VARCHAR(10), NoteID VARCHAR(100),
            NoteTitle TEXT, DbName VARCHAR(255), isViewed BOOLEAN, isSynced INTEGER,
            isDeleted BOOLEAN, isNoteDeleted BOOLEAN, MsgStatus INTEGER, FileName VARCHAR(100),
            FilePath VARCHAR(100), FileSize NUMBER, SharedOn VARCHAR(36)))")
                      .arg(serverGroupID));
    }

    // The kind is stored in ShareType, while MessageType only tells INFO from TEXT: a "PICTURE"
    // row has ShareType PICTURE and MessageType TEXT. Reads are expected to hand the stored
    // ShareType out as NotificationType.
    qint64 addGroupRow(const QString &serverGroupID, const QString &gmid,
        const QString &kind = "TEXT", int isDeleted = 0,
        const QVariant &sharedOn = QString("2026-03-01 08:00:00"))
    {
        // A table name cannot be bound as a parameter, so it is put into the statement text; the
        // callers pass plain digits.
        const QString table = "GRP_" + serverGroupID;
        addRow(table,
            { { "GMID", gmid }, { "SentByName", "Ann" }, { "SentByEmail", kAnn },
                { "Message", "says " + gmid }, { "MessageType", kind == "INFO" ? "INFO" : "TEXT" },
                { "ShareType", kind }, { "isViewed", 1 }, { "isSynced", 0 },
                { "isDeleted", isDeleted }, { "isNoteDeleted", 0 }, { "FileSize", 0 },
                { "SharedOn", sharedOn } });
        return alertScalar(QString("SELECT rowid FROM %1 WHERE GMID = ?").arg(table), { gmid })
            .toLongLong();
    }

    void addGroup(qint64 serverGroupID, const QString &title, const QString &pic)
    {
        // The title is part of GroupID, so two rows for one server id still differ there: 12 gives
        // "G12-Hill walkers" and "G12-Renamed later".
        addRow("BroadcastGroup",
            { { "GroupID", QString("G%1-%2").arg(serverGroupID).arg(title) },
                { "ServerGroupID", serverGroupID }, { "GroupTitle", title },
                { "ProfilePic", pic } });
    }

    void addBuddy(const QString &email)
    {
        // Every buddy row gets the same FriendsUserID and Name, so only EmailID tells them apart
        // and a delete has to go by the address.
        addRow("TOVRAContacts",
            { { "FriendsUserID", 4 }, { "EmailID", email }, { "Name", "Buddy" }, { "Status", 1 },
                { "isActive", 1 } });
    }

    QStringList storedIds(
        const QString &table = "ShareHistory", const QString &key = "ShareHistoryID")
    {
        // Ids come back in rowid order, which is the order of insertion. Deleted and hidden rows
        // differ here: a row with isDeleted = 1 is still listed, a row that is really gone is not.
        QStringList ids;
        for (const auto &row :
            alertQuery(QString("SELECT %1 FROM %2 ORDER BY rowid").arg(key, table)))
            ids << row.value(key).toString();
        return ids;
    }

    QStringList buddies()
    {
        QStringList out;
        for (const auto &row : alertQuery("SELECT EmailID FROM TOVRAContacts ORDER BY RowID"))
            out << row.value("EmailID").toString();
        return out;
    }

    static QList<QVariantMap> rowsOf(const Answer &a)
    {
        QList<QVariantMap> out;
        for (const QVariant &v : a.data.resultArr)
            out << v.toMap();
        return out;
    }

    static QStringList idsOf(const Answer &a, const QString &key = "ShareHistoryID")
    {
        return column(a.data.resultArr, key);
    }

    void blockDeletesOf(const QString &table, const QString &why)
    {
        // Makes deletes on the table fail. The trigger runs per row, so a DELETE that matches
        // nothing still succeeds; otherwise RAISE(ABORT) undoes the whole statement and its text
        // becomes the error message. The text is set between single quotes and must not contain
        // one. The trigger is named after the table and has to be dropped before it is created
        // again.
        alertExec(QString("CREATE TRIGGER keep_%1 BEFORE DELETE ON %1 BEGIN "
                          "SELECT RAISE(ABORT, '%2'); END")
                      .arg(table, why));
    }

    // A conversation of either kind as the row-id pages see it.
    struct Kind
    {
        // Shown in the trace of a failure, to tell which of the two conversations it came from.
        const char *name;
        QString table;
        QString key; // the id column
        QStringList kinds; // stored kinds, taken in turn
        QString keptByClear; // the kind clearing keeps; empty: none
        // Stores one live, unsynced row under the given id and kind. Unsynced matters, since the
        // remove and clear callbacks are expected to leave synced one-to-one rows alone.
        std::function<qint64(const QString &id, const QString &kind)> add;
        std::function<void(const QString &id)> addNoise; // rows never in its pages
        // Passes on the DAO's own result: true when the page was answered, even with no rows, and
        // false when nothing was read.
        std::function<bool(qint64 before)> pageBefore;
        std::function<void(int offset)> pageAt;
        std::function<void(qint64 last)> refresh;
        std::function<void(const QStringList &ids)> remove;
        std::function<void()> clear;
    };

    std::vector<Kind> bothKinds()
    {
        // The group table and its title row are created here, so a test may call this only once: a
        // second CREATE TABLE for group 12 would fail. The callbacks hold this and are usable only
        // while the fixture lives.
        createGroupTable("12");
        addGroup(12, kTitleOf12, "walk.jpg");
        return {
            { "one-to-one", "ShareHistory", "ShareHistoryID",
                { "MESSAGE", "PICTURE", "CONTACT_REQUEST_MESSAGE", "VOICE", "FILE", "NOTE" },
                "CONTACT_REQUEST_MESSAGE",
                [this, n = 0](const QString &id, const QString &kind) mutable {
                    // The counter lives in the callback, so the sender alternates from call to
                    // call whatever the id is: the first row comes from kAnn, the second from kMe,
                    // and so on. Pages must therefore match both directions of the pair.
                    const bool mine = n++ % 2;
                    return addChat({ id, mine ? kMe : kAnn, mine ? kAnn : kMe, kind });
                },
                [this](const QString &id) {
                    // Apart from this deleted row, each noise row shares an address with the pair
                    // without belonging to it. A filter that looks at only one side, or that
                    // accepts any row whose two addresses both come from the pair, would let some
                    // of them in.
                    addChat({ id + "-deleted", kAnn, kMe, "MESSAGE", 0, 1 });
                    addChat({ id + "-bob", kBob, kMe });
                    addChat({ id + "-ann-to-bob", kAnn, kBob });
                    addChat({ id + "-self", kMe, kMe });
                    addChat({ id + "-ann-self", kAnn, kAnn });
                },
                [this](qint64 before) { return dao.getUserChatHistoryBefore(kMe, kAnn, before); },
                [this](int offset) { dao.getUserChatHistory(kMe, kAnn, offset); },
                [this](qint64 last) { dao.refreshUserChatHistory(kMe, kAnn, last); },
                [this](const QStringList &ids) { dao.deleteSelectedChatData(ids); },
                [this] { dao.clearConversation(kMe, kAnn); } },
            { "group", "GRP_12", "GMID", { "TEXT", "INFO", "PICTURE", "FILES", "VOICE", "VIDEO" },
                QString(),
                [this](
                    const QString &id, const QString &kind) { return addGroupRow("12", id, kind); },
                [this](const QString &id) { addGroupRow("12", id + "-deleted", "TEXT", 1); },
                [this](qint64 before) { return dao.getGroupChatHistoryBefore("12", before); },
                [this](int offset) { dao.getGroupChatHistory("12", offset); },
                [this](qint64 last) { dao.refreshGrpChatHistory("12", last); },
                [](const QStringList &ids) { GroupDAO().deleteSelectedChatData(ids, "12"); },
                [] { GroupDAO().clearGroupConversation("12"); } },
        };
    }

    // The page below before, newest first; it must be answered.
    Answer pageBelow(const Kind &k, qint64 before)
    {
        // Earlier answers are dropped first, so that onlyAnswer() sees the one this page sends.
        answers.clear();
        EXPECT_TRUE(k.pageBefore(before));
        const Answer a = onlyAnswer(ShareDAO::GET_CHAT_HISTORY);
        EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
        EXPECT_EQ(a.data.Mode, ShareDAO::CONTACTS);
        // An empty page is told by the unset flag and not by an empty array alone, so the two must
        // agree in both directions.
        EXPECT_EQ(a.data.resultArrUnset, a.data.resultArr.isEmpty());
        return a;
    }

    // The last row is the oldest because pages run newest first. An empty page gives 0, which the
    // row-id pages take as "no bound"; a walk has to stop at an empty page, or it would start over
    // at the newest rows.
    static qint64 oldestRowId(const Answer &a)
    {
        return a.data.resultArr.isEmpty()
            ? 0
            : a.data.resultArr.last().toMap().value("rowid").toLongLong();
    }

    // Checks for complete silence: no event, no toast and no recorded error. It suits calls that
    // have nothing to report as well as calls that refuse their input.
    void expectNothingHeard()
    {
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_TRUE(errors.isEmpty());
    }
};

} // namespace

// Stores 60 rows alternating between the two sides and reads them at offsets 0, 25, 50 and 75,
// which should give 25, 25, 10 and no rows.
TEST_F(ShareDAOHistoryTest, pagesOfAConversationAreNewestFirstAndSkipWhatIsNotInIt)
{
    // One transaction around the loop, since SQLite would otherwise commit after every insert.
    alertDb.exec("BEGIN");
    QStringList newestFirst;
    for (int i = 0; i < 60; ++i) {
        // Two digits with a leading zero, so 7 becomes "c07".
        const QString id = QString("c%1").arg(i, 2, 10, QChar('0'));
        addChat({ id, i % 2 ? kAnn : kMe, i % 2 ? kMe : kAnn });
        newestFirst.prepend(id);
        // True for 0, 9, 18, 27, 36, 45 and 54. The pages break between c35 and c34 and between
        // c10 and c09, so the noise after c09 lies exactly on an edge and the noise after c36 just
        // above one. If it were counted, the pages would shift.
        if (i % 9 == 0) {
            // Near every page edge: a deleted row of the pair, and rows that
            // are not part of the conversation.
            addChat({ id + "-deleted", kAnn, kMe, "MESSAGE", 0, 1 });
            addChat({ id + "-bob", kBob, kMe });
            addChat({ id + "-ann-to-bob", kAnn, kBob });
            addChat({ id + "-self", kMe, kMe });
            addChat({ id + "-ann-self", kAnn, kAnn });
        }
    }
    alertDb.exec("COMMIT");

    const struct
    {
        // The offset counts rows of the conversation only, not the deleted or foreign rows stored
        // between them.
        int offset;
        QStringList ids;
    } pages[] = {
        { 0, newestFirst.mid(0, 25) },
        { 25, newestFirst.mid(25, 25) },
        { 50, newestFirst.mid(50, 10) },
        { 75, {} },
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.offset);
        answers.clear();
        dao.getUserChatHistory(kMe, kAnn, page.offset);
        const Answer a = onlyAnswer(ShareDAO::GET_CHAT_HISTORY);
        EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
        EXPECT_EQ(a.data.Mode, ShareDAO::CONTACTS);
        EXPECT_EQ(idsOf(a), page.ids);
        EXPECT_EQ(a.data.resultArrUnset, page.ids.isEmpty());
        // Starts at the largest value so that the first row passes; from then on each rowid must
        // be strictly smaller, which rules out repeats as well as wrong order.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QVariantMap &row : rowsOf(a)) {
            EXPECT_LT(row.value("rowid").toLongLong(), previous);
            previous = row.value("rowid").toLongLong();
            // A missing key would give an invalid QVariant, which does not equal QVariant(false),
            // so this also proves that the key is there.
            EXPECT_EQ(row.value("isSelected"), QVariant(false));
            EXPECT_EQ(row.value("TYPE").toString(), "MY_CONTACTS");
            EXPECT_EQ(row.value("NoteTitle").toString(),
                "text of " + row.value("ShareHistoryID").toString());
        }
    }
    // The partner's side of the same conversation.
    answers.clear();
    dao.getUserChatHistory(kAnn, kMe, 0);
    EXPECT_EQ(idsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY)), newestFirst.mid(0, 25));
    EXPECT_TRUE(toasts().isEmpty());
}

// A condition that only asks for both addresses to be among the two given ones would accept "self"
// and "ann-self" into the chat with kAnn. The test asks all three readers for the pair kMe and
// kMe, then checks that the real conversation holds "to-ann" alone.
TEST_F(ShareDAOHistoryTest, aRowToOneselfBelongsToNoConversation)
{
    addChat({ "self", kMe, kMe });
    addChat({ "ann-self", kAnn, kAnn });
    addChat({ "to-ann", kMe, kAnn });

    dao.getUserChatHistory(kMe, kMe, 0);
    EXPECT_TRUE(onlyAnswer(ShareDAO::GET_CHAT_HISTORY).data.resultArrUnset);
    answers.clear();
    // A last rowid of 0 lies below every stored row, so nothing but the pair itself can keep the
    // row out of this refresh.
    dao.refreshUserChatHistory(kMe, kMe, 0);
    EXPECT_TRUE(onlyAnswer(ShareDAO::REFRESH_CHAT_HISTORY).data.resultArrUnset);
    answers.clear();
    EXPECT_TRUE(dao.getUserChatHistoryBefore(kMe, kMe, 0));
    EXPECT_TRUE(onlyAnswer(ShareDAO::GET_CHAT_HISTORY).data.resultArrUnset);
    answers.clear();
    dao.getUserChatHistory(kMe, kAnn, 0);
    EXPECT_EQ(idsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY)), QStringList { "to-ann" });
}

// Six rows go in and "b" counts as the last one shown. Of the four after it, "c" belongs to
// another pair and "e" is marked deleted, which leaves "d" and "f".
TEST_F(ShareDAOHistoryTest, refreshGivesTheRowsAfterTheLastShownOldestFirst)
{
    addChat({ "a", kMe, kAnn });
    const qint64 shown = addChat({ "b", kAnn, kMe });
    addChat({ "c", kAnn, kBob });
    addChat({ "d", kAnn, kMe, "NOTE" });
    addChat({ "e", kMe, kAnn, "MESSAGE", 0, 1 });
    const qint64 newest = addChat({ "f", kMe, kAnn, "PICTURE" });

    dao.refreshUserChatHistory(kMe, kAnn, shown);
    const Answer a = onlyAnswer(ShareDAO::REFRESH_CHAT_HISTORY);
    EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
    EXPECT_EQ(a.data.Mode, ShareDAO::CONTACTS);
    EXPECT_EQ(idsOf(a), (QStringList { "d", "f" }));
    for (const QVariantMap &row : rowsOf(a)) {
        // Refreshed one-to-one rows come without isSelected, unlike the rows of a page and unlike
        // refreshed group rows.
        EXPECT_FALSE(row.contains("isSelected"));
        EXPECT_EQ(row.value("TYPE").toString(), "MY_CONTACTS");
        EXPECT_TRUE(row.value("SharedDateTime").toDateTime().isValid());
    }
    EXPECT_EQ(rowsOf(a).last().value("rowid").toLongLong(), newest);

    answers.clear();
    // The bound is exclusive: refreshing from the newest row gives nothing, yet an answer is still
    // sent so that the caller learns there is nothing new.
    dao.refreshUserChatHistory(kMe, kAnn, newest);
    const Answer none = onlyAnswer(ShareDAO::REFRESH_CHAT_HISTORY);
    EXPECT_TRUE(none.data.resultArrUnset);
    EXPECT_TRUE(none.data.resultArr.isEmpty());
}

TEST_F(ShareDAOHistoryTest, sharedDateTimeIsTheStoredUtcTimeInTheLocalZone)
{
    // Kolkata is 5:30 ahead of UTC all year. That moves minutes as well as hours and pushes the
    // late cases into the next day: 20:15:07 UTC on 1 March becomes 01:45:07 on 2 March.
    const ScopedClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC), "Asia/Kolkata");
    const QTimeZone kolkata("Asia/Kolkata");
    const struct
    {
        const char *id;
        QVariant stored;
        QDateTime local; // invalid: no date
    } cases[] = {
        { "morning", QString("2026-03-01 08:00:00"),
            QDateTime(QDate(2026, 3, 1), QTime(13, 30), kolkata) },
        { "late", QString("2026-03-01 20:15:07"),
            QDateTime(QDate(2026, 3, 2), QTime(1, 45, 7), kolkata) },
        { "millis", QString("2025-12-31 23:00:00.250"),
            QDateTime(QDate(2026, 1, 1), QTime(4, 30), kolkata) },
        { "empty", QString(""), QDateTime() },
        { "none", QVariant(), QDateTime() },
    };
    createGroupTable("12");
    for (const auto &c : cases) {
        // The same stored time goes into both tables, so the one-to-one and the group reads are
        // held to the same conversion.
        addChat({ c.id, kAnn, kMe, "MESSAGE", 0, 0, c.stored });
        addGroupRow("12", c.id, "TEXT", 0, c.stored);
    }

    dao.getUserChatHistory(kMe, kAnn, 0);
    dao.refreshUserChatHistory(kMe, kAnn, 0);
    dao.getGroupChatHistory("12", 0);
    dao.refreshGrpChatHistory("12", 0);
    ASSERT_EQ(answers.size(), 4);
    for (const Answer &a : answers) {
        // Only group rows have a GMID column, so its presence tells which table the answer came
        // from.
        const QString key
            = a.data.resultArr.first().toMap().contains("GMID") ? "GMID" : "ShareHistoryID";
        SCOPED_TRACE((a.data.Action + " " + key).toStdString());
        QMap<QString, QDateTime> byId;
        for (const QVariantMap &row : rowsOf(a))
            byId.insert(row.value(key).toString(), row.value("SharedDateTime").toDateTime());
        for (const auto &c : cases) {
            SCOPED_TRACE(c.id);
            const QDateTime got = byId.value(c.id);
            EXPECT_EQ(got.isValid(), c.local.isValid());
            if (c.local.isValid()) {
                // The same instant, and local fields as the screen shows them.
                EXPECT_EQ(got.toSecsSinceEpoch(), c.local.toSecsSinceEpoch());
                EXPECT_EQ(got.date(), c.local.date());
                // For "millis" this expects 04:30:00.000, so the stored .250 must not appear in
                // the shown time.
                EXPECT_EQ(got.time(), c.local.time());
            }
        }
    }
}

TEST_F(ShareDAOHistoryTest, groupPagesNameTheChatAndKeepTheKindInNotificationType)
{
    createGroupTable("12");
    addGroup(12, kTitleOf12, "walk.jpg");
    // A second group with its own title, so that a title taken from just any row of BroadcastGroup
    // would be noticed.
    addGroup(13, "Another group", "other.jpg");
    const QStringList kinds = { "TEXT", "INFO", "PICTURE", "VIDEO", "VOICE", "FILE" };
    QStringList newestFirst;
    QMap<QString, QString> kindOf;
    alertDb.exec("BEGIN");
    for (int i = 0; i < 30; ++i) {
        const QString gmid = QString("m%1").arg(i, 2, 10, QChar('0'));
        kindOf.insert(gmid, kinds[i % kinds.size()]);
        addGroupRow("12", gmid, kindOf[gmid]);
        newestFirst.prepend(gmid);
        // Adds hidden rows after m03, m10, m17 and m24. The 30 live rows still have to split into
        // m29 to m05 and m04 to m00.
        if (i % 7 == 3)
            addGroupRow("12", gmid + "-deleted", "TEXT", 1);
    }
    alertDb.exec("COMMIT");

    const struct
    {
        int offset;
        QStringList gmids;
    } pages[] = {
        { 0, newestFirst.mid(0, 25) },
        { 25, newestFirst.mid(25) },
        { 50, {} },
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.offset);
        answers.clear();
        dao.getGroupChatHistory("12", page.offset);
        const Answer a = onlyAnswer(ShareDAO::GET_CHAT_HISTORY);
        EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
        EXPECT_EQ(a.data.Mode, ShareDAO::CONTACTS);
        EXPECT_EQ(idsOf(a, "GMID"), page.gmids);
        EXPECT_EQ(a.data.resultArrUnset, page.gmids.isEmpty());
        for (const QVariantMap &row : rowsOf(a)) {
            const QString gmid = row.value("GMID").toString();
            // Two fields change on the way out: the stored ShareType moves to NotificationType,
            // and ShareType itself becomes GROUP_MESSAGE for every row. Screens can then treat
            // group rows like one-to-one rows, whose kind is in NotificationType.
            EXPECT_EQ(row.value("ShareType").toString(), "GROUP_MESSAGE");
            EXPECT_EQ(row.value("NotificationType").toString(), kindOf[gmid]);
            EXPECT_EQ(row.value("GroupTitle").toString(), kTitleOf12);
            EXPECT_EQ(row.value("isSelected"), QVariant(false));
            EXPECT_EQ(row.value("TYPE").toString(), "MY_CONTACTS");
            EXPECT_EQ(row.value("Message").toString(), "says " + gmid);
            EXPECT_EQ(row.value("SentByEmail").toString(), kAnn);
            EXPECT_TRUE(row.contains("MsgStatus"));
            EXPECT_TRUE(row.value("rowid").toLongLong() > 0);
        }
    }

    // Refreshed rows carry the same fields, oldest first.
    answers.clear();
    // The fourth newest row, m26. Refreshing from it should bring m27, m28 and m29 in that order.
    const QString shown = newestFirst[3];
    dao.refreshGrpChatHistory(
        "12", alertScalar("SELECT rowid FROM GRP_12 WHERE GMID = ?", { shown }).toLongLong());
    const Answer refreshed = onlyAnswer(ShareDAO::REFRESH_CHAT_HISTORY);
    EXPECT_EQ(refreshed.data.Mode, ShareDAO::CONTACTS);
    EXPECT_EQ(
        idsOf(refreshed, "GMID"), (QStringList { newestFirst[2], newestFirst[1], newestFirst[0] }));
    for (const QVariantMap &row : rowsOf(refreshed)) {
        EXPECT_EQ(row.value("ShareType").toString(), "GROUP_MESSAGE");
        EXPECT_EQ(row.value("NotificationType").toString(), kindOf[row.value("GMID").toString()]);
        EXPECT_EQ(row.value("GroupTitle").toString(), kTitleOf12);
        // Group refreshes carry isSelected although one-to-one refreshes do not.
        EXPECT_EQ(row.value("isSelected"), QVariant(false));
        EXPECT_EQ(row.value("TYPE").toString(), "MY_CONTACTS");
    }

    answers.clear();
    dao.refreshGrpChatHistory("12", alertScalar("SELECT max(rowid) FROM GRP_12").toLongLong());
    EXPECT_TRUE(onlyAnswer(ShareDAO::REFRESH_CHAT_HISTORY).data.resultArrUnset);
    EXPECT_TRUE(toasts().isEmpty());
}

// Alternates between two groups through each kind of read, on one DAO object. Table name and title
// both depend on the group, so anything the DAO keeps from one read, such as a statement or a
// title, must not leak into the next.
TEST_F(ShareDAOHistoryTest, groupsReadInTurnEachBringTheirOwnRowsAndTitle)
{
    createGroupTable("12");
    createGroupTable("13");
    addGroup(12, kTitleOf12, "walk.jpg");
    addGroup(13, "Choir", "choir.jpg");
    addGroupRow("12", "walk-1");
    addGroupRow("13", "choir-1");
    addGroupRow("12", "walk-2");
    addGroupRow("13", "choir-2");

    struct Read
    {
        const char *name;
        // The event the read is expected to send; it also decides the expected order, since only a
        // refresh runs oldest first.
        QString action;
        std::function<void(const QString &group)> call;
    };
    const Read reads[] = {
        { "page", ShareDAO::GET_CHAT_HISTORY,
            [this](const QString &group) { dao.getGroupChatHistory(group, 0); } },
        { "refresh", ShareDAO::REFRESH_CHAT_HISTORY,
            [this](const QString &group) { dao.refreshGrpChatHistory(group, 0); } },
        { "newest", ShareDAO::GET_CHAT_HISTORY,
            [this](
                const QString &group) { EXPECT_TRUE(dao.getGroupChatHistoryBefore(group, 0)); } },
        { "below", ShareDAO::GET_CHAT_HISTORY,
            [this](const QString &group) {
                // 1000 is above every rowid in these small tables, so the bounded page must equal
                // the newest one.
                EXPECT_TRUE(dao.getGroupChatHistoryBefore(group, 1000));
            } },
    };
    // "012" must reach the same table and title as "12" and must not disturb the read of group 13
    // that follows it.
    const struct
    {
        QString group;
        QStringList gmids; // newest first
        QString title;
    } turns[] = {
        { "12", { "walk-2", "walk-1" }, kTitleOf12 },
        { "13", { "choir-2", "choir-1" }, "Choir" },
        { "012", { "walk-2", "walk-1" }, kTitleOf12 },
        { "13", { "choir-2", "choir-1" }, "Choir" },
    };
    for (const Read &read : reads) {
        for (const auto &turn : turns) {
            SCOPED_TRACE(QString("%1 of %2").arg(read.name, turn.group).toStdString());
            answers.clear();
            read.call(turn.group);
            const Answer a = onlyAnswer(read.action);
            QStringList expected = turn.gmids;
            // The expected ids are listed newest first, so they are turned round for a refresh.
            if (read.action == ShareDAO::REFRESH_CHAT_HISTORY)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(idsOf(a, "GMID"), expected);
            for (const QVariantMap &row : rowsOf(a))
                EXPECT_EQ(row.value("GroupTitle").toString(), turn.title);
        }
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// Here the rows come from GroupDAO and not from addGroupRow(), so the test ties the writer and the
// reader together: columns, kinds and time format have to fit each other.
TEST_F(ShareDAOHistoryTest, theRowsGroupDaoWritesReadBackAsAGroupChat)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(20, 15, 7), Qt::UTC);
    const ScopedClock clock(now, "Asia/Kolkata");
    AppModel::getInstance().gcmRegisteredUsername = "Me";
    GroupDAO groups;
    // The creation date passed in is 20:15:00, seven seconds before the clock. The creator's line
    // is checked against the clock's time below, so its SharedOn must come from the clock and not
    // from this argument.
    groups.createNewGroup(12, kTitleOf12, "GROUP", "walk.jpg", "3", "Me",
        QString(GroupDAO::NEW_GROUP_CREATED), QString(GroupDAO::INFO), "2026-03-01 20:15:00", {},
        {}, {});
    const QString text = groups.insertGroupMessage(12, "hello", "TEXT", {}, {}, {}, "TEXT");
    const QString picture
        = groups.insertGroupMessage(12, "view", {}, {}, {}, {}, "PICTURE", "top.jpg", "/p", 2048);
    ASSERT_FALSE(picture.isEmpty());
    // The calls above may have sent events of their own; only the answer to the read below is of
    // interest.
    answers.clear();

    dao.getGroupChatHistory("12", 0);

    const auto rows = rowsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY));
    ASSERT_EQ(rows.size(), 3); // the picture, the text, the creator's line
    EXPECT_EQ(rows[0].value("GMID").toString(), picture);
    EXPECT_EQ(rows[1].value("GMID").toString(), text);
    EXPECT_EQ(rows[0].value("NotificationType").toString(), "PICTURE");
    EXPECT_EQ(rows[1].value("NotificationType").toString(), "TEXT");
    EXPECT_EQ(rows[2].value("MessageType").toString(), "INFO");
    for (const QVariantMap &row : rows) {
        EXPECT_EQ(row.value("ShareType").toString(), "GROUP_MESSAGE");
        EXPECT_EQ(row.value("GroupTitle").toString(), kTitleOf12);
        const QDateTime shared = row.value("SharedDateTime").toDateTime();
        EXPECT_EQ(shared.toSecsSinceEpoch(), now.toSecsSinceEpoch());
        // 20:15:07 UTC is already the next day in Kolkata, so a date left in UTC would fail here
        // although the instant is right.
        EXPECT_EQ(shared.date(), QDate(2026, 3, 2));
        EXPECT_EQ(shared.time(), QTime(1, 45, 7));
    }
}

// The same page read again, then after a change of zone and a change of a
// row: each answer has the rows as stored now, in the zone of that moment,
// and a row a screen changed comes back as stored.
TEST_F(ShareDAOHistoryTest, aPageReadAgainFollowsTheZoneAndTheStoredRows)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(20, 15, 7), Qt::UTC);
    // An optional lets the test end one clock and start another in the same scope. The instant
    // stays the same and only the zone changes.
    std::optional<ScopedClock> clock;
    clock.emplace(now, "Asia/Kolkata");
    AppModel::getInstance().gcmRegisteredUsername = "Me";
    GroupDAO groups;
    groups.createNewGroup(12, kTitleOf12, "GROUP", "walk.jpg", "3", "Me",
        QString(GroupDAO::NEW_GROUP_CREATED), QString(GroupDAO::INFO), "2026-03-01 20:15:00", {},
        {}, {});
    const QString text = groups.insertGroupMessage(12, "hello", "TEXT", {}, {}, {}, "TEXT");
    ASSERT_FALSE(text.isEmpty());
    // Reads the newest page through the same DAO object each time, so any rows it keeps between
    // reads come into play.
    auto page = [&] {
        answers.clear();
        dao.getGroupChatHistory("12", 0);
        return rowsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY));
    };
    auto first = page();
    ASSERT_EQ(first.size(), 2);
    // Changes only the test's copy of the row. The next read must show false again, so a mark made
    // by a screen must not find its way back into rows the DAO might reuse.
    first[0].insert("isSelected", true); // as the chat screen marks a row
    const auto again = page();
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].value("isSelected"), QVariant(false));
    EXPECT_EQ(again[0].value("SharedDateTime").toDateTime().time(), QTime(1, 45, 7));

    clock.reset();
    clock.emplace(now, "America/New_York");
    const auto elsewhere = page();
    ASSERT_EQ(elsewhere.size(), 2);
    for (const QVariantMap &row : elsewhere) {
        const QDateTime shared = row.value("SharedDateTime").toDateTime();
        // New York is five hours behind UTC on 1 March, before its clocks change, so 20:15:07 UTC
        // is shown as 15:15:07 on the same day.
        EXPECT_EQ(shared.offsetFromUtc(), -5 * 3600);
        EXPECT_EQ(shared.time(), QTime(15, 15, 7));
    }

    // Written past the DAO, which gets no notice of the change; the next read has to find it in
    // the table.
    ASSERT_TRUE(alertDb.run("UPDATE GRP_12 SET Message = 'changed' WHERE GMID = ?", { text }));
    const auto changed = page();
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0].value("Message").toString(), "changed");
    // The row that was not touched must come back identical in every field, the local date
    // included.
    EXPECT_EQ(changed[1], elsewhere[1]);
}

// Group 14 has a message table but no BroadcastGroup row. Its messages must still appear, with the
// GroupTitle key present and null, and without borrowing the title of group 12.
TEST_F(ShareDAOHistoryTest, aGroupWithoutItsRowHasANullTitle)
{
    createGroupTable("14");
    addGroup(12, kTitleOf12, "walk.jpg");
    addGroupRow("14", "only");

    dao.getGroupChatHistory("14", 0);
    const auto rows = rowsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY));
    ASSERT_EQ(rows.size(), 1);
    ASSERT_TRUE(rows.first().contains("GroupTitle"));
    EXPECT_TRUE(rows.first().value("GroupTitle").isNull());
}

// The id becomes part of a table name and cannot be bound, so anything but plain digits must be
// refused before a statement is built. QChar::isDigit() would accept the Arabic-Indic and
// full-width entries, so that test would not be enough. The 19-digit number would fit a qint64 and
// is still expected to be refused.
TEST_F(ShareDAOHistoryTest, groupIdsThatAreNotPlainDigitsRunNothing)
{
    createGroupTable("12");
    addGroup(12, kTitleOf12, "walk.jpg");
    addGroupRow("12", "m1");

    const QString notIds[] = {
        "", " 12", "12 ", "+12", "-12", "12.0", "1e1", "0x0C", "12a",
        QStringLiteral("\u0661\u0662"), // Arabic-Indic digits
        QStringLiteral("\uFF11\uFF12"), // full-width digits
        "12\"; DROP TABLE ShareHistory; --",
        "1234567890123456789", // 19 digits
    };
    for (const QString &id : notIds) {
        SCOPED_TRACE(id.toStdString());
        dao.getGroupChatHistory(id, 0);
        dao.refreshGrpChatHistory(id, 0);
        dao.getGroupTitle(id);
        // The row-id pages report the refusal as false; the other reads return nothing and just
        // stay silent.
        EXPECT_FALSE(dao.getGroupChatHistoryBefore(id, 0));
        EXPECT_FALSE(dao.getGroupChatHistoryBefore(id, 5));
        expectNothingHeard();
    }
    // One of the ids carries a DROP TABLE for ShareHistory, so the table's presence shows that its
    // text was never run.
    EXPECT_EQ(
        alertScalar("SELECT count(*) FROM sqlite_master WHERE name = 'ShareHistory'").toInt(), 1);
    EXPECT_EQ(storedIds("GRP_12", "GMID"), QStringList { "m1" });

    // Leading zeros are digits: the same group.
    dao.getGroupChatHistory("012", 0);
    EXPECT_EQ(idsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY), "GMID"), QStringList { "m1" });
    dao.getGroupTitle("012");
    // The title arrives in Mode and the picture in Option, not in the result array.
    EXPECT_EQ(onlyAnswer(ShareDAO::GET_GROUP_TITLE).data.Mode, kTitleOf12);
}

// The group is known by its title row but has no GRP_99 table. Such a read must send no answer at
// all, so a screen cannot mistake the failure for an empty chat.
TEST_F(ShareDAOHistoryTest, aGroupWhoseTableIsGoneFailsWithTheToast)
{
    addGroup(99, "Gone", "gone.jpg");

    dao.getGroupChatHistory("99", 0);
    dao.refreshGrpChatHistory("99", 0);
    EXPECT_TRUE(answers.isEmpty());
    // QStringList(2, text) is a list of two equal strings: one toast for each of the two calls.
    EXPECT_EQ(toasts(), QStringList(2, "ShareDAO Error... no such table: GRP_99"));
    EXPECT_TRUE(errors.isEmpty());

    // The object stays usable.
    createGroupTable("99");
    addGroupRow("99", "back");
    // The same DAO object failed on this table a moment ago. The read works now only if the
    // failure left nothing behind that blocks a new attempt.
    dao.getGroupChatHistory("99", 0);
    EXPECT_EQ(idsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY), "GMID"), QStringList { "back" });
}

// Two rows share server id 12, and the one stored first must win. An unknown id still gets an
// answer, with both strings null.
TEST_F(ShareDAOHistoryTest, groupTitleIsTheFirstStoredRowOfThatServerId)
{
    addGroup(12, kTitleOf12, "walk.jpg");
    addGroup(12, "Renamed later", "later.jpg");
    addGroup(13, "Another group", "other.jpg");

    const struct
    {
        QString id;
        QString mode;
        QString option;
    } cases[] = {
        { "12", kTitleOf12, "walk.jpg" },
        { "13", "Another group", "other.jpg" },
        { "14", QString(), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        answers.clear();
        dao.getGroupTitle(c.id);
        const Answer a = onlyAnswer(ShareDAO::GET_GROUP_TITLE);
        EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
        EXPECT_EQ(a.data.Mode, c.mode);
        // QString() equals an empty string under ==, so whether the value is null has to be
        // compared separately.
        EXPECT_EQ(a.data.Mode.isNull(), c.mode.isNull());
        EXPECT_EQ(a.data.Option, c.option);
        EXPECT_EQ(a.data.Option.isNull(), c.option.isNull());
    }

    // The rows of the chat name the group as its header does.
    createGroupTable("12");
    addGroupRow("12", "m1");
    answers.clear();
    dao.getGroupChatHistory("12", 0);
    const auto rows = rowsOf(onlyAnswer(ShareDAO::GET_CHAT_HISTORY));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("GroupTitle").toString(), kTitleOf12);
}

// Rows are chosen by sender alone: every kind counts, and so does a row from kAnn to kBob. Rows
// sent by kMe or kBob stay unread, and so does one whose sender address differs only in capitals,
// since the comparison is exact.
TEST_F(ShareDAOHistoryTest, viewedStatusMarksEveryKindFromThatSenderOnly)
{
    const QString kinds[] = { "MESSAGE", "NOTE", "CONTACT_REQUEST_MESSAGE",
        "CONTACT_ACCEPT_MESSAGE", "CONTACT_UNFRIEND", "PICTURE" };
    QStringList fromAnn;
    for (const QString &kind : kinds) {
        addChat({ "ann-" + kind, kAnn, kMe, kind });
        fromAnn << "ann-" + kind;
    }
    addChat({ "ann-to-bob", kAnn, kBob });
    fromAnn << "ann-to-bob";
    addChat({ "me-to-ann", kMe, kAnn });
    addChat({ "bob", kBob, kMe });
    addChat({ "ann-capitals", "Ann@Example.org", kMe });

    dao.updateChatViewedStatus(kAnn);

    QStringList viewed;
    for (const auto &row :
        alertQuery("SELECT ShareHistoryID FROM ShareHistory WHERE isViewed = 1 ORDER BY rowid"))
        viewed << row.value("ShareHistoryID").toString();
    EXPECT_EQ(viewed, fromAnn);
    expectNothingHeard();
}

// The "no-flag" case is the delicate one: in SQL, isViewed <> 1 is null when isViewed is null, so
// a plain comparison would skip that row.
TEST_F(ShareDAOHistoryTest, viewedStatusRewritesOnlyTheSendersRowsNotYetRead)
{
    // Whatever a writer left in the flag, only a row already 1 counts as
    // read; every other one is rewritten, and nothing twice.
    const struct
    {
        const char *id;
        QVariant isViewed;
        bool rewritten;
    } cases[] = {
        { "unread", 0, true }, { "no-flag", QVariant(), true }, { "word", QString("true"), true },
        { "two", 2, true }, { "read", 1, false },
        { "read-text", QString("1"), false }, // stored as the number
    };
    // Stored without addChat(), whose isViewed is an int and could not hold the null and text
    // values.
    for (const auto &c : cases)
        addShareHistory({ { "ShareHistoryID", c.id }, { "ByEmailID", kAnn }, { "ToEmailID", kMe },
            { "FriendsEmailID", kAnn }, { "ShareType", "RECEIVED" }, { "isViewed", c.isViewed } });
    addChat({ "bob-unread", kBob, kMe });
    alertExec("CREATE TABLE Rewritten (id TEXT)");
    // An UPDATE trigger in SQLite runs for each row the statement touches, even if the value stays
    // the same. The log therefore also catches needless writes that the table's contents would not
    // show.
    alertExec("CREATE TRIGGER logRewrite AFTER UPDATE ON ShareHistory "
              "BEGIN INSERT INTO Rewritten VALUES (new.ShareHistoryID); END");
    const auto rewritten = [this] {
        QStringList ids;
        for (const auto &row : alertQuery("SELECT id FROM Rewritten ORDER BY rowid"))
            ids << row.value("id").toString();
        return ids;
    };

    dao.updateChatViewedStatus(kAnn);

    QStringList expected;
    for (const auto &c : cases)
        if (c.rewritten)
            expected << c.id;
    EXPECT_EQ(rewritten(), expected);
    // The type is checked along with the value, so leftovers such as the text "true" must have
    // been replaced by the integer 1.
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM ShareHistory WHERE ByEmailID = ? AND "
                          "typeof(isViewed) = 'integer' AND isViewed = 1",
                  { kAnn })
                  .toInt(),
        int(std::size(cases)));
    EXPECT_EQ(alertScalar("SELECT isViewed FROM ShareHistory WHERE ShareHistoryID = 'bob-unread'")
                  .toInt(),
        0);

    // With the log emptied, a second call must rewrite nothing, because every row of this sender
    // is now 1.
    alertExec("DELETE FROM Rewritten");
    dao.updateChatViewedStatus(kAnn);
    EXPECT_TRUE(rewritten().isEmpty());
    expectNothingHeard();
}

// Deletes by a list of ids, where synced rows must stay even if listed and an unknown id is
// ignored without a message.
TEST_F(ShareDAOHistoryTest, deletingSelectedRowsTakesOnlyListedUnsyncedOnes)
{
    addChat({ "keep", kMe, kAnn });
    addChat({ "pick", kMe, kAnn });
    addChat({ "pick-synced", kAnn, kMe, "MESSAGE", 1 });
    // If ids were pasted between quotes, this one would turn into 'x', 'keep' inside the list and
    // take the row "keep" with it. Only this very row may go.
    addChat({ "x', 'keep", kMe, kAnn });
    addChat({ "pick-too", kAnn, kMe, "NOTE" });

    // An empty list must delete nothing, not everything.
    dao.deleteSelectedChatData({});
    EXPECT_EQ(storedIds().size(), 5);

    dao.deleteSelectedChatData({ "pick", "pick-synced", "x', 'keep", "unknown", "pick-too" });
    EXPECT_EQ(storedIds(), (QStringList { "keep", "pick-synced" }));
    expectNothingHeard();
}

// Without all, contact requests and acceptances stay while an unfriend event goes; with all, they
// go too. Synced rows, other pairs and rows to oneself stay in both cases. A row already marked
// deleted is really removed in both.
TEST_F(ShareDAOHistoryTest, clearingAConversationKeepsSyncedRowsAndContactEventsUnlessAll)
{
    const struct
    {
        bool all;
        QStringList left;
    } cases[] = {
        { false, { "request", "accept", "synced", "bob", "self" } },
        { true, { "synced", "bob", "self" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.all);
        // The cases reuse the same ids, and the stored list is compared as a whole, so each case
        // starts from an empty table.
        alertExec("DELETE FROM ShareHistory");
        answers.clear();
        addChat({ "message", kMe, kAnn });
        addChat({ "request", kAnn, kMe, "CONTACT_REQUEST_MESSAGE" });
        addChat({ "note", kAnn, kMe, "NOTE" });
        addChat({ "accept", kMe, kAnn, "CONTACT_ACCEPT_MESSAGE" });
        addChat({ "unfriend", kAnn, kMe, "CONTACT_UNFRIEND" });
        // A null kind is neither of the two kept contact events, so this row must go along with
        // the ordinary messages.
        addChat({ "no-kind", kAnn, kMe, QString() });
        addChat({ "synced", kMe, kAnn, "MESSAGE", 1 });
        addChat({ "deleted", kMe, kAnn, "MESSAGE", 0, 1 });
        addChat({ "bob", kMe, kBob });
        addChat({ "self", kMe, kMe });

        dao.clearConversation(kMe, kAnn, c.all);

        EXPECT_EQ(storedIds(), c.left);
        const Answer a = onlyAnswer(ShareDAO::REFRESH_DATA);
        EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
        EXPECT_EQ(a.data.Mode, ShareDAO::CONVERSATION_CLEARED);
        EXPECT_TRUE(a.data.resultArrUnset);
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// A listener calls back into the DAO while clearConversation() is still sending its event. The
// rows must be gone by then, and the DAO must stand being called again from inside its own answer.
TEST_F(ShareDAOHistoryTest, theScreenReloadsFromInsideTheClearedAnswer)
{
    addChat({ "message", kMe, kAnn });
    addChat({ "request", kAnn, kMe, "CONTACT_REQUEST_MESSAGE" });
    QStringList reloaded;
    QObject screen;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &screen, [&](const TovraAbstractEvent &e) {
            // Events may carry other data, in which case dataAs() gives null and the event is
            // passed over.
            const auto *data = e.dataAs<OptionDataClass>();
            if (!data)
                return;
            // The nested read sends its own event to this same listener. Its Mode is CONTACTS, so
            // it takes the other branch and does not start a further read.
            if (data->Mode == ShareDAO::CONVERSATION_CLEARED)
                dao.getUserChatHistory(kMe, kAnn, 0);
            else if (data->Action == ShareDAO::GET_CHAT_HISTORY)
                reloaded = column(data->resultArr, "ShareHistoryID");
        });

    dao.clearConversation(kMe, kAnn);

    EXPECT_EQ(reloaded, QStringList { "request" });
}

// Unlike clearing, removing a buddy also takes contact requests, while synced rows and other chats
// stay.
TEST_F(ShareDAOHistoryTest, removingABuddyDeletesTheUnsyncedHistoryThenTheBuddyRow)
{
    addChat({ "message", kMe, kAnn });
    addChat({ "request", kAnn, kMe, "CONTACT_REQUEST_MESSAGE" });
    addChat({ "unfriend", kAnn, kMe, "CONTACT_UNFRIEND" });
    addChat({ "synced", kAnn, kMe, "NOTE", 1 });
    addChat({ "bob", kBob, kMe });
    addBuddy(kAnn);
    // Differs from kAnn only in capitals and must survive, since the buddy row is matched exactly.
    addBuddy("Ann@Example.org");
    addBuddy(kBob);
    QStringList historyAtAnswer;
    QStringList buddiesAtAnswer;
    QObject screen;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &screen, [&](const TovraAbstractEvent &) {
            // Both tables are read at the moment the event arrives, which shows that both deletes
            // were finished before the answer went out.
            historyAtAnswer = storedIds();
            buddiesAtAnswer = buddies();
        });

    dao.deleteUserChatHistory(kMe, kAnn);

    const Answer a = onlyAnswer(ShareDAO::NAVIGATE_BACK);
    EXPECT_EQ(a.type, TovraEvent::TOVRA_EVENT);
    EXPECT_EQ(a.data.Mode, ShareDAO::CONTACT_REMOVED);
    // The removal sends this one answer only, so no CONVERSATION_CLEARED event comes with it.
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(historyAtAnswer, (QStringList { "synced", "bob" }));
    EXPECT_EQ(buddiesAtAnswer, (QStringList { "Ann@Example.org", kBob }));
    EXPECT_TRUE(toasts().isEmpty());
}

// The history is deleted first and the buddy second, with no transaction around the two. Blocking
// each table in turn shows what a failure leaves behind, and that neither case sends the
// NAVIGATE_BACK answer.
TEST_F(ShareDAOHistoryTest, removingABuddyStopsAtTheFirstFailedDelete)
{
    const struct
    {
        const char *blocked;
        QStringList history;
        QStringList buddies;
    } cases[] = {
        // The history stays, and so does the buddy row.
        { "ShareHistory", { "message", "synced" }, { kAnn } },
        // The history is gone already; nothing is undone.
        { "TOVRAContacts", { "synced" }, { kAnn } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.blocked);
        // The triggers have to go before the tables are emptied: the one left by the first case
        // would abort the DELETE on ShareHistory here.
        alertExec("DROP TRIGGER IF EXISTS keep_ShareHistory");
        alertExec("DROP TRIGGER IF EXISTS keep_TOVRAContacts");
        alertExec("DELETE FROM ShareHistory");
        alertExec("DELETE FROM TOVRAContacts");
        answers.clear();
        // The toasts are compared as a whole list, so the one from the case before must not be
        // counted again.
        bridge.clearCalls();
        addChat({ "message", kMe, kAnn });
        addChat({ "synced", kAnn, kMe, "NOTE", 1 });
        addBuddy(kAnn);
        blockDeletesOf(c.blocked, "kept for the test");

        dao.deleteUserChatHistory(kMe, kAnn);

        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(toasts(), QStringList { "ShareDAO Error... kept for the test" });
        EXPECT_EQ(storedIds(), c.history);
        EXPECT_EQ(buddies(), c.buddies);
    }
}

// Opens the manager's connection and closes it again. Both calls must then fail with a toast each,
// instead of opening the database anew on their own.
TEST_F(ShareDAOHistoryTest, historyUsesTheHeldConnectionWithoutReopeningIt)
{
    addChat({ "message", kMe, kAnn });
    addBuddy(kAnn);
    auto *manager = DatabaseConnectionManager::getInstance();
    ASSERT_TRUE(manager->openSyncAlertDatabaseConnection());
    manager->closeAlertDatabaseConnection();

    dao.getUserChatHistory(kMe, kAnn, 0);
    dao.deleteUserChatHistory(kMe, kAnn);

    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(toasts().size(), 2);
    // Only the prefix is compared; what follows it is the error text of the database layer.
    for (const QString &toast : toasts())
        EXPECT_TRUE(toast.startsWith("ShareDAO Error... ")) << toast.toStdString();
    // The fixture still reads the tables after the manager's connection is closed, so these checks
    // do not depend on it. They show that the failed removal changed nothing.
    EXPECT_EQ(storedIds(), QStringList { "message" });
    EXPECT_EQ(buddies(), QStringList { kAnn });
}

// Walks 60 rows from the newest to the top, once by row id and once by offset, and expects equal
// pages. Nothing changes during the walk, so the two forms have no reason to differ.
TEST_F(ShareDAOHistoryTest, rowIdPagesWalkAConversationToItsTopAsTheOffsetPagesDo)
{
    for (const Kind &k : bothKinds()) {
        SCOPED_TRACE(k.name);
        alertDb.exec("BEGIN");
        QStringList newestFirst;
        QMap<QString, QString> kindOf;
        for (int i = 0; i < 60; ++i) {
            const QString id = QString("r%1").arg(i, 2, 10, QChar('0'));
            // The kinds are taken in turn, so each page mixes all of them and a kind that a page
            // wrongly left out would leave a gap.
            kindOf.insert(id, k.kinds[i % k.kinds.size()]);
            k.add(id, kindOf[id]);
            newestFirst.prepend(id);
            if (i % 9 == 0) // near every page edge
                k.addNoise(id);
        }
        alertDb.exec("COMMIT");

        // No bound, or none that is a row id: the newest page.
        for (const qint64 none : { 0LL, -1LL, std::numeric_limits<qint64>::min() })
            EXPECT_EQ(idsOf(pageBelow(k, none), k.key), newestFirst.mid(0, 25)) << none;

        // 0 asks for the newest page, r59 to r35. The rowid of r35 then gives r34 to r10, the
        // rowid of r10 gives r09 to r00, and the rowid of r00 gives the empty page.
        qint64 before = 0;
        int offset = 0;
        for (const int size : { 25, 25, 10, 0 }) {
            SCOPED_TRACE(offset);
            const Answer byRowId = pageBelow(k, before);
            answers.clear();
            k.pageAt(offset);
            const Answer byOffset = onlyAnswer(ShareDAO::GET_CHAT_HISTORY);
            EXPECT_EQ(idsOf(byRowId, k.key), newestFirst.mid(offset, size));
            // Every column and computed field as the offset form gives it.
            EXPECT_EQ(byRowId.data.resultArr, byOffset.data.resultArr);
            EXPECT_EQ(byRowId.data.resultArrUnset, size == 0);
            for (const QVariantMap &row : rowsOf(byRowId))
                EXPECT_EQ(row.value("NotificationType").toString(),
                    kindOf.value(row.value(k.key).toString())); // "FILES" as stored
            // After the empty page this becomes 0, which would mean the newest page again; the
            // list of sizes ends there, so it is not used.
            before = oldestRowId(byRowId);
            offset += 25;
        }
        // Past the top stays past the top.
        EXPECT_TRUE(pageBelow(k, 1).data.resultArrUnset);
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// Shows the newest page, changes the table in one of four ways, then pulls older pages from the
// oldest row shown. A row id as the bound must neither repeat nor skip rows, where an offset would
// drift with each change.
TEST_F(ShareDAOHistoryTest, aPulledPageHoldsExactlyTheNextOlderRowsWhateverChangedMeanwhile)
{
    enum class Change { Appended, Deleted, Hidden, Cleared };
    const struct
    {
        const char *name;
        Change change;
    } cases[] = {
        { "rows appended and refreshed", Change::Appended },
        { "shown and older rows deleted, the oldest shown among them", Change::Deleted },
        { "older rows marked deleted", Change::Hidden },
        { "conversation cleared", Change::Cleared },
    };
    for (const Kind &k : bothKinds()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(k.name) + ": " + c.name);
            // Both kinds use the same ids in every case, so the rows of the case before are
            // removed first.
            alertExec("DELETE FROM " + k.table);
            QStringList oldestFirst;
            QMap<QString, QString> kindOf;
            alertDb.exec("BEGIN");
            for (int i = 0; i < 60; ++i) {
                const QString id = QString("r%1").arg(i, 2, 10, QChar('0'));
                // Every fifth row of a kind that clearing keeps, where it keeps one.
                const QString special = k.keptByClear.isEmpty() ? k.kinds[2] : k.keptByClear;
                // Rows r00, r05 and so on up to r55 get the special kind and the other 48 the
                // ordinary one, so clearing a one-to-one chat leaves rows scattered over both
                // older pages.
                kindOf.insert(id, i % 5 == 0 ? special : k.kinds[0]);
                k.add(id, kindOf[id]);
                oldestFirst << id;
            }
            alertDb.exec("COMMIT");

            const Answer shown = pageBelow(k, 0);
            // Rows r35 to r59 turned round, which is the newest page of 25; the 35 rows r00 to r34
            // remain to be pulled.
            QStringList newestShown = oldestFirst.mid(35);
            std::reverse(newestShown.begin(), newestShown.end());
            ASSERT_EQ(idsOf(shown, k.key), newestShown);
            // Taken before the change and kept as it is, the way a screen remembers the oldest row
            // it shows.
            const qint64 oldestShown = oldestRowId(shown);
            const qint64 lastShown = rowsOf(shown).first().value("rowid").toLongLong();

            QSet<QString> gone;
            switch (c.change) {
            case Change::Appended:
                // Seven new rows on top would shift an offset: a page at offset 25 would now start
                // at r41 and show r41 to r35 a second time. The row-id page still starts at r34.
                for (int i = 0; i < 7; ++i)
                    k.add(QString("new%1").arg(i), k.kinds[0]);
                k.refresh(lastShown);
                break;
            case Change::Deleted:
                // r35, the row whose id serves as the bound, is deleted as well. The bound is only
                // a number to compare with, so the row need not exist any more. Four of the 35
                // older rows go, which leaves pages of 25 and 6.
                gone = { "r59", "r58", "r40", "r35", "r34", "r33", "r20", "r00" };
                k.remove(QStringList(gone.begin(), gone.end()));
                break;
            case Change::Hidden:
                // Three older rows stay in the table but are marked deleted. The page must be
                // filled up to 25 from further down, which leaves 7 for the next one.
                gone = { "r34", "r21", "r10" };
                for (const QString &id : std::as_const(gone))
                    alertExec(
                        QString("UPDATE %1 SET isDeleted = 1 WHERE %2 = ?").arg(k.table, k.key),
                        { id });
                break;
            case Change::Cleared:
                k.clear();
                // For the group keptByClear is empty and no row has an empty kind, so all rows
                // count as gone and the first pull is empty. In the one-to-one chat the seven
                // contact requests r00 to r30 are left among the older rows.
                for (const QString &id : std::as_const(oldestFirst))
                    if (kindOf[id] != k.keptByClear)
                        gone.insert(id);
                break;
            }

            QStringList older;
            for (const QString &id : oldestFirst.mid(0, 35))
                if (!gone.contains(id))
                    older.prepend(id);
            // Pulled to the top: each page the next older rows, no repeats,
            // no gaps.
            QStringList pulled;
            qint64 before = oldestShown;
            // 35 rows need at most two filled pages and an empty one. The limit of four ends the
            // loop even if a wrong bound kept bringing rows.
            for (int page = 0; page < 4; ++page) {
                const Answer a = pageBelow(k, before);
                const QStringList ids = idsOf(a, k.key);
                // The size of what has been pulled so far is the place in the expected list, so a
                // repeated or skipped row shows in the very page where it happens.
                EXPECT_EQ(ids, older.mid(pulled.size(), 25)) << page;
                pulled << ids;
                if (ids.isEmpty())
                    break;
                before = oldestRowId(a);
            }
            EXPECT_EQ(pulled, older);
        }
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// A failed read returns false and shows a toast, while a conversation with no older rows returns
// true with an empty answer. A caller can thus tell "try again" from "reached the top".
TEST_F(ShareDAOHistoryTest, aRowIdPageWhoseStatementFailsAnswersNothingAndSaysSo)
{
    const struct
    {
        const char *name;
        QString drop;
        std::function<bool(qint64 before)> page;
        QString toast;
    } cases[] = {
        { "history table gone", "DROP TABLE ShareHistory",
            [this](qint64 before) { return dao.getUserChatHistoryBefore(kMe, kAnn, before); },
            "ShareDAO Error... no such table: ShareHistory" },
        { "group table gone", "DROP TABLE GRP_99",
            [this](qint64 before) { return dao.getGroupChatHistoryBefore("99", before); },
            "ShareDAO Error... no such table: GRP_99" },
    };
    createGroupTable("99");
    addGroup(99, "Gone", "gone.jpg");
    addChat({ "message", kMe, kAnn });
    addGroupRow("99", "m1");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        alertExec(c.drop);
        answers.clear();
        bridge.clearCalls();

        EXPECT_FALSE(c.page(0));
        // The bounded page is tried as well as the newest one, since either must report the
        // failure by itself.
        EXPECT_FALSE(c.page(500));

        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(toasts(), QStringList(2, c.toast));
        EXPECT_TRUE(errors.isEmpty());
    }
}

namespace {

// A stored row read plainly, column by column, each value typed by what is
// stored: what a page's row must carry besides the columns it adds.
QList<QVariantMap> plainRows(SqliteConnection &db, const QString &sql)
{
    QList<QVariantMap> rows;
    SqliteStatement st = db.prepare(sql);
    EXPECT_TRUE(st.isValid()) << st.error().message.toStdString();
    while (st.step() == SqliteStatement::Step::Row)
        rows << st.row();
    return rows;
}

// Equal key by key and value by value, the value's type, a text's nullness and
// a date's offset included; a date may be made at its offset from UTC rather
// than in the zone, and is then the zone's date as the screens show it
// (Clock::toLocal()).
void expectSameRow(const QVariantMap &got, const QVariantMap &want)
{
    // Comparing the keys first catches a column that is missing or one too many; the loop below
    // only visits the expected keys.
    EXPECT_EQ(got.keys(), want.keys());
    for (auto it = want.begin(); it != want.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariant value = got.value(it.key());
        // QVariant compares numbers across types, so an int 1 equals a qint64 1; the type
        // therefore needs its own check. A failed ASSERT leaves only this function, and the caller
        // goes on with the next row.
        ASSERT_EQ(value.metaType(), it->metaType());
        EXPECT_EQ(value, *it);
        if (it->metaType().id() == QMetaType::QString) {
            // A null and an empty QString are equal under ==, so a stored NULL and a stored empty
            // text are told apart here.
            EXPECT_EQ(value.toString().isNull(), it->toString().isNull());
        }
        if (it->metaType().id() == QMetaType::QDateTime) {
            const QDateTime a = value.toDateTime();
            const QDateTime b = it->toDateTime();
            EXPECT_EQ(a.isValid(), b.isValid());
            if (a.isValid() && b.isValid()) {
                // The date is brought into the zone before its zone is compared. The checks
                // further down use the date as it came, so its own offset, date and time must be
                // right already.
                const QDateTime shown = Clock::toLocal(a);
                EXPECT_EQ(shown.timeSpec(), b.timeSpec());
                EXPECT_EQ(shown.timeZone().id(), b.timeZone().id());
                EXPECT_EQ(shown.toString(Qt::ISODateWithMs), b.toString(Qt::ISODateWithMs));
            }
            EXPECT_EQ(a.toMSecsSinceEpoch(), b.toMSecsSinceEpoch());
            EXPECT_EQ(a.offsetFromUtc(), b.offsetFromUtc());
            EXPECT_EQ(a.date(), b.date());
            EXPECT_EQ(a.time(), b.time());
        }
    }
}

} // namespace

TEST_F(ShareDAOHistoryTest, everyPageAndRefreshCarriesTheStoredValuesAsAPlainReadGivesThem)
{
    // Berlin turns its clocks on 29 March and back on 25 October 2026.
    const ScopedClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC), "Europe/Berlin");
    // Berlin is one hour ahead of UTC in winter and two in summer, so 00:59:59 UTC on 29 March is
    // 01:59:59 there and one second later it is 03:00:00.
    const QTimeZone berlin("Europe/Berlin");
    const struct
    {
        const char *id;
        QVariant sharedOn;
        QVariant text; // the message or note title
        // The two repeated-hour cases both read 02:30 on the local clock, first in summer time and
        // then in winter time. A local date and time cannot tell them apart, so they are made from
        // the instant in UTC.
        QDateTime local; // invalid: no date
    } cases[] = {
        { "winter", QString("2026-01-15 08:00:00"), QString("plain"),
            QDateTime(QDate(2026, 1, 15), QTime(9, 0), berlin) },
        { "summer", QString("2026-07-01 21:59:59"), QString("Grüße aus Köln"),
            QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59), berlin) },
        { "last second of winter time", QString("2026-03-29 00:59:59"),
            QString("日本語のメッセージ"),
            QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59), berlin) },
        { "first second of summer time", QString("2026-03-29 01:00:00"), QString("👋 emoji"),
            QDateTime(QDate(2026, 3, 29), QTime(3, 0), berlin) },
        { "repeated hour, first", QString("2026-10-25 00:30:00"), QString(""),
            QDateTime::fromMSecsSinceEpoch(
                QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(),
                berlin) },
        { "repeated hour, second", QString("2026-10-25 01:30:00"), QVariant(),
            QDateTime::fromMSecsSinceEpoch(
                QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::UTC).toMSecsSinceEpoch(),
                berlin) },
        { "millis", QString("2026-02-01 10:00:00.750"), QString("ms"),
            QDateTime(QDate(2026, 2, 1), QTime(11, 0), berlin) },
        { "T form", QString("2026-02-01T10:00:00"), QString("t"),
            QDateTime(QDate(2026, 2, 1), QTime(11, 0), berlin) },
        { "padded", QString(" 2026-02-01 10:00:00 "), QString("pad"),
            QDateTime(QDate(2026, 2, 1), QTime(11, 0), berlin) },
        { "non-ASCII digits", QString("２０２６-02-01 10:00:00"), QString("wide"), QDateTime() },
        { "month 13", QString("2026-13-01 08:00:00"), QString("bad"), QDateTime() },
        { "a word", QString("yesterday"), QString("word"), QDateTime() },
        { "empty", QString(""), QString("none"), QDateTime() },
        { "null", QVariant(), QString("null"), QDateTime() },
        { "a number", QVariant(20260201), QString("number"), QDateTime() },
    };
    createGroupTable("12");
    addGroup(12, kTitleOf12, "walk.jpg");
    createGroupTable("13"); // a group without its BroadcastGroup row
    // All 15 cases fit on one page of 25, so pages and refreshes return the same rows and differ
    // only in order.
    for (const auto &c : cases) {
        addChat({ c.id, kAnn, kMe, "MESSAGE", 0, 0, c.sharedOn });
        // addChat() writes a text of its own, so the case's text, which may be empty or null, is
        // put in afterwards.
        alertExec(
            "UPDATE ShareHistory SET NoteTitle = ? WHERE ShareHistoryID = ?", { c.text, c.id });
        for (const QString group : { "12", "13" }) {
            addGroupRow(group, c.id, "TEXT", 0, c.sharedOn);
            alertExec(
                QString("UPDATE GRP_%1 SET Message = ?, NoteID = NULL WHERE GMID = ?").arg(group),
                { c.text, c.id });
        }
    }
    // The rows as the screens get them: every stored column, plus these.
    const auto chatRow = [](QVariantMap row, bool page) {
        row.insert("TYPE", "MY_CONTACTS");
        // Uses the DAO's own conversion for the expected value, so this comparison alone could not
        // catch a mistake in it. The loop at the end checks localDate() against dates written out
        // by hand.
        row.insert("SharedDateTime", ShareDAO::localDate(row.value("SharedOn")));
        if (page)
            row.insert("isSelected", false);
        return row;
    };
    const auto groupRow = [&](QVariantMap row, const QVariant &title) {
        // The kind has to be copied before the next line overwrites ShareType.
        row.insert("NotificationType", row.value("ShareType"));
        row.insert("ShareType", "GROUP_MESSAGE");
        row.insert("GroupTitle", title);
        // Always asks for isSelected, because refreshed group rows carry it just as pages do.
        return chatRow(row, true);
    };
    // Every case is a row from kAnn to kMe, so the sender alone picks out the conversation.
    const QString pair = "FROM ShareHistory WHERE ByEmailID = '" + kAnn + "'";
    const struct
    {
        const char *name;
        std::function<void()> read;
        // SELECT * leaves out the hidden rowid of a SQLite table, so it is named separately to
        // match the rowid field in the DAO's rows.
        QString plain; // the same rows read plainly, in the page's order
        std::function<QVariantMap(QVariantMap)> shown;
    } reads[] = {
        { "chat page", [&] { dao.getUserChatHistory(kMe, kAnn, 0); },
            "SELECT *, rowid AS rowid " + pair + " ORDER BY rowid DESC LIMIT 25",
            [&](QVariantMap r) { return chatRow(r, true); } },
        { "newest chat page by row id", [&] { dao.getUserChatHistoryBefore(kMe, kAnn, 0); },
            "SELECT *, rowid AS rowid " + pair + " ORDER BY rowid DESC LIMIT 25",
            [&](QVariantMap r) { return chatRow(r, true); } },
        { "chat page below a row id",
            [&] { dao.getUserChatHistoryBefore(kMe, kAnn, std::numeric_limits<int>::max()); },
            "SELECT *, rowid AS rowid " + pair + " ORDER BY rowid DESC LIMIT 25",
            [&](QVariantMap r) { return chatRow(r, true); } },
        { "chat refresh", [&] { dao.refreshUserChatHistory(kMe, kAnn, 0); },
            "SELECT *, rowid AS rowid " + pair + " ORDER BY rowid",
            [&](QVariantMap r) { return chatRow(r, false); } },
        { "group page", [&] { dao.getGroupChatHistory("12", 0); },
            "SELECT *, rowid AS rowid FROM GRP_12 ORDER BY rowid DESC LIMIT 25",
            [&](QVariantMap r) { return groupRow(r, kTitleOf12); } },
        { "group page below a row id",
            [&] { dao.getGroupChatHistoryBefore("12", std::numeric_limits<int>::max()); },
            "SELECT *, rowid AS rowid FROM GRP_12 ORDER BY rowid DESC LIMIT 25",
            [&](QVariantMap r) { return groupRow(r, kTitleOf12); } },
        { "group refresh", [&] { dao.refreshGrpChatHistory("12", 0); },
            "SELECT *, rowid AS rowid FROM GRP_12 ORDER BY rowid",
            [&](QVariantMap r) { return groupRow(r, kTitleOf12); } },
        { "untitled group page", [&] { dao.getGroupChatHistoryBefore("13", 0); },
            "SELECT *, rowid AS rowid FROM GRP_13 ORDER BY rowid DESC LIMIT 25",
            [&](QVariantMap r) { return groupRow(r, QVariant()); } },
    };
    for (const auto &r : reads) {
        SCOPED_TRACE(r.name);
        const QList<QVariantMap> plain = plainRows(alertDb, r.plain);
        // Stops here if the plain read did not find every case, since the comparison below would
        // otherwise run over too few rows.
        ASSERT_EQ(plain.size(), std::size(cases));
        // Read again, a page hands out the rows of the read before.
        for (const char *turn : { "first read", "read again" }) {
            SCOPED_TRACE(turn);
            answers.clear();
            r.read();
            ASSERT_EQ(answers.size(), 1);
            const QList<QVariantMap> got = rowsOf(answers.first());
            ASSERT_EQ(got.size(), plain.size());
            for (qsizetype i = 0; i < got.size(); ++i) {
                // The id only labels a failure; the rows themselves are paired by position, so the
                // order is checked too.
                const QString id = plain[i].contains("GMID")
                    ? plain[i].value("GMID").toString()
                    : plain[i].value("ShareHistoryID").toString();
                SCOPED_TRACE(id.toStdString());
                expectSameRow(got[i], r.shown(plain[i]));
            }
        }
    }
    // The table's dates are what the conversion gives.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QDateTime local = ShareDAO::localDate(c.sharedOn);
        EXPECT_EQ(local.isValid(), c.local.isValid());
        if (c.local.isValid()) {
            // Compared to the millisecond: "millis" is stored with .750 and must give exactly
            // 11:00:00, so the fraction is cut off and not rounded up.
            EXPECT_EQ(local.toMSecsSinceEpoch(), c.local.toMSecsSinceEpoch());
            EXPECT_EQ(local.timeZone().id(), "Europe/Berlin");
        }
    }
}
