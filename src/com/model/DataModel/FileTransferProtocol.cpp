/*
 * Builds the caret-separated request texts for file transfers and sorts the reply texts into
 * outcomes, without sending anything or keeping state. The request builders shape the file names
 * and then pass through request(), which gives an empty text when a field cannot be sent. Replies
 * enter at classify(), which picks one of four readers by caller. Each reader tests the text in
 * its own order and the first match wins, so moving a test can change what a reply means.
 */
#include "com/model/DataModel/FileTransferProtocol.h"

#include "caret/CaretCodec.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"

#include <cmath>
#include <limits>

namespace {

constexpr QLatin1StringView kThumbPrefix { "th_" };
constexpr QLatin1StringView kJpg { ".jpg" };
constexpr qint64 kKilo = 1024;
constexpr qint64 kMega = kKilo * kKilo;

// The extension reads fields by position and unescapes nothing: an empty
// field or one holding "^" would shift the rest, so such a request is never
// built.
bool usableField(const QString &field)
{
    return !field.isEmpty() && !field.contains(CaretCodec::FieldSeparator);
}

// One unusable field empties the whole request; callers must treat an empty result as nothing to
// send.
QString request(const QString &localName, const QString &remoteName, const QString &folder,
    QLatin1StringView action)
{
    if (!usableField(localName) || !usableField(remoteName) || !usableField(folder))
        return {};
    return GCMRequestText::fileTransfer(localName, remoteName, folder, action);
}

// Gives an empty string when there is no second field, which the number readers below then reject
// as not a number.
QString secondField(const QString &text)
{
    const QStringList fields = CaretCodec::split(text);
    return fields.size() > 1 ? fields.at(1).trimmed() : QString();
}

// The whole percentage of a progress report, a fraction cut (57.9 is 57).
// The bare "TRANSFER_PROGRESS^0" and a field that is no number give none.
std::optional<int> progressPercent(const QString &text)
{
    // Matches this exact text alone: "TRANSFER_PROGRESS^0.0" goes on and reports 0.
    if (text == QString(GCMAnswer::TRANSFER_PROGRESS) + CaretCodec::FieldSeparator + u'0')
        return std::nullopt;
    bool ok = false;
    const double value = secondField(text).toDouble(&ok);
    // Qt parses "inf" and "nan" as valid doubles, so a finite value has to be asked for
    // separately.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Clamped before the cast, since converting a double outside int's range is undefined. -3
    // gives 0 and 250 gives 100.
    if (value <= 0)
        return 0;
    if (value >= 100)
        return 100;
    return static_cast<int>(value);
}

// A server file id; a field that is not a whole number gives 0, which later
// shares read as "not uploaded yet".
int serverFileId(const QString &text)
{
    bool ok = false;
    // Read as 64 bits so that the range can be tested before narrowing: "3000000000" gives 0 and
    // not a wrapped number, and so does "12.5".
    const qint64 id = secondField(text).toLongLong(&ok);
    if (!ok || id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(id);
}

// The native side's own refusals: nothing was forwarded and repeating will
// not help, whoever asked.
bool isServiceFailure(const QString &text)
{
    // The first word must be the whole reply; the second may stand inside a longer text.
    return text == GCMAnswer::NO_GOOGLE_PLAY_SERVICES
        || text.contains(GCMAnswer::SERVICE_NOT_AVAILABLE);
}

bool isProgress(const QString &text)
{
    return text.contains(GCMAnswer::TRANSFER_PROGRESS);
}

using Outcome = FileTransferProtocol::Outcome;
using Reply = FileTransferProtocol::Reply;

Reply progress(const QString &text)
{
    Reply reply;
    reply.outcome = Outcome::Progress;
    reply.percent = progressPercent(text);
    return reply;
}

Reply outcome(Outcome o)
{
    Reply reply;
    reply.outcome = o;
    return reply;
}

// A reply that no test names counts as Done, so a new reply word needs its own test above the end.
// "FILE_UPLOADED^42" ends as Done with server id 42; "THUMB_UPLOADED" as Done with thumbUploaded
// set and no id.
Reply attachmentUpload(const QString &text)
{
    // Tested first, so a text that holds the error word is repeated whatever else it says.
    if (text.contains(GCMAnswer::ERROR))
        return outcome(Outcome::Repeat);
    if (text == GCMAnswer::NO_INTERNET_CONNECTION)
        return outcome(Outcome::NoConnection);
    if (text == FileTransferProtocol::ABORT_SUCCESSFUL)
        return outcome(Outcome::Aborted);
    if (isProgress(text))
        return progress(text);
    if (isServiceFailure(text))
        return outcome(Outcome::Failed);
    Reply reply = outcome(Outcome::Done);
    reply.thumbUploaded = text == FileTransferProtocol::THUMB_UPLOADED;
    if (text.contains(FileTransferProtocol::FILE_UPLOADED))
        reply.serverFileId = serverFileId(text);
    return reply;
}

// The service sends no progress and no abort for the package as the end of
// its transfer, so neither may pass for the completion.
Reply packageUpload(const QString &text)
{
    // A thumbnail's answer says nothing about the package, so the package is asked for again.
    if (text == FileTransferProtocol::THUMB_UPLOADED || text.contains(GCMAnswer::ERROR))
        return outcome(Outcome::Repeat);
    if (text == GCMAnswer::NO_INTERNET_CONNECTION)
        return outcome(Outcome::NoConnection);
    if (isServiceFailure(text))
        return outcome(Outcome::Failed);
    if (text == FileTransferProtocol::ABORT_SUCCESSFUL)
        return outcome(Outcome::Aborted);
    if (isProgress(text))
        return progress(text);
    // Whatever passed all the tests above is taken as the finished upload.
    return outcome(Outcome::Completed);
}

// Unlike the uploads, an error ends the download as Failed and is not repeated here.
Reply packageDownload(const QString &text)
{
    if (text == GCMAnswer::NO_INTERNET_CONNECTION)
        return outcome(Outcome::NoConnection);
    if (text.contains(GCMAnswer::ERROR) || isServiceFailure(text))
        return outcome(Outcome::Failed);
    if (text == FileTransferProtocol::ABORT_SUCCESSFUL)
        return outcome(Outcome::Aborted);
    if (isProgress(text))
        return progress(text);
    return outcome(Outcome::Completed);
}

Reply thumbnailDownload(const QString &text)
{
    // Both replies finish this thumbnail; skipped tells the caller that no file came with it.
    if (text == FileTransferProtocol::THUMB_DOWNLOAD || text.contains(GCMAnswer::ERROR)) {
        Reply reply = outcome(Outcome::Done);
        reply.skipped = text != FileTransferProtocol::THUMB_DOWNLOAD;
        return reply;
    }
    if (text == FileTransferProtocol::ABORT_SUCCESSFUL)
        return outcome(Outcome::Aborted);
    if (isProgress(text))
        return progress(text);
    if (isServiceFailure(text))
        return outcome(Outcome::Failed);
    return outcome(Outcome::Again);
}

} // namespace

// Removes one occurrence: "th_th_a.jpg" becomes "th_a.jpg". A bare "th_" becomes empty, which the
// request builders check for.
QString FileTransferProtocol::withoutThumbPrefix(const QString &fileName)
{
    QString name = fileName;
    const qsizetype at = name.indexOf(kThumbPrefix);
    if (at >= 0)
        name.remove(at, kThumbPrefix.size());
    return name;
}

QString FileTransferProtocol::videoThumbUploadName(const QString &fileName)
{
    QString name = withoutThumbPrefix(fileName);
    // The last dot counts, so "a.b.mp4" becomes "a.b.jpg".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name + kJpg;
}

QString FileTransferProtocol::videoThumbDownloadName(const QString &fileName)
{
    return kThumbPrefix + videoThumbUploadName(fileName);
}

QString FileTransferProtocol::uploadThumb(
    const QString &fileName, const QString &attachmentType, const QString &owner)
{
    // Stays empty for a type other than these two, and request() then gives no text.
    QString name;
    if (attachmentType == PICTURE)
        name = withoutThumbPrefix(fileName);
    else if (attachmentType == VIDEO)
        name = videoThumbUploadName(fileName);
    // A bare "th_" or "." would leave nothing but the extension's dressing.
    if (withoutThumbPrefix(fileName).isEmpty())
        return {};
    return request(name, name, owner, GCMRequestText::UPLOAD_THUMB);
}

// The type is not checked here, so the caller decides which attachments travel. A name of just
// "th_" gives an empty request.
QString FileTransferProtocol::uploadAllFiles(const QString &fileName, const QString &owner)
{
    const QString name = withoutThumbPrefix(fileName);
    return request(name, name, owner, GCMRequestText::UPLOAD_ALL_FILES);
}

QString FileTransferProtocol::uploadPackage(const QString &packageName, const QString &owner)
{
    return request(packageName, packageName, owner, GCMRequestText::UPLOAD);
}

QString FileTransferProtocol::downloadSharedDb(const QString &packageName, const QString &sender)
{
    return request(packageName, packageName, sender, GCMRequestText::DOWNLOAD_SHARED_DB);
}

// The local name comes first, the remote one second. A picture keeps its name in both; the video
// "th_clip.mp4" is fetched under that name and kept as "th_clip.jpg".
QString FileTransferProtocol::thumbDownload(
    const QString &fileName, const QString &attachmentType, const QString &sender)
{
    if (attachmentType == PICTURE)
        return request(fileName, fileName, sender, GCMRequestText::THUMB_DOWNLOAD);
    // Without this test a bare "th_" would turn into "th_.jpg", which is not empty and would pass
    // the field check.
    if (attachmentType == VIDEO && !withoutThumbPrefix(fileName).isEmpty())
        return request(
            videoThumbDownloadName(fileName), fileName, sender, GCMRequestText::THUMB_DOWNLOAD);
    return {};
}

QString FileTransferProtocol::sizeText(qint64 bytes)
{
    // A negative stored size is no size at all.
    const qint64 size = bytes < 0 ? 0 : bytes;
    // Strictly above, so exactly 1048576 bytes reads "1024 KB" and one byte more "1 MB". Integer
    // division cuts: 1536 gives "1 KB".
    if (size > kMega)
        return QStringLiteral("%1 MB").arg(size / kMega);
    if (size >= kKilo)
        return QStringLiteral("%1 KB").arg(size / kKilo);
    return QStringLiteral("%1 bytes").arg(size);
}

// A null or non-numeric value fails the conversion and gives 0, the same as a number too large for
// 32 bits.
qint32 FileTransferProtocol::int32Field(const QVariant &value)
{
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(n);
}

QString FileTransferProtocol::sizePart(qint64 bytes)
{
    return QStringLiteral(" (") + sizeText(bytes) + u')';
}

FileTransferProtocol::Reply FileTransferProtocol::classify(Caller caller, const QString &text)
{
    switch (caller) {
    case Caller::AttachmentUpload:
        return attachmentUpload(text);
    case Caller::PackageUpload:
        return packageUpload(text);
    case Caller::PackageDownload:
        return packageDownload(text);
    case Caller::ThumbnailDownload:
        return thumbnailDownload(text);
    }
    // Reached just for a value outside the enumerators. The switch has no default, so compilers
    // can warn when a new caller lacks its case.
    return outcome(Outcome::Again);
}
