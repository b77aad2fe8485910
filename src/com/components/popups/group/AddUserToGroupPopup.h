#pragma once

#include "com/components/popups/ListPopupParts.h"
#include "com/components/renderers/sharedNotes/ContactPickHost.h"
#include "model/ObservableList.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QString>
#include <memory>

class ListRenderer;
class QLabel;
class QLineEdit;
class QPushButton;
class ShareDAO;
class SoftKeyboardEvent;
class TovraAbstractEvent;

// The full-screen pick of new participants for a group ("AddUserToGroupPopup"),
// opened by the group info screen over itself. It lists the one-to-one
// partners outside the group (drawn by the contact row, which ticks them in
// the records here while the active screen is "GroupInfoView"), filters them
// on request and, on "Add to Group", broadcasts the ticked people on
// "Tovra_Event" as {Action "ADD_USER_TO_GROUP", Option = addresses, Mode =
// names}, ";"-joined in list order, and closes. It sends nothing to the
// server itself. With nobody to list, its button leads to the address
// look-up ("AddContactsPopup") instead.
//
// Opening: UiRegistry::createPopup("AddUserToGroupPopup", QVariantMap {
// { "excludedUserEmailIds", "a@x.org^b@y.org" } }) with the group members'
// addresses joined by "^", or setExcludedUserEmailIds() before open().
//
// While open, every answer on "PhoneBook_Event" is taken as its list.
class AddUserToGroupPopup : public Popup, public ContactPickHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "AddUserToGroupPopup" };
    static constexpr QLatin1StringView EXCLUDED_KEY { "excludedUserEmailIds" };
    static constexpr QLatin1StringView LOOK_UP_POPUP { "AddContactsPopup" };
    static constexpr QLatin1StringView ADD_USER_TO_GROUP { "ADD_USER_TO_GROUP" };

    // What the user reads.
    static constexpr QLatin1StringView TITLE { "Add Participants" };
    static constexpr QLatin1StringView SEARCH_PROMPT { "Search buddies" };
    static constexpr QLatin1StringView ADD_LABEL { "Add to Group" };
    static constexpr QLatin1StringView ADD_BUDDY_LABEL { "Add Tovra buddy" };
    static constexpr QLatin1StringView NO_BUDDY {
        "\n\nNo Tovra buddy found....\nPlease add a buddy to share note \n\n"
    };
    static constexpr QLatin1StringView NO_MATCH { "\n\nNo matching Tovra buddy found....\n\n" };
    static constexpr QLatin1StringView OFFLINE {
        "\nNo internet connection..Please connect & try again...\n"
    };
    static constexpr QLatin1StringView SELECT_BUDDY { "\nPlease select a buddy..\n" };

    // Sizes by AppModel.deviceRes.
    struct Sizes
    {
        int titleFont; // title and search field
        int addFont;
        int searchButtonWidth;
        int searchHeight;
        int searchRowMaxHeight;
        int headerHeight;
        int addHeight;
        QLatin1StringView logo;
    };
    static Sizes sizesFor(const QString &density);

    // "AddUserToGroupPopup" by name; the data, a map, may carry EXCLUDED_KEY.
    static void registerWithUi();

    explicit AddUserToGroupPopup(QWidget *parent = nullptr);
    ~AddUserToGroupPopup() override;

    // The group members' addresses joined by "^"; set before open().
    QString excludedUserEmailIds() const { return m_excluded; }
    void setExcludedUserEmailIds(const QString &emails) { m_excluded = emails; }

    // What the last add gathered (";"-joined, names made safe for the list).
    QString newUsersEmailIDs() const { return m_newEmails; }
    QString newUsersNames() const { return m_newNames; }
    // False from a search-text query until its answer.
    bool isSrchDataFetched() const { return m_isSrchDataFetched; }
    bool isSearchOpen() const { return m_searchOpen; }

    // ContactPickHost: the rows tick their records here; the people are
    // gathered from them when the user adds.
    ObservableList<QVariant> &pickRecords() override { return m_records; }
    void setPicked(const QList<ShareRecipient> &) override { }

    // The header's search button, its back area and the add button.
    void btnSearch_clickHandler();
    void group2_clickHandler();
    void btnBarRegister_clickHandler();

    // What a user sees.
    QLabel *label1() const { return m_label1; }
    QPushButton *btnSearch() const { return m_btnSearch; }
    QLineEdit *txtSearch() const { return m_txtSearch; }
    QPushButton *backArea() const { return m_backArea; } // the back arrow and the logo
    QLabel *bckImg() const { return m_bckImg; }
    QLabel *imgLogo() const { return m_imgLogo; }
    ListRenderer *rList() const { return m_rList; }
    QWidget *addHg() const { return m_addHg; }
    QPushButton *btnBarAdd() const { return m_btnBarAdd; }
    QWidget *rectSearch() const { return m_rectSearch; }
    QWidget *rectBack() const { return m_rectBack; }

    // The whole stage at 0,0, on every layout pass and every resize.
    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void applyDensity();
    void placeAddButton();
    void showNoBuddies(bool noBuddies);
    void refit();
    void onPhoneBookEvent(const TovraAbstractEvent &event);
    void onSrchTextChange(const QString &text);
    void onKeyboard(const SoftKeyboardEvent &event);
    void loadAll();
    void search(const QString &text);
    void registerNow();
    void openLookUp();

    std::unique_ptr<ShareDAO> m_dao;
    ObservableList<QVariant> m_records;
    QString m_excluded;
    QString m_newEmails;
    QString m_newNames;
    QString m_appliedDensity;
    bool m_isSrchDataFetched = true;
    bool m_answered = false; // the query under way has answered
    bool m_searchOpen = false;
    bool m_noBuddies = false;
    bool m_opened = false;
    bool m_closed = false;

    QWidget *m_header = nullptr;
    QPushButton *m_backArea = nullptr;
    QLabel *m_bckImg = nullptr;
    QLabel *m_imgLogo = nullptr;
    QLabel *m_label1 = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_txtSearch = nullptr;
    QPushButton *m_btnSearch = nullptr;
    QWidget *m_rectSearch = nullptr;
    ListPopupParts::SearchHeader m_headerParts {};
    QWidget *m_rectBack = nullptr;
    ListRenderer *m_rList = nullptr;
    QWidget *m_addHg = nullptr;
    QPushButton *m_btnBarAdd = nullptr;
};
