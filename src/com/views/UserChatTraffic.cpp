// Being written.
#include "com/views/UserChatTraffic.h"

#include "com/vemtik/nativeExtension/Android/GCM.h"

class ChatSendWait : public QObject
{
};

UserChatTraffic::UserChatTraffic(ChatScreenHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

UserChatTraffic::~UserChatTraffic() = default;
void UserChatTraffic::attach(GCM *gcm) { m_gcm = gcm; }
void UserChatTraffic::detach() { m_detached = true; }
void UserChatTraffic::sendClicked() { }
void UserChatTraffic::sendGroupMessage(const QString &) { }
QStringList UserChatTraffic::awaitedSends() const { return {}; }
void UserChatTraffic::onGcmRetrieveHandler(const GCMEvent &) { }
void UserChatTraffic::onDownloadUnretrievedNote(const AppModelEvent &) { }
void UserChatTraffic::offerDeletedNoteDownload() { }
void UserChatTraffic::showAttachment(const OptionDataClass &) { }
