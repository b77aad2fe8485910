#pragma once

#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/popups/GCM_Share/ShareSendHost.h"
#include "com/components/popups/ListPopupParts.h"
#include "com/components/renderers/sharedNotes/ContactPickHost.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QStringList>
#include <QVariantList>
#include <memory>

class ChatShareSend;
class ListRenderer;
class NoteShareSend;
class QLabel;
class QLineEdit;
class QPushButton;
class ShareDAO;
class SoftKeyboardEvent;
class TovraAbstractEvent;
class WorkingLabel;

// The full-screen dialog ("GCMSharePopup") in which the signed-in user picks
// buddies and sends them the open note, several notes ticked in Share
// Central, chat items chosen in a conversation, or a PDF just exported. The
// mode is fixed by the fields the opener sets and the active screen:
// single note (no flag), multiple notes (isMultipleNoteShare), forwarding
// (isChatSelectionShare over "UserChatView": one tap on a buddy sends) and
// PDF (isChatSelectionShare and isPdfChatShare).
//
// While it is the top pop-up the contact queries answer on "PhoneBook_Event"
// and the contact rows pick recipients for it. The recipients are a list of
// people; the ";" strings are made from it.
class ShareNotePopup : public Popup, public ContactPickHost, public ShareSendHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "GCMSharePopup" };
    static constexpr QLatin1StringView LOOK_UP_POPUP { "AddContactsPopup" };
    static constexpr QLatin1StringView CHAT_SCREEN { "UserChatView" };

    static constexpr QLatin1StringView TITLE { "Select Note recipient(s)" };
    static constexpr QLatin1StringView CHAT_TITLE { "Forward to a Tovra buddy" };
    static constexpr QLatin1StringView SEARCH_PROMPT { "Search buddies" };
    static constexpr QLatin1StringView SHARE_LABEL { "Share" };
    static constexpr QLatin1StringView ADD_BUDDY_LABEL { "Add Tovra buddy" };
    static constexpr QLatin1StringView PDF_NOTICE {
        "\nSelect a Tovra buddy whom you want to send this pdf file...\n"
    };
    static constexpr QLatin1StringView NO_BUDDY {
        "\n\nNo Tovra buddy found....\nPlease add a buddy to share note \n\n"
    };
    static constexpr QLatin1StringView NO_RELATED_BUDDY {
        "\n\nNo related Tovra buddy found....\n\n"
    };
    static constexpr QLatin1StringView SELECT_RECIPIENT { "\nPlease select a recipient..\n" };
    static constexpr QLatin1StringView OFFLINE {
        "\nNo internet connection..Please connect & try again...\n"
    };

    // Sizes by AppModel.deviceRes.
    struct Sizes
    {
        int titleFont; // title and search field
        int shareFont;
        int shareHeight;
        int headerHeight;
        int headerButtonWidth;
        int searchHeight;
        int searchBoxMaxHeight;
        QLatin1StringView logo;
    };
    static Sizes sizesFor(const QString &density);

    explicit ShareNotePopup(QWidget *parent = nullptr);
    ~ShareNotePopup() override;

    // "GCMSharePopup" by name; the data, a map, may carry the public fields
    // below by their names.
    static void registerWithUi();

    // Set by the opener before open().
    QVariantList selectedChatArr;
    bool isChatSelectionShare = false;
    bool isPdfChatShare = false;
    QString selectedNoteTitles; // "^"-joined
    QString selectedNoteIDs; // "^"-joined
    bool isMultipleNoteShare = false;
    QString noteTitle;

    // The recipients, and the selection strings made from them.
    QList<ShareRecipient> recipients() const { return m_recipients; }
    QString txtShareEmailID() const;
    QString strShareFriendNames() const;

    // ContactPickHost
    ObservableList<QVariant> &pickRecords() override;
    void setPicked(const QList<ShareRecipient> &picked) override;
    // Forwards selectedChatArr to the one recipient picked.
    void shareSelectedChats() override;

    // ShareSendHost
    QWidget *hostWidget() override { return this; }
    WorkingLabel *hgLoading() const override { return m_hgLoading; }
    void setStripShown(bool shown) override;
    void setListEnabled(bool enabled) override;
    void setHeaderButtonEnabled(bool enabled) override;
    void setShareEnabled(bool enabled) override;
    void closeShare() override;

    // What a user sees.
    QLabel *label1() const { return m_label1; }
    QPushButton *btnSearch() const { return m_btnSearch; }
    QLineEdit *txtSearch() const { return m_txtSearch; }
    ListRenderer *rList() const { return m_rList; }
    QWidget *shareHg() const { return m_shareHg; }
    QPushButton *btnBarShare() const { return m_btnBarShare; }
    QPushButton *backArea() const { return m_backArea; } // holds the back picture and the logo
    QLabel *bckImg() const { return m_bckImg; }
    QLabel *imgLogo() const { return m_imgLogo; }
    // The pressed highlights of the header button and the back area.
    QWidget *rectSearch() const { return m_rectSearch; }
    QWidget *rectBack() const { return m_rectBack; }
    bool isSearchOpen() const { return m_searchOpen; }

    // Full screen at 0,0, on every layout pass and every turn of the device.
    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void applyDensity();
    void placeShareButton();
    void showNoBuddies(bool noBuddies);
    void listenPhoneBook();
    void onPhoneBookEvent(const TovraAbstractEvent &event);
    void onSrchTextChange(const QString &text);
    void onKeyboard(const SoftKeyboardEvent &event);
    void onHeaderButton();
    void onBackArea();
    void openSearch();
    void closeSearch();
    void onShare();
    void registerNow();
    void openLookUp();
    bool isOffline() const;

    std::unique_ptr<ShareDAO> m_dao; // every list query of the dialog's life
    NoteShareSend *m_notes = nullptr;
    ChatShareSend *m_chat = nullptr;
    QStringList m_noteIDsArr;
    QStringList m_noteTitlesArr;
    bool m_isSrchDataFetched = true;
    bool m_overChat = false; // opened over the chat screen: forwarding
    bool m_searchOpen = false;
    bool m_noBuddies = false;
    bool m_opened = false;
    bool m_closedOnce = false;
    QString m_appliedDensity;

    QList<ShareRecipient> m_recipients;
    ObservableList<QVariant> m_records;
    QLabel *m_label1 = nullptr;
    QPushButton *m_btnSearch = nullptr;
    QLineEdit *m_txtSearch = nullptr;
    ListRenderer *m_rList = nullptr;
    QWidget *m_shareHg = nullptr;
    QPushButton *m_btnBarShare = nullptr;
    WorkingLabel *m_hgLoading = nullptr;
    QWidget *m_header = nullptr;
    QPushButton *m_backArea = nullptr;
    QLabel *m_bckImg = nullptr;
    QLabel *m_imgLogo = nullptr;
    QWidget *m_searchBox = nullptr;
    QWidget *m_rectSearch = nullptr;
    ListPopupParts::SearchHeader m_headerParts {};
    QWidget *m_rectBack = nullptr;
    QWidget *m_body = nullptr;
};
