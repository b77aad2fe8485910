#pragma once

#include "ui/ListItemRenderer.h"

#include <QLatin1StringView>
#include <QVariantMap>

class QCheckBox;
class QLabel;
class QPushButton;

// The one row of the lists of people: what it shows and what a tap does are
// worked out from the record (its TYPE first) and from the host, known by the
// names of the active screen and of the top pop-up. The row never queries a
// database; the selection lives in the record (Selected).
//
// Kinds drawn so far: the pick row of the share dialog (MyFriendsName,
// MyFriendsEmailID, Selected) and the two rows of the user search
// ("SEARCH_PHONEBOOK", "SEARCH_GLOBAL").
class ContactsRenderer : public ListItemRenderer
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView SHARE_POPUP { "GCMSharePopup" };
    static constexpr QLatin1StringView FIND_USER_POPUP { "FindUserPopup" };
    static constexpr QLatin1StringView LOOK_UP_POPUP { "AddContactsPopup" };
    static constexpr QLatin1StringView REQUEST_POPUP { "AddInviteUserPopup" };
    static constexpr QLatin1StringView CHAT_SCREEN { "UserChatView" };
    static constexpr QLatin1StringView SHARE_CENTRAL { "SharedNoteView" };
    static constexpr QLatin1StringView OFFLINE {
        "\nNo internet connection..Please connect & try again...\n"
    };

    enum class Kind {
        Request, // TYPE "MY_REQUESTS"
        Pick, // MyFriendsName, no TYPE
        Suggestion, // "SUGGESTION"
        Buddy, // "MY_CONTACTS"
        PhonebookSearch, // "SEARCH_PHONEBOOK"
        ServerSearch, // "SEARCH_GLOBAL"
        Phonebook, // "ALL_CONTACTS"
        Other,
    };
    static Kind kindOf(const QVariantMap &record);

    explicit ContactsRenderer(QWidget *parent = nullptr);
    ~ContactsRenderer() override;

    // A map record; anything else clears the row.
    void setData(const QVariant &data) override;
    QVariantMap record() const { return m_record; }

    // What the user sees.
    QLabel *picture() const { return m_picture; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *secondLabel() const { return m_second; }
    QPushButton *button() const { return m_button; } // hidden when the row has none
    QCheckBox *checkBox() const { return m_checkBox; }

protected:
    QVariantMap m_record;
    QLabel *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_second = nullptr;
    QPushButton *m_button = nullptr;
    QCheckBox *m_checkBox = nullptr;
};
