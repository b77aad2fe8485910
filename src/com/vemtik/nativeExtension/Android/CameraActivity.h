#pragma once

#include "com/vemtik/nativeExtension/Android/CameraEvent.h"
#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "events/EventDispatcher.h"
#include "native/NativeCalls.h"

#include <QStringList>
#include <optional>

// Camera capture, file picking, starting another app, and playback, over the
// one "Camera" context. A capture or pick is answered by one notice: the
// wrapper is subscribed from the request to that notice, whatever its code,
// and only "ITEM_CAPTURED" is dispatched.
class CameraActivity : public NativeServiceWrapper, public EventDispatcher<CameraEvent>
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::Camera::Context;

    // Request kinds: the note editor's (second field "CAPTURE") ...
    static constexpr QLatin1StringView PICTURE { "PICTURE" };
    static constexpr QLatin1StringView VIDEO { "VIDEO" };
    static constexpr QLatin1StringView ATTACH_PICTURE { "ATTACH_PICTURE" };
    static constexpr QLatin1StringView ATTACH_VIDEO { "ATTACH_VIDEO" };
    static constexpr QLatin1StringView ATTACH_AUDIO { "ATTACH_AUDIO" };
    static constexpr QLatin1StringView ATTACH_FILE { "ATTACH_FILE" };
    static constexpr QLatin1StringView CAPTURE { "CAPTURE" };
    // ... the chat's and the profile picture's (the kind repeated) ...
    static constexpr QLatin1StringView ATTACH_PICTURE_CHAT { "ATTACH_PICTURE_CHAT" };
    static constexpr QLatin1StringView ATTACH_VIDEO_CHAT { "ATTACH_VIDEO_CHAT" };
    static constexpr QLatin1StringView ATTACH_AUDIO_CHAT { "ATTACH_AUDIO_CHAT" };
    static constexpr QLatin1StringView ATTACH_FILE_CHAT { "ATTACH_FILE_CHAT" };
    static constexpr QLatin1StringView ATTACH_CHAT_WALLPAPER { "ATTACH_CHAT_WALLPAPER" };
    static constexpr QLatin1StringView ATTACH_PROFILE_PIC { "ATTACH_PROFILE_PIC" };
    // ... and the voice assistant's (the app's name second).
    static constexpr QLatin1StringView APP_LAUNCH { "APP_LAUNCH" };
    // The native side names the file.
    static constexpr QLatin1StringView NativeFileName { "FN" };

    // Answer texts.
    static constexpr QLatin1StringView NOT_CAPTURED { "NOT_CAPTURED" };
    static constexpr QLatin1StringView SizeExceeded { "SizeExceeded" };

    explicit CameraActivity(QObject *parent = nullptr);

    // Whether the device has a camera; answered at once.
    bool isSupported() const;

    // Text of captureRequest().
    void captureFromCamera(const QString &text);
    void captureFromAttachment(const QString &text);
    // A file of the media folder in the system player; nothing answers.
    void playAudio(const QString &fileName);
    void playVideo(const QString &fileName);

    // The four fields of a capture or pick: kind, second field, file name
    // wanted, the open note's size in bytes (0 outside the note editor). The
    // second field may carry an app name the user spoke, so a "^" in it is
    // kept from splitting it.
    static QString captureRequest(const QString &kind, const QString &second,
        const QString &fileName = NativeFileName, qint64 noteSize = 0);

    // The "@" fields of an "ITEM_CAPTURED" text, the kind first; none when
    // nothing was captured or the text has fewer than minFields fields, so a
    // screen never reads a field that is not there.
    static std::optional<QStringList> capturedFields(const QString &data, qsizetype minFields = 1);
    // The item exceeded the size limit and was not kept.
    static bool isSizeExceeded(const QString &data);

protected:
    void handleStatus(const QString &code, const QString &level) override;

private:
    void request(const QString &function, const QString &text);
};
