#include "native/DesktopNativeBridge.h"

#include "native/DesktopAttachmentPick.h"
#include "native/DesktopContacts.h"
#include "native/DesktopFileTransfer.h"
#include "native/NativeCalls.h"
#include "storage/StorageLocations.h"
#include "ui/AfterFirstPaint.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

namespace N = NativeCalls;

namespace {

// One spelling of the key for m_handlers and m_reported. serve(), serves() and invoke() must all
// build it here, or a registered handler would not be found.
QString callKey(const QString &context, const QString &function)
{
    return context + u'.' + function;
}

// Handlers take a single text: arguments after the first are dropped, and a call without arguments
// reaches its handler as an empty string.
QString textOf(const QVariantList &args)
{
    return args.isEmpty() ? QString() : args.first().toString();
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
        // With no current push context the text is dropped here; nothing queues it for a context
        // made later.
        if (NativeContext *gcm = currentContext(N::GCM::Context))
            postStatus(gcm, N::GCM::RETRIEVE_NOTE, text);
    });
    connect(&m_channel, &DesktopServerChannel::noticeArrived, this,
        &DesktopNativeBridge::noticeArrived);
    // Every VoiceInput wrapper shares the current context, as on the phone.
    connect(&m_voice, &DesktopVoiceService::notice, this,
        [this](const QString &code, const QString &text) {
            if (NativeContext *voice = currentContext(N::VoiceInput::Context))
                postStatus(voice, code, text);
        });
    // The socket closes while the event loop still runs.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this,
            [this] { m_channel.disconnectFromServer(); });
    connect(
        &m_channel.transfers(), &DesktopFileTransfer::answer, this, [this](const QString &text) {
            // The answer signal doesn't say which transfer it belongs to, so it goes to the
            // context of the latest "FileTransfer" call, even when an earlier transfer is still
            // reporting. If that context has been destroyed, the QPointer is null and the answer
            // is dropped.
            if (m_transferContext)
                postStatus(m_transferContext, N::GCM::REGISTERED, text);
        });
    serveCalls();
}

void DesktopNativeBridge::serve(
    QLatin1StringView context, QLatin1StringView function, Handler handler)
{
    // A handler must be registered under a name of the NativeCalls table. The check exists only in
    // builds with assertions on; a second registration under the same key replaces the first.
    Q_ASSERT(N::find(context, function));
    m_handlers.insert(callKey(context, function), std::move(handler));
}

void DesktopNativeBridge::serveCalls()
{
    // Calls without an answer or a value.
    const auto act = [this](QLatin1StringView context, QLatin1StringView function,
                         std::function<void(NativeContext &, const QString &)> action) {
        serve(context, function, [action](NativeContext &ctx, const QString &text) {
            action(ctx, text);
            return QVariant();
        });
    };
    // Calls answered by one notice posted at once.
    const auto answer = [this](QLatin1StringView context, QLatin1StringView function,
                            QLatin1StringView code, const QString &level) {
        serve(context, function, [code, level](NativeContext &ctx, const QString &) {
            postStatus(&ctx, code, level);
            return QVariant();
        });
    };

    act(N::ToastMessage::Context, N::ToastMessage::showToastMessage,
        [this](NativeContext &, const QString &text) {
            Q_EMIT toastRequested(text == N::ToastMessage::HIDE_DOUBLE_TAP_MSG ? QString() : text);
        });
    act(N::ToastMessage::Context, N::ToastMessage::clearNotification,
        [this](NativeContext &, const QString &kind) { Q_EMIT noticesCleared(kind); });
    act(N::ToastMessage::Context, N::ToastMessage::shutdownS3TransferManager,
        [this](NativeContext &, const QString &) { m_channel.shutdownTransfers(); });
    act(N::ToastMessage::Context, N::ToastMessage::downloadAllFriendsProfilePic,
        [this](NativeContext &, const QString &) { m_channel.fetchBuddyPictures(); });

    serve(N::VoiceInput::Context, N::VoiceInput::isSupported,
        [this](NativeContext &, const QString &) { return QVariant(m_voice.isSupported()); });
    act(N::VoiceInput::Context, N::VoiceInput::getDeviceInfo,
        [](NativeContext &ctx, const QString &) {
            postStatus(&ctx, N::VoiceInput::DEVICE_INFO, deviceDescription());
        });
    act(N::VoiceInput::Context, N::VoiceInput::voiceInputListen,
        [this](NativeContext &, const QString &option) { m_voice.listen(option); });
    act(N::VoiceInput::Context, N::VoiceInput::voiceResponse,
        [this](NativeContext &, const QString &text) { m_voice.response(text); });
    act(N::VoiceInput::Context, N::VoiceInput::readMessage,
        [this](NativeContext &, const QString &text) { m_voice.readMessage(text); });

    // A desktop has no camera; the note editor's, the chat's and the profile
    // and group pictures' picks open a file chooser.
    serve(N::Camera::Context, N::Camera::isCameraSupported,
        [](NativeContext &, const QString &) { return QVariant(false); });
    answer(N::Camera::Context, N::Camera::captureFromCamera, N::Camera::ITEM_CAPTURED,
        QStringLiteral("NOT_CAPTURED"));
    act(N::Camera::Context, N::Camera::captureFromAttachment,
        [this](NativeContext &ctx, const QString &request) { pick(ctx, request); });
    for (const QLatin1StringView play : { N::Camera::playAudio, N::Camera::playVideo })
        act(N::Camera::Context, play,
            [this](NativeContext &, const QString &name) { openMediaFile(name); });

    // No web look-up and no address look-up: nothing found.
    answer(N::Recommendations::Context, N::Recommendations::searchRecommendation,
        N::Recommendations::RESULT_FOUND, QStringLiteral("0"));
    answer(N::Location::Context, N::Location::searchLocation, N::Location::LOCATION_FOUND,
        QString());
    act(N::Location::Context, N::Location::getLocation,
        [this](NativeContext &ctx, const QString &) {
            QPointer<NativeContext> target(&ctx);
            m_places.currentPlace([target](const QString &place) {
                if (target)
                    postStatus(target, N::Location::LOCATION_FOUND, place);
            });
        });

    act(N::OpenPDF::Context, N::OpenPDF::openFile, [this](NativeContext &, const QString &text) {
        // "name^FILE" and "name^OPEN" open the file; mailing ("Email") needs
        // a mail composer that takes attachments, which a desktop lacks.
        const qsizetype caret = text.lastIndexOf(u'^');
        const QString action = caret < 0 ? QString() : text.mid(caret + 1);
        if (action == QLatin1String("FILE") || action == QLatin1String("OPEN"))
            openMediaFile(text.left(caret));
    });

    // Reading the hand-off table back would hold up the first screen; a
    // large one is read on a worker.
    act(N::Alarm::Context, N::Alarm::setAlarm, [this](NativeContext &, const QString &) {
        AfterFirstPaint::run(this, [this] { m_alarms.requestReload(); });
    });

    // Its socket and TLS set-up would hold up the first paint.
    act(N::GCM::Context, N::GCM::initGCM, [this](NativeContext &, const QString &) {
        AfterFirstPaint::run(this, [this] { m_channel.connectToServer(); });
    });
    for (const QLatin1StringView request :
        { N::GCM::Register, N::GCM::SendMessage, N::GCM::GroupMessage })
        act(N::GCM::Context, request, [this, request](NativeContext &ctx, const QString &text) {
            // Like the connection they need, requests wait for the first
            // screen, in the order they were made.
            AfterFirstPaint::run(this, [this, request, target = QPointer(&ctx), text] {
                serverRequest(target, request, text);
            });
        });
    act(N::GCM::Context, N::GCM::FileTransfer, [this](NativeContext &ctx, const QString &text) {
        m_transferContext = &ctx;
        m_channel.startTransfer(text);
    });
    act(N::GCM::Context, N::GCM::GetAllContactEmails,
        [this](NativeContext &ctx, const QString &) { fillPhoneBook(ctx); });
}

bool DesktopNativeBridge::serves(const QString &context, const QString &function) const
{
    // True only for a registered handler. A call that the table lists as needing nothing on a
    // desktop gives false here, though invoke() accepts it.
    return m_handlers.contains(callKey(context, function));
}

void DesktopNativeBridge::startServices()
{
    m_alarms.start();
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
    // The channel keeps its own setting, so both are changed together. An empty folder ends the
    // override here, and thumbnailFolder() then asks the channel.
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
    const QString key = callKey(context.contextType(), function);
    // A handler wins over whatever the table says of the call; the table is consulted only when
    // there is none.
    if (const auto handler = m_handlers.constFind(key); handler != m_handlers.cend())
        return (*handler)(context, textOf(args));
    const N::Call *listed = N::find(context.contextType(), function);
    // Two cases go on to the warning: a call missing from the table, and one listed as Served that
    // has no handler.
    if (listed && listed->desktop != N::OnDesktop::Served)
        return {}; // nothing to do, or nothing a desktop can do
    // A call nobody serves says so once, rather than failing in silence.
    if (!m_reported.contains(key)) {
        m_reported.insert(key);
        qWarning("Desktop bridge: %s is not handled on a desktop", qPrintable(key));
    }
    return {};
}

void DesktopNativeBridge::serverRequest(
    QPointer<NativeContext> target, QLatin1StringView function, const QString &text)
{
    const QString verb = text.section(u'^', 0, 0);
    if (function == N::GCM::Register && verb == QLatin1String("APP_LAUNCH_INFO")) {
        // The launch report awaits nothing.
        m_channel.request(function, text, {});
    } else if (function == N::GCM::GroupMessage && verb == QLatin1String("UPDATE_GROUP_TABLE")) {
        // The read flags of received group rows are the device's own.
        m_channel.markGroupRead(text.section(u'^', 1, 1));
    } else {
        m_channel.request(function, text, [target](const QString &answer) {
            if (target)
                postStatus(target, N::GCM::REGISTERED, answer);
        });
    }
}

void DesktopNativeBridge::fillPhoneBook(NativeContext &context)
{
    QPointer<NativeContext> target(&context);
    // The phone book is filled even if the asking context has gone by then; only the answer is
    // skipped. The reason for a failure goes to the log, while the app just gets "ERROR".
    QTimer::singleShot(0, this, [this, target] {
        QString error;
        const bool ok = DesktopContacts::fillPhoneBook(
            addressBookPath(), m_channel.alertDatabasePath(), &error);
        if (!ok)
            qWarning("Desktop bridge: the phone book was not filled: %s", qPrintable(error));
        if (target)
            postStatus(
                target, N::GCM::REGISTERED, ok ? QStringLiteral("DONE") : QStringLiteral("ERROR"));
    });
}

void DesktopNativeBridge::tapNotice(const QString &tapText)
{
    // Takes the same way into the app as a pushed text, so a click made while there is no current
    // push context has no effect.
    if (NativeContext *gcm = currentContext(N::GCM::Context))
        postStatus(gcm, N::GCM::RETRIEVE_NOTE, tapText);
}

bool DesktopNativeBridge::openMediaFile(const QString &name) const
{
    // Only a plain file name of the media folder: no folders, no way out.
    const QString base = QFileInfo(name).fileName();
    const QString folder = mediaFolder();
    // Comparing with the bare file name refuses anything with a folder in it: "a/b.jpg" has the
    // base "b.jpg", which differs. ".." is its own base and would pass that comparison, so it is
    // tested separately.
    if (base.isEmpty() || base != name || base == QLatin1String("..") || folder.isEmpty())
        return false;
    const QFileInfo file(QDir(folder).filePath(base));
    // Missing files and directories stop here, so a folder inside the media folder is not opened
    // either.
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
        // A kind without a reply word opens no chooser; chosen stays empty, as after a cancelled
        // dialog, and an answer is still built from it.
        if (!DesktopAttachmentPick::replyWord(kind).isEmpty())
            chosen = m_chooser ? m_chooser(kind) : chooseWithDialog(kind);
        const QString answer
            = DesktopAttachmentPick::answer(request, chosen, mediaFolder(), thumbnailFolder());
        // Checked only now because the file dialog runs its own event loop, during which the
        // asking context can be destroyed.
        if (target)
            postStatus(target, N::Camera::ITEM_CAPTURED, answer);
    });
}

QString DesktopNativeBridge::chooseWithDialog(const QString &requestKind)
{
    // Blocks until the user is done and returns a null string on cancel. With no active window the
    // dialog simply has no parent.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(),
        DesktopAttachmentPick::caption(requestKind), QDir::homePath(),
        DesktopAttachmentPick::nameFilter(requestKind));
}
