/*
 * Pins down the caret-separated text exchanged for file transfers: the requests that get built,
 * the fixed cancel texts, the size suffix and the reading of replies. Each table row pairs literal
 * input with the exact result wanted. Request rows call the builders while the table is being
 * filled and are compared afterwards, whereas reply rows pass through one shared helper that calls
 * the classifier. The same reply text can lead to different outcomes depending on the caller, so
 * each caller has its own table. No state is carried from one test to the next.
 */
#include "com/model/DataModel/FileTransferProtocol.h"

#include <gtest/gtest.h>

namespace {

using P = FileTransferProtocol;
using Caller = P::Caller;
using Outcome = P::Outcome;

// One row of the request table. The fields are filled by position, so their order must match the
// rows.
struct RequestCase
{
    const char *name;
    QString request;
    // An empty string here means the builder must refuse the input. QString treats null and empty
    // as equal, so either passes.
    QString expected;
};

// A built request has four fields: name, second name, owner, command. For uploads and packages
// both names are the same. A video thumbnail download differs: "th_clip.mp4" asks for
// "th_clip.jpg" first and keeps the stored "th_clip.mp4" second, and a bare "clip.mp4" gains the
// prefix only in the first field. Stripping "th_" can leave nothing, and that is refused just like
// an empty name.
TEST(FileTransferProtocolTest, RequestTexts)
{
    const QString me = QStringLiteral("me@example.com");
    // Downloads carry the sender's address as owner where uploads carry the user's own, so two
    // distinct addresses show which one ended up in the third field.
    const QString sender = QStringLiteral("ann@example.com");
    const RequestCase cases[] = {
        { "picture thumb drops th_", P::uploadThumb("th_pic1.jpg", "PICTURE", me),
            "pic1.jpg^pic1.jpg^me@example.com^UPLOAD_THUMB" },
        { "only the first th_ goes", P::uploadThumb("th_th_a.jpg", "PICTURE", me),
            "th_a.jpg^th_a.jpg^me@example.com^UPLOAD_THUMB" },
        { "video thumb is a jpg of the base", P::uploadThumb("th_clip.mp4", "VIDEO", me),
            "clip.jpg^clip.jpg^me@example.com^UPLOAD_THUMB" },
        { "video base cut at the last dot", P::uploadThumb("my.clip.v2.mov", "VIDEO", me),
            "my.clip.v2.jpg^my.clip.v2.jpg^me@example.com^UPLOAD_THUMB" },
        { "video without extension", P::uploadThumb("clip", "VIDEO", me),
            "clip.jpg^clip.jpg^me@example.com^UPLOAD_THUMB" },
        { "voice has no thumb", P::uploadThumb("rec.m4a", "VOICE", me), "" },
        { "full file names the video itself", P::uploadAllFiles("th_clip.mp4", me),
            "clip.mp4^clip.mp4^me@example.com^UPLOAD_ALL_FILES" },
        { "full voice file", P::uploadAllFiles("rec.m4a", me),
            "rec.m4a^rec.m4a^me@example.com^UPLOAD_ALL_FILES" },
        { "package",
            P::uploadPackage("0C1D2E3F-0000-4000-8000-00000000ABCDtovraShareDB.sqlite", me),
            "0C1D2E3F-0000-4000-8000-00000000ABCDtovraShareDB.sqlite^"
            "0C1D2E3F-0000-4000-8000-00000000ABCDtovraShareDB.sqlite^me@example.com^UPLOAD" },
        { "package download from the sender", P::downloadSharedDb("pkg.sqlite", sender),
            "pkg.sqlite^pkg.sqlite^ann@example.com^DOWNLOAD_SHARED_DB" },
        { "picture thumb download as stored", P::thumbDownload("th_pic1.jpg", "PICTURE", sender),
            "th_pic1.jpg^th_pic1.jpg^ann@example.com^THUMB_DOWNLOAD" },
        { "video thumb download", P::thumbDownload("th_clip.mp4", "VIDEO", sender),
            "th_clip.jpg^th_clip.mp4^ann@example.com^THUMB_DOWNLOAD" },
        { "video thumb download of a bare name", P::thumbDownload("clip.mp4", "VIDEO", sender),
            "th_clip.jpg^clip.mp4^ann@example.com^THUMB_DOWNLOAD" },
        { "file has no thumb download", P::thumbDownload("doc.pdf", "FILE", sender), "" },
        // A "^" would shift every later field.
        { "caret in a name", P::uploadAllFiles("a^b.jpg", me), "" },
        { "caret in the owner", P::uploadAllFiles("a.jpg", "x^y"), "" },
        { "caret in a video name", P::uploadThumb("a^b.mp4", "VIDEO", me), "" },
        { "caret in a thumb download", P::thumbDownload("th_a^.jpg", "PICTURE", sender), "" },
        { "caret in a package name", P::downloadSharedDb("p^UPLOAD", sender), "" },
        { "empty owner", P::uploadPackage("pkg.sqlite", ""), "" },
        { "empty name", P::uploadAllFiles("", me), "" },
        { "name that is only th_", P::uploadAllFiles("th_", me), "" },
        { "video name that is only th_", P::uploadThumb("th_", "VIDEO", me), "" },
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row name
    // identifies the one that failed.
    for (const auto &c : cases)
        EXPECT_EQ(c.request, c.expected) << c.name;
}

// These texts are compared whole because they are constants with the same four-field layout as a
// built request, including the repeated middle fields.
TEST(FileTransferProtocolTest, CancelTextsAreFixed)
{
    EXPECT_EQ(QString(P::CANCEL_UPLOAD),
        QStringLiteral("AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD"));
    EXPECT_EQ(QString(P::CANCEL_DOWNLOAD),
        QStringLiteral("TovraServerFiles^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD"));
}

// The rows sit on both sides of each unit boundary. Kilobytes start at exactly 1024 bytes, but
// megabytes start only above 1024 * 1024, so that exact value still reads "1024 KB". Division
// drops the remainder: 2047 bytes give 1 KB, and one byte short of 5 MB gives 4 MB. Negative sizes
// count as zero.
TEST(FileTransferProtocolTest, SizePart)
{
    const struct
    {
        // Must be 64 bits wide: the 3072 MB row is 3221225472 bytes, beyond a 32-bit int. That row
        // casts its first factor so the multiplication is also done in 64 bits.
        qint64 bytes;
        const char *expected;
    } cases[] = {
        { 0, " (0 bytes)" },
        { 512, " (512 bytes)" },
        { 1023, " (1023 bytes)" },
        { 1024, " (1 KB)" },
        { 2047, " (1 KB)" },
        { 1024 * 1024, " (1024 KB)" },
        { 1024 * 1024 + 1, " (1 MB)" },
        { 5 * 1024 * 1024 - 1, " (4 MB)" },
        { qint64(3) * 1024 * 1024 * 1024, " (3072 MB)" },
        { -5, " (0 bytes)" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(P::sizePart(c.bytes), QString::fromUtf8(c.expected)) << c.bytes;
}

// One row of a reply table, filled by position. Trailing fields left out keep their defaults, so a
// short row also asserts that no percent, no id and no flag is reported. Inserting a field in the
// middle would shift the values of existing rows.
struct ReplyCase
{
    Caller caller;
    const char *text;
    Outcome outcome;
    // Empty differs from 0: "TRANSFER_PROGRESS^0" must give no percent, while
    // "TRANSFER_PROGRESS^0.4" must give 0.
    std::optional<int> percent = std::nullopt;
    // Empty when the reply carries no id at all, 0 when an upload was reported but its id could
    // not be read.
    std::optional<int> serverFileId = std::nullopt;
    bool thumbUploaded = false;
    bool skipped = false;
};

// Supplies readable text for failure messages.
const char *callerName(Caller c)
{
    // Without a default label, a compiler can warn when a new enumerator is not handled here.
    switch (c) {
    case Caller::AttachmentUpload:
        return "attachment upload";
    case Caller::PackageUpload:
        return "package upload";
    case Caller::PackageDownload:
        return "package download";
    case Caller::ThumbnailDownload:
        return "thumbnail download";
    }
    return "?";
}

// Classifies each row's text for its caller and compares all five parts of the reply, so an
// unexpected extra value fails as well as a missing one.
void expectReplies(std::initializer_list<ReplyCase> cases)
{
    for (const ReplyCase &c : cases) {
        const P::Reply r = P::classify(c.caller, QString::fromUtf8(c.text));
        // Several rows share a text across callers, so the message needs both the caller and the
        // text to point to one row.
        const std::string where = std::string(callerName(c.caller)) + " \"" + c.text + "\"";
        EXPECT_EQ(r.outcome, c.outcome) << where;
        EXPECT_EQ(r.percent, c.percent) << where;
        EXPECT_EQ(r.serverFileId, c.serverFileId) << where;
        EXPECT_EQ(r.thumbUploaded, c.thumbUploaded) << where;
        EXPECT_EQ(r.skipped, c.skipped) << where;
    }
}

TEST(FileTransferProtocolTest, AttachmentUploadReplies)
{
    constexpr Caller A = Caller::AttachmentUpload;
    expectReplies({
        { A, "THUMB_UPLOADED", Outcome::Done, {}, {}, true },
        { A, "FILE_UPLOADED^4711", Outcome::Done, {}, 4711 },
        { A, "FILE_UPLOADED^ 12 ", Outcome::Done, {}, 12 },
        { A, "FILE_UPLOADED^x", Outcome::Done, {}, 0 },
        { A, "FILE_UPLOADED^12.5", Outcome::Done, {}, 0 },
        { A, "FILE_UPLOADED^99999999999", Outcome::Done, {}, 0 },
        { A, "FILE_UPLOADED", Outcome::Done, {}, 0 },
        // "ERROR" is tested first, whatever else the text holds.
        { A, "FILE_UPLOADED^ERROR", Outcome::Repeat },
        { A, "S3 ERROR: timeout", Outcome::Repeat },
        { A, "TRANSFER_PROGRESS^ERROR", Outcome::Repeat },
        { A, "NO_INTERNET_CONNECTION", Outcome::NoConnection },
        { A, "ABORT_SUCCESSFUL", Outcome::Aborted },
        { A, "TRANSFER_PROGRESS^0", Outcome::Progress },
        { A, "TRANSFER_PROGRESS^57", Outcome::Progress, 57 },
        { A, "TRANSFER_PROGRESS^57.9", Outcome::Progress, 57 },
        { A, "TRANSFER_PROGRESS^100", Outcome::Progress, 100 },
        { A, "TRANSFER_PROGRESS^0.4", Outcome::Progress, 0 },
        { A, "TRANSFER_PROGRESS^abc", Outcome::Progress },
        { A, "TRANSFER_PROGRESS", Outcome::Progress },
        { A, "SERVICE_NOT_AVAILABLE", Outcome::Failed },
        { A, "NO_GOOGLE_PLAY_SERVICES", Outcome::Failed },
        // Any other text ends the request without an id.
        { A, "OK", Outcome::Done },
        { A, "", Outcome::Done },
    });
}

// Here "THUMB_UPLOADED" asks for a repeat, though it finishes an attachment upload. Unrecognised
// text, even an empty one, means completed, and "FILE_UPLOADED^3" yields no id for this caller.
TEST(FileTransferProtocolTest, PackageUploadReplies)
{
    constexpr Caller U = Caller::PackageUpload;
    expectReplies({
        { U, "THUMB_UPLOADED", Outcome::Repeat },
        { U, "UPLOAD ERROR", Outcome::Repeat },
        { U, "NO_INTERNET_CONNECTION", Outcome::NoConnection },
        { U, "SERVICE_NOT_AVAILABLE", Outcome::Failed },
        { U, "NO_GOOGLE_PLAY_SERVICES", Outcome::Failed },
        // Neither a progress report nor an abort is the end of the upload.
        { U, "TRANSFER_PROGRESS^100", Outcome::Progress, 100 },
        { U, "TRANSFER_PROGRESS^0", Outcome::Progress },
        { U, "ABORT_SUCCESSFUL", Outcome::Aborted },
        { U, "UPLOADED", Outcome::Completed },
        { U, "FILE_UPLOADED^3", Outcome::Completed },
        { U, "", Outcome::Completed },
    });
}

// An error ends a package download as failed, where both upload callers would repeat.
TEST(FileTransferProtocolTest, PackageDownloadReplies)
{
    constexpr Caller D = Caller::PackageDownload;
    expectReplies({
        { D, "NO_INTERNET_CONNECTION", Outcome::NoConnection },
        { D, "ERROR", Outcome::Failed },
        { D, "DOWNLOAD ERROR: no such key", Outcome::Failed },
        { D, "SERVICE_NOT_AVAILABLE", Outcome::Failed },
        { D, "NO_GOOGLE_PLAY_SERVICES", Outcome::Failed },
        { D, "TRANSFER_PROGRESS^100", Outcome::Progress, 100 },
        { D, "TRANSFER_PROGRESS^42.2", Outcome::Progress, 42 },
        { D, "ABORT_SUCCESSFUL", Outcome::Aborted },
        { D, "DOWNLOADED", Outcome::Completed },
        { D, "THUMB_UPLOADED", Outcome::Completed },
    });
}

// Success needs the exact text: "THUMB_DOWNLOAD" is done, while "THUMB_DOWNLOADED" falls through
// to another attempt. A lost connection also lands there instead of giving NoConnection. A
// passed-over thumbnail shares the Done outcome with a real success, so only the skipped flag, the
// last value in those rows, tells them apart.
TEST(FileTransferProtocolTest, ThumbnailDownloadReplies)
{
    constexpr Caller T = Caller::ThumbnailDownload;
    expectReplies({
        { T, "THUMB_DOWNLOAD", Outcome::Done },
        // An error is tested before the abort and the progress: the
        // thumbnail is passed over.
        { T, "THUMB_DOWNLOAD ERROR", Outcome::Done, {}, {}, false, true },
        { T, "ERROR", Outcome::Done, {}, {}, false, true },
        { T, "TRANSFER_PROGRESS^ERROR", Outcome::Done, {}, {}, false, true },
        { T, "ABORT_SUCCESSFUL", Outcome::Aborted },
        { T, "TRANSFER_PROGRESS^0", Outcome::Progress },
        { T, "TRANSFER_PROGRESS^57.9", Outcome::Progress, 57 },
        { T, "TRANSFER_PROGRESS^100", Outcome::Progress, 100 },
        { T, "SERVICE_NOT_AVAILABLE", Outcome::Failed },
        { T, "NO_GOOGLE_PLAY_SERVICES", Outcome::Failed },
        // Anything else asks for the same thumbnail again.
        { T, "THUMB_DOWNLOADED", Outcome::Again },
        { T, "NO_INTERNET_CONNECTION", Outcome::Again },
        { T, "", Outcome::Again },
    });
}

} // namespace
