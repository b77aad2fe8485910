/*
 * Checks ShareDAO's phone book, request, invitation and buddy operations against SQLite tables,
 * together with the events and toasts they end in. A test stores rows through the add helpers,
 * calls the DAO, then looks at the recorded answers, toasts and AppModel events or queries the
 * tables directly. The clock is pinned and the own address is set on the AppModel singleton before
 * each test, and the address is taken back afterwards because the singleton outlives the test. The
 * phone book search answers from a worker, so a test must drain before it reads that answer; the
 * other calls are checked as soon as they return.
 */
#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/ShareDAO.h"
#include "support/SocialDbFixture.h"

#include <QTimeZone>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// 1 July 2026, 10:00:00.500 UTC; 12:00 in Berlin (summer time).
const QDateTime kNow = QDateTime(QDate(2026, 7, 1), QTime(10, 0, 0, 500), Qt::UTC);
// kNow in the form the tables store: UTC with milliseconds. Tests compare it as text, so it has to
// change together with kNow.
const QString kNowText = "2026-07-01 10:00:00.500";
// Two hours ahead of UTC on the summer dates used here, so a stamp of 22:00 UTC or later falls on
// the next local day. The date tests rely on that.
const QByteArray kZone = "Europe/Berlin";
const QString kMe = "me@example.org";
const QString kMyName = "Me";

// Turns the answer's list of variants into maps. An answer without a list gives no rows, just as
// an empty list would, so tests that care about the difference look at resultArrUnset as well.
QList<QVariantMap> rowsOf(const MainDbFixture::Answer &a)
{
    QList<QVariantMap> out;
    for (const QVariant &r : a.data.resultArr)
        out << r.toMap();
    return out;
}

// Reads one column as text, in row order. A null or missing value becomes an empty string, so
// tests for null ask the row itself instead.
QStringList columnOf(const QList<QVariantMap> &rows, const QString &name)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(name).toString();
    return out;
}

// Adds to the database fixture a fixed time, a signed-in user, a record of the address test's
// events and short helpers for storing rows.
class ShareDAOSocialTest : public SocialDbFixture
{
protected:
    // Declared before dao, so the time is already fixed when the DAO is constructed and stays
    // fixed until it has been destroyed.
    ScopedClock clock { kNow, kZone };
    ShareDAO dao;
    QStringList appEvents; // the address test's AppModel events, in order
    // Owns the widgets whose raw pointers coverWith hands to AppModel. They must leave AppModel's
    // stack before this vector lets them go.
    std::vector<std::unique_ptr<QWidget>> popups;

    // The base fixture is set up first; the identity and the event listeners are then put on the
    // shared AppModel.
    void SetUp() override
    {
        SocialDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        // The address the DAO takes as the user's own: it is left out of phone book lists, and an
        // invitation is stored with it as the sender.
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = kMyName;
        // One lambda serves all three outcomes and notes the event's type, so a test sees both
        // which event came and how many there were.
        for (const auto name : { ShareDAO::IS_IN_CONTACT, ShareDAO::IS_INVITED_OR_REQUESTED,
                 ShareDAO::IS_NOT_IN_CONTACT })
            model.addEventListener(QString(name), &listener,
                [this](const AppModelEvent &e) { appEvents << e.type(); });
    }

    // The popup stack is cleared before the widgets are deleted, or AppModel would be left with
    // dangling pointers. The identity is reset so that the next test does not inherit it, and the
    // base fixture goes last, in reverse of SetUp.
    void TearDown() override
    {
        AppModel &model = AppModel::getInstance();
        model.clearPopups();
        popups.clear();
        model.gcmRegisteredEmailID = QString();
        model.gcmRegisteredUsername = QString();
        SocialDbFixture::TearDown();
    }

    // Puts an unshown widget on top of AppModel's popup stack. Just its object name matters to the
    // tests, and repeated calls stack from bottom to top.
    void coverWith(const QString &popupName)
    {
        popups.push_back(std::make_unique<QWidget>());
        popups.back()->setObjectName(popupName);
        AppModel::getInstance().pushPopup(popups.back().get());
    }

    // Leaving out isuser gives a null QString, which is stored as SQL NULL: an entry not marked as
    // a registered user. Passing "true" stores that text.
    void addPhone(const QString &name, const QString &email, const QString &isuser = QString())
    {
        addRow("PhoneBook",
            { { "Name", name }, { "Email", email },
                { "isuser", isuser.isNull() ? QVariant() : QVariant(isuser) } });
    }

    // Status 1 stands for an active buddy and 2 for an unfriended one. The id is a QVariant so
    // that a test can store a row without one by passing an empty QVariant. Mind the order of the
    // two stamps: last activity comes before the date added.
    void addBuddy(const QVariant &userId, const QString &email, const QString &name, int status,
        const QString &lastActivityUtc = "2026-06-01 08:00:00",
        const QString &addedUtc = "2026-05-01 08:00:00")
    {
        addRow("TOVRAContacts",
            { { "FriendsUserID", userId }, { "EmailID", email }, { "Name", name },
                { "Status", status }, { "isActive", 1 }, { "AddedOn", addedUtc },
                { "LastActivityOn", lastActivityUtc } });
    }

    // Stores the row with both kind columns given separately, so a test can make them disagree.
    // Status 0 is an open request and 2 a declined one; the stamp is UTC text.
    void addRequest(int serverId, const QString &from, const QString &to,
        const QString &requestType, const QString &inviteType, const QString &message,
        int status = 0, const QString &onUtc = "2026-06-01 08:00:00")
    {
        addRow("TOVRAInvitesRequests",
            { { "ServerRequestID", serverId }, { "FromEmailID", from }, { "ToEmailID", to },
                { "RequestType", requestType }, { "InviteRequestType", inviteType },
                { "Message", message }, { "Status", status }, { "OnDateTime", onUtc } });
    }
    // The two kinds this user's device writes, and the one received.
    void addSent(int id, const QString &to, const QString &message = "hi", int status = 0)
    {
        // The user is the sender here; addReceived swaps the two addresses.
        addRequest(id, kMe, to, "SENT", "REQUEST", message, status);
    }
    void addReceived(int id, const QString &from, const QString &message = "hi")
    {
        addRequest(id, from, kMe, "RECEIVED", "REQUEST", message);
    }
    void addInvitation(int id, const QString &to, const QString &message = "join")
    {
        // Both kind columns say INVITATION, which sets this row apart from a sent request going in
        // the same direction.
        addRequest(id, kMe, to, "INVITATION", "INVITATION", message);
    }

    // The toast list is compared as a whole, so exactly one toast may have been raised since the
    // test began. The argument is the text after the fixed prefix.
    void expectNoAnswerButToast(const QString &error)
    {
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(toasts(), QStringList { "ShareDAO Error... " + error });
    }

    // Gives the connection the manager holds, without opening one. The pointer is dereferenced
    // unchecked, so call this after something has opened the alert database.
    SqliteConnection &heldAlert()
    {
        return *DatabaseConnectionManager::getInstance()->sqlSyncAlertConnecton;
    }
};

// --- Phone book ---

TEST_F(ShareDAOSocialTest, AnEmptyPhoneBookAnswersBothListsWithoutAList)
{
    // The flag picks the query and also the action name of the answer: true gives the plain list,
    // false the list for the phone book tab.
    dao.getAllContacts(true);
    dao.getAllContacts(false);
    ASSERT_EQ(answers.size(), 2);
    const QStringList actions { "GET_CONTACTS", "GET_ALL_CONTACTS" };
    // The size assertion above ends the test early if an answer is missing, so the indexing here
    // stays in range.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(answers[i].type, "Tovra_Event");
        EXPECT_EQ(answers[i].data.Action, actions[i]);
        EXPECT_EQ(answers[i].data.Mode, "PHONEBOOK");
        // "Nothing found" is told by the unset flag and not just by an empty list; listeners can
        // tell the two apart.
        EXPECT_TRUE(answers[i].data.resultArrUnset);
        EXPECT_TRUE(answers[i].data.resultArr.isEmpty());
    }
}

// Unlike the phone book tab, the plain list drops nothing: the repeated address, the own address
// and the active buddy all stay, which makes five rows.
TEST_F(ShareDAOSocialTest, ThePlainListHoldsEveryRowUsersFirst)
{
    addPhone("Ann", "ann@x.org");
    addPhone("Bob", "bob@x.org", "true");
    addPhone("Ann again", "ann@x.org");
    addPhone("Me", kMe);
    addBuddy(7, "cy@x.org", "Cy", 1);
    addPhone("Cy", "cy@x.org", "true");

    dao.getAllContacts(true);
    const auto rows = rowsOf(onlyAnswer("GET_CONTACTS"));
    ASSERT_EQ(rows.size(), 5);
    // Bob and Cy are stored second and last, so finding both "true" values in front shows that the
    // rows were sorted.
    EXPECT_EQ(columnOf(rows, "isuser").mid(0, 2), QStringList({ "true", "true" }));
    QStringList emails = columnOf(rows, "Email");
    // Just the place of the users is fixed; the order within each group is not, so the addresses
    // are sorted before they are compared.
    emails.sort();
    EXPECT_EQ(emails,
        QStringList({ "ann@x.org", "ann@x.org", "bob@x.org", "cy@x.org", "me@example.org" }));
    // The plain query does not join the requests, so its rows have no status column at all.
    EXPECT_FALSE(rows.first().contains("RequestStatus"));
}

// The phone book tab: own address (exactly) and active buddies out, one row
// per address (its last stored one), users first, then the status as text.
TEST_F(ShareDAOSocialTest, TheListedPhoneBookKeepsTheLastRowPerAddressInStatusOrder)
{
    // Shares its address with "Late Dee", stored five rows later. The later row must win, so the
    // order of these calls matters.
    addPhone("Early Dee", "dee@x.org");
    addPhone("Sam", "sam@x.org");
    addPhone("Ray", "ray@x.org");
    addPhone("Ivy", "ivy@x.org");
    addPhone("Nat", "nat@x.org");
    addPhone("Late Dee", "dee@x.org");
    addPhone("Uma", "uma@x.org", "true");
    addPhone("Me", kMe);
    // The own address is left out by exact comparison in this list, so this spelling stays in. The
    // search treats it differently.
    addPhone("Me in capitals", "ME@example.org");
    addPhone("Buddy", "buddy@x.org");
    addPhone("Gone", "gone@x.org");
    addBuddy(1, "buddy@x.org", "Buddy", 1);
    // Status 2 no longer hides the address, and without a request its status text is "NO".
    addBuddy(2, "gone@x.org", "Gone", 2); // unfriended: listed again
    addSent(10, "sam@x.org");
    addReceived(11, "ray@x.org");
    addInvitation(12, "ivy@x.org");
    addSent(13, "buddy@x.org"); // a buddy with a request still stays out

    dao.getAllContacts(false);
    const auto a = onlyAnswer("GET_ALL_CONTACTS");
    EXPECT_EQ(a.type, "Tovra_Event");
    EXPECT_EQ(a.data.Mode, "PHONEBOOK");
    const auto rows = rowsOf(a);
    // Eleven entries were stored. "Early Dee", "Me" and "Buddy" drop out, which leaves eight.
    ASSERT_EQ(rows.size(), 8);
    // Uma is first because of isuser alone; the remaining seven rows are ordered by status.
    EXPECT_EQ(columnOf(rows, "Name").first(), "Uma");
    const auto rest = rows.mid(1);
    // The statuses come in alphabetical order of their text: INVITED, NO, RECEIVED, SENT.
    EXPECT_EQ(columnOf(rest, "RequestStatus"),
        QStringList({ "INVITED", "NO", "NO", "NO", "NO", "RECEIVED", "SENT" }));
    // Four rows tie on "NO" and have no fixed order among themselves, so their names are collected
    // and sorted before the comparison.
    QStringList noStatus;
    for (const QVariantMap &r : rest)
        if (r.value("RequestStatus") == "NO")
            noStatus << r.value("Name").toString();
    noStatus.sort();
    EXPECT_EQ(noStatus, QStringList({ "Gone", "Late Dee", "Me in capitals", "Nat" }));
    for (const QVariantMap &r : rows)
        EXPECT_EQ(r.value("TYPE"), "ALL_CONTACTS");
}

// RequestMessage and ServerRequestID come from one request row: the first
// stored that names the address in either direction.
TEST_F(ShareDAOSocialTest, ListedRowsCarryTheFirstRequestNamingTheAddress)
{
    addPhone("Ann", "ann@x.org");
    addPhone("Bob", "bob@x.org");
    // Stored first of all but names neither phone book address, so it must not lend its message or
    // id to Ann or Bob.
    addRequest(30, "zed@x.org", "other@x.org", "RECEIVED", "REQUEST", "not hers");
    addReceived(31, "ann@x.org", "from ann");
    addSent(32, "ann@x.org", "to ann");

    dao.getAllContacts(false);
    const auto listed = rowsOf(onlyAnswer("GET_ALL_CONTACTS"));
    ASSERT_EQ(listed.size(), 2);
    // Picks the rows by name, so this test does not depend on how the list is sorted.
    const QVariantMap ann = listed[0].value("Name") == "Ann" ? listed[0] : listed[1];
    const QVariantMap bob = listed[0].value("Name") == "Bob" ? listed[0] : listed[1];
    // Requests 31 and 32 both name Ann. Number 31 was stored first, so the message and the id both
    // come from it.
    EXPECT_EQ(ann.value("RequestMessage"), "from ann");
    EXPECT_EQ(ann.value("ServerRequestID").toLongLong(), 31);
    EXPECT_EQ(ann.value("RequestStatus"), "SENT"); // the status follows its own order
    // Without a matching request the columns are there but null, not empty text or zero.
    EXPECT_TRUE(bob.value("RequestMessage").isNull());
    EXPECT_TRUE(bob.value("ServerRequestID").isNull());

    dao.getSearchContacts("ann");
    // The search runs on a worker; reading its answer before the drain could find nothing yet.
    ASSERT_TRUE(drain());
    const auto found = rowsOf(onlyAnswer("GET_PHONEBOOK_CONTACTS"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value("RequestMessage"), "from ann");
    // The search gives the message but not the request id, so a listener cannot count on the id
    // being in both kinds of row.
    EXPECT_FALSE(found[0].contains("ServerRequestID"));
}

// Declared ahead because the two types need each other: the case holds a function taking this
// fixture, and the fixture is parameterised by the case.
class RequestStatusOf;

// One arrangement of rows about a single address and the status expected from each of the two
// queries, which do not always agree.
struct StatusCase
{
    // Becomes part of the test's name, so it must be unique in the suite and hold just letters,
    // digits and underscores.
    const char *name;
    std::function<void(RequestStatusOf &)> arrange;
    QString searched; // RequestStatus in the search
    QString listed; // in the phone book tab; empty: left out
};

// GoogleTest finds this overload by argument lookup and prints the case's name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

// The cases are plain lambdas outside the class and cannot reach the protected add helpers, hence
// the public wrappers.
class RequestStatusOf : public ShareDAOSocialTest, public testing::WithParamInterface<StatusCase>
{
public:
    // The public face of the arranging helpers, for the cases.
    void sent(const QString &to, int status = 0) { addSent(40, to, "hi", status); }
    void received(const QString &from) { addReceived(41, from); }
    void invited(const QString &to) { addInvitation(42, to); }
    void request(const QString &from, const QString &to, const QString &requestType,
        const QString &inviteType)
    {
        addRequest(43, from, to, requestType, inviteType, "x");
    }
    // The address is the one the test puts in the phone book, so a case has to choose just the
    // status.
    void buddy(int status) { addBuddy(9, "eve@x.org", "Eve", status); }
};

// Runs the search and the phone book tab on the same rows, so one case shows where their rules
// meet and where they part.
TEST_P(RequestStatusOf, ThePhoneBookAddress)
{
    addPhone("Eve", "eve@x.org");
    GetParam().arrange(*this);

    dao.getSearchContacts("eve");
    // Without this wait the search answer might not have arrived when it is read below.
    ASSERT_TRUE(drain());
    const auto found = rowsOf(onlyAnswer("GET_PHONEBOOK_CONTACTS"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value("RequestStatus"), GetParam().searched);

    dao.getAllContacts(false);
    const auto a = onlyAnswer("GET_ALL_CONTACTS");
    // Eve is the sole phone book entry, so when she is left out the answer has no list at all.
    if (GetParam().listed.isEmpty()) {
        EXPECT_TRUE(a.data.resultArrUnset);
    } else {
        const auto listed = rowsOf(a);
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].value("RequestStatus"), GetParam().listed);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestStatusOf,
    testing::Values(StatusCase { "Nothing", [](auto &) {}, "NO", "NO" },
        StatusCase { "SentRequest", [](auto &t) { t.sent("eve@x.org"); }, "SENT", "SENT" },
        StatusCase { "DeclinedRequest", [](auto &t) { t.sent("eve@x.org", 2); }, "SENT", "SENT" },
        StatusCase {
            "ReceivedRequest", [](auto &t) { t.received("eve@x.org"); }, "RECEIVED", "RECEIVED" },
        StatusCase {
            "SentInvitation", [](auto &t) { t.invited("eve@x.org"); }, "INVITED", "INVITED" },
        StatusCase { "Buddy", [](auto &t) { t.buddy(1); }, "FRIEND", "" },
        StatusCase { "UnfriendedBuddy", [](auto &t) { t.buddy(2); }, "NO", "NO" },
        StatusCase { "BuddyWithSentRequest",
            [](auto &t) {
                // The search puts the request above the friendship and says SENT; the tab leaves
                // the row out because of the buddy.
                t.buddy(1);
                t.sent("eve@x.org");
            },
            "SENT", "" },
        StatusCase { "ReceivedAndSent",
            [](auto &t) {
                // Both directions are on record. The request the user sent decides the status.
                t.received("eve@x.org");
                t.sent("eve@x.org");
            },
            "SENT", "SENT" },
        StatusCase { "InvitationAndReceived",
            [](auto &t) {
                // The user invited Eve and she also sent a request; the request outranks the
                // invitation.
                t.invited("eve@x.org");
                t.received("eve@x.org");
            },
            "RECEIVED", "RECEIVED" },
        // The request kind decides, not RequestType.
        StatusCase { "RequestKindMislabelled",
            [](auto &t) { t.request(kMe, "eve@x.org", "INVITATION", "REQUEST"); }, "SENT", "SENT" },
        StatusCase { "InvitationFromTheAddress",
            [](auto &t) { t.request("eve@x.org", kMe, "RECEIVED", "INVITATION"); }, "NO", "NO" },
        StatusCase { "RequestInOtherCase", [](auto &t) { t.sent("EVE@x.org"); }, "NO", "NO" }),
    [](const testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// A search text and the names it must find in the given order. An empty list of names also means
// that the answer must come without a list.
struct SearchCase
{
    const char *name;
    QString text;
    QStringList names; // in answer order
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.name;
}

// TEST_P needs a fixture tied to one parameter type, so each kind of case in these tests has a
// class like this one.
class PhoneBookSearch : public ShareDAOSocialTest, public testing::WithParamInterface<SearchCase>
{
};

// Names and addresses match without regard to case, "%" and "_" stay
// wildcards, the own address in any case is left out, buddies and repeated
// addresses are not.
TEST_P(PhoneBookSearch, FindsByNameOrAddress)
{
    // The rows are stored out of name order and in mixed case. A sort by character code would put
    // "bea" after "Zoe", while the expected order has it between "Abn" and "Bea twin".
    addPhone("bea", "b1@x.org");
    addPhone("Abn", "abn@x.org");
    addPhone("Ab", "ab@x.org");
    addPhone("Zoe", "zoe@Work.org");
    // The apostrophe has to reach the query as data; in the "Quote" case it is part of the search
    // text too.
    addPhone("O'Hara", "oh@x.org");
    addPhone("Bea twin", "b1@x.org");
    // "example" occurs in this address alone. As the own address is left out in any case, that
    // search finds nothing.
    addPhone("Me", "ME@EXAMPLE.ORG");
    addPhone("Buddy", "buddy@x.org");
    addBuddy(3, "buddy@x.org", "Buddy", 1);

    dao.getSearchContacts(GetParam().text);
    // Stops the test if the worker does not finish, since there would be no answer to read.
    ASSERT_TRUE(drain());
    const auto a = onlyAnswer("GET_PHONEBOOK_CONTACTS");
    EXPECT_EQ(a.type, "PhoneBook_Event");
    EXPECT_EQ(a.data.Mode, "PHONEBOOK");
    const auto rows = rowsOf(a);
    EXPECT_EQ(columnOf(rows, "Name"), GetParam().names);
    // The flag must be set exactly when nothing matched.
    EXPECT_EQ(a.data.resultArrUnset, GetParam().names.isEmpty());
    for (const QVariantMap &r : rows)
        EXPECT_EQ(r.value("TYPE"), "SEARCH_PHONEBOOK");
}

// "%" matches everything but the own entry and so shows the full order. "A_n" finds "Abn", where
// "_" takes the place of "b", but not "Ab", which has no "n". "work.ORG" matches Zoe by address,
// not by name.
INSTANTIATE_TEST_SUITE_P(Texts, PhoneBookSearch,
    testing::Values(
        SearchCase { "Percent", "%", { "Ab", "Abn", "bea", "Bea twin", "Buddy", "O'Hara", "Zoe" } },
        SearchCase { "Underscore", "A_n", { "Abn" } },
        SearchCase { "NameInOtherCase", "BEA", { "bea", "Bea twin" } },
        SearchCase { "AddressInOtherCase", "work.ORG", { "Zoe" } },
        SearchCase { "Quote", "o'h", { "O'Hara" } }, SearchCase { "OwnAddress", "example", {} },
        SearchCase { "Nothing", "qqq", {} }),
    [](const testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

// A successful call is silent: it changes the row and raises neither an answer nor a toast.
TEST_F(ShareDAOSocialTest, MarkingARegisteredUserMatchesTheAddressExactly)
{
    addPhone("ann", "ann@x.org");
    addPhone("Ann", "Ann@x.org");
    addPhone("Bob", "bob@x.org");

    dao.updatePhonebookTable("ann@x.org", "Ann Smith");
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
    // RowID follows the order of insertion here, so the rows can be checked by position.
    const auto rows = alertQuery("SELECT Name, Email, isuser FROM PhoneBook ORDER BY RowID");
    ASSERT_EQ(rows.size(), 3);
    // Marking also replaces the name, so the spelling stored before is gone.
    EXPECT_EQ(rows[0].value("Name"), "Ann Smith");
    EXPECT_EQ(rows[0].value("isuser"), "true");
    // Differs from the given address in one capital letter and must keep both its name and its
    // empty mark.
    EXPECT_EQ(rows[1].value("Name"), "Ann");
    EXPECT_TRUE(rows[1].value("isuser").isNull());
    EXPECT_TRUE(rows[2].value("isuser").isNull());
}

TEST_F(ShareDAOSocialTest, MarkingManyUsersIsOneCommitOrNone)
{
    addPhone("Ann", "ann@x.org");
    addPhone("Bob", "bob@x.org");
    // Each pair is an address and the new name for it.
    dao.updatePhonebookTable({ { "ann@x.org", "Ann S" }, { "bob@x.org", "Bob S" } });
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM PhoneBook WHERE isuser = 'true'").toInt(), 2);
    EXPECT_TRUE(toasts().isEmpty());

    // A statement that fails half-way leaves the earlier rows unmarked.
    alertExec("UPDATE PhoneBook SET isuser = NULL");
    // Has to be created after the reset above, which touches Bob's row as well and would itself be
    // refused. Ann's row is still allowed, so it is updated first and must then be rolled back.
    alertExec("CREATE TRIGGER refuseBob BEFORE UPDATE ON PhoneBook WHEN OLD.Email = 'bob@x.org' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    dao.updatePhonebookTable({ { "ann@x.org", "Ann S" }, { "bob@x.org", "Bob S" } });
    // Zero shows the rollback: a commit per row would have left Ann marked and given one.
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM PhoneBook WHERE isuser = 'true'").toInt(), 0);
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("ShareDAO Error... "));
}

// Clearing differs from the other operations here in that even a failing statement raises no
// toast.
TEST_F(ShareDAOSocialTest, ClearingThePhoneBookEmptiesItAndNeverReports)
{
    addPhone("Ann", "ann@x.org");
    addPhone("Bob", "bob@x.org");
    dao.clearPhoneBookTable();
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM PhoneBook").toInt(), 0);

    // Makes the next delete fail, so the silence checked below is not just that of a successful
    // call.
    alertExec("DROP TABLE PhoneBook");
    dao.clearPhoneBookTable();
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(answers.isEmpty());
}

// --- Requests and invitations ---

struct IdCase
{
    const char *name;
    QString text;
    // The whole number expected in ServerRequestID once the text has been converted.
    qint64 stored;
};

void PrintTo(const IdCase &c, std::ostream *os)
{
    *os << c.name;
}

// Feeds different id texts through one call, since the server id arrives here as text and is
// stored as a number.
class SentRequestId : public ShareDAOSocialTest, public testing::WithParamInterface<IdCase>
{
};

TEST_P(SentRequestId, IsStoredAsAWholeNumber)
{
    dao.insertContactRequestSentInfo(
        kMe, kMyName, "be my buddy", "ann@x.org", "Ann", GetParam().text);
    const auto rows = alertQuery("SELECT * FROM TOVRAInvitesRequests");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("ServerRequestID").toLongLong(), GetParam().stored);
}

// A fraction is cut towards zero, so "42.9" gives 42 and "-3.5" gives -3, and blanks around the
// number do not matter. Text that is not a number as a whole gives 0, as "12abc" shows. So does
// "1e300", which is a valid number but far beyond a 64-bit integer.
INSTANTIATE_TEST_SUITE_P(Texts, SentRequestId,
    testing::Values(IdCase { "Digits", "42", 42 }, IdCase { "Fraction", "42.9", 42 },
        IdCase { "NegativeFraction", "-3.5", -3 }, IdCase { "Padded", " 7 ", 7 },
        IdCase { "Word", "abc", 0 }, IdCase { "TrailingWord", "12abc", 0 },
        IdCase { "Empty", "", 0 }, IdCase { "Huge", "1e300", 0 }),
    [](const testing::TestParamInfo<IdCase> &info) { return std::string(info.param.name); });

TEST_F(ShareDAOSocialTest, ASentRequestAndAnInvitationAreStoredAndAnnounced)
{
    // The sender is passed in and differs from the signed-in user, which shows that the DAO stores
    // the argument and not its own idea of the user.
    dao.insertContactRequestSentInfo("from@x.org", "From", "be my buddy", "ann@x.org", "Ann", "17");
    // No sender is passed here; the expected row below takes it from AppModel's registered address
    // and name.
    dao.insertTovraInvitationData(18, "join me", "bob@x.org", "Bob");

    const auto rows = alertQuery("SELECT * FROM TOVRAInvitesRequests ORDER BY RowID");
    ASSERT_EQ(rows.size(), 2);
    // Lists the columns to compare. Values are compared as text, so the number 17 and the stored
    // value match whatever type the query returns.
    const QVariantMap request { { "ServerRequestID", 17 }, { "FromEmailID", "from@x.org" },
        { "FromUserName", "From" }, { "ToEmailID", "ann@x.org" }, { "ToUserName", "Ann" },
        { "RequestType", "SENT" }, { "InviteRequestType", "REQUEST" }, { "Message", "be my buddy" },
        { "Status", 0 }, { "OnDateTime", kNowText } };
    const QVariantMap invitation { { "ServerRequestID", 18 }, { "FromEmailID", kMe },
        { "FromUserName", kMyName }, { "ToEmailID", "bob@x.org" }, { "ToUserName", "Bob" },
        { "RequestType", "INVITATION" }, { "InviteRequestType", "INVITATION" },
        { "Message", "join me" }, { "Status", 0 }, { "OnDateTime", kNowText } };
    // Pairs each stored row with its expectation, so one loop checks both and names the failing
    // column.
    const std::pair<QVariantMap, QVariantMap> stored[] { { rows[0], request },
        { rows[1], invitation } };
    for (const auto &[row, expected] : stored)
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(row.value(it.key()).toString(), it.value().toString())
                << it.key().toStdString();

    // One announcement for each insert, both of the same kind, so a listener cannot tell a request
    // from an invitation by it.
    ASSERT_EQ(answers.size(), 2);
    for (const Answer &a : answers) {
        EXPECT_EQ(a.type, "Tovra_Event");
        EXPECT_EQ(a.data.Action, "REFRESH_INVITATION");
        EXPECT_EQ(a.data.Mode, "ITEM_DELETED_UPDATED");
    }
}

// One row per other party, its last stored; declined ones too; newest
// first; OnDateTime as a local date like every other stored stamp.
TEST_F(ShareDAOSocialTest, RequestsListOneRowPerOtherPartyInLocalTime)
{
    // Ann has two rows and the later stored invitation stands for her. It is also the newer one,
    // so Cy's rows are needed to tell the two rules apart.
    addRequest(1, kMe, "ann@x.org", "SENT", "REQUEST", "request", 0, "2026-06-01 08:00:00");
    addRequest(
        2, kMe, "ann@x.org", "INVITATION", "INVITATION", "invitation", 0, "2026-06-02 08:00:00");
    addRequest(3, "bob@x.org", kMe, "RECEIVED", "REQUEST", "from bob", 2, "2026-06-03 08:00:00");
    addRequest(4, "cy@x.org", kMe, "RECEIVED", "REQUEST", "from cy", 0, "2026-05-01 23:30:00");
    // Stored after row 4 but stamped earlier, 22:00 against 23:30. It still wins, so the order of
    // storing decides and not the date.
    addRequest(5, kMe, "cy@x.org", "SENT", "REQUEST", "to cy", 0, "2026-05-01 22:00:00");

    dao.getTovraRequests();
    const auto a = onlyAnswer("GET_TOVRA_REQUESTS");
    EXPECT_EQ(a.type, "Tovra_Event");
    EXPECT_EQ(a.data.Mode, "PHONEBOOK");
    const auto rows = rowsOf(a);
    // Newest first by the kept rows: 3 June, 2 June, 1 May.
    EXPECT_EQ(columnOf(rows, "Message"), QStringList({ "from bob", "invitation", "to cy" }));
    for (const QVariantMap &r : rows)
        EXPECT_EQ(r.value("TYPE"), "MY_REQUESTS");
    const QDateTime cy = rows[2].value("OnDateTime").toDateTime();
    // Comparing two QDateTime values compares the moment, so this passes in any zone; the two
    // checks below are what pin the local form.
    EXPECT_EQ(cy, QDateTime(QDate(2026, 5, 1), QTime(22, 0), Qt::UTC));
    EXPECT_EQ(cy.date(), QDate(2026, 5, 2)); // local: Berlin, past midnight
    EXPECT_EQ(cy.time(), QTime(0, 0));
}

TEST_F(ShareDAOSocialTest, NoRequestsAnswerWithoutAList)
{
    dao.getTovraRequests();
    EXPECT_TRUE(onlyAnswer("GET_TOVRA_REQUESTS").data.resultArrUnset);
}

TEST_F(ShareDAOSocialTest, AnAcceptedRequestIsDeletedInAnyCaseOneDirectionOnly)
{
    // Both addresses differ in case from the arguments and the row must still go. This is looser
    // than the exact matching used for marking phone book entries.
    addRequest(1, "Ann@X.org", "ME@example.org", "RECEIVED", "REQUEST", "ann to me");
    // The same two people the other way round. The arguments are sender and receiver, so this row
    // stays.
    addRequest(2, kMe, "ann@x.org", "SENT", "REQUEST", "me to ann");
    addRequest(3, "bob@x.org", kMe, "RECEIVED", "REQUEST", "bob to me");

    dao.deleteTovraRequest("ann@x.org", kMe);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(
        columnOf(alertQuery("SELECT Message FROM TOVRAInvitesRequests ORDER BY RowID"), "Message"),
        QStringList({ "me to ann", "bob to me" }));
}

TEST_F(ShareDAOSocialTest, ADeclinedRequestIsMarkedByItsServerId)
{
    addReceived(5, "ann@x.org");
    // A second row with the same server id. The update goes by that id and not by row, so both
    // must be marked.
    addReceived(5, "ann@x.org");
    addReceived(6, "bob@x.org");

    dao.updateTovraRequest(5);
    // 2 is the declined mark. The rows stay in the table, unlike an accepted request, which is
    // deleted.
    EXPECT_EQ(
        columnOf(alertQuery("SELECT Status FROM TOVRAInvitesRequests ORDER BY RowID"), "Status"),
        QStringList({ "2", "2", "0" }));
    const auto a = onlyAnswer("REFRESH_DATA");
    EXPECT_EQ(a.type, "Tovra_Event");
    EXPECT_EQ(a.data.Mode, "ITEM_DELETED_UPDATED");
}

// --- Buddies ---

TEST_F(ShareDAOSocialTest, AnAcceptedBuddyReplacesTheRowOfItsAddress)
{
    // The old date is there to be lost: after the replacement both stamps must show the current
    // time.
    addBuddy(4, "ann@x.org", "Old Ann", 2, "2020-01-01 00:00:00", "2020-01-01 00:00:00");
    // Same letters in another case, so it counts as another address and must survive.
    addBuddy(5, "ANN@x.org", "Other case", 1);

    // "4x" is not a whole number, so the id is stored as 0 and the buddy is still added.
    dao.insertTovraContact(
        "4x", "ann@x.org", "Ann", "555", "hello", "1990-02-03", "Oslo", "ann.jpg");
    const auto rows = alertQuery("SELECT * FROM TOVRAContacts WHERE EmailID = ?", { "ann@x.org" });
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap expected { { "FriendsUserID", 0 }, { "Name", "Ann" }, { "Status", 1 },
        { "PhoneNo", "555" }, { "ProfileMessage", "hello" }, { "DateOfBirth", "1990-02-03" },
        { "Location", "Oslo" }, { "ProfilePicName", "ann.jpg" }, { "isActive", 1 },
        { "AddedOn", kNowText }, { "LastActivityOn", kNowText } };
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(rows[0].value(it.key()).toString(), it.value().toString())
            << it.key().toStdString();
    // The new Ann and the row in the other case; a third would mean that the old Ann was not
    // removed.
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM TOVRAContacts").toInt(), 2);
    const auto a = onlyAnswer("REFRESH_INVITATION");
    EXPECT_EQ(a.type, "Tovra_Event");
    EXPECT_EQ(a.data.Mode, "ITEM_DELETED_UPDATED");
}

// The delete and the insert are one change: a failed insert keeps the old
// buddy row, leaves no transaction behind and the next call works.
TEST_F(ShareDAOSocialTest, AFailedBuddyInsertKeepsTheOldRow)
{
    addBuddy(4, "ann@x.org", "Old Ann", 1);
    // Refuses inserts alone, so the preceding delete succeeds and the failure comes between the
    // two steps.
    alertExec("CREATE TRIGGER no_room BEFORE INSERT ON TOVRAContacts BEGIN "
              "SELECT RAISE(ABORT, 'full'); END");

    dao.insertTovraContact("4", "ann@x.org", "Ann", "", "", "", "", "");
    expectNoAnswerButToast("full");
    EXPECT_EQ(
        columnOf(alertQuery("SELECT Name FROM TOVRAContacts"), "Name"), QStringList { "Old Ann" });
    // An open transaction left on this connection would make the next call fail when it tries to
    // begin its own.
    EXPECT_FALSE(heldAlert().inTransaction());

    alertExec("DROP TRIGGER no_room");
    dao.insertTovraContact("4", "ann@x.org", "Ann", "", "", "", "", "");
    EXPECT_EQ(
        columnOf(alertQuery("SELECT Name FROM TOVRAContacts"), "Name"), QStringList { "Ann" });
    // Counts over the whole test: the failed call announced nothing and the second one exactly
    // once.
    EXPECT_EQ(answersFor(QString(), "REFRESH_INVITATION").size(), 1);
}

TEST_F(ShareDAOSocialTest, AcceptingABuddyClearsTheUnfriendedMarkOfItsHistoryOnly)
{
    addShareHistory({ { "ShareHistoryID", "H1" }, { "FriendsEmailID", "ann@x.org" },
        { "isContactUnfriended", 1 } });
    // Differs from the accepted address in case alone, so its mark has to stay at 1.
    addShareHistory({ { "ShareHistoryID", "H2" }, { "FriendsEmailID", "ANN@x.org" },
        { "isContactUnfriended", 1 } });
    addShareHistory({ { "ShareHistoryID", "H3" }, { "FriendsEmailID", "bob@x.org" },
        { "isContactUnfriended", 1 } });

    // Quiet on success; the caller gets no event to show that the history changed.
    dao.updateChatHistoryOnFriendAccept("ann@x.org");
    EXPECT_TRUE(answers.isEmpty());
    // Ordered by id, so the values belong to H1, H2 and H3.
    EXPECT_EQ(columnOf(alertQuery("SELECT isContactUnfriended FROM ShareHistory "
                                  "ORDER BY ShareHistoryID"),
                  "isContactUnfriended"),
        QStringList({ "0", "1", "1" }));
}

// One row per user id, the last stored (rows without an id count as one),
// unfriended included, latest activity first, stamps as local dates.
TEST_F(ShareDAOSocialTest, BuddiesListOneRowPerUserIdNewestActivityFirst)
{
    addBuddy(1, "ann@x.org", "Ann first", 1, "2026-06-10 08:00:00");
    addBuddy(2, "bob@x.org", "Bob", 2, "2026-06-20 08:00:00");
    // Has the same id as the first Ann and an earlier activity, 5 June against 10 June. It is kept
    // because it was stored later.
    addBuddy(1, "ann2@x.org", "Ann later", 1, "2026-06-05 08:00:00");
    // Has the latest activity of all, yet is dropped because the next row without an id replaces
    // it.
    addBuddy(QVariant(), "x@x.org", "No id 1", 1, "2026-06-30 08:00:00");
    addBuddy(QVariant(), "y@x.org", "No id 2", 1, "2026-06-01 08:00:00", "2026-05-31 22:30:00");

    dao.getTovraContacts();
    const auto a = onlyAnswer("GET_TOVRA_CONTACTS");
    EXPECT_EQ(a.type, "Tovra_Event");
    EXPECT_EQ(a.data.Mode, "PHONEBOOK");
    const auto rows = rowsOf(a);
    // Sorting uses the kept rows' activity: 20 June, 5 June, 1 June.
    EXPECT_EQ(columnOf(rows, "Name"), QStringList({ "Bob", "Ann later", "No id 2" }));
    for (const QVariantMap &r : rows) {
        EXPECT_EQ(r.value("TYPE"), "MY_CONTACTS");
        EXPECT_EQ(r.value("Selected"), false);
    }
    const QDateTime added = rows[2].value("AddedOnTime").toDateTime();
    EXPECT_EQ(added, QDateTime(QDate(2026, 5, 31), QTime(22, 30), Qt::UTC));
    // 22:30 UTC on 31 May is 00:30 on 1 June in Berlin, so the local date moves on by a day.
    EXPECT_EQ(added.date(), QDate(2026, 6, 1));
    EXPECT_EQ(added.time(), QTime(0, 30));
    EXPECT_EQ(rows[2].value("LastActivityOnTime").toDateTime().time(), QTime(10, 0));
    EXPECT_EQ(rows[2].value("AddedOn"), "2026-05-31 22:30:00"); // the stored column as is
}

// A long answer is freed on a helper thread once it is heard: what a
// listener kept must still read whole, as another run of the list gives it.
TEST_F(ShareDAOSocialTest, ABuddyListKeptByAListenerOutlivesTheAnswer)
{
    // Distinct ids keep the rows from being merged. The day runs from 01 to 28, padded to two
    // digits, so several buddies share the same activity time.
    for (int i = 0; i < 240; ++i)
        addBuddy(i, QStringLiteral("b%1@x.org").arg(i), QStringLiteral("Buddy %1").arg(i), 1,
            QStringLiteral("2026-06-%1 08:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));

    dao.getTovraContacts();
    // Copying a QVariantList shares its data instead of duplicating it, so the kept list still
    // hangs together with the answer at this point.
    const QVariantList kept = onlyAnswer("GET_TOVRA_CONTACTS").data.resultArr;
    // Drops the test's own copy of the answer, so that kept is what has to hold the data from here
    // on.
    answers.clear();
    for (int round = 0; round < 3; ++round)
        dao.getTovraContacts(); // the helper frees the earlier answers meanwhile
    const QVariantList again = answersFor(QString(), "GET_TOVRA_CONTACTS").last().data.resultArr;
    ASSERT_EQ(kept.size(), 240);
    ASSERT_EQ(again.size(), kept.size());
    // Rows are compared by position, so the two runs must also agree on the order of buddies with
    // equal activity.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QVariantMap before = kept[i].toMap();
        const QVariantMap after = again[i].toMap();
        EXPECT_EQ(before.keys(), after.keys()) << i;
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(it.value(), after.value(it.key())) << i << " " << it.key().toStdString();
    }
}

// A stack of popups and the event type that the buddy list must then be sent under.
struct ChannelCase
{
    const char *name;
    QStringList popups; // bottom to top
    QString channel;
};

void PrintTo(const ChannelCase &c, std::ostream *os)
{
    *os << c.name;
}

// Ties the popup cases to the fixture, whose TearDown empties the stack again after each one.
class BuddyListChannel : public ShareDAOSocialTest, public testing::WithParamInterface<ChannelCase>
{
};

TEST_P(BuddyListChannel, FollowsTheTopPopup)
{
    addBuddy(1, "ann@x.org", "Ann", 1);
    // Pushes in list order, so the last name ends up on top.
    for (const QString &name : GetParam().popups)
        coverWith(name);

    dao.getTovraContacts();
    const auto a = onlyAnswer("GET_TOVRA_CONTACTS");
    EXPECT_EQ(a.type, GetParam().channel);
    // The popup changes just the event type; the list itself stays the same.
    EXPECT_EQ(rowsOf(a).size(), 1);
}

// It is not enough for the share dialog to be open: covered by another popup it no longer gets the
// list, and on top of another one it does.
INSTANTIATE_TEST_SUITE_P(Stacks, BuddyListChannel,
    testing::Values(ChannelCase { "NoPopup", {}, "Tovra_Event" },
        ChannelCase { "ShareDialogOnTop", { "GCMSharePopup" }, "PhoneBook_Event" },
        ChannelCase { "ShareDialogCovered", { "GCMSharePopup", "AlertPopup" }, "Tovra_Event" },
        ChannelCase {
            "ShareDialogOverAnother", { "AlertPopup", "GCMSharePopup" }, "PhoneBook_Event" }),
    [](const testing::TestParamInfo<ChannelCase> &info) { return std::string(info.param.name); });

TEST_F(ShareDAOSocialTest, NoBuddiesAnswerWithoutAList)
{
    dao.getTovraContacts();
    EXPECT_TRUE(onlyAnswer("GET_TOVRA_CONTACTS").data.resultArrUnset);
}

TEST_F(ShareDAOSocialTest, ABuddysProfileIsFoundByItsExactAddress)
{
    addBuddy(1, "ann@x.org", "Ann", 1);
    // Differs in case alone and must not turn up in the answer for Ann.
    addBuddy(2, "ANN@x.org", "Other", 1);

    dao.getFriendProfileDetails("ann@x.org");
    dao.getFriendProfileDetails("nobody@x.org");
    const auto found = answersFor(QString(), "FRIEND_PROFILE_DETAILS");
    // An unknown address is answered as well, so a waiting listener hears back in both cases.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].type, "Tovra_Event");
    EXPECT_TRUE(found[0].data.Mode.isEmpty());
    EXPECT_EQ(columnOf(rowsOf(found[0]), "Name"), QStringList { "Ann" });
    EXPECT_TRUE(found[1].data.resultArrUnset);
}

// --- Address test ---

class AddressTestOf;

// Rows about one address, the entry point to call and the single event that must follow.
struct AddressCase
{
    const char *name;
    std::function<void(AddressTestOf &)> arrange;
    bool direct; // checkUserIsInvitedOrRequested without the buddy test
    QString event;
};

void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

// Makes the row helpers public for the lambdas. The address is a parameter here, because some
// cases need it in another case.
class AddressTestOf : public ShareDAOSocialTest, public testing::WithParamInterface<AddressCase>
{
public:
    void buddy(const QString &email, int status) { addBuddy(9, email, "Eve", status); }
    // The kind columns are the same in every case, so the outcome can vary just with the
    // addresses, their direction and the status.
    void request(const QString &from, const QString &to, int status)
    {
        addRequest(44, from, to, "RECEIVED", "INVITATION", "x", status);
    }
};

TEST_P(AddressTestOf, EndsInExactlyOneEvent)
{
    GetParam().arrange(*this);
    if (GetParam().direct)
        dao.checkUserIsInvitedOrRequested("eve@x.org");
    else
        dao.checkUserIsFriend("eve@x.org");
    // Compares the whole list, so a second event would fail the test just as a wrong one would.
    EXPECT_EQ(appEvents, QStringList { GetParam().event });
    EXPECT_TRUE(toasts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressTestOf,
    testing::Values(
        AddressCase { "Buddy", [](auto &t) { t.buddy("eve@x.org", 1); }, false, "isInContact" },
        AddressCase { "Nothing", [](auto &) {}, false, "isNotInContact" },
        AddressCase { "UnfriendedWithoutRequests", [](auto &t) { t.buddy("eve@x.org", 2); }, false,
            "isNotInContact" },
        AddressCase { "UnfriendedWithDeclinedRequest",
            [](auto &t) {
                t.buddy("eve@x.org", 2);
                // Declined, yet it still counts as invited or requested: the request test does not
                // look at the status.
                t.request(kMe, "eve@x.org", 2);
            },
            false, "isInvitedOrRequested" },
        AddressCase {
            "BuddyInOtherCase", [](auto &t) { t.buddy("Eve@x.org", 1); }, false, "isNotInContact" },
        AddressCase { "RequestFromTheAddress", [](auto &t) { t.request("eve@x.org", kMe, 0); },
            false, "isInvitedOrRequested" },
        AddressCase { "RequestInOtherCase", [](auto &t) { t.request(kMe, "EVE@x.org", 0); }, false,
            "isNotInContact" },
        // Straight to the request test: a buddy row does not count there.
        AddressCase {
            "DirectBuddyOnly", [](auto &t) { t.buddy("eve@x.org", 1); }, true, "isNotInContact" },
        AddressCase { "DirectInvitation", [](auto &t) { t.request(kMe, "eve@x.org", 0); }, true,
            "isInvitedOrRequested" }),
    [](const testing::TestParamInfo<AddressCase> &info) { return std::string(info.param.name); });

// The event is the test's last step: its listener may start the next test on
// the same object.
TEST_F(ShareDAOSocialTest, TheAddressTestMayBeRunAgainFromItsOwnEvent)
{
    addBuddy(1, "ann@x.org", "Ann", 1);
    QObject again;
    bool asked = false;
    AppModel::getInstance().addEventListener(
        QString(ShareDAO::IS_NOT_IN_CONTACT), &again, [&](const AppModelEvent &) {
            // exchange returns the old value and sets the flag in one step, so the nested test
            // starts once even if it should end in the same event.
            if (!std::exchange(asked, true))
                dao.checkUserIsFriend("ann@x.org");
        });

    dao.checkUserIsFriend("bob@x.org");
    // The inner event is raised while the outer one is still being delivered, so the order noted
    // depends on which listener hears first. Sorting removes that.
    appEvents.sort();
    EXPECT_EQ(appEvents, QStringList({ "isInContact", "isNotInContact" }));
}

// --- Connection and failures ---

// After the alert connection was closed the reopening operations open it
// again; the two that use the held connection report it closed.
TEST_F(ShareDAOSocialTest, OnlyReopeningOperationsSurviveAClosedConnection)
{
    addPhone("Ann", "ann@x.org");
    dao.getAllContacts(true); // opens the shared connection
    auto *manager = DatabaseConnectionManager::getInstance();
    // Closes the connection behind the DAO's back; the operations that reuse it find it closed on
    // their next call.
    manager->closeAlertDatabaseConnection();

    dao.updatePhonebookTable("ann@x.org", "Ann");
    dao.updateChatHistoryOnFriendAccept("ann@x.org");
    // One toast for each of the two calls, with no attempt to reopen.
    EXPECT_EQ(toasts(),
        QStringList({ "ShareDAO Error... the alert database is not open",
            "ShareDAO Error... the alert database is not open" }));

    answers.clear();
    // Opens the connection again as a side effect, which is why the same update that failed above
    // works two lines further on.
    dao.getAllContacts(true);
    EXPECT_EQ(rowsOf(onlyAnswer("GET_CONTACTS")).size(), 1);
    dao.updatePhonebookTable("ann@x.org", "Ann Smith");
    EXPECT_EQ(alertScalar("SELECT Name FROM PhoneBook"), "Ann Smith");
    // Still the two toasts from before, so neither of the later calls failed.
    EXPECT_EQ(toasts().size(), 2);
}

// An operation and the table whose absence must make it fail.
struct FailureCase
{
    const char *name;
    // Goes into both the DROP statement and the expected message, so it must be spelled as the
    // DAO's own query spells it.
    const char *table; // dropped before the call
    std::function<void(ShareDAO &)> call;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state of its own; each case gets a fresh database from the fixture and may therefore
// drop a table.
class FailingStatement : public ShareDAOSocialTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailingStatement, ToastsTheErrorAndAnswersNothing)
{
    // A table name cannot be bound as a value in SQL, so it is put into the text.
    alertExec(QString("DROP TABLE %1").arg(GetParam().table));
    GetParam().call(dao);
    // The text after the prefix is SQLite's own message, passed on unchanged.
    expectNoAnswerButToast(QString("no such table: %1").arg(GetParam().table));
    // A failing address test must not report "not in contact" either, since the query gave no
    // result to base that on.
    EXPECT_TRUE(appEvents.isEmpty());
}

// Where an operation reads several tables, the dropped one shows that the query depends on it: the
// tab needs the contacts and the search the requests. "IsFriend" and "IsInvited" make the same
// call; in the second the buddy query succeeds, finds nobody and goes on to the request query,
// which then fails.
INSTANTIATE_TEST_SUITE_P(Operations, FailingStatement,
    testing::Values(FailureCase { "AllContactsPlain", "PhoneBook",
                        [](ShareDAO &d) { d.getAllContacts(true); } },
        FailureCase {
            "AllContactsListed", "TOVRAContacts", [](ShareDAO &d) { d.getAllContacts(false); } },
        FailureCase { "SearchContacts", "TOVRAInvitesRequests",
            [](ShareDAO &d) {
                // The call returns before the statement has run, so the toast is not there yet.
                d.getSearchContacts("a");
                // Waits through the free function, as the lambda is given the DAO and not the
                // fixture. Without it the checks would run too early.
                drainMainConnection(5000); // its answer comes from the worker
            } },
        FailureCase {
            "UpdatePhonebook", "PhoneBook", [](ShareDAO &d) { d.updatePhonebookTable("a", "b"); } },
        FailureCase { "RequestSent", "TOVRAInvitesRequests",
            [](ShareDAO &d) { d.insertContactRequestSentInfo("a", "b", "c", "d", "e", "1"); } },
        FailureCase { "Invitation", "TOVRAInvitesRequests",
            [](ShareDAO &d) { d.insertTovraInvitationData(1, "c", "d", "e"); } },
        FailureCase {
            "Requests", "TOVRAInvitesRequests", [](ShareDAO &d) { d.getTovraRequests(); } },
        FailureCase { "DeleteRequest", "TOVRAInvitesRequests",
            [](ShareDAO &d) { d.deleteTovraRequest("a", "b"); } },
        FailureCase { "DeclineRequest", "TOVRAInvitesRequests",
            [](ShareDAO &d) { d.updateTovraRequest(1); } },
        FailureCase { "InsertBuddy", "TOVRAContacts",
            [](ShareDAO &d) { d.insertTovraContact("1", "a", "b", "", "", "", "", ""); } },
        FailureCase { "HistoryOnAccept", "ShareHistory",
            [](ShareDAO &d) { d.updateChatHistoryOnFriendAccept("a"); } },
        FailureCase { "Buddies", "TOVRAContacts", [](ShareDAO &d) { d.getTovraContacts(); } },
        FailureCase {
            "Profile", "TOVRAContacts", [](ShareDAO &d) { d.getFriendProfileDetails("a"); } },
        FailureCase { "IsFriend", "TOVRAContacts", [](ShareDAO &d) { d.checkUserIsFriend("a"); } },
        FailureCase {
            "IsInvited", "TOVRAInvitesRequests", [](ShareDAO &d) { d.checkUserIsFriend("a"); } }),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
