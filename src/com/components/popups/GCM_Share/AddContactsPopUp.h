#pragma once

#include "com/model/DataModel/ShareDAO.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QSize>
#include <QString>

class AppModelEvent;
class GCM;
class GCMEvent;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SoftKeyboardEvent;
class WorkingLabel;

// The address look-up: one e-mail address, and where its owner stands to
// this user. The server is asked whether the address is registered (the
// sign-up's first verification, reused), the buddy and request tables say
// the rest. It leads on to the chat with a buddy, to the requests tab, or to
// the request pop-up in its request or invitation mode.
//
// The opener sets openType, srchEmail and frndName, then opens it modal over
// itself. "CHECK_IS_BUDDY" looks in the local tables only.
//
// The reply listener goes when its reply comes, and also when the pop-up is
// closed: the local check a late reply would start reports to no pop-up.
//
// Controls carry their names as objectName ("labHead", "labMsg", "srch",
// "btnSearch", "rectSearch", "btnAction", "btnViewBuddy", "hgLoading").
class AddContactsPopUp : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "AddContactsPopup" };
    static constexpr QLatin1StringView CHECK_IS_BUDDY { "CHECK_IS_BUDDY" };

    // Names of what it opens and reads.
    static constexpr QLatin1StringView REQUEST_POPUP { "AddInviteUserPopup" };
    static constexpr QLatin1StringView FIND_USER_POPUP { "FindUserPopup" };
    static constexpr QLatin1StringView ALERT_POPUP { "AlertPopup" };
    static constexpr QLatin1StringView CHAT_VIEW { "UserChatView" };
    static constexpr QLatin1StringView NOTE_VIEW { "CreateNoteView" };

    // Texts of the ordinary form.
    static constexpr QLatin1StringView HEADING { "Add a Tovra buddy" };
    static constexpr QLatin1StringView MESSAGE {
        "Tovra looks the address up and tells you where you stand"
    };
    static constexpr QLatin1StringView PLACEHOLDER { "Email address" };
    static constexpr QLatin1StringView PHONE_BOOK { "Phone book" };
    static constexpr QLatin1StringView VIEW { "View" };
    static constexpr QLatin1StringView LOOKING_UP { "Looking up..." };
    // Texts of the "CHECK_IS_BUDDY" form.
    static constexpr QLatin1StringView FIND_HEADING { "Search and Find Tovra users" };
    static constexpr QLatin1StringView FIND_PLACEHOLDER { "Search by name" };

    // Notices and outcome lines.
    static constexpr QLatin1StringView NEEDS_ADDRESS {
        "\nTovra needs email address to look up the contact\n"
    };
    static constexpr QLatin1StringView NEEDS_NAME_OR_ADDRESS {
        "\nTovra needs name or email address to look up the contact\n"
    };
    static constexpr QLatin1StringView OWN_ADDRESS { "\nThis is your email id..\n" };
    static constexpr QLatin1StringView INVALID_ADDRESS {
        "\nTovra needs a valid email address to share the item\n"
    };
    static constexpr QLatin1StringView NO_CONNECTION {
        "\nOops.. Tovra finds no data connection.\n"
    };
    static constexpr QLatin1StringView NO_PLAY_SERVICES {
        "Google Play Services not found on your device.\nPlease install it..."
    };
    static constexpr QLatin1StringView PLAY_SERVICE { "Play Service" };
    static constexpr QLatin1StringView IS_BUDDY { "This person is already in your buddy list.." };
    static constexpr QLatin1StringView HAS_REQUEST {
        "Tovra found there is already a buddy request / invitation for this user .."
    };

    // The field's and the view-buddy button's shares of their row in the two
    // outcomes.
    static constexpr int FIELD_SHARE = 80;
    static constexpr int BUTTON_SHARE = 20;
    static constexpr int MIN_WIDTH = 460;

    // Sizes by AppModel.deviceRes; where the density table has none, the
    // layout's own.
    struct Sizes
    {
        int headHeight;
        int headFont;
        int fieldFont;
        int messageFont;
        int messageMargin; // left and right
        int buttonHeight; // phone-book and view-buddy buttons
        int buttonFont;
    };
    static Sizes sizesFor(const QString &density);
    // 85 % of the stage in portrait on "LOW", 75 % in portrait otherwise,
    // 75 % in landscape on "LOW", 65 % otherwise; never under MIN_WIDTH
    // (unless the stage itself is narrower).
    static int widthFor(const QSize &stageSize, const QString &density);

    explicit AddContactsPopUp(QWidget *parent = nullptr);
    ~AddContactsPopUp() override;

    // "AddContactsPopup" by name; a map may carry "openType", "srchEmail"
    // and "frndName".
    static void registerWithUi();

    // Set by the opener before open().
    QString openType;
    QString srchEmail;
    QString frndName;

    // The server said the address is not registered: the follow-up is an
    // invitation.
    bool isInvitation = false;
    // The address field has the input focus.
    bool isFieldFocused() const { return m_fieldFocused; }

    QLabel *labHead() const { return m_labHead; }
    QLabel *labMsg() const { return m_labMsg; }
    QLineEdit *srch() const { return m_srch; }
    QAbstractButton *btnSearch() const { return m_btnSearch; }
    QWidget *rectSearch() const { return m_rectSearch; }
    QPushButton *btnAction() const { return m_btnAction; }
    QPushButton *btnViewBuddy() const { return m_btnViewBuddy; }
    WorkingLabel *hgLoading() const { return m_hgLoading; }

    // The reply to the address check.
    void onGcmRegisterHandler(const GCMEvent &event);

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initialise();
    void creationComplete();
    void applyDensity(const QString &density);

    void searchClicked();
    // The three checks of an address; false after the notice of the first
    // that fails.
    bool passesChecks(const QString &address, QLatin1StringView emptyNotice) const;
    void sendCheck(const QString &address);
    void showBusy(bool shown);

    void onInContact(const AppModelEvent &event);
    void onInvitedOrRequested(const AppModelEvent &event);
    void onNotInContact(const AppModelEvent &event);
    void showOutcome(const QString &message);

    void viewBuddyClicked();
    void phoneBookClicked();
    void closeFindUserBeneath();

    void fieldFocusChanged(bool focused);
    void onKeyboard(const SoftKeyboardEvent &event);
    void keepVerticalPlace();

    QLabel *m_labHead = nullptr;
    QLabel *m_labMsg = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QLineEdit *m_srch = nullptr;
    QAbstractButton *m_btnSearch = nullptr;
    QWidget *m_rectSearch = nullptr;
    QPushButton *m_btnViewBuddy = nullptr;
    QPushButton *m_btnAction = nullptr;
    WorkingLabel *m_hgLoading = nullptr;

    ShareDAO m_dao;
    QPointer<GCM> m_gcm; // the wrapper the reply listener is on
    QString m_density;
    bool m_initialised = false;
    bool m_created = false;
    bool m_closedOnce = false;
    bool m_fieldFocused = false;
    bool m_placing = false;
    int m_heldY = -1; // where the pop-up stays while the field has the focus
    int m_keyboardTop = -1; // stage y of the open soft keyboard; -1: none
    QPointer<QWidget> m_keyboardStage;
};
