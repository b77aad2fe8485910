#pragma once

#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QSize>
#include <QString>

class KeyboardLift;
class NativeTextField;
class QLabel;
class QLineEdit;
class QPushButton;
class WorkingLabel;

// The buddy request pop-up ("AddInviteUserPopup"): sends a buddy request to a
// user, accepts one this user received, or invites someone who is not a user
// yet. The opener sets reqType ("Add", "Accept", anything else invites),
// emailId, userName and, to accept, reqMsg and serverReqId, then opens it;
// the mode is chosen once, when it first opens.
//
// Each send is one exchange on AppModel.gcmLib that lives apart from the
// pop-up: its reply is handled in full (rows written, notice shown) also
// after the pop-up was closed, and only touches the pop-up while it is still
// there.
//
// Controls carry their names as objectName: labHead, labMsg, grpSendReq,
// txtArea, btnHg, btnAction; labFrm, reqTxtInputName, reqTxtInputEmail,
// reqTxtInput, grpAccReq, reqTxtArea, btnHgReq, btnActionReq; inviteTxtInput,
// labMsg2, grpInvite, inviteTxtArea, btnHgInvite, btnActionInvite; hgLoading.
class AddInviteUserPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "AddInviteUserPopup" };

    // reqType words of the openers.
    static constexpr QLatin1StringView ADD { "Add" };
    static constexpr QLatin1StringView ACCEPT { "Accept" };
    static constexpr QLatin1StringView INVITE { "Invite" };

    // The view states.
    static constexpr QLatin1StringView SEND_REQUEST { "Send_Request" };
    static constexpr QLatin1StringView ACCEPT_REQUEST { "Accept_Request" };
    static constexpr QLatin1StringView SEND_INVITATION { "Send_Invitation" };
    static constexpr QLatin1StringView ADD_SEARCH_CONTACTS { "Add_Search_Contacts" };

    // Headings and labels.
    static constexpr QLatin1StringView REQUEST_HEADING { "Add Tovra buddy" };
    static constexpr QLatin1StringView ACCEPT_HEADING { "Tovra Buddy Request" };
    static constexpr QLatin1StringView INVITE_HEADING { "Invite friends to Tovra" };
    static constexpr QLatin1StringView SEND_LABEL { "Send" };
    static constexpr QLatin1StringView ACCEPT_LABEL { "Accept" };
    static constexpr QLatin1StringView INVITE_LABEL { "Invite" };
    static constexpr QLatin1StringView FROM_CAPTION { "From" };
    static constexpr QLatin1StringView INVITATION_PLACEHOLDER {
        "Write a few words to your friend"
    };
    static constexpr QLatin1StringView BUSY_TEXT { "Sending..." };

    // Notices.
    static constexpr QLatin1StringView REQUEST_SENT {
        "\nTovra successfully sent a buddy request\n"
    };
    static constexpr QLatin1StringView REQUEST_FAILED {
        "Tovra is unable to send a buddy request.. Please try again\n"
    };
    static constexpr QLatin1StringView REQUEST_ACCEPTED {
        "\nTovra successfully accepted Buddy Request\n"
    };
    static constexpr QLatin1StringView ERRORED {
        "\nTovra has errored like any human..Please try again\n"
    };
    static constexpr QLatin1StringView REQUEST_DECLINED { "\nTovra Buddy Request Declined\n" };
    static constexpr QLatin1StringView INVITATION_SENT { "\nTovra has sent an invitation\n" };

    // The texts the pop-up builds from the person's name and address.
    static QString requestLine(const QString &email, const QString &name);
    static QString requestPlaceholder(const QString &name);
    static QString mailToLine(const QString &email, const QString &name);
    static QString notUserLine(const QString &email);

    // Sizes by AppModel.deviceRes; where the density table has none, the
    // layout's own.
    struct Sizes
    {
        int headHeight;
        int headFont;
        int messageFont; // labMsg, labMsg2, inviteTxtInput
        int captionFont; // labFrm, reqTxtInputName, reqTxtInputEmail
        int buttonHeight;
        int sendButtonFont;
        int buttonFont; // the accept and invite buttons
        int areaFont;
        int areaHeight;
        int rowGap;
    };
    static Sizes sizesFor(const QString &density);

    // The width for a stage: 85 % in portrait on "LOW", 75 % in portrait
    // otherwise, 75 % in landscape on "LOW", 65 % otherwise; never under 460
    // unless the stage itself is narrower.
    static int widthFor(const QSize &stageSize, const QString &density);

    explicit AddInviteUserPopup(QWidget *parent = nullptr);
    ~AddInviteUserPopup() override;

    // "AddInviteUserPopup" by name; the data, a map, may carry "reqType",
    // "emailId", "userName", "reqMsg" and "serverReqId".
    static void registerWithUi();

    // Set by the opener before open().
    QString reqType;
    QString emailId;
    QString userName;
    QString reqMsg;
    qint32 serverReqId = 0;

    // Set while one of the text areas has the input focus.
    bool isTxtAreaFocused() const { return m_txtAreaFocused; }
    QString currentState() const { return m_state; }

    // Called by the exchange on its reply while the pop-up is still there.
    void endWaiting();

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;
    void moveEvent(QMoveEvent *event) override;

private:
    void initialise();
    void enterState(QLatin1StringView state);
    void applyDensity(const QString &density);
    void beginWaiting(QPushButton *button);
    void sendRequest();
    void acceptRequest();
    void sendInvitation();
    void areaFocus(bool focused);

    QLabel *m_labHead = nullptr;
    QLabel *m_labMsg = nullptr;
    QWidget *m_grpSendReq = nullptr;
    NativeTextField *m_txtArea = nullptr;
    QWidget *m_btnHg = nullptr;
    QPushButton *m_btnAction = nullptr;

    QLabel *m_labFrm = nullptr;
    QLabel *m_reqTxtInputName = nullptr;
    QLabel *m_reqTxtInputEmail = nullptr;
    QLineEdit *m_reqTxtInput = nullptr;
    QWidget *m_grpAccReq = nullptr;
    NativeTextField *m_reqTxtArea = nullptr;
    QWidget *m_btnHgReq = nullptr;
    QPushButton *m_btnActionReq = nullptr;

    QLabel *m_inviteTxtInput = nullptr;
    QLabel *m_labMsg2 = nullptr;
    QWidget *m_grpInvite = nullptr;
    NativeTextField *m_inviteTxtArea = nullptr;
    QWidget *m_btnHgInvite = nullptr;
    QPushButton *m_btnActionInvite = nullptr;

    WorkingLabel *m_hgLoading = nullptr;
    KeyboardLift *m_lift = nullptr;

    QString m_state;
    QPushButton *m_waitingButton = nullptr;
    bool m_created = false;
    bool m_txtAreaFocused = false;
    // Where the pop-up stays while a text area has the focus; -1: centred.
    int m_heldY = -1;
    QString m_appliedDensity;
};
