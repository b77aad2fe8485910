#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppModelEvent;
class CameraActivity;
class OpenPDF;
class ChatScreenHost;
class ChatSendWait;
class GCM;
class GCMEvent;
class OptionDataClass;

// The chat screen's traffic with the server through the push wrapper:
// sending a text (one-to-one or group), the replies, the pushed notices
// while the screen is open, the shared-note downloads a bubble asks for and
// showing an attachment.
class UserChatTraffic : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NOT_A_MEMBER {
        "\nYou are no more a member of this group...\n"
    };
    static constexpr QLatin1StringView NOT_A_FRIEND {
        "\nPlease add the user as a friend to send a message...\n"
    };
    static constexpr QLatin1StringView EMPTY_TEXT { "\n\nPlease write any message to send...\n\n" };
    static constexpr QLatin1StringView OFFLINE {
        "No internet connection... \n\nPlease connect and try again ..."
    };
    static constexpr QLatin1StringView NO_DATA_CONNECTION {
        "\nOops.. Tovra finds no data connection\n"
    };
    static constexpr QLatin1StringView NETWORK_ERROR { "\nNetwork Error... Please try again...\n" };
    static constexpr QLatin1StringView MERGE_RUNNING {
        "Another shared note retrieval in process.. "
    };
    static constexpr QLatin1StringView DELETED_NOTE_QUESTION {
        "This note may have been deleted..\nDo you want to download it ..??"
    };
    static constexpr QLatin1StringView DELETED_NOTE_HEAD { "Download Shared Note" };

    explicit UserChatTraffic(ChatScreenHost &host, QObject *parent = nullptr);
    ~UserChatTraffic() override;

    // Notices of this wrapper (the screen's new one) reach
    // onGcmRetrieveHandler; "downloadUnretrievedNote" of AppModel reaches
    // onDownloadUnretrievedNote unless AppModel already has a listener.
    void attach(GCM *gcm);
    // Leaving: the notice and download listeners and the send wait go.
    void detach();

    // The send button.
    void sendClicked();
    // The group command for the stored row of that GMID.
    void sendGroupMessage(const QString &gmid);
    QString txtToSend() const { return m_txtToSend; }
    // The sends awaiting a reply, oldest first (ShareHistoryID or GMID).
    // Every final reply of the wrapper belongs to the oldest of them, whatever
    // its words; the reply handler stays attached until the last one came.
    QStringList awaitedSends() const;

    void onGcmRetrieveHandler(const GCMEvent &event);
    void onDownloadUnretrievedNote(const AppModelEvent &event);
    // "DOWNLOAD_DELETED_SHARED_NOTE" / "START_SHARE_DOWNLOAD".
    void offerDeletedNoteDownload();
    // "SHOW_ATTACHMENT_ITEM": "RefreshChatMedia" first, then by Mode.
    void showAttachment(const OptionDataClass &data);

    // The kinds of pushed notice the screen handles.
    enum class Notice : quint8;

private:
    // A pushed notice whose rule matched and whose fields are all there.
    void handleNotice(Notice notice, const QStringList &fields);
    // Field 1 names this one-to-one partner / this group.
    bool isOpenPartner(const QString &address) const;
    bool isOpenGroup(const QString &groupID) const;
    void showBuddyMessage(const QString &address, const QString &name);
    void switchToBuddy(const QString &address, const QString &name);
    void openGroupChat(const QString &groupID);
    void groupPictureChanged(const QString &picture);
    // The reply of this send goes to it; false when another component's
    // handler already waits on the wrapper (the reply is then that one's).
    bool awaitReply(GCM *gcm, const QString &rowID, const QString &groupID);

    ChatScreenHost &m_host;
    QPointer<GCM> m_gcm;
    QPointer<ChatSendWait> m_wait;
    QString m_txtToSend;
    QPointer<CameraActivity> m_camera;
    QPointer<OpenPDF> m_openPdf;
    bool m_listensForDownload = false;
    bool m_detached = false;
};
