#pragma once

#include <QString>

// How a desktop answers the pick requests of the note editor
// ("ATTACH_PICTURE", "ATTACH_VIDEO", "ATTACH_AUDIO", "ATTACH_FILE") and of the
// chat ("ATTACH_PICTURE_CHAT", "ATTACH_VIDEO_CHAT", "ATTACH_AUDIO_CHAT",
// "ATTACH_FILE_CHAT", "ATTACH_CHAT_WALLPAPER"): the file the user chose is
// copied into the media folder under a new name that keeps its extension, a
// picture gets its "th_" thumbnail, and the answer is the seven "@" fields a
// phone's camera context sends:
//
//   word @ picked base name @ extension @ "/" stored name @ "" @ new total @ size
//
// A chat's answer word is its request word, and its new total is the file's
// size (the request's total is 0). A file that would take the note past its
// limit, or a chat file over 25 MiB, is not copied and the third field reads
// "SizeExceeded"; nothing chosen, a file that cannot be read or copied, and
// requests of other screens are answered "NOT_CAPTURED".
//
// The profile's and a group's picture ("ATTACH_PROFILE_PIC", the request's
// third field the name wanted) is stored as a JPEG, "temp_" + that name +
// ".jpg", and the answer's second field is the name with ".jpg"; a file that
// is no picture, or a name that is no plain base name, is "NOT_CAPTURED".
class DesktopAttachmentPick
{
public:
    DesktopAttachmentPick() = delete;

    static constexpr qint64 NOTE_SIZE_LIMIT = 104857600;
    static constexpr qint64 CHAT_SIZE_LIMIT = 25 * 1048576;
    // Longest side of a picture's thumbnail.
    static constexpr int THUMBNAIL_SIZE = 240;
    // Longest side of a profile or group picture.
    static constexpr int PROFILE_PICTURE_SIZE = 1024;

    // The answer to the request for the chosen file ("" when none was
    // chosen). The folders are created when missing.
    static QString answer(const QString &request, const QString &chosenPath,
        const QString &mediaFolder, const QString &thumbnailFolder);

    // The reply word of a pick kind served here; "" for other kinds.
    static QString replyWord(const QString &requestKind);
    // Caption and name filter of the file dialog for the kind.
    static QString caption(const QString &requestKind);
    static QString nameFilter(const QString &requestKind);
};
