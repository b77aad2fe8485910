/*
 * Builds the caret-separated texts that the share dialog sends, and turns the replies to them into
 * typed results the dialog can branch on. Outgoing text starts from a ShareSender read out of
 * AppModel plus the recipients; CaretCodec prepares the values and GCMRequestText puts them
 * together. The functions keep no state between calls, so a caller must remember which request is
 * in flight and pass that on where a reader asks for it (ResponseTo, DownloadStep). A builder that
 * takes a file name returns an empty string when the name cannot be sent, which callers must check
 * before sending. Readers match words in a deliberate order, because many are looked for anywhere
 * in the reply.
 */
#include "com/components/popups/GCM_Share/ShareMessageCodec.h"

#include "caret/CaretCodec.h"
#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"
#include "com/model/AppModel.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace Qt::StringLiterals;

// Verbs that open a request. The single value that follows each one is added by
// GCMRequestText::verbFirstSingleValue.
constexpr QLatin1StringView kFirstVerification { "FIRST_VERIFICATION" };
constexpr QLatin1StringView kSearchByEmail { "SEARCH_USER_BY_EMAIL" };
constexpr QLatin1StringView kSearchByName { "SEARCH_USER_BY_NAME" };
constexpr QLatin1StringView kServerFileName { "GET_SERVER_FILE_NAME" };

// Words expected in replies. Those that arrive with data behind them are looked up with
// contains(), while bare answers are compared whole, so changing one form to the other changes
// which replies are accepted.
constexpr QLatin1StringView kFileUploaded { "FILE_UPLOADED" };
constexpr QLatin1StringView kThumbDownload { "THUMB_DOWNLOAD" };
constexpr QLatin1StringView kAbortSuccessful { "ABORT_SUCCESSFUL" };
constexpr QLatin1StringView kEmailAvailable { "EMAIL_ID_AVAILABLE" };
constexpr QLatin1StringView kUserExists { "USER_ALREADY_EXISTS" };
constexpr QLatin1StringView kNotFound { "NOT_FOUND" };
constexpr QLatin1StringView kRequestSent { "CONTACT_REQUEST_SENT" };
constexpr QLatin1StringView kAcceptSent { "REQUEST_ACCEPT_RESPONSE_SENT" };
// This word, like the decline and invitation error words, contains "ERROR", so isFailure() is true
// for it. readResponseReply therefore compares these words itself and does not call isFailure(),
// which would merge them into one general failure.
constexpr QLatin1StringView kAcceptError { "REQUEST_ACCEPT_RESPONSE_ERROR" };
constexpr QLatin1StringView kDeclinedSent { "REQUEST_DECLINED_RESPONSE_SENT" };
constexpr QLatin1StringView kDeclineError { "REQUEST_DECLINED_RESPONSE_ERROR" };
constexpr QLatin1StringView kInvitationSent { "INVITATION_SENT_SUCCESSFULLY" };
constexpr QLatin1StringView kInvitationError { "INVITATION_ERROR" };
constexpr QLatin1StringView kNoMatches { "NO_MATCHING_RESULTS_FOUND" };
// Search results use two-character separators, unlike the single-caret fields of other replies:
// "^$" ends a record and "^^" parts its fields. Records must be split first, and field() is no use
// on such a reply.
constexpr QLatin1StringView kRecordSeparator { "^$" };
constexpr QLatin1StringView kRecordFieldSeparator { "^^" };

// An exact match, unlike isFailure(): the words count only when they are the whole reply, so data
// that merely contains them is not taken for a lost connection.
bool isNoConnection(const QString &reply)
{
    return reply == GCMAnswer::NO_INTERNET_CONNECTION;
}

// "ERROR" anywhere, or one of the two words that mean the push service is
// unusable: wherever a reply would otherwise count as success they fail it.
bool isFailure(const QString &reply)
{
    return reply.contains(GCMAnswer::ERROR) || reply.contains(GCMAnswer::SERVICE_NOT_AVAILABLE)
        || reply.contains(GCMAnswer::NO_GOOGLE_PLAY_SERVICES);
}

// Matched anywhere because the percentage follows the word in the same reply.
bool isProgress(const QString &reply)
{
    return reply.contains(GCMAnswer::TRANSFER_PROGRESS);
}

// The percentage of a progress report worth showing: its second field, 1 to
// 100. "TRANSFER_PROGRESS^0", a number above 100 or no number at all leave
// the bar as it is.
std::optional<int> percentOf(const QString &reply)
{
    bool ok = false;
    const double value = ShareMessageCodec::field(reply, 1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value > 100.0)
        return std::nullopt;
    // The range test comes before rounding and the lower limit after it: "99.6" shows as 100,
    // "100.4" is dropped, "0.5" shows as 1 and "0.4" is dropped.
    const long rounded = std::lround(value);
    if (rounded < 1)
        return std::nullopt;
    return static_cast<int>(rounded);
}

// A file name that may travel in a request or a message: one plain base name
// that cannot shift the caret fields either.
bool isSendableName(const QString &name)
{
    return MediaFolder::isSafeName(name) && !name.contains(CaretCodec::FieldSeparator);
}

// A negative size is sent as "0", so the size field always holds a plain non-negative number.
QString sizeText(qint64 bytes)
{
    return QString::number(std::max<qint64>(bytes, 0));
}

// Keeps the order of the recipients and skips nobody, so the email, name and id lists made from
// the same recipients line up position by position. The parameter is a plain function pointer:
// lambdas passed here cannot capture anything.
QStringList ofAll(const QList<ShareRecipient> &recipients, QString (*pick)(const ShareRecipient &))
{
    QStringList items;
    items.reserve(recipients.size());
    for (const ShareRecipient &r : recipients)
        items.append(pick(r));
    return items;
}

// A text field of the acceptance reply; a missing one stays null so it is
// stored as NULL.
QString optionalField(const QStringList &fields, qsizetype index)
{
    // Returning QString() rather than "" matters, because only the former is null. An empty field
    // that is present in the reply is returned as it stands.
    return index < fields.size() ? fields.at(index) : QString();
}

} // namespace

ShareSender ShareSender::fromModel()
{
    // The four values are filled in by position: email, name, user id, registration id. Swapping
    // two of them would put the wrong identity into each message built from this sender.
    const AppModel &model = AppModel::getInstance();
    return { model.gcmRegisteredEmailID, model.gcmRegisteredUsername, model.gcmRegisteredUserID,
        model.gcmRegistrationID };
}

// --- Numbers and lists -------------------------------------------------------

qint32 ShareMessageCodec::wholeNumber(const QString &field)
{
    // Anything that is not a plain non-negative number within 32 bits gives 0, so callers cannot
    // tell a bad field from a real "0". For example " 42 " gives 42, while "-5", "12a" and an
    // empty field give 0.
    const QString digits = field.trimmed();
    if (digits.isEmpty())
        return 0;
    // Wider than the result on purpose. The limit is tested after each digit, so the value never
    // exceeds ten times the 32-bit maximum plus 9, and even a very long digit string cannot
    // overflow it.
    qint64 value = 0;
    for (const QChar c : digits) {
        // Only ASCII digits: other scripts' digits and signs are no number here.
        if (c < u'0' || c > u'9')
            return 0;
        // For "215" the value runs through 2, 21 and 215. "2147483647" is still accepted, while
        // "2147483648" passes the limit on its last digit and gives 0.
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return static_cast<qint32>(value);
}

QString ShareMessageCodec::field(const QString &text, qsizetype index)
{
    // Index 0 is the leading word of a reply, so data starts at 1. An index outside the parts,
    // negative included, gives a null string instead of an assertion, which lets the readers ask
    // for fields a short reply does not have.
    const QStringList parts = CaretCodec::split(text);
    return index >= 0 && index < parts.size() ? parts.at(index) : QString();
}

QString ShareMessageCodec::emailList(const QList<ShareRecipient> &recipients)
{
    return CaretCodec::joinList(ofAll(recipients, [](const ShareRecipient &r) { return r.email; }));
}

QString ShareMessageCodec::nameList(const QList<ShareRecipient> &recipients)
{
    // Names are free text, so each one goes through CaretCodec::userListItem before joining; the
    // email and id lists join their values as they are.
    return CaretCodec::joinList(ofAll(
        recipients, [](const ShareRecipient &r) { return CaretCodec::userListItem(r.name); }));
}

QString ShareMessageCodec::userIdList(const QList<ShareRecipient> &recipients)
{
    return CaretCodec::joinList(
        ofAll(recipients, [](const ShareRecipient &r) { return r.userId; }));
}

// --- Person-to-person messages -----------------------------------------------

QString ShareMessageCodec::noteMessage(const ShareSender &sender,
    const QList<ShareRecipient> &recipients, const QString &noteID, const QString &noteTitle,
    const QString &packageName)
{
    // The person-to-person messages share a layout: sender email at index 1, sender name at 2,
    // recipient email or emails at 3 and registration id at 7, counting from 0. A note differs in
    // carrying the recipient names at 0 and its note id at 4, where the others have the sender's
    // user id. One message serves all recipients.
    return GCMRequestText::message(
        { nameList(recipients), sender.email, CaretCodec::userField(sender.name),
            emailList(recipients), noteID, CaretCodec::userField(noteTitle), packageName,
            sender.registrationId },
        NOTE);
}

QString ShareMessageCodec::chatMessage(
    const ShareSender &sender, const ShareRecipient &to, const QString &text)
{
    // Index 0 has no value here but still has to be filled with GCMRequestText::Nothing, or every
    // later field would move down by one place.
    return GCMRequestText::message(
        { GCMRequestText::Nothing, sender.email, CaretCodec::userField(sender.name), to.email,
            sender.userId, CaretCodec::userField(text), CaretCodec::userField(to.name),
            sender.registrationId },
        MESSAGE);
}

QString ShareMessageCodec::mediaMessage(const ShareSender &sender, const ShareRecipient &to,
    const QString &title, const QString &kind, const QString &serverFileID, const QString &fileName,
    qint64 fileSize)
{
    // Only these four kinds are accepted, since the kind becomes the message word itself. Any
    // other kind gives an empty string and no message is built.
    if (kind != PICTURE && kind != VIDEO && kind != VOICE && kind != FILE)
        return {};
    if (!isSendableName(fileName))
        return {};
    // The size goes in a separate list after the word, not among the eight leading fields, so
    // their positions stay the same as in messages without a file.
    return GCMRequestText::message(
        { serverFileID, sender.email, CaretCodec::userField(sender.name), to.email, sender.userId,
            CaretCodec::userField(title), fileName, sender.registrationId },
        kind, { sizeText(fileSize) });
}

QString ShareMessageCodec::exportedPdfMessage(const ShareSender &sender,
    const QList<ShareRecipient> &recipients, const QString &serverFileID, const QString &title,
    const QString &fileName, qint64 fileSize)
{
    if (!isSendableName(fileName))
        return {};
    // Unlike mediaMessage, which addresses one person, this puts the whole email list into one
    // message, so a single uploaded PDF is announced to all recipients at once. The word is fixed,
    // so there is no kind to check.
    return GCMRequestText::message(
        { serverFileID, sender.email, CaretCodec::userField(sender.name), emailList(recipients),
            sender.userId, CaretCodec::userField(title), fileName, sender.registrationId },
        EXPORTED_PDF, { sizeText(fileSize) });
}

namespace {

// Common frame of contact requests, acceptances and invitations. The value named fifth lands at
// index 5 and is inserted unchanged, so a caller must already have passed free text through
// CaretCodec::userField; userName is treated here and must arrive raw.
QString personMessage(const ShareSender &sender, const QString &emailId, const QString &userName,
    const QString &fifth, QLatin1StringView word)
{
    return GCMRequestText::message(
        { GCMRequestText::Nothing, sender.email, CaretCodec::userField(sender.name), emailId,
            sender.userId, fifth, CaretCodec::userField(userName), sender.registrationId },
        word);
}

} // namespace

QString ShareMessageCodec::contactRequest(const ShareSender &sender, const QString &emailId,
    const QString &userName, const QString &message)
{
    return personMessage(
        sender, emailId, userName, CaretCodec::userField(message), CONTACT_REQUEST);
}

QString ShareMessageCodec::acceptRequest(
    const ShareSender &sender, const QString &emailId, const QString &userName, qint32 serverReqId)
{
    // The number of the request being answered takes the place that holds the free text in the
    // other two messages. It is made of digits and at most a sign, so it needs no userField.
    return personMessage(sender, emailId, userName, QString::number(serverReqId), ACCEPT_REQUEST);
}

QString ShareMessageCodec::invitation(
    const ShareSender &sender, const QString &emailId, const QString &userName, const QString &text)
{
    return personMessage(sender, emailId, userName, CaretCodec::userField(text), SEND_INVITATION);
}

QString ShareMessageCodec::defaultRequestMessage(const QString &name)
{
    // The result is raw text. contactRequest passes its message through CaretCodec::userField, so
    // doing that here as well would apply it twice.
    return u"Hi "_s + name + u", I'd like to make you my Tovra buddy."_s;
}

QString ShareMessageCodec::defaultInvitationText(const QString &name)
{
    return name + u" try TOVRA , a cool new social productivity app ."_s;
}

// --- Requests through RegisterGCM --------------------------------------------

QString ShareMessageCodec::addressCheckRequest(const QString &address)
{
    return GCMRequestText::verbFirstSingleValue(kFirstVerification, address);
}

QString ShareMessageCodec::userSearchRequest(const QString &text)
{
    // Trimmed before the email test, so a blank typed before or after an address does not decide
    // which verb is used, and the same trimmed text is what gets sent.
    const QString trimmed = text.trimmed();
    const QLatin1StringView verb
        = GCM_Register_SharePopup::isEmailValid(trimmed) ? kSearchByEmail : kSearchByName;
    return GCMRequestText::verbFirstSingleValue(verb, CaretCodec::userField(trimmed));
}

QString ShareMessageCodec::serverFileNameRequest(qint32 serverFileID)
{
    return GCMRequestText::verbFirstSingleValue(kServerFileName, QString::number(serverFileID));
}

// --- File transfers ------------------------------------------------------------

QString ShareMessageCodec::pdfUploadRequest(const QString &fileName, const QString &senderEmail)
{
    if (!isSendableName(fileName))
        return {};
    return GCMRequestText::fileTransfer(
        fileName, fileName, senderEmail, GCMRequestText::UPLOAD_ALL_FILES);
}

QString ShareMessageCodec::downloadThumbnailName(const QString &fileName, const QString &mode)
{
    if (!isSendableName(fileName))
        return {};
    // Any mode other than VIDEO takes the picture rule. The derived name is checked again because
    // it goes into the request and names a file just as the original does.
    const QString name = mode == VIDEO ? MediaFolder::videoThumbnailName(fileName)
                                       : MediaFolder::pictureThumbnailName(fileName);
    return isSendableName(name) ? name : QString();
}

QString ShareMessageCodec::thumbnailDownloadRequest(const QString &fileName, const QString &mode)
{
    // Uses the same derivation that callers can reach through downloadThumbnailName, so the name
    // requested here and the name they look for afterwards agree.
    const QString thumbnail = downloadThumbnailName(fileName, mode);
    if (thumbnail.isEmpty())
        return {};
    return GCMRequestText::fileTransfer(
        thumbnail, thumbnail, GCMRequestText::ChatThumbnailOwner, GCMRequestText::THUMB_DOWNLOAD);
}

QString ShareMessageCodec::fileDownloadRequest(const QString &fileName)
{
    if (!isSendableName(fileName))
        return {};
    return GCMRequestText::fileTransfer(fileName, fileName, GCMRequestText::ServerFilesFolder,
        GCMRequestText::DOWNLOAD_SERVER_FILES);
}

QString ShareMessageCodec::downloadCancelRequest(const QString &fileName)
{
    if (!isSendableName(fileName))
        return {};
    // Built differently from fileDownloadRequest: the file name is given only once, and the server
    // folder fills the second place as well as the third.
    return GCMRequestText::fileTransfer(fileName, GCMRequestText::ServerFilesFolder,
        GCMRequestText::ServerFilesFolder, GCMRequestText::CANCEL_S3_DOWNLOAD);
}

// --- Replies -------------------------------------------------------------------

ShareMessageCodec::ShareReply ShareMessageCodec::readShareReply(const QString &reply)
{
    if (isNoConnection(reply))
        return { Outcome::NoConnection, {} };
    if (isFailure(reply))
        return { Outcome::Error, {} };
    // A success must name at least one id: without one no row could be
    // written, and the send would look done with nothing recorded.
    const QString ids = field(reply, 1);
    if (ids.isEmpty())
        return { Outcome::Error, {} };
    // An id that is no valid number is added as 0 instead of being left out. Dropping it would
    // shift the ids behind it onto the wrong recipients in pairIds.
    ShareReply out { Outcome::Success, {} };
    for (const QString &id : CaretCodec::splitList(ids, CaretCodec::IdListSeparator))
        out.shareIds.append(wholeNumber(id));
    return out;
}

// Matches by position only, so the recipients must be in the same order as in the message that was
// sent.
QList<std::pair<ShareRecipient, qint32>> ShareMessageCodec::pairIds(
    const QList<ShareRecipient> &recipients, const QList<qint32> &shareIds)
{
    // The shorter list decides: three recipients with two ids give two pairs, and the third
    // recipient gets none. Surplus ids are ignored in the same way.
    const qsizetype count = std::min(recipients.size(), shareIds.size());
    QList<std::pair<ShareRecipient, qint32>> pairs;
    pairs.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        pairs.append({ recipients.at(i), shareIds.at(i) });
    return pairs;
}

ShareMessageCodec::UploadReply ShareMessageCodec::readPdfUploadReply(const QString &reply)
{
    UploadReply out;
    // Tested first, so a failure word wins even when the reply also contains "FILE_UPLOADED".
    // Repeat tells the caller that the upload has to be asked for again.
    if (isFailure(reply)) {
        out.kind = UploadReply::Repeat;
    } else if (isNoConnection(reply)) {
        out.kind = UploadReply::NoConnection;
    } else if (reply == kAbortSuccessful) {
        out.kind = UploadReply::Aborted;
    } else if (isProgress(reply)) {
        out.kind = UploadReply::Progress;
        // May stay without a value while the kind is still Progress. The report then shows that
        // the transfer is alive but gives no number to display.
        out.percent = percentOf(reply);
    } else if (reply.contains(kFileUploaded)) {
        // Without the server's id the message would point at nothing: the
        // upload is asked for again, as after an error.
        out.serverFileID = field(reply, 1);
        out.kind = out.serverFileID.isEmpty() ? UploadReply::Repeat : UploadReply::Uploaded;
    } else {
        // Any reply that matches none of the words above ends up here, so it is kept apart from
        // both success and a request to repeat.
        out.kind = UploadReply::OtherFinal;
    }
    return out;
}

ShareMessageCodec::AddressCheckReply ShareMessageCodec::readAddressCheckReply(const QString &reply)
{
    AddressCheckReply out;
    if (isNoConnection(reply)) {
        out.kind = AddressCheckReply::NoConnection;
        return out;
    }
    // Kept as a kind of its own, which is why isFailure() is not used here: it would put this case
    // together with ordinary errors. A reply with neither of the words tested below keeps the
    // default kind.
    if (reply == GCMAnswer::NO_GOOGLE_PLAY_SERVICES) {
        out.kind = AddressCheckReply::NoPlayServices;
        return out;
    }
    if (reply.contains(kEmailAvailable))
        out.kind = AddressCheckReply::NotRegistered;
    else if (reply.contains(kUserExists))
        out.kind = AddressCheckReply::Registered;
    else
        return out;
    const QString name = field(reply, 1);
    // "NOT_FOUND" is a marker and must not be shown as a person's name.
    // "USER_ALREADY_EXISTS^NOT_FOUND" gives Registered with the name left at its default.
    if (name != kNotFound)
        out.name = name;
    return out;
}

ShareMessageCodec::RequestReply ShareMessageCodec::readRequestReply(const QString &reply)
{
    RequestReply out;
    // All other replies, a lost connection included, return the defaults; this reader does not say
    // why a request was not delivered.
    if (!reply.contains(kRequestSent))
        return out;
    out.delivered = true;
    // "CONTACT_REQUEST_SENT^17^204" gives server request id 17 and share id 204. A missing or
    // malformed id becomes 0 while delivered stays true, so delivery must not be judged by the
    // ids.
    out.serverRequestID = wholeNumber(field(reply, 1));
    out.shareID = wholeNumber(field(reply, 2));
    return out;
}

ShareMessageCodec::ResponseReply ShareMessageCodec::readResponseReply(
    const QString &reply, ResponseTo sent)
{
    ResponseReply out;
    const QStringList fields = CaretCodec::split(reply);
    // The caller says what it sent, because the reply alone does not decide how it is read.
    // Answers to a decline are recognised in this branch too. A word that does not fit the chosen
    // branch leaves the default kind.
    if (sent == ResponseTo::Acceptance) {
        if (reply.contains(kAcceptSent)) {
            out.kind = ResponseReply::Accepted;
            // The user id stays text, while the share id is converted to a number. The remaining
            // positions are fixed, so a short reply leaves the later texts null without disturbing
            // the earlier ones.
            out.friendUserID = optionalField(fields, 1);
            out.shareID = wholeNumber(optionalField(fields, 2));
            out.name = optionalField(fields, 3);
            out.phone = optionalField(fields, 4);
            out.profileMessage = optionalField(fields, 5);
            out.dateOfBirth = optionalField(fields, 6);
            out.location = optionalField(fields, 7);
            out.pictureName = optionalField(fields, 8);
        } else if (reply == kAcceptError) {
            out.kind = ResponseReply::AcceptError;
        } else if (reply == kDeclinedSent) {
            out.kind = ResponseReply::Declined;
        } else if (reply == kDeclineError) {
            out.kind = ResponseReply::DeclineError;
        }
        return out;
    }
    // An invitation never adds a buddy: the acceptance words do not count here.
    if (reply.contains(kInvitationSent)) {
        out.kind = ResponseReply::InvitationSent;
        out.serverRequestID = wholeNumber(optionalField(fields, 1));
        out.shareID = wholeNumber(optionalField(fields, 2));
    } else if (reply == kInvitationError) {
        out.kind = ResponseReply::InvitationError;
    }
    return out;
}

ShareMessageCodec::SearchReply ShareMessageCodec::readSearchReply(
    const QString &reply, const QString &ownEmail)
{
    SearchReply out;
    if (isNoConnection(reply)) {
        out.kind = SearchReply::NoConnection;
    } else if (reply.contains(GCMAnswer::ERROR)
        || reply.contains(GCMAnswer::SERVICE_NOT_AVAILABLE)) {
        // An unusable push service is no user of that name.
        out.kind = SearchReply::Error;
    } else if (reply == GCMAnswer::NO_GOOGLE_PLAY_SERVICES) {
        out.kind = SearchReply::NoPlayServices;
    } else if (reply == kNoMatches) {
        out.kind = SearchReply::NoMatches;
    } else {
        // Results is the fall-through, so every special word must be tested above it or it would
        // be read as a user record. The list can still end up empty, for instance when the user's
        // own record is the only match.
        out.kind = SearchReply::Results;
        // With "A^^Ann^^7^$B^^Bob^^9^$" and B as the own email, the split gives two records and an
        // empty tail. The tail is skipped, B is left out, and only A with Ann and 7 is added.
        for (const QString &record : reply.split(kRecordSeparator)) {
            if (record.isEmpty())
                continue;
            const QStringList parts = record.split(kRecordFieldSeparator);
            // value() gives an empty string when a part is missing, so a short record is still
            // added with blanks, whereas at() would assert. The comparison with the own email is
            // exact, including case.
            const QString email = parts.value(0);
            if (email == ownEmail)
                continue;
            out.users.append({ email, parts.value(1), parts.value(2) });
        }
    }
    return out;
}

ShareMessageCodec::DownloadReply ShareMessageCodec::readDownloadReply(
    const QString &reply, DownloadStep step)
{
    DownloadReply out;
    // The same words mean different things at each step: a failure ends the thumbnail step as done
    // but is an error for the name or the file. Passing the wrong step would therefore hide a
    // failed file download.
    switch (step) {
    case DownloadStep::Thumbnail:
        // A failed thumbnail never stops the file: it ends the step as done.
        if (reply == kThumbDownload || isFailure(reply))
            out.kind = DownloadReply::ThumbnailDone;
        else if (isNoConnection(reply))
            out.kind = DownloadReply::NoConnection;
        else if (reply == kAbortSuccessful)
            out.kind = DownloadReply::Aborted;
        else if (isProgress(reply)) {
            out.kind = DownloadReply::Progress;
            out.percent = percentOf(reply);
        }
        // A reply that matches none of the thumbnail words leaves the default kind; unlike in the
        // file step, it does not count as finished.
        break;
    case DownloadStep::Name:
        if (isNoConnection(reply)) {
            out.kind = DownloadReply::NoConnection;
        } else if (isFailure(reply)) {
            out.kind = DownloadReply::Error;
        } else if (reply == kAbortSuccessful) {
            out.kind = DownloadReply::Aborted;
        } else {
            // The stored name becomes a file name: anything but one plain base
            // name fails the download before a transfer starts.
            const QString name = field(reply, 1);
            // The name is handed over only after this check, so fileName is filled only when the
            // kind is Name. A reply without a second field yields a null name and has to pass the
            // same check.
            if (isSendableName(name)) {
                out.kind = DownloadReply::Name;
                out.fileName = name;
            } else {
                out.kind = DownloadReply::Error;
            }
        }
        break;
    case DownloadStep::File:
        if (isNoConnection(reply)) {
            out.kind = DownloadReply::NoConnection;
        } else if (isFailure(reply)) {
            out.kind = DownloadReply::Error;
        } else if (reply == kAbortSuccessful) {
            out.kind = DownloadReply::Aborted;
        } else if (isProgress(reply)) {
            out.kind = DownloadReply::Progress;
            out.percent = percentOf(reply);
        } else {
            // Reached by elimination, not by a success word. A new reply word that does not mean a
            // finished file needs its own test above this branch, or it would be reported as
            // Stored.
            out.kind = DownloadReply::Stored;
        }
        break;
    }
    return out;
}
