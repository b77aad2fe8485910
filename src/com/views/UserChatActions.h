#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class AttachDropdownMenu;
class CameraActivity;
class CameraEvent;
class ChatScreenDropdownMenu;
class ChatScreenHost;
class GCM;
class GCMEvent;
class Vibrate;

// The chat screen's buttons other than Send: the chat menu and its entries,
// the attach menu and the pick it starts, the wallpaper, Copy, Delete and
// Forward of selection mode, the ways out of selection mode, and the actions
// that wait for the confirmation pop-up (delete, clear, unfriend) with the
// unfriend command.
class UserChatActions : public QObject
{
    Q_OBJECT
public:
    // headerOptionSelected values.
    static constexpr QLatin1StringView DELETE_CHAT { "Delete_Chat" };
    static constexpr QLatin1StringView FORWARD_CHAT { "Forward_Chat" };
    static constexpr QLatin1StringView CLEAR_CONVERSATION { "Clear_Conversation" };
    static constexpr QLatin1StringView UNFRIEND { "Unfriend" };
    // The support account's address: a setting, with this default.
    static constexpr QLatin1StringView SUPPORT_ADDRESS_SETTING { "chat/supportAddress" };
    static constexpr QLatin1StringView DEFAULT_SUPPORT_ADDRESS { "support@tovra.app" };

    explicit UserChatActions(ChatScreenHost &host, QObject *parent = nullptr);
    ~UserChatActions() override;

    // Creation: the two drop-downs (overlays of the host) with their
    // outside-touch closing, and the "deleteSelectedChats" listener.
    void attach();
    // Leaving: every listener (drop-downs, "deleteSelectedChats", the camera
    // answer, the unfriend reply).
    void detach();

    // The header buttons by name: "Menu", "Attach", "Copy_Text",
    // "Delete_Chat", any other is Forward. Nothing while a pop-up is open.
    void headerButtonClicked(const QString &buttonName);
    // An "OPTION_CLICKED" / "NOTE_EDIT" word (menu, attach menu, the
    // profile area's "View_Profile").
    void optionClicked(const QString &option);
    // The back key or the header's back area while selection mode is on.
    void backInSelectionMode();
    // "REFRESH_DATA" / "CONVERSATION_CLEARED".
    void conversationCleared();
    // "deleteSelectedChats": the action headerOptionSelected names.
    void deleteSelectedChats();
    // Every layout pass: a turn of the device closes the chat menu.
    void updateLayout();
    // Both drop-downs close (a notice that changes the partner).
    void closeMenus();

    QString headerOptionSelected() const { return m_headerOptionSelected; }
    ChatScreenDropdownMenu *menu() const;
    AttachDropdownMenu *attachMenu() const;

    // "VOICE", "VIDEO", "PICTURE" or "FILE" for an extension with its dot,
    // compared in lower case.
    static QString kindOfExtension(const QString &extension);
    static QString supportAddress();
    // The camera context's request for an attach or wallpaper word; "" for
    // any other word.
    static QString captureRequestFor(const QString &option);

    // The forward list of the selected rows, in list order, and why notes
    // were left out.
    struct ForwardList
    {
        QVariantList records;
        int deletedNotes = 0;
        int undownloadedNotes = 0;
    };
    static ForwardList forwardList(const QList<QVariantMap> &rows, bool group);

private:
    void openMenu();
    void openAttachMenu();
    void copySelection();
    void deleteSelection();
    void forwardSelection();
    void startCapture(const QString &request);
    void onItemCapturedHandler(const CameraEvent &event);
    void takeWallpaper(const QString &name);
    void removeWallpaper();
    void viewProfile();
    void askToUnfriend();
    void confirmDelete();
    void confirmClear();
    void startUnfriend();
    void onGcmRegisterHandler(const GCMEvent &event);
    // The common end of every way out of selection mode.
    void leaveSelectionMode();
    void deselectAll();
    QList<int> selectedIndexes() const;

    ChatScreenHost &m_host;
    QPointer<ChatScreenDropdownMenu> m_menu;
    QPointer<AttachDropdownMenu> m_attachMenu;
    QPointer<CameraActivity> m_camera;
    QPointer<Vibrate> m_vibrate;
    // The wrapper the unfriend reply handler listens on.
    QPointer<GCM> m_unfriendGcm;
    QString m_headerOptionSelected;
    quint64 m_deleteListener = 0;
    bool m_detached = false;
};
