// The account pop-up in each of its forms, free and waiting for the server.

#include "Shots.h"
#include "com/components/controls/NativeTextInput.h"
#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPushButton>

namespace {

using Account = GCM_Register_SharePopup;

// Each call builds a fresh pop-up, so a form is always reached by tapping from the opening page
// and nothing typed for one shot carries over to the next.
Account *openAccount(Stage &s)
{
    auto *popup = new Account;
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

// Finds the button by its object name among all descendants. A name that is missing, or that
// belongs to another widget type, is passed over silently, so a renamed button shows up as a wrong
// picture and not as an error. click() also does nothing on a disabled button.
void tap(Account *p, const char *name)
{
    if (auto *b = p->findChild<QPushButton *>(QLatin1String(name)))
        b->click();
}

// Has the same silent miss as tap(): only a NativeTextInput with this object name is filled.
void type(Account *p, const char *name, const QString &text)
{
    if (auto *in = p->findChild<NativeTextInput *>(QLatin1String(name)))
        in->setText(text);
}

// What the server would answer, straight to the pop-up.
void answer(Account *p, const QString &reply)
{
    // The handler is called directly, so the reply has been handled by the time this returns and
    // forgot() can go on to the next step's fields.
    p->onGcmRegisterHandler(GCMEvent(QString(GCMEvent::REGISTER), reply));
}

const QString EMAIL = QStringLiteral("ann.lee@example.org");

void options(Stage &s, bool pending)
{
    AppModel &model = AppModel::getInstance();
    const QString before = model.registerEmailId;
    // The address is set before the pop-up is made and put back right after it opens. AppModel is
    // shared, so without the restore a pending address would leak into later shots.
    model.registerEmailId = pending ? EMAIL : QString();
    openAccount(s);
    model.registerEmailId = before;
}

void signUp(Stage &s, bool locked)
{
    Account *p = openAccount(s);
    tap(p, "btnSignUp");
    type(p, "txtName", QStringLiteral("Ann Lee"));
    type(p, "txtEmailID", EMAIL);
    type(p, "txtPassword", QStringLiteral("secret"));
    type(p, "txtRetypePassword", QStringLiteral("secret"));
    // No answer() follows this tap, which leaves the form waiting for the server.
    if (locked)
        tap(p, "btnBar");
}

void signIn(Stage &s, bool locked)
{
    Account *p = openAccount(s);
    tap(p, "btnSignIn");
    type(p, "txtLoginEmailID", EMAIL);
    type(p, "txtLoginPassword", QStringLiteral("secret"));
    if (locked)
        tap(p, "btnBar");
}

// Unlike in options(), the address has to stay in the model until labHavingCode has been tapped.
// It is put back before the code is typed.
void verify(Stage &s, bool locked)
{
    AppModel &model = AppModel::getInstance();
    const QString before = model.registerEmailId;
    model.registerEmailId = EMAIL;
    Account *p = openAccount(s);
    tap(p, "labHavingCode");
    model.registerEmailId = before;
    type(p, "txtVerifyCode", QStringLiteral("12345"));
    if (locked)
        tap(p, "btnBar");
}

// Steps build on each other, from 1 (address) through 2 (code) to 3 (new password). With step 3
// and locked, btnBar is tapped three times: the first two taps get an answer and the last is left
// open.
Account *forgot(Stage &s, int step, bool locked)
{
    Account *p = openAccount(s);
    tap(p, "btnSignIn");
    tap(p, "labForgotPassword");
    type(p, "txtForgotEmailID", EMAIL);
    if (step > 1) {
        // Send first, then answer: the reply belongs to the request this tap makes.
        tap(p, "btnBar");
        answer(p, QStringLiteral("RESET_CODE_SENT"));
        type(p, "txtForgotCode", QStringLiteral("K3Y9"));
    }
    if (step > 2) {
        tap(p, "btnBar");
        answer(p, QStringLiteral("RESET_CODE_VERIFIED"));
        type(p, "txtForgotPassword", QStringLiteral("n3w"));
        type(p, "txtForgotPasswordRetype", QStringLiteral("n3w"));
    }
    if (locked)
        tap(p, "btnBar");
    // The notices of the steps before are in no picture.
    s.showToast(QString());
    return p;
}

// The forgot shots from step 2 on also list the reset code notice, because they pass through the
// RESET_CODE_SENT answer; those of step 1 never get that far.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "account-options", Qt::Vertical, [](Stage &s) { options(s, false); } },
        { "account-options-code-link", Qt::Vertical, [](Stage &s) { options(s, true); } },
        { "account-options-landscape", Qt::Horizontal, [](Stage &s) { options(s, true); } },
        { "account-sign-up", Qt::Vertical, [](Stage &s) { signUp(s, false); } },
        { "account-sign-up-locked", Qt::Vertical, [](Stage &s) { signUp(s, true); } },
        { "account-sign-in", Qt::Vertical, [](Stage &s) { signIn(s, false); } },
        { "account-sign-in-locked", Qt::Vertical, [](Stage &s) { signIn(s, true); } },
        { "account-sign-in-landscape", Qt::Horizontal, [](Stage &s) { signIn(s, false); } },
        { "account-verify", Qt::Vertical, [](Stage &s) { verify(s, false); } },
        { "account-verify-locked", Qt::Vertical, [](Stage &s) { verify(s, true); } },
        { "account-forgot", Qt::Vertical, [](Stage &s) { forgot(s, 1, false); } },
        { "account-forgot-locked", Qt::Vertical, [](Stage &s) { forgot(s, 1, true); } },
        { "account-forgot-code", Qt::Vertical, [](Stage &s) { forgot(s, 2, false); },
            { "Reset code sent to your registered email account" } },
        { "account-forgot-code-locked", Qt::Vertical, [](Stage &s) { forgot(s, 2, true); },
            { "Reset code sent to your registered email account" } },
        { "account-new-password", Qt::Vertical, [](Stage &s) { forgot(s, 3, false); },
            { "Reset code sent to your registered email account" } },
        { "account-new-password-locked", Qt::Vertical, [](Stage &s) { forgot(s, 3, true); },
            { "Reset code sent to your registered email account" } },
    };
} };

} // namespace
