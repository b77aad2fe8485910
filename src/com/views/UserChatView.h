#pragma once

#include "com/model/Class/OptionDataClass.h"
#include "com/views/UserChatHost.h"
#include "ui/Screen.h"

#include <QImage>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

class BusyIndicator;
class ChatBubble;
class GCM;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class ScreenStack;
class SoftKeyboardEvent;
class ThumbnailFetch;
class TovraAbstractEvent;
class UserChatActions;
class UserChatTraffic;
class WorkingLabel;

// The conversation screen: one buddy or one group, pushed with an
// OptionDataClass {Mode "GROUP" or empty, Type address or group id, Action
// name or title, Option group picture}. It shows the newest 25 messages, one
// bubble per row, reads older pages by row id when pulled past the top,
// appends new rows when told, marks the conversation read, shows the chat
// wallpaper and drops every listener when it is left. Sending and pushed
// notices belong to its UserChatTraffic, menus, selection and confirmed
// actions to its UserChatActions; both reach the screen as ChatScreenHost.
class UserChatView : public Screen, public ChatScreenHost
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "UserChatView" };
    static constexpr QLatin1StringView GROUP { "GROUP" };
    static constexpr QLatin1StringView GET_GROUP_INFO { "GET_GROUP_INFO" };
    static constexpr QLatin1StringView GROUP_SUBTITLE { "Tap to see group info" };
    static constexpr QLatin1StringView LOADING { "Loading ..." };
    static constexpr QLatin1StringView SELECTION_OFF { "chatSelectionOff" };
    static constexpr QLatin1StringView SELECTION_ON { "chatSelectionOn" };
    static constexpr QLatin1StringView INIT_ERROR { "User chat view initialize error  - " };
    static constexpr QLatin1StringView CREATION_ERROR {
        "User chat view Creation complete error  - "
    };
    static constexpr quint32 BACKGROUND = 0xE6E6E6;
    static constexpr quint32 TINT_DARK = 0x0094A7;
    static constexpr quint32 TINT_LIGHT = 0x07C4D0;
    // An older page keeps this much of its last rows above the row that was
    // at the top.
    static constexpr int OLDER_PAGE_OVERLAP = 60;

    // Sizes of a density class; 0 keeps the style's own.
    struct Sizes
    {
        int busySide = 0;
        int messageFont = 0;
        int titleFont = 0;
        int subtitleFont = 0;
        int buttonWidth = 0;
        int pictureSide = 0;
        int maskRadius = 0;
        int sendWidth = 0;
    };
    static Sizes sizesFor(const QString &deviceRes);

    // Which bubble class shows the row (a group's "FILES" is first written
    // back into the row as "FILE"), made for the host.
    static ChatBubble *bubbleFor(
        QVariantMap &row, bool group, ChatBubbleHost *host, QWidget *parent = nullptr);

    static void registerWithUi();

    explicit UserChatView(QWidget *parent = nullptr);
    ~UserChatView() override;

    // --- What tests and the two helpers read ---
    QList<QVariantMap> dsplyChatArr() const { return m_rows; }
    QList<ChatBubble *> bubbles() const { return m_bubbles; }
    int count() const { return m_count; }
    QString viewState() const { return m_viewState; }
    bool isBusyShown() const;
    bool isViewLoaded() const { return m_bViewLoaded; }
    QPushButton *btnCopy() const { return m_btnCopy; }
    QScrollArea *chatScroller() const { return m_scroller; }
    QLabel *titleLabel() const { return m_lblTitle; }
    QLabel *subtitleLabel() const { return m_lblSubtitle; }
    // The header picture as last set, and where it came from: a file path,
    // a server address, or empty for a built-in picture.
    QImage headerPicture() const { return m_picture; }
    QString headerPictureSource() const { return m_pictureSource; }
    // The wallpaper file shown, "" without one.
    QString wallpaperPath() const { return m_wallpaperPath; }
    WorkingLabel *busyStrip() const { return m_busyStrip; }
    UserChatTraffic *traffic() const { return m_traffic; }
    UserChatActions *actions() const { return m_actions; }

    // The list pulled down past its top: the position going from negative
    // to exactly 0 (a wheel up or drag down at the top on a desktop).
    void pullPastTop();
    // setScroll: to the end now and again after the next layout pass.
    void scrollToEnd();

    // --- ChatBubbleHost ---
    QList<QVariantMap> &chatRows() override { return m_rows; }
    bool isGroupChat() const override;
    void setChatSelectionOn() override;
    QString selectedChatText() const override { return m_selectedChatText; }
    void setSelectedChatText(const QString &text) override { m_selectedChatText = text; }
    void setCopyButtonShown(bool shown) override;
    QWidget *popupOwner() override { return this; }

    // --- ChatScreenHost ---
    OptionDataClass chatData() const override { return m_data; }
    void setChatData(const OptionDataClass &data) override;
    bool userIsActiveStatus() const override { return m_userIsActiveStatus; }
    void setUserActiveStatus(bool active) override;
    void setPartnerUnfriended() override;
    void setHeaderTexts(const QString &title, const QString &subtitle) override;
    void setTitle(const QString &title) override;
    void applyPictureRule() override;
    void clearHeaderPicture() override;
    void showHeaderPictureFile(const QString &path) override;
    void refreshStep() override;
    void reloadFromNewest() override;
    void markRead() override;
    void askStatus() override;
    void removeRows(const QList<int> &indexes) override;
    void clearRows() override;
    void deselectRow(int index) override;
    bool isSelectionModeOn() const override;
    void setSelectionStateOff() override;
    QString messageText() const override;
    void setMessageText(const QString &text) override;
    void clearMessageInput() override;
    void clearFocus() override;
    void closeMenus() override;
    QWidget *menuButton() override;
    QWidget *attachButton() override;
    QWidget *headerButtonRow() override;
    QWidget *overlayParent() override { return this; }
    int headerBottom() const override;
    void showWallpaper(const QString &path) override;
    void showBusyStrip(const QString &text) override;
    void hideBusyStrip() override;
    void popScreen() override;
    void popAfterLayout() override;
    void popToFirstAndPush(const QString &name, const QVariant &data) override;
    void replaceWith(const QString &name, const QVariant &data) override;
    void pushScreen(const QString &name, const QVariant &data) override;
    Popup *openPopup(const QString &name, const QVariant &data = {}) override;

protected:
    void onDataChanged() override;
    void onActivated() override;
    void onDeactivated() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initialize();
    void creationComplete();
    void firstActivation();
    void markReadWhenDue();

    void Tovra_Event_Handler(const TovraAbstractEvent &event);
    void onError_Handler(const TovraAbstractEvent &event);
    void onSoftKeyboard(const SoftKeyboardEvent &event);
    void onScrollPositionChanged(int value);
    void removeSearchScreenEventListeners();

    void friendStatus(const OptionDataClass &data, bool friendly);
    void groupTitleAnswer(const OptionDataClass &data);
    void ShowResults_Handler(const OptionDataClass &data);
    void refreshAnswer(const OptionDataClass &data);
    // Page 0 (before 0) or the page below the oldest shown row; false when
    // the statement failed.
    bool requestPage(qint64 beforeRowId);
    void pageFailed();
    ChatBubble *makeBubble(int index);
    // Bubbles for the rows from `from`, laid out together.
    void addBubbles(int from, int count);
    void appendRows(const QVariantList &rows);
    // Empties the rows, with the copies the bubbles hold; the bubbles stay
    // drawn as they are.
    void letGoOfRows();

    void applySizes();
    void layoutPass();
    void placeBody();
    void placePicture();
    void setPicture(const QImage &image, const QString &source);
    QImage defaultPicture() const;
    void applyViewState();
    void applyTints();
    void updateAttachShown();
    void writeData();
    // After the pending layout requests ran (the next layout pass).
    void afterLayout(std::function<void()> step);
    void flushLayout();
    ScreenStack *stack() const;
    bool isTopScreen() const;
    int contentHeight() const;

    // Header.
    QWidget *m_header = nullptr;
    QPushButton *m_backArea = nullptr;
    QLabel *m_logo = nullptr;
    QPushButton *m_profileArea = nullptr;
    QLabel *m_imgHeader = nullptr;
    QLabel *m_lblTitle = nullptr;
    QLabel *m_lblSubtitle = nullptr;
    QWidget *m_headerLine = nullptr;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnCopy = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnForward = nullptr;
    QPushButton *m_btnAttach = nullptr;
    QPushButton *m_btnMenu = nullptr;
    // Body.
    QWidget *m_body = nullptr;
    QLabel *m_imgWallpaper = nullptr;
    QScrollArea *m_scroller = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    BusyIndicator *m_bi = nullptr;
    // Message area.
    QWidget *m_messageArea = nullptr;
    QPlainTextEdit *m_txtMessage = nullptr;
    QPushButton *m_btnSend = nullptr;
    WorkingLabel *m_busyStrip = nullptr;

    UserChatTraffic *m_traffic = nullptr;
    UserChatActions *m_actions = nullptr;
    QTimer *m_readMarkTimer = nullptr;
    QPointer<GCM> m_gcm;
    ThumbnailFetch *m_fetch = nullptr;

    OptionDataClass m_data;
    QList<QVariantMap> m_rows;
    QList<ChatBubble *> m_bubbles;
    int m_count = 0;
    bool m_userIsActiveStatus = true;
    QString m_selectedChatText;
    QString m_viewState { SELECTION_OFF };
    bool m_copyShown = false;
    bool m_bViewLoaded = false;
    bool m_pageAnswered = false;
    bool m_opened = false;
    bool m_complete = false;
    bool m_left = false;
    // The read mark of the opening, until it has run.
    bool m_readMarkDue = false;
    int m_inputMinHeight = 0;
    int m_dragStartY = -1;
    int m_lastScroll = 0;
    QImage m_picture;
    QString m_pictureSource;
    QImage m_wallpaper;
    QString m_wallpaperPath;
    quint64 m_keyboardListener = 0;
    QPointer<QWidget> m_keyboardStage;
};
