#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariant>
#include <optional>

// The file transfers of shared notes: the request texts sent through
// GCM::FileTransfer and how each caller reads the replies. Replies carry no
// request id, so every caller tests the same words in its own fixed order;
// the order is part of the exchange. Pure: nothing here sends or listens.
class FileTransferProtocol
{
public:
    // Reply words.
    static constexpr QLatin1StringView THUMB_UPLOADED { "THUMB_UPLOADED" };
    static constexpr QLatin1StringView FILE_UPLOADED { "FILE_UPLOADED" };
    static constexpr QLatin1StringView THUMB_DOWNLOAD { "THUMB_DOWNLOAD" };
    static constexpr QLatin1StringView ABORT_SUCCESSFUL { "ABORT_SUCCESSFUL" };

    // The two fixed cancel requests.
    static constexpr QLatin1StringView CANCEL_UPLOAD {
        "AbortUpload^TovraServerFiles^TovraServerFiles^CANCEL_S3_UPLOAD"
    };
    static constexpr QLatin1StringView CANCEL_DOWNLOAD {
        "TovraServerFiles^TovraServerFiles^TovraServerFiles^CANCEL_S3_DOWNLOAD"
    };

    // Attachment types whose files travel.
    static constexpr QLatin1StringView PICTURE { "PICTURE" };
    static constexpr QLatin1StringView VIDEO { "VIDEO" };
    static constexpr QLatin1StringView VOICE { "VOICE" };
    static constexpr QLatin1StringView FILE { "FILE" };

    // --- Names ---
    // The name with its first "th_" removed (wherever it stands).
    static QString withoutThumbPrefix(const QString &fileName);
    // A video's thumbnail as uploaded: withoutThumbPrefix, cut before its
    // last "." (none: kept whole), then ".jpg". "th_clip.mp4" gives "clip.jpg".
    static QString videoThumbUploadName(const QString &fileName);
    // A video's thumbnail as downloaded and kept: "th_" + videoThumbUploadName.
    static QString videoThumbDownloadName(const QString &fileName);

    // --- Requests: local^remote^folder^action ---
    // Every request text is built through GCMRequestText::fileTransfer. A
    // request is empty (nothing to send) when a field is empty or holds "^",
    // which would shift the fields.
    // "UPLOAD_THUMB": a picture's name without "th_", a video's upload name.
    static QString uploadThumb(
        const QString &fileName, const QString &attachmentType, const QString &owner);
    // "UPLOAD_ALL_FILES" with the name without "th_" in both name fields.
    static QString uploadAllFiles(const QString &fileName, const QString &owner);
    // "UPLOAD" of a package under its name.
    static QString uploadPackage(const QString &packageName, const QString &owner);
    // "DOWNLOAD_SHARED_DB" of a package from the sender's folder.
    static QString downloadSharedDb(const QString &packageName, const QString &sender);
    // "THUMB_DOWNLOAD": a picture's FileName in both fields; a video's
    // download thumbnail name, then its FileName.
    static QString thumbDownload(
        const QString &fileName, const QString &attachmentType, const QString &sender);

    // "n MB", "n KB" or "n bytes" of a file size, fractions cut: MB above
    // 1024 × 1024 bytes, KB from 1024 bytes. What chat shows of a file's size.
    static QString sizeText(qint64 bytes);
    // The same in brackets after a blank: " (n MB)".
    static QString sizePart(qint64 bytes);
    // A size or server file id handed to a transfer pop-up: 0 unless it is a
    // whole number that fits 32 bits.
    static qint32 int32Field(const QVariant &value);

    // --- Replies ---
    enum class Caller {
        AttachmentUpload, // UPLOAD_THUMB / UPLOAD_ALL_FILES
        PackageUpload, // UPLOAD (the caller tests its cancel flag first)
        PackageDownload, // DOWNLOAD_SHARED_DB, first fetch or the merge's re-fetch
        ThumbnailDownload, // THUMB_DOWNLOAD of the merge
    };

    enum class Outcome {
        Progress, // a percentage to show (or none: "TRANSFER_PROGRESS^0"); keep waiting
        Repeat, // send the same request again (an "ERROR"; the package's "THUMB_UPLOADED")
        NoConnection, // "NO_INTERNET_CONNECTION"
        Aborted, // "ABORT_SUCCESSFUL"
        Failed, // the transfer failed for good ("SERVICE_NOT_AVAILABLE", "NO_GOOGLE_PLAY_SERVICES";
                // a download's "ERROR")
        Done, // an attachment request done ("THUMB_UPLOADED", "FILE_UPLOADED^id", other); a
              // thumbnail done or skipped
        Completed, // UPLOAD / DOWNLOAD_SHARED_DB completed
        Again, // a thumbnail reply no case names: ask for the same one again
    };

    struct Reply
    {
        Outcome outcome = Outcome::Again;
        // Progress: the whole percentage worth showing.
        std::optional<int> percent;
        // Done after "THUMB_UPLOADED".
        bool thumbUploaded = false;
        // Done after "FILE_UPLOADED^n": n read as an integer (not a number: 0).
        std::optional<int> serverFileId;
        // ThumbnailDownload Done by an "ERROR": the thumbnail is skipped.
        bool skipped = false;
    };

    static Reply classify(Caller caller, const QString &text);
};
