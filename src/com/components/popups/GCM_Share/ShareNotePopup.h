#pragma once

#include "com/components/popups/GCM_Share/ShareMessageCodec.h"
#include "com/components/popups/GCM_Share/ShareSendHost.h"
#include "com/components/renderers/sharedNotes/ContactPickHost.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QVariantList>

class ChatShareSend;
class ListRenderer;
class NoteShareSend;
class QLabel;
class QLineEdit;
class QPushButton;
class ShareDAO;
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

private:
    QList<ShareRecipient> m_recipients;
    ObservableList<QVariant> m_records;
    QLabel *m_label1 = nullptr;
    QPushButton *m_btnSearch = nullptr;
    QLineEdit *m_txtSearch = nullptr;
    ListRenderer *m_rList = nullptr;
    QWidget *m_shareHg = nullptr;
    QPushButton *m_btnBarShare = nullptr;
    WorkingLabel *m_hgLoading = nullptr;
};
