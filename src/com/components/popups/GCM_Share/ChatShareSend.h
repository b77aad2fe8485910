#pragma once

#include "com/components/popups/GCM_Share/ShareMessageCodec.h"

#include <QLatin1StringView>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class GCMEvent;
class NoteShareSend;
class ShareSendHost;

// The chat-item paths of the share dialog.
//
// Forwarding sends the items chosen in a conversation to one buddy, one
// after another, each from the previous one's reply: texts as MESSAGE, media
// as media messages pointing at the file already on the server, notes through
// the note path. Each item's history row is written before its send; the
// reply's id is put on that row.
//
// The PDF path uploads a PDF just exported and sends it as EXPORTED_PDF to
// the ticked buddies; one history row per recipient follows, by 100 ms
// timers. An upload answered "ERROR" is sent again up to 3 times, after 1, 2
// and 4 s; then "\nNetwork Error... Please try again...\n" and the strip
// hides. Closing the dialog stops neither the upload nor the send: a PDF on
// its way finishes without the dialog (see release()).
class ChatShareSend : public QObject
{
    Q_OBJECT
public:
    static constexpr int PDF_UPLOAD_RETRIES = 3;
    static constexpr int PDF_FIRST_RETRY_MS = 1000; // then doubled
    static constexpr int PDF_ROW_DELAY_MS = 100;

    static constexpr QLatin1StringView SELECT_RECIPIENT { "\nPlease select a recipient..\n" };
    static constexpr QLatin1StringView OFFLINE_FORWARD {
        "No internet connection ... \n\nPlease connect and try again ..."
    };
    static constexpr QLatin1StringView NO_CONNECTION {
        "\nOops.. Tovra finds no data connection\n"
    };
    static constexpr QLatin1StringView NETWORK_ERROR { "\nNetwork Error... Please try again...\n" };
    static constexpr QLatin1StringView PDF_SENT { "\nPdf sent successfully...\n" };
    static constexpr QLatin1StringView UPLOAD_CANCELLED { "Upload cancelled..." };
    static constexpr QLatin1StringView DELETE_SELECTED_CHATS { "deleteSelectedChats" };
    static constexpr QLatin1StringView FAILED { "\nAn error occured... Please try again...\n" };
    static constexpr QLatin1StringView SENDING_FILE { "Sending file..." };
    // Name of the timer that holds a PDF upload between its re-sends.
    static constexpr QLatin1StringView RETRY_TIMER { "pdfUploadRetry" };

    ChatShareSend(ShareSendHost *host, NoteShareSend *notes, QObject *parent = nullptr);
    ~ChatShareSend() override;

    // shareSelectedChats: items of selectedChatArr to the one recipient.
    void forward(const QVariantList &items, const ShareRecipient &to);
    // Share in chat-item mode: the one PDF entry to the ticked recipients.
    void sendPdf(const QVariantMap &pdfEntry, const QList<ShareRecipient> &recipients);

    // A PDF upload or send is under way.
    bool isPdfRunning() const;
    // The dialog is closing: a PDF under way goes on without it and this
    // object deletes itself when the PDF path ends; otherwise nothing.
    // Returns whether it took itself over.
    bool release();

    // The title of the item being sent (the dialog's noteTitle in chat-item
    // mode): the first item's when a forward starts, then each note item's.
    QString noteTitle() const;

    // How a note item goes on: NoteShareSend::sendNoteItem of the notes object
    // unless replaced (a stand-in that records it).
    using NoteItemSend = std::function<void(
        const QList<ShareRecipient> &to, const QString &noteID, const QString &noteTitle)>;
    void setNoteItemSend(NoteItemSend send);
    // A forwarded note item is recorded (NoteShareSend::itemRecorded, to
    // which the constructor connects): the forward goes on.
    void noteItemRecorded();

private:
    // Reply handlers on AppModel.gcmLib: MESSAGE and media, the PDF upload,
    // EXPORTED_PDF.
    void onGcmMessageHandler(const GCMEvent &event);
    void onGcmUploadHandler(const GCMEvent &event);
    void onPDfMessageHandler(const GCMEvent &event);

    class Private;
    std::unique_ptr<Private> d;
};
