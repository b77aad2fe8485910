/*
 * Carries one profile save through up to two server requests and stores the result only at the
 * end. start() checks the connection and keeps a copy of the values, then either uploads the
 * picked picture or goes straight to sendMessage(). The upload's answer leads to sendMessage(),
 * and the message's answer leads to succeed(), which writes the cache, AppModel and the
 * configuration rows. Failures after start() has accepted the save end in fail(), before anything
 * is stored. m_running and the handler registered in m_wait together tell which step is open, so
 * both answer handlers test them first.
 */
#include "com/views/profile/ProfileSave.h"

#include "caret/CaretCodec.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMAnswer.h"
#include "com/vemtik/nativeExtension/Android/GCMRequestText.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/profile/ProfilePicture.h"

namespace {

const QString kOffline = QStringLiteral("\nNo internet connection..Please try again...\n");
const QString kUploadNoConnection = QStringLiteral("\nNo internet connection..\n");
const QString kMessageNoConnection
    = QStringLiteral("\nNo internet connection..\nProfile Update failed..\n");
const QString kError = QStringLiteral("\nAn error occurred... Please try again...\n");
const QString kSaved = QStringLiteral("Profile changes saved successfully...");

// The match is exact: "Add location" becomes empty, while "Add location 5" is kept as typed text.
QString unlessPlaceholder(const QString &text, QLatin1StringView placeholder)
{
    return text == placeholder ? QString() : text;
}

// The picked picture's "temp_" file in the media folder, when the name may
// travel and the file is there.
QString pickedFile(const QString &pictureName)
{
    const QString name = ProfileSave::sendablePictureName(pictureName);
    return name.isEmpty() ? QString() : ProfilePicture::pickedFile(name);
}

} // namespace

ProfileSave::Pending ProfileSave::pendingOf(const ProfileSaveValues &values)
{
    return { unlessPlaceholder(values.dateOfBirth, ADD_DATE_OF_BIRTH),
        unlessPlaceholder(values.phone, ADD_CONTACT_NO),
        unlessPlaceholder(values.location, ADD_LOCATION) };
}

QString ProfileSave::typeWord(bool pictureUploaded, bool nameChanged)
{
    // With a picture uploaded and the name unchanged this gives
    // "PROFILE_INFO_CHANGED_PIC_TRUE_NAME_FALSE".
    return QStringLiteral("PROFILE_INFO_CHANGED_PIC_%1_NAME_%2")
        .arg(pictureUploaded ? QLatin1String("TRUE") : QLatin1String("FALSE"),
            nameChanged ? QLatin1String("TRUE") : QLatin1String("FALSE"));
}

QString ProfileSave::uploadText(const QString &pictureName, const QString &email)
{
    return GCMRequestText::fileTransfer(
        pictureName, pictureName, email, GCMRequestText::UPLOAD_PROFILE_PIC);
}

QString ProfileSave::messageText(const ProfileSaveValues &values, const QString &email,
    const QString &registrationId, bool pictureUploaded)
{
    using CaretCodec::userField;
    const Pending pending = pendingOf(values);
    // The receiver tells the fields apart by position, so an empty value still keeps its place and
    // the order here must not change. These eight fields and the type word make the nine.
    return GCMRequestText::message(
        { userField(values.name), userField(email), userField(values.status),
            userField(pending.dateOfBirth), userField(pending.phone), userField(pending.location),
            sendablePictureName(values.pictureName), userField(registrationId) },
        typeWord(pictureUploaded, values.nameChanged));
}

QString ProfileSave::sendablePictureName(const QString &name)
{
    // The server and the native side use the name as a file name, and the
    // message reads its fields by position.
    return ProfilePicture::safeName(name, ProfilePicture::Use::Sent);
}

ProfileSave::ProfileSave(QObject *parent)
    : QObject(parent)
    , m_wait(this, [this] { onTimeLimit(); })
{
}

ProfileSave::~ProfileSave() = default;

bool ProfileSave::start(const ProfileSaveValues &values)
{
    if (m_running)
        return false;
    const AppModel &model = AppModel::getInstance();
    // One working connection is enough; the save is refused only when both flags are false. This
    // and the next check come before m_running is set, so a refusal leaves no state to undo.
    if (!model.bWIFIConnected && !model.bNetConnected) {
        ToastNotification::ShowToastMessage(kOffline);
        return false;
    }
    if (!model.gcmLib) {
        ToastNotification::ShowToastMessage(kError);
        return false;
    }
    // The answer handlers run on this copy, so edits the caller makes to its own values during the
    // save do not reach the message or the stored rows.
    m_values = values;
    m_pictureUploaded = false;
    m_running = true;

    // A picture whose file cannot travel is left out of this save rather
    // than named to the server without its file.
    const bool upload = values.pictureChanged && !pickedFile(values.pictureName).isEmpty();
    // With the name cleared, messageText() sends an empty picture field and succeed() skips the
    // "UserPicName" row; the other fields are saved as usual.
    if (values.pictureChanged && !upload)
        m_values.pictureName.clear();
    if (upload) {
        GCM *gcm = m_wait.listen(&ProfileSave::onGcmUploadDBHandler);
        gcm->FileTransfer(uploadText(m_values.pictureName, model.gcmRegisteredEmailID));
    } else {
        sendMessage(false);
    }
    return true;
}

bool ProfileSave::isRunning() const
{
    return m_running;
}

void ProfileSave::cancel()
{
    // An answer that still arrives finds m_running false and is dropped by either handler.
    m_wait.stop();
    m_running = false;
}

void ProfileSave::sendMessage(bool pictureUploaded)
{
    m_pictureUploaded = pictureUploaded;
    // From here on the wait's handler is the message one, so a repeated upload answer no longer
    // passes the test in onGcmUploadDBHandler().
    GCM *gcm = m_wait.listen(&ProfileSave::onGcmMessageHandler);
    if (!gcm) {
        // The wrapper went away with the upload's answer.
        fail(kError);
        return;
    }
    const AppModel &model = AppModel::getInstance();
    gcm->SendMessage(messageText(
        m_values, model.gcmRegisteredEmailID, model.gcmRegistrationID, pictureUploaded));
}

void ProfileSave::fail(const QString &notice)
{
    m_wait.stop();
    // Cleared before the signal, so a listener of failed() can call start() again at once.
    m_running = false;
    ToastNotification::ShowToastMessage(notice);
    // Last: a listener may delete this object.
    Q_EMIT failed();
}

void ProfileSave::onTimeLimit()
{
    if (m_running)
        fail(kError);
}

void ProfileSave::onGcmUploadDBHandler(const GCMEvent &event)
{
    if (!m_running || m_wait.handler() != &ProfileSave::onGcmUploadDBHandler)
        return;
    const GCMAnswer answer(event.data);
    if (answer.isProgress()) {
        // The transfer is alive: it gets a whole time limit again.
        m_wait.restartLimit();
        return;
    }
    // Progress has returned above, so this answer is final and the upload's wait ends before
    // sendMessage() opens the next one.
    m_wait.stop();
    if (answer.kind() == GCMAnswer::Kind::NoInternetConnection) {
        fail(kUploadNoConnection);
        return;
    }
    if (answer.isCommonFailure()) {
        fail(kError);
        return;
    }
    // Whatever is neither progress nor one of the failures above counts as an accepted upload.
    sendMessage(true);
}

void ProfileSave::onGcmMessageHandler(const GCMEvent &event)
{
    if (!m_running || m_wait.handler() != &ProfileSave::onGcmMessageHandler)
        return;
    const GCMAnswer answer(event.data);
    // A progress report is no answer to a message either.
    if (answer.isProgress())
        return;
    m_wait.stop();
    if (answer.kind() == GCMAnswer::Kind::NoInternetConnection) {
        fail(kMessageNoConnection);
        return;
    }
    if (answer.isCommonFailure()) {
        fail(kError);
        return;
    }
    succeed();
}

void ProfileSave::succeed()
{
    m_running = false;
    const QString picture = sendablePictureName(m_values.pictureName);
    // Without an upload in this save the picture files stay untouched. After one, "temp_a.jpg"
    // becomes the cached "a.jpg".
    if (m_pictureUploaded)
        ProfilePicture::adoptPicked(picture);

    AppModel &model = AppModel::getInstance();
    if (!m_values.name.isEmpty())
        model.gcmRegisteredUsername = m_values.name;

    const Pending pending = pendingOf(m_values);
    // Each pair is the configuration key and its new value; updateProfileDetails() takes them the
    // other way round, value first.
    const std::pair<const char *, QString> writes[] {
        { "GCMRegisteredUsername", m_values.name },
        { "UserStatus", m_values.status },
        { "UserDOB", pending.dateOfBirth },
        { "UserPhoneNo", pending.phone },
        { "UserLocation", pending.location },
        { "UserPicName", picture },
    };
    // An empty value writes no row: a date of birth still showing its placeholder leaves the
    // stored "UserDOB" as it was.
    ConfigDAO config;
    for (const auto &[key, value] : writes)
        if (!value.isEmpty())
            config.updateProfileDetails(value, QLatin1String(key));

    ToastNotification::ShowToastMessage(kSaved);
    // Last: a listener may delete this object.
    Q_EMIT succeeded();
}
