#pragma once

#include "com/components/renderers/sharedNotes/RowLook.h"
#include "ui/ListItemRenderer.h"

#include <QImage>
#include <QLatin1StringView>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

class QCheckBox;
class QLabel;
class QPushButton;
class ContactPickHost;
class RowPicture;
class StageFollower;
class ThumbnailFetch;

// The one row of the lists of people: what it shows and what a tap does are
// worked out from the record (its TYPE first) and from the host, known by the
// names of the active screen (the row's own screen when it sits on one) and
// of the top pop-up. The row never queries a
// database; the selection lives in the record (Selected).
//
// Kinds: buddy requests ("MY_REQUESTS"), picks (MyFriendsName, no TYPE),
// suggestions ("SUGGESTION"), buddies ("MY_CONTACTS"), the two rows of the
// user search ("SEARCH_PHONEBOOK", "SEARCH_GLOBAL") and the phone book
// ("ALL_CONTACTS"). A record of another kind shows its Name and nothing else.
//
// Pop-ups a row opens go over the row's window (the top pop-up, else the
// active screen), never over the row: rows are recycled, and a pop-up closes
// with its opener.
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
    static constexpr QLatin1StringView NEW_GROUP_SCREEN { "BroadcastListView" };
    static constexpr QLatin1StringView GROUP_INFO_SCREEN { "GroupInfoView" };
    static constexpr QLatin1StringView ADD_PARTICIPANTS_POPUP { "AddUserToGroupPopup" };
    static constexpr QLatin1StringView BUDDY_HINT { "Tap to see all chat and share history " };
    static constexpr QLatin1StringView OFFLINE {
        "\nNo internet connection..Please connect & try again...\n"
    };
    static constexpr QLatin1StringView LOCATION_UNKNOWN { "Location unknown" };
    static constexpr QLatin1StringView ADD_LOCATION { "Add location" };
    static constexpr QLatin1StringView CHECK_IS_BUDDY { "CHECK_IS_BUDDY" };
    static constexpr quint32 BUTTON_COLOR = 0x0094A7;
    static constexpr quint32 BUTTON_DISABLED_COLOR = 0xA6A6A6;
    static constexpr quint32 DIVIDER_COLOR = 0xC8C8C8;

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

    // What a record shows: the name line (a "\n" puts the address on a line
    // of its own), the second line and the button (no label: none).
    struct Texts
    {
        QString name;
        QString second;
        QString button;
        bool buttonEnabled = false;
    };
    static Texts textsFor(const QVariantMap &record);

    // Sizes by density class.
    struct Metrics
    {
        int picture; // side of the square
        int radius; // of its corners
        int top, bottom, left, right, gap;
        int nameFont, secondFont;
        int buttonHeight, buttonWidth;
        int checkBox; // side; 0: the shared large style
        int widthConstant;
    };
    static Metrics metricsFor(const QString &density);
    // The text column: the screen width less the constant, the picture and
    // four gaps.
    static int textColumnWidth(int screenWidth, const Metrics &metrics);
    // A row's height before its texts are known, for lists that page by a
    // fixed extent: its picture or its button, whichever is taller, and its
    // margins.
    static int rowExtent(const Metrics &metrics);

    // The address up to its first "@"; empty when that is no safe base name,
    // so it never makes a file name or an address of its own.
    static QString localPart(const QString &address);
    // thumbnails/<local part>.jpg in the application storage directory, when
    // that file is there; else empty.
    static QString localPicturePath(const QString &address);
    // The picture server's address of the local part + ".jpg"; empty for an
    // unsafe local part.
    static QUrl serverPictureUrl(const QString &address);

    enum class PictureOrigin { Default, Local, Server };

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
    // The texts before they are cut to the column.
    QString nameText() const { return m_texts.name; }
    QString secondText() const { return m_texts.second; }
    PictureOrigin pictureOrigin() const { return m_origin; }
    QImage shownPicture() const { return m_image; }
    // The server picture being fetched now; nullptr when none.
    ThumbnailFetch *pictureFetch() const;

    // The button's tap (only an enabled one reacts).
    void onButton_Click();
    // A tap on the row or on the check box (a tap on the button is the
    // button's alone).
    void onCheckBox_Click(bool onCheckBox = false);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The height this row takes once bound to `record`, without binding it.
    int heightFor(const QVariantMap &record) const;

Q_SIGNALS:
    // The server picture has arrived and is shown.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QVariantMap m_record;
    QLabel *m_picture = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_second = nullptr;
    QPushButton *m_button = nullptr;
    QCheckBox *m_checkBox = nullptr;

private:
    void build();
    void applyCheckBox();
    void applyPicture();
    void showPicture(const QImage &image, PictureOrigin origin);
    void applyWidths();
    int heightOf(const Texts &texts) const;
    void forwardTo(const QVariantMap &record);
    // Flips Selected in the host's record (none: in the row's alone) and,
    // with writePicks, hands the host the people ticked now.
    void tick(ContactPickHost *host, bool writePicks);

    Metrics m_metrics;
    Texts m_texts;
    QImage m_image;
    PictureOrigin m_origin = PictureOrigin::Default;
    RowPicture *m_rowPicture = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_column = nullptr;
    StageFollower *m_follower = nullptr;
    RowTap m_tap;
};
