/*
 * Exercises the pop-up that sends, accepts or declines buddy requests and invites people by mail,
 * from the button tap to the rows it leaves in the alert database. A test opens it by name in one
 * of its modes, taps the mode's button, feeds the server's reply through the test bridge and then
 * reads the tables, notices and events. Success closes the pop-up, while a failure leaves it ready
 * for another try. The wrapper for push messages is shared and serves one waiting request at a
 * time, so a test that leaves a message unanswered has to renew it before the next one.
 */
#include "com/components/popups/GCM_Share/AddInviteUserPopup.h"

#include "com/TOVRA.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "network/NetworkChangeNotice.h"
#include "support/HomeStandIn.h"
#include "support/SocialDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

using Popup_ = AddInviteUserPopup;

const QString ME = QStringLiteral("me@example.org");
const QString BOB = QStringLiteral("bob@example.org");
// An outsider to the exchange: her rows are there to show that handling Bob's request leaves other
// people's alone.
const QString CAROL = QStringLiteral("carol@example.org");

// Every named control; what a mode shows is read off this list.
const QStringList kControls { "labHead", "labMsg", "grpSendReq", "txtArea", "btnHg", "btnAction",
    "labFrm", "reqTxtInputName", "reqTxtInputEmail", "reqTxtInput", "grpAccReq", "reqTxtArea",
    "btnHgReq", "btnActionReq", "inviteTxtInput", "labMsg2", "grpInvite", "inviteTxtArea",
    "btnHgInvite", "btnActionInvite", "hgLoading" };

// The pop-up as the app opens it: registered by the application object,
// opened by name over a home stand-in on a stage bound to the pop-up stack,
// on a real alert database, with Me signed in.
class AddInviteUserPopupTest : public SocialDbFixture
{
protected:
    // Signs the user in, builds the stage and starts the application object on it. The user id
    // "77" and the registration id "REG-1" are set to recognisable values because both travel in
    // each message that is compared later.
    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.gcmRegisteredEmailID = ME;
        model.gcmRegisteredUsername = QStringLiteral("Me");
        model.gcmRegisteredUserID = QStringLiteral("77");
        model.gcmRegistrationID = QStringLiteral("REG-1");
        model.renewGcmLib();
        // profile() is virtual and is called from here and not from a constructor, so a derived
        // fixture's choice of device takes effect.
        stage = std::make_unique<Stage>(DeviceProfile::byName(profile()));
        ResolutionManager resolution(stage->profile());
        // The model carries the density class, so it has to match this stage before a pop-up is
        // opened.
        model.deviceRes = resolution.densityClass();
        PopupStackBinding::bind(*stage);
        // The application gets an empty list of network interfaces and a notice that is operated
        // by hand, which keeps the real network state of the machine out of the tests.
        app = std::make_unique<TOVRA>(
            *stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
        HomeStandIn::registerWithUi();
        // The pop-up becomes known by name through the application object, so this has to come
        // before the first open().
        app->addedToStage();
        stage->screens()->pushScreen(UiRegistry::screen(QStringLiteral("Homescreen")));
        stage->show();
    }

    // Closes a pop-up that a test left open, then undoes SetUp(). The model is shared between
    // tests, so its user data is cleared and the density goes back to "HIGH".
    void TearDown() override
    {
        if (popup)
            popup->close();
        // The application object was given a reference to the stage, so it must be gone before the
        // stage is destroyed.
        app.reset();
        stage.reset();
        model.clearPopups();
        for (QString *s : { &model.gcmRegisteredEmailID, &model.gcmRegisteredUsername,
                 &model.gcmRegisteredUserID, &model.gcmRegistrationID })
            s->clear();
        model.deviceRes = QStringLiteral("HIGH");
        SocialDbFixture::TearDown();
    }

    // Tests on another device override this; the rest of the fixture follows from the profile.
    virtual const char *profile() const { return "phone-low"; }

    // Opens the pop-up as the app does, with the request type and Bob's address and name. The
    // message and the server's request id are passed on only when set, so by default those fields
    // are absent and not empty.
    Popup_ *open(const QString &reqType, const QString &name = QStringLiteral("Bob"),
        const QString &reqMsg = QString(), int serverReqId = 0)
    {
        QVariantMap data { { "reqType", reqType }, { "emailId", BOB }, { "userName", name } };
        if (!reqMsg.isEmpty())
            data.insert("reqMsg", reqMsg);
        if (serverReqId)
            data.insert("serverReqId", serverReqId);
        auto *p = qobject_cast<Popup_ *>(UiRegistry::createPopup(QString(Popup_::NAME), data));
        EXPECT_NE(p, nullptr) << "the application object registers the pop-up by name";
        if (!p)
            return nullptr;
        p->open(stage->screens()->activeScreen(), true);
        popup = p;
        return p;
    }

    template <typename W = QWidget> W *child(const QString &name) const
    {
        // Searches the whole tree below the pop-up by object name. The failure is reported with
        // the name, and the null is still returned to the caller.
        W *w = popup ? popup->findChild<W *>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString &label) const { return child<QLabel>(label)->text(); }
    NativeTextField *area(const QString &name) const { return child<NativeTextField>(name); }
    void tap(const QString &button) { child<QPushButton>(button)->click(); }
    bool busy() const { return child<WorkingLabel>("hgLoading")->isVisible(); }
    bool enabled(const QString &button) const { return child<QPushButton>(button)->isEnabled(); }

    // Lists the controls on show in the order of kControls. isVisible() takes the parents into
    // account, so a control inside a hidden group is not listed even if it was never hidden
    // itself.
    QStringList visibleControls() const
    {
        QStringList out;
        for (const QString &name : kControls)
            if (child(name)->isVisible())
                out << name;
        return out;
    }

    // Person-to-person messages handed to the native push context.
    QStringList sent() const
    {
        QStringList out;
        for (const auto &c : bridge.callsTo("GCM"))
            if (c.function == "SendMessage")
                out << c.text();
        return out;
    }

    // Plays the server's answer. No events are run afterwards, so what the tests check right after
    // it has been done while the reply was being delivered.
    void reply(const QString &text) { bridge.notify("GCM", "REGISTERED", text); }

    // A request row as the native side writes it.
    void addRequest(int serverId, const QString &from, const QString &to, const QString &type,
        const QString &message = QStringLiteral("Hi"))
    {
        // Writes a pending request: status 0, and "REQUEST" as the kind for both directions.
        addRow("TOVRAInvitesRequests",
            { { "ServerRequestID", serverId }, { "FromEmailID", from }, { "ToEmailID", to },
                { "RequestType", type }, { "InviteRequestType", "REQUEST" }, { "Message", message },
                { "Status", 0 }, { "OnDateTime", "2026-12-01 10:00:00" } });
    }

    QList<QVariantMap> requests()
    {
        // Sorted by row id, so that tests can pick rows by position even when several belong to
        // the same request.
        return alertQuery("SELECT ServerRequestID, FromEmailID, FromUserName, ToEmailID, "
                          "ToUserName, RequestType, InviteRequestType, Message, Status FROM "
                          "TOVRAInvitesRequests ORDER BY RowID");
    }
    QList<QVariantMap> history()
    {
        // Sorted by time, with the row id deciding between rows of the same moment, so that a
        // history can be compared by position.
        return alertQuery("SELECT ShareID, ByEmailID, FriendsEmailID, FriendsName, NoteTitle, "
                          "NotificationType, DbName, ShareType, isContactUnfriended FROM "
                          "ShareHistory ORDER BY SharedOn, rowid");
    }
    QList<QVariantMap> buddies()
    {
        return alertQuery("SELECT FriendsUserID, EmailID, Name, PhoneNo, ProfileMessage, "
                          "DateOfBirth, Location, ProfilePicName, Status, isActive FROM "
                          "TOVRAContacts ORDER BY RowID");
    }

    // The pop-up is gone (closed and deleted) and off the pop-up stack.
    void expectClosed()
    {
        // deleteLater() is carried out by deferred-delete events, which are delivered here on
        // request because no event loop is running to do it. The guarded pointer then turns null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull() || !popup->isOpen());
        EXPECT_NE(model.topPopupName(), QString(Popup_::NAME));
    }
    // Still open, ready for another try.
    void expectReady(const QString &button)
    {
        // The assertion leaves just this helper when it fails. The calling test goes on, so the
        // failure shows up next to any later ones.
        ASSERT_FALSE(popup.isNull());
        EXPECT_TRUE(popup->isOpen());
        EXPECT_TRUE(enabled(button));
        EXPECT_FALSE(busy());
        EXPECT_EQ(model.topPopupName(), QString(Popup_::NAME));
    }

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Declared before the application object, which holds its address. Members are destroyed in
    // reverse order, so the notice outlives its user.
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    std::unique_ptr<TOVRA> app;
    QPointer<Popup_> popup;
};

// --- What each mode shows ---

TEST_F(AddInviteUserPopupTest, EachModeShowsItsControlsAndTexts)
{
    const QStringList request { "labHead", "labMsg", "grpSendReq", "txtArea", "btnHg",
        "btnAction" };
    const QStringList accept { "labHead", "labFrm", "reqTxtInputName", "reqTxtInputEmail",
        "grpAccReq", "reqTxtArea", "btnHgReq", "btnActionReq" };
    const QStringList invite { "labHead", "inviteTxtInput", "grpInvite", "inviteTxtArea",
        "btnHgInvite", "btnActionInvite" };
    struct Case
    {
        const char *reqType;
        const char *name;
        const char *state;
        QStringList visible;
        QMap<QString, QString> labels;
        QMap<QString, QString> areaPlaceholders;
    };
    // A missing name changes the wording: "Bob is not your Tovra buddy" becomes a sentence about
    // the address, and the invitation shows one more label. The last row gives an unknown type,
    // which is treated like "Invite".
    const Case cases[] {
        { "Add", "Bob", "Send_Request", request,
            { { "labHead", "Add Tovra buddy" },
                { "labMsg", "Bob is not your Tovra buddy. \nSend a buddy request" } },
            { { "txtArea", "Hi Bob,\nI'd like to make you my Tovra buddy. " } } },
        { "Add", "", "Send_Request", request,
            { { "labMsg",
                "bob@example.org is a user of Tovra but not your Tovra buddy. \nSend a buddy "
                "request" } },
            { { "txtArea", "Hi ,\nI'd like to make you my Tovra buddy. " } } },
        { "Accept", "Bob", "Accept_Request", accept,
            { { "labHead", "Tovra Buddy Request" }, { "labFrm", "From" },
                { "reqTxtInputName", "Bob" }, { "reqTxtInputEmail", "bob@example.org" } },
            {} },
        { "Invite", "Bob", "Send_Invitation", invite,
            { { "labHead", "Invite friends to Tovra" },
                { "inviteTxtInput", "Mail To : Bob( bob@example.org )" } },
            { { "inviteTxtArea", "Write a few words to your friend" } } },
        { "Invite", "", "Send_Invitation", invite + QStringList { "labMsg2" },
            { { "inviteTxtInput", "Mail To : ( bob@example.org )" },
                { "labMsg2",
                    "bob@example.org is not a Tovra user,\nInvite him/her to use Tovra " } },
            {} },
        // Any other word invites.
        { "Resend", "Bob", "Send_Invitation", invite, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.reqType) + " / " + c.name);
        // The message and the id are passed in all modes, although just the accept mode shows the
        // message; in the modes that write a text it must not end up in the area.
        ASSERT_NE(open(c.reqType, c.name, QStringLiteral("Let us be buddies"), 9), nullptr);
        EXPECT_EQ(popup->currentState(), c.state);
        QStringList expected = c.visible;
        // Both lists are sorted because only membership counts; the label added for a nameless
        // invitation stands at the end of its list and not in the order of kControls.
        expected.sort();
        QStringList shown = visibleControls();
        shown.sort();
        EXPECT_EQ(shown, expected);
        // A row compares just the labels it lists, so an empty map checks nothing beyond the
        // visibility.
        for (auto it = c.labels.begin(); it != c.labels.end(); ++it)
            EXPECT_EQ(text(it.key()), it.value()) << it.key().toStdString();
        for (auto it = c.areaPlaceholders.begin(); it != c.areaPlaceholders.end(); ++it) {
            // The suggested text is a placeholder and the area itself stays empty. Sending an
            // untouched area therefore has to supply the text by itself, which the sending test
            // covers.
            EXPECT_EQ(area(it.key())->placeholderText(), it.value()) << it.key().toStdString();
            EXPECT_TRUE(area(it.key())->toPlainText().isEmpty());
        }
        if (QString(c.state) == "Accept_Request") {
            EXPECT_EQ(area("reqTxtArea")->toPlainText(), "Let us be buddies");
            EXPECT_TRUE(area("reqTxtArea")->isReadOnly());
        }
        EXPECT_EQ(model.topPopupName(), "AddInviteUserPopup");
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- Sending ---

TEST_F(AddInviteUserPopupTest, SendsTheExactMessageAndLeavesTheAreaTrimmed)
{
    // The five leading fields are the same in all three modes: a zero, the sender's address and
    // name, the receiver's address and the sender's user id.
    const QString head = "0^me@example.org^Me^bob@example.org^77^";
    struct Case
    {
        const char *what;
        const char *reqType;
        const char *name;
        const char *typed;
        const char *areaName;
        const char *button;
        QString message;
        QString areaAfter;
    };
    const Case cases[] {
        { "typed request", "Add", "Bob", "  Let's be buddies \n\t", "txtArea", "btnAction",
            head + "Let's be buddies^Bob^REG-1^CONTACT_REQUEST", "Let's be buddies" },
        { "empty request", "Add", "Bob", "", "txtArea", "btnAction",
            head + "Hi Bob, I'd like to make you my Tovra buddy.^Bob^REG-1^CONTACT_REQUEST", "" },
        { "blank request", "Add", "Bob", " \n  ", "txtArea", "btnAction",
            head + "Hi Bob, I'd like to make you my Tovra buddy.^Bob^REG-1^CONTACT_REQUEST", "" },
        { "request without a name", "Add", "", "", "txtArea", "btnAction",
            head + "Hi , I'd like to make you my Tovra buddy.^^REG-1^CONTACT_REQUEST", "" },
        // A caret typed by the user never splits a field.
        { "caret in a request", "Add", "Bob", "a^b", "txtArea", "btnAction",
            head + QStringLiteral("a\u02C6b^Bob^REG-1^CONTACT_REQUEST"), "a^b" },
        { "acceptance", "Accept", "Bob", nullptr, nullptr, "btnActionReq",
            head + "4711^Bob^REG-1^ACCEPT_REQUEST", "" },
        { "typed invitation", "Invite", "Bob", " Come along ", "inviteTxtArea", "btnActionInvite",
            head + "Come along^Bob^REG-1^SEND_INVITATION", "Come along" },
        { "blank invitation", "Invite", "Bob", "\n \n", "inviteTxtArea", "btnActionInvite",
            head + "Bob try TOVRA , a cool new social productivity app .^Bob^REG-1^SEND_INVITATION",
            "" },
        { "invitation without a name", "Invite", "", "", "inviteTxtArea", "btnActionInvite",
            head + " try TOVRA , a cool new social productivity app .^^REG-1^SEND_INVITATION", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bridge.clearCalls();
        ASSERT_NE(open(c.reqType, c.name, QStringLiteral("Hi"), 4711), nullptr);
        // An acceptance has nothing to type, so its row has no area and this step is left out.
        if (c.areaName)
            area(c.areaName)->setPlainText(c.typed);
        tap(c.button);
        EXPECT_EQ(sent(), QStringList { c.message });
        if (c.areaName) {
            EXPECT_EQ(area(c.areaName)->toPlainText(), c.areaAfter);
        }
        // A disabled button ignores taps, so the message cannot be sent twice while the reply is
        // awaited.
        EXPECT_FALSE(enabled(c.button));
        EXPECT_TRUE(busy());
        EXPECT_EQ(child<WorkingLabel>("hgLoading")->loadingLbl()->text(), "Sending...");
        EXPECT_TRUE(popup->isOpen());
        // Nobody answers: the next case starts on a free wrapper.
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing does not end the wait for a reply. The old wrapper would still hold this row's
        // listener, and the next pop-up would send without listening for its own.
        model.renewGcmLib();
    }
}

// --- Request replies ---

TEST_F(AddInviteUserPopupTest, ADeliveredRequestStoresTheRequestAndTheHistoryRow)
{
    struct Case
    {
        const char *reply;
        int serverRequestId;
        int shareId;
    };
    // The second field is the server's request id and the third the share id:
    // "CONTACT_REQUEST_SENT^501^902" stores 501 and 902. A field that is missing, is no number or
    // is too large for an int gives 0, as "x" and 99999999999 do in the last row.
    const Case cases[] {
        { "CONTACT_REQUEST_SENT^501^902", 501, 902 },
        // Bare: both ids 0, still delivered.
        { "CONTACT_REQUEST_SENT", 0, 0 },
        // Found anywhere in the reply.
        { "OK_CONTACT_REQUEST_SENT_NOW^12", 12, 0 },
        { "CONTACT_REQUEST_SENT^x^99999999999", 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        alertExec("DELETE FROM TOVRAInvitesRequests");
        alertExec("DELETE FROM ShareHistory");
        // Events heard in the round before are dropped, because exactly one refresh is expected
        // per delivery.
        answers.clear();
        const qsizetype toastsBefore = toasts().size();
        ASSERT_NE(open("Add"), nullptr);
        area("txtArea")->setPlainText("Be my buddy");
        tap("btnAction");
        reply(c.reply);

        const auto rows = requests();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]["ServerRequestID"].toInt(), c.serverRequestId);
        EXPECT_EQ(rows[0]["FromEmailID"], ME);
        EXPECT_EQ(rows[0]["FromUserName"], "Me");
        EXPECT_EQ(rows[0]["ToEmailID"], BOB);
        EXPECT_EQ(rows[0]["ToUserName"], "Bob");
        EXPECT_EQ(rows[0]["RequestType"], "SENT");
        EXPECT_EQ(rows[0]["InviteRequestType"], "REQUEST");
        EXPECT_EQ(rows[0]["Message"], "Be my buddy");
        EXPECT_EQ(rows[0]["Status"].toInt(), 0);
        const auto shares = history();
        ASSERT_EQ(shares.size(), 1);
        EXPECT_EQ(shares[0]["ShareID"].toInt(), c.shareId);
        // The typed text is stored twice, as the message of the request and as the title of the
        // history row.
        EXPECT_EQ(shares[0]["NoteTitle"], "Be my buddy");
        EXPECT_EQ(shares[0]["FriendsEmailID"], BOB);
        EXPECT_EQ(shares[0]["FriendsName"], "Bob");
        EXPECT_EQ(shares[0]["NotificationType"], "CONTACT_REQUEST_MESSAGE");
        // Compared as text, so that NULL and an empty string are both accepted here.
        EXPECT_EQ(shares[0]["DbName"].toString(), "");
        EXPECT_EQ(answersFor("ITEM_DELETED_UPDATED", "REFRESH_INVITATION").size(), 1);
        EXPECT_EQ(toasts().mid(toastsBefore),
            QStringList { "\nTovra successfully sent a buddy request\n" });
        expectClosed();
    }
}

// Known error words, an unknown word and an empty reply are handled alike: nothing is stored and
// the button can be tapped again. The second tap then goes through to the end.
TEST_F(AddInviteUserPopupTest, AFailedRequestKeepsThePopupReadyForAnotherTry)
{
    for (const char *failure : { "NO_INTERNET_CONNECTION", "ERROR", "SERVICE_NOT_AVAILABLE",
             "CONTACT_REQUEST_FAILED", "" }) {
        SCOPED_TRACE(failure);
        // Needed because two messages are counted further down, the failed one and the repeat, and
        // the round before left its own two.
        bridge.clearCalls();
        const qsizetype toastsBefore = toasts().size();
        ASSERT_NE(open("Add"), nullptr);
        tap("btnAction");
        reply(failure);
        expectReady("btnAction");
        EXPECT_EQ(toasts().mid(toastsBefore),
            QStringList { "Tovra is unable to send a buddy request.. Please try again\n" });
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_TRUE(history().isEmpty());

        // The listener went with the reply: a second try listens again.
        tap("btnAction");
        EXPECT_EQ(sent().size(), 2);
        reply("CONTACT_REQUEST_SENT^3^4");
        EXPECT_EQ(requests().size(), 1);
        expectClosed();
        // The repeat was stored, so its rows are removed; the next round expects both tables to be
        // empty after its failure.
        alertExec("DELETE FROM TOVRAInvitesRequests");
        alertExec("DELETE FROM ShareHistory");
    }
}

// --- Acceptance, decline and invitation replies ---

TEST_F(AddInviteUserPopupTest, AnAcceptanceMakesABuddyOfTheRequester)
{
    struct Case
    {
        const char *reply;
        QVariantList buddy; // FriendsUserID, Name, PhoneNo, ProfileMessage, DateOfBirth,
                            // Location, ProfilePicName
        int shareId;
    };
    // After the word come the user id, the share id, the name, phone number, profile message, date
    // of birth, place and picture. "^88^903^Bobby" therefore stores user 88 under the name Bobby
    // and share 903. The share id is listed apart from the buddy's fields because it goes to the
    // history.
    const Case cases[] {
        { "REQUEST_ACCEPT_RESPONSE_SENT^88^903^Bobby^555 1234^Hey there^1990-01-02^Oslo^bob.jpg",
            { 88, "Bobby", "555 1234", "Hey there", "1990-01-02", "Oslo", "bob.jpg" }, 903 },
        // Missing text fields are stored as NULL.
        { "REQUEST_ACCEPT_RESPONSE_SENT^88",
            { 88, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant() }, 0 },
        // Found anywhere in the reply.
        { "OK REQUEST_ACCEPT_RESPONSE_SENT^89^5^Bobby",
            { 89, "Bobby", QVariant(), QVariant(), QVariant(), QVariant(), QVariant() }, 5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        for (const char *table : { "TOVRAInvitesRequests", "ShareHistory", "TOVRAContacts" })
            alertExec(QStringLiteral("DELETE FROM %1").arg(table));
        // Bob's request to Me (stored in other case), one of Carol's, an old
        // unfriended buddy row and chat.
        addRequest(4711, "Bob@Example.org", "Me@Example.org", "RECEIVED");
        // Addressed to the same user but under another id, so it would disappear if requests were
        // removed by receiver alone.
        addRequest(4712, CAROL, ME, "RECEIVED");
        // An unfriended row for the same address must be replaced and not joined by a second one.
        // In the last case the reply brings id 89 while this row has 88, so it has to be found by
        // its address.
        addRow("TOVRAContacts",
            { { "FriendsUserID", 88 }, { "EmailID", BOB }, { "Name", "Old" }, { "Status", 2 },
                { "isActive", 0 } });
        addShareHistory({ { "ShareHistoryID", "h1" }, { "ShareID", 1 }, { "ByEmailID", BOB },
            { "ToEmailID", ME }, { "FriendsEmailID", BOB }, { "FriendsName", "Bob" },
            { "ShareType", "RECEIVED" }, { "NotificationType", "MESSAGE" },
            { "isContactUnfriended", 1 }, { "SharedOn", "2026-12-01 09:00:00" } });
        const qsizetype toastsBefore = toasts().size();

        ASSERT_NE(open("Accept", "Bob", "Let us be buddies", 4711), nullptr);
        tap("btnActionReq");
        reply(c.reply);

        const auto rows = requests();
        ASSERT_EQ(rows.size(), 1) << "only Bob's request goes";
        EXPECT_EQ(rows[0]["FromEmailID"], CAROL);
        const auto contacts = buddies();
        ASSERT_EQ(contacts.size(), 1);
        EXPECT_EQ(contacts[0]["FriendsUserID"].toInt(), c.buddy[0].toInt());
        EXPECT_EQ(contacts[0]["EmailID"], BOB);
        const char *columns[] { "Name", "PhoneNo", "ProfileMessage", "DateOfBirth", "Location",
            "ProfilePicName" };
        // The expected list starts with the user id, which was compared above, so column i belongs
        // to entry i + 1: ProfileMessage is column 2 and its value "Hey there" is entry 3.
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(columns[i]);
            const QVariant expected = c.buddy[i + 1];
            const QVariant stored = contacts[0][columns[i]];
            // NULL turns into an empty string when read as text, so a plain comparison would not
            // notice an empty string stored for a missing field.
            EXPECT_EQ(stored.isNull(), expected.isNull());
            if (!expected.isNull()) {
                EXPECT_EQ(stored.toString(), expected.toString());
            }
        }
        EXPECT_EQ(contacts[0]["Status"].toInt(), 1);
        EXPECT_EQ(contacts[0]["isActive"].toInt(), 1);

        const auto shares = history();
        ASSERT_EQ(shares.size(), 2);
        EXPECT_EQ(shares[0]["isContactUnfriended"].toInt(), 0) << "the old chat is a buddy's again";
        EXPECT_EQ(shares[1]["NotificationType"], "CONTACT_ACCEPT_MESSAGE");
        EXPECT_EQ(shares[1]["NoteTitle"], "Tovra Buddy Request Accepted");
        EXPECT_EQ(shares[1]["FriendsEmailID"], BOB);
        // The name comes from the reply and not from the pop-up: opened for "Bob", the history
        // shows "Bobby", or an empty name when the reply has none.
        EXPECT_EQ(shares[1]["FriendsName"].toString(), c.buddy[1].toString());
        EXPECT_EQ(shares[1]["ShareID"].toInt(), c.shareId);
        EXPECT_EQ(toasts().mid(toastsBefore),
            QStringList { "\nTovra successfully accepted Buddy Request\n" });
        expectClosed();
    }
}

// The same tap can be answered with a decline. Its rows are kept and marked with status 2, two of
// them here because both carry the id 4711, and no buddy is made.
TEST_F(AddInviteUserPopupTest, ADeclineMarksEveryRowOfThatRequest)
{
    addRequest(4711, BOB, ME, "RECEIVED");
    addRequest(4711, BOB, ME, "RECEIVED", "again");
    addRequest(4712, CAROL, ME, "RECEIVED");
    ASSERT_NE(open("Accept", "Bob", "Hi", 4711), nullptr);
    tap("btnActionReq");
    reply("REQUEST_DECLINED_RESPONSE_SENT");

    QList<int> statuses;
    for (const QVariantMap &row : requests())
        statuses << row["Status"].toInt();
    EXPECT_EQ(statuses, (QList<int> { 2, 2, 0 }));
    EXPECT_TRUE(buddies().isEmpty());
    // A decline asks the screens for "REFRESH_DATA", whereas a request that was sent asks for
    // "REFRESH_INVITATION".
    EXPECT_EQ(answersFor("ITEM_DELETED_UPDATED", "REFRESH_DATA").size(), 1);
    EXPECT_EQ(toasts().last(), "\nTovra Buddy Request Declined\n");
    expectClosed();
}

TEST_F(AddInviteUserPopupTest, AnInvitationStoresItsTextAndARequestInTheHistory)
{
    struct Case
    {
        const char *typed;
        const char *reply;
        QString stored;
        int serverRequestId;
        int shareId;
    };
    // The text is stored as it was sent, trimmed or replaced by the default. The ids are read as
    // for a request: "^61^904" gives request 61 and share 904, a bare reply gives 0 and 0, and
    // "^7" gives 7 and 0.
    const Case cases[] {
        { " Join me ", "INVITATION_SENT_SUCCESSFULLY^61^904", "Join me", 61, 904 },
        { "", "INVITATION_SENT_SUCCESSFULLY",
            "Bob try TOVRA , a cool new social productivity app .", 0, 0 },
        { "x", "DONE_INVITATION_SENT_SUCCESSFULLY^7", "x", 7, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        alertExec("DELETE FROM TOVRAInvitesRequests");
        alertExec("DELETE FROM ShareHistory");
        const qsizetype toastsBefore = toasts().size();
        ASSERT_NE(open("Invite"), nullptr);
        area("inviteTxtArea")->setPlainText(c.typed);
        tap("btnActionInvite");
        reply(c.reply);

        const auto rows = requests();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]["ServerRequestID"].toInt(), c.serverRequestId);
        EXPECT_EQ(rows[0]["FromEmailID"], ME);
        EXPECT_EQ(rows[0]["ToEmailID"], BOB);
        EXPECT_EQ(rows[0]["ToUserName"], "Bob");
        EXPECT_EQ(rows[0]["RequestType"], "INVITATION");
        // Both kind columns say "INVITATION" here, while a buddy request has "SENT" and "REQUEST".
        // The look-up tells stored rows apart by such values.
        EXPECT_EQ(rows[0]["InviteRequestType"], "INVITATION");
        EXPECT_EQ(rows[0]["Message"], c.stored);
        EXPECT_EQ(rows[0]["Status"].toInt(), 0);
        const auto shares = history();
        ASSERT_EQ(shares.size(), 1);
        // The history does not take over the invitation's text. Whatever was typed, its title is
        // the default buddy request made with the friend's name.
        EXPECT_EQ(shares[0]["NoteTitle"], "Hi Bob, I'd like to make you my Tovra buddy.");
        EXPECT_EQ(shares[0]["NotificationType"], "CONTACT_REQUEST_MESSAGE");
        EXPECT_EQ(shares[0]["FriendsName"], "Bob");
        EXPECT_EQ(shares[0]["ShareID"].toInt(), c.shareId);
        EXPECT_TRUE(buddies().isEmpty());
        EXPECT_EQ(toasts().mid(toastsBefore), QStringList { "\nTovra has sent an invitation\n" });
        expectClosed();
    }
}

// Error words count only as the whole reply, the words of the other mode not
// at all, and a reply of none of them gives the button back with a notice.
TEST_F(AddInviteUserPopupTest, AFailedAcceptanceOrInvitationKeepsThePopupReady)
{
    struct Case
    {
        const char *reqType;
        const char *button;
        const char *reply;
    };
    // How a word is matched differs. The accepted word is found anywhere in a reply, but the
    // declined word must be the whole of it, so "REQUEST_DECLINED_RESPONSE_SENT^1" counts as a
    // failure. A success word of another mode fails too, even with valid ids behind it.
    const Case cases[] {
        { "Accept", "btnActionReq", "REQUEST_ACCEPT_RESPONSE_ERROR" },
        { "Accept", "btnActionReq", "REQUEST_DECLINED_RESPONSE_ERROR" },
        { "Accept", "btnActionReq", "NO_INTERNET_CONNECTION" },
        { "Accept", "btnActionReq", "SERVICE_NOT_AVAILABLE" },
        { "Accept", "btnActionReq", "CONTACT_REQUEST_SENT^5^6" },
        { "Accept", "btnActionReq", "INVITATION_SENT_SUCCESSFULLY^5^6" },
        { "Accept", "btnActionReq", "REQUEST_DECLINED_RESPONSE_SENT^1" },
        { "Accept", "btnActionReq", "" },
        { "Invite", "btnActionInvite", "INVITATION_ERROR" },
        { "Invite", "btnActionInvite", "NO_INTERNET_CONNECTION" },
        { "Invite", "btnActionInvite", "SERVICE_NOT_AVAILABLE" },
        { "Invite", "btnActionInvite", "CONTACT_REQUEST_SENT" },
        { "Invite", "btnActionInvite", "REQUEST_ACCEPT_RESPONSE_SENT^88^903^Bobby" },
        { "Invite", "btnActionInvite", "REQUEST_DECLINED_RESPONSE_SENT" },
        { "Invite", "btnActionInvite", "INVITATION_ERROR^2" },
    };
    // Added once for all rows, since no failure may remove it or change its status; the check
    // inside the loop would notice either.
    addRequest(4711, BOB, ME, "RECEIVED");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.reqType) + ": " + c.reply);
        const qsizetype toastsBefore = toasts().size();
        ASSERT_NE(open(c.reqType, "Bob", "Hi", 4711), nullptr);
        tap(c.button);
        reply(c.reply);
        expectReady(c.button);
        EXPECT_EQ(toasts().mid(toastsBefore),
            QStringList { "\nTovra has errored like any human..Please try again\n" });
        const auto rows = requests();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]["Status"].toInt(), 0);
        EXPECT_TRUE(buddies().isEmpty());
        EXPECT_TRUE(history().isEmpty());
        // A failure leaves the pop-up open, so it is closed here before the next row opens
        // another.
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- Lifecycle ---

TEST_F(AddInviteUserPopupTest, AReplyAfterTheBackKeyIsStillHandledInFull)
{
    struct Case
    {
        const char *reqType;
        const char *button;
        const char *reply;
        const char *notice;
        // The table in which the result must appear: the buddies for an acceptance, the requests
        // for the other two.
        const char *table;
    };
    const Case cases[] {
        { "Add", "btnAction", "CONTACT_REQUEST_SENT^501^902",
            "\nTovra successfully sent a buddy request\n", "TOVRAInvitesRequests" },
        { "Accept", "btnActionReq", "REQUEST_ACCEPT_RESPONSE_SENT^88^903^Bobby",
            "\nTovra successfully accepted Buddy Request\n", "TOVRAContacts" },
        { "Invite", "btnActionInvite", "INVITATION_SENT_SUCCESSFULLY^61^904",
            "\nTovra has sent an invitation\n", "TOVRAInvitesRequests" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reqType);
        // Emptied before each row because exactly one new row is counted, and two of the modes
        // write to the same table.
        for (const char *table : { "TOVRAInvitesRequests", "ShareHistory", "TOVRAContacts" })
            alertExec(QStringLiteral("DELETE FROM %1").arg(table));
        ASSERT_NE(open(c.reqType, "Bob", "Hi", 4711), nullptr);
        tap(c.button);
        // The back key is pressed between the tap and the reply, while the exchange is still open.
        stage->pressKey(Qt::Key_Back);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(popup.isNull()) << "the back key removed the pop-up";
        EXPECT_TRUE(model.topPopupName().isEmpty());

        reply(c.reply);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alertScalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)).toInt(), 1);
        EXPECT_EQ(history().size(), 1);
        EXPECT_EQ(toasts().last(), c.notice);
        // The exchange is over: the wrapper waits for nobody.
        EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
    }
}

// With another request already waiting, the message still goes out but the reply belongs to the
// other listener. The pop-up stores nothing and keeps its busy strip; a second listener on the
// wrapper would have taken a reply not meant for it.
TEST_F(AddInviteUserPopupTest, AWrapperHeldByAnotherRequestStillSendsAndClosesClean)
{
    QObject other;
    int heard = 0;
    model.gcmLib->addEventListener(GCMEvent::REGISTER, &other, [&](const GCMEvent &) { ++heard; });
    ASSERT_NE(open("Add"), nullptr);
    tap("btnAction");
    EXPECT_EQ(sent().size(), 1);
    reply("CONTACT_REQUEST_SENT^1^2");
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(requests().isEmpty()) << "the reply was the other request's";
    EXPECT_TRUE(busy()) << "stays busy until the user closes it";
    popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The other listener is taken off by hand, so that any listener still found afterwards could
    // only be one the pop-up left behind.
    model.gcmLib->removeEventListeners(&other);
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
}

TEST_F(AddInviteUserPopupTest, StaysPutWhileATextAreaHasTheFocus)
{
    ASSERT_NE(open("Add"), nullptr);
    const QSize stageSize = stage->size();
    // Worked out anew on each call, as the height of the pop-up can change between the checks.
    auto centredY = [&] { return (stage->height() - popup->height()) / 2; };
    EXPECT_EQ(popup->x(), (stageSize.width() - popup->width()) / 2);
    EXPECT_EQ(popup->y(), centredY());

    // Lifted for the keyboard, it keeps its height through a layout pass.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    // The focus event is sent straight to the text area, so the test needs no active window to put
    // the pop-up into its typing state.
    QCoreApplication::sendEvent(area("txtArea"), &in);
    ASSERT_TRUE(popup->isTxtAreaFocused());
    // Stands for the lift above the keyboard. A position far from the centre shows whether the
    // layout pass after it puts the pop-up back.
    popup->move(popup->x(), 10);
    stage->popups()->layoutPopup(popup);
    EXPECT_EQ(popup->y(), 10);
    EXPECT_EQ(popup->x(), (stage->width() - popup->width()) / 2);

    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    // Losing the focus centres the pop-up by itself: no layout pass is asked for before the height
    // is checked.
    QCoreApplication::sendEvent(area("txtArea"), &out);
    EXPECT_FALSE(popup->isTxtAreaFocused());
    EXPECT_EQ(popup->y(), centredY());
}

TEST(AddInviteUserPopupSizes, WidthFollowsOrientationAndDensity)
{
    struct Case
    {
        QSize stage;
        const char *density;
        int width;
    };
    // The share depends on orientation and density, is raised to at least 460 and then cut to the
    // stage, in that order. A stage 600 wide at "HIGH" gives 450 and so 460; one 360 wide gives
    // 270, raised to 460 and cut back to 360.
    const Case cases[] {
        { { 600, 1000 }, "LOW", 510 }, // 85 %
        { { 480, 800 }, "LOW", 460 }, // 408, never under 460
        { { 1080, 1920 }, "VERY_VERY_HIGH", 810 }, // 75 %
        { { 1000, 600 }, "LOW", 750 }, // landscape 75 %
        { { 1920, 1080 }, "HIGH", 1248 }, // landscape 65 %
        { { 600, 1024 }, "HIGH", 460 }, // 450
        { { 360, 640 }, "HIGH", 360 }, // a stage narrower than the least width
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        EXPECT_EQ(AddInviteUserPopup::widthFor(c.stage, c.density), c.width)
            << c.stage.width() << "x" << c.stage.height();
    }
}

TEST(AddInviteUserPopupSizes, DensityTable)
{
    using S = AddInviteUserPopup::Sizes;
    const auto low = AddInviteUserPopup::sizesFor("LOW");
    const auto vvh = AddInviteUserPopup::sizesFor("VERY_VERY_HIGH");
    const auto high = AddInviteUserPopup::sizesFor("HIGH");
    const auto veryHigh = AddInviteUserPopup::sizesFor("VERY_HIGH");
    const auto medium = AddInviteUserPopup::sizesFor("MEDIUM");
    // Puts the sizes into a list in a fixed order, so that a density can be compared in one step
    // and mid(0, n) can pick the first n that differ from the default.
    auto row = [](const S &s) {
        return QList<int> { s.headHeight, s.headFont, s.messageFont, s.captionFont, s.buttonHeight,
            s.sendButtonFont, s.buttonFont, s.areaFont, s.areaHeight, s.rowGap };
    };
    // A name outside the table gives the default sizes. They serve as the reference for values
    // that a density leaves unchanged.
    const S laidOut = AddInviteUserPopup::sizesFor("UNKNOWN");
    EXPECT_EQ(row(low).mid(0, 6), (QList<int> { 60, 24, 22, 24, 55, 20 }));
    EXPECT_EQ(low.buttonFont, laidOut.buttonFont) << "20 is the send button's alone";
    EXPECT_EQ(row(medium).mid(0, 5), (QList<int> { 70, 25, 23, 25, 60 }));
    EXPECT_EQ(row(high).mid(0, 4), (QList<int> { 80, 28, 26, 28 }));
    EXPECT_EQ(row(veryHigh).mid(0, 3), (QList<int> { 80, 30, 27 }));
    EXPECT_EQ(veryHigh.captionFont, laidOut.captionFont);
    // The one density compared in full, as the large-phone test relies on these numbers to check
    // the finished controls.
    EXPECT_EQ(row(vvh), (QList<int> { 110, 40, 36, 40, 95, 30, 30, 37, 250, 25 }));
}

// The sizes reach the controls on a large phone, and the group takes 90 %.
class AddInviteUserPopupLargeTest : public AddInviteUserPopupTest
{
protected:
    // Overriding the profile is enough: SetUp() derives the stage and the model's density class
    // from it.
    const char *profile() const override { return "phone-very-very-high"; }
};

TEST_F(AddInviteUserPopupLargeTest, AppliesTheDensitySizesAndWidths)
{
    // Confirms that the profile led to the expected density; otherwise the sizes below would fail
    // without showing why.
    ASSERT_EQ(model.deviceRes, "VERY_VERY_HIGH");
    ASSERT_NE(open("Add"), nullptr);
    // Gives the layout its turn, as the widths and heights of the controls are settled only after
    // pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->width(), 810);
    // 90 % of the pop-up's width: 810 x 0.9 = 729.
    EXPECT_EQ(child("grpSendReq")->width(), 729);
    EXPECT_EQ(child("labHead")->height(), 110);
    EXPECT_EQ(child("labHead")->font().pixelSize(), 40);
    EXPECT_EQ(child("labMsg")->font().pixelSize(), 36);
    EXPECT_EQ(child("txtArea")->height(), 250);
    EXPECT_EQ(child("txtArea")->font().pixelSize(), 37);
    EXPECT_EQ(child("btnHg")->height(), 95);
    EXPECT_EQ(child("btnAction")->font().pixelSize(), 30);
    // The height follows from the content at this width, including the enlarged fonts and the
    // taller text area.
    EXPECT_EQ(popup->height(), popup->layout()->totalHeightForWidth(810));
}

} // namespace
