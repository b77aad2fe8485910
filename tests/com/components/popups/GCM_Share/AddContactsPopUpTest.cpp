/*
 * Takes the contact look-up along its whole path: an address is typed or handed over, checked,
 * sent as a Register call to the native double, answered by a faked REGISTERED notification, and
 * turned into an outcome with the help of the local contact and request tables. That outcome is a
 * message in the pop-up or a move to the request pop-up. The helpers open, search and reply each
 * take one step and settle the layout, so a test can read widgets straight afterwards. AppModel,
 * the tables and the recorded native calls are shared, so looping tests clean up between rounds.
 */
#include "com/components/popups/GCM_Share/AddContactsPopUp.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "support/HomeStandIn.h"
#include "support/SocialDbFixture.h"
#include "support/WholeText.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

using LookUp = AddContactsPopUp;

// The signed-in address. Request rows use it as sender or receiver, which decides whether a
// request counts as sent or received.
const QString ME = QStringLiteral("me@example.org");
const QString BOB = QStringLiteral("bob@example.org");

// Builds the text the native side should receive. One arg call fills all three places, so the same
// address appears three times, separated by carets; a caret inside an address would add a field,
// and such an address is refused.
QString check(const QString &address)
{
    return QStringLiteral("FIRST_VERIFICATION^%1^%1^%1").arg(address);
}

// A stage over a stand-in screen on real alert tables, a fresh push wrapper
// on the native test double, and "me@example.org" signed in. What the
// look-up opens and is opened over are placeholders that keep their data.
class AddContactsPopUpTest : public SocialDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Becomes null when the pop-up is destroyed, so the helpers can still ask about a look-up that
    // has closed itself.
    QPointer<LookUp> popup;

    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the tables and the native
        // double outlive the stage that works on them.
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.gcmRegisteredEmailID = ME;
        model.gcmRegisteredUsername = QStringLiteral("Me");
        // A new wrapper carries no REGISTER listener from an earlier test, which waitsForReply
        // would otherwise report.
        model.renewGcmLib();
        // Pop-ups are created by name through UiRegistry, so this has to come before the first
        // open. AlertPopup is the real one because a test reads its message and item type.
        LookUp::registerWithUi();
        AlertPopup::registerWithUi();
        // The factories capture the name by copy, as they run long after the loop variable is
        // gone.
        for (const QString name : { "AddInviteUserPopup", "FindUserPopup" })
            UiRegistry::registerPopup(
                name, [name](const QVariant &data) { return new PlaceholderPopup(name, data); });
        for (const QString name : { "UserChatView", "CreateNoteView", "SharedNoteView" })
            UiRegistry::registerScreen(name, [name] { return new PlaceholderScreen(name); });
        useStage("phone-low");
    }

    void TearDown() override
    {
        // Takes the pop-ups down while the signed-in address and the tables are still there.
        stage.reset();
        model.clearPopups();
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        SocialDbFixture::TearDown();
    }

    // Can be called again within a test, even inside a loop. Each call destroys the previous stage
    // first, so pop-up pointers from before it are no longer valid.
    void useStage(const char *profile, Qt::Orientation orientation = Qt::Vertical)
    {
        stage.reset();
        stage = std::make_unique<Stage>(DeviceProfile::byName(profile));
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        // Only the constructor matters here; it takes the profile from the stage just built, so it
        // cannot run earlier.
        ResolutionManager resolution(stage->profile());
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    // Opens the look-up as a caller would, by name and with a map of fields; the tests use
    // srchEmail, openType and frndName. Without a second argument it opens over the active screen,
    // otherwise over the given widget, such as the find-user pop-up.
    LookUp *open(const QVariantMap &fields = {}, QWidget *over = nullptr)
    {
        Popup *p = UiRegistry::createPopup(QString(LookUp::NAME), fields);
        popup = qobject_cast<LookUp *>(p);
        // This function returns a value, and googletest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_NE(popup, nullptr);
        p->open(over ? over : stage->screens()->activeScreen(), true);
        settleLayout();
        // Null if the pop-up was destroyed while events ran, which can happen when the local check
        // sends the user straight on.
        return popup;
    }
    Popup *openFindUser()
    {
        Popup *find = UiRegistry::createPopup(QStringLiteral("FindUserPopup"));
        find->open(stage->screens()->activeScreen(), true);
        return find;
    }

    // Brings the pop-up to its final geometry, and also runs work queued for after a click, such
    // as pushing the chat screen. Geometry read without it may be that of the previous state.
    void settleLayout()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Checked only after the events have run, because they may have destroyed the pop-up.
        if (popup)
            popup->layout()->activate();
    }

    // Stands for typing and tapping the search button. setText replaces whatever the field held,
    // so it can be called again on the same pop-up.
    void search(const QString &typed)
    {
        popup->srch()->setText(typed);
        popup->btnSearch()->click();
        settleLayout();
    }
    // Plays the native side's answer: a code, and for some codes a caret and a name, as in
    // "USER_ALREADY_EXISTS^Bob". It is delivered whether or not anyone listens.
    void reply(const QString &text)
    {
        bridge.notify("GCM", "REGISTERED", text);
        settleLayout();
    }

    // The texts of the Register calls since the last clearCalls, in order. Other calls to GCM are
    // left out, so tests can compare the whole list.
    QStringList sent() const
    {
        QStringList out;
        for (const auto &c : bridge.callsTo("GCM"))
            if (c.function == "Register")
                out << c.text();
        return out;
    }
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }
    // False for a pop-up that has closed as well as for one already destroyed.
    bool lookUpOpen() const { return popup && popup->isOpen(); }
    bool busy() const { return popup->hgLoading()->isVisible(); }
    // Asks the wrapper rather than the pop-up, so a listener added by someone else counts too.
    bool waitsForReply() const
    {
        return model.gcmLib && model.gcmLib->hasEventListener(GCMEvent::REGISTER);
    }
    // The data of the request pop-up the look-up left to, if it is on top.
    std::optional<QVariantMap> requestPopup() const
    {
        // The cast gives null for an empty stack as well as for another type. The name is still
        // compared because FindUserPopup is made from the same placeholder class.
        auto *top = qobject_cast<PlaceholderPopup *>(model.topPopup());
        if (!top || top->objectName() != "AddInviteUserPopup" || !top->isOpen())
            return std::nullopt;
        return top->data().toMap();
    }

public:
    // The case tables arrange rows from lambdas.
    void addBuddy(const QString &email, int status)
    {
        // In the cases below status 1 is a current buddy and 2 an unfriended one.
        addRow("TOVRAContacts",
            { { "FriendsUserID", 7 }, { "EmailID", email }, { "Name", "Bob" }, { "Status", status },
                { "isActive", 1 } });
    }
    // The kind goes into RequestType as it is and also decides InviteRequestType: "INVITATION"
    // gives "INVITATION", while "SENT" and "RECEIVED" both give "REQUEST".
    void addRequest(const QString &from, const QString &to, const QString &kind, int status)
    {
        addRow("TOVRAInvitesRequests",
            { { "ServerRequestID", 11 }, { "FromEmailID", from }, { "ToEmailID", to },
                { "RequestType", kind },
                { "InviteRequestType", kind == "INVITATION" ? "INVITATION" : "REQUEST" },
                { "Message", "Hi" }, { "Status", status } });
    }

protected:
    // The field's share of what it and the view-buddy button take of their row.
    double fieldShare() const
    {
        // A gap between the two widgets is in neither width, so it does not change the share: 320
        // for the field and 80 for the button give 320 / 400 = 0.8.
        const int field = popup->srch()->width();
        const int button = popup->btnViewBuddy()->width();
        return double(field) / double(field + button);
    }
    // Holds for both outcomes that keep the look-up open, buddy and existing request. Whether the
    // field is read-only differs between them, so the callers check that themselves.
    void expectOutcomeRow()
    {
        EXPECT_TRUE(popup->btnViewBuddy()->isVisible());
        EXPECT_FALSE(popup->btnSearch()->isVisible());
        EXPECT_FALSE(popup->btnAction()->isVisible());
        EXPECT_FALSE(busy());
        // The tolerance takes up the rounding of the two shares to whole pixels.
        EXPECT_NEAR(fieldShare(), 0.8, 0.01);
        // Both inside the row: nothing pushed past the pop-up's edge.
        const QWidget *row = popup->srch()->parentWidget();
        EXPECT_LE(popup->btnViewBuddy()->geometry().right(), row->width());
    }
};

// --- The checks before anything is sent ---

struct AddressCase
{
    // Printed by SCOPED_TRACE when a check fails, to tell which row of the table it was.
    const char *label;
    bool typed; // typed and searched, else handed over by the opener
    QString address;
    QString field; // what the field shows afterwards
    QString notice; // empty: the check request is sent with the field's text
};

TEST_F(AddContactsPopUpTest, AddressesGoThroughTheThreeChecksInOrder)
{
    // Of the length of the last label, one and five letters are refused, three and four accepted.
    // The order of checks shows in the empty rows, which get the notice for a missing address and
    // not the one for an invalid address.
    const QList<AddressCase> cases {
        { "typed capitals lower-cased", true, "  Ann.Lee@Example.ORG ", "ann.lee@example.org", {} },
        { "typed empty", true, "   ", "", QString(LookUp::NEEDS_ADDRESS) },
        { "typed own", true, ME, ME, QString(LookUp::OWN_ADDRESS) },
        { "typed own in capitals", true, "ME@Example.org", ME, QString(LookUp::OWN_ADDRESS) },
        { "one-letter last label", true, "ann@example.c", "ann@example.c",
            QString(LookUp::INVALID_ADDRESS) },
        { "five-letter last label", true, "ann@example.cafes", "ann@example.cafes",
            QString(LookUp::INVALID_ADDRESS) },
        { "four-letter last label", true, "ann@example.info", "ann@example.info", {} },
        { "no label before the last", true, "ann@org", "ann@org",
            QString(LookUp::INVALID_ADDRESS) },
        { "a caret is no address", true, "ann^x@example.org", "ann^x@example.org",
            QString(LookUp::INVALID_ADDRESS) },
        { "opener's only trimmed", false, " Ann@Example.ORG  ", "Ann@Example.ORG", {} },
        { "opener's empty", false, "  ", "", QString(LookUp::NEEDS_NAME_OR_ADDRESS) },
        { "opener's own", false, ME, ME, QString(LookUp::OWN_ADDRESS) },
        // Compared exactly: only a typed address is lower-cased first.
        { "opener's own in capitals", false, "ME@example.org", "ME@example.org", {} },
        { "opener's malformed", false, "ann@", "ann@", QString(LookUp::INVALID_ADDRESS) },
    };
    for (const AddressCase &c : cases) {
        SCOPED_TRACE(c.label);
        bridge.clearCalls();
        // Toasts add up over the loop, so the count is kept and only those that came later are
        // compared.
        const int toastsBefore = bridge.toasts().size();
        if (c.typed) {
            open();
            search(c.address);
        } else {
            // An address handed over is checked during open itself, without a tap on the search
            // button.
            open({ { "srchEmail", c.address } });
        }
        EXPECT_EQ(popup->srch()->text(), c.field);
        const QStringList toasts = bridge.toasts().mid(toastsBefore);
        if (c.notice.isEmpty()) {
            EXPECT_EQ(sent(), QStringList { check(c.field) });
            EXPECT_TRUE(toasts.isEmpty()) << toasts.join('|').toStdString();
            EXPECT_TRUE(busy());
            EXPECT_TRUE(waitsForReply());
        } else {
            EXPECT_TRUE(sent().isEmpty());
            EXPECT_EQ(toasts, QStringList { c.notice });
            EXPECT_FALSE(busy());
            EXPECT_FALSE(waitsForReply());
        }
        if (c.typed) {
            EXPECT_EQ(popup->srchEmail, c.field);
        }
        // Drops the listener of a row that was sent; otherwise the next row would find one already
        // waiting and its waitsForReply check would prove nothing.
        popup->close();
    }
}

TEST_F(AddContactsPopUpTest, TheOrdinaryFormWaitsForAnAddress)
{
    open();
    EXPECT_EQ(popup->labHead()->text(), QString(LookUp::HEADING));
    EXPECT_EQ(popup->labMsg()->text(), QString(LookUp::MESSAGE));
    EXPECT_EQ(popup->srch()->placeholderText(), QString(LookUp::PLACEHOLDER));
    EXPECT_TRUE(popup->btnAction()->isVisible());
    EXPECT_TRUE(popup->btnSearch()->isVisible());
    EXPECT_FALSE(popup->btnViewBuddy()->isVisible());
    EXPECT_FALSE(busy());
    EXPECT_FALSE(popup->srch()->isReadOnly());
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(stackNames(), QStringList { "AddContactsPopup" });

    // The highlight shows only while the button is down.
    EXPECT_FALSE(popup->rectSearch()->isVisible());
    // Emits the bare signals without a click, so the highlight can be checked without starting a
    // search.
    QMetaObject::invokeMethod(popup->btnSearch(), "pressed");
    EXPECT_TRUE(popup->rectSearch()->isVisible());
    QMetaObject::invokeMethod(popup->btnSearch(), "released");
    EXPECT_FALSE(popup->rectSearch()->isVisible());
}

// --- Replies and outcomes ---

struct OutcomeCase
{
    const char *label;
    // Fills the local tables for the row. It runs after both have been emptied and before the
    // pop-up opens.
    std::function<void(AddContactsPopUpTest &)> rows;
    QString reply;
    // Expected: the message of an outcome, else the request pop-up's fields.
    QString message;
    // "Add" where the server knows the address, "Invite" where it does not. Both this and the name
    // are left empty when a message is expected.
    QString reqType;
    QString userName;
};

// For a registered address the contacts are consulted first and then the requests; for an
// unregistered one the contacts play no part. If neither gives an answer, the look-up closes and
// the request pop-up takes its place. A name of NOT_FOUND and a missing name field both arrive
// there as an empty name.
TEST_F(AddContactsPopUpTest, EachReplyLeadsToItsOutcome)
{
    using T = AddContactsPopUpTest;
    // Takes the fixture without using it, to fit the signature of the rows member.
    const auto none = [](T &) {};
    const QString buddy = QString(LookUp::IS_BUDDY);
    const QString request = QString(LookUp::HAS_REQUEST);
    const QList<OutcomeCase> cases {
        { "registered buddy", [](T &t) { t.addBuddy(BOB, 1); }, "USER_ALREADY_EXISTS^Bob Lee",
            buddy, {}, {} },
        { "registered, request sent", [](T &t) { t.addRequest(ME, BOB, "SENT", 0); },
            "USER_ALREADY_EXISTS^Bob", request, {}, {} },
        { "unfriended buddy goes on to the request check", [](T &t) { t.addBuddy(BOB, 2); },
            "USER_ALREADY_EXISTS^Bob", {}, "Add", "Bob" },
        { "unfriended buddy with a request",
            [](T &t) {
                // The unfriended row alone would lead to "Add"; together with the request it shows
                // that the second check still runs after the first has failed.
                t.addBuddy(BOB, 2);
                t.addRequest(BOB, ME, "RECEIVED", 0);
            },
            "USER_ALREADY_EXISTS^Bob", request, {}, {} },
        { "addresses compared exactly", [](T &t) { t.addBuddy("Bob@Example.org", 1); },
            "USER_ALREADY_EXISTS^Bob", {}, "Add", "Bob" },
        { "registered, no name", none, "USER_ALREADY_EXISTS^NOT_FOUND", {}, "Add", "" },
        { "registered, no name field", none, "USER_ALREADY_EXISTS", {}, "Add", "" },
        { "not registered", none, "EMAIL_ID_AVAILABLE^Carl", {}, "Invite", "Carl" },
        { "not registered, no name", none, "EMAIL_ID_AVAILABLE^NOT_FOUND", {}, "Invite", "" },
        { "not registered, invitation sent", [](T &t) { t.addRequest(ME, BOB, "INVITATION", 0); },
            "EMAIL_ID_AVAILABLE^NOT_FOUND", request, {}, {} },
        { "not registered, declined request", [](T &t) { t.addRequest(ME, BOB, "SENT", 2); },
            "EMAIL_ID_AVAILABLE", request, {}, {} },
        { "not registered, request received from it",
            [](T &t) { t.addRequest(BOB, ME, "RECEIVED", 0); }, "EMAIL_ID_AVAILABLE", request, {},
            {} },
        // An address the server does not know is no buddy, whatever the table says.
        { "not registered, buddy row", [](T &t) { t.addBuddy(BOB, 1); }, "EMAIL_ID_AVAILABLE", {},
            "Invite", "" },
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.label);
        alertExec("DELETE FROM TOVRAContacts");
        alertExec("DELETE FROM TOVRAInvitesRequests");
        c.rows(*this);
        open();
        search(BOB);
        ASSERT_EQ(sent().size(), 1);
        reply(c.reply);
        // One reply uses the listener up, whatever the outcome.
        EXPECT_FALSE(waitsForReply());
        if (!c.message.isEmpty()) {
            ASSERT_TRUE(lookUpOpen());
            EXPECT_EQ(popup->labMsg()->text(), c.message);
            expectOutcomeRow();
            // After a buddy outcome the field can still be edited for another search; after a
            // request outcome it cannot.
            EXPECT_EQ(popup->srch()->isReadOnly(), c.message == request);
            EXPECT_EQ(stackNames(), QStringList { "AddContactsPopup" });
            popup->close();
        } else {
            EXPECT_FALSE(lookUpOpen());
            const auto data = requestPopup();
            ASSERT_TRUE(data.has_value());
            EXPECT_EQ(data->value("reqType").toString(), c.reqType);
            EXPECT_EQ(data->value("userName").toString(), c.userName);
            EXPECT_EQ(data->value("emailId").toString(), BOB);
            // The look-up must have left the stack and not merely be covered, so the request
            // pop-up stands there alone.
            EXPECT_EQ(stackNames(), QStringList { "AddInviteUserPopup" });
            qobject_cast<Popup *>(model.topPopup())->close();
        }
        // Lets the closed pop-up finish before the next row; the check that the stack is empty
        // then guards against one row leaking into the next.
        settleLayout();
        bridge.clearCalls();
        EXPECT_TRUE(stackNames().isEmpty());
    }
}

// The field keeps 80 % beside the button's 20 % also where a request or an
// invitation is found; it used to be given the whole row beside the button.
TEST_F(AddContactsPopUpTest, RequestOutcomeSharesTheRowEightyTwenty)
{
    for (const char *profile : { "phone-low", "phone-very-very-high" }) {
        SCOPED_TRACE(profile);
        useStage(profile);
        // Added anew in each round, since the row is deleted at the end of the round.
        addRequest(ME, BOB, "SENT", 0);
        // The address handed over is sent on opening, so the reply can follow without a search.
        open({ { "srchEmail", BOB } });
        reply("USER_ALREADY_EXISTS^Bob");
        ASSERT_TRUE(lookUpOpen());
        EXPECT_EQ(popup->labMsg()->text(), QString(LookUp::HAS_REQUEST));
        EXPECT_TRUE(popup->srch()->isReadOnly());
        expectOutcomeRow();
        // Read-only: a search does nothing more.
        bridge.clearCalls();
        // The button is hidden by now, but click still works on a hidden button as long as it is
        // enabled, so this tries what a user could not.
        popup->btnSearch()->click();
        EXPECT_TRUE(sent().isEmpty());
        popup->close();
        alertExec("DELETE FROM TOVRAInvitesRequests");
    }
}

// In either outcome the narrowed field shows an address too long for it from
// its start: the first letter stands at the field's left, not cut off.
TEST_F(AddContactsPopUpTest, AnOutcomesAddressReadsFromItsStart)
{
    const QString carla = QStringLiteral("carla.maria.diaz.olivares@mail.example.org");
    using T = AddContactsPopUpTest;
    struct Case
    {
        const char *label;
        // The lambdas below capture the address by reference, which holds because the list does
        // not outlive the test.
        std::function<void(T &)> rows;
    };
    const QList<Case> cases {
        { "buddy", [&](T &t) { t.addBuddy(carla, 1); } },
        { "request", [&](T &t) { t.addRequest(ME, carla, "SENT", 0); } },
    };
    for (const char *profile : { "phone-low", "phone-high", "phone-very-high" }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(profile) + ' ' + c.label);
            // A new stage for each case, so the field starts from its full width and the outcome
            // has to narrow it.
            useStage(profile);
            alertExec("DELETE FROM TOVRAContacts");
            alertExec("DELETE FROM TOVRAInvitesRequests");
            c.rows(*this);
            open({ { "srchEmail", carla } });
            reply("USER_ALREADY_EXISTS^Carla");
            ASSERT_TRUE(lookUpOpen());
            QLineEdit *field = popup->srch();
            ASSERT_EQ(field->text(), carla);
            // A precondition: if the address fitted into the field, it would read from its start
            // anyway and the check below would prove nothing.
            ASSERT_GT(field->fontMetrics().horizontalAdvance(carla), field->width());
            // Asks which character stands two pixels from the left edge. Position 0 means that the
            // text is not scrolled; a field showing the end of the address would give a higher
            // number.
            EXPECT_EQ(field->cursorPositionAt(QPoint(2, field->height() / 2)), 0);
            popup->close();
            settleLayout();
        }
    }
}

TEST_F(AddContactsPopUpTest, FailedAndUnknownRepliesKeepThePopUp)
{
    open();
    search(BOB);
    // A lost connection puts the form back as it was, with a toast, so the same address can be
    // sent a second time.
    reply("NO_INTERNET_CONNECTION");
    EXPECT_EQ(bridge.toasts(), QStringList { QString(LookUp::NO_CONNECTION) });
    EXPECT_FALSE(busy());
    EXPECT_FALSE(waitsForReply());
    EXPECT_TRUE(popup->btnSearch()->isVisible());

    // The user can search again; an unknown reply leaves the busy strip up.
    search(BOB);
    EXPECT_EQ(sent(), QStringList({ check(BOB), check(BOB) }));
    // The strip takes its own place in the pop-up, over none of the form.
    const auto inPopUp
        = [&](const QWidget *w) { return QRect(w->mapTo(popup, QPoint()), w->size()); };
    // The widgets may have different parents, so their rectangles are mapped into the pop-up's
    // coordinates before they are compared.
    const QRect strip = inPopUp(popup->hgLoading());
    EXPECT_FALSE(strip.intersects(inPopUp(popup->srch())));
    EXPECT_FALSE(strip.intersects(inPopUp(popup->btnAction())));
    EXPECT_TRUE(popup->rect().contains(strip));
    const int toasts = bridge.toasts().size();
    // Unlike a lost connection, a code that is not known ends the waiting without a toast and
    // without restoring the form.
    reply("SOMETHING_ELSE^x");
    EXPECT_TRUE(busy());
    EXPECT_FALSE(waitsForReply());
    EXPECT_EQ(bridge.toasts().size(), toasts);
    EXPECT_EQ(stackNames(), QStringList { "AddContactsPopup" });
    EXPECT_EQ(popup->labMsg()->text(), QString(LookUp::MESSAGE));
}

TEST_F(AddContactsPopUpTest, NoPlayServicesOffersTheInstallDialog)
{
    open();
    search(BOB);
    reply("NO_GOOGLE_PLAY_SERVICES");
    EXPECT_FALSE(busy());
    auto *alert = qobject_cast<AlertPopup *>(model.topPopup());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isOpen());
    EXPECT_EQ(alert->labMessage()->text(), QString(LookUp::NO_PLAY_SERVICES));
    EXPECT_EQ(alert->itemType, QString(AlertPopup::PLAY_SERVICE));
    // The alert opens above the look-up, which stays open beneath it, so both are on the stack in
    // that order.
    EXPECT_EQ(stackNames(), QStringList({ "AddContactsPopup", "AlertPopup" }));
    EXPECT_TRUE(lookUpOpen());
}

TEST_F(AddContactsPopUpTest, AnotherWaitingListenerGetsTheReply)
{
    QObject other;
    QStringList heard;
    // Added before the search, so the pop-up finds a REGISTER listener already in place and adds
    // none of its own.
    model.gcmLib->addEventListener(
        GCMEvent::REGISTER, &other, [&](const GCMEvent &e) { heard << e.data; });
    open();
    search(BOB);
    // Sent all the same, without a listener of its own.
    EXPECT_EQ(sent(), QStringList { check(BOB) });
    // With this row the reply would give the buddy outcome if the pop-up heard it. The button that
    // stays hidden and the strip that stays up therefore show that it did not.
    addBuddy(BOB, 1);
    reply("USER_ALREADY_EXISTS^Bob");
    EXPECT_EQ(heard, QStringList { "USER_ALREADY_EXISTS^Bob" });
    EXPECT_TRUE(busy());
    EXPECT_FALSE(popup->btnViewBuddy()->isVisible());
}

TEST_F(AddContactsPopUpTest, ClosingDropsTheReplyListener)
{
    open();
    search(BOB);
    // Without this check the one after closing could pass merely because no listener had ever been
    // added.
    ASSERT_TRUE(waitsForReply());
    popup->close();
    settleLayout();
    EXPECT_FALSE(waitsForReply());
    // A late reply reaches nobody and opens nothing.
    reply("EMAIL_ID_AVAILABLE^Carl");
    EXPECT_TRUE(stackNames().isEmpty());
    // Checked on the stage as well as on the model's stack, since the two keep separate lists.
    EXPECT_EQ(stage->popups()->popups().size(), 0);
}

// --- Looking in the local tables only ---

TEST_F(AddContactsPopUpTest, CheckIsBuddyAsksNoServer)
{
    using T = AddContactsPopUpTest;
    struct Case
    {
        const char *label;
        std::function<void(T &)> rows;
        QString message; // empty: the request pop-up
    };
    const QList<Case> cases {
        { "found nowhere", [](T &) {}, QString() },
        { "unfriended", [](T &t) { t.addBuddy(BOB, 2); }, QString() },
        { "buddy", [](T &t) { t.addBuddy(BOB, 1); }, QString(LookUp::IS_BUDDY) },
        { "invited", [](T &t) { t.addRequest(ME, BOB, "INVITATION", 0); },
            QString(LookUp::HAS_REQUEST) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        alertExec("DELETE FROM TOVRAContacts");
        alertExec("DELETE FROM TOVRAInvitesRequests");
        c.rows(*this);
        open({ { "openType", "CHECK_IS_BUDDY" }, { "srchEmail", BOB }, { "frndName", "Bob" } });
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_FALSE(waitsForReply());
        // An unfriended buddy ends like an address found nowhere: the look-up leaves for the
        // request pop-up.
        if (c.message.isEmpty()) {
            const auto data = requestPopup();
            ASSERT_TRUE(data.has_value());
            // Never an invitation: nobody asked the server.
            EXPECT_EQ(data->value("reqType").toString(), "Add");
            EXPECT_EQ(data->value("userName").toString(), "Bob");
            EXPECT_EQ(data->value("emailId").toString(), BOB);
            qobject_cast<Popup *>(model.topPopup())->close();
        } else {
            ASSERT_TRUE(lookUpOpen());
            EXPECT_EQ(popup->labHead()->text(), QString(LookUp::FIND_HEADING));
            EXPECT_EQ(popup->labMsg()->text(), c.message);
            EXPECT_EQ(popup->srch()->text(), "Bob");
            EXPECT_TRUE(popup->srch()->isReadOnly());
            EXPECT_EQ(popup->srch()->placeholderText(), QString(LookUp::FIND_PLACEHOLDER));
            expectOutcomeRow();
            popup->close();
        }
        settleLayout();
        EXPECT_TRUE(stackNames().isEmpty());
    }
}

TEST_F(AddContactsPopUpTest, CheckIsBuddyFormWhileTheCheckRuns)
{
    // A failing check answers nothing: the form stays as the check left it.
    alertExec("DROP TABLE TOVRAContacts");
    // The missing table makes the query fail in the middle of opening, which leaves the form
    // visible in a state that a successful check passes through at once.
    open({ { "openType", "CHECK_IS_BUDDY" }, { "srchEmail", BOB }, { "frndName", "Bob" } });
    ASSERT_TRUE(lookUpOpen());
    EXPECT_EQ(popup->labHead()->text(), QString(LookUp::FIND_HEADING));
    EXPECT_TRUE(popup->labMsg()->text().isEmpty());
    EXPECT_FALSE(popup->btnAction()->isVisible());
    EXPECT_EQ(popup->srch()->placeholderText(), QString(LookUp::FIND_PLACEHOLDER));
    EXPECT_EQ(popup->srch()->text(), "Bob");
    EXPECT_TRUE(popup->srch()->isReadOnly());
    EXPECT_TRUE(busy());
    // One failure gives one toast. Only its prefix is compared, so the rest of the text may vary.
    ASSERT_EQ(bridge.toasts().size(), 1);
    EXPECT_TRUE(bridge.toasts().first().startsWith(QString(ShareDAO::TOAST_PREFIX)));
    EXPECT_TRUE(sent().isEmpty());
}

// --- The ways on ---

TEST_F(AddContactsPopUpTest, ViewBuddyOpensTheChatAndClosesTheFindUserPopUp)
{
    struct Case
    {
        QString reply;
        QString name; // the chat's title
    };
    // The spaces around the name in the first row must not reach the chat's title, and the marker
    // for a missing name must turn into an empty title.
    for (const Case &c : { Case { "USER_ALREADY_EXISTS^ Bob Lee ", "Bob Lee" },
             Case { "USER_ALREADY_EXISTS^NOT_FOUND", "" } }) {
        SCOPED_TRACE(c.reply.toStdString());
        // The chat screen pushed in the previous round would still be in front, so each round
        // starts on a new stage.
        useStage("phone-low");
        alertExec("DELETE FROM TOVRAContacts");
        addBuddy(BOB, 1);
        Popup *find = openFindUser();
        // Opened over the find-user pop-up, which makes that one its owner, and with spaces around
        // the address that must be gone when the chat receives it.
        open({ { "srchEmail", "  " + BOB + " " } }, find);
        reply(c.reply);
        ASSERT_EQ(popup->labMsg()->text(), QString(LookUp::IS_BUDDY));
        ASSERT_EQ(stackNames(), QStringList({ "FindUserPopup", "AddContactsPopup" }));
        popup->btnViewBuddy()->click();
        EXPECT_FALSE(lookUpOpen());
        EXPECT_FALSE(find->isOpen());
        EXPECT_TRUE(stackNames().isEmpty());
        // Pushed once the tap has been handled.
        EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
        // Runs the queued push. Both pop-ups have already closed within the click, before the new
        // screen appears.
        settleLayout();
        ASSERT_EQ(stage->screens()->activeScreenName(), "UserChatView");
        // The chat gets the address in Type and the name in Action.
        const auto chat = stage->screens()->activeScreen()->data().value<OptionDataClass>();
        EXPECT_EQ(chat.Type, BOB);
        EXPECT_EQ(chat.Action, c.name);
    }
}

TEST_F(AddContactsPopUpTest, ViewBuddyOfARequestShowsTheRequestsTab)
{
    // The listener notes the top pop-up at the moment the event arrives, because after the click
    // both pop-ups are gone and the order could no longer be seen.
    QStringList topWhenHeard;
    QObject heard;
    TovraEvent::getInstance().addEventListener(TovraEvent::TOVRA_EVENT, &heard,
        [&](const TovraAbstractEvent &) { topWhenHeard << model.topPopupName(); });
    addRequest(BOB, ME, "RECEIVED", 0);
    Popup *find = openFindUser();
    open({}, find);
    search(BOB);
    reply("USER_ALREADY_EXISTS^Bob");
    // Discards whatever was broadcast while opening and answering, so that only the event of the
    // button is counted.
    answers.clear();
    topWhenHeard.clear();
    popup->btnViewBuddy()->click();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].data.Action, "OPTION_CLICKED");
    EXPECT_EQ(answers[0].data.Mode, "NOTE_EDIT");
    EXPECT_EQ(answers[0].data.Option, "My_Requests");
    // The event goes out while the look-up is still on the stack; the phone-book button does it
    // the other way round.
    EXPECT_EQ(topWhenHeard, QStringList { "AddContactsPopup" });
    EXPECT_FALSE(lookUpOpen());
    EXPECT_FALSE(find->isOpen());
    EXPECT_TRUE(stackNames().isEmpty());
    // Runs anything queued before the screen is checked, as a chat pushed by mistake would only
    // show up now.
    settleLayout();
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
}

TEST_F(AddContactsPopUpTest, LeavingToTheRequestPopUpKeepsTheFindUserPopUp)
{
    Popup *find = openFindUser();
    open({ { "srchEmail", BOB } }, find);
    reply("EMAIL_ID_AVAILABLE^NOT_FOUND");
    EXPECT_FALSE(lookUpOpen());
    EXPECT_TRUE(find->isOpen());
    EXPECT_EQ(stackNames(), QStringList({ "FindUserPopup", "AddInviteUserPopup" }));
    ASSERT_TRUE(requestPopup().has_value());
    EXPECT_EQ(requestPopup()->value("reqType").toString(), "Invite");
    // The request pop-up belongs to the find-user pop-up and not to the look-up, which is closing
    // at that moment.
    EXPECT_EQ(qobject_cast<Popup *>(model.topPopup())->owner(), find);
}

// The same button sends different events depending on the active screen: CreateNoteView gets an
// action of its own, SharedNoteView the general OPTION_CLICKED with the request in Option.
TEST_F(AddContactsPopUpTest, PhoneBookButtonAsksTheScreenInFront)
{
    struct Case
    {
        QString screen;
        QString action, mode, option;
    };
    const QList<Case> cases {
        { "CreateNoteView", "SHOW_PHONEBOOK", "CONTACTS", {} },
        { "SharedNoteView", "OPTION_CLICKED", "NOTE_EDIT", "Show_Phonebook" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen.toStdString());
        // The screens pile up over the loop; what counts is that the one named in the row is in
        // front when the button is clicked.
        stage->screens()->pushScreen(UiRegistry::screen(c.screen));
        QStringList topWhenHeard;
        QObject heard;
        TovraEvent::getInstance().addEventListener(TovraEvent::TOVRA_EVENT, &heard,
            [&](const TovraAbstractEvent &) { topWhenHeard << model.topPopupName(); });
        open();
        // Events broadcast while opening do not belong to the click.
        answers.clear();
        popup->btnAction()->click();
        ASSERT_EQ(answers.size(), 1);
        EXPECT_EQ(answers[0].data.Action, c.action);
        EXPECT_EQ(answers[0].data.Mode, c.mode);
        EXPECT_EQ(answers[0].data.Option, c.option);
        // Off the stack before the screen hears it.
        EXPECT_EQ(topWhenHeard, QStringList { "" });
        EXPECT_FALSE(lookUpOpen());
        EXPECT_TRUE(sent().isEmpty());
    }
}

// --- Size and position ---

TEST_F(AddContactsPopUpTest, BothHeadingsReadWholeAtEveryPhoneSize)
{
    // A buddy already: the check keeps the look-up open with its answer.
    addBuddy(BOB, 1);
    for (const char *profile : { "phone-low", "phone-high", "phone-very-very-high" }) {
        for (Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            for (const char *type : { "", "CHECK_IS_BUDDY" }) {
                useStage(profile, o);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
                // With an empty type the address is sent and the pop-up stays open waiting for a
                // reply. With CHECK_IS_BUDDY it stays open because of the buddy row; without that
                // row it would leave, and its heading could not be read.
                LookUp *lookUp
                    = open({ { "openType", type }, { "srchEmail", BOB }, { "frndName", "Bob" } });
                ASSERT_TRUE(lookUp);
                EXPECT_TRUE(readsWhole(lookUp->labHead())) << profile << ' ' << o << ' ' << type;
                lookUp->close();
                QCoreApplication::processEvents();
            }
        }
    }
}

TEST_F(AddContactsPopUpTest, WidthFollowsOrientationAndDensity)
{
    struct Case
    {
        QSize stage;
        QLatin1StringView density;
        int width;
    };
    // Portrait takes 85 % at LOW and 75 % at the higher classes shown, landscape 75 % at LOW and
    // 65 % above it. The result is raised to at least 460 and then limited to the stage: 400 wide
    // at LOW gives 340, raised to 460, cut to 400. The order matters, as raising last would make
    // the pop-up wider than the stage.
    const QList<Case> cases {
        { { 480, 800 }, ResolutionManager::LOW, 460 }, // 85 % is 408
        { { 600, 800 }, ResolutionManager::LOW, 510 },
        { { 1080, 1920 }, ResolutionManager::VERY_VERY_HIGH, 810 },
        { { 720, 1280 }, ResolutionManager::HIGH, 540 },
        { { 800, 480 }, ResolutionManager::LOW, 600 },
        { { 1920, 1080 }, ResolutionManager::VERY_VERY_HIGH, 1248 },
        { { 640, 360 }, ResolutionManager::MEDIUM, 460 }, // 65 % is 416
        { { 400, 700 }, ResolutionManager::LOW, 400 }, // never wider than the stage
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 %3")
                         .arg(c.stage.width())
                         .arg(c.stage.height())
                         .arg(c.density)
                         .toStdString());
        // Works from the size and the density alone, so no stage or pop-up has to be built for the
        // table.
        EXPECT_EQ(LookUp::widthFor(c.stage, QString(c.density)), c.width);
    }
}

TEST_F(AddContactsPopUpTest, SizedToContentAndCentredUnlessTheFieldHasFocus)
{
    useStage("phone-very-very-high");
    // Qt gives keyboard focus only within an active window, and the checks on the focused field
    // below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    open();
    // Computed anew at each call, because both the stage and the pop-up change size during the
    // test.
    const auto centredAt = [&] {
        return QPoint(
            (stage->width() - popup->width()) / 2, (stage->height() - popup->height()) / 2);
    };
    EXPECT_EQ(popup->width(), 810);
    // The height is exactly what the layout needs at this width, so nothing is cut off and no
    // empty space is added.
    EXPECT_EQ(popup->height(), popup->layout()->totalHeightForWidth(popup->width()));
    EXPECT_EQ(popup->pos(), centredAt());
    const LookUp::Sizes vvh = LookUp::sizesFor(QString(ResolutionManager::VERY_VERY_HIGH));
    EXPECT_EQ(popup->labHead()->height(), vvh.headHeight);
    EXPECT_EQ(popup->btnAction()->height(), vvh.buttonHeight);
    EXPECT_EQ(popup->labHead()->font().pixelSize(), 40);
    EXPECT_EQ(popup->srch()->font().pixelSize(), 36);

    popup->srch()->setFocus();
    ASSERT_TRUE(popup->isFieldFocused());
    // Taken while the field has focus and before the turn, as the value that should survive it.
    const int heldY = popup->y();
    // Turned while typing: centred across, kept where it was down the stage.
    stage->setOrientation(Qt::Horizontal);
    settleLayout();
    EXPECT_EQ(popup->x(), centredAt().x());
    // The turned stage is less tall, so the old position is limited to what still fits. For
    // instance, held at 700 with a height of 500 on a stage 1080 tall, the pop-up moves up to 580.
    EXPECT_EQ(popup->y(), qMin(heldY, stage->height() - popup->height()));

    // Once the field loses focus the held position is given up and the pop-up is centred both ways
    // again.
    popup->srch()->clearFocus();
    settleLayout();
    EXPECT_FALSE(popup->isFieldFocused());
    EXPECT_EQ(popup->pos(), centredAt());
}

TEST_F(AddContactsPopUpTest, MovesUpForTheSoftKeyboard)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    const int keyboardTop = stage->height() / 2;
    // Sets where the keyboard will lie once it opens: the lower half of the stage. Taking the
    // height as the remainder makes it reach the bottom edge for an odd stage height too.
    stage->setSoftKeyboardGeometryForTesting(
        QRect(0, keyboardTop, stage->width(), stage->height() - keyboardTop));
    open();
    const QSize size = popup->size();
    // The focus is what brings the keyboard up, so the move is expected only after this.
    popup->srch()->setFocus();
    settleLayout();
    ASSERT_TRUE(stage->isSoftKeyboardOpen());
    EXPECT_LE(popup->y() + popup->height(), keyboardTop);
    // Room is made by moving the pop-up and not by squeezing it.
    EXPECT_EQ(popup->size(), size);

    // The keyboard going down takes the focus off the field.
    stage->clearKeyboardFocus();
    settleLayout();
    EXPECT_FALSE(popup->isFieldFocused());
    EXPECT_EQ(popup->y(), (stage->height() - popup->height()) / 2);
}

} // namespace
