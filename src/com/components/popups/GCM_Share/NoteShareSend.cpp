#include "com/components/popups/GCM_Share/NoteShareSend.h"

// Being written.
class NoteShareSend::Private
{
};

NoteShareSend::NoteShareSend(ShareSendHost *, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}
NoteShareSend::~NoteShareSend() = default;
void NoteShareSend::start(
    const QList<ShareRecipient> &, const QStringList &, const QStringList &, bool)
{
}
void NoteShareSend::sendNoteItem(const QList<ShareRecipient> &, const QString &, const QString &) { }
bool NoteShareSend::isRunning() const { return false; }
