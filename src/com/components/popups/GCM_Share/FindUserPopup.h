#pragma once

#include "model/ObservableList.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QPointer>
#include <QVariantList>
#include <memory>

class CancelButton;
class GCM;
class GCMEvent;
class ListRenderer;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class ShareDAO;
class SoftKeyboardEvent;
class TovraAbstractEvent;
class WorkingLabel;

// The full-screen search for people ("FindUserPopup"): among the device's
// phone-book contacts (the PhoneBook table, filled by the native side at
// most once per run) or among all users the server knows. Found people are
// drawn by the contact row, which carries the next steps (a chat, the
// address look-up, buddy requests).
//
// The phone-book answer is held whole in pbResArr; the list shows its first
// 20 rows and grows by five whenever the user scrolls to within 20 pixels of
// the end. Server results are shown whole.
//
// The phone book is read off the UI thread. Until its answer comes the list
// shows what it showed; only the answer to the newest query this pop-up
// made is taken, and none once the user switched to the server search.
//
// Opened with no data over the screen that opens it; it covers the stage,
// stays put for the soft keyboard and is on the pop-up stack while open.
class FindUserPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "FindUserPopup" };

    // What the user reads.
    static constexpr QLatin1StringView TITLE { "Find Tovra users" };
    static constexpr QLatin1StringView SUBTITLE { "Look up people you know" };
    static constexpr QLatin1StringView PHONEBOOK_LABEL { "Phone book" };
    static constexpr QLatin1StringView GLOBAL_LABEL { "All Tovra users" };
    static constexpr QLatin1StringView FIND_LABEL { "Find" };
    static constexpr QLatin1StringView PROMPT { "Name or email address" };

    static constexpr QLatin1StringView NEEDS_TEXT {
        "\nAhh...Tovra needs name or email to search...\n"
    };
    static constexpr QLatin1StringView LOADING { "Loading..." };
    static constexpr QLatin1StringView SEARCHING_BY_EMAIL {
        "Searching matches using email address... this may take time"
    };
    static constexpr QLatin1StringView SEARCHING { "Searching matches..." };
    static constexpr QLatin1StringView OFFLINE {
        "\nSearch cannot be completed...\nNo internet connection...\n"
    };
    static constexpr QLatin1StringView NO_CONTACTS { "\n\nNo matching contacts found..\n\n" };
    static constexpr QLatin1StringView NO_DATA_CONNECTION {
        "\nOops.. Tovra finds no data connection\n"
    };
    static constexpr QLatin1StringView NETWORK_ERROR { "\nNetwork Error... Please try again...\n" };
    static constexpr QLatin1StringView NO_RESULTS { "\n\nNo matching results found..\n\n" };
    static constexpr QLatin1StringView NO_PLAY_SERVICES {
        "Google Play Services not found on your device.\nPlease install it..."
    };
    static constexpr QLatin1StringView PLAY_SERVICE { "Play Service" };
    static constexpr QLatin1StringView ALERT_POPUP { "AlertPopup" };

    // Kind of the rows made from the server's records.
    static constexpr QLatin1StringView SEARCH_GLOBAL { "SEARCH_GLOBAL" };

    static constexpr int FIRST_PAGE = 20;
    static constexpr int PAGE_STEP = 5;
    static constexpr int END_MARGIN = 20; // pixels before the end that extend

    // Sizes by AppModel.deviceRes.
    struct Sizes
    {
        QLatin1StringView logoKey;
        int titleFont;
        int subtitleFont;
        int headerHeight;
        int fieldFont;
        int fieldHeight;
        int choiceMark; // side of a choice's round mark
        int choiceFont;
        int listMinHeight;
        int gap; // between the parts of the content column
        int findHeight;
        int findFont;
        // The least side of the close control and of a choice's mark, whose
        // row is the choice's tap target: a finger's on "LOW", else 0.
        int tapSide = 0;
    };
    static Sizes sizesFor(const QString &density);

    // "FindUserPopup" by name; it takes no data.
    static void registerWithUi();

    explicit FindUserPopup(QWidget *parent = nullptr);
    ~FindUserPopup() override;

    // A tap on the find button.
    void btnFind_clickHandler();
    // A tap anywhere in a choice's row.
    void hgPhonebook_clickHandler();
    void hgGlobal_clickHandler();
    bool isPhonebookSelected() const;

    // Every change of the list's scroll position: extends the phone-book
    // rows near the end.
    void propertyChangeHandler(int position);

    // The parts.
    QLineEdit *txtSearchField() const { return m_txtSearchField; }
    QPushButton *btnFind() const { return m_btnFind; }
    QRadioButton *rbPhonebook() const { return m_rbPhonebook; }
    QRadioButton *rbGlobal() const { return m_rbGlobal; }
    QWidget *hgPhonebook() const { return m_hgPhonebook; }
    QWidget *hgGlobal() const { return m_hgGlobal; }
    QLabel *labelPhonebook() const { return m_labelPhonebook; }
    QLabel *labelGlobal() const { return m_labelGlobal; }
    WorkingLabel *hgLoading() const { return m_hgLoading; }
    QLabel *loadingLbl() const;
    ListRenderer *rList() const { return m_rList; }
    QLabel *logo() const { return m_logo; }
    QLabel *title() const { return m_title; }
    QLabel *subtitle() const { return m_subtitle; }
    CancelButton *btnClose() const { return m_btnClose; }

    // The rows the list shows, and all rows of the last phone-book answer.
    const ObservableList<QVariant> &rows() const { return m_rows; }
    const QVariantList &pbResArr() const { return m_pbResArr; }
    int lastNewValue() const { return m_lastNewValue; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void onPhoneBookEvent(const TovraAbstractEvent &event);
    void onGetPhonebookHandler(const GCMEvent &event);
    void onGcmRegisterHandler(const GCMEvent &event);
    void onSoftKeyboard(const SoftKeyboardEvent &event);

    void queryPhoneBook(const QString &text);
    // No phone-book answer is awaited any more.
    void dropPhoneBookQuery();
    void showBusy(const QString &text);
    void hideBusy();
    void select(bool phonebook);
    void clearResults();
    // pbResArr emptied, a long one freed off this thread.
    void releaseHeldRows();
    // The wrapper to send on, this pop-up's handler added when none waits.
    GCM *awaitReply(void (FindUserPopup::*handler)(const GCMEvent &));
    void stopAwaiting();
    void applySizes();
    void fitList(int stageHeight);

    Sizes m_sizes {};
    bool m_listGaveUp = false; // of its least height, on a low stage
    std::unique_ptr<ShareDAO> m_sdao;
    ObservableList<QVariant> m_rows;
    QVariantList m_pbResArr;
    int m_lastNewValue = 0;
    bool m_phonebookSelected = true;
    // The tag of the phone-book query whose answer is awaited; 0: none.
    quint64 m_phoneBookTag = 0;
    QPointer<GCM> m_gcm; // where this pop-up's reply handlers may be
    QMetaObject::Connection m_resizeLink;
    QMetaObject::Connection m_scrollLink;
    quint64 m_keyboardListener = 0;
    bool m_started = false;
    bool m_removed = false;

    QWidget *m_header = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    CancelButton *m_btnClose = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QLineEdit *m_txtSearchField = nullptr;
    QPushButton *m_btnFind = nullptr;
    QWidget *m_hgPhonebook = nullptr;
    QWidget *m_hgGlobal = nullptr;
    QRadioButton *m_rbPhonebook = nullptr;
    QRadioButton *m_rbGlobal = nullptr;
    QLabel *m_labelPhonebook = nullptr;
    QLabel *m_labelGlobal = nullptr;
    WorkingLabel *m_hgLoading = nullptr;
    ListRenderer *m_rList = nullptr;
};
