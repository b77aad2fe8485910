#include "com/components/popups/GCM_Share/ChatShareSend.h"

// Being written.
class ChatShareSend::Private
{
};

ChatShareSend::ChatShareSend(ShareSendHost *, NoteShareSend *, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}
ChatShareSend::~ChatShareSend() = default;
void ChatShareSend::forward(const QVariantList &, const ShareRecipient &) { }
void ChatShareSend::sendPdf(const QVariantMap &, const QList<ShareRecipient> &) { }
bool ChatShareSend::isPdfRunning() const { return false; }
bool ChatShareSend::release() { return false; }
