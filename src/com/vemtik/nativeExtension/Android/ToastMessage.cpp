#include "com/vemtik/nativeExtension/Android/ToastMessage.h"

ToastMessage::ToastMessage(QObject *parent)
    : NativeServiceWrapper(ContextType, QString(), parent)
{
    context();
}

void ToastMessage::ShowToastMessage(const QString &text)
{
    callNative(QStringLiteral("showToastMessage"), { text });
}

void ToastMessage::ClearNotification(const QString &kind)
{
    callNative(QStringLiteral("clearNotification"), { kind });
}

void ToastMessage::ShutdownS3TransferManager()
{
    callNative(QStringLiteral("shutdownS3TransferManager"));
}

void ToastMessage::DownloadAllFriendsProfilePic(const QString &emails)
{
    callNative(QStringLiteral("downloadAllFriendsProfilePic"), { emails });
}
