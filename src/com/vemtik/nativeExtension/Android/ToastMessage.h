#pragma once

#include "com/vemtik/nativeExtension/Android/NativeServiceWrapper.h"
#include "native/NativeCalls.h"

// Short notices, system notifications and the native file-transfer service,
// over the one "ToastMessage" context. Nothing answers.
class ToastMessage : public NativeServiceWrapper
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView ContextType = NativeCalls::ToastMessage::Context;
    // Not shown: takes down the notice on screen.
    static constexpr QLatin1StringView HIDE_DOUBLE_TAP_MSG
        = NativeCalls::ToastMessage::HIDE_DOUBLE_TAP_MSG;

    // Notification kinds of ClearNotification().
    static constexpr QLatin1StringView CONTACT_REQUEST { "CONTACT_REQUEST" };
    static constexpr QLatin1StringView CONTACT_REQUEST_ACCEPTED { "CONTACT_REQUEST_ACCEPTED" };
    static constexpr QLatin1StringView CONTACT_UNFRIEND { "CONTACT_UNFRIEND" };
    static constexpr QLatin1StringView MESSAGE { "MESSAGE" };
    static constexpr QLatin1StringView SHARED_NOTE { "SHARED_NOTE" };
    static constexpr QLatin1StringView GROUP_MESSAGE { "GROUP_MESSAGE" };
    static constexpr QLatin1StringView NEW_USER_ADDED_TO_GROUP { "NEW_USER_ADDED_TO_GROUP" };

    explicit ToastMessage(QObject *parent = nullptr);

    void ShowToastMessage(const QString &text);
    // Removes the system notifications of one kind.
    void ClearNotification(const QString &kind);
    // Stops the native file-transfer service.
    void ShutdownS3TransferManager();
    // The buddies' e-mail addresses joined by "^"; the native side fetches
    // their profile pictures.
    void DownloadAllFriendsProfilePic(const QString &emails);
};
