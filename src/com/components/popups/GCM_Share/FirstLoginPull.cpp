#include "com/components/popups/GCM_Share/FirstLoginPull.h"

#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

namespace {

const QString kNoConnection = QStringLiteral("\nOops.. Tovra finds no data connection\n");
const QString kError = QStringLiteral("\nAn error occurred... Please try again...\n");

} // namespace

FirstLoginPull::FirstLoginPull(QObject *parent)
    : QObject(parent)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &FirstLoginPull::onTimeLimit);
}

FirstLoginPull::~FirstLoginPull()
{
    stopListening();
}

void FirstLoginPull::start()
{
    stopListening();
    const AppModel &model = AppModel::getInstance();
    GCM *gcm = listen();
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
    stopListening();
    m_running = false;
}

GCM *FirstLoginPull::listen()
{
    GCM *gcm = AppModel::getInstance().gcmLib;
    if (!gcm)
        return nullptr;
    // Another handler still waiting keeps the wrapper; the time limit then
    // ends this pull rather than leaving the user locked in.
    if (gcm->listenForAnswer(this, &FirstLoginPull::onGcmMessageHandler))
        m_gcm = gcm;
    m_limit.start(AccountProtocol::replyTimeLimitMs());
    return gcm;
}

void FirstLoginPull::stopListening()
{
    m_limit.stop();
    if (m_gcm)
        m_gcm->removeEventListener(GCMEvent::REGISTER, this, &FirstLoginPull::onGcmMessageHandler);
    m_gcm = nullptr;
}

void FirstLoginPull::fail(const QString &notice)
{
    stopListening();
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
    stopListening();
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
        if (GCM *gcm = listen())
            gcm->GroupMessage(AccountProtocol::getGroupChatUsersData(model.gcmRegisteredUserID,
                model.gcmRegisteredEmailID, model.gcmRegisteredUsername, model.gcmRegistrationID));
        else
            fail(kError);
        return;
    case PullReply::ProfileNext:
        if (GCM *gcm = listen())
            gcm->SendMessage(AccountProtocol::profileRequest(model.gcmRegisteredUserID,
                model.gcmRegisteredEmailID, model.gcmRegisteredUsername, model.gcmRegistrationID));
        else
            fail(kError);
        return;
    case PullReply::ProfileRecord:
        break;
    }

    const auto profile = AccountProtocol::profileOf(event.data);
    model.gcmRegisteredUsername = profile->name;
    ConfigDAO config;
    const std::pair<const char *, QString> writes[] {
        { "GCMRegisteredUsername", profile->name },
        { "UserStatus", profile->status },
        { "UserDOB", profile->dateOfBirth },
        { "UserPhoneNo", profile->phone },
        { "UserLocation", profile->location },
        { "UserPicName", profile->picture },
    };
    for (const auto &[key, value] : writes)
        config.updateProfileDetails(value, QLatin1String(key));
    m_running = false;
    Q_EMIT finished();
}
