#pragma once

#include "com/components/renderers/sharedNotes/ShareOptionRenderer.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/views/CoachOverlay.h"
#include "com/views/ShareCentralTraffic.h"
#include "model/ObservableList.h"
#include "ui/Screen.h"

#include <QHash>
#include <QLatin1StringView>
#include <QPixmap>
#include <QPointer>
#include <QVariantList>

class BusyIndicator;
class GCM;
class ListItemRenderer;
class ListRenderer;
class NavigationDropdownMenu;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class ScreenHeader;
class ScreenStack;
class TovraAbstractEvent;

// Share Central: the social home. One screen class with two faces chosen by
// the data's Mode: the chats view ("SHOW_CONTACTS": buddies and groups,
// requests, suggestions, phone book) and the notes view (received, sent and
// all notes). The face and tab live in the screen's data, so a screen built
// again after the one above it is popped reopens where it was.
//
// It takes over the bus and the push wrapper while it is up; the phone-book
// check, suggestions and pushed notices are its ShareCentralTraffic's.
class SharedNoteView : public Screen, public ShareCentralHost, public ShareOptionHost
{
    Q_OBJECT
    // Read by the note rows: every record of the list, in list order.
    Q_PROPERTY(QVariantList dg READ dgRecords)
    // Written by the note rows: the ticked notes' ids and titles, "^"-joined.
    Q_PROPERTY(QString selectedShareNoteIDs MEMBER selectedShareNoteIDs)
    Q_PROPERTY(QString selectedShareNoteTitles MEMBER selectedShareNoteTitles)

public:
    static constexpr QLatin1StringView NAME { "SharedNoteView" };
    static constexpr QLatin1StringView SHOW_CONTACTS { "SHOW_CONTACTS" };
    static constexpr QLatin1StringView SHARED_NOTES { "SHARED_NOTES" };
    // The empty-list notices: of the buddies (whose tap adds one) and of the
    // requests.
    static constexpr QLatin1StringView NO_DATA_TEXT {
        "To chat and share \nClick to add (+) buddy"
    };
    static constexpr QLatin1StringView NO_REQUESTS_TEXT { "No buddy requests for now" };
    static constexpr QLatin1StringView OFFLINE_SUGGESTIONS {
        "\nOops.. Tovra finds no internet connection.\n"
    };
    static constexpr QLatin1StringView OFFLINE_SHARE {
        "No internet connection ... \n\nPlease connect and try again ..."
    };
    static constexpr QLatin1StringView SELECT_A_NOTE {
        "\nPlease select atleast 1 note to share....\n"
    };
    // Rows made at first in the paged lists, and added per page near the end.
    static constexpr int FIRST_ROWS = 20;
    static constexpr int PAGE_ROWS = 10;
    static constexpr int PAGE_MARGIN = 100;

    // Sizes by density class; 0 keeps the layout's own.
    struct Metrics
    {
        int busySide;
        int tabRowHeight;
        int tabLine;
        int titleFont;
        int buttonFont; // Share and Profile
        int noticeFont;
        int buttonRowHeight;
        int shareProfileHeight;
        int roundButtonWidth; // new group and find user
        int roundButtonHeight; // 0: their pictures' own
    };
    static Metrics metricsFor(const QString &density);
    // The picture set of the new-group and find-user buttons: 160, 240 or 320.
    static int pictureSet(const QString &density);
    // "NewGroup" or "FindUser" from the set of the density class.
    static QPixmap buttonPicture(const QString &key, const QString &density);

    // The row kinds, told apart by their fields.
    enum class RowKind { RecentChat, Contact, Note, SharedNote };
    static RowKind rowKindFor(const QVariantMap &row);

    static CoachOverlay::Hints coachHintsFor(const QString &mode);

    static void registerWithUi();

    explicit SharedNoteView(QWidget *parent = nullptr);
    ~SharedNoteView() override;

    QString selectedShareNoteIDs;
    QString selectedShareNoteTitles;
    QVariantList dgRecords() const { return m_rowList.items(); }

    // The controls other code and the tests reach.
    ScreenHeader *scrHead() const { return m_scrHead; }
    NavigationDropdownMenu *navigationDdMenu() const { return m_navigationDdMenu; }
    QScrollArea *optionList() const { return m_optionList; }
    QLabel *topTitle() const { return m_topTitle; }
    // Keeps row widgets for the rows in view only, rebinding them as the
    // user scrolls.
    ListRenderer *dg() const { return m_dg; }
    QLabel *labNoData() const { return m_labNoData; }
    BusyIndicator *hgLoading() const { return m_hgLoading; }
    QPushButton *btnShare() const { return m_btnShare; }
    QPushButton *btnProfile() const { return m_btnProfile; }
    QPushButton *btnBroadcast() const { return m_btnBroadcast; }
    QPushButton *btnFindUser() const { return m_btnFindUser; }
    QFrame *broadcastPressedFrame() const { return m_broadcastDown; }
    QFrame *findUserPressedFrame() const { return m_findUserDown; }
    QFrame *separator() const { return m_separator; }
    CoachOverlay *coachOverlay() const { return m_coach; }
    // The row widgets in view, in list order.
    QList<QWidget *> rowWidgets() const;
    int mainContactCount() const { return int(m_mainContactArr.size()); }
    int lastNewValue() const { return m_lastNewValue; }
    bool handlersRemoved() const { return m_removeCalled; }
    OptionDataClass screenData() const { return m_data; }
    ShareCentralTraffic *traffic() const { return m_traffic; }

    // ShareCentralHost and ShareOptionHost
    QString screenMode() const override { return m_screenMode; }
    QString currentList() const override { return m_selectedItem; }
    void setCurrentList(const QString &list) override { m_selectedItem = list; }
    void setScreenAction(const QString &action) override;
    void emptyList() override;
    void setBusyShown(bool shown) override;
    void showNoDataNotice(const QString &text) override;
    // Suggestion rows: dropped unless Suggestions is current in the chats view.
    void showRows(const QVariantList &rows) override;
    void switchToChatsView() override;
    void switchToNotesView() override;
    void showNotesTabs() override;
    void pushScreen(const QString &name, const QVariant &data) override;
    ShareDAO &shareDao() override { return m_shareDao; }
    ObservableList<QVariant> &optionRecords() override { return m_optionRecords; }
    QList<ShareOptionRenderer *> optionButtons() const override { return m_optionButtons; }
    void setShareButtonShown(bool shown) override;
    void setNoDataShown(bool shown) override;

protected:
    void onDataChanged() override;
    void onActivated() override;
    void onDeactivated() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Tabs { Notes, Buddies, Requests, Suggestions, Phonebook };

    bool chatsFace() const { return m_screenMode == SHOW_CONTACTS; }
    bool chatsData() const { return m_data.Mode == SHOW_CONTACTS; }
    void writeData();
    void hookUp();
    void completeEntry();
    void firstLoad();
    void removeHandlers();
    void applyFaceControls(bool chats);
    void applySizes();
    void updateButtonRow();

    void showTabs(Tabs tabs, int selected);
    void highlightTab(int index);
    void scrollTabsTo(bool end);

    void Tovra_Event_Handler(const TovraAbstractEvent &event);
    void onError_Handler(const TovraAbstractEvent &event);
    void Option_clickHandler(const QString &option);
    void onRefresh(bool invitation);
    void onNotesAnswer(const OptionDataClass &data, const QString &titleBase);
    void onBuddiesAnswer(const OptionDataClass &data);
    void onRequestsAnswer(const OptionDataClass &data);
    void onPhonebookAnswer(const OptionDataClass &data);

    void loadBuddies(bool entry);
    void loadRequests();
    void loadSharedNotes(const QString &kind);
    void setTitle(const QString &base, qsizetype count);
    void replaceRows(const QVariantList &rows);
    void showPaged(const QVariantList &rows);
    void refreshRecentChats(const QVariantList &rows);
    bool showsRecentChats() const;
    void appendRows(const QVariantList &rows);
    // What the list holds, with its rows' heights; the list is told last.
    void setRows(const QVariantList &rows);
    int rowHeightFor(const QVariant &record);
    void applyRowExtents();
    void measureAgain();
    void onListScrolled(int position);

    void onShareClicked();
    void onNoticeTapped();

    // Navigation, buttons, dialog and hints.
    void navigateTo(const QString &target);
    void popBackAndPush(const QString &screen, const QVariant &data);
    void replaceByNewInstance(const QString &mode);
    void openDownloadAgainDialog();
    void openPopup(const QString &name, const QVariant &data = {});
    void onProfileClicked();
    void onNewGroupClicked();
    void onFindUserClicked();
    void showCoachIfDue();
    void followFaceWithCoach();
    ScreenStack *screenStack() const;

    OptionDataClass m_data;
    QString m_screenMode = QString(SHARED_NOTES);
    QString m_selectedItem;
    Tabs m_tabs = Tabs::Notes;
    bool m_hooked = false;
    bool m_complete = false;
    bool m_bViewLoaded = false;
    bool m_removeCalled = false;
    bool m_outsideTaps = false;

    ScreenHeader *m_scrHead = nullptr;
    NavigationDropdownMenu *m_navigationDdMenu = nullptr;
    QFrame *m_tabLine = nullptr;
    QScrollArea *m_optionList = nullptr;
    QWidget *m_optionStrip = nullptr;
    QLabel *m_topTitle = nullptr;
    QFrame *m_separator = nullptr;
    QWidget *m_separatorGap = nullptr;
    ListRenderer *m_dg = nullptr;
    // The width the note rows were measured at; -1 before the first.
    int m_measuredWidth = -1;
    // Set while the screen moves the list itself: no scroll of the user's.
    bool m_ownScroll = false;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnShare = nullptr;
    QPushButton *m_btnProfile = nullptr;
    QPushButton *m_btnBroadcast = nullptr;
    QPushButton *m_btnFindUser = nullptr;
    QFrame *m_broadcastDown = nullptr;
    QFrame *m_findUserDown = nullptr;
    QLabel *m_labNoData = nullptr;
    BusyIndicator *m_hgLoading = nullptr;
    QPointer<CoachOverlay> m_coach;

    ObservableList<QVariant> m_optionRecords;
    QList<ShareOptionRenderer *> m_optionButtons;
    // Every row loaded, in list order, and the height of each.
    ObservableList<QVariant> m_rowList;
    QList<int> m_rowHeights;
    // Unbound rows of each kind, measuring the rows that have no widget.
    QHash<int, ListItemRenderer *> m_rulers;
    QVariantList m_mainContactArr;
    int m_lastNewValue = 0;

    ShareDAO m_shareDao;
    QPointer<GCM> m_gcm;
    ShareCentralTraffic *m_traffic = nullptr;
};
