/*
 * Runs a chain of three requests in which each reply decides the next one. start() asks for the
 * group chats, GroupChatInfoInserted leads to the request for their users, ProfileNext to the
 * request for the profile, and a profile record is written to the configuration. Replies come in
 * through onGcmMessageHandler(), which listens afresh before each further request. A run ends with
 * finished(), with failed(), or silently through cancel().
 */
#include "com/components/popups/GCM_Share/FirstLoginPull.h"

#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QPointer>

namespace {

const QString kNoConnection = QStringLiteral("\nOops.. Tovra finds no data connection\n");
const QString kError = QStringLiteral("\nAn error occurred... Please try again...\n");

} // namespace

FirstLoginPull::FirstLoginPull(QObject *parent)
    : QObject(parent)
    , m_wait(this, [this] { onTimeLimit(); })
{
}

FirstLoginPull::~FirstLoginPull() = default;

void FirstLoginPull::start()
{
    m_wait.stop();
    // A new number makes a record kept by an earlier run fail the comparison in the deferred
    // lambda, even though m_running is true again by then.
    ++m_run;
    const AppModel &model = AppModel::getInstance();
    GCM *gcm = m_wait.listen(&FirstLoginPull::onGcmMessageHandler);
    if (!gcm) {
        fail(kError);
        return;
    }
    m_running = true;
    gcm->GroupMessage(AccountProtocol::getGroupChatData(model.gcmRegisteredUserID,
        model.gcmRegisteredEmailID, model.gcmRegisteredUsername, model.gcmRegistrationID));
}

bool FirstLoginPull::isRunning() const
{
    return m_running;
}

void FirstLoginPull::cancel()
{
    m_wait.stop();
    m_running = false;
    ++m_run;
}

std::function<void()> FirstLoginPull::identityRowsWriting()
{
    return m_identityRows.begin();
}

void FirstLoginPull::fail(const QString &notice)
{
    m_wait.stop();
    m_running = false;
    ToastNotification::ShowToastMessage(notice);
    // Last: a listener may delete this pull.
    Q_EMIT failed();
}

void FirstLoginPull::onTimeLimit()
{
    if (m_running)
        fail(kError);
}

void FirstLoginPull::onGcmMessageHandler(const GCMEvent &event)
{
    // Ends the wait for this reply; the cases that send another request start a new one through
    // listen().
    m_wait.stop();
    if (!m_running)
        return;

    using AccountProtocol::PullReply;
    AppModel &model = AppModel::getInstance();
    switch (AccountProtocol::classifyPullReply(event.data)) {
    case PullReply::NoInternet:
        fail(kNoConnection);
        return;
    case PullReply::Error:
    case PullReply::Unknown:
        // A text that is no word and no whole record is never stored.
        fail(kError);
        return;
    case PullReply::GroupChatInfoInserted:
        if (GCM *gcm = m_wait.listen(&FirstLoginPull::onGcmMessageHandler))
            gcm->GroupMessage(AccountProtocol::getGroupChatUsersData(model.gcmRegisteredUserID,
                model.gcmRegisteredEmailID, model.gcmRegisteredUsername, model.gcmRegistrationID));
        else
            fail(kError);
        return;
    case PullReply::ProfileNext:
        if (GCM *gcm = m_wait.listen(&FirstLoginPull::onGcmMessageHandler))
            gcm->SendMessage(AccountProtocol::profileRequest(model.gcmRegisteredUserID,
                model.gcmRegisteredEmailID, model.gcmRegisteredUsername, model.gcmRegistrationID));
        else
            fail(kError);
        return;
    case PullReply::ProfileRecord:
        break;
    }

    // Only a ProfileRecord gets this far, so profileOf() is dereferenced without a test. The wait
    // has stopped but m_running stays true, so cancel() can still drop the record while it is
    // kept. The QPointer covers a pull deleted before the lambda runs.
    m_identityRows.then(
        [self = QPointer(this), run = m_run, profile = *AccountProtocol::profileOf(event.data)] {
            if (self && self->m_running && self->m_run == run)
                self->storeProfile(profile);
        });
}

void FirstLoginPull::storeProfile(const AccountProtocol::Profile &profile)
{
    AppModel::getInstance().gcmRegisteredUsername = profile.name;
    ConfigDAO config;
    const std::pair<const char *, QString> writes[] {
        { "GCMRegisteredUsername", profile.name },
        { "UserStatus", profile.status },
        { "UserDOB", profile.dateOfBirth },
        { "UserPhoneNo", profile.phone },
        { "UserLocation", profile.location },
        { "UserPicName", profile.picture },
    };
    for (const auto &[key, value] : writes)
        config.updateProfileDetails(value, QLatin1String(key));
    // Cleared before the signal, so a listener sees the run as over and may start another; nothing
    // of this object is touched after the emit.
    m_running = false;
    Q_EMIT finished();
}
