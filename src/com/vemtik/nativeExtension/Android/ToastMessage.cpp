/*
 * Passes each request straight to the native side over the context opened at construction. No
 * method here subscribes or returns the call's result, so callers are not told how a request
 * ended.
 */
#include "com/vemtik/nativeExtension/Android/ToastMessage.h"

ToastMessage::ToastMessage(QObject *parent)
    : NativeServiceWrapper(ContextType, QString(), parent)
{
    context();
}

void ToastMessage::ShowToastMessage(const QString &text)
{
    callNative(NativeCalls::ToastMessage::showToastMessage, { text });
}

void ToastMessage::ClearNotification(const QString &kind)
{
    callNative(NativeCalls::ToastMessage::clearNotification, { kind });
}

void ToastMessage::ShutdownS3TransferManager()
{
    callNative(NativeCalls::ToastMessage::shutdownS3TransferManager);
}

void ToastMessage::DownloadAllFriendsProfilePic(const QString &emails)
{
    callNative(NativeCalls::ToastMessage::downloadAllFriendsProfilePic, { emails });
}
