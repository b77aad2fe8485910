#pragma once

#include <QString>

class ToastMessage;
class VoiceInput;

// The one way the app shows short notices and reads a text aloud, over a
// ToastMessage and a VoiceInput of its own, made on first use.
class ToastNotification
{
public:
    ToastNotification() = delete;

    static void ShowToastMessage(const QString &text);
    static void ClearNotification(const QString &kind);
    static void ShutdownS3TransferManager();
    // The buddies' e-mail addresses joined by "^".
    static void DownloadFriendsProfilePics(const QString &emails);
    // Speaks the text when the device has speech services; otherwise nothing.
    static void ReadMessage(const QString &text);

private:
    static ToastMessage &toast();
    static VoiceInput &voice();
};
