#include "com/components/popups/GCM_Share/ChatShareSend.h"

#include "com/components/controls/ProgressBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/NoteShareSend.h"
#include "com/components/popups/GCM_Share/ShareSendHost.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/FileTransferProtocol.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace {

using Codec = ShareMessageCodec;

// Keys of the item and PDF entry maps that the caller hands in. A missing key reads as an empty
// string or 0, because QVariantMap::value() then gives an invalid variant.
const QString TYPE = QStringLiteral("Type");
const QString TITLE = QStringLiteral("Title");
const QString NOTE_ID = QStringLiteral("NoteID");
const QString SERVER_FILE_ID = QStringLiteral("ServerFileID");
const QString FILE_NAME = QStringLiteral("FileName");
const QString FILE_SIZE = QStringLiteral("FileSize");

const QString SHARING_MESSAGE = QStringLiteral("Sharing message ...");
const QString SHARING_PICTURE = QStringLiteral("Sharing picture ...");
const QString SHARING_VIDEO = QStringLiteral("Sharing video ...");
const QString SHARING_FIRST_AUDIO = QStringLiteral("Sharing audio file ...");
const QString SHARING_LATER_AUDIO = QStringLiteral("Sharing audio file...");
const QString SHARING_FILE = QStringLiteral("Sharing file ...");
const QString SHARING_NOTE = QStringLiteral("Sharing Note ...");
const QString UPLOADING_FILE = QStringLiteral("Uploading file..");
const QString UPLOADING_PDF = QStringLiteral("Uploading pdf ");

// The history table keeps sizes in 32 bits.
int storedSize(qint64 bytes)
{
    // Out-of-range sizes are pinned instead of wrapping: 3000000000 is stored as 2147483647, and
    // -1 as 0.
    return int(std::clamp<qint64>(bytes, 0, std::numeric_limits<int>::max()));
}

} // namespace

// Holds the state of both paths and the steps that start sends; the reply handlers stay members of
// ChatShareSend, since the wrapper is given q together with a pointer to its member function.
class ChatShareSend::Private
{
public:
    // Runs Idle, Uploading, Sending and back to Idle. endPdf() is the one place that returns it to
    // Idle, from either of the other states.
    enum class Pdf { Idle, Uploading, Sending };

    explicit Private(ChatShareSend *owner)
        : q(owner)
    {
        // The timer is a child of q, so it lives on when release() cuts q from its parent. Being
        // single-shot, one start gives at most one re-send.
        retry = new QTimer(q);
        retry->setObjectName(QString(RETRY_TIMER));
        retry->setSingleShot(true);
    }

    ChatShareSend *q;
    // A plain pointer, usable only while hostWidget is non-null; go through ui() instead of
    // reading it directly.
    ShareSendHost *host = nullptr;
    QPointer<QWidget> hostWidget;
    QPointer<NoteShareSend> notes;
    NoteItemSend noteItemSend;
    // The dialog has let go: no UI is touched any more.
    bool released = false;
    QPointer<GCM> gcm; // the wrapper the waiting handler is on

    // Forwarding.
    QVariantList items;
    ShareRecipient to;
    int numShareCompleted = 0;
    // Set by text and media items only. A note item leaves it empty, as its recording is reported
    // through noteItemRecorded().
    QString rowId; // the history row of the item waiting for its reply
    QString noteTitle;

    // The PDF.
    Pdf pdf = Pdf::Idle;
    // The entry and the recipients are kept for the whole run, because the message is built only
    // after the upload reply and the history rows only after the send reply.
    QVariantMap pdfEntry;
    QList<ShareRecipient> pdfTo;
    QString uploadRequest;
    // Re-sends scheduled so far for this PDF; it also sets the length of the next pause. Only
    // sendPdf() resets it.
    int resends = 0;
    QTimer *retry = nullptr;
    qint32 serverFileID = 0;

    // The dialog, while it is there and holds this object.
    ShareSendHost *ui() const { return released || !hostWidget ? nullptr : host; }
    WorkingLabel *strip() const
    {
        ShareSendHost *h = ui();
        return h ? h->hgLoading() : nullptr;
    }
    void setStripShown(bool shown) const
    {
        if (ShareSendHost *h = ui())
            h->setStripShown(shown);
    }
    void close() const
    {
        if (ShareSendHost *h = ui())
            h->closeShare();
    }

    // Reads the wrapper from the model anew each time and remembers it in gcm, which is where
    // take(), endPdf() and the destructor later look for the handler. Gives null when the model
    // has no wrapper, and callers must then end their path.
    template <typename Handler> GCM *listen(Handler handler)
    {
        gcm = AppModel::getInstance().gcmLib;
        if (gcm)
            gcm->listenForAnswer(q, handler);
        return gcm;
    }
    // Falls back on the event's own text if the wrapper was destroyed in the meantime.
    template <typename Handler> QString take(const GCMEvent &event, Handler handler)
    {
        if (gcm)
            return gcm->takeAnswer(event, q, handler).text();
        return event.data;
    }

    // --- Forwarding ---
    void setStatus(const QString &status) const
    {
        // The model's status is set even when there is no strip to show it on.
        AppModel::getInstance().SyncStatus = status;
        if (WorkingLabel *s = strip())
            s->showBusy(status);
    }
    void sendItem(int position);
    void sendMsgFunction(const QString &text);
    void sendMediaFunction(const QString &title, const QString &kind, const QString &serverFileID,
        const QString &fileName, qint64 fileSize);
    void itemFailed(QLatin1StringView notice);
    void itemRecorded();

    // --- The PDF ---
    void uploadItemsToServer();
    void resendUpload();
    void endPdf();
    void writePdfRows(const QList<std::pair<ShareRecipient, qint32>> &rows) const;
};

// --- Forwarding ------------------------------------------------------------------------

void ChatShareSend::Private::sendItem(int position)
{
    // Position must lie inside items: a missing entry would read as an empty map, whose empty type
    // leads to the note path below.
    const QVariantMap item = items.value(position).toMap();
    const QString type = item.value(TYPE).toString();
    const QString title = item.value(TITLE).toString();
    if (type == Codec::MESSAGE || type == Codec::TEXT) {
        setStatus(SHARING_MESSAGE);
        sendMsgFunction(title);
        return;
    }
    // A status that stays empty means the type is none of the four media kinds, so control falls
    // through to the note path.
    QString status;
    if (type == Codec::PICTURE)
        status = SHARING_PICTURE;
    else if (type == Codec::VIDEO)
        status = SHARING_VIDEO;
    else if (type == Codec::VOICE)
        status = position == 0 ? SHARING_FIRST_AUDIO : SHARING_LATER_AUDIO;
    else if (type == Codec::FILE)
        status = SHARING_FILE;
    if (!status.isEmpty()) {
        setStatus(status);
        sendMediaFunction(title, type, item.value(SERVER_FILE_ID).toString(),
            item.value(FILE_NAME).toString(), item.value(FILE_SIZE).toLongLong());
        return;
    }
    // Any other kind is a note: the note path, from its copy.
    noteTitle = title;
    setStatus(SHARING_NOTE);
    const QString noteID = item.value(NOTE_ID).toString();
    // A replacement set by setNoteItemSend() goes before the notes object. Either way no reply
    // handler of this class is attached here; the forward resumes when noteItemRecorded() is
    // called.
    if (noteItemSend)
        noteItemSend({ to }, noteID, title);
    else if (notes)
        notes->sendNoteItem({ to }, noteID, title);
}

void ChatShareSend::Private::sendMsgFunction(const QString &text)
{
    const QString message = Codec::chatMessage(ShareSender::fromModel(), to, text);
    // The row starts with share id 0, and the id from the server's reply replaces it in
    // onGcmMessageHandler(). Both MESSAGE and TEXT items are recorded as MESSAGE.
    rowId = NotesDAO().insertShareIntoHistory(
        0, text, to.email, to.name, QString(), QString(Codec::MESSAGE));
    GCM *wrapper = listen(&ChatShareSend::onGcmMessageHandler);
    if (!wrapper || message.isEmpty()) {
        itemFailed(NETWORK_ERROR);
        return;
    }
    wrapper->SendMessage(message);
}

void ChatShareSend::Private::sendMediaFunction(const QString &title, const QString &kind,
    const QString &serverFileID, const QString &fileName, qint64 fileSize)
{
    // A file name that is no plain base name never goes out, nor is recorded.
    const QString message = Codec::mediaMessage(
        ShareSender::fromModel(), to, title, kind, serverFileID, fileName, fileSize);
    if (message.isEmpty()) {
        itemFailed(NETWORK_ERROR);
        return;
    }
    // The row names the file already on the server; nothing is uploaded in a forward. Only the
    // stored size is clamped, while the message above got the full 64-bit value.
    rowId = NotesDAO().insertShareIntoHistory(
        0, title, to.email, to.name, serverFileID, kind, fileName, storedSize(fileSize));
    GCM *wrapper = listen(&ChatShareSend::onGcmMessageHandler);
    if (!wrapper) {
        itemFailed(NETWORK_ERROR);
        return;
    }
    wrapper->SendMessage(message);
}

// Ends the whole forward, not just the current item: if item 2 of 5 fails, items 3 to 5 are never
// sent.
void ChatShareSend::Private::itemFailed(QLatin1StringView notice)
{
    // A failure can come before anything was sent, with the handler just attached by listen(), so
    // it has to be taken off here.
    if (gcm)
        gcm->removeEventListener(GCMEvent::REGISTER, q, &ChatShareSend::onGcmMessageHandler);
    items.clear();
    ToastNotification::ShowToastMessage(notice);
    AppModel::getInstance().isSharingNote = false;
    close();
}

void ChatShareSend::Private::itemRecorded()
{
    // The count of finished items is also the index of the next one. With 3 items, the first
    // recording makes it 1, shows "Sharing item 2 of 3" and sends index 1; the third makes it 3,
    // which is no longer below 3, and the forward ends.
    ++numShareCompleted;
    const int count = int(items.size());
    if (numShareCompleted < count) {
        ToastNotification::ShowToastMessage(
            QStringLiteral("Sharing item %1 of %2 selected notes...")
                .arg(numShareCompleted + 1)
                .arg(count));
        sendItem(numShareCompleted);
        return;
    }
    items.clear();
    AppModel &model = AppModel::getInstance();
    model.isSharingNote = false;
    // After closeShare() the code uses only the model reference and static calls, none of this
    // object's members, so it doesn't depend on this object outliving the dialog. Keep it that way
    // when adding steps.
    if (ShareSendHost *h = ui()) {
        h->setShareEnabled(true);
        h->setStripShown(false);
        h->closeShare();
    }
    model.dispatchEvent(QString(DELETE_SELECTED_CHATS));
    ToastNotification::ShowToastMessage(NoteShareSend::ITEMS_SHARED);
    ToastNotification::ShutdownS3TransferManager();
}

void ChatShareSend::onGcmMessageHandler(const GCMEvent &event)
{
    const Codec::ShareReply reply
        = Codec::readShareReply(d->take(event, &ChatShareSend::onGcmMessageHandler));
    switch (reply.outcome) {
    case Codec::Outcome::NoConnection:
        d->itemFailed(NO_CONNECTION);
        return;
    case Codec::Outcome::Error:
        d->itemFailed(NETWORK_ERROR);
        return;
    case Codec::Outcome::Success:
        break;
    }
    if (d->items.isEmpty())
        return; // a late reply of a forward already ended
    // The row written for this send, whatever was written since.
    if (!d->rowId.isEmpty() && !reply.shareIds.isEmpty())
        NotesDAO().updateShareIntoHistory(d->rowId, QString::number(reply.shareIds.first()));
    // Must be cleared before itemRecorded(): that call may send the next item, which stores its
    // own row id here, and clearing afterwards would lose it.
    d->rowId.clear();
    d->itemRecorded();
}

// --- The PDF ---------------------------------------------------------------------------

void ChatShareSend::Private::uploadItemsToServer()
{
    GCM *wrapper = listen(&ChatShareSend::onGcmUploadHandler);
    if (!wrapper) {
        ToastNotification::ShowToastMessage(FAILED);
        endPdf();
        return;
    }
    // Set before FileTransfer(), because onGcmUploadHandler() ignores replies in any other state
    // and would drop one delivered during the call.
    pdf = Pdf::Uploading;
    wrapper->FileTransfer(uploadRequest);
    if (WorkingLabel *s = strip())
        s->labStatus()->setText(
            UPLOADING_PDF + FileTransferProtocol::sizePart(pdfEntry.value(FILE_SIZE).toLongLong()));
}

void ChatShareSend::Private::resendUpload()
{
    // The pause may outlast the upload it was meant for, so a timeout in any other state sends
    // nothing.
    if (pdf != Pdf::Uploading)
        return;
    if (GCM *wrapper = listen(&ChatShareSend::onGcmUploadHandler))
        wrapper->FileTransfer(uploadRequest);
}

// Common end of the PDF path, for success and failure alike. Either handler may still be attached
// at this point, so both are removed.
void ChatShareSend::Private::endPdf()
{
    retry->stop();
    if (gcm) {
        gcm->removeEventListener(GCMEvent::REGISTER, q, &ChatShareSend::onGcmUploadHandler);
        gcm->removeEventListener(GCMEvent::REGISTER, q, &ChatShareSend::onPDfMessageHandler);
    }
    pdf = Pdf::Idle;
    // After release() no parent is left to delete this object. It must be deleteLater() rather
    // than delete, since the callers are its own handlers and some still use d after this returns.
    if (released)
        q->deleteLater();
}

void ChatShareSend::Private::writePdfRows(
    const QList<std::pair<ShareRecipient, qint32>> &rows) const
{
    const QString title = pdfEntry.value(TITLE).toString();
    const QString fileName = pdfEntry.value(FILE_NAME).toString();
    const int size = storedSize(pdfEntry.value(FILE_SIZE).toLongLong());
    const QString fileID = QString::number(serverFileID);
    // The dialog closes right after; the rows are the application's to write.
    for (const auto &[person, shareID] : rows) {
        QTimer::singleShot(PDF_ROW_DELAY_MS, QCoreApplication::instance(),
            [shareID = shareID, title, email = person.email, name = person.name, fileID, fileName,
                size] {
                NotesDAO().insertShareIntoHistory(
                    shareID, title, email, name, fileID, QString(Codec::FILE), fileName, size);
            });
    }
}

void ChatShareSend::onGcmUploadHandler(const GCMEvent &event)
{
    const QString text = d->take(event, &ChatShareSend::onGcmUploadHandler);
    if (d->pdf != Private::Pdf::Uploading)
        return;
    const Codec::UploadReply reply = Codec::readPdfUploadReply(text);
    switch (reply.kind) {
    case Codec::UploadReply::Repeat:
        // The pause doubles by shifting: 1000 << 0, << 1 and << 2 give 1000, 2000 and 4000 ms. A
        // fourth Repeat finds resends at 3 and gives up.
        if (d->resends < PDF_UPLOAD_RETRIES) {
            // Still waiting: the handler stays on through the pause.
            d->listen(&ChatShareSend::onGcmUploadHandler);
            d->retry->start(PDF_FIRST_RETRY_MS << d->resends);
            ++d->resends;
            return;
        }
        ToastNotification::ShowToastMessage(NETWORK_ERROR);
        d->setStripShown(false);
        d->endPdf();
        return;
    case Codec::UploadReply::NoConnection:
        d->setStripShown(false);
        d->endPdf();
        return;
    case Codec::UploadReply::Aborted:
        AppModel::getInstance().isSharingCancelled = false;
        ToastNotification::ShowToastMessage(UPLOAD_CANCELLED);
        // The path ends before the dialog closes, so a release() made during the closing finds pdf
        // Idle and doesn't take the object over.
        d->endPdf();
        d->close();
        return;
    case Codec::UploadReply::Progress:
        // A progress reply without a percentage leaves the bar and its label as they were.
        if (reply.percent) {
            if (WorkingLabel *s = d->strip()) {
                s->progressBar()->setValue(*reply.percent);
                s->labProgress()->setText(QString::number(*reply.percent) + WorkingLabel::UPLOADED);
            }
        }
        return;
    case Codec::UploadReply::Uploaded:
        break;
    case Codec::UploadReply::OtherFinal:
        // Nothing follows: the strip goes, so Share can be pressed again.
        d->setStripShown(false);
        d->endPdf();
        return;
    }
    // The upload is done, so a re-send still waiting in its pause must not go out.
    d->retry->stop();
    // The number is for the history rows; the message below carries the id as the text the server
    // gave.
    d->serverFileID = Codec::wholeNumber(reply.serverFileID);
    const QString message = Codec::exportedPdfMessage(ShareSender::fromModel(), d->pdfTo,
        reply.serverFileID, d->pdfEntry.value(TITLE).toString(),
        d->pdfEntry.value(FILE_NAME).toString(), d->pdfEntry.value(FILE_SIZE).toLongLong());
    // The wrapper stays null in three cases: no file id, no message from the codec, or no wrapper
    // in the model. The handler is attached only when there is something to send.
    GCM *wrapper = nullptr;
    if (!reply.serverFileID.isEmpty() && !message.isEmpty())
        wrapper = d->listen(&ChatShareSend::onPDfMessageHandler);
    if (!wrapper) {
        // No file id to point at: nothing can be sent.
        ToastNotification::ShowToastMessage(FAILED);
        d->setStripShown(false);
        d->endPdf();
        return;
    }
    // Switched before SendMessage(), since onPDfMessageHandler() drops replies in any other state.
    d->pdf = Private::Pdf::Sending;
    if (WorkingLabel *s = d->strip())
        s->showBusy(QString(SENDING_FILE));
    wrapper->SendMessage(message);
}

void ChatShareSend::onPDfMessageHandler(const GCMEvent &event)
{
    const QString text = d->take(event, &ChatShareSend::onPDfMessageHandler);
    if (d->pdf != Private::Pdf::Sending)
        return;
    // The strip goes whatever the outcome. A failure leaves the dialog open, and only success
    // closes it.
    d->setStripShown(false);
    const Codec::ShareReply reply = Codec::readShareReply(text);
    switch (reply.outcome) {
    case Codec::Outcome::NoConnection:
        ToastNotification::ShowToastMessage(NO_CONNECTION);
        d->endPdf();
        return;
    case Codec::Outcome::Error:
        ToastNotification::ShowToastMessage(NETWORK_ERROR);
        d->endPdf();
        return;
    case Codec::Outcome::Success:
        break;
    }
    d->writePdfRows(Codec::pairIds(d->pdfTo, reply.shareIds));
    ToastNotification::ShowToastMessage(PDF_SENT);
    d->endPdf();
    d->close();
}

// --- ChatShareSend ---------------------------------------------------------------------

ChatShareSend::ChatShareSend(ShareSendHost *host, NoteShareSend *notes, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    d->host = host;
    d->hostWidget = host ? host->hostWidget() : nullptr;
    d->notes = notes;
    if (notes)
        connect(notes, &NoteShareSend::itemRecorded, this, &ChatShareSend::noteItemRecorded);
    connect(d->retry, &QTimer::timeout, this, [this] { d->resendUpload(); });
}

ChatShareSend::~ChatShareSend()
{
    // Takes off whatever handlers are left, so the wrapper can't call into a destroyed object.
    if (d->gcm)
        d->gcm->removeEventListeners(this);
}

void ChatShareSend::forward(const QVariantList &items, const ShareRecipient &to)
{
    AppModel &model = AppModel::getInstance();
    // Either kind of connection is enough to go on.
    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(OFFLINE_FORWARD);
        return;
    }
    if (items.isEmpty())
        return;
    d->noteTitle = items.first().toMap().value(TITLE).toString();
    ToastNotification::ShowToastMessage(
        QStringLiteral("Sharing item 1 of %1...").arg(items.size()));
    ShareRecipient recipient = to;
    // Trimmed before the check, so an address of blanks alone is refused like an empty one.
    recipient.email = recipient.email.trimmed();
    if (recipient.email.isEmpty()) {
        ToastNotification::ShowToastMessage(SELECT_RECIPIENT);
        return;
    }
    // The forward's state is replaced only after the checks above have passed; a refused call
    // leaves items and the counter alone, though noteTitle may already have changed.
    d->items = items;
    d->to = recipient;
    d->numShareCompleted = 0;
    d->rowId.clear();
    // The dialog's sending state first, so that an item failing at once
    // leaves it as its reply would.
    if (ShareSendHost *h = d->ui()) {
        h->setListEnabled(false);
        h->setHeaderButtonEnabled(false);
        h->setShareEnabled(false);
    }
    model.isSharingCancelled = false;
    model.isSharingNote = true;
    if (WorkingLabel *s = d->strip()) {
        s->showBusy(QString());
        s->btnCancel1()->show();
    }
    d->setStripShown(true);
    d->sendItem(0);
}

void ChatShareSend::sendPdf(const QVariantMap &pdfEntry, const QList<ShareRecipient> &recipients)
{
    if (d->pdf != Private::Pdf::Idle)
        return; // one PDF at a time; its strip shows how far it is
    if (recipients.isEmpty()) {
        ToastNotification::ShowToastMessage(SELECT_RECIPIENT);
        return;
    }
    // Only the exported file itself goes: one plain name found in the media
    // folder.
    const QString fileName = pdfEntry.value(FILE_NAME).toString();
    // The name is checked before it is used for the lookup. An unsafe name, a file that isn't
    // found and a request the codec leaves empty all end in the same refusal below.
    const QString request
        = MediaFolder::isSafeName(fileName) && !MediaFolder::find(fileName).isEmpty()
        ? Codec::pdfUploadRequest(fileName, ShareSender::fromModel().email)
        : QString();
    if (request.isEmpty()) {
        ToastNotification::ShowToastMessage(FAILED);
        return;
    }
    d->pdfEntry = pdfEntry;
    d->pdfTo = recipients;
    d->uploadRequest = request;
    d->resends = 0;
    d->serverFileID = 0;
    if (WorkingLabel *s = d->strip()) {
        // Its cancel would stop nothing here: the progress line's stops the upload.
        s->btnCancel1()->hide();
        s->startUpload(UPLOADING_FILE);
    }
    d->setStripShown(true);
    d->uploadItemsToServer();
}

bool ChatShareSend::isPdfRunning() const
{
    return d->pdf != Private::Pdf::Idle;
}

// Only a PDF under way is taken over; a forward is not, and stays tied to the parent. A second
// call changes nothing and again returns true.
bool ChatShareSend::release()
{
    if (d->pdf == Private::Pdf::Idle || d->released)
        return d->released;
    d->released = true;
    // Without a parent the object survives the dialog's destruction, and endPdf() becomes
    // responsible for deleting it.
    setParent(nullptr);
    return true;
}

QString ChatShareSend::noteTitle() const
{
    return d->noteTitle;
}

void ChatShareSend::setNoteItemSend(NoteItemSend send)
{
    // Passing an empty function brings back the default route through the notes object.
    d->noteItemSend = std::move(send);
}

void ChatShareSend::noteItemRecorded()
{
    // A note recorded while no forward is under way must not advance the count.
    if (d->items.isEmpty())
        return;
    d->itemRecorded();
}
