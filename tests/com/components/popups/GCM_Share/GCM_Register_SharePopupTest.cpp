/*
 * Drives the account pop-up through its sign-up, sign-in, code and password-reset forms and checks
 * what it shows, sends and stores. The fixture puts the pop-up on a real stage and database, with
 * a recording bridge in place of the native push side. A test opens the pop-up, fills and submits
 * a form, then plays the server by passing reply texts to reply(). It reads the outcome from the
 * controls, the recorded calls, AppModel and the Config rows. AppModel is shared by the whole run,
 * so it is reset around each test, and database writes must settle before rows are read.
 */
#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"

#include "com/components/controls/NativeTextField.h"
#include "com/components/controls/NativeTextInput.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "storage/ProtectedStorage.h"
#include "support/FingerTarget.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <functional>

namespace {

using Popup_ = GCM_Register_SharePopup;

// SetUp puts this value in AppModel as the device address. It closes the requests that sign in,
// check a sign-up code or save a new password, so the expected texts below append it.
const QString DEVICE = QStringLiteral("DEV-1");
// The notice for a reply that is unknown or does not fit the request out, for SERVER_ERROR, and
// for a request that got no answer within the time limit.
const QString REG_FAILED = QStringLiteral("\nRegistration failed... Please try again...\n");

// Every control of the form, in no particular order: what a state shows is
// read off this list.
const QStringList kControls { "btnTOVRA", "imgLogo", "labTitle", "labSubtitle", "btnSignUp",
    "btnSignIn", "labHavingCode", "txtName", "txtEmailID", "txtPassword", "txtRetypePassword",
    "txtLoginEmailID", "txtLoginPassword", "txtVerifyCode", "txtForgotEmailID", "txtForgotCode",
    "txtForgotPassword", "txtForgotPasswordRetype", "labForgotPassword", "labVerifyMsg",
    "labForgot", "labForgot2", "btnBar", "labShowSignIn", "labShowSignUp" };

// A stage over a home stand-in on a real main database, a fresh push
// wrapper on the native test double, and AppModel as nobody signed in.
class AccountPopupTest : public MainDbFixture
{
public:
    // The tables' steps drive the fixture from lambdas.
    using MainDbFixture::bridge;

protected:
    // The base fixture goes first because the private store lives under its home directory. The
    // pop-up has to be registered before open() can create it by name, and the stage must exist
    // before the pop-up stack is bound to it and a screen is pushed.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        ProtectedStorage::useFileStore(home.filePath(QStringLiteral("private")));
        resetModel();
        model.deviceMACAddress = DEVICE;
        // A text is put here on purpose, so that the opening test can see the pop-up empty it.
        model.SyncStatus = QStringLiteral("Syncing...");
        // The listener checks ask this wrapper whether anybody still listens for replies. A new
        // one for each test keeps listeners of an earlier test out of the answer.
        model.renewGcmLib();
        GCM_Register_SharePopup::registerWithUi();
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-low"));
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(stage->profile());
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    // The stage goes first, while the model and the database its widgets use are still there.
    // settle() runs before the storage and the database are taken down, so that writes still
    // waiting have a place to go.
    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        // One test sets a very short reply limit. Removing it here also covers the case where that
        // test stops early at an assertion, since TearDown still runs then and later tests would
        // otherwise inherit the limit.
        QSettings().remove(QString(AccountProtocol::ReplyTimeLimitSetting));
        settle();
        resetModel();
        ProtectedStorage::reset();
        MainDbFixture::TearDown();
    }

public:
    // Makes AppModel look as if nobody is signed in and no sign-up is pending. The table tests
    // also call it between rounds. It leaves the Config rows and the protected password alone, so
    // a test that depends on those has to delete or overwrite them itself.
    void resetModel()
    {
        model.clearPopups();
        for (QString *s : { &model.gcmRegisteredUsername, &model.gcmRegisteredEmailID,
                 &model.gcmRegisteredUserID, &model.gcmRegistrationID, &model.registerName,
                 &model.registerEmailId, &model.registerPassword })
            s->clear();
        model.isLinkedToDropbox = false;
        // Set to true because the share set-up reply is expected to turn it to false. Starting
        // from false would hide a reply that does nothing.
        model.isProfilePicsDownloadedOnLogIn = true;
    }

    // A pending sign-up as a previous run left it: AppModel, the rows and
    // the protected password.
    void pendingSignUp(const QString &name, const QString &email, const QString &password)
    {
        model.registerName = name;
        model.registerEmailId = email;
        model.registerPassword = password;
        // The bound values follow the two rows, address first and name second, which is the
        // reverse of this method's parameters.
        exec("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'RegisterEmailId', ?), "
             "(1, 'RegisterName', ?)",
            { email, name });
        ProtectedStorage::instance().write("RegisterPassword", password);
    }

    // Creates the pop-up through the registry, as the application does by name, and opens it over
    // the active screen. The result is also kept in popup, which the helpers below work on, so a
    // second open() turns them all to the new pop-up.
    Popup_ *open(const QVariant &mode = {})
    {
        auto *p = qobject_cast<Popup_ *>(UiRegistry::createPopup(QString(Popup_::NAME), mode));
        EXPECT_NE(p, nullptr);
        p->open(stage->screens()->activeScreen(), true);
        popup = p;
        return p;
    }

    // Finds a control by its object name at any depth, whether it is visible or not. A wrong name,
    // a wrong type or a pop-up that is already deleted is reported as a test failure with the name
    // looked for.
    template <typename W = QWidget> W *child(const QString &name) const
    {
        W *w = popup ? popup->findChild<W *>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Replaces the whole text of the input at once, without key events or focus. It therefore also
    // works on a field of a hidden or locked form, which the recheck test uses.
    void type(const QString &input, const QString &text)
    {
        child<NativeTextInput>(input)->setText(text);
    }
    QString field(const QString &input) const { return child<NativeTextInput>(input)->text(); }
    // The links named lab... are push buttons too, so this serves them as well. click() does
    // nothing on a disabled button, so a submit() while the form is locked sends no request.
    void tap(const QString &button) { child<QPushButton>(button)->click(); }
    void submit() { tap("btnBar"); }
    QString mainLabel() const { return child<QPushButton>("btnBar")->text(); }
    bool busy() const { return child<WorkingLabel>("hgLoading")->isVisible(); }
    bool closeEnabled() const { return child<QPushButton>("btnClose")->isEnabled(); }
    bool mainEnabled() const { return child<QPushButton>("btnBar")->isEnabled(); }
    // This is not the opposite of unlocked(). While a reset code is checked, the pop-up is busy
    // with its main button off but Close still on, and then both methods return false.
    bool locked() const { return busy() && !closeEnabled() && !mainEnabled(); }
    bool unlocked() const { return !busy() && closeEnabled() && mainEnabled(); }

    // The names come out in the order of kControls, so an expected list has to be written in that
    // order too. isVisible() is true only when the parents are shown as well, which is why the
    // stage is shown before a pop-up opens.
    QStringList visibleControls() const
    {
        QStringList out;
        for (const QString &name : kControls)
            if (child(name)->isVisible())
                out << name;
        return out;
    }

    // Requests handed to the native push context, as "function:text".
    QStringList sent() const
    {
        QStringList out;
        // Keeps the three functions that carry a request to the server and drops other calls on
        // the same context, so that comparing the list with an empty one means that no request
        // went out.
        for (const auto &c : bridge.callsTo("GCM"))
            if (c.function == "Register" || c.function == "GroupMessage"
                || c.function == "SendMessage")
                out << c.function + ":" + c.text();
        return out;
    }
    // Gives an empty text when nothing was sent, as last() must not be called on an empty list. A
    // comparison with an expected request then simply fails.
    QString lastSent() const { return sent().isEmpty() ? QString() : sent().last(); }

    // The native side's answer, delivered now to whoever listens.
    void reply(const QString &text) { bridge.notify("GCM", "REGISTERED", text); }

    QStringList stackNames() const
    {
        QStringList names;
        // Entries can be null, and those are skipped. The names therefore stand for the pop-ups
        // that still exist, from the bottom of the stack to the top.
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }

    // Reads the newest row of the key, so a row inserted later wins over an older one. A key
    // without a row and a key with an empty value both come out as an empty text.
    QString config(const QString &key)
    {
        return scalar(
            "SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC LIMIT 1", { key })
            .toString();
    }
    // The optional tells an entry that was never written from one that was emptied. The tests that
    // use value_or("gone") and expect "" therefore ask for an entry that is present but empty.
    std::optional<QString> secret()
    {
        return ProtectedStorage::instance().read("RegisterPassword");
    }

    // --- the paths to each form ---
    void toRegister(
        const QString &name, const QString &email, const QString &password, const QString &retyped)
    {
        // Starts from the options shown on opening and only fills the form. The caller submits, so
        // that it can look at the filled form or clear the recorded calls first.
        tap("btnSignUp");
        type("txtName", name);
        type("txtEmailID", email);
        type("txtPassword", password);
        type("txtRetypePassword", retyped);
    }
    // A sign-up through to the code form, ids REG7 and UID7.
    void toCodeForm(const QString &email = QStringLiteral("ann@example.org"))
    {
        // Needs two replies: the first says that the address is free and makes the pop-up send the
        // registration itself, the second says that the code is on its way. Nothing is settled
        // here, so the rows may still be unwritten on return.
        toRegister("Ann", email, "secret", "secret");
        submit();
        reply("EMAIL_ID_AVAILABLE");
        // This reply names the registration id first and the user id second. The sign-in and reset
        // replies, and the one for a code received earlier, carry them the other way round, user
        // id first.
        reply("VERIFICATION_CODE_SENT^REG7^UID7");
    }
    void toSignIn(const QString &email, const QString &password)
    {
        tap("btnSignIn");
        type("txtLoginEmailID", email);
        type("txtLoginPassword", password);
    }
    void toResetCode(const QString &email = QStringLiteral("ann@example.org"))
    {
        // Leaves the pop-up on the second reset form, with the code still to be typed. The address
        // stays with the pop-up, as the later reset requests repeat it.
        tap("btnSignIn");
        tap("labForgotPassword");
        type("txtForgotEmailID", email);
        submit();
        reply("RESET_CODE_SENT");
    }
    void toNewPassword()
    {
        // Ends on the third reset form with both password fields still empty. Two requests and one
        // notice are recorded on the way, so a test that counts them clears the calls afterwards.
        toResetCode();
        type("txtForgotCode", "K3Y");
        submit();
        reply("RESET_CODE_VERIFIED");
    }

    // The pop-up closed and its deletion ran.
    bool gone()
    {
        // A test runs no event loop of its own that would carry out a deleteLater(), so the
        // deletion is forced here. The guarded pointer then turns null by itself, which is the
        // proof that the pop-up was really deleted and not just hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup.isNull();
    }

    // A reference to the one shared instance, which outlives each fixture. Whatever a test changes
    // in it has to be put back by resetModel() or by the test.
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Watches the pop-up without owning it and turns null when the pop-up is deleted. The table
    // tests check it before closing the pop-up of the round before.
    QPointer<Popup_> popup;
};

// --- the address shape --------------------------------------------------------

TEST(AccountPopupEmailTest, TheWholeTextMustHaveTheShapeOfAnAddress)
{
    struct Case
    {
        const char *text;
        bool valid;
    };
    const Case cases[] {
        { "ann@example.org", true },
        { "Ann.Lee_1%x+y-z@Mail-Host.Example.CO", true },
        { "a@b.cd", true },
        { "a@b.info", true },
        { "a@b.museum", false }, // five letters at the end
        { "a@b.c", false },
        { "a@b.c1", false },
        { "a@b", false },
        { "@b.org", false },
        { "a@.org", false },
        { "a@b..org", false },
        { "a b@c.org", false },
        { "a@b_c.org", false },
        { " ann@example.org", false },
        { "ann@example.org ", false },
        { "ann@example.org\n", false },
        { "ann@example.org\nx@y.org", false },
        { "ann@@example.org", false },
        { "ann@example.or\u212A", false }, // the Kelvin sign folds to "k"
        { "ånn@example.org", false },
        { "", false },
    };
    // The check is static, so no stage or pop-up is needed. The texts are read as UTF-8 so that
    // the two cases with letters outside ASCII reach the check as those very characters.
    for (const Case &c : cases)
        EXPECT_EQ(GCM_Register_SharePopup::isEmailValid(QString::fromUtf8(c.text)), c.valid)
            << c.text;
}

// --- opening, states and links --------------------------------------------------

TEST_F(AccountPopupTest, OpensFullScreenOnTheStackInTheOptionsAndEmptiesTheSyncStep)
{
    open();
    EXPECT_EQ(popup->popupName(), "GCMRegisterPopup");
    EXPECT_EQ(stackNames(), QStringList { "GCMRegisterPopup" });
    EXPECT_EQ(popup->currentState(), "LoginOption");
    EXPECT_EQ(model.SyncStatus, "");
    EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size()));
    EXPECT_EQ(visibleControls(),
        QStringList(
            { "btnTOVRA", "imgLogo", "labTitle", "labSubtitle", "btnSignUp", "btnSignIn" }));
    EXPECT_FALSE(busy());
    EXPECT_TRUE(toasts().isEmpty());

    // The stage turns: the pop-up still covers it.
    stage->setOrientation(Qt::Horizontal);
    // Lets the resize and layout events of the turned stage arrive before the geometry is read.
    QCoreApplication::processEvents();
    // Makes sure that the stage really turned. Without this, the comparison below would also pass
    // on a stage that had kept its first size.
    ASSERT_GT(stage->width(), stage->height());
    EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size()));
}

TEST_F(AccountPopupTest, TheFactoryTakesTheModeAsTextOrAsNoteTitle)
{
    const std::pair<QVariant, QString> cases[] {
        { QVariant(), "" },
        { QVariant("TOVRA_DROPBOX_LOGIN"), "TOVRA_DROPBOX_LOGIN" },
        { QVariantMap { { "noteTitle", "Trip notes" } }, "Trip notes" },
        { QVariantMap {}, "" },
    };
    for (const auto &[data, mode] : cases) {
        // These pop-ups are created but never opened, so no stage takes them over and the
        // unique_ptr has to delete them. An empty variant and a map without the title both end in
        // an empty mode.
        std::unique_ptr<Popup> p(UiRegistry::createPopup("GCMRegisterPopup", data));
        auto *account = qobject_cast<Popup_ *>(p.get());
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->noteTitle, mode);
    }
}

TEST_F(AccountPopupTest, ThePendingSignUpShowsTheCodeLinkAndThePdfCallerIsToldToLogIn)
{
    // The pending sign-up is in place before the pop-up opens. Tests that add one to an open
    // pop-up close it and open another for the same reason, to get the code link among the
    // options.
    pendingSignUp("Ann", "ann@example.org", "secret");
    open(QVariantMap { { "noteTitle", "PDF_VIA_CHAT" } });
    EXPECT_TRUE(visibleControls().contains("labHavingCode"));
    EXPECT_EQ(toasts(),
        QStringList { "\nPlease log in to Tovra to use the Chat and Share feature...\n" });
}

TEST_F(AccountPopupTest, LinksAndButtonsMoveBetweenTheForms)
{
    struct Step
    {
        const char *tap;
        const char *state;
        const char *mainLabel;
        QStringList shown;
    };
    // The expected controls of each form, written in the order of kControls because
    // visibleControls() reports them so.
    const QStringList signIn { "txtLoginEmailID", "txtLoginPassword", "labForgotPassword", "btnBar",
        "labShowSignUp" };
    const QStringList signUp { "txtName", "txtEmailID", "txtPassword", "txtRetypePassword",
        "btnBar", "labShowSignIn" };
    const QStringList verify { "txtVerifyCode", "labVerifyMsg", "btnBar", "labShowSignIn",
        "labShowSignUp" };
    // The order of the steps matters: each one taps a link on the form that the step before it led
    // to. The main button is one and the same control throughout, and only its label changes with
    // the form.
    const Step walk[] {
        { "btnSignIn", "SignIn", "Sign In", signIn },
        { "labShowSignUp", "register", "Sign Up", signUp },
        { "labShowSignIn", "SignIn", "Sign In", signIn },
        { "labForgotPassword", "ForgotPassword", "Send",
            { "txtForgotEmailID", "labForgot", "btnBar" } },
    };
    pendingSignUp("Ann", "ann@example.org", "secret");
    open();
    for (const Step &s : walk) {
        SCOPED_TRACE(s.tap);
        tap(s.tap);
        EXPECT_EQ(popup->currentState(), s.state);
        EXPECT_EQ(mainLabel(), s.mainLabel);
        EXPECT_EQ(visibleControls(), s.shown);
    }

    // From the options with a code received earlier; then the two links out.
    const std::pair<const char *, const char *> fromVerify[] {
        { "labShowSignIn", "SignIn" },
        { "labShowSignUp", "register" },
    };
    for (const auto &[link, state] : fromVerify) {
        SCOPED_TRACE(link);
        // A new pop-up starts at the options again, the form that carries the link to the code
        // form. The first pass of this loop closes the pop-up left on the forgotten-password form
        // by the walk above.
        popup->close();
        open();
        tap("labHavingCode");
        EXPECT_TRUE(popup->isFromHavingCode);
        EXPECT_EQ(popup->currentState(), "verify");
        EXPECT_EQ(mainLabel(), "Verify");
        EXPECT_EQ(visibleControls(), verify);
        EXPECT_EQ(child<QLabel>("labVerifyMsg")->text(),
            "A verification code has already been sent to your email id 'ann@example.org'");
        tap(link);
        EXPECT_EQ(popup->currentState(), state);
        // Leaving the code form by either link must drop this mark. It tells a code from an
        // earlier run from one of the present sign-up, and the two are sent to the server as
        // different requests.
        EXPECT_FALSE(popup->isFromHavingCode);
    }
}

TEST_F(AccountPopupTest, TheTextLinksAreFingersTargetsAtLowAndTheirEdgesTakeTheTap)
{
    // Each link in turn, tapped above its underlined text, leads once to its form.
    const std::pair<const char *, const char *> walk[] {
        { "labHavingCode", "verify" },
        { "labShowSignIn", "SignIn" },
        { "labShowSignUp", "register" },
        { "labShowSignIn", "SignIn" },
        { "labForgotPassword", "ForgotPassword" },
    };
    pendingSignUp("Ann", "ann@example.org", "secret");
    open();
    QCoreApplication::processEvents();
    for (const auto &[link, state] : walk) {
        SCOPED_TRACE(link);
        auto *button = child<QPushButton>(link);
        ASSERT_TRUE(button && button->isVisible());
        EXPECT_TRUE(FingerTarget::isAFingersTarget(button));
        EXPECT_EQ(FingerTarget::clicksOffTheContent(button), 1);
        EXPECT_EQ(popup->currentState(), state);
        // Lets the form just reached be laid out before its link is measured and tapped in the
        // next round.
        QCoreApplication::processEvents();
    }
}

TEST_F(AccountPopupTest, SwitchingFormsEmptiesTheFormLeft)
{
    open();
    toRegister("Ann", "ann@example.org", "pw", "pw");
    // The sign-up form is hidden from here on, but field() still reads its inputs, as it finds
    // them by name and not by visibility.
    tap("labShowSignIn");
    for (const char *name : { "txtName", "txtEmailID", "txtPassword", "txtRetypePassword" })
        EXPECT_EQ(field(name), "") << name;
    type("txtLoginEmailID", "ann@example.org");
    type("txtLoginPassword", "pw");
    tap("labShowSignUp");
    EXPECT_EQ(field("txtLoginEmailID"), "");
    EXPECT_EQ(field("txtLoginPassword"), "");
    tap("labShowSignIn");
    type("txtLoginEmailID", "ann@example.org");
    type("txtLoginPassword", "pw");
    tap("labForgotPassword");
    EXPECT_EQ(field("txtLoginEmailID"), "");
    EXPECT_EQ(field("txtLoginPassword"), "");
}

TEST_F(AccountPopupTest, PasswordsAreShownMasked)
{
    open();
    toRegister("Ann", "ann@example.org", "s3cret", "s3cret");
    for (const char *name : { "txtPassword", "txtRetypePassword" }) {
        // A password input holds a QLineEdit that shows the masked text, and a plain input such as
        // the name has none, which the last line of this test checks. The text set through the
        // input has to arrive in that line.
        auto *mask = child<NativeTextInput>(name)->findChild<QLineEdit *>();
        ASSERT_NE(mask, nullptr) << name;
        EXPECT_EQ(mask->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(mask->isVisible());
        EXPECT_EQ(mask->text(), "s3cret");
    }
    // What is typed into the masked line is the input's text.
    auto *mask = child<NativeTextInput>("txtPassword")->findChild<QLineEdit *>();
    // setText() leaves the cursor at the end of the line, so the key adds to "s3cret" and the
    // input must then report "s3cret!". This covers the way back, from the masked line to the
    // input that the form reads on submit.
    QTest::keyClicks(mask, "!");
    EXPECT_EQ(field("txtPassword"), "s3cret!");
    EXPECT_EQ(child<NativeTextInput>("txtName")->findChild<QLineEdit *>(), nullptr);
}

// What the user sees of the focus: pixels of the focus colour on a field.
int focusPixels(NativeTextInput *input)
{
    // Draws the input into an image and compares every pixel with the exact focus colour. Blended
    // pixels are not counted, so zero means that no plain focus border was painted, while the size
    // of any other result has no meaning.
    const QImage drawn = input->grab().toImage();
    int n = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixelColor(x, y) == NativeTextInput::FOCUS_COLOR)
                ++n;
    return n;
}

TEST_F(AccountPopupTest, OnlyTheFieldBeingTypedInShowsTheFocusBorder)
{
    open();
    // The link is not visible among the options, but click() works on a hidden button all the
    // same, so this is a short way to the sign-up form.
    tap("labShowSignUp");
    // A widget has the focus only while its window is the active one. The test therefore waits for
    // that and stops if it does not happen, as the checks after it would say nothing.
    stage->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
    auto *name = child<NativeTextInput>("txtName");
    auto *email = child<NativeTextInput>("txtEmailID");
    ASSERT_TRUE(name && email);
    EXPECT_EQ(focusPixels(name), 0);

    // The click goes to the viewport because a scrolling text field takes its mouse events there
    // and not on its frame.
    QTest::mouseClick(name->field()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(name->field()->hasFocus());
    QTest::keyClicks(name->field(), "Ann Lee");
    EXPECT_GT(focusPixels(name), 0) << "the field typed in shows the focus";

    QTest::mouseClick(email->field()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(email->field()->hasFocus());
    QTest::keyClicks(email->field(), "ann@example.org");
    EXPECT_EQ(focusPixels(name), 0) << "the name field let the focus go";
    EXPECT_GT(focusPixels(email), 0);
}

// --- submitting: checks, in order ---------------------------------------------

TEST_F(AccountPopupTest, EachFormRefusesInTheOrderOfItsChecksWithoutSending)
{
    // Several cases are wrong in more than one way, so the notice shows which check comes first.
    // The sign-up with " Ann ", a blank address and an empty password is told only about the
    // address. With the address "bad" and a blank password it is told about the password, so empty
    // fields are looked for before the address shape.
    struct Case
    {
        const char *name;
        std::function<void(AccountPopupTest &)> arrange;
        QString notice;
    };
    // The outer lambda returns an inner one that runs much later, in the loop. The inner one
    // captures by value, since the parameters of the outer one are gone by then.
    const auto signUp = [](QString n, QString e, QString p, QString r) {
        return [=](AccountPopupTest &t) { t.toRegister(n, e, p, r); };
    };
    const auto signIn
        = [](QString e, QString p) { return [=](AccountPopupTest &t) { t.toSignIn(e, p); }; };
    // The loop has already opened a pop-up when this runs, without a pending sign-up. It stores
    // one and opens a second pop-up, which then offers the link to the code form.
    const auto code = [](QString c) {
        return [=](AccountPopupTest &t) {
            t.pendingSignUp("Ann", "ann@example.org", "pw");
            t.popup->close();
            t.open();
            t.tap("labHavingCode");
            t.type("txtVerifyCode", c);
        };
    };
    const auto newPassword = [](QString p, QString r) {
        return [=](AccountPopupTest &t) {
            t.toNewPassword();
            t.bridge.clearCalls();
            t.type("txtForgotPassword", p);
            t.type("txtForgotPasswordRetype", r);
        };
    };
    // Blanks around a value do not count, so "   " is an empty code and " 123456 " is one of six.
    // Four and six characters are both refused here, while " 12345 " is sent in the request test:
    // five is the length taken.
    const Case cases[] {
        { "sign-up without anything", signUp("", "", "", ""), "Please enter your name" },
        { "sign-up without an address", signUp(" Ann ", "  ", "", "x"),
            "Please enter your email address" },
        { "sign-up without a password", signUp("Ann", "bad", " ", "x"), "Please enter a password" },
        { "sign-up, no address shape", signUp("Ann", "ann@example", "pw", "other"),
            "\nPlease enter a valid email address..\n" },
        { "sign-up, passwords differ", signUp("Ann", "ann@example.org", "pw", "pW"),
            "Passwords did not match..!!" },
        { "sign-in without anything", signIn("", ""), "Please enter your email address" },
        { "sign-in without a password", signIn("x", "  "), "Please enter a password" },
        { "sign-in, no address shape", signIn("ann@@example.org", "pw"),
            "\nPlease enter a valid email address..\n" },
        { "code empty", code("   "), "Please enter the verification code..." },
        { "code of four", code("1234"), "\nThe code did not match ...Please try again...\n " },
        { "code of six", code(" 123456 "), "\nThe code did not match ...Please try again...\n " },
        { "reset without an address",
            [](AccountPopupTest &t) {
                t.tap("btnSignIn");
                t.tap("labForgotPassword");
                t.type("txtForgotEmailID", " ");
            },
            "\nPlease enter your email address\n" },
        { "reset code empty",
            [](AccountPopupTest &t) {
                t.toResetCode();
                t.bridge.clearCalls();
            },
            "\nPlease enter code sent to your email address\n" },
        { "new password empty", newPassword("", "x"), "\nPlease enter a new password...\n" },
        { "new password not confirmed", newPassword("x", " "),
            "\nPlease confirm new password...\n" },
        { "new passwords differ", newPassword("x", "y"), "\nPasswords did not match...\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (popup)
            popup->close();
        open();
        c.arrange(*this);
        const QString state = popup->currentState();
        // Reaching some forms takes requests and notices of its own. Clearing them just before the
        // submit lets the checks below ask for exactly one notice and no request.
        bridge.clearCalls();
        submit();
        EXPECT_EQ(toasts(), QStringList { c.notice });
        EXPECT_EQ(sent(), QStringList {});
        EXPECT_EQ(popup->currentState(), state);
        EXPECT_TRUE(unlocked());
    }
}

TEST_F(AccountPopupTest, SubmittedValuesAreTrimmedAndAddressesLowerCasedInPlace)
{
    open();
    // The passwords differ as typed, " pw " against "pw  ", and are equal once trimmed, so the
    // trimming has to come before the comparison. The form also shows the cleaned values, as the
    // fields are written back.
    toRegister("  Ann Lee ", " Ann@Example.ORG ", " pw ", "pw  ");
    submit();
    EXPECT_EQ(field("txtName"), "Ann Lee");
    EXPECT_EQ(field("txtEmailID"), "ann@example.org");
    EXPECT_EQ(field("txtPassword"), "pw");
    EXPECT_EQ(field("txtRetypePassword"), "pw");
    EXPECT_EQ(lastSent(), "Register:FIRST_VERIFICATION^Ann Lee^ann@example.org^pw");
    EXPECT_TRUE(locked());

    popup->close();
    open();
    toSignIn("  ZOE@Example.Org\t", " pa55 ");
    submit();
    EXPECT_EQ(field("txtLoginEmailID"), "zoe@example.org");
    EXPECT_EQ(field("txtLoginPassword"), "pa55");
    // A sign-in has no name to send, so the address stands in the place of the name as well as in
    // its own.
    EXPECT_EQ(lastSent(), "Register:USER_SIGN_IN^zoe@example.org^zoe@example.org^pa55^" + DEVICE);
    EXPECT_TRUE(locked());
}

// --- the requests as sent ---------------------------------------------------------

TEST_F(AccountPopupTest, EveryRequestGoesOutAsTheServerReadsIt)
{
    struct Case
    {
        const char *name;
        std::function<void(AccountPopupTest &)> drive;
        QString request;
    };
    // Each request is a word and its values joined by "^", and the server tells the values apart
    // by their place. An added, dropped or swapped value would be misread, so the whole text is
    // compared. Where a flow sends several requests, only the last one is looked at.
    const Case cases[] {
        { "sign-up",
            [](AccountPopupTest &t) {
                t.toRegister("Ann", "ann@example.org", "pw", "pw"), t.submit();
            },
            "Register:FIRST_VERIFICATION^Ann^ann@example.org^pw" },
        { "a new address",
            [](AccountPopupTest &t) {
                t.toRegister("Ann", "ann@example.org", "pw", "pw");
                t.submit();
                t.reply("EMAIL_ID_AVAILABLE^NOT_FOUND");
            },
            "Register:REGISTER_NEW^Ann^ann@example.org^pw" },
        { "the pending address again",
            [](AccountPopupTest &t) {
                // The typed address equals the pending one in AppModel, and that makes the request
                // REGISTER_OLD in place of REGISTER_NEW. The rest of the reply does not decide it:
                // the test on signing up again gets both words from one and the same plain reply.
                t.model.registerEmailId = "ann@example.org";
                t.toRegister("Ann", "ann@example.org", "pw", "pw");
                t.submit();
                t.reply("EMAIL_ID_AVAILABLE^Ann");
            },
            "Register:REGISTER_OLD^Ann^ann@example.org^pw" },
        { "the code of this sign-up",
            [](AccountPopupTest &t) {
                t.toCodeForm();
                t.type("txtVerifyCode", " 12345 ");
                t.submit();
            },
            "Register:VERIFY_CODE^12345^ann@example.org^secret^REG7^UID7^" + DEVICE },
        { "a code received earlier",
            [](AccountPopupTest &t) {
                // The password in this request is the one kept with the pending sign-up, "old-pw",
                // since the code form has no password field. In the case above it is the one typed
                // in the same run.
                t.pendingSignUp("Ann", "ann@example.org", "old-pw");
                t.popup->close();
                t.open();
                t.tap("labHavingCode");
                t.type("txtVerifyCode", "54321");
                t.submit();
            },
            "Register:VERIFY_HAVING_CODE^Ann^ann@example.org^old-pw^54321^" + DEVICE },
        { "sign-in", [](AccountPopupTest &t) { t.toSignIn("ann@example.org", "pw"), t.submit(); },
            "Register:USER_SIGN_IN^ann@example.org^ann@example.org^pw^" + DEVICE },
        { "a reset code for any text",
            [](AccountPopupTest &t) {
                t.tap("btnSignIn");
                t.tap("labForgotPassword");
                // The reset form asks only that the address is not blank. The text is trimmed and
                // put in lower case, then sent without a check of its shape, which is left to the
                // server.
                t.type("txtForgotEmailID", " Not An Address ");
                t.submit();
            },
            "Register:SEND_RESET_CODE^not an address^not an address^not an address" },
        { "the reset code, any length",
            [](AccountPopupTest &t) {
                t.toResetCode();
                t.type("txtForgotCode", " K3Y ");
                t.submit();
            },
            "Register:VERIFY_RESET_CODE^K3Y^ann@example.org^K3Y" },
        { "the new password",
            [](AccountPopupTest &t) {
                t.toNewPassword();
                t.type("txtForgotPassword", " n3w ");
                t.type("txtForgotPasswordRetype", "n3w");
                t.submit();
            },
            "Register:SAVE_NEW_PASSWORD^n3w^ann@example.org^n3w^" + DEVICE },
        { "after a sign-in",
            [](AccountPopupTest &t) {
                t.toSignIn("ann@example.org", "pw");
                t.submit();
                // Accepting the sign-in makes the pop-up send the next request by itself, and that
                // one is compared. The commas at the end are four empty values in the place of the
                // Dropbox tokens.
                t.reply("SIGN_IN_OK^Ann^ann@example.org^U1^R1^,,,");
            },
            "Register:DOWNLOAD_USER_DATA^U1^ann@example.org^ann@example.org" },
        { "after a confirmed sign-up",
            [](AccountPopupTest &t) {
                t.toCodeForm();
                t.type("txtVerifyCode", "12345");
                t.submit();
                t.reply("VALID_USER_CONFIRMED");
            },
            "Register:DOWNLOAD_REQUEST_DATA^UID7^ann@example.org^ann@example.org" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (popup)
            popup->close();
        // The pending address decides between two of the requests, so what one case leaves in
        // AppModel must not reach the next.
        resetModel();
        open();
        bridge.clearCalls();
        c.drive(*this);
        EXPECT_EQ(lastSent(), c.request);
    }
}

TEST_F(AccountPopupTest, ATypedCaretStaysInsideItsField)
{
    open();
    toSignIn("ann@example.org", "p^ss");
    submit();
    // A sign-in request has five parts and so four carets. A caret from the password sent as typed
    // would make five of them and move the device value out of its place.
    EXPECT_EQ(lastSent().count(u'^'), 4) << lastSent().toStdString();
}

// --- replies -----------------------------------------------------------------------

TEST_F(AccountPopupTest, FailureRepliesGiveTheFormBackWithTheirNotices)
{
    enum Form { SignUp, SignIn, Code, ResetCode, NewPassword };
    struct Case
    {
        const char *reply;
        Form form;
        QStringList notices;
        bool passwordEmptied;
    };
    const QString mismatch = "\nThe code did not match ...Please try again...\n ";
    // The word may stand inside the text, as in "x SERVICE_NOT_AVAILABLE", and a word that nobody
    // knows, such as "HUH", ends in the general failure notice. A list built with a 2 expects the
    // same notice twice in a row. The last value says whether the reply also empties the sign-in
    // password.
    const Case cases[] {
        { "NO_INTERNET_CONNECTION", SignIn,
            { "\nLogin failed... Oops.. Tovra finds no data connection.\n" }, false },
        { "x SERVICE_NOT_AVAILABLE", SignUp,
            { "\nOops.. Tovra finds no data connection.\nPlease try again.." }, false },
        { "USER_ALREADY_EXISTS^Ann", SignUp, { "\nThis email id is already registered... \n" },
            false },
        { "CODE_NOT_CONFIRMED", Code, { mismatch }, false },
        { "RESET_CODE_INCORRECT", ResetCode, { mismatch }, false },
        { "PASSWORD_RESET_ERROR", NewPassword, { mismatch }, false },
        { "USER_NOT_REGISTERED", SignIn,
            QStringList(2, "\nThis email address is not registered...\n "), true },
        { "RESET_CODE_ERROR", ResetCode,
            QStringList(2, "\nAn error occurred... Please try again\n "), false },
        { "SIGN_IN_NOT_OK", SignIn,
            QStringList(2, "\nLogin Failed.. Email ID or password is incorrect..\n"), true },
        { "SERVER_ERROR", SignIn, { REG_FAILED }, false },
        { "HUH", SignIn, { REG_FAILED }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        if (popup)
            popup->close();
        resetModel();
        open();
        switch (c.form) {
        case SignUp:
            toRegister("Ann", "ann@example.org", "pw", "pw");
            break;
        case SignIn:
            toSignIn("ann@example.org", "pw");
            break;
        case Code:
            toCodeForm();
            type("txtVerifyCode", "12345");
            break;
        case ResetCode:
            toResetCode();
            type("txtForgotCode", "K3Y");
            break;
        case NewPassword:
            toNewPassword();
            type("txtForgotPassword", "n3w");
            type("txtForgotPasswordRetype", "n3w");
            break;
        }
        const QString state = popup->currentState();
        submit();
        // Proves that the request is out before a reply is played, as otherwise the unlocked form
        // below would show nothing. Close is not looked at because it stays enabled while a reset
        // code is checked.
        ASSERT_FALSE(mainEnabled());
        bridge.clearCalls();
        reply(c.reply);
        // Compares only as many of the latest notices as the case names, so that notices shown on
        // the way to the form do not matter.
        EXPECT_EQ(toasts().mid(toasts().size() - c.notices.size()), c.notices);
        EXPECT_TRUE(unlocked());
        EXPECT_EQ(popup->currentState(), state);
        EXPECT_EQ(sent(), QStringList {});
        EXPECT_TRUE(model.gcmRegisteredEmailID.isEmpty());
        if (c.form == SignIn) {
            EXPECT_EQ(field("txtLoginEmailID"), "ann@example.org");
            EXPECT_EQ(field("txtLoginPassword"), c.passwordEmptied ? "" : "pw");
        }
        // The form can be sent again.
        if (c.passwordEmptied)
            type("txtLoginPassword", "pw");
        // Exactly one request must go out since the calls were cleared. None would mean a form
        // that is still locked, and more would mean that the failure left something behind that
        // sends again. An emptied password was typed anew just before, as the check for empty
        // fields would refuse the form.
        submit();
        EXPECT_EQ(sent().size(), 1);
    }
}

TEST_F(AccountPopupTest, MissingPlayServicesOpensTheInstallPromptOverThePopup)
{
    open();
    toSignIn("ann@example.org", "pw");
    submit();
    reply("NO_GOOGLE_PLAY_SERVICES");
    // The prompt lies on top and the account pop-up stays open below it with its form usable, so
    // the user can try again after installing.
    EXPECT_EQ(stackNames(), QStringList({ "GCMRegisterPopup", "AlertPopup" }));
    auto *alert = qobject_cast<AlertPopup *>(stage->popups()->topPopup());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->itemType, "Play Service");
    EXPECT_EQ(alert->labMessage()->text(),
        "Google Play Services not found on your device.\nPlease install it...");
    EXPECT_TRUE(unlocked());
}

TEST_F(AccountPopupTest, TheResetWalksThroughItsFormsAndLeavesCloseWhileTheCodeIsChecked)
{
    open();
    tap("btnSignIn");
    tap("labForgotPassword");
    type("txtForgotEmailID", " Ann@Example.org ");
    submit();
    EXPECT_TRUE(locked());
    reply("RESET_CODE_SENT");
    EXPECT_EQ(popup->currentState(), "ForgotPassword2");
    EXPECT_EQ(mainLabel(), "Verify");
    EXPECT_EQ(toasts().last(), "\nReset code sent to your registered email account...\n");
    EXPECT_TRUE(unlocked());

    type("txtForgotCode", "K3Y");
    submit();
    EXPECT_TRUE(busy());
    EXPECT_FALSE(mainEnabled());
    // Of the three reset requests, this is the one that leaves Close enabled, so busy() and the
    // two buttons are checked one by one instead of with locked().
    EXPECT_TRUE(closeEnabled());
    reply("RESET_CODE_VERIFIED");
    EXPECT_EQ(popup->currentState(), "ForgotPassword3");
    EXPECT_EQ(mainLabel(), "Save");
    EXPECT_TRUE(unlocked());

    type("txtForgotPassword", "n3w");
    type("txtForgotPasswordRetype", "n3w");
    submit();
    EXPECT_TRUE(locked());
    bridge.clearCalls();
    // The last part holds four values separated by commas, here filled in, to show that a reply
    // with Dropbox tokens leaves both AppModel and the stored tokens as they were.
    reply("PASSWORD_RESET_SUCCESSFUL^Ann^ann@example.org^U1^R1^rk,rs,ak,as");
    EXPECT_EQ(model.gcmRegisteredEmailID, "ann@example.org");
    EXPECT_EQ(child<QLabel>("loadingLbl")->text(), "Loading data...");
    EXPECT_TRUE(locked());
    EXPECT_EQ(
        sent(), QStringList { "Register:DOWNLOAD_USER_DATA^U1^ann@example.org^ann@example.org" });
    // Each device links its own Dropbox: the tokens are not taken.
    EXPECT_FALSE(model.isLinkedToDropbox);
    EXPECT_FALSE(ConfigDAO::storedDropboxTokens().has_value());
}

TEST_F(AccountPopupTest, ASignUpStoresThePendingSignUpThenTheIdentityAndForgetsThePassword)
{
    open();
    toRegister("Ann", "ann@example.org", "secret", "secret");
    submit();
    reply("EMAIL_ID_AVAILABLE");
    // The answer about the address starts the writing of the two empty rows, which is finished
    // only after this. Without the wait the count could still be zero.
    settle();
    // The pending rows are made empty first: the update only changes rows.
    EXPECT_EQ(scalar("SELECT count(*) FROM Config WHERE Key IN ('RegisterEmailId', "
                     "'RegisterName')")
                  .toInt(),
        2);
    EXPECT_TRUE(locked());
    reply("VERIFICATION_CODE_SENT^REG7^UID7");
    settle();
    EXPECT_EQ(model.registerEmailId, "ann@example.org");
    EXPECT_EQ(model.registerName, "Ann");
    // The password stays in AppModel until the code is confirmed, because the request that checks
    // the code carries it again.
    EXPECT_EQ(model.registerPassword, "secret");
    EXPECT_EQ(model.gcmRegistrationID, "REG7");
    EXPECT_EQ(model.gcmRegisteredUserID, "UID7");
    EXPECT_EQ(config("RegisterEmailId"), "ann@example.org");
    EXPECT_EQ(config("RegisterName"), "Ann");
    EXPECT_EQ(config("RegisterPassword"), "") << "never in the database";
    EXPECT_EQ(secret(), "secret");
    EXPECT_EQ(popup->currentState(), "verify");
    EXPECT_EQ(mainLabel(), "Verify");
    EXPECT_EQ(child<QLabel>("labVerifyMsg")->text(),
        "A verification code has been sent to your email id 'ann@example.org'");
    EXPECT_TRUE(unlocked());

    type("txtVerifyCode", "12345");
    submit();
    EXPECT_EQ(child<QLabel>("loadingLbl")->text(), "Authenticating ...");
    EXPECT_TRUE(locked());
    reply("VALID_USER_CONFIRMED");
    settle();
    // The mark decides what the share set-up reply does later. After a new registration that reply
    // ends the login at once, while after a sign-in it starts the pull of groups and profile.
    EXPECT_TRUE(popup->isNewRegistration);
    EXPECT_EQ(model.gcmRegisteredUsername, "Ann");
    EXPECT_EQ(model.gcmRegisteredEmailID, "ann@example.org");
    EXPECT_EQ(config("GCMRegisteredEmailID"), "ann@example.org");
    EXPECT_EQ(config("GCMRegisteredUserID"), "UID7");
    EXPECT_EQ(config("GCMRegistrationID"), "REG7");
    EXPECT_EQ(model.registerPassword, "");
    // The stored password is overwritten with an empty text and not removed. Were the entry gone,
    // this would read "gone" and fail.
    EXPECT_EQ(secret().value_or("gone"), "");
    EXPECT_EQ(child<QLabel>("loadingLbl")->text(), "Loading data...");

    // The set-up counts as finished with this reply: the notice is shown, the pop-up leaves the
    // stack and its deletion follows. No mode was given on opening, so no other pop-up takes its
    // place.
    reply("SET_UP_SHARE_INFO");
    EXPECT_FALSE(model.isProfilePicsDownloadedOnLogIn);
    EXPECT_EQ(toasts().last(), "Login Successful...");
    EXPECT_EQ(stackNames(), QStringList {});
    EXPECT_TRUE(gone());
    // The calls are not cleared anywhere in this test, so this goes through the notices of the
    // whole sign-up and finds neither the password nor the code in them.
    for (const QString &t : toasts()) {
        EXPECT_FALSE(t.contains("secret")) << t.toStdString();
        EXPECT_FALSE(t.contains("12345")) << t.toStdString();
    }
}

TEST_F(AccountPopupTest, ACodeSentBeforeThePendingRowsAreWrittenKeepsThePendingSignUp)
{
    open();
    // Both answers at once: the code is sent before the empty pending rows
    // have reached the database.
    toCodeForm();
    // Both writes are waiting at this point, the empty rows and the values that fill them. If they
    // were carried out in the wrong order, the update would find no rows to change and the pending
    // sign-up would be lost.
    settle();
    EXPECT_EQ(config("RegisterEmailId"), "ann@example.org");
    EXPECT_EQ(config("RegisterName"), "Ann");
    EXPECT_EQ(secret(), "secret");

    // The next start reads the pending sign-up back.
    popup->close();
    EXPECT_TRUE(gone());
    // Empties AppModel first, so that the values checked below can only come from the database and
    // the protected storage. The password takes the second way, as it has no Config row.
    resetModel();
    ConfigDAO().GetConfig();
    settle();
    EXPECT_EQ(model.registerEmailId, "ann@example.org");
    EXPECT_EQ(model.registerName, "Ann");
    EXPECT_EQ(model.registerPassword, "secret");
}

TEST_F(AccountPopupTest, SigningUpAgainTellsWhetherTheCodeWasSentBefore)
{
    struct Case
    {
        const char *pending;
        QString request;
        QString message;
    };
    // The pending address equals the typed one in the first case, which gives REGISTER_OLD and the
    // message that the code was sent before. In the second case it differs, so the sign-up counts
    // as new. Either way the new name and address replace the pending ones.
    const Case cases[] {
        { "ann@example.org", "REGISTER_OLD",
            "A verification code has already been sent to your email id 'ann@example.org'\nwhen "
            "you tried to register with this same email id." },
        { "old@example.org", "REGISTER_NEW",
            "A verification code has been sent to your email id 'ann@example.org'" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pending);
        if (popup)
            popup->close();
        resetModel();
        pendingSignUp("Old", c.pending, "old");
        open();
        toCodeForm();
        EXPECT_TRUE(sent().filter(c.request).size() == 1) << sent().join("\n").toStdString();
        EXPECT_EQ(child<QLabel>("labVerifyMsg")->text(), c.message);
        EXPECT_EQ(model.registerEmailId, "ann@example.org");
        EXPECT_EQ(model.registerName, "Ann");
    }
}

TEST_F(AccountPopupTest, AFailedRecheckOnAnAvailableAddressGivesTheFormBack)
{
    const std::pair<const char *, const char *> cases[] {
        { "txtName", "Please enter your name" },
        { "txtEmailID", "Please enter your email address" },
    };
    for (const auto &[emptied, notice] : cases) {
        SCOPED_TRACE(emptied);
        if (popup)
            popup->close();
        open();
        toRegister("Ann", "ann@example.org", "pw", "pw");
        submit();
        // The field is blanked after the submit and before the answer, which setText() can do
        // although the form is locked. The form is checked once more when the answer comes, and
        // that check has to unlock the form when it refuses.
        type(emptied, "  ");
        bridge.clearCalls();
        reply("EMAIL_ID_AVAILABLE");
        EXPECT_EQ(toasts().last(), notice);
        EXPECT_EQ(sent(), QStringList {});
        EXPECT_TRUE(unlocked());
    }
}

TEST_F(AccountPopupTest, ClosingBeforeTheCodeKeepsThePendingSignUpForTheNextPopup)
{
    open();
    toCodeForm();
    settle();
    tap("btnClose");
    EXPECT_TRUE(gone());
    // Closing drops the ids that came with the code, as nobody has confirmed them. The pending
    // address, name and password stay, and they are what the next pop-up needs to finish the
    // sign-up.
    EXPECT_EQ(model.gcmRegistrationID, "");
    EXPECT_EQ(model.gcmRegisteredUserID, "");
    EXPECT_EQ(model.registerEmailId, "ann@example.org");

    open();
    EXPECT_TRUE(visibleControls().contains("labHavingCode"));
    tap("labHavingCode");
    type("txtVerifyCode", "12345");
    bridge.clearCalls();
    submit();
    EXPECT_EQ(sent(),
        QStringList { "Register:VERIFY_HAVING_CODE^Ann^ann@example.org^secret^12345^" + DEVICE });
    // The ids were dropped on closing, so this reply has to bring new ones, user id first. The
    // plain VALID_USER_CONFIRMED has none, as a sign-up confirmed in the same pop-up still holds
    // those sent with its code.
    reply("VALID_USER_CONFIRMED_HAVING_CODE^UID9^REG9");
    settle();
    EXPECT_EQ(model.gcmRegisteredUsername, "Ann");
    EXPECT_EQ(model.gcmRegisteredEmailID, "ann@example.org");
    EXPECT_EQ(model.gcmRegisteredUserID, "UID9");
    EXPECT_EQ(model.gcmRegistrationID, "REG9");
    EXPECT_EQ(config("GCMRegisteredUserID"), "UID9");
    EXPECT_EQ(model.registerPassword, "");
    EXPECT_EQ(secret().value_or("gone"), "");
    EXPECT_EQ(lastSent(), "Register:DOWNLOAD_REQUEST_DATA^UID9^ann@example.org^ann@example.org");
}

TEST_F(AccountPopupTest, ASignInStoresTheIdentityAndHandsOverToThePull)
{
    open();
    toSignIn("ann@example.org", "pw");
    submit();
    // The address comes back in another case than the one sent and is still taken as the same.
    // AppModel and the database then hold it as the server wrote it, with "ANN" in capitals. The
    // reply also ends without the token part, which is accepted.
    reply("SIGN_IN_OK^Ann^ANN@example.org^U1^R1");
    settle();
    EXPECT_EQ(model.gcmRegisteredUsername, "Ann");
    EXPECT_EQ(model.gcmRegisteredEmailID, "ANN@example.org");
    EXPECT_EQ(model.gcmRegisteredUserID, "U1");
    EXPECT_EQ(model.gcmRegistrationID, "R1");
    EXPECT_EQ(config("GCMRegisteredUsername"), "Ann");
    EXPECT_EQ(config("GCMRegisteredEmailID"), "ANN@example.org");
    EXPECT_TRUE(locked());
    // The same reply ends a new registration at once. Here it only clears the mark for the profile
    // pictures and lets the pull go on, so the pop-up stays open and busy.
    reply("SET_UP_SHARE_INFO");
    EXPECT_FALSE(model.isProfilePicsDownloadedOnLogIn);
    EXPECT_FALSE(popup->isNewRegistration);
    // The pull goes on: no login is finished by the account handler.
    EXPECT_FALSE(toasts().contains("Login Successful..."));
    EXPECT_EQ(stackNames(), QStringList { "GCMRegisterPopup" });
    EXPECT_TRUE(busy());
}

TEST_F(AccountPopupTest, AfterASignInThePullFetchesGroupsMembersAndProfileThenFinishes)
{
    const QString groups = "GroupMessage:GET_GROUP_CHAT_DATA^U1^ann@example.org^Ann^R1";
    const QString members = "GroupMessage:GET_GROUP_CHAT_USERS_DATA^U1^ann@example.org^Ann^R1";
    const QString profile = "SendMessage:0^ann@example.org^Ann^ann@example.org^U1^ann@example.org"
                            "^ann@example.org^R1^GET_USER_PROFILE_DATA";
    // The fields of a profile record are separated by "^@". The second becomes the user name, and
    // the later ones fill the status, birth date, phone, place and picture rows that the next test
    // reads.
    const QString record = "P^@Ann Lee^@x^@Busy^@1990-01-01^@555^@Pune^@ann.jpg";
    struct Case
    {
        const char *name;
        QStringList replies; // after "SET_UP_SHARE_INFO"
        QStringList requests; // from "SET_UP_SHARE_INFO" on
        bool finished;
    };
    // Each reply sets off the next request: the groups, then their members, then the profile.
    // Without groups there are no members to ask for, so the pull goes straight to the profile. A
    // failure ends the chain, and the profile is never requested.
    const Case cases[] {
        { "without groups", { "NO_GROUP_DATA_FOUND", record }, { groups, profile }, true },
        { "with groups", { "INSERTED_TOVRA_GROUP_CHAT_INFO", "INSERTED_TOVRA_GROUP_USER", record },
            { groups, members, profile }, true },
        { "a failure on the way", { "INSERTED_TOVRA_GROUP_CHAT_INFO", "SERVER_ERROR" },
            { groups, members }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        open("TOVRA_DROPBOX_LOGIN");
        toSignIn("ann@example.org", "pw");
        submit();
        reply("SIGN_IN_OK^Ann^ann@example.org^U1^R1^,,,");
        // Drops the sign-in request and the one that followed its reply, so that the list compared
        // below begins with the first request of the pull.
        bridge.clearCalls();
        reply("SET_UP_SHARE_INFO");
        for (const QString &r : c.replies)
            reply(r);
        // The record is stored once the rows of the sign-in are in.
        settle();
        EXPECT_EQ(sent(), c.requests);
        EXPECT_EQ(model.gcmRegisteredEmailID, "ann@example.org");
        if (c.finished) {
            EXPECT_EQ(model.gcmRegisteredUsername, "Ann Lee");
            EXPECT_EQ(toasts().last(), "Login Successful...");
            EXPECT_EQ(stackNames(), QStringList { "SyncPopup" });
            EXPECT_TRUE(gone());
            // Takes away the pop-up opened after the login, so that the stack is empty again for
            // the next round.
            stage->popups()->topPopup()->close();
        } else {
            // The pull tells its own failure; the user closes the pop-up.
            EXPECT_EQ(toasts().last(), "\nAn error occurred... Please try again...\n");
            // A failed pull stays busy with the main button off but gives Close back, so the user
            // can leave. The sign-in itself had already succeeded, which is why the user id is
            // still there after closing.
            EXPECT_FALSE(toasts().contains("Login Successful..."));
            EXPECT_EQ(stackNames(), QStringList { "GCMRegisterPopup" });
            EXPECT_TRUE(busy());
            EXPECT_FALSE(mainEnabled());
            EXPECT_TRUE(closeEnabled());
            tap("btnClose");
            EXPECT_TRUE(gone());
            EXPECT_EQ(model.gcmRegisteredUserID, "U1") << "signed in all the same";
        }
        settle();
    }
}

TEST_F(AccountPopupTest, AProfileThatComesBeforeTheIdentityRowsAreWrittenIsStoredAllTheSame)
{
    // The native side answers at once: the whole pull is over before the
    // first identity row of the sign-in has reached the database.
    const QString record = "P^@Ann Lee^@x^@Busy^@1990-01-01^@555^@Pune^@ann.jpg";
    // The keys and the expected lines run in the same order. Comparing "key=value" texts in one
    // list shows all the rows at once when one of them is wrong.
    const QStringList keys { "GCMRegisteredUsername", "UserStatus", "UserDOB", "UserPhoneNo",
        "UserLocation", "UserPicName" };
    const QStringList stored { "GCMRegisteredUsername=Ann Lee", "UserStatus=Busy",
        "UserDOB=1990-01-01", "UserPhoneNo=555", "UserLocation=Pune", "UserPicName=ann.jpg" };
    struct Case
    {
        const char *name;
        std::function<void(AccountPopupTest &)> signIn; // up to the accepting reply
    };
    const Case cases[] {
        { "sign-in",
            [](AccountPopupTest &t) {
                t.toSignIn("ann@example.org", "pw");
                t.submit();
                t.reply("SIGN_IN_OK^Ann^ann@example.org^U1^R1^,,,");
            } },
        { "password reset",
            [](AccountPopupTest &t) {
                t.toNewPassword();
                t.type("txtForgotPassword", "n3w");
                t.type("txtForgotPasswordRetype", "n3w");
                t.submit();
                t.reply("PASSWORD_RESET_SUCCESSFUL^Ann^ann@example.org^U1^R1^,,,");
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // The rows of the round before hold the very values expected here. They are deleted so
        // that the second case cannot pass on what the first one stored.
        exec("DELETE FROM Config WHERE Key LIKE 'GCM%' OR Key LIKE 'User%'");
        open();
        c.signIn(*this);
        // There is no settle() between the sign-in and the last reply, so the profile record
        // arrives while the identity rows are still waiting to be written. Its values must be
        // stored after those rows, or the older name "Ann" would end up on top.
        reply("SET_UP_SHARE_INFO");
        reply("NO_GROUP_DATA_FOUND");
        reply(record);
        settle();

        QStringList values;
        for (const QString &key : keys)
            values << key + u'=' + config(key);
        EXPECT_EQ(values, stored);
        EXPECT_EQ(model.gcmRegisteredUsername, "Ann Lee") << "the reload keeps the record's name";
        EXPECT_EQ(model.gcmRegisteredEmailID, "ann@example.org");
        // Counts instead of looking at the last notice only, to catch a login that is finished
        // twice. The calls are cleared at the end of each round, so the count covers a single
        // login.
        EXPECT_EQ(toasts().count("Login Successful..."), 1);
        EXPECT_TRUE(gone());
        bridge.clearCalls();
    }
}

TEST_F(AccountPopupTest, ClosingDuringThePullStopsIt)
{
    open();
    tap("btnSignIn");
    tap("labForgotPassword");
    type("txtForgotEmailID", "ann@example.org");
    submit();
    reply("RESET_CODE_SENT");
    type("txtForgotCode", "K3Y");
    submit();
    reply("RESET_CODE_VERIFIED");
    type("txtForgotPassword", "n3w");
    type("txtForgotPasswordRetype", "n3w");
    submit();
    reply("PASSWORD_RESET_SUCCESSFUL^Ann^ann@example.org^U1^R1^,,,");
    reply("SET_UP_SHARE_INFO");
    EXPECT_EQ(lastSent(), "GroupMessage:GET_GROUP_CHAT_DATA^U1^ann@example.org^Ann^R1");
    popup->close();
    EXPECT_TRUE(gone());
    // The closed pop-up must have taken its listener off the shared wrapper, since that wrapper
    // lives on. The next reply would otherwise reach a pop-up that is gone or start the next
    // request of the pull.
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
    bridge.clearCalls();
    reply("NO_GROUP_DATA_FOUND");
    EXPECT_EQ(sent(), QStringList {});
    EXPECT_FALSE(toasts().contains("Login Successful..."));
    settle();
}

// --- what is opened after the login ---------------------------------------------------

TEST_F(AccountPopupTest, TheFinishedLoginOpensWhatTheCallerAskedFor)
{
    struct Case
    {
        const char *mode;
        bool inNoteEditor;
        QStringList stack;
        QVariant data;
    };
    const QVariantMap trip { { "noteTitle", "Trip notes" } };
    // The sync mode opens its pop-up on either screen. A note title, even an empty one, opens the
    // share pop-up only in the note editor and hands the title on as data. The other modes open
    // nothing, and "PDF_VIA_CHAT" shows that this also holds in the editor, where it is not taken
    // for a title.
    const Case cases[] {
        { "TOVRA_DROPBOX_LOGIN", false, { "SyncPopup" }, QVariant() },
        { "TOVRA_DROPBOX_LOGIN", true, { "SyncPopup" }, QVariant() },
        { "Trip notes", true, { "GCMSharePopup" }, trip },
        { "", true, { "GCMSharePopup" }, QVariantMap { { "noteTitle", "" } } },
        { "Trip notes", false, {}, {} },
        { "SHOW_CONTACTS", false, {}, {} },
        { "PDF_VIA_CHAT", true, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.inNoteEditor ? " in the note editor" : ""));
        // Each round needs its own pile of screens, with or without the editor on top, so the
        // stage from SetUp is replaced. The old one is destroyed before the list of pop-ups is
        // emptied and the new one is bound.
        stage.reset();
        model.clearPopups();
        resetModel();
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-low"));
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        if (c.inNoteEditor)
            stage->screens()->pushScreen(
                [] { return new PlaceholderScreen(QStringLiteral("CreateNoteView")); });
        stage->show();
        pendingSignUp("Ann", "ann@example.org", "pw");
        open(QVariantMap { { "noteTitle", QString::fromUtf8(c.mode) } });
        tap("labHavingCode");
        type("txtVerifyCode", "12345");
        submit();
        reply("VALID_USER_CONFIRMED_HAVING_CODE^UID9^REG9");
        // A code from an earlier run counts as a new registration, so this reply ends the login
        // without a pull, which makes it the shortest way to the step under test.
        reply("SET_UP_SHARE_INFO");
        EXPECT_EQ(toasts().last(), "Login Successful...");
        EXPECT_EQ(stackNames(), c.stack);
        if (!c.stack.isEmpty()) {
            auto *opened = qobject_cast<PlaceholderPopup *>(stage->popups()->topPopup());
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->data(), c.data);
        }
        EXPECT_FALSE(model.isLinkedToDropbox);
        settle();
        // The pending rows are inserted anew in each round, so the old ones are removed here.
        exec("DELETE FROM Config WHERE Key LIKE 'Register%'");
    }
}

TEST_F(AccountPopupTest, ARegistrationRecordSignsInAndCloses)
{
    struct Case
    {
        const char *mode;
        QStringList stack;
    };
    const Case cases[] {
        { "TOVRA_DROPBOX_LOGIN", { "SyncPopup" } },
        { "SHOW_SHARED_NOTE", {} },
        { "Trip notes", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        resetModel();
        open(QString::fromUtf8(c.mode));
        toSignIn("ann@example.org", "pw");
        submit();
        // This record carries the whole identity and ends the login by itself, with no share
        // set-up and no pull after it. Its notice speaks of a registration although the form was a
        // sign-in.
        reply("VALID_USER^Ann^ann@example.org^U1^R1");
        EXPECT_EQ(model.gcmRegisteredEmailID, "ann@example.org");
        EXPECT_EQ(model.gcmRegisteredUserID, "U1");
        EXPECT_EQ(toasts().last(), "Registration Successful...");
        EXPECT_EQ(stackNames(), c.stack);
        EXPECT_TRUE(gone());
        settle();
        EXPECT_EQ(config("GCMRegistrationID"), "R1");
        // Closes whatever the login opened, from the top down, until the stack is empty, so that
        // the next round starts without pop-ups.
        while (Popup *top = stage->popups()->topPopup())
            top->close();
    }
}

// --- identity only from the answer to the request out ------------------------------

TEST_F(AccountPopupTest, NoIdentityFromAReplyThatDoesNotAnswerTheRequestOut)
{
    enum Form { SignIn, Reset, ResetSave, Code };
    struct Case
    {
        const char *name;
        Form form;
        const char *reply;
    };
    const Case cases[] {
        { "a sign-in for another address", SignIn, "SIGN_IN_OK^Eve^eve@example.org^U2^R2^,,," },
        { "a sign-in without ids", SignIn, "SIGN_IN_OK^Ann^ann@example.org^^R2" },
        { "a sign-in cut short", SignIn, "SIGN_IN_OK^Ann^ann@example.org" },
        { "a sign-in while a reset code is asked for", Reset,
            "SIGN_IN_OK^Ann^ann@example.org^U2^R2^,,," },
        { "a reset while signing in", SignIn,
            "PASSWORD_RESET_SUCCESSFUL^Ann^ann@example.org^U2^R2^,,," },
        { "a reset for another address", ResetSave,
            "PASSWORD_RESET_SUCCESSFUL^Eve^eve@example.org^U2^R2^,,," },
        { "a confirmation while signing in", SignIn, "VALID_USER_CONFIRMED_HAVING_CODE^U2^R2" },
        { "a confirmation of this sign-up while signing in", SignIn, "VALID_USER_CONFIRMED" },
        { "a record for another address", SignIn, "WORD^Eve^eve@example.org^U2^R2" },
        { "a record with an empty id", SignIn, "WORD^Ann^ann@example.org^U2^" },
        { "a confirmation without ids", Code, "VALID_USER_CONFIRMED_HAVING_CODE^U2" },
        { "the share set-up before any identity", SignIn, "SET_UP_SHARE_INFO" },
        { "code ids while signing in", SignIn, "VERIFICATION_CODE_SENT^R2^U2" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (popup)
            popup->close();
        resetModel();
        open();
        switch (c.form) {
        case SignIn:
            toSignIn("ann@example.org", "pw");
            break;
        case Reset:
            tap("btnSignIn");
            tap("labForgotPassword");
            type("txtForgotEmailID", "ann@example.org");
            break;
        case ResetSave:
            toNewPassword();
            type("txtForgotPassword", "n3w");
            type("txtForgotPasswordRetype", "n3w");
            break;
        case Code:
            // The code form is reached through a pending sign-up and not with toCodeForm(). The
            // latter leaves REG7 and UID7 in AppModel, and the checks below, which expect both ids
            // to be empty, would fail on them.
            pendingSignUp("Ann", "ann@example.org", "pw");
            popup->close();
            open();
            tap("labHavingCode");
            type("txtVerifyCode", "12345");
            break;
        }
        const QString state = popup->currentState();
        submit();
        bridge.clearCalls();
        reply(c.reply);
        EXPECT_EQ(model.gcmRegisteredEmailID, "");
        EXPECT_EQ(model.gcmRegisteredUserID, "");
        EXPECT_EQ(model.gcmRegistrationID, "");
        EXPECT_EQ(toasts().last(), REG_FAILED);
        EXPECT_EQ(sent(), QStringList {});
        EXPECT_TRUE(unlocked());
        EXPECT_EQ(popup->currentState(), state);
        EXPECT_EQ(stackNames(), QStringList { "GCMRegisterPopup" });
        settle();
        // The rows are not deleted between the rounds, so one identity written by any earlier case
        // would show up here too.
        EXPECT_EQ(config("GCMRegisteredEmailID"), "");
    }
}

// --- the time limit and closing -----------------------------------------------------

TEST_F(AccountPopupTest, AnUnansweredRequestGivesTheFormBackAndALateReplyIsDropped)
{
    // The limit is set before the pop-up is opened, and TearDown removes it again. The wait
    // further down allows up to 5000 milliseconds and returns as soon as the form is unlocked.
    QSettings().setValue(QString(AccountProtocol::ReplyTimeLimitSetting), 1);
    open();
    toSignIn("ann@example.org", "pw");
    submit();
    EXPECT_TRUE(locked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return unlocked(); }, 5000));
    EXPECT_EQ(toasts().last(), REG_FAILED);
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));

    bridge.clearCalls();
    // This would be a valid answer to the request that ran out. It has to be dropped because the
    // user has already been told that the login failed and may have changed the form since.
    reply("SIGN_IN_OK^Ann^ann@example.org^U1^R1^,,,");
    EXPECT_EQ(model.gcmRegisteredEmailID, "");
    EXPECT_EQ(sent(), QStringList {});
    EXPECT_TRUE(unlocked());

    // The form works as before.
    submit();
    // The second submit must listen for replies again. The notice for a wrong password, which
    // differs from the one of the time limit, proves that the answer was heard.
    reply("SIGN_IN_NOT_OK");
    EXPECT_EQ(toasts().last(), "\nLogin Failed.. Email ID or password is incorrect..\n");
}

TEST_F(AccountPopupTest, AClosedPopupActsOnNoLaterReply)
{
    open();
    tap("btnSignIn");
    tap("labForgotPassword");
    type("txtForgotEmailID", "ann@example.org");
    submit();
    reply("RESET_CODE_SENT");
    type("txtForgotCode", "K3Y");
    submit();
    // Close stays enabled while the reset code is checked.
    tap("btnClose");
    EXPECT_TRUE(gone());
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
    bridge.clearCalls();
    // The number of notices is taken after the close, so whatever the test showed before does not
    // matter and the later replies may not add a single one.
    const int shown = toasts().size();
    // The first reply is the one the closed pop-up was waiting for. The second would sign the user
    // in if a listener were still there.
    reply("RESET_CODE_VERIFIED");
    reply("SIGN_IN_OK^Ann^ann@example.org^U1^R1^,,,");
    EXPECT_EQ(model.gcmRegisteredEmailID, "");
    EXPECT_EQ(sent(), QStringList {});
    EXPECT_EQ(toasts().size(), shown);
}

TEST_F(AccountPopupTest, TheSizesFollowTheDensityClass)
{
    struct Case
    {
        const char *density;
        int headerHeight;
        int closeWidth;
        int optionButtonHeight;
        int titleFont;
        int logoWidth;
        int mainButtonHeight;
        int inputFont;
    };
    // The density class belongs to the shared AppModel and resetModel() does not touch it, so the
    // test keeps the value and puts it back at the end.
    const QString density = model.deviceRes;
    const Case cases[] {
        { "LOW", 70, 70, 50, 31, 114, 50, 22 },
        { "HIGH", 90, 90, 75, 36, 128, 75, 24 },
        { "VERY_VERY_HIGH", 140, 140, 110, 44, 256, 110, 36 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density);
        model.deviceRes = QString::fromLatin1(c.density);
        // The pop-up takes its sizes while it is built, so the density has to be set before this
        // line. It is never opened, and the unique_ptr deletes it at the end of the round.
        std::unique_ptr<Popup_> p(new Popup_);
        // Points the lookup helper at this pop-up. The pointer turns null by itself when the round
        // ends, so nothing is left for TearDown to find.
        popup = p.get();
        EXPECT_EQ(child("header")->height(), c.headerHeight);
        EXPECT_EQ(child("btnClose")->width(), c.closeWidth);
        EXPECT_EQ(child("btnSignUp")->height(), c.optionButtonHeight);
        EXPECT_EQ(child("labTitle")->font().pixelSize(), c.titleFont);
        EXPECT_EQ(child<QLabel>("imgLogo")->pixmap().width(), c.logoWidth);
        EXPECT_EQ(child("btnBar")->height(), c.mainButtonHeight);
        EXPECT_EQ(child<NativeTextInput>("txtName")->fontSize(), c.inputFont);
    }
    model.deviceRes = density;
}

} // namespace
