/*
 * Drives UserChatTraffic through a recording screen and a native double, then checks the commands,
 * rows, toasts and screen calls that come out. A test opens a conversation on RecordingHost, sends
 * text or feeds in a native event, and compares the result with exact strings. Outgoing texts,
 * server replies and pushed notices all pass through the GCM wrapper held by the AppModel
 * singleton, so the fixture renews that wrapper before attaching the traffic to it and resets the
 * shared model fields afterwards. Database rows and waiting sends build up within a test, while
 * forget() empties the call records between steps.
 */
#include "com/views/UserChatTraffic.h"

#include "caret/CaretCodec.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/views/UserChatHost.h"
#include "storage/ProtectedStorage.h"
#include "storage/StorageLocations.h"
#include "support/SocialDbFixture.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace {

const QString kMe = "me@tovra.test";
const QString kAnn = "ann@x.org";
const QString kBob = "bob@x.org";

// The screen as the traffic sees it: its data, its status and input, and
// what it was asked to do, in order.
class RecordingHost : public ChatScreenHost
{
public:
    // Chooses the open conversation: Mode "GROUP" makes it a group with Type as its id, and
    // otherwise Type is the partner's address. Action holds the name or title.
    OptionDataClass data;
    // When false, a send is refused with NOT_A_FRIEND in a one-to-one chat and with NOT_A_MEMBER
    // in a group.
    bool active = true;
    QString input;
    QList<QVariantMap> rows;
    QStringList log;

    // Starting from a fresh OptionDataClass drops the "GROUP" mode and the picture name of an
    // earlier openGroup, so table cases can follow one another in any order. It writes nothing to
    // the log, unlike setChatData.
    void openBuddy(const QString &address, const QString &name)
    {
        data = OptionDataClass();
        data.Type = address;
        data.Action = name;
    }
    // The picture name set here shows up as the fourth part of later data entries, as in
    // "data:GROUP|42|Hikers|walk.jpg" after a rename, which proves that a rename keeps the
    // picture.
    void openGroup(const QString &id, const QString &title)
    {
        data = OptionDataClass();
        data.Mode = "GROUP";
        data.Type = id;
        data.Action = title;
        data.Option = "walk.jpg";
    }

    QList<QVariantMap> &chatRows() override { return rows; }
    bool isGroupChat() const override { return data.Mode == "GROUP"; }
    void setChatSelectionOn() override { log << "selectionOn"; }
    QString selectedChatText() const override { return {}; }
    void setSelectedChatText(const QString &) override { }
    void setCopyButtonShown(bool) override { }
    QWidget *popupOwner() override { return nullptr; }

    OptionDataClass chatData() const override { return data; }
    void setChatData(const OptionDataClass &d) override
    {
        data = d;
        log << QString("data:%1|%2|%3|%4").arg(d.Mode, d.Type, d.Action, d.Option);
    }
    bool userIsActiveStatus() const override { return active; }
    void setUserActiveStatus(bool a) override
    {
        active = a;
        log << QString("active:%1").arg(a);
    }
    // Clears the status without an "active:" entry, so the log tells this call apart from
    // setUserActiveStatus.
    void setPartnerUnfriended() override
    {
        active = false;
        log << "unfriended";
    }
    void setHeaderTexts(const QString &t, const QString &s) override
    {
        log << "header:" + t + "|" + s;
    }
    void setTitle(const QString &t) override { log << "title:" + t; }
    void applyPictureRule() override { log << "pictureRule"; }
    void clearHeaderPicture() override { log << "clearPicture"; }
    void showHeaderPictureFile(const QString &path) override { log << "picture:" + path; }
    void refreshStep() override { log << "refresh"; }
    void reloadFromNewest() override { log << "reload"; }
    void markRead() override { log << "markRead"; }
    void askStatus() override { log << "askStatus"; }
    void removeRows(const QList<int> &) override { }
    void clearRows() override { }
    void deselectRow(int) override { }
    bool isSelectionModeOn() const override { return false; }
    void setSelectionStateOff() override { }
    QString messageText() const override { return input; }
    // Leaves no log entry; tests see its effect in input. Clearing through clearMessageInput is
    // logged, so a successful send can be told from one that merely wrote an empty text back.
    void setMessageText(const QString &text) override { input = text; }
    void clearMessageInput() override
    {
        input.clear();
        log << "clearInput";
    }
    void clearFocus() override { }
    void closeMenus() override { log << "closeMenus"; }
    QWidget *menuButton() override { return nullptr; }
    QWidget *attachButton() override { return nullptr; }
    QWidget *headerButtonRow() override { return nullptr; }
    QWidget *overlayParent() override { return nullptr; }
    int headerBottom() const override { return 0; }
    void showWallpaper(const QString &) override { }
    void showBusyStrip(const QString &) override { }
    void hideBusyStrip() override { }
    void popScreen() override { log << "pop"; }
    void popAfterLayout() override { log << "popAfterLayout"; }
    void popToFirstAndPush(const QString &name, const QVariant &d) override
    {
        log << "firstAndPush:" + name + screenText(d);
    }
    void replaceWith(const QString &name, const QVariant &d) override
    {
        log << "replace:" + name + screenText(d);
    }
    void pushScreen(const QString &name, const QVariant &d) override
    {
        log << "push:" + name + screenText(d);
    }
    // Records the popup without building it, so callers get null and must manage without the
    // object. QVariantMap iterates in key order, which is why expected strings list the fields
    // alphabetically, such as itemType, labHead, labMessage.
    Popup *openPopup(const QString &name, const QVariant &d = {}) override
    {
        QStringList fields;
        const QVariantMap map = d.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            fields << it.key() + "=" + it.value().toString();
        log << "popup:" + name + "{" + fields.join(", ") + "}";
        return nullptr;
    }

    // Unpacks the screen's argument as an OptionDataClass. A variant holding some other type gives
    // a default-built one, so a wrong payload shows up as missing fields in the log rather than as
    // a crash.
    static QString screenText(const QVariant &d)
    {
        const auto o = d.value<OptionDataClass>();
        return QString(" %1|%2|%3|%4").arg(o.Mode, o.Type, o.Action, o.Option);
    }
};

// Runs the traffic against the fixture's database and native bridge. User, group and connection
// values are fixed here because the expected commands spell them out.
class UserChatTrafficTest : public SocialDbFixture
{
protected:
    // One instance is shared by the whole process, so whatever a test changes in it outlives the
    // test unless it is put back.
    AppModel &model = AppModel::getInstance();
    // Declared before traffic, which keeps a reference to it, so the host is destroyed after the
    // traffic.
    RecordingHost host;
    std::unique_ptr<UserChatTraffic> traffic;

    void SetUp() override
    {
        // The base fixture goes first, since the lines below already use the bridge and the
        // database.
        SocialDbFixture::SetUp();
        model.isMergingShareDB = false;
        model.bWIFIConnected = false;
        // Online is the default because an offline send is refused; tests of refusal switch this
        // off themselves.
        model.bNetConnected = true;
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = "Me";
        model.gcmRegisteredUserID = "7";
        model.gcmRegistrationID = "reg-1";
        model.sharedID = "55";
        model.sharedNoteID = "N-55";
        model.renewGcmLib(); // on this test's native double
        host.openBuddy(kAnn, "Ann");
        traffic = std::make_unique<UserChatTraffic>(host);
        // Has to follow renewGcmLib(): attaching earlier would leave the traffic listening on the
        // wrapper that was just replaced, and the bridge's events would not reach it.
        traffic->attach(model.gcmLib);
        // Group 42 is the one openGroup("42", ...) shows. Tests count the rows of its GRP_42 table
        // and read its BroadcastGroup entry by ServerGroupID.
        GroupDAO().createNewGroup(42, "Walkers", "GROUP", "walk.jpg", "7", "Me",
            QString(GroupDAO::NEW_GROUP_CREATED), QString(GroupDAO::INFO), "2026-03-01 20:15:00",
            {}, {}, {});
        // Drops whatever the set-up itself recorded, so a test starts with empty logs.
        forget();
    }

    void TearDown() override
    {
        // The traffic goes before the model is reset and the base fixture is taken down, while the
        // things it is attached to still exist.
        traffic.reset();
        // Objects given to deleteLater() are normally destroyed by the event loop. Sending those
        // events by hand destroys them now instead of during a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.isMergingShareDB = false;
        model.bWIFIConnected = model.bNetConnected = false;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        model.gcmRegisteredUserID.clear();
        model.gcmRegistrationID.clear();
        model.sharedID.clear();
        model.sharedNoteID.clear();
        model.strSelectedLocation.clear();
        model.isGpsOn = false;
        SocialDbFixture::TearDown();
    }

    // Returns the texts passed to one native function of the GCM context, in call order.
    QStringList gcmCalls(const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == function)
                out << call.text();
        return out;
    }
    // Puts all SendMessage texts before the GroupMessage ones, so the list is not in time order
    // when a test mixes both kinds. Counting over both also catches a text that was sent twice
    // through different functions.
    QStringList sent() const { return gcmCalls("SendMessage") + gcmCalls("GroupMessage"); }
    // Empties the records only. The open conversation, the input, the waiting sends and the
    // database rows stay as they are, so tests that need a clean start for those must arrange it.
    void forget()
    {
        bridge.clearCalls();
        answers.clear();
        host.log.clear();
    }
    // Server replies arrive as REGISTER events, pushed notices as RETRIEVE_NOTE. Tests check
    // results straight after either call, so both must be handled before notify returns.
    void reply(const QString &text) { bridge.notify("GCM", "REGISTER", text); }
    void push(const QString &text) { bridge.notify("GCM", "RETRIEVE_NOTE", text); }
    // Asks for any REGISTER listener on the wrapper, not for the traffic's own, so the answer says
    // something about the traffic only while nobody else listens.
    bool replyHandlerAttached() const { return model.gcmLib->hasEventListener(GCMEvent::REGISTER); }

    // Types the text and presses Send.
    void send(const QString &text)
    {
        host.input = text;
        traffic->sendClicked();
    }
    // Reads the server's id for a one-to-one row. It is 0 after the send and changes only when a
    // valid MESSAGE_SENT reply is matched to that row.
    QVariant shareIdOf(const QString &rowID)
    {
        return alertScalar("SELECT ShareID FROM ShareHistory WHERE ShareHistoryID = ?", { rowID });
    }
    QString lastMessageOf42()
    {
        return alertScalar("SELECT LastMessage FROM BroadcastGroup WHERE ServerGroupID = 42")
            .toString();
    }
};

// --- Sending ---

TEST_F(UserChatTrafficTest, SendWritesTheRowThenHandsOverTheExactCommand)
{
    // The encoded form of a caret typed by the user. Taking it from the codec keeps the expected
    // commands right whatever that form is.
    const QString hat = CaretCodec::userField("^");
    struct Case
    {
        const char *what;
        bool group;
        QString typed;
        QString name; // the partner's name or the group's title
        QString command;
        QString stored; // the row's text
    };
    // Commands are fields split by carets, so a raw caret in user text would shift everything
    // behind it. The one-to-one command has nine fields; "a^b" and "An^n" sent unencoded would
    // make it eleven. The rows keep the plain text, hence command and stored differ. Group
    // commands end in a caret here because the new row's GMID is appended at the comparison, and
    // words such as NOTE_ID are expected literally.
    const std::vector<Case> cases = {
        { "one-to-one", false, "  Hello there ", "Ann",
            "0^me@tovra.test^Me^ann@x.org^7^Hello there^Ann^reg-1^MESSAGE", "Hello there" },
        { "one-to-one, carets keep the positions", false, "a^b", "An^n",
            QString("0^me@tovra.test^Me^ann@x.org^7^a%1b^An%1n^reg-1^MESSAGE").arg(hat), "a^b" },
        { "group", true, "Hi all", "Walkers",
            "SEND_GROUP_MESSAGE^42^Hi all^7^me@tovra.test^Me^reg-1^GROUP_MESSAGE^TEXT^NOTE_ID^"
            "NOTE_TITLE^DB_NAME^FILE_NAME^FILE_PATH^FILE_SIZE^Walkers^",
            "Hi all" },
        { "group, carets keep the positions", true, "x^y", "Wal^kers",
            QString("SEND_GROUP_MESSAGE^42^x%1y^7^me@tovra.test^Me^reg-1^GROUP_MESSAGE^TEXT^"
                    "NOTE_ID^NOTE_TITLE^DB_NAME^FILE_NAME^FILE_PATH^FILE_SIZE^Wal%1kers^")
                .arg(hat),
            "x^y" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.group)
            host.openGroup("42", c.name);
        else
            host.openBuddy(kAnn, c.name);
        forget();
        // Rows of earlier cases remain, so the check is for exactly one more row than before, not
        // for a total.
        const int before = c.group ? alertScalar("SELECT count(*) FROM GRP_42").toInt()
                                   : alertScalar("SELECT count(*) FROM ShareHistory").toInt();

        send(c.typed);

        const QStringList commands = sent();
        // Stops here on a wrong count, since commands[0] is read below.
        ASSERT_EQ(commands.size(), 1);
        EXPECT_EQ(traffic->txtToSend(), c.stored);
        EXPECT_EQ(host.input, "");
        EXPECT_TRUE(host.log.contains("clearInput"));
        if (c.group) {
            // The highest rowid comes first, so row[0] is the message just written and row.size()
            // is the table's full count.
            const auto row = alertQuery(
                "SELECT GMID, Message, MessageType, ShareType FROM GRP_42 ORDER BY rowid DESC");
            ASSERT_EQ(row.size(), before + 1);
            EXPECT_EQ(row[0]["Message"].toString(), c.stored);
            EXPECT_EQ(row[0]["MessageType"].toString(), "TEXT");
            EXPECT_EQ(row[0]["ShareType"].toString(), "TEXT");
            // The command names the row written before it.
            ASSERT_FALSE(row[0]["GMID"].toString().isEmpty());
            EXPECT_EQ(commands[0], c.command + row[0]["GMID"].toString());
        } else {
            const auto row = alertQuery("SELECT ShareHistoryID, ShareID, NoteTitle, ToEmailID, "
                                        "FriendsName, NotificationType, ShareType "
                                        "FROM ShareHistory ORDER BY rowid DESC");
            ASSERT_EQ(row.size(), before + 1);
            EXPECT_EQ(row[0]["NoteTitle"].toString(), c.stored);
            EXPECT_EQ(row[0]["ToEmailID"].toString(), kAnn);
            EXPECT_EQ(row[0]["FriendsName"].toString(), c.name);
            EXPECT_EQ(row[0]["NotificationType"].toString(), "MESSAGE");
            EXPECT_EQ(row[0]["ShareType"].toString(), "SHARED");
            // No share id exists until the server replies, and no reply is given in this test.
            EXPECT_EQ(row[0]["ShareID"].toInt(), 0);
            EXPECT_EQ(commands[0], c.command);
            // Earlier one-to-one cases were never answered and still wait, so the new row is the
            // last entry and not the only one.
            EXPECT_EQ(traffic->awaitedSends().last(), row[0]["ShareHistoryID"].toString());
        }
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(UserChatTrafficTest, RefusedSendsStoreAndSendNothing)
{
    struct Case
    {
        const char *what;
        bool group;
        bool active;
        bool online;
        QString typed;
        QLatin1StringView toast;
        QString kept; // what the input then holds
    };
    // The kept column shows the order of the checks. A refused buddy keeps " hi " with its spaces,
    // so status is tested before the text is read. Offline turns "  hi\n" into "hi", so trimming
    // and the empty test come before the connection test, and the trimmed text is written back for
    // another try.
    const std::vector<Case> cases = {
        { "not a buddy", false, false, true, " hi ", UserChatTraffic::NOT_A_FRIEND, " hi " },
        { "no more a member", true, false, true, "hi", UserChatTraffic::NOT_A_MEMBER, "hi" },
        { "empty", false, true, true, "", UserChatTraffic::EMPTY_TEXT, "" },
        { "spaces only", true, true, true, " \n\t ", UserChatTraffic::EMPTY_TEXT, "" },
        { "offline", false, true, false, "  hi\n", UserChatTraffic::OFFLINE, "hi" },
        { "offline, group", true, true, false, "hi", UserChatTraffic::OFFLINE, "hi" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.group)
            host.openGroup("42", "Walkers");
        else
            host.openBuddy(kAnn, "Ann");
        host.active = c.active;
        model.bNetConnected = c.online;
        // Adding up both tables also catches a row written to the wrong one.
        const int rowsBefore = alertScalar("SELECT count(*) FROM ShareHistory").toInt()
            + alertScalar("SELECT count(*) FROM GRP_42").toInt();
        forget();

        send(c.typed);

        EXPECT_EQ(toasts(), QStringList { QString(c.toast) });
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(host.input, c.kept) << "the typed text stays, trimmed once read";
        EXPECT_EQ(alertScalar("SELECT count(*) FROM ShareHistory").toInt()
                + alertScalar("SELECT count(*) FROM GRP_42").toInt(),
            rowsBefore);
        EXPECT_TRUE(traffic->awaitedSends().isEmpty());
        // A refused send must not start listening, or a reply meant for someone else would be
        // taken by the traffic.
        EXPECT_FALSE(replyHandlerAttached());
    }
}

TEST_F(UserChatTrafficTest, RepliesAreTestedInOrder)
{
    struct Case
    {
        const char *what;
        QString reply;
        QStringList toasts;
        QVariant shareID; // one-to-one: what the row holds afterwards
        // True when the text must leave the send waiting and the handler attached.
        bool stillWaiting = false;
    };
    const QString noConnection(UserChatTraffic::NO_DATA_CONNECTION);
    const QString networkError(UserChatTraffic::NETWORK_ERROR);
    // Every text here except progress ends the wait, even one that is not understood. A share id
    // of 0 means the row was left alone: "7x" and "-3" are rejected whole, where a lenient parse
    // would have stored 7. "ERROR^MESSAGE_SENT^5" gives the error toast and stores nothing, which
    // fixes the order of the two tests.
    const std::vector<Case> cases = {
        { "no connection", "NO_INTERNET_CONNECTION", { noConnection }, 0 },
        { "no connection is a whole-text test", "NO_INTERNET_CONNECTION^1", {}, 0 },
        { "error", "SERVER_ERROR", { networkError }, 0 },
        { "an error before the share id", "ERROR^MESSAGE_SENT^5", { networkError }, 0 },
        { "sent", "MESSAGE_SENT^77", {}, 77 },
        { "sent, more fields", "MESSAGE_SENT^78^x", {}, 78 },
        { "sent, id not a number", "MESSAGE_SENT^7x", {}, 0 },
        { "sent, negative id", "MESSAGE_SENT^-3", {}, 0 },
        { "sent, no id", "MESSAGE_SENT", {}, 0 },
        { "other reply", "DONE^5", {}, 0 },
        { "progress is no reply", "TRANSFER_PROGRESS^40", {}, 0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        send("hello");
        const QStringList waiting = traffic->awaitedSends();
        // Holds for each case only because the one before it ended its wait.
        ASSERT_EQ(waiting.size(), 1);
        forget();

        reply(c.reply);

        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(shareIdOf(waiting[0]).toInt(), c.shareID.toInt());
        EXPECT_EQ(traffic->awaitedSends(), c.stillWaiting ? waiting : QStringList());
        EXPECT_EQ(replyHandlerAttached(), c.stillWaiting);
        // Ends the wait that a progress text leaves open; a case added after it would otherwise
        // find two sends waiting.
        if (c.stillWaiting)
            reply("MESSAGE_SENT^1");
    }
}

TEST_F(UserChatTrafficTest, GroupReplyStoresTheSentTextAsTheLastMessage)
{
    host.openGroup("42", "Walkers");
    send("Morning");
    reply("SERVER_ERROR");
    // Also shows that sending alone does not touch LastMessage: the text was sent, yet only a
    // successful reply may store it.
    EXPECT_NE(lastMessageOf42(), "Morning") << "an error stores nothing";

    send("Evening");
    // The reply carries an id and the group but not the text, so "Evening" has to come from what
    // was remembered at the send.
    reply("MESSAGE_SENT^9^42^x");
    EXPECT_EQ(lastMessageOf42(), "Evening");
    const auto group = alertQuery("SELECT LastMessageType, LastMessageBy, ShareType "
                                  "FROM BroadcastGroup WHERE ServerGroupID = 42");
    ASSERT_EQ(group.size(), 1);
    EXPECT_EQ(group[0]["LastMessageType"].toString(), "MESSAGE");
    EXPECT_EQ(group[0]["LastMessageBy"].toString(), "Me");
    EXPECT_EQ(group[0]["ShareType"].toString(), "SENT");
}

// Replies carry nothing that names the row, so they are matched to sends by order: the oldest
// waiting send takes the next final reply.
TEST_F(UserChatTrafficTest, OverlappingSendsEachGetTheirOwnReply)
{
    send("first");
    send("second");
    const QStringList rows = traffic->awaitedSends();
    ASSERT_EQ(rows.size(), 2);
    // The model remembers only the latest row. Storing a reply under ChatMessageID would give 101
    // to the second message instead of the first.
    EXPECT_EQ(model.ChatMessageID, rows[1]);

    reply("MESSAGE_SENT^101");
    EXPECT_EQ(shareIdOf(rows[0]).toInt(), 101);
    EXPECT_EQ(shareIdOf(rows[1]).toInt(), 0);
    EXPECT_EQ(traffic->awaitedSends(), QStringList { rows[1] });
    EXPECT_TRUE(replyHandlerAttached()) << "the second send still waits";

    // Progress must not use up a place in the queue, or 102 would find nothing waiting.
    reply("TRANSFER_PROGRESS^50");
    EXPECT_EQ(traffic->awaitedSends(), QStringList { rows[1] });

    reply("MESSAGE_SENT^102");
    EXPECT_EQ(shareIdOf(rows[0]).toInt(), 101);
    EXPECT_EQ(shareIdOf(rows[1]).toInt(), 102);
    EXPECT_TRUE(traffic->awaitedSends().isEmpty());
    EXPECT_FALSE(replyHandlerAttached());

    // A failed first send leaves the second's reply to the second row.
    send("third");
    send("fourth");
    const QStringList next = traffic->awaitedSends();
    // A failure counts as the first send's reply and removes it from the queue. If it stayed, 104
    // would land on the third message's row.
    reply("NO_INTERNET_CONNECTION");
    reply("MESSAGE_SENT^104");
    EXPECT_EQ(shareIdOf(next[0]).toInt(), 0);
    EXPECT_EQ(shareIdOf(next[1]).toInt(), 104);
}

TEST_F(UserChatTrafficTest, OverlappingGroupSendsStoreEachSendsText)
{
    host.openGroup("42", "Walkers");
    send("one");
    send("two");
    ASSERT_EQ(traffic->awaitedSends().size(), 2);
    reply("MESSAGE_SENT^1");
    EXPECT_EQ(lastMessageOf42(), "one");
    // By the time the first reply comes, txtToSend() already holds "two", so the text to store has
    // to be kept with each waiting send.
    EXPECT_EQ(traffic->txtToSend(), "two");
    reply("MESSAGE_SENT^2");
    EXPECT_EQ(lastMessageOf42(), "two");
    EXPECT_FALSE(replyHandlerAttached());

    // A reply due to the group comes after the switch to a buddy.
    send("three");
    // Switches the screen from the group to Bob while "three" is unanswered. The reply must still
    // update group 42, so a waiting send has to know its own group and not ask the host for the
    // open one.
    push("MESSAGE^bob@x.org^Bob");
    ASSERT_FALSE(host.isGroupChat());
    reply("MESSAGE_SENT^3");
    EXPECT_EQ(lastMessageOf42(), "three");
}

TEST_F(UserChatTrafficTest, AnotherWaitingHandlerTakesTheReplyAndLeavingDropsTheWait)
{
    // Someone else waits on the wrapper: the text still goes, unawaited.
    QObject other;
    QStringList otherHeard;
    // Registered before the send, so the traffic finds REGISTER already taken and does not add a
    // handler of its own.
    model.gcmLib->addEventListener(
        GCMEvent::REGISTER, &other, [&](const GCMEvent &e) { otherHeard << e.data; });
    send("hello");
    EXPECT_EQ(sent().size(), 1);
    EXPECT_TRUE(traffic->awaitedSends().isEmpty());
    // With nothing waiting, awaitedSends() cannot name the row, so the id comes from the model.
    const QString row = model.ChatMessageID;
    reply("MESSAGE_SENT^5");
    EXPECT_EQ(otherHeard, QStringList { "MESSAGE_SENT^5" });
    EXPECT_EQ(shareIdOf(row).toInt(), 0);
    // Frees REGISTER again. Without this the next send would go unawaited too, and
    // replyHandlerAttached() would report the other listener.
    model.gcmLib->removeEventListeners(&other);

    // Leaving takes the handler off; a late reply stores nothing.
    send("bye");
    const QString late = model.ChatMessageID;
    ASSERT_TRUE(replyHandlerAttached());
    traffic->detach();
    EXPECT_FALSE(replyHandlerAttached());
    EXPECT_TRUE(traffic->awaitedSends().isEmpty());
    reply("MESSAGE_SENT^6");
    EXPECT_EQ(shareIdOf(late).toInt(), 0);
}

// --- Pushed notices ---

struct NoticeCase
{
    const char *what;
    bool group; // the open conversation: group 42 "Walkers", else Ann
    QString text;
    // The exact host log expected, in order; an empty list means the notice must leave the screen
    // alone.
    QStringList host;
};

TEST_F(UserChatTrafficTest, PushedNoticesFollowTheTableInOrder)
{
    const QString toBob = "data:|bob@x.org|Bob|";
    // A change of partner rebuilds the screen: the old picture is cleared, the rows are reloaded
    // from the newest and the status is asked again. A notice from the partner already open does
    // only a refresh.
    const QStringList switchToBob = { toBob, "header:Bob|bob@x.org", "clearPicture", "pictureRule",
        "markRead", "reload", "askStatus" };
    // Opening a group from a notice gives only its id, so the name and picture fields both carry
    // GET_GROUP_INFO in place of real values.
    const QString group77 = "replace:UserChatView GROUP|77|GET_GROUP_INFO|GET_GROUP_INFO";
    const QStringList refreshGroup = { "refresh", "markRead" };
    const QString buddyRequests = "firstAndPush:SharedNoteView SHOW_CONTACTS||Buddy Requests|";
    const QString sharedNotes = "firstAndPush:SharedNoteView SHARED_NOTES|||";
    // 250 letters plus the six of "@x.org" make 256 characters, a well-formed address that must be
    // refused for its length alone.
    const QString longAddress = QString(250, 'a') + "@x.org";

    // Field 0 picks the notice and the later fields are checked before use. Group ids compare as
    // numbers, so "042" is group 42 and "0077" opens 77, but "12a" and a 19-digit id are ignored,
    // even though the latter's value is 42. REMOVE_FROM_GROUP asks the status only for user 7, who
    // is this user. CONTACT_REQUEST must match as a whole text, and REFRESH_CONTACT_UNFRIEND_SELF
    // with an extra field is treated as the partner's notice.
    const std::vector<NoticeCase> cases = {
        // Group notices: this group only (its id as an integer).
        { "group name", true, "GROUP_NAME_CHANGED^42^Hikers",
            { "data:GROUP|42|Hikers|walk.jpg", "title:Hikers" } },
        { "group name, leading zero", true, "GROUP_NAME_CHANGED^042^Hikers",
            { "data:GROUP|42|Hikers|walk.jpg", "title:Hikers" } },
        { "group name, other group", true, "GROUP_NAME_CHANGED^43^Hikers", {} },
        { "group name, one-to-one", false, "GROUP_NAME_CHANGED^42^Hikers", {} },
        { "group name, no title", true, "GROUP_NAME_CHANGED^42", {} },
        { "group tap", true, "GROUP_MESSAGE_TAP^42", refreshGroup },
        { "group tap, other group", true, "GROUP_MESSAGE_TAP^77", { group77 } },
        { "group tap, one-to-one", false, "GROUP_MESSAGE_TAP^77", { group77 } },
        { "group tap, id not digits", true, "GROUP_MESSAGE_TAP^12a", {} },
        { "group message", true, "GROUP_MESSAGE^42^Ann^hi", refreshGroup },
        { "new group message", true, "GROUP_MESSAGE_NEW^42", refreshGroup },
        { "file message", true, "REFRESH_FILE_MESSAGE^42", refreshGroup },
        { "file message, one-to-one", false, "REFRESH_FILE_MESSAGE^ann@x.org", {} },
        { "group message, other group", true, "GROUP_MESSAGE^43", {} },
        { "group message, 19 digits", true, "GROUP_MESSAGE^0000000000000000042", {} },
        { "group message, no id", true, "GROUP_MESSAGE", {} },
        { "member removed", true, "REMOVE_FROM_GROUP^42^9", refreshGroup },
        { "this user removed", true, "REMOVE_FROM_GROUP^42^7",
            { "refresh", "markRead", "askStatus" } },
        { "this user added", true, "ADDED_TO_GROUP^42^7", { "refresh", "markRead", "askStatus" } },
        { "added, no user id", true, "ADDED_TO_GROUP^42", {} },
        { "added to another group", true, "NEW_USER_ADDED_TO_GROUP^43^7", {} },
        { "open group", false, "OPEN_GROUP^77", { group77 } },
        { "open group, this group", true, "OPEN_GROUP^0077", { group77 } },
        { "open group, sql", true, "OPEN_GROUP^1; DROP TABLE x", {} },
        // Notices of the open partner.
        { "refresh message", false, "REFRESH_MESSAGE^ann@x.org", { "refresh", "markRead" } },
        { "refresh message, other buddy", false, "REFRESH_MESSAGE^bob@x.org", {} },
        { "refresh message, group", true, "REFRESH_MESSAGE^ann@x.org", {} },
        { "refresh shared notes", false, "REFRESH_SHARED_NOTES^ann@x.org", { "refresh" } },
        { "refresh contacts", false, "REFRESH_CONTACTS^ann@x.org",
            { "askStatus", "refresh", "markRead" } },
        { "invitation", false, "REFRESH_CONTACTS_INVITATION^ann@x.org",
            { "askStatus", "refresh", "markRead" } },
        { "refresh contacts, no address", false, "REFRESH_CONTACTS", {} },
        { "partner unfriended", false, "REFRESH_CONTACT_UNFRIEND^ann@x.org",
            { "closeMenus", "unfriended", "refresh", "markRead" } },
        { "other buddy unfriended", false, "REFRESH_CONTACT_UNFRIEND^bob@x.org", { "closeMenus" } },
        { "unfriended by self", true, "REFRESH_CONTACT_UNFRIEND_SELF", { "closeMenus", "pop" } },
        { "self with a field", false, "REFRESH_CONTACT_UNFRIEND_SELF^ann@x.org",
            { "closeMenus", "unfriended", "refresh", "markRead" } },
        // Buddy notices: the open partner, or a switch that asks the status.
        { "message, open partner", false, "MESSAGE^ann@x.org^Annie",
            { "data:|ann@x.org|Annie|", "header:Annie|ann@x.org", "pictureRule", "refresh",
                "markRead" } },
        { "message, other buddy", false, "MESSAGE^bob@x.org^Bob", switchToBob },
        { "message while a group is open", true, "MESSAGE^bob@x.org^Bob", switchToBob },
        { "message, no name", false, "MESSAGE^bob@x.org", {} },
        { "message, no address", false, "MESSAGE^bob^Bob", {} },
        { "message, path for address", false, "MESSAGE^../b@x.org^Bob", {} },
        { "message, address too long", false, "MESSAGE^" + longAddress + "^Bob", {} },
        { "accepted, other buddy", false, "CONTACT_REQUEST_ACCEPTED^bob@x.org^Bob",
            QStringList { "closeMenus" } + switchToBob },
        { "accepted, open partner", false, "CONTACT_REQUEST_ACCEPTED^ann@x.org^Ann",
            { "closeMenus", "data:|ann@x.org|Ann|", "header:Ann|ann@x.org", "clearPicture",
                "pictureRule", "markRead", "reload", "askStatus" } },
        { "unfriend, other buddy", true, "CONTACT_UNFRIEND^bob@x.org^Bob",
            QStringList { "closeMenus" } + switchToBob },
        { "unfriend, open partner", false, "CONTACT_UNFRIEND^ann@x.org^Ann",
            { "closeMenus", "data:|ann@x.org|Ann|", "header:Ann|ann@x.org", "pictureRule",
                "refresh", "markRead" } },
        // Navigation.
        { "buddy request", true, "CONTACT_REQUEST", { buddyRequests } },
        { "buddy request is a whole-text test", false, "CONTACT_REQUEST^x", {} },
        { "shared note", false, "RETRIEVE_SHARED_NOTE^5", { sharedNotes } },
        // Words only count in field 0.
        { "word in the chat text", false, "CHAT^ann@x.org^see OPEN_GROUP^42", {} },
        { "word in a later field", true, "PING^GROUP_MESSAGE^42", {} },
        { "word after an address", false, "SHARED^bob@x.org^MESSAGE", {} },
        { "ignored notice", false, "FRIEND_PROFILE_CHANGED^ann@x.org", {} },
        { "location reached", false, "LOCATION_REACHED^1^2", {} },
        { "empty", false, "", {} },
    };
    for (const NoticeCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Reopened for each case because many notices change the conversation, for instance from
        // group 42 to Bob.
        if (c.group)
            host.openGroup("42", "Walkers");
        else
            host.openBuddy(kAnn, "Ann");
        // The unfriend cases leave this false, so it is set again for the next one.
        host.active = true;
        forget();
        push(c.text);
        // Comparing the whole list checks the order of the calls and rejects any extra one.
        EXPECT_EQ(host.log, c.host);
        EXPECT_TRUE(toasts().isEmpty());
    }
}

TEST_F(UserChatTrafficTest, NoticesThatSetTheAppState)
{
    // The stored entry is what the DROPBOX_LINKED notice finds; the notice itself carries no link
    // data.
    ASSERT_TRUE(ProtectedStorage::instance().write("DropboxInfo", "{}"));
    model.isLinkedToDropbox = false;
    push("DROPBOX_LINKED^1");
    EXPECT_FALSE(model.isLinkedToDropbox) << "only the whole text reads the link";
    push("DROPBOX_LINKED");
    EXPECT_TRUE(model.isLinkedToDropbox);
    // TearDown does not reset this flag, so the test puts it back itself.
    model.isLinkedToDropbox = false;

    model.isGpsOn = false;
    // Receiving a place name also marks GPS as on, which is why the flag starts false above.
    push("LATEST_LOCATION_NAME^Office");
    EXPECT_EQ(model.strSelectedLocation, "Office");
    EXPECT_TRUE(model.isGpsOn);
    push("GPS_STATUS^OFF^x");
    EXPECT_TRUE(model.isGpsOn) << "an is-test compares the whole text";
    push("GPS_STATUS^OFF");
    EXPECT_FALSE(model.isGpsOn);
    push("LATEST_LOCATION_NAME");
    EXPECT_EQ(model.strSelectedLocation, "Office") << "a short notice is ignored";

    // While a merge runs, a shared-note notice must give the toast and must not open the notes
    // screen.
    model.isMergingShareDB = true;
    push("RETRIEVE_SHARED_NOTE");
    EXPECT_EQ(toasts(), QStringList { QString(UserChatTraffic::MERGE_RUNNING) });
    // The log was not cleared since the start, so this also proves that the earlier notices made
    // no logged screen call.
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(UserChatTrafficTest, GroupPictureNoticeShowsTheFetchedFileOfASafeName)
{
    const QString folder = StorageLocations::externalMediaFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The fetched file carries a "temp_" prefix that the notice leaves out: "new.jpg" in the
    // notice is looked up as temp_new.jpg in this folder.
    QFile file(QDir(folder).filePath("temp_new.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case
    {
        const char *what;
        QString text;
        QStringList host;
    };
    // A plain name is stored in the chat data even when its file is absent, and the picture is
    // then shown with an empty path. A name with a path in it is not stored at all, so the data
    // entry is missing and only the empty picture call remains.
    const std::vector<Case> cases = {
        { "fetched", "GROUP_PROFILE_CHANGED^42^new.jpg",
            { "data:GROUP|42|Walkers|new.jpg", "picture:" + file.fileName() } },
        { "not there (yet)", "GROUP_PROFILE_CHANGED^42^gone.jpg",
            { "data:GROUP|42|Walkers|gone.jpg", "picture:" } },
        { "a path", "GROUP_PROFILE_CHANGED^42^../new.jpg", { "picture:" } },
        { "other group", "GROUP_PROFILE_CHANGED^43^new.jpg", {} },
        { "no name", "GROUP_PROFILE_CHANGED^42", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts walk.jpg back, so a picture name in the log can only come from the case's own
        // notice.
        host.openGroup("42", "Walkers");
        forget();
        push(c.text);
        EXPECT_EQ(host.log, c.host);
    }
}

// --- Shared notes and attachments ---

TEST_F(UserChatTrafficTest, SharedNoteDownloadsOpenTheirPopupsUnlessAMergeRuns)
{
    // The popup's two ids come from the model fields filled in SetUp, as the event carries none.
    model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE));
    EXPECT_EQ(host.log,
        QStringList { "popup:DownloadingSharedNotePopup{sharedID=55, sharedNoteID=N-55}" });

    forget();
    model.isMergingShareDB = true;
    model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE));
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_EQ(toasts(), QStringList { QString(UserChatTraffic::MERGE_RUNNING) });

    forget();
    // The merge flag is still set from above, and the question opens all the same: only the
    // download event is held back by a merge.
    traffic->offerDeletedNoteDownload();
    EXPECT_EQ(host.log,
        QStringList { "popup:AlertPopup{itemType=DOWNLOAD_DELETED_SHARED_NOTE, labHead=Download "
                      "Shared Note, labMessage=This note may have been deleted..\nDo you want to "
                      "download it ..??}" });

    forget();
    traffic->detach();
    // Switched off first, so the empty log below is the work of detach() and not of the merge
    // check.
    model.isMergingShareDB = false;
    model.dispatchEvent(QString(AppModelEvent::DOWNLOAD_UNRETRIEVED_NOTE));
    EXPECT_TRUE(host.log.isEmpty()) << "gone with the screen";
}

TEST_F(UserChatTrafficTest, ShowAttachmentRefreshesTheBubblesThenShowsByKind)
{
    const QString external = StorageLocations::externalMediaFolder();
    const QString internal = StorageLocations::internalMediaFolder();
    ASSERT_TRUE(QDir().mkpath(external));
    // All five files exist in the external folder only. "a^b.pdf" is among them so that its
    // refusal below cannot be put down to a missing file.
    for (const char *name : { "pic.jpg", "clip.mp4", "memo.3gp", "doc.pdf", "a^b.pdf" }) {
        QFile file(QDir(external).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QObject watcher;
    // Writes into the host's log, which places the bubble refresh and the popup in one sequence
    // and lets the test check which came first.
    model.addEventListener(QString(AppModelEvent::REFRESH_CHAT_MEDIA), &watcher,
        [&](const AppModelEvent &) { host.log << "RefreshChatMedia"; });

    // Builds the expected entry with the display popup's own path conversion, so the test compares
    // which file was chosen and not how its address is written.
    const auto viewer = [](const QString &path) {
        return "popup:PicDisplayPopup{isSinglePicView=true, picPath="
            + PicDisplayPopup::sourceForPath(path) + "}";
    };
    struct Case
    {
        const char *what;
        QString kind;
        QString name;
        QStringList host;
        QString native = {}; // "context function text"; none: no native call
    };
    // The refresh comes first and happens even when nothing can be shown. A picture missing from
    // the external folder opens with its internal path, while a missing voice file makes no native
    // call. OpenPDF gets the name and kind joined by a caret, "doc.pdf^FILE", so a name with a
    // caret would split wrongly and is refused. Names containing "../" are refused for pictures
    // and videos alike.
    const std::vector<Case> cases = {
        { "picture", "PICTURE", "pic.jpg",
            { "RefreshChatMedia", viewer(QDir(external).filePath("pic.jpg")) } },
        { "picture not on the device", "PICTURE", "none.jpg",
            { "RefreshChatMedia", viewer(QDir(internal).filePath("none.jpg")) } },
        { "video", "VIDEO", "clip.mp4", { "RefreshChatMedia" }, "Camera playVideo clip.mp4" },
        { "voice", "VOICE", "memo.3gp", { "RefreshChatMedia" }, "Camera playAudio memo.3gp" },
        { "file", "FILE", "doc.pdf", { "RefreshChatMedia" }, "OpenPDF openFile doc.pdf^FILE" },
        { "voice not on the device", "VOICE", "none.3gp", { "RefreshChatMedia" } },
        { "a caret in the name", "FILE", "a^b.pdf", { "RefreshChatMedia" } },
        { "a path", "PICTURE", "../pic.jpg", { "RefreshChatMedia" } },
        { "a path to play", "VIDEO", "../tovra/clip.mp4", { "RefreshChatMedia" } },
        { "no name", "VOICE", "", { "RefreshChatMedia" } },
        { "other kind", "NOTE", "doc.pdf", { "RefreshChatMedia" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        forget();
        OptionDataClass data;
        data.Action = "SHOW_ATTACHMENT_ITEM";
        data.Mode = c.kind;
        data.FileName = c.name;
        traffic->showAttachment(data);
        EXPECT_EQ(host.log, c.host);
        QStringList native;
        // Gathers only the calls that play or open something, so other calls in these contexts do
        // not disturb the comparison.
        for (const QString &context : { QStringLiteral("Camera"), QStringLiteral("OpenPDF") })
            for (const auto &call : bridge.callsTo(context))
                if (QStringList { "playVideo", "playAudio", "openFile" }.contains(call.function))
                    native << context + " " + call.function + " " + call.text();
        // With an empty native text, the list must be empty as well; otherwise exactly one call is
        // allowed.
        EXPECT_EQ(native, c.native.isEmpty() ? QStringList() : QStringList { c.native });
    }
}

} // namespace
