#pragma once

#include "native/DesktopAlarmService.h"
#include "native/DesktopPlaceService.h"
#include "native/DesktopServerChannel.h"
#include "native/DesktopVoiceService.h"
#include "native/NativeBridge.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

// The native layer on a desktop: serves what a desktop can and answers the
// rest the way a phone without that service would. It dispatches by the
// names of NativeCalls, the table the wrappers call by: a call listed there
// as needing nothing on a desktop, or as not on a desktop, is accepted in
// silence; any other call it has no handler for is logged once per context
// and function.
//
// - Toasts are shown by the window (toastRequested).
// - Files of the media folder open in the desktop's default application.
// - "setAlarm" hands ADBAlerts to the desktop alarm service; its rings come
//   out as notices for the window (alarmNotice). startServices() has it read
//   the table at the app's start too.
// - The device description comes from the operating system.
// - The push context ("GCM") talks to the loopback server through
//   DesktopServerChannel: requests get one final answer each, pushed texts
//   arrive as "RETRIEVE_NOTE" on the current push context and their notices
//   go to the window (noticeArrived); file transfers, the address book and
//   the buddies' pictures are served on the desktop too. Without a link to
//   the server every request and transfer is answered
//   "NO_INTERNET_CONNECTION" (see DesktopServerChannel), save the launch
//   report, which awaits nothing.
// - "VoiceInput" listens and speaks through DesktopVoiceService; its notices
//   arrive on the type's current "VoiceInput" context.
// - "getLocation" finds and registers the current place through
//   DesktopPlaceService, from the desktop's position source.
// - There is no camera, address look-up or web look-up: camera captures are
//   answered "NOT_CAPTURED", look-ups with no results and no address, and the
//   camera's support query says no.
// - The note editor's, the chat's and the profile and group pictures' picks
//   open a file chooser; the chosen file is copied into the media folder
//   (see DesktopAttachmentPick). Answers are posted, as the phone's
//   extension sends them from its own threads, never inside the call.
// - Vibration and mailing a note are not on a desktop: accepted, nothing
//   happens.
class DesktopNativeBridge : public NativeBridge
{
    Q_OBJECT
public:
    DesktopNativeBridge();

    // What runs by itself from the app's start, once its databases are in
    // place: the alarm service reads the hand-off table the last run left,
    // so an alarm that came due while the app was closed rings (late) before
    // the app's first alarm refresh. Nothing while there is no alert
    // database yet.
    void startServices();

    // Whether a handler of this layer serves the call.
    bool serves(const QString &context, const QString &function) const;

    // Where the app keeps its media files; file names given to openFile,
    // playAudio and playVideo are looked up inside it. The storage's media
    // folder, looked up at each call, unless one was set.
    QString mediaFolder() const;
    void setMediaFolder(const QString &folder)
    {
        m_mediaFolder = folder;
        m_channel.setMediaFolder(folder);
    }

    // Where picture thumbnails go: "thumbnails" in the application storage
    // directory, unless one was set.
    QString thumbnailFolder() const;
    void setThumbnailFolder(const QString &folder);

    // The application storage directory the push channel and its alert
    // database belong to, unless one was set (several installs in one
    // process each set their own).
    void setStorageFolder(const QString &folder) { m_channel.setStorageFolder(folder); }
    // Where "GetAllContactEmails" reads the address book; the configuration
    // folder's contacts.vcf unless one was set.
    QString addressBookPath() const;
    void setAddressBookPath(const QString &path) { m_addressBook = path; }

    DesktopServerChannel &serverChannel() { return m_channel; }

    // Asks the user for a file for a pick request of that kind; "" when none
    // was chosen. Tests put their own in place of the file dialog.
    using FileChooser = std::function<QString(const QString &requestKind)>;
    // Empty: the desktop's file dialog.
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    DesktopAlarmService &alarmService() { return m_alarms; }
    // The app hands it its main database once that is open.
    DesktopPlaceService &places() { return m_places; }
    // Tests give its recogniser a microphone and its synthesiser a sink.
    DesktopVoiceService &voiceService() { return m_voice; }

    // What "getDeviceInfo" answers.
    static QString deviceDescription();

    // A click on a notice of the strip: its text reaches the app as a pushed
    // text on the current push context.
    void tapNotice(const QString &tapText);

Q_SIGNALS:
    // The window shows the text for a short while; "" takes it down.
    void toastRequested(const QString &text);
    // An alarm rang: the text of its notice.
    void alarmNotice(const QString &text);
    // A pushed notice for the window's strip: its kind (what
    // "clearNotification" names), the line it shows and the text a click sends.
    void noticeArrived(const QString &kind, const QString &text, const QString &tapText);
    // "clearNotification": the notices of that kind go.
    void noticesCleared(const QString &kind);

protected:
    QVariant invoke(
        NativeContext &context, const QString &function, const QVariantList &args) override;

private:
    using Handler = std::function<QVariant(NativeContext &context, const QString &text)>;
    void serve(QLatin1StringView context, QLatin1StringView function, Handler handler);
    void serveCalls();
    void serverRequest(
        QPointer<NativeContext> context, QLatin1StringView function, const QString &text);
    void fillPhoneBook(NativeContext &context);
    // Opens a file of the media folder; names that leave it are refused.
    bool openMediaFile(const QString &name) const;
    // Answers a pick after the user chose, outside the call.
    void pick(NativeContext &context, const QString &request);
    static QString chooseWithDialog(const QString &requestKind);

    QString m_mediaFolder; // empty: the storage's media folder
    QString m_thumbnailFolder; // empty: the storage's thumbnail folder
    FileChooser m_chooser;
    DesktopAlarmService m_alarms;
    QString m_addressBook; // empty: the configuration folder's
    DesktopServerChannel m_channel;
    DesktopVoiceService m_voice;
    DesktopPlaceService m_places;
    // The push context that asked for the latest transfer: its answers go there.
    QPointer<NativeContext> m_transferContext;
    QHash<QString, Handler> m_handlers; // by "context.function"
    QSet<QString> m_reported; // calls without a handler, logged already
};
