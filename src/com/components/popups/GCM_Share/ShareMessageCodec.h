#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The wire texts of the sharing pop-ups: every message and request they send
// and how each reads its reply. Replies carry no request id, so each reply is
// tested in the fixed order its exchange gives; the order is part of the
// exchange. Field 0 of a reply is its word.
//
// Text the user typed (titles, chat, request and invitation texts, search
// text, names) enters a caret field through CaretCodec::userField(), names
// in ";" lists through CaretCodec::userListItem(). Numbers in reply fields
// are whole numbers: a missing or non-numeric field, or one beyond 32 bits,
// reads as 0.
//
// "SERVICE_NOT_AVAILABLE" and "NO_GOOGLE_PLAY_SERVICES" are failures wherever
// a reply would otherwise count as success: they take the "ERROR" row.
//
// Pure: nothing here sends, listens or touches the database.

// One chosen person: a recipient of a share, a member of a new group.
struct ShareRecipient
{
    QString email; // as stored; the forwarding pick lower-cases it
    QString name;
    QString userId; // server user id (new groups only)

    friend bool operator==(const ShareRecipient &, const ShareRecipient &) = default;
};

// The signed-in sender, as every message carries it.
struct ShareSender
{
    QString email;
    QString name;
    QString userId;
    QString registrationId;

    // gcmRegisteredEmailID, gcmRegisteredUsername, gcmRegisteredUserID and
    // gcmRegistrationID of AppModel.
    static ShareSender fromModel();
};

class ShareMessageCodec
{
public:
    ShareMessageCodec() = delete;

    // Message type words.
    static constexpr QLatin1StringView NOTE { "NOTE" };
    static constexpr QLatin1StringView MESSAGE { "MESSAGE" };
    static constexpr QLatin1StringView TEXT { "TEXT" };
    static constexpr QLatin1StringView PICTURE { "PICTURE" };
    static constexpr QLatin1StringView VIDEO { "VIDEO" };
    static constexpr QLatin1StringView VOICE { "VOICE" };
    static constexpr QLatin1StringView FILE { "FILE" };
    static constexpr QLatin1StringView EXPORTED_PDF { "EXPORTED_PDF" };
    static constexpr QLatin1StringView CONTACT_REQUEST { "CONTACT_REQUEST" };
    static constexpr QLatin1StringView ACCEPT_REQUEST { "ACCEPT_REQUEST" };
    static constexpr QLatin1StringView SEND_INVITATION { "SEND_INVITATION" };
    // History row kinds of the request pop-up.
    static constexpr QLatin1StringView CONTACT_REQUEST_MESSAGE { "CONTACT_REQUEST_MESSAGE" };
    static constexpr QLatin1StringView CONTACT_ACCEPT_MESSAGE { "CONTACT_ACCEPT_MESSAGE" };
    static constexpr QLatin1StringView REQUEST_ACCEPTED_TEXT { "Tovra Buddy Request Accepted" };

    // --- Numbers and lists ---

    // A whole number of a reply field: digits only (surrounding blanks
    // ignored), at most 2147483647; anything else 0.
    static qint32 wholeNumber(const QString &field);
    // Field `index` of a caret text, empty when the text has fewer fields.
    static QString field(const QString &text, qsizetype index);

    // The selection strings: the values of the recipients in order, joined by
    // ";" with nothing before the first or after the last; empty for none.
    // Addresses and user ids go as stored, names through userListItem().
    static QString emailList(const QList<ShareRecipient> &recipients);
    static QString nameList(const QList<ShareRecipient> &recipients);
    static QString userIdList(const QList<ShareRecipient> &recipients);

    // --- Person-to-person messages (GCM::SendMessage) ---

    // NOTE: names, sender address, sender name, addresses, note id, title,
    // package name, registration id, "NOTE".
    static QString noteMessage(const ShareSender &sender, const QList<ShareRecipient> &recipients,
        const QString &noteID, const QString &noteTitle, const QString &packageName);
    // MESSAGE: "0", sender address, sender name, recipient's address, sender
    // id, the text, recipient's name, registration id, "MESSAGE".
    static QString chatMessage(
        const ShareSender &sender, const ShareRecipient &to, const QString &text);
    // PICTURE, VIDEO, VOICE or FILE (ten fields, the forward's form): server
    // file id, sender address, sender name, recipient's address, sender id,
    // title, file name, registration id, kind, size. Empty when the kind is
    // not one of the four or the file name is no safe base name.
    static QString mediaMessage(const ShareSender &sender, const ShareRecipient &to,
        const QString &title, const QString &kind, const QString &serverFileID,
        const QString &fileName, qint64 fileSize);
    // EXPORTED_PDF: the server file id as received, sender address, sender
    // name, addresses, sender id, title, file name, registration id,
    // "EXPORTED_PDF", size. Empty for an unsafe file name.
    static QString exportedPdfMessage(const ShareSender &sender,
        const QList<ShareRecipient> &recipients, const QString &serverFileID, const QString &title,
        const QString &fileName, qint64 fileSize);

    // "CONTACT_REQUEST", "ACCEPT_REQUEST" (serverReqId in decimal in field
    // 5) and "SEND_INVITATION": "0", sender address, sender name, emailId,
    // sender id, field 5, userName, registration id, the word.
    static QString contactRequest(const ShareSender &sender, const QString &emailId,
        const QString &userName, const QString &message);
    static QString acceptRequest(const ShareSender &sender, const QString &emailId,
        const QString &userName, qint32 serverReqId);
    static QString invitation(const ShareSender &sender, const QString &emailId,
        const QString &userName, const QString &text);

    // "Hi " + name + ", I'd like to make you my Tovra buddy."
    static QString defaultRequestMessage(const QString &name);
    // name + " try TOVRA , a cool new social productivity app ."
    static QString defaultInvitationText(const QString &name);

    // --- Requests through GCM::RegisterGCM ---

    // "FIRST_VERIFICATION" and the address three times.
    static QString addressCheckRequest(const QString &address);
    // "SEARCH_USER_BY_EMAIL" when the trimmed text is an e-mail address,
    // else "SEARCH_USER_BY_NAME"; then the trimmed text three times.
    static QString userSearchRequest(const QString &text);
    // "GET_SERVER_FILE_NAME" and the id in decimal three times.
    static QString serverFileNameRequest(qint32 serverFileID);

    // --- File transfers (GCM::FileTransfer) ---
    // Each is empty when the file name is no safe base name
    // (MediaFolder::isSafeName) or holds a "^"; so are the media and PDF
    // messages.

    // The PDF upload: name, name, sender address, "UPLOAD_ALL_FILES".
    static QString pdfUploadRequest(const QString &fileName, const QString &senderEmail);
    // "th_" + the name; for "VIDEO" "th_" + the name up to its last "." + ".jpg".
    static QString downloadThumbnailName(const QString &fileName, const QString &mode);
    // thumbnail name twice, "FN", "THUMB_DOWNLOAD".
    static QString thumbnailDownloadRequest(const QString &fileName, const QString &mode);
    // name, name, "TovraServerFiles", "DOWNLOAD_SERVER_FILES".
    static QString fileDownloadRequest(const QString &fileName);
    // name, "TovraServerFiles", "TovraServerFiles", "CANCEL_S3_DOWNLOAD".
    static QString downloadCancelRequest(const QString &fileName);

    // --- Replies ---

    // The share reply of NOTE, MESSAGE, the media messages and EXPORTED_PDF:
    // a word, "^", the share ids joined by ",". Exactly
    // "NO_INTERNET_CONNECTION" is NoConnection; a text containing "ERROR",
    // "SERVICE_NOT_AVAILABLE" or "NO_GOOGLE_PLAY_SERVICES", or one without a
    // non-empty id field, is Error; anything else Success with its ids.
    enum class Outcome { Success, NoConnection, Error };
    struct ShareReply
    {
        Outcome outcome = Outcome::Error;
        QList<qint32> shareIds; // in reply order, each a whole number
    };
    static ShareReply readShareReply(const QString &reply);
    // The recipients with their ids: pairs up to the shorter of the two lists.
    static QList<std::pair<ShareRecipient, qint32>> pairIds(
        const QList<ShareRecipient> &recipients, const QList<qint32> &shareIds);

    // The PDF upload's replies, in this order: contains "ERROR" (or one of
    // the two failure words) Repeat; exactly "NO_INTERNET_CONNECTION"
    // NoConnection; exactly "ABORT_SUCCESSFUL" Aborted; contains
    // "TRANSFER_PROGRESS" Progress (percent only from 1 to 100, none for
    // "TRANSFER_PROGRESS^0"); contains "FILE_UPLOADED" Uploaded (serverFileID
    // is the second field as received; without one it is Repeat, since the
    // message would point at no file); anything else OtherFinal.
    struct UploadReply
    {
        enum Kind {
            Repeat,
            NoConnection,
            Aborted,
            Progress,
            Uploaded,
            OtherFinal
        } kind
            = OtherFinal;
        std::optional<int> percent;
        QString serverFileID;
    };
    static UploadReply readPdfUploadReply(const QString &reply);

    // The address check, in this order: exactly "NO_INTERNET_CONNECTION",
    // exactly "NO_GOOGLE_PLAY_SERVICES", contains "EMAIL_ID_AVAILABLE",
    // contains "USER_ALREADY_EXISTS", anything else Ignored. name is field 1
    // unless it is missing or "NOT_FOUND".
    struct AddressCheckReply
    {
        enum Kind {
            NoConnection,
            NoPlayServices,
            NotRegistered,
            Registered,
            Ignored
        } kind
            = Ignored;
        QString name;
    };
    static AddressCheckReply readAddressCheckReply(const QString &reply);

    // "CONTACT_REQUEST": contains "CONTACT_REQUEST_SENT" Delivered with the
    // server request id (field 1) and share id (field 2); anything else
    // Failed.
    struct RequestReply
    {
        bool delivered = false;
        qint32 serverRequestID = 0;
        qint32 shareID = 0;
    };
    static RequestReply readRequestReply(const QString &reply);

    // "ACCEPT_REQUEST" and "SEND_INVITATION", one listener for both. Only
    // the words of the request sent count: for an acceptance contains
    // "REQUEST_ACCEPT_RESPONSE_SENT", exactly "REQUEST_ACCEPT_RESPONSE_ERROR",
    // exactly "REQUEST_DECLINED_RESPONSE_SENT", exactly
    // "REQUEST_DECLINED_RESPONSE_ERROR"; for an invitation contains
    // "INVITATION_SENT_SUCCESSFULLY", exactly "INVITATION_ERROR". Anything
    // else is Unrecognised.
    enum class ResponseTo { Acceptance, Invitation };
    struct ResponseReply
    {
        enum Kind {
            Accepted,
            AcceptError,
            Declined,
            DeclineError,
            InvitationSent,
            InvitationError,
            Unrecognised,
        } kind
            = Unrecognised;
        // Accepted: field 1 (the buddy's user id) as text; InvitationSent:
        // field 1 as a whole number in serverRequestID.
        QString friendUserID;
        qint32 serverRequestID = 0;
        qint32 shareID = 0; // field 2
        // Accepted: fields 3 to 8; a missing one is a null QString (stored as NULL).
        QString name, phone, profileMessage, dateOfBirth, location, pictureName;
    };
    static ResponseReply readResponseReply(const QString &reply, ResponseTo sent);

    // The user search, in this order: exactly "NO_INTERNET_CONNECTION",
    // contains "ERROR" or "SERVICE_NOT_AVAILABLE", exactly
    // "NO_GOOGLE_PLAY_SERVICES", exactly
    // "NO_MATCHING_RESULTS_FOUND", else the result list: records joined by
    // "^$", fields by "^^" (address, name, location); empty records skipped,
    // missing fields empty, the record of ownEmail (exact) dropped.
    struct FoundUser
    {
        QString email, name, location;
    };
    struct SearchReply
    {
        enum Kind { NoConnection, Error, NoPlayServices, NoMatches, Results } kind = Results;
        QList<FoundUser> users;
    };
    static SearchReply readSearchReply(const QString &reply, const QString &ownEmail);

    // The server-file download's three steps.
    enum class DownloadStep { Thumbnail, Name, File };
    // Thumbnail: exactly "THUMB_DOWNLOAD" or containing "ERROR" (or one of
    // the two failure words) ThumbnailDone; exactly "NO_INTERNET_CONNECTION"
    // NoConnection; exactly "ABORT_SUCCESSFUL" Aborted; "TRANSFER_PROGRESS"
    // Progress; anything else Ignored.
    // Name: exactly "NO_INTERNET_CONNECTION" NoConnection; "ERROR" (or the
    // two) Error; exactly "ABORT_SUCCESSFUL" Aborted; a second field that is
    // a safe base name Name; anything else Error.
    // File: exactly "NO_INTERNET_CONNECTION" NoConnection; "ERROR" (or the
    // two) Error; exactly "ABORT_SUCCESSFUL" Aborted; "TRANSFER_PROGRESS"
    // Progress; anything else Stored.
    struct DownloadReply
    {
        enum Kind {
            ThumbnailDone,
            Name,
            Stored,
            Progress,
            NoConnection,
            Error,
            Aborted,
            Ignored
        } kind
            = Ignored;
        std::optional<int> percent; // Progress: 1 to 100 only
        QString fileName; // Name
    };
    static DownloadReply readDownloadReply(const QString &reply, DownloadStep step);
};
