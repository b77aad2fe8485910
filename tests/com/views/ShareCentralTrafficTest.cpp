/*
 * Drives ShareCentralTraffic from both sides: a recording host stands in for the screen, and the
 * fixture's bridge records native calls and feeds native replies back in. A test arranges database
 * rows, AppModel flags and the host's current list, then calls a request method or sends a GCM
 * event, and compares host calls, toasts, bus answers and table contents. The traffic is attached
 * to the GCM object in SetUp, so events reach it from then on. AppModel is a singleton shared by
 * the tests, which is why its flags are set before and reset after each one. Records pile up until
 * forget() empties them, so it has to run after the arrangement and before the step under test.
 */
#include "com/views/ShareCentralTraffic.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/utils/share/SharedNoteDownload.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/views/PushRouter.h"
#include "storage/ProtectedStorage.h"
#include "support/PhoneStage.h"
#include "support/SocialDbFixture.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QPointer>
#include <memory>

namespace {

using T = ShareCentralTraffic;

const QString kChats = "SHOW_CONTACTS";
const QString kNotes = "SHARED_NOTES";
// The registered user's own address. Request rows put it on one side, which leaves the address on
// the other side as the one that must drop a suggestion.
const QString kMe = "me@tovra.test";

// The screen as the traffic sees it: what it was asked to do, in order.
class RecordingHost : public ShareCentralHost
{
public:
    QString mode = kChats;
    QString list;
    QStringList log;
    // The rows of the last showRows call. The log keeps just their number, so a test that cares
    // about content compares this field as well.
    QVariantList rows;
    ShareDAO dao;

    QString screenMode() const override { return mode; }
    QString currentList() const override { return list; }
    void setCurrentList(const QString &l) override
    {
        list = l;
        log << "list:" + l;
    }
    void setScreenAction(const QString &action) override { log << "action:" + action; }
    void emptyList() override { log << "empty"; }
    void setBusyShown(bool shown) override { log << (shown ? "busy" : "idle"); }
    void showNoDataNotice(const QString &text) override { log << "notice:" + text; }
    void showRows(const QVariantList &r) override
    {
        rows = r;
        log << QString("rows:%1").arg(r.size());
    }
    void switchToChatsView() override
    {
        mode = kChats;
        log << "chats";
    }
    // Sets the list to "Received" directly, without a "list:" entry. A shared-note notice arriving
    // in the chats view therefore logs "notesTabs" and "notes" alone, and the query that follows
    // reads the received notes.
    void switchToNotesView() override
    {
        mode = kNotes;
        list = "Received";
        log << "notes";
    }
    void showNotesTabs() override { log << "notesTabs"; }
    void pushScreen(const QString &name, const QVariant &data) override
    {
        const auto d = data.value<OptionDataClass>();
        log << QString("push:%1 Mode=%2 Type=%3 Action=%4 Option=%5")
                   .arg(name, d.Mode, d.Type, d.Action, d.Option);
    }
    ShareDAO &shareDao() override { return dao; }
};

// Ties a fresh traffic object to the recording host for each test. The host is declared before the
// traffic and so outlives it, which matters because the traffic is constructed on a reference to
// the host.
class ShareCentralTrafficTest : public SocialDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    RecordingHost host;
    std::unique_ptr<T> traffic;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.isPhonebookLoaded = false;
        model.isMergingShareDB = false;
        model.bWIFIConnected = true;
        // With this flag off, bWIFIConnected alone decides whether the app counts as online;
        // setOnline keeps to the same arrangement.
        model.bNetConnected = false;
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = "Me";
        model.gcmRegisteredUserID = "7";
        model.renewGcmLib(); // on this test's native double
        traffic = std::make_unique<T>(host);
        // Must come after renewGcmLib, because the traffic listens on the object it is handed
        // here. The replies that the tests send later arrive through that same object.
        traffic->attach(model.gcmLib);
    }

    void TearDown() override
    {
        // The traffic goes first, while the model and the fixture it works with are still in
        // place. The base class tears down last for the same reason.
        traffic.reset();
        // Objects released with deleteLater are destroyed only when their deferred-delete event is
        // delivered. No event loop runs here, so the events are sent by hand and nothing is left
        // over for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        model.isPhonebookLoaded = false;
        model.isMergingShareDB = false;
        model.bWIFIConnected = model.bNetConnected = false;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        model.gcmRegisteredUserID.clear();
        SocialDbFixture::TearDown();
    }

    void setOnline(bool online)
    {
        model.bWIFIConnected = online;
        model.bNetConnected = false;
    }

    // Picks the calls to one function of the GCM extension, in the order they were made. An empty
    // list is the proof that a request was not sent.
    QStringList gcmCalls(const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == function)
                out << call.text();
        return out;
    }
    QStringList clears() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("ToastMessage"))
            if (call.function == "clearNotification")
                out << call.text();
        return out;
    }
    // The bus answers heard, as "Action" or "Action(rows)" when rows came.
    QStringList answerLog() const
    {
        // An answer without rows is written as the bare Action, so "GET_TOVRA_REQUESTS" in an
        // expectation means that the query ran and found nothing, while "SHARED_NOTES(2)" means
        // two rows.
        QStringList out;
        for (const Answer &a : answers)
            out << (a.data.resultArr.isEmpty()
                    ? a.data.Action
                    : QString("%1(%2)").arg(a.data.Action).arg(a.data.resultArr.size()));
        return out;
    }
    // Empties the records but not the state: database rows, the host's mode, list and rows, the
    // model's flags and a request still waiting for its reply all stay. That makes it fit to stand
    // between sending a request and answering it.
    void forget()
    {
        bridge.clearCalls();
        answers.clear();
        host.log.clear();
    }

    // Gathering, the user check and the suggestions are all answered by this one event. What a
    // text means is settled by the handler waiting at that moment, so a test has to start the
    // matching request before it replies.
    void reply(const QString &text) { bridge.notify("GCM", "REGISTER", text); }
    void push(const QString &text) { bridge.notify("GCM", "RETRIEVE_NOTE", text); }

    // The address doubles as the row's ID, so contacts in one test need different spellings of it.
    // The user mark is the text "true" or "false", not a number, and the expectations compare it
    // as text.
    void addContact(const QString &name, const QString &email, const QString &isUser = "false")
    {
        addRow("PhoneBook",
            { { "ID", email }, { "Name", name }, { "Email", email }, { "EmailType", "HOME" },
                { "isuser", isUser } });
    }
    // The type decides which side is the other party: SENT and INVITATION rows are given the
    // registered user as sender, RECEIVED rows normally as recipient.
    void addRequest(const QString &type, const QString &from, const QString &to)
    {
        addRow("TOVRAInvitesRequests",
            { { "ServerRequestID", 1 }, { "FromEmailID", from }, { "ToEmailID", to },
                { "RequestType", type },
                { "InviteRequestType", type == "INVITATION" ? "INVITATION" : "REQUEST" },
                { "Status", 0 }, { "OnDateTime", "2026-01-03 10:00:00" } });
    }

    // The raw phone-book answer, as the screen hands it on.
    QVariantList rawPhoneBook()
    {
        // The query answers on the bus rather than by return value. Clearing before it makes the
        // count of one meaningful, and clearing after it keeps this helper's own query out of a
        // later answerLog().
        answers.clear();
        host.dao.getAllContacts(true);
        const auto found = answersFor("PHONEBOOK", "GET_CONTACTS");
        EXPECT_EQ(found.size(), 1);
        answers.clear();
        return found.isEmpty() ? QVariantList() : found.first().data.resultArr;
    }

    // The check sent on the phone-book tab, its reply still to come.
    void startCheck()
    {
        // The check goes out only while the phone book is the current list, so this has to be set
        // before the call.
        host.list = "Phonebook";
        traffic->prepareContactsForServer(rawPhoneBook(), true);
        // Expects exactly one Register call since the records were last cleared. A test that
        // starts several checks must therefore clear the bridge between them, or the second pass
        // would count two. The assertion ends this helper alone, not the test that called it.
        ASSERT_EQ(gcmCalls("Register").size(), 1);
    }

    QList<QVariantMap> phoneBook()
    {
        // Ordering by RowID returns the contacts as they were inserted, so expected lists can be
        // written in the order of the addContact calls.
        return alertQuery("SELECT Email, Name, isuser FROM PhoneBook ORDER BY RowID");
    }
};

// --- Phone book ---

TEST_F(ShareCentralTrafficTest, PhoneBookLoadsByEntryOrTabConnectivityAndFlag)
{
    struct Case
    {
        const char *what;
        bool byTab;
        bool online;
        bool loaded;
        QString expected; // "gather" or the answer's Action
    };
    // On entry the loaded flag decides first: an unloaded phone book is gathered whether online or
    // not, and a loaded one is answered as GET_CONTACTS online and GET_ALL_CONTACTS offline. The
    // tab gathers only when the app is online and nothing is loaded yet; its other three
    // combinations read the stored table.
    const Case cases[] = {
        { "entry, offline, loaded", false, false, true, "GET_ALL_CONTACTS" },
        { "entry, offline, not loaded", false, false, false, "gather" },
        { "entry, online, loaded", false, true, true, "GET_CONTACTS" },
        { "entry, online, not loaded", false, true, false, "gather" },
        { "tab, offline, loaded", true, false, true, "GET_ALL_CONTACTS" },
        { "tab, offline, not loaded", true, false, false, "GET_ALL_CONTACTS" },
        { "tab, online, loaded", true, true, true, "GET_ALL_CONTACTS" },
        { "tab, online, not loaded", true, true, false, "gather" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from exactly one contact. A "(1)" in the answer then shows that the
        // stored row was read, and an empty table shows that gathering cleared it.
        alertExec("DELETE FROM PhoneBook");
        addContact("Ann", "ann@x.org");
        forget();
        setOnline(c.online);
        model.isPhonebookLoaded = c.loaded;
        c.byTab ? traffic->loadPhonebookByTab() : traffic->loadPhonebookAtEntry();
        if (c.expected == "gather") {
            EXPECT_TRUE(answers.isEmpty());
            EXPECT_TRUE(phoneBook().isEmpty()) << "the table is emptied before gathering";
            EXPECT_EQ(gcmCalls("GetAllContactEmails").size(), 1);
            reply("anything"); // ends this gathering before the next case
        } else {
            EXPECT_EQ(answerLog(), QStringList { c.expected + "(1)" });
            EXPECT_EQ(phoneBook().size(), 1);
            EXPECT_TRUE(gcmCalls("GetAllContactEmails").isEmpty());
        }
    }
}

// Gathering ends with the first reply, whatever its text: the flag is set and the table is read
// once. Connectivity picks the answer, GET_CONTACTS online and GET_ALL_CONTACTS offline. The
// contact is added after the load call because the load empties the table, just as the native side
// would fill it in between.
TEST_F(ShareCentralTrafficTest, GatheringEndsOnAnyReplyOncePerRun)
{
    for (const bool online : { true, false }) {
        SCOPED_TRACE(online ? "online" : "offline");
        model.isPhonebookLoaded = false;
        setOnline(online);
        forget();
        traffic->loadPhonebookAtEntry();
        ASSERT_EQ(gcmCalls("GetAllContactEmails").size(), 1);
        // The native side filled the table, then answered; the text is not read.
        addContact("Ann", "ann@x.org");
        reply("ERROR");
        EXPECT_TRUE(model.isPhonebookLoaded);
        EXPECT_EQ(answerLog(), QStringList { online ? "GET_CONTACTS(1)" : "GET_ALL_CONTACTS(1)" });

        // Gathered in this run: the tab reads the stored table.
        forget();
        traffic->loadPhonebookByTab();
        EXPECT_TRUE(gcmCalls("GetAllContactEmails").isEmpty());
        EXPECT_EQ(answerLog(), QStringList { "GET_ALL_CONTACTS(1)" });
        reply("late"); // no handler waits any more
        EXPECT_EQ(answerLog(), QStringList { "GET_ALL_CONTACTS(1)" });
        alertExec("DELETE FROM PhoneBook");
    }
}

TEST_F(ShareCentralTrafficTest, CheckSendsTheLowerCasedAddressesThreeTimesUsersFirst)
{
    addContact("Ann", "Ann@X.org");
    addContact("Bob", "bob@y.org", "true");
    addContact("No mail", "");
    addContact("Odd", "odd^one;x@z.org");
    host.list = "Phonebook";
    traffic->prepareContactsForServer(rawPhoneBook(), true);

    EXPECT_EQ(toasts(), QStringList { T::VERIFYING });
    const QString list = QString::fromUtf8("bob@y.org;ann@x.org;odd\u02C6one\uFF1Bx@z.org");
    EXPECT_EQ(
        gcmCalls("Register"), QStringList { "CHECK_TOVRA_USER^" + list + "^" + list + "^" + list });
    EXPECT_EQ(host.log, QStringList {}) << "the busy indicator stays until the reply";
}

TEST_F(ShareCentralTrafficTest, CheckStopsWithoutAnAddressOrOffThePhoneBookTab)
{
    addContact("No mail", "");
    struct Case
    {
        const char *what;
        QString list;
        bool hasRows;
        QStringList toasts;
    };
    // The current list is tested before anything is shown, so a check off the phone-book tab ends
    // without a toast. With the right tab the verifying toast comes first and the missing address
    // is noticed after it. All three ways out hide the busy indicator, since no reply will come to
    // do it.
    const Case cases[] = {
        { "no row set", "Phonebook", false, { T::VERIFYING, T::NO_CONTACT_EMAIL } },
        { "rows without address", "Phonebook", true, { T::VERIFYING, T::NO_CONTACT_EMAIL } },
        { "another list current", "Buddies", true, {} },
    };
    const QVariantList rows = rawPhoneBook();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        host.list = c.list;
        traffic->prepareContactsForServer(c.hasRows ? rows : QVariantList(), c.hasRows);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(host.log, QStringList { "idle" });
        EXPECT_TRUE(gcmCalls("Register").isEmpty());
    }
}

TEST_F(ShareCentralTrafficTest, CheckReplyMarksEachPairInTheTableThenShowsTheList)
{
    addContact("Ann", "ann@x.org");
    addContact("Bob", "bob@y.org");
    addContact("Cid", "cid@z.org");
    startCheck();
    forget();

    // Someone's transfer progress is no answer; the reply after it is.
    reply("TRANSFER_PROGRESS^37");
    EXPECT_TRUE(toasts().isEmpty());
    // After the done word come pairs of address and name, parted by carets. The piece without a
    // colon and the quoted one match no stored address, so Bob keeps his name and stays "false"
    // while the pairs around them are applied.
    reply("USER_CHECK_DONE;ann@x.org:Ann Server^no colon^x' OR '1'='1:Evil^cid@z.org:Cid S");

    const QList<QVariantMap> expected = {
        { { "Email", "ann@x.org" }, { "Name", "Ann Server" }, { "isuser", "true" } },
        { { "Email", "bob@y.org" }, { "Name", "Bob" }, { "isuser", "false" } },
        { { "Email", "cid@z.org" }, { "Name", "Cid S" }, { "isuser", "true" } },
    };
    EXPECT_EQ(phoneBook(), expected);
    EXPECT_EQ(toasts(), QStringList { T::CHECK_DONE });
    EXPECT_EQ(answerLog(), QStringList { "GET_ALL_CONTACTS(3)" });
    EXPECT_TRUE(host.log.isEmpty()) << "the list's answer hides the busy indicator";
}

// The request carries the addresses in lower case and the server names them
// so; the device's own spelling must be marked all the same.
TEST_F(ShareCentralTrafficTest, CheckReplyMarksAddressesStoredWithCapitals)
{
    addContact("Ann", "Ann@X.org");
    addContact("Ann too", "ann@x.org");
    addContact("Bob", "bob@y.org");
    startCheck();
    forget();

    reply("USER_CHECK_DONE;ann@x.org:Ann Server");

    const QList<QVariantMap> expected = {
        { { "Email", "Ann@X.org" }, { "Name", "Ann Server" }, { "isuser", "true" } },
        { { "Email", "ann@x.org" }, { "Name", "Ann Server" }, { "isuser", "true" } },
        { { "Email", "bob@y.org" }, { "Name", "Bob" }, { "isuser", "false" } },
    };
    EXPECT_EQ(phoneBook(), expected);
}

TEST_F(ShareCentralTrafficTest, CheckReplyPairsAreReadInOrderAndUnfitOnesSkipped)
{
    using Pairs = QList<std::pair<QString, QString>>;
    struct Case
    {
        const char *what;
        QString reply;
        Pairs pairs;
    };
    // The text after the semicolon is cut at carets and each piece at its colon. A piece is passed
    // over when it has no colon, nothing before the colon, or no address there, as with "Bob:B".
    // An empty name is kept as a pair, and a trailing caret adds nothing.
    const Case cases[] = {
        { "two pairs", "USER_CHECK_DONE;b@y.org:B^a@x.org:A",
            { { "b@y.org", "B" }, { "a@x.org", "A" } } },
        { "no list", "USER_CHECK_DONE", {} },
        { "empty list", "USER_CHECK_DONE;", {} },
        { "pair without colon", "USER_CHECK_DONE;a@x.org^b@y.org:B", { { "b@y.org", "B" } } },
        { "no address", "USER_CHECK_DONE;:A^Bob:B", {} },
        { "empty name", "USER_CHECK_DONE;a@x.org:", { { "a@x.org", "" } } },
        { "trailing caret", "USER_CHECK_DONE;a@x.org:A^", { { "a@x.org", "A" } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(T::checkPairs(c.reply), c.pairs) << c.what;
}

TEST_F(ShareCentralTrafficTest, CheckReplyWithoutTheDoneWordFails)
{
    addContact("Ann", "ann@x.org");
    for (const QString text :
        { "ERROR", "NO_INTERNET_CONNECTION", "ABORT_SUCCESSFUL", "ann@x.org:Ann" }) {
        SCOPED_TRACE(text.toStdString());
        startCheck();
        forget();
        reply(text);
        EXPECT_EQ(host.log, QStringList { "idle" });
        EXPECT_EQ(toasts(), QStringList { T::CHECK_FAILED });
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(phoneBook().first().value("isuser"), "false");
    }
}

// The traffic adds no second handler when one is already registered for the reply event. The
// request is still sent, but its reply belongs to the earlier listener, so neither the toast nor
// the marking in the table takes place.
TEST_F(ShareCentralTrafficTest, AHandlerAlreadyWaitingTakesTheCheckReply)
{
    addContact("Ann", "ann@x.org");
    QObject other;
    QStringList otherHeard;
    model.gcmLib->addEventListener(
        QString(GCMEvent::REGISTER), &other, [&](const GCMEvent &e) { otherHeard << e.data; });
    startCheck(); // sent all the same
    forget();
    reply("USER_CHECK_DONE;ann@x.org:Ann S");
    EXPECT_EQ(otherHeard, QStringList { "USER_CHECK_DONE;ann@x.org:Ann S" });
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(phoneBook().first().value("isuser"), "false");
}

TEST_F(ShareCentralTrafficTest, ACheckReplyAfterLeavingStillMarksTheUsers)
{
    addContact("Ann", "ann@x.org");
    for (const bool destroyed : { false, true }) {
        SCOPED_TRACE(destroyed ? "screen gone" : "screen leaving");
        // Puts the row back to unmarked with its old name, so that the second pass cannot succeed
        // on what the first one wrote.
        alertExec("UPDATE PhoneBook SET isuser = 'false', Name = 'Ann'");
        startCheck();
        traffic->detach();
        if (destroyed)
            traffic.reset();
        forget();
        // The database part of the reply outlives the screen: the contact is renamed and marked
        // after a mere detach and after destruction alike. Whatever needs the screen, meaning the
        // toast, the list answer and the host calls, is left out. The handler must then be gone,
        // or it would take the reply to a later request.
        reply("USER_CHECK_DONE;ann@x.org:Ann S");
        EXPECT_EQ(phoneBook().first().value("Name"), "Ann S");
        EXPECT_EQ(phoneBook().first().value("isuser"), "true");
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_TRUE(host.log.isEmpty());
        EXPECT_FALSE(model.gcmLib->hasEventListener(QString(GCMEvent::REGISTER)));
        bridge.clearCalls();
        traffic = std::make_unique<T>(host);
        traffic->attach(model.gcmLib);
    }
}

// --- Suggestions ---

TEST_F(ShareCentralTrafficTest, SuggestionRequestGoesAsAPersonToPersonMessage)
{
    // The message is a single text of caret-separated fields, beginning with the user's ID,
    // address and name and ending in the request word. The caret in "Me ^ Myself" is replaced by
    // U+02C6, since it would otherwise split the name and shift the fields after it.
    host.list = "Suggestions";
    model.gcmRegisteredUsername = "Me ^ Myself";
    traffic->requestSuggestions({});
    EXPECT_EQ(gcmCalls("SendMessage"),
        QStringList {
            QString::fromUtf8("7^me@tovra.test^Me \u02C6 Myself^0^0^0^0^0^BUDDY_SUGGESTION") });
}

TEST_F(ShareCentralTrafficTest, SuggestionReplyWordsEndTheRequestWithTheirNotices)
{
    struct Case
    {
        QString reply;
        QStringList log;
        QString toast;
    };
    // Reply words count only as the whole text. "ERROR" gives the error toast, but "ERROR^x" is
    // read as a list of records, yields none with four fields, and ends with the toast for an
    // empty outcome. When nothing was found, the notice is shown before the busy indicator is
    // hidden.
    const Case cases[] = {
        { "NO_INTERNET_CONNECTION", { "idle" }, T::NO_DATA_CONNECTION },
        { "NO_BUDDY_SUGGESTION_FOUND", { "notice:" + QString(T::NO_DATA_NOTICE), "idle" },
            T::NO_SUGGESTION_FOUND },
        { "ERROR", { "idle" }, T::SUGGESTION_ERROR },
        // No record of four fields: nothing to list.
        { "REGISTERED", { "idle" }, T::ALL_SUGGESTIONS_DROPPED },
        { "ERROR^x", { "idle" }, T::ALL_SUGGESTIONS_DROPPED },
    };
    host.list = "Suggestions";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        forget();
        traffic->requestSuggestions({});
        reply(c.reply);
        EXPECT_EQ(host.log, c.log);
        EXPECT_EQ(toasts(), QStringList { c.toast });
    }
}

TEST_F(ShareCentralTrafficTest, SuggestionsNamedByARequestRowAreDropped)
{
    addRequest("SENT", kMe, "sent@x.org");
    addRequest("INVITATION", kMe, "invited@x.org");
    addRequest("RECEIVED", "asker@x.org", kMe);
    // Only the other party of a row names it.
    addRequest("RECEIVED", "someone@x.org", "received-to@x.org");
    host.dao.getTovraRequests();
    const QVariantList requests = onlyAnswer("GET_TOVRA_REQUESTS").data.resultArr;
    ASSERT_EQ(requests.size(), 4);

    host.list = "Suggestions";
    traffic->requestSuggestions(requests);
    forget();
    const QStringList records = {
        "Sent^@sent@x.org^@11^@Paris",
        "Invited^@invited@x.org^@12^@Rome",
        "Asker^@asker@x.org^@13^@Oslo",
        "Case^@Sent@x.org^@14^@Kyiv",
        "Short^@short@x.org^@15",
        "To^@received-to@x.org^@16^@Lima",
        "Free^@free@x.org^@17^@",
    };
    reply(records.join("@CBS@") + "@CBS@");

    EXPECT_EQ(host.log, (QStringList { "rows:3", "idle" }));
    const QVariantList expected = {
        QVariantMap { { "UserID", "14" }, { "Email", "Sent@x.org" }, { "Name", "Case" },
            { "Location", "Kyiv" }, { "TYPE", "SUGGESTION" } },
        QVariantMap { { "UserID", "16" }, { "Email", "received-to@x.org" }, { "Name", "To" },
            { "Location", "Lima" }, { "TYPE", "SUGGESTION" } },
        QVariantMap { { "UserID", "17" }, { "Email", "free@x.org" }, { "Name", "Free" },
            { "Location", "" }, { "TYPE", "SUGGESTION" } },
    };
    EXPECT_EQ(host.rows, expected);
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(ShareCentralTrafficTest, SuggestionRecordsStopAtTheFirstEmptyPiece)
{
    // Two separators in a row make an empty piece, which ends the reading: the well-formed record
    // B behind it is not returned. The separator that closes a normal reply ends it in the same
    // way.
    const QVariantList rows = T::suggestionRows("A^@a@x.org^@1^@P@CBS@@CBS@B^@b@x.org^@2^@Q", {});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toMap().value("Email"), "a@x.org");
}

TEST_F(ShareCentralTrafficTest, AllSuggestionsDroppedLeavesTheList)
{
    addRequest("SENT", kMe, "sent@x.org");
    host.dao.getTovraRequests();
    host.list = "Suggestions";
    traffic->requestSuggestions(onlyAnswer("GET_TOVRA_REQUESTS").data.resultArr);
    forget();
    reply("Sent^@sent@x.org^@11^@Paris@CBS@");
    // No showRows call is made when nothing remains, so the log has no "rows:0" and whatever the
    // screen displayed before stays there.
    EXPECT_EQ(host.log, QStringList { "idle" });
    EXPECT_EQ(toasts(), QStringList { T::ALL_SUGGESTIONS_DROPPED });
}

TEST_F(ShareCentralTrafficTest, ALateSuggestionReplyIsDropped)
{
    struct Case
    {
        const char *what;
        QString mode, list;
    };
    const Case cases[] = {
        { "another tab", kChats, "Requests" },
        { "notes view", kNotes, "Received" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.mode = kChats;
        host.list = "Suggestions";
        traffic->requestSuggestions({});
        host.mode = c.mode;
        host.list = c.list;
        forget();
        // Mode and list are looked at when the reply arrives, not when the request was sent. If
        // either has moved on, the records are discarded without a toast, but the busy indicator
        // is still hidden because this request had put it up.
        reply("Free^@free@x.org^@17^@Paris");
        EXPECT_EQ(host.log, QStringList { "idle" });
        EXPECT_TRUE(toasts().isEmpty());
    }
    // After leaving the screen the reply finds no screen at all.
    host.mode = kChats;
    host.list = "Suggestions";
    traffic->requestSuggestions({});
    // Unlike a user check, a suggestion reply has nothing to store, so after the traffic is
    // destroyed it leaves no trace and no handler stays registered.
    traffic.reset();
    forget();
    reply("Free^@free@x.org^@17^@Paris");
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_FALSE(model.gcmLib->hasEventListener(QString(GCMEvent::REGISTER)));
}

// --- Pushed notices ---

struct NoticeCase
{
    const char *what;
    QString text;
    QString mode;
    QString list;
    // The last three columns default to empty, so a case that leaves them out demands that nothing
    // happened there; it does not skip the comparison.
    QStringList host = {};
    QStringList clears = {};
    QStringList answers = {};
};

TEST_F(ShareCentralTrafficTest, PushedNoticesRouteByTheirRowAndTheCurrentList)
{
    // One received note, two sent ones: the answers tell the queries apart.
    const auto share = [this](const QString &id, const QString &type) {
        addShareHistory({ { "ShareHistoryID", id }, { "ShareID", 1 }, { "NoteID", id },
            { "ShareType", type }, { "NotificationType", "NOTE" }, { "isDeleted", 0 },
            { "FriendsEmailID", "ann@x.org" }, { "SharedOn", "2026-01-03 10:00:00" } });
    };
    share("R1", "RECEIVED");
    share("S1", "SHARED");
    share("S2", "SHARED");
    addContact("Ann", "ann@x.org");

    // The notification kinds cleared when REFRESH_CONTACTS arrives on the Buddies list, in this
    // order. On the Requests list the single kind CONTACT_REQUEST is cleared instead.
    const QStringList buddyKinds = { "CONTACT_REQUEST_ACCEPTED", "MESSAGE", "CONTACT_UNFRIEND" };
    // For a personal chat the address after the first caret becomes Type and the name after the
    // second becomes Action. Without a name Action stays empty and the chat still opens.
    const QString chatBob = "push:UserChatView Mode= Type=bob@x.org Action=Bob Option=";
    const QString group42
        = "push:UserChatView Mode=GROUP Type=42 Action=GET_GROUP_INFO Option=GET_GROUP_INFO";
    const QStringList buddies = { "GET_TOVRA_CONTACTS(1)" }; // Ann's conversation
    const QStringList received = { "SHARED_NOTES(1)" };
    const QStringList sent = { "SHARED_NOTES(2)" };
    // No row count, because this test puts nothing into the request table.
    const QStringList requests = { "GET_TOVRA_REQUESTS" };
    const QStringList phone = { "GET_ALL_CONTACTS(1)" };
    const std::vector<NoticeCase> cases = {
        { "removed from a group", "REMOVE_FROM_GROUP^42", kChats, "Buddies", {}, {}, buddies },
        { "added to a group", "ADDED_TO_GROUP^42", kChats, "Buddies", {}, {}, buddies },
        { "added, not on Buddies", "ADDED_TO_GROUP^42", kChats, "Requests" },
        { "new group message", "GROUP_MESSAGE_NEW^42", kChats, "Buddies", {}, {}, buddies },
        { "file message of a group", "REFRESH_FILE_MESSAGE^42", kChats, "Buddies", {}, {},
            buddies },
        { "file message, phone book", "REFRESH_FILE_MESSAGE^42", kChats, "Phonebook" },
        { "group message", "GROUP_MESSAGE^42", kChats, "Buddies" },
        { "group message tap", "GROUP_MESSAGE_TAP^42", kChats, "Buddies" },
        { "refresh message", "REFRESH_MESSAGE^ann@x.org^Ann", kChats, "Buddies", {}, {}, buddies },
        { "refresh shared notes, Buddies", "REFRESH_SHARED_NOTES", kChats, "Buddies", {}, {},
            buddies },
        { "refresh shared notes, Received", "REFRESH_SHARED_NOTES", kNotes, "Received", {},
            { "SHARED_NOTE" }, received },
        { "refresh shared notes, Sent", "REFRESH_SHARED_NOTES", kNotes, "Shared" },
        { "refresh shared notes, no list", "REFRESH_SHARED_NOTES", kNotes, "" },
        { "refresh contacts, Buddies", "REFRESH_CONTACTS", kChats, "Buddies", {}, buddyKinds,
            buddies },
        { "refresh contacts, Requests", "REFRESH_CONTACTS^x", kChats, "Requests", {},
            { "CONTACT_REQUEST" }, requests },
        { "refresh contacts, phone book", "REFRESH_CONTACTS", kChats, "Phonebook", {}, {}, phone },
        { "refresh contacts, notes view", "REFRESH_CONTACTS", kNotes, "Received" },
        { "invitation, Buddies", "REFRESH_CONTACTS_INVITATION", kChats, "Buddies" },
        { "invitation, Requests", "REFRESH_CONTACTS_INVITATION", kChats, "Requests", {},
            { "CONTACT_REQUEST" }, requests },
        { "invitation, phone book", "REFRESH_CONTACTS_INVITATION", kChats, "Phonebook", {}, {},
            phone },
        { "buddy request, notes view", "CONTACT_REQUEST", kNotes, "Received",
            { "chats", "action:Requests", "list:Requests", "empty" }, { "CONTACT_REQUEST" },
            requests },
        { "buddy request, Buddies", "CONTACT_REQUEST", kChats, "Buddies",
            { "action:Requests", "list:Requests", "empty" }, { "CONTACT_REQUEST" }, requests },
        { "buddy request with more", "CONTACT_REQUEST^x@y.org", kChats, "Buddies" },
        { "accepted", "CONTACT_REQUEST_ACCEPTED^bob@x.org^Bob", kChats, "Buddies", { chatBob } },
        { "message", "MESSAGE^bob@x.org^Bob", kNotes, "Received", { chatBob } },
        { "message without a name", "MESSAGE^bob@x.org", kChats, "Requests",
            { "push:UserChatView Mode= Type=bob@x.org Action= Option=" } },
        { "unfriend", "CONTACT_UNFRIEND^bob@x.org^Bob", kChats, "Phonebook", { chatBob } },
        { "refresh unfriend", "REFRESH_CONTACT_UNFRIEND^bob@x.org", kChats, "Buddies", {}, {},
            buddies },
        { "message, no address", "MESSAGE^bob^Bob", kChats, "Buddies" },
        { "message, path for address", "MESSAGE^../x@y.org^Bob", kChats, "Buddies" },
        { "message, no fields", "MESSAGE", kChats, "Buddies" },
        { "shared note, chats view", "RETRIEVE_SHARED_NOTE", kChats, "Requests",
            { "notesTabs", "notes" }, { "SHARED_NOTE" }, received },
        { "shared note, notes view", "RETRIEVE_SHARED_NOTE^x", kNotes, "Received",
            { "notesTabs", "list:Shared" }, {}, sent },
        { "open group", "OPEN_GROUP^42", kChats, "Buddies", { group42 } },
        { "open group, leading zeros", "OPEN_GROUP^0042", kNotes, "Received", { group42 } },
        { "open group, 19 digits", "OPEN_GROUP^1234567890123456789", kChats, "Buddies" },
        { "open group, sql", "OPEN_GROUP^1; DROP TABLE PhoneBook", kChats, "Buddies" },
        { "open group, none", "OPEN_GROUP", kChats, "Buddies" },
        // Words after field 0 never route.
        { "word in a later field", "PING^OPEN_GROUP^42", kChats, "Buddies" },
        { "chat text with a word", "CHAT^ann@x.org^see REFRESH_CONTACTS", kChats, "Phonebook" },
        { "name with a word", "NOTE^MESSAGE^bob@x.org^Bob", kChats, "Buddies" },
        { "nothing", "HELLO", kChats, "Buddies" },
    };
    // Mode and list are set anew for each case, since an earlier notice may have moved the host to
    // another view. The lists are compared exactly, so the order inside them counts: for a buddy
    // request the view changes first, then action and list, and the old rows are emptied last.
    for (const NoticeCase &c : cases) {
        SCOPED_TRACE(c.what);
        host.mode = c.mode;
        host.list = c.list;
        forget();
        push(c.text);
        EXPECT_EQ(host.log, c.host);
        EXPECT_EQ(clears(), c.clears);
        EXPECT_EQ(answerLog(), c.answers);
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(ShareCentralTrafficTest, NoticesThatSetTheAppState)
{
    // The link notice makes the model read the stored Dropbox entry, so one has to exist for the
    // flag to turn true.
    ASSERT_TRUE(ProtectedStorage::instance().write("DropboxInfo", "{}"));
    model.isLinkedToDropbox = false;
    push("DROPBOX_LINKED^1");
    EXPECT_FALSE(model.isLinkedToDropbox) << "only the whole text reads the link";
    push("DROPBOX_LINKED");
    EXPECT_TRUE(model.isLinkedToDropbox);

    model.isGpsOn = false;
    // The field after the first caret becomes the location and later fields are ignored. Receiving
    // a location also turns the GPS flag on, even when the name is missing and the location
    // becomes empty.
    push("LATEST_LOCATION_NAME^Office^x");
    EXPECT_EQ(model.strSelectedLocation, "Office");
    EXPECT_TRUE(model.isGpsOn);
    push("GPS_STATUS^OFF^x");
    EXPECT_TRUE(model.isGpsOn) << "an is-test compares the whole text";
    push("GPS_STATUS^OFF");
    EXPECT_FALSE(model.isGpsOn);
    push("LATEST_LOCATION_NAME");
    EXPECT_EQ(model.strSelectedLocation, "");
    EXPECT_TRUE(model.isGpsOn);
    EXPECT_TRUE(host.log.isEmpty());
    // This fixture's TearDown does not reset these three model fields, so the test does it here to
    // keep them from reaching later tests.
    model.isLinkedToDropbox = model.isGpsOn = false;
    model.strSelectedLocation.clear();
}

// While a merge runs, the notice is refused before the view or the tabs change; the user gets just
// the toast. TearDown resets the flag.
TEST_F(ShareCentralTrafficTest, SharedNoteNoticeWaitsForARunningMerge)
{
    model.isMergingShareDB = true;
    host.mode = kChats;
    host.list = "Buddies";
    push("RETRIEVE_SHARED_NOTE");
    EXPECT_EQ(toasts(), QStringList { SharedNoteDownload::MERGE_RUNNING });
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_TRUE(answers.isEmpty());
}

TEST_F(ShareCentralTrafficTest, OpenGroupStopsListenInBeforeTheChatOpens)
{
    QObject listenIn;
    // Writes into the host's own log, so that the unload event and the screen push land in one
    // sequence and their order can be compared.
    model.addEventListener(QString(AppModelEvent::UNLOAD_LISTEN_IN), &listenIn,
        [this](const AppModelEvent &) { host.log << "unloadListenIn"; });
    push("OPEN_GROUP^x42");
    EXPECT_TRUE(host.log.isEmpty()) << "a dropped text raises nothing";
    push("OPEN_GROUP^42");
    EXPECT_EQ(host.log,
        (QStringList { "unloadListenIn",
            "push:UserChatView Mode=GROUP Type=42 Action=GET_GROUP_INFO Option=GET_GROUP_INFO" }));
    // The model outlives this test, and the registered lambda refers to the test object, so the
    // listener has to be taken off before both are gone.
    model.removeEventListeners(&listenIn);
}

TEST_F(ShareCentralTrafficTest, ContainsTestsOfTheRouterReadFieldZero)
{
    // InWord looks for the word anywhere inside field 0, so GROUP_MESSAGE_NEW^1 matches. The text
    // before the first caret is all that is searched: "CHAT^MESSAGE" fails, and so does
    // "^MESSAGE", whose field 0 is empty.
    const PushRule rule { PushMatch::InWord, QLatin1StringView("MESSAGE"), PushEffect::None };
    EXPECT_TRUE(PushRouter::matches(rule, "MESSAGE"));
    EXPECT_TRUE(PushRouter::matches(rule, "GROUP_MESSAGE_NEW^1"));
    EXPECT_FALSE(PushRouter::matches(rule, "CHAT^MESSAGE"));
    EXPECT_FALSE(PushRouter::matches(rule, "^MESSAGE"));
}

// --- Leaving and the download ---

TEST_F(ShareCentralTrafficTest, LeavingDropsNoticesGatheringAndDownload)
{
    host.list = "Buddies";
    // SetUp left the app online with nothing loaded, so this call gathers and a reply handler is
    // waiting when the traffic is detached. In contrast to a user check, gathering is given up on
    // leaving: the later reply neither sets the loaded flag nor reads the table.
    traffic->loadPhonebookByTab(); // gathering
    traffic->detach();
    forget();
    push("CONTACT_REQUEST");
    reply("done");
    model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE));
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_FALSE(model.isPhonebookLoaded);
    EXPECT_FALSE(model.hasEventListener(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE)));
}

// Adds a shown stage with a placeholder screen, because a download popup needs an active screen as
// its owner. The IDs placed in the model are what the popup is expected to carry as its data.
class ShareCentralDownloadTest : public ShareCentralTrafficTest
{
protected:
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        ShareCentralTrafficTest::SetUp();
        stage = shownPhoneStage();
        ASSERT_TRUE(stage);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("SharedNoteView"); });
        QCoreApplication::processEvents();
        model.sharedID = "42";
        model.sharedNoteID = "N-7";
    }
    void TearDown() override
    {
        // The stage, with its screens and popups, is taken down before the base class clears the
        // model's popups and the database.
        stage.reset();
        model.sharedID.clear();
        model.sharedNoteID.clear();
        ShareCentralTrafficTest::TearDown();
    }
    // Raises the request as a listener on the model would hear it, then lets pending events run,
    // so that the popup's state is settled before it is examined.
    void askForDownload()
    {
        model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE));
        QCoreApplication::processEvents();
    }
};

TEST_F(ShareCentralDownloadTest, ARowsRequestOpensTheDownloadOverTheScreen)
{
    askForDownload();
    ASSERT_EQ(model.topPopupName(), "DownloadingSharedNotePopup");
    // The cast gives null for another kind of popup, and the assertion after it stops the test
    // before the pointer is used.
    auto *popup = qobject_cast<PlaceholderPopup *>(model.topPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(
        popup->data().toMap(), (QVariantMap { { "sharedID", "42" }, { "sharedNoteID", "N-7" } }));
    EXPECT_EQ(popup->owner(), stage->screens()->activeScreen());
    EXPECT_TRUE(popup->isModal());
}

TEST_F(ShareCentralDownloadTest, ARunningMergeRefusesTheDownload)
{
    // The same flag that holds back the shared-note notice also refuses the download, with the
    // same toast and without opening a popup.
    model.isMergingShareDB = true;
    askForDownload();
    EXPECT_FALSE(model.hasPopups());
    EXPECT_EQ(toasts(), QStringList { SharedNoteDownload::MERGE_RUNNING });
}

TEST_F(ShareCentralDownloadTest, AnotherListenerKeepsTheDownloadRequest)
{
    // The order matters: the first traffic must give up its listener, the other one registers, and
    // only then is a new traffic attached. Finding the event taken, it adds no handler of its own,
    // so the request is heard once and no popup opens.
    traffic.reset();
    QObject other;
    int heard = 0;
    model.addEventListener(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE), &other,
        [&](const AppModelEvent &) { ++heard; });
    traffic = std::make_unique<T>(host);
    traffic->attach(model.gcmLib);
    askForDownload();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(model.hasPopups());
    model.removeEventListeners(&other);
}

} // namespace
