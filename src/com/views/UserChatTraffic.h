#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppModelEvent;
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
    static constexpr QLatin1StringView NOT_A_MEMBER { "\nYou are no more a member of this group...\n" };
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
    static constexpr QLatin1StringView MERGE_RUNNING { "Another shared note retrieval in process.. " };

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
    QStringList awaitedSends() const;

    void onGcmRetrieveHandler(const GCMEvent &event);
    void onDownloadUnretrievedNote(const AppModelEvent &event);
    // "DOWNLOAD_DELETED_SHARED_NOTE" / "START_SHARE_DOWNLOAD".
    void offerDeletedNoteDownload();
    // "SHOW_ATTACHMENT_ITEM": "RefreshChatMedia" first, then by Mode.
    void showAttachment(const OptionDataClass &data);

private:
    ChatScreenHost &m_host;
    QPointer<GCM> m_gcm;
    QPointer<ChatSendWait> m_wait;
    QString m_txtToSend;
    bool m_listensForDownload = false;
    bool m_detached = false;
};
