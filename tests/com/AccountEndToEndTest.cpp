// The account pop-up driven as a user drives it, on app installs that talk
// to the loopback server: signing up with the mailed code, confirming a
// sign-up later, signing in elsewhere with the first-login pull, resetting
// the password, and the refusals on the way.

#include "com/components/controls/NativeInput.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/GCM_Share/FirstLoginPull.h"
#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "native/NativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "storage/ProtectedStorage.h"
#include "support/AppOnInstall.h"
#include "support/AppSignIn.h"
#include "support/PhoneStage.h"
#include "support/ServerAccounts.h"
#include "support/ServerInstallHarness.h"
#include "support/TempAppDir.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An upper bound, not a fixed pause: qWaitFor runs the event loop and returns as soon as its
// condition holds, so the full 15 seconds are spent only when the awaited thing never comes.
constexpr int kWaitMs = 15000;

// Toasts are compared as whole strings, so the dots, spaces and line breaks in these texts are
// part of the match.
const QString kLoginSuccessful = QStringLiteral("Login Successful...");
const QString kCodeDidNotMatch
    = QStringLiteral("\nThe code did not match ...Please try again...\n ");
const QString kSignInRefused
    = QStringLiteral("\nLogin Failed.. Email ID or password is incorrect..\n");
const QString kNotRegistered = QStringLiteral("\nThis email address is not registered...\n ");

using Account = ServerAccount;

// Gives each test its own server and two installs. Both installs are seen through the one
// AppModel::getInstance(), so model checks describe whichever install startApp() started last,
// while toasts and configuration are read from the install itself. A test therefore finishes its
// checks on one phone before it starts the other.
class AccountEndToEndTest : public ::testing::Test
{
protected:
    TempAppDir env; // puts HOME and XDG back once the installs are gone
    LoopbackServerHarness net;
    // Built from net, so it has to be declared after it: members are constructed in declaration
    // order and destroyed in reverse.
    ServerAccounts accounts { net };
    std::unique_ptr<AppOnInstall> phoneA;
    std::unique_ptr<AppOnInstall> phoneB;
    std::unique_ptr<Stage> stage;
    // A QPointer turns null when the pop-up is deleted. The waits below run the event loop, in
    // which that can happen, so the helpers test it again on each use.
    QPointer<Popup> popup;

    // The server has to run before net.add() can be used for the installs. An ASSERT that fails
    // here makes gtest skip the test body but still call TearDown, which therefore has to cope
    // with a null popup, stage and phones.
    void SetUp() override
    {
        ASSERT_TRUE(net.isRunning()) << net.errorText().toStdString();
        phoneA = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0a"));
        phoneB = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0b"));
        GCM_Register_SharePopup::registerWithUi();
        stage = shownPhoneStage();
        ASSERT_TRUE(stage);
    }

    // The order matters: the pop-up closes while its stage exists, then the stage goes, and
    // objects queued with deleteLater() are destroyed while both installs are still there. The
    // queue is flushed by hand because no event loop runs here to deliver the DeferredDelete
    // events.
    void TearDown() override
    {
        if (popup)
            popup->close();
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        phoneA.reset();
        phoneB.reset();
    }

    // May be called again for the same phone, which acts as a restart on the data it already has,
    // or for the other phone. A pop-up left from the app before is closed and really deleted
    // first, so that it does not live on into the new start.
    void startApp(AppOnInstall &phone)
    {
        if (popup)
            popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(phone.start()) << phone.errorText().toStdString();
    }

    // --- The pop-up, as a user sees it --------------------------------------

    void openPopup(const QString &mode = QStringLiteral("SHOW_CONTACTS"))
    {
        // Created by its registered name, so this depends on registerWithUi() in SetUp. The mode
        // travels as the pop-up's QVariant argument.
        popup = UiRegistry::createPopup(QString(GCM_Register_SharePopup::NAME), QVariant(mode));
        ASSERT_TRUE(popup);
        popup->open(stage->screens()->activeScreen(), true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup && popup->isVisible(); }, kWaitMs));
    }

    // Null when the pop-up is gone or is of another class; state() turns that into an empty
    // string, so a wait on a state times out instead of following a dead pointer.
    GCM_Register_SharePopup *account() const
    {
        return qobject_cast<GCM_Register_SharePopup *>(popup.data());
    }

    // Looks the control up by its Qt object name at any depth below the pop-up. Renaming an object
    // in the pop-up therefore breaks the tests at run time, not at compile time.
    QWidget *control(const char *name) const
    {
        return popup ? popup->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    }

    // isVisibleTo() asks whether the control is hidden anywhere between itself and the pop-up,
    // whatever the state of the windows above. A control that does not exist counts as not shown.
    bool shown(const char *name) const
    {
        QWidget *w = control(name);
        return w && w->isVisibleTo(popup);
    }

    // Checks visibility first because QTest delivers the click straight to the widget it is given.
    // The ASSERTs only leave this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void tap(const char *name)
    {
        QWidget *w = control(name);
        ASSERT_TRUE(w) << name;
        ASSERT_TRUE(w->isVisibleTo(popup)) << name << " is not shown";
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // Types into an empty input, as the user does.
    void type(const char *name, const QString &text)
    {
        auto *input = qobject_cast<NativeInput *>(control(name));
        ASSERT_TRUE(input) << name;
        ASSERT_TRUE(input->isVisibleTo(popup)) << name << " is not shown";
        // Clearing lets a test correct an earlier entry: without it the right code would be
        // appended to the wrong one, giving ten characters instead of five.
        input->setText(QString());
        // The click goes to the viewport because that is the child that receives the mouse in Qt's
        // scrolling widgets; the keys go to the field itself.
        QTest::mouseClick(input->field()->viewport(), Qt::LeftButton);
        input->field()->setFocus();
        QTest::keyClicks(input->field(), text);
    }

    // Tries an input first, then a label. A missing control or one of another kind also gives an
    // empty string, so a comparison with "" says nothing about whether the control exists.
    QString textOf(const char *name) const
    {
        if (auto *input = qobject_cast<NativeInput *>(control(name)))
            return input->text();
        if (auto *label = qobject_cast<QLabel *>(control(name)))
            return label->text();
        return {};
    }

    QString state() const { return account() ? account()->currentState() : QString(); }

    bool waitForState(QLatin1StringView wanted)
    {
        return QTest::qWaitFor([&] { return state() == wanted; }, kWaitMs);
    }

    // Either outcome counts as closed: the object already deleted, or still there but no longer
    // open.
    bool waitClosed()
    {
        return QTest::qWaitFor([&] { return !popup || !popup->isOpen(); }, kWaitMs);
    }

    // The form is given back: the main button works again.
    bool waitUnlocked()
    {
        // Needed before the next tap on btnBar while a request is under way, since a disabled
        // widget ignores clicks and the test would then wait for a reply to a request that was
        // never sent.
        return QTest::qWaitFor(
            [&] {
                QWidget *bar = control("btnBar");
                return bar && bar->isEnabled() && !shown("hgLoading");
            },
            kWaitMs);
    }

    // Counts the equal toasts recorded so far, not just new ones, so a text that is due twice
    // needs a count of 2. The condition is "at least"; tests that care about the exact number
    // compare it afterwards.
    static bool waitForToast(const AppOnInstall &phone, const QString &text, int count = 1)
    {
        return QTest::qWaitFor([&] { return phone.toasts().count(text) >= count; }, kWaitMs);
    }

    // --- Mail and accounts beside the app -----------------------------------

    QString mailedCode(const QString &email, const QString &kind = QStringLiteral("sign-up"))
    {
        return accounts.mailedCode(email, kind);
    }
    static QString raw(AppInstall &install, const char *call, const QString &text)
    {
        return ServerAccounts::raw(install, call, text);
    }
    // Makes an account without the pop-up. The returned record carries its own install and
    // registration, with which later raw requests can be sent in that user's name while the app
    // runs on another phone.
    Account rawSignUp(const QString &name, const QString &email, const QString &password)
    {
        return accounts.signUp(name, email, password, true);
    }
    static void befriend(const Account &from, const Account &to)
    {
        ServerAccounts::befriend(from, to);
    }

    QString createGroup(const Account &by, const QString &title, const Account &member)
    {
        // The request is a list of fields told apart only by position and joined with '^'. The
        // empty third field has to stay, or the fields after it would move up by one.
        const QString created = raw(*by.install, "GroupMessage",
            QStringList { "CREATE_GROUP", title, QString(), by.userId, by.email, by.name,
                by.registration, member.userId, member.email, member.name }
                .join(u'^'));
        // EXPECT is used because gtest's ASSERT cannot leave a function that returns a value. The
        // callers stop on an empty id instead. From a reply such as "CREATE_GROUP_SUCCESSFUL^42",
        // section 1 is "42".
        EXPECT_TRUE(created.startsWith("CREATE_GROUP_SUCCESSFUL^")) << created.toStdString();
        return created.section(u'^', 1, 1);
    }

    // One request of the running app through its push wrapper, and the reply.
    static QString appRequest(void (GCM::*send)(const QString &), const QString &text)
    {
        return AppSignIn::request(send, text);
    }

    // --- Flows through the pop-up ---------------------------------------------

    // From the first state to the code form of a new sign-up.
    void signUpUntilTheCode(const QString &name, const QString &email, const QString &password)
    {
        // Expects the pop-up in its first state. Each step is wrapped because a failed ASSERT
        // inside tap() or type() returns only from that helper, and the flow would otherwise go on
        // with a half-filled form.
        ASSERT_NO_FATAL_FAILURE(tap("btnSignUp"));
        ASSERT_TRUE(waitForState(GCM_Register_SharePopup::REGISTER));
        ASSERT_NO_FATAL_FAILURE(type("txtName", name));
        ASSERT_NO_FATAL_FAILURE(type("txtEmailID", email));
        ASSERT_NO_FATAL_FAILURE(type("txtPassword", password));
        ASSERT_NO_FATAL_FAILURE(type("txtRetypePassword", password));
        ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
        ASSERT_TRUE(waitForState(GCM_Register_SharePopup::VERIFY)) << state().toStdString();
        // Reaching VERIFY and giving the form back are checked separately, so that a caller can
        // type the code and tap btnBar at once.
        ASSERT_TRUE(waitUnlocked());
    }

    // Ends with the tap and waits for no result, because callers expect different ones: the pop-up
    // closing, a refusal, or a sign-in held up by a locked database.
    void signIn(const QString &email, const QString &password)
    {
        ASSERT_NO_FATAL_FAILURE(tap("btnSignIn"));
        ASSERT_TRUE(waitForState(GCM_Register_SharePopup::SIGN_IN));
        ASSERT_NO_FATAL_FAILURE(type("txtLoginEmailID", email));
        ASSERT_NO_FATAL_FAILURE(type("txtLoginPassword", password));
        ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    }

    // Checks the model first and then the stored configuration. The two ids are made by the server
    // and not known in advance, so they only have to be non-empty in the model and equal in
    // storage. The phone passed in must be the one started last.
    static void expectSignedIn(AppOnInstall &phone, const QString &name, const QString &email)
    {
        const AppModel &model = AppModel::getInstance();
        EXPECT_EQ(model.gcmRegisteredEmailID, email);
        EXPECT_EQ(model.gcmRegisteredUsername, name);
        EXPECT_FALSE(model.gcmRegisteredUserID.isEmpty());
        EXPECT_FALSE(model.gcmRegistrationID.isEmpty());
        ASSERT_TRUE(settleMainConnection(kWaitMs));
        EXPECT_TRUE(configHolds(phone, "GCMRegisteredEmailID", email));
        EXPECT_TRUE(configHolds(phone, "GCMRegisteredUsername", name));
        EXPECT_TRUE(configHolds(phone, "GCMRegisteredUserID", model.gcmRegisteredUserID));
        EXPECT_TRUE(configHolds(phone, "GCMRegistrationID", model.gcmRegistrationID));
        EXPECT_FALSE(model.hasPopups());
    }

    // The configuration comes to hold the value (its writes are queued).
    static testing::AssertionResult configHolds(
        const AppOnInstall &phone, const QString &key, const QString &value)
    {
        // Polls rather than reads once. On a timeout the failure text shows the value that is
        // stored instead, which a plain false would not.
        if (QTest::qWaitFor([&] { return phone.config(key) == value; }, kWaitMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
            << key.toStdString() << " is \"" << phone.config(key).toStdString() << "\"";
    }

    // Nobody signed in: callers would offer the pop-up again.
    static void expectSignedOut()
    {
        // Covers the address and the name only; a test that also cares about the user id and
        // registration id has to check them itself.
        const AppModel &model = AppModel::getInstance();
        EXPECT_EQ(model.gcmRegisteredEmailID, "");
        EXPECT_EQ(model.gcmRegisteredUsername, "");
    }
};

} // namespace

TEST_F(AccountEndToEndTest, SignUpWithTheMailedCodeAfterAWrongOne)
{
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneA));
    ASSERT_NO_FATAL_FAILURE(openPopup());
    EXPECT_EQ(state(), GCM_Register_SharePopup::LOGIN_OPTION);
    // A fresh install has no sign-up waiting for a code, so the shortcut to the code form is not
    // offered. The next test, with one pending, expects it.
    EXPECT_FALSE(shown("labHavingCode"));
    ASSERT_NO_FATAL_FAILURE(signUpUntilTheCode("Ann Lee", "ann@example.org", "Tr0ub4dor&3"));
    EXPECT_EQ(textOf("labVerifyMsg"),
        "A verification code has been sent to your email id 'ann@example.org'");
    AppModel &model = AppModel::getInstance();
    EXPECT_EQ(model.registerEmailId, "ann@example.org");
    EXPECT_EQ(model.registerName, "Ann Lee");
    EXPECT_EQ(model.registerPassword, "Tr0ub4dor&3");
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    EXPECT_TRUE(configHolds(*phoneA, "RegisterEmailId", "ann@example.org"));
    EXPECT_TRUE(configHolds(*phoneA, "RegisterName", "Ann Lee"));
    // That something stays absent cannot be waited for, so this read comes after the connection
    // has settled and the neighbouring rows have arrived.
    EXPECT_EQ(phoneA->config("RegisterPassword"), "") << "the password is kept protected";
    expectSignedOut();

    const QString code = mailedCode("ann@example.org");
    ASSERT_EQ(code.size(), 5);
    // Always differs from the mailed code: for "48213" it is "00000", and for "00000" itself it is
    // "11111".
    const QString wrong = code == "00000" ? "11111" : "00000";
    ASSERT_NO_FATAL_FAILURE(type("txtVerifyCode", wrong));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitForToast(*phoneA, kCodeDidNotMatch));
    ASSERT_TRUE(waitUnlocked());
    EXPECT_EQ(state(), GCM_Register_SharePopup::VERIFY);
    expectSignedOut();

    ASSERT_NO_FATAL_FAILURE(type("txtVerifyCode", code));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(waitForToast(*phoneA, kLoginSuccessful));
    expectSignedIn(*phoneA, "Ann Lee", "ann@example.org");
    // The pending password goes once the sign-up is an account.
    const auto keptPassword
        = [] { return ProtectedStorage::instance().read("RegisterPassword").value_or(QString()); };
    (void)QTest::qWaitFor([&] { return keptPassword().isEmpty(); }, kWaitMs);
    // The result of the wait above is dropped because this comparison decides the test, and on a
    // timeout it reports what was still stored.
    EXPECT_EQ(keptPassword(), "");
    EXPECT_EQ(model.registerPassword, "");
    // Looks for part of the password, not all of it, so a toast that shows it shortened or with
    // other text around it is caught too.
    for (const QString &toast : phoneA->toasts())
        EXPECT_FALSE(toast.contains("Tr0ub4dor") || toast.contains(code)) << toast.toStdString();
}

TEST_F(AccountEndToEndTest, PendingSignUpConfirmedLaterThenSignedInOnAnotherPhone)
{
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneA));
    ASSERT_NO_FATAL_FAILURE(openPopup());
    ASSERT_NO_FATAL_FAILURE(signUpUntilTheCode("Bob Stone", "bob@example.org", "Kl4xon-Blue"));
    ASSERT_NO_FATAL_FAILURE(tap("btnClose"));
    ASSERT_TRUE(waitClosed());
    AppModel &model = AppModel::getInstance();
    expectSignedOut();
    EXPECT_EQ(model.gcmRegistrationID, "") << "a sign-up left before its code keeps no ids";
    EXPECT_EQ(model.gcmRegisteredUserID, "");
    EXPECT_EQ(model.registerEmailId, "bob@example.org");

    // The app starts again later: the pending sign-up is still there.
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneA));
    // The reference was taken before the restart, so the test relies on startApp() refilling the
    // same AppModel object. The password has to come back as well, although it is not kept in the
    // configuration.
    EXPECT_EQ(model.registerEmailId, "bob@example.org");
    EXPECT_EQ(model.registerPassword, "Kl4xon-Blue");
    ASSERT_NO_FATAL_FAILURE(openPopup());
    ASSERT_TRUE(shown("labHavingCode"));
    ASSERT_NO_FATAL_FAILURE(tap("labHavingCode"));
    ASSERT_TRUE(waitForState(GCM_Register_SharePopup::VERIFY));
    // The word "already" tells this path from a sign-up that has just been sent, which the first
    // test checks.
    EXPECT_EQ(textOf("labVerifyMsg"),
        "A verification code has already been sent to your email id 'bob@example.org'");
    ASSERT_NO_FATAL_FAILURE(type("txtVerifyCode", mailedCode("bob@example.org")));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(waitForToast(*phoneA, kLoginSuccessful));
    expectSignedIn(*phoneA, "Bob Stone", "bob@example.org");
    EXPECT_EQ(model.registerPassword, "");
    // Copied now, because starting the other phone replaces what the shared model holds.
    const QString userId = model.gcmRegisteredUserID;

    // The same account on the other phone: a sign-in, then the pull.
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    expectSignedOut();
    ASSERT_NO_FATAL_FAILURE(openPopup());
    ASSERT_NO_FATAL_FAILURE(signIn("  Bob@Example.ORG ", "Kl4xon-Blue"));
    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(waitForToast(*phoneB, kLoginSuccessful));
    expectSignedIn(*phoneB, "Bob Stone", "bob@example.org");
    // The same id shows that the sign-in found the existing account and did not make a second one.
    EXPECT_EQ(model.gcmRegisteredUserID, userId);
    // Bob is in no group, so this also covers a pull that has no groups to store and must still
    // end in a successful sign-in.
    EXPECT_TRUE(phoneB->install().rows("BroadcastGroup").isEmpty());
    EXPECT_EQ(phoneB->toasts().count(kLoginSuccessful), 1);
}

TEST_F(AccountEndToEndTest, SignInPullsTheGroupsTheirMembersAndTheProfile)
{
    const Account cal = rawSignUp("Cal Reyes", "cal@example.org", "Cal-Pass-1");
    const Account dee = rawSignUp("Dee Park", "dee@example.org", "Dee-Pass-2");
    ASSERT_NO_FATAL_FAILURE(befriend(cal, dee));
    const QString groupId = createGroup(cal, "Garden club", dee);
    ASSERT_FALSE(groupId.isEmpty());

    // Dee's account was made on another install, so the group and members found on this phone must
    // have come from the server.
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    ASSERT_NO_FATAL_FAILURE(openPopup());
    ASSERT_NO_FATAL_FAILURE(signIn("dee@example.org", "Dee-Pass-2"));
    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(waitForToast(*phoneB, kLoginSuccessful));
    expectSignedIn(*phoneB, "Dee Park", "dee@example.org");

    const auto groups = phoneB->install().rows("BroadcastGroup");
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().value("GroupTitle").toString(), "Garden club");
    EXPECT_EQ(groups.first().value("ServerGroupID").toString(), groupId);
    QStringList members;
    for (const QVariantMap &row :
        phoneB->install().rows("GroupUser", "ServerGroupID = ?", { groupId.toLongLong() }))
        members << row.value("EmailID").toString();
    // The query asks for no order, so the list is sorted before it is compared. Dee's own row is
    // expected beside Cal's.
    members.sort();
    EXPECT_EQ(members, (QStringList { "cal@example.org", "dee@example.org" }));
}

TEST_F(AccountEndToEndTest, PasswordResetWithTheMailedCodeSignsIn)
{
    const Account eve = rawSignUp("Eve Moss", "eve@example.org", "Old-Secret-1");
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    ASSERT_NO_FATAL_FAILURE(openPopup());
    ASSERT_NO_FATAL_FAILURE(tap("btnSignIn"));
    ASSERT_TRUE(waitForState(GCM_Register_SharePopup::SIGN_IN));
    ASSERT_NO_FATAL_FAILURE(tap("labForgotPassword"));
    ASSERT_TRUE(waitForState(GCM_Register_SharePopup::FORGOT_PASSWORD));
    ASSERT_NO_FATAL_FAILURE(type("txtForgotEmailID", "eve@example.org"));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitForState(GCM_Register_SharePopup::FORGOT_PASSWORD_2));
    ASSERT_TRUE(waitForToast(
        *phoneB, QStringLiteral("\nReset code sent to your registered email account...\n")));
    ASSERT_TRUE(waitUnlocked());
    // The kind has to be given: the default asks for the sign-up mail, which is not the one that
    // carries the reset code.
    const QString code = mailedCode("eve@example.org", "password reset");
    ASSERT_EQ(code.size(), 5);

    ASSERT_NO_FATAL_FAILURE(type("txtForgotCode", code == "00000" ? "11111" : "00000"));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitForToast(*phoneB, kCodeDidNotMatch));
    ASSERT_TRUE(waitUnlocked());
    EXPECT_EQ(state(), GCM_Register_SharePopup::FORGOT_PASSWORD_2);

    ASSERT_NO_FATAL_FAILURE(type("txtForgotCode", code));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    // The form for the new password is reached only with the right code; the wrong one above left
    // the state at FORGOT_PASSWORD_2.
    ASSERT_TRUE(waitForState(GCM_Register_SharePopup::FORGOT_PASSWORD_3));
    ASSERT_TRUE(waitUnlocked());
    ASSERT_NO_FATAL_FAILURE(type("txtForgotPassword", "New-Secret-2"));
    ASSERT_NO_FATAL_FAILURE(type("txtForgotPasswordRetype", "New-Secret-2"));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(waitForToast(*phoneB, kLoginSuccessful));
    expectSignedIn(*phoneB, "Eve Moss", "eve@example.org");
    // "Secret" occurs in both the old and the new password, so one search covers the two.
    for (const QString &toast : phoneB->toasts())
        EXPECT_FALSE(toast.contains("Secret") || toast.contains(code)) << toast.toStdString();

    // The server now takes the new password only.
    const auto signIn = [&](const QString &password) {
        // Goes out from Eve's own install as a raw request, so it leaves the app signed in on
        // phoneB alone. Inside this test the lambda hides the fixture's signIn().
        return raw(*eve.install, "Register",
            QStringList { "USER_SIGN_IN", eve.email, eve.email, password, "02:00:00:00:00:99" }
                .join(u'^'));
    };
    EXPECT_TRUE(signIn("Old-Secret-1").contains("SIGN_IN_NOT_OK"));
    // Also gives the refusal above its meaning: the same request with only the password changed is
    // accepted, so the old password was what the server turned down.
    EXPECT_TRUE(signIn("New-Secret-2").startsWith("SIGN_IN_OK^"));
}

TEST_F(AccountEndToEndTest, WrongPasswordAndUnknownAddressLeaveTheUserSignedOut)
{
    rawSignUp("Fay Holt", "fay@example.org", "Fay-Pass-3");
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    ASSERT_NO_FATAL_FAILURE(openPopup());

    ASSERT_NO_FATAL_FAILURE(signIn("fay@example.org", "Not-Her-Pass"));
    // One refused attempt shows the message twice. Waiting for the second before comparing keeps
    // the exact count below from running too early.
    ASSERT_TRUE(waitForToast(*phoneB, kSignInRefused, 2));
    ASSERT_TRUE(waitUnlocked());
    EXPECT_EQ(phoneB->toasts().count(kSignInRefused), 2);
    // A refusal clears the password but keeps the address, so the user has to retype only the
    // password.
    EXPECT_EQ(textOf("txtLoginPassword"), "");
    EXPECT_EQ(textOf("txtLoginEmailID"), "fay@example.org");
    EXPECT_EQ(state(), GCM_Register_SharePopup::SIGN_IN);
    expectSignedOut();

    // Paired with a password that is right for Fay, so the unknown address is the only thing
    // wrong, and the message has to differ from the one for a wrong password.
    ASSERT_NO_FATAL_FAILURE(type("txtLoginEmailID", "nobody@example.org"));
    ASSERT_NO_FATAL_FAILURE(type("txtLoginPassword", "Fay-Pass-3"));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitForToast(*phoneB, kNotRegistered, 2));
    ASSERT_TRUE(waitUnlocked());
    EXPECT_EQ(phoneB->toasts().count(kNotRegistered), 2);
    EXPECT_EQ(textOf("txtLoginPassword"), "");
    expectSignedOut();
    EXPECT_TRUE(popup && popup->isOpen());

    // The right pair still works in the same pop-up.
    ASSERT_NO_FATAL_FAILURE(type("txtLoginEmailID", "fay@example.org"));
    ASSERT_NO_FATAL_FAILURE(type("txtLoginPassword", "Fay-Pass-3"));
    ASSERT_NO_FATAL_FAILURE(tap("btnBar"));
    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(waitForToast(*phoneB, kLoginSuccessful));
    expectSignedIn(*phoneB, "Fay Holt", "fay@example.org");
}

TEST_F(AccountEndToEndTest, FirstLoginPullStoresTheServersGroupsMembersAndProfile)
{
    const Account cal = rawSignUp("Cal Reyes", "cal@example.org", "Cal-Pass-1");
    const Account dee = rawSignUp("Dee Park", "dee@example.org", "Dee-Pass-2");
    ASSERT_NO_FATAL_FAILURE(befriend(cal, dee));
    const QString groupId = createGroup(cal, "Garden club", dee);
    ASSERT_FALSE(groupId.isEmpty());
    // The profile as Dee saved it on her first phone, under a new name.
    const QString saved = raw(*dee.install, "SendMessage",
        QStringList { "Dee P.", dee.email, "Out in the garden", "1990-02-03", "555 12", "Oslo",
            QString(), dee.registration, "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE" }
            .join(u'^'));
    // Stops here if the server refused the profile; otherwise the comparisons further down would
    // fail and point at the pull instead.
    ASSERT_FALSE(saved.contains("ERROR")) << saved.toStdString();

    // Dee signs in on another phone; the identity is stored as a sign-in stores it.
    ASSERT_NO_FATAL_FAILURE(AppSignIn::signIn(*phoneB, dee));
    AppModel &model = AppModel::getInstance();

    FirstLoginPull pull;
    // Both spies are attached before start(), so even a signal sent at once is recorded. The wait
    // ends on either of them, which makes a failed pull show up immediately and not after the
    // timeout.
    QSignalSpy finished(&pull, &FirstLoginPull::finished);
    QSignalSpy failed(&pull, &FirstLoginPull::failed);
    pull.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, kWaitMs));
    ASSERT_EQ(finished.size(), 1) << phoneB->toasts().join('|').toStdString();
    EXPECT_TRUE(failed.isEmpty());
    // gcmLib belongs to the shared model and outlives the pull, so a listener left behind would
    // still be called for later REGISTER events.
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));

    const auto groups = phoneB->install().rows("BroadcastGroup");
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().value("GroupTitle").toString(), "Garden club");
    EXPECT_EQ(groups.first().value("ServerGroupID").toString(), groupId);
    EXPECT_FALSE(phoneB->install()
                     .rows("GroupUser", "ServerGroupID = ?", { groupId.toLongLong() })
                     .isEmpty());

    // The account was made as "Dee Park"; the name from the saved profile has to replace the one
    // stored at sign-in.
    EXPECT_EQ(model.gcmRegisteredUsername, "Dee P.");
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    const QStringList keys { "GCMRegisteredUsername", "UserStatus", "UserDOB", "UserPhoneNo",
        "UserLocation", "UserPicName" };
    // Must keep the order of keys, since the lists are compared item by item. Joining key and
    // value lets a single comparison cover the six settings and show which one differs.
    const QStringList expected { "GCMRegisteredUsername=Dee P.", "UserStatus=Out in the garden",
        "UserDOB=1990-02-03", "UserPhoneNo=555 12", "UserLocation=Oslo", "UserPicName=" };
    const auto stored = [&] {
        QStringList out;
        for (const QString &key : keys)
            out << key + u'=' + phoneB->config(key);
        return out;
    };
    (void)QTest::qWaitFor([&] { return stored() == expected; }, kWaitMs);
    EXPECT_EQ(stored(), expected);
    // The pull alone shows no message; in the tests that use the pop-up, the success toast appears
    // as part of the whole sign-in.
    EXPECT_TRUE(phoneB->toasts().isEmpty()) << phoneB->toasts().join('|').toStdString();
}

TEST_F(AccountEndToEndTest, SignInStoresTheProfileThatComesBeforeTheIdentityRowsAreWritten)
{
    const Account dee = rawSignUp("Dee Park", "dee@example.org", "Dee-Pass-2");
    const QString saved = raw(*dee.install, "SendMessage",
        QStringList { "Dee P.", dee.email, "Out in the garden", "1990-02-03", "555 12", "Oslo",
            QString(), dee.registration, "PROFILE_INFO_CHANGED_PIC_FALSE_NAME_TRUE" }
            .join(u'^'));
    ASSERT_FALSE(saved.contains("ERROR")) << saved.toStdString();

    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    ASSERT_NO_FATAL_FAILURE(openPopup());
    // Lets writes still queued from the start finish before the lock is taken, so that those held
    // up below belong to the sign-in.
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    // The push context's answers as they arrive, read beside the app's own
    // handlers.
    QStringList answers;
    QObject watch;
    // Connects only to the push contexts open at this moment, so the app has to be started first.
    // watch is declared after answers and so is destroyed before it, which ends the connections
    // before the list they append to is gone.
    for (NativeContext *gcm : phoneB->install().bridge().openContexts(QStringLiteral("GCM")))
        QObject::connect(gcm, &NativeContext::status, &watch,
            [&](const QString &, const QString &text) { answers << text; });
    // Another connection holds the main database's write lock: the rows the
    // sign-in writes wait while the server answers the whole pull.
    SqliteConnection holder;
    ASSERT_TRUE(holder.open(DatabaseConnectionManager::mainDatabasePath()));
    // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take none until the
    // first write, and this connection never writes.
    ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN IMMEDIATE")));
    ASSERT_NO_FATAL_FAILURE(signIn("dee@example.org", "Dee-Pass-2"));
    // Bounded by the database's busy timeout and not by kWaitMs, because a writer kept waiting
    // beyond its busy timeout gets an error from SQLite instead of the lock.
    const bool recordCame = QTest::qWaitFor(
        [&] { return !answers.filter(QString(AccountProtocol::ProfileSeparator)).isEmpty(); },
        DatabaseConnectionManager::kBusyTimeoutMs);
    // Released before recordCame is checked, since a failing ASSERT leaves the test at once. That
    // check proves the profile really arrived while the lock was held; without it the test could
    // pass in the ordinary order.
    ASSERT_TRUE(holder.exec(QStringLiteral("COMMIT")));
    ASSERT_TRUE(recordCame) << answers.join('|').toStdString();

    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(waitForToast(*phoneB, kLoginSuccessful));
    // "Dee P." comes from the profile and "Dee Park" from the account, so identity rows written
    // late must not put the older name back.
    expectSignedIn(*phoneB, "Dee P.", "dee@example.org");
    EXPECT_TRUE(configHolds(*phoneB, "UserStatus", "Out in the garden"));
    EXPECT_TRUE(configHolds(*phoneB, "UserDOB", "1990-02-03"));
    EXPECT_TRUE(configHolds(*phoneB, "UserPhoneNo", "555 12"));
    EXPECT_TRUE(configHolds(*phoneB, "UserLocation", "Oslo"));
    // Compares the whole list: the delayed writes must cause no other message, and the success
    // toast must come exactly once.
    EXPECT_EQ(phoneB->toasts(), QStringList { kLoginSuccessful });
}
