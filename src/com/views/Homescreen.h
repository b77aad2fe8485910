#pragma once

#include "com/components/HomeScreenHeader.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/HomeScreenDAO.h"
#include "com/views/BrowseFrame.h"
#include "com/views/PushRouter.h"

#include <QColor>
#include <QPointer>
#include <QVariantList>

class GestureArea;
class HomeDrawer;
class QLabel;
class QPushButton;
class QScrollArea;

// The home screen ("Homescreen") on the browse frame: the home header, the tab strip with its
// badges, the home list of recent items (a banner, then a card per section
// answer), the add button and the drawer. It routes pushed notices with the
// home table while it is on top.
class Homescreen : public BrowseScreen, public HomeMenuHost, public HomePushHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "Homescreen" };
    static constexpr QLatin1StringView IMAGE { "IMAGE" };
    static constexpr QLatin1StringView BANNER_RENDERER { "HomeImageRenderer" };
    static constexpr QLatin1StringView CARD_RENDERER { "RecentItemsRenderer" };
    static constexpr QLatin1StringView UPDATE_CHECK { "APP_UPDATE_REGISTRATION_CHECK" };
    static constexpr QLatin1StringView NO_CONNECTION_TOAST {
        "\nOops.. Tovra finds no data connection\n"
    };
    static constexpr QLatin1StringView ERROR_TOAST { "An error occurred... Please try again...\n" };
    static constexpr int STOP_WORD_COUNT = 896;
    // How long the first sections may take before the screen is painted
    // with what has come.
    static constexpr int LISTS_PAINT_WAIT_MS = 150;
    // Behind the list and wherever nothing else is drawn.
    static constexpr QRgb BACKGROUND = 0xFFF4F6F8;

    explicit Homescreen(QWidget *parent = nullptr);
    ~Homescreen() override;

    HomeScreenHeader *header() const { return m_header; }
    // Made at its first need, else once the first lists are on screen.
    HomeDrawer *drawer();
    QScrollArea *leftScroller() const { return m_leftScroller; }
    QWidget *list() const { return m_list; }
    QWidget *scrHead2() const { return m_scrHead2; }
    QPushButton *btnChat() const { return m_btnChat; }
    QPushButton *btnShare() const { return m_btnShare; }
    QPushButton *btnGetClues() const { return m_btnGetClues; }
    // The badges are made at the first count to show (or when asked for).
    QWidget *grpCColor() { return makeBadges(), m_grpCColor; }
    QLabel *labelChatCount() { return makeBadges(), m_labelChatCount; }
    QWidget *grpSColor() { return makeBadges(), m_grpSColor; }
    QLabel *labelShareCount() { return makeBadges(), m_labelShareCount; }
    QPushButton *btnColor() const { return m_btnColor; }
    // The row widgets of the home list, in its order.
    QList<QWidget *> rows() const { return m_rowWidgets; }

    // The home list: {Type, arrRecentItems} entries.
    QVariantList allRecentArr;
    int chatCount = 0;
    int shareCount = 0;
    int tabOffset() const { return m_tabOffset; }
    int tabHeight() const;

    void menuClick_Handler() override;
    // A tab of the strip by its Mode.
    void tabTapped(const QString &mode);
    void addButtonTapped();

    // The badge text of a count: "" for none, "99+" above 99.
    static QString badgeText(int count);
    // The tab strip's offset after a scroll from p0 to p1 (M the largest
    // scroll position, H the strip's height).
    static int collapsedOffset(int offset, int height, int p0, int p1, int maxScroll);
    // The update check's request, or "" when a field could split it.
    static QString updateCheckText();

    // HomePushHost
    void navigate(const QString &screen, const OptionDataClass &data, PushNavigation how) override;
    int homeListLength() const override { return int(allRecentArr.size()); }
    QString homeEntryTypeAt(int position) const override;
    void removeLocationCard() override;
    void getCurrentLocationItems(const QString &locationID, const QString &secondID) override;
    void getCurrentLocationItemsByName(const QString &locationName) override;
    void getChatMsgCount() override;
    void getMsgCount(const QString &groupID) override;

protected:
    void onActivated() override;
    void runFirstQuery() override;
    void runListQuery() override;
    void onScreenMessage(const OptionDataClass &data) override;
    void onBackClicked() override;
    void onQueryError() override;
    void onGcmRetrieveHandler(const GCMEvent &event) override;
    void onLeaving() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void creationComplete();
    // The last section came, or none will.
    void listsDone();
    // Opens the rating prompt on this screen when it is due; a screen left
    // before then opens it when the user is back.
    void openRatingPrompt();
    void insertEntry(int position, const QVariantMap &entry);
    void removeEntry(int position);
    void resetList();
    void addCard(const QString &type, const OptionDataClass &data, bool atOne = false);
    // Where the list shows a card of that kind; -1 if nowhere.
    int cardPosition(const QString &type) const;
    void makeBadges();
    void setBadge(QWidget *badge, QLabel *label, int count);
    void showBadges();
    void onScroll(int position);
    void sendUpdateCheck();
    void onUpdateReply(const GCMEvent &event);
    void askDeleteClue(const OptionDataClass &data);
    void layoutParts();
    void buildDrawer();
    // The drawer's width and place for the stage.
    void fitDrawer();

    HomeScreenHeader *m_header = nullptr;
    QWidget *m_scrHead2 = nullptr;
    QWidget *m_tabRow = nullptr;
    QPushButton *m_btnChat = nullptr;
    QPushButton *m_btnShare = nullptr;
    QPushButton *m_btnGetClues = nullptr;
    QWidget *m_grpCColor = nullptr;
    QLabel *m_labelChatCount = nullptr;
    QWidget *m_grpSColor = nullptr;
    QLabel *m_labelShareCount = nullptr;
    QScrollArea *m_leftScroller = nullptr;
    QWidget *m_list = nullptr;
    QList<QWidget *> m_rowWidgets;
    QPushButton *m_btnColor = nullptr;
    int m_addButtonMargin = 0; // from the screen's corner
    HomeDrawer *m_drawer = nullptr;
    GestureArea *m_gestures = nullptr;
    QPointer<GCM> m_updateGcm;
    HomeScreenDAO homeDAO;
    OptionDataClass navDataObj;
    int m_tabOffset = 0;
    int m_tabTextFor = -1; // the tab row height the tabs' texts are sized for
    int m_scrollPos = 0;
    bool m_created = false;
    bool m_firstActivation = false;
    bool m_firstReadAsked = false;
    bool m_ratingPromptWaits = false;
};
