#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QString>

class GCMEvent;

// The full-screen account pop-up ("GCMRegisterPopup"): sign up with a code
// the server mails, confirm a pending sign-up with a code received earlier,
// sign in, or reset the password. It stores the identity and the pending
// sign-up, and once the login is finished opens what its caller asked for
// (noteTitle: a mode word or the title of the note to share).
//
// One request is out at a time: the reply handler is registered on
// AppModel.gcmLib just before each request and removes itself on the reply.
// A reply that does not come within the reply time limit takes the handler
// off and gives the form back; a late reply is dropped. Closing the pop-up
// removes its handler, so a closed pop-up never acts on a later login.
//
// Controls carry their names as objectName ("txtName", "txtEmailID",
// "txtPassword", "txtRetypePassword", "txtLoginEmailID", "txtLoginPassword",
// "txtVerifyCode", "txtForgotEmailID", "txtForgotCode", "txtForgotPassword",
// "txtForgotPasswordRetype", "btnBar", "btnClose", "btnSignUp", "btnSignIn",
// "labHavingCode", "labShowSignIn", "labShowSignUp", "labForgotPassword",
// "labVerifyMsg", "labForgot", "labForgot2", "hgLoading", "loadingLbl").
class GCM_Register_SharePopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "GCMRegisterPopup" };

    // Caller modes; any other text is the title of the note to share.
    static constexpr QLatin1StringView TOVRA_DROPBOX_LOGIN { "TOVRA_DROPBOX_LOGIN" };
    static constexpr QLatin1StringView PDF_VIA_CHAT { "PDF_VIA_CHAT" };
    static constexpr QLatin1StringView SHOW_CONTACTS { "SHOW_CONTACTS" };
    static constexpr QLatin1StringView SHOW_SHARED_NOTE { "SHOW_SHARED_NOTE" };

    // The states.
    static constexpr QLatin1StringView LOGIN_OPTION { "LoginOption" };
    static constexpr QLatin1StringView REGISTER { "register" };
    static constexpr QLatin1StringView SIGN_IN { "SignIn" };
    static constexpr QLatin1StringView VERIFY { "verify" };
    static constexpr QLatin1StringView FORGOT_PASSWORD { "ForgotPassword" };
    static constexpr QLatin1StringView FORGOT_PASSWORD_2 { "ForgotPassword2" };
    static constexpr QLatin1StringView FORGOT_PASSWORD_3 { "ForgotPassword3" };

    explicit GCM_Register_SharePopup(QWidget *parent = nullptr);
    ~GCM_Register_SharePopup() override;

    // Opened by name with the mode as a text, or as {"noteTitle": mode}.
    static void registerWithUi();

    QString noteTitle;
    bool isNewRegistration = false;
    bool isFromHavingCode = false;

    QString currentState() const;

    // The main button's action: submits the form of the current state.
    void RegisterNow();
    // The account reply handler.
    void onGcmRegisterHandler(const GCMEvent &event);
    // Fits the pop-up to the stage (its whole size, at the top left).
    void centerPopup();

    // The whole text is an address: local part of letters, digits and
    // "._%+-", "@", labels of letters, digits and "-" each followed by ".",
    // then two to four letters; letters in any case.
    static bool isEmailValid(const QString &text);

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    // The request out now: an identity is taken only from the answer to it.
    enum class Request {
        None,
        FirstVerification,
        Register,
        VerifyCode,
        VerifyHavingCode,
        SignIn,
        SendResetCode,
        VerifyResetCode,
        SaveNewPassword,
        DownloadData,
    };
    void setState(QLatin1StringView state);
    void showLink(QLatin1StringView link);
    void lock(bool keepClose = false);
    void unlock();
    void send(Request request, const QString &text, const QString &submittedEmail);
    void takeHandlerOff();
    void replyTimedOut();
    void refuse(const QString &notice);
    void storeIdentity(const QString &name, const QString &email, const QString &userId,
        const QString &registrationId);
    void confirmSignUp();
    void finishLogin();
    void openAfterLogin(bool dropboxOnly);
    void applyDensity();

    struct Ui;
    Ui *m_ui = nullptr;
};
