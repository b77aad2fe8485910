#pragma once

#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/GCM_Share/ReplyWait.h"
#include "com/model/DataModel/AfterWrites.h"

#include <QObject>
#include <functional>

// After a sign-in or a password reset: the user's groups, their members and
// the user's own profile, one request at a time on AppModel.gcmLib. Only the
// profile is written here (AppModel.gcmRegisteredUsername and the profile
// keys of the configuration); the groups and members are stored by the
// native side.
//
// A reply that does not come within the reply time limit ends the pull as a
// failure; a late reply is dropped.
//
// The profile keys are rows that the sign-in's identity write creates, and
// updates change only rows that exist: a record that comes while that write
// is still out is kept, and stored once the write has settled.
class FirstLoginPull : public QObject
{
    Q_OBJECT
public:
    explicit FirstLoginPull(QObject *parent = nullptr);
    ~FirstLoginPull() override;

    // Registers the handler and sends "GET_GROUP_CHAT_DATA".
    void start();
    bool isRunning() const;
    // Takes the handler off without a word (the pop-up closed); a kept
    // record is dropped.
    void cancel();

    // An identity write begins; call the function once it has settled.
    std::function<void()> identityRowsWriting();

    // One step of the pull per reply.
    void onGcmMessageHandler(const GCMEvent &event);

Q_SIGNALS:
    // The profile is stored: the pop-up finishes the login.
    void finished();
    // The pull ended with its notice shown: the pop-up gives back its close
    // control.
    void failed();

private:
    void fail(const QString &notice);
    void onTimeLimit();
    void storeProfile(const AccountProtocol::Profile &profile);

    ReplyWait<FirstLoginPull> m_wait;
    bool m_running = false;
    // Counts the runs, so a record kept for a run that ended stays unstored.
    quint64 m_run = 0;
    AfterWrites m_identityRows;
};
