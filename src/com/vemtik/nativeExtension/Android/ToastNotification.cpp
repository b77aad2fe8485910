/*
 * Forwards static calls to one ToastMessage and one VoiceInput, each held in a function-local slot
 * and created by the first call that needs it. Creating a wrapper also opens its native context.
 */
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include "com/vemtik/nativeExtension/Android/ToastMessage.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Owned by the application object, so they go with it; made again should a
// later application need them.
template <typename Wrapper> Wrapper &ownWrapper(QPointer<Wrapper> &slot)
{
    // The QPointer becomes null once the application object has deleted the wrapper, so a later
    // call builds a new one rather than following a dangling pointer.
    if (!slot)
        slot = new Wrapper(QCoreApplication::instance());
    return *slot;
}

} // namespace

void ToastNotification::ShowToastMessage(const QString &text)
{
    toast().ShowToastMessage(text);
}

void ToastNotification::ClearNotification(const QString &kind)
{
    toast().ClearNotification(kind);
}

void ToastNotification::ShutdownS3TransferManager()
{
    toast().ShutdownS3TransferManager();
}

void ToastNotification::DownloadFriendsProfilePics(const QString &emails)
{
    toast().DownloadAllFriendsProfilePic(emails);
}

void ToastNotification::ReadMessage(const QString &text)
{
    // Even the support query needs the wrapper, so asking creates it.
    VoiceInput &v = voice();
    if (v.isSupported())
        v.readMessage(text);
}

ToastMessage &ToastNotification::toast()
{
    static QPointer<ToastMessage> wrapper;
    return ownWrapper(wrapper);
}

VoiceInput &ToastNotification::voice()
{
    static QPointer<VoiceInput> wrapper;
    return ownWrapper(wrapper);
}
