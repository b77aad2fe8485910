#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// A user's profile picture, known by its file name: the file of that name in
// the thumbnails folder is its cached copy; a picture missing there is
// fetched once from the picture server and cached as a JPEG of quality 100.
//
// Every name here comes from outside (the profile record, buddy rows, the
// picker's answer), so a name counts only as one safe base name (safeName);
// any other name shows the default picture and is never fetched, cached or
// sent.
class ProfilePicture
{
public:
    ProfilePicture() = delete;

    static constexpr QLatin1StringView PICK_PREFIX { "temp_" };
    static constexpr QLatin1StringView PICK_ACTION { "ATTACH_PROFILE_PIC" };
    static constexpr QLatin1StringView NOT_CAPTURED { "NOT_CAPTURED" };
    static constexpr int JpegQuality = 100;
    // Longest name a folder takes, "temp_" included for a picked picture.
    static constexpr qsizetype MaxNameLength = 250;
    static constexpr qint64 DefaultByteLimit = 8 * 1024 * 1024;
    static constexpr int DefaultTimeLimitMs = 20000;

    // Stored: a name that is only shown (a buddy's row). Sent: a name that
    // also travels in a caret-joined request, where a "^" would split a
    // field.
    enum class Use { Stored, Sent };

    // The name itself when it is one base name that stays in its folder: not
    // empty, not "." or "..", no "/", "\\", NUL or control character, at most
    // MaxNameLength characters, and no "^" for a name that is sent. Else
    // empty.
    static QString safeName(const QString &name, Use use = Use::Stored);

    // thumbnails/<name> in the application storage directory (also when no
    // file is there yet); empty for a bad name.
    static QString cachePath(const QString &name);
    // The cached file when it is there (a link out of the folder does not
    // count); else empty.
    static QString cachedFile(const QString &name);
    // The picker's "temp_" + name in the media folder (external first) when
    // it is there; else empty.
    static QString pickedFile(const QString &name);
    // The picture server's address of the name, percent-encoded; empty for a
    // bad name or a server setting that makes no valid address.
    static QUrl serverUrl(const QString &name);

    // The picker's request for the signed-in address: "ATTACH_PROFILE_PIC^
    // ATTACH_PROFILE_PIC^" + the part before the first "@" + "^0"; a "^" of
    // the address cannot split it.
    static QString pickRequest(const QString &emailId);
    // The picked name of the picker's answer: the second "@" piece of an
    // answer holding "@", when it is a safe name that can be sent; else
    // empty ("NOT_CAPTURED" and every other answer).
    static QString pickedName(const QString &answer);

    // After a save: the picked "temp_" file becomes the cached picture of
    // the name, replacing the one there. False, and nothing moved, for a bad
    // name or no picked file.
    static bool adoptPicked(const QString &name);
    // After Cancel: the picked "temp_" file is deleted. False when there was
    // none (or a bad name).
    static bool discardPicked(const QString &name);

    // Both connection flags of AppModel false.
    static bool isOffline();
    static QImage defaultPicture();

    enum class Origin {
        Cached, // the file in thumbnails
        Fetched, // downloaded now, and cached
        Default, // a bad name, offline, or the download failed
    };
    struct Shown
    {
        Origin origin = Origin::Default;
        QImage image;
        // The cached file (Cached, and Fetched when it could be written);
        // else empty.
        QString file;
    };
    using Done = std::function<void(const Shown &)>;

    // The picture of a name, given to done exactly once: before show()
    // returns for a cached file, offline or a bad name; after the download
    // otherwise. A name already being downloaded starts no second download:
    // its waiting callers all get the one result. Nothing is called once
    // receiver is gone.
    static void show(const QString &name, QObject *receiver, Done done);

    // Downloads running now (for tests and the screen's lock).
    static int fetchesInFlight();
    // For downloads started from now on; a value <= 0 brings back the
    // default.
    static void setLimits(qint64 byteLimit, int timeLimitMs);
};
