#include "native/DesktopNativeBridge.h"

#include "native/DesktopAttachmentPick.h"
#include "native/DesktopContacts.h"
#include "native/DesktopFileTransfer.h"
#include "storage/StorageLocations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

namespace {

bool is(const QString &text, const char *word)
{
    return text == QLatin1String(word);
}

} // namespace

DesktopNativeBridge::DesktopNativeBridge()
{
    connect(&m_alarms, &DesktopAlarmService::alarmRang, this,
        [this](const QString &title, const QString &type, const QDateTime &due, bool late) {
            Q_EMIT alarmNotice(DesktopAlarmService::noticeText(title, type, due, late));
        });
    // Pushed texts go to whichever push context is current when they come,
    // as the app's main screens hear them on the wrapper they made last.
    connect(&m_channel, &DesktopServerChannel::pushed, this, [this](const QString &text) {
        if (NativeContext *gcm = currentContext(QStringLiteral("GCM")))
            postStatus(gcm, QStringLiteral("RETRIEVE_NOTE"), text);
    });
    connect(&m_channel, &DesktopServerChannel::noticeArrived, this,
        &DesktopNativeBridge::noticeArrived);
    // Every VoiceInput wrapper shares the current context, as on the phone.
    connect(&m_voice, &DesktopVoiceService::notice, this,
        [this](const QString &code, const QString &text) {
            if (NativeContext *voice = currentContext(QStringLiteral("VoiceInput")))
                postStatus(voice, code, text);
        });
    // The socket closes while the event loop still runs.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this,
            [this] { m_channel.disconnectFromServer(); });
    connect(
        &m_channel.transfers(), &DesktopFileTransfer::answer, this, [this](const QString &text) {
            if (m_transferContext)
                postStatus(m_transferContext, QStringLiteral("REGISTERED"), text);
        });
}

QString DesktopNativeBridge::mediaFolder() const
{
    // Start-up picks the folder after the bridge exists, so it is looked up
    // at each use.
    return m_mediaFolder.isEmpty() ? StorageLocations::mediaFolder() : m_mediaFolder;
}

QString DesktopNativeBridge::thumbnailFolder() const
{
    return m_thumbnailFolder.isEmpty() ? m_channel.thumbnailFolder() : m_thumbnailFolder;
}

void DesktopNativeBridge::setThumbnailFolder(const QString &folder)
{
    m_thumbnailFolder = folder;
    m_channel.setThumbnailFolder(folder);
}

QString DesktopNativeBridge::addressBookPath() const
{
    return m_addressBook.isEmpty() ? DesktopContacts::addressBookPath() : m_addressBook;
}

QString DesktopNativeBridge::deviceDescription()
{
    QString text = QSysInfo::prettyProductName() + QStringLiteral(" (")
        + QSysInfo::currentCpuArchitecture() + QStringLiteral(", desktop)");
    // The description travels inside a "^" field of the launch report.
    text.replace(u'^', u' ');
    return text;
}

QVariant DesktopNativeBridge::invoke(
    NativeContext &context, const QString &function, const QVariantList &args)
{
    const QString type = context.contextType();
    const QString text = args.isEmpty() ? QString() : args.first().toString();

    if (is(type, "ToastMessage")) {
        if (is(function, "showToastMessage"))
            Q_EMIT toastRequested(is(text, "HIDE_DOUBLE_TAP_MSG") ? QString() : text);
        else if (is(function, "clearNotification"))
            Q_EMIT noticesCleared(text);
        else if (is(function, "shutdownS3TransferManager"))
            m_channel.transfers().shutdown();
        else if (is(function, "downloadAllFriendsProfilePic"))
            m_channel.fetchBuddyPictures();
        return {};
    }
    // A desktop has no camera.
    if (is(function, "isCameraSupported"))
        return false;
    if (is(function, "isSupported"))
        return is(type, "VoiceInput") && m_voice.isSupported();

    if (is(type, "GCM")) {
        serverCall(context, function, text);
    } else if (is(type, "VoiceInput")) {
        if (is(function, "getDeviceInfo"))
            postStatus(&context, QStringLiteral("DEVICE_INFO"), deviceDescription());
        else if (is(function, "voiceInputListen"))
            m_voice.listen(text);
        else if (is(function, "voiceResponse"))
            m_voice.response(text);
        else if (is(function, "readMessage"))
            m_voice.readMessage(text);
    } else if (is(type, "Camera")) {
        if (is(function, "captureFromCamera"))
            postStatus(&context, QStringLiteral("ITEM_CAPTURED"), QStringLiteral("NOT_CAPTURED"));
        else if (is(function, "captureFromAttachment"))
            pick(context, text);
        else if (is(function, "playAudio") || is(function, "playVideo"))
            openMediaFile(text);
    } else if (is(type, "Recommendations")) {
        if (is(function, "searchRecommendation"))
            postStatus(&context, QStringLiteral("RESULT_FOUND"), QStringLiteral("0"));
    } else if (is(type, "Location")) {
        if (is(function, "searchLocation") || is(function, "getLocation"))
            postStatus(&context, QStringLiteral("LOCATION_FOUND"), QString());
    } else if (is(type, "Alarm")) {
        if (is(function, "SetAlarm"))
            m_alarms.reload();
    } else if (is(type, "OpenPDF") && is(function, "openFile")) {
        // "name^FILE" and "name^OPEN" open the file; mailing ("Email") needs
        // a mail composer that takes attachments, which a desktop lacks.
        const qsizetype caret = text.lastIndexOf(u'^');
        const QString action = caret < 0 ? QString() : text.mid(caret + 1);
        if (is(action, "FILE") || is(action, "OPEN"))
            openMediaFile(text.left(caret));
    }
    return {};
}

void DesktopNativeBridge::serverCall(
    NativeContext &context, const QString &function, const QString &text)
{
    QPointer<NativeContext> target(&context);
    if (is(function, "initGCM")) {
        m_channel.connectToServer();
    } else if (is(function, "Register") || is(function, "SendMessage")
        || is(function, "GroupMessage")) {
        const QString verb = text.section(u'^', 0, 0);
        if (is(function, "Register") && is(verb, "APP_LAUNCH_INFO")) {
            // The launch report awaits nothing.
            m_channel.request(function, text, {});
        } else if (is(function, "GroupMessage") && is(verb, "UPDATE_GROUP_TABLE")) {
            // The read flags of received group rows are the device's own.
            const QString group = text.section(u'^', 1, 1);
            QTimer::singleShot(0, this, [this, group] { m_channel.markGroupRead(group); });
        } else {
            m_channel.request(function, text, [target](const QString &answer) {
                if (target)
                    postStatus(target, QStringLiteral("REGISTERED"), answer);
            });
        }
    } else if (is(function, "FileTransfer")) {
        m_transferContext = target;
        m_channel.startTransfer(text);
    } else if (is(function, "GetAllContactEmails")) {
        QTimer::singleShot(0, this, [this, target] {
            QString error;
            const bool ok = DesktopContacts::fillPhoneBook(
                addressBookPath(), m_channel.alertDatabasePath(), &error);
            if (!ok)
                qWarning("Desktop bridge: the phone book was not filled: %s", qPrintable(error));
            if (target)
                postStatus(target, QStringLiteral("REGISTERED"),
                    ok ? QStringLiteral("DONE") : QStringLiteral("ERROR"));
        });
    }
}

void DesktopNativeBridge::tapNotice(const QString &tapText)
{
    if (NativeContext *gcm = currentContext(QStringLiteral("GCM")))
        postStatus(gcm, QStringLiteral("RETRIEVE_NOTE"), tapText);
}

bool DesktopNativeBridge::openMediaFile(const QString &name) const
{
    // Only a plain file name of the media folder: no folders, no way out.
    const QString base = QFileInfo(name).fileName();
    const QString folder = mediaFolder();
    if (base.isEmpty() || base != name || base == QLatin1String("..") || folder.isEmpty())
        return false;
    const QFileInfo file(QDir(folder).filePath(base));
    if (!file.isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void DesktopNativeBridge::pick(NativeContext &context, const QString &request)
{
    // The chooser runs from the event loop: the call has returned by then, as
    // a phone's picker answers from its own activity.
    QPointer<NativeContext> target(&context);
    QTimer::singleShot(0, this, [this, target, request] {
        const QString kind = request.section(u'^', 0, 0);
        QString chosen;
        if (!DesktopAttachmentPick::replyWord(kind).isEmpty())
            chosen = m_chooser ? m_chooser(kind) : chooseWithDialog(kind);
        const QString answer
            = DesktopAttachmentPick::answer(request, chosen, mediaFolder(), thumbnailFolder());
        if (target)
            postStatus(target, QStringLiteral("ITEM_CAPTURED"), answer);
    });
}

QString DesktopNativeBridge::chooseWithDialog(const QString &requestKind)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(),
        DesktopAttachmentPick::caption(requestKind), QDir::homePath(),
        DesktopAttachmentPick::nameFilter(requestKind));
}
