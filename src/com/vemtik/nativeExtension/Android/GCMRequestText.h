#pragma once

#include <QString>
#include <QStringList>

// The three layouts of the request texts GCM sends. Fields go out as given:
// a field that carries text the user typed (a name, a message, a subject)
// must be passed through CaretCodec::userField() by the caller, and list
// items through CaretCodec::userListItem(), since the extension reads the
// fields by position.
class GCMRequestText
{
public:
    // The value of a position that carries nothing.
    static constexpr QLatin1StringView Nothing { "0" };

    // File transfer actions (layout 3).
    static constexpr QLatin1StringView UPLOAD { "UPLOAD" };
    static constexpr QLatin1StringView UPLOAD_THUMB { "UPLOAD_THUMB" };
    static constexpr QLatin1StringView UPLOAD_ALL_FILES { "UPLOAD_ALL_FILES" };
    static constexpr QLatin1StringView UPLOAD_PROFILE_PIC { "UPLOAD_PROFILE_PIC" };
    static constexpr QLatin1StringView UPLOAD_GROUP_PROFILE_PIC { "UPLOAD_GROUP_PROFILE_PIC" };
    static constexpr QLatin1StringView DOWNLOAD { "DOWNLOAD" };
    static constexpr QLatin1StringView THUMB_DOWNLOAD { "THUMB_DOWNLOAD" };
    static constexpr QLatin1StringView DOWNLOAD_SHARED_DB { "DOWNLOAD_SHARED_DB" };
    static constexpr QLatin1StringView DOWNLOAD_SERVER_FILES { "DOWNLOAD_SERVER_FILES" };
    static constexpr QLatin1StringView CANCEL_S3_UPLOAD { "CANCEL_S3_UPLOAD" };
    static constexpr QLatin1StringView CANCEL_S3_DOWNLOAD { "CANCEL_S3_DOWNLOAD" };
    // Owner fields of layout 3 that are not an e-mail address.
    static constexpr QLatin1StringView ServerFilesFolder { "TovraServerFiles" };
    static constexpr QLatin1StringView ChatThumbnailOwner { "FN" };

    // Layout 1, for RegisterGCM and GroupMessage: the command word, then its fields.
    static QString verbFirst(const QString &verb, const QStringList &fields);
    // Layout 1 for a command that carries a single value: the value fills
    // three fields.
    static QString verbFirstSingleValue(const QString &verb, const QString &value);

    // Layout 2, for SendMessage: positions 1 to 8 (missing ones are "0"),
    // the message type as the ninth field, then the extra fields of file
    // messages (the file size, and in chats the recipient's name).
    static QString message(
        const QStringList &positions, const QString &type, const QStringList &extra = {});

    // Layout 3, for FileTransfer: the action word last.
    static QString fileTransfer(const QString &localName, const QString &remoteName,
        const QString &ownerOrFolder, const QString &action);
};
