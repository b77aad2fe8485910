/*
 * Checks which rows ShareDAO and GroupDAO answer for recent chats, contact searches, add-member
 * candidates and friend or group status. A test stores rows through the fixture's helpers, calls
 * one DAO method and reads what arrived in the shared list of answers, while a failing query shows
 * up as a toast instead. Because contactRows expects exactly one contact answer, that list has to
 * be cleared between two calls in one test. The clock is pinned to a zone with a half-hour offset,
 * so stored UTC times and local times cannot be mistaken for each other. The pop-up on top is
 * shared state too, as it decides the channel on which the recent chats are answered.
 */
#include "clock/Clock.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "support/SocialDbFixture.h"

#include <QTimeZone>
#include <QWidget>
#include <memory>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
const QByteArray kZone = "Asia/Kolkata"; // UTC+5:30, no DST

// The first two are channels, compared with an answer's type; the third is the Action that marks
// an answer as a contact list. The same Action arrives on either channel, so the tests check both.
const QString kTovra = "Tovra_Event";
const QString kPhoneBook = "PhoneBook_Event";
const QString kContacts = "GET_TOVRA_CONTACTS";

// The local date-time a stored UTC text of 1 March 2026 stands for.
QDateTime localAt(int hour, int minute)
{
    // The time is built in UTC and then moved to the zone, so the moment stays the same and only
    // the wall clock changes: localAt(9, 0) reads 14:30.
    return QDateTime(QDate(2026, 3, 1), QTime(hour, minute), Qt::UTC).toTimeZone(QTimeZone(kZone));
}

// Works on its own copy of the list. The order is by character code, with capitals before small
// letters, so "isGroup" comes after "SharedOnTime"; both sides of a comparison need this same
// order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A pop-up that is open for as long as the object lives.
class OpenPopup
{
public:
    // The widget is never shown. Being on the pop-up stack under the given object name is all that
    // the tests rely on.
    explicit OpenPopup(const QString &name)
    {
        m_widget.setObjectName(name);
        AppModel::getInstance().pushPopup(&m_widget);
    }
    // Runs before m_widget is destroyed, so the stack does not keep a pointer to a dead widget,
    // even when a test leaves its scope early through a failed ASSERT.
    ~OpenPopup() { AppModel::getInstance().removePopup(&m_widget); }
    // The stack holds the address of this object's own widget, so a copy would have a widget that
    // was never pushed.
    OpenPopup(const OpenPopup &) = delete;
    OpenPopup &operator=(const OpenPopup &) = delete;

private:
    QWidget m_widget;
};

// Adds row builders and answer checks for partners, groups, buddies and members to the social
// database fixture. Googletest makes a new object for each test, so the counter starts at 0 and
// the clock is pinned again before SetUp runs.
class ShareDAOPartnersTest : public SocialDbFixture
{
protected:
    ScopedClock clock { kNow, kZone };
    ShareDAO dao;
    // Numbers the rows stored by chat and is raised before use: the first row gets SH-1, ShareID
    // 101 and the title "message 1". Rows with an overridden title use up a number as well.
    int historyRows = 0;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        // AppModel is one object for the whole process. A pop-up left on its stack by another test
        // would send the recent chats to the wrong channel.
        AppModel::getInstance().clearPopups();
    }

    void TearDown() override
    {
        AppModel::getInstance().clearPopups();
        SocialDbFixture::TearDown();
    }

    // A ShareHistory row of partner email at 1 March 2026, time "HH:MM" UTC: a
    // viewed text message sent to them unless the overrides say otherwise.
    void chat(const QString &email, const QString &time, const QVariantMap &overrides = {})
    {
        ++historyRows;
        QVariantMap row {
            { "ShareHistoryID", QString("SH-%1").arg(historyRows) },
            { "ShareID", 100 + historyRows },
            { "ByName", "Me" },
            { "FriendsEmailID", email },
            { "FriendsName", "Name of " + email },
            { "ShareType", "SHARED" },
            { "NotificationType", "TEXT" },
            { "NoteTitle", QString("message %1").arg(historyRows) },
            { "isViewed", 1 },
            { "isDeleted", 0 },
            { "isContactUnfriended", 0 },
            { "SharedOn", time.isEmpty() ? QString() : "2026-03-01 " + time + ":00" },
        };
        // Insert replaces the value of a key that is already there, so an override wins over the
        // default. An override of QVariant() stores NULL, which differs from the empty text that
        // an empty email gives.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            row.insert(it.key(), it.value());
        addShareHistory(row);
    }

    // Takes the time as "HH:MM" UTC on 1 March 2026, like chat; an empty one stores no readable
    // time. The lists identify a group by serverGroupID, which comes back as ShareID, and not by
    // the "G-31" kind of id.
    void group(qint64 serverGroupID, const QString &lastMessageOn, int isActive = 1)
    {
        addRow("BroadcastGroup",
            { { "GroupID", QString("G-%1").arg(serverGroupID) }, { "ServerGroupID", serverGroupID },
                { "GroupTitle", QString("Group %1").arg(serverGroupID) }, { "GroupType", "GROUP" },
                { "ProfilePic", QString("g%1.jpg").arg(serverGroupID) },
                { "LastMessage", QString("last of %1").arg(serverGroupID) },
                { "LastMessageType", "INFO" },
                { "LastMessageOn",
                    lastMessageOn.isEmpty() ? QString() : "2026-03-01 " + lastMessageOn + ":00" },
                { "LastMessageBy", "Carl" }, { "NewMsgCount", 4 }, { "ShareType", "SENT" },
                { "IsActive", isActive } });
    }

    // The status is a QVariant so that a test can store a number, an empty text or NULL. The order
    // of the calls matters where one address has several rows.
    void buddy(qint64 userId, const QString &email, const QString &name, const QVariant &status)
    {
        addRow("TOVRAContacts",
            { { "FriendsUserID", userId }, { "EmailID", email }, { "Name", name },
                { "Status", status } });
    }

    // Unlike chat and group, this wants the whole UTC text with date and seconds, or an empty text
    // for no time.
    void member(const QString &id, qint64 serverGroupID, qint64 userId, const QString &email,
        int isActive, const QString &addedOnUtc)
    {
        addRow("GroupUser",
            { { "GroupUserID", id }, { "ServerGroupID", serverGroupID }, { "UserID", userId },
                { "Name", "Name of " + email }, { "EmailID", email }, { "IsAdmin", 0 },
                { "IsActive", isActive }, { "AddedOn", addedOnUtc } });
    }

    // Asks by Action only and leaves the channel open, so that an answer on the wrong channel is
    // still found and contactRows can report it.
    QList<Answer> contactAnswers() const { return answersFor(QString(), kContacts); }

    // The rows of the one "GET_TOVRA_CONTACTS" answer, after checking its
    // channel, Mode and whether the list was left unset.
    QVariantList contactRows(const QString &channel, bool unset)
    {
        const auto found = contactAnswers();
        EXPECT_EQ(found.size(), 1);
        // EXPECT_EQ only records the failure and carries on, and the ASSERT macros cannot be used
        // in a function that returns a value. Without this return, first() would be called on an
        // empty list.
        if (found.size() != 1)
            return {};
        EXPECT_EQ(found.first().type, channel);
        EXPECT_EQ(found.first().data.Mode, "PHONEBOOK");
        EXPECT_EQ(found.first().data.resultArrUnset, unset);
        return found.first().data.resultArr;
    }

    static QStringList addresses(const QVariantList &rows)
    {
        return column(rows, "MyFriendsEmailID");
    }

    // Returns the first row with that address. A missing row is recorded as a failure and gives an
    // empty map, so the checks that follow fail too instead of crashing.
    static QVariantMap rowOf(const QVariantList &rows, const QString &email)
    {
        for (const QVariant &r : rows)
            if (r.toMap().value("MyFriendsEmailID") == email)
                return r.toMap();
        ADD_FAILURE() << "no row for " << email.toStdString();
        return {};
    }

    // Closes the connection behind the DAOs' backs, so that a test can tell the methods that need
    // it open from those that open it again.
    void closeHeldConnection()
    {
        DatabaseConnectionManager::getInstance()->openSyncAlertDatabaseConnection()->close();
    }
};

// Written out in sorted order, because it is compared with sorted keys without passing through
// sorted itself. A new field has to go in at its sorted place.
const QStringList kPickerFields = { "ByName", "MyFriendsEmailID", "MyFriendsName", "NewMsgCount",
    "NoteTitle", "NotificationType", "Selected", "ShareID", "ShareType", "SharedOnTime" };
// The two extra fields are appended at the end, so the joined list has to be sorted again before
// it can equal a row's sorted keys.
const QStringList kScreenFields
    = sorted(kPickerFields + QStringList { "isContactUnfriended", "isGroup" });
// A group row has the fields of a partner row on the screen plus GroupTitle, GroupType and
// ProfilePic.
const QStringList kGroupFields = sorted({ "GroupTitle", "GroupType", "MyFriendsEmailID",
    "MyFriendsName", "NewMsgCount", "NoteTitle", "NotificationType", "ProfilePic", "Selected",
    "ShareID", "ShareType", "SharedOnTime", "isContactUnfriended", "isGroup" });

// --- The recent chats ---

TEST_F(ShareDAOPartnersTest, NothingStoredIsAnEmptyListOnTheScreenAndNoListInTheShareDialog)
{
    struct Case
    {
        bool picker;
        QString onTop; // empty: no pop-up
        QString channel;
        bool unset;
    };
    // The channel follows the topmost pop-up and not the picker flag: only GCMSharePopup on top
    // moves the answer to the phone book channel. With no rows, that channel gets an unset list
    // and the other one a list that is set but empty.
    const Case cases[] = {
        { false, "", kTovra, false },
        { true, "", kTovra, false },
        { false, "AlertPopup", kTovra, false },
        { true, "GCMSharePopup", kPhoneBook, true },
        { false, "GCMSharePopup", kPhoneBook, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << "picker " << c.picker << " on top '" << c.onTop.toStdString() << "'");
        answers.clear();
        std::unique_ptr<OpenPopup> popup;
        if (!c.onTop.isEmpty())
            popup = std::make_unique<OpenPopup>(c.onTop);
        dao.getRecentContactsChat(c.picker);
        EXPECT_TRUE(contactRows(c.channel, c.unset).isEmpty());
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// Ann has rows at 09:00 and then 07:30. Sorted by the first she would stand between Bob at 10:00
// and Cat at 08:00; sorted by the last one stored she comes after Cat.
TEST_F(ShareDAOPartnersTest, EachPartnerIsTheirLastStoredRowNewestFirst)
{
    chat("ann@x.org", "09:00");
    chat("bob@x.org", "10:00");
    chat("cat@x.org", "08:00");
    // Ann's last stored row is older than her first: the stored order
    // decides which row stands for her, its time where she is listed.
    chat("ann@x.org", "07:30", { { "NoteTitle", "ann's last" }, { "ShareID", 7 } });

    dao.getRecentContactsChat();

    const QVariantList rows = contactRows(kTovra, false);
    EXPECT_EQ(addresses(rows), QStringList({ "bob@x.org", "cat@x.org", "ann@x.org" }));
    const QVariantMap ann = rowOf(rows, "ann@x.org");
    EXPECT_EQ(sorted(ann.keys()), kScreenFields);
    EXPECT_EQ(ann["ShareID"].toInt(), 7);
    EXPECT_EQ(ann["NoteTitle"], "ann's last");
    EXPECT_EQ(ann["MyFriendsName"], "Name of ann@x.org");
    EXPECT_EQ(ann["ByName"], "Me");
    EXPECT_EQ(ann["ShareType"], "SHARED");
    EXPECT_EQ(ann["NotificationType"], "TEXT");
    // Her rows are sent and already viewed, so neither counts as unread.
    EXPECT_EQ(ann["NewMsgCount"].toInt(), 0);
    EXPECT_EQ(ann["Selected"], QVariant(false));
    EXPECT_EQ(ann["isGroup"], QVariant(false));
    EXPECT_EQ(ann["isContactUnfriended"].toInt(), 0);
    // The stored UTC time as a local date: 07:30 UTC is 13:00 in Kolkata.
    const QDateTime at = ann["SharedOnTime"].toDateTime();
    EXPECT_EQ(at, localAt(7, 30));
    // Two QDateTime values are equal when they mean the same moment, whatever their zones. The
    // comparison above would hold for a UTC value as well, so the wall-clock time is checked on
    // its own.
    EXPECT_EQ(at.time(), QTime(13, 0));
}

// The times give 11:00 for group 32, 10:00 for Ann, 09:00 for group 31, then Bob and group 33 tied
// at 08:00, then Dan and group 34 without a time. Both ties keep the partner ahead of the group.
TEST_F(ShareDAOPartnersTest, GroupsAreSortedInAmongThePartnersByTime)
{
    chat("ann@x.org", "10:00");
    chat("bob@x.org", "08:00");
    chat("dan@x.org", "");
    group(31, "09:00");
    group(32, "11:00", 0); // inactive, still listed
    group(33, "08:00"); // the same time as Bob: the partner stays first
    group(34, "");

    dao.getRecentContactsChat();

    const QVariantList rows = contactRows(kTovra, false);
    QStringList order;
    for (const QVariant &r : rows) {
        const QVariantMap m = r.toMap();
        order << (m["isGroup"].toBool() ? "G" + m["ShareID"].toString()
                                        : m["MyFriendsEmailID"].toString());
    }
    // Unreadable times go last, in the same partner-then-group order.
    EXPECT_EQ(
        order, QStringList({ "G32", "ann@x.org", "G31", "bob@x.org", "G33", "dan@x.org", "G34" }));

    // Index 2 is group 31, the 09:00 entry in the order checked above.
    const QVariantMap g = rows.at(2).toMap();
    EXPECT_EQ(sorted(g.keys()), kGroupFields);
    EXPECT_EQ(g["isGroup"], QVariant(true));
    EXPECT_EQ(g["ShareID"].toLongLong(), 31);
    EXPECT_EQ(g["Selected"], QVariant(false));
    EXPECT_EQ(g["isContactUnfriended"], QVariant(false));
    // For a group the name is the sender of the last message, as stored in LastMessageBy; the
    // group's own name is in GroupTitle.
    EXPECT_EQ(g["MyFriendsName"], "Carl");
    // A group row has this word in place of an address, which is why other tests expect "GROUP" in
    // their lists of addresses.
    EXPECT_EQ(g["MyFriendsEmailID"], "GROUP");
    EXPECT_EQ(g["NoteTitle"], "last of 31");
    EXPECT_EQ(g["NotificationType"], "INFO");
    EXPECT_EQ(g["SharedOnTime"].toDateTime(), localAt(9, 0));
    EXPECT_EQ(g["SharedOnTime"].toDateTime().time(), QTime(14, 30));
    EXPECT_EQ(g["ShareType"], "SENT");
    EXPECT_EQ(g["NewMsgCount"].toInt(), 4);
    EXPECT_EQ(g["GroupTitle"], "Group 31");
    EXPECT_EQ(g["GroupType"], "GROUP");
    EXPECT_EQ(g["ProfilePic"], "g31.jpg");
    // Index 6 is group 34, stored without a time: it is listed all the same, with an invalid date.
    EXPECT_FALSE(rows.at(6).toMap()["SharedOnTime"].toDateTime().isValid());
}

TEST_F(ShareDAOPartnersTest, WhichRowsStandForAPartnerOnTheScreenAndInThePicker)
{
    // Ann: a message, then the unfriend event (the native side marks only
    // the event).
    chat("ann@x.org", "08:00", { { "NoteTitle", "hello ann" } });
    chat("ann@x.org", "09:00",
        { { "NotificationType", "CONTACT_UNFRIEND" }, { "NoteTitle", "unfriended" },
            { "isContactUnfriended", 1 } });
    // Bob: every row marked unfriended.
    chat("bob@x.org", "08:30", { { "isContactUnfriended", 1 } });
    // Cat: a message, then a deleted one and a contact request, which never
    // stand for her.
    chat("cat@x.org", "07:00", { { "NoteTitle", "hello cat" } });
    chat("cat@x.org", "10:00", { { "isDeleted", 1 } });
    chat("cat@x.org", "11:00", { { "NotificationType", "CONTACT_REQUEST_MESSAGE" } });
    // Dan: only a contact request.
    chat("dan@x.org", "12:00", { { "NotificationType", "CONTACT_REQUEST_MESSAGE" } });

    dao.getRecentContactsChat(false);
    const QVariantList screen = contactRows(kTovra, false);
    // The places show which row was used. Cat is last because her 07:00 message stands for her;
    // her deleted row of 10:00 or her request of 11:00 would have put her first.
    EXPECT_EQ(addresses(screen), QStringList({ "ann@x.org", "bob@x.org", "cat@x.org" }));
    EXPECT_EQ(rowOf(screen, "ann@x.org")["NotificationType"], "CONTACT_UNFRIEND");
    EXPECT_EQ(rowOf(screen, "ann@x.org")["NoteTitle"], "unfriended");
    EXPECT_EQ(rowOf(screen, "ann@x.org")["isContactUnfriended"].toInt(), 1);
    EXPECT_EQ(rowOf(screen, "cat@x.org")["NoteTitle"], "hello cat");

    answers.clear();
    dao.getRecentContactsChat(true);
    const QVariantList picker = contactRows(kTovra, false);
    // The picker passes over rows marked as unfriended before it chooses the last one. Ann
    // therefore falls back from her 09:00 event to her 08:00 message, while Bob has no row left
    // and drops out.
    EXPECT_EQ(addresses(picker), QStringList({ "ann@x.org", "cat@x.org" }));
    const QVariantMap ann = rowOf(picker, "ann@x.org");
    EXPECT_EQ(sorted(ann.keys()), kPickerFields);
    EXPECT_EQ(ann["NoteTitle"], "hello ann");
    EXPECT_EQ(ann["NotificationType"], "TEXT");
    EXPECT_EQ(ann["SharedOnTime"].toDateTime(), localAt(8, 0));
}

// Rows without an address, or with an empty one, stand together as a
// partner each, as any other address does.
TEST_F(ShareDAOPartnersTest, RowsWithoutAnAddressAreAPartnerOfTheirOwn)
{
    // This is the first call of chat, so its default title is "message 1", the last title expected
    // below.
    chat("ann@x.org", "08:00");
    chat("", "09:00", { { "NoteTitle", "empty 1" } });
    chat("", "09:30",
        { { "NoteTitle", "empty 2" }, { "ShareType", "RECEIVED" }, { "isViewed", 0 } });
    chat("", "10:00", { { "FriendsEmailID", QVariant() }, { "NoteTitle", "none 1" } });
    chat("", "10:30",
        { { "FriendsEmailID", QVariant() }, { "NoteTitle", "none 2" }, { "ShareType", "RECEIVED" },
            { "isViewed", 0 } });
    // The latest of the NULL rows, but deleted: if it could stand for its partner, "none 2" would
    // not be the title found.
    chat("", "11:00", { { "FriendsEmailID", QVariant() }, { "isDeleted", 1 } });
    // Makes sure that the override reached the table as NULL and not as an empty text; otherwise
    // both kinds would fall together and the test would prove nothing. The three include the
    // deleted row.
    ASSERT_EQ(
        alertScalar("SELECT COUNT(*) FROM ShareHistory WHERE FriendsEmailID IS NULL").toInt(), 3);

    dao.getRecentContactsChat(false);
    const QVariantList rows = contactRows(kTovra, false);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(column(rows, "NoteTitle"), QStringList({ "none 2", "empty 2", "message 1" }));
    EXPECT_TRUE(rows.at(0).toMap().value("MyFriendsEmailID").isNull());
    EXPECT_EQ(rows.at(1).toMap().value("MyFriendsEmailID").toString(), "");
    // Only the second row of each pair is received and unviewed, so each of the two partners
    // counts 1 and not 2.
    EXPECT_EQ(rows.at(0).toMap().value("NewMsgCount").toInt(), 1);
    EXPECT_EQ(rows.at(1).toMap().value("NewMsgCount").toInt(), 1);
}

// The unread count looks at more rows than the choice of the row that stands for a partner. Bob's
// deleted row and his contact request are never shown, yet they bring his count to 3: 07:00, 07:01
// and 07:02.
TEST_F(ShareDAOPartnersTest, UnreadCountsTheReceivedUnviewedRowsOfEveryKind)
{
    chat("ann@x.org", "08:00",
        { { "ShareType", "RECEIVED" }, { "isViewed", 0 }, { "NoteTitle", "first" } });
    chat("ann@x.org", "08:05",
        { { "ShareType", "RECEIVED" }, { "isViewed", 0 }, { "NoteTitle", "second" } });
    // Bob: a deleted and a contact-request row count; a viewed and a sent
    // one do not.
    chat("bob@x.org", "07:00", { { "ShareType", "RECEIVED" }, { "isViewed", 0 } });
    chat("bob@x.org", "07:01",
        { { "ShareType", "RECEIVED" }, { "isViewed", 0 }, { "isDeleted", 1 } });
    chat("bob@x.org", "07:02",
        { { "ShareType", "RECEIVED" }, { "isViewed", 0 },
            { "NotificationType", "CONTACT_REQUEST_MESSAGE" } });
    chat("bob@x.org", "07:03", { { "ShareType", "RECEIVED" }, { "isViewed", 1 } });
    chat("bob@x.org", "07:04", { { "ShareType", "SHARED" }, { "isViewed", 0 } });

    // The flag changes which rows may stand for a partner but not the count, so both lists have to
    // give the same numbers.
    for (const bool picker : { false, true }) {
        SCOPED_TRACE(picker ? "picker" : "screen");
        answers.clear();
        dao.getRecentContactsChat(picker);
        const QVariantList rows = contactRows(kTovra, false);
        ASSERT_EQ(rows.size(), 2);
        const QVariantMap ann = rowOf(rows, "ann@x.org");
        EXPECT_EQ(ann["NoteTitle"], "second");
        EXPECT_EQ(ann["SharedOnTime"].toDateTime(), localAt(8, 5));
        EXPECT_EQ(ann["NewMsgCount"].toInt(), 2);
        EXPECT_EQ(rowOf(rows, "bob@x.org")["NewMsgCount"].toInt(), 3);
    }

    // Marking the rows as viewed is enough to bring the count to 0 at the next call.
    alertExec("UPDATE ShareHistory SET isViewed = 1 WHERE FriendsEmailID = ?", { "ann@x.org" });
    answers.clear();
    dao.getRecentContactsChat();
    EXPECT_EQ(rowOf(contactRows(kTovra, false), "ann@x.org")["NewMsgCount"].toInt(), 0);
}

// With the share dialog on top, group 31 is missing although it has the latest time. The flag
// still decides about unfriended partners: Bob is listed for false and left out for true.
TEST_F(ShareDAOPartnersTest, TheShareDialogOnTopGetsPartnersOnlyWhateverTheFlag)
{
    chat("ann@x.org", "08:00");
    chat("bob@x.org", "09:00", { { "isContactUnfriended", 1 } });
    group(31, "10:00");

    {
        OpenPopup share("GCMSharePopup");
        dao.getRecentContactsChat(false);
        const QVariantList rows = contactRows(kPhoneBook, false);
        EXPECT_EQ(addresses(rows), QStringList({ "bob@x.org", "ann@x.org" }));
        EXPECT_EQ(sorted(rows.first().toMap().keys()), kScreenFields);

        answers.clear();
        dao.getRecentContactsChat(true);
        EXPECT_EQ(addresses(contactRows(kPhoneBook, false)), QStringList({ "ann@x.org" }));

        // A confirmation over the dialog: the screen beneath gets the list.
        OpenPopup confirm("AlertPopup");
        answers.clear();
        dao.getRecentContactsChat(true);
        EXPECT_EQ(addresses(contactRows(kTovra, false)), QStringList({ "GROUP", "ann@x.org" }));
    }
}

TEST_F(ShareDAOPartnersTest, AListenerMayAskAgainFromInsideTheAnswer)
{
    chat("ann@x.org", "08:00");
    group(31, "09:00");
    QObject again;
    int heard = 0;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TOVRA_EVENT, &again, [&](const TovraAbstractEvent &) {
            // Only the first answer asks again. Without the count, each answer would cause another
            // call and the recursion would not end.
            if (++heard == 1)
                dao.getRecentContactsChat();
        });

    dao.getRecentContactsChat();

    const auto found = contactAnswers();
    // One answer belongs to the outer call and one to the call made from inside the listener. Both
    // must hold the full list, so neither call may disturb the rows of the other.
    ASSERT_EQ(found.size(), 2);
    for (const Answer &a : found)
        EXPECT_EQ(addresses(a.data.resultArr), QStringList({ "GROUP", "ann@x.org" }));
}

TEST_F(ShareDAOPartnersTest, AFailingQueryAnswersNothing)
{
    chat("ann@x.org", "08:00");
    group(31, "09:00");
    struct Case
    {
        const char *name;
        QString drop; // the table taken away before the call
        QString toast;
    };
    const Case cases[] = {
        { "partners", "ShareHistory", "ShareDAO Error... no such table: ShareHistory" },
        // The partners were read, but are not answered without the groups.
        { "groups", "BroadcastGroup", "ShareDAO Error... no such table: BroadcastGroup" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        bridge.clearCalls();
        // Renaming makes the query fail with "no such table" but keeps the rows, so the table can
        // be put back for the next case and for the last call of the test.
        alertExec(QString("ALTER TABLE %1 RENAME TO Gone").arg(c.drop));
        dao.getRecentContactsChat();
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(toasts(), QStringList({ c.toast }));
        // ShareDAO reports these failures by toast alone; the GroupDAO test at the end expects an
        // entry in this list as well.
        EXPECT_TRUE(errors.isEmpty());
        alertExec(QString("ALTER TABLE Gone RENAME TO %1").arg(c.drop));
    }

    // The object stays usable.
    answers.clear();
    dao.getRecentContactsChat();
    EXPECT_EQ(addresses(contactRows(kTovra, false)), QStringList({ "GROUP", "ann@x.org" }));
}

TEST_F(ShareDAOPartnersTest, ListsUseTheHeldConnectionAndStatusChecksReopenIt)
{
    chat("ann@x.org", "08:00");
    buddy(5, "ann@x.org", "Ann", 1);
    member("U1", 31, 5, "ann@x.org", 1, "2026-03-01 08:00:00");
    dao.getRecentContactsChat(); // opens the held connection
    closeHeldConnection();
    answers.clear();
    bridge.clearCalls();

    dao.getRecentContactsChat();
    dao.searchContacts("ann");
    dao.getGroupOutsideUsers("");
    // With the connection closed, these three methods neither open it nor answer; each of them
    // shows one toast.
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(toasts(),
        QStringList(3, QStringLiteral("ShareDAO Error... the alert database is not open")));

    dao.getusersFriendStatus("ann@x.org");
    EXPECT_EQ(onlyAnswer("USER_IS_FRIEND").data.Mode, "Ann");
    // The call before has opened the connection again. It must be closed before each further
    // status method, or that method would pass without opening anything itself.
    closeHeldConnection();
    dao.getUsersGroupActiveStatus("5", "31");
    // The answers were not cleared, so this counts the friend status answer from above together
    // with the new one.
    EXPECT_EQ(answersFor(QString(), "USER_IS_FRIEND").size(), 2);
    closeHeldConnection();
    dao.getGroupDetails("31");
    EXPECT_EQ(onlyAnswer("GROUP_DETAILS").data.resultArr.size(), 1);
}

// --- Searches and the add-member candidates ---

TEST_F(ShareDAOPartnersTest, SearchFindsPartnersByNameOrAddressWithWildcards)
{
    // The search covers name and address. Ann, Bob, Cat, the partner with the empty address and Jo
    // can be found; Dan has only a contact request and Eve only a deleted row, so neither turns
    // up.
    chat("ann@x.org", "08:00", { { "FriendsName", "Ann Lee" } });
    chat("bob@x.org", "09:00", { { "FriendsName", "Bob" }, { "isContactUnfriended", 1 } });
    chat("cat@y.org", "10:00", { { "FriendsName", "Cat" } });
    chat("cat@y.org", "11:00",
        { { "FriendsName", "Cat" }, { "NotificationType", "CONTACT_UNFRIEND" } });
    chat("dan@x.org", "12:00",
        { { "FriendsName", "Dan" }, { "NotificationType", "CONTACT_REQUEST_MESSAGE" } });
    chat("eve@x.org", "13:00", { { "FriendsName", "Eve" }, { "isDeleted", 1 } });
    chat("", "07:00", { { "FriendsName", "" } });
    chat("jo@q.net", "06:00", { { "FriendsName", "Jürgen" } });

    struct Case
    {
        QString text;
        QStringList found;
    };
    // The text is used as an SQL LIKE pattern: % stands for any run of characters and _ for
    // exactly one. That is why "%" also finds the partner with empty name and address, while "_"
    // does not. LIKE in SQLite ignores case for the letters A to Z only.
    const Case cases[] = {
        { "ann", { "ann@x.org" } }, // either case, inside the name
        { "jür", { "jo@q.net" } }, // a letter beyond A to Z as typed
        { "BOB@X", { "bob@x.org" } }, // the address; unfriended is still found
        { "%", { "cat@y.org", "bob@x.org", "ann@x.org", "", "jo@q.net" } },
        { "_", { "cat@y.org", "bob@x.org", "ann@x.org", "jo@q.net" } },
        { "c_t", { "cat@y.org" } },
        { "@_.org", { "cat@y.org", "bob@x.org", "ann@x.org" } },
        { "dan", {} },
        { "eve", {} },
        { "", { "" } }, // matches only an empty name or address
        { "zz", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        answers.clear();
        dao.searchContacts(c.text);
        // Searches answer on the phone book channel even with no pop-up open, and a search without
        // a match leaves the list unset.
        const QVariantList rows = contactRows(kPhoneBook, c.found.isEmpty());
        EXPECT_EQ(addresses(rows), c.found);
        for (const QVariant &r : rows)
            EXPECT_EQ(
                sorted(r.toMap().keys()), QStringList({ "MyFriendsEmailID", "MyFriendsName" }));
    }

    // Cat's unfriend event is not hers to stand for: her last message is.
    answers.clear();
    dao.searchContacts("cat");
    EXPECT_EQ(column(contactRows(kPhoneBook, false), "MyFriendsName"), QStringList({ "Cat" }));
}

// A partner whose rows carry several names stands in a search for the last
// row whose name or address matches.
TEST_F(ShareDAOPartnersTest, ASearchTakesThePartnersLastRowThatMatches)
{
    chat("gus@x.org", "08:00", { { "FriendsName", "Gus Old" } });
    chat("gus@x.org", "08:30", { { "FriendsName", "Gus Old" }, { "isDeleted", 1 } });
    chat("gus@x.org", "09:00", { { "FriendsName", "Gus New" } });
    chat("gus@x.org", "10:00", { { "FriendsName", QVariant() } });
    chat("hal@x.org", "11:00", { { "FriendsName", "Hal" } });

    struct Case
    {
        QString text;
        QVariant name; // of the one row found
    };
    // For "old" only the 08:00 row is left, as the one of 08:30 is deleted. For "gus " the row
    // without a name does not match, so the 09:00 row is the last. For "gus@" all rows match by
    // address, and the last one has NULL as its name.
    const Case cases[] = {
        { "old", "Gus Old" }, { "new", "Gus New" },
        { "gus ", "Gus New" }, // both names, not the address
        { "gus@", QVariant() }, // the address: every row of it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        answers.clear();
        dao.searchContacts(c.text);
        const QVariantList rows = contactRows(kPhoneBook, false);
        ASSERT_EQ(addresses(rows), QStringList({ "gus@x.org" }));
        EXPECT_EQ(rows.first().toMap().value("MyFriendsName"), c.name);
    }
}

TEST_F(ShareDAOPartnersTest, OutsideUsersLeaveOutExactlyTheListedMembers)
{
    chat("ann@x.org", "08:00", { { "ShareType", "RECEIVED" }, { "isViewed", 0 } });
    chat("bob@x.org", "09:00");
    chat("Cat@x.org", "10:00");
    chat("dan@x.org", "11:00", { { "isContactUnfriended", 1 } });
    chat("eve@x.org", "12:00", { { "NotificationType", "CONTACT_UNFRIEND" } });
    chat("", "06:00");

    struct Case
    {
        QString members;
        QStringList found;
    };
    const Case cases[] = {
        { "", { "Cat@x.org", "bob@x.org", "ann@x.org" } }, // only the empty address out
        { "bob@x.org", { "Cat@x.org", "ann@x.org", "" } },
        { "bob@x.org^cat@x.org", { "Cat@x.org", "ann@x.org", "" } }, // exact comparison
        { "ann@x.org^bob@x.org^Cat@x.org^", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.members.toStdString());
        answers.clear();
        dao.getGroupOutsideUsers(c.members);
        const QVariantList rows = contactRows(kPhoneBook, c.found.isEmpty());
        EXPECT_EQ(addresses(rows), c.found);
    }

    answers.clear();
    dao.getGroupOutsideUsers("bob@x.org");
    const QVariantMap ann = rowOf(contactRows(kPhoneBook, false), "ann@x.org");
    QStringList fields = kPickerFields;
    // Candidate rows have no unread count, even for Ann, who has an unread message.
    fields.removeAll("NewMsgCount");
    EXPECT_EQ(sorted(ann.keys()), fields);
    EXPECT_EQ(ann["Selected"], QVariant(false));
    EXPECT_EQ(ann["SharedOnTime"].toDateTime(), localAt(8, 0));
}

TEST_F(ShareDAOPartnersTest, OutsideUserSearchMatchesThenExcludes)
{
    chat("ann@x.org", "08:00", { { "FriendsName", "Ann" } });
    chat("anna@x.org", "09:00", { { "FriendsName", "Anna" } });
    chat("bob@x.org", "10:00", { { "FriendsName", "Bob" } });
    chat("dan@x.org", "11:00", { { "FriendsName", "Dan" }, { "isContactUnfriended", 1 } });

    struct Case
    {
        QString text;
        QString members;
        QStringList found;
    };
    const Case cases[] = {
        { "ann", "bob@x.org", { "anna@x.org", "ann@x.org" } },
        { "ann", "ann@x.org", { "anna@x.org" } },
        { "a_n", "", { "anna@x.org", "ann@x.org" } },
        { "%", "", { "bob@x.org", "anna@x.org", "ann@x.org" } }, // unfriended left out
        { "%", "ann@x.org^anna@x.org", { "bob@x.org" } },
        { "ANNA@", "anna@x.org", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.text + " / " + c.members).toStdString());
        answers.clear();
        dao.searchGroupOutsideUsers(c.text, c.members);
        EXPECT_EQ(addresses(contactRows(kPhoneBook, c.found.isEmpty())), c.found);
    }
}

// --- Status questions of the chat screen ---

TEST_F(ShareDAOPartnersTest, FriendStatusLooksAtTheFirstBuddyRowOfTheExactAddress)
{
    buddy(1, "ann@x.org", "Ann", 1);
    buddy(2, "bob@x.org", "Bob", 2);
    buddy(3, "cat@x.org", "Cat", "");
    buddy(4, "dan@x.org", "Dan", QVariant());
    buddy(5, "eve@x.org", "Eve", 1);
    buddy(6, "eve@x.org", "Eve again", 2);

    struct Case
    {
        QString email;
        QString action;
        QString mode; // null: not set
    };
    // Among the stored statuses only 2 means not a friend here; an empty text and NULL count as
    // friends. The stored name is sent in Mode either way. Eve's first row decides against her
    // second, and an address in other capitals is treated as unknown.
    const Case cases[] = {
        { "ann@x.org", "USER_IS_FRIEND", "Ann" },
        { "bob@x.org", "USER_IS_NOT_FRIEND", "Bob" },
        { "cat@x.org", "USER_IS_FRIEND", "Cat" },
        { "dan@x.org", "USER_IS_FRIEND", "Dan" },
        { "eve@x.org", "USER_IS_FRIEND", "Eve" },
        { "ANN@x.org", "USER_IS_NOT_FRIEND", QString() },
        { "zed@x.org", "USER_IS_NOT_FRIEND", QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        answers.clear();
        dao.getusersFriendStatus(c.email);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().type, kTovra);
        EXPECT_EQ(answers.first().data.Action, c.action);
        EXPECT_EQ(answers.first().data.Mode, c.mode);
        // In Qt a null QString equals an empty one, so the comparison above cannot tell a Mode
        // that was not set from an empty one.
        EXPECT_EQ(answers.first().data.Mode.isNull(), c.mode.isNull());
        EXPECT_TRUE(answers.first().data.resultArrUnset);
    }
}

TEST_F(ShareDAOPartnersTest, GroupActiveStatusOfTheUsersFirstRowInThatGroup)
{
    member("U1", 31, 5, "me@x.org", 1, "2026-03-01 08:00:00");
    member("U2", 32, 5, "me@x.org", 0, "2026-03-01 08:00:00");
    member("U3", 33, 5, "me@x.org", 0, "2026-03-01 08:00:00");
    member("U4", 33, 5, "me@x.org", 1, "2026-03-01 09:00:00");
    member("U5", 34, 6, "other@x.org", 1, "2026-03-01 08:00:00");

    struct Case
    {
        QString userID;
        QString group;
        QString action;
    };
    // User 5 has two rows in group 33, first inactive and then active, and the earlier one counts.
    // Group 34 exists but holds only user 6, and group 99 has no rows; both give the same answer
    // as having left.
    const Case cases[] = {
        { "5", "31", "USER_IS_FRIEND" },
        { "5", "32", "USER_IS_NOT_FRIEND" }, // left
        { "5", "33", "USER_IS_NOT_FRIEND" }, // the first row decides
        { "5", "34", "USER_IS_NOT_FRIEND" }, // never in the group
        { "5", "99", "USER_IS_NOT_FRIEND" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.userID + " in " + c.group).toStdString());
        answers.clear();
        dao.getUsersGroupActiveStatus(c.userID, c.group);
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers.first().type, kTovra);
        EXPECT_EQ(answers.first().data.Action, c.action);
        EXPECT_TRUE(answers.first().data.Mode.isNull());
    }
}

TEST_F(ShareDAOPartnersTest, GroupDetailsListTheActiveMembersWithALocalAddedText)
{
    member("U2", 31, 6, "bob@x.org", 1, "2026-03-01 22:45:10");
    member("U1", 31, 5, "ann@x.org", 1, "2026-03-01 08:00:00");
    member("U3", 31, 7, "cat@x.org", 0, "2026-03-01 09:00:00");
    member("U4", 32, 8, "dan@x.org", 0, "2026-03-01 09:00:00");
    member("U5", 31, 9, "eve@x.org", 1, "");

    dao.getGroupDetails("31");
    const Answer details = onlyAnswer("GROUP_DETAILS");
    EXPECT_EQ(details.type, kTovra);
    EXPECT_TRUE(details.data.Mode.isNull());
    const QVariantList rows = details.data.resultArr;
    // The members come in the order they were stored, not by id or by time added. Cat is missing
    // because she is no longer active in the group.
    EXPECT_EQ(column(rows, "GroupUserID"), QStringList({ "U2", "U1", "U5" }));
    const QVariantMap bob = rows.first().toMap();
    // 22:45:10 UTC is 04:15:10 the next day in Kolkata; the stored text stays.
    EXPECT_EQ(bob["AddedOnDateTime"], QVariant(QString("2026-03-02 04:15:10")));
    EXPECT_EQ(bob["AddedOn"], "2026-03-01 22:45:10");
    EXPECT_EQ(bob["UserID"].toInt(), 6);
    EXPECT_EQ(bob["EmailID"], "bob@x.org");
    for (const char *c : { "GroupUserID", "ServerGroupID", "UserID", "Name", "EmailID", "IsAdmin",
             "IsActive", "AddedOn", "RemovedOn" })
        EXPECT_TRUE(bob.contains(c)) << c;
    // Eve was stored with an empty time: she is still listed, but her local text is an invalid
    // value and not an empty string.
    EXPECT_FALSE(rows.last().toMap()["AddedOnDateTime"].isValid());

    answers.clear();
    dao.getGroupDetails("32"); // everybody left
    // A group whose members are all inactive still gets an answer, with the list left unset.
    EXPECT_TRUE(onlyAnswer("GROUP_DETAILS").data.resultArrUnset);
}

// --- The new-group screen's member list ---

TEST_F(ShareDAOPartnersTest, GroupDAOListsPartnersWithTheirBuddyUserIds)
{
    chat("ann@x.org", "08:00");
    chat("bob@x.org", "09:00");
    chat("cat@x.org", "10:00", { { "isContactUnfriended", 1 } });
    buddy(41, "ann@x.org", "Ann", 1);
    buddy(42, "ann@x.org", "Ann", 1); // stored later
    buddy(43, "BOB@x.org", "Bob", 1); // not the same address
    group(31, "11:00");

    GroupDAO groups;
    groups.getRecentContactsChat(true);
    QVariantList rows = contactRows(kTovra, false);
    // Group 31 has the latest time but does not appear: unlike ShareDAO without a pop-up, this
    // list holds partners only.
    EXPECT_EQ(addresses(rows), QStringList({ "bob@x.org", "ann@x.org" }));
    EXPECT_EQ(sorted(rows.last().toMap().keys()),
        sorted(kPickerFields + QStringList { "FriendsUserID" }));
    // Of Ann's two buddy rows the one stored later gives the id, the opposite of the friend
    // status, where the first row decides.
    EXPECT_EQ(rowOf(rows, "ann@x.org")["FriendsUserID"].toInt(), 42);
    // The buddy row has the address in other capitals, so it does not count as Bob's. He stays in
    // the list without a user id.
    EXPECT_FALSE(rowOf(rows, "bob@x.org")["FriendsUserID"].isValid());

    answers.clear();
    groups.getRecentContactsChat(false);
    rows = contactRows(kTovra, false);
    EXPECT_EQ(addresses(rows), QStringList({ "cat@x.org", "bob@x.org", "ann@x.org" }));
    EXPECT_EQ(sorted(rows.first().toMap().keys()),
        sorted(kScreenFields + QStringList { "FriendsUserID" }));

    answers.clear();
    {
        OpenPopup share("GCMSharePopup");
        groups.getRecentContactsChat(true);
        EXPECT_EQ(contactRows(kPhoneBook, false).size(), 2);
    }

    alertExec("DELETE FROM ShareHistory");
    answers.clear();
    groups.getRecentContactsChat(true);
    // With nothing stored, GroupDAO leaves the list unset on this channel too, where ShareDAO
    // sends an empty list.
    EXPECT_TRUE(contactRows(kTovra, true).isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(ShareDAOPartnersTest, GroupDAOReportsAFailureOnItsOwnPath)
{
    chat("ann@x.org", "08:00");
    alertExec("DROP TABLE TOVRAContacts");

    GroupDAO().getRecentContactsChat(true);

    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(toasts(), QStringList({ "A - Group DAO Err - no such table: TOVRAContacts" }));
    // GroupDAO uses its own toast text and also records the bare database message as an error,
    // which ShareDAO does not do.
    EXPECT_EQ(errors, QStringList({ "no such table: TOVRAContacts" }));

    // The same query without the buddies' ids still answers for ShareDAO.
    dao.getRecentContactsChat(true);
    EXPECT_EQ(addresses(contactRows(kTovra, false)), QStringList({ "ann@x.org" }));
}

} // namespace
