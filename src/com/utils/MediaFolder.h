#pragma once

#include <QString>

// The rules of the media folder and its thumbnails, followed by everything
// that reads, shows, plays or deletes a note's files.
//
// The media folder is "tovra" on the external storage root, else "tovra" in
// the application storage directory; a file is looked for in that order.
// Thumbnails live in "thumbnails" in the application storage directory.
//
// Every file name here comes from a row (shared packages and the sync fill
// them), so a name is used only when it is one safe base name and the file
// resolves directly inside its folder; anything else is refused (empty path,
// nothing deleted).
class MediaFolder
{
public:
    MediaFolder() = delete;

    static constexpr QLatin1StringView THUMBNAIL_FOLDER { "thumbnails" };
    static constexpr QLatin1StringView THUMBNAIL_PREFIX { "th_" };
    // The packaged sample notes' pictures: "assets/Images/samples/" of the
    // app's own package, its resources, wherever the program was started.
    static constexpr QLatin1StringView SAMPLE_FOLDER { ":/assets/Images/samples" };
    // A sample picture's path in that folder.
    static QString samplePath(const QString &name);

    // Where new media files go (see StorageLocations::mediaFolder).
    static QString folder();
    // Empty when the platform names no application storage directory.
    static QString thumbnailFolder();

    // --- Names ---
    // "th_" + the picture's file name.
    static QString pictureThumbnailName(const QString &name);
    // "th_" + the name up to its last "." + ".jpg"; also the thumbnail looked
    // for beside any other non-picture file.
    static QString videoThumbnailName(const QString &name);
    // A camera picture is stored as base + ".jpg"; its row names the
    // thumbnail, "th_" + base + ".jpg".
    static QString cameraPictureRowName(const QString &base);
    // The media file a row's FileName stands for: without a leading "th_".
    static QString mediaNameOf(const QString &rowFileName);
    // The date and time in the titles of camera items and recordings
    // ("PICTURE_", "VIDEO_", "AUDIO_" + this + extension): the clock's local
    // time now as "yyyy-MM-dd_HH-mm-ss", free of "/" and ":" so a title can
    // also serve as a file name.
    static QString titleTime();

    // --- Safe names and lookup ---
    // One plain base name: not empty, not "." or "..", no "/", "\\", "..",
    // NUL or control character.
    static bool isSafeName(const QString &name);
    // The existing file of that name directly inside the folder (a link that
    // leads elsewhere does not count); else empty.
    static QString existingFileIn(const QString &folder, const QString &name);
    // The media file: external folder first, then the internal one.
    static QString find(const QString &name);
    static QString findThumbnail(const QString &thumbnailName);
    // Where a file of that name is to be written in the media folder; empty
    // for an unsafe name. Nothing is created.
    static QString pathForNew(const QString &name);

    // --- Deletion ---
    // Which thumbnail goes with a deleted media file.
    enum class Thumbnail {
        None, // audio and other files of a single item
        Picture, // "th_" + name
        Video, // "th_" + stem + ".jpg"
        Either, // a note's file: the picture form when it exists, else the video form
    };
    // Deletes the media file (external first, else internal) and, only when
    // it was there and is gone, its thumbnail. True when the media file was
    // deleted.
    static bool remove(const QString &name, Thumbnail thumbnail);
    // A note item's file by its row's FileName (camera pictures carry the
    // thumbnail's name), with whichever thumbnail exists.
    static bool removeRowFile(const QString &rowFileName);
};
